// CPSQLPreparedSQL: a SELECT as the server is sent it when it is prepared: the text with a
// numbered placeholder where each value was, and the values beside it, as text. Made from the
// formatted SQL and the places of its parameters' literals: each quoted text and each number of a
// literal becomes a placeholder, the rest of the literal (NULL, casts, an ESCAPE clause, a type
// name before a quoted text) stays in the text. A number is cast to the type the server gives
// the literal (integer, bigint or numeric by its size and form), so that the server compares
// what it compared before; a quoted text is left without a type, as the literal had none, and
// takes the type of what it is compared with.
//
// Whatever cannot be told apart for certain (a dollar quote, a comment, an escape other than a
// doubled backslash or an escaped quote) makes the whole text unfit: it is then sent as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/sql/NALiteralSpan.h"

class CPSQLPreparedSQL {
public:
    // Made from pszSQL (nLength bytes) and the places of its literals, in order and apart.
    // bBackslashEscapes: the server reads backslashes in plain quoted texts as escapes. False when
    // the text is unfit.
    // A text that differs from one of the last two built only in the values of plain literals
    // (digits that keep their type, quoted texts with no quote or backslash inside) keeps the
    // prepared text of that one and only takes its values: the seeks of one shape come this way,
    // and a seek that finds nothing, and goes on past its value, alternates two shapes.
    bool bBuild(const char* pszSQL, size_t nLength, const stNALiteralSpan* pastSpans, size_t nSpans,
                bool bBackslashEscapes);

    // The text with its placeholders $1, $2...
    const std::string& sGetText() const { return m_astForms[m_nForm].sText; }
    int nGetValueNbr() const { return static_cast<int>(m_apszValues.size()); }
    // The values, in the order of their placeholders, as zero-terminated texts.
    const char* const* papszGetValues() const { return m_apszValues.data(); }
    // Some value is a quoted text compared with a column the server does not hold as text: the
    // server converts it when the values come, and may refuse it there.
    bool bValueMayBeRefused() const { return m_astForms[m_nForm].bValueMayBeRefused; }

    // The form the latest bBuild gave, when its text's one value is a number of digits alone that
    // any other such number of the same type may take the place of: its number, never given
    // twice in the process; 0 when there is none.
    uint64_t nGetIntegerForm() const;
    // The form numbered nForm, still one of the last two built: the text it was made from with
    // the digits of llValue in place of its value (*psSQL, the literal's place in *pstSpan), and
    // its prepared text (*ppsText), when llValue is written with digits alone and cast to the
    // same type as that value was. The values taken stay those of the latest bBuild. With
    // pnHeldForm, the number of the form whose text with another integer *psSQL holds (0: none,
    // or anything else), and which it holds after: only the digits are put in place then, the
    // text around them being that form's. With psSQL null, only whether it would be written, and
    // the prepared text (*pstSpan and *pnHeldForm left alone).
    bool bTextWithInteger(uint64_t nForm, int64_t llValue, std::string* psSQL, stNALiteralSpan* pstSpan,
                          const std::string** ppsText, uint64_t* pnHeldForm = nullptr) const;
    // bTextWithInteger with psSQL null, for a seek that runs the same form again and again: the
    // answer for a form and the type its integer is cast to is kept until another form is built.
    bool bIntegerFormText(uint64_t nForm, int64_t llValue, const std::string** ppsText) const {
        const bool bInt4 = llValue >= 0 && llValue <= 2147483647LL;
        if (nForm != 0 && nForm == m_nFitForm && bInt4 == m_bFitInt4 && llValue >= 0 &&
            llValue <= 999999999999999999LL) {
            *ppsText = &m_astForms[m_nFitSlot].sText;
            return true;
        }
        return _bIntegerFormTextFound(nForm, llValue, ppsText);
    }

    // The one SELECT that answers a seek and, when no row equals its value, the rows past it: the
    // prepared texts of the equal SELECT (sEqual) and of the one past the value (sAfter), each
    // "SELECT list FROM source WHERE condition ORDER BY names LIMIT n" with the same list, source,
    // order and limit, become "(equal, 0) UNION ALL (after, 1, only where no row is equal)" in
    // that order and limit, each row's last column telling which part it is of (0 or 1). The
    // part past the value runs only when the equal part has no row: the server skips it
    // otherwise. False (nothing written) for any other shape, or an order by anything but
    // names of the list.
    static bool s_bSeekPairText(const std::string& sEqual, const std::string& sAfter, std::string* psPair);

private:
    // A literal whose value alone may change from one text to the next: the kind of value it holds
    // (or PLAIN_NONE), and for digits the type they are cast to.
    enum ePlain { PLAIN_NONE, PLAIN_DIGITS, PLAIN_QUOTED };
    static ePlain s_ePlainLiteral(const char* p, size_t n, const char** ppszCast);
    struct stLastSpan {
        size_t nAt;
        size_t nLength;
        bool bTextColumn;
        int nRowField;
        ePlain eKind;
        const char* pszCast;
    };
    // A text built: its prepared text, and the source it was made from with its literals and the
    // way with backslashes, which a text to come is compared with (bKept false: there is none,
    // some literal of the source not being plain).
    struct stForm {
        std::string sText;
        bool bValueMayBeRefused = false;
        std::string sSource;
        std::vector<stLastSpan> astSpans;
        bool bKept = false;
        bool bBackslashEscapes = false;
        uint64_t nNumber = 0;
    };
    // The values of the text alone taken, when it is the source of stKept but for plain literals.
    bool _bTakeValuesOnly(const stForm& stKept, const char* pszSQL, size_t nLength, const stNALiteralSpan* pastSpans,
                          size_t nSpans, bool bBackslashEscapes);
    static void s_KeepSource(stForm* pstForm, const char* pszSQL, size_t nLength, const stNALiteralSpan* pastSpans,
                             size_t nSpans, bool bBackslashEscapes);

    // The literal pszSQL[nAt, nEnd) of the text of nLength bytes appended to the prepared text;
    // false when it is unfit.
    bool _bAddLiteral(const char* pszSQL, size_t nLength, size_t nAt, size_t nEnd, bool bTextColumn,
                      bool bBackslashEscapes);
    // A placeholder for the next value, its cast after it (none when null); the character that
    // follows in the source tells whether a blank must part them.
    void _AddPlaceholder(const char* pszCast, char cNext);
    std::string& _sNextValue();

    // The prepared text being built.
    std::string m_sText;
    // The values' texts; only the first m_apszValues.size() are in use (the others keep their room).
    std::vector<std::string> m_asValues;
    std::vector<const char*> m_apszValues;
    bool m_bValueMayBeRefused = false;
    // The last two texts built; m_nForm is the latest one's.
    stForm m_astForms[2];
    size_t m_nForm = 0;
    // The form bIntegerFormText found last (0: none), its place and whether its cast is int4.
    bool _bIntegerFormTextFound(uint64_t nForm, int64_t llValue, const std::string** ppsText) const;
    mutable uint64_t m_nFitForm = 0;
    mutable size_t m_nFitSlot = 0;
    mutable bool m_bFitInt4 = false;
};
