// CDiffGenerator: a seeded random application loop of host operations. It browses (often past
// several blocks), seeks and filters with values taken from the table, between them and beyond
// them, saves positions and comes back to them, counts, adds, modifies and deletes the record it
// stands on, nests transactions, and once in a run lets another client write while it reads the
// table through; now and then another client stores the table anew (VACUUM FULL) between two
// operations. Each operation is chosen for the oracle's state after the one before, so that a
// seed always gives the same sequence.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "tests/differential/DiffOperation.h"

namespace difftest {

class CDiffOracle;

class CDiffGenerator {
public:
    // bVacuum: another client's VACUUM FULL is drawn between the operations.
    CDiffGenerator(uint64_t nSeed, const std::set<EOpClass>& setAllowed, bool bVacuum = true);

    stDiffOperation Next(CDiffOracle* pclOracle);

private:
    bool _bAllowed(EOpClass e) const { return m_setAllowed.count(e) != 0; }
    long _nRandom(long nMin, long nMax);
    bool _bChance(double d);
    const stDiffItem& _Item(const stDiffTable& stTable);
    // An item's values for a seek or a bound: from a row of the table, between rows or beyond.
    std::vector<std::string> _asValues(CDiffOracle* pclOracle, const stDiffItem& stItem, long nOffset, bool bVary);
    std::string _sVary(const stDiffColumn& stColumn, const std::string& sValue);
    // A value the host writes to a column: a fresh one for a key (unique), else any.
    std::optional<std::string> _oValue(const stDiffTable& stTable, const stDiffColumn& stColumn, bool bFresh);
    std::string _sWord(long nMin, long nMax);
    // The same of characters of every plane (a column's bEveryPlane).
    std::string _sPlanesWord(long nMin, long nMax);
    bool _bAmbiguousLocalTime(const stDiffTable& stTable, const std::vector<std::string>& asValues) const;

    stDiffOperation _Start(CDiffOracle* pclOracle, const stDiffItem* pstItem);
    stDiffOperation _Write(CDiffOracle* pclOracle, EOp eOp);
    stDiffOperation _Phase(CDiffOracle* pclOracle);
    stDiffOperation _OtherClient(CDiffOracle* pclOracle);

    std::mt19937_64 m_clRandom;
    // Whether another client stores the table anew before the next operation, drawn apart so that a
    // seed's other operations stay those it drew before the draw was added.
    std::mt19937_64 m_clRandomVacuum;
    bool m_bVacuum;
    std::set<EOpClass> m_setAllowed;
    long m_nFresh = 0;
    int m_nPositions = 0;
    // The other client's phase: 0 not yet, 1 running, 2 done.
    int m_nPhase = 0;
    int m_nPhaseSteps = 0;
    bool m_bPhaseWanted = false;
    bool m_bPhaseRead = false;
};

}  // namespace difftest
