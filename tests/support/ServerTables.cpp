#include "tests/support/ServerTables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/PgSandbox.h"

namespace pgtest {

namespace {

const stShape kShapes[] = {
    // A key and an int and a text that both repeat their order differently from the key's: id 1 to
    // n, v = id % 7, s = 'r' || id.
    {"keyed", "id integer PRIMARY KEY, v integer, s varchar(20)",
     "INSERT INTO {t} SELECT i, i % 7, 'r' || i FROM generate_series(1, {n}) AS i"},
    // Keys with gaps: id = 3 * i, name 'n' || i, qty = i % 9 (many rows to a quantity).
    {"named", "id integer PRIMARY KEY, name varchar(20), qty integer",
     "INSERT INTO {t} SELECT i * 3, 'n' || i, i % 9 FROM generate_series(1, {n}) AS i"},
    // No key; twins, all-NULL rows among them: 1|x|p, 2|y|q twice, 3|z|r twice, three rows of NULL.
    {"twins", "a int, b varchar(10), c varchar(10)",
     "INSERT INTO {t} VALUES (1, 'x', 'p'), (2, 'y', 'q'), (2, 'y', 'q'), (3, 'z', 'r'), (3, 'z', 'r'), "
     "(NULL, NULL, NULL), (NULL, NULL, NULL), (NULL, NULL, NULL)"},
    // An id and a short name, the statements' table: 'r' || id for ids 1 to n.
    {"idnom", "id integer PRIMARY KEY, nom varchar(10)",
     "INSERT INTO {t} SELECT g, 'r' || g FROM generate_series(1, {n}) g"},
    // A key of two columns, three rows to a first part: for i from 0 to n - 1, a = i / 3, b = i % 3,
    // v = 'r' || i.
    {"composite", "a integer, b integer, v varchar(20), PRIMARY KEY (a, b)",
     "INSERT INTO {t} SELECT i / 3, i % 3, 'r' || i FROM generate_series(0, {n} - 1) AS i"},
};

std::string sReplaced(std::string s, const std::string& sWhat, const std::string& sWith) {
    for (size_t n = s.find(sWhat); n != std::string::npos; n = s.find(sWhat, n + sWith.size()))
        s.replace(n, sWhat.size(), sWith);
    return s;
}

}  // namespace

const stShape* pstShape(const std::string& sShape) {
    for (const stShape& st : kShapes)
        if (sShape == st.pszName) return &st;
    ADD_FAILURE() << "no table shape named " << sShape;
    return nullptr;
}

std::string sFilled(std::string sText, const std::string& sTable, int nRows) {
    if (sText.find("{n}") != std::string::npos && nRows <= 0) ADD_FAILURE() << "no number of rows for " << sText;
    return sReplaced(sReplaced(std::move(sText), "{t}", sTable), "{n}", std::to_string(nRows));
}

void CreateTable(CPgSession& clServer, const std::string& sName, const std::string& sColumns,
                 const std::string& sFill) {
    clServer.Run("DROP TABLE IF EXISTS " + sName + " CASCADE");
    clServer.Run("CREATE TABLE " + sName + " (" + sColumns + ")");
    if (!sFill.empty()) clServer.Run(sFill);
}

void CreateShape(CPgSession& clServer, const std::string& sShape, const std::string& sName, int nRows) {
    const stShape* pst = pstShape(sShape);
    if (pst == nullptr) return;
    CreateTable(clServer, sName, pst->pszColumns, sFilled(pst->pszFill, sName, nRows));
}

void UnderLock(const std::string& sKey, const std::function<void(CPgSession&)>& fnMake) {
    std::string sReason;
    if (!pgsandbox::bServerAvailable(&sReason)) return;
    CPgSession clServer;
    if (!clServer.bOpen()) {
        ADD_FAILURE() << clServer.sError();
        return;
    }
    // The key as a text: two callers' keys cannot meet as two numbers chosen by hand could.
    const std::string sLock = "hashtext('kx-shared:" + sReplaced(sKey, "'", "''") + "')";
    clServer.Run("SELECT pg_advisory_lock(" + sLock + ")");
    fnMake(clServer);
    clServer.Run("SELECT pg_advisory_unlock(" + sLock + ")");
}

void SharedTable(const std::string& sName, const std::string& sColumns, const std::string& sFill) {
    UnderLock(sName, [&](CPgSession& clServer) {
        if (clServer.sValue("SELECT count(*) FROM pg_class WHERE relname = '" + sName + "'") != "0") return;
        clServer.Run("CREATE TABLE " + sName + " (" + sColumns + ")");
        if (!sFill.empty()) clServer.Run(sFilled(sFill, sName));
    });
}

std::string sSharedShape(const std::string& sShape, int nRows) {
    const stShape* pst = pstShape(sShape);
    if (pst == nullptr) return std::string();
    const std::string sFill = pst->pszFill;
    const std::string sName =
        "kx_shape_" + sShape + (sFill.find("{n}") != std::string::npos ? "_" + std::to_string(nRows) : "");
    SharedTable(sName, pst->pszColumns, sReplaced(sFill, "{n}", std::to_string(nRows)));
    return sName;
}

COwnTables::COwnTables(const std::string& sPrefix) : m_sPrefix(sPrefix + std::to_string(getpid()) + "_") {}

CPgSession& COwnTables::Server() {
    if (m_pclServer == nullptr) {
        m_pclServer = std::make_unique<CPgSession>();
        m_pclServer->Run("SET client_min_messages TO warning");
    }
    return *m_pclServer;
}

std::string COwnTables::sCreate(const std::string& sName, const std::string& sColumns, const std::string& sFill) {
    const std::string s = m_sPrefix + sName;
    CreateTable(Server(), s, sColumns, sFill);
    m_asTables.push_back(s);
    return s;
}

void COwnTables::DropAll() {
    for (const std::string& s : m_asTables) Server().Run("DROP TABLE IF EXISTS " + s + " CASCADE");
    m_asTables.clear();
}

}  // namespace pgtest
