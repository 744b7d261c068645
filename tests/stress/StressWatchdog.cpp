#include "tests/stress/StressWatchdog.h"

#include <dirent.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The thread that asked for the stacks waits until each thread has written its own.
std::atomic<int> g_nStacksWritten{0};

void StackSignalHandler(int) {
    void* apFrames[64];
    const int nFrames = backtrace(apFrames, 64);
    char szHeader[64];
    const int nHeader =
        snprintf(szHeader, sizeof(szHeader), "---- thread %ld\n", static_cast<long>(syscall(SYS_gettid)));
    if (write(STDERR_FILENO, szHeader, static_cast<size_t>(nHeader)) < 0) {
    }
    backtrace_symbols_fd(apFrames, nFrames, STDERR_FILENO);
    g_nStacksWritten.fetch_add(1);
}

// gdb attached to this process: every thread's stack with its source lines, written to standard
// error. False when gdb is not there or could not attach (no thread's stack in what it wrote).
bool bDumpWithGdb() {
    if (access("/usr/bin/gdb", X_OK) != 0) return false;
    // Whatever the system's rule on tracing, this process lets its own child look at it.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string sPid = std::to_string(getpid());
    int anPipe[2];
    if (pipe(anPipe) != 0) return false;
    const pid_t nChild = fork();
    if (nChild < 0) return false;
    if (nChild == 0) {
        dup2(anPipe[1], STDOUT_FILENO);
        dup2(anPipe[1], STDERR_FILENO);
        close(anPipe[0]);
        execl("/usr/bin/gdb", "gdb", "-batch", "-nx", "-p", sPid.c_str(), "-ex", "thread apply all bt", nullptr);
        _exit(127);
    }
    close(anPipe[1]);
    std::string sOutput;
    char szBuffer[4096];
    for (ssize_t n; (n = read(anPipe[0], szBuffer, sizeof(szBuffer))) > 0;)
        sOutput.append(szBuffer, static_cast<size_t>(n));
    close(anPipe[0]);
    waitpid(nChild, nullptr, 0);
    if (write(STDERR_FILENO, sOutput.data(), sOutput.size()) < 0) {
    }
    return sOutput.find("\nThread ") != std::string::npos;
}

}  // namespace

CStressWatchdog::CStressWatchdog(std::function<uint64_t()> fnProgress, std::chrono::seconds tPatience,
                                 std::string sWhat)
    : m_fnProgress(std::move(fnProgress)), m_tPatience(tPatience), m_sWhat(std::move(sWhat)) {
    // Loaded now: the first backtrace loads the unwinder, which a signal handler must not do.
    void* p = nullptr;
    backtrace(&p, 1);
    m_clThread = std::thread([this] { _Watch(); });
}

CStressWatchdog::~CStressWatchdog() {
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_cvStop.notify_all();
    m_clThread.join();
}

void CStressWatchdog::_Watch() {
    uint64_t nLast = m_fnProgress();
    auto tLastMove = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    while (!m_cvStop.wait_for(lock, std::chrono::seconds(1), [this] { return m_bStop; })) {
        const uint64_t n = m_fnProgress();
        const auto tNow = std::chrono::steady_clock::now();
        if (n != nLast) {
            nLast = n;
            tLastMove = tNow;
            continue;
        }
        if (tNow - tLastMove < m_tPatience) continue;
        fprintf(stderr, "\nWATCHDOG: %s made no progress for %lld s (%llu operations done); every thread's stack:\n",
                m_sWhat.c_str(), static_cast<long long>(m_tPatience.count()), static_cast<unsigned long long>(n));
        s_DumpAllStacks();
        fprintf(stderr, "WATCHDOG: the run is ended as a failure\n");
        fflush(stderr);
        _exit(3);
    }
}

void CStressWatchdog::s_DumpAllStacks() {
    fflush(stderr);
    if (bDumpWithGdb()) return;
    // Each thread writes its own stack from a signal handler.
    struct sigaction stAction {};
    stAction.sa_handler = &StackSignalHandler;
    sigemptyset(&stAction.sa_mask);
    sigaction(SIGUSR2, &stAction, nullptr);
    const pid_t nPid = getpid();
    const pid_t nSelf = static_cast<pid_t>(syscall(SYS_gettid));
    int nAsked = 0;
    if (DIR* pDir = opendir("/proc/self/task")) {
        while (dirent* pEntry = readdir(pDir)) {
            const pid_t nTid = static_cast<pid_t>(atoi(pEntry->d_name));
            if (nTid <= 0 || nTid == nSelf) continue;
            if (syscall(SYS_tgkill, nPid, nTid, SIGUSR2) == 0) nAsked++;
        }
        closedir(pDir);
    }
    for (int i = 0; i < 500 && g_nStacksWritten.load() < nAsked; i++) usleep(10000);
    StackSignalHandler(0);
}
