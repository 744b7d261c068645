// A row of a table without a unique key is written only when it is the very row read: rows moved
// by VACUUM FULL (which keeps their xmin, shared by the rows of one statement), a parent's row and
// its child's sharing a place and a version, values without an equality of their own or NULL; a
// row that is no longer the one read fails with user error 13 and nothing changes. After a host's
// rollback, the row is found again where it stood before the transaction. Every effect is read
// from a second session.
#include <unistd.h>

#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class KeylessRowServerTest : public SeekServerTest {
protected:
    std::string sRows(const std::string& sQuery) { return m_clServer.sValue(sQuery); }
    // The whole table, in a fixed order, as the second session reads it.
    std::string sTable(const std::string& sTable) {
        return sRows(
            "SELECT string_agg(coalesce(a::text, '-') || '|' || coalesce(b, '-') || '|' || coalesce(c, '-'), "
            "',' ORDER BY a, b, c) FROM " +
            sTable);
    }
    CNAConnectionDescription* pclCnx(CNADataAccess* pclAccess) { return pclAccess->pclGetConnectionNoRef(); }

    pgtest::CPgSession m_clServer;
};

// The rows inserted by one statement share their xmin, and VACUUM FULL packs them keeping it: the
// place of the row read then holds another row of the same version. Neither a modify nor a delete
// takes it for the row read: each reaches the row read where it stands now, and it alone.
TEST_F(KeylessRowServerTest, RowMovedByVacuumFull) {
    KX_REQUIRE_PG_SERVER();
    for (bool bDeleting : {false, true}) {
        SCOPED_TRACE(bDeleting ? "delete" : "modify");
        CreateTable(
            m_clServer, "kx_keyless_vacuum", "a int, b varchar(20), c varchar(20)",
            "INSERT INTO kx_keyless_vacuum VALUES (1,'x','one'),(NULL,NULL,NULL),(3,'z','three'),(NULL,NULL,NULL)");
        m_clServer.Run("DELETE FROM kx_keyless_vacuum WHERE a = 1");
        CNADataAccess* pclAccess = pclOpen(L"kx_keyless_vacuum");
        ASSERT_NE(pclAccess, nullptr);
        ASSERT_EQ(bFirst(pclAccess, L"a"), 1) << sError();
        ASSERT_EQ(wsValue(pclAccess, L"a"), L"3");
        ASSERT_EQ(sRows("SELECT ctid FROM kx_keyless_vacuum WHERE a = 3"), "(0,3)");
        // A transaction that began before the DELETE, in any database of the server (a test run
        // beside this one), keeps the deleted row: VACUUM FULL then copies it along, and packs the
        // table once it has ended. 30 s was too short with 16 tests at once on a loaded machine.
        const std::string sMoved = "SELECT count(*) FROM kx_keyless_vacuum WHERE ctid = '(0,3)' AND a IS NULL";
        for (int i = 0; i < 600; i++) {
            m_clServer.Run("VACUUM FULL kx_keyless_vacuum");
            if (sRows(sMoved) == "1") break;
            usleep(200000);
        }
        ASSERT_EQ(sRows(sMoved), "1")
            << "the premise failed: VACUUM FULL did not move the rows in two minutes; transactions running: "
            << sRows(
                   "SELECT string_agg(format('pid %s (%s, %s, xid %s, xmin %s): %s', pid, datname, state, "
                   "backend_xid, backend_xmin, left(query, 60)), '; ') FROM pg_stat_activity "
                   "WHERE backend_xid IS NOT NULL OR backend_xmin IS NOT NULL");
        if (bDeleting) {
            ASSERT_EQ(bDelete(pclAccess), 1) << sError();
            EXPECT_EQ(sTable("kx_keyless_vacuum"), "-|-|-,-|-|-");
        } else {
            SetText(pclAccess, L"b", L"fromA");
            ASSERT_EQ(bModify(pclAccess), 1) << sError();
            EXPECT_EQ(sTable("kx_keyless_vacuum"), "3|fromA|three,-|-|-,-|-|-");
        }
        Release(pclAccess);
    }
}

// A parent's row and its child's, inserted by one transaction, sit at the same place with the same
// version, and read through the parent they hold the same values: each is written alone. Read
// through the parent and deleted by another session, the child's row is reported lost and the
// parent's own row is left as it is.
TEST_F(KeylessRowServerTest, ParentAndChildRowsShareAPlace) {
    KX_REQUIRE_PG_SERVER();
    m_clServer.Run("DROP TABLE IF EXISTS kx_keyless_child, kx_keyless_parent");
    m_clServer.Run("CREATE TABLE kx_keyless_parent (a int, b varchar(20), c varchar(20))");
    m_clServer.Run("CREATE TABLE kx_keyless_child (tag text) INHERITS (kx_keyless_parent)");
    m_clServer.Run(
        "BEGIN; INSERT INTO kx_keyless_parent VALUES (1, 'same', 's'); "
        "INSERT INTO kx_keyless_child VALUES (1, 'same', 's', 'child'); COMMIT");
    ASSERT_EQ(sRows("SELECT count(DISTINCT ctid::text || xmin::text) FROM kx_keyless_parent"), "1");
    const std::string sByTable =
        "SELECT string_agg(tableoid::regclass || '=' || b, ',' ORDER BY tableoid::regclass::text) "
        "FROM kx_keyless_parent";
    CNADataAccess* pclAccess = pclOpen(L"kx_keyless_parent");
    ASSERT_NE(pclAccess, nullptr);
    ASSERT_EQ(bFirst(pclAccess, L"a"), 1) << sError();
    SetText(pclAccess, L"b", L"first");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    // Along a, b, c: the row written comes first now, the other one after it.
    ASSERT_EQ(bFirst(pclAccess, L"a"), 1) << sError();
    ASSERT_EQ(wsValue(pclAccess, L"b"), L"first");
    ASSERT_EQ(bNext(pclAccess, L"a"), 1) << sError();
    ASSERT_EQ(wsValue(pclAccess, L"b"), L"same");
    SetText(pclAccess, L"b", L"second");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    const std::string sBoth = sRows(sByTable);
    EXPECT_TRUE(sBoth == "kx_keyless_child=first,kx_keyless_parent=second" ||
                sBoth == "kx_keyless_child=second,kx_keyless_parent=first")
        << sBoth;
    Release(pclAccess);

    // The issue's own case: the child's row, read through the parent, deleted meanwhile.
    m_clServer.Run("TRUNCATE kx_keyless_parent, kx_keyless_child");
    m_clServer.Run(
        "BEGIN; INSERT INTO kx_keyless_parent VALUES (1, 'parent', 'p'); "
        "INSERT INTO kx_keyless_child VALUES (2, 'child', 'c', 'child'); COMMIT");
    pclAccess = pclOpen(L"kx_keyless_parent");
    ASSERT_NE(pclAccess, nullptr);
    CAny clTwo;
    clTwo.SetI4(2);
    ASSERT_EQ(bSeek(pclAccess, L"a", clTwo), 1) << sError();
    ASSERT_EQ(wsValue(pclAccess, L"b"), L"child");
    m_clServer.Run("DELETE FROM kx_keyless_child");
    SetText(pclAccess, L"b", L"overwritten");
    EXPECT_EQ(bModify(pclAccess), 0);
    EXPECT_EQ(m_pclError->nGetUserErrorCode(), 13u) << sError();
    EXPECT_EQ(sRows(sByTable), "kx_keyless_parent=parent");
    m_pclError->Reset();
    EXPECT_EQ(bDelete(pclAccess), 0);
    EXPECT_EQ(m_pclError->nGetUserErrorCode(), 13u) << sError();
    EXPECT_EQ(sRows(sByTable), "kx_keyless_parent=parent");
}

// Values without an equality of their own (json) or an order (point, box) and NULLs, in twin rows:
// the rows are browsed, the row read is written, and it alone.
TEST_F(KeylessRowServerTest, ValuesWithoutEqualityAndNulls) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_keyless_types", "a int, j json, p point, bx box, b varchar(20)",
                "INSERT INTO kx_keyless_types VALUES (1, '{\"k\": 1}', '(1,2)', '((0,0),(1,1))', NULL), "
                "(1, '{\"k\": 1}', '(1,2)', '((0,0),(1,1))', NULL), (2, NULL, NULL, NULL, 'z')");
    const std::string sAll =
        "SELECT string_agg(a || '|' || coalesce(j::text, '-') || '|' || coalesce(b, '-'), ',' ORDER BY a, b) "
        "FROM kx_keyless_types";
    CNADataAccess* pclAccess = pclOpen(L"kx_keyless_types");
    ASSERT_NE(pclAccess, nullptr);
    for (eNA_PARSEDIRECTION eFrom : {NA_PARSE_FIRST, NA_PARSE_LAST}) {
        std::wstring wsRead;
        ASSERT_EQ(bRead(pclAccess, L"a", eFrom), 1) << sError();
        while (!bOut(pclAccess, L"a")) {
            wsRead += wsValue(pclAccess, L"a");
            ASSERT_EQ(bRead(pclAccess, L"a", eFrom == NA_PARSE_FIRST ? NA_PARSE_NEXT : NA_PARSE_PREVIOUS), 1)
                << sError();
        }
        EXPECT_EQ(wsRead, eFrom == NA_PARSE_FIRST ? L"112" : L"211");
    }
    ASSERT_EQ(bFirst(pclAccess, L"a"), 1) << sError();
    SetText(pclAccess, L"b", L"one");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sAll), "1|{\"k\": 1}|one,1|{\"k\": 1}|-,2|-|z");
    ASSERT_EQ(bRead(pclAccess, L"a", NA_PARSE_LAST), 1) << sError();
    ASSERT_EQ(wsValue(pclAccess, L"a"), L"2");
    SetText(pclAccess, L"b", L"two");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    ASSERT_EQ(bFirst(pclAccess, L"a"), 1) << sError();
    ASSERT_EQ(wsValue(pclAccess, L"b"), L"one");
    ASSERT_EQ(bDelete(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sAll), "1|{\"k\": 1}|-,2|-|two");
}

// A rollback of the host's brings back the version the row had before the transaction: the next
// modify finds it (no false user error 13), however many writes the transaction made. After a
// commit, the version from before is gone and a row another user rewrote is still reported lost.
TEST_F(KeylessRowServerTest, RowFoundAgainAfterARollback) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_keyless_rollback", "a int, b varchar(20), c varchar(20)",
                "INSERT INTO kx_keyless_rollback VALUES (1, 'x', 'one'), (1, 'x', 'one'), (2, 'y', 'two')");
    CNADataAccess* pclAccess = pclOpen(L"kx_keyless_rollback");
    ASSERT_NE(pclAccess, nullptr);
    CAny clTwo;
    clTwo.SetI4(2);
    for (int nWrites : {1, 3}) {
        SCOPED_TRACE(nWrites);
        ASSERT_EQ(bSeek(pclAccess, L"a", clTwo), 1) << sError();
        ASSERT_EQ(pclCnx(pclAccess)->bTransactionBegin(m_pclError, L"T"), 1) << sError();
        for (int i = 0; i < nWrites; i++) {
            SetText(pclAccess, L"c", wsOf("in" + std::to_string(i)).c_str());
            ASSERT_EQ(bModify(pclAccess), 1) << sError();
        }
        ASSERT_EQ(pclCnx(pclAccess)->bTransactionRollBack(m_pclError, L"T"), 1) << sError();
        EXPECT_EQ(sTable("kx_keyless_rollback"), "1|x|one,1|x|one,2|y|two");
        SetText(pclAccess, L"b", L"after");
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        // The modify wrote what changed since the last write, and the record reads back the row.
        EXPECT_EQ(sRows("SELECT b FROM kx_keyless_rollback WHERE a = 2"), "after");
        EXPECT_EQ(sRows("SELECT count(*) FROM kx_keyless_rollback"), "3");
        EXPECT_EQ(wsValue(pclAccess, L"b"), L"after");
        m_clServer.Run("UPDATE kx_keyless_rollback SET b = 'y', c = 'two' WHERE a = 2");
    }
    // Committed, then rewritten by another session: lost, and nothing written.
    ASSERT_EQ(bSeek(pclAccess, L"a", clTwo), 1) << sError();
    ASSERT_EQ(pclCnx(pclAccess)->bTransactionBegin(m_pclError, L"T"), 1) << sError();
    SetText(pclAccess, L"c", L"committed");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    ASSERT_EQ(pclCnx(pclAccess)->bTransactionCommit(m_pclError, L"T"), 1) << sError();
    m_clServer.Run("UPDATE kx_keyless_rollback SET c = c WHERE a = 2");
    SetText(pclAccess, L"b", L"late");
    EXPECT_EQ(bModify(pclAccess), 0);
    EXPECT_EQ(m_pclError->nGetUserErrorCode(), 13u) << sError();
    EXPECT_EQ(sTable("kx_keyless_rollback"), "1|x|one,1|x|one,2|y|committed");
}

// A browse written SELECT DISTINCT reads no locator (it would keep apart the rows DISTINCT merges);
// a plain browse of the same table reads it.
TEST_F(KeylessRowServerTest, NoLocatorInASelectDistinct) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_keyless_distinct", "a int, b text", "INSERT INTO kx_keyless_distinct VALUES (1, 'x')");
    CNADataAccess* pclAccess = pclOpen(L"kx_keyless_distinct");
    ASSERT_NE(pclAccess, nullptr);
    CNAStatement* pclStatement = pclAccess->_pclGetStatement(L"a");
    ASSERT_NE(pclStatement, nullptr);
    for (NA_WRITEPARSEFLAGS nFlags : {0x800u, 0u}) {
        SCOPED_TRACE(nFlags);
        CNACommand* pclCommand = pclAccess->pclAllocCommand();
        ASSERT_NE(pclCommand, nullptr);
        ASSERT_EQ(pclStatement->bBuildQuerySELECT(pclCommand, nFlags, L"a", 1, nullptr), 1) << sError();
        const std::string sSQL = sOf(pclCommand->pszGetFormatedSQLW(static_cast<CNACommand::ePARAMTYPECONV>(-1)));
        EXPECT_EQ(sSQL.find("SELECT DISTINCT ") == 0, nFlags != 0) << sSQL;
        EXPECT_EQ(sSQL.find("ctid") != std::string::npos, nFlags == 0) << sSQL;
        EXPECT_EQ(m_clServer.sExplain(wsOf(sSQL)), "") << sSQL;
        pclStatement->ResetQuery();
        pclCommand->nRelease();
    }
    pclStatement->nRelease();
}

}  // namespace
