// CPSQLStatementSQL: the SQL-layer statement over the PostgreSQL client library. One PQexec sends
// the text; the whole result stays on the client and the rows are stepped through without asking
// the server again. Each field's text reaches the value converter after PostgreSQL's own
// adjustments: NULL from the NULL flag, booleans as "1" or "0", byte strings unescaped, money as
// the plain number its lc_monetary text stands for, infinite dates as the host's last and first
// ones, the server's own text of each date and time kept by the converter, and dates and times
// stripped of their separators on the connections of the SQL-command functions. A refused
// statement becomes user error 80 with the server's SQLSTATE and message.
#pragma once

#include <chrono>
#include <cstdint>
#include <new>
#include <string>

#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAFunctionTable.h"
#include "native/model/NAConvertVariant.h"
#include "pgsql/NAColumnSQL.h"
#include "pgsql/NAStatementSQL.h"
#include "pgsql/PSQLGuard.h"
#include "pgsql/PSQLPrefetch.h"
#include "pgsql/PSQLPreparedSQL.h"
#include "pgsql/PSQLPreparedStatements.h"
#include "pgsql/PSQLResultHold.h"

// The unit of the statement's client-library calls, and the site of a field's read.
constexpr unsigned PSQL_FILE_STATEMENT = 100;
constexpr unsigned PSQL_SITE_GETVALUE = 15;
constexpr unsigned PSQL_SITE_GETISNULL = 14;

// The server types whose text takes a road of its own (booleans, byte strings, dates and times,
// money), a bit each: most columns are none of them, which one look at a word tells.
constexpr int PSQL_OID_SPECIAL_LAST = 1279;
struct stPSQLSpecialTypes {
    uint64_t a[(PSQL_OID_SPECIAL_LAST + 64) / 64] = {};
    constexpr stPSQLSpecialTypes() {
        for (int n : {16, 17, 22, 702, 703, 704, 790, 1082, 1083, 1114, 1184, 1266})
            a[n / 64] |= uint64_t(1) << (n % 64);
    }
    constexpr bool bContains(int n) const {
        return n >= 0 && n <= PSQL_OID_SPECIAL_LAST && ((a[n / 64] >> (n % 64)) & 1) != 0;
    }
};
inline constexpr stPSQLSpecialTypes g_stPSQLSpecialTypes{};

class CNAStatement;

class CPSQLStatementSQL : public CNAStatementSQL {
public:
    CPSQLStatementSQL(CNAConnectionDescription* pclCnx, CNAError* pclError);
    ~CPSQLStatementSQL() override;

    int bGetAffected_rows(unsigned long* pnRows) override;
    int bFetch(unsigned nFlags) override;
    int bDataSeek(long nRow) override;
    int bGetValue(CNAConvertVariant* pclValue, unsigned nColumn, unsigned nFlags) override;
    using CNAStatementSQL::bGetValue;
    int bReset() override;
    int _bCloseParse() override;
    int _bInitTabNAColumn() override;
    int _bInitLastError(unsigned nFile, unsigned nSite) override;
    // User error 22 of a connection the client library found closed: said lost (it was open), with
    // the error the server ended the session with and its SQLSTATE when they came, then the
    // client library's words (pszResultMessage, a failed result's, when the connection has none).
    int _bRecordConnectionLost(unsigned nFile, unsigned nSite, const char* pszResultMessage);
    int _bExecuteDirect(const char* pszSQL, CTabValParser* pclParameters, NA_WRITEPARSEFLAGS nFlags) override;
    using CNAStatementSQL::_bExecuteDirect;
    void PrefetchNextBlock(int bContinuing, int bOrderIndexed, int bMayKeepToValue, int bKeepsToValue,
                           int bWithinValue) override;
    int bRowsHoldOneValue(int nField) override;
    void EndBrowse() override;
    // Measured once a result, when first asked (a browse's next block, sized by it): the room its
    // longest row takes in the result, its fields' texts with FIELD_ROOM each.
    int64_t llGetMaxRowLength() override;
    // The SELECT runs as a statement prepared on the server for its shape when the connection has
    // one for it (the text ran before), else as text (CPSQLPreparedStatements).
    uint64_t nGetLastIntegerForm() const override { return m_nLastIntegerForm; }
    int nExecuteIntegerForm(uint64_t nForm, int64_t llValue, NA_WRITEPARSEFLAGS nFlags) override;
    int bExecuteSelect(const char* pszSQL, const stNALiteralSpan* pastSpans, size_t nSpans,
                       NA_WRITEPARSEFLAGS nFlags) override;
    // The write runs through the client library's parameters: texts as the client's text, bytes
    // in the column's binary form.
    int bExecuteWithValues(const char* pszSQL, const stNAValueApart* pastValues, size_t nValues,
                           NA_WRITEPARSEFLAGS nFlags) override;

    PGconn* _pstGetPGConn() const;
    // The next row, with no test for an empty result.
    int _bFetch();
    // The SQLSTATE of the server's refusal of the last statement ("" when it gave none).
    const char* pszGetLastState() const { return m_szLastState; }

    // ---- a whole row read into a record (a browse's fill, at every row)
    // Whether a row is current for bGetRowValue; without one, bGetValue reports it.
    bool bRowCurrent() const {
        return m_pResult != nullptr && m_bEnd == 0 && m_llCurrentRow >= 0 && m_llCurrentRow < m_llNbRow;
    }
    // bGetValue(pclValue, nColumn, 0) of the current row, which bRowCurrent found: the row not
    // asked again, the plain fields and the booleans handed to the converter's roads for a whole
    // row, which write a slot of their type in place and take the general road for anything else.
    // Inline: a statement reading a whole row calls it for every column.
    int bGetRowValue(CNAConvertVariant* pclValue, unsigned nColumn) {
        const eROWROAD eRoad = eGetRowRoad(nColumn);
        if (eRoad == ROWROAD_GENERAL) return bGetValue(pclValue, nColumn, 0);
        return bGetRowValue(pclValue, nColumn, eRoad, eRoad == ROWROAD_PLAIN ? nGetRowCodePage() : 0);
    }
    // The road of bGetRowValue for field nColumn of the current result: what the field's format
    // and server type decide, which stays true while the column table keeps its serial
    // (nGetTabColumnSerial); a reader of whole rows asks it once for each result.
    enum eROWROAD : uint8_t {
        ROWROAD_PLAIN,     // plain text, to the converter's road for a whole row
        ROWROAD_OWN_TYPE,  // a type of its own or a binary field (_bSetRowFieldText)
        ROWROAD_GENERAL,   // outside the result or no column table: bGetValue
    };
    eROWROAD eGetRowRoad(unsigned nColumn) const {
        if (nColumn >= m_nNbColumn || m_pTabColumn == nullptr) return ROWROAD_GENERAL;
        const CNAColumnSQL& clColumn = m_pTabColumn[nColumn];
        return clColumn.m_nFormat == 0 && !g_stPSQLSpecialTypes.bContains(clColumn.m_nServerType) ? ROWROAD_PLAIN
                                                                                                  : ROWROAD_OWN_TYPE;
    }
    // The current result, held for the values that read its texts later (a reference is theirs to
    // take); null without one. The statement's own reference goes when the result is closed.
    CNARowTextHold* pclHoldResult() {
        if (m_pclResultHold != nullptr && m_pclResultHold->pGetResult() == m_pResult) return m_pclResultHold;
        return _pclHoldResult();
    }
    // What the text of field nColumn of the current result is to a writer of whole rows that
    // writes the common kinds straight into their record slots, as the roads of bGetRowValue would
    // write them: the plain road's text, a boolean's, a date or time's that keeps its server's text
    // (digits first: another text takes the general road), a byte string's (its hexadecimal form,
    // "\x" first, which the client library in use reads), or another (bGetRowValue's). True for
    // the column table while it keeps its serial.
    enum eROWTEXT : uint8_t { ROWTEXT_PLAIN, ROWTEXT_BOOL, ROWTEXT_DATETIME, ROWTEXT_BYTES, ROWTEXT_OTHER };
    eROWTEXT eGetRowText(unsigned nColumn) const;
    // The client code page the plain road reads with (the connection's, asked once for a row).
    unsigned nGetRowCodePage() const { return m_pclConnection != nullptr ? m_pclConnection->nGetClientCodePage() : 0; }
    // bGetRowValue with the road eGetRowRoad(nColumn) gave for the current column table and the
    // code page nGetRowCodePage gave for the row (only the plain road reads it).
    int bGetRowValue(CNAConvertVariant* pclValue, unsigned nColumn, eROWROAD eRoad, unsigned nCodePage) {
        if (eRoad == ROWROAD_GENERAL) return bGetValue(pclValue, nColumn, 0);
        const char* pszText = nullptr;
        if (!bGetRowText(nColumn, &pszText)) return 0;
        return bSetRowText(pclValue, nColumn, pszText, eRoad, nCodePage);
    }
    // The current row's result and number, taken once by a reader of a whole row for bGetRowTextAt,
    // while nothing but the row's texts is asked of the statement.
    struct stRowPlace {
        PGresult* pResult;
        int nRow;
    };
    stRowPlace stGetRowPlace() const { return {m_pResult, static_cast<int>(m_llCurrentRow)}; }
    // Where the statement stands among the rows of its result, taken and put back around a read
    // of another row of the same result (a row read again for a record's original).
    struct stRowStand {
        int64_t llRow;
        uint32_t bEnd;
    };
    stRowStand stGetRowStand() const { return {m_llCurrentRow, m_bEnd}; }
    void StandOn(const stRowStand& st) {
        m_llCurrentRow = st.llRow;
        m_bEnd = st.bEnd;
    }
    // ---- the rows' bytes counted by the fill, for the longest row (llGetMaxRowLength)
    // Once a statement's longest row was asked, the rows of its later results that the fill reads
    // by its plan, in turn from the first, are counted there from the lengths the writers find:
    // the longest row's walk then reads only the rows after the last one counted. Whether the
    // current row is the next to count, for a plan of a result of nFields fields.
    bool bCountsRowBytes(unsigned nFields) const {
        return m_bCountRowBytes && m_llCurrentRow == m_llCountedRows && nFields == m_nNbColumn &&
               (m_llCountedRows == 0 || m_pResult == m_pCountedResult);
    }
    // The bytes of the row at stPlace, every field of the result counted once (negative: not
    // known, the row is left to the walk).
    void NoteRowBytes(const stRowPlace& stPlace, int64_t llBytes) {
        if (llBytes < 0 || stPlace.pResult != m_pResult || stPlace.nRow != m_llCountedRows ||
            (m_llCountedRows != 0 && m_pCountedResult != m_pResult))
            return;
        m_pCountedResult = m_pResult;
        m_llCountedRows++;
        if (llBytes > m_llCountedLongest) m_llCountedLongest = llBytes;
    }
    // Field nColumn's bytes in the row at stPlace as the longest row's walk counts them (0 outside
    // the result's fields); -1 when the call faulted.
    int64_t llRowFieldBytes(const stRowPlace& stPlace, unsigned nColumn);
    // The statement (null: none) whose record's original waits for a row of this result: it is
    // settled before the result goes.
    void NoteRowPendingFor(CNAStatement* pclStatement) { m_pclRowPendingFor = pclStatement; }
    // The text of field nColumn of the row stPlace was taken for, as the client library gives it
    // (false when the call faulted, which is recorded). (g_bPSQLCall's guard, the fault told apart
    // in its handler: the call, made for every field of every row, keeps nothing aside for a fault.)
    bool bGetRowTextAt(const stRowPlace& stPlace, unsigned nColumn, const char** ppszText) {
        try {
            *ppszText = __PQgetvalue(stPlace.pResult, stPlace.nRow, static_cast<int>(nColumn));
            return true;
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            _RecordRowCallFault(PSQL_SITE_GETVALUE);
        }
        return false;
    }
    // The two halves of bGetRowValue's plain and own-type roads: the text of field nColumn of the
    // current row, and that text into the converter (bSetRowText).
    bool bGetRowText(unsigned nColumn, const char** ppszText) {
        return bGetRowTextAt(stGetRowPlace(), nColumn, ppszText);
    }
    // Whether field nColumn of the current row, whose text bGetRowText gave empty, is NULL: 1 NULL,
    // 0 an empty text, -1 when the call faulted (recorded, as bSetRowText's question records it).
    int nRowFieldNull(unsigned nColumn) {
        const int nRow = static_cast<int>(m_llCurrentRow);
        const int nField = static_cast<int>(nColumn);
        int bNull = 0;
        if (!g_bPSQLCall(m_pclError, m_pclConnection, PSQL_FILE_STATEMENT, PSQL_SITE_GETISNULL,
                         [&] { bNull = __PQgetisnull(m_pResult, nRow, nField); }))
            return -1;
        return bNull == 1 ? 1 : 0;
    }
    int bSetRowText(CNAConvertVariant* pclValue, unsigned nColumn, const char* pszText, eROWROAD eRoad,
                    unsigned nCodePage) {
        if (pszText == nullptr || *pszText == 0)
            return _bSetEmptyField(pclValue, &m_pTabColumn[nColumn], static_cast<int>(m_llCurrentRow),
                                   static_cast<int>(nColumn));
        // A text that does not convert is told with the type the server sends it as.
        pclValue->SetServerTypeName(m_pTabColumn[nColumn].m_pszServerTypeName);
        const int bSet = eRoad == ROWROAD_PLAIN ? pclValue->bSetRowValueDB(pszText, nCodePage)
                                                : _bSetRowFieldText(pclValue, &m_pTabColumn[nColumn], pszText);
        pclValue->SetServerTypeName(nullptr);
        return bSet;
    }

    // The shortest life of a browse's cursor (below); the tests that count declarations lengthen
    // it, so that a slow machine does not declare cursors again under them.
    static constexpr std::chrono::seconds CURSOR_LIFE_FLOOR{1};
    static std::chrono::steady_clock::duration s_dCursorLifeFloor;

private:
    // The fault being handled, caught around the client library's call at site nSite for the
    // current row, recorded as g_bPSQLCall records it. Called from the handler only.
    void _RecordRowCallFault(unsigned nSite);
    // pclHoldResult's first call for the current result.
    CNARowTextHold* _pclHoldResult();
    // What a block sent ahead or a browse's cursor left for this text is settled (pszSQL null: a
    // text no browse foresaw); true when it gave the answer (m_pResult).
    bool _bSettleSentAhead(PGconn* pConn, const char* pszSQL);
    // The block foreseen (m_sForeseen) sent ahead as the statement the connection prepared for its
    // shape, prepared first when the shape ran before as text; false when it cannot go so.
    bool _bSendAheadPrepared(PGconn* pConn, CPSQLPrefetch* pclPrefetch);
    // Whether the answer of a block sent ahead prepared holds its rows.
    static bool _bPreparedAheadAnswered(PGresult* pResult);
    // Whether the two SELECTs differ in the count of their LIMIT alone.
    static bool s_bSameButLimit(const std::string& sA, const char* pszB);
    // The result just run (m_pResult) read: its column table, or the server's refusal of pszSQL
    // (null: the text of form m_nRunTextForm with the integer m_llRunTextInteger).
    int _bReadRunResult(const char* pszSQL, NA_WRITEPARSEFLAGS nFlags);
    // Ends the copy a text started (COPY FROM STDIN, COPY TO STDOUT), whose rows these calls neither
    // give nor take, and records why it failed; always 0.
    int _bEndCopy(const char* pszSQL, bool bCopyIn, NA_WRITEPARSEFLAGS nFlags);
    // The text of the latest run, for the foresight of the next block, written now when that run
    // wrote none; empty when it is not kept.
    const std::string& _sLastSQL();
    // A prepared run's result read as the run of pszSQL, whose literals stand where pastSpans says
    // (the next block is foreseen from them); bHasPart: a seek's pair, whose last column tells each
    // row's part and is no column of the table.
    int _bReadPreparedRun(PGresult* pResult, uint64_t nPreparation, const char* pszSQL,
                          const stNALiteralSpan* pastSpans, size_t nSpans, bool bHasPart, NA_WRITEPARSEFLAGS nFlags);
    // The cancel of a run of the integer form nForm with llValue as its answer, reported as the
    // server's error of that text; always 0.
    int _bReadCancel(PGresult* pResult, uint64_t nForm, int64_t llValue, NA_WRITEPARSEFLAGS nFlags);
    int _bExecuteSelect(const char* pszSQL, const stNALiteralSpan* pastSpans, size_t nSpans, NA_WRITEPARSEFLAGS nFlags);
    // Its roads once the shape is known: its first run in a transaction block, as text; its run
    // prepared, preparing the shape first when the server has none (false: the run ended there,
    // *pbResult its answer), and again once when the server dropped it.
    int _bRunFirstInBlockAsText(const char* pszSQL, NA_WRITEPARSEFLAGS nFlags,
                                CPSQLPreparedStatements::stStatement* pst);
    int _bRunPrepared(PGconn* pConn, const char* pszSQL, NA_WRITEPARSEFLAGS nFlags,
                      CPSQLPreparedStatements::stStatement* pst, bool bIdle);
    bool _bPrepareShape(PGconn* pConn, const char* pszSQL, NA_WRITEPARSEFLAGS nFlags,
                        CPSQLPreparedStatements::stStatement* pst, bool bIdle, int* pbResult);
    // A run refused outside a transaction block (pResult cleared): a statement the host's SQL
    // dropped is to be prepared again (true); one whose table changed is dropped; one the server
    // does not have for any other reason tells that the session is another than the one it was
    // prepared on, where nothing more is prepared (false: the text answers).
    bool _bForgetRefusedPreparation(PGconn* pConn, PGresult* pResult, CPSQLPreparedStatements::stStatement* pst);
    // The SQLSTATE of a result (null when it has none).
    static const char* _pszState(PGresult* pResult);
    // The server refused, inside a transaction block, a statement of the driver's own as missing or
    // its name as taken (a refusal already recorded as the host's error): the session under the
    // connection changed since the statement was prepared, the host's transaction is cancelled,
    // and the error says so.
    void _SessionChangedInBlock(const std::string& sName);
    // Whether a prepared statement's refusal is worth running the text outside a transaction
    // block, for the server's own words on it.
    bool _bRefusalWorthTextRun(PGresult* pResult);
    static void _Clear(PGresult* pResult);
    // The rows' columns as the server described them: names, types, modifiers and formats.
    std::string _sRowsDescription() const;
    // bGetRowValue's road for a field of a type of its own (or in binary form): a boolean into a
    // boolean value, a date-time into a date-time slot in place; any other as bGetValue reads it.
    int _bSetRowFieldText(CNAConvertVariant* pclValue, const CNAColumnSQL* pclColumn, const char* pszText);
    // A field the client library gave as an empty text: NULL when its flag says so, else the
    // empty text read as any other.
    int _bSetEmptyField(CNAConvertVariant* pclValue, const CNAColumnSQL* pclColumn, int nRow, int nField);
    // A field's text (not NULL) into the converter by the column's format and type.
    int _bSetFieldText(CNAConvertVariant* pclValue, const CNAColumnSQL* pclColumn, const char* pszText);
    int _bSetByteString(CNAConvertVariant* pclValue, const char* pszText, const CNAColumnSQL* pclColumn);
    int _bSetDateTime(CNAConvertVariant* pclValue, const char* pszText, int nType);

    // ---- a seek and the rows past its value in one SELECT
    // Runs the pair of the equal form m_nPairEqualForm and the form past the value
    // m_nPairAfterForm with llValue as one prepared SELECT (CPSQLPreparedSQL::s_bSeekPairText):
    // the equal form's result, as it would have come, and when it is empty the other's, kept for
    // its run (_bTakeAfterPart). -1 when the pair cannot run that way (the caller runs the equal
    // form alone), else as nExecuteIntegerForm.
    int _nExecuteSeekPair(int64_t llValue, NA_WRITEPARSEFLAGS nFlags);
    // The run of pszSQL (its literal at the places pastSpans gives) answered by the part kept past
    // the value, when pszSQL is the very text that part stands for and nothing but this seek ran
    // on the connection since: true, *pbResult the run's answer. Otherwise the part goes (false).
    bool _bTakeAfterPart(const char* pszSQL, const stNALiteralSpan* pastSpans, size_t nSpans, NA_WRITEPARSEFLAGS nFlags,
                         int* pbResult);
    // The part kept past the value goes, and with it the pair that made it, which its seeks do not
    // run: a result cleared unless it is the current one, which its closing clears.
    void _DropAfterPart();
    // A run of integer form nForm that read rows (bRead): an equal form that came back empty and
    // the form that followed it in the same operation of the host make the pair run as one from
    // then on.
    void _NoteSeekRun(uint64_t nForm, int bRead);
    // The prepared statement sName run with llValue, in binary, as its one parameter: its result
    // and status; false, the error recorded and nothing to clear, when libpq could not be called.
    bool _bExecIntegerPrepared(PGconn* pConn, const std::string& sName, int64_t llValue, PGresult** ppResult,
                               ExecStatusType* peStatus);

    // The column table of the result that goes is kept aside for the next result.
    void _KeepColumnTable();
    // The kept table serves again when the result's columns are the very ones it describes (names,
    // formats, types and modifiers, in the same code page).
    bool _bTakeKeptColumnTable(int nColumns, unsigned nCodePage);

    // The fields of a result's last row, as the server wrote them; whether one holds a backslash.
    void _ReadLastRow(CPSQLPrefetch::Fields* paFields, bool* pbBackslash);
    // The bytes of the result's longest row as the server wrote it; -1 when a field cannot be read.
    int64_t _llLongestRowBytes();
    // The room a field takes in a result beside its text: its terminator and the client library's
    // entry of its length and place.
    static constexpr int64_t FIELD_ROOM = 17;
    // Runs pszSQL, the block foreseen of a browse along an item without an index, from the
    // statement's cursor: the next rows of the one open, the next cursor when its rows ran out, or
    // the first one when nothing but reads ran on the connection since the block before and no
    // transaction block is open. False, with nothing left behind on the server, when it cannot:
    // the caller runs pszSQL itself.
    bool _bRunFromCursor(CPSQLPrefetch* pclPrefetch, const char* pszSQL);
    // The statement's cursor, and what it sent ahead or kept from it, goes.
    void _CloseOwnCursor(CPSQLPrefetch* pclPrefetch);
    // The rows of the cursor declared next in place of the open one, whose rows ran out too.
    long _nNextCursorRows() const {
        return m_nCursorsRunOut + 1 >= CURSORS_BEFORE_REST && !m_bRestRefused ? CPSQLPrefetch::CURSOR_REST
                                                                              : m_nCursorRows;
    }
    // A browse that read through this many cursors reads the table to its end, as a report does:
    // each cursor scans the whole table to sort the rows it keeps, so one cursor a working memory
    // of rows would make a browse of N rows read N * N / (rows a cursor) rows, hours for ten
    // million. The rest of the rows sorted once costs about what these scans cost already (a sort
    // that outgrows the working memory writes and reads the rows once more), so the browse pays at
    // most about twice what it would have paid knowing its length from the start; a host that
    // reads a few blocks and idles keeps no temporary file on the server.
    static constexpr unsigned CURSORS_BEFORE_REST = 8;
    // A cursor gives the rows as they stood when it was declared, and another session's writes to
    // the rows ahead go unseen while the browse reads from it. Once it has served for longer than
    // CURSOR_LIFE_FACTOR times what its declaration took, and at least s_dCursorLifeFloor, the
    // browse declares it again from its place: the rows ahead are never older than that, and the
    // declarations made again cost at most about a quarter of the time the browse spends reading.
    static constexpr int CURSOR_LIFE_FACTOR = 4;
    // Whether the open cursor has outlived that life.
    bool _bCursorOutlived() const;

    // Every field bReset sets already stands as it leaves it, nothing kept to let go: a reset would
    // change nothing (a kept seek's run follows the close that reset the statement).
    bool _bStandsReset() const {
        return m_pResult == nullptr && m_pclResultHold == nullptr && !m_bKeepLastRow && m_bResultOpen == 0 &&
               m_llNbRow == -1 && m_llCurrentRow == -1 && m_nNbColumn == 0 && m_pTabColumn == nullptr &&
               m_nTabColumnSerial == 0 && m_bEnd == 1 && m_llMaxRowLength == 0;
    }

    // The row pending is settled before the result or its column table goes.
    void _SettleRowPending();
    CNAStatement* m_pclRowPendingFor = nullptr;
    PGresult* m_pResult = nullptr;
    // m_pResult held for values that read it later (pclHoldResult), which then frees it.
    CPSQLResultHold* m_pclResultHold = nullptr;
    // The prepared form of the latest SELECT run through bExecuteSelect (its room serves again).
    CPSQLPreparedSQL m_clPreparedSQL;
    // Its number when bExecuteSelect made it of the latest text it ran and its value is an integer
    // (see nGetLastIntegerForm); the text of a run of it with another integer.
    uint64_t m_nLastIntegerForm = 0;
    std::string m_sIntegerSQL;
    // The forms whose texts m_sIntegerSQL and m_sAfterPartSQL hold (bTextWithInteger's pnHeldForm).
    uint64_t m_nIntegerSQLForm = 0;
    uint64_t m_nAfterPartSQLForm = 0;
    // The prepared statement nExecuteIntegerForm found last for the text of a form, on that
    // connection's statements, while their changes stood at that count (form 0: none kept).
    uint64_t m_nFoundForm = 0;
    const CPSQLPreparedStatements* m_pclFoundIn = nullptr;
    uint64_t m_nFoundChanges = 0;
    CPSQLPreparedStatements::stStatement* m_pstFound = nullptr;
    // The column table of the latest result described, once that result went: a statement runs
    // the same SELECT shape again and again (the next block, the next seek), whose description
    // needs neither the names converted nor the table allocated again. The server's names of the
    // columns of the table (current or kept), each ended by a zero, and their code page.
    CNAColumnSQL* m_pKeptColumns = nullptr;
    uint32_t m_nKeptColumns = 0;
    uint64_t m_nKeptColumnsSerial = 0;
    // The preparations (the last two) whose runs the current table and the kept one describe (0:
    // none), and the one of the run being read (0: a text): a seek that finds nothing runs two
    // statements of the same columns in turn.
    uint64_t m_anTabPreparations[2] = {};
    uint64_t m_anKeptPreparations[2] = {};
    uint64_t m_nRunPreparation = 0;
    std::string m_sColumnNames;
    unsigned m_nColumnNamesCodePage = 0;
    // Sending blocks ahead: the text of the latest run; whether its last row is to be kept when its
    // result closes; the kept row of the block before the current one; set when a block sent
    // ahead was not the one the browse asked for, which stops sending ahead for this statement
    // until its browse starts afresh.
    // A run of a form with an integer alone writes no text: the form and the integer stand for it
    // (m_nLastTextForm, m_llLastTextInteger) until a reader asks for it (_sLastSQL), which most
    // runs never have (a seek's block is seldom full).
    std::string m_sLastSQL;
    uint64_t m_nLastTextForm = 0;
    int64_t m_llLastTextInteger = 0;
    // The form whose text with another integer m_sLastSQL holds (bTextWithInteger's pnHeldForm).
    uint64_t m_nLastSQLHeldForm = 0;
    // The places of its literals, and the row's fields those of the row it went on from hold (a
    // SELECT run with its values apart); the places of the SELECT being run, or the form and the
    // integer of a run that writes no text (pszSQL null).
    std::vector<stNALiteralSpan> m_aLastSpans;
    const stNALiteralSpan* m_pastRunSpans = nullptr;
    size_t m_nRunSpans = 0;
    uint64_t m_nRunTextForm = 0;
    int64_t m_llRunTextInteger = 0;
    bool m_bKeepLastRow = false;
    char m_szLastState[6] = {};
    CPSQLPrefetch::Fields m_aBlockBefore;
    CPSQLPrefetch::Fields m_aBlockLast;
    bool m_bBlockBeforeBackslash = false;
    bool m_bBlockLastBackslash = false;
    bool m_bPrefetchMissed = false;
    // The next block's text foreseen after the latest full block; whether its order has no index,
    // and the connection's count of interruptions then (statements that close the cursors).
    std::string m_sForeseen;
    // The places of its literals; its prepared form, and whether it went ahead so (the prepared
    // text it went as).
    std::vector<stNALiteralSpan> m_aForeseenSpans;
    CPSQLPreparedSQL m_clAheadSQL;
    bool m_bAheadPrepared = false;
    std::string m_sAheadText;
    bool m_bOrderWithoutIndex = false;
    // The next block keeps to the value of the block before (its cursor holds the rest of the value).
    bool m_bWithinValue = false;
    uint64_t m_nInterruptionsAfterBlock = 0;
    // A cursor holds the rows the server keeps in its working memory (m_nCursorRows, chosen once a
    // browse): declaring it sorts the rows as the SELECT of one block does, and it is declared once
    // the browse has read as many foreseen blocks in a row with nothing but reads between as the
    // patience asks. The patience doubles each time a cursor of the statement was closed by
    // something else before it served enough blocks to pay for itself, so that a host that
    // interrupts its browse often does not pay for cursors it hardly reads; a cursor that paid for
    // itself brings it back to one. m_nCursorLeft: the rows the statement's cursor has still to
    // give, -1 when it has none. m_nCursorsRunOut: the cursors of the browse whose rows ran out one
    // after the other before the open one; once CURSORS_BEFORE_REST ran out, the next holds the
    // rest of the rows, unless the server refused it once in the browse (its temporary files past
    // the administrator's limit, say): the browse then reads on from cursors of the same size.
    unsigned m_nQuietBlocks = 0;
    unsigned m_nCursorPatience = 1;
    unsigned m_nCursorBlocks = 0;
    long m_nCursorRows = 0;
    long m_nCursorLeft = -1;
    unsigned m_nCursorsRunOut = 0;
    bool m_bRestRefused = false;
    // The open cursor: its rows when declared (CURSOR_REST for the rest of the rows), when its
    // declaration was sent and how long the server took to answer it. Declarations are never sent
    // ahead, so that the time is the server's and not the host's between two blocks.
    long m_nOpenCursorRows = 0;
    std::chrono::steady_clock::time_point m_tCursorDeclared{};
    std::chrono::steady_clock::duration m_dCursorDeclaring{};
    // A seek and the rows past its value: the equal form that came back empty in the host's
    // operation m_nMissedOperation; the pair of forms run as one (0: none) and its text; the result
    // of the pair whose rows are past the value (the equal part having none), with the text it
    // answers and where that text's literal stands, the host's operation and the connection's
    // count of interruptions when it came, and its preparation; set while a pair's result is read,
    // whose last column tells the part and is no column of the table.
    uint64_t m_nMissedForm = 0;
    uint64_t m_nMissedOperation = 0;
    uint64_t m_nPairEqualForm = 0;
    uint64_t m_nPairAfterForm = 0;
    std::string m_sPairSQL;
    PGresult* m_pAfterPart = nullptr;
    std::string m_sAfterPartSQL;
    uint64_t m_nAfterPartOperation = 0;
    uint64_t m_nAfterPartInterruptions = 0;
    uint64_t m_nAfterPartPreparation = 0;
    bool m_bRunHasPart = false;
    // The rows of m_pCountedResult the fill counted, from its first (bCountsRowBytes), and the
    // longest of them; asked once a longest row was (m_bCountRowBytes).
    bool m_bCountRowBytes = false;
    const PGresult* m_pCountedResult = nullptr;
    int64_t m_llCountedRows = 0;
    int64_t m_llCountedLongest = 0;
    void _ForgetRowBytes() {
        m_pCountedResult = nullptr;
        m_llCountedRows = 0;
        m_llCountedLongest = 0;
    }
};
