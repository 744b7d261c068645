// CNACommand: scanners that read SQL text without parsing it (separators, SET statements, leading
// and trailing words, keywords found outside literals, quoted identifiers and comments, result-set
// limits and the clause that picks the rows, names after AS), the place where a query loses its own
// ORDER BY, a text left inside a line comment, and the clause positions of a parsed query.
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "native/driver/NAConnectionDescription.h"
#include "native/model/NAItemType.h"
#include "native/sql/NACommand.h"

namespace {

wchar_t _cUpper(wchar_t c) {
    return static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
}

// n characters of psz equal those of pszWord, case aside.
bool _bEqualsI(const wchar_t* psz, const wchar_t* pszWord, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (psz[i] == 0 || _cUpper(psz[i]) != _cUpper(pszWord[i])) return false;
    return true;
}

bool _bIdentifierChar(wchar_t c) {
    return iswalnum(static_cast<wint_t>(c)) || c == L'_' || c == L'$';
}

// Whether the text at i holds the quote text q (case aside).
bool _bAt(const wchar_t* psz, long i, const CTString& clQuote) {
    const long n = clQuote.nTaille();
    return n > 0 && i >= 0 && _bEqualsI(psz + i, clQuote.pszGet(), static_cast<size_t>(n));
}

// The text as the server reads its words: string literals ('...', E'...', $tag$...$tag$), quoted
// identifiers and comments (-- to the end of the line, /* */ nested) blanked out, each character at
// its place, and the parenthesis depth of each character of the rest (the depth inside a pair,
// the pair itself outside). *pbLineComment: the text ends inside a line comment.
struct stCode {
    std::wstring sText;
    std::vector<int> anDepth;
    bool bLineComment = false;
};

stCode _stCodeOf(CNAConnectionDescription* pclConnection, const wchar_t* pszText) {
    stCode st;
    if (pszText == nullptr) return st;
    st.sText = pszText;
    const long nLength = static_cast<long>(st.sText.size());
    st.anDepth.assign(static_cast<size_t>(nLength), 0);
    CTString clOpen, clClose;
    CNACommand::s_GetIdentifierQuotes(pclConnection, &clOpen, &clClose);
    // Whether the server reads a backslash in a plain '...' literal as an escape.
    const bool bBackslash = pclConnection != nullptr && pclConnection->bBackslashEscapesInLiterals();
    auto Blank = [&](long nFrom, long nTo) {
        for (long k = nFrom; k < nTo && k < nLength; k++) st.sText[static_cast<size_t>(k)] = L' ';
    };
    int nDepth = 0;
    long i = 0;
    while (i < nLength) {
        const wchar_t c = pszText[i];
        const long nStart = i;
        if (c == L'\'') {
            // E'...' reads backslashes as escapes whatever the setting.
            const bool bEscapes = bBackslash || (i > 0 && (pszText[i - 1] == L'E' || pszText[i - 1] == L'e') &&
                                                 (i < 2 || !_bIdentifierChar(pszText[i - 2])));
            for (i++; i < nLength; i++) {
                if (bEscapes && pszText[i] == L'\\') {
                    i++;
                } else if (pszText[i] == L'\'') {
                    if (pszText[i + 1] != L'\'') break;
                    i++;
                }
            }
            i++;
        } else if (clOpen.nTaille() > 0 && _bAt(pszText, i, clOpen)) {
            const long nClose = clClose.nTaille();
            for (i += clOpen.nTaille(); i < nLength; i++) {
                if (!_bAt(pszText, i, clClose)) continue;
                if (clOpen == clClose && _bAt(pszText, i + nClose, clClose)) {
                    i += nClose;
                    continue;
                }
                break;
            }
            i += nClose;
        } else if (c == L'-' && pszText[i + 1] == L'-') {
            while (i < nLength && pszText[i] != L'\n') i++;
            st.bLineComment = i >= nLength;
        } else if (c == L'/' && pszText[i + 1] == L'*') {
            // Block comments nest.
            int nComments = 1;
            for (i += 2; i < nLength && nComments > 0; i++) {
                if (pszText[i] == L'/' && pszText[i + 1] == L'*') {
                    nComments++;
                    i++;
                } else if (pszText[i] == L'*' && pszText[i + 1] == L'/') {
                    nComments--;
                    i++;
                }
            }
        } else if (c == L'$' && (i == 0 || !_bIdentifierChar(pszText[i - 1])) && !iswdigit(pszText[i + 1])) {
            // $tag$ ... $tag$ quotes its text whole.
            long j = i + 1;
            while (j < nLength && _bIdentifierChar(pszText[j]) && pszText[j] != L'$') j++;
            if (j >= nLength || pszText[j] != L'$') {
                st.anDepth[static_cast<size_t>(i)] = nDepth;
                i++;
                continue;
            }
            const long nTag = j - i + 1;
            const wchar_t* pszEnd = nullptr;
            for (long k = j + 1; k + nTag <= nLength; k++)
                if (wcsncmp(pszText + k, pszText + i, static_cast<size_t>(nTag)) == 0) {
                    pszEnd = pszText + k;
                    break;
                }
            i = pszEnd != nullptr ? static_cast<long>(pszEnd - pszText) + nTag : nLength;
        } else {
            if (c == L')' && nDepth > 0) nDepth--;
            st.anDepth[static_cast<size_t>(i)] = nDepth;
            if (c == L'(') nDepth++;
            i++;
            continue;
        }
        // What is not code stands at the depth around it, as blanks.
        Blank(nStart, i);
        for (long k = nStart; k < i && k < nLength; k++) st.anDepth[static_cast<size_t>(k)] = nDepth;
    }
    return st;
}

// Whether the keyword (upper case) stands at i of the code as a whole word: the characters around it
// are separators, and one follows it.
bool _bKeywordAt(const std::wstring& sCode, long i, const wchar_t* pszKeyword, long nKeyword) {
    const long nLength = static_cast<long>(sCode.size());
    return i >= 1 && i + nKeyword < nLength && CNACommand::s_bSeparateur(sCode[static_cast<size_t>(i - 1)]) &&
           CNACommand::s_bSeparateur(sCode[static_cast<size_t>(i + nKeyword)]) &&
           _bEqualsI(sCode.c_str() + i, pszKeyword, static_cast<size_t>(nKeyword));
}

// The last place of the keyword in the code at or before nFrom (-1: the end), at depth 0 only with
// bTopLevel; -1 when absent.
long _nLastKeyword(const stCode& st, const wchar_t* pszKeyword, long nFrom, bool bTopLevel) {
    const long nLength = static_cast<long>(st.sText.size());
    const long nKeyword = static_cast<long>(wcslen(pszKeyword));
    for (long i = nFrom < 0 || nFrom >= nLength ? nLength - 1 : nFrom; i >= 1; i--)
        if ((!bTopLevel || st.anDepth[static_cast<size_t>(i)] == 0) && _bKeywordAt(st.sText, i, pszKeyword, nKeyword))
            return i;
    return -1;
}

// The place of the next word of the code after i (blanks and separators passed over).
long _nNextWord(const std::wstring& sCode, long i) {
    const long nLength = static_cast<long>(sCode.size());
    while (i < nLength && CNACommand::s_bSeparateur(sCode[static_cast<size_t>(i)])) i++;
    return i;
}

// The last "FETCH FIRST" or "FETCH NEXT" of the query itself (depth 0); -1 when there is none.
long _nLastFetchFirst(const stCode& st) {
    for (long nFrom = -1;;) {
        const long n = _nLastKeyword(st, L"FETCH", nFrom, true);
        if (n < 0) return -1;
        const long nWord = _nNextWord(st.sText, n + 5);
        if (_bKeywordAt(st.sText, nWord, L"FIRST", 5) || _bKeywordAt(st.sText, nWord, L"NEXT", 4)) return n;
        nFrom = n - 1;
    }
}

}  // namespace

void CNACommand::s_GetIdentifierQuotes(CNAConnectionDescription* pclConnection, CTString* pclOpen, CTString* pclClose) {
    pclOpen->Set(L"\"");
    pclClose->Set(L"\"");
    if (pclConnection == nullptr) return;
    // A blank makes every dialect quote the name; what surrounds it is the pair of quotes.
    static const wchar_t s_szProbe[] = L"a b";
    CTString clQuoted;
    pclConnection->bFormatItemName(nullptr, s_szProbe, &clQuoted);
    const int nAt = clQuoted.nPos(s_szProbe);
    if (nAt < 0) return;
    pclOpen->Set(clQuoted.pszGet(), static_cast<unsigned long>(nAt));
    pclClose->Set(clQuoted.pszGet() + nAt + 3);
}

int CNACommand::s_bSeparateur(wchar_t c) {
    switch (c) {
        case L'!':
        case L'%':
        case L'(':
        case L')':
        case L'*':
        case L'+':
        case L',':
        case L'-':
        case L'/':
        case L'=':
            return 1;
        default:
            return s_bEspaceSQL(c) ? 1 : 0;
    }
}

int CNACommand::s_bIsQuerySet(const wchar_t* pszText) {
    if (pszText == nullptr || *pszText == 0) return 0;
    const wchar_t* p = pszText;
    while (s_bEspaceSQL(*p)) p++;
    if (!_bEqualsI(p, L"SET", 3)) return 0;
    p += 3;
    while (s_bEspaceSQL(*p)) p++;
    if (*p == 0) return 1;
    while (*p != 0 && !s_bEspaceSQL(*p) && *p != L'=') p++;
    if (*p == 0) return 1;
    while (s_bEspaceSQL(*p)) p++;
    if (*p == 0) return 1;
    while (*p != 0 && !s_bEspaceSQL(*p)) p++;
    while (s_bEspaceSQL(*p) || *p == L';') p++;
    return *p == 0 ? 1 : 0;
}

int CNACommand::s_bSuiteRequeteCommenceParMot(const wchar_t* pszText, const wchar_t* pszWord) {
    if (pszText == nullptr || pszWord == nullptr) return 0;
    while (s_bEspaceSQL(*pszText)) pszText++;
    const size_t n = wcslen(pszWord);
    if (!_bEqualsI(pszText, pszWord, n)) return 0;
    return pszText[n] == 0 || s_bSeparateur(pszText[n]) ? 1 : 0;
}

long CNACommand::s_nGetPosSuiteRequete(const wchar_t* pszText, const wchar_t* pszWord) {
    if (pszText == nullptr || pszWord == nullptr) return -1;
    long nBlanks = 0;
    while (s_bEspaceSQL(pszText[nBlanks])) nBlanks++;
    return _bEqualsI(pszText + nBlanks, pszWord, wcslen(pszWord)) ? nBlanks : -1;
}

int CNACommand::s_bRequeteTerminePar(const wchar_t* pszText, const wchar_t* pszWord) {
    if (pszText == nullptr || pszWord == nullptr) return 0;
    size_t nEnd = wcslen(pszText);
    while (nEnd > 0 && s_bSeparateur(pszText[nEnd - 1])) nEnd--;
    const size_t nWord = wcslen(pszWord);
    if (nEnd < nWord || nEnd - nWord < 2) return 0;
    const size_t nStart = nEnd - nWord;
    return _bEqualsI(pszText + nStart, pszWord, nWord) && s_bSeparateur(pszText[nStart - 1]) ? 1 : 0;
}

long CNACommand::s_nGetClauseStart(CNAConnectionDescription* pclConnection, const wchar_t* pszText,
                                   const wchar_t* pszKeyword, long nFrom, int bTopLevel) {
    if (pszText == nullptr || *pszText == 0 || pszKeyword == nullptr || *pszKeyword == 0) return -1;
    return _nLastKeyword(_stCodeOf(pclConnection, pszText), pszKeyword, nFrom, bTopLevel != 0);
}

long CNACommand::s_nGetRowsClauseStart(CNAConnectionDescription* pclConnection, const wchar_t* pszText) {
    if (pszText == nullptr || *pszText == 0) return -1;
    const stCode st = _stCodeOf(pclConnection, pszText);
    long nStart = -1;
    for (const long n :
         {_nLastKeyword(st, L"LIMIT", -1, true), _nLastKeyword(st, L"OFFSET", -1, true), _nLastFetchFirst(st)})
        if (n >= 0 && (nStart < 0 || n < nStart)) nStart = n;
    return nStart;
}

int CNACommand::s_bQueryResultsetLimited(CNAConnectionDescription* pclConnection, const wchar_t* pszText) {
    if (pszText == nullptr) return 0;
    const stCode st = _stCodeOf(pclConnection, pszText);
    // Comments before the SELECT are blanks of the code.
    long nSelect = 0;
    while (s_bEspaceSQL(st.sText[static_cast<size_t>(nSelect)])) nSelect++;
    if (!_bEqualsI(st.sText.c_str() + nSelect, L"SELECT", 6)) return 0;
    if (_nLastKeyword(st, L"LIMIT", -1, true) > 0 || _nLastFetchFirst(st) > 0) return 1;
    if (wcslen(pszText) < 12) return 0;
    const wchar_t* p = st.sText.c_str() + nSelect + 6;
    while (s_bEspaceSQL(*p)) p++;
    return _bEqualsI(p, L"TOP", 3) && s_bEspaceSQL(p[3]) ? 1 : 0;
}

int CNACommand::s_bEndsInLineComment(CNAConnectionDescription* pclConnection, const wchar_t* pszText) {
    // Most texts hold no "--" at all.
    if (pszText == nullptr || wcsstr(pszText, L"--") == nullptr) return 0;
    return _stCodeOf(pclConnection, pszText).bLineComment ? 1 : 0;
}

int CNACommand::s_bLiteralJoinsText(CTStringConcatAW* pclText, CTStringConcatAW* pclLiteral) {
    if (pclText == nullptr || pclLiteral == nullptr) return 0;
    // Both read as they are held: the operators' characters and the signs are the same in every
    // code page.
    auto cAt = [](CTStringConcatAW* pcl, long i) -> wchar_t {
        return pcl->bModeWide() ? pcl->cGetCharW(i)
                                : static_cast<wchar_t>(static_cast<unsigned char>(pcl->cGetCharA(i)));
    };
    const wchar_t cFirst = cAt(pclLiteral, 0);
    if (cFirst != L'-' && cFirst != L'+') return 0;
    long i = static_cast<long>(pclText->nGetLongueur()) - 1;
    if (i < 0) return 0;
    if (cFirst == L'-' && cAt(pclText, i) == L'-') return 1;
    // The server's operators are runs of these characters; one that holds one of the second set
    // may end in a sign, which it then takes from the literal.
    static const wchar_t s_szOperator[] = L"+-*/<>=~!@#%^&|`?";
    static const wchar_t s_szTakesSign[] = L"~!@#%^&|`?";
    for (; i >= 0; i--) {
        const wchar_t c = cAt(pclText, i);
        if (c == 0 || wcschr(s_szOperator, c) == nullptr) break;
        if (wcschr(s_szTakesSign, c) != nullptr) return 1;
    }
    return 0;
}

int CNACommand::s_bGetItemNameAndPos(CTString* pclName, unsigned long* pnFirst, unsigned long* pnLast,
                                     const wchar_t* pszText, unsigned long nFrom) {
    pclName->Vide();
    *pnFirst = *pnLast = static_cast<unsigned long>(-1);
    if (pszText == nullptr) return 0;
    const unsigned long nLength = wcslen(pszText);
    unsigned long i = nFrom < nLength ? nFrom : nLength;
    while (i < nLength && s_bSeparateur(pszText[i])) i++;
    if (i >= nLength) return 0;
    *pnFirst = i;
    if (pszText[i] == L'[' || pszText[i] == L'"') {
        const wchar_t cClose = pszText[i] == L'[' ? L']' : L'"';
        unsigned long j = i + 1;
        for (; j < nLength; j++) {
            if (pszText[j] != cClose) {
                pclName->Add(pszText[j]);
            } else if (cClose == L'"' && j + 1 < nLength && pszText[j + 1] == L'"') {
                // A doubled quote inside the name is one quote of the name.
                pclName->Add(L'"');
                j++;
            } else {
                break;
            }
        }
        *pnLast = j < nLength ? j : nLength - 1;
    } else {
        unsigned long j = i;
        while (j < nLength && !s_bSeparateur(pszText[j])) j++;
        pclName->Set(pszText + i, j - i);
        *pnLast = j - 1;
    }
    return pclName->nTaille() != 0 ? 1 : 0;
}

long CNACommand::s_nGetOrderByCut(CNAConnectionDescription* pclConnection, const wchar_t* pszText) {
    if (pszText == nullptr) return -1;
    const stCode st = _stCodeOf(pclConnection, pszText);
    const long nLength = static_cast<long>(st.sText.size());
    long nUpper = -1, nLower = -1;
    for (long i = 0; i + 8 <= nLength && nUpper < 0; i++) {
        if (st.anDepth[static_cast<size_t>(i)] != 0 ||
            (i > 0 && _bIdentifierChar(st.sText[static_cast<size_t>(i - 1)])) ||
            _bIdentifierChar(st.sText[static_cast<size_t>(i + 8)]))
            continue;
        if (st.sText.compare(static_cast<size_t>(i), 8, L"ORDER BY") == 0) nUpper = i;
        if (nLower < 0 && st.sText.compare(static_cast<size_t>(i), 8, L"order by") == 0) nLower = i;
    }
    return nUpper >= 0 ? nUpper : nLower;
}

void CNACommand::s_GetClausePos(const stClausePositions& st, CNASqlElt::eSQLELT eKind, unsigned long* pnStart,
                                unsigned long* pnStop) {
    // The clauses in text order, with their spans (start -1: absent).
    const long tabStart[] = {st.nFromStart, st.nWhereStart, st.nGroupByStart, st.nHavingStart, st.nOrderByStart};
    const long tabStop[] = {st.nFromStop, st.nWhereStop, st.nGroupByStop, st.nHavingStop, st.nLength};
    // The index of the clause of that kind in the tables above; the select list comes before all.
    int nIndex = -1;
    switch (eKind) {
        case CNASqlElt::SQLELT_FROM:
            nIndex = 0;
            break;
        case CNASqlElt::SQLELT_WHERE:
            nIndex = 1;
            break;
        case CNASqlElt::SQLELT_GROUPBY:
            nIndex = 2;
            break;
        case CNASqlElt::SQLELT_HAVING:
            nIndex = 3;
            break;
        case CNASqlElt::SQLELT_ORDERBY:
            nIndex = 4;
            break;
        case CNASqlElt::SQLELT_SELECT:
            break;
        default:
            *pnStart = *pnStop = static_cast<unsigned long>(st.nLength);
            return;
    }
    if (nIndex >= 0 && tabStart[nIndex] >= 0) {
        *pnStart = static_cast<unsigned long>(tabStart[nIndex]);
        *pnStop = static_cast<unsigned long>(tabStop[nIndex]);
        return;
    }
    for (int k = nIndex + 1; k < 5; k++)
        if (tabStart[k] >= 0) {
            *pnStart = *pnStop = static_cast<unsigned long>(tabStart[k] > 0 ? tabStart[k] - 1 : 0);
            return;
        }
    *pnStart = *pnStop = static_cast<unsigned long>(st.nLength);
}
