// CSessionCancel: the cancel of what a host's sessions run on the server, asked on a session of the
// client library of its own. The host program cannot reach the driver's connections (the driver
// keeps them to itself, and holds its lock while one of them waits on the server): the server,
// asked by a session of the same user, cancels the statements of the sessions named as the host's,
// as it cancels them for a cancel request of the client library.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CSessionCancel {
public:
    // Connects with the client library's parameters aParams (the environment giving the rest),
    // takes the application name they give as the one the host's sessions carry, and cancels what
    // every other session of that name and user, from the same client address, runs. *pnRunning:
    // how many of them were running a statement. False with the reason (the library's message)
    // when the server could not be asked.
    static bool s_bCancel(const std::vector<std::string>& asLibraries,
                          const std::vector<std::pair<std::string, std::string>>& aParams, int* pnRunning,
                          std::string* psError);
};
