// A prefix seek on a text key in a linguistic collation of the test server, where the rows that
// start with the prefix do not follow each other in the server's order (accents and case are
// ordered apart from the letters: 'é' comes between 'e' and 'e_5', 'E3' after 'é1'). The browse
// reads the prefix's rows, then the rows after the prefix, then (coming back) those before it,
// each part in the server's order, whatever the block size and across a write that makes the
// browse find its place again; and, in the bytes' order, a browse read past the end of its last
// part keeps its place.
#include <unistd.h>

#include <sstream>

#include "support/PgText.h"
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class PrefixSeekCollationServerTest : public SeekServerTest {
protected:
    void SetUp() override {
        SeekServerTest::SetUp();
        m_sTable = "kx_prefix_icu_" + std::to_string(getpid());
    }
    void TearDown() override {
        SeekServerTest::TearDown();
        std::string sReason;
        if (pgsandbox::bServerAvailable(&sReason)) m_clServer.Run("DROP TABLE IF EXISTS " + m_sTable);
    }
    CNADataAccess* pclFresh(const std::wstring& wsOptions, const std::string& sCollation = "en-US-x-icu") {
        CreateTable(m_clServer, m_sTable, "k text COLLATE \"" + sCollation + "\" PRIMARY KEY, v integer",
                    "INSERT INTO " + m_sTable +
                        " (k, v) VALUES ('d', 1), ('e', 2), ('é', 3), ('e_5', 4), ('e-4', 5), ('e1', 6), ('é1', 7),"
                        " ('e2', 8), ('E3', 9), ('f', 10), ('e%', 11), ('e\\', 12)");
        return pclOpen(wsOf(m_sTable).c_str(), wsOptions);
    }
    // Reads along k until out of the file (at most that many rows): the keys, in the order read.
    std::vector<std::wstring> ReadOn(CNADataAccess* pclAccess, eNA_PARSEDIRECTION eDirection, int nMax = 100) {
        std::vector<std::wstring> v;
        for (int i = 0; i < nMax; i++) {
            if (!bRead(pclAccess, L"k", eDirection)) {
                ADD_FAILURE() << "read: " << sError();
                break;
            }
            if (bOut(pclAccess, L"k")) break;
            v.push_back(wsValue(pclAccess, L"k"));
        }
        return v;
    }
    // The keys the server holds under that condition, in its order.
    std::vector<std::wstring> Keys(const std::string& sWhere, bool bForward) {
        std::istringstream in(m_clServer.sValue("SELECT coalesce(string_agg(k, '|' ORDER BY k " +
                                                std::string(bForward ? "ASC" : "DESC") + "), '') FROM " + m_sTable +
                                                " WHERE " + sWhere));
        std::vector<std::wstring> v;
        for (std::string s; std::getline(in, s, '|');) v.push_back(pgtest::sWide(s));
        return v;
    }
    static std::vector<std::wstring> Joined(std::vector<std::wstring> a, const std::vector<std::wstring>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    std::string m_sTable;
    pgtest::CPgSession m_clServer;
};

const std::string PREFIX = "k LIKE 'e%'";
const std::string AFTER = "k NOT LIKE 'e%' AND k > 'e'";
const std::string BEFORE = "k < 'e'";

// Forward from the seek to the end, then back to the start: the prefix's rows, the rows after;
// back, the rows after, the prefix's, the rows before. Each block size reads the same rows.
TEST_F(PrefixSeekCollationServerTest, ThePartsInTheServersOrderWhateverTheBlocks) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions :
         {L"KX Cache Size=0;", L"KX Cache Size=1;", L"KX Cache Size=2;", L"KX Cache Size=20;"}) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        const std::vector<std::wstring> vPrefix = Keys(PREFIX, true), vAfter = Keys(AFTER, true);
        // The collation is what the test is about: the prefix's rows are not one run of the order.
        ASSERT_NE(Keys("true", true), Joined(Joined(Keys(BEFORE, true), vPrefix), vAfter));
        ASSERT_EQ(bSeek(pclAccess, L"k", Text(L"e"), 1), 1) << sError();
        EXPECT_EQ(bFound(pclAccess, L"k"), 1);
        std::vector<std::wstring> vRead = {wsValue(pclAccess, L"k")};
        vRead = Joined(vRead, ReadOn(pclAccess, NA_PARSE_NEXT));
        EXPECT_EQ(vRead, Joined(vPrefix, vAfter));
        std::vector<std::wstring> vBack(vRead.rbegin() + 1, vRead.rend());
        EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_PREVIOUS), Joined(vBack, Keys(BEFORE, false)));
        Release(pclAccess);
    }
}

// A record added in the middle of the prefix's rows: the browse finds its place again and reads
// on in the part it was in (the new row where the server orders it among the prefix's rows),
// then the rows after; back from there, the same rows and the ones before.
TEST_F(PrefixSeekCollationServerTest, AWriteKeepsTheBrowseInItsPart) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : {L"KX Cache Size=0;", L"KX Cache Size=2;", L"KX Cache Size=20;"}) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_EQ(bSeek(pclAccess, L"k", Text(L"e"), 1), 1) << sError();
        ASSERT_EQ(bNext(pclAccess, L"k"), 1) << sError();
        const std::wstring wsStand = wsValue(pclAccess, L"k");
        SetText(pclAccess, L"k", L"e0");
        SetInt(pclAccess, L"v", 99);
        ASSERT_EQ(bAdd(pclAccess), 1) << sError();
        const std::string sStand = pgtest::sLiteral(pgtest::sUTF8(wsStand));
        const std::vector<std::wstring> vExpected =
            Joined(Keys(PREFIX + " AND k > " + sStand, true), Keys(AFTER, true));
        const std::vector<std::wstring> vRead = ReadOn(pclAccess, NA_PARSE_NEXT);
        EXPECT_EQ(vRead, vExpected);
        ASSERT_FALSE(vRead.empty());
        std::vector<std::wstring> vBack(vRead.rbegin() + 1, vRead.rend());
        vBack = Joined(vBack, Keys(PREFIX + " AND k <= " + sStand, false));
        EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_PREVIOUS), Joined(vBack, Keys(BEFORE, false)));
        Release(pclAccess);
    }
}

// A position saved on the first row, a prefix seek, the position restored: the browse reads on
// from the saved row through the whole table, not within the prefix's part.
TEST_F(PrefixSeekCollationServerTest, APositionRestoredLeavesThePrefixSeek) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : {L"KX Cache Size=0;", L"KX Cache Size=2;"}) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_EQ(bFirst(pclAccess, L"k"), 1) << sError();
        int nPosition = -1;
        ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"k", 0), 1) << sError();
        ASSERT_EQ(bSeek(pclAccess, L"k", Text(L"e"), 1), 1) << sError();
        wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY + 1] = {};
        ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 0, 0), 1) << sError();
        const std::vector<std::wstring> vAll = Keys("true", true);
        EXPECT_EQ(wsValue(pclAccess, L"k"), vAll.front());
        EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_NEXT), std::vector<std::wstring>(vAll.begin() + 1, vAll.end()));
        Release(pclAccess);
    }
}

// In the bytes' order 'é' comes last: nothing follows the prefix's rows. Read past the end twice,
// the browse still stands on the last row: reading back gives the prefix's row before it.
TEST_F(PrefixSeekCollationServerTest, PastTheEndTwiceThenBack) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : {L"KX Cache Size=0;", L"KX Cache Size=20;"}) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclFresh(pszOptions, "C");
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_EQ(Keys("k NOT LIKE 'é%' AND k > 'é'", true), std::vector<std::wstring>());
        ASSERT_EQ(bSeek(pclAccess, L"k", Text(L"é"), 1), 1) << sError();
        EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_NEXT), std::vector<std::wstring>{L"é1"});
        EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_NEXT), std::vector<std::wstring>());
        EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_PREVIOUS, 1), std::vector<std::wstring>{L"é"});
        Release(pclAccess);
    }
}

}  // namespace
