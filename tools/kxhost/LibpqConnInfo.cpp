// CLibpqConnInfo: libpq's connection-text parser, found by name in the library loaded at run time.
#include "tools/kxhost/LibpqConnInfo.h"

#include <dlfcn.h>
#include <libpq-fe.h>

#include <mutex>

void* CLibpqConnInfo::s_hLoad(const std::vector<std::string>& asLibraries, std::string* psError) {
    // Loaded once and kept for the whole process: libpq does not give back what it set up for its
    // threads when unloaded, and the driver loads the same file afterwards.
    static std::mutex s_clLock;
    static void* s_hLibrary = nullptr;
    const std::lock_guard<std::mutex> clGuard(s_clLock);
    std::string sTried;
    for (size_t n = 0; s_hLibrary == nullptr && n < asLibraries.size(); n++) {
        s_hLibrary = dlopen(asLibraries[n].c_str(), RTLD_NOW | RTLD_LOCAL);
        if (s_hLibrary == nullptr) sTried += std::string(sTried.empty() ? "" : "; ") + dlerror();
    }
    if (s_hLibrary == nullptr) *psError = "the client library cannot be loaded: " + sTried;
    return s_hLibrary;
}

bool CLibpqConnInfo::s_bParse(const std::vector<std::string>& asLibraries, const std::string& sText,
                              std::vector<std::pair<std::string, std::string>>* paPairs, std::string* psError) {
    paPairs->clear();
    void* hLibrary = s_hLoad(asLibraries, psError);
    if (hLibrary == nullptr) return false;
    auto pfnParse = reinterpret_cast<decltype(&PQconninfoParse)>(dlsym(hLibrary, "PQconninfoParse"));
    auto pfnFree = reinterpret_cast<decltype(&PQconninfoFree)>(dlsym(hLibrary, "PQconninfoFree"));
    auto pfnFreemem = reinterpret_cast<decltype(&PQfreemem)>(dlsym(hLibrary, "PQfreemem"));
    if (pfnParse == nullptr || pfnFree == nullptr || pfnFreemem == nullptr) {
        *psError = "the client library has no PQconninfoParse, PQconninfoFree or PQfreemem";
        return false;
    }
    char* pszMessage = nullptr;
    PQconninfoOption* pstOptions = pfnParse(sText.c_str(), &pszMessage);
    if (pstOptions == nullptr) {
        // No message: libpq ran out of memory.
        *psError = pszMessage != nullptr ? pszMessage : "out of memory";
        if (pszMessage != nullptr) pfnFreemem(pszMessage);
        while (!psError->empty() && psError->back() == '\n') psError->pop_back();
        return false;
    }
    for (const PQconninfoOption* pst = pstOptions; pst->keyword != nullptr; pst++)
        if (pst->val != nullptr) paPairs->emplace_back(pst->keyword, pst->val);
    pfnFree(pstOptions);
    return true;
}

bool CLibpqConnInfo::s_bKeywords(const std::vector<std::string>& asLibraries, std::vector<std::string>* pasKeywords,
                                 std::string* psError) {
    pasKeywords->clear();
    void* hLibrary = s_hLoad(asLibraries, psError);
    if (hLibrary == nullptr) return false;
    auto pfnDefaults = reinterpret_cast<decltype(&PQconndefaults)>(dlsym(hLibrary, "PQconndefaults"));
    auto pfnFree = reinterpret_cast<decltype(&PQconninfoFree)>(dlsym(hLibrary, "PQconninfoFree"));
    if (pfnDefaults == nullptr || pfnFree == nullptr) {
        *psError = "the client library has no PQconndefaults or PQconninfoFree";
        return false;
    }
    PQconninfoOption* pstOptions = pfnDefaults();
    if (pstOptions == nullptr) {
        *psError = "out of memory";
        return false;
    }
    for (const PQconninfoOption* pst = pstOptions; pst->keyword != nullptr; pst++) pasKeywords->push_back(pst->keyword);
    pfnFree(pstOptions);
    return true;
}

std::string CLibpqConnInfo::s_sServerTried(const std::vector<std::string>& asLibraries, const std::string& sText) {
    std::string sError;
    void* hLibrary = s_hLoad(asLibraries, &sError);
    if (hLibrary == nullptr) return std::string();
    auto pfnStart = reinterpret_cast<decltype(&PQconnectStartParams)>(dlsym(hLibrary, "PQconnectStartParams"));
    auto pfnStatus = reinterpret_cast<decltype(&PQstatus)>(dlsym(hLibrary, "PQstatus"));
    auto pfnHost = reinterpret_cast<decltype(&PQhost)>(dlsym(hLibrary, "PQhost"));
    auto pfnFinish = reinterpret_cast<decltype(&PQfinish)>(dlsym(hLibrary, "PQfinish"));
    if (pfnStart == nullptr || pfnStatus == nullptr || pfnHost == nullptr || pfnFinish == nullptr) return std::string();
    // Two ports for one host: the library fills in the address it would try, then refuses the
    // pair of ports before it opens anything. A start that went on connecting (a library that
    // checks in another order) is dropped and tells nothing.
    const char* const apszKeywords[] = {"dbname", "port", nullptr};
    const char* const apszValues[] = {sText.c_str(), "1,2", nullptr};
    PGconn* pConn = pfnStart(apszKeywords, apszValues, 1);
    if (pConn == nullptr) return std::string();
    std::string sServer;
    if (pfnStatus(pConn) == CONNECTION_BAD && pfnHost(pConn) != nullptr) sServer = pfnHost(pConn);
    pfnFinish(pConn);
    return sServer;
}
