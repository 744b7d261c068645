// kxhost: runs a script of table operations through the driver library, loaded and driven as the
// host drives it. The operations come from the command line (separated by ";") or from files;
// kxhost --help lists them with the options.
//
// The exit status is 0 when every operation succeeded (or failed as its "!" said), 1 after the
// first failure, 2 for a wrong command line, a connection text or option refused, or a library
// that cannot be started.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/kxhost/DriverHost.h"
#include "tools/kxhost/HostScript.h"

namespace {

const char s_szUsage[] =
    "usage: kxhost [--connect CONNINFO] [--option \"KEY=VALUE\"]... [--null TEXT] [--driver LIB]\n"
    "              (-f FILE | OPERATIONS)...\n";

void Help() {
    fputs(s_szUsage, stdout);
    fputs(
        "Runs table operations through the driver library, loaded and driven as the host drives it.\n"
        "\n"
        "  OPERATIONS           operations separated by \";\", e.g. \"first t id; next t id 3; count t\"\n"
        "  -f FILE              the operations of FILE, one a line (\"-f -\": standard input); an error\n"
        "                       printed names the file and the line (FILE:4:)\n"
        "  --connect CONNINFO   the server, as libpq reads it: \"host=... port=... dbname=... user=...\n"
        "                       password=...\" or a postgresql:// URI; what it leaves out comes from the\n"
        "                       libpq environment (PGHOST, PGPORT, PGUSER, PGDATABASE, PGPASSWORD)\n"
        "  --option \"KEY=VALUE\" an option of the driver, e.g. \"KX Cache Size=1000\" (repeatable)\n"
        "  --null TEXT          how NULL values are printed (empty by default; psql's \\pset null)\n"
        "  --driver LIB         the driver library (default: the one built with kxhost, or\n"
        "                       KX_DRIVER_LIBRARY)\n"
        "  -h, --help           this help\n"
        "\n",
        stdout);
    fputs(CHostScript::s_pszHelp(), stdout);
    fputs(
        "\nExit status: 0 when every operation succeeded, 1 after the first failure, 2 for a wrong\n"
        "command line, a connection text or option refused, or a library that cannot be started.\n",
        stdout);
}

int CommandLineError(const std::string& sError) {
    fprintf(stderr, "kxhost: %s\n%s(kxhost --help lists the operations and options)\n", sError.c_str(), s_szUsage);
    return 2;
}

// One line of the script and where it comes from ("demo.kx:4"; empty for the command line).
struct stLine {
    std::string sText;
    std::string sWhere;
};

// The operations of a command-line argument: split at ";" outside quotes.
void SplitOperations(const std::string& s, std::vector<stLine>* pastLines) {
    std::string sCurrent;
    bool bQuoted = false;
    for (char c : s) {
        if (c == '\'') bQuoted = !bQuoted;
        if (c == ';' && !bQuoted) {
            pastLines->push_back({sCurrent, std::string()});
            sCurrent.clear();
            continue;
        }
        sCurrent += c;
    }
    pastLines->push_back({sCurrent, std::string()});
}

// The lines of a script file ("-": standard input), each with its file name and line number.
bool bReadScript(const std::string& sFile, std::vector<stLine>* pastLines) {
    std::ifstream clFile;
    std::istream* pclIn = &std::cin;
    if (sFile != "-") {
        clFile.open(sFile);
        if (!clFile) return false;
        pclIn = &clFile;
    }
    const std::string sName = sFile == "-" ? "<stdin>" : sFile;
    // Read whole, then cut at the line ends: a line of many megabytes is copied once rather than
    // grown a piece at a time.
    std::string sAll;
    if (pclIn == &clFile) {
        // A file that cannot seek (a pipe) is read as it comes.
        clFile.seekg(0, std::ios::end);
        const std::streamoff nSize = clFile ? static_cast<std::streamoff>(clFile.tellg()) : -1;
        clFile.clear();
        clFile.seekg(0, std::ios::beg);
        clFile.clear();
        if (nSize > 0) sAll.reserve(static_cast<size_t>(nSize));
    }
    char acBlock[1 << 16];
    while (pclIn->read(acBlock, sizeof(acBlock)) || pclIn->gcount() > 0)
        sAll.append(acBlock, static_cast<size_t>(pclIn->gcount()));
    if (pclIn->bad()) return false;
    size_t nLine = 0;
    for (size_t nStart = 0; nStart < sAll.size();) {
        size_t nEnd = sAll.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = sAll.size();
        pastLines->push_back({sAll.substr(nStart, nEnd - nStart), sName + ":" + std::to_string(++nLine)});
        nStart = nEnd + 1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sDriver = getenv("KX_DRIVER_LIBRARY") != nullptr ? getenv("KX_DRIVER_LIBRARY") : KX_DRIVER_LIBRARY;
    std::string sConnect;
    std::vector<std::string> asOptions;
    std::vector<stLine> astLines;
    std::string sNull;
    bool bHaveScript = false;
    for (int n = 1; n < argc; n++) {
        const std::string sArg = argv[n];
        if (sArg == "-h" || sArg == "--help") {
            Help();
            return 0;
        }
        const bool bTakesValue =
            sArg == "--driver" || sArg == "--connect" || sArg == "--null" || sArg == "--option" || sArg == "-f";
        if (bTakesValue && n + 1 >= argc) return CommandLineError(sArg + " needs a value");
        if (sArg == "--driver") {
            sDriver = argv[++n];
        } else if (sArg == "--connect") {
            sConnect = argv[++n];
        } else if (sArg == "--null") {
            sNull = argv[++n];
        } else if (sArg == "--option") {
            asOptions.push_back(argv[++n]);
        } else if (sArg == "-f") {
            if (!bReadScript(argv[++n], &astLines)) {
                fprintf(stderr, "kxhost: cannot read %s: %s\n", argv[n], strerror(errno));
                return 2;
            }
            bHaveScript = true;
        } else if (sArg.size() > 1 && sArg[0] == '-') {
            return CommandLineError("unknown option: " + sArg);
        } else {
            SplitOperations(sArg, &astLines);
            bHaveScript = true;
        }
    }
    if (!bHaveScript) return CommandLineError("no operations (-f FILE or OPERATIONS)");
    // The options are checked before anything is loaded: a mistake costs no start.
    for (const std::string& sOption : asOptions) {
        std::string sKey, sValue, sError;
        if (!CDriverHost::s_bCheckOption(sOption, &sKey, &sValue, &sError)) return CommandLineError(sError);
    }

    CDriverHost clHost;
    std::string sError;
    if (!clHost.bLoad(sDriver, &sError)) {
        fprintf(stderr, "kxhost: %s\n", sError.c_str());
        return 2;
    }
    if (!clHost.bSetConnection(sConnect, asOptions, &sError)) {
        fprintf(stderr, "kxhost: %s\n", sError.c_str());
        clHost.Close();
        return 2;
    }
    int nStatus = 0;
    {
        CHostScript clScript(&clHost);
        clScript.SetNullText(g_wsFromUtf8(sNull));
        // A line that ran is not read again: one holding a value of many megabytes is handed over
        // and goes as soon as its words are taken.
        for (stLine& stLine : astLines) {
            if (!clScript.bRunLine(std::move(stLine.sText), stLine.sWhere)) {
                nStatus = 1;
                break;
            }
        }
    }
    fflush(stdout);
    clHost.Close();
    return nStatus;
}
