// The client libraries of the network and SQL readers, loaded on first use: a program that
// reads no FRED series and no SQL source never maps them, nor what they bring with them
// (TLS, Kerberos, LDAP, the ODBC set-up library). Each is loaded by its library name
// through the system's search path, once; what it offers is a table of its functions.
#pragma once
#include <curl/curl.h>
#include <sql.h>
#include <sqlext.h>

#include <string>

struct CurlLibrary {
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
};
// libcurl, initialised; null when it cannot be loaded or initialised.
const CurlLibrary* Curl();

struct OdbcLibrary {
    decltype(&SQLAllocHandle) AllocHandle = nullptr;
    decltype(&SQLSetEnvAttr) SetEnvAttr = nullptr;
    decltype(&SQLConnect) Connect = nullptr;
    decltype(&SQLDriverConnect) DriverConnect = nullptr;
    decltype(&SQLExecDirect) ExecDirect = nullptr;
    decltype(&SQLNumResultCols) NumResultCols = nullptr;
    decltype(&SQLDescribeCol) DescribeCol = nullptr;
    decltype(&SQLColAttribute) ColAttribute = nullptr;
    decltype(&SQLBindCol) BindCol = nullptr;
    decltype(&SQLFetch) Fetch = nullptr;
    decltype(&SQLGetDiagRec) GetDiagRec = nullptr;
    decltype(&SQLDisconnect) Disconnect = nullptr;
    decltype(&SQLFreeHandle) FreeHandle = nullptr;
};
// The ODBC driver manager; null, with the reason, when it cannot be loaded.
const OdbcLibrary* Odbc(std::string& why);
// The driver manager when it has been loaded before, else null (it is not loaded here).
const OdbcLibrary* LoadedOdbc();
