// The Haver DLX and FAME browsers over the stand-in vendor libraries built beside the
// format tests: which database opens (the unit HAVER before the preference), the alerts
// when none can, the rows in the database's order with their calendars, the values read
// by name (the DLX missing code shown as missing), the FAME source dialog and what it
// remembers (never the server's password), and the error mode and printer after a FAME
// error. The readers run on the interpreter thread, as in the program.
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <gtest/gtest.h>

#include "windows/dbbrowsers.h"
#include "app/interpreter.h"
#include "core/errors.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "core/units.h"
#include "tests/gui/modal.h"
#include "tests/gui/shell_fixture.h"
#include "tests/gui/wizard_harness.h"

namespace {

namespace fs = std::filesystem;
using wizardtest::DialogDriver;

std::mutex alertsMutex;
std::vector<std::string> alerts;

std::vector<std::string> TakeAlerts() {
    std::lock_guard lock(alertsMutex);
    std::vector<std::string> taken;
    taken.swap(alerts);
    return taken;
}

class DatabaseBrowserTest : public InterpreterShellTest {
protected:
    void SetUp() override {
        InterpreterShellTest::SetUp();
        TakeAlerts();
        UICallbacks().Alert = [](const char* text) {
            std::lock_guard lock(alertsMutex);
            alerts.emplace_back(text ? text : "");
        };
        Hooks().preferenceText = PreferenceText;
        dir = fs::temp_directory_path() / ("vosk-dbbrowsers-" + std::to_string(getpid()));
        fs::create_directories(dir / "haver" / "a");
        fs::create_directories(dir / "haver" / "b");
        std::ofstream(dir / "haver" / "a" / "series.dlx") << "GDPQ|30|854|Gross product, quarterly|1 2 1e9 4\n"
                                                              "IPM|40|10112|Industrial production|5 6 7\n"
                                                              "ANN|10|99|Annual|8 9\n"
                                                              "ODD|99|1|A frequency without a calendar|1\n"
                                                              "DAYS|60|1000104|Business days|1 2 3\n";
        std::ofstream(dir / "haver" / "b" / "series.dlx") << "ONLYB|10|100|In the second database|3\n";
        setenv("HAVERDLX", VOSK_HAVER_STANDIN, 1);
        ThePreferences().haver.clear();
        ForgetHaverUnit();
    }
    void TearDown() override {
        ForgetHaverUnit();
        Hooks().preferenceText = [](const char*) -> const char* { return nullptr; };
        ResetUICallbacks();
        InterpreterShellTest::TearDown();
        fs::remove_all(dir);
    }
    // The unit HAVER of an earlier test names no root any more.
    static void ForgetHaverUnit() {
        RunOnInterpreterAndWait([] {
            if (UNIT* unit = FindUnit("HAVER", kFindWithFile)) unit->SetFileName("");
        });
    }
    std::size_t Windows() const { return appl->Documents().size(); }
    static std::vector<std::string> Rows(VoskDataFileDocument& w) {
        std::vector<std::string> rows;
        for (std::int64_t r = 0; r < w.List().RowCount(); ++r) rows.push_back(w.List().RowText(r));
        return rows;
    }
    static std::vector<double> Values(VoskDataFileDocument& w, const char* name) {
        for (const DataEntry& e : w.List().Entries())
            if (e.name == name) return w.List().EntryValues(e.number);
        ADD_FAILURE() << "no entry " << name;
        return {};
    }
    std::string Root(const char* db) const { return (dir / "haver" / db).string(); }
    fs::path dir;
};

TEST_F(DatabaseBrowserTest, TheHaverDatabaseIsTheUnitsRootElseThePreference) {
    struct Case {
        const char* unit;        // the root OPEN HAVER names; null: no unit
        const char* preference;  // the HAVER preference
        const char* library;     // HAVERDLX; null: the stand-in
        const char* first;       // the first listed series; null: no window
        const char* alert;       // the start of the alert; null: none
    };
    const std::string a = Root("a"), b = Root("b"), none = Root("none");
    const Case cases[] = {
        {nullptr, "", nullptr, nullptr, "No Haver Database to Open\nUse OPEN HAVER <<root for database>>"},
        {nullptr, "   ", nullptr, nullptr, "No Haver Database to Open\nUse OPEN HAVER <<root for database>>"},
        {nullptr, a.c_str(), nullptr, "GDPQ", "Warning 1927. Haver series ODD"},
        {nullptr, a.c_str(), "", nullptr, "1803. The file of the Haver DLX library cannot be opened"},
        // From here on the unit HAVER exists.
        {b.c_str(), a.c_str(), nullptr, "ONLYB", nullptr},
        {b.c_str(), "", nullptr, "ONLYB", nullptr},
        {none.c_str(), a.c_str(), nullptr, nullptr, "Can't open Haver data base "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit ? c.unit : "(no unit)") + " / " + c.preference);
        if (c.unit) Run(io, (std::string("open haver ") + c.unit).c_str());
        ThePreferences().haver = c.preference;
        setenv("HAVERDLX", c.library ? c.library : VOSK_HAVER_STANDIN, 1);
        const std::size_t before = Windows();
        DLXSeriesBrowser* w = OpenDlxBrowser();
        const std::vector<std::string> told = TakeAlerts();
        if (c.alert) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].rfind(c.alert, 0), 0u) << told[0];
        } else {
            EXPECT_TRUE(told.empty()) << told[0];
        }
        EXPECT_EQ(ErrorMode.load(), kErrorModeNormal);
        if (!c.first) {
            EXPECT_EQ(w, nullptr);
            EXPECT_EQ(Windows(), before) << "no window";
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(std::string(w->Title()), "DLX - Main Categories");
        EXPECT_EQ(appl->Active(), w);
        EXPECT_TRUE(w->IsReadOnly());
        ASSERT_GE(w->List().RowCount(), 1);
        EXPECT_EQ(w->List().Entry(w->List().RowEntry(0)).name, c.first);
        w->Destroy();
        EXPECT_EQ(Windows(), before);
    }
}

TEST_F(DatabaseBrowserTest, TheHaverListShowsEachSeriesOnceWithItsCalendarAndValues) {
    ThePreferences().haver = "  " + Root("a");
    DLXSeriesBrowser* w = OpenDlxBrowser();
    ASSERT_NE(w, nullptr);
    TakeAlerts();  // the series without a calendar
    // In the database's order, the one without a calendar left out.
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"GDPQ\t4\tQ\t1985:04  1986:03\tGross product, quarterly",
                                                  "IPM\t3\tM\t2001:12  2002:02\tIndustrial production",
                                                  "ANN\t2\tA\t1999:01  2000:01\tAnnual",
                                                  "DAYS\t3\tD\t2000:01:04 2000:01:06\tBusiness days"}));
    for (const DataEntry& e : w->List().Entries()) {
        EXPECT_EQ(e.state, kEntryNew) << e.name;
        EXPECT_EQ(e.commentCount, 1) << e.name;
    }
    // A name sort reorders the rows, not the entries.
    w->List().Filter().sortOrder = 1;
    w->List().changed = true;
    w->Refilter();
    EXPECT_EQ(w->List().RowText(0).substr(0, 4), "ANN\t");
    EXPECT_EQ(w->List().RowText(3).substr(0, 4), "IPM\t");
    // Values come from the database by name whenever they are needed; the library's
    // missing code 1e9 shows as missing.
    const std::vector<double> gdp = Values(*w, "GDPQ");
    ASSERT_EQ(gdp.size(), 4u);
    EXPECT_EQ(gdp[0], 1);
    EXPECT_EQ(gdp[1], 2);
    EXPECT_TRUE(IsMissingValue(gdp[2]));
    EXPECT_EQ(gdp[3], 4);
    EXPECT_EQ(Values(*w, "DAYS"), (std::vector<double>{1, 2, 3}));
    // Copied and pasted into a data window, the series keep their dates and values.
    const std::vector<DataEntry>& entries = w->List().Entries();
    std::vector<std::int64_t> rows;
    for (std::int64_t r = 0; r < w->List().RowCount(); ++r) rows.push_back(r);
    w->SelectRows(rows);
    w->Copy();
    VoskDataFileDocument* file = VoskDataFileDocument::MakeNew();
    file->Paste();
    ASSERT_EQ(file->List().Entries().size(), entries.size());
    for (const DataEntry& pasted : file->List().Entries()) {
        SCOPED_TRACE(pasted.name);
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const DataEntry& e) { return e.name == pasted.name; });
        ASSERT_NE(same, entries.end());
        EXPECT_EQ(EntryDatesText(pasted), EntryDatesText(*same));
        EXPECT_EQ(pasted.comment1, same->comment1);
        const std::vector<double> want = Values(*w, pasted.name.c_str());
        ASSERT_EQ(pasted.pending.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k)
            EXPECT_TRUE(pasted.pending[k] == want[k] || (IsMissingValue(pasted.pending[k]) && IsMissingValue(want[k]))) << k;
    }
    file->SetModified(0);
    file->Destroy();
    // A read-only list: nothing is deleted or dropped into it.
    EXPECT_EQ(w->CanDelete(), 0);
    EXPECT_EQ(w->CanPaste(), 0);
    w->Destroy();
    EXPECT_TRUE(TakeAlerts().empty());
}

// ---- FAME ----

class FameBrowserTest : public DatabaseBrowserTest {
protected:
    void SetUp() override {
        DatabaseBrowserTest::SetUp();
        db = (dir / "local.db").string();
        std::ofstream(db) << "FAME STAND-IN DATABASE\n"
                             "OUTPUT.Q|1|1|162|7961|Output, quarterly|   |3fc00000 7f000010 40200000 \n"
                             "NAMES|1|4|162|7961|||00000000 \n"
                             "IP|1|5|129|24001|Industrial production||3ff0000000000000 47e0000200000000 \n";
        served = (dir / "served.db").string();
        std::ofstream(served) << "FAME STAND-IN DATABASE\n"
                                 "CPI|1|5|203|1995|Prices, annual||4000000000000000 4008000000000000 \n";
        Preferences& p = ThePreferences();
        p.fameDbLocal = db;
        p.fameServer.clear();
        p.fameDbServer.clear();
        RememberFameSource(RememberedFameSource());
    }
    // Answers the source dialog when it opens: acts on it and presses OK (or Cancel).
    static void AnswerSource(std::function<void(DialogDriver&)> act, bool ok = true) {
        WhenModalTitled("Fame Browser Source", [act, ok](QWidget* modal) {
            DialogDriver d(modal);
            act(d);
            if (ok) d.OK();
            else d.Cancel();
        });
    }
    std::string db, served;
};

// First of the FAME tests: the interface, once loaded, stays for the process.
TEST_F(FameBrowserTest, WithoutTheInterfaceTheAlertSaysSoAndNoWindowOpens) {
    unsetenv("FAME");
    const std::size_t before = Windows();
    AnswerSource([](DialogDriver&) {});
    EXPECT_EQ(OpenFameBrowser(), nullptr);
    const std::vector<std::string> told = TakeAlerts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("FAME Environment Variable Not Defined"), std::string::npos) << told[0];
    EXPECT_EQ(Windows(), before);
}

TEST_F(FameBrowserTest, TheSourceDialogEnablesByChoiceAndKeepsThePasswordOut) {
    // Server File: Browse and the local path off, the server fields on; OK stores them.
    AnswerSource([](DialogDriver& d) {
        EXPECT_TRUE(d.Checked("localFile"));
        EXPECT_TRUE(d.Reachable("browse"));
        for (const char* field : {"database", "server", "password"}) EXPECT_FALSE(d.Reachable(field)) << field;
        d.Click("serverFile");
        EXPECT_FALSE(d.Reachable("browse"));
        EXPECT_FALSE(d.Reachable("localPath"));
        d.SetText("database", "macro.db");
        d.SetText("server", "fame|dbhost|ana|sesame77");
    });
    ASSERT_EQ(RunFameSetupDialog(), 1);
    EXPECT_EQ(ThePreferences().fameServer, "fame|dbhost|ana");
    EXPECT_EQ(ThePreferences().fameDbServer, "macro.db");
    FameSource s = RememberedFameSource();
    EXPECT_EQ(s.choice, 1);
    EXPECT_EQ(s.password, "sesame77");
    EXPECT_EQ(FameServerText(s), "fame|dbhost|ana|sesame77");
    // Opened again: the choice remembered, the password not shown in the clear.
    AnswerSource([](DialogDriver& d) {
        EXPECT_TRUE(d.Checked("serverFile"));
        EXPECT_EQ(d.Text("server"), "fame|dbhost|ana");
        auto* secret = qobject_cast<QLineEdit*>(d.Control("password"));
        ASSERT_NE(secret, nullptr);
        EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
        EXPECT_EQ(secret->displayText().toStdString().find("sesame77"), std::string::npos);
        d.Click("localFile");
    });
    ASSERT_EQ(RunFameSetupDialog(), 1);
    EXPECT_EQ(RememberedFameSource().choice, 0);
    // The reader's form of a server with fewer parts keeps the password in fourth place.
    const struct {
        const char* server;
        const char* password;
        const char* text;
    } forms[] = {{"svc|host|me", "pw", "svc|host|me|pw"}, {"host", "pw", "host|||pw"}, {"svc|host|me", "", "svc|host|me"}};
    for (const auto& f : forms) {
        FameSource source;
        source.server = f.server;
        source.password = f.password;
        EXPECT_EQ(FameServerText(source), f.text) << f.server;
    }
}

TEST_F(FameBrowserTest, BrowseFillsTheLocalPathAndCancelLeavesIt) {
    const std::string other = (dir / "OTHER.DB").string();
    std::ofstream(other) << "FAME STAND-IN DATABASE\n";
    for (const bool choose : {false, true}) {
        AnswerSource([&](DialogDriver& d) {
            ChooseWhenModal(choose ? QString::fromStdString(other) : QString());
            d.Click("browse");
            EXPECT_EQ(d.Text("localPath"), choose ? other : db);
        });
        ASSERT_EQ(RunFameSetupDialog(), 1);
        EXPECT_EQ(ThePreferences().fameDbLocal, choose ? other : db);
    }
    EXPECT_TRUE(TakeAlerts().empty());
}

TEST_F(FameBrowserTest, TheLocalListAndAServerErrorWithTheErrorStateKept) {
    setenv("FAME", VOSK_FAME_HOME, 1);
    // A local database: its series objects in order, the string object left out.
    AnswerSource([](DialogDriver&) {});
    FAMESeriesBrowser* w = OpenFameBrowser();
    ASSERT_NE(w, nullptr) << (TakeAlerts().empty() ? "" : TakeAlerts()[0]);
    EXPECT_EQ(std::string(w->Title()), "FAME - Main Categories");
    EXPECT_EQ(appl->Active(), w);
    EXPECT_EQ(Rows(*w), (std::vector<std::string>{"OUTPUT.Q\t3\tQ\t1990:02  1990:04\tOutput, quarterly",
                                                  "IP\t2\tM\t2000:02  2000:03\tIndustrial production"}));
    const std::vector<double> output = Values(*w, "OUTPUT.Q");
    ASSERT_EQ(output.size(), 3u);
    EXPECT_EQ(output[0], 1.5);
    EXPECT_TRUE(IsMissingValue(output[1]));
    EXPECT_EQ(output[2], 2.5);
    w->Destroy();

    // Through a server: a refused login is told without the password and opens nothing;
    // the error mode and printer are as before.
    struct Case {
        const char* password;
        const char* database;
        const char* first;  // null: no window
        const char* call;   // the call the alert names
    };
    const std::string absent = (dir / "absent.db").string();
    const Case cases[] = {
        {"sesame77", served.c_str(), nullptr, "cfmopcn"},
        {"letmein", absent.c_str(), nullptr, "cfmopdc"},
        {"letmein", served.c_str(), "CPI", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " " + c.database);
        const std::string database = c.database;
        AnswerSource([&](DialogDriver& d) {
            d.Click("serverFile");
            d.SetText("database", database);
            d.SetText("server", "svc|host|me");
            d.SetText("password", c.password);
        });
        const ErrorLinePrinterFn printer = ErrorLinePrinter.load();
        const std::size_t before = Windows();
        FAMESeriesBrowser* s = OpenFameBrowser();
        const std::vector<std::string> told = TakeAlerts();
        EXPECT_EQ(ErrorMode.load(), kErrorModeNormal);
        EXPECT_EQ(ErrorLinePrinter.load(), printer);
        if (!c.first) {
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(Windows(), before);
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].rfind("1901.", 0), 0u) << told[0];
            EXPECT_NE(told[0].find(c.call), std::string::npos) << told[0];
            EXPECT_EQ(told[0].find(c.password), std::string::npos) << told[0];
            continue;
        }
        ASSERT_NE(s, nullptr) << (told.empty() ? "" : told[0]);
        EXPECT_EQ(Rows(*s), (std::vector<std::string>{"CPI\t2\tA\t1995:01  1996:01\tPrices, annual"}));
        EXPECT_EQ(Values(*s, "CPI"), (std::vector<double>{2, 3}));
        s->Destroy();
    }
    EXPECT_EQ(ThePreferences().fameServer, "svc|host|me");
    // Cancel ends the command.
    AnswerSource([](DialogDriver&) {}, false);
    EXPECT_EQ(OpenFameBrowser(), nullptr);
    EXPECT_TRUE(TakeAlerts().empty());
}

}  // namespace
