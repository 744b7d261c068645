// CNADataAccess: the worker of one table (or one query of the host) for one host context. The table
// object finds the calling context's data access (through the driver object and the context's
// CNAContext) and lets it do every record operation: open, create, browse, read, seek, filter,
// positions, counts, add, modify, delete, memos and queries.
//
// The access owns the statements that do the work: one CNAStatement per browse item, kept under the
// item's name (compared without regard to case), plus the statement with the empty key that serves
// moves by record number, writes and creation. It also owns the current record the host reads and
// writes, the saved-record cache, the saved positions, the automatic-identifier object, the table
// cache and, for a query, the adapter over the host's parsed query. The PostgreSQL driver derives
// CPSQLDataAccess from it.
//
// Where the members are written:
//   NADataAccess.cpp          construction, destruction, accessors, statements per browse item,
//                             the table cache, saved records, errors
//   NADataAccessOpen.cpp      opening, existence, creation and removal, the current record, the
//                             catalogue's description, closing
//   NADataAccessBrowse.cpp    reads along an item, skips, reads by record number, the shared
//                             fetch, the browse SELECT and its blocks, re-positioning
//   NADataAccessPositions.cpp saved positions, per-mille places, counts, indexes after creation
//   NADataAccessSeek.cpp      seeks and filters
//   NADataAccessWrite.cpp     writes, their recovery and notifications, memos
//   NADataAccessQuery.cpp     queries of the host and internal queries, single values
//   NADataAccessLocks.cpp     the engine's explicit locks (not available) and the hooks' defaults
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/RefHashTable.h"
#include "core/RefStringHashTable.h"
#include "core/RefTraits.h"
#include "core/TString.h"
#include "native/driver/INAConnectionDescription.h"
#include "native/driver/INAError.h"
#include "native/model/Interf.h"
#include "native/model/NARecord.h"
#include "native/model/NATransactionWork.h"
#include "native/sql/NABrowseTypes.h"
#include "native/sql/NACommand.h"
#include "native/statement/NARecordID.h"
#include "native/statement/NARecordValue.h"
#include "native/statement/NAStatement.h"

class CAny;
class CNAColumn;
class CNAConnectionDescription;
class CNAContext;
class CNADataSourceDescription;
class CNAError;
class CNAFilter;
class CNAIDAuto;
class CNAPosition;
class CNARecherche;
class CNARecord;
class CNARecordCache;
class CNARecordCachePosition;
class CNARecordValue;
class CNAStatementAccess;
class CNATable;
class CNATableCache;
class CNATransaction;
class CNAYFRecord;
class CSQLParserInfo;
class CXError;
class IGaugeControl;
class INAConnectionDescription;
class INADataSourceDescription;
class INAItemDescription;
class INAQueryExecution;
class ISQLParserInformation;
enum _eNA_HMODE : uint32_t;

class CNADataAccess : public CInterf {
public:
    // Bits of the query flags word.
    enum : uint32_t {
        QUERYFLAG_AS_WRITTEN = 0x4,    // the text runs without correction
        QUERYFLAG_MAY_MODIFY = 0x8,    // the query may modify the file
        QUERYFLAG_PREPARE = 0x10,      // the query is to be prepared
        QUERYFLAG_NO_CACHE = 0x80,     // run without record cache and table cache
        QUERYFLAG_JOIN = 0x80000000u,  // the text holds a join: no block limit
    };
    // Bits of the browse flag word tested by the reads.
    enum : uint32_t {
        WPF_READ_ONLY_WHAT_IS_THERE = 0x2000,
        WPF_RESUME = 0x4000,
        WPF_KEEP_FILTER = 0x8000,
        WPF_SQLCOMMAND_NO_CACHE = 0x10000,
        WPF_QUERY_ORDER = 0x20000,
        WPF_REPOSITIONING = 0x40000,
        WPF_NO_CACHE = 0x100000,
    };
    // The mode of index creation after CREATE TABLE: bit 0 unique keys, bit 1 keys with duplicates
    // and composed keys.
    static constexpr uint32_t INDEX_CREATION_MODE = 2;
    // Grow step of the saved-record cache.
    static constexpr int RECORD_SAVE_GROW_STEP = 50;
    // Capacity of the host's buffer for a browse item's name, terminator included.
    static constexpr int ITEM_NAME_CAPACITY = 255;

    // Takes a reference on the connection and the error object and an external one on the
    // description (when given); the database table name is formatted from its physical name.
    CNADataAccess(INADataSourceDescription* piDescription, CNAConnectionDescription* pclCnx, CNAError* pclError);
    CNADataAccess(const CNADataAccess&) = delete;
    CNADataAccess& operator=(const CNADataAccess&) = delete;
    ~CNADataAccess() override;

    // ==================================================================== virtual operations
    // In this order after CInterf's (the destructor pair and _NotToBeCalled).
    // ---- memos
    virtual int bGetBLOB(unsigned nItem, CAny* pclValue);
    virtual int bSetBLOB(unsigned nItem, const CAny* pclValue);
    virtual int bExtraitMemo(unsigned nItem, const wchar_t* pszFile);
    // ---- the table itself
    // Creates the table (dropped first with bDropFirst); the host's text is not used.
    virtual int bHCreation(const wchar_t* pszPassword, int bDropFirst);
    virtual int bSupprimeFichier();
    virtual int bSupprimeTout();
    virtual int bHCreationSiInexistant(eNA_ACCESS eAccess, const wchar_t* pszPassword);
    virtual int bHOuvre(eNA_ACCESS eAccess, const wchar_t* pszPassword);
    virtual int bHFerme();
    // ---- writes
    virtual int bHAjoute(NA_WRITEPARSEFLAGS nFlags, eNA_LOCKTYPE eLock);
    virtual int bHEcrit(long nRecord, NA_WRITEPARSEFLAGS nFlags, eNA_LOCKTYPE eLock);
    virtual int bHSupprime(long nRecord, eNA_LOCKTYPE eLock);
    virtual int bHModifie(long nRecord, NA_WRITEPARSEFLAGS nFlags, eNA_LOCKTYPE eLock);
    virtual int bHRaye(long nRecord, eNA_LOCKTYPE eLock);
    virtual int bHLibere();
    // ---- reads
    virtual int bHLit(long nRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut);
    virtual int bHLitxxx(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int bReadRecord, eNA_LOCKTYPE eLock,
                         eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags);
    virtual int bSkipRecord(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, long nCount, int bReadRecord,
                            eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags);
    // ---- seeks
    virtual int bHRecherche(const wchar_t* pszItem, const CAny* pclValue, int nSearchMode, int bReadRecord,
                            eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, int bForward, NA_WRITEPARSEFLAGS nFlags);
    virtual int bHRecherche(const wchar_t* pszItem, const wchar_t* pszSearchItem, const CAny* pclValue, int nSearchMode,
                            int bReadRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, int bForward,
                            NA_WRITEPARSEFLAGS nFlags);
    virtual int bHAnnuleRecherche(const wchar_t* pszItem);
    // ---- locks
    virtual int bHBloqueFichier(eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut);
    virtual int bHDebloqueFichier();
    virtual int bHBloqueNumEnr(long nRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut);
    virtual int bHDebloqueNumEnr(long nRecord);
    // ---- filter and positions
    virtual int bHFiltre(const wchar_t* pszItem, const CAny* pclMin, int bMinIncluded, const CAny* pclMax,
                         int bMaxIncluded, ISQLParserInformation* piCondition);
    // Saves the browse's position on the item; the id is written out. The kind is not used.
    virtual int bHSauvePosition(int* pnPosition, const wchar_t* pszItem, unsigned nKind);
    // Back to a saved position; the item's name goes into the host's buffer of 255 characters.
    virtual int bHRetourPosition(int nPosition, wchar_t* pszItem, int bKeep, unsigned nKind);
    virtual int bHLiberePosition(int nPosition);
    virtual int bHVersion(int* pnVersion);
    // ---- counts
    virtual int bHNbEnr(long* pnCount, unsigned nOptions, NA_WRITEPARSEFLAGS nFlags);
    // The browse's place among its twins settled now, as its next read would settle it: whether its
    // row is back, and the rows a rollback gave back to its twins.
    void PlaceAmongTwinsNow(CNAStatement* pclStatement) { _PlaceAmongTwinsNow(pclStatement, false); }
    // The count itself; a direction other than -1 counts the records with the current record's key.
    virtual int bGetNbEnr(int64_t* pllCount, unsigned nOptions, NA_WRITEPARSEFLAGS nFlags, CNAStatement* pclStatement,
                          int nDirection);
    virtual int bNbEnrNeedParse(int* pbNeeded, const wchar_t* pszItem);
    virtual int64_t llGetRecNum();
    virtual int bGetRecNumState(long nRecord, unsigned* pnState);
    virtual int bHConstruitValCle(CAny* pclKey, const wchar_t* pszItem, unsigned nFlags, CAny** ppValues);
    // ---- queries and the browse SELECT
    // Runs a query of the host; hasResult is set when the query has result columns.
    virtual int bExecuteQuery(int* pbHasResult, const wchar_t* pszName, ISQLParserInformation* piQuery, unsigned nMode,
                              const INAQueryExecution* piExecution);
    // The browse SELECT into the command, with the block size; *pnCount (when given) is the count
    // the fetch asks for, replaced by the first block's share.
    virtual int bBuildSelect(CNACommand* pclCommand, CNAStatement* pclStatement, const wchar_t* pszItem, int bForward,
                             NA_WRITEPARSEFLAGS nFlags, long* pnCount);
    // ---- hooks around writes and reads
    virtual int bLockRecord(CNAStatement* pclStatement, eNA_LOCKTYPE eLock, long nRecord, eNA_LOCKTYPE* peLockOut);
    virtual int bUnlockRecord(CNAStatement* pclStatement, eNA_LOCKTYPE eLock, long nRecord, eNA_LOCKTYPE* peLockOut);
    virtual int bLockUnlockRecord(CNAStatement* pclStatement, eNA_LOCKTYPE eLock, long nRecord,
                                  eNA_LOCKTYPE* peLockOut);
    virtual int bHReindexe(unsigned nFlags, IGaugeControl* piGauge);
    // The table as the catalogue describes it; null on any failure.
    virtual CNADataSourceDescription* pclGetDataSourceDescriptionFromDB(const wchar_t* pszName, int nKind);
    virtual eNA_RECORDIDTYPE eEvaluateRecordIdType();
    virtual int bHChangeCle(const wchar_t* pszItem, NA_WRITEPARSEFLAGS nFlags);
    virtual int bSetCurrentRecordRead(int bKeep);
    // bSetCurrentRecordRead(0) as a statement's fetch runs it at every row it reads: no virtual
    // call, the copy into the original made here.
    int bSetFetchedRecordRead() { return _bSetCurrentRecordRead(0); }
    // The same for row nRow of pclFrom's result, which the original may take later
    // (CNARecordValue::bTakeRowLater).
    int bSetFetchedRecordReadLater(CNAStatement* pclFrom, int nRow) { return _bSetCurrentRecordRead(0, pclFrom, nRow); }
    // A record of the current record's layout, of the statements' own (held by the caller); null
    // when it cannot be made.
    CNARecord* pclNewRecordOfLayout();
    virtual int bFichierExiste(int* pbExists, int* pbCompatible);
    virtual CNAPosition* pclAllocPosition();
    virtual eNA_ERRORTYPE eGetNAErrorType();
    // Keeps the context the access belongs to (no reference).
    virtual void SetContext(CNAContext* pclContext);
    // Gives up the record locks the transaction holds through the access: it holds none.
    virtual void CancelRecordLock(INAConnectionDescription* piCnx, CNATransaction* pclTransaction);
    virtual int bSetFiltreAuto(int nFlags, const wchar_t* pszName, const wchar_t* pszText,
                               INADataSourceDescription* piDescription);
    virtual void SetFiltreAuto(int nFlags);
    // ---- factories (the driver object's)
    virtual CNAStatement* _pclAllocStatement();
    virtual CNADataSourceDescription* _pclAllocDataSource(CNAConnectionDescription* pclCnx);
    virtual CNARecord* _pclAllocRecord();
    virtual CNAIDAuto* _pclAllocIDAuto();
    // ---- inner steps
    virtual int _bMove(long nRecord, int bReadRecord);
    virtual int _bSetBLOB(INAItemDescription* piItem, const CAny* pclValue);
    virtual int _bHAttacheMemo(INAItemDescription* piItem, const wchar_t* pszFile);
    virtual void _SetTransactionTermined();
    virtual int _bInitCurrentRecord();
    virtual void _Close();
    virtual int _bOperation(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS nFlags,
                            const CNARecordValue* pclValue);
    virtual int _bGetQueryRestartSequenceIdAuto(CTString* pclText, CNAColumn* pclColumn, long nValue);
    virtual int64_t _nGetSequenceCurrentVal(CNAColumn* pclColumn);
    virtual int _bGetRequestedValue(CNAStatement* pclStatement, CAny* pclValue, CNACommand* pclCommand);
    virtual int _bIsValidRecordNumber(long nRecord);
    virtual int _bFetch(CNAStatement* pclStatement, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, long nCount,
                        int bReadRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags,
                        int bReopen);
    virtual int _bHCreation(int bDrop, int bCreate);
    virtual int _bSupprimeTout();
    virtual void _SetImportedDataSourceDesc(CNADataSourceDescription* pclDescription);
    virtual void _vUpdateRecordInCacheLock(NA_WRITEPARSEFLAGS nFlags);
    virtual int _bGetUniqueIndexName(CNAColumn* pclColumn, CTString* pclName);
    virtual int _bUpdateIdAutoAfterInsertFailure(CNAColumn* pclColumn);
    virtual int _bHModifie(long nRecord, NA_WRITEPARSEFLAGS nFlags, eNA_LOCKTYPE eLock, const CNARecordValue* pclCopy);
    virtual int _bHAjoute(NA_WRITEPARSEFLAGS nFlags, eNA_LOCKTYPE eLock);
    virtual int _bRepriseErreurParcours(CNAStatement* pclStatement, const wchar_t* pszItem,
                                        eNA_PARSEDIRECTION eDirection, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut,
                                        NA_WRITEPARSEFLAGS nFlags);
    virtual int _bCompareTablePosition(CNAPosition* pclFirst, CNAPosition* pclSecond, int* pbEqual);
    virtual int _bCheckRecordSaveID(CNAPosition* pclFirst, CNAPosition* pclSecond, int* pbEqual);
    virtual int _bCheckReccordId(CNAPosition* pclFirst, CNAPosition* pclSecond, int* pbEqual);
    virtual CNATableCache* _AllocTableCache();
    // Whether the rows of the table can be told apart by where the server stores them (a plain
    // table of the server's; not a view, nor a partitioned table whose partitions share places).
    virtual int bRowLocatorAvailable();
    // Moves the column's sequence so that it never gives llValue, never back: 1 it will not (it
    // stands past it or cannot reach it), -1 it was left where it stands (too far behind to be
    // moved safely; nothing was sent), 0 failed (the error recorded). The generic access runs
    // the text of _bGetQueryRestartSequenceIdAuto for llValue + 1.
    virtual int _nMoveSequencePast(CNAColumn* pclColumn, int64_t llValue);
    // Whether other tables inherit from the table: their rows are read through it, and its keys
    // are unique among its own rows alone, so that a key may designate a row of each. Not so for
    // a partitioned table, whose unique keys the server keeps unique across its partitions.
    virtual int bHasChildTables();
    // Whether a prefix sought in the column is bounded by the least and the greatest value holding
    // it (_bBoundPrefixSeek): the server orders the column in a collation it cannot bound a prefix
    // in, and an index of the column reads the prefix's rows by their bytes (text_pattern_ops).
    // Never, here.
    virtual int bPrefixSeekNeedsBounds(CNAColumn* pclColumn);
    // The browse being found again on a record whose key another row holds too (a row of a table
    // that inherits from this one), while it is: the record is designated by the columns of the
    // browse's order, and its twins are the rows alike in them. Null otherwise.
    CNAStatement* pclGetKeySharedNoRef() const { return m_pclKeyShared; }

    // ==================================================================== the object
    // ---- small accessors
    // The database table name as written for SQL (what the statements put after FROM).
    const wchar_t* pszGetDBTableName() const;
    // The description's names; "" without a description.
    const wchar_t* pszGetLogicalName() const;
    const wchar_t* pszGetPhysicalName() const;
    const wchar_t* pszGetAliasName() const { return _pszOrEmpty(m_clAliasName); }
    // With a reference (external for the descriptions); null without one.
    INADataSourceDescription* piGetDataSourceDescription();
    INADataSourceDescription* piGetDataSourceDescriptionForYF();
    CNADataSourceDescription* pclGetImportedDataSourceDesc();
    // Whether the description of the source as the server gives it is made, asked without a reference.
    bool bHasImportedDataSourceDesc() const { return m_pclImportedDescription != nullptr; }
    CNARecord* pclGetCurrentRecord();
    int bSupportROWID();
    int bIsOpened() const { return m_bOpened; }
    // Stores the host's lock mode; always 1.
    int bHMode(_eNA_HMODE eMode);
    _eNA_HMODE eGetHMode() const { return m_eHMode; }
    // The description's best browse item (an external reference) and its name ("" without one).
    INAItemDescription* piGetBestParseItemDesc();
    const wchar_t* pszGetBestParseItemName();
    // The description's item of that name, with an external reference; null when none.
    INAItemDescription* piGetItemDescription(const wchar_t* pszName);
    // The first item of the description that is an automatic identifier, with an external
    // reference; null when none.
    INAItemDescription* pclGetIdAutoItem();
    // The automatic-identifier object, made on first use, with a reference; null when none.
    CNAIDAuto* pclGetIDAuto();
    void SetTable(CNATable* pclTable) { m_pclTable = pclTable; }
    uint64_t dwGetContextID() const;
    // Asked several times by every read and seek: inline.
    int bRequeteSansCorrection() const { return m_nQuery != 0 && (m_nQueryFlags & QUERYFLAG_AS_WRITTEN) != 0 ? 1 : 0; }
    int bRequeteAutoriseModifierFichier() const;
    int bRequeteAPreparer() const;
    void _RAZPrepare() { m_nQueryFlags &= ~QUERYFLAG_PREPARE; }
    int bHPrepareRequeteCalled() const;
    uint32_t nGetQueryFlags() const { return m_nQueryFlags; }
    int bSourceIsQuery() const { return m_nQuery != 0; }
    CSQLParserInfo* pclGetParsedQueryNoRef() const { return m_pclParsedQuery; }
    CNADataAccess* pclFindDataAccessByDBTableName(const wchar_t* pszName);
    // The item's source name or, for a query, the physical name of the FROM table it refers to;
    // written for SQL with bFormat.
    void _GetDBSourceName(INAItemDescription* piItem, CTString* pclOut, int bFormat);
    CNAConnectionDescription* pclGetConnectionNoRef() const { return m_pclCnx; }
    CNAError* pclGetErrorNoRef() const { return m_pclError; }
    CNAContext* pclGetContextNoRef() const { return m_pclContext; }
    CNATable* pclGetTableNoRef() const { return m_pclTable; }
    INADataSourceDescription* piGetDataSourceDescriptionNoRef() const { return m_piDescription; }
    CNARecord* pclGetCurrentRecordNoRef() const { return m_pclRecord; }
    CNAStatement* pclGetCurrentStatementNoRef() const { return m_pclCurrentStatement; }
    CNATableCache* pclGetTableCacheNoRef() const { return m_pclTableCache; }
    CNARecordCachePosition* pclGetRecordSaveNoRef() const { return m_pclRecordSave; }
    int nGetLastReadSave() const { return m_nLastReadSave; }
    uint64_t llGetRecordSize() const { return m_llRecordSize; }
    // A statement raises it to the size of the rows of a next block; it never lowers it.
    void SetRecordSize(uint64_t ll) {
        if (ll > m_llRecordSize) m_llRecordSize = ll;
    }
    // Whether the blocks are sized by the record ("KX Cache Size" -2, automatic).
    bool bSizesBlocksByRecord() const;
    int bGetResumeBrowse() const { return m_bResumeBrowse != 0; }
    void SetResumeBrowse(int b) { m_bResumeBrowse = b ? 1u : 0u; }
    // What a read of the host's leaves it: the row it landed on, or none past an end of the file.
    void NoteRecordAfterRead(int bResult);
    CNACommand* pclAllocCommand();

    // ---- saved records
    void AddRefRecordSave(int nSlot);
    int nReleaseRecordSave(int nSlot);
    // Keeps the current record's current value in a slot (the caller's reference taken); -1 when
    // it cannot.
    int nKeepCurrentRecordSave();
    int bCopySaveToRecord(int nSlot, CNARecordValue* pclValue);
    int bRestoreOriginalRecordSave(int nSlot);
    int bRestoreOriginalRecordSave(CNAStatement* pclStatement);
    int bRecordDeleted(int nSlot);
    int nKeepOriginalRecordSave(CNAStatement* pclStatement);
    int nKeepRecordValueSave(const CNARecordValue* pclValue);
    int _bGetItemValueInRecordSave(CAny* pclValue, int nSlot, const wchar_t* pszItem);
    int nSetRecordDeletedInCache(CNARecordCache* pclCache);
    int bCopyOriginalRecordToCurrentRecord();
    // The host's record image with an external reference; the host's image taken back.
    int bGetRecord(CNAYFRecord** ppclRecord);
    int bSetRecord(CNAYFRecord* pclRecord);
    CNARecordId* pclAllocRecordID(const CNARecordValue* pclValue);

    // ---- statements per browse item
    // The statement under the key (case ignored), with a reference; null when none.
    CNAStatement* _pclFindStatement(const wchar_t* pszKey);
    // A new statement under the key, with a reference; null when none can be made.
    CNAStatement* _pclInitStatement(const wchar_t* pszKey);
    // Found or created, with a reference.
    CNAStatement* _pclGetStatement(const wchar_t* pszKey);
    // Found or created and made current, with a reference.
    CNAStatement* _pclGetNewItemStatement(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                                          NA_WRITEPARSEFLAGS nFlags);
    CNAStatement* _pclGetLastStatement();
    CNAStatement* _pclGetQueryStatement();
    void _CloseAllStatement();
    int _bChangeStatementKey(const wchar_t* pszNewKey, const wchar_t* pszOldKey, CNAStatement* pclStatement);
    void _SetCurrentStatement(CNAStatement* pclStatement) { m_pclCurrentStatement = pclStatement; }
    unsigned nGetNbStatement() const { return m_tabStatement.dwGetNumElement(); }

    // ---- opening, existence, the current record, closing
    int bCheckCompatibilityWithDatabase();
    int _bInitCurrentRecord_SetImportedItemDesc();
    // The columns of pclRecord take their items of the description imported from the catalogue.
    int _bSetImportedItemDescs(CNARecord* pclRecord);
    void _InitAliasFichierColonne();
    // An item of a query's result that the description lacks, added to it at position n after the
    // imported item, with an external reference; null when it cannot be.
    INAItemDescription* _piAddImportedItem(CNAItemDescription* pclImported, int n);
    int _bUpdateChangedTypeInCurrentRecord();
    void _SetCurrentRecord(CNARecord* pclRecord);
    void _FreeCurrentRecord();
    void _ResetDataAccess();
    // The alias of the context for this source, else the logical name.
    void _InitAliasName();
    int _bGetRequestedValue(CAny* pclValue, CNACommand* pclCommand);

    // The statement services this access answers itself (a test's double derives from both), null
    // when it answers none. Found once: what an object is does not change while it lives.
    CNAStatementAccess* pclGetOwnStatementAccess();

    // ---- table cache
    int _bCreateNewTableCache();
    void _FreeTableCache();
    int bFreeCache();
    void ClosingStatement(CNAStatement* pclStatement);

    // ---- reads (see NADataAccessBrowse.cpp)
    int bMove(long nRecord, int bReadRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut);
    int _bOpenStatement(CNAStatement* pclStatement, const wchar_t* pszItem, int bForward, NA_WRITEPARSEFLAGS nFlags,
                        long* pnCount, CNAStatement::eNA_ST_PREPARE ePrepare);
    int _bEnableRecordLimit(const wchar_t* pszItem);
    // The block limit of a browse along the item: the "KX Cache Size" option, automatic with -2.
    int64_t _llGetBlockLimit(const wchar_t* pszItem);
    // Asked after every read, of the statement the read found last: answered inline, without a
    // reference of its own, as nothing else runs meanwhile.
    int bHEndehors(const wchar_t* pszItem, int* pbOut) {
        if (m_pclLastStatement != nullptr && _bIsLastStatementKey(pszItem != nullptr ? pszItem : L"")) {
            m_pclLastStatement->HEndehors(pbOut);
            return 1;
        }
        return _bHEndehorsFound(pszItem, pbOut);
    }
    // The same for another item: its statement found.
    int _bHEndehorsFound(const wchar_t* pszItem, int* pbOut);
    int bEvalHTrouve(const wchar_t* pszItem, int* pbFound, int* pbInside);
    int _bUpdateParse(int bKeep, CNAStatement* pclStatement, int bReadRecord, eNA_PARSEDIRECTION eDirection,
                      long nCount);
    int _bUpdateCurrentParsePosition(int bKeep, CNAStatement* pclStatement);
    int bGoToOriginalRecord(int bKeep, CNAStatement* pclStatement, int bReadRecord, eNA_PARSEDIRECTION eDirection,
                            long nCount);
    int _bGoToOriginalRecord(int bKeep, CNAStatement* pclStatement, int bReadRecord, eNA_PARSEDIRECTION eDirection,
                             long nCount);
    int bGoToStmtOriginalRecord(int bKeep, CNAStatement* pclStatement, int bReadRecord, eNA_PARSEDIRECTION eDirection,
                                long nCount);
    int _bGoToCurrentRecord(CNAStatement* pclStatement, const wchar_t* pszItem, int bReadRecord,
                            eNA_PARSEDIRECTION eDirection, long nCount);
    // The rows that left the browse's twins inside a transaction, given back by a rollback since: a
    // twin more before the browse's row for each whose place the browse has passed.
    void _TakeBackTwinGaps(CNAStatement* pclStatement);
    // Before a read from an end or a seek, which counts the twins as they stand: the gaps whose rows
    // a rollback has given back (all of them once the transaction is over). With a row, only the
    // gaps among its twins: a browse that came to them afresh counted them as they stand too.
    void _ForgetTwinGapsGivenBack(CNAStatement* pclStatement, const CNARecordValue* pclTwinsOf = nullptr);
    // The rank counts from the first of the twins, or from the last with bFromEnd; with bLeft it is
    // the rank of the gap the record left among them (deleted, or moved away by a write).
    // pllTwins: how many twins the record has.
    int _bGotoCurrentRecord_DuplicateProcess(unsigned nRank, int bFromEnd, int bLeft, eNA_PARSEDIRECTION* peDirection,
                                             long* pnCount, int64_t* pllTwins = nullptr);
    // A copy of the record value, held by the caller (one reference), that a re-positioning keeps
    // to put the records back; null when none can be made. The copies given back are reused block
    // after block instead of a clone made and freed each time.
    CNARecordValue* _pclKeepRecordValue(const CNARecordValue* pclSource);
    void _GiveBackKeptRecordValue(CNARecordValue* pclKept);
    void _FreeKeptRecordValues();
    int _bRelanceParcoursSurErreur(CNAStatement* pclStatement, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                                   eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags);

    // ---- seeks and filters
    int bHFiltre(ISQLParserInformation* piCondition, wchar_t* pszItem);
    int bFindBestItem(ISQLParserInformation* piCondition, wchar_t* pszItem);
    int bHActiveFiltre(const wchar_t* pszItem);
    int bHDesactiveFiltre(const wchar_t* pszItem);
    void _DesactivateAllFilter();
    void SetLatestFilter(CNAFilter* pclFilter);
    CNAFilter* pclGetLatestFilterNoRef() const { return m_pclLatestFilter; }
    // Carries the previous statement's filter over to the new one.
    int _bKeepFilter(CNAStatement* pclFrom, CNAStatement* pclTo);

    // ---- writes
    int _bBuildAndExecuteQuery(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS nFlags);
    void _SetMemosNotModified();
    // 0 with user error 86 naming the item when the host gave a value of its own to a column the
    // server computes (changed from the record read; on add, a value and not NULL); else 1.
    int _bRefuseComputedValue(bool bAdd);
    int _bCurrentRecordHeld();
    // The row as it was before a modify inside a transaction, and as the modify left it, kept for
    // a rollback to give back; a write outside a transaction, or of another row, ends the chain.
    void _FollowRecordWrite(const CNARecordValue* pclBefore);
    void _ForgetRecordWrites(size_t nFrom = 0);
    // A saved position's record follows the modifies of its row; inside a transaction it is kept as
    // it was before each (a copy of the slot of pclRow, or nullptr where no position holds it or no
    // transaction is open) and as the modify left it, for a rollback to give the row back as the server holds it.
    CNARecordValue* _pclPositionRecordBefore(const CNARecordValue* pclRow);
    void _KeepPositionRecordWrite(int nSlot, CNARecordValue* pclBefore);
    void _GoBackFromUndonePositionRecordWrites();
    // The browses whose place is slot nSlot, which a rollback just gave back, keep the row as they
    // read it, pclWritten, in a slot of their own.
    void _KeepBrowsesWhereTheyRead(int nSlot, const CNARecordValue* pclWritten);
    void _ForgetPositionRecordWrites(size_t nFrom = 0);
    // One write of the record (INSERT, UPDATE, DELETE) and what follows it on the server (its
    // read-back, the sequence moved past a value inserted, the recovery from its error), run in a
    // savepoint inside a transaction, in a transaction of its own where it must be undone as one.
    int _bExecuteRecordWrite(CNAStatement* pclStatement, CNACommand* pclCommand, eNAQUERYTYPE eType,
                             NA_WRITEPARSEFLAGS nFlags);
    enum eWRITESCOPE { WRITESCOPE_NONE, WRITESCOPE_TRANSACTION, WRITESCOPE_SAVEPOINT };
    // The write itself, in its scope: 1 done, 0 failed (*pbRefused: the server ran it but it
    // changed another number of rows than one, and nothing is to be recovered).
    int _bExecuteInScope(CNAStatement* pclStatement, CNACommand* pclCommand, eNAQUERYTYPE eType,
                         NA_WRITEPARSEFLAGS nFlags, eWRITESCOPE* peScope, int* pbRefused);
    // Its steps: the locator the row had before the transaction's writes, kept (cloned, each with
    // a reference) for the row an UPDATE in a savepoint writes; an UPDATE or DELETE that changed
    // no row run again where the row may be (0: it is among twins stored anew, the error added);
    // exactly one row changed, else refused (*pbRefused); the record updated from what the server
    // gave back.
    void _KeepLocatorBefore(CNAStatement* pclStatement, CNAConvertVariant* apclBefore[CNAStatement::ROWLOCATOR_VALUES]);
    int _bFindRowWritten(CNAStatement* pclStatement, CNACommand* pclCommand, eNAQUERYTYPE eType,
                         NA_WRITEPARSEFLAGS nFlags, int* pbResult);
    int _bOneRowWritten(CNAStatement* pclStatement, eNAQUERYTYPE eType, int bResult, int* pbRefused);
    int _bUpdateRecordAfterWrite(CNAStatement* pclStatement, eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS nFlags);
    // The work of the scope undone, the scope kept (a transaction of its own begun again).
    int _bUndoInScope(eWRITESCOPE* peScope);
    // Runs the text that ends (or undoes) the scope; the write's error stays the one reported, the
    // end's is reported when the write had none. Answers bResult and the end's result; with bUndo
    // (the end undoes a failed write, whose error alone is reported), the end's result.
    int _bEndWriteScope(const wchar_t* pszEnd, int bResult = 1, bool bUndo = false);
    // The command written again and run, the statement set as the caller asks first.
    int _bExecuteAgain(CNAStatement* pclStatement, CNACommand* pclCommand, eNAQUERYTYPE eType,
                       NA_WRITEPARSEFLAGS nFlags);
    // The record's locator after a write that read nothing back: the row is then designated by
    // its values. (An UPDATE keeps the row in its table: the table read with it stays.)
    void _ForgetRowLocator(CNAStatement* pclStatement, eNAQUERYTYPE eType);
    int _bProcessError(CNACommand* pclCommand, CNAStatement* pclStatement, eNAQUERYTYPE eType,
                       NA_WRITEPARSEFLAGS nFlags);
    int _bProcessErrorDuplicateIdAutoSequence(CNAColumn* pclColumn, CNACommand* pclCommand, CNAStatement* pclStatement,
                                              eNAQUERYTYPE eType, NA_WRITEPARSEFLAGS nFlags);
    int _bUpdateSequenceIdAutoAfterInsert();
    int _bRestartSequenceIdAuto(CNAColumn* pclColumn, int64_t llValue);
    int bSetNewAutoId();
    void NotifyOperation(eNAQUERYTYPE eType, CNAStatement* pclStatement, NA_WRITEPARSEFLAGS nFlags);
    void _NotifyOperation(eNAQUERYTYPE eType, CNAStatement* pclStatement, NA_WRITEPARSEFLAGS nFlags,
                          const CNARecordValue* pclValue);
    INAItemDescription* piGetDuplicateItem(int bAllItems);
    int bIsDuplicateItem(int bAllItems, CNAColumn* pclColumn);
    int __bDuplicateItem(INAItemDescription* piItem, CNAStatement* pclStatement);
    INAItemDescription* piGetNullItemDesc(int bForInsert);
    int bHAttacheMemo(unsigned nItem, const wchar_t* pszFile);

    // ---- positions, per mille, counts, indexes (see NADataAccessPositions.cpp)
    // Whether two saved positions stand on the same record; *pbEqual is always written.
    int bCompareTablePosition(int nFirst, int nSecond, int* pbEqual);
    int bHPositionCourante(int* pnPosition, const wchar_t* pszItem, int nPrecision);
    int bHPositionne(const wchar_t* pszItem, unsigned nPosition, int nPrecision, NA_WRITEPARSEFLAGS nFlags);
    int _bGetPosition(int* pnPosition, const wchar_t* pszItem, unsigned nKind);
    int _bSetPosition(wchar_t* pszItem, int nPosition, int bKeep, unsigned nKind);
    // Whether the row of a position's saved record is on the server still, found as a write of
    // it would find it: 1 yes (or nothing to ask: a query's record, none saved), 0 gone,
    // POSITION_ROW_UNASKED when the server could not be asked (its error recorded).
    static constexpr int POSITION_ROW_UNASKED = -2;
    int _nPositionRowFound(int nSlot);
    int _bFreePosition(int nPosition);
    void _bDeleteAllSavedPosition();
    CNAPosition* _pclFindPosition(int nPosition);
    unsigned nGetNbPosition() const { return m_tabPosition.dwGetNumElement(); }
    int _bGetNbEnrOptimized(int64_t* pllCount, unsigned nOptions, NA_WRITEPARSEFLAGS nFlags, CNAStatement* pclStatement,
                            int nDirection, int* pbAnswered);
    int _bCreateIndex(CNAStatement* pclStatement, uint32_t nMode);
    int _bGetGeneratedIndexName(CNAColumn* pclColumn, CTString* pclName);

    // ---- queries
    int bExecuteQueryInternal(CNAStatement** ppclStatement, const wchar_t* pszName, const wchar_t* pszText);
    int _bExecuteQuery(int* pbHasResult, const wchar_t* pszName, unsigned nMode, const wchar_t* pszText,
                       ISQLParserInformation* piQuery, const INAQueryExecution* piExecution);
    int _bExecuteQuery(CNAStatement** ppclStatement, CNACommand* pclCommand, const wchar_t* pszItem, int bPrepared,
                       unsigned nMode);
    int _bSetQuery(int bIsQuery, const wchar_t* pszName, ISQLParserInformation* piQuery, unsigned nMode);
    int _bInitQuery(CNACommand** ppclCommand, CTString* pclItem, const wchar_t* pszName, unsigned nMode,
                    const wchar_t* pszText, ISQLParserInformation* piQuery, const INAQueryExecution* piExecution);
    int _bInitQueryParse(int* pbHasResult, CNAStatement* pclStatement, const wchar_t* pszItem, unsigned nMode);
    int _bInitParcoursRequete(CNAStatement* pclStatement);
    int bSameQuery(ISQLParserInformation* piQuery);
    eNAQUERYTYPE eSourceQueryType();
    int bQueryResultsetLimited();
    int bSourceIsQueryOnMultipleTables();
    int bSetNextOperation(int nOperation);
    // After the end of a transaction: every started browse is to be rebuilt.
    void SetTransactionTermined();
    // After a rollback (or a refused commit): a record whose row the host modified inside the work
    // undone designates the row as the server holds it again, the row before those writes; the
    // record itself goes back with it while the host has not changed it since.
    void GoBackFromUndoneRecordWrites();
    // The modifies of the record kept for a rollback to follow back (one a level of work).
    size_t nGetRecordWriteCount() const { return m_astRecordWrites.size(); }

    // ---- errors
    // A user error of this unit (file 3) at the site, with the logical table name and the item
    // name (when given) as information, added to the error object with the type given.
    void _AddError(eNA_ERRORTYPE eType, int nSite, const wchar_t* pszItem, unsigned nUserError, ...);
    // User error 8 (not available, error type 7) at the site; answers 0.
    int _bNotAvailable(int nSite);

    // Ids of saved positions, unique in the process; the first is 1.
    static int ms_nPositionID;
    // The counter of generated index names; the first is 0.
    static int ms_nIndexNameCounter;

protected:
    // bSetCurrentRecordRead's work, inline (below the class) for a statement's fetch.
    int _bSetCurrentRecordRead(int bKeep, CNAStatement* pclLaterFrom = nullptr, int nLaterRow = -1);
    // ---- the steps of a read along an item (see NADataAccessBrowse.cpp)
    // The statement a read along the item goes to: the current one when the host resumes its browse
    // (which then may read only what is already there), else the item's, made current.
    CNAStatement* _pclStatementToRead(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                                      NA_WRITEPARSEFLAGS* pnFlags);
    // Whether a read from an end opens the statement afresh: its filter changed, the end it does not
    // run towards is not in its result, or a search was left on it (the search is over either way).
    int _bReopenForEnd(CNAStatement* pclStatement, eNA_PARSEDIRECTION eDirection, NA_WRITEPARSEFLAGS* pnFlags,
                       bool bFilterChanged);
    // The table cache a read from an end goes through, made, fed or dropped; false when it cannot be
    // had and the read fails.
    bool _bPrepareTableCacheForEnd(CNAStatement* pclStatement, const wchar_t* pszItem, NA_WRITEPARSEFLAGS nFlags,
                                   bool bFilterChanged, int* pbReopen);
    bool _bUseTableCacheForEnd(CNAStatement* pclStatement, const wchar_t* pszItem, NA_WRITEPARSEFLAGS nFlags,
                               bool bFilterChanged, int* pbReopen);
    // The read along an item as it runs from any state: the statement found, made ready for the
    // direction, and read.
    int _bReadAlongItem(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int bReadRecord, eNA_LOCKTYPE eLock,
                        eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags);
    // A next or previous like the plain read of a row before it, with nothing but its own call since
    // (the read stamp one past the one that read left): the statement fetches on from where it
    // stands, without the steps that would find it ready as it is. False when the read takes the
    // whole road (*pbResult untouched).
    bool _bReadOnFromLastRow(const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int bReadRecord, eNA_LOCKTYPE eLock,
                             eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags, int* pbResult);
    // After a read along an item: a next or previous that read a row is the one the next read may go
    // on from; any other read leaves none.
    void _KeepPlainRead(eNA_PARSEDIRECTION eDirection, int bReadRecord, eNA_LOCKTYPE eLock, NA_WRITEPARSEFLAGS nFlags,
                        int bResult);
    // A read that failed is tried again from the browse's row; a table cache it was making or
    // feeding goes when that fails too.
    int _bRetryFailedRead(CNAStatement* pclStatement, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection,
                          eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags);

    // ---- the steps of finding the record the host holds again (see NADataAccessBrowse.cpp)
    // Whether the record may have twins in the browse: no unique best item holds a value for it.
    bool _bRecordMayHaveTwins(CNAStatement* pclStatement);
    // The statement's search set on the record's value of the item, in the browse's order, as an
    // internal search; a part of the host's search it must stay in is set aside (*ppclAside, held).
    int _bSearchRecordAgain(CNAStatement* pclStatement, INAItemDescription* piItem, CNARecherche* pclSearch,
                            bool bDuplicates, eNA_PARSEDIRECTION eDirection, CNARecherche** ppclAside);
    // Where the browse's row stands among its twins now that rows may have left or come back: after
    // a transaction or a write that took it away, and with the rows a rollback gave back.
    void _PlaceAmongTwinsNow(CNAStatement* pclStatement, bool bRowToFind);
    // The twins of the record, as counted for a search among them, and the end its rank counts from.
    struct stTwinsCounted {
        int64_t llTwins;
        bool bRankFromEnd;
    };
    // The record itself read in a result of the rows equal to it, nCount rows into it; among twins
    // (pstTwins) the browse takes the rank of the row read.
    int _bFetchRecordItself(CNAStatement* pclStatement, const wchar_t* pszItem, int bReadRecord, long nCount,
                            NA_WRITEPARSEFLAGS nFlags, const stTwinsCounted* pstTwins);
    // The search for the record ends: found among twins, it stays on their value (the host's part set
    // aside goes on past them); otherwise it is switched off and the host's search given back.
    void _EndSearchForRecord(CNAStatement* pclStatement, CNARecherche* pclSearch, CNARecherche* pclAside,
                             bool bAmongTwins);

    // ---- the steps of the shared fetch (see NADataAccessBrowse.cpp)
    // One read of the shared fetch: the statement, the item, the direction, the rows to move (fewer
    // once a reopen lets the server skip some), and how the record is read and locked.
    struct stFetchRead {
        CNAStatement* pclStatement;
        const wchar_t* pszItem;
        eNA_PARSEDIRECTION eDirection;
        long nCount;
        int bReadRecord;
        eNA_LOCKTYPE eLock;
        eNA_LOCKTYPE* peLockOut;
        NA_WRITEPARSEFLAGS nFlags;
    };
    // What the shared fetch does before it reads: the statement's result serves as it is, the
    // statement is opened afresh, or the read is already done (the browse found its row again, or
    // cannot move) with *pbResult its answer.
    enum eFETCHSTART { FETCH_AS_IS, FETCH_REOPEN, FETCH_DONE };
    eFETCHSTART _eFetchStart(const stFetchRead& st, int* pbResult);
    // The same for a next or previous: a browse whose row was lost stays; one that must find its row
    // again does so, and one that read none starts from the end it moves away from.
    eFETCHSTART _eFetchStartMoving(const stFetchRead& st, int* pbResult);
    // Whether the result the statement holds has the end a first or last asks for.
    bool _bResultServesEnd(const stFetchRead& st) const;
    // The statement opened afresh in the read's direction.
    int _bReopenStatement(stFetchRead* pst);
    // One fetch of the statement, the record locked or unlocked as asked (a lock that fails puts the
    // browse back where it stood).
    int _bFetchRow(const stFetchRead& st, long* pnFetched);
    // After a read that went out of its rows: a search goes on with its next part in the read's
    // direction, and the host's search set aside past twins found again takes over.
    int _bGoOnWithSearch(const stFetchRead& st, int bResult, long nFetched);
    // The search continued into its next part with nLeft rows still to move; when that part has no
    // row either, the search is back on the part it was on and the browse on the row it stood on.
    int _bContinueSearch(const stFetchRead& st, CNARecherche* pclSearch, eNA_PARSEDIRECTION eOther, long nLeft);
    // Whether the item is one of the catalogue's indexes.
    bool _bItemIndexed(const wchar_t* pszItem);
    // The column of an item of one column, not unique, whose ties are broken by the key; null for
    // any other item.
    const CNAColumn* _pclColumnTiesBrokenByKey(const wchar_t* pszItem);
    // After a read that went out of its rows, in the read's direction (first: forward, last:
    // backward): the group of a column that its SELECT left to a block of its own (its NULLs, or
    // its values) is read from its start, by the statement's search set on that group alone, kept
    // within the restriction given (the host's search part the browse stays in), if any. Nothing
    // done (*pbRead 0) when the SELECT left no group or the read did not go out. The values past a
    // value of many rows are read from the first of them alone, which the server is asked first,
    // unless bWhole: then all of them, as one block ordered by the value reads them.
    int _bReadGroupAhead(CNAStatement* pclStatement, const wchar_t* pszItem, CNARecherche* pclSearch,
                         CNAExpression* pclRestriction, eNA_PARSEDIRECTION eDirection, long nCount, int bReadRecord,
                         eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, NA_WRITEPARSEFLAGS nFlags, int* pbRead,
                         bool bWhole = false);
    // The first value of the column past the one the statement's search (set on the group past it)
    // goes on from, in the order eOp (strict) tells, under the browse's filter: a new converter
    // with one reference, as a row's field would hold it; null when no row passes or where the value
    // could not be written back exactly. *pbResult 0 (error set) when the server could not be asked.
    CNAConvertVariant* _pclFirstValuePast(CNAStatement* pclStatement, CNAColumn* pclColumn, eNAOperator eOp,
                                          int* pbResult);
    // A prefix sought in a column the server cannot bound it in (its collation is not "C") is
    // bounded by the least and the greatest value holding it, asked of the server once where an
    // index finds them (bPrefixSeekNeedsBounds): each block of the prefix's rows then reads about
    // its own rows along the item's index, not every row before the prefix nor every one after.
    int _bBoundPrefixSeek(CNAStatement* pclStatement, const wchar_t* pszSearchItem);
    // The least and the greatest value of the column among the rows of the statement's search part
    // (bBuildQueryBounds): new converters with a reference each, both null when no row holds one.
    int _bAskPartBounds(CNAStatement* pclStatement, CNAColumn* pclColumn, CNAConvertVariant** ppclLow,
                        CNAConvertVariant** ppclHigh);
    // At the end of a bounded part, read in the direction: rows of the part another session wrote
    // past the bound meanwhile are sought too. The bounds are asked again; when they moved, they
    // take the new values and *pbMoved is set, the browse to read on inside the part.
    int _bPartBoundsMoved(CNAStatement* pclStatement, CNARecherche* pclSearch, int* pbMoved);

    static const wchar_t* _pszOrEmpty(const CTString& cl) {
        const wchar_t* psz = cl.pszGet();
        return psz != nullptr ? psz : L"";
    }
    // An error with nobody to receive it is written into a dump of at most 1000 characters and
    // dropped: the text of that dump.
    static void _DumpIgnoredError(const CXError* pclError, const wchar_t* pszTable, const wchar_t* pszItem,
                                  CTString* pclOut);

    // ---- fields, in their declaration order
    CNAError* m_pclError;
    CNARecord* m_pclRecord = nullptr;
    CNAConnectionDescription* m_pclCnx;
    INADataSourceDescription* m_piDescription;
    INADataSourceDescription* m_piDescriptionForYF = nullptr;
    CNADataSourceDescription* m_pclImportedDescription = nullptr;
    int m_bOpened = 0;
    CRefStringHashTable<CNAStatement*> m_tabStatement{7};
    // The last key found and its statement (no reference of their own).
    CTString m_clLastStatementKey;
    // The text of m_clLastStatementKey (never null), kept beside it for the compare of every read.
    const wchar_t* m_pszLastStatementKey = L"";
    // The key (not null) names the last statement found: the same characters, else equal as the
    // statement table compares its keys.
    // Inline for a short key that is the very text, as the host gives it at each read of a browse.
    [[gnu::always_inline]] bool _bIsLastStatementKey(const wchar_t* pszKey) const {
        const wchar_t* psz1 = pszKey;
        const wchar_t* psz2 = m_pszLastStatementKey;
        for (int i = 0; i < 4; i++, psz1++, psz2++)
            if (*psz1 != *psz2 || *psz1 == 0) return *psz1 == *psz2 || _bIsLastStatementKeyFolded(pszKey);
        return _bIsLastStatementKeyFolded(pszKey);
    }
    // The same beyond the short start: the whole text, else equal as the statement table compares.
    bool _bIsLastStatementKeyFolded(const wchar_t* pszKey) const;
    CNAStatement* m_pclLastStatement = nullptr;
    CNAIDAuto* m_pclIDAuto = nullptr;
    CNAStatement* m_pclCurrentStatement = nullptr;
    CSQLParserInfo* m_pclParsedQuery = nullptr;
    uint32_t m_nQueryFlags = 0;
    CTString m_clTableCacheItem;
    uint32_t m_nQuery = 0;
    uint32_t m_bCompatible = 0;
    uint32_t m_nIndexCreationMode = INDEX_CREATION_MODE;
    CTString m_clDBTableName;
    _eNA_HMODE m_eHMode;
    CNATable* m_pclTable = nullptr;
    CNAContext* m_pclContext = nullptr;
    CNAFilter* m_pclLatestFilter = nullptr;
    CRefHashTable<int, CNAPosition*> m_tabPosition{7};
    CNARecordCachePosition* m_pclRecordSave = nullptr;
    int m_nLastReadSave = -1;
    CNATableCache* m_pclTableCache = nullptr;
    uint32_t m_bResumeBrowse = 0;
    // The host's last read met an end of the file (or failed before any row was read): the record
    // holds no row a modify or a delete could take for the current one.
    uint32_t m_bNoCurrentRecord = 0;
    // The modifies of the host's record inside the transaction levels open, earliest first (each
    // value and the work referenced).
    struct stRecordWrite {
        CNARecordValue* pclBefore;
        CNARecordValue* pclWritten;
        CNATransactionWork* pclWork;
    };
    std::vector<stRecordWrite> m_astRecordWrites;
    // The modifies of rows whose saved records positions hold, inside the transaction levels open,
    // earliest first: one a slot and a level of work.
    struct stPositionRecordWrite {
        int nSlot;
        CNARecordValue* pclBefore;
        CNARecordValue* pclWritten;
        CNATransactionWork* pclWork;
    };
    std::vector<stPositionRecordWrite> m_astPositionRecordWrites;
    CTString m_clAliasName;
    uint64_t m_llRecordSize = 0;
    // A search going on into its next part: the host often stops at the first row past what it
    // sought, so that part's first block holds the driver's default rows, not a megabyte.
    bool m_bPartStarting = false;
    // The statement of a prepared query (referenced) and the host's next operation.
    CNAStatement* m_pclExecutionStatement = nullptr;
    int m_nNextOperation = 0;
    // Copies given back by the re-positionings, for the next ones (a reference on each).
    static constexpr int KEPT_RECORD_VALUES = 4;
    CNARecordValue* m_apclKeptRecordValue[KEPT_RECORD_VALUES] = {};
    int m_nKeptRecordValues = 0;
    // The last plain read of a row along an item (a next or previous that read one), which the next
    // read of the same kind goes on from when nothing else ran since: its statement (compared only,
    // no reference: it is the access's current one while the stamp holds, null for none), the read
    // stamp it left, and the read's own arguments.
    struct stPlainRead {
        CNAStatement* pclStatement;
        uint64_t nStamp;
        eNA_PARSEDIRECTION eDirection;
        int bReadRecord;
        eNA_LOCKTYPE eLock;
        NA_WRITEPARSEFLAGS nFlags;
    };
    stPlainRead m_stPlainRead{nullptr, 0, NA_PARSE_NEXT, 0, eNA_LOCKTYPE{}, 0};
    // The host's last seek, which the next one binds its value to (NADataAccessSeek.cpp): its
    // statement (compared only, as m_stPlainRead's), the read stamp it left and its arguments.
    struct stBoundSeek {
        CNAStatement* pclStatement = nullptr;
        uint64_t nStamp = 0;
        std::wstring sItem;
        std::wstring sSearchItem;
        int nSearchMode = 0;
        int bReadRecord = 0;
        eNA_LOCKTYPE eLock{};
        int bForward = 0;
        NA_WRITEPARSEFLAGS nFlags = 0;
    };
    stBoundSeek m_stBoundSeek;
    // The seek bound to the last one when it may be (*pbResult its answer); false, nothing done,
    // otherwise.
    bool _bBoundSeek(const wchar_t* pszItem, const wchar_t* pszSearchItem, const CAny* pclValue, int nSearchMode,
                     int bReadRecord, eNA_LOCKTYPE eLock, eNA_LOCKTYPE* peLockOut, int bForward,
                     NA_WRITEPARSEFLAGS nFlags, int* pbResult);
    bool _bSeekAsTheLast(const wchar_t* pszItem, const wchar_t* pszSearchItem, int nSearchMode, int bReadRecord,
                         eNA_LOCKTYPE eLock, int bForward, NA_WRITEPARSEFLAGS nFlags) const;
    // Notes the seek just made for the next one to bind to, when its statement allows it.
    void _KeepBoundSeek(CNAStatement* pclStatement, int bResult, const wchar_t* pszItem, const wchar_t* pszSearchItem,
                        int nSearchMode, int bReadRecord, eNA_LOCKTYPE eLock, int bForward, NA_WRITEPARSEFLAGS nFlags);
    // What pclGetOwnStatementAccess found, once it looked.
    CNAStatementAccess* m_pclOwnStatementAccess = nullptr;
    bool m_bOwnStatementAccessKnown = false;
    // See pclGetKeySharedNoRef (not referenced: set only while _bGoToCurrentRecord runs).
    CNAStatement* m_pclKeyShared = nullptr;
    // The driver's own description behind m_piDescription, cast once for the description it was
    // cast from (null when that one is the host's own kind): its memos are read without a reference.
    // Forgotten wherever m_piDescription changes, so that a new description at the same address is
    // cast afresh.
    const INADataSourceDescription* m_piOwnDescriptionOf = nullptr;
    CNADataSourceDescription* m_pclOwnDescription = nullptr;
    CNADataSourceDescription* _pclOwnDescription();
    void _ForgetOwnDescription() {
        m_piOwnDescriptionOf = nullptr;
        m_pclOwnDescription = nullptr;
    }
};

template <>
struct CRefTraits<CNADataAccess> {
    static void _AddRef(CNADataAccess* p) { p->AddRef(); }
    static void _Release(CNADataAccess* p) { p->nRelease(); }
};

// The record's current row marked present and copied into its original (as
// CNARecord::bCopyCurrentRecordToOriginalRecord copies it, without its road to the value layer),
// or, with pclLaterFrom, taken by the original later from row nLaterRow of that statement's result;
// without bKeep the save of the last row read is let go.
[[gnu::always_inline]] inline int CNADataAccess::_bSetCurrentRecordRead(int bKeep, CNAStatement* pclLaterFrom,
                                                                        int nLaterRow) {
    CNARecord* pclRecord = m_pclRecord;
    if (pclRecord == nullptr) return 0;
    CNARecordValue* pclCurrent = pclRecord->pclGetCurrentRecordValueNoRef();
    if (pclCurrent != nullptr) pclCurrent->SetRecordState(NA_RECORDSTATE_PRESENT);
    pclRecord->SetOriginalExists();
    CNARecordValue* pclOriginal = pclRecord->pclGetOriginalRecordValueNoRef();
    const int bResult =
        pclOriginal != nullptr &&
        (pclLaterFrom != nullptr ? pclOriginal->bTakeRowLater(pclCurrent, pclLaterFrom, nLaterRow)
                                 : pclOriginal->bCopyRecordValue(pclCurrent, CNARecordValue::COPY_ALL)) != 0;
    if (!bKeep) {
        if (m_nLastReadSave >= 0) nReleaseRecordSave(m_nLastReadSave);
        m_nLastReadSave = -1;
    }
    return bResult;
}
