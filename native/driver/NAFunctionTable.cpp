// The client library's function table and the stubs it holds while an entry is not bound.
#include "native/driver/NAFunctionTable.h"

#include "core/TString.h"

// Each stub ignores its arguments and throws the bare function name.
PGconn* DefaultError_PQconnectdb(const char*) {
    // Throwing instead of returning lets every stub fit its own return type with no value to make
    // up. The CTString is the wide form of the entry's name as it stands in KX_PQ_ENTRIES.
    throw CTString(L"PQconnectdb");
}
void DefaultError_PQfinish(PGconn*) {
    throw CTString(L"PQfinish");
}
ConnStatusType DefaultError_PQstatus(const PGconn*) {
    throw CTString(L"PQstatus");
}
// PQserverVersion and PQlibVersion are optional entries. A caller tells that one is missing by the
// pointer still being equal to this stub, before it calls it.
int DefaultError_PQserverVersion(const PGconn*) {
    throw CTString(L"PQserverVersion");
}
int DefaultError_PQlibVersion() {
    throw CTString(L"PQlibVersion");
}
char* DefaultError_PQerrorMessage(const PGconn*) {
    throw CTString(L"PQerrorMessage");
}
PGresult* DefaultError_PQexec(PGconn*, const char*) {
    throw CTString(L"PQexec");
}
ExecStatusType DefaultError_PQresultStatus(const PGresult*) {
    throw CTString(L"PQresultStatus");
}
char* DefaultError_PQresultErrorField(const PGresult*, int) {
    throw CTString(L"PQresultErrorField");
}
char* DefaultError_PQresultErrorMessage(const PGresult*) {
    throw CTString(L"PQresultErrorMessage");
}
// Even the freeing stubs (PQclear, PQfreemem) throw rather than doing nothing.
void DefaultError_PQclear(PGresult*) {
    throw CTString(L"PQclear");
}
int DefaultError_PQnfields(const PGresult*) {
    throw CTString(L"PQnfields");
}
int DefaultError_PQntuples(const PGresult*) {
    throw CTString(L"PQntuples");
}
char* DefaultError_PQfname(const PGresult*, int) {
    throw CTString(L"PQfname");
}
int DefaultError_PQfformat(const PGresult*, int) {
    throw CTString(L"PQfformat");
}
Oid DefaultError_PQftype(const PGresult*, int) {
    throw CTString(L"PQftype");
}
int DefaultError_PQfmod(const PGresult*, int) {
    throw CTString(L"PQfmod");
}
int DefaultError_PQfsize(const PGresult*, int) {
    throw CTString(L"PQfsize");
}
char* DefaultError_PQgetvalue(const PGresult*, int, int) {
    throw CTString(L"PQgetvalue");
}
int DefaultError_PQgetisnull(const PGresult*, int, int) {
    throw CTString(L"PQgetisnull");
}
// The output length pointer is never written: the stub throws before it reads or fills any
// argument.
unsigned char* DefaultError_PQescapeByteaConn(PGconn*, const unsigned char*, size_t, size_t*) {
    throw CTString(L"PQescapeByteaConn");
}
unsigned char* DefaultError_PQunescapeBytea(const unsigned char*, size_t*) {
    throw CTString(L"PQunescapeBytea");
}
void DefaultError_PQfreemem(void*) {
    throw CTString(L"PQfreemem");
}
char* DefaultError_PQcmdTuples(PGresult*) {
    throw CTString(L"PQcmdTuples");
}
int DefaultError_PQsetClientEncoding(PGconn*, const char*) {
    throw CTString(L"PQsetClientEncoding");
}
int DefaultError_PQclientEncoding(const PGconn*) {
    throw CTString(L"PQclientEncoding");
}
const char* DefaultError_PQparameterStatus(const PGconn*, const char*) {
    throw CTString(L"PQparameterStatus");
}
PGTransactionStatusType DefaultError_PQtransactionStatus(const PGconn*) {
    throw CTString(L"PQtransactionStatus");
}
PQnoticeReceiver DefaultError_PQsetNoticeReceiver(PGconn*, PQnoticeReceiver, void*) {
    throw CTString(L"PQsetNoticeReceiver");
}
int DefaultError_PQsendQuery(PGconn*, const char*) {
    throw CTString(L"PQsendQuery");
}
// A stub's parameters must match the prototype in libpq-fe.h exactly. The header declares the stub
// as decltype(::name), so a definition with other parameters would be a separate overload and
// leave the declared one undefined at link time.
int DefaultError_PQsendQueryPrepared(PGconn*, const char*, int, const char* const*, const int*, const int*, int) {
    throw CTString(L"PQsendQueryPrepared");
}
PGresult* DefaultError_PQgetResult(PGconn*) {
    throw CTString(L"PQgetResult");
}
PGresult* DefaultError_PQprepare(PGconn*, const char*, const char*, int, const Oid*) {
    throw CTString(L"PQprepare");
}
PGresult* DefaultError_PQexecPrepared(PGconn*, const char*, int, const char* const*, const int*, const int*, int) {
    throw CTString(L"PQexecPrepared");
}
PGresult* DefaultError_PQexecParams(PGconn*, const char*, int, const Oid*, const char* const*, const int*, const int*,
                                    int) {
    throw CTString(L"PQexecParams");
}
int DefaultError_PQconsumeInput(PGconn*) {
    throw CTString(L"PQconsumeInput");
}
int DefaultError_PQsocket(const PGconn*) {
    throw CTString(L"PQsocket");
}
int DefaultError_PQsslInUse(PGconn*) {
    throw CTString(L"PQsslInUse");
}
int DefaultError_PQgssEncInUse(PGconn*) {
    throw CTString(L"PQgssEncInUse");
}
int DefaultError_PQputCopyEnd(PGconn*, const char*) {
    throw CTString(L"PQputCopyEnd");
}
int DefaultError_PQgetCopyData(PGconn*, char**, int) {
    throw CTString(L"PQgetCopyData");
}
int DefaultError_PQbackendPID(const PGconn*) {
    throw CTString(L"PQbackendPID");
}
char* DefaultError_PQhost(const PGconn*) {
    throw CTString(L"PQhost");
}
int DefaultError_PQgetlength(const PGresult*, int, int) {
    throw CTString(L"PQgetlength");
}

// Each entry becomes a pointer __name of the client function's pointer type, initialised with the
// address of its stub. That is constant initialisation, so every pointer holds its stub before any
// code of the process runs, and a call made before the loader binds the table throws instead of
// jumping through null.
#define KX_PQ_DEFINE(name, optional) decltype(&::name) __##name = DefaultError_##name;
// The optional flag is not used here: mandatory and optional entries alike start on their stubs.
// An entry added to KX_PQ_ENTRIES needs a DefaultError_ function in this file, or the build fails.
KX_PQ_ENTRIES(KX_PQ_DEFINE)
#undef KX_PQ_DEFINE
