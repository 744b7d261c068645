// CPSQLDataAccess: the data access of a PostgreSQL table or query. Everything is the generic
// access's; this class answers whether counting needs a browse and ties an automatic identifier to
// the sequence that fills it (its name, its current value, moving it forward past a value), which
// the generic recovery from a duplicate identifier and the writing again of a deleted record use.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "native/table/NADataAccess.h"

class CPSQLDataAccess : public CNADataAccess {
public:
    CPSQLDataAccess(INADataSourceDescription* piDescription, CNAConnectionDescription* pclCnx, CNAError* pclError)
        : CNADataAccess(piDescription, pclCnx, pclError) {}
    ~CPSQLDataAccess() override = default;

    // A table is counted by the server; a query of the host needs a browse.
    int bNbEnrNeedParse(int* pbNeeded, const wchar_t* pszItem) override;
    // The text that moves the sequence forward with nextval until its next value is nValue or
    // more (at most SEQUENCE_STEPS_MAX values); its one row is the last value given.
    int _bGetQueryRestartSequenceIdAuto(CTString* pclText, CNAColumn* pclColumn, long nValue) override;
    // The sequence moved past llValue with that text, only when it would give llValue and stands
    // less than SEQUENCE_STEPS_MAX values behind it.
    int _nMoveSequencePast(CNAColumn* pclColumn, int64_t llValue) override;
    static constexpr int SEQUENCE_STEPS_MAX = 10000000;
    // The sequence's current value in this session; -1 when there is none.
    int64_t _nGetSequenceCurrentVal(CNAColumn* pclColumn) override;
    // The column takes the sequence's current value.
    int _bUpdateIdAutoAfterInsertFailure(CNAColumn* pclColumn) override;
    // A plain table of the server's (asked once): its rows have a ctid.
    int bRowLocatorAvailable() override;
    // A table that others inherit from (pg_inherits, asked once), not a partitioned one.
    int bHasChildTables() override;
    // The column's collation is not "C" nor "POSIX" (the server reads LIKE through an index of its
    // order only in those) and an index of the column alone holds it with a pattern operator class
    // (text_pattern_ops and its kin), which reads a prefix's rows by their bytes: asked once a
    // column.
    int bPrefixSeekNeedsBounds(CNAColumn* pclColumn) override;

    // The sequence of a serial column: [schema "."] table "_" column "_seq", unquoted.
    int _bGetSequenceName(CTString* pclName, CNAColumn* pclColumn);
    // The same name written for SQL: each part between double quotes, its own quotes doubled.
    int _bGetSequenceNameEscaped(CTString* pclName, CNAColumn* pclColumn);

private:
    // -1 not asked yet, else the answer of bRowLocatorAvailable, of bHasChildTables.
    int m_nRowLocator = -1;
    int m_nChildTables = -1;
    // bPrefixSeekNeedsBounds's answers, by the column's name.
    std::map<std::wstring, int> m_mapPrefixBounds;
    // The schema part (empty without one) and the sequence's own name.
    int _bGetSequenceParts(CTString* pclSchema, CTString* pclSequence, CNAColumn* pclColumn,
                           CTString* pclTableOut = nullptr);
    // The text as a string literal of the server's.
    int _bStringLiteral(CTString* pclOut, const wchar_t* pszText);
    // The sequence the server ties to the column (pg_get_serial_sequence), as it writes its name.
    int _bGetOwnedSequence(CTString* pclName, const CTString& clSchema, const CTString& clTable, CNAColumn* pclColumn);
};
