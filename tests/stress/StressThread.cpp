/*
 * Runs one host thread's share of the driver stress test: the test's thread constructs each
 * CStressThread and then calls Run on its own thread, which steps through weighted random reads,
 * writes, transactions and error probes on one table until the shared phase says stop. Each write
 * of the thread's own rows is recorded in m_mapRows as the set of states the row may now have,
 * with writes inside a transaction held in m_aPending until it ends. Once the run has ended,
 * CheckStored compares those sets with what the server holds for the thread's owner number.
 * Failures go through _Failed, which spares reasoned errors while the server is away, or straight
 * to _Fail, and the test reports them.
 */
#include "tests/stress/StressThread.h"

#include <algorithm>
#include <thread>

#include "core/XError.h"
#include "native/model/NAYFRecord.h"
#include "tests/support/PgSession.h"
#include "tools/kxhost/HostValueText.h"
#include "variant/Any.h"

namespace {

// Passed as the lock of every read and write, and as the starting value of each call's lock
// out-value.
const eNA_LOCKTYPE LOCK_NONE = static_cast<eNA_LOCKTYPE>(0);
// The options of a count that asks for the number of records.
constexpr unsigned COUNT_OPTIONS = 16;
// The errors the calls that fail on purpose give: a commit on a connection the driver never met
// (user error 14 naming it, raised by the driver object at its commit site) and a read in a
// context that never opened the table (user error 19 naming the table, raised by the table).
constexpr unsigned USER_ERROR_NOT_CONNECTED = 14;
// Probe checks that the error's text contains this marker as well as the name it expects.
const wchar_t* const DEBUG_NOT_CONNECTED = L"IEKXPSQL=5.4";
constexpr unsigned USER_ERROR_NO_DATAACCESS = 19;
const wchar_t* const DEBUG_NO_DATAACCESS = L"IEKXPSQL=6.7";
// The ids of a thread's own rows start here, a million apart.
constexpr int OWN_ROWS_BASE = 1000000;

std::string sNarrow(const std::wstring& ws) {
    return g_sToUtf8(ws);
}

// Matches the val MakeTable gives base rows: id 150 gives 1050 % 1000 = 50.
int nBaseVal(int nId) {
    return nId * 7 % 1000;
}

}  // namespace

// Seeds differ per thread (thread 2: 2 * 7919 + 17 = 15855), and own ids start at OWN_ROWS_BASE *
// (nThread + 1), e.g. 3000000 for thread 2, so threads' ids stay apart for a million adds.
CStressThread::CStressThread(int nThread, const CDriverHost& clLoaded, const stStressPlan& stPlan)
    : m_nThread(nThread),
      m_stPlan(stPlan),
      m_clRandom(static_cast<unsigned>(nThread) * 7919u + 17u),
      m_nNextId(OWN_ROWS_BASE * (nThread + 1)) {
    // Made in the test's thread, as every session must be before the threads start: a session's
    // construction sets the host's services up.
    m_clSession.Share(clLoaded);
    std::string sError;
    // A failure here is only recorded; the thread is still made, and the test reports the message
    // in CheckThreads.
    if (!m_clSession.bSetConnection(stPlan.sConnect, {}, &sError)) _Fail("the connection text: " + sError);
    // With a shared connection every thread gives the same name; otherwise each name carries the
    // thread's number.
    m_clSession.SetConnectionName(stPlan.bSharedConnection ? L"KXSTRESS" : L"KXSTRESS" + std::to_wstring(nThread));
    // A name of this thread's own that is never opened, so that the probe's commit on it must
    // fail.
    m_clUnknownConnection.m_sConnectionName = L"KXSTRESS_NEVER_OPENED_" + std::to_wstring(nThread);
}

// Joins each operation kind with how many times it succeeded, e.g. "add 12, count 3".
std::string CStressThread::sCounts() const {
    std::string s;
    for (const auto& [sName, n] : m_mapDone) s += (s.empty() ? "" : ", ") + sName + " " + std::to_string(n);
    return s;
}

// ---------------------------------------------------------------------------------------------------------------
// The run

void CStressThread::Run(const std::atomic<int>& nPhase) {
    // When the table does not open, the thread does no work, its progress stays at 0, and only the
    // recorded failure tells why.
    if (_bOpen()) _Work(nPhase);
    // Each thread closes its own session: the driver's objects are given back from every thread at
    // once as well.
    m_clSession.Close();
}

void CStressThread::_Work(const std::atomic<int>& nPhase) {
    while (true) {
        // The phase is read once per step, so a whole step runs under one phase.
        const int n = nPhase.load(std::memory_order_acquire);
        if (n == STRESS_STOP) break;
        // m_nPhase holds the phase of the thread's last step, so the reconnect happens once, on
        // entering STRESS_RECONNECT.
        if (n == STRESS_RECONNECT && m_nPhase != STRESS_RECONNECT) _Reconnect();
        // _Failed reads m_nPhase to tell failures while the server is away from the others.
        m_nPhase = n;
        _Step(n);
        // Only a count: the test's watchdog and its waits sum it across threads, so relaxed order
        // is enough.
        m_nProgress.fetch_add(1, std::memory_order_relaxed);
        // Without a server every operation fails at once: a pause keeps the threads from filling
        // the run with failures.
        if (n == STRESS_SERVER_LOST) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool CStressThread::_bOpen() {
    std::wstring wsError;
    m_pstTable = m_clSession.pstTable(m_stPlan.wsTable, &wsError);
    if (m_pstTable == nullptr) {
        _Fail("the table did not open: " + sNarrow(wsError));
        return false;
    }
    // Every one of the four names must be among the table's items; each index found is kept for
    // the record reads and writes (a name seen twice keeps its last index).
    bool abFound[4] = {};
    for (size_t n = 0; n < m_pstTable->apiItems.size(); n++) {
        const std::wstring wsName = m_pstTable->apiItems[n]->pszGetName();
        size_t* apn[4] = {&m_nItemId, &m_nItemOwner, &m_nItemVal, &m_nItemNote};
        const wchar_t* apsz[4] = {L"id", L"owner", L"val", L"note"};
        for (int k = 0; k < 4; k++)
            if (wsName == apsz[k]) {
                *apn[k] = n;
                abFound[k] = true;
            }
    }
    if (!abFound[0] || !abFound[1] || !abFound[2] || !abFound[3]) {
        _Fail("the table lacks one of its items id, owner, val, note");
        return false;
    }
    return true;
}

void CStressThread::_Step(int nPhase) {
    // Weights of the operations, browses and seeks first.
    enum {
        BROWSE_NEXT,
        BROWSE_PREVIOUS,
        BROWSE_VAL,
        SEEK_BASE,
        SEEK_OWN,
        COUNT,
        ADD,
        MODIFY,
        DELETE,
        TRANSACTION,
        PROBE,
        KINDS
    };
    // The weights sum to 100. Example: a pick of 30 passes browse next (18 left), browse previous
    // (6 left), browse by val (3 left), and stops at seek base row, since 3 < 14.
    static constexpr int s_anWeight[KINDS] = {12, 12, 3, 14, 14, 5, 12, 12, 6, 6, 4};
    int nTotal = 0;
    for (int n : s_anWeight) nTotal += n;
    int nPick = static_cast<int>(m_clRandom() % static_cast<unsigned>(nTotal));
    int eKind = 0;
    while (nPick >= s_anWeight[eKind]) nPick -= s_anWeight[eKind++];
    // Without transactions their weight goes to add, which then gets 18 picks in 100.
    if (eKind == TRANSACTION && !m_stPlan.bTransactions) eKind = ADD;
    // Every thread reads errors while the others call: left to chance alone (one pick in 25), a
    // thread slowed down by a loaded machine could end its run without one, and the run would
    // fail for that. Its first operation probes them, while the other threads start theirs.
    if (nProgress() == 0) eKind = PROBE;

    // Indexed by kind, so the names must stay in the enum's order.
    static const char* const s_apszName[KINDS] = {"browse next",  "browse previous", "browse by val", "seek base row",
                                                  "seek own row", "count",           "add",           "modify",
                                                  "delete",       "transaction",     "errors probed"};
    bool bOk = true;
    switch (eKind) {
        case BROWSE_NEXT:
            bOk = _bBrowse(L"id", true);
            break;
        case BROWSE_PREVIOUS:
            bOk = _bBrowse(L"id", false);
            break;
        case BROWSE_VAL:
            bOk = _bBrowse(L"val", true);
            break;
        case SEEK_BASE:
            bOk = _bSeekBase();
            break;
        case SEEK_OWN:
            bOk = _bSeekOwn();
            break;
        case COUNT:
            bOk = _bCount();
            break;
        case ADD:
            bOk = _bAdd();
            break;
        case MODIFY:
            bOk = _bModify();
            break;
        case DELETE:
            bOk = _bDelete();
            break;
        case TRANSACTION:
            bOk = _bTransaction();
            break;
        default:
            _ProbeErrors();
            break;
    }
    // A probe always counts here, even one that recorded a failure, since bOk stays true for it.
    if (bOk) {
        m_mapDone[s_apszName[eKind]]++;
        if (nPhase == STRESS_RECONNECT) m_nDoneAfterReconnect++;
    }
}

// The host's way on after the server went away: it closes its connection and opens it again. (A
// transaction of the thread's own never outlives the operation that began it: it ended, failed,
// while the server was away.)
void CStressThread::_Reconnect() {
    INADriver* piDriver = m_clSession.piGetDriver();
    INAConnectionDescription* piCnx = m_clSession.piGetConnection();
    // The result of the close is not checked: the connection it closes may already be broken by
    // the server going away.
    piDriver->bCloseConnection(piCnx);
    // A failed reopen is recorded, but the thread keeps stepping.
    if (!piDriver->bOpenConnection(piCnx)) _Fail("the connection did not open again: " + _sDriverError());
}

// ---------------------------------------------------------------------------------------------------------------
// Reads

bool CStressThread::_bBrowse(const wchar_t* pszItem, bool bForward) {
    INAContext* piContext = CDriverHost::s_piGetContext(m_pstTable);
    INATable* piTable = m_pstTable->piTable;
    // Between 1 and 60 rows per browse.
    const long nRows = 1 + static_cast<long>(m_clRandom() % 60);
    const bool bById = wcscmp(pszItem, L"id") == 0;
    std::optional<int> oLast;
    for (long n = 0; n < nRows; n++) {
        eNA_LOCKTYPE eLockOut = LOCK_NONE;
        // The first step of a browse goes to the first or last row, the later ones move from the
        // current row.
        const eNA_PARSEDIRECTION eDirection =
            n == 0 ? (bForward ? NA_PARSE_FIRST : NA_PARSE_LAST) : (bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS);
        if (!piTable->bHLitxxx(piContext, pszItem, eDirection, 1, LOCK_NONE, &eLockOut, 0)) {
            _Failed(std::string("browse along ") + sNarrow(pszItem), true);
            return false;
        }
        int bOut = 0;
        if (!piTable->bHEnDehors(piContext, pszItem, &bOut)) {
            _Failed("out-of-file test", true);
            return false;
        }
        // Reaching the end of the file before nRows is a success, not a failure.
        if (bOut) break;
        int nId = 0, nVal = 0;
        if (!_bCurrent(&nId, &nVal)) return false;
        const int nKey = bById ? nId : nVal;
        // Along the id each row comes after the last; along val (not unique) none before it.
        if (oLast.has_value() && (bById ? (bForward ? nKey <= *oLast : nKey >= *oLast) : nKey < *oLast)) {
            _Fail("browse along " + sNarrow(pszItem) + ": " + std::to_string(nKey) + " came after " +
                  std::to_string(*oLast));
            return false;
        }
        oLast = nKey;
        // Only base rows have a known val; own rows' ids lie above nBaseRows.
        if (nId <= m_stPlan.nBaseRows && nVal != nBaseVal(nId)) {
            _Fail("browse: base row " + std::to_string(nId) + " read with val " + std::to_string(nVal));
            return false;
        }
    }
    return true;
}

bool CStressThread::_bSeekBase() {
    // An id from 1 to nBaseRows, all of them rows nobody deletes.
    const int nId = 1 + static_cast<int>(m_clRandom() % static_cast<unsigned>(m_stPlan.nBaseRows));
    bool bFound = false;
    if (!_bSeek(nId, &bFound)) return false;
    if (!bFound) {
        _Fail("seek of base row " + std::to_string(nId) + ": not found");
        return false;
    }
    int nReadId = 0, nVal = 0;
    if (!_bCurrent(&nReadId, &nVal)) return false;
    if (nReadId != nId || nVal != nBaseVal(nId)) {
        _Fail("seek of base row " + std::to_string(nId) + ": read row " + std::to_string(nReadId) + " with val " +
              std::to_string(nVal));
        return false;
    }
    return true;
}

bool CStressThread::_bSeekOwn() {
    // With no own row known yet, a base row is sought instead.
    if (m_mapRows.empty() && m_aPending.empty()) return _bSeekBase();
    // Without bExisting the pick never returns 0 here, since the lists are not empty.
    const int nId = _nPickOwnRow(false);
    // What the thread knows is taken before the seek, so the read is judged against it.
    const RowStates setKnown = _Known(nId);
    bool bFound = false;
    if (!_bSeek(nId, &bFound)) return false;
    std::optional<int> oRead;
    if (bFound) {
        int nReadId = 0, nVal = 0;
        if (!_bCurrent(&nReadId, &nVal)) return false;
        if (nReadId != nId) {
            _Fail("seek of own row " + std::to_string(nId) + " read row " + std::to_string(nReadId));
            return false;
        }
        oRead = nVal;
    }
    // The set holds every state the row may have (no row for nullopt); e.g. after an add reported
    // failed it is {no row, val}, and either read passes.
    if (setKnown.count(oRead) == 0) {
        _Fail("seek of own row " + std::to_string(nId) + " read " +
              (oRead ? "val " + std::to_string(*oRead) : "no row") + ", which the thread was never told");
        return false;
    }
    // What was read is now known for certain.
    if (setKnown.size() > 1 && !m_bInTransaction) m_mapRows[nId] = {oRead};
    return true;
}

bool CStressThread::_bCount() {
    long nCount = 0;
    if (!m_pstTable->piTable->bHNbEnr(CDriverHost::s_piGetContext(m_pstTable), &nCount, COUNT_OPTIONS, 0)) {
        _Failed("count", true);
        return false;
    }
    // Base rows are never deleted, so no count can be below their number, whatever the other
    // threads add or delete.
    if (nCount < m_stPlan.nBaseRows) {
        _Fail("count: " + std::to_string(nCount) + " rows, fewer than the " + std::to_string(m_stPlan.nBaseRows) +
              " nobody deletes");
        return false;
    }
    return true;
}

bool CStressThread::_bSeek(int nId, bool* pbFound) {
    INAContext* piContext = CDriverHost::s_piGetContext(m_pstTable);
    INATable* piTable = m_pstTable->piTable;
    CAny clValue;
    clValue.SetI4(nId);
    eNA_LOCKTYPE eLockOut = LOCK_NONE;
    if (!piTable->bHRecherche(piContext, L"id", &clValue, 0, 1, LOCK_NONE, &eLockOut, 1, 0)) {
        _Failed("seek of id " + std::to_string(nId), true);
        return false;
    }
    int bFound = 0, bInside = 0;
    // The seek's outcome is read back through this test, not from the seek's own result.
    if (!piTable->bEvalHTrouve(piContext, L"id", &bFound, &bInside)) {
        _Failed("found test", true);
        return false;
    }
    *pbFound = bFound != 0;
    return true;
}

bool CStressThread::_bCurrent(int* pnId, int* pnVal) {
    CNAYFRecord* pclRecord = nullptr;
    if (!m_pstTable->piTable->bGetRecord(CDriverHost::s_piGetContext(m_pstTable), &pclRecord) || pclRecord == nullptr) {
        _Failed("record read", true);
        return false;
    }
    bool bOk = true;
    int* apn[2] = {pnId, pnVal};
    const size_t anItem[2] = {m_nItemId, m_nItemVal};
    for (int k = 0; k < 2 && bOk; k++) {
        CAny clValue;
        bOk = m_clSession.bReadItem(m_pstTable, pclRecord, anItem[k], &clValue) && !clValue.bIsNull();
        // Values are read as text and converted with stoi.
        if (bOk) *apn[k] = std::stoi(g_wsValueText(clValue, m_pstTable->apiItems[anItem[k]]));
    }
    // The record's reference is given back whether or not the items were read.
    pclRecord->nRelease();
    if (!bOk) _Fail("the current record has no id or val");
    return bOk;
}

// ---------------------------------------------------------------------------------------------------------------
// Writes

bool CStressThread::_bWriteRecord(int nId, int nVal, bool bAdd) {
    // A write fills the table's current record with the four items, gives it back with bSetRecord,
    // then adds it or modifies the row the caller made current.
    INAContext* piContext = CDriverHost::s_piGetContext(m_pstTable);
    INATable* piTable = m_pstTable->piTable;
    CNAYFRecord* pclRecord = nullptr;
    if (!piTable->bGetRecord(piContext, &pclRecord) || pclRecord == nullptr) {
        _Failed("record read before a write", true);
        return false;
    }
    CAny aclValues[4];
    aclValues[0].SetI4(nId);
    // Owners are thread + 1, keeping owner 0 for the base rows; CheckStored selects by the same
    // number.
    aclValues[1].SetI4(m_nThread + 1);
    aclValues[2].SetI4(nVal);
    std::wstring wsError;
    // The note's type comes from the item's default value, or VQTYPE_DSTRW when it has none.
    const CAny* pclNoteType = m_pstTable->apiItems[m_nItemNote]->pclGetDefaultValue(0);
    g_bValueFromText(&aclValues[3],
                     pclNoteType != nullptr ? pclNoteType->nGetTypeCode() : static_cast<unsigned short>(VQTYPE_DSTRW),
                     L"thread " + std::to_wstring(m_nThread) + L" val " + std::to_wstring(nVal), false, &wsError);
    const size_t anItem[4] = {m_nItemId, m_nItemOwner, m_nItemVal, m_nItemNote};
    for (int k = 0; k < 4; k++)
        if (!pclRecord->vSetItemValue(m_pstTable->apiItems[anItem[k]], &aclValues[k], 0)) {
            // The table has not taken the record yet, so the thread gives its reference back.
            pclRecord->nRelease();
            _Fail("a value did not go into the record");
            return false;
        }
    // The table takes the record's reference.
    if (!piTable->bSetRecord(piContext, pclRecord)) {
        _Failed("record written before a write", true);
        return false;
    }
    const int bOk = bAdd ? piTable->bHAjoute(piContext, 0, LOCK_NONE) : piTable->bHModifie(piContext, 0, 0, LOCK_NONE);
    if (!bOk) _Failed(bAdd ? "add" : "modify", true);
    return bOk != 0;
}

bool CStressThread::_bDeleteCurrent() {
    if (!m_pstTable->piTable->bHSupprime(CDriverHost::s_piGetContext(m_pstTable), 0, LOCK_NONE)) {
        _Failed("delete", true);
        return false;
    }
    return true;
}

bool CStressThread::_bAdd() {
    // An id is used once, even when its add fails.
    const int nId = m_nNextId++;
    const int nVal = static_cast<int>(m_clRandom() % 1000);
    const bool bOk = _bWriteRecord(nId, nVal, true);
    // A failed add is recorded as well: it may still have reached the server, so the row becomes
    // "no row or val".
    _Record(nId, nVal, bOk);
    return bOk;
}

// A modify (oVal: its new val) or a delete (none) of one of the thread's rows that is there for
// certain, made current by a seek; an add when the thread has none.
bool CStressThread::_bChangeOwnRow(std::optional<int> oVal) {
    const int nId = _nPickOwnRow(true);
    // 0 means no row known for certain was found, so an add is done instead.
    if (nId == 0) return _bAdd();
    bool bFound = false;
    if (!_bSeek(nId, &bFound)) return false;
    if (!bFound) {
        _Fail("own row " + std::to_string(nId) + " not found to " + (oVal ? "modify" : "delete"));
        return false;
    }
    // A value modifies the row just found; none deletes it.
    const bool bOk = oVal ? _bWriteRecord(nId, *oVal, false) : _bDeleteCurrent();
    _Record(nId, oVal, bOk);
    return bOk;
}

bool CStressThread::_bModify() {
    return _bChangeOwnRow(static_cast<int>(m_clRandom() % 1000));
}

bool CStressThread::_bDelete() {
    return _bChangeOwnRow(std::nullopt);
}

// A transaction of one to four writes, ended by a commit or (where the plan allows it) a rollback.
bool CStressThread::_bTransaction() {
    INADriver* piDriver = m_clSession.piGetDriver();
    INAConnectionDescription* piCnx = m_clSession.piGetConnection();
    if (!piDriver->bTransactionBegin(piCnx, nullptr)) {
        _Failed("begin", false);
        return false;
    }
    // While this is set, _Record queues writes in m_aPending instead of settling them.
    m_bInTransaction = true;
    const int nWrites = 1 + static_cast<int>(m_clRandom() % 4);
    bool bOk = true;
    for (int n = 0; n < nWrites && bOk; n++) {
        const unsigned nKind = m_clRandom() % 3;
        bOk = nKind == 0 ? _bAdd() : nKind == 1 ? _bModify() : _bDelete();
    }
    // On a shared connection a rollback would undo the other threads' work done meanwhile: commits only.
    const bool bCommit = !m_stPlan.bRollbacks || (bOk && m_clRandom() % 3 != 0);
    const int bEnded =
        bCommit ? piDriver->bTransactionCommit(piCnx, nullptr) : piDriver->bTransactionRollBack(piCnx, nullptr);
    m_bInTransaction = false;
    // After a rollback the pending writes are dropped and the rows keep what was known before;
    // after a successful commit each reported write becomes certain; after a failed commit, or for
    // a write reported failed, its value only joins the possible states.
    for (const stPending& st : m_aPending) {
        if (!bCommit) continue;
        if (bEnded && st.bReported)
            m_mapRows[st.nId] = {st.oVal};
        else
            m_mapRows.try_emplace(st.nId, RowStates{std::nullopt}).first->second.insert(st.oVal);
    }
    m_aPending.clear();
    if (!bEnded) {
        _Failed(bCommit ? "commit" : "rollback", false);
        return false;
    }
    // Writes that failed inside a transaction that committed still make the step fail, so it is
    // not counted as done.
    return bOk;
}

// ---------------------------------------------------------------------------------------------------------------
// What the thread knows of its rows

CStressThread::RowStates CStressThread::_Known(int nId) const {
    // Starts from what is known outside any transaction (no row when the id is unknown) and
    // applies the pending writes in order. Example: known {5}; a reported modify to 9 gives {9}; a
    // failed delete then gives {9, no row}.
    auto it = m_mapRows.find(nId);
    RowStates set = it != m_mapRows.end() ? it->second : RowStates{std::nullopt};
    for (const stPending& st : m_aPending) {
        if (st.nId != nId) continue;
        if (st.bReported)
            set = {st.oVal};
        else
            set.insert(st.oVal);
    }
    return set;
}

void CStressThread::_Record(int nId, std::optional<int> oVal, bool bDone) {
    if (m_bInTransaction) {
        m_aPending.push_back({nId, oVal, bDone});
        return;
    }
    // A reported write makes its state certain; a failed one adds its state to the earlier ones,
    // which start as no row for a new id.
    if (bDone)
        m_mapRows[nId] = {oVal};
    else
        m_mapRows.try_emplace(nId, RowStates{std::nullopt}).first->second.insert(oVal);
}

// One of the thread's rows, chosen at random; with bExisting one that is there for certain (0 when
// there is none).
int CStressThread::_nPickOwnRow(bool bExisting) {
    std::vector<int> anIds;
    for (const auto& [nId, set] : m_mapRows) anIds.push_back(nId);
    // An id both known and pending appears twice, so it is picked more often.
    for (const stPending& st : m_aPending) anIds.push_back(st.nId);
    if (anIds.empty()) return 0;
    // Up to 8 tries; with bExisting a row qualifies only when its sole state is a value, so 0 can
    // come back even though one exists.
    for (int nTry = 0; nTry < 8; nTry++) {
        const int nId = anIds[m_clRandom() % anIds.size()];
        const RowStates set = _Known(nId);
        if (!bExisting || (set.size() == 1 && set.begin()->has_value())) return nId;
    }
    return 0;
}

void CStressThread::CheckStored(pgtest::CPgSession* pclSession) {
    std::map<int, int> mapStored;
    const pgtest::Rows aRows = pclSession->Query("SELECT id, val FROM " + sNarrow(m_stPlan.wsTable) +
                                                 " WHERE owner = " + std::to_string(m_nThread + 1));
    for (const pgtest::Row& a : aRows)
        if (a.size() == 2 && a[0] && a[1]) mapStored[std::stoi(*a[0])] = std::stoi(*a[1]);
    for (const auto& [nId, set] : m_mapRows) {
        auto it = mapStored.find(nId);
        const std::optional<int> oStored = it != mapStored.end() ? std::optional<int>(it->second) : std::nullopt;
        // A row known to be gone or uncertain passes when the server has none, since its absence
        // is the nullopt state.
        if (set.count(oStored) == 0) {
            std::string sKnown;
            for (const std::optional<int>& o : set)
                sKnown += (sKnown.empty() ? "" : " or ") + (o ? std::to_string(*o) : "no row");
            _Fail("row " + std::to_string(nId) + ": the server holds " +
                  (oStored ? "val " + std::to_string(*oStored) : "no row") + ", the driver reported " + sKnown);
        }
        // Matched rows are removed, so those left over are on the server with no write of them
        // ever recorded.
        if (it != mapStored.end()) mapStored.erase(it);
    }
    for (const auto& [nId, nVal] : mapStored)
        _Fail("row " + std::to_string(nId) + " (val " + std::to_string(nVal) +
              ") is on the server, but no write of it was ever reported");
}

// ---------------------------------------------------------------------------------------------------------------
// Errors

void CStressThread::_ProbeErrors() {
    INADriver* piDriver = m_clSession.piGetDriver();
    INATable* piTable = m_pstTable->piTable;
    // Read as the host reads an error after a failure: the code, the whole text, the names; then,
    // while the other threads go on calling, read again: nothing of it may have changed or gone.
    auto Probe = [&](const char* pszWhat, INAError* piError, unsigned nCode, const std::wstring& wsName,
                     const wchar_t* pszDebug) {
        // Counted even when no error object comes back.
        m_nErrorsRead++;
        if (piError == nullptr) {
            _Fail(std::string(pszWhat) + ": no error object");
            return;
        }
        const unsigned nFirstCode = piError->dwGetErrorId();
        const wchar_t* pszText = piError->pszGetError();
        const std::wstring wsText = pszText != nullptr ? pszText : L"";
        const std::wstring wsHost = CDriverHost::s_wsErrorText(piError);
        // The code, the name and the debug marker must all match before the second read.
        if (nFirstCode != nCode || wsText.find(wsName) == std::wstring::npos ||
            wsText.find(pszDebug) == std::wstring::npos) {
            _Fail(std::string(pszWhat) + ": error " + std::to_string(nFirstCode) + " '" + sNarrow(wsText) +
                  "', expected error " + std::to_string(nCode) + " naming " + sNarrow(wsName));
            return;
        }
        // Sleeps 200 to 599 microseconds while the other threads keep calling.
        std::this_thread::sleep_for(std::chrono::microseconds(200 + m_clRandom() % 400));
        // Reads the text again through the same pointer first returned, to compare it with the
        // copy taken before the sleep.
        const std::wstring wsKept(pszText);
        if (wsKept != wsText || piError->dwGetErrorId() != nCode || CDriverHost::s_wsErrorText(piError) != wsHost)
            _Fail(std::string(pszWhat) + ": the error changed while the thread read it: '" + sNarrow(wsText) +
                  "' became '" + sNarrow(wsKept) + "'");
    };
    if (piDriver->bTransactionCommit(&m_clUnknownConnection, nullptr))
        _Fail("a commit on a connection the driver never met succeeded");
    else
        Probe("commit on an unknown connection", piDriver->piGetLastError(), USER_ERROR_NOT_CONNECTED,
              *m_clUnknownConnection.m_sConnectionName, DEBUG_NOT_CONNECTED);
    eNA_LOCKTYPE eLockOut = LOCK_NONE;
    // m_clStranger is a context that never opened the table, so the read must fail.
    if (piTable->bHLitxxx(&m_clStranger, L"id", NA_PARSE_FIRST, 1, LOCK_NONE, &eLockOut, 0))
        _Fail("a read in a context that never opened the table succeeded");
    else
        Probe("read without the table open", piTable->piGetLastError(&m_clStranger), USER_ERROR_NO_DATAACCESS,
              m_stPlan.wsTable, DEBUG_NO_DATAACCESS);
}

std::string CStressThread::_sTableError() {
    return sNarrow(
        CDriverHost::s_wsErrorText(m_pstTable->piTable->piGetLastError(CDriverHost::s_piGetContext(m_pstTable))));
}

std::string CStressThread::_sDriverError() {
    return sNarrow(CDriverHost::s_wsErrorText(m_clSession.piGetDriver()->piGetLastError()));
}

void CStressThread::_Failed(const std::string& sOperation, bool bTableError) {
    // The table's error is read in the thread's own context; the driver's is its last error.
    INAError* piError = bTableError ? m_pstTable->piTable->piGetLastError(CDriverHost::s_piGetContext(m_pstTable))
                                    : m_clSession.piGetDriver()->piGetLastError();
    const std::string sError = sNarrow(CDriverHost::s_wsErrorText(piError));
    // A reason needs a nonzero error id and a non-empty user message.
    const bool bReason = piError != nullptr && piError->dwGetErrorId() != 0 &&
                         piError->pclGetXError()->pszGetUserMessage() != nullptr &&
                         *piError->pclGetXError()->pszGetUserMessage() != 0;
    // While the server is away, a failure with a reason is expected and only counted; one without
    // a reason still fails the run.
    if (m_nPhase == STRESS_SERVER_LOST && bReason) {
        // The reasons given, each once, without the debug line (for the run's report).
        std::string sFirstLine = sError.substr(0, sError.find("\n  debug:"));
        std::replace(sFirstLine.begin(), sFirstLine.end(), '\n', ' ');
        // The count rises on every such failure; a reason is appended on the first failure or when
        // its text is new.
        if (m_nFailuresWhileLost++ == 0 || m_sLostReasons.find(sFirstLine) == std::string::npos)
            m_sLostReasons += (m_sLostReasons.empty() ? "" : " | ") + sFirstLine;
        return;
    }
    _Fail(sOperation + (bReason ? " failed: " : " failed without a reason: ") + sError);
}

void CStressThread::_Fail(const std::string& sWhat) {
    // At most 50 messages per thread are kept; any later ones are dropped.
    if (m_asFailures.size() < 50) m_asFailures.push_back("thread " + std::to_string(m_nThread) + ": " + sWhat);
}
