// Variant value holder: copies, typed setters, comparison, emptiness, decimal information,
// checksum, trace text, and loading and storing a value from and to a file.
#include "native/model/NAVariant.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/TString.h"
#include "core/VQBIN.h"
#include "core/XErrorModule.h"
#include "core/XYString.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/NAConvertVariant.h"
#include "platform/XFile.h"
#include "variant/Any_VQDECIMAL.h"
#include "variant/Any_VQDSTRW.h"
#include "variant/Money.h"
#include "variant/VQCalc.h"

namespace {

// Size of one piece read from a file.
constexpr uint32_t TAILLE_BLOC_FICHIER = 16384;

// These are the narrow date and time types. bIsEmptyStringEx treats them as empty, like text, when
// their first unit is zero.
bool bDateTexteNarrow(unsigned short n) {
    return n == VQTYPE_DATEA || n == VQTYPE_TIMEA;
}
bool bDateTexteWide(unsigned short n) {
    return n == VQTYPE_DATEW || n == VQTYPE_TIMEW;
}

// User error 15 with the path and the system's text, the user error code as information 16.
void AddErreurFichier(CNAError* pclError, const wchar_t* pszPath, const CXFile& clFile) {
    if (pclError == nullptr) return;
    _CXErrorModule39 clErr;
    const CXError* pclFileErr = clFile.pclGetXError();
    // A file with no error object gives an empty system text, and the system message is then left
    // unset.
    const wchar_t* pszSystem = pclFileErr != nullptr ? pclFileErr->pszGetSystemErrorMessage() : L"";
    clErr.SetUserError(&gstMyModuleInfo39, 15, pszPath, pszSystem);
    if (pszSystem[0] != 0) clErr.SetSystemErrorMessage(pszSystem);
    const uint32_t nCode = 15;
    clErr.AddInfo(CXError::EIT_NATIVECODE, &nCode);
    pclError->AddError(NA_ERRORTYPE_GENERAL, &clErr, nullptr);
}

}  // namespace

// Each call takes the next birth count and shifts it into the upper 32 bits. The first value gets
// 1 << 32, and its _Touch increments stay in the low half, apart from every other value's serials.
// fetch_add gives each caller a distinct count even with relaxed ordering.
uint64_t CNAVariant::s_nBirthSerial() {
    static std::atomic<uint64_t> s_nBirths{0};
    return (s_nBirths.fetch_add(1, std::memory_order_relaxed) + 1) << 32;
}

bool CNAVariant::s_bNarrowText(unsigned short n) {
    return n == VQTYPE_CARA || n == VQTYPE_PSTRA || n == VQTYPE_DSTRA || n == 21 || n == 22 || n == 23 || n == 134;
}

bool CNAVariant::s_bWideText(unsigned short n) {
    return n == VQTYPE_DSTRW || n == 20 || n == VQTYPE_CARW || n == VQTYPE_PSTRW;
}

// ------------------------------------------------------------------------------------------------
// Copies and data
// ------------------------------------------------------------------------------------------------

CNAVariant& CNAVariant::operator=(const CNAVariant& clOther) {
    // _Touch runs before the self-assignment test, so even a self-assignment moves the serial. The
    // source is settled so its pending text becomes a real value before the copy. This value's own
    // pending text is dropped so a later read cannot rebuild the old value over the copy.
    _Touch();
    if (&clOther == this) return *this;
    clOther._Settle();
    _DropPending();
    m_clValue = clOther.m_clValue;
    return *this;
}

// The second argument is ignored. Settling first makes the cast work on the real value rather than
// on the stale data behind pending text. Any cast result up to the host's last success code counts
// as success.
int CNAVariant::vbChangeVQType(unsigned short nType, int) {
    _Touch();
    _Settle();
    return m_clValue.__nCastTo(nType, nullptr, 1) <= VQERR_DERNIER_SUCCES_HOTE;
}

int CNAVariant::bGetValue(CAny* pclOut) const {
    // Settling comes before the self-copy test, so a caller passing this value's own CAny still
    // sees real data.
    _Settle();
    if (pclOut == &m_clValue) return 1;
    const unsigned short nCode = m_clValue.nGetTypeCode();
    // A wide text (a memo read back at every row) into the host's fresh variant: its class
    // installed inline, then the string shared in place as into any variant of its type.
    if (nCode == VQTYPE_DSTRW && pclOut->nGetType() == VQTYPE_VIDE)
        pclOut->_InstalleNeuf<CAny_VQDSTRW>(VQTYPE_DSTRW);
    else
        pclOut->__SetType(nCode, 0);
    // The target already carries the source's type code here, so the duplicate is written into a
    // value of the same type.
    m_clValue.pclGetValeur()->Duplique(pclOut);
    return 1;
}

int CNAVariant::bSetValue(const CAny* pclIn) {
    _Touch();
    if (pclIn == &m_clValue) return 1;
    // Pending text is dropped first, since the copied value replaces whatever that text would have
    // made.
    _DropPending();
    // An integer over one of its type, as a seek's value renewed seek after seek: without the
    // class's copy through its virtual call.
    if (m_clValue.bCopieEntierMemeType(*pclIn)) return 1;
    // The general path retypes this value to the source's type code and lets the source duplicate
    // itself into it.
    m_clValue.__SetType(pclIn->nGetTypeCode(), 0);
    pclIn->pclGetValeur()->Duplique(&m_clValue);
    return 1;
}

int CNAVariant::bCopyVariant(const CNAVariant* pclOther) {
    _Touch();
    if (pclOther == this) return 1;
    if (pclOther == nullptr) {
        _DropPending();
        const unsigned short nType = m_clValue.nGetTypeCode();
        // Clearing to VIDE and then restoring the old type gives a fresh value of that type, not
        // old data under a NULL flag. For example, an integer 5 becomes an integer NULL.
        m_clValue.__SetType(VQTYPE_VIDE, 0);
        m_clValue.__SetType(nType, 0);
        m_clValue.SetNull(1);
        return 1;
    }
    // The other value is settled so bSetValue copies its real value, not the stale data behind its
    // pending text.
    pclOther->_Settle();
    return bSetValue(&pclOther->m_clValue);
}

CNAVariant* CNAVariant::pclGetCloneVariant() const {
    _Settle();
    // On the driver's error object: a bare value has none of its own.
    CNAConvertVariant* pcl =
        CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocVariant(nullptr, nullptr) : nullptr;
    // The result is null when no driver is loaded or its allocation fails.
    if (pcl == nullptr) return nullptr;
    pcl->InitTypeVariantAny(m_clValue.nGetTypeCode(), 0);
    // The clone was first given the same type code. The qualified name picks this class's
    // bCopyVariant even if the converter declares one of its own.
    pcl->CNAVariant::bCopyVariant(this);
    return pcl;
}

const void* CNAVariant::pGetData() const {
    _Settle();
    // An empty value, or one whose class cannot give a data address, yields null.
    if (m_clValue.nGetTypeCode() == VQTYPE_VIDE) return nullptr;
    void* p = nullptr;
    if (m_clValue.pclGetValeur()->nGetDataAdr(&p) != VQERR_OK) return nullptr;
    return p;
}

unsigned long CNAVariant::nGetSize() const {
    _Settle();
    unsigned long n = 0;
    // A failed size query yields 0, the same as empty data.
    if (m_clValue.pclGetValeur()->nGetDataSize(&n) != VQERR_OK) return 0;
    return n;
}

unsigned long CNAVariant::nGetUtilDataSize() const {
    _Settle();
    unsigned long n = 0;
    if (m_clValue.pclGetValeur()->nGetUtilDataSize(&n) != VQERR_OK) return 0;
    return n;
}

int CNAVariant::bSetValue(const unsigned char* pby, unsigned long n) {
    _Touch();
    _DropPending();
    // The bytes go through the current type's own setter, so the type is kept. Clearing the flags
    // afterwards makes the value non-NULL even when n is 0.
    m_clValue.pclGetValeur()->SetValue(pby, n);
    _EffaceDrapeaux();
    return 1;
}

// Every typed setter follows the same order: move the serial, let any pending text go, then set
// type and value through the CAny setter. unsigned long and long use the 8-byte setters.
int CNAVariant::bSetValue(bool b) {
    _Touch();
    _DropPending();
    m_clValue.SetBOOL(b ? 1 : 0);
    return 1;
}
int CNAVariant::bSetValue(unsigned char n) {
    _Touch();
    _DropPending();
    m_clValue.SetUI1(n);
    return 1;
}
int CNAVariant::bSetValue(unsigned short n) {
    _Touch();
    _DropPending();
    m_clValue.SetUI2(n);
    return 1;
}
int CNAVariant::bSetValue(unsigned int n) {
    _Touch();
    _DropPending();
    m_clValue.SetUI4(n);
    return 1;
}
int CNAVariant::bSetValue(unsigned long n) {
    _Touch();
    _DropPending();
    m_clValue.SetUI8(n);
    return 1;
}
int CNAVariant::bSetValue(char n) {
    _Touch();
    _DropPending();
    m_clValue.SetI1(n);
    return 1;
}
int CNAVariant::bSetValue(short n) {
    _Touch();
    _DropPending();
    m_clValue.SetI2(n);
    return 1;
}
int CNAVariant::bSetValue(int n) {
    _Touch();
    _DropPending();
    m_clValue.SetI4(n);
    return 1;
}
int CNAVariant::bSetValue(long n) {
    _Touch();
    _DropPending();
    m_clValue.SetI8(n);
    return 1;
}
int CNAVariant::bSetValue(CMoney cy) {
    _Touch();
    _DropPending();
    m_clValue.SetCY(cy);
    return 1;
}
int CNAVariant::bSetValue(float r) {
    _Touch();
    _DropPending();
    m_clValue.SetR4(r);
    return 1;
}
int CNAVariant::bSetValue(double r) {
    _Touch();
    _DropPending();
    m_clValue.SetR8(r);
    return 1;
}

// ------------------------------------------------------------------------------------------------
// Comparison
// ------------------------------------------------------------------------------------------------

int CNAVariant::nCmp(const CAny* pclOther) const {
    _Settle();
    const CAny_Intern* pclA = m_clValue.pclGetValeur();
    const CAny_Intern* pclB = pclOther->pclGetValeur();
    unsigned long nA = 0, nB = 0;
    void *pA = nullptr, *pB = nullptr;
    // The byte path runs only when the type codes and data sizes match and both addresses are
    // known. Two zero-length values compare equal without touching the pointers.
    if (m_clValue.nGetTypeCode() == pclOther->nGetTypeCode() && pclA->nGetDataSize(&nA) == VQERR_OK &&
        pclB->nGetDataSize(&nB) == VQERR_OK && nA == nB && pclA->nGetDataAdr(&pA) == VQERR_OK &&
        pclB->nGetDataAdr(&pB) == VQERR_OK) {
        if (nA == 0) return 0;
        const int n = memcmp(pA, pB, nA);
        return n < 0 ? -1 : (n > 0 ? 1 : 0);
    }
    int nResultat = 0;
    // Mixed types or sizes go to the host comparison. If it fails, the result is 0, the same as
    // equal.
    if (nCompare(m_clValue, *pclOther, &nResultat, 0) != VQERR_OK) return 0;
    return nResultat;
}

int CNAVariant::nCmp(const CNAVariant* pclOther) const {
    // A value compared with itself returns 0 at once. Otherwise the other value is settled so its
    // real data is compared.
    if (pclOther == this) return 0;
    pclOther->_Settle();
    return nCmp(&pclOther->m_clValue);
}

bool CNAVariant::bEqualsNAVariant(const CAny* pclOther) const {
    _Settle();
    const bool bNull = m_clValue.bIsNull() || m_clValue.nGetTypeCode() == VQTYPE_VIDE;
    // A NULL or empty value on both sides counts as equal before the host is asked. A NULL on one
    // side alone goes to nEgalite. A failed host test counts as unequal.
    if (bNull && (pclOther->bIsNull() || pclOther->nGetTypeCode() == VQTYPE_VIDE)) return true;
    int nEgal = 0;
    if (nEgalite(m_clValue, *pclOther, &nEgal, 0) != VQERR_OK) return false;
    return nEgal != 0;
}

// ------------------------------------------------------------------------------------------------
// Emptiness
// ------------------------------------------------------------------------------------------------

bool CNAVariant::bIsEmptyString() const {
    _Settle();
    // NULL and empty values count as empty strings. For text, the first unit decides, read through
    // the virtual vpGetData so a converter's external buffer is seen too. Non-text types are never
    // empty here.
    if (m_clValue.bIsNull() || vbIsEmpty()) return true;
    const unsigned short nType = m_clValue.nGetTypeCode();
    const void* p = vpGetData();
    if (s_bNarrowText(nType)) return p == nullptr || *static_cast<const char*>(p) == 0;
    if (s_bWideText(nType)) return p == nullptr || *static_cast<const wchar_t*>(p) == 0;
    return false;
}

bool CNAVariant::bIsEmptyStringEx() const {
    if (bIsEmptyString()) return true;
    const unsigned short nType = m_clValue.nGetTypeCode();
    // This repeats bIsEmptyString's first-unit test for the date and time types that are held as
    // text.
    const void* p = vpGetData();
    if (bDateTexteNarrow(nType)) return p == nullptr || *static_cast<const char*>(p) == 0;
    if (bDateTexteWide(nType)) return p == nullptr || *static_cast<const wchar_t*>(p) == 0;
    return false;
}

bool CNAVariant::bIsNumeric0() const {
    _Settle();
    if (m_clValue.bIsNull() || vbIsEmpty()) return true;
    const unsigned short nType = m_clValue.nGetTypeCode();
    // Only type codes 1 to 14 are cast to R8 and compared with 0.0. A value that cannot be copied
    // out counts as zero. A failed cast, or NULL after the cast, counts as not zero.
    if (nType < 1 || nType > 14) return false;
    CAny clTemp;
    if (!vbGetValue(&clTemp)) return true;
    if (clTemp.__nCastTo(VQTYPE_R8, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE) return false;
    if (clTemp.bIsNull()) return false;
    double d;
    // memcpy reads the double from the value's bytes without assuming alignment.
    memcpy(&d, clTemp.pbyGetValeur(), sizeof(d));
    return d == 0.0;
}

// ------------------------------------------------------------------------------------------------
// Decimals, checksum, trace
// ------------------------------------------------------------------------------------------------

int CNAVariant::bGetDecimalInfo(int* pnDigits, int* pnDecimals) const {
    // Both outputs are zeroed here and never set afterwards. A non-NULL decimal answers from its
    // stored interface pointer. Any other value is cast on a copy, so this value's type is
    // unchanged; the result is false when that cast fails or gives NULL.
    _Settle();
    *pnDigits = 0;
    *pnDecimals = 0;
    // The host's decimal object does not say its precision and scale through the operations this
    // library knows: a decimal value is known to be one, and the answer is true without digits.
    auto piDecimal = [](const CAny& cl) -> IDecimalVQ* {
        IDecimalVQ* pi = nullptr;
        // The decimal's bytes are read as its interface pointer, copied out with memcpy.
        memcpy(&pi, cl.pbyGetValeur(), sizeof(pi));
        return pi;
    };
    if (m_clValue.nGetTypeCode() == VQTYPE_DECIMAL && !m_clValue.bIsNull()) return piDecimal(m_clValue) != nullptr;
    CAny clCopie(m_clValue);
    if (clCopie.__nCastTo(VQTYPE_DECIMAL, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE) return 0;
    return !clCopie.bIsNull() && piDecimal(clCopie) != nullptr;
}

uint32_t CNAVariant::nChecksum32() const {
    // Reads go through vpGetData and vnGetSize, so a converter's buffer is summed too, and null
    // data sums to 0. For example, the six bytes 01 00 00 00 05 07 on little-endian sum as 1 + 5 +
    // 7 = 13.
    const unsigned char* p = static_cast<const unsigned char*>(vpGetData());
    unsigned long n = vnGetSize();
    if (p == nullptr) return 0;
    uint32_t nSomme = 0;
    for (; n >= 4; n -= 4, p += 4) {
        uint32_t dw;
        memcpy(&dw, p, 4);
        nSomme += dw;
    }
    for (; n > 0; n--, p++) nSomme += *p;
    return nSomme;
}

void CNAVariant::GetString(CXYString<wchar_t>* pclOut, const wchar_t* pszMask, int n) const {
    CAny clTemp;
    // The value is copied out through the virtual vbGetValue, so a converter's external value is
    // formatted as well.
    vbGetValue(&clTemp);
    nGetString(pclOut, clTemp, pszMask, n);
}

void CNAVariant::GetString(CTString* pclOut, const wchar_t* pszMask, int n) const {
    CAny clTemp;
    vbGetValue(&clTemp);
    nGetString(pclOut, clTemp, pszMask, n);
}

// ------------------------------------------------------------------------------------------------
// Files
// ------------------------------------------------------------------------------------------------

int CNAVariant::bStoreFile(const wchar_t* pszPath, CNAError* pclError) const {
    _Settle();
    // Settling first means the file receives the real value, not stale data behind pending text.
    return gbStoreFile(&m_clValue, pszPath, pclError);
}

int CNAVariant::bLoadFile(const wchar_t* pszPath, CNAError* pclError, int bBinary) {
    _Touch();
    // Any pending text is dropped before the load replaces the value.
    _DropPending();
    return gbLoadFile(&m_clValue, pszPath, pclError, bBinary);
}

int CNAVariant::gbStoreFile(const CAny* pclValue, const wchar_t* pszPath, CNAError* pclError) {
    CXFile clFile;
    if (!clFile.bOpen(pszPath, IXStream::eAccessReadWrite, IXStream::eShareNone, IXStream::eCreateAlways,
                      IXStream::eFlagNone, nullptr)) {
        AddErreurFichier(pclError, pszPath, clFile);
        return 0;
    }
    // The useful bytes: a text's terminator is no part of the file.
    void* p = nullptr;
    unsigned long n = 0;
    const CAny_Intern* pclObjet = pclValue->pclGetValeur();
    // An empty value, or one without an address or useful size, still leaves an empty file and a
    // true result.
    if (pclValue->nGetTypeCode() == VQTYPE_VIDE || pclObjet->nGetDataAdr(&p) != VQERR_OK ||
        pclObjet->nGetUtilDataSize(&n) != VQERR_OK || p == nullptr)
        n = 0;
    int bOk = 1;
    // Written in pieces a 32-bit count can carry.
    const unsigned char* pby = static_cast<const unsigned char*>(p);
    while (n > 0 && bOk) {
        // Pieces are capped at 0x40000000 bytes. For example, 0x50000000 bytes go out as
        // 0x40000000, then 0x10000000. A short write counts as failure and stops the loop.
        const uint32_t nPiece = n > 0x40000000ul ? 0x40000000u : static_cast<uint32_t>(n);
        uint32_t nEcrit = 0;
        bOk = clFile.bWrite(pby, nPiece, &nEcrit) && nEcrit == nPiece;
        pby += nPiece;
        n -= nPiece;
    }
    // The file is closed on failure too, and what was already written stays.
    if (!bOk) AddErreurFichier(pclError, pszPath, clFile);
    clFile.Close();
    return bOk;
}

int CNAVariant::gbLoadFile(CAny* pclValue, const wchar_t* pszPath, CNAError* pclError, int bBinary) {
    CXFile clFile;
    // The file is opened for shared reading and must already exist.
    if (!clFile.bOpen(pszPath, IXStream::eAccessRead, IXStream::eShareRead, IXStream::eCreateOpenExisting,
                      IXStream::eFlagNone, nullptr)) {
        AddErreurFichier(pclError, pszPath, clFile);
        return 0;
    }
    const int64_t oTaille = clFile.oGetSize();
    // A negative size means the size query failed.
    if (oTaille < 0) {
        AddErreurFichier(pclError, pszPath, clFile);
        return 0;
    }
    CVQBIN clBin;
    // A size the binary value cannot hold is refused as the memory it would need.
    if (oTaille > STRMEM_MAX_UNITS || clBin.nSetSize(static_cast<int>(oTaille), 0) != 0) {
        if (pclError != nullptr) pclError->SetErrorNoMemory();
        return 0;
    }
    // With nothrow new, an allocation failure becomes user error 12 rather than an exception.
    std::unique_ptr<unsigned char[]> pbyBloc(new (std::nothrow) unsigned char[TAILLE_BLOC_FICHIER]);
    if (!pbyBloc) {
        if (pclError != nullptr) {
            _CXErrorModule39 clErr;
            clErr.SetUserError(&gstMyModuleInfo39, 12);
            CNAError::g_AddDebugInfo(&clErr, CNAError::FILE_VARIANT, 0);
            pclError->AddError(NA_ERRORTYPE_GENERAL, &clErr, nullptr);
        }
        return 0;
    }
    // The pieces fill the buffer sized to the file: a file that grew meanwhile stops there, one
    // that shrank gives what was read.
    const int nTaille = static_cast<int>(oTaille);
    int nLu = 0;
    while (nLu < nTaille) {
        uint32_t nPiece = 0;
        // Each read asks for a full block. A read failure returns at once, leaving the value
        // untouched.
        if (!clFile.bRead(pbyBloc.get(), TAILLE_BLOC_FICHIER, &nPiece)) {
            AddErreurFichier(pclError, pszPath, clFile);
            return 0;
        }
        // A zero-byte read is end of file.
        if (nPiece == 0) break;
        // Only what still fits is copied. For example, with nTaille 20000, the first piece copies
        // 16384 bytes, the second copies 3616 of its 16384, and the loop ends.
        const int nCopie = static_cast<int>(nPiece) < nTaille - nLu ? static_cast<int>(nPiece) : nTaille - nLu;
        memcpy(clBin.pbyGetBuffer() + nLu, pbyBloc.get(), static_cast<size_t>(nCopie));
        nLu += nCopie;
    }
    clFile.Close();
    // A file that shrank gets its buffer cut to the bytes actually read.
    if (nLu < nTaille) clBin.Tronque(nLu);
    // Binary takes the whole CVQBIN, while text takes the nLu bytes as an 8-bit string.
    if (bBinary) {
        pclValue->__SetType(VQTYPE_BIN, 0);
        pclValue->pclGetValeur()->SetValue(&clBin);
    } else {
        pclValue->__SetType(VQTYPE_DSTRA, 0);
        pclValue->pclGetValeur()->SetValue(clBin.pbyGet(), static_cast<unsigned long>(nLu));
    }
    // Clearing the flags makes the loaded value non-NULL, even from an empty file.
    pclValue->ClearFlags(VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
    return 1;
}
