// The base of every dialog: run modally from a named template or a built one, its items
// numbered from 1 (1 OK, 2 Cancel; control identifier n for 1 and 2, n + 1000 above),
// its window messages turned into virtual calls, and the field readers every dialog uses.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/datelabels.h"
#include "platform/gui/dialogtemplate.h"

namespace plat {
class TemplateDialog;
}
namespace dlg {
class DialogTable;
}
class DialogSelectList;
class ETable;

inline constexpr std::int64_t kNoDate = -32766;


// The named dialog templates the program ships (kept as data).
const plat::DialogTemplate* NamedDialogTemplate(const char* name);

// Styles of dialog items kept as data (visible child windows).
inline constexpr std::uint32_t kItemStatic = 0x50000000;
inline constexpr std::uint32_t kItemButton = 0x50010000;
inline constexpr std::uint32_t kItemDefaultButton = 0x50010001;
inline constexpr std::uint32_t kItemCheckBox = 0x50010002;  // set by the dialog, not by the click
inline constexpr std::uint32_t kItemRadio = 0x50010004;     // likewise
inline constexpr std::uint32_t kItemGroupBox = 0x50000007;
inline constexpr std::uint32_t kItemEdit = 0x50810080;
inline constexpr std::uint32_t kItemSecretEdit = 0x508100A0;
inline constexpr std::uint32_t kItemMultilineEdit = 0x50A11044;
inline constexpr std::uint32_t kItemCombo = 0x50210002;
inline constexpr std::uint32_t kItemList = 0x50A10000;
inline constexpr std::uint32_t kItemTabs = 0x50010000;

// One item of a template: its style, window class (an atom, or a class of our own by
// name), box in dialog units, control identifier and text.
plat::DialogItemTemplate DialogItem(std::uint32_t style, std::uint16_t classAtom, int x, int y, int cx, int cy,
                                    int id, const char* text);
// The control identifier of a dialog's item number: OK and Cancel keep 1 and 2, the others
// are numbered from 1003 (the rule of EDialog::ItemToControlId).
constexpr int ItemControlId(int item) { return item <= 2 ? item : item + 1000; }
// An item of a template by its item number.
inline plat::DialogItemTemplate NumberedDialogItem(std::uint32_t style, std::uint16_t classAtom, int x, int y, int cx,
                                                   int cy, int item, const char* text) {
    return DialogItem(style, classAtom, x, y, cx, cy, ItemControlId(item), text);
}
plat::DialogItemTemplate DialogClassItem(std::uint32_t style, const char* className, int x, int y, int cx, int cy,
                                         int id);
// A template with its caption and size, in 9-point "Tahoma".
plat::DialogTemplate DialogTemplateOf(const char* title, int cx, int cy, std::vector<plat::DialogItemTemplate> items);
class EDialog;

// A page of a folder-tabs control: its title (up to 63 characters) and its first and last
// item.
struct FolderTabPage {
    std::string title;
    int firstItem = 0;
    int lastItem = 0;
};

// The pages of a folder-tabs control, kept by the dialog class that shows them. A page
// with a non-zero hidden flag has no tab.
struct FolderTabSet {
    EDialog* dialog = nullptr;
    std::vector<FolderTabPage> pages;
    std::vector<int> hidden;
    int currentPage = -1;  // -1 while no page shows
    int controlItem = 0;
};

class EDialog {
public:
    // A dialog of count items from a named template, or (name null) from a built one.
    EDialog(int count, const char* templateName, const plat::DialogTemplate* built = nullptr);
    // A dialog made from a table: its items, its field names and its show and enable rules.
    // The table must outlive the dialog.
    explicit EDialog(const dlg::DialogTable& table);
    virtual ~EDialog();
    EDialog(const EDialog&) = delete;
    EDialog& operator=(const EDialog&) = delete;

    virtual int CancelItem() { return 2; }
    virtual int OkItem() { return 1; }
    virtual int ItemToControlId(int item) { return ItemControlId(item); }
    virtual int ControlIdToItem(int id) { return id > 1000 ? id - 1000 : id; }
    virtual void OnInit() {}
    // A command or notification of an item; 0 closes the dialog as accepted.
    virtual int OnItemEvent(int, int, int) { return 1; }
    virtual void OnUserMessage(std::uint64_t, std::int64_t) {}
    // Reads the controls back before an accepted dialog ends.
    virtual void OnClose() {}
    // Asked when OK is pressed; the dialog stays open when it answers 0.
    virtual int Validate() { return 1; }
    // A page of folder tabs has just been shown.
    virtual void OnFolderTab(int) {}
    // The window of a modeless dialog has gone (closed by OK, Cancel or the close box).
    virtual void OnModelessClosed() {}

    // 1 when accepted, 0 when cancelled. Runs on the GUI thread (the caller waits there
    // when it runs on another thread).
    int RunModal();
    // Shows the dialog without waiting for it (on the GUI thread); its items act as in a
    // modal run, and OK or Cancel takes its window away. 0 without a template.
    int CreateModeless();
    int Close();
    int Cancel();

    // Item operations.
    std::string ItemText(int item, size_t limit = 255) const;
    void SetItemText(int item, const std::string& text);
    void SetItemTextf(int item, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void SetItemMultilineText(int item, const char* text);
    void SetRadioGroup(int firstItem, int count, int n);
    void ToggleCheck(int item);
    void SetCheck(int item, int on);
    int IsChecked(int item) const;
    void ShowItem(int item, bool on);
    void EnableItem(int item, bool on);
    void FillComboBox(int item, const char* text);
    void AddComboEntry(int item, const std::string& text);
    void FitButtonToText(int item);
    // Field readers: on a complaint the alert, the text selected, the focus on the item, -1.
    int GetRealField(int item, double* out, double low, double high, int required);
    int GetNameField(int item, std::string& out, int required);
    int StepIntegerField(int upDownItem, int fieldItem, long step, long low, long high, long emptyValue);
    // Date fields: entries of a calendar; kNoDate for a date not given (and for a bound
    // not given). GetDateField: 0 with the entry, 1 for a blank field that is not
    // required, -1 after a complaint ("Illegal Date", "Date Too Small", "Date Too Large").
    int GetDateField(int item, const CalendarInfo& calendar, std::int64_t lowest, std::int64_t highest,
                     std::int64_t* entry, int required);
    // Normalises the date of a field moved by offset entries (a blank field takes the
    // default entry); 0 after "Bad Date Field".
    int CheckDateField(int item, std::int64_t offset, const CalendarInfo& calendar, std::int64_t lowest,
                       std::int64_t highest, std::int64_t defaultEntry);
    // Shows an entry kept within the bounds as the calendar's date label.
    void SetDateField(int item, const CalendarInfo& calendar, std::int64_t entry, std::int64_t lowest,
                      std::int64_t highest, int withPeriod);
    // Makes an item the focus item and gives it the keyboard focus.
    void FocusItem(int item);

    // The item of a field name of the dialog's table; 0 for none (or without a table).
    int ItemOf(std::string_view name) const;
    // A drop-down list's position (-1 for none), a check box's or radio button's state.
    int ItemValue(int item) const;
    // Shows, hides, enables and disables the table's rows by their rules (after every
    // change of the dialog, and after OnInit).
    void ApplyRules();

    // Lists in dialogs: binds a list to the item's "DialogList" control (its window, its
    // scroll bar, its events); the list stays the caller's and must outlive the run.
    void AttachSelectList(int item, DialogSelectList* list);
    DialogSelectList* AttachedList(int item) const;
    // The value of the first selected entry of the item's list (0 when none), then of the
    // next ones (0 at the end).
    std::uint64_t FirstSelectedListItem(int item);
    std::uint64_t NextSelectedListItem(int item);

    // Tables in dialogs: binds a table (or an editable table) to the item's "DialogTable"
    // control, its two scroll bars and its events; the table stays the caller's and must
    // outlive the run.
    void AttachTable(int item, ETable* table);
    ETable* AttachedTable(int item) const;

    // Folder tabs: the items of every page that has a tab move into the item's
    // "FolderTabs" control, in their places a line lower, all hidden; no page shows until
    // SelectFolderTab. The set stays the caller's and must outlive the dialog's window.
    void AttachFolderTabs(int item, FolderTabSet* tabs);
    // Hides and disables the items of every other page; shows the page's items (enabled
    // unless the dialog disabled them) and calls OnFolderTab, unless the page is already
    // current. A hidden page shows nothing: no page is current then.
    void SelectFolderTab(int item, int page);
    FolderTabSet* AttachedFolderTabs(int item) const;
    // Whether an item of a page is showing.
    bool ItemShown(int item) const;
    // Draws the item (a group box) as a flat frame with its text over the frame's top.
    void SubclassItem(int item);

    int itemCount;
    int result = 0;
    int focusItem = 0;
    int modalFlag = 0;
    plat::TemplateDialog* window = nullptr;

private:
    int Complain(int item, const char* text);
    // The controls of the attached lists and tables go with the dialog's window.
    void ForgetListWindows();
    std::int64_t Procedure(int message, std::uint64_t wParam, std::int64_t lParam);
    std::string templateName_;
    plat::DialogTemplate built_;
    const dlg::DialogTable* table_ = nullptr;
    bool shown_ = true;
    std::vector<int> enabled_;
    std::vector<std::pair<int, DialogSelectList*>> lists_;
    std::vector<std::pair<int, ETable*>> tables_;
    // While OK's check runs (it may wait on another thread), the dialog's buttons wait.
    bool validating_ = false;
    std::vector<std::pair<int, FolderTabSet*>> folderTabs_;
    std::vector<int> shownItems_;
    void DestroyModelessWindow();
};

// The dialog object behind a dialog's window (the window keeps it as a property), or null.
class QObject;
inline constexpr const char* kDialogObjectProperty = "dialogObject";
EDialog* DialogOfWindow(const QObject* window);

// The value-find dialog of the data windows: a number, or NA (any case) for a missing
// value. 1 for OK with the value stored.
int RunValueFindDialog(double* value);
