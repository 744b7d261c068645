// Result column: the value of the current row read from the statement.
#include "native/statement/NASQLColumn.h"

int CNASQLColumn::bSetValueFromDB(CNAStatement* pclStatement, unsigned nColumn) {
    if (pclStatement == nullptr) return 0;
    return _bSetValueFromDB(
        s_stGetRowItem(m_piItem), nColumn, [this] { return _pclCurrentImage(); },
        [pclStatement](CNAConvertVariant* pclValue, unsigned nField) {
            return pclStatement->bGetSQLColumnValue(pclValue, nField);
        });
}
