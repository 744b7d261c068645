// CNATransactionWork: the work done inside one level of a transaction (see NATransactionWork.h).
#include "native/model/NATransactionWork.h"

CNATransactionWork::CNATransactionWork(CNATransactionWork* pclHolder) : m_pclHolder(pclHolder) {
    if (m_pclHolder != nullptr) m_pclHolder->AddRef();
}

CNATransactionWork::~CNATransactionWork() {
    if (m_pclHolder != nullptr) m_pclHolder->nRelease();
}

// Walks up the holder chain, so an Undo on one level is seen by every level begun inside it
// without marking each one; for example, inner, then middle (undone), then outer gives true.
bool CNATransactionWork::bUndone() const {
    for (const CNATransactionWork* pcl = this; pcl != nullptr; pcl = pcl->m_pclHolder)
        if (pcl->m_bUndone) return true;
    return false;
}

// A null pclLevel never matches, because the walk stops at a null holder before comparing it.
bool CNATransactionWork::bWithin(const CNATransactionWork* pclLevel) const {
    for (const CNATransactionWork* pcl = this; pcl != nullptr; pcl = pcl->m_pclHolder)
        if (pcl == pclLevel) return true;
    return false;
}

// An outermost level is the one whose holder is null.
const CNATransactionWork* CNATransactionWork::pclGetOutermost() const {
    const CNATransactionWork* pcl = this;
    while (pcl->m_pclHolder != nullptr) pcl = pcl->m_pclHolder;
    return pcl;
}
