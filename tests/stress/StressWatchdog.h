// CStressWatchdog: a thread that watches a stress run's progress (a count its threads raise after
// each operation) and, when it has not moved for the time given, writes every thread's stack to
// standard error and ends the process with a failure: a run that hangs (a lock never given back,
// a thread waiting for ever) then tells where each thread stood rather than being killed by the
// test's time limit without a word. The stacks come from gdb when it is installed and may attach,
// else from each thread itself through a signal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CStressWatchdog {
public:
    // fnProgress answers the progress so far; sWhat names the run in the report.
    CStressWatchdog(std::function<uint64_t()> fnProgress, std::chrono::seconds tPatience, std::string sWhat);
    ~CStressWatchdog();
    CStressWatchdog(const CStressWatchdog&) = delete;
    CStressWatchdog& operator=(const CStressWatchdog&) = delete;

    // Every thread's stack to standard error (what the watchdog writes before it ends the run).
    static void s_DumpAllStacks();

private:
    void _Watch();

    std::function<uint64_t()> m_fnProgress;
    std::chrono::seconds m_tPatience;
    std::string m_sWhat;
    std::mutex m_mutex;
    std::condition_variable m_cvStop;
    bool m_bStop = false;
    std::thread m_clThread;
};
