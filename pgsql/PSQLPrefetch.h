// CPSQLPrefetch: the one statement a connection may have sent ahead of its caller, so that the
// server computes the next block of a browse while the host reads the current one, and the cursors
// the browses along an item without an index read their blocks from.
//
// A block sent ahead is handed only to the statement that sent it, for the very text it sent, and
// only when nothing else ran on the connection since: anything else first reads what is pending, so
// the caller's own statements are never answered from before them. A block of a browse's SELECT is
// then dropped; a block of a browse's cursor is kept for that browse, whose cursor gives its rows as
// they were when it was declared whatever runs meanwhile. Sent only outside a transaction block,
// where a statement that fails leaves nothing behind.
//
// A browse's cursor holds the next rows of the browse sorted once, as many as the server keeps in
// its working memory (never spilled to temporary files, so that a cursor left open while the host
// is idle costs that memory and nothing more); when they run out the browse declares the next one
// from its last row, and so it does when a cursor has served longer than a few times its
// declaration took, so that the rows ahead of a browse are never much older than that. The
// browses' own reads leave each other's cursors open; any other statement
// (a write, a transaction, the host's SQL) closes them all first, and each browse goes on with the
// SELECT of its next block, which sees what ran meanwhile. Each declaration takes a name never
// given before on the connection (the connection's token in it): a fetch finds the very cursor it
// reads, or none, never one left on a server session by another client or by an earlier
// declaration whose close went to another session (behind a pooler).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "native/sql/NALiteralSpan.h"

struct pg_conn;
struct pg_result;

class CPSQLPrefetch {
public:
    CPSQLPrefetch() = default;
    ~CPSQLPrefetch();
    CPSQLPrefetch(const CPSQLPrefetch&) = delete;
    CPSQLPrefetch& operator=(const CPSQLPrefetch&) = delete;

    // Sends pszSQL for the statement numbered nOwner (bCursor: it declares or fetches from the
    // owner's cursor, whose block is kept for it when something else runs first); false (nothing
    // pending) when the connection is in a transaction block, busy, or the client library lacks
    // the asynchronous calls.
    bool bSend(pg_conn* pConn, uint32_t nOwner, const char* pszSQL, bool bCursor = false);
    // The answer to pszSQL of statement nOwner when it was sent ahead (a block kept for nOwner
    // first, then the pending statement): the statement's result (null when the client library
    // gave none), *pbTaken true. Otherwise whatever of nOwner's is kept or pending is dropped (its
    // cursor closed when the block came from it), any other pending statement is settled, and
    // *pbTaken is false: the caller runs its statement itself. A null pszSQL takes nothing.
    pg_result* pTake(pg_conn* pConn, uint32_t nOwner, const char* pszSQL, bool* pbTaken);
    // Finishes whatever is pending, so that the connection is free for another statement and
    // answers for its transaction: a block of a browse's cursor is kept for its browse, any other
    // dropped. Nothing pending: nothing done.
    void Settle(pg_conn* pConn);
    // Reads and drops whatever is pending or kept; a cursor whose block is dropped is closed.
    void Discard(pg_conn* pConn);
    // Forgets what is pending, kept and open without a word to the server (the connection is being
    // closed, and the server drops its cursors with it).
    void Forget();
    bool bPending() const { return m_bPending; }
    uint32_t nGetOwner() const { return m_nOwner; }
    // Whether a block is kept for nOwner.
    bool bKept(uint32_t nOwner) const;
    // Whether the client library has what sending ahead needs.
    static bool s_bAvailable();

    // The SELECT of the block after the current one, foreseen from the current block's: sSQL ran
    // after a row whose fields (as the server wrote them; none for NULL) were aBefore, and holds its
    // literals at the places astSpans gives, each value of that row with the field it was read in.
    // The current block ends on a row whose fields are aLast: each literal of a value of the row
    // becomes the same field of aLast, written as the browse writes it (a number as it stands, or
    // without the zeros of its scale when the literal before had them not; a text between quotes);
    // every other literal, a bound of a filter or a value the host sought, stays as it is. False
    // when the text holds no value of the row, when one of them is not its field of aBefore as the
    // browse writes it, or when a field of aLast cannot take its place (NULL, a word for a number):
    // then nothing is foreseen. The text is only a guess that the statement checks: it is used
    // only when it is exactly the text the browse sends next. bBackslashEscapes: the server reads
    // backslashes in plain literals as escapes, and a text that holds one is written E'...' with its
    // backslashes doubled, as the browse writes it. The text is written into *psNext, whose room
    // serves again; what it holds after false is of no use.
    using Fields = std::vector<std::optional<std::string>>;
    static bool s_bNextBlockText(const std::string& sSQL, const std::vector<stNALiteralSpan>& astSpans,
                                 const Fields& aBefore, const Fields& aLast, std::string* psNext,
                                 bool bBackslashEscapes = false);

    // ------------------------------------------------------------------ the browse cursors
    // The texts that read a browse's blocks from the cursor named sName, from the SELECT of a block
    // (sSelect, which ends with its LIMIT): psDeclare declares the cursor for the SELECT limited to
    // nCursorRows rows (LIMIT ALL for CURSOR_REST) and fetches the first block; psFetch fetches the
    // next one. False when the text does not end with " LIMIT " and a count; *pnBlock is the count.
    // psDeclare may be null (the count and the fetch only).
    static bool s_bCursorTexts(const std::string& sSelect, const std::string& sName, long nCursorRows,
                               std::string* psDeclare, std::string* psFetch, long* pnBlock);
    // The text that closes the cursor named sName.
    static std::string s_sCloseText(const std::string& sName);
    // How many rows a cursor over blocks of nBlock rows holds: as many whole blocks as the server's
    // working memory holds rows of llRowBytes bytes (as the server writes them) while it sorts and
    // keeps them, at most MAX_CURSOR_ROWS; 0 when that is fewer than two blocks, or the working
    // memory cannot be read. The working memory is asked of the server on first need and again after
    // any statement that may have set it.
    long nCursorRows(pg_conn* pConn, long nBlock, int64_t llRowBytes);
    static constexpr long MAX_CURSOR_ROWS = 200000;
    // The count of a cursor over the rest of the rows: its SELECT unlimited.
    static constexpr long CURSOR_REST = std::numeric_limits<long>::max();
    // The cursor of statement nOwner was declared under sName (again, closed first, when it was
    // open); whether it is open, and its name (empty when none is); whether any is.
    void CursorDeclared(uint32_t nOwner, const std::string& sName);
    bool bCursorOpen(uint32_t nOwner) const;
    const std::string& sCursorName(uint32_t nOwner) const;
    bool bAnyCursorOpen() const { return !m_astCursors.empty(); }
    // The server answered a fetch sent ahead that its cursor does not exist, or a declaration that
    // its name is taken: the server session is not the one the cursor was declared on (a pooler
    // between).
    bool bCursorFoundMissing() const { return m_bCursorMissing; }
    // Closes the cursor of nOwner (what is pending read first, a block kept for it dropped);
    // nothing open: nothing done, told inline where no cursor is open and nothing pending.
    void CloseCursor(pg_conn* pConn, uint32_t nOwner) {
        if (!m_astCursors.empty() || m_bPending) _CloseCursor(pConn, nOwner);
    }
    // Closes every cursor.
    void CloseCursors(pg_conn* pConn);
    // A statement that may change what the browses read is about to run (anything but their own
    // reads): every cursor is closed first. The browses count these interruptions: a browse
    // declares its cursor only when none came since its block before.
    void Interrupt(pg_conn* pConn);
    uint64_t nGetInterruptions() const { return m_nInterruptions; }
    // Whether the connection is outside any transaction block and free.
    static bool s_bIdle(pg_conn* pConn);

    // Statements sent ahead, taken, dropped and forgotten with their connection since the process
    // started, and those read off their connection and kept for their browse now (for the tests and
    // the benchmarks: what is sent and none of the others is on its way); browse cursors declared
    // and closed.
    static uint64_t s_nSent;
    static uint64_t s_nTaken;
    static uint64_t s_nDiscarded;
    static uint64_t s_nForgotten;
    static uint64_t s_nKeptNow;
    static uint64_t s_nCursorsDeclared;
    static uint64_t s_nCursorsClosed;

private:
    void _CloseCursor(pg_conn* pConn, uint32_t nOwner);
    // A block of a browse's cursor read off the connection before its browse came to it.
    struct stKept {
        uint32_t nOwner;
        std::string sSQL;
        pg_result* pResult;
    };
    // The last result of the pending statement, as PQexec would have answered it.
    pg_result* _pReadResult(pg_conn* pConn);
    static void _Clear(pg_result* pResult);
    // Drops the block kept for nOwner, if any; true when there was one.
    bool _bDropKept(uint32_t nOwner);
    void _ForgetCursor(uint32_t nOwner);
    // A cursor statement's result: notes a server that finds the cursor missing, or its name taken.
    void _NoteCursorResult(pg_result* pResult);
    // The name a text declares (the last DECLARE of it), for a declaration sent ahead.
    static std::string s_sDeclaredName(const std::string& sSQL);

    bool m_bPending = false;
    uint32_t m_nOwner = 0;
    std::string m_sSQL;
    // The pending statement declares or fetches from its owner's cursor.
    bool m_bPendingCursor = false;
    std::vector<stKept> m_astKept;
    struct stCursor {
        uint32_t nOwner;
        std::string sName;
    };
    std::vector<stCursor> m_astCursors;
    bool m_bCursorMissing = false;
    uint64_t m_nInterruptions = 0;
    // The server's working memory in bytes; -1 unknown.
    int64_t m_llWorkMem = -1;
};
