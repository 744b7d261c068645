// CNACommand: the pieces of a parsed query's expressions as they are written again (literals that
// become parameters adapted to the item they are compared with, functions under the dialect's
// names, item references, aliases after AS, function arguments) and the parsed query's ORDER BY,
// copied item by item, reversed for a backward browse and cut after an item that orders every row
// alone. Each piece copies the query text from the running position up to itself, writes itself
// and moves the position past itself.
#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "core/STRCompare.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAError.h"
#include "native/model/DriverServices.h"
#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAInterfaces.h"
#include "native/model/NAItemType.h"
#include "native/model/NARecord.h"
#include "native/sql/NACommand.h"
#include "native/sql/SQLParserInfo.h"
#include "platform/XTime.h"
#include "variant/Any.h"

namespace {

// Type codes of values a LIKE takes as a pattern, and that a date or time item reads as text.
bool _bTextValue(unsigned short n) {
    return (n >= 16 && n <= 25) || n == 81 || n == 110 || n == 128 || n == 129 || n == 134;
}

// Of those, the ones held as 8-bit text.
bool _bNarrowTextValue(unsigned short n) {
    return (n >= 17 && n <= 19) || (n >= 21 && n <= 23) || n == 128 || n == 129 || n == 134;
}

// The value's text (8-bit forms read in code page 1252); false when it gives none.
bool _bValueText(const CAny& clValue, CTString* pclOut) {
    const unsigned short n = clValue.nGetTypeCode();
    if (_bNarrowTextValue(n)) {
        const char* psz = nullptr;
        if (clValue.pclGetValeur()->nGetPCASTR(&psz) != 0 || psz == nullptr) {
            CAny clWide(clValue);
            const wchar_t* pszW = nullptr;
            if (clWide.__nCastTo(VQTYPE_DSTRW, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE) return false;
            clWide.pclGetValeur()->nGetPCWSTR(&pszW);
            pclOut->Set(pszW);
            return true;
        }
        pclOut->SetANSI(psz, 1252);
        return true;
    }
    CAny clWide(clValue);
    const wchar_t* psz = nullptr;
    if (n != VQTYPE_DSTRW && clWide.__nCastTo(VQTYPE_DSTRW, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE) return false;
    clWide.pclGetValeur()->nGetPCWSTR(&psz);
    pclOut->Set(psz);
    return true;
}

void _SetWide(CAny* pclValue, const CTString& cl) {
    pclValue->__SetType(VQTYPE_DSTRW, 0);
    const wchar_t* psz = cl.pszGet();
    pclValue->pclGetValeur()->SetValue(psz != nullptr ? psz : L"",
                                       static_cast<unsigned long>(cl.nTaille()) * sizeof(wchar_t));
}

bool _bWordAt(const wchar_t* pszText, unsigned long i, const wchar_t* pszWord) {
    const size_t n = wcslen(pszWord);
    for (size_t k = 0; k < n; k++)
        if (pszText[i + k] == 0 || towupper(static_cast<wint_t>(pszText[i + k])) != static_cast<wint_t>(pszWord[k]))
            return false;
    return pszText[i + n] == 0 || CNACommand::s_bSeparateur(pszText[i + n]);
}

}  // namespace

// ---------------------------------------------------------------------------------- literals

int CNACommand::_bDoExpressionLiteral(CSQLParserInfo* pclParser, const wchar_t* pszText, IExpOpExpression* piComparison,
                                      IExpOpExpression* piLiteral, CNASqlElt::eSQLELT eKind, INAItemDescription* piItem,
                                      unsigned long* pnPosition, CTStringConcatAW* pclOut, eNA_ITEMTYPE eType) {
    // A null literal writes nothing and leaves the position as it is, and it still counts as
    // success.
    if (piLiteral == nullptr) return 1;
    // When no parameter is wanted, the literal's text stays where it is and is copied later with
    // the text around it.
    if (!_bShouldAddParameter(pclParser, piComparison, piLiteral, eKind, piItem)) return 1;
    const stPosition st = _stGetPositionExpression(piLiteral);
    if (bNoSpan(st)) return 1;
    const CAny* pclValue = piLiteral->pclGetValeur();
    // A literal that carries no value fails the whole piece with 0, unlike the cases above, which
    // return 1.
    if (pclValue == nullptr) return 0;
    const int eOperator = piComparison != nullptr ? piComparison->eGetOperateur() : OPEXPRESSION_NONE;
    int bAdded;
    // A LIKE whose value is text gets a parameter flagged as a LIKE pattern, carrying the
    // comparison's escape character. Every other literal gets a plain literal parameter under the
    // comparison's operator, or OPEXPRESSION_NONE when there is no comparison.
    if (eOperator == OPEXPRESSION_LIKE && _bTextValue(pclValue->nGetTypeCode()))
        bAdded = bAddParameter(pclValue, OPEXPRESSION_LIKE, NAPARAM_FLAG_LIKELITERAL, nullptr,
                               piComparison->cGetEscape(), CNAParameter::NAPARAM_IN);
    else
        bAdded = bAddParameter(pclValue, static_cast<eOPEXPRESSION>(eOperator), NAPARAM_FLAG_LITERAL, nullptr, 0,
                               CNAParameter::NAPARAM_IN);
    if (!bAdded) return 0;
    // The parameter just added is the last one, so its index is the count minus one.
    CNAParameter* pclParameter = pclGetParameterNoRef(static_cast<unsigned>(nGetParameterNbr() - 1));
    // Text is copied only up to the literal's first character, and the position then jumps past
    // its last one, so the literal's own text is never written. For example, with the position at
    // 10 and a literal spanning 20 to 24, characters 10 to 19 are copied and the position becomes
    // 25; max keeps it from moving back.
    const int bCopied = _bCopyText(pclOut, pszText, pnPosition, static_cast<unsigned long>(st.nDebut));
    *pnPosition = std::max(*pnPosition, static_cast<unsigned long>(st.nFin) + 1);
    // The parameter is anchored at the output's length in wide characters, the spot the literal
    // would have filled.
    pclParameter->SetPosition(pclOut->nGetLongueurW());
    // The item and its column are attached only when no type was forced. The column is looked up
    // in the parser's record and is attached only if found.
    if (eType == NA_IT_EMPTY && piItem != nullptr) {
        pclParameter->SetItem(piItem);
        CNARecord* pclRecord = pclParser != nullptr ? pclParser->pclGetRecordNoRef() : nullptr;
        CNAColumn* pclColumn = pclRecord != nullptr ? pclRecord->pclGetColumnNoRef(piItem) : nullptr;
        if (pclColumn != nullptr) pclParameter->SetColum(pclColumn);
    }
    // The value is shaped after the parameter is placed, and its outcome does not change the
    // result, which is that of the copy.
    _FormatExpressionLiteral(pclParser, piComparison, piLiteral, eKind, piItem, pclParameter, eType);
    return bCopied;
}

void CNACommand::_FormatExpressionLiteral(CSQLParserInfo*, IExpOpExpression* piComparison, IExpOpExpression*,
                                          CNASqlElt::eSQLELT eKind, INAItemDescription* piItem,
                                          CNAParameter* pclParameter, eNA_ITEMTYPE eType) {
    CNAConvertVariant* pclValue = pclParameter != nullptr ? pclParameter->pclGetValueNoRef() : nullptr;
    if (pclValue == nullptr) return;
    // Without a comparison the value is shaped with no operator.
    if (piComparison == nullptr) {
        FormatExpressionLiteral(eKind, OPEXPRESSION_NONE, nullptr, piItem, eType, pclValue);
        return;
    }
    const auto eOperator = static_cast<eOPEXPRESSION>(piComparison->eGetOperateur());
    // In WHERE and HAVING with no forced type, a non-zero answer from eGetFormatExpressionColonne
    // wins, otherwise the item's own type is used. FormatExpressionLiteral repeats this resolution
    // for any other case where the type is still empty.
    if ((eKind == CNASqlElt::SQLELT_WHERE || eKind == CNASqlElt::SQLELT_HAVING) && piItem != nullptr &&
        eType == NA_IT_EMPTY) {
        const int eFormat = eGetFormatExpressionColonne(eKind, piItem->eNAGetItemType(), eOperator, piComparison);
        eType = eFormat != 0 ? static_cast<eNA_ITEMTYPE>(eFormat) : piItem->eNAGetItemType();
    }
    FormatExpressionLiteral(eKind, eOperator, piComparison, piItem, eType, pclValue);
}

void CNACommand::FormatExpressionLiteral(CNASqlElt::eSQLELT eKind, eOPEXPRESSION eOperator,
                                         IExpOpExpression* piComparison, INAItemDescription* piItem, eNA_ITEMTYPE eType,
                                         CNAConvertVariant* pclValue) {
    if (pclValue == nullptr) return;
    if (eType == NA_IT_EMPTY) {
        if (piItem == nullptr) return;
        const int eFormat = eGetFormatExpressionColonne(eKind, piItem->eNAGetItemType(), eOperator, piComparison);
        eType = eFormat != 0 ? static_cast<eNA_ITEMTYPE>(eFormat) : piItem->eNAGetItemType();
        // An item whose own type is empty leaves the value unchanged.
        if (eType == NA_IT_EMPTY) return;
    }
    CAny clValue;
    // The work is done on a copy. The parameter is written only at the return inside the
    // time-as-text branch or at the end, so anything the date branch completes reaches the
    // parameter only through the database cast below.
    pclValue->bGetValue(&clValue);
    const unsigned short nCode = clValue.nGetTypeCode();
    const eNA_ITEMTYPE eItemType = piItem != nullptr ? piItem->eNAGetItemType() : NA_IT_EMPTY;

    // A part of a date or time compared for equality stands for its first instant.
    CTString clText;
    // All of these must hold: a non-null value, = or <>, a textual type code, an item, and
    // readable text.
    if (!clValue.bIsNull() && (eOperator == OPEXPRESSION_EQUAL || eOperator == OPEXPRESSION_DIFFERENT) &&
        _bTextValue(nCode) && piItem != nullptr && _bValueText(clValue, &clText)) {
        // Text shorter than the item's size is read as an incomplete value. For example, 4
        // characters against an 8-character date item are completed, while 8 characters are left
        // as they are.
        const long nLength = clText.nTaille();
        const long nSize = static_cast<long>(piItem->nGetItemSize());
        CXTime clTime;
        CTString clCompleted;
        switch (eItemType) {
            case NA_IT_DATE6:
            case NA_IT_DATE8:
                // The text is parsed filling missing parts with their minimum, written back as a
                // date, and cut to the item's size.
                if (nLength < nSize &&
                    clTime.bSetVQDateTimeMin(clText.pszGet() != nullptr ? clText.pszGet() : L"", -1)) {
                    clTime.GetVQDate(clCompleted);
                    if (clCompleted.nTaille() > nSize) clCompleted.Tronque(nSize);
                    _SetWide(&clValue, clCompleted);
                }
                break;
            case NA_IT_HEURE:
                // Same rule for a time, written as hours, minutes, seconds and hundredths.
                if (nLength < nSize && clTime.bSetVQTimeMin(clText.pszGet() != nullptr ? clText.pszGet() : L"", -1)) {
                    clTime.GetVQTimeHHMMSSCCm(clCompleted);
                    _SetWide(&clValue, clCompleted);
                }
                break;
            case NA_IT_DATETIME:
                // For a date-time the limit is a fixed 16 characters rather than the item's size;
                // longer text is left as typed.
                if (nLength <= 16 && clTime.bSetVQDateTimeMin(clText.pszGet() != nullptr ? clText.pszGet() : L"", -1)) {
                    clTime.GetVQTimeAAAAMMJJHHMMSSCCm(clCompleted);
                    _SetWide(&clValue, clCompleted);
                }
                break;
            default:
                break;
        }
    }

    // A time compared as the host's compact text: as many digits as the item keeps.
    if (eType == NA_IT_TEXTE && eItemType == NA_IT_HEURE &&
        (nCode == VQTYPE_I4 || nCode == VQTYPE_I8 || nCode == VQTYPE_TIMEW || nCode == VQTYPE_TIMEA)) {
        CAny clWide(clValue);
        const wchar_t* psz = nullptr;
        // A failed cast leaves the parameter's value unchanged.
        if (clWide.__nCastTo(VQTYPE_DSTRW, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE) return;
        clWide.pclGetValeur()->nGetPCWSTR(&psz);
        CTString cl(psz);
        const long nWanted = static_cast<long>(piItem->nGetItemSize()) - 1;
        if (cl.nTaille() > nWanted)
            cl.Tronque(std::max(0L, nWanted));
        else if (!cl.bTerminePar(L'%'))
            cl.Complete(nWanted, L'0');
        _SetWide(&clWide, cl);
        // The parameter is retyped to wide text before it is stored; the return skips the database
        // cast.
        pclValue->InitTypeVariantAny(VQTYPE_DSTRW, 0);
        pclValue->bSetValue(&clWide);
        return;
    }

    // Without a connection nothing is written back.
    if (m_pclConnection == nullptr) return;
    // The value is cast to the database form of the resolved type. If the cast fails, the
    // parameter keeps its previous value.
    if (!m_pclConnection->bCastCAnyIntoDBType(m_pclError, &clValue, eType, eType, 1)) return;
    // The parameter is retyped only when the cast changed the type code.
    if (clValue.nGetTypeCode() != pclValue->pclGetValue()->nGetTypeCode())
        pclValue->InitTypeVariantAny(clValue.nGetTypeCode(), 0);
    pclValue->bSetValue(&clValue);
}

// ---------------------------------------------------------------------------------- functions, items, aliases

int CNACommand::_bDoExpressionOperator(CSQLParserInfo* pclParser, const wchar_t* pszText, IExpOpExpression* piParent,
                                       IExpOpExpression* piFunction, CNASqlElt::eSQLELT eKind,
                                       unsigned long* pnPosition, CTStringConcatAW* pclOut) {
    if (piFunction == nullptr) return 1;
    const stPosition st = _stGetPositionExpression(piFunction);
    if (bNoSpan(st)) return 1;
    // Text is copied up to the function's first character.
    int bResult = _bCopyText(pclOut, pszText, pnPosition, static_cast<unsigned long>(st.nDebut));
    CTString clName;
    _FormatExpressionOperator(pclParser, piParent, piFunction, eKind, &clName);
    // With no dialect name, the host's name stays in the text and is copied later with what
    // follows it.
    if (clName.nTaille() == 0) return bResult;
    pclOut->Add(clName);
    // The host's name of the function is replaced.
    while (pszText[*pnPosition] != 0 &&
           (iswalpha(static_cast<wint_t>(pszText[*pnPosition])) || pszText[*pnPosition] == L'_'))
        (*pnPosition)++;
    return bResult && !pclOut->bIsInError() ? 1 : 0;
}

int CNACommand::_bDoExpressionColonne(CSQLParserInfo* pclParser, const wchar_t* pszText, IExpOpExpression* piColumn,
                                      unsigned long* pnPosition, CTStringConcatAW* pclOut) {
    if (piColumn == nullptr) return 1;
    const stPosition st = _stGetPositionExpression(piColumn);
    // Text is copied up to the item reference.
    int bResult = _bCopyText(pclOut, pszText, pnPosition, static_cast<unsigned long>(st.nDebut));
    CTString clTable(piColumn->pszGetNomFichier()), clItem(piColumn->pszGetNomRubrique()), clOut;
    // An item with no table name is written alone. A qualified one has both names rewritten and is
    // written as table '.' item.
    if (clTable.nTaille() == 0) {
        _FormatItemName(clItem.pszGet(), &clOut);
    } else {
        _GetFormatedOriginalTableNameAndItemName(pclParser, &clTable, &clItem);
        const unsigned nKind = NA_nGetServerKind(m_pclConnection);
        // These servers refuse a qualified column in an UPDATE.
        const bool bAlone = m_eQueryType == NAQUERYTYPE_UPDATE && (nKind == 6 || nKind == 8 || nKind == 13);
        if (!bAlone) {
            clOut.Add(clTable.pszGet());
            clOut.Add(L'.');
        }
        clOut.Add(clItem.pszGet());
    }
    pclOut->Add(clOut);
    *pnPosition = std::max(*pnPosition, static_cast<unsigned long>(st.nFin) + 1);
    // An item flagged for an outer join gets "(+)" right after its name.
    if (piColumn->bJointureExterne()) pclOut->AddStrCte(L"(+)", 3);
    return bResult && !pclOut->bIsInError() ? 1 : 0;
}

int CNACommand::_bExpressionColonneToSQL(CSQLParserInfo* pclParser, const wchar_t* pszText,
                                         IExpOpExpression* piExpression, unsigned long* pnPosition,
                                         CTStringConcatAW* pclOut) {
    if (piExpression == nullptr) return 1;
    // Item references are written directly. Any other node has its first two operands visited left
    // before right, so output follows the order of the text. The walk stops at the first failure,
    // and a null operand counts as success.
    if (piExpression->eGetOperateur() == OPEXPRESSION_ITEM)
        return _bDoExpressionColonne(pclParser, pszText, piExpression, pnPosition, pclOut);
    int nCursor = 0;
    IExpOpExpression* piFirst = piExpression->piGetOperandeSuivant(&nCursor);
    IExpOpExpression* piSecond = piExpression->piGetOperandeSuivant(&nCursor);
    int bResult = _bExpressionColonneToSQL(pclParser, pszText, piFirst, pnPosition, pclOut);
    if (bResult) bResult = _bExpressionColonneToSQL(pclParser, pszText, piSecond, pnPosition, pclOut);
    return bResult;
}

int CNACommand::_bFormatAlias(unsigned long* pnPosition, const wchar_t* pszText) {
    if (pszText == nullptr) return 1;
    // A result below 1 leaves the text untouched.
    const long nBlanks = s_nGetPosSuiteRequete(pszText + *pnPosition, L"AS");
    if (nBlanks < 1) return 1;
    // The name is looked for just after "AS", which is 2 characters long. For example, with " AS
    // name" at the position the count is 1, so the search starts 3 characters on.
    const unsigned long nAfter = *pnPosition + static_cast<unsigned long>(nBlanks) + 2;
    // A letter right after "AS" means another word such as "ASC" rather than an alias, and the
    // text is left untouched.
    if (pszText[nAfter] != 0 && !s_bSeparateur(pszText[nAfter])) return 1;
    CTString clName;
    unsigned long nFirst, nLast;
    if (!s_bGetItemNameAndPos(&clName, &nFirst, &nLast, pszText, nAfter)) return 1;
    // This writes into m_clSQL, not into a caller's buffer. The text up to the name is copied, the
    // formatted name replaces the original, and the position moves just past it.
    int bResult = _bCopyText(&m_clSQL, pszText, pnPosition, nFirst);
    CTString clFormatted;
    _FormatItemName(clName.pszGet(), &clFormatted);
    m_clSQL.Add(clFormatted);
    *pnPosition = nLast + 1;
    return bResult && !m_clSQL.bIsInError() ? 1 : 0;
}

int CNACommand::_bDoExpressionArgument(CSQLParserInfo* pclParser, const wchar_t* pszText, IExpOpExpression* piFunction,
                                       IExpOpExpression* piArgument, CNASqlElt::eSQLELT eKind,
                                       unsigned long* pnPosition, CTStringConcatAW* pclOut, int bFirst,
                                       unsigned nArgument) {
    if (piArgument == nullptr) return 1;
    const stPosition st = _stGetPositionExpression(piArgument);
    int bResult;
    // For the first argument, text is copied up to its start and an opening conversion is written
    // before the dialect's text. The argument's own text follows later. A "utf8" written just
    // there is skipped; the comparison is case-sensitive.
    if (bFirst) {
        bResult = _bCopyText(pclOut, pszText, pnPosition, static_cast<unsigned long>(std::max(0, st.nDebut)));
        if (wcsncmp(pszText + *pnPosition, L"utf8", 4) == 0) *pnPosition += 4;
        _vConvertirFonction(pclOut, piFunction, piArgument, eKind, 1);
    } else {
        // For any later argument, text is copied through the argument's last character. The
        // dialect's text and then the closing conversion follow it.
        bResult = _bCopyText(pclOut, pszText, pnPosition, static_cast<unsigned long>(std::max(0, st.nFin)) + 1);
    }
    // The dialect's text around the arguments of a function.
    if (piFunction != nullptr && CSQLParserInfo::s_bIsFunction(piFunction->eGetOperateur())) {
        CTString clText;
        _FormatExpressionArgument(pclParser, pszText, piFunction, piArgument, eKind, &clText, bFirst, pnPosition,
                                  nArgument);
        if (clText.nTaille() > 0) pclOut->Add(clText);
    }
    if (!bFirst) _vConvertirFonction(pclOut, piFunction, piArgument, eKind, 0);
    return bResult && !pclOut->bIsInError() ? 1 : 0;
}

// ---------------------------------------------------------------------------------- ORDER BY

int CNACommand::bFormatORDERBY(int bItemText, int bKeepDirections) {
    // A start of 0 or below means there is no ORDER BY; nothing is written and the call succeeds.
    if (m_pclParserInfo == nullptr || m_pclParserInfo->nGetDebutOrderBy() <= 0) return 1;
    const wchar_t* pszText = m_pclParserInfo->pszGetRequete();
    if (pszText == nullptr) return 1;
    unsigned long nPosition = static_cast<unsigned long>(m_pclParserInfo->nGetDebutOrderBy());
    int bUnique = 0;
    // Whether an item ordered every row alone is not passed on to the caller.
    return _bFormatORDERBY(&nPosition, pszText, 1, bKeepDirections, bItemText, &bUnique);
}

int CNACommand::_bFormatORDERBY(unsigned long* pnPosition, const wchar_t* pszText, int bWrite, int bKeepDirections,
                                int bItemText, int* pbUnique) {
    *pbUnique = 0;
    if (pszText == nullptr) return 1;
    const unsigned long nLength = wcslen(pszText);
    CSQLParserInfo* pclParser = m_pclParserInfo;
    // Text is copied up to the clause, and the position is then set to the end so nothing after it
    // is copied. When the start is 0 or below, nothing is copied but the position still moves to
    // the end.
    if (!bWrite) {
        // The clause and all that follows it are left for the caller to write.
        const int nStart = pclParser != nullptr ? pclParser->nGetDebutOrderBy() : 0;
        const int bResult =
            nStart > 0 ? _bCopyText(&m_clSQL, pszText, pnPosition, static_cast<unsigned long>(nStart)) : 1;
        *pnPosition = nLength;
        return bResult;
    }
    // Without a parser the rest of the text is copied as it is.
    if (pclParser == nullptr) return _bCopyText(&m_clSQL, pszText, pnPosition, nLength);
    // Without a connection there is in effect no limit on the number of items. A limit below 1
    // writes nothing and leaves the position where it was.
    const int nMax = m_pclConnection != nullptr ? m_pclConnection->nGetOrderByMaxExpressionNbr() : 0x7FFFFFFF;
    if (nMax < 1) return 1;
    const int nItems = pclParser->nGetRubriqueClauseOrderNbr();
    int bResult = 1;
    for (int i = 0; i < nItems && bResult; i++) {
        IInfoOrderBy* piOrder = pclParser->piGetRubriqueClauseOrder(i);
        const stPosition st = piOrder->stGetPosition();
        // The text before each item, such as commas and blanks, is copied, then the item is
        // written, then the position moves past it without going beyond the text's length.
        bResult = _bCopyText(&m_clSQL, pszText, pnPosition, static_cast<unsigned long>(std::max(0, st.nDebut)));
        if (bResult)
            bResult = _bAddItemInORDERBY(pclParser->piGetRubriqueOfOrder(piOrder), piOrder->nGetIndiceRubrique(),
                                         pszText, st, bItemText, pbUnique);
        *pnPosition = std::max(*pnPosition, std::min(nLength, static_cast<unsigned long>(st.nFin) + 1));

        // The item's direction word, kept or turned round.
        unsigned long j = *pnPosition;
        while (j < nLength && s_bEspaceSQL(pszText[j])) j++;
        const wchar_t* pszWord = _bWordAt(pszText, j, L"DESC")  ? L"DESC"
                                 : _bWordAt(pszText, j, L"ASC") ? L"ASC"
                                                                : nullptr;
        // A direction is handled only when the item is followed by ASC, DESC, a comma or the end,
        // or when it is the last item. Otherwise any word after it stays in the text.
        const bool bEnds = pszWord != nullptr || j >= nLength || pszText[j] == L',' || i == nItems - 1;
        if (bEnds) {
            const unsigned long nWord = pszWord != nullptr ? wcslen(pszWord) : 0;
            // When kept, an existing word is copied with its spacing. A missing word stays
            // missing, leaving the server's default.
            if (bKeepDirections) {
                if (pszWord != nullptr) bResult &= _bCopyText(&m_clSQL, pszText, pnPosition, j + nWord);
            } else {
                // When turned round, DESC becomes ASC and both ASC and no word become DESC, each
                // with a leading space, and the original word is skipped. For example, "a DESC, b"
                // becomes "a ASC, b DESC".
                const bool bDescending = pszWord != nullptr && pszWord[0] == L'D';
                m_clSQL.Add(bDescending ? L" ASC" : L" DESC", -1);
                if (pszWord != nullptr) *pnPosition = j + nWord;
            }
        }
        // The loop stops after the connection's maximum number of items, or after an item that
        // orders every row alone. With a maximum of 2 and 3 items, only 2 are written, and the
        // text after them is left to the caller.
        if (i + 1 >= nMax || *pbUnique) break;
    }
    return bResult && !m_clSQL.bIsInError() ? 1 : 0;
}

int CNACommand::_bAddItemInORDERBY(IInfoRubrique* piItem, int nIndex, const wchar_t* pszText, stPosition stSpan,
                                   int bItemText, int* pbUnique) {
    *pbUnique = 0;
    // A span from 5 to 8 gives 4 characters; an inverted span gives 0, and nothing is added.
    const long nSpan = stSpan.nFin >= stSpan.nDebut ? stSpan.nFin - stSpan.nDebut + 1 : 0;
    auto AddSpan = [&]() {
        if (nSpan > 0) m_clSQL.Add(pszText + stSpan.nDebut, nSpan);
    };
    CSQLParserInfo* pclParser = m_pclParserInfo;
    // Without a connection, ordering by position counts as allowed.
    const int bByPosition = m_pclConnection == nullptr || m_pclConnection->bOrderByIndiceAllowed();
    const int nKind = piItem != nullptr ? CSQLParserInfo::s_nGetKindOfItem(piItem) : -1;
    // An item the parser could not match is written as its ORDER BY text.
    if (piItem == nullptr) {
        AddSpan();
    } else if (nKind == CSQLParserInfo::ITEMKIND_PLAIN) {
        if (bItemText) {
            AddSpan();
        } else {
            CTString cl;
            // The alias is qualified when the parser reports more than one file in FROM.
            _FormatRubriqueAlias(pclParser, piItem, &cl, pclParser != nullptr && pclParser->nGetFichierFromNbr() > 1);
            m_clSQL.Add(cl);
        }
        if (pclParser != nullptr) {
            // A unique item that cannot be NULL always orders every row alone. A nullable unique
            // item does so only if its column is found and the command's condition does not let
            // NULL values through.
            if (pclParser->bRubriqueUniqueNotNull(piItem)) {
                *pbUnique = 1;
            } else if (pclParser->bRubriqueUnique(piItem)) {
                // Unique and no NULL passes the command's condition: one row at most per value.
                CNARecord* pclRecord = pclParser->pclGetRecordNoRef();
                CNAColumn* pclColumn =
                    pclRecord != nullptr ? pclRecord->pclGetColumnNoRef(piItem->pszGetNom()) : nullptr;
                if (pclColumn != nullptr && !bColumnValuesNullSelected(pclColumn)) *pbUnique = 1;
            }
        }
    } else if ((nKind == CSQLParserInfo::ITEMKIND_COMPUTED || nKind == CSQLParserInfo::ITEMKIND_AGGREGATE) &&
               bByPosition) {
        // The index is 0-based and the output position is 1-based, so index 0 is written as "1".
        CTString cl;
        cl.SetI4(nIndex + 1);
        m_clSQL.Add(cl);
    } else if (!bByPosition) {
        // The output item's own text stands for its name.
        const stPosition stOwn = piItem->stGetPosition();
        // When positions are refused, the output item's own text is used, falling back to the
        // ORDER BY text when it has no span.
        if (!bNoSpan(stOwn) && stOwn.nFin >= stOwn.nDebut)
            m_clSQL.Add(pszText + stOwn.nDebut, stOwn.nFin - stOwn.nDebut + 1);
        else
            AddSpan();
    } else {
        // Any other kind, with positions allowed, keeps its ORDER BY text.
        AddSpan();
    }
    // Only an error in the output buffer makes this fail.
    return m_clSQL.bIsInError() ? 0 : 1;
}
