/*
 * Loads libcurl and the ODBC driver manager at run time and hands out tables of their function
 * pointers. Each loader runs once, in the initialiser of a function-local static, where
 * simultaneous first calls wait for one another. A failure is kept too, so later calls return null
 * without another try. A library in use stays loaded, because its table points into it.
 */
#include "formats/servicelibs.h"

#include <dlfcn.h>

#include <atomic>

#include "formats/haver.h"

namespace {

// Binds every function of the table, in order; false when one is missing.
template <class... F>
bool BindAll(void* library, const std::pair<const char*, F*>&... functions) {
    // The fold over && stops at the first failure and leaves the later pointers unset, so a table
    // must not be handed out after false.
    return (BindSymbol(library, functions.first, *functions.second) && ...);
}

std::atomic<const OdbcLibrary*> loadedOdbc{nullptr};

}  // namespace

const CurlLibrary* Curl() {
    static const CurlLibrary* const library = []() -> const CurlLibrary* {
        // RTLD_NOW resolves the library's own references here, so that an unusable one fails at
        // loading and not in the middle of a call.
        void* handle = dlopen(VOSK_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static CurlLibrary c;
        decltype(&curl_global_init) globalInit = nullptr;
        if (!BindAll(handle, std::pair{"curl_global_init", &globalInit}, std::pair{"curl_easy_init", &c.easyInit},
                     std::pair{"curl_easy_setopt", &c.easySetopt}, std::pair{"curl_easy_perform", &c.easyPerform},
                     std::pair{"curl_easy_getinfo", &c.easyGetinfo}, std::pair{"curl_easy_cleanup", &c.easyCleanup},
                     std::pair{"curl_easy_strerror", &c.easyStrerror}))
            return nullptr;
        // Initialisation comes before the table is handed out, so its users need not call
        // curl_global_init.
        return globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK ? &c : nullptr;
    }();
    return library;
}

const OdbcLibrary* Odbc(std::string& why) {
    // Static, because the loader sets it on the first call only and later failing calls must still
    // report it.
    static std::string reason;
    static const OdbcLibrary* const library = []() -> const OdbcLibrary* {
        void* handle = dlopen(VOSK_ODBC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            reason = "the ODBC driver manager is not installed";
            return nullptr;
        }
        // The driver manager loads its set-up library for each connection and unloads it
        // after, dropping what that library keeps for the process; kept loaded, it is
        // loaded once.
        dlopen(VOSK_ODBCINST_LIBRARY, RTLD_NOW | RTLD_NODELETE);
        static OdbcLibrary o;
        if (!BindAll(handle, std::pair{"SQLAllocHandle", &o.AllocHandle}, std::pair{"SQLSetEnvAttr", &o.SetEnvAttr},
                     std::pair{"SQLConnect", &o.Connect}, std::pair{"SQLDriverConnect", &o.DriverConnect},
                     std::pair{"SQLExecDirect", &o.ExecDirect},
                     std::pair{"SQLNumResultCols", &o.NumResultCols}, std::pair{"SQLDescribeCol", &o.DescribeCol},
                     std::pair{"SQLColAttribute", &o.ColAttribute}, std::pair{"SQLBindCol", &o.BindCol},
                     std::pair{"SQLFetch", &o.Fetch}, std::pair{"SQLGetDiagRec", &o.GetDiagRec},
                     std::pair{"SQLDisconnect", &o.Disconnect}, std::pair{"SQLFreeHandle", &o.FreeHandle})) {
            reason = "it is not an ODBC driver manager";
            return nullptr;
        }
        // Stored last, once every pointer is bound, so that LoadedOdbc cannot return a half-filled
        // table.
        loadedOdbc.store(&o);
        return &o;
    }();
    if (!library) why = reason;
    return library;
}

// Also null after a load that failed.
const OdbcLibrary* LoadedOdbc() {
    return loadedOdbc.load();
}
