// What the test server received, read from its statement log (KX_PG_STATEMENT_LOG): the statements
// from the moment the object was made (or Mark was last called), in order, each whole (a statement
// written over several lines comes back as one text with its line breaks). Tests run side by side
// on the one server: pass the backend's process id (SELECT pg_backend_pid() on the connection) to
// see only what one connection sent. A block the driver sent ahead counts where it was sent: a
// mark waits until the server has logged what the process sent before it, and so does a read.
//
// A statement prepared on the server is logged at each run as its text with placeholders and the
// values given: it comes back as the text those values make, each value written where its
// placeholder stands as the driver writes a literal (a number cast to its own type bare, any other
// value quoted, with its backslashes doubled in the escape form when SetBackslashEscapes says the
// server reads them as escapes), so that a SELECT reads the same whichever way it was sent.
// Executions() tells which ones were runs of a prepared statement.
#pragma once

#include <string>
#include <vector>

namespace pgsandbox {

class CStatementLog {
public:
    CStatementLog();

    void Mark();
    std::vector<std::string> Statements(long nBackendPid = 0) const;
    // The same statements, each with the name of the prepared statement it ran ("" for a text).
    struct stStatement {
        std::string sText;
        std::string sPrepared;
    };
    std::vector<stStatement> Executions(long nBackendPid = 0) const;
    // The server reads backslashes in plain quoted texts as escapes (standard_conforming_strings
    // off): a value with a backslash is written in the escape form.
    void SetBackslashEscapes(bool b) { m_bBackslashEscapes = b; }
    // The text a prepared statement's run stands for: sText with the values of sParameters (the
    // server's "parameters: $1 = '...', ..." detail) in place of its placeholders.
    static std::string s_sWithValues(const std::string& sText, const std::string& sParameters, bool bBackslashEscapes);

private:
    struct stMessage {
        long nPid;
        std::string sKind;  // LOG, ERROR, STATEMENT...
        std::string sText;  // with its further lines
    };

    // Until the server has logged every statement the driver sent ahead in this process.
    void WaitStatementsSentAhead() const;
    std::vector<stMessage> _Messages() const;
    size_t nSize() const;
    std::string sReadFromStart() const;  // what was logged after the mark

    std::string m_sPath;
    size_t m_nStart = 0;
    bool m_bBackslashEscapes = false;
};

}  // namespace pgsandbox
