// CInterruptWatch: the thread that waits for SIGINT and SIGTERM.
#include "tools/kxhost/InterruptWatch.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace {

sigset_t stSignals() {
    sigset_t st;
    sigemptyset(&st);
    sigaddset(&st, SIGINT);
    sigaddset(&st, SIGTERM);
    return st;
}

}  // namespace

bool CInterruptWatch::bStart(std::string* psError) {
    const sigset_t st = stSignals();
    const int nError = pthread_sigmask(SIG_BLOCK, &st, nullptr);
    if (nError != 0) {
        *psError = strerror(nError);
        return false;
    }
    try {
        std::thread([this] { _Watch(); }).detach();
    } catch (const std::system_error& e) {
        *psError = e.what();
        return false;
    }
    return true;
}

void CInterruptWatch::SetOnSignal(std::function<std::string()> fnOnSignal) {
    const std::lock_guard<std::mutex> clGuard(m_clLock);
    m_fnOnSignal = std::move(fnOnSignal);
}

int CInterruptWatch::nSignal() {
    const std::lock_guard<std::mutex> clGuard(m_clLock);
    return m_nSignal;
}

std::string CInterruptWatch::sWaitDone() {
    std::unique_lock<std::mutex> clGuard(m_clLock);
    m_clDone.wait(clGuard, [this] { return m_bDone; });
    return m_sAnswer;
}

void CInterruptWatch::_Watch() {
    const sigset_t st = stSignals();
    int nSignal = 0;
    while (sigwait(&st, &nSignal) != 0) {
    }
    std::function<std::string()> fnOnSignal;
    {
        const std::lock_guard<std::mutex> clGuard(m_clLock);
        m_nSignal = nSignal;
        fnOnSignal = m_fnOnSignal;
    }
    std::string sAnswer = fnOnSignal ? fnOnSignal() : std::string();
    {
        const std::lock_guard<std::mutex> clGuard(m_clLock);
        m_sAnswer = std::move(sAnswer);
        m_bDone = true;
    }
    m_clDone.notify_all();
    // A second signal: the user will not wait for the program's own end. The server rolls back
    // what the sessions leave open when they go.
    while (sigwait(&st, &nSignal) != 0) {
    }
    static const char s_szAgain[] = "kxhost: interrupted again: ending at once\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, s_szAgain, sizeof(s_szAgain) - 1);
    _exit(130);
}
