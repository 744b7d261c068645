// CDiffGenerator: a seeded random application loop of host operations. It browses (often past
// several blocks), seeks and filters with values taken from the table, between them and beyond
// them, saves positions and comes back to them, counts, adds, modifies and deletes the record it
// stands on, nests transactions, and once in a run lets another client write while it reads the
// table through; now and then another client stores the table anew (VACUUM FULL) between two
// operations. Drawn apart from those: writes the server refuses, writes whose row another client
// deleted first or gave a twin, an integer item another client switches between int and bigint
// before a transaction seeks along it, and another client's writes among the rows of blocks the
// driver read or sent for ahead of the browse, and positions whose rows are deleted or whose key
// change is rolled back while another client takes the key. Each operation is chosen for the
// oracle's state after the one before, so that a seed always gives the same sequence.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/differential/DiffOperation.h"

namespace difftest {

class CDiffOracle;

class CDiffGenerator {
public:
    // bVacuum: another client's VACUUM FULL is drawn between the operations; bKinds: so are the
    // kinds of operations drawn apart (refused writes, rows gone, integers switched, blocks ahead).
    CDiffGenerator(uint64_t nSeed, const std::set<EOpClass>& setAllowed, bool bVacuum = true, bool bKinds = true);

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
    // The kinds drawn apart: the next operation of the one going on, or of one begun now; nothing
    // when none goes on or begins.
    std::optional<stDiffOperation> _oKind(CDiffOracle* pclOracle);
    std::optional<stDiffOperation> _oKindStep(CDiffOracle* pclOracle);
    // A write the server refuses: a NULL where none may be, a value out of its column's range, a
    // value a unique item or a check does not take.
    stDiffOperation _RefusedWrite(CDiffOracle* pclOracle);
    // The integer columns of items that another client may switch between int and bigint.
    std::vector<const stDiffColumn*> _apSwitchable(const stDiffTable& stTable) const;
    // A seek along the item, or a first when the table gives no values for one.
    stDiffOperation _SeekAlong(CDiffOracle* pclOracle, const stDiffItem& stItem);
    // On a table whose rows may hold values the host cannot hold: another client writing such a
    // value (or a date beyond the host's years) near the host's row or taking it away, the host's
    // own write that a trigger gives one, a seek or a filter refused for a key's text too long;
    // after a failed operation, what the host does next, of every kind. Nothing most of the time.
    std::optional<stDiffOperation> _oUnheld(CDiffOracle* pclOracle);
    stDiffOperation _AfterFailure(CDiffOracle* pclOracle);

    std::mt19937_64 m_clRandom;
    // Whether another client stores the table anew before the next operation, drawn apart so that a
    // seed's other operations stay those it drew before the draw was added.
    std::mt19937_64 m_clRandomVacuum;
    bool m_bVacuum;
    // The kinds drawn apart, from a stream of their own for the same reason.
    std::mt19937_64 m_clRandomKinds;
    bool m_bKinds;
    // The draws of values the host cannot hold, from a stream of their own too.
    std::mt19937_64 m_clRandomUnheld;
    // The kind going on (0 none) and its step; the item and column it works on.
    int m_nKind = 0;
    int m_nKindStep = 0;
    std::string m_sKindItem;
    std::string m_sKindColumn;
    stDiffOperation m_stKindSeek;
    int m_nKindSeeks = 0;
    // The way a kind goes (its variant), and a value it wrote.
    int m_nKindWay = 0;
    std::string m_sKindValue;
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
