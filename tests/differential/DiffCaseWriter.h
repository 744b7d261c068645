// CDiffCaseWriter: a run of the randomized differential test as a case of tests/kx that shows it
// again: the table made and filled as the run made it (the set-up), the operations through one run
// of kxhost, and under each what the oracle answered ("?= oracle"). A failure's sequence ends at
// the operation that failed, with what the driver did in a comment: the case fails until the fault
// is mended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/differential/DiffRunner.h"

namespace difftest {

class CDiffCaseWriter {
public:
    // The case's text. asSteps holds the oracle's answer to each operation; pstFailure the failure
    // the last operation showed, if any; sAbout what the case shows (the header's first lines).
    static std::string s_sCase(uint64_t nSeed, const stDiffRun& stRun, const std::vector<stDiffOperation>& aOperations,
                               const std::vector<stDiffStep>& aSteps, const stDiffFailure* pstFailure,
                               const std::string& sAbout);
    // The command line that runs a case saved as sFile, from the top of the work tree.
    static std::string s_sCommand(const std::string& sFile);
};

}  // namespace difftest
