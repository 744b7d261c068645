// A browse of a table without a unique key that a prefix seek (and a filter) divides into parts
// (the rows of the prefix, those before it, those after it), found again among the twins of the
// row it stands on: past the twins it goes on with the rest of their part, then with the next part,
// and back the same way; and a twin of its row added meanwhile comes after the twins that were
// there. The rows expected are the table's as the server orders them (b, a, c, NULL last).
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class BrowseTwinsSearchPartsServerTest : public OwnTableServerTest {
protected:
    BrowseTwinsSearchPartsServerTest() : OwnTableServerTest("kx_twinparts_") {}
    // Along b: 1|w0|c1, 2|w0|c2 twice, 3|w1|c1 twice, 4|w1|c2 twice, two all-NULL rows.
    CNADataAccess* pclFresh(const std::wstring& wsOptions) {
        CreateTable(m_clServer, m_sTable, "a int, b varchar(12), c varchar(12)",
                    "INSERT INTO " + m_sTable +
                        " VALUES (4, 'w1', 'c2'), (3, 'w1', 'c1'), (2, 'w0', 'c2'), (NULL, NULL, NULL), "
                        "(1, 'w0', 'c1'), (3, 'w1', 'c1'), (2, 'w0', 'c2'), (4, 'w1', 'c2'), (NULL, NULL, NULL)");
        return pclOpen(wsOf(m_sTable).c_str(), wsOptions);
    }
    // The current record as a|b|c, or "(end)" when the browse along b is out of the file.
    std::string sRow(CNADataAccess* pclAccess) {
        if (bOut(pclAccess, L"b")) return "(end)";
        return sOf(wsValue(pclAccess, L"a")) + "|" + sOf(wsValue(pclAccess, L"b")) + "|" +
               sOf(wsValue(pclAccess, L"c"));
    }
    // Reads along b, n times in one direction: the rows read, "(end)" for the end of the file.
    std::vector<std::string> Read(CNADataAccess* pclAccess, eNA_PARSEDIRECTION eDirection, int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; i++) {
            if (!bRead(pclAccess, L"b", eDirection)) {
                v.push_back("failed: " + sError());
                break;
            }
            v.push_back(sRow(pclAccess));
            if (v.back() == "(end)") break;
        }
        return v;
    }
    // A row of NULLs added through the access: a twin of the all-NULL rows.
    void AddNullRow(CNADataAccess* pclAccess) {
        for (const wchar_t* psz : {L"a", L"b", L"c"}) SetNull(pclAccess, psz);
        ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    }
    typedef std::vector<std::string> Rows;
    const std::string NUL = "<NULL>|<NULL>|<NULL>";
    static constexpr const wchar_t* BLOCK_SIZES[] = {L"KX Cache Size=20;", L"KX Cache Size=1;", L"KX Cache Size=0;"};
};

// A prefix seek, back into the part before the prefix and forward again onto a twin that a modify
// then moves away: found again among the twin left, the browse goes back to the start of the file,
// then forward through the rest of that part (the twin left among it) before the prefix's rows.
TEST_F(BrowseTwinsSearchPartsServerTest, PartBeforeThePrefixReadForwardAfterATwinLeft) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : BLOCK_SIZES) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_EQ(bSeek(pclAccess, L"b", Text(L"w1"), 1), 1) << sError();
        ASSERT_EQ(sRow(pclAccess), "3|w1|c1");
        ASSERT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 4), Rows({"2|w0|c2", "2|w0|c2", "1|w0|c1", "(end)"}));
        ASSERT_EQ(Read(pclAccess, NA_PARSE_NEXT, 2), Rows({"2|w0|c2", "2|w0|c2"}));
        SetText(pclAccess, L"b", L"a0");
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        EXPECT_EQ(Read(pclAccess, NA_PARSE_PREVIOUS, 4), Rows({"2|w0|c2", "1|w0|c1", "2|a0|c2", "(end)"}));
        EXPECT_EQ(Read(pclAccess, NA_PARSE_NEXT, 4), Rows({"1|w0|c1", "2|w0|c2", "3|w1|c1", "3|w1|c1"}));
        Release(pclAccess);
    }
}

// Under a filter, a prefix seek whose parts around the prefix hold no row: the browse found again
// among twins reads to the end of the file and back, and to the start and forward, each row once,
// the row it stands on not again.
TEST_F(BrowseTwinsSearchPartsServerTest, EmptyPartsAroundThePrefixUnderAFilter) {
    KX_REQUIRE_PG_SERVER();
    struct stStep {
        eNA_PARSEDIRECTION eDirection;
        int n;
        Rows aExpected;
    };
    struct stCase {
        const char* pszName;
        const wchar_t *pszLow, *pszHigh, *pszPrefix;
        // The seek's row, "(not found)" when it finds none.
        const char* pszFound;
        std::vector<stStep> aSteps;
    };
    const std::vector<stCase> aCases = {
        // Every row of the filter in the prefix: the part after it is empty.
        {"all in the prefix",
         L"w1",
         L"w1",
         L"w",
         "3|w1|c1",
         {{NA_PARSE_PREVIOUS, 1, {"(end)"}},
          {NA_PARSE_NEXT, 9, {"3|w1|c1", "4|w1|c2", "4|w1|c2", "(end)"}},
          {NA_PARSE_PREVIOUS, 2, {"4|w1|c2", "3|w1|c1"}}}},
        // Every row of the filter after a prefix that has none: read back through the twins to the
        // start, the browse stands on the first of them, found again in the part after the prefix.
        {"all after the prefix",
         L"w1",
         L"w1z",
         L"w0",
         "(not found)",
         {{NA_PARSE_PREVIOUS, 1, {"(end)"}},
          {NA_PARSE_NEXT, 3, {"3|w1|c1", "4|w1|c2", "4|w1|c2"}},
          {NA_PARSE_PREVIOUS, 5, {"4|w1|c2", "3|w1|c1", "3|w1|c1", "(end)"}},
          {NA_PARSE_NEXT, 4, {"3|w1|c1", "4|w1|c2", "4|w1|c2", "(end)"}}}},
    };
    for (const stCase& st : aCases) {
        for (const wchar_t* pszOptions : BLOCK_SIZES) {
            SCOPED_TRACE(std::string(st.pszName) + ", " + sOf(pszOptions));
            CNADataAccess* pclAccess = pclFresh(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            CAny clLow = Text(st.pszLow), clHigh = Text(st.pszHigh);
            ASSERT_EQ(pclAccess->bHFiltre(L"b", &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
            ASSERT_EQ(bSeek(pclAccess, L"b", Text(st.pszPrefix), 1), 1) << sError();
            if (std::string(st.pszFound) == "(not found)") {
                ASSERT_EQ(bFound(pclAccess, L"b"), 0);
            } else {
                ASSERT_EQ(sRow(pclAccess), st.pszFound);
            }
            for (const stStep& stStep : st.aSteps)
                EXPECT_EQ(Read(pclAccess, stStep.eDirection, stStep.n), stStep.aExpected);
            Release(pclAccess);
        }
    }
}

// A twin of the browse's row added: it comes after the twins that were there, whichever end the
// browse met them from, so a next reads it and a previous does not; rolled back, it leaves the
// browse's place as it was. So does the browse's row that a modify takes away from its twins and
// another one brings back.
TEST_F(BrowseTwinsSearchPartsServerTest, TwinAddedComesAfterTheTwinsThere) {
    KX_REQUIRE_PG_SERVER();
    struct stCase {
        const char* pszName;
        // How the browse comes onto one of the two all-NULL rows.
        std::vector<std::pair<eNA_PARSEDIRECTION, int>> aTo;
        enum { ADD, ADD_ROLLED_BACK, AWAY_AND_BACK } eWrite;
        eNA_PARSEDIRECTION eThen;
        Rows aExpected;
    };
    const std::vector<stCase> aCases = {
        {"last, then next", {{NA_PARSE_LAST, 1}}, stCase::ADD, NA_PARSE_NEXT, {NUL, "(end)"}},
        {"last, then previous", {{NA_PARSE_LAST, 1}}, stCase::ADD, NA_PARSE_PREVIOUS, {NUL, "4|w1|c2"}},
        {"first twin met going back, then next",
         {{NA_PARSE_LAST, 1}, {NA_PARSE_PREVIOUS, 1}},
         stCase::ADD,
         NA_PARSE_NEXT,
         {NUL, NUL, "(end)"}},
        {"first twin met going forward, then next",
         {{NA_PARSE_FIRST, 1}, {NA_PARSE_NEXT, 7}},
         stCase::ADD,
         NA_PARSE_NEXT,
         {NUL, NUL, "(end)"}},
        {"last twin met going forward, then previous",
         {{NA_PARSE_FIRST, 1}, {NA_PARSE_NEXT, 8}},
         stCase::ADD,
         NA_PARSE_PREVIOUS,
         {NUL, "4|w1|c2"}},
        {"last, rolled back, then next", {{NA_PARSE_LAST, 1}}, stCase::ADD_ROLLED_BACK, NA_PARSE_NEXT, {"(end)"}},
        {"last, rolled back, then previous",
         {{NA_PARSE_LAST, 1}},
         stCase::ADD_ROLLED_BACK,
         NA_PARSE_PREVIOUS,
         {NUL, "4|w1|c2"}},
        {"first twin met going back, rolled back, then next",
         {{NA_PARSE_LAST, 1}, {NA_PARSE_PREVIOUS, 1}},
         stCase::ADD_ROLLED_BACK,
         NA_PARSE_NEXT,
         {NUL, "(end)"}},
        {"last, moved away and back, then next",
         {{NA_PARSE_LAST, 1}},
         stCase::AWAY_AND_BACK,
         NA_PARSE_NEXT,
         {NUL, "(end)"}},
        {"last, moved away and back, then previous",
         {{NA_PARSE_LAST, 1}},
         stCase::AWAY_AND_BACK,
         NA_PARSE_PREVIOUS,
         {NUL, "4|w1|c2"}},
    };
    for (const stCase& st : aCases) {
        for (const wchar_t* pszOptions : BLOCK_SIZES) {
            SCOPED_TRACE(std::string(st.pszName) + ", " + sOf(pszOptions));
            CNADataAccess* pclAccess = pclFresh(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            for (const auto& [eDirection, n] : st.aTo) Read(pclAccess, eDirection, n);
            ASSERT_EQ(sRow(pclAccess), NUL);
            auto* pclCnx = pclAccess->pclGetConnectionNoRef();
            if (st.eWrite == stCase::AWAY_AND_BACK) {
                SetText(pclAccess, L"b", L"w9");
                ASSERT_EQ(bModify(pclAccess), 1) << sError();
                SetNull(pclAccess, L"b");
                ASSERT_EQ(bModify(pclAccess), 1) << sError();
            } else if (st.eWrite == stCase::ADD_ROLLED_BACK) {
                ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, nullptr), 1) << sError();
                AddNullRow(pclAccess);
                ASSERT_EQ(pclCnx->bTransactionRollBack(m_pclError, nullptr), 1) << sError();
            } else {
                AddNullRow(pclAccess);
            }
            EXPECT_EQ(Read(pclAccess, st.eThen, static_cast<int>(st.aExpected.size())), st.aExpected);
            Release(pclAccess);
        }
    }
}

}  // namespace
