// CDiffRunner: a run through kxhost's host and script against the oracle.
#include "tests/differential/DiffRunner.h"

#include <cstdio>

#include "tests/differential/DiffGenerator.h"
#include "tests/differential/DiffOracle.h"
#include "tools/kxhost/DriverHost.h"
#include "tools/kxhost/HostScript.h"

namespace difftest {

// Groups failures by kind: the operation's first word (the whole line when it has no space), then
// the rule's text up to its first colon, or whether the driver failed where the server did not (or
// the reverse), or else "/answer". For example, a line "seek 5" whose rule reads "order: ..."
// gives "seek/rule/order".
std::string stDiffFailure::sSignature() const {
    const std::string sOp = sLine.substr(0, sLine.find(' '));
    if (!sRule.empty()) return sOp + "/rule/" + sRule.substr(0, sRule.find(':'));
    if (stActual.bFailed != stExpected.bFailed) return sOp + (stActual.bFailed ? "/failed" : "/succeeded");
    return sOp + "/answer";
}

std::string stDiffFailure::sReport() const {
    // nIndex counts from zero, while the report numbers operations from one.
    std::string s = "operation " + std::to_string(nIndex + 1) + ": " + sLine + "\n";
    // The run sets a rule only when the two answers agreed, so only the rule's text is reported.
    if (!sRule.empty()) return s + sRule;
    s += "  the server's answer:\n" + stExpected.sText() + "  the driver's answer:\n" + stActual.sText();
    // The first row that differs, when both gave rows.
    for (size_t n = 0; n < stExpected.asRows.size() && n < stActual.asRows.size(); n++)
        if (stExpected.asRows[n] != stActual.asRows[n]) {
            s += "  first difference at row " + std::to_string(n + 1) + ": server " + stExpected.asRows[n] +
                 ", driver " + stActual.asRows[n] + "\n";
            break;
        }
    // Counts are reported apart from the first difference, since one list of rows may be the
    // other's beginning, with no differing row among those both hold.
    if (stExpected.asRows.size() != stActual.asRows.size())
        s += "  rows: server " + std::to_string(stExpected.asRows.size()) + ", driver " +
             std::to_string(stActual.asRows.size()) + "\n";
    return s;
}

CDiffRunner::CDiffRunner(pgtest::CPgSession* pclSession, pgtest::CPgSession* pclOther, const std::string& sLibrary)
    : m_pclSession(pclSession), m_pclOther(pclOther), m_sLibrary(sLibrary) {}

// Replays the given operations in order, then, with a generator, draws new ones until nOperations
// in all, appending each to paOperations. It stops at the first operation the oracle's state
// refuses, the first differing answer or broken rule, or the end. Returns nullopt on success or on
// an error, with psError set.
std::optional<stDiffFailure> CDiffRunner::oRun(const stDiffRun& stRun, std::vector<stDiffOperation>* paOperations,
                                               CDiffGenerator* pclGenerator, size_t nOperations, bool* pbApplicable,
                                               std::string* psError, std::vector<stDiffStep>* paSteps) {
    *pbApplicable = true;
    if (paSteps != nullptr) paSteps->clear();
    const stDiffTable& stTable = *stRun.pstTable;
    CDiffOracle clOracle(stTable, m_pclSession, m_pclOther);
    // The rows of a block, when the options say.
    for (const std::string& sOption : stRun.asOptions)
        if (sOption.rfind("KX Cache Size=", 0) == 0) clOracle.SetBlockRows(std::stol(sOption.substr(14)));
    clOracle.SetOtherPooled(!m_sConnect.empty());
    // The table and its mirror are made and filled before the driver is loaded or connected.
    if (!clOracle.bSetUp(stRun.nRows, stRun.nSeedParameter, psError)) return std::nullopt;

    CDriverHost clHost;
    std::string sError;
    if (!clHost.bLoad(m_sLibrary, &sError)) {
        *psError = "the driver library cannot be started: " + sError;
        return std::nullopt;
    }
    if (!clHost.bSetConnection(m_sConnect, stRun.asOptions, &sError)) {
        *psError = "the driver's options: " + sError;
        return std::nullopt;
    }
    std::optional<stDiffFailure> oFailure;
    {
        CHostScript clScript(&clHost);
        clScript.SetNullText(L"<NULL>");
        std::vector<std::string> asLines;
        std::string sHostError;
        // The output hook is static, so it is cleared after the loop, before the locals it
        // captures go out of scope.
        CHostScript::s_SetOutput([&](const std::wstring& ws, bool bError) {
            if (bError)
                sHostError += g_sToUtf8(ws);
            else
                asLines.push_back(g_sToUtf8(ws));
        });
        for (size_t n = 0;; n++) {
            stDiffOperation st;
            if (n < paOperations->size()) {
                st = (*paOperations)[n];
                if (!clOracle.bApplicable(st)) {
                    *pbApplicable = false;
                    break;
                }
            } else if (pclGenerator != nullptr && n < nOperations) {
                // An operation the state does not take is drawn again (a bounded number of times).
                st = pclGenerator->Next(&clOracle);
                // Each draw asks the generator again with the oracle's current state, up to 1000
                // times.
                for (int nDraw = 0; !clOracle.bApplicable(st) && nDraw < 1000; nDraw++)
                    st = pclGenerator->Next(&clOracle);
                if (!clOracle.bApplicable(st)) {
                    *psError = "the generator gave no operation that applies after: " + g_sKxhostLine(st, stTable);
                    break;
                }
                paOperations->push_back(st);
            } else {
                break;
            }
            const std::string sLine = g_sKxhostLine(st, stTable);
            stDiffAnswer stActual;
            // These operations have no host line: the driver's answer stays empty, and only the
            // oracle acts on them.
            if (st.eOp != EOp::Other && st.eOp != EOp::PhaseStart && st.eOp != EOp::PhaseEnd &&
                st.eOp != EOp::AheadStart && st.eOp != EOp::AheadEnd) {
                asLines.clear();
                sHostError.clear();
                const bool bOk = clScript.bRunLine(sLine);
                stActual = g_stParseAnswer(st, asLines, !bOk, sHostError);
            }
            // In the phase from its start to its end, both included.
            const bool bInPhase = clOracle.bInPhase() || st.eOp == EOp::PhaseStart;
            const stDiffAnswer stExpected = clOracle.Expect(st, stActual);
            if (paSteps != nullptr) paSteps->push_back({stExpected, bInPhase});
            if (m_bTrace)
                printf("%zu: %s\n  server:\n%s  driver:\n%s", n + 1, sLine.c_str(), stExpected.sText(true).c_str(),
                       stActual.sText(true).c_str());
            std::string sRule;
            // Rules are checked only when the answers agree, so a differing answer is reported as
            // such, with no rule.
            if (stExpected == stActual) sRule = clOracle.sCheck(st);
            if (!(stExpected == stActual) || !sRule.empty()) {
                oFailure = stDiffFailure{n, sLine, stExpected, stActual, sRule, "", {}};
                // (The phase's rule is on what was read, not on what the table holds.)
                if (!sRule.empty() && sRule.rfind("while another client", 0) != 0) {
                    oFailure->sTableQuery = clOracle.sTableRowsQuery();
                    oFailure->asMirrorRows = clOracle.asMirrorRows();
                }
                break;
            }
        }
        CHostScript::s_SetOutput(nullptr);
    }
    clHost.Close();
    // Any transaction of the mirror still open is rolled back after the driver is closed.
    clOracle.Finish();
    return oFailure;
}

}  // namespace difftest
