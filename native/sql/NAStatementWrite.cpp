// CNAStatement: the SQL of writes. When the host adds, modifies or deletes a record, deletes every
// record of a table, creates a table or drops it, the data access has the statement write the
// INSERT, UPDATE, DELETE, CREATE TABLE or DROP TABLE into its command; every value is a parameter,
// never text. Also here: the rewriting of a CREATE TABLE whose text lengths the server refused.
//
// Every piece of text appended is checked: a DELETE or an UPDATE that lost its WHERE would reach
// every row, and a column list that lost a name would pair the values with the wrong columns.
#include <cstring>
#include <cwchar>

#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/ColumnList.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NAItemType.h"
#include "native/model/NARecord.h"
#include "native/model/NAServerTypes.h"
#include "native/model/NAYFRecord.h"
#include "native/statement/NARecordValue.h"
#include "native/statement/NAStatement.h"
#include "native/table/NADataAccess.h"

namespace {

// Debug sites of this unit's failures (file 4, the statement).
constexpr int SITE_WRITE_OVER_SEVERAL_TABLES = 2;
constexpr int SITE_DELETEALL_OVER_QUERY = 3;

// User errors raised here.
constexpr unsigned USER_ERROR_NOT_AVAILABLE = 8;

// The write flags that say who gives an automatic identifier its value: any of them writes the
// column in the INSERT even when the database would fill it.
constexpr NA_WRITEPARSEFLAGS WPF_IDAUTO_ANY = 0x700;

// The interface versions from which a description says whether it supports NULL, and an item
// whether its constraint allows NULL.
constexpr int DATASOURCE_NULL_SUPPORT_VERSION = 6;
constexpr int ITEM_NULL_CONSTRAINT_VERSION = 8;

}  // namespace

// ---------------------------------------------------------------------------------- the head

int CNAStatement::_bBuildQueryStart(CNACommand* pclCommand, eNAQUERYTYPE eType) {
    if (pclCommand == nullptr) return 0;
    pclCommand->ResetCommand(0);
    _SetQuery(pclCommand);
    const wchar_t* pszHead;
    switch (eType) {
        case NAQUERYTYPE_INSERT:
            pszHead = L"INSERT INTO ";
            break;
        case NAQUERYTYPE_DELETE:
            pszHead = L"DELETE FROM ";
            break;
        case NAQUERYTYPE_UPDATE:
            pszHead = L"UPDATE ";
            break;
        default:
            return 0;
    }
    if (!pclCommand->bComplete(pszHead)) return _bTextKept(pclCommand, 0);
    pclCommand->SetNAQueryType(eType);
    if (!_bSourceIsQuery()) return _bTextKept(pclCommand, pclCommand->bComplete(_pszGetDBTableName()));
    // Over a host query the write goes to the table the query reads, which must be one.
    if (m_pclDataAccess != nullptr && m_pclDataAccess->bSourceIsQueryOnMultipleTables()) {
        _AddError(NA_ERRORTYPE_NOTAVAILABLE, SITE_WRITE_OVER_SEVERAL_TABLES, _pszGetLogicalName(),
                  m_clItemName.pszGet(), USER_ERROR_NOT_AVAILABLE);
        return 0;
    }
    INADataSourceDescription* piDescription =
        m_pclDataAccess != nullptr ? m_pclDataAccess->piGetDataSourceDescriptionNoRef() : nullptr;
    INAItemDescription* piItem = piDescription != nullptr ? piDescription->piNAGetItem(0u) : nullptr;
    CTString clTable;
    if (m_pclDataAccess != nullptr) m_pclDataAccess->_GetDBSourceName(piItem, &clTable, 1);
    if (piItem != nullptr) piItem->nExternalRelease();
    return _bTextKept(pclCommand, pclCommand->bComplete(clTable.pszGet()));
}

const wchar_t* CNAStatement::pszGetTableName() const {
    return _pszGetDBTableName();
}

// ---------------------------------------------------------------------------------- INSERT and UPDATE

int CNAStatement::bBuildQueryINSERT(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags) {
    return _bBuildQueryInsertUpdate(pclCommand, NAQUERYTYPE_INSERT, static_cast<int>(nFlags));
}

int CNAStatement::bBuildQueryUPDATE(CNACommand* pclCommand, NA_WRITEPARSEFLAGS nFlags) {
    return _bBuildQueryInsertUpdate(pclCommand, NAQUERYTYPE_UPDATE, static_cast<int>(nFlags));
}

int CNAStatement::_bBuildQueryInsertUpdate(CNACommand* pclCommand, eNAQUERYTYPE eType, int nFlags) {
    m_tabReturned.SupprimeTout();
    m_tabReturnedSame.SupprimeTout();
    m_nReturnedLocator = 0;
    if (!_bBuildQueryStart(pclCommand, eType)) return 0;
    CNACommand* pclValues = _pclAllocCommand();
    if (pclValues == nullptr) {
        pclCommand->ResetCommand(0);
        return 0;
    }
    CColumnList clNames;
    if (!_bBuildColumnList(&clNames, pclValues, eType, static_cast<unsigned>(nFlags))) {
        pclCommand->ResetCommand(0);
        pclValues->nRelease();
        return 0;
    }
    int bResult = 0;
    if (clNames.nGetCount() == 0) {
        if (eType == NAQUERYTYPE_UPDATE) {
            // Nothing modified: an empty command, which the statement does not run.
            pclCommand->ResetCommand(0);
            pclValues->nRelease();
            return 1;
        }
        // Every column takes its default. The identifier the server gives the row is returned as
        // for any other insert: the statement reads the new identifier from the INSERT's own result.
        if (eType == NAQUERYTYPE_INSERT) bResult = pclCommand->bComplete(L"VALUES ( DEFAULT )");
    } else if (eType == NAQUERYTYPE_INSERT) {
        bResult = pclCommand->bComplete(L" (") && pclCommand->bComplete(clNames.pszGet()) &&
                  pclCommand->bComplete(_bWritesIdentityValue(static_cast<unsigned>(nFlags))
                                            ? L") OVERRIDING SYSTEM VALUE VALUES ( "
                                            : L") VALUES ( ") &&
                  pclCommand->bAdd(pclValues, CNACommand::ADDMODE_SHARE) && pclCommand->bComplete(L" )");
    } else if (eType == NAQUERYTYPE_UPDATE) {
        bResult = pclCommand->bComplete(L" SET ") && pclCommand->bAdd(pclValues, CNACommand::ADDMODE_SHARE) &&
                  _bAddWHERERowToWrite(pclCommand);
    }
    pclValues->nRelease();
    bResult = _bTextKept(pclCommand, bResult);
    // An UPDATE left without its WHERE would reach every row if it were run all the same.
    if (!bResult) pclCommand->ResetCommand(0);
    if (bResult) pclCommand->MarkValuesApart();
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    if (bResult && pclCnx != nullptr && pclCnx->bSupportInsertReturning())
        bResult = _bAddClauseReturning(eType, nFlags);
    return bResult;
}

int CNAStatement::_bBuildColumnList(CColumnList* pclList, CNACommand* pclValues, eNAQUERYTYPE eType,
                                    unsigned int nFlags) {
    if (m_pclRecord == nullptr || pclList == nullptr || pclValues == nullptr) return 0;
    CNAYFRecord* pclImage = m_pclRecord->pclGetNAYFRecord();
    // The length the names must give: a list that lost one to memory would pair the values with
    // the wrong columns.
    size_t nListLength = wcslen(pclList->pszGet());
    auto Add = [&](CNAColumn* pclColumn) {
        // The server's column, as the browse reads it: the item's own name may be another (two
        // columns that differ only in case are items of names of their own).
        const wchar_t* pszName = pclColumn->pszGetFormatedOriginalName();
        if (pszName == nullptr) pszName = L"";
        if (pclList->nGetCount() > 0) nListLength++;
        nListLength += wcslen(pszName);
        pclList->AddColumn(pszName);
        if (pclList->nGetCount() > 1 && !pclValues->bComplete(L", ")) return 0;
        if (eType == NAQUERYTYPE_UPDATE && (!pclValues->bComplete(pszName) || !pclValues->bComplete(L" = "))) return 0;
        return _bAddColumnValue(pclValues, pclColumn, eType, nFlags);
    };

    int bResult = 1;
    const int nColumns = m_pclRecord->nGetNumColumns();
    for (int i = 0; i < nColumns && bResult; i++) {
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(i);
        if (pclColumn->bIsComposedKey()) break;
        if (_bNeedToUpdate(pclColumn, eType, nFlags)) bResult = Add(pclColumn);
        // An item a modify leaves as it was read keeps the value it was read with: a date beyond
        // the host's years, read as its empty date, stands for NULL in a value written, not in the
        // record of a row whose server value is no NULL (nothing may be read back to say so).
        if (pclImage != nullptr && (eType != NAQUERYTYPE_UPDATE || pclColumn->bValueModified()))
            pclImage->SetItemValueDefined(pclColumn->piGetItemNoRef(), pclColumn->bValueDefined(), 0);
    }
    // An INSERT that names no column still writes the first one that can take a value, whatever
    // its kind.
    if (bResult && pclList->nGetCount() == 0 && eType == NAQUERYTYPE_INSERT) {
        for (int i = 0; i < nColumns; i++) {
            CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(i);
            if (pclColumn->bIsComposedKey()) break;
            if (pclColumn->bIsIdAuto() || !pclColumn->bUpdatable()) continue;
            bResult = Add(pclColumn);
            break;
        }
    }
    if (bResult && wcslen(pclList->pszGet()) != nListLength) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
        bResult = 0;
    }
    return _bTextKept(pclValues, bResult);
}

int CNAStatement::_bWritesIdentityValue(unsigned int nFlags) {
    // An identity column declared GENERATED ALWAYS takes a value of the client's only when the
    // INSERT says so; a serial or BY DEFAULT column takes it either way.
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    CNAColumn* pclIdAuto = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnIDAutoNoRef() : nullptr;
    return pclCnx != nullptr && pclCnx->eGetDataSource() == DATASOURCE_POSTGRESQL &&
           pclCnx->nGetServerMajorVersion() >= 10 && pclIdAuto != nullptr && !_bSourceIsQuery() &&
           _bNeedToUpdate(pclIdAuto, NAQUERYTYPE_INSERT, nFlags) && pclIdAuto->bIsAutoIncrementOnDataBase();
}

int CNAStatement::_bNeedToUpdate(CNAColumn* pclColumn, eNAQUERYTYPE eType, unsigned int nFlags) {
    // A computed column of a query has no column of its own on the server.
    if (pclColumn->eGetTypeColonne() != 0) return 0;
    if (pclColumn->bIsIdAuto()) {
        if (eType != NAQUERYTYPE_INSERT && !pclColumn->bValueModified()) return 0;
        if (nFlags & WPF_IDAUTO_ANY) return 1;
        return pclColumn->bIsAutoIncrementOnDataBase() ? 0 : 1;
    }
    if (!pclColumn->bUpdatable()) return 0;
    if (eType == NAQUERYTYPE_UPDATE) return pclColumn->bValueModified() ? 1 : 0;
    return eType == NAQUERYTYPE_INSERT ? 1 : 0;
}

int CNAStatement::_bAddClauseReturning(eNAQUERYTYPE eType, int) {
    if (m_pclRecord == nullptr || m_pclCommand == nullptr || m_bNoReadBack) return 1;
    if (_bSourceIsQuery()) {
        if (eType != NAQUERYTYPE_INSERT) return 1;
        CNAColumn* pclIdAuto = m_pclRecord->pclGetColumnIDAutoNoRef();
        if (pclIdAuto == nullptr) return 1;
        return _bTextKept(m_pclCommand, m_pclCommand->bAddReturning(pclIdAuto->pszGetFormatedName()));
    }
    if (eType != NAQUERYTYPE_INSERT && eType != NAQUERYTYPE_UPDATE) return 1;
    // The row as the server stored it, every column: defaults, identifiers, generated columns and
    // what its triggers changed (a trigger may rewrite a memo the host left alone).
    CXYStringConcat<wchar_t> clList(256);
    // A memo sent beside the text comes back only where the server stored another value (a
    // trigger's): the comparison with what was sent says which, after the other columns.
    CXYStringConcat<wchar_t> clSame(64);
    bool bNoMemory = false;
    for (int i = 0; i < m_pclRecord->nGetNumColumns(); i++) {
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(i);
        if (pclColumn->bIsComposedKey()) break;
        if (m_tabReturned.nGetNbElement() > 0) clList.Add(L", ");
        // Only where the server's value is the text or the bytes sent as they are: a placeholder
        // compared as text here would be typed text before the write's own use of it is read
        // (RETURNING comes first in an UPDATE), and a column of most other types (xml, json, an
        // array, a range) refuses a text; nor is the text of another type the one sent (jsonb
        // and arrays write their own). Such a column is read back whole.
        const unsigned nApart = pclColumn->eGetVQType() == VQTYPE_BIN || NA_bServerTypeIsText(pclColumn->nGetDBType())
                                    ? m_pclCommand->nValueApartNumber(pclColumn)
                                    : 0;
        if (nApart != 0) {
            wchar_t szPlaceholder[16];
            swprintf(szPlaceholder, 16, L"$%u", nApart);
            // Bytes by their equality; any other value by its text, character for character.
            CXYStringConcat<wchar_t> clCompare(64);
            clCompare.Add(pclColumn->pszGetFormatedOriginalName());
            if (pclColumn->eGetVQType() == VQTYPE_BIN) {
                clCompare.Add(L" IS NOT DISTINCT FROM ");
                clCompare.Add(szPlaceholder);
            } else {
                clCompare.Add(L"::text COLLATE \"C\" IS NOT DISTINCT FROM ");
                clCompare.Add(szPlaceholder);
                clCompare.Add(L"::text COLLATE \"C\"");
            }
            clList.Add(L"CASE WHEN ");
            clList.Add(clCompare.pszGet());
            clList.Add(L" THEN NULL ELSE ");
            clList.Add(pclColumn->pszGetFormatedOriginalName());
            clList.Add(L" END");
            clSame.Add(L", (");
            clSame.Add(clCompare.pszGet());
            clSame.Add(L")");
            const int n = m_tabReturnedSame.nGetNbElement();
            m_tabReturnedSame.Ajoute(m_tabReturned.nGetNbElement());
            if (m_tabReturnedSame.nGetNbElement() == n || clCompare.bIsInError()) bNoMemory = true;
            const int nReturned = m_tabReturned.nGetNbElement();
            m_tabReturned.Ajoute(pclColumn);
            if (m_tabReturned.nGetNbElement() == nReturned) bNoMemory = true;
            continue;
        }
        clList.Add(pclColumn->pszGetFormatedOriginalName());
        // Read back as the browse reads it: a money column's own text follows lc_monetary.
        const wchar_t* pszReadAs =
            pclColumn->eGetTypeColonne() == 0 ? NA_pszServerTypeReadAs(pclColumn->nGetDBType()) : nullptr;
        if (pszReadAs != nullptr) {
            clList.Add(L"::");
            clList.Add(pszReadAs);
        }
        const int n = m_tabReturned.nGetNbElement();
        m_tabReturned.Ajoute(pclColumn);
        if (m_tabReturned.nGetNbElement() == n) bNoMemory = true;
    }
    if (m_tabReturned.nGetNbElement() == 0) return 1;
    const int nLocator = _nRowLocatorValues();
    if (nLocator > 0) {
        CTString clLocator;
        _LocatorColumns(&clLocator);
        clList.Add(L", ");
        clList.Add(clLocator.pszGet());
        m_nReturnedLocator = static_cast<uint32_t>(nLocator);
    }
    if (m_tabReturnedSame.nGetNbElement() > 0) clList.Add(clSame.pszGet());
    if (bNoMemory || clList.bIsInError() || clSame.bIsInError()) {
        m_nReturnedLocator = 0;
        m_tabReturned.SupprimeTout();
        m_tabReturnedSame.SupprimeTout();
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
        return 0;
    }
    return _bTextKept(m_pclCommand, m_pclCommand->bAddReturning(clList.pszGet()));
}

// ---------------------------------------------------------------------------------- the row written

int CNAStatement::_bDesignatesByRowLocator() {
    if (m_pclRecord == nullptr || _bSourceIsQuery()) return 0;
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    if (pclCnx == nullptr || pclCnx->eGetDataSource() != DATASOURCE_POSTGRESQL) return 0;
    // A unique key that cannot hold NULL designates one row by its values.
    for (int i = 0; i < m_pclRecord->nGetNumColumns(); i++)
        if (m_pclRecord->pclGetColumnNoRef(i)->bUniqueNotNull()) return 0;
    return m_pclDataAccess != nullptr && m_pclDataAccess->bRowLocatorAvailable();
}

int CNAStatement::_bDesignatesByTable() {
    if (m_pclRecord == nullptr || _bSourceIsQuery() || m_pclDataAccess == nullptr) return 0;
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    if (pclCnx == nullptr || pclCnx->eGetDataSource() != DATASOURCE_POSTGRESQL) return 0;
    // A plain table whose rows no locator designates has a key. (A partitioned table's key is
    // unique across its partitions: it designates a row alone, wherever the row is stored.)
    return !_bDesignatesByRowLocator() && m_pclDataAccess->bHasChildTables() && m_pclDataAccess->bRowLocatorAvailable();
}

int CNAStatement::_nRowLocatorValues() {
    if (_bDesignatesByRowLocator()) return ROWLOCATOR_VALUES;
    return _bDesignatesByTable() ? 1 : 0;
}

void CNAStatement::_LocatorColumns(CTString* pclOut) {
    if (_bDesignatesByRowLocator())
        _RowLocatorColumns(pclOut);
    else
        pclOut->Set(_bDesignatesByTable() ? L"tableoid" : L"");
}

int CNAStatement::_bAddWHERELatestReadOfItsTable(CNACommand* pclCommand, int bAddWhere) {
    if (pclCommand == nullptr) return 0;
    const CNARecordValue* pclLatest = m_pclRecord != nullptr && m_pclRecord->bOriginalExists()
                                          ? m_pclRecord->pclGetOriginalRecordValueNoRef()
                                          : nullptr;
    CNAConvertVariant* pclTable =
        pclLatest != nullptr && _bDesignatesByTable() ? pclLatest->pclGetMemoValueNoRef(_nRowLocatorIndex()) : nullptr;
    // A row whose table was not read with it (written without its read-back) is designated by
    // its key alone, as it was before tables told rows apart.
    if (pclTable == nullptr || pclTable->bIsNull()) return _bAddWHERELatestRead(pclCommand, bAddWhere, nullptr);
    const int bResult =
        (!bAddWhere || pclCommand->bComplete(L" WHERE ")) && pclCommand->bComplete(L"tableoid=") &&
        pclCommand->bAddParameter(pclTable, OPEXPRESSION_NONE, 0, nullptr, nullptr, 0, CNAParameter::NAPARAM_IN) &&
        pclCommand->bComplete(L" AND (") && _bAddWHERELatestRead(pclCommand, 0, nullptr) && pclCommand->bComplete(L")");
    return _bTextKept(pclCommand, bResult);
}

int CNAStatement::_nRowLocatorIndex() const {
    return m_pclRecord != nullptr ? m_pclRecord->nGetMemoAndServerTextCount() : 0;
}

void CNAStatement::_RowLocatorColumns(CTString* pclOut) const {
    // Where the row is stored, then what it is: its table (a parent's rows and its children's
    // share places), its version (VACUUM FULL moves rows and keeps their xmin, and the rows of one
    // statement share it) and its values as stored, compared as the server's text of the whole
    // row so that NULLs and types without an equality of their own take part. A row that differs in
    // any of these is not the one read.
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    const bool bSha256 = pclCnx == nullptr || pclCnx->nGetServerMajorVersion() >= 11;
    pclOut->Set(bSha256 ? L"ctid,encode(sha256(textsend(" : L"ctid,md5(");
    pclOut->Add(L"tableoid::text||' '||xmin::text||' '||ROW(");
    pclOut->Add(_pszGetDBTableName());
    pclOut->Add(bSha256 ? L".*)::text)),'hex')" : L".*)::text)");
}

int CNAStatement::_bAddWHERERowToWrite(CNACommand* pclCommand) {
    if (pclCommand == nullptr) return 0;
    const CNARecordValue* pclLatest = m_pclRecord != nullptr && m_pclRecord->bOriginalExists()
                                          ? m_pclRecord->pclGetOriginalRecordValueNoRef()
                                          : nullptr;
    if (pclLatest != nullptr && _bDesignatesByRowLocator()) {
        // The locator the row had before the writes of the transaction that is open, when the
        // caller asks for it: a rollback has brought that version back.
        const int n = _nRowLocatorIndex() + (m_bLocatorBefore ? ROWLOCATOR_VALUES : 0);
        CNAConvertVariant* pclCtid = pclLatest->pclGetMemoValueNoRef(n);
        CNAConvertVariant* pclDigest = pclLatest->pclGetMemoValueNoRef(n + 1);
        if (pclCtid != nullptr && pclDigest != nullptr && !pclCtid->bIsNull() && !pclDigest->bIsNull()) {
            CTString clLocator;
            _RowLocatorColumns(&clLocator);
            // "ctid,<digest>": each after its own AND.
            const wchar_t* pszLocator = clLocator.pszGet();
            const wchar_t* pszDigest = wcschr(pszLocator, L',') + 1;
            auto bDigestEquals = [&] {
                return pclCommand->bComplete(pszDigest) && pclCommand->bComplete(L"=") &&
                       pclCommand->bAddParameter(pclDigest, OPEXPRESSION_NONE, 0, nullptr, nullptr, 0,
                                                 CNAParameter::NAPARAM_IN);
            };
            if (m_bLocatorMoved) {
                // A row moved where it is stored (VACUUM FULL, CLUSTER: its version stays) is the row
                // that has its table, version and values as read, when no other row has them too:
                // twins of one statement share all three, and none of them is written for another.
                const int bResult = pclCommand->bComplete(L" WHERE ") && bDigestEquals() &&
                                    pclCommand->bComplete(L" AND (SELECT COUNT(*) FROM ") &&
                                    pclCommand->bComplete(_pszGetDBTableName()) && pclCommand->bComplete(L" WHERE ") &&
                                    bDigestEquals() && pclCommand->bComplete(L")=1");
                return _bTextKept(pclCommand, bResult);
            }
            const int bResult = pclCommand->bComplete(L" WHERE ctid=") &&
                                pclCommand->bAddParameter(pclCtid, OPEXPRESSION_NONE, 0, nullptr, nullptr, 0,
                                                          CNAParameter::NAPARAM_IN) &&
                                pclCommand->bComplete(L" AND ") && bDigestEquals();
            return _bTextKept(pclCommand, bResult);
        }
        // A row without the locator asked for is designated by none: nothing matches it.
        if (m_bLocatorBefore || m_bLocatorMoved) return 0;
    }
    return _bAddWHERELatestReadOfItsTable(pclCommand, 1);
}

int CNAStatement::bHasRowLocatorBefore() {
    const CNARecordValue* pclLatest = m_pclRecord != nullptr && m_pclRecord->bOriginalExists()
                                          ? m_pclRecord->pclGetOriginalRecordValueNoRef()
                                          : nullptr;
    if (pclLatest == nullptr || !_bDesignatesByRowLocator()) return 0;
    const int n = _nRowLocatorIndex() + ROWLOCATOR_VALUES;
    const CNAConvertVariant* pclCtid = pclLatest->pclGetMemoValueNoRef(n);
    if (pclCtid == nullptr || pclCtid->bIsNull()) return 0;
    // Kept in a transaction committed since: the version it names is gone for good, and a twin
    // stored anew in its place (VACUUM FULL) would have its place, table, version and values.
    const CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    const CNAConvertVariant* pclCommits = pclLatest->pclGetMemoValueNoRef(_nRowLocatorIndex() + ROWLOCATOR_COMMITS);
    if (pclCnx == nullptr || pclCommits == nullptr || pclCommits->bIsNull() ||
        pclCommits->nGetSize() != sizeof(uint64_t))
        return 0;
    uint64_t nCommits = 0;
    memcpy(&nCommits, pclCommits->pGetData(), sizeof(nCommits));
    return nCommits == pclCnx->nGetCommits() ? 1 : 0;
}

CNAConvertVariant* CNAStatement::pclNewCommitsValue() {
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    CNAConvertVariant* pclValue = CNADriver::s_pclDriver != nullptr && pclCnx != nullptr
                                      ? CNADriver::s_pclDriver->pclAllocVariant(m_pclError, pclCnx)
                                      : nullptr;
    if (pclValue == nullptr) return nullptr;
    pclValue->AddRef();
    pclValue->InitTypeVariantAny(VQTYPE_UI8, 0);
    if (!pclValue->bSetValue(static_cast<unsigned long>(pclCnx->nGetCommits())) ||
        pclValue->nGetSize() != sizeof(uint64_t)) {
        pclValue->nRelease();
        return nullptr;
    }
    return pclValue;
}

int CNAStatement::nRowLocatorFound(const CNARecordValue* pclRow, bool bMoved, int64_t* pllCount) {
    if (pllCount != nullptr) *pllCount = -1;
    const CNARecordValue* pclLatest = pclRow != nullptr ? pclRow
                                      : m_pclRecord != nullptr && m_pclRecord->bOriginalExists()
                                          ? m_pclRecord->pclGetOriginalRecordValueNoRef()
                                          : nullptr;
    if (pclLatest == nullptr || !_bDesignatesByRowLocator()) return -1;
    const int n = _nRowLocatorIndex();
    CNAConvertVariant* pclCtid = pclLatest->pclGetMemoValueNoRef(n);
    CNAConvertVariant* pclDigest = pclLatest->pclGetMemoValueNoRef(n + 1);
    if (pclCtid == nullptr || pclDigest == nullptr || pclCtid->bIsNull() || pclDigest->bIsNull()) return -1;
    ResetQuery();
    EnableCache(0);
    CNACommand* pclCommand = _pclAllocCommand();
    CNACommand* pclCondition = _pclAllocCommand();
    int bResult = pclCommand != nullptr && pclCondition != nullptr;
    if (bResult) {
        CTString clLocator;
        _RowLocatorColumns(&clLocator);
        const wchar_t* pszDigest = wcschr(clLocator.pszGet(), L',') + 1;
        bResult =
            (bMoved || (pclCondition->bComplete(L"ctid=") &&
                        pclCondition->bAddParameter(pclCtid, OPEXPRESSION_NONE, 0, nullptr, nullptr, 0,
                                                    CNAParameter::NAPARAM_IN) &&
                        pclCondition->bComplete(L" AND "))) &&
            pclCondition->bComplete(pszDigest) && pclCondition->bComplete(L"=") &&
            pclCondition->bAddParameter(pclDigest, OPEXPRESSION_NONE, 0, nullptr, nullptr, 0, CNAParameter::NAPARAM_IN);
    }
    return _nAnyRowWhere(pclCommand, pclCondition, bResult, pllCount);
}

int CNAStatement::_nAnyRowWhere(CNACommand* pclCommand, CNACommand* pclCondition, int bBuilt, int64_t* pllCount) {
    if (bBuilt) {
        pclCommand->ResetCommand(0);
        _SetQuery(pclCommand);
        bBuilt = pclCommand->bComplete(L"SELECT ") && pclCommand->bAddSelectAdditionnalColumn(L"COUNT(*)", VQTYPE_I4) &&
                 _bBuildQuerySELECTFromTable(0, nullptr, 1, pclCondition, 0);
    }
    CAny clValue;
    if (bBuilt) bBuilt = bGetRequestedValue(&clValue);
    ResetStatement();
    const int64_t llCount = bBuilt ? s_llRequestedCount(&clValue) : -1;
    if (pllCount != nullptr) *pllCount = llCount;
    if (pclCondition != nullptr) pclCondition->nRelease();
    if (pclCommand != nullptr) pclCommand->nRelease();
    if (llCount < 0) return -1;
    return llCount > 0 ? 1 : 0;
}

int CNAStatement::nRowFoundByValues() {
    if (m_pclRecord == nullptr || !m_pclRecord->bOriginalExists() || _bSourceIsQuery() || m_piDataSource == nullptr)
        return -1;
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    if (pclCnx == nullptr || pclCnx->eGetDataSource() != DATASOURCE_POSTGRESQL) return -1;
    if (_bDesignatesByRowLocator() || m_pclRecord->pclGetUniqueKeyNotNullNoRef() != nullptr) return -1;
    // A unique best item designates the row by its value alone, which a write of the row's other
    // values leaves where it was.
    INAItemDescription* piBest = m_piDataSource->piGetBestParseItemDesc();
    const bool bUniqueBest = piBest != nullptr && piBest->bUnique();
    if (piBest != nullptr) piBest->nExternalRelease();
    if (bUniqueBest) return -1;
    ResetQuery();
    EnableCache(0);
    CNACommand* pclCommand = _pclAllocCommand();
    CNACommand* pclCondition = _pclAllocCommand();
    const int bResult =
        pclCommand != nullptr && pclCondition != nullptr && _bAddWHERELatestRead(pclCondition, 0, nullptr);
    return _nAnyRowWhere(pclCommand, pclCondition, bResult);
}

int CNAStatement::nRowFoundAsWritten() {
    if (m_pclRecord == nullptr || !m_pclRecord->bOriginalExists() || _bSourceIsQuery() || m_piDataSource == nullptr)
        return -1;
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    if (pclCnx == nullptr || pclCnx->eGetDataSource() != DATASOURCE_POSTGRESQL || _bDesignatesByRowLocator()) return -1;
    ResetQuery();
    EnableCache(0);
    CNACommand* pclCommand = _pclAllocCommand();
    CNACommand* pclCondition = _pclAllocCommand();
    const int bResult =
        pclCommand != nullptr && pclCondition != nullptr && _bAddWHERELatestReadOfItsTable(pclCondition, 0);
    return _nAnyRowWhere(pclCommand, pclCondition, bResult);
}

// ---------------------------------------------------------------------------------- DELETE

int CNAStatement::bBuildQueryDELETE(CNACommand* pclCommand, NA_WRITEPARSEFLAGS) {
    m_tabReturned.SupprimeTout();
    m_tabReturnedSame.SupprimeTout();
    m_nReturnedLocator = 0;
    if (!_bBuildQueryStart(pclCommand, NAQUERYTYPE_DELETE)) return 0;
    if (_bAddWHERERowToWrite(pclCommand)) return 1;
    // Without its WHERE the text would delete every row if it were run all the same.
    pclCommand->ResetCommand(0);
    return 0;
}

int CNAStatement::bBuildQueryDELETEALL(CNACommand* pclCommand, NA_WRITEPARSEFLAGS) {
    if (_bSourceIsQuery()) {
        _AddError(NA_ERRORTYPE_NOTAVAILABLE, SITE_DELETEALL_OVER_QUERY, _pszGetLogicalName(), m_clItemName.pszGet(),
                  USER_ERROR_NOT_AVAILABLE);
        return 0;
    }
    return _bBuildQueryStart(pclCommand, NAQUERYTYPE_DELETE);
}

// ---------------------------------------------------------------------------------- CREATE TABLE and DROP

int CNAStatement::bBuildQueryCREATE(CNACommand* pclCommand) {
    if (pclCommand == nullptr) return 0;
    int bText = pclCommand->bComplete(L"CREATE TABLE ") && pclCommand->bComplete(_pszGetDBTableName()) &&
                pclCommand->bComplete(L"( ");
    int bLast = 1;
    bool bFirst = true;
    CXYStringConcat<wchar_t> clDefinition(256);
    for (int i = 0; bText && bLast && m_pclRecord != nullptr && i < m_pclRecord->nGetNumColumns(); i++) {
        CNAColumn* pclColumn = m_pclRecord->pclGetColumnNoRef(i);
        // Composite keys are indexes over the other columns, made once the table exists.
        if (pclColumn->bIsComposedKey()) continue;
        if (!bFirst) bText = pclCommand->bComplete(L", ");
        bFirst = false;
        bLast = _bBuildSubQueryCREATEColumn(pclColumn, &clDefinition);
        if (bText) bText = pclCommand->bComplete(clDefinition.pszGet());
    }
    if (bText) bText = pclCommand->bComplete(L" )");
    return _bTextKept(pclCommand, bText && bLast);
}

int CNAStatement::_bBuildSubQueryCREATEColumn(CNAColumn* pclColumn, CXYStringConcat<wchar_t>* pclOut) {
    pclOut->Vide();
    CTString clType, clConstraint;
    if (!_bGetNativeDataType(pclColumn, &clType) || !_bGetNativeConstraint(pclColumn, &clConstraint)) return 0;
    pclOut->Add(pclColumn->pszGetFormatedName());
    pclOut->Add(L" ");
    pclOut->Add(clType.pszGet());
    const wchar_t* pszConstraint = clConstraint.pszGet();
    if (pszConstraint != nullptr && pszConstraint[0] != 0) {
        pclOut->Add(L" ");
        pclOut->Add(pszConstraint);
    }
    if (pclOut->bIsInError()) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
        return 0;
    }
    return 1;
}

int CNAStatement::_bGetNativeDataType(CNAColumn* pclColumn, CTString* pclOut) {
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    if (pclCnx == nullptr) return 0;
    return pclCnx->bGetMatchingSQLType(m_pclError, pclColumn->piGetItemNoRef(), pclOut);
}

int CNAStatement::_bGetNativeConstraint(CNAColumn* pclColumn, CTString* pclOut) {
    pclOut->Vide();
    INAItemDescription* piItem = pclColumn->piGetItemNoRef();
    if (piItem->bPrimary() || g_bIsIdAuto(piItem->eNAGetItemType())) {
        pclOut->Set(L" PRIMARY KEY ");
        return 1;
    }
    if (piItem->bUnique()) pclOut->Add(L" UNIQUE ");
    const bool bNullKnown = m_piDataSource != nullptr &&
                            m_piDataSource->nGetVersion() >= DATASOURCE_NULL_SUPPORT_VERSION &&
                            m_piDataSource->bGetNullSupported();
    if (bNullKnown && piItem->nGetVersion() > ITEM_NULL_CONSTRAINT_VERSION && !piItem->vbConstraintNullAllowed())
        pclOut->Add(L" NOT NULL ");
    return 1;
}

int CNAStatement::bBuildQueryDROPTABLE(CNACommand* pclCommand) {
    if (pclCommand == nullptr) return 0;
    int bText = pclCommand->bComplete(L"DROP TABLE ") && pclCommand->bComplete(_pszGetDBTableName());
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    if (bText && pclCnx != nullptr && pclCnx->eGetDataSource() == 1)
        bText = pclCommand->bComplete(L" CASCADE CONSTRAINT");
    return _bTextKept(pclCommand, bText);
}

// ---------------------------------------------------------------------------------- lengths the server refused

int CNAStatement::bQueryCREATE_AutoCorrectVarcharMax(CXYStringConcat<wchar_t>* pclOut, const wchar_t* pszSQL,
                                                     const wchar_t* pszType, int nMax, const wchar_t* pszReplacement) {
    pclOut->Vide();
    // A server without a limit (a maximum of -1) takes any length: there is nothing to replace,
    // and the failure of the text stands.
    if (nMax < 0 || pszSQL == nullptr || pszType == nullptr || pszType[0] == 0) return 0;
    CTString clPattern;
    clPattern.Set(pszType);
    clPattern.Add(L"(");
    const wchar_t* pszPattern = clPattern.pszGet();
    const size_t nPattern = wcslen(pszPattern);
    const size_t nSQL = wcslen(pszSQL);
    size_t nCopied = 0;
    bool bReplaced = false;
    const wchar_t* pszFound = wcsstr(pszSQL, pszPattern);
    while (pszFound != nullptr) {
        const size_t nAt = static_cast<size_t>(pszFound - pszSQL);
        size_t nDigits = nAt + nPattern;
        long long llLength = 0;
        for (; pszSQL[nDigits] >= L'0' && pszSQL[nDigits] <= L'9'; nDigits++)
            if (llLength <= nMax) llLength = llLength * 10 + (pszSQL[nDigits] - L'0');
        if (llLength > nMax) {
            pclOut->Add(pszSQL + nCopied, static_cast<long>(nAt - nCopied));
            if (pszReplacement != nullptr) pclOut->Add(pszReplacement);
            // The character after the length (its closing parenthesis) goes with it.
            nCopied = nDigits < nSQL ? nDigits + 1 : nSQL;
            bReplaced = true;
        }
        pszFound = wcsstr(pszSQL + nDigits, pszPattern);
    }
    if (!bReplaced) return 0;
    pclOut->Add(pszSQL + nCopied, static_cast<long>(nSQL - nCopied));
    if (pclOut->bIsInError()) {
        pclOut->Vide();
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(pclGetConnectionNoRef());
        return 0;
    }
    return 1;
}
