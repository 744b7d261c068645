// CStressThread: one thread of a host that works on the driver beside others, each with a session
// of its own on the one driver object (its contexts and its host connection description, which
// names either the connection all threads share or one of its own). It browses the stress table
// both ways and along an item without an index, seeks, counts, adds, modifies and deletes rows of
// its own (and only those) in and out of transactions, and now and then makes a driver call and a
// table call fail on purpose to read their errors while the other threads work.
//
// Each thread keeps the rows it owns as it was told they are: a row takes its new state when the
// driver reported the write done (at the commit, inside a transaction), and may hold either state
// when the driver could not tell (a failure after the server went away). Once the run is over,
// bCheckStored compares them with what the server holds, through a session of the client library.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/StandInConnectionDescription.h"
#include "host/StandInContext.h"
#include "tools/kxhost/DriverHost.h"

namespace pgtest {
class CPgSession;
}

// What the threads of a run do, and where.
struct stStressPlan {
    // The table (made by the test: id integer primary key, owner integer, val integer, note
    // varchar) and its rows that no thread changes: ids 1 to nBaseRows, owner 0, val = id * 7 % 1000.
    std::wstring wsTable;
    int nBaseRows = 0;
    // The libpq connection text the sessions describe.
    std::string sConnect;
    // One connection of the driver for all threads, else one each.
    bool bSharedConnection = false;
    // Transactions, and whether they may end with a rollback (not on a shared connection, where
    // a thread's rollback would undo the other threads' work done in its transaction).
    bool bTransactions = true;
    bool bRollbacks = true;
};

// The phases of a run, which the test moves on and every thread follows.
enum eSTRESSPHASE : int {
    STRESS_RUN = 0,
    // The server was stopped under the threads: failures are expected, but each must say why.
    STRESS_SERVER_LOST = 1,
    // The server is back: each thread closes and opens its connection again, then runs as before.
    STRESS_RECONNECT = 2,
    STRESS_STOP = 3,
};

class CStressThread {
public:
    CStressThread(int nThread, const CDriverHost& clLoaded, const stStressPlan& stPlan);
    CStressThread(const CStressThread&) = delete;
    CStressThread& operator=(const CStressThread&) = delete;

    // The thread's body: opens its table, works until the phase says stop, and closes its session
    // (tables, contexts, connection).
    void Run(const std::atomic<int>& nPhase);

    // Operations done so far (the watchdog's measure of progress).
    uint64_t nProgress() const { return m_nProgress.load(std::memory_order_relaxed); }
    // What went wrong: an operation that failed where it should not have, an error without a
    // reason, a read that did not give what the thread knows.
    const std::vector<std::string>& asFailures() const { return m_asFailures; }
    // Failures after the server went away, each with a clear reason; and the operations that
    // succeeded after the connection was opened again.
    // (Both read while the thread runs, by the run that waits for them.)
    long nFailuresWhileLost() const { return m_nFailuresWhileLost.load(std::memory_order_relaxed); }
    long nDoneAfterReconnect() const { return m_nDoneAfterReconnect.load(std::memory_order_relaxed); }
    long nErrorsRead() const { return m_nErrorsRead; }
    // The reasons the failures gave while the server was away, each once.
    const std::string& sLostReasons() const { return m_sLostReasons; }
    std::string sCounts() const;

    // Compares the rows the thread owns with the server's (failures added to asFailures).
    void CheckStored(pgtest::CPgSession* pclSession);

private:
    // The states a row of the thread may be in on the server: absent (nullopt) or its val.
    typedef std::set<std::optional<int>> RowStates;
    struct stPending {
        int nId;
        std::optional<int> oVal;
        bool bReported;
    };

    bool _bOpen();
    void _Work(const std::atomic<int>& nPhase);
    void _Step(int nPhase);
    void _Reconnect();

    // The operations; each false when it failed.
    bool _bBrowse(const wchar_t* pszItem, bool bForward);
    bool _bSeekBase();
    bool _bSeekOwn();
    bool _bCount();
    bool _bAdd();
    bool _bModify();
    bool _bDelete();
    bool _bChangeOwnRow(std::optional<int> oVal);
    bool _bTransaction();
    void _ProbeErrors();

    // The row of that id made current by a seek; false when the seek failed (bFound says whether a
    // row was found).
    bool _bSeek(int nId, bool* pbFound);
    // The current record's id and val.
    bool _bCurrent(int* pnId, int* pnVal);
    // Writes id, owner, val and note into the current record and adds or modifies it.
    bool _bWriteRecord(int nId, int nVal, bool bAdd);
    bool _bDeleteCurrent();

    // What the thread now knows of a row (the transaction's pending change first).
    RowStates _Known(int nId) const;
    void _Record(int nId, std::optional<int> oVal, bool bDone);
    int _nPickOwnRow(bool bExisting);

    // A failure of an operation: with the server away, counted when its error says why; otherwise
    // a failure of the run. The error is read as the host reads it.
    void _Failed(const std::string& sOperation, bool bTableError);
    void _Fail(const std::string& sWhat);
    std::string _sTableError();
    std::string _sDriverError();

    int m_nThread;
    const stStressPlan m_stPlan;
    CDriverHost m_clSession;
    stHostTable* m_pstTable = nullptr;
    size_t m_nItemId = 0, m_nItemOwner = 0, m_nItemVal = 0, m_nItemNote = 0;
    // A context that never opens the table and a connection the driver never met: the calls that
    // fail on purpose.
    standin::CStandInContext m_clStranger;
    standin::CStandInConnectionDescription m_clUnknownConnection;

    std::mt19937 m_clRandom;
    int m_nPhase = STRESS_RUN;
    std::map<int, RowStates> m_mapRows;
    int m_nNextId;
    bool m_bInTransaction = false;
    std::vector<stPending> m_aPending;

    std::atomic<uint64_t> m_nProgress{0};
    std::vector<std::string> m_asFailures;
    std::atomic<long> m_nFailuresWhileLost{0};
    std::atomic<long> m_nDoneAfterReconnect{0};
    long m_nErrorsRead = 0;
    std::string m_sLostReasons;
    std::map<std::string, long> m_mapDone;
};
