// Seeks on date, time and date-time items with values the host hands over as they are: a value
// that names no real day or hour (month 13, February 30th, 25 o'clock, letters) is refused before
// anything reaches the server, with user error 43 naming the item and the value, whatever its
// form; a real one, whole or partial, is sought as before.
#include <unistd.h>

#include "tests/table/NADataAccessSeekFixture.h"
#include "variant/DateTime.h"

using namespace seektest;

namespace {

class SeekDateValuesServerTest : public OwnTableServerTest {
protected:
    SeekDateValuesServerTest() : OwnTableServerTest("kx_seek_dates_") {}

    static CAny DateTime(int nYear, int nMonth, int nDay, int nHour) {
        CDateTime cl;
        cl.Set(nYear, nMonth, nDay, nHour, 0, 0, 0);
        CAny clValue;
        clValue.SetDATETIME(cl);
        return clValue;
    }
};

TEST_F(SeekDateValuesServerTest, ValuesNamingNoRealDayOrHourAreRefusedNamingItemAndValue) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, m_sTable, "id serial PRIMARY KEY, d date, t time, ts timestamp",
                "INSERT INTO " + m_sTable + " (d, t, ts) VALUES ('2020-01-02', '10:00', '2020-01-02 10:00')");
    CNADataAccess* pclAccess = pclOpen(wsOf(m_sTable).c_str());
    ASSERT_NE(pclAccess, nullptr);
    const struct {
        const wchar_t* pszItem;
        CAny clValue;
        const wchar_t* pszText;  // the value as the error names it; null: a value that is sought
        int bFound;
    } aCases[] = {
        {L"d", Text(L"abc"), L"abc", 0},
        {L"d", Text(L"20201301"), L"20201301", 0},
        {L"d", Text(L"20200230"), L"20200230", 0},
        {L"d", Text(L"202013"), L"202013", 0},
        {L"t", Text(L"250000"), L"250000", 0},
        {L"t", Text(L"106000"), L"106000", 0},
        {L"t", Text(L"240001000"), L"240001000", 0},
        {L"ts", DateTime(2020, 13, 2, 10), L"20201302100000000", 0},
        {L"ts", DateTime(2020, 1, 2, 25), L"20200102250000000", 0},
        {L"d", Text(L"20200102"), nullptr, 1},
        {L"d", Text(L"20200229"), nullptr, 0},
        {L"t", Text(L"100000"), nullptr, 1},
        {L"t", Text(L"240000000"), nullptr, 0},
        {L"ts", DateTime(2020, 1, 2, 10), nullptr, 1},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(sOf(std::wstring(c.pszItem) + L" " + (c.pszText != nullptr ? c.pszText : L"(real)")));
        m_pclError->Reset();
        const int bSought = bSeek(pclAccess, c.pszItem, c.clValue);
        if (c.pszText == nullptr) {
            ASSERT_EQ(bSought, 1) << sError();
            EXPECT_EQ(bFound(pclAccess, c.pszItem), c.bFound);
            continue;
        }
        EXPECT_EQ(bSought, 0);
        EXPECT_EQ(m_pclError->dwGetErrorId(), 43u) << sError();
        const std::wstring wsMessage = m_pclError->pclGetXError()->pszGetUserMessage();
        EXPECT_NE(wsMessage.find(std::wstring(L"The value '") + c.pszText + L"' of the item " + c.pszItem +
                                 L" is not a valid date or time."),
                  std::wstring::npos)
            << sError();
        // Refused before the server was asked: no error of the server follows it.
        EXPECT_EQ(m_pclError->pclGetXError()->nGetNbSubError(), 0) << sError();
    }
    Release(pclAccess);
}

// A partial value of a generic seek (its first digits) leaves the fields it omits out: it is no
// date that names no day.
TEST_F(SeekDateValuesServerTest, PartialValuesOfAGenericSeekAreSought) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, m_sTable, "id serial PRIMARY KEY, d date",
                "INSERT INTO " + m_sTable + " (d) VALUES ('2019-12-31'), ('2020-01-02'), ('2020-02-03')");
    CNADataAccess* pclAccess = pclOpen(wsOf(m_sTable).c_str());
    ASSERT_NE(pclAccess, nullptr);
    for (const auto& [pszValue, pszFirst] : {std::pair{L"2020", L"2020-01-02"}, std::pair{L"202002", L"2020-02-03"}}) {
        SCOPED_TRACE(sOf(pszValue));
        m_pclError->Reset();
        ASSERT_EQ(bSeek(pclAccess, L"d", Text(pszValue), 1), 1) << sError();
        EXPECT_EQ(bFound(pclAccess, L"d"), 1);
        EXPECT_EQ(wsValue(pclAccess, L"d").substr(0, 8), std::wstring(pszFirst).erase(7, 1).erase(4, 1));
    }
    Release(pclAccess);
}

}  // namespace
