// The randomized differential test (CTest "differential"): seeded random sequences of host
// operations through the built driver library, loaded as the host loads it, each answer compared
// with the server's own asked with plain SQL on other connections. A failure prints its seed and
// the shortest sequence that still fails, as a case of tests/kx (also written to a file).
//
//   differential                     the fixed seeds of CI (each table with each block size: seed S
//                                    takes table S % 19 and block size S / 19 % 5, the tables outside
//                                    the rotation from seed 1000000000 on); the seeds random
//                                    runs found faults with are cases of tests/kx/fuzz
//
// (The eighteenth table, "groups", came last: before it seed S took table S % 17 and block size
// S / 17 % 5, before "nulls" S % 16 and S / 16 % 5, and before "chars" S % 15 and S / 15 % 5, so a
// seed named in an older note without its tables replays another table now; the cases of
// tests/kx/fuzz hold their sequences whole and do not depend on it. "groups" took its nullable item
// "h" after it came: a seed of that table from before draws other operations now, the other
// tables' seeds are as they were.) The tables that came after, outside that rotation, are taken
// by the seeds from 1000000000 on (seed S: table (S - 1000000000) % their number, block size
// (S - 1000000000) / their number % 5): the fixed run adds each of them with each block size, and
// a quarter of a timed run's seeds are of them. "big" holds rows the host cannot read (a numeric of
// 51 digits) and dates beyond its years among its rows, and its runs walk what follows a failed
// read, add, modify, seek or filter.)
//   KX_FUZZ_SEED=S differential      that seed alone
//   KX_FUZZ_SECONDS=N differential   new seeds for N seconds
//   KX_FUZZ_SEED=S KX_FUZZ_REPLAY=FILE differential
//                                    the operations of a case the test wrote for seed S (edited, say);
//                                    with KX_FUZZ_SHRINK_SECONDS, a failing replay is shortened and
//                                    written as a case (KX_DRIVER_LIBRARY naming the build of a fault)
//   KX_FUZZ_SEED=S KX_FUZZ_CASE=FILE differential
//                                    that seed's whole sequence written as a case with the oracle's
//                                    answers (a seed that passes becomes a case of tests/kx/fuzz so)
//
// KX_FUZZ_TABLES=serial,ts6 runs only those tables (the seeds then pick among them) and
// KX_FUZZ_OPS=browse,seek,... only those kinds of operations (browse, seek, filter, position, count,
// write, transaction, other), to isolate a class of fault. KX_FUZZ_STEPS sets the operations of a
// run (100), KX_FUZZ_SHRINK_SECONDS the time given to shortening a failure (60) and KX_FUZZ_SHRINK_TOTAL
// to all of them (120), KX_FUZZ_SCRIPTS the folder of the cases written for failures (the current
// one); KX_FUZZ_TRACE=1 prints every operation with both answers. KX_FUZZ_VACUUM=0 leaves out
// another client's VACUUM FULL, drawn apart from the other operations: a seed found before it came
// replays so the sequence it was found with. KX_FUZZ_KINDS=0 leaves out, for the same reason, the
// kinds drawn apart after it: writes the server refuses, writes of a row another client deleted
// first or gave a twin, an integer item another client switches between int and bigint before a
// transaction seeks along it, another client's writes among a browse's blocks held and sent for ahead,
// seeks in a row along one item, positions whose rows are deleted, or whose key change is rolled
// back while another client takes it.
// KX_FUZZ_CONNECT=TEXT connects the driver and the other client with that libpq connection text
// (a transaction pooler in front of the test server: tests/tools/differential_pgbouncer.sh), the
// oracle staying on the server itself.
// Needs the test server of scripts/pg-sandbox.sh: without
// it the test fails under CI and is skipped otherwise (exit 77).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/differential/DiffCaseWriter.h"
#include "tests/differential/DiffGenerator.h"
#include "tests/differential/DiffRunner.h"
#include "tests/differential/DiffShrinker.h"
#include "tests/support/PgSandbox.h"
#include "tests/support/PgSession.h"

using namespace difftest;

namespace {

std::vector<std::string> asList(const std::string& s) {
    std::vector<std::string> as;
    for (std::string sPart : g_asDiffSplit(s, ',')) {
        sPart.erase(std::remove(sPart.begin(), sPart.end(), ' '), sPart.end());
        if (!sPart.empty()) as.push_back(sPart);
    }
    return as;
}

long nEnv(const char* pszName, long nDefault) {
    const std::string s = pgsandbox::sEnv(pszName);
    return s.empty() ? nDefault : std::stol(s);
}

// The block sizes: the driver's own, 1, 7 and 1000 rows, and none (the whole result read at once and
// held on the client).
// Fixed seeds whose failure is a fault known and still open, with what it is: reported as such, they
// do not fail the fixed run (KX_FUZZ_SEED runs one as any other). A seed of the list that passes is
// reported too, to be taken off it. (A fault known and open is shown by its case in tests/kx/open.)
struct stKnownOpen {
    uint64_t nSeed;
    const char* pszFault;
};
// None open at present.
const std::vector<stKnownOpen> KNOWN_OPEN = {};

const char* pszKnownOpen(uint64_t nSeed) {
    for (const stKnownOpen& st : KNOWN_OPEN)
        if (st.nSeed == nSeed) return st.pszFault;
    return nullptr;
}

const char* const BLOCK_OPTIONS[] = {nullptr, "KX Cache Size=1", "KX Cache Size=7", "KX Cache Size=1000",
                                     "KX Cache Size=0"};
constexpr size_t BLOCK_SETTINGS = sizeof(BLOCK_OPTIONS) / sizeof(BLOCK_OPTIONS[0]);

// What a seed decides: the table and the block size by its place, the rest at random. A seed from
// OFF_ROTATION_SEEDS on picks among the tables outside the rotation (apOff), when the tables are
// not named.
stDiffRun stSettings(uint64_t nSeed, std::vector<const stDiffTable*> apTables,
                     const std::vector<const stDiffTable*>& apOff, bool bNamed) {
    stDiffRun st;
    uint64_t nPlace = nSeed;
    if (nSeed >= OFF_ROTATION_SEEDS && !apOff.empty()) {
        apTables = apOff;
        nPlace = nSeed - OFF_ROTATION_SEEDS;
    }
    st.pstTable = apTables[nPlace % apTables.size()];
    if (bNamed)
        for (const stDiffTable* pst : apTables) st.sTables += (st.sTables.empty() ? "" : ",") + pst->sKind;
    const char* pszBlock = BLOCK_OPTIONS[nPlace / apTables.size() % BLOCK_SETTINGS];
    if (pszBlock != nullptr) st.asOptions.push_back(pszBlock);
    std::mt19937_64 clRandom(nSeed);
    st.nRows = st.pstTable->nMinRows +
               static_cast<int>(clRandom() % static_cast<uint64_t>(st.pstTable->nMaxRows - st.pstTable->nMinRows + 1));
    st.nSeedParameter = static_cast<int>(clRandom() % 1000);
    return st;
}

// A failure's sequence shortened for up to dSeconds, replayed once more for the oracle's answer to
// each of its operations, and written as a case (differential-seed-S.kx in sScripts).
void WriteShortest(CDiffRunner* pclRunner, uint64_t nSeed, const stDiffRun& stRun,
                   std::vector<stDiffOperation>* paOperations, stDiffFailure* pstFailure, double dSeconds,
                   const std::string& sScripts) {
    int nReplays = 0;
    if (dSeconds > 0) {
        CDiffShrinker clShrinker(pclRunner, dSeconds);
        nReplays = clShrinker.nShrink(stRun, paOperations, pstFailure);
    } else {
        paOperations->resize(pstFailure->nIndex + 1);
        printf("(not shortened: the time for shortening is used up; KX_FUZZ_SEED=%llu shortens it)\n",
               static_cast<unsigned long long>(nSeed));
    }
    std::vector<stDiffStep> aSteps;
    std::vector<stDiffOperation> aReplayed = *paOperations;
    bool bApplicable = true;
    std::string sError;
    std::optional<stDiffFailure> oReplayed =
        pclRunner->oRun(stRun, &aReplayed, nullptr, 0, &bApplicable, &sError, &aSteps);
    if (oReplayed.has_value()) *pstFailure = *oReplayed;
    const std::string sCase = CDiffCaseWriter::s_sCase(
        nSeed, stRun, *paOperations, aSteps, oReplayed.has_value() ? pstFailure : nullptr,
        oReplayed.has_value() ? "A fault the random runs found: the driver's answer to the last operation differs from "
                                "the server's.\n(Say here what it shows, and keep it in tests/kx/open/ until it "
                                "is mended, then in tests/kx/fuzz/.)"
                              : "A fault the random runs found, which its shortest sequence no longer showed when "
                                "replayed once more.");
    const std::string sFile = sScripts + "/differential-seed-" + std::to_string(nSeed) + ".kx";
    std::ofstream(sFile) << sCase;
    printf("shortest sequence found (%zu operations, %d replays), as a case: %s\n%s", paOperations->size(), nReplays,
           CDiffCaseWriter::s_sCommand(sFile).c_str(), sCase.c_str());
    fflush(stdout);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The setting CTest gives every test process, for the timed runs started by hand as well: without
// it LeakSanitizer dies at exit in a few long runs out of a hundred (see the top CMakeLists.txt),
// after every seed passed.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

int main() {
    // Date-times with zones are read and written in a local time with a daylight-saving change,
    // by the driver's sessions and the oracle's alike.
    setenv("PGTZ", "Europe/Paris", 1);
    std::string sReason;
    if (!pgsandbox::bServerAvailable(&sReason)) {
        printf("differential: %s\n", sReason.c_str());
        return pgsandbox::bUnderCI() ? 1 : 77;
    }
    const std::string sLibrary =
        !pgsandbox::sEnv("KX_DRIVER_LIBRARY").empty() ? pgsandbox::sEnv("KX_DRIVER_LIBRARY") : KX_DRIVER_LIBRARY;

    std::vector<const stDiffTable*> apTables, apOff;
    const std::vector<std::string> asTables = asList(pgsandbox::sEnv("KX_FUZZ_TABLES"));
    const bool bNamed = !asTables.empty();
    for (const stDiffTable& st : g_aDiffTables()) {
        if (!bNamed && st.bOffRotation)
            apOff.push_back(&st);
        else if (!bNamed || std::find(asTables.begin(), asTables.end(), st.sKind) != asTables.end())
            apTables.push_back(&st);
    }
    std::set<EOpClass> setAllowed;
    const std::vector<std::string> asOps = asList(pgsandbox::sEnv("KX_FUZZ_OPS"));
    for (EOpClass e : {EOpClass::Browse, EOpClass::Seek, EOpClass::Filter, EOpClass::Position, EOpClass::Count,
                       EOpClass::Write, EOpClass::Transaction, EOpClass::Other})
        if (asOps.empty() || std::find(asOps.begin(), asOps.end(), g_pszOpClassName(e)) != asOps.end())
            setAllowed.insert(e);
    if (apTables.empty() || setAllowed.empty()) {
        printf("differential: KX_FUZZ_TABLES or KX_FUZZ_OPS names nothing known\n");
        return 2;
    }

    // Behind a pooler the driver and the other client connect through it (KX_FUZZ_CONNECT, a libpq
    // connection text), so that the server sessions the driver is lent between its transactions
    // carry the other client's transactions too; the oracle stays on the server itself.
    const std::string sConnect = pgsandbox::sEnv("KX_FUZZ_CONNECT");
    pgtest::CPgSession clSession;
    std::unique_ptr<pgtest::CPgSession> pclOther =
        sConnect.empty() ? std::make_unique<pgtest::CPgSession>()
                         : std::make_unique<pgtest::CPgSession>(pgtest::CPgClient::CONNINFO, sConnect);
    pgtest::CPgSession& clOther = *pclOther;
    if (!clSession.bOpen() || !clOther.bOpen()) {
        printf("differential: %s%s\n", clSession.sError().c_str(), clOther.sError().c_str());
        return 1;
    }
    // The oracle's texts quote as the standard does; the driver's session takes the server's
    // settings as they come (PGOPTIONS="-c standard_conforming_strings=off" runs it the old way).
    for (pgtest::CPgSession* pcl : {&clSession, &clOther})
        if (!pcl->bExec("SET standard_conforming_strings = on")) {
            printf("differential: %s\n", pcl->sError().c_str());
            return 1;
        }
    CDiffRunner clRunner(&clSession, &clOther, sLibrary);
    clRunner.SetConnection(sConnect);
    clRunner.SetTrace(!pgsandbox::sEnv("KX_FUZZ_TRACE").empty());
    const size_t nSteps = static_cast<size_t>(nEnv("KX_FUZZ_STEPS", 100));
    const bool bVacuum = nEnv("KX_FUZZ_VACUUM", 1) != 0;
    const bool bKinds = nEnv("KX_FUZZ_KINDS", 1) != 0;
    const double dShrink = static_cast<double>(nEnv("KX_FUZZ_SHRINK_SECONDS", 60));
    // All the shortening of one run of the test together, so that a code with many faults still
    // ends in a bounded time (the failures after that show their whole sequence).
    double dShrinkLeft = static_cast<double>(nEnv("KX_FUZZ_SHRINK_TOTAL", 120));
    const std::string sScripts = pgsandbox::sEnv("KX_FUZZ_SCRIPTS").empty() ? "." : pgsandbox::sEnv("KX_FUZZ_SCRIPTS");

    // The seeds: one, new ones for a time, or the fixed list (each table with each block size).
    const long nSeconds = nEnv("KX_FUZZ_SECONDS", 0);
    const std::string sSeed = pgsandbox::sEnv("KX_FUZZ_SEED");
    std::vector<uint64_t> anSeeds;
    if (!sSeed.empty()) {
        anSeeds.push_back(std::stoull(sSeed));
    } else if (nSeconds == 0) {
        for (uint64_t n = 0; n < apTables.size() * BLOCK_SETTINGS; n++) anSeeds.push_back(n);
        for (uint64_t n = 0; n < apOff.size() * BLOCK_SETTINGS; n++) anSeeds.push_back(OFF_ROTATION_SEEDS + n);
    }
    std::mt19937_64 clSeeds(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    const auto tStart = std::chrono::steady_clock::now();
    auto bMore = [&](size_t nDone) {
        if (nSeconds == 0) return nDone < anSeeds.size();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count() < nSeconds;
    };

    const std::string sReplay = pgsandbox::sEnv("KX_FUZZ_REPLAY");
    if (!sReplay.empty() && anSeeds.size() == 1) {
        const stDiffRun stRun = stSettings(anSeeds[0], apTables, apOff, bNamed);
        std::ifstream clFile(sReplay);
        const std::string sText((std::istreambuf_iterator<char>(clFile)), std::istreambuf_iterator<char>());
        std::vector<stDiffOperation> aOperations;
        std::string sError;
        if (!g_bReadKxhostScript(sText, *stRun.pstTable, &aOperations, &sError)) {
            printf("differential: %s: %s\n", sReplay.c_str(), sError.c_str());
            return 2;
        }
        bool bApplicable = true;
        std::optional<stDiffFailure> oFailure = clRunner.oRun(stRun, &aOperations, nullptr, 0, &bApplicable, &sError);
        if (!sError.empty() || !bApplicable) {
            printf("differential: %s\n",
                   !sError.empty() ? sError.c_str() : "an operation does not apply where it stands");
            return 1;
        }
        printf("%s\n", oFailure.has_value() ? oFailure->sReport().c_str() : "every answer was the server's");
        // Asked to, a failing replay is shortened as a failure of a seed is: a case's sequence found
        // with a build before its fault was mended, say, run against that build.
        if (oFailure.has_value() && !pgsandbox::sEnv("KX_FUZZ_SHRINK_SECONDS").empty())
            WriteShortest(&clRunner, anSeeds[0], stRun, &aOperations, &*oFailure, dShrink, sScripts);
        return oFailure.has_value() ? 1 : 0;
    }

    // One seed's whole sequence as a case, with the oracle's answers.
    const std::string sCaseFile = pgsandbox::sEnv("KX_FUZZ_CASE");
    if (!sCaseFile.empty()) {
        if (anSeeds.size() != 1) {
            printf("differential: KX_FUZZ_CASE writes the case of one seed (KX_FUZZ_SEED)\n");
            return 2;
        }
        const stDiffRun stRun = stSettings(anSeeds[0], apTables, apOff, bNamed);
        CDiffGenerator clGenerator(anSeeds[0], setAllowed, bVacuum, bKinds);
        std::vector<stDiffOperation> aOperations;
        std::vector<stDiffStep> aSteps;
        bool bApplicable = true;
        std::string sError;
        std::optional<stDiffFailure> oFailure =
            clRunner.oRun(stRun, &aOperations, &clGenerator, nSteps, &bApplicable, &sError, &aSteps);
        if (!sError.empty()) {
            printf("differential: %s\n", sError.c_str());
            return 1;
        }
        aOperations.resize(aSteps.size());
        std::ofstream(sCaseFile) << CDiffCaseWriter::s_sCase(
            anSeeds[0], stRun, aOperations, aSteps, oFailure.has_value() ? &*oFailure : nullptr,
            oFailure.has_value() ? "The sequence of a seed that fails: the driver's answer to the last operation "
                                   "differs from the server's."
                                 : "The sequence of a seed, whole: every answer the driver gave was the server's.");
        printf("differential: seed %llu written as %s (%zu operations, %s)\n",
               static_cast<unsigned long long>(anSeeds[0]), sCaseFile.c_str(), aOperations.size(),
               oFailure.has_value() ? "ending at its failure" : "every answer the server's");
        return 0;
    }

    std::vector<uint64_t> anFailed;
    size_t nRuns = 0, nOperations = 0;
    for (size_t nDone = 0; bMore(nDone); nDone++) {
        uint64_t nSeed = nSeconds == 0 ? anSeeds[nDone] : clSeeds() % OFF_ROTATION_SEEDS;
        // A quarter of the timed runs on the tables outside the rotation.
        if (nSeconds != 0 && !apOff.empty() && clSeeds() % 4 == 0) nSeed += OFF_ROTATION_SEEDS;
        // A timed run's seeds are new: named before they run, so that a crash can be run again.
        if (nSeconds != 0) {
            fprintf(stderr, "differential: running seed %llu\n", static_cast<unsigned long long>(nSeed));
            fflush(stderr);
        }
        const stDiffRun stRun = stSettings(nSeed, apTables, apOff, bNamed);
        CDiffGenerator clGenerator(nSeed, setAllowed, bVacuum, bKinds);
        std::vector<stDiffOperation> aOperations;
        bool bApplicable = true;
        std::string sError;
        std::optional<stDiffFailure> oFailure =
            clRunner.oRun(stRun, &aOperations, &clGenerator, nSteps, &bApplicable, &sError);
        nRuns++;
        nOperations += aOperations.size();
        if (!sError.empty()) {
            printf("seed %llu: the run could not be made: %s\n", static_cast<unsigned long long>(nSeed),
                   sError.c_str());
            anFailed.push_back(nSeed);
            continue;
        }
        if (!oFailure.has_value()) continue;
        anFailed.push_back(nSeed);
        printf("\nseed %llu (table %s, %d rows, %s): the driver's answer differs from the server's\n%s",
               static_cast<unsigned long long>(nSeed), stRun.pstTable->sReal().c_str(), stRun.nRows,
               stRun.asOptions.empty() ? "default options" : stRun.asOptions[0].c_str(), oFailure->sReport().c_str());
        fflush(stdout);
        const auto tShrink = std::chrono::steady_clock::now();
        WriteShortest(&clRunner, nSeed, stRun, &aOperations, &*oFailure, std::min(dShrink, dShrinkLeft), sScripts);
        dShrinkLeft -= std::chrono::duration<double>(std::chrono::steady_clock::now() - tShrink).count();
    }
    printf("\ndifferential: %zu runs, %zu operations, %zu failed", nRuns, nOperations, anFailed.size());
    for (size_t n = 0; n < anFailed.size(); n++)
        printf("%s%llu", n == 0 ? " (seeds " : " ", static_cast<unsigned long long>(anFailed[n]));
    printf("%s\n", anFailed.empty() ? "" : ")");
    // The fixed run: the known open faults apart.
    size_t nNew = anFailed.size();
    if (nSeconds == 0 && sSeed.empty()) {
        nNew = 0;
        for (uint64_t nSeed : anFailed) {
            if (pszKnownOpen(nSeed) != nullptr)
                printf("seed %llu: known open fault: %s\n", static_cast<unsigned long long>(nSeed),
                       pszKnownOpen(nSeed));
            else
                nNew++;
        }
        for (const stKnownOpen& st : KNOWN_OPEN)
            if (std::find(anFailed.begin(), anFailed.end(), st.nSeed) == anFailed.end())
                printf("seed %llu passes: take it off the known open faults\n",
                       static_cast<unsigned long long>(st.nSeed));
        printf("differential: %zu failed beyond the known open faults\n", nNew);
    }
    return nNew == 0 ? 0 : 1;
}
