// The File and Edit commands of the text windows.
#include <cstdio>

#include "textwindows/textdoc.h"
#include "core/files.h"
#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/dialogbuilder.h"
#include "framework/filedialogs.h"
#include "graphics/output.h"

namespace {

constexpr int kRecordEdit = 12;
constexpr int kTextFileTypes[] = {2, 0};

// The Replace question: Replace, Replace All, Skip and Cancel in a row under "Replace?".
// Replace carries the dialog's OK number (Enter) and Cancel its Cancel number (Escape, the
// close box), so that no gesture that dismisses the box replaces anything.
class ReplaceYNCDialogClass : public EDialog {
public:
    explicit ReplaceYNCDialogClass(const plat::DialogTemplate& built) : EDialog(5, nullptr, &built) {}
    void OnInit() override { FocusItem(1); }
    void OnClose() override {
        if (answer == -1) answer = 1;
    }
    int OnItemEvent(int item, int, int) override {
        if (item == kReplaceAll) answer = 2;
        else if (item == kSkip) answer = 0;
        else return 1;
        return 0;  // closes the box
    }
    static constexpr int kReplaceAll = 3;
    static constexpr int kSkip = 4;
    int answer = -1;
};

}  // namespace

int AskReplace() {
    DialogBuilder builder;
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "Replace");
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "Replace All");
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "Skip");
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "Cancel");
    builder.AddItem(kDlgStatic, 0, 0, "Replace?");
    builder.Layout();
    DialogBox box;
    plat::DialogTemplate built = builder.BuildTemplate(box, "Replace");
    // The buttons keep their places; their numbers say what Enter and Escape do.
    const std::uint16_t ids[] = {1, 1000 + ReplaceYNCDialogClass::kReplaceAll, 1000 + ReplaceYNCDialogClass::kSkip, 2};
    for (size_t i = 0; i < 4 && i < built.items.size(); ++i) built.items[i].id = ids[i];
    if (built.items.size() > 4) built.items[4].id = 1005;
    ReplaceYNCDialogClass dialog(built);
    dialog.RunModal();
    return dialog.answer;
}

const int* EditDocument::FileTypes() {
    return kTextFileTypes;
}

void EditDocument::BeginUndoGroup(const char* name) {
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
    const int n = NewDocumentCounter.fetch_add(1);
    char name[64];
    std::snprintf(name, sizeof name, UntitledNameFormat() ? UntitledNameFormat() : "noname%02d.txt", n);
    SetFileName(name);
    OnOpen();
    untitled = 1;
    return 1;
}

int EditDocument::OpenWithDialog() {
    std::FILE* file = nullptr;
    const int opened = GetFileName(file, nullptr, "Open Text File", FileTypes(), 0, kFileUpdate);
    if (opened < 1) return 0;
    const std::string path = ChosenFilePath;
    LoadFile(file, path);
    if (EDocumentMaster* master = TheDocumentMaster()) master->AddRecentFile(path, 2);
    SetModified(0);
    // A file that could be opened only for reading is never written from this window.
    SetReadOnly(opened == 1 ? 1 : 0);
    untitled = 0;
    return 1;
}

int EditDocument::Save() {
    // A window without a file asks for one: the text is saved, and the window named,
    // by Save As, which also decides whether it still counts as changed.
    if (untitled) return SaveAs();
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
    SetModified(0);
    return 1;
}

int EditDocument::SaveAs() {
    std::FILE* file = nullptr;
    if (GetFileName(file, "", "Save As", FileTypes(), 0, kFileUpdate | kFileWrite) < 1) return 0;
    const std::string path = ChosenFilePath;
    if (HasSelection() && UICallbacks().AskYesNo("Selected Text Only?", 1)) {
        // The selection goes to the file; the window keeps its name and its state.
        if (!WriteRange(file, SelectionStart(), SelectionEnd())) {
            UICallbacks().Alert("Cannot Save");
            return 0;
        }
        return 1;
    }
    if (!WriteRange(file, TextStart(), TextLength())) {
        UICallbacks().Alert("Cannot Save");
        return 0;
    }
    if (RenameOnSaveAs()) {
        SetFileName(path);
        if (EDocumentMaster* master = TheDocumentMaster()) master->AddRecentFile(path, 2);
        SetModified(0);
        untitled = 0;
    }
    SetReadOnly(0);
    return 1;
}

int EditDocument::Merge() {
    std::FILE* file = nullptr;
    if (GetFileName(file, nullptr, "File to Merge", FileTypes(), 0, 0) < 1) return 0;
    if (IsReadOnly()) {
        CloseFile(file);
        UICallbacks().Alert("File is Read Only");
        return 0;
    }
    BeginAction("File Merge");
    InsertFile(file);
    EndAction();
    RefreshCaret(0);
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
    return QuerySave(IsModified() && AskBeforeClose() ? 1 : 0);
}
