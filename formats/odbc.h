// SQL data sources through the ODBC driver manager: DATA(FORMAT=ODBC) runs one query and
// reads its result set as a table, a column a series, the column names as the series
// names and a first column of dates as the dates.
//
// The connection is the file name of the unit ODBC: "source|user|password", a missing part
// empty (a data source alone takes its user and password from the driver's own settings,
// odbc.ini), or a connection string "DSN=source;UID=user;PWD=password". The query is the
// program's own text and runs once; the password is never shown: the driver's messages
// are printed with it, and any PWD= or PASSWORD= value, blanked out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/tableread.h"

// The query of DATA(FORMAT=ODBC): the SQL text when given; else the text of the unit
// named by QUERY up to its first line that begins with ";" (that line left out); neither:
// error 210 with the caller's text.
std::string BuildOdbcQuery(const char* caller, const std::string& sql, const std::string& queryUnit);

// The text with every occurrence of the secret replaced by asterisks (an empty secret
// changes nothing): what may be shown of a message that a login could have gone into.
std::string WithoutSecret(std::string text, const std::string& secret);

// "a|b|c" split at its first two bars into three parts; missing parts are empty.
struct LoginParts {
    std::string source, user, password;
};
LoginParts SplitLogin(const std::string& text);

class DataODBC final : public ETableRead {
public:
    DataODBC();
    ~DataODBC() override;
    const char* FormatName() override { return "SQL"; }
    const char* Description() override { return "ODBC/SQL access"; }
    void SetSourceText(const char* text) override { query_ = text ? text : ""; }
    int AllowsOrganization1() override { return 0; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    void CloseFile() override;

    struct Handles;

private:
    // Prints the first diagnostic record of the handle and raises 1849.
    [[noreturn]] void Fail(short handleType, void* handle);
    struct Column {
        std::string name;
        int kind = 0;  // 0 number, 1 text, 2 date, 3 timestamp
        std::vector<unsigned char> buffer;
        long indicator = 0;
    };
    std::string query_;
    std::string password_;
    Handles* h_ = nullptr;
    std::vector<Column> columns_;
    std::int64_t row_ = -1;
    std::size_t column_ = 0;
};
