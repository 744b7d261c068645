// A browse that a write of its data access sends to find its place again goes on from its own row
// as it read it: a row moved by a modify after a return to a saved position is left behind, the
// rows before the place found again are read going back, a count is the table's, a seek that read
// no row starts again from its value, and the end of the file met after a seek before the filter's
// range keeps the row the seek stood on. A position saved after a modify shows the values written.
// On a table with a nullable unique column (its NULLs ordered after every value, by id), with the
// block sizes that read the table in blocks, whole, and row by row.
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class BrowseFoundAgainServerTest : public OwnTableServerTest {
protected:
    BrowseFoundAgainServerTest() : OwnTableServerTest("kx_found_again_") {}
    // id 1 to 12; u = id * 10, NULL for every third id; v = 'v' || id. Along u: 10, 20, 40, 50, 70,
    // 80, 100, 110, then the NULLs of ids 3, 6, 9, 12.
    CNADataAccess* pclFresh(const std::wstring& wsOptions) {
        CreateTable(m_clServer, m_sTable, "id serial PRIMARY KEY, u int UNIQUE, v text",
                    "INSERT INTO " + m_sTable +
                        " (u, v) SELECT CASE WHEN i % 3 = 0 THEN NULL ELSE i * 10 END, 'v' || i "
                        "FROM generate_series(1, 12) AS i");
        return pclOpen(wsOf(m_sTable).c_str(), wsOptions);
    }
    // Reads along the item, n times in one direction: the ids read, "end" for the end of the file.
    std::vector<std::string> Read(CNADataAccess* pclAccess, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                                  int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; i++) {
            if (!bRead(pclAccess, pszItem, eDirection)) {
                v.push_back("failed: " + sError());
                break;
            }
            if (bOut(pclAccess, pszItem)) {
                v.push_back("end");
                break;
            }
            v.push_back(sOf(wsValue(pclAccess, L"id")));
        }
        return v;
    }
    static CAny Int(long n) {
        CAny cl;
        cl.SetI8(n);
        return cl;
    }
    typedef std::vector<std::string> Ids;
    static constexpr const wchar_t* BLOCK_OPTIONS[] = {L"KX Cache Size=1000;", L"KX Cache Size=0;",
                                                       L"KX Cache Size=1;"};
};

// Back on the last row through a saved position, the row moved by a modify: the browse goes on
// from where the row was (nothing after it), not from its new place.
TEST_F(BrowseFoundAgainServerTest, RowMovedAfterAReturnToAPosition) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : BLOCK_OPTIONS) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_EQ(Read(pclAccess, L"u", NA_PARSE_LAST, 1), Ids({"12"}));
        int nPosition = 0;
        ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"u", 0), 1) << sError();
        ASSERT_EQ(Read(pclAccess, L"u", NA_PARSE_PREVIOUS, 3), Ids({"9", "6", "3"}));
        wchar_t szItem[255] = {};
        ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
        ASSERT_EQ(sOf(wsValue(pclAccess, L"id")), "12");
        SetInt(pclAccess, L"u", 45);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        EXPECT_EQ(Read(pclAccess, L"u", NA_PARSE_NEXT, 2), Ids({"end"}));
        Release(pclAccess);
    }
}

// Found again past the sought row after it moved away: reading back goes past the first row of
// the new result to the rows before it, and a count is the whole table's.
TEST_F(BrowseFoundAgainServerTest, RowsBeforeThePlaceFoundAgain) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : BLOCK_OPTIONS) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        CAny clForty = Int(40);
        ASSERT_EQ(bSeek(pclAccess, L"u", clForty), 1) << sError();
        ASSERT_EQ(sOf(wsValue(pclAccess, L"id")), "4");
        SetInt(pclAccess, L"u", 999);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        EXPECT_EQ(Read(pclAccess, L"u", NA_PARSE_NEXT, 2), Ids({"5", "7"}));
        long nCount = 0;
        ASSERT_EQ(pclAccess->bHNbEnr(&nCount, 16, 0), 1) << sError();
        EXPECT_EQ(nCount, 12);
        EXPECT_EQ(Read(pclAccess, L"u", NA_PARSE_PREVIOUS, 4), Ids({"5", "2", "1", "end"}));
        Release(pclAccess);
    }
}

// Back on a saved position after a seek (found, or past every value): the rows the seek's query
// held are not the browse's, and a count is the whole table's; the browse goes on from the saved row.
TEST_F(BrowseFoundAgainServerTest, CountAfterAReturnFromASeek) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : BLOCK_OPTIONS) {
        for (long nSought : {40L, 1000L}) {
            SCOPED_TRACE(sOf(pszOptions) + " seek " + std::to_string(nSought));
            CNADataAccess* pclAccess = pclFresh(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            ASSERT_EQ(Read(pclAccess, L"u", NA_PARSE_FIRST, 1), Ids({"1"}));
            int nPosition = 0;
            ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"u", 0), 1) << sError();
            CAny clSought = Int(nSought);
            ASSERT_EQ(bSeek(pclAccess, L"u", clSought), 1) << sError();
            ASSERT_EQ(bFound(pclAccess, L"u"), nSought == 40 ? 1 : 0);
            wchar_t szItem[255] = {};
            ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
            long nCount = 0;
            ASSERT_EQ(pclAccess->bHNbEnr(&nCount, 16, 0), 1) << sError();
            EXPECT_EQ(nCount, 12);
            EXPECT_EQ(Read(pclAccess, L"u", NA_PARSE_NEXT, 2), Ids({"2", "4"}));
            Release(pclAccess);
        }
    }
}

// A seek that read no row (nothing from its value on in the filter), then a write: the browse
// starts again from the seek's value, not from the record the host holds.
TEST_F(BrowseFoundAgainServerTest, SeekThatReadNoRowThenAWrite) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : BLOCK_OPTIONS) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        CAny clTen = Int(10), clFifty = Int(50), clNinety = Int(90);
        ASSERT_EQ(pclAccess->bHFiltre(L"u", &clTen, 1, &clFifty, 1, nullptr), 1) << sError();
        ASSERT_EQ(Read(pclAccess, L"u", NA_PARSE_FIRST, 1), Ids({"1"}));
        ASSERT_EQ(bSeek(pclAccess, L"u", clNinety), 1) << sError();
        ASSERT_EQ(bFound(pclAccess, L"u"), 0);
        SetInt(pclAccess, L"u", 15);
        SetText(pclAccess, L"v", L"added");
        ASSERT_EQ(bAdd(pclAccess), 1) << sError();
        EXPECT_EQ(Read(pclAccess, L"u", NA_PARSE_NEXT, 1), Ids({"end"}));
        ASSERT_EQ(bSeek(pclAccess, L"u", clNinety), 1) << sError();
        SetInt(pclAccess, L"u", 16);
        ASSERT_EQ(bAdd(pclAccess), 1) << sError();
        EXPECT_EQ(Read(pclAccess, L"u", NA_PARSE_PREVIOUS, 3), Ids({"5", "4", "2"}));
        Release(pclAccess);
    }
}

// A seek before the filter's range stands on its first row; the end of the file met going back
// keeps it, and the next row is the one after it.
TEST_F(BrowseFoundAgainServerTest, SeekBeforeTheFilterThenBackAndForth) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : BLOCK_OPTIONS) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        CAny clFive = Int(5), clEight = Int(8), clTwo = Int(2);
        ASSERT_EQ(pclAccess->bHFiltre(L"id", &clFive, 1, &clEight, 1, nullptr), 1) << sError();
        ASSERT_EQ(bSeek(pclAccess, L"id", clTwo), 1) << sError();
        EXPECT_EQ(bFound(pclAccess, L"id"), 0);
        EXPECT_EQ(sOf(wsValue(pclAccess, L"id")), "5");
        EXPECT_EQ(Read(pclAccess, L"id", NA_PARSE_PREVIOUS, 2), Ids({"end"}));
        EXPECT_EQ(Read(pclAccess, L"id", NA_PARSE_NEXT, 4), Ids({"6", "7", "8", "end"}));
        Release(pclAccess);
    }
}

// A position saved after a modify that leaves the row in its place shows the values written:
// along the key, and along a text (a memo, ordered by its value and the key).
TEST_F(BrowseFoundAgainServerTest, PositionSavedAfterAModify) {
    KX_REQUIRE_PG_SERVER();
    struct stCase {
        const wchar_t* pszItem;
        const wchar_t* pszWritten;
        Ids aNext;
    };
    for (const stCase& st : {stCase{L"id", L"v", {"2", "3", "4"}}, stCase{L"v", L"u", {"10", "11", "12"}}}) {
        for (const wchar_t* pszOptions : BLOCK_OPTIONS) {
            SCOPED_TRACE(sOf(st.pszItem) + " " + sOf(pszOptions));
            CNADataAccess* pclAccess = pclFresh(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            ASSERT_EQ(Read(pclAccess, st.pszItem, NA_PARSE_FIRST, 1), Ids({"1"}));
            if (wcscmp(st.pszWritten, L"v") == 0)
                SetText(pclAccess, L"v", L"v1 written");
            else
                SetInt(pclAccess, L"u", 5);
            ASSERT_EQ(bModify(pclAccess), 1) << sError();
            int nPosition = 0;
            ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, st.pszItem, 0), 1) << sError();
            ASSERT_EQ(Read(pclAccess, st.pszItem, NA_PARSE_NEXT, 3), st.aNext);
            wchar_t szItem[255] = {};
            ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
            EXPECT_EQ(sOf(wsValue(pclAccess, L"id")), "1");
            EXPECT_EQ(sOf(wsValue(pclAccess, st.pszWritten)), wcscmp(st.pszWritten, L"v") == 0 ? "v1 written" : "5");
            EXPECT_EQ(Read(pclAccess, st.pszItem, NA_PARSE_NEXT, 1), Ids({st.aNext[0]}));
            Release(pclAccess);
        }
    }
}

}  // namespace
