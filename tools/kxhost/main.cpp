// kxhost: runs a script of table operations through the driver library, loaded and driven as the
// host drives it. The operations come from the command line (separated by ";") or from files;
// kxhost --help lists them with the options.
//
// The exit status is 0 when every operation succeeded (or failed as its "!" said), 1 after the
// first failure, 2 for a wrong command line, a connection text or option refused, or a library
// that cannot be started, 130 after SIGINT (Ctrl-C) or SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/kxhost/DriverHost.h"
#include "tools/kxhost/HostScript.h"
#include "tools/kxhost/InterruptWatch.h"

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
        "\n"
        "Options of the driver (--option \"KEY=VALUE\", the key in any case; any other key is one of the\n"
        "client library's keywords, handed to it as it stands, e.g. \"keepalives=1\"):\n",
        stdout);
    for (const stDriverOption& st : CDriverHost::s_astDriverOptions()) printf("  %-22s %s\n", st.pszKey, st.pszHelp);
    fputs("\n", stdout);
    fputs(CHostScript::s_pszHelp(), stdout);
    fputs(
        "\nCtrl-C (SIGINT) or SIGTERM cancels what runs on the server, rolls back the transaction open on\n"
        "the tables and ends the run. Exit status: 0 when every operation succeeded, 1 after the first\n"
        "failure, 2 for a wrong command line, a connection text or option refused, or a library that\n"
        "cannot be started, 130 after an interruption.\n",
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
// False with the reason in *psError: a file that cannot be opened or read, or one that is no
// script at all (a directory, a device), which is named rather than read.
bool bReadScript(const std::string& sFile, std::vector<stLine>* pastLines, std::string* psError) {
    const bool bStdin = sFile == "-";
    const int nFd = bStdin ? STDIN_FILENO : open(sFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0) {
        *psError = strerror(errno);
        return false;
    }
    auto bFail = [&](const std::string& sReason) {
        *psError = sReason;
        if (!bStdin) close(nFd);
        return false;
    };
    // The file opened is the one asked about: a name replaced meanwhile is not read in its place.
    struct stat stInfo {};
    if (fstat(nFd, &stInfo) != 0) return bFail(strerror(errno));
    if (S_ISDIR(stInfo.st_mode)) return bFail("it is a directory, not a script file");
    if (!S_ISREG(stInfo.st_mode) && !S_ISFIFO(stInfo.st_mode) && !(bStdin && S_ISCHR(stInfo.st_mode)))
        return bFail("it is neither a regular file nor a pipe");
    const std::string sName = bStdin ? "<stdin>" : sFile;
    // Read whole, then cut at the line ends: a line of many megabytes is copied once rather than
    // grown a piece at a time. A regular file's size is known; a pipe is read as it comes.
    std::string sAll;
    if (S_ISREG(stInfo.st_mode) && stInfo.st_size > 0) sAll.reserve(static_cast<size_t>(stInfo.st_size));
    char acBlock[1 << 16];
    for (;;) {
        const ssize_t nRead = read(nFd, acBlock, sizeof(acBlock));
        if (nRead == 0) break;
        if (nRead < 0) {
            if (errno == EINTR) continue;
            return bFail(strerror(errno));
        }
        sAll.append(acBlock, static_cast<size_t>(nRead));
    }
    if (!bStdin) close(nFd);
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
            // The extended information ends its items at ";": an option holding one is several
            // items, each checked as an option of its own, and no value can hold a ";" (the text
            // after it would reach the driver as an item of its own, "b" of "application_name=a;b").
            const std::string sOption = argv[++n];
            for (size_t nStart = 0; nStart <= sOption.size();) {
                size_t nEnd = sOption.find(';', nStart);
                if (nEnd == std::string::npos) nEnd = sOption.size();
                const std::string sItem = sOption.substr(nStart, nEnd - nStart);
                nStart = nEnd + 1;
                if (sItem.find_first_not_of(' ') == std::string::npos) continue;
                if (sItem.find('=') == std::string::npos && sOption.find(';') != std::string::npos)
                    return CommandLineError("--option \"" + sOption + "\": \"" + sItem +
                                            "\" is not KEY=VALUE: the driver's connection description ends an item at "
                                            "\";\", so no value can hold one");
                asOptions.push_back(sItem);
            }
        } else if (sArg == "-f") {
            std::string sReason;
            if (!bReadScript(argv[++n], &astLines, &sReason)) {
                fprintf(stderr, "kxhost: -f %s: cannot read it: %s\n", argv[n], sReason.c_str());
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

    // Ctrl-C and SIGTERM wait for the driver's call to come back, cancelled on the server, rather
    // than end the program in the middle of it: what the server was running would go on, and be
    // committed, after the program had gone.
    CInterruptWatch clWatch;
    std::string sError;
    if (!clWatch.bStart(&sError)) {
        fprintf(stderr, "kxhost: the signals cannot be watched: %s\n", sError.c_str());
        return 2;
    }
    CDriverHost clHost;
    if (!clHost.bLoad(sDriver, &sError)) {
        fprintf(stderr, "kxhost: %s\n", sError.c_str());
        return 2;
    }
    if (!clHost.bSetConnection(sConnect, asOptions, &sError)) {
        fprintf(stderr, "kxhost: %s\n", sError.c_str());
        clHost.Close();
        return 2;
    }
    clWatch.SetOnSignal([&clHost] {
        int nRunning = 0;
        std::string sReason;
        if (!clHost.bCancelSessions(&nRunning, &sReason)) return "the server could not be asked to cancel: " + sReason;
        if (nRunning == 0) return std::string("nothing was running on the server");
        return std::to_string(nRunning) + (nRunning == 1 ? " statement" : " statements") +
               " running on the server cancelled";
    });
    int nStatus = 0;
    {
        CHostScript clScript(&clHost);
        clScript.SetNullText(g_wsFromUtf8(sNull));
        // A read of many records stops at the signal, not after its last record.
        clScript.SetInterrupted([&clWatch] { return clWatch.nSignal() != 0; });
        // A line that ran is not read again: one holding a value of many megabytes is handed over
        // and goes as soon as its words are taken.
        for (stLine& stLine : astLines) {
            if (clWatch.nSignal() != 0) break;
            const bool bOk = clScript.bRunLine(std::move(stLine.sText), stLine.sWhere);
            // Interrupted: the line's failure was the cancel's.
            if (clWatch.nSignal() != 0) break;
            if (!bOk) {
                nStatus = 1;
                break;
            }
        }
        // The script's SQL-command connection closes here, rolling back a transaction open on it.
    }
    fflush(stdout);
    // A signal from here on finds nothing of the host's to work on.
    clWatch.SetOnSignal(nullptr);
    if (const int nSignal = clWatch.nSignal()) {
        // The cancel is over before anything else is sent: it would cancel the rollback.
        const std::string sCancelled = clWatch.sWaitDone();
        std::wstring wsError;
        const int nRolledBack = clHost.nRollBackTransactions(&wsError);
        std::string sRolledBack = nRolledBack == 0   ? "no transaction was open on the tables"
                                  : nRolledBack == 1 ? "the transaction open on the tables rolled back"
                                                     : "the " + std::to_string(nRolledBack) +
                                                           " transactions open on the tables (nested) rolled back";
        if (!wsError.empty()) sRolledBack += "; a rollback failed: " + g_sToUtf8(wsError);
        fprintf(stderr, "kxhost: interrupted by %s: %s; %s; the rest of the script is not run\n",
                nSignal == SIGINT ? "SIGINT" : "SIGTERM", sCancelled.c_str(), sRolledBack.c_str());
        nStatus = 130;
    }
    clHost.Close();
    return nStatus;
}
