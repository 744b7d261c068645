// CDiffShrinker: the shortest sequence of operations that still shows a fault. Parts of the
// sequence are taken out and the rest replayed on fresh tables (delta debugging); a shorter
// sequence is kept when it fails the same way, until no single operation can go or the time is up.
#pragma once

#include <vector>

#include "tests/differential/DiffRunner.h"

namespace difftest {

class CDiffShrinker {
public:
    CDiffShrinker(CDiffRunner* pclRunner, double dSeconds) : m_pclRunner(pclRunner), m_dSeconds(dSeconds) {}

    // The operations up to the failure given become the shortest failing sequence found, and the
    // failure its own; the number of replays made.
    int nShrink(const stDiffRun& stRun, std::vector<stDiffOperation>* paOperations, stDiffFailure* pstFailure);

private:
    // Replays a candidate: its failure when it fails the same way.
    std::optional<stDiffFailure> _oFails(const stDiffRun& stRun, const std::vector<stDiffOperation>& aOperations,
                                         const std::string& sSignature);

    CDiffRunner* m_pclRunner;
    double m_dSeconds;
};

}  // namespace difftest
