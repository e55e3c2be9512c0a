#include "textwindows/keyboard.h"

#include <Qsci/qsciscintillabase.h>
#include <chrono>
#include <cstring>
#include <strings.h>

#include "app/interpreter.h"
#include "textwindows/printing.h"
#include "app/shell.h"
#include "textwindows/textwin.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/units.h"
#include "framework/application.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/textsource.h"
#include "platform/gui/guicall.h"
#include "sources/formatio/printf.h"

std::atomic<int> LastErrorAvailable{0};

namespace {

// The GUI side of the end of a run: the output written out and its undo action closed
// (message 514 with 1), the run window ready again and given the focus.
void EndOfRun() {
    EApplication* app = EApplication::Instance();
    if (app) {
        app->Broadcast(514, 1);
        app->busy.store(0);
    }
    if (VoskTextDocument* w = TheTextWindowsState().runWindow.load()) {
        // A window the run brought to the front (a graph) stays there; otherwise the run
        // window takes the keys again.
        const EDocument* active = app ? app->Active() : nullptr;
        if (!active || dynamic_cast<const ETextDocument*>(active)) w->EnsureDrawnAndFocus();
        w->ShowRunState(kRunReady);
        w->UpdateCursor();
    }
    if (app) app->UpdateMenus();
    if (VoskTextDocument* w = TheTextWindowsState().windowToReactivate.exchange(nullptr)) w->BringToFront();
}

bool IsKeyboard(const UNIT& unit) {
    return strcasecmp(const_cast<UNIT&>(unit).FinalTarget()->Name(), "KEYBOARD") == 0;
}

}  // namespace

LineFeeder& TheLineFeeder() {
    static LineFeeder feeder;
    return feeder;
}

bool LineFeeder::RunSelectedLines(VoskTextDocument* w) {
    if (!w || ReadyMode.load() != 1 || TheTextWindowsState().readyLocal.load() != 1 || GuiWaitCount.load() >= 1) return false;
    if (w != TheTextWindowsState().inputWindow.load() && !w->runsLocally) return false;
    if (LinesWaiting() || stopping_.load()) return false;
    // The last line of the previous run is still running: that run ends for the windows
    // now (its tidy-up, on this thread as well, then finds nothing to do), but what it
    // still writes stays in its own output window: the new run's window takes the output
    // when the new run's first line is read.
    const bool previousStillRuns = runFinished_.load() != 0;
    if (previousStillRuns) {
        runFinished_.store(0);
        EndOfRun();
    }
    pendingScreen_.store(0);
    SetRole(TheTextWindowsState().runWindow, w);
    const std::int64_t first = w->SelectionStart();
    const std::int64_t end = w->SelectionEnd();
    const bool selection = first < end;
    {
        std::lock_guard lock(mutex_);
        first_ = first;
        end_ = end;
        next_ = first;
        if (!selection) {
            // The caret line runs now, whole.
            line_ = w->ReadLineAt(first, 0, false, &next_);
            read_ = 0;
            currentLine_ = w->LineFromPosition(first);
        }
    }
    if (!selection) {
        w->CaretToLineAfter(first, 0);
        w->Sci(QsciScintillaBase::SCI_SCROLLCARET);
    }
    LastErrorAvailable.store(0);
    resetSeen_.store(0);
    ClearBreakRequest();
    VoskTextDocument* screen = w->runsLocally ? w : TheTextWindowsState().outputWindow.load();
    if (previousStillRuns && screen && screen != TheTextWindowsState().screenWindow.load()) {
        pendingScreenRuns_.store(screen == w);
        pendingScreen_.store(screen->Id());
    } else {
        SetRole(TheTextWindowsState().screenWindow, screen);
        if (screen) screen->StartOutput(screen == w);
    }
    if (screen != w && selection) w->CaretToLineAfter(end, 1);
    w->ShowRunState(kRunRunning);
    EApplication* app = EApplication::Instance();
    if (app) app->busy.store(1);
    {
        std::lock_guard lock(mutex_);
        if (selection) runPending_.store(1);
        else lineReady_.store(1);
        woken_ = true;
    }
    wake_.notify_all();
    w->UpdateCursor();
    if (app) app->UpdateMenus();
    return true;
}

void LineFeeder::DropLines() {
    runPending_.store(0);
    lineReady_.store(0);
    pendingScreen_.store(0);
    line_.clear();
    read_ = 0;
}

void LineFeeder::Cancel() {
    std::lock_guard lock(mutex_);
    // A run that is dropped is still tidied up: its output action closes.
    if (LinesWaiting()) runFinished_.store(1);
    DropLines();
}

void LineFeeder::Stop() {
    stopping_.store(true);
    Wake();
}

void LineFeeder::Restart() {
    std::lock_guard lock(mutex_);
    stopping_.store(false);
    runFinished_.store(0);
    resetSeen_.store(0);
    DropLines();
}

void LineFeeder::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

bool LineFeeder::FetchNextLine() {
    std::int64_t pos = 0;
    {
        std::lock_guard lock(mutex_);
        if (!runPending_.load()) return false;
        if (next_ >= end_) {
            runPending_.store(0);
            return false;
        }
        pos = next_;
    }
    // The line is read on the GUI thread, where the window lives and its text changes.
    std::string text;
    std::int64_t following = 0, line = 0;
    bool found = false;
    plat::GuiCall([&] {
        VoskTextDocument* w = TheTextWindowsState().runWindow.load();
        if (!w) return;
        text = w->ReadLineAt(pos, 0, false, &following);
        line = w->LineFromPosition(pos);
        found = true;
    });
    std::lock_guard lock(mutex_);
    if (!runPending_.load()) return false;  // cancelled meanwhile
    if (!found) {
        runPending_.store(0);
        return false;
    }
    line_ = std::move(text);
    read_ = 0;
    currentLine_ = line;
    next_ = following;
    lineReady_.store(1);
    return true;
}

void LineFeeder::StartPendingOutput() {
    plat::GuiCall([this] {
        const int id = pendingScreen_.exchange(0);
        auto* screen = id ? dynamic_cast<VoskTextDocument*>(ETextDocument::Find(id)) : nullptr;
        // A window closed meanwhile leaves the output where it is.
        if (!screen) return;
        SetRole(TheTextWindowsState().screenWindow, screen);
        screen->StartOutput(pendingScreenRuns_.load());
    });
}

void LineFeeder::TidyUp() {
    Hooks().progressReset();
    ClearBreakRequest();
    PrinterRunEnded();
    // The run counts as going on until the windows show it ended: a new one cannot start
    // while its output action is still open.
    if (!plat::GuiCall([this] {
            if (!runFinished_.load()) return;  // a new run started and did it
            // Cleared first: the menus that EndOfRun updates see the interpreter idle.
            runFinished_.store(0);
            EndOfRun();
        }))
        runFinished_.store(0);
}

int LineFeeder::NextChar() {
    for (;;) {
        if (stopping_.load()) {
            // The program ends: the statement being read is given up and the loop ends.
            QuitFlag.store(1);
            throw VoskInterrupt{0};
        }
        if (RunWaitingJobs()) {
            // Work waits for the interpreter between two statements: the statement being
            // read is given up (what was left of the run went when the work was posted).
            if (runFinished_.load()) TidyUp();
            throw VoskInterrupt{0};
        }
        if (resetSeen_.exchange(0)) {
            // An error ended the run: the rest of the current line and of the range go.
            LastErrorAvailable.store(1);
            std::lock_guard lock(mutex_);
            runPending_.store(0);
            if (lineReady_.load()) line_.resize(read_);
        }
        if (lineReady_.load() && pendingScreen_.load()) StartPendingOutput();
        {
            std::unique_lock lock(mutex_);
            if (lineReady_.load()) {
                if (read_ < line_.size()) return static_cast<unsigned char>(line_[read_++]);
                lineReady_.store(0);
                runFinished_.store(1);
                return '\n';
            }
        }
        if (FetchNextLine()) continue;
        if (runFinished_.load()) {
            TidyUp();
            continue;
        }
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return woken_; });
        woken_ = false;
    }
}

std::int64_t LineFeeder::CurrentLine() const {
    std::lock_guard lock(mutex_);
    return currentLine_;
}

int KeyboardUnitReader(UNIT& unit, void* buffer, std::int64_t count) {
    auto* out = static_cast<char*>(buffer);
    for (std::int64_t i = 0; i < count; ++i) {
        const int c = TheLineFeeder().NextChar();
        if (c < 0) return 0;
        out[i] = static_cast<char>(c);
    }
    // Error messages name the window's line: the unit counts the lines of the run window.
    unit.linesRead = TheLineFeeder().CurrentLine();
    return 1;
}

int ScreenUnitWriter(int operation, void* handle, const char* text, std::int64_t length) {
    if (operation != kWriteLine) return 1;
    std::string line(text, static_cast<std::size_t>(length));
    line += '\n';
    const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
    int target = 0;
    {
        std::lock_guard lock(TextWindowsMutex());
        ETextDocument* w = id ? ETextDocument::Find(id) : TheTextWindowsState().screenWindow.load();
        if (!w) return 1;
        if (w->AppendOutput(line)) target = w->Id();
    }
    if (target) {
        plat::GuiCall([target] {
            if (ETextDocument* w = ETextDocument::Find(target)) w->FlushOutput(0);
        });
    }
    return 1;
}

void CreateUnitTable() {
    CreateStandardUnits();
    if (UNIT* screen = FindUnit("SCREEN", kFindOrCreate)) {
        screen->write = ScreenUnitWriter;
        screen->handle = nullptr;
    }
    if (UNIT* keyboard = FindUnit("KEYBOARD", kFindOrCreate)) {
        keyboard->read = KeyboardUnitReader;
        keyboard->readSome = nullptr;
    }
    ResolveUnits(false);
}

bool OpenUnitWindow(UNIT& unit, const char* title) {
    int id = 0;
    const std::string name = title ? title : "";
    if (!plat::GuiCall([&] {
            auto* w = new VoskTextDocument;
            w->unitWindow = 1;
            w->inputMode = 0;
            w->SetFileName(name);
            // Not a file: saving asks for one.
            w->untitled = 1;
            w->BringToFront();
            id = w->Id();
        }) ||
        id == 0)
        return false;
    unit.SetFileName("");
    unit.SetMode(kUnitWrite | kUnitConsole);
    ChangeUnit(&unit, &unit);
    unit.write = ScreenUnitWriter;
    unit.handle = reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
    unit.Open();
    return true;
}

void ClearMemory() {
    if (ReadyMode.load() == 1) RequestWorkspaceReset();
}

void EchoInputLine(const char* line) {
    const auto* typed = dynamic_cast<const UnitSource*>(CurrentSource());
    if (typed && IsKeyboard(typed->Unit())) {
        // The line is in the window that receives the output already.
        std::lock_guard lock(TextWindowsMutex());
        const TextWindowsState& roles = TheTextWindowsState();
        if (roles.screenWindow.load() && roles.screenWindow.load() == roles.runWindow.load()) return;
    }
    std::string text(line);
    text += '\n';
    OutputText(text.c_str());
}

bool RunSelectedLines(VoskTextDocument* window) {
    return TheLineFeeder().RunSelectedLines(window);
}

bool ShowLastError() {
    VoskTextDocument* w = TheTextWindowsState().runWindow.load();
    if (!w || !LastErrorAvailable.load()) return false;
    const std::int64_t line = TheLineFeeder().CurrentLine();
    if (line < 0 || line >= w->LineCount()) return false;
    w->BringToFront();
    w->SetCaret(w->Sci(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line)));
    w->Sci(QsciScintillaBase::SCI_SCROLLCARET);
    return true;
}
