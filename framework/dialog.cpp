/*
 * Runs dialogs built from templates, either modally or as free-standing windows, and gives their
 * code access to the controls by item number. The window hands its events to Procedure, which
 * calls the overridable hooks: OnInit at the start, OnItemEvent for the controls, Validate and
 * then Close for the OK item. Dialogs made from a table also have their show and enable rules
 * applied after these events. The window pointer is the shared state: it is set while a window
 * exists, and the item helpers do nothing or return a neutral value when it is null. The field
 * readers at the end parse and check text, and complain to the user when it is bad.
 */
#include "framework/dialog.h"

#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "core/datelabels.h"
#include "core/dates.h"
#include "core/lexical.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "framework/dialogtable.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/foldertabs.h"
#include "platform/gui/guicall.h"
#include "platform/gui/messagebox.h"

namespace {

plat::DialogTemplate ValueFindTemplate() {
    return DialogTemplateOf("Data Value Find", 160, 70,
                            {DialogItem(kItemDefaultButton, plat::kClassButton, 20, 48, 50, 14, 1, "OK"),
                             DialogItem(kItemButton, plat::kClassButton, 90, 48, 50, 14, 2, "Cancel"),
                             DialogItem(kItemStatic, plat::kClassStatic, 10, 12, 55, 8, 1003, "Value to Find"),
                             DialogItem(kItemEdit, plat::kClassEdit, 70, 10, 80, 12, 1004, ""),
                             DialogItem(kItemStatic, plat::kClassStatic, 10, 30, 140, 8, 1005, "Use NA for missing value")});
}

class ValueFindDialogClass : public EDialog {
public:
    // The count of 5 matches the five items of the template above; item 4 is its edit field.
    ValueFindDialogClass() : EDialog(5, "ValueFindDialog") {}
    void OnInit() override { FocusItem(4); }
    // "na" is accepted as well as "NA", since the comparison is made in upper case. Other text
    // must be a number: the field is required, so only a result of 0 from GetRealField counts as
    // valid, and after a complaint the dialog stays open.
    int Validate() override {
        std::string text = ItemText(4, 10);
        std::string upper = text;
        for (char& c : upper) c = lexical::UpperChar(c);
        if (upper == "NA") {
            value = MissingValue;
            return 1;
        }
        return GetRealField(4, &value, kNoBound, kNoBound, 1) == 0 ? 1 : 0;
    }
    double value = 0;
};

}  // namespace

plat::DialogItemTemplate DialogItem(std::uint32_t style, std::uint16_t classAtom, int x, int y, int cx, int cy,
                                    int id, const char* text) {
    return plat::DialogItem(style, classAtom, x, y, cx, cy, id, text);
}

plat::DialogItemTemplate DialogClassItem(std::uint32_t style, const char* className, int x, int y, int cx, int cy,
                                         int id) {
    return plat::DialogItem(style, 0, x, y, cx, cy, id, "", className);
}

plat::DialogTemplate DialogTemplateOf(const char* title, int cx, int cy, std::vector<plat::DialogItemTemplate> items) {
    plat::DialogTemplate d;
    d.style = 0x90C800C0;
    d.cx = static_cast<std::int16_t>(cx);
    d.cy = static_cast<std::int16_t>(cy);
    d.title = title;
    d.pointSize = 9;
    d.face = "Tahoma";
    d.items = std::move(items);
    return d;
}

// The template is built on the first call and lives as long as the program, so the pointer can be
// kept. An unknown name gives null, on which RunModal and CreateModeless return 0.
const plat::DialogTemplate* NamedDialogTemplate(const char* name) {
    static const plat::DialogTemplate valueFind = ValueFindTemplate();
    if (name && std::string(name) == "ValueFindDialog") return &valueFind;
    return nullptr;
}

// The flag vectors have one entry more than there are items, so that item numbers, which start at
// 1, index them directly: 5 items give 6 entries, with slot 0 spare. An empty template name means
// that built_ is used.
EDialog::EDialog(int count, const char* templateName, const plat::DialogTemplate* built)
    : itemCount(count),
      templateName_(templateName ? templateName : ""),
      enabled_(static_cast<size_t>(count) + 1, 1),
      shownItems_(static_cast<size_t>(count) + 1, 1) {
    if (built) built_ = *built;
}

// The template is copied but the table is kept by pointer, so the table must outlive the dialog.
EDialog::EDialog(const dlg::DialogTable& table) : EDialog(table.ItemCount(), nullptr, &table.Template()) {
    table_ = &table;
}

// Only a modeless window can still need deleting here; a modal one is a local of RunModal. The
// procedure is removed first because it calls into this object, which is already being destroyed.
EDialog::~EDialog() {
    if (!modalFlag && window) {
        plat::TemplateDialog* w = window;
        window = nullptr;
        plat::GuiCall([&] {
            w->SetProcedure(nullptr);
            delete w;
        });
    }
}

// Blocks until the dialog ends, then returns result: 1 after Close, 0 after Cancel or when there
// is no template.
int EDialog::RunModal() {
    result = 1;
    modalFlag = 1;
    const plat::DialogTemplate* t = templateName_.empty() ? &built_ : NamedDialogTemplate(templateName_.c_str());
    if (!t) return 0;
    EApplication* app = EApplication::Instance();
    // The flag is raised only if no one else has raised it, and lowered only by the call that
    // raised it. A dialog opened from within another therefore leaves modal at 1 for the outer
    // one.
    const bool setModal = app && app->busy.load() == 1 && app->modal.load() == 0;
    if (setModal) app->modal.store(1);
    plat::GuiCall([&] {
        QWidget* savedOwner = plat::OwnerWindow();
        plat::TemplateDialog dialog(*t, savedOwner);
        dialog.SetProcedure([this](int m, std::uint64_t w, std::int64_t l) { return Procedure(m, w, l); });
        window = &dialog;
        dialog.setProperty(kDialogObjectProperty, QVariant::fromValue(static_cast<void*>(this)));
        // While this dialog runs it is the owner, so a dialog opened from it gets it as parent.
        // The previous owner is put back afterwards, which lets such dialogs nest.
        plat::SetOwnerWindow(&dialog);
        if (const QScreen* screen = dialog.screen()) {
            const QRect g = screen->geometry();
            const ScreenPoint at = CentredDialogPosition(g.width(), g.height(), dialog.width(), dialog.height());
            // The centred position is relative to the screen, so the screen's own origin is added:
            // 760 on a screen starting at x 1920 becomes 2680.
            dialog.move(g.x() + at.x, g.y() + at.y);
        }
        dialog.exec();
        ForgetListWindows();
        // The dialog object dies at the end of this block, so the pointer must be cleared before
        // then.
        window = nullptr;
        plat::SetOwnerWindow(savedOwner);
        plat::ReactivateOwner(savedOwner);
    });
    if (setModal) app->modal.store(0);
    return result;
}

// Returns as soon as the window is shown, with 1, or 0 when there is no template or this object
// already has a window. Clearing modalFlag makes Close, Cancel and the destructor take the path
// for a heap-allocated window.
int EDialog::CreateModeless() {
    const plat::DialogTemplate* t = templateName_.empty() ? &built_ : NamedDialogTemplate(templateName_.c_str());
    if (!t || window) return 0;
    result = 1;
    modalFlag = 0;
    plat::GuiCall([&] {
        auto* dialog = new plat::TemplateDialog(*t, plat::OwnerWindow());
        dialog->setModal(false);
        dialog->SetProcedure([this](int m, std::uint64_t w, std::int64_t l) { return Procedure(m, w, l); });
        window = dialog;
        dialog->setProperty(kDialogObjectProperty, QVariant::fromValue(static_cast<void*>(this)));
        if (const QScreen* screen = dialog->screen()) {
            const QRect g = screen->geometry();
            const ScreenPoint at = CentredDialogPosition(g.width(), g.height(), dialog->width(), dialog->height());
            dialog->move(g.x() + at.x, g.y() + at.y);
        }
        dialog->show();
    });
    return 1;
}

void EDialog::DestroyModelessWindow() {
    // The pointer is cleared first, so a Close or Cancel arriving during the teardown finds no
    // window and stops. For the same reason OnModelessClosed can no longer read the controls;
    // OnClose is the place for that.
    plat::TemplateDialog* w = window;
    window = nullptr;
    plat::GuiCall([&] {
        // The window may be in the middle of handing out the very event that closes it:
        // it goes once that event is over, and tells this dialog nothing more.
        w->SetProcedure(nullptr);
        w->hide();
        w->deleteLater();
    });
    OnModelessClosed();
}

int EDialog::Close() {
    result = 1;
    // Runs while the controls still exist, so an override can read them; Cancel does not call it.
    // The window is tested only afterwards, in case the override has already closed it.
    OnClose();
    if (!window) return 1;
    if (modalFlag) window->done(1);
    else DestroyModelessWindow();
    return 1;
}

int EDialog::Cancel() {
    result = 0;
    if (!window) return 1;
    if (modalFlag) window->done(0);
    else DestroyModelessWindow();
    return 1;
}

// The set stays the caller's and is kept by pointer, so it must live as long as the tabs are in
// use. It is also changed here: long titles are cut to 63 bytes and missing hidden flags are
// filled with 0.
void EDialog::AttachFolderTabs(int item, FolderTabSet* tabs) {
    if (!window || !tabs) return;
    auto* control = dynamic_cast<plat::FolderTabs*>(window->Control(ItemToControlId(item)));
    if (!control) return;
    tabs->dialog = this;
    tabs->controlItem = item;
    tabs->hidden.resize(tabs->pages.size(), 0);
    std::vector<std::string> titles;
    for (FolderTabPage& page : tabs->pages) {
        if (page.title.size() > 63) page.title.resize(63);
        titles.push_back(page.title);
    }
    control->SetPages(titles, tabs->hidden);
    const int h = control->LineHeight();
    const QPoint origin = control->pos();
    for (size_t p = 0; p < tabs->pages.size(); ++p) {
        // Items of a hidden page keep their parent here; SelectFolderTab hides them along with
        // those of the other unselected pages.
        if (tabs->hidden[p]) continue;
        for (int i = tabs->pages[p].lastItem; i >= tabs->pages[p].firstItem; --i) {
            QWidget* w = window->Control(ItemToControlId(i));
            if (!w || w == control) continue;
            // Converts the position to the tab control's coordinates and moves it down by one line
            // height. With the control at (10, 20) and a line height of 25, an item at (30, 60)
            // goes to (20, 65).
            const QPoint at = w->pos() - origin + QPoint(0, h);
            w->setParent(control);
            w->move(at);
            w->hide();
        }
    }
    tabs->currentPage = -1;
    control->SetCurrent(-1);
    control->onSelect = [this, item](int page) { SelectFolderTab(item, page); };
    // Attaching to the same item again replaces its set instead of adding a second entry.
    for (auto& [attachedItem, set] : folderTabs_)
        if (attachedItem == item) {
            set = tabs;
            return;
        }
    folderTabs_.emplace_back(item, tabs);
}

FolderTabSet* EDialog::AttachedFolderTabs(int item) const {
    for (const auto& [attachedItem, set] : folderTabs_)
        if (attachedItem == item) return set;
    return nullptr;
}

// Answers from the flags that SelectFolderTab records, not from the widget; ShowItem does not
// change them. Numbers out of range count as not shown.
bool EDialog::ItemShown(int item) const {
    return item >= 0 && item < static_cast<int>(shownItems_.size()) && shownItems_[static_cast<size_t>(item)] != 0;
}

void EDialog::SelectFolderTab(int item, int page) {
    FolderTabSet* tabs = AttachedFolderTabs(item);
    if (!tabs || !window) return;
    auto* control = dynamic_cast<plat::FolderTabs*>(window->Control(ItemToControlId(item)));
    const int count = static_cast<int>(tabs->pages.size());
    auto record = [this](int i, int shown) {
        if (i >= 0 && i < static_cast<int>(shownItems_.size())) shownItems_[static_cast<size_t>(i)] = shown;
    };
    // The other pages are cleared even when the requested page is already current, so the early
    // return below still leaves their items hidden. The widgets are disabled directly rather than
    // through EnableItem, which keeps the dialog's own choice in enabled_ for when the page
    // returns.
    for (int p = 0; p < count; ++p) {
        if (p == page) continue;
        for (int i = tabs->pages[p].firstItem; i <= tabs->pages[p].lastItem; ++i) {
            if (QWidget* w = window->Control(ItemToControlId(i)); w && w != control) {
                w->setEnabled(false);
                w->hide();
            }
            record(i, 0);
        }
    }
    if (page == tabs->currentPage) return;
    // A page that is hidden or out of range, such as -1, leaves no page selected, and OnFolderTab
    // is not called.
    if (page < 0 || page >= count || tabs->hidden[static_cast<size_t>(page)]) {
        tabs->currentPage = -1;
        if (control) control->SetCurrent(-1);
        return;
    }
    const FolderTabPage& shown = tabs->pages[static_cast<size_t>(page)];
    for (int i = shown.lastItem; i >= shown.firstItem; --i) {
        if (QWidget* w = window->Control(ItemToControlId(i)); w && w != control) {
            // What the dialog disabled stays disabled on its page.
            const bool enabled = i < static_cast<int>(enabled_.size()) ? enabled_[static_cast<size_t>(i)] != 0 : true;
            w->setEnabled(enabled);
            w->show();
            w->update();
        }
        record(i, 1);
    }
    tabs->currentPage = page;
    if (control) control->SetCurrent(page);
    OnFolderTab(page);
}

void EDialog::SubclassItem(int item) {
    if (window) plat::PaintAsGroupFrame(window->Control(ItemToControlId(item)));
}

std::int64_t EDialog::Procedure(int message, std::uint64_t wParam, std::int64_t lParam) {
    switch (message) {
        case plat::kMsgInitDialog:
            for (int item = 1; item <= itemCount; ++item) FitButtonToText(item);
            OnInit();
            // Follows OnInit because the rules depend on the values that OnInit has put into the
            // controls.
            ApplyRules();
            return focusItem == 0;
        case plat::kMsgCommand: {
            // The low 16 bits carry the control id and the next 16 the notification code:
            // 0x000103EC is code 1 from control 1004.
            const int id = static_cast<int>(wParam & 0xFFFF);
            const int code = static_cast<int>((wParam >> 16) & 0xFFFF);
            // Validate may show a message, and events can arrive while it is up. They are
            // swallowed so that the dialog is neither validated twice nor closed under the running
            // check; the close message below is held off in the same way.
            if (validating_) return 1;
            if (id == CancelItem()) {
                Cancel();
            } else if (id == OkItem()) {
                validating_ = true;
                const int valid = Validate();
                validating_ = false;
                if (valid) Close();
            } else {
                const int item = ControlIdToItem(id);
                // A check box of a table turns over as it is clicked, before the dialog hears of it.
                const dlg::DialogTable::Field* field = table_ ? table_->FieldOf(item) : nullptr;
                if (field && field->kind == dlg::Kind::Check && code == plat::kNotifyClicked) ToggleCheck(item);
                // A handler that returns 0 closes the dialog as accepted, without Validate.
                // Otherwise the rules are applied again, as the event may have changed a value
                // they depend on.
                if (OnItemEvent(item, plat::kMsgCommand, code) == 0) Close();
                else ApplyRules();
            }
            return 1;
        }
        case plat::kMsgNotify:
            if (lParam == 0) return 0;
            return OnItemEvent(ControlIdToItem(static_cast<int>(wParam)), plat::kMsgNotify, static_cast<int>(lParam));
        case plat::kMsgDialogClose:
            if (!validating_) Cancel();
            return 0;
        case plat::kMsgDialogUser: OnUserMessage(wParam, lParam); return 0;
        default: return 0;
    }
}

std::string EDialog::ItemText(int item, size_t limit) const {
    if (!window) return {};
    std::string text = window->ItemText(const_cast<EDialog*>(this)->ItemToControlId(item));
    if (text.size() > limit) text.resize(limit);
    return text;
}

void EDialog::SetItemText(int item, const std::string& text) {
    if (window) window->SetItemText(ItemToControlId(item), text);
}

// The formatted text is cut to 99 characters, as the buffer also holds the terminator.
void EDialog::SetItemTextf(int item, const char* format, ...) {
    char buffer[100];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    SetItemText(item, buffer);
    FitButtonToText(item);
}

void EDialog::SetItemMultilineText(int item, const char* text) {
    // The controls take their own line breaks; the text is shown as written.
    SetItemText(item, text ? text : "");
    FitButtonToText(item);
}

// n counts from 0 within the group; a value outside it, such as -1, clears every button.
void EDialog::SetRadioGroup(int firstItem, int count, int n) {
    for (int i = 0; i < count; ++i)
        if (window) window->SetChecked(ItemToControlId(firstItem + i), i == n ? 1 : 0);
}

void EDialog::ToggleCheck(int item) {
    if (window) window->SetChecked(ItemToControlId(item), IsChecked(item) ? 0 : 1);
}

void EDialog::SetCheck(int item, int on) {
    if (window) window->SetChecked(ItemToControlId(item), on ? 1 : 0);
}

int EDialog::IsChecked(int item) const {
    return window ? window->Checked(const_cast<EDialog*>(this)->ItemToControlId(item)) : 0;
}

// Showing an item also enables its widget, whatever enabled_ holds, and hiding disables it. That
// is why ApplyRules sets the enabled state after calling this.
void EDialog::ShowItem(int item, bool on) {
    if (!window) return;
    if (QWidget* w = window->Control(ItemToControlId(item))) {
        w->setEnabled(on);
        w->setVisible(on);
        if (on) w->update();
    }
}

// The choice is recorded even when there is no window, and SelectFolderTab uses it when it shows
// the item's page.
void EDialog::EnableItem(int item, bool on) {
    if (item >= 0 && item < static_cast<int>(enabled_.size())) enabled_[static_cast<size_t>(item)] = on;
    if (!window) return;
    if (QWidget* w = window->Control(ItemToControlId(item))) w->setEnabled(on);
}

void EDialog::FillComboBox(int item, const char* text) {
    if (!window) return;
    for (const std::string& piece : SplitComboText(text)) window->AddComboEntry(ItemToControlId(item), piece);
}

void EDialog::AddComboEntry(int item, const std::string& text) {
    if (window) window->AddComboEntry(ItemToControlId(item), text);
}

void EDialog::FitButtonToText(int item) {
    if (window) window->FitButtonToText(ItemToControlId(item));
}

int EDialog::ItemOf(std::string_view name) const {
    return table_ ? table_->ItemOf(name) : 0;
}

int EDialog::ItemValue(int item) const {
    return window ? window->Value(const_cast<EDialog*>(this)->ItemToControlId(item)) : -1;
}

void EDialog::ApplyRules() {
    if (!table_ || !window) return;
    const auto holds = [this](const dlg::Rule& rule) {
        const int value = ItemValue(rule.item);
        for (const int v : rule.values)
            if (v == value) return true;
        return false;
    };
    for (const dlg::DialogTable::Field& field : table_->Fields()) {
        if (field.rules.empty()) continue;
        bool shown = true, enabled = true, showRules = false, enableRules = false;
        // A rule holds when its item has one of the listed values, and rules of one kind must hold
        // together. With show rules "item 3 is 1 or 2" and "item 5 is 0", values 2 and 1 hide the
        // field. The two flags keep a field that has only enable rules from being shown or hidden
        // here.
        for (const dlg::Rule& rule : field.rules) {
            (rule.enable ? enableRules : showRules) = true;
            if (!holds(rule)) (rule.enable ? enabled : shown) = false;
        }
        if (showRules) ShowItem(field.item, shown);
        if (enableRules && shown) EnableItem(field.item, enabled);
    }
}

void EDialog::FocusItem(int item) {
    // Recorded before the window test, because Procedure looks at focusItem when it answers the
    // init message.
    focusItem = item;
    if (!window) return;
    if (QWidget* w = window->Control(ItemToControlId(item))) w->setFocus(Qt::OtherFocusReason);
}

// Returns -1 so that a field reader can pass the failure straight on to its caller.
int EDialog::Complain(int item, const char* text) {
    UICallbacks().Alert(text);
    if (window) window->SelectAllText(ItemToControlId(item));
    FocusItem(item);
    return -1;
}

// Returns 0 with a number in *out, -1 after a complaint, or 1 when ParseNumberText gives 1 and the
// field is optional.
int EDialog::GetRealField(int item, double* out, double low, double high, int required) {
    const std::string text = ItemText(item, 60);
    const int parsed = ParseNumberText(text.c_str(), out, low, high, required);
    if (parsed == 0) return 0;
    if (parsed == 1 && !required) return 1;
    return Complain(item, NumberComplaint(parsed, required != 0));
}

// Reads at most 16 bytes. An empty optional field clears out and returns 1, which tells it apart
// from a checked name, 0.
int EDialog::GetNameField(int item, std::string& out, int required) {
    const std::string text = ItemText(item, 16);
    if (text.empty()) {
        out.clear();
        return required ? Complain(item, "Name must be provided") : 1;
    }
    const int checked = CheckNameText(text.c_str(), out, static_cast<int>(text.size()));
    return checked == 0 ? 0 : Complain(item, NameComplaint(checked));
}

// Returns 1 even after a complaint, so an OnItemEvent that passes the result on keeps the dialog
// open. Text that cannot be stepped stays in the field.
int EDialog::StepIntegerField(int, int fieldItem, long step, long low, long high, long emptyValue) {
    bool ok = true;
    const std::string stepped = StepIntegerText(ItemText(fieldItem, 60), step, low, high, emptyValue, ok);
    if (!ok) {
        Complain(fieldItem, "Ill-Formatted Number");
        return 1;
    }
    SetItemText(fieldItem, stepped);
    return 1;
}

namespace {
bool Blank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}
}  // namespace

// Returns 0 for a date within the bounds, 1 for a blank optional field, which sets *entry to
// kNoDate, and -1 after a complaint, which leaves *entry alone. A bound of kNoDate is not checked.
int EDialog::GetDateField(int item, const CalendarInfo& calendar, std::int64_t lowest, std::int64_t highest,
                          std::int64_t* entry, int required) {
    const std::string text = ItemText(item, 19);
    if (Blank(text)) {
        if (required) return Complain(item, "Illegal Date");
        *entry = kNoDate;
        return 1;
    }
    std::int64_t e = 0;
    if (!DateTextEntry(text.c_str(), calendar, e)) return Complain(item, "Illegal Date");
    if (lowest != kNoDate && e < lowest) return Complain(item, "Date Too Small");
    if (highest != kNoDate && e > highest) return Complain(item, "Date Too Large");
    *entry = e;
    return 0;
}

// Rewrites the field in standard form, moved by offset; blank text starts from defaultEntry.
// Unlike in GetDateField, 1 means success and 0 a bad date.
int EDialog::CheckDateField(int item, std::int64_t offset, const CalendarInfo& calendar, std::int64_t lowest,
                            std::int64_t highest, std::int64_t defaultEntry) {
    const std::string text = ItemText(item, 79);
    std::int64_t e = defaultEntry;
    if (!Blank(text) && !DateTextEntry(text.c_str(), calendar, e)) {
        Complain(item, "Bad Date Field");
        return 0;
    }
    SetDateField(item, calendar, e + offset, lowest, highest, 1);
    return 1;
}

void EDialog::SetDateField(int item, const CalendarInfo& calendar, std::int64_t entry, std::int64_t lowest,
                           std::int64_t highest, int withPeriod) {
    // An entry outside the bounds is moved to the nearer one without a complaint: with bounds 5
    // and 20, 25 is shown as 20 and 3 as 5.
    std::int64_t shown = entry;
    if (lowest == kNoDate || entry >= lowest) {
        if (highest != kNoDate && entry > highest) shown = highest;
    } else {
        shown = lowest;
    }
    char label[kDateLabelBytes];
    SetItemText(item, FormatEntryDate(shown, calendar, label, withPeriod ? 1 : 0));
}

EDialog* DialogOfWindow(const QObject* window) {
    // The property holds an EDialog pointer stored as void*, so it must be cast back to exactly
    // that type. A window without the property gives null.
    return window ? static_cast<EDialog*>(window->property(kDialogObjectProperty).value<void*>()) : nullptr;
}

int RunValueFindDialog(double* value) {
    ValueFindDialogClass dialog;
    const int answer = dialog.RunModal();
    // On Cancel the caller's value stays as it was; after "NA" it becomes MissingValue.
    if (answer == 1 && value) *value = dialog.value;
    return answer;
}
