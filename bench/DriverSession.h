// The driver library loaded as kxhost loads it, with one table opened through it: what the
// benchmarks that browse and seek through the driver share. Every item of a record is read into a
// variant, as the host reads its items into its variables.
#pragma once

#include <errno.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "native/model/NAYFRecord.h"
#include "tools/kxhost/DriverHost.h"
#include "variant/Any.h"

class CDriverSession {
public:
    // The connection's options ("KX Cache Size=100", ...) and the table; a failure ends the program
    // (status 2), its reason written under the program's name.
    CDriverSession(const std::vector<std::string>& asOptions, const std::string& sTable) {
        std::string sError;
        if (!m_clHost.bLoad(KX_DRIVER_LIBRARY, &sError) || !m_clHost.bSetConnection("", asOptions, &sError))
            s_Fail(sError);
        std::wstring wsError;
        const std::wstring wsTable(sTable.begin(), sTable.end());
        m_pstTable = m_clHost.pstTable(wsTable.c_str(), &wsError);
        if (m_pstTable == nullptr) s_Fail(g_sToUtf8(wsError));
    }
    CDriverSession(const CDriverSession&) = delete;
    CDriverSession& operator=(const CDriverSession&) = delete;

    std::string sError() { return g_sToUtf8(m_clHost.wsTableError(m_pstTable)); }
    INATable* piTable() const { return m_pstTable->piTable; }
    INAContext* piContext() const { return CDriverHost::s_piGetContext(m_pstTable); }

    // Every item of the current record read into a variant; false on a failure. The variants are
    // the host's variables of the items, one each, read again at every record. Apart, for a
    // profile to tell the host's reads (this, less the driver's bGetRecord and bGetBLOB in it) from
    // the driver's work (bench/count-instructions.sh).
    [[gnu::noinline]] bool bReadRecord(uint64_t* pnChecksum) {
        CNAYFRecord* pclRecord = nullptr;
        if (!piTable()->bGetRecord(piContext(), &pclRecord)) return false;
        if (m_aclValues.size() != m_pstTable->apiItems.size())
            m_aclValues = std::vector<CAny>(m_pstTable->apiItems.size());
        for (size_t n = 0; n < m_aclValues.size(); n++) {
            CAny& clValue = m_aclValues[n];
            if (!m_clHost.bReadItem(m_pstTable, pclRecord, n, &clValue)) {
                pclRecord->nRelease();
                return false;
            }
            *pnChecksum += clValue.nGetType() + (clValue.bIsNull() ? 0 : clValue.pbyGetValeur()[0]);
        }
        pclRecord->nRelease();
        return true;
    }

    // From a read in the direction eFirst on (next or previous) until nRows were read or the end;
    // the rows read, -1 on a failure.
    long nReadOn(const wchar_t* pszItem, eNA_PARSEDIRECTION eFirst, eNA_PARSEDIRECTION eOn, long nRows,
                 uint64_t* pnChecksum) {
        eNA_LOCKTYPE eLockOut{};
        long nRead = 0;
        for (eNA_PARSEDIRECTION eDirection = eFirst; nRead < nRows; eDirection = eOn) {
            if (!piTable()->bHLitxxx(piContext(), pszItem, eDirection, 1, static_cast<eNA_LOCKTYPE>(0), &eLockOut, 0))
                return -1;
            int bOut = 0;
            piTable()->bHEnDehors(piContext(), pszItem, &bOut);
            if (bOut) break;
            if (!bReadRecord(pnChecksum)) return -1;
            nRead++;
        }
        return nRead;
    }

    // The item's values of the current record, as the last bReadRecord read them.
    const std::vector<CAny>& aclValues() const { return m_aclValues; }

private:
    [[noreturn]] static void s_Fail(const std::string& s) {
        fprintf(stderr, "%s: %s\n", program_invocation_short_name, s.c_str());
        exit(2);
    }

    CDriverHost m_clHost;
    stHostTable* m_pstTable = nullptr;
    std::vector<CAny> m_aclValues;
};
