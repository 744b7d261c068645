// CNABrowseState: where the browse of one statement stands (see NABrowseState.h).
#include "native/statement/NABrowseState.h"

#include "native/model/NATransactionWork.h"
#include "native/sql/NARecherche.h"
#include "native/statement/NARecordValue.h"

CNABrowseState::~CNABrowseState() {
    SetSearchPastTwins(nullptr);
    ForgetTwinGaps();
}

// ---------------------------------------------------------------------------------- the row it stands on

CNABrowseState::stReferenceAside CNABrowseState::stSetReferenceAside() {
    const stReferenceAside st{m_nReferenceSlot, m_eParseNeedUpdate};
    m_nReferenceSlot = -1;
    m_eParseNeedUpdate = PARSENEEDUPDATE_NONE;
    return st;
}

// ---------------------------------------------------------------------------------- the browse

bool CNABrowseState::bTakeRowToFindAfterTransaction() {
    const bool bToFind = m_bRowToFindAfterTransaction != 0;
    m_bRowToFindAfterTransaction = 0;
    return bToFind;
}

// ---------------------------------------------------------------------------------- the block

void CNABrowseState::SetBlock(int32_t nLimit, bool bAtStart) {
    m_nBlockLimit = nLimit;
    m_bBlockAtStart = bAtStart ? 1u : 0u;
}

bool CNABrowseState::bNextBlockNeeded(int bCacheComplete, eNA_PARSEDIRECTION eDirection) const {
    return (m_nBlockLimit != NO_LIMIT && !bCacheComplete) || (eDirection == NA_PARSE_PREVIOUS && !m_bBlockAtStart);
}

// ---------------------------------------------------------------------------------- the place among twins

uint32_t CNABrowseState::nGetDuplicatePlace() const {
    return m_bDuplicateRankFromEnd ? m_nDuplicateRank | DUPLICATE_FROM_END : m_nDuplicateRank;
}

void CNABrowseState::SetDuplicatePlace(uint32_t nPlace) {
    m_bNoRowRead = 0;
    m_bDuplicateLeft = 0;
    m_nDuplicateRank = nPlace & ~DUPLICATE_FROM_END;
    m_bDuplicateRankFromEnd = (nPlace & DUPLICATE_FROM_END) != 0 ? 1u : 0u;
}

void CNABrowseState::CountRankFromFirst(uint32_t nRank) {
    m_nDuplicateRank = nRank;
    m_bDuplicateRankFromEnd = 0;
}

void CNABrowseState::LeaveTwins(CNARecordValue* pclGap, CNATransactionWork* pclWork) {
    m_bDuplicateLeft = 1;
    m_bLeftWithoutGap = pclGap == nullptr ? 1u : 0u;
    AddTwinGap(pclGap, pclWork);
}

CNABrowseState::stTwinPlace CNABrowseState::stStartFindingRow() {
    m_nTwinsPutBack = 0;
    m_nLeftLearnt = -1;
    return stTwinPlace{nGetDuplicatePlace(), m_bDuplicateLeft};
}

void CNABrowseState::KeepPlaceOfRowNotFound(const stTwinPlace& st) {
    SetDuplicatePlace(st.nPlace);
    m_nDuplicateRank += m_nTwinsPutBack;
    m_bDuplicateLeft = m_nLeftLearnt >= 0 ? static_cast<uint32_t>(m_nLeftLearnt) : st.bLeft;
}

// ---------------------------------------------------------------------------------- gaps among twins

void CNABrowseState::AddTwinGap(CNARecordValue* pclRow, CNATransactionWork* pclWork) {
    if (pclRow == nullptr) return;
    // The gaps left inside a transaction that has ended since, and was not rolled back, are away
    // for good: no rollback gives their rows back, and only this new one can be the browse's own.
    // A host that works inside transactions all day, reading nothing outside them, keeps none of
    // them from one transaction to the next.
    if (pclWork != nullptr) {
        const CNATransactionWork* pclOutermost = pclWork->pclGetOutermost();
        for (size_t n = m_astTwinGaps.size(); n-- > 0;) {
            const CNATransactionWork* pcl = m_astTwinGaps[n].pclWork;
            if (pcl != nullptr && !pcl->bUndone() && pcl->pclGetOutermost() != pclOutermost) ForgetTwinGap(n);
        }
    }
    pclRow->AddRef();
    if (pclWork != nullptr) pclWork->AddRef();
    m_astTwinGaps.push_back(stTwinGap{pclRow, m_nDuplicateRank, m_bDuplicateRankFromEnd, pclWork});
}

static void _ReleaseGap(const CNABrowseState::stTwinGap& st) {
    st.pclRow->nRelease();
    if (st.pclWork != nullptr) st.pclWork->nRelease();
}

void CNABrowseState::ForgetTwinGap(size_t n) {
    if (n >= m_astTwinGaps.size()) return;
    _ReleaseGap(m_astTwinGaps[n]);
    m_astTwinGaps.erase(m_astTwinGaps.begin() + static_cast<long>(n));
}

void CNABrowseState::ForgetTwinGaps() {
    for (const stTwinGap& st : m_astTwinGaps) _ReleaseGap(st);
    m_astTwinGaps.clear();
}

void CNABrowseState::PutBackAmongTwins(const std::vector<size_t>& anBack, bool bCounted, int64_t nTwins) {
    // The rows are back in their gaps, and the rank was counted without them. Put back the latest
    // first, each into the twins as they were when it left: a row is one more twin before the
    // browse's when its gap lies between the end the rank counts from and the browse's row (a gap
    // ranked from the same end no further than the browse's row, or one ranked from the other end
    // beyond the twins the browse has on that side).
    if (bCounted) {
        for (size_t i = anBack.size(); i-- > 0;) {
            const stTwinGap& st = m_astTwinGaps[anBack[i]];
            const int64_t llBefore = nTwins - static_cast<int64_t>(i + 1);
            const int64_t llRank = m_nDuplicateRank;
            const int64_t llGap = st.nRank;
            const bool bSameEnd = m_bDuplicateRankFromEnd == st.bFromEnd;
            if (bSameEnd ? llGap <= llRank : llGap > llBefore - 1 - llRank) {
                m_nDuplicateRank++;
                m_nTwinsPutBack++;
            }
        }
    }
    for (size_t i = anBack.size(); i-- > 0;) ForgetTwinGap(anBack[i]);
}

// ---------------------------------------------------------------------------------- the search past twins

void CNABrowseState::SetSearchPastTwins(CNARecherche* pclAside) {
    if (pclAside != nullptr) pclAside->AddRef();
    if (m_pclSearchPastTwins != nullptr) m_pclSearchPastTwins->nRelease();
    m_pclSearchPastTwins = pclAside;
}

void CNABrowseState::GiveSearchPastTwinsBack(CNARecherche* pclSearch) {
    if (m_pclSearchPastTwins == nullptr) return;
    pclSearch->TakeBack(m_pclSearchPastTwins);
    SetSearchPastTwins(nullptr);
}
