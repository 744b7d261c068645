// What the internal-query and automatic-identifier tests on the test server share: the process's
// PostgreSQL driver object, an open connection of the driver to the sandbox, an error object, a
// second session of the system's client library for the fixtures, and tables of this process
// (dropped at the end).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "native/driver/NAConnectionDescription.h"
#include "native/driver/NAError.h"
#include "pgsql/PSQLDriver.h"
#include "support/ServerDriver.h"
#include "tests/host/StandInConnectionDescription.h"
#include "tests/host/StandInHost.h"
#include "tests/host/StandInVM.h"
#include "tests/host/TestSupport.h"
#include "tests/support/PgSandbox.h"
#include "tests/support/PgSession.h"
#include "tests/support/ServerDriverTest.h"
#include "tests/support/ServerTables.h"
#include "variant/VQCalc.h"
#include "variant/VQConv.h"

namespace internaltest {

inline std::wstring wsOf(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}
inline std::wstring wsOf(const wchar_t* psz) {
    return psz != nullptr ? std::wstring(psz) : std::wstring();
}
inline std::string sNarrow(const std::wstring& ws) {
    std::string s;
    for (wchar_t c : ws) s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

class InternalServerTest : public pgtest::ServerDriverTest {
protected:
    InternalServerTest() : ServerDriverTest(true) {}
    void SetUp() override {
        KX_REQUIRE_PG_SERVER();
        ServerDriverTest::SetUp();
        m_pclHostCnx = m_clServerDriver.pclHost(L"INTERNALCNX", L"");
        m_pclCnx = m_clServerDriver.pclConnection(m_pclHostCnx);
        ASSERT_NE(m_pclCnx, nullptr);
        ASSERT_EQ(m_pclCnx->bOpen(m_pclError), 1) << sError();
    }
    void TearDown() override {
        if (m_pclDriver == nullptr) return;
        m_clServerDriver.Stop();
        m_clTables.DropAll();
        ServerDriverTest::TearDown();
    }

    pgtest::CPgSession& server() { return m_clTables.Server(); }
    // A table of this process, made anew from the column list and dropped at the end.
    std::string sTable(const std::string& sName, const std::string& sColumns) {
        return m_clTables.sCreate(sName, sColumns);
    }

    standin::CStandInConnectionDescription* m_pclHostCnx = nullptr;
    CNAConnectionDescription* m_pclCnx = nullptr;
    pgtest::COwnTables m_clTables{"kxint_"};
    const std::string m_sPrefix = m_clTables.sPrefix();
};

}  // namespace internaltest
