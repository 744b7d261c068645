// CDiffGenerator: the random application loop.
#include "tests/differential/DiffGenerator.h"

#include <algorithm>
#include <cstdio>

#include "support/PgText.h"
#include "tests/differential/DiffOracle.h"

namespace difftest {

namespace {

// The fills' alphabet: letters of both cases, accents, LIKE's special characters, a blank, digits.
const char* const WORD_CHARACTERS[] = {"a", "b", "c", "A", "B", "é", "É", "e", "-", "_", "%", " ", "0", "9", "~", "\\"};
// Characters of every plane: ASCII (LIKE's special characters among them), Latin-1, Greek, CJK and
// Hangul of the BMP, emoji, a musical symbol and a CJK ideograph beyond U+FFFF. No "|" nor ",",
// which part the answers and a composite key's bounds.
const char* const PLANE_CHARACTERS[] = {"a", "Z",  "0",  " ",  "%", "_", "é",  "ÿ",
                                        "Ω", "中", "文", "가", "😀", "𝄞", "𠀋", "🎉"};

// The condition of another client's write of the row of that identity (its values as the oracle
// holds them, nullopt for NULL).
std::string sIdentityWhere(const std::vector<std::string>& asIdentity,
                           const std::vector<std::optional<std::string>>& aValues) {
    std::string sWhere;
    for (size_t n = 0; n < asIdentity.size(); n++)
        sWhere += (n > 0 ? " AND " : "") + asIdentity[n] + " = " +
                  (aValues[n].has_value() ? pgtest::sLiteral(*aValues[n]) : "NULL");
    return sWhere;
}

}  // namespace

CDiffGenerator::CDiffGenerator(uint64_t nSeed, const std::set<EOpClass>& setAllowed, bool bVacuum, bool bKinds)
    : m_clRandom(nSeed * 0x9E3779B97F4A7C15ULL + 1),
      m_clRandomVacuum(nSeed * 0xD1B54A32D192ED03ULL + 7),
      m_bVacuum(bVacuum),
      m_clRandomKinds(nSeed * 0xA0761D6478BD642FULL + 13),
      m_bKinds(bKinds),
      m_clRandomUnheld(nSeed * 0xE7037ED1A0B428DBULL + 17),
      m_setAllowed(setAllowed) {}

long CDiffGenerator::_nRandom(long nMin, long nMax) {
    return nMin + static_cast<long>(m_clRandom() % static_cast<uint64_t>(nMax - nMin + 1));
}

bool CDiffGenerator::_bChance(double d) {
    return static_cast<double>(m_clRandom() % 1000000) < d * 1000000;
}

const stDiffItem& CDiffGenerator::_Item(const stDiffTable& stTable) {
    return stTable.aItems[static_cast<size_t>(_nRandom(0, static_cast<long>(stTable.aItems.size()) - 1))];
}

std::string CDiffGenerator::_sWord(long nMin, long nMax) {
    std::string s;
    for (long n = _nRandom(nMin, nMax); n > 0; n--) s += WORD_CHARACTERS[_nRandom(0, 15)];
    return s;
}

std::string CDiffGenerator::_sPlanesWord(long nMin, long nMax) {
    std::string s;
    for (long n = _nRandom(nMin, nMax); n > 0; n--) s += PLANE_CHARACTERS[_nRandom(0, 15)];
    return s;
}

bool CDiffGenerator::_bAmbiguousLocalTime(const stDiffTable& stTable, const std::vector<std::string>& asValues) const {
    // Between 02:00 and 03:00 on the night of the change, a local time names two instants.
    if (!stTable.bDaylightSaving) return false;
    for (const std::string& s : asValues)
        if (s.rfind("2024-10-27 02:", 0) == 0 || s.rfind("2024-10-27 03:00:00", 0) == 0) return true;
    return false;
}

std::string CDiffGenerator::_sVary(const stDiffColumn& stColumn, const std::string& sValue) {
    switch (stColumn.eKind) {
        case EColumn::Int4:
        case EColumn::Int8: {
            const long n = std::stol(sValue);
            if (_bChance(0.2)) return _bChance(0.5) ? "-1000" : "1000000";
            // Values whose first byte in the host's record image is 255.
            if (_bChance(0.05)) return _bChance(0.5) ? "-1" : "255";
            return std::to_string(n + (_bChance(0.5) ? 1 : -1) * _nRandom(1, 2));
        }
        case EColumn::Money:
        case EColumn::Decimal: {
            char sz[32];
            snprintf(sz, sizeof(sz), "%.2f", std::stod(sValue) + (_bChance(0.5) ? 0.01 : -0.01));
            return sz;
        }
        case EColumn::Text:
            if (_bChance(0.15)) return _bChance(0.5) ? "~~~~" : " ";
            if (!sValue.empty() && _bChance(0.5)) {
                // Without its last character (a whole UTF-8 sequence).
                size_t n = sValue.size() - 1;
                while (n > 0 && (static_cast<unsigned char>(sValue[n]) & 0xC0) == 0x80) n--;
                return sValue.substr(0, n);
            }
            return sValue + (stColumn.bEveryPlane ? PLANE_CHARACTERS : WORD_CHARACTERS)[_nRandom(0, 15)];
        case EColumn::Timestamp:
        case EColumn::TimestampTz: {
            if (_bChance(0.2)) return _bChance(0.5) ? "2023-06-01 00:00:00" : "2026-06-01 00:00:00";
            // One millisecond later or earlier, within the same second.
            std::string s = sValue;
            if (s.size() == 19) s += ".000";
            while (s.size() < 23) s += "0";
            int nMs = std::stoi(s.substr(20, 3)) + (_bChance(0.5) ? 1 : -1);
            if (nMs < 0) nMs = 1;
            if (nMs > 999) nMs = 998;
            char sz[8];
            snprintf(sz, sizeof(sz), "%03d", nMs);
            return s.substr(0, 20) + sz;
        }
        case EColumn::Bool:
            return sValue == "t" ? "f" : "t";
        case EColumn::Date:
            return sValue;
    }
    return sValue;
}

std::vector<std::string> CDiffGenerator::_asValues(CDiffOracle* pclOracle, const stDiffItem& stItem, long nOffset,
                                                   bool bVary) {
    const stDiffTable& stTable = pclOracle->Table();
    const std::vector<std::optional<std::string>> aRow = pclOracle->aRowValues(stItem, nOffset);
    std::vector<std::string> as;
    for (const std::string& sColumn : stItem.asColumns) {
        const int n = stTable.nColumn(sColumn);
        if (static_cast<size_t>(n) >= aRow.size() || !aRow[static_cast<size_t>(n)].has_value()) return {};
        as.push_back(*aRow[static_cast<size_t>(n)]);
    }
    if (bVary && !as.empty()) as.back() = _sVary(stTable.Column(stItem.asColumns.back()), as.back());
    if (_bAmbiguousLocalTime(stTable, as)) return {};
    return as;
}

std::optional<std::string> CDiffGenerator::_oValue(const stDiffTable& stTable, const stDiffColumn& stColumn,
                                                   bool bFresh) {
    if (!bFresh && stColumn.bNullable && _bChance(0.1)) return std::nullopt;
    char sz[64];
    switch (stColumn.eKind) {
        case EColumn::Int4:
        case EColumn::Int8:
            if (bFresh) {
                // The partitions: odd values are free in each of them.
                if (stTable.sKind == "part" && _bChance(0.5)) return std::to_string(_nRandom(0, 299) * 2 + 1);
                return std::to_string(100000 + ++m_nFresh * 10);
            }
            return _bChance(0.1) ? "0" : std::to_string(_nRandom(-3, 60));
        case EColumn::Text:
            if (stColumn.bEveryPlane) {
                // Up to the declared length and no further: a longer text is the server's refusal.
                const long nMax = stColumn.nChars > 0 ? stColumn.nChars : 8;
                return _sPlanesWord(stColumn.bNullable ? 0 : 1, nMax);
            }
            if (bFresh) return _sWord(1, 3) + "#" + std::to_string(++m_nFresh);
            return _sWord(stColumn.bNullable ? 0 : 1, 5);
        case EColumn::Money:
        case EColumn::Decimal:
            snprintf(sz, sizeof(sz), "%.2f", static_cast<double>(_nRandom(-500, 2000)) / 100);
            return sz;
        case EColumn::Bool:
            return _bChance(0.5) ? "t" : "f";
        case EColumn::Timestamp:
            if (bFresh) {
                const long n = ++m_nFresh;
                snprintf(sz, sizeof(sz), "2025-02-%02ld %02ld:%02ld:%02ld.%03ld", 1 + n / 86400, n / 3600 % 24,
                         n / 60 % 60, n % 60, _nRandom(0, 999));
                return sz;
            }
            snprintf(sz, sizeof(sz), "2024-05-%02ld %02ld:%02ld:%02ld.%03ld", _nRandom(1, 28), _nRandom(0, 23),
                     _nRandom(0, 59), _nRandom(0, 59), _nRandom(0, 999));
            return sz;
        case EColumn::TimestampTz: {
            const long n = bFresh ? ++m_nFresh : _nRandom(0, 80000);
            // Now and then a local time the spring change skips (02:00 to 03:00 on 31 March): the
            // server takes it for the hour after, and so must what the host reads back.
            if (bFresh && _bChance(0.15)) {
                snprintf(sz, sizeof(sz), "2024-03-31 02:%02ld:%02ld.%03ld", n / 60 % 60, n % 60, _nRandom(0, 999));
                return sz;
            }
            snprintf(sz, sizeof(sz), "2024-11-%02ld %02ld:%02ld:%02ld.%03ld", 5 + n / 86400, n / 3600 % 24, n / 60 % 60,
                     n % 60, _nRandom(0, 999));
            return sz;
        }
        case EColumn::Date:
            return "2024-02-29";
    }
    return std::nullopt;
}

stDiffOperation CDiffGenerator::_Start(CDiffOracle* pclOracle, const stDiffItem* pstItem) {
    const stDiffTable& stTable = pclOracle->Table();
    const stDiffItem& stItem = pstItem != nullptr ? *pstItem : _Item(stTable);
    stDiffOperation st;
    st.sItem = stItem.sName;
    const std::vector<std::string> asPositions = pclOracle->asValidPositions();
    if (!asPositions.empty() && _bAllowed(EOpClass::Position) && _bChance(0.15)) {
        st.eOp = EOp::ReturnPosition;
        st.sName = asPositions[static_cast<size_t>(_nRandom(0, static_cast<long>(asPositions.size()) - 1))];
        return st;
    }
    const long nRows = pclOracle->nRows();
    if (_bAllowed(EOpClass::Seek) && nRows > 0 && _bChance(0.45)) {
        const bool bText = stItem.asColumns.size() == 1 && stTable.Column(stItem.asColumns[0]).eKind == EColumn::Text;
        for (int nTry = 0; nTry < 5 && st.asValues.empty(); nTry++)
            st.asValues = _asValues(pclOracle, stItem, _nRandom(0, nRows - 1), _bChance(0.35));
        if (!st.asValues.empty()) {
            st.eOp = EOp::Seek;
            if (bText && _bChance(0.3)) {
                // The start of a value: one to three characters of it.
                st.eOp = EOp::SeekPrefix;
                std::string& s = st.asValues[0];
                size_t nChars = static_cast<size_t>(_nRandom(1, 3)), n = 0;
                for (size_t nSeen = 0; n < s.size(); n++)
                    if ((static_cast<unsigned char>(s[n]) & 0xC0) != 0x80 && nSeen++ == nChars) break;
                s = s.substr(0, n);
            } else if (st.asValues.size() > 1 && _bChance(0.25)) {
                st.asValues.resize(static_cast<size_t>(_nRandom(1, static_cast<long>(st.asValues.size()) - 1)));
            }
            return st;
        }
    }
    st.eOp = _bChance(0.7) ? EOp::First : EOp::Last;
    return st;
}

stDiffOperation CDiffGenerator::_Write(CDiffOracle* pclOracle, EOp eOp) {
    const stDiffTable& stTable = pclOracle->Table();
    stDiffOperation st;
    st.eOp = eOp;
    if (eOp == EOp::Delete) return st;
    // Another row's values, to write a key that is there already.
    std::vector<std::optional<std::string>> aOther;
    const long nRows = pclOracle->nRows();
    if (!stTable.bKeyless && nRows > 0 && _bChance(eOp == EOp::Add ? 0.08 : 0.05))
        aOther = pclOracle->aRowValues(stTable.aItems[0], _nRandom(0, nRows - 1), stTable.bChildRows);
    std::vector<const stDiffColumn*> apColumns;
    for (const stDiffColumn& stColumn : stTable.aColumns)
        if (!stColumn.bServerValue) apColumns.push_back(&stColumn);
    if (eOp == EOp::Add) {
        for (const stDiffColumn* p : apColumns) {
            if (!p->bKey && _bChance(0.2)) continue;  // left to the server's default
            const int n = stTable.nColumn(p->sName);
            if (p->bKey && !aOther.empty())
                st.aAssignments.emplace_back(p->sName, aOther[static_cast<size_t>(n)]);
            else
                st.aAssignments.emplace_back(p->sName, _oValue(stTable, *p, p->bKey));
        }
        return st;
    }
    // Modify: one or two items; a key now and then (a fresh value, or another row's). A row keeps
    // its place in a browse when its item's value stays: the columns that only order rows of equal
    // values are not changed alone (where the row then comes is the place of the block it was read
    // in, no rule), nor, in a keyless table, anything but the item.
    // (The other client's phase keeps its own rule: each row read once, whatever the host changed.)
    const std::string sBrowse = pclOracle->sBrowseItem();
    if (!sBrowse.empty()) {
        const stDiffItem& stItem = *stTable.pItem(sBrowse);
        std::vector<const stDiffColumn*> apKept;
        for (const stDiffColumn* p : apColumns) {
            const bool bInItem =
                std::find(stItem.asColumns.begin(), stItem.asColumns.end(), p->sName) != stItem.asColumns.end();
            const bool bOrders =
                std::find(stTable.asTieBreak.begin(), stTable.asTieBreak.end(), p->sName) != stTable.asTieBreak.end();
            if (bInItem || !bOrders) apKept.push_back(p);
        }
        apColumns = apKept;
    }
    const long nItems = _nRandom(1, 2);
    for (long k = 0; k < nItems && !apColumns.empty(); k++) {
        const stDiffColumn* p = apColumns[static_cast<size_t>(_nRandom(0, static_cast<long>(apColumns.size()) - 1))];
        if (p->bKey && !_bChance(0.3) && !pclOracle->bInPhase()) continue;
        if (p->bKey && pclOracle->bInPhase()) continue;
        bool bSeen = false;
        for (const auto& [sColumn, o] : st.aAssignments) bSeen = bSeen || sColumn == p->sName;
        if (bSeen) continue;
        const int n = stTable.nColumn(p->sName);
        if (p->bKey && !aOther.empty())
            st.aAssignments.emplace_back(p->sName, aOther[static_cast<size_t>(n)]);
        else
            st.aAssignments.emplace_back(p->sName, _oValue(stTable, *p, p->bKey));
    }
    if (st.aAssignments.empty()) {
        for (const stDiffColumn* p : apColumns)
            if (!p->bKey) {
                st.aAssignments.emplace_back(p->sName, _oValue(stTable, *p, false));
                break;
            }
    }
    return st;
}

stDiffOperation CDiffGenerator::_OtherClient(CDiffOracle* pclOracle) {
    const stDiffTable& stTable = pclOracle->Table();
    stDiffOperation st;
    st.eOp = EOp::Other;
    const std::vector<std::vector<std::string>> aIdentities = pclOracle->aOtherIdentities(1000);
    const std::vector<std::string> asIdentity = stTable.asIdentity();
    auto sWhere = [&](const std::vector<std::string>& asValues) {
        std::string s;
        for (size_t n = 0; n < asIdentity.size(); n++)
            s += (n > 0 ? " AND " : "") + asIdentity[n] + " = " + pgtest::sLiteral(asValues[n]);
        return s;
    };
    auto sLiteral = [](const std::optional<std::string>& o) { return o.has_value() ? pgtest::sLiteral(*o) : "NULL"; };
    const long nChoice = _nRandom(0, 99);
    if (nChoice < 35 || aIdentities.empty()) {
        std::string sColumns, sValues;
        bool bOverriding = false;
        for (const stDiffColumn& stColumn : stTable.aColumns) {
            if (stColumn.bComputed) continue;
            std::optional<std::string> o;
            if (stColumn.bServerValue) {
                o = std::to_string(900000 + ++m_nFresh);
                bOverriding = stTable.sKind == "rich";
            } else {
                o = _oValue(stTable, stColumn, stColumn.bKey);
            }
            sColumns += (sColumns.empty() ? "" : ", ") + stColumn.sName;
            sValues += (sValues.empty() ? "" : ", ") + sLiteral(o);
        }
        st.sSQL = "INSERT INTO {T} (" + sColumns + ")" + (bOverriding ? " OVERRIDING SYSTEM VALUE" : "") + " VALUES (" +
                  sValues + ")";
        return st;
    }
    const std::vector<std::string>& asRow =
        aIdentities[static_cast<size_t>(_nRandom(0, static_cast<long>(aIdentities.size()) - 1))];
    if (nChoice < 75) {
        for (const stDiffColumn& stColumn : stTable.aColumns) {
            if (stColumn.bKey || stColumn.bServerValue || !_bChance(0.6)) continue;
            st.sSQL = "UPDATE {T} SET " + stColumn.sName + " = " + sLiteral(_oValue(stTable, stColumn, false)) +
                      " WHERE " + sWhere(asRow);
            return st;
        }
    }
    st.sSQL = "DELETE FROM {T} WHERE " + sWhere(asRow);
    return st;
}

stDiffOperation CDiffGenerator::_Phase(CDiffOracle* pclOracle) {
    const stDiffTable& stTable = pclOracle->Table();
    stDiffOperation st;
    if (!pclOracle->bInPhase()) {
        st.eOp = EOp::PhaseStart;
        m_nPhaseSteps = 0;
        m_bPhaseRead = false;
        return st;
    }
    const stDiffItem* pstItem = &stTable.aItems[0];
    for (const stDiffItem& stItem : stTable.aItems)
        if (stItem.bUnique) {
            pstItem = &stItem;
            break;
        }
    st.sItem = pstItem->sName;
    if (!m_bPhaseRead) {
        m_bPhaseRead = true;
        st.eOp = EOp::First;
        return st;
    }
    m_nPhaseSteps++;
    if (!pclOracle->oPhaseCurrent().has_value() || m_nPhaseSteps > 90) {
        st.eOp = EOp::PhaseEnd;
        m_nPhase = 2;
        return st;
    }
    const long nChoice = _nRandom(0, 99);
    if (nChoice < 45 || m_nPhaseSteps > 70) {
        st.eOp = EOp::Next;
        st.nCount = m_nPhaseSteps > 70 ? 1000 : _nRandom(1, 12);
        return st;
    }
    if (nChoice < 88 || !_bAllowed(EOpClass::Write)) return _OtherClient(pclOracle);
    return _Write(pclOracle, EOp::Modify);
}

std::vector<const stDiffColumn*> CDiffGenerator::_apSwitchable(const stDiffTable& stTable) const {
    // A view's column, one a generated column is computed from and a partition's key cannot change
    // their type. A keyless table's rows are designated by their version, which the table stored
    // anew by the change gives them afresh: a row read before is not found again, and a write of it
    // is refused.
    std::vector<const stDiffColumn*> ap;
    if (stTable.bDesignatedByValues || stTable.bKeyless || stTable.sKind == "rich") return ap;
    for (const stDiffColumn& stColumn : stTable.aColumns) {
        if (stColumn.eKind != EColumn::Int4 || stColumn.bServerValue) continue;
        if (stColumn.bKey && stTable.sKind == "part") continue;
        bool bInItem = false;
        for (const stDiffItem& stItem : stTable.aItems)
            bInItem = bInItem || std::find(stItem.asColumns.begin(), stItem.asColumns.end(), stColumn.sName) !=
                                     stItem.asColumns.end();
        if (bInItem) ap.push_back(&stColumn);
    }
    return ap;
}

stDiffOperation CDiffGenerator::_SeekAlong(CDiffOracle* pclOracle, const stDiffItem& stItem) {
    stDiffOperation st;
    st.sItem = stItem.sName;
    const long nRows = pclOracle->nRows();
    for (int nTry = 0; nTry < 5 && st.asValues.empty() && nRows > 0; nTry++)
        st.asValues = _asValues(pclOracle, stItem, _nRandom(0, nRows - 1), _bChance(0.3));
    st.eOp = st.asValues.empty() ? EOp::First : EOp::Seek;
    return st;
}

stDiffOperation CDiffGenerator::_RefusedWrite(CDiffOracle* pclOracle) {
    const stDiffTable& stTable = pclOracle->Table();
    const bool bModify = pclOracle->bHasCurrentRow() && _bChance(0.6);
    stDiffOperation st = _Write(pclOracle, bModify ? EOp::Modify : EOp::Add);
    auto Set = [&](const std::string& sColumn, const std::optional<std::string>& o) {
        for (auto& [sName, oValue] : st.aAssignments)
            if (sName == sColumn) {
                oValue = o;
                return;
            }
        st.aAssignments.emplace_back(sColumn, o);
    };
    // Each way the server refuses a value, where the table has a column for it.
    std::vector<std::pair<const stDiffColumn*, int>> aWays;
    for (const stDiffColumn& stColumn : stTable.aColumns) {
        if (stColumn.bServerValue) continue;
        // (A column that is no key may have a default, which the driver writes for NULL.)
        if (stColumn.bKey) aWays.emplace_back(&stColumn, 0);  // NULL
        const bool bLength = stColumn.sSqlType.find("char(") != std::string::npos;
        if (stColumn.eKind == EColumn::Int4 || bLength || stColumn.eKind == EColumn::Money)
            aWays.emplace_back(&stColumn, 1);  // out of range
    }
    for (const stDiffItem& stItem : stTable.aItems)
        if (stItem.bUnique && pclOracle->nRows() > 0) aWays.emplace_back(nullptr, 2);  // another row's values
    if (stTable.sKind == "rich") aWays.emplace_back(&stTable.Column("qty"), 3);        // the check
    if (aWays.empty()) return st;
    const auto& [pColumn, nWay] = aWays[static_cast<size_t>(_nRandom(0, static_cast<long>(aWays.size()) - 1))];
    switch (nWay) {
        case 0:
            Set(pColumn->sName, std::nullopt);
            break;
        case 1:
            if (pColumn->eKind == EColumn::Int4) {
                // Beyond int, or a value whose tenfold (a generated column's) is.
                if (stTable.sKind == "rich" && pColumn->sName == "qty" && _bChance(0.5))
                    Set(pColumn->sName, "300000000");
                else
                    Set(pColumn->sName, _bChance(0.5) ? "2147483648" : "-2147483649");
            } else if (pColumn->eKind == EColumn::Money) {
                Set(pColumn->sName, "123456789.25");
            } else {
                // One character more than the declared length.
                const size_t nOpen = pColumn->sSqlType.find('(');
                const long nChars = std::stol(pColumn->sSqlType.substr(nOpen + 1));
                Set(pColumn->sName, std::string(static_cast<size_t>(nChars + 1), 'x'));
            }
            break;
        case 2: {
            std::vector<const stDiffItem*> apUnique;
            for (const stDiffItem& stItem : stTable.aItems)
                if (stItem.bUnique) apUnique.push_back(&stItem);
            const stDiffItem& stItem =
                *apUnique[static_cast<size_t>(_nRandom(0, static_cast<long>(apUnique.size()) - 1))];
            const std::vector<std::optional<std::string>> aRow =
                pclOracle->aRowValues(stItem, _nRandom(0, pclOracle->nRows() - 1), stTable.bChildRows);
            for (const std::string& sColumn : stItem.asColumns) {
                const int n = stTable.nColumn(sColumn);
                if (stTable.Column(sColumn).bServerValue || static_cast<size_t>(n) >= aRow.size()) continue;
                Set(sColumn, aRow[static_cast<size_t>(n)]);
            }
            break;
        }
        default:
            Set(pColumn->sName, "-500000");
            break;
    }
    return st;
}

std::optional<stDiffOperation> CDiffGenerator::_oKind(CDiffOracle* pclOracle) {
    if (m_nKind != 0) return _oKindStep(pclOracle);
    if (_nRandom(0, 999) >= 40) return std::nullopt;
    const stDiffTable& stTable = pclOracle->Table();
    const bool bOther = _bAllowed(EOpClass::Other) && pclOracle->nDepth() == 0 && !pclOracle->bInPhase();
    // 1 a refused write, 2 the row written gone or given a twin by another client first, 3 an
    // integer item switched, 4 another client's writes among the blocks ahead of a browse, 5
    // another client's write inside the host's transaction, 6 seeks in a row along one item, 7 a
    // position whose row is deleted, or whose key change is rolled back while another client takes
    // the key.
    std::vector<int> anKinds;
    if (_bAllowed(EOpClass::Write)) anKinds.push_back(1);
    if (bOther && _bAllowed(EOpClass::Write) && pclOracle->oCurrentIdentity().has_value()) anKinds.push_back(2);
    if (bOther && _bAllowed(EOpClass::Seek) && _bAllowed(EOpClass::Transaction) && !_apSwitchable(stTable).empty())
        anKinds.push_back(3);
    if (bOther && _bAllowed(EOpClass::Browse) && pclOracle->nBlockRows() >= 0 && !pclOracle->sAheadItem().empty() &&
        !pclOracle->oFilterItem().has_value())
        anKinds.push_back(4);
    if (_bAllowed(EOpClass::Other) && _bAllowed(EOpClass::Write) && pclOracle->nDepth() > 0 && !pclOracle->bInPhase() &&
        !stTable.bKeyless)
        anKinds.push_back(5);
    if (_bAllowed(EOpClass::Seek) && pclOracle->nRows() > 0) anKinds.push_back(6);
    if (_bAllowed(EOpClass::Position) && _bAllowed(EOpClass::Write) && pclOracle->bPositionsFollowRows() &&
        pclOracle->bOnPlainRow() && !pclOracle->bInPhase() && pclOracle->nDepth() < 3)
        anKinds.push_back(7);
    if (anKinds.empty()) return std::nullopt;
    m_nKind = anKinds[static_cast<size_t>(_nRandom(0, static_cast<long>(anKinds.size()) - 1))];
    m_nKindStep = 0;
    if (m_nKind == 3) {
        const std::vector<const stDiffColumn*> ap = _apSwitchable(stTable);
        m_sKindColumn = ap[static_cast<size_t>(_nRandom(0, static_cast<long>(ap.size()) - 1))]->sName;
        std::vector<std::string> asItems;
        for (const stDiffItem& stItem : stTable.aItems)
            if (std::find(stItem.asColumns.begin(), stItem.asColumns.end(), m_sKindColumn) != stItem.asColumns.end())
                asItems.push_back(stItem.sName);
        m_sKindItem = asItems[static_cast<size_t>(_nRandom(0, static_cast<long>(asItems.size()) - 1))];
    }
    if (m_nKind == 6) {
        // Mostly an item of one integer column, whose seeks after the first few send their value
        // alone to the statement prepared for them.
        std::vector<std::string> asIntegers;
        for (const stDiffItem& stItem : stTable.aItems)
            if (stItem.asColumns.size() == 1 && (stTable.Column(stItem.asColumns[0]).eKind == EColumn::Int4 ||
                                                 stTable.Column(stItem.asColumns[0]).eKind == EColumn::Int8))
                asIntegers.push_back(stItem.sName);
        m_sKindItem = !asIntegers.empty() && _bChance(0.8)
                          ? asIntegers[static_cast<size_t>(_nRandom(0, static_cast<long>(asIntegers.size()) - 1))]
                          : _Item(stTable).sName;
        m_nKindSeeks = static_cast<int>(_nRandom(3, 8));
    }
    if (m_nKind == 7) {
        // 0 the host deletes the row, 1 another client does, 2 the host changes its key and rolls
        // back, and another client takes the key (a key of one column the host writes).
        std::vector<int> anWays = {0};
        if (_bAllowed(EOpClass::Other)) anWays.push_back(1);
        m_sKindColumn.clear();
        for (const stDiffColumn& stColumn : stTable.aColumns)
            if (stColumn.bKey && !stColumn.bServerValue && stTable.asIdentity().size() == 1 &&
                stTable.asIdentity()[0] == stColumn.sName && stTable.sKind != "part")
                m_sKindColumn = stColumn.sName;
        if (_bAllowed(EOpClass::Other) && _bAllowed(EOpClass::Transaction) && !m_sKindColumn.empty())
            anWays.push_back(2);
        m_nKindWay = anWays[static_cast<size_t>(_nRandom(0, static_cast<long>(anWays.size()) - 1))];
        m_sKindItem = "p" + std::to_string(m_nPositions++ % 4);
    }
    return _oKindStep(pclOracle);
}

std::optional<stDiffOperation> CDiffGenerator::_oKindStep(CDiffOracle* pclOracle) {
    const stDiffTable& stTable = pclOracle->Table();
    const int nStep = m_nKindStep++;
    stDiffOperation st;
    auto Done = [&] { m_nKind = 0; };
    switch (m_nKind) {
        case 1: {
            // Now and then the refused write sets a text item, another client changes that item
            // of the host's row, and the host modifies other items: the item is not sent at its
            // value as read over the other client's.
            if (nStep == 0) {
                st = _RefusedWrite(pclOracle);
                m_sKindColumn.clear();
                std::vector<const stDiffColumn*> apText;
                for (const stDiffColumn& stColumn : stTable.aColumns)
                    if (stColumn.eKind == EColumn::Text && !stColumn.bKey && !stColumn.bServerValue &&
                        std::find(stTable.asTieBreak.begin(), stTable.asTieBreak.end(), stColumn.sName) ==
                            stTable.asTieBreak.end())
                        apText.push_back(&stColumn);
                if (!apText.empty() && _bAllowed(EOpClass::Other) && pclOracle->nDepth() == 0 &&
                    !pclOracle->bInPhase() && pclOracle->bHasCurrentRow() && !stTable.bKeyless &&
                    !stTable.bDesignatedByValues && _bChance(0.5)) {
                    const stDiffColumn& stText =
                        *apText[static_cast<size_t>(_nRandom(0, static_cast<long>(apText.size()) - 1))];
                    m_sKindColumn = stText.sName;
                    bool bSet = false;
                    for (const auto& [sColumn, o] : st.aAssignments) bSet = bSet || sColumn == stText.sName;
                    if (!bSet) st.aAssignments.emplace_back(stText.sName, _oValue(stTable, stText, false));
                }
                if (m_sKindColumn.empty()) Done();
                return st;
            }
            const std::optional<std::vector<std::optional<std::string>>> oIdentity = pclOracle->oCurrentIdentity();
            if (!oIdentity.has_value() || pclOracle->nDepth() != 0 || pclOracle->bInPhase()) break;
            if (nStep == 1) {
                const std::optional<std::string> oValue = _oValue(stTable, stTable.Column(m_sKindColumn), false);
                st.eOp = EOp::Other;
                st.sSQL = "UPDATE {T} SET " + m_sKindColumn + " = " +
                          (oValue.has_value() ? pgtest::sLiteral(*oValue) : "NULL") + " WHERE " +
                          sIdentityWhere(stTable.asIdentity(), *oIdentity);
                return st;
            }
            st = _Write(pclOracle, EOp::Modify);
            st.aAssignments.erase(std::remove_if(st.aAssignments.begin(), st.aAssignments.end(),
                                                 [&](const auto& stSet) { return stSet.first == m_sKindColumn; }),
                                  st.aAssignments.end());
            if (st.aAssignments.empty()) break;
            Done();
            return st;
        }
        case 2: {
            // Another client deletes the host's record, or (keyless) adds its twin; the host writes
            // it; the browse starts again (its blocks hold the row as it was).
            if (nStep == 0) {
                const std::optional<std::vector<std::optional<std::string>>> oIdentity = pclOracle->oCurrentIdentity();
                if (!oIdentity.has_value() || pclOracle->nDepth() != 0) break;
                const std::vector<std::string> asIdentity = stTable.asIdentity();
                std::vector<std::string> asLiterals;
                for (const auto& o : *oIdentity) asLiterals.push_back(o.has_value() ? pgtest::sLiteral(*o) : "NULL");
                st.eOp = EOp::Other;
                if (stTable.bKeyless) {
                    std::string sColumns, sValues;
                    for (size_t n = 0; n < asIdentity.size(); n++) {
                        sColumns += (n > 0 ? ", " : "") + asIdentity[n];
                        sValues += (n > 0 ? ", " : "") + asLiterals[n];
                    }
                    st.sSQL = "INSERT INTO {T} (" + sColumns + ") VALUES (" + sValues + ")";
                } else {
                    std::string sWhere;
                    for (size_t n = 0; n < asIdentity.size(); n++)
                        sWhere += (n > 0 ? " AND " : "") + asIdentity[n] + " = " + asLiterals[n];
                    st.sSQL = "DELETE FROM {T} WHERE " + sWhere;
                }
                return st;
            }
            if (nStep == 1 && pclOracle->bHasCurrentRow())
                return _Write(pclOracle, _bChance(0.6) ? EOp::Modify : EOp::Delete);
            Done();
            return _Start(pclOracle, nullptr);
        }
        case 3: {
            // The item sought twice (its statement is prepared on the server the second time);
            // another client switches its integer to bigint; the item sought again (the statement
            // meets the table changed, and is prepared afresh, and so may those the seek runs
            // next); the integer switched back, the same seek again (its statements meet the table
            // changed again); a transaction begins and seeks along the item. (A statement that ran
            // before a switch and not since is refused by the server; inside a transaction the
            // driver sends its first run there as text, which kx/errors/prepared-seek-after-integer-
            // switch-in-transaction walks. Here each statement the switches changed runs again
            // outside a transaction first.)
            const stDiffItem* pstItem = stTable.pItem(m_sKindItem);
            if (nStep == 0 || nStep == 1) return _SeekAlong(pclOracle, *pstItem);
            if (nStep == 3) {
                m_stKindSeek = _SeekAlong(pclOracle, *pstItem);
                return m_stKindSeek;
            }
            if (nStep == 5) return m_stKindSeek;
            if (nStep == 2 || nStep == 4) {
                if (pclOracle->nDepth() != 0) break;
                st.eOp = EOp::Other;
                st.sSQL = "ALTER TABLE {T} ALTER COLUMN " + m_sKindColumn + " TYPE " + (nStep == 2 ? "bigint" : "int");
                return st;
            }
            if (nStep == 6 && pclOracle->nDepth() < 3) {
                st.eOp = EOp::Begin;
                return st;
            }
            Done();
            return _SeekAlong(pclOracle, *pstItem);
        }
        case 4: {
            // A browse read from its first row, in steps that cross blocks, while another client
            // writes between them.
            if (nStep == 0) {
                st.eOp = EOp::AheadStart;
                return st;
            }
            st.sItem = pclOracle->sAheadItem();
            if (nStep == 1) {
                st.eOp = EOp::First;
                return st;
            }
            if (nStep > 30 || pclOracle->bAheadEnded()) {
                Done();
                st.eOp = EOp::AheadEnd;
                return st;
            }
            const long nBlock = pclOracle->nBlockRows();
            if (_bChance(0.35)) {
                // Mostly among the rows the browse reads next, which the driver may hold already.
                const std::vector<std::vector<std::string>> aAhead =
                    pclOracle->aAheadIdentities(nBlock > 0 && nBlock < 20 ? 2 * nBlock + 2 : 30);
                if (aAhead.empty() || _bChance(0.3)) return _OtherClient(pclOracle);
                const std::vector<std::string>& asRow =
                    aAhead[static_cast<size_t>(_nRandom(0, static_cast<long>(aAhead.size()) - 1))];
                const std::vector<std::string> asIdentity = stTable.asIdentity();
                std::string sWhere;
                for (size_t n = 0; n < asIdentity.size(); n++)
                    sWhere += (n > 0 ? " AND " : "") + asIdentity[n] + " = " + pgtest::sLiteral(asRow[n]);
                st.eOp = EOp::Other;
                st.sSQL = "DELETE FROM {T} WHERE " + sWhere;
                if (_bChance(0.5))
                    for (const stDiffColumn& stColumn : stTable.aColumns) {
                        if (stColumn.bKey || stColumn.bServerValue) continue;
                        const std::optional<std::string> o = _oValue(stTable, stColumn, false);
                        st.sSQL = "UPDATE {T} SET " + stColumn.sName + " = " +
                                  (o.has_value() ? pgtest::sLiteral(*o) : std::string("NULL")) + " WHERE " + sWhere;
                        if (_bChance(0.5)) break;
                    }
                return st;
            }
            st.eOp = EOp::Next;
            st.nCount = _nRandom(1, nBlock > 0 && nBlock < 20 ? 2 * nBlock + 3 : 25);
            return st;
        }
        case 5: {
            // Inside the host's transaction, another client commits a write: often of the host's
            // own record (deleted, or a column that is no key changed), else of another row or a
            // row added; the host then writes its record, and reads on from a new start.
            if (nStep == 0) {
                if (pclOracle->nDepth() == 0) break;
                const std::optional<std::vector<std::optional<std::string>>> oIdentity = pclOracle->oCurrentIdentity();
                if (!oIdentity.has_value() || _bChance(0.5)) return _OtherClient(pclOracle);
                const std::string sWhere = sIdentityWhere(stTable.asIdentity(), *oIdentity);
                st.eOp = EOp::Other;
                st.sSQL = "DELETE FROM {T} WHERE " + sWhere;
                // (A row designated by the values the host read is refused its write once another
                // client changed them, which the model follows in the phase alone.)
                if (!stTable.bDesignatedByValues && _bChance(0.6))
                    for (const stDiffColumn& stColumn : stTable.aColumns) {
                        if (stColumn.bKey || stColumn.bServerValue || !_bChance(0.5)) continue;
                        const std::optional<std::string> o = _oValue(stTable, stColumn, false);
                        st.sSQL = "UPDATE {T} SET " + stColumn.sName + " = " +
                                  (o.has_value() ? pgtest::sLiteral(*o) : std::string("NULL")) + " WHERE " + sWhere;
                        break;
                    }
                return st;
            }
            if (nStep == 1 && pclOracle->bHasCurrentRow() && pclOracle->nDepth() > 0)
                return _Write(pclOracle, _bChance(0.6) ? EOp::Modify : EOp::Delete);
            Done();
            return _Start(pclOracle, nullptr);
        }
        case 6: {
            // Seeks one after the other with nothing between them, found, missing, and now and
            // then the same value again; what the generator draws next reads on from the last.
            const stDiffItem* pstItem = stTable.pItem(m_sKindItem);
            if (pstItem == nullptr || nStep >= m_nKindSeeks) break;
            if (nStep > 0 && m_stKindSeek.eOp == EOp::Seek && _bChance(0.15)) return m_stKindSeek;
            m_stKindSeek = _SeekAlong(pclOracle, *pstItem);
            return m_stKindSeek;
        }
        case 7: {
            // The position saved; its row taken away; the browse elsewhere; the return (refused
            // where the row is gone, the row as the server holds it where a rollback gave it back);
            // then the host writes its record or reads on.
            if (nStep == 0) {
                st.eOp = EOp::SavePosition;
                st.sItem = pclOracle->sBrowseItem();
                st.sName = m_sKindItem;
                return st;
            }
            const std::optional<std::vector<std::optional<std::string>>> oIdentity = pclOracle->oCurrentIdentity();
            if (m_nKindWay == 0) {
                if (nStep == 1 && _bChance(0.4) && _bAllowed(EOpClass::Transaction)) {
                    st.eOp = EOp::Begin;
                    return st;
                }
                if (nStep <= 2) {
                    if (!oIdentity.has_value()) break;
                    m_nKindStep = 3;
                    return _Write(pclOracle, EOp::Delete);
                }
            } else if (m_nKindWay == 1) {
                if (nStep == 1) {
                    if (!oIdentity.has_value()) break;
                    st.eOp = EOp::Other;
                    st.sSQL = "DELETE FROM {T} WHERE " + sIdentityWhere(stTable.asIdentity(), *oIdentity);
                    m_nKindStep = 3;
                    return st;
                }
            } else {
                if (nStep == 1) {
                    st.eOp = EOp::Begin;
                    return st;
                }
                if (nStep == 2) {
                    if (!oIdentity.has_value()) break;
                    st = _Write(pclOracle, EOp::Modify);
                    const std::optional<std::string> oFresh = _oValue(stTable, stTable.Column(m_sKindColumn), true);
                    m_sKindValue = oFresh.value_or("");
                    st.aAssignments.erase(
                        std::remove_if(st.aAssignments.begin(), st.aAssignments.end(),
                                       [&](const auto& stSet) { return stSet.first == m_sKindColumn; }),
                        st.aAssignments.end());
                    st.aAssignments.emplace_back(m_sKindColumn, oFresh);
                    return st;
                }
                if (nStep == 3) {
                    st.eOp = EOp::Rollback;
                    return st;
                }
                if (nStep == 4) {
                    // Another row takes the key the rollback undid.
                    const std::vector<std::vector<std::string>> aOthers = pclOracle->aOtherIdentities(20);
                    if (aOthers.empty() || m_sKindValue.empty()) break;
                    const std::vector<std::string>& asRow =
                        aOthers[static_cast<size_t>(_nRandom(0, static_cast<long>(aOthers.size()) - 1))];
                    st.eOp = EOp::Other;
                    st.sSQL = "UPDATE {T} SET " + m_sKindColumn + " = " + pgtest::sLiteral(m_sKindValue) + " WHERE " +
                              m_sKindColumn + " = " + pgtest::sLiteral(asRow[0]);
                    return st;
                }
            }
            // The browse elsewhere, the return, then a write of the record or a read on, and the
            // return again after the transaction ends. A step not taken goes on to the next.
            int nAfter = m_nKindWay == 2 ? nStep - 5 : nStep - 3;
            if (nAfter == 0 && _bChance(0.5)) return _Start(pclOracle, nullptr);
            if (nAfter <= 1) {
                m_nKindStep = nStep + 2 - nAfter;
                st.eOp = EOp::ReturnPosition;
                st.sName = m_sKindItem;
                return st;
            }
            if (nAfter == 2) {
                if (pclOracle->bHasCurrentRow() && _bChance(0.7))
                    return _Write(pclOracle, _bChance(0.7) ? EOp::Modify : EOp::Delete);
                if (!pclOracle->sBrowseItem().empty() && _bChance(0.7)) {
                    st.eOp = _bChance(0.5) ? EOp::Next : EOp::Previous;
                    st.sItem = pclOracle->sBrowseItem();
                    st.nCount = _nRandom(1, 4);
                    return st;
                }
                nAfter = 3;
                m_nKindStep++;
            }
            if (nAfter == 3) {
                if (pclOracle->nDepth() > 0 && _bChance(0.6)) {
                    st.eOp = _bChance(0.5) ? EOp::Rollback : EOp::Commit;
                    return st;
                }
                nAfter = 4;
            }
            Done();
            if (nAfter != 4) return std::nullopt;
            st.eOp = EOp::ReturnPosition;
            st.sName = m_sKindItem;
            return st;
        }
        default:
            break;
    }
    // The kind no longer applies where the operations before left the state.
    Done();
    return std::nullopt;
}

std::optional<stDiffOperation> CDiffGenerator::_oUnheld(CDiffOracle* pclOracle) {
    const stDiffTable& stTable = pclOracle->Table();
    if (pclOracle->bInPhase()) return std::nullopt;
    if (pclOracle->bLastFailed() && _bChance(0.6)) return _AfterFailure(pclOracle);
    if (!_bChance(0.1)) return std::nullopt;
    std::string sDecimal, sDate;
    for (const stDiffColumn& stColumn : stTable.aColumns) {
        if (stColumn.eKind == EColumn::Decimal && sDecimal.empty()) sDecimal = stColumn.sName;
        if (stColumn.eKind == EColumn::Date && sDate.empty()) sDate = stColumn.sName;
    }
    const std::vector<std::string> asIdentity = stTable.asIdentity();
    stDiffOperation st;
    const long nChoice = _nRandom(0, 99);
    if (nChoice < 40 && _bAllowed(EOpClass::Other) && !sDecimal.empty() && asIdentity.size() == 1 &&
        stTable.Column(asIdentity[0]).eKind == EColumn::Int4) {
        // Near the host's row (a few keys either side), or anywhere.
        const std::optional<std::vector<std::optional<std::string>>> oIdentity = pclOracle->oCurrentIdentity();
        long nKey = _nRandom(1, std::max(1L, pclOracle->nRows()));
        if (oIdentity.has_value() && (*oIdentity)[0].has_value() && _bChance(0.7))
            nKey = std::stol(*(*oIdentity)[0]) + _nRandom(-3, 3);
        const std::string sWhere = " WHERE " + asIdentity[0] + " = " + std::to_string(nKey);
        st.eOp = EOp::Other;
        const long nWay = _nRandom(0, 5);
        if (nWay == 0 && !stTable.sUnheldTriggerColumn.empty())
            st.sSQL = "UPDATE {T} SET " + stTable.sUnheldTriggerColumn + " = " + stTable.sUnheldTriggerValue + sWhere;
        else if (nWay == 1 && !sDate.empty())
            st.sSQL =
                "UPDATE {T} SET " + sDate + " = " + (_bChance(0.5) ? "'12000-05-01'" : "'0100-01-01 BC'") + sWhere;
        else if (nWay == 2)
            // A row the host cannot read given back as one it can.
            st.sSQL = "UPDATE {T} SET " + sDecimal + " = 7" +
                      (stTable.sUnheldTriggerColumn.empty() ? "" : ", " + stTable.sUnheldTriggerColumn + " = 7") +
                      " WHERE " + asIdentity[0] + " = (SELECT min(" + asIdentity[0] + ") FROM {T} WHERE abs(" +
                      sDecimal + ") >= 1e38)";
        else if (nWay == 3)
            st.sSQL = "DELETE FROM {T}" + sWhere;
        else
            st.sSQL = "UPDATE {T} SET " + sDecimal + " = 1e50" + sWhere;
        return st;
    }
    if (nChoice < 65 && _bAllowed(EOpClass::Write) && !stTable.sUnheldTriggerColumn.empty()) {
        // The host's own write, which the trigger gives a value the host cannot read back.
        st = _Write(pclOracle, pclOracle->bHasCurrentRow() && _bChance(0.6) ? EOp::Modify : EOp::Add);
        st.aAssignments.erase(
            std::remove_if(st.aAssignments.begin(), st.aAssignments.end(),
                           [&](const auto& stSet) { return g_sHostName(stSet.first) == stTable.sUnheldTriggerColumn; }),
            st.aAssignments.end());
        st.aAssignments.emplace_back(stTable.sUnheldTriggerColumn, stTable.sUnheldTriggerValue);
        return st;
    }
    // A seek or a filter along a composite key with a text part longer than its room.
    const stDiffItem* pstItem = nullptr;
    size_t nText = 0;
    for (const stDiffItem& stItem : stTable.aItems) {
        if (stItem.asColumns.size() < 2 || pstItem != nullptr) continue;
        for (size_t n = 0; n < stItem.asColumns.size(); n++)
            if (stTable.Column(stItem.asColumns[n]).eKind == EColumn::Text) {
                pstItem = &stItem;
                nText = n;
                break;
            }
    }
    if (pstItem == nullptr || pclOracle->nRows() == 0) return std::nullopt;
    std::vector<std::string> asRow = _asValues(pclOracle, *pstItem, _nRandom(0, pclOracle->nRows() - 1), false);
    if (asRow.empty()) return std::nullopt;
    std::vector<std::string> asLong = asRow;
    asLong[nText] = std::string(static_cast<size_t>(_nRandom(256, 300)), 'k');
    st.sItem = pstItem->sName;
    if (_bChance(0.6) && _bAllowed(EOpClass::Filter)) {
        st.eOp = EOp::Filter;
        const bool bHigh = _bChance(0.5);
        st.asLow = bHigh ? asRow : asLong;
        st.asHigh = bHigh ? asLong : asRow;
        return st;
    }
    if (!_bAllowed(EOpClass::Seek)) return std::nullopt;
    st.eOp = EOp::Seek;
    st.asValues = asLong;
    return st;
}

stDiffOperation CDiffGenerator::_AfterFailure(CDiffOracle* pclOracle) {
    // Every kind of operation, each where the state takes it (the runner draws again otherwise).
    stDiffOperation st;
    const std::string sBrowse = pclOracle->sBrowseItem();
    switch (_nRandom(0, 10)) {
        case 0:
        case 1:
            if (pclOracle->bHasCurrentRow()) return _Write(pclOracle, EOp::Modify);
            break;
        case 2:
            if (pclOracle->bHasCurrentRow()) return _Write(pclOracle, EOp::Delete);
            break;
        case 3:
        case 4:
            if (sBrowse.empty()) break;
            st.eOp = _bChance(0.5) ? EOp::Next : EOp::Previous;
            st.sItem = sBrowse;
            st.nCount = _nRandom(1, 3);
            return st;
        case 5: {
            const std::vector<std::string> as = pclOracle->asValidPositions();
            if (as.empty()) break;
            st.eOp = EOp::ReturnPosition;
            st.sName = as[static_cast<size_t>(_nRandom(0, static_cast<long>(as.size()) - 1))];
            return st;
        }
        case 6:
            return _Write(pclOracle, EOp::Add);
        case 7:
            st.eOp = pclOracle->nDepth() > 0 ? (_bChance(0.5) ? EOp::Rollback : EOp::Commit) : EOp::Begin;
            return st;
        case 8:
            st.eOp = EOp::Count;
            return st;
        case 9:
            if (pclOracle->oFilterItem().has_value()) {
                st.eOp = EOp::Unfilter;
                st.sItem = *pclOracle->oFilterItem();
                return st;
            }
            break;
        default:
            break;
    }
    return _Start(pclOracle, sBrowse.empty() ? nullptr : pclOracle->Table().pItem(sBrowse));
}

stDiffOperation CDiffGenerator::Next(CDiffOracle* pclOracle) {
    const stDiffTable& stTable = pclOracle->Table();
    // Another client stores the table anew: every row moves, none changes (outside the host's
    // transactions, whose locks it would wait for).
    if (m_clRandomVacuum() % 1000 < 25 && m_bVacuum && _bAllowed(EOpClass::Other) && pclOracle->nDepth() == 0) {
        stDiffOperation st;
        st.eOp = EOp::Other;
        st.sSQL = stTable.sVacuum;
        return st;
    }
    if (!stTable.sUnheldCondition().empty()) {
        std::swap(m_clRandom, m_clRandomUnheld);
        std::optional<stDiffOperation> o = _oUnheld(pclOracle);
        std::swap(m_clRandom, m_clRandomUnheld);
        if (o.has_value()) return *o;
    }
    if (m_nPhase == 1) return _Phase(pclOracle);
    if (m_bKinds) {
        // The kinds drawn apart use their own stream for every choice they make.
        std::swap(m_clRandom, m_clRandomKinds);
        std::optional<stDiffOperation> o = _oKind(pclOracle);
        std::swap(m_clRandom, m_clRandomKinds);
        if (o.has_value()) return *o;
    }
    const std::optional<std::string> oFilter = pclOracle->oFilterItem();
    if (m_nPhase == 0 && stTable.bOtherClient && _bAllowed(EOpClass::Other) && pclOracle->nDepth() == 0 &&
        (m_bPhaseWanted || _bChance(0.025))) {
        m_bPhaseWanted = true;
        // The phase reads the whole table: a filter goes first.
        if (oFilter.has_value()) {
            stDiffOperation st;
            st.eOp = EOp::Unfilter;
            st.sItem = *oFilter;
            return st;
        }
        m_nPhase = 1;
        return _Phase(pclOracle);
    }
    const std::string sBrowse = pclOracle->sBrowseItem();
    if (sBrowse.empty()) {
        // A browse starts, on the filtered item most of the time.
        const stDiffItem* pstItem = oFilter.has_value() && _bChance(0.8) ? stTable.pItem(*oFilter) : nullptr;
        if (_bAllowed(EOpClass::Browse) || _bAllowed(EOpClass::Seek) || _bAllowed(EOpClass::Position))
            return _Start(pclOracle, pstItem);
    }
    struct stChoice {
        EOpClass eClass;
        double dWeight;
        int nKind;
    };
    const bool bRow = pclOracle->bHasCurrentRow();
    const int nDepth = pclOracle->nDepth();
    const stChoice aChoices[] = {
        {EOpClass::Browse, sBrowse.empty() ? 0.0 : 30.0, 0},  // next
        {EOpClass::Browse, sBrowse.empty() ? 0.0 : 12.0, 1},  // previous
        {EOpClass::Browse, 6.0, 2},                           // a new start (first, last, seek)
        {EOpClass::Seek, 8.0, 2},
        {EOpClass::Filter, 4.0, 3},                                                  // filter
        {EOpClass::Filter, oFilter.has_value() ? 3.0 : 0.0, 4},                      // unfilter
        {EOpClass::Position, pclOracle->bOnPlainRow() ? 3.0 : 0.0, 5},               // save
        {EOpClass::Position, pclOracle->asValidPositions().empty() ? 0.0 : 3.0, 6},  // return
        {EOpClass::Count, 3.0, 7},
        {EOpClass::Write, 3.0, 8},                            // add
        {EOpClass::Write, bRow ? 6.0 : 0.0, 9},               // modify
        {EOpClass::Write, bRow ? 3.0 : 0.0, 10},              // delete
        {EOpClass::Transaction, nDepth < 3 ? 2.0 : 0.0, 11},  // begin
        {EOpClass::Transaction, nDepth > 0 ? 2.0 : 0.0, 12},  // commit
        {EOpClass::Transaction, nDepth > 0 ? 1.5 : 0.0, 13},  // rollback
    };
    double dTotal = 0;
    for (const stChoice& st : aChoices)
        if (_bAllowed(st.eClass)) dTotal += st.dWeight;
    int nKind = 0;
    if (dTotal > 0) {
        double d = static_cast<double>(m_clRandom() % 1000000) / 1000000 * dTotal;
        for (const stChoice& st : aChoices) {
            if (!_bAllowed(st.eClass) || st.dWeight <= 0) continue;
            nKind = st.nKind;
            if (d < st.dWeight) break;
            d -= st.dWeight;
        }
    } else {
        // Nothing allowed but what needs a browse first.
        return _Start(pclOracle, nullptr);
    }
    stDiffOperation st;
    switch (nKind) {
        case 0:
        case 1:
            st.eOp = nKind == 0 ? EOp::Next : EOp::Previous;
            st.sItem = sBrowse;
            // Mostly a few rows; now and then past several blocks.
            st.nCount = _bChance(0.15) ? _nRandom(100, 300) : _nRandom(1, 20);
            return st;
        case 2:
            return _Start(pclOracle, _bChance(0.6) && !sBrowse.empty() ? stTable.pItem(sBrowse) : nullptr);
        case 3: {
            const stDiffItem& stItem = _Item(stTable);
            st.eOp = EOp::Filter;
            st.sItem = stItem.sName;
            const long nRows = pclOracle->nRows();
            const bool bSingleInt =
                stItem.asColumns.size() == 1 && stTable.Column(stItem.asColumns[0]).eKind == EColumn::Int4;
            const bool bSingleText =
                stItem.asColumns.size() == 1 && stTable.Column(stItem.asColumns[0]).eKind == EColumn::Text;
            for (int nTry = 0; nTry < 5 && (st.asLow.empty() || st.asHigh.empty()); nTry++) {
                if (nRows == 0) break;
                long nLow = _nRandom(0, nRows - 1);
                const long nHigh =
                    _bChance(0.1) ? nLow : std::min(nRows - 1, nLow + _nRandom(0, std::max(1L, nRows / 3)));
                st.asLow = _asValues(pclOracle, stItem, nLow, _bChance(0.2));
                st.asHigh = _asValues(pclOracle, stItem, nHigh, _bChance(0.2));
            }
            if (st.asLow.empty() || st.asHigh.empty()) {
                st.eOp = EOp::Count;
                st.asLow.clear();
                st.asHigh.clear();
                return st;
            }
            // A composite key's bound given by its first parts: every value that begins with them.
            if (stItem.asColumns.size() > 1 && _bChance(0.25)) {
                std::vector<std::string>& as = _bChance(0.5) ? st.asLow : st.asHigh;
                as.resize(static_cast<size_t>(_nRandom(1, static_cast<long>(as.size()) - 1)));
                if (_bChance(0.3)) st.asHigh.resize(std::min(st.asHigh.size(), st.asLow.size()));
            }
            // An open end: the extreme of the item's type (an empty text below).
            if (bSingleInt && _bChance(0.2)) {
                if (_bChance(0.5))
                    st.asLow = {"-2147483648"};
                else
                    st.asHigh = {"2147483647"};
            } else if (bSingleText && _bChance(0.15)) {
                st.asLow = {""};
            }
            return st;
        }
        case 4:
            st.eOp = EOp::Unfilter;
            st.sItem = *oFilter;
            return st;
        case 5:
            st.eOp = EOp::SavePosition;
            st.sItem = sBrowse;
            st.sName = "p" + std::to_string(m_nPositions++ % 4);
            return st;
        case 6: {
            const std::vector<std::string> as = pclOracle->asValidPositions();
            st.eOp = EOp::ReturnPosition;
            st.sName = as[static_cast<size_t>(_nRandom(0, static_cast<long>(as.size()) - 1))];
            return st;
        }
        case 7:
            st.eOp = EOp::Count;
            return st;
        case 8:
            return _Write(pclOracle, EOp::Add);
        case 9:
            return _Write(pclOracle, EOp::Modify);
        case 10:
            return _Write(pclOracle, EOp::Delete);
        case 11:
            st.eOp = EOp::Begin;
            return st;
        case 12:
            st.eOp = EOp::Commit;
            return st;
        default:
            st.eOp = EOp::Rollback;
            return st;
    }
}

}  // namespace difftest
