// The built-in types a table commonly holds, through a data access on the test server: each value
// read as the server's text or its natural host type and compared with what the server itself says
// of it, left alone by a modify of another column and written back by a modify of its own; browses
// along timestamps the host cannot hold exactly (microseconds, an hour that happens twice, the
// infinities) in blocks smaller than the table, both ways; prefix seeks on types that are not text
// on the server; money under three lc_monetary settings; a partial unique index, a partitioned table
// and a seek on the last hour of the day.
#include <map>

#include "tests/table/NADataAccessSeekFixture.h"
#include "variant/Any_VQDECIMAL.h"

using namespace seektest;

namespace {

constexpr const char* TYPES_TABLE = "kx_types";

// What the server says of each column of a row, in the host's own form of the value: the text for
// the texts, the digits the host holds for dates and times (an infinity as the host's last or first
// one), money as its number. NULL as "<NULL>".
const char* const s_aszExpected[][2] = {
    {"u", "CASE WHEN u IS NOT NULL THEN format('%s', u) END"},
    {"js", "CASE WHEN js IS NOT NULL THEN format('%s', js) END"},
    {"jb", "CASE WHEN jb IS NOT NULL THEN format('%s', jb) END"},
    {"arr", "CASE WHEN arr IS NOT NULL THEN format('%s', arr) END"},
    {"ip", "CASE WHEN ip IS NOT NULL THEN format('%s', ip) END"},
    {"cid", "CASE WHEN cid IS NOT NULL THEN format('%s', cid) END"},
    {"md", "CASE WHEN md IS NOT NULL THEN format('%s', md) END"},
    {"dm", "CASE WHEN dm IS NOT NULL THEN format('%s', dm) END"},
    {"b", "CASE WHEN b IS NOT NULL THEN format('%s', b) END"},
    {"vb", "CASE WHEN vb IS NOT NULL THEN format('%s', vb) END"},
    {"x", "CASE WHEN x IS NOT NULL THEN format('%s', x) END"},
    {"tsv", "CASE WHEN tsv IS NOT NULL THEN format('%s', tsv) END"},
    {"iv", "CASE WHEN iv IS NOT NULL THEN format('%s', iv) END"},
    {"m", "m::numeric::text"},
    {"c1", "CASE WHEN c1 IS NOT NULL THEN format('%s', c1) END"},
    {"ttz", "to_char(ttz::time, 'HH24MISSMS')"},
    {"t",
     "CASE WHEN t = 'infinity' THEN '99991231235959999' WHEN t = '-infinity' THEN '00010101000000000' "
     "ELSE to_char(t, 'YYYYMMDDHH24MISSMS') END"},
    {"tz",
     "CASE WHEN tz = 'infinity' THEN '99991231235959999' WHEN tz = '-infinity' THEN '00010101000000000' "
     "ELSE to_char(tz, 'YYYYMMDDHH24MISSMS') END"},
    {"d",
     "CASE WHEN d = 'infinity' THEN '99991231' WHEN d = '-infinity' THEN '00010101' ELSE to_char(d, 'YYYYMMDD') END"},
    {"note", "CASE WHEN note IS NOT NULL THEN format('%s', note) END"},
};

class ColumnTypesServerTest : public SeekServerTest {
protected:
    static void SetUpTestSuite() {
        // The types are shared by the tests, which run side by side: made once, never dropped.
        pgtest::UnderLock("kx_mood", [](pgtest::CPgSession& clServer) {
            clServer.Run(
                "DO $$ BEGIN CREATE TYPE kx_mood AS ENUM ('sad', 'ok', 'happy'); "
                "EXCEPTION WHEN duplicate_object THEN NULL; END $$");
            clServer.Run(
                "DO $$ BEGIN CREATE DOMAIN kx_code AS uuid; EXCEPTION WHEN duplicate_object THEN NULL; END $$");
        });
    }

    // A table of the test's own holding every type, with or without its key, and its rows.
    void CreateTypesTable(const std::string& sTable, bool bKey) {
        const std::string sColumns =
            "u uuid, js json, jb jsonb, arr int[], ip inet, cid cidr, md kx_mood, dm kx_code, b bit(8), vb varbit, "
            "x xml, tsv tsvector, ttz timetz, iv interval, m money, c1 char(1), t timestamp, tz timestamptz, d date, "
            "note varchar(20)";
        const std::string sRows =
            "(1, '0c01b2c3-0000-4000-8000-000000000001', '{\"a\": [1, 2],  \"q\": \"it''s\"}', '{\"b\": 1}', "
            "'{1,2,NULL}', '192.168.1.5/24', '10.0.0.0/8', 'happy', 'ffffffff-0000-4000-8000-00000000abcd', "
            "B'10100101', B'101', '<a x=\"1\">x &amp; y</a>', 'fat cat', '10:20:30.123456+02', "
            "'1 year 2 mons 3 days 04:05:06.789', '-1234.56', 'é', '2024-01-01 10:00:00.123456', "
            "'2024-11-03 05:10:00.000001+00', '2024-02-29', 'r1'), "
            "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, 'r2'), "
            "(3, 'a0000000-0000-4000-8000-000000000003', '[]', '[]', '{}', '::1', '2001:db8::/32', 'sad', "
            "'00000000-0000-0000-0000-000000000000', B'00000000', B'', '<e/>', '', '23:59:59.999999-12', "
            "'-178000000 years -11 mons -0.000001 seconds', '-92233720368547758.08', 'Z', 'infinity', "
            "'-infinity', '-infinity', 'r3'), "
            "(4, 'b0000000-0000-4000-8000-000000000004', 'null', '\"\"', '{{1,2},{3,4}}', '0.0.0.0/0', '0.0.0.0/0', "
            "'ok', NULL, B'11111111', B'1', NULL, 'a:1 b:2', '00:00:00+14', '0', '92233720368547758.07', '''', "
            "'-infinity', 'infinity', 'infinity', 'r4')";
        const std::string sNames = "u, js, jb, arr, ip, cid, md, dm, b, vb, x, tsv, ttz, iv, m, c1, t, tz, d, note";
        m_clServer.Run("DROP TABLE IF EXISTS " + sTable + " CASCADE");
        if (bKey) {
            m_clServer.Run("CREATE TABLE " + sTable + " (id int PRIMARY KEY, " + sColumns + ")");
            m_clServer.Run("CREATE INDEX ON " + sTable + " (t)");
            m_clServer.Run("INSERT INTO " + sTable + " (id, " + sNames + ") VALUES " + sRows);
        } else {
            m_clServer.Run("CREATE TABLE " + sTable + " (" + sColumns + ")");
            m_clServer.Run("CREATE TEMPORARY TABLE kx_types_rows (id int, " + sColumns + ")");
            m_clServer.Run("INSERT INTO kx_types_rows (id, " + sNames + ") VALUES " + sRows);
            m_clServer.Run("INSERT INTO " + sTable + " SELECT " + sNames + " FROM kx_types_rows WHERE id IN (1, 3)");
            m_clServer.Run("DROP TABLE kx_types_rows");
        }
    }

    // What the host reads of every checked column of the row the access stands on.
    static std::map<std::string, std::wstring> mapRead(CNADataAccess* pclAccess) {
        std::map<std::string, std::wstring> map;
        for (const auto& a : s_aszExpected) map[a[0]] = wsValue(pclAccess, wsOf(a[0]).c_str());
        return map;
    }
    // What the server says of them, for the row the condition names.
    std::map<std::string, std::wstring> mapServer(const std::string& sTable, const std::string& sWhere) {
        std::map<std::string, std::wstring> map;
        for (const auto& a : s_aszExpected) {
            const auto aRows = m_clServer.Query(std::string("SELECT ") + a[1] + " FROM " + sTable + " WHERE " + sWhere);
            if (aRows.size() != 1) {
                ADD_FAILURE() << sWhere << ": " << aRows.size() << " rows";
                continue;
            }
            map[a[0]] = aRows[0][0].has_value() ? wsUTF8(*aRows[0][0]) : L"<NULL>";
        }
        return map;
    }
    static std::wstring wsUTF8(const std::string& s) {
        std::wstring ws;
        for (size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c < 0x80) {
                ws += c;
                i++;
            } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
                ws += static_cast<wchar_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
                i += 2;
            } else {
                ws += L'?';
                i++;
            }
        }
        return ws;
    }
    static void ExpectSame(const std::map<std::string, std::wstring>& mapHost,
                           const std::map<std::string, std::wstring>& mapPeer) {
        for (const auto& [sItem, wsPeer] : mapPeer) {
            auto it = mapHost.find(sItem);
            ASSERT_NE(it, mapHost.end());
            EXPECT_EQ(sOf(it->second), sOf(wsPeer)) << sItem;
        }
    }

    // The item shown of every row met reading along an item from one end to the other.
    std::vector<std::string> vWalk(CNADataAccess* pclAccess, const wchar_t* pszItem, bool bForward,
                                   const wchar_t* pszShown) {
        std::vector<std::string> v;
        eNA_PARSEDIRECTION e = bForward ? NA_PARSE_FIRST : NA_PARSE_LAST;
        for (int i = 0; i < 5000; i++) {
            if (bRead(pclAccess, pszItem, e) != 1) {
                ADD_FAILURE() << "read " << i << ": " << sError();
                break;
            }
            if (bOut(pclAccess, pszItem)) break;
            v.push_back(sOf(wsValue(pclAccess, pszShown)));
            e = bForward ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS;
        }
        return v;
    }
    std::vector<std::string> vServer(const std::string& sSQL) {
        std::vector<std::string> v;
        for (const auto& aRow : m_clServer.Query(sSQL)) v.push_back(aRow[0].value_or("<NULL>"));
        return v;
    }
    static std::vector<std::string> vReversed(const std::vector<std::string>& v) {
        return std::vector<std::string>(v.rbegin(), v.rend());
    }

    pgtest::CPgSession m_clServer;
};

// Every row read as the server holds it; a modify of another column changes that column alone;
// then each column is written on its own and the server holds what the host wrote.
TEST_F(ColumnTypesServerTest, EveryTypeReadLeftAloneAndWritten) {
    KX_REQUIRE_PG_SERVER();
    CreateTypesTable(TYPES_TABLE, true);
    CNADataAccess* pclAccess = pclOpen(L"kx_types");
    ASSERT_NE(pclAccess, nullptr);
    for (int nId = 1; nId <= 4; nId++) {
        SCOPED_TRACE(nId);
        CAny clId;
        clId.SetI8(nId);
        ASSERT_EQ(bSeek(pclAccess, L"id", clId, 0), 1) << sError();
        ASSERT_EQ(bFound(pclAccess, L"id"), 1);
        ExpectSame(mapRead(pclAccess), mapServer(TYPES_TABLE, "id = " + std::to_string(nId)));
    }
    // The one-character type keeps its character.
    CAny clId;
    clId.SetI8(1);
    ASSERT_EQ(bSeek(pclAccess, L"id", clId, 0), 1) << sError();
    EXPECT_EQ(wsValue(pclAccess, L"c1"), L"\u00e9");

    // Another column modified: the UPDATE names it alone, every other value stays as it was.
    for (int nId : {1, 3}) {
        SCOPED_TRACE(nId);
        clId.SetI8(nId);
        const auto mapBefore = mapServer(TYPES_TABLE, "id = " + std::to_string(nId));
        ASSERT_EQ(bSeek(pclAccess, L"id", clId, 0), 1) << sError();
        const long nPid = nBackendPid(pclAccess);
        pgsandbox::CStatementLog clLog;
        SetText(pclAccess, L"note", L"changed");
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        WaitLogged(pclAccess, clLog, nPid);
        auto mapAfter = mapServer(TYPES_TABLE, "id = " + std::to_string(nId));
        EXPECT_EQ(sOf(mapAfter["note"]), "changed");
        mapAfter["note"] = mapBefore.at("note");
        ExpectSame(mapAfter, mapBefore);
        bool bUpdate = false;
        for (const std::string& s : clLog.Statements(nPid))
            if (s.rfind("UPDATE", 0) == 0) {
                bUpdate = true;
                // What follows is the RETURNING that reads the stored row back.
                const std::string sExpected =
                    "UPDATE \"kx_types\" SET \"note\" = 'changed' WHERE \"id\"=" + std::to_string(nId);
                EXPECT_EQ(s.substr(0, std::min(s.size(), sExpected.size() + 1)), sExpected + " ") << s;
            }
        EXPECT_TRUE(bUpdate);
    }

    // Each column that is no memo written on its own, from the host's text of the value.
    const struct {
        const wchar_t* pszItem;
        const wchar_t* pszHost;
        const char* pszServer;
    } astWrites[] = {
        {L"u", L"0c01b2c3-0000-4000-8000-0000000000ff", "0c01b2c3-0000-4000-8000-0000000000ff"},
        {L"dm", L"11111111-2222-4333-8444-555555555555", "11111111-2222-4333-8444-555555555555"},
        {L"b", L"00001111", "00001111"},
        {L"m", L"-99.5", "-99.50"},
        {L"c1", nullptr, "q"},
        {L"t", L"20250102030405678", "20250102030405678"},
        {L"d", L"20250102", "20250102"},
    };
    for (const auto& st : astWrites) {
        SCOPED_TRACE(sOf(st.pszItem));
        clId.SetI8(1);
        ASSERT_EQ(bSeek(pclAccess, L"id", clId, 0), 1) << sError();
        const auto mapBefore = mapServer(TYPES_TABLE, "id = 1");
        if (st.pszHost != nullptr) {
            SetText(pclAccess, st.pszItem, st.pszHost);
        } else {
            // The one character as the host gives it: an 8-bit character.
            CAny clChar;
            clChar.__SetType(VQTYPE_CARA, 0);
            clChar.pbyGetValeur()[0] = 'q';
            clChar.ClearFlags(VQTYPE_FLAG_NULL | VQTYPE_FLAG_0400);
            ASSERT_TRUE(pclAccess->pclGetCurrentRecordNoRef()->pclGetColumnNoRef(st.pszItem)->bSetValue(&clChar, 0));
        }
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        auto mapAfter = mapServer(TYPES_TABLE, "id = 1");
        const std::string sItem = sOf(st.pszItem);
        EXPECT_EQ(sOf(mapAfter[sItem]), st.pszServer);
        mapAfter[sItem] = mapBefore.at(sItem);
        ExpectSame(mapAfter, mapBefore);
    }
}

// A table without a key designates the row by every column: json and xml compared as their text,
// the timestamps by the server's own text of them. Modify and delete reach the one row.
TEST_F(ColumnTypesServerTest, TableWithoutKeyModifiedAndDeleted) {
    KX_REQUIRE_PG_SERVER();
    CreateTypesTable("kx_types_nokey", false);
    CNADataAccess* pclAccess = pclOpen(L"kx_types_nokey");
    ASSERT_NE(pclAccess, nullptr);
    ASSERT_EQ(bRead(pclAccess, L"note", NA_PARSE_FIRST), 1) << sError();
    ASSERT_EQ(bOut(pclAccess, L"note"), 0);
    EXPECT_EQ(wsValue(pclAccess, L"note"), L"r1");
    SetText(pclAccess, L"note", L"keyless");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(m_clServer.sValue("SELECT count(*) FROM kx_types_nokey WHERE note = 'keyless'"), "1");
    ASSERT_EQ(bRead(pclAccess, L"note", NA_PARSE_LAST), 1) << sError();
    EXPECT_EQ(wsValue(pclAccess, L"note"), L"r3");
    ASSERT_EQ(pclAccess->bHSupprime(0, static_cast<eNA_LOCKTYPE>(0)), 1) << sError();
    EXPECT_EQ(vServer("SELECT note FROM kx_types_nokey"), std::vector<std::string>{"keyless"});
}

// Prefix seeks on columns the server does not compare as text (uuid, an enum, an address, a domain
// over uuid) find the first row that begins with the prefix; browses along a timestamp holding the
// infinities go from end to end, both ways, in blocks of two.
TEST_F(ColumnTypesServerTest, PrefixSeeksAndInfiniteTimestamps) {
    KX_REQUIRE_PG_SERVER();
    CreateTypesTable("kx_types_seek", true);
    CNADataAccess* pclAccess = pclOpen(L"kx_types_seek", L"KX Cache Size=2;");
    ASSERT_NE(pclAccess, nullptr);
    const struct {
        const wchar_t* pszItem;
        const wchar_t* pszPrefix;
        const wchar_t* pszId;
    } astSeeks[] = {
        {L"u", L"a0", L"3"},    {L"md", L"sa", L"3"}, {L"ip", L"192.168", L"1"},
        {L"dm", L"0000", L"3"}, {L"u", L"b0", L"4"},
    };
    for (const auto& st : astSeeks) {
        SCOPED_TRACE(sOf(st.pszItem) + " " + sOf(st.pszPrefix));
        ASSERT_EQ(bSeek(pclAccess, st.pszItem, Text(st.pszPrefix), 1), 1) << sError();
        EXPECT_EQ(bFound(pclAccess, st.pszItem), 1);
        EXPECT_EQ(wsValue(pclAccess, L"id"), st.pszId);
    }
    const std::vector<std::string> vByTime = vServer("SELECT id FROM kx_types_seek ORDER BY t, id");
    EXPECT_EQ(vWalk(pclAccess, L"t", true, L"id"), vByTime);
    EXPECT_EQ(vWalk(pclAccess, L"t", false, L"id"), vReversed(vByTime));
}

// 300 rows stamped one by one with clock_timestamp() (microseconds apart, often within one
// millisecond), browsed along the stamp both ways with the default block and with blocks of 7:
// every row once, in the server's order.
TEST_F(ColumnTypesServerTest, SubMillisecondTimestampsBrowsed) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_types_stamps", "id serial PRIMARY KEY, created timestamp DEFAULT clock_timestamp()");
    m_clServer.Run("CREATE INDEX ON kx_types_stamps (created)");
    m_clServer.Run("DO $$ BEGIN FOR i IN 1..300 LOOP INSERT INTO kx_types_stamps DEFAULT VALUES; END LOOP; END $$");
    const std::vector<std::string> vExpected = vServer("SELECT id FROM kx_types_stamps ORDER BY created, id");
    ASSERT_EQ(vExpected.size(), 300u);
    for (const wchar_t* pszOptions : {L"", L"KX Cache Size=7;"}) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclOpen(L"kx_types_stamps", pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        EXPECT_EQ(vWalk(pclAccess, L"created", true, L"id"), vExpected);
        EXPECT_EQ(vWalk(pclAccess, L"created", false, L"id"), vReversed(vExpected));
    }
}

// A session in America/New_York browses 1,000 instants ten seconds apart across the night the
// clocks go back (01:00 to 02:00 happens twice): every row once, both ways, whatever the block.
TEST_F(ColumnTypesServerTest, TimestamptzAcrossTheFallBack) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_types_dst", "id int PRIMARY KEY, at timestamptz NOT NULL",
                "INSERT INTO kx_types_dst SELECT i, '2024-11-03 04:30:00+00'::timestamptz + i * interval '10 seconds' "
                "FROM generate_series(1, 1000) AS i");
    m_clServer.Run("CREATE INDEX ON kx_types_dst (at)");
    const std::vector<std::string> vExpected = vServer("SELECT id FROM kx_types_dst ORDER BY at");
    for (const wchar_t* pszOptions : {L"", L"KX Cache Size=7;"}) {
        SCOPED_TRACE(sOf(pszOptions));
        CNADataAccess* pclAccess = pclOpen(L"kx_types_dst", pszOptions);
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_TRUE(pclAccess->pclGetConnectionNoRef()->bExecuteQueryNoResult(m_pclError,
                                                                              L"SET TimeZone TO 'America/New_York'"));
        CTString clZone;
        pclAccess->pclGetConnectionNoRef()->bGetRequestedValueString(m_pclError, &clZone, 0, L"SHOW TimeZone");
        EXPECT_STREQ(clZone.pszGet(), L"America/New_York");
        EXPECT_EQ(vWalk(pclAccess, L"at", true, L"id"), vExpected);
        EXPECT_EQ(vWalk(pclAccess, L"at", false, L"id"), vReversed(vExpected));
    }
}

// Money read and written exactly under lc_monetary C, under a locale that writes it otherwise (a
// comma for the decimals, the sign and currency elsewhere: de_DE) and under one whose currency has
// no decimals (ja_JP: the server's money then counts whole yen, and a number written to it is
// rounded to them; the lowest money is then beyond the host's, and its read fails naming the
// value). What the server stored is read under the same setting. scripts/test.sh makes
// both locales before the server starts: without one, the test fails under CI and leaves that
// locale out elsewhere, saying so.
TEST_F(ColumnTypesServerTest, MoneyUnderThreeMonetaryLocales) {
    KX_REQUIRE_PG_SERVER();
    std::vector<std::string> asLocales = {"C"};
    for (const char* psz : {"de_DE.UTF-8", "ja_JP.UTF-8"}) {
        if (m_clServer.bExec(std::string("SET lc_monetary TO '") + psz + "'"))
            asLocales.push_back(psz);
        else if (pgsandbox::bUnderCI())
            ADD_FAILURE() << "the server has no locale " << psz << ": " << m_clServer.sError();
        else
            std::cout << "[ NOTE ] the server has no locale " << psz << " (scripts/test.sh makes it): left out\n";
    }
    m_clServer.Run("RESET lc_monetary");
    CreateTable(m_clServer, "kx_types_money", "id int PRIMARY KEY, m money",
                "INSERT INTO kx_types_money VALUES (1, '-1234.56'), (2, '0.05'), (3, NULL), "
                "(4, '-92233720368547758.08')");
    for (const std::string& sLocale : asLocales) {
        SCOPED_TRACE(sLocale);
        m_clServer.Run("SET lc_monetary TO '" + sLocale + "'");
        CNADataAccess* pclAccess = pclOpen(L"kx_types_money", L"KX Cache Size=2;");
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_TRUE(pclAccess->pclGetConnectionNoRef()->bExecuteQueryNoResult(
            m_pclError, wsOf("SET lc_monetary TO '" + sLocale + "'").c_str()));
        CTString clShown;
        pclAccess->pclGetConnectionNoRef()->bGetRequestedValueString(m_pclError, &clShown, 0, L"SHOW lc_monetary");
        EXPECT_EQ(sOf(clShown.pszGet() != nullptr ? clShown.pszGet() : L""), sLocale);
        if (sLocale == "ja_JP.UTF-8") {
            CAny clLowest;
            clLowest.SetI8(4);
            EXPECT_EQ(bSeek(pclAccess, L"id", clLowest, 0), 0);
            EXPECT_NE(sError().find("-9223372036854775808"), std::string::npos) << sError();
            m_clServer.Run("DELETE FROM kx_types_money WHERE id = 4");
        }
        const std::vector<std::string> vExpected =
            vServer("SELECT coalesce(m::numeric::text, '<NULL>') FROM kx_types_money ORDER BY id");
        EXPECT_EQ(vWalk(pclAccess, L"id", true, L"m"), vExpected);
        // Written back, the value the host gave as the server makes it under this setting; the money
        // is also sought as a value.
        CAny clId;
        clId.SetI8(1);
        ASSERT_EQ(bSeek(pclAccess, L"id", clId, 0), 1) << sError();
        SetText(pclAccess, L"m", L"-4321.09");
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        const std::string sStored = m_clServer.sValue("SELECT '-4321.09'::numeric::money::numeric::text");
        EXPECT_EQ(m_clServer.sValue("SELECT m::numeric::text FROM kx_types_money WHERE id = 1"), sStored);
        // The record after the write holds what the server stored, read back as a number too.
        EXPECT_EQ(sOf(wsValue(pclAccess, L"m")), sStored);
        SetText(pclAccess, L"m", wsOf(vExpected[0]).c_str());
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        EXPECT_EQ(m_clServer.sValue("SELECT m::numeric::text FROM kx_types_money WHERE id = 1"), vExpected[0]);
        EXPECT_EQ(vWalk(pclAccess, L"m", true, L"id"), vServer("SELECT id FROM kx_types_money ORDER BY m, id"));
        Release(pclAccess);
    }
    m_clServer.Run("RESET lc_monetary");
}

// A unique index with a predicate holds only some rows: browsed along, its column gives every row.
// A partitioned table opens, browses, takes an add the server routes and a modify, and keeps the
// partitioned table's key.
TEST_F(ColumnTypesServerTest, PartialUniqueIndexAndPartitionedTable) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_types_partial", "id int PRIMARY KEY, code int, gone boolean NOT NULL",
                "INSERT INTO kx_types_partial SELECT i, i % 125, i > 125 FROM generate_series(1, 250) AS i");
    m_clServer.Run("CREATE UNIQUE INDEX kx_types_partial_live ON kx_types_partial (code) WHERE NOT gone");
    CNADataAccess* pclPartial = pclOpen(L"kx_types_partial", L"KX Cache Size=20;");
    ASSERT_NE(pclPartial, nullptr);
    INAItemDescription* piCode = pclPartial->piGetItemDescription(L"code");
    ASSERT_NE(piCode, nullptr);
    EXPECT_TRUE(piCode->bIsKey());
    EXPECT_FALSE(piCode->bUnique());
    piCode->nExternalRelease();
    EXPECT_EQ(vWalk(pclPartial, L"code", true, L"id"), vServer("SELECT id FROM kx_types_partial ORDER BY code, id"));

    m_clServer.Run("DROP TABLE IF EXISTS kx_types_parted CASCADE");
    m_clServer.Run(
        "CREATE TABLE kx_types_parted (id int, region varchar(10) NOT NULL, note varchar(20), "
        "PRIMARY KEY (id, region)) "
        "PARTITION BY LIST (region)");
    m_clServer.Run("CREATE TABLE kx_types_parted_n PARTITION OF kx_types_parted FOR VALUES IN ('north')");
    m_clServer.Run("CREATE TABLE kx_types_parted_s PARTITION OF kx_types_parted FOR VALUES IN ('south')");
    m_clServer.Run(
        "INSERT INTO kx_types_parted SELECT i, CASE WHEN i % 2 = 0 THEN 'north' ELSE 'south' END, "
        "'n' || i FROM generate_series(1, 9) AS i");
    CNADataAccess* pclParted = pclOpen(L"kx_types_parted", L"KX Cache Size=4;");
    ASSERT_NE(pclParted, nullptr);
    EXPECT_EQ(vWalk(pclParted, L"id", true, L"note"), vServer("SELECT note FROM kx_types_parted ORDER BY id"));
    SetInt(pclParted, L"id", 10);
    SetText(pclParted, L"region", L"north");
    SetText(pclParted, L"note", L"added");
    ASSERT_EQ(pclParted->bHAjoute(0, static_cast<eNA_LOCKTYPE>(0)), 1) << sError();
    EXPECT_EQ(m_clServer.sValue("SELECT note FROM kx_types_parted_n WHERE id = 10"), "added");
    ASSERT_EQ(bRead(pclParted, L"id", NA_PARSE_LAST), 1) << sError();
    EXPECT_EQ(wsValue(pclParted, L"note"), L"added");
    SetText(pclParted, L"note", L"modified");
    ASSERT_EQ(bModify(pclParted), 1) << sError();
    EXPECT_EQ(m_clServer.sValue("SELECT note FROM kx_types_parted WHERE id = 10"), "modified");
}

// A generic seek on a time with no instant after its period ("23", "2359") finds the first time
// of that period; a browse on from it reaches the end.
TEST_F(ColumnTypesServerTest, GenericSeekOnTheLastHour) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_types_hours", "id int PRIMARY KEY, at time NOT NULL",
                "INSERT INTO kx_types_hours VALUES (1, '08:00'), (2, '22:59:59'), (3, '23:10'), (4, '23:59:59')");
    m_clServer.Run("CREATE INDEX ON kx_types_hours (at)");
    CNADataAccess* pclAccess = pclOpen(L"kx_types_hours");
    ASSERT_NE(pclAccess, nullptr);
    const struct {
        const wchar_t* pszPrefix;
        const wchar_t* pszId;
    } astSeeks[] = {{L"23", L"3"}, {L"2359", L"4"}, {L"22", L"2"}};
    for (const auto& st : astSeeks) {
        SCOPED_TRACE(sOf(st.pszPrefix));
        ASSERT_EQ(bSeek(pclAccess, L"at", Text(st.pszPrefix), 1), 1) << sError();
        EXPECT_EQ(bFound(pclAccess, L"at"), 1);
        EXPECT_EQ(wsValue(pclAccess, L"id"), st.pszId);
    }
    ASSERT_EQ(bSeek(pclAccess, L"at", Text(L"23"), 1), 1) << sError();
    ASSERT_EQ(bRead(pclAccess, L"at", NA_PARSE_NEXT), 1) << sError();
    EXPECT_EQ(wsValue(pclAccess, L"id"), L"4");
    ASSERT_EQ(bRead(pclAccess, L"at", NA_PARSE_NEXT), 1) << sError();
    EXPECT_EQ(bOut(pclAccess, L"at"), 1);
}

// Numerics beyond 18 digits or 6 decimals are read and written exactly through the host's decimal.
TEST_F(ColumnTypesServerTest, WideNumericsExact) {
    KX_REQUIRE_PG_SERVER();
    {
        CAny clProbe;
        clProbe.__SetType(VQTYPE_DSTRW, 0);
        clProbe.pclGetValeur()->SetValue(L"1.25", 4 * sizeof(wchar_t));
        CXYString<wchar_t> clBack;
        if (clProbe.__nCastTo(VQTYPE_DECIMAL, nullptr, 1) > VQERR_DERNIER_SUCCES_HOTE ||
            clProbe.__nFillString(clBack, nullptr) > VQERR_DERNIER_SUCCES_HOTE || clBack.pszGet() == nullptr ||
            std::wstring(clBack.pszGet()) != L"1.25")
            GTEST_SKIP() << "needs the exact emulated decimal";
    }
    CreateTable(m_clServer, "kx_types_wide", "id int PRIMARY KEY, n numeric(30,10), f numeric(12,8)",
                "INSERT INTO kx_types_wide VALUES (1, 12345678901234567890.0123456789, -1234.56789012), "
                "(2, -99999999999999999999.9999999999, 0.00000001)");
    CNADataAccess* pclAccess = pclOpen(L"kx_types_wide");
    ASSERT_NE(pclAccess, nullptr);
    EXPECT_EQ(vWalk(pclAccess, L"id", true, L"n"), vServer("SELECT n::text FROM kx_types_wide ORDER BY id"));
    EXPECT_EQ(vWalk(pclAccess, L"id", true, L"f"), vServer("SELECT f::text FROM kx_types_wide ORDER BY id"));
    ASSERT_EQ(bRead(pclAccess, L"id", NA_PARSE_FIRST), 1) << sError();
    SetText(pclAccess, L"n", L"-98765432109876543210.9876543210");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(m_clServer.sValue("SELECT n::text FROM kx_types_wide WHERE id = 1"), "-98765432109876543210.9876543210");
    EXPECT_EQ(m_clServer.sValue("SELECT f::text FROM kx_types_wide WHERE id = 1"), "-1234.56789012");
}

}  // namespace
