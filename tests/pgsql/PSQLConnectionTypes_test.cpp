// What the PostgreSQL connection says of PostgreSQL: server types as item types and sizes,
// hexadecimal byte texts, binary and boolean literals, schema and table names, the dialect
// answers and the kinds of server errors.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/TStringConcatAW.h"
#include "native/model/NAItemDescription.h"
#include "native/model/NAItemType.h"
#include "tests/host/TestSupport.h"
#include "tests/pgsql/PSQLTestSupport.h"

using namespace pgtest;

namespace {

class PSQLConnectionTypesTest : public CConnectionTest {};

// ------------------------------------------------------------------------------------ server types

TEST_F(PSQLConnectionTypesTest, ServerTypesAsItemTypes) {
    const struct {
        int nOid;
        int nModifier;
        eNA_ITEMTYPE eType;
        unsigned nSize;
        eNA_ITEMTYPE eUnicodeType;  // on a Unicode connection
        unsigned nUnicodeSize;
    } tabCases[] = {
        {16, -1, NA_IT_BOOLEEN, 1, NA_IT_BOOLEEN, 1},
        {17, -1, NA_IT_MEMOBINAIRE, 8, NA_IT_MEMOBINAIRE, 8},  // bytea
        {17, 10, NA_IT_BINAIRE, 12, NA_IT_BINAIRE, 12},
        {18, -1, NA_IT_I1, 1, NA_IT_I1, 1},
        {19, -1, NA_IT_TEXTE, 64, NA_IT_UNICODE, 128},  // name
        {20, -1, NA_IT_I8, 8, NA_IT_I8, 8},
        {21, -1, NA_IT_I2, 2, NA_IT_I2, 2},
        {22, -1, NA_IT_MEMOBINAIRE, 8, NA_IT_MEMOBINAIRE, 8},
        {23, -1, NA_IT_I4, 4, NA_IT_I4, 4},
        {24, -1, NA_IT_I4, 4, NA_IT_I4, 4},
        {25, -1, NA_IT_MEMOTEXTE, 8, NA_IT_MEMOUNICODE, 8},  // text
        {26, -1, NA_IT_UI4, 4, NA_IT_UI4, 4},
        {27, -1, NA_IT_I8, 8, NA_IT_I8, 8},
        {28, -1, NA_IT_I4, 4, NA_IT_I4, 4},
        {29, -1, NA_IT_I4, 4, NA_IT_I4, 4},
        {600, -1, NA_IT_BINAIRE, 18, NA_IT_BINAIRE, 18},
        {601, -1, NA_IT_BINAIRE, 34, NA_IT_BINAIRE, 34},
        {603, -1, NA_IT_BINAIRE, 34, NA_IT_BINAIRE, 34},
        {700, -1, NA_IT_R4, 4, NA_IT_R4, 4},
        {701, -1, NA_IT_R8, 8, NA_IT_R8, 8},
        {702, -1, NA_IT_DATETIME, 8, NA_IT_DATETIME, 8},
        {703, -1, NA_IT_DATETIME, 8, NA_IT_DATETIME, 8},
        {704, -1, NA_IT_DATETIME, 8, NA_IT_DATETIME, 8},
        {790, -1, NA_IT_MONETAIRE, 10, NA_IT_MONETAIRE, 10},
        {1042, 5, NA_IT_CHAR, 1, NA_IT_UNICODE, 8},  // char(1)
        {1043, 5, NA_IT_CHAR, 1, NA_IT_UNICODE, 8},  // varchar(1)
        // Declared in characters: n of them beyond U+FFFF take 2n units of the slot, and one cut
        // to the slot still holds more than n.
        {1043, 34, NA_IT_TEXTE, 31, NA_IT_UNICODE, 124},       // varchar(30)
        {1042, 14, NA_IT_TEXTE, 11, NA_IT_UNICODE, 44},        // char(10)
        {1043, -1, NA_IT_MEMOTEXTE, 8, NA_IT_MEMOUNICODE, 8},  // varchar
        {1082, -1, NA_IT_DATE8, 9, NA_IT_DATE8, 9},
        {1083, -1, NA_IT_HEURE, 10, NA_IT_HEURE, 10},  // HHMMSSmmm and its terminator
        {1266, 3, NA_IT_HEURE, 10, NA_IT_HEURE, 10},   // timetz(3)
        {1114, -1, NA_IT_DATETIME, 8, NA_IT_DATETIME, 8},
        {1184, -1, NA_IT_DATETIME, 8, NA_IT_DATETIME, 8},
        {1186, -1, NA_IT_MEMOTEXTE, 8, NA_IT_MEMOUNICODE, 8},  // interval: the server's text
        {1560, 16, NA_IT_TEXTE, 17, NA_IT_UNICODE, 34},        // bit(16): its digits
        {1562, -1, NA_IT_MEMOTEXTE, 8, NA_IT_MEMOUNICODE, 8},
        {2202, -1, NA_IT_I4, 4, NA_IT_I4, 4},
        {2206, -1, NA_IT_I4, 4, NA_IT_I4, 4},
        {2950, -1, NA_IT_TEXTE, 37, NA_IT_UNICODE, 74},         // uuid
        {16385, -1, NA_IT_MEMOTEXTE, 8, NA_IT_MEMOUNICODE, 8},  // a type of the database's own
        {2207, -1, NA_IT_MEMOTEXTE, 8, NA_IT_MEMOUNICODE, 8},
    };
    // Both connection modes run against the same table, and the mode is set before its cases. Only
    // the 8-bit text types change between modes, for example name goes from a 64 text to a 128
    // Unicode item and text goes from a text memo to a Unicode memo.
    for (unsigned bUnicode : {0u, 1u}) {
        m_clCnx->SetServerUnicode(bUnicode);
        for (const auto& stCase : tabCases) {
            SCOPED_TRACE(std::to_string(stCase.nOid) + " (" + std::to_string(stCase.nModifier) + ")" +
                         (bUnicode ? " Unicode" : ""));
            // NA_IT_EMPTY and 12345 are values no case expects, so a call that returns 1 without
            // writing its outputs fails the checks below.
            eNA_ITEMTYPE eType = NA_IT_EMPTY;
            unsigned nSize = 12345;
            // The last two arguments are the digit counts; every type here ignores them, so 0 is
            // passed for both.
            EXPECT_EQ(m_clCnx->bConvertItemType(&eType, &nSize, stCase.nOid, stCase.nModifier, 0, 0), 1);
            EXPECT_EQ(eType, bUnicode ? stCase.eUnicodeType : stCase.eType);
            EXPECT_EQ(nSize, bUnicode ? stCase.nUnicodeSize : stCase.nSize);
        }
    }
}

// numeric takes the item model's rule for the digits its modifier declares, on any connection; a
// numeric declared without them is a decimal that keeps each value's own digits and scale (the
// host decimal's whole form), never a double.
TEST_F(PSQLConnectionTypesTest, NumericFollowsTheDecimalRule) {
    // Each case gives the integer digits and the decimals that a numeric modifier declares, from a
    // small whole number up to {1, 37}, which has one integer digit and 37 decimals.
    const struct { int nIntegerDigits, nDecimals; } tabCases[] = {{8, 2}, {4, 0}, {18, 0}, {30, 8}, {1, 37}};
    for (unsigned bUnicode : {0u, 1u}) {
        m_clCnx->SetServerUnicode(bUnicode);
        for (const auto& stCase : tabCases) {
            eNA_ITEMTYPE eExpected = NA_IT_EMPTY, eType = NA_IT_EMPTY;
            unsigned nExpected = 0, nSize = 0;
            // The expected type and size come from the item model itself, so this test follows
            // that rule instead of repeating it.
            CNAItemDescription::s_GetTypeFromFormat(stCase.nIntegerDigits, stCase.nDecimals, &eExpected, &nExpected);
            // The modifier packs the precision into the high 16 bits and the scale into the low
            // bits, then adds 4. For {8, 2} the precision is 10, so the value is (10 << 16 | 2) +
            // 4 = 655366.
            const int nModifier = ((stCase.nIntegerDigits + stCase.nDecimals) << 16 | stCase.nDecimals) + 4;
            EXPECT_EQ(
                m_clCnx->bConvertItemType(&eType, &nSize, 1700, nModifier, stCase.nIntegerDigits, stCase.nDecimals), 1);
            EXPECT_EQ(eType, eExpected);
            EXPECT_EQ(nSize, nExpected);
        }
        eNA_ITEMTYPE eType = NA_IT_EMPTY;
        unsigned nSize = 0;
        // A modifier of -1 with no digits is numeric without a declared precision. It maps to
        // NA_IT_DECIMAL of size 18 in both modes.
        EXPECT_EQ(m_clCnx->bConvertItemType(&eType, &nSize, 1700, -1, 0, 0), 1);
        EXPECT_EQ(eType, NA_IT_DECIMAL);
        EXPECT_EQ(nSize, 18u);
    }
}

// ------------------------------------------------------------------------------------ byte texts

TEST_F(PSQLConnectionTypesTest, HexadecimalTexts) {
    const struct {
        const char* pszText;
        long nLength;  // -1: the whole text
        // An empty optional means the text must be refused, and nSite then names the site expected
        // in the debug line.
        std::optional<std::vector<unsigned char>> aBytes;
        unsigned nSite;  // of the error when refused
    } tabCases[] = {
        {"DEADbeef", -1, std::vector<unsigned char>{0xDE, 0xAD, 0xBE, 0xEF}, 0},
        {"00ff7F80", -1, std::vector<unsigned char>{0x00, 0xFF, 0x7F, 0x80}, 0},
        {"0a1B2c3D4e5F6789", -1, std::vector<unsigned char>{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x67, 0x89}, 0},
        // Only the given length is read.
        {"ABCDEF", 4, std::vector<unsigned char>{0xAB, 0xCD}, 0},
        {"ABC", -1, std::nullopt, 18},
        {"", -1, std::nullopt, 18},
        {"AB", -2, std::nullopt, 18},
        {"GG", -1, std::nullopt, 19},
        {"0g", -1, std::nullopt, 19},
        {"AB G", -1, std::nullopt, 19},
        {"AB\0F", 4, std::nullopt, 19},
        {"ab:;", -1, std::nullopt, 19},
    };
    // Refused texts fall into two groups. Bad lengths (odd, empty or negative) expect site 18. Bad
    // characters (non-hex letters, a space, a zero byte, or ':' and ';' just past '9') expect site
    // 19.
    for (const auto& stCase : tabCases) {
        SCOPED_TRACE(stCase.pszText);
        // Reset keeps each case's error count and error details to that case alone.
        m_clError->Reset();
        // -1 in the table means strlen, but any other length is passed through as is. That is how
        // "AB" with -2 reaches the call as a negative length, and how "AB\0F" gets 4 so the zero
        // byte is read.
        long nLength = stCase.nLength == -1 ? static_cast<long>(strlen(stCase.pszText)) : stCase.nLength;
        unsigned char* pby = m_clCnx->pUnescapeBytea(m_clError.p(), stCase.pszText, nLength, L"customers", L"photo");
        if (stCase.aBytes) {
            ASSERT_NE(pby, nullptr);
            // Two hex digits make one byte, so half the length is compared. "ABCDEF" read with
            // length 4 gives the 2 bytes 0xAB and 0xCD.
            EXPECT_EQ(std::vector<unsigned char>(pby, pby + nLength / 2), *stCase.aBytes);
            EXPECT_EQ(nErrorCount(m_clError.p()), 0);
            // The caller owns the returned buffer and releases it with free.
            free(pby);
            continue;
        }
        EXPECT_EQ(pby, nullptr);
        EXPECT_EQ(nErrorCount(m_clError.p()), 1);
        stError st = stGetError(m_clError.p());
        EXPECT_EQ(st.nCode, 1000u);
        EXPECT_EQ(st.nInfoCode, 1000u);
        EXPECT_TRUE(bContains(st.sUser, L"A binary value sent by the server is not valid hexadecimal text."));
        // The debug line first; the connection's details follow it.
        EXPECT_EQ(st.sDebug.rfind(wsDebugLine(101, stCase.nSite), 0), 0u);
        // The table and item names given to pUnescapeBytea are recorded on the error.
        EXPECT_EQ(wsOrEmpty(m_clError->pszGetLogicalTableName()), L"customers");
        EXPECT_EQ(wsOrEmpty(m_clError->pszGetItemName()), L"photo");
    }
    // Without an error object the failure is only the null answer.
    EXPECT_EQ(m_clCnx->pUnescapeBytea(nullptr, "GG", 2, L"t", L"i"), nullptr);
}

// ------------------------------------------------------------------------------------ literals

TEST_F(PSQLConnectionTypesTest, BooleanLiterals) {
    // -1 and 2 check that any non-zero value is written as true, not only 1.
    for (int bValue : {1, 0, -1, 2}) {
        CTStringConcatAW clOut(65001, 65001);
        // The output already holds "old", and only the literal is expected afterwards, so the call
        // replaces the buffer's contents rather than appending to them.
        clOut.Add(L"old", 3);
        EXPECT_EQ(m_clCnx->_bBoolToString(m_clError.p(), &clOut, bValue), 1);
        EXPECT_STREQ(clOut.pszGetA(), bValue != 0 ? "'t'" : "'f'");
    }
}

// Binary values go through the client library's escaping, between quotes, its text freed.
TEST_F(PSQLConnectionTypesTest, BinaryLiteralsThroughTheClientLibrary) {
    CFakeServer clFake;
    // The fake's library option goes into the host's extended info before bOpen, so the connection
    // opens against the fake.
    m_clCnx.clHost.m_sExtendedInfo = clFake.wsLibraryOption();
    ASSERT_EQ(m_clCnx->bOpen(m_clError.p()), 1);
    unsigned char abyData[] = {0x00, 0xFF, 0x27, 0x5C};
    // All three type codes pass through the same escaping and give the same literal.
    for (unsigned short nType : {28, 29, 30}) {
        // The literal must be the same whether the output buffer is built 8-bit or wide. It is
        // read back as wide text in both cases.
        for (unsigned nCodePage : {65001u, CTStringConcatAW::s_nCodePageWide}) {
            CTStringConcatAW clOut(nCodePage, 65001);
            clOut.Add(L"old", 3);
            EXPECT_EQ(m_clCnx->_bEscapeString(m_clError.p(), &clOut, nType, abyData, sizeof(abyData)), 1);
            // The four bytes come out as lowercase hex after \x, between single quotes. The quote
            // byte 0x27 and the backslash byte 0x5C stay inside the hex digits.
            EXPECT_EQ(std::wstring(clOut.pszGetW()), L"'\\x00ff275c'");
            // A count of zero after each call shows that the library's escaped text was freed.
            EXPECT_EQ(clFake.st().nLiveEscapes, 0);
        }
    }
    EXPECT_EQ(nErrorCount(m_clError.p()), 0);

    // Refused: the connection's error, with the library's text when it has one.
    for (const char* pszMessage : {"out of memory\n", ""}) {
        m_clError->Reset();
        clFake.st().bRefuseEscape = true;
        clFake.st().sErrorMessage = pszMessage;
        CTStringConcatAW clOut(65001, 65001);
        EXPECT_EQ(m_clCnx->_bEscapeString(m_clError.p(), &clOut, 28, abyData, sizeof(abyData)), 0);
        stError st = stGetError(m_clError.p());
        EXPECT_EQ(st.nCode, 22u);
        EXPECT_TRUE(bContains(st.sUser, wsOf(pszMessage)));
        EXPECT_EQ(st.sDebug.rfind(wsDebugLine(101, 6), 0), 0u);
    }

    // A fault: its own error first, then the connection's.
    m_clError->Reset();
    clFake.st().bRefuseEscape = false;
    clFake.st().sErrorMessage = "no connection\n";
    // sThrowIn makes the fake throw inside that call, which records two errors. The default lookup
    // finds code 23 at site 8, and index 0 finds code 22 at site 6.
    clFake.st().sThrowIn = "PQescapeByteaConn";
    CTStringConcatAW clOut(65001, 65001);
    EXPECT_EQ(m_clCnx->_bEscapeString(m_clError.p(), &clOut, 30, abyData, sizeof(abyData)), 0);
    EXPECT_EQ(stGetError(m_clError.p()).nCode, 23u);
    EXPECT_EQ(stGetError(m_clError.p()).sDebug.rfind(wsDebugLine(101, 8), 0), 0u);
    EXPECT_EQ(stGetError(m_clError.p(), 0).nCode, 22u);
    EXPECT_EQ(stGetError(m_clError.p(), 0).sDebug.rfind(wsDebugLine(101, 6), 0), 0u);
    // Clearing the throw stops later calls on the fake from throwing again.
    clFake.st().sThrowIn.clear();
    // Dropping the connection here closes it while clFake is still alive; the fixture's connection
    // otherwise outlives this function's locals.
    m_clCnx.Drop();
}

// ------------------------------------------------------------------------------------ names, dialect

// A text holding U+0000 before another character has no literal: its quotes would be written
// around a text the client library ends at the zero, and the statement with it. It is refused, 8-bit
// or wide; zeros after the last character are a buffer's padding, and the text is written.
TEST_F(PSQLConnectionTypesTest, TextLiteralsRefuseNul) {
    const struct {
        unsigned short nType;  // 16 wide, 19 8-bit
        std::wstring wsText;
        const wchar_t* pszLiteral;  // null: refused
    } tabCases[] = {
        {16, std::wstring(L"a\0b", 3), nullptr},   {16, std::wstring(L"\0\0x", 3), nullptr},
        {16, std::wstring(L"ab\0\0", 4), L"'ab'"}, {16, std::wstring(L"\U0001F600b", 2), L"'\U0001F600b'"},
        {19, std::wstring(L"a\0b", 3), nullptr},   {19, std::wstring(L"ab\0", 3), L"'ab'"},
    };
    for (const auto& stCase : tabCases) {
        SCOPED_TRACE(std::to_string(stCase.nType) + ": " + std::to_string(stCase.wsText.size()) + " characters");
        m_clError->Reset();
        // The narrow copy keeps the low byte of each character. That is enough for the 8-bit
        // cases, which use ASCII letters and U+0000 only.
        std::string sNarrow(stCase.wsText.begin(), stCase.wsText.end());
        unsigned char* pby = stCase.nType == 16
                                 ? reinterpret_cast<unsigned char*>(const_cast<wchar_t*>(stCase.wsText.data()))
                                 : reinterpret_cast<unsigned char*>(sNarrow.data());
        // The size is in bytes, so a wide text counts sizeof(wchar_t) for each character.
        const unsigned long nSize = stCase.nType == 16 ? stCase.wsText.size() * sizeof(wchar_t) : sNarrow.size();
        CTStringConcatAW clOut(CTStringConcatAW::s_nCodePageWide, 65001);
        const int bWritten = m_clCnx->_bEscapeString(m_clError.p(), &clOut, stCase.nType, pby, nSize);
        if (stCase.pszLiteral != nullptr) {
            EXPECT_EQ(bWritten, 1);
            EXPECT_EQ(std::wstring(clOut.pszGetW()), stCase.pszLiteral);
            EXPECT_EQ(nErrorCount(m_clError.p()), 0);
            continue;
        }
        EXPECT_EQ(bWritten, 0);
        const stError st = stGetError(m_clError.p());
        EXPECT_EQ(st.nCode, 42u);
        // On failure, the user text is printed so the message that lacks "U+0000" can be seen.
        EXPECT_TRUE(bContains(st.sUser, L"U+0000")) << std::string(st.sUser.begin(), st.sUser.end());
        EXPECT_EQ(st.sDebug.rfind(wsDebugLine(101, 23), 0), 0u);
    }
}

// The cases show the rules. With three or more dotted parts the first part is dropped, the second
// is the schema, and the rest stays the table ("a.b.c.d" gives b and c.d). A single name gives an
// empty schema. Spaces around the parts are trimmed.
TEST_F(PSQLConnectionTypesTest, SchemaAndTable) {
    const struct {
        const wchar_t* pszName;
        const wchar_t* pszSchema;
        const wchar_t* pszTable;
    } tabCases[] = {
        {L"db.public.customers", L"public", L"customers"},
        {L"public.customers", L"public", L"customers"},
        {L"customers", L"", L"customers"},
        {L" sales . orders ", L"sales", L"orders"},
        {L"a.b.c.d", L"b", L"c.d"},
        {L".t", L"", L"t"},
    };
    for (const auto& stCase : tabCases) {
        // Both outputs start as "old", and "customers" expects an empty schema, so the call
        // overwrites the schema even when the name has none.
        CTString clSchema(L"old"), clTable(L"old");
        m_clCnx->DecomposeTableName(&clSchema, &clTable, stCase.pszName);
        EXPECT_EQ(wsOrEmpty(clSchema.pszGet()), stCase.pszSchema) << sOf(stCase.pszName);
        EXPECT_EQ(wsOrEmpty(clTable.pszGet()), stCase.pszTable) << sOf(stCase.pszName);
    }
}

TEST_F(PSQLConnectionTypesTest, DialectAnswers) {
    EXPECT_EQ(m_clCnx->bSupportOrderByMemo(), 1);
    EXPECT_EQ(m_clCnx->bSupportItemTime(), 1);
    EXPECT_EQ(m_clCnx->bNULLBeforeNotNULL(), 0);
    const struct {
        unsigned nVersion;
        int bReturning;
    } tabCases[] = {{0, 0}, {80100, 0}, {80199, 0}, {80200, 1}, {150004, 1}};
    for (const auto& stCase : tabCases) {
        m_clCnx->SetServerVersion(stCase.nVersion);
        EXPECT_EQ(m_clCnx->bSupportInsertReturning(), stCase.bReturning) << stCase.nVersion;
    }
}

TEST_F(PSQLConnectionTypesTest, ServerErrorKinds) {
    const struct {
        unsigned nCode;
        eNA_ERRORTYPE eType;
    } tabCases[] = {
        {23502, NA_ERRORTYPE_NULLNOTALLOWED}, {23503, NA_ERRORTYPE_GENERAL}, {23504, NA_ERRORTYPE_GENERAL},
        {23505, NA_ERRORTYPE_DUPLICATE},      {23514, NA_ERRORTYPE_GENERAL}, {23, NA_ERRORTYPE_GENERAL},
        {42, NA_ERRORTYPE_GENERAL},           {0, NA_ERRORTYPE_GENERAL},
    };
    // Only 23502 (null not allowed) and 23505 (duplicate) get their own kinds here. Every other
    // code tried, including 0 and short codes, is general.
    for (const auto& stCase : tabCases) EXPECT_EQ(m_clCnx->eGetNAErrorType(stCase.nCode), stCase.eType) << stCase.nCode;
}

}  // namespace
