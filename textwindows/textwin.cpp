/*
 * Gives text windows their toolbar, popup menu, run keys and commands, and hands the input and
 * output roles from window to window. The roles are pointers in the shared TextWindowsState;
 * SetRole() and the two OnClose() methods write them under TextWindowsMutex(). A button or key
 * arrives in DoWindowCommand() or HandleRunKey(), which start or stop a run, switch readyLocal or
 * call the role and layout functions. Code that moves a role has to store the pointer first and
 * call ShowRoles() second, since the caption is worked out from the stored roles.
 */
#include "textwindows/textwin.h"

#include <algorithm>
#include <unistd.h>

#include "textwindows/funcwizard.h"
#include "app/interpreter.h"
#include "textwindows/keyboard.h"
#include "app/preferences.h"
#include "app/shell.h"
#include "textwindows/varlookup.h"
#include "core/files.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "language/interp.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"

namespace {

// The buttons of a text window, with the commands 1 to 16 (0 separates).
const ToolbarTable& TextButtons() {
    static const ToolbarTable table = [] {
        ToolbarTable t;
        const std::pair<std::uint16_t, std::int32_t> rows[] = {
            {111, 1}, {121, 2}, {131, 3}, {0, 0},     {103, 4},   {104, 5},  {105, 6},   {102, 7},
            {0, 0},   {3007, 16}, {0, 0}, {3004, 11}, {3005, 12}, {3008, 13}, {3009, 14}, {0, 0},
            {151, 8}, {3003, 9},  {3001, 10}, {0, 0}, {3006, 15}};
        for (const auto& [bitmap, command] : rows) {
            ToolbarButton b;
            b.bitmap = bitmap;
            b.command = command;
            // These two buttons have a second picture for their other state: 161 when command 9
            // would stop a run, 3002 when command 10 would go back to ready mode. SetButton()
            // selects it with kButtonAlternate.
            if (command == 9) b.altBitmap = 161;
            if (command == 10) b.altBitmap = 3002;
            t.push_back(b);
        }
        ToolbarButton end;
        end.command = -1;
        t.push_back(end);
        return t;
    }();
    return table;
}

bool IsInput(const VoskTextDocument* w) {
    return w && TheTextWindowsState().inputWindow.load() == w;
}

bool IsOutput(const VoskTextDocument* w) {
    return w && TheTextWindowsState().outputWindow.load() == w;
}

// Puts a window in its half of the frame; the arguments are rows, columns, row and column. The
// second window gets (2, 1, 1, 0) when stacked and (1, 2, 0, 1) side by side. stackedLayout is
// read here, so it has to be stored before the call.
void Place(VoskTextDocument* w, bool first) {
    plat::DocumentWindow* window = w ? w->Window() : nullptr;
    if (!window) return;
    const bool stacked = TheTextWindowsState().stackedLayout.load() != 0;
    plat::GuiCall([&] {
        window->PlaceInGrid(stacked ? 2 : 1, stacked ? 1 : 2, stacked && !first ? 1 : 0, !stacked && !first ? 1 : 0);
    });
}

void Arrange(bool stacked) {
    if (ReadyMode.load() != 1) return;
    VoskTextDocument* input = TheTextWindowsState().inputWindow.load();
    if (!input) {
        input = TheTextWindowsState().activeTextWindow.load();
        if (!input) return;
        SetRole(TheTextWindowsState().inputWindow, input);
    }
    VoskTextDocument* output = TheTextWindowsState().outputWindow.load();
    // One window cannot fill both halves, so a window holding both roles keeps the input and a new
    // one takes over the output.
    if (!output || output == input) {
        output = new VoskTextDocument;
        output->InitNew();
        SetRole(TheTextWindowsState().outputWindow, output);
    }
    input->inputMode = TheTextWindowsState().readyLocal.load() == 1 ? 2 : 1;
    output->inputMode = 0;
    input->ShowRoles();
    output->ShowRoles();
    TheTextWindowsState().stackedLayout.store(stacked ? 1 : 0);
    Place(input, true);
    Place(output, false);
    output->BringToFront();
    input->BringToFront();
}

}  // namespace

// Takes the lock itself for a single store. VoskTextDocument::OnClose() changes several roles in
// one locked step and therefore stores them directly.
void SetRole(std::atomic<VoskTextDocument*>& role, VoskTextDocument* window) {
    std::lock_guard lock(TextWindowsMutex());
    role.store(window);
}

// The tips go by picture, not by command, so command 9 reads "Execute Instructions" with picture
// 3003 and "Stop" with 161.
void RegisterTextWindowTips() {
    const std::pair<std::uint16_t, const char*> tips[] = {
        {111, "Open"},
        {121, "Save"},
        {131, "Print"},
        {103, "Cut"},
        {104, "Copy"},
        {105, "Paste"},
        {102, "Find"},
        {151, "Select All"},
        {161, "Stop"},
        {3001, "Switch to Local Edit Mode"},
        {3002, "Switch to Ready Mode"},
        {3003, "Execute Instructions"},
        {3004, "Use for Input"},
        {3005, "Use for Output"},
        {3006, "Clear Memory"},
        {3007, "Paste Function"},
        {3008, "Split I/O Windows"},
        {3009, "Split I/O Windows"},
    };
    for (const auto& [bitmap, tip] : tips) RegisterToolbarTip(bitmap, tip);
}

// The window gets its own copy of the table, because SetButton() changes the state and synced
// fields per window.
VoskTextDocument::VoskTextDocument() : buttons_(TextButtons()) {}

const int* VoskTextDocument::FileTypes() {
    static constexpr int kTypes[] = {3, 4, 5, 2, 0};
    return kTypes;
}

int VoskTextDocument::ContextMenu(std::int64_t point) {
    plat::DocumentWindow* window = Window();
    EApplication* app = EApplication::Instance();
    if (!window || !app) return 0;
    const bool selection = HasSelection();
    const bool marker = HasMarker();
    const std::vector<plat::PopupItem> items = {
        {Cmd::SelectAll, "Select All"},
        {Cmd::SelectToTop, "Select to Top"},
        {},
        {Cmd::Cut, "Cut", selection},
        {Cmd::Copy, "Copy", selection},
        {Cmd::Paste, "Paste", CanPasteText()},
        {Cmd::Delete, "Delete", selection},
        {Cmd::Find, "Find"},
        {Cmd::SaveAs, "Save to File..."},
        {},
        {Cmd::SetMarker, "Set Marker"},
        {Cmd::GotoMarker, "Goto Marker", marker},
        {Cmd::SelectToMarker, "Select to Marker", marker},
        {},
        {Cmd::StandardFunctions, "Insert Function", FunctionWizardOffered()},
        {Cmd::StandardVariables, "Insert Standard Variable", VariableLookupsOffered()},
        {Cmd::UserVariables, "Insert User Variable", VariableLookupsOffered()},
        {},
        {Cmd::FormatComments, "Format Comments"},
        {Cmd::IndentLines, "Indent Lines"},
        {Cmd::UnindentLines, "Unindent Lines"}};
    int chosen = 0;
    // The choice comes back through a reference and is read on the next line, so this counts on
    // GuiCall() returning after the lambda has run.
    plat::GuiCall([&] { chosen = window->PopupMenu(items, plat::PointX(point), plat::PointY(point)); });
    if (chosen > 0 && app->Frame() && app->Frame()->onCommand) app->Frame()->onCommand(chosen);
    return 1;
}

// Reads the shared roles, not inputMode, so it must follow a role change. A window with neither
// role gets an empty suffix.
void VoskTextDocument::ShowRoles() {
    const bool input = IsInput(this), output = IsOutput(this);
    SetTitleSuffix(input && output ? "io" : input ? "i" : output ? "o" : "");
}

// Compares before writing, so an unchanged button is not marked for another update. A changed one
// loses its synced mark, and toolbarDirty is raised to at least 2 without lowering a higher value.
void VoskTextDocument::SetButton(int command, bool enabled, bool alternate) {
    for (ToolbarButton& b : buttons_) {
        if (b.command != command) continue;
        std::int32_t state = (enabled ? kButtonEnabled : 0) | (alternate ? kButtonAlternate : 0);
        if (state != b.state) {
            b.state = state;
            b.synced = 0;
            toolbarDirty = std::max(toolbarDirty, 2);
        }
    }
}

// Sets the buttons from a state the caller passes, where UpdateRunButtons() works it out from the
// line feeder. kRunRunning leaves command 9 on with its stop picture and turns 10, 15 and 16 off;
// kRunWaiting turns 9 off as well.
void VoskTextDocument::ShowRunState(int state) {
    runState = state;
    SetButton(9, state != kRunWaiting, state != kRunReady);
    SetButton(10, state == kRunReady, inputMode != 2);
    SetButton(15, state == kRunReady, false);
    SetButton(16, state == kRunReady && ReadyMode.load() == 1 && TheTextWindowsState().inputWindow.load() != nullptr, false);
}

void UpdateAllRunButtons() {
    EApplication* app = EApplication::Instance();
    if (!app) return;
    for (EDocument* d : app->Documents())
        if (auto* w = dynamic_cast<VoskTextDocument*>(d)) w->UpdateRunButtons();
    app->UpdateMenus();
}

void VoskTextDocument::UpdateRunButtons() {
    const bool running = TheLineFeeder().Running();
    // In batch mode typed lines do not run; a program file running there is stopped here.
    const bool ready = ReadyMode.load() == 1;
    const bool programRun = !ready && ProgramRunGoingOn();
    SetButton(10, ready && inputMode != 0 && !running, inputMode != 2);
    // Command 9 serves as both run and stop. With lines running in ready mode it is on and shows
    // the stop picture; in batch mode it is on just while a program run is going on.
    SetButton(9, (ready && inputMode == 2 && runState != kRunWaiting) || programRun, running || programRun);
    SetButton(15, ready && !running && inputMode == 2 && runState != kRunWaiting, false);
    for (const int roleOrLayout : {11, 12, 13, 14}) SetButton(roleOrLayout, ready, false);
    // Printing is not there yet; the function wizard pastes into the input window.
    SetButton(3, false, false);
    SetButton(16, FunctionWizardOffered(), false);
    toolbarDirty = std::max(toolbarDirty, 2);
}

int VoskTextDocument::HandleRunKey(int key, int isKeyDown) {
    if (key == plat::kKeyReturn) {
        // Returning 0 leaves Enter to the editor: in batch mode, in local mode, or while
        // GuiWaitCount is above zero.
        if (ReadyMode.load() != 1 || TheTextWindowsState().readyLocal.load() != 1 || GuiWaitCount.load() > 0) return 0;
        if (!IsInput(this) && !runsLocally) return 0;
        // The key goes down and is swallowed; its character runs the lines.
        if (!isKeyDown) RunSelectedLines(this);
        return 1;
    }
    if (key == 12 && !isKeyDown) {
        // In other windows the key is taken without effect, so Ctrl+L does not go on to the text.
        if (!IsInput(this) && !runsLocally) return 1;
        // Both values move together: readyLocal 1 becomes 0 with inputMode 1, and 0 becomes 1 with
        // inputMode 2.
        TheTextWindowsState().readyLocal.store(TheTextWindowsState().readyLocal.load() ? 0 : 1);
        inputMode = TheTextWindowsState().readyLocal.load() + 1;
        UpdateRunButtons();
        if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
        return 1;
    }
    return 0;
}

int VoskTextDocument::DoWindowCommand(int command) {
    switch (command) {
        case 1: NewTextWindow(); return 1;
        // While something runs this asks for a break. Otherwise it acts as the second half of an
        // Enter key, since HandleRunKey() runs the lines when isKeyDown is 0.
        case 9:
            if (TheLineFeeder().Running() || ProgramRunGoingOn()) HandleBreakRequest();
            else HandleRunKey(plat::kKeyReturn, 0);
            return 1;
        case 10:
            TheTextWindowsState().readyLocal.store(TheTextWindowsState().readyLocal.load() ? 0 : 1);
            inputMode = TheTextWindowsState().readyLocal.load() + 1;
            UpdateRunButtons();
            if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
            return 1;
        case 11: UseForInput(); return 1;
        case 12: UseForOutput(); return 1;
        case 13: ArrangeStacked(); return 1;
        case 14: ArrangeSideBySide(); return 1;
        case 15: ClearMemory(); return 1;
        case 16:
            if (FunctionWizardOffered()) RunFunctionPickDialog();
            return 1;
        default: return 0;
    }
}

// A window clears the role just when it still holds it. Another window may have become active
// first, and its entry must not be wiped.
void VoskTextDocument::SetActiveText(int flag) {
    if (flag) SetRole(TheTextWindowsState().activeTextWindow, this);
    else if (TheTextWindowsState().activeTextWindow.load() == this) SetRole(TheTextWindowsState().activeTextWindow, nullptr);
}

void VoskTextDocument::OnMessage(int message, std::int64_t argument) {
    if (message == 514) FlushOutput(argument != 0 ? 1 : 0);
    if (message == 1029 && argument == static_cast<std::int64_t>(Id())) TheTextWindowsState().windowToReactivate.store(this);
    // Returns without going on to the base class, so this method does nothing more with the window
    // after Close().
    if (message == 1025 && unitWindow) {
        Close();
        return;
    }
    ETextDocument::OnMessage(message, argument);
}

void VoskTextDocument::OnOpen() {
    if (!TheTextWindowsState().inputWindow.load() && ReadyMode.load() == 1) {
        SetRole(TheTextWindowsState().inputWindow, this);
        inputMode = TheTextWindowsState().readyLocal.load() == 1 ? 2 : 1;
        // With an output window already there, the new input window goes to the first cell of the
        // current layout; the output window is not moved.
        if (TheTextWindowsState().outputWindow.load()) {
            const bool stacked = TheTextWindowsState().stackedLayout.load() != 0;
            plat::DocumentWindow* w = Window();
            if (w) plat::GuiCall([&] { w->PlaceInGrid(stacked ? 2 : 1, stacked ? 1 : 2, 0, 0); });
        }
    }
    if (!TheTextWindowsState().outputWindow.load() && ReadyMode.load() == 1) SetRole(TheTextWindowsState().outputWindow, this);
    if (IsInput(this)) ShowRoles();
    else inputMode = 0;
    const auto slash = filePath.rfind('/');
    if (slash == std::string::npos) return;
    // The slash is kept: "/data/run.txt" gives "/data/".
    const std::string directory = filePath.substr(0, slash + 1);
    if (IsInput(this)) {
        // The folder of the program in the input window is where its relative file names
        // are taken, as in a batch run of it (set by the interpreter, whose state it is).
        ThePreferences().path = directory;
        if (EDocumentMaster* master = TheDocumentMaster()) master->SetCurrentDirectory(directory);
        // The folder is captured by value, because the posted task can run after this method and
        // its string are gone.
        PostToInterpreter(
            [folder = directory] {
                SetCurrentDataDirectory(folder.c_str());
                SetDefaultDirectory(folder.c_str());
            },
            false);
    }
    if (EDocumentMaster* master = TheDocumentMaster()) master->AddRecentDirectory(directory, -1);
}

// Both roles are settled before ShowRoles() reads them. If this was the input window, that role is
// left empty, not handed on.
void VoskTextDocument::MakeOutputWindow() {
    inputMode = 0;
    SetRole(TheTextWindowsState().outputWindow, this);
    if (IsInput(this)) SetRole(TheTextWindowsState().inputWindow, nullptr);
    ShowRoles();
    toolbarDirty = 2;
}

// Takes the window out of its roles in one locked step, so a reader holding the same lock does not
// meet half the change. The workspace reset and the new caption come after the lock is released.
void VoskTextDocument::OnClose() {
    bool wasInput = false;
    VoskTextDocument* heir = nullptr;
    {
        std::lock_guard lock(TextWindowsMutex());
        TextWindowsState& s = TheTextWindowsState();
        for (auto* role : {&s.runWindow, &s.screenWindow, &s.activeTextWindow, &s.windowToReactivate})
            if (role->load() == this) role->store(nullptr);
        wasInput = s.inputWindow.load() == this;
        if (wasInput) s.inputWindow.store(nullptr);
        // The input role has been cleared by now, so a window that held both leaves heir null and
        // the output role empty. Otherwise the input window inherits the output.
        if (s.outputWindow.load() == this) {
            heir = s.inputWindow.load();
            s.outputWindow.store(heir);
        }
    }
    // Closing the input window ends the work done in it.
    if (wasInput) RequestWorkspaceReset();
    if (heir) heir->ShowRoles();
}

// Hands the run and screen roles back to the regular input and output windows. The sweep over the
// six roles comes last, so it also clears a pointer to this window that the fallback may have just
// copied in.
void VoskScratchDocument::OnClose() {
    std::lock_guard lock(TextWindowsMutex());
    TextWindowsState& s = TheTextWindowsState();
    if (s.runWindow.load() == this) s.runWindow.store(s.inputWindow.load());
    if (s.screenWindow.load() == this) s.screenWindow.store(s.outputWindow.load());
    for (auto* role : s.Roles())
        if (role->load() == this) role->store(nullptr);
}

void VoskTextDocument::UpdateApplicationMenus() {
    EApplication* app = EApplication::Instance();
    if (!app) return;
    app->UpdateApplicationMenus();
    // The roles change only in ready mode.
    const int ready = ReadyMode.load() == 1 ? 1 : 0;
    app->SetMenuItem(Cmd::UseForInput, ready, nullptr, -1);
    app->SetMenuItem(Cmd::UseForOutput, ready, nullptr, -1);
    // A second view of the active text.
    app->SetMenuItem(Cmd::NewView, 1, nullptr, -1);
    app->SetMenuItem(Cmd::ClearMemory, ready && !TheLineFeeder().Running() ? 1 : 0, nullptr, -1);
    app->SetMenuItem(Cmd::ShowLastError, LastErrorAvailable.load() && TheTextWindowsState().runWindow.load() ? 1 : 0, nullptr, -1);
    // The line commands rewrite the selected lines; the marker commands need a marked line.
    const bool selection = HasSelection();
    for (const int command : kLineCommands) app->SetMenuItem(command, selection ? 1 : 0, nullptr, -1);
    app->SetMenuItem(Cmd::SetMarker, 1, nullptr, -1);
    const bool marker = HasMarker();
    app->SetMenuItem(Cmd::GotoMarker, marker ? 1 : 0, nullptr, -1);
    app->SetMenuItem(Cmd::SelectToMarker, marker ? 1 : 0, nullptr, -1);
}

int VoskTextDocument::IsBusy() {
    return TheLineFeeder().Running() && TheTextWindowsState().runWindow.load() == this ? 1 : 0;
}

void UseForInput() {
    VoskTextDocument* w = TheTextWindowsState().activeTextWindow.load();
    if (ReadyMode.load() != 1 || !w || IsInput(w)) return;
    if (VoskTextDocument* previous = TheTextWindowsState().inputWindow.load()) {
        previous->inputMode = 0;
        // The role is emptied before the previous window redraws its caption, or ShowRoles() would
        // still show its "i".
        SetRole(TheTextWindowsState().inputWindow, nullptr);
        previous->ShowRoles();
        previous->UpdateRunButtons();
    }
    SetRole(TheTextWindowsState().inputWindow, w);
    w->inputMode = TheTextWindowsState().readyLocal.load() == 1 ? 2 : 1;
    w->UpdateRunButtons();
    // Done before ShowRoles(), so a window that takes both roles shows "io" at once.
    if (!TheTextWindowsState().outputWindow.load()) SetRole(TheTextWindowsState().outputWindow, w);
    w->ShowRoles();
}

// Leaves inputMode alone, since the output role does not decide whether a window runs lines.
// Captions are redone after the role has moved.
void UseForOutput() {
    VoskTextDocument* w = TheTextWindowsState().activeTextWindow.load();
    if (ReadyMode.load() != 1 || !w || IsOutput(w)) return;
    VoskTextDocument* previous = TheTextWindowsState().outputWindow.load();
    SetRole(TheTextWindowsState().outputWindow, w);
    if (previous) previous->ShowRoles();
    w->ShowRoles();
}

void ArrangeStacked() {
    Arrange(true);
}

void ArrangeSideBySide() {
    Arrange(false);
}

// InitNew() is tried once the window exists; if either step fails, the document is disposed of
// with DeleteSelf().
VoskTextDocument* NewTextWindow() {
    auto* w = new VoskTextDocument;
    if (!w->Window() || !w->InitNew()) {
        w->DeleteSelf();
        return nullptr;
    }
    w->BringToFront();
    return w;
}

VoskTextDocument* OpenTextFile(const std::string& path) {
    // The file is opened before a document is made, so a failure needs an alert but no clean-up.
    std::FILE* file = OpenFileMode(path.c_str(), 0);
    if (!file) {
        UICallbacks().Alert(("Can't Open " + path).c_str());
        return nullptr;
    }
    auto* w = new VoskTextDocument;
    w->LoadFile(file, path);
    // A file this user may not change is never written from its window.
    if (access(path.c_str(), W_OK) != 0) w->SetReadOnly(1);
    return w;
}
