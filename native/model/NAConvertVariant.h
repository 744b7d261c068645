// CNAConvertVariant: one value of one column carried between the text or bytes the server
// returns, the host's variant value and the item's slot in the host record image. Every fetched
// field passes here: the statement hands the field's text to bSetValueDB, and a converter bound to
// a record slot writes the item's value straight into it. Values from the host (record writes,
// search values, query parameters) are set with the bSetValue family, in the form the column's
// item type expects.
//
// Where the value lives is its state (eNAVARTYPE); how the server's value reaches it is the
// database storage kind, settled once per binding by bInitBufferDB.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/RefTraits.h"
#include "native/model/NARowTextHold.h"
#include "native/model/NAVariant.h"

class CDateTime;
class CNARowTextHold;
class CNAYFRecord;
class CVQBIN;
class INAItemDescription;
struct _SYSTEMTIME;

// Where the value lives.
enum eNAVARTYPE : uint32_t {
    NAVARTYPE_NONE = 0,       // no value and no storage
    NAVARTYPE_ANY = 1,        // in the CAny
    NAVARTYPE_UNREAD = 2,     // not read from the server yet
    NAVARTYPE_BUFFER = 3,     // in a caller's buffer (the item's slot in a host record image)
    NAVARTYPE_POINTER = 4,    // the caller's data, pointed at
    NAVARTYPE_OWNBUFFER = 5,  // in a buffer the converter allocated
};

// How the server's value reaches the value.
enum eNASTORAGEDB : uint32_t {
    NASTORAGEDB_NONE = 0,    // not set up yet
    NASTORAGEDB_VALUE = 1,   // into the value's own storage
    NASTORAGEDB_BUFFER = 2,  // into the separate database-side buffer
};

class CNAConvertVariant : public CNAVariant {
public:
    // The bytes of a host date-time value (CDateTime).
    static constexpr unsigned DATETIME_BYTES = 8;
    // State 0; takes a reference on the error object.
    CNAConvertVariant(CNAError* pclError, CNAConnectionDescription* pclConnection);
    ~CNAConvertVariant() override;

    // ---- CNAVariant's virtual operations, redefined
    int vbChangeVQType(unsigned short nType, int bNoPadding) override;
    int vbGetValue(CAny* pclOut) const override { return bGetValue(pclOut); }
    int vbIsEmpty() const override { return m_eVarType == NAVARTYPE_NONE; }
    const void* vpGetData() const override { return pGetData(); }
    unsigned long vnGetSize() const override { return nGetSize(); }
    CNAConnectionDescription* pclGetCnx() override { return m_pclConnection; }

    // ---- virtual operations added, in slot order
    virtual int _bConvertDataToYF() { return 1; }
    virtual int _bConvertDataToDB() { return 1; }
    virtual int _bInitBufferDB_Ptr();
    virtual int _bInitBufferDB_Any();
    virtual int _bInitTypeBind() { return 1; }

    // ---- binding
    void _SetVarType(eNAVARTYPE eState);
    void ResetVariant() { _SetVarType(NAVARTYPE_NONE); }
    // States 3 and 4 point at the caller's buffer, 5 allocates one of nSize zeroed bytes.
    int bInitTypeVariant(eNAVARTYPE eState, unsigned char* pbyBuffer, unsigned long nSize, unsigned short nType);
    int bInitTypeVariantBuffer(unsigned short nType, unsigned long nSize);
    void InitTypeVariantAny(unsigned short nType, unsigned long nMaxSize);
    // Whether the converter is as InitTypeVariantAny(nType, 0) leaves it but for its value: state
    // 1, a value of type nType with no flag, no size, no buffer of its own nor of the server's. A
    // server's value read into such a converter replaces its value whole or makes it NULL, as it
    // would after InitTypeVariantAny(nType, 0).
    bool bIsVariantAnyOf(unsigned short nType) const {
        return m_eVarType == NAVARTYPE_ANY && m_clValue.nGetType() == nType && m_pbyBuffer == nullptr &&
               m_pbyBufferDB == nullptr && m_nCapacity == 0 && m_nDataSize == 0 && m_nDataLengthDB == 0 &&
               m_eStorageDB != NASTORAGEDB_BUFFER;
    }
    // The converter as a new one made on the same error object and connection would stand after
    // SetItemDesc(piAnalyse, piDatabase) then InitTypeVariantAny(nType, nMaxSize): no value, no
    // buffer, no parameter flag, no date layout, no server's text nor target of it. A value object
    // its holder alone keeps takes a new value this way instead of being made again.
    void RenewAs(INAItemDescription* piAnalyse, INAItemDescription* piDatabase, unsigned short nType,
                 unsigned long nMaxSize);
    // RenewAs, then bSetValue(pclValue). A converter that already stands as RenewAs leaves one but
    // for its value, given a value of its very type without a flag, has nothing to undo: the value
    // alone is set, as it would be over the renewed one. A seek by the same item at every call
    // renews its values this way.
    int bRenewWithValue(INAItemDescription* piAnalyse, INAItemDescription* piDatabase, unsigned short nType,
                        unsigned long nMaxSize, const CAny* pclValue);
    // The host's item (whose type drives every conversion) and the server's, each with an external
    // reference; a new analysis item gives the value its language type.
    void SetItemDesc(INAItemDescription* piAnalyse, INAItemDescription* piDatabase);

    // ---- state
    eNAVARTYPE eGetVarType() const { return m_eVarType; }
    eNASTORAGEDB eGetStorageDB() const { return m_eStorageDB; }
    unsigned char* pbyGetBuffer() const { return m_pbyBuffer; }
    unsigned long nGetCapacity() const { return m_nCapacity; }
    unsigned long nGetDataSize() const { return m_nDataSize; }
    int bIsParameter() const { return m_bParameter != 0; }
    void SetParameter(int b) {
        _Touch();
        m_bParameter = b ? 1u : 0u;
    }
    bool bIsNull() const { return m_clValue.bIsNull(); }
    CNAError* pclGetErrorNoRef() const { return m_pclError; }
    INAItemDescription* piGetItemAnalyseNoRef() const { return m_piItemAnalyse; }
    INAItemDescription* piGetItemDatabaseNoRef() const { return m_piItemDatabase; }
    // The layout in which date-times are written to text items; null: none.
    void SetDateFormatName(const wchar_t* psz) { m_pszDateFormat = psz; }
    // The server's name of the type of the row's text the value is being set from, named when the
    // text cannot be converted to the item (a column whose type changed since the table was
    // described); null when unknown. The statement that reads the row sets it around the setting.
    void SetServerTypeName(const wchar_t* psz) { m_pszServerTypeName = psz; }

    // ---- item types
    eNA_ITEMTYPE eNAGetItemTypeAnalyse() const;
    eNA_ITEMTYPE eNAGetItemTypeDatabase() const;
    eNA_ITEMTYPE eNAGetItemType() const;
    eNA_ITEMTYPE eNAGetItemTypeDatabaseEx() const;
    unsigned short eGetVQTypeDB() const;
    bool bIsMemo() const;
    bool bIsMemoBinaire() const;
    bool bUnicodeDB() const;
    const wchar_t* pszGetTableName() const;
    const wchar_t* pszGetItemName() const;

    // ---- database side
    int bInitBufferDB();
    unsigned nGetTypeBind();
    int _bAllocBufferDB(unsigned long n);
    int bGetBufferDB(unsigned char** ppbyData, unsigned long* pnSize, unsigned long** ppnLength);
    // Raw bytes of a binary field.
    int bSetValueDB(const unsigned char* pby, unsigned long n);
    // The server's text of a field, in the code page given.
    int bSetValueDB(const char* psz, unsigned long n, unsigned nCodePage);
    int bSetValueDB(const wchar_t* psz, unsigned long n);
    // A bytea's hexadecimal digits (the server's text after its "\x") decoded straight into the
    // binary value's own byte string: a large value is made once, where the client library's
    // decoding made a copy of its own to be copied again. False, the value untouched, where the value
    // is not a binary value of its own or a character is no digit: the general road then takes it.
    bool bPrendValeurDBHexa(const char* pszChiffres, unsigned long nChiffres);
    int bSetValueFromDB(const wchar_t* psz, unsigned long n);
    int bSetValueDB(const CAny* pclValue);
    int bConvertDataToDB();
    unsigned long nGetDataLengthDB() const { return m_nDataLengthDB; }
    // False for 'F', 'f', '0' and the empty text; true otherwise. Inline: a boolean column asks it
    // at every row.
    static bool s_bTextToBool(const char* psz) {
        return psz != nullptr && !(psz[0] == 'F' || psz[0] == 'f' || psz[0] == '0' || psz[0] == 0);
    }
    static bool s_bTextToBool(const wchar_t* psz) {
        return psz != nullptr && !(psz[0] == L'F' || psz[0] == L'f' || psz[0] == L'0' || psz[0] == 0);
    }

    // ---- host record side
    // Finishes a fetched value and sets the item's defined bit in the record.
    int bConvertDataToYF(CNAYFRecord* pclRecord);
    void SetNull();
    void _OnSetValue(int bNotNull);
    // The value is to be read from the server again: state 2 (not read yet) and NULL, the storage
    // it is bound to kept.
    void SetUnreadYet();

    // ---- reading
    const void* pGetData() const;
    unsigned long nGetSize() const;
    unsigned long nGetUtilDataSize() const;
    int bGetValue(CAny* pclOut) const;
    int bGetValue(const CAny** ppclValue) const { return CNAVariant::bGetValue(ppclValue); }
    void CompleteSpaces(long n);
    int bLoadFile(const wchar_t* pszPath, CNAError* pclError, int bBinary);

    // ---- values from the host
    int bSetValue(const CAny* pclIn);
    int bSetValue(const unsigned char* pby, unsigned long n);
    int bSetValue(CVQBIN* pclBin);
    int bSetValue(const char* psz, unsigned long n);
    int bSetValue(const wchar_t* psz, unsigned long n);
    int bSetValue(CDateTime* pclDate);
    int bSetValue(_SYSTEMTIME* pst);
    int bSetValue(bool b);
    int bSetValue(unsigned char n);
    int bSetValue(unsigned short n);
    int bSetValue(unsigned int n);
    int bSetValue(unsigned long n);
    int bSetValue(char n);
    int bSetValue(short n);
    int bSetValue(int n);
    int bSetValue(long n);
    int bSetValue(CMoney cy);
    int bSetValue(float r);
    int bSetValue(double r);

    // ---- comparison, copy
    int bGetDecimalInfo(int* pnDigits, int* pnDecimals) const;
    int nCmp(const CNAConvertVariant* pclOther) const;
    bool bEqualsNAVariant(const CNAConvertVariant* pclOther) const;
    // The same value held the same way (type, bytes, server text): certain without the host's
    // comparison, which may be absent; false whenever that is not plain.
    bool bSameValueExactly(const CNAConvertVariant* pclOther) const;
    bool bEqualsNAVariant(const CAny* pclOther) const { return CNAVariant::bEqualsNAVariant(pclOther); }
    int bCopyVariant(const CNAConvertVariant* pclOther);
    // bCopyVariant's usual case (a row's memo copied into the original records): a value held in
    // the variant copied over one of its type held the same way. A value that is a reference to the
    // server's result (a memo's text not read yet, a date-time's server text) is copied as a
    // reference: the result already held for the row before stands for this one, only the text's
    // place is taken. False, with nothing done, for any other case.
    [[gnu::always_inline]] inline bool bCopyHeldValue(const CNAConvertVariant* pclOther);
    CNAConvertVariant* pclGetCloneVariant() const;

    // User error 53 for a value of language type nSource that the item's type does not take.
    void _SetErrorConversionFailed(int nSource, const wchar_t* pszValue, int nFileId, int nSite);

    // ---- the server's own text of a date or time value read from a row
    // The host holds a date-time to the millisecond and without its zone: a value the server holds
    // to the microsecond, or as an instant of a zone, is named exactly only by the server's own
    // text. The text is kept with the host value it was read as and handed out only while the
    // converter holds that value: a value set since, by the host or by another row, has none.
    void SetServerText(const char* pszText, size_t n);
    // The text, or null when the converter no longer holds the value it names.
    const char* pszGetServerText(size_t* pnText = nullptr) const;
    // False when both name their value by a server's text and the texts differ: two date-times
    // the host holds alike (a few microseconds apart) are two values for the server.
    static bool g_bSameServerTexts(const CNAConvertVariant* pclA, const CNAConvertVariant* pclB);
    // The other's text taken over when it names the value this converter holds; otherwise this
    // converter is left without one.
    void CopyServerText(const CNAConvertVariant* pclOther) {
        // Neither holding a text (a host's value into a parameter, seek after seek): nothing to do.
        if (m_pstServerText == nullptr && (pclOther == nullptr || pclOther->m_pstServerText == nullptr)) return;
        _CopyServerText(pclOther);
    }
    void _CopyServerText(const CNAConvertVariant* pclOther);
    // The converter that receives each value read into this one with the server's text of it (or
    // NULL when none is read): a column's record slot hands every row's value and text to the
    // row's record value, which carries them wherever the row goes. A reference is held; null
    // stops the handing.
    void SetServerTextTarget(CNAConvertVariant* pclTarget);
    CNAConvertVariant* pclGetServerTextTargetNoRef() const { return m_pclServerTextTarget; }
    // bSetValueDB(psz, n, nCodePage), then, when it succeeds, the value and pszServer handed to the
    // target: a date-time read into a record's slot, as a timestamp column gives one at every
    // row, is read and handed on in one pass, without the general road's questions asked twice.
    int bSetValueDBKeepText(const char* psz, unsigned long n, unsigned nCodePage, const char* pszServer,
                            unsigned long nServer);

    // ---- a whole row read at a time (a browse's fill of its record, at every row)
    // bSetValueDB(psz, strlen(psz), nCodePage) for the text of a field that is not empty: an
    // integer or money text the server writes is read straight into an integer or money slot, and
    // a UTF-8 text decoded straight into a Unicode text slot, without the general road's
    // questions; any other text or value takes the general road.
    int bSetRowValueDB(const char* psz, unsigned nCodePage);
    // ---- a memo made on the host's read
    // The value (held by the converter, of a memo's text or binary type) becomes the server's text
    // at psz, NUL-ended, in the result pclHold keeps alive (a reference is taken), without reading
    // it: the value is not NULL, and whatever reads it first (the host's memo read, a write, a
    // comparison, a copy that cannot share it) makes it as bSetValueDB(psz, strlen(psz), nCodePage)
    // would, or for a binary value from the server's hexadecimal form ("\x" and the digits). A value
    // that is already that long text or those bytes (read back just after the host wrote them)
    // stays as it is held instead.
    void SetPendingText(CNARowTextHold* pclHold, const char* psz, unsigned nCodePage) {
        // The row before's text still pending in the same result, as a browse leaves a memo whose
        // host's read made no value: the reference held stands for this one, and none of what the
        // setters reset is set (no flag but NULL's, no server's text). The serial stays: the
        // text's place is what a copy by reference takes again.
        if (m_eVarType == NAVARTYPE_ANY && m_pclServerTextTarget == nullptr && m_pstServerText == nullptr) {
            if (m_pclPendingHold == pclHold) {
                m_bParameter = 0;
                m_pszPending = psz;
                m_nPending = PENDING_LENGTH_UNKNOWN;
                m_nPendingCodePage = nCodePage;
                _EffaceDrapeaux();
                return;
            }
            // A text of another result pending (a block's first row), or the NULL a row before left
            // (a NULL holds no text to keep): what the general road leaves, the reference moved to
            // this result, and the serial stays too: a copy by reference follows either change
            // (bCopyHeldValue).
            if (m_pclPendingHold != nullptr || m_clValue.bIsNull()) {
                _MovePendingTo(pclHold, psz, nCodePage);
                return;
            }
        }
        _SetPendingText(pclHold, psz, nCodePage);
    }
    // Whether the value stands as bIsVariantAnyOf(nType) asks, but for a NULL flag: a memo's value
    // left NULL by the row before (SetRowMemoNull) takes the next row's text as it is.
    bool bIsRowMemoOf(unsigned short nType) const {
        return m_eVarType == NAVARTYPE_ANY && (m_clValue.nGetType() & ~VQTYPE_FLAG_NULL) == nType &&
               m_pbyBuffer == nullptr && m_pbyBufferDB == nullptr && m_nCapacity == 0 && m_nDataSize == 0 &&
               m_nDataLengthDB == 0 && m_eStorageDB != NASTORAGEDB_BUFFER;
    }
    // SetNull for a row's NULL memo: a value held in the converter that hands no server's text on
    // and names none is made NULL with its serial kept, as a copy by reference makes its own NULL
    // from it (bCopyHeldValue); any other takes SetNull.
    void SetRowMemoNull() {
        if (m_eVarType != NAVARTYPE_ANY || m_pclServerTextTarget != nullptr || m_pstServerText != nullptr) {
            SetNull();
            return;
        }
        _MakeRowMemoNull();
    }
    // Whether a pending value equals the host's value pclValue (a wide text for a wide text, bytes
    // for bytes), told from its text character by character (the host's strict equality of two
    // texts) without making it: 1 equal, 0 different; -1 when the text alone cannot tell (no
    // pending value, another type, NULL, damaged text), the value then being made and compared as
    // any other.
    int nPendingEquals(const CAny* pclValue) const;

    // bSetValueDB of a server boolean's "1" or "0" (code page 1252): a boolean value's byte written
    // in place, anything else by the general road.
    int bSetRowBoolDB(bool b) {
        if (m_eStorageDB != NASTORAGEDB_NONE && m_clValue.nGetTypeCode() == VQTYPE_BOOL) {
            _DebutSetter();
            if (m_pbyBuffer != nullptr) m_pbyBuffer[0] = b ? 1 : 0;
            return 1;
        }
        return bSetValueDB(b ? "1" : "0", 1, CP_BOOLEEN_SERVEUR);
    }
    static constexpr unsigned CP_BOOLEEN_SERVEUR = 1252;

    // ---- a whole row written by the statement's typed writers, straight into the record slots
    // The language type of the value held, its flags apart.
    unsigned short nGetTypeCode() const { return m_clValue.nGetTypeCode(); }
    // The slot a writer writes a value of type nType into in place, as bSetRowValueDB's roads write
    // it: the converter's buffer once its road for the server's values is settled and while it holds
    // a value of that type; null otherwise, and the converter's own road then reads the text.
    unsigned char* pbyRowSlot(unsigned short nType) const {
        return m_eStorageDB != NASTORAGEDB_NONE && m_clValue.nGetTypeCode() == nType ? m_pbyBuffer : nullptr;
    }
    // The same for a text slot the value's units are written into: a buffer the converter is bound
    // to (not a value it holds itself).
    unsigned char* pbyRowTextSlot(unsigned short nType) const {
        return m_eVarType != NAVARTYPE_ANY && m_eVarType != NAVARTYPE_UNREAD ? pbyRowSlot(nType) : nullptr;
    }
    unsigned long nGetRowSlotRoom() const { return m_nCapacity; }
    // A value written into the slot: the converter stands as its setters leave it (read, no
    // parameter, not NULL, with no server's text of an earlier value). Nothing changed since the
    // row before's value was written so (a browse's next row): it still stands so, the serial alone
    // moved.
    void RowSlotSet() {
        if (m_nSerial == m_nRowSlotSerial)
            _Touch();
        else
            _DebutSetter();
        m_nRowSlotSerial = m_nSerial;
    }
    // The same for nUnits UTF-16 units written into a text slot, the rest of which is cleared.
    void RowSlotSetUnits(unsigned long nUnits) {
        RowSlotSet();
        m_nDataSize = nUnits * 2;
        memset(m_pbyBuffer + m_nDataSize, 0, m_nCapacity - m_nDataSize);
    }
    // The slot of bSetValueDBKeepText's road for a date-time slot of the item's type (which the
    // writer knows): a date-time held in a record's buffer of eight bytes at least; null otherwise.
    unsigned char* pbyRowDateTimeSlot() const {
        return m_eStorageDB != NASTORAGEDB_NONE &&
                       (m_eVarType == NAVARTYPE_BUFFER || m_eVarType == NAVARTYPE_OWNBUFFER) && m_nCapacity >= 8 &&
                       m_clValue.nGetTypeCode() == VQTYPE_DATETIME
                   ? m_pbyBuffer
                   : nullptr;
    }
    // Its eight bytes written there: the rest of the slot cleared and the value and the server's
    // text (n bytes at pszServer) handed on, as bSetValueDBKeepText leaves them. With pclHold, the
    // result that keeps the text (a whole field, ended by its NUL): the text is handed on by
    // reference to it. The slot is pbyRowDateTimeSlot's and the host's item a date-time, which the
    // writer found: the value is not asked again which road hands it on.
    inline void RowDateTimeSet(const char* pszServer, unsigned long nServer, CNARowTextHold* pclHold = nullptr);

protected:
    // The two roads of bSetValueDB(text) through the host's rules, apart so that the read of every
    // row, which takes neither, sets up no room for them: a number cast from its wide text, and a
    // value of any other type converted from an 8-bit text value.
    int _bSetNumberByHost(const char* psz, unsigned long n, unsigned nCodePage, unsigned short nType);
    int _bSetValueByText(const char* psz, unsigned long n);
    int _bInitBufferYF(unsigned char* pbyBuffer, unsigned long nSize);
    void _ReleaseValDB();
    // Text into a text value, by state: the CAny's setters, or the buffer in the value's width.
    int _bSetValue(const char* psz, unsigned long n, unsigned nCodePage);
    // Its roads: into a value that holds its own text, and into a slot of UTF-16 units.
    int _bSetTextIntoValue(const char* psz, unsigned long n, unsigned nCodePage, unsigned nCnxCodePage, bool bUTF8);
    int _bSetWideTextIntoSlot(const char* psz, unsigned long n, unsigned nCodePage);
    int _bSetValueDB_AndConvertToDate(const char* psz, unsigned long n, unsigned nCodePage);
    int _bSetValueDateToString(const CAny* pclIn);
    // bSetValue(const CAny*)'s two roads: a value of the converter's own type (a date-time written
    // into a date, date-time or time slot in the slot's form), and one of another type (a text
    // into a text value, a time into a date-time, else the host's cast).
    int _bSetValueSameType(const CAny* pclIn);
    int _bSetDateTimeIntoSlot(const CAny* pclIn);
    int _bSetValueOtherType(const CAny* pclIn, unsigned short T);
    // The common start of every setter: a value not read yet counts as read, the parameter flag
    // and the NULL flag are cleared.
    void _DebutSetter() {
        _DropPending();
        if (m_eVarType == NAVARTYPE_UNREAD) m_eVarType = NAVARTYPE_ANY;
        m_bParameter = 0;
        m_clValue.ClearFlags(VQTYPE_FLAG_NULL);
        // A value set anew comes with no text of the server's until one is given with it.
        if (m_pclServerTextTarget != nullptr || m_pstServerText != nullptr) _ForgetServerText();
    }
    void _ForgetServerText();
    // Writes a value's natural bytes into the buffer (states 3 and 5) or the CAny (state 1).
    template <typename T>
    int _bSetTyped(unsigned short nType, T t, void (CAny::*pfSet)(T));
    // The buffer's room for n bytes of the value's type; the rest zero-filled.
    void _CopieDansBuffer(const void* p, unsigned long n, unsigned long nRoom);
    // A buffer that holds a record slot of a binary item keeps its 16-bit count first.
    bool _bBufferBinaire() const;
    // A buffer bound to the slot of a Unicode item holds UTF-16 units.
    bool _bBufferUTF16() const;
    // A non-null date-time held whole, as its bytes, in a record's buffer.
    bool _bBufferDateTime() const;
    // bCopyVariant without the server's text.
    int _bCopyVariant(const CNAConvertVariant* pclOther);
    // The other's pending text held as well, in place of the value's own (whose type it has).
    void _TakePending(const CNAConvertVariant* pclOther);
    // The pending value made (CNAVariant::_Settle).
    void _MakePendingValue();
    // SetPendingText's general road.
    void _SetPendingText(CNARowTextHold* pclHold, const char* psz, unsigned nCodePage);
    // The roads that keep the serial, of a value held in the converter with no server's text: the
    // text at psz of pclHold's result pending in place of another result's or of a NULL, and
    // SetNull's effect.
    void _MovePendingTo(CNARowTextHold* pclHold, const char* psz, unsigned nCodePage);
    void _MakeRowMemoNull();
    // bCopyHeldValue's short road for a memo whose text moved to another result, or to or from a
    // NULL, by those roads: what the whole copy would leave, the serials kept. False, nothing
    // done, for any other value of the other's.
    bool _bCopyRowMemoMoved(const CNAConvertVariant* pclOther);
    // A pending short ASCII text of a wide text value handed to the host's wide string pclOut as
    // bGetValue would hand the value made from it, without making it: the host reads the memo of
    // every row once, and the value the converter would keep is then read by nobody. The host's
    // string is written in place when it alone holds it, as a string assigned anew would be. False,
    // nothing the host sees changed, for any other text, value or target: the value is made.
    bool _bGivePendingASCII(CAny* pclOut) const;
    // Whether the value already holds the long text or bytes of the server's text at psz; the
    // text's length in *pnText when it was measured (left as it was otherwise).
    bool _bHoldsRowText(const char* psz, unsigned nCodePage, unsigned long* pnText) const;
    // Bytes from the server's hexadecimal digits as the client library reads them (a character that
    // is no digit passed over), into the value as bSetValueDB takes them.
    int _bSetBytesFromHexText(const char* pszDigits, unsigned long nDigits, unsigned nCodePage);
    friend class CNAVariant;
    // The value read and the server's text of it handed to the target (by reference to the result
    // that keeps it, with pclHold).
    void _HandServerText(const char* pszText, unsigned long n, CNARowTextHold* pclHold = nullptr);
    // The same for RowDateTimeSet, whose value is a date-time in its slot (_bBufferDateTime).
    void _HandRowDateTime(const char* pszText, unsigned long n, CNARowTextHold* pclHold);
    static bool _bTargetHoldsDateTime(const CNAConvertVariant* pclTarget);
    void _HandDateTimeInPlace(CNAConvertVariant* pclTarget, const char* pszText, unsigned long n,
                              CNARowTextHold* pclHold) const;

    CNAConnectionDescription* m_pclConnection;
    INAItemDescription* m_piItemDatabase = nullptr;
    INAItemDescription* m_piItemAnalyse = nullptr;
    eNAVARTYPE m_eVarType = NAVARTYPE_NONE;
    unsigned char* m_pbyBuffer = nullptr;
    unsigned long m_nDataSize = 0;
    unsigned long m_nCapacity = 0;
    unsigned char* m_pbyBufferDB = nullptr;
    unsigned long m_nBufferDBSize = 0;
    uint32_t m_bParameter = 0;
    unsigned long m_nDataLengthDB = 0;
    uint32_t m_nTypeBind = 0;
    eNASTORAGEDB m_eStorageDB = NASTORAGEDB_NONE;
    const wchar_t* m_pszDateFormat = nullptr;
    const wchar_t* m_pszServerTypeName = nullptr;
    CNAError* m_pclError;
    // The server's text of the value held and the host value it was read as; made on first need.
    struct stServerText;
    stServerText* m_pstServerText = nullptr;
    CNAConvertVariant* m_pclServerTextTarget = nullptr;

    // What the last whole copy by bCopyHeldValue left (_NoteHeldCopy): the other's change serial
    // and this value's own just after it, and the one road of a row's value by reference that the
    // next copy from the other still takes while neither serial has moved: the memo's text left in
    // the result or its NULL, or the date-time with its server's text; every other field is as
    // that copy left it.
    enum eROWCOPY : uint8_t {
        ROWCOPY_NONE = 0,
        ROWCOPY_MEMO = 1,
        ROWCOPY_DATETIME = 2,
    };
    uint64_t m_nCopiedSerial = 0;
    uint64_t m_nSerialAfterCopy = 0;
    eROWCOPY m_eRowCopy = ROWCOPY_NONE;
    // The serial just after the last value a row's writer wrote into the slot (RowSlotSet).
    uint64_t m_nRowSlotSerial = 0;
    // The whole copy of bCopyHeldValue, and the note of what it left.
    [[gnu::always_inline]] inline bool _bCopyHeldWhole(const CNAConvertVariant* pclOther);
    void _NoteHeldCopy(const CNAConvertVariant* pclOther);
};

// The server's text of a value (inline: a row's copy takes it at every read).
struct CNAConvertVariant::stServerText {
    // The host value the text was read as, and the text; an empty text: none. The text is the
    // converter's own, or one a server result keeps (pclHold: a row read hands its field's text on
    // by reference, and a copy of the row takes the reference, not the bytes).
    CAny clNamed;
    std::string sText;
    CNARowTextHold* pclHold = nullptr;
    const char* pszHeld = nullptr;
    size_t nHeld = 0;

    stServerText() = default;
    stServerText(const stServerText&) = delete;
    stServerText& operator=(const stServerText&) = delete;
    ~stServerText() { _DropHold(); }

    bool bEmpty() const { return pclHold != nullptr ? nHeld == 0 : sText.empty(); }
    const char* pszText() const { return pclHold != nullptr ? pszHeld : sText.c_str(); }
    size_t nText() const { return pclHold != nullptr ? nHeld : sText.size(); }
    void Clear() {
        _DropHold();
        sText.clear();
    }
    // The bytes copied into the own text, over the one held before, in its room: the texts of one
    // column, a row's after the other's, seldom need more.
    void TakeOwn(const char* psz, size_t n) {
        _DropHold();
        sText.clear();
        if (n != 0) sText.append(psz, n);
    }
    // A text the result keeps, ended by its NUL as the result ends its fields.
    void TakeHeld(CNARowTextHold* pclNew, const char* psz, size_t n) {
        if (n == 0) {
            Clear();
            return;
        }
        // Another field of the result already held (the next row of a block): the reference held
        // stands for it too.
        if (pclNew == pclHold) {
            pszHeld = psz;
            nHeld = n;
            return;
        }
        pclNew->AddRef();
        _DropHold();
        pclHold = pclNew;
        pszHeld = psz;
        nHeld = n;
    }
    void TakeFrom(const stServerText& st) {
        if (st.pclHold != nullptr)
            TakeHeld(st.pclHold, st.pszHeld, st.nHeld);
        else
            TakeOwn(st.sText.data(), st.sText.size());
    }

private:
    void _DropHold() {
        if (pclHold == nullptr) return;
        CNARowTextHold* pcl = pclHold;
        pclHold = nullptr;
        pszHeld = nullptr;
        nHeld = 0;
        pcl->Release();
    }
};

inline bool CNAConvertVariant::bCopyHeldValue(const CNAConvertVariant* pclOther) {
    if (pclOther == nullptr || pclOther == this) return false;
    // Neither changed since the last whole copy but by a row's roads by reference (a block's next
    // row, at every read): the connection, the room, the type, the items, the server's length are
    // as that copy left them, and so is the road; only the text's place, and a date-time's bytes,
    // are taken again. The result held is asked all the same: the place taken must lie in the
    // result this value holds.
    if (m_nCopiedSerial == pclOther->m_nSerial && m_nSerialAfterCopy == m_nSerial) {
        if (m_eRowCopy == ROWCOPY_MEMO) {
            if (m_pclPendingHold != nullptr && m_pclPendingHold == pclOther->m_pclPendingHold) {
                m_pszPending = pclOther->m_pszPending;
                m_nPending = pclOther->m_nPending;
                m_nPendingCodePage = pclOther->m_nPendingCodePage;
                _EffaceDrapeaux();
                return true;
            }
            // A NULL memo's row, the row after it, a block's first row.
            if (_bCopyRowMemoMoved(pclOther)) return true;
        } else if (m_eRowCopy == ROWCOPY_DATETIME) {
            stServerText* pstOwn = m_pstServerText;
            const stServerText* pstOther = pclOther->m_pstServerText;
            if (pstOwn != nullptr && pstOther != nullptr && pstOther->pclHold != nullptr &&
                pstOwn->pclHold != nullptr &&
                memcmp(pclOther->m_clValue.pbyGetValeur(), pstOther->clNamed.pbyGetValeur(), DATETIME_BYTES) == 0) {
                memcpy(m_clValue.pbyGetValeur(), pclOther->m_clValue.pbyGetValeur(), DATETIME_BYTES);
                memcpy(pstOwn->clNamed.pbyGetValeur(), m_clValue.pbyGetValeur(), DATETIME_BYTES);
                if (pstOwn->pclHold == pstOther->pclHold) {
                    pstOwn->pszHeld = pstOther->pszHeld;
                    pstOwn->nHeld = pstOther->nHeld;
                } else {
                    // A block's first row: the text in the next result, which the copy holds in
                    // place of the one before.
                    pstOwn->TakeHeld(pstOther->pclHold, pstOther->pszHeld, pstOther->nHeld);
                }
                return true;
            }
        }
    }
    if (!_bCopyHeldWhole(pclOther)) return false;
    _NoteHeldCopy(pclOther);
    return true;
}

inline bool CNAConvertVariant::_bCopyHeldWhole(const CNAConvertVariant* pclOther) {
    if (m_eStorageDB != NASTORAGEDB_NONE || m_eVarType != NAVARTYPE_ANY || pclOther->m_eVarType != NAVARTYPE_ANY ||
        m_pbyBuffer != nullptr || m_pbyBufferDB != nullptr)
        return false;
    const unsigned short nCode = pclOther->m_clValue.nGetTypeCode();
    if (m_clValue.nGetTypeCode() != nCode) return false;
    _Touch();
    m_pclConnection = pclOther->m_pclConnection;
    m_nCapacity = pclOther->m_nCapacity;
    m_nDataSize = pclOther->m_nCapacity;
    m_nTypeBind = 0;
    m_nBufferDBSize = 0;
    // A flag of its own makes the value anew, as the general copy does.
    if (m_clValue.nGetType() != nCode) m_clValue.__SetType(nCode, 0);
    CNARowTextHold* pclPending = pclOther->m_pclPendingHold;
    if (pclPending != nullptr) {
        // A text still in the server's result stays there, the copy holding it as well; within a
        // block, the result held for the row before stands for this one.
        if (pclPending == m_pclPendingHold) {
            m_pszPending = pclOther->m_pszPending;
            m_nPending = pclOther->m_nPending;
            m_nPendingCodePage = pclOther->m_nPendingCodePage;
            _EffaceDrapeaux();
        } else {
            _TakePending(pclOther);
        }
    } else if (nCode == VQTYPE_DATETIME && pclOther->m_clValue.nGetType() == nCode && m_clValue.nGetType() == nCode) {
        // A defined date-time without flags over another (a timestamp's value beside its server's
        // text, at every row): its eight bytes, which is all the general copy changes.
        _DropPending();
        memcpy(m_clValue.pbyGetValeur(), pclOther->m_clValue.pbyGetValeur(), DATETIME_BYTES);
    } else {
        _DropPending();
        pclOther->m_clValue.pclGetValeur()->Duplique(&m_clValue);
    }
    if (m_piItemAnalyse != pclOther->m_piItemAnalyse || m_piItemDatabase != pclOther->m_piItemDatabase)
        SetItemDesc(pclOther->m_piItemAnalyse, pclOther->m_piItemDatabase);
    m_nDataLengthDB = pclOther->m_nDataLengthDB;
    // The server's text of the value goes with it.
    const stServerText* pstOther = pclOther->m_pstServerText;
    stServerText* pstOwn = m_pstServerText;
    if (pstOther == nullptr && pstOwn == nullptr) return true;
    // A date-time's text in the result already held for the row before, as a timestamp column
    // hands it on at every row: its place taken where CopyServerText would take the text, the
    // text let go where the value it names is not the one copied.
    if (pstOther != nullptr && pstOwn != nullptr && pstOther->pclHold != nullptr &&
        pstOther->pclHold == pstOwn->pclHold && pstOther->nHeld != 0 && m_pclPendingHold == nullptr &&
        m_clValue.nGetType() == VQTYPE_DATETIME && pstOther->clNamed.nGetType() == VQTYPE_DATETIME &&
        pstOwn->clNamed.nGetType() == VQTYPE_DATETIME) {
        if (memcmp(m_clValue.pbyGetValeur(), pstOther->clNamed.pbyGetValeur(), DATETIME_BYTES) == 0) {
            memcpy(pstOwn->clNamed.pbyGetValeur(), m_clValue.pbyGetValeur(), DATETIME_BYTES);
            pstOwn->pszHeld = pstOther->pszHeld;
            pstOwn->nHeld = pstOther->nHeld;
        } else {
            pstOwn->Clear();
        }
        return true;
    }
    CopyServerText(pclOther);
    return true;
}

inline void CNAConvertVariant::RowDateTimeSet(const char* pszServer, unsigned long nServer, CNARowTextHold* pclHold) {
    _Touch();
    m_bParameter = 0;
    m_clValue.ClearFlags(VQTYPE_FLAG_NULL);
    if (m_nCapacity > 8) memset(m_pbyBuffer + 8, 0, m_nCapacity - 8);
    CNAConvertVariant* pclTarget = m_pclServerTextTarget;
    if (pclTarget == nullptr) return;
    // The next row of a block, whose text lies in the result the target already holds for the row
    // before, or in the next result (a block's first row, whose reference then replaces the one
    // before): the bytes and the text's place taken where _HandRowDateTime would put them, without
    // its calls. Every row of a block comes here but the browse's first.
    stServerText* pst = pclTarget->m_pstServerText;
    if (pclHold != nullptr && pszServer != nullptr && nServer != 0 && pst != nullptr && pst->pclHold != nullptr &&
        pclTarget->m_eVarType == NAVARTYPE_ANY && pclTarget->m_clValue.nGetType() == VQTYPE_DATETIME &&
        pst->clNamed.nGetType() == VQTYPE_DATETIME) {
        // The target's serial stays: what changes is what a copy by reference takes again.
        memcpy(pclTarget->m_clValue.pbyGetValeur(), m_pbyBuffer, DATETIME_BYTES);
        memcpy(pst->clNamed.pbyGetValeur(), m_pbyBuffer, DATETIME_BYTES);
        pclTarget->m_bParameter = 0;
        if (pst->pclHold == pclHold) {
            pst->pszHeld = pszServer;
            pst->nHeld = nServer;
        } else {
            pst->TakeHeld(pclHold, pszServer, nServer);
        }
        return;
    }
    _HandRowDateTime(pszServer, nServer, pclHold);
}

template <>
struct CRefTraits<CNAConvertVariant> {
    static void _AddRef(CNAConvertVariant* p) { p->AddRef(); }
    static void _Release(CNAConvertVariant* p) { p->nRelease(); }
};
