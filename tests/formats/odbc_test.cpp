// DATA(FORMAT=ODBC) against a SQLite database through the driver manager and the SQLite
// ODBC driver, with a data source of a temporary odbc.ini.
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "fixture.h"
#include "formats/odbc.h"

namespace formatstest {
namespace {

// The SQLite ODBC driver where Debian puts it.
std::string SqliteDriver() {
    for (const char* p : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                          "/usr/lib/odbc/libsqlite3odbc.so"})
        if (std::filesystem::exists(p)) return p;
    return "";
}

// Runs statements on the data source (to lay out the test database).
void Execute(const char* dsn, const std::vector<std::string>& statements) {
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT stmt;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(dbc, (SQLCHAR*)dsn, SQL_NTS, (SQLCHAR*)"", SQL_NTS, (SQLCHAR*)"", SQL_NTS)));
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    for (const std::string& s : statements)
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)s.c_str(), SQL_NTS))) << s;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

class OdbcTest : public Workspace {
protected:
    static void SetUpTestSuite() {
        driver_ = SqliteDriver();
        if (driver_.empty()) return;
        // The driver and the driver manager's set-up library stay loaded: unloaded after
        // each connection, they drop the pointers to what they keep for the process, and
        // the leak check would report it.
        dlopen(driver_.c_str(), RTLD_NOW | RTLD_NODELETE);
        dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
        dir_ = TempPath("odbc");
        std::filesystem::create_directories(dir_);
        WriteFile(dir_ + "/odbcinst.ini", "[SQLite3]\nDriver=" + driver_ + "\nDontDLClose=1\n");
        WriteFile(dir_ + "/odbc.ini", "[testdsn]\nDriver=SQLite3\nDatabase=" + dir_ + "/test.db\n");
        setenv("ODBCSYSINI", dir_.c_str(), 1);
        setenv("ODBCINSTINI", "odbcinst.ini", 1);
        setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
        Execute("testdsn", {"create table t(d DATE, gdp REAL, cpi REAL, lab TEXT)",
                            "insert into t values('1990-01-01', 100.5, 50.25, 'first')",
                            "insert into t values('1990-04-01', 101.0, NULL, 'second')",
                            "insert into t values('1990-07-01', 102.25, 51.5, 'third')",
                            "insert into t values('1990-10-01', 103.0, 52.0, 'fourth')",
                            "create table s(stamp TIMESTAMP, x REAL)",
                            "insert into s values('1990-04-01 10:30:00', 7.5)"});
    }
    static void TearDownTestSuite() {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    void SetUp() override {
        if (driver_.empty()) GTEST_SKIP() << "no SQLite ODBC driver";
        Workspace::SetUp();
        DestroyAllUnits();  // no ODBC unit left by another test
        CreateStandardUnits();
        SetCalendar(kCalPeriodsPerYear, 4, 1989, 4);
    }
    static void Query(const std::string& sql, const std::string& queryUnit = "") {
        DataRequest q;
        q.format = "ODBC";
        q.organization = 0;
        q.start = 1;
        q.end = 5;
        q.sql = sql;
        q.queryUnit = queryUnit;
        RunData(q);
    }
    static inline std::string driver_, dir_;
};

TEST_F(OdbcTest, DatedColumnsBecomeSeries) {
    CreateNamedUnit("ODBC", "testdsn", 0);
    Query("select d, gdp, cpi from t");
    // The workspace starts a quarter before the data: the dates place the values.
    ExpectValues(Values("GDP", 1, 5), {NA, 100.5, 101.0, 102.25, 103.0});
    ExpectValues(Values("CPI", 1, 5), {NA, 50.25, NA, 51.5, 52.0});
    // Timestamps take the same road as dates.
    ResetSeriesTable();
    Query("select stamp, x from s");
    ExpectValues(Values("X", 1, 3), {NA, NA, 7.5});
    // Text where numbers are expected: each cell warns, and the series holds nothing.
    ResetSeriesTable();
    captured.clear();
    Query("select d, lab from t");
    EXPECT_NE(captured.find("1809"), std::string::npos) << captured;
    ExpectValues(Values("LAB", 2, 5), {NA, NA, NA, NA});
}

TEST_F(OdbcTest, AConnectionStringNamesTheSource) {
    CreateNamedUnit("ODBC", "DSN=testdsn;UID=someone;PWD=hush2024", 0);
    Query("select d, gdp from t");
    ExpectValues(Values("GDP", 1, 5), {NA, 100.5, 101.0, 102.25, 103.0});
}

TEST_F(OdbcTest, QueryFromAUnitStopsAtTheSemicolonLine) {
    CreateNamedUnit("ODBC", "testdsn||", 0);
    const std::string file = TempPath("query.sql");
    WriteFile(file, "select d,\n  gdp\nfrom t\n  where gdp > 101\n;\nthis line is not SQL\n");
    CreateNamedUnit("SQLTEXT", file.c_str(), 0);
    Query("", "SQLTEXT");
    ExpectValues(Values("GDP", 1, 5), {NA, NA, NA, 102.25, 103.0});
    std::remove(file.c_str());
}

TEST_F(OdbcTest, FailuresAreNumberedAndKeepThePasswordOut) {
    // Neither SQL nor a query unit; no ODBC unit.
    EXPECT_EQ(Raised([] { Query(""); }), 210);
    EXPECT_EQ(Raised([] { Query("select d, gdp from t"); }), 1804);
    // Bad SQL: the driver's text, then the error. The text names the password (the query
    // does), and it is blanked out.
    CreateNamedUnit("ODBC", "testdsn|someone|hush2024", 0);
    captured.clear();
    EXPECT_EQ(Raised([] { Query("select hush2024 from t"); }), 1849);
    EXPECT_NE(captured.find("no such column"), std::string::npos) << captured;
    EXPECT_EQ(captured.find("hush2024"), std::string::npos) << captured;
    // A data source that does not exist: the driver manager's text.
    CreateNamedUnit("ODBC", "nosuchdsn|someone|hush2024", 0);
    captured.clear();
    EXPECT_EQ(Raised([] { Query("select d from t"); }), 1849);
    EXPECT_NE(captured.find("not found"), std::string::npos) << captured;
    EXPECT_EQ(captured.find("hush2024"), std::string::npos) << captured;
    // A connection string names its password itself.
    for (const char* login : {"DSN=nosuchdsn;UID=someone;PWD=hush2024", "DSN=testdsn;Password=hush2024"}) {
        SCOPED_TRACE(login);
        CreateNamedUnit("ODBC", login, 0);
        captured.clear();
        EXPECT_EQ(Raised([] { Query("select hush2024 from t"); }), 1849);
        EXPECT_EQ(captured.find("hush2024"), std::string::npos) << captured;
    }
    // A statement without a result set reads nothing, and runs once.
    CreateNamedUnit("ODBC", "testdsn", 0);
    Query("create table once(x REAL)");
    EXPECT_EQ(Raised([] { Query("create table once(x REAL)"); }), 1849);
}

TEST(OdbcLogin, SplitsAtTheFirstTwoBars) {
    struct Case {
        const char* text;
        const char* source;
        const char* user;
        const char* password;
    };
    for (const Case& c : {Case{"dsn", "dsn", "", ""}, Case{"dsn||", "dsn", "", ""}, Case{"dsn|me", "dsn", "me", ""},
                          Case{"dsn|me|pw|x", "dsn", "me", "pw|x"}, Case{"|me|pw", "", "me", "pw"}}) {
        const LoginParts p = SplitLogin(c.text);
        EXPECT_EQ(p.source, c.source) << c.text;
        EXPECT_EQ(p.user, c.user) << c.text;
        EXPECT_EQ(p.password, c.password) << c.text;
    }
    EXPECT_EQ(WithoutSecret("pw and pwpw", "pw"), "******** and ****************");
    EXPECT_EQ(WithoutSecret("nothing", ""), "nothing");
}

}  // namespace
}  // namespace formatstest
