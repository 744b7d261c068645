// Server tests that compare a browse with the road on which every block is a SELECT of its own and
// waits for the server: the road a client library without the asynchronous calls takes, which
// neither sends blocks ahead nor reads a browse from a cursor.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "native/driver/NAFunctionTable.h"
#include "pgsql/PSQLPrefetch.h"
#include "pgsql/PSQLStatementSQL.h"
#include "tests/table/NADataAccessSeekFixture.h"

namespace seektest {

// The client library's asynchronous calls taken away while the object lives. Taken after an open,
// which binds the library's functions.
class CBlockSelectRoad {
public:
    CBlockSelectRoad() : m_pfnSend(__PQsendQuery) { __PQsendQuery = &DefaultError_PQsendQuery; }
    ~CBlockSelectRoad() { __PQsendQuery = m_pfnSend; }
    CBlockSelectRoad(const CBlockSelectRoad&) = delete;
    CBlockSelectRoad& operator=(const CBlockSelectRoad&) = delete;

private:
    decltype(__PQsendQuery) m_pfnSend;
};

// A test over a table of its own (the prefix and the process's id), dropped at the end.
class BrowseRoadTest : public SeekServerTest {
protected:
    explicit BrowseRoadTest(const char* pszTablePrefix) : m_sTablePrefix(pszTablePrefix) {}
    // The tests count the cursors declared: none is declared again for its age under them, however
    // slow the machine; the one test of that sets the life back.
    void SetUp() override {
        SeekServerTest::SetUp();
        m_sTable = m_sTablePrefix + std::to_string(getpid());
        CPSQLStatementSQL::s_dCursorLifeFloor = std::chrono::hours(24);
    }
    void TearDown() override {
        CPSQLStatementSQL::s_dCursorLifeFloor = CPSQLStatementSQL::CURSOR_LIFE_FLOOR;
        RestoreAsynchronousCalls();
        SeekServerTest::TearDown();
        std::string sReason;
        if (pgsandbox::bServerAvailable(&sReason)) m_clServer.Run("DROP TABLE IF EXISTS " + m_sTable);
    }

    void WithoutAsynchronousCalls() { m_oBlockSelectRoad.emplace(); }
    void RestoreAsynchronousCalls() { m_oBlockSelectRoad.reset(); }

    // After WaitLogged: the statements of the access's session since clLog was opened, without the
    // marker; the access is then released and the asynchronous calls given back.
    std::vector<std::string> StatementsThenRelease(CNADataAccess* pclAccess, const pgsandbox::CStatementLog& clLog,
                                                   long nPid) {
        std::vector<std::string> aStatements = clLog.Statements(nPid);
        if (!aStatements.empty()) aStatements.pop_back();  // the marker of WaitLogged
        Release(pclAccess);
        RestoreAsynchronousCalls();
        return aStatements;
    }

    // The cursors the statements declared, each with whether a CLOSE of it followed: alone, or in
    // the text that declares the browse's next cursor (its renewal). A renewal the server refused
    // declared nothing: the driver then closes the cursor it was to close alone.
    static std::vector<std::pair<std::string, bool>> Cursors(const std::vector<std::string>& aStatements) {
        static const std::regex s_clDeclare("(^|; )DECLARE (kx_browse_[0-9a-f_]+) ");
        static const std::regex s_clClose("^CLOSE (kx_browse_[0-9a-f_]+)(;|$)");
        std::vector<std::pair<std::string, bool>> a;
        std::map<std::string, std::string> mapRenewedBy;
        for (const std::string& s : aStatements) {
            std::smatch mClose, mDeclare;
            const bool bDeclare = std::regex_search(s, mDeclare, s_clDeclare);
            if (std::regex_search(s, mClose, s_clClose)) {
                const std::string sClosed = mClose[1].str();
                const auto it = mapRenewedBy.find(sClosed);
                if (!bDeclare && it != mapRenewedBy.end()) {
                    a.erase(std::remove_if(a.begin(), a.end(), [&](const auto& st) { return st.first == it->second; }),
                            a.end());
                    mapRenewedBy.erase(it);
                }
                for (auto& st : a)
                    if (st.first == sClosed) st.second = true;
                if (bDeclare) mapRenewedBy[sClosed] = mDeclare[2].str();
            }
            if (bDeclare) a.emplace_back(mDeclare[2].str(), false);
        }
        return a;
    }

    std::string m_sTable;
    pgtest::CPgSession m_clServer;

private:
    std::string m_sTablePrefix;
    std::optional<CBlockSelectRoad> m_oBlockSelectRoad;
};

}  // namespace seektest
