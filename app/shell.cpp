#include "app/shell.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <cstdlib>

#include "app/applmenu.h"
#include "app/batch.h"
#include "app/shell_appl.h"
#include "core/hooks.h"
#include "language/interp.h"
#include "language/workspace.h"
#include "platform/gui/messagebox.h"

std::atomic<int> ReadyMode{1};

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
    // A cooperative stop: the thread ends after the job it is running.
    interpreter_.Stop();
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
    ReadyMode.store(1);
    // Maximised: the whole screen also where no window manager maximises.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) appl.Frame()->setGeometry(screen->availableGeometry());
    appl.Frame()->showMaximized();
    if (const char* report = std::getenv("VOSK_START_REPORT")) ReportStartAndQuit(appl, report);
    appl.ModeLoop();
    appl.Shutdown();
    return 0;
}
