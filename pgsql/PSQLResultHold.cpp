// A PostgreSQL result held for the values that read its texts later.
#include "pgsql/PSQLResultHold.h"

#include "native/driver/NAFunctionTable.h"
#include "pgsql/PSQLGuard.h"
#include "pgsql/PSQLStatementSQL.h"

namespace {

// The statement's own site of a result's release: this is the same release, made later.
constexpr unsigned SITE_HOLD_CLEAR = 4;

}  // namespace

CPSQLResultHold::~CPSQLResultHold() {
    // Whoever lets the last reference go reports nowhere: the result only goes.
    g_bPSQLCall(nullptr, PSQL_FILE_STATEMENT, SITE_HOLD_CLEAR, [&] { __PQclear(m_pResult); });
}
