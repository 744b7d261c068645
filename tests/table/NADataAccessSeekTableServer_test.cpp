// Searches, a filter and writes as the host calls them, through the table object it holds: the
// host's context names the data access, the host's record image carries the values both ways, and
// each effect is read back with a connection of the test's own.
#include "native/model/NAYFRecord.h"
#include "native/table/INATable.h"
#include "tests/host/StandInContext.h"
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

// The fixture records each table it hands out in m_apiTable. TearDown releases all of them before
// the base fixture tears down.
class NADataAccessSeekTableServerTest : public SeekServerTest {
protected:
    void TearDown() override {
        for (INATable* pi : m_apiTable) pi->nExternalRelease();
        SeekServerTest::TearDown();
    }

    // Builds the host's connection description with blocks of 20 rows, then a description of the
    // named table. When either call yields nothing it returns null, and only tables that were
    // actually made are recorded for release.
    INATable* piTable(const wchar_t* pszTable) {
        standin::CStandInConnectionDescription* pclHost =
            m_clServerDriver.pclHost(L"SEEKTABLECNX", L"KX Cache Size=20");
        INADataSourceDescription* piDescription = m_clServerDriver.piDescription(pszTable, pclHost);
        if (piDescription == nullptr) return nullptr;
        INATable* pi = m_pclDriver->piGetTable(pclHost, piDescription);
        if (pi != nullptr) m_apiTable.push_back(pi);
        return pi;
    }
    // Gives the table's last error text for the context, or an empty string when there is no error
    // or no text, so it can follow a failed assertion.
    static std::string sTableError(INATable* pi, INAContext* piContext) {
        INAError* piError = pi->piGetLastError(piContext);
        return piError != nullptr && piError->pszGetError() != nullptr ? sOf(piError->pszGetError()) : "";
    }
    // The host's record image: an item's text (as the host writes it into the image), read back.
    static void SetHostText(INATable* pi, INAContext* piContext, const wchar_t* pszItem, const wchar_t* pszValue) {
        // Takes the host's record image, sets the item's text in it, releases both descriptions,
        // then hands the image back with bSetRecord so the table sees the value. A failed
        // assertion returns from the helper early.
        CNAYFRecord* pclRecord = nullptr;
        ASSERT_EQ(pi->bGetRecord(piContext, &pclRecord), 1);
        INADataSourceDescription* piDescription = pi->piGetDataSourceDescription();
        INAItemDescription* piItem = piDescription->piNAGetItem(pszItem);
        ASSERT_NE(piItem, nullptr);
        CAny clValue = Text(pszValue);
        EXPECT_TRUE(pclRecord->SetItemValue(piItem, &clValue, 0));
        piItem->nExternalRelease();
        piDescription->nExternalRelease();
        ASSERT_EQ(pi->bSetRecord(piContext, pclRecord), 1);
    }
    // Gives -1 when there is no image, when the item is missing, or when its value is undefined in
    // the image. The image is released rather than handed back.
    static int32_t nHostInt(INATable* pi, INAContext* piContext, const wchar_t* pszItem) {
        CNAYFRecord* pclRecord = nullptr;
        if (!pi->bGetRecord(piContext, &pclRecord) || pclRecord == nullptr) return -1;
        INADataSourceDescription* piDescription = pi->piGetDataSourceDescription();
        INAItemDescription* piItem = piDescription->piNAGetItem(pszItem);
        int32_t n = -1;
        if (piItem != nullptr && pclRecord->bItemValueDefined(piItem, 0)) pclRecord->GetItemValue(&n, piItem, 0);
        if (piItem != nullptr) piItem->nExternalRelease();
        piDescription->nExternalRelease();
        pclRecord->nRelease();
        return n;
    }

    // Tables made by piTable, released in TearDown.
    std::vector<INATable*> m_apiTable;
};

TEST_F(NADataAccessSeekTableServerTest, SeekFilterAndWritesThroughTheTable) {
    KX_REQUIRE_PG_SERVER();
    pgtest::CPgSession clServer;
    // Sixty rows: id 1 to 60, names Name0001 to Name0060, and one of three cities chosen by i % 3.
    // The name is unique, which the duplicate case at the end relies on.
    CreateTable(clServer, "kx_seek_table", "id serial PRIMARY KEY, name varchar(30) NOT NULL UNIQUE, city varchar(20)",
                "INSERT INTO kx_seek_table (name, city) SELECT 'Name' || lpad(i::text, 4, '0'), "
                "(ARRAY['Lyon','Nice','Metz'])[1 + i % 3] FROM generate_series(1, 60) AS i");
    INATable* pi = piTable(L"kx_seek_table");
    ASSERT_NE(pi, nullptr);
    standin::CStandInContext clContext(301, 3);
    ASSERT_EQ(pi->bHOuvre(&clContext, static_cast<eNA_ACCESS>(0), L""), 1) << sTableError(pi, &clContext);
    const eNA_LOCKTYPE eNoLock = static_cast<eNA_LOCKTYPE>(0);
    // The host's context is built once and passed to every call below; the table reports errors
    // against it, so sTableError is read with the same context.
    eNA_LOCKTYPE eLockOut = eNoLock;
    int bFound = -1, bInside = -1;

    // Exact, generic, missing.
    CAny clValue = Text(L"Name0042");
    ASSERT_EQ(pi->bHRecherche(&clContext, L"name", &clValue, 0, 1, eNoLock, &eLockOut, 1, 0), 1)
        << sTableError(pi, &clContext);
    ASSERT_EQ(pi->bEvalHTrouve(&clContext, L"name", &bFound, &bInside), 1);
    EXPECT_EQ(bFound, 1);
    EXPECT_EQ(nHostInt(pi, &clContext, L"id"), 42);
    clValue = Text(L"Name005");
    // A generic seek on Name005 matches Name0050 to Name0059. The first of them in name order is
    // id 50.
    ASSERT_EQ(pi->bHRecherche(&clContext, L"name", &clValue, 1, 1, eNoLock, &eLockOut, 1, 0), 1);
    ASSERT_EQ(pi->bEvalHTrouve(&clContext, L"name", &bFound, &bInside), 1);
    EXPECT_EQ(bFound, 1);
    EXPECT_EQ(nHostInt(pi, &clContext, L"id"), 50);
    clValue = Text(L"Name0042x");
    // Name0042x sorts after Name0042 and before Name0043, so the table reports not found and
    // stands on id 43.
    ASSERT_EQ(pi->bHRecherche(&clContext, L"name", &clValue, 0, 1, eNoLock, &eLockOut, 1, 0), 1);
    ASSERT_EQ(pi->bEvalHTrouve(&clContext, L"name", &bFound, &bInside), 1);
    EXPECT_EQ(bFound, 0);
    EXPECT_EQ(nHostInt(pi, &clContext, L"id"), 43);

    // A range filter, the bounds excluded.
    CAny clLow = Text(L"Name0010"), clHigh = Text(L"Name0013");
    // With both bounds excluded, only Name0011 and Name0012 lie between Name0010 and Name0013, so
    // the loop collects ids 11 and 12.
    ASSERT_EQ(pi->bHFiltre(&clContext, L"name", &clLow, 0, &clHigh, 0, nullptr), 1) << sTableError(pi, &clContext);
    std::vector<int32_t> vIds;
    ASSERT_EQ(pi->bHLitxxx(&clContext, L"name", NA_PARSE_FIRST, 1, eNoLock, &eLockOut, 0), 1);
    int bOut = 0;
    // Each turn records the current row's id and then reads the next row, stopping once the browse
    // is out of the file.
    while (pi->bHEnDehors(&clContext, L"name", &bOut) && !bOut) {
        vIds.push_back(nHostInt(pi, &clContext, L"id"));
        ASSERT_EQ(pi->bHLitxxx(&clContext, L"name", NA_PARSE_NEXT, 1, eNoLock, &eLockOut, 0), 1);
    }
    EXPECT_EQ(vIds, (std::vector<int32_t>{11, 12}));

    // Add with the host's record image, the identifier coming back; modify; delete.
    SetHostText(pi, &clContext, L"name", L"Added'\"");
    SetHostText(pi, &clContext, L"city", L"Caen");
    // Sixty rows already exist, so the serial key gives 61, and the add writes it back into the
    // host's image.
    ASSERT_EQ(pi->bHAjoute(&clContext, 0, eNoLock), 1) << sTableError(pi, &clContext);
    EXPECT_EQ(nHostInt(pi, &clContext, L"id"), 61);
    EXPECT_EQ(clServer.sValue("SELECT name || '|' || city FROM kx_seek_table WHERE id = 61"), "Added'\"|Caen");
    SetHostText(pi, &clContext, L"city", L"Metz");
    // Only the city changed in the image. The modify writes the current row, id 61, which the
    // server read then checks.
    ASSERT_EQ(pi->bHModifie(&clContext, 0, 0, eNoLock), 1) << sTableError(pi, &clContext);
    EXPECT_EQ(clServer.sValue("SELECT city FROM kx_seek_table WHERE id = 61"), "Metz");
    ASSERT_EQ(pi->bHSupprime(&clContext, 0, eNoLock), 1) << sTableError(pi, &clContext);
    EXPECT_EQ(clServer.sValue("SELECT count(*) FROM kx_seek_table WHERE id = 61"), "0");
    // A duplicate through the table: its error, type and item as the host reads them.
    SetHostText(pi, &clContext, L"name", L"Name0001");
    EXPECT_EQ(pi->bHAjoute(&clContext, 0, eNoLock), 0);
    INAError* piError = pi->piGetLastError(&clContext);
    ASSERT_NE(piError, nullptr);
    EXPECT_EQ(piError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE);
    EXPECT_STREQ(piError->pszGetItemName(), L"name");
    EXPECT_EQ(pi->bHFerme(&clContext), 1);
}

}  // namespace
