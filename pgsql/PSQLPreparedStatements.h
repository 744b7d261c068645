// CPSQLPreparedStatements: the statements one connection has prepared on its server, one for each
// shape of SELECT (its text with placeholders), so that a seek of a shape sent before skips the
// server's parse and planning.
//
// A shape is prepared the second time it runs, after a first run as text succeeded: a shape made
// of a value that is no parameter (a type name's literal) never comes twice, and a text the server
// refuses is never prepared. The statements are forgotten with their connection; the server drops
// them with its session, and a new connection prepares them again. A statement the connection
// sent that may have dropped them (DISCARD, DEALLOCATE, in whatever case or place of the text)
// leaves each one in doubt until it runs again outside a transaction block, where a statement
// found missing is prepared again at no cost to the host: inside a block, where a failure would
// abort the host's transaction, a statement in doubt is not used. So is, at its first run in each
// block, any statement: another session may have changed its table since it was prepared (the
// server then refuses to run it); its run as text there tells, and the block holds the table from
// then on against other sessions (a change the session makes itself starts over). The names are
// the driver's own, never given twice in a process, so that no name of the host's SQL and no name
// left in doubt is ever taken again; each carries the connection's token, drawn at random when it
// opened, so that no other client sharing the server session (behind a connection pooler) ever
// runs one of them, nor the connection one of theirs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class CPSQLPreparedStatements {
public:
    struct stStatement {
        std::string sName;
        // Prepared on the server (else only named, to be prepared at its next run).
        bool bPrepared = false;
        // A statement run since on the connection may have dropped it.
        bool bDoubtful = false;
        // The server would not prepare the shape, which ran as text: it keeps running as text.
        bool bRefused = false;
        // The transaction block it was prepared in (0: outside any): behind a pooler, only that
        // block's server session is sure to hold it.
        uint64_t nPreparedBlock = 0;
        // Which preparation it is, never the same twice in a process (0 before the first): the
        // rows of every run of one preparation are described alike, the server refusing a run
        // whose columns would differ from the ones it was prepared with.
        uint64_t nPreparation = 0;
        // The transaction block it last ran in (0: none), and its rows' description (names, types
        // and modifiers, "" until the preparation first ran): inside a block, another session may
        // have changed its table since it was prepared.
        uint64_t nBlock = 0;
        std::string sRows;
    };

    // The statement of the shape, null when there is none.
    CPSQLPreparedStatements() { s_nChanges++; }
    ~CPSQLPreparedStatements() { s_nChanges++; }
    CPSQLPreparedStatements(const CPSQLPreparedStatements&) = delete;
    CPSQLPreparedStatements& operator=(const CPSQLPreparedStatements&) = delete;

    stStatement* pstFind(const std::string& sText);
    // Moved whenever a statement of any connection may have gone (removed, forgotten, its
    // connection made or gone): a statement found before, on the same connection, is still the
    // one pstFind gives while this stays the same.
    static uint64_t s_nGetChanges() { return s_nChanges.load(std::memory_order_relaxed); }
    // The shape ran as text and the server answered it.
    void NoteRanAsText(const std::string& sText);
    // A statement named for a shape that ran as text before, which it is then to be prepared from;
    // null for a shape not seen yet, and when the connection holds as many as it may.
    stStatement* pstAddSeen(const std::string& sText);
    // The shape's statement is dropped from the list (the server no longer has it, or will not).
    void Remove(const std::string& sText);
    // Every statement is in doubt.
    void Doubt();
    // Every statement forgotten (the connection closes).
    void Forget();
    // The connection opened a session: its token goes into every name given from now on.
    void SetSessionToken(const std::string& sToken) { m_sNamePrefix = "kx200pg_prepared_" + sToken + "_"; }
    size_t nGetCount() const { return m_mapStatements.size(); }

    // A text about to run: one that names BEGIN or START may open a transaction block, one that
    // names CHAIN (COMMIT AND CHAIN) opens the next one at once, and one that names ROLLBACK may roll
    // back to a savepoint, which frees the locks taken since: the statements run in the block so far
    // no longer hold their tables. One that names ALTER, CREATE or DROP may change a table on this
    // very session, which no lock of the block keeps out.
    void NoteText(const char* pszSQL);
    uint64_t nGetBlock() const { return m_nBlock; }

    // Whether the text may drop prepared statements: it names DISCARD or DEALLOCATE anywhere.
    static bool s_bMayDropStatements(const char* pszSQL);
    // Whether the client library has the calls that prepare and run a statement.
    static bool s_bAvailable();

    // The most statements a connection holds: the server keeps each one's plan for the session.
    static constexpr size_t MAX_STATEMENTS = 256;
    // Statements prepared and runs of prepared statements since the process started (for the tests
    // and the benchmarks).
    static uint64_t s_nPrepared;
    static uint64_t s_nExecuted;
    // A number for a statement just prepared.
    static uint64_t s_nNewPreparation();

private:
    static std::atomic<uint64_t> s_nChanges;
    std::unordered_map<std::string, stStatement> m_mapStatements;
    std::string m_sNamePrefix = "kx200pg_prepared_";
    uint64_t m_nBlock = 1;
    // The shapes that ran as text lately (their hashes), the oldest replaced first.
    static constexpr size_t SIGHTS = 64;
    size_t m_anSight[SIGHTS] = {};
    size_t m_nNextSight = 0;
    bool _bSeen(size_t nHash) const;
};
