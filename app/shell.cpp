#include "app/shell.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <span>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <QMdiSubWindow>
#include <climits>
#include <unistd.h>

#include "app/applmenu.h"
#include "app/batch.h"
#include "app/commandline.h"
#include "textwindows/editcmds.h"
#include "textwindows/findfiles.h"
#include "windows/fredbrowser.h"
#include "textwindows/funcwizard.h"
#include "app/procupdater.h"
#include "windows/reportimport.h"
#include "app/matrixwindows.h"
#include "app/serieswin.h"
#include "app/symbolswin.h"
#include "app/prefsdialog.h"
#include "wizards/createwizard.h"
#include "windows/datafiledoc.h"
#include "wizards/datawizard.h"
#include "windows/dbbrowsers.h"
#include "app/deditedit.h"
#include "app/interpreter.h"
#include "textwindows/keyboard.h"
#include "app/preferences.h"
#include "textwindows/printing.h"
#include "app/shell_appl.h"
#include "textwindows/textwin.h"
#include "app/usermenus.h"
#include "textwindows/varlookup.h"
#include "wizards/unitroot.h"
#include "wizards/cointwizard.h"
#include "app/userdialogs.h"
#include "wizards/regwizard.h"
#include "wizards/testwizard.h"
#include "wizards/bjwizard.h"
#include "wizards/forecastwizard.h"
#include "wizards/garchwizard.h"
#include "wizards/varwizard.h"
#include "wizards/statswizard.h"
#include "wizards/graphwizard.h"
#include "wizards/x11wizard.h"
#include "wizards/corrwizard.h"
#include "wizards/filterwizard.h"
#include "wizards/transformwizard.h"
#include "wizards/vcvwizard.h"
#include "wizards/eqwizard.h"
#include "wizards/esmoothwizard.h"
#include "wizards/grparmwizard.h"
#include "wizards/regmodelwizard.h"
#include "wizards/wizardinput.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/uicallbacks.h"
#include "core/units.h"
#include "eval/fn_objects.h"
#include "framework/printer.h"
#include "framework/progress.h"
#include "framework/filedialogs.h"
#include "windows/tsedit.h"
#include "graphics/output.h"
#include "language/execute.h"
#include "language/hooks.h"
#include "language/interp.h"
#include "language/textsource.h"
#include "language/workspace.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/qtext.h"
#include "sources/himemory/himemory.h"
#include "windows/graphwin.h"
#include "windows/reportwin.h"
#include "wizards/calendarwizard.h"

std::atomic<int> ReadyMode{1};

bool QuitApplication() {
    // In batch mode HALT ends the run as in a batch run of a file.
    if (ReadyMode.load() == 0) return true;
    auto* appl = static_cast<VoskAppl*>(EApplication::Instance());
    if (!appl) return true;
    // Every window closes first (each asking about its changes); one that refuses keeps
    // the program going.
    if (!appl->CloseDocuments(nullptr, false)) return false;
    plat::GuiCall([appl] { appl->Quit(); });
    return true;
}

namespace {

// A window's caption without the folders (which depend on where the program runs).
std::string CaptionWithoutFolders(const QWidget* w) {
    std::string caption = plat::FromQt(w->windowTitle());
    const auto slash = caption.rfind('/', caption.find('{'));
    if (slash != std::string::npos) caption.erase(0, slash + 1);
    return caption;
}

// For the tests that drive the windows with an X server's keys: whenever the keyboard
// focus moves, a window becomes active or a caption changes, the file named by
// VOSK_FOCUS_REPORT is replaced by where typed keys now go, so that a test waits for that
// instead of for a time:
//   window <caption of the window inside the frame that has the keys (without the folders
//          of its file), or of the dialog>
//   focus <class of the control with the focus, or none>
//   place <x> <y> <width> <height>  of the active window inside the frame, in the frame's
//          area (left out when none is active), so that a click finds its rows wherever
//          the window opened
class FocusReporter : public QObject {
public:
    FocusReporter(std::string path, QMdiArea* area) : QObject(qApp), path_(std::move(path)), area_(area) {}

    // Written once the events at hand are handled: a change comes while widgets are made
    // or taken apart (a dialog's focus leaves as it is deleted), when none may be read.
    void Later() {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            Write();
        });
    }

    void Write() const {
        const QWidget* now = QApplication::focusWidget();
        std::string window = "none";
        if (now) {
            const QWidget* within = now;
            while (within && !qobject_cast<const QMdiSubWindow*>(within) && !within->isWindow())
                within = within->parentWidget();
            window = within && !within->isWindow() ? CaptionWithoutFolders(within) : plat::FromQt(now->window()->windowTitle());
        } else if (const QWidget* top = QApplication::activeWindow()) {
            // No control has the focus: the keys go to the active window inside the frame.
            const QMdiSubWindow* active = area_ && top == area_->window() ? area_->activeSubWindow() : nullptr;
            window = active ? CaptionWithoutFolders(active) : plat::FromQt(top->windowTitle());
        }
        std::string text = "window " + window + "\nfocus " + (now ? now->metaObject()->className() : "none") + "\n";
        if (const QMdiSubWindow* active = area_ ? area_->activeSubWindow() : nullptr) {
            const QRect place = active->geometry();
            text += "place " + std::to_string(place.x()) + " " + std::to_string(place.y()) + " " +
                    std::to_string(place.width()) + " " + std::to_string(place.height()) + "\n";
        }
        // Replaced whole, so that a test never reads half a report.
        ReplaceFileContents(path_.c_str(), text.data(), text.size());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn || type == QEvent::WindowActivate || type == QEvent::WindowTitleChange) Later();
        else if ((type == QEvent::Move || type == QEvent::Resize) && qobject_cast<QMdiSubWindow*>(watched)) Later();
        return false;
    }

private:
    std::string path_;
    QPointer<QMdiArea> area_;
    bool pending_ = false;
};

void ReportFocusChanges(QMdiArea* area, const char* path) {
    auto* reporter = new FocusReporter(path, area);
    qApp->installEventFilter(reporter);
    QObject::connect(qApp, &QApplication::focusChanged, reporter, [reporter] { reporter->Later(); });
    QObject::connect(area, &QMdiArea::subWindowActivated, reporter, [reporter] { reporter->Later(); });
    reporter->Write();
}

// For the start-up test: once the frame is on the screen and has the keyboard (a control
// in it has the focus), what it shows is written to the file named by VOSK_START_REPORT
// and the program ends.
void ReportStartAndQuit(VoskAppl& appl, const char* path) {
    auto done = std::make_shared<bool>(false);
    auto write = [&appl, path] {
        if (FILE* f = std::fopen(path, "w")) {
            plat::FrameWindow* frame = appl.Frame();
            std::fprintf(f, "caption %s\n", frame->windowTitle().toUtf8().constData());
            std::fprintf(f, "visible %d\n", frame->isVisible() ? 1 : 0);
            for (QMenu* menu : frame->TopMenus()) std::fprintf(f, "menu %s\n", menu->title().toUtf8().constData());
            std::fprintf(f, "toolbar %d\n", frame->ToolBar()->isVisible() ? 1 : 0);
            std::fprintf(f, "status %d\n", frame->Status()->isVisible() ? 1 : 0);
            std::fprintf(f, "windows %d\n", static_cast<int>(frame->Mdi()->subWindowList().size()));
            for (QMdiSubWindow* w : frame->Mdi()->subWindowList())
                std::fprintf(f, "window %s%s\n", CaptionWithoutFolders(w).c_str(),
                             w == frame->Mdi()->activeSubWindow() ? " active" : "");
            // Where typed keys go: the editing component of the active window.
            const QWidget* focus = QApplication::focusWidget();
            const QMdiSubWindow* active = frame->Mdi()->activeSubWindow();
            std::fprintf(f, "focus %s\n",
                         focus && active && active->isAncestorOf(focus) ? focus->metaObject()->className() : "elsewhere");
            for (const int command : {Cmd::Open, Cmd::NewTextWindow, Cmd::Close, Cmd::Save, Cmd::Find, Cmd::ClearMemory})
                if (QAction* a = frame->Action(command))
                    std::fprintf(f, "item %d %s\n", command, a->isEnabled() ? "enabled" : "grey");
            std::fclose(f);
        }
        appl.Quit();
    };
    // The window inside the frame is active with the keyboard in it; the report is written
    // once the events that activation posted have been handled.
    auto ready = [&appl, done, write] {
        const QMdiSubWindow* active = appl.Frame()->Mdi()->activeSubWindow();
        const QWidget* focus = QApplication::focusWidget();
        if (*done || !active || !focus || !active->isAncestorOf(focus)) return;
        *done = true;
        QTimer::singleShot(0, qApp, write);
    };
    QObject::connect(qApp, &QApplication::focusChanged, qApp, ready);
    QTimer::singleShot(0, qApp, ready);
}

}  // namespace

namespace {

// What the interpreter needs before its thread starts, once: the engine, the units of the
// windows, the keyboard as its input, a fresh workspace (which also puts the PROC file on
// the input). The GUI thread does it while no interpreter thread exists.
void PrepareInterpreter() {
    static bool engineReady = false;
    if (!engineReady) {
        InitializeBatchEngine();
        MemInitialize();
        engineReady = true;
    }
    LanguageHooks& language = Language();
    language.quitApplication = QuitApplication;
    language.betweenStatements = RunInterpreterJobs;
    language.echoLine = EchoInputLine;
    language.openUnitWindow = OpenUnitWindow;
    // The global-variables window renews its rows after a declaration or a reset.
    language.documentNotice = NoteGlobalNamesChanged;
    RegisterInterpreterReset([] { NoteGlobalNamesChanged(0); });
    SetSelectedSeriesSource(SeriesWindowSelectedNumbers);
    // The wizards' series lists and boxes start from the rows selected in the Series window.
    SeriesWindowSelection = SeriesWindowSelectedSeries;
    MatrixWindows() = OpenMatrixWindows;
    InstallInstructionDialogs();
    RegisterInterpreterReset([] { TheLineFeeder().NoteReset(); });
    // An error closes the progress box; the break is polled with the break dialog.
    Hooks().progressReset = [] { UICallbacks().ProgressReset(); };
    RegisterInterpreterReset([] { UICallbacks().ProgressReset(); });
    Hooks().checkBreak = InterpreterCheckBreak;
    InstallUserMenuHooks();
    InstallDeditEditorHooks();
    CreateUnitTable();
    InstallPrinterUnit();
    ChangeUnit("INPUT", "KEYBOARD");
    ChangeUnit("OUTPUT", "SCREEN");
    ResolveUnits(true);
    UNIT* input = FindUnit("INPUT", kFindOrRaise);
    EExecute& stack = TheSourceStack();
    stack.Clear();
    if (input) stack.Push(std::make_unique<UnitSource>(*input), kSourceEcho);
    stack.SetBase(1);
    BatchMode.store(0);
    ResetWorkspace(0);
}

// An absolute path: a relative one is taken in the folder the program was started in.
std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

}  // namespace

VoskAppl::VoskAppl(int& argc, char** argv) : EApplication(argc, argv, ApplicationMenu()) {
    if (QAction* batch = Frame()->Action(Cmd::BatchMode)) batch->setCheckable(true);
    TheLineFeeder().Restart();
    RegisterTextWindowTips();
    InstallWizardTarget();
    // In batch mode, and with "One Graph Window Only", every graph goes to one window.
    InstallGraphWindows([] { return ReadyMode.load() != 1 || ThePreferences().oneGraph != 0; });
    InstallReportWindows();
    InstallReportImport();
    TheWindowsState().graphSaveKind.store(ThePreferences().graphFormat);
}

VoskAppl::~VoskAppl() {
    KillInterpreterThread();
    // The windows go with the application, without their closing: no role names them.
    std::lock_guard lock(TextWindowsMutex());
    for (auto* role : TheTextWindowsState().Roles())
        role->store(nullptr);
}

bool VoskAppl::IsQuitting() const {
    // A program file run in batch mode sets QuitFlag for its own end, not the windows'.
    return (QuitFlag.load() != 0 && !ProgramRunGoingOn()) || endPeriod_.load() != 0;
}

void VoskAppl::StartInterpreterThread() {
    // One thread for the life of the program: entering the message loop again (after a
    // batch period) finds it running.
    if (interpreter_.Running()) return;
    PrepareInterpreter();
    interpreter_.Start();
    interpreter_.Post(InterpreterThreadBody);
}

void VoskAppl::RunEngineJob(std::function<void()> job) {
    if (interpreter_.Running()) PostToInterpreter(std::move(job), false);
    else job();
}

void VoskAppl::KillInterpreterThread() {
    // A cooperative stop: the keyboard answers the end of input, a running instruction
    // stops at its next look at the break flag. Meanwhile its calls into the windows are
    // served; a thread that does not end within seconds goes with the process.
    const bool running = interpreter_.Running();
    TheLineFeeder().Stop();
    if (!running) return;
    QuitFlag.store(1);
    BreakFlag.store(1);
    if (plat::IsGuiThread()) {
        interpreter_.StopServing([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); },
                                 std::chrono::seconds(5));
    } else {
        interpreter_.Stop();
    }
    ClearInterpreterThread();
    BreakFlag.store(0);
}

namespace {

VoskAppl& Shell() { return *static_cast<VoskAppl*>(EApplication::Instance()); }

// What the enabling rules look at, now.
MenuState CurrentMenuState(VoskAppl& appl) {
    MenuState state;
    state.anyOpen = !appl.Documents().empty();
    // A wizard opens while there is an input window to write into and the interpreter
    // waits for typed lines (a wizard opens on the workspace and the last regression,
    // which a run changes).
    state.idle = TheTextWindowsState().inputWindow.load() != nullptr && InterpreterIdle();
    state.lookups = VariableLookupsOffered();
    state.functions = FunctionWizardOffered();
    // Close All Reports closes the report windows of instructions and the windows bound to
    // units by OPEN(WINDOW).
    for (EDocument* d : appl.Documents())
        if (auto* w = dynamic_cast<VoskTextDocument*>(d); (w && w->unitWindow) || dynamic_cast<VoskReport*>(d))
            state.unitWindows = true;
    return state;
}

// The program's command handlers that are more than a call.
void OpenChosenFile() { Shell().ChooseAndOpenFile(); }

void PageSetup() { ThePrinter().PageSetupOnce(1); }

void SwitchBatchMode() { Shell().SwitchMode(); }

void CloseAllGraphs() { Shell().Broadcast(1024, 0); }

void CloseAllReports() { Shell().Broadcast(1025, 0); }

void CreateNewView() {
    if (VoskTextDocument* shown = TheTextWindowsState().activeTextWindow.load()) {
        auto* view = new VoskTextDocument;
        view->ShareDocumentOf(*shown);
        view->BringToFront();
    }
}

void CreateScratchWindow() {
    auto* scratch = new VoskScratchDocument;
    scratch->InitNew();
    scratch->BringToFront();
}

void TogglePasteAndExecute() {
    PasteAndExecute.store(PasteAndExecute.load() ? 0 : 1);
    Shell().UpdateMenus();
}

constexpr CommandBinding kShellBindings[] = {
#define VOSK_COMMAND VOSK_COMMAND_BINDING
#include "framework/commands.def"
};

}  // namespace

std::span<const CommandBinding> ShellCommandBindings() {
    return kShellBindings;
}

void VoskAppl::SwitchMode() {
    // A program file still running in batch ends first; the workspace is cleared by the
    // interpreter, whose state it is.
    StopProgramRun();
    RequestWorkspaceReset();
    ReadyMode.store(ReadyMode.load() ? 0 : 1);
    endPeriod_.store(1);
    UpdateAllRunButtons();
}

bool VoskAppl::DoCommand(int command) {
    if (UserMenuPicked(command)) return true;
    if (command >= kRestoreReportCommand && command <= kRestoreReportCommand + 20) {
        RestoreReport(command - kRestoreReportCommand);
        return true;
    }
    // A command whose item is grey in this state (a wizard while lines run), asked for by
    // its key or the toolbar, does nothing.
    if (const CommandRow* row = FindCommand(command); row && !RuleAllows(row->rule, CurrentMenuState(*this)))
        return true;
    if (const CommandHandler handler = FindHandler(kShellBindings, command)) return handler(command);
    return EApplication::DoCommand(command);
}

bool VoskAppl::OpenFileByType(const std::string& name, int kind, bool activate) {
    TheWizardState().lastOpenedFilePath = name;
    if (kind == 201) return OpenGraphFileWindow(name, activate);
    if (kind == 101) return OpenDataFileWindow(name, activate);
    if (kind < 1 || kind > 5) return false;
    const std::string path = AbsolutePath(name);
    // In batch mode a program file runs as a whole, its output going to a file beside it,
    // on the interpreter thread.
    if (ReadyMode.load() != 1) {
        std::FILE* file = OpenFileMode(path.c_str(), 0);
        if (!file) {
            UICallbacks().Alert(("Can't Open " + name).c_str());
            return false;
        }
        CloseFile(file);
        PostProgramRun(path, ThePreferences().batch);
        if (activate) AddRecentFile(path, 2);
        return true;
    }
    VoskTextDocument* window = OpenTextFile(path);
    if (!window) return false;
    if (activate) {
        window->BringToFront();
        AddRecentFile(path, 2);
    }
    return true;
}

bool VoskAppl::OpenGraphFileWindow(const std::string& name, bool activate) {
    const std::string path = AbsolutePath(name);
    std::FILE* file = OpenFileMode(path.c_str(), kFileBinary);
    if (!file) {
        UICallbacks().Alert(("Can't Open " + name).c_str());
        return false;
    }
    // A file that is not a graph leaves no window.
    auto* window = new EGraphDoc;
    if (!OpenGraphFile(*window, file, path)) {
        window->Destroy();
        return false;
    }
    // Sized once shown: before, the window's parts have no sizes to measure from.
    if (activate) window->BringToFront();
    window->FitWindowToPicture();
    if (activate) AddRecentFile(path, 201);
    return true;
}

bool VoskAppl::OpenDataFileWindow(const std::string& name, bool activate) {
    const std::string path = AbsolutePath(name);
    std::FILE* file = OpenFileMode(path.c_str(), kFileBinary);
    if (!file) {
        UICallbacks().Alert(("Can't Open " + name).c_str());
        return false;
    }
    // A native data file in its window, which makes it the unit DATA.
    ChosenFilePath = path;
    auto* window = new VoskDataFileDocument;
    window->OpenOn(file, path, true);
    if (activate) {
        window->BringToFront();
        AddRecentFile(path, 101);
    }
    return true;
}

bool VoskAppl::ChooseAndOpenFile() {
    // Programs, texts, native data files and graphs; the table files a user keeps data in
    // open as a new data window holding their series.
    static constexpr int kKinds[] = {3, 4, 5, 2, 101, 201, 122, 125, 126, 0};
    std::FILE* file = nullptr;
    const int opened = GetFileName(file, nullptr, "File to Open", kKinds, 0, kFileUpdate);
    if (opened < 1) return false;
    const std::string path = ChosenFilePath;
    // Left at the type listed first, the file says what it is; a graph or a data file is
    // never opened as text, whatever type was picked.
    int kind = ChosenFileKind;
    if (kind == kKinds[0]) {
        if (const int held = FileKindOfFile(path)) kind = held;
    } else if (kind >= 1 && kind <= 5) {
        if (const int held = FileKindOfContents(path)) kind = held;
    }
    if (kind != 101 && kind != 201 && (kind < 1 || kind > 5)) {
        CloseFile(file);
        return OpenTableDataFile(path, kind);
    }
    if (kind < 1 || kind > 5 || ReadyMode.load() != 1) {
        // Graphs and data files open in their windows; in batch mode a program file runs.
        CloseFile(file);
        return OpenFileByType(path, kind, true);
    }
    auto* window = new VoskTextDocument;
    window->LoadFile(file, path);
    window->SetReadOnly(opened == 1 ? 1 : 0);
    window->BringToFront();
    AddRecentFile(path, 2);
    return true;
}

void VoskAppl::DropFiles(const std::vector<std::string>& files) {
    for (const std::string& dropped : files) {
        if (dropped.size() > 255) continue;
        std::string path;
        for (const char c : dropped)
            if (c != '"') path += c;
        ChosenFilePath = path;
        if (const auto slash = path.rfind('/'); slash != std::string::npos)
            if (EDocumentMaster* master = TheDocumentMaster()) master->SetCurrentDirectory(path.substr(0, slash + 1));
        // In batch mode each file runs as a program. Otherwise a program or a text opens as
        // text, a graph or a data file by what it holds.
        const int kind = ReadyMode.load() == 1 ? FileKindOfFile(path) : 2;
        if (kind == 101 || kind == 201) OpenFileByType(path, kind, true);
        else if (kind > 5) OpenTableDataFile(path, kind);
        else OpenFileByType(path, 2, true);
    }
}

bool VoskAppl::OpenTableDataFile(const std::string& path, int kind) {
    std::vector<DataEntry> series;
    if (!ImportSeriesFromPath(path, kind, series)) return false;
    VoskDataFileDocument* window = VoskDataFileDocument::MakeNew();
    window->AddSeries(series, "Data import");
    return true;
}

bool VoskAppl::OpenCommandLineFiles(const std::vector<std::string>& files) {
    bool opened = false, texts = false;
    for (const std::string& file : files) {
        const int kind = HasDataFileExtension(file) ? 101 : 2;
        const bool done = OpenFileByType(file, kind, false);
        opened = done || opened;
        texts = (done && kind == 2) || texts;
    }
    if (!opened) return false;
    // No empty input window besides the text windows (a data file's window takes no
    // typed lines).
    if (texts) newWindow = false;
    const auto documents = Documents();
    if (!documents.empty()) documents.front()->BringToFront();
    return true;
}

void VoskAppl::OpenStartupWindows() {
    const Preferences& prefs = ThePreferences();
    const bool stacked = TheTextWindowsState().stackedLayout.load() != 0;
    if (prefs.series) ShowSeriesWindow();
    if (prefs.newOutput) {
        auto* output = new VoskTextDocument;
        output->InitNew();
        output->MakeOutputWindow();
        if (plat::DocumentWindow* w = output->Window())
            plat::GuiCall([&] { w->PlaceInGrid(stacked ? 2 : 1, stacked ? 1 : 2, stacked ? 1 : 0, stacked ? 0 : 1); });
        output->BringToFront();
    }
    if (prefs.newWind && newWindow) {
        auto* input = new VoskTextDocument;
        input->InitNew();
        if (prefs.newOutput) {
            if (plat::DocumentWindow* w = input->Window())
                plat::GuiCall([&] { w->PlaceInGrid(stacked ? 2 : 1, stacked ? 1 : 2, 0, 0); });
        }
        input->BringToFront();
        UseForInput();
    }
    // Output written before the first run (the PROC file's) shows in the output window.
    SetRole(TheTextWindowsState().screenWindow, TheTextWindowsState().outputWindow.load());
}

void VoskAppl::About() {
    plat::MessageBox("Vosk " VOSK_VERSION "\nEconometrics and time-series statistics", "About Vosk", plat::kBoxOk);
}

namespace {

// Each item of the table as its rule has it in this pass; the submenus filled at run time
// open only when they hold an entry, and their entries follow the row's rule. "Paste AND
// Execute" shows its state by its check mark.
void ApplyCommandRules(VoskAppl& appl, MenuPass pass, const MenuState& state) {
    plat::FrameWindow* frame = appl.Frame();
    for (const CommandRow& row : CommandTable()) {
        const int enable = RuleState(row.rule, pass, state);
        if (row.popup) {
            QMenu* menu = frame->Popup(row.number);
            if (!menu) continue;
            if (enable >= 0)
                for (QAction* entry : menu->actions()) entry->setEnabled(enable != 0);
            menu->menuAction()->setEnabled(!menu->actions().isEmpty());
        } else if (QAction* a = frame->Action(row.number); a && enable >= 0) {
            a->setEnabled(enable != 0);
        }
    }
    if (QAction* a = frame->Action(Cmd::PasteAndExecute)) {
        a->setCheckable(true);
        a->setChecked(PasteAndExecute.load() != 0);
    }
}

}  // namespace

void VoskAppl::EnableDocumentMenus(int anyOpen) {
    plat::GuiCall([&] {
        MenuState state = CurrentMenuState(*this);
        state.anyOpen = anyOpen != 0;
        ApplyCommandRules(*this, MenuPass::Windows, state);
    });
}

void VoskAppl::UpdateApplicationMenus() {
    plat::GuiCall([&] { ApplyCommandRules(*this, MenuPass::ActiveWindow, CurrentMenuState(*this)); });
}

bool VoskAppl::OpenRecentFile(const std::string& path, std::int64_t kind) {
    return OpenFileByType(path, static_cast<int>(kind), true);
}

void VoskAppl::ReadRecentFiles() {
    std::vector<RecentSetting> files, dirs;
    ReadRecentLists(PreferenceStore(), files, dirs);
    for (size_t i = 0; i < files.size(); ++i) SetRecentFile(files[i].path, files[i].kind, static_cast<int>(i));
    for (size_t i = 0; i < dirs.size(); ++i) AddRecentDirectory(dirs[i].path, static_cast<int>(i));
    RecentFilesChanged();
    RecentDirectoriesChanged();
    ReadPrintSetup(PreferenceStore());
}

void VoskAppl::Shutdown() {
    std::vector<RecentSetting> files, dirs;
    for (const RecentEntry& e : RecentFiles()) files.push_back({e.path, e.kind});
    for (const RecentEntry& e : RecentDirectories()) dirs.push_back({e.path, 0});
    EndPrinterUnitDocument();
    SettingsStore& store = PreferenceStore();
    WriteRecentLists(store, files, dirs);
    WritePrintSetup(store);
    ThePreferences().graphFormat = static_cast<short>(TheWindowsState().graphSaveKind.load());
    WriteFormatSettings(store, ThePreferences());
    store.Save();
}

void VoskAppl::ModeLoop() {
    for (bool first = true;; first = false) {
        if (QAction* batch = Frame()->Action(Cmd::BatchMode)) batch->setChecked(ReadyMode.load() == 0);
        endPeriod_.store(0);
        // A ready period after a batch one starts with a cleared workspace and its windows.
        if (ReadyMode.load() == 1) {
            if (!first) RequestWorkspaceReset();
            OpenStartupWindows();
            UpdateMenuBar();
        }
        const int ended = Run();
        const bool switched = endPeriod_.exchange(0) != 0;
        QuitFlag.store(0);
        // The frame closed (Exit, HALT in ready mode, the close box), or HALT in batch mode.
        if (ended == 0 || !switched) return;
    }
}

int RunInteractive(int argc, char** argv) {
    VoskAppl appl(argc, argv);
    appl.SetUpFrame();
    appl.ReadRecentFiles();
    // The file dialogs open in the default directory.
    appl.SetCurrentDirectory(ThePreferences().path);
    ReadyMode.store(1);
    // Maximised: the whole screen also where no window manager maximises.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) appl.Frame()->setGeometry(screen->availableGeometry());
    appl.Frame()->showMaximized();
    appl.Frame()->activateWindow();
    // The area has its size before windows are placed in it.
    QCoreApplication::processEvents();
    std::vector<std::string> files;
    for (const CommandWord& word : SplitCommandLine(argc, argv)) {
        if (word.isSwitch) continue;
        std::string name = word.text;
        name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
        files.push_back(name);
    }
    appl.OpenCommandLineFiles(files);
    if (const char* report = std::getenv("VOSK_FOCUS_REPORT")) ReportFocusChanges(appl.Frame()->Mdi(), report);
    if (const char* report = std::getenv("VOSK_START_REPORT")) ReportStartAndQuit(appl, report);
    appl.ModeLoop();
    appl.Shutdown();
    return 0;
}
