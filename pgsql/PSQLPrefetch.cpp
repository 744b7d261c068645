// The statement sent ahead on a connection: sending it, handing its result to its sender, or
// reading and dropping it before anything else runs on the connection.
#include "pgsql/PSQLPrefetch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "native/driver/NAFunctionTable.h"
#include "pgsql/PSQLGuard.h"

namespace {

constexpr unsigned FILE_PREFETCH = 101;
constexpr unsigned SITE_TRANSACTIONSTATUS = 1;
constexpr unsigned SITE_SENDQUERY = 2;
constexpr unsigned SITE_GETRESULT = 3;
constexpr unsigned SITE_CLEAR = 4;
constexpr unsigned SITE_CLOSECURSOR = 5;
constexpr unsigned SITE_WORKMEM = 6;

bool _bNumber(std::string_view s) {
    size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
    const size_t nFirstDigit = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++;
    if (i == nFirstDigit) return false;
    if (i < s.size() && s[i] == '.') {
        const size_t nDot = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++;
        if (i == nDot) return false;
    }
    return i == s.size();
}

bool _bWordCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' ||
           c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// The length of a number as a writer that drops its trailing zeros writes it: "290.60" as "290.6",
// "100.00" as "100".
size_t _nTrimmedLength(std::string_view s) {
    size_t nEnd = s.size();
    if (s.find('.') == std::string_view::npos) return nEnd;
    while (s[nEnd - 1] == '0') nEnd--;
    if (s[nEnd - 1] == '.') nEnd--;
    return nEnd;
}

// Whether a text between quotes takes the escape form: the server reads its backslashes as escapes.
bool _bEscapeForm(const std::string& s, bool bBackslashEscapes) {
    return bBackslashEscapes && s.find('\\') != std::string::npos;
}

// Appends s between quotes, as the browse writes a text: the runs between the characters to double
// are appended whole.
void _AppendQuoted(std::string* psOut, const std::string& s, bool bBackslashEscapes) {
    const bool bEscapeForm = _bEscapeForm(s, bBackslashEscapes);
    *psOut += bEscapeForm ? "E'" : "'";
    size_t nFrom = 0;
    for (size_t n = bEscapeForm ? s.find_first_of("'\\") : s.find('\''); n != std::string::npos;
         n = bEscapeForm ? s.find_first_of("'\\", n + 1) : s.find('\'', n + 1)) {
        // The run up to the character included; the character starts the next run: twice.
        psOut->append(s, nFrom, n + 1 - nFrom);
        nFrom = n;
    }
    psOut->append(s, nFrom, std::string::npos);
    *psOut += '\'';
}

// The length of s quoted as _AppendQuoted writes it when the text holds it at nAt, within sText;
// 0 when it does not. Matched in place: the field's literal is never built.
size_t _nQuotedAt(std::string_view sText, size_t nAt, const std::string& s, bool bEscapeForm) {
    size_t i = nAt;
    if (bEscapeForm && (i >= sText.size() || sText[i++] != 'E')) return 0;
    if (i >= sText.size() || sText[i++] != '\'') return 0;
    for (const char c : s) {
        const size_t nCopies = c == '\'' || (bEscapeForm && c == '\\') ? 2 : 1;
        for (size_t k = 0; k < nCopies; k++)
            if (i >= sText.size() || sText[i++] != c) return 0;
    }
    if (i >= sText.size() || sText[i] != '\'') return 0;
    return i + 1 - nAt;
}

bool _bAsynchronousCalls() {
    return __PQsendQuery != &DefaultError_PQsendQuery && __PQgetResult != &DefaultError_PQgetResult &&
           __PQtransactionStatus != &DefaultError_PQtransactionStatus;
}

}  // namespace

bool CPSQLPrefetch::s_bAvailable() {
    return _bAsynchronousCalls();
}

bool CPSQLPrefetch::s_bNextBlockText(const std::string& sSQL, const std::vector<stNALiteralSpan>& astSpans,
                                     const Fields& aBefore, const Fields& aLast, std::string* psNext,
                                     bool bBackslashEscapes) {
    if (aBefore.size() != aLast.size()) return false;
    psNext->clear();
    size_t nFrom = 0;
    bool bMoved = false;
    for (const stNALiteralSpan& st : astSpans) {
        // A bound of a filter, a value the host sought: the same in every block.
        if (st.nRowField < 0) continue;
        const size_t nField = static_cast<size_t>(st.nRowField);
        if (nField >= aBefore.size() || st.nAt < nFrom || st.nLength > sSQL.size() || st.nAt > sSQL.size() - st.nLength)
            return false;
        // A NULL has no literal: the block after it is of another shape.
        if (!aBefore[nField].has_value() || !aLast[nField].has_value()) return false;
        const std::string& sValue = *aBefore[nField];
        const std::string& sNew = *aLast[nField];
        const std::string_view sLiteral(sSQL.data() + st.nAt, st.nLength);
        // The field of the row before as the browse wrote it in its place: a number (with the zeros
        // of its scale or without), or a text between quotes; the literal may hold a type's name or
        // a cast around it.
        size_t nAt = std::string_view::npos, nLength = 0;
        bool bQuoted = false, bWhole = true;
        if (_bNumber(sValue)) {
            const size_t nTrimmed = _nTrimmedLength(sValue);
            for (int nForm = 0; nForm < (nTrimmed != sValue.size() ? 2 : 1) && nAt == std::string_view::npos; nForm++) {
                const std::string_view sForm(sValue.data(), nForm == 0 ? sValue.size() : nTrimmed);
                for (size_t n = sLiteral.find(sForm); n != std::string_view::npos; n = sLiteral.find(sForm, n + 1)) {
                    // A whole number, not the digits of a longer word.
                    const char cBefore = n > 0 ? sLiteral[n - 1] : ' ';
                    const char cAfter = n + sForm.size() < sLiteral.size() ? sLiteral[n + sForm.size()] : ' ';
                    if (_bWordCharacter(cBefore) || cBefore == '\'' || cBefore == '-' || _bWordCharacter(cAfter) ||
                        cAfter == '\'')
                        continue;
                    nAt = n;
                    nLength = sForm.size();
                    bWhole = nForm == 0 && nTrimmed != sValue.size();
                    break;
                }
            }
        }
        if (nAt == std::string_view::npos) {
            const bool bEscapeForm = _bEscapeForm(sValue, bBackslashEscapes);
            for (size_t nQuote = sLiteral.find('\''); nQuote != std::string_view::npos && nAt == std::string_view::npos;
                 nQuote = sLiteral.find('\'', nQuote + 1)) {
                if (bEscapeForm && nQuote == 0) continue;
                const size_t n = bEscapeForm ? nQuote - 1 : nQuote;
                const size_t nQuoted = _nQuotedAt(sLiteral, n, sValue, bEscapeForm);
                if (nQuoted == 0) continue;
                // A whole quoted text, not the tail of one.
                const char cBefore = n > 0 ? sLiteral[n - 1] : ' ';
                const char cAfter = n + nQuoted < sLiteral.size() ? sLiteral[n + nQuoted] : ' ';
                if (cBefore == '\'' || cAfter == '\'' || (bEscapeForm && _bWordCharacter(cBefore))) continue;
                nAt = n;
                nLength = nQuoted;
                bQuoted = true;
            }
        }
        // Not the row's value: the text is not what this guess takes it for.
        if (nAt == std::string_view::npos) return false;
        psNext->append(sSQL, nFrom, st.nAt + nAt - nFrom);
        if (bQuoted) {
            _AppendQuoted(psNext, sNew, bBackslashEscapes);
        } else {
            // A number's successor is a number, written as the browse writes it: without the zeros
            // of its scale unless the literal before held them.
            if (!_bNumber(sNew)) return false;
            psNext->append(sNew, 0, bWhole ? sNew.size() : _nTrimmedLength(sNew));
        }
        nFrom = st.nAt + nAt + nLength;
        bMoved = true;
    }
    if (!bMoved) return false;
    psNext->append(sSQL, nFrom, std::string::npos);
    if (*psNext != sSQL) return true;
    psNext->clear();
    return false;
}

uint64_t CPSQLPrefetch::s_nSent = 0;
uint64_t CPSQLPrefetch::s_nTaken = 0;
uint64_t CPSQLPrefetch::s_nDiscarded = 0;
uint64_t CPSQLPrefetch::s_nForgotten = 0;
uint64_t CPSQLPrefetch::s_nKeptNow = 0;
uint64_t CPSQLPrefetch::s_nCursorsDeclared = 0;
uint64_t CPSQLPrefetch::s_nCursorsClosed = 0;

CPSQLPrefetch::~CPSQLPrefetch() {
    Forget();
}

bool CPSQLPrefetch::s_bIdle(PGconn* pConn) {
    if (pConn == nullptr || __PQtransactionStatus == &DefaultError_PQtransactionStatus) return false;
    PGTransactionStatusType eStatus = PQTRANS_UNKNOWN;
    return g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_TRANSACTIONSTATUS,
                       [&] { eStatus = __PQtransactionStatus(pConn); }) &&
           eStatus == PQTRANS_IDLE;
}

// ---------------------------------------------------------------------------------- the browse cursors

std::string CPSQLPrefetch::s_sCloseText(const std::string& sName) {
    return "CLOSE " + sName;
}

std::string CPSQLPrefetch::s_sDeclaredName(const std::string& sSQL) {
    static const std::string s_sDeclare = "DECLARE ";
    const size_t nAt = sSQL.rfind(s_sDeclare);
    if (nAt == std::string::npos) return std::string();
    const size_t nName = nAt + s_sDeclare.size();
    return sSQL.substr(nName, sSQL.find(' ', nName) - nName);
}

bool CPSQLPrefetch::s_bCursorTexts(const std::string& sSelect, const std::string& sName, long nCursorRows,
                                   std::string* psDeclare, std::string* psFetch, long* pnBlock) {
    static const std::string s_sLimit = " LIMIT ";
    const size_t nLimit = sSelect.rfind(s_sLimit);
    if (nLimit == std::string::npos || sSelect.compare(0, 7, "SELECT ") != 0) return false;
    const size_t nDigits = nLimit + s_sLimit.size();
    if (nDigits == sSelect.size() || sSelect[nDigits] == '0') return false;
    // A count of nine digits at most: more is no block size.
    if (sSelect.size() - nDigits > 9) return false;
    for (size_t i = nDigits; i < sSelect.size(); i++)
        if (sSelect[i] < '0' || sSelect[i] > '9') return false;
    *pnBlock = std::stol(sSelect.substr(nDigits));
    *psFetch = "FETCH FORWARD " + sSelect.substr(nDigits) + " FROM " + sName;
    if (psDeclare == nullptr) return true;
    // One text, one implicit transaction: when the fetch fails, the cursor goes with it.
    *psDeclare = "DECLARE " + sName + " NO SCROLL CURSOR WITH HOLD FOR ";
    psDeclare->append(sSelect, 0, nDigits);
    *psDeclare += (nCursorRows == CURSOR_REST ? std::string("ALL") : std::to_string(nCursorRows)) + "; " + *psFetch;
    return true;
}

long CPSQLPrefetch::nCursorRows(PGconn* pConn, long nBlock, int64_t llRowBytes) {
    if (nBlock < 1 || llRowBytes < 0) return 0;
    if (m_llWorkMem < 0 && pConn != nullptr) {
        Settle(pConn);
        PGresult* pResult = nullptr;
        const char* pszValue = nullptr;
        if (g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_WORKMEM,
                        [&] { pResult = __PQexec(pConn, "SELECT pg_size_bytes(current_setting('work_mem'))"); }) &&
            pResult != nullptr) {
            ExecStatusType eStatus = PGRES_FATAL_ERROR;
            int nRows = 0;
            if (g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_WORKMEM, [&] { eStatus = __PQresultStatus(pResult); }) &&
                eStatus == PGRES_TUPLES_OK &&
                g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_WORKMEM, [&] { nRows = __PQntuples(pResult); }) && nRows == 1)
                g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_WORKMEM, [&] { pszValue = __PQgetvalue(pResult, 0, 0); });
            if (pszValue != nullptr) m_llWorkMem = std::strtoll(pszValue, nullptr, 10);
        }
        _Clear(pResult);
    }
    if (m_llWorkMem <= 0) return 0;
    // Each row the server sorts and keeps takes its bytes with the tuple's header and the lengths
    // of its fields, rounded up to a power of two by the server's allocator, with the allocator's
    // header, the sort's entry and the room its array of entries grows by beside it (about 350
    // bytes for a row of the sample table, whose fields take up to 144 bytes as text). Half of the
    // working memory stays free: the rows read to size the cursor may not be the longest, and a
    // sort whose rows outgrow it writes every row of the table to temporary files.
    uint64_t nTuple = 64;
    while (nTuple < static_cast<uint64_t>(llRowBytes) + 64) nTuple *= 2;
    const uint64_t nRows = static_cast<uint64_t>(m_llWorkMem) / 2 / (nTuple + 88);
    const long nBlocks = static_cast<long>(std::min<uint64_t>(nRows, MAX_CURSOR_ROWS) / static_cast<uint64_t>(nBlock));
    return nBlocks < 2 ? 0 : nBlocks * nBlock;
}

void CPSQLPrefetch::CursorDeclared(uint32_t nOwner, const std::string& sName) {
    s_nCursorsDeclared++;
    for (stCursor& st : m_astCursors) {
        if (st.nOwner != nOwner) continue;
        st.sName = sName;
        s_nCursorsClosed++;
        return;
    }
    m_astCursors.push_back({nOwner, sName});
}

bool CPSQLPrefetch::bCursorOpen(uint32_t nOwner) const {
    return !sCursorName(nOwner).empty();
}

const std::string& CPSQLPrefetch::sCursorName(uint32_t nOwner) const {
    static const std::string s_sNone;
    for (const stCursor& st : m_astCursors)
        if (st.nOwner == nOwner) return st.sName;
    return s_sNone;
}

void CPSQLPrefetch::_ForgetCursor(uint32_t nOwner) {
    for (auto it = m_astCursors.begin(); it != m_astCursors.end(); ++it) {
        if (it->nOwner != nOwner) continue;
        m_astCursors.erase(it);
        s_nCursorsClosed++;
        return;
    }
}

void CPSQLPrefetch::_NoteCursorResult(PGresult* pResult) {
    const char* pszState = nullptr;
    if (pResult != nullptr &&
        g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_GETRESULT,
                    [&] { pszState = __PQresultErrorField(pResult, PG_DIAG_SQLSTATE); }) &&
        pszState != nullptr && (strcmp(pszState, "34000") == 0 || strcmp(pszState, "42P03") == 0))
        m_bCursorMissing = true;
}

void CPSQLPrefetch::_CloseCursor(PGconn* pConn, uint32_t nOwner) {
    if (!bCursorOpen(nOwner) && !(m_bPending && m_bPendingCursor && m_nOwner == nOwner)) return;
    // A statement pending is read first: the connection runs one at a time.
    Settle(pConn);
    _bDropKept(nOwner);
    if (!bCursorOpen(nOwner)) return;
    const std::string sClose = s_sCloseText(sCursorName(nOwner));
    _ForgetCursor(nOwner);
    if (pConn == nullptr) return;
    PGresult* pResult = nullptr;
    // A CLOSE that fails leaves nothing to mend: the cursor is gone with the session either way
    // (or with the failure of a statement on it, which its close follows).
    g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_CLOSECURSOR, [&] { pResult = __PQexec(pConn, sClose.c_str()); });
    _Clear(pResult);
}

void CPSQLPrefetch::CloseCursors(PGconn* pConn) {
    Settle(pConn);
    while (!m_astCursors.empty()) CloseCursor(pConn, m_astCursors.back().nOwner);
    // A block kept whose cursor closed meanwhile (a declaration that failed) goes too.
    while (!m_astKept.empty()) _bDropKept(m_astKept.back().nOwner);
}

void CPSQLPrefetch::Interrupt(PGconn* pConn) {
    m_nInterruptions++;
    // The statement may set the working memory the cursors are sized by.
    m_llWorkMem = -1;
    if (!m_astCursors.empty() || !m_astKept.empty() || (m_bPending && m_bPendingCursor)) CloseCursors(pConn);
}

// ---------------------------------------------------------------------------------- what is sent ahead

void CPSQLPrefetch::_Clear(PGresult* pResult) {
    if (pResult != nullptr) g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_CLEAR, [&] { __PQclear(pResult); });
}

bool CPSQLPrefetch::bKept(uint32_t nOwner) const {
    for (const stKept& st : m_astKept)
        if (st.nOwner == nOwner) return true;
    return false;
}

bool CPSQLPrefetch::_bDropKept(uint32_t nOwner) {
    for (size_t i = 0; i < m_astKept.size(); i++) {
        if (m_astKept[i].nOwner != nOwner) continue;
        _Clear(m_astKept[i].pResult);
        m_astKept.erase(m_astKept.begin() + static_cast<long>(i));
        s_nKeptNow--;
        s_nDiscarded++;
        return true;
    }
    return false;
}

bool CPSQLPrefetch::bSend(PGconn* pConn, uint32_t nOwner, const char* pszSQL, bool bCursor) {
    if (m_bPending || pConn == nullptr || pszSQL == nullptr || !_bAsynchronousCalls()) return false;
    // Inside a transaction block a statement that fails would abort the host's transaction, which
    // the host never asked for: only statements that leave nothing behind when they fail go ahead.
    if (!s_bIdle(pConn)) return false;
    int bSent = 0;
    if (!g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_SENDQUERY, [&] { bSent = __PQsendQuery(pConn, pszSQL); }) ||
        bSent != 1) {
        // A refused send leaves nothing on the connection, but a half-sent one may: read it off
        // (a fetch half-sent may have moved the cursor, which then goes).
        _Clear(_pReadResult(pConn));
        if (bCursor) CloseCursor(pConn, nOwner);
        return false;
    }
    m_bPending = true;
    m_bPendingCursor = bCursor;
    m_nOwner = nOwner;
    m_sSQL = pszSQL;
    s_nSent++;
    return true;
}

PGresult* CPSQLPrefetch::pTake(PGconn* pConn, uint32_t nOwner, const char* pszSQL, bool* pbTaken) {
    *pbTaken = false;
    for (size_t i = 0; i < m_astKept.size(); i++) {
        if (m_astKept[i].nOwner != nOwner) continue;
        if (pszSQL == nullptr || m_astKept[i].sSQL != pszSQL) break;
        PGresult* pResult = m_astKept[i].pResult;
        m_astKept.erase(m_astKept.begin() + static_cast<long>(i));
        s_nKeptNow--;
        s_nTaken++;
        *pbTaken = true;
        return pResult;
    }
    // What the browse kept or sent is not what it asks now: its cursor no longer serves it.
    if (_bDropKept(nOwner)) CloseCursor(pConn, nOwner);
    if (!m_bPending) return nullptr;
    if (nOwner != m_nOwner || pszSQL == nullptr || m_sSQL != pszSQL) {
        const bool bOwnCursor = m_nOwner == nOwner && m_bPendingCursor;
        Settle(pConn);
        if (bOwnCursor) CloseCursor(pConn, nOwner);
        return nullptr;
    }
    const bool bDeclaration = m_bPendingCursor && m_sSQL.rfind("FETCH ", 0) != 0;
    const std::string sDeclared = bDeclaration ? s_sDeclaredName(m_sSQL) : std::string();
    *pbTaken = true;
    s_nTaken++;
    PGresult* pResult = _pReadResult(pConn);
    ExecStatusType eStatus = PGRES_FATAL_ERROR;
    if (bDeclaration && pResult != nullptr &&
        g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_GETRESULT, [&] { eStatus = __PQresultStatus(pResult); }) &&
        eStatus == PGRES_TUPLES_OK)
        CursorDeclared(nOwner, sDeclared);
    return pResult;
}

void CPSQLPrefetch::Settle(PGconn* pConn) {
    if (!m_bPending) return;
    const bool bCursor = m_bPendingCursor;
    const uint32_t nOwner = m_nOwner;
    std::string sSQL;
    sSQL.swap(m_sSQL);
    PGresult* pResult = _pReadResult(pConn);
    ExecStatusType eStatus = PGRES_FATAL_ERROR;
    if (bCursor && pResult != nullptr &&
        g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_GETRESULT, [&] { eStatus = __PQresultStatus(pResult); }) &&
        eStatus == PGRES_TUPLES_OK) {
        // The browse's next block as its cursor gives it, whenever the browse comes to it.
        if (sSQL.rfind("FETCH ", 0) != 0) CursorDeclared(nOwner, s_sDeclaredName(sSQL));
        m_astKept.push_back({nOwner, std::move(sSQL), pResult});
        s_nKeptNow++;
        return;
    }
    // A fetch sent ahead that finds no cursor went to another session than the declaration.
    if (bCursor) _NoteCursorResult(pResult);
    _Clear(pResult);
    s_nDiscarded++;
    // A block of a cursor lost (a fetch or a declaration that failed) leaves nothing the browse can
    // go on from.
    if (bCursor) CloseCursor(pConn, nOwner);
}

void CPSQLPrefetch::Discard(PGconn* pConn) {
    Settle(pConn);
    // A block dropped is lost to its browse: the cursor can no longer give the next one.
    while (!m_astKept.empty()) {
        const uint32_t nOwner = m_astKept.back().nOwner;
        _bDropKept(nOwner);
        CloseCursor(pConn, nOwner);
    }
}

void CPSQLPrefetch::Forget() {
    if (m_bPending) s_nForgotten++;
    m_bPending = false;
    m_bPendingCursor = false;
    m_sSQL.clear();
    for (stKept& st : m_astKept) {
        _Clear(st.pResult);
        s_nKeptNow--;
        s_nForgotten++;
    }
    m_astKept.clear();
    s_nCursorsClosed += m_astCursors.size();
    m_astCursors.clear();
    m_bCursorMissing = false;
    m_llWorkMem = -1;
}

PGresult* CPSQLPrefetch::_pReadResult(PGconn* pConn) {
    m_bPending = false;
    m_bPendingCursor = false;
    m_sSQL.clear();
    PGresult* pLast = nullptr;
    if (pConn == nullptr) return nullptr;
    // Every result up to the end of the statement is read, the connection then free for the next
    // one; the last is kept, as PQexec keeps it.
    for (;;) {
        PGresult* pResult = nullptr;
        if (!g_bPSQLCall(nullptr, FILE_PREFETCH, SITE_GETRESULT, [&] { pResult = __PQgetResult(pConn); }) ||
            pResult == nullptr)
            break;
        _Clear(pLast);
        pLast = pResult;
    }
    return pLast;
}
