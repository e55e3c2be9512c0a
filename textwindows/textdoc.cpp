/*
 * Wraps a Scintilla editing component as a text document: requests go out through Sci and
 * SciPointer, notifications come back through OnCommand. Two undo histories run side by side, the
 * document's actions and the component's groups, and the action methods keep them in step.
 * Interpreter output is gathered in a buffer guarded by TextWindowsMutex and enters the text when
 * FlushOutput runs. A registry of live documents serves lookup by number and lets views of one
 * shared text find each other.
 */
#include "textwindows/textdoc.h"

#include <Qsci/qsciscintillabase.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "app/preferences.h"
#include "core/files.h"
#include "textwindows/regexsearch.h"
#include "core/lexical.h"
#include "framework/application.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/editor.h"
#include "platform/gui/guicall.h"

using S = QsciScintillaBase;

namespace {

std::time_t SystemClock() {
    return std::time(nullptr);
}

// The live text documents by number. Changed under TextWindowsMutex().
std::map<int, ETextDocument*>& Registry() {
    static std::map<int, ETextDocument*> documents;
    return documents;
}
// Raised under the mutex and not lowered, so the number of a closed document is not given out
// again.
int nextId = 1;

// The least amount that triggers a flush by size; for a large text the share below sets a higher
// one.
constexpr std::size_t kOutputBufferLimit = 5000;
// The share of the window's text that the buffered output may reach before it goes in.
constexpr std::size_t kOutputBufferShare = 8;
constexpr std::size_t kReadBlock = 512;
constexpr int kRecordEdit = 12;
// The form SCI_CLEARCMDKEY takes: the key in the low 16 bits, the modifiers above. Ctrl+Z is 90 +
// 2 * 65536 = 131162.
constexpr int Key(int key, int modifiers) {
    return key | (modifiers << 16);
}
constexpr int kCtrl = S::SCMOD_CTRL, kShift = S::SCMOD_SHIFT, kAlt = S::SCMOD_ALT;
// Keys the component would answer with a change of its own: undo and redo, cut and paste,
// and the line commands. Undo, Redo, Cut and Paste come from the frame's menu instead,
// through the document's history, which would otherwise lose step with the component's.
// Ctrl+L switches the input window between ready and local mode.
constexpr int kClearedKeys[] = {
    Key('Z', kCtrl), Key('Y', kCtrl), Key('Z', kCtrl | kShift), Key(S::SCK_BACK, kAlt), Key(S::SCK_BACK, kAlt | kShift),
    Key('X', kCtrl), Key('V', kCtrl), Key(S::SCK_DELETE, kShift), Key(S::SCK_INSERT, kShift),
    Key('L', kCtrl), Key('L', kCtrl | kShift), Key('D', kCtrl), Key('T', kCtrl), Key('U', kCtrl), Key('U', kCtrl | kShift)};

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Saved lines lose their trailing blanks, tabs and no-break spaces.
bool IsSavedTrailingBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == 0xA0;
}

}  // namespace

// Called through a pointer, so another clock can be put in its place; AppendOutput and StartOutput
// both read the time here.
std::time_t (*OutputClock)() = SystemClock;
std::atomic<int> NewDocumentCounter{0};

// Not recursive: OtherViews locks it, so code that may lead there, any edit of the text included,
// must not run while holding it.
std::mutex& TextWindowsMutex() {
    static std::mutex mutex;
    return mutex;
}

// ---- construction ----

ETextDocument::ETextDocument() {
    {
        std::lock_guard lock(TextWindowsMutex());
        id_ = nextId++;
        // Numbers are unique, so a new text is alone in its group until ShareDocumentOf joins it
        // to another.
        textGroup = id_;
        Registry()[id_] = this;
    }
    // The component is made by the window itself, on the GUI thread.
    if (plat::DocumentWindow* w = Window()) plat::GuiCall([w] { w->Send(plat::kMsgUser + 1); });
}

ETextDocument::~ETextDocument() {
    {
        std::lock_guard lock(TextWindowsMutex());
        // Out of the registry first, so that no lookup returns a document whose component is
        // already gone.
        Registry().erase(id_);
    }
    // The component goes on the GUI thread, where its notifications come from.
    plat::GuiCall([this] { control_.reset(); });
}

// Takes no lock itself; the caller must hold TextWindowsMutex() for the lookup and for as long as
// another thread could destroy the document.
ETextDocument* ETextDocument::Find(int id) {
    const auto it = Registry().find(id);
    return it == Registry().end() ? nullptr : it->second;
}

void ETextDocument::CreateControls(std::int64_t) {
    plat::DocumentWindow* w = Window();
    // Works once: with a component already made, or no window to put it in, nothing happens.
    if (!w || control_) return;
    control_ = std::make_unique<plat::EditorControl>(w);
    // The callback holds a bare this, which is sound because the document owns the component and
    // destroys it first.
    control_->onNotify = [this](int code, int flags) { OnCommand(static_cast<std::uint64_t>(code), flags); };
    const Preferences& prefs = ThePreferences();
    for (const int key : kClearedKeys) Sci(S::SCI_CLEARCMDKEY, static_cast<std::uintptr_t>(key));
    Sci(S::SCI_SETMARGINWIDTHN, 0, 0);
    SciPointer(S::SCI_STYLESETFONT, 0, prefs.editFace.c_str());
    Sci(S::SCI_STYLESETSIZE, 0, static_cast<std::int16_t>(prefs.editSize));
    // A highlighted brace takes its font from its own style, so it gets the text's font and size
    // to keep its shape.
    SciPointer(S::SCI_STYLESETFONT, S::STYLE_BRACELIGHT, prefs.editFace.c_str());
    Sci(S::SCI_STYLESETSIZE, S::STYLE_BRACELIGHT, static_cast<std::int16_t>(prefs.editSize));
    // Colours go to the component as 0xBBGGRR.
    Sci(S::SCI_STYLESETBACK, S::STYLE_BRACELIGHT, 0x77FF77);
    Sci(S::SCI_STYLESETBACK, S::STYLE_BRACEBAD, 0x7777FF);
    Sci(S::SCI_MARKERDEFINE, 1, S::SC_MARK_ROUNDRECT);
    // An indent of zero or less becomes a tab width of 1.
    Sci(S::SCI_SETTABWIDTH, static_cast<std::uintptr_t>(std::max<int>(1, static_cast<std::int16_t>(prefs.indent))));
    Sci(S::SCI_SETUSETABS, 0);
    typingOpen = 0;
}

// Without a component each request gives 0, so the document then reads as an empty text with the
// caret at 0.
std::intptr_t ETextDocument::Sci(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    return control_ ? control_->Send(message, wParam, lParam) : 0;
}

std::intptr_t ETextDocument::SciPointer(unsigned message, std::uintptr_t wParam, const void* pointer) {
    return control_ ? control_->SendPointer(message, wParam, pointer) : 0;
}

void ETextDocument::Resize(const ZoneRect& rect) {
    if (control_) control_->SetGeometry(ZoneToWindowRect(rect));
}

void ETextDocument::SetFocusState(int flag) {
    if (flag && control_) control_->Focus();
}

// ---- undo coupling ----

void ETextDocument::BeginAction(const char* name) {
    // Groups opened inside one another become one undo step in the component but two actions in
    // the document's history, so open typing is ended before a new action begins.
    if (typingOpen) {
        EndAction();
        typingOpen = 0;
    }
    // The component groups the undo steps of the text, not of the view: another view's
    // open typing would take this action's edits into its group.
    for (ETextDocument* view : OtherViews())
        if (view->typingOpen) {
            view->EndAction();
            view->typingOpen = 0;
        }
    Sci(S::SCI_BEGINUNDOACTION);
    // OnCommand counts the insertions and deletions from here on; EndAction looks at the count to
    // see whether the component has a group at all.
    actionEdits_ = 0;
    EUndoDocument::BeginAction(name);
    // One record stands for the whole group, however many edits it holds, since the component
    // keeps the changed text itself.
    EUndoDocument::AddRecord(kRecordEdit, nullptr, 0);
    OnHistoryChanged();
}

int ETextDocument::EndAction() {
    Sci(S::SCI_ENDUNDOACTION);
    // An action that changed nothing left no group in the component: kept, its Undo would
    // revert the component's previous group instead.
    if (!closed && actionEdits_ == 0) {
        EUndoDocument::CancelAction();
        closed = 1;
    } else {
        EUndoDocument::EndAction();
    }
    OnHistoryChanged();
    return 1;
}

void ETextDocument::CancelAction() {
    Sci(S::SCI_ENDUNDOACTION);
    if (closed) return;
    EUndoDocument::CancelAction();
    closed = 1;
    OnHistoryChanged();
}

void ETextDocument::AddRecord(std::int32_t code, const void* data, std::int32_t length) {
    // Other records are dropped: text changes are kept by the component, and a second copy here
    // would be undone twice.
    if (code == kRecordEdit) EUndoDocument::AddRecord(code, data, length);
}

int ETextDocument::Undo() {
    // An open typing action is closed first: the component's group must be complete before
    // it is undone.
    if (typingOpen) {
        EndAction();
        typingOpen = 0;
    }
    return EUndoDocument::Undo();
}

int ETextDocument::Redo() {
    if (typingOpen) {
        EndAction();
        typingOpen = 0;
    }
    return EUndoDocument::Redo();
}

void ETextDocument::UndoEdit() {
    // Takes back one whole group of the component, which is why each action must match exactly one
    // group.
    Sci(S::SCI_UNDO);
}

void ETextDocument::RedoEdit() {
    Sci(S::SCI_REDO);
}

// ---- typing and notifications ----

int ETextDocument::HandleKey(int message, int key, int isKeyDown) {
    // Run keys come first, so that starting a run does not open a typing action.
    if (HandleRunKey(key, isKeyDown)) return 1;
    // Keys that change the text open the typing action (characters, and the keys that
    // delete or indent); it stays open across keys.
    const bool changes = message == plat::kMsgChar ? key >= 32 || key == plat::kKeyReturn || key == plat::kKeyTab
                                                   : key == plat::kKeyBack || key == plat::kKeyDelete || key == plat::kKeyTab;
    // The first changing key opens the action and later ones join it. A selection, another action,
    // Undo or Redo ends it, and the next key starts a new step.
    if (changes && !typingOpen) {
        BeginAction("Typing");
        typingOpen = 1;
    }
    return 0;
}

void ETextDocument::OnCommand(std::uint64_t code, std::int64_t flags) {
    // Only real changes of the text count; changes of styles or markers also arrive as
    // modifications and are passed over.
    if (code == plat::kNotifyModified && (flags & (S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT))) {
        // An edit made through another view of the text: this view's steps no longer
        // match the component's.
        if (closed && !typingOpen && !replaying && (CanUndo() || CanRedo()) && !OtherViews().empty()) {
            EUndo::Clear();
            OnHistoryChanged();
        }
        ++actionEdits_;
        SetModified(1);
        UpdateBraceHighlight();
        UpdateStatusLine();
    } else if (code == plat::kNotifyUpdateUi && (flags & S::SC_UPDATE_SELECTION)) {
        UpdateBraceHighlight();
        // Selecting text ends the typing step, so what is typed over the selection can be undone
        // apart from what came before.
        if (HasSelection() && typingOpen) {
            EndAction();
            typingOpen = 0;
        }
        UpdateStatusLine();
    }
}

void ETextDocument::UpdateBraceHighlight() {
    const std::int64_t start = SelectionStart();
    // Only a bare caret is looked at, and only the character right after it.
    if (start == SelectionEnd()) {
        // The mask removes a sign extension from characters above 127.
        const int c = static_cast<int>(Sci(S::SCI_GETCHARAT, static_cast<std::uintptr_t>(start)) & 0xFF);
        if (c == '(' || c == ')' || c == '{' || c == '}') {
            // A negative answer means that the brace has no partner, and it is then shown in the
            // bad brace style.
            const std::intptr_t match = Sci(S::SCI_BRACEMATCH, static_cast<std::uintptr_t>(start), 0);
            if (match >= 0) Sci(S::SCI_BRACEHIGHLIGHT, static_cast<std::uintptr_t>(start), match);
            else Sci(S::SCI_BRACEBADLIGHT, static_cast<std::uintptr_t>(start));
            return;
        }
    }
    // Position -1 removes the highlight left from an earlier caret position.
    Sci(S::SCI_BRACEBADLIGHT, static_cast<std::uintptr_t>(-1));
}

// ---- document operations ----

void ETextDocument::OnMessage(int message, std::int64_t argument) {
    if (message == 1001) {
        const Preferences& prefs = ThePreferences();
        SciPointer(S::SCI_STYLESETFONT, 0, prefs.editFace.c_str());
        Sci(S::SCI_STYLESETSIZE, 0, static_cast<std::int16_t>(prefs.editSize));
        Sci(S::SCI_SETTABWIDTH, static_cast<std::uintptr_t>(std::max<int>(1, static_cast<std::int16_t>(prefs.indent))));
    }
    EditDocument::OnMessage(message, argument);
}

void ETextDocument::Cut() {
    // With nothing selected there is nothing to cut, and EndAction then drops the empty action.
    BeginAction("Delete");
    Sci(S::SCI_CUT);
    EndAction();
}

void ETextDocument::Delete() {
    BeginAction("Delete");
    // Without a selection this deletes the character after the caret.
    Sci(S::SCI_CLEAR);
    EndAction();
}

void ETextDocument::Paste() {
    BeginAction("Paste");
    Sci(S::SCI_PASTE);
    EndAction();
}

void ETextDocument::OnActivate() {
    UpdateRunButtons();
    toolbarDirty = 2;
    SetActiveText(1);
    RefreshCaret(0);
}

void ETextDocument::OnDeactivate(EDocument*) {
    SetActiveText(0);
}

int ETextDocument::IsModified() {
    // Measured against the save point, so undoing all changes since then makes the text unmodified
    // again.
    return Sci(S::SCI_GETMODIFY) != 0;
}

void ETextDocument::SetModified(int flag) {
    if (flag) return;  // the component tracks its changes itself
    Sci(S::SCI_SETSAVEPOINT);
    // Both histories are emptied together; one left behind would replay steps the other no longer
    // has. Nothing from before this call can be undone.
    Sci(S::SCI_EMPTYUNDOBUFFER);
    EUndo::Clear();
    typingOpen = 0;
    // The component's steps are gone for every view of the text.
    if (plat::IsGuiThread())
        for (ETextDocument* view : OtherViews()) {
            view->EUndo::Clear();
            view->typingOpen = 0;
            view->OnHistoryChanged();
        }
}

int ETextDocument::IsReadOnly() {
    return Sci(S::SCI_GETREADONLY) != 0;
}

void ETextDocument::SetReadOnly(int flag) {
    Sci(S::SCI_SETREADONLY, flag ? 1 : 0);
}

int ETextDocument::ShowArrowCursor() {
    if (EApplication* app = EApplication::Instance()) app->cursorState = 0;
    Sci(S::SCI_SETCURSOR, static_cast<std::uintptr_t>(S::SC_CURSORNORMAL));
    return 1;
}

int ETextDocument::ShowWaitCursor() {
    if (EApplication* app = EApplication::Instance()) app->cursorState = 1;
    Sci(S::SCI_SETCURSOR, static_cast<std::uintptr_t>(S::SC_CURSORWAIT));
    return 1;
}

void ETextDocument::RefreshCaret(int flag) {
    // The status line is renewed in either case; only a nonzero flag also scrolls the caret into
    // view.
    UpdateStatusLine();
    if (flag) Sci(S::SCI_SCROLLCARET);
}

std::string ETextDocument::FormatStatusText() {
    const std::int64_t start = SelectionStart();
    char text[96];
    std::snprintf(text, sizeof text, "Line %ld:Col %ld %s", static_cast<long>(LineFromPosition(start) + 1),
                  static_cast<long>(ColumnOf(start) + 1), IsModified() ? "Modified" : "");
    return text;
}

void ETextDocument::UpdateStatusLine() {
    if (!control_) return;
    statusText = FormatStatusText();
    EApplication* app = EApplication::Instance();
    // Each document keeps its own status text, but only the active one may write to the
    // application's line.
    if (app && app->Active() == this) app->SetStatusText(statusText);
}

void ETextDocument::SetFileName(const std::string& path) {
    filePath = path;
    SetTitle(path.c_str());
    if (TheDocumentMaster()) TheDocumentMaster()->listChanged = 1;
}

void ETextDocument::ShareDocumentOf(ETextDocument& other) {
    if (&other == this) return;
    plat::GuiCall([&] {
        const std::intptr_t text = other.Sci(S::SCI_GETDOCPOINTER);
        if (!text || !control_) return;
        // The component counts the views of a text, so the text lives on until its last view lets
        // go.
        Sci(S::SCI_SETDOCPOINTER, 0, text);
        // Taking over the group number, not the other's id, puts a third view of the same text
        // into the same group.
        textGroup = other.textGroup;
        // Both sides are marked, since OtherViews returns at once for a document that is not.
        viewShared = other.viewShared = 1;
        // The recorded steps belonged to the text this view showed before.
        EUndo::Clear();
        typingOpen = 0;
    });
    filePath = other.filePath;
    SetTitle(other.Title());
    if (TheDocumentMaster()) TheDocumentMaster()->listChanged = 1;
}

std::vector<ETextDocument*> ETextDocument::OtherViews() {
    std::vector<ETextDocument*> views;
    if (!viewShared) return views;
    // The lock covers only the collecting. The pointers are used after it is released, so a caller
    // must not keep them past a point where a document may be destroyed.
    std::lock_guard lock(TextWindowsMutex());
    for (const auto& [id, view] : Registry())
        if (view != this && view->textGroup == textGroup) views.push_back(view);
    return views;
}

// ---- output ----

bool ETextDocument::AppendOutput(const std::string& text) {
    // Takes no lock, so the caller must hold TextWindowsMutex(), under which FlushOutput empties
    // the same buffer. The result only asks for a flush; the text is buffered either way.
    const std::time_t now = OutputClock();
    bool flush = false;
    // In whole seconds: after a flush at 100, output at 103 waits and output at 104 asks for a
    // flush. With bufferOut 0 each write asks.
    if (now - lastFlushTime_ > 3 || std::atomic_ref<short>(ThePreferences().bufferOut).load() == 0) {
        flush = true;
        lastFlushTime_ = now;
    }
    outputBuffer_ += text;
    // The limit grows with the text, so a long one is not updated for each small piece: 200000
    // characters at the last flush allow 25000, while 8000 give 1000 and the floor of 5000
    // applies.
    if (outputBuffer_.size() >= std::max(kOutputBufferLimit, textAtFlush_ / kOutputBufferShare)) flush = true;
    outputPending_ = 1;
    outputSeen_ = 1;
    return flush;
}

void ETextDocument::FlushOutput(int final) {
    std::string text;
    int seen = 0;
    {
        std::lock_guard lock(TextWindowsMutex());
        // The buffer is taken under the lock and inserted after it: the insertion notifies
        // OnCommand, which can reach OtherViews and lock the same mutex.
        text.swap(outputBuffer_);
        outputPending_ = 0;
        seen = outputSeen_;
        if (final) outputSeen_ = 0;
    }
    if (!text.empty()) {
        ReplaceSelection(text);
        Sci(S::SCI_SCROLLCARET);
        // Measured before locking, so that no request to the component is made while the mutex is
        // held.
        const auto length = static_cast<std::size_t>(TextLength());
        std::lock_guard lock(TextWindowsMutex());
        textAtFlush_ = length;
    }
    if (final && undoGroupOpen) {
        // A run that wrote nothing leaves no undo step behind.
        if (!seen) {
            CancelAction();
            undoGroupOpen = 0;
        } else {
            EndUndoGroup("Output");
        }
    }
}

void ETextDocument::StartOutput(bool runHere) {
    // Opened before the caret moves, because moving it may append a line that belongs to the same
    // group.
    BeginUndoGroup("Output");
    if (!runHere) CaretToEnd();
    else if (HasSelection()) CaretToLineAfter(SelectionEnd(), 1);
    const auto length = static_cast<std::size_t>(TextLength());
    std::lock_guard lock(TextWindowsMutex());
    outputPending_ = 0;
    outputSeen_ = 0;
    // Counting starts now, so the first output is not flushed merely because the previous run was
    // long ago.
    lastFlushTime_ = OutputClock();
    textAtFlush_ = length;
}

std::string ETextDocument::BufferedOutput() {
    std::lock_guard lock(TextWindowsMutex());
    return outputBuffer_;
}

// ---- text operations ----

void ETextDocument::InsertText(const std::string& text) {
    ReplaceSelection(text);
}

void ETextDocument::ReplaceSelection(const std::string& text) {
    // Inserts at the caret when nothing is selected. The text ends at its first zero byte here,
    // unlike in InsertFile.
    SciPointer(S::SCI_REPLACESEL, 0, text.c_str());
}

std::int64_t ETextDocument::TextLength() {
    return Sci(S::SCI_GETTEXTLENGTH);
}

std::int64_t ETextDocument::SelectionStart() {
    return Sci(S::SCI_GETSELECTIONSTART);
}

std::int64_t ETextDocument::SelectionEnd() {
    return Sci(S::SCI_GETSELECTIONEND);
}

void ETextDocument::SelectRange(std::int64_t a, std::int64_t b) {
    // The anchor goes to a and the caret to b, so b is the end that is scrolled to.
    Sci(S::SCI_SETSEL, static_cast<std::uintptr_t>(a), b);
}

void ETextDocument::CopySelection() {
    Sci(S::SCI_COPY);
}

void ETextDocument::SelectAllText() {
    Sci(S::SCI_SELECTALL);
    menusDirty = 1;
}

bool ETextDocument::CanPasteText() {
    return Sci(S::SCI_CANPASTE) != 0;
}

std::int64_t ETextDocument::LineFromPosition(std::int64_t pos) {
    return Sci(S::SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(pos));
}

std::int64_t ETextDocument::PositionFromLine(std::int64_t line) {
    const std::intptr_t start = Sci(S::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    // A line beyond the last one counts as the end of the text.
    return start < 0 ? TextLength() : start;
}

std::int64_t ETextDocument::LineStartOf(std::int64_t pos) {
    const std::intptr_t start = Sci(S::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(LineFromPosition(pos)));
    return start < 0 ? TextLength() + 1 : start;
}

std::int64_t ETextDocument::NextLineStart(std::int64_t pos) {
    const std::int64_t line = LineFromPosition(pos);
    // One past the end marks that no line follows, so a loop running while the position is below
    // the end stops. In "ab", line feed, "cd", position 0 gives 3 and position 3 gives 6.
    if (LineCount() == line + 1) return TextLength() + 1;
    return Sci(S::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line + 1));
}

std::int64_t ETextDocument::LineCount() {
    return Sci(S::SCI_GETLINECOUNT);
}

std::int64_t ETextDocument::LineLengthAt(std::int64_t pos) {
    // The line end is included in the count, unlike in the text LineText returns.
    return Sci(S::SCI_LINELENGTH, static_cast<std::uintptr_t>(LineFromPosition(pos)));
}

std::string ETextDocument::TextRange(std::int64_t a, std::int64_t b) {
    const std::int64_t length = TextLength();
    a = std::clamp<std::int64_t>(a, 0, length);
    // Bounded from below by a, so a reversed range gives an empty text.
    b = std::clamp<std::int64_t>(b, a, length);
    std::string text(static_cast<std::size_t>(b - a) + 1, '\0');
    // The component's text range: two positions and a buffer one byte longer.
    struct {
        long cpMin, cpMax;
        char* text;
    } range{static_cast<long>(a), static_cast<long>(b), text.data()};
    SciPointer(S::SCI_GETTEXTRANGE, 0, &range);
    text.resize(static_cast<std::size_t>(b - a));
    return text;
}

std::string ETextDocument::SelectedFirstLineText() {
    const std::int64_t start = SelectionStart();
    const std::string line = LineText(LineFromPosition(start));
    // LineText has no line end, so neither has the result: with "ab", line feed, "cd" and 1 to 4
    // selected, the line ends at 2 and "b" is returned.
    const std::int64_t lineEnd = LineStartOf(start) + static_cast<std::int64_t>(line.size());
    return TextRange(start, std::min(SelectionEnd(), lineEnd));
}

void ETextDocument::DeleteSelection() {
    Sci(S::SCI_CLEAR);
}

std::int64_t ETextDocument::FindInRange(int flags, std::int64_t from, std::int64_t to, const std::string& text,
                                        std::int64_t* matchEnd, std::string* replacement) {
    if (text.empty()) return -1;
    // Expressions go to LineRegex, not to the component. Only that path changes the replacement; a
    // plain search leaves it as given.
    if (flags & S::SCFIND_REGEXP) return FindExpression(flags, from, to, text, matchEnd, replacement);
    Sci(S::SCI_SETSEARCHFLAGS, static_cast<std::uintptr_t>(flags));
    // A from above to makes the component search backward.
    Sci(S::SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(from), to);
    const std::int64_t at = SciPointer(S::SCI_SEARCHINTARGET, text.size(), text.c_str());
    if (at < 0) return -1;
    // After a hit the component's target is the match itself.
    if (matchEnd) *matchEnd = Sci(S::SCI_GETTARGETEND);
    return at;
}

std::int64_t ETextDocument::FindExpression(int flags, std::int64_t from, std::int64_t to, const std::string& text,
                                           std::int64_t* matchEnd, std::string* replacement) {
    LineRegex expression;
    // A pattern that cannot be read looks the same as no match, so the commands check it
    // beforehand to give the reason.
    if (!expression.Prepare(text, (flags & S::SCFIND_MATCHCASE) != 0)) return -1;
    const bool backward = from > to;
    const std::int64_t low = std::max<std::int64_t>(0, std::min(from, to));
    const std::int64_t high = std::min(std::max(from, to), TextLength());
    const std::int64_t first = LineFromPosition(low), last = LineFromPosition(high);
    // Line by line, from the end of the range when searching backward; a match lies in one
    // line and inside the range.
    for (std::int64_t n = 0; n <= last - first; ++n) {
        const std::int64_t line = backward ? last - n : first + n;
        const std::int64_t start = PositionFromLine(line);
        const std::string content = LineText(line);
        // Range limits become offsets in the line: for a line of 20 characters at 100 and a range
        // of 105 to 130, a is 5 and b is 20.
        const auto a = static_cast<std::size_t>(std::max<std::int64_t>(low - start, 0));
        const auto b = static_cast<std::size_t>(std::clamp<std::int64_t>(high - start, 0, static_cast<std::int64_t>(content.size())));
        // Happens when the range starts inside the line end, which content does not hold.
        if (a > b) continue;
        const LineRegex::Match m = backward ? expression.Last(content, a, b) : expression.First(content, a, b);
        if (!m.found) continue;
        if (matchEnd) *matchEnd = start + static_cast<std::int64_t>(m.start + m.length);
        // The offsets in the match refer to content, so the parts are put in before it goes out of
        // scope.
        if (replacement) *replacement = LineRegex::Expand(*replacement, content, m);
        return start + static_cast<std::int64_t>(m.start);
    }
    return -1;
}

// ---- the text marker (marker 1, mask 2) ----

void ETextDocument::SetMarker() {
    // Clearing first keeps a single marked line in the text.
    Sci(S::SCI_MARKERDELETEALL, 1);
    Sci(S::SCI_MARKERADD, static_cast<std::uintptr_t>(LineFromPosition(SelectionStart())), 1);
}

bool ETextDocument::HasMarker() {
    return Sci(S::SCI_MARKERNEXT, 0, 2) >= 0;
}

void ETextDocument::GotoMarker() {
    const std::intptr_t line = Sci(S::SCI_MARKERNEXT, 0, 2);
    if (line >= 0) SetCaret(Sci(S::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line)));
}

void ETextDocument::SelectToMarker() {
    const std::int64_t start = SelectionStart(), end = SelectionEnd();
    // The search includes the line it starts from. A marker there or below is preferred, and its
    // whole line is selected.
    const std::intptr_t after = Sci(S::SCI_MARKERNEXT, static_cast<std::uintptr_t>(LineFromPosition(start)), 2);
    if (after >= 0) {
        const std::intptr_t next = Sci(S::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(after + 1));
        SelectRange(start, next < 0 ? TextLength() : next);
        return;
    }
    // Otherwise upward, from the start of the marked line to the old end of the selection.
    const std::intptr_t before = Sci(S::SCI_MARKERPREVIOUS, static_cast<std::uintptr_t>(LineFromPosition(end)), 2);
    if (before >= 0) SelectRange(Sci(S::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(before)), end);
}

std::string ETextDocument::Text() {
    const std::int64_t length = TextLength();
    // One byte more for the closing zero, which the resize then drops.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SciPointer(S::SCI_GETTEXT, static_cast<std::uintptr_t>(length + 1), text.data());
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string ETextDocument::LineText(std::int64_t line) {
    // As long as the line: the component copies the whole line with its line end.
    const std::intptr_t length = Sci(S::SCI_LINELENGTH, static_cast<std::uintptr_t>(line));
    std::string text(static_cast<std::size_t>(std::max<std::intptr_t>(length, 0)) + 1, '\0');
    const std::intptr_t copied = SciPointer(S::SCI_GETLINE, static_cast<std::uintptr_t>(line), text.data());
    text.resize(static_cast<std::size_t>(std::clamp<std::intptr_t>(copied, 0, length)));
    // At most two characters, so that a carriage return and line feed pair goes as one line end.
    for (int i = 0; i < 2 && !text.empty() && IsLineEnd(text.back()); ++i) text.pop_back();
    return text;
}

std::string ETextDocument::ReadLineAt(std::int64_t pos, std::int64_t maximum, bool fromColumn, std::int64_t* next) {
    std::string text = LineText(LineFromPosition(pos));
    if (fromColumn) text.erase(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(ColumnOf(pos))));
    // A maximum of zero or less means no limit. Blanks are removed after the cut, so a cut inside
    // a run of blanks leaves none at the end.
    if (maximum > 0 && text.size() > static_cast<std::size_t>(maximum)) text.resize(static_cast<std::size_t>(maximum));
    while (!text.empty() && lexical::IsTrailingBlank(static_cast<unsigned char>(text.back()))) text.pop_back();
    // The following line even when the maximum cut this one; the remainder is not returned by the
    // next read.
    if (next) *next = NextLineStart(pos);
    return text;
}

void ETextDocument::CaretToLineAfter(std::int64_t pos, int flag) {
    std::int64_t target = LineFromPosition(pos) + 1;
    if (flag && ColumnOf(pos) == 0) --target;
    // No such line yet, so a line end is appended to make one. It joins an open typing action or
    // gets its own.
    if (target == LineCount()) {
        const bool open = typingOpen != 0;
        if (!open) BeginAction("Typing");
        SciPointer(S::SCI_APPENDTEXT, 1, "\n");
        if (!open) EndAction();
    }
    SetCaret(Sci(S::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(target)));
}

bool ETextDocument::WriteRange(std::FILE* file, std::int64_t from, std::int64_t to) {
    bool good = true;
    const std::int64_t endLine = LineFromPosition(to);
    // A range ending at column 0 adds no empty line: the position reaches the end and the loop
    // stops. Only the first line can start in mid-line.
    for (std::int64_t pos = from; pos < to && good;) {
        const std::int64_t line = LineFromPosition(pos);
        const std::int64_t column = ColumnOf(pos);
        std::string text = LineText(line);
        text.erase(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(column)));
        // The last line of the range ends where the range does; every other is whole.
        if (line == endLine) text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(ColumnOf(to) - column)));
        while (!text.empty() && IsSavedTrailingBlank(static_cast<unsigned char>(text.back()))) text.pop_back();
        // Each line gets a line feed, also a last line that had none in the text.
        text += '\n';
        good = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        pos = NextLineStart(pos);
    }
    // Flushing brings out write errors still hidden in the buffer before the file is closed. The
    // file is given up here in both outcomes, so the caller must not use it again.
    if (std::fflush(file) != 0) good = false;
    if (std::ferror(file)) good = false;
    // A text not written whole leaves the file that was there.
    if (!good) {
        DiscardFile(file);
        return false;
    }
    return CloseFile(file);
}

void ETextDocument::LoadFile(std::FILE* file, const std::string& path) {
    SetFileName(path);
    untitled = 0;
    InsertFile(file);
    OnOpen();
    RefreshCaret(0);
    // Last, because inserting the file counts as an edit: this sets the save point and empties
    // both histories, so loading cannot be undone.
    SetModified(0);
}

void ETextDocument::InsertFile(std::FILE* file, std::int64_t* start, std::int64_t* end) {
    // Text goes in behind the selection and does not replace it.
    const std::int64_t first = SelectionEnd();
    std::int64_t at = first;
    char block[kReadBlock + 1];
    std::size_t held = 0;  // a carriage return kept back from the previous block
    for (;;) {
        if (held) block[0] = '\r';
        // Reads one character less when one was held back, so the block stays within its size.
        const std::size_t got = std::fread(block + held, 1, kReadBlock - held, file);
        std::size_t length = held + got;
        held = 0;
        if (length == 0) break;
        // A carriage return that ends a full block waits for the next one, so that a
        // carriage return and line feed pair is never split between two insertions.
        if (got > 0 && length == kReadBlock && block[length - 1] == '\r') {
            // A full block of 512 ending in a carriage return inserts 511 characters; the next
            // round starts with the one held back.
            --length;
            held = 1;
        }
        if (length > 0) {
            // Inserted with its length: a zero byte in the file is kept.
            Sci(S::SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(at), at);
            SciPointer(S::SCI_REPLACETARGET, length, block);
            at += static_cast<std::int64_t>(length);
        }
        // At the end of the file a carriage return still held back has just been inserted, so
        // nothing is lost.
        if (got == 0) break;
    }
    if (start) *start = first;
    if (end) *end = at;
    SetCaret(first);
    // The file is closed here, so it belongs to this method once passed in.
    std::fclose(file);
}

void ETextDocument::UpdateEditMenu() {
    EApplication* app = EApplication::Instance();
    if (!app) return;
    // Switches a group of commands at once. Find Next depends on the last search, which is why the
    // find commands mark the menus dirty after each result.
    const auto set = [app](std::initializer_list<int> commands, bool enabled) {
        for (const int c : commands) app->SetMenuItem(c, enabled ? 1 : 0, nullptr, -1);
    };
    const bool selection = HasSelection();
    set({Cmd::Cut, Cmd::Copy, Cmd::Delete}, selection);
    set({Cmd::CopySpecial}, false);
    set({Cmd::Paste}, CanPasteText());
    set({Cmd::NewTextWindow, Cmd::Open, Cmd::Close, Cmd::Save, Cmd::SaveAs, Cmd::Print, Cmd::SelectAll, Cmd::Find,
         Cmd::Replace},
        true);
    set({Cmd::FindNext}, lastFindFound != 0);
    const std::string merge = "Merge...";
    app->SetMenuItem(Cmd::Merge, 1, &merge, -1);
    // The quick views belong to the data windows.
    for (const int c : kQuickViewCommands) app->SetMenuItem(c, 0, nullptr, -1);
    const std::string layout = "Change Layout";
    app->SetMenuItem(Cmd::ChangeLayout, 0, &layout, -1);
}
