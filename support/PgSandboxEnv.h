// The throwaway PostgreSQL server of the test run (scripts/pg-sandbox.sh, started by
// scripts/test.sh) as the tests and benchmarks see it: whether it is there and its libpq settings,
// read from the environment. The tests' way of failing or skipping without it is in
// tests/support/PgSandbox.h.
#pragma once

#include <string>

namespace standin {
class CStandInConnectionDescription;
}

namespace pgsandbox {

// The environment variable's value ("" when it is not set).
std::string sEnv(const char* pszName);
std::wstring wsEnv(const char* pszName);

bool bUnderCI();

// True when the sandbox's settings are in the environment and its port accepts a connection;
// otherwise false with the reason.
bool bServerAvailable(std::string* psReason);

// The libpq connection text of the sandbox ("host=... port=... user=... dbname=..."), to its
// database or to the one named.
std::string sConnInfo(const std::string& sDataBase = "");

// The driver's extended connection information that reaches the sandbox's database (or the one
// named): its port (or the one given) and database, followed by the options given.
std::wstring wsExtendedInfo(const std::wstring& wsOptions = L"", const std::string& sDataBase = "",
                            const std::wstring& wsPort = L"");

// A host's connection description (the emulated host's) that reaches the sandbox: its server and
// user, and the extended information wsExtendedInfo gives for the same arguments. The connection's
// name and everything else are the caller's.
void DescribeHost(standin::CStandInConnectionDescription* pclHost, const std::wstring& wsOptions = L"",
                  const std::string& sDataBase = "", const std::wstring& wsPort = L"");

}  // namespace pgsandbox
