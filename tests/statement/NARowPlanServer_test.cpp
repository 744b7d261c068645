// The row fill by the plan of the result (CNAStatement::_bUpdateNARecordFromDB on a PostgreSQL
// statement) against the general fill that asks every column's facts again, on results of the
// test run's server: every row of a table of cases gives the same image (bytes and defined bits)
// and the same converters on both roads, and so does the row after each change the plan must see
// (a new result with other columns, another record, the record's columns made again, an item's
// index or type changed in place, a converter put in another state).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "native/statement/NARowPlan.h"
#include "pgsql/PSQLStatementSQL.h"
#include "tests/statement/ServerStatementFixture.h"

using namespace stmttest;

namespace {

// The statement with both fills in reach.
class CPlanStatement : public CTestStatement {
public:
    using CTestStatement::CTestStatement;
    int bFillByPlan() { return _bUpdateNARecordFromDB(); }
    int bFillGeneral() { return _bUpdateNARecordColumnsFromDB(pclRow(), 0); }
    CPSQLStatementSQL* pclRow() const { return static_cast<CPSQLStatementSQL*>(m_pclStatementSQL); }
    // Whether the latest fill followed a plan that stands for the record and result it read.
    bool bPlanFollowed() const {
        return m_pclRowPlan != nullptr && m_pclRowPlan->bUsable() && m_pclRowPlan->bFits(m_pclRecord, pclRow());
    }
    void SetRecord(CNARecord* pcl) { SetCurrentRecord(pcl); }
    // The writer the plan chose for each column.
    std::vector<int> aWriters() const {
        std::vector<int> a;
        for (int i = 0; m_pclRowPlan != nullptr && i < m_pclRowPlan->nGetCount(); i++)
            a.push_back(m_pclRowPlan->pstGetColumns()[i].eWriter);
        return a;
    }
};

// An item of the host's description and the server's type of its column.
struct stItem {
    const wchar_t* pszName;
    unsigned nSize;
    eNA_ITEMTYPE eType;
    uint16_t wKey;
    int nOid;
};

// The sample table, of every kind the plan fills, and the statement's connection to the server.
class RowPlanServerTest : public ServerStatementTest {
protected:
    RowPlanServerTest() : ServerStatementTest("kxplan_", L"Connection=rowplan") {}
    void TearDown() override {
        ServerStatementTest::TearDown();
        if (m_pclOther != nullptr) m_pclOther->nRelease();
        if (m_pclOtherHost != nullptr) m_pclOtherHost->nRelease();
        if (m_pclOtherServer != nullptr) m_pclOtherServer->nRelease();
    }
    std::string sColumns() const override {
        return "id integer PRIMARY KEY, nom varchar(20), amount numeric(12,2), created timestamp, flag boolean, note "
               "text";
    }
    // NULLs, empty texts, non-ASCII, extremes, infinities, long and short memos.
    std::string sRows() const override {
        return "(1, 'Ann', 12.5, '2024-03-05 10:20:30', true, 'short note'), "
               "(2, NULL, NULL, NULL, NULL, NULL), "
               "(3, '', 0, '2000-02-29 23:59:59.999999', false, ''), "
               "(4, 'h\xC3\xA9llo \xE2\x82\xAC', -9999999999.99, 'infinity', true, 'n\xC3\xB6te \xF0\x9F\x98\x80'), "
               "(5, repeat('z', 20), 9999999999.99, '-infinity', false, repeat('long memo ', 400)), "
               "(6, '12', 0.01, '1900-01-01 00:00:00.5', true, 'line\nbreak'), "
               "(7, 'last', -0.01, '2024-12-31 23:59:59', NULL, repeat('x', 300))";
    }
    // The table's items, in the order of its columns.
    virtual std::vector<stItem> aItemTable() const {
        return {{L"id", 4, NA_IT_I4, NA_KEY_UNIQUE, 23},   {L"nom", 42, NA_IT_UNICODE, 0, 1043},
                {L"amount", 10, NA_IT_MONETAIRE, 0, 1700}, {L"created", 8, NA_IT_DATETIME, 0, 1114},
                {L"flag", 1, NA_IT_BOOLEEN, 0, 16},        {L"note", 8, NA_IT_MEMOUNICODE, 0, 25}};
    }
    // The table's items in the order given (their physical indices, the fields read).
    CNADataSourceDescription* pclItems(bool bServer, const std::vector<int>& aOrder) {
        const std::vector<stItem> aItems = aItemTable();
        auto* pcl = new CNADataSourceDescription(nullptr, nullptr);
        pcl->AddRef();
        pcl->SetLogicalName(wsTable().c_str());
        pcl->SetDBName(wsTable().c_str());
        for (int n : aOrder) {
            const stItem& st = aItems[n];
            pcl->bAddItem(st.pszName, nullptr, nullptr, 1, st.nSize, st.eType, -1, st.wKey != 0 ? 0 : -1, st.wKey, 0,
                          0);
            if (bServer) pcl->pclGetItemNoRef(pcl->nGetNumItems() - 1)->SetDBType(L"", st.nOid);
        }
        pcl->UpdateRecordSize();
        return pcl;
    }
    CNADataSourceDescription* pclDescription(bool bServer) override {
        std::vector<int> aOrder(aItemTable().size());
        for (size_t n = 0; n < aOrder.size(); n++) aOrder[n] = static_cast<int>(n);
        return pclItems(bServer, aOrder);
    }

    CPlanStatement* pclPlanStatement() {
        auto* pcl = new CPlanStatement(m_pclAccess, m_pclError);
        pcl->AddRef();
        pcl->SetKey(L"id");
        m_aStatements.push_back(pcl);
        m_pclAccess->pclBrowse = pcl;
        return pcl;
    }

    // What a fill leaves in pclRecord: the current image's bytes and flags, and each column's
    // converter (NULL flag, size, state, type, and the value it gives as wide text).
    static std::string sState(CNARecord* pclRecord) {
        const CNAYFRecord* pclImage = pclRecord->pclGetNAYFRecord();
        std::string s(reinterpret_cast<const char*>(pclImage->pbyGetBuffer()), pclImage->nGetBufferSize());
        for (int i = 0; i < pclRecord->nGetNumColumns(); i++) {
            CNAConvertVariant* pclValue = pclRecord->pclGetColumnAt(i)->pclGetNAValue();
            CAny clValue;
            const int bValue = pclValue->bGetValue(&clValue);
            const wchar_t* psz = nullptr;
            std::string sText;
            if (bValue && clValue.pclGetValeur()->nGetPCWSTR(&psz) == VQERR_OK && psz != nullptr)
                for (; *psz != 0; psz++) sText += std::to_string(static_cast<unsigned>(*psz)) + ",";
            s += testing::PrintToString(std::make_tuple(pclValue->bIsNull(), pclValue->nGetDataSize(),
                                                        static_cast<int>(pclValue->eGetVarType()),
                                                        pclValue->pclGetValue()->nGetType(), bValue, sText));
        }
        return s;
    }
    // Leaves in pclRecord what no read gives: the image's bytes and flags set, every converter
    // NULL.
    static void Scribble(CNARecord* pclRecord) {
        CNAYFRecord* pclImage = pclRecord->pclGetNAYFRecord();
        memset(pclImage->pbyGetBuffer(), 0x5A, pclImage->nGetBufferSize());
        for (int i = 0; i < pclRecord->nGetNumColumns(); i++) pclRecord->pclGetColumnAt(i)->pclGetNAValue()->SetNull();
    }
    // The statement's current row filled by the plan and by the general fill, each from the same
    // scribbled record: the same answer, error and state. nExpected is the answer both must give
    // (-1: either); bFollowed whether the plan is followed to the end (not on the row where it
    // finds an item changed in place, whose columns from that one on take the general road).
    void ExpectSameFill(CPlanStatement* pcl, CNARecord* pclRecord, const std::string& sWhere, int nExpected = 1,
                        bool bFollowed = true) {
        SCOPED_TRACE(sWhere);
        Scribble(pclRecord);
        m_pclError->Reset();
        const int bPlan = pcl->bFillByPlan();
        EXPECT_EQ(pcl->bPlanFollowed(), bFollowed);
        const std::string sPlan = sState(pclRecord), sPlanError = sError();
        Scribble(pclRecord);
        m_pclError->Reset();
        EXPECT_EQ(pcl->bFillGeneral(), bPlan);
        EXPECT_EQ(sState(pclRecord), sPlan);
        EXPECT_EQ(sError(), sPlanError);
        if (nExpected >= 0) {
            EXPECT_EQ(bPlan, nExpected) << sPlanError;
        }
    }
    // pszSelect run on the statement's SQL statement, positioned on its first row.
    void Run(CPlanStatement* pcl, const std::string& sSelect) {
        ASSERT_EQ(pcl->pclRow()->bExecuteDirect(sSelect.c_str(), 0), 1) << sSelect << ": " << sError();
        ASSERT_EQ(pcl->pclRow()->bFetch(0), 1);
        ASSERT_TRUE(pcl->pclRow()->bRowCurrent());
    }
    bool bNext(CPlanStatement* pcl) { return pcl->pclRow()->bFetch(0) && pcl->pclRow()->bRowCurrent(); }
    virtual std::string sAll() const {
        return "SELECT id, nom, amount, created, flag, note FROM " + m_sTable + " ORDER BY id";
    }

    CNARecord* m_pclOther = nullptr;
    CNADataSourceDescription* m_pclOtherHost = nullptr;
    CNADataSourceDescription* m_pclOtherServer = nullptr;
};

TEST_F(RowPlanServerTest, EveryRowFilledAsTheGeneralFill) {
    CPlanStatement* pcl = pclPlanStatement();
    ASSERT_TRUE(Open(pcl, -1, false));
    const std::vector<std::pair<std::string, int>> aSelects = {
        {sAll(), 1},
        // Fields read as other kinds: texts into an integer, an amount and a date-time (an
        // infinity's text fails there), a memo's text into a short text, a timestamp into the memo.
        {"SELECT id::text, note, amount::text, created::text, flag::text, created FROM " + m_sTable + " ORDER BY id",
         -1},
        // Fields of types of their own where plain ones stood and the reverse, and the memo's
        // field missing: every row fails there.
        {"SELECT flag::int, created, flag, amount::money, nom::bytea FROM " + m_sTable + " ORDER BY id", 0}};
    for (const auto& [sSelect, nExpected] : aSelects) {
        Run(pcl, sSelect);
        int nRows = 0;
        do ExpectSameFill(pcl, m_pclRecord, sSelect + ", row " + std::to_string(++nRows), nExpected);
        while (bNext(pcl));
        EXPECT_EQ(nRows, 7);
    }
}

// A field outside the result: the plan's fill fails as the general one, with its error.
TEST_F(RowPlanServerTest, MissingFieldFailsAsTheGeneralFill) {
    CPlanStatement* pcl = pclPlanStatement();
    ASSERT_TRUE(Open(pcl, -1, false));
    Run(pcl, "SELECT id, nom, amount FROM " + m_sTable + " ORDER BY id");
    Scribble(m_pclRecord);
    m_pclError->Reset();
    EXPECT_EQ(pcl->bFillByPlan(), 0);
    const std::string sPlanError = sError();
    const std::string sPlan = sState(m_pclRecord);
    Scribble(m_pclRecord);
    m_pclError->Reset();
    EXPECT_EQ(pcl->bFillGeneral(), 0);
    EXPECT_EQ(sError(), sPlanError);
    EXPECT_FALSE(sPlanError.empty());
    EXPECT_EQ(sState(m_pclRecord), sPlan);
}

// Between two rows, each change the plan stands on: the row after it is filled as the general
// fill fills it, by a plan made again.
TEST_F(RowPlanServerTest, ChangesBetweenTwoRows) {
    CPlanStatement* pcl = pclPlanStatement();
    ASSERT_TRUE(Open(pcl, -1, false));
    Run(pcl, sAll());
    ExpectSameFill(pcl, m_pclRecord, "first row");

    // A new result of other columns on the same SQL statement, and the same text again (the
    // column table taken again).
    Run(pcl, "SELECT note, flag, created, amount, nom, id FROM " + m_sTable + " ORDER BY id DESC");
    ExpectSameFill(pcl, m_pclRecord, "a result of other columns", -1);
    Run(pcl, sAll());
    ExpectSameFill(pcl, m_pclRecord, "the first result's columns again");
    Run(pcl, sAll());
    ExpectSameFill(pcl, m_pclRecord, "the same text again");

    // Another record, its items in another order, and back.
    m_pclOtherHost = pclItems(false, {5, 4, 3, 2, 1, 0});
    m_pclOtherServer = pclItems(true, {5, 4, 3, 2, 1, 0});
    m_pclOther = new CNARecord(m_pclError, m_pclAccess);
    m_pclOther->AddRef();
    ASSERT_TRUE(m_pclOther->bInitRecord(m_pclOtherHost, m_pclOtherServer, m_pclCnx));
    pcl->SetRecord(m_pclOther);
    ASSERT_TRUE(bNext(pcl));
    ExpectSameFill(pcl, m_pclOther, "another record");
    pcl->SetRecord(m_pclRecord);
    ASSERT_TRUE(bNext(pcl));
    ExpectSameFill(pcl, m_pclRecord, "the first record again");

    // The record's columns made again, for the same description (new columns, perhaps where the
    // old ones stood).
    m_pclRecord->DeleteAllColumn();
    ASSERT_TRUE(m_pclRecord->bInitRecord(m_pclHost, m_pclServer, m_pclCnx));
    ASSERT_TRUE(bNext(pcl));
    ExpectSameFill(pcl, m_pclRecord, "the columns made again");

    // Items changed in place: two fields' indices exchanged (the memo's and an integer's), then
    // a type changed with the record's slots laid out again, as a result of other types does.
    CNAItemDescription* pclId = m_pclHost->pclGetItemNoRef(0);
    CNAItemDescription* pclNote = m_pclHost->pclGetItemNoRef(5);
    ASSERT_STREQ(pclNote->pszGetName(), L"note");
    ASSERT_STREQ(pclId->pszGetName(), L"id");
    Run(pcl, "SELECT id, nom, amount, created, flag, note FROM " + m_sTable + " ORDER BY id");
    ExpectSameFill(pcl, m_pclRecord, "before the indices change");
    pclNote->SetPhysicalIndice(0);
    pclId->SetPhysicalIndice(5);
    ASSERT_TRUE(bNext(pcl));
    ExpectSameFill(pcl, m_pclRecord, "the row after the indices changed", -1, false);
    ASSERT_TRUE(bNext(pcl));
    ExpectSameFill(pcl, m_pclRecord, "the next row", -1);
    pclNote->SetPhysicalIndice(5);
    pclId->SetPhysicalIndice(0);
    ASSERT_TRUE(bNext(pcl));
    ExpectSameFill(pcl, m_pclRecord, "the indices back", 1, false);
    ASSERT_TRUE(bNext(pcl));
    ExpectSameFill(pcl, m_pclRecord, "the next row");

    CNAItemDescription* pclAmount = m_pclHost->pclGetItemNoRef(2);
    ASSERT_STREQ(pclAmount->pszGetName(), L"amount");
    auto* pclReal = new CNADataSourceDescription(nullptr, nullptr);
    pclReal->AddRef();
    pclReal->bAddItem(L"amount", nullptr, nullptr, 1, 8, NA_IT_R8, -1, -1, 0, 0, 0);
    ASSERT_TRUE(pclAmount->bChangeType(static_cast<INAItemDescription*>(pclReal->pclGetItemNoRef(0)), 1));
    pclReal->nRelease();
    m_pclHost->UpdateRecordSize();
    ASSERT_TRUE(m_pclRecord->bUpdateChangedTypeInCurrentRecord(m_pclHost));
    ASSERT_TRUE(bNext(pcl));
    ExpectSameFill(pcl, m_pclRecord, "the row after a type changed", 1, false);
    ASSERT_TRUE(bNext(pcl));
    ExpectSameFill(pcl, m_pclRecord, "the next row");

    // Converters put in another state: the memo's holding another type, a plain item's holding
    // its value in the variant rather than in its slot.
    Run(pcl, sAll());
    ExpectSameFill(pcl, m_pclRecord, "before the converters change");
    m_pclRecord->pclGetColumnNoRef(L"note")->pclGetNAValue()->InitTypeVariantAny(VQTYPE_I4, 0);
    m_pclRecord->pclGetColumnNoRef(L"nom")->pclGetNAValue()->InitTypeVariantAny(VQTYPE_DSTRW, 0);
    ASSERT_TRUE(bNext(pcl));
    ExpectSameFill(pcl, m_pclRecord, "the row after the converters changed");
}

// Each fact of an item that the plan stands on, changed in place between two rows and changed
// back: the row after either is filled as the general fill fills it, without the plan, and the row
// after that by the plan made again. An item of another table changed between two rows leaves the
// plan followed.
TEST_F(RowPlanServerTest, EachFactOfAnItemChangedInPlace) {
    CPlanStatement* pcl = pclPlanStatement();
    ASSERT_TRUE(Open(pcl, -1, false));
    CNAItemDescription* pclId = m_pclHost->pclGetItemNoRef(0);
    CNAItemDescription* pclNom = m_pclHost->pclGetItemNoRef(1);
    CNAItemDescription* pclFlag = m_pclHost->pclGetItemNoRef(4);
    CNAItemDescription* pclNote = m_pclHost->pclGetItemNoRef(5);
    ASSERT_STREQ(pclNom->pszGetName(), L"nom");
    ASSERT_STREQ(pclFlag->pszGetName(), L"flag");
    ASSERT_STREQ(pclNote->pszGetName(), L"note");
    const int nNoteOffset = pclNote->nGetOffset(0), nNoteSlot = pclNote->nGetSubItemRecordIndice(0);
    const int nFlagKey = pclFlag->nGetKeyIndice();
    const uint16_t wFlagKey = pclFlag->wGetKeyFlags();
    struct stChange {
        const char* pszWhat;
        std::function<void()> fnChange, fnBack;
    };
    const std::vector<stChange> aChanges = {
        {"a field's index", [&] { pclNom->SetPhysicalIndice(2); }, [&] { pclNom->SetPhysicalIndice(1); }},
        {"the memo's slot moved", [&] { pclNote->SetRecordPosition(pclId->nGetOffset(0), nNoteSlot); },
         [&] { pclNote->SetRecordPosition(nNoteOffset, nNoteSlot); }},
        {"the memo's type", [&] { pclNote->bChangeTypeMemo(NA_IT_MEMOBINAIRE); },
         [&] { pclNote->bChangeTypeMemo(NA_IT_MEMOUNICODE); }},
        {"an item made a composite key",
         [&] { pclFlag->bSetKey(1, static_cast<uint16_t>(wFlagKey | NA_KEY_COMPOSED)); },
         [&] { pclFlag->bSetKey(nFlagKey, wFlagKey); }},
    };
    for (const stChange& st : aChanges) {
        SCOPED_TRACE(st.pszWhat);
        Run(pcl, sAll());
        ExpectSameFill(pcl, m_pclRecord, "before the change");
        st.fnChange();
        ASSERT_TRUE(bNext(pcl));
        ExpectSameFill(pcl, m_pclRecord, "the row after the change", -1, false);
        ASSERT_TRUE(bNext(pcl));
        ExpectSameFill(pcl, m_pclRecord, "the next row", -1);
        st.fnBack();
        ASSERT_TRUE(bNext(pcl));
        ExpectSameFill(pcl, m_pclRecord, "the row after the change back", 1, false);
        ASSERT_TRUE(bNext(pcl));
        ExpectSameFill(pcl, m_pclRecord, "the next row again");
    }

    // Another table's item: the plan's items are asked again, found as they were, and followed.
    m_pclOtherHost = pclItems(false, {0, 1, 2, 3, 4, 5});
    Run(pcl, sAll());
    ExpectSameFill(pcl, m_pclRecord, "before another table's item changes");
    m_pclOtherHost->pclGetItemNoRef(1)->SetPhysicalIndice(4);
    for (int n = 0; n < 2; n++) {
        ASSERT_TRUE(bNext(pcl));
        ExpectSameFill(pcl, m_pclRecord, "after another table's item changed, row " + std::to_string(n));
    }
}

// A memo is not read with its row: its value holds the result's text, which stays as long as a
// value holds it (here a clone, as the record cache keeps one), whatever the statement ran since;
// each makes the row's text when it is read.
TEST_F(RowPlanServerTest, AMemoIsReadWhenAskedFromTheResultItCameFrom) {
    CPlanStatement* pcl = pclPlanStatement();
    ASSERT_TRUE(Open(pcl, -1, false));
    Run(pcl, sAll());
    ASSERT_EQ(pcl->bFillByPlan(), 1);
    ASSERT_TRUE(pcl->bPlanFollowed());
    CNAConvertVariant* pclNote = m_pclRecord->pclGetColumnNoRef(L"note")->pclGetNAValue();
    ASSERT_TRUE(pclNote->bPending());
    CNAConvertVariant* pclClone = pclNote->pclGetCloneVariant();
    ASSERT_NE(pclClone, nullptr);
    pclClone->AddRef();
    EXPECT_TRUE(pclClone->bPending());
    // Another result, then a row of it: the first result is the clone's alone.
    Run(pcl, "SELECT id, nom, amount, created, flag, note FROM " + m_sTable + " WHERE id = 7");
    ASSERT_EQ(pcl->bFillByPlan(), 1);
    auto wsText = [](const CAny& cl) {
        const wchar_t* psz = nullptr;
        return cl.pclGetValeur()->nGetPCWSTR(&psz) == 0 && psz != nullptr ? std::wstring(psz) : L"<none>";
    };
    CAny clValue;
    ASSERT_TRUE(pclClone->bGetValue(&clValue));
    EXPECT_EQ(wsText(clValue), L"short note");
    EXPECT_FALSE(pclClone->bPending());
    ASSERT_TRUE(pclNote->bGetValue(&clValue));
    EXPECT_EQ(wsText(clValue), std::wstring(300, L'x'));
    pclClone->nRelease();
}

// Row after row with nothing between them, as a browse reads a block: what the timestamp hands to
// the record's value (its value and the server's text, which keeps the microseconds) and the memo
// are each row's own, on the plan's road as on the general fill's. The rows come in pairs of the
// same values but for the timestamp's microseconds, so that a text or value kept from the row
// before would show; between the pairs a NULL follows a value, a value a NULL, an infinity a
// value, for the timestamp and the memo alike. The memo is read at two rows of every three (left in
// the result at the others), a long one right after the same long one was read.
TEST_F(RowPlanServerTest, EachRowHandsOnItsOwnValuesAfterTheRowBefore) {
    CPlanStatement* pcl = pclPlanStatement();
    ASSERT_TRUE(Open(pcl, -1, false));
    CNAConvertVariant* pclHanded = m_pclRecord->pclGetColumnNoRef(L"created")->pclGetServerTextNoRef();
    ASSERT_NE(pclHanded, nullptr);
    CNAConvertVariant* pclNote = m_pclRecord->pclGetColumnNoRef(L"note")->pclGetNAValue();
    const std::string sPairs = "SELECT * FROM (SELECT id, nom, amount, created, flag, note FROM " + m_sTable +
                               " UNION ALL SELECT id + 10, nom, amount, created + interval '0.000123 second', flag, "
                               "note FROM " +
                               m_sTable + ") p ORDER BY id % 10, id";
    // The handed value's NULL flag, its date-time's bytes and the server's text; the memo's text
    // when the row reads it.
    auto sRow = [&](int nRow) {
        std::string s;
        CAny clValue;
        s += pclHanded->bIsNull() ? "NULL" : "";
        if (!pclHanded->bIsNull() && pclHanded->bGetValue(&clValue) && clValue.nGetTypeCode() == VQTYPE_DATETIME) {
            uint32_t adw[2] = {};
            memcpy(adw, clValue.pbyGetValeur(), sizeof(adw));
            s += std::to_string(adw[0]) + "," + std::to_string(adw[1]);
        }
        size_t nText = 0;
        const char* pszText = pclHanded->pszGetServerText(&nText);
        s += "|" + (pszText != nullptr ? std::string(pszText, nText) : std::string("<none>")) + "|";
        const wchar_t* psz = nullptr;
        if (pclNote->bIsNull())
            s += "NULL";
        else if (nRow % 3 != 1 && pclNote->bGetValue(&clValue) &&
                 clValue.pclGetValeur()->nGetPCWSTR(&psz) == VQERR_OK && psz != nullptr)
            s += testing::PrintToString(std::wstring(psz));
        return s;
    };
    std::vector<std::string> aByPlan, aGeneral;
    Run(pcl, sPairs);
    do {
        ASSERT_EQ(pcl->bFillByPlan(), 1) << sError();
        ASSERT_TRUE(pcl->bPlanFollowed());
        aByPlan.push_back(sRow(static_cast<int>(aByPlan.size())));
    } while (bNext(pcl));
    Run(pcl, sPairs);
    do {
        ASSERT_EQ(pcl->bFillGeneral(), 1) << sError();
        aGeneral.push_back(sRow(static_cast<int>(aGeneral.size())));
    } while (bNext(pcl));
    ASSERT_EQ(aByPlan.size(), 14u);
    EXPECT_EQ(aByPlan, aGeneral);
    // The server's texts as psql prints them, the microseconds the host's date-time lacks kept.
    const std::vector<std::pair<size_t, const char*>> aTexts = {
        {0, "|2024-03-05 10:20:30|"},        {1, "|2024-03-05 10:20:30.000123|"}, {4, "|2000-02-29 23:59:59.999999|"},
        {5, "|2000-03-01 00:00:00.000122|"}, {10, "|1900-01-01 00:00:00.5|"},     {11, "|1900-01-01 00:00:00.500123|"},
        {12, "|2024-12-31 23:59:59|"},       {13, "|2024-12-31 23:59:59.000123|"}};
    for (const auto& [nRow, pszText] : aTexts) {
        SCOPED_TRACE(nRow);
        EXPECT_NE(aByPlan[nRow].find(pszText), std::string::npos) << aByPlan[nRow];
    }
    EXPECT_EQ(aByPlan[2], "NULL|<none>|NULL");
    EXPECT_EQ(aByPlan[3], "NULL|<none>|NULL");
    EXPECT_NE(aByPlan[9].find("long memo long memo"), std::string::npos);
}

// The values at the edges of what each writer reads straight into its slot, and just past them
// (which the converter's road reads): every row filled as the general fill fills it.
class RowPlanEdgeServerTest : public RowPlanServerTest {
protected:
    std::string sColumns() const override {
        return "id integer PRIMARY KEY, i2 smallint, i8 bigint, m numeric, u varchar(10), ts timestamp, tz "
               "timestamptz, b boolean, bin bytea, t text";
    }
    std::vector<stItem> aItemTable() const override {
        return {{L"id", 4, NA_IT_I4, NA_KEY_UNIQUE, 23},
                {L"i2", 2, NA_IT_I2, 0, 21},
                {L"i8", 8, NA_IT_I8, 0, 20},
                {L"m", 10, NA_IT_MONETAIRE, 0, 1700},
                {L"u", 22, NA_IT_UNICODE, 0, 1043},
                {L"ts", 8, NA_IT_DATETIME, 0, 1114},
                {L"tz", 8, NA_IT_DATETIME, 0, 1184},
                {L"b", 1, NA_IT_BOOLEEN, 0, 16},
                {L"bin", 8, NA_IT_MEMOBINAIRE, 0, 17},
                {L"t", 8, NA_IT_MEMOUNICODE, 0, 25}};
    }
    std::string sRows() const override {
        return "(-2147483648, -32768, -9223372036854775808, 999999999999.999999, repeat('\xC3\xA9', 10), "
               "'0001-01-01 00:00:00', '2024-03-05 10:20:30+02', true, '\\x', repeat('\xE2\x82\xAC', 100)), "
               "(2147483647, 32767, 9223372036854775807, -999999999999.999999, repeat('\xF0\x9F\x98\x80', 10), "
               "'9999-12-31 23:59:59.999999', 'infinity', false, '\\x00ff', 'x'), "
               "(3, 0, 0, 0.000001, 'abcdefghij', '2024-01-01 00:00:00.1', '-infinity', NULL, NULL, NULL), "
               "(4, -1, -1, 1234567890123.5, 'a\xF0\x9F\x98\x80' || repeat('b', 8), '2024-01-01 00:00:00.12', NULL, "
               "true, "
               "decode(repeat('41', 300), 'hex'), repeat('\xF0\x9F\x98\x80', 70)), "
               "(5, NULL, NULL, 1.1234567, '', '2024-01-01 00:00:00.1234', '1999-01-08 04:05:06 BC', false, '', ''), "
               "(6, 1, 1, -0.5, NULL, '1999-01-08 04:05:06 BC', '2024-01-01 00:00:00.12345+00', true, '\\x41', 'y'), "
               "(7, 2, 2, 100, 'z', '10000-01-01 00:00:00', '2024-01-01 00:00:00.123456+05:30', true, '\\x42', 'z')";
    }
    std::string sAll() const override {
        return "SELECT id, i2, i8, m, u, ts, tz, b, bin, t FROM " + m_sTable + " ORDER BY id";
    }
};

TEST_F(RowPlanEdgeServerTest, EveryEdgeFilledAsTheGeneralFill) {
    CPlanStatement* pcl = pclPlanStatement();
    ASSERT_TRUE(Open(pcl, -1, false));
    Run(pcl, sAll());
    int nRows = 0;
    do ExpectSameFill(pcl, m_pclRecord, "row " + std::to_string(++nRows), -1);
    while (bNext(pcl));
    EXPECT_EQ(nRows, 7);
    // Each column had a writer of its own kind: the rows above went through them.
    using P = CNARowPlan;
    EXPECT_EQ(pcl->aWriters(),
              (std::vector<int>{P::WRITER_INTEGER, P::WRITER_INTEGER, P::WRITER_INTEGER, P::WRITER_MONEY,
                                P::WRITER_UTF16, P::WRITER_DATETIME, P::WRITER_DATETIME, P::WRITER_BOOL,
                                P::WRITER_MEMO_BYTES, P::WRITER_MEMO_TEXT}));
}

// Dates into date items: the server's ISO text becomes the slot's digits YYYYMMDD on the plan's
// road as on the converter's. What is no YYYY-MM-DD takes the converter's road: a date before
// Christ and a year of five digits leave the slot empty, an infinity stands as the last or the
// first day of the calendar, a timestamp gives its date. A slot of eight bytes keeps seven digits
// and its terminator.
class RowPlanDateServerTest : public RowPlanServerTest {
protected:
    std::string sColumns() const override { return "id integer PRIMARY KEY, d date, e date, ts timestamp"; }
    std::vector<stItem> aItemTable() const override {
        return {{L"id", 4, NA_IT_I4, NA_KEY_UNIQUE, 23},
                {L"d", 9, NA_IT_DATE8, 0, 1082},
                {L"e", 8, NA_IT_DATE8, 0, 1082},
                {L"ts", 9, NA_IT_DATE8, 0, 1114}};
    }
    std::string sRows() const override {
        return "(1, '2024-03-05', '2024-03-05', '2024-03-05 10:20:30'), "
               "(2, NULL, NULL, NULL), "
               "(3, '0001-01-01', '9999-12-31', '0001-01-01 00:00:00'), "
               "(4, '0044-03-15 BC', '2024-02-29', '0044-03-15 12:00:00 BC'), "
               "(5, '10000-01-01', 'infinity', 'infinity'), "
               "(6, '-infinity', '1999-01-08', '-infinity'), "
               "(7, '2024-12-31', '0044-03-15 BC', '10000-01-01 00:00:00')";
    }
    std::string sAll() const override { return "SELECT id, d, e, ts FROM " + m_sTable + " ORDER BY id"; }
    // The bytes of item n's slot in the record's current image.
    std::string sSlot(int n) const {
        const CNAItemDescription* pclItem = m_pclHost->pclGetItemNoRef(n);
        const unsigned char* pby = m_pclRecord->pclGetNAYFRecord()->pbyGetItemValue(pclItem, 0);
        return std::string(reinterpret_cast<const char*>(pby), pclItem->nGetItemSize());
    }
};

TEST_F(RowPlanDateServerTest, DatesFilledAsTheConverterFillsThem) {
    CPlanStatement* pcl = pclPlanStatement();
    ASSERT_TRUE(Open(pcl, -1, false));
    Run(pcl, sAll());
    // What each row's three slots hold (empty: all zero bytes).
    const std::string s0(1, '\0');
    const std::vector<std::vector<std::string>> aExpected = {{"20240305" + s0, "2024030" + s0, "20240305" + s0},
                                                             {"", "", ""},
                                                             {"00010101" + s0, "9999123" + s0, "00010101" + s0},
                                                             {"", "2024022" + s0, ""},
                                                             {"", "9999123" + s0, "99991231" + s0},
                                                             {"00010101" + s0, "1999010" + s0, "00010101" + s0},
                                                             {"20241231" + s0, "", ""}};
    int nRows = 0;
    do {
        const std::string sWhere = "row " + std::to_string(nRows + 1);
        ExpectSameFill(pcl, m_pclRecord, sWhere);
        ASSERT_EQ(pcl->bFillByPlan(), 1);
        for (int n = 1; n <= 3; n++) {
            const std::string& s = aExpected[static_cast<size_t>(nRows)][static_cast<size_t>(n - 1)];
            EXPECT_EQ(sSlot(n), s.empty() ? std::string(n == 2 ? 8 : 9, '\0') : s) << sWhere << ", item " << n;
        }
        nRows++;
    } while (bNext(pcl));
    EXPECT_EQ(nRows, 7);
    using P = CNARowPlan;
    EXPECT_EQ(pcl->aWriters(), (std::vector<int>{P::WRITER_INTEGER, P::WRITER_DATE, P::WRITER_DATE, P::WRITER_DATE}));
}

}  // namespace
