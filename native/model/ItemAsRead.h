// Whether an item of a record stands as the record was read: its slot and its defined bit those of
// the original image. Such an item is nothing the host changed, even where its value stands for
// NULL while the server's was not (a date before year 1 or after 9999 reads as the empty date):
// made NULL and written back, it would replace the server's value.
#pragma once

#include <cstring>

#include "native/model/NAInterfaces.h"
#include "native/model/NAYFRecord.h"

inline bool NA_bItemAsRead(const CNAYFRecord* pclCurrent, const CNAYFRecord* pclOriginal,
                           const INAItemDescription* piItem) {
    if (pclCurrent == nullptr || pclOriginal == nullptr || piItem == nullptr) return false;
    const unsigned char* pA = pclCurrent->pbyGetItemValue(piItem, -1);
    const unsigned char* pB = pclOriginal->pbyGetItemValue(piItem, -1);
    return pA != nullptr && pB != nullptr && memcmp(pA, pB, piItem->nGetTotalSize()) == 0 &&
           (pclCurrent->bItemValueDefined(piItem, 0) != 0) == (pclOriginal->bItemValueDefined(piItem, 0) != 0);
}
