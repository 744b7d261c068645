// The PostgreSQL data access: counts without a browse on a table, and the sequences of automatic
// identifiers.
#include "pgsql/PSQLDataAccess.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cwchar>

#include "core/TStringConcatAW.h"
#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAError.h"
#include "native/model/NAColumn.h"
#include "variant/Any.h"

namespace {

// The wide-text value type of the literal writer.
constexpr unsigned short VQ_PSTRW = 110;

// An identifier between double quotes, each quote inside doubled: whatever the catalogue holds,
// the name stays one identifier.
void _AddQuoted(CTString* pclOut, const CTString& clName) {
    pclOut->Add(L'"');
    const wchar_t* psz = clName.pszGet();
    for (; psz != nullptr && *psz != 0; psz++) {
        if (*psz == L'"') pclOut->Add(L'"');
        pclOut->Add(*psz);
    }
    pclOut->Add(L'"');
}

}  // namespace

int CPSQLDataAccess::bNbEnrNeedParse(int* pbNeeded, const wchar_t* pszItem) {
    if (bSourceIsQuery()) return CNADataAccess::bNbEnrNeedParse(pbNeeded, pszItem);
    if (pbNeeded != nullptr) *pbNeeded = 0;
    return 1;
}

int CPSQLDataAccess::_bGetSequenceParts(CTString* pclSchema, CTString* pclSequence, CNAColumn* pclColumn,
                                        CTString* pclTableOut) {
    if (pclColumn == nullptr || m_pclCnx == nullptr) return 0;
    // The table as the server names it, without the quotes the SQL writers put around it.
    const wchar_t* pszSource = pclColumn->pszGetSourceName();
    const wchar_t* pszTable = pszSource != nullptr && pszSource[0] != 0 ? pszSource : pszGetPhysicalName();
    if (pszTable == nullptr || pszTable[0] == 0) pszTable = pszGetDBTableName();
    CTString clDataBase, clTable;
    m_pclCnx->DecomposeTableName(&clDataBase, pclSchema, &clTable, pszTable);
    m_pclCnx->UnFormatItemName(pclSchema->pszGet(), pclSchema);
    m_pclCnx->UnFormatItemName(clTable.pszGet(), &clTable);
    if (pclTableOut != nullptr) pclTableOut->Set(clTable.pszGet());
    pclSequence->Set(clTable.pszGet());
    pclSequence->Add(L"_");
    pclSequence->Add(pclColumn->pszGetOriginalName());
    pclSequence->Add(L"_seq");
    return 1;
}

int CPSQLDataAccess::_bGetSequenceName(CTString* pclName, CNAColumn* pclColumn) {
    CTString clSchema, clSequence;
    if (!_bGetSequenceParts(&clSchema, &clSequence, pclColumn)) return 0;
    pclName->Vide();
    if (clSchema.nTaille() != 0) {
        pclName->Set(clSchema.pszGet());
        pclName->Add(L".");
    }
    pclName->Add(clSequence.pszGet());
    return 1;
}

int CPSQLDataAccess::_bStringLiteral(CTString* pclOut, const wchar_t* pszText) {
    CTStringConcatAW clLiteral(m_pclCnx->nGetClientCodePage(), m_pclCnx->nGetCodePage());
    if (pszText == nullptr) pszText = L"";
    if (!m_pclCnx->_bEscapeString(m_pclError, &clLiteral, VQ_PSTRW,
                                  reinterpret_cast<unsigned char*>(const_cast<wchar_t*>(pszText)),
                                  static_cast<unsigned long>(wcslen(pszText) * sizeof(wchar_t))))
        return 0;
    pclOut->Set(clLiteral.pszGetW());
    return 1;
}

int CPSQLDataAccess::_bGetOwnedSequence(CTString* pclName, const CTString& clSchema, const CTString& clTable,
                                        CNAColumn* pclColumn) {
    CTString clQualified;
    if (clSchema.nTaille() != 0) {
        _AddQuoted(&clQualified, clSchema);
        clQualified.Add(L".");
    }
    _AddQuoted(&clQualified, clTable);
    CTString clTableLiteral, clColumnLiteral;
    if (!_bStringLiteral(&clTableLiteral, clQualified.pszGet()) ||
        !_bStringLiteral(&clColumnLiteral, pclColumn->pszGetOriginalName()))
        return 0;
    CTString clQuery(L"SELECT pg_get_serial_sequence(");
    clQuery.Add(clTableLiteral.pszGet());
    clQuery.Add(L", ");
    clQuery.Add(clColumnLiteral.pszGet());
    clQuery.Add(L")");
    // A failure here is not the caller's: the name built from the table's stands in.
    CNAError clQuiet;
    clQuiet.AddRef();
    CTString clValue;
    const int bRead = m_pclCnx->bGetRequestedValueString(&clQuiet, &clValue, 0, clQuery.pszGet());
    if (!bRead || clValue.nTaille() == 0) return 0;
    pclName->Set(clValue.pszGet());
    return 1;
}

int CPSQLDataAccess::_bGetSequenceNameEscaped(CTString* pclName, CNAColumn* pclColumn) {
    CTString clSchema, clSequence, clTable;
    if (!_bGetSequenceParts(&clSchema, &clSequence, pclColumn, &clTable)) return 0;
    // The sequence the server ties to the column (a serial's, or an identity column's own), named
    // as the server writes it; the name made from the table's when the server knows of none.
    if (_bGetOwnedSequence(pclName, clSchema, clTable, pclColumn)) return 1;
    pclName->Vide();
    if (clSchema.nTaille() != 0) {
        _AddQuoted(pclName, clSchema);
        pclName->Add(L".");
    }
    _AddQuoted(pclName, clSequence);
    return 1;
}

int64_t CPSQLDataAccess::_nGetSequenceCurrentVal(CNAColumn* pclColumn) {
    CTString clName;
    if (!_bGetSequenceNameEscaped(&clName, pclColumn)) return -1;
    // The written name goes to the server as a string literal, so a quote of the name cannot end
    // the literal.
    CTString clLiteral;
    if (!_bStringLiteral(&clLiteral, clName.pszGet())) return -1;
    CTString clQuery(L"SELECT CURRVAL(");
    clQuery.Add(clLiteral.pszGet());
    clQuery.Add(L")");
    CAny clValue;
    if (!m_pclCnx->bGetRequestedValue(m_pclError, &clValue, 0, clQuery.pszGet())) return -1;
    if (clValue.bIsNull() || clValue.__nCastTo(VQTYPE_I8, nullptr, 0) != 0 || clValue.bIsNull()) return -1;
    long llValue = -1;
    if (clValue.nGetINT_64(&llValue) != 0) return -1;
    return llValue;
}

int CPSQLDataAccess::_bGetQueryRestartSequenceIdAuto(CTString* pclText, CNAColumn* pclColumn, long nValue) {
    CTString clName, clLiteral;
    if (pclText == nullptr || nValue == LONG_MIN || !_bGetSequenceNameEscaped(&clName, pclColumn) ||
        !_bStringLiteral(&clLiteral, clName.pszGet()))
        return 0;
    // The sequence is moved by nextval alone, until it has given nValue - 1 or more: every value
    // nextval gives is given once, whoever else asks the sequence at the same time, where a value
    // set by setval is handed out again to a session whose nextval came between the reading of
    // where the sequence stood and the setting. nextval is also what a user with USAGE on the
    // sequence may call. It never moves back, and gives at most SEQUENCE_STEPS_MAX values.
    wchar_t szBound[64];
    swprintf(szBound, sizeof(szBound) / sizeof(szBound[0]), L"%" PRId64 L" AND n < %d",
             static_cast<int64_t>(nValue) - 1, SEQUENCE_STEPS_MAX);
    pclText->Set(L"WITH RECURSIVE kx_step(v, n) AS (SELECT nextval(");
    pclText->Add(clLiteral.pszGet());
    pclText->Add(L"), 1 UNION ALL SELECT nextval(");
    pclText->Add(clLiteral.pszGet());
    pclText->Add(L"), n + 1 FROM kx_step WHERE v < ");
    pclText->Add(szBound);
    pclText->Add(L") SELECT max(v) FROM kx_step");
    return 1;
}

int CPSQLDataAccess::_nMoveSequencePast(CNAColumn* pclColumn, int64_t llValue) {
    CTString clName, clLiteral;
    if (m_pclCnx == nullptr || !_bGetSequenceNameEscaped(&clName, pclColumn) ||
        !_bStringLiteral(&clLiteral, clName.pszGet()))
        return 0;
    // A server before 10 keeps no catalogue of its sequences: the text alone moves it, by one value
    // at least.
    if (m_pclCnx->nGetServerMajorVersion() < 10) return CNADataAccess::_nMoveSequencePast(pclColumn, llValue);
    // Where the sequence stands: its step, its end, its start and the last value it gave (none
    // before the first).
    CTString clQuery(
        L"SELECT seqincrement || ' ' || seqmax || ' ' || seqstart || ' ' || "
        L"COALESCE(pg_sequence_last_value(seqrelid)::text, '-') FROM pg_sequence WHERE seqrelid = ");
    clQuery.Add(clLiteral.pszGet());
    clQuery.Add(L"::regclass");
    CTString clState;
    if (!m_pclCnx->bGetRequestedValueString(m_pclError, &clState, 0, clQuery.pszGet())) return 0;
    long long llIncrement = 0, llMax = 0, llStart = 0, llLast = 0;
    const int nRead = clState.pszGet() != nullptr
                          ? swscanf(clState.pszGet(), L"%lld %lld %lld %lld", &llIncrement, &llMax, &llStart, &llLast)
                          : 0;
    if (nRead < 3) return 0;
    // A descending sequence, or an identifier beyond the sequence's end, is never given.
    if (llIncrement <= 0 || llValue > llMax) return 1;
    int64_t llNext = llStart;
    if (nRead == 4) {
        // Given its last value already: it gives nothing any more.
        if (llLast > llMax - llIncrement) return 1;
        llNext = llLast + llIncrement;
    }
    // Only forward, and only when the sequence would give the identifier.
    if (llNext > llValue) return 1;
    // llValue >= llNext: their difference is exact in 64 bits without a sign.
    const uint64_t nGap = static_cast<uint64_t>(llValue) - static_cast<uint64_t>(llNext);
    if (nGap / static_cast<uint64_t>(llIncrement) >= static_cast<uint64_t>(SEQUENCE_STEPS_MAX)) return -1;
    CTString clStep;
    if (!_bGetQueryRestartSequenceIdAuto(&clStep, pclColumn, static_cast<long>(llValue) + 1)) return 0;
    CTString clReached;
    if (!m_pclCnx->bGetRequestedValueString(m_pclError, &clReached, 0, clStep.pszGet())) return 0;
    return clReached.pszGet() != nullptr && wcstoll(clReached.pszGet(), nullptr, 10) >= llValue ? 1 : -1;
}

int CPSQLDataAccess::bRowLocatorAvailable() {
    if (m_nRowLocator != -1) return m_nRowLocator;
    if (bSourceIsQuery() || m_pclCnx == nullptr) return 0;
    CTString clLiteral;
    if (!_bStringLiteral(&clLiteral, pszGetDBTableName())) return 0;
    CTString clQuery(L"SELECT relkind FROM pg_class WHERE oid = to_regclass(");
    clQuery.Add(clLiteral.pszGet());
    clQuery.Add(L")");
    // Not knowing is not the caller's failure: the row is then designated by its values.
    CNAError clQuiet;
    clQuiet.AddRef();
    CTString clKind;
    if (!m_pclCnx->bGetRequestedValueString(&clQuiet, &clKind, 0, clQuery.pszGet())) return 0;
    m_nRowLocator = clKind.pszGet() != nullptr && wcscmp(clKind.pszGet(), L"r") == 0 ? 1 : 0;
    return m_nRowLocator;
}

int CPSQLDataAccess::bHasChildTables() {
    if (m_nChildTables != -1) return m_nChildTables;
    if (bSourceIsQuery() || m_pclCnx == nullptr) return 0;
    CTString clLiteral;
    if (!_bStringLiteral(&clLiteral, pszGetDBTableName())) return 0;
    // A partitioned table's unique keys hold across its partitions (the server checks them on the
    // whole table, the partition key among their columns): its partitions are no such tables.
    CTString clQuery(L"SELECT count(*) FROM pg_inherits WHERE inhparent = to_regclass(");
    clQuery.Add(clLiteral.pszGet());
    clQuery.Add(L") AND (SELECT relkind FROM pg_class WHERE oid = inhparent) <> 'p'");
    // Not knowing is not the caller's failure: the table's keys are then taken as they are.
    CNAError clQuiet;
    clQuiet.AddRef();
    CTString clCount;
    if (!m_pclCnx->bGetRequestedValueString(&clQuiet, &clCount, 0, clQuery.pszGet())) return 0;
    m_nChildTables = clCount.pszGet() != nullptr && clCount.pszGet()[0] != 0 && wcscmp(clCount.pszGet(), L"0") != 0;
    return m_nChildTables;
}

int CPSQLDataAccess::bPrefixSeekNeedsBounds(CNAColumn* pclColumn) {
    if (bSourceIsQuery() || m_pclCnx == nullptr || pclColumn == nullptr || pclColumn->pszGetOriginalName() == nullptr)
        return 0;
    const std::wstring wsColumn(pclColumn->pszGetOriginalName());
    const auto it = m_mapPrefixBounds.find(wsColumn);
    if (it != m_mapPrefixBounds.end()) return it->second;
    CTString clTable, clColumn;
    if (!_bStringLiteral(&clTable, pszGetDBTableName()) || !_bStringLiteral(&clColumn, wsColumn.c_str())) return 0;
    // The database's own collation: its provider is told from the server of version 15 on.
    const wchar_t* pszDatabaseNotC =
        m_pclCnx->nGetServerMajorVersion() >= 15
            ? L"(SELECT datlocprovider <> 'c' OR datcollate NOT IN ('C','POSIX') FROM pg_database WHERE datname = "
              L"current_database())"
            : L"(SELECT datcollate NOT IN ('C','POSIX') FROM pg_database WHERE datname = current_database())";
    CTString clQuery(L"SELECT coalesce((SELECT CASE WHEN a.attcollation = 100 THEN ");
    clQuery.Add(pszDatabaseNotC);
    clQuery.Add(
        L" ELSE (SELECT collprovider <> 'c' OR coalesce(collcollate NOT IN ('C','POSIX'), true) FROM "
        L"pg_collation WHERE oid = a.attcollation) END AND EXISTS (SELECT 1 FROM pg_index i JOIN pg_opclass o "
        L"ON o.oid = i.indclass[0] WHERE i.indrelid = a.attrelid AND i.indkey[0] = a.attnum AND i.indpred IS "
        L"NULL AND o.opcname IN ('text_pattern_ops','varchar_pattern_ops','bpchar_pattern_ops')) FROM "
        L"pg_attribute a WHERE a.attrelid = to_regclass(");
    clQuery.Add(clTable.pszGet());
    clQuery.Add(L") AND a.attname = ");
    clQuery.Add(clColumn.pszGet());
    clQuery.Add(L"), false)::int");
    // Not knowing is not the caller's failure: the prefix is then sought as it always was.
    CNAError clQuiet;
    clQuiet.AddRef();
    CTString clAnswer;
    const int bAnswered = m_pclCnx->bGetRequestedValueString(&clQuiet, &clAnswer, 0, clQuery.pszGet());
    const int bNeeds = bAnswered && clAnswer.pszGet() != nullptr && wcscmp(clAnswer.pszGet(), L"1") == 0 ? 1 : 0;
    if (bAnswered) m_mapPrefixBounds[wsColumn] = bNeeds;
    return bNeeds;
}

int CPSQLDataAccess::_bUpdateIdAutoAfterInsertFailure(CNAColumn* pclColumn) {
    const int64_t llValue = _nGetSequenceCurrentVal(pclColumn);
    if (llValue == -1) return 0;
    CAny clValue;
    clValue.SetI8(static_cast<long>(llValue));
    return pclColumn->bSetValue(&clValue, 0);
}
