// The PostgreSQL types that SQL generation treats apart, by their codes.
#include "native/model/NAServerTypes.h"

#include "native/model/NAItemDescription.h"

namespace {

// Classifies PostgreSQL type codes for SQL generation. Each function is a standalone test or
// lookup on one code, with no shared state and no call order. NA_bServerTypeOrders builds on
// NA_bServerTypeComparedAsText, so json and xml are refused in one place. The two money lookups
// give the cast for reading and for writing. NA_nItemCharacters turns a described item's byte slot
// back into characters.
constexpr unsigned OID_NAME = 19;
constexpr unsigned OID_XID = 28;
constexpr unsigned OID_CID = 29;
constexpr unsigned OID_POINT = 600;
constexpr unsigned OID_LSEG = 601;
constexpr unsigned OID_PATH = 602;
constexpr unsigned OID_BOX = 603;
constexpr unsigned OID_POLYGON = 604;
constexpr unsigned OID_LINE = 628;
constexpr unsigned OID_CIRCLE = 718;
constexpr unsigned OID_BYTEA = 17;
constexpr unsigned OID_TEXT = 25;
constexpr unsigned OID_JSON = 114;
constexpr unsigned OID_XML = 142;
constexpr unsigned OID_XML_ARRAY = 143;
constexpr unsigned OID_JSON_ARRAY = 199;
constexpr unsigned OID_MONEY = 790;
constexpr unsigned OID_BPCHAR = 1042;
constexpr unsigned OID_VARCHAR = 1043;
constexpr unsigned OID_TIME = 1083;
constexpr unsigned OID_TIMESTAMP = 1114;
constexpr unsigned OID_TIMESTAMPTZ = 1184;
constexpr unsigned OID_TIMETZ = 1266;
constexpr unsigned OID_BIT = 1560;
constexpr unsigned OID_VARBIT = 1562;
constexpr unsigned OID_INTERVAL = 1186;
constexpr unsigned OID_JSONB = 3802;

}  // namespace

bool NA_bServerTypeIsText(unsigned nServerType) {
    switch (nServerType) {
        case 0:
        case OID_NAME:
        case OID_TEXT:
        case OID_BPCHAR:
        case OID_VARCHAR:
            return true;
        default:
            return false;
    }
}

bool NA_bServerTypeComparedAsText(unsigned nServerType) {
    return nServerType == OID_JSON || nServerType == OID_XML || nServerType == OID_JSON_ARRAY ||
           nServerType == OID_XML_ARRAY;
}

const wchar_t* NA_pszServerTypeReadAs(unsigned nServerType) {
    // Paired with NA_pszServerTypeWrittenAs: a money column is selected as numeric and its
    // literals are cast to money. Every other code gets null from both.
    return nServerType == OID_MONEY ? L"numeric" : nullptr;
}

const wchar_t* NA_pszServerTypeWrittenAs(unsigned nServerType) {
    return nServerType == OID_MONEY ? L"money" : nullptr;
}

bool NA_bServerTypeFinerThanHost(unsigned nServerType) {
    return nServerType == OID_TIMESTAMP || nServerType == OID_TIMESTAMPTZ || nServerType == OID_TIME ||
           nServerType == OID_TIMETZ;
}

// Only timestamptz counts here; timetz also carries a zone but is not an instant by this test.
bool NA_bServerTypeIsInstant(unsigned nServerType) {
    return nServerType == OID_TIMESTAMPTZ;
}

bool NA_bServerTypeOrders(unsigned nServerType) {
    switch (nServerType) {
        case OID_XID:
        case OID_CID:
        case OID_POINT:
        case OID_LSEG:
        case OID_PATH:
        case OID_BOX:
        case OID_POLYGON:
        case OID_LINE:
        case OID_CIRCLE:
            return false;
        default:
            // Codes outside the list order unless they are compared as text: json (114) gives
            // false here, while jsonb (3802) is not in that set and gives true.
            return !NA_bServerTypeComparedAsText(nServerType);
    }
}

bool NA_bServerMemoTypeOrders(unsigned nServerType) {
    switch (nServerType) {
        case OID_TEXT:
        case OID_VARCHAR:
        case OID_BPCHAR:
        case OID_BYTEA:
        case OID_BIT:
        case OID_VARBIT:
        case OID_INTERVAL:
        case OID_JSONB:
            return true;
        default:
            return false;
    }
}

unsigned NA_nItemCharacters(const INAItemDescription* piItem) {
    // A null item holds 0 characters.
    if (piItem == nullptr) return 0;
    const auto* pclItem = dynamic_cast<const CNAItemDescription*>(piItem);
    // Only the driver's own item description carries a server code; any other item gets code 0 and
    // so falls to its logical size.
    const unsigned nCode = pclItem != nullptr ? pclItem->nGetDBTypeCode() : 0;
    // A Unicode char(n) or varchar(n) slot is 4n + 4 bytes, so a 44-byte slot gives (44 - 4) / 4 =
    // 10 characters. Slots under 8 bytes (n below 1) fall to the logical size.
    if (piItem->eNAGetItemType() == NA_IT_UNICODE && (nCode == OID_BPCHAR || nCode == OID_VARCHAR) &&
        piItem->nGetItemSize() >= 8)
        return (piItem->nGetItemSize() - 4) / 4;
    return piItem->nGetLogicalSize(0);
}
