// The scripted client library (see FakeServerLibrary.h).
#include "tests/pgsql/FakeServerLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

// Exports these with C names and default visibility, so that code looking up the client library's
// entry points by name finds them even when the build hides other symbols.
#define FAKE_API extern "C" __attribute__((visibility("default")))

// Complete types for handles the caller only holds as pointers. A connection carries just a marker
// value; a result carries a copy of its scripted answer.
struct pg_conn {
    int nMagic;
};
struct pg_result {
    stFakeServerResult stResult;
};

namespace {

// The one state shared by every entry point. Tests reach it through FakeServer_pState to script
// answers, and then read back the calls made and the counts of objects still alive.
stFakeServerState s_stState;

// The name is recorded before the scripted fault is thrown, so a call that faults still shows in
// aCalls in its place.
void Enter(const char* pszName) {
    s_stState.aCalls.push_back(pszName);
    if (s_stState.sThrowIn == pszName) throw std::runtime_error(std::string("fault in ") + pszName);
}

// Texts handed out live until the library is unloaded; one per distinct text is enough.
std::deque<std::string> s_aTexts;

// Identical texts share one kept copy, so repeated calls do not grow the store. A deque keeps
// earlier elements in place on push_back, so pointers handed out before stay valid.
char* pszKeep(const std::string& s) {
    for (std::string& sKept : s_aTexts)
        if (sKept == s) return sKept.data();
    s_aTexts.push_back(s);
    return s_aTexts.back().data();
}

}  // namespace

FAKE_API stFakeServerState* FakeServer_pState() {
    return &s_stState;
}

// A null connection string is recorded as "(null)". Each connect raises the live count, which
// PQfinish lowers.
FAKE_API pg_conn* PQconnectdb(const char* pszConnInfo) {
    Enter("PQconnectdb");
    s_stState.aConnInfo.push_back(pszConnInfo != nullptr ? pszConnInfo : "(null)");
    s_stState.nLiveConnections++;
    return new pg_conn{42};
}
// The handle is freed even when the call then faults, so a fault here leaks nothing.
FAKE_API void PQfinish(pg_conn* p) {
    if (p != nullptr) {
        s_stState.nLiveConnections--;
        delete p;
    }
    Enter("PQfinish");
}
FAKE_API int PQstatus(const pg_conn*) {
    Enter("PQstatus");
    return s_stState.nStatus;
}
#ifndef KX_FAKE_WITHOUT_PQserverVersion
// Defining KX_FAKE_WITHOUT_PQserverVersion leaves this symbol out of the library.
FAKE_API int PQserverVersion(const pg_conn*) {
    Enter("PQserverVersion");
    return s_stState.nServerVersion;
}
#endif
#ifndef KX_FAKE_WITHOUT_PQlibVersion
// Defining KX_FAKE_WITHOUT_PQlibVersion leaves this symbol out of the library.
FAKE_API int PQlibVersion(void) {
    Enter("PQlibVersion");
    return s_stState.nLibVersion;
}
#endif
FAKE_API char* PQerrorMessage(const pg_conn*) {
    Enter("PQerrorMessage");
    return pszKeep(s_stState.sErrorMessage);
}
// The query is matched by its exact text, and an unscripted query gets a default result. A
// scripted nConnectionStatus of zero or more changes what PQstatus reports afterwards. bNoResult
// returns null without creating or counting a result.
FAKE_API pg_result* PQexec(pg_conn*, const char* pszQuery) {
    Enter("PQexec");
    std::string sQuery = pszQuery != nullptr ? pszQuery : "";
    s_stState.aExec.push_back(sQuery);
    auto it = s_stState.mapResults.find(sQuery);
    stFakeServerResult stResult = it != s_stState.mapResults.end() ? it->second : stFakeServerResult();
    if (stResult.nConnectionStatus >= 0) s_stState.nStatus = stResult.nConnectionStatus;
    if (stResult.bNoResult) return nullptr;
    auto* p = new pg_result;
    p->stResult = stResult;
    s_stState.nLiveResults++;
    return p;
}
FAKE_API int PQresultStatus(const pg_result* p) {
    Enter("PQresultStatus");
    // A null result gives the fixed status 7 instead of being dereferenced.
    return p != nullptr ? p->stResult.nStatus : 7;
}
FAKE_API char* PQresultErrorField(const pg_result* p, int nField) {
    Enter("PQresultErrorField");
    // Only field code 'C' is answered, from sSQLState. An empty scripted state reads as absent,
    // giving null.
    if (p == nullptr || nField != 'C' || p->stResult.sSQLState.empty()) return nullptr;
    return pszKeep(p->stResult.sSQLState);
}
FAKE_API char* PQresultErrorMessage(const pg_result* p) {
    Enter("PQresultErrorMessage");
    return pszKeep(p != nullptr ? p->stResult.sMessage : "");
}

// Null is accepted and not counted, so nLiveResults reaching zero shows that every real result was
// cleared.
FAKE_API void PQclear(pg_result* p) {
    Enter("PQclear");
    if (p == nullptr) return;
    s_stState.nLiveResults--;
    delete p;
}
// No null check here: the caller must pass a result that PQexec returned.
FAKE_API int PQnfields(const pg_result* p) {
    Enter("PQnfields");
    return static_cast<int>(p->stResult.aColumns.size());
}
FAKE_API int PQntuples(const pg_result* p) {
    Enter("PQntuples");
    return static_cast<int>(p->stResult.aRows.size());
}
FAKE_API char* PQfname(const pg_result* p, int n) {
    Enter("PQfname");
    // at() throws for a column outside the script, whereas the per-column accessors below fall
    // back to defaults.
    return pszKeep(p->stResult.aColumns.at(static_cast<size_t>(n)));
}
// Returns the scripted per-column value, or tDefault when n is negative or past the script. For
// example, an empty aTypes gives 25 for every column.
template <class T>
T tOfColumn(const std::vector<T>& a, int n, T tDefault) {
    return n >= 0 && static_cast<size_t>(n) < a.size() ? a[static_cast<size_t>(n)] : tDefault;
}
FAKE_API int PQfformat(const pg_result* p, int n) {
    Enter("PQfformat");
    return tOfColumn(p->stResult.aFormats, n, 0);
}
FAKE_API unsigned PQftype(const pg_result* p, int n) {
    Enter("PQftype");
    return tOfColumn(p->stResult.aTypes, n, 25u);  // text
}
FAKE_API int PQfmod(const pg_result* p, int n) {
    Enter("PQfmod");
    return tOfColumn(p->stResult.aModifiers, n, -1);
}
// The size is -1 for every column, whatever was scripted.
FAKE_API int PQfsize(const pg_result*, int) {
    Enter("PQfsize");
    return -1;
}
// As the client library does, a field outside the result reads as NULL and empty.
const std::string* psField(const pg_result* p, int nRow, int nField) {
    // A row shorter than the others yields NULL for its missing trailing fields.
    if (nRow < 0 || nField < 0 || static_cast<size_t>(nRow) >= p->stResult.aRows.size()) return nullptr;
    const auto& aRow = p->stResult.aRows[static_cast<size_t>(nRow)];
    return static_cast<size_t>(nField) < aRow.size() ? &aRow[static_cast<size_t>(nField)] : nullptr;
}
FAKE_API char* PQgetvalue(const pg_result* p, int nRow, int nField) {
    Enter("PQgetvalue");
    const std::string* ps = psField(p, nRow, nField);
    // A field scripted as FAKESERVER_NULL stands for SQL NULL. It reads as an empty text here and
    // as 1 from PQgetisnull.
    return pszKeep(ps == nullptr || *ps == FAKESERVER_NULL ? "" : *ps);
}
FAKE_API int PQgetisnull(const pg_result* p, int nRow, int nField) {
    Enter("PQgetisnull");
    const std::string* ps = psField(p, nRow, nField);
    return ps == nullptr || *ps == FAKESERVER_NULL ? 1 : 0;
}
// Every byte as two hexadecimal digits after "\x", as a server with standard strings writes it.
FAKE_API unsigned char* PQescapeByteaConn(pg_conn*, const unsigned char* pbyFrom, size_t n, size_t* pnTo) {
    Enter("PQescapeByteaConn");
    // A refusal returns null before anything is allocated or counted.
    if (s_stState.bRefuseEscape) return nullptr;
    static const char s_szDigits[] = "0123456789abcdef";
    // The buffer holds two bytes for "\x", two digits per byte and a terminator. For n = 1, that
    // is 5 bytes, and *pnTo counts the terminator too.
    auto* psz = static_cast<unsigned char*>(malloc(2 * n + 3));
    psz[0] = '\\';
    psz[1] = 'x';
    for (size_t i = 0; i < n; i++) {
        psz[2 + 2 * i] = static_cast<unsigned char>(s_szDigits[pbyFrom[i] >> 4]);
        psz[3 + 2 * i] = static_cast<unsigned char>(s_szDigits[pbyFrom[i] & 15]);
    }
    psz[2 * n + 2] = 0;
    *pnTo = 2 * n + 3;
    // The count of live buffers rises here and falls only in PQfreemem, so tests can see every
    // buffer freed.
    s_stState.nLiveEscapes++;
    return psz;
}
// The hexadecimal form ("\x" and digit pairs) decoded; any other text passed on as its bytes.
FAKE_API unsigned char* PQunescapeBytea(const unsigned char* psz, size_t* pn) {
    Enter("PQunescapeBytea");
    *pn = 0;
    if (s_stState.bRefuseUnescape) return nullptr;
    const char* pszText = reinterpret_cast<const char*>(psz);
    std::string sBytes;
    if (pszText[0] == '\\' && pszText[1] == 'x') {
        // A final lone digit is dropped, because each step needs a full pair.
        for (size_t i = 2; pszText[i] != 0 && pszText[i + 1] != 0; i += 2)
            sBytes += static_cast<char>(std::stoi(std::string(pszText + i, 2), nullptr, 16));
    } else {
        // Other text is copied only up to its first zero byte.
        sBytes = pszText;
    }
    // The extra byte keeps the allocation non-empty when no bytes were decoded.
    auto* pby = static_cast<unsigned char*>(malloc(sBytes.size() + 1));
    memcpy(pby, sBytes.data(), sBytes.size());
    *pn = sBytes.size();
    s_stState.nLiveEscapes++;
    return pby;
}
FAKE_API void PQfreemem(void* p) {
    Enter("PQfreemem");
    // Only non-null pointers lower the count, pairing with the allocations made by the escape
    // functions.
    if (p != nullptr) s_stState.nLiveEscapes--;
    free(p);
}
FAKE_API char* PQcmdTuples(pg_result* p) {
    Enter("PQcmdTuples");
    return pszKeep(p != nullptr ? p->stResult.sCmdTuples : "");
}
FAKE_API int PQsetClientEncoding(pg_conn*, const char* pszEncoding) {
    Enter("PQsetClientEncoding");
    std::string sEncoding = pszEncoding != nullptr ? pszEncoding : "";
    // Every requested encoding is recorded, even one that is then refused.
    s_stState.aEncodings.push_back(sEncoding);
    const auto& a = s_stState.aRefusedEncodings;
    // Refused when the encoding is listed, or when "*" is listed, which refuses all. Acceptance
    // does not change what PQclientEncoding reports.
    bool bRefused =
        std::find(a.begin(), a.end(), sEncoding) != a.end() || std::find(a.begin(), a.end(), "*") != a.end();
    return bRefused ? -1 : 0;
}
FAKE_API int PQclientEncoding(const pg_conn*) {
    Enter("PQclientEncoding");
    return s_stState.nClientEncoding;
}
FAKE_API const char* PQparameterStatus(const pg_conn*, const char* pszName) {
    Enter("PQparameterStatus");
    // Only "server_encoding" is answered; bNoServerEncoding makes even that parameter read as
    // absent.
    if (pszName == nullptr || strcmp(pszName, "server_encoding") != 0 || s_stState.bNoServerEncoding) return nullptr;
    return pszKeep(s_stState.sServerEncoding);
}
#ifndef KX_FAKE_WITHOUT_PQtransactionStatus
// Defining KX_FAKE_WITHOUT_PQtransactionStatus leaves this symbol out of the library.
FAKE_API int PQtransactionStatus(const pg_conn*) {
    Enter("PQtransactionStatus");
    return s_stState.nTransactionStatus;
}
#endif
