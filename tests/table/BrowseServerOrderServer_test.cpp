// A browse along an item that is not unique goes on from its record, at each new block and after a
// write, in the order its SELECT sorts the rows by: the item, then the columns that complete the
// order up to the unique key. A table whose unique key is not its first column has other columns
// between them that the ORDER BY leaves out (tests/tools/kxhost_browse_order.sh: a view's text
// column, left out too). The rows read are checked against the server's own ORDER BY.
#include <sstream>

#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class BrowseServerOrderServerTest : public OwnTableServerTest {
protected:
    BrowseServerOrderServerTest() : OwnTableServerTest("kx_border_") {}
    // 40 rows, the unique key last: a = u % 3 (indexed), b falling as u rises, so that an order by
    // a then b runs against the server's order by a then u.
    CNADataAccess* pclFresh(const std::wstring& wsOptions) {
        CreateTable(m_clServer, m_sTable, "a int, b int, u int PRIMARY KEY",
                    "INSERT INTO " + m_sTable + " SELECT u % 3, 100 - u, u FROM generate_series(1, 40) AS u");
        m_clServer.Run("CREATE INDEX ON " + m_sTable + " (a)");
        return pclOpen(wsOf(m_sTable).c_str(), wsOptions);
    }
    // Reads n rows (all when n < 0) in one direction: the values of the column, in the order read.
    std::vector<std::string> ReadOn(CNADataAccess* pclAccess, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                                    const wchar_t* pszColumn, int n = -1) {
        std::vector<std::string> v;
        for (int i = 0; n < 0 || i < n; i++) {
            if (i > 200 || !bRead(pclAccess, pszItem, eDirection)) {
                ADD_FAILURE() << "read: " << sError();
                break;
            }
            if (bOut(pclAccess, pszItem)) break;
            v.push_back(sOf(wsValue(pclAccess, pszColumn)));
        }
        return v;
    }
    // The server's column values in an order, from the row after (or before) offset rows.
    std::vector<std::string> Server(const std::string& sFrom, const std::string& sColumn, const std::string& sOrder,
                                    int nOffset = 0) {
        std::istringstream in(m_clServer.sValue("SELECT coalesce(string_agg(" + sColumn +
                                                "::text, '|' ORDER BY rn), '') FROM (SELECT " + sColumn +
                                                ", row_number() OVER (ORDER BY " + sOrder + ") AS rn FROM " + sFrom +
                                                ") s WHERE rn > " + std::to_string(nOffset)));
        std::vector<std::string> v;
        for (std::string s; std::getline(in, s, '|');) v.push_back(s);
        return v;
    }
    static constexpr const wchar_t* BLOCK_OPTIONS[] = {L"KX Cache Size=1;", L"KX Cache Size=7;", L"KX Cache Size=0;",
                                                       L"KX Cache Size=1000;"};
};

// Every row once, in the server's order, both ways, whatever the block size.
TEST_F(BrowseServerOrderServerTest, UniqueKeyAfterOtherColumns) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : BLOCK_OPTIONS) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        std::vector<std::string> v = ReadOn(pclAccess, L"a", NA_PARSE_FIRST, L"u", 1);
        const std::vector<std::string> vNext = ReadOn(pclAccess, L"a", NA_PARSE_NEXT, L"u");
        v.insert(v.end(), vNext.begin(), vNext.end());
        EXPECT_EQ(v, Server(m_sTable, "u", "a, u"));

        v = ReadOn(pclAccess, L"a", NA_PARSE_LAST, L"u", 1);
        const std::vector<std::string> vPrevious = ReadOn(pclAccess, L"a", NA_PARSE_PREVIOUS, L"u");
        v.insert(v.end(), vPrevious.begin(), vPrevious.end());
        EXPECT_EQ(v, Server(m_sTable, "u", "a DESC, u DESC"));
        Release(pclAccess);
    }
}

// A modify of a column the order leaves out, then on: the rows after the record in the server's
// order, each once.
TEST_F(BrowseServerOrderServerTest, OnAfterAModifyOfAColumnOutsideTheOrder) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : BLOCK_OPTIONS) {
        for (bool bForward : {true, false}) {
            SCOPED_TRACE(sOf(pszOptions) + (bForward ? " next" : " previous"));
            CNADataAccess* pclAccess = pclFresh(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            const eNA_PARSEDIRECTION eOn = bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS;
            ASSERT_EQ(ReadOn(pclAccess, L"a", bForward ? NA_PARSE_FIRST : NA_PARSE_LAST, L"u", 1).size(), 1u);
            ASSERT_EQ(ReadOn(pclAccess, L"a", eOn, L"u", 4).size(), 4u);
            SetInt(pclAccess, L"b", 7);
            ASSERT_EQ(pclAccess->bHModifie(0, 0, NO_LOCK), 1) << sError();
            EXPECT_EQ(ReadOn(pclAccess, L"a", eOn, L"u"),
                      Server(m_sTable, "u", bForward ? "a, u" : "a DESC, u DESC", 5));
            Release(pclAccess);
        }
    }
}

}  // namespace
