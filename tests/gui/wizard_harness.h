// The harness of the wizard tests, on Qt's offscreen platform (no display): a fake input
// window that records what a wizard writes, a driver that works a real dialog's controls
// as a user would (refusing controls a user could not reach), the alerts kept, and one
// call that runs a wizard's text through the command language.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch.h"
#include "wizards/wizardbase.h"
#include "core/entryarray.h"
#include "core/errors.h"
#include "core/series.h"
#include "core/hooks.h"
#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/scrolllist.h"
#include "framework/uicallbacks.h"
#include "graphics/registration.h"
#include "instructions/registration.h"
#include "nonlinear/registration.h"
#include "regression/registration.h"
#include "tsmodels/registration.h"
#include "tsstats/registration.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/workspace.h"
#include "modal.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/foldertabs.h"
#include "platform/gui/guicall.h"
#include "sources/himemory/himemory.h"
#include "tests/common/tempfile.h"
#include "wizards/wizardtext.h"

namespace wizardtest {

// What the wizards write is checked against the instructions' records in every build these
// tests run in, release builds too.
// The records are registered from the start, for the wizards that write before anything runs.
inline const bool kWizardTextChecked = [] {
    InstructionText::SetChecking(true);
    RegisterGeneralInstructions();
    RegisterTimeSeriesInstructions();
    RegisterRegressionInstructions();
    RegisterNonlinearInstructions();
    RegisterTimeSeriesModelInstructions();
    RegisterGraphInstructions();
    return true;
}();

// The input window over a string: caret and selection, the undo groups opened and closed,
// the flushes of output, BUFFEROUT, and the runs asked for (refused while busy).
class FakeInputWindow : public InsertionTarget {
public:
    std::string text;
    std::int64_t selectionStart = 0, selectionEnd = 0;
    std::vector<std::string> log;  // "flush", "begin NAME", "end NAME"
    short bufferOut = 1;
    bool busy = false;
    bool readOnly = false;  // insertions change nothing, as in a window of a read-only file
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    int openGroups = 0;

    void Select(std::int64_t from, std::int64_t to) {
        selectionStart = from;
        selectionEnd = to;
    }
    std::string Selected() const {
        return text.substr(static_cast<size_t>(selectionStart), static_cast<size_t>(selectionEnd - selectionStart));
    }

    void FlushOutput() override { log.push_back("flush"); }
    void BeginUndoGroup(const char* name) override {
        ++openGroups;
        log.push_back(std::string("begin ") + name);
    }
    void EndUndoGroup(const char* name) override {
        --openGroups;
        log.push_back(std::string("end ") + name);
    }
    bool HasSelection() override { return selectionEnd > selectionStart; }
    std::int64_t SelectionEnd() override { return selectionEnd; }
    std::int64_t Caret() override { return selectionEnd; }
    std::int64_t TextLength() override { return static_cast<std::int64_t>(text.size()); }
    std::int64_t ColumnOf(std::int64_t pos) override {
        const size_t nl = pos > 0 ? text.rfind('\n', static_cast<size_t>(pos - 1)) : std::string::npos;
        return nl == std::string::npos ? pos : pos - static_cast<std::int64_t>(nl) - 1;
    }
    std::int64_t NextLineStart(std::int64_t pos) override {
        const size_t nl = text.find('\n', static_cast<size_t>(pos));
        return nl == std::string::npos ? -1 : static_cast<std::int64_t>(nl) + 1;
    }
    void SetCaret(std::int64_t pos) override { Select(pos, pos); }
    void SelectRange(std::int64_t from, std::int64_t to) override { Select(from, to); }
    void InsertText(const std::string& t) override {
        EXPECT_GT(openGroups, 0) << "text inserted outside the undo group: " << t;
        if (readOnly) return;
        text.replace(static_cast<size_t>(selectionStart), static_cast<size_t>(selectionEnd - selectionStart), t);
        selectionStart = selectionEnd = selectionStart + static_cast<std::int64_t>(t.size());
    }
    short BufferOut() override { return bufferOut; }
    void SetBufferOut(short value) override { bufferOut = value; }
    bool RunSelectedLines() override {
        if (busy) return false;
        runs.emplace_back(selectionStart, selectionEnd);
        return true;
    }
};

// Installs a fake input window as the wizards' target while it lives.
class FakeInputScope {
public:
    FakeInputScope() {
        SetInsertionTargetSource([this] { return &window; });
        PasteAndExecute.store(1);
    }
    ~FakeInputScope() {
        SetInsertionTargetSource(nullptr);
        PasteAndExecute.store(1);
    }
    FakeInputWindow window;
};

// The alerts of the dialogs, kept instead of shown.
inline std::vector<std::string>& Alerts() {
    static std::vector<std::string> alerts;
    return alerts;
}
inline void CollectAlerts() {
    InstallFrameworkCallbacks();
    UICallbacks().Alert = [](const char* text) { Alerts().push_back(text); };
    Alerts().clear();
}

// A field of a dialog as the tables of cases name it: its item number, or its name in the
// dialog's table. The driver turns a field into its item in one place (DialogDriver::ItemOf).
struct Field {
    constexpr Field(int item) : item(item) {}
    constexpr Field(const char* name) : name(name) {}
    bool operator==(const Field& other) const {
        return item == other.item && (name == other.name || (name && other.name && std::strcmp(name, other.name) == 0));
    }
    std::string Name() const { return name ? name : "item " + std::to_string(item); }
    int item = 0;
    const char* name = nullptr;
};

// What the tables enter in a check box or radio button.
inline constexpr const char* kOn = "on";
inline constexpr const char* kOff = "off";

// Works an open dialog's controls by item number as a user would. A control that is
// hidden or disabled is refused (the test fails): a user could not reach it.
class DialogDriver {
public:
    explicit DialogDriver(QWidget* modal) : modal_(modal), dialog_(DialogOfWindow(modal)) {}

    EDialog* Dialog() const { return dialog_; }
    QWidget* Control(int item) const {
        const int id = dialog_ ? dialog_->ItemToControlId(item) : item;
        return modal_->findChild<QWidget*>(QString("item%1").arg(id));
    }
    bool Shown(int item) const {
        QWidget* w = Control(item);
        return w && w->isVisible();
    }
    bool Reachable(int item) const {
        QWidget* w = Control(item);
        return w && w->isVisible() && w->isEnabled();
    }
    std::string Text(int item) const { return dialog_ ? dialog_->ItemText(item) : std::string(); }
    bool Checked(int item) const { return dialog_ && dialog_->IsChecked(item) != 0; }
    int FocusItem() const { return dialog_ ? dialog_->focusItem : 0; }

    // Types into an edit field (of one line or several), replacing what it held.
    bool SetText(int item, const std::string& s) {
        if (!Expect(item)) return false;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(Control(item))) {
            plain->setFocus();
            plain->selectAll();
            QTest::keyClick(plain, Qt::Key_Backspace);
            // Line by line, Return between the lines.
            for (std::size_t at = 0; at <= s.size();) {
                const std::size_t end = std::min(s.find('\n', at), s.size());
                if (end > at) QTest::keyClicks(plain, QString::fromLatin1(s.substr(at, end - at).c_str()));
                if (end < s.size()) QTest::keyClick(plain, Qt::Key_Return);
                at = end + 1;
            }
            return true;
        }
        auto* edit = qobject_cast<QLineEdit*>(Control(item));
        EXPECT_NE(edit, nullptr) << "item " << item << " is not an edit field";
        if (!edit) return false;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (!s.empty()) QTest::keyClicks(edit, QString::fromLatin1(s.c_str()));
        return true;
    }
    // Clicks a push button, check box or radio button.
    bool Click(int item) {
        if (!Expect(item)) return false;
        auto* button = qobject_cast<QAbstractButton*>(Control(item));
        EXPECT_NE(button, nullptr) << "item " << item << " is not a button";
        if (button) button->click();
        return button != nullptr;
    }
    // Steps an up-down control: the up arrow for a positive step, the down arrow else.
    bool Spin(int item, int steps) {
        if (!Expect(item)) return false;
        auto* arrow = Control(item)->findChild<QToolButton*>(steps > 0 ? "up" : "down");
        EXPECT_NE(arrow, nullptr) << "item " << item << " is not an up-down control";
        for (int i = 0; arrow && i < std::abs(steps); ++i) arrow->click();
        return arrow != nullptr;
    }
    // Picks an entry of a combo box.
    bool SelectCombo(int item, int index) {
        if (!Expect(item)) return false;
        auto* combo = qobject_cast<QComboBox*>(Control(item));
        EXPECT_TRUE(combo && index >= 0 && index < combo->count()) << "item " << item << " entry " << index;
        if (!combo || index < 0 || index >= combo->count()) return false;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        return true;
    }
    // Types into an editable combo box, replacing its text.
    bool TypeCombo(int item, const char* text) {
        if (!Expect(item)) return false;
        auto* combo = qobject_cast<QComboBox*>(Control(item));
        EXPECT_TRUE(combo && combo->isEditable()) << "item " << item << " is no editable combo box";
        if (!combo || !combo->isEditable()) return false;
        combo->lineEdit()->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(combo->lineEdit(), QString::fromLatin1(text));
        return true;
    }
    // Selects exactly these rows of a dialog list, and tells the dialog as the list does.
    bool ListSelect(int item, const std::vector<std::int64_t>& rows) {
        if (!Expect(item)) return false;
        DialogSelectList* list = dialog_->AttachedList(item);
        EXPECT_NE(list, nullptr) << "item " << item << " has no list";
        if (!list) return false;
        list->TakeSnapshot();
        list->SelectAll(0);
        for (const std::int64_t r : rows) list->SelectRange(r, r, 1);
        list->ShowChanges();
        static_cast<plat::TemplateDialog*>(modal_)->Send(plat::kMsgCommand,
                                                         static_cast<std::uint64_t>(dialog_->ItemToControlId(item)));
        return true;
    }
    // Picks a page of folder tabs, as a click on its tab does.
    bool Tab(int item, int page) {
        if (!Expect(item)) return false;
        auto* tabs = dynamic_cast<plat::FolderTabs*>(Control(item));
        EXPECT_NE(tabs, nullptr) << "item " << item << " is not folder tabs";
        if (tabs && tabs->onSelect) tabs->onSelect(page);
        return tabs != nullptr;
    }
    // Picks a combo box's entry by its text, as a user reads it.
    bool Pick(int item, const char* text) {
        auto* combo = qobject_cast<QComboBox*>(Control(item));
        EXPECT_NE(combo, nullptr) << "item " << item;
        const int index = combo ? combo->findText(text) : -1;
        EXPECT_GE(index, 0) << "item " << item << " has no entry " << text;
        return index >= 0 && SelectCombo(item, index);
    }
    int ItemOf(Field field) const { return field.name ? Item(field.name) : field.item; }
    // Enters a text in a field as a user would, by the kind of its control: typed into an
    // edit field or an editable combo box; picked by its text from a combo box of choices
    // (the empty text picks nothing); kOn or kOff for a check box (clicked where it differs),
    // kOn for a radio button.
    bool Enter(Field field, const std::string& text) {
        const int item = ItemOf(field);
        QWidget* control = Control(item);
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            if (combo->isEditable()) return TypeCombo(item, text.c_str());
            return text.empty() ? Expect(item) : Pick(item, text.c_str());
        }
        if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable()) {
            EXPECT_TRUE(text == kOn || text == kOff) << "item " << item << " is a box: " << text;
            return Checked(item) == (text == kOn) || Click(item);
        }
        return SetText(item, text);
    }
    bool OK() { return Click(1); }
    bool Cancel() { return Click(2); }

    // The item of a field name of the dialog's table (the test fails for a name it lacks),
    // and the operations above by field name.
    int Item(const char* name) const {
        const int item = dialog_ ? dialog_->ItemOf(name) : 0;
        EXPECT_NE(item, 0) << "the dialog has no field \"" << name << "\"";
        return item;
    }
    QWidget* Control(const char* name) const { return Control(Item(name)); }
    bool Shown(const char* name) const { return Shown(Item(name)); }
    bool Reachable(const char* name) const { return Reachable(Item(name)); }
    std::string Text(const char* name) const { return Text(Item(name)); }
    bool Checked(const char* name) const { return Checked(Item(name)); }
    bool SetText(const char* name, const std::string& s) { return SetText(Item(name), s); }
    bool Click(const char* name) { return Click(Item(name)); }
    bool Spin(const char* name, int steps) { return Spin(Item(name), steps); }
    bool SelectCombo(const char* name, int index) { return SelectCombo(Item(name), index); }
    bool TypeCombo(const char* name, const char* text) { return TypeCombo(Item(name), text); }
    bool ListSelect(const char* name, const std::vector<std::int64_t>& rows) { return ListSelect(Item(name), rows); }
    bool Pick(const char* name, const char* text) { return Pick(Item(name), text); }
    bool IsOpen() const { return modal_->isVisible(); }

private:
    bool Expect(int item) {
        EXPECT_TRUE(Reachable(item)) << "item " << item << " is hidden or disabled";
        return Reachable(item);
    }
    QWidget* modal_;
    EDialog* dialog_;
};

// Opens a dialog (open runs it modally) and works it with the script once it shows. A
// dialog the script leaves open is cancelled (and the test fails), so nothing hangs.
// Returns what open returned.
inline int RunScripted(const std::function<int()>& open, const std::function<void(DialogDriver&)>& script) {
    WhenModal([script](QWidget* modal) {
        DialogDriver driver(modal);
        script(driver);
        if (modal->isVisible()) {
            ADD_FAILURE() << "the script left the dialog \"" << modal->windowTitle().toStdString() << "\" open";
            static_cast<QDialog*>(modal)->reject();
        }
    });
    return open();
}

// One field of a form and what is entered in it (see DialogDriver::Enter).
struct Fill {
    Field field;
    std::string text;
};

// A dialog filled as a user would, field by field in order.
struct Form {
    std::vector<Fill> fills;
    Form(std::initializer_list<Fill> list) : fills(list) {}
    // The same form with these fields entered otherwise, each in its (first) place; a field
    // the form does not fill is entered after the others.
    Form With(const std::vector<Fill>& changes) const {
        Form changed = *this;
        for (const Fill& change : changes) {
            auto at = std::find_if(changed.fills.begin(), changed.fills.end(),
                                   [&](const Fill& f) { return f.field == change.field; });
            if (at != changed.fills.end()) at->text = change.text;
            else changed.fills.push_back(change);
        }
        return changed;
    }
    // The same form with these fields entered after it (a field may come again).
    Form Then(const std::vector<Fill>& more) const {
        Form longer = *this;
        longer.fills.insert(longer.fills.end(), more.begin(), more.end());
        return longer;
    }
    void EnterIn(DialogDriver& d) const {
        for (const Fill& f : fills) d.Enter(f.field, f.text);
    }
};

// An error case of a dialog: the base form (a valid dialog) with one text entered in one
// field, then OK. With an alert, the first alert starts with it (the empty text: any alert,
// such as a compiler's message), the dialog stays open with the focus on the focus field
// (the typed one unless named) and nothing is written; with none (nullptr), OK is taken
// without an alert and the dialog closes.
struct AlertRow {
    Field field;
    std::string typed;
    const char* alert;
    std::optional<Field> focus = std::nullopt;
};

// Runs each row over the base form, then the base form alone, which must be taken (so it
// writes its text and the wizard remembers its choices as on any OK): open opens the
// dialog, works it with the script and returns what it wrote.
inline void ExpectAlertRows(const std::function<std::string(const std::function<void(DialogDriver&)>&)>& open,
                            const Form& base, const std::vector<AlertRow>& rows) {
    for (const AlertRow& row : rows) {
        const Field focus = row.focus.value_or(row.field);
        SCOPED_TRACE(row.field.Name() + " given \"" + row.typed + "\"");
        Alerts().clear();
        const std::string text = open([&](DialogDriver& d) {
            base.With({{row.field, row.typed}}).EnterIn(d);
            d.OK();
            if (!row.alert) return;
            ASSERT_TRUE(d.IsOpen());
            EXPECT_EQ(d.FocusItem(), d.ItemOf(focus));
            d.Cancel();
        });
        if (!row.alert) {
            EXPECT_TRUE(Alerts().empty()) << Alerts().front();
            EXPECT_NE(text, "");
            continue;
        }
        EXPECT_EQ(text, "");
        ASSERT_FALSE(Alerts().empty());
        EXPECT_EQ(Alerts().front().substr(0, std::strlen(row.alert)), row.alert);
    }
    // Last, the base alone is taken: each alert above comes of its row's field.
    SCOPED_TRACE("the base form");
    Alerts().clear();
    const std::string text = open([&](DialogDriver& d) {
        base.EnterIn(d);
        d.OK();
    });
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
    EXPECT_NE(text, "");
}

// Arms a script for a dialog that another one opens (a pick list, the date dialog), found
// by its caption once it shows; like RunScripted, a dialog it leaves open is cancelled.
inline void ScriptWhenOpens(const QString& title, const std::function<void(DialogDriver&)>& script) {
    WhenModalTitled(title, [script](QWidget* modal) {
        DialogDriver driver(modal);
        script(driver);
        if (modal->isVisible()) {
            ADD_FAILURE() << "the script left the dialog \"" << modal->windowTitle().toStdString() << "\" open";
            static_cast<QDialog*>(modal)->reject();
        }
    });
}

// The engine readied once for the runs of wizard text, the graph instructions with the
// others (as the program registers them).
inline void ReadyEngine() {
    BatchExtraRegistrations = RegisterGraphInstructions;
    static bool ready = [] {
        MemInitialize();
        ResetCoreHooks();
        InitializeBatchEngine();
        return true;
    }();
    (void)ready;
}

struct RunResult {
    int error = 0;        // the number of the error that ended the run, 0 for none
    std::string output;   // what it printed, error lines included
};

// Parses a wizard's text back with the command language and runs it as `vosk /RUN` runs a
// program file, from an empty workspace; more lines may follow (to show what it did). The
// workspace it leaves stays, so a short program run this way is also the fixture a wizard
// test opens its wizard on (series, a calendar, a regression).
inline RunResult ParseAndRun(const std::string& text) {
    ReadyEngine();
    ResetWorkspace(1);
    const std::string program = testsupport::TempFilePath("wizard_text.vkp");
    std::ofstream(program) << text;
    RunResult result;
    RunProgramFile(program);
    result.error = RunErrorNumber.load();
    std::ifstream out(BatchOutputName(program));
    result.output.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    return result;
}

// The values of a series of the workspace, entry by entry over its storage (empty when
// the name is not a series).
inline std::vector<double> SeriesValues(const char* name) {
    std::vector<double> values;
    const SymbolEntry* e = LookupSymbol(name);
    if (!e || !e->value || e->type != kTypeSeriesReal) return values;
    const EntryArray<double>& data = static_cast<const SERIES*>(e->value)->Storage();
    for (Entry t = data.first(); t <= data.last() && data.size() > 0; ++t) values.push_back(*data.at(t));
    return values;
}

// A wizard opened by its launcher on the workspace that a short program makes, worked by
// a script, with the alerts kept and the text it wrote read back.
class WizardTest : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        CollectAlerts();
        PasteAndExecute.store(0);
    }
    void TearDown() override { ResetUICallbacks(); }
    // Opens the wizard (launch) on the workspace that data and before make, works it, and
    // returns what it wrote.
    std::string Open(const std::function<void()>& launch, const std::string& data,
                     const std::function<void(DialogDriver&)>& script, const std::string& before = "") {
        const RunResult ready = ParseAndRun(data + before);
        EXPECT_EQ(ready.error, 0) << ready.output;
        scope.window.text.clear();
        scope.window.Select(0, 0);
        RunScripted(
            [&] {
                launch();
                return 1;
            },
            script);
        PasteAndExecute.store(0);
        return scope.window.text;
    }

    // What a run printed without the echo of its program's lines.
    static std::string Results(const std::string& output, const std::string& program) {
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < program.size();) {
            const std::size_t end = std::min(program.find('\n', at), program.size());
            lines.push_back(program.substr(at, end - at));
            at = end + 1;
        }
        std::string kept;
        for (std::size_t at = 0; at < output.size();) {
            const std::size_t end = std::min(output.find('\n', at), output.size());
            const std::string line = output.substr(at, end - at);
            if (std::find(lines.begin(), lines.end(), line) == lines.end()) kept += line + "\n";
            at = end + 1;
        }
        return kept;
    }

    // A wizard's case: the choices, the text they must give, and the same work as a user
    // would type it (spelled otherwise); run after the data, and followed by the same
    // lines (to show what they did), both must print the same and leave the same values in
    // the named series.
    struct GoldenCase {
        const char* what;
        std::function<void(DialogDriver&)> script;
        const char* golden;
        const char* byHand;
        std::vector<const char*> series = {};
        const char* after = "";
    };
    void ExpectGoldenCases(void (*launcher)(), const std::string& data, const std::vector<GoldenCase>& cases) {
        for (const GoldenCase& c : cases) {
            SCOPED_TRACE(c.what);
            Alerts().clear();
            const std::string text = Open(launcher, data, c.script);
            EXPECT_EQ(text, c.golden);
            EXPECT_TRUE(Alerts().empty()) << Alerts().front();
            const RunResult wizard = ParseAndRun(data + text + c.after);
            std::vector<std::vector<double>> wizardSeries;
            for (const char* name : c.series) wizardSeries.push_back(SeriesValues(name));
            const RunResult hand = ParseAndRun(data + c.byHand + c.after);
            ASSERT_EQ(wizard.error, 0) << wizard.output;
            ASSERT_EQ(hand.error, 0) << hand.output;
            EXPECT_EQ(Results(wizard.output, data + text + c.after), Results(hand.output, data + c.byHand + c.after));
            EXPECT_EQ(wizard.output.find("## "), std::string::npos) << wizard.output;
            for (std::size_t k = 0; k < c.series.size(); ++k) {
                const std::vector<double> byHand = SeriesValues(c.series[k]);
                EXPECT_FALSE(byHand.empty()) << c.series[k];
                ASSERT_EQ(wizardSeries[k].size(), byHand.size()) << c.series[k];
                for (std::size_t t = 0; t < byHand.size(); ++t)
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(wizardSeries[k][t]), std::bit_cast<std::uint64_t>(byHand[t]))
                        << c.series[k] << " at " << t << ": " << wizardSeries[k][t] << " against " << byHand[t];
            }
        }
    }

    // A refused OK: the choices, the first alert's text (its start), and the item that
    // keeps the focus; the dialog stays open and nothing is written.
    struct RefusalCase {
        const char* what;
        std::function<void(DialogDriver&)> setup;
        const char* alert;
        Field focus;
    };
    void ExpectRefusals(const std::function<void()>& launch, const std::string& data,
                        const std::vector<RefusalCase>& cases, const std::string& before = "") {
        for (const RefusalCase& c : cases) {
            SCOPED_TRACE(c.what);
            Alerts().clear();
            const std::string text = Open(
                launch, data,
                [&](DialogDriver& d) {
                    c.setup(d);
                    d.OK();
                    EXPECT_TRUE(d.IsOpen());
                    EXPECT_EQ(d.FocusItem(), d.ItemOf(c.focus));
                    d.Cancel();
                },
                before);
            EXPECT_EQ(text, "");
            ASSERT_FALSE(Alerts().empty());
            EXPECT_EQ(Alerts().front().substr(0, std::strlen(c.alert)), c.alert);
        }
    }

    // The rows of error cases (see AlertRow) over the base form of the wizard that launch
    // opens on the workspace that data and before make.
    void ExpectAlerts(const std::function<void()>& launch, const std::string& data, const Form& base,
                      const std::vector<AlertRow>& rows, const std::string& before = "") {
        ExpectAlertRows([&](const std::function<void(DialogDriver&)>& script) { return Open(launch, data, script, before); },
                        base, rows);
    }

    FakeInputScope scope;
};

}  // namespace wizardtest
