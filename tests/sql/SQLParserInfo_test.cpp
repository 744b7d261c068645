// The host's parsed queries read at the places of their operations, and the driver's view of them:
// the items it keeps and the references it takes, the key, unique, indexed and best browse items,
// its enumerations, whether record operations are allowed, physical names and aliases, GROUP BY
// copies, the items behind columns, the parameter values, and a record ordered by the query.
#include "native/sql/SQLParserInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "native/driver/HostQueryParameters.h"
#include "native/model/NAColumn.h"
#include "native/model/NAItemDescription.h"
#include "native/model/NARecord.h"
#include "tests/host/StandInParsedQuery.h"
#include "tests/model/ModelConnection.h"
#include "tests/sql/CommandTestSupport.h"
#include "tests/sql/ParsedQueryTestSupport.h"

namespace {

using namespace sqltest;

// The operation at a position of a host object's table, called as the driver calls it.
template <typename R, typename... A>
R CallAt(void* pObject, int nPosition, A... a) {
    // CallAt treats the first pointer-sized word of the object as its table of operations, takes
    // the entry at nPosition and calls it with the object itself as the first argument and the
    // rest after it. The result type and argument types must match what the host's operation at
    // that position takes, because nothing checks them. For example, CallAt<int>(pq, 9) calls the
    // tenth entry of the parsed query's table with no further argument.
    void** pTable = *static_cast<void***>(pObject);
    auto pfn = reinterpret_cast<R (*)(void*, A...)>(pTable[nPosition]);
    return pfn(pObject, a...);
}

// Reads the 32-bit reference count kept 8 bytes past the start of a host object, just after its
// table pointer. memcpy is used instead of a cast so the read does not depend on the alignment or
// type of that address.
uint32_t nCountOf(const void* pObject) {
    uint32_t n;
    memcpy(&n, static_cast<const char*>(pObject) + 8, sizeof(n));
    return n;
}

// Each test gets a fresh connection and fixture table descriptions. It also gets a list of item
// descriptions that it holds and that TearDown gives back.
class SQLParserInfoTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The count of faulty releases of parsed-query objects starts at zero here, so TearDown's
        // check only counts what this test did.
        standin::ResetParsedQueryReleaseFaults();
        m_pclCnx = pclConnection();
        // The fixture tables are built on this test's connection and the base fixture's error
        // object, so they must be made after both.
        m_pclTables = std::make_unique<CFixtureTables>(m_pclCnx, m_pclError);
    }
    void TearDown() override {
        // Drops the single reference that pclItem took on each description, before the tables and
        // the base fixture go away.
        for (CNAItemDescription* pcl : m_tabItems) pcl->nRelease();
        // The tables are destroyed before the fault count is read, so any bad release they cause
        // is still counted.
        m_pclTables.reset();
        EXPECT_EQ(standin::nGetParsedQueryReleaseFaults(), 0);
        CommandTest::TearDown();
    }

    // An item description held by the test.
    CNAItemDescription* pclItem(const wchar_t* pszName, eNA_ITEMTYPE eType, unsigned short wKeyFlags, bool bNullable) {
        // The description gets one reference for the test, kept in m_tabItems and released in
        // TearDown. Its seventh argument is the count of items held so far, for example 0 for the
        // first and 1 for the second. The eighth argument is 0 when key flags are given and -1
        // otherwise.
        auto* pcl = new CNAItemDescription;
        pcl->AddRef();
        pcl->bInit(pszName, L"k", pszName, 1, 4, eType, static_cast<unsigned>(m_tabItems.size()), wKeyFlags ? 0 : -1,
                   wKeyFlags, 0, 0);
        pcl->SetNullable(bNullable ? 1 : 0);
        m_tabItems.push_back(pcl);
        return pcl;
    }

    // Builds a parser over the builder's host query, optionally with parameter values and with
    // GROUP BY and ORDER BY left out when bWithoutGroupOrder is nonzero. The unique_ptr's deleter
    // calls nRelease instead of delete, matching the AddRef made at creation, so the parser ends
    // when its last reference is given back.
    std::unique_ptr<CSQLParserInfo, void (*)(CSQLParserInfo*)> Parse(CQueryBuilder* pclQuery,
                                                                     INAQueryParametersValue* piValues = nullptr,
                                                                     int bWithoutGroupOrder = 0) {
        auto* pcl = new CSQLParserInfo(m_pclError, &pclQuery->rGet(), piValues, bWithoutGroupOrder);
        pcl->AddRef();
        return {pcl, [](CSQLParserInfo* p) { p->nRelease(); }};
    }

    // Borrowed from the base fixture, so the test does not free it.
    sqltest::CTestConnection* m_pclCnx = nullptr;
    std::unique_ptr<CFixtureTables> m_pclTables;
    // Descriptions made by pclItem, each holding exactly one reference of the test.
    std::vector<CNAItemDescription*> m_tabItems;
};

// ---------------------------------------------------------------------------------- positions

TEST_F(SQLParserInfoTest, TheHostsOperationsAtTheirPositions) {
    // The second argument of Item and At counts occurrences of the text in the query from 0. For
    // "a" that gives 0 for the SELECT item, 1 in WHERE, 2 in GROUP BY, 3 in HAVING and 4 in ORDER
    // BY.
    CQueryBuilder q(L"SELECT a, b + 1 AS s FROM t x WHERE a > 2 GROUP BY a HAVING a < 9 ORDER BY a DESC");
    // Table t with alias x. This FROM object is the one the host later gives back at the FROM
    // positions.
    standin::CStandInFrom* pclFrom = q.From(L"t", 0, L"x", 0);
    standin::CStandInRubrique* pclOut = q.Out(L"a");
    auto* pclPlus = q.Op(OP_PLUS, L"b + 1", {q.Item(L"b"), q.Lit(L"1", q.Int(1))});
    q.Computed(L"s", L"b + 1", pclPlus);
    auto* pclItem = q.Item(L"a", 1);
    auto* pclLiteral = q.Lit(L"2", q.Int(2));
    auto* pclWhere = q.Op(OP_GREATER, L"a > 2", {pclItem, pclLiteral});
    q.Where(L"2", pclWhere);
    // The GROUP BY item sits on the third "a", and its texts are set one by one below so each can
    // be read back at its own position.
    standin::CStandInGroupe* pclGroup = q->pclGroup(q.At(L"a", 2));
    pclGroup->m_sAlias = L"al";
    pclGroup->m_bWithTable = 1;
    pclGroup->m_sTable = L"x";
    pclGroup->m_sItem = L"a";
    pclGroup->m_sFile = L"t";
    pclGroup->m_sItemAlias = L"ia";
    auto* pclHaving = q.Op(OP_LESS, L"a < 9", {q.Item(L"a", 3), q.Lit(L"9", q.Int(9))});
    // The HAVING span runs from the keyword to the end of its literal 9, matching what positions
    // 13 and 14 give back.
    q->m_nHavingStart = q.nAt(L"HAVING");
    q->m_nHavingEnd = q.At(L"9").nFin;
    q->m_pclHaving = pclHaving;
    q.OrderBy({{L"a", 0}});
    q->m_tabOrder[0]->m_bDescending = 1;
    // The WHERE tree is also put in the join list, so the query object's position 12 can give it
    // back.
    q->m_tabJoins.push_back(pclWhere);
    auto* pclInsertion = q->pclInsertion(pclItem, pclLiteral);
    auto* pclAffectation = q->pclAffectation(pclItem, pclLiteral);
    // One filled value at the literal 9 and one item reference to x.b. These are the entries of
    // the filled-values table read at positions 2 to 9 below.
    q->AddValue(q.At(L"9"), nullptr, 1);
    q->AddItemReference(q.At(L"b"), L"x", L"b");
    m_pclTables->Describe(&q);
    // Set after Describe, so position 33 reports this physical name for t.
    q->SetPhysicalName(L"t", L"t_phys");
    // Each of these fields is read back through one expression position further down, for example
    // 77 at position 45 and 40-41 at position 27.
    pclItem->m_bOuterJoin = 1;
    pclItem->m_nInteger = 77;
    pclItem->m_pclSub = pclLiteral;
    pclItem->m_nEngineType = 29;
    pclItem->m_stPositionValeur = stPosition{40, 41};
    pclLiteral->m_cEscape = L'!';
    pclOut->m_bHidden = 1;

    void* pq = &q.rGet();
    auto Span = [](stPosition st) { return std::to_string(st.nDebut) + "-" + std::to_string(st.nFin); };
    // Null is mapped to "<null>" because building a std::wstring from a null pointer is undefined.
    // This way a missing text fails the comparison instead of crashing.
    auto Text = [](const wchar_t* psz) { return psz != nullptr ? std::wstring(psz) : std::wstring(L"<null>"); };

    // The parsed query.
    EXPECT_EQ(CallAt<const wchar_t*>(pq, 7), q.sText().c_str());
    // Positions 9 and 10 give the WHERE span, from its keyword to the end of its literal 2.
    // Position 11 gives where ORDER BY starts.
    EXPECT_EQ(CallAt<int>(pq, 9), q.nAt(L"WHERE"));
    EXPECT_EQ(CallAt<int>(pq, 10), q.At(L"2").nFin);
    EXPECT_EQ(CallAt<int>(pq, 11), q.nAt(L"ORDER BY"));
    // Position 12 gives the query object, whose own table is called in the next block.
    void* pQuery = CallAt<void*>(pq, 12);
    EXPECT_EQ(pQuery, static_cast<IInfoRequete*>(q->piGetInfoRequete()));
    EXPECT_EQ(CallAt<int>(pq, 13), q.nAt(L"HAVING"));
    EXPECT_EQ(CallAt<int>(pq, 14), q.At(L"9").nFin);
    EXPECT_EQ(CallAt<void*>(pq, 17), static_cast<IExpOpExpression*>(pclWhere));
    // Position 19 gives the table of filled values. It must be present, because everything after
    // it calls into it.
    void* pValues = CallAt<CTabValParser*>(pq, 19);
    ASSERT_NE(pValues, nullptr);
    // The table of filled values: the values at 0 to 4, the host items it names at 5 to 9.
    EXPECT_EQ(CallAt<int>(pValues, 0), 1);
    // Positions 2 to 4 take the value's index, here 0 for the only value. They give its start in
    // the text and the two flags passed to AddValue.
    EXPECT_EQ(CallAt<int>(pValues, 2, 0), q.At(L"9").nDebut);
    EXPECT_EQ(CallAt<int>(pValues, 3, 0), 1);
    EXPECT_EQ(CallAt<unsigned>(pValues, 4, 0), 1u);
    EXPECT_EQ(CallAt<int>(pValues, 5), 1);
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pValues, 6, 0)), L"x");
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pValues, 7, 0)), L"b");
    EXPECT_EQ(CallAt<int>(pValues, 8, 0), q.At(L"b").nDebut);
    EXPECT_EQ(CallAt<int>(pValues, 9, 0), 1);
    // No index was refused while the table above was read.
    EXPECT_EQ(q->rGetFilledValues().m_nBadIndex, 0);
    // Position 21 finds item b by name and table alias. The description comes back with an
    // external reference that must be given back, as the next lines do.
    auto* piB = CallAt<INAItemDescription*>(pq, 21, L"b", L"x");
    ASSERT_NE(piB, nullptr);
    EXPECT_EQ(Text(piB->pszGetName()), L"b");
    piB->nExternalRelease();
    // A data source found by its FROM object at position 23, or by name at position 24. Each is
    // released only when found, so a failed lookup reports a mismatch instead of crashing.
    auto* piSource = CallAt<INADataSourceDescription*>(pq, 23, static_cast<IInfoFrom*>(pclFrom));
    EXPECT_EQ(piSource, m_pclTables->m_pclT);
    if (piSource != nullptr) piSource->nExternalRelease();
    piSource = CallAt<INADataSourceDescription*>(pq, 24, L"Clients");
    EXPECT_EQ(piSource, m_pclTables->m_pclClient);
    if (piSource != nullptr) piSource->nExternalRelease();
    EXPECT_EQ(CallAt<int>(pq, 26), 1);
    EXPECT_EQ(CallAt<void*>(pq, 27), static_cast<IExpOpExpression*>(pclHaving));
    // The buffer holds PHYSICAL_NAME_SIZE characters, and position 33 writes the physical name of
    // t into it.
    wchar_t szName[ISQLParserInformation::PHYSICAL_NAME_SIZE];
    CallAt<void>(pq, 33, L"t", szName);
    EXPECT_EQ(std::wstring(szName), L"t_phys");
    // Position 34 gives the description of the output item at index 0, with a reference the caller
    // gives back.
    auto* piA = CallAt<INAItemDescription*>(pq, 34, 0);
    ASSERT_NE(piA, nullptr);
    EXPECT_EQ(Text(piA->pszGetName()), L"a");
    piA->nExternalRelease();
    // The count after the table, given back at position 2.
    g_HostAddRef(&q.rGet());
    EXPECT_EQ(nCountOf(pq), 1u);
    EXPECT_EQ(CallAt<unsigned>(pq, 2), 0u);

    // The query object.
    EXPECT_EQ(CallAt<void*>(pQuery, 0, 1), static_cast<IInfoRubrique*>(pclOut));
    EXPECT_EQ(CallAt<int>(pQuery, 4), 1);
    EXPECT_EQ(CallAt<void*>(pQuery, 6, 1), static_cast<IInfoFrom*>(pclFrom));
    EXPECT_EQ(CallAt<void*>(pQuery, 6, 0), nullptr);
    EXPECT_EQ(CallAt<void*>(pQuery, 7, 1), static_cast<IInfoOrderBy*>(q->m_tabOrder[0]));
    void* pGroup = CallAt<void*>(pQuery, 8, 0);
    EXPECT_EQ(pGroup, static_cast<IInfoGroupe*>(pclGroup));
    EXPECT_EQ(CallAt<void*>(pQuery, 12, 1), static_cast<IExpOpExpression*>(pclWhere));
    EXPECT_EQ(CallAt<void*>(pQuery, 17, 1), static_cast<IInfoAffectation*>(pclAffectation));
    EXPECT_EQ(CallAt<void*>(pQuery, 18, 1), static_cast<IInfoInsertion*>(pclInsertion));

    // A FROM table, an output item, an ORDER BY item, a GROUP BY item.
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pclFrom, 3)), L"t");
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pclFrom, 4)), L"x");
    EXPECT_EQ(Span(CallAt<stPosition>(pclFrom, 5)), Span(q.At(L"t")));
    EXPECT_EQ(Span(CallAt<stPosition>(pclFrom, 6)), Span(q.At(L"x")));
    standin::CStandInRubrique* pclComputed = q->m_tabOut[1];
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pclComputed, 4)), L"s");
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pclOut, 5)), L"a");
    // Position 10 is 1 for the computed item s and 0 for the plain item a.
    EXPECT_EQ(CallAt<int>(pclComputed, 10), 1);
    EXPECT_EQ(CallAt<int>(pclOut, 10), 0);
    EXPECT_EQ(CallAt<void*>(pclComputed, 20), static_cast<IExpOpExpression*>(pclPlus));
    EXPECT_EQ(Span(CallAt<stPosition>(pclComputed, 21)), Span(q.At(L"b + 1")));
    // The plain item reports the alias x of its only FROM table at position 22.
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pclOut, 22)), L"x");
    EXPECT_EQ(CallAt<int>(pclOut, 23), 1);
    EXPECT_EQ(CallAt<int>(pclComputed, 23), 0);
    EXPECT_EQ(CallAt<int>(pclOut, 24), 1);
    EXPECT_EQ(CallAt<int>(pclComputed, 25), 1);
    standin::CStandInOrderBy* pclOrder = q->m_tabOrder[0];
    EXPECT_EQ(CallAt<int>(pclOrder, 3), 1);
    EXPECT_EQ(CallAt<int>(pclOrder, 4), 0);
    EXPECT_EQ(Span(CallAt<stPosition>(pclOrder, 5)), Span(q.At(L"a", 4)));
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pGroup, 0)), L"al");
    EXPECT_EQ(CallAt<int>(pGroup, 1), 1);
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pGroup, 2)), L"x");
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pGroup, 3)), L"a");
    EXPECT_EQ(Span(CallAt<stPosition>(pGroup, 4)), Span(q.At(L"a", 2)));
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pGroup, 5)), L"t");
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pGroup, 6)), L"ia");
    // Insertions give the value first, assignments the item first.
    EXPECT_EQ(CallAt<void*>(pclInsertion, 0), static_cast<IExpOpExpression*>(pclLiteral));
    EXPECT_EQ(CallAt<void*>(pclInsertion, 1), static_cast<IExpOpExpression*>(pclItem));
    EXPECT_EQ(CallAt<void*>(pclAffectation, 0), static_cast<IExpOpExpression*>(pclItem));
    EXPECT_EQ(CallAt<void*>(pclAffectation, 1), static_cast<IExpOpExpression*>(pclLiteral));

    // Expression nodes, released at position 1.
    EXPECT_EQ(CallAt<int>(pclWhere, 2), OP_GREATER);
    EXPECT_EQ(CallAt<void*>(pclItem, 4), static_cast<IExpOpExpression*>(pclLiteral));
    EXPECT_EQ(Span(CallAt<stPosition>(pclItem, 24)), Span(q.At(L"a", 1)));
    EXPECT_EQ(Span(CallAt<stPosition>(pclItem, 27)), "40-41");
    EXPECT_EQ(CallAt<int>(pclItem, 28), 1);
    // Position 37 walks the operands with a cursor that the caller owns and that each call
    // advances. It gives the left operand, then the right one, then null, and leaves the cursor at
    // 2 after two operands.
    int nCursor = 0;
    EXPECT_EQ(CallAt<void*>(pclWhere, 37, &nCursor), static_cast<IExpOpExpression*>(pclItem));
    EXPECT_EQ(CallAt<void*>(pclWhere, 37, &nCursor), static_cast<IExpOpExpression*>(pclLiteral));
    EXPECT_EQ(CallAt<void*>(pclWhere, 37, &nCursor), nullptr);
    EXPECT_EQ(nCursor, 2);
    EXPECT_EQ(CallAt<int>(pclItem, 45), 77);
    // The literal gives back the very value object it was built with, not a copy.
    EXPECT_EQ(CallAt<const CAny*>(pclLiteral, 46), pclLiteral->m_pclValue);
    EXPECT_EQ(CallAt<wchar_t>(pclLiteral, 47), L'!');
    EXPECT_EQ(Text(CallAt<const wchar_t*>(pclItem, 48)), L"a");
    EXPECT_EQ(CallAt<int>(pclItem, 50), 29);
    // The node's own count goes to 1 and position 1 releases it, returning 0.
    g_HostAddRef(pclItem);
    EXPECT_EQ(CallAt<unsigned>(pclItem, 1), 0u);

    // Parameter values: the version head, then their own count and the prepared flag.
    standin::CStandInQueryParameters clValues;
    clValues.m_bPrepared = 1;
    CAny clValue;
    clValues.m_mapValues[L"v"] = &clValue;
    clValues.m_mapDirections[L"v"] = 2;
    // Position 0 gives the version head, 1. Positions 5 and 6 add and release a reference: the
    // count becomes 1, then release returns 0.
    EXPECT_EQ(CallAt<int>(&clValues, 0), 1);
    CallAt<void>(&clValues, 5);
    EXPECT_EQ(clValues.nGetRefs(), 1);
    EXPECT_EQ(CallAt<unsigned>(&clValues, 6), 0u);
    // Position 8 gives the prepared flag. Positions 9 and 10 give the value and direction stored
    // under a name.
    EXPECT_EQ(CallAt<int>(&clValues, 8), 1);
    EXPECT_EQ(CallAt<const CAny*>(&clValues, 9, L"v"), &clValue);
    EXPECT_EQ(CallAt<int>(&clValues, 10, L"v"), 2);
    // The driver core's two calls.
    EXPECT_TRUE(NA_bQueryPreparedBeforehand(&clValues));
    // Both core calls are also given null: the prepared check answers false, and the release
    // accepts it without a count to change.
    EXPECT_FALSE(NA_bQueryPreparedBeforehand(nullptr));
    clValues.AddRef();
    NA_QueryParametersRelease(&clValues);
    NA_QueryParametersRelease(nullptr);
    EXPECT_EQ(clValues.nGetRefs(), 0);
}

// ---------------------------------------------------------------------------------- loading

TEST_F(SQLParserInfoTest, KeyUniqueIndexedAndBestItems) {
    // The description of each selected item: a primary key, a unique key that refuses NULL or
    // admits it, a key with duplicates, a composite unique key, a plain item, an automatic
    // identifier whose description predates the NULL constraint.
    struct CItemV8 : CNAItemDescription {
        // A description reporting version 8 is treated as older than the NULL constraint. For that
        // reason u8 below is unique but never the key, even though it refuses NULL, while unn, a
        // current description that refuses NULL, can be the key.
        int nGetVersion() override { return 8; }
    };
    auto* pclAuto8 = new CItemV8;
    pclAuto8->AddRef();
    // An automatic identifier with a unique key and no NULL setting. The cases expect it to be the
    // key anyway.
    pclAuto8->bInit(L"au", L"k", L"au", 1, 4, NA_IT_IDAUTO4, 0, 0, NA_KEY_UNIQUE, 0, 0);
    m_tabItems.push_back(pclAuto8);
    auto* pclUnique8 = new CItemV8;
    pclUnique8->AddRef();
    pclUnique8->bInit(L"u8", L"k", L"u8", 1, 4, NA_IT_I4, 0, 0, NA_KEY_UNIQUE, 0, 0);
    pclUnique8->SetNullable(0);
    m_tabItems.push_back(pclUnique8);
    // Maps each selected name to its description. Every description is held by the test, so their
    // external references can be checked to come back to 0.
    const std::map<std::wstring, INAItemDescription*> mapItems = {
        {L"pk", pclItem(L"pk", NA_IT_I4, NA_KEY_PRIMARY, false)},
        {L"unn", pclItem(L"unn", NA_IT_I4, NA_KEY_UNIQUE, false)},
        {L"un", pclItem(L"un", NA_IT_I4, NA_KEY_UNIQUE, true)},
        {L"un2", pclItem(L"un2", NA_IT_I4, NA_KEY_UNIQUE, true)},
        {L"dup2", pclItem(L"dup2", NA_IT_I4, NA_KEY_DUPLICATES, true)},
        {L"dup", pclItem(L"dup", NA_IT_I4, NA_KEY_DUPLICATES, true)},
        {L"cmp", pclItem(L"cmp", NA_IT_BINAIRE, NA_KEY_COMPOSED | NA_KEY_UNIQUE, false)},
        {L"pl", pclItem(L"pl", NA_IT_I4, 0, true)},
        {L"au", pclAuto8},
        {L"u8", pclUnique8},
    };
    struct Case {
        std::vector<std::wstring> tabSelected;
        bool bTwoTables;
        // Index 9 lies beyond every case's output items, so that ORDER BY is passed over.
        int nOrderBy;  // index of the output item the ORDER BY names; -1 none, 9 outside
        const wchar_t* pszKey;
        const wchar_t* pszUnique;
        const wchar_t* pszIndexed;
        const wchar_t* pszBest;
    };
    // Read from the cases: the key is the first primary key or unique key that refuses NULL. The
    // unique item is the key when there is one, else the first unique item. The indexed item is
    // the unique item, else the first item with duplicates. The composite unique key is never
    // chosen. The best item is the ORDER BY output item, else the indexed item, else the first
    // item. With two FROM tables only the best item is set, and it is the first item.
    const Case tab[] = {
        {{L"pl", L"dup", L"un", L"pk"}, false, -1, L"pk", L"pk", L"pk", L"pk"},
        {{L"dup", L"un"}, false, -1, nullptr, L"un", L"un", L"un"},
        {{L"un", L"dup"}, false, -1, nullptr, L"un", L"un", L"un"},
        {{L"pl", L"dup"}, false, -1, nullptr, nullptr, L"dup", L"dup"},
        // The first of its kind stays.
        {{L"un", L"un2"}, false, -1, nullptr, L"un", L"un", L"un"},
        {{L"dup", L"dup2"}, false, -1, nullptr, nullptr, L"dup", L"dup"},
        {{L"unn", L"pk"}, false, -1, L"unn", L"unn", L"unn", L"unn"},
        {{L"cmp", L"dup"}, false, -1, nullptr, nullptr, L"dup", L"dup"},
        {{L"pl"}, false, -1, nullptr, nullptr, nullptr, L"pl"},
        {{L"au"}, false, -1, L"au", L"au", L"au", L"au"},
        {{L"u8"}, false, -1, nullptr, L"u8", L"u8", L"u8"},
        // Two tables: no key; the first item browses.
        {{L"pk", L"dup"}, true, -1, nullptr, nullptr, nullptr, L"pk"},
        // The ORDER BY item browses first, when it is an output item.
        {{L"pk", L"dup"}, false, 1, L"pk", L"pk", L"pk", L"dup"},
        {{L"pk", L"dup"}, false, 9, L"pk", L"pk", L"pk", L"pk"},
    };
    auto Name = [](IInfoRubrique* pi) {
        return pi != nullptr ? std::wstring(pi->pszGetNom()) : std::wstring(L"<none>");
    };
    auto Expected = [](const wchar_t* psz) { return psz != nullptr ? std::wstring(psz) : std::wstring(L"<none>"); };
    for (const Case& c : tab) {
        std::wstring sText = L"SELECT ";
        // Every name is followed by a comma, so the text has one before FROM. The cases only read
        // items through their descriptions.
        for (const std::wstring& s : c.tabSelected) sText += s + L", ";
        sText += c.bTwoTables ? L"FROM k, l ORDER BY x" : L"FROM k ORDER BY x";
        CQueryBuilder q(sText);
        q.From(L"k");
        if (c.bTwoTables) q.From(L"l");
        for (const std::wstring& s : c.tabSelected) {
            standin::CStandInRubrique* pcl = q.Out(s);
            // The description is attached by the output item's index, in the order the names were
            // selected.
            q->SetOutDescription(pcl->m_nIndex, mapItems.at(s));
        }
        // An ORDER BY on the output item at nOrderBy, placed at the x of the text.
        if (c.nOrderBy >= 0) q->pclOrder(c.nOrderBy, q.At(L"x"), 0);
        auto pclParser = Parse(&q);
        // A narrow copy of the text for the failure messages, character by character. This works
        // for the ASCII names used here.
        const std::string sCase(sText.begin(), sText.end());
        EXPECT_EQ(Name(pclParser->piGetKeyItemNoRef()), Expected(c.pszKey)) << sCase;
        EXPECT_EQ(Name(pclParser->piGetUniqueItemNoRef()), Expected(c.pszUnique)) << sCase;
        EXPECT_EQ(Name(pclParser->piGetIndexedItemNoRef()), Expected(c.pszIndexed)) << sCase;
        EXPECT_EQ(Name(pclParser->piGetBestParseItemNoRef()), Expected(c.pszBest)) << sCase;
        EXPECT_EQ(Expected(pclParser->pszGetBestParseItem()), Expected(c.pszBest)) << sCase;
        // Every description the loading asked for was given back.
        for (const auto& st : mapItems)
            EXPECT_EQ(static_cast<CNAItemDescription*>(st.second)->nGetExternalRef(), 0u) << sCase;
        pclParser.reset();
        EXPECT_TRUE(q->bAllReleased()) << sCase;
    }
}

// The fixture tables describe Clients, so id, nom and naissance have their descriptions from those
// tables. The computed nx has no description.
TEST_F(SQLParserInfoTest, UniqueItemsOfAnOrderedQuery) {
    CQueryBuilder q(L"SELECT id, nom, naissance, nom || 'x' AS nx FROM Clients ORDER BY nom");
    q.From(L"Clients");
    q.Out(L"id");
    q.Out(L"nom");
    q.Out(L"naissance");
    // Op takes the operator first, here 88, then the node's text and its operands.
    q.Computed(L"nx", L"nom || 'x'", q.Op(88, L"nom || 'x'", {q.Item(L"nom", 1), q.Lit(L"'x'", q.Text(L"x"))}));
    // Each ORDER BY pair gives the name and the index of the output item it names, here nom at 1.
    q.OrderBy({{L"nom", 1}});
    m_pclTables->Describe(&q);
    auto pclParser = Parse(&q);
    IInfoRubrique* piId = pclParser->piGetRubriqueOUT(0);
    IInfoRubrique* piNom = pclParser->piGetRubriqueOUT(1);
    IInfoRubrique* piBirth = pclParser->piGetRubriqueOUT(2);
    IInfoRubrique* piComputed = pclParser->piGetRubriqueOUT(3);
    // Out-of-range indexes, past the end or negative, give null instead of failing.
    EXPECT_EQ(pclParser->piGetRubriqueOUT(4), nullptr);
    EXPECT_EQ(pclParser->piGetRubriqueOUT(-1), nullptr);
    EXPECT_EQ(pclParser->piGetKeyItemNoRef(), piId);
    EXPECT_STREQ(pclParser->pszGetOrderByItem(), L"nom");
    EXPECT_EQ(pclParser->piGetBestParseItemNoRef(), piNom);
    EXPECT_EQ(pclParser->bRubriqueUniqueNotNull(piId), 1);
    EXPECT_EQ(pclParser->bRubriqueUniqueNotNull(piNom), 0);
    EXPECT_EQ(pclParser->bRubriqueUniqueNotNull(piComputed), 0);
    EXPECT_EQ(pclParser->bRubriqueUnique(piId), 1);
    EXPECT_EQ(pclParser->bRubriqueUnique(piBirth), 0);
    // The lookup by name ignores case, so "NOM" finds nom. An unknown name gives null.
    EXPECT_EQ(pclParser->piEnumRubriqueOUT(L"NOM"), piNom);
    EXPECT_EQ(pclParser->piEnumRubriqueOUT(L"prenom"), nullptr);
    EXPECT_EQ(CSQLParserInfo::s_nGetKindOfItem(piId), CSQLParserInfo::ITEMKIND_PLAIN);
    EXPECT_EQ(CSQLParserInfo::s_nGetKindOfItem(piComputed), CSQLParserInfo::ITEMKIND_COMPUTED);
    EXPECT_EQ(pclParser->bQueryContainIdAuto(), 0);
    // A host that fails while describing an item describes none.
    q->m_bThrow = true;
    EXPECT_EQ(pclParser->piGetItemDescription(piNom), nullptr);
    EXPECT_EQ(pclParser->bRubriqueUnique(piNom), 0);
}

TEST_F(SQLParserInfoTest, EnumerationsStartAtARestart) {
    CQueryBuilder q(L"UPDATE t SET a = 1, b = 2 WHERE c = 3 ORDER BY a");
    // The query is marked as an UPDATE. This kind must survive the reload at the end of the test.
    q->m_nKind = ISQLParserInformation::TYPEREQUETE_UPDATE;
    q.From(L"t");
    q.Out(L"a");
    q.Out(L"b");
    q->pclAffectation(q.Item(L"a"), q.Lit(L"1", q.Int(1)));
    q->pclAffectation(q.Item(L"b"), q.Lit(L"2", q.Int(2)));
    // A GROUP BY on c gives the enumeration one group item even in an UPDATE.
    q->pclGroup(q.At(L"c"));
    q.OrderBy({{L"a", 0}});
    auto pclParser = Parse(&q);
    struct Case {
        const char* pszName;
        std::function<void*(int)> fnEnum;
        size_t nCount;
    };
    CSQLParserInfo* p = pclParser.get();
    const Case tab[] = {
        {"FROM", [p](int b) -> void* { return p->piEnumFichierFrom(b); }, 1},
        {"output", [p](int b) -> void* { return p->piEnumRubriqueOUT(b); }, 2},
        {"GROUP BY", [p](int b) -> void* { return p->piEnumRubriqueClauseGroupe(b); }, 1},
        {"ORDER BY", [p](int b) -> void* { return p->piEnumRubriqueClauseOrder(b); }, 1},
        {"assignments", [p](int b) -> void* { return p->piEnumRubriqueUpdate(b); }, 2},
        {"insertions", [p](int b) -> void* { return p->piEnumRubriqueInsert(b); }, 0},
    };
    // Each enumeration gives nothing until it is restarted with 1. After a restart, 0 steps
    // through the items until null, stays null at the end, and a new restart gives the first item
    // again when there is one.
    for (const Case& c : tab) {
        EXPECT_EQ(c.fnEnum(0), nullptr) << c.pszName;
        size_t n = 0;
        for (void* pv = c.fnEnum(1); pv != nullptr; pv = c.fnEnum(0)) n++;
        EXPECT_EQ(n, c.nCount) << c.pszName;
        EXPECT_EQ(c.fnEnum(0), nullptr) << c.pszName;
        // A restart starts again.
        EXPECT_EQ(c.fnEnum(1) != nullptr, c.nCount > 0) << c.pszName;
    }
    // Loaded without its GROUP BY and ORDER BY, the query has none.
    pclParser->Set(&q.rGet(), nullptr, 1);
    EXPECT_EQ(pclParser->nGetRubriqueClauseGroupeNbr(), 0);
    EXPECT_EQ(pclParser->nGetRubriqueClauseOrderNbr(), 0);
    EXPECT_EQ(pclParser->pszGetOrderByItem(), nullptr);
    EXPECT_EQ(pclParser->nGetFichierFromNbr(), 1);
    EXPECT_EQ(pclParser->nGetQueryKind(), ISQLParserInformation::TYPEREQUETE_UPDATE);
}

// ---------------------------------------------------------------------------------- the query as a whole

TEST_F(SQLParserInfoTest, RecordOperationsAllowed) {
    struct Case {
        const wchar_t* pszText;
        // Kind 3 adds a GROUP BY on a. Kind 2 keeps the item marked plain but gives it a COUNT
        // expression.
        int nKind;  // 0 plain items, 1 a computed item, 2 an aggregate, 3 a GROUP BY
        int bAllowed;
    };
    const Case tab[] = {
        {L"SELECT a FROM t", 0, 1},
        {L"SELECT DISTINCT a FROM t", 0, 0},
        {L"select distinct a from t", 0, 0},
        // Only those two spellings, each between blanks.
        {L"SELECT Distinct a FROM t", 0, 1},
        {L"SELECT DISTINCT(a) FROM t", 0, 1},
        {L"SELECT a FROM t", 1, 0},
        {L"SELECT a FROM t", 2, 0},
        {L"SELECT a FROM t", 3, 0},
    };
    // Each case builds a one-table query with the single output item a, so only DISTINCT and the
    // item's kind change the answer.
    for (const Case& c : tab) {
        CQueryBuilder q(c.pszText);
        q.From(L"t");
        standin::CStandInRubrique* pcl = q.Out(L"a");
        // An output item that is not plain counts as computed and refuses record operations.
        if (c.nKind == 1) pcl->m_bPlain = 0;
        if (c.nKind == 2) {
            pcl->m_pclExpression = q.Op(OP_COUNT, L"a", {});
            pcl->m_bPlain = 1;
        }
        // Any GROUP BY refuses record operations, whatever the items are.
        if (c.nKind == 3) q->pclGroup(q.At(L"a"));
        auto pclParser = Parse(&q);
        const std::wstring s = c.pszText;
        EXPECT_EQ(pclParser->bHOperationAllowed(), c.bAllowed) << std::string(s.begin(), s.end()) << " " << c.nKind;
    }
}

TEST_F(SQLParserInfoTest, ResultsetLimitsAndAutomaticIdentifiers) {
    CQueryBuilder q(L"SELECT a FROM t LIMIT 5");
    q.From(L"t");
    q.Out(L"a");
    auto pclParser = Parse(&q);
    // The LIMIT is seen in the text at load time.
    EXPECT_EQ(pclParser->bQueryResultsetLimited(m_pclCnx), 1);
    // Worked out once.
    q->m_sText = L"SELECT a FROM t";
    // Changing the host's text afterwards does not change the answer, because it was worked out
    // once. A reload with Set works it out again from the new text.
    EXPECT_EQ(pclParser->bQueryResultsetLimited(m_pclCnx), 1);
    pclParser->Set(&q.rGet(), nullptr, 0);
    EXPECT_EQ(pclParser->bQueryResultsetLimited(m_pclCnx), 0);

    // An automatic identifier that is not yet attached to the output item, so both checks give 0
    // until SetOutDescription.
    CNAItemDescription* pclAuto = pclItem(L"a", NA_IT_IDAUTO, NA_KEY_UNIQUE, false);
    EXPECT_EQ(pclParser->bQueryContainIdAuto(), 0);
    EXPECT_EQ(CSQLParserInfo::bQueryContainIdAuto(&q.rGet()), 0);
    q->SetOutDescription(0, pclAuto);
    // The member check follows the change made after loading, just as the static one does on the
    // host query.
    EXPECT_EQ(pclParser->bQueryContainIdAuto(), 1);
    EXPECT_EQ(CSQLParserInfo::bQueryContainIdAuto(&q.rGet()), 1);
    // The static check accepts a null query and gives 0.
    EXPECT_EQ(CSQLParserInfo::bQueryContainIdAuto(nullptr), 0);
    // Both checks gave back every description reference they took.
    EXPECT_EQ(pclAuto->nGetExternalRef(), 0u);
}

// ---------------------------------------------------------------------------------- names

TEST_F(SQLParserInfoTest, PhysicalNamesAndAliases) {
    // Two tables with aliases x and y. Each output item names its table's alias and has its plain
    // name as both name and source.
    CQueryBuilder q(L"SELECT x.a, y.nom FROM t x, Clients y");
    q.From(L"t", 0, L"x", 1);
    q.From(L"Clients", 0, L"y", 1);
    q.Out(L"x.a")->m_sTable = L"x";
    q->m_tabOut.back()->m_sName = q->m_tabOut.back()->m_sSource = L"a";
    standin::CStandInRubrique* pclNom = q.Out(L"y.nom");
    pclNom->m_sTable = L"y";
    pclNom->m_sName = pclNom->m_sSource = L"nom";
    m_pclTables->Describe(&q);
    // A physical name of 300 characters for t. It is cut to PHYSICAL_NAME_SIZE - 1 characters, as
    // sLong expects.
    q->SetPhysicalName(L"t", std::wstring(300, L'p'));
    auto pclParser = Parse(&q);

    struct Case {
        const wchar_t* pszName;
        const wchar_t* pszPhysical;  // null: none
    };
    const std::wstring sLong(ISQLParserInformation::PHYSICAL_NAME_SIZE - 1, L'p');
    // A table is found by its name or by its alias. An unknown name, an empty name and null all
    // give null.
    const Case tab[] = {
        {L"Clients", L"Client"}, {L"y", L"Client"}, {L"t", sLong.c_str()},
        {L"zz", nullptr},        {L"", nullptr},    {nullptr, nullptr},
    };
    for (const Case& c : tab) {
        const wchar_t* psz = pclParser->pszGetPhysicalName(c.pszName);
        const std::wstring sName = c.pszName != nullptr ? c.pszName : L"<null>";
        if (c.pszPhysical == nullptr)
            EXPECT_EQ(psz, nullptr) << std::string(sName.begin(), sName.end());
        else
            EXPECT_STREQ(psz, c.pszPhysical) << std::string(sName.begin(), sName.end());
    }
    // An item's table: its physical name, else the name as the item gives it.
    EXPECT_STREQ(pclParser->pszGetPhysicalName(pclParser->piGetRubriqueOUT(1)), L"Client");
    pclNom->m_sTable = L"other";
    EXPECT_STREQ(pclParser->pszGetPhysicalName(pclParser->piGetRubriqueOUT(1)), L"other");
    pclNom->m_sTable = L"y";

    // Aliases: a name of its own for a FROM table, with that table's description.
    INADataSourceDescription* piSource = nullptr;
    // The alias matches regardless of case and gives 1. A real table name gives 0 but still fills
    // in its description, and an unknown name gives 0 with null. Each description found is
    // released, and the count check afterwards proves that.
    EXPECT_EQ(pclParser->bIsTableAlias(L"Y", &piSource), 1);
    EXPECT_EQ(piSource, m_pclTables->m_pclClient);
    if (piSource != nullptr) piSource->nExternalRelease();
    EXPECT_EQ(pclParser->bIsTableAlias(L"Clients", &piSource), 0);
    EXPECT_EQ(piSource, m_pclTables->m_pclClient);
    if (piSource != nullptr) piSource->nExternalRelease();
    EXPECT_EQ(pclParser->bIsTableAlias(L"zz", &piSource), 0);
    EXPECT_EQ(piSource, nullptr);
    EXPECT_EQ(m_pclTables->m_pclClient->nGetExternalRef(), 0u);
    // Indexed by FROM position. An index past the last table gives an empty text.
    EXPECT_EQ(pclParser->csGetFichierFrom_DBTableName(0).pszGet(), std::wstring(L"t"));
    EXPECT_EQ(pclParser->csGetFichierFrom_DBTableName(1).pszGet(), std::wstring(L"Client"));
    EXPECT_EQ(pclParser->csGetFichierFrom_DBTableName(2).nTaille(), 0);

    // The output item an alias names; with a table, the items the host added itself are passed over.
    EXPECT_EQ(pclParser->piGetInfoRubriqueFromAlias(nullptr, L"NOM"), pclParser->piGetRubriqueOUT(1));
    EXPECT_EQ(pclParser->piGetInfoRubriqueFromAlias(L"y", L"nom"), pclParser->piGetRubriqueOUT(1));
    EXPECT_EQ(pclParser->piGetInfoRubriqueFromAlias(L"x", L"nom"), nullptr);
    EXPECT_EQ(CSQLParserInfo::g_piGetInfoRubriqueFromAlias(&q.rGet(), L"y", L"nom"), pclParser->piGetRubriqueOUT(1));
    // A hidden item is passed over when a table is given, but is still found when no table is
    // named.
    pclNom->m_bHidden = 1;
    EXPECT_EQ(pclParser->piGetInfoRubriqueFromAlias(L"y", L"nom"), nullptr);
    EXPECT_EQ(CSQLParserInfo::g_piGetInfoRubriqueFromAlias(&q.rGet(), L"y", L"nom"), nullptr);
    EXPECT_EQ(pclParser->piGetInfoRubriqueFromAlias(nullptr, L"nom"), pclParser->piGetRubriqueOUT(1));

    // A host that fails while naming a table names none.
    q->m_bThrow = true;
    EXPECT_EQ(pclParser->pszGetPhysicalName(L"Clients"), nullptr);
    EXPECT_EQ(pclParser->piGetNADataSourceDescription(L"Clients"), nullptr);
}

// ---------------------------------------------------------------------------------- columns and GROUP BY

TEST_F(SQLParserInfoTest, ItemsBehindColumns) {
    CQueryBuilder q(L"SELECT a, y AS b2, b || a AS m FROM t GROUP BY a ORDER BY b2");
    q.From(L"t");
    q.Out(L"a");
    // An output item over y, renamed b2 so that it and its source differ.
    standin::CStandInRubrique* pclB2 = q.Out(L"y");
    pclB2->m_sName = L"b2";
    auto* pclMemoItem = q.Item(L"b", L"b", L"");
    // The engine type of this item drives the memo answer for column m below: with 29 it is 1,
    // with 0 it is 0.
    pclMemoItem->m_nEngineType = 29;
    q.Computed(L"m", L"b || a", q.Op(88, L"b || a", {pclMemoItem, q.Item(L"a", 1)}));
    standin::CStandInGroupe* pclGroup = q->pclGroup(q.At(L"a", 2));
    pclGroup->m_sItem = L"a";
    pclGroup->m_sItemAlias = L"a";
    q.OrderBy({{L"b2", 1}});
    auto pclParser = Parse(&q);

    // The copy of the GROUP BY item keeps the host's texts as they were.
    pclGroup->m_sItemAlias = L"changed";
    CInfoGroupe* pclCopy = pclParser->piGetRubriqueClauseGroupe(0);
    ASSERT_NE(pclCopy, nullptr);
    EXPECT_STREQ(pclCopy->pszGetNomRubriqueAlias(), L"a");
    EXPECT_EQ(pclCopy->stGetPosition().nDebut, q.At(L"a", 2).nDebut);

    // Columns of the record the query fills, by their items.
    auto Column = [&](const wchar_t* pszName, const wchar_t* pszSource, eNA_ITEMTYPE eType, const wchar_t* pszTable) {
        auto* pclDesc = pclItem(pszName, eType, 0, true);
        pclDesc->bInit(pszName, L"t", pszSource, 1, 4, eType, 0, -1, 0, 0, 0);
        auto* pcl = new CNAColumn(m_pclError, pclDesc);
        pcl->AddRef();
        pcl->SetAliasNomTable(pszTable, pszTable);
        return std::unique_ptr<CNAColumn, void (*)(CNAColumn*)>(pcl, [](CNAColumn* p) { p->nRelease(); });
    };
    auto clA = Column(L"a", L"a", NA_IT_I4, L"t");
    auto clB2 = Column(L"b2", L"y", NA_IT_TEXTE, L"t");
    auto clOther = Column(L"z", L"y", NA_IT_TEXTE, L"t");
    auto clElsewhere = Column(L"z", L"y", NA_IT_TEXTE, L"u");
    auto clM = Column(L"m", L"m", NA_IT_TEXTE, L"");
    auto clMemo = Column(L"a", L"a", NA_IT_MEMOTEXTE, L"t");
    // The GROUP BY copy is found by a column over a, and not by b2.
    EXPECT_EQ(pclParser->piGetRubriqueClauseGroupe(clA.get()), pclCopy);
    EXPECT_EQ(pclParser->piGetRubriqueClauseGroupe(clB2.get()), nullptr);
    // The ORDER BY item: by the output item's name, or by its name in its table and that table.
    EXPECT_EQ(pclParser->piGetRubriqueClauseOrder(clB2.get()), pclParser->piGetRubriqueClauseOrder(0));
    EXPECT_EQ(pclParser->piGetRubriqueClauseOrder(clOther.get()), pclParser->piGetRubriqueClauseOrder(0));
    EXPECT_EQ(pclParser->piGetRubriqueClauseOrder(clElsewhere.get()), nullptr);
    EXPECT_EQ(pclParser->piGetRubriqueClauseOrder(clA.get()), nullptr);
    // A memo behind a column: a plain item's own column says, a computed one's items say.
    EXPECT_EQ(pclParser->bRubriqueSourceIsMemo(clA.get()), 0);
    EXPECT_EQ(pclParser->bRubriqueSourceIsMemo(clMemo.get()), 1);
    // The computed m has no source of its own, so its operands decide. The memo-typed operand
    // makes it 1 until its engine type is cleared.
    EXPECT_EQ(pclParser->bRubriqueSourceIsMemo(clM.get()), 1);
    pclMemoItem->m_nEngineType = 0;
    EXPECT_EQ(pclParser->bRubriqueSourceIsMemo(clM.get()), 0);
    EXPECT_EQ(pclParser->bRubriqueSourceIsMemo(clOther.get()), 0);
    // The GROUP BY makes record operations refused here.
    EXPECT_EQ(pclParser->bHOperationAllowed(), 0);
}

// ---------------------------------------------------------------------------------- references

TEST_F(SQLParserInfoTest, ReferencesOnTheHostsObjects) {
    CQueryBuilder q1(L"SELECT a FROM t WHERE a > 1 HAVING a < 5 ORDER BY a");
    q1.From(L"t");
    q1.Out(L"a");
    q1.Where(L"1", q1.Op(OP_GREATER, L"a > 1", {q1.Item(L"a", 1), q1.Lit(L"1", q1.Int(1))}));
    q1->m_pclHaving = q1.Op(OP_LESS, L"a < 5", {q1.Item(L"a", 2), q1.Lit(L"5", q1.Int(5))});
    q1.OrderBy({{L"a", 0}});
    CQueryBuilder q2(L"SELECT b FROM t");
    q2.From(L"t");
    q2.Out(L"b");
    // Only the first set of values is prepared. This shows in bHPrepareRequeteCalled after each
    // load.
    standin::CStandInQueryParameters clValues1, clValues2;
    clValues1.m_bPrepared = 1;

    // Loading takes exactly one host reference on each object checked below and one on the
    // parameter values.
    auto pclParser = Parse(&q1, &clValues1);
    // One on the query, each FROM table, output and ORDER BY item, the WHERE and HAVING trees.
    EXPECT_EQ(q1->m_nHostRef, 1u);
    EXPECT_EQ(q1->m_tabFrom[0]->m_nHostRef, 1u);
    EXPECT_EQ(q1->m_tabOut[0]->m_nHostRef, 1u);
    EXPECT_EQ(q1->m_tabOrder[0]->m_nHostRef, 1u);
    EXPECT_EQ(q1->m_pclWhere->m_nHostRef, 1u);
    EXPECT_EQ(q1->m_pclHaving->m_nHostRef, 1u);
    EXPECT_EQ(clValues1.nGetRefs(), 1);
    EXPECT_EQ(pclParser->bHPrepareRequeteCalled(), 1);
    // The values come back with one more reference, so the caller must release it. The count goes
    // from 1 to 2 and back.
    INAQueryParametersValue* piValues = pclParser->piGetUserBindVariable();
    EXPECT_EQ(piValues, &clValues1);
    EXPECT_EQ(clValues1.nGetRefs(), 2);
    piValues->nRelease();

    // Loaded again with another query, the first one's objects are all given back.
    pclParser->Set(&q2.rGet(), &clValues2, 0);
    EXPECT_TRUE(q1->bAllReleased());
    EXPECT_EQ(clValues1.nGetRefs(), 0);
    EXPECT_EQ(clValues2.nGetRefs(), 1);
    EXPECT_EQ(pclParser->bHPrepareRequeteCalled(), 0);
    // The same query again keeps one reference each.
    pclParser->Set(&q2.rGet(), &clValues2, 0);
    EXPECT_EQ(q2->m_nHostRef, 1u);
    EXPECT_EQ(clValues2.nGetRefs(), 1);
    pclParser.reset();
    EXPECT_TRUE(q2->bAllReleased());
    EXPECT_EQ(clValues2.nGetRefs(), 0);

    // Without a parsed query there is nothing to enumerate nor to name.
    CSQLParserInfo clEmpty(m_pclError, nullptr, nullptr, 0);
    clEmpty.SetDoNotDelete(1);
    EXPECT_EQ(clEmpty.pszGetRequete(), nullptr);
    EXPECT_EQ(clEmpty.piEnumRubriqueOUT(1), nullptr);
    EXPECT_EQ(clEmpty.pszGetBestParseItem(), nullptr);
    EXPECT_EQ(clEmpty.piGetUserBindVariable(), nullptr);
    EXPECT_EQ(clEmpty.pclGetQueryParserInfoNoRef(), nullptr);
    // With no query there is nothing to forbid, so record operations are allowed.
    EXPECT_EQ(clEmpty.bHOperationAllowed(), 1);
}

// ---------------------------------------------------------------------------------- a record ordered by the query

TEST_F(SQLParserInfoTest, RecordOrderedByTheQuery) {
    // A record over the "Clients" description, ordered as the query's ORDER BY says.
    struct CRecordOfQuery : CNARecord {
        using CNARecord::_AddOrderByOfQuery;
        using CNARecord::CNARecord;
        // Empties the record's ORDER BY columns, so only those added from the query are counted.
        void Clear() { m_tabOrderBy.SupprimeTout(); }
    };
    standin::CStandInConnectionDescription clHostCnx;
    CModelTestConnection clCnx(&clHostCnx);
    auto* pclRecord = new CRecordOfQuery(m_pclError, nullptr);
    pclRecord->AddRef();
    // The record is built over the Clients description, through a model connection over a host
    // connection description.
    ASSERT_TRUE(pclRecord->bInitRecord(m_pclTables->m_pclClient, m_pclTables->m_pclClient, &clCnx));

    CQueryBuilder q(L"SELECT id, nom, naissance FROM Clients ORDER BY naissance, nom, id");
    q.From(L"Clients");
    q.Out(L"id");
    q.Out(L"nom");
    q.Out(L"naissance");
    // Output indexes 2, 1 and 0, so the ORDER BY runs opposite to the output order.
    q.OrderBy({{L"naissance", 2}, {L"nom", 1}, {L"id", 0}});
    q->pclOrder(9, stPosition{0, 0}, 0);  // an item outside the output is passed over
    auto pclParser = Parse(&q);
    pclRecord->Clear();
    // The record takes its order columns from the parser's ORDER BY in the query's order, and
    // skips the one outside the output.
    pclRecord->_AddOrderByOfQuery(pclParser.get());
    std::vector<std::wstring> tabOrder;
    for (int i = 0; i < pclRecord->nGetNumColumnsOrder(); i++)
        tabOrder.push_back(pclRecord->pclGetColumnOrderNoRef(i)->pszGetName());
    EXPECT_EQ(tabOrder, (std::vector<std::wstring>{L"naissance", L"nom", L"id"}));
    pclRecord->Clear();
    // A null parser adds no order columns.
    pclRecord->_AddOrderByOfQuery(nullptr);
    EXPECT_EQ(pclRecord->nGetNumColumnsOrder(), 0);
    // Gives back the record's one reference taken at creation.
    pclRecord->nRelease();
}

}  // namespace
