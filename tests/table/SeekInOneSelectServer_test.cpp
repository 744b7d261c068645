// A seek that finds no row equal to its value stands on the row after it: once a statement has
// seen its seeks go on past their value, each seek sends one SELECT that answers both ways. The
// rows, found flags and the reads that follow are psql's for the same place, forward and backward
// and past the table's end, along the key and along a nullable non-unique item; the server skips
// the part past the value when a row is equal (EXPLAIN ANALYZE: never executed), and reads about
// a block when none is.
#include <string>
#include <vector>

#include "support/PgText.h"
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

constexpr int ROWS = 100000;
constexpr int BLOCK = 20;

CAny clInt(int32_t n) {
    CAny cl;
    cl.SetI4(n);
    return cl;
}

class SeekInOneSelectServerTest : public SeekServerTest {
protected:
    static void SetUpTestSuite() {
        // Even ids; an amount of five rows a value, in steps of ten, NULL in one row in twenty.
        pgtest::SharedTable(m_pszTable, "id int PRIMARY KEY, amount int, note text",
                            "INSERT INTO {t} SELECT 2 * g, CASE WHEN g % 20 = 0 THEN NULL ELSE (g % (" +
                                std::to_string(ROWS / 5) + ")) * 10 END, 'n' || g FROM generate_series(1, " +
                                std::to_string(ROWS) + ") g; CREATE INDEX ON {t} (amount); ANALYZE {t}");
    }
    void SetUp() override {
        SeekServerTest::SetUp();
        m_clServer.Run(
            "CREATE OR REPLACE FUNCTION pg_temp.kx_seek_explain(q text) RETURNS jsonb LANGUAGE plpgsql AS $$ DECLARE "
            "p json; BEGIN EXECUTE 'EXPLAIN (ANALYZE, FORMAT JSON) ' || q INTO p; RETURN p::jsonb; END $$");
    }

    // The scans of the statement's plan run again under EXPLAIN ANALYZE: the rows they read, and
    // how many of them never ran.
    void Explain(const std::string& sSelect, long* pnRead, long* pnNeverRun) {
        const std::string sScans = "WITH p AS (SELECT pg_temp.kx_seek_explain(" + pgtest::sLiteral(sSelect) +
                                   ") AS j), s AS (SELECT n FROM p, jsonb_path_query(p.j, 'strict $.**') n WHERE "
                                   "jsonb_typeof(n) = 'object' AND n->>'Node Type' LIKE '%Scan%') ";
        *pnRead = std::stol(m_clServer.sValue(
            sScans +
            "SELECT coalesce(sum(((n->>'Actual Rows')::bigint + coalesce((n->>'Rows Removed by Filter')::bigint, "
            "0)) * (n->>'Actual Loops')::bigint), 0) FROM s"));
        *pnNeverRun = std::stol(m_clServer.sValue(sScans + "SELECT count(*) FROM s WHERE (n->>'Actual Loops') = '0'"));
    }

    // The seek's answer: found or not and the row it stands on, or the end of the file.
    std::string sSeek(CNADataAccess* pclAccess, const wchar_t* pszItem, int nValue, int bForward) {
        m_pclError->Reset();
        if (!bSeek(pclAccess, pszItem, clInt(nValue), 0, bForward)) return "failed: " + sError();
        if (bOut(pclAccess, pszItem)) return "out";
        return std::to_string(bFound(pclAccess, pszItem)) + " " + sRow(pclAccess);
    }
    static std::string sRow(CNADataAccess* pclAccess) {
        return sOf(wsValue(pclAccess, L"id") + L"|" + wsValue(pclAccess, L"amount") + L"|" +
                   wsValue(pclAccess, L"note"));
    }
    // psql's answer for the same seek: the first row equal to the value in the item's order (the
    // last backward), else the first after it (the last before it).
    std::string sPeerSeek(const std::string& sItem, int nValue, int bForward) {
        const std::string sOrder = bForward ? sItem + ", id" : sItem + " DESC, id DESC";
        const std::string sRowText = "id || '|' || coalesce(amount::text, '<NULL>') || '|' || note";
        const std::string sValue = std::to_string(nValue);
        const std::string sEqual =
            m_clServer.sValue("SELECT coalesce((SELECT " + sRowText + " FROM " + m_pszTable + " WHERE " + sItem +
                              " = " + sValue + " ORDER BY " + sOrder + " LIMIT 1), '')");
        if (!sEqual.empty()) return "1 " + sEqual;
        const std::string sNext =
            m_clServer.sValue("SELECT coalesce((SELECT " + sRowText + " FROM " + m_pszTable + " WHERE " + sItem +
                              (bForward ? " > " : " < ") + sValue + " ORDER BY " + sOrder + " LIMIT 1), '')");
        return sNext.empty() ? "out" : "0 " + sNext;
    }
    // The rows read moving n times from where the browse stands.
    std::vector<std::string> Moves(CNADataAccess* pclAccess, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                                   int n) {
        std::vector<std::string> a;
        for (int i = 0; i < n; i++) {
            if (bRead(pclAccess, pszItem, eDirection) != 1) {
                a.push_back("failed: " + sError());
                break;
            }
            if (bOut(pclAccess, pszItem)) {
                a.push_back("out");
                break;
            }
            a.push_back(sRow(pclAccess));
        }
        return a;
    }
    std::vector<std::string> PeerRows(const std::string& sSQL) {
        std::vector<std::string> a;
        for (const pgtest::Row& r : m_clServer.Query(sSQL)) a.push_back(r[0].value_or("<NULL>"));
        return a;
    }

    static constexpr const char* m_pszTable = "kx_seek_one_select";
    pgtest::CPgSession m_clServer;
};

// Seeks along the key and along the amount, forward and backward, values equal to a row's, between
// two rows and past an end, each after three seeks that found nothing and followed by reads over
// the next block: the rows are psql's, and each seek sent one SELECT.
TEST_F(SeekInOneSelectServerTest, SeeksAnswerAsPsqlInOneSelectEach) {
    KX_REQUIRE_PG_SERVER();
    struct stItem {
        const wchar_t* pszItem;
        const char* pszItem8;
        std::vector<int> anBefore;  // values no row holds
        std::vector<int> anValues;
    } astItems[] = {
        {L"id", "id", {1001, 3001, 5001}, {400, 401, 90001, 2 * ROWS + 1, 0}},
        // (A multiple of 200 is no row's amount: its rows have none.)
        {L"amount", "amount", {1005, 3005, 5005}, {4010, 4005, 8000, 100005, 5}},
    };
    for (const stItem& stI : astItems) {
        for (int bForward : {1, 0}) {
            SCOPED_TRACE(std::string(stI.pszItem8) + (bForward ? " forward" : " backward"));
            CNADataAccess* pclAccess =
                pclOpen(wsOf(m_pszTable).c_str(), L"KX Cache Size=" + std::to_wstring(BLOCK) + L";");
            ASSERT_NE(pclAccess, nullptr);
            const long nPid = nBackendPid(pclAccess);
            pgsandbox::CStatementLog clLog;
            for (int nValue : stI.anValues) {
                SCOPED_TRACE(nValue);
                for (int nBefore : stI.anBefore)
                    ASSERT_EQ(sSeek(pclAccess, stI.pszItem, nBefore, bForward),
                              sPeerSeek(stI.pszItem8, nBefore, bForward));
                WaitLogged(pclAccess, clLog, nPid);
                clLog.Mark();
                const std::string sPeer = sPeerSeek(stI.pszItem8, nValue, bForward);
                ASSERT_EQ(sSeek(pclAccess, stI.pszItem, nValue, bForward), sPeer);
                WaitLogged(pclAccess, clLog, nPid);
                const std::vector<std::string> aSent = Sent(clLog, nPid, std::string("FROM \"") + m_pszTable + "\"");
                ASSERT_EQ(aSent.size(), 1u) << aSent[0] << "\n" << aSent.back();
                EXPECT_NE(aSent[0].find(" UNION ALL "), std::string::npos) << aSent[0];
                if (sPeer == "out") continue;
                // On across the block's end.
                const std::string sOrder =
                    bForward ? std::string(stI.pszItem8) + ", id" : std::string(stI.pszItem8) + " DESC, id DESC";
                const std::string sFrom = sPeer.substr(2, sPeer.find('|') - 2);
                const std::string sRowText = "id || '|' || coalesce(amount::text, '<NULL>') || '|' || note";
                const std::string sItemAt =
                    "(SELECT " + std::string(stI.pszItem8) + " FROM " + m_pszTable + " WHERE id = " + sFrom + ")";
                const std::string sWhere =
                    stI.pszItem8 == std::string("id")
                        ? std::string("id") + (bForward ? " > " : " < ") + sFrom
                        : std::string("(amount, id) ") + (bForward ? "> " : "< ") + "(" + sItemAt + ", " + sFrom + ")";
                std::vector<std::string> aPeer =
                    PeerRows("SELECT " + sRowText + " FROM " + m_pszTable + " WHERE " + sWhere + " ORDER BY " + sOrder +
                             " LIMIT " + std::to_string(BLOCK + 5));
                if (aPeer.size() < BLOCK + 5) aPeer.push_back("out");
                EXPECT_EQ(Moves(pclAccess, stI.pszItem, bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS, BLOCK + 5),
                          aPeer);
            }
            Release(pclAccess);
        }
    }
}

// The one SELECT of a seek run again under EXPLAIN ANALYZE: with a row equal to the value the part
// past it never runs; without one it reads about a block.
TEST_F(SeekInOneSelectServerTest, PlanRunsThePartPastTheValueOnlyWhenNoRowIsEqual) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclOpen(wsOf(m_pszTable).c_str(), L"KX Cache Size=" + std::to_wstring(BLOCK) + L";");
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    for (int n = 0; n < 4; n++) ASSERT_EQ(sSeek(pclAccess, L"id", 1001 + 100 * n, 1).substr(0, 2), "0 ");
    pgsandbox::CStatementLog clLog;
    struct stCase {
        const char* pszName;
        int nValue;
        bool bFound;
    } astCases[] = {{"a row equal", 5000, true}, {"none equal", 5001, false}, {"past the end", 2 * ROWS + 1, false}};
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        clLog.Mark();
        sSeek(pclAccess, L"id", st.nValue, 1);
        WaitLogged(pclAccess, clLog, nPid);
        const std::vector<std::string> aSent = Sent(clLog, nPid, std::string("FROM \"") + m_pszTable + "\"");
        ASSERT_EQ(aSent.size(), 1u);
        ASSERT_NE(aSent[0].find(" UNION ALL "), std::string::npos) << aSent[0];
        long nRead = 0, nNeverRun = 0;
        Explain(aSent[0], &nRead, &nNeverRun);
        if (st.bFound) {
            EXPECT_GE(nNeverRun, 1) << aSent[0];
            EXPECT_LE(nRead, 2) << aSent[0];
        } else {
            EXPECT_EQ(nNeverRun, 0) << aSent[0];
            EXPECT_LE(nRead, BLOCK + 2) << aSent[0];
        }
    }
    Release(pclAccess);
}

// The seeks' SELECT of both parts dropped by the host's DISCARD ALL, and seeks inside a transaction
// block: the answers stay psql's. A dropped statement is prepared again at the next seek; inside a
// block, where a refusal would abort the host's transaction, each part runs on its own.
TEST_F(SeekInOneSelectServerTest, DroppedStatementAndTransactionBlockKeepTheAnswers) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclOpen(wsOf(m_pszTable).c_str(), L"KX Cache Size=" + std::to_wstring(BLOCK) + L";");
    ASSERT_NE(pclAccess, nullptr);
    CNAConnectionDescription* pclCnx = pclAccess->pclGetConnectionNoRef();
    const long nPid = nBackendPid(pclAccess);
    for (int nValue : {1001, 3001, 5001}) ASSERT_EQ(sSeek(pclAccess, L"id", nValue, 1), sPeerSeek("id", nValue, 1));
    pgsandbox::CStatementLog clLog;
    // Whether the seek of the value answered as psql does, and with one SELECT.
    auto bOneSelect = [&](int nValue) {
        WaitLogged(pclAccess, clLog, nPid);
        clLog.Mark();
        EXPECT_EQ(sSeek(pclAccess, L"id", nValue, 1), sPeerSeek("id", nValue, 1));
        WaitLogged(pclAccess, clLog, nPid);
        const std::vector<std::string> aSent = Sent(clLog, nPid, std::string("FROM \"") + m_pszTable + "\"");
        return aSent.size() == 1 && aSent[0].find(" UNION ALL ") != std::string::npos;
    };
    EXPECT_TRUE(bOneSelect(6001));
    ASSERT_EQ(bExec(pclAccess, "DISCARD ALL"), 1) << sError();
    bOneSelect(7001);
    EXPECT_TRUE(bOneSelect(9001));
    ASSERT_EQ(pclCnx->bTransactionBeginDirect(m_pclError), 1) << sError();
    EXPECT_FALSE(bOneSelect(11001));
    EXPECT_FALSE(bOneSelect(11000));
    ASSERT_EQ(pclCnx->bTransactionCommitDirect(m_pclError), 1) << sError();
    EXPECT_TRUE(bOneSelect(13001));
    EXPECT_TRUE(bOneSelect(13000));
    Release(pclAccess);
}

}  // namespace
