// What the statement tests on the test run's PostgreSQL server share: a table of the test's own
// (tests run side by side on the one server), made afresh before the test and dropped after it by
// a session of the client library alone, and the statements' connection, which the driver opens
// to the server. The table's columns and first rows, its name's prefix and the connection's name
// are the test's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "pgsql/PSQLConnection.h"
#include "tests/statement/StatementFixture.h"
#include "tests/support/PgSandbox.h"
#include "tests/support/PgSession.h"
#include "tests/support/ServerTables.h"
#include "tests/support/StatementLog.h"

namespace stmttest {

class ServerStatementTest : public StatementTest {
protected:
    explicit ServerStatementTest(std::string sPrefix = "kxstmt_", std::wstring wsConnection = L"Connection=stmtserver")
        : m_sPrefix(std::move(sPrefix)), m_wsConnection(std::move(wsConnection)) {}

    void SetUp() override {
        KX_REQUIRE_PG_SERVER();
        std::string sName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::transform(sName.begin(), sName.end(), sName.begin(), [](unsigned char c) { return std::tolower(c); });
        m_sTable = m_sPrefix + sName;
        ASSERT_TRUE(m_clRows.bOpen()) << m_clRows.sError();
        const std::string sFirstRows = sRows();
        pgtest::CreateTable(m_clRows, m_sTable, sColumns(),
                            sFirstRows.empty() ? "" : "INSERT INTO " + m_sTable + " VALUES " + sFirstRows);
        if (HasFailure()) return;
        StatementTest::SetUp();
        m_bReady = true;
        ASSERT_TRUE(m_bOpened) << sError();
    }
    void TearDown() override {
        if (!m_bReady) return;
        StatementTest::TearDown();
        m_clRows.bExec("DROP TABLE IF EXISTS " + m_sTable);
    }
    bool bScripted() const override { return false; }
    CNAConnectionDescription* pclNewConnection() override {
        pgsandbox::DescribeHost(&m_clHostCnx);
        auto* pcl = new CPSQLConnection(m_wsConnection.c_str(), &m_clHostCnx);
        pcl->AddRef();
        m_bOpened = pcl->bOpen(m_pclError) != 0;
        return pcl;
    }
    void _DropConnection() override {
        if (m_pclCnx->bIsOpen()) m_pclCnx->bClose(m_pclError);
        m_pclCnx->nRelease();
    }
    // The table's columns, as CREATE TABLE lists them.
    virtual std::string sColumns() const { return pgtest::pstShape("idnom")->pszColumns; }
    // The rows the table starts with, as INSERT's VALUES lists them ("": none).
    virtual std::string sRows() const { return ""; }
    // The fixture's table of an id and a name, under the test's table's name.
    CNADataSourceDescription* pclDescription(bool bServer) override {
        CNADataSourceDescription* pcl = StatementTest::pclDescription(bServer);
        pcl->SetLogicalName(wsTable().c_str());
        pcl->SetDBName(wsTable().c_str());
        return pcl;
    }
    std::wstring wsTable() const { return std::wstring(m_sTable.begin(), m_sTable.end()); }

    // Rows of ids 1 to n, named "r" and the id.
    void Fill(int n) { m_clRows.Run(pgtest::sFilled(pgtest::pstShape("idnom")->pszFill, m_sTable, n)); }
    // The SELECTs of the test's table the server received since the log's mark.
    std::vector<std::string> Selects(const pgsandbox::CStatementLog& clLog) const {
        std::vector<std::string> a;
        for (const std::string& s : clLog.Statements())
            if (s.rfind("SELECT", 0) == 0 && s.find(m_sTable) != std::string::npos) a.push_back(s);
        return a;
    }
    // Reads in the direction and answers the id landed on ("" when out of the file).
    std::string sRead(CTestStatement* pcl, eNA_PARSEDIRECTION eDirection) {
        if (!pcl->bFetch(eDirection, 1, 1)) return "failed: " + sError();
        int bOut = 1;
        pcl->HEndehors(&bOut);
        return bOut ? "" : sCurrentId();
    }

    pgtest::CPgSession m_clRows;
    std::string m_sTable;
    bool m_bReady = false;
    bool m_bOpened = false;

private:
    const std::string m_sPrefix;
    const std::wstring m_wsConnection;
};

}  // namespace stmttest
