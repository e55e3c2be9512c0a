#include "app/userdialogs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/text.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "framework/dialogbuilder.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/guicall.h"

namespace {

// Everything printed before the question is on the screen when it is asked.
void FlushOutputWindows() {
    if (EApplication* app = EApplication::Instance()) app->Broadcast(514, 0);
}

void AddButtons(DialogBuilder& builder) {
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "OK");
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "Cancel");
}

plat::DialogTemplate Finish(DialogBuilder& builder, const char* title) {
    builder.Layout();
    DialogBox box;
    return builder.BuildTemplate(box, title);
}

}  // namespace

// ---- QUERY ----

plat::DialogTemplate QueryDialogTemplate(const char* prompt, int& itemCount) {
    DialogBuilder builder;
    AddButtons(builder);
    // A doubled backslash breaks the prompt's line; a long prompt is broken at blanks near
    // characters 120 and 60. At most 255 characters of it are shown.
    char lines[256] = "Enter Information";
    if (prompt && *prompt) {
        char cut[256];
        std::snprintf(cut, sizeof cut, "%s", prompt);
        SplitTextLines(cut, lines, 60);
    }
    // A prompt of 30 characters or more (its breaks counted) puts the field under it.
    const bool under = std::strlen(lines) >= 30;
    int count = 0;
    for (const char* line = lines;; ++count) {
        const char* end = std::strchr(line, '\n');
        const std::string text = end ? std::string(line, end) : std::string(line);
        builder.AddItem(kDlgStatic, 0, 0, text.c_str());
        if (!end) break;
        line = end + 1;
    }
    ++count;
    builder.AddItemWithData(kDlgEdit, under ? kPlaceGap : kPlaceSameRow, 40, 1);
    itemCount = count + 3;
    return Finish(builder, "User Query");
}

void QueryDialogClass::OnInit() {
    if (hasInitial_) {
        SetItemText(itemCount, buffer_);
        if (window) window->SelectAllText(ItemToControlId(itemCount));
    }
    FocusItem(itemCount);
}

void QueryDialogClass::Reselect() {
    if (window) window->SelectAllText(ItemToControlId(itemCount));
    FocusItem(itemCount);
}

int QueryDialogClass::Validate() {
    const std::string text = ItemText(itemCount, 255);
    std::snprintf(buffer_, 256, "%s", text.c_str());
    if (text.find_first_not_of(" \t") == std::string::npos) {
        UICallbacks().Alert("Please enter value into the text box.\nUse Cancel if you want to skip");
        Reselect();
        return 0;
    }
    // The answer is the interpreter's to take: it runs there while the dialog waits.
    bool taken = false;
    const char* typed = buffer_;
    if (!plat::CallBackCaller([&] { taken = accept_(context_, typed); })) {
        // The check ended in an error of the interpreter's: it goes on there.
        Cancel();
        return 0;
    }
    if (taken) return 1;
    Reselect();
    return 0;
}

int QueryDialogRun(const char* prompt, char* buffer, int hasInitial, QueryAcceptFn accept, void* context) {
    FlushOutputWindows();
    int result = 0;
    plat::GuiCallServing([&] {
        int items = 0;
        const plat::DialogTemplate t = QueryDialogTemplate(prompt, items);
        QueryDialogClass dialog(items, t, buffer, hasInitial, accept, context);
        result = dialog.RunModal();
    });
    return result;
}

// ---- MENU ----

namespace {

// The menu under construction, from its MENU to the next (interpreter thread).
struct PendingMenu {
    std::string prompt;
    std::vector<std::string> choices;
};
std::unique_ptr<PendingMenu> pendingMenu;

}  // namespace

plat::DialogTemplate MenuDialogTemplate(const std::string& prompt, const std::vector<std::string>& choices) {
    DialogBuilder builder;
    AddButtons(builder);
    builder.AddItem(kDlgStatic, 0, 0, prompt.c_str());
    for (size_t i = 0; i < choices.size(); ++i)
        builder.AddItem(kDlgRadio, i == 0 ? kPlaceGap : 0, 0, choices[i].c_str());
    return Finish(builder, "Choose Action");
}

void ModalMenuClass::OnInit() {
    SetRadioGroup(4, choices_, marked);
    FocusItem(4);
}

int ModalMenuClass::OnItemEvent(int item, int, int) {
    // A choice is only marked: the dialog ends with OK or Cancel.
    if (item >= 4 && item <= choices_ + 3) {
        marked = item - 4;
        SetRadioGroup(4, choices_, marked);
    }
    return 1;
}

void ModalMenuBegin(const char* prompt) {
    pendingMenu = std::make_unique<PendingMenu>();
    pendingMenu->prompt = prompt ? prompt : "";
}

void ModalMenuAddChoice(const char* text) {
    if (pendingMenu && pendingMenu->choices.size() < 12) pendingMenu->choices.emplace_back(text ? text : "");
}

int ModalMenuShow(int defaultChoice) {
    if (!pendingMenu || pendingMenu->choices.empty()) return 0;
    const PendingMenu menu = *pendingMenu;
    FlushOutputWindows();
    const int choices = static_cast<int>(menu.choices.size());
    const int marked = std::clamp(defaultChoice <= 0 ? 0 : defaultChoice - 1, 0, choices - 1);
    int answer = 0;
    plat::GuiCall([&] {
        const plat::DialogTemplate t = MenuDialogTemplate(menu.prompt, menu.choices);
        ModalMenuClass dialog(t, choices, marked);
        if (dialog.RunModal() == 1) answer = dialog.marked + 1;
    });
    return answer;
}

// ---- SELECT ----

std::string SelectItemList::FormatItem(std::uint64_t value) {
    const auto* record = reinterpret_cast<const SelectionRecord*>(value);
    return record ? record->text : "";
}

plat::DialogTemplate SelectDialogTemplate(const char* prompt, const std::vector<SelectionRecord>& records) {
    std::size_t longest = 0;
    for (const SelectionRecord& r : records) longest = std::max(longest, std::strlen(r.text));
    DialogBuilder builder;
    AddButtons(builder);
    builder.AddItem(kDlgStatic, kPlaceGap, 0, prompt ? prompt : "");
    const int rows = static_cast<int>(std::min<std::size_t>(records.size(), 20));
    builder.AddItemWithData(kDlgList, 0, static_cast<int>(longest) + 4, std::max(rows, 1));
    return Finish(builder, "Selection");
}

void SelectItemClass::OnInit() {
    AttachSelectList(4, &list_);
    list_.ResetContents();
    FocusItem(4);
}

int SelectItemClass::OnItemEvent(int item, int, int) {
    if (item != 4) return 1;
    FocusItem(4);
    // A double click (or Return) on a line ends the dialog as OK does, without a check.
    return list_.activation == 2 ? 0 : 1;
}

void SelectItemClass::OnClose() {
    chosen = reinterpret_cast<const SelectionRecord*>(FirstSelectedListItem(4));
}

int SelectItemRun(const char* prompt, const std::vector<SelectionRecord>& records, int multiple,
                  std::vector<std::int64_t>& picks) {
    picks.clear();
    if (records.empty()) return 0;
    int result = 0;
    plat::GuiCall([&] {
        EList entries;
        entries.Reserve(static_cast<std::int64_t>(records.size()), false);
        for (const SelectionRecord& r : records) entries.entries[static_cast<size_t>(entries.count++)] = {reinterpret_cast<std::uint64_t>(&r), 0};
        // Several: the selection follows Shift and Ctrl, Escape is the dialog's; one: the
        // current line is the choice, a double click or Return takes it.
        SelectItemList list(multiple ? kListSelection | kListEscapeToOwner : kListDoubleClicks, &entries);
        const plat::DialogTemplate t = SelectDialogTemplate(prompt, records);
        SelectItemClass dialog(t, list);
        result = dialog.RunModal();
        if (result != 1) return;
        if (multiple) {
            for (std::uint64_t v = entries.FirstSelected(); entries.iterator < entries.count; v = entries.NextSelected())
                picks.push_back(reinterpret_cast<const SelectionRecord*>(v)->value);
        } else if (dialog.chosen) {
            picks.push_back(dialog.chosen->value);
        }
    });
    return result;
}

void InstallInstructionDialogs() {
    InstructionDialogHooks& hooks = InstructionDialogs();
    hooks.query = QueryDialogRun;
    hooks.select = SelectItemRun;
    hooks.menuBegin = ModalMenuBegin;
    hooks.menuChoice = ModalMenuAddChoice;
    hooks.menuShow = ModalMenuShow;
}
