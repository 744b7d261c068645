// The browse roads of tables people have, through the driver loaded as the host loads it (every item
// of every record read into a variant), against psql running the same ORDER BY in the same run
// (psql -A -t, its output thrown away), repetitions interleaved:
//   - along the key (id, created) of a table of 24 monthly partitions;
//   - along an item whose index holds the item alone, of groups of 10^2 and of 10^4 rows a value;
//   - a prefix sought in a text key of a linguistic collation (ICU en-US) with an index of the key
//     by text_pattern_ops, and the prefix's rows read (about 4,000 at 10^6 rows);
//   - the last record along a nullable item (a row in seven without a value) with an index of the
//     item and the key, and 2,000 rows read backward from it;
//   - the blocks sized by the record: along the key of narrow rows (two integers) and of wide ones
//     (a text of 1,000 bytes), with "KX Cache Size" -2 and 100;
//   - psql alone (SELECT 1): its start, connection and end, which each of its runs pays and the
//     driver's session does not (opened before the timing).
// Counters: statements_per_1000_rows, the SELECTs, cursor declarations and fetches the driver sent
// for 1,000 rows given (from the sandbox's statement log), and server_rows_read_per_row, the rows the server read for
// each row the driver gave (the tables' tuples read, from the server's statistics), and for the driver
// peak_rss_above_start_MiB. The tables are made by the benchmark when missing (kbr_*_<rows>), on the
// sandbox's server only unless KX_BENCH_REPLACE_TABLE=1 says otherwise.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/DriverSession.h"
#include "native/model/NAYFRecord.h"
#include "support/PgClient.h"
#include "tools/kxhost/DriverHost.h"
#include "variant/Any.h"

namespace {

constexpr long MILLION = 1000000;
constexpr long ROWS_READ = 2000;

enum eRoad : long {
    ROAD_PARTITIONED = 0,  // along the key of 24 partitions
    ROAD_GROUPS_100 = 1,   // along an item of 10^2 rows a value
    ROAD_GROUPS_10K = 2,   // along an item of 10^4 rows a value
    ROAD_PREFIX = 3,       // a prefix sought, its rows read
    ROAD_LAST = 4,         // from the last record back, along a nullable item
    ROAD_NARROW = 5,       // along the key, narrow rows
    ROAD_WIDE = 6,         // along the key, wide rows
    ROAD_NONE = 7,         // psql alone: its start, connection and end, which each of its runs pays
};

void Fail(const std::string& s) {
    fprintf(stderr, "BrowseRoads_bench: %s\n", s.c_str());
    exit(2);
}

std::string sTable(long nRoad, long nRows) {
    static const char* const s_apsz[] = {"kbr_events", "kbr_groups100", "kbr_groups10k", "kbr_words",
                                         "kbr_lines",  "kbr_narrow",    "kbr_wide",      "kbr_none"};
    return std::string(s_apsz[nRoad]) + "_" + std::to_string(nRows);
}

// The item the driver browses, and psql's ORDER BY for the same rows.
std::wstring wsItem(long nRoad, long nRows) {
    switch (nRoad) {
        case ROAD_PARTITIONED: {
            const std::string s = sTable(nRoad, nRows) + "_pkey";
            return std::wstring(s.begin(), s.end());
        }
        case ROAD_GROUPS_100:
        case ROAD_GROUPS_10K:
            return L"grp";
        case ROAD_PREFIX:
            return L"k";
        case ROAD_LAST:
            return L"shipped_at";
        default:
            return L"id";
    }
}
std::string sPeerSQL(long nRoad, long nRows) {
    const std::string sFrom = " FROM " + sTable(nRoad, nRows);
    switch (nRoad) {
        case ROAD_PARTITIONED:
            return "SELECT id, created, device, kind, payload" + sFrom + " ORDER BY id, created";
        case ROAD_GROUPS_100:
        case ROAD_GROUPS_10K:
            return "SELECT id, grp, note" + sFrom + " ORDER BY grp, id";
        case ROAD_PREFIX:
            return "SELECT k, id" + sFrom + " WHERE k LIKE 'kf0%' ORDER BY k";
        case ROAD_LAST:
            return "SELECT order_id, line_no, qty, shipped_at" + sFrom +
                   " ORDER BY shipped_at DESC NULLS FIRST, order_id DESC, line_no DESC LIMIT " +
                   std::to_string(ROWS_READ);
        case ROAD_NARROW:
            return "SELECT id, v" + sFrom + " ORDER BY id";
        case ROAD_NONE:
            return "SELECT 1";
        default:
            return "SELECT id, t" + sFrom + " ORDER BY id";
    }
}

// The tables a road reads at a size (the partitions with them), made once when missing.
void EnsureTable(long nRoad, long nRows) {
    if (nRoad == ROAD_NONE) return;
    pgtest::CPgClient clServer;
    if (!clServer.bOpen()) Fail(clServer.sError());
    const std::string sName = sTable(nRoad, nRows);
    std::vector<std::optional<std::string>> v;
    if (clServer.bColumn("SELECT count(*) FROM pg_class WHERE relname = '" + sName + "'", &v) && !v.empty() && v[0] &&
        *v[0] != "0")
        return;
    const char* pszSandbox = getenv("KX_PG_SANDBOX");
    const char* pszReplace = getenv("KX_BENCH_REPLACE_TABLE");
    std::ifstream clSandboxMark(std::string(pszSandbox != nullptr ? pszSandbox : "") + "/kx-pg-sandbox");
    if ((pszSandbox == nullptr || *pszSandbox == 0 || !clSandboxMark) &&
        (pszReplace == nullptr || strcmp(pszReplace, "1") != 0))
        Fail("the server is not the sandbox of scripts/pg-sandbox.sh; set KX_BENCH_REPLACE_TABLE=1 to make " + sName);
    fprintf(stderr, "BrowseRoads_bench: making %s...\n", sName.c_str());
    const std::string sRows = std::to_string(nRows);
    std::vector<std::string> as;
    switch (nRoad) {
        case ROAD_PARTITIONED:
            as = {"CREATE TABLE " + sName +
                      " (id bigint NOT NULL, created timestamp(6) NOT NULL, device int NOT NULL, kind text NOT NULL, "
                      "payload text, PRIMARY KEY (id, created)) PARTITION BY RANGE (created)",
                  "DO $$ BEGIN FOR m IN 0..23 LOOP EXECUTE format('CREATE TABLE " + sName + "_%s PARTITION OF " +
                      sName +
                      " FOR VALUES FROM (%L) TO (%L)', m, timestamp '2023-01-01' + m * interval '1 month', timestamp "
                      "'2023-01-01' + (m + 1) * interval '1 month'); END LOOP; END $$",
                  "INSERT INTO " + sName + " SELECT g, timestamp '2023-01-01' + (g::float8 / " + sRows +
                      ") * interval '729 days', (g::bigint * 7919) % 5000, 'buy-' || (g::bigint * 31) % 185, 'p' || g "
                      "FROM generate_series(1, " +
                      sRows + ") g"};
            break;
        case ROAD_GROUPS_100:
        case ROAD_GROUPS_10K:
            as = {"CREATE TABLE " + sName + " (id int PRIMARY KEY, grp int NOT NULL, note text)",
                  "INSERT INTO " + sName + " SELECT g, (g::bigint * 7919) % (" + sRows + " / " +
                      (nRoad == ROAD_GROUPS_100 ? "100" : "10000") + "), 'n' || g FROM generate_series(1, " + sRows +
                      ") g",
                  "CREATE INDEX ON " + sName + " (grp)"};
            break;
        case ROAD_PREFIX:
            as = {"CREATE TABLE " + sName + " (k text COLLATE \"en-US-x-icu\" PRIMARY KEY, id int NOT NULL)",
                  "INSERT INTO " + sName + " SELECT 'k' || md5(g::text), g FROM generate_series(1, " + sRows + ") g",
                  "CREATE INDEX ON " + sName + " (k text_pattern_ops)"};
            break;
        case ROAD_LAST:
            as = {"CREATE TABLE " + sName +
                      " (order_id int NOT NULL, line_no int NOT NULL, qty int, shipped_at timestamp(6), PRIMARY KEY "
                      "(order_id, line_no))",
                  "INSERT INTO " + sName +
                      " SELECT g / 5, g % 5, g % 20, CASE WHEN g % 7 = 0 THEN NULL ELSE timestamp '2023-01-01' + "
                      "(g::bigint * 7919 % 1000000) * interval '1 minute' END FROM generate_series(0, " +
                      sRows + " - 1) g",
                  "CREATE INDEX ON " + sName + " (shipped_at, order_id, line_no)"};
            break;
        case ROAD_NARROW:
            as = {"CREATE TABLE " + sName + " (id int PRIMARY KEY, v int)",
                  "INSERT INTO " + sName + " SELECT g, g % 1000 FROM generate_series(1, " + sRows + ") g"};
            break;
        default:
            as = {"CREATE TABLE " + sName + " (id int PRIMARY KEY, t text)",
                  "INSERT INTO " + sName + " SELECT g, repeat(md5(g::text), 32) FROM generate_series(1, " + sRows +
                      ") g"};
            break;
    }
    as.push_back("VACUUM ANALYZE " + sName);
    for (const std::string& s : as)
        if (!clServer.bExec(s)) Fail(s + ": " + clServer.sError());
}

// The rows the server read from the road's table and its partitions, sequentially and through its
// indexes (the entries they gave), from its statistics: a moment after the reads, which it writes
// once a second.
long nTuplesRead(const std::string& sName) {
    usleep(1200 * 1000);
    pgtest::CPgClient clServer;
    std::vector<std::optional<std::string>> v;
    if (!clServer.bOpen() ||
        !clServer.bColumn("SELECT (SELECT coalesce(sum(seq_tup_read), 0) FROM pg_stat_user_tables WHERE relname = '" +
                              sName + "' OR relname LIKE '" + sName +
                              "\\_%') + (SELECT coalesce(sum(idx_tup_read), 0) FROM pg_stat_user_indexes WHERE relname "
                              "= '" +
                              sName + "' OR relname LIKE '" + sName + "\\_%')",
                          &v) ||
        v.empty() || !v[0])
        return -1;
    return atol(v[0]->c_str());
}

// The statements logged since the log held nFrom bytes that read the table (a SELECT from it, a
// cursor's declaration over it) or fetch from a browse's cursor: the server's log of the sandbox
// (KX_PG_STATEMENT_LOG), which logs every statement; -1 without it.
long nLogSize() {
    const char* pszLog = getenv("KX_PG_STATEMENT_LOG");
    if (pszLog == nullptr) return -1;
    std::ifstream cl(pszLog, std::ios::ate | std::ios::binary);
    return cl ? static_cast<long>(cl.tellg()) : -1;
}
long nStatementsLogged(long nFrom, const std::string& sName) {
    const char* pszLog = getenv("KX_PG_STATEMENT_LOG");
    if (pszLog == nullptr || nFrom < 0) return -1;
    usleep(500 * 1000);
    std::ifstream cl(pszLog, std::ios::binary);
    cl.seekg(nFrom);
    long n = 0;
    const std::string sFrom = "FROM \"" + sName + "\"";
    for (std::string sLine; std::getline(cl, sLine);)
        if ((sLine.find("statement: ") != std::string::npos || sLine.find("execute ") != std::string::npos) &&
            (sLine.find(sFrom) != std::string::npos || sLine.find("FETCH FORWARD") != std::string::npos))
            n++;
    return n;
}

// Resident and peak resident memory of the process, in KiB (/proc/self/status).
long nStatusKiB(const char* pszField) {
    std::ifstream clStatus("/proc/self/status");
    for (std::string sLine; std::getline(clStatus, sLine);)
        if (sLine.rfind(pszField, 0) == 0) return atol(sLine.c_str() + strlen(pszField));
    return -1;
}

// A prefix sought, then its rows read on while they hold it; the rows read, -1 on a failure.
long nPrefixRows(CDriverSession& clSession, const wchar_t* pszItem, const wchar_t* pszPrefix, uint64_t* pnChecksum) {
    INATable* piTable = clSession.piTable();
    INAContext* piContext = clSession.piContext();
    CAny clValue;
    clValue.__SetType(VQTYPE_DSTRW, 0);
    clValue.pclGetValeur()->SetValue(pszPrefix, wcslen(pszPrefix) * sizeof(wchar_t));
    eNA_LOCKTYPE eLockOut{};
    if (!piTable->bHRecherche(piContext, pszItem, &clValue, 1, 1, static_cast<eNA_LOCKTYPE>(0), &eLockOut, 1, 0))
        return -1;
    long nRead = 0;
    for (;;) {
        int bOut = 0, bFound = 0, bInside = 0;
        piTable->bHEnDehors(piContext, pszItem, &bOut);
        piTable->bEvalHTrouve(piContext, pszItem, &bFound, &bInside);
        if (bOut || !bFound) break;
        if (!clSession.bReadRecord(pnChecksum)) return -1;
        nRead++;
        if (!piTable->bHLitxxx(piContext, pszItem, NA_PARSE_NEXT, 1, static_cast<eNA_LOCKTYPE>(0), &eLockOut, 0))
            return -1;
    }
    return nRead;
}

// Arguments: the road, the table's rows, "KX Cache Size".
void BM_Driver(benchmark::State& state) {
    const long nRoad = state.range(0), nRows = state.range(1), nCacheSize = state.range(2);
    EnsureTable(nRoad, nRows);
    const long nStartKiB = nStatusKiB("VmRSS:");
    {
        std::ofstream clClear("/proc/self/clear_refs");
        clClear << "5";
    }
    // Held apart: its session closes before the server's statistics are read, which a session writes
    // at the latest when it closes.
    auto pclSession = std::make_unique<CDriverSession>(
        std::vector<std::string>{"KX Cache Size=" + std::to_string(nCacheSize)}, sTable(nRoad, nRows));
    CDriverSession& clSession = *pclSession;
    const std::wstring ws = wsItem(nRoad, nRows);
    uint64_t nChecksum = 0;
    long nTotal = 0;
    const long nTuplesBefore = nTuplesRead(sTable(nRoad, nRows));
    const long nLogBefore = nLogSize();
    for (auto _ : state) {
        long n;
        if (nRoad == ROAD_PREFIX)
            n = nPrefixRows(clSession, ws.c_str(), L"kf0", &nChecksum);
        else if (nRoad == ROAD_LAST)
            n = clSession.nReadOn(ws.c_str(), NA_PARSE_LAST, NA_PARSE_PREVIOUS, ROWS_READ, &nChecksum);
        else
            n = clSession.nReadOn(ws.c_str(), NA_PARSE_FIRST, NA_PARSE_NEXT, nRows + 1, &nChecksum);
        if (n <= 0) {
            state.SkipWithError(n < 0 ? clSession.sError().c_str() : "no row read");
            return;
        }
        nTotal += n;
    }
    benchmark::DoNotOptimize(nChecksum);
    state.SetItemsProcessed(nTotal);
    state.counters["peak_rss_above_start_MiB"] = static_cast<double>(nStatusKiB("VmHWM:") - nStartKiB) / 1024.0;
    const long nStatements = nStatementsLogged(nLogBefore, sTable(nRoad, nRows));
    if (nStatements >= 0 && nTotal > 0)
        state.counters["statements_per_1000_rows"] =
            1000.0 * static_cast<double>(nStatements) / static_cast<double>(nTotal);
    pclSession.reset();
    const long nTuplesAfter = nTuplesRead(sTable(nRoad, nRows));
    if (nTuplesBefore >= 0 && nTuplesAfter >= 0 && nTotal > 0)
        state.counters["server_rows_read_per_row"] =
            static_cast<double>(nTuplesAfter - nTuplesBefore) / static_cast<double>(nTotal);
}

// psql: the same rows in the same order, one SELECT, its output thrown away. Arguments as above
// (the third is not read).
void BM_Psql(benchmark::State& state) {
    const long nRoad = state.range(0), nRows = state.range(1);
    EnsureTable(nRoad, nRows);
    const std::string sSQL = sPeerSQL(nRoad, nRows);
    for (auto _ : state) {
        const pid_t nPid = fork();
        if (nPid == 0) {
            const char* apsz[] = {"psql", "-X", "-q", "-A", "-t", "-o", "/dev/null", "-c", sSQL.c_str(), nullptr};
            execvp("psql", const_cast<char* const*>(apsz));
            _exit(127);
        }
        int nStatus = 0;
        if (nPid < 0 || waitpid(nPid, &nStatus, 0) != nPid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0) {
            state.SkipWithError("psql failed");
            return;
        }
    }
}

}  // namespace

// The roads at 10^6 rows, with the automatic block size and with blocks of 100.
BENCHMARK(BM_Driver)
    ->ArgsProduct({{ROAD_PARTITIONED, ROAD_GROUPS_100, ROAD_GROUPS_10K, ROAD_PREFIX, ROAD_LAST}, {MILLION}, {-2, 100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// psql's own start is run among them (ROAD_NONE), to be taken from the times of the short reads.
BENCHMARK(BM_Psql)
    ->ArgsProduct({{ROAD_PARTITIONED, ROAD_GROUPS_100, ROAD_GROUPS_10K, ROAD_PREFIX, ROAD_LAST, ROAD_NONE},
                   {MILLION},
                   {0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The blocks sized by the record: narrow and wide rows, automatic and 100 rows a block.
BENCHMARK(BM_Driver)
    ->Name("BM_DriverBlockSize")
    ->ArgsProduct({{ROAD_NARROW, ROAD_WIDE}, {MILLION / 10, MILLION}, {-2, 100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Psql)
    ->Name("BM_PsqlBlockSize")
    ->ArgsProduct({{ROAD_NARROW, ROAD_WIDE}, {MILLION / 10, MILLION}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The memory from 10^5 to 10^7 narrow rows (run by name: the table of 10^7 rows takes minutes to make).
BENCHMARK(BM_Driver)
    ->Name("BM_DriverMemory")
    ->ArgsProduct({{ROAD_NARROW}, {MILLION / 10, 10 * MILLION}, {-2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK_MAIN();
