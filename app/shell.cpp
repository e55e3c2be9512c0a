#include "app/shell.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <cstdlib>

#include "app/applmenu.h"
#include "app/batch.h"
#include "app/preferences.h"
#include "app/shell_appl.h"
#include "core/hooks.h"
#include "language/hooks.h"
#include "language/interp.h"
#include "language/workspace.h"
#include "platform/gui/messagebox.h"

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

constexpr int kBatchModeCommand = 10110;

// For the start-up test: once the frame is on the screen, what it shows is written to the
// file named by VOSK_START_REPORT and the program ends.
void ReportStartAndQuit(VoskAppl& appl, const char* path) {
    QTimer::singleShot(500, [&appl, path] {
        if (FILE* f = std::fopen(path, "w")) {
            plat::FrameWindow* frame = appl.Frame();
            std::fprintf(f, "caption %s\n", frame->windowTitle().toUtf8().constData());
            std::fprintf(f, "visible %d\n", frame->isVisible() ? 1 : 0);
            for (QMenu* menu : frame->TopMenus()) std::fprintf(f, "menu %s\n", menu->title().toUtf8().constData());
            std::fprintf(f, "toolbar %d\n", frame->ToolBar()->isVisible() ? 1 : 0);
            std::fprintf(f, "status %d\n", frame->Status()->isVisible() ? 1 : 0);
            std::fprintf(f, "windows %d\n", static_cast<int>(frame->Mdi()->subWindowList().size()));
            for (const int command : {10002, 10004, 10005, 10006, 10031, 10105})
                if (QAction* a = frame->Action(command))
                    std::fprintf(f, "item %d %s\n", command, a->isEnabled() ? "enabled" : "grey");
            std::fclose(f);
        }
        appl.Quit();
    });
}

}  // namespace

VoskAppl::VoskAppl(int& argc, char** argv) : EApplication(argc, argv, ApplicationMenu()) {
    if (QAction* batch = Frame()->Action(kBatchModeCommand)) batch->setCheckable(true);
}

VoskAppl::~VoskAppl() {
    KillInterpreterThread();
}

bool VoskAppl::IsQuitting() const {
    return QuitFlag.load() != 0;
}

void VoskAppl::StartInterpreterThread() {
    // One thread for the life of the program: entering the message loop again (after a
    // batch period) finds it running.
    if (interpreter_.Running()) return;
    interpreter_.Start();
    interpreter_.Post([] { SetInterpreterThread(); });
}

void VoskAppl::KillInterpreterThread() {
    // A cooperative stop: the interpreter ends at its next look at QuitFlag, the thread
    // after its job. Meanwhile its calls into the windows are served; one that does not
    // end within seconds goes with the process.
    QuitFlag.store(1);
    if (plat::IsGuiThread()) {
        interpreter_.StopServing([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); },
                                 std::chrono::seconds(5));
    } else {
        interpreter_.Stop();
    }
    ClearInterpreterThread();
}

bool VoskAppl::DoCommand(int command) {
    if (command == kBatchModeCommand) {
        ResetWorkspace(0);
        ReadyMode.store(ReadyMode.load() ? 0 : 1);
        QuitFlag.store(1);
        return true;
    }
    return EApplication::DoCommand(command);
}

void VoskAppl::About() {
    plat::MessageBox("Vosk " VOSK_VERSION "\nEconometrics and time-series statistics", "About Vosk", plat::kBoxOk);
}

namespace {

void EnableItems(plat::FrameWindow* frame, std::initializer_list<int> commands, bool enable) {
    for (const int c : commands)
        if (QAction* a = frame->Action(c)) a->setEnabled(enable);
}

void EnableRange(plat::FrameWindow* frame, int first, int last, bool enable) {
    for (int c = first; c <= last; ++c)
        if (QAction* a = frame->Action(c)) a->setEnabled(enable);
}

}  // namespace

void VoskAppl::EnableDocumentMenus(int anyOpen) {
    plat::FrameWindow* frame = Frame();
    plat::GuiCall([&] {
        for (const int menuOf : {10023, 10063, 10041, 10401, 10501, 10601}) frame->EnableSubmenuItems(menuOf, anyOpen != 0);
        EnableItems(frame, {10012, 10004, 10002, 10102, 10414, 10415, 10416}, true);
        // The file and search items that need a document, greyed without one and given
        // back when one opens (Clear Memory follows the input window instead).
        EnableItems(frame, {10005, 10006, 10007, 10010, 10008, 10009, 10031, 10033}, anyOpen != 0);
        if (!anyOpen) EnableItems(frame, {10105}, false);
    });
}

void VoskAppl::UpdateApplicationMenus() {
    plat::FrameWindow* frame = Frame();
    plat::GuiCall([&] {
        EnableItems(frame, {10699, 10698}, true);
        EnableRange(frame, 10201, 10207, false);
        EnableItems(frame, {10701, 10702, 10703, 10105}, false);
        // The wizards write into an input window: there is none to take their text.
        EnableItems(frame, {10303, 10302, 10304, 10704}, false);
        EnableRange(frame, 10401, 10413, false);
        EnableRange(frame, 10501, 10510, false);
        EnableRange(frame, 10601, 10611, false);
        EnableItems(frame, {10414, 10415, 10416}, true);
    });
}

bool VoskAppl::OpenRecentFile(const std::string&, std::int64_t) {
    // No window opens files yet.
    return false;
}

void VoskAppl::ReadRecentFiles() {
    std::vector<RecentSetting> files, dirs;
    ReadRecentLists(PreferenceStore(), files, dirs);
    for (size_t i = 0; i < files.size(); ++i) SetRecentFile(files[i].path, files[i].kind, static_cast<int>(i));
    for (size_t i = 0; i < dirs.size(); ++i) AddRecentDirectory(dirs[i].path, static_cast<int>(i));
    RecentFilesChanged();
    RecentDirectoriesChanged();
}

void VoskAppl::Shutdown() {
    std::vector<RecentSetting> files, dirs;
    for (const RecentEntry& e : RecentFiles()) files.push_back({e.path, e.kind});
    for (const RecentEntry& e : RecentDirectories()) dirs.push_back({e.path, 0});
    SettingsStore& store = PreferenceStore();
    WriteRecentLists(store, files, dirs);
    WriteFormatSettings(store, ThePreferences());
    store.Save();
}

void VoskAppl::ModeLoop() {
    for (;;) {
        if (QAction* batch = Frame()->Action(kBatchModeCommand)) batch->setChecked(ReadyMode.load() == 0);
        QuitFlag.store(0);
        const int ended = Run();
        QuitFlag.store(0);
        // 0: the frame was closed (Exit, HALT, the close box). 1: the mode was switched.
        if (ended == 0) return;
    }
}

int RunInteractive(int argc, char** argv) {
    InitializeBatchEngine();
    VoskAppl appl(argc, argv);
    appl.SetUpFrame();
    appl.ReadRecentFiles();
    Language().quitApplication = QuitApplication;
    ReadyMode.store(1);
    // Maximised: the whole screen also where no window manager maximises.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) appl.Frame()->setGeometry(screen->availableGeometry());
    appl.Frame()->showMaximized();
    if (const char* report = std::getenv("VOSK_START_REPORT")) ReportStartAndQuit(appl, report);
    appl.ModeLoop();
    appl.Shutdown();
    return 0;
}
