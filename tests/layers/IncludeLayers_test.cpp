// The include layers of the driver library: every #include "native/..." or "pgsql/..." of the
// sources of native/*/ and pgsql/ is checked against native/layers.txt, which says which folder may
// include which. A new include against the layers fails here; so does an entry of the file that no
// longer matches any include (the list of the includes that stay against the layers only shrinks).
// No server is needed: the test reads the source tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What native/layers.txt says.
struct stLayers {
    std::vector<std::string> asLayers;                     // folders, lowest first
    std::set<std::string> asServices;                      // headers every folder may include
    std::set<std::pair<std::string, std::string>> aStays;  // (file, header) against the layers
    std::vector<std::string> asErrors;                     // lines that could not be read
};

stLayers stParseLayers(std::istream& is) {
    stLayers st;
    std::string sLine;
    int nLine = 0;
    while (std::getline(is, sLine)) {
        nLine++;
        const size_t nHash = sLine.find('#');
        if (nHash != std::string::npos) sLine.erase(nHash);
        std::istringstream isLine(sLine);
        std::string sWord;
        if (!(isLine >> sWord)) continue;
        std::string sFirst, sSecond;
        if (sWord == "layer" && isLine >> sFirst) {
            st.asLayers.push_back(sFirst);
        } else if (sWord == "service" && isLine >> sFirst) {
            st.asServices.insert(sFirst);
        } else if (sWord == "stays" && isLine >> sFirst >> sSecond) {
            st.aStays.insert({sFirst, sSecond});
        } else {
            st.asErrors.push_back("line " + std::to_string(nLine) + ": " + sLine);
        }
    }
    return st;
}

// The layer of a source or header path ("native/table/NATable.h" is in "native/table"); -1 when
// it is in none of them.
int nLayerOf(const stLayers& st, const std::string& sPath) {
    for (size_t i = 0; i < st.asLayers.size(); i++) {
        const std::string& sFolder = st.asLayers[i];
        if (sPath.size() > sFolder.size() && sPath.compare(0, sFolder.size(), sFolder) == 0 &&
            sPath[sFolder.size()] == '/' && sPath.find('/', sFolder.size() + 1) == std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

enum eVERDICT { ALLOWED, SERVICE, STAYS, AGAINST_LAYERS };

// The entry of native/layers.txt that lets the file include the header against the layers: the
// file's own, else its folder's; the file's own when neither is listed.
std::pair<std::string, std::string> stStayOf(const stLayers& st, const std::string& sFile, const std::string& sHeader) {
    if (st.aStays.count({sFile, sHeader}) != 0) return {sFile, sHeader};
    const int nFrom = nLayerOf(st, sFile);
    if (nFrom >= 0 && st.aStays.count({st.asLayers[nFrom], sHeader}) != 0) return {st.asLayers[nFrom], sHeader};
    return {sFile, sHeader};
}

// Whether the file may include the header.
eVERDICT eVerdict(const stLayers& st, const std::string& sFile, const std::string& sHeader) {
    const int nFrom = nLayerOf(st, sFile);
    const int nTo = nLayerOf(st, sHeader);
    if (nTo < 0 || nFrom < 0 || nTo <= nFrom) return ALLOWED;
    if (st.asServices.count(sHeader) != 0) return SERVICE;
    if (st.aStays.count(stStayOf(st, sFile, sHeader)) != 0) return STAYS;
    return AGAINST_LAYERS;
}

struct stInclude {
    std::string sFile;
    std::string sHeader;
};

// The #include "native/..." and "pgsql/..." lines of one file.
std::vector<std::string> asIncludesOf(std::istream& is) {
    std::vector<std::string> as;
    std::string sLine;
    while (std::getline(is, sLine)) {
        size_t n = sLine.find_first_not_of(" \t");
        if (n == std::string::npos || sLine[n] != '#') continue;
        n = sLine.find_first_not_of(" \t", n + 1);
        if (n == std::string::npos || sLine.compare(n, 7, "include") != 0) continue;
        const size_t nOpen = sLine.find('"', n + 7);
        const size_t nClose = nOpen == std::string::npos ? nOpen : sLine.find('"', nOpen + 1);
        if (nClose == std::string::npos) continue;
        const std::string sHeader = sLine.substr(nOpen + 1, nClose - nOpen - 1);
        if (sHeader.rfind("native/", 0) == 0 || sHeader.rfind("pgsql/", 0) == 0) as.push_back(sHeader);
    }
    return as;
}

// Every include of the layers' own sources, read from the tree.
std::vector<stInclude> aScanTree(const fs::path& clRoot, const stLayers& st) {
    std::vector<stInclude> a;
    for (const std::string& sFolder : st.asLayers) {
        for (const fs::directory_entry& cl : fs::directory_iterator(clRoot / sFolder)) {
            const std::string sExt = cl.path().extension().string();
            if (!cl.is_regular_file() || (sExt != ".h" && sExt != ".cpp" && sExt != ".c")) continue;
            const std::string sFile = sFolder + "/" + cl.path().filename().string();
            std::ifstream is(cl.path());
            for (const std::string& sHeader : asIncludesOf(is)) a.push_back({sFile, sHeader});
        }
    }
    return a;
}

const fs::path g_clRoot = KX_SOURCE_DIR;

stLayers stReadLayersFile() {
    std::ifstream is(g_clRoot / "native/layers.txt");
    EXPECT_TRUE(is.good()) << "native/layers.txt cannot be read";
    return stParseLayers(is);
}

}  // namespace

// The rule itself, on a small matrix: downward and within a folder always, upward only for a
// service header or an include listed as staying (for that file alone).
TEST(IncludeLayersRule, DecidesEachArrow) {
    std::istringstream is(
        "# comment\n"
        "layer native/model   the lowest\n"
        "layer native/sql\n"
        "layer native/table\n"
        "service native/table/NAError.h\n"
        "stays native/model/A.cpp native/sql/B.h   # why it stays\n"
        "stays native/sql native/table/E.h   # a whole folder\n");
    const stLayers st = stParseLayers(is);
    ASSERT_TRUE(st.asErrors.empty());
    struct stCase {
        const char* pszFile;
        const char* pszHeader;
        eVERDICT e;
    };
    const stCase aCases[] = {
        {"native/model/A.cpp", "native/model/C.h", ALLOWED},           // its own folder
        {"native/table/T.cpp", "native/model/C.h", ALLOWED},           // downward
        {"native/sql/S.h", "native/model/C.h", ALLOWED},               // downward, one step
        {"native/model/A.cpp", "native/sql/B.h", STAYS},               // listed
        {"native/model/Other.cpp", "native/sql/B.h", AGAINST_LAYERS},  // listed for another file only
        {"native/model/A.cpp", "native/sql/D.h", AGAINST_LAYERS},      // another header of that folder
        {"native/model/A.cpp", "native/table/NAError.h", SERVICE},     // a service, from anywhere
        {"native/sql/S.cpp", "native/table/NATable.h", AGAINST_LAYERS},
        {"native/sql/S.cpp", "native/table/E.h", STAYS},                // listed for its folder
        {"native/model/A.cpp", "native/table/E.h", AGAINST_LAYERS},     // listed for another folder
        {"native/model/sub/X.cpp", "native/table/NATable.h", ALLOWED},  // not a file of a layer
        {"tests/x_test.cpp", "native/table/NATable.h", ALLOWED},
        {"native/model/A.cpp", "core/TString.h", ALLOWED},
    };
    for (const stCase& c : aCases)
        EXPECT_EQ(eVerdict(st, c.pszFile, c.pszHeader), c.e) << c.pszFile << " -> " << c.pszHeader;
}

TEST(IncludeLayersRule, ReadsIncludeLinesOnly) {
    std::istringstream is(
        "#include \"native/model/NARecord.h\"\n"
        "  #  include \"pgsql/NAStatementSQL.h\"  // spaces\n"
        "#include <vector>\n"
        "#include \"core/TString.h\"\n"
        "// #include \"native/table/NATable.h\" written in a comment, not at the line's start\n"
        "const char* psz = \"#include \\\"native/sql/X.h\\\"\";\n");
    const std::vector<std::string> as = asIncludesOf(is);
    EXPECT_EQ(as, (std::vector<std::string>{"native/model/NARecord.h", "pgsql/NAStatementSQL.h"}));
}

TEST(IncludeLayersRule, RefusesALineItCannotRead) {
    std::istringstream is("layer native/model\nallow native/model native/sql\nstays native/model/A.cpp\n");
    const stLayers st = stParseLayers(is);
    EXPECT_EQ(st.asErrors.size(), 2u);
}

// The tree as it is: no include against the layers that native/layers.txt does not list.
TEST(IncludeLayers, NoIncludeAgainstTheLayers) {
    const stLayers st = stReadLayersFile();
    EXPECT_TRUE(st.asErrors.empty()) << st.asErrors.front();
    ASSERT_GE(st.asLayers.size(), 2u);
    const std::vector<stInclude> a = aScanTree(g_clRoot, st);
    ASSERT_FALSE(a.empty());
    for (const stInclude& c : a)
        EXPECT_NE(eVerdict(st, c.sFile, c.sHeader), AGAINST_LAYERS)
            << c.sFile << " includes " << c.sHeader
            << ", a folder above its own: include something of a lower folder, or write the arrow in "
               "native/layers.txt with why it stays";
}

// Every service and every include listed as staying is one the tree has: a break that went is
// taken off the list, and a service nobody includes from below is no service.
TEST(IncludeLayers, EveryEntryStillMatters) {
    const stLayers st = stReadLayersFile();
    const std::vector<stInclude> a = aScanTree(g_clRoot, st);
    std::set<std::pair<std::string, std::string>> aSeen;
    std::set<std::string> asServicesUsed;
    for (const stInclude& c : a) {
        const eVERDICT e = eVerdict(st, c.sFile, c.sHeader);
        if (e == STAYS) aSeen.insert(stStayOf(st, c.sFile, c.sHeader));
        if (e == SERVICE) asServicesUsed.insert(c.sHeader);
    }
    for (const auto& stay : st.aStays)
        EXPECT_TRUE(aSeen.count(stay) != 0)
            << "stays " << stay.first << " " << stay.second << ": no such include any more (or it is allowed anyway)";
    for (const std::string& s : st.asServices) {
        EXPECT_TRUE(fs::exists(g_clRoot / s)) << "service " << s << ": no such header";
        EXPECT_TRUE(asServicesUsed.count(s) != 0) << "service " << s << ": no folder below includes it";
    }
}
