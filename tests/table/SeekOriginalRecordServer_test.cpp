// The row a seek found and the rows after it, on one access whose seeks follow one another: found,
// not found, a write between two seeks, another item, NULL values and memos of every length. Each
// new seek's statement keeps the row it reads as its original record, in the value the previous
// result left: nothing of the previous row may show in the new one, in the rows read after it, in
// a position saved on it or in the place a write leaves the browse.
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class SeekOriginalRecordServerTest : public SeekServerTest {
protected:
    // The test's own table (tests run side by side) and an access opened on it, six rows to a
    // block: 45 rows, id 1 to 45, grp 1 + id % 3 (fifteen rows each), a note NULL every fourth row
    // and otherwise of a length growing with the id, an amount NULL every fifth row.
    CNADataAccess* pclOpenTable(const std::string& sName) {
        m_sTable = sName;
        CreateTable(m_clServer, sName, "id int PRIMARY KEY, grp int NOT NULL, note text, amount int",
                    "INSERT INTO " + sName +
                        " SELECT i, 1 + i % 3, CASE WHEN i % 4 = 0 THEN NULL ELSE 'note ' || i || ' ' || "
                        "repeat('x', i * 7) END, CASE WHEN i % 5 = 0 THEN NULL ELSE i * 10 END "
                        "FROM generate_series(1, 45) AS i");
        m_clServer.Run("CREATE INDEX ON " + sName + " (grp)");
        return pclOpen(std::wstring(sName.begin(), sName.end()).c_str(), L"KX Cache Size=6;");
    }

    // The current record as "id|note|amount", NULL written "<NULL>".
    static std::string sRow(CNADataAccess* pclAccess) {
        return sOf(wsValue(pclAccess, L"id")) + "|" + sOf(wsValue(pclAccess, L"note")) + "|" +
               sOf(wsValue(pclAccess, L"amount"));
    }
    // The server's rows of the condition in the order given, written as sRow writes them.
    std::vector<std::string> Expected(const std::string& sCondition, const std::string& sOrder) {
        std::vector<std::string> v;
        for (const pgtest::Row& r :
             m_clServer.Query(std::string("SELECT id::text || '|' || coalesce(note, '<NULL>') || '|' || "
                                          "coalesce(amount::text, '<NULL>') FROM ") +
                              m_sTable + " WHERE " + sCondition + " ORDER BY " + sOrder))
            v.push_back(r[0].value_or("?"));
        return v;
    }
    // The found row, then the rows read one after the other along the item until the browse ends or
    // n rows are read.
    static std::vector<std::string> Read(CNADataAccess* pclAccess, const wchar_t* pszItem, size_t n) {
        std::vector<std::string> v;
        while (v.size() < n) {
            int bOut = 1;
            EXPECT_EQ(pclAccess->bHEndehors(pszItem, &bOut), 1);
            if (bOut) break;
            v.push_back(sRow(pclAccess));
            if (v.size() < n && !bNext(pclAccess, pszItem)) break;
        }
        return v;
    }

    pgtest::CPgSession m_clServer;
    std::string m_sTable;
};

CAny Int(long n) {
    CAny cl;
    cl.SetI4(static_cast<int>(n));
    return cl;
}

// Seeks one after the other, each followed by reads along its item: found with a memo, with a NULL
// memo and amount, not found before and after the rows, on another item whose equal rows span
// several blocks; every row as the server holds it.
TEST_F(SeekOriginalRecordServerTest, SeeksAfterSeeksReadTheServersRows) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclOpenTable("kx_seek_original_reads");
    ASSERT_NE(pclAccess, nullptr);
    struct stStep {
        const wchar_t* pszItem;
        long nValue;
        int bFound;
        size_t nRead;  // rows compared: the one the seek stands on and those after it
        const char* pszRows;
        const char* pszOrder;
    };
    const stStep astSteps[] = {
        {L"id", 7, 1, 3, "id >= 7", "id"},          // a memo, then rows with and without
        {L"id", 8, 1, 3, "id >= 8", "id"},          // a NULL memo after a memo
        {L"id", 10, 1, 2, "id >= 10", "id"},        // a NULL amount
        {L"id", 1000, 0, 0, "false", "id"},         // past the last row
        {L"id", 9, 1, 2, "id >= 9", "id"},          // found after not found
        {L"grp", 2, 1, 15, "grp = 2", "grp, id"},   // another item, its equal rows across blocks
        {L"grp", 9, 0, 0, "false", "grp, id"},      // not found on it
        {L"grp", 3, 1, 20, "grp >= 3", "grp, id"},  // to the end of the file
        {L"id", 0, 0, 3, "id >= 1", "id"},          // not found before the first row: it stands
        {L"id", 44, 1, 5, "id >= 44", "id"},        // to the end of the file
        {L"id", 12, 1, 1, "id = 12", "id"},         // NULL memo, then the same seek again
        {L"id", 12, 1, 2, "id >= 12", "id"},
    };
    for (const stStep& st : astSteps) {
        SCOPED_TRACE(sOf(st.pszItem) + "=" + std::to_string(st.nValue));
        ASSERT_EQ(bSeek(pclAccess, st.pszItem, Int(st.nValue)), 1) << sError();
        EXPECT_EQ(bFound(pclAccess, st.pszItem), st.bFound);
        EXPECT_EQ(Read(pclAccess, st.pszItem, st.nRead),
                  Expected(st.pszRows, st.pszOrder + std::string(" LIMIT ") + std::to_string(st.nRead)));
    }
    Release(pclAccess);
}

// A position saved on the row of each seek, found one after the other with nothing read between
// them (each seek's statement copies its row over the one the seek before left): a long memo, a
// NULL memo, a NULL amount, the same row twice, another item; a write between two of them. Each
// position gives its own row back, found by its own seek's value, and the browse goes on after it.
TEST_F(SeekOriginalRecordServerTest, PositionsOnTheRowsOfSeeksInARow) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclOpenTable("kx_seek_original_positions");
    ASSERT_NE(pclAccess, nullptr);
    struct stSeek {
        const wchar_t* pszItem;
        long nValue;
        bool bWrite;  // the amount set to -id, then the seek again
        const char* pszRow;
        const char* pszAfter;  // the row a read of the next one along the item gives after a return
    };
    const stSeek astSeeks[] = {
        {L"id", 3, false, "id = 3", "id = 4"},    {L"id", 4, false, "id = 4", "id = 5"},
        {L"id", 5, false, "id = 5", "id = 6"},    {L"id", 5, false, "id = 5", "id = 6"},
        {L"id", 43, false, "id = 43", "id = 44"}, {L"id", 8, true, "id = 8", "id = 9"},
        {L"id", 21, false, "id = 21", "id = 22"}, {L"grp", 3, false, "id = 2", "id = 5"},
        {L"grp", 1, false, "id = 3", "id = 6"},   {L"id", 40, false, "id = 40", "id = 41"},
    };
    std::vector<int> vPositions;
    for (const stSeek& st : astSeeks) {
        SCOPED_TRACE(sOf(st.pszItem) + "=" + std::to_string(st.nValue));
        ASSERT_EQ(bSeek(pclAccess, st.pszItem, Int(st.nValue)), 1) << sError();
        ASSERT_EQ(bFound(pclAccess, st.pszItem), 1);
        if (st.bWrite) {
            SetInt(pclAccess, L"amount", -st.nValue);
            ASSERT_EQ(bModify(pclAccess), 1) << sError();
            ASSERT_EQ(bSeek(pclAccess, st.pszItem, Int(st.nValue)), 1) << sError();
        }
        EXPECT_EQ(sRow(pclAccess), Expected(st.pszRow, "id")[0]);
        int nPosition = 0;
        ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, st.pszItem, 0), 1) << sError();
        vPositions.push_back(nPosition);
    }
    for (size_t i = 0; i < vPositions.size(); i++) {
        const stSeek& st = astSeeks[i];
        SCOPED_TRACE(sOf(st.pszItem) + "=" + std::to_string(st.nValue));
        wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY];
        ASSERT_EQ(pclAccess->bHRetourPosition(vPositions[i], szItem, 1, 0), 1) << sError();
        EXPECT_EQ(std::wstring(szItem), st.pszItem);
        EXPECT_EQ(sRow(pclAccess), Expected(st.pszRow, "id")[0]);
        // The search given back with the position is the one of its own seek, not of the last.
        EXPECT_EQ(bFound(pclAccess, st.pszItem), 1);
        ASSERT_EQ(bNext(pclAccess, st.pszItem), 1) << sError();
        EXPECT_EQ(sRow(pclAccess), Expected(st.pszAfter, "id")[0]);
        const std::string sItem = sOf(st.pszItem);
        EXPECT_EQ(bFound(pclAccess, st.pszItem),
                  m_clServer.sValue("SELECT (" + sItem + " = " + std::to_string(st.nValue) + ")::int FROM " + m_sTable +
                                    " WHERE " + st.pszAfter) == "1"
                      ? 1
                      : 0);
    }
    Release(pclAccess);
}

// A write between two seeks: the row written keeps its new values, the next seek's row comes
// whole from the server, and the browse goes on after it. A position saved on a row with a NULL
// memo, found after a row with a long one, gives that row back as it is.
TEST_F(SeekOriginalRecordServerTest, WritesAndPositionsBetweenSeeks) {
    KX_REQUIRE_PG_SERVER();
    CNADataAccess* pclAccess = pclOpenTable("kx_seek_original_writes");
    ASSERT_NE(pclAccess, nullptr);

    // A write on the row found: its note and amount changed on the server.
    ASSERT_EQ(bSeek(pclAccess, L"id", Int(13)), 1) << sError();
    ASSERT_EQ(bFound(pclAccess, L"id"), 1);
    // The note is the table's one memo: the host writes it apart from the record.
    const CAny clWritten = Text(L"written");
    ASSERT_EQ(pclAccess->bSetBLOB(0, &clWritten), 1) << sError();
    SetNull(pclAccess, L"amount");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(m_clServer.sValue("SELECT note || coalesce(amount::text, '/NULL') FROM " + m_sTable + " WHERE id = 13"),
              "written/NULL");
    // The browse goes on from the row written.
    ASSERT_EQ(bNext(pclAccess, L"id"), 1) << sError();
    EXPECT_EQ(sRow(pclAccess), Expected("id = 14", "id")[0]);
    // Another seek, then a write on its row and the next seek: each row as the server holds it.
    for (long nId : {16L, 15L, 13L}) {
        SCOPED_TRACE(nId);
        ASSERT_EQ(bSeek(pclAccess, L"id", Int(nId)), 1) << sError();
        ASSERT_EQ(bFound(pclAccess, L"id"), 1);
        EXPECT_EQ(Read(pclAccess, L"id", 3), Expected("id >= " + std::to_string(nId), "id LIMIT 3"));
        ASSERT_EQ(bSeek(pclAccess, L"id", Int(nId)), 1) << sError();
        SetInt(pclAccess, L"amount", nId * 100);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        ASSERT_EQ(bNext(pclAccess, L"id"), 1) << sError();
        EXPECT_EQ(sRow(pclAccess), Expected("id = " + std::to_string(nId + 1), "id")[0]);
    }
    // On the other item: the row written stands among its equals at its place.
    ASSERT_EQ(bSeek(pclAccess, L"grp", Int(2)), 1) << sError();
    EXPECT_EQ(Read(pclAccess, L"grp", 15), Expected("grp = 2", "grp, id"));

    // A position on a row with a NULL memo and amount (20) found after one with a long memo (43).
    ASSERT_EQ(bSeek(pclAccess, L"id", Int(43)), 1) << sError();
    ASSERT_EQ(bSeek(pclAccess, L"id", Int(20)), 1) << sError();
    ASSERT_EQ(bFound(pclAccess, L"id"), 1);
    const std::string sRow20 = Expected("id = 20", "id")[0];
    EXPECT_EQ(sRow(pclAccess), sRow20);
    int nPosition = 0;
    ASSERT_EQ(pclAccess->bHSauvePosition(&nPosition, L"id", 0), 1) << sError();
    ASSERT_EQ(bSeek(pclAccess, L"id", Int(41)), 1) << sError();
    wchar_t szItem[CNADataAccess::ITEM_NAME_CAPACITY];
    ASSERT_EQ(pclAccess->bHRetourPosition(nPosition, szItem, 0, 0), 1) << sError();
    EXPECT_EQ(sRow(pclAccess), sRow20);
    ASSERT_EQ(bNext(pclAccess, L"id"), 1) << sError();
    EXPECT_EQ(sRow(pclAccess), Expected("id = 21", "id")[0]);
    // A position saved after a seek that found nothing, which left the browse out of the file.
    ASSERT_EQ(bSeek(pclAccess, L"id", Int(30)), 1) << sError();
    ASSERT_EQ(bSeek(pclAccess, L"id", Int(1000)), 1) << sError();
    EXPECT_EQ(bFound(pclAccess, L"id"), 0);
    ASSERT_EQ(bSeek(pclAccess, L"id", Int(24)), 1) << sError();
    EXPECT_EQ(Read(pclAccess, L"id", 2), Expected("id >= 24", "id LIMIT 2"));

    Release(pclAccess);
}

}  // namespace
