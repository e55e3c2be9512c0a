// The File and Edit commands of the text windows.
#include <cstdio>

#include "app/textdoc.h"
#include "core/files.h"
#include "core/uicallbacks.h"

namespace {

constexpr int kRecordEdit = 12;

}  // namespace

void EditDocument::BeginUndoGroup(const char* name) {
    // An absent or empty name opens no named action and only sets the flag. EndUndoGroup tests its
    // own name the same way, so both calls need a name, or neither, for the actions to pair.
    if (name && *name) BeginAction(name);
    undoGroupOpen = 1;
}

void EditDocument::EndUndoGroup(const char* name) {
    if (name && *name) EndAction();
    undoGroupOpen = 0;
}

int EditDocument::UndoRecord(std::int32_t code, const std::uint8_t*, std::int32_t) {
    BeforeUndoRecord();
    if (code == kRecordEdit) UndoEdit();
    return 1;
}

int EditDocument::RedoRecord(std::int32_t code, const std::uint8_t*, std::int32_t) {
    BeforeRedoRecord();
    if (code == kRecordEdit) RedoEdit();
    return 1;
}

int EditDocument::DoDocumentCommand(int command) {
    // The window's own commands come first. A number that neither knows still returns 1, and so
    // does a Save that failed.
    if (DoWindowCommand(command)) return 1;
    switch (command) {
        case 2: Save(); break;
        case 3: Print(); break;
        case 4: Cut(); break;
        case 5: Copy(); break;
        case 6: Paste(); break;
        case 7: Find(); break;
        case 8: SelectAll(); break;
        default: break;
    }
    return 1;
}

int EditDocument::InitNew() {
    // fetch_add returns the count before the increase: at 3, the fallback format gives
    // "noname03.txt" and the next document gets 4.
    const int n = NewDocumentCounter.fetch_add(1);
    char name[64];
    std::snprintf(name, sizeof name, UntitledNameFormat() ? UntitledNameFormat() : "noname%02d.txt", n);
    SetFileName(name);
    OnOpen();
    untitled = 1;
    return 1;
}

int EditDocument::Save() {
    // An untitled document has to get its file through SaveAs; if that returns 0, the modified
    // mark stays.
    if (untitled) {
        if (!SaveAs()) return 0;
    } else {
        if (IsReadOnly()) {
            UICallbacks().Alert("File is Read Only");
            return 0;
        }
        std::FILE* file = OpenFileMode(filePath.c_str(), kFileWrite);
        // A write that fails half-way (a full disk) says so too: the window keeps its
        // changes and its modified mark.
        if (!file || !WriteRange(file, TextStart(), TextLength())) {
            UICallbacks().Alert("Cannot Save");
            return 0;
        }
    }
    SetModified(0);
    return 1;
}

void EditDocument::Copy() {
    CopySelection();
    menusDirty = 1;
}

void EditDocument::SelectAll() {
    SelectAllText();
    menusDirty = 1;
}

int EditDocument::Destroy() {
    // AskBeforeClose is consulted only for a modified document; an unmodified one passes 0 at
    // once.
    return QuerySave(IsModified() && AskBeforeClose() ? 1 : 0);
}
