// Data/Graphics > Graph and Scatter (X-Y) Graph worked through their controls, pick lists
// and folder tabs: each text is compared with its golden text, then run through the
// command language beside the same graph written by hand, and both must save the same
// PostScript picture.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "wizards/graphwizard.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// The workspace, quarterly: X, Y, Z and REC (a zone to shade); INCOME, CONS and FIT for
// the scatter graphs. Series list positions follow this order.
constexpr const char* kData =
    "calendar(q) 1990:1\n"
    "allocate 2004:4\n"
    "set x = sin(0.3*t) + 0.02*t\n"
    "set y = cos(0.2*t)\n"
    "set z = 0.5*sin(0.9*t)\n"
    "set rec = t>=20.and.t<=26\n"
    "set income = 10 + t + 2*sin(t)\n"
    "set cons = 2 + 0.8*income + cos(2.3*t)\n"
    "set fit = 2 + 0.8*income\n";
// Row numbers in the available list, counted from 0. A SET line added among those in kData shifts
// the rows after it, so this list has to change with it.
enum { kX, kY, kZ, kRec, kIncome, kCons, kFit };

// Items shared by both wizards.
enum { kBaseStyle = 4, kBaseList = 5, kBaseAdd = 6, kBaseRemove = 7, kAvailable = 9, kOverlayAdd = 10,
       kOverlayRemove = 11, kOverlayStyle = 13, kOverlayList = 14, kSameScale = 15, kTabs = 16, kHeader = 18,
       kFooter = 26, kKeyPosition = 28, kKeyBox = 29 };
// Graph's pages "Time Axis" and "Y Axis".
enum { kTimeStyle = 31, kFirstNumber = 33, kGridLines = 35, kShading = 37, kValueLabels = 39, kValueTicks = 41,
       kMaximum = 43, kMinimum = 45, kLogBase = 47 };
// Scatter's pages "Y Axis" and "X Axis".
enum { kVLabels = 31, kVTicks = 33, kVMax = 35, kVLog = 39, kHLabels = 41, kHTicks = 43, kHMin = 47, kHLog = 49 };
// Page indices for Tab, counted from 0. The third and fourth pages differ between the dialogs, and
// so do the item numbers on them: 31 is the time style in Graph and the vertical labels in
// Scatter. A constant from one dialog must not be used in the other.
enum { kLabelsPage, kKeyPage, kThirdPage, kFourthPage };

// Series picked in the available list, added to the base or the overlay.
void AddSeries(DialogDriver& d, int button, const std::vector<std::int64_t>& rows) {
    // The button decides where the rows go. In Graph each selected row becomes a series of its
    // own; in Scatter the same click needs exactly two rows, which the refusal cases use to
    // provoke its alert.
    d.ListSelect(kAvailable, rows);
    d.Click(button);
}

// A pair added through "Choose X-Y", the first series as X unless swapped.
void AddPair(DialogDriver& d, int button, std::int64_t first, std::int64_t second, bool swap = false) {
    // The script has to be registered before the click below, because that click is what opens the
    // second dialog. Swap is captured by value for the later call.
    ScriptWhenOpens("Choose X-Y", [swap](DialogDriver& xy) {
        // Item 3, first series as X, is expected to be on when the dialog opens; item 4 turns the
        // pair round.
        EXPECT_TRUE(xy.Checked(3));
        if (swap) xy.Click(4);
        xy.OK();
    });
    d.ListSelect(kAvailable, {first, second});
    d.Click(button);
}

// Reads in binary so that the pictures are compared byte for byte. A missing file gives an empty
// string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The PostScript picture a program's graph saves, without its creation date; the run's
// error number beside it.
std::pair<std::string, int> Picture(const std::string& program, const std::string& name) {
    const std::string file = testsupport::TempFilePath(name + ".eps");
    // Without this, a run that saves nothing would be judged by the picture of the case before,
    // since all cases use the same two names.
    std::filesystem::remove(file);
    // GSAVE comes after the data and before the graph, so the picture goes to the file. The
    // program passed in need not set up any data.
    const RunResult run = ParseAndRun(std::string(kData) + "gsave(format=portrait) \"" + file + "\"\n" + program);
    std::string eps = ReadFile(file);
    // Erases from the marker up to the line end, which stays. The date would otherwise make two
    // equal pictures differ.
    if (const std::size_t at = eps.find("%%CreationDate"); at != std::string::npos) eps.erase(at, eps.find('\n', at) - at);
    // When the run fails, the first member carries its output instead of the picture, so the
    // caller's check can print the reason.
    return {run.error ? run.output : eps, run.error};
}

class GraphWizards : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        // The dialogs remember choices for the life of the process, so without a reset a test
        // would depend on those run before it.
        ResetGraphWizardChoices();
    }
    std::string Run(void (*open)(), const std::function<void(DialogDriver&)>& script) { return Open(open, kData, script); }
};

struct GraphCase {
    const char* what;
    // The dialog to open, so Graph and Scatter cases can share one table and one loop.
    void (*open)();
    std::function<void(DialogDriver&)> script;
    const char* golden;
    const char* byHand;  // null: not run
};

TEST_F(GraphWizards, WriteTheirTextsAndTheGraphsMatchThoseWrittenByHand) {
    const std::vector<GraphCase> cases = {
        {"two base series, every choice at its first entry", RunGraphDialog,
         [](DialogDriver& d) {
             // With no overlay series yet there is nothing for the overlay style to apply to.
             EXPECT_FALSE(d.Reachable(kOverlayStyle));
             AddSeries(d, kBaseAdd, {kX, kY});
             d.OK();
         },
         "GRAPH(STYLE=LINE) 2\n# X\n# Y\n", "graph 2\n# x\n# y\n"},
        {"one overlay series in bars: no OVCOUNT", RunGraphDialog,
         [](DialogDriver& d) {
             AddSeries(d, kBaseAdd, {kX});
             AddSeries(d, kOverlayAdd, {kY});
             d.Pick(kOverlayStyle, "Bar");
             d.OK();
         },
         "GRAPH(STYLE=LINE,OVERLAY=BAR) 2\n# X\n# Y\n", "graph(overlay=bar) 2\n# x\n# y\n"},
        {"two overlay series on the base's scale, a series twice", RunGraphDialog,
         [](DialogDriver& d) {
             d.Pick(kBaseStyle, "Step");
             AddSeries(d, kBaseAdd, {kX});
             AddSeries(d, kOverlayAdd, {kY, kZ});
             AddSeries(d, kOverlayAdd, {kY});
             // The second Y goes again.
             d.ListSelect(kOverlayList, {2});
             d.Click(kOverlayRemove);
             AddSeries(d, kOverlayAdd, {kX});
             d.Click(kSameScale);
             d.OK();
         },
         "GRAPH(STYLE=STEP,OVERLAY=LINE,OVCOUNT=3,OVSAME) 4\n# X\n# Y\n# Z\n# X\n",
         "graph(style=step,overlay=line,ovcount=3,ovsame) 4\n# x\n# y\n# z\n# x\n"},
        {"a header with a double quote goes between single quotes", RunGraphDialog,
         [](DialogDriver& d) {
             d.Pick(kBaseStyle, "Bar");
             AddSeries(d, kBaseAdd, {kZ});
             // The wizard changes the delimiter when the text contains a double quote, whereas the
             // typed version doubles the quote inside double quotes. Both must draw the same
             // header.
             d.SetText(kHeader, "the \"real\" z");
             d.SetText(kFooter, "quarterly");
             d.OK();
         },
         "GRAPH(STYLE=BAR,HEADER='the \"real\" z',FOOTER=\"quarterly\") 1\n# Z\n",
         "graph(style=bar,header=\"the \"\"real\"\" z\",footer='quarterly') 1\n# z\n"},
        {"numbers on the time axis from 1", RunGraphDialog,
         [](DialogDriver& d) {
             AddSeries(d, kBaseAdd, {kX});
             d.Tab(kTabs, kThirdPage);
             // The first number has a meaning only for a numbered axis, so the style has to be
             // picked before the field can be filled.
             EXPECT_FALSE(d.Reachable(kFirstNumber));
             d.Pick(kTimeStyle, "Numbers");
             d.SetText(kFirstNumber, "1");
             d.OK();
         },
         "GRAPH(STYLE=LINE,NODATES,NUMBER=1) 1\n# X\n", "graph(nodates,number=1) 1\n# x\n"},
        {"a key without its box, shading, both scales extended, bounds", RunGraphDialog,
         [](DialogDriver& d) {
             AddSeries(d, kBaseAdd, {kX, kY});
             d.Tab(kTabs, kKeyPage);
             d.Pick(kKeyPosition, "Upper Left (Inside)");
             // The box is checked by default, so this click turns it off and gives NOKBOX.
             d.Click(kKeyBox);
             d.Tab(kTabs, kThirdPage);
             d.TypeCombo(kShading, "REC");
             d.TypeCombo(kGridLines, "t==40");
             d.Tab(kTabs, kFourthPage);
             d.Pick(kValueLabels, "Both");
             d.Pick(kValueTicks, "Extended Across");
             d.SetText(kMaximum, "2.5");
             d.SetText(kMinimum, "-2");
             d.OK();
         },
         "GRAPH(STYLE=LINE,KEY=UPLEFT,NOKBOX,GRID=t==40,SHADE=REC,SCALE=BOTH,EXTEND,MAX=2.5,MIN=-2) 2\n# X\n# Y\n",
         "graph(key=upleft,nokbox,shade=rec,grid=(t==40),scale=both,extend,min=-2.0,max=2.50) 2\n# x\n# y\n"},
        {"no series: the count 0 and no cards", RunGraphDialog, [](DialogDriver& d) { d.OK(); }, "GRAPH(STYLE=LINE) 0\n",
         nullptr},
        {"a base and an overlay pair with a key", RunScatterDialog,
         [](DialogDriver& d) {
             d.Pick(kBaseStyle, "Symbols");
             d.Pick(kOverlayStyle, "Lines");
             AddPair(d, kBaseAdd, kIncome, kCons);
             AddPair(d, kOverlayAdd, kIncome, kFit);
             d.Tab(kTabs, kKeyPage);
             d.Pick(kKeyPosition, "Upper Left (Inside)");
             d.OK();
         },
         "SCATTER(STYLE=SYMBOLS,OVERLAY=LINES,KEY=UPLEFT) 2\n# INCOME CONS\n# INCOME FIT\n",
         "scatter(style=symbols,overlay=lines,key=upleft) 2\n# income cons\n# income fit\n"},
        {"X and Y swapped; ticks extended on both axes; labels on top", RunScatterDialog,
         [](DialogDriver& d) {
             // Income is still the first row selected; the swap in the second dialog makes CONS
             // the X series, which is written first on the card.
             AddPair(d, kBaseAdd, kIncome, kCons, true);
             d.Tab(kTabs, kThirdPage);
             // Extending the ticks of both axes gives EXTEND=BOTH. The next case extends those of
             // the vertical axis alone and gets EXTEND=HORIZONTAL, named after the direction in
             // which the lines run.
             d.Pick(kVTicks, "Extended Across");
             d.SetText(kVMax, "40");
             d.Tab(kTabs, kFourthPage);
             d.Pick(kHLabels, "Top");
             d.Pick(kHTicks, "Extended Across");
             d.SetText(kHMin, "5");
             d.OK();
         },
         "SCATTER(STYLE=DOTS,EXTEND=BOTH,VMAX=40,HSCALE=UPPER,HMIN=5) 1\n# CONS INCOME\n",
         "scatter(style=dots,extend=both,hscale=upper,vmax=40,hmin=5) 1\n# cons income\n"},
        {"only the vertical axis extended; two overlay pairs", RunScatterDialog,
         [](DialogDriver& d) {
             AddPair(d, kBaseAdd, kIncome, kCons);
             AddPair(d, kOverlayAdd, kIncome, kFit);
             AddPair(d, kOverlayAdd, kX, kY);
             d.Tab(kTabs, kThirdPage);
             d.Pick(kVTicks, "Extended Across");
             d.OK();
         },
         "SCATTER(STYLE=DOTS,OVERLAY=DOTS,OVCOUNT=2,EXTEND=HORIZONTAL) 3\n# INCOME CONS\n# INCOME FIT\n# X Y\n",
         "scatter(style=dots,overlay=dots,ovcount=2,extend=horizontal) 3\n# income cons\n# income fit\n# x y\n"},
        {"the middle one of three pairs removed", RunScatterDialog,
         [](DialogDriver& d) {
             AddPair(d, kBaseAdd, kIncome, kCons);
             AddPair(d, kBaseAdd, kX, kY);
             AddPair(d, kBaseAdd, kIncome, kFit);
             // Row 1 is the middle pair. A removal takes out the whole pair, and the two left keep
             // their order.
             d.ListSelect(kBaseList, {1});
             d.Click(kBaseRemove);
             d.OK();
         },
         "SCATTER(STYLE=DOTS) 2\n# INCOME CONS\n# INCOME FIT\n", "scatter(style=dot) 2\n# income cons\n# income fit\n"},
        {"Cancel in Choose X-Y adds no pair", RunScatterDialog,
         [](DialogDriver& d) {
             // The cancelled dialog must leave the base list empty, which the count 0 in the text
             // shows.
             ScriptWhenOpens("Choose X-Y", [](DialogDriver& xy) { xy.Cancel(); });
             d.ListSelect(kAvailable, {kIncome, kCons});
             d.Click(kBaseAdd);
             d.OK();
         },
         "SCATTER(STYLE=DOTS) 0\n", nullptr},
    };
    for (const GraphCase& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp resets once for the test, but the cases share it, and a style or key picked in one
        // would otherwise appear in the next one's text.
        ResetGraphWizardChoices();
        const std::string text = Run(c.open, c.script);
        EXPECT_EQ(text, c.golden);
        EXPECT_TRUE(Alerts().empty()) << Alerts().front();
        Alerts().clear();
        if (!c.byHand) continue;
        // The two programs are saved under different names, so neither picture overwrites the
        // other.
        const auto wizard = Picture(text, "wizard");
        const auto hand = Picture(c.byHand, "hand");
        EXPECT_EQ(wizard.second, 0) << wizard.first;
        EXPECT_EQ(hand.second, 0) << hand.first;
        // Two missing or nearly empty pictures would also be equal, so a minimum size is asked for
        // before the comparison.
        EXPECT_GT(wizard.first.size(), 1000u);
        // Compared as a plain truth value, so that a failure prints one short message and not two
        // whole PostScript files.
        EXPECT_TRUE(wizard.first == hand.first) << "the pictures differ";
    }
}

struct GraphRefusal {
    const char* what;
    void (*open)();
    std::function<void(DialogDriver&)> act;
    // Expected alerts in order. An empty list means that some alert must appear but its wording is
    // not compared.
    std::vector<std::string> alerts;
    int focus;
    bool stays;  // OK pressed last, and the dialog stays open
};

TEST_F(GraphWizards, RefuseWhatCannotBeDrawnAndPointAtIt) {
    const std::vector<GraphRefusal> cases = {
        {"add and remove with nothing selected", RunGraphDialog,
         [](DialogDriver& d) {
             // Two refused clicks in one case: the alerts come in the order of the clicks, and the
             // focus belongs to the list of the second.
             d.Click(kBaseAdd);
             d.Click(kOverlayRemove);
         },
         {"Select a series first", "Select variable to drop"}, kOverlayList, false},
        {"one series or three for a pair", RunScatterDialog,
         [](DialogDriver& d) {
             // One row is too few and three are too many, so both clicks must be refused with the
             // same message.
             AddSeries(d, kBaseAdd, {kX});
             AddSeries(d, kOverlayAdd, {kX, kY, kZ});
         },
         {"Select two series first", "Select two series first"}, kAvailable, false},
        {"a pair removed with none selected", RunScatterDialog, [](DialogDriver& d) { d.Click(kBaseRemove); },
         {"Select variable to drop"}, kBaseList, false},
        {"a grid formula that does not compile", RunGraphDialog,
         [](DialogDriver& d) {
             // The bad entry is on a page other than the first, so the refusal also has to bring
             // the focus to an item on that page.
             d.Tab(kTabs, kThirdPage);
             d.TypeCombo(kGridLines, "t==+");
             d.OK();
         },
         {}, kGridLines, true},
        {"a negative log base", RunGraphDialog,
         [](DialogDriver& d) {
             d.Tab(kTabs, kFourthPage);
             d.SetText(kLogBase, "-10");
             d.OK();
         },
         {"Value is too Small"}, kLogBase, true},
        {"a maximum that does not read", RunScatterDialog,
         [](DialogDriver& d) {
             d.Tab(kTabs, kThirdPage);
             d.SetText(kVMax, "big");
             d.OK();
         },
         {"Ill-Formatted Number"}, kVMax, true},
        {"a negative horizontal log base", RunScatterDialog,
         [](DialogDriver& d) {
             d.Tab(kTabs, kFourthPage);
             d.SetText(kHLog, "-2");
             d.OK();
         },
         {"Value is too Small"}, kHLog, true},
    };
    for (const GraphRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        Alerts().clear();
        const std::string text = Run(c.open, [&](DialogDriver& d) {
            c.act(d);
            EXPECT_TRUE(d.IsOpen());
            // Read before Cancel, while the dialog is still open and the refusal has just placed
            // the focus.
            EXPECT_EQ(d.FocusItem(), c.focus);
            // A refused OK leaves the dialog open, so the script has to close it for the run to
            // end.
            d.Cancel();
        });
        // Cancelled after the refusal, the run must write no text at all, not even the parts that
        // were valid.
        EXPECT_EQ(text, "");
        if (c.alerts.empty()) {
            ASSERT_FALSE(Alerts().empty());  // the compiler's message
        } else {
            EXPECT_EQ(Alerts(), c.alerts);
        }
    }
}

TEST_F(GraphWizards, FolderTabsShowOnePageAtATime) {
    Run(RunScatterDialog, [](DialogDriver& d) {
        EXPECT_TRUE(d.Shown(kHeader));
        EXPECT_FALSE(d.Shown(kKeyPosition));
        EXPECT_FALSE(d.Shown(kVLabels));
        // After the change a fourth-page item must be reachable, while items of the first and
        // third pages stay hidden.
        d.Tab(kTabs, kFourthPage);
        EXPECT_FALSE(d.Shown(kHeader));
        EXPECT_TRUE(d.Reachable(kHLabels));
        EXPECT_FALSE(d.Shown(kVLabels));
        d.Cancel();
    });
}

// Runs each dialog twice without a reset in between. The first run makes the choices; the second
// shows which of them come back.
TEST_F(GraphWizards, RememberTheirStylesKeyAndAxesButNotTheSeries) {
    std::string text = Run(RunGraphDialog, [](DialogDriver& d) {
        EXPECT_TRUE(d.Checked(kKeyBox));
        d.Pick(kBaseStyle, "Spike");
        AddSeries(d, kBaseAdd, {kX});
        AddSeries(d, kOverlayAdd, {kY});
        d.Pick(kOverlayStyle, "Symbols");
        d.Tab(kTabs, kKeyPage);
        d.Pick(kKeyPosition, "Below (Outside)");
        d.Tab(kTabs, kThirdPage);
        d.Pick(kTimeStyle, "None");
        d.Tab(kTabs, kFourthPage);
        d.Pick(kValueLabels, "Right");
        d.SetText(kLogBase, "10");
        d.OK();
    });
    EXPECT_EQ(text, "GRAPH(STYLE=SPIKE,OVERLAY=SYMBOLS,KEY=BELOW,NOTICKS,SCALE=RIGHT,LOG=10) 2\n# X\n# Y\n");
    text = Run(RunGraphDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text(kBaseStyle), "Spike");
        EXPECT_EQ(d.Text(kOverlayStyle), "Symbols");
        EXPECT_EQ(d.Text(kKeyPosition), "Below (Outside)");
        EXPECT_EQ(d.Text(kTimeStyle), "None");
        EXPECT_EQ(d.Text(kValueLabels), "Right");
        // The log base is not carried over, unlike the axis choice made on the same page.
        EXPECT_EQ(d.Text(kLogBase), "");
        d.OK();
    });
    // The overlay style was remembered, as checked above, but with no overlay series it is not
    // written. The series themselves are gone too, hence the count 0.
    EXPECT_EQ(text, "GRAPH(STYLE=SPIKE,KEY=BELOW,NOTICKS,SCALE=RIGHT) 0\n");
    text = Run(RunScatterDialog, [](DialogDriver& d) {
        d.Tab(kTabs, kFourthPage);
        d.Pick(kHLabels, "None");
        d.OK();
    });
    // Graph's Spike style and its key position do not reach Scatter, which still starts with dots
    // and no key: the two dialogs remember their choices separately.
    EXPECT_EQ(text, "SCATTER(STYLE=DOTS,HSCALE=NONE) 0\n");
    Run(RunScatterDialog, [](DialogDriver& d) {
        d.Tab(kTabs, kFourthPage);
        EXPECT_EQ(d.Text(kHLabels), "None");
        d.Cancel();
    });
}

}  // namespace
