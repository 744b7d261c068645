// CDiffRunner: one run of the randomized differential test. The table and its mirror are made
// afresh, the driver library is loaded and started as the host does (kxhost's host, on the
// emulated host), and each operation runs as the kxhost line that a script would hold; what
// kxhost prints is read back and compared with the oracle's answer, and the oracle's rules are
// checked after each operation. The first difference ends the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/differential/DiffOperation.h"
#include "tests/differential/DiffTable.h"

namespace pgtest {
class CPgSession;
}

namespace difftest {

class CDiffGenerator;

// What a seed decides besides the operations.
struct stDiffRun {
    const stDiffTable* pstTable = nullptr;
    // The driver's connection options ("KX Cache Size=7").
    std::vector<std::string> asOptions;
    int nRows = 0;
    int nSeedParameter = 0;
    // The tables the seed chose among when not all of them (KX_FUZZ_TABLES): its replay needs them.
    std::string sTables;
};

struct stDiffFailure {
    // The operation after which the difference showed.
    size_t nIndex = 0;
    std::string sLine;
    stDiffAnswer stExpected, stActual;
    // A rule broken after the operation (the table against the mirror, the other client's phase).
    std::string sRule;
    // With a rule broken by the table: the query that prints the table's rows and the rows the
    // mirror holds, as the oracle printed them.
    std::string sTableQuery;
    std::vector<std::string> asMirrorRows;

    // The kind of difference: a shorter sequence still shows the fault when it shows this.
    std::string sSignature() const;
    std::string sReport() const;
};

// What the oracle answered for one operation of a run, and whether it was read while another
// client wrote (the rows read then are the driver's to choose: the oracle holds them to its rule at
// the phase's end, not to rows of its own).
struct stDiffStep {
    stDiffAnswer stExpected;
    bool bInPhase = false;
};

class CDiffRunner {
public:
    CDiffRunner(pgtest::CPgSession* pclSession, pgtest::CPgSession* pclOther, const std::string& sLibrary);
    // Prints every operation with the server's answer and the driver's.
    void SetTrace(bool bTrace) { m_bTrace = bTrace; }
    // The driver's connection text ("": libpq's environment, the test server); the other client
    // connects with the same text (a pooler's, say).
    void SetConnection(const std::string& sConnect) { m_sConnect = sConnect; }

    // Runs the operations given and then, with a generator, new ones up to nOperations in all
    // (appended). nullopt when every answer was the server's. *pbApplicable is false when an
    // operation given could not be made in the state the ones before left (a replayed
    // subsequence); *psError tells why the run could not be made at all. With paSteps, the oracle's
    // answer to each operation run (a case file is written from them).
    std::optional<stDiffFailure> oRun(const stDiffRun& stRun, std::vector<stDiffOperation>* paOperations,
                                      CDiffGenerator* pclGenerator, size_t nOperations, bool* pbApplicable,
                                      std::string* psError, std::vector<stDiffStep>* paSteps = nullptr);

private:
    pgtest::CPgSession* m_pclSession;
    pgtest::CPgSession* m_pclOther;
    std::string m_sLibrary;
    std::string m_sConnect;
    bool m_bTrace = false;
};

}  // namespace difftest
