/*
 * Joins the Qt application, the frame window and the documents. The constructor hooks the frame's
 * callbacks to this object: a command goes to DoCommand, which tries the framework's table first
 * and then DoDocumentCommand, where the recent lists and the active document have their turn. A
 * handled command is followed by a menu refresh. The table's handlers are free functions and reach
 * the object through Instance. Run ends when the frame closes, when Quit is called or when its
 * timer sees IsQuitting.
 */
#include "framework/application.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

#include "core/errors.h"
#include "core/messages_15xx.h"
#include "framework/commands.h"
#include "framework/uicallbacks.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/qtext.h"

namespace {

// Set at the end of the constructor and cleared by the destructor; the command handlers below
// depend on it.
EApplication* theApplication = nullptr;

}  // namespace

ScreenPoint CentredDialogPosition(int screenWidth, int screenHeight, int dialogWidth, int dialogHeight) {
    ScreenPoint p;
    // The 4 turns rounding down into rounding to the nearest multiple of 8. Division truncates
    // towards zero, hence the 7 taken off a negative x: screen 800 and dialog 810 give -1, then
    // -8.
    const int x = (screenWidth - dialogWidth) / 2 + 4;
    p.x = (x >= 0 ? x / 8 : (x - 7) / 8) * 8;  // rounded down to a multiple of 8
    // Puts the dialog's middle at 40% of the screen height: 768 and 300 give 157. A dialog too
    // tall for that comes out negative, and the added tenth centres it: 768 and 700 give -42, then
    // 34. One taller than the screen can stay negative.
    p.y = (4 * screenHeight - 5 * dialogHeight) / 10;
    if (p.y < 0) p.y += screenHeight / 10;
    return p;
}

ButtonSize ToolbarButtonSize(int screenWidth, int screenHeight) {
    if (screenWidth > 640 || screenHeight > 480) return {30, 24};
    return {28, 22};
}

EApplication::EApplication(int& argc, char** argv, const std::vector<plat::MenuLine>& menu) {
    // An existing Qt application is used but not owned; qt_ then stays null.
    if (!QCoreApplication::instance()) qt_ = std::make_unique<QApplication>(argc, argv);
    // Closing windows must not end the loop by itself: a close can be refused, and the exit code
    // is chosen in onClose, Quit and Run.
    QApplication::setQuitOnLastWindowClosed(false);
    plat::StartGuiCalls();
    int screenWidth = 1024, screenHeight = 768;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        screenWidth = screen->geometry().width();
        screenHeight = screen->geometry().height();
    }
    const ButtonSize button = ToolbarButtonSize(screenWidth, screenHeight);
    frame_ = std::make_unique<plat::FrameWindow>(kProductTitle, menu, button.width, button.height);
    frame_->SetWindowListMenu("&Window");
    frame_->onCommand = [this](int command) {
        const bool handled = DoCommand(command);
        if (handled) UpdateMenus();
        return handled;
    };
    frame_->onDropFiles = [this](const std::vector<std::string>& files) { DropFiles(files); };
    // False keeps the frame open. frameClosed_ is what lets Run tell this end from the others.
    frame_->onClose = [this] {
        if (!CloseFrame()) return false;
        frameClosed_ = true;
        QCoreApplication::exit(0);
        return true;
    };
    plat::SetOwnerWindow(frame_.get());
    theApplication = this;
}

EApplication::~EApplication() {
    // Documents still open go with the application, without questions.
    for (EDocument* d : Documents()) d->DeleteSelf();
    TheToolBar().Forget();
    if (theApplication == this) theApplication = nullptr;
    // The owner pointer is cleared before the frame it points to is destroyed. The frame in turn
    // goes before EndGuiCalls and before qt_, since Qt widgets must not outlive their application.
    plat::SetOwnerWindow(nullptr);
    frame_.reset();
    plat::EndGuiCalls();
}

EApplication* EApplication::Instance() {
    return theApplication;
}

void EApplication::InstallUICallbacks() {
    InstallFrameworkCallbacks();
}

void EApplication::SetUpFrame() {
    InstallUICallbacks();
    EnableDocumentMenus(0);
    if (frame_) frame_->onMenuOpen = [this] { UpdateMenuBar(); };
}

void EApplication::MenusChanged(int flag) {
    // Other flag values do nothing. menusChanged starts at 1, so the first UpdateMenuBar sets the
    // document items even without a call here.
    if (flag != 0) return;
    menusChanged = 1;
    UpdateMenuBar();
}

void EApplication::UpdateMenuBar() {
    EDocument* active = Active();
    // The items that need a document are set only after a change; the active document's own items
    // are updated on each call.
    if (menusChanged) {
        menusChanged = 0;
        EnableDocumentMenus(Documents().empty() ? 0 : 1);
        if (active) active->menusDirty = 1;
    }
    if (active) active->UpdateMenus();
}

void EApplication::DocumentsExist(int) {
    MenusChanged(0);
}

void EApplication::RecentFilesChanged() {
    if (!frame_) return;
    const auto files = RecentFiles();
    plat::GuiCall([&] {
        // Entry i gets command 25001 + i, which DoDocumentCommand turns back into the index. At
        // most 100 entries fit that range: the first is 25001, labelled "&1 path".
        for (size_t i = 0; i < files.size() && i < 100; ++i)
            frame_->SetPopupItem(Cmd::RecentFiles, 25001 + static_cast<int>(i),
                                 QString("&%1 %2").arg(i + 1).arg(plat::ToQt(files[i].path)));
    });
}

void EApplication::RecentDirectoriesChanged() {
    if (!frame_) return;
    const auto dirs = RecentDirectories();
    plat::GuiCall([&] {
        // The same scheme from 26001, so the two ranges must stay apart.
        for (size_t i = 0; i < dirs.size() && i < 100; ++i)
            frame_->SetPopupItem(Cmd::RecentDirectories, 26001 + static_cast<int>(i),
                                 QString("&%1 %2").arg(i + 1).arg(plat::ToQt(dirs[i].path)));
    });
}

int EApplication::Run() {
    StartInterpreterThread();
    // The quitting state can be set by the other thread too: it is looked at often.
    QTimer poll;
    poll.setInterval(100);
    // A quit request is seen within about a tenth of a second and ends the loop with 1.
    QObject::connect(&poll, &QTimer::timeout, [this] {
        if (IsQuitting()) QCoreApplication::exit(1);
    });
    poll.start();
    frameClosed_ = false;
    const int result = QCoreApplication::exec();
    // A closed frame gives 0 even if another exit code reached the loop.
    return frameClosed_ ? 0 : result;
}

void EApplication::Quit() {
    if (frame_) frame_->close();
    QCoreApplication::exit(1);
}

int EApplication::BreakAnswer(int) {
    return 0;
}

int EApplication::CheckBreak(int force) {
    if (force == 0) ++breakPolls_;
    // The exchange reads and clears the flag in one step, so a break set by another thread is
    // answered once and not lost in between.
    if (BreakFlag.exchange(0)) {
        const int answer = BreakAnswer(force);
        if (answer == 1) RaiseError(Msg::InstructionSkippedAtUserRequest);
        if (answer == 3) std::exit(0);
    }
    if (breakPolls_ >= 500 || force == 1) {
        breakPolls_ = 0;
        // Only the GUI thread may process events here; on another thread the count merely starts
        // again.
        if (plat::IsGuiThread()) QCoreApplication::processEvents();
    }
    return 0;
}

bool EApplication::DoDocumentCommand(int command) {
    if (command >= 25001 && command <= 25100) {
        const auto files = RecentFiles();
        const size_t index = static_cast<size_t>(command - 25001);
        // A number past the end of the list opens nothing but still counts as handled, so it never
        // reaches the active document.
        if (index < files.size()) OpenRecentFile(files[index].path, files[index].kind);
        return true;
    }
    if (command >= 26001 && command <= 26100) {
        UseRecentDirectory(command - 26001);
        return true;
    }
    EDocument* active = Active();
    return active && active->RunCommand(command);
}

void EApplication::UpdateMenus() {
    Broadcast(1027, 0);
    UpdateMenuBar();
}

void EApplication::SetMenuItem(int command, int enabled, const std::string* text, int check) {
    if (!frame_) return;
    // The lambda refers to locals and to the caller's text, so it has to finish before this
    // function returns.
    plat::GuiCall([&] {
        QAction* action = frame_->Action(command);
        if (!action) return;
        action->setEnabled(enabled != 0);
        if (text) {
            QString t = plat::ToQt(*text);
            // Qt sets the part after a tab apart as the key text: "Open\bCtrl+O" becomes
            // "Open\tCtrl+O".
            t.replace(QChar('\b'), QChar('\t'));
            action->setText(t);
        }
        // Makes the item checkable first, since Qt ignores a check on one that is not. A value
        // above 1 leaves it unchecked.
        if (check >= 0) {
            action->setCheckable(true);
            action->setChecked(check == 1);
        }
    });
}

bool EApplication::Exit() {
    // The documents are asked first: after a refusal the interpreter thread must still be running
    // and nothing shut down.
    if (!CloseFrame()) return false;
    KillInterpreterThread();
    Shutdown();
    Quit();
    return true;
}

bool EApplication::CloseFrame() {
    return CloseDocuments(nullptr, false);
}

void EApplication::SetStatusText(const std::string& text) {
    if (!frame_) return;
    plat::GuiCall([&] { frame_->Status()->SetText(plat::ToQt(text)); });
}

namespace {

// The framework's command handlers, bound to their rows below.
QMdiArea* Area() {
    EApplication* app = EApplication::Instance();
    return app && app->Frame() ? app->Frame()->Mdi() : nullptr;
}

void TileWindows(bool horizontal) {
    QMdiArea* mdi = Area();
    if (!mdi) return;
    QList<QMdiSubWindow*> windows;
    // Minimized windows keep their place and take no share of the area.
    for (QMdiSubWindow* w : mdi->subWindowList())
        if (!w->isMinimized()) windows.push_back(w);
    if (windows.isEmpty()) return;
    const QRect area = mdi->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        // A maximized window has to return to its normal state before it can take its tile.
        w->showNormal();
        if (horizontal) {
            // Whole pixels only: three windows in a height of 1000 get 333 each, and one pixel
            // stays free at the bottom.
            const int h = area.height() / n;
            w->setGeometry(0, i * h, area.width(), h);
        } else {
            const int width = area.width() / n;
            w->setGeometry(i * width, 0, width, area.height());
        }
    }
}

void TileHorizontally() { TileWindows(true); }
void TileVertically() { TileWindows(false); }

void CascadeAll() {
    if (QMdiArea* mdi = Area()) plat::CascadeWindows(mdi);
}

void ActivateNextWindow() {
    if (QMdiArea* mdi = Area()) mdi->activateNextSubWindow();
}

void RestoreActiveWindow() {
    if (QMdiArea* mdi = Area(); mdi && mdi->activeSubWindow()) mdi->activeSubWindow()->showNormal();
}

void MinimizeActiveWindow() {
    if (QMdiArea* mdi = Area(); mdi && mdi->activeSubWindow()) mdi->activeSubWindow()->showMinimized();
}

void MinimizeAllWindows() {
    if (QMdiArea* mdi = Area())
        for (QMdiSubWindow* w : mdi->subWindowList()) w->showMinimized();
}

void NothingToDo() {}

// There is no help viewer: the help commands do nothing.
void NoHelpViewer() {}

// This handler and those below use Instance without a test, so they need a living application.
void ShowAbout() { EApplication::Instance()->About(); }

void ExitProgram() { EApplication::Instance()->Exit(); }

void CloseAllWindows() { EApplication::Instance()->CloseAll(); }

void ToggleKeepOpen() {
    if (EDocument* active = EApplication::Instance()->Active()) {
        active->keepOpen = !active->keepOpen;
        active->menusDirty = 1;
    }
}

// The commands the active window carries out; false when there is none or it has no
// such command.
bool ActiveWindowCommand(int command) {
    return EApplication::Instance()->DoDocumentCommand(command);
}

// Each row of commands.def expands to one binding through the macro, so a new framework command
// needs its row there.
constexpr CommandBinding kFrameworkBindings[] = {
#define VOSK_FRAMEWORK_COMMAND VOSK_COMMAND_BINDING
#include "framework/commands.def"
};

}  // namespace

std::span<const CommandBinding> FrameworkCommandBindings() {
    return kFrameworkBindings;
}

bool EApplication::DoCommand(int command) {
    // A command in the table never reaches the document directly; its handler has to pass it on,
    // as ActiveWindowCommand does.
    if (const CommandHandler handler = FindHandler(kFrameworkBindings, command)) return handler(command);
    return DoDocumentCommand(command);
}
