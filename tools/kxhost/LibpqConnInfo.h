// CLibpqConnInfo: a connection text read by the client library's own parser (PQconninfoParse:
// "keyword=value" pairs quoted libpq's way, and postgresql:// URIs), with libpq loaded by dlopen as
// the driver loads it, so that kxhost reads exactly what the client library would.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CLibpqConnInfo {
public:
    // The keywords the text gives, with their values, in libpq's order. False with the reason in
    // *psError: libpq's own message for a text it refuses, or why no library could be loaded (the
    // candidates are tried in order, a bare name through the dynamic linker's search).
    static bool s_bParse(const std::vector<std::string>& asLibraries, const std::string& sText,
                         std::vector<std::pair<std::string, std::string>>* paPairs, std::string* psError);
};
