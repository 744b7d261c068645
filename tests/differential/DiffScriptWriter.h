// CDiffScriptWriter: a failure as a kxhost script that shows it again: the table made and filled as
// the run made it (through kxhost's sql lines), the operations, and before the last one what the
// server answered and what the driver did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/differential/DiffRunner.h"

namespace difftest {

class CDiffScriptWriter {
public:
    // The script's text.
    static std::string s_sScript(uint64_t nSeed, const stDiffRun& stRun,
                                 const std::vector<stDiffOperation>& aOperations, const stDiffFailure& stFailure);
    // The command line that runs a script saved as sFile.
    static std::string s_sCommand(const stDiffRun& stRun, const std::string& sFile);
};

}  // namespace difftest
