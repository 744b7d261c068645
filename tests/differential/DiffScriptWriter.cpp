// CDiffScriptWriter: kxhost scripts of failures.
#include "tests/differential/DiffScriptWriter.h"

namespace difftest {

namespace {

// Each line of a text as a comment.
std::string sComment(const std::string& s) {
    // Every newline that has more text after it starts a new "# " line, so "a\nb\n" becomes "#
    // a\n# b\n"; sOut is never empty here, and an empty text still yields "# \n".
    std::string sOut = "# ";
    for (size_t n = 0; n < s.size(); n++) {
        sOut += s[n];
        if (s[n] == '\n' && n + 1 < s.size()) sOut += "# ";
    }
    if (sOut.back() != '\n') sOut += '\n';
    return sOut;
}

}  // namespace

std::string CDiffScriptWriter::s_sCommand(const stDiffRun& stRun, const std::string& sFile) {
    std::string s = "PGTZ=Europe/Paris kxhost --null '<NULL>'";
    // Each connection option becomes its own double-quoted --option argument, in the run's order;
    // with none, only the null marker and the file follow the command.
    for (const std::string& sOption : stRun.asOptions) s += " --option \"" + sOption + "\"";
    return s + " -f " + sFile;
}

std::string CDiffScriptWriter::s_sScript(uint64_t nSeed, const stDiffRun& stRun,
                                         const std::vector<stDiffOperation>& aOperations,
                                         const stDiffFailure& stFailure) {
    const stDiffTable& stTable = *stRun.pstTable;
    // The header names only the first option, even when the run has several; the command line
    // below carries them all.
    std::string s = "# The randomized differential test, seed " + std::to_string(nSeed) + ": table " + stTable.sReal() +
                    ", " + std::to_string(stRun.nRows) + " rows, " +
                    (stRun.asOptions.empty() ? std::string("default options") : stRun.asOptions[0]) + ".\n";
    s += "# Run it on the test server (PGHOST, PGPORT, PGUSER, PGDATABASE set) as\n#   " +
         s_sCommand(stRun, "THIS-FILE") + "\n";
    // dx_word is made before the table statements because the fills call it.
    s += "sql " + g_sDiffWordFunction() + "\n";
    // Drop, create, then fill, each instantiated as the run did, so running the script again
    // starts from the same rows.
    for (const std::string& sPart : stTable.asDrop)
        s += "sql " + g_sDiffInstantiate(sPart, stTable.sReal(), stRun.nRows, stRun.nSeedParameter) + "\n";
    for (const std::string& sPart : stTable.asCreate)
        s += "sql " + g_sDiffInstantiate(sPart, stTable.sReal(), stRun.nRows, stRun.nSeedParameter) + "\n";
    for (const std::string& sPart : stTable.asFill)
        s += "sql " + g_sDiffInstantiate(sPart, stTable.sReal(), stRun.nRows, stRun.nSeedParameter) + "\n";
    for (size_t n = 0; n < aOperations.size(); n++) {
        // At the failing operation, a broken rule is noted after its line, since it showed only
        // once that line ran; a differing answer is shown before the line it belongs to.
        if (n == stFailure.nIndex) {
            if (!stFailure.sRule.empty()) {
                s += g_sKxhostLine(aOperations[n], stTable) + "\n";
                s += sComment("After this line: " + stFailure.sRule);
                // The line is already written, so skipping the shared write keeps it from
                // appearing twice.
                continue;
            }
            s += "# The server's answer to the next line:\n" + sComment(stFailure.stExpected.sText());
            s += "# The driver's:\n" + sComment(stFailure.stActual.sText());
        }
        s += g_sKxhostLine(aOperations[n], stTable) + "\n";
    }
    return s;
}

}  // namespace difftest
