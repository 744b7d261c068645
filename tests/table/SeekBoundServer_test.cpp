// Seeks the host makes one after the other through the table object, with nothing but its
// questions (found, the record, a memo) in between: from the third of a shape on, each sends its
// value alone to the statement prepared for the ones before. The same seeks with another call of
// the host between them take the seek's whole road: both give the same rows and found flags, and
// the server receives the same statements with the same values.
#include <string>
#include <vector>

#include "native/driver/NADriver.h"
#include "native/model/NAYFRecord.h"
#include "native/table/INATable.h"
#include "tests/host/StandInContext.h"
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class SeekBoundServerTest : public SeekServerTest {
protected:
    // The driver's lock, as the module start makes it: taken by every call of the host, it moves
    // the read stamp that tells a seek nothing else ran since the one before.
    void SetUp() override {
        SeekServerTest::SetUp();
        CNADriver::m_gstDriverCriticalSection.Init();
        CNADriver::s_bDriverCriticalSectionCreated = true;
    }
    void TearDown() override {
        CNADriver::s_bDriverCriticalSectionCreated = false;
        for (INATable* pi : m_apiTable) pi->nExternalRelease();
        for (INAItemDescription* pi : m_apiItem) pi->nExternalRelease();
        SeekServerTest::TearDown();
        std::string sReason;
        if (pgsandbox::bServerAvailable(&sReason))
            for (const std::string& s : m_asTables) pgtest::CPgSession().Run("DROP TABLE IF EXISTS " + s);
    }

    // A table of the test's own (id 2, 4 ... 100; code int8 and name the id's half in two forms),
    // reached through a table object of its own.
    INATable* piTable(const std::string& sTable) {
        pgtest::CPgSession clServer;
        CreateTable(clServer, sTable, "id int PRIMARY KEY, code int8 NOT NULL UNIQUE, name varchar(20) NOT NULL UNIQUE",
                    "INSERT INTO " + sTable + " SELECT i * 2, i::int8 * 1000000000, 'n' || lpad(i::text, 3, '0') " +
                        "FROM generate_series(1, 50) AS i");
        m_asTables.push_back(sTable);
        standin::CStandInConnectionDescription* pclHost =
            m_clServerDriver.pclHost(wsOf("SEEKBOUND" + sTable).c_str(), L"KX Cache Size=20");
        INADataSourceDescription* piDescription = m_clServerDriver.piDescription(wsOf(sTable).c_str(), pclHost);
        if (piDescription == nullptr) return nullptr;
        INATable* pi = m_pclDriver->piGetTable(pclHost, piDescription);
        if (pi == nullptr) return nullptr;
        m_apiTable.push_back(pi);
        for (const wchar_t* psz : {L"id", L"name"}) m_apiItem.push_back(piDescription->piNAGetItem(psz));
        return pi;
    }

    // The host's seek and its questions after it: "found id name", the record as the host reads it.
    std::string sSeek(INATable* pi, INAContext* piContext, const wchar_t* pszItem, const CAny& clValue) {
        eNA_LOCKTYPE eLockOut = NO_LOCK;
        if (!pi->bHRecherche(piContext, pszItem, &clValue, 0, 1, NO_LOCK, &eLockOut, 1, 0)) return "failed";
        int bFound = -1, bInside = -1;
        if (!pi->bEvalHTrouve(piContext, pszItem, &bFound, &bInside)) return "failed";
        if (!bInside) return std::to_string(bFound) + " (end of file)";
        CNAYFRecord* pclRecord = nullptr;
        if (!pi->bGetRecord(piContext, &pclRecord) || pclRecord == nullptr) return "no record";
        int32_t nId = -1;
        pclRecord->GetItemValue(&nId, m_apiItem[0], 0);
        CAny clName;
        pclRecord->GetItemValue(&clName, m_apiItem[1], 0);
        pclRecord->nRelease();
        CXYString<wchar_t> clText;
        clName.__nFillString(clText, nullptr);
        return std::to_string(bFound) + " " + std::to_string(nId) + " " +
               sOf(clText.pszGet() != nullptr ? clText.pszGet() : L"");
    }

    // The seeks' answers on a table of their own, each seek after the one before with nothing
    // between them (bBound) or with a call of the host that is no question (bIsOpened); the
    // statements the server received for that table, its name written T.
    struct stRun {
        std::vector<std::string> asAnswers;
        std::vector<std::string> asSent;
        uint64_t nBound = 0;
    };
    stRun Run(const std::string& sTable, bool bBound, const wchar_t* pszItem, const std::vector<CAny>& aclValues) {
        stRun st;
        INATable* pi = piTable(sTable);
        if (pi == nullptr) {
            ADD_FAILURE() << "no table " << sTable;
            return st;
        }
        standin::CStandInContext clContext(401, 4);
        EXPECT_EQ(pi->bHOuvre(&clContext, static_cast<eNA_ACCESS>(0), L""), 1);
        pgsandbox::CStatementLog clLog;
        const uint64_t nBoundBefore = CNAStatement::s_nBoundRuns;
        for (const CAny& cl : aclValues) {
            if (!bBound) {
                EXPECT_EQ(pi->bIsOpened(&clContext), 1);
            }
            st.asAnswers.push_back(sSeek(pi, &clContext, pszItem, cl));
        }
        st.nBound = CNAStatement::s_nBoundRuns - nBoundBefore;
        // A statement of another connection after the seeks: the log holds every one before it.
        pgtest::CPgSession().Run("SELECT 'kx-seek-bound-" + sTable + "'");
        for (const auto& stSent : clLog.Executions()) {
            std::string s = stSent.sText;
            if (s.find(sTable) == std::string::npos || s.find(" FROM pg_") != std::string::npos) continue;
            for (size_t n; (n = s.find(sTable)) != std::string::npos;) s.replace(n, sTable.size(), "T");
            st.asSent.push_back((stSent.sPrepared.empty() ? "text: " : "prepared: ") + s);
        }
        EXPECT_EQ(pi->bHFerme(&clContext), 1);
        return st;
    }

    static CAny Int(int n) {
        CAny cl;
        cl.SetI4(n);
        return cl;
    }
    static CAny Int8(int64_t ll) {
        CAny cl;
        cl.SetI8(ll);
        return cl;
    }

    const std::string m_sTable = "kx_seek_bound_" + std::to_string(getpid());
    std::vector<INATable*> m_apiTable;
    std::vector<INAItemDescription*> m_apiItem;
    std::vector<std::string> m_asTables;
};

// Found, missing (the row after the value), before the first and past the last rows, by an int4
// and an int8 key: the answers are the table's, the statements the seek's whole road sends.
TEST_F(SeekBoundServerTest, BoundSeeksSendWhatTheirWholeRoadSends) {
    KX_REQUIRE_PG_SERVER();
    const std::vector<CAny> aclIds = {Int(10), Int(14), Int(3),  Int(100), Int(101), Int(8), Int(51),
                                      Int(52), Int(-4), Int(60), Int(61),  Int(99),  Int(2), Int(2)};
    const stRun stBound = Run(m_sTable + "_b", true, L"id", aclIds);
    const stRun stWhole = Run(m_sTable + "_w", false, L"id", aclIds);
    const std::vector<std::string> asExpected = {
        "1 10 n005", "1 14 n007", "0 4 n002",  "1 100 n050", "0 (end of file)", "1 8 n004", "0 52 n026",
        "1 52 n026", "0 2 n001",  "1 60 n030", "0 62 n031",  "0 100 n050",      "1 2 n001", "1 2 n001"};
    EXPECT_EQ(stBound.asAnswers, asExpected);
    EXPECT_EQ(stWhole.asAnswers, asExpected);
    EXPECT_EQ(stBound.asSent, stWhole.asSent);
    EXPECT_GE(stBound.nBound, 10u);
    EXPECT_EQ(stWhole.nBound, 0u);

    const std::vector<CAny> aclCodes = {Int8(7000000000),  Int8(8000000000), Int8(8000000001),
                                        Int8(50000000000), Int8(-1),         Int8(3000000000)};
    const stRun stBound8 = Run(m_sTable + "_b8", true, L"code", aclCodes);
    const stRun stWhole8 = Run(m_sTable + "_w8", false, L"code", aclCodes);
    const std::vector<std::string> asExpected8 = {"1 14 n007",  "1 16 n008", "0 18 n009",
                                                  "1 100 n050", "0 2 n001",  "1 6 n003"};
    EXPECT_EQ(stBound8.asAnswers, asExpected8);
    EXPECT_EQ(stWhole8.asAnswers, asExpected8);
    EXPECT_EQ(stBound8.asSent, stWhole8.asSent);
    EXPECT_GE(stBound8.nBound, 3u);
}

// A value of another type than the seek before's, and a text key, whose prepared statement takes
// no integer: each such seek takes its whole road, with the same answers and statements.
TEST_F(SeekBoundServerTest, ValuesNotBoundTakeTheWholeRoad) {
    KX_REQUIRE_PG_SERVER();
    const std::vector<CAny> aclIds = {Int(20), Int(22), Int8(24), Int8(26), Int(28), Int8(31), Int(32)};
    const stRun stBound = Run(m_sTable + "_tb", true, L"id", aclIds);
    const stRun stWhole = Run(m_sTable + "_tw", false, L"id", aclIds);
    const std::vector<std::string> asExpected = {"1 20 n010", "1 22 n011", "1 24 n012", "1 26 n013",
                                                 "1 28 n014", "0 32 n016", "1 32 n016"};
    EXPECT_EQ(stBound.asAnswers, asExpected);
    EXPECT_EQ(stWhole.asAnswers, asExpected);
    EXPECT_EQ(stBound.asSent, stWhole.asSent);

    const std::vector<CAny> aclNames = {Text(L"n010"), Text(L"n012"), Text(L"n0125"), Text(L"n040"), Text(L"n9")};
    const stRun stBoundText = Run(m_sTable + "_xb", true, L"name", aclNames);
    const stRun stWholeText = Run(m_sTable + "_xw", false, L"name", aclNames);
    const std::vector<std::string> asExpectedText = {"1 20 n010", "1 24 n012", "0 26 n013", "1 80 n040",
                                                     "0 (end of file)"};
    EXPECT_EQ(stBoundText.asAnswers, asExpectedText);
    EXPECT_EQ(stWholeText.asAnswers, asExpectedText);
    EXPECT_EQ(stBoundText.asSent, stWholeText.asSent);
    EXPECT_EQ(stBoundText.nBound, 0u);
}

}  // namespace
