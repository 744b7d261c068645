// A browse that turns round on the test server: after a seek whose value lies outside the rows (or
// the filter's range) and a read that ran out of the file, or after a write that made the browse
// find its place again, reading the other way gives the rows the server orders there, each once.
#include <unistd.h>

#include <sstream>

#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class BrowseTurnsRoundServerTest : public SeekServerTest {
protected:
    void SetUp() override {
        SeekServerTest::SetUp();
        m_sTable = "kx_turn_" + std::to_string(getpid());
    }
    void TearDown() override {
        SeekServerTest::TearDown();
        std::string sReason;
        if (pgsandbox::bServerAvailable(&sReason)) m_clServer.Run("DROP TABLE IF EXISTS " + m_sTable);
    }
    // 60 rows, id 10 to 600 by tens, with a text key in the bytes' order and an item of equal
    // values (g, browsed in the order of g then id).
    CNADataAccess* pclFresh(const std::wstring& wsOptions) {
        CreateTable(
            m_clServer, m_sTable, "id integer PRIMARY KEY, s text COLLATE \"C\" UNIQUE, g integer",
            "INSERT INTO " + m_sTable + " SELECT i * 10, 'r' || (i * 10), i % 4 FROM generate_series(1, 60) AS i");
        m_clServer.Run("CREATE INDEX ON " + m_sTable + " (g)");
        return pclOpen(wsOf(m_sTable).c_str(), wsOptions);
    }
    static CAny Int(long n) {
        CAny cl;
        cl.SetI8(n);
        return cl;
    }
    // Reads along the item until out of the file (at most that many rows): the ids, in the order
    // read.
    std::vector<long> ReadOn(CNADataAccess* pclAccess, eNA_PARSEDIRECTION eDirection, int nMax = 200,
                             const wchar_t* pszItem = L"id") {
        std::vector<long> v;
        for (int i = 0; i < nMax; i++) {
            if (!bRead(pclAccess, pszItem, eDirection)) {
                ADD_FAILURE() << "read: " << sError();
                break;
            }
            if (bOut(pclAccess, pszItem)) break;
            v.push_back(std::stol(sOf(wsValue(pclAccess, L"id"))));
        }
        return v;
    }
    // The ids the server holds in that range, in its order (by id, or by g then id).
    std::vector<long> Ids(const std::string& sWhere, bool bForward, bool bByG = false) {
        const std::string sDirection = bForward ? " ASC" : " DESC";
        const std::string sOrder = (bByG ? "g" + sDirection + ", " : std::string()) + "id" + sDirection;
        std::istringstream in(m_clServer.sValue("SELECT coalesce(string_agg(id::text, ' ' ORDER BY " + sOrder +
                                                "), '') FROM " + m_sTable + " WHERE " + sWhere));
        std::vector<long> v;
        for (long n; in >> n;) v.push_back(n);
        return v;
    }

    std::string m_sTable;
    pgtest::CPgSession m_clServer;
};

// A seek of a value before every row of the browse (not found: it stands on the first row after
// the value), a previous that finds nothing before it, then the rows read forward: they start
// after the row the seek stood on, as after any read that ran out of the file. With and without a
// filter whose range starts after the value, in blocks and in one result.
TEST_F(BrowseTurnsRoundServerTest, SeekBeforeTheRowsThenBackThenForward) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : {L"KX Cache Size=20;", L"KX Cache Size=0;"})
        for (bool bFilter : {false, true}) {
            SCOPED_TRACE(sOf(pszOptions) + (bFilter ? " filter 200-400" : " no filter"));
            CNADataAccess* pclAccess = pclFresh(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            if (bFilter) {
                const CAny clLow = Int(200), clHigh = Int(400);
                ASSERT_EQ(pclAccess->bHFiltre(L"id", &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
            }
            ASSERT_EQ(bSeek(pclAccess, L"id", Int(5)), 1) << sError();
            EXPECT_EQ(bFound(pclAccess, L"id"), 0);
            const long nStandsOn = bFilter ? 200 : 10;
            EXPECT_EQ(wsValue(pclAccess, L"id"), wsOf(std::to_string(nStandsOn)));
            EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_PREVIOUS), std::vector<long>());
            const std::string sRange = bFilter ? " AND id <= 400" : "";
            EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_NEXT), Ids("id > " + std::to_string(nStandsOn) + sRange, true));
            // And back again from the end: every row of the range, down to the first.
            EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_PREVIOUS),
                      Ids("id < " + std::string(bFilter ? "400 AND id >= 200" : "600"), false));
            Release(pclAccess);
        }
}

// A browse read forward, a write that makes it find its place again on its next read (a record
// added; the item's value of the row it stands on changed, which moves that row elsewhere), a few
// rows more, then back: every row before, down to the first of the table, once each, and the row
// that moved not at its old place.
TEST_F(BrowseTurnsRoundServerTest, BackPastTheFirstRowReadAfterAWrite) {
    KX_REQUIRE_PG_SERVER();
    enum eStart { FIRST_ROWS, SEEK, MOVE_ROW };
    for (const wchar_t* pszOptions : {L"KX Cache Size=20;", L"KX Cache Size=0;", L"KX Cache Size=1000;"})
        for (eStart e : {FIRST_ROWS, SEEK, MOVE_ROW}) {
            SCOPED_TRACE(sOf(pszOptions) + (e == FIRST_ROWS ? " add after first"
                                            : e == SEEK     ? " add after a seek"
                                                            : " move"));
            CNADataAccess* pclAccess = pclFresh(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            if (e == MOVE_ROW) {
                // Along g: 40, 80, 120, ... (g 0), then 10, 50, ... (g 1); the fourth row moves to
                // the end.
                ASSERT_EQ(bFirst(pclAccess, L"g"), 1) << sError();
                ASSERT_EQ(ReadOn(pclAccess, NA_PARSE_NEXT, 3, L"g"), (std::vector<long>{80, 120, 160}));
                SetInt(pclAccess, L"g", 9);
                ASSERT_EQ(bModify(pclAccess), 1) << sError();
                ASSERT_EQ(m_clServer.sValue("SELECT g FROM " + m_sTable + " WHERE id = 160"), "9");
                EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_NEXT, 2, L"g"), (std::vector<long>{200, 240}));
                EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_PREVIOUS, 200, L"g"), Ids("g = 0 AND id < 240", false, true));
                Release(pclAccess);
                continue;
            }
            if (e == SEEK) {
                ASSERT_EQ(bSeek(pclAccess, L"id", Int(30)), 1) << sError();
            } else {
                ASSERT_EQ(bFirst(pclAccess, L"id"), 1) << sError();
                ASSERT_EQ(ReadOn(pclAccess, NA_PARSE_NEXT, 2), (std::vector<long>{20, 30}));
            }
            SetInt(pclAccess, L"id", 1000);
            SetText(pclAccess, L"s", L"added");
            ASSERT_EQ(bAdd(pclAccess), 1) << sError();
            EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_NEXT, 2), (std::vector<long>{40, 50}));
            EXPECT_EQ(ReadOn(pclAccess, NA_PARSE_PREVIOUS), Ids("id < 50", false));
            Release(pclAccess);
        }
}

// A seek past the end of a filter's range reads no row; a record added elsewhere then does not
// give the browse a place: reading on finds nothing after the value, reading back finds the
// range's rows from its end.
TEST_F(BrowseTurnsRoundServerTest, ARecordAddedDoesNotPlaceABrowseThatReadNothing) {
    KX_REQUIRE_PG_SERVER();
    for (const wchar_t* pszOptions : {L"KX Cache Size=20;", L"KX Cache Size=0;"})
        for (bool bForward : {true, false}) {
            SCOPED_TRACE(sOf(pszOptions) + (bForward ? " next" : " previous"));
            CNADataAccess* pclAccess = pclFresh(pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            const CAny clLow = Int(100), clHigh = Int(200);
            ASSERT_EQ(pclAccess->bHFiltre(L"id", &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
            ASSERT_EQ(bSeek(pclAccess, L"id", Int(500)), 1) << sError();
            EXPECT_EQ(bFound(pclAccess, L"id"), 0);
            SetInt(pclAccess, L"id", 5);
            SetText(pclAccess, L"s", L"added");
            ASSERT_EQ(bAdd(pclAccess), 1) << sError();
            EXPECT_EQ(ReadOn(pclAccess, bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS),
                      bForward ? std::vector<long>() : Ids("id BETWEEN 100 AND 200", false));
            Release(pclAccess);
        }
}

}  // namespace
