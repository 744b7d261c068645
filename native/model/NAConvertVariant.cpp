// Value converter: binding to storage, item types, the database-side buffer, the host record side,
// reading the value back, comparison, copy and clone.
#include "native/model/NAConvertVariant.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "core/UnicodeToolkit.h"
#include "core/XErrorModule.h"
#include "core/XYString.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/DriverServices.h"
#include "native/model/NAConvertVariantTypes.h"
#include "native/model/NAItemDescription.h"
#include "native/model/NAItemType.h"
#include "native/model/NARowTextHold.h"
#include "native/model/NAYFRecord.h"
#include "variant/Any_VQDECIMAL.h"
#include "variant/DateTime.h"
#include "variant/VQCalc.h"

// Every memcpy of sizeof(CDateTime) bytes below, and the DATETIME_BYTES compare in _NoteHeldCopy,
// count on the two sizes being equal. The build stops here if they ever differ.
static_assert(sizeof(CDateTime) == CNAConvertVariant::DATETIME_BYTES);

// The converter holds a reference on the error object, released in the destructor. The connection
// is only stored.
CNAConvertVariant::CNAConvertVariant(CNAError* pclError, CNAConnectionDescription* pclConnection)
    : m_pclConnection(pclConnection), m_pclError(pclError) {
    if (m_pclError != nullptr) m_pclError->AddRef();
}

// ResetVariant runs first, while the error object is still held. Then the constructor's reference
// is released, the server-text record this converter owns is deleted, and the reference
// SetServerTextTarget took on the target is released.
CNAConvertVariant::~CNAConvertVariant() {
    ResetVariant();
    if (m_pclError != nullptr) m_pclError->nRelease();
    delete m_pstServerText;
    if (m_pclServerTextTarget != nullptr) m_pclServerTextTarget->nRelease();
}

// ------------------------------------------------------------------------------------------------
// Binding
// ------------------------------------------------------------------------------------------------

void CNAConvertVariant::_SetVarType(eNAVARTYPE eState) {
    // This puts the converter into a bare state eState: no bytes, no database-side buffer, no
    // items and an empty value. Every typing road starts from here.
    _Touch();
    _DropPending();
    // Only an own buffer is freed. BUFFER and POINTER borrow bytes that belong to the caller's
    // record.
    if (m_eVarType == NAVARTYPE_OWNBUFFER) free(m_pbyBuffer);
    m_pbyBuffer = nullptr;
    m_nCapacity = 0;
    m_nDataSize = 0;
    _ReleaseValDB();
    // Passing two nulls drops the external references on both items.
    SetItemDesc(nullptr, nullptr);
    m_clValue.__SetType(VQTYPE_VIDE, 0);
    m_eVarType = eState;
    // POINTER and OWNBUFFER start with their bytes as the server's storage. bInitBufferDB's early
    // return then skips its switch, whose default would fail them. Other states stay at NONE so
    // that bInitBufferDB sets them up on first need.
    m_eStorageDB = eState == NAVARTYPE_POINTER || eState == NAVARTYPE_OWNBUFFER ? NASTORAGEDB_VALUE : NASTORAGEDB_NONE;
}

void CNAConvertVariant::_ReleaseValDB() {
    _Touch();
    free(m_pbyBufferDB);
    m_pbyBufferDB = nullptr;
    m_nBufferDBSize = 0;
    m_nDataLengthDB = 0;
}

// A borrowed slot is recorded as given, with capacity and data size both nSize. An own buffer is
// allocated zeroed, with at least one byte so a zero size still yields a pointer. A failed
// allocation reports no memory and returns 0. Other states bind nothing and succeed.
int CNAConvertVariant::_bInitBufferYF(unsigned char* pbyBuffer, unsigned long nSize) {
    _Touch();
    switch (m_eVarType) {
        case NAVARTYPE_BUFFER:
        case NAVARTYPE_POINTER:
            m_pbyBuffer = pbyBuffer;
            m_nCapacity = nSize;
            m_nDataSize = nSize;
            return 1;
        case NAVARTYPE_OWNBUFFER:
            m_pbyBuffer = static_cast<unsigned char*>(calloc(nSize > 0 ? nSize : 1, 1));
            if (m_pbyBuffer == nullptr) {
                if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
                return 0;
            }
            m_nCapacity = nSize;
            m_nDataSize = nSize;
            return 1;
        default:
            return 1;
    }
}

// The order matters here. _SetVarType clears m_pbyBuffer and empties the value, so the type and
// the buffer must come after it.
int CNAConvertVariant::bInitTypeVariant(eNAVARTYPE eState, unsigned char* pbyBuffer, unsigned long nSize,
                                        unsigned short nType) {
    _Touch();
    _SetVarType(eState);
    m_clValue.__SetType(nType, 0);
    return _bInitBufferYF(pbyBuffer, nSize);
}

// This gives the converter its own zeroed buffer of nSize bytes for the value type nType. It fails
// only when that allocation fails.
int CNAConvertVariant::bInitTypeVariantBuffer(unsigned short nType, unsigned long nSize) {
    _Touch();
    _SetVarType(NAVARTYPE_OWNBUFFER);
    m_clValue.__SetType(nType, 0);
    if (!_bInitBufferYF(nullptr, nSize)) return 0;
    _bInitTypeBind();
    return 1;
}

// Unlike _SetVarType, this keeps the analysis and database items and their references. The
// capacity and data size record nMaxSize with no buffer behind them, and the storage is NONE, so
// the next bInitBufferDB computes a fresh bind for the new type.
void CNAConvertVariant::InitTypeVariantAny(unsigned short nType, unsigned long nMaxSize) {
    _Touch();
    // The value moves into the CAny; the items it is bound to stay.
    _DropPending();
    if (m_eVarType == NAVARTYPE_OWNBUFFER) free(m_pbyBuffer);
    m_pbyBuffer = nullptr;
    _ReleaseValDB();
    // The value passes through VIDE before taking nType, the same two-step SetNull uses to empty a
    // value while keeping its type. This is needed whether or not nType is the type already held.
    m_clValue.__SetType(VQTYPE_VIDE, 0);
    m_eVarType = NAVARTYPE_ANY;
    m_nCapacity = nMaxSize;
    m_nDataSize = nMaxSize;
    m_clValue.__SetType(nType, 0);
    m_nTypeBind = 0;
    m_eStorageDB = NASTORAGEDB_NONE;
}

void CNAConvertVariant::RenewAs(INAItemDescription* piAnalyse, INAItemDescription* piDatabase, unsigned short nType,
                                unsigned long nMaxSize) {
    _Touch();
    // Everything a new converter would lack is cleared here: the parameter mark, the date format,
    // the server's text and the reference to the text target.
    m_bParameter = 0;
    m_pszDateFormat = nullptr;
    delete m_pstServerText;
    m_pstServerText = nullptr;
    SetServerTextTarget(nullptr);
    // The items' retyping of the value is undone by the typing that follows, as on a new one.
    SetItemDesc(piAnalyse, piDatabase);
    InitTypeVariantAny(nType, nMaxSize);
}

// This returns what bSetValue returns for the value.
int CNAConvertVariant::bRenewWithValue(INAItemDescription* piAnalyse, INAItemDescription* piDatabase,
                                       unsigned short nType, unsigned long nMaxSize, const CAny* pclValue) {
    _Touch();
    // bStands holds only when every field RenewAs would reset is already at its reset value and
    // both the held type and the value's type equal nType. For example, a converter renewed before
    // for the same items with nMaxSize 4, and given a value of type nType, skips RenewAs and
    // copies. A null value never stands.
    const bool bStands = pclValue != nullptr && pclValue->nGetType() == nType && m_eVarType == NAVARTYPE_ANY &&
                         m_clValue.nGetType() == nType && m_piItemAnalyse == piAnalyse &&
                         m_piItemDatabase == piDatabase && m_bParameter == 0 && m_pszDateFormat == nullptr &&
                         m_pstServerText == nullptr && m_pclServerTextTarget == nullptr &&
                         m_pclPendingHold == nullptr && m_pbyBuffer == nullptr && m_pbyBufferDB == nullptr &&
                         m_nBufferDBSize == 0 && m_nDataLengthDB == 0 && m_nCapacity == nMaxSize &&
                         m_nDataSize == nMaxSize && m_nTypeBind == 0 && m_eStorageDB == NASTORAGEDB_NONE;
    if (!bStands) {
        RenewAs(piAnalyse, piDatabase, nType, nMaxSize);
        return bSetValue(pclValue);
    }
    // An empty type still takes bSetValue's whole road.
    if (nType == VQTYPE_VIDE) return bSetValue(pclValue);
    // bSetValue's road for a value of the type held: nothing its start and end clear is set here
    // (no text pending or kept, no parameter mark, no flag on either value), so the copy alone.
    CNAVariant::bSetValue(pclValue);
    return 1;
}

// Each item is swapped only when it differs. The new item gets an external reference before the
// old one loses its own.
void CNAConvertVariant::SetItemDesc(INAItemDescription* piAnalyse, INAItemDescription* piDatabase) {
    _Touch();
    if (piAnalyse != m_piItemAnalyse) {
        if (piAnalyse != nullptr) piAnalyse->ExternalAddRef();
        if (m_piItemAnalyse != nullptr) m_piItemAnalyse->nExternalRelease();
        m_piItemAnalyse = piAnalyse;
        // The value takes the item's type; a value already of that type is kept (with its NULL flag).
        if (piAnalyse != nullptr && m_clValue.nGetTypeCode() != ConverteItemToVQType(piAnalyse)) {
            // A text pending from the server belongs to the old type, so it is dropped before the
            // retype.
            _DropPending();
            m_clValue.__SetType(ConverteItemToVQType(piAnalyse), 0);
        }
    }
    if (piDatabase != m_piItemDatabase) {
        if (piDatabase != nullptr) piDatabase->ExternalAddRef();
        if (m_piItemDatabase != nullptr) m_piItemDatabase->nExternalRelease();
        m_piItemDatabase = piDatabase;
    }
}

// ------------------------------------------------------------------------------------------------
// Item types
// ------------------------------------------------------------------------------------------------

eNA_ITEMTYPE CNAConvertVariant::eNAGetItemTypeAnalyse() const {
    // Without an analysis item this gives NA_IT_EMPTY.
    return m_piItemAnalyse != nullptr ? m_piItemAnalyse->eNAGetItemType() : NA_IT_EMPTY;
}

eNA_ITEMTYPE CNAConvertVariant::eNAGetItemTypeDatabase() const {
    return m_piItemDatabase != nullptr ? m_piItemDatabase->eNAGetItemType() : NA_IT_EMPTY;
}

// The analysis item decides, and the database item is used only when there is no analysis item.
// For example, with only a database item of type NA_IT_TEXTE, this answers NA_IT_TEXTE.
eNA_ITEMTYPE CNAConvertVariant::eNAGetItemType() const {
    return m_piItemAnalyse != nullptr ? eNAGetItemTypeAnalyse() : eNAGetItemTypeDatabase();
}

// The preference is the reverse of eNAGetItemType: database item first, then analysis item, and
// with neither, the item type that matches the value's own type code.
eNA_ITEMTYPE CNAConvertVariant::eNAGetItemTypeDatabaseEx() const {
    if (m_piItemDatabase != nullptr) return eNAGetItemTypeDatabase();
    if (m_piItemAnalyse != nullptr) return eNAGetItemTypeAnalyse();
    return ConvertVQTypeToeItem(m_clValue.nGetTypeCode());
}

// With no database item this returns VQTYPE_VIDE, not a type taken from the analysis item.
unsigned short CNAConvertVariant::eGetVQTypeDB() const {
    return m_piItemDatabase != nullptr ? ConverteItemToVQType(m_piItemDatabase)
                                       : static_cast<unsigned short>(VQTYPE_VIDE);
}

bool CNAConvertVariant::bIsMemo() const {
    const eNA_ITEMTYPE e = eNAGetItemType();
    return e == NA_IT_MEMOTEXTE || e == NA_IT_MEMOBINAIRE4 || e == NA_IT_MEMOBINAIRE || e == NA_IT_MEMOUNICODE;
}

bool CNAConvertVariant::bIsMemoBinaire() const {
    const eNA_ITEMTYPE e = eNAGetItemType();
    return e == NA_IT_MEMOBINAIRE4 || e == NA_IT_MEMOBINAIRE;
}

// This goes by the database item when there is one, then the analysis item. With neither, it goes
// by whether the value's type code is a wide one.
bool CNAConvertVariant::bUnicodeDB() const {
    const INAItemDescription* pi = m_piItemDatabase != nullptr ? m_piItemDatabase : m_piItemAnalyse;
    if (pi != nullptr) return bIsTextUnicode(pi->eNAGetItemType());
    return NA_bVQWide(m_clValue.nGetTypeCode());
}

// This is the source name of the analysis item, or of the database item when there is no analysis
// item. It is null with neither.
const wchar_t* CNAConvertVariant::pszGetTableName() const {
    const INAItemDescription* pi = m_piItemAnalyse != nullptr ? m_piItemAnalyse : m_piItemDatabase;
    return pi != nullptr ? pi->pszGetSourceName() : nullptr;
}

const wchar_t* CNAConvertVariant::pszGetItemName() const {
    const INAItemDescription* pi = m_piItemAnalyse != nullptr ? m_piItemAnalyse : m_piItemDatabase;
    return pi != nullptr ? pi->pszGetName() : nullptr;
}

// This covers the states from NAVARTYPE_BUFFER onward in the enum's order, less POINTER, holding a
// VQTYPE_BIN value for an NA_IT_BINAIRE item. In that slot layout a 2-byte count comes before the
// bytes, as bGetValue reads it.
bool CNAConvertVariant::_bBufferBinaire() const {
    return m_eVarType >= NAVARTYPE_BUFFER && m_eVarType != NAVARTYPE_POINTER &&
           m_clValue.nGetTypeCode() == VQTYPE_BIN && eNAGetItemTypeAnalyse() == NA_IT_BINAIRE;
}

// This holds only for a borrowed record slot (BUFFER) of a Unicode text item. An own buffer is not
// counted.
bool CNAConvertVariant::_bBufferUTF16() const {
    return m_eVarType == NAVARTYPE_BUFFER && bIsTextUnicode(eNAGetItemTypeAnalyse());
}

// ------------------------------------------------------------------------------------------------
// Database side
// ------------------------------------------------------------------------------------------------

int CNAConvertVariant::_bInitBufferDB_Ptr() {
    // The server's bytes go straight into the record slot, so no database-side buffer is needed.
    _Touch();
    m_eStorageDB = NASTORAGEDB_VALUE;
    return 1;
}

// For the listed fixed-layout type codes, m_pbyBuffer is pointed at the CAny's own data, so the
// driver writes into the value itself. Other types keep VALUE storage with no pointer, and
// bSetValueDB routes them through SetValueByte or bSetValue.
int CNAConvertVariant::_bInitBufferDB_Any() {
    _Touch();
    const unsigned short nType = m_clValue.nGetTypeCode();
    if (nType == VQTYPE_VIDE) {
        // An untyped value can only be NULL.
        SetNull();
    } else if ((nType >= 1 && nType <= 14) || nType == VQTYPE_CARA || (nType >= 24 && nType <= 27) ||
               nType == VQTYPE_CARW || nType == VQTYPE_DATEA || nType == VQTYPE_TIMEA) {
        // The server's value is written straight into the value's own bytes.
        void* p = nullptr;
        unsigned long n = 0;
        if (m_clValue.pclGetValeur()->nGetDataAdr(&p) == VQERR_OK &&
            m_clValue.pclGetValeur()->nGetDataSize(&n) == VQERR_OK) {
            m_pbyBuffer = static_cast<unsigned char*>(p);
            m_nCapacity = n;
        }
    }
    // Storage is VALUE whatever branch ran, even when the data address could not be had.
    m_eStorageDB = NASTORAGEDB_VALUE;
    return 1;
}

// This runs at most once. Any storage other than NONE returns 1 at once, so a later type change
// needs InitTypeVariantAny or _SetVarType to reset m_eStorageDB.
int CNAConvertVariant::bInitBufferDB() {
    _Touch();
    if (m_eStorageDB != NASTORAGEDB_NONE) return 1;
    if (!_bInitTypeBind()) return 0;
    switch (m_eVarType) {
        case NAVARTYPE_UNREAD:
            // A value still unread becomes ANY, since the server is about to write into it.
            m_eVarType = NAVARTYPE_ANY;
            return _bInitBufferDB_Any();
        case NAVARTYPE_ANY:
            return _bInitBufferDB_Any();
        case NAVARTYPE_BUFFER:
            return _bInitBufferDB_Ptr();
        default:
            return 0;
    }
}

// This sets up the bind lazily. A failure returns 0.
unsigned CNAConvertVariant::nGetTypeBind() {
    _Touch();
    if (m_eStorageDB == NASTORAGEDB_NONE && !bInitBufferDB()) return 0;
    return m_nTypeBind;
}

// A buffer already big enough is kept and zeroed whole. For example, with 64 bytes held, a request
// for 32 keeps all 64 and zeroes them, while a request for 128 frees them and allocates 128. A
// request for 0 bytes leaves no buffer and succeeds.
int CNAConvertVariant::_bAllocBufferDB(unsigned long n) {
    _Touch();
    if (m_pbyBufferDB != nullptr && m_nBufferDBSize >= n) {
        memset(m_pbyBufferDB, 0, m_nBufferDBSize);
        return 1;
    }
    free(m_pbyBufferDB);
    m_pbyBufferDB = nullptr;
    m_nBufferDBSize = 0;
    if (n == 0) return 1;
    m_pbyBufferDB = static_cast<unsigned char*>(calloc(n, 1));
    if (m_pbyBufferDB == nullptr) {
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        return 0;
    }
    m_nBufferDBSize = n;
    m_nDataLengthDB = 0;
    return 1;
}

// This hands the driver the bytes it fills: the own database buffer under BUFFER storage, the
// CAny's data for a held value, or else the record slot at its capacity. ppnLength points at
// m_nDataLengthDB, so the driver writes the length in place.
int CNAConvertVariant::bGetBufferDB(unsigned char** ppbyData, unsigned long* pnSize, unsigned long** ppnLength) {
    _Touch();
    if (m_eVarType == NAVARTYPE_UNREAD) m_eVarType = NAVARTYPE_ANY;
    if (!bInitBufferDB()) return 0;
    if (m_eStorageDB == NASTORAGEDB_BUFFER) {
        *ppbyData = m_pbyBufferDB;
        *pnSize = m_nBufferDBSize;
    } else if (m_eVarType == NAVARTYPE_ANY) {
        *ppbyData = static_cast<unsigned char*>(const_cast<void*>(CNAVariant::pGetData()));
        *pnSize = CNAVariant::nGetSize();
    } else {
        *ppbyData = m_pbyBuffer;
        *pnSize = m_nCapacity;
    }
    if (ppnLength != nullptr) *ppnLength = &m_nDataLengthDB;
    return 1;
}

int CNAConvertVariant::bSetValueDB(const unsigned char* pby, unsigned long n) {
    _Touch();
    if (!bInitBufferDB()) return 0;
    // The length is recorded first, and the copy road below overwrites it with the length actually
    // copied.
    m_nDataLengthDB = n;
    if (m_eStorageDB == NASTORAGEDB_BUFFER && n > m_nBufferDBSize && !_bAllocBufferDB(n)) return 0;
    // A held value takes the bytes through the CAny, which sizes itself to n.
    if (m_eStorageDB == NASTORAGEDB_VALUE && (m_eVarType == NAVARTYPE_ANY || m_eVarType == NAVARTYPE_UNREAD)) {
        _DebutSetter();
        m_clValue.SetValueByte(pby, n);
        return 1;
    }
    if (m_eStorageDB == NASTORAGEDB_VALUE && _bBufferBinaire()) {
        // A binary slot keeps its count before the bytes, whatever road the bytes came by.
        _DebutSetter();
        return bSetValue(pby, n);
    }
    unsigned char* pbyData = nullptr;
    unsigned long nSize = 0;
    // The bytes are cut to the target's size and the rest is zeroed. For example, 10 bytes into an
    // 8-byte slot copy 8 and record 8, while 3 bytes copy 3, zero the other 5 and record 3.
    if (!bGetBufferDB(&pbyData, &nSize, nullptr)) return 0;
    const unsigned long nCopie = n < nSize ? n : nSize;
    if (pbyData != nullptr) {
        if (nCopie > 0) memcpy(pbyData, pby, nCopie);
        if (nSize > nCopie) memset(pbyData + nCopie, 0, nSize - nCopie);
    }
    m_nDataLengthDB = nCopie;
    // The value is there now: it is no longer NULL (a NULL fetched before would hide it).
    _DebutSetter();
    return 1;
}

int CNAConvertVariant::bSetValueDB(const wchar_t* psz, unsigned long n) {
    _Touch();
    if (!bInitBufferDB()) return 0;
    // The buffer is set up first. The wide text then goes through bSetValueFromDB.
    return bSetValueFromDB(psz, n);
}

int CNAConvertVariant::bSetValueDB(const CAny* pclValue) {
    _Touch();
    if (!bInitBufferDB()) return 0;
    // pclValue must not be null; its type code is read at once.
    const unsigned short nSource = pclValue->nGetTypeCode();
    // Under BUFFER storage the value's raw bytes, up to its used size, go to the byte road,
    // whatever their type.
    if (m_eStorageDB == NASTORAGEDB_BUFFER) {
        void* p = nullptr;
        unsigned long n = 0;
        pclValue->pclGetValeur()->nGetDataAdr(&p);
        pclValue->pclGetValeur()->nGetUtilDataSize(&n);
        return bSetValueDB(static_cast<const unsigned char*>(p), n);
    }
    if (nSource == m_clValue.nGetTypeCode()) return bSetValue(pclValue);
    if (NA_bVQNarrow(nSource)) {
        const char* psz = nullptr;
        unsigned long n = 0;
        pclValue->pclGetValeur()->nGetDataAdr(reinterpret_cast<void**>(const_cast<char**>(&psz)));
        pclValue->pclGetValeur()->nGetUtilDataSize(&n);
        // 8-bit text is taken as being in the client's code page of the connection.
        return bSetValueDB(psz, n, NA_nGetClientCodePage(m_pclConnection));
    }
    if (nSource == VQTYPE_DSTRW || nSource == 20 || nSource == VQTYPE_CARW || nSource == VQTYPE_PSTRW) {
        const wchar_t* psz = nullptr;
        unsigned long n = 0;
        pclValue->pclGetValeur()->nGetDataAdr(reinterpret_cast<void**>(const_cast<wchar_t**>(&psz)));
        pclValue->pclGetValeur()->nGetUtilDataSize(&n);
        // The used size is in bytes, and the wide road counts characters. For example, 12 bytes
        // with a 4-byte wchar_t give 3 characters.
        return bSetValueDB(psz, n / sizeof(wchar_t));
    }
    return bSetValue(pclValue);
}

int CNAConvertVariant::bConvertDataToDB() {
    _Touch();
    if (m_eStorageDB == NASTORAGEDB_NONE && !bInitBufferDB()) return 0;
    // With VALUE storage the bytes already are the value, so only a separate database buffer needs
    // converting.
    if (m_eStorageDB == NASTORAGEDB_VALUE) return 1;
    return _bConvertDataToDB();
}

// ------------------------------------------------------------------------------------------------
// Host record side
// ------------------------------------------------------------------------------------------------

int CNAConvertVariant::bConvertDataToYF(CNAYFRecord* pclRecord) {
    // This is called after a fetch: it settles the value read into the host's record.
    _Touch();
    if (m_eVarType == NAVARTYPE_UNREAD) m_eVarType = NAVARTYPE_ANY;
    m_bParameter = 0;
    if (m_eStorageDB == NASTORAGEDB_BUFFER) return _bConvertDataToYF();
    // For a text slot typed NA_IT_TEXTE on both sides, everything past the first zero byte is
    // zeroed. For example, an 8-byte slot holding "abcdefg" that then receives "ab" is left as
    // "ab" followed by six zero bytes, not "ab", a zero and "defg".
    if (m_eStorageDB == NASTORAGEDB_VALUE && m_eVarType == NAVARTYPE_BUFFER && m_pbyBuffer != nullptr &&
        eNAGetItemTypeAnalyse() == NA_IT_TEXTE && eNAGetItemTypeDatabase() == NA_IT_TEXTE) {
        void* pNul = memchr(m_pbyBuffer, 0, m_nCapacity);
        if (pNul != nullptr) {
            unsigned char* pby = static_cast<unsigned char*>(pNul);
            memset(pby, 0, static_cast<size_t>(m_pbyBuffer + m_nCapacity - pby));
        }
    }
    // The record marks the analysis item as defined exactly when the value is not NULL.
    if (pclRecord != nullptr && m_piItemAnalyse != nullptr)
        pclRecord->SetItemValueDefined(m_piItemAnalyse, !m_clValue.bIsNull(), 0);
    return 1;
}

// The type is kept, the value emptied and flagged NULL. Any server text is forgotten and a target
// holding a value is set to NULL too.
void CNAConvertVariant::SetNull() {
    _Touch();
    _DropPending();
    if (m_eVarType == NAVARTYPE_UNREAD) m_eVarType = NAVARTYPE_ANY;
    m_bParameter = 0;
    if (m_pclServerTextTarget != nullptr || m_pstServerText != nullptr) _ForgetServerText();
    const unsigned short nType = m_clValue.nGetTypeCode();
    m_clValue.__SetType(VQTYPE_VIDE, 0);
    m_clValue.__SetType(nType, 0);
    m_clValue.SetNull(1);
    // A borrowed slot is zeroed so the record's bytes no longer hold the previous value.
    if (m_eVarType == NAVARTYPE_BUFFER && m_pbyBuffer != nullptr) memset(m_pbyBuffer, 0, m_nCapacity);
}

// The type, buffer and server text are left untouched. The value is flagged NULL so that any read
// before the fetch sees NULL, and the first setter or load turns the state back into ANY.
void CNAConvertVariant::SetUnreadYet() {
    _Touch();
    _DropPending();
    m_eVarType = NAVARTYPE_UNREAD;
    m_clValue.SetNull(1);
}

// This is called by the setters. Only a defined value clears the NULL flag; a NULL one keeps
// whatever flag it has.
void CNAConvertVariant::_OnSetValue(int bNotNull) {
    _Touch();
    if (m_eVarType == NAVARTYPE_UNREAD) m_eVarType = NAVARTYPE_ANY;
    m_bParameter = 0;
    if (bNotNull) m_clValue.ClearFlags(VQTYPE_FLAG_NULL);
}

// ------------------------------------------------------------------------------------------------
// Reading
// ------------------------------------------------------------------------------------------------

const void* CNAConvertVariant::pGetData() const {
    // A held value is read through the CAny, and the slot states through the slot pointer. Other
    // states give null.
    _Settle();
    switch (m_eVarType) {
        case NAVARTYPE_ANY:
        case NAVARTYPE_UNREAD:
            return CNAVariant::pGetData();
        case NAVARTYPE_BUFFER:
        case NAVARTYPE_POINTER:
        case NAVARTYPE_OWNBUFFER:
            return m_pbyBuffer;
        default:
            return nullptr;
    }
}

// Only ANY asks the CAny for its size. Every other state, UNREAD included, answers m_nDataSize.
unsigned long CNAConvertVariant::nGetSize() const {
    _Settle();
    if (m_eVarType == NAVARTYPE_ANY) return CNAVariant::nGetSize();
    return m_nDataSize;
}

unsigned long CNAConvertVariant::nGetUtilDataSize() const {
    _Settle();
    if (m_eVarType == NAVARTYPE_ANY) return CNAVariant::nGetUtilDataSize();
    const unsigned short nType = m_clValue.nGetTypeCode();
    if (m_pbyBuffer == nullptr) return 0;
    // Narrow text is counted up to its first zero byte, never past the capacity. So a full slot
    // with no terminator gives the whole capacity, counted in bytes.
    if (NA_bVQNarrowBasic(nType)) return strnlen(reinterpret_cast<const char*>(m_pbyBuffer), m_nCapacity);
    // Wide text is counted in characters, not bytes. Each unit is read through memcpy, which needs
    // no alignment of the slot's bytes. For example, with a 4-byte wchar_t, a 16-byte slot holding
    // L"ab" and a zero gives 2.
    if (nType == VQTYPE_DSTRW || nType == 20 || nType == VQTYPE_CARW || nType == VQTYPE_PSTRW) {
        const unsigned long nMax = m_nCapacity / sizeof(wchar_t);
        unsigned long n = 0;
        wchar_t c;
        while (n < nMax && (memcpy(&c, m_pbyBuffer + n * sizeof(wchar_t), sizeof(c)), c != 0)) n++;
        return n;
    }
    return m_nDataSize;
}

int CNAConvertVariant::bGetValue(CAny* pclOut) const {
    // A text still pending in the server's result is handed over first, before any other reading.
    if (m_pclPendingHold != nullptr && _bGivePendingASCII(pclOut)) return 1;
    _Settle();
    switch (m_eVarType) {
        case NAVARTYPE_ANY:
        case NAVARTYPE_UNREAD:
            return CNAVariant::bGetValue(pclOut);
        case NAVARTYPE_BUFFER:
        case NAVARTYPE_OWNBUFFER:
            break;
        default:
            // POINTER and NONE cannot be read and give 0.
            return 0;
    }
    const unsigned short nType = m_clValue.nGetTypeCode();
    const unsigned char* pby = m_pbyBuffer;
    const unsigned long nCap = m_nCapacity;
    const eNA_ITEMTYPE eAnalyse = eNAGetItemTypeAnalyse();
    pclOut->__SetType(VQTYPE_VIDE, 0);
    pclOut->__SetType(nType, 0);
    // With no slot bytes, the result is an empty value of the type, NULL when the held value is.
    if (pby == nullptr) {
        pclOut->SetNull(m_clValue.bIsNull());
        return 1;
    }
    if (nType == VQTYPE_PSTRA || nType == VQTYPE_DSTRA) {
        pclOut->pclGetValeur()->SetValue(pby, strnlen(reinterpret_cast<const char*>(pby), nCap));
    } else if (nType == VQTYPE_DSTRW || nType == VQTYPE_PSTRW) {
        if (_bBufferUTF16()) {
            // A Unicode record slot holds UTF-16 units.
            const int nMax = static_cast<int>(nCap / 2);
            unsigned short* pw = static_cast<unsigned short*>(malloc(static_cast<size_t>(nMax + 1) * 2));
            int n = 0;
            if (pw != nullptr) {
                memcpy(pw, pby, static_cast<size_t>(nMax) * 2);
                while (n < nMax && pw[n] != 0) n++;
                CXYString<wchar_t> cl;
                cl.nAffecteUTF16(pw, n);
                if (nType == VQTYPE_DSTRW)
                    pclOut->pclGetValeur()->SetValue(&cl);
                else
                    pclOut->pclGetValeur()->SetValue(cl.pszGet(), static_cast<unsigned long>(cl.nGetTailleOctet()));
                free(pw);
            }
        } else {
            const unsigned long nMax = nCap / sizeof(wchar_t);
            unsigned long n = 0;
            wchar_t c;
            while (n < nMax && (memcpy(&c, pby + n * sizeof(wchar_t), sizeof(c)), c != 0)) n++;
            pclOut->pclGetValeur()->SetValue(pby, n * sizeof(wchar_t));
        }
    } else if (nType == VQTYPE_DECIMAL) {
        // The CAny's value bytes hold a pointer to its decimal object, which loads the slot's
        // bytes. The precision is the integer part plus the decimal part. For example, 10 and 2
        // give precision 12 with 2 decimals, and 0 and 0 are used when there is no analysis item.
        IDecimalVQ* pi = nullptr;
        memcpy(&pi, pclOut->pbyGetValeur(), sizeof(pi));
        if (pi != nullptr) {
            pi->vnSetFromBytes(pby, nCap);
            int nInt = 0, nDec = 0;
            if (m_piItemAnalyse != nullptr) {
                nInt = static_cast<int>(m_piItemAnalyse->nGetIntegerPart());
                nDec = static_cast<int>(m_piItemAnalyse->nGetDecimalPart());
            }
            pi->vnSetPrecision(nInt + nDec, nDec);
        }
    } else if (nType == VQTYPE_BIN && eAnalyse == NA_IT_BINAIRE) {
        // The first 2 bytes are the count, limited to what the slot can hold after them. For
        // example, a 10-byte slot claiming 50 bytes gives 8. A slot under 2 bytes gives none.
        uint16_t w = 0;
        if (nCap >= 2) memcpy(&w, pby, 2);
        if (w > nCap - 2) w = static_cast<uint16_t>(nCap >= 2 ? nCap - 2 : 0);
        pclOut->SetBIN(pby + 2, w);
    } else if (nType == VQTYPE_DATETIME && eAnalyse != NA_IT_DATETIME) {
        CDateTime clDate;
        clDate.InitDate();
        // An 8-character date text gives three fields: 4 characters at offset 0, 2 at offset 4 and
        // 2 at offset 6. These are packed into m_dwDate at bits 16, 8 and 0.
        if (eAnalyse == NA_IT_DATE8) {
            const char* psz = reinterpret_cast<const char*>(pby);
            clDate.m_dwDate = static_cast<uint32_t>(CDateTimeBase::nGetPropDateTime(psz, 0, 4, 0)) << 16 |
                              static_cast<uint32_t>(CDateTimeBase::nGetPropDateTime(psz, 4, 2, 0)) << 8 |
                              static_cast<uint32_t>(CDateTimeBase::nGetPropDateTime(psz, 6, 2, 0));
        } else if (eAnalyse == NA_IT_HEURE) {
            // At most 15 bytes of the time text are taken, so the copy always ends with a zero
            // byte.
            char sz[16] = {};
            memcpy(sz, pby, nCap < sizeof(sz) - 1 ? nCap : sizeof(sz) - 1);
            clDate.__SetPartieHeure(sz);
        }
        pclOut->SetDATETIME(clDate);
    } else {
        // Other fixed-size types copy the slot's bytes cut to the type's natural size and to
        // VQTAILLE_VALEUR. For example, an 8-byte slot read as a 4-byte type copies 4.
        unsigned long nTaille = nCap;
        if (nType == VQTYPE_BIN) {
            pclOut->SetBIN(pby, nCap);
        } else {
            unsigned long nNaturel = 0;
            pclOut->pclGetValeur()->nGetDataSize(&nNaturel);
            if (nTaille > nNaturel) nTaille = nNaturel;
            if (nTaille > VQTAILLE_VALEUR) nTaille = VQTAILLE_VALEUR;
            void* p = nullptr;
            if (pclOut->pclGetValeur()->nGetDataAdr(&p) == VQERR_OK && p != nullptr) memcpy(p, pby, nTaille);
        }
    }
    // The result's flags are cleared and NULL is set again from the held value, so defined bytes
    // under a NULL flag still read as NULL.
    pclOut->ClearFlags(VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
    if (m_clValue.bIsNull()) pclOut->SetNull(1);
    return 1;
}

void CNAConvertVariant::CompleteSpaces(long n) {
    _Touch();
    _Settle();
    // NULL values are left as they are.
    if (m_clValue.bIsNull()) return;
    const unsigned short nType = m_clValue.nGetTypeCode();
    if (nType == VQTYPE_PSTRA || nType == VQTYPE_DSTRA) {
        if (m_pbyBuffer == nullptr || m_nCapacity == 0) return;
        // With n at -1, narrow text is padded to one byte less than its data size, always leaving
        // room for the terminator. For example, a 10-byte slot holding "abc" becomes "abc" plus 6
        // spaces and a zero.
        long nCible = n == -1 ? static_cast<long>(m_nDataSize) - 1 : n;
        if (nCible > static_cast<long>(m_nCapacity) - 1) nCible = static_cast<long>(m_nCapacity) - 1;
        long nLen = static_cast<long>(strnlen(reinterpret_cast<char*>(m_pbyBuffer), m_nCapacity));
        if (nLen >= nCible) return;
        memset(m_pbyBuffer + nLen, ' ', static_cast<size_t>(nCible - nLen));
        m_pbyBuffer[nCible] = 0;
    } else if (nType == VQTYPE_DSTRW || nType == VQTYPE_PSTRW) {
        if (m_pbyBuffer == nullptr || m_nCapacity < sizeof(wchar_t)) return;
        // With n at -1, wide text is padded to its data size in characters, capped at one
        // character less than the capacity for the terminator.
        long nCible = n == -1 ? static_cast<long>(m_nDataSize / sizeof(wchar_t)) : n;
        const long nMax = static_cast<long>(m_nCapacity / sizeof(wchar_t)) - 1;
        if (nCible > nMax) nCible = nMax;
        long nLen = static_cast<long>(nGetUtilDataSize());
        if (nLen >= nCible) return;
        const wchar_t cBlanc = L' ', cNul = 0;
        for (long i = nLen; i < nCible; i++) memcpy(m_pbyBuffer + i * sizeof(wchar_t), &cBlanc, sizeof(wchar_t));
        memcpy(m_pbyBuffer + nCible * sizeof(wchar_t), &cNul, sizeof(wchar_t));
    }
}

int CNAConvertVariant::bLoadFile(const wchar_t* pszPath, CNAError* pclError, int bBinary) {
    _Touch();
    if (!CNAVariant::bLoadFile(pszPath, pclError, bBinary)) return 0;
    // A load that succeeded leaves the value read, so UNREAD turns into ANY.
    if (m_eVarType == NAVARTYPE_UNREAD) m_eVarType = NAVARTYPE_ANY;
    return 1;
}

// ------------------------------------------------------------------------------------------------
// Comparison, copy, clone
// ------------------------------------------------------------------------------------------------

int CNAConvertVariant::bGetDecimalInfo(int* pnDigits, int* pnDecimals) const {
    _Settle();
    // A decimal analysis item decides alone. Its digit count is the integer part plus the decimal
    // part, for example 8 and 2 give 10 digits.
    if (eNAGetItemTypeAnalyse() == NA_IT_DECIMAL) {
        *pnDecimals = static_cast<int>(m_piItemAnalyse->nGetDecimalPart());
        *pnDigits = static_cast<int>(m_piItemAnalyse->nGetIntegerPart()) + *pnDecimals;
        return 1;
    }
    // For the connection kind NA_nGetServerKind reports as 2, a defined decimal value gives its
    // own digits, and other types get them from s_bGetDecimalInfo. When neither applies, the base
    // class answers.
    if (NA_nGetServerKind(m_pclConnection) == 2) {
        const unsigned short nType = m_clValue.nGetTypeCode();
        if (nType == VQTYPE_DECIMAL && !m_clValue.bIsNull()) return CNAVariant::bGetDecimalInfo(pnDigits, pnDecimals);
        if (CNAItemDescription::s_bGetDecimalInfo(nType, pnDigits, pnDecimals)) return 1;
    }
    return CNAVariant::bGetDecimalInfo(pnDigits, pnDecimals);
}

int CNAConvertVariant::nCmp(const CNAConvertVariant* pclOther) const {
    if (pclOther == this) return 0;
    _Settle();
    pclOther->_Settle();
    const unsigned short nA = m_clValue.nGetTypeCode(), nB = pclOther->m_clValue.nGetTypeCode();
    const unsigned long nSizeA = nGetSize(), nSizeB = pclOther->nGetSize();
    const void* pA = pGetData();
    const void* pB = pclOther->pGetData();
    // For the same type and size the answer is bytewise, normalised to -1, 0 or 1. A zero size or
    // missing bytes counts as equal.
    if (nA == nB && nSizeA == nSizeB) {
        if (nSizeA == 0 || pA == nullptr || pB == nullptr) return 0;
        const int n = memcmp(pA, pB, nSizeA);
        return n < 0 ? -1 : (n > 0 ? 1 : 0);
    }
    if (NA_bVQNarrow(nA) && NA_bVQNarrow(nB) && pA != nullptr && pB != nullptr) {
        const int n = strcmp(static_cast<const char*>(pA), static_cast<const char*>(pB));
        return n < 0 ? -1 : (n > 0 ? 1 : 0);
    }
    if (NA_bVQWide(nA) && NA_bVQWide(nB) && pA != nullptr && pB != nullptr) {
        const int n = wcscmp(static_cast<const wchar_t*>(pA), static_cast<const wchar_t*>(pB));
        return n < 0 ? -1 : (n > 0 ? 1 : 0);
    }
    // Mixed types are compared as host values. A comparison that fails counts as equal.
    CAny clA, clB;
    bGetValue(&clA);
    pclOther->bGetValue(&clB);
    int nResultat = 0;
    if (nCompare(clA, clB, &nResultat, 0) != VQERR_OK) return 0;
    return nResultat;
}

bool CNAConvertVariant::bSameValueExactly(const CNAConvertVariant* pclOther) const {
    if (pclOther == nullptr) return false;
    if (pclOther == this) return true;
    _Settle();
    pclOther->_Settle();
    // NULL is never exactly the same as anything, not even another NULL. Only the same object is.
    if (m_clValue.bIsNull() || pclOther->m_clValue.bIsNull()) return false;
    const unsigned long nSize = nGetSize();
    const void* pA = pGetData();
    const void* pB = pclOther->pGetData();
    // Equality needs the same type, size and bytes, and no disagreement between server texts that
    // both sides still hold.
    return m_clValue.nGetTypeCode() == pclOther->m_clValue.nGetTypeCode() && nSize == pclOther->nGetSize() &&
           nSize > 0 && pA != nullptr && pB != nullptr && memcmp(pA, pB, nSize) == 0 &&
           g_bSameServerTexts(this, pclOther);
}

bool CNAConvertVariant::bEqualsNAVariant(const CNAConvertVariant* pclOther) const {
    // pclOther must not be null; g_bEqualsNAVariant is the road that handles null.
    if (pclOther == this) return true;
    // Two texts still in the server's results: the same bytes make the same value (twins read
    // from one result, a row and its original).
    if (m_pclPendingHold != nullptr && pclOther->m_pclPendingHold != nullptr &&
        m_clValue.nGetTypeCode() == pclOther->m_clValue.nGetTypeCode() &&
        m_nPendingCodePage == pclOther->m_nPendingCodePage &&
        (m_pszPending == pclOther->m_pszPending || strcmp(m_pszPending, pclOther->m_pszPending) == 0))
        return true;
    _Settle();
    pclOther->_Settle();
    // Two NULLs, or two converters of state NONE, are equal. Two UNREAD ones are not.
    if (m_eVarType == NAVARTYPE_NONE && pclOther->m_eVarType == NAVARTYPE_NONE) return true;
    if (m_clValue.bIsNull() && pclOther->m_clValue.bIsNull()) return true;
    if (m_eVarType == pclOther->m_eVarType) {
        if (m_eVarType == NAVARTYPE_ANY)
            return CNAVariant::bEqualsNAVariant(&pclOther->m_clValue) && g_bSameServerTexts(this, pclOther);
        if (m_eVarType == NAVARTYPE_NONE || m_eVarType == NAVARTYPE_UNREAD) return false;
    }
    // Every other pair goes through nCmp, so a failed comparison there counts as equal.
    return nCmp(pclOther) == 0 && g_bSameServerTexts(this, pclOther);
}

bool CNAVariant::g_bEqualsNAVariant(const CNAConvertVariant* pclA, const CNAConvertVariant* pclB) {
    // A missing converter counts as a NULL value.
    const bool bNullA = pclA == nullptr || pclA->bIsNull();
    const bool bNullB = pclB == nullptr || pclB->bIsNull();
    if (bNullA && bNullB) return true;
    if (bNullA || bNullB) return false;
    return pclA->bEqualsNAVariant(pclB);
}

int CNAConvertVariant::bCopyVariant(const CNAConvertVariant* pclOther) {
    _Touch();
    const int bOk = _bCopyVariant(pclOther);
    // The server's text of the value goes with it.
    if (pclOther != nullptr && pclOther != this && (pclOther->m_pstServerText != nullptr || m_pstServerText != nullptr))
        CopyServerText(pclOther);
    return bOk;
}

int CNAConvertVariant::_bCopyVariant(const CNAConvertVariant* pclOther) {
    _Touch();
    // Copying nothing leaves the value NULL with its type kept.
    if (pclOther == nullptr) {
        SetNull();
        return 1;
    }
    if (pclOther == this) return 1;
    // A value held in the variant copied over one of its type (a memo copied into the original
    // records at every row, NULL or not), tried first as it is the usual copy: what the road at the
    // end leaves, without emptying the value and making a temporary copy first; a shared text is
    // only shared once more.
    if (bCopyHeldValue(pclOther)) return 1;
    // Every road below replaces the value.
    _DropPending();
    // The other's connection is adopted for what follows, errors and code pages included.
    m_pclConnection = pclOther->m_pclConnection;
    const unsigned short nCode = pclOther->m_clValue.nGetTypeCode();
    const bool bSameCode = m_clValue.nGetTypeCode() == nCode;
    // With a bind already set up for the same type code, the own storage is kept, so the driver's
    // pointers into it stay valid. Only the value moves.
    if (m_eStorageDB != NASTORAGEDB_NONE && bSameCode) {
        if (pclOther->m_eVarType == NAVARTYPE_UNREAD) {
            m_eVarType = NAVARTYPE_UNREAD;
            m_clValue.SetNull(1);
        } else {
            if (m_eVarType == NAVARTYPE_UNREAD) m_eVarType = NAVARTYPE_ANY;
            if (m_eVarType == NAVARTYPE_ANY && pclOther->m_eVarType == NAVARTYPE_ANY &&
                pclOther->m_pclPendingHold != nullptr) {
                // A memo read into a row: its text stays in the server's result.
                if (m_clValue.nGetType() != nCode) m_clValue.__SetType(nCode, 0);
                _TakePending(pclOther);
            } else if (m_eVarType == NAVARTYPE_ANY && pclOther->m_eVarType == NAVARTYPE_ANY) {
                CNAVariant::bCopyVariant(pclOther);
            } else {
                // This goes through a host value, so a slot's layout is decoded and encoded again.
                CAny clTemp;
                if (pclOther->bGetValue(&clTemp)) bSetValue(&clTemp);
            }
        }
        SetItemDesc(pclOther->m_piItemAnalyse, pclOther->m_piItemDatabase);
        m_nDataLengthDB = pclOther->m_nDataLengthDB;
        return 1;
    }
    int bOk = 1;
    if (pclOther->m_eVarType == NAVARTYPE_OWNBUFFER) {
        // An own buffer of the other's capacity is made first. Without it, the copy below has
        // nothing to write into.
        bOk = bInitTypeVariantBuffer(nCode, pclOther->m_nCapacity);
        // The items first, so that the buffer takes the data in the same encoding as the other's.
        SetItemDesc(pclOther->m_piItemAnalyse, pclOther->m_piItemDatabase);
        if (bOk) {
            // A binary slot's first 2 bytes are the count, so only the counted bytes are copied.
            // bSetValue writes the count again.
            if (pclOther->eNAGetItemTypeAnalyse() == NA_IT_BINAIRE && pclOther->m_pbyBuffer != nullptr &&
                pclOther->m_nCapacity >= 2) {
                uint16_t w;
                memcpy(&w, pclOther->m_pbyBuffer, 2);
                bOk = bSetValue(pclOther->m_pbyBuffer + 2, w);
            } else {
                bOk = bSetValue(pclOther->m_pbyBuffer, pclOther->m_nDataSize);
            }
            if (pclOther->m_clValue.bIsNull()) m_clValue.SetNull(1);
        }
    } else {
        // Any other state becomes a held value sized to the other's capacity.
        InitTypeVariantAny(nCode, pclOther->m_nCapacity);
        if (pclOther->m_pclPendingHold != nullptr && pclOther->m_eVarType == NAVARTYPE_ANY) {
            // A clone of a memo read into a row: its text stays in the server's result.
            _TakePending(pclOther);
        } else {
            CAny clTemp;
            if (pclOther->bGetValue(&clTemp)) CNAVariant::bSetValue(&clTemp);
        }
        SetItemDesc(pclOther->m_piItemAnalyse, pclOther->m_piItemDatabase);
    }
    // The rebuild leaves a value read, so the other's UNREAD state is applied again.
    if (pclOther->m_eVarType == NAVARTYPE_UNREAD) {
        m_eVarType = NAVARTYPE_UNREAD;
        m_clValue.SetNull(1);
    }
    // The server's data length goes with the value, on every road.
    m_nDataLengthDB = pclOther->m_nDataLengthDB;
    return bOk;
}

CNAConvertVariant* CNAConvertVariant::pclGetCloneVariant() const {
    if (CNADriver::s_pclDriver == nullptr) {
        // No driver object, no factory: nothing can be made.
        if (m_pclError != nullptr) m_pclError->SetErrorNoMemory(m_pclConnection);
        return nullptr;
    }
    // The clone comes from the driver's factory and takes the whole value, server text included,
    // through bCopyVariant.
    CNAConvertVariant* pcl = CNADriver::s_pclDriver->pclAllocVariant(m_pclError, m_pclConnection);
    if (pcl == nullptr) return nullptr;
    pcl->bCopyVariant(this);
    return pcl;
}

// ------------------------------------------------------------------------------------------------
// Failure
// ------------------------------------------------------------------------------------------------

namespace {

// The texts of user error 53: a value of the host (its language type's name), a row's value (the
// server's type name).
constexpr unsigned MESSAGE_VALUE_NOT_CONVERTED = 25621;
// These are the text ids given to user error 53, chosen by whether a server type name is set.
constexpr unsigned MESSAGE_SERVER_VALUE_NOT_CONVERTED = 25893;

// This packs the variable arguments into a va_list for the error's text, and ends it once the text
// is set.
void _SetUserErrorWithText(CXError* pclError, unsigned nCode, unsigned nTextId, ...) {
    va_list arguments;
    va_start(arguments, nTextId);
    CNAError::g_SetUserErrorWithText(pclError, nCode, nTextId, arguments);
    va_end(arguments);
}

}  // namespace

void CNAConvertVariant::_SetErrorConversionFailed(int nSource, const wchar_t* pszValue, int nFileId, int nSite) {
    _Touch();
    // With no error object nothing is reported.
    if (m_pclError == nullptr) return;
    _CXErrorModule39 clErr;
    const wchar_t* pszItem = pszGetItemName();
    // Missing names become empty strings, so the message arguments are never null.
    if (pszItem == nullptr) pszItem = L"";
    const wchar_t* pszItemType = g_pszGetNAItemTypeName(eNAGetItemType());
    if (pszValue == nullptr) pszValue = L"";
    // While a row's field is set, whatever the road hands the value on as (a wide text, the 8-bit
    // text a decimal is read from), the value is the server's, of the server's type.
    if (m_pszServerTypeName != nullptr)
        _SetUserErrorWithText(&clErr, 53, MESSAGE_SERVER_VALUE_NOT_CONVERTED, pszValue, m_pszServerTypeName, pszItem,
                              pszItemType);
    else
        _SetUserErrorWithText(&clErr, 53, MESSAGE_VALUE_NOT_CONVERTED, pszValue,
                              g_pszGetVQTypeName(static_cast<unsigned short>(nSource)), pszItem, pszItemType);
    // The table and item names, native code 53 and the debug site are attached before the error
    // goes to the error object with the connection.
    CNAError::g_SetInfoNames(&clErr, pszGetTableName(), pszGetItemName());
    const uint32_t nCode = 53;
    clErr.AddInfo(CXError::EIT_NATIVECODE, &nCode);
    CNAError::g_AddDebugInfo(&clErr, nFileId, nSite);
    m_pclError->AddError(NA_ERRORTYPE_GENERAL, &clErr, m_pclConnection);
}

// ------------------------------------------------------------------------------------------------
// The server's own text of a date or time value read from a row
// ------------------------------------------------------------------------------------------------

namespace {

// Whether two host values are the same value: the same type and the same bytes (a date-time's
// eight, a date's or a time's digits).
bool _bSameHostValue(const CAny& clA, const CAny& clB) {
    // A NULL on either side means not the same, so a NULL value never keeps a server text.
    if (clA.bIsNull() || clB.bIsNull()) return false;
    const unsigned short nType = clA.nGetTypeCode();
    if (nType != clB.nGetTypeCode()) return false;
    // A date-time compares its fixed bytes. Other types compare their used bytes, and a missing
    // data address means not the same.
    if (nType == VQTYPE_DATETIME) return memcmp(clA.pbyGetValeur(), clB.pbyGetValeur(), sizeof(CDateTime)) == 0;
    void* pA = nullptr;
    void* pB = nullptr;
    unsigned long nA = 0, nB = 0;
    if (clA.pclGetValeur()->nGetDataAdr(&pA) != VQERR_OK || clB.pclGetValeur()->nGetDataAdr(&pB) != VQERR_OK ||
        pA == nullptr || pB == nullptr)
        return false;
    clA.pclGetValeur()->nGetUtilDataSize(&nA);
    clB.pclGetValeur()->nGetUtilDataSize(&nB);
    return nA == nB && memcmp(pA, pB, nA) == 0;
}

}  // namespace

void CNAConvertVariant::SetServerText(const char* pszText, size_t n) {
    _Touch();
    // The record is made on first use. If it cannot be made, no text is kept.
    if (m_pstServerText == nullptr) {
        m_pstServerText = new (std::nothrow) stServerText;
        // Without it the value is written as the host holds it, as it always could be.
        if (m_pstServerText == nullptr) return;
    }
    CAny& clNamed = m_pstServerText->clNamed;
    // The record keeps, next to the text, the host value it names. Later reads give the text only
    // while the converter still holds that value.
    if (m_eVarType == NAVARTYPE_ANY || m_eVarType == NAVARTYPE_UNREAD) {
        // A date-time named before, as every row of a timestamp column names one, takes the new
        // one's bytes: the same value and type word as the general copy leaves.
        if (m_clValue.nGetType() == VQTYPE_DATETIME && clNamed.nGetType() == VQTYPE_DATETIME)
            memcpy(clNamed.pbyGetValeur(), m_clValue.pbyGetValeur(), sizeof(CDateTime));
        else
            clNamed = m_clValue;
    } else if (!bGetValue(&clNamed)) {
        // A slot value that cannot be read keeps a text of length zero.
        n = 0;
    }
    // A null text is stored with length zero.
    m_pstServerText->TakeOwn(pszText, pszText != nullptr ? n : 0);
}

const char* CNAConvertVariant::pszGetServerText(size_t* pnText) const {
    _Settle();
    // No record, or an empty one, gives null.
    if (m_pstServerText == nullptr || m_pstServerText->bEmpty()) return nullptr;
    CAny clHeld;
    const CAny* pclHeld = &m_clValue;
    if (m_eVarType != NAVARTYPE_ANY && m_eVarType != NAVARTYPE_UNREAD) {
        if (!bGetValue(&clHeld)) return nullptr;
        pclHeld = &clHeld;
    }
    // The text is given only while the held value still equals the value it was named for. For
    // example, text recorded for one date-time, after the value was set to another, gives null
    // without the record being cleared.
    if (!_bSameHostValue(*pclHeld, m_pstServerText->clNamed)) return nullptr;
    if (pnText != nullptr) *pnText = m_pstServerText->nText();
    return m_pstServerText->pszText();
}

bool CNAConvertVariant::g_bSameServerTexts(const CNAConvertVariant* pclA, const CNAConvertVariant* pclB) {
    // Only two texts that both exist can differ. A missing record or an outdated text on either
    // side counts as the same.
    if (pclA == pclB || pclA == nullptr || pclB == nullptr) return true;
    if (pclA->m_pstServerText == nullptr || pclB->m_pstServerText == nullptr) return true;
    size_t nA = 0, nB = 0;
    const char* pszA = pclA->pszGetServerText(&nA);
    const char* pszB = pclB->pszGetServerText(&nB);
    if (pszA == nullptr || pszB == nullptr) return true;
    return nA == nB && memcmp(pszA, pszB, nA) == 0;
}

void CNAConvertVariant::_CopyServerText(const CNAConvertVariant* pclOther) {
    _Touch();
    // The other's text goes over only when this converter holds the value that text names; in
    // every other case the own text is cleared.
    if (pclOther == this) return;
    const stServerText* pstOther = pclOther != nullptr ? pclOther->m_pstServerText : nullptr;
    if (pstOther != nullptr && !pstOther->bEmpty()) {
        _Settle();
        // A row's date-time copied over the one this converter named before, as every read copies
        // it into the original record: defined values held as they are, compared and named by their
        // bytes, without the general road's reading of the value.
        if (m_pstServerText != nullptr && (m_eVarType == NAVARTYPE_ANY || m_eVarType == NAVARTYPE_UNREAD) &&
            m_clValue.nGetType() == VQTYPE_DATETIME && pstOther->clNamed.nGetType() == VQTYPE_DATETIME &&
            m_pstServerText->clNamed.nGetType() == VQTYPE_DATETIME) {
            // The value matches the other's named bytes, so the named value is refreshed and the
            // text taken from the other. A different value clears the own text.
            if (memcmp(m_clValue.pbyGetValeur(), pstOther->clNamed.pbyGetValeur(), sizeof(CDateTime)) == 0) {
                memcpy(m_pstServerText->clNamed.pbyGetValeur(), m_clValue.pbyGetValeur(), sizeof(CDateTime));
                m_pstServerText->TakeFrom(*pstOther);
            } else {
                m_pstServerText->Clear();
            }
            return;
        }
        // The other's text names the value it was read as: this converter's, when it holds that one.
        CAny clHeld;
        const CAny* pclHeld = &m_clValue;
        if (m_eVarType != NAVARTYPE_ANY && m_eVarType != NAVARTYPE_UNREAD)
            pclHeld = bGetValue(&clHeld) ? &clHeld : nullptr;
        if (pclHeld != nullptr && _bSameHostValue(*pclHeld, pstOther->clNamed)) {
            // The text is copied first. When the other holds its text in a row hold, the copy is
            // then replaced by a reference into the same hold.
            SetServerText(pstOther->pszText(), pstOther->nText());
            // The other's text by reference, as the other holds it.
            if (pstOther->pclHold != nullptr && m_pstServerText != nullptr && !m_pstServerText->bEmpty())
                m_pstServerText->TakeFrom(*pstOther);
            return;
        }
    }
    if (m_pstServerText != nullptr) m_pstServerText->Clear();
}

// This classifies the copy just made, then records the other's serial and the own serial after it.
void CNAConvertVariant::_NoteHeldCopy(const CNAConvertVariant* pclOther) {
    m_eRowCopy = ROWCOPY_NONE;
    const stServerText* pstOwn = m_pstServerText;
    const stServerText* pstOther = pclOther->m_pstServerText;
    if (m_pclPendingHold != nullptr) {
        // The text left in the result both hold, with no server's text on either side.
        if (m_pclPendingHold == pclOther->m_pclPendingHold && pstOwn == nullptr && pstOther == nullptr)
            m_eRowCopy = ROWCOPY_MEMO;
    } else if (pclOther->m_pclPendingHold == nullptr && pstOwn == nullptr && pstOther == nullptr &&
               m_clValue.bIsNull() && pclOther->m_clValue.bIsNull()) {
        // Both NULL, with no server's text: a NULL memo's row, whose next row leaves a text pending.
        m_eRowCopy = ROWCOPY_MEMO;
    } else if (pclOther->m_pclPendingHold == nullptr && m_clValue.nGetType() == VQTYPE_DATETIME &&
               pclOther->m_clValue.nGetType() == VQTYPE_DATETIME && pstOwn != nullptr && pstOther != nullptr &&
               pstOther->pclHold != nullptr && pstOwn->pclHold == pstOther->pclHold && pstOther->nHeld != 0 &&
               pstOwn->pszHeld == pstOther->pszHeld && pstOwn->nHeld == pstOther->nHeld &&
               pstOwn->clNamed.nGetType() == VQTYPE_DATETIME && pstOther->clNamed.nGetType() == VQTYPE_DATETIME &&
               memcmp(m_clValue.pbyGetValeur(), pstOther->clNamed.pbyGetValeur(), DATETIME_BYTES) == 0) {
        // A defined date-time and its text in the result both hold, the text naming the value.
        m_eRowCopy = ROWCOPY_DATETIME;
    }
    m_nCopiedSerial = pclOther->m_nSerial;
    m_nSerialAfterCopy = m_nSerial;
}

bool CNAConvertVariant::_bCopyRowMemoMoved(const CNAConvertVariant* pclOther) {
    // The other moved since the last whole copy by the roads that keep its serial alone
    // (SetPendingText's and SetRowMemoNull's): its text pending in a result, or NULL; every other
    // field of both is as that copy left it, and so the whole copy would leave them again.
    CNARowTextHold* pclHold = pclOther->m_pclPendingHold;
    if (pclHold != nullptr) {
        // The same pending result gives false and changes nothing.
        if (pclHold == m_pclPendingHold) return false;
        // _bCopyHeldWhole's road for a text pending in another result than the own one's.
        const unsigned short nCode = pclOther->m_clValue.nGetTypeCode();
        // Differing type codes give false before anything is touched.
        if (m_clValue.nGetTypeCode() != nCode) return false;
        if (m_clValue.nGetType() != nCode) m_clValue.__SetType(nCode, 0);
        _TakePending(pclOther);
    } else {
        if (!pclOther->m_clValue.bIsNull()) return false;
        // Its road for a NULL.
        _DropPending();
        // The other's NULL value is duplicated into this one.
        pclOther->m_clValue.pclGetValeur()->Duplique(&m_clValue);
    }
    // The own serial after the copy is updated, so the state just reached counts as the copy's
    // result.
    m_nSerialAfterCopy = m_nSerial;
    return true;
}

void CNAConvertVariant::SetServerTextTarget(CNAConvertVariant* pclTarget) {
    _Touch();
    // Setting the same target again does nothing. The new target gets a reference before the old
    // one is released.
    if (pclTarget == m_pclServerTextTarget) return;
    if (pclTarget != nullptr) pclTarget->AddRef();
    if (m_pclServerTextTarget != nullptr) m_pclServerTextTarget->nRelease();
    m_pclServerTextTarget = pclTarget;
}

void CNAConvertVariant::_ForgetServerText() {
    _Touch();
    if (m_pstServerText != nullptr) m_pstServerText->Clear();
    // A target already NULL is left alone.
    if (m_pclServerTextTarget != nullptr && !m_pclServerTextTarget->m_clValue.bIsNull())
        m_pclServerTextTarget->SetNull();
}

// Whether the target took a defined date-time and its text from the row before: a timestamp
// column's slot hands the next row's over them in place.
bool CNAConvertVariant::_bTargetHoldsDateTime(const CNAConvertVariant* pclTarget) {
    // pclTarget must not be null; its fields are read at once.
    return pclTarget->m_eVarType == NAVARTYPE_ANY && pclTarget->m_clValue.nGetType() == VQTYPE_DATETIME &&
           pclTarget->m_pstServerText != nullptr && pclTarget->m_pstServerText->clNamed.nGetType() == VQTYPE_DATETIME;
}

void CNAConvertVariant::_HandDateTimeInPlace(CNAConvertVariant* pclTarget, const char* pszText, unsigned long n,
                                             CNARowTextHold* pclHold) const {
    // The bytes of the value go where the general road below and SetServerText would put them,
    // without their type changes and checks.
    pclTarget->_Touch();
    // The slot's first sizeof(CDateTime) bytes become both the target's value and the value its
    // text names, so pszGetServerText gives the new text for the new value.
    memcpy(pclTarget->m_clValue.pbyGetValeur(), m_pbyBuffer, sizeof(CDateTime));
    memcpy(pclTarget->m_pstServerText->clNamed.pbyGetValeur(), m_pbyBuffer, sizeof(CDateTime));
    pclTarget->m_bParameter = 0;
    // A text with a hold is kept by reference into the server's result. Otherwise the target takes
    // its own copy, empty for a null text.
    if (pclHold != nullptr && pszText != nullptr)
        pclTarget->m_pstServerText->TakeHeld(pclHold, pszText, n);
    else
        pclTarget->m_pstServerText->TakeOwn(pszText, pszText != nullptr ? n : 0);
}

void CNAConvertVariant::_HandRowDateTime(const char* pszText, unsigned long n, CNARowTextHold* pclHold) {
    _Touch();
    CNAConvertVariant* pclTarget = m_pclServerTextTarget;
    // A target that already took a date-time takes the new one in place. Any other target goes
    // through the general road.
    if (_bTargetHoldsDateTime(pclTarget))
        _HandDateTimeInPlace(pclTarget, pszText, n, pclHold);
    else
        _HandServerText(pszText, n, pclHold);
}

void CNAConvertVariant::_HandServerText(const char* pszText, unsigned long n, CNARowTextHold* pclHold) {
    _Touch();
    CNAConvertVariant* pclTarget = m_pclServerTextTarget;
    pclTarget->_Touch();
    // A NULL value makes the target NULL, which also clears the target's text.
    if (m_clValue.bIsNull()) {
        pclTarget->SetNull();
        return;
    }
    // The target holds the value in its own CAny, as a memo value is held.
    if (_bBufferDateTime() && _bTargetHoldsDateTime(pclTarget)) {
        _HandDateTimeInPlace(pclTarget, pszText, n, pclHold);
        return;
    }
    if (_bBufferDateTime()) {
        CDateTime clDate;
        memcpy(&clDate, m_pbyBuffer, sizeof(clDate));
        // The target is retyped only when its type code differs, and becomes a held date-time
        // cleared of NULL.
        if (pclTarget->m_clValue.nGetTypeCode() != VQTYPE_DATETIME) pclTarget->InitTypeVariantAny(VQTYPE_DATETIME, 0);
        pclTarget->m_eVarType = NAVARTYPE_ANY;
        pclTarget->m_clValue.SetDATETIME(clDate);
        pclTarget->m_clValue.ClearFlags(VQTYPE_FLAG_NULL);
    } else {
        CAny clRead;
        // A value that cannot be read, or reads as NULL, makes the target NULL.
        if (!bGetValue(&clRead) || clRead.bIsNull()) {
            pclTarget->SetNull();
            return;
        }
        if (pclTarget->m_clValue.nGetTypeCode() != clRead.nGetTypeCode())
            pclTarget->InitTypeVariantAny(clRead.nGetTypeCode(), 0);
        pclTarget->m_eVarType = NAVARTYPE_ANY;
        pclTarget->m_clValue = clRead;
    }
    // The value must be in place before the text. SetServerText records the target's current value
    // as the value the text names.
    pclTarget->m_bParameter = 0;
    pclTarget->SetServerText(pszText, n);
}

bool CNAConvertVariant::_bBufferDateTime() const {
    // This needs a defined date-time value of an NA_IT_DATETIME analysis item, in a slot or own
    // buffer at least sizeof(CDateTime) bytes long.
    return (m_eVarType == NAVARTYPE_BUFFER || m_eVarType == NAVARTYPE_OWNBUFFER) && m_pbyBuffer != nullptr &&
           m_nCapacity >= sizeof(CDateTime) && !m_clValue.bIsNull() && m_clValue.nGetTypeCode() == VQTYPE_DATETIME &&
           eNAGetItemTypeAnalyse() == NA_IT_DATETIME;
}
