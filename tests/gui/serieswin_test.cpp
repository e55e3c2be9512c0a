// The Series window: its rows follow the series table, %SELSERIES and the wizards read its
// selection, its View commands open report and graph windows, and the covariance view
// agrees with numpy (seriesviews/covariance.py, covariance.txt).
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/serieswin.h"
#include "core/series.h"
#include "modal.h"
#include "shell_fixture.h"
#include "windows/graphwin.h"
#include "windows/reportwin.h"

namespace {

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
        // With two series the line holds four numbers: the first 2*3/2 = 3 are covariances and the
        // last one is the correlation. With one series the only number is a covariance and the
        // correlations stay empty.
        r.covariances.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n * (n + 1) / 2));
        r.correlations.assign(all.begin() + static_cast<std::ptrdiff_t>(n * (n + 1) / 2), all.end());
        out[name] = r;
    }
    return out;
}

// The tests change series with instructions, take the window from Current() once its rows have
// caught up, select rows by name and then issue View commands by number. The helpers below wait by
// serving events, because windows, rows and alerts may come only after the call that asked for
// them.
class SeriesWindowTest : public InterpreterShellTest {
protected:
    void SetUp() override {
        // Running exec() once clears Qt's mark that the application was told to quit, which an
        // earlier test may have left set and which makes a later event loop end at once. The zero
        // timer is armed first because exec() blocks until something ends it.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        InterpreterShellTest::SetUp();
    }
    // The window once its rows are the series table's.
    VoskSeriesList* Current() {
        // The rows can lag behind the series table, so menu updates are repeated until no refresh
        // is pending. On a timeout the test is marked as failed, but the window is still returned.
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
        // Everything is deselected first, so an empty list of names leaves nothing selected. A
        // name that has no row is passed over without an error.
        w.list.SetSelected(0, w.list.count - 1, 0);
        const auto& rows = w.SeriesRows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (const std::string& n : names)
                if (rows[i].entry.name == n) w.list.SetSelected(static_cast<std::int64_t>(i), static_cast<std::int64_t>(i), 1);
        w.ShowChanges();
    }
    bool Enabled(int command) {
        // The state of the items follows the selection only after an update, so without this call
        // the answer could belong to an earlier selection. A command that has no action counts as
        // disabled.
        appl->UpdateMenus();
        QAction* a = appl->Frame()->Action(command);
        return a && a->isEnabled();
    }
    // The document of the type that the command opened.
    template <class T>
    T* Opened(int command, VoskSeriesList& w) {
        // The documents open beforehand are remembered, so an older window of the same type is not
        // taken for the new one: the data view is asked for while the statistics report is still
        // open. The result is null when no new document of type T appears in time.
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
        // Shared with the lambda, whose timer may outlive this function if no box appears; a
        // reference to a local string would then dangle.
        auto text = std::make_shared<std::string>();
        // Armed before the command, which may not return until its box is closed.
        WhenModal([text](QWidget* box) {
            if (auto* m = qobject_cast<QMessageBox*>(box)) *text = m->text().toStdString();
            else if (auto* l = box->findChild<QLabel*>()) *text = l->text().toStdString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        w.DoViewCommand(command);
        // Covers a box that opens only after the command has returned. If no text is ever caught,
        // the wait runs out and an empty string is returned.
        Until([&] { return !text->empty(); });
        return *text;
    }
    // Gives the series these values from the first entry.
    void SetValues(const std::string& name, std::int64_t first, const std::vector<double>& values) {
        // Writes one instruction per entry: first = 3 with values 2 and 7 gives "set b 3 3 = 2"
        // and "set b 4 4 = 7". A NaN is written as %na. The stream's default of six significant
        // digits is enough for the small whole numbers used here, but would round longer ones.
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
        // A cell without a number becomes NaN, which fails both EXPECT_EQ and EXPECT_NEAR, so a
        // blank cell cannot pass for a zero.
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
    // Finds the first row with this text in column 0, or -1; callers check for that before they
    // use the row.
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

    // The window stays open through both instructions: the same pointer must lose the row of X2
    // and gain X4 at the end.
    Run(io, "release x2");
    Run(io, "set x4 1 9 = t");
    ASSERT_TRUE(Until([&] {
        appl->UpdateMenus();
        return Names(*w) == std::vector<std::string>{"X1", "X3", "NODATA", "X4"};
    })) << testing::PrintToString(Names(*w));
    EXPECT_EQ(Cell(*w, 3, 1), "9");
    // A series written further shows its new count.
    Run(io, "set x1 1 6 = t");
    // X1 had entries 1 to 4, so its count has to go from 4 to 6 while the list of names stays the
    // same.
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
    // Releasing A makes numbers and places differ: B and C keep the series numbers 2 and 3 but
    // stand first and second in the list.
    RunLines("set a 1 3 = t\nset b 1 3 = t\nset c 1 3 = t\nrelease a\n");
    VoskSeriesList* w = Current();
    ASSERT_EQ(Names(*w), (std::vector<std::string>{"B", "C"}));
    for (const int c : {10042, 10043, 10044, 10045, 10046, 10047, 10048}) EXPECT_FALSE(Enabled(c)) << c;
    EXPECT_EQ(SeriesWindowFirstSelected(), nullptr);

    Select(*w, {"B", "C"});
    for (const int c : {10042, 10043, 10044, 10045, 10046, 10047, 10048}) EXPECT_TRUE(Enabled(c)) << c;
    // The length so far is noted so that only the output of the next instruction is searched.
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
    EXPECT_FALSE(Enabled(10046));
    const std::size_t again = io->Text().size();
    Run(io, "display %rows(%selseries())");
    EXPECT_NE(io->Text().find("0", again + 10), std::string::npos) << io->Text().substr(again);
}

// Statistics and the data table open report windows, the graphs graph windows.
TEST_F(SeriesWindowTest, ViewCommandsOpenReportAndGraphWindows) {
    // The ranges overlap only in part: A has entries 1 to 5, B has 4 to 8 with the values 8, 10,
    // 12, 14 and 16.
    RunLines("calendar(q) 1990 1\nset a 1 5 = t\nset b 4 8 = t*2\ndeclare series nodata\n");
    VoskSeriesList* w = Current();
    Select(*w, {"A", "B"});
    EReport* stats = Opened<EReport>(10046, *w);
    ASSERT_NE(stats, nullptr);
    EXPECT_STREQ(stats->Title(), "Descriptive Statistics");
    EXPECT_EQ(Text(*stats, 1, 0), "B");
    EXPECT_EQ(Number(*stats, 1, 2), 12.0) << "the mean of 8, 10, ..., 16";

    EReport* view = Opened<EReport>(10048, *w);
    ASSERT_NE(view, nullptr);
    EReport& r = *view;
    EXPECT_STREQ(r.Title(), "Data View");
    // The view spans both ranges, entries 1 to 8, so row k shows entry k + 1: row 7 is entry 8,
    // the fourth quarter of 1991. Column 0 holds the date, column 1 A and column 2 B.
    EXPECT_EQ(RowCount(r), 8);
    EXPECT_EQ(Text(r, 0, 0), "1990:01");
    EXPECT_EQ(Text(r, 7, 0), "1991:04");
    EXPECT_EQ(Number(r, 0, 1), 1.0);
    EXPECT_EQ(Text(r, 5, 1), "") << "A has no entry 6";
    EXPECT_EQ(Text(r, 2, 2), "") << "B starts at entry 4";
    EXPECT_EQ(Number(r, 7, 2), 16.0);

    EXPECT_NE(Opened<EGraphDoc>(10042, *w), nullptr) << "time series graph";
    EXPECT_NE(Opened<EGraphDoc>(10044, *w), nullptr) << "box plots";

    // A has values, yet one selected series without data is enough for both commands to answer
    // with an alert.
    Select(*w, {"A", "NODATA"});
    EXPECT_EQ(AlertOf(10048, *w), "No data to display");
    EXPECT_EQ(AlertOf(10047, *w), "No data for calculation");
}

// The covariances divide by the entries kept, over the common range, dropping for every
// series the entries where one is missing or SMPL excludes them.
TEST_F(SeriesWindowTest, CovarianceMatrixAgreesWithNumpy) {
    const auto references = References();
    // A covers entries 1 to 10 and B 3 to 12, so their common range is 3 to 10, eight entries.
    SetValues("a", 1, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3});
    SetValues("b", 3, {2, 7, 1, 8, 2, 8, 1, 8, 2, 8});
    // D is 1 everywhere but at entry 7, so using it as the SMPL series leaves out just that entry.
    // ONE is 1, 2, 3, with a variance of 2/3 when divided by the three entries kept.
    RunLines("set one 1 3 = t\nset c 1 12 = 5\nset d 1 12 = 1\nset d 7 7 = 0\n");
    VoskSeriesList* w = Current();
    // The names must be given in the window's order: Select does not keep the order of its
    // argument, while the columns below are counted by place in this list.
    const auto check = [&](const std::string& name, const std::vector<std::string>& series) {
        SCOPED_TRACE(name);
        Select(*w, series);
        EReport* report = Opened<EReport>(10047, *w);
        ASSERT_NE(report, nullptr);
        EReport& r = *report;
        EXPECT_STREQ(r.Title(), "Covariance\\Correlation Matrix");
        const Reference& want = references.at(name);
        std::size_t k = 0, q = 0;
        for (std::size_t i = 0; i < series.size(); ++i) {
            const std::int64_t row = LabelRow(r, series[i]);
            ASSERT_GE(row, 0) << series[i];
            // The covariances fill the lower triangle with its diagonal, read row by row: for two
            // series (0,0), (1,0), (1,1). The index k runs on across the rows to match the packed
            // order.
            for (std::size_t j = 0; j <= i; ++j)
                EXPECT_NEAR(Number(r, row, static_cast<std::int64_t>(j) + 1), want.covariances[k++], 1e-12);
        }
        // The correlations stand above the diagonal, so for A and B there is one, in A's row and
        // column 2. A single series has none and the inner loop does not run.
        for (std::size_t i = 0; i < series.size(); ++i)
            for (std::size_t j = i + 1; j < series.size(); ++j)
                EXPECT_NEAR(Number(r, LabelRow(r, series[i]), static_cast<std::int64_t>(j) + 1), want.correlations[q++], 1e-12);
    };
    check("overlap", {"A", "B"});
    check("single", {"ONE"});
    Run(io, "smpl(series=d) 1 12");
    check("smpl7", {"A", "B"});
    // Lifts the restriction first; otherwise the next case would lose entry 7 as well as entry 5,
    // keeping six entries instead of seven.
    Run(io, "smpl");
    Run(io, "set a 5 5 = %na");
    check("na5", {"A", "B"});

    // A constant series correlates 0 with the others.
    Select(*w, {"B", "C"});
    // C is 5 at every entry, so its variance is zero and the usual quotient would be 0/0; the
    // report is expected to show 0, not a missing value.
    EReport* constant = Opened<EReport>(10047, *w);
    ASSERT_NE(constant, nullptr);
    // B comes before C in the table, so column 2 of B's row lies above the diagonal and holds
    // their correlation.
    const std::int64_t row = LabelRow(*constant, "B");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Number(*constant, row, 2), 0.0);
}

}  // namespace
