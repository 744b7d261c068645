/*
 * Opens one libpq session through the shared CLibpq table and runs texts on it. Each result
 * becomes rows of optional strings, and each failure becomes a message and SQLSTATE kept on the
 * object. Both constructors go through _Connect, which leaves m_pConn null on any failure, and
 * every query checks m_pConn before using the table.
 */
#include "support/PgClient.h"

namespace pgtest {

CPgClient::CPgClient(const std::string& sDataBase) {
    _Connect(pgsandbox::sConnInfo(sDataBase));
}

CPgClient::CPgClient(eCONNINFO, const std::string& sConnInfo) {
    _Connect(sConnInfo);
}

void CPgClient::_Connect(const std::string& sConnInfo) {
    // When libpq cannot be loaded, pclGet writes its reason into m_sError and no connection is
    // attempted.
    m_pclLibpq = CLibpq::pclGet(&m_sError);
    if (m_pclLibpq == nullptr) return;
    PGconn* pConn = m_pclLibpq->pfnConnectdb(sConnInfo.c_str());
    // A failed attempt still returns a connection object. Its message is read before PQfinish
    // frees it.
    if (pConn == nullptr || m_pclLibpq->pfnStatus(pConn) != CONNECTION_OK) {
        m_sError = "no connection: " + std::string(pConn != nullptr ? m_pclLibpq->pfnErrorMessage(pConn) : "");
        if (pConn != nullptr) m_pclLibpq->pfnFinish(pConn);
        return;
    }
    m_pConn = pConn;
    // Only errors are reported as messages, and values arrive as UTF-8 for sWide. If these
    // settings fail, the session is closed, so bOpen is false and m_sError holds the server's
    // reason.
    if (!bExec("SET client_min_messages = error; SET client_encoding = 'UTF8'")) {
        m_pclLibpq->pfnFinish(m_pConn);
        m_pConn = nullptr;
    }
}

CPgClient::~CPgClient() {
    if (m_pConn != nullptr) m_pclLibpq->pfnFinish(m_pConn);
}

bool CPgClient::bQuery(const std::string& sSQL, Rows* paRows) {
    // Cleared first, so a failure leaves no rows behind.
    if (paRows != nullptr) paRows->clear();
    if (m_pConn == nullptr) {
        if (m_sError.empty()) m_sError = "no connection";
        return false;
    }
    const CLibpq& pq = *m_pclLibpq;
    PGresult* pResult = pq.pfnExec(m_pConn, sSQL.c_str());
    // A null result is handled as a fatal error, and its message then comes from the connection.
    const ExecStatusType e = pResult != nullptr ? pq.pfnResultStatus(pResult) : PGRES_FATAL_ERROR;
    const bool bOk = e == PGRES_COMMAND_OK || e == PGRES_TUPLES_OK;
    if (!bOk) {
        m_sError = pResult != nullptr ? pq.pfnResultErrorMessage(pResult) : pq.pfnErrorMessage(m_pConn);
        const char* pszState = pResult != nullptr ? pq.pfnResultErrorField(pResult, PG_DIAG_SQLSTATE) : nullptr;
        // Error and state change only on failure; a success leaves the previous ones as they were.
        m_sState = pszState != nullptr ? pszState : "";
    } else if (e == PGRES_TUPLES_OK && paRows != nullptr) {
        for (int r = 0; r < pq.pfnNtuples(pResult); r++) {
            paRows->emplace_back();
            for (int c = 0; c < pq.pfnNfields(pResult); c++) {
                if (pq.pfnGetisnull(pResult, r, c))
                    paRows->back().push_back(std::nullopt);
                else
                    paRows->back().push_back(std::string(pq.pfnGetvalue(pResult, r, c),
                                                         static_cast<size_t>(pq.pfnGetlength(pResult, r, c))));
            }
        }
    }
    if (pResult != nullptr) pq.pfnClear(pResult);
    return bOk;
}

bool CPgClient::bColumn(const std::string& sSQL, std::vector<std::optional<std::string>>* pvValues) {
    Rows aRows;
    pvValues->clear();
    if (!bQuery(sSQL, &aRows)) return false;
    // A row without columns gives nullopt, like a NULL does. For example, SELECT 1 UNION ALL
    // SELECT NULL gives {"1", nullopt}.
    for (const Row& a : aRows) pvValues->push_back(a.empty() ? std::nullopt : a[0]);
    return true;
}

std::string CPgClient::sExplain(const std::wstring& sSQL) {
    // The wide text is sent as UTF-8. On refusal the result is the SQLSTATE and the message joined
    // by ": ".
    if (bExec("EXPLAIN " + sUTF8(sSQL))) return "";
    return m_sState + ": " + m_sError;
}

long CPgClient::nBackendPid() const {
    return m_pConn != nullptr ? m_pclLibpq->pfnBackendPID(m_pConn) : 0;
}

}  // namespace pgtest
