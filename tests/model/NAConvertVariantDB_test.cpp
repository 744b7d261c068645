// Server values into the host record image: the texts PostgreSQL writes for each item type (every
// date and time form in ISO style, text in UTF-8 and 1252, booleans, byte strings, numbers) through
// a converter bound to the item's slot as a column binds it, and the bytes the slot then holds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/UnicodeToolkit.h"
#include "core/XYString.h"
#include "core/platformwin/WinCodePage.h"
#include "native/model/NAConvertVariant.h"
#include "native/model/NADataSourceDescription.h"
#include "native/model/NARowTextHold.h"
#include "native/model/NAYFRecord.h"
#include "native/model/ServerNumberText.h"
#include "tests/model/ModelTestSupport.h"
#include "variant/DateTime.h"

namespace {

// One item in its own description and record, and a converter bound to its slot.
class CSlotFixture {
public:
    CSlotFixture(eNA_ITEMTYPE eType, unsigned nSize, CNAError* pclError = nullptr, int nInt = 0, int nDec = 0)
        : m_clConv(pclError, nullptr) {
        m_pclDesc = new CNADataSourceDescription(nullptr, nullptr);
        m_pclDesc->AddRef();
        m_pclDesc->bAddItem(L"item", L"tab", nullptr, 1, nSize, eType, -1, -1, 0, nInt, nDec);
        m_pclDesc->UpdateRecordSize();
        m_pclItem = m_pclDesc->pclGetItemNoRef(0);
        m_clRecord.bInit(m_pclDesc, NA_INITTYPE_EMPTY);
        m_clConv.bInitTypeVariant(NAVARTYPE_BUFFER, m_clRecord.pbyGetItemValue(m_pclItem, 0), m_pclItem->nGetItemSize(),
                                  0);
        m_clConv.SetItemDesc(m_pclItem, m_pclItem);
    }
    ~CSlotFixture() {
        m_clConv.ResetVariant();
        m_pclDesc->nRelease();
    }
    // A field's text as the statement hands it, then the value finished into the record.
    bool bFetch(const std::string& s, unsigned nCodePage = 65001) {
        bool b = m_clConv.bSetValueDB(s.data(), s.size(), nCodePage);
        m_clConv.bConvertDataToYF(&m_clRecord);
        return b;
    }
    std::string sSlot() const {
        const unsigned char* p = m_clRecord.pbyGetItemValue(m_pclItem, 0);
        return std::string(reinterpret_cast<const char*>(p), m_pclItem->nGetItemSize());
    }
    bool bDefined() const { return m_clRecord.bItemValueDefined(m_pclItem, 0); }

    CNADataSourceDescription* m_pclDesc;
    CNAItemDescription* m_pclItem;
    CNAYFRecord m_clRecord;
    CNAConvertVariant m_clConv;
};

std::string S(const char* p, size_t n) {
    return std::string(p, n);
}
// A date-time as the record holds it.
std::string sDateTime(int a, int m, int j, unsigned nMs) {
    uint32_t adw[2] = {static_cast<uint32_t>(a << 16 | m << 8 | j), nMs};
    return std::string(reinterpret_cast<const char*>(adw), 8);
}
unsigned nMs(int h, int mi, int s, int ms) {
    return static_cast<unsigned>(((h * 60 + mi) * 60 + s) * 1000 + ms);
}

class NAConvertVariantDBTest : public ModelTest {};

struct stCase {
    eNA_ITEMTYPE eType;
    unsigned nSize;
    std::string sServer;
    std::string sSlot;
};

void RunCases(const std::vector<stCase>& tab) {
    for (const auto& c : tab) {
        SCOPED_TRACE(testing::Message() << g_pszGetNAItemTypeName(c.eType) << "/" << c.nSize << " <- \"" << c.sServer
                                        << "\"");
        CSlotFixture cl(c.eType, c.nSize);
        EXPECT_TRUE(cl.bFetch(c.sServer));
        EXPECT_EQ(cl.sSlot(), c.sSlot);
        EXPECT_TRUE(cl.bDefined());
    }
}

TEST_F(NAConvertVariantDBTest, DatesAndTimesInEveryFormTheServerWrites) {
    const std::string sZero8(8, '\0');
    RunCases({
        // Dates.
        {NA_IT_DATE8, 9, "2024-03-05", S("20240305\0", 9)},
        {NA_IT_DATE8, 9, "20240305", S("20240305\0", 9)},
        {NA_IT_DATE8, 9, "2024-03-05 10:20:30.123456", S("20240305\0", 9)},
        {NA_IT_DATE8, 9, "2024-03-05 10:20:30+01", S("20240305\0", 9)},
        {NA_IT_DATE8, 9, "20240305102030", S("20240305\0", 9)},
        {NA_IT_DATE8, 9, "10:20", std::string(9, '\0')},  // no date in a time
        {NA_IT_DATETIME, 8, "2024-03-05", sDateTime(2024, 3, 5, 0)},
        // Date-times with every fraction the server may write, with and without a zone.
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30", sDateTime(2024, 3, 5, nMs(10, 20, 30, 0))},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.5", sDateTime(2024, 3, 5, nMs(10, 20, 30, 500))},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.12", sDateTime(2024, 3, 5, nMs(10, 20, 30, 120))},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.123", sDateTime(2024, 3, 5, nMs(10, 20, 30, 123))},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.1234", sDateTime(2024, 3, 5, nMs(10, 20, 30, 123))},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.12345", sDateTime(2024, 3, 5, nMs(10, 20, 30, 123))},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.123456", sDateTime(2024, 3, 5, nMs(10, 20, 30, 123))},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.5+01", sDateTime(2024, 3, 5, nMs(10, 20, 30, 500))},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.123456-08", sDateTime(2024, 3, 5, nMs(10, 20, 30, 123))},
        {NA_IT_DATETIME, 8, "2024-03-05T10:20:30.25", sDateTime(2024, 3, 5, nMs(10, 20, 30, 250))},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.000999", sDateTime(2024, 3, 5, nMs(10, 20, 30, 0))},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30+05:30", sDateTime(2024, 3, 5, nMs(10, 20, 30, 0))},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30+05:30:15", sDateTime(2024, 3, 5, nMs(10, 20, 30, 0))},
        {NA_IT_DATETIME, 8, "20240305102030", sDateTime(2024, 3, 5, nMs(10, 20, 30, 0))},
        {NA_IT_DATETIME, 8, "20240305 10:20:30", sDateTime(2024, 3, 5, nMs(10, 20, 30, 0))},
        {NA_IT_DATETIME, 8, "10:20:30", sDateTime(0, 0, 0, nMs(10, 20, 30, 0))},
        {NA_IT_DATETIME, 8, "10:20", sDateTime(0, 0, 0, nMs(10, 20, 0, 0))},
        {NA_IT_DATETIME, 8, "1020", sDateTime(0, 0, 0, nMs(10, 20, 0, 0))},
        {NA_IT_DATETIME, 8, "102030", sDateTime(0, 0, 0, nMs(10, 20, 30, 0))},
        {NA_IT_DATETIME, 8, "10:20:30.12", sDateTime(0, 0, 0, nMs(10, 20, 30, 120))},
        {NA_IT_DATETIME, 8, "10:20:30.123", sDateTime(0, 0, 0, nMs(10, 20, 30, 123))},
        // What cannot be read leaves the slot zero.
        {NA_IT_DATETIME, 8, "infinity", sZero8},
        {NA_IT_DATETIME, 8, "-infinity", sZero8},
        {NA_IT_DATETIME, 8, "0044-03-15 BC", sZero8},
        {NA_IT_DATETIME, 8, "2024/03/05", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.1234567", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10:2x:30", sZero8},
        // A character just outside the digits at each place of the server's usual layout.
        {NA_IT_DATETIME, 8, "/024-03-05 10:20:30", sZero8},
        {NA_IT_DATETIME, 8, "202:-03-05 10:20:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-/3-05 10:20:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-0: 10:20:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 \xD0:20:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:3/", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.1/", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05_10:20:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10-20:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30,5", sZero8},
        // A separator or a digit off by its low half, or a byte that spills when 6 is added.
        {NA_IT_DATETIME, 8, "2024/03-05 10:20:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03/05 10:20:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10;20:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20;30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05t10:20:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05\t10:20:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10:2\xFF:30", sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:3\xFA", sZero8},
        {NA_IT_DATETIME, 8, "2024-0?-05 10:20:30", sZero8},
        {NA_IT_DATETIME, 8,
         "\xFA"
         "024-03-05 10:20:30",
         sZero8},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.99", sDateTime(2024, 3, 5, nMs(10, 20, 30, 990))},
        {NA_IT_DATETIME, 8, "2099-12-31T23:59:59", sDateTime(2099, 12, 31, nMs(23, 59, 59, 0))},
        // The extremes of every part.
        {NA_IT_DATETIME, 8, "9999-12-31 23:59:59.999999", sDateTime(9999, 12, 31, nMs(23, 59, 59, 999))},
        {NA_IT_DATETIME, 8, "0001-01-01 00:00:00", sDateTime(1, 1, 1, 0)},
        {NA_IT_DATETIME, 8, "2024-03-05 10:20:30.12x", sZero8},
        // Times: a 10-byte slot takes all nine characters, a 9-byte slot eight.
        {NA_IT_HEURE, 10, "10:20:30.123", S("102030123\0", 10)},
        {NA_IT_HEURE, 9, "10:20:30.123", S("10203012\0", 9)},
        {NA_IT_HEURE, 10, "10:20:30.12", S("102030120\0", 10)},
        {NA_IT_HEURE, 10, "10:20:30.5", S("102030500\0", 10)},
        {NA_IT_HEURE, 10, "10:20:30.123456", S("102030123\0", 10)},
        {NA_IT_HEURE, 10, "10:20:30", S("102030000\0", 10)},
        {NA_IT_HEURE, 10, "10:20:30+01", S("102030000\0", 10)},
        {NA_IT_HEURE, 10, "10:20:30.25-03:30", S("102030250\0", 10)},
        {NA_IT_HEURE, 10, "10:20", S("102000000\0", 10)},
        {NA_IT_HEURE, 10, "1020", S("102000000\0", 10)},
        {NA_IT_HEURE, 10, "102030", S("102030000\0", 10)},
        {NA_IT_HEURE, 10, "2024-03-05 10:20:30.5", S("102030500\0", 10)},
        {NA_IT_HEURE, 9, "2024-03-05 10:20:30.5", S("10203050\0", 9)},
        {NA_IT_HEURE, 10, "2024-03-05", S("000000000\0", 10)},
        {NA_IT_HEURE, 10, "20240305", S("000000000\0", 10)},
        {NA_IT_HEURE, 5, "10:20:30.5", S("1020\0", 5)},
        {NA_IT_HEURE, 10, "ten past", std::string(10, '\0')},
    });
}

// What the slot handed on with the value it read: the target's value and text, "<NULL>" when it
// holds none, "<none>" for a value without a text.
std::string sHanded(CNAConvertVariant* pclTarget) {
    if (pclTarget->bIsNull()) return "<NULL>";
    size_t n = 0;
    const char* psz = pclTarget->pszGetServerText(&n);
    return psz != nullptr ? std::string(psz, n) : std::string("<none>");
}

TEST_F(NAConvertVariantDBTest, DateTimeReadAndHandedOnInOnePassAsInTwo) {
    // Each text read in turn into the same slot, by the one-pass road and by the general read: the
    // same answer, slot and NULL flag at every step; the one-pass slot hands the value it read and
    // the server's text of it to its target, and NULL when it read none.
    struct stRead {
        std::string sValue;
        std::string sServer;
    };
    const std::vector<stRead> tabReads = {
        {"2024-03-05 10:20:30", "2024-03-05 10:20:30"},
        {"2024-03-05 10:20:30.123456", "2024-03-05 10:20:30.123456"},
        {"2024-03-05 10:20:30.123999", "2024-03-05 10:20:30.123999"},
        {"2024-03-05T10:20:30.5", "2024-03-05T10:20:30.5"},
        {"9999-12-31 23:59:59.999", "infinity"},
        {"0001-01-01 00:00:00", "-infinity"},
        {"2024-03-05 10:20:30+01", "2024-03-05 10:20:30+01"},  // the general reading's
        {"2024-03-05 10:20:30.", "2024-03-05 10:20:30."},      // refused: zeros
        {"2024-03-05", "2024-03-05"},
        {"", ""},
        {"0000-00-00 00:00:00", "0000-00-00 00:00:00"},
        {"9999-99-99 99:99:99.999999", "9999-99-99 99:99:99.999999"},
    };
    for (const auto& [eType, nSize] :
         std::vector<std::pair<eNA_ITEMTYPE, unsigned>>{{NA_IT_DATETIME, 8}, {NA_IT_DATE8, 9}, {NA_IT_HEURE, 10}}) {
        SCOPED_TRACE(g_pszGetNAItemTypeName(eType));
        CSlotFixture clOne(eType, nSize), clTwo(eType, nSize);
        auto* pclTarget = new CNAConvertVariant(nullptr, nullptr);
        pclTarget->AddRef();
        clOne.m_clConv.SetServerTextTarget(pclTarget);
        for (size_t i = 0; i < tabReads.size(); i++) {
            const stRead& st = tabReads[i];
            SCOPED_TRACE(testing::Message() << "\"" << st.sValue << "\" from \"" << st.sServer << "\"");
            // A NULL before some reads: the read makes the value defined again on both roads, and
            // the NULL reaches the target.
            if (i % 3 == 2) {
                clOne.m_clConv.SetNull();
                clTwo.m_clConv.SetNull();
                EXPECT_EQ(sHanded(pclTarget), "<NULL>");
            }
            const int bOne = clOne.m_clConv.bSetValueDBKeepText(st.sValue.data(), st.sValue.size(), 65001,
                                                                st.sServer.data(), st.sServer.size());
            const int bTwo = clTwo.m_clConv.bSetValueDB(st.sValue.data(), st.sValue.size(), 65001);
            EXPECT_EQ(bOne, bTwo);
            EXPECT_EQ(clOne.m_clConv.bIsNull(), clTwo.m_clConv.bIsNull());
            clOne.m_clConv.bConvertDataToYF(&clOne.m_clRecord);
            clTwo.m_clConv.bConvertDataToYF(&clTwo.m_clRecord);
            EXPECT_EQ(clOne.sSlot(), clTwo.sSlot());
            EXPECT_EQ(clOne.bDefined(), clTwo.bDefined());
            // The target holds the value the slot read, and the server's text names it.
            CAny clRead, clHanded;
            ASSERT_TRUE(clTwo.m_clConv.bGetValue(&clRead));
            if (bTwo && !clRead.bIsNull()) {
                ASSERT_TRUE(pclTarget->bGetValue(&clHanded));
                EXPECT_EQ(clHanded.nGetType(), clRead.nGetType());
                if (clRead.nGetType() == VQTYPE_DATETIME) {
                    EXPECT_EQ(memcmp(clHanded.pbyGetValeur(), clRead.pbyGetValeur(), sizeof(CDateTime)), 0);
                }
                // An empty text names nothing.
                EXPECT_EQ(sHanded(pclTarget), st.sServer.empty() ? "<none>" : st.sServer);
            } else {
                EXPECT_EQ(sHanded(pclTarget), "<NULL>");
            }
        }
        // A value set otherwise than by a read leaves the target without one.
        CAny clHost;
        CDateTime clDate;
        clDate.m_dwDate = 2024u << 16 | 3u << 8 | 5u;
        clDate.m_dwTime = nMs(10, 20, 30, 0);
        clHost.SetDATETIME(clDate);
        clOne.m_clConv.bSetValue(&clHost);
        EXPECT_EQ(sHanded(pclTarget), "<NULL>");
        clOne.m_clConv.SetServerTextTarget(nullptr);
        pclTarget->nRelease();
    }

    // A slot wider than a date-time: the bytes after the value are zero on both roads.
    CSlotFixture clOne(NA_IT_DATETIME, 8), clTwo(NA_IT_DATETIME, 8);
    unsigned char abyOne[12], abyTwo[12];
    memset(abyOne, 0xEE, sizeof(abyOne));
    memset(abyTwo, 0xEE, sizeof(abyTwo));
    clOne.m_clConv.bInitTypeVariant(NAVARTYPE_BUFFER, abyOne, sizeof(abyOne), VQTYPE_DATETIME);
    clTwo.m_clConv.bInitTypeVariant(NAVARTYPE_BUFFER, abyTwo, sizeof(abyTwo), VQTYPE_DATETIME);
    clOne.m_clConv.SetItemDesc(clOne.m_pclItem, clOne.m_pclItem);
    clTwo.m_clConv.SetItemDesc(clTwo.m_pclItem, clTwo.m_pclItem);
    // The first read sets the binding up; the second is a read of every row.
    const std::string sFirst = "2000-01-01 00:00:00";
    EXPECT_TRUE(clOne.m_clConv.bSetValueDBKeepText(sFirst.data(), sFirst.size(), 65001, sFirst.data(), sFirst.size()));
    EXPECT_TRUE(clTwo.m_clConv.bSetValueDB(sFirst.data(), sFirst.size(), 65001));
    memset(abyOne + 8, 0xEE, 4);
    memset(abyTwo + 8, 0xEE, 4);
    const std::string sText = "2024-03-05 10:20:30.25";
    EXPECT_TRUE(clOne.m_clConv.bSetValueDBKeepText(sText.data(), sText.size(), 65001, sText.data(), sText.size()));
    EXPECT_TRUE(clTwo.m_clConv.bSetValueDB(sText.data(), sText.size(), 65001));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(abyOne), 12), std::string(reinterpret_cast<char*>(abyTwo), 12));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(abyOne), 12),
              sDateTime(2024, 3, 5, nMs(10, 20, 30, 250)) + std::string(4, '\0'));
    clOne.m_clConv.ResetVariant();
    clTwo.m_clConv.ResetVariant();
}

TEST_F(NAConvertVariantDBTest, TextsBooleansNumbersAndBytes) {
    RunCases({
        {NA_IT_TEXTE, 11, "abc", S("abc\0\0\0\0\0\0\0\0", 11)},
        {NA_IT_TEXTE, 5, "abcd", S("abcd\0", 5)},
        // Longer than the slot, from UTF-8 into the host's code page: the last byte stays a zero.
        {NA_IT_TEXTE, 5, "abcdefghij", S("abcd\0", 5)},
        {NA_IT_TEXTE, 11, "caf\xC3\xA9", S("caf\xE9\0\0\0\0\0\0\0", 11)},
        {NA_IT_TEXTE, 5, "caf\xC3\xA9s", S("caf\xE9\0", 5)},
        {NA_IT_TEXTE, 11, "", std::string(11, '\0')},  // empty, not NULL
        {NA_IT_UNICODE, 12, "h\xC3\xA9llo", S("h\0\xE9\0l\0l\0o\0\0\0", 12)},
        {NA_IT_UNICODE, 12, "h\xC3\xA9llo!!", S("h\0\xE9\0l\0l\0o\0\0\0", 12)},  // the units that fit
        {NA_IT_BOOLEEN, 1, "1", "\x01"},
        {NA_IT_BOOLEEN, 1, "0", S("\0", 1)},
        {NA_IT_BOOLEEN, 1, "t", "\x01"},
        {NA_IT_BOOLEEN, 1, "true", "\x01"},
        {NA_IT_BOOLEEN, 1, "yes", "\x01"},
        {NA_IT_BOOLEEN, 1, "f", S("\0", 1)},
        {NA_IT_BOOLEEN, 1, "false", S("\0", 1)},
        {NA_IT_BOOLEEN, 1, "F", S("\0", 1)},
        {NA_IT_BOOLEEN, 1, "", S("\0", 1)},
        {NA_IT_I4, 4, "1", S("\x01\0\0\0", 4)},
        {NA_IT_I4, 4, "-7", "\xF9\xFF\xFF\xFF"},
        {NA_IT_I2, 2, "258", S("\x02\x01", 2)},
        {NA_IT_I8, 8, "9007199254740993", S("\x01\0\0\0\0\0\x20\0", 8)},
        {NA_IT_IDAUTO, 8, "42", S("\x2A\0\0\0\0\0\0\0", 8)},
        {NA_IT_R8, 8, "12", S("\0\0\0\0\0\0\x28\x40", 8)},
        {NA_IT_R8, 8, "12.5", S("\0\0\0\0\0\0\x29\x40", 8)},
        {NA_IT_R4, 4, "-0.5", S("\0\0\0\xBF", 4)},
        {NA_IT_BINAIRE, 6, "0123456789",
         S("\x04\0"
           "0123",
           6)},
        {NA_IT_BINAIRE, 6, "ab", S("\x02\0ab\0\0", 6)},
    });
}

// The slot a UTF-8 text or a real fills holds what the platform's conversion and the host's cast
// of the same text give, the zero fill after it included, whether the text takes the direct road
// or (damaged text, NaN, Infinity, a value below the normal doubles) the general one.
TEST_F(NAConvertVariantDBTest, WideTextsAndRealsAsThePlatformAndTheHostGiveThem) {
    for (unsigned nSize : {4u, 12u, 600u}) {
        for (const char* psz : {"plain ascii text", "h\xC3\xA9llo", "a\xF0\x9F\x98\x80z", "\xE2\x82\xAC", "abc\xE9xyz",
                                "\xED\xA0\x80x", "ab\xC3"}) {
            SCOPED_TRACE(std::to_string(nSize) + " " + psz);
            CSlotFixture cl(NA_IT_UNICODE, nSize);
            ASSERT_TRUE(cl.bFetch(psz));
            std::string sExpected(nSize, '\0');
            unsigned short aw[300] = {};
            const int n =
                MultiByteToUTF16(65001, 0, psz, static_cast<int>(strlen(psz)), aw, static_cast<int>(nSize / 2) - 1);
            memcpy(sExpected.data(), aw, static_cast<size_t>(n) * 2);
            EXPECT_EQ(cl.sSlot(), sExpected);
        }
    }
    for (eNA_ITEMTYPE e : {NA_IT_R8, NA_IT_R4}) {
        const unsigned short nType = e == NA_IT_R8 ? VQTYPE_R8 : VQTYPE_R4;
        const unsigned nSize = e == NA_IT_R8 ? 8 : 4;
        for (const char* psz : {"0.1", "-0", "1.7976931348623157e+308", "3.4028235e+38", "1e-05", "NaN", "4.9e-324",
                                "2.2250738585072011e-308", "123456789012345680"}) {
            SCOPED_TRACE(std::to_string(nType) + " " + psz);
            CSlotFixture cl(e, nSize);
            unsigned char abyHost[8] = {};
            const std::wstring ws(psz, psz + strlen(psz));
            if (CAny::__s_nCastTo(abyHost, ws.c_str(), nType, nullptr) != 0) continue;  // refused: reported elsewhere
            ASSERT_TRUE(cl.bFetch(psz));
            EXPECT_EQ(cl.sSlot(), std::string(reinterpret_cast<char*>(abyHost), nSize));
            EXPECT_TRUE(cl.bDefined());
        }
    }
}

// A result of the test's own: it keeps a field's text, which goes with it, and counts its end.
class CFieldHold : public CNARowTextHold {
public:
    CFieldHold(const char* pszField, int* pnFreed) : m_pszField(strdup(pszField)), m_pnFreed(pnFreed) {}
    const char* pszField() const { return m_pszField; }

private:
    ~CFieldHold() override {
        free(m_pszField);
        (*m_pnFreed)++;
    }
    char* m_pszField;
    int* m_pnFreed;
};

TEST_F(NAConvertVariantDBTest, DateTimesAlikeToTheMillisecondEqualOnlyWithTheSameServerText) {
    // Two rows' date-times a few microseconds apart are one value for the host: their server's
    // texts tell them apart. A value the host set has no text, and compares as the host holds it.
    CSlotFixture cl(NA_IT_DATETIME, 8);
    auto* pclTarget = new CNAConvertVariant(nullptr, nullptr);
    pclTarget->AddRef();
    cl.m_clConv.SetServerTextTarget(pclTarget);
    auto read = [&](const char* psz) {
        EXPECT_TRUE(cl.m_clConv.bSetValueDBKeepText(psz, strlen(psz), 65001, psz, strlen(psz)));
        CNAConvertVariant* pclCopy = pclTarget->pclGetCloneVariant();
        pclCopy->AddRef();
        return pclCopy;
    };
    CNAConvertVariant* pclFirst = read("2024-03-01 10:00:00.064030");
    CNAConvertVariant* pclSame = read("2024-03-01 10:00:00.064030");
    CNAConvertVariant* pclOther = read("2024-03-01 10:00:00.064399");
    CNAConvertVariant* pclWhole = read("2024-03-01 10:00:00.064");
    CAny clHost;
    ASSERT_TRUE(pclWhole->bGetValue(&clHost));
    auto* pclSet = new CNAConvertVariant(nullptr, nullptr);
    pclSet->AddRef();
    pclSet->InitTypeVariantAny(VQTYPE_DATETIME, 0);
    ASSERT_TRUE(pclSet->bSetValue(&clHost));
    ASSERT_EQ(pclSet->pszGetServerText(), nullptr);
    struct stCase {
        const char* pszWhat;
        CNAConvertVariant* pclA;
        CNAConvertVariant* pclB;
        bool bEqual;
    };
    for (const stCase& st : std::vector<stCase>{
             {"the same text", pclFirst, pclSame, true},
             {"texts microseconds apart", pclFirst, pclOther, false},
             {"the whole millisecond and a text past it", pclWhole, pclOther, false},
             {"a host value and a text", pclSet, pclOther, true},
             {"a host value and the whole millisecond", pclSet, pclWhole, true},
         }) {
        SCOPED_TRACE(st.pszWhat);
        EXPECT_EQ(CNAVariant::g_bEqualsNAVariant(st.pclA, st.pclB), st.bEqual);
        EXPECT_EQ(CNAVariant::g_bEqualsNAVariant(st.pclB, st.pclA), st.bEqual);
    }
    for (CNAConvertVariant* pcl : {pclFirst, pclSame, pclOther, pclWhole, pclSet}) pcl->nRelease();
    cl.m_clConv.SetServerTextTarget(nullptr);
    pclTarget->nRelease();
}

// A date-time slot whose server's text goes to pclTarget, as a browse's fill leaves it ready for
// the row plan's writer.
void _StartServerTextRows(CSlotFixture* pcl, CNAConvertVariant* pclTarget, unsigned char** ppbySlot) {
    pcl->m_clConv.SetServerTextTarget(pclTarget);
    ASSERT_TRUE(pcl->m_clConv.bSetValueDBKeepText("2024-03-05 10:20:30", 19, 65001, "2024-03-05 10:20:30", 19));
    *ppbySlot = pcl->m_clConv.pbyRowDateTimeSlot();
    ASSERT_NE(*ppbySlot, nullptr);
}

// A row's date-time written as the row plan's writer does: the value into the slot, its text
// handed on by reference to the result that holds it (none: the converter's own copy).
void _WriteServerTextRow(CSlotFixture* pcl, unsigned char* pbySlot, const char* pszText, CNARowTextHold* pclHold) {
    CDateTime clDate;
    ASSERT_TRUE(NA_bServerDateTimeToHost(pszText, strlen(pszText), &clDate.m_dwDate, &clDate.m_dwTime));
    memcpy(pbySlot, &clDate, sizeof(clDate));
    pcl->m_clConv.RowDateTimeSet(pszText, strlen(pszText), pclHold);
}

TEST_F(NAConvertVariantDBTest, ServerTextHandedOnByReferenceLivesAsLongAsItsLastHolder) {
    // A row's date-time hands its server's text on by reference to the result that keeps it: the
    // target, and the copies a read makes of it (the original record's held copy, a clone), name
    // that text after the statement let go of the result, which goes with the last of them. A
    // later row read without a result, or a value set otherwise, holds its own text.
    CSlotFixture cl(NA_IT_DATETIME, 8);
    auto* pclTarget = new CNAConvertVariant(nullptr, nullptr);
    pclTarget->AddRef();
    unsigned char* pbySlot = nullptr;
    ASSERT_NO_FATAL_FAILURE(_StartServerTextRows(&cl, pclTarget, &pbySlot));
    auto write = [&](const char* pszText, CNARowTextHold* pclHold) {
        ASSERT_NO_FATAL_FAILURE(_WriteServerTextRow(&cl, pbySlot, pszText, pclHold));
    };

    int nFreed = 0;
    auto* pclHold = new CFieldHold("2024-03-05 10:20:30.123456", &nFreed);
    write(pclHold->pszField(), pclHold);
    EXPECT_EQ(sHanded(pclTarget), "2024-03-05 10:20:30.123456");
    auto* pclHeldCopy = new CNAConvertVariant(nullptr, nullptr);
    pclHeldCopy->AddRef();
    pclHeldCopy->InitTypeVariantAny(VQTYPE_DATETIME, 0);
    ASSERT_TRUE(pclHeldCopy->bCopyHeldValue(pclTarget));  // once to make its text's room
    ASSERT_TRUE(pclHeldCopy->bCopyHeldValue(pclTarget));  // and as every row after
    CNAConvertVariant* pclClone = pclTarget->pclGetCloneVariant();
    ASSERT_NE(pclClone, nullptr);
    pclClone->AddRef();
    pclHold->Release();
    EXPECT_EQ(nFreed, 0);

    // The next row's text, read without a result to hold: the target's own; the copies keep theirs.
    write("2024-03-05 10:20:31.5", nullptr);
    EXPECT_EQ(sHanded(pclTarget), "2024-03-05 10:20:31.5");
    EXPECT_EQ(sHanded(pclHeldCopy), "2024-03-05 10:20:30.123456");
    EXPECT_EQ(sHanded(pclClone), "2024-03-05 10:20:30.123456");
    CAny clHeld;
    CDateTime clFirst;
    ASSERT_TRUE(pclHeldCopy->bGetValue(&clHeld));
    ASSERT_TRUE(NA_bServerDateTimeToHost("2024-03-05 10:20:30.123456", 26, &clFirst.m_dwDate, &clFirst.m_dwTime));
    EXPECT_EQ(memcmp(clHeld.pbyGetValeur(), &clFirst, sizeof(clFirst)), 0);
    EXPECT_EQ(nFreed, 0);
    pclClone->nRelease();
    EXPECT_EQ(nFreed, 0);
    // The held copy takes the target's row: the result goes.
    ASSERT_TRUE(pclHeldCopy->bCopyHeldValue(pclTarget));
    EXPECT_EQ(nFreed, 1);
    EXPECT_EQ(sHanded(pclHeldCopy), "2024-03-05 10:20:31.5");

    // Held again, then let go by a value the host sets.
    pclHold = new CFieldHold("2024-03-06 00:00:00.000001", &nFreed);
    write(pclHold->pszField(), pclHold);
    pclHold->Release();
    EXPECT_EQ(sHanded(pclTarget), "2024-03-06 00:00:00.000001");
    CAny clHost;
    CDateTime clDate;
    clDate.m_dwDate = 2024u << 16 | 3u << 8 | 7u;
    clDate.m_dwTime = 0;
    clHost.SetDATETIME(clDate);
    cl.m_clConv.bSetValue(&clHost);
    EXPECT_EQ(nFreed, 2);
    EXPECT_EQ(sHanded(pclTarget), "<NULL>");
    cl.m_clConv.SetServerTextTarget(nullptr);
    pclHeldCopy->nRelease();
    pclTarget->nRelease();
}

// A result of the test's own holding several fields, one for each row of a block.
class CBlockHold : public CNARowTextHold {
public:
    CBlockHold(std::vector<std::string> asFields, int* pnFreed) : m_asFields(std::move(asFields)), m_pnFreed(pnFreed) {}
    const char* pszField(size_t n) const { return m_asFields[n].c_str(); }

private:
    ~CBlockHold() override { (*m_pnFreed)++; }
    std::vector<std::string> m_asFields;
    int* m_pnFreed;
};

TEST_F(NAConvertVariantDBTest, RowsOfOneResultShareItsReference) {
    // The rows of a block, each handed to the target and copied into the original as a browse
    // does, name their own row's text; whatever reference they keep on the block, it goes with the
    // last of them: not while a copy names one of its rows, not later, and once.
    CSlotFixture cl(NA_IT_DATETIME, 8);
    auto* pclTarget = new CNAConvertVariant(nullptr, nullptr);
    pclTarget->AddRef();
    unsigned char* pbySlot = nullptr;
    ASSERT_NO_FATAL_FAILURE(_StartServerTextRows(&cl, pclTarget, &pbySlot));
    auto write = [&](const char* pszText, CNARowTextHold* pclHold) {
        ASSERT_NO_FATAL_FAILURE(_WriteServerTextRow(&cl, pbySlot, pszText, pclHold));
    };
    auto* pclOriginal = new CNAConvertVariant(nullptr, nullptr);
    pclOriginal->AddRef();
    pclOriginal->InitTypeVariantAny(VQTYPE_DATETIME, 0);

    int nFreedFirst = 0, nFreedSecond = 0;
    const std::vector<std::string> asFirst = {"2024-03-05 10:20:30.000001", "2024-03-05 10:20:30.000002",
                                              "2024-03-05 10:20:31.5"};
    const std::vector<std::string> asSecond = {"2025-01-01 00:00:00.25", "2025-01-01 00:00:00.75"};
    auto* pclFirst = new CBlockHold(asFirst, &nFreedFirst);
    for (size_t n = 0; n < asFirst.size(); n++) {
        write(pclFirst->pszField(n), pclFirst);
        ASSERT_TRUE(pclOriginal->bCopyHeldValue(pclTarget));
        EXPECT_EQ(sHanded(pclTarget), asFirst[n]);
        EXPECT_EQ(sHanded(pclOriginal), asFirst[n]);
        // The block's own reference, the target's and the original's.
        EXPECT_EQ(pclFirst->nGetRef(), 3u) << "row " << n;
    }
    // The statement lets the first block go: its last row stays named by both.
    pclFirst->Release();
    EXPECT_EQ(nFreedFirst, 0);
    EXPECT_EQ(sHanded(pclOriginal), asFirst.back());

    // The next block's rows: the first goes as soon as the target and the original both left it.
    auto* pclSecond = new CBlockHold(asSecond, &nFreedSecond);
    write(pclSecond->pszField(0), pclSecond);
    EXPECT_EQ(nFreedFirst, 0) << "the original still names the first block's last row";
    EXPECT_EQ(sHanded(pclOriginal), asFirst.back());
    ASSERT_TRUE(pclOriginal->bCopyHeldValue(pclTarget));
    EXPECT_EQ(nFreedFirst, 1);
    write(pclSecond->pszField(1), pclSecond);
    ASSERT_TRUE(pclOriginal->bCopyHeldValue(pclTarget));
    EXPECT_EQ(sHanded(pclOriginal), asSecond[1]);
    EXPECT_EQ(pclSecond->nGetRef(), 3u);
    pclSecond->Release();
    cl.m_clConv.SetServerTextTarget(nullptr);
    pclTarget->nRelease();
    EXPECT_EQ(nFreedSecond, 0);
    pclOriginal->nRelease();
    EXPECT_EQ(nFreedSecond, 1);
    EXPECT_EQ(nFreedFirst, 1);
}

TEST_F(NAConvertVariantDBTest, NextRowOfABlockGivesTheTargetItsValueWhateverWasDoneToItBetween) {
    // The target holds the block's first row when something touches it before the block's next row
    // is written: that row's value and text, read and without a flag, whatever was done.
    struct stCase {
        const char* pszWhat;
        std::function<void(CNAConvertVariant*)> fnBetween;
    };
    CDateTime clHostDate;
    clHostDate.m_dwDate = 2020u << 16 | 1u << 8 | 2u;
    clHostDate.m_dwTime = 1000;
    const std::vector<stCase> tabCases = {
        {"nothing", [](CNAConvertVariant*) {}},
        {"made a parameter", [](CNAConvertVariant* pcl) { pcl->SetParameter(1); }},
        {"made NULL", [](CNAConvertVariant* pcl) { pcl->SetNull(); }},
        {"given a value of the host's",
         [&](CNAConvertVariant* pcl) {
             CAny clHost;
             clHost.SetDATETIME(clHostDate);
             ASSERT_TRUE(pcl->bSetValue(&clHost));
         }},
        {"made a text", [](CNAConvertVariant* pcl) { pcl->InitTypeVariantAny(VQTYPE_DSTRW, 0); }},
    };
    const std::vector<std::string> asRows = {"2024-03-05 10:20:30.000001", "2023-12-31 23:59:59.999"};
    for (const stCase& st : tabCases) {
        SCOPED_TRACE(st.pszWhat);
        CSlotFixture cl(NA_IT_DATETIME, 8);
        auto* pclTarget = new CNAConvertVariant(nullptr, nullptr);
        pclTarget->AddRef();
        unsigned char* pbySlot = nullptr;
        ASSERT_NO_FATAL_FAILURE(_StartServerTextRows(&cl, pclTarget, &pbySlot));
        int nFreed = 0;
        auto* pclBlock = new CBlockHold(asRows, &nFreed);
        ASSERT_NO_FATAL_FAILURE(_WriteServerTextRow(&cl, pbySlot, pclBlock->pszField(0), pclBlock));
        ASSERT_NO_FATAL_FAILURE(st.fnBetween(pclTarget));
        ASSERT_NO_FATAL_FAILURE(_WriteServerTextRow(&cl, pbySlot, pclBlock->pszField(1), pclBlock));
        EXPECT_EQ(sHanded(pclTarget), asRows[1]);
        EXPECT_FALSE(pclTarget->bIsParameter());
        CAny clValue;
        ASSERT_TRUE(pclTarget->bGetValue(&clValue));
        EXPECT_EQ(clValue.nGetType(), VQTYPE_DATETIME);
        // 2023-12-31 23:59:59.999 as the host holds it.
        const uint32_t adwExpected[2] = {2023u << 16 | 12u << 8 | 31u, ((23u * 60 + 59) * 60 + 59) * 1000 + 999};
        EXPECT_EQ(memcmp(clValue.pbyGetValeur(), adwExpected, sizeof(adwExpected)), 0);
        cl.m_clConv.SetServerTextTarget(nullptr);
        pclTarget->nRelease();
        pclBlock->Release();
        EXPECT_EQ(nFreed, 1);
    }
}

// What a copy can leave in a converter, field by field: the roads of its value and of the server's
// values, its room, the server's length, its items and connection, whether a text still waits in a
// result, the value with its type word, and the server's text it names.
std::string sHeldState(CNAConvertVariant* pcl) {
    auto sPtr = [](const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); };
    std::string s = std::to_string(pcl->eGetVarType()) + "/" + std::to_string(pcl->eGetStorageDB()) + " room " +
                    std::to_string(pcl->nGetCapacity()) + "/" + std::to_string(pcl->nGetDataSize()) + " server " +
                    std::to_string(pcl->nGetDataLengthDB()) + " items " + sPtr(pcl->piGetItemAnalyseNoRef()) + "," +
                    sPtr(pcl->piGetItemDatabaseNoRef()) + " cnx " + sPtr(pcl->pclGetCnx()) +
                    (pcl->bPending() ? " pending " : " made ");
    const CAny* pclValue = nullptr;
    pcl->bGetValue(&pclValue);
    s += std::to_string(pclValue->nGetType());
    if (!pclValue->bIsNull() && pclValue->nGetTypeCode() == VQTYPE_DATETIME)
        s += ":" + std::string(reinterpret_cast<const char*>(pclValue->pbyGetValeur()), sizeof(CDateTime));
    return s + " text " + sHanded(pcl);
}

TEST_F(NAConvertVariantDBTest, HeldCopyOfABlocksNextRowLeavesWhatAWholeCopyLeaves) {
    // An original copies a block's rows from the target, as a browse's reads copy the row's
    // date-time and its server's text; between two rows something changes the target or the
    // original, before or after the next row is written. The original's copy of that row leaves
    // what the whole copy leaves: that of a peer that took the same first copy and the same change,
    // then was told again that it hands no server's text on (it hands none): a call that may change
    // it, which no copy takes the short road after. The next row in the same block, or the next
    // block's first row.
    struct stCase {
        const char* pszWhat;
        bool bOnOriginal;
        std::function<void(CNAConvertVariant*)> fnChange;
    };
    CDateTime clHostDate;
    clHostDate.m_dwDate = 2020u << 16 | 1u << 8 | 2u;
    clHostDate.m_dwTime = 1000;
    auto fnHostValue = [&](CNAConvertVariant* pcl) {
        CAny clHost;
        clHost.SetDATETIME(clHostDate);
        ASSERT_TRUE(pcl->bSetValue(&clHost));
    };
    CSlotFixture clOtherItem(NA_IT_DATETIME, 8);
    auto* pclOtherItem = clOtherItem.m_pclItem;
    const std::vector<stCase> tabCases = {
        {"nothing", false, [](CNAConvertVariant*) {}},
        {"the target made NULL", false, [](CNAConvertVariant* pcl) { pcl->SetNull(); }},
        {"the target given the host's value", false, fnHostValue},
        {"the target's value made NULL in place", false,
         [](CNAConvertVariant* pcl) { pcl->pclGetValue()->SetFlags(VQTYPE_FLAG_NULL); }},
        {"the target's items changed", false, [&](CNAConvertVariant* pcl) { pcl->SetItemDesc(pclOtherItem, nullptr); }},
        {"the target's own server text", false, [](CNAConvertVariant* pcl) { pcl->SetServerText("2020-01-02", 10); }},
        {"the target made a text", false, [](CNAConvertVariant* pcl) { pcl->InitTypeVariantAny(VQTYPE_DSTRW, 0); }},
        {"the original made NULL", true, [](CNAConvertVariant* pcl) { pcl->SetNull(); }},
        {"the original given the host's value", true, fnHostValue},
        {"the original's value made NULL in place", true,
         [](CNAConvertVariant* pcl) { pcl->pclGetValue()->SetFlags(VQTYPE_FLAG_NULL); }},
        {"the original's items changed", true,
         [&](CNAConvertVariant* pcl) { pcl->SetItemDesc(pclOtherItem, nullptr); }},
        {"the original's own server text", true, [](CNAConvertVariant* pcl) { pcl->SetServerText("2020-01-02", 10); }},
        {"the original copied another date-time", true,
         [&](CNAConvertVariant* pcl) {
             CNAConvertVariant clOther(nullptr, nullptr);
             clOther.InitTypeVariantAny(VQTYPE_DATETIME, 0);
             fnHostValue(&clOther);
             ASSERT_TRUE(pcl->bCopyHeldValue(&clOther));
         }},
    };
    const std::vector<std::string> asRows = {"2024-03-05 10:20:30.000001", "2023-12-31 23:59:59.999",
                                             "2025-06-07 08:09:10.5"};
    for (const stCase& st : tabCases) {
        for (const auto& [bBeforeWrite, bNextBlock] :
             {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}, std::pair{false, true}}) {
            SCOPED_TRACE(std::string(st.pszWhat) + (bBeforeWrite ? ", before the write" : ", after the write") +
                         (bNextBlock ? ", the next block" : ""));
            CSlotFixture cl(NA_IT_DATETIME, 8);
            auto* pclTarget = new CNAConvertVariant(nullptr, nullptr);
            pclTarget->AddRef();
            unsigned char* pbySlot = nullptr;
            ASSERT_NO_FATAL_FAILURE(_StartServerTextRows(&cl, pclTarget, &pbySlot));
            int nFreed = 0;
            auto* pclBlock = new CBlockHold(asRows, &nFreed);
            CNAConvertVariant clOriginal(nullptr, nullptr), clPeer(nullptr, nullptr);
            clOriginal.InitTypeVariantAny(VQTYPE_DATETIME, 0);
            clPeer.InitTypeVariantAny(VQTYPE_DATETIME, 0);
            for (size_t n = 0; n + 1 < asRows.size(); n++) {
                ASSERT_NO_FATAL_FAILURE(_WriteServerTextRow(&cl, pbySlot, pclBlock->pszField(n), pclBlock));
                ASSERT_TRUE(clOriginal.bCopyHeldValue(pclTarget));
                ASSERT_TRUE(clPeer.bCopyHeldValue(pclTarget));
            }
            const uint64_t nSerial = clOriginal.nGetSerial();
            if (bBeforeWrite) {
                ASSERT_NO_FATAL_FAILURE(st.fnChange(st.bOnOriginal ? &clOriginal : pclTarget));
            }
            if (st.bOnOriginal) {
                ASSERT_NO_FATAL_FAILURE(st.fnChange(&clPeer));
            }
            int nNextFreed = 0;
            auto* pclNext = new CBlockHold(asRows, &nNextFreed);
            CBlockHold* pclLast = bNextBlock ? pclNext : pclBlock;
            ASSERT_NO_FATAL_FAILURE(_WriteServerTextRow(&cl, pbySlot, pclLast->pszField(asRows.size() - 1), pclLast));
            if (!bBeforeWrite) {
                ASSERT_NO_FATAL_FAILURE(st.fnChange(st.bOnOriginal ? &clOriginal : pclTarget));
            }
            clPeer.SetServerTextTarget(nullptr);
            const bool bCopied = clOriginal.bCopyHeldValue(pclTarget);
            EXPECT_EQ(bCopied, clPeer.bCopyHeldValue(pclTarget));
            EXPECT_EQ(sHeldState(&clOriginal), sHeldState(&clPeer));
            // A block's next row with nothing between takes the row's parts alone.
            if (st.pszWhat == tabCases[0].pszWhat) {
                EXPECT_EQ(clOriginal.nGetSerial(), nSerial);
            }
            cl.m_clConv.SetServerTextTarget(nullptr);
            pclTarget->nRelease();
            pclBlock->Release();
            pclNext->Release();
            clOriginal.SetNull();
            clPeer.SetNull();
            EXPECT_EQ(nFreed, 1);
            EXPECT_EQ(nNextFreed, 1);
        }
    }
}

TEST_F(NAConvertVariantDBTest, EightBitServerTextKeepsItsBytes) {
    // A connection whose client code page is the host's: the bytes are copied, the last one a zero.
    CSlotFixture cl(NA_IT_TEXTE, 5);
    EXPECT_TRUE(cl.bFetch("caf\xE9xyz", 1252));
    EXPECT_EQ(cl.sSlot(), S("caf\xE9\0", 5));
}

TEST_F(NAConvertVariantDBTest, NullAndTheFollowingValue) {
    CSlotFixture cl(NA_IT_I4, 4);
    EXPECT_TRUE(cl.bFetch("5"));
    cl.m_clConv.SetNull();
    cl.m_clConv.bConvertDataToYF(&cl.m_clRecord);
    EXPECT_FALSE(cl.bDefined());
    EXPECT_EQ(cl.sSlot(), std::string(4, '\0'));
    EXPECT_TRUE(cl.bFetch("6"));  // a value after a NULL is defined again
    EXPECT_TRUE(cl.bDefined());
    EXPECT_EQ(cl.sSlot(), S("\x06\0\0\0", 4));

    // The same for a binary field whose bytes come unescaped, without text.
    CSlotFixture clBin(NA_IT_BINAIRE, 6);
    clBin.m_clConv.SetNull();
    clBin.m_clConv.bConvertDataToYF(&clBin.m_clRecord);
    EXPECT_FALSE(clBin.bDefined());
    const unsigned char aby[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    EXPECT_TRUE(clBin.m_clConv.bSetValueDB(aby, sizeof(aby)));
    clBin.m_clConv.bConvertDataToYF(&clBin.m_clRecord);
    EXPECT_TRUE(clBin.bDefined());
    EXPECT_EQ(clBin.sSlot(), S("\x04\0\xDE\xAD\xBE\xEF", 6));  // the slot's count, then what fits
}

TEST_F(NAConvertVariantDBTest, BinaryCountsNeverWrap) {
    CSlotFixture cl(NA_IT_BINAIRE, 70002);
    std::string s(70000, 'x');
    EXPECT_TRUE(cl.bFetch(s));
    const std::string sSlot = cl.sSlot();
    EXPECT_EQ(static_cast<unsigned char>(sSlot[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(sSlot[1]), 0xFF);
    EXPECT_EQ(sSlot[2 + 65534], 'x');
    EXPECT_EQ(sSlot[2 + 65535], '\0');
}

TEST_F(NAConvertVariantDBTest, ANumberTheHostCannotReadIsReported) {
    CErrorHolder clErr;
    CSlotFixture cl(NA_IT_I4, 4, clErr.p);
    EXPECT_TRUE(cl.bFetch("77"));
    EXPECT_FALSE(cl.bFetch("12a"));
    EXPECT_EQ(cl.sSlot(), std::string(4, '\0'));  // no value of an earlier row is left
    EXPECT_FALSE(cl.bDefined());
    EXPECT_EQ(clErr.nCode(), 53u);
    EXPECT_NE(clErr.sUser().find(L"12a"), std::wstring::npos);
    EXPECT_EQ(clErr.sText(CXError::EIT_LOGICALTABLENAME), L"tab");
    EXPECT_EQ(clErr.sText(CXError::EIT_ITEMNAME), L"item");
}

// A row's value that does not convert names the type the server sends it as, whichever road the
// item's type reads it by (an integer's through the host, a decimal's as an 8-bit text); without
// the server's type, the type the value is handed on as is named in the host's language.
TEST_F(NAConvertVariantDBTest, ARowValueThatDoesNotConvertNamesItsTypes) {
    const std::string s1e38 = "1" + std::string(38, '0');
    const std::wstring sw1e38(s1e38.begin(), s1e38.end());
    struct Case {
        eNA_ITEMTYPE eType;
        unsigned nSize;
        std::string sServer;
        const wchar_t* pszServerType;  // null: not known
        std::wstring sMessage;
    } aCases[] = {
        {NA_IT_I4, 4, "v101", L"text",
         L"The value 'v101' that the server sends as text cannot be converted to the item item (NA_IT_I4)."},
        {NA_IT_DECIMAL, 20, s1e38, L"numeric",
         L"The value '" + sw1e38 +
             L"' that the server sends as numeric cannot be converted to the item item (NA_IT_DECIMAL)."},
        {NA_IT_I4, 4, "v101", nullptr,
         L"The value 'v101' (Unicode string) cannot be converted to the item item (NA_IT_I4)."},
        {NA_IT_DECIMAL, 20, s1e38, nullptr,
         L"The value '" + sw1e38 + L"' (ANSI string) cannot be converted to the item item (NA_IT_DECIMAL)."},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sServer + (c.pszServerType != nullptr ? " known" : " unknown"));
        CErrorHolder clErr;
        CSlotFixture cl(c.eType, c.nSize, clErr.p, 38, 0);
        cl.m_clConv.SetServerTypeName(c.pszServerType);
        EXPECT_FALSE(cl.bFetch(c.sServer));
        cl.m_clConv.SetServerTypeName(nullptr);
        EXPECT_EQ(clErr.nCode(), 53u);
        EXPECT_EQ(clErr.sUser(), c.sMessage);
    }
}

TEST_F(NAConvertVariantDBTest, ValuesHeldInTheVariant) {
    // A converter without a slot (a memo, a query result) keeps the value in its variant.
    CNAConvertVariant cl(nullptr, nullptr);
    struct Case {
        unsigned short nType;
        std::string sServer;
        void (*pfCheck)(const CAny&);
    };
    const Case tab[] = {
        {VQTYPE_DSTRA, "caf\xC3\xA9", [](const CAny& c) { EXPECT_EQ(sTexteA(c), "caf\xE9"); }},
        {VQTYPE_DSTRW, "caf\xC3\xA9", [](const CAny& c) { EXPECT_EQ(sTexteW(c), L"caf\u00e9"); }},
        {VQTYPE_I4, "-12", [](const CAny& c) { EXPECT_EQ(tBrut<int32_t>(c), -12); }},
        {VQTYPE_BOOL, "t", [](const CAny& c) { EXPECT_EQ(tBrut<int32_t>(c), 1); }},
        {VQTYPE_BIN, std::string("a\0b", 3),
         [](const CAny& c) {
             unsigned long n = 0;
             c.pclGetValeur()->nGetUtilDataSize(&n);
             EXPECT_EQ(n, 3u);
         }},
        {VQTYPE_DSTRA, "", [](const CAny& c) { EXPECT_EQ(sTexteA(c), ""); }},
    };
    for (const auto& c : tab) {
        SCOPED_TRACE(c.nType);
        cl.InitTypeVariantAny(c.nType, 0);
        cl.SetNull();
        ASSERT_TRUE(cl.bSetValueDB(c.sServer.data(), c.sServer.size(), 65001));
        CAny clOut;
        ASSERT_TRUE(cl.bGetValue(&clOut));
        EXPECT_EQ(clOut.nGetTypeCode(), c.nType);
        EXPECT_FALSE(clOut.bIsNull());
        c.pfCheck(clOut);
    }
}

TEST_F(NAConvertVariantDBTest, WideTextsHeldInTheVariantAtEveryLength) {
    // A memo's text, one value after another in the same converter: ASCII runs of every length
    // around eight characters and around the short texts' bound, and characters beyond ASCII
    // among them, each read whole.
    auto sASCII = [](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; i++) s += static_cast<char>('!' + i % 94);
        return s;
    };
    std::vector<std::string> asServer;
    for (size_t n : {1, 7, 8, 9, 16, 17, 255, 256, 257, 1000}) asServer.push_back(sASCII(n));
    asServer.push_back(sASCII(8) + "\xC3\xA9" + sASCII(9));
    asServer.push_back(sASCII(15) + "\xE2\x82\xAC");
    asServer.push_back("\xC3\xA9" + sASCII(300));
    asServer.push_back(sASCII(3));
    for (const unsigned short nType : {VQTYPE_DSTRW, VQTYPE_PSTRW}) {
        CNAConvertVariant cl(nullptr, nullptr);
        for (const std::string& sServer : asServer) {
            SCOPED_TRACE(testing::Message() << nType << " <- " << sServer.size() << " bytes");
            std::wstring sExpected;
            for (size_t i = 0; i < sServer.size(); i++) {
                const unsigned char c = static_cast<unsigned char>(sServer[i]);
                if (c < 0x80) {
                    sExpected += static_cast<wchar_t>(c);
                } else if (c == 0xC3) {
                    sExpected += L'\u00e9';
                    i += 1;
                } else {
                    sExpected += L'\u20ac';
                    i += 2;
                }
            }
            cl.InitTypeVariantAny(nType, 0);
            ASSERT_TRUE(cl.bSetValueDB(sServer.data(), sServer.size(), 65001));
            CAny clOut;
            ASSERT_TRUE(cl.bGetValue(&clOut));
            EXPECT_FALSE(clOut.bIsNull());
            EXPECT_EQ(sTexteW(clOut), sExpected);
        }
    }
}

TEST_F(NAConvertVariantDBTest, MemoStringMadeAsThroughATemporaryString) {
    // A memo read row after row into the same wide string, while a copy of the previous row's
    // value (as the original record keeps one) still shares its buffer. Peer: the road through a
    // temporary string, the short ASCII text widened on the stack and copied into a buffer of one
    // more character, any other through the platform's conversion, the value then sharing it.
    auto sASCII = [](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; i++) s += static_cast<char>(' ' + i % 95);
        return s;
    };
    struct Case {
        bool bNull;
        std::string sServer;
    };
    const std::string s4Octets = "\xF0\x9F\x98\x80";  // U+1F600
    const Case tab[] = {
        {false, sASCII(60)},
        {true, ""},
        {false, "a"},
        {false, ""},
        {false, sASCII(80)},
        {false, sASCII(40)},  // shorter than the one before
        {false, sASCII(256)},
        {false, sASCII(257)},
        {false, "caf\xC3\xA9"},
        {false, sASCII(70) + s4Octets},
        {false, s4Octets + "x"},
        {false, std::string("a\x7F") + "b"},
        {false, sASCII(5000)},
        {false, "xy"},  // after a long text
        {false, sASCII(255) + "\xC3\xA9"},
        {false, sASCII(100)},             // after a longer one made by the conversion
        {false, std::string(1, '\x80')},  // not UTF-8
        {false, sASCII(3)},
    };
    CNAConvertVariant cl(nullptr, nullptr);
    cl.InitTypeVariantAny(VQTYPE_DSTRW, 0);
    std::wstring sAvant = L"";
    bool bAvantNull = false;
    for (const Case& c : tab) {
        SCOPED_TRACE(testing::Message() << (c.bNull ? "NULL" : "") << c.sServer.size()
                                        << " bytes: " << c.sServer.substr(0, 20));
        // The previous row's value, kept by a copy that shares its string.
        CAny clCopie;
        ASSERT_TRUE(cl.bGetValue(&clCopie));
        const std::wstring sCopie = sTexteW(clCopie);
        if (!bAvantNull) {
            ASSERT_EQ(sCopie, sAvant);
        }
        bAvantNull = c.bNull;

        // The peer's string.
        CXYString<wchar_t> clPair;
        const std::string& s = c.sServer;
        bool bASCII = !s.empty() && s.size() <= 256;
        for (char ch : s) bASCII = bASCII && static_cast<unsigned char>(ch) < 0x80;
        if (bASCII) {
            std::wstring w(s.begin(), s.end());
            ASSERT_EQ(clPair.__nNew(static_cast<int>(s.size()) + 1, w.data(), static_cast<int>(w.size()), 0),
                      STRMEM_OK);
        } else if (!s.empty()) {
            clPair.nAffecteConversionExplicite(s.data(), static_cast<int>(s.size()), 65001);
        }

        if (c.bNull) {
            cl.SetNull();
        } else {
            ASSERT_TRUE(cl.bSetValueDB(s.data(), s.size(), 65001));
        }
        const CAny* pclValeur = cl.pclGetValue();
        EXPECT_EQ(pclValeur->nGetTypeCode(), VQTYPE_DSTRW);
        EXPECT_EQ(pclValeur->bIsNull() != 0, c.bNull);
        EXPECT_EQ(sTexteW(clCopie), sCopie);
        if (c.bNull) continue;
        wchar_t* psz;
        memcpy(&psz, pclValeur->pbyGetValeur(), sizeof(psz));
        if (clPair.pszGetBuffer() == nullptr) {
            EXPECT_EQ(psz, nullptr);
            sAvant = L"";
            continue;
        }
        ASSERT_NE(psz, nullptr);
        const STStrMemHeader* pst = CBaseStrMem::s_pstGetHeader(psz);
        const STStrMemHeader* pstPair = CBaseStrMem::s_pstGetHeader(clPair.pszGetBuffer());
        EXPECT_EQ(pst->dwFlags, pstPair->dwFlags);
        EXPECT_EQ(pst->nCount, 1u);
        EXPECT_EQ(pst->nCapacity, pstPair->nCapacity);
        ASSERT_EQ(pst->nLength, pstPair->nLength);
        // The units and the 32-bit zero after them.
        EXPECT_EQ(memcmp(psz, clPair.pszGetBuffer(), static_cast<size_t>(pst->nLength) + 4), 0);
        sAvant = clPair.pszGet();
    }
}

// A memo read back just after the host wrote it: when the server's text or bytes are the very value
// the converter holds (shared with the host), that value stays, buffer and all, instead of a
// second copy of it; any other value replaces it and leaves the host's alone.
TEST_F(NAConvertVariantDBTest, ALongValueReadBackAsItIsHeldKeepsItsBuffer) {
    std::string sText;
    for (int i = 0; i < 400; i++) sText += i % 50 == 0 ? "\xC3\xA9\xE2\x82\xAC'\\\xF0\x9F\x98\x80" : "abc";
    std::wstring wsText(sText.size(), L'\0');
    wsText.resize(static_cast<size_t>(MultiByteToWideChar(65001, 0, sText.data(), static_cast<int>(sText.size()),
                                                          wsText.data(), static_cast<int>(wsText.size()))));
    std::string sBytes;
    for (int i = 0; i < 1000; i++) sBytes += static_cast<char>(i * 7);
    struct Case {
        const char* pszName;
        unsigned short nType;
        std::string sServer;  // what the server gives back
        std::string sOther;   // another value of the same length
    };
    std::string sOtherText = sText, sOtherBytes = sBytes;
    sOtherText.back() = 'z';
    sOtherBytes.back() = '\x01';
    const Case tab[] = {{"text", VQTYPE_DSTRW, sText, sOtherText}, {"bytes", VQTYPE_BIN, sBytes, sOtherBytes}};
    auto pWhere = [](const CAny& c) {
        void* p = nullptr;
        c.pclGetValeur()->nGetDataAdr(&p);
        return p;
    };
    for (const Case& c : tab) {
        SCOPED_TRACE(c.pszName);
        CAny clHost;
        if (c.nType == VQTYPE_DSTRW) {
            clHost.__SetType(VQTYPE_DSTRW, 0);
            clHost.pclGetValeur()->SetValue(wsText.data(), static_cast<unsigned long>(wsText.size() * sizeof(wchar_t)));
            clHost.ClearFlags(VQTYPE_FLAG_NULL);
        } else {
            clHost.SetBIN(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size());
        }
        CNAConvertVariant cl(nullptr, nullptr);
        cl.InitTypeVariantAny(c.nType, 0);
        ASSERT_TRUE(cl.bSetValue(&clHost));
        ASSERT_EQ(pWhere(*cl.pclGetValue()), pWhere(clHost));

        ASSERT_TRUE(cl.bSetValueDB(c.sServer.data(), c.sServer.size(), 65001));
        EXPECT_EQ(pWhere(*cl.pclGetValue()), pWhere(clHost)) << "the same value: kept";
        EXPECT_EQ(cl.pclGetValue()->nGetType(), c.nType);

        ASSERT_TRUE(cl.bSetValueDB(c.sOther.data(), c.sOther.size(), 65001));
        EXPECT_NE(pWhere(*cl.pclGetValue()), pWhere(clHost)) << "another value: its own";
        CAny clOut;
        ASSERT_TRUE(cl.bGetValue(&clOut));
        if (c.nType == VQTYPE_DSTRW) {
            EXPECT_EQ(sTexteW(clOut).back(), L'z');
            EXPECT_EQ(sTexteW(clOut).substr(0, 10), wsText.substr(0, 10));
            EXPECT_EQ(sTexteW(clHost), wsText);
        } else {
            unsigned long n = 0;
            clOut.pclGetValeur()->nGetUtilDataSize(&n);
            ASSERT_EQ(n, sBytes.size());
            EXPECT_EQ(memcmp(pWhere(clOut), c.sOther.data(), n), 0);
            EXPECT_EQ(memcmp(pWhere(clHost), sBytes.data(), n), 0);
        }
    }
}

// A bytea's hexadecimal text decoded straight into the binary value: every byte in either case of
// digits, the value held by the host kept when the digits are its bytes, and a text the road does
// not take (no digits, an odd count, a stray character, a value that is not binary) leaving the
// value as it was for the client library's decoding.
TEST_F(NAConvertVariantDBTest, HexadecimalBytesGoStraightIntoTheBinaryValue) {
    std::string sBytes, sLower, sUpper;
    for (int i = 0; i < 512; i++) {
        const auto by = static_cast<unsigned char>(i % 256 == 0 ? i / 256 : i % 256);
        sBytes += static_cast<char>(by);
        char sz[3];
        snprintf(sz, sizeof(sz), "%02x", by);
        sLower += sz;
        snprintf(sz, sizeof(sz), "%02X", by);
        sUpper += sz;
    }
    auto sHeld = [](const CAny& c) {
        void* p = nullptr;
        unsigned long n = 0;
        c.pclGetValeur()->nGetDataAdr(&p);
        c.pclGetValeur()->nGetUtilDataSize(&n);
        return p == nullptr ? std::string() : std::string(static_cast<const char*>(p), n);
    };
    for (const std::string* ps : {&sLower, &sUpper}) {
        CNAConvertVariant cl(nullptr, nullptr);
        cl.InitTypeVariantAny(VQTYPE_BIN, 0);
        cl.SetNull();
        ASSERT_TRUE(cl.bPrendValeurDBHexa(ps->data(), ps->size()));
        EXPECT_EQ(cl.pclGetValue()->nGetType(), VQTYPE_BIN) << "no longer NULL";
        EXPECT_EQ(sHeld(*cl.pclGetValue()), sBytes);
    }

    // The host's value read back as it is held keeps its buffer; other bytes are the value's own.
    CAny clHost;
    clHost.SetBIN(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size());
    CNAConvertVariant cl(nullptr, nullptr);
    cl.InitTypeVariantAny(VQTYPE_BIN, 0);
    ASSERT_TRUE(cl.bSetValue(&clHost));
    void* pHost = nullptr;
    clHost.pclGetValeur()->nGetDataAdr(&pHost);
    ASSERT_TRUE(cl.bPrendValeurDBHexa(sLower.data(), sLower.size()));
    void* pHeld = nullptr;
    cl.pclGetValue()->pclGetValeur()->nGetDataAdr(&pHeld);
    EXPECT_EQ(pHeld, pHost);
    std::string sOther = sLower;
    sOther.back() = 'e';
    ASSERT_TRUE(cl.bPrendValeurDBHexa(sOther.data(), sOther.size()));
    cl.pclGetValue()->pclGetValeur()->nGetDataAdr(&pHeld);
    EXPECT_NE(pHeld, pHost);
    EXPECT_EQ(sHeld(*cl.pclGetValue()).back(), '\xfe');
    EXPECT_EQ(sHeld(clHost), sBytes) << "the host's value untouched";

    const std::string sBefore = sHeld(*cl.pclGetValue());
    for (const std::string& sRefused : {std::string(), std::string("abc"), sLower.substr(0, 10) + "g0",
                                        sLower.substr(0, 10) + " 0", std::string("0\0", 3)}) {
        SCOPED_TRACE(sRefused);
        EXPECT_FALSE(cl.bPrendValeurDBHexa(sRefused.data(), sRefused.size()));
        EXPECT_EQ(sHeld(*cl.pclGetValue()), sBefore);
    }
    CNAConvertVariant clText(nullptr, nullptr);
    clText.InitTypeVariantAny(VQTYPE_DSTRW, 0);
    clText.SetNull();
    EXPECT_FALSE(clText.bPrendValeurDBHexa(sLower.data(), sLower.size()));
    EXPECT_TRUE(clText.pclGetValue()->bIsNull());
}

TEST_F(NAConvertVariantDBTest, WideServerTextWithoutSeparators) {
    // Dates and times the SQL layer hands over as wide text, separators removed.
    struct Case {
        eNA_ITEMTYPE eType;
        unsigned nSize;
        const wchar_t* psz;
        std::string sSlot;
    };
    const Case tab[] = {
        {NA_IT_DATE8, 9, L"20240305", S("20240305\0", 9)},
        {NA_IT_DATETIME, 8, L"20240305102030", sDateTime(2024, 3, 5, nMs(10, 20, 30, 0))},
        {NA_IT_HEURE, 10, L"102030", S("102030000\0", 10)},
        {NA_IT_TEXTE, 6, L"h\u00e9llo!", S("h\xE9llo", 5) + std::string(1, '\0')},
        {NA_IT_I4, 4, L"300", S("\x2C\x01\0\0", 4)},
        {NA_IT_BOOLEEN, 1, L"0", S("\0", 1)},
    };
    for (const auto& c : tab) {
        SCOPED_TRACE(g_pszGetNAItemTypeName(c.eType));
        CSlotFixture cl(c.eType, c.nSize);
        EXPECT_TRUE(cl.m_clConv.bSetValueDB(c.psz, wcslen(c.psz)));
        cl.m_clConv.bConvertDataToYF(&cl.m_clRecord);
        EXPECT_EQ(cl.sSlot(), c.sSlot);
        EXPECT_TRUE(cl.bDefined());
    }
    CSlotFixture cl(NA_IT_I4, 4);
    EXPECT_TRUE(cl.m_clConv.bSetValueFromDB(nullptr, 0));
    EXPECT_TRUE(cl.m_clConv.bIsNull());
}

}  // namespace

// The roads of a whole row's read against the general read of the same field: every item kind a
// row's text reaches (integers of every size, money, Unicode text, 8-bit text, reals, dates,
// booleans, bytes, memos) bound to its slot as a column binds it, and in the variant, each text
// read in turn into a converter of each road after NULLs and other texts; the same answer, slot,
// NULL flag, data size and state at every step. The texts are those the roads take and those
// they must leave to the general read (a sign of plus, blanks, too many digits, a value outside
// the type, damaged UTF-8, another code page).
TEST_F(NAConvertVariantDBTest, RowReadAsTheGeneralRead) {
    const std::vector<std::string> tabTexts = {
        "0",
        "7",
        "-0",
        "-1",
        "123",
        "255",
        "256",
        "-128",
        "-129",
        "32767",
        "32768",
        "-32769",
        "65535",
        "65536",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "4294967295",
        "4294967296",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "1234567890123456789",
        "12345678901234567890",
        "00000000000000000001",
        "+1",
        " 1",
        "1 ",
        "1-",
        "--1",
        "-",
        "1e3",
        "0x10",
        "12345.67",
        "0.00",
        "-0.5",
        "99999.99",
        "1.",
        ".5",
        "1.1",
        "1.123456",
        "1.1234567",
        "-1.000000",
        "123456789012",
        "1234567890123",
        "123456789012.123456",
        "-123456789012.999999",
        "1,5",
        "1.2.3",
        "1.5e2",
        "NaN",
        "Infinity",
        "-Infinity",
        "3.4028235e38",
        "1e-320",
        "abc",
        "h\xC3\xA9llo",
        "\xE2\x82\xAC\xF0\x9F\x98\x80",
        "a\xC3",
        "\xED\xA0\x80",
        "\xC0\xAF",
        "\xFF",
        std::string(300, 'x'),
        "caf\xC3\xA9 " + std::string(70, 'y'),
        "2024-03-05 10:20:30",
        "2024-03-05",
        "10:20:30",
        "t",
        "f",
        "true",
        "false",
    };
    const std::vector<std::pair<eNA_ITEMTYPE, unsigned>> tabItems = {
        {NA_IT_UI1, 1},      {NA_IT_UI2, 2},         {NA_IT_UI4, 4},       {NA_IT_UI8, 8},        {NA_IT_I1, 1},
        {NA_IT_I2, 2},       {NA_IT_I4, 4},          {NA_IT_I8, 8},        {NA_IT_MONETAIRE, 10}, {NA_IT_R4, 4},
        {NA_IT_R8, 8},       {NA_IT_UNICODE, 12},    {NA_IT_UNICODE, 2},   {NA_IT_UNICODE, 202},  {NA_IT_UNICODE, 1000},
        {NA_IT_TEXTE, 11},   {NA_IT_CHAR, 1},        {NA_IT_DATETIME, 8},  {NA_IT_DATE8, 9},      {NA_IT_BOOLEEN, 1},
        {NA_IT_BINAIRE, 10}, {NA_IT_MEMOUNICODE, 8}, {NA_IT_MEMOTEXTE, 8},
    };
    auto sState = [](const CSlotFixture& cl) {
        CAny clValue;
        const int bValue = cl.m_clConv.bGetValue(&clValue);
        const wchar_t* psz = nullptr;
        std::string sText;
        if (bValue && clValue.pclGetValeur()->nGetPCWSTR(&psz) == VQERR_OK && psz != nullptr)
            for (; *psz != 0; psz++) sText += std::to_string(static_cast<unsigned>(*psz)) + ",";
        return testing::PrintToString(std::make_tuple(
            cl.sSlot(), cl.m_clConv.bIsNull(), cl.m_clConv.nGetDataSize(), static_cast<int>(cl.m_clConv.eGetVarType()),
            static_cast<int>(cl.m_clConv.eGetStorageDB()), cl.m_clConv.pclGetValue()->nGetType(), bValue, sText));
    };
    for (bool bVariant : {false, true}) {
        for (const auto& [eType, nSize] : tabItems) {
            for (unsigned nCodePage : {65001u, 1252u}) {
                SCOPED_TRACE(testing::Message() << g_pszGetNAItemTypeName(eType) << "/" << nSize << " in code page "
                                                << nCodePage << (bVariant ? ", in the variant" : ""));
                CSlotFixture clRow(eType, nSize), clGeneral(eType, nSize);
                if (bVariant) {
                    const unsigned short nType = ConverteItemToVQType(eType, 0);
                    clRow.m_clConv.InitTypeVariantAny(nType, 0);
                    clGeneral.m_clConv.InitTypeVariantAny(nType, 0);
                }
                for (size_t i = 0; i < tabTexts.size(); i++) {
                    const std::string& s = tabTexts[i];
                    SCOPED_TRACE(testing::Message() << "\"" << s << "\"");
                    // A NULL before some texts: the first read after it sets the binding up again.
                    if (i % 5 == 3) {
                        clRow.m_clConv.SetNull();
                        clGeneral.m_clConv.SetNull();
                    }
                    const int bRow = clRow.m_clConv.bSetRowValueDB(s.c_str(), nCodePage);
                    const int bGeneral = clGeneral.m_clConv.bSetValueDB(s.data(), s.size(), nCodePage);
                    EXPECT_EQ(bRow, bGeneral);
                    EXPECT_EQ(sState(clRow), sState(clGeneral));
                }
                // A boolean's "1" and "0" after the texts, and again after a NULL.
                for (bool b : {true, false, true, false}) {
                    const int bRow = clRow.m_clConv.bSetRowBoolDB(b);
                    const int bGeneral = clGeneral.m_clConv.bSetValueDB(b ? "1" : "0", 1, 1252);
                    EXPECT_EQ(bRow, bGeneral);
                    EXPECT_EQ(sState(clRow), sState(clGeneral));
                    clRow.m_clConv.SetNull();
                    clGeneral.m_clConv.SetNull();
                }
            }
        }
    }
    // Known answers of the direct roads: an integer, money, a Unicode text that fits and one that
    // does not, a boolean.
    CSlotFixture clI4(NA_IT_I4, 4), clMoney(NA_IT_MONETAIRE, 10), clText(NA_IT_UNICODE, 8), clBool(NA_IT_BOOLEEN, 1);
    EXPECT_TRUE(clI4.m_clConv.bSetRowValueDB("-2147483648", 65001));
    EXPECT_EQ(clI4.sSlot(), S("\0\0\0\x80", 4));
    EXPECT_TRUE(clMoney.m_clConv.bSetRowValueDB("-1.5", 65001));
    const int64_t llMillionths = -1500000;
    EXPECT_EQ(clMoney.sSlot(), std::string(reinterpret_cast<const char*>(&llMillionths), 8) + S("\xFF\xFF", 2));
    EXPECT_TRUE(clText.m_clConv.bSetRowValueDB("\xC3\xA9t\xC3\xA9", 65001));
    EXPECT_EQ(clText.sSlot(), S("\xE9\0t\0\xE9\0\0\0", 8));
    EXPECT_EQ(clText.m_clConv.nGetDataSize(), 6u);
    EXPECT_TRUE(clText.m_clConv.bSetRowValueDB("abcdef", 65001));
    EXPECT_EQ(clText.sSlot(), S("a\0b\0c\0\0\0", 8));
    EXPECT_TRUE(clBool.m_clConv.bSetRowBoolDB(true));
    EXPECT_EQ(clBool.sSlot(), "\x01");
}

// A row's writer writes the next row's value into the slot and leaves the converter as its setters
// would, whatever was done to it since the row before: asked again only when something changed it,
// so every change must be seen (a parameter's flag, a NULL, a value not read yet, a value of the
// host's). Each converter after its rows stands as a twin that took the same change and wrote the
// same value without rows before.
TEST_F(NAConvertVariantDBTest, ARowWritersSlotStandsAsTheSettersLeaveItAfterEachChangeBetweenRows) {
    const std::vector<std::pair<const char*, std::function<void(CNAConvertVariant&)>>> tabChanges = {
        {"nothing", [](CNAConvertVariant&) {}},
        {"made a parameter", [](CNAConvertVariant& cl) { cl.SetParameter(1); }},
        {"made NULL", [](CNAConvertVariant& cl) { cl.SetNull(); }},
        {"to be read again", [](CNAConvertVariant& cl) { cl.SetUnreadYet(); }},
        {"the host's value", [](CNAConvertVariant& cl) { cl.bSetValue(41); }},
    };
    // The value written as the writer writes it, then what the converter and the record hold.
    auto sWrite = [](CSlotFixture& cl, int32_t n) {
        CNAConvertVariant& clConv = cl.m_clConv;
        unsigned char* pbySlot = clConv.pbyRowSlot(clConv.nGetTypeCode());
        if (pbySlot == nullptr) return std::string("no slot");
        memcpy(pbySlot, &n, sizeof(n));
        clConv.RowSlotSet();
        CAny clValue;
        const int bValue = clConv.bGetValue(&clValue);
        std::string s = testing::PrintToString(
            std::make_tuple(clConv.bIsParameter(), clConv.bIsNull(), clConv.bPending(),
                            static_cast<int>(clConv.eGetVarType()), bValue, clValue.nGetType(), clConv.nGetDataSize()));
        clConv.bConvertDataToYF(&cl.m_clRecord);
        return s + (cl.bDefined() ? " defined " : " undefined ") + testing::PrintToString(cl.sSlot());
    };
    // Written as the fill writes a browse's rows, nothing else asked of the converter after it.
    auto bWriteOnly = [](CSlotFixture& cl, int32_t n) {
        unsigned char* pbySlot = cl.m_clConv.pbyRowSlot(cl.m_clConv.nGetTypeCode());
        if (pbySlot == nullptr) return false;
        memcpy(pbySlot, &n, sizeof(n));
        cl.m_clConv.RowSlotSet();
        return true;
    };
    for (const auto& [pszChange, fnChange] : tabChanges) {
        SCOPED_TRACE(pszChange);
        CSlotFixture cl(NA_IT_I4, 4);
        ASSERT_TRUE(cl.bFetch("5"));
        EXPECT_EQ(sWrite(cl, 6), sWrite(cl, 6));
        ASSERT_TRUE(bWriteOnly(cl, 7));
        ASSERT_TRUE(bWriteOnly(cl, 7));
        fnChange(cl.m_clConv);
        CSlotFixture clTwin(NA_IT_I4, 4);
        ASSERT_TRUE(clTwin.bFetch("5"));
        fnChange(clTwin.m_clConv);
        EXPECT_EQ(sWrite(cl, 8), sWrite(clTwin, 8));
        EXPECT_FALSE(cl.m_clConv.bIsParameter());
        EXPECT_FALSE(cl.m_clConv.bIsNull());
    }
}
