// CInterruptWatch: the thread that waits for SIGINT and SIGTERM.
#include "tools/kxhost/InterruptWatch.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// The set of the two watched signals is built afresh by each caller, so the mask blocked in bStart
// always matches the set sigwait takes.
sigset_t stSignals() {
    sigset_t st;
    sigemptyset(&st);
    sigaddset(&st, SIGINT);
    sigaddset(&st, SIGTERM);
    return st;
}

}  // namespace

// clLock guards every field; sAnswer and bDone are set together only after the handler returns,
// and clDone wakes sWaitDone then.
struct CInterruptWatch::stState {
    std::mutex clLock;
    std::condition_variable clDone;
    std::function<std::string()> fnOnSignal;
    int nSignal = 0;
    bool bDone = false;
    std::string sAnswer;

    void Watch();
};

CInterruptWatch::CInterruptWatch() : m_pState(std::make_shared<stState>()) {}

bool CInterruptWatch::bStart(std::string* psError) {
    const sigset_t st = stSignals();
    // The mask is blocked before the thread is made, so the new thread inherits it and the signals
    // wait pending for sigwait instead of ending the process.
    const int nError = pthread_sigmask(SIG_BLOCK, &st, nullptr);
    if (nError != 0) {
        *psError = strerror(nError);
        return false;
    }
    try {
        // The lambda holds its own copy of the shared pointer, which keeps the state alive for the
        // detached thread.
        std::thread([pState = m_pState] { pState->Watch(); }).detach();
    } catch (const std::system_error& e) {
        *psError = e.what();
        return false;
    }
    return true;
}

void CInterruptWatch::SetOnSignal(std::function<std::string()> fnOnSignal) {
    const std::lock_guard<std::mutex> clGuard(m_pState->clLock);
    m_pState->fnOnSignal = std::move(fnOnSignal);
}

int CInterruptWatch::nSignal() {
    const std::lock_guard<std::mutex> clGuard(m_pState->clLock);
    return m_pState->nSignal;
}

std::string CInterruptWatch::sWaitDone() {
    std::unique_lock<std::mutex> clGuard(m_pState->clLock);
    // The predicate covers a notify that came before the wait began, and spurious wakeups.
    m_pState->clDone.wait(clGuard, [this] { return m_pState->bDone; });
    return m_pState->sAnswer;
}

void CInterruptWatch::stState::Watch() {
    const sigset_t st = stSignals();
    int nSignalCame = 0;
    // A nonzero return is an error, not a signal: the wait is retried.
    while (sigwait(&st, &nSignalCame) != 0) {
    }
    // The handler is copied under the lock and run outside it, so a long cancel never holds up
    // nSignal or SetOnSignal.
    std::function<std::string()> fnOnSignalNow;
    {
        const std::lock_guard<std::mutex> clGuard(clLock);
        nSignal = nSignalCame;
        fnOnSignalNow = fnOnSignal;
    }
    std::string sAnswerNow = fnOnSignalNow ? fnOnSignalNow() : std::string();
    {
        const std::lock_guard<std::mutex> clGuard(clLock);
        sAnswer = std::move(sAnswerNow);
        bDone = true;
    }
    clDone.notify_all();
    // A second signal: the user will not wait for the program's own end. The server rolls back
    // what the sessions leave open when they go.
    while (sigwait(&st, &nSignalCame) != 0) {
    }
    static const char s_szAgain[] = "kxhost: interrupted again: ending at once\n";
    // Only write and _exit follow, so no buffered output or destructors run; the size leaves out
    // the terminating NUL.
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, s_szAgain, sizeof(s_szAgain) - 1);
    _exit(130);
}
