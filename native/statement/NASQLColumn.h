// CNASQLColumn: a result column that reads its value from the statement that fetched the row:
// the statement hands the field of the column's physical index to the column's converter, which
// writes it into the item's slot in the host record, and the item's defined bit follows the
// value. It is the driver's one result column class, made final so that a statement reading a
// whole row calls it without a virtual call for each column.
#pragma once

#include <typeinfo>

#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAItemDescription.h"
#include "native/model/NAItemType.h"
#include "native/model/NAYFRecord.h"
#include "native/statement/NAStatement.h"

class CNASQLColumn final : public CNAColumn {
public:
    CNASQLColumn(CNAError* pclError, INAItemDescription* piItem) : CNAColumn(pclError, piItem) {}

    // What a statement reading whole rows asks of each column's item at every row: its physical
    // index (the result field and the defined bit), its type, whether it is a memo and whether it
    // is a composite key. Read in place from the driver's own item class, which a host's
    // description holds, and asked of any other.
    struct stRowItem {
        int nIndice;
        eNA_ITEMTYPE eType;
        bool bMemo;
        bool bComposedKey;
    };
    static stRowItem s_stGetRowItem(const INAItemDescription* piItem) {
        if (&typeid(*piItem) == &typeid(CNAItemDescription)) {
            const auto* pclItem = static_cast<const CNAItemDescription*>(piItem);
            const eNA_ITEMTYPE eType = pclItem->CNAItemDescription::eNAGetItemType();
            return {pclItem->CNAItemDescription::nGetPhysicalIndice(), eType, CNAItemDescription::g_bIsMemo(eType),
                    pclItem->CNAItemDescription::bIsComposedKey() != 0};
        }
        return {piItem->nGetPhysicalIndice(), piItem->eNAGetItemType(), piItem->bMemo() != 0,
                piItem->bIsComposedKey() != 0};
    }

    // A memo column starts unmodified with a value of its item's type; a memo whose read failed
    // becomes NULL and fails. Otherwise the item is defined exactly when the value read is not
    // NULL, and the read's result is the answer.
    int bSetValueFromDB(CNAStatement* pclStatement, unsigned nColumn) override;
    // The same for a statement that reads a whole row into its record: pclImage is the record's
    // current image, which the statement asks once for all the columns of the row.
    int bSetRowValueFromDB(CNAStatement* pclStatement, unsigned nColumn, CNAYFRecord* pclImage) {
        if (pclStatement == nullptr) return 0;
        return bSetRowValueFromDB(s_stGetRowItem(m_piItem), pclImage, nColumn,
                                  [pclStatement](CNAConvertVariant* pclValue, unsigned nField) {
                                      return pclStatement->bGetSQLColumnValue(pclValue, nField);
                                  });
    }
    // The same with the item's facts the statement asked (s_stGetRowItem of this column's item)
    // and the field read by fnRead(pclValue, nField), as bGetSQLColumnValue reads it.
    template <class FRead>
    int bSetRowValueFromDB(const stRowItem& stItem, CNAYFRecord* pclImage, unsigned nColumn, FRead fnRead) {
        return _bSetValueFromDB(
            stItem, nColumn, [pclImage] { return pclImage; }, fnRead);
    }

private:
    // fnImage gives the image whose defined bit follows the value, once the value is read.
    template <class FImage, class FRead>
    int _bSetValueFromDB(const stRowItem& stItem, unsigned nColumn, FImage fnImage, FRead fnRead) {
        // The driver's columns hold their converter themselves (this class does not make another).
        CNAConvertVariant* pclValue = m_pclValue;
        const int nIndice = stItem.nIndice;
        if (pclValue == nullptr || nIndice < 0) return 0;
        // The item's kind does not change while its value is read: asked once.
        if (stItem.bMemo) return _bSetMemoFromDB(stItem, nColumn, pclValue, fnImage, fnRead);
        const int bRead = fnRead(pclValue, static_cast<unsigned>(nIndice));
        // The item's bit is its physical index.
        CNAYFRecord* pclImage = fnImage();
        if (pclImage != nullptr)
            pclImage->SetItemValueDefined(m_piItem, nIndice, false, pclValue->bIsNull() ? 0 : 1,
                                          static_cast<int>(nColumn));
        return bRead;
    }
    template <class FImage, class FRead>
    [[gnu::noinline]] int _bSetMemoFromDB(const stRowItem& stItem, unsigned nColumn, CNAConvertVariant* pclValue,
                                          FImage fnImage, FRead fnRead) {
        SetNotModified();
        // A memo read row after row already holds a value of its type, which the read replaces
        // whole or makes NULL: it is emptied first only when it is anything else.
        const unsigned short nType = ConverteItemToVQType(stItem.eType, 0);
        if (!pclValue->bIsVariantAnyOf(nType)) pclValue->InitTypeVariantAny(nType, 0);
        if (!fnRead(pclValue, static_cast<unsigned>(stItem.nIndice))) {
            pclValue->SetNull();
            return 0;
        }
        CNAYFRecord* pclImage = fnImage();
        if (pclImage == nullptr) return 1;
        if (pclValue->bIsNull() || nColumn != 0) {
            pclImage->SetItemValueDefined(m_piItem, stItem.nIndice, true, pclValue->bIsNull() ? 0 : 1,
                                          static_cast<int>(nColumn));
        } else if (&typeid(*m_piItem) == &typeid(CNAItemDescription)) {
            // The marker's slot as the record finds it, from the item's offset and size read in place.
            const auto* pclItem = static_cast<const CNAItemDescription*>(m_piItem);
            pclImage->SetMemoDefinedAt(stItem.nIndice, pclItem->CNAItemDescription::nGetOffset(0),
                                       pclItem->CNAItemDescription::nGetItemSize());
        } else {
            pclImage->SetMemoDefinedAt(stItem.nIndice, m_piItem->nGetOffset(0), m_piItem->nGetItemSize());
        }
        return 1;
    }
};
