// The SELECT of a browse's next block, kept from block to block and only given the last row's
// values, and the search the block goes on from renewed in place on that row: along a composite
// key of an integer and a date, a text key whose values hold quotes, a nullable item with the key
// that breaks its ties before and after its NULL group, backwards, under a filter, after a seek,
// with another session writing between blocks and with the row a block ends on written to another
// value or into the NULL group. Each browse runs twice on the same rows, the SELECT kept and the
// search renewed, and both built afresh at every block as they always were: the driver sends the
// very same texts both ways (from the server's statement log) and reads the same rows, psql's.
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "native/sql/NARecherche.h"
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
        CNARecherche::s_bRenewOnRecord = true;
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
        // Run after the browse read that many rows (0: nothing), and SQL that sets the table as it
        // was before each browse ("{t}" the table's name, as in psql's rows given whole).
        size_t nRowsBeforeWrite = 0;
        std::function<void(CNADataAccess*, const std::string&)> fnWrite;
        const char* pszBefore = nullptr;
        // Whether the search of the next block is renewed in place.
        bool bRenewed = false;
    };

    static std::string sWithTable(std::string s, const std::string& sName) {
        for (size_t n = s.find("{t}"); n != std::string::npos; n = s.find("{t}")) s.replace(n, 3, sName);
        return s;
    }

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
            if (st.fnWrite && paRows->size() == st.nRowsBeforeWrite) st.fnWrite(pclAccess, sName);
            // A block that went on from a stale row would read the same rows again and again.
            ASSERT_LT(paRows->size(), 1000u);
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
    std::vector<stBrowse> astBrowses = {
        {"composite key of an integer and a date", "kx_nbs_comp", nullptr, true, NA_PARSE_NEXT, START_END, 0, L"emp",
         L"from_date", pszComp, "ORDER BY emp, from_date", 0, nullptr, nullptr, true},
        {"backwards", "kx_nbs_comp", nullptr, true, NA_PARSE_PREVIOUS, START_END, 0, L"emp", L"from_date", pszComp,
         "ORDER BY emp DESC, from_date DESC", 0, nullptr, nullptr, true},
        {"after a seek", "kx_nbs_comp", nullptr, true, NA_PARSE_NEXT, START_SEEK, 11, L"emp", L"from_date", pszComp,
         "WHERE emp >= 11 ORDER BY emp, from_date", 0, nullptr, nullptr, false},
        {"under a filter", "kx_nbs_comp", nullptr, true, NA_PARSE_NEXT, START_FILTER, 5, L"emp", L"from_date", pszComp,
         "WHERE emp BETWEEN 5 AND 13 ORDER BY emp, from_date", 0, nullptr, nullptr, false},
        {"a text key with quotes and backslashes", "kx_nbs_text", nullptr, true, NA_PARSE_NEXT, START_END, 0, L"k",
         L"n", pszText, "ORDER BY k, n", 0, nullptr, nullptr, true},
        {"a nullable item, then its NULL group", "kx_nbs_null", L"amount", false, NA_PARSE_NEXT, START_END, 0,
         L"amount", L"id", pszNull, "ORDER BY amount, id", 0, nullptr, nullptr, true},
        {"its NULL group, then its values", "kx_nbs_null", L"amount", false, NA_PARSE_PREVIOUS, START_END, 0, L"amount",
         L"id", pszNull, "ORDER BY amount DESC, id DESC", 0, nullptr, nullptr, true},
    };
    // Another session moves rows ahead of the browse across the NULL boundary, both ways.
    auto fnOther = [this](CNADataAccess*, const std::string& sName) {
        m_clServer.Run("UPDATE " + sName + " SET amount = NULL WHERE id = 13");
        m_clServer.Run("UPDATE " + sName + " SET amount = 3 WHERE id = 15");
    };
    const char* const pszOtherBefore = "UPDATE {t} SET amount = CASE WHEN id % 5 = 0 THEN NULL ELSE id % 7 END";
    // The row the first block ends on, (0, 56), written by the browse itself: the next block goes
    // on from the values it was read with, and reads it again at its new place.
    auto fnModify = [this](long nAmount) {
        return [this, nAmount](CNADataAccess* pclAccess, const std::string&) {
            if (nAmount < 0)
                SetNull(pclAccess, L"amount");
            else
                SetInt(pclAccess, L"amount", nAmount);
            ASSERT_EQ(bModify(pclAccess), 1) << sError();
        };
    };
    const std::string sAfterRead = std::string("(SELECT ") + pszNull +
                                   " FROM {t} WHERE amount = 0 AND id < 56 ORDER BY id) UNION ALL SELECT '0/56' " +
                                   "UNION ALL (SELECT " + pszNull +
                                   " FROM {t} WHERE (amount, id) > (0, 56) OR amount IS NULL ORDER BY amount, id)";
    astBrowses.push_back({"another session writing between blocks", "kx_nbs_null", L"amount", false, NA_PARSE_NEXT,
                          START_END, 0, L"amount", L"id", pszNull, "ORDER BY amount, id", BLOCK, fnOther,
                          pszOtherBefore, true});
    astBrowses.push_back({"the row a block ends on written to another value", "kx_nbs_null", L"amount", false,
                          NA_PARSE_NEXT, START_END, 0, L"amount", L"id", pszNull, sAfterRead.c_str(), BLOCK,
                          fnModify(5), pszOtherBefore, true});
    astBrowses.push_back({"the row a block ends on written into the NULL group", "kx_nbs_null", L"amount", false,
                          NA_PARSE_NEXT, START_END, 0, L"amount", L"id", pszNull, sAfterRead.c_str(), BLOCK,
                          fnModify(-1), pszOtherBefore, true});
    uint64_t nRenewedAll = 0;
    for (const stBrowse& st : astBrowses) {
        SCOPED_TRACE(st.pszName);
        std::vector<std::string> aaRows[2], aaSent[2];
        const uint64_t nTakenBefore = CNAStatement::s_nNextBlockSelectsTaken;
        uint64_t anRenewed[2] = {};
        const uint64_t nUnwrittenBefore = CNAStatement::s_nNextBlockSelectsRenewed;
        for (int nWay = 0; nWay < 2; nWay++) {
            // Kept and renewed, then built afresh at every block.
            CNAStatement::s_bKeepNextBlockSelects = nWay == 0;
            CNARecherche::s_bRenewOnRecord = nWay == 0;
            if (st.pszBefore != nullptr) m_clServer.Run(sWithTable(st.pszBefore, sTable(st.pszTable)));
            const uint64_t nRenewed = CNARecherche::s_nRenewedOnRecord;
            Browse(st, &aaRows[nWay], &aaSent[nWay]);
            anRenewed[nWay] = CNARecherche::s_nRenewedOnRecord - nRenewed;
        }
        CNAStatement::s_bKeepNextBlockSelects = true;
        CNARecherche::s_bRenewOnRecord = true;
        const std::string sPeer = st.pszPeer[0] == '(' ? sWithTable(st.pszPeer, sTable(st.pszTable))
                                                       : std::string("SELECT ") + st.pszPeerRow + " FROM " +
                                                             sTable(st.pszTable) + " " + st.pszPeer;
        EXPECT_EQ(aaRows[0], Peer(sPeer));
        EXPECT_EQ(aaRows[1], aaRows[0]);
        // A browse's cursor is named anew at each declaration, another in each run.
        for (std::vector<std::string>& aSent : aaSent)
            for (std::string& s : aSent) s = std::regex_replace(s, std::regex("kx_browse_\\w+"), "kx_browse_N");
        EXPECT_EQ(aaSent[0], aaSent[1]);
        // Several blocks, each but the first from the SELECT of the one before.
        EXPECT_GE(aaSent[0].size(), 3u);
        EXPECT_GT(CNAStatement::s_nNextBlockSelectsTaken, nTakenBefore);
        EXPECT_EQ(anRenewed[1], 0u);
        // Renewed, the search gives the kept SELECT its values and nothing is written.
        if (st.bRenewed) {
            EXPECT_GT(anRenewed[0], 0u);
            EXPECT_GT(CNAStatement::s_nNextBlockSelectsRenewed, nUnwrittenBefore);
        }
        nRenewedAll += anRenewed[0];
    }
    EXPECT_GT(nRenewedAll, 0u);
}

// The texts of a composite key's next block, written by hand from the server's grammar: the row
// comparison of the last row's values, the first literal an integer, the second the date as the
// server wrote it.
TEST_F(NextBlockSelectServerTest, KeptSelectGoesOnFromTheLastRowsValues) {
    KX_REQUIRE_PG_SERVER();
    std::vector<std::string> aRows, aSent;
    const stBrowse st = {
        "composite", "kx_nbs_comp", nullptr, true, NA_PARSE_NEXT, START_END, 0, L"emp", L"from_date", "", "",
        0,           nullptr,       nullptr, false};
    Browse(st, &aRows, &aSent);
    const std::string sTableName = sTable("kx_nbs_comp");
    const std::string sHead = "SELECT \"emp\",\"from_date\",\"salary\" FROM \"" + sTableName + "\" WHERE ";
    const std::string sTail = " ORDER BY \"emp\",\"from_date\" LIMIT 7";
    // Rows 7 and 14 end the first two blocks: (1, 1992-01-01) and (3, 1991-01-01).
    EXPECT_TRUE(bHas(aSent, sHead + "(\"emp\",\"from_date\")>(1 ,'1992-01-01' )" + sTail)) << aSent.size();
    EXPECT_TRUE(bHas(aSent, sHead + "(\"emp\",\"from_date\")>(3 ,'1991-01-01' )" + sTail)) << aSent.size();
}

// Along an item whose values hold few rows and then many (0 and 1 fill the first block, 2 holds
// 53 rows): the second block goes on from the row before it by the item and the key, and its rows
// all hold 2, which began in the values before it. The block after it keeps to that value alone
// along the key (2's rows past the last one read), a condition of another shape than the one kept:
// written afresh, not renewed, which would read every row of 2 again for the server to sort them.
TEST_F(NextBlockSelectServerTest, TheBlockAfterOneWithinAValueKeepsToIt) {
    KX_REQUIRE_PG_SERVER();
    const std::string sTableName = sTable("kx_nbs_grp");
    m_clServer.Run("DROP TABLE IF EXISTS " + sTableName);
    m_clServer.Run("CREATE TABLE " + sTableName + " (id int PRIMARY KEY, grp int NOT NULL)");
    m_clServer.Run("INSERT INTO " + sTableName +
                   " SELECT g, CASE WHEN g <= 3 THEN 0 WHEN g <= 7 THEN 1 WHEN g <= 60 THEN 2 ELSE 3 END"
                   " FROM generate_series(1, 80) g");
    m_clServer.Run("CREATE INDEX ON " + sTableName + " (grp)");
    CNADataAccess* pclAccess = pclOpen(wsOf(sTableName).c_str(), L"KX Cache Size=" + std::to_wstring(BLOCK) + L";");
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    pgsandbox::CStatementLog clLog;
    std::vector<std::string> aRows;
    ASSERT_EQ(bFirst(pclAccess, L"grp"), 1) << sError();
    while (aRows.size() < 30) {
        aRows.push_back(sOf(wsValue(pclAccess, L"grp") + L"/" + wsValue(pclAccess, L"id")));
        ASSERT_EQ(bNext(pclAccess, L"grp"), 1) << sError();
    }
    std::vector<std::string> aPeer;
    for (const pgtest::Row& r :
         m_clServer.Query("SELECT grp || '/' || id FROM " + sTableName + " ORDER BY grp, id LIMIT 30"))
        aPeer.push_back(r[0].value_or(""));
    EXPECT_EQ(aRows, aPeer);
    WaitLogged(pclAccess, clLog, nPid);
    const std::vector<std::string> aSent = clLog.Statements(nPid);
    const std::string sHead = "SELECT \"id\",\"grp\" FROM \"" + sTableName + "\" WHERE ";
    const std::string sTail = " ORDER BY \"grp\",\"id\" LIMIT 7";
    // Rows 7 and 14 end the first two blocks: (1, 7) and (2, 14).
    EXPECT_TRUE(bHas(aSent, sHead + "(\"grp\",\"id\")>(1 ,7 )" + sTail));
    EXPECT_TRUE(bHas(aSent, sHead + "\"grp\"=2 AND \"id\">14" + sTail));
    EXPECT_FALSE(bHas(aSent, sHead + "(\"grp\",\"id\")>(2 ,14 )" + sTail));
    Release(pclAccess);
    m_clServer.Run("DROP TABLE " + sTableName);
}

}  // namespace
