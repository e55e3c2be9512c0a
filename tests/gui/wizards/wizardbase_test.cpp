// The wizard base and the pick lists, worked through a small wizard of the test's own and
// through the shared dialogs ("Select Variables", "Select Regressors", "Series Name(s)"):
// preselection, range fields and their spins, the checks of typed names, expressions and
// numbers, the option writers, the series-list parsers, and the lists remembered across runs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstring>
#include <fstream>

#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/equation.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "framework/dialog.h"
#include "language/symbols.h"
#include "platform/gui/docwindow.h"
#include "tests/common/tempfile.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// The workspace most cases open on: a, b, c (user series positions 0 to 2); b is
// defined from entry 5 to 30.
constexpr const char* kThree = "allocate 40\nset a = t\nset b 5 30 = t*t\nset c = 1\n";

// The Series window as the test sets it.
std::vector<SERIES*> windowRows;
std::vector<SERIES*> WindowRows() { return windowRows; }

SERIES* Named(const char* name) { return static_cast<SERIES*>(FindSymbolOfType(name, kTypeSeriesReal)); }

// Items of the test's wizard.
enum {
    kSeries = 3, kStart = 4, kStartSpin = 5, kEnd = 6, kEndSpin = 7, kName = 8, kExpression = 9, kTitle = 10,
    kList = 11, kListPick = 12, kNumbers = 26
};
constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;

const plat::DialogTemplate& TestWizardTemplate() {
    constexpr auto& Item = NumberedDialogItem;
    using plat::kClassButton;
    using plat::kClassEdit;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Test Wizard", 300, 200,
        {Item(kItemDefaultButton, kClassButton, 180, 180, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 240, 180, 50, 14, 2, "Cancel"),
         Item(kDropList, plat::kClassComboBox, 10, 10, 120, 100, kSeries, ""),
         Item(kItemEdit, kClassEdit, 10, 30, 60, 12, kStart, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 71, 30, 9, 12, kStartSpin + 1000),
         Item(kItemEdit, kClassEdit, 85, 30, 60, 12, kEnd, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 146, 30, 9, 12, kEndSpin + 1000),
         Item(kItemEdit, kClassEdit, 10, 50, 120, 12, kName, ""),
         Item(kItemEdit, kClassEdit, 10, 70, 120, 12, kExpression, ""),
         Item(kItemEdit, kClassEdit, 10, 90, 120, 12, kTitle, ""),
         Item(kItemEdit, kClassEdit, 10, 110, 120, 12, kList, ""),
         Item(kItemButton, kClassButton, 134, 110, 16, 12, kListPick, "..."),
         Item(kItemMultilineEdit, kClassEdit, 160, 10, 130, 100, kNumbers, "")});
    return t;
}

// A wizard with one of everything the base offers: its check and its text are the test's.
class TestWizard : public WizardDialogClass {
public:
    TestWizard() : WizardDialogClass(kNumbers, nullptr, &TestWizardTemplate()) {}
    void OnInit() override {
        preselected = FillSeriesList(kSeries);
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = kSeries;
        if (loadList) list.LoadSelection();
        WriteSeriesListField(*this, kList, list);
    }
    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            SpinRangeField(item, code, spinKind, otherFirst, otherLast);
        } else if (item == kListPick) {
            EditSeriesListField(*this, kList, list);
        }
        return 1;
    }
    int Validate() override {
        if (!ReadSeriesListField(*this, kList, list)) return 0;
        return check ? check(*this) : 1;
    }
    void OnClose() override {
        NewWizardArrays();
        {
            WizardInsertion insertion(*this);
            InstructionText options("TEST");
            AddQuotedOption(options, kTitle, "TITLE");
            AddSeriesParameter(kSeries, true);
            ReadRangeParameters();
            ComposeInstruction(options, WizardParameters.get());
        }
        list.Remember();
    }
    std::function<int(TestWizard&)> check;
    int preselected = -1;
    int spinKind = kSpinSeriesRange;
    std::int64_t otherFirst = kNoDate, otherLast = kNoDate;
    bool loadList = false;
    DepvarList list;
};

class WizardBase : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        CollectAlerts();
        PasteAndExecute.store(0);
        windowRows.clear();
        SeriesWindowSelection = WindowRows;
        TheWizardState().lastSeries = nullptr;
        TheWizardState().lastSeriesList.clear();
    }
    void TearDown() override {
        SeriesWindowSelection = nullptr;
        ResetUICallbacks();
    }
    // Runs the program, then the wizard worked by the script; what the wizard wrote.
    std::string Run(const std::string& program, const std::function<void(DialogDriver&, TestWizard&)>& script,
                    const std::function<void(TestWizard&)>& prepare = nullptr) {
        if (!program.empty()) {
            const RunResult ready = ParseAndRun(program);
            EXPECT_EQ(ready.error, 0) << ready.output;
        }
        scope.window.text.clear();
        scope.window.Select(0, 0);
        TestWizard wizard;
        if (prepare) prepare(wizard);
        RunScripted([&] { return wizard.RunModal(); }, [&](DialogDriver& d) { script(d, wizard); });
        return scope.window.text;
    }
    // The rows of error cases (see AlertRow) over the base form of the test's wizard with
    // this check, on the workspace the program makes: one alert at the most, and where OK
    // is taken the wizard writes written (when given).
    void ExpectAlerts(const std::string& program, const std::function<int(TestWizard&)>& check, const Form& base,
                      const std::vector<AlertRow>& rows, const char* written = nullptr) {
        ExpectAlertRows(
            [&](const std::function<void(DialogDriver&)>& script) {
                const std::string text = Run(program, [&](DialogDriver& d, TestWizard& w) {
                    w.check = check;
                    script(d);
                });
                EXPECT_LE(Alerts().size(), 1u);
                if (written && Alerts().empty()) EXPECT_EQ(text, written);
                return text;
            },
            base, rows);
    }
    FakeInputScope scope;
};


int ComboIndexOf(DialogDriver& d, int item) { return qobject_cast<QComboBox*>(d.Control(item))->currentIndex(); }

// Types into a multi-line field, a line break as the Return key.
void TypeLines(QWidget* edit, const std::string& text) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', from);
        const std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        if (!line.empty()) QTest::keyClicks(edit, QString::fromLatin1(line.c_str()));
        if (nl == std::string::npos) break;
        QTest::keyClick(edit, Qt::Key_Return);
        from = nl + 1;
    }
}

TEST_F(WizardBase, PreselectsTheOnlySeriesTheSeriesWindowsRowOrTheLastOneRemembered) {
    // One series: it, whatever else holds.
    Run("allocate 10\nset only = t\n", [](DialogDriver& d, TestWizard& w) {
        EXPECT_EQ(w.preselected, 1);
        EXPECT_EQ(d.Text(kSeries), "ONLY");
        d.Cancel();
    });
    // Several, nothing selected in the Series window and nothing remembered: none.
    Run(kThree, [](DialogDriver& d, TestWizard& w) {
        EXPECT_EQ(w.preselected, 0);
        EXPECT_EQ(ComboIndexOf(d, kSeries), -1);
        d.Cancel();
    });
    // The Series window's first selected row wins over the series remembered.
    TheWizardState().lastSeries = Named("C");
    windowRows = {Named("B"), Named("A")};
    Run("", [](DialogDriver& d, TestWizard&) {
        EXPECT_EQ(d.Text(kSeries), "B");
        d.Cancel();
    });
    // Nothing selected there: the series remembered; an OK remembers the one picked.
    windowRows.clear();
    Run("", [](DialogDriver& d, TestWizard&) {
        EXPECT_EQ(d.Text(kSeries), "C");
        d.SelectCombo(kSeries, 0);
        d.OK();
    });
    EXPECT_EQ(TheWizardState().lastSeries, Named("A"));
    // A series freed since matches nothing.
    Named("A")->Release();
    Run("", [](DialogDriver& d, TestWizard& w) {
        EXPECT_EQ(w.preselected, 0);
        EXPECT_EQ(ComboIndexOf(d, kSeries), -1);
        d.Cancel();
    });
    // A freed series before the remembered one moves no preselection onto its neighbour.
    TheWizardState().lastSeries = Named("C");
    Run("", [](DialogDriver& d, TestWizard&) {
        EXPECT_EQ(d.Text(kSeries), "C");
        d.Cancel();
    });
    // The workspace reset forgets the series and the series list remembered.
    TheWizardState().lastSeriesList = {1, 2};
    ParseAndRun(kThree);
    EXPECT_EQ(TheWizardState().lastSeries, nullptr);
    EXPECT_TRUE(TheWizardState().lastSeriesList.empty());
}

struct RangeCase {
    const char* start;
    const char* end;
    const char* title;
    const char* text;
};

TEST_F(WizardBase, WritesTheRangeAsSlashStarsOrDatesAndQuotesTheTitle) {
    const std::vector<RangeCase> cases = {
        {"", "", "", "TEST A\n"},
        {"", "20", "", "TEST A * 20\n"},
        {"3", "", "", "TEST A 3 *\n"},
        {"3", "20", "", "TEST A 3 20\n"},
        {"", "", "a b", "TEST(TITLE=\"a b\") A\n"},
        {"", "", "say \"it's\"", "TEST(TITLE='say \"it''s\"') A\n"},
        {"", "", "   ", "TEST A\n"},
    };
    ParseAndRun(kThree);
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "|" + c.end + "|" + c.title);
        const std::string text = Run("", [&](DialogDriver& d, TestWizard&) {
            d.SelectCombo(kSeries, 0);
            d.SetText(kStart, c.start);
            d.SetText(kEnd, c.end);
            d.SetText(kTitle, c.title);
            d.OK();
        });
        EXPECT_EQ(text, c.text);
    }
    // A panel's dates are written as its labels.
    const std::string panel = Run("calendar(panelobs=5)\nallocate 4//5\nset a = t\nset b = t\n", [](DialogDriver& d, TestWizard&) {
        d.SelectCombo(kSeries, 1);
        d.SetText(kStart, "2//1");
        d.SetText(kEnd, "3//5");
        d.OK();
    });
    EXPECT_EQ(panel, "TEST B 2//1 3//5\n");
}

TEST_F(WizardBase, ChecksTheRangeFieldsAndTheirPanelForm) {
    constexpr const char* kAnnual = "calendar(a) 1980\nallocate 2010:1\nset a = t\nset b = t\n";
    constexpr const char* kPanel = "calendar(panelobs=5)\nallocate 4//5\nset a = t\nset b = t\n";
    constexpr const char* kPerDay = "calendar(d,ppd=4) 2000:1:3\nallocate 40\nset a = t\nset b = t\n";
    const auto range = [](TestWizard& t) { return t.CheckRangeFields(kStartSpin, kEndSpin); };
    ExpectAlerts(kAnnual, range, {{kSeries, "A"}, {kStart, "1990:1"}},
                 {
                     {kStart, "0", "Date Too Small"},  // a plain entry 0
                     {kEnd, "1985:1", "Date Too Small"},
                     {kStart, "1990:", "Illegal Date"},
                     {kStart, "1990:1 ", "Illegal Date"},
                     {kStart, "3//1990:1", "Illegal Date"},  // the panel form on an annual calendar
                     {kEnd, "20", nullptr},                  // a date and an entry
                 });
    // The panel form on a panel is taken; an individual must be a whole number.
    ExpectAlerts(kPanel, range, {{kSeries, "A"}, {kStart, "2//3"}, {kEnd, "4//5"}},
                 {
                     {kStart, "x//3", "Illegal Date"},
                     {kStart, "1.5//3", "Illegal Date"},
                 });
    // The several-a-day form is taken; its position must be a whole number.
    ExpectAlerts(kPerDay, range, {{kSeries, "A"}, {kStart, "2000:1:4//3"}}, {{kStart, "2000:1:4//x", "Illegal Date"}});
    // No instruction has set a length yet: an empty end asks for a range.
    Alerts().clear();
    ParseAndRun("declare series a b\n");
    TheWorkspace().defaultLength.store(kNotGiven);
    Run("", [](DialogDriver& d, TestWizard& w) {
        w.check = [](TestWizard& t) { return t.CheckRangeFields(kStartSpin, kEndSpin); };
        d.OK();
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.FocusItem(), kEnd);
        d.Cancel();
    });
    EXPECT_EQ(Alerts(), std::vector<std::string>{"You need to include an entry range.\nNo previous instruction has set one"});
}

struct SpinCase {
    const char* what;
    const char* smpl;  // an SMPL instruction, or ""
    int kind;
    std::int64_t otherFirst, otherLast;
    std::int64_t first, last, startEntry, endEntry;  // the start field's bounds and both starting entries
};

TEST_F(WizardBase, SpinsWithinTheRangeOfItsKind) {
    constexpr std::int64_t none = kNoDate;
    const std::vector<SpinCase> cases = {
        {"the default range", "", kSpinDefaultRange, none, none, 1, 40, 1, 40},
        {"the default range under SMPL", "smpl 5 20\n", kSpinDefaultRange, none, none, 5, 20, 5, 20},
        {"no series item: the default range", "", kSpinSeriesRange, none, none, 1, 40, 1, 40},
        {"open-ended", "", kSpinOpenEnded, none, none, 1, none, 1, 40},
        {"after the other range", "", kSpinAfterOther, 1, 10, 1, none, 11, 11},
        {"after SMPL's ends", "smpl 5 20\n", kSpinAfterOther, 1, 10, 1, none, 5, 20},
        {"neither SMPL nor another range", "", kSpinAfterOther, none, none, 1, 40, 1, 40},
        {"SMPL before the other range", "smpl 5 20\n", kSpinSmplOrOther, 3, 12, 5, 20, 5, 20},
        {"the other range", "", kSpinSmplOrOther, 3, 12, 3, 12, 3, 12},
        {"no other range", "", kSpinSmplOrOther, none, none, 1, 40, 1, 40},
    };
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(c.what);
        ParseAndRun(std::string(kThree) + c.smpl);
        TestWizard wizard;  // not shown: no series item to read
        wizard.startSpinItem = kStartSpin;
        std::int64_t first = 0, last = 0, startEntry = 0, endEntry = 0, endFirst = 0, endLast = 0;
        wizard.DefaultSpinRange(c.kind, first, last, true, startEntry, c.otherFirst, c.otherLast);
        wizard.DefaultSpinRange(c.kind, endFirst, endLast, false, endEntry, c.otherFirst, c.otherLast);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(startEntry, c.startEntry);
        EXPECT_EQ(endEntry, c.endEntry);
    }
    // Through the spins: kind 3 starts the empty start field after the other range's end
    // and never goes below entry 1; kind 1 keeps to the picked series' entries 5 to 30.
    Run(kThree, [](DialogDriver& d, TestWizard&) {
        d.Spin(kStartSpin, 1);
        EXPECT_EQ(d.Text(kStart), "12");
        d.Spin(kStartSpin, -20);
        EXPECT_EQ(d.Text(kStart), "1");
        d.Cancel();
    }, [](TestWizard& w) {
        w.spinKind = kSpinAfterOther;
        w.otherFirst = 1;
        w.otherLast = 10;
    });
    Run(kThree, [](DialogDriver& d, TestWizard&) {
        d.SelectCombo(kSeries, 1);
        d.Spin(kEndSpin, 3);
        EXPECT_EQ(d.Text(kEnd), "30");
        d.Spin(kStartSpin, -1);
        EXPECT_EQ(d.Text(kStart), "5");
        d.Cancel();
    });
}

TEST_F(WizardBase, ChecksNamesAndExpressionsTypedForResults) {
    const auto newSeries = [](TestWizard& w) { return w.CheckNewName(kName, 0); };
    const auto requiredSeries = [](TestWizard& w) { return w.CheckNewName(kName, 1); };
    const auto newEquation = [](TestWizard& w) { return w.CheckNewNameOfType(kName, kTypeEquation, 0); };
    const auto expression = [](TestWizard& w) { return w.CheckExpressionField(kExpression); };
    const auto required = [](TestWizard& w) { return w.CheckRequiredExpression(kExpression, kTypeReal); };
    ParseAndRun(std::string(kThree) + "equation eq1 a\n# constant\ndeclare rectangular mm\ncompute mm = %identity(2)\n");
    const Form series = {{kSeries, "A"}};  // no name, no expression
    const char* written = "TEST A\n";
    ExpectAlerts("", newSeries, series,
                 {
                     {kName, "a", nullptr},  // an existing series for a series
                     {kName, "fresh", nullptr},
                     {kName, "eq1", "EQ1 is already in use as a EQUATION"},
                     {kName, "1x", "Start Name with Letter"},
                 },
                 written);
    ExpectAlerts("", requiredSeries, series.Then({{kName, "fresh"}}), {{kName, "", "Name must be provided"}}, written);
    ExpectAlerts("", newEquation, series,
                 {
                     {kName, "eq1", nullptr},
                     {kName, "mm", "MM is already in use as a RECTANGULAR"},
                 },
                 written);
    ExpectAlerts("", expression, series,
                 {
                     {kExpression, "a>2.and.b<100", nullptr},
                     {kExpression, "a+", ""},  // the compiler's message
                 },
                 written);
    ExpectAlerts("", required, series.Then({{kExpression, "a*2"}}),
                 {
                     {kExpression, "  ", "This field must not be empty"},
                     {kExpression, "a*(", ""},
                 },
                 written);
}

struct NumberCase {
    const char* typed;
    std::vector<double> values;
    int caret;  // -1 when read
};

TEST_F(WizardBase, ReadsANumberListAndRefusesExpressionsWithTheCaretThere) {
    const std::vector<NumberCase> cases = {
        {"1, 2;3", {1, 2, 3}, -1},
        {"4\n5\n6", {4, 5, 6}, -1},
        {"  -1.5 ,, 0.25 ", {-1.5, 0.25}, -1},
        {"", {}, -1},
        {"1 2*x", {}, 2},
        {"7;\nabc", {}, 3},
    };
    ParseAndRun(kThree);
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.typed);
        Alerts().clear();
        std::vector<double> read{99};
        int caret = -1;
        Run("", [&](DialogDriver& d, TestWizard& w) {
            w.check = [&](TestWizard& t) { return t.ReadNumberListField(read); };
            auto* edit = qobject_cast<QPlainTextEdit*>(d.Control(kNumbers));
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            TypeLines(edit, c.typed);
            d.OK();
            if (d.IsOpen()) {
                caret = edit->textCursor().position();
                EXPECT_EQ(d.FocusItem(), kNumbers);
                d.Cancel();
            }
        });
        EXPECT_EQ(caret, c.caret);
        if (c.caret < 0) {
            EXPECT_EQ(read, c.values);
            EXPECT_TRUE(Alerts().empty());
        } else {
            EXPECT_EQ(Alerts(), std::vector<std::string>{"Ill-Formatted Number. Note: you can't use expressions here"});
        }
    }
}

TEST_F(WizardBase, AddsPrefixedOptionsTrimmedAndCut) {
    struct Case {
        std::string value;
        const char* prefix;
        int added;
        const char* option;
    };
    const std::vector<Case> cases = {
        {"  5 ", "NUMBER", 1, "NUMBER=5"},
        {"", "NUMBER", 0, nullptr},
        {" \t\xA0", "NUMBER", 0, nullptr},
        {"\xA0" "dash\xFE", "STYLE", 1, "STYLE=dash"},
        {"a b", "STYLE", 1, "STYLE=a b"},
    };
    TestWizard wizard;
    for (const Case& c : cases) {
        InstructionText options("GRAPH");
        EXPECT_EQ(wizard.AddPrefixedOption(options, c.value, c.prefix), c.added) << c.value;
        ASSERT_EQ(options.Options().size(), c.option ? 1u : 0u) << c.value;
        if (c.option) {
            EXPECT_EQ(options.Options()[0], c.option);
        }
    }
    InstructionText options("GRAPH");
    ASSERT_EQ(wizard.AddPrefixedOption(options, std::string(300, 'x'), "NUMBER"), 1);
    EXPECT_EQ(options.Options()[0].size(), 255u);
}

TEST_F(WizardBase, FindsTheNthEquationAndModel) {
    ASSERT_EQ(ParseAndRun(std::string(kThree) + "equation 1 a\n# constant\nequation 2 b\n# constant a\n"
                                                 "equation eq1 a\n# constant\nequation eq2 b\n# constant a\n"
                                                 "group zmodel eq1\ngroup amodel eq1 eq2\n")
                  .error,
              0);
    EXPECT_EQ(NthEquation(0), nullptr);
    ASSERT_NE(NthEquation(1), nullptr);
    EXPECT_EQ(NthEquation(1)->number, 1);
    ASSERT_NE(NthEquation(2), nullptr);
    EXPECT_EQ(NthEquation(2)->number, 2);
    EXPECT_EQ(NthEquation(3), nullptr) << "asking past the end makes no equation";
    EXPECT_EQ(EquationTableSize(), 2);
    std::string name;
    ASSERT_NE(NthModel(0, &name), nullptr);
    EXPECT_EQ(name, "AMODEL");
    EXPECT_EQ(MODEL::Size(NthModel(0)), 2);
    ASSERT_NE(NthModel(1, &name), nullptr);
    EXPECT_EQ(name, "ZMODEL");
    EXPECT_EQ(NthModel(2), nullptr);
    EXPECT_EQ(NthModel(-1), nullptr);
}

// ---- the pick lists ----

struct NamesCase {
    const char* text;
    std::vector<std::string> names;  // empty: refused
    const char* alert;
};

std::vector<std::string> NamesOf(const EList& list) {
    StringArray texts;
    SeriesLabelTexts(list, texts);
    std::vector<std::string> out;
    for (std::size_t k = 0; k < texts.Count(); ++k) out.push_back(texts.At(k));
    return out;
}

TEST_F(WizardBase, ParsesSeriesNamesWithSemicolonsAndNoRepeats) {
    const std::vector<NamesCase> cases = {
        {"a b;c", {"A", "B", "C"}, ""},
        {"c\ta\r\nc;;a", {"C", "A"}, ""},
        {"", {}, ""},
        {"a zz", {}, "Identifier ZZ Isn't Recognizable"},
        {"a,b", {}, "Identifier  Isn't Recognizable"},
        {"mm", {}, "MM is a(n) RECTANGULAR[REAL], not a SERIES"},
    };
    ParseAndRun(std::string(kThree) + "declare rectangular mm\n");
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.text);
        Alerts().clear();
        DepvarList list;
        list.Add(Named("B"));
        const int ok = ParseSeriesNames(list, c.text);
        EXPECT_EQ(ok, *c.alert ? 0 : 1);
        if (ok) {
            EXPECT_EQ(NamesOf(list), c.names);
        }
        EXPECT_EQ(Alerts(), *c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
    }
    // The series lists: every user series, the constant only when asked.
    EXPECT_EQ(NamesOf(SeriesList(false)), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(NamesOf(SeriesList(true)), (std::vector<std::string>{"CONSTANT", "A", "B", "C"}));
}

TEST_F(WizardBase, StartsAVariableListFromTheSeriesWindowElseTheLastList) {
    ParseAndRun(std::string(kThree) + "set d = t\n");
    // Rows selected in the Series window: those, in row order.
    windowRows = {Named("C"), Named("A")};
    const std::string text = Run("", [](DialogDriver& d, TestWizard&) {
        EXPECT_EQ(d.Text(kList), "C A ");
        d.SelectCombo(kSeries, 0);
        d.SetText(kList, "d b");
        d.OK();
    }, [](TestWizard& w) { w.loadList = true; });
    EXPECT_EQ(text, "TEST A\n");
    EXPECT_EQ(TheWizardState().lastSeriesList, (std::vector<std::int64_t>{Named("D")->number, Named("B")->number}));
    // None selected: the list of the run before; a series freed since is left out.
    windowRows.clear();
    Named("D")->Release();
    Run("", [](DialogDriver& d, TestWizard&) {
        EXPECT_EQ(d.Text(kList), "B ");
        d.Cancel();
    }, [](TestWizard& w) { w.loadList = true; });
    DepvarList empty;
    TheWizardState().lastSeriesList.clear();
    EXPECT_EQ(empty.LoadSelection(), 0);
    EXPECT_EQ(empty.count, 0);
}

// The list control of a dialog's list field and a point on one of its lines.
QWidget* ListView(DialogDriver& d, const char* name) {
    return d.Dialog()->window->ListControl(d.Dialog()->ItemToControlId(d.Item(name)))->View();
}
QPoint LinePoint(DialogDriver& d, const char* name, int line) {
    const DialogSelectList* list = d.Dialog()->AttachedList(d.Item(name));
    return QPoint(10, static_cast<int>(line * list->lineHeight + list->lineHeight / 2));
}
// As the system reports one: a press and release, the double click, its release.
void DoubleClick(DialogDriver& d, const char* name, int line) {
    QWidget* view = ListView(d, name);
    const QPoint at = LinePoint(d, name, line);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(WizardBase, SelectVariablesAddsRemovesMovesAndWritesBackOnlyOnOK) {
    ParseAndRun(kThree);
    // Available: A, B, C.
    ScriptWhenOpens("Select Variables", [](DialogDriver& p) {
        p.Click("add");
        p.ListSelect("chosen", {});
        p.Click("remove");
        EXPECT_EQ(Alerts(), (std::vector<std::string>{"Select a series first", "Select variable to drop"}));
        Alerts().clear();
        p.ListSelect("available", {0, 1, 2});
        p.Click("add");  // A is there already: B and C join it
        p.ListSelect("chosen", {2});
        p.Click("moveUp");  // C up: A C B
        p.ListSelect("chosen", {0});
        p.Click("moveDown");  // A down: C A B
        DoubleClick(p, "chosen", 2);  // B goes
        DoubleClick(p, "available", 1);  // and comes back
        DoubleClick(p, "chosen", 0);  // C goes
        p.OK();
    });
    const std::string text = Run("", [](DialogDriver& d, TestWizard&) {
        d.SelectCombo(kSeries, 0);
        d.SetText(kList, "a");
        d.Click(kListPick);
        EXPECT_EQ(d.Text(kList), "A B ");
        // Cancel leaves the field as it was; a bad name opens no dialog.
        ScriptWhenOpens("Select Variables", [](DialogDriver& p) {
            p.ListSelect("available", {2});
            p.Click("add");
            p.Cancel();
        });
        d.Click(kListPick);
        EXPECT_EQ(d.Text(kList), "A B ");
        d.SetText(kList, "a qq");
        d.Click(kListPick);
        EXPECT_EQ(d.FocusItem(), kList);
        d.SetText(kList, "b");
        d.OK();
    });
    EXPECT_EQ(text, "TEST A\n");
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Identifier QQ Isn't Recognizable"});
    EXPECT_EQ(TheWizardState().lastSeriesList, std::vector<std::int64_t>{Named("B")->number});
}

TEST_F(WizardBase, SelectRegressorsTakesDoubleClicksOnEitherList) {
    ParseAndRun(kThree);
    RegressItemList list;
    int position = 0;
    ASSERT_EQ(list.ParseText("a{1 2}", position), 1);
    // Available: CONSTANT, A, B, C.
    ScriptWhenOpens("Select Regressors", [](DialogDriver& p) {
        DoubleClick(p, "available", 0);  // CONSTANT joins
        DoubleClick(p, "available", 1);  // A{0} joins A's row
        DoubleClick(p, "available", 3);  // C joins
        DoubleClick(p, "chosen", 2);  // and goes again
        p.OK();
    });
    const std::string text = Run("", [&](DialogDriver& d, TestWizard&) {
        d.SetText(kList, "a{1 2}");
        ASSERT_EQ(EditRegressorField(*d.Dialog(), kList, list), 1);
        EXPECT_EQ(d.Text(kList), "A{1 2 0} CONSTANT ");
        d.Cancel();
    });
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
}

// ---- "Series Name(s)" ----

std::string chosenFile;
bool ChooseTestFile(std::string& path) {
    if (chosenFile.empty()) return false;
    path = chosenFile;
    return true;
}

TEST_F(WizardBase, NamesASeriesByHandOrFromAListReadFromADescriptorFile) {
    ChooseDescriptorFile = ChooseTestFile;
    const std::string descriptor = testsupport::TempFilePath("names.txt");
    std::ofstream(descriptor) << "GDP,M1 CPI\n";
    TheWizardState().lastOpenedFilePath = "/data/folder/gdp.xls";
    ParseAndRun(kThree);
    // The name offered is the last file's base name; a bad name keeps the dialog open.
    std::string name;
    int accepted = RunScripted([&] { return RunGetNameDialog(name, 3); }, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("title"), "Name for Series 3");
        EXPECT_EQ(d.Text("name"), "gdp");
        EXPECT_FALSE(d.Checked("useList"));
        d.SetText("name", "1x");
        d.OK();
        EXPECT_TRUE(d.IsOpen());
        d.SetText("name", "income");
        d.OK();
    });
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(name, "INCOME");
    EXPECT_TRUE(TheWizardState().seriesNames.empty());
    // The descriptor file: cancelled, nothing changes; read, the list is used.
    Alerts().clear();
    accepted = RunScripted([&] { return RunGetNameDialog(name, 1); }, [&](DialogDriver& d) {
        chosenFile.clear();
        d.Click("readDescriptor");
        EXPECT_FALSE(d.Checked("useList"));
        EXPECT_EQ(d.Text("names"), "");
        EXPECT_TRUE(d.IsOpen());
        chosenFile = descriptor;
        d.Click("readDescriptor");
        EXPECT_TRUE(d.Checked("useList"));
        d.SetText("name", "");
        d.OK();
    });
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(name, "GDP");
    EXPECT_EQ(TheWizardState().seriesNames, (std::vector<std::string>{"GDP", "M1", "CPI"}));
    // Typing into the list sets the box; clicking the box inverts it.
    accepted = RunScripted([&] { return RunGetNameDialog(name, 2); }, [](DialogDriver& d) {
        auto* edit = qobject_cast<QPlainTextEdit*>(d.Control("names"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, "x1 x2");
        EXPECT_TRUE(d.Checked("useList"));
        d.Click("useList");
        EXPECT_FALSE(d.Checked("useList"));
        d.Click("useList");
        d.OK();
    });
    EXPECT_EQ(name, "x1");
    EXPECT_EQ(TheWizardState().seriesNames, (std::vector<std::string>{"x1", "x2"}));
    EXPECT_EQ(RunScripted([&] { return RunGetNameDialog(name, 2); }, [](DialogDriver& d) { d.Cancel(); }), 0);
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
    ChooseDescriptorFile = nullptr;
}

TEST(ParseNameList, SplitsAtBlanksAndCommasKeepingCaseAndCuttingLongNames) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"GDP,M1 CPI", {"GDP", "M1", "CPI"}},
        {"a\tb\r\n,,c ", {"a", "b", "c"}},
        {"", {}},
        {" , ", {}},
        {"x;y", {"x;y"}},
        {"abcdefghijklmnopqrstuvwxyz0123456789", {"abcdefghijklmnopqrstuvwxyz01234"}},
    };
    for (const Case& c : cases) {
        ParseNameList(c.text);
        EXPECT_EQ(TheWizardState().seriesNames, c.names) << c.text;
    }
}

}  // namespace
