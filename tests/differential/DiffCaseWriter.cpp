// CDiffCaseWriter: runs of the differential test as cases of tests/kx.
#include "tests/differential/DiffCaseWriter.h"

namespace difftest {

namespace {

// Each line of a text as a comment.
std::string sComment(const std::string& s) {
    // Turns each line of s into a comment line: a blank line becomes a bare "#", any other line "#
    // " plus the line, so "a\n\nb" gives "# a\n#\n# b\n". A trailing newline adds no extra line,
    // and an empty text gives an empty result.
    std::string sOut;
    size_t nStart = 0;
    while (nStart < s.size()) {
        size_t nEnd = s.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = s.size();
        const std::string sLine = s.substr(nStart, nEnd - nStart);
        sOut += sLine.empty() ? "#\n" : "# " + sLine + "\n";
        nStart = nEnd + 1;
    }
    return sOut;
}

// A statement of the set-up, ended by ";".
std::string sStatement(const std::string& s) {
    // Ends a set-up statement with ";" unless it already has one, so "x" and "x;" both give
    // "x;\n". An empty statement gives a lone newline.
    return s.empty() || s.back() == ';' ? s + "\n" : s + ";\n";
}

// What kxhost prints for an operation the oracle answered so (its echo apart).
std::string sExpected(const stDiffOperation& st, const stDiffAnswer& stAnswer, const std::string& sHeader) {
    // A failure the oracle expects is written as an error line of any text, set between two "..."
    // lines, whatever the operation was.
    if (stAnswer.bFailed) return "...\n~ error *\n...\n";
    switch (st.eOp) {
        case EOp::Begin:
        case EOp::Commit:
        case EOp::Rollback:
        case EOp::Unfilter:
        case EOp::PhaseStart:
        case EOp::PhaseEnd:
        case EOp::AheadStart:
        case EOp::AheadEnd:
            // These operations print nothing of their own. The empty result makes s_sCase write no
            // expected block for them.
            return "";
        case EOp::Filter:
            return "(filter on " + st.sItem + ")\n";
        case EOp::Delete:
            return "(deleted)\n";
        case EOp::SavePosition:
            return "(position " + st.sName + " saved)\n";
        case EOp::Other:
            return "(done)\n";
        case EOp::Count:
            // A count the oracle could not give is written as "?".
            return "count\n" + (stAnswer.nCount.has_value() ? std::to_string(*stAnswer.nCount) : std::string("?")) +
                   "\n";
        default:
            break;
    }
    // A seek that finds nothing shows the record it stands on, which the oracle does not follow.
    if (stAnswer.bNotFound) return "(not found)\n...\n";
    // Otherwise the answer is the column header, then one line per row and the end-of-file marker
    // where the oracle reached it.
    std::string s = sHeader + "\n";
    for (const std::string& sRow : stAnswer.asRows) s += sRow + "\n";
    if (stAnswer.bEndOfFile) s += "(end of file)\n";
    return s;
}

}  // namespace

std::string CDiffCaseWriter::s_sCommand(const std::string& sFile) {
    // The command is run from the top of the work tree, with the kxhost binary under build/test
    // and the case file as its one argument.
    return "bash tests/kx/run-case.sh build/test/tools/kxhost/kxhost " + sFile;
}

std::string CDiffCaseWriter::s_sCase(uint64_t nSeed, const stDiffRun& stRun,
                                     const std::vector<stDiffOperation>& aOperations,
                                     const std::vector<stDiffStep>& aSteps, const stDiffFailure* pstFailure,
                                     const std::string& sAbout) {
    // stRun.pstTable has to be set, since it is dereferenced here without a check.
    const stDiffTable& stTable = *stRun.pstTable;
    // Only the first option is named in the header comment, while every option is passed to kxhost
    // further down.
    const std::string sOptions = stRun.asOptions.empty() ? std::string("default options") : stRun.asOptions[0];
    std::string s = sComment(sAbout);
    s += "#\n# The randomized differential test, seed " + std::to_string(nSeed) + ": table " + stTable.sReal() + ", " +
         std::to_string(stRun.nRows) + " rows, " + sOptions + ", " + std::to_string(aOperations.size()) +
         " operations.\n"
         "# The rows expected are the oracle's (\"?= oracle\": the server's answers on a mirror of the table that\n"
         "# follows every write); a failure it expects shows as an error of any text. While another client\n"
         "# writes, the rows a browse reads are the driver's to choose (the test holds them to a rule of its\n"
         "# own: each row there throughout read once, in order), and are not compared here.\n"
         "#   " +
         s_sCommand("THIS-FILE") + "\n" + "#   " +
         (stRun.sTables.empty() ? std::string() : "KX_FUZZ_TABLES=" + stRun.sTables + " ") +
         "KX_FUZZ_SEED=" + std::to_string(nSeed) + " KX_FUZZ_REPLAY=THIS-FILE build/test/tests/differential\n";

    // The set-up: the sessions' time zone is the test's, the table made and filled as the run did.
    s += "\n--- setup\nSET client_min_messages = warning;\nSET timezone = 'Europe/Paris';\n"
         "ALTER DATABASE :\"DBNAME\" SET timezone = 'Europe/Paris';\n";
    s += sStatement(g_sDiffWordFunction());
    // Drop, create and fill statements follow in that order. Each is instantiated with the real
    // table name, the row count and the seed parameter of the run.
    for (const auto* pas : {&stTable.asDrop, &stTable.asCreate, &stTable.asFill})
        for (const std::string& sPart : *pas)
            s += sStatement(g_sDiffInstantiate(sPart, stTable.sReal(), stRun.nRows, stRun.nSeedParameter));

    std::string sHeader;
    // The header joins the columns' host names with "|", matching the header that sExpected puts
    // above the rows.
    for (const stDiffColumn& stColumn : stTable.aColumns)
        sHeader += (sHeader.empty() ? "" : "|") + g_sHostName(stColumn.sName);
    s += "\n--- kxhost --null '<NULL>'";
    for (const std::string& sOption : stRun.asOptions) s += " --option \"" + sOption + "\"";
    s += "\n";
    // Operations beyond the shorter of the two vectors are not written.
    for (size_t n = 0; n < aOperations.size() && n < aSteps.size(); n++) {
        const stDiffOperation& st = aOperations[n];
        const stDiffStep& stStep = aSteps[n];
        const std::string sLine = g_sKxhostLine(st, stTable);
        // Phase and ahead markers are written bare: no "> " prefix and no expected answer.
        if (st.eOp == EOp::PhaseStart || st.eOp == EOp::PhaseEnd || st.eOp == EOp::AheadStart ||
            st.eOp == EOp::AheadEnd) {
            s += sLine + "\n";
            continue;
        }
        // A failure with no rule means the driver's answer differed from the oracle's. The
        // driver's text goes in as comments just above the failing operation.
        const bool bFailing = pstFailure != nullptr && n == pstFailure->nIndex;
        if (bFailing && pstFailure->sRule.empty())
            s += "# The oracle's answer differs from the driver's, which was:\n" +
                 sComment(pstFailure->stActual.sText(true));
        // The "! " prefix marks an operation the oracle expects to fail.
        s += "> " + std::string(stStep.stExpected.bFailed ? "! " : "") + sLine + "\n";
        const bool bRead = st.eOp == EOp::First || st.eOp == EOp::Last || st.eOp == EOp::Next ||
                           st.eOp == EOp::Previous || st.eOp == EOp::Seek || st.eOp == EOp::SeekPrefix ||
                           st.eOp == EOp::ReturnPosition;
        // Inside the other client's phase, a successful read shows "..." in place of rows, since
        // those rows are not compared.
        if (stStep.bInPhase && bRead && !stStep.stExpected.bFailed) {
            s += "...\n";
            continue;
        }
        // (The other client's statements, filters and positions saved answer kxhost's own line.)
        const std::string sAnswer = sExpected(st, stStep.stExpected, sHeader);
        const bool bOwnLine = !stStep.stExpected.bFailed &&
                              (st.eOp == EOp::Other || st.eOp == EOp::Filter || st.eOp == EOp::SavePosition);
        // Answers to kxhost's own line have no "?= oracle" marker, and empty answers add nothing.
        if (!sAnswer.empty()) s += (bOwnLine ? "" : "?= oracle\n") + sAnswer;
    }
    if (pstFailure != nullptr && !pstFailure->sRule.empty()) {
        // The rule follows the whole sequence. substr(2) drops the first "# " because that line
        // already begins with the prefix, so rule "x\ny" gives "# After the last operation: x\n#
        // y\n".
        s += "# After the last operation: " + sComment(pstFailure->sRule).substr(2);
        if (!pstFailure->sTableQuery.empty()) {
            // The check section queries the table and expects the mirror's rows under a single
            // "row" header.
            s += "\n--- check\n?? " + pstFailure->sTableQuery + "\n?= oracle: the mirror's rows\nrow\n";
            for (const std::string& sRow : pstFailure->asMirrorRows) s += sRow + "\n";
        }
    }
    return s;
}

}  // namespace difftest
