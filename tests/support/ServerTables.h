// The tables the server tests read and write, made the same way by every fixture.
//
// Two kinds. A table of the test's own (CreateTable, CreateShape): made afresh under the test's
// name, dropped first, written to at will. A table the whole run shares (SharedTable, SharedShape):
// each test runs in a process of its own, side by side with the others (ctest), so the first process
// that asks for it makes it, under an advisory lock of its name, and every later one, of this
// program or the next, finds it there; it is never written to, and goes with the sandbox.
//
// The common shapes (kShapes in ServerTables.cpp) are asked for by name: in the texts of a shape
// {t} stands for the table's name and {n} for the rows asked for.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/PgSession.h"

namespace pgtest {

struct stShape {
    const char* pszName;
    // As CREATE TABLE lists them.
    const char* pszColumns;
    // Run after CREATE TABLE (rows, indexes; several statements may follow one another); "" for none.
    const char* pszFill;
};

// The shape of that name; null (with a test failure) when there is none.
const stShape* pstShape(const std::string& sShape);

// The text with {t} and {n} replaced by the table's name and the number of rows.
std::string sFilled(std::string sText, const std::string& sTable, int nRows = 0);

// Makes the table afresh (dropped first, with what depends on it), then runs sFill ("": none).
void CreateTable(CPgSession& clServer, const std::string& sName, const std::string& sColumns,
                 const std::string& sFill = "");
// A table of the test's own of the shape, with nRows rows where the shape takes a number.
void CreateShape(CPgSession& clServer, const std::string& sShape, const std::string& sName, int nRows = 0);

// Runs fnMake on a session of its own holding the run's advisory lock of sKey: what the processes of
// a run make once (types, databases, roles) is made by one of them while the others wait. Nothing
// without a server (the test then fails or is skipped as KX_REQUIRE_PG_SERVER tells).
void UnderLock(const std::string& sKey, const std::function<void(CPgSession&)>& fnMake);
// The table of the run: made with its columns and sFill ({t}: its name) unless the server has a
// relation of that name already.
void SharedTable(const std::string& sName, const std::string& sColumns, const std::string& sFill = "");
// The run's table of the shape (kx_shape_<shape>, with _<n> where the shape takes a number of rows),
// made once; its name.
std::string sSharedShape(const std::string& sShape, int nRows = 0);

// The tables of one test, named with its prefix and the process's id (tests run side by side on the
// one server), each made afresh and dropped at the latest when the object goes, by a session of
// their own opened on first use (once the server is known to be there), which says only warnings.
class COwnTables {
public:
    explicit COwnTables(const std::string& sPrefix);
    ~COwnTables() { DropAll(); }
    COwnTables(const COwnTables&) = delete;
    COwnTables& operator=(const COwnTables&) = delete;

    // The prefix of the names, the process's id and an underscore after it.
    const std::string& sPrefix() const { return m_sPrefix; }
    CPgSession& Server();
    // Makes the table <prefix><name> (see CreateTable); its name.
    std::string sCreate(const std::string& sName, const std::string& sColumns, const std::string& sFill = "");
    // Drops the tables made so far (with what depends on them).
    void DropAll();

private:
    const std::string m_sPrefix;
    std::vector<std::string> m_asTables;
    std::unique_ptr<CPgSession> m_pclServer;
};

}  // namespace pgtest
