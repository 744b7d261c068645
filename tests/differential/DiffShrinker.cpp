// CDiffShrinker: delta debugging over the operations.
#include "tests/differential/DiffShrinker.h"

#include <chrono>

namespace difftest {

std::optional<stDiffFailure> CDiffShrinker::_oFails(const stDiffRun& stRun,
                                                    const std::vector<stDiffOperation>& aOperations,
                                                    const std::string& sSignature) {
    std::vector<stDiffOperation> a = aOperations;
    bool bApplicable = true;
    std::string sError;
    // A copy is replayed because oRun may append to the vector it is given; with no generator and
    // 0 operations, only the candidate's own operations run.
    std::optional<stDiffFailure> o = m_pclRunner->oRun(stRun, &a, nullptr, 0, &bApplicable, &sError);
    // A candidate counts only when it fails with the same signature; no failure or a different
    // kind rejects it.
    if (!o.has_value() || o->sSignature() != sSignature) return std::nullopt;
    return o;
}

int CDiffShrinker::nShrink(const stDiffRun& stRun, std::vector<stDiffOperation>* paOperations,
                           stDiffFailure* pstFailure) {
    const auto tStart = std::chrono::steady_clock::now();
    auto bTimeLeft = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count() < m_dSeconds;
    };
    const std::string sSignature = pstFailure->sSignature();
    // Operations after the failing one are dropped before shrinking, since they cannot matter.
    std::vector<stDiffOperation> a(paOperations->begin(),
                                   paOperations->begin() + static_cast<long>(pstFailure->nIndex) + 1);
    int nReplays = 0;
    size_t nParts = 2;
    while (a.size() >= 2 && bTimeLeft()) {
        // Chunk size is rounded up: 10 operations in 4 parts give chunks of 3.
        const size_t nChunk = (a.size() + nParts - 1) / nParts;
        bool bShorter = false;
        // Later operations first: what comes after the fault's own preparation goes soonest.
        for (size_t nStart = (a.size() - 1) / nChunk * nChunk + nChunk; nStart >= nChunk && bTimeLeft();
             nStart -= nChunk) {
            const size_t nFrom = nStart - nChunk;
            std::vector<stDiffOperation> aCandidate(a.begin(), a.begin() + static_cast<long>(nFrom));
            aCandidate.insert(aCandidate.end(), a.begin() + static_cast<long>(std::min(a.size(), nStart)), a.end());
            if (aCandidate.empty()) continue;
            nReplays++;
            std::optional<stDiffFailure> o = _oFails(stRun, aCandidate, sSignature);
            if (o.has_value()) {
                // The shorter run may fail earlier, so the candidate is cut after its new failure.
                aCandidate.resize(o->nIndex + 1);
                a = aCandidate;
                *pstFailure = *o;
                // After a success the split gets coarser again, never below 2 parts.
                nParts = nParts > 2 ? nParts - 1 : 2;
                bShorter = true;
                break;
            }
        }
        if (!bShorter) {
            // Once every chunk is a single operation and none could go, no smaller removal
            // remains.
            if (nParts >= a.size()) break;
            nParts = std::min(a.size(), nParts * 2);
        }
    }
    *paOperations = a;
    return nReplays;
}

}  // namespace difftest
