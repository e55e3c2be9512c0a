/*
 * Turns a folder field of one folder per line into a list, lets the user edit that list in a modal
 * dialog, and gives the folders back in their new order. The strings sit in one vector and the
 * displayed lines are entries that hold 1-based indices into it, so moving or removing changes the
 * entries alone and 0 can mean "no entry". The dialog works on a SearchPathList by reference, and
 * RunSearchPathDialog copies the result to its caller only when the dialog is accepted.
 */
#include "app/searchpath.h"

#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "framework/filedialogs.h"
#include "framework/scrolllist.h"

namespace {

constexpr std::size_t kFieldLimit = 5000;

enum SearchPathItem { kFolders = 4, kAdd = 5, kRemove = 6, kEdit = 7, kMoveUp = 8, kMoveDown = 9 };

// The folders in the dialog's list; Shift and Ctrl extend the selection, Escape is the
// dialog's Cancel.
class FolderList : public DialogSelectList {
public:
    // The base gets the address of the list's own entries rather than a second list, so list must
    // outlive this object.
    explicit FolderList(SearchPathList& list)
        : DialogSelectList(kListSelection | kListEscapeToOwner, &list.Entries()), list_(list) {}
    std::string FormatItem(std::uint64_t value) override { return list_.Folder(value); }

private:
    SearchPathList& list_;
};

class SearchPathClass : public EDialog {
public:
    explicit SearchPathClass(SearchPathList& list)
        : EDialog(SearchPathDialogTable()), list_(list), shown_(list) {}
    void OnInit() override {
        AttachSelectList(kFolders, &shown_);
        shown_.ResetContents();
    }
    // A refused command and an unknown item return before Refresh. A cancelled browse falls
    // through to it with the list unchanged.
    int OnItemEvent(int item, int, int) override {
        switch (item) {
            case kAdd: {
                std::string folder;
                if (BrowseForFolder(folder)) list_.Add(folder);
                break;
            }
            case kRemove:
                if (!list_.HasSelection()) return Refuse("Select path to drop");
                list_.RemoveSelected();
                break;
            case kEdit: {
                if (!list_.HasSelection()) return Refuse("Select path to edit");
                // The browser starts from the current folder, and the same string carries the
                // choice back.
                std::string folder = list_.FirstSelected();
                if (BrowseForFolder(folder)) list_.ReplaceFirstSelected(folder);
                break;
            }
            case kMoveUp: list_.MoveUp(); break;
            case kMoveDown: list_.MoveDown(); break;
            default: return 1;
        }
        Refresh();
        return 1;
    }

private:
    int Refuse(const char* text) {
        UICallbacks().Alert(text);
        FocusItem(kFolders);
        return 1;
    }
    void Refresh() {
        shown_.RefreshContents();
        shown_.InvalidateView(0);
    }
    SearchPathList& list_;
    FolderList shown_;
};

}  // namespace

const dlg::DialogTable& SearchPathDialogTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Procedure Search Directories",
        {{kFolders, Kind::List, "Directories", "folders", dlg::Width(206), dlg::Height(126)},
         dlg::NextColumn(),
         {kAdd, Kind::Button, "Add", "add", dlg::Width(50)},
         {kRemove, Kind::Button, "Remove", "remove"},
         {kEdit, Kind::Button, "Edit", "edit"},
         {kMoveUp, Kind::Button, "Move Up", "moveUp"},
         {kMoveDown, Kind::Button, "Move Down", "moveDown"}});
    return t;
}

// For example "data;" CR LF "lib " LF LF "old" gives "data" and "lib": the third line is empty, so
// "old" is not reached.
std::vector<std::string> ParseSearchField(const std::string& field) {
    const std::string text = field.substr(0, kFieldLimit);
    std::vector<std::string> folders;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end;
        // A carriage return is tested before a line feed, so CR LF counts as one break. Testing
        // the other way round would see an empty line between them and end the list there.
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') ++at;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == ';')) line.pop_back();
        if (line.empty()) break;
        folders.push_back(line);
    }
    return folders;
}

SearchPathList::SearchPathList(std::vector<std::string> folders) : folders_(std::move(folders)) {
    // The values are positions, not texts, so a folder named twice still gets two different
    // entries.
    for (std::size_t i = 0; i < folders_.size(); ++i) entries_.AddUnique(i + 1);
}

std::vector<std::string> SearchPathList::Lines() const {
    std::vector<std::string> lines;
    // Removed folders keep their string in folders_, but no entry points to it any more, so they
    // do not appear here.
    for (std::int64_t i = 0; i < entries_.count; ++i)
        lines.push_back(folders_[entries_.entries[static_cast<std::size_t>(i)].value - 1]);
    return lines;
}

std::vector<bool> SearchPathList::Selection() const {
    std::vector<bool> selected;
    for (std::int64_t i = 0; i < entries_.count; ++i)
        selected.push_back((entries_.entries[static_cast<std::size_t>(i)].flags & kItemSelected) != 0);
    return selected;
}

void SearchPathList::Select(const std::vector<int>& lines) {
    // The old selection is dropped first, so only the given lines (counted from 0) end up
    // selected.
    entries_.SetSelected(0, entries_.count - 1, 0);
    for (const int line : lines) entries_.SetSelected(line, line, 1);
}

void SearchPathList::Add(const std::string& folder) {
    folders_.push_back(folder);
    // After the push the size is the new folder's 1-based index. Because folders_ never shrinks,
    // indices are not reused: with three folders, removing one and adding another gives the value
    // 4.
    entries_.AddUnique(folders_.size());
}

std::string SearchPathList::Folder(std::uint64_t value) const {
    return value >= 1 && value <= folders_.size() ? folders_[value - 1] : std::string();
}

std::string SearchPathList::FirstSelected() {
    const std::uint64_t index = entries_.FirstSelected();
    return index ? folders_[index - 1] : std::string();
}

void SearchPathList::ReplaceFirstSelected(const std::string& folder) {
    // Only the string changes; the entry keeps its value and with it its place in the order.
    if (const std::uint64_t index = entries_.FirstSelected()) folders_[index - 1] = folder;
}

int RunSearchPathDialog(const std::string& fieldText, std::vector<std::string>& working) {
    working = ParseSearchField(fieldText);
    // The list takes its own copy, so edits in a cancelled dialog do not reach working.
    SearchPathList list(working);
    SearchPathClass dialog(list);
    if (!dialog.RunModal()) return 0;
    working = list.Lines();
    return 1;
}
