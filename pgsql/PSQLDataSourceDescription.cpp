// The PostgreSQL table description: the catalogue queries of a table's columns and indexes, and
// their readers.
#include "pgsql/PSQLDataSourceDescription.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "core/TStringConcatAW.h"
#include "core/XYString.h"
#include "core/XYStringConcat.h"
#include "native/driver/NADriver.h"
#include "native/driver/NAError.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NAItemDescription.h"
#include "pgsql/NAStatementSQL.h"
#include "pgsql/PSQLConnection.h"
#include "variant/Any.h"

const wchar_t* const CPSQLDataSourceDescription::s_pszShowColumnsStart =
    L"SELECT       pg_attribute.attname, pg_attribute.atttypid, pg_attribute.attlen, "
    L"pg_attribute.attndims, pg_attribute.atttypmod, pg_attribute.attnotnull, pg_attribute.atthasdef, "
    L"pg_attribute.attnum,      real_type.typtype as real_typtype, real_type.typnotnull as "
    L"domain_typnotnull, CASE WHEN real_type.typndims > 0 then real_type.typelem ELSE "
    L"real_type.typbasetype END as base_typid,       pg_get_expr(pg_attrdef.adbin, pg_class.oid) as "
    L"default, pg_attribute.attidentity, pg_attribute.attgenerated, format_type(CASE WHEN real_type.typtype = 'd' THEN "
    L"real_type.typbasetype ELSE pg_attribute.atttypid END, NULL) as type_name FROM       pg_class JOIN pg_namespace "
    L"ON (pg_class.relnamespace = pg_namespace.oid) \t  "
    L"JOIN pg_attribute ON (pg_attribute.attrelid = pg_class.oid)       LEFT JOIN pg_type as "
    L"real_type ON(real_type.oid=pg_attribute.atttypid)       LEFT JOIN pg_attrdef  ON (pg_class.oid "
    L"= pg_attrdef.adrelid AND pg_attribute.attnum=pg_attrdef.adnum) WHERE ";

const wchar_t* const CPSQLDataSourceDescription::s_pszShowColumnsEnd =
    L" AND (pg_class.relkind='r' OR pg_class.relkind='v' OR pg_class.relkind='p' OR pg_class.relkind='m') AND "
    L"pg_attribute.attnum>0 AND "
    L"pg_attribute.attisdropped=false ORDER BY pg_attribute.attnum";

const wchar_t* const CPSQLDataSourceDescription::s_pszShowIndexStart =
    L"SELECT pg_class2.relname AS IndexName, pg_index.indisunique, pg_index.indisprimary, "
    L"pg_index.indnatts, pg_index.indkey, pg_index.indpred IS NOT NULL AS partial FROM pg_index LEFT JOIN "
    L"pg_class AS pg_class1 ON "
    L"(pg_index.indrelid = pg_class1.oid) LEFT JOIN pg_class AS pg_class2 ON (pg_index.indexrelid = "
    L"pg_class2.oid) LEFT JOIN pg_namespace ON (pg_class1.relnamespace = pg_namespace.oid) WHERE ";

namespace {

// A relation found whose columns cannot be read as a table's: user errors and their sites.
constexpr unsigned USER_ERROR_NO_ITEM = 1;
constexpr unsigned USER_ERROR_NOT_A_TABLE = 85;
constexpr int SITE_NO_COLUMN = 4;
constexpr int SITE_NOT_A_TABLE = 5;

// The wide-text value type, in which names are written as literals.
constexpr unsigned short VQ_PSTRW = 110;
constexpr int OID_NUMERIC = 1700;

// Columns of the columns query.
enum : unsigned {
    COL_ATTNAME = 0,
    COL_ATTTYPID = 1,
    COL_ATTNDIMS = 3,
    COL_ATTTYPMOD = 4,
    COL_ATTNOTNULL = 5,
    COL_ATTHASDEF = 6,
    COL_ATTNUM = 7,
    COL_REAL_TYPTYPE = 8,
    COL_DOMAIN_TYPNOTNULL = 9,
    COL_BASE_TYPID = 10,
    COL_DEFAULT = 11,
    COL_ATTIDENTITY = 12,
    COL_ATTGENERATED = 13,
    COL_TYPE_NAME = 14,
};

// Columns of the index query.
enum : unsigned {
    COL_INDEXNAME = 0,
    COL_INDISUNIQUE = 1,
    COL_INDISPRIMARY = 2,
    COL_INDNATTS = 3,
    COL_INDKEY = 4,
    COL_PARTIAL = 5,
};

// A converter and an item made by the process's driver object (null without one).
CNAConvertVariant* _pclAllocVariant(CNAError* pclError, CNAConnectionDescription* pclCnx) {
    return CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocVariant(pclError, pclCnx) : nullptr;
}
CNAItemDescription* _pclAllocItem() {
    return CNADriver::s_pclDriver != nullptr ? CNADriver::s_pclDriver->pclAllocItemDescription() : nullptr;
}

// A text converter and an integer converter from the driver object, each with one reference.
class CConverters {
public:
    CConverters(CNAError* pclError, CNAConnectionDescription* pclCnx)
        : m_pclText(_pclAllocVariant(pclError, pclCnx)), m_pclInteger(_pclAllocVariant(pclError, pclCnx)) {
        if (m_pclText != nullptr) {
            m_pclText->AddRef();
            m_pclText->InitTypeVariantAny(VQTYPE_DSTRW, 0);
        }
        if (m_pclInteger != nullptr) {
            m_pclInteger->AddRef();
            m_pclInteger->InitTypeVariantAny(VQTYPE_I4, 0);
        }
        if (!bOk() && pclError != nullptr) pclError->SetErrorNoMemory(pclCnx);
    }
    ~CConverters() {
        if (m_pclText != nullptr) m_pclText->nRelease();
        if (m_pclInteger != nullptr) m_pclInteger->nRelease();
    }
    CConverters(const CConverters&) = delete;
    CConverters& operator=(const CConverters&) = delete;

    bool bOk() const { return m_pclText != nullptr && m_pclInteger != nullptr; }

    // Column n as text into pclOut (emptied for NULL); false when it cannot be read.
    bool bText(CNAStatementSQL* pclStatement, unsigned n, CTString* pclOut, bool* pbNull = nullptr) {
        pclOut->Vide();
        if (!pclStatement->bGetValue(m_pclText, n, 0)) return false;
        const CAny* pclValue = m_pclText->pclGetValue();
        if (pbNull != nullptr) *pbNull = pclValue->bIsNull() != 0;
        if (pclValue->bIsNull()) return true;
        const wchar_t* psz = nullptr;
        if (pclValue->pclGetValeur()->nGetPCWSTR(&psz) == VQERR_OK && psz != nullptr) pclOut->Set(psz);
        return true;
    }
    // Column n as a truth value (false for NULL).
    bool bTruth(CNAStatementSQL* pclStatement, unsigned n, bool* pbValue) {
        CTString clText;
        bool bNull = false;
        if (!bText(pclStatement, n, &clText, &bNull)) return false;
        *pbValue = !bNull && CNAConvertVariant::s_bTextToBool(clText.pszGet() != nullptr ? clText.pszGet() : L"");
        return true;
    }
    // Column n as a 32-bit integer (0 for NULL).
    bool bInteger(CNAStatementSQL* pclStatement, unsigned n, int* pnOut) {
        *pnOut = 0;
        if (!pclStatement->bGetValue(m_pclInteger, n, 0)) return false;
        const void* p = m_pclInteger->pGetData();
        if (!m_pclInteger->bIsNull() && p != nullptr) memcpy(pnOut, p, sizeof(int32_t));
        return true;
    }

private:
    CNAConvertVariant* m_pclText;
    CNAConvertVariant* m_pclInteger;
};

// The leading decimal number of a text (0 when it does not start with one).
int _nLeadingNumber(const wchar_t* psz) {
    return psz != nullptr ? static_cast<int>(wcstol(psz, nullptr, 10)) : 0;
}

bool _bNumericItemType(eNA_ITEMTYPE eType) {
    switch (eType) {
        case NA_IT_I2:
        case NA_IT_I1:
        case NA_IT_I4:
        case NA_IT_R4:
        case NA_IT_R8:
        case NA_IT_UI2:
        case NA_IT_UI1:
        case NA_IT_I8:
        case NA_IT_UI8:
        case NA_IT_UI4:
        case NA_IT_DECIMAL:
            return true;
        default:
            return false;
    }
}

void _SetWideText(CAny* pclOut, const wchar_t* psz, long n) {
    CXYString<wchar_t> cl;
    if (n > 0) cl.nConcat(psz, static_cast<int>(n));
    pclOut->__SetType(VQTYPE_DSTRW, 0);
    pclOut->pclGetValeur()->SetValue(&cl);
    pclOut->ClearFlags(VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
}

// The bytes of bytea's hexadecimal text (a backslash, an x, then two digits a byte) into *pclOut;
// false, *pclOut left alone, for a text of another form.
bool _bBytesOfHexa(const wchar_t* psz, long n, CAny* pclOut) {
    if (psz == nullptr || n < 2 || psz[0] != L'\\' || psz[1] != L'x' || n % 2 != 0) return false;
    auto nDigit = [](wchar_t c) {
        if (c >= L'0' && c <= L'9') return c - L'0';
        if (c >= L'a' && c <= L'f') return c - L'a' + 10;
        if (c >= L'A' && c <= L'F') return c - L'A' + 10;
        return -1;
    };
    std::string sBytes(static_cast<size_t>(n - 2) / 2, '\0');
    for (long i = 2; i < n; i += 2) {
        const int nHigh = nDigit(psz[i]), nLow = nDigit(psz[i + 1]);
        if (nHigh < 0 || nLow < 0) return false;
        sBytes[static_cast<size_t>(i - 2) / 2] = static_cast<char>(nHigh << 4 | nLow);
    }
    pclOut->SetBIN(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size());
    return true;
}

}  // namespace

bool __bEstUnNombre(const wchar_t* psz) {
    if (psz == nullptr) return true;
    while (*psz == L' ' || *psz == L'\t') psz++;
    if (*psz == L'+' || *psz == L'-') psz++;
    bool bSeparator = false;
    for (; *psz != 0; psz++) {
        if (*psz >= L'0' && *psz <= L'9') continue;
        if ((*psz == L'.' || *psz == L',') && !bSeparator) {
            bSeparator = true;
            continue;
        }
        return false;
    }
    return true;
}

CPSQLDataSourceDescription::CPSQLDataSourceDescription(CNAConnectionDescription* pclConnection, CNAError* pclError)
    : CNADataSourceDescription(pclConnection, pclError) {}

CPSQLDataSourceDescription::~CPSQLDataSourceDescription() = default;

// ---------------------------------------------------------------------------------- the table's names

bool CPSQLDataSourceDescription::_bGetTableNameAndSchema(CTString* pclSchema, CTString* pclTable) {
    auto* pclCnx = static_cast<CPSQLConnection*>(pclGetConnectionNoRef());
    CTString clSchema, clTable;
    pclCnx->DecomposeTableName(&clSchema, &clTable, pszGetDBTableName());
    pclCnx->UnFormatItemName(clTable.pszGet() != nullptr ? clTable.pszGet() : L"", pclTable);
    if (clSchema.nTaille() == 0) {
        pclSchema->Vide();
        return false;
    }
    pclCnx->UnFormatItemName(clSchema.pszGet(), pclSchema);
    return true;
}

bool CPSQLDataSourceDescription::_bGetTableNameAndSchemaCondition(const wchar_t* pszAlias,
                                                                  CXYString<wchar_t>& clCondition) {
    CNAConnectionDescription* pclCnx = pclGetConnectionNoRef();
    CTString clSchema, clTable;
    const bool bSchema = _bGetTableNameAndSchema(&clSchema, &clTable);
    auto Literal = [&](const CTString& clName, CTStringConcatAW* pclOut) {
        const wchar_t* psz = clName.pszGet() != nullptr ? clName.pszGet() : L"";
        return pclCnx->_bEscapeString(pclGetErrorNoRef(), pclOut, VQ_PSTRW,
                                      reinterpret_cast<unsigned char*>(const_cast<wchar_t*>(psz)),
                                      static_cast<unsigned long>(wcslen(psz) * sizeof(wchar_t))) != 0;
    };
    CTStringConcatAW clTableLiteral(pclCnx->nGetClientCodePage(), pclCnx->nGetCodePage());
    CTStringConcatAW clSchemaLiteral(pclCnx->nGetClientCodePage(), pclCnx->nGetCodePage());
    bool bOk = Literal(clTable, &clTableLiteral);
    if (bSchema) bOk = Literal(clSchema, &clSchemaLiteral) && bOk;

    clCondition.ReleaseDynStr();
    clCondition.nConcat(pszAlias);
    clCondition.nConcat(L".relname=");
    clCondition.nConcat(clTableLiteral.pszGetW());
    if (bSchema) {
        clCondition.nConcat(L" AND pg_namespace.nspname=");
        clCondition.nConcat(clSchemaLiteral.pszGetW());
    } else {
        const int nMajor = pclCnx->nGetServerMajorVersion();
        const int nMinor = pclCnx->nGetServerMinorVersion();
        // Tables are found along the search path since the 7.3 servers.
        if (nMajor > 7 || (nMajor == 7 && nMinor > 2)) {
            clCondition.nConcat(L" AND pg_table_is_visible(");
            clCondition.nConcat(pszAlias);
            clCondition.nConcat(L".oid)");
        }
    }
    return bOk;
}

// ---------------------------------------------------------------------------------- queries

int CPSQLDataSourceDescription::_bGetQueryShowColumns(CXYStringConcat<wchar_t>* pclQuery) {
    CXYString<wchar_t> clCondition;
    if (!_bGetTableNameAndSchemaCondition(L"pg_class", clCondition)) return 0;
    pclQuery->Vide();
    pclQuery->Add(s_pszShowColumnsStart);
    pclQuery->Add(clCondition.pszGet());
    pclQuery->Add(s_pszShowColumnsEnd);
    return 1;
}

int CPSQLDataSourceDescription::_bGetQueryShowIndex(CXYStringConcat<wchar_t>* pclQuery) {
    CXYString<wchar_t> clCondition;
    if (!_bGetTableNameAndSchemaCondition(L"pg_class1", clCondition)) return 0;
    pclQuery->Vide();
    pclQuery->Add(s_pszShowIndexStart);
    pclQuery->Add(clCondition.pszGet());
    return 1;
}

// ---------------------------------------------------------------------------------- items

namespace {

// One column of the table as the catalogue's list of columns gives it.
struct stListedColumn {
    CTString clName;
    int nType = 0;  // a domain's base type
    int nDimension = 0;
    int nModifier = 0;
    int nNumber = 0;
    bool bNotNull = false;  // the column's own NOT NULL or its domain's
    bool bHasDefault = false;
    // A numeric without a modifier declares no precision: its digits stay 0 and 0.
    int nIntegerDigits = 0;
    int nDecimalDigits = 0;
};

// The column of the list's current row: its name, type, dimension, NULL rule, number and
// digits; false when one of them cannot be read.
bool _bReadListedColumn(CConverters* pclRead, CNAStatementSQL* pclStatement, stListedColumn* pst) {
    if (!pclRead->bText(pclStatement, COL_ATTNAME, &pst->clName) ||
        !pclRead->bInteger(pclStatement, COL_ATTTYPID, &pst->nType) ||
        !pclRead->bInteger(pclStatement, COL_ATTNDIMS, &pst->nDimension) ||
        !pclRead->bInteger(pclStatement, COL_ATTTYPMOD, &pst->nModifier) ||
        !pclRead->bTruth(pclStatement, COL_ATTNOTNULL, &pst->bNotNull) ||
        !pclRead->bTruth(pclStatement, COL_ATTHASDEF, &pst->bHasDefault) ||
        !pclRead->bInteger(pclStatement, COL_ATTNUM, &pst->nNumber))
        return false;
    if (pst->nDimension == 0) pst->nDimension = 1;

    // A domain: its own NOT NULL counts, and its base type is the column's type.
    CTString clTypeKind;
    bool bKindNull = true;
    if (pclRead->bText(pclStatement, COL_REAL_TYPTYPE, &clTypeKind, &bKindNull) && !bKindNull &&
        clTypeKind.pszGet() != nullptr && clTypeKind.pszGet()[0] == L'd') {
        bool bDomainNotNull = false;
        if (pclRead->bTruth(pclStatement, COL_DOMAIN_TYPNOTNULL, &bDomainNotNull))
            pst->bNotNull = pst->bNotNull || bDomainNotNull;
        if (!pclRead->bInteger(pclStatement, COL_BASE_TYPID, &pst->nType)) return false;
    }

    if (pst->nType == OID_NUMERIC && pst->nModifier != -1) {
        pst->nDecimalDigits = (pst->nModifier & 0xFFFF) - 4;
        pst->nIntegerDigits = (pst->nModifier >> 16) - pst->nDecimalDigits;
    }
    return true;
}

// Whether the column is an identity column and whether it is generated, when the list has both;
// false when they cannot be read.
bool _bReadIdentityAndGenerated(CConverters* pclRead, CNAStatementSQL* pclStatement, bool* pbIdentity,
                                bool* pbGenerated) {
    CTString clIdentity, clGenerated;
    if (pclStatement->nGetNbColumn() > COL_ATTGENERATED &&
        (!pclRead->bText(pclStatement, COL_ATTIDENTITY, &clIdentity) ||
         !pclRead->bText(pclStatement, COL_ATTGENERATED, &clGenerated)))
        return false;
    *pbIdentity = clIdentity.nTaille() != 0;
    *pbGenerated = clGenerated.nTaille() != 0;
    return true;
}

// An integer column filled by a sequence: an automatic identifier of the integer's width.
eNA_ITEMTYPE _eAutomaticIdentifierOf(eNA_ITEMTYPE eType) {
    if (eType == NA_IT_I4) return NA_IT_IDAUTO4;
    if (eType == NA_IT_I8) return NA_IT_IDAUTO;
    return eType;
}

// The column's default as the host takes it (*pbDefault, *pclDefault): NULL for a column that
// allows it, a number, or the text of a quoted literal; one that calls nextval makes the column
// an automatic identifier (*peType) and is no default.
void _ReadListedDefault(CConverters* pclRead, CNAStatementSQL* pclStatement, bool bNotNull, eNA_ITEMTYPE* peType,
                        CAny* pclDefault, bool* pbDefault) {
    CTString clDefaultText;
    if (!pclRead->bText(pclStatement, COL_DEFAULT, &clDefaultText) || clDefaultText.nTaille() == 0) return;
    const wchar_t* psz = clDefaultText.pszGet();
    const long n = clDefaultText.nTaille();
    const wchar_t* pszLastQuote = wcsrchr(psz, L'\'');
    if (wcsncmp(psz, L"nextval('", 9) == 0) {
        *peType = _eAutomaticIdentifierOf(*peType);
    } else if (wcscmp(psz, L"<NULL>") == 0) {
        if (!bNotNull) {
            pclDefault->__SetType(VQTYPE_DSTRW, 0);
            pclDefault->SetNull(1);
            *pbDefault = true;
        }
    } else if (_bNumericItemType(*peType) && __bEstUnNombre(psz)) {
        _SetWideText(pclDefault, psz, n);
        *pbDefault = true;
    } else if (psz[0] == L'\'' && pszLastQuote != nullptr && pszLastQuote != psz) {
        // The text between the quotes, each quote written twice inside it read as one.
        CTString clText(psz + 1, static_cast<long>(pszLastQuote - psz - 1));
        clText.Remplace(L"''", L"'", 0);
        // Bytes are written in their hexadecimal form: the bytes are the default, not that text.
        // In any other form they are left to the server's default.
        if (*peType == NA_IT_MEMOBINAIRE || *peType == NA_IT_BINAIRE) {
            *pbDefault = _bBytesOfHexa(clText.pszGet(), clText.nTaille(), pclDefault);
        } else {
            _SetWideText(pclDefault, clText.pszGet(), clText.nTaille());
            *pbDefault = true;
        }
    }
}

}  // namespace

int CPSQLDataSourceDescription::_bInitItemFromQueryShowColumns(CNAStatementSQL* pclStatement) {
    auto* pclCnx = static_cast<CPSQLConnection*>(pclGetConnectionNoRef());
    CConverters clRead(pclGetErrorNoRef(), pclCnx);
    if (!clRead.bOk()) return 0;
    int bFetched = 1;
    unsigned k = 0;
    for (;; k++) {
        bFetched = pclStatement->bFetch(0);
        if (!bFetched || pclStatement->bIsEnd()) break;

        stListedColumn st;
        if (!_bReadListedColumn(&clRead, pclStatement, &st)) return 0;
        eNA_ITEMTYPE eType = NA_IT_EMPTY;
        unsigned nSize = 0;
        const int bTyped =
            pclCnx->bConvertItemType(&eType, &nSize, st.nType, st.nModifier, st.nIntegerDigits, st.nDecimalDigits);

        // An identity column is filled by its own sequence as a serial column is; a generated
        // column is computed by the server from the other columns and can never be written.
        bool bIdentity = false, bGenerated = false;
        if (!_bReadIdentityAndGenerated(&clRead, pclStatement, &bIdentity, &bGenerated)) return 0;
        if (bIdentity) eType = _eAutomaticIdentifierOf(eType);
        // The server's name of the type (of a domain's base type), which the item's database type
        // gives: "citext" is compared by its own operators, a prefix among them.
        CTString clTypeName;
        if (pclStatement->nGetNbColumn() > COL_TYPE_NAME && !clRead.bText(pclStatement, COL_TYPE_NAME, &clTypeName))
            return 0;

        CAny clDefault;
        bool bDefault = false;
        if (st.bHasDefault && !bGenerated)
            _ReadListedDefault(&clRead, pclStatement, st.bNotNull, &eType, &clDefault, &bDefault);

        if (!bTyped) return 0;
        CNAItemDescription* pclItem = _pclAllocItem();
        if (pclItem == nullptr) {
            if (pclGetErrorNoRef() != nullptr) pclGetErrorNoRef()->SetErrorNoMemory(pclCnx);
            return 0;
        }
        pclItem->AddRef();
        const wchar_t* pszName = st.clName.pszGet() != nullptr ? st.clName.pszGet() : L"";
        if (!pclItem->bInit(pszName, pszGetDBTableName(), pszName, static_cast<unsigned>(st.nDimension), nSize, eType,
                            k, -1, 0, st.nIntegerDigits, st.nDecimalDigits)) {
            pclItem->nRelease();
            return 0;
        }
        pclItem->SetPhysicalIndiceDB(st.nNumber);
        // The server's type, which decides how the column is compared and read in SQL (text
        // comparisons of types that have none of their own, money read as a number).
        pclItem->SetDBType(clTypeName.pszGet() != nullptr ? clTypeName.pszGet() : L"", static_cast<unsigned>(st.nType));
        if (st.bNotNull) pclItem->SetNullable(0);
        if (bGenerated) pclItem->SetNotUpdatable();
        if (bDefault) pclItem->SetDefaultValue(&clDefault, -1);
        _AddItem(pclItem);
        pclItem->nRelease();
    }
    if (bFetched && k == 0) return _bNoColumnExplained() ? 0 : bFetched;
    return bFetched;
}

bool CPSQLDataSourceDescription::_bNoColumnExplained() {
    CXYString<wchar_t> clCondition;
    if (!_bGetTableNameAndSchemaCondition(L"pg_class", clCondition)) return false;
    CTString clQuery(
        L"SELECT pg_class.relkind FROM pg_class JOIN pg_namespace ON (pg_class.relnamespace = "
        L"pg_namespace.oid) WHERE ");
    clQuery.Add(clCondition.pszGet());
    // Nothing to explain when the question fails: the table is then reported as not found.
    CNAError clQuiet;
    clQuiet.AddRef();
    CTString clKind;
    if (!pclGetConnectionNoRef()->bGetRequestedValueString(&clQuiet, &clKind, 0, clQuery.pszGet()) ||
        clKind.nTaille() == 0)
        return false;
    const wchar_t cKind = clKind.pszGet()[0];
    if (cKind == L'r' || cKind == L'v' || cKind == L'p' || cKind == L'm')
        _AddUserError(USER_ERROR_NO_ITEM, SITE_NO_COLUMN, pszGetLogicalName(), nullptr);
    else
        _AddUserError(USER_ERROR_NOT_A_TABLE, SITE_NOT_A_TABLE, pszGetLogicalName(), clKind.pszGet());
    return true;
}

// ---------------------------------------------------------------------------------- keys

int CPSQLDataSourceDescription::_bInitKeysFromQueryShowIndex(CNAStatementSQL* pclStatement) {
    CConverters clRead(pclGetErrorNoRef(), pclGetConnectionNoRef());
    if (!clRead.bOk()) return 0;
    int bFetched = 1;
    for (;;) {
        bFetched = pclStatement->bFetch(0);
        if (!bFetched || pclStatement->bIsEnd()) break;

        CTString clIndexName, clKeyColumns;
        bool bUnique = false, bPrimary = false, bPartial = false;
        int nColumns = 0;
        if (!clRead.bText(pclStatement, COL_INDEXNAME, &clIndexName) ||
            !clRead.bTruth(pclStatement, COL_INDISUNIQUE, &bUnique) ||
            !clRead.bTruth(pclStatement, COL_INDISPRIMARY, &bPrimary) ||
            !clRead.bInteger(pclStatement, COL_INDNATTS, &nColumns) ||
            !clRead.bText(pclStatement, COL_INDKEY, &clKeyColumns) ||
            !clRead.bTruth(pclStatement, COL_PARTIAL, &bPartial))
            return 0;
        // A partial index holds only the rows of its predicate: unique among those, it is no key
        // that every row of the table can be found and ordered by alone.
        if (bPartial) bUnique = false;
        const unsigned short wFlags = bPrimary ? KEY_PRIMARY : (bUnique ? KEY_UNIQUE : KEY_DUPLICATES);
        const wchar_t* pszKeyColumns = clKeyColumns.pszGet() != nullptr ? clKeyColumns.pszGet() : L"";

        if (nColumns == 1) {
            // An index on an expression (column 0), or on a column no item has, is no key.
            const int n = _nLeadingNumber(pszKeyColumns);
            if (n <= 0) continue;
            CNAItemDescription* pclItem = pclNAGetItemByPhysicalIndiceDB(static_cast<unsigned>(n));
            if (pclItem == nullptr) continue;
            _bSetKeyType(pclItem, wFlags);
            pclItem->nExternalRelease();
            continue;
        }

        CNAItemDescription* pclKey = _pclAllocItem();
        if (pclKey == nullptr) {
            if (pclGetErrorNoRef() != nullptr) pclGetErrorNoRef()->SetErrorNoMemory(pclGetConnectionNoRef());
            return 0;
        }
        pclKey->AddRef();
        const wchar_t* pszIndexName = clIndexName.pszGet() != nullptr ? clIndexName.pszGet() : L"";
        if (!pclKey->bInit(pszIndexName, pszGetPhysicalName(), pszIndexName, 1, 0, NA_IT_BINAIRE, nGetNumItems(),
                           static_cast<int>(nGetNumKeys()), static_cast<unsigned short>(wFlags | KEY_COMPOSED), 0, 0)) {
            pclKey->nRelease();
            return 0;
        }
        bool bExpression = false;
        bool bComplete = true;
        const wchar_t* psz = pszKeyColumns;
        while (*psz != 0) {
            while (*psz == L' ') psz++;
            if (*psz == 0) break;
            const int n = _nLeadingNumber(psz);
            while (*psz != 0 && *psz != L' ') psz++;
            if (n < 1) {
                bExpression = true;
                break;
            }
            int nPosition = -1;
            for (unsigned i = 0; i < nGetNumItems(); i++) {
                CNAItemDescription* pcl = pclGetItemNoRef(static_cast<int>(i));
                if (pcl != nullptr && pcl->nGetPhysicalIndiceDB() == n) {
                    nPosition = static_cast<int>(i);
                    break;
                }
            }
            if (nPosition < 0 || !_bAddItemComponent(pclKey, nPosition)) {
                bComplete = false;
                break;
            }
        }
        // A key over an expression is no key; one whose column cannot be found ends the reading.
        if (!bExpression && bComplete) _AddItem(pclKey);
        pclKey->nRelease();
        if (!bComplete) return 0;
    }
    return bFetched;
}
