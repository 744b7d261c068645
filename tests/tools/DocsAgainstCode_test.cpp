// What the documents say of the code, held against the code so that they cannot drift apart: every
// test CHANGELOG.md names as the one that holds a change exists (its file, and its test in that
// file), and the faults it says are open are those the tests hold open; the counts docs/reference.md
// gives of the client library's functions are those of the driver's function table, and every error
// code it names has a row of its table of codes, whose tests each show that code; the number of unit
// tests docs/testing.md gives is CTest's. Reads the source tree, and asks CTest of the build.
#include <gtest/gtest.h>

#include <cstdio>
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

// The faults CHANGELOG.md says are open ("Open now: ...") are those the tests hold open: the cases
// of tests/kx/open/ and the tests of KX_OPEN_TESTS_* in tests/CMakeLists.txt, each named, or "none".
TEST(ChangelogTest, TheFaultsItSaysAreOpenAreTheOpenTests) {
    const fs::path root = SourceDir();
    std::set<std::string> asOpen;
    if (fs::is_directory(root / "tests/kx/open"))
        for (const auto& entry : fs::directory_iterator(root / "tests/kx/open"))
            if (entry.path().extension() == ".kx") asOpen.insert("kx/open/" + entry.path().stem().string());
    // set(KX_OPEN_TESTS_folder_Program_test "Suite.Test:Suite.Test") over one or more lines.
    const std::string sLists = sRead(root / "tests/CMakeLists.txt");
    const std::regex reList("set\\(KX_OPEN_TESTS_([A-Za-z0-9]+)_(\\w+_test)\\s+\"([^\"]*)\"\\)");
    for (auto it = std::sregex_iterator(sLists.begin(), sLists.end(), reList); it != std::sregex_iterator(); ++it) {
        std::string sTests = (*it)[3];
        for (size_t n; (n = sTests.find("\\\n")) != std::string::npos;) sTests.erase(n, 2);
        std::stringstream ss(sTests);
        for (std::string sTest; std::getline(ss, sTest, ':');)
            if (!sTest.empty()) asOpen.insert(std::string((*it)[1]) + "/" + std::string((*it)[2]) + ": " + sTest);
    }
    const std::string sChangelog = sRead(root / "CHANGELOG.md");
    const size_t nAt = sChangelog.find("Open now:");
    ASSERT_NE(nAt, std::string::npos) << "CHANGELOG.md no longer says which faults are open (\"Open now:\")";
    const std::string sSaid = sChangelog.substr(nAt, sChangelog.find("\n\n", nAt) - nAt);
    std::set<std::string> asSaid;
    // `folder/Program_test: Suite.Test` or `kx/open/case`; a bare `Suite.Test` after a program
    // is of that program.
    std::string sProgram;
    for (const stCodeWord& st : astCodeWords(sSaid)) {
        const size_t nColon = st.s.find(": ");
        if (nColon != std::string::npos) {
            sProgram = st.s.substr(0, nColon);
            asSaid.insert(st.s);
        } else if (st.s.rfind("kx/", 0) == 0) {
            asSaid.insert(st.s);
        } else if (!sProgram.empty()) {
            asSaid.insert(sProgram + ": " + st.s);
        }
    }
    EXPECT_EQ(asSaid, asOpen) << "CHANGELOG.md's \"Open now\": " << sSaid;
    if (asOpen.empty()) {
        EXPECT_NE(sSaid.find("Open now: none"), std::string::npos) << sSaid;
    }
}

// The body of a test in its program's source: from its TEST line to the next one.
std::string sTestBody(const std::string& sSource, const std::string& sTest) {
    const size_t nDot = sTest.find('.');
    const std::regex re("\\b(TEST|TEST_F|TEST_P|TYPED_TEST)\\s*\\(\\s*(\\w+/)?" + sTest.substr(0, nDot) + "\\s*,\\s*" +
                        sTest.substr(nDot + 1) + "\\s*\\)");
    std::smatch m;
    if (!std::regex_search(sSource, m, re)) return std::string();
    const size_t nStart = static_cast<size_t>(m.position(0));
    const std::regex reNext("\\n(TEST|TEST_F|TEST_P|TYPED_TEST)\\s*\\(");
    std::smatch mNext;
    const std::string sAfter = sSource.substr(nStart + 1);
    return std::regex_search(sAfter, mNext, reNext) ? sAfter.substr(0, static_cast<size_t>(mNext.position(0))) : sAfter;
}

// Every error code docs/reference.md names has its row in the table of codes, and every row's
// codes are each shown by one of the tests the row names: a case of tests/kx (or a script of
// tests/tools) that prints "error N", or a GoogleTest whose body checks N.
TEST(ReferenceTest, EveryErrorCodeItNamesIsShownByATest) {
    const fs::path root = SourceDir();
    const std::string sReference = sRead(root / "docs/reference.md");
    const size_t nTable = sReference.find("| code | when | shown by |");
    ASSERT_NE(nTable, std::string::npos) << "docs/reference.md has no table of codes with the tests that show them";
    std::map<unsigned, std::vector<std::string>> mapShownBy;
    std::istringstream ss(sReference.substr(nTable));
    std::string sHeading;
    std::getline(ss, sHeading);
    for (std::string sLine; std::getline(ss, sLine) && sLine.rfind("|", 0) == 0;) {
        const size_t nFirst = sLine.find('|', 1), nLast = sLine.rfind('|', sLine.size() - 2);
        if (nFirst == std::string::npos || nLast == std::string::npos || nLast <= nFirst) continue;
        const std::string sCodes = sLine.substr(1, nFirst - 1);
        if (sCodes.find_first_of("0123456789") == std::string::npos) continue;
        std::vector<std::string> asTests;
        for (const stCodeWord& st : astCodeWords(sLine.substr(nLast))) asTests.push_back(st.s);
        const std::regex reNumber("\\d+");
        for (auto it = std::sregex_iterator(sCodes.begin(), sCodes.end(), reNumber); it != std::sregex_iterator(); ++it)
            mapShownBy[static_cast<unsigned>(std::stoul(it->str()))] = asTests;
    }
    ASSERT_GT(mapShownBy.size(), 10u) << "the table of codes of docs/reference.md was not read";
    // Every code named in the text, outside the table too ("error 42", "user error 8").
    const std::regex reNamed("\\berrors? (\\d+)\\b");
    for (auto it = std::sregex_iterator(sReference.begin(), sReference.end(), reNamed); it != std::sregex_iterator();
         ++it)
        EXPECT_EQ(mapShownBy.count(static_cast<unsigned>(std::stoul((*it)[1]))), 1u)
            << "docs/reference.md names " << it->str() << ", which its table of codes has no row for";
    const stTestSources stSources(root);
    const std::regex reCase("^kx/[\\w-]+/[\\w-]+$");
    const std::regex reScript("^tests/tools/\\w+\\.sh$");
    const std::regex reTest("^([\\w/]+_test): (\\w+\\.\\w+)$");
    for (const auto& [nCode, asTests] : mapShownBy) {
        const std::regex rePrinted("\\berror " + std::to_string(nCode) + "\\b");
        const std::regex reChecked("\\b" + std::to_string(nCode) + "u?\\b");
        bool bShown = false;
        for (const std::string& sTest : asTests) {
            std::smatch m;
            if (std::regex_match(sTest, reCase) || std::regex_match(sTest, reScript)) {
                const fs::path path = root / (sTest.rfind("kx/", 0) == 0 ? "tests/" + sTest + ".kx" : sTest);
                EXPECT_TRUE(fs::is_regular_file(path)) << "docs/reference.md names " << sTest << ", which is no file";
                bShown = bShown || std::regex_search(sSource(path), rePrinted);
            } else if (std::regex_match(sTest, m, reTest)) {
                const std::vector<fs::path> aFound = stSources.aFind(m[1]);
                EXPECT_EQ(aFound.size(), 1u)
                    << "docs/reference.md names the test program " << m[1] << ", which is not one file of tests/";
                if (aFound.size() != 1) continue;
                const std::string sBody = sTestBody(sSource(aFound[0]), m[2]);
                EXPECT_FALSE(sBody.empty()) << "docs/reference.md names the test " << sTest << ", which is no test";
                bShown = bShown || std::regex_search(sBody, reChecked);
            } else {
                ADD_FAILURE() << "docs/reference.md names " << sTest << " for error " << nCode
                              << ": neither a case, a script of tests/tools nor a test";
            }
        }
        EXPECT_TRUE(bShown) << "no test docs/reference.md names for error " << nCode << " shows it";
    }
}

// The number of unit tests docs/testing.md gives ("the N tests of the label") is the one CTest
// counts in this build: a test program added or split changes it.
TEST(TestingTest, TheUnitTestsItCountsAreCTests) {
    const std::string sTesting = sRead(SourceDir() / "docs/testing.md");
    std::smatch m;
    const std::regex reCount("the (\\d+) tests of the label");
    ASSERT_TRUE(std::regex_search(sTesting, m, reCount)) << "docs/testing.md no longer says how many unit tests run";
    const std::string sCommand =
        std::string("\"") + KX_CTEST + "\" --test-dir \"" + KX_BINARY_DIR + "\" -N -L '^unit$'";
    FILE* pf = popen(sCommand.c_str(), "r");
    ASSERT_NE(pf, nullptr) << sCommand;
    std::string sOut;
    char ac[4096];
    for (size_t n; (n = fread(ac, 1, sizeof(ac), pf)) > 0;) sOut.append(ac, n);
    EXPECT_EQ(pclose(pf), 0) << sCommand << ": " << sOut;
    std::smatch mTotal;
    ASSERT_TRUE(std::regex_search(sOut, mTotal, std::regex("Total Tests: (\\d+)"))) << sOut;
    EXPECT_EQ(std::string(m[1]), std::string(mTotal[1])) << "the unit tests docs/testing.md counts, against CTest";
}

}  // namespace
