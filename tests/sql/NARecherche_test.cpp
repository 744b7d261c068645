// Key searches: composite values read from the host's bytes (never past them, however short or
// malformed), the fillers that stand for the smallest and the largest value, the states of a
// search that browses on, equality and copies of searches, and the extreme values of the types.
#include <climits>
#include <optional>
#include <string>

#include "tests/sql/BrowseTestSupport.h"
#include "variant/DateTime.h"
#include "variant/Duree.h"
#include "variant/Money.h"

using namespace browsetest;

namespace {

CAny clBytes(const std::string& s) {
    CAny cl;
    cl.SetBIN(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    return cl;
}
std::string sInt(int n) {
    return std::string(reinterpret_cast<const char*>(&n), 4);
}
// k1 on its 10 bytes.
std::string sK1(const std::string& s) {
    std::string sOut = s;
    sOut.resize(10, '\0');
    return sOut;
}

}  // namespace

class NARechercheTest : public BrowseTest {
protected:
    void SetUp() override {
        BrowseTest::SetUp();
        m_pclSearch = new CNARecherche(m_pclError, m_pclCnx);
        m_pclSearch->AddRef();
    }
    void TearDown() override {
        m_pclSearch->nRelease();
        BrowseTest::TearDown();
    }
    std::wstring sWhere(CNARecherche* pclSearch, CNARecord* pclRecord) {
        CNACommand* pcl = pclCommand();
        EXPECT_TRUE(pclSearch->bGetSQL(pcl, nullptr, pclRecord));
        return sFormat(pcl);
    }
    CNARecherche* m_pclSearch = nullptr;
};

TEST_F(NARechercheTest, CompositeValuesReadFromTheirBytes) {
    struct Case {
        const char* pszName;
        std::string sValue;
        int bExact;
        const wchar_t* pszWhere;
    };
    const Case tab[] = {
        {"both parts", sK1("b") + sInt(2), 1, L"\"k1\"='b' AND \"k2\"=2"},
        {"a text filling its part", "abcdefghij" + sInt(7), 1, L"\"k1\"='abcdefghij' AND \"k2\"=7"},
        // The integer lacks a byte: it cannot be read, and the exact search takes the empty value.
        {"a part cut short", sK1("b") + sInt(2).substr(0, 3), 1, L"\"k1\"='b' AND \"k2\"=0"},
        {"a part cut short, generic", sK1("b") + sInt(2).substr(0, 3), 0, L"\"k1\" LIKE 'b%'"},
        {"a prefix of the first part", "ab", 0, L"\"k1\" LIKE 'ab%'"},
        {"bytes beyond the key are not read", sK1("b") + sInt(2) + "garbage", 1, L"\"k1\"='b' AND \"k2\"=2"},
    };
    for (const Case& c : tab) {
        SCOPED_TRACE(c.pszName);
        const CAny cl = clBytes(c.sValue);
        ASSERT_TRUE(m_pclSearch->bSetRecherche(m_pclRecord, piItem(L"kk"), &cl, NA_PARSE_FIRST, c.bExact, 0));
        EXPECT_EQ(sWhere(m_pclSearch, m_pclRecord), c.pszWhere);
    }
}

// A bound of a range whose value ends with the host's filler for the smallest or the largest
// value: the parts before it bound the range.
TEST_F(NARechercheTest, FillersEndingABound) {
    struct Case {
        const char* pszName;
        eNAOperator eOp;
        std::string sValue;
        const wchar_t* pszWhere;
    };
    const Case tab[] = {
        {"up to (b, largest)", NAOP_LESSEQUAL, sK1("b") + "\xFF", L"\"k1\"<='b'"},
        {"from (b, smallest)", NAOP_GREATEREQUAL, sK1("b") + std::string(1, '\0'), L"\"k1\">='b'"},
        {"from (b, largest): the largest integer", NAOP_GREATEREQUAL, sK1("b") + "\xFF",
         L"(\"k1\",\"k2\")>=('b' ,2147483647 )"},
        {"up to (b, 3)", NAOP_LESSEQUAL, sK1("b") + sInt(3), L"(\"k1\",\"k2\")<=('b' ,3 )"},
        // A part given whole is its value, though its first byte be 255 in the record image.
        {"up to (b, 255)", NAOP_LESSEQUAL, sK1("b") + sInt(255), L"(\"k1\",\"k2\")<=('b' ,255 )"},
        {"from (b, -1)", NAOP_GREATEREQUAL, sK1("b") + sInt(-1), L"(\"k1\",\"k2\")>=('b' ,-1 )"},
        {"from (b, largest), cut short", NAOP_GREATEREQUAL, sK1("b") + "\xFF\xFF",
         L"(\"k1\",\"k2\")>=('b' ,2147483647 )"},
    };
    for (const Case& c : tab) {
        SCOPED_TRACE(c.pszName);
        m_pclSearch->__Init();
        const CAny cl = clBytes(c.sValue);
        ASSERT_TRUE(m_pclSearch->bAddExpression(m_pclRecord, piItem(L"kk"), c.eOp, &cl, 0, NAOP_AND, 1));
        EXPECT_EQ(sWhere(m_pclSearch, m_pclRecord), c.pszWhere);
    }
}

// A key of memo texts and an integer (a text, b int, c text): the texts' slots hold none of them,
// so the key's value gives each a room of 256 characters, and the key is described as wide as its
// parts' rooms. A text that fills its room was cut to it and is refused, naming the key and the
// part; so is a value reaching a binary memo part. The search stays as it was.
TEST_F(NARechercheTest, MemoTextPartsCarriedInTheirRoom) {
    auto* pclHost = new CNADataSourceDescription(nullptr, nullptr);
    pclHost->AddRef();
    pclHost->SetLogicalName(L"memo_fx");
    pclHost->bAddItem(L"a", nullptr, nullptr, 1, 8, NA_IT_MEMOTEXTE, -1, -1, 0, 0, 0);
    pclHost->bAddItem(L"b", nullptr, nullptr, 1, 4, NA_IT_I4, -1, -1, 0, 0, 0);
    pclHost->bAddItem(L"c", nullptr, nullptr, 1, 8, NA_IT_MEMOUNICODE, -1, -1, 0, 0, 0);
    pclHost->bAddItem(L"m", nullptr, nullptr, 1, 8, NA_IT_MEMOBINAIRE, -1, -1, 0, 0, 0);
    for (int i = 0; i < 4; i++) pclHost->pclGetItemNoRef(i)->SetNullable(0);
    pclHost->bAddItem(L"kabc", nullptr, nullptr, 1, 0, NA_IT_BINAIRE, -1, 0, NA_KEY_COMPOSED | NA_KEY_PRIMARY, 0, 0);
    for (const wchar_t* psz : {L"a", L"b", L"c"}) pclHost->_bAddItemComponent(pclHost->pclGetItemNoRef(4), psz);
    pclHost->bAddItem(L"kbm", nullptr, nullptr, 1, 0, NA_IT_BINAIRE, -1, 1, NA_KEY_COMPOSED | NA_KEY_UNIQUE, 0, 0);
    for (const wchar_t* psz : {L"b", L"m"}) pclHost->_bAddItemComponent(pclHost->pclGetItemNoRef(5), psz);
    pclHost->UpdateRecordSize();
    auto* pclRecord = new CNARecord(m_pclError, nullptr);
    pclRecord->AddRef();
    ASSERT_TRUE(pclRecord->bInitRecord(pclHost, pclHost, m_pclCnx));
    INAItemDescription* piKey = pclHost->pclNAGetItemNoRef(L"kabc", 3);
    EXPECT_EQ(piKey->nGetItemSize(), 256u + 4u + 512u);

    auto sA = [](const std::string& s, size_t n = 256) {
        std::string sOut = s;
        sOut.resize(n, '\0');
        return sOut;
    };
    auto sC = [](const std::u16string& s, size_t n = 256) {
        std::u16string sUnits = s;
        sUnits.resize(n, u'\0');
        return std::string(reinterpret_cast<const char*>(sUnits.data()), sUnits.size() * sizeof(char16_t));
    };
    struct Case {
        const char* pszName;
        std::string sValue;
        int bExact;
        const wchar_t* pszWhere;  // null: refused
        uint32_t nUserError;
    };
    const Case tab[] = {
        {"every part", sA("x") + sInt(2) + sC(u"q\u00e9"), 1, L"\"a\"='x' AND (\"b\"=2 AND \"c\"='q\u00e9' )", 0},
        {"empty texts", sA("") + sInt(0) + sC(u""), 1, L"\"a\"='' AND (\"b\"=0 AND \"c\"='' )", 0},
        {"the longest texts", sA(std::string(255, 'L')) + sInt(1) + sC(std::u16string(255, u'M')), 1,
         nullptr /* checked below */, 0},
        {"first parts", sA("x") + sInt(2), 0, L"\"a\"='x' AND \"b\"=2", 0},
        {"a prefix of the first", "xy", 0, L"\"a\" LIKE 'xy%'", 0},
        {"a first text that fills its room", std::string(256, 'L') + sInt(1) + sC(u"q"), 1, nullptr, 88},
        {"a last text that fills its room", sA("x") + sInt(1) + sC(std::u16string(256, u'M')), 1, nullptr, 88},
        {"a first text that fills its room, generic", std::string(256, 'L'), 0, nullptr, 88},
    };
    for (const Case& c : tab) {
        SCOPED_TRACE(c.pszName);
        m_pclSearch->__Init();
        m_pclError->Reset();
        const CAny cl = clBytes(c.sValue);
        const int bSet = m_pclSearch->bSetRecherche(pclRecord, piKey, &cl, NA_PARSE_FIRST, c.bExact, 0);
        if (c.nUserError != 0) {
            EXPECT_FALSE(bSet);
            EXPECT_EQ(nUserError(), c.nUserError);
            EXPECT_EQ(m_pclSearch->eGetState(), CNARecherche::STATE_INACTIVE);
            continue;
        }
        ASSERT_TRUE(bSet);
        const std::wstring sGot = sWhere(m_pclSearch, pclRecord);
        if (c.pszWhere != nullptr)
            EXPECT_EQ(sGot, c.pszWhere);
        else
            EXPECT_EQ(sGot, L"\"a\"='" + std::wstring(255, L'L') + L"' AND (\"b\"=1 AND \"c\"='" +
                                std::wstring(255, L'M') + L"' )");
    }

    // A bound ending with the largest character of a text that fills its room stands for a prefix.
    m_pclSearch->__Init();
    const CAny clUpper = clBytes(sA("x") + sInt(1) + sC(std::u16string(255, u'M') + u"\uFFFF"));
    ASSERT_TRUE(m_pclSearch->bAddExpression(pclRecord, piKey, NAOP_LESSEQUAL, &clUpper, 0, NAOP_AND, 1));
    EXPECT_NE(sWhere(m_pclSearch, pclRecord).find(L"\"c\" LIKE '" + std::wstring(255, L'M') + L"%'"),
              std::wstring::npos);
    // The filter refuses a bound as the search does, and stays as it was.
    CNAFilter* pclFilter = new CNAFilter(m_pclError, m_pclCnx);
    pclFilter->AddRef();
    const CAny clLow = clBytes(sA("x") + sInt(0) + sC(u"q"));
    const CAny clTooLong = clBytes(sA("x") + sInt(1) + sC(std::u16string(256, u'M')));
    ASSERT_TRUE(pclFilter->bSetFilter(pclRecord, piKey, &clLow, 1, &clLow, 1, nullptr, 0));
    m_pclError->Reset();
    EXPECT_FALSE(pclFilter->bSetFilter(pclRecord, piKey, &clLow, 1, &clTooLong, 1, nullptr, 0));
    EXPECT_EQ(nUserError(), 88u);
    pclFilter->ActivateFilter(1);
    m_pclSearch->__Init();
    CNACommand* pcl = pclCommand();
    ASSERT_TRUE(m_pclSearch->bGetSQL(pcl, pclFilter, pclRecord));
    EXPECT_EQ(sFormat(pcl), L"\"a\"='x' AND (\"b\"=0 AND \"c\"='q' )");
    pclFilter->nRelease();

    // A binary memo part: refused when the value reaches it, not before.
    INAItemDescription* piBinary = pclHost->pclNAGetItemNoRef(L"kbm", 3);
    m_pclSearch->__Init();
    m_pclError->Reset();
    const CAny clReaching = clBytes(sInt(3) + "\x01\x02");
    EXPECT_FALSE(m_pclSearch->bSetRecherche(pclRecord, piBinary, &clReaching, NA_PARSE_FIRST, 1, 0));
    EXPECT_EQ(nUserError(), 89u);
    const CAny clBefore = clBytes(sInt(3));
    ASSERT_TRUE(m_pclSearch->bSetRecherche(pclRecord, piBinary, &clBefore, NA_PARSE_FIRST, 0, 0));
    EXPECT_EQ(sWhere(m_pclSearch, pclRecord), L"\"b\"=3");
    pclRecord->nRelease();
    pclHost->nRelease();
}

// A binary part is preceded by its byte count, which never takes the reading past the part or the
// value.
TEST_F(NARechercheTest, BinaryPartsReadWithinTheirBounds) {
    auto* pclHost = new CNADataSourceDescription(nullptr, nullptr);
    pclHost->AddRef();
    pclHost->SetLogicalName(L"bin_fx");
    pclHost->bAddItem(L"code", nullptr, nullptr, 1, 6, NA_IT_BINAIRE, -1, -1, 0, 0, 0);
    pclHost->bAddItem(L"num", nullptr, nullptr, 1, 4, NA_IT_I4, -1, -1, 0, 0, 0);
    pclHost->bAddItem(L"kc", nullptr, nullptr, 1, 0, NA_IT_BINAIRE, -1, 0, NA_KEY_COMPOSED | NA_KEY_DUPLICATES, 0, 0);
    pclHost->_bAddItemComponent(pclHost->pclGetItemNoRef(2), L"code");
    pclHost->_bAddItemComponent(pclHost->pclGetItemNoRef(2), L"num");
    pclHost->UpdateRecordSize();
    auto* pclRecord = new CNARecord(m_pclError, nullptr);
    pclRecord->AddRef();
    ASSERT_TRUE(pclRecord->bInitRecord(pclHost, pclHost, m_pclCnx));

    auto sCount = [](uint16_t w) { return std::string(reinterpret_cast<const char*>(&w), 2); };
    struct Case {
        const char* pszName;
        std::string sValue;
        std::string sCode;  // the binary part's bytes
        std::optional<int> nNum;
    };
    const Case tab[] = {
        {"two bytes of four", sCount(2) + std::string("xy\0\0", 4) + sInt(7), "xy", 7},
        {"a count beyond the part", sCount(60000) + "wxyz" + sInt(7), "wxyz", 7},
        {"a count beyond the value", sCount(60000) + "wx", "wx", std::nullopt},
        {"no room for the count", std::string(1, '\x02'), "", std::nullopt},
    };
    for (const Case& c : tab) {
        SCOPED_TRACE(c.pszName);
        m_pclSearch->__Init();
        const CAny cl = clBytes(c.sValue);
        ASSERT_TRUE(
            m_pclSearch->bSetRecherche(pclRecord, pclHost->pclNAGetItemNoRef(L"kc", 3), &cl, NA_PARSE_FIRST, 1, 0));
        CNACommand* pcl = pclCommand();
        ASSERT_TRUE(m_pclSearch->bGetSQL(pcl, nullptr, pclRecord));
        ASSERT_EQ(m_pclSearch->nGetNbParameter(), 2);
        CNAParameter* pclCode = m_pclSearch->pclGetParameter(0);
        CAny clCode;
        pclCode->pclGetValueNoRef()->bGetValue(&clCode);
        void* p = nullptr;
        unsigned long n = 0;
        clCode.pclGetValeur()->nGetDataAdr(&p);
        clCode.pclGetValeur()->nGetUtilDataSize(&n);
        EXPECT_EQ(std::string(static_cast<const char*>(p), p != nullptr ? n : 0), c.sCode);
        pclCode->nRelease();
        CNAParameter* pclNum = m_pclSearch->pclGetParameter(1);
        CAny clNum;
        pclNum->pclGetValueNoRef()->bGetValue(&clNum);
        // A part that could not be read is searched with its type's empty value.
        EXPECT_EQ(tBrut<int32_t>(clNum), c.nNum.value_or(0));
        pclNum->nRelease();
    }
    pclRecord->nRelease();
    pclHost->nRelease();
}

// An upper bound on a composite key (an integer, then a text) whose text ends in the largest
// character of its width reaches every text that begins with what comes before it; that character
// alone stands for the largest text, and the integer bounds alone.
TEST_F(NARechercheTest, UpperBoundTextEndingInTheLargestCharacter) {
    auto* pclHost = new CNADataSourceDescription(nullptr, nullptr);
    pclHost->AddRef();
    pclHost->SetLogicalName(L"upper_fx");
    pclHost->bAddItem(L"num", nullptr, nullptr, 1, 4, NA_IT_I4, -1, -1, 0, 0, 0);
    pclHost->bAddItem(L"t", nullptr, nullptr, 1, 11, NA_IT_TEXTE, -1, -1, 0, 0, 0);
    pclHost->bAddItem(L"w", nullptr, nullptr, 1, 22, NA_IT_UNICODE, -1, -1, 0, 0, 0);
    pclHost->bAddItem(L"knt", nullptr, nullptr, 1, 0, NA_IT_BINAIRE, -1, 0, NA_KEY_COMPOSED | NA_KEY_DUPLICATES, 0, 0);
    pclHost->_bAddItemComponent(pclHost->pclGetItemNoRef(3), L"num");
    pclHost->_bAddItemComponent(pclHost->pclGetItemNoRef(3), L"t");
    pclHost->bAddItem(L"knw", nullptr, nullptr, 1, 0, NA_IT_BINAIRE, -1, 1, NA_KEY_COMPOSED | NA_KEY_DUPLICATES, 0, 0);
    pclHost->_bAddItemComponent(pclHost->pclGetItemNoRef(4), L"num");
    pclHost->_bAddItemComponent(pclHost->pclGetItemNoRef(4), L"w");
    pclHost->UpdateRecordSize();
    auto* pclRecord = new CNARecord(m_pclError, nullptr);
    pclRecord->AddRef();
    ASSERT_TRUE(pclRecord->bInitRecord(pclHost, pclHost, m_pclCnx));

    auto sWide = [](const std::u16string& s) {
        return std::string(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(char16_t));
    };
    const std::u16string LARGEST(1, char16_t(0xFFFF));
    struct Case {
        const char* pszName;
        const wchar_t* pszItem;
        std::string sValue;
        int bBound;
        const wchar_t* pszWhere;
    };
    const Case tab[] = {
        {"8-bit: up to every (5, ab...)", L"knt", sInt(5) + "ab\xFF", 1,
         L"\"num\"<=5 AND (\"num\"<5 OR \"num\"=5 AND (\"t\"<'ab' OR \"t\" LIKE 'ab%' ))"},
        {"8-bit, not a bound: up to every (5, ab...)", L"knt", sInt(5) + "ab\xFF", 0,
         L"\"num\"<=5 AND (\"num\"<5 OR \"num\"=5 AND (\"t\"<'ab' OR \"t\" LIKE 'ab%' ))"},
        {"8-bit: up to (5, the largest text)", L"knt", sInt(5) + "\xFF", 1, L"\"num\"<=5"},
        {"8-bit: up to (5, ab)", L"knt", sInt(5) + "ab", 1,
         L"\"num\"<=5 AND (\"num\"<5 OR \"num\"=5 AND \"t\"<='ab' )"},
        {"wide: up to every (5, ab...)", L"knw", sInt(5) + sWide(u"ab" + LARGEST), 1,
         L"\"num\"<=5 AND (\"num\"<5 OR \"num\"=5 AND (\"w\"<'ab' OR \"w\" LIKE 'ab%' ))"},
        {"wide: up to (5, the largest text)", L"knw", sInt(5) + sWide(LARGEST), 1, L"\"num\"<=5"},
        {"wide: up to (5, ab)", L"knw", sInt(5) + sWide(u"ab"), 1,
         L"\"num\"<=5 AND (\"num\"<5 OR \"num\"=5 AND \"w\"<='ab' )"},
    };
    for (const Case& c : tab) {
        SCOPED_TRACE(c.pszName);
        m_pclSearch->__Init();
        const CAny cl = clBytes(c.sValue);
        ASSERT_TRUE(m_pclSearch->bAddExpression(pclRecord, pclHost->pclNAGetItemNoRef(c.pszItem, 3), NAOP_LESSEQUAL,
                                                &cl, 0, NAOP_AND, c.bBound));
        EXPECT_EQ(sWhere(m_pclSearch, pclRecord), c.pszWhere);
    }
    pclRecord->nRelease();
    pclHost->nRelease();
}

TEST_F(NARechercheTest, BrowsingOnPastTheEqualRecords) {
    const CAny cl = []() {
        CAny c;
        c.SetI4(5);
        return c;
    }();
    EXPECT_EQ(m_pclSearch->bPeutContinuerParcours(0), 0);  // inactive
    ASSERT_TRUE(m_pclSearch->bSetRecherche(m_pclRecord, piItem(L"n"), &cl, NA_PARSE_FIRST, 1, 0));
    EXPECT_EQ(m_pclSearch->bHTrouve(), 1);
    EXPECT_EQ(m_pclSearch->bPeutContinuerParcours(0), 1);
    EXPECT_EQ(m_pclSearch->bPeutContinuerParcours(1), 1);
    // Forward past the equal records: the greater ones; only the other way leads back.
    ASSERT_TRUE(m_pclSearch->bSetContinueParcours(0));
    EXPECT_EQ(m_pclSearch->eGetState(), CNARecherche::STATE_CONTINUE);
    EXPECT_EQ(m_pclSearch->bHTrouve(), 0);
    EXPECT_EQ(m_pclSearch->bPeutContinuerParcours(0), 0);
    EXPECT_EQ(m_pclSearch->bPeutContinuerParcours(1), 1);
    EXPECT_EQ(sWhere(m_pclSearch, m_pclRecord), L"(\"n\">5 OR \"n\" IS NULL)");
    ASSERT_TRUE(m_pclSearch->bReviensParcoursPrecedent(1));
    EXPECT_EQ(m_pclSearch->eGetState(), CNARecherche::STATE_EQUAL);
    EXPECT_EQ(sWhere(m_pclSearch, m_pclRecord), L"\"n\"=5");
    m_pclSearch->Cancel();
    m_pclSearch->bSetContinueParcours(1);
    EXPECT_EQ(m_pclSearch->bHTrouve(), 1);  // the found flag kept after a cancel
    EXPECT_EQ(sWhere(m_pclSearch, m_pclRecord), L"\"n\"<5");
    m_pclSearch->Desactivate();
    EXPECT_EQ(m_pclSearch->bPeutContinuerParcours(1), 0);
    EXPECT_EQ(sWhere(m_pclSearch, m_pclRecord), L"");

    // On a unique item that holds no NULL the continuations compare the same column.
    CAny clId;
    clId.SetI4(3);
    ASSERT_TRUE(m_pclSearch->bSetRecherche(m_pclRecord, piItem(L"id"), &clId, NA_PARSE_FIRST, 1, 0));
    m_pclSearch->bSetContinueParcours(0);
    EXPECT_EQ(sWhere(m_pclSearch, m_pclRecord), L"\"id\">3");
    // A condition that holds for every row adds nothing: back on the equal records.
    CAny clEmpty;
    SetDSTRA(&clEmpty, "");
    ASSERT_TRUE(m_pclSearch->bAddExpression(m_pclRecord, piItem(L"t"), NAOP_GREATEREQUAL, &clEmpty, 0, NAOP_AND, 0));
    EXPECT_EQ(m_pclSearch->eGetState(), CNARecherche::STATE_EQUAL);
    EXPECT_EQ(sWhere(m_pclSearch, m_pclRecord), L"\"id\"=3");
    // Joined to the conditions otherwise.
    CAny clTwo;
    clTwo.SetI4(2);
    ASSERT_TRUE(m_pclSearch->bAddExpression(m_pclRecord, piItem(L"k2"), NAOP_EQUAL, &clTwo, 0, NAOP_AND, 0));
    EXPECT_EQ(sWhere(m_pclSearch, m_pclRecord), L"\"id\"=3 AND \"k2\"=2");
}

TEST_F(NARechercheTest, EqualityAndCopies) {
    CAny clFive, clSix;
    clFive.SetI4(5);
    clSix.SetI4(6);
    CNARecherche* pclOther = new CNARecherche(m_pclError, m_pclCnx);
    pclOther->AddRef();
    EXPECT_EQ(CNARecherche::g_bEqualsSearch(nullptr, nullptr), 1);
    EXPECT_EQ(CNARecherche::g_bEqualsSearch(nullptr, m_pclSearch), 1);  // inactive
    ASSERT_TRUE(m_pclSearch->bSetRecherche(m_pclRecord, piItem(L"n"), &clFive, NA_PARSE_FIRST, 1, 0));
    EXPECT_EQ(CNARecherche::g_bEqualsSearch(m_pclSearch, nullptr), 0);
    ASSERT_TRUE(pclOther->bSetRecherche(m_pclRecord, piItem(L"n"), &clFive, NA_PARSE_FIRST, 1, 0));
    EXPECT_EQ(m_pclSearch->bEqualsSearch(pclOther), 1);
    ASSERT_TRUE(pclOther->bSetRecherche(m_pclRecord, piItem(L"n"), &clSix, NA_PARSE_FIRST, 1, 0));
    EXPECT_EQ(m_pclSearch->bEqualsSearch(pclOther), 0);
    ASSERT_TRUE(pclOther->bSetRecherche(m_pclRecord, piItem(L"k2"), &clFive, NA_PARSE_FIRST, 1, 0));
    EXPECT_EQ(m_pclSearch->bEqualsSearch(pclOther), 0);
    ASSERT_TRUE(pclOther->bSetRecherche(m_pclRecord, piItem(L"n"), &clFive, NA_PARSE_FIRST, 0, 0));
    EXPECT_EQ(m_pclSearch->bEqualsSearch(pclOther), 0);  // generic
    pclOther->nRelease();

    // A copy shares the conditions and the parameters written (not the searched item): it writes
    // the same text, and moves on on its own.
    sWhere(m_pclSearch, m_pclRecord);
    CNARecherche* pclClone = m_pclSearch->pclClone();
    ASSERT_NE(pclClone, nullptr);
    pclClone->AddRef();
    EXPECT_EQ(pclClone->pclGetExpressionNoRef(0), m_pclSearch->pclGetExpressionNoRef(0));
    EXPECT_EQ(pclClone->nGetNbParameter(), 1);
    EXPECT_EQ(pclClone->piGetFetchItemNoRef(), nullptr);
    EXPECT_EQ(sWhere(pclClone, m_pclRecord), L"\"n\"=5");
    pclClone->bSetContinueParcours(0);
    EXPECT_EQ(sWhere(pclClone, m_pclRecord), L"(\"n\">5 OR \"n\" IS NULL)");
    EXPECT_EQ(sWhere(m_pclSearch, m_pclRecord), L"\"n\"=5");
    pclClone->nRelease();
}

// A search set again with the same item and kind keeps the conditions it built last and gives
// them the new value, unless another holder shares them or a write changed them: whichever road it
// takes, it writes what a new search set only once writes, on the equal records and past them.
TEST_F(NARechercheTest, ASearchSetAgainWritesWhatANewOneWrites) {
    auto clInt = [](std::optional<int> n) {
        CAny cl;
        cl.SetI4(n.value_or(0));
        if (!n) cl.SetNull(1);
        return cl;
    };
    auto clText = [](const char* psz) {
        CAny cl;
        SetDSTRA(&cl, psz);
        return cl;
    };
    CNARecord* pclRecord = m_pclRecord;
    // One setting: a value of an item (bExact 0: generic), or the current row by an item.
    struct stSet {
        const wchar_t* pszItem;
        CAny clValue;
        int bExact = 1;
        int nCurrentRow = 0;  // > 0: the search designates that row of the fixture by the item
    };
    auto bSet = [&](CNARecherche* pcl, const stSet& st) {
        if (st.nCurrentRow > 0) {
            SetCurrentRow(st.nCurrentRow);
            return pcl->bRechercheEnreg(pclRecord, piItem(st.pszItem), NA_PARSE_FIRST, 0, nullptr) != 0;
        }
        return pcl->bSetRecherche(pclRecord, piItem(st.pszItem), &st.clValue, NA_PARSE_FIRST, st.bExact, 0) != 0;
    };
    // What a search writes on the equal records, past them forward and backward, and its state.
    auto sWrites = [&](CNARecherche* pcl) {
        std::wstring s = sWhere(pcl, pclRecord) + L" | ";
        pcl->bSetContinueParcours(0);
        s += sWhere(pcl, pclRecord) + L" | ";
        pcl->bReviensParcoursPrecedent(1);
        pcl->bSetContinueParcours(1);
        s += sWhere(pcl, pclRecord) + L" | " + std::to_wstring(pcl->eGetState()) + L" " +
             std::to_wstring(pcl->nGetFlags()) + L" " + std::to_wstring(pcl->nGetNbParameter());
        return s;
    };
    enum eBefore { WRITTEN, CONTINUED, COPIED, NOT_WRITTEN };
    struct Case {
        const char* pszName;
        stSet stFirst;
        eBefore eDone;
        stSet stThen;
        bool bKept;  // the conditions are the ones built first
    };
    const Case tab[] = {
        {"a unique key, another value", {L"id", clInt(3)}, WRITTEN, {L"id", clInt(7)}, true},
        {"a key with duplicates", {L"n", clInt(5)}, WRITTEN, {L"n", clInt(8)}, true},
        {"the same value again", {L"n", clInt(5)}, WRITTEN, {L"n", clInt(5)}, true},
        {"never written", {L"n", clInt(5)}, NOT_WRITTEN, {L"n", clInt(3)}, true},
        {"continued past the equal records before", {L"id", clInt(3)}, CONTINUED, {L"id", clInt(9)}, true},
        {"a NULL value, then a value", {L"n", clInt(std::nullopt)}, WRITTEN, {L"n", clInt(10)}, true},
        {"a NULL value continued past: the comparisons became constants",
         {L"n", clInt(std::nullopt)},
         CONTINUED,
         {L"n", clInt(10)},
         false},
        {"a value, then NULL", {L"n", clInt(3)}, CONTINUED, {L"n", clInt(std::nullopt)}, true},
        {"a text, then one with a quote", {L"t", clText("ab")}, WRITTEN, {L"t", clText("a'b")}, true},
        {"a text, then an empty one", {L"t", clText("ab")}, CONTINUED, {L"t", clText("")}, true},
        {"a number, then a text", {L"n", clInt(3)}, WRITTEN, {L"n", clText("4")}, true},
        {"a copy shares the conditions", {L"n", clInt(5)}, COPIED, {L"n", clInt(8)}, false},
        {"a prefix", {L"t", clText("ab"), 0}, WRITTEN, {L"t", clText("a"), 0}, false},
        {"exact, then a prefix", {L"t", clText("ab")}, WRITTEN, {L"t", clText("a"), 0}, false},
        {"another item", {L"n", clInt(5)}, WRITTEN, {L"id", clInt(5)}, false},
        {"a composite key", {L"kk", clText("b")}, WRITTEN, {L"kk", clText("a")}, false},
        {"a boolean continued past: its comparisons rewritten", {L"ok", clInt(1)}, CONTINUED, {L"ok", clInt(0)}, false},
        {"the current row by a unique key", {L"id", {}, 1, 3}, CONTINUED, {L"id", {}, 1, 8}, true},
        // Its columns hold a value in both rows: the trees take the second row's values.
        {"the current row by a key with duplicates", {L"n", {}, 1, 3}, WRITTEN, {L"n", {}, 1, 8}, true},
        {"the current row by a key with duplicates, then one with a NULL column",
         {L"n", {}, 1, 3},
         WRITTEN,
         {L"n", {}, 1, 4},
         false},
        {"the current row, then a value", {L"id", {}, 1, 3}, WRITTEN, {L"id", clInt(4)}, false},
    };
    for (const Case& c : tab) {
        SCOPED_TRACE(c.pszName);
        m_pclSearch->__Init();
        ASSERT_TRUE(bSet(m_pclSearch, c.stFirst));
        CNARecherche* pclCopy = nullptr;
        std::wstring sCopy;
        if (c.eDone == WRITTEN) {
            sWhere(m_pclSearch, pclRecord);
        } else if (c.eDone == CONTINUED) {
            sWhere(m_pclSearch, pclRecord);
            m_pclSearch->bSetContinueParcours(0);
            sWhere(m_pclSearch, pclRecord);
        } else if (c.eDone == COPIED) {
            sWhere(m_pclSearch, pclRecord);
            pclCopy = m_pclSearch->pclClone();
            ASSERT_NE(pclCopy, nullptr);
            pclCopy->AddRef();
            sCopy = sWhere(pclCopy, pclRecord);
        }
        CNAExpression* const apclBefore[3] = {m_pclSearch->pclGetExpressionNoRef(0),
                                              m_pclSearch->pclGetExpressionNoRef(1),
                                              m_pclSearch->pclGetExpressionNoRef(2)};
        ASSERT_TRUE(bSet(m_pclSearch, c.stThen));
        bool bKept = true;
        for (int i = 0; i < 3; i++) bKept = bKept && m_pclSearch->pclGetExpressionNoRef(i) == apclBefore[i];
        EXPECT_EQ(bKept, c.bKept);
        // The leaves of the continuations share the equal leaf's value object, as a build makes them.
        CNARecherche* pclNew = new CNARecherche(m_pclError, m_pclCnx);
        pclNew->AddRef();
        ASSERT_TRUE(bSet(pclNew, c.stThen));
        for (int i = 0; i < 3; i++) {
            CNAExpression* pclA = m_pclSearch->pclGetExpressionNoRef(i);
            CNAExpression* pclB = pclNew->pclGetExpressionNoRef(i);
            ASSERT_EQ(pclA == nullptr, pclB == nullptr) << i;
            if (pclA == nullptr) continue;
            EXPECT_EQ(pclA->eGetOperator(), pclB->eGetOperator()) << i;
            EXPECT_EQ(pclA->nGetFlags(), pclB->nGetFlags()) << i;
            EXPECT_EQ(pclA->pclGetColumnNoRef(), pclB->pclGetColumnNoRef()) << i;
            if (i > 0 && pclA->bIsLeaf()) {
                EXPECT_EQ(pclA->pclGetValueNoRef() == m_pclSearch->pclGetExpressionNoRef(0)->pclGetValueNoRef(),
                          pclB->pclGetValueNoRef() == pclNew->pclGetExpressionNoRef(0)->pclGetValueNoRef())
                    << i;
            }
        }
        EXPECT_EQ(m_pclSearch->bHTrouve(), pclNew->bHTrouve());
        EXPECT_EQ(m_pclSearch->eGetDirection(), pclNew->eGetDirection());
        EXPECT_EQ(sWrites(m_pclSearch), sWrites(pclNew));
        // Written alike, the two are the same search (value, item, state, parameters).
        EXPECT_EQ(CNARecherche::g_bEqualsSearch(m_pclSearch, pclNew), 1);
        pclNew->nRelease();
        if (pclCopy != nullptr) {
            EXPECT_EQ(sWhere(pclCopy, pclRecord), sCopy) << "the copy kept its own value";
            pclCopy->nRelease();
        }
    }
}

TEST_F(NARechercheTest, ExtremeValuesOfTheTypes) {
    struct Case {
        const char* pszName;
        std::function<void(CAny*)> fnType;
        std::function<std::string(const CAny&)> fnRead;
        std::string sMin, sMax;
    };
    auto Raw = [](auto t) { return [](const CAny& cl) { return std::to_string(tBrut<decltype(t)>(cl)); }; };
    auto TextA = [](const CAny& cl) { return sTexteA(cl); };
    const Case tab[] = {
        {"boolean", [](CAny* p) { p->SetBOOL(0); }, Raw(int32_t()), "0", "1"},
        {"unsigned 8-bit", [](CAny* p) { p->SetUI1(7); }, Raw(uint8_t()), "0", "255"},
        {"unsigned 32-bit", [](CAny* p) { p->SetUI4(7); }, Raw(uint32_t()), "0", "4294967295"},
        {"unsigned 64-bit", [](CAny* p) { p->SetUI8(7); }, Raw(uint64_t()), "0", "18446744073709551615"},
        {"signed 8-bit", [](CAny* p) { p->SetI1(7); }, Raw(int8_t()), "-128", "127"},
        {"signed 16-bit", [](CAny* p) { p->SetI2(7); }, Raw(int16_t()), "-32768", "32767"},
        {"signed 32-bit", [](CAny* p) { p->SetI4(7); }, Raw(int32_t()), "-2147483648", "2147483647"},
        {"signed 64-bit", [](CAny* p) { p->SetI8(7); }, Raw(int64_t()), "-9223372036854775808", "9223372036854775807"},
        {"8-bit date text", [](CAny* p) { p->SetDATEA("20200101"); }, TextA, "", "30001231"},
        {"8-bit time text", [](CAny* p) { p->SetTIMEA("1200"); }, TextA, "0000", "235959999"},
        {"date-time",
         [](CAny* p) {
             CDateTime cl;
             cl.bModifieAnnee(2020);
             p->SetDATETIME(cl);
         },
         [](const CAny& cl) {
             const CDateTime d = tBrut<CDateTime>(cl);
             return std::to_string(d.nGetAnnee()) + "-" + std::to_string(d.nGetMois()) + "-" +
                    std::to_string(d.nGetJour()) + " " + std::to_string(d.nGetHeure());
         },
         "0-0-0 0", "3000-12-31 0"},
        {"duration",
         [](CAny* p) {
             CDuree cl(5);
             p->SetDUREE(&cl);
         },
         [](const CAny& cl) { return std::to_string(tBrut<int64_t>(cl)); }, "-9223372036854775808",
         "9223372036854775807"},
    };
    for (const Case& c : tab) {
        CAny cl;
        c.fnType(&cl);
        CNARecherche::s_SetAnyToMin(&cl);
        EXPECT_EQ(c.fnRead(cl), c.sMin) << c.pszName;
        CNARecherche::s_SetAnyToMax(&cl);
        EXPECT_EQ(c.fnRead(cl), c.sMax) << c.pszName;
    }
    // Money starts its range at 0 and ends it at the largest amount.
    CAny clMoney;
    clMoney.SetCY(gstMillion);
    CNARecherche::s_SetAnyToMin(&clMoney);
    EXPECT_EQ(clMoney.nGetTypeCode(), VQTYPE_CY);
    CMoney cy = tBrut<CMoney>(clMoney);
    for (uint16_t w : cy.m_awMot) EXPECT_EQ(w, 0);
    CNARecherche::s_SetAnyToMax(&clMoney);
    cy = tBrut<CMoney>(clMoney);
    for (int i = 0; i < 4; i++) EXPECT_EQ(cy.m_awMot[i], 0xFFFF);
    EXPECT_EQ(cy.m_awMot[4], 0x7FFF);
}
