// CNARowPlan: what a statement's fill of its record from a PostgreSQL result finds out about each
// column once, instead of at every row: the column's class and record, its item's facts (index,
// type, memo, composite key, a memo's slot) and the road its field takes in the result. The
// general fill asks all of it again at every row.
//
// The plan stands for one record's columns as they were (the record's columns serial) and one
// column table of one SQL statement (the table's serial); both serials are new at every change
// of what they cover, and unique in the process. An item can change in place (its type changed,
// its index or slot moved) without either: each column's item facts are compared with those the
// plan read at every row where the process's count of item changes (NA_nGetItemFactsSerial) no
// longer stands where it stood when the plan last found them all as it read them, and a column
// whose item changed ends the plan's use for the row.
//
// Each plain column gets a writer, chosen once from the field's kind and the value type its
// converter held then: an integer, an amount, a UTF-16 text, a boolean, a date-time or a date is
// written from the result's text straight into the record slot, without the converter's road. What lies
// behind the converter (its slot, its type, whether its road is settled) is not planned: the
// writer asks it at every row, and a converter that no longer holds a value of the planned type
// there, or a text the writer does not read (empty, NULL, out of the type's range), takes the
// converter's own road for that row. A memo's text or bytes stay in the result: its value holds
// them until it is read (CNAConvertVariant::SetPendingText).
#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "native/model/NAColumn.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAConvertVariantTypes.h"
#include "native/model/NAItemDescription.h"
#include "native/model/NAItemFact.h"
#include "native/model/NAItemType.h"
#include "native/model/NARecord.h"
#include "native/statement/NASQLColumn.h"
#include "pgsql/PSQLStatementSQL.h"

class CNARowPlan {
public:
    enum eKIND : uint8_t {
        KIND_SQL_COLUMN,  // a result column of the record: its field read by its road
        KIND_OWN_COLUMN,  // a column of another class or record: it reads its value itself
        KIND_END,         // the first composite key, where the fill stops
    };
    // What writes a plain result column's text into its slot.
    enum eWRITER : uint8_t {
        WRITER_CONVERTER,   // the converter's road (bGetRowValue)
        WRITER_INTEGER,     // an integer text into an integer slot of the planned type
        WRITER_MONEY,       // an amount into a money slot
        WRITER_UTF16,       // UTF-8 into the UTF-16 units of a text slot
        WRITER_BOOL,        // a boolean into its byte
        WRITER_DATETIME,    // a date-time into its eight bytes, its server's text handed on
        WRITER_DATE,        // a date's YYYY-MM-DD into the digits YYYYMMDD of a date slot
        WRITER_MEMO_TEXT,   // a memo's text left in the result until it is read
        WRITER_MEMO_BYTES,  // a binary memo's hexadecimal form, the same way
    };
    // What the fill does with a column, told once from its kind, item, road and writer.
    enum eSTEP : uint8_t {
        STEP_WRITE,  // a plain result column whose text its writer writes (the plain ones first)
        STEP_PLAIN,  // a plain result column read by its converter's road
        STEP_MEMO,   // a memo whose text stays in the result
        STEP_OTHER,  // any other result column: the column's own fill of a row
        STEP_OWN,    // KIND_OWN_COLUMN
        STEP_END,    // KIND_END
    };
    struct stColumn {
        CNAColumn* pclColumn;
        const CNAItemDescription* pclItem;
        // The column's converter, which a column holds from its start to its end.
        CNAConvertVariant* pclValue;
        CNASQLColumn::stRowItem stItem;
        // A memo's slot, whose marker the fill writes.
        int nOffset;
        unsigned nSize;
        // The byte and mask of the item's defined bit (its index) in the image's flags.
        unsigned nDefinedByte;
        unsigned char byDefinedMask;
        CPSQLStatementSQL::eROWROAD eRoad;
        eKIND eKind;
        eWRITER eWriter;
        // The value type the writer writes (the converter's when the plan was made).
        unsigned short nVQType;
        eSTEP eStep;

        // Whether the item still says what the plan read of it.
        bool bItemUnchanged() const {
            const CNAItemDescription* p = pclItem;
            if (p->CNAItemDescription::nGetPhysicalIndice() != stItem.nIndice ||
                p->CNAItemDescription::eNAGetItemType() != stItem.eType ||
                (p->CNAItemDescription::bIsComposedKey() != 0) != stItem.bComposedKey)
                return false;
            return !stItem.bMemo ||
                   (p->CNAItemDescription::nGetOffset(0) == nOffset && p->CNAItemDescription::nGetItemSize() == nSize);
        }
    };

    // Whether the plan stands for these columns of pclRecord and this column table of pclSQL.
    bool bFits(const CNARecord* pclRecord, const CPSQLStatementSQL* pclSQL) const {
        return pclRecord == m_pclRecord && pclSQL == m_pclSQL && m_nTableSerial != 0 &&
               pclSQL->nGetTabColumnSerial() == m_nTableSerial && pclRecord->nGetColumnsSerial() == m_nColumnsSerial;
    }
    // Whether the fill may follow it: a plan of columns whose items are not all of the driver's
    // own class, or whose column holds no converter or has no field, is made but not followed.
    bool bUsable() const { return m_bUsable; }
    // Whether every item was found as the plan read it when the process's count of item changes
    // stood at nFacts, the count now: the items cannot have changed since.
    bool bItemsFoundAt(uint64_t nFacts) const { return nFacts == m_nFactsSerial; }
    // Every item found as the plan read it, the count of item changes standing at nFacts.
    void ItemsFoundAt(uint64_t nFacts) { m_nFactsSerial = nFacts; }
    int nGetCount() const { return static_cast<int>(m_tabColumns.size()); }
    // The bytes of an image's defined flags the writers' columns set a bit in (their last byte's
    // place and one).
    unsigned nGetDefinedBytes() const { return m_nDefinedBytes; }
    // The columns the plan begins with that are all of STEP_WRITE.
    int nGetLeadingWriters() const { return m_nLeadingWriters; }
    // Whether a row's fill can count its bytes (CPSQLStatementSQL::bCountsRowBytes): no column
    // reads its own value and no field is read by two columns. The result's fields then count in
    // the columns that read them, and the others, vGetUnreadFields, are asked their length apart.
    bool bCountsBytes() const { return m_bCountsBytes; }
    unsigned nGetResultFields() const { return m_nResultFields; }
    const std::vector<unsigned>& vGetUnreadFields() const { return m_tabUnreadFields; }
    const stColumn* pstGetColumns() const { return m_tabColumns.data(); }

    // The plan of pclRecord's columns for pclSQL's current column table.
    void Build(CNARecord* pclRecord, CPSQLStatementSQL* pclSQL) {
        m_tabColumns.clear();
        m_pclRecord = pclRecord;
        m_pclSQL = pclSQL;
        m_nColumnsSerial = pclRecord->nGetColumnsSerial();
        m_nTableSerial = pclSQL->nGetTabColumnSerial();
        m_nFactsSerial = NA_nGetItemFactsSerial();
        m_bUsable = m_nTableSerial != 0;
        m_nDefinedBytes = 0;
        m_nLeadingWriters = 0;
        m_nResultFields = pclSQL->nGetNbColumn();
        m_bCountsBytes = true;
        m_tabUnreadFields.clear();
        std::vector<bool> tabRead(m_nResultFields, false);
        const int nColumns = pclRecord->nGetNumColumns();
        for (int i = 0; i < nColumns && m_bUsable; i++) {
            CNAColumn* pclColumn = pclRecord->pclGetColumnAt(i);
            const INAItemDescription* piItem = pclColumn->piGetItemNoRef();
            if (piItem == nullptr || &typeid(*piItem) != &typeid(CNAItemDescription)) {
                m_bUsable = false;
                break;
            }
            const auto* pclItem = static_cast<const CNAItemDescription*>(piItem);
            stColumn st{pclColumn,
                        pclItem,
                        pclColumn->pclGetNAValue(),
                        CNASQLColumn::s_stGetRowItem(piItem),
                        pclItem->CNAItemDescription::nGetOffset(0),
                        pclItem->CNAItemDescription::nGetItemSize(),
                        0,
                        0,
                        CPSQLStatementSQL::ROWROAD_GENERAL,
                        KIND_SQL_COLUMN,
                        WRITER_CONVERTER,
                        0,
                        STEP_OTHER};
            if (st.stItem.nIndice >= 0) {
                st.nDefinedByte = static_cast<unsigned>(st.stItem.nIndice) >> 3;
                st.byDefinedMask = static_cast<unsigned char>(0x80u >> (st.stItem.nIndice & 7));
            }
            if (st.stItem.bComposedKey) {
                st.eKind = KIND_END;
                st.eStep = STEP_END;
                m_tabColumns.push_back(st);
                break;
            }
            if (&typeid(*pclColumn) != &typeid(CNASQLColumn) || pclColumn->pclGetRecordNoRef() != pclRecord) {
                st.eKind = KIND_OWN_COLUMN;
                st.eStep = STEP_OWN;
            } else if (st.pclValue == nullptr || st.stItem.nIndice < 0) {
                // The general fill reports these.
                m_bUsable = false;
            } else {
                st.eRoad = pclSQL->eGetRowRoad(static_cast<unsigned>(st.stItem.nIndice));
                const CPSQLStatementSQL::eROWTEXT eText = pclSQL->eGetRowText(static_cast<unsigned>(st.stItem.nIndice));
                if (!st.stItem.bMemo)
                    s_ChooseWriter(&st, eText);
                else
                    s_ChooseMemoWriter(&st, eText);
                if (!st.stItem.bMemo) {
                    st.eStep = st.eWriter != WRITER_CONVERTER && st.eRoad != CPSQLStatementSQL::ROWROAD_GENERAL
                                   ? STEP_WRITE
                                   : STEP_PLAIN;
                    if (st.eStep == STEP_WRITE && st.nDefinedByte + 1 > m_nDefinedBytes)
                        m_nDefinedBytes = st.nDefinedByte + 1;
                } else if (st.eWriter == WRITER_MEMO_TEXT || st.eWriter == WRITER_MEMO_BYTES) {
                    st.eStep = STEP_MEMO;
                }
            }
            if (st.eStep == STEP_WRITE && m_nLeadingWriters == nGetCount()) m_nLeadingWriters++;
            // A column's own read may do anything with the statement: its rows are left to the walk.
            if (st.eStep == STEP_OWN) m_bCountsBytes = false;
            if (st.eStep != STEP_OWN && st.eStep != STEP_END && st.stItem.nIndice >= 0 &&
                static_cast<unsigned>(st.stItem.nIndice) < m_nResultFields) {
                if (tabRead[static_cast<unsigned>(st.stItem.nIndice)]) m_bCountsBytes = false;
                tabRead[static_cast<unsigned>(st.stItem.nIndice)] = true;
            }
            m_tabColumns.push_back(st);
        }
        for (unsigned i = 0; i < m_nResultFields; i++)
            if (!tabRead[i]) m_tabUnreadFields.push_back(i);
    }
    // The plan stands for nothing: the next row makes it again.
    void Forget() {
        m_pclRecord = nullptr;
        m_pclSQL = nullptr;
        m_nTableSerial = 0;
        m_nFactsSerial = 0;
    }

private:
    // The writer of a plain result column whose field's text is of kind eText.
    static void s_ChooseWriter(stColumn* pst, CPSQLStatementSQL::eROWTEXT eText) {
        const unsigned short nType = pst->pclValue->nGetTypeCode();
        pst->nVQType = nType;
        switch (eText) {
            case CPSQLStatementSQL::ROWTEXT_PLAIN:
                if (nType >= VQTYPE_UI2 && nType <= VQTYPE_I8)
                    pst->eWriter = WRITER_INTEGER;
                else if (nType == VQTYPE_CY)
                    pst->eWriter = WRITER_MONEY;
                else if (NA_bVQWideBasic(nType))
                    pst->eWriter = WRITER_UTF16;
                break;
            case CPSQLStatementSQL::ROWTEXT_BOOL:
                if (nType == VQTYPE_BOOL) pst->eWriter = WRITER_BOOL;
                break;
            case CPSQLStatementSQL::ROWTEXT_DATETIME:
                // The converter reads a date-time by its host item's type: the column's.
                if (nType == VQTYPE_DATETIME && pst->stItem.eType == NA_IT_DATETIME &&
                    pst->pclValue->piGetItemAnalyseNoRef() == pst->pclItem)
                    pst->eWriter = WRITER_DATETIME;
                // A date item holds its digits as 8-bit text whichever text type its value has.
                else if ((nType == VQTYPE_DATEA || nType == VQTYPE_DATEW) && pst->stItem.eType == NA_IT_DATE8 &&
                         pst->pclValue->piGetItemAnalyseNoRef() == pst->pclItem)
                    pst->eWriter = WRITER_DATE;
                break;
            default:
                break;
        }
    }

    // The writer of a memo column: its value is made of the type of its item.
    static void s_ChooseMemoWriter(stColumn* pst, CPSQLStatementSQL::eROWTEXT eText) {
        pst->nVQType = ConverteItemToVQType(pst->stItem.eType, 0);
        if (eText == CPSQLStatementSQL::ROWTEXT_PLAIN)
            pst->eWriter = WRITER_MEMO_TEXT;
        else if (eText == CPSQLStatementSQL::ROWTEXT_BYTES && pst->nVQType == VQTYPE_BIN)
            pst->eWriter = WRITER_MEMO_BYTES;
    }

    std::vector<stColumn> m_tabColumns;
    const CNARecord* m_pclRecord = nullptr;
    const CPSQLStatementSQL* m_pclSQL = nullptr;
    uint64_t m_nColumnsSerial = 0;
    uint64_t m_nTableSerial = 0;
    // The count of item changes when the items were last found as the plan read them (0: never).
    uint64_t m_nFactsSerial = 0;
    bool m_bUsable = false;
    unsigned m_nDefinedBytes = 0;
    int m_nLeadingWriters = 0;
    bool m_bCountsBytes = false;
    unsigned m_nResultFields = 0;
    std::vector<unsigned> m_tabUnreadFields;
};
