/*
 * Carries a statement's browse on to its next block. The current record's image is cloned and then
 * overwritten with the statement's original record, so that the statement's search starts from
 * that record. The statement's WHERE clause and a SELECT over its item are built, limited to
 * nBlock rows, prepared and fetched from the first row going forward or the last going back. Any
 * failure, or a nonzero bOut from HEndehors, puts the cloned image back. Every reference taken is
 * released before returning, whatever the outcome.
 */
#include "support/BrowseContinuation.h"

#include "native/model/NAItemDescription.h"
#include "native/model/NAYFRecord.h"
#include "native/sql/NACommand.h"
#include "native/sql/NARecherche.h"
#include "native/statement/NARecordValue.h"

namespace pgtest {

int bContinueBrowse(CNARecord* pclCurrent, CNAStatement* pclStatement, CNAError* pclError,
                    CNAConnectionDescription* pclCnx, int32_t nBlock, int bReadRecord, eNA_PARSEDIRECTION eDirection,
                    long nCount) {
    CNARecordValue* pclOriginal = pclStatement->pclGetStmtOriginalRecord();
    CNAYFRecord* pclImage = pclCurrent->pclGetNAYFRecord();
    // The clone holds the image from before the Copy below, and AddRef keeps it alive until
    // nRelease at the end so it can be restored.
    CNAYFRecord* pclKept = pclImage->pclGetClone();
    pclKept->AddRef();
    pclImage->Copy(pclOriginal->pclGetNAYFRecord());
    pclCurrent->OnNAYFRecordChanged();
    // Any direction other than NA_PARSE_PREVIOUS counts as forward, so bSetContinueParcours gets 0
    // going forward and 1 going back.
    const bool bForward = eDirection != NA_PARSE_PREVIOUS;
    CNARecherche* pclSearch = pclStatement->pclGetRecherche();
    INAItemDescription* piItem = pclStatement->_pclGetItem(pclStatement->pszGetItemName());
    // The & 1 keeps only the low bit of the search's answer, so bResult is 0 or 1 from here on.
    int bResult = pclSearch->bRechercheEnreg(pclCurrent, piItem, NA_PARSE_NEXT, 0, nullptr) & 1;
    if (bResult) bResult = pclSearch->bSetContinueParcours(bForward ? 0 : 1);
    // Both commands are created and referenced before any step is checked, so the releases at the
    // end can run unconditionally.
    CNACommand* pclWhere = new CNACommand(pclError, pclCnx);
    pclWhere->AddRef();
    CNACommand* pclCommand = new CNACommand(pclError, pclCnx);
    pclCommand->AddRef();
    if (bResult) bResult = pclStatement->bGetClauseWHERE(pclWhere);
    if (bResult) {
        pclCommand->SetNAQueryType(NAQUERYTYPE_SELECT);
        bResult = pclStatement->bBuildQuerySELECT(pclCommand, 0, pclStatement->pszGetItemName(), bForward, pclWhere);
    }
    // The search is deactivated whether or not the SELECT was built.
    pclSearch->Desactivate();
    if (bResult) {
        pclCommand->SetRowLimit(nBlock);
        bResult = pclStatement->bExecute(0, CNAStatement::NA_ST_PREPARE);
    }
    if (bResult) bResult = pclStatement->bFetch(bForward ? NA_PARSE_FIRST : NA_PARSE_LAST, bReadRecord, nCount);
    // Preset to 1, so unless HEndehors writes 0 through the pointer, the record is restored below.
    int bOut = 1;
    pclStatement->HEndehors(&bOut);
    if (!bResult || bOut) {
        pclImage->Copy(pclKept);
        pclCurrent->OnNAYFRecordChanged();
    }
    pclKept->nRelease();
    // The item is released only when the statement gave one back.
    if (piItem != nullptr) piItem->nExternalRelease();
    pclSearch->nRelease();
    pclWhere->nRelease();
    pclCommand->nRelease();
    return bResult;
}

}  // namespace pgtest
