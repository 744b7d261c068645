// Large values through the driver library loaded as the host loads it (kxhost's host side on the
// emulated host): a text of a few megabytes (ASCII with quotes, backslashes and characters of two,
// three and four bytes of UTF-8), with the server reading backslashes in literals as escapes and
// without, and bytes of the same size holding every byte value, each added, modified and read
// back. What the server stores is compared with the server's md5() of the same value written by
// the test with a parameter; what the host reads, with the value itself. The benchmark
// bench/LargeValue_bench.cpp runs the same at 50 MB against psql.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "native/model/NAYFRecord.h"
#include "tests/support/PgSession.h"
#include "tests/support/ServerTables.h"
#include "tools/kxhost/DriverHost.h"
#include "variant/Any.h"

namespace {

constexpr size_t VALUE_BYTES = 2 << 20;

// The text of n bytes of UTF-8, variant 0 or 1: they differ in their first character only.
std::string sText(size_t n, int nVariant) {
    static const char* const s_apszOther[] = {"'", "\\", "''", "\\'", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    std::mt19937 clRandom(58);
    std::string s(1, nVariant == 0 ? 'A' : 'B');
    while (s.size() < n) {
        const unsigned u = clRandom();
        for (unsigned k = 0; k < 1 + u % 20 && s.size() < n; k++)
            s += "abcdefghij KLMNOPQRST 0123456789"[(u >> k) % 32];
        const char* pszOther = s_apszOther[(u >> 24) % 7];
        if (s.size() + strlen(pszOther) <= n) s += pszOther;
    }
    return s;
}

// n bytes with every byte value, variant 0 or 1: they differ in their first byte only, so that the
// two have the same length.
std::string sBytes(size_t n, int nVariant) {
    std::mt19937 clRandom(59);
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = static_cast<char>(i < 512 ? i : clRandom());
    s[0] = static_cast<char>(nVariant == 0 ? 0x00 : 0xFF);
    return s;
}

struct stKind {
    const char* pszName;
    const char* pszColumn;
    bool bText;
    const char* pszOptions;  // PGOPTIONS of the driver's session
};

// The kind's name in the names of the tests.
void PrintTo(const stKind& st, std::ostream* pos) {
    *pos << st.pszName;
}

class LargeValueRoundTripTest : public testing::TestWithParam<stKind> {
protected:
    void SetUp() override {
        KX_REQUIRE_PG_SERVER();
        m_pclServer = std::make_unique<pgtest::CPgSession>();
        ASSERT_TRUE(m_pclServer->bOpen()) << m_pclServer->sError();
        // A table of the test's own: the tests of this program run side by side.
        m_sTable = std::string("kx_large_") + GetParam().pszName;
        pgtest::CreateTable(*m_pclServer, m_sTable, "id serial PRIMARY KEY, txt text, bin bytea");
        // The reference rows 1001 and 1002: the two variants, written with a parameter.
        for (int v = 0; v < 2; v++) InsertReference(1001 + v, sValue(v));
    }
    void TearDown() override {
        if (m_pclServer != nullptr && m_pclServer->bOpen()) m_pclServer->Run("DROP TABLE IF EXISTS " + m_sTable);
        unsetenv("PGOPTIONS");
    }

    std::string sValue(int nVariant) const {
        return GetParam().bText ? sText(VALUE_BYTES, nVariant) : sBytes(VALUE_BYTES, nVariant);
    }
    void InsertReference(long nId, const std::string& sVal) {
        const pgtest::CLibpq& pq = m_pclServer->Libpq();
        const std::string sSQL =
            "INSERT INTO " + m_sTable + " (id, " + GetParam().pszColumn + ") VALUES (" + std::to_string(nId) + ", $1)";
        const char* apsz[1] = {sVal.data()};
        const int anLength[1] = {static_cast<int>(sVal.size())};
        const int anFormat[1] = {GetParam().bText ? 0 : 1};
        PGresult* pResult =
            pq.pfnExecParams(m_pclServer->pConn(), sSQL.c_str(), 1, nullptr, apsz, anLength, anFormat, 0);
        ASSERT_EQ(pq.pfnResultStatus(pResult), PGRES_COMMAND_OK) << pq.pfnErrorMessage(m_pclServer->pConn());
        pq.pfnClear(pResult);
    }
    std::string sMd5(long nId) {
        return m_pclServer->sValue(std::string("SELECT md5(") + GetParam().pszColumn + ") FROM " + m_sTable +
                                   " WHERE id = " + std::to_string(nId));
    }

    std::unique_ptr<pgtest::CPgSession> m_pclServer;
    std::string m_sTable;
};

// The driver's session on the test's table, as the host holds it.
class CHost {
public:
    CHost(const std::string& sTable, const char* pszColumn) {
        std::string sError;
        m_bOk = m_clHost.bLoad(KX_DRIVER_LIBRARY, &sError) && m_clHost.bSetConnection("", {}, &sError);
        std::wstring wsError;
        if (m_bOk) m_pst = m_clHost.pstTable(g_wsFromUtf8(sTable), &wsError);
        m_bOk = m_bOk && m_pst != nullptr;
        m_sError = sError + g_sToUtf8(wsError);
        for (size_t n = 0; m_bOk && n < m_pst->apiItems.size(); n++)
            if (g_sToUtf8(m_pst->apiItems[n]->pszGetName()) == pszColumn) m_nItem = n;
    }
    bool bOk() const { return m_bOk && m_nItem != SIZE_MAX; }
    std::string sError() { return m_pst != nullptr ? g_sToUtf8(m_clHost.wsTableError(m_pst)) : m_sError; }
    INATable* pi() { return m_pst->piTable; }
    INAContext* piContext() { return CDriverHost::s_piGetContext(m_pst); }
    unsigned nMemo() const { return static_cast<unsigned>(m_pst->anMemo[m_nItem]); }

    // The host's write of the record: the memo given, the others NULL on an add.
    bool bWrite(bool bAdd, const CAny& clValue) {
        CNAYFRecord* pclRecord = nullptr;
        if (!pi()->bGetRecord(piContext(), &pclRecord) || pclRecord == nullptr) return false;
        if (bAdd)
            for (size_t n = 0; n < m_pst->apiItems.size(); n++)
                if (m_pst->anMemo[n] < 0) pclRecord->vSetItemValueDefined(m_pst->apiItems[n], 0, 0);
        if (!pi()->bSetRecord(piContext(), pclRecord)) return false;
        for (size_t n = 0; bAdd && n < m_pst->apiItems.size(); n++) {
            if (m_pst->anMemo[n] < 0 || n == m_nItem) continue;
            CAny clNull;
            clNull.__SetType(m_pst->apiItems[n]->pclGetDefaultValue(0)->nGetTypeCode(), 0);
            clNull.SetNull(1);
            if (!pi()->bSetBLOB(piContext(), static_cast<unsigned>(m_pst->anMemo[n]), &clNull)) return false;
        }
        if (!pi()->bSetBLOB(piContext(), nMemo(), &clValue)) return false;
        return bAdd ? pi()->bHAjoute(piContext(), 0, static_cast<eNA_LOCKTYPE>(0)) != 0
                    : pi()->bHModifie(piContext(), 0, 0, static_cast<eNA_LOCKTYPE>(0)) != 0;
    }
    bool bSeek(long nId) {
        CAny clId;
        clId.SetI4(static_cast<int>(nId));
        eNA_LOCKTYPE eLockOut{};
        int bFound = 0, bInside = 0;
        return pi()->bHRecherche(piContext(), L"id", &clId, 0, 1, static_cast<eNA_LOCKTYPE>(0), &eLockOut, 1, 0) &&
               pi()->bEvalHTrouve(piContext(), L"id", &bFound, &bInside) && bFound;
    }
    CDriverHost m_clHost;
    stHostTable* m_pst = nullptr;
    size_t m_nItem = SIZE_MAX;
    bool m_bOk = false;
    std::string m_sError;
};

// The value as the host holds it: wide text, or binary.
CAny clHostValue(bool bText, const std::string& s) {
    CAny cl;
    if (bText) {
        const std::wstring ws = g_wsFromUtf8(s);
        cl.__SetType(VQTYPE_DSTRW, 0);
        cl.pclGetValeur()->SetValue(ws.data(), static_cast<unsigned long>(ws.size() * sizeof(wchar_t)));
        cl.ClearFlags(VQTYPE_FLAG_NULL);
    } else {
        cl.SetBIN(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    }
    return cl;
}

// The value's text (UTF-8) or bytes; "<NULL>" or "<type n>" for anything else.
std::string sHeld(const CAny& cl) {
    if (cl.bIsNull()) return "<NULL>";
    if (cl.nGetTypeCode() == VQTYPE_DSTRW) {
        const wchar_t* psz = nullptr;
        unsigned long n = 0;
        cl.pclGetValeur()->nGetPCWSTR(&psz);
        cl.pclGetValeur()->nGetSTRLEN(&n);
        return g_sToUtf8(std::wstring(psz, n));
    }
    if (cl.nGetTypeCode() == VQTYPE_BIN) {
        void* p = nullptr;
        unsigned long n = 0;
        cl.pclGetValeur()->nGetDataAdr(&p);
        cl.pclGetValeur()->nGetUtilDataSize(&n);
        return std::string(static_cast<const char*>(p), n);
    }
    return "<type " + std::to_string(cl.nGetTypeCode()) + ">";
}

// Where a value's text or bytes lie: the same place for two values sharing one buffer.
const void* pWhere(const CAny& cl) {
    void* p = nullptr;
    cl.pclGetValeur()->nGetDataAdr(&p);
    return p;
}

TEST_P(LargeValueRoundTripTest, AddModifyAndReadKeepEveryByte) {
    const stKind& st = GetParam();
    if (st.pszOptions != nullptr) setenv("PGOPTIONS", st.pszOptions, 1);
    const std::string asValue[2] = {sValue(0), sValue(1)};
    long nId = -1;
    {
        CHost clHost(m_sTable, st.pszColumn);
        ASSERT_TRUE(clHost.bOk()) << clHost.sError();
        const CAny clFirst = clHostValue(st.bText, asValue[0]);
        ASSERT_TRUE(clHost.bWrite(true, clFirst)) << clHost.sError();
        nId = atol(m_pclServer->sValue("SELECT max(id) FROM " + m_sTable + " WHERE id < 1000").c_str());
        ASSERT_GT(nId, 0);
        EXPECT_EQ(sMd5(nId), sMd5(1001)) << "added";
        // The record holds the value the server stored, which is the host's: read back, it was
        // kept rather than copied.
        CAny clRecord;
        ASSERT_TRUE(clHost.pi()->bGetBLOB(clHost.piContext(), clHost.nMemo(), &clRecord)) << clHost.sError();
        EXPECT_EQ(sHeld(clRecord), asValue[0]);
        EXPECT_EQ(pWhere(clRecord), pWhere(clFirst));

        // The modify of the record just read, to the other variant: same length, another first
        // character or byte.
        ASSERT_TRUE(clHost.bSeek(nId)) << clHost.sError();
        const CAny clSecond = clHostValue(st.bText, asValue[1]);
        ASSERT_TRUE(clHost.bWrite(false, clSecond)) << clHost.sError();
        EXPECT_EQ(sMd5(nId), sMd5(1002)) << "modified";
    }
    // Read by another session.
    CHost clReader(m_sTable, st.pszColumn);
    ASSERT_TRUE(clReader.bOk()) << clReader.sError();
    for (long nRow : {nId, 1001L}) {
        SCOPED_TRACE(nRow);
        ASSERT_TRUE(clReader.bSeek(nRow)) << clReader.sError();
        CAny clRead;
        ASSERT_TRUE(clReader.pi()->bGetBLOB(clReader.piContext(), clReader.nMemo(), &clRead)) << clReader.sError();
        EXPECT_EQ(sHeld(clRead), asValue[nRow == nId ? 1 : 0]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, LargeValueRoundTripTest,
    testing::Values(stKind{"text", "txt", true, nullptr},
                    stKind{"text_backslash_escapes", "txt", true, "-c standard_conforming_strings=off"},
                    stKind{"bytes", "bin", false, nullptr},
                    stKind{"bytes_backslash_escapes", "bin", false, "-c standard_conforming_strings=off"}),
    [](const testing::TestParamInfo<stKind>& st) { return std::string(st.param.pszName); });

}  // namespace

// ---------------------------------------------------------------------------------- either side of the edge

// Characters of one, two, three and four bytes of UTF-8, quotes and backslashes.
std::wstring wsMixed(size_t nChars) {
    static const wchar_t s_sz[] = L"ab'c\\d \u00e9\u20ac\U0001F600\"x";
    std::wstring ws;
    ws.reserve(nChars);
    for (size_t i = 0; i < nChars; i++) ws += s_sz[i % (sizeof(s_sz) / sizeof(s_sz[0]) - 1)];
    return ws;
}

// What the server logged since the mark: its size at the mark, then the lines written after it.
class CLogSince {
public:
    CLogSince() : m_sPath(getenv("KX_PG_STATEMENT_LOG") != nullptr ? getenv("KX_PG_STATEMENT_LOG") : "") { Mark(); }
    bool bKnown() const { return !m_sPath.empty(); }
    void Mark() { m_nAt = nSize(); }
    std::string sRead() const {
        std::string s;
        FILE* pf = fopen(m_sPath.c_str(), "rb");
        if (pf == nullptr) return s;
        fseek(pf, static_cast<long>(m_nAt), SEEK_SET);
        char sz[65536];
        size_t n;
        while ((n = fread(sz, 1, sizeof(sz), pf)) > 0) s.append(sz, n);
        fclose(pf);
        return s;
    }

private:
    size_t nSize() const {
        FILE* pf = fopen(m_sPath.c_str(), "rb");
        if (pf == nullptr) return 0;
        fseek(pf, 0, SEEK_END);
        const long n = ftell(pf);
        fclose(pf);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    std::string m_sPath;
    size_t m_nAt = 0;
};

// The server's answer to sSQL, which compares with $1 given as text or bytes.
std::string sServerCompares(pgtest::CPgSession* pclServer, const std::string& sSQL, const std::string& sValue,
                            bool bText) {
    const pgtest::CLibpq& pq = pclServer->Libpq();
    const char* apsz[1] = {sValue.data()};
    const int anLength[1] = {static_cast<int>(sValue.size())};
    const int anFormat[1] = {bText ? 0 : 1};
    PGresult* pResult = pq.pfnExecParams(pclServer->pConn(), sSQL.c_str(), 1, nullptr, apsz, anLength, anFormat, 0);
    std::string s = pq.pfnResultStatus(pResult) == PGRES_TUPLES_OK && pq.pfnNtuples(pResult) == 1
                        ? pq.pfnGetvalue(pResult, 0, 0)
                        : std::string("error: ") + pq.pfnErrorMessage(pclServer->pConn());
    pq.pfnClear(pResult);
    return s;
}

// A memo of a write from 64 KiB of the host's bytes on (16,384 wide characters, 65,536 bytes)
// travels beside the statement's text, a smaller one inside it as a literal: on either side of
// that edge every character and byte is stored, into text, json and bytea columns, and what a
// trigger made of the value comes back into the host's record. Checked by the server itself: its
// comparison with the same value given as a parameter, and its log of how each write came.
TEST(LargeValueApartTest, EitherSideOfTheEdgeStoresTheValue) {
    KX_REQUIRE_PG_SERVER();
    pgtest::CPgSession clServer;
    ASSERT_TRUE(clServer.bOpen()) << clServer.sError();
    const std::string sTable = "kx_large_apart";
    pgtest::CreateTable(clServer, sTable, "id serial PRIMARY KEY, txt text, js json, bin bytea, marked text");
    clServer.Run(
        "CREATE OR REPLACE FUNCTION kx_large_apart_mark() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN NEW.marked := NEW.marked || '!'; RETURN NEW; END$$");
    clServer.Run("CREATE TRIGGER kx_large_apart_mark BEFORE INSERT OR UPDATE ON " + sTable +
                 " FOR EACH ROW EXECUTE FUNCTION kx_large_apart_mark()");
    CLogSince clLog;
    struct stCase {
        const char* pszColumn;
        bool bText;
        size_t nUnits;  // wide characters of a text, bytes
        bool bApart;
    };
    const stCase astCases[] = {
        {"txt", true, 16383, false},  {"txt", true, 16384, true},  {"js", true, 20000, true},
        {"bin", false, 65535, false}, {"bin", false, 65536, true}, {"marked", true, 20000, true},
    };
    for (const stCase& st : astCases) {
        SCOPED_TRACE(std::string(st.pszColumn) + " " + std::to_string(st.nUnits));
        std::string sValue;
        if (!st.bText) {
            sValue = sBytes(st.nUnits, 0);
        } else if (std::string(st.pszColumn) == "js") {
            sValue = "{\"k\": \"" + std::string(st.nUnits, 'j') + "\"}";
        } else {
            sValue = g_sToUtf8(wsMixed(st.nUnits));
        }
        CHost clHost(sTable, st.pszColumn);
        ASSERT_TRUE(clHost.bOk()) << clHost.sError();
        clLog.Mark();
        ASSERT_TRUE(clHost.bWrite(true, clHostValue(st.bText, sValue))) << clHost.sError();
        const std::string sLogged = clLog.sRead();
        if (clLog.bKnown()) {
            const std::string sInsert = "INSERT INTO \"" + sTable + "\"";
            EXPECT_EQ(sLogged.find("execute <unnamed>: " + sInsert) != std::string::npos, st.bApart);
            EXPECT_EQ(sLogged.find("statement: " + sInsert) != std::string::npos, !st.bApart);
        }
        const bool bMarked = std::string(st.pszColumn) == "marked";
        const std::string sStored = bMarked ? sValue + "!" : sValue;
        const std::string sSQL = std::string("SELECT ") + st.pszColumn + (st.bText ? "::text" : "") + " = $1 FROM " +
                                 sTable + " WHERE id = (SELECT max(id) FROM " + sTable + ")";
        EXPECT_EQ(sServerCompares(&clServer, sSQL, sStored, st.bText), "t");
        // The host's record holds the row as stored, the trigger's mark included.
        CAny clRecord;
        ASSERT_TRUE(clHost.pi()->bGetBLOB(clHost.piContext(), clHost.nMemo(), &clRecord)) << clHost.sError();
        EXPECT_TRUE(sHeld(clRecord) == sStored) << "the record holds another value";
    }
    clServer.Run("DROP TABLE IF EXISTS " + sTable);
    clServer.Run("DROP FUNCTION IF EXISTS kx_large_apart_mark()");
}

// A keyless row is designated by its locator, which the RETURNING after the values sent apart
// gives: the row added with a large memo is modified with another, and only it.
TEST(LargeValueApartTest, AKeylessRowWithALargeMemoIsModifiedInPlace) {
    KX_REQUIRE_PG_SERVER();
    pgtest::CPgSession clServer;
    ASSERT_TRUE(clServer.bOpen()) << clServer.sError();
    const std::string sTable = "kx_large_apart_keyless";
    pgtest::CreateTable(clServer, sTable, "id int, txt text",
                        "INSERT INTO " + sTable + " VALUES (1, 'twin'), (1, 'twin')");
    const std::string asValue[2] = {g_sToUtf8(wsMixed(40000)), g_sToUtf8(L"2" + wsMixed(50000))};
    {
        CHost clHost(sTable, "txt");
        ASSERT_TRUE(clHost.bOk()) << clHost.sError();
        ASSERT_TRUE(clHost.bWrite(true, clHostValue(true, asValue[0]))) << clHost.sError();
        ASSERT_TRUE(clHost.bWrite(false, clHostValue(true, asValue[1]))) << clHost.sError();
    }
    EXPECT_EQ(clServer.sValue("SELECT count(*) FROM " + sTable + " WHERE txt = 'twin'"), "2");
    EXPECT_EQ(clServer.sValue("SELECT count(*) FROM " + sTable), "3");
    EXPECT_EQ(sServerCompares(&clServer, "SELECT txt = $1 FROM " + sTable + " WHERE txt <> 'twin'", asValue[1], true),
              "t");
    clServer.Run("DROP TABLE IF EXISTS " + sTable);
}

// ---------------------------------------------------------------------------------- types read from text

namespace {

// A column of a type whose input is not text, and a value of it of n characters (ASCII), variant 0
// or 1 differing in one character. Where the type writes its own text of a value (jsonb, an array,
// a range), the value is not in that form: the record must hold the server's.
struct stTyped {
    const char* pszName;
    const char* pszType;
    std::string (*pfnValue)(size_t n, int nVariant);
};

void PrintTo(const stTyped& st, std::ostream* pos) {
    *pos << st.pszName;
}

std::string sPadded(const std::string& sHead, size_t n, char c, const std::string& sTail) {
    return sHead + std::string(n - sHead.size() - sTail.size(), c) + sTail;
}

const stTyped s_astTyped[] = {
    {"xml", "xml", [](size_t n, int v) { return sPadded(v == 0 ? "<a>" : "<b>", n, 'x', v == 0 ? "</a>" : "</b>"); }},
    {"json", "json", [](size_t n, int v) { return sPadded(v == 0 ? "{\"k\":\"" : "{\"m\":\"", n, 'j', "\"}"); }},
    {"jsonb", "jsonb", [](size_t n, int v) { return sPadded(v == 0 ? "{\"k\":\"" : "{\"m\":\"", n, 'j', "\"}"); }},
    {"array", "int4[]",
     [](size_t n, int v) {
         std::string s = v == 0 ? "{1" : "{2";
         while (s.size() + 3 < n) s += ", 1";
         return sPadded(s, n, ' ', "}");
     }},
    {"range", "int4range", [](size_t n, int v) { return sPadded(v == 0 ? "[1," : "[2,", n, ' ', "9]"); }},
    {"domain", "kx_large_typed_doc",
     [](size_t n, int v) { return sPadded(v == 0 ? "{\"k\":\"a" : "{\"k\":\"b", n, 'd', "\"}"); }},
    {"citext", "citext", [](size_t n, int v) { return sPadded(v == 0 ? "Ab" : "aB", n, 'C', "d"); }},
};

class LargeTypedValueTest : public testing::TestWithParam<stTyped> {};

}  // namespace

// A value of a type whose input is not text is written on add and on modify at any length: inside
// the statement's text (16,383 characters) and beside it (16,384 and a million), where it travels
// as a placeholder the server must type as the column's type. What the server stores is what it
// makes of the same text given to the type by a parameter; what the record holds, the server's text
// of it.
TEST_P(LargeTypedValueTest, WrittenAtEveryLength) {
    KX_REQUIRE_PG_SERVER();
    const stTyped& st = GetParam();
    pgtest::UnderLock("kx_large_typed_doc", [](pgtest::CPgSession& clServer) {
        clServer.Run("CREATE EXTENSION IF NOT EXISTS citext");
        if (clServer.sValue("SELECT count(*) FROM pg_type WHERE typname = 'kx_large_typed_doc'") == "0")
            clServer.Run("CREATE DOMAIN kx_large_typed_doc AS jsonb CHECK (VALUE ? 'k')");
    });
    pgtest::CPgSession clServer;
    ASSERT_TRUE(clServer.bOpen()) << clServer.sError();
    const std::string sTable = std::string("kx_large_typed_") + st.pszName;
    pgtest::CreateTable(clServer, sTable, std::string("id serial PRIMARY KEY, doc ") + st.pszType);
    // The server's own reading of the text as the type, and its text of the value stored.
    auto sStoredAsGiven = [&](long nId, const std::string& sValue) {
        return sServerCompares(&clServer,
                               "SELECT doc::text IS NOT DISTINCT FROM ($1::" + std::string(st.pszType) +
                                   ")::text FROM " + sTable + " WHERE id = " + std::to_string(nId),
                               sValue, true);
    };
    CHost clHost(sTable, "doc");
    ASSERT_TRUE(clHost.bOk()) << clHost.sError();
    for (size_t nChars : {size_t{16383}, size_t{16384}, size_t{1000000}}) {
        SCOPED_TRACE(nChars);
        const std::string asValue[2] = {st.pfnValue(nChars, 0), st.pfnValue(nChars, 1)};
        ASSERT_EQ(asValue[0].size(), nChars);
        ASSERT_EQ(asValue[1].size(), nChars);
        for (int nVariant : {0, 1}) {
            const bool bAdd = nVariant == 0;
            SCOPED_TRACE(bAdd ? "add" : "modify");
            const long nId = atol(clServer.sValue("SELECT coalesce(max(id), 0) FROM " + sTable).c_str());
            if (!bAdd) {
                ASSERT_TRUE(clHost.bSeek(nId)) << clHost.sError();
            }
            ASSERT_TRUE(clHost.bWrite(bAdd, clHostValue(true, asValue[nVariant]))) << clHost.sError();
            const long nWritten = bAdd ? atol(clServer.sValue("SELECT max(id) FROM " + sTable).c_str()) : nId;
            EXPECT_EQ(sStoredAsGiven(nWritten, asValue[nVariant]), "t");
            CAny clRecord;
            ASSERT_TRUE(clHost.pi()->bGetBLOB(clHost.piContext(), clHost.nMemo(), &clRecord)) << clHost.sError();
            EXPECT_TRUE(sHeld(clRecord) ==
                        clServer.sValue("SELECT doc::text FROM " + sTable + " WHERE id = " + std::to_string(nWritten)))
                << "the record holds another value than the server's";
        }
    }
    clServer.Run("DROP TABLE IF EXISTS " + sTable);
}

INSTANTIATE_TEST_SUITE_P(Types, LargeTypedValueTest, testing::ValuesIn(s_astTyped),
                         [](const testing::TestParamInfo<stTyped>& st) { return std::string(st.param.pszName); });
