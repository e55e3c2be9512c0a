/*
 * Lets WizardText write into a text window by putting the window behind the InsertionTarget
 * interface. Most calls pass straight to the window; BUFFEROUT goes to the preferences instead,
 * and running is refused while the interpreter is busy. InstallWizardTarget registers the source
 * that CurrentInsertionTarget asks.
 */
#include "wizards/wizardinput.h"

#include <atomic>

#include "textwindows/keyboard.h"
#include "app/preferences.h"
#include "textwindows/textwin.h"
#include "framework/application.h"
#include "wizards/wizardtext.h"

namespace {

class TextWindowTarget : public InsertionTarget {
public:
    VoskTextDocument* w = nullptr;

    void FlushOutput() override { w->FlushOutput(1); }
    void BeginUndoGroup(const char* name) override { w->BeginUndoGroup(name); }
    void EndUndoGroup(const char* name) override { w->EndUndoGroup(name); }
    bool HasSelection() override { return w->HasSelection(); }
    std::int64_t SelectionEnd() override { return w->SelectionEnd(); }
    std::int64_t Caret() override { return w->CaretPosition(); }
    std::int64_t TextLength() override { return w->TextLength(); }
    std::int64_t ColumnOf(std::int64_t pos) override { return w->ColumnOf(pos); }
    std::int64_t NextLineStart(std::int64_t pos) override {
        const std::int64_t next = w->NextLineStart(pos);
        // A start past the text's end means there is no next line: with length 10, 11 becomes -1
        // and BeginInsertion adds a line end, while 10 is kept.
        return next > w->TextLength() ? -1 : next;
    }
    void SetCaret(std::int64_t pos) override { w->SetCaret(pos); }
    void SelectRange(std::int64_t from, std::int64_t to) override { w->SelectRange(from, to); }
    void InsertText(const std::string& text) override { w->InsertText(text); }
    short BufferOut() override { return std::atomic_ref<short>(ThePreferences().bufferOut).load(); }
    void SetBufferOut(short value) override { std::atomic_ref<short>(ThePreferences().bufferOut).store(value); }
    bool RunSelectedLines() override {
        // Nothing runs while the interpreter works on lines run before.
        EApplication* app = EApplication::Instance();
        if (app && app->busy.load()) return false;
        return ::RunSelectedLines(w);
    }
};

}  // namespace

InsertionTarget* WizardTargetFor(VoskTextDocument* window) {
    // One object serves every call, so asking for another window also redirects pointers returned
    // earlier.
    static TextWindowTarget target;
    if (!window) return nullptr;
    target.w = window;
    return &target;
}

void InstallWizardTarget() {
    // The window is loaded at each request, so a null one means nothing is written.
    SetInsertionTargetSource([] { return WizardTargetFor(TheTextWindowsState().inputWindow.load()); });
}
