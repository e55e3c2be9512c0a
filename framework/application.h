// The framework's application object: the Qt application, the frame window with its
// MDI area, toolbar and status bar, the message loop, the command line, the break poll
// and the framework's own menu commands. The program derives its application from it.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/commands.h"
#include "framework/document.h"
#include "platform/gui/frame.h"

class QApplication;
class EDragDrop;

// Where a dialog is centred on the screen (its top-left corner).
struct ScreenPoint {
    int x = 0, y = 0;
};
ScreenPoint CentredDialogPosition(int screenWidth, int screenHeight, int dialogWidth, int dialogHeight);

// The toolbar button size for a screen: 30 x 24 when wider than 640 or taller than 480
// pixels, else 28 x 22.
struct ButtonSize {
    int width = 0, height = 0;
};
ButtonSize ToolbarButtonSize(int screenWidth, int screenHeight);

// The frame's caption.
inline constexpr const char* kProductTitle = "Vosk";

class EApplication : public EDocumentMaster {
public:
    // Makes the Qt application (argc and argv are handed to it) and the frame window
    // with the menu bar of the table.
    EApplication(int& argc, char** argv, const std::vector<plat::MenuLine>& menu);
    ~EApplication() override;
    EApplication(const EApplication&) = delete;
    EApplication& operator=(const EApplication&) = delete;

    static EApplication* Instance();

    plat::FrameWindow* Frame() const { return frame_.get(); }

    // Fills the user-interface callback table with the message boxes and the file question.
    virtual void InstallUICallbacks();
    // Called at start-up after the frame is made: the callbacks, the menu states with no
    // document open, the toolbar object.
    virtual void SetUpFrame();
    // The menus must be brought up to date (flag 0), and are.
    void MenusChanged(int flag);
    // Brings the menu bar up to date: when the menus changed, the items that need a
    // document; then the active document's items. Also before any menu opens.
    virtual void UpdateMenuBar();
    // Enables or greys the items that need an open document.
    virtual void EnableDocumentMenus(int) {}
    void DocumentsExist(int flag) override;
    void RecentFilesChanged() override;
    void RecentDirectoriesChanged() override;

    // The message loop: returns 1 when it ended because IsQuitting said so, 0 when the
    // frame was closed.
    virtual int Run();
    virtual void StartInterpreterThread() {}
    // Runs work that needs the engine (the format writers, the units): the program hands
    // it to the interpreter's side; without an interpreter it runs at once.
    virtual void RunEngineJob(std::function<void()> job) { job(); }
    virtual bool IsQuitting() const { return false; }
    virtual void Quit();
    virtual void Shutdown() {}
    virtual void KillInterpreterThread() {}
    virtual void About() {}
    // Files dropped on the frame; the framework opens none.
    virtual void DropFiles(const std::vector<std::string>&) {}

    // Polls the user break from long computations: every 500th unforced call (and every
    // forced one) lets the GUI thread handle its pending events. A pending break asks
    // BreakAnswer: 1 skips the instruction (error 1506), 3 ends the program.
    virtual int CheckBreak(int force);
    virtual int BreakAnswer(int force);

    // Menu and accelerator commands; true when handled.
    virtual bool DoCommand(int command);
    // The commands that go to the active document (close, save, edit, find, ...); false
    // when there is none.
    virtual bool DoDocumentCommand(int command);
    // The Exit command: false when a window refused to close.
    virtual bool Exit();
    // Refreshes the menu states after a command: every document hears of it (1027), then
    // the active document brings its items up to date.
    virtual void UpdateMenus();
    virtual void UpdateApplicationMenus() {}
    virtual bool WantsMenuRefresh() const { return true; }
    // Asked when the frame is to close: every document is closed (each asking about its
    // changes, also while a run is busy); false keeps the frame.
    virtual bool CloseFrame();
    // Sets a menu item: enabled (or not), its text when given (a backspace before the key
    // text), checked when check is 0 or 1 (-1 leaves it).
    void SetMenuItem(int command, int enabled, const std::string* text, int check);

    void SetStatusText(const std::string& text);

    // A drag over the documents: the document under a point of the source's window is
    // offered the drag kind and its data; it shows where the items would land (the drop
    // cursor), or the no-drop cursor is shown. True when that document takes the kind.
    virtual bool DragOver(int kind, const void* data, plat::DocumentWindow* source, std::int64_t point);
    // The release of a drag: the document that accepted it last receives the source's
    // items one by one (the application busy meanwhile).
    void DropDragged(int kind, EDragDrop& source);
    // The ordinary cursor after a drag.
    void EndDragCursor();
    // The document being offered the drop, and the last point of its feedback.
    EDocument* dragTarget = nullptr;
    std::int64_t dragPoint = 0;

    std::atomic<int> busy{0};
    std::atomic<int> modal{0};
    // 0 arrow, 1 wait cursor, 2 and 3 the drag cursors.
    std::atomic<int> cursorState{0};
    int menusChanged = 1;

private:
    std::unique_ptr<QApplication> qt_;
    std::unique_ptr<plat::FrameWindow> frame_;
    int breakPolls_ = 0;
    bool frameClosed_ = false;
};
