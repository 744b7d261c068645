// Writes of one record on the test server touch exactly the row the host read: a text key changed,
// twin rows of a table without a key, a row another user deleted or rewrote, a write that would
// change two rows. After a write the record holds what the server stored (defaults, identity and
// generated columns, what a trigger changed), and a memo written once is not sent again. Every
// effect is read with a session of the test's own, and the SQL checked in the server's log.
#include "native/model/NAItemDescription.h"
#include "native/model/NAYFRecord.h"
#include "tests/table/NADataAccessSeekFixture.h"

using namespace seektest;

namespace {

class NADataAccessWriteRowsServerTest : public SeekServerTest {
protected:
    // A memo written as the host writes it (nullptr: NULL).
    void SetMemo(CNADataAccess* pclAccess, const wchar_t* pszItem, const wchar_t* pszValue) {
        CNAColumn* pclColumn = pclAccess->pclGetCurrentRecordNoRef()->pclGetColumnNoRef(pszItem);
        ASSERT_NE(pclColumn, nullptr);
        ASSERT_TRUE(pclColumn->bIsMemo()) << sOf(pszItem);
        CAny cl;
        if (pszValue != nullptr) {
            cl = Text(pszValue);
        } else {
            cl.__SetType(VQTYPE_DSTRW, 0);
            cl.SetNull(1);
        }
        ASSERT_EQ(pclAccess->bSetBLOB(static_cast<unsigned>(pclColumn->nGetMemoIndice()), &cl), 1) << sError();
    }
    // A new record as the host makes it: each item holds its default value, a memo as any other,
    // an item without one holds nothing (a memo NULL).
    void NewRecord(CNADataAccess* pclAccess) {
        CNARecord* pclRecord = pclAccess->pclGetCurrentRecordNoRef();
        for (int i = 0; i < pclRecord->nGetNumColumns(); i++) {
            CNAColumn* pclColumn = pclRecord->pclGetColumnNoRef(i);
            if (pclColumn->bIsComposedKey()) continue;
            INAItemDescription* piItem = pclColumn->piGetItemNoRef();
            const CAny* pclDefault = piItem->pclGetDefaultValue(1);
            const bool bDefault =
                pclDefault != nullptr && !pclDefault->bIsNull() && pclDefault->nGetTypeCode() != VQTYPE_VIDE;
            if (pclColumn->bIsMemo()) {
                CAny cl;
                if (bDefault) {
                    cl = *pclDefault;
                } else {
                    cl.__SetType(VQTYPE_DSTRW, 0);
                    cl.SetNull(1);
                }
                ASSERT_EQ(pclAccess->bSetBLOB(static_cast<unsigned>(pclColumn->nGetMemoIndice()), &cl), 1);
            } else {
                pclRecord->pclGetNAYFRecord()->SetItemValueDefined(piItem, 0, 0);
                if (bDefault) pclRecord->pclGetNAYFRecord()->SetItemValue(piItem, pclDefault, 0);
            }
        }
        pclRecord->OnNAYFRecordChanged();
    }

    std::string sRows(const std::string& sQuery) { return m_clServer.sValue(sQuery); }

    pgtest::CPgSession m_clServer;
};

// A text primary key changed to another row's value is refused by the server and changes
// nothing; changed to a new value it moves the row read, and only it.
TEST_F(NADataAccessWriteRowsServerTest, TextKeyChanged) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_slugs", "slug text PRIMARY KEY, hits int",
                "INSERT INTO kx_rows_slugs VALUES ('a', 1), ('b', 2), ('c', 3)");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_slugs");
    ASSERT_NE(pclAccess, nullptr);
    const std::string sAll = "SELECT string_agg(slug || '=' || hits, ',' ORDER BY slug) FROM kx_rows_slugs";

    ASSERT_EQ(bSeek(pclAccess, L"slug", Text(L"a")), 1) << sError();
    ASSERT_EQ(bFound(pclAccess, L"slug"), 1);
    SetMemo(pclAccess, L"slug", L"b");
    SetInt(pclAccess, L"hits", 100);
    EXPECT_EQ(bModify(pclAccess), 0);
    EXPECT_EQ(m_pclError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << sError();
    EXPECT_EQ(sRows(sAll), "a=1,b=2,c=3");
    m_pclError->Reset();

    ASSERT_EQ(bSeek(pclAccess, L"slug", Text(L"a")), 1) << sError();
    SetMemo(pclAccess, L"slug", L"z");
    SetInt(pclAccess, L"hits", 100);
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sAll), "b=2,c=3,z=100");
    // The row moved is the one the record designates now.
    SetInt(pclAccess, L"hits", 101);
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sAll), "b=2,c=3,z=101");
}

// A memo written by one modify is not sent by the next, which changes another item: the text
// another user wrote in between stays.
TEST_F(NADataAccessWriteRowsServerTest, MemoWrittenOnceIsNotSentAgain) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_products", "id serial PRIMARY KEY, description text, stock int",
                "INSERT INTO kx_rows_products (description, stock) VALUES ('old', 1)");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_products");
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    CAny clId;
    clId.SetI4(1);
    ASSERT_EQ(bSeek(pclAccess, L"id", clId), 1) << sError();
    SetMemo(pclAccess, L"description", L"first edit");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows("SELECT description FROM kx_rows_products"), "first edit");
    m_clServer.Run("UPDATE kx_rows_products SET description = 'other user'");

    pgsandbox::CStatementLog clLog;
    SetInt(pclAccess, L"stock", 5);
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows("SELECT description || '|' || stock FROM kx_rows_products"), "other user|5");
    WaitLogged(pclAccess, clLog, nPid);
    const std::vector<std::string> vUpdates = Sent(clLog, nPid, "UPDATE");
    ASSERT_EQ(vUpdates.size(), 1u);
    EXPECT_EQ(vUpdates[0].find("SET \"description\""), std::string::npos) << vUpdates[0];
}

// A modify after an add tells what changed from the row added, not from the row read or written
// before it: a value the earlier row held too (NULL there, then a text added) is still sent when
// the host sets it back, for a memo as for a plain item.
TEST_F(NADataAccessWriteRowsServerTest, ModifyAfterAnAddComparesWithTheRowAdded) {
    KX_REQUIRE_PG_SERVER();
    struct stCase {
        const char* pszName;
        const wchar_t* pszItem;
        bool bMemo;
    } astCases[] = {{"a memo", L"note", true}, {"a plain item", L"tag", false}};
    for (const stCase& st : astCases) {
        SCOPED_TRACE(st.pszName);
        CreateTable(m_clServer, "kx_rows_added", "id serial PRIMARY KEY, n int, note text, tag varchar(10)",
                    "INSERT INTO kx_rows_added (n, note, tag) VALUES (1, 'x', 'x')");
        CNADataAccess* pclAccess = pclOpen(L"kx_rows_added");
        ASSERT_NE(pclAccess, nullptr);
        auto Set = [&](const wchar_t* pszValue) {
            if (st.bMemo)
                SetMemo(pclAccess, st.pszItem, pszValue);
            else if (pszValue == nullptr)
                SetNull(pclAccess, st.pszItem);
            else
                SetText(pclAccess, st.pszItem, pszValue);
        };
        CAny clId;
        clId.SetI4(1);
        ASSERT_EQ(bSeek(pclAccess, L"id", clId), 1) << sError();
        SetInt(pclAccess, L"n", 2);
        Set(nullptr);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();

        NewRecord(pclAccess);
        SetInt(pclAccess, L"n", 5);
        Set(L" e");
        ASSERT_EQ(bAdd(pclAccess), 1) << sError();
        ASSERT_EQ(wsValue(pclAccess, L"id"), L"2");

        SetInt(pclAccess, L"n", 18);
        Set(nullptr);
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        const std::string sColumn = sOf(st.pszItem);
        EXPECT_EQ(sRows("SELECT string_agg(id || '|' || n || '|' || coalesce(" + sColumn +
                        ", 'NULL'), ',' ORDER BY id) FROM kx_rows_added"),
                  "1|2|NULL,2|18|NULL");
        EXPECT_EQ(wsValue(pclAccess, st.pszItem), L"<NULL>");
    }
}

// A modify the server refuses leaves the record as the host set it: the next modify of that record
// writes what it holds, the items of the refused modify with its own. A value refused again is
// refused again; once the host sets it right, the other item set in the refused modify is stored.
TEST_F(NADataAccessWriteRowsServerTest, RefusedModifyLeavesTheRecordAsTheHostSetIt) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_refused", "id serial PRIMARY KEY, u int UNIQUE, v varchar(10)",
                "INSERT INTO kx_rows_refused (u, v) VALUES (1, 'a'), (2, 'b')");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_refused");
    ASSERT_NE(pclAccess, nullptr);
    const std::string sAll =
        "SELECT string_agg(id || '|' || coalesce(u::text, 'NULL') || '|' || v, ',' ORDER BY id) "
        "FROM kx_rows_refused";
    CAny clId;
    clId.SetI4(1);
    ASSERT_EQ(bSeek(pclAccess, L"id", clId), 1) << sError();
    SetInt(pclAccess, L"u", 2);
    SetText(pclAccess, L"v", L"new");
    EXPECT_EQ(bModify(pclAccess), 0);
    EXPECT_EQ(m_pclError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << sError();
    m_pclError->Reset();
    EXPECT_EQ(wsValue(pclAccess, L"u"), L"2");
    EXPECT_EQ(wsValue(pclAccess, L"v"), L"new");

    // Only v set now: the record still holds the duplicate u.
    SetText(pclAccess, L"v", L"newer");
    EXPECT_EQ(bModify(pclAccess), 0);
    EXPECT_EQ(m_pclError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << sError();
    m_pclError->Reset();
    EXPECT_EQ(sRows(sAll), "1|1|a,2|2|b");

    SetNull(pclAccess, L"u");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sAll), "1|NULL|newer,2|2|b");

    // A record read again holds the row: nothing of the refused writes is left to send.
    ASSERT_EQ(bSeek(pclAccess, L"id", clId), 1) << sError();
    SetInt(pclAccess, L"u", 2);
    EXPECT_EQ(bModify(pclAccess), 0);
    m_pclError->Reset();
    ASSERT_EQ(bSeek(pclAccess, L"id", clId), 1) << sError();
    SetText(pclAccess, L"v", L"last");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sAll), "1|NULL|last,2|2|b");
}

// A memo the host sets back to its value as read, by itself or after a modify the server refused
// that set it, is no change: the modify does not send it over another client's change to it since.
// One the host sets again to the refused value is a change, and is sent.
TEST_F(NADataAccessWriteRowsServerTest, AMemoSetBackToItsValueAsReadIsNotSent) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_memo_back", "id serial PRIMARY KEY, u int UNIQUE, note text",
                "INSERT INTO kx_rows_memo_back (u, note) VALUES (1, 'read'), (2, 'b')");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_memo_back");
    ASSERT_NE(pclAccess, nullptr);
    const std::string sRow = "SELECT u || '|' || note FROM kx_rows_memo_back WHERE id = 1";
    CAny clId;
    clId.SetI4(1);
    ASSERT_EQ(bSeek(pclAccess, L"id", clId), 1) << sError();
    SetMemo(pclAccess, L"note", L"x");
    SetMemo(pclAccess, L"note", L"read");
    m_clServer.Run("UPDATE kx_rows_memo_back SET note = 'other' WHERE id = 1");
    SetInt(pclAccess, L"u", 10);
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sRow), "10|other");

    ASSERT_EQ(bSeek(pclAccess, L"id", clId), 1) << sError();
    SetInt(pclAccess, L"u", 2);
    SetMemo(pclAccess, L"note", L"refused");
    EXPECT_EQ(bModify(pclAccess), 0);
    EXPECT_EQ(m_pclError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << sError();
    m_pclError->Reset();
    m_clServer.Run("UPDATE kx_rows_memo_back SET note = 'another' WHERE id = 1");
    SetInt(pclAccess, L"u", 11);
    SetMemo(pclAccess, L"note", L"other");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sRow), "11|another");
    EXPECT_EQ(wsValue(pclAccess, L"note"), L"another");

    SetInt(pclAccess, L"u", 2);
    SetMemo(pclAccess, L"note", L"refused");
    EXPECT_EQ(bModify(pclAccess), 0);
    m_pclError->Reset();
    SetInt(pclAccess, L"u", 12);
    SetMemo(pclAccess, L"note", L"refused");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sRow), "12|refused");
}

// A trigger that changes the key and stamps the row, on add and on modify: the record holds what
// the server stored, and the next modify finds the row by its new key.
TEST_F(NADataAccessWriteRowsServerTest, TriggerChangesTheKey) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_trigger", "code varchar(10) PRIMARY KEY, v int, stamp varchar(20)");
    m_clServer.Run(
        "CREATE OR REPLACE FUNCTION kx_rows_upper() RETURNS trigger AS $$ BEGIN NEW.code := upper(NEW.code); "
        "NEW.stamp := 'by trigger ' || TG_OP; RETURN NEW; END $$ LANGUAGE plpgsql");
    m_clServer.Run(
        "CREATE TRIGGER kx_rows_upper BEFORE INSERT OR UPDATE ON kx_rows_trigger FOR EACH ROW EXECUTE FUNCTION "
        "kx_rows_upper()");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_trigger");
    ASSERT_NE(pclAccess, nullptr);
    SetText(pclAccess, L"code", L"abc");
    SetInt(pclAccess, L"v", 1);
    ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    EXPECT_EQ(wsValue(pclAccess, L"code"), L"ABC");
    EXPECT_EQ(wsValue(pclAccess, L"stamp"), L"by trigger INSERT");

    SetInt(pclAccess, L"v", 2);
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows("SELECT code || '=' || v || '|' || stamp FROM kx_rows_trigger"), "ABC=2|by trigger UPDATE");
    EXPECT_EQ(wsValue(pclAccess, L"stamp"), L"by trigger UPDATE");

    SetText(pclAccess, L"code", L"def");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(wsValue(pclAccess, L"code"), L"DEF");
    SetInt(pclAccess, L"v", 3);
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows("SELECT string_agg(code || '=' || v, ',') FROM kx_rows_trigger"), "DEF=3");
}

// Twin rows of a table without a key are modified and deleted one at a time; a row another user
// deleted or rewrote since it was read is reported lost and nothing is written.
TEST_F(NADataAccessWriteRowsServerTest, TwinRowsOneAtATime) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_dup", "name varchar(10), n int, note varchar(10)",
                "INSERT INTO kx_rows_dup VALUES ('a', 1, 'x'), ('a', 1, 'x'), ('b', 2, 'y')");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_dup");
    ASSERT_NE(pclAccess, nullptr);
    const std::string sAll = "SELECT string_agg(name || n || note, ',' ORDER BY name, note) FROM kx_rows_dup";

    ASSERT_EQ(bSeek(pclAccess, L"name", Text(L"a")), 1) << sError();
    SetText(pclAccess, L"note", L"z");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sAll), "a1x,a1z,b2y");
    // The row just written is still the record's: written again, it stays one row.
    SetText(pclAccess, L"note", L"w");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sAll), "a1w,a1x,b2y");
    ASSERT_EQ(bDelete(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sAll), "a1x,b2y");

    m_clServer.Run("INSERT INTO kx_rows_dup VALUES ('a', 1, 'x')");
    ASSERT_EQ(bSeek(pclAccess, L"name", Text(L"a")), 1) << sError();
    ASSERT_EQ(bDelete(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sAll), "a1x,b2y");

    // Deleted by another user: the delete fails, the other rows stay.
    ASSERT_EQ(bSeek(pclAccess, L"name", Text(L"b")), 1) << sError();
    m_clServer.Run("DELETE FROM kx_rows_dup WHERE name = 'b'");
    EXPECT_EQ(bDelete(pclAccess), 0);
    EXPECT_EQ(m_pclError->nGetUserErrorCode(), 13u) << sError();
    EXPECT_EQ(sRows(sAll), "a1x");
    m_pclError->Reset();
    // Rewritten by another user with the same values: not the row read any more.
    ASSERT_EQ(bSeek(pclAccess, L"name", Text(L"a")), 1) << sError();
    m_clServer.Run("UPDATE kx_rows_dup SET note = note");
    SetText(pclAccess, L"note", L"q");
    EXPECT_EQ(bModify(pclAccess), 0);
    EXPECT_EQ(m_pclError->nGetUserErrorCode(), 13u) << sError();
    EXPECT_EQ(sRows(sAll), "a1x");
}

// A row without a key whose timestamp holds microseconds (more than the record keeps) is deleted
// and modified: the row read designates it, not its rounded value.
TEST_F(NADataAccessWriteRowsServerTest, KeylessRowWithMicroseconds) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_micro", "t timestamp(6), label varchar(10)",
                "INSERT INTO kx_rows_micro VALUES ('2024-03-05 10:20:30.123456', 'm'), "
                "('2024-03-05 10:20:31.654321', 'n')");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_micro");
    ASSERT_NE(pclAccess, nullptr);
    ASSERT_EQ(bFirst(pclAccess, L"label"), 1) << sError();
    ASSERT_EQ(wsValue(pclAccess, L"label"), L"m");
    ASSERT_EQ(bDelete(pclAccess), 1) << sError();
    EXPECT_EQ(sRows("SELECT string_agg(label, ',') FROM kx_rows_micro"), "n");
    ASSERT_EQ(bFirst(pclAccess, L"label"), 1) << sError();
    SetText(pclAccess, L"label", L"n2");
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    EXPECT_EQ(sRows("SELECT label || '|' || t FROM kx_rows_micro"), "n2|2024-03-05 10:20:31.654321");
}

// A key the host declares unique that the server does not hold: a write that would change the two
// rows sharing the value is refused with its own error, and both rows stay as they were.
TEST_F(NADataAccessWriteRowsServerTest, WriteOfTwoRowsRefused) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_two", "code varchar(10) NOT NULL, v int",
                "INSERT INTO kx_rows_two VALUES ('k', 1), ('k', 2), ('m', 3)");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_two");
    ASSERT_NE(pclAccess, nullptr);
    auto* pclDescription = static_cast<CNADataSourceDescription*>(m_clServerDriver.piLastDescription());
    CNAItemDescription* pclCode = pclDescription->pclNAGetItemNoRef(L"code", 2);
    ASSERT_NE(pclCode, nullptr);
    ASSERT_TRUE(pclCode->bSetKey(0, NA_KEY_UNIQUE | NA_KEY_ASCENDANT));
    const long nPid = nBackendPid(pclAccess);
    const std::string sAll = "SELECT string_agg(code || v, ',' ORDER BY v) FROM kx_rows_two";

    for (int bDeleteIt : {0, 1}) {
        SCOPED_TRACE(bDeleteIt ? "delete" : "modify");
        pgsandbox::CStatementLog clLog;
        ASSERT_EQ(bSeek(pclAccess, L"code", Text(L"k")), 1) << sError();
        SetInt(pclAccess, L"v", 9);
        EXPECT_EQ(bDeleteIt ? bDelete(pclAccess) : bModify(pclAccess), 0);
        EXPECT_EQ(m_pclError->nGetUserErrorCode(), 84u) << sError();
        EXPECT_NE(sError().find("would have changed 2 rows"), std::string::npos) << sError();
        EXPECT_EQ(sRows(sAll), "k1,k2,m3");
        m_pclError->Reset();
        WaitLogged(pclAccess, clLog, nPid);
        const std::vector<std::string> vSent = clLog.Statements(nPid);
        EXPECT_TRUE(bHas(vSent, "ROLLBACK"));
    }
    // Inside a transaction of the host's, the refusal undoes the write alone.
    ASSERT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionBegin(m_pclError, L"T"), 1) << sError();
    CAny clCode = Text(L"m");
    ASSERT_EQ(bSeek(pclAccess, L"code", clCode), 1) << sError();
    SetInt(pclAccess, L"v", 4);
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    ASSERT_EQ(bSeek(pclAccess, L"code", Text(L"k")), 1) << sError();
    EXPECT_EQ(bDelete(pclAccess), 0);
    m_pclError->Reset();
    ASSERT_EQ(pclAccess->pclGetConnectionNoRef()->bTransactionCommit(m_pclError, L"T"), 1) << sError();
    EXPECT_EQ(sRows(sAll), "k1,k2,m4");
}

// An add leaves every item the host did not give a value to the server: defaults of each kind are
// kept and read back into the record; an item without a default stays NULL.
TEST_F(NADataAccessWriteRowsServerTest, DefaultsKeptOnAdd) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_defaults",
                "id serial PRIMARY KEY, status varchar(10) NOT NULL DEFAULT 'new', qty int DEFAULT 7, "
                "created timestamp DEFAULT now(), code varchar(10) DEFAULT upper('x' || 'y'), note varchar(10)");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_defaults");
    ASSERT_NE(pclAccess, nullptr);
    NewRecord(pclAccess);
    SetText(pclAccess, L"code", L"mine");
    ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    EXPECT_EQ(sRows("SELECT id || '|' || status || '|' || qty || '|' || (created IS NOT NULL) || '|' || code || '|' || "
                    "(note IS NULL) FROM kx_rows_defaults"),
              "1|new|7|true|mine|true");
    EXPECT_EQ(wsValue(pclAccess, L"id"), L"1");
    EXPECT_EQ(wsValue(pclAccess, L"status"), L"new");
    EXPECT_EQ(wsValue(pclAccess, L"qty"), L"7");
    EXPECT_NE(wsValue(pclAccess, L"created"), L"<NULL>");
    EXPECT_EQ(wsValue(pclAccess, L"note"), L"<NULL>");

    NewRecord(pclAccess);
    ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    EXPECT_EQ(sRows("SELECT status || '|' || qty || '|' || code FROM kx_rows_defaults WHERE id = 2"), "new|7|XY");
    EXPECT_EQ(wsValue(pclAccess, L"code"), L"XY");
}

// Identity columns are automatic identifiers: left to the server on add and read back; a sequence
// that lags behind rows written with their own identifiers is repaired through the identity's
// own sequence. A generated column is never written and holds what the server computed.
TEST_F(NADataAccessWriteRowsServerTest, IdentityAndGeneratedColumns) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_always", "id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY, name varchar(10)");
    CreateTable(m_clServer, "kx_rows_bydefault",
                "id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, name varchar(10)",
                "INSERT INTO kx_rows_bydefault (id, name) VALUES (1, 'a'), (2, 'b')");
    CreateTable(m_clServer, "kx_rows_generated",
                "id serial PRIMARY KEY, p int, g int GENERATED ALWAYS AS (p * 2) STORED");

    CNADataAccess* pclAlways = pclOpen(L"kx_rows_always");
    ASSERT_NE(pclAlways, nullptr);
    CNAColumn* pclId = pclAlways->pclGetCurrentRecordNoRef()->pclGetColumnNoRef(L"id");
    EXPECT_TRUE(pclId->bIsIdAuto());
    EXPECT_TRUE(pclId->bIsAutoIncrementOnDataBase());
    for (const wchar_t* psz : {L"one", L"two"}) {
        NewRecord(pclAlways);
        SetText(pclAlways, L"name", psz);
        ASSERT_EQ(bAdd(pclAlways), 1) << sError();
    }
    EXPECT_EQ(wsValue(pclAlways, L"id"), L"2");
    EXPECT_EQ(sRows("SELECT string_agg(id || name, ',' ORDER BY id) FROM kx_rows_always"), "1one,2two");
    // Deleted, then modified: written again with its identifier, which the server takes only when
    // told to override its own.
    CAny clOne;
    clOne.SetI4(1);
    ASSERT_EQ(bSeek(pclAlways, L"id", clOne), 1) << sError();
    ASSERT_EQ(bDelete(pclAlways), 1) << sError();
    SetText(pclAlways, L"name", L"uno");
    ASSERT_EQ(bModify(pclAlways), 1) << sError();
    EXPECT_EQ(sRows("SELECT string_agg(id || name, ',' ORDER BY id) FROM kx_rows_always"), "1uno,2two");
    EXPECT_EQ(sRows("SELECT nextval(pg_get_serial_sequence('kx_rows_always', 'id'))"), "3");

    CNADataAccess* pclByDefault = pclOpen(L"kx_rows_bydefault");
    ASSERT_NE(pclByDefault, nullptr);
    const long nPid = nBackendPid(pclByDefault);
    pgsandbox::CStatementLog clLog;
    NewRecord(pclByDefault);
    SetText(pclByDefault, L"name", L"c");
    ASSERT_EQ(bAdd(pclByDefault), 1) << sError();
    EXPECT_EQ(wsValue(pclByDefault, L"id"), L"3");
    EXPECT_EQ(sRows("SELECT string_agg(id || name, ',' ORDER BY id) FROM kx_rows_bydefault"), "1a,2b,3c");
    WaitLogged(pclByDefault, clLog, nPid);
    EXPECT_FALSE(Sent(clLog, nPid, "pg_get_serial_sequence").empty());
    EXPECT_EQ(sRows("SELECT nextval(pg_get_serial_sequence('kx_rows_bydefault', 'id'))"), "4");

    CNADataAccess* pclGenerated = pclOpen(L"kx_rows_generated");
    ASSERT_NE(pclGenerated, nullptr);
    EXPECT_FALSE(pclGenerated->pclGetCurrentRecordNoRef()->pclGetColumnNoRef(L"g")->bUpdatable());
    NewRecord(pclGenerated);
    SetInt(pclGenerated, L"p", 4);
    ASSERT_EQ(bAdd(pclGenerated), 1) << sError();
    EXPECT_EQ(wsValue(pclGenerated, L"g"), L"8");
    SetInt(pclGenerated, L"p", 5);
    ASSERT_EQ(bModify(pclGenerated), 1) << sError();
    EXPECT_EQ(wsValue(pclGenerated, L"g"), L"10");
    EXPECT_EQ(sRows("SELECT p || '|' || g FROM kx_rows_generated"), "5|10");
}

// A value given to a column the server computes cannot be stored: the modify is refused with an
// error that names the item, alone or with other changes, and nothing is sent.
TEST_F(NADataAccessWriteRowsServerTest, ChangeOfAComputedColumnRefused) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_computed",
                "id serial PRIMARY KEY, q int, total int GENERATED ALWAYS AS (q * 10) STORED",
                "INSERT INTO kx_rows_computed (q) VALUES (5)");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_computed");
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    for (bool bWithOther : {false, true}) {
        SCOPED_TRACE(bWithOther ? "with another item" : "alone");
        pgsandbox::CStatementLog clLog;
        CAny clOne;
        clOne.SetI4(1);
        ASSERT_EQ(bSeek(pclAccess, L"id", clOne), 1) << sError();
        SetInt(pclAccess, L"total", 999);
        if (bWithOther) SetInt(pclAccess, L"q", 6);
        EXPECT_EQ(bModify(pclAccess), 0);
        EXPECT_EQ(m_pclError->nGetUserErrorCode(), 86u) << sError();
        EXPECT_NE(sError().find("item total of the table kx_rows_computed"), std::string::npos) << sError();
        EXPECT_EQ(sRows("SELECT q || '|' || total FROM kx_rows_computed"), "5|50");
        m_pclError->Reset();
        WaitLogged(pclAccess, clLog, nPid);
        EXPECT_TRUE(Sent(clLog, nPid, "UPDATE").empty());
    }
}

// On add the same: a value of the host's for a computed column is refused and nothing is sent, where
// it was dropped from the INSERT. A record read and added again as it stands carries the computed
// value it was read with, no value of the host's: added, the new row gets the server's own.
TEST_F(NADataAccessWriteRowsServerTest, ComputedValueGivenOnAdd) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_computed_add",
                "id serial PRIMARY KEY, q int, total int GENERATED ALWAYS AS (q * 10) STORED",
                "INSERT INTO kx_rows_computed_add (q) VALUES (5)");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_computed_add");
    ASSERT_NE(pclAccess, nullptr);
    const std::string sAll =
        "SELECT string_agg(id || ':' || q || '|' || total, ',' ORDER BY id) FROM kx_rows_computed_add";
    CAny clOne;
    clOne.SetI4(1);

    NewRecord(pclAccess);
    SetInt(pclAccess, L"q", 7);
    SetInt(pclAccess, L"total", 1);
    EXPECT_EQ(bAdd(pclAccess), 0);
    EXPECT_EQ(m_pclError->nGetUserErrorCode(), 86u) << sError();
    EXPECT_NE(sError().find("item total of the table kx_rows_computed_add"), std::string::npos) << sError();
    m_pclError->Reset();

    ASSERT_EQ(bSeek(pclAccess, L"id", clOne), 1) << sError();
    SetInt(pclAccess, L"total", 999);
    EXPECT_EQ(bAdd(pclAccess), 0);
    EXPECT_EQ(m_pclError->nGetUserErrorCode(), 86u) << sError();
    m_pclError->Reset();
    EXPECT_EQ(sRows(sAll), "1:5|50");

    ASSERT_EQ(bSeek(pclAccess, L"id", clOne), 1) << sError();
    SetInt(pclAccess, L"q", 6);
    ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    EXPECT_EQ(wsValue(pclAccess, L"total"), L"60");
    EXPECT_EQ(sRows(sAll), "1:5|50,2:6|60");
}

// NULL written by the host on add is sent as NULL where the new record held the item's default
// value, a memo's (text, bytes) as any other: a column with a constant default stores NULL (or
// refuses it: NOT NULL); an item the host left alone takes the default.
TEST_F(NADataAccessWriteRowsServerTest, NullWrittenOnAdd) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_nulls",
                "id serial PRIMARY KEY, name varchar(10), v int DEFAULT 0, s varchar(10) NOT NULL DEFAULT 'new', "
                "m text DEFAULT 'memo', b bytea DEFAULT '\\x01ff', ms text NOT NULL DEFAULT 'kept'");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_nulls");
    ASSERT_NE(pclAccess, nullptr);
    const std::string sRow =
        "SELECT concat_ws('|', coalesce(v::text, 'NULL'), s, coalesce(m, 'NULL'), coalesce(b::text, 'NULL'), ms) "
        "FROM kx_rows_nulls WHERE name = ";
    NewRecord(pclAccess);
    SetText(pclAccess, L"name", L"alone");
    ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sRow + "'alone'"), "0|new|memo|\\x01ff|kept");

    NewRecord(pclAccess);
    SetText(pclAccess, L"name", L"cleared");
    SetNull(pclAccess, L"v");
    SetMemo(pclAccess, L"m", nullptr);
    CAny clNoBytes;
    clNoBytes.__SetType(VQTYPE_BIN, 0);
    clNoBytes.SetNull(1);
    ASSERT_EQ(pclAccess->bSetBLOB(static_cast<unsigned>(
                                      pclAccess->pclGetCurrentRecordNoRef()->pclGetColumnNoRef(L"b")->nGetMemoIndice()),
                                  &clNoBytes),
              1);
    ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    EXPECT_EQ(sRows(sRow + "'cleared'"), "NULL|new|NULL|NULL|kept");
    EXPECT_EQ(wsValue(pclAccess, L"v"), L"<NULL>");
    EXPECT_EQ(wsValue(pclAccess, L"m"), L"<NULL>");

    for (const wchar_t* pszItem : {L"s", L"ms"}) {
        SCOPED_TRACE(sOf(pszItem));
        NewRecord(pclAccess);
        SetText(pclAccess, L"name", L"refused");
        if (std::wstring(pszItem) == L"s")
            SetNull(pclAccess, pszItem);
        else
            SetMemo(pclAccess, pszItem, nullptr);
        EXPECT_EQ(bAdd(pclAccess), 0);
        EXPECT_EQ(m_pclError->eGetErrorType(), NA_ERRORTYPE_NULLNOTALLOWED) << sError();
        m_pclError->Reset();
        EXPECT_EQ(sRows("SELECT count(*) FROM kx_rows_nulls WHERE name = 'refused'"), "0");
    }
}

// An empty text the host writes into a memo of a nullable column is an empty text on the server,
// as a plain INSERT or UPDATE of '' stores it, not NULL: on add, whatever row was read before, and
// on modify, from NULL as from another text. A memo the host leaves NULL stays NULL.
TEST_F(NADataAccessWriteRowsServerTest, EmptyMemoStoredAsEmptyText) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_empty", "id int PRIMARY KEY, body text",
                "INSERT INTO kx_rows_empty VALUES (1, NULL), (2, 'x')");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_empty");
    ASSERT_NE(pclAccess, nullptr);
    const std::string sAll =
        "SELECT string_agg(id || '=' || coalesce(quote_literal(body), 'NULL'), ',' ORDER BY id) FROM kx_rows_empty";
    auto Add = [&](long nId, const wchar_t* pszBody) {
        NewRecord(pclAccess);
        SetInt(pclAccess, L"id", nId);
        if (pszBody != nullptr) SetMemo(pclAccess, L"body", pszBody);
        ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    };
    // Nothing read yet.
    Add(3, L"");
    EXPECT_EQ(wsValue(pclAccess, L"body"), L"");
    Add(4, nullptr);
    EXPECT_EQ(wsValue(pclAccess, L"body"), L"<NULL>");
    // After a row whose memo holds a text.
    CAny clId;
    clId.SetI4(2);
    ASSERT_EQ(bSeek(pclAccess, L"id", clId), 1) << sError();
    Add(5, L"");
    EXPECT_EQ(sRows(sAll), "1=NULL,2='x',3='',4=NULL,5=''");

    for (int nId : {1, 2}) {
        clId.SetI4(nId);
        ASSERT_EQ(bSeek(pclAccess, L"id", clId), 1) << sError();
        SetMemo(pclAccess, L"body", L"");
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        EXPECT_EQ(wsValue(pclAccess, L"body"), L"") << nId;
    }
    EXPECT_EQ(sRows(sAll), "1='',2='',3='',4=NULL,5=''");
}

// What a trigger writes into a memo the host left alone is read back after a modify: the record
// holds it, and through a view (whose rows are designated by their values) the next modify finds
// the row.
TEST_F(NADataAccessWriteRowsServerTest, TriggerRewritesAMemoTheHostLeftAlone) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_upper", "id serial PRIMARY KEY, name text, upper_name text",
                "INSERT INTO kx_rows_upper (name, upper_name) VALUES ('ann', 'ANN')");
    m_clServer.Run(
        "CREATE OR REPLACE FUNCTION kx_rows_upper_name() RETURNS trigger AS $$ BEGIN NEW.upper_name := "
        "upper(NEW.name); RETURN NEW; END $$ LANGUAGE plpgsql");
    m_clServer.Run(
        "CREATE TRIGGER kx_rows_upper_name BEFORE INSERT OR UPDATE ON kx_rows_upper FOR EACH ROW EXECUTE FUNCTION "
        "kx_rows_upper_name()");
    m_clServer.Run("CREATE VIEW kx_rows_upper_view AS SELECT * FROM kx_rows_upper");
    for (const wchar_t* pszSource : {L"kx_rows_upper", L"kx_rows_upper_view"}) {
        SCOPED_TRACE(sOf(pszSource));
        CNADataAccess* pclAccess = pclOpen(pszSource);
        ASSERT_NE(pclAccess, nullptr);
        CAny clOne;
        clOne.SetI4(1);
        ASSERT_EQ(bSeek(pclAccess, L"id", clOne), 1) << sError();
        SetMemo(pclAccess, L"name", L"bob");
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        EXPECT_EQ(wsValue(pclAccess, L"upper_name"), L"BOB");
        SetMemo(pclAccess, L"name", L"carl");
        ASSERT_EQ(bModify(pclAccess), 1) << sError();
        EXPECT_EQ(wsValue(pclAccess, L"upper_name"), L"CARL");
        EXPECT_EQ(sRows("SELECT name || '|' || upper_name FROM kx_rows_upper"), "carl|CARL");
        Release(pclAccess);
    }
}

// Row-level security that lets the user add a row the user may not see: the add the server accepts
// succeeds (as a plain INSERT of psql's does), its read-back left out; an add the server refuses
// still fails, and nothing is stored.
TEST_F(NADataAccessWriteRowsServerTest, RowLevelSecurityHidesTheRowAdded) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_rls", "id serial PRIMARY KEY, owner varchar(20), qty int");
    m_clServer.Run("ALTER TABLE kx_rows_rls ENABLE ROW LEVEL SECURITY");
    m_clServer.Run("CREATE POLICY kx_rows_rls_add ON kx_rows_rls FOR INSERT WITH CHECK (qty >= 0)");
    m_clServer.Run("CREATE POLICY kx_rows_rls_see ON kx_rows_rls FOR SELECT USING (owner = current_user)");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_rls");
    ASSERT_NE(pclAccess, nullptr);
    ActAsNewRole(m_clServer, pclAccess, "kx_rows_rls_user",
                 {"SELECT, INSERT ON kx_rows_rls", "USAGE ON SEQUENCE kx_rows_rls_id_seq"});
    const long nPid = nBackendPid(pclAccess);
    pgsandbox::CStatementLog clLog;
    NewRecord(pclAccess);
    SetText(pclAccess, L"owner", L"someone");
    SetInt(pclAccess, L"qty", 3);
    ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    EXPECT_EQ(sRows("SELECT owner || '|' || qty FROM kx_rows_rls"), "someone|3");
    // The identifier the row took, which the refused read-back could not give.
    EXPECT_EQ(sOf(wsValue(pclAccess, L"id")), sRows("SELECT id FROM kx_rows_rls"));
    WaitLogged(pclAccess, clLog, nPid);
    const std::vector<std::string> aInserts = Sent(clLog, nPid, "INSERT INTO");
    ASSERT_EQ(aInserts.size(), 2u);
    EXPECT_NE(aInserts[0].find(" RETURNING "), std::string::npos) << aInserts[0];
    EXPECT_EQ(aInserts[1].find(" RETURNING "), std::string::npos) << aInserts[1];

    NewRecord(pclAccess);
    SetText(pclAccess, L"owner", L"someone");
    SetInt(pclAccess, L"qty", -1);
    EXPECT_EQ(bAdd(pclAccess), 0);
    EXPECT_NE(sError().find("42501"), std::string::npos) << sError();
    EXPECT_EQ(sRows("SELECT count(*) FROM kx_rows_rls"), "1");
    DropTableAndRole(m_clServer, pclAccess, "kx_rows_rls", "kx_rows_rls_user");
}

// An insert the server answers without storing the row (a trigger returning NULL, a rule doing
// nothing instead) is reported as such, naming the table.
TEST_F(NADataAccessWriteRowsServerTest, InsertKeptOutByATriggerOrARule) {
    KX_REQUIRE_PG_SERVER();
    m_clServer.Run(
        "CREATE OR REPLACE FUNCTION kx_rows_nothing() RETURNS trigger AS $$ BEGIN RETURN NULL; END $$ LANGUAGE "
        "plpgsql");
    for (const char* pszHow : {"trigger", "rule"}) {
        SCOPED_TRACE(pszHow);
        CreateTable(m_clServer, "kx_rows_kept_out", "id serial PRIMARY KEY, x int");
        if (std::string(pszHow) == "trigger")
            m_clServer.Run(
                "CREATE TRIGGER kx_rows_nothing BEFORE INSERT ON kx_rows_kept_out FOR EACH ROW EXECUTE "
                "FUNCTION kx_rows_nothing()");
        else
            m_clServer.Run("CREATE RULE kx_rows_nothing AS ON INSERT TO kx_rows_kept_out DO INSTEAD NOTHING");
        CNADataAccess* pclAccess = pclOpen(L"kx_rows_kept_out");
        ASSERT_NE(pclAccess, nullptr);
        NewRecord(pclAccess);
        SetInt(pclAccess, L"x", 1);
        EXPECT_EQ(bAdd(pclAccess), 0);
        EXPECT_EQ(m_pclError->nGetUserErrorCode(), 87u) << sError();
        EXPECT_NE(sError().find("table kx_rows_kept_out"), std::string::npos) << sError();
        EXPECT_EQ(sRows("SELECT count(*) FROM kx_rows_kept_out"), "0");
        m_pclError->Reset();
        Release(pclAccess);
    }
}

// Inside a transaction of the host's, an add that fails undoes itself alone: the writes before and
// after it are committed. A duplicate automatic identifier is repaired there too (the sequence
// stands behind rows written with their own identifiers).
TEST_F(NADataAccessWriteRowsServerTest, FailedAddInsideATransaction) {
    KX_REQUIRE_PG_SERVER();
    CreateTable(m_clServer, "kx_rows_txn", "id serial PRIMARY KEY, name varchar(10) UNIQUE, v int",
                "INSERT INTO kx_rows_txn (id, name, v) VALUES (1, 'a', 0), (2, 'b', 0), (3, 'c', 0)");
    CNADataAccess* pclAccess = pclOpen(L"kx_rows_txn");
    ASSERT_NE(pclAccess, nullptr);
    const long nPid = nBackendPid(pclAccess);
    CNAConnectionDescription* pclCnx = pclAccess->pclGetConnectionNoRef();
    pgsandbox::CStatementLog clLog;
    ASSERT_EQ(pclCnx->bTransactionBegin(m_pclError, L"T"), 1) << sError();
    CAny clId;
    clId.SetI4(1);
    ASSERT_EQ(bSeek(pclAccess, L"id", clId), 1) << sError();
    SetInt(pclAccess, L"v", 5);
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    NewRecord(pclAccess);
    SetText(pclAccess, L"name", L"d");
    ASSERT_EQ(bAdd(pclAccess), 1) << sError();
    EXPECT_EQ(wsValue(pclAccess, L"id"), L"4");
    NewRecord(pclAccess);
    SetText(pclAccess, L"name", L"b");
    EXPECT_EQ(bAdd(pclAccess), 0);
    EXPECT_EQ(m_pclError->eGetErrorType(), NA_ERRORTYPE_DUPLICATE) << sError();
    m_pclError->Reset();
    clId.SetI4(2);
    ASSERT_EQ(bSeek(pclAccess, L"id", clId), 1) << sError();
    SetInt(pclAccess, L"v", 7);
    ASSERT_EQ(bModify(pclAccess), 1) << sError();
    ASSERT_EQ(pclCnx->bTransactionCommit(m_pclError, L"T"), 1) << sError();
    EXPECT_EQ(sRows("SELECT string_agg(id || name || coalesce(v::text, '-'), ',' ORDER BY id) FROM kx_rows_txn"),
              "1a5,2b7,3c0,4d-");
    WaitLogged(pclAccess, clLog, nPid);
    const std::vector<std::string> aSent = clLog.Statements(nPid);
    EXPECT_EQ(std::count(aSent.begin(), aSent.end(), "SAVEPOINT kx_one_record"), 4);
    EXPECT_EQ(std::count(aSent.begin(), aSent.end(), "BEGIN"), 1);
}

}  // namespace
