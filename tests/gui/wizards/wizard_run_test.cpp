// The wizards and a run of typed lines: a wizard reads the workspace and the last
// regression as it opens, which a run changes as it goes, so while lines run the wizard
// items are grey and none opens; the values a wizard opens on are taken on the
// interpreter thread. Also under ThreadSanitizer (tools/tsan.sh), which reports the reads
// of an opening wizard against the regressions of the run.
#include <QAction>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/interpreter.h"
#include "platform/gui/frame.h"
#include "platform/gui/qtext.h"
#include "core/calendar.h"
#include "tests/gui/shell_fixture.h"
#include "wizards/picklists.h"
#include "wizards/wizardcontext.h"

namespace {

class WizardRunTest : public InterpreterShellTest {};

// The wizards of the three menus, by their command numbers.
constexpr int kLinearRegressions = Cmd::LinearRegressions;
const int kWizardItems[] = {Cmd::Calendar, Cmd::TrendSeasonalsDummies, Cmd::Transformations, Cmd::X11, Cmd::Graph, Cmd::UnivariateStatistics, Cmd::CovarianceWizard, kLinearRegressions, Cmd::RegressionTests, Cmd::AutocorrelationWizard, Cmd::BoxJenkins, Cmd::VarEstimate};

TEST_F(WizardRunTest, WhileLinesRunTheWizardsAreGreyAndNoneOpens) {
    RunLines("allocate 50\nset x = t\nset y = 2*x + sin(t)\nlinreg(noprint) y\n# constant x\n");
    plat::FrameWindow* frame = appl->Frame();
    appl->UpdateMenus();
    for (const int item : kWizardItems) {
        ASSERT_NE(frame->Action(item), nullptr) << item;
        EXPECT_TRUE(frame->Action(item)->isEnabled()) << item << " is there when nothing runs";
    }

    // Any wizard that opens is counted and closed at once.
    int opened = 0;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++opened;
            dialog->reject();
        }
    });
    closer.start();

    io->CaretToEnd();
    const std::int64_t from = io->TextLength();
    io->ReplaceSelection("do i=1,2000000000\nlinreg(noprint) y\n# constant x\nend do\n");
    io->SelectRange(from, io->TextLength());
    ASSERT_TRUE(RunSelectedLines(io));
    ASSERT_TRUE(Until([] { return !InterpreterIdle(); }));
    for (const int item : kWizardItems) EXPECT_FALSE(frame->Action(item)->isEnabled()) << item << " while lines run";
    // Asked for anyway, from the menu and as a command, the regression wizard stays shut.
    for (int k = 0; k < 10; ++k) {
        frame->Action(kLinearRegressions)->trigger();
        appl->DoCommand(kLinearRegressions);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(opened, 0) << "a wizard opened on a running workspace";
    closer.stop();

    // The run broken with "Skip Instruction": the items are given back.
    bool asked = false;
    WhenModal([&](QWidget* box) {
        QTest::keyClick(box, Qt::Key_Return);
        asked = true;
    });
    io->DoWindowCommand(9);
    ASSERT_TRUE(Until([&] { return asked; }));
    ASSERT_TRUE(Until(Idle));
    ASSERT_TRUE(Until([&] { return frame->Action(kLinearRegressions)->isEnabled(); })) << "greyed after the run";
    for (const int item : kWizardItems) EXPECT_TRUE(frame->Action(item)->isEnabled()) << item << " after the run";
}

// What a wizard opens on is taken on the interpreter thread: the calendar and the last
// regression's terms, as they are between two runs.
TEST_F(WizardRunTest, TheWizardContextIsTakenOnTheInterpreterThread) {
    RunLines("calendar(q) 1990:1\nallocate 2001:4\nset x = t\nset y = 2*x + sin(t)\nlinreg(noprint) y\n# constant x{0 to 1}\n");
    std::thread::id taken;
    const WizardContext context = TakeWizardContext(&taken);
    EXPECT_NE(taken, std::this_thread::get_id());
    EXPECT_EQ(context.calendar.type, kCalPeriodsPerYear);
    EXPECT_EQ(context.calendar.frequency, 4);
    EXPECT_EQ(context.calendar.startYear, 1990);
    EXPECT_EQ(context.lastStart, 2);
    EXPECT_EQ(context.lastEnd, 48);
    ASSERT_EQ(context.regressors.size(), 3u);
    EXPECT_EQ(context.regressors[1].second, 0);
    EXPECT_EQ(context.regressors[2].second, 1);
    EXPECT_EQ(context.dependentName, "Y");
    EXPECT_EQ(context.labels.size(), 3u);
}

// The series lists, the defined ranges and the models a wizard opens on are taken on the
// interpreter thread as well, also while a run of lines makes series one by one: each
// context is whole, as between two statements, and so is a pick list made meanwhile.
TEST_F(WizardRunTest, TheSeriesListsAreTakenOnTheInterpreterThreadWhileLinesMakeSeries) {
    RunLines("allocate 50\nset x = t\nset y = 2*x + sin(t)\nsystem(model=two)\nvariables x y\nlags 1\nend(system)\n");
    // Series S1, S2, ... each defined from entry 1 to entry n % 40 + 1.
    std::string lines;
    for (int n = 1; n <= 1000; ++n) lines += "set s" + std::to_string(n) + " 1 " + std::to_string(n % 40 + 1) + " = t\n";
    io->CaretToEnd();
    const std::int64_t from = io->TextLength();
    io->ReplaceSelection(lines);
    io->SelectRange(from, io->TextLength());
    ASSERT_TRUE(RunSelectedLines(io));
    ASSERT_TRUE(Until([] { return !InterpreterIdle(); }));
    int whileRunning = 0;
    while (!InterpreterIdle()) {
        ++whileRunning;
        const WizardContext context = TakeWizardContext();
        ASSERT_GE(context.series.size(), 2u);
        EXPECT_EQ(context.series[0].name, "X");
        EXPECT_EQ(context.series[0].last, 50);
        for (std::size_t i = 2; i < context.series.size(); ++i) {
            const WizardContext::Listed& s = context.series[i];
            ASSERT_EQ(s.name, "S" + std::to_string(i - 1));
            EXPECT_EQ(s.first, 1);
            EXPECT_EQ(s.last, static_cast<Entry>((i - 1) % 40 + 1)) << s.name;
            EXPECT_EQ(context.SeriesIndex(s.series), static_cast<std::int64_t>(i));
        }
        ASSERT_EQ(context.models.size(), 1u);
        EXPECT_EQ(context.models[0].name.substr(0, 3), "TWO");
        const SeriesList listed(false);
        EXPECT_GE(listed.count, static_cast<std::int64_t>(context.series.size()));
    }
    EXPECT_GT(whileRunning, 0);
    ASSERT_TRUE(Until(Idle));
}

}  // namespace
