// The program's application object over the framework's.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/application.h"
#include "platform/gui/guicall.h"

class WindowState;

// The window state is made before the framework's application and goes after it: the
// frame and every window work on the application's state.
struct WindowStateHolder {
    WindowStateHolder();
    ~WindowStateHolder();
    std::unique_ptr<WindowState> windowState;
};

class VoskAppl : private WindowStateHolder, public EApplication {
public:
    VoskAppl(int& argc, char** argv);
    ~VoskAppl() override;

    // True when the message loop is to end: HALT in batch mode (QuitFlag) or a switch of
    // mode.
    bool IsQuitting() const override;
    // Starts the one interpreter thread, reading the keyboard unit; the first call also
    // readies the interpreter (units, input, workspace).
    void StartInterpreterThread() override;
    // Stops the interpreter thread: it ends at its next look at its input or break flag.
    void KillInterpreterThread() override;
    // The windows' engine work (exports, copies of tables) runs on the interpreter thread,
    // between two statements or while it waits for typed lines; before that thread starts
    // it runs at once.
    void RunEngineJob(std::function<void()> job) override;
    bool DoCommand(int command) override;
    // File > Batch Mode: ends the period of this mode for one of the other.
    void SwitchMode();
    void About() override;
    // Each dropped file opens as File > Open would open it; in batch mode a program runs.
    void DropFiles(const std::vector<std::string>& files) override;
    void EnableDocumentMenus(int anyOpen) override;
    void UpdateApplicationMenus() override;
    bool OpenRecentFile(const std::string& path, std::int64_t kind) override;
    // Writes the recent lists and the second settings table to the preferences file.
    void Shutdown() override;
    // Reads the recent lists of the preferences into their menus.
    void ReadRecentFiles();

    // Opens a file in the window that suits its kind (1 to 5: a text window, or in batch
    // mode a run of the program; 101: the window on a native data file; 201: a graph
    // window); with activate the window comes to the front and the file goes to the top of
    // the recent files. False when nothing was opened (the user was told why).
    bool OpenFileByType(const std::string& path, int kind, bool activate);
    // File > Open: a program or text file chosen in the file dialog opens in a new text
    // window (read-only when it cannot be written), a data or graph file in its window;
    // true when one was opened.
    bool ChooseAndOpenFile();
    // A table file of a data format (CSV, Excel, ...) read into a new data window.
    bool OpenTableDataFile(const std::string& path, int kind);
    // A graph file in a graph window of its own; a file that is not a graph opens none.
    bool OpenGraphFileWindow(const std::string& name, bool activate);
    // A native data file in its window, which makes it the unit DATA.
    bool OpenDataFileWindow(const std::string& name, bool activate);
    // Opens the files named on the command line, native data files (".vkd") in their
    // windows and the others in text windows, the first active; true when one was opened.
    bool OpenCommandLineFiles(const std::vector<std::string>& files);
    // The start-up windows of a ready period: an output window (NEWOUTPUT) and an input
    // window (NEWWIND), stacked or side by side.
    void OpenStartupWindows();

    plat::WorkerThread& Interpreter() { return interpreter_; }

    // The mode loop: ready periods and batch periods until the program ends.
    void ModeLoop();

    // NEWWIND for this run (forced to 0 when text files were named on the command line).
    bool newWindow = true;

private:
    plat::WorkerThread interpreter_;
    std::atomic<int> endPeriod_{0};
};
