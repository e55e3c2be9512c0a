// The ODBC reader: one query through the driver manager, its rows read cell by cell.
//
// The query runs once: rows are fetched as the table scan asks for them (the scan keeps
// every cell, so the row count is known at its end). A statement that yields no result set
// reads nothing.
#include "formats/odbc.h"

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/messages_2xx.h"
#include "core/messages_18xx.h"
#include "core/units.h"
#include "formats/servicelibs.h"
#include "formats/xlsbook.h"
#include "language/textsource.h"
#include "sources/formatio/printf.h"

// OpenFile passes the address of Column::indicator to the driver as an SQLLEN pointer, so with a
// wider SQLLEN the driver would write past the field.
static_assert(sizeof(SQLLEN) == sizeof(long), "the indicator is kept as a long");

namespace {

// The size of each bound column buffer. It must not fall below kCellTextSize - 1, because NextItem
// copies that many bytes out of a text column whatever its length.
constexpr std::size_t kBufferBytes = 256;
constexpr std::size_t kNameChars = 16;

// Success with a warning, such as a text cut to its buffer, counts as success.
bool Succeeded(SQLRETURN r) {
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

}  // namespace

// A null handle means not allocated, and CloseFile relies on that. The connected flag is separate
// because the connection handle exists before the connection does.
struct DataODBC::Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool connected = false;
};

std::string WithoutSecret(std::string text, const std::string& secret) {
    // An empty secret would be found at every position, and the loop below would never end.
    if (secret.empty()) return text;
    // The search goes on behind the eight asterisks just written. A secret that is itself "*"
    // would otherwise be found in its own replacement without end.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 8))
        text.replace(at, secret.size(), "********");
    return text;
}

// Later bars stay in the last part: "a|b|c|d" gives source "a", user "b" and password "c|d", while
// "a|b" leaves the password empty.
LoginParts SplitLogin(const std::string& text) {
    LoginParts parts;
    const std::size_t first = text.find('|');
    parts.source = text.substr(0, first);
    if (first == std::string::npos) return parts;
    const std::size_t second = text.find('|', first + 1);
    parts.user = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) parts.password = text.substr(second + 1);
    return parts;
}

std::string BuildOdbcQuery(const char* caller, const std::string& sql, const std::string& queryUnit) {
    if (!sql.empty()) return sql;
    if (queryUnit.empty()) RaiseErrorHere(Msg::Needs, caller, "SQL=SQL string or QUERY=unit with directives");
    std::string name = queryUnit.substr(0, kUnitNameChars);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    UNIT* unit = OpenUnit(name.c_str(), kOpenReadText, 141);
    std::FILE* file = unit ? UnitFile(unit) : nullptr;
    std::string text;
    if (!file) return text;
    char line[4096];
    // A line longer than the buffer arrives in pieces. This flag is true only at the start of a
    // real line, so a ";" that happens to begin a later piece does not end the query.
    bool lineStart = true;
    while (std::fgets(line, sizeof line, file)) {
        if (lineStart && line[0] == ';') break;
        text += line;
        const std::size_t n = std::strlen(line);
        lineStart = n > 0 && line[n - 1] == '\n';
    }
    // A unit that reports itself as fixed is left open.
    if (unit->IsOpen() && !unit->IsFixed()) unit->Close();
    return text;
}

DataODBC::DataODBC() : h_(new Handles) {}

DataODBC::~DataODBC() {
    // Must run before the delete, because it reads the handles through h_.
    CloseFile();
    delete h_;
}

// The diagnostic record has to be read before CloseFile, since freeing a handle discards its
// records. A null handle, as after a failed environment allocation, skips the message and goes
// straight to the error.
void DataODBC::Fail(short handleType, void* handle) {
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const OdbcLibrary* odbc = LoadedOdbc();
    if (handle && odbc && Succeeded(odbc->GetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length))) {
        // A driver may quote the login in its message. The known password is replaced first, and
        // then the values that MaskConnectionPasswords finds.
        std::string text = WithoutSecret(reinterpret_cast<const char*>(message), password_);
        MaskConnectionPasswords(text);
        OutputPrintf("%s\n", text.c_str());
    }
    CloseFile();
    RaiseErrorHere(Msg::SqlDataSourceRefusedRequest);
}

// Each step needs the handle of the one before: environment, ODBC version, connection, login,
// statement, query, and then the description and binding of the columns. A step that fails goes
// through Fail, which releases whatever has been allocated so far.
int DataODBC::OpenFile() {
    CloseFile();
    std::string why;
    const OdbcLibrary* odbc = Odbc(why);
    if (!odbc) RaiseErrorHere(Msg::FileCannotBeOpenedBecause, VOSK_ODBC_LIBRARY, why.c_str());
    labels = 1;
    organization = 0;
    optionSet = 3;
    UNIT* unit = FindUnit("ODBC", kFindOrRaise);
    if (!unit) AbandonInstruction();
    const LoginParts login = SplitLogin(unit->FileName());
    // Set before the first ODBC call, because Fail needs it to mask the driver's message.
    password_ = login.password;
    // A connection string ("DSN=...;UID=...;PWD=...") names its password itself.
    if (password_.empty()) {
        // A copy, because masking changes the string and the login below needs login.source as it
        // was given.
        std::string source = login.source;
        const std::vector<std::string> passwords = MaskConnectionPasswords(source);
        if (!passwords.empty()) password_ = passwords.front();
    }

    if (!Succeeded(odbc->AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h_->env))) {
        // Reset so that CloseFile does not free a handle that was never allocated. For the
        // connection and the statement below, the diagnostics come from the parent handle.
        h_->env = SQL_NULL_HENV;
        Fail(SQL_HANDLE_ENV, nullptr);
    }
    // The version has to be declared before a connection handle can be allocated from this
    // environment.
    if (!Succeeded(odbc->SetEnvAttr(h_->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        Fail(SQL_HANDLE_ENV, h_->env);
    if (!Succeeded(odbc->AllocHandle(SQL_HANDLE_DBC, h_->env, &h_->dbc))) {
        h_->dbc = SQL_NULL_HDBC;
        Fail(SQL_HANDLE_ENV, h_->env);
    }
    auto text = [](const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); };
    // A source holding "=" is a connection string, which goes to the driver manager whole
    // (with the user and password of the bar form, when given, added to it).
    SQLRETURN connected;
    if (login.source.find('=') != std::string::npos) {
        std::string connection = login.source;
        if (!login.user.empty()) connection += ";UID=" + login.user;
        if (!login.password.empty()) connection += ";PWD=" + login.password;
        // With no prompt allowed, a connection string that lacks something fails instead of
        // opening a dialog.
        connected = odbc->DriverConnect(h_->dbc, nullptr, text(connection), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    } else {
        connected = odbc->Connect(h_->dbc, text(login.source), SQL_NTS, text(login.user), SQL_NTS, text(login.password), SQL_NTS);
    }
    if (!Succeeded(connected)) Fail(SQL_HANDLE_DBC, h_->dbc);
    // Set only after the login has succeeded, so that CloseFile disconnects only what is
    // connected.
    h_->connected = true;
    if (!Succeeded(odbc->AllocHandle(SQL_HANDLE_STMT, h_->dbc, &h_->stmt))) {
        h_->stmt = SQL_NULL_HSTMT;
        Fail(SQL_HANDLE_DBC, h_->dbc);
    }
    const SQLRETURN run = odbc->ExecDirect(h_->stmt, text(query_), SQL_NTS);
    // No data is not a failure: an UPDATE or DELETE that touches no row returns it.
    if (!Succeeded(run) && run != SQL_NO_DATA) Fail(SQL_HANDLE_STMT, h_->stmt);
    SQLSMALLINT count = 0;
    if (!Succeeded(odbc->NumResultCols(h_->stmt, &count))) Fail(SQL_HANDLE_STMT, h_->stmt);

    // Sized once, before the binding. The driver keeps the addresses of each buffer and indicator,
    // so columns_ must not be resized while the statement is open.
    columns_.assign(static_cast<std::size_t>(count > 0 ? count : 0), Column{});
    for (SQLUSMALLINT k = 1; k <= static_cast<SQLUSMALLINT>(columns_.size()); ++k) {
        Column& c = columns_[k - 1];
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, dataType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!Succeeded(odbc->DescribeCol(h_->stmt, k, name, sizeof name, &nameLength, &dataType, &size, &digits, &nullable)))
            Fail(SQL_HANDLE_STMT, h_->stmt);
        c.name.assign(reinterpret_cast<const char*>(name));
        if (c.name.size() > kNameChars) c.name.resize(kNameChars);
        // The concise type tells dates from timestamps (the descriptor type of both is
        // SQL_DATETIME), and every character type is read as text.
        SQLLEN type = 0;
        if (!Succeeded(odbc->ColAttribute(h_->stmt, k, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type)))
            Fail(SQL_HANDLE_STMT, h_->stmt);
        // Types not listed below are converted to double by the driver. kind and cType must be set
        // as a pair, since NextItem reads the buffer according to kind.
        SQLSMALLINT cType = SQL_C_DOUBLE;
        switch (type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            c.kind = 1;
            cType = SQL_C_CHAR;
            break;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            c.kind = 2;
            cType = SQL_C_TYPE_DATE;
            break;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            c.kind = 3;
            cType = SQL_C_TYPE_TIMESTAMP;
            break;
        default: c.kind = 0; break;
        }
        c.buffer.assign(kBufferBytes, 0);
        if (!Succeeded(odbc->BindCol(h_->stmt, k, cType, c.buffer.data(), static_cast<SQLLEN>(c.buffer.size()),
                                  reinterpret_cast<SQLLEN*>(&c.indicator))))
            Fail(SQL_HANDLE_STMT, h_->stmt);
    }
    fileDates = !columns_.empty() && (columns_[0].kind == 2 || columns_[0].kind == 3) ? 1 : 0;
    // Row -1 stands for the column names, which NextItem delivers before the first fetch.
    row_ = -1;
    column_ = 0;
    return 1;
}

// Delivers the cells row by row. A result with two columns gives its names at (0,0) and (0,1),
// then the first fetched row at (1,0) and (1,1).
int DataODBC::NextItem(std::int64_t& row, std::int64_t& column) {
    if (columns_.empty()) return kCellEndOfFile;
    if (column_ >= columns_.size()) {
        ++row_;
        column_ = 0;
    }
    const std::size_t k = column_;
    const Column& c = columns_[k];
    row = row_ + 1;
    column = static_cast<std::int64_t>(k);
    if (row_ < 0) {
        SetCellText(c.name.c_str());
        ++column_;
        return kCellText;
    }
    // One fetch fills the buffers of all columns, so it happens only at the first column and the
    // others are read from memory.
    if (k == 0) {
        const SQLRETURN r = LoadedOdbc()->Fetch(h_->stmt);
        if (r == SQL_NO_DATA) return kCellEndOfFile;
        if (!Succeeded(r)) Fail(SQL_HANDLE_STMT, h_->stmt);
    }
    ++column_;
    numberReady = false;
    // Tested before the buffer is looked at, because a null leaves it unwritten and it may still
    // hold the value of an earlier row.
    if (c.indicator == SQL_NULL_DATA) return kCellBlank;
    if (c.kind == 1) {
        char text[kCellTextSize];
        std::memcpy(text, c.buffer.data(), sizeof text - 1);
        text[sizeof text - 1] = '\0';
        SetCellText(text);
        return kCellText;
    }
    if (c.kind == 2 || c.kind == 3) {
        SQLUSMALLINT year = 0, month = 0, day = 0;
        if (c.kind == 2) {
            const auto* d = reinterpret_cast<const SQL_DATE_STRUCT*>(c.buffer.data());
            year = static_cast<SQLUSMALLINT>(d->year), month = d->month, day = d->day;
        } else {
            const auto* t = reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(c.buffer.data());
            year = static_cast<SQLUSMALLINT>(t->year), month = t->month, day = t->day;
        }
        char text[32];
        // Dates go on as text, so 5 March 2024 becomes "2024/03/05"; the time of day of a
        // timestamp is dropped.
        std::snprintf(text, sizeof text, "%04hu/%02hu/%02hu", year, month, day);
        SetCellText(text);
        QuoteCellText();
        return ClassifyCellText(CellTextBuffer(), &dateStats);
    }
    double x;
    std::memcpy(&x, c.buffer.data(), sizeof x);
    currentNumber = x;
    numberReady = true;
    return kCellReal;
}

// Releases in the order ODBC demands: statement, connection, connection handle, environment. Each
// field is reset at once, so a second call does nothing; OpenFile, Fail and the destructor all
// call this.
void DataODBC::CloseFile() {
    // Handles exist only once the driver manager is loaded.
    const OdbcLibrary* odbc = LoadedOdbc();
    if (!odbc) return;
    if (h_->stmt != SQL_NULL_HSTMT) odbc->FreeHandle(SQL_HANDLE_STMT, h_->stmt);
    h_->stmt = SQL_NULL_HSTMT;
    if (h_->connected) odbc->Disconnect(h_->dbc);
    h_->connected = false;
    if (h_->dbc != SQL_NULL_HDBC) odbc->FreeHandle(SQL_HANDLE_DBC, h_->dbc);
    h_->dbc = SQL_NULL_HDBC;
    if (h_->env != SQL_NULL_HENV) odbc->FreeHandle(SQL_HANDLE_ENV, h_->env);
    h_->env = SQL_NULL_HENV;
}
