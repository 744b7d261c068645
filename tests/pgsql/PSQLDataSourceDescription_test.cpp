// The PostgreSQL table description without a server: the catalogue queries it writes for names
// with and without a schema on old and new servers, the number test of defaults, and its readers
// over scripted catalogue rows (sequences, domains, defaults of every kind, one-column and
// composite keys, indexes on expressions and on columns that are gone).
#include "pgsql/PSQLDataSourceDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XYStringConcat.h"
#include "tests/pgsql/CatalogueTexts.h"
#include "tests/pgsql/FakeStatementSupport.h"

using namespace pgtest;

namespace {

// Pins the lengths of the fixed pieces the expected queries are built from, so an edit to one of
// them fails here, by name, before it fails CatalogueQueries as a mismatch over a whole query.
TEST(PSQLCatalogueTextsTest, Lengths) {
    EXPECT_EQ(s_sColumnsStart.size(), 958u);
    EXPECT_EQ(s_sColumnsEnd.size(), 190u);
    EXPECT_EQ(s_sIndexStart.size(), 394u);
}

// A description held by one reference, over a connection that is not open.
class CDescription {
public:
    // Takes the one reference at once, so the destructor's single nRelease balances it. The case's
    // text is given as both the database name and the logical name.
    CDescription(CNAConnectionDescription* pclCnx, CNAError* pclError, const wchar_t* pszName)
        : m_p(new CPSQLDataSourceDescription(pclCnx, pclError)) {
        m_p->AddRef();
        m_p->SetDBName(pszName);
        m_p->SetLogicalName(pszName);
    }
    // Copying is deleted so that two wrappers never release the same object.
    ~CDescription() { m_p->nRelease(); }
    CDescription(const CDescription&) = delete;
    CDescription& operator=(const CDescription&) = delete;
    // Hands out the raw pointer without touching the reference count. The pointer is valid only
    // while this wrapper lives.
    CPSQLDataSourceDescription* operator->() const { return m_p; }

private:
    CPSQLDataSourceDescription* m_p;
};

// The base fixture supplies the connection m_clCnx, the error m_clError, the scripted results
// (Script) and the statements (pclNew) used by the tests below.
class PSQLDataSourceDescriptionTest : public CFakeStatementTest {};

// The condition names the schema when there is one; without one, servers from 7.3 on look along
// the search path, older ones by the name alone. Names are unquoted and written as literals.
TEST_F(PSQLDataSourceDescriptionTest, CatalogueQueries) {
    // Each case gives a table name as the host gives it, the server version set on the connection,
    // and the condition expected between the fixed start and end pieces. For "db.sales.customer"
    // on 7.2, only the last two parts count and the schema condition wins over the version rule.
    // Quoted parts keep their case, and a quote inside a name is doubled.
    const struct {
        const wchar_t* pszName;
        int nMajor, nMinor;
        std::wstring sColumns, sIndex;
    } tabCases[] = {
        {L"customer", 15, 2, L"pg_class.relname='customer' AND pg_table_is_visible(pg_class.oid)",
         L"pg_class1.relname='customer' AND pg_table_is_visible(pg_class1.oid)"},
        {L"customer", 8, 4, L"pg_class.relname='customer' AND pg_table_is_visible(pg_class.oid)",
         L"pg_class1.relname='customer' AND pg_table_is_visible(pg_class1.oid)"},
        {L"customer", 7, 3, L"pg_class.relname='customer' AND pg_table_is_visible(pg_class.oid)",
         L"pg_class1.relname='customer' AND pg_table_is_visible(pg_class1.oid)"},
        {L"customer", 7, 2, L"pg_class.relname='customer'", L"pg_class1.relname='customer'"},
        {L"sales.customer", 15, 0, L"pg_class.relname='customer' AND pg_namespace.nspname='sales'",
         L"pg_class1.relname='customer' AND pg_namespace.nspname='sales'"},
        {L"\"Sales\".\"Order\"", 15, 0, L"pg_class.relname='Order' AND pg_namespace.nspname='Sales'",
         L"pg_class1.relname='Order' AND pg_namespace.nspname='Sales'"},
        {L"db.sales.customer", 7, 2, L"pg_class.relname='customer' AND pg_namespace.nspname='sales'",
         L"pg_class1.relname='customer' AND pg_namespace.nspname='sales'"},
        {L"o'hara", 15, 0, L"pg_class.relname='o''hara' AND pg_table_is_visible(pg_class.oid)",
         L"pg_class1.relname='o''hara' AND pg_table_is_visible(pg_class1.oid)"},
    };
    for (const auto& stCase : tabCases) {
        SCOPED_TRACE(sOf(stCase.pszName) + " " + std::to_string(stCase.nMajor) + "." + std::to_string(stCase.nMinor));
        // The version is set before the description is built, and each case builds a fresh
        // description, so nothing carries over from the case before.
        m_clCnx->SetServerMajorMinor(stCase.nMajor, stCase.nMinor);
        CDescription clDesc(m_clCnx.pcl(), m_clError.p(), stCase.pszName);
        // One builder serves both queries. The index comparison holds only if the second call
        // starts the builder over instead of appending to the columns query.
        CXYStringConcat<wchar_t> clQuery(1024);
        ASSERT_EQ(clDesc->_bGetQueryShowColumns(&clQuery), 1);
        EXPECT_EQ(std::wstring(clQuery.pszGet()), s_sColumnsStart + stCase.sColumns + s_sColumnsEnd);
        ASSERT_EQ(clDesc->_bGetQueryShowIndex(&clQuery), 1);
        EXPECT_EQ(std::wstring(clQuery.pszGet()), s_sIndexStart + stCase.sIndex);
    }
}

// Defaults are kept as numbers only when they read as one.
TEST(PSQLCatalogueNumberTest, NumberTest) {
    // Per these cases, the empty text and a lone "-" count as numbers. Leading blanks pass but
    // trailing ones do not. One separator, '.' or ',', is allowed. Exponents, hex, quotes and
    // doubled signs are refused.
    const struct {
        const wchar_t* psz;
        bool bNumber;
    } tabCases[] = {
        {L"0", true},    {L"-12.5", true},  {L"+3,25", true},  {L" \t7", true}, {L"", true},
        {L"-", true},    {L"1.2.3", false}, {L"1,2.3", false}, {L"1e5", false}, {L"7 ", false},
        {L"--1", false}, {L"'1'", false},   {L"0x10", false},
    };
    for (const auto& stCase : tabCases) EXPECT_EQ(__bEstUnNombre(stCase.psz), stCase.bNumber) << sOf(stCase.psz);
}

// ------------------------------------------------------------------------------------ readers

struct stColumnRow {
    // One scripted catalogue row as text, in the order of stColumns' names but without attlen,
    // which stColumns fills in.
    const char* pszName;
    const char* pszType;
    const char* pszDims;
    const char* pszTypMod;
    const char* pszNotNull;
    const char* pszHasDef;
    const char* pszNum;
    const char* pszTypType;
    const char* pszDomainNotNull;
    const char* pszBaseType;
    const char* pszDefault;
};

// Status 2 and the twelve column names make the scripted result. Each row gets "-1" put in third
// place as attlen, so eleven written fields line up with twelve names.
stFakeServerResult stColumns(const std::vector<stColumnRow>& aRows) {
    stFakeServerResult st;
    st.nStatus = 2;
    st.aColumns = {"attname",   "atttypid", "attlen",       "attndims",          "atttypmod",  "attnotnull",
                   "atthasdef", "attnum",   "real_typtype", "domain_typnotnull", "base_typid", "default"};
    for (const stColumnRow& r : aRows)
        st.aRows.push_back({r.pszName, r.pszType, "-1", r.pszDims, r.pszTypMod, r.pszNotNull, r.pszHasDef, r.pszNum,
                            r.pszTypType, r.pszDomainNotNull, r.pszBaseType, r.pszDefault});
    return st;
}

// Builds a scripted index result: name, unique, primary, column count, column numbers and whether
// the index has a predicate.
stFakeServerResult stIndexes(const std::vector<std::vector<std::string>>& aRows) {
    stFakeServerResult st;
    st.nStatus = 2;
    st.aColumns = {"indexname", "indisunique", "indisprimary", "indnatts", "indkey", "partial"};
    // Rows written without the predicate column are of whole indexes.
    for (std::vector<std::string> aRow : aRows) {
        // A five-field row gets "f" in the predicate column, so only rows that spell out "t" are
        // partial.
        if (aRow.size() == 5) aRow.push_back("f");
        st.aRows.push_back(aRow);
    }
    return st;
}

// Columns into items: sequences make automatic identifiers of their integer's width, domains give
// their base type and their NOT NULL, numerics their digits (none without a modifier), and defaults
// are kept as numbers, as quoted texts (doubled quotes read as one) or not at all.
TEST_F(PSQLDataSourceDescriptionTest, ItemsFromTheColumnsQuery) {
    // N marks an SQL NULL field. This differs from the text "<NULL>" used as a default, which the
    // "nullable" and "required" rows exercise.
    const char* N = FAKESERVER_NULL;
    // The rows cover, in order: sequence defaults on each integer width; numerics with and without
    // a modifier; quoted and function defaults; a domain; an array; a row whose type fields are
    // NULL; and a default text given while atthasdef is "f".
    Script("COLUMNS", stColumns({
                          {"id", "23", "0", "-1", "t", "t", "1", "b", "f", "0", "nextval('t_id_seq'::regclass)"},
                          {"big", "20", "0", "-1", "t", "t", "2", "b", "f", "0", "nextval('t_big_seq'::regclass)"},
                          {"small", "21", "0", "-1", "f", "t", "4", "b", "f", "0", "nextval('t_small_seq'::regclass)"},
                          {"money", "1700", "0", "655366", "f", "t", "5", "b", "f", "0", "0"},
                          {"plain", "1700", "0", "-1", "f", "t", "6", "b", "f", "0", "1.5"},
                          {"flag", "1042", "0", "5", "f", "t", "7", "b", "f", "0", "'N'::bpchar"},
                          {"created", "1114", "0", "-1", "f", "t", "8", "b", "f", "0", "now()"},
                          {"owner", "25", "0", "-1", "f", "t", "9", "b", "f", "0", "'O''Brien''s'::text"},
                          {"code", "16390", "0", "-1", "f", "f", "10", "d", "t", "23", N},
                          {"nullable", "23", "0", "-1", "f", "t", "11", "b", "f", "0", "<NULL>"},
                          {"required", "23", "0", "-1", "t", "t", "12", "b", "f", "0", "<NULL>"},
                          {"grid", "1007", "2", "-1", "f", "f", "13", "b", "f", "0", N},
                          {"negative", "23", "0", "-1", "f", "t", "14", N, N, N, "-1"},
                          {"quoted number", "23", "0", "-1", "f", "t", "15", "b", "f", "0", "'-7'::integer"},
                          {"no default read", "23", "0", "-1", "f", "f", "16", "b", "f", "0", "5"},
                          {"amount", "1700", "0", "1310728", "f", "t", "17", "b", "f", "0", "0"},
                      }));
    // The reader runs on a statement that executed the scripted "COLUMNS" text, not on a real
    // catalogue query.
    CDescription clDesc(m_clCnx.pcl(), m_clError.p(), L"t");
    CStatementRef clStatement(pclNew());
    ASSERT_EQ(clStatement->bExecuteDirect(L"COLUMNS", nullptr, 0), 1);
    ASSERT_EQ(clDesc->_bInitItemFromQueryShowColumns(clStatement.p()), 1) << sOf(m_clError->pszGetError());

    eNA_ITEMTYPE eMoney, eAmount;
    unsigned nMoney, nAmount;
    CNAItemDescription::s_GetTypeFromFormat(8, 2, &eMoney, &nMoney);
    CNAItemDescription::s_GetTypeFromFormat(16, 4, &eAmount, &nAmount);
    // Per the table, "small" has a nextval default yet is expected as a plain I2. "money" drops
    // its default of 0 while "amount" keeps its own. "no default read" drops "5" because its
    // atthasdef is "f".
    const struct {
        const wchar_t* pszName;
        eNA_ITEMTYPE eType;
        unsigned nSize;
        int nDatabaseIndex;
        bool bNullable;
        std::optional<std::wstring> osDefault;  // nullopt: no default (a NULL one)
        unsigned nDimension;
        int nInteger, nDecimal;
    } tabExpected[] = {
        {L"id", NA_IT_IDAUTO4, 4, 1, false, std::nullopt, 1, 0, 0},
        {L"big", NA_IT_IDAUTO, 8, 2, false, std::nullopt, 1, 0, 0},
        {L"small", NA_IT_I2, 2, 4, true, std::nullopt, 1, 0, 0},
        {L"money", eMoney, nMoney, 5, true, std::nullopt, 1, 0, 0},
        {L"plain", NA_IT_DECIMAL, 18, 6, true, L"1.5", 1, 0, 0},
        {L"flag", NA_IT_UNICODE, 8, 7, true, L"N", 1, 0, 0},
        {L"created", NA_IT_DATETIME, 8, 8, true, std::nullopt, 1, 0, 0},
        {L"owner", NA_IT_MEMOUNICODE, 8, 9, true, L"O'Brien's", 1, 0, 0},
        {L"code", NA_IT_I4, 4, 10, false, std::nullopt, 1, 0, 0},
        {L"nullable", NA_IT_I4, 4, 11, true, std::nullopt, 1, 0, 0},
        {L"required", NA_IT_I4, 4, 12, false, std::nullopt, 1, 0, 0},
        {L"grid", NA_IT_MEMOTEXTE, 8, 13, true, std::nullopt, 2, 0, 0},
        {L"negative", NA_IT_I4, 4, 14, true, L"-1", 1, 0, 0},
        {L"quoted number", NA_IT_I4, 4, 15, true, L"-7", 1, 0, 0},
        {L"no default read", NA_IT_I4, 4, 16, true, std::nullopt, 1, 0, 0},
        {L"amount", eAmount, nAmount, 17, true, L"0", 1, 16, 4},
    };
    ASSERT_EQ(eAmount, NA_IT_DECIMAL);
    ASSERT_EQ(clDesc->nGetNumItems(), std::size(tabExpected));
    for (size_t i = 0; i < std::size(tabExpected); i++) {
        const auto& st = tabExpected[i];
        SCOPED_TRACE(sOf(st.pszName));
        // Items are compared by position. The physical index equals the position, while the
        // database index follows attnum: "small" sits at position 2 with attnum 4.
        CNAItemDescription* pcl = clDesc->pclGetItemNoRef(static_cast<int>(i));
        EXPECT_EQ(std::wstring(pcl->pszGetName()), st.pszName);
        EXPECT_EQ(std::wstring(pcl->pszGetSourceName()), L"t");
        EXPECT_EQ(std::wstring(pcl->pszGetNameInSource()), st.pszName);
        EXPECT_EQ(pcl->nGetPhysicalIndice(), static_cast<int>(i));
        EXPECT_EQ(pcl->nGetPhysicalIndiceDB(), st.nDatabaseIndex);
        EXPECT_EQ(pcl->nGetDimension(), st.nDimension);
        EXPECT_EQ(pcl->bNullable(), st.bNullable);
        EXPECT_EQ(pcl->nGetKeyIndice(), -1);
        // For the two-dimensional array column, only its name, indexes, dimension, nullability and
        // default are checked.
        if (st.eType != NA_IT_MEMOTEXTE) {
            EXPECT_EQ(pcl->eNAGetItemType(), st.eType);
            EXPECT_EQ(pcl->nGetItemSize(), st.nSize);
        }
        // Digits are checked only for DECIMAL rows: "plain", which has no modifier, expects 0 and
        // 0, and "amount" expects 16 and 4.
        if (st.eType == NA_IT_DECIMAL) {
            EXPECT_EQ(pcl->nGetIntegerPart(), static_cast<unsigned>(st.nInteger));
            EXPECT_EQ(pcl->nGetDecimalPart(), static_cast<unsigned>(st.nDecimal));
        }
        // Every item is expected to carry a default object at slot 0, even one with no default,
        // since the pointer is dereferenced unchecked.
        const CAny* pclDefault = pcl->pclGetDefaultValue(0);
        EXPECT_EQ(osText(*pclDefault), st.osDefault);
    }
    // A NULL default the column allows is recorded as such, as is the absence of one.
    EXPECT_TRUE(clDesc->pclGetItemNoRef(9)->pclGetDefaultValue(0)->bIsNull());
}

// Indexes into keys: one-column indexes mark their item (found by column number, dropped columns
// between), several columns make a composite key of type 23 after the columns; indexes on
// expressions or on columns no item has add nothing; a unique index with a predicate is a key
// with duplicates.
TEST_F(PSQLDataSourceDescriptionTest, KeysFromTheIndexQuery) {
    const char* N = FAKESERVER_NULL;
    // The attnums 1, 3, 4, 6 and 7 leave gaps at 2 and 5, as dropped columns would. Index column
    // numbers must therefore be matched by attnum, not by position.
    Script("COLUMNS", stColumns({
                          {"id", "23", "0", "-1", "t", "f", "1", "b", "f", "0", N},
                          {"name", "25", "0", "-1", "f", "f", "3", "b", "f", "0", N},
                          {"code", "23", "0", "-1", "f", "f", "4", "b", "f", "0", N},
                          {"city", "25", "0", "-1", "f", "f", "6", "b", "f", "0", N},
                          {"badge", "23", "0", "-1", "f", "f", "7", "b", "f", "0", N},
                      }));
    // "t_lower" (column 0, an expression), "t_gone" (attnum 5, no item) and "t_city_expr" (an
    // expression part) are the rows expected to add no key. "t_badge_live" is unique with a
    // predicate.
    Script("INDEXES", stIndexes({
                          {"t_pkey", "t", "t", "1", "1"},
                          {"t_city", "f", "f", "1", "6"},
                          {"t_code", "t", "f", "1", "4"},
                          {"t_badge_live", "t", "f", "1", "7", "t"},
                          {"t_lower", "f", "f", "1", "0"},
                          {"t_gone", "f", "f", "1", "5"},
                          {"t_name_code", "t", "f", "2", "3 4"},
                          {"t_city_expr", "f", "f", "2", "6 0"},
                          {"t_city_name", "f", "f", "2", "6 3"},
                      }));
    CDescription clDesc(m_clCnx.pcl(), m_clError.p(), L"t");
    CStatementRef clStatement(pclNew());
    ASSERT_EQ(clStatement->bExecuteDirect(L"COLUMNS", nullptr, 0), 1);
    ASSERT_EQ(clDesc->_bInitItemFromQueryShowColumns(clStatement.p()), 1);
    ASSERT_EQ(clStatement->bExecuteDirect(L"INDEXES", nullptr, 0), 1);
    ASSERT_EQ(clDesc->_bInitKeysFromQueryShowIndex(clStatement.p()), 1) << sOf(m_clError->pszGetError());

    // Seven items: the five columns, then the composite keys t_name_code and t_city_name appended
    // after them.
    ASSERT_EQ(clDesc->nGetNumItems(), 7u);
    // Key numbers follow the order in which the index rows are read, skipping the ignored ones:
    // t_pkey 0, t_city 1, t_code 2, t_badge_live 3, t_name_code 4, t_city_name 5. The unique
    // partial badge key carries the same flags as the non-unique city key.
    const struct {
        const wchar_t* pszName;
        unsigned short wFlags;
        int nKeyIndex;
        std::vector<std::wstring> aComponents;
    } tabExpected[] = {
        {L"id", 0xC800, 0, {}},
        {L"name", 0, -1, {}},
        {L"code", 0x4800, 2, {}},
        {L"city", 0x2800, 1, {}},
        {L"badge", 0x2800, 3, {}},
        {L"t_name_code", 0x5800, 4, {L"name", L"code"}},
        {L"t_city_name", 0x3800, 5, {L"city", L"name"}},
    };
    for (size_t i = 0; i < std::size(tabExpected); i++) {
        const auto& st = tabExpected[i];
        SCOPED_TRACE(sOf(st.pszName));
        CNAItemDescription* pcl = clDesc->pclGetItemNoRef(static_cast<int>(i));
        EXPECT_EQ(std::wstring(pcl->pszGetName()), st.pszName);
        EXPECT_EQ(pcl->wGetKeyFlags(), st.wFlags);
        EXPECT_EQ(pcl->nGetKeyIndice(), st.nKeyIndex);
        // The count is asserted first so that the component loop never reads past what the item
        // holds.
        ASSERT_EQ(pcl->nGetNumComponents(), static_cast<int>(st.aComponents.size()));
        for (size_t c = 0; c < st.aComponents.size(); c++)
            EXPECT_EQ(std::wstring(pcl->pclGetComponentNoRef(static_cast<int>(c))->pszGetName()), st.aComponents[c]);
        // Composite keys are binary items placed after the columns, with the same source table as
        // the columns.
        if (!st.aComponents.empty()) {
            EXPECT_EQ(pcl->eNAGetItemType(), NA_IT_BINAIRE);
            EXPECT_EQ(pcl->nGetPhysicalIndice(), static_cast<int>(i));
            EXPECT_EQ(std::wstring(pcl->pszGetSourceName()), L"t");
        }
    }
    // Six keys: the four one-column keys on id, city, code and badge, plus the two composite ones.
    EXPECT_EQ(clDesc->nGetNumKeys(), 6u);
    // The skipped indexes leave no error behind.
    EXPECT_EQ(nErrorCount(m_clError.p()), 0);

    // A composite key naming a column no item has ends the reading with a failure.
    Script("BAD", stIndexes({{"t_code_gone", "f", "f", "2", "4 5"}}));
    ASSERT_EQ(clStatement->bExecuteDirect(L"BAD", nullptr, 0), 1);
    EXPECT_EQ(clDesc->_bInitKeysFromQueryShowIndex(clStatement.p()), 0);
    // The failed composite adds no item; the description keeps its seven.
    EXPECT_EQ(clDesc->nGetNumItems(), 7u);
}

// A read that fails ends the reader with a failure; what it added before stays.
TEST_F(PSQLDataSourceDescriptionTest, ReaderStopsAtAFailedRead) {
    // The second row's type field cannot be read as a number, so the read fails on that row.
    stFakeServerResult st =
        stColumns({{"a", "23", "0", "-1", "f", "f", "1", "b", "f", "0", FAKESERVER_NULL},
                   {"b", "not a number", "0", "-1", "f", "f", "2", "b", "f", "0", FAKESERVER_NULL}});
    Script("COLUMNS", st);
    CDescription clDesc(m_clCnx.pcl(), m_clError.p(), L"t");
    CStatementRef clStatement(pclNew());
    ASSERT_EQ(clStatement->bExecuteDirect(L"COLUMNS", nullptr, 0), 1);
    EXPECT_EQ(clDesc->_bInitItemFromQueryShowColumns(clStatement.p()), 0);
    // Item "a", read before the failure, is kept, and at least one error is recorded.
    EXPECT_EQ(clDesc->nGetNumItems(), 1u);
    EXPECT_GT(nErrorCount(m_clError.p()), 0);
}

}  // namespace
