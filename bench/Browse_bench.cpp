// The browse of the sample table through the driver against raw libpq on the same server, in the
// same run:
//   (a) raw libpq, SELECT ... WHERE id > last ORDER BY id LIMIT n block after block, every field
//       of every row read, n the driver's block size (its default, and 1000 for "KX Cache Size=1000");
//   (a'') the fair peer: the same loop in an application that converts every field as it uses it
//       (BM_PeerBrowse), its sums checked against psql's;
//   (b) the driver loaded as the host loads it (kxhost's host side), browsing the table by its key
//       from first to last, every item of every record read into a variant (the note through the
//       memo read), at its default block size and with "KX Cache Size=1000";
//   (c) 10,000 seeks of random identifiers, raw (SELECT ... WHERE id = v, and when there is no
//       such row the row after it) and through the driver, of existing identifiers and of missing
//       ones; raw libpq sending the driver's own seek texts, which parts the price of the texts
//       on the server from the driver's work in the client; and raw libpq running those texts
//       prepared once, with the value as a parameter, as the driver runs them: what a client of
//       libpq can reach on the driver's road;
//   (c') the same seeks through psqlODBC, as an application makes them (skipped with its reason
//       where unixODBC or psqlODBC is not installed);
//   (d) the browse along the amount, which has no index, on tables of 10^5 (t_100000) and 10^6
//       rows: raw libpq reading a cursor over the rows ordered by amount then id a block at a
//       time, and the driver at its default block size; and the start of that browse through the
//       driver: the time of its third block and the temporary files the server keeps meanwhile;
//   (e) a keyless copy of the sample table (tk_<rows>: no key, no index) browsed along its id from
//       first to last by the driver, which reads such a table whole, and raw libpq running the
//       driver's SELECT of it once: the memory the whole read costs a row, the client library's
//       result and the driver's own.
// Rows per second and seeks per second are the items_per_second counters; the browse through the
// driver also reports its peak resident memory above the resident memory at its start
// (peak_rss_above_start_MiB). Every side runs with the same heap settings (main, below).
//
// The server is the libpq environment's (PGHOST, ...: start one with scripts/pg-sandbox.sh). The
// table "t" is loaded with scripts/sample-table.sql at 1,000,000 rows when it has another size;
// on a server that is not the sandbox (no KX_PG_SANDBOX folder) only with KX_BENCH_REPLACE_TABLE=1,
// since the load drops the table "t" there.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/DriverSession.h"
#include "native/model/NAYFRecord.h"
#include "support/Libpq.h"
#include "tools/kxhost/DriverHost.h"
#include "variant/Any.h"

namespace {

constexpr long TABLE_ROWS = 1000000;
constexpr int SEEKS = 10000;
const char* const COLUMNS = "id, name, amount, created, flag, note";
// The driver's seek SELECT up to its comparison, as the server's statement log shows it.
const char* const DRIVER_SEEK_HEAD =
    "SELECT \"id\",\"name\",\"amount\",\"created\",\"flag\",\"note\" FROM \"t\" WHERE \"id\"";

// ---------------------------------------------------------------------------------- raw libpq

// The client library, loaded apart from the driver's loader (libpq is never linked).
const pgtest::CLibpq& LibPQ() {
    std::string sError;
    const pgtest::CLibpq* pcl = pgtest::CLibpq::pclGet(&sError);
    if (pcl == nullptr) {
        fprintf(stderr, "Browse_bench: %s\n", sError.c_str());
        exit(2);
    }
    return *pcl;
}

// Instruction counts (bench/count-instructions.sh): every pass a side's timed loop runs goes
// through CountedPass, which callgrind counts alone (--toggle-collect='*CountedPass*'); with
// KX_BENCH_WARMUP=1 each side runs one pass before its timed loop, outside it. What is counted is
// then a pass as it runs once everything is set up, on every side alike: the connection, the
// sample table's check, the driver's session, the first statements prepared and the first
// results' memory all stay outside.
template <typename F>
[[gnu::noinline]] bool CountedPass(F& fnPass) {
    return fnPass();
}

bool bWarmUp() {
    static const bool s_b = [] {
        const char* psz = getenv("KX_BENCH_WARMUP");
        return psz != nullptr && strcmp(psz, "1") == 0;
    }();
    return s_b;
}

// The passes of a side: one before the timed loop when asked, then one an iteration, counted.
// False when a pass failed (it said why with SkipWithError).
template <typename F>
bool RunPasses(benchmark::State& state, F fnPass) {
    if (bWarmUp() && !fnPass()) return false;
    for (auto _ : state)
        if (!CountedPass(fnPass)) return false;
    return true;
}

constexpr int PGRES_COMMAND_OK = 1;
constexpr int PGRES_TUPLES_OK = 2;
constexpr int CONNECTION_OK = 0;

class CRawConnection {
public:
    CRawConnection() {
        m_p = LibPQ().pfnConnectdb("");
        if (LibPQ().pfnStatus(m_p) != CONNECTION_OK) {
            fprintf(stderr, "Browse_bench: %s", LibPQ().pfnErrorMessage(m_p));
            exit(2);
        }
    }
    ~CRawConnection() { LibPQ().pfnFinish(m_p); }
    // The rows of a query, every field read (its bytes summed into *pnBytes); -1 on failure.
    long nRows(const std::string& sSQL, uint64_t* pnBytes, long* pnLastId = nullptr) {
        return nRowsOf(LibPQ().pfnExec(m_p, sSQL.c_str()), pnBytes, pnLastId);
    }

    // The result of a query that gives rows, for the caller to read and clear; null on failure.
    PGresult* pExec(const std::string& sSQL) {
        const pgtest::CLibpq& pq = LibPQ();
        PGresult* pResult = pq.pfnExec(m_p, sSQL.c_str());
        if (pq.pfnResultStatus(pResult) == PGRES_TUPLES_OK) return pResult;
        fprintf(stderr, "Browse_bench: %s", pq.pfnErrorMessage(m_p));
        pq.pfnClear(pResult);
        return nullptr;
    }

    // A statement prepared on the server under a name, its parameter types left to the server.
    bool bPrepare(const char* pszName, const std::string& sSQL) {
        const pgtest::CLibpq& pq = LibPQ();
        PGresult* pResult = pq.pfnPrepare(m_p, pszName, sSQL.c_str(), 0, nullptr);
        const bool bOk = pq.pfnResultStatus(pResult) == PGRES_COMMAND_OK;
        if (!bOk) fprintf(stderr, "Browse_bench: %s", pq.pfnErrorMessage(m_p));
        pq.pfnClear(pResult);
        return bOk;
    }

    // The rows of a prepared statement run with one text parameter, as nRows reads them.
    long nPreparedRows(const char* pszName, const std::string& sValue, uint64_t* pnBytes) {
        const char* apsz[1] = {sValue.c_str()};
        return nRowsOf(LibPQ().pfnExecPrepared(m_p, pszName, 1, apsz, nullptr, nullptr, 0), pnBytes, nullptr);
    }

private:
    long nRowsOf(PGresult* pResult, uint64_t* pnBytes, long* pnLastId) {
        const pgtest::CLibpq& pq = LibPQ();
        if (pq.pfnResultStatus(pResult) != PGRES_TUPLES_OK) {
            fprintf(stderr, "Browse_bench: %s", pq.pfnErrorMessage(m_p));
            pq.pfnClear(pResult);
            return -1;
        }
        const int nRows = pq.pfnNtuples(pResult);
        const uint64_t nBytes = pq.nFieldBytes(pResult);
        if (nRows > 0 && pnLastId != nullptr) *pnLastId = atol(pq.pfnGetvalue(pResult, nRows - 1, 0));
        pq.pfnClear(pResult);
        *pnBytes += nBytes;
        return nRows;
    }

public:
    // The first field of the first row of a query; empty when it has none.
    std::string sValue(const std::string& sSQL) {
        const pgtest::CLibpq& pq = LibPQ();
        PGresult* pResult = pq.pfnExec(m_p, sSQL.c_str());
        std::string s;
        if (pq.pfnResultStatus(pResult) == PGRES_TUPLES_OK && pq.pfnNtuples(pResult) > 0 &&
            !pq.pfnGetisnull(pResult, 0, 0))
            s = pq.pfnGetvalue(pResult, 0, 0);
        pq.pfnClear(pResult);
        return s;
    }

    // A statement without rows; false when the server refused it.
    bool bCommand(const std::string& sSQL) {
        const pgtest::CLibpq& pq = LibPQ();
        PGresult* pResult = pq.pfnExec(m_p, sSQL.c_str());
        const bool bOk = pq.pfnResultStatus(pResult) == PGRES_COMMAND_OK;
        if (!bOk) fprintf(stderr, "Browse_bench: %s", pq.pfnErrorMessage(m_p));
        pq.pfnClear(pResult);
        return bOk;
    }

private:
    PGconn* m_p = nullptr;
};

// The rows of a table, as the server counts them (-1 when there is no such table).
long nSampleRows(const std::string& sTable = "t") {
    const pgtest::CLibpq& pq = LibPQ();
    PGconn* pConn = pq.pfnConnectdb("");
    PGresult* pResult = pq.pfnExec(pConn, ("SELECT count(*) FROM " + sTable).c_str());
    long nRows = -1;
    if (pq.pfnResultStatus(pResult) == PGRES_TUPLES_OK && pq.pfnNtuples(pResult) == 1)
        nRows = atol(pq.pfnGetvalue(pResult, 0, 0));
    pq.pfnClear(pResult);
    pq.pfnFinish(pConn);
    return nRows;
}

// The sample table at its size, loaded by the repository's script when it is not: t of 10^6 rows,
// and t_<rows> of another size. Only the sandbox's tables are replaced unless the user says so.
std::string sSampleTable(long nRows) {
    return nRows == TABLE_ROWS ? "t" : "t_" + std::to_string(nRows);
}

void EnsureSampleTable(long nRows = TABLE_ROWS) {
    static std::vector<long> s_aDone;
    for (long n : s_aDone)
        if (n == nRows) return;
    s_aDone.push_back(nRows);
    const std::string sTable = sSampleTable(nRows);
    if (nSampleRows(sTable) == nRows) return;
    const char* pszSandbox = getenv("KX_PG_SANDBOX");
    const char* pszReplace = getenv("KX_BENCH_REPLACE_TABLE");
    // The sandbox script marks its folder.
    std::ifstream clSandboxMark(std::string(pszSandbox != nullptr ? pszSandbox : "") + "/kx-pg-sandbox");
    if ((pszSandbox == nullptr || *pszSandbox == 0 || !clSandboxMark) &&
        (pszReplace == nullptr || strcmp(pszReplace, "1") != 0)) {
        fprintf(stderr,
                "Browse_bench: the server is not the sandbox of scripts/pg-sandbox.sh, and loading the sample "
                "table would replace its table %s; set KX_BENCH_REPLACE_TABLE=1 to allow it\n",
                sTable.c_str());
        exit(2);
    }
    fprintf(stderr, "Browse_bench: loading the sample table %s (%ld rows)...\n", sTable.c_str(), nRows);
    const std::string sCommand = std::string("psql -X -q -v ON_ERROR_STOP=1 -v rows=") + std::to_string(nRows) +
                                 " -v table=" + sTable + " -f " + KX_SOURCE_DIR +
                                 "/scripts/sample-table.sql >/dev/null 2>&1";
    if (system(sCommand.c_str()) != 0 || nSampleRows(sTable) != nRows) {
        fprintf(stderr, "Browse_bench: the sample table could not be loaded (%s)\n", sCommand.c_str());
        exit(2);
    }
}

// The keyless copy of the sample table of that size: its rows, no key and no index.
std::string sKeylessTable(long nRows) {
    return "tk_" + std::to_string(nRows);
}

void EnsureKeylessTable(long nRows) {
    EnsureSampleTable(nRows);
    const std::string sTable = sKeylessTable(nRows);
    if (nSampleRows(sTable) == nRows) return;
    fprintf(stderr, "Browse_bench: making the keyless table %s (%ld rows)...\n", sTable.c_str(), nRows);
    const std::string sCommand = "psql -X -q -v ON_ERROR_STOP=1 -c 'DROP TABLE IF EXISTS " + sTable +
                                 "' -c 'CREATE TABLE " + sTable + " AS SELECT " + COLUMNS + " FROM " +
                                 sSampleTable(nRows) + "' -c 'VACUUM ANALYZE " + sTable + "' >/dev/null 2>&1";
    if (system(sCommand.c_str()) != 0 || nSampleRows(sTable) != nRows) {
        fprintf(stderr, "Browse_bench: the keyless table could not be made (%s)\n", sCommand.c_str());
        exit(2);
    }
}

// (a) Block after block by the key, n rows a block (arguments: the table's rows, n).
void BM_RawBrowse(benchmark::State& state) {
    const long nTableRows = state.range(0);
    EnsureSampleTable(nTableRows);
    const std::string sTable = sSampleTable(nTableRows);
    CRawConnection clCnx;
    const long nBlock = state.range(1);
    uint64_t nBytes = 0;
    long nPassRows = 0;
    auto fnPass = [&] {
        long nLastId = 0, nRows = 0;
        nPassRows = 0;
        do {
            nRows = clCnx.nRows(std::string("SELECT ") + COLUMNS + " FROM " + sTable + " WHERE id > " +
                                    std::to_string(nLastId) + " ORDER BY id LIMIT " + std::to_string(nBlock),
                                &nBytes, &nLastId);
            if (nRows < 0) {
                state.SkipWithError("query failed");
                return false;
            }
            nPassRows += nRows;
        } while (nRows == nBlock);
        return true;
    };
    if (!RunPasses(state, fnPass)) return;
    benchmark::DoNotOptimize(nBytes);
    state.SetItemsProcessed(nPassRows * static_cast<long>(state.iterations()));
}

// (a'') The fair peer: an application over libpq that converts every field as it uses it, in
// the raw loop's blocks. The identifier by strtol; the name decoded from UTF-8 into a fixed UTF-16
// buffer; the amount as an exact integer and its scale; the timestamp taken apart into its parts;
// the flag; the note decoded into a wide string the application keeps from row to row. UTF-8 that
// is ASCII (the whole sample table) is widened eight bytes at a time. The sums of one pass are
// checked against psql's over the same table before the benchmark counts anything.
struct stPeerRow {
    long nId = 0;
    // varchar(50): fifty characters, two UTF-16 units for each one beyond the first plane.
    bool bName = false;
    char16_t awName[2 * 50 + 1] = {};
    size_t nNameUnits = 0;
    bool bAmount = false;
    int64_t llAmount = 0;  // the amount's digits as one integer
    int nAmountScale = 0;  // how many of them follow the point
    bool bCreated = false;
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0, nMicro = 0;
    bool bFlag = false;
    bool bNote = false;
    std::wstring wsNote;
};

// The sums a pass of the peer takes over its rows, in psql's terms.
struct stPeerSums {
    int64_t llIds = 0, llNameUnits = 0, llCents = 0, llAmounts = 0, llEpoch = 0, llFlags = 0, llNoteChars = 0,
            llNotes = 0;
    std::string sText() const {
        return std::to_string(llIds) + " " + std::to_string(llNameUnits) + " " + std::to_string(llCents) + " " +
               std::to_string(llAmounts) + " " + std::to_string(llEpoch) + " " + std::to_string(llFlags) + " " +
               std::to_string(llNoteChars) + " " + std::to_string(llNotes);
    }
};

// Whether the eight bytes at p are ASCII.
inline bool bAscii8(const char* p) {
    uint64_t w;
    memcpy(&w, p, 8);
    return (w & 0x8080808080808080ULL) == 0;
}

// The next character of well-formed UTF-8 at *pp (the application trusts its server's encoding);
// *pp moves past it.
inline char32_t cNextUtf8(const unsigned char** pp) {
    const unsigned char* p = *pp;
    char32_t c = p[0];
    int nMore = 0;
    if (c >= 0xF0) {
        c &= 0x07;
        nMore = 3;
    } else if (c >= 0xE0) {
        c &= 0x0F;
        nMore = 2;
    } else if (c >= 0xC0) {
        c &= 0x1F;
        nMore = 1;
    }
    for (int i = 1; i <= nMore; i++) c = (c << 6) | (p[i] & 0x3F);
    *pp = p + 1 + nMore;
    return c;
}

// n bytes of UTF-8 into UTF-16 units at pw (room for them all); the units written.
size_t nPeerUtf16(const char* psz, size_t n, char16_t* pw) {
    size_t i = 0, o = 0;
    for (; i + 8 <= n && bAscii8(psz + i); i += 8, o += 8)
        for (int k = 0; k < 8; k++) pw[o + k] = static_cast<unsigned char>(psz[i + k]);
    const auto* p = reinterpret_cast<const unsigned char*>(psz + i);
    const auto* pEnd = reinterpret_cast<const unsigned char*>(psz + n);
    while (p < pEnd) {
        if (*p < 0x80) {
            pw[o++] = *p++;
            continue;
        }
        const char32_t c = cNextUtf8(&p);
        if (c >= 0x10000) {
            pw[o++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            pw[o++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            pw[o++] = static_cast<char16_t>(c);
        }
    }
    return o;
}

// n bytes of UTF-8 into the wide string, its room kept from row to row.
void PeerWide(const char* psz, size_t n, std::wstring* pws) {
    pws->resize(n);
    wchar_t* pw = pws->data();
    size_t i = 0;
    for (; i + 8 <= n && bAscii8(psz + i); i += 8)
        for (int k = 0; k < 8; k++) pw[i + k] = static_cast<unsigned char>(psz[i + k]);
    size_t o = i;
    const auto* p = reinterpret_cast<const unsigned char*>(psz + i);
    const auto* pEnd = reinterpret_cast<const unsigned char*>(psz + n);
    while (p < pEnd) pw[o++] = *p < 0x80 ? static_cast<wchar_t>(*p++) : static_cast<wchar_t>(cNextUtf8(&p));
    pws->resize(o);
}

// "-123.45": the digits as one integer and the number of them after the point.
void PeerExact(const char* psz, int64_t* pll, int* pnScale) {
    const bool bMinus = *psz == '-';
    if (bMinus) psz++;
    int64_t ll = 0;
    int nScale = -1;
    for (; *psz != 0; psz++) {
        if (*psz == '.') {
            nScale = 0;
            continue;
        }
        ll = ll * 10 + (*psz - '0');
        if (nScale >= 0) nScale++;
    }
    *pll = bMinus ? -ll : ll;
    *pnScale = nScale < 0 ? 0 : nScale;
}

inline int nPeerDigits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; i++) v = v * 10 + (p[i] - '0');
    return v;
}

// "YYYY-MM-DD HH:MM:SS[.ffffff]" taken apart.
void PeerTimestamp(const char* psz, size_t n, stPeerRow* pst) {
    pst->nYear = nPeerDigits(psz, 4);
    pst->nMonth = nPeerDigits(psz + 5, 2);
    pst->nDay = nPeerDigits(psz + 8, 2);
    pst->nHour = nPeerDigits(psz + 11, 2);
    pst->nMinute = nPeerDigits(psz + 14, 2);
    pst->nSecond = nPeerDigits(psz + 17, 2);
    int nMicro = 0, nDigits = 0;
    for (size_t i = 20; i < n && nDigits < 6; i++, nDigits++) nMicro = nMicro * 10 + (psz[i] - '0');
    for (; nDigits < 6; nDigits++) nMicro *= 10;
    pst->nMicro = n > 19 ? nMicro : 0;
}

// The days from 1970-01-01 of a civil date (Howard Hinnant's days_from_civil).
int64_t llPeerDays(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// One row of a result converted, as the application reads it, its sums taken.
[[gnu::noinline]] void PeerConvertRow(const pgtest::CLibpq& pq, PGresult* pResult, int r, stPeerRow* pst,
                                      stPeerSums* pSums) {
    pst->nId = strtol(pq.pfnGetvalue(pResult, r, 0), nullptr, 10);
    pSums->llIds += pst->nId;
    pst->bName = !pq.pfnGetisnull(pResult, r, 1);
    if (pst->bName) {
        pst->nNameUnits =
            nPeerUtf16(pq.pfnGetvalue(pResult, r, 1), static_cast<size_t>(pq.pfnGetlength(pResult, r, 1)), pst->awName);
        pSums->llNameUnits += static_cast<int64_t>(pst->nNameUnits);
    }
    pst->bAmount = !pq.pfnGetisnull(pResult, r, 2);
    if (pst->bAmount) {
        PeerExact(pq.pfnGetvalue(pResult, r, 2), &pst->llAmount, &pst->nAmountScale);
        int64_t llCents = pst->llAmount;
        for (int k = pst->nAmountScale; k < 2; k++) llCents *= 10;
        pSums->llCents += llCents;
        pSums->llAmounts++;
    }
    pst->bCreated = !pq.pfnGetisnull(pResult, r, 3);
    if (pst->bCreated) {
        PeerTimestamp(pq.pfnGetvalue(pResult, r, 3), static_cast<size_t>(pq.pfnGetlength(pResult, r, 3)), pst);
        pSums->llEpoch += llPeerDays(pst->nYear, pst->nMonth, pst->nDay) * 86400 + pst->nHour * 3600 +
                          pst->nMinute * 60 + pst->nSecond;
    }
    pst->bFlag = !pq.pfnGetisnull(pResult, r, 4) && pq.pfnGetvalue(pResult, r, 4)[0] == 't';
    pSums->llFlags += pst->bFlag;
    pst->bNote = !pq.pfnGetisnull(pResult, r, 5);
    if (pst->bNote) {
        PeerWide(pq.pfnGetvalue(pResult, r, 5), static_cast<size_t>(pq.pfnGetlength(pResult, r, 5)), &pst->wsNote);
        pSums->llNoteChars += static_cast<int64_t>(pst->wsNote.size());
        pSums->llNotes++;
    }
}

// A query's rows as psql prints them unaligned, fields apart by '|', one line a row.
std::string sPsql(const std::string& sQuery) {
    FILE* pf = popen(("psql -X -A -t -F'|' -c \"" + sQuery + "\" 2>&1").c_str(), "r");
    if (pf == nullptr) return "psql could not be run";
    std::string s;
    char sz[4096];
    size_t n = 0;
    while ((n = fread(sz, 1, sizeof(sz), pf)) > 0) s.append(sz, n);
    pclose(pf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// psql's sums over the table, in the peer's terms (the sample table's names are ASCII: a
// character is one UTF-16 unit).
std::string sPsqlSums(const std::string& sTable) {
    std::string s = sPsql(
        "SELECT sum(id), sum(char_length(name)), (sum(amount) * 100)::bigint, count(amount), "
        "sum(extract(epoch FROM created))::bigint, count(*) FILTER (WHERE flag), sum(char_length(note)), "
        "count(note) FROM " +
        sTable);
    for (char& c : s)
        if (c == '|') c = ' ';
    return s;
}

// The rows the peer's conversions are checked on, one by one against psql's reading of them:
// names and notes of two, three and four-byte UTF-8 characters (a name of fifty characters beyond
// the first plane, ASCII runs of eight and more around them), empty texts, microseconds and fewer
// digits of a second, negative amounts and cents, NULLs in every column but the key.
const char* const PEER_CHECK_TABLE = R"(DROP TABLE IF EXISTS t_peer_check;
CREATE TABLE t_peer_check (id integer PRIMARY KEY, name varchar(50), amount numeric(12,2), created timestamp,
    flag boolean, note text);
INSERT INTO t_peer_check VALUES
    (1, 'Zoë Ångström-Ødegård', -1234.5, '2024-02-29 23:59:59.999999', true,
        'Ünïcödé: ça coûte 5 €, 中文 and 😀 here'),
    (2, repeat('😀', 50), 0.01, '1999-12-31 00:00:00.000001', false, repeat('€𝄞', 60)),
    (3, '', -0.99, '2015-01-01 12:00:00.5', NULL, ''),
    (4, NULL, NULL, NULL, NULL, NULL),
    (5, 'abcdefgh中ijklmnop𐀀�', 99999.99, '2000-01-01 00:00:00', true, 'abcdefgh𝄞ijklmnopqrstuvwx€yz0123456'),
    (6, 'Plain ASCII name 12', 0, '2015-06-30 08:07:06.05', false, 'Order 6: plain ASCII text of forty characters'))";

// The code points of a text, apart by blanks, as psql gives them below.
template <typename C>
std::string sCodePoints(const C* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) {
        char32_t c = static_cast<char32_t>(p[i]);
        if constexpr (sizeof(C) == 2) {
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
        }
        s += (s.empty() ? "" : " ") + std::to_string(static_cast<unsigned long>(c));
    }
    return s;
}

// A row as the peer converted it, in the terms of psql's line below.
std::string sPeerLine(const stPeerRow& st) {
    int64_t llCents = st.llAmount;
    for (int k = st.nAmountScale; k < 2; k++) llCents *= 10;
    char szCreated[64] = "NULL";
    if (st.bCreated)
        snprintf(szCreated, sizeof(szCreated), "%04d-%02d-%02d %02d:%02d:%02d.%06d", st.nYear, st.nMonth, st.nDay,
                 st.nHour, st.nMinute, st.nSecond, st.nMicro);
    return std::to_string(st.nId) + "|" + (st.bName ? sCodePoints(st.awName, st.nNameUnits) : "NULL") + "|" +
           (st.bAmount ? std::to_string(llCents) : "NULL") + "|" + szCreated + "|" + (st.bFlag ? "1" : "0") + "|" +
           (st.bNote ? sCodePoints(st.wsNote.data(), st.wsNote.size()) : "NULL");
}

// Empty when the peer reads every row of the check table as psql does, else the first row apart.
std::string sPeerCheck(CRawConnection* pclCnx) {
    if (!pclCnx->bCommand(std::string("SET client_min_messages = warning; ") + PEER_CHECK_TABLE))
        return "the check table could not be made";
    const auto sCodes = [](const char* pszColumn) {
        return std::string("CASE WHEN ") + pszColumn + " IS NULL THEN 'NULL' WHEN " + pszColumn +
               " = '' THEN '' ELSE (SELECT string_agg(ascii(c)::text, ' ' ORDER BY n) FROM regexp_split_to_table(" +
               pszColumn + ", '') WITH ORDINALITY AS x(c, n)) END";
    };
    const std::string sExpected =
        sPsql("SELECT id, " + sCodes("name") +
              ", coalesce(((amount * 100)::bigint)::text, 'NULL'), "
              "coalesce(to_char(created, 'YYYY-MM-DD HH24:MI:SS.US'), 'NULL'), (flag IS TRUE)::int, " +
              sCodes("note") + " FROM t_peer_check ORDER BY id");
    PGresult* pResult = pclCnx->pExec(std::string("SELECT ") + COLUMNS + " FROM t_peer_check ORDER BY id");
    if (pResult == nullptr) return "the check table could not be read";
    const pgtest::CLibpq& pq = LibPQ();
    std::string sPeer;
    stPeerRow stRow;
    stPeerSums stSums;
    for (int r = 0; r < pq.pfnNtuples(pResult); r++) {
        PeerConvertRow(pq, pResult, r, &stRow, &stSums);
        sPeer += (r == 0 ? "" : "\n") + sPeerLine(stRow);
    }
    pq.pfnClear(pResult);
    if (sPeer == sExpected) return "";
    size_t nFrom = 0;
    while (nFrom < sPeer.size() && nFrom < sExpected.size() && sPeer[nFrom] == sExpected[nFrom]) nFrom++;
    nFrom = sPeer.rfind('\n', nFrom) == std::string::npos ? 0 : sPeer.rfind('\n', nFrom) + 1;
    return "the peer reads " + sPeer.substr(nFrom, sPeer.find('\n', nFrom) - nFrom) + " where psql reads " +
           sExpected.substr(nFrom, sExpected.find('\n', nFrom) - nFrom);
}

// Arguments: the table's rows, the block size.
void BM_PeerBrowse(benchmark::State& state) {
    const long nTableRows = state.range(0);
    EnsureSampleTable(nTableRows);
    const std::string sTable = sSampleTable(nTableRows);
    CRawConnection clCnx;
    const pgtest::CLibpq& pq = LibPQ();
    const long nBlock = state.range(1);
    const std::string sWrong = sPeerCheck(&clCnx);
    if (!sWrong.empty()) {
        state.SkipWithError(sWrong.c_str());
        return;
    }
    stPeerRow stRow;
    stPeerSums stSums;
    long nPassRows = 0;
    auto fnPass = [&] {
        stSums = stPeerSums{};
        nPassRows = 0;
        long nLastId = 0, nRows = 0;
        do {
            PGresult* pResult = clCnx.pExec(std::string("SELECT ") + COLUMNS + " FROM " + sTable + " WHERE id > " +
                                            std::to_string(nLastId) + " ORDER BY id LIMIT " + std::to_string(nBlock));
            if (pResult == nullptr) {
                state.SkipWithError("query failed");
                return false;
            }
            nRows = pq.pfnNtuples(pResult);
            for (int r = 0; r < nRows; r++) PeerConvertRow(pq, pResult, r, &stRow, &stSums);
            if (nRows > 0) nLastId = stRow.nId;
            pq.pfnClear(pResult);
            nPassRows += nRows;
        } while (nRows == nBlock);
        return true;
    };
    if (!RunPasses(state, fnPass)) return;
    // The last pass's sums against psql's, outside the passes counted.
    const std::string sExpected = sPsqlSums(sTable);
    if (stSums.sText() != sExpected) {
        state.SkipWithError(("the peer's sums " + stSums.sText() + " are not psql's " + sExpected).c_str());
        return;
    }
    state.SetItemsProcessed(nPassRows * static_cast<long>(state.iterations()));
}

// (a') Along the amount, which has no index (argument: the table's rows): the best raw libpq does
// there with the driver's default block, a cursor over the rows ordered by amount then id, sorted
// once, fetched a hundred rows at a time. Sending a SELECT for each block instead sorts the whole
// table once a block; the driver's browse along the amount is measured against this and against
// the browses by the key.
void BM_RawBrowseNoIndex(benchmark::State& state) {
    const long nTableRows = state.range(0);
    EnsureSampleTable(nTableRows);
    CRawConnection clCnx;
    const long nBlock = 100;
    uint64_t nBytes = 0;
    long nTotal = 0;
    const std::string sFetch = "FETCH FORWARD " + std::to_string(nBlock) + " FROM kx_raw_browse";
    for (auto _ : state) {
        // The first block comes with the declaration, in one implicit transaction.
        long nRows = clCnx.nRows(std::string("DECLARE kx_raw_browse NO SCROLL CURSOR WITH HOLD FOR SELECT ") + COLUMNS +
                                     " FROM " + sSampleTable(nTableRows) + " ORDER BY amount, id; " + sFetch,
                                 &nBytes);
        for (;;) {
            if (nRows < 0) {
                state.SkipWithError("query failed");
                return;
            }
            nTotal += nRows;
            if (nRows < nBlock) break;
            nRows = clCnx.nRows(sFetch, &nBytes);
        }
        if (!clCnx.bCommand("CLOSE kx_raw_browse")) {
            state.SkipWithError("CLOSE failed");
            return;
        }
    }
    benchmark::DoNotOptimize(nBytes);
    state.SetItemsProcessed(nTotal);
}

// (c) Seeks of random identifiers, the same ones for both sides: existing ones (argument 1) or
// ones past the table's last (argument 0).
const std::vector<long>& SeekIds() {
    static std::vector<long> s_v;
    if (s_v.empty()) {
        std::mt19937 clRandom(42);
        std::uniform_int_distribution<long> clId(1, TABLE_ROWS);
        for (int n = 0; n < SEEKS; n++) s_v.push_back(clId(clRandom));
    }
    return s_v;
}

// The seeks of a raw side: fnRows(sId, bPast, &nBytes) runs the SELECT of the rows equal to the id,
// or with bPast those after it (a value not found: the driver goes on to the row after it, as the
// host's seek asks).
template <typename F>
void RawSeeks(benchmark::State& state, F fnRows) {
    const bool bExisting = state.range(0) != 0;
    uint64_t nBytes = 0;
    auto fnPass = [&] {
        for (long nId : SeekIds()) {
            const std::string sId = std::to_string(bExisting ? nId : nId + TABLE_ROWS);
            long n = fnRows(sId, false, &nBytes);
            if (n == 0) n = fnRows(sId, true, &nBytes);
            if (n != (bExisting ? 1 : 0)) {
                state.SkipWithError("seek found no row");
                return false;
            }
        }
        return true;
    };
    if (!RunPasses(state, fnPass)) return;
    benchmark::DoNotOptimize(nBytes);
    state.SetItemsProcessed(SEEKS * static_cast<long>(state.iterations()));
}

void BM_RawSeek(benchmark::State& state) {
    EnsureSampleTable();
    CRawConnection clCnx;
    RawSeeks(state, [&](const std::string& sId, bool bPast, uint64_t* pnBytes) {
        const std::string sSelect = std::string("SELECT ") + COLUMNS + " FROM t WHERE id ";
        return clCnx.nRows(bPast ? sSelect + "> " + sId + " ORDER BY id LIMIT 1" : sSelect + "= " + sId, pnBytes);
    });
}

// The raw seek sending the very texts the driver's seek sends (quoted names, the browse's ORDER BY and
// its block LIMIT): against BM_RawSeek it prices the texts alone on the server and the wire, with
// the client's work of raw libpq on both sides.
void BM_RawDriverTextSeek(benchmark::State& state) {
    EnsureSampleTable();
    CRawConnection clCnx;
    RawSeeks(state, [&](const std::string& sId, bool bPast, uint64_t* pnBytes) {
        return clCnx.nRows(DRIVER_SEEK_HEAD + std::string(bPast ? ">" : "=") + sId + " ORDER BY \"id\" LIMIT 100",
                           pnBytes);
    });
}

// The driver's seek texts prepared once on the server and run with the value as a text parameter, as
// the driver runs them, by raw libpq: the rate a client of libpq can reach on the driver's road,
// where BM_RawSeek is the text seek an application writes by hand.
void BM_RawPreparedSeek(benchmark::State& state) {
    EnsureSampleTable();
    CRawConnection clCnx;
    const std::string sSelect = DRIVER_SEEK_HEAD;
    if (!clCnx.bPrepare("seek_eq", sSelect + "=$1::pg_catalog.int4 ORDER BY \"id\" LIMIT 100") ||
        !clCnx.bPrepare("seek_gt", sSelect + ">$1::pg_catalog.int4 ORDER BY \"id\" LIMIT 100")) {
        state.SkipWithError("the seek statements could not be prepared");
        return;
    }
    RawSeeks(state, [&](const std::string& sId, bool bPast, uint64_t* pnBytes) {
        return clCnx.nPreparedRows(bPast ? "seek_gt" : "seek_eq", sId, pnBytes);
    });
}

// ---------------------------------------------------------------------------------- psqlODBC

// (c') The seek an application makes through the peer a user would pick, psqlODBC (Debian's
// odbc-postgresql, through unixODBC's driver manager, both loaded by name): the SELECT prepared
// once with its value as a parameter (psqlODBC prepares it on the server, its default), then per
// seek SQLExecute, SQLFetch and every column read with SQLGetData; a missing value goes on with the
// row after it, as the driver's seek does. Skipped, with its reason, where the packages are missing.
struct stODBC {
    using HANDLE = void*;
    short (*SQLAllocHandle)(short, HANDLE, HANDLE*);
    short (*SQLSetEnvAttr)(HANDLE, int, void*, int);
    short (*SQLDriverConnect)(HANDLE, void*, const unsigned char*, short, unsigned char*, short, short*,
                              unsigned short);
    short (*SQLPrepare)(HANDLE, const unsigned char*, int);
    short (*SQLBindParameter)(HANDLE, unsigned short, short, short, short, unsigned long, short, void*, long, long*);
    short (*SQLExecute)(HANDLE);
    short (*SQLFetch)(HANDLE);
    short (*SQLGetData)(HANDLE, unsigned short, short, void*, long, long*);
    short (*SQLNumResultCols)(HANDLE, short*);
    short (*SQLFreeStmt)(HANDLE, unsigned short);
    short (*SQLGetDiagRec)(short, HANDLE, short, unsigned char*, int*, unsigned char*, short, short*);
    short (*SQLDisconnect)(HANDLE);
    short (*SQLFreeHandle)(short, HANDLE);
    std::string sMissing;  // why ODBC cannot be used; empty when it can
};

constexpr short SQL_HANDLE_ENV = 1, SQL_HANDLE_DBC = 2, SQL_HANDLE_STMT = 3;
constexpr short SQL_NO_DATA = 100;
constexpr int SQL_ATTR_ODBC_VERSION = 200;
constexpr short SQL_PARAM_INPUT = 1, SQL_C_SLONG = -16, SQL_C_CHAR = 1, SQL_INTEGER = 4;
constexpr unsigned short SQL_CLOSE = 0;
const char* const ODBC_DRIVER_FILE = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

bool bOdbcOk(short n) {
    return n == 0 || n == 1;
}

stODBC& ODBC() {
    static stODBC s_st;
    static bool s_bTried = false;
    if (s_bTried) return s_st;
    s_bTried = true;
    void* h = dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (h == nullptr) {
        s_st.sMissing =
            std::string("unixODBC's driver manager is not installed (apt-get install unixodbc): ") + dlerror();
        return s_st;
    }
    bool bAll = true;
    auto bind = [&](auto& pfn, const char* psz) {
        pfn = reinterpret_cast<std::remove_reference_t<decltype(pfn)>>(dlsym(h, psz));
        bAll = bAll && pfn != nullptr;
    };
    bind(s_st.SQLAllocHandle, "SQLAllocHandle");
    bind(s_st.SQLSetEnvAttr, "SQLSetEnvAttr");
    bind(s_st.SQLDriverConnect, "SQLDriverConnect");
    bind(s_st.SQLPrepare, "SQLPrepare");
    bind(s_st.SQLBindParameter, "SQLBindParameter");
    bind(s_st.SQLExecute, "SQLExecute");
    bind(s_st.SQLFetch, "SQLFetch");
    bind(s_st.SQLGetData, "SQLGetData");
    bind(s_st.SQLNumResultCols, "SQLNumResultCols");
    bind(s_st.SQLFreeStmt, "SQLFreeStmt");
    bind(s_st.SQLGetDiagRec, "SQLGetDiagRec");
    bind(s_st.SQLDisconnect, "SQLDisconnect");
    bind(s_st.SQLFreeHandle, "SQLFreeHandle");
    if (!bAll) s_st.sMissing = "unixODBC's driver manager lacks a function the seek calls";
    if (s_st.sMissing.empty() && access(ODBC_DRIVER_FILE, R_OK) != 0)
        s_st.sMissing =
            std::string("psqlODBC is not installed (apt-get install odbc-postgresql): no ") + ODBC_DRIVER_FILE;
    return s_st;
}

// One psqlODBC connection to the libpq environment's server, with its two seek statements prepared.
class COdbcSeek {
public:
    explicit COdbcSeek(std::string* psError) {
        stODBC& odbc = ODBC();
        if (!odbc.sMissing.empty()) {
            *psError = odbc.sMissing;
            return;
        }
        auto env = [](const char* psz, const char* pszDefault) {
            const char* pszValue = getenv(psz);
            return std::string(pszValue != nullptr && *pszValue != 0 ? pszValue : pszDefault);
        };
        const std::string sConnect =
            std::string("Driver=") + ODBC_DRIVER_FILE + ";Servername=" + env("PGHOST", "localhost") +
            ";Port=" + env("PGPORT", "5432") + ";Database=" + env("PGDATABASE", "postgres") +
            ";Username=" + env("PGUSER", "postgres") + ";Password=" + env("PGPASSWORD", "") + ";";
        if (!bOdbcOk(odbc.SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &m_hEnv)) ||
            !bOdbcOk(odbc.SQLSetEnvAttr(m_hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<void*>(3), 0)) ||
            !bOdbcOk(odbc.SQLAllocHandle(SQL_HANDLE_DBC, m_hEnv, &m_hDbc))) {
            *psError = "unixODBC refused an environment";
            return;
        }
        short nOut = 0;
        if (!bOdbcOk(odbc.SQLDriverConnect(m_hDbc, nullptr, reinterpret_cast<const unsigned char*>(sConnect.c_str()),
                                           static_cast<short>(sConnect.size()), nullptr, 0, &nOut, 0))) {
            *psError = "psqlODBC cannot connect: " + sDiagnostic(SQL_HANDLE_DBC, m_hDbc);
            return;
        }
        m_bConnected = true;
        const std::string sSelect = std::string("SELECT ") + COLUMNS + " FROM t WHERE id ";
        if (!bPrepare(&m_hEqual, sSelect + "= ?", psError) ||
            !bPrepare(&m_hAfter, sSelect + "> ? ORDER BY id LIMIT 1", psError))
            return;
    }
    ~COdbcSeek() {
        stODBC& odbc = ODBC();
        if (!odbc.sMissing.empty()) return;
        for (void* h : {m_hEqual, m_hAfter})
            if (h != nullptr) odbc.SQLFreeHandle(SQL_HANDLE_STMT, h);
        if (m_bConnected) odbc.SQLDisconnect(m_hDbc);
        if (m_hDbc != nullptr) odbc.SQLFreeHandle(SQL_HANDLE_DBC, m_hDbc);
        if (m_hEnv != nullptr) odbc.SQLFreeHandle(SQL_HANDLE_ENV, m_hEnv);
    }
    // The rows of a seek of nId (the equal row, else the row after it), every column read as text
    // into *pnBytes; -1 on a failure (its reason in *psError).
    long nSeek(long nId, uint64_t* pnBytes, std::string* psError) {
        m_nValue = static_cast<int>(nId);
        long nRows = nRun(m_hEqual, pnBytes, psError);
        if (nRows == 0) nRows = nRun(m_hAfter, pnBytes, psError);
        return nRows;
    }

private:
    bool bPrepare(void** phStatement, const std::string& sSQL, std::string* psError) {
        stODBC& odbc = ODBC();
        if (!bOdbcOk(odbc.SQLAllocHandle(SQL_HANDLE_STMT, m_hDbc, phStatement)) ||
            !bOdbcOk(odbc.SQLPrepare(*phStatement, reinterpret_cast<const unsigned char*>(sSQL.c_str()),
                                     static_cast<int>(sSQL.size()))) ||
            !bOdbcOk(odbc.SQLBindParameter(*phStatement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &m_nValue,
                                           0, nullptr))) {
            *psError = "psqlODBC cannot prepare " + sSQL + ": " + sDiagnostic(SQL_HANDLE_STMT, *phStatement);
            return false;
        }
        return true;
    }
    long nRun(void* hStatement, uint64_t* pnBytes, std::string* psError) {
        stODBC& odbc = ODBC();
        if (!bOdbcOk(odbc.SQLExecute(hStatement))) {
            *psError = "SQLExecute: " + sDiagnostic(SQL_HANDLE_STMT, hStatement);
            return -1;
        }
        short nColumns = 0;
        odbc.SQLNumResultCols(hStatement, &nColumns);
        long nRows = 0;
        for (;;) {
            const short nFetched = odbc.SQLFetch(hStatement);
            if (nFetched == SQL_NO_DATA) break;
            if (!bOdbcOk(nFetched)) {
                *psError = "SQLFetch: " + sDiagnostic(SQL_HANDLE_STMT, hStatement);
                return -1;
            }
            for (unsigned short c = 1; c <= static_cast<unsigned short>(nColumns); c++) {
                long nLength = 0;
                if (!bOdbcOk(odbc.SQLGetData(hStatement, c, SQL_C_CHAR, m_szField, sizeof(m_szField), &nLength))) {
                    *psError = "SQLGetData: " + sDiagnostic(SQL_HANDLE_STMT, hStatement);
                    return -1;
                }
                for (long i = 0; i < nLength && i < static_cast<long>(sizeof(m_szField)) - 1; i++)
                    *pnBytes += static_cast<unsigned char>(m_szField[i]);
            }
            nRows++;
        }
        odbc.SQLFreeStmt(hStatement, SQL_CLOSE);
        return nRows;
    }
    std::string sDiagnostic(short nType, void* h) {
        unsigned char szState[6] = {}, szMessage[512] = {};
        int nNative = 0;
        short nLength = 0;
        if (h == nullptr ||
            !bOdbcOk(ODBC().SQLGetDiagRec(nType, h, 1, szState, &nNative, szMessage, sizeof(szMessage), &nLength)))
            return "(no diagnostic)";
        return std::string(reinterpret_cast<char*>(szState)) + " " + reinterpret_cast<char*>(szMessage);
    }

    void* m_hEnv = nullptr;
    void* m_hDbc = nullptr;
    void* m_hEqual = nullptr;
    void* m_hAfter = nullptr;
    bool m_bConnected = false;
    int m_nValue = 0;
    char m_szField[4096];
};

void BM_OdbcSeek(benchmark::State& state) {
    EnsureSampleTable();
    std::string sError;
    COdbcSeek clOdbc(&sError);
    if (!sError.empty()) {
        state.SkipWithError(("skipped: " + sError).c_str());
        return;
    }
    const bool bExisting = state.range(0) != 0;
    uint64_t nBytes = 0;
    auto fnPass = [&] {
        for (long nId : SeekIds()) {
            const long n = clOdbc.nSeek(bExisting ? nId : nId + TABLE_ROWS, &nBytes, &sError);
            if (n != (bExisting ? 1 : 0)) {
                state.SkipWithError(n < 0 ? sError.c_str() : "seek found no row");
                return false;
            }
        }
        return true;
    };
    if (!RunPasses(state, fnPass)) return;
    benchmark::DoNotOptimize(nBytes);
    state.SetItemsProcessed(SEEKS * static_cast<long>(state.iterations()));
}

// ---------------------------------------------------------------------------------- the driver

// Resident and peak resident memory of the process, in KiB (/proc/self/status).
long nStatusKiB(const char* pszField) {
    std::ifstream clStatus("/proc/self/status");
    for (std::string sLine; std::getline(clStatus, sLine);)
        if (sLine.rfind(pszField, 0) == 0) return atol(sLine.c_str() + strlen(pszField));
    return -1;
}

// (b) The browse by the key from first to last; along the amount (no index) with
// BM_DriverBrowseNoIndex.
void _DriverBrowse(benchmark::State& state, const wchar_t* pszItem, long nTableRows, long nBlock,
                   bool bKeyless = false) {
    if (bKeyless)
        EnsureKeylessTable(nTableRows);
    else
        EnsureSampleTable(nTableRows);
    std::vector<std::string> asOptions;
    if (nBlock > 0) asOptions.push_back("KX Cache Size=" + std::to_string(nBlock));
    const long nStartKiB = nStatusKiB("VmRSS:");
    // The peak from here on (writing 5 to clear_refs resets the process's peak to its current size).
    {
        std::ofstream clClear("/proc/self/clear_refs");
        clClear << "5";
    }
    const std::string sTable = bKeyless ? sKeylessTable(nTableRows) : sSampleTable(nTableRows);
    CDriverSession clSession(asOptions, sTable);
    INATable* piTable = clSession.piTable();
    INAContext* piContext = clSession.piContext();
    uint64_t nChecksum = 0;
    long nPassRows = 0;
    auto fnPass = [&] {
        nPassRows = 0;
        eNA_LOCKTYPE eLockOut{};
        for (eNA_PARSEDIRECTION eDirection = static_cast<eNA_PARSEDIRECTION>(0);;
             eDirection = static_cast<eNA_PARSEDIRECTION>(2)) {
            if (!piTable->bHLitxxx(piContext, pszItem, eDirection, 1, static_cast<eNA_LOCKTYPE>(0), &eLockOut, 0)) {
                state.SkipWithError(clSession.sError().c_str());
                return false;
            }
            int bOut = 0;
            piTable->bHEnDehors(piContext, pszItem, &bOut);
            if (bOut) break;
            if (!clSession.bReadRecord(&nChecksum)) {
                state.SkipWithError(clSession.sError().c_str());
                return false;
            }
            nPassRows++;
        }
        return true;
    };
    if (!RunPasses(state, fnPass)) return;
    benchmark::DoNotOptimize(nChecksum);
    state.SetItemsProcessed(nPassRows * static_cast<long>(state.iterations()));
    const long nRiseKiB = nStatusKiB("VmHWM:") - nStartKiB;
    state.counters["peak_rss_above_start_MiB"] = static_cast<double>(nRiseKiB) / 1024.0;
    if (bKeyless) state.counters["peak_rise_bytes_a_row"] = static_cast<double>(nRiseKiB) * 1024.0 / nTableRows;
    if (nPassRows != nTableRows) state.SkipWithError(("browsed " + std::to_string(nPassRows) + " rows").c_str());
}

// Arguments: the table's rows, the block size (0 for the driver's default).
void BM_DriverBrowse(benchmark::State& state) {
    _DriverBrowse(state, L"id", state.range(0), state.range(1));
}

// Argument: the table's rows; the driver's default block size.
void BM_DriverBrowseNoIndex(benchmark::State& state) {
    _DriverBrowse(state, L"amount", state.range(0), 0);
}

// (e) The keyless table along its id, first to last (argument: the table's rows), at the driver's
// default block size, which such a table's read does not use.
void BM_DriverBrowseKeyless(benchmark::State& state) {
    _DriverBrowse(state, L"id", state.range(0), 0, true);
}

// (e) The driver's SELECT of the keyless table (as the server's statement log shows it) run once by
// raw libpq, every field read: the client library's share of the whole read.
void BM_RawKeyless(benchmark::State& state) {
    const long nTableRows = state.range(0);
    EnsureKeylessTable(nTableRows);
    const std::string sTable = sKeylessTable(nTableRows);
    CRawConnection clCnx;
    const long nStartKiB = nStatusKiB("VmRSS:");
    {
        std::ofstream clClear("/proc/self/clear_refs");
        clClear << "5";
    }
    const std::string sSelect =
        "SELECT \"id\",\"name\",\"amount\",\"created\",\"flag\",\"note\",ctid,encode(sha256(textsend(tableoid::"
        "text||' '||xmin::text||' '||ROW(\"" +
        sTable + "\".*)::text)),'hex') FROM \"" + sTable +
        "\" ORDER BY \"id\",\"name\",\"amount\",\"created\",\"flag\",\"note\"";
    uint64_t nBytes = 0;
    long nTotal = 0;
    for (auto _ : state) {
        const long nRows = clCnx.nRows(sSelect, &nBytes);
        if (nRows != nTableRows) {
            state.SkipWithError("query failed");
            return;
        }
        nTotal += nRows;
    }
    benchmark::DoNotOptimize(nBytes);
    state.SetItemsProcessed(nTotal);
    const long nRiseKiB = nStatusKiB("VmHWM:") - nStartKiB;
    state.counters["peak_rss_above_start_MiB"] = static_cast<double>(nRiseKiB) / 1024.0;
    state.counters["peak_rise_bytes_a_row"] = static_cast<double>(nRiseKiB) * 1024.0 / nTableRows;
}

// (d') The start of the browse along the amount (argument: the table's rows): the time of the read
// that brings its third block, where the browse starts reading a cursor over the rows sorted once
// (manual time), and the temporary files the server holds while the host is idle after 300 rows
// (temp_MiB_idle, the largest seen; pg_ls_tmpdir, the server's own).
void BM_DriverBrowseNoIndexThirdBlock(benchmark::State& state) {
    const long nTableRows = state.range(0);
    EnsureSampleTable(nTableRows);
    const std::string sTable = sSampleTable(nTableRows);
    CDriverSession clSession({}, sTable);
    INATable* piTable = clSession.piTable();
    INAContext* piContext = clSession.piContext();
    CRawConnection clServer;
    double dTemporaryMiB = 0;
    for (auto _ : state) {
        eNA_LOCKTYPE eLockOut{};
        double dSeconds = 0;
        for (int n = 0; n < 300; n++) {
            const auto tStart = std::chrono::steady_clock::now();
            if (!piTable->bHLitxxx(piContext, L"amount", static_cast<eNA_PARSEDIRECTION>(n == 0 ? 0 : 2), 1,
                                   static_cast<eNA_LOCKTYPE>(0), &eLockOut, 0)) {
                state.SkipWithError(clSession.sError().c_str());
                return;
            }
            // Blocks of a hundred rows: the 201st row comes with the third.
            if (n == 200) dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
        }
        state.SetIterationTime(dSeconds);
        const std::string sBytes = clServer.sValue("SELECT coalesce(sum(size), 0) FROM pg_ls_tmpdir()");
        dTemporaryMiB = std::max(dTemporaryMiB, atof(sBytes.c_str()) / 1048576.0);
    }
    state.counters["temp_MiB_idle"] = dTemporaryMiB;
}

void BM_DriverSeek(benchmark::State& state) {
    EnsureSampleTable();
    const bool bExisting = state.range(0) != 0;
    CDriverSession clSession({}, "t");
    INATable* piTable = clSession.piTable();
    INAContext* piContext = clSession.piContext();
    uint64_t nChecksum = 0;
    auto fnPass = [&] {
        for (long nId : SeekIds()) {
            CAny clValue;
            clValue.SetI4(static_cast<int>(bExisting ? nId : nId + TABLE_ROWS));
            eNA_LOCKTYPE eLockOut{};
            int bFound = 0, bInside = 0;
            if (!piTable->bHRecherche(piContext, L"id", &clValue, 0, 1, static_cast<eNA_LOCKTYPE>(0), &eLockOut, 1,
                                      0) ||
                !piTable->bEvalHTrouve(piContext, L"id", &bFound, &bInside) || bFound != (bExisting ? 1 : 0) ||
                (bExisting && !clSession.bReadRecord(&nChecksum))) {
                state.SkipWithError(("seek failed: " + clSession.sError()).c_str());
                return false;
            }
        }
        return true;
    };
    if (!RunPasses(state, fnPass)) return;
    benchmark::DoNotOptimize(nChecksum);
    state.SetItemsProcessed(SEEKS * static_cast<long>(state.iterations()));
}

}  // namespace

// The driver's default block is a hundred rows (automatic size before a row's size is known); with
// "KX Cache Size=1000" it is 1000.
// The sample table of 10^6 rows for times, and of 10^5 for a quicker count of instructions.
BENCHMARK(BM_RawBrowse)->ArgsProduct({{TABLE_ROWS, 100000}, {100, 1000}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerBrowse)
    ->ArgsProduct({{TABLE_ROWS, 100000}, {100, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DriverBrowse)
    ->ArgsProduct({{TABLE_ROWS, 100000}, {0, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Along an item without an index (the amount), 10^5 and 10^6 rows; the driver's default block.
BENCHMARK(BM_RawBrowseNoIndex)->Arg(100000)->Arg(TABLE_ROWS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DriverBrowseNoIndex)->Arg(100000)->Arg(TABLE_ROWS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawKeyless)->Arg(100000)->Arg(TABLE_ROWS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DriverBrowseKeyless)->Arg(100000)->Arg(TABLE_ROWS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DriverBrowseNoIndexThirdBlock)->Arg(TABLE_ROWS)->Unit(benchmark::kMillisecond)->UseManualTime();
// Seeks of existing identifiers (1) and of missing ones (0).
BENCHMARK(BM_RawSeek)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DriverSeek)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawDriverTextSeek)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawPreparedSeek)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OdbcSeek)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every side runs with one heap setting: glibc's trim threshold at 64 MiB, as
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=67108864 sets it (mallopt sets the same two fields),
// unless the environment names a threshold of its own. With glibc's default, its threshold follows
// the largest block freed, and the raw loop's freed results give the heap back and take it again
// at every block (thousands of brk calls and seconds of system time for 10^6 rows).
int main(int argc, char** argv) {
    const char* pszTunables = getenv("GLIBC_TUNABLES");
    if (pszTunables == nullptr || strstr(pszTunables, "trim_threshold") == nullptr) {
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        benchmark::AddCustomContext("heap", "trim threshold 64 MiB (mallopt)");
    } else {
        benchmark::AddCustomContext("heap", pszTunables);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
