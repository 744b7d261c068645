// CHostScript: the host program's operations, each through the table object, the driver object or
// its SQL-command interface, and the printing of their results.
#include "tools/kxhost/HostScript.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "core/ManipAUB.h"
#include "native/model/NAYFRecord.h"
#include "native/model/ServerTextNul.h"
#include "pgsql/INADriverSQL.h"
#include "tools/kxhost/HostValueText.h"
#include "variant/Any.h"

namespace {

// Directions of a browse.
constexpr int DIRECTION_FIRST = 0;
constexpr int DIRECTION_LAST = 1;
constexpr int DIRECTION_NEXT = 2;
constexpr int DIRECTION_PREVIOUS = 3;

// The interface id of the SQL-command driver.
constexpr int INTERFACE_DRIVERSQL = 1;

const eNA_LOCKTYPE LOCK_NONE = static_cast<eNA_LOCKTYPE>(0);

// The options of a count that asks for the number of records (without them the answer is 0).
constexpr unsigned COUNT_OPTIONS = 16;

// Where the script's lines and errors go: standard output and standard error, unless a program
// that runs scripts takes them (CHostScript::s_SetOutput).
std::function<void(const std::wstring&, bool)> s_fnOutput;

// A piece of a printed line: text, or bytes shown as psql shows binary (\x and two lower-case
// hexadecimal digits a byte).
struct stPiece {
    std::wstring_view ws;
    const unsigned char* pby = nullptr;
    size_t nBytes = 0;
};

// The wide text of a piece.
void AppendPiece(const stPiece& st, std::wstring* pws) {
    if (st.pby == nullptr) {
        pws->append(st.ws);
        return;
    }
    static const wchar_t s_szHexa[] = L"0123456789abcdef";
    const size_t nStart = pws->size();
    pws->resize(nStart + 2 + 2 * st.nBytes);
    wchar_t* psz = pws->data() + nStart;
    *psz++ = L'\\';
    *psz++ = L'x';
    for (size_t n = 0; n < st.nBytes; n++) {
        *psz++ = s_szHexa[st.pby[n] >> 4];
        *psz++ = s_szHexa[st.pby[n] & 0xF];
    }
}

// One line of the pieces one after the other. A value may run to many megabytes: the line goes to
// standard output in UTF-8 a block at a time rather than through whole copies of it. It ends at a
// NUL character, as a C string does; a line with a character that is no Unicode character goes out
// as the standard converter gives it ("?").
void PrintPieces(const std::vector<stPiece>& astPieces) {
    if (s_fnOutput) {
        std::wstring ws;
        for (const stPiece& st : astPieces) AppendPiece(st, &ws);
        s_fnOutput(ws, false);
        return;
    }
    auto wsPrinted = [](const stPiece& st) { return st.ws.substr(0, st.ws.find(L'\0')); };
    for (const stPiece& st : astPieces) {
        const std::wstring_view ws = wsPrinted(st);
        for (wchar_t c : ws)
            if ((c >= 0xD800 && c <= 0xDFFF) || static_cast<uint32_t>(c) > 0x10FFFF) {
                std::wstring wsLine;
                for (const stPiece& stAll : astPieces) AppendPiece(stAll, &wsLine);
                fputs(g_sToUtf8(wsLine).c_str(), stdout);
                fputc('\n', stdout);
                return;
            }
        if (ws.size() != st.ws.size()) break;
    }
    constexpr size_t BLOCK = 1 << 16;
    std::string s;
    std::wstring wsHexa;
    for (const stPiece& st : astPieces) {
        if (st.pby != nullptr) {
            for (size_t n = 0; n < st.nBytes || n == 0; n += BLOCK) {
                wsHexa.clear();
                AppendPiece({std::wstring_view(), st.pby + n, std::min(BLOCK, st.nBytes - n)}, &wsHexa);
                // "\x" once, before the first block.
                s.assign(wsHexa.begin() + (n == 0 ? 0 : 2), wsHexa.end());
                fwrite(s.data(), 1, s.size(), stdout);
                if (st.nBytes == 0) break;
            }
            continue;
        }
        const std::wstring_view ws = wsPrinted(st);
        for (size_t n = 0; n < ws.size(); n += BLOCK) {
            s.clear();
            g_bAppendUtf8(ws.data() + n, std::min(BLOCK, ws.size() - n), &s);
            fwrite(s.data(), 1, s.size(), stdout);
        }
        if (ws.size() != st.ws.size()) break;
    }
    fputc('\n', stdout);
}

void Print(std::initializer_list<std::wstring_view> aws) {
    std::vector<stPiece> astPieces;
    for (std::wstring_view ws : aws) astPieces.push_back({ws});
    PrintPieces(astPieces);
}

void Print(const std::wstring& ws) {
    Print({std::wstring_view(ws)});
}

// A line of a head and well-formed UTF-8, written as it stands: a line of many megabytes is not
// made wide text to be printed. It ends at a NUL character, as any line printed.
void PrintUtf8(const char* pszHead, std::string_view s) {
    if (s_fnOutput) {
        s_fnOutput(g_wsFromUtf8(pszHead + std::string(s)), false);
        return;
    }
    fputs(pszHead, stdout);
    fwrite(s.data(), 1, std::min(s.size(), s.find('\0')), stdout);
    fputc('\n', stdout);
}

// A blank between words: what iswspace says, asked of the C library only beyond ASCII.
bool bBlank(wchar_t c) {
    if (c < 0x80) return c == L' ' || (c >= L'\t' && c <= L'\r');
    return iswspace(static_cast<wint_t>(c)) != 0;
}

// The item type's name as the host program shows it.
const wchar_t* pszTypeName(eNA_ITEMTYPE eType) {
    static const wchar_t* const s_apszNames[] = {
        L"empty",     L"auto id",  L"text",        L"int2",    L"int1",     L"int4",    L"real4",        L"real8",
        L"type 8",    L"uint2",    L"date6",       L"time",    L"uint1",    L"real",    L"date",         L"memo text",
        L"memo bin4", L"money",    L"memo binary", L"int8",    L"uint8",    L"image",   L"uint4",        L"binary",
        L"datetime",  L"duration", L"char",        L"boolean", L"auto id4", L"unicode", L"memo unicode", L"decimal",
    };
    return eType < sizeof(s_apszNames) / sizeof(s_apszNames[0]) ? s_apszNames[eType] : L"?";
}

}  // namespace

namespace {

// The bytes or characters of the blank at p[n] (0: not a blank): a character of UTF-8 is decoded
// to be asked; a malformed one is no blank.
size_t nBlankAt(const wchar_t* p, size_t n, size_t) {
    return bBlank(p[n]) ? 1 : 0;
}
size_t nBlankAt(const char* p, size_t n, size_t nSize) {
    const auto c = static_cast<unsigned char>(p[n]);
    if (c < 0x80) return bBlank(static_cast<wchar_t>(c)) ? 1 : 0;
    wchar_t wc = 0;
    const size_t nBytes = g_nUtf8Char(std::string_view(p, nSize), n, &wc);
    return nBytes != 0 && bBlank(wc) ? nBytes : 0;
}

const wchar_t* pFind(const wchar_t* p, wchar_t c, size_t n) {
    return wmemchr(p, c, n);
}
const char* pFind(const char* p, char c, size_t n) {
    return static_cast<const char*>(memchr(p, c, n));
}

std::wstring wsWide(const std::wstring& ws) {
    return ws;
}
std::wstring wsWide(const std::string& s) {
    return g_wsFromUtf8(s);
}

template <typename C>
bool bSplitWordsOf(std::basic_string_view<C> sLine, std::vector<std::basic_string<C>>* pasWords,
                   std::basic_string<C>* psRest, std::vector<bool>* pabQuoted, std::wstring* pwsError) {
    std::vector<std::basic_string<C>>& asWords = *pasWords;
    asWords.clear();
    size_t n = 0;
    const size_t nSize = sLine.size();
    const C* const psz = sLine.data();
    // A value may run to many megabytes: the characters between quotes, blanks and the line's end
    // are taken a run at a time.
    while (true) {
        for (size_t nBlank; n < nSize && (nBlank = nBlankAt(psz, n, nSize)) != 0;) n += nBlank;
        if (n >= nSize) break;
        if (asWords.size() == 1 && psRest != nullptr) *psRest = std::basic_string<C>(sLine.substr(n));
        std::basic_string<C> s;
        bool bQuoted = false;
        while (n < nSize && nBlankAt(psz, n, nSize) == 0) {
            if (psz[n] == C('\'')) {
                bQuoted = true;
                const size_t nOpen = n;
                // The value fits in what is left of the line: it grows without moving.
                s.reserve(s.size() + (nSize - n));
                for (n++;;) {
                    const C* pQuote = pFind(psz + n, C('\''), nSize - n);
                    // A value closed by the end of the line would be written cut short, or with
                    // the rest of the line in it.
                    if (pQuote == nullptr) {
                        *pwsError = L"kxhost: unterminated quote: " + wsWide(std::basic_string<C>(sLine.substr(nOpen)));
                        return false;
                    }
                    const size_t nQuote = static_cast<size_t>(pQuote - psz);
                    s.append(psz + n, nQuote - n);
                    n = nQuote + 1;
                    if (n < nSize && psz[n] == C('\'')) {
                        s += C('\'');
                        n++;
                        continue;
                    }
                    break;
                }
                continue;
            }
            size_t nEnd = n;
            while (nEnd < nSize && psz[nEnd] != C('\'') && nBlankAt(psz, nEnd, nSize) == 0) nEnd++;
            s.append(psz + n, nEnd - n);
            n = nEnd;
        }
        asWords.push_back(std::move(s));
        if (pabQuoted != nullptr) pabQuoted->push_back(bQuoted);
    }
    return true;
}

}  // namespace

bool g_bSplitWords(const std::wstring& wsLine, std::vector<std::wstring>* pasWords, std::wstring* pwsRest,
                   std::vector<bool>* pabQuoted, std::wstring* pwsError) {
    return bSplitWordsOf(std::wstring_view(wsLine), pasWords, pwsRest, pabQuoted, pwsError);
}

bool g_bSplitWordsUtf8(std::string_view sLine, std::vector<std::string>* pasWords, std::vector<bool>* pabQuoted,
                       std::wstring* pwsError) {
    return bSplitWordsOf(sLine, pasWords, static_cast<std::string*>(nullptr), pabQuoted, pwsError);
}

const char* CHostScript::s_pszHelp() {
    return "Operations, one a line (T a table, I an item, V a value; a value with blanks is quoted '...', a quote\n"
           "inside it doubled ''):\n"
           "  describe T                   the table's items: name, type, size, key\n"
           "  first T I | last T I         read the first or last record along item I\n"
           "  next T I [N] | previous T I [N]\n"
           "                               read on N records (1 by default) until the end of the file\n"
           "  seek T I V...                the first record whose item I equals V (a composite key: a\n"
           "                               value per component, the first ones only for a partial key);\n"
           "                               when none, \"(not found)\" and the record it stands on, the next\n"
           "                               one, which a browse, modify or delete goes on from\n"
           "  seekprefix T I V...          the first record whose item I starts with V\n"
           "  filter T I V1 V2             browse on item I only the records from V1 to V2, both included\n"
           "                               (a composite key: V1 and V2 each its components joined by \",\")\n"
           "  unfilter T I                 take the filter off\n"
           "  count T                      the number of records\n"
           "  add T I=V ...                add a record (items not named keep the default value a new\n"
           "                               record starts with; one without a default value is left to\n"
           "                               the server's)\n"
           "  modify T I=V ...             change items of the record last read and write it\n"
           "  delete T                     delete the record last read\n"
           "  savepos T I NAME             save the position of the browse on item I under NAME\n"
           "  returnpos T NAME             return to the position saved under NAME (kept for another\n"
           "                               return) and print the record read there\n"
           "  begin | commit | rollback    a transaction on the connection\n"
           "  reconnect                    close the connection and open it again, as the host does\n"
           "                               after a lost one (a new session when it was lost)\n"
           "  sql TEXT                     run an SQL statement and print its rows\n"
           "  echo TEXT                    print the text\n"
           "Values are written as psql prints them: dates YYYY-MM-DD, times HH:MM:SS.mmm, timestamps\n"
           "'YYYY-MM-DD HH:MM:SS.mmm', binary \\x and hexadecimal digits; NULL unquoted is the NULL value,\n"
           "'NULL' quoted the text. A value that does not convert to its item fails the operation.\n"
           "Blank lines and lines starting with \"#\" are skipped. A line starting with \"!\" is expected to\n"
           "fail: its error is printed and the script goes on. Any other failure prints the error (message\n"
           "text, server code, debug line) and stops the script.\n";
}

void CHostScript::s_SetOutput(std::function<void(const std::wstring& wsLine, bool bError)> fnOutput) {
    s_fnOutput = std::move(fnOutput);
}

CHostScript::~CHostScript() {
    if (m_piSQL != nullptr) {
        if (m_nSQLConnection != 0) m_piSQL->bCloseConnection(m_nSQLConnection);
        m_piSQL->nExternalRelease();
    }
}

bool CHostScript::bRunLine(std::string sLine, const std::string& sWhere) {
    // A line is read as its bytes stand, a NUL among them: one that is not UTF-8 cannot be read
    // as any operation, and is not guessed at.
    const size_t nMalformed = g_nMalformedUtf8(sLine);
    if (nMalformed != std::string_view::npos) {
        m_wsError = L"kxhost: the line is not valid UTF-8 (byte " + std::to_wstring(nMalformed + 1) + L" of " +
                    std::to_wstring(sLine.size()) + L")";
        return _bLineEnded(false, false, sWhere);
    }
    if (sLine.size() >= LONG_LINE) {
        const int nRun = _nRunLongLine(&sLine, sWhere);
        if (nRun >= 0) return nRun != 0;
    }
    std::wstring wsLine = g_wsFromUtf8(sLine);
    std::string().swap(sLine);
    // The line is trimmed in place: a copy of a line of many megabytes would be four times its size.
    while (!wsLine.empty() && iswspace(wsLine.back())) wsLine.pop_back();
    size_t nStart = 0;
    while (nStart < wsLine.size() && iswspace(wsLine[nStart])) nStart++;
    if (nStart == wsLine.size() || wsLine[nStart] == L'#') return true;
    const bool bExpectFailure = wsLine[nStart] == L'!';
    if (bExpectFailure) {
        nStart++;
        while (nStart < wsLine.size() && iswspace(wsLine[nStart])) nStart++;
    }
    wsLine.erase(0, nStart);
    // The operation is shown before its result; an echo is its own text.
    if (wsLine.rfind(L"echo", 0) != 0 || (wsLine.size() > 4 && !iswspace(wsLine[4]))) Print({L"> ", wsLine});
    std::wstring wsRest;
    std::vector<std::wstring> asWords;
    std::vector<bool> abQuoted;
    m_wsError.clear();
    bool bOk = true;
    // The text of sql and echo is taken as it stands: SQL has quotes of its own.
    size_t nOpEnd = 0;
    while (nOpEnd < wsLine.size() && !iswspace(wsLine[nOpEnd])) nOpEnd++;
    const std::wstring wsOp = wsLine.substr(0, nOpEnd);
    if (wsOp == L"sql" || wsOp == L"echo") {
        asWords.push_back(wsOp);
        abQuoted.push_back(false);
        while (nOpEnd < wsLine.size() && iswspace(wsLine[nOpEnd])) nOpEnd++;
        wsRest = wsLine.substr(nOpEnd);
    } else {
        bOk = g_bSplitWords(wsLine, &asWords, nullptr, &abQuoted, &m_wsError);
    }
    // The words hold what the operation needs.
    std::wstring().swap(wsLine);
    if (bOk && asWords.empty()) {
        m_wsError = L"kxhost: no operation after \"!\"";
        bOk = false;
    }
    if (bOk) bOk = _bRun(&asWords, abQuoted, wsRest);
    return _bLineEnded(bOk, bExpectFailure, sWhere);
}

int CHostScript::_nRunLongLine(std::string* psLine, const std::string& sWhere) {
    const std::string& sLine = *psLine;
    // Well-formed UTF-8 only: the common road's converter answers damaged text as a whole.
    size_t nStart = 0, nEnd = sLine.size();
    for (size_t i = 0; i < sLine.size();) {
        wchar_t c = 0;
        const size_t nBytes = g_nUtf8Char(sLine, i, &c);
        if (nBytes == 0) return -1;
        if (nStart == i && bBlank(c)) nStart += nBytes;
        // The end of the last character that is not a blank.
        if (!bBlank(c)) nEnd = i + nBytes;
        i += nBytes;
    }
    if (nStart >= nEnd) return 1;
    if (sLine[nStart] == '#') return 1;
    const bool bExpectFailure = sLine[nStart] == '!';
    if (bExpectFailure) {
        nStart++;
        for (size_t nBlank; nStart < nEnd && (nBlank = nBlankAt(sLine.data(), nStart, nEnd)) != 0;) nStart += nBlank;
    }
    const std::string_view sText(sLine.data() + nStart, nEnd - nStart);
    // Only the writes, whose values are what makes a line so long.
    const std::string_view sOp = sText.substr(0, std::min(sText.size(), sText.find_first_of(" \t\n\v\f\r")));
    if (sOp != "add" && sOp != "modify") return -1;
    PrintUtf8("> ", sText);
    m_wsError.clear();
    std::vector<std::string> asWords;
    std::vector<bool> abQuoted;
    bool bOk = g_bSplitWordsUtf8(sText, &asWords, &abQuoted, &m_wsError);
    if (bOk && asWords.size() < 2) {
        m_wsError = L"kxhost: unknown operation or no table: " + g_wsFromUtf8(std::string(sOp));
        bOk = false;
    }
    const bool bAdd = sOp == "add";
    // The words hold the value now: the line's copy of it goes before the host's value is made.
    std::string().swap(*psLine);
    if (bOk) {
        stHostTable* pst = m_pclHost->pstTable(g_wsFromUtf8(asWords[1]), &m_wsError);
        std::vector<std::string> asAssignments(std::make_move_iterator(asWords.begin() + 2),
                                               std::make_move_iterator(asWords.end()));
        asWords.clear();
        bOk = pst != nullptr &&
              _bWrite(pst, &asAssignments, std::vector<bool>(abQuoted.begin() + 2, abQuoted.end()), bAdd);
    }
    return _bLineEnded(bOk, bExpectFailure, sWhere) ? 1 : 0;
}

bool CHostScript::_bLineEnded(bool bOk, bool bExpectFailure, const std::string& sWhere) {
    if (bOk && !bExpectFailure) return true;
    // A success where the script expected a failure ends the run as a failure does, and is told
    // where it stands as any error is.
    if (bOk) m_wsError = L"kxhost: the operation succeeded, a failure was expected (\"!\")";
    if (s_fnOutput) {
        s_fnOutput(m_wsError, true);
        return !bOk && bExpectFailure;
    }
    fflush(stdout);
    if (!sWhere.empty()) fprintf(stderr, "%s: ", sWhere.c_str());
    fprintf(stderr, "%s\n", g_sToUtf8(m_wsError).c_str());
    fflush(stderr);
    return !bOk && bExpectFailure;
}

bool CHostScript::_bRun(std::vector<std::wstring>* pasWords, const std::vector<bool>& abQuoted,
                        const std::wstring& wsRest) {
    const std::vector<std::wstring>& asWords = *pasWords;
    const std::wstring& wsOp = asWords[0];
    auto bArguments = [&](size_t nMin, size_t nMax) {
        if (asWords.size() - 1 < nMin || asWords.size() - 1 > nMax) {
            m_wsError = L"kxhost: wrong number of arguments for " + wsOp;
            return false;
        }
        return true;
    };
    if (wsOp == L"echo") {
        Print(wsRest);
        return true;
    }
    if (wsOp == L"begin" || wsOp == L"commit" || wsOp == L"rollback") {
        return bArguments(0, 0) && m_pclHost->bOpenConnection(&m_wsError) &&
               m_pclHost->bTransaction(wsOp == L"begin"    ? 1
                                       : wsOp == L"commit" ? 0
                                                           : -1,
                                       &m_wsError);
    }
    if (wsOp == L"reconnect") return bArguments(0, 0) && _bReconnect();
    if (wsOp == L"sql") {
        if (wsRest.empty()) return bArguments(1, 1);
        // The statement is handed on as a C string: it would end at the NUL, cut short.
        if (wsRest.find(L'\0') != std::wstring::npos) {
            m_wsError = L"kxhost: sql: the text holds the character U+0000, which no statement can hold";
            return false;
        }
        return _bSQL(wsRest);
    }

    // Table operations.
    if (asWords.size() < 2) {
        m_wsError = L"kxhost: unknown operation or no table: " + wsOp;
        return false;
    }
    static const wchar_t* const s_apszTableOps[] = {L"describe", L"first",      L"last",   L"next",     L"previous",
                                                    L"seek",     L"seekprefix", L"filter", L"unfilter", L"count",
                                                    L"add",      L"modify",     L"delete", L"savepos",  L"returnpos"};
    bool bKnown = false;
    for (const wchar_t* psz : s_apszTableOps) bKnown = bKnown || wsOp == psz;
    if (!bKnown) {
        m_wsError = L"kxhost: unknown operation: " + wsOp;
        return false;
    }
    stHostTable* pst = m_pclHost->pstTable(asWords[1], &m_wsError);
    if (pst == nullptr) return false;
    if (wsOp == L"describe") return bArguments(1, 1) && _bDescribe(pst);
    if (wsOp == L"first" || wsOp == L"last")
        return bArguments(2, 2) && _bRead(pst, asWords[2], wsOp == L"first" ? DIRECTION_FIRST : DIRECTION_LAST, 1);
    if (wsOp == L"next" || wsOp == L"previous") {
        if (!bArguments(2, 3)) return false;
        long nCount = 1;
        if (asWords.size() > 3) {
            const std::wstring& wsCount = asWords[3];
            wchar_t* pszEnd = nullptr;
            errno = 0;
            nCount = wcstol(wsCount.c_str(), &pszEnd, 10);
            if (wsCount.empty() || !iswdigit(wsCount[0]) || *pszEnd != 0 || errno != 0 || nCount < 1) {
                m_wsError =
                    L"kxhost: " + wsOp + L": the number of records is not a whole number of 1 or more: " + wsCount;
                return false;
            }
        }
        return _bRead(pst, asWords[2], wsOp == L"next" ? DIRECTION_NEXT : DIRECTION_PREVIOUS, nCount);
    }
    if (wsOp == L"seek" || wsOp == L"seekprefix")
        return bArguments(3, 64) &&
               _bSeek(pst, asWords[2], std::vector<std::wstring>(asWords.begin() + 3, asWords.end()),
                      std::vector<bool>(abQuoted.begin() + 3, abQuoted.end()), wsOp == L"seekprefix");
    if (wsOp == L"filter") return bArguments(4, 4) && _bFilter(pst, asWords[2], asWords[3], asWords[4]);
    if (wsOp == L"unfilter") {
        if (!bArguments(2, 2) || _piItem(pst, asWords[2]) == nullptr) return false;
        if (!pst->piTable->bHDesactiveFiltre(CDriverHost::s_piGetContext(pst), asWords[2].c_str(), 0))
            return _bTableFailed(pst);
        return true;
    }
    if (wsOp == L"count") return bArguments(1, 1) && _bCount(pst);
    if (wsOp == L"savepos") return bArguments(3, 3) && _bSavePosition(pst, asWords[2], asWords[3]);
    if (wsOp == L"returnpos") return bArguments(2, 2) && _bReturnPosition(pst, asWords[2]);
    if (wsOp == L"add" || wsOp == L"modify") {
        // The assignments are taken over one by one: a value may run to many megabytes.
        std::vector<std::string> asAssignments;
        for (size_t n = 2; n < pasWords->size(); n++) {
            asAssignments.push_back(g_sToUtf8((*pasWords)[n]));
            std::wstring().swap((*pasWords)[n]);
        }
        pasWords->resize(2);
        return _bWrite(pst, &asAssignments, std::vector<bool>(abQuoted.begin() + 2, abQuoted.end()), wsOp == L"add");
    }
    // delete
    if (!bArguments(1, 1)) return false;
    if (!pst->piTable->bHSupprime(CDriverHost::s_piGetContext(pst), 0, LOCK_NONE)) return _bTableFailed(pst);
    Print(L"(deleted)");
    return true;
}

bool CHostScript::_bTableFailed(stHostTable* pst) {
    m_wsError = m_pclHost->wsTableError(pst);
    return false;
}

INAItemDescription* CHostScript::_piItem(stHostTable* pst, const std::wstring& wsItem, size_t* pnIndex) {
    for (size_t n = 0; n < pst->apiItems.size(); n++) {
        if (wcscasecmp(pst->apiItems[n]->pszGetName(), wsItem.c_str()) == 0) {
            if (pnIndex != nullptr) *pnIndex = n;
            return pst->apiItems[n];
        }
    }
    m_wsError = L"kxhost: table " + pst->wsName + L" has no item " + wsItem;
    return nullptr;
}

unsigned short CHostScript::_nItemType(stHostTable* pst, size_t nItem) {
    return s_nItemType(pst->apiItems[nItem]);
}

unsigned short CHostScript::s_nItemType(const INAItemDescription* piItem) {
    // The default value carries the item's type, NULL or not.
    const CAny* pclDefault = piItem->pclGetDefaultValue(0);
    return pclDefault != nullptr ? pclDefault->nGetTypeCode() : static_cast<unsigned short>(VQTYPE_DSTRW);
}

const CAny* CHostScript::s_pclConstantDefault(const INAItemDescription* piItem) {
    const CAny* pclDefault = piItem->pclGetDefaultValue(1);
    if (pclDefault == nullptr || pclDefault->bIsNull() || pclDefault->nGetTypeCode() == VQTYPE_VIDE) return nullptr;
    return pclDefault;
}

bool CHostScript::_bValue(const INAItemDescription* piItem, std::wstring_view wsText, bool bNull, CAny* pclValue) {
    std::wstring wsReason;
    if (g_bValueFromText(pclValue, s_nItemType(piItem), wsText, bNull, &wsReason)) return true;
    return _bRefused(piItem, wsText, wsReason);
}

bool CHostScript::_bValueUtf8(const INAItemDescription* piItem, std::string_view sText, bool bNull, CAny* pclValue) {
    const unsigned short nType = s_nItemType(piItem) & VQTYPE_MASK_CODE;
    // Hexadecimal digits of many megabytes are read as they are, not made wide text first.
    if (!bNull && nType == VQTYPE_BIN && sText.rfind("\\x", 0) == 0) {
        std::wstring wsReason;
        if (g_bBytesFromHexa(pclValue, sText, &wsReason)) return true;
        return _bRefused(piItem, g_wsFromUtf8(std::string(sText)), wsReason);
    }
    // A text of many megabytes goes straight into the host's wide string.
    if (!bNull && sText.size() >= LONG_LINE && nType == VQTYPE_DSTRW && g_bWideTextFromUtf8(pclValue, sText))
        return true;
    return _bValue(piItem, g_wsFromUtf8(std::string(sText)), bNull, pclValue);
}

bool CHostScript::_bRefused(const INAItemDescription* piItem, std::wstring_view wsText, const std::wstring& wsReason) {
    m_wsError = L"kxhost: item " + std::wstring(piItem->pszGetName()) + L" (" + pszTypeName(piItem->eNAGetItemType()) +
                L"): '" + std::wstring(wsText) + L"' is " + wsReason;
    return false;
}

std::string CHostScript::s_sComposedKeyMemoText(const CAny& clValue, bool bUnicode, unsigned nBytes) {
    std::string s;
    if (!clValue.bIsNull() && bUnicode) {
        const wchar_t* psz = nullptr;
        if (clValue.pclGetValeur()->nGetPCWSTR(&psz) == 0 && psz != nullptr) {
            for (; *psz != 0; psz++) {
                const uint32_t c = static_cast<uint32_t>(*psz);
                auto Unit = [&s](uint32_t n) {
                    s += static_cast<char>(n & 0xFF);
                    s += static_cast<char>(n >> 8 & 0xFF);
                };
                if (c >= 0x10000) {
                    Unit(0xD800 + ((c - 0x10000) >> 10));
                    Unit(0xDC00 + ((c - 0x10000) & 0x3FF));
                } else {
                    Unit(c);
                }
            }
        }
    } else if (!clValue.bIsNull()) {
        const char* psz = nullptr;
        if (clValue.pclGetValeur()->nGetPCASTR(&psz) == 0 && psz != nullptr) s = psz;
    }
    s.resize(nBytes, '\0');
    return s;
}

bool CHostScript::_bCompositeValue(stHostTable* pst, INAItemDescription* piItem,
                                   const std::vector<std::wstring>& asValues, const std::vector<bool>& abQuoted,
                                   CAny* pclValue) {
    const int nComponents = piItem->nGetNumComponents();
    if (asValues.empty() || static_cast<int>(asValues.size()) > nComponents) {
        m_wsError = L"kxhost: the composite key " + std::wstring(piItem->pszGetName()) + L" takes 1 to " +
                    std::to_wstring(nComponents) + L" values, one per component";
        return false;
    }
    // Each component's value goes through a scratch copy of the record, which makes its image.
    CNAYFRecord* pclRecord = nullptr;
    if (!pst->piTable->bGetRecord(CDriverHost::s_piGetContext(pst), &pclRecord) || pclRecord == nullptr)
        return _bTableFailed(pst);
    CNAYFRecord* pclScratch = pclRecord->vpclGetClone();
    pclRecord->nRelease();
    if (pclScratch == nullptr) {
        m_wsError = L"kxhost: out of memory";
        return false;
    }
    pclScratch->AddRef();  // a clone starts without a holder
    std::string sBytes;
    bool bOk = true;
    for (size_t k = 0; k < asValues.size() && bOk; k++) {
        INAItemDescription* piComponent = piItem->piGetItemComponent(static_cast<int>(k) + 1);
        if (piComponent == nullptr) {
            m_wsError = L"kxhost: no component " + std::to_wstring(k + 1) + L" in " + piItem->pszGetName();
            bOk = false;
            break;
        }
        CAny clValue;
        bOk = _bValue(piComponent, asValues[k], asValues[k] == L"NULL" && !abQuoted[k], &clValue);
        if (bOk && !pclScratch->vSetItemValue(piComponent, &clValue, 0)) {
            m_wsError =
                L"kxhost: item " + std::wstring(piComponent->pszGetName()) +
                (NA_bTextHoldsNul(&clValue) ? L": the value holds the character U+0000, which the item cannot hold"
                                            : L": '" + asValues[k] + L"' does not convert to the item's type");
            bOk = false;
        }
        const eNA_ITEMTYPE eType = piComponent->eNAGetItemType();
        if (bOk && (eType == NA_IT_MEMOTEXTE || eType == NA_IT_MEMOUNICODE)) {
            // A memo's slot holds no text: the key's value gives the text a room of its own, cut
            // to it as the host cuts a key (the driver refuses a text that fills it).
            sBytes.append(
                s_sComposedKeyMemoText(clValue, eType == NA_IT_MEMOUNICODE, g_nGetComposedKeyPartSize(piComponent)));
        } else if (bOk) {
            const unsigned char* pby = pclScratch->pbyGetItemValue(piComponent, 0);
            unsigned long nBytes = CNAYFRecord::s_nGetSlotSize(piComponent, 0);
            // A text component is as wide as its characters; the slot's terminator is not part of it.
            if (eType == NA_IT_TEXTE || eType == NA_IT_UNICODE) nBytes = g_nGetComposedKeyPartSize(piComponent);
            if (pby != nullptr) sBytes.append(reinterpret_cast<const char*>(pby), nBytes);
        }
        piComponent->nExternalRelease();
    }
    pclScratch->nRelease();
    if (!bOk) return false;
    pclValue->SetBIN(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size());
    return true;
}

bool CHostScript::_bSearchValue(stHostTable* pst, INAItemDescription* piItem, const std::vector<std::wstring>& asValues,
                                const std::vector<bool>& abQuoted, CAny* pclValue) {
    if (piItem->bIsComposedKey()) return _bCompositeValue(pst, piItem, asValues, abQuoted, pclValue);
    if (asValues.size() != 1) {
        m_wsError = L"kxhost: item " + std::wstring(piItem->pszGetName()) + L" takes one value";
        return false;
    }
    return _bValue(piItem, asValues[0], asValues[0] == L"NULL" && !abQuoted[0], pclValue);
}

bool CHostScript::_bDescribe(stHostTable* pst) {
    Print(L"item|type|size|key");
    for (INAItemDescription* piItem : pst->apiItems) {
        const wchar_t* pszKey = !piItem->bIsKey()    ? L""
                                : piItem->bPrimary() ? L"primary"
                                : piItem->bUnique()  ? L"unique"
                                                     : L"duplicates";
        if (piItem->bIsComposedKey()) {
            std::wstring wsComponents;
            for (int k = 1; k <= piItem->nGetNumComponents(); k++) {
                INAItemDescription* piComponent = piItem->piGetItemComponent(k);
                if (piComponent == nullptr) continue;
                wsComponents += (k > 1 ? L"," : L"") + std::wstring(piComponent->pszGetName());
                piComponent->nExternalRelease();
            }
            Print(std::wstring(piItem->pszGetName()) + L"|composite (" + wsComponents + L")|" +
                  std::to_wstring(piItem->nGetItemSize()) + L"|" + pszKey);
            continue;
        }
        Print(std::wstring(piItem->pszGetName()) + L"|" + pszTypeName(piItem->eNAGetItemType()) + L"|" +
              std::to_wstring(piItem->nGetItemSize()) + L"|" + pszKey);
    }
    return true;
}

void CHostScript::_PrintHeader(stHostTable* pst) {
    // The composite keys are no columns of their own: rows show their components.
    std::wstring ws;
    for (size_t n = 0; n < pst->apiItems.size(); n++)
        if (!pst->apiItems[n]->bIsComposedKey())
            ws += (ws.empty() ? L"" : L"|") + std::wstring(pst->apiItems[n]->pszGetName());
    Print(ws);
}

bool CHostScript::_bPrintCurrentRecord(stHostTable* pst) {
    INAContext* piContext = CDriverHost::s_piGetContext(pst);
    CNAYFRecord* pclRecord = nullptr;
    if (!pst->piTable->bGetRecord(piContext, &pclRecord) || pclRecord == nullptr) return _bTableFailed(pst);
    // The values stay until the line is printed: a text or bytes of many megabytes are printed from
    // the value itself, other values from their texts.
    const size_t nItems = pst->apiItems.size();
    std::vector<CAny> aclValues(nItems);
    std::vector<std::wstring> awsTexts(nItems);
    std::vector<stPiece> astPieces;
    bool bOk = true, bFirst = true;
    for (size_t n = 0; n < nItems && bOk; n++) {
        if (pst->apiItems[n]->bIsComposedKey()) continue;
        CAny& clValue = aclValues[n];
        bOk = m_pclHost->bReadItem(pst, pclRecord, n, &clValue);
        if (!bFirst) astPieces.push_back({L"|"});
        bFirst = false;
        STManipAUB stManip{};
        if (clValue.bIsNull()) {
            astPieces.push_back({m_wsNull});
        } else if (clValue.nGetTypeCode() == VQTYPE_DSTRW && clValue.nGetManipAUB(&stManip) == 0) {
            astPieces.push_back({std::wstring_view(stManip.pszGetStringW())});
        } else if (clValue.nGetTypeCode() == VQTYPE_BIN && clValue.nGetManipAUB(&stManip) == 0) {
            unsigned long nSize = 0;
            const unsigned char* pby = stManip.pbyGetContenuUtile(nSize);
            astPieces.push_back({std::wstring_view(), pby, nSize});
        } else {
            awsTexts[n] = g_wsValueText(clValue, pst->apiItems[n]);
            astPieces.push_back({awsTexts[n]});
        }
    }
    if (bOk) {
        // What a modify starts from after a write the server refused.
        pst->sReadImage.assign(reinterpret_cast<const char*>(pclRecord->pbyGetNullValuesFlags()),
                               pclRecord->nGetBufferSize());
        pst->aclReadMemos.resize(nItems);
        for (size_t n = 0; n < nItems; n++)
            if (pst->anMemo[n] >= 0) pst->aclReadMemos[n] = aclValues[n];
        pst->bRecordHoldsRefused = false;
    }
    pclRecord->nRelease();
    if (!bOk) return _bTableFailed(pst);
    PrintPieces(astPieces);
    return true;
}

bool CHostScript::_bRead(stHostTable* pst, const std::wstring& wsItem, int eDirection, long nCount) {
    if (_piItem(pst, wsItem) == nullptr) return false;
    INAContext* piContext = CDriverHost::s_piGetContext(pst);
    _PrintHeader(pst);
    for (long n = 0; n < nCount; n++) {
        eNA_LOCKTYPE eLockOut = LOCK_NONE;
        if (!pst->piTable->bHLitxxx(piContext, wsItem.c_str(), static_cast<eNA_PARSEDIRECTION>(eDirection), 1,
                                    LOCK_NONE, &eLockOut, 0))
            return _bTableFailed(pst);
        int bOut = 0;
        if (!pst->piTable->bHEnDehors(piContext, wsItem.c_str(), &bOut)) return _bTableFailed(pst);
        if (bOut) {
            Print(L"(end of file)");
            return true;
        }
        if (!_bPrintCurrentRecord(pst)) return false;
    }
    return true;
}

bool CHostScript::_bSeek(stHostTable* pst, const std::wstring& wsItem, const std::vector<std::wstring>& asValues,
                         const std::vector<bool>& abQuoted, int bGeneric) {
    INAItemDescription* piItem = _piItem(pst, wsItem);
    if (piItem == nullptr) return false;
    CAny clValue;
    if (!_bSearchValue(pst, piItem, asValues, abQuoted, &clValue)) return false;
    // Fewer values than components: the records that start with them.
    if (piItem->bIsComposedKey() && static_cast<int>(asValues.size()) < piItem->nGetNumComponents()) bGeneric = 1;
    INAContext* piContext = CDriverHost::s_piGetContext(pst);
    eNA_LOCKTYPE eLockOut = LOCK_NONE;
    if (!pst->piTable->bHRecherche(piContext, wsItem.c_str(), &clValue, bGeneric, 1, LOCK_NONE, &eLockOut, 1, 0))
        return _bTableFailed(pst);
    int bFound = 0, bInside = 0;
    if (!pst->piTable->bEvalHTrouve(piContext, wsItem.c_str(), &bFound, &bInside)) return _bTableFailed(pst);
    if (bFound) {
        _PrintHeader(pst);
        return _bPrintCurrentRecord(pst);
    }
    // The browse goes on from the value: the record is the next one along the item, which a modify
    // or a delete would write, or none past the end of the file. A script shows what it stands on.
    Print(L"(not found)");
    _PrintHeader(pst);
    if (!bInside) {
        Print(L"(end of file)");
        return true;
    }
    return _bPrintCurrentRecord(pst);
}

bool CHostScript::_bFilter(stHostTable* pst, const std::wstring& wsItem, const std::wstring& wsLow,
                           const std::wstring& wsHigh) {
    INAItemDescription* piItem = _piItem(pst, wsItem);
    if (piItem == nullptr) return false;
    // A composite key's bounds: its components joined by ",".
    auto asParts = [&](const std::wstring& ws) {
        std::vector<std::wstring> as;
        if (!piItem->bIsComposedKey()) return std::vector<std::wstring>{ws};
        size_t nStart = 0;
        for (size_t n; (n = ws.find(L',', nStart)) != std::wstring::npos; nStart = n + 1)
            as.push_back(ws.substr(nStart, n - nStart));
        as.push_back(ws.substr(nStart));
        return as;
    };
    const std::vector<std::wstring> asLow = asParts(wsLow), asHigh = asParts(wsHigh);
    CAny clLow, clHigh;
    if (!_bSearchValue(pst, piItem, asLow, std::vector<bool>(asLow.size(), false), &clLow) ||
        !_bSearchValue(pst, piItem, asHigh, std::vector<bool>(asHigh.size(), false), &clHigh))
        return false;
    if (!pst->piTable->bHFiltre(CDriverHost::s_piGetContext(pst), wsItem.c_str(), &clLow, 1, &clHigh, 1, nullptr))
        return _bTableFailed(pst);
    Print(L"(filter on " + wsItem + L")");
    return true;
}

bool CHostScript::_bSavePosition(stHostTable* pst, const std::wstring& wsItem, const std::wstring& wsName) {
    if (_piItem(pst, wsItem) == nullptr) return false;
    int nPosition = 0;
    if (!pst->piTable->bHSauvePosition(CDriverHost::s_piGetContext(pst), wsItem.c_str(), &nPosition, 0))
        return _bTableFailed(pst);
    // A name saved again takes the new position; the old one is given back.
    auto it = m_mapPositions.find({pst->wsName, wsName});
    if (it != m_mapPositions.end()) pst->piTable->bHLiberePosition(CDriverHost::s_piGetContext(pst), it->second);
    m_mapPositions[{pst->wsName, wsName}] = nPosition;
    Print(L"(position " + wsName + L" saved)");
    return true;
}

bool CHostScript::_bReturnPosition(stHostTable* pst, const std::wstring& wsName) {
    auto it = m_mapPositions.find({pst->wsName, wsName});
    if (it == m_mapPositions.end()) {
        m_wsError = L"kxhost: no position " + wsName + L" saved on " + pst->wsName;
        return false;
    }
    // The position is kept, so that the script may come back to it again.
    wchar_t szItem[255] = {};
    if (!pst->piTable->bHRetourPosition(CDriverHost::s_piGetContext(pst), it->second, szItem, 1, 0))
        return _bTableFailed(pst);
    _PrintHeader(pst);
    return _bPrintCurrentRecord(pst);
}

bool CHostScript::_bCount(stHostTable* pst) {
    long nCount = 0;
    if (!pst->piTable->bHNbEnr(CDriverHost::s_piGetContext(pst), &nCount, COUNT_OPTIONS, 0)) return _bTableFailed(pst);
    Print(L"count");
    Print(std::to_wstring(nCount));
    return true;
}

bool CHostScript::_bWrite(stHostTable* pst, std::vector<std::string>* pasAssignments, const std::vector<bool>& abQuoted,
                          bool bAdd) {
    const std::vector<std::string>& asAssignments = *pasAssignments;
    // The values first, so that a mistake in the script changes nothing.
    std::vector<std::pair<size_t, CAny>> aValues;
    aValues.reserve(asAssignments.size());
    for (size_t a = 0; a < asAssignments.size(); a++) {
        const std::string& s = asAssignments[a];
        const size_t nEqual = s.find('=');
        if (nEqual == std::string::npos) {
            m_wsError = L"kxhost: not ITEM=VALUE: " + g_wsFromUtf8(s);
            return false;
        }
        const std::wstring wsItem = g_wsFromUtf8(s.substr(0, nEqual));
        size_t nItem = 0;
        INAItemDescription* piItem = _piItem(pst, wsItem, &nItem);
        if (piItem == nullptr) return false;
        if (piItem->bIsComposedKey()) {
            m_wsError = L"kxhost: " + wsItem + L" is a composite key: write its components";
            return false;
        }
        const std::string_view sValue = std::string_view(s).substr(nEqual + 1);
        const bool bNull = sValue == "NULL" && !abQuoted[a];
        aValues.emplace_back(nItem, CAny());
        if (!_bValueUtf8(piItem, sValue, bNull, &aValues.back().second)) return false;
    }
    // A memo's text is in its value now: the script's copy, which may run to many megabytes, goes.
    for (size_t a = 0; a < aValues.size(); a++)
        if (pst->anMemo[aValues[a].first] >= 0) std::string().swap((*pasAssignments)[a]);
    INAContext* piContext = CDriverHost::s_piGetContext(pst);
    CNAYFRecord* pclRecord = nullptr;
    if (!pst->piTable->bGetRecord(piContext, &pclRecord) || pclRecord == nullptr) return _bTableFailed(pst);
    auto bFail = [&](const std::wstring& wsError) {
        pclRecord->nRelease();
        m_wsError = wsError;
        return false;
    };
    // A write refused since the record was read left its values in the table's record: a modify
    // changes the items it names in the record read, and writes none of the refused write's.
    const bool bFromRead = !bAdd && pst->bRecordHoldsRefused && pst->sReadImage.size() == pclRecord->nGetBufferSize();
    if (bFromRead) memcpy(pclRecord->pbyGetNullValuesFlags(), pst->sReadImage.data(), pst->sReadImage.size());
    if (bAdd) {
        // A new record starts as the host starts one: every item holds its default value (the
        // server's, where it is a constant), a memo as any other, an item without one holds
        // nothing and is left to the server's default. An item the script clears to NULL then
        // holds nothing either, where it held its default: the driver sends it as NULL.
        for (size_t n = 0; n < pst->apiItems.size(); n++) {
            if (pst->anMemo[n] >= 0 || pst->apiItems[n]->bIsComposedKey()) continue;
            pclRecord->vSetItemValueDefined(pst->apiItems[n], 0, 0);
            const CAny* pclDefault = s_pclConstantDefault(pst->apiItems[n]);
            if (pclDefault != nullptr) pclRecord->vSetItemValue(pst->apiItems[n], pclDefault, 0);
        }
    }
    for (auto& [nItem, clValue] : aValues) {
        if (pst->anMemo[nItem] >= 0) continue;
        if (clValue.bIsNull()) {
            // NULL written is a value the host sets: the item is marked and its slot cleared.
            pclRecord->vSetItemValueDefined(pst->apiItems[nItem], 0, 0);
        } else if (!pclRecord->vSetItemValue(pst->apiItems[nItem], &clValue, 0)) {
            if (NA_bTextHoldsNul(&clValue))
                return bFail(L"kxhost: item " + std::wstring(pst->apiItems[nItem]->pszGetName()) + L" (" +
                             pszTypeName(pst->apiItems[nItem]->eNAGetItemType()) +
                             L"): the value holds the character U+0000, which the item cannot hold");
            if (CNAYFRecord::s_bTextCut(pst->apiItems[nItem], &clValue, 0))
                return bFail(L"kxhost: item " + std::wstring(pst->apiItems[nItem]->pszGetName()) + L" (" +
                             pszTypeName(pst->apiItems[nItem]->eNAGetItemType()) + L", " +
                             std::to_wstring(pst->apiItems[nItem]->nGetItemSize()) +
                             L" bytes): the text is longer than the item holds; it was not sent");
            std::wstring wsText;
            for (const std::string& sAssignment : asAssignments) {
                const std::wstring ws = g_wsFromUtf8(sAssignment);
                const size_t nEqual = ws.find(L'=');
                if (wcscasecmp(ws.substr(0, nEqual).c_str(), pst->apiItems[nItem]->pszGetName()) == 0)
                    wsText = ws.substr(nEqual + 1);
            }
            return bFail(L"kxhost: item " + std::wstring(pst->apiItems[nItem]->pszGetName()) + L" (" +
                         pszTypeName(pst->apiItems[nItem]->eNAGetItemType()) + L"): '" + wsText +
                         L"' does not convert to the item's type");
        }
    }
    // The table takes the record's reference; its record holds this write's values until one is read.
    pst->bRecordHoldsRefused = true;
    if (!pst->piTable->bSetRecord(piContext, pclRecord)) return _bTableFailed(pst);
    for (size_t n = 0; n < pst->apiItems.size(); n++) {
        if (pst->anMemo[n] < 0) continue;
        CAny clValue;
        bool bGiven = false;
        for (auto& [nItem, cl] : aValues)
            if (nItem == n) {
                clValue = cl;
                bGiven = true;
            }
        if (!bGiven && !bAdd) {
            if (!bFromRead || n >= pst->aclReadMemos.size()) continue;
            clValue = pst->aclReadMemos[n];
        } else if (!bGiven) {
            const CAny* pclDefault = s_pclConstantDefault(pst->apiItems[n]);
            if (pclDefault != nullptr) {
                clValue = *pclDefault;
            } else {
                clValue.__SetType(_nItemType(pst, n), 0);
                clValue.SetNull(1);
            }
        }
        if (!pst->piTable->bSetBLOB(piContext, static_cast<unsigned>(pst->anMemo[n]), &clValue))
            return _bTableFailed(pst);
    }
    const int bOk =
        bAdd ? pst->piTable->bHAjoute(piContext, 0, LOCK_NONE) : pst->piTable->bHModifie(piContext, 0, 0, LOCK_NONE);
    if (!bOk) return _bTableFailed(pst);
    _PrintHeader(pst);
    return _bPrintCurrentRecord(pst);
}

bool CHostScript::_bReconnect() {
    // The SQL-command connection goes too: the next sql opens one anew, as the host opens its SQL
    // connection again after a lost one.
    if (m_piSQL != nullptr && m_nSQLConnection != 0) {
        m_piSQL->bCloseConnection(m_nSQLConnection);
        m_nSQLConnection = 0;
    }
    if (!m_pclHost->bReconnect(&m_wsError)) return false;
    Print(L"(reconnected)");
    return true;
}

bool CHostScript::_bSQL(const std::wstring& wsText) {
    INADriver* piDriver = m_pclHost->piGetDriver();
    if (m_piSQL == nullptr) {
        m_piSQL = piDriver->piGetInterface(INTERFACE_DRIVERSQL);
        if (m_piSQL == nullptr) {
            m_wsError = m_pclHost->wsDriverError();
            return false;
        }
    }
    if (m_nSQLConnection == 0) m_pclHost->NoteSessionOpening();
    if (m_nSQLConnection == 0 && !m_piSQL->bOpenConnection(&m_nSQLConnection, m_pclHost->piGetConnection())) {
        m_wsError = CDriverHost::s_wsErrorText(m_piSQL->piGetLastError());
        return false;
    }
    int nStatement = 0;
    if (!m_piSQL->bExecute(&nStatement, m_nSQLConnection, wsText.c_str(), nullptr, 0)) {
        m_wsError = CDriverHost::s_wsErrorText(m_piSQL->piGetLastError());
        if (nStatement != 0) m_piSQL->bFreeStmt(m_nSQLConnection, nStatement, 0);
        return false;
    }
    bool bOk = true;
    int nColumns = 0;
    if (!m_piSQL->bGetColumnNbr(&nColumns, m_nSQLConnection, nStatement, 0)) nColumns = 0;
    if (nColumns > 0) {
        std::wstring wsHeader;
        for (int n = 1; n <= nColumns; n++) {
            CAny clName;
            m_piSQL->bGetColumnName(&clName, m_nSQLConnection, nStatement, static_cast<unsigned>(n), 0);
            wsHeader += (n > 1 ? L"|" : L"") + g_wsValueText(clName, nullptr);
        }
        Print(wsHeader);
        while (m_piSQL->bFetch(m_nSQLConnection, nStatement, 0)) {
            std::wstring wsRow;
            for (int n = 1; n <= nColumns; n++) {
                CAny clValue;
                if (!m_piSQL->bGetValue(&clValue, m_nSQLConnection, nStatement, static_cast<unsigned>(n), 0)) {
                    bOk = false;
                    break;
                }
                wsRow += (n > 1 ? L"|" : L"") + (clValue.bIsNull() ? m_wsNull : g_wsValueText(clValue, nullptr));
            }
            if (!bOk) break;
            Print(wsRow);
        }
        const INAError* piError = m_piSQL->piGetLastError();
        if (bOk && piError != nullptr && piError->dwGetErrorId() != 0) bOk = false;
        if (!bOk) m_wsError = CDriverHost::s_wsErrorText(m_piSQL->piGetLastError());
    } else {
        Print(L"(done)");
    }
    m_piSQL->bFreeStmt(m_nSQLConnection, nStatement, 0);
    return bOk;
}
