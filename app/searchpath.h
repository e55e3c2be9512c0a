// The procedure search path as the Preferences dialog edits it: the folder field (one
// folder a line) read into a list, and the dialog "Procedure Search Directories" in which
// folders are added by browsing, removed, replaced and moved up or down.
#pragma once
#include <string>
#include <vector>

#include "framework/itemlist.h"

namespace dlg {
class DialogTable;
}

// The folders of a field's text: lines end at a line feed or a carriage return (with a
// line feed after it); blanks, tabs and semicolons at a line's end go; the first empty
// line ends the list.
std::vector<std::string> ParseSearchField(const std::string& text);

// The list the dialog shows: the folders (new ones appended) and their display order, the
// entries holding indices into the folders (from 1).
class SearchPathList {
public:
    explicit SearchPathList(std::vector<std::string> folders);
    // The folders in display order, and which lines are selected.
    std::vector<std::string> Lines() const;
    std::vector<bool> Selection() const;
    void Select(const std::vector<int>& lines);
    bool HasSelection() const { return entries_.selectedCount > 0; }
    void Add(const std::string& folder);
    void RemoveSelected() { entries_.RemoveSelected(); }
    // The folder of the first selected line, and its replacement.
    std::string FirstSelected();
    void ReplaceFirstSelected(const std::string& folder);
    void MoveUp() { entries_.MoveSelectedUp(); }
    void MoveDown() { entries_.MoveSelectedDown(); }
    // The entries a dialog list shows, and the folder of an entry's value.
    EList& Entries() { return entries_; }
    std::string Folder(std::uint64_t value) const;

private:
    std::vector<std::string> folders_;
    EList entries_;
};

// The dialog over the folders of the field's text; 1 with working holding the folders in
// their new order, 0 when cancelled (working then holds the field's folders).
int RunSearchPathDialog(const std::string& fieldText, std::vector<std::string>& working);

// The table of the dialog "Procedure Search Directories" (its fields by name).
const dlg::DialogTable& SearchPathDialogTable();
