// The statements a connection has prepared: their names, their shapes' first sights, and the
// doubt a statement that may drop them leaves.
#include "pgsql/PSQLPreparedStatements.h"

#include <atomic>
#include <functional>
#include <string_view>

#include "native/driver/NAFunctionTable.h"

namespace {

// Names are never given twice in the process.
std::atomic<uint64_t> s_nNameGenerator{0};

bool _bLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9');
}

// Whether pszWord (upper case) starts at p, in any case, as a whole word.
bool _bWordAt(const char* pszStart, const char* p, const char* pszWord) {
    if (p > pszStart && _bLetter(p[-1])) return false;
    size_t i = 0;
    for (; pszWord[i] != 0; i++) {
        const char c = p[i] >= 'a' && p[i] <= 'z' ? static_cast<char>(p[i] - 32) : p[i];
        if (c != pszWord[i]) return false;
    }
    return !_bLetter(p[i]);
}

}  // namespace

std::atomic<uint64_t> CPSQLPreparedStatements::s_nChanges{0};
uint64_t CPSQLPreparedStatements::s_nPrepared = 0;
uint64_t CPSQLPreparedStatements::s_nExecuted = 0;

uint64_t CPSQLPreparedStatements::s_nNewPreparation() {
    static std::atomic<uint64_t> s_nGenerator{0};
    return ++s_nGenerator;
}

bool CPSQLPreparedStatements::s_bAvailable() {
    return __PQprepare != &DefaultError_PQprepare && __PQexecPrepared != &DefaultError_PQexecPrepared &&
           __PQtransactionStatus != &DefaultError_PQtransactionStatus;
}

bool CPSQLPreparedStatements::s_bMayDropStatements(const char* pszSQL) {
    if (pszSQL == nullptr) return false;
    // Anywhere, quoted text and a function's body included: a word of data taken for the command
    // costs the statements a doubt, a command missed would cost the host a failure.
    for (const char* p = pszSQL; *p != 0; p++) {
        if (*p != 'D' && *p != 'd') continue;
        if (_bWordAt(pszSQL, p, "DISCARD") || _bWordAt(pszSQL, p, "DEALLOCATE")) return true;
    }
    return false;
}

CPSQLPreparedStatements::stStatement* CPSQLPreparedStatements::pstFind(const std::string& sText) {
    if (m_mapStatements.empty()) return nullptr;
    const auto it = m_mapStatements.find(sText);
    return it != m_mapStatements.end() ? &it->second : nullptr;
}

bool CPSQLPreparedStatements::_bSeen(size_t nHash) const {
    for (size_t n : m_anSight)
        if (n == nHash) return true;
    return false;
}

void CPSQLPreparedStatements::NoteRanAsText(const std::string& sText) {
    const size_t nHash = std::hash<std::string_view>()(sText);
    if (_bSeen(nHash)) return;
    m_anSight[m_nNextSight] = nHash;
    m_nNextSight = (m_nNextSight + 1) % SIGHTS;
}

CPSQLPreparedStatements::stStatement* CPSQLPreparedStatements::pstAddSeen(const std::string& sText) {
    if (m_mapStatements.size() >= MAX_STATEMENTS || !_bSeen(std::hash<std::string_view>()(sText))) return nullptr;
    stStatement& st = m_mapStatements[sText];
    if (st.sName.empty()) st.sName = m_sNamePrefix + std::to_string(++s_nNameGenerator);
    return &st;
}

void CPSQLPreparedStatements::Remove(const std::string& sText) {
    s_nChanges++;
    m_mapStatements.erase(sText);
}

void CPSQLPreparedStatements::Doubt() {
    for (auto& it : m_mapStatements)
        if (it.second.bPrepared) it.second.bDoubtful = true;
}

void CPSQLPreparedStatements::NoteText(const char* pszSQL) {
    if (pszSQL == nullptr) return;
    // Anywhere, as for the drops: a word of data taken for the command costs a text run.
    static const char* const s_apszWords[] = {"BEGIN", "START", "CHAIN", "ROLLBACK", "ALTER", "CREATE", "DROP"};
    for (const char* p = pszSQL; *p != 0; p++) {
        // Only where a word starts: a text of many megabytes is mostly the rest of words.
        if (p > pszSQL && _bLetter(p[-1])) continue;
        const char c = *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 32) : *p;
        if (c < 'A' || c > 'S') continue;
        for (const char* pszWord : s_apszWords) {
            if (c == *pszWord && _bWordAt(pszSQL, p, pszWord)) {
                m_nBlock++;
                return;
            }
        }
    }
}

void CPSQLPreparedStatements::Forget() {
    s_nChanges++;
    m_mapStatements.clear();
    for (size_t& n : m_anSight) n = 0;
    m_nNextSight = 0;
}
