// CDriverHost: loading and starting the driver library as the host does, the connection the host
// describes, the tables it opens, and its reading of error objects.
#include "tools/kxhost/DriverHost.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <codecvt>
#include <cstdlib>
#include <cstring>
#include <locale>

#include "core/BaseExecutionDLL.h"
#include "core/HostInterfaces.h"
#include "core/InformationDLL.h"
#include "core/XError.h"
#include "host/EmulatedHost.h"
#include "native/model/NAYFRecord.h"
#include "tools/kxhost/LibpqConnInfo.h"
#include "tools/kxhost/SessionCancel.h"
#include "variant/Any.h"
#include "variant/VQCalc.h"
#include "variant/VQConv.h"

namespace {

// The module id and version the host announces in the handshake.
constexpr int HOST_MODULE_ID = 7;
constexpr unsigned HOST_VERSION = 32;

template <typename PFN>
PFN pfnFind(void* hLibrary, const char* pszName) {
    return reinterpret_cast<PFN>(dlsym(hLibrary, pszName));
}

std::wstring wsOrEmpty(const wchar_t* psz) {
    return psz != nullptr ? std::wstring(psz) : std::wstring();
}

// Well-formed UTF-8 (shortest forms, no surrogates, nothing past U+10FFFF) into *pws, a character
// a byte at most; false for anything else.
bool bDecodeUtf8(const std::string& s, std::wstring* pws) {
    const size_t n = s.size();
    pws->resize(n);
    wchar_t* pszOut = pws->data();
    size_t k = 0;
    for (size_t i = 0; i < n;) {
        const size_t nBytes = g_nUtf8Char(s, i, &pszOut[k]);
        if (nBytes == 0) return false;
        k++;
        i += nBytes;
    }
    pws->resize(k);
    return true;
}

}  // namespace

size_t g_nUtf8Char(std::string_view s, size_t i, wchar_t* pc) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    const unsigned c = p[i];
    if (c < 0x80) {
        *pc = static_cast<wchar_t>(c);
        return 1;
    }
    const size_t nBytes = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (nBytes == 0 || nBytes > n - i) return 0;
    uint32_t u = c & (nBytes == 2 ? 0x1F : nBytes == 3 ? 0x0F : 0x07);
    for (size_t j = 1; j < nBytes; j++) {
        if ((p[i + j] & 0xC0) != 0x80) return 0;
        u = u << 6 | (p[i + j] & 0x3F);
    }
    const uint32_t uSmallest = nBytes == 2 ? 0x80 : nBytes == 3 ? 0x800 : 0x10000;
    if (u < uSmallest || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
    *pc = static_cast<wchar_t>(u);
    return nBytes;
}

size_t g_nMalformedUtf8(std::string_view s) {
    wchar_t c = 0;
    for (size_t i = 0; i < s.size();) {
        // ASCII, the most of a script, a byte at a time without the decoding.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            i++;
            continue;
        }
        const size_t nBytes = g_nUtf8Char(s, i, &c);
        if (nBytes == 0) return i;
        i += nBytes;
    }
    return std::string_view::npos;
}

// A script's line or a value printed may hold many megabytes: well-formed text is converted in one
// pass; anything else goes through the standard converter, whose answer for damaged text ("?") the
// program has always given.
std::wstring g_wsFromUtf8(const std::string& s) {
    std::wstring ws;
    if (bDecodeUtf8(s, &ws)) return ws;
    std::wstring_convert<std::codecvt_utf8<wchar_t>> clConvert("?", L"?");
    return clConvert.from_bytes(s);
}

std::string g_sToUtf8(const std::wstring& ws) {
    std::string s;
    if (g_bAppendUtf8(ws.data(), ws.size(), &s)) return s;
    std::wstring_convert<std::codecvt_utf8<wchar_t>> clConvert("?", L"?");
    return clConvert.to_bytes(ws);
}

bool g_bAppendUtf8(const wchar_t* psz, size_t n, std::string* ps) {
    const size_t nStart = ps->size();
    // Four bytes a character at most; what is not written is cut off at the end.
    ps->resize(nStart + 4 * n);
    char* p = ps->data() + nStart;
    for (size_t i = 0; i < n; i++) {
        const auto u = static_cast<uint32_t>(psz[i]);
        if (u < 0x80) {
            *p++ = static_cast<char>(u);
        } else if (u < 0x800) {
            *p++ = static_cast<char>(0xC0 | u >> 6);
            *p++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            if (u >= 0xD800 && u <= 0xDFFF) {
                ps->resize(nStart);
                return false;
            }
            *p++ = static_cast<char>(0xE0 | u >> 12);
            *p++ = static_cast<char>(0x80 | (u >> 6 & 0x3F));
            *p++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (u <= 0x10FFFF) {
            *p++ = static_cast<char>(0xF0 | u >> 18);
            *p++ = static_cast<char>(0x80 | (u >> 12 & 0x3F));
            *p++ = static_cast<char>(0x80 | (u >> 6 & 0x3F));
            *p++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            ps->resize(nStart);
            return false;
        }
    }
    ps->resize(static_cast<size_t>(p - ps->data()));
    return true;
}

CDriverHost::CDriverHost() : m_clContext(1, 1) {
    // The host's own copy of the common runtime uses the host's allocator and locale services.
    standin::Reset();
    CInformationModule::ms_piStrMemAlloc = standin::piGetAllocator();
    CInformationDLL::ms_piInfoLocale = standin::piGetInfoLocale();
    bInitVQConvFromVM(static_cast<HINSTANCE>(standin::hGetModule()), 2, 2);
    bInitVQCalcFromVM(static_cast<HINSTANCE>(standin::hGetModule()), 2, 2);
    m_clConnection.m_sConnectionName = L"KXHOST";
    // The host leaves the block size to the driver (automatic) unless an option sets it.
    m_clConnection.m_llCacheSize = -2;
}

CDriverHost::~CDriverHost() {
    Close();
}

bool CDriverHost::bLoad(const std::string& sLibrary, std::string* psError) {
    m_sLibrary = sLibrary;
    m_hLibrary = dlopen(sLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_hLibrary == nullptr) {
        *psError = dlerror();
        return false;
    }
    auto pfnCompatible = pfnFind<int (*)(int, unsigned, unsigned*)>(m_hLibrary, "bDLLCompatible");
    auto pfnInit = pfnFind<int (*)(void*)>(m_hLibrary, "bInitLibrary");
    auto pfnQuery = pfnFind<INADriver* (*)(int)>(m_hLibrary, "piQueryInterface");
    auto pfnConv = pfnFind<int (*)(HINSTANCE, int, int)>(m_hLibrary, "bInitVQConvFromVM");
    auto pfnCalc = pfnFind<int (*)(HINSTANCE, int, int)>(m_hLibrary, "bInitVQCalcFromVM");
    m_pfnExecution = pfnFind<intptr_t (*)(uint32_t, intptr_t)>(m_hLibrary, "Execution");
    if (pfnCompatible == nullptr || pfnInit == nullptr || pfnQuery == nullptr || pfnConv == nullptr ||
        pfnCalc == nullptr || m_pfnExecution == nullptr) {
        *psError = sLibrary + ": not a driver library (an entry is missing)";
        return false;
    }
    unsigned nDriverVersion = 0;
    if (!pfnCompatible(HOST_MODULE_ID, HOST_VERSION, &nDriverVersion)) {
        *psError = sLibrary + ": refuses host version " + std::to_string(HOST_VERSION);
        return false;
    }
    if (!pfnInit(m_hLibrary)) {
        *psError = sLibrary + ": the library start failed";
        return false;
    }
    HINSTANCE hHost = static_cast<HINSTANCE>(standin::hGetModule());
    _stINITDLL stStart{sizeof(_stINITDLL), hHost, 0, 0, nullptr};
    if (m_pfnExecution(EXECUTION_START, reinterpret_cast<intptr_t>(&stStart)) != 1) {
        *psError = sLibrary + ": the start notice failed";
        return false;
    }
    if (!pfnConv(hHost, 2, 2) || !pfnCalc(hHost, 2, 2)) {
        *psError = sLibrary + ": the host's conversions could not be bound";
        return false;
    }
    m_piDriver = pfnQuery(0);
    if (m_piDriver == nullptr) {
        *psError = sLibrary + ": no driver object";
        return false;
    }
    return true;
}

void CDriverHost::Share(const CDriverHost& clLoaded) {
    m_piDriver = clLoaded.m_piDriver;
    if (m_piDriver != nullptr) m_piDriver->ExternalAddRef();
    m_sLibrary = clLoaded.m_sLibrary;
    // A context of its own: the driver tells the host's threads apart by their contexts.
    const standin::CStandInContext clFresh;
    m_clContext.m_nDataId = clFresh.m_nDataId;
    m_clContext.m_nContextId = clFresh.m_nContextId;
}

bool CDriverHost::bSetConnection(const std::string& sConnect, const std::vector<std::string>& asOptions,
                                 std::string* psError) {
    std::wstring wsExtended;
    std::string sLibrary = "libpq.so";
    for (const std::string& sOption : asOptions) {
        std::string sKey, sValue;
        if (!s_bCheckOption(sOption, &sKey, &sValue, psError)) return false;
        if (strcasecmp(sKey.c_str(), "KX Client Library") == 0) sLibrary = sValue;
        wsExtended += g_wsFromUtf8(sOption) + L";";
    }
    // The text is read by the client library the driver loads, found where the driver finds it:
    // beside the driver first, then through the dynamic linker's search.
    std::vector<std::string> asLibraries;
    const size_t nSlash = m_sLibrary.rfind('/');
    if (sLibrary.find('/') == std::string::npos && nSlash != std::string::npos)
        asLibraries.push_back(m_sLibrary.substr(0, nSlash + 1) + sLibrary);
    asLibraries.push_back(sLibrary);
    // A key the driver does not read goes to the client library, which would refuse a misspelt one
    // at the first connection with a message about another word ("missing \"=\" after \"KX\""):
    // it is named now, before anything is sent. Without the library the driver's own load fails
    // first, and says why.
    std::vector<std::string> asLibraryKeys;
    std::string sKeysError;
    const bool bLibraryKeys = CLibpqConnInfo::s_bKeywords(asLibraries, &asLibraryKeys, &sKeysError);
    for (const std::string& sOption : asOptions) {
        std::string sKey, sValue, sNearest;
        s_bCheckOption(sOption, &sKey, &sValue, psError);
        if (bLibraryKeys && !s_bKnownKey(sKey, asLibraryKeys, &sNearest)) {
            *psError = "--option \"" + sOption + "\": neither the driver nor the client library has an option " + sKey +
                       (sNearest.empty() ? std::string() : "; the nearest is " + sNearest);
            return false;
        }
    }
    std::vector<std::pair<std::string, std::string>> aPairs;
    if (!sConnect.empty() && !CLibpqConnInfo::s_bParse(asLibraries, sConnect, &aPairs, psError)) {
        *psError = "--connect: " + *psError;
        return false;
    }
    // Each keyword where the host's description has a place for it; any other goes into the
    // extended information as a pair of the client library's syntax, which the driver hands on to
    // the client library as it stands.
    for (const auto& [sKey, sValue] : aPairs) {
        const std::wstring wsValue = g_wsFromUtf8(sValue);
        if (sKey == "host") {
            m_clConnection.m_sDataBase = wsValue;
        } else if (sKey == "user") {
            m_clConnection.m_sUserName = wsValue;
        } else if (sKey == "password") {
            m_clConnection.m_sPassword = wsValue;
        } else if (sKey == "dbname") {
            m_clConnection.m_sDefaultDataBase = wsValue;
        } else if (sKey == "port" && !sValue.empty() && sValue.find_first_not_of("0123456789") == std::string::npos &&
                   sValue.size() < 10) {
            wsExtended += L"Server Port=" + wsValue + L";";
        } else {
            // The items of the extended information end at ";": a value holding one cannot be
            // carried. Any other value is quoted, so that the client library reads it whole (and
            // refuses what it refuses, a port that is no number among them, with its own message).
            if (sValue.find(';') != std::string::npos) {
                *psError = "--connect: the value of " + sKey +
                           " holds a \";\", which the driver's connection "
                           "description cannot carry: " +
                           sValue;
                return false;
            }
            std::wstring wsQuoted;
            for (wchar_t c : wsValue) {
                if (c == L'\\' || c == L'\'') wsQuoted += L'\\';
                wsQuoted += c;
            }
            wsExtended += g_wsFromUtf8(sKey) + L"='" + wsQuoted + L"';";
        }
    }
    // Whatever the text leaves out, libpq takes from its environment; the description takes it
    // too, so that the driver's messages name the server, database and user it reached.
    auto vFromEnvironment = [](std::optional<std::wstring>* pws, const char* pszVariable) {
        const char* psz = getenv(pszVariable);
        if ((!pws->has_value() || (*pws)->empty()) && psz != nullptr && *psz != 0) *pws = g_wsFromUtf8(psz);
    };
    vFromEnvironment(&m_clConnection.m_sDataBase, "PGHOST");
    vFromEnvironment(&m_clConnection.m_sUserName, "PGUSER");
    vFromEnvironment(&m_clConnection.m_sDefaultDataBase, "PGDATABASE");
    // Named nowhere, the server is the client library's default (its socket folder, or what a
    // service file names): the description names it too, so that a connection refused says where
    // it was tried rather than "the server ." The library reaches the same place either way.
    if (!m_clConnection.m_sDataBase.has_value() || m_clConnection.m_sDataBase->empty()) {
        const std::string sServer = CLibpqConnInfo::s_sServerTried(asLibraries, sConnect);
        if (!sServer.empty()) m_clConnection.m_sDataBase = g_wsFromUtf8(sServer);
    }
    // The sessions of this host carry an application name of its own unless the connection names
    // one (a later item wins): what an interruption looks for on the server to cancel what they run.
    const std::string sFallbackName = "kxhost " + std::to_string(getpid());
    wsExtended = L"fallback_application_name='" + g_wsFromUtf8(sFallbackName) + L"';" + wsExtended;
    m_clConnection.m_sExtendedInfo = wsExtended;
    m_asLibraries = asLibraries;
    _SetSessionParameters(asOptions, aPairs, sFallbackName);
    return true;
}

void CDriverHost::_SetSessionParameters(const std::vector<std::string>& asOptions,
                                        const std::vector<std::pair<std::string, std::string>>& aConnect,
                                        const std::string& sFallbackName) {
    // The client library's parameters the driver makes of the description, as it makes them: the
    // items of the extended information first, then its own keys from the description's fields,
    // which no item replaces.
    static const char* const s_apszOwnKeys[] = {
        "host", "port", "dbname", "user", "password", "connect_timeout", "sslmode", "sslkey", "sslcert", "sslrootcert"};
    auto bOwnKey = [](const std::string& sKey) {
        for (const char* psz : s_apszOwnKeys)
            if (sKey == psz) return true;
        return false;
    };
    std::vector<std::pair<std::string, std::string>> aParams = {{"fallback_application_name", sFallbackName}};
    std::map<std::string, std::string> mapOwn;
    static const std::pair<const char*, const char*> s_aOptionKeys[] = {
        {"Server Port", "port"},  {"Initial Catalog", "dbname"}, {"KX Connection Timeout", "connect_timeout"},
        {"SSL Mode", "sslmode"},  {"SSL Key", "sslkey"},         {"SSL Cert", "sslcert"},
        {"SSL CA", "sslrootcert"}};
    for (const std::string& sOption : asOptions) {
        std::string sKey, sValue, sError;
        s_bCheckOption(sOption, &sKey, &sValue, &sError);
        bool bDriverKey = false;
        for (const stDriverOption& st : s_astDriverOptions())
            bDriverKey = bDriverKey || strcasecmp(sKey.c_str(), st.pszKey) == 0;
        if (bDriverKey) {
            for (const auto& [pszOption, pszKey] : s_aOptionKeys)
                if (strcasecmp(sKey.c_str(), pszOption) == 0 && !sValue.empty()) mapOwn[pszKey] = sValue;
            continue;
        }
        // An item the client library reads as it stands keeps its pairs; any other is one pair.
        std::vector<std::pair<std::string, std::string>> aPairs;
        if (!CLibpqConnInfo::s_bParse(m_asLibraries, sOption, &aPairs, &sError)) aPairs = {{sKey, sValue}};
        for (const auto& pair : aPairs)
            if (!bOwnKey(pair.first)) aParams.push_back(pair);
    }
    for (const auto& [sKey, sValue] : aConnect) {
        if (bOwnKey(sKey))
            mapOwn[sKey] = sValue;
        else
            aParams.emplace_back(sKey, sValue);
    }
    if (m_clConnection.m_sDataBase.has_value() && !m_clConnection.m_sDataBase->empty())
        mapOwn["host"] = g_sToUtf8(*m_clConnection.m_sDataBase);
    // A cancel that cannot reach the server gives up rather than hold the interruption.
    if (mapOwn.find("connect_timeout") == mapOwn.end()) mapOwn["connect_timeout"] = "10";
    for (const auto& pair : mapOwn) aParams.push_back(pair);
    const std::lock_guard<std::mutex> clGuard(m_clSessionLock);
    m_aSessionParameters = std::move(aParams);
}

bool CDriverHost::bCancelSessions(int* pnRunning, std::string* psError) {
    std::vector<std::pair<std::string, std::string>> aParams;
    {
        const std::lock_guard<std::mutex> clGuard(m_clSessionLock);
        aParams = m_aSessionParameters;
    }
    *pnRunning = 0;
    if (!m_bSessionsOpened.load() || aParams.empty()) return true;
    return CSessionCancel::s_bCancel(m_asLibraries, aParams, pnRunning, psError);
}

bool CDriverHost::bTransaction(int nWhat, std::wstring* pwsError) {
    const int bOk = nWhat > 0    ? m_piDriver->bTransactionBegin(&m_clConnection, nullptr)
                    : nWhat == 0 ? m_piDriver->bTransactionCommit(&m_clConnection, nullptr)
                                 : m_piDriver->bTransactionRollBack(&m_clConnection, nullptr);
    if (!bOk) {
        *pwsError = wsDriverError();
        return false;
    }
    m_nTransactionsOpen = nWhat > 0 ? m_nTransactionsOpen + 1 : std::max(0, m_nTransactionsOpen - 1);
    return true;
}

int CDriverHost::nRollBackTransactions(std::wstring* pwsError) {
    if (!m_bConnectionOpened || m_piDriver == nullptr) return 0;
    int nRolledBack = 0;
    while (m_nTransactionsOpen > 0) {
        if (!bTransaction(-1, pwsError)) break;
        nRolledBack++;
    }
    return nRolledBack;
}

const std::vector<stDriverOption>& CDriverHost::s_astDriverOptions() {
    static const std::vector<stDriverOption> s_ast = {
        {"KX Cache Size", "rows a block of a browse holds (-2 automatic, the default; 0 all rows)"},
        {"KX Command Timeout", "seconds a statement may run (0 no limit)"},
        {"KX Connection Timeout", "seconds the connection may take (libpq's connect_timeout)"},
        {"KX Cursor Location", "Server, Client or Default: shown in errors, changes nothing else"},
        {"KX Lock Timeout", "read and shown in errors, not applied"},
        {"KX RECORD LOCK", "a text written after the table's name in every SELECT"},
        {"KX Unicode Support", "1 UTF8 when the server uses it (the default), 0 the host's code page"},
        {"KX CLIENT LIBRARY", "the client library to load (libpq.so)"},
        {"KX CLIENT VERSION", "read and kept, not checked"},
        {"Server Port", "libpq's port"},
        {"Initial Catalog", "the database to open"},
        {"SSL Mode", "libpq's sslmode"},
        {"SSL Key", "libpq's sslkey"},
        {"SSL Cert", "libpq's sslcert"},
        {"SSL CA", "libpq's sslrootcert"},
        {"SSL CAPath", "read and left out (libpq has no such key)"},
        {"SSL Cipher", "read and left out (libpq has no such key)"},
        {"Application Name", "read and left out: give libpq's application_name instead"},
    };
    return s_ast;
}

namespace {

// The edits (a character added, removed, replaced, or two swapped) from one text to another, case
// ignored: how far a mistyped key is from a known one.
size_t nEditDistance(const std::string& sFrom, const std::string& sTo) {
    const size_t nFrom = sFrom.size(), nTo = sTo.size();
    std::vector<std::vector<size_t>> aan(nFrom + 1, std::vector<size_t>(nTo + 1, 0));
    for (size_t i = 0; i <= nFrom; i++) aan[i][0] = i;
    for (size_t j = 0; j <= nTo; j++) aan[0][j] = j;
    auto cLower = [](char c) { return static_cast<char>(tolower(static_cast<unsigned char>(c))); };
    for (size_t i = 1; i <= nFrom; i++)
        for (size_t j = 1; j <= nTo; j++) {
            const size_t nCost = cLower(sFrom[i - 1]) == cLower(sTo[j - 1]) ? 0 : 1;
            aan[i][j] = std::min({aan[i - 1][j] + 1, aan[i][j - 1] + 1, aan[i - 1][j - 1] + nCost});
            if (i > 1 && j > 1 && cLower(sFrom[i - 1]) == cLower(sTo[j - 2]) &&
                cLower(sFrom[i - 2]) == cLower(sTo[j - 1]))
                aan[i][j] = std::min(aan[i][j], aan[i - 2][j - 2] + 1);
        }
    return aan[nFrom][nTo];
}

}  // namespace

bool CDriverHost::s_bKnownKey(const std::string& sKey, const std::vector<std::string>& asLibraryKeys,
                              std::string* psNearest) {
    psNearest->clear();
    // The driver's keys in any case; the library's as it spells them.
    for (const stDriverOption& st : s_astDriverOptions())
        if (strcasecmp(sKey.c_str(), st.pszKey) == 0) return true;
    for (const std::string& s : asLibraryKeys)
        if (sKey == s) return true;
    size_t nBest = std::string::npos;
    auto Consider = [&](const std::string& s) {
        const size_t n = nEditDistance(sKey, s);
        if (n < nBest) {
            nBest = n;
            *psNearest = s;
        }
    };
    for (const stDriverOption& st : s_astDriverOptions()) Consider(st.pszKey);
    for (const std::string& s : asLibraryKeys) Consider(s);
    return false;
}

bool CDriverHost::s_bCheckOption(const std::string& sOption, std::string* psKey, std::string* psValue,
                                 std::string* psError) {
    auto sTrimmed = [](const std::string& s) {
        const size_t nStart = s.find_first_not_of(' ');
        return nStart == std::string::npos ? std::string() : s.substr(nStart, s.find_last_not_of(' ') - nStart + 1);
    };
    const size_t nEqual = sOption.find('=');
    if (nEqual == std::string::npos || sTrimmed(sOption.substr(0, nEqual)).empty()) {
        *psError = "--option: not KEY=VALUE: " + sOption;
        return false;
    }
    *psKey = sTrimmed(sOption.substr(0, nEqual));
    *psValue = sTrimmed(sOption.substr(nEqual + 1));
    // The driver reads the digits these options start with and drops the rest: a value that is no
    // whole number would be taken for another.
    static const char* const s_apszNumbers[] = {"KX Connection Timeout", "KX Command Timeout", "KX Lock Timeout",
                                                "KX Cache Size", "KX Unicode Support"};
    for (const char* pszNumber : s_apszNumbers) {
        if (strcasecmp(psKey->c_str(), pszNumber) != 0) continue;
        const std::string& s = *psValue;
        const size_t nDigits = s.empty() || (s[0] != '-' && s[0] != '+') ? 0 : 1;
        errno = 0;
        char* pszEnd = nullptr;
        strtoll(s.c_str(), &pszEnd, 10);
        if (s.size() == nDigits || s.find_first_not_of("0123456789", nDigits) != std::string::npos || errno != 0 ||
            *pszEnd != 0) {
            *psError = "--option \"" + sOption + "\": the value of " + *psKey + " is not a whole number: " + s;
            return false;
        }
    }
    if (strcasecmp(psKey->c_str(), "KX Cursor Location") == 0 && strcasecmp(psValue->c_str(), "Server") != 0 &&
        strcasecmp(psValue->c_str(), "Client") != 0 && strcasecmp(psValue->c_str(), "Default") != 0) {
        *psError = "--option \"" + sOption + "\": KX Cursor Location is Server, Client or Default, not " + *psValue;
        return false;
    }
    return true;
}

bool CDriverHost::bOpenConnection(std::wstring* pwsError) {
    if (m_bConnectionOpened) return true;
    NoteSessionOpening();
    if (!m_piDriver->bOpenConnection(&m_clConnection)) {
        *pwsError = wsDriverError();
        return false;
    }
    m_bConnectionOpened = true;
    return true;
}

bool CDriverHost::bReconnect(std::wstring* pwsError) {
    if (m_bConnectionOpened) m_piDriver->bCloseConnection(&m_clConnection);
    m_bConnectionOpened = false;
    return bOpenConnection(pwsError);
}

stHostTable* CDriverHost::pstTable(const std::wstring& wsName, std::wstring* pwsError) {
    auto it = m_mapTables.find(wsName);
    if (it != m_mapTables.end()) return it->second.get();
    if (!bOpenConnection(pwsError)) return nullptr;

    auto pst = std::make_unique<stHostTable>();
    pst->wsName = wsName;
    pst->piDescription = m_piDriver->piGetTableDesc(wsName.c_str(), &m_clConnection);
    if (pst->piDescription == nullptr) {
        *pwsError = wsDriverError();
        return nullptr;
    }
    pst->piTable = m_piDriver->piGetTable(&m_clConnection, pst->piDescription);
    if (pst->piTable == nullptr) {
        *pwsError = wsDriverError();
        pst->piDescription->nExternalRelease();
        return nullptr;
    }
    // The driver has one table object for a table on a connection, whichever session asks: its
    // description is the one the records follow, as the host's threads share one description of each
    // table. A session that came after another works with it rather than with its own.
    if (INADataSourceDescription* piShared = pst->piTable->piGetDataSourceDescription()) {
        pst->piDescription->nExternalRelease();
        pst->piDescription = piShared;
    }
    if (!pst->piTable->bHOuvre(&pst->clContext, static_cast<eNA_ACCESS>(0), L"")) {
        *pwsError = wsTableError(pst.get());
        pst->piTable->nExternalRelease();
        pst->piDescription->nExternalRelease();
        return nullptr;
    }
    const unsigned nItems = pst->piDescription->nGetNumItems();
    const unsigned nMemos = pst->piDescription->nGetNumMemos();
    for (unsigned n = 0; n < nItems; n++) {
        // Every item handed out carries an external reference: the table keeps the ones it reads
        // and gives back the others at once.
        INAItemDescription* piItem = pst->piDescription->piNAGetItem(n);
        if (piItem == nullptr) continue;
        int nMemo = -1;
        if (piItem->bMemo())
            for (unsigned m = 0; m < nMemos; m++) {
                INAItemDescription* piMemo = pst->piDescription->piNAGetMemo(m);
                if (piMemo == nullptr) continue;
                if (piMemo == piItem) nMemo = static_cast<int>(m);
                piMemo->nExternalRelease();
            }
        pst->apiItems.push_back(piItem);
        pst->anMemo.push_back(nMemo);
        pst->anPlace.push_back(piItem->nGetPhysicalIndice());
        pst->aeType.push_back(piItem->eNAGetItemType());
        pst->anOffset.push_back(piItem->nGetOffset(0));
        pst->anSize.push_back(piItem->nGetItemSize());
    }
    stHostTable* pstResult = pst.get();
    m_mapTables[wsName] = std::move(pst);
    return pstResult;
}

bool CDriverHost::bReadItem(stHostTable* pst, CNAYFRecord* pclRecord, size_t nItem, CAny* pclValue) {
    if (pst->anMemo[nItem] >= 0)
        return pst->piTable->bGetBLOB(&pst->clContext, static_cast<unsigned>(pst->anMemo[nItem]), pclValue) != 0;
    // The record is the host's own layout, as the items described it when the table was opened:
    // its values and NULL bits are read in place, by the host's own code, without asking the items.
    pclRecord->GetItemValue(pclValue, pst->apiItems[nItem], pst->aeType[nItem], pst->anOffset[nItem],
                            pst->anSize[nItem]);
    if (!pclRecord->bPlaceDefined(pst->anPlace[nItem])) pclValue->SetNull(1);
    return true;
}

std::wstring CDriverHost::s_wsErrorText(const INAError* piError) {
    if (piError == nullptr) return L"(no error object)";
    const CXError* pclError = piError->pclGetXError();
    if (pclError == nullptr) return wsOrEmpty(piError->pszGetError());
    std::wstring ws =
        L"error " + std::to_wstring(piError->dwGetErrorId()) + L": " + wsOrEmpty(pclError->pszGetUserMessage());
    // The messages end their lines the host's way ("\r\n"): one line end each on this terminal.
    for (size_t n; (n = ws.find(L'\r')) != std::wstring::npos;) ws.erase(n, 1);
    while (!ws.empty() && ws.back() == L'\n') ws.pop_back();
    if (pclError->dwGetSystemErrorCode() != 0 || *pclError->pszGetSystemErrorMessage() != 0) {
        std::wstring wsServer = pclError->pszGetSystemErrorMessage();
        for (size_t n; (n = wsServer.find(L'\r')) != std::wstring::npos;) wsServer.erase(n, 1);
        while (!wsServer.empty() && wsServer.back() == L'\n') wsServer.pop_back();
        ws += L"\n  server code " + std::to_wstring(pclError->dwGetSystemErrorCode()) + L": " + wsServer;
    }
    std::wstring wsDebug = pclError->pszGetDebugMessage();
    for (size_t n; (n = wsDebug.find(L"\r\n")) != std::wstring::npos;) wsDebug.replace(n, 2, L" ");
    while (!wsDebug.empty() && (wsDebug.back() == L' ' || wsDebug.back() == L'\n')) wsDebug.pop_back();
    if (!wsDebug.empty()) ws += L"\n  debug: " + wsDebug;
    return ws;
}

std::wstring CDriverHost::wsDriverError() const {
    return s_wsErrorText(m_piDriver->piGetLastError());
}

std::wstring CDriverHost::wsTableError(stHostTable* pst) {
    return s_wsErrorText(pst->piTable->piGetLastError(&pst->clContext));
}

void CDriverHost::Close() {
    for (auto& [wsName, pst] : m_mapTables) {
        pst->piTable->bHFerme(&pst->clContext);
        if (m_piDriver != nullptr) m_piDriver->bCloseContext(&pst->clContext);
        pst->piTable->nExternalRelease();
        for (INAItemDescription* piItem : pst->apiItems) piItem->nExternalRelease();
        pst->piDescription->nExternalRelease();
    }
    m_mapTables.clear();
    if (m_piDriver != nullptr) {
        m_piDriver->bCloseContext(&m_clContext);
        if (m_bConnectionOpened) m_piDriver->bCloseConnection(&m_clConnection);
        m_piDriver->nExternalRelease();
        m_piDriver = nullptr;
    }
    m_bConnectionOpened = false;
    if (m_hLibrary != nullptr) {
        if (m_pfnExecution != nullptr) m_pfnExecution(EXECUTION_END, 0);
        auto pfnTerm = pfnFind<int (*)()>(m_hLibrary, "TermLibrary");
        if (pfnTerm != nullptr) pfnTerm();
        // The library stays mapped until the process ends, as the host keeps it: the client library
        // it loaded does not give back what it set up for its threads when unloaded.
        m_hLibrary = nullptr;
    }
}
