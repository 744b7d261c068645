// CNAStatement: the cursor of one data access over one query. It holds the command the SQL
// writers built, the SQL-layer statement that runs it on the server, the record layout each fetch
// fills, and the client-side state of the browse: position, found and out-of-file flags, block
// limit, record cache, saved positions, search and filter. A data access keeps one statement per
// browse item (keyed by the item name), plus statements for counts and internal queries. The
// PostgreSQL driver allocates this class itself for every data access; no class derives from it.
//
// Where the members are written:
//   native/sql/NAStatementSelect.cpp  the SQL of browses: the dispatch over query kinds, SELECT
//                                     over a table or a host query, COUNT, ORDER BY, the WHERE of
//                                     the current and of the latest row read;
//   NAStatementExecute.cpp            preparing and running the command, closing, raw values,
//                                     counts, the identifier after an insert;
//   NAStatementFetch.cpp              fetching in the four directions, the next block, the record
//                                     cache, the per-mille place and the known counts;
//   native/sql/NAStatementWrite.cpp   the SQL of writes: INSERT, UPDATE, DELETE, CREATE TABLE, DROP;
//   NAStatementPosition.cpp           the reference row and re-positioning, rows changed by other
//                                     statements, saved positions, searches, filters and the
//                                     notifications of writes;
//   NATableCacheStatement.cpp         browsing the data access's table cache through an index;
//   NAStatement.cpp                   construction, the fields and the few members the SQL writers
//                                     call.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/NARefArray.h"
#include "core/RefHashTable.h"
#include "core/TString.h"
#include "core/TTableau.h"
#include "native/driver/INAError.h"
#include "native/model/Interf.h"
#include "native/model/NAColumn.h"
#include "native/model/NARecord.h"
#include "native/model/NAUserSearch.h"
#include "native/sql/NABrowseTypes.h"
#include "native/sql/NACommand.h"
#include "native/sql/NAFilter.h"
#include "native/statement/NABrowseState.h"
#include "native/statement/NARecordValue.h"

class CAny;
class CColumnList;
class CNAConnectionDescription;
class CNAConvertVariant;
class CNADataAccess;
class CNADataSourceDescription;
class CNAError;
class CNAPosition;
class CNAExpression;
class CNARecherche;
class CNARowPlan;
class CPSQLStatementSQL;
class CNARecord;
class CNARecordCache;
class CNARecordId;
class CNARecordValue;
class CNAStatementAccess;
class CNAStatementSQL;
class CNATableCacheIndex;
class CSQLParserInfo;
class INADataSourceDescription;
class INAItemDescription;
class ISQLParserInformation;
template <class T>
class CXYStringConcat;

// Saved positions are held with one reference each.
template <>
struct CRefTraits<CNAPosition> {
    static void _AddRef(CNAPosition* p);
    static void _Release(CNAPosition* p);
};

class CNAStatement : public CInterf {
public:
    // Why a browse must be rebuilt before its next move (the browse state keeps it).
    using ePARSENEEDUPDATECAUSE = CNABrowseState::ePARSENEEDUPDATECAUSE;
    static constexpr ePARSENEEDUPDATECAUSE PARSENEEDUPDATE_NONE = CNABrowseState::PARSENEEDUPDATE_NONE;
    static constexpr ePARSENEEDUPDATECAUSE PARSENEEDUPDATE_REBUILD = CNABrowseState::PARSENEEDUPDATE_REBUILD;
    static constexpr ePARSENEEDUPDATECAUSE PARSENEEDUPDATE_REPOSITION = CNABrowseState::PARSENEEDUPDATE_REPOSITION;
    // Whether an execution prepares the query.
    enum eNA_ST_PREPARE : uint32_t {
        NA_ST_NOPREPARE = 0,
        NA_ST_PREPARE = 1,
    };
    // A block limit of -1: the whole result is on the client.
    static constexpr int32_t NO_LIMIT = CNABrowseState::NO_LIMIT;
    // Entries of the record-save table besides saved-record slots.
    static constexpr int32_t RECORDSAVE_NONE = -1;
    static constexpr int32_t RECORDSAVE_DELETED = -2;
    // The order-completion options: complete an ascending (bit 0) or a descending (bit 1) ORDER BY
    // with the record's other order-by columns.
    enum : uint32_t {
        ORDERBY_COMPLETE_ASCENDING = 1,
        ORDERBY_COMPLETE_DESCENDING = 2,
    };

    // With an access, its description and current record are taken with references; with an error
    // object, it is referenced.
    explicit CNAStatement(CNADataAccess* pclDataAccess = nullptr, CNAError* pclError = nullptr);
    CNAStatement(const CNAStatement&) = delete;
    CNAStatement& operator=(const CNAStatement&) = delete;
    ~CNAStatement() override;

    // ------------------------------------------------------------------ virtual operations
    // In this order after CInterf's (the destructor pair and _NotToBeCalled), which
    // tests/sql/NAStatementSlots_test holds. Nothing in the driver derives from the statement, yet
    // every one of them stays virtual: they are the statement's hooks as the class is defined, in
    // their slots, and the tests' doubles override some to stand in for the server (positions and
    // column values given by hand) or to take a road no statement of the driver opens (one that
    // cannot read backward).
    virtual void ResetQuery();
    virtual void Close();
    virtual int bExecute(NA_WRITEPARSEFLAGS nFlags, eNA_ST_PREPARE ePrepare);
    virtual int bExecuteDirectNewCommand(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags, eNA_ST_PREPARE ePrepare);
    virtual int bExecuteDirect(NA_WRITEPARSEFLAGS nFlags, eNA_ST_PREPARE ePrepare);
    // What follows a SELECT's run however it went: the block it is, and the next one sent ahead.
    int _bAfterSelectRun(int bResult);
    virtual int bExecuteAndFetch(CAny* ptabValues, int nValues, eNA_ST_PREPARE ePrepare);
    virtual int bGetRequestedValue(CAny* pclValue);
    virtual int bGetResultValue(CAny* pclValue, unsigned n);
    // Column n of the current result row into the converter, or into the variant; on failure the
    // SQL statement's error is copied into the statement's error object.
    virtual int bGetSQLColumnValue(CNAConvertVariant* pclValue, unsigned n);
    virtual int bGetSQLColumnValue(CAny* pclValue, unsigned n);
    // The browse SELECT: command, flags, browse item (null: none), ascending flag (1 ascending, 0
    // descending), where command (null: none).
    virtual int bBuildQuerySELECT(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags, const wchar_t* pszItem,
                                  int bAscending, CNACommand* pclWhere);
    // The condition of the active filter and search into the command; 1 with nothing written when
    // there is neither.
    virtual int bGetClauseWHERE(CNACommand* pclCommand);
    virtual int bBuildQueryCREATE(CNACommand* pclCommand);
    virtual int bHAjoute(NA_WRITEPARSEFLAGS nFlags);
    virtual int bBuildQueryINSERT(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags);
    virtual int bHModifie(NA_WRITEPARSEFLAGS nFlags);
    virtual int bBuildQueryUPDATE(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags);
    virtual int bHSupprime(NA_WRITEPARSEFLAGS nFlags);
    virtual int bBuildQueryDELETE(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags);
    virtual void OnNotifyOperation(eNAQUERYTYPE eType, int64_t llRow, CNAStatement* pclSource,
                                   NA_WRITEPARSEFLAGS nFlags, const CNARecordValue* pclOldValue);
    virtual int bUpdateRecordAfterInsert(eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS nFlags);
    virtual int bUpdateRecordAfterUpdate(eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS nFlags);
    virtual int bSetLockType(eNA_LOCKTYPE eLock);
    virtual int bCanFetchBackward();
    virtual int bGetNbEnr(int64_t* pllCount, NA_WRITEPARSEFLAGS nFlags, int nOption);
    virtual int bGetNbEnrCurrentParse(int64_t* pllCount, NA_WRITEPARSEFLAGS nFlags, int bWithFilter);
    virtual int bGetBLOB(const wchar_t* pszItem, CAny* pclValue);
    // Whether the column the last memo read kept is the one for pszItem: the same record, which
    // kept its columns, and the name the column's very text.
    bool _bKeptMemoColumnFor(const wchar_t* pszItem) const {
        const stMemoColumn& st = m_stMemoColumn;
        return st.pclColumn != nullptr && m_pclRecord != nullptr && st.pclRecord == m_pclRecord &&
               st.nColumnsSerial == m_pclRecord->nGetColumnsSerial() && pszItem != nullptr &&
               st.pclColumn->pszGetName() == pszItem;
    }
    // The column the last memo read kept, while it is the one for pszItem; else null. The host reads
    // the memo of every row through it, without the look-up.
    CNAColumn* pclKeptMemoColumnFor(const wchar_t* pszItem) const {
        return _bKeptMemoColumnFor(pszItem) ? m_stMemoColumn.pclColumn : nullptr;
    }
    virtual int bExtraitMemo(const wchar_t* pszItem, const wchar_t* pszFile);
    virtual int bGetPosition(CNAPosition* pclPosition, unsigned nKind);
    virtual int bSetPosition(CNAPosition* pclPosition, unsigned nKind);
    virtual void DesactivateRecherche();
    // A new search (count 0) on the error and the access's connection, or null.
    virtual CNARecherche* pclAllocRecherche(CNAError* pclError);
    virtual CNAFilter* pclAllocFilter(CNAError* pclError);
    virtual int bDefaultParseNeedRecordCache();
    virtual int _bGetQueryStructure(CNADataSourceDescription* pclDescription, int n);
    virtual int _bPrepare();
    virtual int _bExecutePreparedQuery(NA_WRITEPARSEFLAGS nFlags);
    virtual int _vbGetQueryResult(CAny* ptabValues, int nValues);
    virtual int _bGetNativeDataType(CNAColumn* pclColumn, CTString* pclOut);
    virtual int _bGetNativeConstraint(CNAColumn* pclColumn, CTString* pclOut);
    // One ORDER BY expression: column, parsed query, by-name flag, output text, in/out ascending flag.
    virtual void _FormatItemORDERBY(const CNAColumn* pclColumn, CSQLParserInfo* pclParser, int bByName,
                                    CTString* pclOut, int* pbAscending) const;
    virtual int _bAddClauseReturning(eNAQUERYTYPE eType, int nFlags);
    virtual int _bAddColumnValue(CNACommand* pclCommand, CNAColumn* pclColumn, eNAQUERYTYPE eType, unsigned int nFlags);
    virtual int _bFetch(eNA_PARSEDIRECTION eDirection, int bReadRecord, int* pbOut, long nCount, long* pnFetched);
    // The row count: command, a value that is not used, all-rows flag (1: no condition).
    virtual int _bBuildQueryCOUNT(CNACommand* pclCommand, unsigned int nUnused, int bAllRows);
    virtual int _bUpdateNARecord(eNA_PARSEDIRECTION eDirection);
    virtual int _bUpdateNARecordFromDB();
    virtual int _bSetPositionParametersEx(CNAPosition* pclPosition);
    virtual int _bGoToRowId(int64_t llRow, CNAPosition* pclPosition);
    virtual void _RestaureRecordFromCache(int64_t llRow);
    virtual void _SetBestCacheMethod();
    virtual int _bCreateTableCacheIndex();

    // ------------------------------------------------------------------ SQL of browses
    // (native/sql/NAStatementSelect.cpp)
    // Resets the statement, makes the command current, stores the query type and writes that kind.
    int bBuildQuery(eNAQUERYTYPE eType, CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags);
    int _bBuildQuerySELECT(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags, const wchar_t* pszItem, int bAscending,
                           CNACommand* pclWhere);
    // The result, with out of memory recorded when the command's text lost a piece.
    int _bTextKept(CNACommand* pclCommand, int bResult) const;
    // " FROM " the table (or the access's database table), the no-lock hint, the WHERE and, with
    // bWithOrderBy, the ORDER BY.
    int _bBuildQuerySELECTFromTable(const wchar_t* pszTable, NA_WRITEPARSEFLAGS nFlags, const wchar_t* pszItem,
                                    int bAscending, CNACommand* pclWhere, int bWithOrderBy);
    int _bBuildQuerySELECTFromTable(NA_WRITEPARSEFLAGS nFlags, const wchar_t* pszItem, int bAscending,
                                    CNACommand* pclWhere, int bWithOrderBy);
    int _bBuildQuerySELECTFromQuery(CSQLParserInfo* pclParser, NA_WRITEPARSEFLAGS nFlags, const wchar_t* pszItem,
                                    int bAscending, CNACommand* pclWhere, int bWithOrderBy, int bAsSubQuery);
    // Chooses the ORDER BY and sets the command's inverted-fetch flag. The table name is not used.
    // Whether a browse reads a query that decides its own rows whole, as a derived table the
    // browse's condition and order apply to: along an item, with a condition to add, or backward
    // in its own order when its LIMIT or OFFSET picks the rows by the forward one.
    int _bBrowseAroundQuery(CSQLParserInfo* pclParser, NA_WRITEPARSEFLAGS nFlags, const wchar_t* pszItem,
                            int bAscending, int bCondition);
    int _bBuildQuerySELECTAroundQuery(CSQLParserInfo* pclParser, NA_WRITEPARSEFLAGS nFlags, const wchar_t* pszItem,
                                      int bAscending, CNACommand* pclWhere, uint32_t nQueryFlags);
    int _bFormatOrderBy(const wchar_t* pszTable, CSQLParserInfo* pclParser, NA_WRITEPARSEFLAGS nFlags,
                        const wchar_t* pszItem, int bAscending, int bByName);
    // The " ORDER BY " list from a leading column (or none), completed so that it orders the rows
    // uniquely.
    int _FormatORDERBYList(CNAColumn* pclLeading, int bAscending, CSQLParserInfo* pclParser, int bByName,
                           NA_WRITEPARSEFLAGS nFlags) const;
    // The columns of that list (the leading column's components first), each with its direction.
    int _bListORDERBYColumns(CNAColumn* pclLeading, int bAscending, CSQLParserInfo* pclParser,
                             NA_WRITEPARSEFLAGS nFlags, CNARefArray<CNAColumn>* pclColumns,
                             CTTableau<int>* ptabAscending, bool bNullsAnyway = false) const;
    // Adds one column to the list under construction unless it is there already; *pbStop becomes
    // 1 once the listed columns identify a row (with bNullsAnyway, a unique column that may hold
    // NULLs never does).
    int _AddItemInORDERBYList(int* pbStop, CNARefArray<CNAColumn>* pclColumns, CTTableau<int>* pclAscending,
                              CNAColumn* pclColumn, int bAscending, bool bNullsAnyway = false) const;
    int _bComposedKeyUniqueNotNullAdded(CNARefArray<CNAColumn>* pclColumns) const;
    // Whether an index of several columns starts with the column (a composite item of the
    // description whose first component it is).
    bool _bCompositeStartsWith(const CNAColumn* pclColumn) const;
    // The condition that designates the current record (by the best browse item, or by the given
    // columns of a composite key), after " WHERE " with bAddWhere.
    int _bAddWHERECurrentRecord(CNACommand* pclCommand, int bAddWhere, const CNARefArray<CNAColumn>* pclColumns);
    // The same for the latest row read.
    int _bAddWHERELatestRead(CNACommand* pclCommand, int bAddWhere, const CNARefArray<CNAColumn>* pclColumns);
    // The memo values of the current record swapped with those of the latest row read, and back.
    int _bSwapMemosWithLatestRead(const CNARecordValue* pclLatest, CRefArray<CNAConvertVariant>* ptabKept);
    void _RestaureMemosWritten(CRefArray<CNAConvertVariant>* ptabKept);
    // The row the RETURNING clause gave back, read into its columns: 1 read, 0 failed.
    int _bReadReturnedRow();

    // Rows of a table without a unique key are told apart by where the server stores them and by
    // what they are: the row's ctid and a digest of its table, its version (xmin) and its values
    // are read with it and kept after the record's memos and the server's texts of its values (in
    // the memo table, which the caches and saved records carry with the row). xmin changes
    // whenever the row is written, so a row another user rewrote is never taken for the one read;
    // the table and the values tell apart rows that share a place and a version.
    int _bDesignatesByRowLocator();
    // A table that others inherit from reads their rows with its own, and its unique key is
    // unique among each table's own rows alone: a row of such a table is designated by its key
    // and its table (tableoid), read with it where the locator goes.
    int _bDesignatesByTable();
    // The locator's values a SELECT or a RETURNING reads with the row: 2 (ctid and the digest), 1
    // (tableoid) or none; their columns as the SELECT lists them.
    int _nRowLocatorValues();
    void _LocatorColumns(CTString* pclOut);
    // The condition that designates the latest row read, with its table where the row is
    // designated so (after " WHERE " with bAddWhere).
    int _bAddWHERELatestReadOfItsTable(CNACommand* pclCommand, int bAddWhere);
    // Whether an INSERT writes the value of an identifier the server fills itself.
    int _bWritesIdentityValue(unsigned int nFlags);
    // The position of the locator's two values in a record value's memo table; the locator the
    // row had before the writes of the transaction open follows them (ROWLOCATOR_VALUES further).
    int _nRowLocatorIndex() const;
    static constexpr int ROWLOCATOR_VALUES = 2;
    // After the locator from before, the connection's count of commits when it was kept: once a
    // transaction is committed, the version it was kept for never comes back.
    static constexpr int ROWLOCATOR_COMMITS = 2 * ROWLOCATOR_VALUES;
    // The value kept there for the commits counted now (a new variant, referenced once), or null.
    CNAConvertVariant* pclNewCommitsValue();
    // The locator's columns as a SELECT or a RETURNING lists them: "ctid,<digest>".
    void _RowLocatorColumns(CTString* pclOut) const;
    // The locator's nValues values at result column n (ctid, then the digest at n + 1; or
    // tableoid) kept in the current record value; a row read afresh has no locator from before.
    int _bReadRowLocator(unsigned n, int nValues);
    // The WHERE of an UPDATE or DELETE: the locator of the latest row read when it has one (the one
    // from before the transaction's writes with m_bLocatorBefore; with m_bLocatorMoved its digest
    // alone, on condition that no other row has it), else its values.
    int _bAddWHERERowToWrite(CNACommand* pclCommand);
    // Whether the latest row read keeps a locator from before the transaction's writes.
    int bHasRowLocatorBefore();
    // Whether the latest row read is still there as it was read, by its locator: 1 yes, 0 no, -1
    // it has no locator or the server could not be asked. (A rollback brings back a version of a
    // row that a write of the transaction had replaced or deleted.) With bMoved, by its digest
    // alone: the row stored anew elsewhere (VACUUM FULL, CLUSTER) keeps its table, version and
    // values, which twins of one statement share. *pllCount, when given, takes the number of rows
    // found (-1 when not asked).
    int nRowLocatorFound(const CNARecordValue* pclRow = nullptr, bool bMoved = false, int64_t* pllCount = nullptr);
    // Whether a row holding every value the latest row read had is there, where no locator and no
    // unique key designate the row (a view): 1 yes, 0 no, -1 the row is designated otherwise or the
    // server could not be asked. A write designates such a row so only when no other row holds
    // those values, so that a row left by the write is there again only if a rollback brought it
    // back (or one the very same, which the browse cannot tell from it).
    int nRowFoundByValues();
    // Whether the row a write of the latest row read would designate is there (its key, and its
    // table where the table has children; every value for a view): 1 yes, 0 no, -1 the row is
    // designated by its locator (nRowLocatorFound asks that) or the server could not be asked.
    int nRowFoundAsWritten();
    // Into pclCommand, the SELECT of the first value of the column along the browse's condition
    // (the search and the filter, the NULL group the order puts past a value left out as a block
    // leaves it), in the order bAscending tells: one row, NULL when no row passes. Nothing of the
    // statement's own command nor result is touched.
    int bBuildQueryFirstValue(CNACommand* pclCommand, CNAColumn* pclColumn, int bAscending);
    // Into pclCommand, the SELECT of the least and the greatest value of the column among the rows
    // of the search's equal part alone, without the bounds it may have (no filter: the bounds hold
    // whichever filter comes): one row, NULL and NULL when no row passes.
    int bBuildQueryBounds(CNACommand* pclCommand, CNAColumn* pclColumn);
    // bGetResultValue into a converter, by the road a row's field takes.
    int bGetResultField(CNAConvertVariant* pclValue, unsigned n) {
        return _bFetchSQL() ? bGetSQLColumnValue(pclValue, n) : 0;
    }
    // The count a COUNT(*) run by bGetRequestedValue gave (the server's integer, cast to 64 bits);
    // -1 when the value is no count.
    static int64_t s_llRequestedCount(CAny* pclValue);
    // Whether the server refused the last write for its RETURNING alone as far as the statement
    // can tell: the user may not see the row or some of its columns (SQLSTATE 42501: privileges,
    // row-level security), or a rule of the table allows no RETURNING (0A000).
    int bReadBackRefused() const;
    // Whether a new record of the host holds a value for the column's item (its default value).
    bool _bNewRecordHoldsValue(CNAColumn* pclColumn);
    // The LIMIT clause (or an OFFSET before it or alone) that ends a host query's text is set aside
    // while the ORDER BY is written before it: the clause's text and the parameters placed in it are taken out of the
    // command...
    static int s_bCutLimitClause(CNACommand* pclCommand, CNAConnectionDescription* pclConnection, CTString* pclClause,
                                 CRefArray<CNAParameter>* pclParameters, unsigned long* pnClauseStart);
    // ... and put back after a blank at the end of the text, each parameter at its place in it.
    static int s_bAppendLimitClause(CNACommand* pclCommand, const CTString& clClause,
                                    CRefArray<CNAParameter>* pclParameters, unsigned long nClauseStart);

    // ------------------------------------------------------------------ SQL of writes
    int bBuildQueryDELETEALL(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags);
    int bBuildQueryDROPTABLE(CNACommand* pclCommand);
    int _bBuildQueryStart(CNACommand* pclCommand, eNAQUERYTYPE eType);
    int _bBuildQueryInsertUpdate(CNACommand* pclCommand, eNAQUERYTYPE eType, int nFlags);
    int _bBuildColumnList(CColumnList* pclList, CNACommand* pclValues, eNAQUERYTYPE eType, unsigned int nFlags);
    int _bNeedToUpdate(CNAColumn* pclColumn, eNAQUERYTYPE eType, unsigned int nFlags);
    int _bBuildSubQueryCREATEColumn(CNAColumn* pclColumn, CXYStringConcat<wchar_t>* pclOut);
    int bQueryCREATE_AutoCorrectVarcharMax(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszSQL,
                                           const wchar_t* pszType, int nMax, const wchar_t* pszReplacement);
    const wchar_t* pszGetTableName() const;

    // ------------------------------------------------------------------ preparation and execution
    int _bExecute(NA_WRITEPARSEFLAGS nFlags, eNA_ST_PREPARE ePrepare);
    int _bAllocStatementSQL();
    // Keeps the command (a reference taken) after resetting the query; null only resets.
    void _SetQuery(CNACommand* pclCommand);
    int bPrepare(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags);
    int bExecutePreparedQuery(NA_WRITEPARSEFLAGS nFlags, int bRefreshParameters);
    void ResetStatement();
    int _bResetStatementSQL();
    int bGetQueryStructure(CNADataSourceDescription* pclDescription);
    int _bFetchSQL();
    unsigned long nGetRowMaxLen();
    int _bSetColumnValueFromDB(CNAColumn* pclColumn);
    // The SQL statement's error of a read that failed, copied into the statement's; always 0.
    int _bSQLReadFailed();
    // The general fill of _bUpdateNARecordFromDB from the record's column nFirst on, with every
    // column's facts asked again: pclRow is the PostgreSQL statement whose current row is read
    // (null: the fields are read by bGetSQLColumnValue). The row locator is not read.
    int _bUpdateNARecordColumnsFromDB(CPSQLStatementSQL* pclRow, int nFirst);
    // The same into the columns of pclRecord, a record of m_pclRecord's layout.
    int _bFillColumnsFromDB(CNARecord* pclRecord, CPSQLStatementSQL* pclRow, int nFirst);
    // The fill by the plan of the result (m_pclRowPlan, which fits and is usable); the general
    // fill takes over from a column whose item changed in place.
    int _bUpdateNARecordByPlan(CPSQLStatementSQL* pclRow);
    // Its fill; COUNT: the row's bytes counted for the longest row as its texts are read.
    template <bool COUNT>
    int _bFillByPlan(CPSQLStatementSQL* pclRow);
    // _bUpdateNARecord of a browse's next row inside its block (bFetchStep): the plan followed
    // straight when it fits the row as it stands, any other row read as _bUpdateNARecord reads it.
    int _bFillNextRowOfBlock(CNAStatementSQL* pclSQL);
    // ")" and, for the server kinds that want one, the alias " KX_SUBQUERY".
    int _bCloseSubQuery();
    void _DumpQuery(CNACommand* pclCommand);
    // Whether a browse with these flags is written SELECT DISTINCT.
    int _bAddDistinct(NA_WRITEPARSEFLAGS nFlags);
    int _bGetNbEnr_NoSubQuery(int64_t* pllCount, NA_WRITEPARSEFLAGS nFlags, int nOption);
    int bUpdateChangedTypeInCurrentRecord();

    // ------------------------------------------------------------------ the record's original taken later
    // A browse's next row inside its block leaves the record's original to take the row later
    // (CNARecordValue::bTakeRowLater): the host may change the current row before anyone reads the
    // original, so the row is read again from the result, which the statement settles the
    // original from before it lets it go (SettlePendingOriginal).
    // The original noted as waiting for a row of the current result (held until it is settled).
    // False, nothing noted, when the statement cannot read its rows again.
    bool bNotePendingOriginal(CNARecordValue* pclValue);
    // The row nRow of the current result read into a record of the statement's own, of the
    // record's layout, and copied into pclValue, whose reference the statement then lets go.
    void RebuildPendingRow(CNARecordValue* pclValue, int nRow);
    // The original waiting for a row of the result, settled now (before the result goes).
    void SettlePendingOriginal() {
        if (m_pclPendingOriginal != nullptr) m_pclPendingOriginal->SettlePending();
    }
    // The original waiting no longer waits, its parts as they stand (its layout changed).
    void _DropPendingOriginal();
    int _bRebuildRow(CNARecordValue* pclValue, int nRow);
    // The record the rows are read again into, made again when m_pclRecord's columns change.
    CNARecord* _pclRebuildRecord();

    // ------------------------------------------------------------------ fetching
    int bFetch(eNA_PARSEDIRECTION eDirection, int bReadRecord, long nCount, long* pnFetched = nullptr);
    // bFetch of one row along the browse, by a read that knows nothing ran since the last one and
    // moves along the order the statement reads in: a step to the next row of the block the
    // statement holds takes its steps alone, any other move the whole fetch.
    int bFetchStep(eNA_PARSEDIRECTION eDirection, int bReadRecord, long* pnFetched);
    void EvalHTrouve(int* pbFound, int* pbInside) const;
    void HEndehors(int* pbOut) const {
        if (pbOut != nullptr) *pbOut = m_clBrowse.bOutOfFile() ? 1 : 0;
    }
    void _SetHEndehors(int bOut) { m_clBrowse.SetOutOfFile(bOut != 0); }
    void _SetHTrouve(int bFound) { m_clBrowse.SetFound(bFound != 0); }
    int64_t nGetCurrentRecord() const { return m_clBrowse.llGetCurrentPosition(); }
    void _SetCurrentRecord(int64_t ll);
    void SetParseStarted();
    int bFetchData(eNA_PARSEDIRECTION eDirection, int* pbOut, CAny* ptabValues, int nValues);
    int bMove(long n, int bReadRecord);
    int bHPositionne(int nPerThousand, int nPrecision, NA_WRITEPARSEFLAGS nFlags);
    int bHPositionCourante(int* pnPerThousand, int nPrecision);
    void EnableCache(int bOn) {
        // Switched off without one: nothing to do, asked inline at every close.
        if (bOn || m_pclRecordCache != nullptr) _EnableCache(bOn);
    }
    void _EnableCache(int bOn);
    void EmptyCache();
    int bCacheEnabled() const;
    int bCacheCompleted() const;
    void _SetRecordCache(CNARecordCache* pclCache);
    CNARecordCache* pclGetFullRecordCache();
    int bIndexCache() const;
    void CurrentRecordNotFound(const wchar_t* pszItem, int nFileId, int nSite);
    int bSetStmtOriginalRecord(eNA_PARSEDIRECTION eDirection);
    // The same for a fetch; with bRecordTakesRow the record's original is about to take the row
    // too, and *pbLend tells whether the statement reads it there instead of a copy of its own
    // (_bTakeRowOfRecordOriginal then ends the work).
    int _bSetStmtOriginalRecord(eNA_PARSEDIRECTION eDirection, bool bRecordTakesRow, bool* pbLend);
    // The row of the fetch read in the record's original, lent to the statement (bRead: the record
    // took it), else copied into the statement's own.
    int _bTakeRowOfRecordOriginal(int bRead);
    // The row the record's original lends the statement, copied into its own value before the
    // statement uses that value otherwise than a fetch does; a lending ended meanwhile has
    // copied it already.
    void _SettleStmtOriginalRecord();
    // After a row that could not be read whole: the record and the browse's place as before it.
    void _PutBackRowBeforeFill();
    // The lending ended without a copy: the statement's own value takes another row next.
    void _DropStmtOriginalLender();
    // Both: the lending ends, the row copied into the statement's own value or not.
    void _EndStmtOriginalLending(int bCopy);
    // The lending put aside while the record's original takes the row just fetched, which it lends
    // the statement next: no reference is given back and taken again at every row.
    void _PauseStmtOriginalLending();
    // The statement's original row as a fetch compares with it: the record's original while it
    // lends it, else the statement's own.
    const CNARecordValue* _pclStmtOriginalRow() const;
    // The reference row, which a write of it just brought up to date in the saved records, is the
    // row as it was before the write again.
    void KeepReferenceAsBefore(const CNARecordValue* pclOldValue);
    // Whether the browse item's value (not a composite key's) is the one the row was read with: the
    // row then keeps its place in the browse.
    bool _bKeepsItemValue(const CNARecordValue* pclOld, const CNARecordValue* pclNew);
    void _FollowRowInReferenceSlot();
    bool _bFollowRowWritten(const CNARecordValue* pclOldValue, CNAStatement* pclSource);
    // The browse's row written back, by a later write, to the place it was read at: followed.
    void _FollowRowWrittenBack(const CNARecordValue* pclOldValue, CNAStatement* pclSource);
    // A write of the browse's row it followed inside a transaction, kept until the browse moves.
    void _KeepFollowedWrite(const CNARecordValue* pclBefore);
    // The followed writes from the nth on are forgotten.
    void _ForgetFollowedWrites(size_t nFrom = 0);
    void _GoBackFromUndoneWrites(bool bMoving);
    // Whether the keys after the item in the browse's order hold the values the row was read with;
    // with bEveryColumn, every column of that order, key or not (a keyless table's are all ties).
    bool _bSameTieBreakBytes(CNAColumn* pclItem, const CNARecordValue* pclOldValue, const CNARecordValue* pclWritten,
                             bool bEveryColumn = false) const;
    // A twin added, or a row modified into one: places among the twins counted from the last one
    // (the browse's, the saved positions') are counted from the first one from now on.
    void _CountTwinPlacesFromFirst(eNAQUERYTYPE eType, CNAStatement* pclSource, const CNARecordValue* pclOldValue);
    // Runs a COUNT(*) of the table's rows that meet the condition (both commands released; bBuilt
    // false when they could not be made): 1 some, 0 none, -1 the server could not be asked.
    int _nAnyRowWhere(CNACommand* pclCommand, CNACommand* pclCondition, int bBuilt, int64_t* pllCount = nullptr);
    static bool _bSameMemoValue(CNAColumn* pclMemo, const CNARecordValue* pclOld, const CNARecordValue* pclNew);
    // Whether two rows are twins in the browse's order: equal in every column the browse orders by.
    bool bTwinOf(const CNARecordValue* pclA, const CNARecordValue* pclB) const;
    // bTwinOf's first test (two rows held): true when the browse item's slot or NULL bit differ,
    // which makes them no twins on either road of the whole comparison; false when it cannot tell.
    // Inline beside the fetch, whose rank compares every row read with the one before.
    bool _bTwinItemTellsApart(const CNARecordValue* pclA, const CNARecordValue* pclB) const;
    // Whether the browse item's value lies in the record image (not a memo, not a composite key):
    // its place, offset and size then in m_stTwinItem, found once for the item and the record's
    // columns as they stand. The item is the first column of the browse's order.
    bool _bTwinItemInImage() const;
    // Whether the browse's rows can have no twins (m_stTwinItem.bNoTwins), found with the item's place.
    bool _bBrowseRowsHaveNoTwins() const;
    // bTwinOf's whole comparison, column by column of the browse's order or image by image.
    bool _bTwinOfWhole(const CNARecordValue* pclA, const CNARecordValue* pclB) const;
    CNARecordValue* pclGetStmtOriginalRecord();
    // The bit of a duplicate place that says its rank counts from the last twin.
    static constexpr uint32_t DUPLICATE_FROM_END = CNABrowseState::DUPLICATE_FROM_END;
    int _bAllocStmtOriginalRecord();
    // The original record dropped (a new result has none) and set aside for the first row the new
    // result copies into it; a null one leaves the one set aside before.
    void _SetAsideStmtOriginalRecord();
    // The end of every fetch: the found flag, the row into the originals, the place's flags.
    // The steps every fetch opens with: the found and fill flags cleared, the host's step noted.
    void _OpenFetch();
    int _bEndFetch(eNA_PARSEDIRECTION eDirection, int bReadRecord, int bResult, int bOut);
    // _bEndFetch's body, inline where the direction is known.
    int _bEndFetchInline(eNA_PARSEDIRECTION eDirection, int bReadRecord, int bResult, int bOut);
    // A move that met its block's end reads on into the next block where the browse has one.
    int _bReadOnPastBlock(eNA_PARSEDIRECTION eDirection, int bReadRecord, int bResult, int* pbOut, long nCount,
                          long* pnFetched);
    int _bFetchCacheDisabled(eNA_PARSEDIRECTION eDirection, int bReadRecord, long nCount, long* pnFetched, int* pbOut);
    int _bFetchCacheEnabled(eNA_PARSEDIRECTION eDirection, int bReadRecord, long nCount, long* pnFetched, int* pbOut);
    int _bFetchAndCache(eNA_PARSEDIRECTION eDirection, int bInsert, int* pbOut, long nCount, long* pnFetched);
    int _bMove(int64_t llFrom, int64_t llStep, int* pbOut, long* pnFetched);
    int64_t _llUpdateStep(int64_t llFrom, int64_t llStep, int* pbOut, long* pnFetched);
    int _bFetchNextBloc(eNA_PARSEDIRECTION eDirection, int bReadRecord, int* pbOut, long nCount, long* pnFetched);
    int _bCompleteCache();
    // Runs the prepared query again for a completion of the record cache, without the Close a new
    // execution starts with (it would empty the cache), the reads going on after the rows cached.
    int _bExecuteAgainKeepingCache();
    // Whether the server has an index for the order of the statement's browse: its item is a key
    // (no item: the key's order). A block kept to one value of the item is ordered by the key: an
    // index of the item and then the key's columns serves it, one of the item alone does not.
    int _bOrderIndexed();
    // Whether an index of several columns starts with the item and goes on with the key's columns
    // (a composite item of the description whose components they are, in that order).
    bool _bIndexOfItemThenKey(INAItemDescription* piItem) const;
    // The same in the description of a table.
    static bool s_bIndexOfItemThenKey(INADataSourceDescription* piSource, INAItemDescription* piItem);

    // ------------------------------------------------------------------ positions and re-positioning
    int bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE eCause, int nSlot) {
        // A rebuild pending stays one: re-positioning would not be enough.
        m_clBrowse.AskUpdate(eCause);
        if (nSlot == m_clBrowse.nGetReferenceSlot()) return 1;
        return _bSetParseNeedUpdateSlot(nSlot);
    }
    // The reference slot moved to nSlot, after the cause is noted.
    int _bSetParseNeedUpdateSlot(int nSlot);
    int bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE eCause);
    // The rows may have changed under the browse (a write, the end of a transaction): it runs its
    // query again, from its row; one that has read none starts afresh at its next read.
    void SetRunAgain();
    // The browse has read no row (a seek that found nothing either way) and has no place to find
    // again: one made from the host's record would put it where that record is.
    bool bReadNoRow() const {
        return m_clBrowse.bNoRowRead() && m_clBrowse.nGetReferenceSlot() == -1 && m_pclTableCacheIndex == nullptr;
    }
    ePARSENEEDUPDATECAUSE eParseNeedUpdate() const { return m_clBrowse.eGetParseNeedUpdate(); }
    int nGetRecordSaveID() const { return m_clBrowse.nGetReferenceSlot(); }
    int bCanUpdateParse();
    int bEqualStmtOriginalRecordId(const CNARecordId* pclId);
    int bCopyOriginalRecordToCurrentRecord();
    int _bRestaureOriginalRecord();
    int bUpdateParsePositionInCacheIndex(int* pbFound);
    int bUpdateParsePositionInRecordCache();
    int bOpenUsingTableCache();
    int DestroyCacheIndex();
    int bKeepModifiedRecordSave(int64_t llRow, int nSlot);
    int _bAllocRecordSaveTab();
    void _FreeRecordSaveTab() {
        // Most closes find none: the test is inline.
        if (m_pnRecordSaveTab != nullptr) _ReleaseRecordSaveTab();
        m_nRecordSaveRows = 0;
        m_nDeletedInBlock = 0;
        m_bKeptRowOutOfOrder = 0;
    }
    void _ReleaseRecordSaveTab();
    int bSetPositionInitParcours(CNAPosition* pclPosition, unsigned nKind);
    int _bSetPositionBySearch(CNAPosition* pclPosition);
    CNAPosition* pclGetSavedPosition(int n);
    int bAddSavedPosition(int n, CNAPosition* pclPosition);
    int bRemoveSavedPosition(int n);
    void _InvalidatePositionRowIds() {
        // Every run closes the statement first: most have no saved position to walk.
        if (m_tabSavedPositions.dwGetNumElement() != 0) _InvalidateSavedRowIds();
    }
    void _InvalidateSavedRowIds();
    void _UpdateSavedPositionAfterDelete(const CNARecordId* pclId);

    // ------------------------------------------------------------------ searches and filters
    // The search, made on first use, with a reference for the caller.
    CNARecherche* pclGetRecherche();
    int bExistRechercheObject() const;
    // The statement's search becomes this one (a reference taken, the old one released).
    void _SetRecherche(CNARecherche* pclSearch);
    int _bSetRecherche(const wchar_t* pszItem, const CAny* pclValue, eNA_PARSEDIRECTION eDirection, int bGeneric);
    // The same on an item already looked up (a user search has it at hand).
    int _bSetRecherche(INAItemDescription* piItem, const CAny* pclValue, eNA_PARSEDIRECTION eDirection, int bGeneric);
    int bSetUserSearch(const wchar_t* pszItem, const CAny* pclValue, eNA_PARSEDIRECTION eDirection, int bGeneric);
    void PrepareInternalSearch() { m_bInternalSearch = 1; }
    // The columns the SELECT of a browse of the table by piItem sorts its rows by, in that order;
    // false where it has no list of its own (a host query, a memo the server does not sort).
    int bGetBrowseOrderColumns(INAItemDescription* piItem, CNARefArray<CNAColumn>* pclOut) const;
    // The same for a host query read in its own order: the columns of its ORDER BY, then those the
    // SELECT completes it with; false where it is not so read, or orders by what it does not output.
    int bGetQueryOrderColumns(CNARefArray<CNAColumn>* pclOut) const;
    void AnnuleRecherche();
    void AnnuleRechercheUser();
    void DesactivateRechercheUserAndInternal();
    void _RestaureUserSearch(const CNAUserSearch* pclUserSearch);
    int bSetContinueParcours(unsigned nDirection);
    int bSetFilter(const wchar_t* pszItem, const CAny* pclMin, int bMinIncluded, const CAny* pclMax, int bMaxIncluded,
                   ISQLParserInformation* piCondition);
    // The filter with a reference added; null when none.
    CNAFilter* pclGetFilter();
    CNAFilter* _pclGetFilter();
    CNAFilter* pclActivateFilter();
    void DesactivateFilter();
    int bExistFilter() const;

    // A seek's SELECT kept for the next seek of the same shape: what the data access built it
    // from (item, direction, flags, rows asked for, block limit).
    struct stSeekAccessShape {
        const wchar_t* pszItem = nullptr;
        int bForward = 1;
        NA_WRITEPARSEFLAGS nFlags = 0;
        long nCountAsked = 0;
        int64_t llBlockLimit = -1;
    };
    // The kept SELECT of that shape, whose text around the value the current search writes the
    // same, made the statement's command with the search's value as its parameter; *pnCount
    // becomes what the build gave. False (nothing changed) when no kept SELECT fits. Asked only
    // where the statement's search is active and no filter is (the data access's seek of a table).
    int bReuseSeekSelect(const stSeekAccessShape& stAccess, long* pnCount);
    // Whether the statement's command is a kept seek SELECT: nothing else ran since.
    bool bCommandIsKeptSeek() const;
    // The group of a column that the SELECT last run left to a block of its own (its NULLs when
    // *pbNulls, else its values): the column's name, or null when it left none.
    const wchar_t* pszGetGroupAhead(bool* pbNulls) const;
    // The comparison of a group past a value, and the value (NAOP_EMPTY and null for a NULL group).
    eNAOperator eGetGroupAheadPast(CNAConvertVariant** ppclValue) const;
    // Keeps the command just built and run for the seek (when it is one of one plain value);
    // bChained: the one before was a kept seek SELECT too, which stays beside it.
    void KeepSeekSelect(const stSeekAccessShape& stAccess, long nCountGiven, bool bChained);
    void ForgetSeekSelects();
    // A seek bound to its prepared statement (NAStatementBoundSeek.cpp). bSeekBindable: the seek
    // just made may be bound at the next one of the same shape. bBindSeek, when nothing but the
    // host's questions ran since (the data access tells): the host's value, of the type the seek
    // before took, becomes the user search's and the search's at once, and until EndBoundSeek the
    // kept SELECTs the seek takes again run prepared with it as their integer, the value written
    // into the search's trees and the SELECTs' parameters only when something is to read them;
    // false, nothing changed, for a value that cannot be bound so.
    bool bSeekBindable() const;
    bool bBindSeek(const CAny* pclValue, eNA_PARSEDIRECTION eDirection);
    void EndBoundSeek() { m_stBound.bArmed = false; }
    // The value a bound seek left unwritten written into the search and the SELECTs' parameters,
    // as the seek's own road would have: before anything reads them (nothing when nothing is left).
    void DoBoundSeekWork();
    // Kept SELECTs taken again with a bound value, in the process (what a test reads).
    static inline std::atomic<uint64_t> s_nBoundRuns{0};
    // The SELECT of a browse's next block whose condition holds several values (a row comparison,
    // the bounds of a filter beside it), kept for the block after it: what the data access built it
    // from (item, direction, flags, block limit).
    struct stNextBlockShape {
        const wchar_t* pszItem = nullptr;
        int bForward = 1;
        NA_WRITEPARSEFLAGS nFlags = 0;
        int64_t llBlockLimit = -1;
    };
    // Whether the statement's command is the kept next block's SELECT: nothing else ran since.
    bool bCommandIsKeptNextBlock() const {
        return m_stNextBlock.pclCommand != nullptr && m_stNextBlock.pclCommand == m_pclCommand;
    }
    // The kept SELECT made the statement's command with the values of pclWhere, the condition just
    // written for this block, when that condition is the kept one's text with other values (the
    // same places, groups and NULL columns) and the SELECT would be built of the same shape; false
    // (nothing changed) otherwise. The statement's command was let go before.
    bool bReuseNextBlockSelect(const stNextBlockShape& stShape, CNACommand* pclWhere);
    // The kept SELECT made the statement's command with the values the search now holds, without
    // writing its condition: when the search took the trees the kept condition was written from
    // with another row's values in place (the same text around them), no filter stands beside it
    // and the SELECT would be built of the same shape; false otherwise (the kept SELECT let go when
    // its values were half taken). The statement's command was let go before.
    bool bRenewNextBlockSelect(const stNextBlockShape& stShape);
    // Keeps the statement's command, just built around pclWhere, for the next block.
    void KeepNextBlockSelect(const stNextBlockShape& stShape, CNACommand* pclWhere);
    void ForgetNextBlockSelect();
    // Whether the next block's SELECT is kept from block to block (off: each block builds its own,
    // as a test that compares the texts of both ways asks), and how many blocks took a kept one.
    static bool s_bKeepNextBlockSelects;
    static uint64_t s_nNextBlockSelectsTaken;
    // How many of those took the search's values without writing the condition.
    static uint64_t s_nNextBlockSelectsRenewed;
    // The statement's filter becomes this one (a reference taken, the old one released).
    void _SetFilter(CNAFilter* pclFilter);
    void _SetFilter(const CNAFilterSave* pclSave);

    // ------------------------------------------------------------------ notifications
    void OnNotifyInsertOperation(CNAStatement* pclSource, NA_WRITEPARSEFLAGS nFlags);
    void OnNotifyUpdateOperation(CNAStatement* pclSource, NA_WRITEPARSEFLAGS nFlags);
    int OnNotifyDeleteOperation(CNAStatement* pclSource, NA_WRITEPARSEFLAGS nFlags);

    // ------------------------------------------------------------------ fields
    // The kind of the current query: SELECT while a table-cache index serves the statement or
    // without a command.
    eNAQUERYTYPE eGetQueryType() const;
    // 1 when the SQL order runs against the browse order (0 while a table-cache index serves).
    // Asked several times a row: inline.
    int bInvertFetch() const {
        return m_pclTableCacheIndex == nullptr && m_pclCommand != nullptr && m_pclCommand->bInvertFetch();
    }
    unsigned nGetBindDefineFlag() const;
    CNAConnectionDescription* pclGetConnectionNoRef() const;
    INAItemDescription* _pclGetItem(const wchar_t* pszName);
    // The same without a reference of the caller's (*pbHeld false), where the description is the
    // driver's own; else as _pclGetItem, *pbHeld true and a reference to release.
    INAItemDescription* _piFindItem(const wchar_t* pszName, bool* pbHeld);
    void SetCurrentRecord(CNARecord* pclRecord);
    // The description replaced (the old one released through the interface, the new referenced).
    void SetDataSource(INADataSourceDescription* piDescription);
    // The key under which the access holds the statement, and the browse item with it.
    void SetKey(const wchar_t* pszKey);
    void SetItemName(const wchar_t* pszItem) {
        m_clItemName.Set(pszItem);
        m_nTwinItemSerial = 0;
        m_nNamesSerial++;
    }
    const wchar_t* pszGetItemName() const { return m_clItemName.pszGet(); }
    const wchar_t* pszGetKey() const { return m_clKey.pszGet(); }
    void SetOrderByOptions(uint32_t n) { m_nOrderByOptions = n; }
    uint32_t nGetOrderByOptions() const { return m_nOrderByOptions; }
    CNACommand* pclGetCommandNoRef() const { return m_pclCommand; }
    // The number of rows the last write changed; 0 when it cannot be read.
    int bGetAffectedRows(unsigned long* pnRows);
    CNARecord* pclGetRecordNoRef() const { return m_pclRecord; }
    CNADataAccess* pclGetDataAccessNoRef() const { return m_pclDataAccess; }
    INADataSourceDescription* piGetDataSourceNoRef() const { return m_piDataSource; }
    CNAError* pclGetErrorNoRef() const { return m_pclError; }
    CNARecordCache* pclGetRecordCacheNoRef() const { return m_pclRecordCache; }
    CNATableCacheIndex* pclGetTableCacheIndexNoRef() const { return m_pclTableCacheIndex; }
    const CNAUserSearch* pclGetUserSearchNoRef() const { return &m_clUserSearch; }
    // Where the browse stands, to read; the data access moves it through the operations below.
    const CNABrowseState& clGetBrowse() const { return m_clBrowse; }
    // The browse as the data access moves it (each operation is the browse state's, named so).
    bool bParseStarted() const { return m_clBrowse.bStarted(); }
    NA_WRITEPARSEFLAGS nGetBrowseFlags() const { return m_clBrowse.nGetBrowseFlags(); }
    void SetBrowseFlags(NA_WRITEPARSEFLAGS nFlags) { m_clBrowse.SetBrowseFlags(nFlags); }
    // For as long as the guard lives, the results run go on with this browse (a next block, the
    // part of a search after the one that ended); bOn false marks nothing.
    CNABrowseState::CContinuing clContinuing(bool bOn = true) { return CNABrowseState::CContinuing(m_clBrowse, bOn); }
    void ForgetRowLost() { m_clBrowse.ForgetRowLost(); }
    void AfterTransaction() { m_clBrowse.AfterTransaction(); }
    // The browse's row, followed to the values its latest writes made inside a transaction gave it,
    // is the row as it was before them again where a rollback has undone them (the server gave the
    // row back as it was read); bMoving: the browse leaves its row now, the writes are forgotten.
    // (Inline: a next within a block asks it at every row, and there is mostly nothing kept.)
    void GoBackFromUndoneWrites(bool bMoving) {
        if (!m_astFollowedWrites.empty()) _GoBackFromUndoneWrites(bMoving);
    }
    // How many writes of the browse's row it keeps to go back from.
    size_t nGetFollowedWriteCount() const { return m_astFollowedWrites.size(); }
    bool bTakeRowToFindAfterTransaction() { return m_clBrowse.bTakeRowToFindAfterTransaction(); }
    void MarkBlockPastStart() { m_clBrowse.MarkBlockPastStart(); }
    void SetDuplicatePlace(uint32_t nPlace) { m_clBrowse.SetDuplicatePlace(nPlace); }
    CNABrowseState::stTwinPlace stStartFindingRow() { return m_clBrowse.stStartFindingRow(); }
    void KeepPlaceOfRowNotFound(const CNABrowseState::stTwinPlace& st) { m_clBrowse.KeepPlaceOfRowNotFound(st); }
    void RowFoundAgain() { m_clBrowse.RowFoundAgain(); }
    void RowLeftAfterTransaction() { m_clBrowse.RowLeftAfterTransaction(); }
    void ForgetTwinGap(size_t n) { m_clBrowse.ForgetTwinGap(n); }
    void ForgetTwinGaps() { m_clBrowse.ForgetTwinGaps(); }
    void PutBackAmongTwins(const std::vector<size_t>& anBack, bool bCounted, int64_t nTwins) {
        m_clBrowse.PutBackAmongTwins(anBack, bCounted, nTwins);
    }
    void SetSearchPastTwins(CNARecherche* pclAside) { m_clBrowse.SetSearchPastTwins(pclAside); }
    void GiveSearchPastTwinsBack(CNARecherche* pclSearch) { m_clBrowse.GiveSearchPastTwinsBack(pclSearch); }
    // Whether the filter is another than the one the browse started with.
    bool bFilterChangedSinceStart() const { return !m_clFilterAtStart.bFilterEquals(m_pclFilter); }
    // Whether the browse has a row of its own to come back to: one it read, or a reference row.
    bool bHasOwnRow() const { return m_pclOriginalRecord != nullptr || m_clBrowse.nGetReferenceSlot() != -1; }
    // The browse is opened afresh: no row is lost and no rebuild is pending any more (a reference
    // row held stays held).
    void PrepareReopen();
    // Whether the browse stands on a row of its own it read (or a reference row), not on none.
    bool bStandsOnOwnRow() const { return bHasOwnRow() && !m_clBrowse.bNoRowRead(); }
    // The browse as it stood before a read that may open the statement afresh (a seek, a first, a
    // last) or move it from no row of its own: when the read meets a row the host cannot hold,
    // the browse is put back there, so that next and previous go on from where the host's record
    // is, not from the row that could not be read. Standing on a row, it goes on from that row
    // along its item (the read's search over); standing on none, it stays out of the file at the
    // end it met, its search as it was (a first read starts it again from that end), or, not
    // started, it starts as it would have.
    struct stBrowseBefore {
        bool bKept = false;
        bool bStarted = false;
        // The row stood on (a saved-record slot, one reference held; -1 none), what the browse
        // needed before its next move, and its place among its twins. Until the read fails, the
        // row is the value that holds it (one reference held), not a saved record: most reads
        // find their row and never need one.
        int32_t nSlot = -1;
        CNARecordValue* pclRow = nullptr;
        ePARSENEEDUPDATECAUSE eCause = PARSENEEDUPDATE_NONE;
        uint32_t nPlace = 0;
        // Without a row: the search as it stood (set aside, one reference held; null when there
        // was none) and the host's.
        CNARecherche* pclSearch = nullptr;
        CNAUserSearch clUserSearch;
        uint32_t bInternalSearch = 0;
        // The read is a bound seek, which binds its value into the leaves the search set aside
        // shares.
        bool bBoundSeek = false;
        // The row's value let go.
        void DropRow();
    };
    // With bRowlessOnly, only a browse that stands on no row of its own is kept (a next or a
    // previous from a row already goes back to that row when the next row cannot be held).
    void KeepBrowseBefore(stBrowseBefore* pst, bool bRowlessOnly);
    // The read is over: the browse put back when it failed on a row the host cannot hold; what
    // was kept is let go.
    void EndBrowseBefore(stBrowseBefore* pst, int bResult);
    void _PutBrowseBack(const stBrowseBefore& st);
    // A row read is the browse's place now: the browse kept before the read is let go.
    void LetBrowseBeforeGo() {
        if (m_pstBrowseBefore != nullptr) _LetBrowseBeforeGo();
    }
    void _LetBrowseBeforeGo();
    // The read failed: the row stood on is saved, for the browse to be found again from it.
    void _SaveBrowseBeforeRow();
    // The statement counts for its data access: its search and its filter are switched off.
    void SwitchOffSearchAndFilter();
    // Set by the data access around one write: the row is designated by its locator from before the
    // transaction's writes; by its locator's digest alone, where a single row has it (the row was
    // moved: VACUUM FULL, CLUSTER); the write reads nothing back (the server refused to show the row).
    void SetLocatorBefore(bool b) { m_bLocatorBefore = b ? 1u : 0u; }
    void SetLocatorMoved(bool b) { m_bLocatorMoved = b ? 1u : 0u; }
    void SetNoReadBack(bool b) { m_bNoReadBack = b ? 1u : 0u; }
    bool bNoReadBack() const { return m_bNoReadBack != 0; }
    // User error 13 on the table (and the item when given), raised at (file, site), with the current
    // record as text among the debug messages: the row the statement stood on is gone. nTextId, when
    // not 0, is the message that says why in place of the code's own (it takes the table's name).
    void _AddRecordLostError(eNA_ERRORTYPE eType, int nFileId, int nSite, const wchar_t* pszItem,
                             unsigned nTextId = 0) const;

protected:
    // ---- what the SQL writers ask of the data access
    const wchar_t* _pszGetLogicalName() const;
    const wchar_t* _pszGetDBTableName() const;
    bool _bSourceIsQuery() const;
    CSQLParserInfo* _pclGetParsedQueryNoRef() const;
    // The access's query flags; with QUERYFLAG_AS_WRITTEN the query runs as the host wrote it.
    uint32_t _nGetQueryFlags() const;
    bool _bRequeteSansCorrection() const;
    static constexpr uint32_t QUERYFLAG_AS_WRITTEN = 4;
    // A new command on the access's connection with the statement's error object, with one
    // reference for the caller; null (and out of memory recorded) when none can be made.
    CNACommand* _pclAllocCommand() const;
    // A user error of the statement's unit (file 4) at the site, with the table and item names.
    void _AddError(eNA_ERRORTYPE eType, int nSite, const wchar_t* pszTable, const wchar_t* pszItem, unsigned nUserError,
                   ...) const;

    CNAError* m_pclError;
    CNAStatementSQL* m_pclStatementSQL = nullptr;
    uint32_t m_nOrderByOptions = ORDERBY_COMPLETE_ASCENDING | ORDERBY_COMPLETE_DESCENDING;
    CNADataAccess* m_pclDataAccess;
    INADataSourceDescription* m_piDataSource = nullptr;
    // The same description as the driver's own class, when it is one (else null): its items are
    // found by name without a reference taken, the description holding them while the statement
    // holds it.
    CNADataSourceDescription* m_pclOwnDataSource = nullptr;
    CTString m_clItemName;
    // _bTwinItemInImage's answer, and the record's column serial it was found under (0: to find).
    struct stTwinItem {
        bool bInImage = false;
        // The item is an integer unique and NOT NULL among the table's own rows: two rows read never
        // hold the same value, and the rank needs no comparison.
        bool bNoTwins = false;
        int nPlace = 0;
        long nOffset = 0;
        unsigned nSize = 0;
    };
    mutable stTwinItem m_stTwinItem;
    mutable uint64_t m_nTwinItemSerial = 0;
    CTString m_clKey;
    // Moved by every set of the item name or the key.
    uint64_t m_nNamesSerial = 1;
    CNACommand* m_pclCommand = nullptr;
    // The latest SELECT of one value run, parted around its value: the next seek or block of the
    // same text formats its value alone.
    CNACommand::stFormatedSkeleton m_stFormatedSkeleton;
    // The places of the parameters' literals in the latest SELECT sent (their room serves again).
    std::vector<stNALiteralSpan> m_astLiteralSpans;
    // The latest two seek SELECTs (a seek that finds no equal row goes on with the rows after
    // it) and what they were built from.
    // What a kept SELECT's text depends on beside its condition: what the data access asked it of
    // (item, direction, flags, block) and the statement's own state the build reads.
    struct stKeptShape {
        std::wstring sItem;
        int bForward = 1;
        NA_WRITEPARSEFLAGS nFlags = 0;
        int64_t llBlockLimit = -1;
        const void* pclRecord = nullptr;
        const void* piDataSource = nullptr;
        const void* pclConnection = nullptr;
        int nColumns = 0;
        uint32_t nOrderByOptions = 0;
        eNA_LOCKTYPE eLockType = static_cast<eNA_LOCKTYPE>(0);
        NA_WRITEPARSEFLAGS nBrowseFlags = 0;
        std::wstring sStatementItem;
        std::wstring sKey;
        // The statement's names as they stood when kept: while no setter ran since, the two texts
        // above are its own without being compared.
        uint64_t nNamesSerial = 0;
    };
    void _KeepShape(stKeptShape& st, const wchar_t* pszItem, int bForward, NA_WRITEPARSEFLAGS nFlags,
                    int64_t llBlockLimit) const;
    bool _bShapeFits(const stKeptShape& st, const wchar_t* pszItem, int bForward, NA_WRITEPARSEFLAGS nFlags,
                     int64_t llBlockLimit) const;
    struct stSeekSelect {
        CNACommand* pclCommand = nullptr;
        stKeptShape stShape;
        long nCountAsked = 0;
        long nCountGiven = 0;
        // The search's leaf.
        const void* pclColumn = nullptr;
        int nOperator = 0;
        uint32_t nExpressionFlags = 0;
        uint32_t nSearchFlags = 0;
        int nValueShape = -1;
        // The prepared form the statement SQL made of its text, which runs again with another
        // integer sent alone (0: none), and the command's block it was made with.
        uint64_t nIntegerForm = 0;
        int64_t llRowLimit = -1;
        int64_t llRowOffset = -1;
        // The host's value type whose integer its parameter sends as it is, and the parameter's
        // type on the server (0: not known; forgotten whenever the parameter may be replaced).
        unsigned short nBoundType = 0;
        eNA_ITEMTYPE eBoundDataBase = NA_IT_EMPTY;
    };
    stSeekSelect m_aSeekSelect[2];
    struct stNextBlockSelect {
        CNACommand* pclCommand = nullptr;
        stKeptShape stShape;
        // Where the condition's text stands in the SELECT's, and its length.
        unsigned long nWhereAt = 0;
        unsigned long nWhereLength = 0;
        int32_t nRowLocatorColumn = -1;
        int32_t nRowLocatorValues = 0;
        // The search the condition was written from: its trees, the one of them written, and
        // whether a filter stood beside it.
        const void* pclSearch = nullptr;
        uint64_t nSearchGeneration = 0;
        int nSearchTree = -1;
        bool bFiltered = true;
    };
    stNextBlockSelect m_stNextBlock;
    bool _bNextBlockFits(const stNextBlockShape& stShape) const;
    // The search's trees the kept SELECT's condition was written from, just now.
    void _KeepNextBlockSearch();
    // The kept SELECT becomes the statement's command.
    void _TakeNextBlockSelect();
    unsigned m_nNextSeekSelect = 0;
    // The form of the kept SELECT bReuseSeekSelect took, for the run that follows (0: none), and
    // the form the latest run of a command made (with that command, not held).
    uint64_t m_nRerunIntegerForm = 0;
    const CNACommand* m_pclRerunCommand = nullptr;
    uint64_t m_nLastRunIntegerForm = 0;
    const CNACommand* m_pclLastRunCommand = nullptr;
    // What a bound seek left: the SELECTs whose parameter waits for the value (held), each with the
    // search's leaf it takes it from (0 equal, 1 greater, 2 less) and that leaf's shape; whether the
    // seek's call goes on (bArmed); the integer of the run about to be made, with its command. One
    // statement at a time leaves work: s_pclBoundWork.
    struct stBoundSeek {
        struct stWaiting {
            CNACommand* pclCommand = nullptr;
            int nLeaf = -1;
            int nShape = -1;
        };
        stWaiting astWaiting[2];
        bool bArmed = false;
        int64_t llInteger = 0;
        const CNACommand* pclRunCommand = nullptr;
    };
    stBoundSeek m_stBound;
    static inline CNAStatement* s_pclBoundWork = nullptr;
    static void s_DoBoundWork();
    void _ForgetBoundWork();
    // The kept SELECT of the search's current leaf taken again, to run with the bound value: false
    // (nothing changed) when none is kept or it takes no integer of the value's type.
    bool _bTakeBoundSeekSelect(const stSeekAccessShape& stAccess, long* pnCount);
    // The integer of the bound value the kept SELECT's parameter would send (its type noted once).
    bool _bBoundInteger(stSeekSelect* pst, int64_t* pllInteger);
    void _WaitForValue(CNACommand* pclCommand, int nLeaf, int nShape);
    // The search's leaf and its shape when the statement's WHERE is that leaf alone; -1 otherwise.
    // bSearchAlone: the caller has just found the search active and no filter.
    int _nSeekLeafShape(CNAExpression** ppclLeaf, bool bSearchAlone = false) const;
    bool _bSeekSelectFits(const stSeekSelect& st, const stSeekAccessShape& stAccess, const CNAExpression* pclLeaf,
                          int nShape) const;
    CNARecord* m_pclRecord = nullptr;
    // The memo column the host's last memo read found by its item's name in m_pclRecord, as long as
    // the record keeps its columns (their serial) and the name is that column's very text.
    struct stMemoColumn {
        const CNARecord* pclRecord = nullptr;
        uint64_t nColumnsSerial = 0;
        CNAColumn* pclColumn = nullptr;
    };
    stMemoColumn m_stMemoColumn;
    CNARecordValue* m_pclOriginalRecord = nullptr;
    // The original record of an earlier result, which nothing reads: bSetStmtOriginalRecord takes
    // it back for the whole copy of a row it makes into a new one, with no allocation.
    CNARecordValue* m_pclSpareOriginalRecord = nullptr;
    // A fill failed on a row the host cannot hold since the data access kept the browse before
    // its read (KeepBrowseBefore).
    uint32_t m_bRowNotHeld = 0;
    // The browse KeepBrowseBefore kept with its row not saved yet, until a row is read (the
    // browse's place then) or the read fails (the row saved then).
    stBrowseBefore* m_pstBrowseBefore = nullptr;
    // The record's original that holds the row last fetched and lends it to m_pclOriginalRecord
    // (held), instead of a second copy of each row read; null when there is none.
    CNARecordValue* m_pclOriginalLender = nullptr;
    // The statement's own value while the lending of m_pclOriginalLender to it is put aside (the
    // lender's reference on it, held here), between a fetch's row and its lending; null otherwise.
    CNARecordValue* m_pclPausedBorrower = nullptr;
    // The record's original waiting for a row of the current result (held), the result it waits
    // on, and the record its rows are read again into, with m_pclRecord's columns serial then.
    CNARecordValue* m_pclPendingOriginal = nullptr;
    const void* m_pPendingResult = nullptr;
    CNARecord* m_pclRebuildRecord = nullptr;
    uint64_t m_nRebuildSerial = 0;
    // bFetchStep's row is not its block's last: the record's original takes it later.
    bool m_bOriginalLater = false;
    int m_nOriginalLaterRow = -1;
    // The writes of the browse's row it followed inside a transaction, in the order they were made:
    // the row before each, the row it wrote, and the work of the level it was made in (each held).
    struct stFollowedWrite {
        CNARecordValue* pclBefore;
        CNARecordValue* pclWritten;
        CNATransactionWork* pclWork;
    };
    std::vector<stFollowedWrite> m_astFollowedWrites;
    eNA_LOCKTYPE m_eLockType = static_cast<eNA_LOCKTYPE>(1);
    // Where the browse stands: its row and flags, the reference row to find again, started, its
    // flags, its block, its place among twins.
    CNABrowseState m_clBrowse;
    CNAColumn* m_pclBestColumn = nullptr;
    CNAFilter* m_pclFilter = nullptr;
    CNAFilterSave m_clFilterAtStart;
    CNAUserSearch m_clUserSearch;
    CNARecherche* m_pclRecherche = nullptr;
    uint32_t m_bInternalSearch = 0;
    CRefHashTable<int, CNAPosition*> m_tabSavedPositions;
    CNARecordCache* m_pclRecordCache = nullptr;
    CNATableCacheIndex* m_pclTableCacheIndex = nullptr;
    // One entry per row of the SQL result: -1 nothing kept, -2 row deleted, else a saved slot.
    int32_t* m_pnRecordSaveTab = nullptr;
    uint32_t m_nDeletedInBlock = 0;
    // A row of the SQL result kept with the values a write gave it, which put it elsewhere in the
    // browse's order (a column after the item changed): the result no longer runs in the server's
    // order, and a return to a position in it finds its row again on the server.
    uint32_t m_bKeptRowOutOfOrder = 0;
    // Entries of the record-save table: the rows of the SQL result it was made for.
    uint32_t m_nRecordSaveRows = 0;
    // What the statement asks of its data access, looked up once: every fetch asks it several
    // times.
    CNAStatementAccess* m_pclAccessServices;
    // The services pass every question on to m_pclDataAccess (not null): the fetch of every row
    // asks the access straight.
    bool m_bAccessPassesOn = false;
    // The columns the RETURNING clause of the last INSERT or UPDATE built lists, in its order:
    // the row the server stored is read back into them.
    CRefArray<CNAColumn> m_tabReturned{4, 30};
    // The places in m_tabReturned of the memos sent beside the text, whose comparison with what
    // was sent follows the other columns (and the locator), in the same order.
    CTTableau<int> m_tabReturnedSame{4, 30};
    // The result column of the locator of the current SELECT (-1 none) and its values; the number
    // of the locator's values the RETURNING of the last write ends with.
    int32_t m_nRowLocatorColumn = -1;
    int32_t m_nRowLocatorValues = 0;
    uint32_t m_nReturnedLocator = 0;
    // Set around one write (SetLocatorBefore, SetLocatorMoved, SetNoReadBack).
    uint32_t m_bLocatorBefore = 0;
    uint32_t m_bLocatorMoved = 0;
    uint32_t m_bNoReadBack = 0;
    // The plan of the row fill for the current result (made at the first row read into the
    // record; null before).
    CNARowPlan* m_pclRowPlan = nullptr;

    CNAStatementAccess* _pclAccess() const { return m_pclAccessServices; }
    // Whether the value is the row the browse continues from (the original record, reloaded from
    // the reference slot when one is held).
    int _bIsReferenceRow(const CNARecordValue* pclValue);
    // The saved positions standing on that row of the record cache are marked deleted.
    void _MarkSavedPositionsDeleted(int nRow);
    // The value of the row a write notified: the source's current record, else the access's.
    CNARecordValue* _pclNotifiedValue(CNAStatement* pclSource) const;
    // The row a delete notified: the one the source's record was read as, else its current record.
    CNARecordValue* _pclNotifiedDeletedRow(CNAStatement* pclSource) const;
};

template <>
struct CRefTraits<CNAStatement> {
    static void _AddRef(CNAStatement* p) { p->AddRef(); }
    static void _Release(CNAStatement* p) { p->nRelease(); }
};
