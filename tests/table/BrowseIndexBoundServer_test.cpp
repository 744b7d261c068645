// Browses of a million rows along a composite key and along a nullable non-unique indexed item, at
// 90 % of the table, forward, backward and under a filter: the SELECT the driver sent for a block
// there (from the server's statement log) is run again under EXPLAIN ANALYZE, and the rows the
// server read for it must be a few blocks' worth, not every row before the block. The rows the
// driver gave are psql's for the same place.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pgsql/PSQLPrefetch.h"
#include "pgsql/PSQLStatementSQL.h"
#include "support/PgText.h"
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

const char* const SALARIES = "kx_i76_salaries";
const wchar_t* const SALARIES_KEY = L"kx_i76_salaries_pkey";
const char* const AMOUNTS = "kx_i76_amounts";
const char* const STATES = "kx_i76_states";
const char* const NULLABLE_STATES = "kx_i76_nstates";
const char* const SMALL_STATES = "kx_i76_sstates";
const char* const SKEWED_STATES = "kx_i76_skewed";
// Text keys in a linguistic collation: a prefix of them is no range of the server's comparison. An
// index of them with text_pattern_ops finds a prefix's rows by their bytes.
const char* const WORDS = "kx_prefix_words";
// Order lines keyed (order_id, line_no), an amount in most of them, with an index of the amount and
// the key.
const char* const LINES = "kx_lines_keyed";
// Events in 24 monthly partitions, their key (id, created) unique across them.
const char* const EVENTS = "kx_partitioned_events";
// Two hundred values of 5,000 rows each, an index of the item alone.
const char* const KINDS = "kx_many_kinds";
constexpr int KIND_ROWS = 5000;
// Twenty values of 50,000 rows each, an index of the item alone: a value's rows lie one in twenty
// along the key.
const char* const BIG_KINDS = "kx_big_kinds";
constexpr int BIG_KIND_ROWS = 50000;
// Four values and NULL, as many rows each, in a table small enough to be read through whole.
constexpr int SMALL_ROWS = 30000;
constexpr int SMALL_VALUE_ROWS = SMALL_ROWS / 5;
constexpr int ROWS = 1000000;
constexpr int BLOCK = 100;
// A block's worth of rows, a few times over: what a block the index bounds reads, with the rows of
// the item's value it starts in (five rows a value here) and the rows a filter passes over.
constexpr long FEW_BLOCKS = 5 * BLOCK;

// The bytes of a value of the composite key's first part as the host hands them over.
CAny clFirstPart(int32_t nEmp) {
    CAny cl;
    cl.SetBIN(reinterpret_cast<const unsigned char*>(&nEmp), sizeof(nEmp));
    return cl;
}
CAny clInt(int32_t n) {
    CAny cl;
    cl.SetI4(n);
    return cl;
}

class BrowseIndexBoundServerTest : public SeekServerTest {
protected:
    static void SetUpTestSuite() {
        // Ten salaries an employee; amounts of five rows a value, one row in twenty without one.
        pgtest::SharedTable(SALARIES,
                            "emp int NOT NULL, from_date date NOT NULL, salary int, PRIMARY KEY (emp, from_date)",
                            "INSERT INTO {t} SELECT g / 10, date '1990-01-01' + (g % 10) * 365, g % 1000 FROM "
                            "generate_series(0, " +
                                std::to_string(ROWS - 1) + ") g; ANALYZE {t}");
        pgtest::SharedTable(AMOUNTS, "id int PRIMARY KEY, amount int, note text",
                            "INSERT INTO {t} SELECT g, CASE WHEN g % 20 = 0 THEN NULL ELSE (g::bigint * 7919 % "
                            "190000)::int END, 'n' || g FROM generate_series(1, " +
                                std::to_string(ROWS) + ") g; CREATE INDEX ON {t} (amount); ANALYZE {t}");
        // Five states of 200,000 rows each, an index of the state alone, as a status column has.
        pgtest::SharedTable(STATES, "id int PRIMARY KEY, state int NOT NULL, note text",
                            "INSERT INTO {t} SELECT g, g % 5, 'n' || g FROM generate_series(1, " +
                                std::to_string(ROWS) + ") g; CREATE INDEX ON {t} (state); ANALYZE {t}");
        // The same with a fifth of the rows without a state, the others of four states.
        // Half the rows of one state, a quarter of another, the quarter left spread over a thousand
        // states of a few rows each between them.
        pgtest::SharedTable(SKEWED_STATES, "id int PRIMARY KEY, state int NOT NULL, note text",
                            "INSERT INTO {t} SELECT g, CASE WHEN g % 2 = 0 THEN 0 WHEN g % 4 = 1 THEN 1 + g % 1000 "
                            "ELSE 5000 END, 'n' || g FROM generate_series(1, " +
                                std::to_string(SMALL_ROWS) + ") g; CREATE INDEX ON {t} (state); ANALYZE {t}");
        // A million keys of 33 characters: the prefix "kf00" holds some 240 of them, "kf0" some 3,900,
        // which a LIKE alone has the server look for through 940,000 keys before them.
        pgtest::SharedTable(WORDS, "k text COLLATE \"en-US-x-icu\" PRIMARY KEY, id int NOT NULL",
                            "INSERT INTO {t} SELECT 'k' || md5(g::text), g FROM generate_series(1, " +
                                std::to_string(ROWS) + ") g; CREATE INDEX ON {t} (k text_pattern_ops); ANALYZE {t}");
        pgtest::UnderLock(EVENTS, [](pgtest::CPgSession& clServer) {
            if (clServer.sValue(std::string("SELECT count(*) FROM pg_class WHERE relname = '") + EVENTS + "'") != "0")
                return;
            clServer.Run(pgtest::sFilled(
                "CREATE TABLE {t} (id bigint NOT NULL, created timestamp(6) NOT NULL, device int, PRIMARY KEY (id, "
                "created)) PARTITION BY RANGE (created); DO $$ BEGIN FOR m IN 0..23 LOOP EXECUTE format('CREATE "
                "TABLE {t}_%s PARTITION OF {t} FOR VALUES FROM (%L) TO (%L)', m, timestamp '2023-01-01' + m * "
                "interval '1 month', timestamp '2023-01-01' + (m + 1) * interval '1 month'); END LOOP; END $$; "
                "INSERT INTO {t} SELECT g, timestamp '2023-01-01' + (g::float8 / {n}) * interval '729 days', g % "
                "1000 FROM generate_series(1, {n}) g; ANALYZE {t}",
                EVENTS, ROWS));
        });
        pgtest::SharedTable(KINDS, "id int PRIMARY KEY, kind int NOT NULL, note text",
                            "INSERT INTO {t} SELECT g, g % " + std::to_string(ROWS / KIND_ROWS) +
                                ", 'n' || g FROM generate_series(1, " + std::to_string(ROWS) +
                                ") g; CREATE INDEX ON {t} (kind); ANALYZE {t}");
        pgtest::SharedTable(BIG_KINDS, "id int PRIMARY KEY, kind int NOT NULL, note text",
                            "INSERT INTO {t} SELECT g, g % " + std::to_string(ROWS / BIG_KIND_ROWS) +
                                ", 'n' || g FROM generate_series(1, " + std::to_string(ROWS) +
                                ") g; CREATE INDEX ON {t} (kind); ANALYZE {t}");
        pgtest::SharedTable(LINES,
                            "order_id int NOT NULL, line_no int NOT NULL, amount int, note text, PRIMARY KEY "
                            "(order_id, line_no)",
                            "INSERT INTO {t} SELECT g / 5, g % 5, CASE WHEN g % 20 = 0 THEN NULL ELSE (g::bigint * "
                            "7919 % 190000)::int END, 'n' || g FROM generate_series(0, " +
                                std::to_string(ROWS - 1) +
                                ") g; CREATE INDEX ON {t} (amount, order_id, line_no); ANALYZE {t}");
        for (const auto& [pszTable, nRows] : {std::pair{NULLABLE_STATES, ROWS}, std::pair{SMALL_STATES, SMALL_ROWS}})
            pgtest::SharedTable(pszTable, "id int PRIMARY KEY, state int, note text",
                                "INSERT INTO {t} SELECT g, NULLIF(g % 5, 0), 'n' || g FROM generate_series(1, " +
                                    std::to_string(nRows) + ") g; CREATE INDEX ON {t} (state); ANALYZE {t}");
    }

    // The rows the server reads running the statement: what every scan of its plan gave and passed
    // over, as EXPLAIN ANALYZE counts them; and the rows it gives (a cursor's declaration: the rows
    // the cursor holds for the blocks fetched from it after, planned as the server plans a cursor,
    // under the settings the text gave it).
    struct stReads {
        long nRead;
        long nGiven;
        bool bCursor;
    };
    stReads stRowsRead(const std::string& sStatement) {
        std::string sSelect = sStatement, sSettings;
        const std::string sDeclared = " CURSOR WITH HOLD FOR ";
        const size_t nFor = sSelect.find(sDeclared);
        if (nFor != std::string::npos) {
            const size_t nDeclare = sSelect.rfind("DECLARE ", nFor);
            const size_t nSet = sSelect.find("SET LOCAL ");
            if (nSet != std::string::npos && nSet < nDeclare)
                sSettings = sSelect.substr(nSet, sSelect.find(';', nSet) - nSet);
            sSelect.erase(0, nFor + sDeclared.size());
            sSelect.erase(sSelect.find("; FETCH "));
            sSelect = "DECLARE kx_i76_explained NO SCROLL" + sDeclared + sSelect;
        }
        const pgtest::Row r =
            m_clServer
                .Query("WITH p AS (SELECT pg_temp.kx_i76_explain(" + pgtest::sLiteral(sSelect) + ", " +
                       pgtest::sLiteral(sSettings) +
                       ") AS j) SELECT coalesce(sum(((n->>'Actual Rows')::bigint + coalesce((n->>'Rows Removed by "
                       "Filter')::bigint, 0) + coalesce((n->>'Rows Removed by Index Recheck')::bigint, 0)) * "
                       "(n->>'Actual Loops')::bigint), 0), max((p.j->0->'Plan'->>'Actual Rows')::bigint) FROM p, "
                       "jsonb_path_query(p.j, 'strict $.**') n WHERE jsonb_typeof(n) = 'object' AND n->>'Node Type' "
                       "LIKE '%Scan%'")
                .at(0);
        return {std::stol(r[0].value_or("0")), std::stol(r[1].value_or("0")), nFor != std::string::npos};
    }
    // The rows the server reads for a block: a cursor's declaration reads the rows of the blocks
    // fetched from it after, its reads shared among them.
    long nRowsRead(const std::string& sStatement) {
        const stReads st = stRowsRead(sStatement);
        return st.bCursor && st.nGiven > BLOCK ? st.nRead * BLOCK / st.nGiven : st.nRead;
    }

    // Every SELECT of the table the access sent since the log began, as the server ran it: each must
    // have read at most nMost rows (printed, with what the test did, for the reader of its output).
    void ExpectEachSelectReadAtMost(CNADataAccess* pclAccess, const pgsandbox::CStatementLog& clLog,
                                    const std::string& sTable, const char* pszWhat, long nMost) {
        const long nPid = nBackendPid(pclAccess);
        WaitLogged(pclAccess, clLog, nPid);
        for (const std::string& sSelect : Sent(clLog, nPid, "FROM \"" + sTable + "\"")) {
            const long nRead = nRowsRead(sSelect);
            std::printf("%s, %s: a block read %ld rows\n", sTable.c_str(), pszWhat, nRead);
            EXPECT_LE(nRead, nMost) << sSelect;
        }
    }

    // A cursor lives through the reads of a slow or loaded machine: declared again from the browse's
    // place, as it is after a second to show other sessions' writes, it would read its rows again
    // under the counts of these tests.
    void SetUp() override {
        SeekServerTest::SetUp();
        CPSQLStatementSQL::s_dCursorLifeFloor = std::chrono::hours(24);
        m_clServer.Run(
            "CREATE OR REPLACE FUNCTION pg_temp.kx_i76_explain(q text, s text) RETURNS jsonb LANGUAGE plpgsql AS $$ "
            "DECLARE p json; BEGIN IF s <> '' THEN EXECUTE s; END IF; EXECUTE 'EXPLAIN (ANALYZE, FORMAT JSON) ' || q "
            "INTO p; RETURN p::jsonb; END $$");
    }
    void TearDown() override {
        CPSQLStatementSQL::s_dCursorLifeFloor = CPSQLStatementSQL::CURSOR_LIFE_FLOOR;
        SeekServerTest::TearDown();
    }

    // The last SELECT of the table the access's session sent since the log was marked.
    std::string sLastSelect(CNADataAccess* pclAccess, const pgsandbox::CStatementLog& clLog, const char* pszTable) {
        const long nPid = nBackendPid(pclAccess);
        WaitLogged(pclAccess, clLog, nPid);
        const std::vector<std::string> aSelects = Sent(clLog, nPid, std::string("FROM \"") + pszTable + "\"");
        if (aSelects.empty()) {
            ADD_FAILURE() << "no SELECT of " << pszTable << " logged";
            return "";
        }
        return aSelects.back();
    }

    // The values of the item read moving n rows in a direction from where the browse stands.
    std::vector<std::string> Read(CNADataAccess* pclAccess, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                                  int n, const wchar_t* pszA, const wchar_t* pszB) {
        std::vector<std::string> a;
        a.push_back(sOf(wsValue(pclAccess, pszA) + L"/" + wsValue(pclAccess, pszB)));
        for (int i = 1; i < n; i++) {
            if (bRead(pclAccess, pszItem, eDirection) != 1 || bOut(pclAccess, pszItem)) break;
            a.push_back(sOf(wsValue(pclAccess, pszA) + L"/" + wsValue(pclAccess, pszB)));
        }
        return a;
    }
    std::vector<std::string> Peer(const std::string& sSQL) {
        std::vector<std::string> a;
        for (const pgtest::Row& r : m_clServer.Query(sSQL)) a.push_back(r[0].value_or("<NULL>"));
        return a;
    }

    pgtest::CPgSession m_clServer;
};

// Along the primary key (emp, from_date), every column NOT NULL: from employee 90000 forward, from
// employee 90000 backward, and under a filter of employees 89000 to 98999.
TEST_F(BrowseIndexBoundServerTest, CompositeKeyBlocksReadAFewBlocksWorth) {
    KX_REQUIRE_PG_SERVER();
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const std::string sRow = "emp || '/' || to_char(from_date, 'YYYYMMDD')";
    struct stCase {
        const char* pszName;
        eNA_PARSEDIRECTION eDirection;
        bool bFilter;
        const char* pszPeer;  // psql's rows for the same place
    } astCases[] = {
        {"forward", NA_PARSE_NEXT, false, "WHERE emp >= 90000 ORDER BY emp, from_date"},
        {"backward", NA_PARSE_PREVIOUS, false,
         "WHERE (emp, from_date) <= (90000, '1990-01-01') ORDER BY emp DESC, from_date DESC"},
        {"under a filter", NA_PARSE_NEXT, true, "WHERE emp BETWEEN 89000 AND 98999 ORDER BY emp, from_date"},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        CNADataAccess* pclAccess = pclOpen(wsOf(SALARIES).c_str(), wsOptions);
        ASSERT_NE(pclAccess, nullptr);
        pgsandbox::CStatementLog clLog;
        if (st.bFilter) {
            const CAny clLow = clFirstPart(89000), clHigh = clFirstPart(98999);
            ASSERT_EQ(pclAccess->bHFiltre(SALARIES_KEY, &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
            ASSERT_EQ(bFirst(pclAccess, SALARIES_KEY), 1) << sError();
        } else {
            ASSERT_EQ(bSeek(pclAccess, SALARIES_KEY, clFirstPart(90000), 1), 1) << sError();
        }
        const std::vector<std::string> aRead =
            Read(pclAccess, SALARIES_KEY, st.eDirection, 4 * BLOCK - 50, L"emp", L"from_date");
        EXPECT_EQ(aRead, Peer("SELECT " + sRow + " FROM " + SALARIES + " " + st.pszPeer + " LIMIT " +
                              std::to_string(aRead.size())));
        const std::string sSelect = sLastSelect(pclAccess, clLog, SALARIES);
        const long nRead = nRowsRead(sSelect);
        std::printf("%s, %s: the block read %ld rows\n", SALARIES, st.pszName, nRead);
        EXPECT_LE(nRead, FEW_BLOCKS) << sSelect;
        Release(pclAccess);
    }
}

// Along amount, which holds NULL in one row in twenty, and an index of its own: at 90 % of its
// values forward and backward, and under a filter there, the block reads a few blocks' worth.
// Past its last value come its NULLs, ordered by the key, read by blocks of their own through the
// key's index: each reads the rows of the key's order until a block of NULLs is found, twenty rows
// a NULL here (an index of the item alone keeps no order among its NULLs; one of the item and the
// key would read them a block at a time).
TEST_F(BrowseIndexBoundServerTest, NullableItemBlocksReadAFewBlocksWorth) {
    KX_REQUIRE_PG_SERVER();
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const std::string sRow = "coalesce(amount::text, '<NULL>') || '/' || id";
    const std::string sOrder = " ORDER BY amount, id";
    // The value at 90 % of the rows, and the last value.
    const int nNinety = std::stoi(m_clServer.sValue(std::string("SELECT amount FROM ") + AMOUNTS + sOrder + " OFFSET " +
                                                    std::to_string(ROWS * 9 / 10) + " LIMIT 1"));
    const int nLast = std::stoi(m_clServer.sValue(std::string("SELECT max(amount) FROM ") + AMOUNTS));
    struct stCase {
        const char* pszName;
        int nSought;
        eNA_PARSEDIRECTION eDirection;
        bool bFilter;
        std::string sPeer;
        long nMostRead;
    } astCases[] = {
        {"forward", nNinety, NA_PARSE_NEXT, false,
         "WHERE amount >= " + std::to_string(nNinety) + " OR amount IS NULL" + sOrder, FEW_BLOCKS},
        {"backward", nNinety, NA_PARSE_PREVIOUS, false,
         "WHERE (amount, id) <= (" + std::to_string(nNinety) + ", (SELECT min(id) FROM " + AMOUNTS +
             " WHERE amount = " + std::to_string(nNinety) + ")) ORDER BY amount DESC, id DESC",
         FEW_BLOCKS},
        {"under a filter", nNinety, NA_PARSE_NEXT, true,
         "WHERE amount BETWEEN " + std::to_string(nNinety) + " AND " + std::to_string(nNinety + 2000) + sOrder,
         FEW_BLOCKS},
        // Into the NULLs and through three of their blocks: twenty rows of the key's order a NULL.
        {"into the NULLs", nLast, NA_PARSE_NEXT, false,
         "WHERE amount >= " + std::to_string(nLast) + " OR amount IS NULL" + sOrder, 2 * 20 * BLOCK},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        CNADataAccess* pclAccess = pclOpen(wsOf(AMOUNTS).c_str(), wsOptions);
        ASSERT_NE(pclAccess, nullptr);
        pgsandbox::CStatementLog clLog;
        if (st.bFilter) {
            const CAny clLow = clInt(st.nSought), clHigh = clInt(st.nSought + 2000);
            ASSERT_EQ(pclAccess->bHFiltre(L"amount", &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
            ASSERT_EQ(bFirst(pclAccess, L"amount"), 1) << sError();
        } else {
            ASSERT_EQ(bSeek(pclAccess, L"amount", clInt(st.nSought)), 1) << sError();
        }
        const std::vector<std::string> aRead =
            Read(pclAccess, L"amount", st.eDirection, 4 * BLOCK - 50, L"amount", L"id");
        EXPECT_EQ(aRead, Peer("SELECT " + sRow + " FROM " + AMOUNTS + " " + st.sPeer + " LIMIT " +
                              std::to_string(aRead.size())));
        const std::string sSelect = sLastSelect(pclAccess, clLog, AMOUNTS);
        const long nRead = nRowsRead(sSelect);
        std::printf("%s, %s: the block read %ld rows\n", AMOUNTS, st.pszName, nRead);
        EXPECT_LE(nRead, st.nMostRead) << sSelect;
        Release(pclAccess);
    }
}

// Along an item of a few values, each held by a fifth of the rows, with an index of its own: the
// browse's order puts the key after the item, which that index does not hold, so a block inside a
// value would read every row of the value (200,000) for the server to sort them by the key, and a
// browse through the table each value's rows once a block: quadratic in the rows of a value. A block
// that keeps to the value's rows past the last one read goes by the key's index, the rows past the
// value left to a block of their own: after a seek of a value, forward inside it and backward into
// the value before it, from either end of the table, and under a filter from either end (the
// filter's bound beside the block). The same along an item that holds NULL in a fifth of its rows,
// whose NULLs come last forward and first backward.
TEST_F(BrowseIndexBoundServerTest, LargeGroupBlocksReadAFewBlocksWorth) {
    KX_REQUIRE_PG_SERVER();
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    enum eStart { SEEK, END, FILTER };
    for (const char* pszTable : {STATES, NULLABLE_STATES}) {
        const std::string sTable(pszTable);
        struct stCase {
            const char* pszName;
            eNA_PARSEDIRECTION eDirection;
            eStart eFrom;
            std::string sPeer;  // psql's rows for the same place
        } astCases[] = {
            {"forward after a seek", NA_PARSE_NEXT, SEEK, "WHERE state >= 2 OR state IS NULL ORDER BY state, id"},
            // Backward from the value's first row: into the value before it.
            {"backward after a seek", NA_PARSE_PREVIOUS, SEEK,
             "WHERE (state, id) <= (2, (SELECT min(id) FROM " + sTable +
                 " WHERE state = 2)) ORDER BY state DESC, id DESC"},
            {"forward from the first row", NA_PARSE_NEXT, END, "ORDER BY state, id"},
            {"backward from the last row", NA_PARSE_PREVIOUS, END, "ORDER BY state DESC, id DESC"},
            {"forward under a filter", NA_PARSE_NEXT, FILTER, "WHERE state BETWEEN 1 AND 3 ORDER BY state, id"},
            {"backward under a filter", NA_PARSE_PREVIOUS, FILTER,
             "WHERE state BETWEEN 1 AND 3 ORDER BY state DESC, id DESC"},
        };
        for (const stCase& st : astCases) {
            SCOPED_TRACE(sTable + ", " + st.pszName);
            CNADataAccess* pclAccess = pclOpen(wsOf(pszTable).c_str(), wsOptions);
            ASSERT_NE(pclAccess, nullptr);
            pgsandbox::CStatementLog clLog;
            if (st.eFrom == SEEK) {
                ASSERT_EQ(bSeek(pclAccess, L"state", clInt(2)), 1) << sError();
            } else {
                if (st.eFrom == FILTER) {
                    const CAny clLow = clInt(1), clHigh = clInt(3);
                    ASSERT_EQ(pclAccess->bHFiltre(L"state", &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
                }
                const int bStart =
                    bRead(pclAccess, L"state", st.eDirection == NA_PARSE_NEXT ? NA_PARSE_FIRST : NA_PARSE_LAST);
                ASSERT_EQ(bStart, 1) << sError();
            }
            const std::vector<std::string> aRead =
                Read(pclAccess, L"state", st.eDirection, 4 * BLOCK - 50, L"state", L"id");
            EXPECT_EQ(aRead, Peer("SELECT coalesce(state::text, '<NULL>') || '/' || id FROM " + sTable + " " +
                                  st.sPeer + " LIMIT " + std::to_string(aRead.size())));
            const std::string sSelect = sLastSelect(pclAccess, clLog, pszTable);
            const long nRead = nRowsRead(sSelect);
            std::printf("%s, %s: the block read %ld rows\n", pszTable, st.pszName, nRead);
            EXPECT_LE(nRead, FEW_BLOCKS) << sSelect;
            Release(pclAccess);
        }
    }
}

// Through every value of a table of four values and NULL, 6,000 rows each, forward and backward,
// after a seek and under a filter: every row once, in psql's order, and every block reading about a
// block's worth of rows but where the browse comes into a value otherwise than from the value before
// it: its first block, ordered by the item (the server cannot know where the value starts along the
// key without reading its rows), the rows past the value a seek found (the host's search goes on
// past it), and backward the values after the NULLs. A block inside a value keeps to it, and past a
// value of many rows the next value is asked for first, its rows then read along the key, so that
// the block that reaches a value reads no more than the others. Past the last value, forward, the
// values past it are none and the NULLs follow, read along the key (none where a filter holds none:
// the server would read the whole table for them); backward the NULLs come first, the browse's first
// block ordered by the item reading them all, the others along the key.
TEST_F(BrowseIndexBoundServerTest, EachValueReadWholeOnceAtMost) {
    KX_REQUIRE_PG_SERVER();
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const std::string sTable(SMALL_STATES);
    enum eStart { SEEK, END, FILTER };
    struct stCase {
        const char* pszName;
        eNA_PARSEDIRECTION eDirection;
        eStart eFrom;
        int nValues;        // the values it comes into otherwise than from the value before, the NULLs too
        std::string sPeer;  // psql's rows for the same place
    } astCases[] = {
        {"forward from the first row", NA_PARSE_NEXT, END, 1, "ORDER BY state, id"},
        {"backward from the last row", NA_PARSE_PREVIOUS, END, 2, "ORDER BY state DESC, id DESC"},
        {"forward after a seek", NA_PARSE_NEXT, SEEK, 1, "WHERE state >= 2 OR state IS NULL ORDER BY state, id"},
        {"backward after a seek", NA_PARSE_PREVIOUS, SEEK, 1, "WHERE state <= 2 ORDER BY state DESC, id DESC"},
        {"forward under a filter", NA_PARSE_NEXT, FILTER, 1, "WHERE state BETWEEN 2 AND 4 ORDER BY state, id"},
        {"backward under a filter", NA_PARSE_PREVIOUS, FILTER, 1,
         "WHERE state BETWEEN 2 AND 4 ORDER BY state DESC, id DESC"},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        CNADataAccess* pclAccess = pclOpen(wsOf(SMALL_STATES).c_str(), wsOptions);
        ASSERT_NE(pclAccess, nullptr);
        pgsandbox::CStatementLog clLog;
        if (st.eFrom == SEEK) {
            // Backward from the value's last row.
            ASSERT_EQ(bSeek(pclAccess, L"state", clInt(2), 0, st.eDirection == NA_PARSE_NEXT), 1) << sError();
        } else {
            if (st.eFrom == FILTER) {
                const CAny clLow = clInt(2), clHigh = clInt(4);
                ASSERT_EQ(pclAccess->bHFiltre(L"state", &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
            }
            const int bStart =
                bRead(pclAccess, L"state", st.eDirection == NA_PARSE_NEXT ? NA_PARSE_FIRST : NA_PARSE_LAST);
            ASSERT_EQ(bStart, 1) << sError();
        }
        const std::vector<std::string> aRead =
            Read(pclAccess, L"state", st.eDirection, SMALL_ROWS + 1, L"state", L"id");
        EXPECT_EQ(aRead, Peer("SELECT coalesce(state::text, '<NULL>') || '/' || id FROM " + sTable + " " + st.sPeer));
        const long nPid = nBackendPid(pclAccess);
        WaitLogged(pclAccess, clLog, nPid);
        const std::vector<std::string> aSelects = Sent(clLog, nPid, "FROM \"" + sTable + "\"");
        // The SELECTs that read half a value's rows or more, and the most any other read.
        int nWhole = 0;
        long nMostOther = 0;
        for (const std::string& sSelect : aSelects) {
            const long nRead = nRowsRead(sSelect);
            if (nRead >= SMALL_VALUE_ROWS / 2)
                nWhole++;
            else
                nMostOther = std::max(nMostOther, nRead);
        }
        std::printf("%s, %s: %zu blocks, %d of them read a value whole, the others at most %ld rows\n", SMALL_STATES,
                    st.pszName, aSelects.size(), nWhole, nMostOther);
        EXPECT_LE(nWhole, st.nValues);
        EXPECT_LE(nMostOther, FEW_BLOCKS);
        Release(pclAccess);
    }
}

// A value of many rows followed by a thousand values of a few rows each, then another value of many
// rows, read through forward and backward, alone and under a filter that leaves the last value out:
// every row once, in psql's order, with about one SELECT a block (the next value asked for past a
// value of many rows costs no SELECT a value of few rows), and the large values' rows read whole
// only where the browse starts in one, or comes to one from values of few rows (the block that
// reaches it, whose rows lie in several values, and the one after it).
TEST_F(BrowseIndexBoundServerTest, FewRowsAValueCostNoSelectAValue) {
    KX_REQUIRE_PG_SERVER();
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const std::string sTable(SKEWED_STATES);
    struct stCase {
        const char* pszName;
        eNA_PARSEDIRECTION eDirection;
        bool bFilter;
        std::string sPeer;  // psql's rows for the same place
    } astCases[] = {
        {"forward", NA_PARSE_NEXT, false, "ORDER BY state, id"},
        {"backward", NA_PARSE_PREVIOUS, false, "ORDER BY state DESC, id DESC"},
        {"forward under a filter", NA_PARSE_NEXT, true, "WHERE state BETWEEN 0 AND 4999 ORDER BY state, id"},
        {"backward under a filter", NA_PARSE_PREVIOUS, true,
         "WHERE state BETWEEN 0 AND 4999 ORDER BY state DESC, id DESC"},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        CNADataAccess* pclAccess = pclOpen(wsOf(SKEWED_STATES).c_str(), wsOptions);
        ASSERT_NE(pclAccess, nullptr);
        pgsandbox::CStatementLog clLog;
        if (st.bFilter) {
            const CAny clLow = clInt(0), clHigh = clInt(4999);
            ASSERT_EQ(pclAccess->bHFiltre(L"state", &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
        }
        const int bStart = bRead(pclAccess, L"state", st.eDirection == NA_PARSE_NEXT ? NA_PARSE_FIRST : NA_PARSE_LAST);
        ASSERT_EQ(bStart, 1) << sError();
        const std::vector<std::string> aRead =
            Read(pclAccess, L"state", st.eDirection, SMALL_ROWS + 1, L"state", L"id");
        const std::vector<std::string> aPeer = Peer("SELECT state || '/' || id FROM " + sTable + " " + st.sPeer);
        EXPECT_EQ(aRead, aPeer);
        const long nPid = nBackendPid(pclAccess);
        WaitLogged(pclAccess, clLog, nPid);
        const std::vector<std::string> aSelects = Sent(clLog, nPid, "FROM \"" + sTable + "\"");
        int nWhole = 0;
        for (const std::string& sSelect : aSelects)
            if (nRowsRead(sSelect) >= SMALL_ROWS / 8) nWhole++;
        std::printf("%s, %s: %zu rows, %zu SELECTs, %d of them read a large value whole\n", SKEWED_STATES, st.pszName,
                    aRead.size(), aSelects.size(), nWhole);
        EXPECT_LE(aSelects.size(), aPeer.size() / BLOCK + 10);
        EXPECT_LE(nWhole, 3);
        Release(pclAccess);
    }
}

// 2,000 rows read after a seek of the first value, along the composite key and along the nullable
// item: one SELECT for the rows of the value, then one a block, none thrown away (a block sent ahead
// that misses, a NULL group read before its turn), and each reading a few blocks' worth; the rows
// are psql's.
TEST_F(BrowseIndexBoundServerTest, ReadAfterSeekAtTheStartSendsOneSelectABlock) {
    KX_REQUIRE_PG_SERVER();
    constexpr int READ = 2000;
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const int nFirstAmount = std::stoi(m_clServer.sValue(std::string("SELECT min(amount) FROM ") + AMOUNTS));
    struct stCase {
        const char* pszTable;
        const wchar_t* pszItem;
        CAny clValue;
        int nMode;
        const wchar_t* pszA;
        const wchar_t* pszB;
        std::string sPeer;
    } astCases[] = {
        {SALARIES, SALARIES_KEY, clFirstPart(0), 1, L"emp", L"from_date",
         "SELECT emp || '/' || to_char(from_date, 'YYYYMMDD') FROM " + std::string(SALARIES) +
             " ORDER BY emp, from_date"},
        {AMOUNTS, L"amount", clInt(nFirstAmount), 0, L"amount", L"id",
         "SELECT amount || '/' || id FROM " + std::string(AMOUNTS) +
             " WHERE amount >= " + std::to_string(nFirstAmount) + " ORDER BY amount, id"},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszTable);
        CNADataAccess* pclAccess = pclOpen(wsOf(st.pszTable).c_str(), wsOptions);
        ASSERT_NE(pclAccess, nullptr);
        pgsandbox::CStatementLog clLog;
        const uint64_t nDiscarded = CPSQLPrefetch::s_nDiscarded;
        ASSERT_EQ(bSeek(pclAccess, st.pszItem, st.clValue, st.nMode), 1) << sError();
        const std::vector<std::string> aRead = Read(pclAccess, st.pszItem, NA_PARSE_NEXT, READ, st.pszA, st.pszB);
        // Counted before the log's marker, which reads off the block still ahead.
        const uint64_t nThrownAway = CPSQLPrefetch::s_nDiscarded - nDiscarded;
        EXPECT_EQ(aRead, Peer(st.sPeer + " LIMIT " + std::to_string(READ)));
        const long nPid = nBackendPid(pclAccess);
        WaitLogged(pclAccess, clLog, nPid);
        const std::vector<std::string> aSelects = Sent(clLog, nPid, std::string("FROM \"") + st.pszTable + "\"");
        EXPECT_EQ(nThrownAway, 0u);
        // The rows of the value sought, the blocks after them, the one sent ahead past the last.
        EXPECT_LE(aSelects.size(), static_cast<size_t>(2 + READ / BLOCK));
        for (const std::string& sSelect : aSelects) EXPECT_LE(nRowsRead(sSelect), FEW_BLOCKS) << sSelect;
        Release(pclAccess);
    }
}

// Back from the first NULL of amount that a seek of NULL found: the NULLs before it along the key,
// none, then the values before the NULLs, the largest first. The seek's part holds the NULLs alone:
// past the NULLs before the record there is no value of that part to read (a SELECT of its values
// and its NULLs at once, which can hold no row, makes the server read the whole table along the
// key), and the browse goes on with the part after it.
TEST_F(BrowseIndexBoundServerTest, BackFromTheFirstNullSoughtReadsAFewBlocksWorth) {
    KX_REQUIRE_PG_SERVER();
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    CNADataAccess* pclAccess = pclOpen(wsOf(AMOUNTS).c_str(), wsOptions);
    ASSERT_NE(pclAccess, nullptr);
    pgsandbox::CStatementLog clLog;
    CAny clNull = clInt(0);
    clNull.SetNull(1);
    ASSERT_EQ(bSeek(pclAccess, L"amount", clNull), 1) << sError();
    const std::vector<std::string> aRead = Read(pclAccess, L"amount", NA_PARSE_PREVIOUS, BLOCK + 50, L"amount", L"id");
    const std::string sTable(AMOUNTS);
    EXPECT_EQ(aRead, Peer("(SELECT '<NULL>/' || min(id) FROM " + sTable +
                          " WHERE amount IS NULL) UNION ALL (SELECT amount || '/' || id FROM " + sTable +
                          " WHERE amount IS NOT NULL ORDER BY amount DESC, id DESC LIMIT " +
                          std::to_string(BLOCK + 49) + ")"));
    // The NULLs read along the key: twenty rows a NULL.
    ExpectEachSelectReadAtMost(pclAccess, clLog, sTable, "back from the first NULL", 2 * 20 * BLOCK);
    Release(pclAccess);
}

// A seek of the last value of amount, read on into the NULLs past it and back: the same rows in
// reverse. Back from the first NULL come the values of the seek's part (past the value) from the
// largest, none but the value's own here: the block that reads them must stop at the value, not
// read every row below it. Written as the values (IS NOT NULL) of a part that kept its NULLs
// ("amount" > value OR "amount" IS NULL), the block's condition gave the server no bound on the
// item's index, and it read the whole table for no row.
TEST_F(BrowseIndexBoundServerTest, BackFromTheNullsPastASoughtValueReadsAFewBlocksWorth) {
    KX_REQUIRE_PG_SERVER();
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const int nLast = std::stoi(m_clServer.sValue(std::string("SELECT max(amount) FROM ") + AMOUNTS));
    CNADataAccess* pclAccess = pclOpen(wsOf(AMOUNTS).c_str(), wsOptions);
    ASSERT_NE(pclAccess, nullptr);
    pgsandbox::CStatementLog clLog;
    ASSERT_EQ(bSeek(pclAccess, L"amount", clInt(nLast)), 1) << sError();
    const std::vector<std::string> aForward = Read(pclAccess, L"amount", NA_PARSE_NEXT, 20, L"amount", L"id");
    EXPECT_EQ(aForward,
              Peer("SELECT coalesce(amount::text, '<NULL>') || '/' || id FROM " + std::string(AMOUNTS) +
                   " WHERE amount >= " + std::to_string(nLast) + " OR amount IS NULL ORDER BY amount, id LIMIT 20"));
    const std::vector<std::string> aBack = Read(pclAccess, L"amount", NA_PARSE_PREVIOUS, 20, L"amount", L"id");
    EXPECT_EQ(aBack, std::vector<std::string>(aForward.rbegin(), aForward.rend()));
    // The NULLs read along the key: twenty rows a NULL.
    ExpectEachSelectReadAtMost(pclAccess, clLog, AMOUNTS, "back from the NULLs past the last value", 2 * 20 * BLOCK);
    Release(pclAccess);
}

// Backward from the last record along amount, whose NULLs come first that way, and forward from its
// first record, in a table keyed by two columns, with the index of the item and the key that
// docs/reference.md advises: the first block is ordered by the item and the key alone (ordered by
// every column, the index would not serve it, and the server would read and sort every NULL, 50,000
// here), and each block reads about its own rows through that index, the NULLs' blocks too, so that
// the server reads about the rows given in all.
TEST_F(BrowseIndexBoundServerTest, LastAlongNullableItemReadsAFewBlocksWorth) {
    KX_REQUIRE_PG_SERVER();
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const std::string sRow = "SELECT order_id || '/' || line_no FROM " + std::string(LINES);
    struct stCase {
        const char* pszName;
        eNA_PARSEDIRECTION eStart;
        std::string sPeer;
        const char* pszFirstBlock;  // the first block's order
    } astCases[] = {
        {"from the last record", NA_PARSE_LAST, " ORDER BY amount DESC NULLS FIRST, order_id DESC, line_no DESC",
         " ORDER BY \"amount\" DESC,\"order_id\" DESC,\"line_no\" DESC LIMIT "},
        {"from the first record", NA_PARSE_FIRST, " ORDER BY amount, order_id, line_no",
         " ORDER BY \"amount\",\"order_id\",\"line_no\" LIMIT "},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        CNADataAccess* pclAccess = pclOpen(wsOf(LINES).c_str(), wsOptions);
        ASSERT_NE(pclAccess, nullptr);
        pgsandbox::CStatementLog clLog;
        ASSERT_EQ(bRead(pclAccess, L"amount", st.eStart), 1) << sError();
        const std::vector<std::string> aRead =
            Read(pclAccess, L"amount", st.eStart == NA_PARSE_LAST ? NA_PARSE_PREVIOUS : NA_PARSE_NEXT, 2 * BLOCK + 50,
                 L"order_id", L"line_no");
        EXPECT_EQ(aRead, Peer(sRow + st.sPeer + " LIMIT " + std::to_string(aRead.size())));
        const long nPid = nBackendPid(pclAccess);
        WaitLogged(pclAccess, clLog, nPid);
        const std::vector<std::string> aSelects = Sent(clLog, nPid, "FROM \"" + std::string(LINES) + "\"");
        ASSERT_FALSE(aSelects.empty());
        EXPECT_NE(aSelects.front().find(st.pszFirstBlock), std::string::npos) << aSelects.front();
        ExpectEachSelectReadAtMost(pclAccess, clLog, LINES, st.pszName, FEW_BLOCKS);
        // In all, about the rows given: a cursor held past its transaction reads every row it
        // holds when it is declared, however few of them the browse then takes.
        long nReadAll = 0;
        for (const std::string& sStatement : aSelects) nReadAll += stRowsRead(sStatement).nRead;
        std::printf("%s, %s: %zu rows given, %ld read in all\n", LINES, st.pszName, aRead.size(), nReadAll);
        EXPECT_LE(nReadAll, 3 * static_cast<long>(aRead.size()));
        Release(pclAccess);
    }
}

// A seek of a prefix of a text key in a linguistic collation, then the rows of the prefix and a block
// past them, and back from its first row: the prefix's rows, then those after the prefix that do not
// start with it, in the server's order, and before the prefix going back. Every SELECT must read
// about the prefix's rows and a few blocks' worth, not the rows before the prefix nor those after it
// (940,000 before "kf0"): a LIKE alone the server cannot bound in a collation other than "C" (it
// reads through the table for it, along the item's index, even beside an index of the item with
// text_pattern_ops, which docs/reference.md advises): the least and the greatest key holding the
// prefix, which that index finds, bound each block.
TEST_F(BrowseIndexBoundServerTest, PrefixSeekReadsThePrefixRowsOnly) {
    KX_REQUIRE_PG_SERVER();
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const std::string sTable(WORDS);
    const std::string sRow = "SELECT k || '/' || id FROM " + sTable;
    std::vector<std::string> aPrefix = Peer(sRow + " WHERE k LIKE 'kf0%' ORDER BY k");
    ASSERT_GT(aPrefix.size(), static_cast<size_t>(BLOCK));
    // The prefix's rows found through either index, or both, and a few blocks' worth.
    const long nMostRead = 3 * static_cast<long>(aPrefix.size()) + FEW_BLOCKS;
    // With the automatic block size too, whose blocks past the first hold a megabyte of rows: the
    // first block past the prefix, where the host stops reading, holds no more than the first one.
    struct stCase {
        const char* pszName;
        eNA_PARSEDIRECTION eDirection;
        std::vector<std::string> aPeer;
        bool bAutomatic;
    } astCases[] = {
        {"forward", NA_PARSE_NEXT, aPrefix, false},
        {"backward", NA_PARSE_PREVIOUS, {aPrefix.front()}, false},
        {"forward, automatic blocks", NA_PARSE_NEXT, aPrefix, true},
    };
    for (const std::string& s : Peer(sRow + " WHERE k > 'kf0' AND k NOT LIKE 'kf0%' ORDER BY k LIMIT 50")) {
        astCases[0].aPeer.push_back(s);
        astCases[2].aPeer.push_back(s);
    }
    for (const std::string& s : Peer(sRow + " WHERE k < 'kf0' ORDER BY k DESC LIMIT 50"))
        astCases[1].aPeer.push_back(s);
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        CNADataAccess* pclAccess = pclOpen(wsOf(WORDS).c_str(), st.bAutomatic ? L"KX Cache Size=-2;" : wsOptions);
        ASSERT_NE(pclAccess, nullptr);
        pgsandbox::CStatementLog clLog;
        ASSERT_EQ(bSeek(pclAccess, L"k", Text(L"kf0"), 1), 1) << sError();
        const std::vector<std::string> aRead =
            Read(pclAccess, L"k", st.eDirection, static_cast<int>(st.aPeer.size()), L"k", L"id");
        EXPECT_EQ(aRead, st.aPeer);
        ExpectEachSelectReadAtMost(pclAccess, clLog, sTable, (std::string(st.pszName) + " after a prefix seek").c_str(),
                                   nMostRead);
        Release(pclAccess);
    }
}

// Along the key of a table of 24 partitions, from the first row and after a seek at 90 %: a key the
// server keeps unique across the partitions designates a row alone, so that the browse goes on from
// a block's last row with one SELECT, no count of the rows that share its key nor the same SELECT
// again after it; and the blocks after the first ones run as a statement the connection prepared
// once (planned over every partition at each run as text, they cost the server more than their
// rows). Each reads about its own rows; the rows are psql's.
TEST_F(BrowseIndexBoundServerTest, PartitionedTableOneSelectABlockPrepared) {
    KX_REQUIRE_PG_SERVER();
    constexpr int READ = 2000;
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const std::wstring wsKey = wsOf(EVENTS) + L"_pkey";
    const std::string sRow = "SELECT id || '/' || device FROM " + std::string(EVENTS);
    const int64_t llNinety = ROWS * 9 / 10;
    struct stCase {
        const char* pszName;
        bool bSeek;
        std::string sPeer;
    } astCases[] = {
        {"from the first row", false, " ORDER BY id, created"},
        {"after a seek", true, " WHERE id >= " + std::to_string(llNinety) + " ORDER BY id, created"},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        CNADataAccess* pclAccess = pclOpen(wsOf(EVENTS).c_str(), wsOptions);
        ASSERT_NE(pclAccess, nullptr);
        pgsandbox::CStatementLog clLog;
        if (st.bSeek) {
            // The key's first part as the host hands it over: its bytes.
            CAny clId;
            clId.SetBIN(reinterpret_cast<const unsigned char*>(&llNinety), sizeof(llNinety));
            ASSERT_EQ(bSeek(pclAccess, wsKey.c_str(), clId, 1), 1) << sError();
        } else {
            ASSERT_EQ(bFirst(pclAccess, wsKey.c_str()), 1) << sError();
        }
        const std::vector<std::string> aRead = Read(pclAccess, wsKey.c_str(), NA_PARSE_NEXT, READ, L"id", L"device");
        EXPECT_EQ(aRead, Peer(sRow + st.sPeer + " LIMIT " + std::to_string(READ)));
        const long nPid = nBackendPid(pclAccess);
        WaitLogged(pclAccess, clLog, nPid);
        int nSelects = 0, nPrepared = 0, nCounts = 0;
        for (const pgsandbox::CStatementLog::stStatement& stRun : clLog.Executions(nPid)) {
            if (stRun.sText.find("FROM \"" + std::string(EVENTS) + "\"") == std::string::npos) continue;
            if (stRun.sText.find("COUNT(") != std::string::npos) {
                nCounts++;
                continue;
            }
            nSelects++;
            if (!stRun.sPrepared.empty()) nPrepared++;
            EXPECT_LE(nRowsRead(stRun.sText), FEW_BLOCKS) << stRun.sText;
        }
        std::printf("%s, %s: %d SELECTs, %d of them prepared, %d counts\n", EVENTS, st.pszName, nSelects, nPrepared,
                    nCounts);
        EXPECT_EQ(nCounts, 0);
        // The block of the rows sought, the blocks after it, the one sent ahead past the last.
        EXPECT_LE(nSelects, 2 + READ / BLOCK);
        // The first blocks of the browse's shape run as text, once or twice, then it is prepared.
        EXPECT_GE(nPrepared, nSelects - 3);
        Release(pclAccess);
    }
}

// Along an item of two hundred values of 5,000 rows each, whose index holds the item alone (no index
// of the item and the key): a block kept to a value would read the rest of the value's rows to sort
// them by the key, or read along the key the rows of every value for the few of this one (20,000 rows
// for a block of 100 here), at every block. The rest of the value is read once into a cursor, which
// the blocks are fetched from: after a seek, forward and backward through three values, the server
// reads a few rows for each row it gives (200 without the cursor), the value's first blocks alone
// reading more than a few blocks' worth (the server cannot tell where the value's rows lie along the
// key without reading them), and the rows are psql's.
TEST_F(BrowseIndexBoundServerTest, AValueOfManyRowsIsReadOnceWithoutAnIndexOfItemAndKey) {
    KX_REQUIRE_PG_SERVER();
    const int READ = 3 * KIND_ROWS;
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const std::string sTable(KINDS);
    struct stCase {
        const char* pszName;
        eNA_PARSEDIRECTION eDirection;
        std::string sPeer;
    } astCases[] = {
        {"forward", NA_PARSE_NEXT, "WHERE kind >= 100 ORDER BY kind, id"},
        {"backward", NA_PARSE_PREVIOUS, "WHERE kind <= 100 ORDER BY kind DESC, id DESC"},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        CNADataAccess* pclAccess = pclOpen(wsOf(KINDS).c_str(), wsOptions);
        ASSERT_NE(pclAccess, nullptr);
        pgsandbox::CStatementLog clLog;
        ASSERT_EQ(bSeek(pclAccess, L"kind", clInt(100), 0, st.eDirection == NA_PARSE_NEXT), 1) << sError();
        const std::vector<std::string> aRead = Read(pclAccess, L"kind", st.eDirection, READ, L"kind", L"id");
        EXPECT_EQ(aRead,
                  Peer("SELECT kind || '/' || id FROM " + sTable + " " + st.sPeer + " LIMIT " + std::to_string(READ)));
        const long nPid = nBackendPid(pclAccess);
        WaitLogged(pclAccess, clLog, nPid);
        long nReadAll = 0;
        int nCursors = 0, nMore = 0;
        for (const std::string& sStatement : Sent(clLog, nPid, "FROM \"" + sTable + "\"")) {
            const stReads stRead = stRowsRead(sStatement);
            nCursors += stRead.bCursor ? 1 : 0;
            nMore += nRowsRead(sStatement) > FEW_BLOCKS ? 1 : 0;
            nReadAll += stRead.nRead;
        }
        std::printf(
            "%s, %s: %zu rows, %d cursors, %d statements read more than %ld rows, about %ld rows read in "
            "all\n",
            KINDS, st.pszName, aRead.size(), nCursors, nMore, FEW_BLOCKS, nReadAll);
        EXPECT_GE(nCursors, 3);
        EXPECT_LE(nMore, 3 * 3);
        EXPECT_LE(nReadAll, 10 * READ);
        Release(pclAccess);
    }
}

// A value of 50,000 rows, one row in twenty along the key, without an index of item and key: a cursor
// of the working memory's rows would be read along the key through twenty rows for each it gives,
// or the value's rest sorted again at each cursor, as the server's estimate of the value decides.
// The cursor holds the rest of the value, which the item's index finds and the server sorts once.
TEST_F(BrowseIndexBoundServerTest, AValueOfTensOfThousandsIsSortedOnceIntoItsCursor) {
    KX_REQUIRE_PG_SERVER();
    const int READ = 2 * BIG_KIND_ROWS / 5;
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const std::string sTable(BIG_KINDS);
    struct stCase {
        const char* pszName;
        eNA_PARSEDIRECTION eDirection;
        std::string sPeer;
    } astCases[] = {
        {"forward", NA_PARSE_NEXT, "WHERE kind = 10 ORDER BY id"},
        {"backward", NA_PARSE_PREVIOUS, "WHERE kind = 10 ORDER BY id DESC"},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        CNADataAccess* pclAccess = pclOpen(wsOf(BIG_KINDS).c_str(), wsOptions);
        ASSERT_NE(pclAccess, nullptr);
        pgsandbox::CStatementLog clLog;
        ASSERT_EQ(bSeek(pclAccess, L"kind", clInt(10), 0, st.eDirection == NA_PARSE_NEXT), 1) << sError();
        const std::vector<std::string> aRead = Read(pclAccess, L"kind", st.eDirection, READ, L"kind", L"id");
        EXPECT_EQ(aRead,
                  Peer("SELECT kind || '/' || id FROM " + sTable + " " + st.sPeer + " LIMIT " + std::to_string(READ)));
        const long nPid = nBackendPid(pclAccess);
        WaitLogged(pclAccess, clLog, nPid);
        long nReadAll = 0;
        int nCursors = 0;
        for (const std::string& sStatement : Sent(clLog, nPid, "FROM \"" + sTable + "\"")) {
            const stReads stRead = stRowsRead(sStatement);
            nReadAll += stRead.nRead;
            if (!stRead.bCursor) continue;
            nCursors++;
            EXPECT_LE(nRowsRead(sStatement), FEW_BLOCKS) << sStatement;
        }
        std::printf("%s, %s: %zu rows, %d cursors, about %ld rows read in all\n", BIG_KINDS, st.pszName, aRead.size(),
                    nCursors, nReadAll);
        EXPECT_GE(nCursors, 1);
        // The value's rows through the item's index and the table (twice the value), and its first
        // blocks along the key.
        EXPECT_LE(nReadAll, 3 * BIG_KIND_ROWS);
        Release(pclAccess);
    }
}

// A prefix sought and read through its bounds while another session writes a key of it past the
// greatest one the seek found, and one before the least: the one past is read at the end of the
// prefix's rows, as the browse of an unbounded prefix reads it; the one before, behind the browse, is
// not. Both go.
TEST_F(BrowseIndexBoundServerTest, PrefixRowsWrittenPastItsBoundsAreRead) {
    KX_REQUIRE_PG_SERVER();
    const std::wstring wsOptions = L"KX Cache Size=" + std::to_wstring(BLOCK) + L";";
    const std::string sTable(WORDS);
    const std::string sRow = "SELECT k || '/' || id FROM " + sTable;
    std::vector<std::string> aPrefix = Peer(sRow + " WHERE k LIKE 'kf00%' ORDER BY k");
    ASSERT_GT(aPrefix.size(), static_cast<size_t>(BLOCK));
    CNADataAccess* pclAccess = pclOpen(wsOf(WORDS).c_str(), wsOptions);
    ASSERT_NE(pclAccess, nullptr);
    ASSERT_EQ(bSeek(pclAccess, L"k", Text(L"kf00"), 1), 1) << sError();
    std::vector<std::string> aRead = Read(pclAccess, L"k", NA_PARSE_NEXT, BLOCK + 10, L"k", L"id");
    m_clServer.Run("INSERT INTO " + sTable + " VALUES ('kf00zzzz', -1), ('kf00!', -2)");
    // On from the row the browse stands on (read again first), to one past the prefix's rows.
    const std::vector<std::string> aOn =
        Read(pclAccess, L"k", NA_PARSE_NEXT, static_cast<int>(aPrefix.size() - aRead.size()) + 2, L"k", L"id");
    aRead.insert(aRead.end(), aOn.begin() + 1, aOn.end());
    m_clServer.Run("DELETE FROM " + sTable + " WHERE id < 0");
    aPrefix.push_back("kf00zzzz/-1");
    EXPECT_EQ(aRead, aPrefix);
    Release(pclAccess);
}
}  // namespace
