// Named transactions on a connection: which transaction a name ends, what each level sends to the
// server (the outermost BEGIN/COMMIT/ROLLBACK, the nested ones savepoints named by depth), the
// errors 9 and 10, and the object's slots.
#include "native/driver/NATransaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/model/NATransactionWork.h"
#include "tests/core/VirtualSlot.h"
#include "tests/driver/RecordingConnection.h"

using standin::CStandInConnectionDescription;

namespace {

enum eOp { BEGIN, COMMIT, ROLLBACK, ROLLBACK_ALL };

struct stStep {
    eOp eOperation;
    const wchar_t* pszName;
    int nResult;
    std::vector<std::wstring> asSent;          // what reached the server during the step
    unsigned nError = 0;                       // user error recorded (0: none)
    std::vector<std::wstring> asInError = {};  // texts the error shows (names, debug line)
    std::vector<std::wstring> asRefused = {};  // statements the server refuses during the step
};

struct stScenario {
    const char* pszTitle;
    std::vector<stStep> aSteps;
    // Names of the open transactions afterwards, outermost first.
    std::vector<std::wstring> asOpen;
};

std::vector<std::wstring> OpenChain(CRecordingConnection& cl) {
    std::vector<std::wstring> as;
    for (CNATransaction* p = cl.pclGetTransaction(); p != nullptr && p->bIsActive(); p = p->pclGetNested())
        as.push_back(p->pszGetName() != nullptr ? p->pszGetName() : L"");
    return as;
}

// Maps a step to one call on the connection and returns its answer unchanged. ROLLBACK_ALL calls
// bRollBackAll on the outermost transaction object, so a step using it needs a transaction already
// begun on the connection.
int nRun(CRecordingConnection& cl, CNAError* pclError, const stStep& st) {
    switch (st.eOperation) {
        case BEGIN:
            return cl.bTransactionBegin(pclError, st.pszName);
        case COMMIT:
            return cl.bTransactionCommit(pclError, st.pszName);
        case ROLLBACK:
            return cl.bTransactionRollBack(pclError, st.pszName);
        case ROLLBACK_ALL:
            return cl.pclGetTransaction()->bRollBackAll(pclError);
    }
    // Reached only for a value outside the enum. No step expects -1, so a step with such a value
    // fails its result check.
    return -1;
}

// Nested levels are named by depth alone: depth 1 uses KX_SP1 and depth 2 uses KX_SP2, whatever
// name the host gave. The scenario with the DROP TABLE names shows the host's name never appears
// in what is sent.
const std::wstring SP1 = L"SAVEPOINT KX_SP1", SP2 = L"SAVEPOINT KX_SP2";
const std::wstring REL1 = L"RELEASE SAVEPOINT KX_SP1", REL2 = L"RELEASE SAVEPOINT KX_SP2";
const std::wstring RB1 = L"ROLLBACK TO SAVEPOINT KX_SP1", RB2 = L"ROLLBACK TO SAVEPOINT KX_SP2";

}  // namespace

// Each scenario is a sequence of steps. After every step the test checks the answer, the exact
// statements sent, the error id, its type and the texts in the error. After the last step it
// checks the open chain and the connection's two flags.
TEST(CNATransaction, Scenarios) {
    const stScenario tabScenarios[] = {
        {"a commit without a name ends the innermost open transaction",
         {{BEGIN, L"A", 1, {L"BEGIN"}},
          {BEGIN, L"B", 1, {SP1}},
          {COMMIT, nullptr, 1, {REL1}},
          {COMMIT, L"", 1, {L"COMMIT"}}},
         {}},
        {"a commit by the outer name while a nested one is open fails with 10 and sends nothing",
         {{BEGIN, L"A", 1, {L"BEGIN"}},
          {BEGIN, L"B", 1, {SP1}},
          {COMMIT, L"a", 0, {}, 10, {L"a", L"B", L"IEKXPSQL=2.1\r\nModule=<KXPSQL>\r\nVersion=<20.0.5.0>"}}},
         {L"A", L"B"}},
        {"commits by name, inner then outer",
         {{BEGIN, L"A", 1, {L"BEGIN"}},
          {BEGIN, L"B", 1, {SP1}},
          {COMMIT, L"b", 1, {REL1}},
          {COMMIT, L"A", 1, {L"COMMIT"}}},
         {}},
        {"a rollback by the outer name undoes the nested levels and keeps the outer one",
         {{BEGIN, L"A", 1, {L"BEGIN"}},
          {BEGIN, L"B", 1, {SP1}},
          {BEGIN, L"C", 1, {SP2}},
          {ROLLBACK, L"A", 1, {RB2, REL2, RB1, REL1}}},
         {L"A"}},
        {"a rollback without a name undoes the innermost level only",
         {{BEGIN, L"A", 1, {L"BEGIN"}}, {BEGIN, L"B", 1, {SP1}}, {ROLLBACK, nullptr, 1, {RB1, REL1}}},
         {L"A"}},
        {"a rollback by a name nothing has fails with 9 and keeps everything open",
         {{BEGIN, L"A", 1, {L"BEGIN"}}, {BEGIN, L"B", 1, {SP1}}, {ROLLBACK, L"Z", 0, {}, 9, {L"Z", L"IEKXPSQL=2.2"}}},
         {L"A", L"B"}},
        {"a commit by a name nothing has fails with 9 as the rollback does",
         {{BEGIN, L"A", 1, {L"BEGIN"}}, {COMMIT, L"Z", 0, {}, 9, {L"Z", L"IEKXPSQL=2.3"}}},
         {L"A"}},
        {"nothing open after a transaction: a rollback or a commit, named or not, fails with 9 and sends nothing",
         {{BEGIN, L"A", 1, {L"BEGIN"}},
          {COMMIT, L"A", 1, {L"COMMIT"}},
          {ROLLBACK, nullptr, 0, {}, 9, {L"IEKXPSQL=1.2"}},
          {COMMIT, nullptr, 0, {}, 9, {L"IEKXPSQL=1.1"}},
          {COMMIT, L"A", 0, {}, 9, {L"A", L"IEKXPSQL=1.1"}},
          {ROLLBACK, L"A", 0, {}, 9, {L"A", L"IEKXPSQL=1.2"}}},
         {}},
        {"rolling back the whole chain goes from the innermost level outwards",
         {{BEGIN, L"A", 1, {L"BEGIN"}},
          {BEGIN, L"B", 1, {SP1}},
          {BEGIN, L"C", 1, {SP2}},
          {ROLLBACK_ALL, nullptr, 1, {RB2, REL2, RB1, REL1, L"ROLLBACK"}}},
         {}},
        {"a nested level that ended is begun again at the same depth with the new name",
         {{BEGIN, L"A", 1, {L"BEGIN"}},
          {BEGIN, L"B", 1, {SP1}},
          {COMMIT, L"B", 1, {REL1}},
          {BEGIN, L"C", 1, {SP1}},
          {COMMIT, L"B", 0, {}, 9, {L"B"}},
          {COMMIT, L"C", 1, {REL1}}},
         {L"A"}},
        {"the host's names never reach the server",
         {{BEGIN, L"x'; DROP TABLE t; --", 1, {L"BEGIN"}},
          {BEGIN, L"KX_SP1\"; DROP TABLE t; --", 1, {SP1}},
          {COMMIT, L"KX_SP1\"; DROP TABLE t; --", 1, {REL1}}},
         {L"x'; DROP TABLE t; --"}},
        {"a refused BEGIN leaves nothing open; the next begin is an outer one again",
         {{BEGIN, L"A", 0, {L"BEGIN"}, 80, {}, {L"BEGIN"}}, {BEGIN, L"B", 1, {L"BEGIN"}}},
         {L"B"}},
        {"a refused SAVEPOINT leaves the outer transaction alone",
         {{BEGIN, L"A", 1, {L"BEGIN"}}, {BEGIN, L"B", 0, {SP1}, 80, {}, {SP1}}, {BEGIN, L"C", 1, {SP1}}},
         {L"A", L"C"}},
        {"a refused RELEASE or COMMIT still ends the level for the driver",
         {{BEGIN, L"A", 1, {L"BEGIN"}},
          {BEGIN, L"B", 1, {SP1}},
          {COMMIT, L"B", 0, {REL1}, 80, {}, {REL1}},
          {COMMIT, L"A", 0, {L"COMMIT"}, 80, {}, {L"COMMIT"}}},
         {}},
        {"a refused ROLLBACK TO SAVEPOINT sends no RELEASE and ends the level",
         {{BEGIN, L"A", 1, {L"BEGIN"}}, {BEGIN, L"B", 1, {SP1}}, {ROLLBACK, L"B", 0, {RB1}, 80, {}, {RB1}}},
         {L"A"}},
    };

    // Each scenario gets a fresh host description and connection, so no transaction, sent
    // statement or refusal carries over from the one before.
    for (const stScenario& stScenario : tabScenarios) {
        SCOPED_TRACE(stScenario.pszTitle);
        CStandInConnectionDescription clHost;
        CRecordingConnection cl(&clHost);
        for (size_t i = 0; i < stScenario.aSteps.size(); i++) {
            const stStep& st = stScenario.aSteps[i];
            SCOPED_TRACE(testing::Message() << "step " << i);
            // A fresh error object per step keeps an id from an earlier step from being read. A
            // step that expects no error checks for id 0.
            CNAError clError;
            // The recording is cleared before each step, so asSent lists only what this step sent,
            // in order. A step that fails before reaching the server expects an empty list.
            cl.m_asSent.clear();
            // Refusals are replaced, not added to, before each step. A statement refused in one
            // step is accepted again in the next unless that step lists it too.
            cl.m_setRefused = std::set<std::wstring>(st.asRefused.begin(), st.asRefused.end());
            EXPECT_EQ(nRun(cl, &clError, st), st.nResult);
            EXPECT_EQ(cl.m_asSent, st.asSent);
            EXPECT_EQ(clError.dwGetErrorId(), st.nError);
            // The type is checked only when an error is expected, since a step without one records
            // no type worth comparing.
            if (st.nError != 0) {
                EXPECT_EQ(clError.eGetErrorType(), NA_ERRORTYPE_GENERAL);
            }
            std::wstring sError = clError.pszGetError();
            // Each listed text must appear somewhere in the error's text, in any order. A failing
            // check prints the whole text.
            for (const std::wstring& s : st.asInError)
                EXPECT_NE(sError.find(s), std::wstring::npos) << testing::PrintToString(sError);
        }
        EXPECT_EQ(OpenChain(cl), stScenario.asOpen);
        // Both flags follow the chain. A transaction is reported open exactly when the chain is
        // non-empty, and auto close is enabled exactly when it is empty. For example, after a
        // refused BEGIN A and a successful BEGIN B, the chain is {B}, so the first is 1 and the
        // second 0.
        EXPECT_EQ(cl._bTransactionOpened(), stScenario.asOpen.empty() ? 0 : 1);
        EXPECT_EQ(cl.bAutoCloseEnabled(), stScenario.asOpen.empty() ? 1 : 0);
    }
}

// The errors raised by the transactions carry their code as an information item, and a caller
// without an error object only gets the answer.
TEST(CNATransaction, ErrorsAsTheHostReadsThem) {
    // Commit by the outer name A while B is nested produces error 10, as in the scenarios. This
    // test reads that error the way the host does.
    CStandInConnectionDescription clHost;
    CRecordingConnection cl(&clHost);
    ASSERT_EQ(cl.bTransactionBegin(nullptr, L"A"), 1);
    ASSERT_EQ(cl.bTransactionBegin(nullptr, L"B"), 1);
    CNAError clError;
    EXPECT_EQ(cl.bTransactionCommit(&clError, L"A"), 0);
    const void* pValue = nullptr;
    ASSERT_TRUE(clError.pclGetXError()->bGetInfo(CXError::EIT_NATIVECODE, &pValue));
    uint32_t dwCode;
    // The code is read from the bytes of the pointer value stored as the information item, not
    // from memory it points to.
    memcpy(&dwCode, &pValue, sizeof(dwCode));
    EXPECT_EQ(dwCode, 10u);
    // A transaction error names no logical table.
    EXPECT_EQ(clError.pszGetLogicalTableName(), nullptr);

    // With no error object the same failures still return 0. They send nothing and leave the chain
    // {A, B} as it was, so the answer alone tells the caller.
    cl.m_asSent.clear();
    EXPECT_EQ(cl.bTransactionCommit(nullptr, L"A"), 0);
    EXPECT_EQ(cl.bTransactionRollBack(nullptr, L"Z"), 0);
    EXPECT_EQ(cl.bTransactionCommit(nullptr, L"Z"), 0);
    EXPECT_TRUE(cl.m_asSent.empty());
    EXPECT_EQ(OpenChain(cl), (std::vector<std::wstring>{L"A", L"B"}));
}

// On a connection where nothing was ever begun, commit (named or not) and rollback fail with error
// 9. The error text carries the site text and, if given, the name. Nothing is sent and the
// connection is never opened.
TEST(CNATransaction, ConnectionWithoutTransaction) {
    const struct {
        eOp eOperation;
        const wchar_t* pszName;
        const wchar_t* pszSite;
    } tabCases[] = {
        {COMMIT, L"T1", L"IEKXPSQL=1.1\r\n"},
        {COMMIT, nullptr, L"IEKXPSQL=1.1\r\n"},
        {ROLLBACK, L"T1", L"IEKXPSQL=1.2\r\n"},
    };
    for (const auto& st : tabCases) {
        CStandInConnectionDescription clHost;
        CRecordingConnection cl(&clHost);
        CNAError clError;
        // Only the operation and the name are read by nRun; the result and sent list here are
        // placeholders for the struct.
        stStep stOp{st.eOperation, st.pszName, 0, {}};
        EXPECT_EQ(nRun(cl, &clError, stOp), 0);
        EXPECT_EQ(clError.dwGetErrorId(), 9u);
        EXPECT_EQ(clError.eGetErrorType(), NA_ERRORTYPE_GENERAL);
        std::wstring sError = clError.pszGetError();
        EXPECT_NE(sError.find(st.pszSite), std::wstring::npos) << testing::PrintToString(sError);
        if (st.pszName != nullptr) {
            EXPECT_NE(sError.find(st.pszName), std::wstring::npos);
        }
        EXPECT_TRUE(cl.m_asSent.empty());
        EXPECT_EQ(cl.m_nOpens, 0);
    }
}

TEST(CNATransaction, BeginOpensTheConnectionFirst) {
    CStandInConnectionDescription clHost;
    CRecordingConnection cl(&clHost);
    // An open answering 0 makes the begin fail before BEGIN is sent, and no transaction object is
    // left on the connection.
    cl.m_bOpenResult = 0;
    CNAError clError;
    EXPECT_EQ(cl.bTransactionBegin(&clError, L"A"), 0);
    EXPECT_TRUE(cl.m_asSent.empty());
    EXPECT_EQ(cl.pclGetTransaction(), nullptr);
    cl.m_bOpenResult = 1;
    EXPECT_EQ(cl.bTransactionBegin(&clError, L"A"), 1);
    // Both begins tried to open the connection, the failing one included, so the count is 2.
    EXPECT_EQ(cl.m_nOpens, 2);
}

// No object for the transaction: out of memory, and the next begin tries again. No object for a
// nested level: the outer transaction stays open and alone.
TEST(CNATransaction, NoTransactionObject) {
    CStandInConnectionDescription clHost;
    CRecordingConnection cl(&clHost);
    // The next allocation fails once. The begin returns 0 with error 12, sends nothing and leaves
    // no object, and the following begin succeeds.
    cl.m_nAllocFailures = 1;
    CNAError clError;
    EXPECT_EQ(cl.bTransactionBegin(&clError, L"A"), 0);
    EXPECT_EQ(clError.dwGetErrorId(), 12u);
    EXPECT_EQ(cl.pclGetTransaction(), nullptr);
    EXPECT_TRUE(cl.m_asSent.empty());

    EXPECT_EQ(cl.bTransactionBegin(nullptr, L"A"), 1);
    cl.m_nAllocFailures = 1;
    CNAError clNested;
    EXPECT_EQ(cl.bTransactionBegin(&clNested, L"B"), 0);
    EXPECT_EQ(clNested.dwGetErrorId(), 12u);
    EXPECT_EQ(OpenChain(cl), std::vector<std::wstring>{L"A"});
    // The recording was never cleared in this test, so a single BEGIN shows that both the failed
    // outer begin and the failed nested begin sent nothing.
    EXPECT_EQ(cl.m_asSent, std::vector<std::wstring>{L"BEGIN"});
    EXPECT_EQ(cl.bTransactionBegin(nullptr, L"B"), 1);
    EXPECT_EQ(OpenChain(cl), (std::vector<std::wstring>{L"A", L"B"}));
}

// The nested object of a depth is made once and reused; each level knows its depth.
TEST(CNATransaction, NestedObjectsAndDepths) {
    CStandInConnectionDescription clHost;
    CRecordingConnection cl(&clHost);
    ASSERT_EQ(cl.bTransactionBegin(nullptr, L"A"), 1);
    ASSERT_EQ(cl.bTransactionBegin(nullptr, L"B"), 1);
    ASSERT_EQ(cl.bTransactionBegin(nullptr, L"C"), 1);
    CNATransaction* pclA = cl.pclGetTransaction();
    CNATransaction* pclB = pclA->pclGetNested();
    CNATransaction* pclC = pclB->pclGetNested();
    // Depth counts from 0 at the connection's own transaction; each nested level adds 1. Depth 0
    // reports not internal and depth 2 reports internal.
    EXPECT_EQ(pclA->nGetDepth(), 0u);
    EXPECT_EQ(pclA->bIsInternal(), 0);
    EXPECT_EQ(pclB->nGetDepth(), 1u);
    EXPECT_EQ(pclC->nGetDepth(), 2u);
    EXPECT_EQ(pclC->bIsInternal(), 1);
    // Each object holds one reference: A's is held by the connection and B's by A.
    EXPECT_EQ(pclA->nGetRef(), 1u);  // the connection's
    EXPECT_EQ(pclB->nGetRef(), 1u);  // A's
    // A rollback by B's name undoes what is nested in B and leaves B open.
    ASSERT_EQ(cl.bTransactionRollBack(nullptr, L"B"), 1);
    EXPECT_TRUE(pclB->bIsActive());
    EXPECT_FALSE(pclC->bIsActive());
    ASSERT_EQ(cl.bTransactionBegin(nullptr, L"D"), 1);
    // Beginning D after C ended reuses C's object at depth 2 under the new name, rather than
    // making a new one.
    EXPECT_EQ(pclB->pclGetNested(), pclC);
    EXPECT_EQ(std::wstring(pclC->pszGetName()), L"D");
    EXPECT_EQ(pclC->nGetDepth(), 2u);
    // Ended from the innermost out, the objects stay for the next nested begins.
    ASSERT_EQ(cl.bTransactionRollBack(nullptr, nullptr), 1);
    ASSERT_EQ(cl.bTransactionRollBack(nullptr, nullptr), 1);
    ASSERT_EQ(cl.bTransactionBegin(nullptr, L"E"), 1);
    EXPECT_EQ(pclA->pclGetNested(), pclB);
    EXPECT_EQ(std::wstring(pclB->pszGetName()), L"E");
    EXPECT_EQ(pclB->nGetDepth(), 1u);
}

// A write keeps the work of the innermost level open when it is made; a rollback undoes it when it
// ends that level or one that holds it, never when it ends a level begun after the write, nor once
// a level's object is reused by a later begin. So does a COMMIT the server refuses.
TEST(CNATransaction, WorkOfTheLevelAWriteWasMadeIn) {
    // The steps only check results: nothing sent is compared, and the error pointer is null.
    // bUndone says whether the work captured between aBefore and aAfter was undone by what
    // followed.
    const struct {
        const char* pszTitle;
        std::vector<stStep> aBefore;  // the steps before the write
        std::vector<stStep> aAfter;   // and after it
        bool bUndone;
    } tabCases[] = {
        {"rolled back", {{BEGIN, L"A", 1, {}}}, {{ROLLBACK, nullptr, 1, {}}}, true},
        {"committed", {{BEGIN, L"A", 1, {}}}, {{COMMIT, nullptr, 1, {}}}, false},
        {"its level committed into the level that holds it, which is rolled back",
         {{BEGIN, L"A", 1, {}}, {BEGIN, L"B", 1, {}}},
         {{COMMIT, nullptr, 1, {}}, {ROLLBACK, nullptr, 1, {}}},
         true},
        {"its nested level rolled back, the outer one committed",
         {{BEGIN, L"A", 1, {}}, {BEGIN, L"B", 1, {}}},
         {{ROLLBACK, nullptr, 1, {}}, {COMMIT, nullptr, 1, {}}},
         true},
        {"a level begun after the write rolled back",
         {{BEGIN, L"A", 1, {}}},
         {{BEGIN, L"B", 1, {}}, {ROLLBACK, nullptr, 1, {}}, {COMMIT, nullptr, 1, {}}},
         false},
        {"its level committed, the same depth begun again and rolled back",
         {{BEGIN, L"A", 1, {}}, {BEGIN, L"B", 1, {}}},
         {{COMMIT, nullptr, 1, {}}, {BEGIN, L"C", 1, {}}, {ROLLBACK, nullptr, 1, {}}},
         false},
        {"committed, the next transaction rolled back",
         {{BEGIN, L"A", 1, {}}},
         {{COMMIT, nullptr, 1, {}}, {BEGIN, L"A", 1, {}}, {ROLLBACK, nullptr, 1, {}}},
         false},
        {"rolled back by the name of a level that holds it",
         {{BEGIN, L"A", 1, {}}, {BEGIN, L"B", 1, {}}, {BEGIN, L"C", 1, {}}},
         {{ROLLBACK, L"B", 1, {}}},
         true},
        {"a rollback by its own level's name, which undoes only what is nested in it",
         {{BEGIN, L"A", 1, {}}},
         {{BEGIN, L"B", 1, {}}, {ROLLBACK, L"A", 1, {}}},
         false},
        {"every level rolled back from the outermost",
         {{BEGIN, L"A", 1, {}}, {BEGIN, L"B", 1, {}}},
         {{ROLLBACK_ALL, nullptr, 1, {}}},
         true},
        // The server rolls back a transaction whose COMMIT it refuses.
        {"its COMMIT refused by the server",
         {{BEGIN, L"A", 1, {}}},
         {{COMMIT, nullptr, 0, {}, 0, {}, {L"COMMIT"}}},
         true},
        {"its level committed into the level that holds it, whose COMMIT the server refuses",
         {{BEGIN, L"A", 1, {}}, {BEGIN, L"B", 1, {}}},
         {{COMMIT, nullptr, 1, {}}, {COMMIT, nullptr, 0, {}, 0, {}, {L"COMMIT"}}},
         true},
        // A nested level whose release fails is left to the outer level's end: the server keeps
        // its work until then.
        {"its nested level's release refused",
         {{BEGIN, L"A", 1, {}}, {BEGIN, L"B", 1, {}}},
         {{COMMIT, nullptr, 0, {}, 0, {}, {REL1}}},
         false},
    };
    for (const auto& stCase : tabCases) {
        SCOPED_TRACE(stCase.pszTitle);
        CStandInConnectionDescription clHost;
        CRecordingConnection cl(&clHost);
        // No work exists before any begin.
        EXPECT_EQ(cl.pclGetCurrentWorkNoRef(), nullptr);
        for (const stStep& st : stCase.aBefore) ASSERT_EQ(nRun(cl, nullptr, st), st.nResult);
        // The work of the innermost open level at this moment. AddRef keeps it alive after its
        // level ends or its object is reused, so bUndone can still be read at the end; nRelease
        // gives that reference back.
        CNATransactionWork* pclWork = cl.pclGetCurrentWorkNoRef();
        ASSERT_NE(pclWork, nullptr);
        pclWork->AddRef();
        EXPECT_FALSE(pclWork->bUndone());
        for (const stStep& st : stCase.aAfter) {
            // Refusals apply per step. For example, a refused COMMIT makes that step return 0, and
            // the work counts as undone.
            cl.m_setRefused = std::set<std::wstring>(st.asRefused.begin(), st.asRefused.end());
            ASSERT_EQ(nRun(cl, nullptr, st), st.nResult);
        }
        EXPECT_EQ(pclWork->bUndone(), stCase.bUndone);
        pclWork->nRelease();
    }
}

// Record locks are given up after each commit or rollback that succeeded, never after a failure.
TEST(CNATransaction, RecordLocksCancelledAfterSuccess) {
    CStandInConnectionDescription clHost;
    CRecordingConnection cl(&clHost);
    ASSERT_EQ(cl.bTransactionBegin(nullptr, L"A"), 1);
    ASSERT_EQ(cl.bTransactionBegin(nullptr, L"B"), 1);
    // Error 10 (commit by the outer name while B is open) cancels no locks.
    EXPECT_EQ(cl.bTransactionCommit(nullptr, L"A"), 0);
    EXPECT_TRUE(cl.m_apclRecordLocksCancelled.empty());
    EXPECT_EQ(cl.bTransactionRollBack(nullptr, nullptr), 1);
    EXPECT_EQ(cl.bTransactionCommit(nullptr, L"A"), 1);
    // The rollback of B and the commit of A each cancel once. Both calls are recorded against the
    // outermost transaction object, the nested rollback included.
    ASSERT_EQ(cl.m_apclRecordLocksCancelled.size(), 2u);
    EXPECT_EQ(cl.m_apclRecordLocksCancelled[0], cl.pclGetTransaction());
    EXPECT_EQ(cl.m_apclRecordLocksCancelled[1], cl.pclGetTransaction());
}

TEST(CNATransaction, SlotOrder) {
    using T = CNATransaction;
    // Slot n is entry n - 2: the destructor pair first, then CInterf's _NotToBeCalled.
    EXPECT_EQ(SlotOf(&T::_NotToBeCalled), 2);
    // After _NotToBeCalled the methods take consecutive slots 3 to 8 in the listed order. Any
    // virtual declared between them would shift every later slot.
    EXPECT_EQ(SlotOf(&T::bDetach), 3);
    EXPECT_EQ(SlotOf(&T::bSetActive), 4);
    EXPECT_EQ(SlotOf(&T::bResume), 5);
    EXPECT_EQ(SlotOf(&T::_bNABegin), 6);
    EXPECT_EQ(SlotOf(&T::_bNACommit), 7);
    EXPECT_EQ(SlotOf(&T::_bNARollBack), 8);
}
