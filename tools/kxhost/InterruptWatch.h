// CInterruptWatch: SIGINT (Ctrl-C) and SIGTERM taken by a thread of their own rather than ending the
// program where it stands: the first one is noted and its work done at once on that thread (the
// cancel of what runs on the server, while the program's own thread waits in the driver), and the
// program winds down at its next step; a second one ends the program at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CInterruptWatch {
public:
    CInterruptWatch();

    // Blocks the two signals in the calling thread, and so in every thread it starts afterwards,
    // and starts the thread that waits for them: call before any other thread is started. False
    // with the reason when the thread cannot be started.
    bool bStart(std::string* psError);
    // What the first signal does on the watching thread (the cancel); its answer is what the
    // program tells of it.
    void SetOnSignal(std::function<std::string()> fnOnSignal);
    // The signal that came (0: none yet).
    int nSignal();
    // Once a signal came: waits until what it does is done, and gives its answer.
    std::string sWaitDone();

private:
    struct stState;
    // Shared with the watching thread, which outlives the object: a signal that comes while the
    // program winds down, after main's objects are gone, still finds the state it writes to.
    std::shared_ptr<stState> m_pState;
};
