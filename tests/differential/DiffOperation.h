// The operations of the randomized differential test: what the host does (reads, seeks, filters,
// positions, counts, writes, transactions) and what another client does meanwhile, each as the
// line of a kxhost script that does the same, and the answer the host gets back.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/differential/DiffTable.h"

namespace difftest {

enum class EOp {
    First,
    Last,
    Next,
    Previous,
    Seek,
    SeekPrefix,
    Filter,
    Unfilter,
    Count,
    Add,
    Modify,
    Delete,
    Begin,
    Commit,
    Rollback,
    SavePosition,
    ReturnPosition,
    // Another client's statement on the table (another connection), its SQL given with {T}.
    Other,
    // The phase where another client writes while the host reads the table through.
    PhaseStart,
    PhaseEnd,
    // A browse read from its first row while another client writes among the rows of the blocks
    // the driver holds and sent for ahead.
    AheadStart,
    AheadEnd,
};

// The classes of operations that a run may be restricted to (KX_FUZZ_OPS).
enum class EOpClass { Browse, Seek, Filter, Position, Count, Write, Transaction, Other };
EOpClass g_eOpClass(EOp eOp);
const char* g_pszOpClassName(EOpClass e);

struct stDiffOperation {
    EOp eOp = EOp::First;
    std::string sItem;
    // Rows to read (next, previous).
    long nCount = 1;
    // Seek values, one per component given; a filter's bounds, one per component each: the host's
    // texts of the values (an open end is the extreme value of the item's type).
    std::vector<std::string> asValues;
    std::vector<std::string> asLow, asHigh;
    // Items written by add and modify, by their columns' SQL names (nullopt: NULL).
    std::vector<std::pair<std::string, std::optional<std::string>>> aAssignments;
    // The name of a saved position.
    std::string sName;
    // Another client's statement with {T} for the table.
    std::string sSQL;
};

// The kxhost line of an operation on the table (nothing for the phase's marks).
std::string g_sKxhostLine(const stDiffOperation& st, const stDiffTable& stTable);
// The parts of a text between the separators (one part at least).
std::vector<std::string> g_asDiffSplit(const std::string& s, char cSeparator);
// A value as a word of a kxhost line: quoted, quotes doubled.
std::string g_sKxhostWord(const std::string& s);
// The operations of a case of tests/kx that the test wrote, or of a kxhost script (the table's own
// sql lines before the first operation are left out); false with the line that is not one of its
// operations.
bool g_bReadKxhostScript(const std::string& sText, const stDiffTable& stTable,
                         std::vector<stDiffOperation>* paOperations, std::string* psError);

// What the host got back from one operation, as kxhost prints it.
struct stDiffAnswer {
    bool bFailed = false;
    std::string sError;
    // Rows as kxhost prints them ("|" between fields).
    std::vector<std::string> asRows;
    bool bEndOfFile = false;
    bool bNotFound = false;
    std::optional<long> nCount;

    bool operator==(const stDiffAnswer& st) const;
    // The answer in a few lines for a report (every row with bAll).
    std::string sText(bool bAll = false) const;
};

// Reads kxhost's lines of one operation into an answer.
stDiffAnswer g_stParseAnswer(const stDiffOperation& st, const std::vector<std::string>& asLines, bool bFailed,
                             const std::string& sError);

}  // namespace difftest
