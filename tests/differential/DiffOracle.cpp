// CDiffOracle: the expected answers, asked of the server with plain SQL on the mirror.
#include "tests/differential/DiffOracle.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "support/PgText.h"
#include "tests/support/PgSession.h"

namespace difftest {

namespace {

typedef std::vector<std::vector<std::optional<std::string>>> Rows;

const char* const NULL_TEXT = "<NULL>";

bool bDateTime(EColumn e) {
    return e == EColumn::Timestamp || e == EColumn::TimestampTz;
}

std::string sJoin(const std::vector<std::string>& as, const char* pszSeparator) {
    std::string s;
    for (size_t n = 0; n < as.size(); n++) s += (n > 0 ? pszSeparator : "") + as[n];
    return s;
}

// A LIKE pattern of the text's start (backslash, the default escape, before the special characters).
std::string sStartPattern(const std::string& s) {
    std::string sPattern;
    for (char c : s) {
        if (c == '\\' || c == '%' || c == '_') sPattern += '\\';
        sPattern += c;
    }
    return sPattern + "%";
}

// A server text as a literal, NULL for none.
std::string sLiteralOrNull(const std::optional<std::string>& o) {
    return o.has_value() ? pgtest::sLiteral(*o) : std::string("NULL");
}

std::vector<std::string> asFields(const std::string& s) {
    return g_asDiffSplit(s, '|');
}

}  // namespace

CDiffOracle::CDiffOracle(const stDiffTable& stTable, pgtest::CPgSession* pclSession, pgtest::CPgSession* pclOther)
    : m_stTable(stTable), m_pclSession(pclSession), m_pclOther(pclOther) {}

// ---------------------------------------------------------------------------------- SQL pieces

std::string CDiffOracle::_sPrintExpression(const std::string& sAlias) const {
    // Each value as kxhost prints it: date-times cut to the host's milliseconds without the
    // fraction's trailing zeros, booleans t and f, NULL as NULL_TEXT.
    std::vector<std::string> as;
    for (const stDiffColumn& st : m_stTable.aColumns) {
        const std::string c = sAlias + st.sName;
        std::string s;
        switch (st.eKind) {
            case EColumn::Bool:
                s = "CASE " + c + " WHEN true THEN 't' WHEN false THEN 'f' END";
                break;
            case EColumn::Timestamp:
            case EColumn::TimestampTz:
                s = "regexp_replace(to_char(date_trunc('milliseconds', " + c +
                    "), 'YYYY-MM-DD HH24:MI:SS.MS'), '\\.?0+$', '')";
                break;
            case EColumn::Date:
                // The host's years run from 1 to 9999: a date beyond them reads as its empty date.
                s = "CASE WHEN " + c + " BETWEEN '0001-01-01' AND '9999-12-31' THEN to_char(" + c +
                    ", 'YYYY-MM-DD') WHEN " + c + " IS NOT NULL THEN '' END";
                break;
            default:
                // A char(n) as the server writes it, padded to its length (a cast to text drops the
                // padding; format gives NULL as an empty text).
                s = st.sSqlType.rfind("char(", 0) == 0
                        ? "CASE WHEN " + c + " IS NOT NULL THEN format('%s', " + c + ") END"
                        : c + "::text";
                break;
        }
        as.push_back("coalesce(" + s + ", '" + NULL_TEXT + "')");
    }
    return sJoin(as, " || '|' || ");
}

std::string CDiffOracle::_sTextList(const std::vector<std::string>& asColumns) const {
    // Named apart from the columns: an ORDER BY of the same query would take a column's name for
    // the text of it.
    std::vector<std::string> as;
    for (size_t n = 0; n < asColumns.size(); n++) as.push_back(asColumns[n] + "::text AS dx_text" + std::to_string(n));
    return sJoin(as, ", ");
}

std::string CDiffOracle::_sHostValue(const std::string& sColumn, const std::string& sValue, bool bPlusOneMs) const {
    const EColumn e = m_stTable.Column(sColumn).eKind;
    if (!bDateTime(e)) return pgtest::sLiteral(sValue);
    return "(" + pgtest::sLiteral(sValue) + (e == EColumn::Timestamp ? "::timestamp" : "::timestamptz") +
           (bPlusOneMs ? " + interval '1 millisecond'" : "") + ")";
}

std::string CDiffOracle::_sCompare(const std::string& sColumn, const std::string& sValue, const char* pszOp,
                                   bool bNullPasses) const {
    // A value the host gives stands for its whole millisecond against a finer column.
    std::string s;
    if (bDateTime(m_stTable.Column(sColumn).eKind)) {
        const std::string sOp = pszOp;
        if (sOp == ">")
            s = sColumn + " >= " + _sHostValue(sColumn, sValue, true);
        else if (sOp == "<=")
            s = sColumn + " < " + _sHostValue(sColumn, sValue, true);
        else
            s = sColumn + " " + sOp + " " + _sHostValue(sColumn, sValue, false);
    } else {
        s = sColumn + " " + pszOp + " " + _sHostValue(sColumn, sValue, false);
    }
    return bNullPasses ? "(" + s + " OR " + sColumn + " IS NULL)" : "(" + s + ")";
}

std::string CDiffOracle::_sEqual(const std::string& sColumn, const std::string& sValue, bool bPrefix) const {
    if (bPrefix) return "(" + sColumn + " LIKE " + pgtest::sLiteral(sStartPattern(sValue)) + ")";
    if (bDateTime(m_stTable.Column(sColumn).eKind))
        return "(" + sColumn + " >= " + _sHostValue(sColumn, sValue, false) + " AND " + sColumn + " < " +
               _sHostValue(sColumn, sValue, true) + ")";
    return "(" + sColumn + " = " + _sHostValue(sColumn, sValue, false) + ")";
}

std::string CDiffOracle::_sFilterPredicate(const std::string& sItem) const {
    if (!m_oFilter.has_value() || m_oFilter->sItem != sItem) return "true";
    const stDiffItem& stItem = *m_stTable.pItem(sItem);
    const std::vector<std::string>& asColumns = stItem.asColumns;
    const std::vector<std::string>& asLow = m_oFilter->asLow;
    const std::vector<std::string>& asHigh = m_oFilter->asHigh;
    // Equal bounds are one equality; NULL rows pass a lower bound the host takes for NULL (a zero
    // or an empty text).
    auto bZero = [&](const std::string& sColumn, const std::string& sValue) {
        const EColumn e = m_stTable.Column(sColumn).eKind;
        if (e == EColumn::Text) return sValue.empty();
        if (e != EColumn::Int4 && e != EColumn::Int8 && e != EColumn::Money && e != EColumn::Decimal) return false;
        char* psz = nullptr;
        const double d = strtod(sValue.c_str(), &psz);
        return psz != sValue.c_str() && *psz == 0 && d == 0;
    };
    const bool bSingle = asColumns.size() == 1;
    const bool bNullable = bSingle && m_stTable.Column(asColumns[0]).bNullable && !stItem.bUnique;
    // Each "=" or ">=" of a lower bound is its own condition: a nullable component bounded by a
    // value the host takes for NULL lets its NULL rows pass, (81,NULL) within '81,0' to '87,0'.
    auto bNullPasses = [&](size_t n, const std::string& sValue) {
        if (bSingle) return bNullable && bZero(asColumns[0], sValue);
        return m_stTable.Column(asColumns[n]).bNullable && bZero(asColumns[n], sValue);
    };
    auto sEqualLow = [&](size_t n) {
        const std::string s = _sEqual(asColumns[n], asLow[n], false);
        return bNullPasses(n, asLow[n]) ? "(" + s + " OR " + asColumns[n] + " IS NULL)" : s;
    };
    // A composite key's bound may give only its first parts: the range then runs over those.
    if (asLow == asHigh) {
        std::vector<std::string> as;
        for (size_t n = 0; n < asLow.size(); n++) as.push_back(sEqualLow(n));
        return "(" + sJoin(as, " AND ") + ")";
    }
    // A bound at the extreme of the item's type is no bound, nor is a lower bound of empty text.
    auto bNoBound = [&](const std::string& sColumn, const std::string& sValue, bool bLower) {
        const EColumn e = m_stTable.Column(sColumn).eKind;
        if (e == EColumn::Int4) return sValue == (bLower ? "-2147483648" : "2147483647");
        if (e == EColumn::Int8) return sValue == (bLower ? "-9223372036854775808" : "9223372036854775807");
        if (e == EColumn::Text) return bLower && sValue.empty();
        return false;
    };
    std::string sLow, sHigh;
    if (!(bSingle && bNoBound(asColumns[0], asLow[0], true))) {
        // (c1 > v1) OR (c1 = v1 AND (... (cn >= vn)))
        std::string s =
            _sCompare(asColumns[asLow.size() - 1], asLow.back(), ">=", bNullPasses(asLow.size() - 1, asLow.back()));
        for (size_t n = asLow.size() - 1; n-- > 0;)
            s = "(" + _sCompare(asColumns[n], asLow[n], ">", false) + " OR (" + sEqualLow(n) + " AND " + s + "))";
        sLow = s;
    }
    if (!(bSingle && bNoBound(asColumns[0], asHigh[0], false))) {
        std::string s = _sCompare(asColumns[asHigh.size() - 1], asHigh.back(), "<=", false);
        for (size_t n = asHigh.size() - 1; n-- > 0;)
            s = "(" + _sCompare(asColumns[n], asHigh[n], "<", false) + " OR (" +
                _sEqual(asColumns[n], asHigh[n], false) + " AND " + s + "))";
        sHigh = s;
    }
    if (sLow.empty() && sHigh.empty()) return "true";
    if (sLow.empty()) return sHigh;
    if (sHigh.empty()) return sLow;
    return "(" + sLow + " AND " + sHigh + ")";
}

std::string CDiffOracle::_sSegmentPredicate(int nSegment) const {
    if (nSegment == 0) return "true";
    const stDiffItem& stItem = *m_stTable.pItem(m_stCursor.sItem);
    const std::vector<std::string>& asValues = m_stCursor.asSought;
    const size_t nLast = asValues.size() - 1;
    auto bPrefix = [&](size_t n) {
        return n == nLast && m_stCursor.bGeneric && m_stTable.Column(stItem.asColumns[n]).eKind == EColumn::Text;
    };
    // NULL rows come after every value: they belong to the rows after the sought one.
    auto bNullAfter = [&](size_t n) {
        const stDiffColumn& stColumn = m_stTable.Column(stItem.asColumns[n]);
        return stColumn.bNullable && !(stItem.bUnique && !stColumn.bNullable);
    };
    if (nSegment == 1) {
        std::vector<std::string> as;
        for (size_t n = 0; n <= nLast; n++) as.push_back(_sEqual(stItem.asColumns[n], asValues[n], bPrefix(n)));
        return "(" + sJoin(as, " AND ") + ")";
    }
    const bool bAfter = nSegment == 2;
    std::string s;
    for (size_t n = nLast + 1; n-- > 0;) {
        const std::string& sColumn = stItem.asColumns[n];
        std::string sPart = _sCompare(sColumn, asValues[n], bAfter ? ">" : "<", bAfter && bNullAfter(n) && !bPrefix(n));
        if (bAfter && bPrefix(n)) {
            sPart = "(" + sPart + " AND NOT " + _sEqual(sColumn, asValues[n], true) + ")";
            if (bNullAfter(n)) sPart = "(" + sPart + " OR " + sColumn + " IS NULL)";
        }
        s = n == nLast ? sPart : "(" + sPart + " OR (" + _sEqual(sColumn, asValues[n], false) + " AND " + s + "))";
    }
    return s;
}

std::string CDiffOracle::_sKeyLess(const std::vector<std::string>& asOrder, const Values& aKey, size_t n) const {
    // Ascending order, NULL after every value.
    const std::string& c = asOrder[n];
    const std::string sLess = aKey[n].has_value() ? c + " < " + pgtest::sLiteral(*aKey[n]) : c + " IS NOT NULL";
    if (n + 1 == asOrder.size()) return "(" + sLess + ")";
    const std::string sEqual = aKey[n].has_value() ? c + " = " + pgtest::sLiteral(*aKey[n]) : c + " IS NULL";
    return "(" + sLess + " OR (" + sEqual + " AND " + _sKeyLess(asOrder, aKey, n + 1) + "))";
}

std::string CDiffOracle::_sKeyEqual(const std::vector<std::string>& asOrder, const Values& aKey) const {
    std::vector<std::string> as;
    for (size_t n = 0; n < asOrder.size(); n++)
        as.push_back(aKey[n].has_value() ? asOrder[n] + " = " + pgtest::sLiteral(*aKey[n]) : asOrder[n] + " IS NULL");
    return "(" + sJoin(as, " AND ") + ")";
}

std::string CDiffOracle::_sOrderBy(const std::vector<std::string>& asOrder) const {
    return " ORDER BY " + sJoin(asOrder, ", ");
}

std::string CDiffOracle::_sIdentityWhere(const Values& aIdentity) const {
    const std::vector<std::string> asColumns = m_stTable.asIdentity();
    std::vector<std::string> as;
    for (size_t n = 0; n < asColumns.size(); n++)
        as.push_back(asColumns[n] + " IS NOT DISTINCT FROM " + sLiteralOrNull(aIdentity[n]));
    const std::string s = sJoin(as, " AND ");
    // Twin rows of a keyless table are interchangeable: one of them.
    if (m_stTable.bKeyless) return "ctid = (SELECT ctid FROM " + m_stTable.sMirror() + " WHERE " + s + " LIMIT 1)";
    return s;
}

stDiffAnswer CDiffOracle::_Failure(const stDiffAnswer& stActual, const std::string& sCode,
                                   std::vector<std::string> asRead) {
    stDiffAnswer st;
    st.bFailed = true;
    st.sError = "error " + sCode + ": as documented";
    st.asRows = std::move(asRead);
    if (stActual.bFailed && stActual.sError.find("error " + sCode + ":") == std::string::npos) {
        st.bFailed = false;
        st.asRows = {"(a failure with error " + sCode + ")"};
    }
    return st;
}

bool CDiffOracle::_bTooLongForKey(const std::string& sItem, const std::vector<std::string>& asValues) const {
    const stDiffItem* pstItem = m_stTable.pItem(sItem);
    if (pstItem == nullptr || pstItem->asColumns.size() < 2) return false;
    for (size_t n = 0; n < asValues.size() && n < pstItem->asColumns.size(); n++) {
        if (m_stTable.Column(pstItem->asColumns[n]).eKind != EColumn::Text) continue;
        size_t nChars = 0;
        for (char c : asValues[n]) nChars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (nChars > 255) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------- reads

bool CDiffOracle::_bQuery(const std::string& sSQL, Rows* paRows) {
    return m_pclSession->bQuery(sSQL, paRows);
}

long CDiffOracle::_nScalar(const std::string& sSQL) {
    Rows a;
    if (!_bQuery(sSQL, &a) || a.empty() || !a[0][0].has_value()) return 0;
    return std::stol(*a[0][0]);
}

std::vector<CDiffOracle::stRow> CDiffOracle::_aRows(const std::string& sPredicate, long nOffset, long nLimit) {
    const stDiffItem& stItem = *m_stTable.pItem(m_stCursor.sItem);
    const std::vector<std::string> asOrder = m_stTable.asOrder(stItem);
    const std::vector<std::string> asIdentity = m_stTable.asIdentity();
    const std::string sUnheld = m_stTable.sUnheldCondition();
    Rows a;
    _bQuery("SELECT " + _sPrintExpression() + ", (" + (sUnheld.empty() ? "false" : sUnheld) + ")::int, " +
                _sTextList(asOrder) + ", " + _sTextList(asIdentity) + " FROM " + m_stTable.sMirror() + " WHERE " +
                sPredicate + _sOrderBy(asOrder) + " OFFSET " + std::to_string(nOffset) + " LIMIT " +
                std::to_string(nLimit),
            &a);
    std::vector<stRow> aRows;
    for (const auto& aFields : a) {
        stRow st;
        st.sPrinted = aFields[0].value_or("");
        st.bUnheld = aFields[1].value_or("0") == "1";
        st.aKey.assign(aFields.begin() + 2, aFields.begin() + 2 + static_cast<long>(asOrder.size()));
        st.aIdentity.assign(aFields.begin() + 2 + static_cast<long>(asOrder.size()), aFields.end());
        aRows.push_back(st);
    }
    return aRows;
}

void CDiffOracle::_SetOn(const stRow& st, const std::string& sPredicate, long nIndex) {
    m_stCursor.bAt = true;
    m_stCursor.bOnRow = true;
    m_stCursor.nLeftAtDepth = -1;
    m_stCursor.aKey = st.aKey;
    m_stCursor.aIdentity = st.aIdentity;
    m_stCursor.sPrinted = st.sPrinted;
    m_stCursor.nPassed = 1;
    if (m_stTable.bKeyless) {
        const std::vector<std::string> asOrder = m_stTable.asOrder(*m_stTable.pItem(m_stCursor.sItem));
        m_stCursor.nPassed = nIndex -
                             _nScalar("SELECT count(*) FROM " + m_stTable.sMirror() + " WHERE " + sPredicate + " AND " +
                                      _sKeyLess(asOrder, st.aKey)) +
                             1;
    }
}

std::vector<std::string> CDiffOracle::_asRead(bool bForward, long nCount, bool* pbEndOfFile, bool* pbUnheld) {
    *pbEndOfFile = false;
    if (pbUnheld != nullptr) *pbUnheld = false;
    std::vector<std::string> asRead;
    const std::vector<std::string> asOrder = m_stTable.asOrder(*m_stTable.pItem(m_stCursor.sItem));
    stCursor stLastGood = m_stCursor;
    while (static_cast<long>(asRead.size()) < nCount) {
        const std::string sPredicate =
            "(" + _sFilterPredicate(m_stCursor.sItem) + " AND " + _sSegmentPredicate(m_stCursor.nSegment) + ")";
        const std::string sFrom = "SELECT count(*) FROM " + m_stTable.sMirror() + " WHERE " + sPredicate;
        long nStart = 0;
        if (!m_stCursor.bAt) {
            nStart = bForward ? 0 : _nScalar(sFrom) - 1;
        } else {
            const long nLess = _nScalar(sFrom + " AND " + _sKeyLess(asOrder, m_stCursor.aKey));
            const long nTies = _nScalar(sFrom + " AND " + _sKeyEqual(asOrder, m_stCursor.aKey));
            const long nPassed = std::min(m_stCursor.nPassed, nTies);
            if (_bPastItemValue()) {
                // The place is the item's values alone: the rows of those values are passed,
                // going on as going back.
                const std::vector<std::string>& asItem = m_stTable.pItem(m_stCursor.sItem)->asColumns;
                const Values aItemKey(m_stCursor.aKey.begin(),
                                      m_stCursor.aKey.begin() + static_cast<long>(asItem.size()));
                const long nItemLess = _nScalar(sFrom + " AND " + _sKeyLess(asItem, aItemKey));
                nStart =
                    bForward ? nItemLess + _nScalar(sFrom + " AND " + _sKeyEqual(asItem, aItemKey)) : nItemLess - 1;
            } else if (m_stCursor.bOnRow && nPassed >= 1 && nPassed == m_stCursor.nPassed) {
                const long nCurrent = nLess + nPassed - 1;
                nStart = bForward ? nCurrent + 1 : nCurrent - 1;
            } else {
                // Between rows: after the ties passed.
                nStart = bForward ? nLess + nPassed : nLess + nPassed - 1;
            }
        }
        const long nWanted = nCount - static_cast<long>(asRead.size());
        std::vector<stRow> aRows;
        long nFirstIndex = nStart;
        if (bForward) {
            aRows = _aRows(sPredicate, nStart, nWanted);
        } else if (nStart >= 0) {
            nFirstIndex = std::max(0L, nStart - nWanted + 1);
            aRows = _aRows(sPredicate, nFirstIndex, nStart - nFirstIndex + 1);
            std::reverse(aRows.begin(), aRows.end());
        }
        // A row the host cannot hold ends the read there: the rows before it were read, and the
        // browse stays on the last of them (or where it stood).
        bool bUnheld = false;
        for (size_t k = 0; k < aRows.size(); k++)
            if (aRows[k].bUnheld) {
                bUnheld = true;
                if (!bForward) nFirstIndex += static_cast<long>(aRows.size() - k);
                aRows.resize(k);
                break;
            }
        if (!aRows.empty()) {
            for (const stRow& st : aRows) asRead.push_back(st.sPrinted);
            const long nIndex = bForward ? nStart + static_cast<long>(aRows.size()) - 1 : nFirstIndex;
            const bool bSameTwins = m_stCursor.bAt && m_stCursor.aKey == aRows.back().aKey &&
                                    (aRows.size() == 1 || aRows.front().aKey == aRows.back().aKey);
            const bool bFromEnd = bSameTwins ? m_stCursor.bFromEnd : !bForward;
            _SetOn(aRows.back(), sPredicate, nIndex);
            m_stCursor.bFromEnd = bFromEnd;
            stLastGood = m_stCursor;
        }
        if (bUnheld) {
            if (pbUnheld != nullptr) *pbUnheld = true;
            m_stCursor = stLastGood;
            break;
        }
        if (static_cast<long>(asRead.size()) >= nCount) break;
        // The rows of this part are over: a seek goes on with the next part, or the file ends.
        const int n = m_stCursor.nSegment;
        const int nNext = n == 1 ? (bForward ? 2 : 3) : (n == 2 && !bForward) || (n == 3 && bForward) ? 1 : 0;
        if (nNext == 0) {
            *pbEndOfFile = true;
            m_stCursor = stLastGood;
            break;
        }
        m_stCursor.nSegment = nNext;
        m_stCursor.bAt = false;
        m_stCursor.bOnRow = false;
    }
    return asRead;
}

void CDiffOracle::_LeaveRow(const Values& aIdentity, bool bKeyChanged) {
    // The browse's row left its place: the browse stands just before where it was.
    if (!bKeyChanged || !m_stCursor.bAt || !m_stCursor.bOnRow || m_stCursor.aIdentity != aIdentity) return;
    m_stCursor.bOnRow = false;
    m_stCursor.nPassed = std::max(0L, m_stCursor.nPassed - 1);
    m_stCursor.nLeftAtDepth = m_nDepth > 0 ? m_nDepth : -1;
    if (m_stTable.bKeyless && m_nDepth > 0)
        m_aTwinGaps.push_back(stTwinGap{aIdentity, m_stCursor.nPassed, m_nDepth, Values(), m_stCursor.sItem});
}

bool CDiffOracle::_bPastItemValue() const {
    // A child's row may hold a key of its parent's rows: the key tells rows apart in one table.
    if (!m_stCursor.bAt || m_stCursor.bOnRow || m_stTable.bChildRows || m_setUniqueItems.count(m_stCursor.sItem) == 0)
        return false;
    const size_t nColumns = m_stTable.pItem(m_stCursor.sItem)->asColumns.size();
    if (m_stCursor.aKey.size() < nColumns) return false;
    return std::all_of(m_stCursor.aKey.begin(), m_stCursor.aKey.begin() + static_cast<long>(nColumns),
                       [](const std::optional<std::string>& o) { return o.has_value(); });
}

void CDiffOracle::_Invalidate(const Values& aIdentity) {
    for (auto& [sName, st] : m_mapPositions)
        if (st.aIdentity == aIdentity) st.bValid = false;
}

void CDiffOracle::_PositionRowWritten(const Values& aIdentity, bool bDeleted) {
    for (auto& [sName, st] : m_mapPositions) {
        if (st.aIdentity != aIdentity) continue;
        st.bValid = false;
        st.bHostWrote = true;
        if (!bPositionsFollowRows()) continue;
        st.bGone = bDeleted;
        st.bRestorable = st.bRestorable || m_nDepth > 0;
    }
}

void CDiffOracle::_PositionRowMade(const Values& aIdentity) {
    for (auto& [sName, st] : m_mapPositions) {
        if (st.aIdentity != aIdentity) continue;
        st.bValid = false;
        st.bGone = false;
        st.bRestorable = false;
    }
}

std::string CDiffOracle::_sUnheldReturned() const {
    const std::string s = m_stTable.sUnheldCondition();
    return s.empty() ? "" : ", (" + s + ")::int";
}

bool CDiffOracle::_bExecMirror(const std::string& sSQL, Rows* paRows, std::string* psError, bool bUnheldLast) {
    // A write of the mirror that the server refuses changes nothing, in a transaction or not; nor
    // does one whose row the host cannot read back (it cannot tell what was stored).
    const bool bOwn = m_nDepth == 0;
    m_pclSession->bExec(bOwn ? "BEGIN" : "SAVEPOINT dx_write");
    bool bOk = m_pclSession->bQuery(sSQL, paRows);
    if (!bOk) *psError = m_pclSession->sError();
    if (bOk && bUnheldLast) {
        bool bUnheld = false;
        for (auto& aRow : *paRows) {
            if (aRow.empty()) continue;
            bUnheld = bUnheld || aRow.back().value_or("0") == "1";
            aRow.pop_back();
        }
        if (bUnheld) {
            bOk = false;
            *psError = "error 53: the row written holds a value the host cannot hold";
        }
    }
    if (!bOk) {
        m_pclSession->bExec(bOwn ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT dx_write");
    } else {
        m_pclSession->bExec(bOwn ? "COMMIT" : "RELEASE SAVEPOINT dx_write");
    }
    return bOk;
}

CDiffOracle::Values CDiffOracle::_aIdentityFromPrinted(const std::string& sPrinted) const {
    const std::vector<std::string> asField = asFields(sPrinted);
    Values a;
    for (const std::string& sColumn : m_stTable.asIdentity()) {
        if (sColumn == stDiffTable::sChildMarker()) {
            a.push_back(_oChildMarker(a, sPrinted));
            continue;
        }
        const int n = m_stTable.nColumn(sColumn);
        if (n < 0 || static_cast<size_t>(n) >= asField.size() || asField[static_cast<size_t>(n)] == NULL_TEXT)
            a.push_back(std::nullopt);
        else
            a.push_back(asField[static_cast<size_t>(n)]);
    }
    return a;
}

std::optional<std::string> CDiffOracle::_oChildMarker(const Values& aKey, const std::string& sPrinted) const {
    // The row of the key, where one holds it; else the one printed so (a row the host read before
    // another client changed it prints as it was: the parent's is taken then).
    const std::vector<std::string> asIdentity = m_stTable.asIdentity();
    std::vector<std::string> as;
    for (size_t n = 0; n < aKey.size() && n < asIdentity.size(); n++)
        as.push_back(asIdentity[n] + " IS NOT DISTINCT FROM " + sLiteralOrNull(aKey[n]));
    if (as.empty()) return std::nullopt;
    Rows a;
    m_pclSession->bQuery("SELECT " + stDiffTable::sChildMarker() + "::text FROM " + m_stTable.sMirror() + " WHERE " +
                             sJoin(as, " AND ") + " ORDER BY (" + _sPrintExpression() +
                             ") = " + pgtest::sLiteral(sPrinted) + " DESC, tableoid LIMIT 1",
                         &a);
    if (a.empty()) return std::nullopt;
    return a[0][0];
}

// ---------------------------------------------------------------------------------- set-up

bool CDiffOracle::bSetUp(int nRows, int nSeedParameter, std::string* psError) {
    std::vector<std::string> as = {"SET client_min_messages = warning", g_sDiffWordFunction()};
    for (const std::string& sName : {m_stTable.sReal(), m_stTable.sMirror()}) {
        for (const std::string& s : m_stTable.asDrop) as.push_back(g_sDiffInstantiate(s, sName, nRows, nSeedParameter));
        for (const std::string& s : m_stTable.asCreate)
            as.push_back(g_sDiffInstantiate(s, sName, nRows, nSeedParameter));
        for (const std::string& s : m_stTable.asFill) as.push_back(g_sDiffInstantiate(s, sName, nRows, nSeedParameter));
    }
    for (const std::string& s : as) {
        if (!m_pclSession->bExec(s)) {
            *psError = s + ": " + m_pclSession->sError();
            return false;
        }
    }
    // What the driver reads of the table it opens: the items a unique index orders, in the same
    // order of columns.
    m_setUniqueItems.clear();
    for (const stDiffItem& stItem : m_stTable.aItems) {
        std::vector<std::string> asNames;
        for (const std::string& sColumn : stItem.asColumns) asNames.push_back(pgtest::sLiteral(g_sHostName(sColumn)));
        if (_nScalar(
                "SELECT count(*) FROM pg_index i WHERE i.indrelid = to_regclass(" +
                pgtest::sLiteral(m_stTable.sReal()) +
                ") AND i.indisunique AND i.indpred IS NULL AND i.indexprs IS NULL AND (SELECT "
                "array_agg(a.attname::text ORDER BY k.n) FROM unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, "
                "n) JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum) = ARRAY[" +
                sJoin(asNames, ", ") + "]::text[]") > 0)
            m_setUniqueItems.insert(stItem.sName);
    }
    m_stCursor = stCursor();
    m_oFilter.reset();
    m_mapPositions.clear();
    m_setCountItems.clear();
    m_mapOtherCounts.clear();
    m_oCurrent.reset();
    m_bCurrentAdded = false;
    m_aTwinGaps.clear();
    m_aTwinsWritten.clear();
    m_oRecordPrinted.reset();
    m_bMovedSinceBrowse = false;
    m_nDepth = 0;
    m_bInPhase = false;
    m_oAhead.reset();
    return true;
}

void CDiffOracle::Finish() {
    if (m_nDepth > 0) m_pclSession->bExec("ROLLBACK");
    m_nDepth = 0;
}

// ---------------------------------------------------------------------------------- the generator's questions

bool CDiffOracle::bOnPlainRow() const {
    return m_stCursor.bStarted && m_stCursor.nSegment == 0 && m_stCursor.bAt && m_stCursor.bOnRow &&
           m_oCurrent.has_value() && *m_oCurrent == m_stCursor.aIdentity;
}

std::optional<std::vector<std::string>> CDiffOracle::oPhaseCurrent() const {
    if (!m_oPhaseCurrent.has_value()) return std::nullopt;
    std::vector<std::string> as;
    for (const auto& o : *m_oPhaseCurrent) as.push_back(o.value_or(""));
    return as;
}

std::vector<std::string> CDiffOracle::asValidPositions() const {
    std::vector<std::string> as;
    for (const auto& [sName, st] : m_mapPositions)
        if (st.bValid || st.bGone) as.push_back(sName);
    return as;
}

std::optional<std::string> CDiffOracle::oFilterItem() const {
    if (!m_oFilter.has_value()) return std::nullopt;
    return m_oFilter->sItem;
}

long CDiffOracle::nRows() {
    return _nScalar("SELECT count(*) FROM " + m_stTable.sMirror());
}

std::vector<std::optional<std::string>> CDiffOracle::aRowValues(const stDiffItem& stItem, long nOffset, bool bOwnRows) {
    // The host's texts of every column of the row (the print expression, split); with bOwnRows,
    // among the table's own rows, not its child's.
    Rows a;
    _bQuery("SELECT " + _sPrintExpression() + " FROM " + (bOwnRows ? "ONLY " : "") + m_stTable.sMirror() +
                _sOrderBy(m_stTable.asOrder(stItem)) + " OFFSET " + std::to_string(nOffset) + " LIMIT 1",
            &a);
    std::vector<std::optional<std::string>> aValues;
    if (a.empty()) return aValues;
    for (const std::string& s : asFields(a[0][0].value_or(""))) {
        if (s == NULL_TEXT)
            aValues.push_back(std::nullopt);
        else
            aValues.push_back(s);
    }
    return aValues;
}

std::vector<std::vector<std::string>> CDiffOracle::aOtherIdentities(long nMax) {
    Rows a;
    _bQuery("SELECT " + _sTextList(m_stTable.asIdentity()) + " FROM " + m_stTable.sMirror() +
                _sOrderBy(m_stTable.asIdentity()) + " LIMIT " + std::to_string(nMax),
            &a);
    std::vector<std::vector<std::string>> aResult;
    for (const auto& aRow : a) {
        Values aIdentity(aRow.begin(), aRow.end());
        if (m_oPhaseCurrent.has_value() && aIdentity == *m_oPhaseCurrent) continue;
        std::vector<std::string> as;
        for (const auto& o : aRow) as.push_back(o.value_or(""));
        aResult.push_back(as);
    }
    return aResult;
}

// ---------------------------------------------------------------------------------- operations

bool CDiffOracle::bApplicable(const stDiffOperation& st) const {
    // Among blocks ahead the host reads the browse on and does nothing else.
    if (m_oAhead.has_value() && st.eOp != EOp::Next && st.eOp != EOp::Other && st.eOp != EOp::AheadEnd &&
        !(st.eOp == EOp::First && !m_oAhead->bStarted && st.sItem == m_oAhead->sItem))
        return false;
    switch (st.eOp) {
        case EOp::Next:
        case EOp::Previous:
            if (m_bInPhase) return !m_sPhaseItem.empty() && m_sPhaseItem == st.sItem;
            if (m_oAhead.has_value())
                return st.eOp == EOp::Next && m_oAhead->bStarted && !m_oAhead->bEnded && m_oAhead->sItem == st.sItem;
            return m_stCursor.bStarted && m_stCursor.sItem == st.sItem;
        case EOp::Modify:
            // As the generator draws them: along a browse, no column that only orders the rows of
            // one value of its item is written (the row would come where the block it was read in
            // puts it, which no rule of the model tells), though a shortened sequence may hold one
            // drawn along another browse.
            if (m_stCursor.bStarted) {
                const stDiffItem& stItem = *m_stTable.pItem(m_stCursor.sItem);
                for (const auto& [sColumn, oValue] : st.aAssignments)
                    if (std::find(m_stTable.asTieBreak.begin(), m_stTable.asTieBreak.end(), sColumn) !=
                            m_stTable.asTieBreak.end() &&
                        std::find(stItem.asColumns.begin(), stItem.asColumns.end(), sColumn) == stItem.asColumns.end())
                        return false;
            }
            return m_bInPhase ? m_oPhaseCurrent.has_value() : m_oCurrent.has_value();
        case EOp::Delete:
            return m_bInPhase ? m_oPhaseCurrent.has_value() : m_oCurrent.has_value();
        case EOp::Commit:
        case EOp::Rollback:
            return m_nDepth > 0;
        case EOp::SavePosition:
            return bOnPlainRow() && m_stCursor.sItem == st.sItem;
        case EOp::ReturnPosition: {
            auto it = m_mapPositions.find(st.sName);
            return it != m_mapPositions.end() && (it->second.bValid || it->second.bGone);
        }
        case EOp::PhaseStart:
            return !m_bInPhase && m_nDepth == 0 && !m_oFilter.has_value();
        case EOp::PhaseEnd:
            return m_bInPhase;
        case EOp::AheadStart:
            return !m_bInPhase && !m_oAhead.has_value() && m_nDepth == 0 && !m_oFilter.has_value() &&
                   m_nBlockRows >= 0 && !sAheadItem().empty();
        case EOp::AheadEnd:
            return m_oAhead.has_value();
        case EOp::Other:
            // Inside the host's transaction: a write of rows, committed at once (the table stored
            // anew or a column's type changed would wait for the host's locks; twins of a keyless
            // table are told apart by the transaction's own rules).
            return m_nDepth == 0 || (!m_stTable.bKeyless && !m_bInPhase && !m_oAhead.has_value() &&
                                     st.sSQL != m_stTable.sVacuum && st.sSQL.rfind("ALTER TABLE ", 0) != 0);
        default:
            return true;
    }
}

stDiffAnswer CDiffOracle::Expect(const stDiffOperation& st, const stDiffAnswer& stActual) {
    std::string sPositionItem;
    if (st.eOp == EOp::ReturnPosition) {
        const auto it = m_mapPositions.find(st.sName);
        if (it != m_mapPositions.end()) sPositionItem = it->second.stAt.sItem;
    }
    const stDiffAnswer stExpected = _Expect(st, stActual);
    _FollowRecord(st, stExpected);
    _FollowCountedBrowse(st, stExpected, sPositionItem);
    if (st.eOp != EOp::Other) m_bLastFailed = stExpected.bFailed;
    return stExpected;
}

void CDiffOracle::_FollowRecord(const stDiffOperation& st, const stDiffAnswer& stExpected) {
    switch (st.eOp) {
        case EOp::First:
        case EOp::Last:
        case EOp::Next:
        case EOp::Previous:
        case EOp::Seek:
        case EOp::SeekPrefix:
        case EOp::ReturnPosition:
        case EOp::Add:
            // A return to a row gone leaves the record as it was.
            if (st.eOp == EOp::ReturnPosition && stExpected.bFailed) break;
            // A refused add stores nothing and leaves the record as read before it: a modify
            // starts again from that row.
            if (st.eOp == EOp::Add && stExpected.bFailed) break;
            // A read that met a row the host cannot hold: the record is the last row read before it.
            if (st.eOp != EOp::Add && stExpected.bFailed) {
                if (!stExpected.asRows.empty()) m_oRecordPrinted = stExpected.asRows.back();
                break;
            }
            if (stExpected.bFailed || stExpected.bEndOfFile || stExpected.asRows.empty())
                m_oRecordPrinted.reset();
            else
                m_oRecordPrinted = stExpected.asRows.back();
            break;
        case EOp::Modify:
            // A refused modify leaves the record as it was read; the items it set are held apart.
            if (!stExpected.bFailed && !stExpected.asRows.empty()) m_oRecordPrinted = stExpected.asRows.back();
            break;
        case EOp::Delete:
        case EOp::PhaseStart:
        case EOp::PhaseEnd:
        case EOp::AheadStart:
        case EOp::AheadEnd:
            m_oRecordPrinted.reset();
            break;
        default:
            break;
    }
}

void CDiffOracle::_FollowCountedBrowse(const stDiffOperation& st, const stDiffAnswer& stExpected,
                                       const std::string& sPositionItem) {
    // A seek's or a filter's value refused before anything was sent may leave the driver on the
    // browse it had.
    const bool bRefused = stExpected.bFailed && stExpected.sError.rfind("error 88:", 0) == 0;
    switch (st.eOp) {
        case EOp::First:
        case EOp::Last:
        case EOp::Seek:
        case EOp::SeekPrefix:
            if (bRefused) {
                m_setCountItems.insert(st.sItem);
                break;
            }
            // The browse selects its rows afresh.
            m_mapOtherCounts[st.sItem].clear();
            m_setCountItems = {st.sItem};
            break;
        case EOp::Next:
        case EOp::Previous:
            m_setCountItems = {st.sItem};
            break;
        case EOp::Filter:
            if (bRefused)
                m_setCountItems.insert(st.sItem);
            else
                m_setCountItems = {st.sItem};
            break;
        case EOp::ReturnPosition:
            // A return refused for its row gone leaves the browse as it was.
            if (sPositionItem.empty()) break;
            if (stExpected.bFailed)
                m_setCountItems.insert(sPositionItem);
            else
                m_setCountItems = {sPositionItem};
            break;
        default:
            break;
    }
}

std::vector<std::pair<std::string, std::optional<std::string>>> CDiffOracle::_aChanged(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& aHeld) {
    if (!m_oRecordPrinted.has_value()) return aHeld;
    const std::vector<std::string> asField = asFields(*m_oRecordPrinted);
    std::vector<std::pair<std::string, std::optional<std::string>>> aChanged;
    for (const auto& stItem : aHeld) {
        const stDiffColumn& stColumn = m_stTable.Column(stItem.first);
        const int n = m_stTable.nColumn(stItem.first);
        if (n < 0 || static_cast<size_t>(n) >= asField.size()) {
            aChanged.push_back(stItem);
            continue;
        }
        const std::string& sRead = asField[static_cast<size_t>(n)];
        // The host keeps a char(n) as the server wrote it, padded to its length, and tells a change
        // by the text it holds: '' set over a blank read is a change, though the server finds the
        // two equal. Its texts are compared as texts, the padding with them.
        const std::string sType = stColumn.sSqlType.rfind("char(", 0) == 0 ? "text" : stColumn.sSqlType;
        auto value = [&](const std::optional<std::string>& o) {
            return o.has_value() ? "(" + _sHostValue(stItem.first, *o, false) + ")::" + sType : "NULL::" + sType;
        };
        const std::optional<std::string> oRead = sRead == NULL_TEXT ? std::nullopt : std::optional<std::string>(sRead);
        // A value its column cannot hold is refused where it is compared: inside a transaction, the
        // refusal is undone so that the mirror's transaction goes on.
        const bool bLevel = m_nDepth > 0;
        if (bLevel) m_pclSession->bExec("SAVEPOINT dx_compare");
        Rows a;
        const bool bCompared =
            _bQuery("SELECT (" + value(stItem.second) + " IS NOT DISTINCT FROM " + value(oRead) + ")::int", &a);
        if (bLevel)
            m_pclSession->bExec(bCompared ? "RELEASE SAVEPOINT dx_compare"
                                          : "ROLLBACK TO SAVEPOINT dx_compare; RELEASE SAVEPOINT dx_compare");
        if (bCompared && !a.empty() && a[0][0].value_or("") == "1") continue;
        aChanged.push_back(stItem);
    }
    return aChanged;
}

stDiffAnswer CDiffOracle::_Expect(const stDiffOperation& st, const stDiffAnswer& stActual) {
    // A read, a seek or a position taken back makes the browse's row the host's record again.
    if (st.eOp != EOp::Modify && st.eOp != EOp::Delete && st.eOp != EOp::Other && st.eOp != EOp::Count &&
        st.eOp != EOp::Filter && st.eOp != EOp::Unfilter && st.eOp != EOp::Begin && st.eOp != EOp::Commit &&
        st.eOp != EOp::SavePosition)
        m_bCurrentAdded = false;
    switch (st.eOp) {
        case EOp::First:
        case EOp::Last:
        case EOp::Next:
        case EOp::Previous:
            return _ExpectBrowse(st, stActual);
        case EOp::Seek:
        case EOp::SeekPrefix:
            return _ExpectSeek(st, stActual);
        case EOp::Filter:
        case EOp::Unfilter:
            return _ExpectFilter(st, stActual);
        case EOp::Count:
            return _ExpectCount(stActual);
        case EOp::Add:
            return _ExpectAdd(st, stActual);
        case EOp::Modify:
        case EOp::Delete:
            return _ExpectChange(st, stActual);
        case EOp::Begin:
        case EOp::Commit:
        case EOp::Rollback:
            return _ExpectTransaction(st);
        case EOp::SavePosition:
        case EOp::ReturnPosition:
            return _ExpectPosition(st, stActual);
        case EOp::Other:
            return _ExpectOther(st);
        case EOp::PhaseStart:
        case EOp::PhaseEnd:
            return _ExpectPhase(st);
        case EOp::AheadStart:
        case EOp::AheadEnd:
            return _ExpectAhead(st);
    }
    return stDiffAnswer();
}

// First, last, next and previous.
stDiffAnswer CDiffOracle::_ExpectBrowse(const stDiffOperation& st, const stDiffAnswer& stActual) {
    stDiffAnswer stExpected;
    if (m_oAhead.has_value()) return _ExpectAheadRead(st, stActual);
    if (m_bInPhase) {
        // The rule of the phase is checked at its end on what was read.
        stExpected = stActual;
        stExpected.bFailed = false;
        if (m_sPhaseItem.empty()) {
            m_sPhaseItem = st.sItem;
            m_bPhaseFromFirst = st.eOp == EOp::First;
        }
        for (const std::string& s : stActual.asRows) {
            m_aPhaseRead.push_back(_aIdentityFromPrinted(s));
            m_oPhaseCurrent = m_aPhaseRead.back();
            m_sPhasePrinted = s;
        }
        if (stActual.bEndOfFile) {
            m_oPhaseCurrent.reset();
            m_sPhasePrinted.clear();
            m_bPhaseToEnd = true;
        }
        return stExpected;
    }
    const stCursor stBefore = m_stCursor;
    const bool bMovedBefore = m_bMovedSinceBrowse;
    if (st.eOp == EOp::First || st.eOp == EOp::Last) {
        m_stCursor = stCursor();
        m_stCursor.bStarted = true;
        m_stCursor.sItem = st.sItem;
        m_bMovedSinceBrowse = false;
    }
    const bool bForward = st.eOp == EOp::First || st.eOp == EOp::Next;
    bool bUnheld = false;
    stExpected.asRows = _asRead(bForward, st.eOp == EOp::First || st.eOp == EOp::Last ? 1 : st.nCount,
                                &stExpected.bEndOfFile, &bUnheld);
    if (bUnheld) {
        // The record and the browse are on the last row read, or where they stood before: out of
        // the file at the end they met, or on the row read before, which a first or a last that
        // opened the browse afresh leaves along the whole item (the part of a seek it stood in is
        // over).
        if (stExpected.asRows.empty()) {
            m_stCursor = stBefore;
            m_bMovedSinceBrowse = bMovedBefore;
            if ((st.eOp == EOp::First || st.eOp == EOp::Last) && stBefore.bAt && stBefore.sItem == st.sItem)
                m_stCursor.nSegment = 0;
        } else {
            m_oCurrent = m_stCursor.aIdentity;
        }
        return _Failure(stActual, "53", stExpected.asRows);
    }
    if (stExpected.bEndOfFile)
        m_oCurrent.reset();
    else if (!stExpected.asRows.empty())
        m_oCurrent = m_stCursor.aIdentity;
    return stExpected;
}

// A seek of whole values or of a start.
stDiffAnswer CDiffOracle::_ExpectSeek(const stDiffOperation& st, const stDiffAnswer& stActual) {
    stDiffAnswer stExpected;
    const stDiffItem& stItem = *m_stTable.pItem(st.sItem);
    // Refused before anything is sent: the record, the browse and the filter stay.
    if (_bTooLongForKey(st.sItem, st.asValues)) return _Failure(stActual, "88");
    const stCursor stBefore = m_stCursor;
    const bool bMovedBefore = m_bMovedSinceBrowse;
    m_stCursor = stCursor();
    m_stCursor.bStarted = true;
    m_stCursor.sItem = st.sItem;
    m_stCursor.nSegment = 1;
    m_bMovedSinceBrowse = false;
    m_stCursor.asSought = st.asValues;
    m_stCursor.bGeneric = st.eOp == EOp::SeekPrefix || st.asValues.size() < stItem.asColumns.size();
    bool bEnd = false, bUnheld = false;
    const std::vector<std::string> as = _asRead(true, 1, &bEnd, &bUnheld);
    if (bUnheld) {
        // The row found, or the one after the value sought, cannot be read: the record is the one
        // read before the seek, and the browse stands where it stood: on the row read before,
        // along the whole item (the part of a seek it stood in is over), or out of the file.
        m_stCursor = stBefore;
        m_bMovedSinceBrowse = bMovedBefore;
        if (stBefore.bAt && stBefore.sItem == st.sItem) m_stCursor.nSegment = 0;
        return _Failure(stActual, "53");
    }
    if (!as.empty() && m_stCursor.nSegment == 1) {
        stExpected.asRows = as;
        m_oCurrent = m_stCursor.aIdentity;
    } else {
        stExpected.bNotFound = true;
        m_oCurrent.reset();
    }
    return stExpected;
}

// A filter set or taken off.
stDiffAnswer CDiffOracle::_ExpectFilter(const stDiffOperation& st, const stDiffAnswer& stActual) {
    stDiffAnswer stExpected;
    // A bound refused before anything is sent: the filter in force, the browse and the positions
    // stay as they were.
    if (st.eOp == EOp::Filter && (_bTooLongForKey(st.sItem, st.asLow) || _bTooLongForKey(st.sItem, st.asHigh)))
        return _Failure(stActual, "88");
    if (st.eOp == EOp::Filter)
        m_oFilter = stFilter{st.sItem, st.asLow, st.asHigh};
    else if (m_oFilter.has_value() && m_oFilter->sItem == st.sItem)
        m_oFilter.reset();
    // Reading goes on from a first, last or seek.
    if (m_stCursor.sItem == st.sItem || st.eOp == EOp::Filter) m_stCursor.bStarted = false;
    for (auto& [sName, stPosition] : m_mapPositions) {
        stPosition.bValid = false;
        stPosition.bRestorable = false;
    }
    return stExpected;
}

// A count of the rows: the table's, or the rows a browse holds as it selected them, every write of
// the host's own counted.
stDiffAnswer CDiffOracle::_ExpectCount(const stDiffAnswer& stActual) {
    stDiffAnswer stExpected;
    const long nTable = nRows();
    stExpected.nCount = nTable;
    if (stActual.bFailed || !stActual.nCount.has_value()) return stExpected;
    for (const std::string& sItem : m_setCountItems) {
        const auto it = m_mapOtherCounts.find(sItem);
        if (it == m_mapOtherCounts.end()) continue;
        // The browse may have selected its rows again since (after a write of the host's, a
        // rollback): any of the other client's writes since it last read from an end may be in it.
        long nSince = 0;
        for (auto itChange = it->second.rbegin(); itChange != it->second.rend(); ++itChange) {
            nSince += *itChange;
            if (*stActual.nCount == nTable - nSince) stExpected.nCount = stActual.nCount;
        }
    }
    return stExpected;
}

// An add: what the host added, as the server stores it.
stDiffAnswer CDiffOracle::_ExpectAdd(const stDiffOperation& st, const stDiffAnswer& stActual) {
    stDiffAnswer stExpected;
    const std::string sMirror = m_stTable.sMirror();
    std::vector<std::string> asColumns, asValues;
    for (const auto& [sColumn, oValue] : st.aAssignments) {
        asColumns.push_back(sColumn);
        asValues.push_back(oValue.has_value() ? _sHostValue(sColumn, *oValue, false) : "NULL");
    }
    // The identifier the server gave the host's row; when the host's add failed, one that
    // no row has, to tell whether the server takes the row.
    bool bOverriding = false;
    if (!m_stTable.sIdentity.empty()) {
        const int n = m_stTable.nColumn(m_stTable.sIdentity);
        std::string sValue;
        const std::vector<std::string> asField =
            !stActual.bFailed && !stActual.asRows.empty() ? asFields(stActual.asRows[0]) : std::vector<std::string>();
        if (static_cast<size_t>(n) < asField.size() && asField[static_cast<size_t>(n)] != NULL_TEXT)
            sValue = pgtest::sLiteral(asField[static_cast<size_t>(n)]);
        else
            sValue = "(SELECT coalesce(max(" + m_stTable.sIdentity + "), 0) + 1000 FROM " + sMirror + ")";
        asColumns.push_back(m_stTable.sIdentity);
        asValues.push_back(sValue);
        bOverriding = m_stTable.sKind == "rich";
    }
    Rows a;
    std::string sError;
    // A record added with no value given holds every column's default.
    const std::string sValues = asColumns.empty() ? " DEFAULT VALUES"
                                                  : " (" + sJoin(asColumns, ", ") + ")" +
                                                        (bOverriding ? " OVERRIDING SYSTEM VALUE" : "") + " VALUES (" +
                                                        sJoin(asValues, ", ") + ")";
    const std::string sSQL = "INSERT INTO " + sMirror + sValues + " RETURNING " + _sPrintExpression() + ", " +
                             _sTextList(m_stTable.asIdentity()) + _sUnheldReturned();
    if (!_bExecMirror(sSQL, &a, &sError, !_sUnheldReturned().empty()) || a.empty()) {
        // A row stored that the host cannot read back: reported failed, nothing stored.
        if (sError.rfind("error 53:", 0) == 0) return _Failure(stActual, "53");
        // Nothing stored; the host's record is the row it read before, which a modify (from the
        // record read, the add's values not kept) or a delete writes.
        stExpected.bFailed = true;
        stExpected.sError = sError;
        return stExpected;
    }
    stExpected.asRows = {a[0][0].value_or("")};
    m_oCurrent = Values(a[0].begin() + 1, a[0].end());
    _PositionRowMade(*m_oCurrent);
    m_bCurrentAdded = true;
    if (m_stTable.bKeyless && m_nDepth > 0) m_aTwinsWritten.emplace_back(*m_oCurrent, m_nDepth);
    return stExpected;
}

// A modify or a delete of the host's record.
stDiffAnswer CDiffOracle::_ExpectChange(const stDiffOperation& st, const stDiffAnswer& stActual) {
    stDiffAnswer stExpected;
    const std::string sMirror = m_stTable.sMirror();
    const Values aIdentity = m_bInPhase ? *m_oPhaseCurrent : *m_oCurrent;
    // A modify's record is the record as read with the items it sets, whatever a refused write
    // set before; it sends those whose value differs from the record as read.
    std::vector<std::pair<std::string, std::optional<std::string>>> aWritten;
    for (const auto& stAssignment : st.aAssignments) {
        auto it = std::find_if(aWritten.begin(), aWritten.end(),
                               [&](const auto& stHeld) { return stHeld.first == stAssignment.first; });
        if (it != aWritten.end())
            it->second = stAssignment.second;
        else
            aWritten.push_back(stAssignment);
    }
    const auto aChanged = st.eOp == EOp::Modify ? _aChanged(aWritten) : aWritten;
    // One that changes nothing sends nothing, whatever another client did to the row
    // meanwhile, and the record stays as read.
    if (st.eOp == EOp::Modify && m_oRecordPrinted.has_value() && aChanged.empty()) {
        std::vector<std::string> asRecord = asFields(*m_oRecordPrinted);
        // An item set to a value the server finds equal to the one read (a numeric at another
        // scale) is held as the host set it: nothing is sent, nothing read back.
        const std::vector<std::string> asHeld = !stActual.bFailed && stActual.asRows.size() == 1
                                                    ? asFields(stActual.asRows[0])
                                                    : std::vector<std::string>();
        if (asHeld.size() == asRecord.size()) {
            for (const auto& stItem : aWritten) {
                const int n = m_stTable.nColumn(stItem.first);
                if (n < 0 || static_cast<size_t>(n) >= asRecord.size()) continue;
                const std::string& sHeld = asHeld[static_cast<size_t>(n)];
                if (sHeld == asRecord[static_cast<size_t>(n)] || sHeld == NULL_TEXT) continue;
                if (_aChanged({{stItem.first, sHeld}}).empty()) asRecord[static_cast<size_t>(n)] = sHeld;
            }
        }
        stExpected.asRows = {sJoin(asRecord, "|")};
        return stExpected;
    }
    const std::string sWhere = _sIdentityWhere(aIdentity);
    // A keyless row the driver read before another client stored the table anew is found
    // by its table, version and values when it is no longer where it was: twins of one
    // statement alike in all three leave the write without a row it can tell is its own,
    // and the driver may refuse it (error 13), changing nothing. Which twins alike in values
    // the writes before took is the driver's choice in its table and the mirror's own in the
    // mirror, each by the place of its rows: twins of one statement are counted where the
    // driver reads (its refused write changed nothing there).
    if (m_stTable.bKeyless && m_bMovedSinceBrowse && stActual.bFailed &&
        stActual.sError.find("error 13:") != std::string::npos) {
        std::vector<std::string> asAlike;
        const std::vector<std::string> asColumns = m_stTable.asIdentity();
        for (size_t n = 0; n < asColumns.size(); n++)
            asAlike.push_back(asColumns[n] + " IS NOT DISTINCT FROM " + sLiteralOrNull(aIdentity[n]));
        if (_nScalar("SELECT coalesce(max(c), 0) FROM (SELECT count(*) AS c FROM " + m_stTable.sReal() + " WHERE " +
                     sJoin(asAlike, " AND ") + " GROUP BY xmin) AS t") > 1) {
            stExpected.bFailed = true;
            stExpected.sError = "twins of one statement, moved: the driver cannot tell which one it read";
            m_oCurrent.reset();
            return stExpected;
        }
    }
    // A row designated by the values the host read, which another client changed since
    // (the host may read them from rows the driver fetched before that write): the write
    // would undo the other's change unseen, and is refused.
    if (m_bInPhase && m_stTable.bDesignatedByValues && !m_sPhasePrinted.empty()) {
        Rows aNow;
        _bQuery("SELECT " + _sPrintExpression() + " FROM " + sMirror + " WHERE " + sWhere, &aNow);
        if (!aNow.empty() && aNow[0][0].value_or("") != m_sPhasePrinted) {
            stExpected.bFailed = true;
            stExpected.sError = "another client changed the row since the host read it";
            m_oCurrent.reset();
            m_oPhaseCurrent.reset();
            m_sPhasePrinted.clear();
            return stExpected;
        }
    }
    // The browse's order key of the row before the write, to tell whether it moved.
    Rows aBefore;
    if (m_stCursor.bStarted)
        _bQuery("SELECT " + _sTextList(m_stTable.asOrder(*m_stTable.pItem(m_stCursor.sItem))) + " FROM " + sMirror +
                    " WHERE " + sWhere,
                &aBefore);
    Rows a;
    std::string sError;
    std::string sSQL;
    if (st.eOp == EOp::Modify) {
        std::vector<std::string> asSet;
        for (const auto& [sColumn, oValue] : aChanged)
            asSet.push_back(sColumn + " = " + (oValue.has_value() ? _sHostValue(sColumn, *oValue, false) : "NULL"));
        sSQL = "UPDATE " + sMirror + " SET " + sJoin(asSet, ", ") + " WHERE " + sWhere + " RETURNING " +
               _sPrintExpression() + ", " + _sTextList(m_stTable.asIdentity());
        if (m_stCursor.bStarted) sSQL += ", " + _sTextList(m_stTable.asOrder(*m_stTable.pItem(m_stCursor.sItem)));
        sSQL += _sUnheldReturned();
    } else {
        sSQL = "DELETE FROM " + sMirror + " WHERE " + sWhere + " RETURNING 1";
    }
    // No row: the record is gone (another client deleted it), the write must fail. One the
    // server refused (a key another row holds) leaves the row and the record as read: the next
    // modify starts again from it.
    if (!_bExecMirror(sSQL, &a, &sError, st.eOp == EOp::Modify && !_sUnheldReturned().empty()) || a.empty()) {
        // A row the host cannot read back: the modify is undone and reported failed; the record
        // is the row as read, which the next modify writes.
        if (sError.rfind("error 53:", 0) == 0) return _Failure(stActual, "53");
        stExpected.bFailed = true;
        stExpected.sError = sError.empty() ? "the row is no longer there" : sError;
        if (sError.empty() || m_bInPhase || m_stTable.bKeyless) m_oCurrent.reset();
        return stExpected;
    }
    _PositionRowWritten(aIdentity, st.eOp == EOp::Delete);
    // A row the host added is not the browse's row, though it be a twin of it.
    const bool bBrowseRow = !m_bCurrentAdded;
    if (st.eOp == EOp::Delete) {
        if (bBrowseRow) _LeaveRow(aIdentity, true);
        m_oCurrent.reset();
        return stExpected;
    }
    const size_t nIdentity = m_stTable.asIdentity().size();
    const Values aNewIdentity(a[0].begin() + 1, a[0].begin() + 1 + static_cast<long>(nIdentity));
    const Values aNewKey(a[0].begin() + 1 + static_cast<long>(nIdentity), a[0].end());
    if (aNewIdentity != aIdentity) _PositionRowMade(aNewIdentity);
    if (m_stTable.bKeyless && m_nDepth > 0 && aNewIdentity != aIdentity)
        m_aTwinsWritten.emplace_back(aNewIdentity, m_nDepth);
    // The row keeps its place while the browse item's own value is unchanged, whatever else
    // the write changed.
    const size_t nItemColumns =
        m_stCursor.bStarted ? m_stTable.pItem(m_stCursor.sItem)->asColumns.size() : aNewKey.size();
    const bool bMoved =
        !aBefore.empty() && aBefore[0].size() >= nItemColumns && aNewKey.size() >= nItemColumns &&
        !std::equal(aNewKey.begin(), aNewKey.begin() + static_cast<long>(nItemColumns), aBefore[0].begin());
    // The row the browse stood on, which an earlier write moved away, written back to the
    // very place the browse stands: the browse is on it again, and does not read it twice.
    const bool bBack = bBrowseRow && bMoved && m_stCursor.bStarted && m_stCursor.bAt && !m_stCursor.bOnRow &&
                       m_stCursor.aIdentity == aIdentity && aNewKey == m_stCursor.aKey;
    if (bBrowseRow) _LeaveRow(aIdentity, bMoved);
    if (bBack) {
        m_stCursor.bOnRow = true;
        m_stCursor.nPassed++;
        m_stCursor.nLeftAtDepth = -1;
    }
    if (bBrowseRow && (bBack || !bMoved) && m_stCursor.bOnRow && m_stCursor.aIdentity == aIdentity) {
        // A twin whose other columns changed keeps its place in the browse, but has left its
        // twins all the same: a rollback gives it back to them at that place.
        if (m_stTable.bKeyless && !bBack && m_nDepth > 0 && aNewIdentity != aIdentity)
            m_aTwinGaps.push_back(
                stTwinGap{aIdentity, m_stCursor.nPassed - 1, m_nDepth, aNewIdentity, m_stCursor.sItem});
        m_stCursor.aIdentity = aNewIdentity;
        m_stCursor.sPrinted = a[0][0].value_or("");
    }
    stExpected.asRows = {a[0][0].value_or("")};
    m_oCurrent = aNewIdentity;
    if (m_bInPhase) {
        m_oPhaseCurrent = aNewIdentity;
        m_sPhasePrinted = a[0][0].value_or("");
    }
    return stExpected;
}

// A transaction begun, committed or rolled back.
stDiffAnswer CDiffOracle::_ExpectTransaction(const stDiffOperation& st) {
    stDiffAnswer stExpected;
    const std::string sMirror = m_stTable.sMirror();
    if (st.eOp == EOp::Begin) {
        m_pclSession->bExec(m_nDepth == 0 ? "BEGIN" : "SAVEPOINT dx_level" + std::to_string(m_nDepth));
        m_nDepth++;
        return stExpected;
    }
    const bool bCommit = st.eOp == EOp::Commit;
    m_nDepth--;
    if (m_nDepth == 0) {
        m_pclSession->bExec(bCommit ? "COMMIT" : "ROLLBACK");
    } else {
        const std::string sLevel = "dx_level" + std::to_string(m_nDepth);
        if (!bCommit) m_pclSession->bExec("ROLLBACK TO SAVEPOINT " + sLevel);
        m_pclSession->bExec("RELEASE SAVEPOINT " + sLevel);
    }
    if (bCommit && m_nDepth == 0)
        for (auto& [sName, stPosition] : m_mapPositions) stPosition.bRestorable = false;
    if (bCommit) {
        // The row left inside the level released left in the level that holds it.
        if (m_stCursor.nLeftAtDepth > m_nDepth) m_stCursor.nLeftAtDepth = m_nDepth > 0 ? m_nDepth : -1;
        for (stTwinGap& stGap : m_aTwinGaps) stGap.nDepth = std::min(stGap.nDepth, m_nDepth);
        if (m_nDepth == 0) m_aTwinGaps.clear();
        for (auto& stWritten : m_aTwinsWritten) stWritten.second = std::min(stWritten.second, m_nDepth);
        if (m_nDepth == 0) m_aTwinsWritten.clear();
    } else {
        // The row the browse stood on left it inside the work rolled back: the row is back
        // where it was, and so is the browse.
        bool bOwnBack = false;
        if (m_stCursor.nLeftAtDepth > m_nDepth && m_stCursor.bAt && !m_stCursor.bOnRow && m_stCursor.bStarted &&
            _nScalar("SELECT count(*) FROM " + m_stTable.sMirror() + " WHERE " + _sIdentityWhere(m_stCursor.aIdentity) +
                     " AND " + _sKeyEqual(m_stTable.asOrder(*m_stTable.pItem(m_stCursor.sItem)), m_stCursor.aKey)) >
                0) {
            m_stCursor.bOnRow = true;
            m_stCursor.nPassed++;
            bOwnBack = true;
        }
        if (m_stCursor.nLeftAtDepth > m_nDepth) m_stCursor.nLeftAtDepth = -1;
        // The twins given back, latest first (each at its place as the rows were then): one
        // before the browse's row is one more twin it has passed, wherever the browse went
        // since (the row given back keeps its place; the browse's count follows it). A browse
        // along another item began after the row left: the row is one more it has not read,
        // beyond the end of the twins the browse counts its place from.
        while (!m_aTwinGaps.empty() && m_aTwinGaps.back().nDepth > m_nDepth) {
            const stTwinGap& stGap = m_aTwinGaps.back();
            if (bOwnBack)
                bOwnBack = false;
            else if (!stGap.aInPlace.empty() && m_stCursor.bOnRow && m_stCursor.aIdentity == stGap.aInPlace)
                // The browse still on the row written in place: on it again with its values.
                m_stCursor.aIdentity = stGap.aIdentity;
            else if (m_stCursor.bStarted && m_stCursor.bAt && m_stCursor.aIdentity == stGap.aIdentity &&
                     (stGap.sItem == m_stCursor.sItem ? stGap.nBefore < m_stCursor.nPassed : m_stCursor.bFromEnd))
                m_stCursor.nPassed++;
            m_aTwinGaps.pop_back();
        }
        // What the rolled back work wrote is gone: the record is read again first.
        m_oCurrent.reset();
        // Twins equal in every column, one of them written in the work rolled back (added,
        // or modified into one): the rollback may take the very row the browse stands on,
        // which only the server's locator of that row tells, or another one; the browse's
        // place among them is the driver's to know, and the browse is read again from an end
        // or a seek before it is compared again.
        bool bTwinTakenAway = false;
        for (size_t n = m_aTwinsWritten.size(); n-- > 0;) {
            if (m_aTwinsWritten[n].second <= m_nDepth) continue;
            bTwinTakenAway = bTwinTakenAway || (m_stCursor.bStarted && m_stCursor.bAt &&
                                                m_aTwinsWritten[n].first == m_stCursor.aIdentity);
            m_aTwinsWritten.erase(m_aTwinsWritten.begin() + static_cast<long>(n));
        }
        if (bTwinTakenAway) m_stCursor = stCursor();
        // A position on a row the rolled back work left alone is taken back as it was saved, inside
        // the work or before it; one on a row it added is gone with the row (one on a row it
        // wrote was given up at the write). Twins of a keyless table are told apart by their place
        // alone, which the rollback may have given another of them.
        // One on a row the host wrote or deleted in the work is good again when the rollback gave
        // the row back as it was saved; one on a row still gone is still refused.
        for (auto& [sName, stPosition] : m_mapPositions) {
            if (!stPosition.bValid && !stPosition.bRestorable && !stPosition.bGone) continue;
            Rows aNow;
            const bool bQueried = _bQuery("SELECT " + _sPrintExpression() + " FROM " + sMirror + " WHERE " +
                                              _sIdentityWhere(stPosition.aIdentity),
                                          &aNow);
            const bool bAsSaved = bQueried && aNow.size() == 1 && aNow[0][0].value_or("") == stPosition.sPrinted;
            if (stPosition.bValid || stPosition.bRestorable) stPosition.bValid = !m_stTable.bKeyless && bAsSaved;
            if (stPosition.bValid) stPosition.bRestorable = stPosition.bHostWrote = false;
            stPosition.bGone = !stPosition.bValid && stPosition.bGone && bQueried && aNow.empty();
            if (m_nDepth == 0) stPosition.bRestorable = false;
        }
    }
    return stExpected;
}

// A position saved or taken back.
stDiffAnswer CDiffOracle::_ExpectPosition(const stDiffOperation& st, const stDiffAnswer& stActual) {
    stDiffAnswer stExpected;
    if (st.eOp == EOp::SavePosition) {
        m_mapPositions[st.sName] =
            stPosition{m_stCursor, m_stCursor.sPrinted, m_stCursor.aIdentity, true, m_bMovedSinceBrowse};
        return stExpected;
    }
    const stPosition& stSaved = m_mapPositions[st.sName];
    if (stSaved.bGone) {
        // Refused for the row gone, not for another reason: the record and the browse stay.
        stExpected.bFailed = true;
        stExpected.sError = "error 13: the row of the position is gone";
        if (!stActual.bFailed || stActual.sError.find("error 13:") == std::string::npos) {
            stExpected.bFailed = false;
            stExpected.asRows = {"(error 13: the row of the position is gone)"};
        }
        return stExpected;
    }
    m_stCursor = stSaved.stAt;
    m_oCurrent = stSaved.aIdentity;
    m_bMovedSinceBrowse = stSaved.bMoved;
    // The browse's blocks may hold rows another client wrote since, as the driver read them.
    if (stSaved.bAfterOther) m_stCursor.bStarted = false;
    stExpected.asRows = {stSaved.sPrinted};
    return stExpected;
}

// Another client's statement.
stDiffAnswer CDiffOracle::_ExpectOther(const stDiffOperation& st) {
    stDiffAnswer stExpected;
    const std::string sMirror = m_stTable.sMirror();
    Rows a;
    const std::string sReal = g_sDiffInstantiate(st.sSQL, m_stTable.sReal(), 0, 0);
    const std::string sOnMirror = g_sDiffInstantiate(st.sSQL, sMirror, 0, 0);
    if (m_oAhead.has_value()) _WaitSentAhead();
    // Inside the host's transaction the other client's write is committed on the mirror too by a
    // session apart, so that the host's rollback leaves it. A row the host wrote in the
    // transaction is locked in the table and in the mirror alike: the write waits a little and
    // is refused on both.
    const bool bInTransaction = m_nDepth > 0;
    // Behind a pooler the limit lives in one transaction of the client's, the table's write and the
    // mirror's together: set in a server session, it would stay there for the driver's statements.
    const char* pszLimit = m_bOtherPooled ? "BEGIN; SET LOCAL lock_timeout = '2s'" : "SET lock_timeout = '2s'";
    const char* pszUnlimit = m_bOtherPooled ? "COMMIT" : "SET lock_timeout = 0";
    if (bInTransaction) m_pclOther->bExec(pszLimit);
    // A write the server refused on the table leaves the mirror as it is.
    if (!m_pclOther->bExec(sReal)) {
        if (bInTransaction) m_pclOther->bExec(m_bOtherPooled ? "ROLLBACK" : pszUnlimit);
        return stExpected;
    }
    // A column's type changed: the mirror's changes too (its rows stay as they are).
    if (st.sSQL.rfind("ALTER TABLE ", 0) == 0) {
        if (bInTransaction && m_bOtherPooled) m_pclOther->bExec(pszUnlimit);
        m_pclSession->bExec(sOnMirror);
        return stExpected;
    }
    // The rows stored anew are the rows they were: the mirror stays as it is.
    if (st.sSQL == m_stTable.sVacuum) {
        m_bMovedSinceBrowse = true;
        for (auto& [sName, stPosition] : m_mapPositions) stPosition.bMoved = true;
        return stExpected;
    }
    const bool bMirrored = (bInTransaction ? m_pclOther : m_pclSession)
                               ->bQuery(sOnMirror + " RETURNING " + _sTextList(m_stTable.asIdentity()), &a);
    if (bInTransaction) m_pclOther->bExec(pszUnlimit);
    const bool bDelete = st.sSQL.rfind("DELETE ", 0) == 0;
    if (bMirrored && !a.empty() && (bDelete || st.sSQL.rfind("INSERT ", 0) == 0)) {
        const long nRowsWritten = static_cast<long>(a.size());
        for (const stDiffItem& stItem : m_stTable.aItems)
            m_mapOtherCounts[stItem.sName].push_back(bDelete ? -nRowsWritten : nRowsWritten);
    }
    if (bMirrored)
        for (const auto& aRow : a) {
            const Values aIdentity(aRow.begin(), aRow.end());
            m_setTouched.insert(aIdentity);
            _Invalidate(aIdentity);
            _PositionRowMade(aIdentity);
            if (bDelete && bPositionsFollowRows())
                for (auto& [sName, stPosition] : m_mapPositions)
                    if (stPosition.aIdentity == aIdentity) stPosition.bGone = true;
        }
    // A row whose key the client changed is gone from the position saved on it as a deleted one is:
    // no row holds the key the position designates it by.
    if (bMirrored && !bDelete && !a.empty() && bPositionsFollowRows())
        for (auto& [sName, stPosition] : m_mapPositions) {
            if (stPosition.bGone || stPosition.aIdentity.empty()) continue;
            if (stPosition.bHostWrote) continue;
            // (Asked where the host's transaction is: a row it added is there, though no other
            // session sees it yet.)
            Rows aNow;
            if (m_pclSession->bQuery("SELECT 1 FROM " + sMirror + " WHERE " + _sIdentityWhere(stPosition.aIdentity),
                                     &aNow) &&
                aNow.empty())
                stPosition.bGone = true;
        }
    if (!a.empty()) _KeepSentAheadAfterWrite();
    if (a.empty()) return stExpected;
    // The browse holds the rows it read in its blocks, and gives them as they were read when it
    // goes on or goes back over them, and so does a return to a position saved before: the rows it
    // reads from there are the driver's, which the model does not tell. Reading goes on from a
    // first, last or seek. (The phase and the blocks ahead have rules of their own for that.)
    if (!m_bInPhase && !m_oAhead.has_value()) m_stCursor.bStarted = false;
    // A keyed table's position on a row the client left alone shows the row as saved.
    for (auto& [sName, stPosition] : m_mapPositions) {
        stPosition.bValid = stPosition.bValid && bPositionsFollowRows() && !m_bInPhase && !m_oAhead.has_value();
        stPosition.bAfterOther = true;
        stPosition.bRestorable = false;
    }
    return stExpected;
}

// The start and the end of the phase where another client writes while the host reads.
stDiffAnswer CDiffOracle::_ExpectPhase(const stDiffOperation& st) {
    stDiffAnswer stExpected;
    const std::string sMirror = m_stTable.sMirror();
    if (st.eOp == EOp::PhaseStart) {
        m_bInPhase = true;
        m_aPhaseStart.clear();
        m_setTouched.clear();
        m_aPhaseRead.clear();
        m_oPhaseCurrent.reset();
        m_sPhasePrinted.clear();
        m_sPhaseItem.clear();
        m_bPhaseFromFirst = m_bPhaseToEnd = false;
        Rows a;
        _bQuery("SELECT " + _sTextList(m_stTable.asIdentity()) + " FROM " + sMirror, &a);
        for (const auto& aRow : a) m_aPhaseStart.emplace_back(aRow.begin(), aRow.end());
        m_stCursor = stCursor();
        m_oCurrent.reset();
        return stExpected;
    }
    m_bInPhase = false;
    m_stCursor = stCursor();
    m_oCurrent.reset();
    return stExpected;
}

// ---------------------------------------------------------------------------------- blocks ahead

std::string CDiffOracle::sAheadItem() const {
    // (A partitioned table's browse finds its row again at every read, and reads its blocks
    // afresh: the rows it reads are newer than the blocks it held.)
    // (Nor is a table holding rows the host cannot read: the model of the blocks ahead reads on.)
    if (m_stTable.bKeyless || m_stTable.bChildRows || m_stTable.bDesignatedByValues || m_stTable.sKind == "part" ||
        !m_stTable.sUnheldCondition().empty())
        return "";
    for (const stDiffItem& stItem : m_stTable.aItems) {
        if (!stItem.bUnique) continue;
        if (stItem.asColumns.size() != 1) return "";
        const stDiffColumn& stColumn = m_stTable.Column(stItem.asColumns[0]);
        const bool bType = stColumn.eKind == EColumn::Int4 || stColumn.eKind == EColumn::Text;
        return bType && stColumn.bKey ? stItem.sName : "";
    }
    return "";
}

std::vector<CDiffOracle::stRow> CDiffOracle::_aBlockAfter(const std::optional<Values>& oKey, long nRows) {
    const std::vector<std::string> asOrder = m_stTable.asOrder(*m_stTable.pItem(m_oAhead->sItem));
    const std::string sAfter =
        oKey.has_value() ? "NOT (" + _sKeyLess(asOrder, *oKey) + " OR " + _sKeyEqual(asOrder, *oKey) + ")" : "true";
    return _aRows(sAfter, 0, nRows > 0 ? nRows : 1000000);
}

void CDiffOracle::_KeepSentAheadAfterWrite() {
    if (!m_oAhead.has_value() || !m_oAhead->oSentAhead.has_value() || m_oAhead->aCurrent.empty()) return;
    stAhead& stAt = *m_oAhead;
    m_stCursor.sItem = stAt.sItem;
    std::vector<stRow> aNow = _aBlockAfter(stAt.aCurrent.back().aKey, m_nBlockRows);
    const std::vector<stRow>& aLast = stAt.aSentAheadLater.empty() ? *stAt.oSentAhead : stAt.aSentAheadLater.back();
    if (!_bSameBlock(aNow, aLast)) stAt.aSentAheadLater.push_back(std::move(aNow));
}

bool CDiffOracle::_bSameBlock(const std::vector<stRow>& a1, const std::vector<stRow>& a2) {
    if (a1.size() != a2.size()) return false;
    for (size_t n = 0; n < a1.size(); n++)
        if (a1[n].sPrinted != a2[n].sPrinted) return false;
    return true;
}

void CDiffOracle::_WaitSentAhead() {
    // The statement sent ahead takes its snapshot when the server starts it: the other client's
    // write waits for that (a statement blocked on handing its rows over has it), a few seconds at
    // most.
    // (Behind a pooler the other client has no server session of its own to leave out: between its
    // statements it runs none, and the session it had may be the driver's now.)
    if (m_sOtherPid.empty() && m_bOtherPooled) m_sOtherPid = "0";
    if (m_sOtherPid.empty()) {
        Rows a;
        if (m_pclOther->bQuery("SELECT pg_backend_pid()::text", &a) && !a.empty()) m_sOtherPid = a[0][0].value_or("");
    }
    if (m_sOtherPid.empty()) return;
    const std::string sSQL =
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid NOT IN "
        "(pg_backend_pid(), " +
        m_sOtherPid + ") AND state = 'active' AND wait_event IS DISTINCT FROM 'ClientWrite' " + "AND query LIKE " +
        pgtest::sLiteral("%" + m_stTable.sReal() + "%");
    for (int n = 0; n < 300 && _nScalar(sSQL) > 0; n++) m_pclSession->bExec("SELECT pg_sleep(0.01)");
}

std::vector<std::vector<std::string>> CDiffOracle::aAheadIdentities(long nMax) {
    std::vector<std::vector<std::string>> aResult;
    if (!m_oAhead.has_value() || m_oAhead->nNext == 0 || m_oAhead->nNext > m_oAhead->aCurrent.size()) return aResult;
    m_stCursor.sItem = m_oAhead->sItem;
    for (const stRow& st : _aBlockAfter(m_oAhead->aCurrent[m_oAhead->nNext - 1].aKey, nMax)) {
        std::vector<std::string> as;
        for (const auto& o : st.aIdentity) as.push_back(o.value_or(""));
        aResult.push_back(as);
    }
    return aResult;
}

stDiffAnswer CDiffOracle::_ExpectAhead(const stDiffOperation& st) {
    if (st.eOp == EOp::AheadStart) {
        m_oAhead = stAhead();
        m_oAhead->sItem = sAheadItem();
    } else {
        m_oAhead.reset();
    }
    m_stCursor = stCursor();
    m_oCurrent.reset();
    return stDiffAnswer();
}

bool CDiffOracle::_bAnswerGoesOn(const std::vector<stRow>& aBlock, size_t nBlockFrom, const stDiffAnswer& stActual,
                                 size_t nFrom) {
    if (nBlockFrom >= aBlock.size()) return nFrom == stActual.asRows.size() && stActual.bEndOfFile;
    for (size_t n = nBlockFrom; n < aBlock.size() && nFrom + n - nBlockFrom < stActual.asRows.size(); n++)
        if (aBlock[n].sPrinted != stActual.asRows[nFrom + n - nBlockFrom]) return false;
    return nFrom < stActual.asRows.size();
}

stDiffAnswer CDiffOracle::_ExpectAheadRead(const stDiffOperation& st, const stDiffAnswer& stActual) {
    stDiffAnswer stExpected;
    stAhead& stAt = *m_oAhead;
    // (_aRows reads along the cursor's item.)
    m_stCursor = stCursor();
    m_stCursor.sItem = stAt.sItem;
    const long nBlock = m_nBlockRows;
    auto ReadBlock = [&](std::vector<stRow> aRows) {
        stAt.aCurrent = std::move(aRows);
        stAt.nNext = 0;
        stAt.bCurrentShort = nBlock == 0 || static_cast<long>(stAt.aCurrent.size()) < nBlock;
    };
    if (st.eOp == EOp::First) {
        stAt.bStarted = true;
        ReadBlock(_aBlockAfter(std::nullopt, nBlock));
        stAt.oSentAhead.reset();
        stAt.oReadNow.reset();
        stAt.oReadNowAhead.reset();
        stAt.aSentAheadLater.clear();
        stAt.aSentAheadReserve.clear();
    }
    const long nCount = st.eOp == EOp::First ? 1 : st.nCount;
    for (long n = 0; n < nCount; n++) {
        if (stAt.nNext >= stAt.aCurrent.size()) {
            if (stAt.bCurrentShort) {
                stExpected.bEndOfFile = true;
                stAt.bEnded = true;
                break;
            }
            const Values aLast = stAt.aCurrent.back().aKey;
            // The block sent ahead, else the next one read now; the one after it is sent for at once.
            // The driver sends for a block only when it can tell its text from the rows before it:
            // where it could not, the block is read now, after the other client's writes, and the
            // rows the driver gave from here tell which of the two it read.
            // Where the rows given so far fit both, the other stays in reserve for the reads after.
            std::vector<stRow> aNow = _aBlockAfter(aLast, nBlock);
            const size_t nAt = stExpected.asRows.size();
            stAt.oReadNow.reset();
            stAt.oReadNowAhead.reset();
            // The block sent ahead as a later snapshot showed it, when the rows given fit that one.
            stAt.aSentAheadReserve.clear();
            if (stAt.oSentAhead.has_value() && !stAt.aSentAheadLater.empty()) {
                if (nAt >= stActual.asRows.size()) {
                    stAt.aSentAheadReserve = std::move(stAt.aSentAheadLater);
                } else if (!_bAnswerGoesOn(*stAt.oSentAhead, 0, stActual, nAt)) {
                    for (std::vector<stRow>& aLater : stAt.aSentAheadLater)
                        if (_bAnswerGoesOn(aLater, 0, stActual, nAt)) {
                            stAt.oSentAhead = std::move(aLater);
                            break;
                        }
                }
            }
            stAt.aSentAheadLater.clear();
            if (stAt.oSentAhead.has_value() && !_bAnswerGoesOn(*stAt.oSentAhead, 0, stActual, nAt) &&
                _bAnswerGoesOn(aNow, 0, stActual, nAt))
                stAt.oSentAhead.reset();
            auto Printed = [](const std::vector<stRow>& a) {
                std::vector<std::string> as;
                for (const stRow& stRow : a) as.push_back(stRow.sPrinted);
                return as;
            };
            if (stAt.oSentAhead.has_value() && Printed(*stAt.oSentAhead) != Printed(aNow)) {
                if (nBlock > 0 && static_cast<long>(aNow.size()) == nBlock)
                    stAt.oReadNowAhead = _aBlockAfter(aNow.back().aKey, nBlock);
                stAt.oReadNow = std::move(aNow);
            }
            ReadBlock(stAt.oSentAhead.has_value() ? *stAt.oSentAhead : std::move(aNow));
            stAt.oSentAhead.reset();
            if (!stAt.bCurrentShort) stAt.oSentAhead = _aBlockAfter(stAt.aCurrent.back().aKey, nBlock);
            if (stAt.aCurrent.empty()) {
                stExpected.bEndOfFile = true;
                stAt.bEnded = true;
                break;
            }
        }
        if (stAt.oReadNow.has_value() &&
            !_bAnswerGoesOn(stAt.aCurrent, stAt.nNext, stActual, stExpected.asRows.size()) &&
            _bAnswerGoesOn(*stAt.oReadNow, stAt.nNext, stActual, stExpected.asRows.size())) {
            const size_t nNext = stAt.nNext;
            ReadBlock(std::move(*stAt.oReadNow));
            stAt.nNext = nNext;
            stAt.oSentAhead = std::move(stAt.oReadNowAhead);
            stAt.oReadNow.reset();
            stAt.oReadNowAhead.reset();
            if (stAt.nNext >= stAt.aCurrent.size()) {
                // The block read now ends before: the reads go on past it.
                n--;
                continue;
            }
        }
        if (!stAt.aSentAheadReserve.empty() &&
            !_bAnswerGoesOn(stAt.aCurrent, stAt.nNext, stActual, stExpected.asRows.size())) {
            for (std::vector<stRow>& aLater : stAt.aSentAheadReserve) {
                if (!_bAnswerGoesOn(aLater, stAt.nNext, stActual, stExpected.asRows.size())) continue;
                const size_t nNext = stAt.nNext;
                ReadBlock(std::move(aLater));
                stAt.nNext = nNext;
                stAt.oSentAhead.reset();
                if (!stAt.bCurrentShort) stAt.oSentAhead = _aBlockAfter(stAt.aCurrent.back().aKey, nBlock);
                break;
            }
            stAt.aSentAheadReserve.clear();
            if (stAt.nNext >= stAt.aCurrent.size()) {
                n--;
                continue;
            }
        }
        stExpected.asRows.push_back(stAt.aCurrent[stAt.nNext].sPrinted);
        m_oCurrent = stAt.aCurrent[stAt.nNext].aIdentity;
        stAt.nNext++;
    }
    if (stExpected.bEndOfFile) m_oCurrent.reset();
    return stExpected;
}

// ---------------------------------------------------------------------------------- checks

std::string CDiffOracle::sCheck(const stDiffOperation& st) {
    std::string s;
    if (st.eOp == EOp::PhaseEnd) s = _sPhaseRule();
    const bool bWrite = st.eOp == EOp::Add || st.eOp == EOp::Modify || st.eOp == EOp::Delete || st.eOp == EOp::Commit ||
                        st.eOp == EOp::Rollback || st.eOp == EOp::PhaseEnd;
    if (s.empty() && bWrite && m_nDepth == 0 && !m_bInPhase) s = _sCompareTables();
    return s;
}

// (ORDER BY 1 COLLATE "C" would sort by the integer 1, which takes no collation: the server refuses
// it. The printed row is sorted by its name, outside the query that makes it.)
static std::string _sRowsSorted(const std::string& sPrint, const std::string& sTable) {
    return "SELECT row FROM (SELECT " + sPrint + " AS row FROM " + sTable + ") AS t ORDER BY row COLLATE \"C\"";
}

std::string CDiffOracle::sTableRowsQuery() const {
    return _sRowsSorted(_sPrintExpression(), m_stTable.sReal());
}

std::vector<std::string> CDiffOracle::asMirrorRows() {
    Rows a;
    _bQuery(_sRowsSorted(_sPrintExpression(), m_stTable.sMirror()), &a);
    std::vector<std::string> as;
    for (const auto& aRow : a) as.push_back(aRow[0].value_or(""));
    return as;
}

std::string CDiffOracle::_sCompareTables() {
    std::map<std::string, long> mapRows;
    Rows a;
    if (!_bQuery("SELECT " + _sPrintExpression() + " FROM " + m_stTable.sReal(), &a))
        return "the table cannot be read: " + m_pclSession->sError();
    for (const auto& aRow : a) mapRows[aRow[0].value_or("")]++;
    _bQuery("SELECT " + _sPrintExpression() + " FROM " + m_stTable.sMirror(), &a);
    for (const auto& aRow : a) mapRows[aRow[0].value_or("")]--;
    std::string sOnlyTable, sOnlyExpected;
    int nTable = 0, nExpected = 0;
    for (const auto& [sRow, n] : mapRows) {
        for (long k = 0; k < n; k++)
            if (nTable++ < 5) sOnlyTable += "    " + sRow + "\n";
        for (long k = 0; k < -n; k++)
            if (nExpected++ < 5) sOnlyExpected += "    " + sRow + "\n";
    }
    if (nTable == 0 && nExpected == 0) return "";
    return "the table holds " + std::to_string(nTable) + " rows it should not:\n" + sOnlyTable + "and lacks " +
           std::to_string(nExpected) + " rows it should hold:\n" + sOnlyExpected;
}

std::string CDiffOracle::_sPhaseRule() {
    if (!m_bPhaseFromFirst || !m_bPhaseToEnd) return "";
    std::map<Values, int> mapRead;
    for (const Values& a : m_aPhaseRead) mapRead[a]++;
    std::string s;
    int nWrong = 0;
    auto sIdentity = [](const Values& a) {
        std::string s;
        for (size_t n = 0; n < a.size(); n++) s += (n > 0 ? "," : "") + a[n].value_or(NULL_TEXT);
        return s;
    };
    // (A parent's row and its child's may hold the same key: each is read once.)
    std::map<Values, int> mapStart;
    for (const Values& a : m_aPhaseStart) mapStart[a]++;
    for (const auto& [a, nThere] : mapStart) {
        if (m_setTouched.count(a) != 0) continue;
        const int n = mapRead.count(a) != 0 ? mapRead[a] : 0;
        if (n != nThere && nWrong++ < 5)
            s += "    row " + sIdentity(a) + " (there throughout) read " + std::to_string(n) + " times\n";
    }
    for (const auto& [a, n] : mapRead)
        if (n > std::max(1, mapStart.count(a) != 0 ? mapStart[a] : 0) && m_setTouched.count(a) != 0 && nWrong++ < 5)
            s += "    row " + sIdentity(a) + " read " + std::to_string(n) + " times\n";
    // The order of what was read, as the server orders it.
    if (nWrong == 0 && m_aPhaseRead.size() > 1 && !m_sPhaseItem.empty()) {
        const std::vector<std::string> asIdentity = m_stTable.asIdentity();
        const std::vector<std::string> asOrder = m_stTable.asOrder(*m_stTable.pItem(m_sPhaseItem));
        m_pclSession->bExec("DROP TABLE IF EXISTS dx_phase");
        m_pclSession->bExec("CREATE TEMP TABLE dx_phase AS SELECT " + sJoin(asIdentity, ", ") + " FROM " +
                            m_stTable.sMirror() + " LIMIT 0");
        m_pclSession->bExec("ALTER TABLE dx_phase ADD ord int");
        for (size_t n = 0; n < m_aPhaseRead.size(); n++) {
            std::vector<std::string> asValues;
            for (size_t k = 0; k < asIdentity.size(); k++) asValues.push_back(sLiteralOrNull(m_aPhaseRead[n][k]));
            m_pclSession->bExec("INSERT INTO dx_phase VALUES (" + sJoin(asValues, ", ") + ", " + std::to_string(n) +
                                ")");
        }
        Rows a;
        // (Rows alike in the order's columns, a parent's and its child's, in the order they were read.)
        _bQuery("SELECT ord FROM dx_phase" + _sOrderBy(asOrder) + ", ord", &a);
        for (size_t n = 0; n < a.size(); n++)
            if (a[n][0].value_or("") != std::to_string(n)) {
                const size_t nRead = static_cast<size_t>(std::stol(a[n][0].value_or("0")));
                s += "    read out of order: row " + sIdentity(m_aPhaseRead[nRead]) + " was read " +
                     std::to_string(nRead + 1) + "th, its place is " + std::to_string(n + 1) + "th\n";
                nWrong++;
                break;
            }
        m_pclSession->bExec("DROP TABLE IF EXISTS dx_phase");
    }
    if (nWrong == 0) return "";
    return "while another client wrote, the browse did not read every row there throughout exactly once, in order:\n" +
           s;
}

}  // namespace difftest
