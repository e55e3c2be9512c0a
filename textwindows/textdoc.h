// Editable text documents: the File and Edit commands of every text window (EditDocument)
// and the text document on the editing component (ETextDocument).
//
// The component keeps the text and its own undo history; the framework's history holds
// one named action per group of the component, so that Undo in the menu reverts exactly
// one action ("Typing", "Paste", "Output"). Interpreter output is gathered per window and
// written into the text at most every three seconds (preference BUFFEROUT, 1) or at once
// (0), and at the end of each run. Files are read in 512-byte blocks and written whole
// line by line, without trailing blanks, each line ending with a line feed.
//
// Every window and its component belong to the GUI thread. The interpreter thread's output
// writer reaches a window's output buffer only under TextWindowsMutex(), which also
// guards the registry of live text documents, so that a window closed meanwhile is never
// touched.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/undo.h"

namespace plat {
class EditorControl;
}

// The clock of the output buffering, in seconds; tests put their own.
extern std::time_t (*OutputClock)();
// Guards the output buffers of the text documents, their registry and the window roles.
std::mutex& TextWindowsMutex();
// Numbers the names of new windows of every editable kind (noname00.txt, scratch.01...).
extern std::atomic<int> NewDocumentCounter;

// The File and Edit commands in terms of the text operations of the subclass.
class EditDocument : public EUndoDocument {
public:
    // The file-type codes the file dialogs offer (ended by 0): text files.
    virtual const int* FileTypes();
    virtual int AskBeforeClose() { return 1; }
    // The window's own toolbar commands (1 and 9 to 16); 0 when not taken.
    virtual int DoWindowCommand(int) { return 0; }
    // An undo action with the name (none without a name) around a group of changes.
    virtual void BeginUndoGroup(const char* name);
    virtual void EndUndoGroup(const char* name);
    virtual void UndoEdit() = 0;
    virtual void RedoEdit() = 0;
    virtual void BeforeUndoRecord() {}
    virtual void BeforeRedoRecord() {}

    // The text operations.
    virtual bool HasSelection() = 0;
    virtual std::int64_t TextStart() { return 0; }
    virtual std::int64_t TextLength() = 0;
    virtual std::int64_t SelectionStart() = 0;
    virtual std::int64_t SelectionEnd() = 0;
    virtual void CaretToEnd() = 0;
    virtual void CaretToLineAfter(std::int64_t pos, int flag) = 0;
    virtual void CopySelection() = 0;
    virtual void SelectAllText() = 0;
    virtual bool CanPasteText() = 0;
    // Writes the lines of the range and closes the file; false when writing failed.
    virtual bool WriteRange(std::FILE* file, std::int64_t from, std::int64_t to) = 0;
    virtual void SetFileName(const std::string& path) = 0;
    // Loads an open file as the window's text (the file is closed).
    virtual void LoadFile(std::FILE* file, const std::string& path) = 0;
    // Inserts a file's text at the selection end, the caret at its start (the file is
    // closed); the inserted range goes to start and end when given.
    virtual void InsertFile(std::FILE* file, std::int64_t* start = nullptr, std::int64_t* end = nullptr) = 0;
    virtual void RefreshCaret(int flag) = 0;

    // Commands 2 to 8 of the toolbar after DoWindowCommand; answers 1.
    int DoDocumentCommand(int command) override;
    // A new untitled window: "noname00.txt" and on.
    int InitNew() override;
    // "Open Text File": a file chosen in the file dialog becomes the window's text; a file
    // that cannot be written makes the window read-only. 0 when nothing was opened.
    int OpenWithDialog() override;
    // Saves to the window's file; an untitled window asks for one (Save As). A read-only
    // window says "File is Read Only" and writes nothing.
    int Save() override;
    // Saves to a file chosen in the file dialog ("Selected Text Only?" when there is a
    // selection); the whole text saved names the window after the file.
    int SaveAs() override;
    // Inserts a file chosen in the file dialog at the caret, as one undo action.
    int Merge() override;
    void Copy() override;
    void SelectAll() override;
    // Asks before closing when the text changed and AskBeforeClose says so.
    int Destroy() override;
    int UndoRecord(std::int32_t code, const std::uint8_t*, std::int32_t) override;
    int RedoRecord(std::int32_t code, const std::uint8_t*, std::int32_t) override;

    std::string filePath;
    int undoGroupOpen = 0;
    int lastFindFound = 0;
};

// The question before each replacement: 1 Replace, 2 Replace All, 0 Skip, -1 Cancel. Enter
// answers Replace; Escape and the close box answer Cancel.
int AskReplace();

class ETextDocument : public EditDocument {
public:
    // Makes the window and its component (on the GUI thread, from any thread).
    ETextDocument();
    ~ETextDocument() override;

    // The component's messages (on the GUI thread, from any thread). The text operations
    // below send several messages each: another thread runs a whole operation through
    // plat::GuiCall, so that the text cannot change in the middle of it.
    std::intptr_t Sci(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    std::intptr_t SciPointer(unsigned message, std::uintptr_t wParam, const void* pointer);
    plat::EditorControl* Control() const { return control_.get(); }
    // A number that stays this document's while it lives (unit windows are found by it).
    int Id() const { return id_; }
    // The live text document of a number, or null; the caller holds TextWindowsMutex()
    // or is on the GUI thread.
    static ETextDocument* Find(int id);

    // Undo coupling.
    void BeginAction(const char* name) override;
    void CancelAction() override;
    void AddRecord(std::int32_t code, const void* data, std::int32_t length) override;
    int EndAction() override;
    int Undo() override;
    int Redo() override;
    void UndoEdit() override;
    void RedoEdit() override;
    void BeforeUndoRecord() override { typingOpen = 0; }
    void BeforeRedoRecord() override { typingOpen = 0; }

    // Output. AppendOutput runs on the writing thread with TextWindowsMutex() held and only
    // buffers: true when the buffer should now go into the text (FlushOutput(0)).
    bool AppendOutput(const std::string& text);
    // Writes the buffer into the text (GUI thread); with final, the run ended: the
    // "Output" action is closed, or dropped when nothing was written.
    void FlushOutput(int final);
    // Prepares the window for a run's output: the undo group "Output", the caret at the end
    // (lines run in another window) or below the selection run here, the output state
    // cleared and the buffering clock started. GUI thread.
    void StartOutput(bool runHere);
    std::string BufferedOutput();

    // Text operations.
    void InsertText(const std::string& text);
    void ReplaceSelection(const std::string& text);
    bool HasSelection() override { return SelectionEnd() > SelectionStart(); }
    std::int64_t TextLength() override;
    std::int64_t SelectionStart() override;
    std::int64_t SelectionEnd() override;
    std::int64_t CaretPosition() { return SelectionEnd(); }
    void SelectRange(std::int64_t a, std::int64_t b);
    void SetCaret(std::int64_t a) { SelectRange(a, a); }
    void CaretToEnd() override { SetCaret(TextLength()); }
    void CaretToLineAfter(std::int64_t pos, int flag) override;
    void CopySelection() override;
    void SelectAllText() override;
    bool CanPasteText() override;
    std::int64_t LineFromPosition(std::int64_t pos);
    std::int64_t PositionFromLine(std::int64_t line);
    std::int64_t LineStartOf(std::int64_t pos);
    std::int64_t ColumnOf(std::int64_t pos) { return pos - LineStartOf(pos); }
    std::int64_t NextLineStart(std::int64_t pos);
    std::int64_t LineCount();
    // The length of the line of pos, its line end included.
    std::int64_t LineLengthAt(std::int64_t pos);
    // The text between two positions; the selected text; the selected part of the
    // selection's first line (what a search starts with).
    std::string TextRange(std::int64_t a, std::int64_t b);
    std::string SelectedText() { return TextRange(SelectionStart(), SelectionEnd()); }
    std::string SelectedFirstLineText();
    void DeleteSelection();
    // The first match of a text between from and to (searched backward when from lies
    // after to) with the component's search flags; its start, or -1, and its end. With
    // SCFIND_REGEXP the text is a regular expression as std::regex reads it, matched line
    // by line, and a replacement given is expanded for the match (\1 for its first part).
    std::int64_t FindInRange(int flags, std::int64_t from, std::int64_t to, const std::string& text,
                             std::int64_t* matchEnd, std::string* replacement = nullptr);
    // The one text marker: on the caret's line (taken from every other), the caret to
    // its line, the selection stretched to it; whether a line holds it.
    void SetMarker();
    void GotoMarker();
    void SelectToMarker();
    bool HasMarker();
    // Selects from the start of the text to the caret.
    void SelectToTop() { SelectRange(0, SelectionEnd()); }
    // The whole text.
    std::string Text();
    // The text of a line, line end removed, as long as the line is.
    std::string LineText(std::int64_t line);
    // The line holding pos for the interpreter: from the position's column with fromColumn,
    // at most maximum characters (0: all), without trailing blanks, tabs and the bytes A0
    // and FE. The start of the next line goes to next.
    std::string ReadLineAt(std::int64_t pos, std::int64_t maximum, bool fromColumn, std::int64_t* next);
    bool WriteRange(std::FILE* file, std::int64_t from, std::int64_t to) override;
    void LoadFile(std::FILE* file, const std::string& path) override;
    void InsertFile(std::FILE* file, std::int64_t* start = nullptr, std::int64_t* end = nullptr) override;
    void SetFileName(const std::string& path) override;
    // Window > Create New View: this window shows and edits the other window's text, under
    // its file name and title. The views of one text share the component's undo steps, so
    // an edit made in one view takes the Undo list of the others away (their steps would
    // undo the wrong edit) and an action opened in one closes the typing of the others.
    void ShareDocumentOf(ETextDocument& other);
    // The other windows that show this window's text (GUI thread).
    std::vector<ETextDocument*> OtherViews();
    // The status line, and with flag the caret scrolled into view.
    void RefreshCaret(int flag) override;
    // "Line %ld:Col %ld %s" of the caret, with "Modified" for a changed text; shown in the
    // frame's status bar while the window is active.
    void UpdateStatusLine();
    std::string FormatStatusText();
    // The menu items of the Edit menu for a text window.
    void UpdateEditMenu() override;
    // Prints the text, or the selection, on the text printer (textwindows/printing.cpp).
    void Print() override;

    // Hooks of the text windows.
    virtual void UpdateRunButtons() {}
    virtual int HandleRunKey(int, int) { return 0; }
    virtual void SetActiveText(int) {}

    // Document operations.
    void SetFocusState(int flag) override;
    void OnMessage(int message, std::int64_t argument) override;
    void Cut() override;
    void Delete() override;
    void Paste() override;
    // Find, Find Next and Replace with their dialogs; the search state is shared by every
    // text window.
    void Find() override;
    void FindNext() override;
    void Replace() override;
    void OnCommand(std::uint64_t code, std::int64_t flags) override;
    void OnActivate() override;
    void OnDeactivate(EDocument* other) override;
    int IsModified() override;
    void SetModified(int flag) override;
    int IsReadOnly() override;
    void SetReadOnly(int flag) override;
    int ShowArrowCursor() override;
    int ShowWaitCursor() override;
    void CreateControls(std::int64_t) override;
    void Resize(const ZoneRect& rect) override;
    int HandleMouse(int, int, std::int64_t) override { return 1; }
    int HandleKey(int message, int key, int isKeyDown) override;
    // The component paints itself; the window's own paint only brings the status line up
    // to date (scrolling the caret into view here would undo the user's scrolling).
    void Paint() override { RefreshCaret(0); }

    int typingOpen = 0;
    // The views of one text have the same number (the first view's Id).
    int textGroup = 0;
    int viewShared = 0;  // set once the text has been shown in a second view

private:
    void UpdateBraceHighlight();
    std::int64_t FindExpression(int flags, std::int64_t from, std::int64_t to, const std::string& text,
                                std::int64_t* matchEnd, std::string* replacement);
    std::unique_ptr<plat::EditorControl> control_;
    int id_ = 0;
    // Changes of the text since the newest action began.
    int actionEdits_ = 0;
    // Shared with the output writer, under TextWindowsMutex().
    std::string outputBuffer_;
    int outputPending_ = 0;
    int outputSeen_ = 0;
    std::time_t lastFlushTime_ = 0;
    // The window's text length at the last flush: each insertion into the component costs
    // time in proportion to the text it holds, so the buffer that goes in at once grows
    // with it, and appending stays linear in the lines written.
    std::size_t textAtFlush_ = 0;
};
