// CHostScript: runs the host program's script, one operation a line, each through the driver's
// interfaces as the host calls them, printing what it gives back as rows ("|" between fields,
// NULL as an empty field, the items' names first). The operations and the script's rules are
// listed by s_pszHelp (kxhost --help).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/kxhost/DriverHost.h"

class CAny;
class INADriverSQL;

class CHostScript {
public:
    explicit CHostScript(CDriverHost* pclHost) : m_pclHost(pclHost) {}
    // How NULL is printed (psql's \pset null): the empty text by default.
    void SetNullText(const std::wstring& wsNull) { m_wsNull = wsNull; }
    ~CHostScript();
    CHostScript(const CHostScript&) = delete;
    CHostScript& operator=(const CHostScript&) = delete;

    // Runs one line; false when it failed and was not expected to. An error printed is preceded by
    // sWhere and ": " when sWhere is given (the script's file and line, "demo.kx:4"). The line is
    // taken over: one of many megabytes goes once its words are taken, before the driver writes.
    bool bRunLine(std::string sLine, const std::string& sWhere = std::string());
    // The operations and the script's rules, as kxhost --help prints them.
    static const char* s_pszHelp();

    // Takes the lines the scripts print (bError false) and their errors (bError true) in place of
    // standard output and standard error; an empty function gives them back.
    static void s_SetOutput(std::function<void(const std::wstring& wsLine, bool bError)> fnOutput);

private:
    struct stFailure {
        std::wstring wsError;
    };
    // Each operation: true on success, false with the error in m_wsError.
    bool _bRun(std::vector<std::wstring>* pasWords, const std::vector<bool>& abQuoted, const std::wstring& wsRest);
    bool _bDescribe(stHostTable* pst);
    bool _bRead(stHostTable* pst, const std::wstring& wsItem, int eDirection, long nCount);
    bool _bSeek(stHostTable* pst, const std::wstring& wsItem, const std::vector<std::wstring>& asValues,
                const std::vector<bool>& abQuoted, int bGeneric);
    bool _bFilter(stHostTable* pst, const std::wstring& wsItem, const std::wstring& wsLow, const std::wstring& wsHigh);
    bool _bCount(stHostTable* pst);
    bool _bSavePosition(stHostTable* pst, const std::wstring& wsItem, const std::wstring& wsName);
    bool _bReturnPosition(stHostTable* pst, const std::wstring& wsName);
    // ITEM=VALUE assignments in UTF-8, taken over (a memo's text goes once it is in its value).
    bool _bWrite(stHostTable* pst, std::vector<std::string>* pasAssignments, const std::vector<bool>& abQuoted,
                 bool bAdd);
    // A line of many megabytes (a large value written) split into words as it stands, in UTF-8: made
    // wide whole, it would be held at four times its size, twice over. 1 or 0 as bRunLine answers;
    // -1 for a line that takes the common road (not a write, or not well-formed UTF-8).
    int _nRunLongLine(std::string* psLine, const std::string& sWhere);
    // The end of a line run: the failure, expected or not, printed; bRunLine's answer.
    bool _bLineEnded(bool bOk, bool bExpectFailure, const std::string& sWhere);
    static constexpr size_t LONG_LINE = 64 * 1024;
    bool _bSQL(const std::wstring& wsText);
    // Closes the tables' and the SQL-command connections and opens the tables' again.
    bool _bReconnect();

    // The item of that name, or null with the error.
    INAItemDescription* _piItem(stHostTable* pst, const std::wstring& wsItem, size_t* pnIndex = nullptr);
    // The variant type of an item's values, as the current record holds them.
    unsigned short _nItemType(stHostTable* pst, size_t nItem);
    static unsigned short s_nItemType(const INAItemDescription* piItem);
    // The value a new record starts with for the item: its default when it is a constant (not
    // NULL), else null.
    static const CAny* s_pclConstantDefault(const INAItemDescription* piItem);
    // A script's value for an item (bNull: the unquoted NULL); false with the item and value named.
    bool _bValue(const INAItemDescription* piItem, std::wstring_view wsText, bool bNull, CAny* pclValue);
    // The same of a script's value in UTF-8: bytes and large texts made without a wide copy.
    bool _bValueUtf8(const INAItemDescription* piItem, std::string_view sText, bool bNull, CAny* pclValue);
    // The error of a value that does not convert to its item: the item, its type, the value, why.
    bool _bRefused(const INAItemDescription* piItem, std::wstring_view wsText, const std::wstring& wsReason);
    // The value of a composite key from a value per component (the first ones only for a partial
    // key): the components' record images one after the other, as the host passes it.
    // The bytes a memo text takes in the value of a composite key: its 8-bit characters or UTF-16
    // units, cut to or filled with zeros up to the room the key gives it.
    static std::string s_sComposedKeyMemoText(const CAny& clValue, bool bUnicode, unsigned nBytes);
    bool _bCompositeValue(stHostTable* pst, INAItemDescription* piItem, const std::vector<std::wstring>& asValues,
                          const std::vector<bool>& abQuoted, CAny* pclValue);
    // A value of item I for a seek or filter: composite keys from their components.
    bool _bSearchValue(stHostTable* pst, INAItemDescription* piItem, const std::vector<std::wstring>& asValues,
                       const std::vector<bool>& abQuoted, CAny* pclValue);
    void _PrintHeader(stHostTable* pst);
    bool _bPrintCurrentRecord(stHostTable* pst);
    bool _bTableFailed(stHostTable* pst);

    CDriverHost* m_pclHost;
    INADriverSQL* m_piSQL = nullptr;
    int m_nSQLConnection = 0;
    std::wstring m_wsError;
    std::wstring m_wsNull;
    // The positions saved by name, for each table: the table's number of each.
    std::map<std::pair<std::wstring, std::wstring>, int> m_mapPositions;
};

// Splits a line into words: blanks separate, '...' quotes ('' inside is one quote), and a word
// I='...' keeps its quoted value. The text after the first word is kept in *pwsRest; whether each
// word had quotes in *pabQuoted (may be null). False when a quote is not closed, with the error in
// *pwsError.
bool g_bSplitWords(const std::wstring& wsLine, std::vector<std::wstring>* pasWords, std::wstring* pwsRest,
                   std::vector<bool>* pabQuoted, std::wstring* pwsError);
// The same words of a line of well-formed UTF-8, in UTF-8.
bool g_bSplitWordsUtf8(std::string_view sLine, std::vector<std::string>* pasWords, std::vector<bool>* pabQuoted,
                       std::wstring* pwsError);
