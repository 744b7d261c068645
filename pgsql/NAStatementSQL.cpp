// The SQL-layer statement: construction and references, running a text with or without a table of
// parameter values, the column table, values into variants, rows as text, the single-value query,
// reset, and the error and dump of a refused query.
#include "pgsql/NAStatementSQL.h"

#include <cwchar>
#include <new>

#include "core/TStringConcatAW.h"
#include "core/XYString.h"
#include "core/XYStringConcat.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/ServerTextNul.h"
#include "native/sql/NACommand.h"
#include "pgsql/NAColumnSQL.h"
#include "pgsql/PSQLGuard.h"
#include "pgsql/TabValParser.h"
#include "variant/Any.h"

// Shared by every statement of the process. Each constructor pre-increments it, so the first
// statement is numbered 1 and no statement is ever given 0.
unsigned CNAStatementSQL::m_gnStmtGenerator = 0;

namespace {

// FILE_STATEMENTSQL and the SITE_ values go to g_PSQLAddError and NA_RefuseTextOutsideCodePage as
// the place an error was raised. The USER_ERROR_ values go with them as the error raised there.
constexpr unsigned FILE_STATEMENTSQL = 50;
constexpr unsigned SITE_NO_COLUMN = 1;
constexpr unsigned SITE_NO_ROW = 3;
constexpr unsigned USER_ERROR_NO_ROW = 7;
constexpr unsigned USER_ERROR_NO_COLUMN = 50;
// A text the client code page cannot carry whole (the character named by its own text).
constexpr unsigned SITE_NOT_IN_CODE_PAGE = 4;
constexpr unsigned SITE_VALUE_NOT_IN_CODE_PAGE = 5;
constexpr unsigned USER_ERROR_NOT_IN_CODE_PAGE = 77;
// The user message added after the code-page error. It is formatted with the character as a
// one-character text, its number and the client code page.
constexpr unsigned MESSAGE_SQL_CODE_PAGE = 25900;

// The query text kept in the dump of a refused query.
constexpr long DUMP_MAX_CHARACTERS = 5000;
// The debug message that heads every dump, formatted with the database, the default database and
// the user name. The query text follows it as a message of its own.
constexpr unsigned MESSAGE_QUERY_DUMP = 28588;

// Lets a null text from the connection go into the formatted messages as an empty one.
const wchar_t* _pszOrEmpty(const wchar_t* psz) {
    return psz != nullptr ? psz : L"";
}

// The text of a wide text value (16 or 110); null for NULL or any other value.
const wchar_t* _pszText(const CAny* pclValue) {
    // NULL is tested first, so a NULL value never reaches nGetPCWSTR.
    if (pclValue->bIsNull()) return nullptr;
    const wchar_t* psz = nullptr;
    // A value that cannot give a wide text pointer answers null, so callers treat it like NULL.
    if (pclValue->pclGetValeur()->nGetPCWSTR(&psz) != VQERR_OK) return nullptr;
    return psz;
}

// The variant becomes a non-NULL shared wide text holding the given one.
void _SetDSTRW(CAny* pclOut, const CXYString<wchar_t>& clText) {
    // The type is set before SetValue writes into the value object. Clearing the flags afterwards
    // makes even an empty text a non-NULL value.
    pclOut->__SetType(VQTYPE_DSTRW, 0);
    pclOut->pclGetValeur()->SetValue(&clText);
    pclOut->ClearFlags(VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
}

// The variant becomes a non-NULL wide text value with its own copy of the text.
void _SetPSTRW(CAny* pclOut, const wchar_t* psz) {
    // The same order as _SetDSTRW, for a value that keeps its own copy rather than a shared text.
    pclOut->__SetType(VQTYPE_PSTRW, 0);
    pclOut->pclGetValeur()->SetValue(psz);
    pclOut->ClearFlags(VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
}

}  // namespace

CNAStatementSQL::CNAStatementSQL(CNAConnectionDescription* pclCnx, CNAError* pclError)
    : m_pclError(pclError), m_pclConnection(pclCnx), m_nStmtNumber(++m_gnStmtGenerator) {
    // Both references taken here are given back in the destructor, so the error object and
    // connection stay alive as long as the statement does.
    if (m_pclError != nullptr) m_pclError->AddRef();
    if (m_pclConnection != nullptr) m_pclConnection->AddRef();
}

CNAStatementSQL::~CNAStatementSQL() {
    // The converter and the column table go before the connection and error object they were made
    // with.
    if (m_pclVariant != nullptr) m_pclVariant->nRelease();
    _DeleteTabColumn();
    if (m_pclConnection != nullptr) m_pclConnection->nRelease();
    if (m_pclError != nullptr) m_pclError->nRelease();
}

void CNAStatementSQL::_DeleteTabColumn() {
    // The pointer and serial are reset with the table, so a second call deletes nothing and both
    // describe no columns.
    delete[] m_pTabColumn;
    m_pTabColumn = nullptr;
    m_nTabColumnSerial = 0;
}

// ---------------------------------------------------------------------------------- hooks
// The client library's statement overrides these; here they fail.

int CNAStatementSQL::bPrepareSQL(CTStringConcatAW*) {
    return 0;
}
int CNAStatementSQL::bExecutePreparedQuery(NA_WRITEPARSEFLAGS) {
    return 0;
}
int CNAStatementSQL::bGetAffected_rows(unsigned long*) {
    return 0;
}
int CNAStatementSQL::bFetch(unsigned) {
    return 0;
}
int CNAStatementSQL::bDataSeek(long) {
    return 0;
}
int CNAStatementSQL::bGetValue(CNAConvertVariant*, unsigned, unsigned) {
    return 0;
}
// While this answers 0, pclGetNAColumnSQL answers null for every column, so names and types are
// unavailable.
int CNAStatementSQL::_bInitTabNAColumn() {
    return 0;
}
// With this base version, every text path ends in failure, after the code-page and conversion
// checks above it have run.
int CNAStatementSQL::_bExecuteDirect(const char*, CTabValParser*, NA_WRITEPARSEFLAGS) {
    return 0;
}

void CNAStatementSQL::PrefetchNextBlock(int, int, int, int, int) {}

void CNAStatementSQL::EndBrowse() {}

// ---------------------------------------------------------------------------------- running a text

int CNAStatementSQL::bExecuteDirect(const wchar_t* pszSQL, CTabValParser* pclParameters, NA_WRITEPARSEFLAGS nFlags) {
    // bReset runs first, so the previous result is gone even when this run fails. Without
    // parameters, the text goes straight to the wide path.
    if (!bReset()) return 0;
    if (pclParameters == nullptr) return _bExecuteDirect(pszSQL, nullptr, nFlags);

    // Without a connection, both code pages fall back to the same fixed value used throughout this
    // file.
    const unsigned nClientCodePage = m_pclConnection != nullptr ? m_pclConnection->nGetClientCodePage() : 65001;
    const unsigned nCodePage = m_pclConnection != nullptr ? m_pclConnection->nGetCodePage() : 65001;
    CTStringConcatAW clSQL(nClientCodePage, nCodePage);
    const wchar_t* psz = pszSQL != nullptr ? pszSQL : L"";
    const long nTextLength = static_cast<long>(wcslen(psz));
    // The text is written into a builder of the client code page, which would change what it cannot carry.
    if (!_bTextSendable(psz, nTextLength, nFlags)) return 0;
    // How much of the host's text has been copied or covered by a placeholder so far.
    long nRead = 0;
    const int nCount = pclParameters->nGetNbValue();
    for (int i = 0; i < nCount; i++) {
        CAny clValue;
        int nPosition = 0, nLength = 0;
        // A value that cannot be read, such as a file that does not load, stops the run before
        // anything is sent.
        if (!_bGetParameter(&clValue, &nPosition, &nLength, pclParameters, i)) return 0;
        // The host's positions are held to the text: a placeholder said to lie outside it never
        // makes the text be read beyond its end, and no part of the text is sent twice.
        long nStart = nPosition < 0 ? 0 : (nPosition > nTextLength ? nTextLength : nPosition);
        // Example: in a 30-character text, a placeholder at 10 of length 3 gives nStart 10 and
        // nEnd 13. Characters 0 to 9 are copied, nRead becomes 13, then the literal follows. A
        // second placeholder given at 8 copies nothing, since 8 is below nRead, and its literal
        // follows the first one. A negative length inserts the literal without covering any text.
        long nEnd = nLength < 0 ? nStart : nStart + nLength;
        if (nEnd > nTextLength) nEnd = nTextLength;
        if (nStart > nRead) clSQL.Add(psz + nRead, nStart - nRead);
        if (nEnd > nRead) nRead = nEnd;
        if (!_bAddParameter(&clSQL, static_cast<unsigned>(i), &clValue)) return 0;
    }
    // The tail after the last placeholder. With no parameters at all, this is the whole text.
    if (nRead < nTextLength) clSQL.Add(psz + nRead, nTextLength - nRead);
    // The builder overload refuses a text in which a piece was lost.
    return _bExecuteDirect(&clSQL, pclParameters, nFlags);
}

int CNAStatementSQL::bExecuteSelect(const char* pszSQL, const stNALiteralSpan*, size_t, NA_WRITEPARSEFLAGS nFlags) {
    // The spans and their count are not used. The byte text runs with bReadsRows set.
    return bExecuteDirect(pszSQL, nFlags, true);
}

// Runs nothing and always answers failure.
int CNAStatementSQL::bExecuteWithValues(const char*, const stNAValueApart*, size_t, NA_WRITEPARSEFLAGS) {
    return 0;
}

int CNAStatementSQL::bExecuteDirect(const char* pszSQL, NA_WRITEPARSEFLAGS nFlags, bool bReadsRows) {
    if (!bReset()) return 0;
    // The flag is set only for this run and cleared afterwards, whether the run succeeded or not,
    // so a later run never inherits it.
    m_bReadsRows = bReadsRows;
    const int bResult = _bExecuteDirect(pszSQL, nullptr, nFlags);
    m_bReadsRows = false;
    return bResult;
}

int CNAStatementSQL::_bExecuteDirect(CTStringConcatAW* pclSQL, CTabValParser* pclParameters,
                                     NA_WRITEPARSEFLAGS nFlags) {
    // A text that lost a piece on the way is never sent.
    if (pclSQL->bModeWide()) {
        const wchar_t* psz = pclSQL->pszGetW();
        if (pclSQL->bIsInError()) {
            if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
            return 0;
        }
        return _bExecuteDirect(psz, pclParameters, nFlags);
    }
    // In byte mode, the builder already holds client-code-page bytes, which are passed on without
    // another conversion.
    const char* psz = pclSQL->pszGetA();
    if (pclSQL->bIsInError()) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        return 0;
    }
    return _bExecuteDirect(psz, pclParameters, nFlags);
}

int CNAStatementSQL::_bExecuteDirect(const wchar_t* pszSQL, CTabValParser* pclParameters, NA_WRITEPARSEFLAGS nFlags) {
    // A connection that speaks wide text only cannot run text through this layer.
    if (m_pclConnection == nullptr || m_pclConnection->nGetClientCodePage() == CTStringConcatAW::s_nCodePageWide)
        return 0;
    // The byte copy of the text in the client code page, handed to the byte overload.
    CXYString<char> clSQL;
    const long nLength = pszSQL != nullptr ? static_cast<long>(wcslen(pszSQL)) : 0;
    // Checked before conversion, so a character with no byte in the code page never becomes '?' on
    // its way to the server.
    if (!_bTextSendable(pszSQL, nLength, nFlags)) return 0;
    // Any nonzero answer from the conversion is reported as lack of memory, and nothing is sent.
    if (nLength != 0 && clSQL.__nConversion(pszSQL, static_cast<int>(nLength), 0,
                                            static_cast<int>(m_pclConnection->nGetClientCodePage()), 0, nullptr) != 0) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        return 0;
    }
    return _bExecuteDirect(clSQL.pszGet(), pclParameters, nFlags);
}

int CNAStatementSQL::_bTextSendable(const wchar_t* pszSQL, long nLength, NA_WRITEPARSEFLAGS nFlags) {
    // A character the client code page has no byte for would reach the server as '?': the server
    // would run another statement than the host's, on other rows or with other values.
    const unsigned nCodePage = m_pclConnection != nullptr ? m_pclConnection->nGetClientCodePage() : 65001;
    const uint32_t nChar = NA_nCharOutsideCodePage(pszSQL, static_cast<unsigned long>(nLength), nCodePage);
    // NA_nCharOutsideCodePage answers 0 when every character has a byte; otherwise it answers the
    // first character that has none.
    if (nChar == 0) return 1;
    // Without an error object, the text is refused silently.
    if (m_pclError == nullptr) return 0;
    const wchar_t* pszDataBase = m_pclConnection != nullptr ? m_pclConnection->pszGetDataBase() : nullptr;
    const wchar_t* pszDefault = m_pclConnection != nullptr ? m_pclConnection->pszGetDefaultDataBase() : nullptr;
    const wchar_t* pszName = m_pclConnection != nullptr ? m_pclConnection->pszGetLogicalConnectionName() : nullptr;
    // The error names the database, the default database and the logical connection name, each
    // empty when unknown.
    g_PSQLAddError(m_pclError, NA_ERRORTYPE_GENERAL, FILE_STATEMENTSQL, SITE_NOT_IN_CODE_PAGE, m_pclConnection,
                   USER_ERROR_NOT_IN_CODE_PAGE, _pszOrEmpty(pszDataBase), _pszOrEmpty(pszDefault),
                   _pszOrEmpty(pszName));
    // The character becomes a terminated one-character text for the message.
    const wchar_t szChar[2] = {static_cast<wchar_t>(nChar), 0};
    m_pclError->AddUserMessage(MESSAGE_SQL_CODE_PAGE, szChar, nChar,
                               m_pclConnection != nullptr ? m_pclConnection->nGetClientCodePage() : 0u);
    // Dumped as the host wrote it: in the code page, the character named would be lost there too.
    CTStringConcatAW clSQL(CTStringConcatAW::s_nCodePageWide,
                           m_pclConnection != nullptr ? m_pclConnection->nGetCodePage() : 65001);
    // At most DUMP_MAX_CHARACTERS of the text are kept, as in every other dump.
    if (pszSQL != nullptr) clSQL.Add(pszSQL, nLength < DUMP_MAX_CHARACTERS ? nLength : DUMP_MAX_CHARACTERS);
    _DumpQueryInError(&clSQL, nFlags);
    return 0;
}

// ---------------------------------------------------------------------------------- parameters

int CNAStatementSQL::_bGetParameter(CAny* pclValue, int* pnPosition, int* pnLength, CTabValParser* pclParameters,
                                    int i) {
    *pnPosition = pclParameters->nGetPosition(i);
    *pnLength = pclParameters->nGetLength(i);
    // A missing entry leaves the value as the caller constructed it.
    const CAny* pclEntry = pclParameters->pclGetValue(i);
    if (pclEntry != nullptr) *pclValue = *pclEntry;
    const unsigned dwFlags = pclParameters->dwGetFlags(i);
    // Without FLAG_FILE, the value itself is the parameter.
    if ((dwFlags & CTabValParser::FLAG_FILE) == 0) return 1;
    // The value names a file whose content is the parameter.
    CXYString<wchar_t> clFileName;
    // The file name is the text form of the entry. With no entry, it stays empty.
    if (pclEntry != nullptr) pclEntry->__nFillString(clFileName, nullptr);
    // FLAG_FILE_TEXT loads the file as text; otherwise, its content is loaded as binary.
    const int bBinary = (dwFlags & CTabValParser::FLAG_FILE_TEXT) != 0 ? 0 : 1;
    // gbLoadFile puts the file's content into the value and reports its own failures through the
    // error object.
    return CNAVariant::gbLoadFile(pclValue, clFileName.pszGet(), m_pclError, bBinary);
}

int CNAStatementSQL::_bAddParameter(CTStringConcatAW* pclSQL, unsigned, const CAny* pclValue) {
    // Without a connection, there are no code pages to write the literal in, so the parameter is
    // refused.
    if (m_pclConnection == nullptr) return 0;
    // A value the client code page cannot carry would be stored or compared as '?'.
    const unsigned nCodePage = m_pclConnection->nGetClientCodePage();
    // The value is checked before it is turned into SQL, so a literal never carries '?' in place
    // of a character.
    if (const uint32_t nChar = NA_nCharOutsideCodePage(pclValue, nCodePage)) {
        NA_RefuseTextOutsideCodePage(m_pclError, m_pclConnection, nullptr, nullptr, nChar, nCodePage, FILE_STATEMENTSQL,
                                     SITE_VALUE_NOT_IN_CODE_PAGE);
        return 0;
    }
    // The literal is built in the connection's own code pages, like the query builder.
    CTStringConcatAW clLiteral(m_pclConnection->nGetClientCodePage(), m_pclConnection->nGetCodePage());
    if (!m_pclConnection->bConvertValueToString(m_pclError, &clLiteral, pclValue, static_cast<eNA_ITEMTYPE>(0),
                                                static_cast<eNA_ITEMTYPE>(0)))
        return 0;
    // A negative value after "-" or after an operator that would take its sign stays a value.
    if (CNACommand::s_bLiteralJoinsText(pclSQL, &clLiteral)) pclSQL->AddStrCte(L" ", 1);
    // When the query builder is wide, or its code page differs from the literal's, the literal
    // goes in as wide text and the builder converts it. Otherwise, its bytes are copied as they
    // are, with their code page.
    if (pclSQL->bModeWide() || pclSQL->nGetCodePage() != clLiteral.nGetCodePage()) {
        const wchar_t* psz = clLiteral.pszGetW();
        pclSQL->Add(psz, static_cast<long>(clLiteral.nGetLongueurW()));
    } else {
        const char* psz = clLiteral.pszGetA();
        pclSQL->Add(psz, static_cast<long>(clLiteral.nGetLongueurA()), clLiteral.nGetCodePage());
    }
    // A literal that could not be written whole must not be sent in part.
    if (clLiteral.bIsInError()) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------- columns

CNAColumnSQL* CNAStatementSQL::pclGetNAColumnSQL(int n) {
    // The unsigned cast also rejects a negative n: -1 becomes larger than any column count.
    if (static_cast<unsigned>(n) >= m_nNbColumn) {
        g_PSQLAddError(m_pclError, NA_ERRORTYPE_GENERAL, FILE_STATEMENTSQL, SITE_NO_COLUMN, m_pclConnection,
                       USER_ERROR_NO_COLUMN, n, static_cast<int>(m_nNbColumn));
        return nullptr;
    }
    // The column table is built on the first column access. The second test covers an init that
    // answers success without making a table.
    if (m_pTabColumn == nullptr && !_bInitTabNAColumn()) return nullptr;
    if (m_pTabColumn == nullptr) return nullptr;
    return &m_pTabColumn[n];
}

eNA_ITEMTYPE CNAStatementSQL::_eGetColumnType(unsigned n) {
    CNAColumnSQL* pcl = pclGetNAColumnSQL(static_cast<int>(n));
    // A missing column gives type 0. pclGetNAColumnSQL has already recorded the error.
    return pcl != nullptr ? pcl->m_eItemType : static_cast<eNA_ITEMTYPE>(0);
}

const wchar_t* CNAStatementSQL::_pszGetColumnName(unsigned n) {
    CNAColumnSQL* pcl = pclGetNAColumnSQL(static_cast<int>(n));
    // Null only for a missing column. A column without a name gives an empty text, so callers can
    // tell the two apart.
    return pcl != nullptr ? _pszOrEmpty(pcl->m_csName.pszGet()) : nullptr;
}

int CNAStatementSQL::bGetColumnNbr(int* pnColumns, unsigned) {
    *pnColumns = static_cast<int>(m_nNbColumn);
    return 1;
}

int CNAStatementSQL::bGetColumnName(CAny* pclName, unsigned nColumn, unsigned) {
    const wchar_t* pszName = _pszGetColumnName(nColumn);
    if (pszName == nullptr) return 0;
    _SetPSTRW(pclName, pszName);
    return 1;
}

int CNAStatementSQL::bGetColumnList(CAny* pclList, unsigned) {
    CXYString<wchar_t> clList;
    // The names are joined by "\r\n", and the variant is rewritten after each one. On a failure it
    // holds the names read so far. With no columns, it is left untouched.
    for (unsigned i = 0; i < m_nNbColumn; i++) {
        const wchar_t* pszName = _pszGetColumnName(i);
        if (pszName == nullptr) return 0;
        if (i > 0) clList.nConcat(L"\r\n", 2);
        clList.nConcat(pszName);
        _SetDSTRW(pclList, clList);
    }
    return 1;
}

// ---------------------------------------------------------------------------------- values

CNAConvertVariant* CNAStatementSQL::_pclGetVariant() {
    // The converter is made once per statement and kept. The reference taken below is the one the
    // destructor gives back.
    if (m_pclVariant == nullptr) {
        // The driver object makes the converters of the process (its factory records a failure).
        if (CNADriver::s_pclDriver != nullptr)
            m_pclVariant = CNADriver::s_pclDriver->pclAllocVariant(m_pclError, m_pclConnection);
        if (m_pclVariant == nullptr) {
            // The memory error is raised only when there is no driver object; a failing factory
            // records its own error.
            if (CNADriver::s_pclDriver == nullptr && m_pclError != nullptr)
                m_pclError->SetErrorNoMemory(m_pclConnection);
            return nullptr;
        }
        m_pclVariant->AddRef();
    }
    return m_pclVariant;
}

int CNAStatementSQL::bGetValue(CAny* pclValue, unsigned nColumn, unsigned nFlags) {
    CNAConvertVariant* pclVariant = _pclGetVariant();
    if (pclVariant == nullptr) return 0;
    // Reset to shared wide text on each call, so the column comes back as text whatever its type.
    pclVariant->InitTypeVariantAny(VQTYPE_DSTRW, 0);
    // The hook fills the converter, and the converter then writes its value into the caller's
    // variant.
    if (!bGetValue(pclVariant, nColumn, nFlags)) return 0;
    return pclVariant->bGetValue(pclValue);
}

int CNAStatementSQL::bGetBLOBValue(CAny* pclValue, unsigned nColumn, unsigned nFlags) {
    CNAConvertVariant* pclVariant = _pclGetVariant();
    if (pclVariant == nullptr) return 0;
    // Binary type, so a BLOB column comes back as raw bytes.
    pclVariant->InitTypeVariantAny(VQTYPE_BIN, 0);
    if (!bGetValue(pclVariant, nColumn, nFlags)) return 0;
    return pclVariant->bGetValue(pclValue);
}

int CNAStatementSQL::bGetRow(CXYStringConcat<wchar_t>* pclRow, const wchar_t* pszSeparator, int n, unsigned nFlags) {
    // m_bEnd is 1 after bReset until a fetch finds a row, so asking for a row without one is an
    // error.
    if (m_bEnd != 0) {
        g_PSQLAddError(m_pclError, NA_ERRORTYPE_GENERAL, FILE_STATEMENTSQL, SITE_NO_ROW, m_pclConnection,
                       USER_ERROR_NO_ROW, L"");
        return 0;
    }
    // The row is emptied only after the check, so on the no-row error the text keeps what it held.
    pclRow->Vide();
    unsigned nColumns = m_nNbColumn;
    // Example: with 5 columns, n=3 takes 3, while n=0 or n=9 takes all 5.
    if (n > 0 && static_cast<unsigned>(n) < nColumns) nColumns = static_cast<unsigned>(n);
    CNAConvertVariant* pclVariant = _pclGetVariant();
    if (pclVariant == nullptr) return 0;
    pclVariant->InitTypeVariantAny(VQTYPE_DSTRW, 0);
    // An empty separator counts as none.
    const bool bSeparator = pszSeparator != nullptr && *pszSeparator != 0;
    for (unsigned i = 0; i < nColumns; i++) {
        // A failing column returns with the columns before it already in the row.
        if (!bGetValue(pclVariant, i, nFlags)) return 0;
        if (i > 0 && bSeparator) pclRow->Add(pszSeparator);
        const wchar_t* pszValue = _pszText(pclVariant->pclGetValue());
        // NULL and empty values add no text, but the separator before them is still written, so
        // the columns keep their places.
        if (pszValue != nullptr && *pszValue != 0) pclRow->Add(pszValue);
    }
    return 1;
}

int CNAStatementSQL::bGetRow(CAny* pclRow, const wchar_t* pszSeparator, int n, unsigned nFlags) {
    CXYStringConcat<wchar_t> clRow(1024);
    const int bOk = bGetRow(&clRow, pszSeparator, n, nFlags);
    // The variant is set even on failure, with the partial or empty row.
    _SetPSTRW(pclRow, clRow.pszGet());
    return bOk;
}

int CNAStatementSQL::bGetRequestedValue(CAny* pclValue, int nColumn, const wchar_t* pszSQL) {
    // The single-value query runs without parameters.
    int bOk = bExecuteDirect(pszSQL, nullptr, 0);
    if (bOk) {
        bOk = bFetch(0);
        // The value is read only when the fetch found a row. Otherwise, bOk stays as bFetch
        // answered and the variant is untouched.
        if (bOk && m_bEnd == 0) bOk = bGetValue(pclValue, static_cast<unsigned>(nColumn), 0);
    }
    // The statement is reset whatever happened, so it holds no result afterwards; bReset always
    // answers 1 and does not change bOk.
    bReset();
    return bOk;
}

// ---------------------------------------------------------------------------------- state

int CNAStatementSQL::bReset() {
    _bCloseParse();
    // Both row counts at -1 and m_bEnd at 1 leave the statement with no current row.
    m_llNbRow = -1;
    m_llCurrentRow = -1;
    m_nNbColumn = 0;
    _DeleteTabColumn();
    m_bEnd = 1;
    m_llMaxRowLength = 0;
    return 1;
}

int CNAStatementSQL::_bCloseParse() {
    // Only the flag is cleared, and the call always answers 1.
    m_bResultOpen = 0;
    return 1;
}

int CNAStatementSQL::bGetStmtLastError(INAError** ppiError) {
    *ppiError = m_pclError;
    return 1;
}

void CNAStatementSQL::ResetLastError() {
    if (m_pclError != nullptr) m_pclError->Reset();
}

// ---------------------------------------------------------------------------------- errors

int CNAStatementSQL::_bInitLastError(unsigned nFile, unsigned nSite) {
    // Without a connection, nothing is recorded and success is reported.
    if (m_pclConnection == nullptr) return 1;
    return m_pclConnection->bInitError(m_pclError, nFile, nSite);
}

void CNAStatementSQL::_InitExecuteError(unsigned nFile, unsigned nSite, const wchar_t* pszSQL, long nLength,
                                        unsigned nFlags) {
    // The answer of _bInitLastError is not used; the dump always follows.
    _bInitLastError(nFile, nSite);
    _DumpQueryInError(pszSQL, nLength, nFlags);
}

void CNAStatementSQL::_DumpQueryInError(const wchar_t* pszSQL, long nLength, unsigned nFlags) {
    const unsigned nClientCodePage = m_pclConnection != nullptr ? m_pclConnection->nGetClientCodePage() : 65001;
    const unsigned nCodePage = m_pclConnection != nullptr ? m_pclConnection->nGetCodePage() : 65001;
    CTStringConcatAW clSQL(nClientCodePage, nCodePage);
    if (pszSQL != nullptr) {
        // A negative length means the text is read up to its terminator.
        if (nLength < 0) nLength = static_cast<long>(wcslen(pszSQL));
        clSQL.Add(pszSQL, nLength < DUMP_MAX_CHARACTERS ? nLength : DUMP_MAX_CHARACTERS);
    }
    _DumpQueryInError(&clSQL, nFlags);
}

void CNAStatementSQL::_DumpQueryInError(const char* pszSQL, long nLength, unsigned nFlags) {
    const unsigned nClientCodePage = m_pclConnection != nullptr ? m_pclConnection->nGetClientCodePage() : 65001;
    const unsigned nCodePage = m_pclConnection != nullptr ? m_pclConnection->nGetCodePage() : 65001;
    CTStringConcatAW clSQL(nClientCodePage, nCodePage);
    if (pszSQL != nullptr) {
        // At most 5000 characters of the text read in the client code page.
        CTString clText;
        // -1 asks SetANSIEx to read the byte text up to its terminator.
        clText.SetANSIEx(pszSQL, nLength < 0 ? -1 : static_cast<int>(nLength), nClientCodePage);
        const long n = clText.nTaille();
        clSQL.Add(clText.pszGet(), n < DUMP_MAX_CHARACTERS ? n : DUMP_MAX_CHARACTERS);
    }
    _DumpQueryInError(&clSQL, nFlags);
}

void CNAStatementSQL::_DumpQueryInError(CTStringConcatAW* pclSQL, unsigned) {
    // Without an error object, there is nowhere to put the dump.
    if (m_pclError == nullptr) return;
    const wchar_t* pszDataBase = nullptr;
    const wchar_t* pszDefaultDataBase = nullptr;
    const wchar_t* pszUser = nullptr;
    if (m_pclConnection != nullptr) {
        pszDataBase = m_pclConnection->pszGetDataBase();
        pszDefaultDataBase = m_pclConnection->pszGetDefaultDataBaseEx();
        pszUser = m_pclConnection->pszGetUserName();
    }
    m_pclError->AddDebugMessage(MESSAGE_QUERY_DUMP, _pszOrEmpty(pszDataBase), _pszOrEmpty(pszDefaultDataBase),
                                _pszOrEmpty(pszUser));
    // The query text follows the heading as a message of its own, taken in wide form whichever
    // mode the builder is in.
    m_pclError->AddDebugMessageNoFormat(pclSQL->pszGetW());
}
