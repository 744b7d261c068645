// The PostgreSQL statement: one PQexec, the result held on the client, its column table, its rows,
// its values and the server's error.
#include "pgsql/PSQLStatementSQL.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <string_view>

#include "core/ChangeSerial.h"
#include "core/TString.h"
#include "native/driver/NAError.h"
#include "native/driver/NAFunctionTable.h"
#include "native/model/NAConvertVariant.h"
#include "native/statement/NAStatement.h"
#include "pgsql/NAColumnSQL.h"
#include "pgsql/PSQLConnection.h"
#include "pgsql/PSQLGuard.h"
#include "pgsql/PSQLPreparedStatements.h"

namespace {

constexpr unsigned FILE_STATEMENT = PSQL_FILE_STATEMENT;
// Sites of this unit's calls and errors.
constexpr unsigned SITE_RESULTERRORFIELD = 1;
constexpr unsigned SITE_RESULTERRORMESSAGE = 2;
constexpr unsigned SITE_STATUS = 3;
constexpr unsigned SITE_CLEAR = 4;
constexpr unsigned SITE_EXEC = 5;
constexpr unsigned SITE_RESULTSTATUS = 6;
constexpr unsigned SITE_NFIELDS = 7;
constexpr unsigned SITE_NTUPLES = 8;
constexpr unsigned SITE_FNAME = 9;
constexpr unsigned SITE_FFORMAT = 10;
constexpr unsigned SITE_FTYPE = 11;
constexpr unsigned SITE_FMOD = 12;
constexpr unsigned SITE_GETISNULL = PSQL_SITE_GETISNULL;
constexpr unsigned SITE_GETVALUE = PSQL_SITE_GETVALUE;
constexpr unsigned SITE_UNESCAPEBYTEA = 16;
constexpr unsigned SITE_FREEMEM = 17;
constexpr unsigned SITE_CMDTUPLES = 18;
constexpr unsigned SITE_REFUSED = 19;
constexpr unsigned SITE_PREPARE = 20;
constexpr unsigned SITE_EXECPREPARED = 21;
constexpr unsigned SITE_EXECPARAMS = 23;

constexpr unsigned SITE_ERRORMESSAGE = 24;
constexpr unsigned SITE_PUTCOPYEND = 25;
constexpr unsigned SITE_GETCOPYDATA = 26;
constexpr unsigned SITE_COPYRESULT = 27;
constexpr unsigned SITE_COPY_REFUSED = 28;

constexpr unsigned USER_ERROR_CONNECTION = 22;
constexpr unsigned USER_ERROR_SERVER = 80;
// A statement that exchanges rows with the client (COPY FROM STDIN, COPY TO STDOUT): not available
// through these calls, told with the text that says why.
constexpr unsigned USER_ERROR_NOT_AVAILABLE = 8;
constexpr unsigned MESSAGE_COPY_NOT_AVAILABLE = 25901;
// The texts of user error 22 for a connection that was open and is lost, without and with the
// server's SQLSTATE.
constexpr unsigned MESSAGE_CONNECTION_LOST = 25888;
constexpr unsigned MESSAGE_CONNECTION_LOST_STATE = 25889;
// Told after the server's refusal of a statement of the driver's own inside a transaction block,
// missing or its name taken: the session under the connection changed (a pooler's).
constexpr unsigned MESSAGE_SESSION_CHANGED = 25940;
// The row check is the SQL layer's own (its unit and site).
constexpr unsigned FILE_STATEMENTSQL = 50;
constexpr unsigned SITE_NO_ROW = 3;
constexpr unsigned USER_ERROR_NO_ROW = 7;

// The longest field a row foreseeing the next block is read with.
constexpr size_t LAST_ROW_FIELD_MAX = 1 << 20;

// A text that writes rows (INSERT, UPDATE, DELETE), which no block of a browse follows.
bool _bWriteText(const char* pszSQL) {
    // The first letter tells most texts apart (a SELECT at once) before any word is compared.
    switch (pszSQL[0] | 0x20) {
        case 'i':
            return strncasecmp(pszSQL, "INSERT", 6) == 0;
        case 'u':
            return strncasecmp(pszSQL, "UPDATE", 6) == 0;
        case 'd':
            return strncasecmp(pszSQL, "DELETE", 6) == 0;
        default:
            return false;
    }
}

constexpr int OID_BOOL = 16;
constexpr int OID_DATE = 1082;
constexpr int OID_MONEY = 790;
constexpr int OID_NUMERIC = 1700;
constexpr int OID_TIMESTAMPTZ = 1184;
constexpr int OID_TIMETZ = 1266;
constexpr unsigned CODEPAGE_BOOLEAN = 1252;
constexpr unsigned CODEPAGE_UTF8 = 65001;
// The blocks a browse cursor serves to pay for itself: declaring it sorts the rows once, as the
// SELECT of one block does, and keeps the rows it holds.
constexpr unsigned CURSOR_BLOCKS_PAID = 2;

constexpr bool _bByteString(int nType) {
    return nType == 17 || nType == 22;
}

// Intervals are not among them: they are read as the server's text.
constexpr bool _bDateTime(int nType) {
    switch (nType) {
        case 702:
        case 703:
        case 704:
        case 1082:
        case 1083:
        case 1114:
        case 1184:
        case 1266:
            return true;
        default:
            return false;
    }
}

constexpr int OID_SPECIAL_LAST = PSQL_OID_SPECIAL_LAST;
constexpr const stPSQLSpecialTypes& s_stSpecialTypes = g_stPSQLSpecialTypes;

// The roads of bGetValue, each type of them in the table and no other.
constexpr bool _bSpecialTypesComplete() {
    for (int n = -1; n <= OID_SPECIAL_LAST + 100; n++)
        if (s_stSpecialTypes.bContains(n) != (n == OID_BOOL || _bByteString(n) || _bDateTime(n) || n == OID_MONEY))
            return false;
    return true;
}
static_assert(_bSpecialTypesComplete());

// The server's infinite dates and date-times, as the host's last and first ones.
const char* _pszInfinity(const char* pszText, int nType) {
    // Every other text begins with a digit: the words are only compared when they may be there.
    if (pszText[0] != 'i' && !(pszText[0] == '-' && pszText[1] == 'i')) return pszText;
    const bool bDate = nType == OID_DATE;
    if (strcmp(pszText, "infinity") == 0) return bDate ? "9999-12-31" : "9999-12-31 23:59:59.999";
    if (strcmp(pszText, "-infinity") == 0) return bDate ? "0001-01-01" : "0001-01-01 00:00:00";
    return pszText;
}

// Where the '-' of a negative zone offset stands in the server's text of a timestamptz or a
// timetz, or -1: it follows the time of day ("2024-01-01 00:00:00-03:30", "10:00:00-05"), whose
// first ':' comes before it; a date's own dashes come before that ':'.
long _nZoneOffsetMinus(const wchar_t* psz, int nType) {
    if (psz == nullptr || (nType != OID_TIMESTAMPTZ && nType != OID_TIMETZ)) return -1;
    const wchar_t* pszColon = wcschr(psz, L':');
    if (pszColon == nullptr) return -1;
    const wchar_t* pszMinus = wcschr(pszColon, L'-');
    return pszMinus != nullptr ? static_cast<long>(pszMinus - psz) : -1;
}

// A money text as lc_monetary writes it ("-$1,234.56", "-1.234,56 EUR", "($1,234.56)") made the
// plain number it stands for. The decimal separator is the last '.' or ',' followed by one or two
// digits; the other marks (currency, grouping, blanks) are dropped. A table's money columns are
// selected as numbers: this serves the money of a query the host wrote itself.
std::string _sMoneyNumber(const char* pszText) {
    std::string sDigits;
    bool bNegative = false;
    size_t nDecimals = std::string::npos;
    const size_t nLength = strlen(pszText);
    for (size_t i = 0; i < nLength; i++) {
        const char c = pszText[i];
        if (c >= '0' && c <= '9') {
            sDigits += c;
        } else if (c == '-' || c == '(') {
            bNegative = true;
        } else if (c == '.' || c == ',') {
            size_t nFollowing = 0;
            while (i + 1 + nFollowing < nLength && pszText[i + 1 + nFollowing] >= '0' &&
                   pszText[i + 1 + nFollowing] <= '9')
                nFollowing++;
            if (nFollowing >= 1 && nFollowing <= 2) nDecimals = sDigits.size();
        }
    }
    if (sDigits.empty()) return std::string();
    std::string sNumber = bNegative ? "-" : "";
    if (nDecimals == std::string::npos || nDecimals >= sDigits.size()) return sNumber + sDigits;
    return sNumber + (nDecimals == 0 ? std::string("0") : sDigits.substr(0, nDecimals)) + "." +
           sDigits.substr(nDecimals);
}

// How many errors the object holds (the main one and its sub-errors).
int _nErrorCount(const CNAError* pclError) {
    if (pclError == nullptr || pclError->eGetErrorType() == NA_ERRORTYPE_NONE) return 0;
    return 1 + pclError->pclGetXError()->nGetNbSubError();
}

}  // namespace

CPSQLStatementSQL::CPSQLStatementSQL(CNAConnectionDescription* pclCnx, CNAError* pclError)
    : CNAStatementSQL(pclCnx, pclError) {}

CPSQLStatementSQL::~CPSQLStatementSQL() {
    _SettleRowPending();
    EndBrowse();
    _DropAfterPart();
    if (m_bResultOpen != 0 || m_pResult != nullptr) _bCloseParse();
    delete[] m_pKeptColumns;
}

void CPSQLStatementSQL::_SettleRowPending() {
    CNAStatement* pclStatement = m_pclRowPendingFor;
    if (pclStatement == nullptr) return;
    m_pclRowPendingFor = nullptr;
    pclStatement->SettlePendingOriginal();
}

int CPSQLStatementSQL::bReset() {
    _SettleRowPending();
    _KeepColumnTable();
    return CNAStatementSQL::bReset();
}

PGconn* CPSQLStatementSQL::_pstGetPGConn() const {
    // Statements of this class are made on PostgreSQL connections only.
    return m_pclConnection != nullptr ? static_cast<CPSQLConnection*>(m_pclConnection)->pstGetPGConn() : nullptr;
}

// ---------------------------------------------------------------------------------- execution

bool CPSQLStatementSQL::s_bSameButLimit(const std::string& sA, const char* pszB) {
    static constexpr std::string_view s_sLimit = " LIMIT ";
    const std::string_view sB(pszB);
    const size_t nA = sA.rfind(s_sLimit), nB = sB.rfind(s_sLimit);
    if (nA == std::string::npos || nA != nB || sA.compare(0, nA, sB.substr(0, nB)) != 0) return false;
    auto bDigits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return bDigits(std::string_view(sA).substr(nA + s_sLimit.size())) && bDigits(sB.substr(nB + s_sLimit.size()));
}

bool CPSQLStatementSQL::_bPreparedAheadAnswered(PGresult* pResult) {
    // A block the server cancelled is its answer too: run again as text, it would go on as if no
    // cancel was asked.
    if (CPSQLPrefetch::s_bCancelled(pResult)) return true;
    ExecStatusType eStatus = PGRES_FATAL_ERROR;
    return pResult != nullptr &&
           g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_RESULTSTATUS, [&] { eStatus = __PQresultStatus(pResult); }) &&
           eStatus == PGRES_TUPLES_OK;
}

bool CPSQLStatementSQL::_bSettleSentAhead(PGconn* pConn, const char* pszSQL) {
    m_bKeepLastRow = false;
    m_szLastState[0] = 0;
    bool bTaken = false;
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    // Every statement is sent after this: why the server may have ended the session meanwhile is
    // read first, while the client library can still tell it apart.
    if (pclCnx != nullptr) pclCnx->ReadIdleInput();
    CPSQLPrefetch* pclPrefetch = pclCnx != nullptr ? pclCnx->pclGetPrefetch() : nullptr;
    const bool bForeseen = !m_sForeseen.empty() && pszSQL != nullptr && m_sForeseen == pszSQL;
    // A block of another size than the one foreseen (blocks sized by the rows: longer rows came) is
    // the guess's block all the same: no miss.
    const bool bResized = !bForeseen && pszSQL != nullptr && s_bSameButLimit(m_sForeseen, pszSQL);
    m_sForeseen.clear();
    bool bFromCursor = false;
    if (pclPrefetch != nullptr) {
        if (bForeseen && m_bOrderWithoutIndex) bFromCursor = _bRunFromCursor(pclPrefetch, pszSQL);
        if (!bFromCursor) {
            // The statement's browse leaves its cursor: it starts again, turns, or goes on as it
            // always did. The rows the cursor had left count against the next one.
            pclPrefetch->CloseCursor(pConn, m_nStmtNumber);
            // Anything but the browses' own reads may change what they read: their cursors close
            // first, and the blocks they read then see it.
            if (!m_bReadsRows) pclPrefetch->Interrupt(pConn);
        }
    }
    if (!bFromCursor && pclPrefetch != nullptr && (pclPrefetch->bPending() || pclPrefetch->bKept(m_nStmtNumber))) {
        // What this statement sent ahead is its answer only when it is this very text, and only
        // while every operation of the host since went to its browse: after anything else the host
        // did, a block computed before it is older than what the host has seen, and is asked again.
        const bool bOwn = pclPrefetch->bPending() && pclPrefetch->nGetOwner() == m_nStmtNumber;
        const bool bFresh = m_pclConnection != nullptr && m_nAheadStamp == m_pclConnection->nGetHostOperation();
        PGresult* pResult = pclPrefetch->pTake(pConn, m_nStmtNumber, bFresh ? pszSQL : nullptr, &bTaken);
        if (bTaken && m_bAheadPrepared && !_bPreparedAheadAnswered(pResult)) {
            // The statement prepared for the shape no longer serves (its table changed, the host's
            // SQL dropped it): nothing was left behind outside a transaction block, and the text
            // runs now as it would have; the shape is prepared afresh when it comes again.
            _Clear(pResult);
            pResult = nullptr;
            bTaken = false;
            pclCnx->pclGetPrepared()->Remove(m_sAheadText);
        }
        if (bTaken) m_pResult = pResult;
        if (bOwn && bFresh && !bTaken && !bResized) m_bPrefetchMissed = true;
        m_bAheadPrepared = false;
    }
    // The block this statement sent ahead and now asks for was cancelled on the server, and read off
    // the connection first by something else: the cancel ends this read, which sends nothing.
    if (!bFromCursor && !bTaken && pclPrefetch != nullptr && pclPrefetch->bCancelKept(m_nStmtNumber)) {
        PGresult* pResult = pclPrefetch->pTakeCancel(m_nStmtNumber, bForeseen);
        if (pResult != nullptr) {
            m_pResult = pResult;
            bTaken = true;
        }
    }
    return bFromCursor || bTaken;
}

int CPSQLStatementSQL::_bExecuteDirect(const char* pszSQL, CTabValParser*, NA_WRITEPARSEFLAGS nFlags) {
    _DropAfterPart();
    PGconn* pConn = _pstGetPGConn();
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    // The host's own SQL may drop the statements prepared on the session.
    if (!m_bReadsRows && pclCnx != nullptr) {
        if (CPSQLPreparedStatements::s_bMayDropStatements(pszSQL)) pclCnx->pclGetPrepared()->Doubt();
        pclCnx->pclGetPrepared()->NoteText(pszSQL);
    }
    if (!_bSettleSentAhead(pConn, pszSQL) && !g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_EXEC,
                                                          [&] { m_pResult = __PQexec(pConn, pszSQL); }))
        return 0;
    return _bReadRunResult(pszSQL, nFlags);
}

int CPSQLStatementSQL::bExecuteWithValues(const char* pszSQL, const stNAValueApart* pastValues, size_t nValues,
                                          NA_WRITEPARSEFLAGS nFlags) {
    _DropAfterPart();
    if (!bReset()) return 0;
    PGconn* pConn = _pstGetPGConn();
    std::vector<const char*> apValues(nValues);
    std::vector<int> anLengths(nValues), anFormats(nValues);
    for (size_t i = 0; i < nValues; i++) {
        apValues[i] = pastValues[i].pData;
        anLengths[i] = pastValues[i].nLength;
        anFormats[i] = pastValues[i].nFormat;
    }
    // A write is never a block sent ahead: this settles the browses' reads before it.
    _bSettleSentAhead(pConn, nullptr);
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_EXECPARAMS, [&] {
            m_pResult = __PQexecParams(pConn, pszSQL, static_cast<int>(nValues), nullptr, apValues.data(),
                                       anLengths.data(), anFormats.data(), 0);
        }))
        return 0;
    return _bReadRunResult(pszSQL, nFlags);
}

int CPSQLStatementSQL::_bReadRunResult(const char* pszSQL, NA_WRITEPARSEFLAGS nFlags) {
    m_bResultOpen = 1;
    // Kept even after a miss: the next fresh start of the browse sends ahead again from it. A
    // write foresees no block, and its text (a value of many megabytes, perhaps) is not copied.
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    m_nLastTextForm = 0;
    if (pclCnx != nullptr && CPSQLPrefetch::s_bAvailable()) {
        if (pszSQL == nullptr) {
            // The text that stands here still serves the next one of the same form in place.
            m_aLastSpans.clear();
            m_nLastTextForm = m_nRunTextForm;
            m_llLastTextInteger = m_llRunTextInteger;
        } else if (_bWriteText(pszSQL)) {
            m_sLastSQL.clear();
            m_aLastSpans.clear();
            m_nLastSQLHeldForm = 0;
        } else {
            m_sLastSQL = pszSQL;
            m_aLastSpans.assign(m_pastRunSpans, m_pastRunSpans + m_nRunSpans);
            m_nLastSQLHeldForm = 0;
        }
    }
    ExecStatusType eStatus = PGRES_FATAL_ERROR;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_RESULTSTATUS,
                     [&] { eStatus = __PQresultStatus(m_pResult); })) {
        _bCloseParse();
        return 0;
    }
    switch (eStatus) {
        case PGRES_EMPTY_QUERY:
        case PGRES_COMMAND_OK:
            return 1;
        case PGRES_TUPLES_OK:
        case PGRES_NONFATAL_ERROR:
            return _bInitTabNAColumn();
        case PGRES_COPY_OUT:
        case PGRES_COPY_IN:
            return _bEndCopy(pszSQL, eStatus == PGRES_COPY_IN, nFlags);
        default: {
            std::string sText;
            if (pszSQL == nullptr) {
                stNALiteralSpan stSpan{};
                const std::string* psPrepared = nullptr;
                m_clPreparedSQL.bTextWithInteger(m_nRunTextForm, m_llRunTextInteger, &sText, &stSpan, &psPrepared);
                pszSQL = sText.c_str();
            }
            CTString clSQL;
            clSQL.SetANSI(pszSQL, m_pclConnection != nullptr ? m_pclConnection->nGetClientCodePage() : CODEPAGE_UTF8);
            _InitExecuteError(FILE_STATEMENT, SITE_REFUSED, clSQL.pszGet(), clSQL.nTaille(), nFlags);
            _bCloseParse();
            return 0;
        }
    }
}

int CPSQLStatementSQL::_bEndCopy(const char* pszSQL, bool bCopyIn, NA_WRITEPARSEFLAGS nFlags) {
    // No row goes to the server or comes from it through these calls: left as it stands, the
    // session would wait for the rows of a COPY FROM STDIN (the next statement failing it, and the
    // transaction with it, without a word) and the host be told the copy ran. A COPY FROM STDIN
    // fails at once, the server's own refusal given; the rows of a COPY TO STDOUT are read and
    // dropped; either way the session is ready for the next statement.
    PGconn* pConn = _pstGetPGConn();
    _SettleRowPending();
    _Clear(m_pResult);
    m_pResult = nullptr;
    auto bEndOne = [&](bool bIn) {
        if (bIn)
            return g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_PUTCOPYEND, [&] {
                __PQputCopyEnd(pConn, "COPY FROM STDIN is not available through the driver's SQL functions");
            });
        for (int nRead = 1; nRead > 0;) {
            char* pbyRow = nullptr;
            if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_GETCOPYDATA,
                             [&] { nRead = __PQgetCopyData(pConn, &pbyRow, 0); }))
                return 0;
            if (pbyRow != nullptr) g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_FREEMEM, [&] { __PQfreemem(pbyRow); });
        }
        return 1;
    };
    if (!bEndOne(bCopyIn)) {
        _bCloseParse();
        return 0;
    }
    // The results that end the copy, and those of the statements of the text after it (a copy among
    // them ended the same way): the first refusal is the answer.
    PGresult* pRefused = nullptr;
    for (;;) {
        PGresult* pResult = nullptr;
        if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_COPYRESULT,
                         [&] { pResult = __PQgetResult(pConn); })) {
            _Clear(pRefused);
            _bCloseParse();
            return 0;
        }
        if (pResult == nullptr) break;
        ExecStatusType eStatus = PGRES_FATAL_ERROR;
        g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_RESULTSTATUS, [&] { eStatus = __PQresultStatus(pResult); });
        if (eStatus == PGRES_COPY_IN || eStatus == PGRES_COPY_OUT) {
            _Clear(pResult);
            if (!bEndOne(eStatus == PGRES_COPY_IN)) {
                _Clear(pRefused);
                _bCloseParse();
                return 0;
            }
            continue;
        }
        if (pRefused == nullptr && (eStatus == PGRES_FATAL_ERROR || eStatus == PGRES_BAD_RESPONSE))
            pRefused = pResult;
        else
            _Clear(pResult);
    }
    CTString clSQL;
    clSQL.SetANSI(pszSQL != nullptr ? pszSQL : "",
                  m_pclConnection != nullptr ? m_pclConnection->nGetClientCodePage() : CODEPAGE_UTF8);
    if (pRefused != nullptr) {
        m_pResult = pRefused;
        m_bResultOpen = 1;
        _InitExecuteError(FILE_STATEMENT, SITE_REFUSED, clSQL.pszGet(), clSQL.nTaille(), nFlags);
    } else {
        g_PSQLAddErrorWithText(m_pclError, NA_ERRORTYPE_GENERAL, FILE_STATEMENT, SITE_COPY_REFUSED, m_pclConnection,
                               USER_ERROR_NOT_AVAILABLE, MESSAGE_COPY_NOT_AVAILABLE);
        _DumpQueryInError(clSQL.pszGet(), clSQL.nTaille(), nFlags);
    }
    _bCloseParse();
    return 0;
}

const std::string& CPSQLStatementSQL::_sLastSQL() {
    if (m_nLastTextForm == 0) return m_sLastSQL;
    stNALiteralSpan stSpan{};
    const std::string* psPrepared = nullptr;
    // The form is one of the last two built while its run's result stands: no SELECT was made since.
    if (m_clPreparedSQL.bTextWithInteger(m_nLastTextForm, m_llLastTextInteger, &m_sLastSQL, &stSpan, &psPrepared,
                                         &m_nLastSQLHeldForm)) {
        m_aLastSpans.assign(1, stSpan);
    } else {
        m_sLastSQL.clear();
        m_aLastSpans.clear();
    }
    m_nLastTextForm = 0;
    return m_sLastSQL;
}

// ---------------------------------------------------------------------------------- prepared SELECTs

int CPSQLStatementSQL::bExecuteSelect(const char* pszSQL, const stNALiteralSpan* pastSpans, size_t nSpans,
                                      NA_WRITEPARSEFLAGS nFlags) {
    m_nLastIntegerForm = 0;
    if (!bReset()) return 0;
    m_bReadsRows = true;
    m_pastRunSpans = pastSpans;
    m_nRunSpans = nSpans;
    const int bResult = _bExecuteSelect(pszSQL, pastSpans, nSpans, nFlags);
    m_pastRunSpans = nullptr;
    m_nRunSpans = 0;
    m_bReadsRows = false;
    _NoteSeekRun(m_nLastIntegerForm, bResult);
    return bResult;
}

bool CPSQLStatementSQL::_bRefusalWorthTextRun(PGresult* pResult) {
    // A broken connection answers the text the same way; a statement cancelled (a time-out) would
    // wait as long again; a server short of resources is asked nothing more.
    PGconn* pConn = _pstGetPGConn();
    ConnStatusType eStatus = CONNECTION_BAD;
    const char* pszState = nullptr;
    if (!g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_STATUS, [&] { eStatus = __PQstatus(pConn); }) ||
        eStatus != CONNECTION_OK ||
        !g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_RESULTERRORFIELD,
                     [&] { pszState = __PQresultErrorField(pResult, PG_DIAG_SQLSTATE); }) ||
        pszState == nullptr || strlen(pszState) != 5)
        return false;
    return strncmp(pszState, "57", 2) != 0 && strncmp(pszState, "53", 2) != 0 && strncmp(pszState, "08", 2) != 0;
}

int CPSQLStatementSQL::_bExecuteSelect(const char* pszSQL, const stNALiteralSpan* pastSpans, size_t nSpans,
                                       NA_WRITEPARSEFLAGS nFlags) {
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    PGconn* pConn = _pstGetPGConn();
    // A block the browse foresaw is the one sent ahead (or read from its cursor): taken as text.
    // Where the server session changes under the connection, no statement prepared is sure to be
    // there: every SELECT runs as text.
    if (pclCnx == nullptr || pConn == nullptr || pszSQL == nullptr || nSpans == 0 ||
        !CPSQLPreparedStatements::s_bAvailable() || (!m_sForeseen.empty() && m_sForeseen == pszSQL) ||
        pclCnx->bSessionChanged())
        return _bExecuteDirect(pszSQL, nullptr, nFlags);
    const size_t nLength = strlen(pszSQL);
    // The server's way with backslashes matters only to a plain quoted text that holds one.
    const bool bBackslashEscapes =
        memchr(pszSQL, '\\', nLength) != nullptr && pclCnx->bBackslashEscapesInLiterals() != 0;
    if (!m_clPreparedSQL.bBuild(pszSQL, nLength, pastSpans, nSpans, bBackslashEscapes))
        return _bExecuteDirect(pszSQL, nullptr, nFlags);
    m_nLastIntegerForm = m_clPreparedSQL.nGetIntegerForm();
    int bTaken = 0;
    if (m_pAfterPart != nullptr && _bTakeAfterPart(pszSQL, pastSpans, nSpans, nFlags, &bTaken)) return bTaken;
    CPSQLPreparedStatements* pclStatements = pclCnx->pclGetPrepared();
    const std::string& sText = m_clPreparedSQL.sGetText();
    CPSQLPreparedStatements::stStatement* pst = pclStatements->pstFind(sText);
    if (pst == nullptr) pst = pclStatements->pstAddSeen(sText);
    if (pst == nullptr || pst->bRefused) {
        const int bRan = _bExecuteDirect(pszSQL, nullptr, nFlags);
        if (bRan && pst == nullptr) pclStatements->NoteRanAsText(sText);
        return bRan;
    }
    // Whatever was sent ahead goes first: it is never the answer to a seek.
    _bSettleSentAhead(pConn, nullptr);
    // Inside a transaction block a failure aborts the host's transaction: a statement that may be
    // gone, or a value the server may refuse where the text would have been refused with other
    // words, is run as text there.
    const bool bIdle = CPSQLPrefetch::s_bIdle(pConn);
    if (!bIdle && (pst->bDoubtful || m_clPreparedSQL.bValueMayBeRefused()))
        return _bExecuteDirect(pszSQL, nullptr, nFlags);
    if (!bIdle && pst->bPrepared && pst->nBlock != pclStatements->nGetBlock())
        return _bRunFirstInBlockAsText(pszSQL, nFlags, pst);
    // A block runs on one server session, which holds a statement prepared before the block only
    // when it is the connection's own: a pooler may lend each transaction another, where the
    // statement's absence would cancel the host's transaction.
    if (!bIdle && pst->bPrepared && pst->nPreparedBlock != pclStatements->nGetBlock() && !pclCnx->bSessionOwn())
        return _bExecuteDirect(pszSQL, nullptr, nFlags);
    return _bRunPrepared(pConn, pszSQL, nFlags, pst, bIdle);
}

int CPSQLStatementSQL::_bRunFirstInBlockAsText(const char* pszSQL, NA_WRITEPARSEFLAGS nFlags,
                                               CPSQLPreparedStatements::stStatement* pst) {
    // Another session may have changed the statement's table since it was prepared, and the server
    // would refuse to run it, its rows changed, aborting the host's transaction: its first run in a
    // block goes as text (no round trip more), whose rows tell whether it still fits. From then on
    // the block holds the table, which no other session changes before the block ends.
    CPSQLPreparedStatements* pclStatements = static_cast<CPSQLConnection*>(m_pclConnection)->pclGetPrepared();
    const int bRan = _bExecuteDirect(pszSQL, nullptr, nFlags);
    if (bRan && !pst->sRows.empty()) {
        if (_sRowsDescription() == pst->sRows)
            pst->nBlock = pclStatements->nGetBlock();
        else
            // Dropped where a failure costs the host nothing: its next run outside a block.
            pst->bDoubtful = true;
    }
    return bRan;
}

int CPSQLStatementSQL::_bRunPrepared(PGconn* pConn, const char* pszSQL, NA_WRITEPARSEFLAGS nFlags,
                                     CPSQLPreparedStatements::stStatement* pst, bool bIdle) {
    CPSQLPreparedStatements* pclStatements = static_cast<CPSQLConnection*>(m_pclConnection)->pclGetPrepared();
    // The entry stays while the name is used: it is removed only on the way out.
    const std::string& sName = pst->sName;
    for (int nAttempt = 0;; nAttempt++) {
        int bResult = 0;
        if (!pst->bPrepared && !_bPrepareShape(pConn, pszSQL, nFlags, pst, bIdle, &bResult)) return bResult;
        PGresult* pResult = nullptr;
        ExecStatusType eStatus = PGRES_FATAL_ERROR;
        if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_EXECPREPARED, [&] {
                pResult = __PQexecPrepared(pConn, sName.c_str(), m_clPreparedSQL.nGetValueNbr(),
                                           m_clPreparedSQL.papszGetValues(), nullptr, nullptr, 0);
            }))
            return 0;
        CPSQLPreparedStatements::s_nExecuted++;
        if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_RESULTSTATUS,
                         [&] { eStatus = __PQresultStatus(pResult); })) {
            _Clear(pResult);
            return 0;
        }
        if (eStatus == PGRES_TUPLES_OK) {
            pst->bDoubtful = false;
            m_pResult = pResult;
            m_nRunPreparation = pst->nPreparation;
            const int bRead = _bReadRunResult(pszSQL, nFlags);
            m_nRunPreparation = 0;
            if (bRead) {
                if (pst->sRows.empty()) pst->sRows = _sRowsDescription();
                if (!bIdle) pst->nBlock = pclStatements->nGetBlock();
            }
            return bRead;
        }
        if (!bIdle || !_bRefusalWorthTextRun(pResult)) {
            const bool bMissing = !bIdle && CPSQLConnection::s_bSessionObjectState(_pszState(pResult));
            m_pResult = pResult;
            const int bRead = _bReadRunResult(pszSQL, nFlags);
            if (bMissing) _SessionChangedInBlock(sName);
            return bRead;
        }
        if (_bForgetRefusedPreparation(pConn, pResult, pst) && nAttempt == 0) continue;
        return _bExecuteDirect(pszSQL, nullptr, nFlags);
    }
}

bool CPSQLStatementSQL::_bPrepareShape(PGconn* pConn, const char* pszSQL, NA_WRITEPARSEFLAGS nFlags,
                                       CPSQLPreparedStatements::stStatement* pst, bool bIdle, int* pbResult) {
    PGresult* pResult = nullptr;
    ExecStatusType eStatus = PGRES_FATAL_ERROR;
    const std::string& sText = m_clPreparedSQL.sGetText();
    *pbResult = 0;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_PREPARE, [&] {
            pResult = __PQprepare(pConn, pst->sName.c_str(), sText.c_str(), m_clPreparedSQL.nGetValueNbr(), nullptr);
        }))
        return false;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_RESULTSTATUS,
                     [&] { eStatus = __PQresultStatus(pResult); })) {
        _Clear(pResult);
        return false;
    }
    if (eStatus != PGRES_COMMAND_OK) {
        // The name is the connection's own: a session that holds it already is not the one the
        // connection had (a pooler's), where nothing more is prepared.
        const bool bTaken = CPSQLConnection::s_bSessionObjectState(_pszState(pResult));
        if (bTaken) static_cast<CPSQLConnection*>(m_pclConnection)->NoteSessionChanged();
        if (bIdle && _bRefusalWorthTextRun(pResult)) {
            // The text ran, but the server will not prepare its shape: it runs as text
            // from now on.
            pst->bRefused = true;
            _Clear(pResult);
            *pbResult = _bExecuteDirect(pszSQL, nullptr, nFlags);
            return false;
        }
        // Inside a transaction block (an aborted one, or one the server would have refused
        // the text in as well) the host's transaction is aborted whatever runs next: the
        // server's refusal is the answer, and the shape is prepared at its next run.
        m_pResult = pResult;
        *pbResult = _bReadRunResult(pszSQL, nFlags);
        if (bTaken && !bIdle) _SessionChangedInBlock(pst->sName);
        return false;
    }
    _Clear(pResult);
    pst->nPreparedBlock = bIdle ? 0 : static_cast<CPSQLConnection*>(m_pclConnection)->pclGetPrepared()->nGetBlock();
    pst->bPrepared = true;
    pst->bDoubtful = false;
    pst->nPreparation = CPSQLPreparedStatements::s_nNewPreparation();
    pst->sRows.clear();
    CPSQLPreparedStatements::s_nPrepared++;
    return true;
}

bool CPSQLStatementSQL::_bForgetRefusedPreparation(PGconn* pConn, PGresult* pResult,
                                                   CPSQLPreparedStatements::stStatement* pst) {
    // Outside a transaction block a refusal costs nothing: the text gives the host the
    // server's very words, or its rows. A statement the host's SQL dropped is prepared again.
    const char* pszState = _pszState(pResult);
    const bool bMissing = pszState != nullptr && strcmp(pszState, "26000") == 0;
    const bool bPlanChanged = pszState != nullptr && strncmp(pszState, "0A", 2) == 0;
    _Clear(pResult);
    if (bMissing && pst->bDoubtful) {
        pst->bPrepared = false;
        return true;
    }
    if (bMissing) {
        // Nothing the connection sent dropped it: the server session is not the one it was
        // prepared on. Another client's statement is never run in its place (the name is the
        // connection's own), and the text answers.
        static_cast<CPSQLConnection*>(m_pclConnection)->NoteSessionChanged();
        return false;
    }
    if (bPlanChanged) {
        // The table changed under the statement: it goes, and the shape is prepared afresh.
        const std::string sDeallocate = "DEALLOCATE " + pst->sName;
        PGresult* pDeallocated = nullptr;
        g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_EXEC, [&] { pDeallocated = __PQexec(pConn, sDeallocate.c_str()); });
        _Clear(pDeallocated);
        static_cast<CPSQLConnection*>(m_pclConnection)->pclGetPrepared()->Remove(m_clPreparedSQL.sGetText());
    }
    return false;
}

const char* CPSQLStatementSQL::_pszState(PGresult* pResult) {
    const char* pszState = nullptr;
    if (pResult != nullptr)
        g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_RESULTERRORFIELD,
                    [&] { pszState = __PQresultErrorField(pResult, PG_DIAG_SQLSTATE); });
    return pszState;
}

void CPSQLStatementSQL::_SessionChangedInBlock(const std::string& sName) {
    static_cast<CPSQLConnection*>(m_pclConnection)->NoteSessionChanged();
    if (m_pclError != nullptr && m_pclError->eGetErrorType() != NA_ERRORTYPE_NONE)
        m_pclError->AddUserMessage(MESSAGE_SESSION_CHANGED, sName.c_str());
}

int CPSQLStatementSQL::nExecuteIntegerForm(uint64_t nForm, int64_t llValue, NA_WRITEPARSEFLAGS nFlags) {
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    PGconn* pConn = _pstGetPGConn();
    stNALiteralSpan stSpan{};
    const std::string* psText = nullptr;
    // A block foreseen may be this very text: bExecuteSelect tells.
    if (pclCnx == nullptr || pConn == nullptr || !CPSQLPreparedStatements::s_bAvailable() || !m_sForeseen.empty() ||
        pclCnx->bSessionChanged()) {
        _DropAfterPart();
        return -1;
    }
    if (nForm == m_nPairEqualForm && m_nPairAfterForm != 0) {
        _DropAfterPart();
        const int nPair = _nExecuteSeekPair(llValue, nFlags);
        if (nPair >= 0) return nPair;
    }
    // Its text is written now only for the part past the value kept, which answers that very text;
    // the run's own is written when the next block's foresight asks for it.
    const bool bTextNow = m_pAfterPart != nullptr;
    if (bTextNow
            ? !m_clPreparedSQL.bTextWithInteger(nForm, llValue, &m_sIntegerSQL, &stSpan, &psText, &m_nIntegerSQLForm)
            : !m_clPreparedSQL.bIntegerFormText(nForm, llValue, &psText)) {
        _DropAfterPart();
        return -1;
    }
    int bTaken = 0;
    if (m_pAfterPart != nullptr && _bTakeAfterPart(m_sIntegerSQL.c_str(), &stSpan, 1, nFlags, &bTaken)) {
        if (bTaken) m_nLastIntegerForm = nForm;
        return bTaken;
    }
    // Only a statement prepared that ran well before; its first run and every doubt take the text's road.
    // A form's text never changes: the statement found for it last serves while none has gone.
    CPSQLPreparedStatements* pclPrepared = pclCnx->pclGetPrepared();
    const uint64_t nChanges = CPSQLPreparedStatements::s_nGetChanges();
    CPSQLPreparedStatements::stStatement* pst = nullptr;
    if (m_nFoundForm == nForm && m_pclFoundIn == pclPrepared && m_nFoundChanges == nChanges) {
        pst = m_pstFound;
    } else {
        pst = pclPrepared->pstFind(*psText);
        m_nFoundForm = pst != nullptr ? nForm : 0;
        m_pclFoundIn = pclPrepared;
        m_nFoundChanges = nChanges;
        m_pstFound = pst;
    }
    if (pst == nullptr || !pst->bPrepared || pst->bRefused || pst->bDoubtful) return -1;
    if (!_bStandsReset() && !bReset()) return 0;
    // A read of rows, as bExecuteSelect's: the browses' cursors stay open across it.
    m_bReadsRows = true;
    _bSettleSentAhead(pConn, nullptr);
    m_bReadsRows = false;
    // Inside a transaction block the text's road decides how each run goes.
    if (!CPSQLPrefetch::s_bIdle(pConn)) return -1;
    PGresult* pResult = nullptr;
    ExecStatusType eStatus = PGRES_FATAL_ERROR;
    if (!_bExecIntegerPrepared(pConn, pst->sName, llValue, &pResult, &eStatus)) return 0;
    if (eStatus != PGRES_TUPLES_OK) {
        // Outside a transaction block a refusal changed nothing: the text's road runs it again and
        // answers as it always did (the statement prepared afresh, or the text's own error). Not a
        // cancel, which would be sent again as if none was asked: it is the answer. A statement
        // beyond doubt that the server does not have was prepared on another session.
        if (CPSQLPrefetch::s_bCancelled(pResult)) return _bReadCancel(pResult, nForm, llValue, nFlags);
        const char* pszState = _pszState(pResult);
        if (pszState != nullptr && strcmp(pszState, "26000") == 0) pclCnx->NoteSessionChanged();
        _Clear(pResult);
        return -1;
    }
    m_nRunTextForm = nForm;
    m_llRunTextInteger = llValue;
    const int bRead = _bReadPreparedRun(pResult, pst->nPreparation, nullptr, nullptr, 0, false, nFlags);
    m_nRunTextForm = 0;
    if (bRead && pst->sRows.empty()) pst->sRows = _sRowsDescription();
    m_nLastIntegerForm = nForm;
    _NoteSeekRun(nForm, bRead);
    return bRead;
}

bool CPSQLStatementSQL::_bExecIntegerPrepared(PGconn* pConn, const std::string& sName, int64_t llValue,
                                              PGresult** ppResult, ExecStatusType* peStatus) {
    // The integer in the server's binary form (network order), of the type its placeholder is
    // cast to: int4, or int8 past it.
    const int nBytes = llValue > 2147483647LL ? 8 : 4;
    char abyValue[8];
    for (int i = 0; i < nBytes; i++) abyValue[i] = static_cast<char>(llValue >> (8 * (nBytes - 1 - i)));
    const char* apValues[1] = {abyValue};
    const int anLengths[1] = {nBytes};
    const int anFormats[1] = {1};
    PGresult* pResult = nullptr;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_EXECPREPARED,
                     [&] { pResult = __PQexecPrepared(pConn, sName.c_str(), 1, apValues, anLengths, anFormats, 0); }))
        return false;
    CPSQLPreparedStatements::s_nExecuted++;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_RESULTSTATUS,
                     [&] { *peStatus = __PQresultStatus(pResult); })) {
        _Clear(pResult);
        return false;
    }
    *ppResult = pResult;
    return true;
}

// ---------------------------------------------------------------------------------- a seek in one SELECT

void CPSQLStatementSQL::_NoteSeekRun(uint64_t nForm, int bRead) {
    const uint64_t nOperation = m_pclConnection != nullptr ? m_pclConnection->nGetHostOperation() : 0;
    if (bRead && nForm != 0 && m_nMissedForm != 0 && nForm != m_nMissedForm && nOperation == m_nMissedOperation &&
        (m_nPairEqualForm != m_nMissedForm || m_nPairAfterForm != nForm)) {
        m_nPairEqualForm = m_nMissedForm;
        m_nPairAfterForm = nForm;
        m_sPairSQL.clear();
    }
    // The part past the value of a pair in use is no equal part of another.
    m_nMissedForm = bRead && nForm != 0 && nForm != m_nPairAfterForm && m_llNbRow == 0 ? nForm : 0;
    m_nMissedOperation = nOperation;
}

void CPSQLStatementSQL::_DropAfterPart() {
    if (m_pAfterPart == nullptr) return;
    if (m_pAfterPart != m_pResult) _Clear(m_pAfterPart);
    m_pAfterPart = nullptr;
    m_nPairEqualForm = m_nPairAfterForm = 0;
    m_sPairSQL.clear();
}

bool CPSQLStatementSQL::_bTakeAfterPart(const char* pszSQL, const stNALiteralSpan* pastSpans, size_t nSpans,
                                        NA_WRITEPARSEFLAGS nFlags, int* pbResult) {
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    PGconn* pConn = _pstGetPGConn();
    CPSQLPrefetch* pclPrefetch = pclCnx != nullptr ? pclCnx->pclGetPrefetch() : nullptr;
    // Only within the seek's own operation of the host, with nothing run on the connection since
    // that may have changed a row, and for the very text: then it is the answer the server gave
    // in the same statement as the equal part.
    if (pclPrefetch == nullptr || pConn == nullptr || pszSQL == nullptr || m_sAfterPartSQL != pszSQL ||
        m_nAfterPartOperation != pclCnx->nGetHostOperation() ||
        m_nAfterPartInterruptions != pclPrefetch->nGetInterruptions()) {
        _DropAfterPart();
        return false;
    }
    PGresult* pResult = m_pAfterPart;
    // The equal part's empty result closes without clearing the result the two parts share.
    *pbResult = bReset();
    m_pAfterPart = nullptr;
    if (!*pbResult) {
        if (pResult != m_pResult) _Clear(pResult);
        return true;
    }
    m_bReadsRows = true;
    _bSettleSentAhead(pConn, nullptr);
    *pbResult = _bReadPreparedRun(pResult, m_nAfterPartPreparation, pszSQL, pastSpans, nSpans, true, nFlags);
    return true;
}

int CPSQLStatementSQL::_nExecuteSeekPair(int64_t llValue, NA_WRITEPARSEFLAGS nFlags) {
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    PGconn* pConn = _pstGetPGConn();
    stNALiteralSpan stEqualSpan{}, stAfterSpan{};
    const std::string* psEqualText = nullptr;
    const std::string* psAfterText = nullptr;
    // Either form no longer among the last two built, or one that does not make a pair, and the
    // pair is no more.
    if (!m_clPreparedSQL.bTextWithInteger(m_nPairEqualForm, llValue, &m_sIntegerSQL, &stEqualSpan, &psEqualText,
                                          &m_nIntegerSQLForm) ||
        !m_clPreparedSQL.bTextWithInteger(m_nPairAfterForm, llValue, &m_sAfterPartSQL, &stAfterSpan, &psAfterText,
                                          &m_nAfterPartSQLForm) ||
        (m_sPairSQL.empty() && !CPSQLPreparedSQL::s_bSeekPairText(*psEqualText, *psAfterText, &m_sPairSQL))) {
        m_nPairEqualForm = m_nPairAfterForm = 0;
        m_sPairSQL.clear();
        return -1;
    }
    CPSQLPreparedStatements* pclStatements = pclCnx->pclGetPrepared();
    CPSQLPreparedStatements::stStatement* pst = pclStatements->pstFind(m_sPairSQL);
    if (pst == nullptr) {
        pclStatements->NoteRanAsText(m_sPairSQL);
        pst = pclStatements->pstAddSeen(m_sPairSQL);
    }
    if (pst == nullptr || pst->bRefused) {
        m_nPairEqualForm = m_nPairAfterForm = 0;
        m_sPairSQL.clear();
        return -1;
    }
    if (!bReset()) return 0;
    m_bReadsRows = true;
    _bSettleSentAhead(pConn, nullptr);
    m_bReadsRows = false;
    // Outside a transaction block only, where a refusal costs the host nothing: the equal form
    // then runs alone as it always did.
    if (!CPSQLPrefetch::s_bIdle(pConn)) return -1;
    ExecStatusType eStatus = PGRES_FATAL_ERROR;
    PGresult* pResult = nullptr;
    if (!pst->bPrepared) {
        if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_PREPARE,
                         [&] { pResult = __PQprepare(pConn, pst->sName.c_str(), m_sPairSQL.c_str(), 1, nullptr); }))
            return 0;
        if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_RESULTSTATUS,
                         [&] { eStatus = __PQresultStatus(pResult); })) {
            _Clear(pResult);
            return 0;
        }
        if (eStatus != PGRES_COMMAND_OK && CPSQLConnection::s_bSessionObjectState(_pszState(pResult)))
            pclCnx->NoteSessionChanged();
        _Clear(pResult);
        if (eStatus != PGRES_COMMAND_OK) {
            pst->bRefused = true;
            return -1;
        }
        pst->nPreparedBlock = 0;
        pst->bPrepared = true;
        pst->bDoubtful = false;
        pst->nPreparation = CPSQLPreparedStatements::s_nNewPreparation();
        CPSQLPreparedStatements::s_nPrepared++;
    }
    if (!_bExecIntegerPrepared(pConn, pst->sName, llValue, &pResult, &eStatus)) return 0;
    if (CPSQLPrefetch::s_bCancelled(pResult)) return _bReadCancel(pResult, m_nPairEqualForm, llValue, nFlags);
    if (eStatus != PGRES_TUPLES_OK) {
        // A statement the host's SQL dropped is prepared again at the next seek; any other
        // refusal leaves the pair to run apart from now on. The equal form runs alone for this one.
        const char* pszState = _pszState(pResult);
        if (pszState != nullptr && strcmp(pszState, "26000") == 0 && !pst->bDoubtful)
            pclCnx->NoteSessionChanged();
        else if (pszState != nullptr && strcmp(pszState, "26000") == 0)
            pst->bPrepared = false;
        else
            pst->bRefused = true;
        _Clear(pResult);
        return -1;
    }
    pst->bDoubtful = false;
    // Which part the rows are of: the last field of the first row; no row at all is the equal
    // part's none and the none past the value.
    int nRows = 0, nFields = 0;
    const char* pszPart = nullptr;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_NTUPLES,
                     [&] { nRows = __PQntuples(pResult); }) ||
        !g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_NFIELDS,
                     [&] { nFields = __PQnfields(pResult); }) ||
        nFields < 2 || (nRows > 0 && !g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_GETVALUE, [&] {
                            pszPart = __PQgetvalue(pResult, 0, nFields - 1);
                        }))) {
        _Clear(pResult);
        return 0;
    }
    const bool bAfter = nRows == 0 || (pszPart != nullptr && pszPart[0] == '1');
    const int bRead =
        _bReadPreparedRun(pResult, pst->nPreparation, m_sIntegerSQL.c_str(), &stEqualSpan, 1, true, nFlags);
    m_nLastIntegerForm = m_nPairEqualForm;
    if (bRead && bAfter) {
        // The equal part has no row; the rows past the value wait for the SELECT of that part.
        m_llNbRow = 0;
        m_pAfterPart = pResult;
        m_nAfterPartOperation = pclCnx->nGetHostOperation();
        m_nAfterPartInterruptions = pclCnx->pclGetPrefetch()->nGetInterruptions();
        m_nAfterPartPreparation = pst->nPreparation;
    }
    m_nMissedForm = 0;
    return bRead;
}

int CPSQLStatementSQL::_bReadCancel(PGresult* pResult, uint64_t nForm, int64_t llValue, NA_WRITEPARSEFLAGS nFlags) {
    m_pResult = pResult;
    m_nRunTextForm = nForm;
    m_llRunTextInteger = llValue;
    const int bRead = _bReadRunResult(nullptr, nFlags);
    m_nRunTextForm = 0;
    return bRead;
}

int CPSQLStatementSQL::_bReadPreparedRun(PGresult* pResult, uint64_t nPreparation, const char* pszSQL,
                                         const stNALiteralSpan* pastSpans, size_t nSpans, bool bHasPart,
                                         NA_WRITEPARSEFLAGS nFlags) {
    m_pResult = pResult;
    m_nRunPreparation = nPreparation;
    m_bReadsRows = true;
    m_pastRunSpans = pastSpans;
    m_nRunSpans = nSpans;
    m_bRunHasPart = bHasPart;
    const int bRead = _bReadRunResult(pszSQL, nFlags);
    m_bRunHasPart = false;
    m_pastRunSpans = nullptr;
    m_nRunSpans = 0;
    m_bReadsRows = false;
    m_nRunPreparation = 0;
    return bRead;
}

std::string CPSQLStatementSQL::_sRowsDescription() const {
    std::string s = m_sColumnNames;
    for (uint32_t i = 0; m_pTabColumn != nullptr && i < m_nNbColumn; i++) {
        const CNAColumnSQL& clColumn = m_pTabColumn[i];
        s.append(std::to_string(clColumn.m_nServerType)).push_back(':');
        s.append(std::to_string(clColumn.m_llTypeModifier)).push_back(':');
        s.append(std::to_string(clColumn.m_nFormat)).push_back(';');
    }
    return s;
}

void CPSQLStatementSQL::_Clear(PGresult* pResult) {
    if (pResult != nullptr) g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_CLEAR, [&] { __PQclear(pResult); });
}

int CPSQLStatementSQL::_bInitTabNAColumn() {
    _ForgetRowBytes();
    int nColumns = 0;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_NFIELDS,
                     [&] { nColumns = __PQnfields(m_pResult); }))
        return 0;
    // A seek's pair tells each row's part in a last field of its own.
    if (m_bRunHasPart) nColumns--;
    if (nColumns <= 0) return 1;
    int nRows = 0;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_NTUPLES,
                     [&] { nRows = __PQntuples(m_pResult); }))
        return 0;
    m_llNbRow = nRows;
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    const unsigned nCodePage = pclCnx != nullptr ? pclCnx->nGetClientCodePage() : CODEPAGE_UTF8;
    _KeepColumnTable();
    if (_bTakeKeptColumnTable(nColumns, nCodePage)) {
        // The table describes this run's preparation too: its other runs take it at once.
        if (m_nRunPreparation != 0 && m_anTabPreparations[0] != m_nRunPreparation &&
            m_anTabPreparations[1] != m_nRunPreparation) {
            m_anTabPreparations[1] = m_anTabPreparations[0];
            m_anTabPreparations[0] = m_nRunPreparation;
        }
        return 1;
    }
    delete[] m_pKeptColumns;
    m_pKeptColumns = nullptr;
    m_nKeptColumns = 0;
    CNAColumnSQL* pTab = new (std::nothrow) CNAColumnSQL[static_cast<size_t>(nColumns)];
    if (pTab == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        return 0;
    }
    std::string sNames;
    for (int i = 0; i < nColumns; i++) {
        const char* pszName = nullptr;
        int nFormat = 0, nModifier = -1;
        Oid nType = 0;
        if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_FNAME,
                         [&] { pszName = __PQfname(m_pResult, i); }) ||
            !g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_FFORMAT,
                         [&] { nFormat = __PQfformat(m_pResult, i); }) ||
            !g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_FTYPE,
                         [&] { nType = __PQftype(m_pResult, i); }) ||
            !g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_FMOD,
                         [&] { nModifier = __PQfmod(m_pResult, i); })) {
            delete[] pTab;
            return 0;
        }
        CNAColumnSQL& clColumn = pTab[i];
        if (pszName != nullptr) clColumn.m_csName.SetANSI(pszName, nCodePage);
        sNames.append(pszName != nullptr ? pszName : "");
        sNames.push_back('\0');
        clColumn.m_nFormat = static_cast<uint32_t>(nFormat);
        clColumn.m_nServerType = static_cast<int32_t>(nType);
        clColumn.m_pszServerTypeName = CPSQLConnection::s_pszServerTypeName(static_cast<int>(nType));
        clColumn.m_llTypeModifier = nModifier;
        // A numeric without a modifier has no declared precision: its digits stay 0 and 0.
        if (nModifier != -1 && static_cast<int>(nType) == OID_NUMERIC) {
            clColumn.m_nDecimalDigits = (nModifier & 0xFFFF) - 4;
            clColumn.m_nIntegerDigits = (nModifier >> 16) - clColumn.m_nDecimalDigits;
        }
        if (pclCnx != nullptr)
            pclCnx->bConvertItemType(&clColumn.m_eItemType, &clColumn.m_nSize, static_cast<int>(nType), nModifier,
                                     clColumn.m_nIntegerDigits, clColumn.m_nDecimalDigits);
    }
    m_pTabColumn = pTab;
    m_nNbColumn = static_cast<uint32_t>(nColumns);
    m_nTabColumnSerial = g_nNewChangeSerial();
    m_anTabPreparations[0] = m_nRunPreparation;
    m_anTabPreparations[1] = 0;
    m_sColumnNames.swap(sNames);
    m_nColumnNamesCodePage = nCodePage;
    return 1;
}

void CPSQLStatementSQL::_KeepColumnTable() {
    _SettleRowPending();
    if (m_pTabColumn == nullptr) return;
    delete[] m_pKeptColumns;
    m_pKeptColumns = m_pTabColumn;
    m_nKeptColumns = m_nNbColumn;
    m_nKeptColumnsSerial = m_nTabColumnSerial;
    m_anKeptPreparations[0] = m_anTabPreparations[0];
    m_anKeptPreparations[1] = m_anTabPreparations[1];
    m_pTabColumn = nullptr;
}

bool CPSQLStatementSQL::_bTakeKeptColumnTable(int nColumns, unsigned nCodePage) {
    if (m_pKeptColumns == nullptr || m_nKeptColumns != static_cast<uint32_t>(nColumns) ||
        m_nColumnNamesCodePage != nCodePage)
        return false;
    // Another run of the preparation the kept table describes has its very columns.
    const bool bSamePreparation = m_nRunPreparation != 0 && (m_anKeptPreparations[0] == m_nRunPreparation ||
                                                             m_anKeptPreparations[1] == m_nRunPreparation);
    const char* pszKeptName = m_sColumnNames.c_str();
    const char* pszNamesEnd = pszKeptName + m_sColumnNames.size();
    for (int i = 0; i < nColumns && !bSamePreparation; i++) {
        const char* pszName = nullptr;
        int nFormat = 0, nModifier = -1;
        Oid nType = 0;
        // A failing call says so again when the table is built afresh.
        if (!g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_FNAME, [&] { pszName = __PQfname(m_pResult, i); }) ||
            !g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_FFORMAT, [&] { nFormat = __PQfformat(m_pResult, i); }) ||
            !g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_FTYPE, [&] { nType = __PQftype(m_pResult, i); }) ||
            !g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_FMOD, [&] { nModifier = __PQfmod(m_pResult, i); }))
            return false;
        const CNAColumnSQL& clColumn = m_pKeptColumns[i];
        if (pszName == nullptr || pszKeptName >= pszNamesEnd || clColumn.m_nFormat != static_cast<uint32_t>(nFormat) ||
            clColumn.m_nServerType != static_cast<int32_t>(nType) || clColumn.m_llTypeModifier != nModifier)
            return false;
        // Names are short: compared in place, the kept one passed over on the way.
        while (*pszName != 0 && *pszName == *pszKeptName) {
            pszName++;
            pszKeptName++;
        }
        if (*pszName != *pszKeptName) return false;
        pszKeptName++;
    }
    m_pTabColumn = m_pKeptColumns;
    m_nNbColumn = m_nKeptColumns;
    m_nTabColumnSerial = m_nKeptColumnsSerial;
    m_anTabPreparations[0] = m_anKeptPreparations[0];
    m_anTabPreparations[1] = m_anKeptPreparations[1];
    m_pKeptColumns = nullptr;
    m_nKeptColumns = 0;
    return true;
}

void CPSQLStatementSQL::_ReadLastRow(CPSQLPrefetch::Fields* paFields, bool* pbBackslash) {
    *pbBackslash = false;
    if (m_pResult == nullptr || m_llNbRow < 1) {
        paFields->clear();
        return;
    }
    const int nRow = static_cast<int>(m_llNbRow - 1);
    // The fields of the row read two blocks before are written over: their texts keep their room.
    paFields->resize(m_nNbColumn);
    for (unsigned i = 0; i < m_nNbColumn; i++) {
        const int nField = static_cast<int>(i);
        int bNull = 0;
        const char* psz = nullptr;
        // The library gives a NULL as an empty text: only an empty one asks which it is.
        if (!g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_GETVALUE,
                         [&] { psz = __PQgetvalue(m_pResult, nRow, nField); }) ||
            ((psz == nullptr || *psz == 0) && !g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_GETISNULL,
                                                           [&] { bNull = __PQgetisnull(m_pResult, nRow, nField); }))) {
            paFields->clear();
            *pbBackslash = false;
            return;
        }
        std::optional<std::string>& sField = (*paFields)[i];
        if (bNull || psz == nullptr) {
            sField.reset();
            continue;
        }
        // No browse condition holds a value this long: the row foresees nothing, and a memo of
        // many megabytes is not copied.
        if (strnlen(psz, LAST_ROW_FIELD_MAX + 1) > LAST_ROW_FIELD_MAX) {
            paFields->clear();
            *pbBackslash = false;
            return;
        }
        if (sField.has_value())
            sField->assign(psz);
        else
            sField.emplace(psz);
        if (!*pbBackslash && sField->find('\\') != std::string::npos) *pbBackslash = true;
    }
}

int64_t CPSQLStatementSQL::_llLongestRowBytes() {
    // Every field of every row of each block: the length libpq keeps spares a call and a scan of
    // each text, where a client library without it leaves the text to be measured.
    const bool bLength = __PQgetlength != &DefaultError_PQgetlength;
    const int nRows = static_cast<int>(m_llNbRow);
    const int nColumns = static_cast<int>(m_nNbColumn);
    // The rows the fill counted, in turn from the first, are not walked again.
    const bool bCounted = m_llCountedRows > 0 && m_pCountedResult == m_pResult;
    const int nFirst = bCounted ? static_cast<int>(m_llCountedRows) : 0;
    int64_t llLongest = bCounted ? m_llCountedLongest : 0;
    if (!g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_GETVALUE, [&] {
            for (int nRow = nFirst; nRow < nRows; nRow++) {
                int64_t llBytes = 0;
                for (int i = 0; i < nColumns; i++) {
                    if (bLength) {
                        llBytes += __PQgetlength(m_pResult, nRow, i);
                    } else if (const char* psz = __PQgetvalue(m_pResult, nRow, i); psz != nullptr) {
                        llBytes += static_cast<int64_t>(strlen(psz));
                    }
                }
                llLongest = std::max(llLongest, llBytes);
            }
        }))
        return -1;
    return llLongest;
}

int64_t CPSQLStatementSQL::llRowFieldBytes(const stRowPlace& stPlace, unsigned nColumn) {
    if (nColumn >= m_nNbColumn) return 0;
    const int nField = static_cast<int>(nColumn);
    int64_t llBytes = 0;
    // As the walk counts it.
    if (!g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_GETVALUE, [&] {
            if (__PQgetlength != &DefaultError_PQgetlength)
                llBytes = __PQgetlength(stPlace.pResult, stPlace.nRow, nField);
            else if (const char* psz = __PQgetvalue(stPlace.pResult, stPlace.nRow, nField); psz != nullptr)
                llBytes = static_cast<int64_t>(strlen(psz));
        }))
        return -1;
    return llBytes;
}

int64_t CPSQLStatementSQL::llGetMaxRowLength() {
    // Whoever asks it of one result asks it of the next: their rows are counted as they are read.
    m_bCountRowBytes = true;
    if (m_llMaxRowLength == 0 && m_pResult != nullptr && m_llNbRow > 0) {
        const int64_t llText = _llLongestRowBytes();
        if (llText >= 0) m_llMaxRowLength = llText + static_cast<int64_t>(m_nNbColumn) * FIELD_ROOM;
    }
    return m_llMaxRowLength;
}

std::chrono::steady_clock::duration CPSQLStatementSQL::s_dCursorLifeFloor = CURSOR_LIFE_FLOOR;

bool CPSQLStatementSQL::_bCursorOutlived() const {
    return std::chrono::steady_clock::now() - m_tCursorDeclared >
           std::max(s_dCursorLifeFloor, CURSOR_LIFE_FACTOR * m_dCursorDeclaring);
}

void CPSQLStatementSQL::_CloseOwnCursor(CPSQLPrefetch* pclPrefetch) {
    m_nCursorLeft = -1;
    pclPrefetch->CloseCursor(_pstGetPGConn(), m_nStmtNumber);
}

bool CPSQLStatementSQL::_bRunFromCursor(CPSQLPrefetch* pclPrefetch, const char* pszSQL) {
    PGconn* pConn = _pstGetPGConn();
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    // A cursor lives in the server session it was declared in: where the session changes under the
    // connection (a pooler's), the blocks are read by their SELECTs.
    if (pclCnx->bSessionChanged()) return false;
    const bool bOpen = m_nCursorLeft >= 0 && pclPrefetch->bCursorOpen(m_nStmtNumber);
    // An open cursor that outlived its life is declared again, of the same size, from the browse's
    // place; a block of it already sent ahead is read first (it came from the server meanwhile).
    const bool bRenew = bOpen && m_nCursorLeft > 0 && _bCursorOutlived() && !pclPrefetch->bKept(m_nStmtNumber) &&
                        !(pclPrefetch->bPending() && pclPrefetch->nGetOwner() == m_nStmtNumber);
    // The rows of one value: a cursor of a working memory's rows would make the server read the rest
    // of the value at each declaration wherever its plan sorts them (its estimate of the value's rows
    // decides, not the rows), so the cursor holds the rest of the value, read and sorted once.
    const long nDeclareRows = bRenew                              ? m_nOpenCursorRows
                              : m_bWithinValue && !m_bRestRefused ? CPSQLPrefetch::CURSOR_REST
                              : bOpen                             ? _nNextCursorRows()
                                                                  : m_nCursorRows;
    const bool bRestInstead = nDeclareRows == CPSQLPrefetch::CURSOR_REST && m_nCursorRows != CPSQLPrefetch::CURSOR_REST;
    const bool bFetch = bOpen && m_nCursorLeft > 0 && !bRenew;
    std::string sDeclare, sFetch;
    long nBlock = 0;
    if (!CPSQLPrefetch::s_bCursorTexts(pszSQL, pclPrefetch->sCursorName(m_nStmtNumber), nDeclareRows, nullptr, &sFetch,
                                       &nBlock))
        return false;
    if (!bOpen) {
        // The statement's cursor was closed before its rows ran out (something else ran, or the
        // browse turned): a cursor that did not serve enough blocks to pay for itself makes the
        // browse wait longer for the next.
        if (m_nCursorLeft >= 0)
            m_nCursorPatience = m_nCursorBlocks >= CURSOR_BLOCKS_PAID ? 1 : std::min(64u, 2 * m_nCursorPatience);
        m_nCursorLeft = -1;
        // Something else ran since the block before: this block is read as it always was. A host
        // that writes at every block boundary never pays for a cursor it does not use.
        if (pclPrefetch->nGetInterruptions() != m_nInterruptionsAfterBlock) {
            m_nQuietBlocks = 0;
            return false;
        }
        if (++m_nQuietBlocks < m_nCursorPatience || m_nCursorRows < 1) return false;
    }
    // A cursor whose rows ran out is declared again after the browse's last row, under a new name:
    // a fetch meant for it can never meet the one before, wherever that one's close went.
    const std::string sDeclared = bFetch ? std::string() : pclCnx->sNewCursorName();
    if (!bFetch) CPSQLPrefetch::s_bCursorTexts(pszSQL, sDeclared, nDeclareRows, &sDeclare, &sFetch, &nBlock);
    // A cursor held past its transaction has the server give every row of it when the declaration
    // ends: planned for its first rows, the rest of a value would be read along the key through
    // every row of the table, where the item's index finds the value's rows alone.
    if (!bFetch && nDeclareRows == CPSQLPrefetch::CURSOR_REST)
        sDeclare.insert(0, "SET LOCAL cursor_tuple_fraction = 1; ");
    const std::string sRun =
        bFetch  ? sFetch
        : bOpen ? CPSQLPrefetch::s_sCloseText(pclPrefetch->sCursorName(m_nStmtNumber)) + "; " + sDeclare
                : sDeclare;
    bool bTaken = false;
    const std::chrono::steady_clock::time_point tSent = std::chrono::steady_clock::now();
    PGresult* pResult = pclPrefetch->pTake(pConn, m_nStmtNumber, sRun.c_str(), &bTaken);
    if (!bTaken) {
        // A cursor the statement no longer reads from (a block of it dropped) is of no use.
        if (bOpen != pclPrefetch->bCursorOpen(m_nStmtNumber)) {
            _CloseOwnCursor(pclPrefetch);
            return false;
        }
        // A cursor declared inside the host's transaction block would end with it, or hold its
        // rows past it; the blocks of a transaction are read as they always were.
        if (!bOpen && !CPSQLPrefetch::s_bIdle(pConn)) return false;
        if (!g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_EXEC, [&] { pResult = __PQexec(pConn, sRun.c_str()); }))
            pResult = nullptr;
    }
    ExecStatusType eStatus = PGRES_FATAL_ERROR;
    int nRows = 0;
    if (pResult != nullptr && (!g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_RESULTSTATUS, [&] {
            eStatus = __PQresultStatus(pResult);
        }) || !g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_NTUPLES, [&] { nRows = __PQntuples(pResult); })))
        eStatus = PGRES_FATAL_ERROR;
    if (eStatus != PGRES_TUPLES_OK) {
        // A declaration that failed took its cursor with it (one implicit transaction); an open
        // cursor whose fetch failed is closed. The block's SELECT then runs as it always did, but
        // for a block the server cancelled: the cancel is the answer, and nothing more is sent. A
        // cursor the server does not find, or a name it finds taken, says that the session under
        // the connection is not the one the cursor was declared on.
        if (CPSQLPrefetch::s_bCancelled(pResult)) {
            _CloseOwnCursor(pclPrefetch);
            m_nQuietBlocks = 0;
            m_pResult = pResult;
            return true;
        }
        if (pResult != nullptr) {
            const char* pszState = nullptr;
            g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_RESULTERRORFIELD,
                        [&] { pszState = __PQresultErrorField(pResult, PG_DIAG_SQLSTATE); });
            if (CPSQLConnection::s_bSessionObjectState(pszState)) pclCnx->NoteSessionChanged();
            g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_CLEAR, [&] { __PQclear(pResult); });
        }
        _CloseOwnCursor(pclPrefetch);
        // A declaration the server refused is not tried at every block; the rest of the rows
        // refused, cursors of the working memory's size serve the browse on.
        if (!bFetch && bRestInstead)
            m_bRestRefused = true;
        else if (!bFetch)
            m_nCursorPatience = 64;
        m_nQuietBlocks = 0;
        return false;
    }
    if (!bFetch) {
        // A declaration sent ahead was counted when its answer was read.
        if (!bTaken) pclPrefetch->CursorDeclared(m_nStmtNumber, sDeclared);
        if (!bOpen) m_nCursorBlocks = 0;
        m_nCursorLeft = nDeclareRows;
        // A cursor declared again for its age did not run out: the browse is no nearer the rest.
        if (!bRenew) m_nCursorsRunOut = bOpen ? m_nCursorsRunOut + 1 : 0;
        m_nQuietBlocks = 0;
        m_nOpenCursorRows = nDeclareRows;
        m_tCursorDeclared = tSent;
        m_dCursorDeclaring = std::chrono::steady_clock::now() - tSent;
    }
    m_nCursorBlocks++;
    m_nCursorLeft = std::max(0L, m_nCursorLeft - nRows);
    // A block short of the count is the last: nothing is left for the cursor to give.
    if (nRows < nBlock) _CloseOwnCursor(pclPrefetch);
    m_pResult = pResult;
    return true;
}

int CPSQLStatementSQL::bRowsHoldOneValue(int nField) {
    if (m_pResult == nullptr || m_llNbRow < 1 || nField < 0 || static_cast<unsigned>(nField) >= m_nNbColumn) return 0;
    const int nLast = static_cast<int>(m_llNbRow - 1);
    const char* pszFirst = nullptr;
    const char* pszLast = nullptr;
    int bNull = 1, nFormat = 1;
    // A text field ends at its terminating zero; a binary one may hold zeros and is not compared.
    if (!g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_GETVALUE, [&] {
            nFormat = __PQfformat(m_pResult, nField);
            bNull = __PQgetisnull(m_pResult, 0, nField) || __PQgetisnull(m_pResult, nLast, nField);
            pszFirst = __PQgetvalue(m_pResult, 0, nField);
            pszLast = __PQgetvalue(m_pResult, nLast, nField);
        }))
        return 0;
    return nFormat == 0 && !bNull && pszFirst != nullptr && pszLast != nullptr && strcmp(pszFirst, pszLast) == 0;
}

void CPSQLStatementSQL::PrefetchNextBlock(int bContinuing, int bOrderIndexed, int bMayKeepToValue, int bKeepsToValue,
                                          int bWithinValue) {
    m_sForeseen.clear();
    m_bAheadPrepared = false;
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    if (pclCnx == nullptr || m_pResult == nullptr || !CPSQLPrefetch::s_bAvailable() || _sLastSQL().empty()) return;
    CPSQLPrefetch* pclPrefetch = pclCnx->pclGetPrefetch();
    m_bOrderWithoutIndex = bOrderIndexed == 0;
    m_bWithinValue = bWithinValue != 0;
    m_nInterruptionsAfterBlock = pclPrefetch->nGetInterruptions();
    // A fresh start of the browse (first, last, a seek; or the first full block after a result
    // that was not one, as when a search found no equal row and goes on past its value) begins a
    // new chain of blocks: a guess that missed in the chain before says nothing about this one.
    const bool bFreshStart = !bContinuing || m_aBlockBefore.empty();
    if (bFreshStart) m_bPrefetchMissed = false;
    // This block's last row foresees the next block's text when the row before it gave this one's.
    // It is kept after a miss too, so that the chain is not taken for a fresh start at the next
    // block: a statement whose guesses miss sends nothing more until its browse starts afresh.
    _ReadLastRow(&m_aBlockLast, &m_bBlockLastBackslash);
    m_bKeepLastRow = true;
    if (bFreshStart) return;
    // The server's way with backslashes changes a quoted literal only when a field holds one: it is
    // asked of the connection then.
    const bool bBackslashEscapes =
        (m_bBlockBeforeBackslash || m_bBlockLastBackslash) && pclCnx->bBackslashEscapesInLiterals() != 0;
    if (!CPSQLPrefetch::s_bNextBlockText(_sLastSQL(), m_aLastSpans, m_aBlockBefore, m_aBlockLast, &m_sForeseen,
                                         bBackslashEscapes, &m_aForeseenSpans))
        return;
    // Nothing goes ahead; the next block runs as any SELECT does (prepared, its shape seen before).
    if (m_bPrefetchMissed) {
        m_sForeseen.clear();
        return;
    }
    // A block that lay wholly within a value of an item whose ties the key breaks (all its rows hold
    // one value, or the row it went on from and its last row hold the same value in the first place
    // the row's values take): the next one keeps to that value, a text of another shape than the
    // one foreseen.
    if (bKeepsToValue) return;
    if (bMayKeepToValue) {
        for (const stNALiteralSpan& st : m_aLastSpans) {
            if (st.nRowField < 0) continue;
            const size_t nField = static_cast<size_t>(st.nRowField);
            if (nField < m_aBlockBefore.size() && nField < m_aBlockLast.size() &&
                m_aBlockBefore[nField] == m_aBlockLast[nField])
                return;
            break;
        }
    }
    PGconn* pConn = _pstGetPGConn();
    const char* pszAhead = m_sForeseen.c_str();
    std::string sFetch;
    long nBlock = 0;
    // Without an index the next block may come from the browse's cursor: its next rows, the next
    // cursor when they ran out, or the first one when the browse went on quietly long enough. The
    // SELECT sent ahead instead would sort the rows once more for nothing.
    if (m_bOrderWithoutIndex && !pclCnx->bSessionChanged() &&
        CPSQLPrefetch::s_bCursorTexts(m_sForeseen, pclPrefetch->sCursorName(m_nStmtNumber), 0, nullptr, &sFetch,
                                      &nBlock)) {
        const bool bOpen = m_nCursorLeft >= 0 && pclPrefetch->bCursorOpen(m_nStmtNumber);
        // The cursor's size is chosen once for the browse, from the rows of the block at hand, when
        // the next block may declare it.
        if (m_nCursorRows == 0 && !bOpen && m_nQuietBlocks + 1 >= m_nCursorPatience && CPSQLPrefetch::s_bIdle(pConn)) {
            m_nCursorRows = pclPrefetch->nCursorRows(pConn, nBlock, _llLongestRowBytes());
            // Too few rows fit: this browse reads no cursor, but for the rows of one value, whose
            // rest each block would read and sort again: its cursor holds the rest of them, read
            // and sorted once.
            if (m_nCursorRows == 0) m_nCursorRows = bWithinValue ? CPSQLPrefetch::CURSOR_REST : -1;
        }
        if (bOpen && m_nCursorLeft > 0) {
            // A cursor that outlived its life is declared again at the next block, not read ahead.
            pszAhead = _bCursorOutlived() ? nullptr : sFetch.c_str();
        } else if (bOpen) {
            // The next cursor is declared when the browse comes to it: a declaration sent ahead
            // would be timed with the host's pause between the blocks, and a cursor declared
            // before a long pause would hold rows older than its life allows. The server's sort
            // dwarfs the host's work on one block, which is all that sending it ahead would hide.
            pszAhead = nullptr;
        } else {
            // The next block may declare the first cursor: its SELECT sent ahead would sort the rows
            // once more for nothing, and a declaration sent ahead would be lost to whatever the host
            // runs first. Nothing goes ahead.
            if (m_nCursorRows > 0 && m_nQuietBlocks + 1 >= m_nCursorPatience) pszAhead = nullptr;
        }
    }
    if (pszAhead == nullptr) return;
    m_bAheadPrepared = pszAhead == m_sForeseen.c_str() && _bSendAheadPrepared(pConn, pclPrefetch);
    if (m_bAheadPrepared || pclPrefetch->bSend(pConn, m_nStmtNumber, pszAhead, pszAhead != m_sForeseen.c_str()))
        m_nAheadStamp = pclCnx->nGetHostOperation();
}

bool CPSQLStatementSQL::_bSendAheadPrepared(PGconn* pConn, CPSQLPrefetch* pclPrefetch) {
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    if (!CPSQLPrefetch::s_bPreparedAvailable() || !CPSQLPreparedStatements::s_bAvailable() ||
        m_aForeseenSpans.empty() || pclPrefetch->bPending() || !CPSQLPrefetch::s_bIdle(pConn))
        return false;
    const size_t nLength = m_sForeseen.size();
    const bool bBackslashEscapes =
        memchr(m_sForeseen.data(), '\\', nLength) != nullptr && pclCnx->bBackslashEscapesInLiterals() != 0;
    if (!m_clAheadSQL.bBuild(m_sForeseen.c_str(), nLength, m_aForeseenSpans.data(), m_aForeseenSpans.size(),
                             bBackslashEscapes))
        return false;
    // A shape the browse ran as text (its block before this one's, as a rule) is prepared now, once
    // for the connection: a block sent ahead as text would be planned afresh every time, which over
    // a table of many partitions costs the server more than reading the block.
    CPSQLPreparedStatements* pclStatements = pclCnx->pclGetPrepared();
    m_sAheadText = m_clAheadSQL.sGetText();
    CPSQLPreparedStatements::stStatement* pst = pclStatements->pstFind(m_sAheadText);
    if (pst == nullptr) pst = pclStatements->pstAddSeen(m_sAheadText);
    if (pst == nullptr || pst->bRefused || pst->bDoubtful) return false;
    if (!pst->bPrepared) {
        PGresult* pResult = nullptr;
        ExecStatusType eStatus = PGRES_FATAL_ERROR;
        if (!g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_PREPARE, [&] {
                pResult =
                    __PQprepare(pConn, pst->sName.c_str(), m_sAheadText.c_str(), m_clAheadSQL.nGetValueNbr(), nullptr);
            }))
            return false;
        g_bPSQLCall(nullptr, FILE_STATEMENT, SITE_RESULTSTATUS, [&] { eStatus = __PQresultStatus(pResult); });
        _Clear(pResult);
        if (eStatus != PGRES_COMMAND_OK) {
            // Outside a transaction block the refusal leaves nothing behind: the shape goes as text.
            pst->bRefused = true;
            return false;
        }
        pst->bPrepared = true;
        pst->nPreparation = CPSQLPreparedStatements::s_nNewPreparation();
        pst->sRows.clear();
        CPSQLPreparedStatements::s_nPrepared++;
    }
    return pclPrefetch->bSendPrepared(pConn, m_nStmtNumber, m_sForeseen.c_str(), pst->sName.c_str(),
                                      m_clAheadSQL.nGetValueNbr(), m_clAheadSQL.papszGetValues());
}

void CPSQLStatementSQL::EndBrowse() {
    m_sForeseen.clear();
    m_nQuietBlocks = 0;
    m_nCursorRows = 0;
    m_bRestRefused = false;
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    if (pclCnx != nullptr) _CloseOwnCursor(pclCnx->pclGetPrefetch());
    m_nCursorLeft = -1;
}

int CPSQLStatementSQL::_bCloseParse() {
    _SettleRowPending();
    _ForgetRowBytes();
    int bOk = 1;
    if (m_bKeepLastRow) {
        m_aBlockBefore.swap(m_aBlockLast);
        std::swap(m_bBlockBeforeBackslash, m_bBlockLastBackslash);
        m_bKeepLastRow = false;
    } else if (m_pResult != nullptr) {
        m_aBlockBefore.clear();
        m_bBlockBeforeBackslash = false;
    }
    const bool bHeld = m_pclResultHold != nullptr && m_pclResultHold->pGetResult() == m_pResult;
    if (m_pclResultHold != nullptr) {
        // Values of its rows read its texts still: the last of them lets it go.
        m_pclResultHold->Release();
        m_pclResultHold = nullptr;
    }
    // The result of a seek's pair whose rows are past the value waits for the SELECT of that part.
    if (m_pResult != nullptr && !bHeld && m_pResult != m_pAfterPart) {
        PGresult* pResult = m_pResult;
        bOk = g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_CLEAR, [&] { __PQclear(pResult); });
    }
    m_pResult = nullptr;
    m_bResultOpen = 0;
    return bOk;
}

// ---------------------------------------------------------------------------------- rows

int CPSQLStatementSQL::bFetch(unsigned) {
    if (m_llNbRow < 1) return 1;
    return _bFetch();
}

int CPSQLStatementSQL::_bFetch() {
    if (m_llCurrentRow + 1 < m_llNbRow) {
        m_llCurrentRow++;
        m_bEnd = 0;
    } else {
        m_bEnd = 1;
    }
    return 1;
}

int CPSQLStatementSQL::bDataSeek(long nRow) {
    m_llCurrentRow = static_cast<int32_t>(nRow - 1);
    return 1;
}

int CPSQLStatementSQL::bGetAffected_rows(unsigned long* pnRows) {
    const char* pszTuples = nullptr;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_CMDTUPLES,
                     [&] { pszTuples = __PQcmdTuples(m_pResult); }))
        return 0;
    unsigned long n = 0;
    for (const char* p = pszTuples; p != nullptr && *p >= '0' && *p <= '9'; p++)
        n = n * 10 + static_cast<unsigned>(*p - '0');
    *pnRows = n;
    return 1;
}

// ---------------------------------------------------------------------------------- values

int CPSQLStatementSQL::bGetValue(CNAConvertVariant* pclValue, unsigned nColumn, unsigned) {
    // The client library answers NULL for a field outside its result: a read there is refused,
    // not taken for a NULL value.
    // The column table of a result read row after row is there already.
    CNAColumnSQL* pclColumn = nColumn < m_nNbColumn && m_pTabColumn != nullptr
                                  ? &m_pTabColumn[nColumn]
                                  : pclGetNAColumnSQL(static_cast<int>(nColumn));
    if (pclColumn == nullptr) return 0;
    if (m_pResult == nullptr || m_bEnd != 0 || m_llCurrentRow < 0 || m_llCurrentRow >= m_llNbRow) {
        g_PSQLAddError(m_pclError, NA_ERRORTYPE_GENERAL, FILE_STATEMENTSQL, SITE_NO_ROW, m_pclConnection,
                       USER_ERROR_NO_ROW, L"");
        return 0;
    }
    const int nRow = static_cast<int>(m_llCurrentRow);
    const int nField = static_cast<int>(nColumn);
    // The client library gives a NULL field as an empty text: a field with a character is not
    // NULL, and only an empty one needs its NULL flag asked.
    const char* pszText = nullptr;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_GETVALUE,
                     [&] { pszText = __PQgetvalue(m_pResult, nRow, nField); }))
        return 0;
    if (pszText == nullptr || *pszText == 0) return _bSetEmptyField(pclValue, pclColumn, nRow, nField);
    // A text that does not convert is told with the type the server sends it as.
    pclValue->SetServerTypeName(pclColumn->m_pszServerTypeName);
    const int bSet = _bSetFieldText(pclValue, pclColumn, pszText);
    pclValue->SetServerTypeName(nullptr);
    return bSet;
}

void CPSQLStatementSQL::_RecordRowCallFault(unsigned nSite) {
    try {
        throw;
    } catch (const CTString& clMissingEntry) {
        g_PSQLRecordFault(m_pclError, PSQL_FILE_STATEMENT, nSite, &clMissingEntry);
    } catch (...) {
        g_PSQLRecordFault(m_pclError, PSQL_FILE_STATEMENT, nSite, nullptr, m_pclConnection);
    }
}

CNARowTextHold* CPSQLStatementSQL::_pclHoldResult() {
    // A hold left from an earlier result is that result's own to let go.
    if (m_pclResultHold != nullptr) m_pclResultHold->Release();
    m_pclResultHold = m_pResult != nullptr ? new (std::nothrow) CPSQLResultHold(m_pResult) : nullptr;
    return m_pclResultHold;
}

CPSQLStatementSQL::eROWTEXT CPSQLStatementSQL::eGetRowText(unsigned nColumn) const {
    const eROWROAD eRoad = eGetRowRoad(nColumn);
    if (eRoad == ROWROAD_PLAIN) return ROWTEXT_PLAIN;
    if (eRoad != ROWROAD_OWN_TYPE || m_pTabColumn[nColumn].m_nFormat != 0) return ROWTEXT_OTHER;
    // _bSetRowFieldText's roads.
    const int nType = m_pTabColumn[nColumn].m_nServerType;
    if (nType == OID_BOOL) return ROWTEXT_BOOL;
    if (_bDateTime(nType) && m_pclConnection->bGetConnectionSQL() == 0) return ROWTEXT_DATETIME;
    // _bSetByteString's: client libraries of 8.x read no hexadecimal form.
    if (_bByteString(nType) && CNAConnectionDescription::m_nClientVersionMajor > 8) return ROWTEXT_BYTES;
    return ROWTEXT_OTHER;
}

int CPSQLStatementSQL::_bSetRowFieldText(CNAConvertVariant* pclValue, const CNAColumnSQL* pclColumn,
                                         const char* pszText) {
    if (pclColumn->m_nFormat == 0) {
        const int nType = pclColumn->m_nServerType;
        if (nType == OID_BOOL) return pclValue->bSetRowBoolDB(CNAConvertVariant::s_bTextToBool(pszText));
        // _bSetDateTime's road for a text that names no infinity (it begins with a digit).
        if (_bDateTime(nType) && pszText[0] >= '0' && pszText[0] <= '9' && m_pclConnection->bGetConnectionSQL() == 0) {
            const size_t nText = strlen(pszText);
            return pclValue->bSetValueDBKeepText(pszText, nText, m_pclConnection->nGetClientCodePage(), pszText, nText);
        }
    }
    return _bSetFieldText(pclValue, pclColumn, pszText);
}

int CPSQLStatementSQL::_bSetEmptyField(CNAConvertVariant* pclValue, const CNAColumnSQL* pclColumn, int nRow,
                                       int nField) {
    int bNull = 0;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_GETISNULL,
                     [&] { bNull = __PQgetisnull(m_pResult, nRow, nField); }))
        return 0;
    if (bNull == 1) {
        pclValue->SetNull();
        return 1;
    }
    return _bSetFieldText(pclValue, pclColumn, "");
}

int CPSQLStatementSQL::_bSetFieldText(CNAConvertVariant* pclValue, const CNAColumnSQL* pclColumn, const char* pszText) {
    // A value sent in binary form is not read: the converter must not keep what an earlier column
    // left in it, so it holds NULL.
    if (pclColumn->m_nFormat != 0) {
        pclValue->SetNull();
        return 1;
    }
    const int nType = pclColumn->m_nServerType;
    if (!s_stSpecialTypes.bContains(nType))
        return pclValue->bSetValueDB(pszText, strlen(pszText), m_pclConnection->nGetClientCodePage());
    if (nType == OID_BOOL) {
        const char* pszBool = CNAConvertVariant::s_bTextToBool(pszText) ? "1" : "0";
        return pclValue->bSetValueDB(pszBool, 1, CODEPAGE_BOOLEAN);
    }
    if (_bByteString(nType)) return _bSetByteString(pclValue, pszText, pclColumn);
    if (_bDateTime(nType)) return _bSetDateTime(pclValue, pszText, nType);
    if (nType == OID_MONEY) {
        const std::string sNumber = _sMoneyNumber(pszText);
        return pclValue->bSetValueDB(sNumber.c_str(), sNumber.size(), m_pclConnection->nGetClientCodePage());
    }
    return pclValue->bSetValueDB(pszText, strlen(pszText), m_pclConnection->nGetClientCodePage());
}

int CPSQLStatementSQL::_bSetByteString(CNAConvertVariant* pclValue, const char* pszText,
                                       const CNAColumnSQL* pclColumn) {
    // Client libraries of 8.x do not read the hexadecimal form that servers of 9.0 and later send.
    if (CNAConnectionDescription::m_nClientVersionMajor <= 8 && pszText[0] == '\\' && pszText[1] == 'x') {
        const long n = static_cast<long>(strlen(pszText)) - 2;
        if (n == 0) return pclValue->bSetValueDB(reinterpret_cast<const unsigned char*>(""), 0);
        auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
        unsigned char* pbyBytes = pclCnx->pUnescapeBytea(m_pclError, pszText + 2, n, pclColumn->m_csTableName.pszGet(),
                                                         pclColumn->m_csName.pszGet());
        if (pbyBytes == nullptr) return 0;
        const int bOk = pclValue->bSetValueDB(pbyBytes, static_cast<unsigned long>(n / 2));
        free(pbyBytes);
        return bOk;
    }
    // The server's hexadecimal form decoded once, into the value itself; the escape form of older
    // servers, and a value held otherwise, through the client library.
    if (pszText[0] == '\\' && pszText[1] == 'x' && pclValue->bPrendValeurDBHexa(pszText + 2, strlen(pszText + 2)))
        return 1;
    unsigned char* pbyBytes = nullptr;
    size_t nLength = 0;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_UNESCAPEBYTEA,
                     [&] { pbyBytes = __PQunescapeBytea(reinterpret_cast<const unsigned char*>(pszText), &nLength); }))
        return 0;
    if (pbyBytes == nullptr) {
        // The client library had no memory for the bytes.
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        return 0;
    }
    const int bOk = pclValue->bSetValueDB(reinterpret_cast<const char*>(pbyBytes), static_cast<unsigned long>(nLength),
                                          m_pclConnection->nGetClientCodePage());
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_FREEMEM, [&] { __PQfreemem(pbyBytes); }))
        return 0;
    return bOk;
}

int CPSQLStatementSQL::_bSetDateTime(CNAConvertVariant* pclValue, const char* pszText, int nType) {
    const char* pszRead = _pszInfinity(pszText, nType);
    if (m_pclConnection->bGetConnectionSQL() == 0) {
        const size_t nText = strlen(pszText);
        // What the host holds may name another value than the server's (microseconds, a zone, an
        // infinity): the server's text is kept to name this one in the SQL written after it.
        return pclValue->bSetValueDBKeepText(pszRead, pszRead == pszText ? nText : strlen(pszRead),
                                             m_pclConnection->nGetClientCodePage(), pszText, nText);
    }
    // The SQL-command functions hand dates and times to the host as their digits alone.
    CTString clText;
    clText.SetANSI(pszRead, m_pclConnection->nGetClientCodePage());
    // A zone west of Greenwich keeps the sign of its offset, as one east of it keeps its '+':
    // without it "-03:30" would read as the digits 0330 following the seconds, another instant.
    const long nMinus = _nZoneOffsetMinus(clText.pszGet(), nType);
    if (nMinus >= 0) {
        CTString clTime, clOffset;
        clTime.Set(clText.pszGet(), static_cast<unsigned long>(nMinus));
        clOffset.Set(clText.pszGet() + nMinus + 1);
        CNAConnectionDescription::s_DateStandardise(&clTime);
        CNAConnectionDescription::s_DateStandardise(&clOffset);
        clTime.Add(L'-');
        clTime.Add(clOffset.pszGet());
        clText.Transfert(clTime);
    } else {
        CNAConnectionDescription::s_DateStandardise(&clText);
    }
    const wchar_t* psz = clText.pszGet() != nullptr ? clText.pszGet() : L"";
    return pclValue->bSetValue(psz, wcslen(psz));
}

// ---------------------------------------------------------------------------------- server errors

int CPSQLStatementSQL::_bInitLastError(unsigned nFile, unsigned nSite) {
    PGconn* pConn = _pstGetPGConn();
    ConnStatusType eStatus = CONNECTION_OK;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_STATUS, [&] { eStatus = __PQstatus(pConn); }))
        return 0;
    const bool bBroken = eStatus == CONNECTION_BAD;
    if (m_pResult == nullptr && bBroken) return _bRecordConnectionLost(nFile, nSite, nullptr);

    const char* pszCode = nullptr;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_RESULTERRORFIELD,
                     [&] { pszCode = __PQresultErrorField(m_pResult, PG_DIAG_SQLSTATE); }))
        return 0;
    snprintf(m_szLastState, sizeof(m_szLastState), "%s", pszCode != nullptr ? pszCode : "");
    const unsigned nCodePage = m_pclConnection != nullptr ? m_pclConnection->nGetClientCodePage() : CODEPAGE_UTF8;
    const wchar_t* pszDataBase = m_pclConnection != nullptr ? m_pclConnection->pszGetServerReached() : nullptr;
    if (pszDataBase == nullptr) pszDataBase = L"";

    if (pszCode == nullptr || *pszCode == 0) {
        // No SQLSTATE: the client library itself refused the statement (the server went away, the
        // connection broke, memory ran out). That is still a failure with a reason to give.
        const char* pszMessage = nullptr;
        if (m_pResult != nullptr && !g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_RESULTERRORMESSAGE,
                                                 [&] { pszMessage = __PQresultErrorMessage(m_pResult); }))
            return 0;
        if (bBroken) return _bRecordConnectionLost(nFile, nSite, pszMessage);
        if (pszMessage != nullptr && *pszMessage != 0) {
            g_PSQLAddError(m_pclError, NA_ERRORTYPE_GENERAL, nFile, nSite, m_pclConnection, USER_ERROR_CONNECTION,
                           pszDataBase);
            if (m_pclError != nullptr) {
                CTString clMessage;
                clMessage.SetANSI(pszMessage, nCodePage);
                m_pclError->AddUserMessageNoFormat(clMessage.pszGet());
                m_pclError->SetDataBaseErrorMessage(clMessage.pszGet());
            }
        } else {
            const int nBefore = _nErrorCount(m_pclError);
            if (m_pclConnection != nullptr) m_pclConnection->bInitError(m_pclError, nFile, nSite);
            if (_nErrorCount(m_pclError) == nBefore)
                g_PSQLAddError(m_pclError, NA_ERRORTYPE_GENERAL, nFile, nSite, m_pclConnection, USER_ERROR_CONNECTION,
                               pszDataBase);
        }
        return 1;
    }

    CTString clCode;
    clCode.SetANSI(pszCode, nCodePage);
    const wchar_t* pszWideCode = clCode.pszGet() != nullptr ? clCode.pszGet() : L"";
    const unsigned nCode = static_cast<unsigned>(wcstoul(pszWideCode, nullptr, 10));
    bool bDigitsOnly = true;
    for (const wchar_t* p = pszWideCode; *p != 0; p++)
        if (*p < L'0' || *p > L'9') bDigitsOnly = false;
    if (bDigitsOnly && nCode == 0) return 1;

    const char* pszMessage = nullptr;
    if (!g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_RESULTERRORMESSAGE,
                     [&] { pszMessage = __PQresultErrorMessage(m_pResult); }))
        return 0;
    if (m_pclError == nullptr) return 1;
    g_PSQLAddError(m_pclError, NA_ERRORTYPE_GENERAL, nFile, nSite, m_pclConnection, USER_ERROR_SERVER, pszDataBase,
                   pszWideCode);
    CTString clMessage;
    if (pszMessage != nullptr) clMessage.SetANSI(pszMessage, nCodePage);
    m_pclError->AddUserMessageNoFormat(clMessage.pszGet());
    m_pclError->SetDataBaseErrorMessage(clMessage.pszGet());
    m_pclError->SetDataBaseErrorCode(nCode);
    if (bBroken) g_PSQLSetErrorType(m_pclError, NA_ERRORTYPE_CONNECTIONLOST);
    return 1;
}

int CPSQLStatementSQL::_bRecordConnectionLost(unsigned nFile, unsigned nSite, const char* pszResultMessage) {
    auto* pclCnx = static_cast<CPSQLConnection*>(m_pclConnection);
    PGconn* pConn = _pstGetPGConn();
    // The connection's message holds the server's last error when it came with the statement, and
    // the client library's own words on the close; a result the library made says only the latter.
    const char* pszLibrary = nullptr;
    if (pConn != nullptr && !g_bPSQLCall(m_pclError, m_pclConnection, FILE_STATEMENT, SITE_ERRORMESSAGE,
                                         [&] { pszLibrary = __PQerrorMessage(pConn); }))
        return 0;
    if (pszLibrary == nullptr || *pszLibrary == 0) pszLibrary = pszResultMessage;
    const unsigned nCodePage = m_pclConnection != nullptr ? m_pclConnection->nGetClientCodePage() : CODEPAGE_UTF8;
    CTString clLibrary;
    if (pszLibrary != nullptr) clLibrary.SetANSI(pszLibrary, nCodePage);
    clLibrary.Trim();
    // The error the server ended the session with while the connection was idle, and its code.
    const wchar_t* pszEnd = pclCnx != nullptr ? pclCnx->pszGetSessionEndMessage() : nullptr;
    const bool bEnd = pszEnd != nullptr && *pszEnd != 0;
    const char* pszState = pclCnx != nullptr ? pclCnx->pszGetSessionEndState() : "";
    if (m_pclError == nullptr) return 1;
    const wchar_t* pszDataBase = m_pclConnection != nullptr ? m_pclConnection->pszGetServerReached() : nullptr;
    if (pszDataBase == nullptr) pszDataBase = L"";
    CTString clState;
    clState.SetANSI(pszState, CODEPAGE_UTF8);
    if (*pszState != 0)
        g_PSQLAddErrorWithText(m_pclError, NA_ERRORTYPE_GENERAL, nFile, nSite, m_pclConnection, USER_ERROR_CONNECTION,
                               MESSAGE_CONNECTION_LOST_STATE, pszDataBase, clState.pszGet());
    else
        g_PSQLAddErrorWithText(m_pclError, NA_ERRORTYPE_GENERAL, nFile, nSite, m_pclConnection, USER_ERROR_CONNECTION,
                               MESSAGE_CONNECTION_LOST, pszDataBase);
    if (bEnd) m_pclError->AddUserMessageNoFormat(pszEnd);
    if (clLibrary.nTaille() != 0) m_pclError->AddUserMessageNoFormat(clLibrary.pszGet());
    m_pclError->SetDataBaseErrorMessage(bEnd ? pszEnd : clLibrary.pszGet());
    if (*pszState != 0) {
        snprintf(m_szLastState, sizeof(m_szLastState), "%s", pszState);
        m_pclError->SetDataBaseErrorCode(static_cast<unsigned>(strtoul(pszState, nullptr, 10)));
    }
    g_PSQLSetErrorType(m_pclError, NA_ERRORTYPE_CONNECTIONLOST);
    return 1;
}
