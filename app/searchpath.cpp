#include "app/searchpath.h"

#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/filedialogs.h"

namespace {

constexpr std::size_t kFieldLimit = 5000;

plat::DialogTemplate SearchPathTemplate() {
    return DialogTemplateOf(
        "Procedure Search Directories", 280, 150,
        {DialogItem(kItemDefaultButton, plat::kClassButton, 222, 110, 50, 14, 1, "OK"),
         DialogItem(kItemButton, plat::kClassButton, 222, 128, 50, 14, 2, "Cancel"),
         DialogItem(kItemStatic, plat::kClassStatic, 8, 6, 100, 8, 1003, "Directories"),
         DialogClassItem(kItemList, plat::kClassLineList, 8, 16, 206, 126, 1004),
         DialogItem(kItemButton, plat::kClassButton, 222, 16, 50, 14, 1005, "Add"),
         DialogItem(kItemButton, plat::kClassButton, 222, 34, 50, 14, 1006, "Remove"),
         DialogItem(kItemButton, plat::kClassButton, 222, 52, 50, 14, 1007, "Edit"),
         DialogItem(kItemButton, plat::kClassButton, 222, 70, 50, 14, 1008, "Move Up"),
         DialogItem(kItemButton, plat::kClassButton, 222, 88, 50, 14, 1009, "Move Down")});
}

class SearchPathClass : public EDialog {
public:
    SearchPathClass(const plat::DialogTemplate& t, SearchPathList& list) : EDialog(9, nullptr, &t), list_(list) {}
    void OnInit() override { Refresh(); }
    int OnItemEvent(int item, int, int) override {
        list_.Select(ListSelection(4));
        switch (item) {
            case 5: {
                std::string folder;
                if (BrowseForFolder(folder)) list_.Add(folder);
                break;
            }
            case 6:
                if (!list_.HasSelection()) return Refuse("Select path to drop");
                list_.RemoveSelected();
                break;
            case 7: {
                if (!list_.HasSelection()) return Refuse("Select path to edit");
                std::string folder = list_.FirstSelected();
                if (BrowseForFolder(folder)) list_.ReplaceFirstSelected(folder);
                break;
            }
            case 8: list_.MoveUp(); break;
            case 9: list_.MoveDown(); break;
            default: return 1;
        }
        Refresh();
        return 1;
    }

private:
    int Refuse(const char* text) {
        UICallbacks().Alert(text);
        FocusItem(4);
        return 1;
    }
    void Refresh() { SetListLines(4, list_.Lines(), list_.Selection()); }
    SearchPathList& list_;
};

}  // namespace

std::vector<std::string> ParseSearchField(const std::string& field) {
    const std::string text = field.substr(0, kFieldLimit);
    std::vector<std::string> folders;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end;
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') ++at;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == ';')) line.pop_back();
        if (line.empty()) break;
        folders.push_back(line);
    }
    return folders;
}

SearchPathList::SearchPathList(std::vector<std::string> folders) : folders_(std::move(folders)) {
    for (std::size_t i = 0; i < folders_.size(); ++i) entries_.AddUnique(i + 1);
}

std::vector<std::string> SearchPathList::Lines() const {
    std::vector<std::string> lines;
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
    entries_.SetSelected(0, entries_.count - 1, 0);
    for (const int line : lines) entries_.SetSelected(line, line, 1);
}

void SearchPathList::Add(const std::string& folder) {
    folders_.push_back(folder);
    entries_.AddUnique(folders_.size());
}

std::string SearchPathList::FirstSelected() {
    const std::uint64_t index = entries_.FirstSelected();
    return index ? folders_[index - 1] : std::string();
}

void SearchPathList::ReplaceFirstSelected(const std::string& folder) {
    if (const std::uint64_t index = entries_.FirstSelected()) folders_[index - 1] = folder;
}

int RunSearchPathDialog(const std::string& fieldText, std::vector<std::string>& working) {
    working = ParseSearchField(fieldText);
    static const plat::DialogTemplate t = SearchPathTemplate();
    SearchPathList list(working);
    SearchPathClass dialog(t, list);
    if (!dialog.RunModal()) return 0;
    working = list.Lines();
    return 1;
}
