/*
 * Two hooks give the interpreter its windows: one runs a modal dialog that lists series names, the
 * other opens an editor on a series' values. Both do their window work inside plat::GuiCall and
 * bring the result back in captured locals. The editor's Save goes the other way and has the
 * interpreter store the values. A modal request keeps the interpreter in a loop that runs such
 * posted jobs, until the editor's destructor sets the shared closed flag or the wait is broken
 * off.
 */
#include "app/deditedit.h"

#include <thread>

#include "app/interpreter.h"
#include "textwindows/keyboard.h"
#include "core/errors.h"
#include "app/usermenus.h"
#include "core/calendar.h"
#include "core/uicallbacks.h"
#include "formats/reader.h"
#include "framework/application.h"
#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "framework/itemlist.h"
#include "framework/scrolllist.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/guicall.h"
#include "windows/datedialog.h"

namespace {

enum { kNameField = 4, kSeriesList = 5 };

const dlg::DialogTable& EditSeriesTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Edit Series", {{kNameField, Kind::Edit, "Series To Edit", "name", dlg::Width(120)},
                        {kSeriesList, Kind::List, "", "series", dlg::Width(120), dlg::Height(100)}});
    return t;
}

class SeriesNameList : public DialogSelectList {
public:
    SeriesNameList(EList* list, const std::vector<std::string>& names)
        : DialogSelectList(kListDoubleClicks, list), names_(names) {}
    // Entry values are one-based positions: 1 shows names_[0], while 0 or a value past the end
    // shows an empty text.
    std::string FormatItem(std::uint64_t value) override {
        return value >= 1 && value <= names_.size() ? names_[value - 1] : "";
    }

private:
    const std::vector<std::string>& names_;
};

class EditSeriesClass : public EDialog {
public:
    EditSeriesClass(const std::vector<std::string>& names, std::string& name)
        : EDialog(EditSeriesTable()), names_(names), name_(name), list_(&entries_, names_) {
        // The entries hold positions rather than texts, so two equal names still give two
        // different values.
        for (std::size_t k = 0; k < names_.size(); ++k) entries_.AddUnique(k + 1);
    }
    void OnInit() override {
        AttachSelectList(kSeriesList, &list_);
        list_.ResetContents();
        SetItemText(kNameField, "");
        FocusItem(kNameField);
    }
    int OnItemEvent(int item, int, int) override {
        if (item != kSeriesList) return 1;
        const std::int64_t line = list_.current;
        // The current line may lie outside the entries, so it is checked before it becomes an
        // index.
        if (line < 0 || line >= entries_.count) return 1;
        const std::uint64_t value = entries_.entries[static_cast<std::size_t>(line)].value;
        if (value >= 1 && value <= names_.size()) SetItemText(kNameField, names_[value - 1]);
        FocusItem(kNameField);
        // A double click acts as OK.
        if (list_.activation == 2 && Validate()) return 0;
        return 1;
    }
    int Validate() override {
        std::string name;
        return GetNameField(kNameField, name, 1) == 0 ? 1 : 0;
    }
    // The caller's name changes only here, and only when the field reads as a name. It is cut to
    // 16 characters, so a name of 20 comes back as its first 16.
    void OnClose() override {
        std::string name;
        if (GetNameField(kNameField, name, 1) == 0) name_ = name.substr(0, 16);
    }
private:
    const std::vector<std::string>& names_;
    std::string& name_;
    // Declared before list_, whose constructor takes its address.
    EList entries_;
    SeriesNameList list_;
};

bool PickNameHook(const std::vector<std::string>& names, std::string& name) {
    bool picked = false;
    plat::GuiCall([&] { picked = RunEditSeriesDialog(names, name); });
    return picked;
}

// Opens the editor on the GUI thread; a modal EDIT then waits here, on the interpreter
// thread, running the work posted to it (the editor's Saves) until the editor has gone.
bool OpenEditorHook(const DeditEditRequest& request) {
    // Shares the editor's flag, so that it can still be read after the editor is destroyed. It
    // stays null when Prepare refuses, which makes the hook return false.
    std::shared_ptr<std::atomic<bool>> closed;
    plat::GuiCall([&] {
        auto* editor = new DeditEditDocument(request);
        if (!editor->Prepare()) {
            editor->Destroy();
            return;
        }
        closed = editor->closed;
        editor->BringToFront();
    });
    if (!closed) return false;
    if (!request.modal) return true;
    EnterGuiWait();
    while (!closed->load()) {
        // RunWaitingJobs returns true when an interrupting job heads the queue. That job cannot
        // run in this wait, so the wait ends and leaves it queued.
        if (RunWaitingJobs() || TheLineFeeder().Stopping() || BreakFlag.load()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Picks up a Save posted after the loop's last look at the queue but before the flag was set.
    RunWaitingJobs();
    LeaveGuiWait();
    return true;
}

}  // namespace

bool RunEditSeriesDialog(const std::vector<std::string>& names, std::string& name) {
    EditSeriesClass dialog(names, name);
    return dialog.RunModal() == 1;
}

DeditEditDocument::DeditEditDocument(DeditEditRequest request) : TSEditDocument(nullptr), request_(std::move(request)) {}

DeditEditDocument::~DeditEditDocument() {
    closed->store(true);
}

bool DeditEditDocument::AskNewSeriesDates(CalendarInfo& c) {
    return RunNewSeriesDateDialog("New Series", &c, 0) == 1;
}

bool DeditEditDocument::Prepare() {
    CalendarInfo c = request_.calendar;
    std::int64_t n = static_cast<std::int64_t>(request_.values.size());
    // A new series has no values yet, so its length is 0 and the calendar comes from the dates
    // dialog. The answer is also kept in the request.
    if (request_.isNew) {
        if (!AskNewSeriesDates(c)) return false;
        request_.calendar = c;
        n = 0;
    }
    if (!SetSeriesInfo(request_.name.c_str(), c, n)) return false;
    StartEditingSeries();
    UpdateTitle();
    return true;
}

void DeditEditDocument::LoadValues() {
    // Copies up to the shorter of the two lengths: 5 values for 3 places fill 3, and 3 values for
    // 5 places leave the last 2 as they were.
    for (std::size_t k = 0; k < request_.values.size() && k < values_.size(); ++k) values_[k] = request_.values[k];
}

int DeditEditDocument::Save() {
    if (!CommitEditor()) return 0;
    // The job works on copies taken here, because GUI events go on being handled during the wait.
    const std::string fileName = request_.fileName, name = request_.name;
    const CalendarInfo c = CalendarStartingAt(first + 1, calendar);
    const std::vector<double> values = values_;
    bool ok = false;
    RunOnInterpreterAndWait([&] { ok = RunReportingByAlert([&] { DeditPutSeries(fileName, name, c, values); }); });
    // ok stays false when the job reports an error or is abandoned, and the editor then keeps its
    // modified mark.
    if (!ok) return 0;
    SetModified(0);
    return 1;
}

void DeditEditDocument::OnMessage(int message, std::int64_t argument) {
    // QUIT closed the data file without saving: the editor has nothing to save into.
    if (message == 1031) {
        SetModified(0);
        // The qualified call goes straight to the base version, past any override of Destroy.
        EDocument::Destroy();
        return;
    }
    TSEditDocument::OnMessage(message, argument);
}

void InstallDeditEditorHooks() {
    TheDeditEditorHooks().pickName = PickNameHook;
    TheDeditEditorHooks().openEditor = OpenEditorHook;
}
