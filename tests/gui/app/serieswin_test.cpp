// The Series window: its rows follow the series table, %SELSERIES and the wizards read its
// selection, its View commands open report and graph windows, and the covariance view
// agrees with numpy (seriesviews/covariance.py, covariance.txt).
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "windows/datafiledoc.h"
#include "app/interpreter.h"
#include "app/serieswin.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "framework/filedialogs.h"
#include "core/series.h"
#include "tests/gui/modal.h"
#include "tests/gui/shell_fixture.h"
#include "windows/graphwin.h"
#include "windows/reportwin.h"
#include "windows/tsedit.h"
#include "tests/gui/wizard_harness.h"
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace {

using wizardtest::DialogDriver;
using wizardtest::RunScripted;

// The numpy values of a case: the count kept, the packed covariances, the correlations.
struct Reference {
    std::int64_t used = 0;
    std::vector<double> covariances, correlations;
};
std::map<std::string, Reference> References() {
    std::map<std::string, Reference> out;
    std::ifstream in(VOSK_SERIESVIEWS_FIXTURES "/covariance.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        Reference r;
        words >> name >> r.used;
        std::vector<double> all;
        for (double v; words >> v;) all.push_back(v);
        // n(n+1)/2 covariances and n(n-1)/2 correlations: n from their total n^2.
        const auto n = static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(all.size()))));
        r.covariances.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n * (n + 1) / 2));
        r.correlations.assign(all.begin() + static_cast<std::ptrdiff_t>(n * (n + 1) / 2), all.end());
        out[name] = r;
    }
    return out;
}

class SeriesWindowTest : public InterpreterShellTest {
protected:
    void SetUp() override {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        InterpreterShellTest::SetUp();
    }
    // The window once its rows are the series table's.
    VoskSeriesList* Current() {
        VoskSeriesList* w = ShowSeriesWindow();
        EXPECT_TRUE(Until([&] {
            appl->UpdateMenus();
            return !w->RefreshPending();
        }));
        return w;
    }
    static std::vector<std::string> Names(VoskSeriesList& w) {
        std::vector<std::string> names;
        for (const SeriesListRow& r : w.SeriesRows()) names.push_back(r.entry.name);
        return names;
    }
    static std::string Cell(VoskSeriesList& w, std::int64_t row, std::int64_t column) {
        std::string text;
        CellFormat format;
        w.GetCellText(row, column, text, format);
        return text;
    }
    // Selects the rows of these names only.
    static void Select(VoskSeriesList& w, const std::vector<std::string>& names) {
        w.list.SetSelected(0, w.list.count - 1, 0);
        const auto& rows = w.SeriesRows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (const std::string& n : names)
                if (rows[i].entry.name == n) w.list.SetSelected(static_cast<std::int64_t>(i), static_cast<std::int64_t>(i), 1);
        w.ShowChanges();
    }
    bool Enabled(int command) {
        appl->UpdateMenus();
        QAction* a = appl->Frame()->Action(command);
        return a && a->isEnabled();
    }
    // The document of the type that the command opened.
    template <class T>
    T* Opened(int command, VoskSeriesList& w) {
        const auto before = appl->Documents();
        const std::set<EDocument*> had(before.begin(), before.end());
        w.DoViewCommand(command);
        T* found = nullptr;
        Until([&] {
            for (EDocument* d : appl->Documents())
                if (!had.count(d))
                    if (auto* t = dynamic_cast<T*>(d)) found = t;
            return found != nullptr;
        });
        return found;
    }
    // The text of the alert the command shows (closed with OK).
    std::string AlertOf(int command, VoskSeriesList& w) {
        auto text = std::make_shared<std::string>();
        WhenModal([text](QWidget* box) {
            if (auto* m = qobject_cast<QMessageBox*>(box)) *text = m->text().toStdString();
            else if (auto* l = box->findChild<QLabel*>()) *text = l->text().toStdString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        w.DoViewCommand(command);
        Until([&] { return !text->empty(); });
        return *text;
    }
    // Gives the series these values from the first entry.
    void SetValues(const std::string& name, std::int64_t first, const std::vector<double>& values) {
        std::string lines;
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::int64_t t = first + static_cast<std::int64_t>(k);
            std::ostringstream line;
            line << "set " << name << " " << t << " " << t << " = ";
            if (std::isnan(values[k])) line << "%na";
            else line << values[k];
            lines += line.str() + "\n";
        }
        RunLines(lines);
    }
    // A report window's cells as it shows them.
    static double Number(EReport& r, std::int64_t row, std::int64_t column) {
        double v = 0;
        return r.GetCellValue(row, column, v) == 1 ? v : NAN;
    }
    static std::string Text(EReport& r, std::int64_t row, std::int64_t column) {
        std::string text;
        CellFormat format;
        r.GetCellText(row, column, text, format);
        return text;
    }
    static std::int64_t RowCount(EReport& r) {
        std::int64_t rows = 0, columns = 0;
        r.GetDimensions(rows, columns);
        return rows;
    }
    static std::int64_t LabelRow(EReport& r, const std::string& label) {
        for (std::int64_t row = 0; row < RowCount(r); ++row)
            if (Text(r, row, 0) == label) return row;
        return -1;
    }
};

TEST_F(SeriesWindowTest, RowsMirrorTheSeriesTable) {
    RunLines("set x1 1 4 = t\nset x2 1 4 = t\nset x3 2 3 = t\ndeclare series nodata\n");
    VoskSeriesList* w = Current();
    EXPECT_EQ(Names(*w), (std::vector<std::string>{"X1", "X2", "X3", "NODATA"}));
    EXPECT_STREQ(w->Title(), "List of Series");
    EXPECT_EQ(Cell(*w, 2, 1), "2") << "X3 holds values at entries 2 and 3";
    EXPECT_EQ(Cell(*w, 2, 3), "2  3");
    EXPECT_EQ(Cell(*w, 3, 1), "0");
    EXPECT_EQ(Cell(*w, 3, 3), "No Data");
    EXPECT_EQ(ShowSeriesWindow(), w) << "one Series window";

    Run(io, "release x2");
    Run(io, "set x4 1 9 = t");
    ASSERT_TRUE(Until([&] {
        appl->UpdateMenus();
        return Names(*w) == std::vector<std::string>{"X1", "X3", "NODATA", "X4"};
    })) << testing::PrintToString(Names(*w));
    EXPECT_EQ(Cell(*w, 3, 1), "9");
    // A series written further shows its new count.
    Run(io, "set x1 1 6 = t");
    ASSERT_TRUE(Until([&] {
        appl->UpdateMenus();
        return Cell(*w, 0, 1) == "6";
    }));
    w->Close();
    EXPECT_EQ(SeriesWindow(), nullptr);
}

// %SELSERIES gives the selected rows' series numbers (not their places in the list), the
// View items follow the selection, and the wizards find the first selected series.
TEST_F(SeriesWindowTest, SelectionReachesSelseriesTheMenusAndTheWizards) {
    Run(io, "compute v = %selseries()");
    Run(io, "display %rows(v) %cols(v)");
    RunLines("set a 1 3 = t\nset b 1 3 = t\nset c 1 3 = t\nrelease a\n");
    VoskSeriesList* w = Current();
    ASSERT_EQ(Names(*w), (std::vector<std::string>{"B", "C"}));
    for (const int c : {Cmd::TimeSeriesGraph, Cmd::Histogram, Cmd::BoxPlot, Cmd::Autocorrelations, Cmd::Statistics, Cmd::CovarianceMatrix, Cmd::DataTable}) EXPECT_FALSE(Enabled(c)) << c;
    EXPECT_EQ(SeriesWindowFirstSelected(), nullptr);

    Select(*w, {"B", "C"});
    for (const int c : {Cmd::TimeSeriesGraph, Cmd::Histogram, Cmd::BoxPlot, Cmd::Autocorrelations, Cmd::Statistics, Cmd::CovarianceMatrix, Cmd::DataTable}) EXPECT_TRUE(Enabled(c)) << c;
    const std::size_t from = io->Text().size();
    Run(io, "display %selseries()");
    const std::string shown = io->Text().substr(from);
    EXPECT_NE(shown.find("2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("3"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("1\n"), std::string::npos) << "positions are not numbers: " << shown;
    SERIES* first = SeriesWindowFirstSelected();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SeriesNumberOf(first), 2);

    Select(*w, {});
    EXPECT_FALSE(Enabled(Cmd::Statistics));
    const std::size_t again = io->Text().size();
    Run(io, "display %rows(%selseries())");
    EXPECT_NE(io->Text().find("0", again + 10), std::string::npos) << io->Text().substr(again);
}

// Statistics and the data table open report windows, the graphs graph windows.
// A row opened from the window is a workspace series to edit: no "Browse Only", an entry
// line that takes what is typed, and Save writes the values back into the series.
TEST_F(SeriesWindowTest, ARowOpensAnEditorThatWritesTheSeriesBack) {
    RunLines("allocate 10\nset x = t\n");
    VoskSeriesList* w = Current();
    ASSERT_EQ(Names(*w), std::vector<std::string>{"X"});
    w->ActivateCell(0, 0);
    VoskTSEditDocument* e = nullptr;
    ASSERT_TRUE(Until([&] {
        for (EDocument* d : appl->Documents())
            if (auto* t = dynamic_cast<VoskTSEditDocument*>(d)) e = t;
        return e != nullptr;
    }));
    EXPECT_EQ(std::string(e->Title()), "Series Edit: X from List of Series");
    EXPECT_FALSE(e->IsReadOnly());
    EXPECT_EQ(e->editingDisabled, 0);
    e->MoveCurrentTo(2);
    ASSERT_NE(e->Editor(), nullptr) << "an entry line";
    e->Editor()->selectAll();
    QTest::keyClicks(e->Editor(), "42");
    QTest::keyClick(e->Editor(), Qt::Key_Return);
    ASSERT_TRUE(Until([&] { return e->ValueAt(2) == 42.0; })) << "typing changes the value";
    ASSERT_EQ(e->Save(), 1);
    ASSERT_TRUE(Until(Idle));
    RunLines("display x(3)+1000\n");
    EXPECT_NE(io->Text().find("1042"), std::string::npos) << io->Text();
}

TEST_F(SeriesWindowTest, ViewCommandsOpenReportAndGraphWindows) {
    RunLines("calendar(q) 1990 1\nset a 1 5 = t\nset b 4 8 = t*2\ndeclare series nodata\n");
    VoskSeriesList* w = Current();
    Select(*w, {"A", "B"});
    EReport* stats = Opened<EReport>(Cmd::Statistics, *w);
    ASSERT_NE(stats, nullptr);
    EXPECT_STREQ(stats->Title(), "Descriptive Statistics");
    EXPECT_EQ(Text(*stats, 1, 0), "B");
    EXPECT_EQ(Number(*stats, 1, 2), 12.0) << "the mean of 8, 10, ..., 16";

    EReport* view = Opened<EReport>(Cmd::DataTable, *w);
    ASSERT_NE(view, nullptr);
    EReport& r = *view;
    EXPECT_STREQ(r.Title(), "Data View");
    EXPECT_EQ(RowCount(r), 8);
    EXPECT_EQ(Text(r, 0, 0), "1990:01");
    EXPECT_EQ(Text(r, 7, 0), "1991:04");
    EXPECT_EQ(Number(r, 0, 1), 1.0);
    EXPECT_EQ(Text(r, 5, 1), "") << "A has no entry 6";
    EXPECT_EQ(Text(r, 2, 2), "") << "B starts at entry 4";
    EXPECT_EQ(Number(r, 7, 2), 16.0);

    EXPECT_NE(Opened<EGraphDoc>(Cmd::TimeSeriesGraph, *w), nullptr) << "time series graph";
    EXPECT_NE(Opened<EGraphDoc>(Cmd::BoxPlot, *w), nullptr) << "box plots";

    Select(*w, {"A", "NODATA"});
    EXPECT_EQ(AlertOf(Cmd::DataTable, *w), "No data to display");
    EXPECT_EQ(AlertOf(Cmd::CovarianceMatrix, *w), "No data for calculation");
}

// The covariances divide by the entries kept, over the common range, dropping for every
// series the entries where one is missing or SMPL excludes them.
TEST_F(SeriesWindowTest, CovarianceMatrixAgreesWithNumpy) {
    const auto references = References();
    SetValues("a", 1, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3});
    SetValues("b", 3, {2, 7, 1, 8, 2, 8, 1, 8, 2, 8});
    RunLines("set one 1 3 = t\nset c 1 12 = 5\nset d 1 12 = 1\nset d 7 7 = 0\n");
    VoskSeriesList* w = Current();
    const auto check = [&](const std::string& name, const std::vector<std::string>& series) {
        SCOPED_TRACE(name);
        Select(*w, series);
        EReport* report = Opened<EReport>(Cmd::CovarianceMatrix, *w);
        ASSERT_NE(report, nullptr);
        EReport& r = *report;
        EXPECT_STREQ(r.Title(), "Covariance\\Correlation Matrix");
        const Reference& want = references.at(name);
        std::size_t k = 0, q = 0;
        for (std::size_t i = 0; i < series.size(); ++i) {
            const std::int64_t row = LabelRow(r, series[i]);
            ASSERT_GE(row, 0) << series[i];
            for (std::size_t j = 0; j <= i; ++j)
                EXPECT_NEAR(Number(r, row, static_cast<std::int64_t>(j) + 1), want.covariances[k++], 1e-12);
        }
        for (std::size_t i = 0; i < series.size(); ++i)
            for (std::size_t j = i + 1; j < series.size(); ++j)
                EXPECT_NEAR(Number(r, LabelRow(r, series[i]), static_cast<std::int64_t>(j) + 1), want.correlations[q++], 1e-12);
    };
    check("overlap", {"A", "B"});
    check("single", {"ONE"});
    Run(io, "smpl(series=d) 1 12");
    check("smpl7", {"A", "B"});
    Run(io, "smpl");
    Run(io, "set a 5 5 = %na");
    check("na5", {"A", "B"});

    // A constant series correlates 0 with the others.
    Select(*w, {"B", "C"});
    EReport* constant = Opened<EReport>(Cmd::CovarianceMatrix, *w);
    ASSERT_NE(constant, nullptr);
    const std::int64_t row = LabelRow(*constant, "B");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Number(*constant, row, 2), 0.0);
}

// ---- drops, imports, the layout and the value search ----

// A native data file window on a copy of the fixture v4.vkd (GDP quarterly from 1990:3, 33
// values k + 0.5 with the 6th missing; U undated 10, 20, 30; M monthly from 1995:11, -1 ..
// -31), and the alerts shown meanwhile.
class SeriesDropTest : public SeriesWindowTest {
protected:
    void SetUp() override {
        SeriesWindowTest::SetUp();
        ClearAlerts();
        UICallbacks().Alert = [](const char* text) {
            std::lock_guard lock(AlertsMutex());
            AlertTexts().emplace_back(text ? text : "");
        };
        dir_ = std::filesystem::temp_directory_path() / ("vosk-serieswin-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        const std::string path = (dir_ / "v4.vkd").string();
        std::filesystem::copy_file(VOSK_SOURCE_DIR "/tests/formats/data/vkd/v4.vkd", path,
                                   std::filesystem::copy_options::overwrite_existing);
        file_ = new VoskDataFileDocument;
        file_->OpenOn(std::fopen(path.c_str(), "rb"), path, true);
        ASSERT_TRUE(Until([this] { return file_->Loaded(); }));
    }
    void TearDown() override {
        SeriesWindowTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    // The alerts, told from either thread.
    static std::mutex& AlertsMutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& AlertTexts() {
        static std::vector<std::string> texts;
        return texts;
    }
    static std::vector<std::string> Alerts() {
        std::lock_guard lock(AlertsMutex());
        return AlertTexts();
    }
    static void ClearAlerts() {
        std::lock_guard lock(AlertsMutex());
        AlertTexts().clear();
    }
    // Drags the rows of these names from the data file window into the Series window.
    void Drop(VoskSeriesList& w, const std::vector<std::string>& names) {
        std::vector<std::int64_t> rows;
        const std::vector<DataFileSeries> listed = file_->Series();
        for (std::size_t i = 0; i < listed.size(); ++i)
            for (const std::string& n : names)
                if (listed[i].name == n) rows.push_back(static_cast<std::int64_t>(i));
        file_->SelectRows(rows);
        ASSERT_EQ(file_->StartItems(), 1030);
        ASSERT_EQ(w.CanAcceptDrop(1030, file_->dragData), 1);
        // The drag has reached the Series window; the release drops the items there.
        file_->dragging = 1;
        appl->dragTarget = &w;
        ASSERT_TRUE(file_->FinishDrag());
        EXPECT_EQ(file_->dragging, 0);
    }
    // A workspace series as the editor reads it: its defined stretch and its start.
    SeriesRead Read(VoskSeriesList& w, const std::string& name) {
        Current();
        for (const SeriesListRow& r : w.SeriesRows())
            if (r.entry.name == name) {
                SeriesRead read;
                EXPECT_TRUE(RunOnEngineSide([&] { read = ReadSeriesForEditing(r.number); }));
                return read;
            }
        return {};
    }
    VoskDataFileDocument* file_ = nullptr;
    std::filesystem::path dir_;
};

// A dropped series lands at the workspace entry of its first date; a series of another
// frequency, or a name that a non-series holds, is refused with its numbered error while
// the other series of the same drop still go in; a series of the dropped name (in any
// case) is replaced as a whole.
TEST_F(SeriesDropTest, DropsMapDatesOntoTheWorkspaceCalendar) {
    struct Case {
        const char* setup;
        std::vector<std::string> dropped;
        std::vector<std::string> rows;     // the Series window's rows afterwards
        const char* alert;                 // the start of the one alert, or null for none
        const char* series;                // a series to read back
        int startYear, startPeriod;        // its first defined date
        std::size_t count;                 // its defined stretch
        double first;                      // and first value
    };
    const Case cases[] = {
        // Quarterly onto a quarterly workspace from 1989:1: GDP's 1990:3 is entry 7.
        {"calendar(q) 1989:1\n", {"GDP"}, {"GDP"}, nullptr, "GDP", 1990, 3, 33, 1.5},
        // M is monthly: refused, GDP of the same drop goes in.
        {"calendar(q) 1990:1\n", {"GDP", "M"}, {"GDP"}, "Series M of frequency Monthly does not fit", "GDP", 1990, 3,
         33, 1.5},
        // M names a matrix: refused.
        {"calendar(m) 1995:1\ndeclare rectangular m\n", {"M"}, {}, "M is already declared", nullptr, 0, 0, 0, 0},
        // A series gdp (small letters) with values from 1985: the drop replaces them all.
        {"calendar(q) 1985:1\nset gdp 1 80 = 99\n", {"GDP"}, {"GDP"}, nullptr, "GDP", 1990, 3, 33, 1.5},
        // A workspace starting after the series: nothing is cut off silently.
        {"calendar(q) 1991:1\n", {"GDP"}, {}, "Writing range 1990:03 to 1998:03 of GDP starts before the first entry, 1991:01", nullptr, 0, 0, 0, 0},
        // An undated workspace takes the values from entry 1.
        {"calendar\n", {"U"}, {"U"}, nullptr, "U", 0, 0, 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        // A fresh workspace: the reset runs on the interpreter thread before the next job.
        RequestWorkspaceReset();
        ASSERT_TRUE(RunOnEngineSide([] {}));
        RunLines(c.setup);
        ClearAlerts();
        VoskSeriesList* w = Current();
        Drop(*w, c.dropped);
        Current();
        EXPECT_EQ(Names(*w), c.rows);
        const std::vector<std::string> alerts = Alerts();
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1u) << testing::PrintToString(alerts);
            EXPECT_NE(alerts[0].find(c.alert), std::string::npos) << alerts[0];
        } else {
            EXPECT_TRUE(alerts.empty()) << testing::PrintToString(alerts);
        }
        if (!c.series) continue;
        const SeriesRead read = Read(*w, c.series);
        ASSERT_EQ(read.values.size(), c.count);
        EXPECT_EQ(read.values[0], c.first);
        if (c.startYear) {
            EXPECT_EQ(read.calendar.startYear, c.startYear);
            EXPECT_EQ(read.calendar.startPeriod, c.startPeriod);
            EXPECT_TRUE(IsMissingValue(read.values[5])) << "the file's missing value stays missing";
            EXPECT_EQ(read.values[32], 33.5);
        }
    }
    // The window takes only data-list rows.
    VoskSeriesList* w = Current();
    EXPECT_EQ(w->CanAcceptDrop(1030, nullptr), 0);
    EXPECT_EQ(w->CanAcceptDrop(1029, file_->dragData), 0);
}

// Import... reads a file of any format through the data file window's entry point; its
// series become workspace series on the workspace's calendar.
TEST_F(SeriesDropTest, ImportReadsAFileIntoWorkspaceSeries) {
    RunLines("calendar(q) 1990:1\n");
    VoskSeriesList* w = Current();
    // The native format picked among the dialog's types.
    ChooseWhenModal(QString::fromStdString(file_->Path()), -1, [](QFileDialog* dialog) {
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_TRUE(types);
        const int native = types->findText(FindFileType(101)->description, Qt::MatchStartsWith);
        ASSERT_GE(native, 0);
        types->setCurrentIndex(native);
        emit types->activated(native);
    });
    // U is undated: the file's dates are asked for, and Cancel leaves it undated.
    WhenModalTitled("New Series Date", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(w->Merge(), 1);
    Current();
    // U (undated) and M (monthly) do not fit the quarterly workspace.
    EXPECT_EQ(Names(*w), (std::vector<std::string>{"GDP"}));
    const std::vector<std::string> alerts = Alerts();
    EXPECT_EQ(alerts.size(), 2u) << testing::PrintToString(alerts);
    const SeriesRead gdp = Read(*w, "GDP");
    ASSERT_EQ(gdp.values.size(), 33u);
    EXPECT_EQ(gdp.calendar.startPeriod, 3);
    // Cancel changes nothing.
    ChooseWhenModal("");
    EXPECT_EQ(w->Merge(), 0);
}

// Change Layout runs "List Which Series": the name pattern and the sort order decide which
// rows show and in what order; %SELSERIES still gives the selected series' numbers.
TEST_F(SeriesWindowTest, ChangeLayoutFiltersAndSortsTheRows) {
    RunLines("set zeta 1 3 = t\nset gdp 1 3 = t\nset gnp 1 3 = t\nset cpi 1 3 = t\n");
    VoskSeriesList* w = Current();
    ASSERT_EQ(w->ListedNames(), (std::vector<std::string>{"ZETA", "GDP", "GNP", "CPI"}));
    struct Case {
        const char* pattern;
        int sortChoice;  // the sort combo's entry (0 none, 1 name)
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"G*", 1, {"GDP", "GNP"}},
        {"*", 1, {"CPI", "GDP", "GNP", "ZETA"}},
        {"*", 0, {"ZETA", "GDP", "GNP", "CPI"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunScripted([&] { return w->ChangeLayout(); },
                              [&](DialogDriver& d) {
                                  d.SetText(5, c.pattern);
                                  d.SelectCombo(15, c.sortChoice);
                                  d.OK();
                              }),
                  1)
            << c.pattern;
        EXPECT_EQ(w->ListedNames(), c.listed) << c.pattern;
        std::string text;
        CellFormat format;
        w->GetCellText(0, 0, text, format);
        EXPECT_EQ(text, c.listed[0]);
    }
    // Selecting the second listed row (GNP under the pattern) selects GNP's series.
    RunScripted([&] { return w->ChangeLayout(); },
                [&](DialogDriver& d) {
                    d.SetText(5, "G*");
                    d.SelectCombo(15, 1);
                    d.OK();
                });
    w->list.SetSelected(1, 1, 1);
    w->ShowChanges();
    std::vector<std::int64_t> numbers;
    ASSERT_TRUE(SeriesWindowSelectedNumbers(numbers));
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{3}));
    // A new series under the filter shows only when it matches.
    RunLines("set gdp2 1 3 = t\nset x 1 3 = t\n");
    Current();
    EXPECT_EQ(w->ListedNames(), (std::vector<std::string>{"GDP", "GDP2", "GNP"}));
    appl->UpdateMenus();
    QAction* layout = appl->Frame()->Action(Cmd::ChangeLayout);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->isEnabled());
    EXPECT_EQ(layout->text().toStdString().substr(0, 13), "Change Layout");
    EXPECT_EQ(RunScripted([&] { return w->ChangeLayout(); }, [](DialogDriver& d) { d.Cancel(); }), 0);
    EXPECT_EQ(w->ListedNames().size(), 3u);
}

// Find searches the listed series in row order: a number matches within 1e-12 of itself
// and never a missing value, NA the first missing value; the found row is selected and the
// series editor opens at the value.
TEST_F(SeriesDropTest, FindStopsAtTheFirstMatchingValue) {
    RunLines("set a 1 4 = t\nset b 3 6 = t*10\nset b 5 5 = %na\nset c 1 2 = 2.5\n");
    VoskSeriesList* w = Current();
    struct Case {
        double value;
        bool found;
        std::int64_t row, observation;
    };
    const Case cases[] = {
        {3, true, 0, 3},           // a(3)
        {40, true, 1, 2},          // b(4): its second defined entry
        {40 + 1e-9, false, 0, 0},  // beyond the tolerance (40e-12)
        {40 + 1e-11, true, 1, 2},  // within it
        {MissingValue, true, 1, 3},// b(5)
        {2.5, true, 2, 1},
        {7, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::int64_t row = -1, observation = -1;
        EXPECT_EQ(w->FindValueInList(c.value, row, observation), c.found) << c.value;
        if (!c.found) continue;
        EXPECT_EQ(row, c.row) << c.value;
        EXPECT_EQ(observation, c.observation) << c.value;
        EXPECT_EQ(w->list.selectedCount, 1);
        EXPECT_EQ(w->SelectedNumbers().size(), 1u);
    }
    // Through the dialog: the editor opens on B at its 4th entry (value 60).
    WhenModal([](QWidget* modal) {
        QTest::keyClicks(modal->findChild<QLineEdit*>("item1004"), "60");
        QTest::keyClick(modal, Qt::Key_Return);
    });
    w->Find();
    VoskTSEditDocument* editor = nullptr;
    ASSERT_TRUE(Until([&] {
        for (EDocument* d : appl->Documents())
            if (auto* e = dynamic_cast<VoskTSEditDocument*>(d)) editor = e;
        return editor != nullptr;
    }));
    EXPECT_EQ(editor->seriesName, "B");
    EXPECT_EQ(editor->current - editor->first, 3);
    WhenModal([](QWidget* modal) {
        QTest::keyClicks(modal->findChild<QLineEdit*>("item1004"), "1234");
        QTest::keyClick(modal, Qt::Key_Return);
    });
    w->Find();
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"Not Found"}));
}

}  // namespace
