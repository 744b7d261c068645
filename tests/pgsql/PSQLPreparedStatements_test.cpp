// CPSQLPreparedStatements without a server: which texts end what a transaction block holds.
#include "pgsql/PSQLPreparedStatements.h"

#include <gtest/gtest.h>

namespace {

// A text that may open a block (BEGIN, START TRANSACTION, COMMIT AND CHAIN), roll back to a
// savepoint, which frees the tables the block's statements took since, or change a table on the
// session itself starts a new count; any other leaves it, a word inside another one included.
TEST(PSQLPreparedStatementsTest, BlocksEndWithTheTextsThatFreeTheirTables) {
    struct stCase {
        const char* pszSQL;
        bool bNewBlock;
    };
    const stCase tabCases[] = {
        {"BEGIN", true},
        {"begin isolation level serializable", true},
        {"START TRANSACTION", true},
        {"ROLLBACK TO SAVEPOINT kx_level1; RELEASE SAVEPOINT kx_level1", true},
        {"rollback", true},
        {"SAVEPOINT kx_one_record", false},
        {"RELEASE SAVEPOINT kx_one_record", false},
        {"COMMIT", false},
        {"COMMIT AND CHAIN", true},
        {"end and chain", true},
        {"ALTER TABLE t ALTER COLUMN v TYPE bigint", true},
        {"create or replace view w as select 1", true},
        {"DROP TABLE t; CREATE TABLE t (v text)", true},
        {"PREPARE TRANSACTION 'kx1'", false},
        {"UPDATE t SET chained = 1, altered = 2, created = 3, dropped = 4", false},
        {"UPDATE t SET begun = 1, started = 2, rollbacks = 3", false},
        {"SELECT 1", false},
        {"", false},
    };
    CPSQLPreparedStatements cl;
    for (const stCase& st : tabCases) {
        SCOPED_TRACE(st.pszSQL);
        const uint64_t nBefore = cl.nGetBlock();
        cl.NoteText(st.pszSQL);
        EXPECT_EQ(cl.nGetBlock() != nBefore, st.bNewBlock);
    }
    const uint64_t nBefore = cl.nGetBlock();
    cl.NoteText(nullptr);
    EXPECT_EQ(cl.nGetBlock(), nBefore);
}

}  // namespace
