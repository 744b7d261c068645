// The SELECT of a browse's next block, kept from block to block and only given the last row's
// values: along a composite key of an integer and a date, a text key whose values hold quotes, a
// nullable item with the key that breaks its ties before and after its NULL group, backwards,
// under a filter and after a seek. Each browse runs twice on the same rows, the SELECT kept and
// built afresh at every block as it always was: the driver sends the very same texts both ways
// (from the server's statement log) and reads the same rows, psql's.
#include <string>
#include <vector>

#include "native/statement/NAStatement.h"
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

constexpr int BLOCK = 7;

// The bytes of a value of the composite key's first part as the host hands them over.
CAny clFirstPart(int32_t nEmp) {
    CAny cl;
    cl.SetBIN(reinterpret_cast<const unsigned char*>(&nEmp), sizeof(nEmp));
    return cl;
}

class NextBlockSelectServerTest : public SeekServerTest {
protected:
    void SetUp() override {
        SeekServerTest::SetUp();
        m_sSuffix = std::to_string(getpid());
        m_clServer.Run("DROP TABLE IF EXISTS " + sTable("kx_nbs_comp") + ", " + sTable("kx_nbs_text") + ", " +
                       sTable("kx_nbs_null"));
        m_clServer.Run("CREATE TABLE " + sTable("kx_nbs_comp") +
                       " (emp int NOT NULL, from_date date NOT NULL, salary int, PRIMARY KEY (emp, from_date))");
        m_clServer.Run("INSERT INTO " + sTable("kx_nbs_comp") +
                       " SELECT g / 4, date '1990-01-01' + (g % 4) * 365, g FROM generate_series(0, 99) g");
        m_clServer.Run("CREATE TABLE " + sTable("kx_nbs_text") +
                       " (k text NOT NULL, n int NOT NULL, PRIMARY KEY (k, n))");
        m_clServer.Run("INSERT INTO " + sTable("kx_nbs_text") +
                       " SELECT CASE g % 3 WHEN 0 THEN 'O''Br' WHEN 1 THEN 'it''s ''q''' ELSE 'a\\b' END || (g / 9), g "
                       "FROM generate_series(1, 60) g");
        m_clServer.Run("CREATE TABLE " + sTable("kx_nbs_null") + " (id int PRIMARY KEY, amount int, note text)");
        m_clServer.Run(
            "INSERT INTO " + sTable("kx_nbs_null") +
            " SELECT g, CASE WHEN g % 5 = 0 THEN NULL ELSE g % 7 END, 'n' || g FROM generate_series(1, 70) g");
        m_clServer.Run("CREATE INDEX ON " + sTable("kx_nbs_null") + " (amount)");
    }
    void TearDown() override {
        CNAStatement::s_bKeepNextBlockSelects = true;
        std::string sReason;
        if (pgsandbox::bServerAvailable(&sReason))
            m_clServer.Run("DROP TABLE IF EXISTS " + sTable("kx_nbs_comp") + ", " + sTable("kx_nbs_text") + ", " +
                           sTable("kx_nbs_null"));
        SeekServerTest::TearDown();
    }
    std::string sTable(const char* pszPrefix) const { return pszPrefix + m_sSuffix; }

    // How a browse starts: from an end, after a seek, or under a filter of the item from a value.
    enum eSTART { START_END, START_SEEK, START_FILTER };
    struct stBrowse {
        const char* pszName;
        const char* pszTable;
        // The item: the key's index (the table's name and "_pkey") or a column.
        const wchar_t* pszItem;
        bool bKeyIndex;
        eNA_PARSEDIRECTION eDirection;
        eSTART eStart;
        int nValue;
        const wchar_t* pszA;
        const wchar_t* pszB;
        // psql's rows for the same browse: their text, "a/b" each, and what follows the table.
        const char* pszPeerRow;
        const char* pszPeer;
    };

    // The rows read and the SELECTs of the table sent for them.
    void Browse(const stBrowse& st, std::vector<std::string>* paRows, std::vector<std::string>* paSent) {
        const std::string sName = sTable(st.pszTable);
        const std::wstring wsItem = st.bKeyIndex ? wsOf(sName + "_pkey") : std::wstring(st.pszItem);
        CNADataAccess* pclAccess = pclOpen(wsOf(sName).c_str(), L"KX Cache Size=" + std::to_wstring(BLOCK) + L";");
        ASSERT_NE(pclAccess, nullptr);
        pgsandbox::CStatementLog clLog;
        const CAny clValue = clFirstPart(st.nValue);
        const CAny clHigh = clFirstPart(st.nValue + 8);
        int bStarted = 0;
        const eNA_PARSEDIRECTION eEnd = st.eDirection == NA_PARSE_NEXT ? NA_PARSE_FIRST : NA_PARSE_LAST;
        if (st.eStart == START_SEEK) {
            bStarted = bSeek(pclAccess, wsItem.c_str(), clValue, 1, st.eDirection == NA_PARSE_NEXT);
        } else {
            if (st.eStart == START_FILTER) {
                ASSERT_EQ(pclAccess->bHFiltre(wsItem.c_str(), &clValue, 1, &clHigh, 1, nullptr), 1) << sError();
            }
            bStarted = bRead(pclAccess, wsItem.c_str(), eEnd);
        }
        ASSERT_EQ(bStarted, 1) << sError();
        while (!bOut(pclAccess, wsItem.c_str())) {
            paRows->push_back(sOf(wsValue(pclAccess, st.pszA) + L"/" + wsValue(pclAccess, st.pszB)));
            ASSERT_EQ(bRead(pclAccess, wsItem.c_str(), st.eDirection), 1) << sError();
        }
        const long nPid = nBackendPid(pclAccess);
        WaitLogged(pclAccess, clLog, nPid);
        *paSent = Sent(clLog, nPid, "FROM \"" + sName + "\"");
        Release(pclAccess);
    }

    std::vector<std::string> Peer(const std::string& sSQL) {
        std::vector<std::string> a;
        for (const pgtest::Row& r : m_clServer.Query(sSQL)) a.push_back(r[0].value_or("<NULL>"));
        return a;
    }

    pgtest::CPgSession m_clServer;
    std::string m_sSuffix;
};

TEST_F(NextBlockSelectServerTest, KeptSelectSendsTheTextsBuiltAfresh) {
    KX_REQUIRE_PG_SERVER();
    const char* const pszComp = "emp || '/' || to_char(from_date, 'YYYYMMDD')";
    const char* const pszText = "k || '/' || n";
    const char* const pszNull = "coalesce(amount::text, '<NULL>') || '/' || id";
    const std::vector<stBrowse> astBrowses = {
        {"composite key of an integer and a date", "kx_nbs_comp", nullptr, true, NA_PARSE_NEXT, START_END, 0, L"emp",
         L"from_date", pszComp, "ORDER BY emp, from_date"},
        {"backwards", "kx_nbs_comp", nullptr, true, NA_PARSE_PREVIOUS, START_END, 0, L"emp", L"from_date", pszComp,
         "ORDER BY emp DESC, from_date DESC"},
        {"after a seek", "kx_nbs_comp", nullptr, true, NA_PARSE_NEXT, START_SEEK, 11, L"emp", L"from_date", pszComp,
         "WHERE emp >= 11 ORDER BY emp, from_date"},
        {"under a filter", "kx_nbs_comp", nullptr, true, NA_PARSE_NEXT, START_FILTER, 5, L"emp", L"from_date", pszComp,
         "WHERE emp BETWEEN 5 AND 13 ORDER BY emp, from_date"},
        {"a text key with quotes and backslashes", "kx_nbs_text", nullptr, true, NA_PARSE_NEXT, START_END, 0, L"k",
         L"n", pszText, "ORDER BY k, n"},
        {"a nullable item, then its NULL group", "kx_nbs_null", L"amount", false, NA_PARSE_NEXT, START_END, 0,
         L"amount", L"id", pszNull, "ORDER BY amount, id"},
        {"its NULL group, then its values", "kx_nbs_null", L"amount", false, NA_PARSE_PREVIOUS, START_END, 0, L"amount",
         L"id", pszNull, "ORDER BY amount DESC, id DESC"},
    };
    for (const stBrowse& st : astBrowses) {
        SCOPED_TRACE(st.pszName);
        std::vector<std::string> aaRows[2], aaSent[2];
        const uint64_t nTakenBefore = CNAStatement::s_nNextBlockSelectsTaken;
        for (int nWay = 0; nWay < 2; nWay++) {
            CNAStatement::s_bKeepNextBlockSelects = nWay == 0;
            Browse(st, &aaRows[nWay], &aaSent[nWay]);
        }
        CNAStatement::s_bKeepNextBlockSelects = true;
        EXPECT_EQ(aaRows[0],
                  Peer(std::string("SELECT ") + st.pszPeerRow + " FROM " + sTable(st.pszTable) + " " + st.pszPeer));
        EXPECT_EQ(aaRows[1], aaRows[0]);
        EXPECT_EQ(aaSent[0], aaSent[1]);
        // Several blocks, each but the first from the SELECT of the one before.
        EXPECT_GE(aaSent[0].size(), 3u);
        EXPECT_GT(CNAStatement::s_nNextBlockSelectsTaken, nTakenBefore);
    }
}

// The texts of a composite key's next block, written by hand from the server's grammar: the row
// comparison of the last row's values, the first literal an integer, the second the date as the
// server wrote it.
TEST_F(NextBlockSelectServerTest, KeptSelectGoesOnFromTheLastRowsValues) {
    KX_REQUIRE_PG_SERVER();
    std::vector<std::string> aRows, aSent;
    const stBrowse st = {"composite", "kx_nbs_comp", nullptr, true, NA_PARSE_NEXT, START_END, 0,
                         L"emp",      L"from_date",  "",      ""};
    Browse(st, &aRows, &aSent);
    const std::string sTableName = sTable("kx_nbs_comp");
    const std::string sHead = "SELECT \"emp\",\"from_date\",\"salary\" FROM \"" + sTableName + "\" WHERE ";
    const std::string sTail = " ORDER BY \"emp\",\"from_date\" LIMIT 7";
    // Rows 7 and 14 end the first two blocks: (1, 1992-01-01) and (3, 1991-01-01).
    EXPECT_TRUE(bHas(aSent, sHead + "(\"emp\",\"from_date\")>(1 ,'1992-01-01' )" + sTail)) << aSent.size();
    EXPECT_TRUE(bHas(aSent, sHead + "(\"emp\",\"from_date\")>(3 ,'1991-01-01' )" + sTail)) << aSent.size();
}

}  // namespace
