// CDriverHost: the host's side of one session with the driver library, as the host holds it. The
// library is loaded with dlopen and started the way the host starts it (handshake, library start,
// start notice with the host module, conversion and calculator bindings, driver object from
// piQueryInterface); everything after that goes through the driver's interfaces. The stand-in host
// plays the host's services, connection description and context.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/StandInConnectionDescription.h"
#include "host/StandInContext.h"
#include "native/driver/INADriver.h"
#include "native/driver/INAError.h"
#include "native/model/NAInterfaces.h"
#include "native/table/INATable.h"
#include "variant/Any.h"

class CNAYFRecord;

// One table the host opened: the driver's table object, its description, the host's context of
// the table (its own data id, as the host gives each file it opens) and the items the host reads,
// in the description's order, composite keys included.
struct stHostTable {
    std::wstring wsName;
    standin::CStandInContext clContext;
    INATable* piTable = nullptr;
    INADataSourceDescription* piDescription = nullptr;
    std::vector<INAItemDescription*> apiItems;
    // For each item, its place among the description's memos (-1: not a memo).
    std::vector<int> anMemo;
    // For each item, its physical place, whose NULL bit in the records the host reads itself.
    std::vector<int> anPlace;
    // For each item, its type, offset and size: where and how the host reads its value in a record.
    std::vector<eNA_ITEMTYPE> aeType;
    std::vector<int> anOffset;
    std::vector<unsigned> anSize;
    // The record as the host last read or wrote it (its image, the values of its memos by item),
    // and whether a write refused since left the table's record holding the values it set: a
    // modify then starts again from the record read, not from the refused write's values.
    std::string sReadImage;
    std::vector<CAny> aclReadMemos;
    bool bRecordHoldsRefused = false;
};

// An option of the driver's connection description that kxhost knows: its key, which the driver
// reads without regard to case, and what it does, as kxhost --help tells it.
struct stDriverOption {
    const char* pszKey;
    const char* pszHelp;
};

class CDriverHost {
public:
    CDriverHost();
    ~CDriverHost();
    CDriverHost(const CDriverHost&) = delete;
    CDriverHost& operator=(const CDriverHost&) = delete;

    // Loads and starts the library; false with the reason in *psError.
    bool bLoad(const std::string& sLibrary, std::string* psError);
    // Works on the driver object that clLoaded loaded, with a connection description, a context and
    // tables of its own, as each thread of a host works: every thread's session on the one driver.
    // The library stays loaded as long as clLoaded, which is closed last.
    void Share(const CDriverHost& clLoaded);
    // Describes the connection: a libpq connection text ("host=... port=... dbname=... user=...
    // password=..." or a postgresql:// URI, read by libpq's own parser; empty: the libpq environment
    // decides) and options of the driver ("KX Cache Size=1000", ...). False with the reason: a text
    // libpq refuses (its message), an option that is not KEY=VALUE or whose value the driver would
    // misread. Nothing is sent to the server before the first operation; call after bLoad.
    bool bSetConnection(const std::string& sConnect, const std::vector<std::string>& asOptions, std::string* psError);
    // One --option: its key and value, blanks around them trimmed; false with the reason.
    static bool s_bCheckOption(const std::string& sOption, std::string* psKey, std::string* psValue,
                               std::string* psError);
    // The options the driver reads out of the extended information, and the other items it takes
    // there; any other key goes to the client library as a parameter of its own.
    static const std::vector<stDriverOption>& s_astDriverOptions();
    // Whether an option's key is one the driver or the client library (its keywords in
    // asLibraryKeys) takes; when not, the nearest of them in *psNearest.
    static bool s_bKnownKey(const std::string& sKey, const std::vector<std::string>& asLibraryKeys,
                            std::string* psNearest);
    // The name of the host's connection: sessions that describe the same connection under one name
    // share one connection of the driver, under two names they have one each.
    void SetConnectionName(const std::wstring& wsName) { m_clConnection.m_sConnectionName = wsName; }
    // Opens the connection now; false with the driver's error text.
    bool bOpenConnection(std::wstring* pwsError);
    // Closes the tables' connection and opens it again, as the host does to go on after its server
    // session was lost (bCloseConnection, then bOpenConnection): a session lost is replaced by a new
    // one, which the tables go on with; a session that still works stays, with its transaction.
    bool bReconnect(std::wstring* pwsError);
    // A session of this host is about to be opened on the server (the tables' or an SQL-command
    // connection): from now on an interruption has something to cancel.
    void NoteSessionOpening() { m_bSessionsOpened = true; }
    // Cancels what the sessions of this host run on the server, from any thread and while the
    // driver works: a session of the client library of its own asks the server to cancel the
    // statements of the sessions that carry this host's application name. *pnRunning: how many
    // were running. False with the reason when the server could not be asked.
    bool bCancelSessions(int* pnRunning, std::string* psError);
    // Begins (1), commits (0) or rolls back (-1) a transaction on the tables' connection, nested in
    // an open one as a savepoint; false with the driver's error text.
    bool bTransaction(int nWhat, std::wstring* pwsError);
    // Rolls back every transaction this host began on the tables' connection and did not end, the
    // nested ones first; how many, and the driver's error text when a rollback failed.
    int nRollBackTransactions(std::wstring* pwsError);

    // The table of that name, described from the catalogue and opened for the host's context at
    // its first use; null with the error text.
    stHostTable* pstTable(const std::wstring& wsName, std::wstring* pwsError);

    INADriver* piGetDriver() const { return m_piDriver; }
    INAConnectionDescription* piGetConnection() { return &m_clConnection; }
    INAContext* piGetContext() { return &m_clContext; }
    static INAContext* s_piGetContext(stHostTable* pstTable) { return &pstTable->clContext; }

    // An item's value in the current record of a table, memos included; false with the error text.
    bool bReadItem(stHostTable* pstTable, CNAYFRecord* pclRecord, size_t nItem, CAny* pclValue);

    // The host's reading of an error object: message text, server code and debug line.
    static std::wstring s_wsErrorText(const INAError* piError);
    std::wstring wsDriverError() const;
    std::wstring wsTableError(stHostTable* pstTable);

    // Closes the tables and the connection, releases the driver object and stops the library.
    void Close();

private:
    // The client library's parameters of the sessions the driver opens for this host, as near as
    // the host can tell them (bCancelSessions connects with them).
    void _SetSessionParameters(const std::vector<std::string>& asOptions,
                               const std::vector<std::pair<std::string, std::string>>& aConnect,
                               const std::string& sFallbackName);

    std::string m_sLibrary;
    // Where the client library is looked for, as the driver looks for it.
    std::vector<std::string> m_asLibraries;
    std::mutex m_clSessionLock;
    std::vector<std::pair<std::string, std::string>> m_aSessionParameters;
    std::atomic<bool> m_bSessionsOpened = false;
    void* m_hLibrary = nullptr;
    INADriver* m_piDriver = nullptr;
    intptr_t (*m_pfnExecution)(uint32_t, intptr_t) = nullptr;
    standin::CStandInConnectionDescription m_clConnection;
    standin::CStandInContext m_clContext;
    std::map<std::wstring, std::unique_ptr<stHostTable>> m_mapTables;
    bool m_bConnectionOpened = false;
    // The transactions begun and not ended: the driver's rollback with none open ends nothing and
    // succeeds once one was, so it cannot tell.
    int m_nTransactionsOpen = 0;
};

// Wide and UTF-8 texts of the host program.
std::wstring g_wsFromUtf8(const std::string& s);
std::string g_sToUtf8(const std::wstring& ws);
// The character of well-formed UTF-8 at byte i of s into *pc, and its bytes; 0 for a malformed one.
size_t g_nUtf8Char(std::string_view s, size_t i, wchar_t* pc);
// The byte at which s stops being well-formed UTF-8; std::string_view::npos when it is all well-formed.
size_t g_nMalformedUtf8(std::string_view s);
// Appends the UTF-8 of n wide characters to *ps; false, and nothing appended, when one of them is
// no Unicode character (a surrogate, a value past U+10FFFF).
bool g_bAppendUtf8(const wchar_t* psz, size_t n, std::string* ps);
