// CLibpqConnInfo: libpq's connection-text parser, found by name in the library loaded at run time.
#include "tools/kxhost/LibpqConnInfo.h"

#include <dlfcn.h>
#include <libpq-fe.h>

bool CLibpqConnInfo::s_bParse(const std::vector<std::string>& asLibraries, const std::string& sText,
                              std::vector<std::pair<std::string, std::string>>* paPairs, std::string* psError) {
    paPairs->clear();
    // Loaded once and kept for the whole process: libpq does not give back what it set up for its
    // threads when unloaded, and the driver loads the same file afterwards.
    static void* s_hLibrary = nullptr;
    std::string sTried;
    for (size_t n = 0; s_hLibrary == nullptr && n < asLibraries.size(); n++) {
        s_hLibrary = dlopen(asLibraries[n].c_str(), RTLD_NOW | RTLD_LOCAL);
        if (s_hLibrary == nullptr) sTried += std::string(sTried.empty() ? "" : "; ") + dlerror();
    }
    if (s_hLibrary == nullptr) {
        *psError = "the client library cannot be loaded to read the connection text: " + sTried;
        return false;
    }
    auto pfnParse = reinterpret_cast<decltype(&PQconninfoParse)>(dlsym(s_hLibrary, "PQconninfoParse"));
    auto pfnFree = reinterpret_cast<decltype(&PQconninfoFree)>(dlsym(s_hLibrary, "PQconninfoFree"));
    auto pfnFreemem = reinterpret_cast<decltype(&PQfreemem)>(dlsym(s_hLibrary, "PQfreemem"));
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
