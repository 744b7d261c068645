// The prepared form of a SELECT: its literals read back as the server's lexer reads them, each
// value taken out of the text into a placeholder.
#include "pgsql/PSQLPreparedSQL.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

bool _bDigit(char c) {
    return c >= '0' && c <= '9';
}

// A character that goes on a word of the server's SQL (a key word, a name, a placeholder's number).
bool _bWordCharacter(char c) {
    return _bDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool _bBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A key word after which a quoted text is a value of its own; after any other word (a type's
// name: DATE '2024-01-08', interval '1 day'; an ESCAPE clause's character) the quoted text belongs
// to the word.
bool _bValueKeyword(const char* p, size_t n) {
    static const char* const s_apszWords[] = {
        "AND",      "OR",   "NOT",   "LIKE",   "ILIKE", "SIMILAR",   "TO",    "IS",     "IN",   "BETWEEN", "SYMMETRIC",
        "DISTINCT", "FROM", "WHERE", "SELECT", "THEN",  "ELSE",      "WHEN",  "CASE",   "ON",   "BY",      "HAVING",
        "ANY",      "ALL",  "SOME",  "VALUES", "SET",   "RETURNING", "LIMIT", "OFFSET", "USING"};
    for (const char* pszWord : s_apszWords) {
        if (strlen(pszWord) != n) continue;
        size_t i = 0;
        while (i < n && (p[i] & ~0x20) == pszWord[i]) i++;
        if (i == n) return true;
    }
    return false;
}

// The type the server gives a number written as s: integer when it fits, then bigint, numeric
// beyond, and numeric for a number with a point or an exponent.
const char* _pszNumberType(const std::string& s) {
    if (s.find_first_of(".eE") != std::string::npos) return "::pg_catalog.numeric";
    errno = 0;
    char* pszEnd = nullptr;
    const long long ll = strtoll(s.c_str(), &pszEnd, 10);
    if (errno != 0 || *pszEnd != 0) return "::pg_catalog.numeric";
    if (ll >= -2147483648LL && ll <= 2147483647LL) return "::pg_catalog.int4";
    return "::pg_catalog.int8";
}

}  // namespace

std::string& CPSQLPreparedSQL::_sNextValue() {
    const size_t n = m_apszValues.size();
    m_apszValues.push_back(nullptr);
    if (m_asValues.size() <= n) m_asValues.emplace_back();
    m_asValues[n].clear();
    return m_asValues[n];
}

void CPSQLPreparedSQL::_AddPlaceholder(const char* pszCast, char cNext) {
    // A placeholder never runs into the word before it, nor the word after it into its number.
    if (!m_sText.empty() && _bWordCharacter(m_sText.back())) m_sText.push_back(' ');
    m_sText.push_back('$');
    m_sText.append(std::to_string(m_apszValues.size()));
    if (pszCast != nullptr) m_sText.append(pszCast);
    if (_bWordCharacter(cNext)) m_sText.push_back(' ');
}

CPSQLPreparedSQL::ePlain CPSQLPreparedSQL::s_ePlainLiteral(const char* p, size_t n, const char** ppszCast) {
    *ppszCast = nullptr;
    if (n >= 2 && p[0] == '\'' && p[n - 1] == '\'') {
        for (size_t i = 1; i + 1 < n; i++)
            if (p[i] == '\'' || p[i] == '\\') return PLAIN_NONE;
        return PLAIN_QUOTED;
    }
    // Digits alone, short enough to be told an integer or a bigint here (as the server types them).
    if (n == 0 || n > 18) return PLAIN_NONE;
    for (size_t i = 0; i < n; i++)
        if (!_bDigit(p[i])) return PLAIN_NONE;
    bool bInteger = n < 10;
    if (!bInteger) {
        long long ll = 0;
        for (size_t i = 0; i < n; i++) ll = ll * 10 + (p[i] - '0');
        bInteger = ll <= 2147483647LL;
    }
    *ppszCast = bInteger ? "::pg_catalog.int4" : "::pg_catalog.int8";
    return PLAIN_DIGITS;
}

bool CPSQLPreparedSQL::_bTakeValuesOnly(const stForm& stKept, const char* pszSQL, size_t nLength,
                                        const stNALiteralSpan* pastSpans, size_t nSpans, bool bBackslashEscapes) {
    if (!stKept.bKept || nSpans != stKept.astSpans.size() || bBackslashEscapes != stKept.bBackslashEscapes)
        return false;
    const char* pszLast = stKept.sSource.data();
    const size_t nLastLength = stKept.sSource.size();
    size_t nFrom = 0, nLastFrom = 0;
    for (size_t i = 0; i <= nSpans; i++) {
        // The text up to the literal (or to the end) is the one of before, to the byte.
        const size_t nAt = i < nSpans ? pastSpans[i].nAt : nLength;
        const size_t nLastAt = i < nSpans ? stKept.astSpans[i].nAt : nLastLength;
        if (nAt < nFrom || nAt > nLength || nAt - nFrom != nLastAt - nLastFrom ||
            memcmp(pszSQL + nFrom, pszLast + nLastFrom, nAt - nFrom) != 0)
            return false;
        if (i == nSpans) break;
        const stNALiteralSpan& st = pastSpans[i];
        const stLastSpan& stLast = stKept.astSpans[i];
        if (st.nLength > nLength - st.nAt || st.bTextColumn != stLast.bTextColumn) return false;
        const char* pszCast = nullptr;
        if (s_ePlainLiteral(pszSQL + st.nAt, st.nLength, &pszCast) != stLast.eKind || pszCast != stLast.pszCast)
            return false;
        nFrom = st.nAt + st.nLength;
        nLastFrom = stLast.nAt + stLast.nLength;
    }
    // The prepared text stands; each literal gives its value, in the order of the placeholders.
    // The source kept stays as it is: the text of this one between its literals is the same.
    m_apszValues.clear();
    for (size_t i = 0; i < nSpans; i++) {
        const stNALiteralSpan& st = pastSpans[i];
        std::string& sValue = _sNextValue();
        if (stKept.astSpans[i].eKind == PLAIN_QUOTED)
            sValue.assign(pszSQL + st.nAt + 1, st.nLength - 2);
        else
            sValue.assign(pszSQL + st.nAt, st.nLength);
    }
    for (size_t i = 0; i < m_apszValues.size(); i++) m_apszValues[i] = m_asValues[i].c_str();
    return true;
}

void CPSQLPreparedSQL::s_KeepSource(stForm* pstForm, const char* pszSQL, size_t nLength,
                                    const stNALiteralSpan* pastSpans, size_t nSpans, bool bBackslashEscapes) {
    pstForm->bKept = false;
    pstForm->astSpans.resize(nSpans);
    for (size_t i = 0; i < nSpans; i++) {
        const stNALiteralSpan& st = pastSpans[i];
        stLastSpan& stLast = pstForm->astSpans[i];
        stLast.nAt = st.nAt;
        stLast.nLength = st.nLength;
        stLast.bTextColumn = st.bTextColumn;
        stLast.nRowField = st.nRowField;
        stLast.eKind = s_ePlainLiteral(pszSQL + st.nAt, st.nLength, &stLast.pszCast);
        if (stLast.eKind == PLAIN_NONE) return;
    }
    pstForm->sSource.assign(pszSQL, nLength);
    pstForm->bBackslashEscapes = bBackslashEscapes;
    pstForm->bKept = true;
}

uint64_t CPSQLPreparedSQL::nGetIntegerForm() const {
    const stForm& st = m_astForms[m_nForm];
    if (!st.bKept || st.astSpans.size() != 1 || st.astSpans[0].eKind != PLAIN_DIGITS) return 0;
    // The server's way with backslashes, which may change, would matter to the text around it.
    if (memchr(st.sSource.data(), '\\', st.sSource.size()) != nullptr) return 0;
    return st.nNumber;
}

bool CPSQLPreparedSQL::bTextWithInteger(uint64_t nForm, int64_t llValue, std::string* psSQL, stNALiteralSpan* pstSpan,
                                        const std::string** ppsText, uint64_t* pnHeldForm) const {
    if (psSQL == nullptr) pnHeldForm = nullptr;
    const uint64_t nHeld = pnHeldForm != nullptr ? *pnHeldForm : 0;
    if (pnHeldForm != nullptr) *pnHeldForm = 0;
    if (nForm == 0) return false;
    const stForm* pst = nullptr;
    for (const stForm& st : m_astForms)
        if (st.nNumber == nForm && st.bKept) pst = &st;
    if (pst == nullptr || pst->astSpans.size() != 1 || pst->astSpans[0].eKind != PLAIN_DIGITS) return false;
    // Written as the digits alone that s_ePlainLiteral takes, of the type it casts them to.
    if (llValue < 0 || llValue > 999999999999999999LL) return false;
    const char* pszCast = llValue <= 2147483647LL ? "::pg_catalog.int4" : "::pg_catalog.int8";
    const stLastSpan& stSpan = pst->astSpans[0];
    // The casts are the same literals, most often at the same address.
    if (pszCast != stSpan.pszCast && strcmp(pszCast, stSpan.pszCast) != 0) return false;
    *ppsText = &pst->sText;
    if (psSQL == nullptr) return true;
    char szDigits[24];
    const std::to_chars_result stDigits = std::to_chars(szDigits, szDigits + sizeof(szDigits), llValue);
    const size_t nDigits = static_cast<size_t>(stDigits.ptr - szDigits);
    const std::string& sSource = pst->sSource;
    // The text around the value is the same at every text of a form: the source's around its own.
    const size_t nAround = sSource.size() - stSpan.nLength;
    if (nHeld == nForm && psSQL->size() > nAround) {
        psSQL->replace(stSpan.nAt, psSQL->size() - nAround, szDigits, nDigits);
    } else {
        psSQL->assign(sSource, 0, stSpan.nAt);
        psSQL->append(szDigits, nDigits);
        psSQL->append(sSource, stSpan.nAt + stSpan.nLength, std::string::npos);
    }
    if (pnHeldForm != nullptr) *pnHeldForm = nForm;
    *pstSpan = {stSpan.nAt, nDigits, stSpan.bTextColumn, stSpan.nRowField};
    return true;
}

bool CPSQLPreparedSQL::_bIntegerFormTextFound(uint64_t nForm, int64_t llValue, const std::string** ppsText) const {
    stNALiteralSpan stSpan{};
    if (!bTextWithInteger(nForm, llValue, nullptr, &stSpan, ppsText)) return false;
    m_nFitForm = nForm;
    m_nFitSlot = *ppsText == &m_astForms[1].sText ? 1 : 0;
    m_bFitInt4 = llValue <= 2147483647LL;
    return true;
}

bool CPSQLPreparedSQL::bBuild(const char* pszSQL, size_t nLength, const stNALiteralSpan* pastSpans, size_t nSpans,
                              bool bBackslashEscapes) {
    if (nSpans > 0) {
        for (size_t n : {m_nForm, m_nForm ^ 1}) {
            if (_bTakeValuesOnly(m_astForms[n], pszSQL, nLength, pastSpans, nSpans, bBackslashEscapes)) {
                m_nForm = n;
                return true;
            }
        }
    }
    // Built in place of the older of the two.
    static std::atomic<uint64_t> s_nForms{0};
    m_nForm ^= 1;
    stForm& stBuilt = m_astForms[m_nForm];
    stBuilt.bKept = false;
    stBuilt.nNumber = ++s_nForms;
    if (m_nFitSlot == m_nForm) m_nFitForm = 0;
    m_sText.clear();
    m_apszValues.clear();
    m_bValueMayBeRefused = false;
    size_t nFrom = 0;
    for (size_t i = 0; i < nSpans; i++) {
        const stNALiteralSpan& st = pastSpans[i];
        if (st.nAt < nFrom || st.nAt + st.nLength > nLength) return false;
        m_sText.append(pszSQL + nFrom, st.nAt - nFrom);
        if (!_bAddLiteral(pszSQL, nLength, st.nAt, st.nAt + st.nLength, st.bTextColumn, bBackslashEscapes))
            return false;
        nFrom = st.nAt + st.nLength;
    }
    m_sText.append(pszSQL + nFrom, nLength - nFrom);
    // The values' room is settled: their texts stay where they are.
    for (size_t i = 0; i < m_apszValues.size(); i++) m_apszValues[i] = m_asValues[i].c_str();
    stBuilt.sText.swap(m_sText);
    stBuilt.bValueMayBeRefused = m_bValueMayBeRefused;
    // A text whose literals each gave one value of their own may come again with other values.
    if (m_apszValues.size() == nSpans) s_KeepSource(&stBuilt, pszSQL, nLength, pastSpans, nSpans, bBackslashEscapes);
    return true;
}

bool CPSQLPreparedSQL::_bAddLiteral(const char* pszSQL, size_t nLength, size_t nAt, size_t nEnd, bool bTextColumn,
                                    bool bBackslashEscapes) {
    // What came before the token at hand, the text before the literal first: a word that takes the
    // quoted text after it (a type's name), and an operand (a minus after it is a subtraction, not
    // a sign).
    bool bAfterWord = false;
    bool bAfterOperand = false;
    {
        size_t k = nAt;
        while (k > 0 && _bBlank(pszSQL[k - 1])) k--;
        const char c = k > 0 ? pszSQL[k - 1] : 0;
        if (c == '"') {
            bAfterWord = true;
        } else if (_bWordCharacter(c)) {
            size_t nWord = k;
            while (nWord > 0 && _bWordCharacter(pszSQL[nWord - 1])) nWord--;
            bAfterWord = !_bValueKeyword(pszSQL + nWord, k - nWord);
        }
        bAfterOperand = bAfterWord || c == ')' || c == ']' || c == '\'';
    }
    size_t i = nAt;
    while (i < nEnd) {
        const char c = pszSQL[i];
        const char cNext = i + 1 < nEnd ? pszSQL[i + 1] : 0;
        if (_bBlank(c)) {
            m_sText.push_back(c);
            i++;
            continue;
        }
        // A quoted text, plain or in the escape form.
        const bool bEscapeForm = (c == 'E' || c == 'e') && cNext == '\'';
        if (c == '\'' || bEscapeForm) {
            const bool bBackslash = bEscapeForm || bBackslashEscapes;
            size_t j = i + (bEscapeForm ? 2 : 1);
            std::string* psValue = bAfterWord ? nullptr : &_sNextValue();
            bool bClosed = false;
            while (j < nEnd) {
                const char d = pszSQL[j];
                if (d == '\'') {
                    if (j + 1 < nEnd && pszSQL[j + 1] == '\'') {
                        if (psValue != nullptr) psValue->push_back('\'');
                        j += 2;
                        continue;
                    }
                    bClosed = true;
                    break;
                }
                if (bBackslash && d == '\\') {
                    // Only what the literal writers write: a doubled backslash, an escaped quote.
                    const char e = j + 1 < nEnd ? pszSQL[j + 1] : 0;
                    if (e != '\\' && e != '\'') return false;
                    if (psValue != nullptr) psValue->push_back(e);
                    j += 2;
                    continue;
                }
                if (psValue != nullptr) psValue->push_back(d);
                j++;
            }
            if (!bClosed) return false;
            const size_t nAfter = j + 1;
            if (psValue == nullptr) {
                // A type name's literal (interval '1 millisecond'): part of the text.
                m_sText.append(pszSQL + i, nAfter - i);
            } else {
                _AddPlaceholder(nullptr, nAfter < nLength ? pszSQL[nAfter] : 0);
                if (!bTextColumn) m_bValueMayBeRefused = true;
            }
            bAfterWord = false;
            bAfterOperand = true;
            i = nAfter;
            continue;
        }
        // A number, with its sign when the minus cannot be a subtraction.
        const bool bSign = c == '-' && !bAfterOperand && (_bDigit(cNext) || cNext == '.');
        if (_bDigit(c) || (c == '.' && _bDigit(cNext)) || bSign) {
            size_t j = i + (bSign ? 1 : 0);
            bool bDigits = false;
            while (j < nEnd && _bDigit(pszSQL[j])) {
                j++;
                bDigits = true;
            }
            if (j < nEnd && pszSQL[j] == '.') {
                j++;
                while (j < nEnd && _bDigit(pszSQL[j])) {
                    j++;
                    bDigits = true;
                }
            }
            if (!bDigits) return false;
            if (j < nEnd && (pszSQL[j] == 'e' || pszSQL[j] == 'E')) {
                size_t k = j + 1;
                if (k < nEnd && (pszSQL[k] == '+' || pszSQL[k] == '-')) k++;
                if (k >= nEnd || !_bDigit(pszSQL[k])) return false;
                while (k < nEnd && _bDigit(pszSQL[k])) k++;
                j = k;
            }
            // A number glued to a word is no number the writers write.
            if (j < nEnd && (_bWordCharacter(pszSQL[j]) || pszSQL[j] == '.')) return false;
            std::string& sValue = _sNextValue();
            sValue.assign(pszSQL + i, j - i);
            _AddPlaceholder(_pszNumberType(sValue), j < nLength ? pszSQL[j] : 0);
            bAfterWord = false;
            bAfterOperand = true;
            i = j;
            continue;
        }
        if (_bWordCharacter(c)) {
            // A key word, a type or function name: part of the text. A placeholder, a Unicode
            // escape text or a dollar quote is none of what the writers write.
            if (c == '$' || ((c == 'U' || c == 'u') && cNext == '&')) return false;
            size_t j = i;
            while (j < nEnd && _bWordCharacter(pszSQL[j])) j++;
            if (memchr(pszSQL + i, '$', j - i) != nullptr) return false;
            m_sText.append(pszSQL + i, j - i);
            bAfterWord = !_bValueKeyword(pszSQL + i, j - i);
            bAfterOperand = bAfterWord;
            i = j;
            continue;
        }
        if (c == '"') {
            size_t j = i + 1;
            for (;;) {
                if (j >= nEnd) return false;
                if (pszSQL[j] == '"') {
                    if (j + 1 < nEnd && pszSQL[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                j++;
            }
            m_sText.append(pszSQL + i, j + 1 - i);
            bAfterWord = true;
            bAfterOperand = true;
            i = j + 1;
            continue;
        }
        // Comments are none of what the writers write.
        if ((c == '-' && cNext == '-') || (c == '/' && cNext == '*')) return false;
        m_sText.push_back(c);
        bAfterWord = false;
        bAfterOperand = c == ')' || c == ']';
        i++;
    }
    return true;
}

// ---------------------------------------------------------------------------------- a seek in one SELECT

namespace {

// The clauses of "SELECT list FROM source WHERE condition ORDER BY order LIMIT digits", each key
// word found outside quotes and parentheses, once and in that order.
struct stSelectClauses {
    std::string_view svList, svSource, svCondition, svOrder, svLimit;
};

// The end of the quoted name or text that starts at i (its closing quote), a doubled quote taken
// inside it; npos when it does not end.
size_t _nQuotedEnd(std::string_view sv, size_t i) {
    const char cQuote = sv[i];
    for (size_t j = i + 1; j < sv.size(); j++) {
        if (sv[j] != cQuote) continue;
        if (j + 1 < sv.size() && sv[j + 1] == cQuote) {
            j++;
            continue;
        }
        return j;
    }
    return std::string_view::npos;
}

bool _bSplitSelect(std::string_view sv, stSelectClauses* pst) {
    static constexpr std::string_view s_svSelect = "SELECT ";
    static constexpr std::string_view s_asvWords[] = {" FROM ", " WHERE ", " ORDER BY ", " LIMIT "};
    // A backslash may escape a quote, which the walk below would not see.
    if (sv.substr(0, s_svSelect.size()) != s_svSelect || sv.find('\\') != std::string_view::npos) return false;
    size_t anAt[4] = {};
    size_t nFound = 0;
    int nDepth = 0;
    for (size_t i = s_svSelect.size(); i < sv.size(); i++) {
        const char c = sv[i];
        if (c == '"' || c == '\'') {
            i = _nQuotedEnd(sv, i);
            if (i == std::string_view::npos) return false;
        } else if (c == '(') {
            nDepth++;
        } else if (c == ')') {
            if (--nDepth < 0) return false;
        } else if (c == ' ' && nDepth == 0) {
            for (size_t k = 0; k < 4; k++) {
                if (sv.substr(i, s_asvWords[k].size()) != s_asvWords[k]) continue;
                if (k != nFound) return false;
                anAt[nFound++] = i;
                break;
            }
        }
    }
    if (nFound != 4 || nDepth != 0) return false;
    auto svBetween = [&](size_t nFrom, size_t nTo) { return sv.substr(nFrom, nTo - nFrom); };
    pst->svList = svBetween(s_svSelect.size(), anAt[0]);
    pst->svSource = svBetween(anAt[0] + s_asvWords[0].size(), anAt[1]);
    pst->svCondition = svBetween(anAt[1] + s_asvWords[1].size(), anAt[2]);
    pst->svOrder = svBetween(anAt[2] + s_asvWords[2].size(), anAt[3]);
    pst->svLimit = sv.substr(anAt[3] + s_asvWords[3].size());
    if (pst->svList.empty() || pst->svSource.empty() || pst->svCondition.empty() || pst->svLimit.empty()) return false;
    for (char c : pst->svLimit)
        if (!_bDigit(c)) return false;
    return true;
}

// The parts of sv between its commas outside quotes and parentheses; false when a quote does not end.
bool _bSplitList(std::string_view sv, std::vector<std::string_view>* pa) {
    pa->clear();
    int nDepth = 0;
    size_t nFrom = 0;
    for (size_t i = 0; i < sv.size(); i++) {
        const char c = sv[i];
        if (c == '"' || c == '\'') {
            i = _nQuotedEnd(sv, i);
            if (i == std::string_view::npos) return false;
        } else if (c == '(') {
            nDepth++;
        } else if (c == ')') {
            nDepth--;
        } else if (c == ',' && nDepth == 0) {
            pa->push_back(sv.substr(nFrom, i - nFrom));
            nFrom = i + 1;
        }
    }
    pa->push_back(sv.substr(nFrom));
    return true;
}

// Whether each entry of the order is a quoted name that is a whole entry of the list, then at most
// a collation, a direction and where NULLs go: the order around the UNION names the list's columns.
bool _bOrderOfListNames(std::string_view svOrder, std::string_view svList) {
    std::vector<std::string_view> aOrder, aList;
    if (!_bSplitList(svOrder, &aOrder) || !_bSplitList(svList, &aList)) return false;
    for (std::string_view svEntry : aOrder) {
        if (svEntry.empty() || svEntry[0] != '"') return false;
        const size_t nEnd = _nQuotedEnd(svEntry, 0);
        if (nEnd == std::string_view::npos) return false;
        const std::string_view svName = svEntry.substr(0, nEnd + 1);
        bool bListed = false;
        for (std::string_view svColumn : aList) bListed = bListed || svColumn == svName;
        if (!bListed) return false;
        std::string_view svRest = svEntry.substr(nEnd + 1);
        auto bTake = [&svRest](std::string_view svWord) {
            if (svRest.substr(0, svWord.size()) != svWord) return false;
            svRest.remove_prefix(svWord.size());
            return true;
        };
        if (bTake(" COLLATE ")) {
            if (svRest.empty() || svRest[0] != '"') return false;
            const size_t nCollation = _nQuotedEnd(svRest, 0);
            if (nCollation == std::string_view::npos) return false;
            svRest.remove_prefix(nCollation + 1);
        }
        if (!bTake(" ASC")) bTake(" DESC");
        if (bTake(" NULLS ") && !bTake("FIRST")) bTake("LAST");
        if (!svRest.empty()) return false;
    }
    return true;
}

}  // namespace

bool CPSQLPreparedSQL::s_bSeekPairText(const std::string& sEqual, const std::string& sAfter, std::string* psPair) {
    stSelectClauses stEqual, stAfter;
    if (!_bSplitSelect(sEqual, &stEqual) || !_bSplitSelect(sAfter, &stAfter) || stEqual.svList != stAfter.svList ||
        stEqual.svSource != stAfter.svSource || stEqual.svOrder != stAfter.svOrder ||
        stEqual.svLimit != stAfter.svLimit || !_bOrderOfListNames(stEqual.svOrder, stEqual.svList))
        return false;
    std::string& s = *psPair;
    s.clear();
    auto Add = [&s](std::initializer_list<std::string_view> a) {
        for (std::string_view sv : a) s.append(sv);
    };
    const std::string_view svTail = " ORDER BY ";
    Add({"(SELECT ",
         stEqual.svList,
         ",0 FROM ",
         stEqual.svSource,
         " WHERE ",
         stEqual.svCondition,
         svTail,
         stEqual.svOrder,
         " LIMIT ",
         stEqual.svLimit,
         ") UNION ALL (SELECT ",
         stAfter.svList,
         ",1 FROM ",
         stAfter.svSource,
         " WHERE (",
         stAfter.svCondition,
         ") AND NOT EXISTS (SELECT 1 FROM ",
         stEqual.svSource,
         " WHERE ",
         stEqual.svCondition,
         ")",
         svTail,
         stAfter.svOrder,
         " LIMIT ",
         stAfter.svLimit,
         ")",
         svTail,
         stEqual.svOrder,
         " LIMIT ",
         stEqual.svLimit});
    return true;
}
