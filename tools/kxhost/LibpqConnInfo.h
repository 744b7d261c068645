// CLibpqConnInfo: a connection text read by the client library's own parser (PQconninfoParse:
// "keyword=value" pairs quoted libpq's way, and postgresql:// URIs), with libpq loaded by dlopen as
// the driver loads it, so that kxhost reads exactly what the client library would.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CLibpqConnInfo {
public:
    // The client library, loaded once for the whole process from the first of the candidates that
    // loads (a bare name through the dynamic linker's search); null with the reason in *psError.
    static void* s_hLoad(const std::vector<std::string>& asLibraries, std::string* psError);
    // The keywords the text gives, with their values, in libpq's order. False with the reason in
    // *psError: libpq's own message for a text it refuses, or why no library could be loaded.
    static bool s_bParse(const std::vector<std::string>& asLibraries, const std::string& sText,
                         std::vector<std::pair<std::string, std::string>>* paPairs, std::string* psError);
    // Every keyword the client library takes in a connection text; false with the reason.
    static bool s_bKeywords(const std::vector<std::string>& asLibraries, std::vector<std::string>* pasKeywords,
                            std::string* psError);
    // The server the client library would reach for the connection text and its environment when
    // they name none: its default socket folder, or a host of a service file. Nothing is sent:
    // the library works out the address and stops before connecting. Empty when it cannot tell.
    static std::string s_sServerTried(const std::vector<std::string>& asLibraries, const std::string& sText);
};
