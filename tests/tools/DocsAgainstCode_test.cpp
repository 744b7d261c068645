// What the documents say of the code, held against the code so that they cannot drift apart: every
// test CHANGELOG.md names as the one that holds a change exists (its file, and its test in that
// file), and the counts docs/reference.md gives of the client library's functions are those of the
// driver's function table. Reads the source tree only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path SourceDir() {
    return fs::path(KX_SOURCE_DIR);
}

std::string sRead(const fs::path& path) {
    std::ifstream clIn(path);
    std::stringstream ss;
    ss << clIn.rdbuf();
    return ss.str();
}

// A test program's source, read once however many of its tests are named.
const std::string& sSource(const fs::path& path) {
    static std::map<fs::path, std::string> s_map;
    auto it = s_map.find(path);
    if (it == s_map.end()) it = s_map.emplace(path, sRead(path)).first;
    return it->second;
}

// The test programs' sources, by the name CHANGELOG gives them (the file name without .cpp) and
// by their folder and name ("table/BrowseAhead_test").
struct stTestSources {
    // Each source with its name under tests/ without .cpp ("table/BrowseAhead_test").
    std::vector<std::pair<fs::path, std::string>> aSources;

    explicit stTestSources(const fs::path& root) {
        const fs::path tests = root / "tests";
        for (const auto& entry : fs::recursive_directory_iterator(tests))
            if (entry.is_regular_file() && entry.path().extension() == ".cpp") {
                const fs::path relative = entry.path().lexically_relative(tests);
                aSources.emplace_back(entry.path(), (relative.parent_path() / relative.stem()).generic_string());
            }
    }
    // The files a citation names: "folder/Name_test" exactly, "Name_test" wherever it stands.
    std::vector<fs::path> aFind(const std::string& sName) const {
        std::vector<fs::path> a;
        const bool bFolder = sName.find('/') != std::string::npos;
        for (const auto& [path, s] : aSources)
            if (bFolder ? s == sName : fs::path(s).filename() == sName) a.push_back(path);
        return a;
    }
};

// Whether a test program's source defines the test: "Suite.Case", or "Case" of any suite.
bool bDefinesTest(const std::string& sSource, const std::string& sTest) {
    const size_t nDot = sTest.find('.');
    const std::string sSuite = nDot == std::string::npos ? "\\w+" : sTest.substr(0, nDot);
    const std::string sCase = nDot == std::string::npos ? sTest : sTest.substr(nDot + 1);
    const std::regex re("\\b(TEST|TEST_F|TEST_P|TYPED_TEST)\\s*\\(\\s*(\\w+/)?" + sSuite + "\\s*,\\s*" + sCase +
                        "\\s*\\)");
    // The expression is asked only around the places the name stands: a source runs to thousands
    // of lines.
    for (size_t n = sSource.find(sCase); n != std::string::npos; n = sSource.find(sCase, n + 1)) {
        const size_t nStart = n > 200 ? n - 200 : 0;
        if (std::regex_search(sSource.substr(nStart, n - nStart + sCase.size() + 20), re)) return true;
    }
    return false;
}

// The entries of the changelog: each "- " line with the lines that carry it on, joined.
std::vector<std::string> asEntries(const std::string& sText) {
    std::vector<std::string> as;
    std::istringstream ss(sText);
    for (std::string sLine; std::getline(ss, sLine);) {
        if (sLine.rfind("- ", 0) == 0)
            as.push_back(sLine.substr(2));
        else if (!as.empty() && sLine.rfind("  ", 0) == 0)
            as.back() += " " + sLine.substr(2);
        else if (!as.empty() && !sLine.empty())
            as.emplace_back();  // a heading or a paragraph ends the entry
    }
    return as;
}

// The code words of a text ("`...`"), each with the depth of the parentheses it stands in and the
// number of the parenthesis that holds it (a test's cases follow its file within one).
struct stCodeWord {
    std::string s;
    int nGroup;
};
std::vector<stCodeWord> astCodeWords(const std::string& sEntry) {
    std::vector<stCodeWord> ast;
    int nDepth = 0, nGroup = 0, nGroups = 0;
    for (size_t n = 0; n < sEntry.size(); n++) {
        const char c = sEntry[n];
        if (c == '`') {
            const size_t nEnd = sEntry.find('`', n + 1);
            if (nEnd == std::string::npos) break;
            ast.push_back({sEntry.substr(n + 1, nEnd - n - 1), nDepth > 0 ? nGroup : 0});
            n = nEnd;
        } else if (c == '(') {
            if (nDepth++ == 0) nGroup = ++nGroups;
        } else if (c == ')' && nDepth > 0) {
            nDepth--;
        }
    }
    return ast;
}

TEST(ChangelogTest, EveryTestItNamesExists) {
    const fs::path root = SourceDir();
    ASSERT_TRUE(fs::exists(root / "CHANGELOG.md")) << root;
    const stTestSources stSources(root);
    ASSERT_FALSE(stSources.aSources.empty());
    // A program alone ("table/BrowseAhead_test"), or a program and a test of it: whatever stands
    // before ": " is the program, which a name not ending in _test is not.
    const std::regex reProgram("^(([\\w/]+/)?\\w+_test)(: (.+))?$|^([\\w/]+): ([\\w.]+)$");
    const std::regex reBareCase("^([A-Z]\\w*\\.)?[A-Z]\\w+$");
    const std::regex reCase("^kx/(\\w[\\w-]*)/([\\w*][\\w*-]*)$");
    const std::regex reScript("^(tests/)?(tools/)?(\\w+\\.sh)$");
    const std::regex reBench("^(bench/)?(\\w+_bench)$");
    size_t nChecked = 0;
    for (const std::string& sEntry : asEntries(sRead(root / "CHANGELOG.md"))) {
        // The program last named, and the parenthesis it was named in: the bare test names after it
        // there are its own.
        std::string sProgram;
        std::vector<fs::path> aProgram;
        int nProgramGroup = -1;
        auto CheckTest = [&](const std::string& sFullName) {
            nChecked++;
            // A parameterized test goes by gtest's full name, "Instance/Suite.Case/*", which is what
            // --gtest_filter takes; its source names only Suite and Case.
            static const std::regex reParameterized("^\\w+/(\\w+\\.\\w+)/[\\w*]+$");
            std::smatch mName;
            const std::string sTest =
                std::regex_match(sFullName, mName, reParameterized) ? std::string(mName[1]) : sFullName;
            bool bFound = false;
            for (const fs::path& path : aProgram) bFound = bFound || bDefinesTest(sSource(path), sTest);
            EXPECT_TRUE(bFound) << "CHANGELOG.md names the test " << sTest << " of " << sProgram
                                << ", which that program does not define; in: " << sEntry;
        };
        for (const stCodeWord& st : astCodeWords(sEntry)) {
            std::smatch m;
            if (std::regex_match(st.s, m, reProgram)) {
                nChecked++;
                sProgram = m[1].matched ? std::string(m[1]) : std::string(m[5]);
                aProgram = stSources.aFind(sProgram);
                nProgramGroup = st.nGroup;
                EXPECT_EQ(aProgram.size(), 1u) << "CHANGELOG.md names the test program " << sProgram
                                               << ", which is not one file of tests/; in: " << sEntry;
                if (m[4].matched && aProgram.size() == 1) CheckTest(m[4]);
            } else if (std::regex_match(st.s, m, reCase)) {
                nChecked++;
                const std::string sCase = m[2];
                if (sCase.find('*') != std::string::npos) {
                    // A topic's cases at large ("kx/characters/*").
                    EXPECT_TRUE(fs::is_directory(root / "tests/kx" / std::string(m[1])))
                        << "CHANGELOG.md names the cases " << st.s << ": no such folder; in: " << sEntry;
                } else {
                    EXPECT_TRUE(fs::is_regular_file(root / "tests" / (st.s + ".kx")))
                        << "CHANGELOG.md names the case " << st.s << ", which is not in tests/kx; in: " << sEntry;
                }
            } else if (std::regex_match(st.s, m, reScript)) {
                nChecked++;
                EXPECT_TRUE(fs::is_regular_file(root / "tests/tools" / std::string(m[3])))
                    << "CHANGELOG.md names the script " << st.s << ", which is not in tests/tools; in: " << sEntry;
            } else if (std::regex_match(st.s, m, reBench)) {
                nChecked++;
                EXPECT_TRUE(fs::is_regular_file(root / "bench" / (std::string(m[2]) + ".cpp")))
                    << "CHANGELOG.md names the benchmark " << st.s << ", which is not in bench/; in: " << sEntry;
            } else if (st.nGroup != 0 && st.nGroup == nProgramGroup && aProgram.size() == 1 &&
                       std::regex_match(st.s, reBareCase)) {
                CheckTest(st.s);
            }
        }
    }
    // The changelog cites hundreds: a reading that finds few has lost its way.
    EXPECT_GT(nChecked, 100u);
}

TEST(ChangelogTest, ReadsTheWaysItNamesTests) {
    const std::string sEntry =
        "A change (`table/SeekShapesServer_test: SeekShapesTest.Found`, `Missing`) and more (`PQexec`, "
        "`kx/keys/a-case`), (`Other_test`)";
    const std::vector<stCodeWord> ast = astCodeWords(sEntry);
    ASSERT_EQ(ast.size(), 5u);
    EXPECT_EQ(ast[0].nGroup, 1);
    EXPECT_EQ(ast[1].nGroup, 1);
    EXPECT_EQ(ast[2].nGroup, 2);
    EXPECT_EQ(ast[4].nGroup, 3);
    EXPECT_TRUE(bDefinesTest("TEST_F(SeekShapesTest,\n       Found) {", "SeekShapesTest.Found"));
    EXPECT_TRUE(bDefinesTest("TEST_P(SeekShapesTest, Found) {", "Found"));
    EXPECT_TRUE(bDefinesTest("TEST_P(Shapes/BrowseShapesTest, Found) {", "BrowseShapesTest.Found"));
    EXPECT_FALSE(bDefinesTest("TEST_F(SeekShapesTest, FoundTwice) {", "Found"));
    EXPECT_FALSE(bDefinesTest("TEST_F(OtherTest, Found) {", "SeekShapesTest.Found"));
    const std::vector<std::string> as = asEntries("# Title\n\n- one\n  two\n- three\n\n## Next\n- four\n");
    ASSERT_EQ(as.size(), 4u);
    EXPECT_EQ(as[0], "one two");
    EXPECT_EQ(as[1], "three");
    EXPECT_EQ(as[3], "four");
}

// The client library's functions the driver binds, as its function table lists them: X(name,
// optional) lines.
void ReadFunctionTable(const fs::path& root, std::set<std::string>* pasAll, std::set<std::string>* pasOptional) {
    const std::string s = sRead(root / "native/driver/NAFunctionTable.h");
    const std::regex re("\\bX\\((PQ\\w+), ([01])\\)");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it) {
        pasAll->insert((*it)[1]);
        if ((*it)[2] == "1") pasOptional->insert((*it)[1]);
    }
}

TEST(ReferenceTest, CountsOfTheClientLibraryFunctionsAreTheFunctionTables) {
    const fs::path root = SourceDir();
    std::set<std::string> asAll, asOptional;
    ReadFunctionTable(root, &asAll, &asOptional);
    ASSERT_GT(asAll.size(), 20u);
    const std::string sReference = sRead(root / "docs/reference.md");
    std::smatch m;
    // "libpq is bound by N functions looked up by name (...); M of them are optional and the driver
    // does without them: `PQ...` (what it does without), ..." up to the paragraph's end.
    const std::regex reCounts("bound by (\\d+) functions[^;]*; (\\d+) of them are optional([\\s\\S]*?)\\n\\n");
    ASSERT_TRUE(std::regex_search(sReference, m, reCounts))
        << "docs/reference.md no longer says how many functions of the client library the driver binds";
    EXPECT_EQ(std::stoul(m[1]), asAll.size()) << "the functions the driver binds, in docs/reference.md";
    EXPECT_EQ(std::stoul(m[2]), asOptional.size()) << "the optional ones, in docs/reference.md";
    // Every optional function named there, and no other.
    const std::string sList = m[3];
    std::set<std::string> asNamed;
    const std::regex reName("`(PQ\\w+)`");
    for (auto it = std::sregex_iterator(sList.begin(), sList.end(), reName); it != std::sregex_iterator(); ++it)
        asNamed.insert((*it)[1]);
    EXPECT_EQ(asNamed, asOptional) << "the optional functions docs/reference.md names";
}

}  // namespace
