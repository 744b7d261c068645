// Operations as kxhost lines, and kxhost's printed lines read back as answers.
#include "tests/differential/DiffOperation.h"

#include "tools/kxhost/DriverHost.h"
#include "tools/kxhost/HostScript.h"

namespace difftest {

// Each operation maps to exactly one class; the phase and ahead markers fall under Other together
// with another client's statements, so a run with Other left out of the allowed set drops them
// all.
EOpClass g_eOpClass(EOp eOp) {
    switch (eOp) {
        case EOp::First:
        case EOp::Last:
        case EOp::Next:
        case EOp::Previous:
            return EOpClass::Browse;
        case EOp::Seek:
        case EOp::SeekPrefix:
            return EOpClass::Seek;
        case EOp::Filter:
        case EOp::Unfilter:
            return EOpClass::Filter;
        case EOp::SavePosition:
        case EOp::ReturnPosition:
            return EOpClass::Position;
        case EOp::Count:
            return EOpClass::Count;
        case EOp::Add:
        case EOp::Modify:
        case EOp::Delete:
            return EOpClass::Write;
        case EOp::Begin:
        case EOp::Commit:
        case EOp::Rollback:
            return EOpClass::Transaction;
        case EOp::Other:
        case EOp::PhaseStart:
        case EOp::PhaseEnd:
        case EOp::AheadStart:
        case EOp::AheadEnd:
            return EOpClass::Other;
    }
    // Reached only when eOp holds a value outside the listed enumerators, which is then counted as
    // a browse.
    return EOpClass::Browse;
}

// The lowercase names here are the spellings the test uses to print a class; a value outside the
// enumeration prints as "?".
const char* g_pszOpClassName(EOpClass e) {
    switch (e) {
        case EOpClass::Browse:
            return "browse";
        case EOpClass::Seek:
            return "seek";
        case EOpClass::Filter:
            return "filter";
        case EOpClass::Position:
            return "position";
        case EOpClass::Count:
            return "count";
        case EOpClass::Write:
            return "write";
        case EOpClass::Transaction:
            return "transaction";
        case EOpClass::Other:
            return "other";
    }
    return "?";
}

// Splits on every separator with no escaping, so the result always has at least one element: ""
// gives {""}, "a,,b" gives {"a","","b"}, and "a," gives {"a",""}.
std::vector<std::string> g_asDiffSplit(const std::string& s, char cSeparator) {
    std::vector<std::string> as(1);
    for (char c : s) {
        if (c == cSeparator)
            as.emplace_back();
        else
            as.back() += c;
    }
    return as;
}

// Wraps the text in single quotes and doubles each quote inside, so O'Neil becomes 'O''Neil' and
// the empty string becomes ''.
std::string g_sKxhostWord(const std::string& s) {
    std::string sWord = "'";
    for (char c : s) {
        if (c == '\'') sWord += '\'';
        sWord += c;
    }
    return sWord + "'";
}

// Builds the kxhost command for one operation; g_bReadKxhostScript reads these lines back, so a
// change to a command's word order here must be matched there and in sReplayLineFault.
std::string g_sKxhostLine(const stDiffOperation& st, const stDiffTable& stTable) {
    const std::string sTable = stTable.sReal();
    // Filter bounds go out as a single quoted word whose values are joined by commas, e.g.
    // {"1","a"} becomes '1,a'; the reader splits it again with g_asDiffSplit.
    auto sJoined = [](const std::vector<std::string>& as) {
        std::string s;
        for (size_t n = 0; n < as.size(); n++) s += (n > 0 ? "," : "") + as[n];
        return g_sKxhostWord(s);
    };
    switch (st.eOp) {
        case EOp::First:
            return "first " + sTable + " " + st.sItem;
        case EOp::Last:
            return "last " + sTable + " " + st.sItem;
        case EOp::Next:
            return "next " + sTable + " " + st.sItem + " " + std::to_string(st.nCount);
        case EOp::Previous:
            return "previous " + sTable + " " + st.sItem + " " + std::to_string(st.nCount);
        case EOp::Seek:
        case EOp::SeekPrefix: {
            std::string s = (st.eOp == EOp::Seek ? "seek " : "seekprefix ") + sTable + " " + st.sItem;
            // Each seek value is quoted on its own, so a value may hold spaces or commas.
            for (const std::string& sValue : st.asValues) s += " " + g_sKxhostWord(sValue);
            return s;
        }
        case EOp::Filter:
            return "filter " + sTable + " " + st.sItem + " " + sJoined(st.asLow) + " " + sJoined(st.asHigh);
        case EOp::Unfilter:
            return "unfilter " + sTable + " " + st.sItem;
        case EOp::Count:
            return "count " + sTable;
        case EOp::Add:
        case EOp::Modify: {
            std::string s = (st.eOp == EOp::Add ? "add " : "modify ") + sTable;
            // Columns are written under their host names; a missing value becomes a bare NULL
            // while the text "NULL" is quoted, which is how the reader tells the two apart.
            for (const auto& [sItem, oValue] : st.aAssignments)
                s += " " + g_sHostName(sItem) + "=" +
                     (oValue.has_value() ? g_sKxhostWord(*oValue) : std::string("NULL"));
            return s;
        }
        case EOp::Delete:
            return "delete " + sTable;
        case EOp::Begin:
            return "begin";
        case EOp::Commit:
            return "commit";
        case EOp::Rollback:
            return "rollback";
        case EOp::SavePosition:
            return "savepos " + sTable + " " + st.sItem + " " + st.sName;
        case EOp::ReturnPosition:
            return "returnpos " + sTable + " " + st.sName;
        case EOp::Other:
            // The reader turns the table's real name back into {T}, so a replayed statement is
            // instantiated again here.
            return "sql " + g_sDiffInstantiate(st.sSQL, sTable, 0, 0);
        case EOp::PhaseStart:
            // The four markers are comment lines; the reader recognises them only by these exact
            // prefixes, so their wording cannot change alone.
            return "# another client writes from here while the table is read through";
        case EOp::PhaseEnd:
            return "# the other client stops";
        case EOp::AheadStart:
            return "# another client writes from here among the blocks the driver holds and sent for ahead";
        case EOp::AheadEnd:
            return "# the other client stops writing among the blocks ahead";
    }
    return "";
}

namespace {

// Why a replayed line cannot be run against the seed's table, or empty.
std::string sReplayLineFault(EOp eOp, const std::vector<std::string>& as, const stDiffTable& stTable) {
    // Transaction lines carry no table word, so nothing else is checked for them.
    if (eOp == EOp::Begin || eOp == EOp::Commit || eOp == EOp::Rollback) return {};
    // Word 1 must be the seed's real table name; a script made for another table is refused rather
    // than run on the wrong one.
    if (as.size() < 2 || as[1] != stTable.sReal())
        return "the seed's table is " + stTable.sReal() + " (KX_FUZZ_TABLES and KX_FUZZ_SEED pick it)";
    // The least number of words an operation needs: two for count and delete, three for returnpos
    // and for every operation that names an item, four for savepos and five for filter.
    size_t nWords = 2;
    switch (eOp) {
        case EOp::Count:
        case EOp::Delete:
            break;
        case EOp::Add:
        case EOp::Modify:
            // Every word after the table must be name=value with a host column name the table
            // knows; the parsing loop below relies on this check when it indexes aColumns.
            for (size_t n = 2; n < as.size(); n++) {
                const size_t nEqual = as[n].find('=');
                if (nEqual == std::string::npos) return "not an assignment: " + as[n];
                if (stTable.nColumnOfHostName(as[n].substr(0, nEqual)) < 0)
                    return "no column " + as[n].substr(0, nEqual) + " in " + stTable.sReal();
            }
            break;
        case EOp::ReturnPosition:
            nWords = 3;
            break;
        case EOp::Filter:
        case EOp::SavePosition:
            nWords = eOp == EOp::Filter ? 5 : 4;
            [[fallthrough]];
        default:
            if (as.size() < 3) return "the item is missing";
            if (stTable.pItem(as[2]) == nullptr) return "no item " + as[2] + " in " + stTable.sReal();
            if (nWords < 3) nWords = 3;
            break;
    }
    if (as.size() < nWords) return "too few words";
    return {};
}

}  // namespace

// Reads either a plain kxhost script or a tests/kx case and appends its operations; on a bad line
// it stops, returns false and leaves the operations read so far in place.
bool g_bReadKxhostScript(const std::string& sText, const stDiffTable& stTable,
                         std::vector<stDiffOperation>* paOperations, std::string* psError) {
    auto sUtf8 = [](const std::wstring& ws) { return g_sToUtf8(ws); };
    // A case of tests/kx: its operations are the "> " lines of its kxhost run ("> ! " when the
    // oracle expects a failure), its set-up apart; every sql line among them is the other client's.
    const bool bCase = sText.rfind("--- kxhost", 0) == 0 || sText.find("\n--- kxhost") != std::string::npos;
    bool bInRun = false;
    size_t nStart = 0;
    // A final newline ends the loop without an empty last line, since nStart then equals the
    // text's size.
    while (nStart < sText.size()) {
        size_t nEnd = sText.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = sText.size();
        std::string sLine = sText.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (bCase) {
            // Every "--- " line starts a new section, and only the lines of a kxhost section are
            // read.
            if (sLine.rfind("--- ", 0) == 0) {
                bInRun = sLine.rfind("--- kxhost", 0) == 0;
                continue;
            }
            if (!bInRun) continue;
            if (sLine.rfind("> ", 0) == 0) {
                sLine.erase(0, 2);
                // The failure mark is stripped, so an expected failure replays as the same
                // operation and the oracle judges it again.
                if (sLine.rfind("! ", 0) == 0) sLine.erase(0, 2);
            } else if (sLine.rfind("# another client writes", 0) != 0 &&
                       sLine.rfind("# the other client stops", 0) != 0) {
                continue;
            }
        }
        stDiffOperation st;
        // The two ahead prefixes are tested first because each begins with the shorter phase
        // prefix; in the other order an ahead marker would be read as a phase marker.
        if (sLine.rfind("# another client writes from here among the blocks", 0) == 0) {
            st.eOp = EOp::AheadStart;
        } else if (sLine.rfind("# the other client stops writing among the blocks", 0) == 0) {
            st.eOp = EOp::AheadEnd;
        } else if (sLine.rfind("# another client writes", 0) == 0) {
            st.eOp = EOp::PhaseStart;
        } else if (sLine.rfind("# the other client stops", 0) == 0) {
            st.eOp = EOp::PhaseEnd;
        } else if (sLine.empty() || sLine[0] == '#') {
            continue;
        } else if (sLine.rfind("sql ", 0) == 0) {
            // The table's making, before the first operation; another client's statement after it.
            if (paOperations->empty() && !bCase) continue;
            st.eOp = EOp::Other;
            st.sSQL = sLine.substr(4);
            // The table stored anew (by a statement that may name more than the table).
            if (st.sSQL == g_sDiffInstantiate(stTable.sVacuum, stTable.sReal(), 0, 0)) st.sSQL = stTable.sVacuum;
            // Only the name followed by a space is replaced, e.g. "delete from t where a=1"
            // becomes "delete from {T} where a=1"; the name at the very end of a statement stays
            // as it is.
            for (size_t n; (n = st.sSQL.find(stTable.sReal() + " ")) != std::string::npos;)
                st.sSQL.replace(n, stTable.sReal().size(), "{T}");
        } else {
            std::vector<bool> abQuoted;
            std::vector<std::wstring> aws;
            std::wstring wsError;
            // abQuoted records which words were quoted, and the NULL test below needs it; a line
            // the splitter refuses, or one with no words, ends the read.
            if (!g_bSplitWords(g_wsFromUtf8(sLine), &aws, nullptr, &abQuoted, &wsError) || aws.empty()) {
                if (psError) *psError = "line " + sLine + ": " + sUtf8(wsError);
                return false;
            }
            std::vector<std::string> as;
            for (const std::wstring& ws : aws) as.push_back(sUtf8(ws));
            const std::string& sOp = as[0];
            static const std::pair<const char*, EOp> s_aOps[] = {{"first", EOp::First},
                                                                 {"last", EOp::Last},
                                                                 {"next", EOp::Next},
                                                                 {"previous", EOp::Previous},
                                                                 {"seek", EOp::Seek},
                                                                 {"seekprefix", EOp::SeekPrefix},
                                                                 {"filter", EOp::Filter},
                                                                 {"unfilter", EOp::Unfilter},
                                                                 {"count", EOp::Count},
                                                                 {"add", EOp::Add},
                                                                 {"modify", EOp::Modify},
                                                                 {"delete", EOp::Delete},
                                                                 {"begin", EOp::Begin},
                                                                 {"commit", EOp::Commit},
                                                                 {"rollback", EOp::Rollback},
                                                                 {"savepos", EOp::SavePosition},
                                                                 {"returnpos", EOp::ReturnPosition}};
            bool bKnown = false;
            // The command word must match an entry exactly, so case and abbreviations are not
            // accepted.
            for (const auto& [psz, e] : s_aOps)
                if (sOp == psz) {
                    st.eOp = e;
                    bKnown = true;
                }
            if (!bKnown) {
                *psError = "not an operation of the test: " + sLine;
                return false;
            }
            // A case written against another table, or cut short by hand, is refused here: the
            // oracle looks its items and columns up in the seed's table.
            std::string sWrong = sReplayLineFault(st.eOp, as, stTable);
            if (!sWrong.empty()) {
                *psError = "line " + sLine + ": " + sWrong;
                return false;
            }
            // Word 2 is the item for most operations; add, modify and returnpos clear it below
            // because their word 2 is an assignment or a position name.
            if (as.size() > 2) st.sItem = as[2];
            switch (st.eOp) {
                case EOp::Next:
                case EOp::Previous:
                    // Without a count word, nCount keeps the default value of stDiffOperation.
                    if (as.size() > 3) st.nCount = std::stol(as[3]);
                    break;
                case EOp::Seek:
                case EOp::SeekPrefix:
                    // Every word after the item is a seek value, already unquoted by the splitter;
                    // a seek with none is kept with no values.
                    st.asValues.assign(as.begin() + 3, as.end());
                    break;
                case EOp::Filter:
                    // Words 3 and 4 exist because sReplayLineFault required five words for a
                    // filter.
                    st.asLow = g_asDiffSplit(as[3], ',');
                    st.asHigh = g_asDiffSplit(as[4], ',');
                    break;
                case EOp::Add:
                case EOp::Modify:
                    st.sItem.clear();
                    for (size_t n = 2; n < as.size(); n++) {
                        const size_t nEqual = as[n].find('=');
                        // The '=' was found by sReplayLineFault, so nEqual is never npos here.
                        const std::string sValue = as[n].substr(nEqual + 1);
                        // The host's name of the column, its SQL name in the operation.
                        const std::string& sColumn =
                            stTable.aColumns[static_cast<size_t>(stTable.nColumnOfHostName(as[n].substr(0, nEqual)))]
                                .sName;
                        // Only a bare NULL means a missing value; 'NULL' in quotes stays the
                        // four-letter text, matching how g_sKxhostLine writes the two.
                        if (sValue == "NULL" && !abQuoted[n])
                            st.aAssignments.emplace_back(sColumn, std::nullopt);
                        else
                            st.aAssignments.emplace_back(sColumn, sValue);
                    }
                    break;
                case EOp::SavePosition:
                    st.sName = as[3];
                    break;
                case EOp::ReturnPosition:
                    st.sItem.clear();
                    st.sName = as[2];
                    break;
                default:
                    break;
            }
        }
        paOperations->push_back(st);
    }
    return true;
}

// Any failure equals any other failure whatever its message, and a failure never equals a success;
// sError is never compared.
bool stDiffAnswer::operator==(const stDiffAnswer& st) const {
    if (bFailed || st.bFailed) return bFailed == st.bFailed;
    return asRows == st.asRows && bEndOfFile == st.bEndOfFile && bNotFound == st.bNotFound && nCount == st.nCount;
}

std::string stDiffAnswer::sText(bool bAll) const {
    if (bFailed) return "failure" + (sError.empty() ? std::string() : ": " + sError);
    std::string s;
    for (size_t n = 0; n < asRows.size(); n++) {
        // With more than 14 rows, unless all are wanted, the first and last six are shown around a
        // count line: 20 rows show rows 0 to 5, "... (8 more rows)", then rows 14 to 19.
        if (!bAll && asRows.size() > 14 && n == 6) {
            s += "    ... (" + std::to_string(asRows.size() - 12) + " more rows)\n";
            n = asRows.size() - 6;
        }
        s += "    " + asRows[n] + "\n";
    }
    if (bEndOfFile) s += "    (end of file)\n";
    if (bNotFound) s += "    (not found)\n";
    if (nCount.has_value()) s += "    count " + std::to_string(*nCount) + "\n";
    // A success with no rows, flags or count still prints a line, so the answer is never blank.
    if (s.empty()) s = "    (nothing)\n";
    return s;
}

// Turns the lines kxhost printed for one operation into an answer comparable with the oracle's;
// bFailed and sError come from the caller unchanged.
stDiffAnswer g_stParseAnswer(const stDiffOperation& st, const std::vector<std::string>& asLines, bool bFailed,
                             const std::string& sError) {
    stDiffAnswer stAnswer;
    stAnswer.bFailed = bFailed;
    stAnswer.sError = sError;
    // The line echoed, then the header of the operations that print rows.
    size_t n = !asLines.empty() && asLines[0].rfind("> ", 0) == 0 ? 1 : 0;
    // A seek that finds nothing says so first, then shows the record it stands on (the next one,
    // or the end of the file), which the oracle does not follow: the answer is "not found".
    if ((st.eOp == EOp::Seek || st.eOp == EOp::SeekPrefix) && n < asLines.size() && asLines[n] == "(not found)") {
        stAnswer.bNotFound = true;
        return stAnswer;
    }
    // The operations that show records print one header line first, which is skipped; on an empty
    // output nothing is skipped.
    const bool bHeader = st.eOp == EOp::First || st.eOp == EOp::Last || st.eOp == EOp::Next ||
                         st.eOp == EOp::Previous || st.eOp == EOp::Seek || st.eOp == EOp::SeekPrefix ||
                         st.eOp == EOp::Add || st.eOp == EOp::Modify || st.eOp == EOp::ReturnPosition;
    if (bHeader && n < asLines.size()) n++;
    for (; n < asLines.size(); n++) {
        const std::string& s = asLines[n];
        if (st.eOp == EOp::Count) {
            // Every line but the "count" header is read as a number, so the last one wins.
            if (s != "count") stAnswer.nCount = std::stol(s);
            continue;
        }
        if (s == "(end of file)")
            stAnswer.bEndOfFile = true;
        else if (s == "(not found)")
            stAnswer.bNotFound = true;
        else if (!s.empty() && s[0] == '(')
            continue;
        else
            stAnswer.asRows.push_back(s);
    }
    return stAnswer;
}

}  // namespace difftest
