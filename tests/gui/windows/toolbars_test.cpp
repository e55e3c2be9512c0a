// Every toolbar button of every window kind is clicked, on a window made afresh for it, and
// does what the menu item of the same name does on a window made the same way: the same
// windows open, the same dialogs ask, the same text reaches the clipboard, the same undo
// step is left. A button without a menu twin is clicked too: it must end without a fault.
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

#include "app/interpreter.h"
#include "app/preferences.h"
#include "app/serieswin.h"
#include "core/hooks.h"
#include "core/uicallbacks.h"
#include "framework/toolbar.h"
#include "graphics/output.h"
#include "tests/formats/loopback_server.h"
#include "tests/graphics/sample_picture.h"
#include "tests/gui/shell_fixture.h"
#include "textwindows/textwin.h"
#include "windows/dataedit.h"
#include "windows/datafiledoc.h"
#include "windows/dbbrowsers.h"
#include "windows/fredbrowser.h"
#include "windows/graphwin.h"
#include "windows/matrixwin.h"
#include "windows/quickviews.h"
#include "windows/reportwin.h"

namespace {

// What a command left behind.
struct Effect {
    std::vector<std::string> windows;  // the captions of the windows, in order
    std::vector<std::string> asked;    // the titles of the dialogs and boxes that opened
    std::vector<std::string> alerts;
    std::string clipboard;
    std::string undo;
    bool operator==(const Effect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Effect& e) {
    out << "windows:";
    for (const auto& w : e.windows) out << " [" << w << "]";
    out << " asked:";
    for (const auto& a : e.asked) out << " [" << a << "]";
    out << " alerts:";
    for (const auto& a : e.alerts) out << " [" << a << "]";
    return out << " clipboard [" << e.clipboard << "] undo [" << e.undo << "]";
}

class ToolbarsTest : public InterpreterShellTest {
protected:
    void SetUp() override {
        InterpreterShellTest::SetUp();
        UICallbacks().Alert = [](const char* text) {
            std::lock_guard lock(mutex_);
            alerts_.emplace_back(text ? text : "");
        };
        // Every dialog or box that opens is noted and cancelled, as a user who looked at it.
        closer_ = new QTimer;
        closer_->setInterval(5);
        QObject::connect(closer_, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->property("noted").toBool()) return;
            modal->setProperty("noted", true);
            {
                std::lock_guard lock(mutex_);
                asked_.push_back(modal->windowTitle().toStdString());
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (QAbstractButton* no = box->button(QMessageBox::No)) return no->click();
                if (QAbstractButton* cancel = box->button(QMessageBox::Cancel)) return cancel->click();
            }
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        });
        closer_->start();
    }
    void TearDown() override {
        delete closer_;
        CloseAll();
        InterpreterShellTest::TearDown();
    }
    void CloseAll() {
        // One at a time: closing a data window closes its series editors with it.
        for (bool more = true; more;) {
            more = false;
            for (EDocument* d : appl->Documents())
                if (d != io) {
                    d->SetModified(0);
                    d->EDocument::Destroy();
                    more = true;
                    break;
                }
        }
        // A button that switched the input window's mode leaves it as it was.
        TheTextWindowsState().readyLocal.store(1);
        Settle();
    }
    static void Settle() {
        ASSERT_TRUE(Until([] { return Idle(); }));
        // Work handed to the interpreter thread before this (a copy, an export) has ended.
        RunOnInterpreterAndWait([] {});
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
    }
    void Begin() {
        std::lock_guard lock(mutex_);
        asked_.clear();
        alerts_.clear();
        QGuiApplication::clipboard()->setText("before");
    }
    Effect Taken(EDocument* window) {
        Settle();
        Effect e;
        for (EDocument* d : appl->Documents())
            if (d != window && d != io && d->Window()) e.windows.push_back(d->Window()->Caption());
        std::sort(e.windows.begin(), e.windows.end());
        {
            std::lock_guard lock(mutex_);
            e.asked = asked_;
            e.alerts = alerts_;
        }
        e.clipboard = QGuiApplication::clipboard()->text().toStdString();
        std::string undo;
        if (window && appl->FindByWindow(window->Window()) == window) window->GetUndoText(undo);
        e.undo = undo;
        return e;
    }
    // The toolbar's button of a command, with its place in the table; null when none.
    static QAction* Button(int command) {
        const ToolbarTable* table = TheToolBar().Shown();
        const auto& actions = TheToolBar().Actions();
        for (size_t i = 0; table && i < table->size() && i < actions.size(); ++i)
            if ((*table)[i].command == command) return actions[i];
        return nullptr;
    }
    // Clicks each button of the window kind that make() opens, each time on a new window;
    // a button with a menu twin (twins: button command, menu command) is compared with
    // the twin chosen on another new window. Answers the commands of the buttons shown.
    std::vector<int> ClickEveryButton(const std::function<EDocument*()>& make, const std::map<int, int>& twins) {
        std::vector<int> commands;
        make();
        Settle();
        if (const ToolbarTable* shown = TheToolBar().Shown()) {
            for (size_t i = 0; i < shown->size(); ++i) {
                const ToolbarButton& b = (*shown)[i];
                if (b.command < 0) break;
                if (b.command == 0) continue;
                commands.push_back(b.command);
                // A picture of its own for every button and its alternate, and a tool tip.
                EXPECT_TRUE(ToolbarPictureDeclared(b.bitmap)) << b.bitmap;
                if (b.altBitmap) {
                    EXPECT_TRUE(ToolbarPictureDeclared(b.altBitmap)) << b.altBitmap;
                }
                EXPECT_FALSE(ToolbarTip(b.bitmap).empty()) << b.bitmap;
                if (i < TheToolBar().Actions().size()) {
                    EXPECT_FALSE(TheToolBar().Actions()[i]->icon().isNull()) << b.bitmap;
                }
            }
        }
        CloseAll();
        for (const int command : commands) {
            Begin();
            EDocument* window = make();
            Settle();
            QAction* button = Button(command);
            EXPECT_NE(button, nullptr) << command;
            if (!button) continue;
            const std::string tip = button->toolTip().toStdString();
            const bool enabled = button->isEnabled();
            if (enabled) button->trigger();
            const Effect clicked = Taken(window);
            CloseAll();
            const auto twin = twins.find(command);
            if (twin == twins.end()) continue;
            Begin();
            window = make();
            Settle();
            if (enabled) appl->Frame()->onCommand(twin->second);
            const Effect chosen = Taken(window);
            CloseAll();
            EXPECT_EQ(clicked, chosen) << "the button " << tip << " and its menu item " << twin->second;
        }
        return commands;
    }
    static DataEntry Series(const char* name, std::vector<double> values) {
        DataEntry e;
        e.name = name;
        e.calendar.type = kCalUndated;
        e.count = static_cast<std::int64_t>(values.size());
        e.pending = std::move(values);
        return e;
    }
    // A data window with two series, both selected.
    static VoskDataFileDocument* DataWindow(bool readOnly) {
        VoskDataFileDocument* w = VoskDataFileDocument::MakeNew();
        w->AddSeries({Series("ALPHA", {1, 2, 3, 4, 5, 6}), Series("BETA", {2, 1, 4, 3, 6, 5})}, "Drop");
        w->SetReadOnly(readOnly ? 1 : 0);
        w->SelectAll();
        w->BringToFront();
        return w;
    }
    static std::mutex mutex_;
    static std::vector<std::string> asked_, alerts_;
    QTimer* closer_ = nullptr;
};

std::mutex ToolbarsTest::mutex_;
std::vector<std::string> ToolbarsTest::asked_, ToolbarsTest::alerts_;

// The native data-file window, and a read-only one as the database browsers are: each
// button acts as its menu item, the quick views among them; New Series and Rename have
// none.
TEST_F(ToolbarsTest, TheDataWindowsButtonsDoWhatTheirMenuItemsDo) {
    const std::map<int, int> twins = {{1, Cmd::SelectAll}, {2, Cmd::ChangeLayout},  {3, Cmd::Copy},  {5, Cmd::Undo},  {6, Cmd::Redo},  {7, Cmd::Merge},
                                      {8, Cmd::Export}, {11, Cmd::TimeSeriesGraph}, {12, Cmd::Histogram}, {13, Cmd::BoxPlot}, {14, Cmd::Statistics}, {15, Cmd::Autocorrelations}};
    for (const bool readOnly : {false, true})
        EXPECT_EQ(ClickEveryButton([readOnly] { return DataWindow(readOnly); }, twins),
                  (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14}));
}

// The data window's buttons reach the list: Time Series Graph opens the graph of the
// selected series and Statistics their report, as the View menu does.
TEST_F(ToolbarsTest, TheDataWindowsQuickViewButtonsOpenTheirWindows) {
    for (const int command : {11, 14}) {
        Begin();
        EDocument* w = DataWindow(false);
        Settle();
        ASSERT_NE(Button(command), nullptr);
        Button(command)->trigger();
        EXPECT_EQ(Taken(w).windows.size(), 1u) << command;
        CloseAll();
    }
}

TEST_F(ToolbarsTest, TheTextWindowsAndTheSeriesWindowsButtonsDoWhatTheirMenuItemsDo) {
    ClickEveryButton(
        [] {
            auto* w = new VoskTextDocument;
            w->InitNew();
            w->BringToFront();
            return static_cast<EDocument*>(w);
        },
        {{2, Cmd::Save}, {3, Cmd::Print}, {4, Cmd::Cut}, {5, Cmd::Copy}, {6, Cmd::Paste}, {7, Cmd::Find}, {8, Cmd::SelectAll}});
    ClickEveryButton(
        [] {
            VoskSeriesList* w = ShowSeriesWindow();
            w->BringToFront();
            return static_cast<EDocument*>(w);
        },
        {{1, Cmd::SelectAll}, {2, Cmd::ChangeLayout}, {4, Cmd::Find}, {7, Cmd::Merge}, {11, Cmd::TimeSeriesGraph}, {12, Cmd::Histogram}, {13, Cmd::BoxPlot}, {14, Cmd::Statistics},
         {15, Cmd::Autocorrelations}, {16, Cmd::CovarianceMatrix}, {17, Cmd::DataTable}});
}

// The report's Save button exports, as its Export button does.
TEST_F(ToolbarsTest, TheReportWindowsButtonsDoWhatTheirMenuItemsDo) {
    ClickEveryButton(
        [] {
            const double values[] = {1, 2, 3, 4};
            QuickReport report = SeriesStatisticsReport("X", values, 0, 3);
            VoskReport* w = ShowReportInWindow(*report, "Stats");
            w->SelectAll();
            return static_cast<EDocument*>(w);
        },
        {{1, Cmd::Export}, {2, Cmd::Print}, {3, Cmd::SelectAll}, {4, Cmd::Copy}, {5, Cmd::CopySpecial}, {6, Cmd::Export}, {7, Cmd::ChangeLayout}});
}

// The graph window's Save, Print, Copy and colour buttons act as the File and Edit items;
// Freeze Proportions has no menu item.
TEST_F(ToolbarsTest, TheGraphWindowsButtonsDoWhatTheirMenuItemsDo) {
    EXPECT_EQ(ClickEveryButton(
                  [] {
                      auto* w = new EGraphDoc;
                      w->SetTitle("Sample");
                      auto recorder = CreateGraphRecorder(0, 0);
                      ComposeSampleGraph(*recorder, "Sample");
                      w->AttachPicture(std::make_unique<PictureMem>(*recorder));
                      w->BringToFront();
                      return static_cast<EDocument*>(w);
                  },
                  {{1, Cmd::Save}, {2, Cmd::Print}, {3, Cmd::Copy}, {5, Cmd::ChangeLayout}}),
              (std::vector<int>{1, 2, 3, 4, 5}));
}

// An editable matrix window and a read-only one (whose Missing Value button is grey).
TEST_F(ToolbarsTest, TheMatrixWindowsButtonsDoWhatTheirMenuItemsDo) {
    for (const bool editable : {true, false})
        EXPECT_EQ(ClickEveryButton(
                      [editable] {
                          MatrixWindowData data;
                          data.title = "M";
                          data.rows = 2;
                          data.columns = 2;
                          data.values = {1, 2, 3, 4};
                          data.editable = editable;
                          data.store = [](const std::vector<double>&) { return true; };
                          auto* w = new MatrixDisplay(std::move(data));
                          w->BringToFront();
                          w->SelectAll();
                          return static_cast<EDocument*>(w);
                      },
                      {{1, Cmd::Export}, {2, Cmd::Print}, {3, Cmd::SelectAll}, {4, Cmd::Copy}, {5, Cmd::CopySpecial}, {6, Cmd::Export}, {7, Cmd::Undo}}),
                  (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// The series editor of a series of a data window, a value selected and edited once so
// that Undo has a step to take.
TEST_F(ToolbarsTest, TheSeriesEditorsButtonsDoWhatTheirMenuItemsDo) {
    EXPECT_EQ(ClickEveryButton(
                  [] {
                      VoskDataFileDocument* list = DataWindow(false);
                      list->SetTitle("Owner");
                      list->SetModified(0);
                      auto* editor = new DataEditDocument(list->List(), list);
                      EXPECT_TRUE(editor->LoadEntry(1));
                      editor->StartEditingSeries();
                      editor->BringToFront();
                      editor->MoveCurrentTo(editor->first + 1);
                      editor->MissingValueCommand();
                      return static_cast<EDocument*>(editor);
                  },
                  {{1, Cmd::SelectAll}, {2, Cmd::ChangeLayout}, {3, Cmd::Print}, {4, Cmd::Copy}, {5, Cmd::Paste}, {9, Cmd::Undo}, {10, Cmd::Redo},
                   {13, Cmd::Find}, {14, Cmd::TimeSeriesGraph}, {15, Cmd::Histogram}, {17, Cmd::Statistics}}),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 14, 15}));
}

// The database browsers are read-only data lists: their Import, Undo, Redo, New Series and
// Rename buttons are grey, the others act as the menu items, as on a read-only data window.
class BrowserToolbarsTest : public ToolbarsTest {
protected:
    void SetUp() override {
        ToolbarsTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("vosk-toolbars-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "haver");
        std::ofstream(dir_ / "haver" / "series.dlx") << "GDPQ|30|854|Gross product, quarterly|1 2 3 4\n"
                                                        "ANN|10|99|Annual|8 9\n";
        std::ofstream(dir_ / "local.db") << "FAME STAND-IN DATABASE\n"
                                            "IP|1|5|129|24001|Industrial production||3ff0000000000000 4000000000000000 \n";
        setenv("HAVERDLX", VOSK_HAVER_STANDIN, 1);
        setenv("FAME", VOSK_FAME_HOME, 1);
        ThePreferences().haver = (dir_ / "haver").string();
        Hooks().preferenceText = [](const char* name) -> const char* {
            const auto it = Settings().find(name);
            return it == Settings().end() ? PreferenceText(name) : it->second.c_str();
        };
    }
    void TearDown() override {
        ToolbarsTest::TearDown();
        Hooks().preferenceText = [](const char*) -> const char* { return nullptr; };
        ThePreferences().haver.clear();
        std::filesystem::remove_all(dir_);
    }
    static std::map<std::string, std::string>& Settings() {
        static std::map<std::string, std::string> settings;
        return settings;
    }
    // Every row selected, the window in front.
    static EDocument* Shown(VoskDataFileDocument* w) {
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        w->SelectAll();
        w->BringToFront();
        return w;
    }
    static const std::map<int, int>& Twins() {
        static const std::map<int, int> twins = {{1, Cmd::SelectAll},  {2, Cmd::ChangeLayout},  {3, Cmd::Copy},  {5, Cmd::Undo},
                                                 {6, Cmd::Redo},  {7, Cmd::Merge},  {8, Cmd::Export},  {11, Cmd::TimeSeriesGraph},
                                                 {12, Cmd::Histogram}, {13, Cmd::BoxPlot}, {14, Cmd::Statistics}, {15, Cmd::Autocorrelations}};
        return twins;
    }
    static std::vector<int> AllButtons() { return {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14}; }
    // The commands of the grey buttons of the browser make() opens.
    std::vector<int> GreyButtons(const std::function<EDocument*()>& make) {
        make();
        Settle();
        std::vector<int> grey;
        const ToolbarTable* table = TheToolBar().Shown();
        const auto& actions = TheToolBar().Actions();
        for (size_t i = 0; table && i < table->size() && i < actions.size(); ++i)
            if ((*table)[i].command > 0 && !actions[i]->isEnabled()) grey.push_back((*table)[i].command);
        CloseAll();
        return grey;
    }
    static std::vector<int> ReadOnlyGrey() { return {5, 6, 7, 9, 10}; }
    std::filesystem::path dir_;
};

TEST_F(BrowserToolbarsTest, TheFredBrowsersButtonsDoWhatTheirMenuItemsDo) {
    const std::string page =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<seriess>\r\n"
        "  <series id=\"GDP\" title=\"Gross Domestic Product\" observation_start=\"1947-04-01\" "
        "observation_end=\"1948-01-01\" frequency_short=\"Q\"/>\r\n</seriess>\r\n";
    const std::string values =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<observations>\r\n"
        "<observation date=\"1947-04-01\" value=\"245.968\"/>\r\n"
        "<observation date=\"1947-07-01\" value=\"249.585\"/>\r\n</observations>\r\n";
    formatstest::LoopbackServer server(
        {{"/fred/category/series?category_id=10", page}, {"/fred/series/observations?series_id=GDP", values}}, "api_key");
    Settings()["FREDURL"] = server.Address();
    Settings()["FRED"] = "0123456789abcdef0123456789abcdef";
    const auto make = [] {
        auto* w = new FREDSeriesBrowser("10", FetchFredSeries("10"));
        w->SetTitle("FRED - Series from Population");
        return Shown(w);
    };
    EXPECT_EQ(GreyButtons(make), ReadOnlyGrey());
    EXPECT_EQ(ClickEveryButton(make, Twins()), AllButtons());
    EXPECT_TRUE(alerts_.empty()) << alerts_.front();
}

TEST_F(BrowserToolbarsTest, TheDlxAndFameBrowsersButtonsDoWhatTheirMenuItemsDo) {
    const auto dlx = [] { return Shown(OpenDlxBrowser()); };
    EXPECT_EQ(GreyButtons(dlx), ReadOnlyGrey());
    EXPECT_EQ(ClickEveryButton(dlx, Twins()), AllButtons());
    const std::string db = (dir_ / "local.db").string();
    const auto fame = [db] {
        auto* w = new FAMESeriesBrowser(db, "");
        EXPECT_TRUE(w->Opened());
        w->SetTitle("FAME - Main Categories");
        return Shown(w);
    };
    EXPECT_EQ(GreyButtons(fame), ReadOnlyGrey());
    EXPECT_EQ(ClickEveryButton(fame, Twins()), AllButtons());
    EXPECT_TRUE(alerts_.empty()) << alerts_.front();
}

}  // namespace
