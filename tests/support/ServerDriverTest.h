// What every test of the driver object over the test server starts from: the stand-in host
// installed afresh (its virtual machine's conversions bound as the host binds them, and its
// operators too for a fixture that compares values), and the process's PostgreSQL driver object
// with the error object its accesses share; given back at the end.
#pragma once

#include <gtest/gtest.h>

#include "native/driver/NAError.h"
#include "pgsql/PSQLDriver.h"
#include "support/ServerDriver.h"
#include "tests/host/StandInHost.h"
#include "tests/host/StandInVM.h"
#include "tests/host/TestSupport.h"
#include "variant/VQCalc.h"
#include "variant/VQConv.h"

namespace pgtest {

class ServerDriverTest : public testing::Test {
protected:
    // With bOperators, the host's operators are bound as well (rows told apart by their values).
    explicit ServerDriverTest(bool bOperators = false) : m_bOperators(bOperators) {}

    void SetUp() override {
        KXInstallStandInHost();
        standin::ResetVM();
        CVQConv::s_Reset();
        ASSERT_EQ(bInitVQConvFromVM(standin::hGetModule(), 2, 2), 1);
        if (m_bOperators) {
            ASSERT_EQ(bInitVQCalcFromVM(standin::hGetModule(), 2, 2), 1);
        }
        m_clServerDriver.Start();
        m_pclDriver = m_clServerDriver.pclDriver();
        m_pclError = m_clServerDriver.pclError();
    }
    void TearDown() override {
        m_clServerDriver.Stop();
        CVQConv::s_Reset();
        if (m_bOperators) CVQCalc::s_Reset();
    }

    std::string sError() const { return m_clServerDriver.sError(); }

    pgtest::CServerDriver m_clServerDriver;
    CPSQLDriver* m_pclDriver = nullptr;  // the server driver's
    CNAError* m_pclError = nullptr;

private:
    const bool m_bOperators;
};

}  // namespace pgtest
