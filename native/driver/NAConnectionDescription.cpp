// CNAConnectionDescription: construction from the host's description (options cut out of the
// extended information, the connection string), the texts it works out on demand, the client
// library check, and the SQL dialect of each server kind.
#include "native/driver/NAConnectionDescription.h"

#include <cwchar>
#include <vector>

#include "core/CharsetTable.h"
#include "core/STRCompare.h"
#include "core/StringParameter.h"
#include "native/driver/NAError.h"
#include "platform/DiskFile.h"
#include "platform/WinProcess.h"

unsigned CNAConnectionDescription::m_gnCnxGenerator = 0;
CTString CNAConnectionDescription::m_csClientLibrary;
CTString CNAConnectionDescription::m_csClientVersion;
int CNAConnectionDescription::m_nClientVersionMajor = 0;
int CNAConnectionDescription::m_nClientVersionMinor = 0;
int CNAConnectionDescription::m_nClientVersionRevision = 0;

namespace {

// Site of the client library check in this unit's debug lines.
constexpr int SITE_CLIENT_LIBRARY = 17;

// The host's texts may be absent; the connection string writes those as "NULL".
const wchar_t* _pszOrNULL(const wchar_t* psz) {
    // _BuildConnectionString uses this so that an absent host text still shows up in the string: a
    // missing password gives ";password=NULL" rather than ";password=".
    return psz != nullptr ? psz : L"NULL";
}

// Null and "" count alike, so an option given with an empty value is treated as not given.
bool _bEmpty(const wchar_t* psz) {
    return psz == nullptr || *psz == 0;
}

// The file name of a path (after its last '/' or '\').
CTString _clFileName(const wchar_t* pszPath) {
    // Both buffers hold the whole path plus its terminator, because neither the directory nor the
    // name can be longer than the path. For example, "/opt/lib/a.so" gives "a.so".
    size_t n = wcslen(pszPath);
    std::vector<wchar_t> aDirectory(n + 1), aName(n + 1);
    CDiskFile::__SplitPath(pszPath, aDirectory.data(), aName.data());
    return CTString(aName.data());
}

// Either separator counts. A wanted library written as a bare file name is matched on file name
// alone, while one written with a directory must match the whole loaded path.
bool _bHasDirectory(const wchar_t* pszPath) {
    return wcschr(pszPath, L'/') != nullptr || wcschr(pszPath, L'\\') != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------- lifecycle

CNAConnectionDescription::CNAConnectionDescription(const wchar_t* pszIdentification,
                                                   INAConnectionDescription* piHostDescription)
    : m_nCnxNumber(++m_gnCnxGenerator), m_piHostDescription(piHostDescription) {
    // The reference is taken before any other call on the host description and is given back last
    // in the destructor, so the description lives as long as this object.
    m_piHostDescription->ExternalAddRef();
    // The code page is read once, from the string layer's current charset at construction; later
    // charset changes do not reach this connection.
    _InitCodePageFromVQ();
    m_csIdentification.Set(pszIdentification);
    // The string is built before m_csExtendedInfo is filled and before _ReadOptions cuts anything
    // out, so it keeps the extended information exactly as the host gave it.
    _BuildConnectionString();
    m_csExtendedInfo.Set(m_piHostDescription->pszGetExtendedInfo());
    // This must follow the Set above, because the options are read from m_csExtendedInfo and cut
    // out of it.
    _ReadOptions();
}

CNAConnectionDescription::~CNAConnectionDescription() {
    // The host reference is released last, after the transactions and the type map that belong to
    // this connection.
    _CloseTransactions();
    _ReleaseMapConvertType();
    m_piHostDescription->nExternalRelease();
}

void CNAConnectionDescription::_InitCodePageFromVQ() {
    m_nCodePage = dwGetCodePageFromCharset(STR_nGetCurrentChangeCharset());
}

// Keys come in a fixed order and every missing text becomes NULL. A provider "P" with nothing else
// gives "Provider=P;ExtendedInformation=NULL;Data source=NULL;user id=NULL;password=NULL". The
// password is written as the host gave it.
void CNAConnectionDescription::_BuildConnectionString() {
    INAConnectionDescription* pi = m_piHostDescription;
    m_clConnectionString.Add(L"Provider=");
    m_clConnectionString.Add(_pszOrNULL(pi->pszGetProvider()));
    m_clConnectionString.Add(L";ExtendedInformation=");
    m_clConnectionString.Add(_pszOrNULL(pi->pszGetExtendedInfo()));
    m_clConnectionString.Add(L";Data source=");
    m_clConnectionString.Add(_pszOrNULL(pi->pszGetDataBase()));
    m_clConnectionString.Add(L";user id=");
    m_clConnectionString.Add(_pszOrNULL(pi->pszGetUserName()));
    m_clConnectionString.Add(L";password=");
    m_clConnectionString.Add(_pszOrNULL(pi->pszGetPassword()));
}

// Every option is cut out of the extended information as it is read, so that none of them
// reaches the server with the parameters the PostgreSQL connection passes on.
void CNAConnectionDescription::_ReadOptions() {
    // One buffer is shared by every lookup. Each bNumber call overwrites it, so its value must be
    // used right after the test that filled it.
    CTString clValue;
    // A number counts only when its key is there with a value; digits are read from the start of
    // the value, so "30s" is 30 and a value without digits 0.
    auto bNumber = [&](const wchar_t* pszKey) {
        // bCut is 1, so the key is removed from the extended information even when its value is
        // empty and the test fails.
        return _bGetExtendedParameter(&clValue, pszKey, 1) != 0 && clValue.nTaille() != 0;
    };

    // When the option is absent or empty, the host's own timeout is used.
    if (bNumber(L"KX Connection Timeout"))
        m_nConnectionTimeout = static_cast<int>(wcstol(clValue.pszGet(), nullptr, 10));
    else
        m_nConnectionTimeout = m_piHostDescription->nGetConnectionTimeout();

    if (bNumber(L"KX Command Timeout"))
        m_nCommandTimeout = static_cast<int>(wcstol(clValue.pszGet(), nullptr, 10));
    else
        m_nCommandTimeout = m_piHostDescription->nGetCommandTimeout();

    // Without this option the lock timeout keeps its default of -1; the host is not asked.
    if (bNumber(L"KX Lock Timeout")) m_nLockTimeout = static_cast<int>(wcstol(clValue.pszGet(), nullptr, 10));

    // The host is asked for its cache size only when its description version is above 3; otherwise
    // the default of -2 stays.
    if (bNumber(L"KX Cache Size"))
        m_llCacheSize = wcstoll(clValue.pszGet(), nullptr, 10);
    else if (m_piHostDescription->nGetVersion() > 3)
        m_llCacheSize = m_piHostDescription->llGetCacheSize();

    // The value is found through bNumber but compared as text, ignoring case. Any other text, "30"
    // for instance, gives CURSORLOCATION_DEFAULT.
    if (bNumber(L"KX Cursor Location")) {
        if (clValue.bEstEgalI(L"SERVER"))
            m_eCursorLocation = CURSORLOCATION_SERVER;
        else if (clValue.bEstEgalI(L"CLIENT"))
            m_eCursorLocation = CURSORLOCATION_CLIENT;
        else
            m_eCursorLocation = CURSORLOCATION_DEFAULT;
    } else {
        // Bit 1 is tested before bit 2, so options 3 give CURSORLOCATION_SERVER.
        long lOptions = m_piHostDescription->lGetCursorOptions();
        if (lOptions & 1)
            m_eCursorLocation = CURSORLOCATION_SERVER;
        else if (lOptions & 2)
            m_eCursorLocation = CURSORLOCATION_CLIENT;
        else
            m_eCursorLocation = CURSORLOCATION_DEFAULT;
    }

    // "0", or a value without leading digits, turns Unicode support off. Without the option the
    // field keeps its default of 1.
    if (bNumber(L"KX Unicode Support"))
        m_bUnicodeSupport = static_cast<unsigned>(wcstol(clValue.pszGet(), nullptr, 10));

    // Texts are stored found or not: an absent key leaves an empty text.
    const struct {
        const wchar_t* pszKey;
        CTString* pclField;
    } tabTexts[] = {
        {L"KX RECORD LOCK", &m_csRecordLockHint},
        {L"KX CLIENT VERSION", &m_csWantedClientVersion},
        {L"KX CLIENT LIBRARY", &m_csWantedClientLibrary},
        {L"Application Name", &m_csApplicationName},
        {L"SSL Mode", &m_csSSLMode},
        {L"SSL Key", &m_csSSLKey},
        {L"SSL Cert", &m_csSSLCert},
        {L"SSL CA", &m_csSSLCA},
        {L"SSL CAPath", &m_csSSLCAPath},
        {L"SSL Cipher", &m_csSSLCipher},
    };
    for (const auto& stText : tabTexts) _bGetExtendedParameter(stText.pclField, stText.pszKey, 1);
}

// The answer says only whether the key was present; a present key with an empty value still
// answers 1.
int CNAConnectionDescription::_bGetExtendedParameter(CTString* pclOut, const wchar_t* pszKey, int bCut) {
    int bFound = 0;
    CStringParameter::s_bGetParameterValue(pclOut, &bFound, &m_csExtendedInfo, pszKey, bCut);
    return bFound;
}

// ---------------------------------------------------------------------------------- texts

const wchar_t* CNAConnectionDescription::pszGetConnectionName() const {
    // When the host gives no connection record, null is passed on.
    const stNAConnectionInfo* pstInfo = m_piHostDescription->pclGetConnectionInfo();
    return pstInfo != nullptr ? pstInfo->pszName : nullptr;
}

// Only a non-empty result is cached. While nothing is found, every call searches again: "Initial
// Catalog" in the extended information, then in the provider text, then the host's default
// database.
const wchar_t* CNAConnectionDescription::pszGetDefaultDataBaseEx() {
    if (m_csDefaultDataBase.nTaille() != 0) return m_csDefaultDataBase.pszGet();
    CTString clValue;
    // bCut is 0, so the key stays in the extended information, unlike the options cut out by
    // _ReadOptions.
    _bGetExtendedParameter(&clValue, L"Initial Catalog", 0);
    if (clValue.nTaille() == 0) {
        const wchar_t* pszProvider = m_piHostDescription->pszGetProvider();
        if (!_bEmpty(pszProvider)) {
            CTString clProvider(pszProvider);
            int bFound = 0;
            // The provider text is searched in a copy, so the host's text is left as it is.
            CStringParameter::s_bGetParameterValue(&clValue, &bFound, &clProvider, L"Initial Catalog", 0);
        }
    }
    if (clValue.nTaille() == 0) clValue.Set(m_piHostDescription->pszGetDefaultDataBase());
    // Transfert moves the found text into the cache; clValue is not used after this.
    m_csDefaultDataBase.Transfert(clValue);
    const wchar_t* psz = m_csDefaultDataBase.pszGet();
    // A null text, when even the host gives no default database, is returned as "".
    return psz != nullptr ? psz : L"";
}

const wchar_t* CNAConnectionDescription::pszGetApplicationName() {
    // The running program's name is asked for only when no "Application Name" option was read. A
    // fixed name is used when that fails too, and the filled field serves every later call.
    if (m_csApplicationName.nTaille() == 0 && !g_bGetExeName(&m_csApplicationName))
        m_csApplicationName.Set(L"Orlanto Velmar");
    return m_csApplicationName.pszGet();
}

const wchar_t* CNAConnectionDescription::pszGetNoLockHint() {
    const wchar_t* psz = m_csRecordLockHint.pszGet();
    return psz != nullptr ? psz : L"";
}

// Values outside the three known locations, 3 for instance, give "Unknown".
const wchar_t* CNAConnectionDescription::s_pszGetCursorLocation(unsigned eLocation) {
    switch (eLocation) {
        case CURSORLOCATION_DEFAULT:
            return L"Default";
        case CURSORLOCATION_CLIENT:
            return L"Client";
        case CURSORLOCATION_SERVER:
            return L"Server";
        default:
            return L"Unknown";
    }
}

// ---------------------------------------------------------------------------------- client library

int CNAConnectionDescription::_bCheckClientLibraryWanted(CNAError* pclError) {
    const wchar_t* pszWanted = m_csWantedClientLibrary.pszGet();
    // The check passes when no library is wanted, or when the wanted text equals the loaded path,
    // ignoring case.
    if (_bEmpty(pszWanted) || m_csClientLibrary.bEstEgalI(pszWanted)) return 1;
    // A bare wanted name is compared with the file name of the loaded path: "a.so" passes against
    // "/opt/lib/a.so", but "/lib/a.so" fails against it. This test is skipped while no library is
    // loaded.
    if (!_bHasDirectory(pszWanted) && m_csClientLibrary.nTaille() != 0 &&
        _clFileName(m_csClientLibrary.pszGet()).bEstEgalI(pszWanted))
        return 1;
    // With a null error the check still fails, only without a message. The message names the
    // loaded library ("" when none) and the wanted one.
    if (pclError != nullptr) {
        const wchar_t* pszLoaded = m_csClientLibrary.pszGet();
        pclError->AddError(NA_ERRORTYPE_GENERAL, CNAError::FILE_CONNECTION, SITE_CLIENT_LIBRARY, this, 74u,
                           L"PostgreSQL", pszLoaded != nullptr ? pszLoaded : L"", pszWanted);
    }
    return 0;
}

void CNAConnectionDescription::AddInfoNative(CNAError* pclError) {
    // A null error adds nothing.
    if (pclError != nullptr) AddInfoNativeXError(static_cast<_CXErrorModule39*>(pclError->pclGetXError()));
}

// ---------------------------------------------------------------------------------- dialect

namespace {

// One answer per server kind 1 to 13; every other kind (0 included) takes the last value.
struct stByKind {
    // Entry k-1 holds the answer for kind k.
    int anKind[13];
    int nOther;

    // Kind 0, which is m_eDataSource until a derived class sets it, and every kind above 13 take
    // nOther. For example, s_stLimitOrTop gives anKind[5] = 1 for kind 6 and gives 0 for kind 14.
    int nGet(unsigned nKind) const { return nKind >= 1 && nKind <= 13 ? anKind[nKind - 1] : nOther; }
};

//                                          1     2     3   4    5   6   7  8  9  10 11 12 13
constexpr stByKind s_stSubQuery{{1, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1}, 0};
constexpr stByKind s_stLimitOrTop{{1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 0};
constexpr stByKind s_stTreat0000Date{{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0};
// -1 means no limit. Kind 2 gives 8000 and kind 6 gives -1.
constexpr stByKind s_stVarCharMax{{4000, 8000, -1, -1, 255, -1, -1, -1, -1, -1, -1, -1, -1}, -1};
constexpr stByKind s_stNVarCharMax{{2000, 4000, -1, -1, 255, -1, -1, -1, -1, -1, -1, -1, -1}, -1};

constexpr unsigned KIND_1 = 1;
constexpr unsigned KIND_4 = 4;
constexpr unsigned KIND_5 = 5;

}  // namespace

int CNAConnectionDescription::bSupportSubQuery() const {
    return s_stSubQuery.nGet(m_eDataSource);
}
int CNAConnectionDescription::bSupportLimitOrTop() const {
    return s_stLimitOrTop.nGet(m_eDataSource);
}
// Only kind 2 answers 1.
int CNAConnectionDescription::bTreat0000DateAsNULL() {
    return s_stTreat0000Date.nGet(m_eDataSource);
}
int CNAConnectionDescription::nGetVarCharMaxLen() const {
    return s_stVarCharMax.nGet(m_eDataSource);
}
int CNAConnectionDescription::nGetNVarCharMaxLen() const {
    return s_stNVarCharMax.nGet(m_eDataSource);
}
int CNAConnectionDescription::nGetOrderByMaxExpressionNbr() {
    // Kind 4 limits ORDER BY to 31 expressions; every other kind gets the largest int.
    return m_eDataSource == KIND_4 ? 31 : 0x7FFFFFFF;
}

const wchar_t* CNAConnectionDescription::pszGetVarCharType() const {
    return m_eDataSource == KIND_1 ? L"VARCHAR2" : L"VARCHAR";
}
const wchar_t* CNAConnectionDescription::pszGetNVarCharType() const {
    return m_eDataSource == KIND_1 ? L"NVARCHAR2" : L"NVARCHAR";
}
const wchar_t* CNAConnectionDescription::pszGetCLOBType() const {
    // For kind 5, a server major version of 4 or more gives LONGTEXT. Lower versions, including
    // the -1 kept until the version is read, give LONGBLOB.
    if (m_eDataSource == KIND_5) return m_nServerMajor >= 4 ? L"LONGTEXT" : L"LONGBLOB";
    return L"CLOB";
}
const wchar_t* CNAConnectionDescription::pszGetNCLOBType() const {
    if (m_eDataSource == KIND_5) return m_nServerMajor >= 4 ? L"LONGTEXT CHARACTER SET ucs2" : L"LONGBLOB";
    return L"NCLOB";
}

// The base knows no native type names: it answers 0 and leaves pclOut untouched.
int CNAConnectionDescription::bDBTypeToString(CTString*, int) {
    return 0;
}
int CNAConnectionDescription::bDBTypeUnkwnownByDB(int) {
    return 0;
}

// The server's own connection reads its errors and classifies them; the base has no server.
int CNAConnectionDescription::bInitError(CNAError*, unsigned, unsigned) {
    return 0;
}
eNA_ERRORTYPE CNAConnectionDescription::eGetNAErrorType(unsigned) {
    return NA_ERRORTYPE_GENERAL;
}
