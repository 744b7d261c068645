// The tables the randomized differential test runs on: how each is made and filled on the server,
// its columns as the host prints and writes them, the items browsed, and the order the rows come
// in along each item. Every table is made twice from one text: the table the driver works on
// ("dx_" names) and the oracle's mirror ("dm_" names), which the oracle keeps equal to what the
// table must hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace difftest {

// How a column's values are printed, compared and made.
// Decimal: a numeric without a declared precision, which may hold more digits than the host's
// decimal (38): a row holding such a value cannot be read. Date: a date, which may lie beyond the
// host's years (1 to 9999): the host reads it as its empty date.
enum class EColumn { Int4, Int8, Text, Money, Bool, Timestamp, TimestampTz, Date, Decimal };

struct stDiffColumn {
    // The name as SQL writes it: quoted where it holds capitals, dots, quotes or letters beyond
    // ASCII ("Nom", "q.t"); the host names the column without the quotes (g_sHostName).
    std::string sName;
    EColumn eKind;
    // The column's SQL type as declared (collation included), for the oracle's own tables.
    std::string sSqlType;
    bool bNullable = true;
    // Part of the table's unique key (the values that designate a row).
    bool bKey = false;
    // Given by the server on add (serial, identity) or always computed by it (generated, trigger):
    // the host never writes it.
    bool bServerValue = false;
    // Computed by the server from other columns (generated column, trigger): never given on add.
    bool bComputed = false;
    // A text whose values draw on characters of every plane (ASCII, Latin-1, the BMP's CJK, emoji
    // and music beyond U+FFFF) rather than the fills' alphabet.
    bool bEveryPlane = false;
    // The declared length of a char(n) or varchar(n) column: written values hold at most that many
    // characters (0: no length).
    int nChars = 0;
};

// An item the host browses, seeks and filters along: a column or a composite key.
struct stDiffItem {
    // The item's name as the driver gives it (a column's without SQL's quotes, an index's own).
    std::string sName;
    std::vector<std::string> asColumns;
    // The item's values are unique (then no tie-break is needed to order its rows).
    bool bUnique = false;
};

struct stDiffTable {
    // Short name: the tables are dx_<kind> and dm_<kind>.
    std::string sKind;
    // A name of capitals, dots, quotes or letters beyond ASCII in place of the kind's: the tables
    // are "dx_<name>" and "dm_<name>", quoted.
    std::string sQuotedName;
    std::vector<stDiffColumn> aColumns;
    std::vector<stDiffItem> aItems;
    // The columns that order rows of equal item values, after the item's own columns.
    std::vector<std::string> asTieBreak;
    // Statements that make the table (with {T} for the table's name), then fill it ({N}: rows, {S}:
    // the seed's parameter).
    std::vector<std::string> asCreate;
    std::vector<std::string> asFill;
    // Statements that remove it, before it is made again.
    std::vector<std::string> asDrop;
    // What another client runs to store the table's rows anew (VACUUM FULL moves them and keeps
    // their versions), with {T} for the table's name.
    std::string sVacuum = "VACUUM FULL {T}";
    // The column whose value the server gives on add (serial, identity), or empty.
    std::string sIdentity;
    // No unique key: a row is designated by its values (twin rows are interchangeable).
    bool bKeyless = false;
    // No key the catalogue tells (a view): the driver designates the row a write changes by every
    // value the host read, so that a write of a row another client changed since is refused.
    bool bDesignatedByValues = false;
    // A parent whose child table's rows are read through it: its key is unique among its own rows
    // alone (a child's row may hold a key of the parent's), so another row's key written to make a
    // duplicate is taken from the parent's own rows.
    bool bChildRows = false;
    // The table takes the phase where another client writes while the host browses.
    bool bOtherClient = true;
    // Values of timestamptz keys in a local hour that occurs twice are not given by the host
    // (its date-times carry no offset: such a value names two instants).
    bool bDaylightSaving = false;
    // The column, and its value, for which a trigger stores a value the host cannot hold in the row
    // (the host's own add or modify of it then cannot read its row back), or empty.
    std::string sUnheldTriggerColumn;
    std::string sUnheldTriggerValue;
    // Outside the seeds' rotation of tables: a seed from OFF_ROTATION_SEEDS on picks among these
    // (their draws came after the rotation's fixed seeds, which keep the tables they had).
    bool bOffRotation = false;
    // Smallest and largest number of rows.
    int nMinRows = 150;
    int nMaxRows = 400;

    const stDiffColumn& Column(const std::string& sName) const;
    int nColumn(const std::string& sName) const;
    const stDiffItem* pItem(const std::string& sName) const;
    // The columns of the item followed by the tie-break ones it lacks: the order of a browse.
    std::vector<std::string> asOrder(const stDiffItem& stItem) const;
    // The columns that designate a row: the key, or every column of a keyless table; with
    // bChildRows, the key and whether the row is the child's (sChildMarker).
    std::vector<std::string> asIdentity() const;
    // Whether a row is the child table's, as the same text in the table and its mirror (their
    // children's oids differ, not their names' ends).
    static std::string sChildMarker() { return "(tableoid::regclass::text LIKE '%_child')"; }
    // The table's real name and its mirror's, and the names of the items as the driver gives them.
    std::string sReal() const { return _sName("dx_"); }
    std::string sMirror() const { return _sName("dm_"); }
    // The column of that name as the host names it, or -1.
    int nColumnOfHostName(const std::string& sHostName) const;
    // The condition, in SQL, of a row holding a value the host cannot hold, so that reading it
    // fails ("" when no column may hold one).
    std::string sUnheldCondition() const;

private:
    std::string _sName(const std::string& sPrefix) const;
};

// Every table of the test, in a fixed order (a seed picks one by its place).
const std::vector<stDiffTable>& g_aDiffTables();

// The first seed that picks among the tables outside the rotation (seed S: table (S - it) % their
// number, block size (S - it) / their number % 5).
constexpr uint64_t OFF_ROTATION_SEEDS = 1000000000;

// The statement that makes the function the fills use for words (its text is in the scripts).
const std::string& g_sDiffWordFunction();

// A column's name as the host and the driver give it: SQL's quotes taken off.
std::string g_sHostName(const std::string& sSqlName);

// A text with {T}, {N} and {S} replaced, and {U} with the table's name inside SQL's quotes (its
// quotes doubled), for the names of its constraints.
std::string g_sDiffInstantiate(const std::string& sTemplate, const std::string& sTable, int nRows, int nSeedParameter);

}  // namespace difftest
