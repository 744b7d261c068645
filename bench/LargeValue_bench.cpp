// Large values through the driver against psql, in the same run: the add (INSERT), the modify
// (UPDATE) and the read (SELECT) of one row holding a text of KX_BENCH_LARGE_MB megabytes of UTF-8
// (50 by default: ASCII with quotes, backslashes and characters of two, three and four bytes) or
// bytes of that size (every byte value), each case in a process of its own:
//   psql    psql -f of a file holding the INSERT or UPDATE with the value as a literal, or -c of the
//           SELECT printed unaligned to /dev/null; the whole process is timed;
//   driver  the driver loaded as the host loads it (kxhost's host side), the value already a host
//           variant (wide text, or bytes): the add or the modify of the record through the table
//           object (the driver reads every column back after it), or the seek of the row and the
//           read of every item (the memo through the host's memo read); only the operation is
//           timed, after the session is open (and the row read, for a modify);
//   kxhost  the host program running a script file that holds the value as the script writes it
//           (a quoted text, \x and hexadecimal digits), the record printed to /dev/null as
//           kxhost prints it; the whole process is timed.
// Counters: cpu_s, the client's CPU time (user and system: the process's for psql and kxhost, the
// operation's for the driver); peak_MiB, the process's peak resident memory (getrusage of the child; the benchmark's
// own few megabytes at the fork included), and peak_x, that over the value's size; for the driver
// also op_peak_MiB and op_peak_x, its peak above its resident memory before the operation (the
// host's value, the open session and, for a modify, the row read included). value_MiB is the value's
// size (UTF-8 bytes for the text, bytes for the binary).
//
// Every value written is checked against the server's md5() of the same value written by the
// benchmark itself with a parameter; every value read is compared with the one expected. The
// sessions are started with PGOPTIONS "-c log_statement=none" (unless PGOPTIONS is set): the
// sandbox server logs every statement otherwise, a copy of each value on both sides.
//
// The server is the libpq environment's (start one with scripts/pg-sandbox.sh); the benchmark
// replaces its table kx_large_values. Its files (a few times the value's size) go to KX_BENCH_DIR
// (/tmp by default) and are removed at the end.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "native/model/NAYFRecord.h"
#include "support/PgClient.h"
#include "tools/kxhost/DriverHost.h"
#include "variant/Any.h"

namespace {

const char* const TABLE = "kx_large_values";
const wchar_t* const TABLE_W = L"kx_large_values";

enum eKind { KIND_TEXT = 0, KIND_BYTES = 1 };
enum eSide { SIDE_PSQL = 0, SIDE_DRIVER = 1, SIDE_KXHOST = 2 };
enum eOperation { OP_ADD = 0, OP_MODIFY = 1, OP_READ = 2 };

// The rows the benchmark keeps: each side's row to modify, of each kind, and the reference rows
// holding the two variants of each value (the reads read variant 0). Rows added get ids above.
long nModifiedRow(eKind eK, eSide eS) {
    return 1 + 3 * eK + eS;
}
long nReferenceRow(eKind eK, int nVariant) {
    return 7 + 2 * eK + nVariant;
}
constexpr long FIRST_ADDED_ROW = 1000;

size_t nValueBytes() {
    const char* psz = getenv("KX_BENCH_LARGE_MB");
    const double dMB = psz != nullptr && *psz != 0 ? atof(psz) : 50.0;
    return static_cast<size_t>(dMB * 1000000.0);
}

std::string sBenchDir() {
    const char* psz = getenv("KX_BENCH_DIR");
    return psz != nullptr && *psz != 0 ? psz : "/tmp";
}

// ---------------------------------------------------------------------------------- the values

// The text of n bytes of UTF-8, variant 0 or 1 (they differ in their first character): runs of
// ASCII letters and blanks, quotes and backslashes, é, €, and 😀 (two, three and four bytes).
std::string sText(size_t n, int nVariant) {
    static const char* const s_apszOther[] = {"'", "\\", "''", "\\\\", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    std::mt19937_64 clRandom(58);
    std::string s;
    s.reserve(n);
    s += nVariant == 0 ? 'A' : 'B';
    while (s.size() < n) {
        const uint64_t u = clRandom();
        const size_t nRun = 1 + u % 24;
        for (size_t k = 0; k < nRun && s.size() < n; k++)
            s += "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ0123456789"[(u >> (8 + k)) % 47];
        const char* pszOther = s_apszOther[(u >> 40) % 7];
        if (s.size() + strlen(pszOther) <= n) s += pszOther;
    }
    while (s.size() < n) s += 'z';
    return s;
}

// n bytes in which every byte value appears, variant 0 or 1 (they differ in their first byte).
std::string sBytes(size_t n, int nVariant) {
    std::mt19937_64 clRandom(59);
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = static_cast<char>(i < 256 ? i : clRandom() & 0xFF);
    if (n > 0) s[0] = static_cast<char>(nVariant == 0 ? 0x00 : 0xFF);
    return s;
}

std::string sValue(eKind eK, int nVariant) {
    return eK == KIND_TEXT ? sText(nValueBytes(), nVariant) : sBytes(nValueBytes(), nVariant);
}

// The value as a host variant: wide text, or binary.
void MakeHostValue(eKind eK, const std::string& s, CAny* pclValue) {
    if (eK == KIND_TEXT) {
        const std::wstring ws = g_wsFromUtf8(s);
        pclValue->__SetType(VQTYPE_DSTRW, 0);
        pclValue->pclGetValeur()->SetValue(ws.data(), static_cast<unsigned long>(ws.size() * sizeof(wchar_t)));
        pclValue->ClearFlags(VQTYPE_FLAG_NULL);
    } else {
        pclValue->SetBIN(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    }
}

// Whether a variant read holds exactly the value.
bool bHolds(eKind eK, const std::string& s, const CAny& clValue) {
    if (clValue.bIsNull()) return false;
    if (eK == KIND_TEXT) {
        const wchar_t* psz = nullptr;
        unsigned long n = 0;
        if (clValue.nGetTypeCode() != VQTYPE_DSTRW || clValue.pclGetValeur()->nGetPCWSTR(&psz) != 0 ||
            clValue.pclGetValeur()->nGetSTRLEN(&n) != 0)
            return false;
        return g_sToUtf8(std::wstring(psz, n)) == s;
    }
    void* p = nullptr;
    unsigned long n = 0;
    if (clValue.nGetTypeCode() != VQTYPE_BIN || clValue.pclGetValeur()->nGetDataAdr(&p) != 0 ||
        clValue.pclGetValeur()->nGetUtilDataSize(&n) != 0)
        return false;
    return n == s.size() && memcmp(p, s.data(), n) == 0;
}

std::string sHexa(const std::string& s) {
    static const char s_szHexa[] = "0123456789abcdef";
    std::string sOut(2 * s.size(), '0');
    for (size_t i = 0; i < s.size(); i++) {
        sOut[2 * i] = s_szHexa[static_cast<unsigned char>(s[i]) >> 4];
        sOut[2 * i + 1] = s_szHexa[static_cast<unsigned char>(s[i]) & 0xF];
    }
    return sOut;
}

// The text between quotes, each quote doubled (SQL with standard_conforming_strings on, and the
// host program's scripts).
std::string sQuoted(const std::string& s) {
    std::string sOut = "'";
    sOut.reserve(s.size() + s.size() / 16 + 2);
    for (char c : s) {
        if (c == '\'') sOut += '\'';
        sOut += c;
    }
    return sOut + "'";
}

// ---------------------------------------------------------------------------------- raw libpq

// The benchmark's own session: the table, the reference rows, the checks.
class CServer {
public:
    CServer() : m_cl(pgtest::CPgClient::CONNINFO, "") {
        if (!m_cl.bOpen()) {
            fprintf(stderr, "LargeValue_bench: %s\n", m_cl.sError().c_str());
            exit(2);
        }
    }
    void Command(const std::string& sSQL) {
        if (!m_cl.bExec(sSQL)) {
            fprintf(stderr, "LargeValue_bench: %s: %s\n", sSQL.substr(0, 200).c_str(), m_cl.sError().c_str());
            exit(2);
        }
    }
    std::string sValue(const std::string& sSQL) {
        std::vector<std::optional<std::string>> v;
        return m_cl.bColumn(sSQL, &v) && !v.empty() && v[0].has_value() ? *v[0] : std::string();
    }
    // The row written with the value as a parameter (text, or bytes in binary form).
    void InsertRow(long nId, eKind eK, const std::string& sVal) {
        const std::string sSQL = std::string("INSERT INTO ") + TABLE + " (id, " + (eK == KIND_TEXT ? "txt" : "bin") +
                                 ") VALUES (" + std::to_string(nId) + ", $1)";
        const char* apsz[1] = {sVal.data()};
        const int anLength[1] = {static_cast<int>(sVal.size())};
        const int anFormat[1] = {eK == KIND_TEXT ? 0 : 1};
        const pgtest::CLibpq& cl = m_cl.Libpq();
        PGresult* pResult = cl.pfnExecParams(m_cl.pConn(), sSQL.c_str(), 1, nullptr, apsz, anLength, anFormat, 0);
        const ExecStatusType e = cl.pfnResultStatus(pResult);
        cl.pfnClear(pResult);
        if (e != PGRES_COMMAND_OK) {
            fprintf(stderr, "LargeValue_bench: %s", cl.pfnErrorMessage(m_cl.pConn()));
            exit(2);
        }
    }
    std::string sMd5(long nId, eKind eK) {
        return sValue(std::string("SELECT md5(") + (eK == KIND_TEXT ? "txt" : "bin") + ") FROM " + TABLE +
                      " WHERE id = " + std::to_string(nId));
    }

private:
    pgtest::CPgClient m_cl;
};

// ---------------------------------------------------------------------------------- set-up

struct stFiles {
    std::string asAdd[2];
    std::string aasModify[2][2];  // [kind][variant]
    std::string asKxAdd[2];
    std::string aasKxModify[2][2];
};

std::vector<std::string>& Written() {
    static std::vector<std::string> s_a;
    return s_a;
}

void RemoveFiles() {
    for (const std::string& s : Written()) unlink(s.c_str());
}

void WriteFile(const std::string& sPath, const std::string& sHead, const std::string& sBody, const std::string& sTail) {
    FILE* pf = fopen(sPath.c_str(), "wb");
    if (pf == nullptr || fwrite(sHead.data(), 1, sHead.size(), pf) != sHead.size() ||
        fwrite(sBody.data(), 1, sBody.size(), pf) != sBody.size() ||
        fwrite(sTail.data(), 1, sTail.size(), pf) != sTail.size() || fclose(pf) != 0) {
        fprintf(stderr, "LargeValue_bench: cannot write %s\n", sPath.c_str());
        exit(2);
    }
    Written().push_back(sPath);
}

// The table with its rows, the files of psql and kxhost; once a run. The values are not kept: the
// processes forked for the cases start from the benchmark's few megabytes.
const stFiles& Files() {
    static stFiles s_st;
    static bool s_bDone = false;
    if (s_bDone) return s_st;
    s_bDone = true;
    atexit(RemoveFiles);
    CServer clServer;
    clServer.Command(std::string("DROP TABLE IF EXISTS ") + TABLE);
    clServer.Command(std::string("CREATE TABLE ") + TABLE + " (id serial PRIMARY KEY, txt text, bin bytea)");
    clServer.Command(std::string("SELECT setval('") + TABLE + "_id_seq', " + std::to_string(FIRST_ADDED_ROW) + ")");
    const std::string sDir = sBenchDir() + "/kx_large_" + std::to_string(getpid()) + "_";
    for (int k = 0; k < 2; k++) {
        const auto eK = static_cast<eKind>(k);
        const char* pszColumn = eK == KIND_TEXT ? "txt" : "bin";
        const char* pszKind = eK == KIND_TEXT ? "text" : "bytes";
        for (int v = 0; v < 2; v++) {
            std::string sVal = sValue(eK, v);
            clServer.InsertRow(nReferenceRow(eK, v), eK, sVal);
            if (v == 0)
                for (int s = 0; s < 3; s++) clServer.InsertRow(nModifiedRow(eK, static_cast<eSide>(s)), eK, sVal);
            // As psql and the host program's scripts write it.
            std::string sLiteral = eK == KIND_TEXT ? sQuoted(sVal) : "'\\x" + sHexa(sVal) + "'";
            std::string().swap(sVal);
            const std::string sScriptValue = eK == KIND_TEXT ? sLiteral : sLiteral.substr(1, sLiteral.size() - 2);
            const std::string sModify = sDir + pszKind + "_modify_" + std::to_string(v);
            s_st.aasModify[k][v] = sModify + ".sql";
            WriteFile(s_st.aasModify[k][v], std::string("UPDATE ") + TABLE + " SET " + pszColumn + " = ", sLiteral,
                      " WHERE id = " + std::to_string(nModifiedRow(eK, SIDE_PSQL)) + ";\n");
            s_st.aasKxModify[k][v] = sModify + ".kx";
            WriteFile(s_st.aasKxModify[k][v],
                      std::string("seek ") + TABLE + " id " + std::to_string(nModifiedRow(eK, SIDE_KXHOST)) +
                          "\nmodify " + TABLE + " " + pszColumn + "=",
                      sScriptValue, "\n");
            if (v == 0) {
                s_st.asAdd[k] = sDir + pszKind + "_add.sql";
                WriteFile(s_st.asAdd[k], std::string("INSERT INTO ") + TABLE + " (" + pszColumn + ") VALUES (",
                          sLiteral, ");\n");
                s_st.asKxAdd[k] = sDir + pszKind + "_add.kx";
                WriteFile(s_st.asKxAdd[k], std::string("add ") + TABLE + " " + pszColumn + "=", sScriptValue, "\n");
            }
        }
    }
    clServer.Command(std::string("VACUUM ANALYZE ") + TABLE);
    return s_st;
}

// ---------------------------------------------------------------------------------- the processes

struct stOutcome {
    double dSeconds = 0;  // the operation's, for the driver
    double dCPU = 0;      // the client's CPU time (user and system) over the same
    long nPeakKiB = 0;    // the process's peak
    long nOpPeakKiB = 0;  // the driver's peak above its memory before the operation
    int bOk = 0;
    char szError[512] = {};
};

double dSeconds(const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// The process's own CPU time so far, user and system.
double dOwnCPU() {
    struct rusage st {};
    getrusage(RUSAGE_SELF, &st);
    return dSeconds(st.ru_utime) + dSeconds(st.ru_stime);
}

long nStatusKiB(const char* pszField) {
    std::ifstream clStatus("/proc/self/status");
    for (std::string sLine; std::getline(clStatus, sLine);)
        if (sLine.rfind(pszField, 0) == 0) return atol(sLine.c_str() + strlen(pszField));
    return -1;
}

// A program run to its end: its wall time and peak memory; false when it failed.
bool bRunProgram(const std::vector<std::string>& asArgs, stOutcome* pst) {
    std::vector<char*> apsz;
    for (const std::string& s : asArgs) apsz.push_back(const_cast<char*>(s.c_str()));
    apsz.push_back(nullptr);
    const auto tStart = std::chrono::steady_clock::now();
    const pid_t nPid = fork();
    if (nPid == 0) {
        if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
        execvp(apsz[0], apsz.data());
        _exit(127);
    }
    int nStatus = 0;
    struct rusage stUsage {};
    wait4(nPid, &nStatus, 0, &stUsage);
    pst->dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    pst->dCPU = dSeconds(stUsage.ru_utime) + dSeconds(stUsage.ru_stime);
    pst->nPeakKiB = stUsage.ru_maxrss;
    pst->bOk = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    if (!pst->bOk) snprintf(pst->szError, sizeof(pst->szError), "%s failed (status %d)", asArgs[0].c_str(), nStatus);
    return pst->bOk;
}

// The driver's side, in the forked process: the session opened, the value made, then the operation.
void DriverCase(eKind eK, eOperation eOp, int nVariant, stOutcome* pst) {
    auto Fail = [&](const std::string& s) { snprintf(pst->szError, sizeof(pst->szError), "%s", s.c_str()); };
    CDriverHost clHost;
    std::string sError;
    if (!clHost.bLoad(KX_DRIVER_LIBRARY, &sError) || !clHost.bSetConnection("", {}, &sError)) return Fail(sError);
    std::wstring wsError;
    stHostTable* pstTable = clHost.pstTable(TABLE_W, &wsError);
    if (pstTable == nullptr) return Fail(g_sToUtf8(wsError));
    INATable* piTable = pstTable->piTable;
    INAContext* piContext = CDriverHost::s_piGetContext(pstTable);
    const std::wstring wsColumn = eK == KIND_TEXT ? L"txt" : L"bin";
    size_t nItem = 0;
    while (nItem < pstTable->apiItems.size() && wsColumn != pstTable->apiItems[nItem]->pszGetName()) nItem++;
    if (nItem == pstTable->apiItems.size() || pstTable->anMemo[nItem] < 0) return Fail("no memo item");
    auto TableError = [&]() { Fail(g_sToUtf8(clHost.wsTableError(pstTable))); };
    auto bSeek = [&](long nId) {
        CAny clId;
        clId.SetI4(static_cast<int>(nId));
        eNA_LOCKTYPE eLockOut{};
        int bFound = 0, bInside = 0;
        return piTable->bHRecherche(piContext, L"id", &clId, 0, 1, static_cast<eNA_LOCKTYPE>(0), &eLockOut, 1, 0) &&
               piTable->bEvalHTrouve(piContext, L"id", &bFound, &bInside) && bFound;
    };
    const std::string sExpected = sValue(eK, nVariant);
    CAny clValue;
    if (eOp != OP_READ) MakeHostValue(eK, sExpected, &clValue);
    if (eOp == OP_MODIFY && !bSeek(nModifiedRow(eK, SIDE_DRIVER))) return TableError();

    // What making the value freed goes back to the system first: the heap would otherwise serve the
    // operation from memory counted before it.
    malloc_trim(0);
    const long nStartKiB = nStatusKiB("VmRSS:");
    {
        std::ofstream clClear("/proc/self/clear_refs");
        clClear << "5";
    }
    const auto tStart = std::chrono::steady_clock::now();
    const double dCPUStart = dOwnCPU();
    CAny clRead;
    if (eOp == OP_READ) {
        if (!bSeek(nReferenceRow(eK, 0))) return TableError();
        CNAYFRecord* pclRecord = nullptr;
        if (!piTable->bGetRecord(piContext, &pclRecord) || pclRecord == nullptr) return TableError();
        for (size_t n = 0; n < pstTable->apiItems.size(); n++) {
            CAny cl;
            if (!clHost.bReadItem(pstTable, pclRecord, n, n == nItem ? &clRead : &cl)) {
                pclRecord->nRelease();
                return TableError();
            }
        }
        pclRecord->nRelease();
    } else {
        // As the host writes a record: the record set, then each memo, then the write.
        CNAYFRecord* pclRecord = nullptr;
        if (!piTable->bGetRecord(piContext, &pclRecord) || pclRecord == nullptr) return TableError();
        if (eOp == OP_ADD)
            for (size_t n = 0; n < pstTable->apiItems.size(); n++)
                if (pstTable->anMemo[n] < 0) pclRecord->vSetItemValueDefined(pstTable->apiItems[n], 0, 0);
        if (!piTable->bSetRecord(piContext, pclRecord)) return TableError();
        for (size_t n = 0; n < pstTable->apiItems.size(); n++) {
            if (pstTable->anMemo[n] < 0 || (n != nItem && eOp == OP_MODIFY)) continue;
            CAny clNull;
            clNull.__SetType(eK == KIND_TEXT ? VQTYPE_BIN : VQTYPE_DSTRW, 0);
            clNull.SetNull(1);
            if (!piTable->bSetBLOB(piContext, static_cast<unsigned>(pstTable->anMemo[n]),
                                   n == nItem ? &clValue : &clNull))
                return TableError();
        }
        const int bOk = eOp == OP_ADD ? piTable->bHAjoute(piContext, 0, static_cast<eNA_LOCKTYPE>(0))
                                      : piTable->bHModifie(piContext, 0, 0, static_cast<eNA_LOCKTYPE>(0));
        if (!bOk) return TableError();
    }
    pst->dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    pst->dCPU = dOwnCPU() - dCPUStart;
    pst->nOpPeakKiB = nStatusKiB("VmHWM:") - nStartKiB;
    if (eOp == OP_READ && !bHolds(eK, sExpected, clRead)) return Fail("the value read is not the value stored");
    pst->bOk = 1;
}

// One case in a process of its own: the driver's operation, or psql's, or kxhost's.
stOutcome stRunCase(eKind eK, eSide eS, eOperation eOp, int nVariant) {
    const stFiles& stF = Files();
    stOutcome st;
    if (eS == SIDE_PSQL) {
        const std::vector<std::string> asBase = {"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1"};
        std::vector<std::string> as = asBase;
        if (eOp == OP_READ) {
            for (const char* psz : {"-A", "-t", "-c"}) as.push_back(psz);
            as.push_back(std::string("SELECT ") + (eK == KIND_TEXT ? "txt" : "bin") + " FROM " + TABLE +
                         " WHERE id = " + std::to_string(nReferenceRow(eK, 0)));
        } else {
            as.push_back("-f");
            as.push_back(eOp == OP_ADD ? stF.asAdd[eK] : stF.aasModify[eK][nVariant]);
        }
        bRunProgram(as, &st);
        return st;
    }
    if (eS == SIDE_KXHOST) {
        const char* pszKxhost = getenv("KX_BENCH_KXHOST");
        std::vector<std::string> as = {pszKxhost != nullptr ? pszKxhost : KX_BENCH_KXHOST};
        if (eOp == OP_READ) {
            as.push_back(std::string("seek ") + TABLE + " id " + std::to_string(nReferenceRow(eK, 0)));
        } else {
            as.push_back("-f");
            as.push_back(eOp == OP_ADD ? stF.asKxAdd[eK] : stF.aasKxModify[eK][nVariant]);
        }
        bRunProgram(as, &st);
        return st;
    }
    int afd[2];
    if (pipe(afd) != 0) {
        snprintf(st.szError, sizeof(st.szError), "pipe");
        return st;
    }
    const pid_t nPid = fork();
    if (nPid == 0) {
        close(afd[0]);
        stOutcome stChild;
        DriverCase(eK, eOp, nVariant, &stChild);
        if (write(afd[1], &stChild, sizeof(stChild)) != static_cast<ssize_t>(sizeof(stChild))) _exit(3);
        _exit(0);
    }
    close(afd[1]);
    const ssize_t nRead = read(afd[0], &st, sizeof(st));
    close(afd[0]);
    int nStatus = 0;
    struct rusage stUsage {};
    wait4(nPid, &nStatus, 0, &stUsage);
    if (nRead != static_cast<ssize_t>(sizeof(st))) {
        st = stOutcome();
        snprintf(st.szError, sizeof(st.szError), "the driver's process ended without an answer (status %d)", nStatus);
    }
    st.nPeakKiB = stUsage.ru_maxrss;
    return st;
}

// ---------------------------------------------------------------------------------- the cases

// Arguments: the kind (0 text, 1 bytes) and the side (0 psql, 1 the driver, 2 kxhost).
void _Case(benchmark::State& state, eOperation eOp) {
    const auto eK = static_cast<eKind>(state.range(0));
    const auto eS = static_cast<eSide>(state.range(1));
    Files();
    CServer clServer;
    const double dValueMiB = static_cast<double>(nValueBytes()) / 1048576.0;
    static int s_anVariant[2][3] = {};  // what each side's modified row holds
    double dPeak = 0, dOpPeak = 0, dCPU = 0;
    for (auto _ : state) {
        const int nVariant = eOp == OP_MODIFY ? 1 - s_anVariant[eK][eS] : 0;
        const stOutcome st = stRunCase(eK, eS, eOp, nVariant);
        if (!st.bOk) {
            state.SkipWithError(st.szError);
            return;
        }
        state.SetIterationTime(st.dSeconds);
        dCPU += st.dCPU;
        dPeak = std::max(dPeak, static_cast<double>(st.nPeakKiB) / 1024.0);
        dOpPeak = std::max(dOpPeak, static_cast<double>(st.nOpPeakKiB) / 1024.0);
        // The value stored, against the server's md5 of the reference row.
        long nRow = eOp == OP_MODIFY ? nModifiedRow(eK, eS) : 0;
        if (eOp == OP_ADD) nRow = atol(clServer.sValue(std::string("SELECT max(id) FROM ") + TABLE).c_str());
        if (eOp != OP_READ && (nRow < 1 || clServer.sMd5(nRow, eK) != clServer.sMd5(nReferenceRow(eK, nVariant), eK))) {
            state.SkipWithError("the value stored is not the value written");
            return;
        }
        if (eOp == OP_MODIFY) s_anVariant[eK][eS] = nVariant;
        if (eOp == OP_ADD)
            clServer.Command(std::string("DELETE FROM ") + TABLE + " WHERE id >= " + std::to_string(FIRST_ADDED_ROW));
    }
    state.counters["value_MiB"] = dValueMiB;
    state.counters["cpu_s"] = dCPU / static_cast<double>(state.iterations());
    state.counters["peak_MiB"] = dPeak;
    state.counters["peak_x"] = dPeak / dValueMiB;
    if (eS == SIDE_DRIVER) {
        state.counters["op_peak_MiB"] = dOpPeak;
        state.counters["op_peak_x"] = dOpPeak / dValueMiB;
    }
}

void BM_LargeAdd(benchmark::State& state) {
    _Case(state, OP_ADD);
}
void BM_LargeModify(benchmark::State& state) {
    _Case(state, OP_MODIFY);
}
void BM_LargeRead(benchmark::State& state) {
    _Case(state, OP_READ);
}

void Sides(benchmark::internal::Benchmark* pcl) {
    for (int k = 0; k < 2; k++)
        for (int s = 0; s < 3; s++) pcl->Args({k, s});
    pcl->ArgNames({"bytes", "side"})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_LargeAdd)->Apply(Sides);
BENCHMARK(BM_LargeModify)->Apply(Sides);
BENCHMARK(BM_LargeRead)->Apply(Sides);

int main(int argc, char** argv) {
    // The sandbox logs every statement: a copy of each value on both sides, and gigabytes of log.
    setenv("PGOPTIONS", "-c log_statement=none", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveFiles();
    return 0;
}
