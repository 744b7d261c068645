// Browses along a composite key and along a nullable non-unique indexed item through the driver,
// against raw libpq reading the same rows with keyset SELECTs written by hand, in the same run:
//   (a) raw libpq, block after block, each SELECT going on from the last row read with a row
//       comparison, every field of every row read: along (emp, from_date) of the salaries table,
//       along (amount, id) of the amounts table, where amount holds NULL in one row in twenty
//       (its values first, then its NULLs by id: "amount IS NULL AND id > $1"), and along the key
//       id of the amounts table, the single-key browse the others are held against;
//   (b) the driver loaded as the host loads it (kxhost's host side), the same browses from first
//       to last, every item of every record read into a variant, with "KX Cache Size" at the raw
//       side's block size; it reports its peak resident memory above its start
//       (peak_rss_above_start_MiB);
//   (c) 2,000 rows read through the driver after a seek at the start of the item and at 90 % of
//       the table (manual time: the seek and the reads), and the same rows read by raw libpq with
//       keyset SELECTs written by hand, so that what the place costs the server is told apart
//       from what it costs the driver.
// Rows a second are the items_per_second counter. The tables are made by the benchmark when they
// are missing (kb_salaries_<rows> and kb_amounts_<rows>), on the sandbox's server only unless
// KX_BENCH_REPLACE_TABLE=1 says otherwise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/DriverSession.h"
#include "native/model/NAYFRecord.h"
#include "support/PgClient.h"
#include "tools/kxhost/DriverHost.h"
#include "variant/Any.h"

namespace {

constexpr long MILLION = 1000000;
constexpr long ROWS_AFTER_SEEK = 2000;
// The browses' items: the key of the amounts table, the composite key of the salaries table, the
// amount.
enum eItem : long { ITEM_KEY = 0, ITEM_COMPOSITE = 1, ITEM_NULLABLE = 2 };

std::string sSalaries(long nRows) {
    return "kb_salaries_" + std::to_string(nRows);
}
std::string sAmounts(long nRows) {
    return "kb_amounts_" + std::to_string(nRows);
}
std::string sTable(long nItem, long nRows) {
    return nItem == ITEM_COMPOSITE ? sSalaries(nRows) : sAmounts(nRows);
}
const wchar_t* pszItem(long nItem, long nRows, std::wstring* pws) {
    if (nItem == ITEM_KEY) return L"id";
    if (nItem == ITEM_NULLABLE) return L"amount";
    const std::string s = sSalaries(nRows) + "_pkey";
    pws->assign(s.begin(), s.end());
    return pws->c_str();
}

void Fail(const std::string& s) {
    fprintf(stderr, "KeysetBrowse_bench: %s\n", s.c_str());
    exit(2);
}

// The tables of a size, made once when missing: ten salaries an employee, and amounts of five rows
// a value with one NULL in twenty, indexed.
void EnsureTables(long nRows) {
    static std::vector<long> s_aDone;
    for (long n : s_aDone)
        if (n == nRows) return;
    s_aDone.push_back(nRows);
    pgtest::CPgClient clServer;
    if (!clServer.bOpen()) Fail(clServer.sError());
    auto nCount = [&](const std::string& sTable) {
        std::vector<std::optional<std::string>> v;
        if (!clServer.bColumn("SELECT count(*) FROM " + sTable, &v) || v.empty() || !v[0]) return -1L;
        return atol(v[0]->c_str());
    };
    const std::string sRows = std::to_string(nRows);
    const bool bSalaries = nCount(sSalaries(nRows)) == nRows, bAmounts = nCount(sAmounts(nRows)) == nRows;
    if (bSalaries && bAmounts) return;
    const char* pszSandbox = getenv("KX_PG_SANDBOX");
    const char* pszReplace = getenv("KX_BENCH_REPLACE_TABLE");
    std::ifstream clSandboxMark(std::string(pszSandbox != nullptr ? pszSandbox : "") + "/kx-pg-sandbox");
    if ((pszSandbox == nullptr || *pszSandbox == 0 || !clSandboxMark) &&
        (pszReplace == nullptr || strcmp(pszReplace, "1") != 0))
        Fail(
            "the server is not the sandbox of scripts/pg-sandbox.sh; set KX_BENCH_REPLACE_TABLE=1 to make its "
            "tables kb_salaries_" +
            sRows + " and kb_amounts_" + sRows);
    fprintf(stderr, "KeysetBrowse_bench: making the tables of %ld rows...\n", nRows);
    const std::vector<std::string> asMake = {
        "DROP TABLE IF EXISTS " + sSalaries(nRows),
        "CREATE TABLE " + sSalaries(nRows) +
            " (emp int, from_date date, salary int, note text, PRIMARY KEY (emp, from_date))",
        "INSERT INTO " + sSalaries(nRows) +
            " SELECT g / 10, date '1990-01-01' + (g % 10) * 365, (g * 37) % 90000 + 30000, 'salary ' || g FROM "
            "generate_series(0, " +
            sRows + " - 1) g",
        "DROP TABLE IF EXISTS " + sAmounts(nRows),
        "CREATE TABLE " + sAmounts(nRows) + " (id int PRIMARY KEY, amount int, note text)",
        "INSERT INTO " + sAmounts(nRows) + " SELECT g, CASE WHEN g % 20 = 0 THEN NULL ELSE (g::bigint * 7919 % (" +
            sRows + " / 5))::int END, 'amount ' || g FROM generate_series(1, " + sRows + ") g",
        "CREATE INDEX ON " + sAmounts(nRows) + " (amount)",
        "VACUUM ANALYZE " + sSalaries(nRows),
        "VACUUM ANALYZE " + sAmounts(nRows),
    };
    for (const std::string& s : asMake)
        if (!clServer.bExec(s)) Fail(s + ": " + clServer.sError());
}

// ---------------------------------------------------------------------------------- raw libpq

// Runs a SELECT with its values apart, every field of every row read (bytes summed); the last row's
// fields kept. -1 on failure.
long nRawRows(pgtest::CPgClient* pclClient, const std::string& sSQL, const std::vector<std::string>& asValues,
              uint64_t* pnBytes, std::vector<std::string>* pasLast) {
    const pgtest::CLibpq& pq = pclClient->Libpq();
    std::vector<const char*> apsz;
    for (const std::string& s : asValues) apsz.push_back(s.c_str());
    PGresult* pResult = pq.pfnExecParams(pclClient->pConn(), sSQL.c_str(), static_cast<int>(apsz.size()), nullptr,
                                         apsz.data(), nullptr, nullptr, 0);
    if (pq.pfnResultStatus(pResult) != PGRES_TUPLES_OK) {
        fprintf(stderr, "KeysetBrowse_bench: %s", pq.pfnResultErrorMessage(pResult));
        pq.pfnClear(pResult);
        return -1;
    }
    const int nRows = pq.pfnNtuples(pResult), nFields = pq.pfnNfields(pResult);
    const uint64_t nBytes = pq.nFieldBytes(pResult);
    if (nRows > 0) {
        pasLast->resize(static_cast<size_t>(nFields));
        for (int f = 0; f < nFields; f++)
            (*pasLast)[static_cast<size_t>(f)] =
                pq.pfnGetisnull(pResult, nRows - 1, f) ? std::string() : pq.pfnGetvalue(pResult, nRows - 1, f);
    }
    pq.pfnClear(pResult);
    *pnBytes += nBytes;
    return nRows;
}

// (a) Arguments: the item, the table's rows, the block.
void BM_RawKeyset(benchmark::State& state) {
    const long nItem = state.range(0), nRows = state.range(1), nBlock = state.range(2);
    EnsureTables(nRows);
    pgtest::CPgClient clClient;
    if (!clClient.bOpen()) {
        state.SkipWithError(clClient.sError().c_str());
        return;
    }
    const std::string sLimit = " LIMIT " + std::to_string(nBlock);
    const std::string sTableName = sTable(nItem, nRows);
    // The statements, from the start and from the last row read, and which fields of that row
    // they go on from; for the amount, those of its NULLs after its values.
    std::string sFirst, sNext, sNullFirst, sNullNext;
    std::vector<size_t> anFrom, anNullFrom;
    if (nItem == ITEM_COMPOSITE) {
        const std::string sSelect = "SELECT emp, from_date, salary, note FROM " + sTableName;
        sFirst = sSelect + " ORDER BY emp, from_date" + sLimit;
        sNext = sSelect + " WHERE (emp, from_date) > ($1, $2) ORDER BY emp, from_date" + sLimit;
        anFrom = {0, 1};
    } else if (nItem == ITEM_NULLABLE) {
        const std::string sSelect = "SELECT id, amount, note FROM " + sTableName;
        sFirst = sSelect + " WHERE amount IS NOT NULL ORDER BY amount, id" + sLimit;
        sNext = sSelect + " WHERE (amount, id) > ($2, $1) ORDER BY amount, id" + sLimit;
        anFrom = {0, 1};
        sNullFirst = sSelect + " WHERE amount IS NULL ORDER BY id" + sLimit;
        sNullNext = sSelect + " WHERE amount IS NULL AND id > $1 ORDER BY id" + sLimit;
        anNullFrom = {0};
    } else {
        const std::string sSelect = "SELECT id, amount, note FROM " + sTableName;
        sFirst = sSelect + " ORDER BY id" + sLimit;
        sNext = sSelect + " WHERE id > $1 ORDER BY id" + sLimit;
        anFrom = {0};
    }
    uint64_t nBytes = 0;
    long nTotal = 0;
    for (auto _ : state) {
        for (int nPart = 0; nPart < (sNullFirst.empty() ? 1 : 2); nPart++) {
            const std::string& sStart = nPart == 0 ? sFirst : sNullFirst;
            const std::string& sGoOn = nPart == 0 ? sNext : sNullNext;
            const std::vector<size_t>& an = nPart == 0 ? anFrom : anNullFrom;
            std::vector<std::string> asLast, asValues;
            long n = nRawRows(&clClient, sStart, {}, &nBytes, &asLast);
            for (;;) {
                if (n < 0) {
                    state.SkipWithError("query failed");
                    return;
                }
                nTotal += n;
                if (n < nBlock) break;
                asValues.clear();
                for (size_t k : an) asValues.push_back(asLast[k]);
                n = nRawRows(&clClient, sGoOn, asValues, &nBytes, &asLast);
            }
        }
    }
    benchmark::DoNotOptimize(nBytes);
    state.SetItemsProcessed(nTotal);
    if (nTotal != nRows * static_cast<long>(state.iterations()))
        state.SkipWithError(("read " + std::to_string(nTotal) + " rows").c_str());
}

// ---------------------------------------------------------------------------------- the driver

// Resident and peak resident memory of the process, in KiB (/proc/self/status).
long nStatusKiB(const char* pszField) {
    std::ifstream clStatus("/proc/self/status");
    for (std::string sLine; std::getline(clStatus, sLine);)
        if (sLine.rfind(pszField, 0) == 0) return atol(sLine.c_str() + strlen(pszField));
    return -1;
}

std::vector<std::string> asBlockOption(long nBlock) {
    return {"KX Cache Size=" + std::to_string(nBlock)};
}

// (b) Arguments: the item, the table's rows, the block.
void BM_DriverKeyset(benchmark::State& state) {
    const long nItem = state.range(0), nRows = state.range(1), nBlock = state.range(2);
    EnsureTables(nRows);
    const long nStartKiB = nStatusKiB("VmRSS:");
    {
        // The peak from here on (5 written to clear_refs resets it to the current size).
        std::ofstream clClear("/proc/self/clear_refs");
        clClear << "5";
    }
    CDriverSession clSession(asBlockOption(nBlock), sTable(nItem, nRows));
    std::wstring wsItem;
    const wchar_t* psz = pszItem(nItem, nRows, &wsItem);
    uint64_t nChecksum = 0;
    long nTotal = 0;
    for (auto _ : state) {
        const long n = clSession.nReadOn(psz, NA_PARSE_FIRST, NA_PARSE_NEXT, nRows + 1, &nChecksum);
        if (n < 0) {
            state.SkipWithError(clSession.sError().c_str());
            return;
        }
        nTotal += n;
    }
    benchmark::DoNotOptimize(nChecksum);
    state.SetItemsProcessed(nTotal);
    state.counters["peak_rss_above_start_MiB"] = static_cast<double>(nStatusKiB("VmHWM:") - nStartKiB) / 1024.0;
    if (nTotal != nRows * static_cast<long>(state.iterations()))
        state.SkipWithError(("read " + std::to_string(nTotal) + " rows").c_str());
}

// The value of the item at a place of its order, in per cent of the rows of the 10^6-row table;
// empty when the server has none.
std::string sValueAt(long nItem, long nPercent) {
    pgtest::CPgClient clServer;
    std::vector<std::optional<std::string>> v;
    const std::string sOffset = " OFFSET " + std::to_string(MILLION * nPercent / 100) + " LIMIT 1";
    if (!clServer.bOpen() ||
        !clServer.bColumn(nItem == ITEM_COMPOSITE
                              ? "SELECT emp FROM " + sSalaries(MILLION) + " ORDER BY emp, from_date" + sOffset
                              : "SELECT amount FROM " + sAmounts(MILLION) + " ORDER BY amount, id" + sOffset,
                          &v) ||
        v.empty() || !v[0])
        return std::string();
    return *v[0];
}

// (c) raw libpq: the 2,000 rows from the value at that place on, by keyset SELECTs written by hand
// (the value's rows and those after it, then on from the last row read with a row comparison), as
// the yardstick of the driver's read after a seek (manual time). Arguments as (c) below.
void BM_RawReadAfterSeek(benchmark::State& state) {
    const long nItem = state.range(0), nPercent = state.range(1), nBlock = state.range(2);
    EnsureTables(MILLION);
    const std::string sValue = sValueAt(nItem, nPercent);
    pgtest::CPgClient clClient;
    if (sValue.empty() || !clClient.bOpen()) {
        state.SkipWithError("no value at that place, or no connection");
        return;
    }
    const bool bComposite = nItem == ITEM_COMPOSITE;
    const std::string sLimit = " LIMIT " + std::to_string(nBlock);
    const std::string sSelect = bComposite ? "SELECT emp, from_date, salary, note FROM " + sSalaries(MILLION)
                                           : "SELECT id, amount, note FROM " + sAmounts(MILLION);
    const std::string sOrder = bComposite ? " ORDER BY emp, from_date" : " ORDER BY amount, id";
    const std::string sFirst = sSelect + (bComposite ? " WHERE emp >= $1" : " WHERE amount >= $1") + sOrder + sLimit;
    const std::string sNext = sSelect +
                              (bComposite ? " WHERE (emp, from_date) > ($1, $2)" : " WHERE (amount, id) > ($2, $1)") +
                              sOrder + sLimit;
    uint64_t nBytes = 0;
    long nTotal = 0;
    for (auto _ : state) {
        const auto tStart = std::chrono::steady_clock::now();
        std::vector<std::string> asLast;
        long nRead = 0;
        for (long n = nRawRows(&clClient, sFirst, {sValue}, &nBytes, &asLast);;) {
            if (n < 0) {
                state.SkipWithError("query failed");
                return;
            }
            nRead += n;
            if (nRead >= ROWS_AFTER_SEEK || n < nBlock) break;
            n = nRawRows(&clClient, sNext, {asLast[0], asLast[1]}, &nBytes, &asLast);
        }
        if (nRead < ROWS_AFTER_SEEK) {
            state.SkipWithError("the rows ran out");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count());
        nTotal += ROWS_AFTER_SEEK;
    }
    benchmark::DoNotOptimize(nBytes);
    state.SetItemsProcessed(nTotal);
}

// (c) Arguments: the item (composite or nullable), the place of the seek in per cent of the rows,
// the block. The table has 10^6 rows; the value sought is the one at that place.
void BM_DriverReadAfterSeek(benchmark::State& state) {
    const long nItem = state.range(0), nPercent = state.range(1), nBlock = state.range(2);
    EnsureTables(MILLION);
    const std::string sValue = sValueAt(nItem, nPercent);
    if (sValue.empty()) {
        state.SkipWithError("no value at that place");
        return;
    }
    const bool bComposite = nItem == ITEM_COMPOSITE;
    const int32_t nValue = atoi(sValue.c_str());
    // The value is made once the host is loaded, whose allocator holds its bytes: made before, in a
    // process that has loaded no host yet, it is empty, and a generic seek of an empty first part
    // stands on the first row.
    CDriverSession clSession(asBlockOption(nBlock), sTable(nItem, MILLION));
    CAny clValue;
    if (bComposite)
        // The first part of the key, as the host hands it over: a generic seek of the employee.
        clValue.SetBIN(reinterpret_cast<const unsigned char*>(&nValue), sizeof(nValue));
    else
        clValue.SetI4(nValue);
    std::wstring wsItem;
    const wchar_t* psz = pszItem(nItem, MILLION, &wsItem);
    uint64_t nChecksum = 0;
    long nTotal = 0;
    for (auto _ : state) {
        const auto tStart = std::chrono::steady_clock::now();
        eNA_LOCKTYPE eLockOut{};
        if (!clSession.piTable()->bHRecherche(clSession.piContext(), psz, &clValue, bComposite ? 1 : 0, 1,
                                              static_cast<eNA_LOCKTYPE>(0), &eLockOut, 1, 0) ||
            !clSession.bReadRecord(&nChecksum)) {
            state.SkipWithError(clSession.sError().c_str());
            return;
        }
        // The row the seek stands on holds the value sought (emp is the first item of its table,
        // amount the second of its own).
        const CAny& clFound = clSession.aclValues()[bComposite ? 0 : 1];
        int32_t nFound = 0;
        memcpy(&nFound, clFound.pbyGetValeur(), sizeof(nFound));
        if (nFound != nValue) {
            state.SkipWithError(("the seek stands on " + std::to_string(nFound) + ", not on " + sValue).c_str());
            return;
        }
        const long n = clSession.nReadOn(psz, NA_PARSE_NEXT, NA_PARSE_NEXT, ROWS_AFTER_SEEK - 1, &nChecksum);
        if (n != ROWS_AFTER_SEEK - 1) {
            state.SkipWithError(n < 0 ? clSession.sError().c_str() : "the rows ran out");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count());
        nTotal += ROWS_AFTER_SEEK;
    }
    benchmark::DoNotOptimize(nChecksum);
    state.SetItemsProcessed(nTotal);
}

}  // namespace

// The browses of 10^6 rows at blocks of 100 and 1000 rows: the key, the composite key, the amount.
BENCHMARK(BM_RawKeyset)
    ->ArgsProduct({{ITEM_KEY, ITEM_COMPOSITE, ITEM_NULLABLE}, {MILLION}, {100, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DriverKeyset)
    ->ArgsProduct({{ITEM_KEY, ITEM_COMPOSITE, ITEM_NULLABLE}, {MILLION}, {100, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The memory of the browse from 10^5 to 10^7 rows (run by name: the tables of 10^7 rows take a
// few minutes to make); the browses of 10^5 rows are small enough for callgrind, in blocks of 1,000
// and of 100, where the next block's SELECT weighs ten times as much a row.
BENCHMARK(BM_DriverKeyset)
    ->Name("BM_DriverKeysetMemory")
    ->ArgsProduct({{ITEM_KEY, ITEM_COMPOSITE, ITEM_NULLABLE}, {MILLION / 10, 10 * MILLION}, {100, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
// 2,000 rows after a seek at the start and at 90 % of the rows, by hand and through the driver.
BENCHMARK(BM_RawReadAfterSeek)
    ->ArgsProduct({{ITEM_COMPOSITE, ITEM_NULLABLE}, {0, 90}, {100}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DriverReadAfterSeek)
    ->ArgsProduct({{ITEM_COMPOSITE, ITEM_NULLABLE}, {0, 90}, {100}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK_MAIN();
