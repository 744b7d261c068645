// Date-times the server holds to the microsecond, or as instants, against the host's copies of
// them (milliseconds, no zone), on the server: the same operation gives the same rows whatever was
// read before it, a value the host gives stands for its whole millisecond, a value read can always
// be sought, and a browse that goes on from a row (its next block, a saved position, a write of
// that row) goes on from that very row. psql's ORDER BY on the same rows is the peer of each case.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/table/NADataAccessSeekFixture.h"
#include "variant/DateTime.h"

using namespace seektest;

namespace {

// Four or five rows a millisecond, a microsecond value each; a table of its own for each test, as
// the tests may run side by side.
std::string sFillTs6(const std::string& sTable) {
    return "INSERT INTO " + sTable +
           " SELECT timestamp '2024-03-01 10:00:34' + g * interval '230 microsecond' + "
           "(g * 7919 % 97) * interval '1 microsecond', g FROM generate_series(0, 799) g";
}
// Across the autumn change of Europe/Paris: the local hour from 02:00 occurs twice.
const char* const TSTZ = "kx_dtp_tstz";
const char* const TSTZ_FILL =
    "INSERT INTO kx_dtp_tstz SELECT timestamptz '2024-10-26 23:40:00+00' + g * interval '13 second' + "
    "(g % 7) * interval '1 microsecond', g FROM generate_series(0, 799) g";

// A date-time as the host holds it.
CAny clDateTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nMilli) {
    CDateTime clDate;
    clDate.m_dwDate = static_cast<uint32_t>(nYear << 16 | nMonth << 8 | nDay);
    clDate.m_dwTime = static_cast<uint32_t>(((nHour * 60 + nMinute) * 60 + nSecond) * 1000 + nMilli);
    CAny cl;
    cl.SetDATETIME(clDate);
    return cl;
}

class DateTimePrecisionServerTest : public SeekServerTest {
protected:
    void SetUp() override {
        SeekServerTest::SetUp();
        std::string sReason;
        if (!pgsandbox::bServerAvailable(&sReason)) return;
        m_clServer.Run("SET TimeZone TO 'Europe/Paris'");
    }

    // An access whose session runs in the zone of the test's own session.
    CNADataAccess* pclOpenInParis(const char* pszTable, const std::wstring& wsOptions) {
        CNADataAccess* pclAccess = pclOpen(wsOf(pszTable).c_str(), wsOptions);
        if (pclAccess != nullptr) {
            EXPECT_EQ(bExec(pclAccess, "SET TimeZone TO 'Europe/Paris'"), 1) << sError();
        }
        return pclAccess;
    }

    // The n of the rows read: the current one, then nCount more in the direction.
    std::string sRead(CNADataAccess* pclAccess, const wchar_t* pszItem, eNA_PARSEDIRECTION eDirection, int nCount) {
        std::string s;
        for (int i = 0; i <= nCount; i++) {
            if (i > 0 && bRead(pclAccess, pszItem, eDirection) != 1) return s + "<read failed: " + sError() + ">";
            if (bOut(pclAccess, pszItem)) return s + (s.empty() ? "" : ",") + "<out>";
            s += (s.empty() ? "" : ",") + sOf(wsValue(pclAccess, L"n"));
        }
        return s;
    }
    // The first row, then nCount more (the host reads them before what the case does).
    void ReadAhead(CNADataAccess* pclAccess, const wchar_t* pszItem, int nCount) {
        ASSERT_EQ(bFirst(pclAccess, pszItem), 1) << sError();
        for (int i = 0; i < nCount; i++) ASSERT_EQ(bNext(pclAccess, pszItem), 1) << sError();
    }
    // psql's n of the rows that satisfy the condition, in the key's order, from the first on.
    std::string sPeer(const std::string& sTable, const std::string& sCondition, const std::string& sOrder, int nLimit) {
        return m_clServer.sValue("SELECT string_agg(n::text, ',' ORDER BY " + sOrder + ") FROM (SELECT * FROM " +
                                 sTable + " WHERE " + sCondition + " ORDER BY " + sOrder + " LIMIT " +
                                 std::to_string(nLimit) + ") AS r");
    }

    pgtest::CPgSession m_clServer;
};

// A range filter between two milliseconds holds every row of both, and a seek of a millisecond
// lands on its first row, whatever the host read before (fresh, and after 61 and 97 rows read:
// the rows a millisecond holds were once written as the text of the last row read).
TEST_F(DateTimePrecisionServerTest, FilterAndSeekAtTheHostsPrecisionWhateverWasReadBefore) {
    KX_REQUIRE_PG_SERVER();
    const std::string sTable = "kx_dtp_ts6_filter";
    CreateTable(m_clServer, sTable, "ts timestamp(6) PRIMARY KEY, n int", sFillTs6(sTable));
    const CAny clLow = clDateTime(2024, 3, 1, 10, 0, 34, 67);
    const CAny clHigh = clDateTime(2024, 3, 1, 10, 0, 34, 68);
    const std::string sInRange =
        sPeer(sTable, "ts >= '2024-03-01 10:00:34.067' AND ts < '2024-03-01 10:00:34.069'", "ts", 1000);
    const std::string sFromLow = sPeer(sTable, "ts >= '2024-03-01 10:00:34.067'", "ts", 6);
    ASSERT_GE(std::count(sInRange.begin(), sInRange.end(), ','), 6) << sInRange;
    for (int nBefore : {-1, 61, 97}) {
        SCOPED_TRACE(nBefore);
        CNADataAccess* pclAccess = pclOpen(wsOf(sTable).c_str(), L"");
        ASSERT_NE(pclAccess, nullptr);
        if (nBefore >= 0) ReadAhead(pclAccess, L"ts", nBefore);
        ASSERT_EQ(pclAccess->bHFiltre(L"ts", &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
        ASSERT_EQ(bFirst(pclAccess, L"ts"), 1) << sError();
        EXPECT_EQ(sRead(pclAccess, L"ts", NA_PARSE_NEXT, 20), sInRange + ",<out>");
        Release(pclAccess);

        pclAccess = pclOpen(wsOf(sTable).c_str(), L"");
        ASSERT_NE(pclAccess, nullptr);
        if (nBefore >= 0) ReadAhead(pclAccess, L"ts", nBefore);
        ASSERT_EQ(bSeek(pclAccess, L"ts", clLow), 1) << sError();
        EXPECT_EQ(bFound(pclAccess, L"ts"), 1);
        EXPECT_EQ(sRead(pclAccess, L"ts", NA_PARSE_NEXT, 5), sFromLow);
        Release(pclAccess);
    }
}

// The key of a row as the driver itself shows it (the millisecond of an instant, no zone) is
// found again on a key of an instant and an integer, fresh and after another row was read; and
// the comparisons that go on past it keep to the host's millisecond.
TEST_F(DateTimePrecisionServerTest, ValueReadCanBeSoughtOnACompositeKey) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_dtp_pay",
                "paid timestamptz, id int, n int, CONSTRAINT kx_dtp_pay_pkey PRIMARY KEY (paid, id)",
                "INSERT INTO kx_dtp_pay SELECT timestamptz '2022-03-26 20:15:12.658335+00' + (g / 3) * interval "
                "'417 microsecond', 30800 + g, g FROM generate_series(0, 59) g");
    // The row of id 30841 shares its instant with two others; the host holds it as 21:15:12.663 in
    // Paris.
    ASSERT_EQ(m_clServer.sValue("SELECT to_char(paid, 'HH24:MI:SS.US') FROM kx_dtp_pay WHERE id = 30841"),
              "21:15:12.663756");
    std::string sKey(8 + 4, '\0');
    const CAny clPaid = clDateTime(2022, 3, 26, 21, 15, 12, 663);
    memcpy(sKey.data(), clPaid.pbyGetValeur(), 8);
    const int32_t nId = 30841;
    memcpy(sKey.data() + 8, &nId, 4);
    CAny clKey;
    clKey.SetBIN(reinterpret_cast<const unsigned char*>(sKey.data()), sKey.size());
    const std::string sPeerRows =
        sPeer("kx_dtp_pay", "(paid, id) >= (SELECT paid, id FROM kx_dtp_pay WHERE id = 30841)", "paid, id", 4);
    ASSERT_EQ(sPeerRows.substr(0, 3), "41,");
    for (int nBefore : {-1, 0, 20}) {
        SCOPED_TRACE(nBefore);
        CNADataAccess* pclAccess = pclOpenInParis("kx_dtp_pay", L"KX Cache Size=7;");
        ASSERT_NE(pclAccess, nullptr);
        if (nBefore >= 0) ReadAhead(pclAccess, L"kx_dtp_pay_pkey", nBefore);
        ASSERT_EQ(bSeek(pclAccess, L"kx_dtp_pay_pkey", clKey), 1) << sError();
        EXPECT_EQ(bFound(pclAccess, L"kx_dtp_pay_pkey"), 1) << sError();
        EXPECT_EQ(sRead(pclAccess, L"kx_dtp_pay_pkey", NA_PARSE_NEXT, 3), sPeerRows);
        Release(pclAccess);
    }
}

// A position saved on a key with several rows a millisecond, and returned to after 300 more rows
// were read, goes on from its own row both ways: with the driver's blocks and with blocks of 10
// rows, where the rows read since left the block the position stood in.
TEST_F(DateTimePrecisionServerTest, SavedPositionGoesOnFromItsOwnRow) {
    KX_REQUIRE_PG_SERVER();
    const std::string sTable = "kx_dtp_ts6_position";
    CreateTable(m_clServer, sTable, "ts timestamp(6) PRIMARY KEY, n int", sFillTs6(sTable));
    const std::string sAll = sPeer(sTable, "true", "ts", 1000);
    std::vector<std::string> asAll;
    for (size_t n = 0, m; n < sAll.size(); n = m + 1) {
        m = sAll.find(',', n);
        if (m == std::string::npos) m = sAll.size();
        asAll.push_back(sAll.substr(n, m - n));
    }
    auto sRows = [&](int nFrom, int nTo) {
        std::string s;
        for (int i = nFrom; nFrom <= nTo ? i <= nTo : i >= nTo; i += nFrom <= nTo ? 1 : -1)
            s += (s.empty() ? "" : ",") + asAll[static_cast<size_t>(i)];
        return s;
    };
    for (const wchar_t* pszOptions : {L"", L"KX Cache Size=10;"}) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclOpen(wsOf(sTable).c_str(), pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ReadAhead(pclAccess, L"ts", 29);
        int nPosition = -1;
        ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"ts", 0), 1) << sError();
        for (int i = 0; i < 300; i++) ASSERT_EQ(bNext(pclAccess, L"ts"), 1) << sError();
        wchar_t szItem[255] = {};
        ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
        EXPECT_EQ(sRead(pclAccess, L"ts", NA_PARSE_NEXT, 20), sRows(29, 49));
        for (int i = 0; i < 300; i++) ASSERT_EQ(bNext(pclAccess, L"ts"), 1) << sError();
        ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
        EXPECT_EQ(sRead(pclAccess, L"ts", NA_PARSE_PREVIOUS, 20), sRows(29, 9));
        Release(pclAccess);
    }
}

// On a key of a date-time to the microsecond and an integer, a seek of a millisecond and a number
// parts the rows as the host compares them: those of the value, those after and those before it.
// A browse that read on from the seek and then reads back goes over what it read, then through
// every row before the value once: those of the millisecond with a smaller number too, which the
// server orders among and after the rows read forward. Found and not, with the driver's blocks and
// with small ones (found again from a row at each block).
TEST_F(DateTimePrecisionServerTest, ReadBackFromASeekOnACompositeKeyReadsEveryRowBeforeTheValue) {
    KX_REQUIRE_PG_SERVER();
    const std::string sTable = "kx_dtp_cts";
    // Three numbers (0, 2, 4) share each microsecond value; two or three such values a millisecond.
    CreateTable(m_clServer, sTable, "ts timestamp(6), n int, v int, PRIMARY KEY (ts, n)",
                "INSERT INTO " + sTable +
                    " SELECT timestamp '2024-03-01 10:00:00' + (g / 3 * 400 + (g / 3 * 7919) % 300) * "
                    "interval '1 microsecond', g % 3 * 2, g FROM generate_series(0, 149) g");
    // psql's v of the rows, in that order.
    auto sRowsOf = [&](const std::string& sCondition, const std::string& sOrder) {
        return m_clServer.sValue("SELECT string_agg(v::text, ',' ORDER BY " + sOrder + ") FROM " + sTable + " WHERE " +
                                 sCondition);
    };
    struct stCase {
        int nMilli;
        int nNumber;
        int nNext;  // rows read on before reading back
    };
    const stCase aCases[] = {{12, 3, 0}, {12, 3, 2}, {3, 0, 5}, {4, 2, 0}, {4, 2, 3}};
    for (const stCase& st : aCases) {
        char szMilli[64];
        snprintf(szMilli, sizeof(szMilli), "'2024-03-01 10:00:00.%03d'::timestamp", st.nMilli);
        const std::string sIn = std::string("ts >= ") + szMilli + " AND ts < " + szMilli + " + interval '1 ms'";
        const std::string sNumber = std::to_string(st.nNumber);
        // Going on: the rows of the value, then those after it; back from there: those before it.
        std::vector<std::string> asOn;
        for (const std::string& sCondition :
             {"(" + sIn + " AND n = " + sNumber + ")", "(" + sIn + " AND n > " + sNumber + ")",
              std::string("ts >= ") + szMilli + " + interval '1 ms'"}) {
            const std::string sPart = sRowsOf(sCondition, "ts, n");
            for (size_t n = 0, m; n < sPart.size(); n = m + 1) {
                m = sPart.find(',', n);
                if (m == std::string::npos) m = sPart.size();
                asOn.push_back(sPart.substr(n, m - n));
            }
        }
        std::string sBack;
        for (int i = st.nNext - 1; i >= 0; i--) sBack += asOn[static_cast<size_t>(i)] + ",";
        sBack +=
            sRowsOf("ts < " + std::string(szMilli) + " OR (" + sIn + " AND n < " + sNumber + ")", "ts DESC, n DESC");
        std::string sKey(8 + 4, '\0');
        const CAny clMilli = clDateTime(2024, 3, 1, 10, 0, 0, st.nMilli);
        memcpy(sKey.data(), clMilli.pbyGetValeur(), 8);
        const int32_t nNumber = st.nNumber;
        memcpy(sKey.data() + 8, &nNumber, 4);
        CAny clKey;
        clKey.SetBIN(reinterpret_cast<const unsigned char*>(sKey.data()), sKey.size());
        for (const wchar_t* pszOptions : {L"", L"KX Cache Size=1;", L"KX Cache Size=7;"}) {
            SCOPED_TRACE(std::to_string(st.nMilli) + " " + sNumber + " " + std::to_string(st.nNext) + " " +
                         sOf(pszOptions));
            CNADataAccess* pclAccess = pclOpen(wsOf(sTable).c_str(), pszOptions);
            ASSERT_NE(pclAccess, nullptr);
            const wchar_t* const pszKey = L"kx_dtp_cts_pkey";
            ASSERT_EQ(bSeek(pclAccess, pszKey, clKey), 1) << sError();
            std::string sRows;
            for (int i = 0; i < st.nNext; i++) {
                ASSERT_EQ(bNext(pclAccess, pszKey), 1) << sError();
                ASSERT_EQ(bOut(pclAccess, pszKey), 0);
            }
            EXPECT_EQ(sOf(wsValue(pclAccess, L"v")), asOn[static_cast<size_t>(st.nNext)]);
            for (int i = 0; i < 200; i++) {
                ASSERT_EQ(bRead(pclAccess, pszKey, NA_PARSE_PREVIOUS), 1) << sError();
                if (bOut(pclAccess, pszKey)) break;
                sRows += (sRows.empty() ? "" : ",") + sOf(wsValue(pclAccess, L"v"));
            }
            EXPECT_EQ(sRows, sBack);
            Release(pclAccess);
        }
    }
}

// On an instant key in a session of Europe/Paris, a position in the local hour the autumn change
// repeats goes on from its own row, and a browse both ways in small blocks reads every row once.
TEST_F(DateTimePrecisionServerTest, InstantPositionAcrossTheAutumnChange) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, TSTZ, "ts timestamptz PRIMARY KEY, n int", TSTZ_FILL);
    // Row 200 lies in the first 02:xx hour, the rows after it in the second.
    ASSERT_EQ(m_clServer.sValue("SELECT to_char(ts, 'HH24:MI OF') FROM kx_dtp_tstz WHERE n = 200"), "02:23 +02");
    const std::string sForward = sPeer(TSTZ, "ts >= (SELECT ts FROM kx_dtp_tstz WHERE n = 200)", "ts", 21);
    const std::string sBackward = sPeer(TSTZ, "ts <= (SELECT ts FROM kx_dtp_tstz WHERE n = 200)", "ts DESC", 21);
    const std::string sAll = sPeer(TSTZ, "true", "ts", 1000);
    for (const wchar_t* pszOptions : {L"", L"KX Cache Size=10;"}) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclOpenInParis(TSTZ, pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ReadAhead(pclAccess, L"ts", 200);
        int nPosition = -1;
        ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"ts", 0), 1) << sError();
        for (int i = 0; i < 300; i++) ASSERT_EQ(bNext(pclAccess, L"ts"), 1) << sError();
        wchar_t szItem[255] = {};
        ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
        EXPECT_EQ(sRead(pclAccess, L"ts", NA_PARSE_NEXT, 20), sForward);
        ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 1, 0), 1) << sError();
        EXPECT_EQ(sRead(pclAccess, L"ts", NA_PARSE_PREVIOUS, 20), sBackward);
        ASSERT_EQ(bFirst(pclAccess, L"ts"), 1) << sError();
        EXPECT_EQ(sRead(pclAccess, L"ts", NA_PARSE_NEXT, 1000), sAll + ",<out>");
        Release(pclAccess);
    }
}

// A time of day to the microsecond: read whole in small blocks both ways, and filtered between two
// milliseconds, as psql orders it.
TEST_F(DateTimePrecisionServerTest, TimeOfDayKey) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_dtp_time", "ts time PRIMARY KEY, n int",
                "INSERT INTO kx_dtp_time SELECT time '10:00:00' + g * interval '230 microsecond', g FROM "
                "generate_series(0, 300) g");
    const std::string sAll = sPeer("kx_dtp_time", "true", "ts", 1000);
    const std::string sBackward = sPeer("kx_dtp_time", "true", "ts DESC", 1000);
    const std::string sInRange = sPeer("kx_dtp_time", "ts >= '10:00:00.023' AND ts < '10:00:00.025'", "ts", 1000);
    CNADataAccess* pclAccess = pclOpen(L"kx_dtp_time", L"KX Cache Size=7;");
    ASSERT_NE(pclAccess, nullptr);
    ASSERT_EQ(bFirst(pclAccess, L"ts"), 1) << sError();
    EXPECT_EQ(sRead(pclAccess, L"ts", NA_PARSE_NEXT, 400), sAll + ",<out>");
    ASSERT_EQ(bRead(pclAccess, L"ts", NA_PARSE_LAST), 1) << sError();
    EXPECT_EQ(sRead(pclAccess, L"ts", NA_PARSE_PREVIOUS, 400), sBackward + ",<out>");
    // The host's time text, HHMMSSmmm.
    CAny clLow, clHigh;
    clLow.SetTIMEA("100000023");
    clHigh.SetTIMEA("100000024");
    ASSERT_EQ(pclAccess->bHFiltre(L"ts", &clLow, 1, &clHigh, 1, nullptr), 1) << sError();
    ASSERT_EQ(bFirst(pclAccess, L"ts"), 1) << sError();
    EXPECT_EQ(sRead(pclAccess, L"ts", NA_PARSE_NEXT, 20), sInRange + ",<out>");
    Release(pclAccess);
}

// A modify and a delete of a row among others of its millisecond reach that row alone.
TEST_F(DateTimePrecisionServerTest, WritesDesignateTheRowReadByItsOwnValue) {
    KX_REQUIRE_PG_SERVER();
    const std::string sTable = "kx_dtp_ts6_write";
    CreateTable(m_clServer, sTable, "ts timestamp(6) PRIMARY KEY, n int", sFillTs6(sTable));
    const std::string sMilli = "ts >= '2024-03-01 10:00:34.067' AND ts < '2024-03-01 10:00:34.068'";
    const std::string sBefore = sPeer(sTable, sMilli, "ts", 10);
    ASSERT_GE(std::count(sBefore.begin(), sBefore.end(), ','), 3) << sBefore;
    CNADataAccess* pclAccess = pclOpen(wsOf(sTable).c_str(), L"KX Cache Size=3;");
    ASSERT_NE(pclAccess, nullptr);
    ASSERT_EQ(bSeek(pclAccess, L"ts", clDateTime(2024, 3, 1, 10, 0, 34, 67)), 1) << sError();
    ASSERT_EQ(bNext(pclAccess, L"ts"), 1) << sError();
    const std::string sSecond = sOf(wsValue(pclAccess, L"n"));
    SetInt(pclAccess, L"n", -1);
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    ASSERT_EQ(bNext(pclAccess, L"ts"), 1) << sError();
    const std::string sThird = sOf(wsValue(pclAccess, L"n"));
    ASSERT_EQ(bDelete(pclAccess), 1) << sError();
    std::string sExpected;
    for (size_t n = 0, m; n < sBefore.size(); n = m + 1) {
        m = sBefore.find(',', n);
        if (m == std::string::npos) m = sBefore.size();
        const std::string s = sBefore.substr(n, m - n);
        if (s == sThird) continue;
        sExpected += (sExpected.empty() ? "" : ",") + (s == sSecond ? std::string("-1") : s);
    }
    EXPECT_EQ(sPeer(sTable, sMilli, "ts", 10), sExpected);
    Release(pclAccess);
}

}  // namespace
