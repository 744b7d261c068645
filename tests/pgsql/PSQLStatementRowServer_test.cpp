// A whole row's read of the PostgreSQL statement (bGetRowValue, which a browse's fill of its record
// calls for every column) against the general read of the same field (bGetValue), on results of
// the test run's server: every column of a table of cases read into slots of every item kind and
// into variants, row after row, gives the same answer, bytes, NULL flag and size on both roads;
// a column outside the result and a result in binary form are refused or read as the general
// read does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "native/model/NAConvertVariant.h"
#include "native/model/NADataSourceDescription.h"
#include "native/model/NAItemDescription.h"
#include "native/model/NAYFRecord.h"
#include "pgsql/PSQLStatementSQL.h"
#include "tests/host/StandInHost.h"
#include "tests/host/TestSupport.h"
#include "tests/pgsql/PSQLTestSupport.h"
#include "tests/support/PgSandbox.h"
#include "variant/Any.h"

using namespace pgtest;

namespace {

// One item in its own description and record, and a converter bound to its slot as a column
// binds it (or holding its value in the variant, as a memo's does).
class CRowSlot {
public:
    CRowSlot(eNA_ITEMTYPE eType, unsigned nSize, bool bVariant, CNAConnectionDescription* pclCnx)
        : m_clConv(nullptr, pclCnx) {
        m_pclDesc = new CNADataSourceDescription(nullptr, nullptr);
        m_pclDesc->AddRef();
        m_pclDesc->bAddItem(L"item", L"tab", nullptr, 1, nSize, eType, -1, -1, 0, 0, 0);
        m_pclDesc->UpdateRecordSize();
        m_pclItem = m_pclDesc->pclGetItemNoRef(0);
        m_clRecord.bInit(m_pclDesc, NA_INITTYPE_EMPTY);
        if (bVariant)
            m_clConv.InitTypeVariantAny(ConverteItemToVQType(eType, 0), 0);
        else
            m_clConv.bInitTypeVariant(NAVARTYPE_BUFFER, m_clRecord.pbyGetItemValue(m_pclItem, 0),
                                      m_pclItem->nGetItemSize(), 0);
        m_clConv.SetItemDesc(m_pclItem, m_pclItem);
    }
    ~CRowSlot() {
        m_clConv.ResetVariant();
        m_pclDesc->nRelease();
    }
    CRowSlot(const CRowSlot&) = delete;
    CRowSlot& operator=(const CRowSlot&) = delete;

    // What the read left: the slot's bytes, the value as the variant gives it, its NULL flag,
    // data size and state.
    std::string sState() const {
        const unsigned char* p = m_clRecord.pbyGetItemValue(m_pclItem, 0);
        CAny clValue;
        const int bValue = m_clConv.bGetValue(&clValue);
        const wchar_t* psz = nullptr;
        std::string sText;
        if (bValue && clValue.pclGetValeur()->nGetPCWSTR(&psz) == VQERR_OK && psz != nullptr)
            for (; *psz != 0; psz++) sText += std::to_string(static_cast<unsigned>(*psz)) + ",";
        return testing::PrintToString(
            std::make_tuple(std::string(reinterpret_cast<const char*>(p), m_pclItem->nGetItemSize()),
                            m_clConv.bIsNull(), m_clConv.nGetDataSize(), static_cast<int>(m_clConv.eGetVarType()),
                            m_clConv.pclGetValue()->nGetType(), bValue, sText));
    }

    CNADataSourceDescription* m_pclDesc;
    CNAItemDescription* m_pclItem;
    CNAYFRecord m_clRecord;
    CNAConvertVariant m_clConv;
};

class PSQLStatementRowServerTest : public CConnectionTest {
protected:
    void Open() {
        pgsandbox::DescribeHost(&m_clCnx.clHost);
        ASSERT_EQ(m_clCnx->bOpen(m_clError.p()), 1) << sOf(m_clError->pszGetError());
    }
    CPSQLStatementSQL* pclStatement() {
        auto* pcl = new CPSQLStatementSQL(m_clCnx.pcl(), m_clError.p());
        pcl->AddRef();
        return pcl;
    }

    // Every column of every row of pszSQL's result read by both roads into slots and variants of
    // every item kind: the same answer and state at each read. The number of rows read.
    int nCompareRoads(CPSQLStatementSQL* pcl, const char* pszSQL) {
        EXPECT_EQ(pcl->bExecuteDirect(pszSQL, 0), 1) << pszSQL << ": " << sOf(m_clError->pszGetError());
        const unsigned nColumns = pcl->nGetNbColumn();
        const std::vector<std::pair<eNA_ITEMTYPE, unsigned>> tabItems = {
            {NA_IT_I2, 2},    {NA_IT_I4, 4},       {NA_IT_I8, 8},         {NA_IT_UI4, 4},        {NA_IT_MONETAIRE, 10},
            {NA_IT_R8, 8},    {NA_IT_UNICODE, 22}, {NA_IT_UNICODE, 2002}, {NA_IT_TEXTE, 21},     {NA_IT_DATETIME, 8},
            {NA_IT_DATE8, 9}, {NA_IT_BOOLEEN, 1},  {NA_IT_BINAIRE, 12},   {NA_IT_MEMOUNICODE, 8}};
        // The converters of each road, one per column and item kind, read row after row.
        std::vector<std::unique_ptr<CRowSlot>> aRow, aGeneral;
        for (unsigned c = 0; c < nColumns; c++)
            for (const auto& [eType, nSize] : tabItems)
                for (bool bVariant : {false, true}) {
                    aRow.push_back(std::make_unique<CRowSlot>(eType, nSize, bVariant, m_clCnx.pcl()));
                    aGeneral.push_back(std::make_unique<CRowSlot>(eType, nSize, bVariant, m_clCnx.pcl()));
                }
        int nRows = 0;
        while (pcl->bFetch(0) && !pcl->bIsEnd()) {
            EXPECT_TRUE(pcl->bRowCurrent());
            for (size_t k = 0; k < aRow.size(); k++) {
                const unsigned c = static_cast<unsigned>(k / (tabItems.size() * 2));
                const auto& stItem = tabItems[(k / 2) % tabItems.size()];
                SCOPED_TRACE(testing::Message() << pszSQL << ", row " << nRows << ", column " << c << " into "
                                                << g_pszGetNAItemTypeName(stItem.first) << "/" << stItem.second
                                                << (k % 2 ? " in the variant" : ""));
                const int bRow = pcl->bGetRowValue(&aRow[k]->m_clConv, c);
                const int bGeneral = pcl->bGetValue(&aGeneral[k]->m_clConv, c, 0);
                EXPECT_EQ(bRow, bGeneral);
                EXPECT_EQ(aRow[k]->sState(), aGeneral[k]->sState());
            }
            nRows++;
        }
        return nRows;
    }
};

TEST_F(PSQLStatementRowServerTest, EveryColumnReadAsTheGeneralRead) {
    KX_REQUIRE_PG_SERVER();
    Open();
    CPSQLStatementSQL* pcl = pclStatement();
    const char* pszSQL =
        "SELECT * FROM (VALUES "
        "(1, 2::int2, 3::int8, 12345.67::numeric(12,2), 'abc'::text, 'x'::varchar(10), true, "
        "  timestamp '2024-03-05 10:20:30', date '2024-03-05', 1.5::float8, '\\x00ff41'::bytea, 12.5::numeric, "
        "  interval '1 day', time '10:20:30', timestamptz '2024-03-05 10:20:30+02', '1.5'::money), "
        "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "('-2147483648'::int4, '-32768'::int2, '-9223372036854775808'::int8, -9999999999.99::numeric(12,2), '', '', "
        "false, "
        "  timestamp 'infinity', date '-infinity', 'NaN'::float8, ''::bytea, 0.000001::numeric, "
        "  interval '-1 year 2 mons', time '23:59:59.999999', timestamptz 'infinity', '-0.01'::money), "
        "(2147483647, 32767::int2, 9223372036854775807::int8, 9999999999.99::numeric(12,2), "
        "  'h\xC3\xA9llo \xE2\x82\xAC\xF0\x9F\x98\x80', repeat('\xC3\xA9', 10), true, "
        "  timestamp '-infinity', date '4713-01-01 BC', '-Infinity'::float8, '\\x'::bytea, "
        "  123456789012345678901234567890.5::numeric, interval '0', time '00:00', "
        "  timestamptz '2000-01-01 00:00:00.123456+00', '-92233720368547758.08'::money), "
        "(0, 0::int2, 0::int8, 0::numeric(12,2), repeat('long text ', 600), repeat('z', 10), false, "
        "  timestamp '2000-02-29 23:59:59.999999', date '2000-02-29', 1e308::float8, decode(repeat('41', 3000), "
        "'hex'), "
        "  -0.5::numeric, interval '1 second', time '12:00:00.5', timestamptz '1999-12-31 23:59:59+14', "
        "  '0'::money), "
        "(42, 1::int2, 1::int8, -0.01::numeric(12,2), 'line\nbreak\ttab', 'tab\t', true, "
        "  timestamp '1900-01-01 00:00:00.5', date '1900-01-01', -0.0::float8, '\\x00'::bytea, 1e-20::numeric, "
        "  interval '3 hours', time '01:02:03', timestamptz '-infinity', '1234567.89'::money)"
        ") AS v(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p) ORDER BY a NULLS FIRST";
    EXPECT_EQ(nCompareRoads(pcl, pszSQL), 6);

    // Texts of every kind a column of another type gives when read as text: integers and amounts
    // as the server writes them beside texts that only look like them.
    EXPECT_EQ(nCompareRoads(pcl,
                            "SELECT v FROM (VALUES ('0'), ('-0'), ('+1'), (' 1'), ('1 '), ('00000000000000000001'), "
                            "('18446744073709551616'), ('1.'), ('.5'), ('1.1234567'), ('1234567890123.5'), "
                            "('1e3'), ('-'), ('t'), ('f'), ('2024-03-05T10:20:30')) AS t(v)"),
              16);

    // A column outside the result: refused by both, with the general read's error.
    ASSERT_EQ(pcl->bExecuteDirect("SELECT 1, 'a'", 0), 1);
    ASSERT_TRUE(pcl->bFetch(0));
    CRowSlot clRow(NA_IT_I4, 4, false, m_clCnx.pcl()), clGeneral(NA_IT_I4, 4, false, m_clCnx.pcl());
    m_clError->Reset();
    EXPECT_EQ(pcl->bGetRowValue(&clRow.m_clConv, 2), 0);
    const std::wstring sRowError = wsOrEmpty(m_clError->pszGetError());
    m_clError->Reset();
    EXPECT_EQ(pcl->bGetValue(&clGeneral.m_clConv, 2, 0), 0);
    EXPECT_EQ(sRowError, wsOrEmpty(m_clError->pszGetError()));
    EXPECT_FALSE(sRowError.empty());
    EXPECT_EQ(clRow.sState(), clGeneral.sState());
    pcl->nRelease();
}

// The fields of a binary cursor's rows are not read: NULL on both roads, whatever a column held
// before.
TEST_F(PSQLStatementRowServerTest, BinaryFieldsReadAsTheGeneralRead) {
    KX_REQUIRE_PG_SERVER();
    Open();
    CPSQLStatementSQL* pcl = pclStatement();
    ASSERT_EQ(pcl->bExecuteDirect("BEGIN", 0), 1);
    ASSERT_EQ(pcl->bExecuteDirect("DECLARE kx_row_binary BINARY CURSOR FOR SELECT 7, 'abc'::text, true, "
                                  "timestamp '2024-03-05 10:20:30', NULL::int4, ''::text",
                                  0),
              1);
    EXPECT_EQ(nCompareRoads(pcl, "FETCH ALL FROM kx_row_binary"), 1);
    ASSERT_EQ(pcl->bExecuteDirect("ROLLBACK", 0), 1);
    pcl->nRelease();
}

// The room of a result's longest row by the lengths the client library keeps (the blocks of a
// browse are sized by it): the row whose fields' texts take the most bytes, multi-byte text counted
// in bytes and a NULL as nothing, as the server counts them, with each field's room beside.
TEST_F(PSQLStatementRowServerTest, LongestRowAsTheServerCountsIt) {
    KX_REQUIRE_PG_SERVER();
    Open();
    const std::string sRows = "(VALUES (1, 'ab'), (NULL, '\u00e9\u00e9\u00e9\u20ac'), (123456, NULL), (7, '')) v(a, b)";
    CPSQLStatementSQL* pcl = pclStatement();
    ASSERT_EQ(pcl->bExecuteDirect(("SELECT * FROM " + sRows).c_str(), 0), 1);
    const int64_t llRoom = pcl->llGetMaxRowLength();
    ASSERT_EQ(
        pcl->bExecuteDirect(
            ("SELECT max(coalesce(octet_length(a::text), 0) + coalesce(octet_length(b), 0)) FROM " + sRows).c_str(), 0),
        1);
    const char* pszLongest = nullptr;
    ASSERT_TRUE(pcl->bFetch(0) && !pcl->bIsEnd() && pcl->bGetRowText(0, &pszLongest));
    EXPECT_EQ(llRoom, std::stoll(pszLongest) + 2 * 17);
    pcl->nRelease();
}

}  // namespace
