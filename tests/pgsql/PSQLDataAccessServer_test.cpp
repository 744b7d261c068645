// The PostgreSQL data access on the test server: the sequence of an automatic identifier as the
// server names it (a table with and without its schema), the texts that ask its current value and
// restart it (values from 2^31 up kept whole), a sequence the session never used, and counts that
// need no browse on a table.
#include "pgsql/PSQLDataAccess.h"
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class PSQLDataAccessServerTest : public SeekServerTest {
protected:
    static void SetUpTestSuite() {
        std::string sReason;
        if (!pgsandbox::bServerAvailable(&sReason)) return;
        pgtest::CPgSession clServer;
        clServer.Run("CREATE SCHEMA IF NOT EXISTS kx_seq_schema");
        CreateTable(clServer, "kx_seq_orders", "id serial PRIMARY KEY, name varchar(20)");
        CreateTable(clServer, "kx_seq_schema.kx_seq_lines", "id bigserial PRIMARY KEY, name varchar(20)");
    }
    static CNAColumn* pclId(CNADataAccess* pclAccess) {
        return pclAccess->pclGetCurrentRecordNoRef()->pclGetColumnNoRef(L"id");
    }
    static std::wstring wsRestart(CPSQLDataAccess* pclAccess, long nValue) {
        CTString clText;
        EXPECT_EQ(pclAccess->_bGetQueryRestartSequenceIdAuto(&clText, pclId(pclAccess), nValue), 1);
        return clText.pszGet() != nullptr ? clText.pszGet() : L"";
    }
};

// The written name of the sequence (as the server ties it to the column), the restart texts, and
// each run by the server; the sequence is never moved back.
TEST_F(PSQLDataAccessServerTest, SequenceNamesAndTexts) {
    KX_REQUIRE_PG_SERVER();
    auto* pclOrders = static_cast<CPSQLDataAccess*>(pclOpen(L"kx_seq_orders"));
    ASSERT_NE(pclOrders, nullptr);
    CTString clName;
    ASSERT_EQ(pclOrders->_bGetSequenceName(&clName, pclId(pclOrders)), 1);
    EXPECT_STREQ(clName.pszGet(), L"kx_seq_orders_id_seq");
    ASSERT_EQ(pclOrders->_bGetSequenceNameEscaped(&clName, pclId(pclOrders)), 1);
    EXPECT_STREQ(clName.pszGet(), L"public.kx_seq_orders_id_seq");
    // The sequence moved by nextval until it gave the value before the one asked for.
    auto wsStep = [](const std::wstring& wsName, const std::wstring& wsBefore) {
        return L"WITH RECURSIVE kx_step(v, n) AS (SELECT nextval('" + wsName + L"'), 1 UNION ALL SELECT nextval('" +
               wsName + L"'), n + 1 FROM kx_step WHERE v < " + wsBefore +
               L" AND n < 10000000) SELECT max(v) FROM kx_step";
    };
    EXPECT_EQ(wsRestart(pclOrders, 43), wsStep(L"public.kx_seq_orders_id_seq", L"42"));
    EXPECT_EQ(wsRestart(pclOrders, -5), wsStep(L"public.kx_seq_orders_id_seq", L"-6"));
    int bNeeded = 7;
    EXPECT_EQ(pclOrders->bNbEnrNeedParse(&bNeeded, L"name"), 1);
    EXPECT_EQ(bNeeded, 0);

    auto* pclLines = static_cast<CPSQLDataAccess*>(pclOpen(L"kx_seq_schema.kx_seq_lines"));
    ASSERT_NE(pclLines, nullptr);
    ASSERT_EQ(pclLines->_bGetSequenceName(&clName, pclId(pclLines)), 1);
    EXPECT_STREQ(clName.pszGet(), L"kx_seq_schema.kx_seq_lines_id_seq");
    ASSERT_EQ(pclLines->_bGetSequenceNameEscaped(&clName, pclId(pclLines)), 1);
    EXPECT_STREQ(clName.pszGet(), L"kx_seq_schema.kx_seq_lines_id_seq");
    const long nBig = 4294967296L + 17;  // past 2^32, so no 32-bit cut can keep it
    EXPECT_EQ(wsRestart(pclLines, nBig), wsStep(L"kx_seq_schema.kx_seq_lines_id_seq", L"4294967312"));

    // The server takes the text; the current value is -1 until the session used the sequence.
    EXPECT_EQ(pclLines->_nGetSequenceCurrentVal(pclId(pclLines)), -1);
    EXPECT_EQ(m_pclError->dwGetDataBaseErrorCode(), 55000u);
    m_pclError->Reset();
    EXPECT_EQ(pclLines->_bUpdateIdAutoAfterInsertFailure(pclId(pclLines)), 0);
    m_pclError->Reset();
    pgtest::CPgSession clServer;
    clServer.Run("SELECT setval('kx_seq_schema.kx_seq_lines_id_seq', 4294967300)");
    ASSERT_TRUE(pclLines->pclGetConnectionNoRef()->bExecuteQueryNoResult(m_pclError, wsRestart(pclLines, nBig).c_str()))
        << sError();
    CTString clNext;
    ASSERT_TRUE(pclLines->pclGetConnectionNoRef()->bGetRequestedValueString(
        m_pclError, &clNext, 0, L"SELECT nextval('kx_seq_schema.kx_seq_lines_id_seq')"));
    EXPECT_STREQ(clNext.pszGet(), L"4294967313");
    EXPECT_EQ(pclLines->_nGetSequenceCurrentVal(pclId(pclLines)), 4294967313L);
    ASSERT_EQ(pclLines->_bUpdateIdAutoAfterInsertFailure(pclId(pclLines)), 1);
    EXPECT_EQ(wsValue(pclLines, L"id"), L"4294967313");
    // Asked to go past 42, the sequence stays where it is: nothing is taken from it.
    EXPECT_EQ(pclLines->_nMoveSequencePast(pclId(pclLines), 42), 1) << sError();
    ASSERT_TRUE(pclLines->pclGetConnectionNoRef()->bGetRequestedValueString(
        m_pclError, &clNext, 0, L"SELECT nextval('kx_seq_schema.kx_seq_lines_id_seq')"));
    EXPECT_STREQ(clNext.pszGet(), L"4294967314");
}

}  // namespace
