// The program's text windows and their roles.
//
// Any text window can be the input window (Enter runs the caret line or the selected
// lines there) and the output window (where the interpreter's output goes); one window may
// be both. The first window that gets content while neither exists becomes both ("io" in
// its caption); closing the input window resets the workspace; closing the output window
// gives the input window both roles. A scratch window runs its own lines and receives
// their output. Ctrl+L switches between ready mode (Enter runs) and local mode (Enter
// edits), for every window that could run lines.
//
// The roles are changed on the GUI thread, with TextWindowsMutex() held, so that the
// interpreter thread's output writer, which reads them under that lock, never meets a
// window that is being closed.
#pragma once
#include <atomic>

#include "textwindows/textdoc.h"
#include "framework/toolbar.h"
#include "textwindows/textwindowsstate.h"

class VoskTextDocument;

// The roles are TextWindowsState's inputWindow, outputWindow, runWindow, screenWindow and
// activeTextWindow, and windowToReactivate: the window given the focus back when the run
// of typed lines ends.
// Sets a role (GUI thread).
void SetRole(std::atomic<VoskTextDocument*>& role, VoskTextDocument* window);

// The modes are TextWindowsState's readyLocal (1 ready: Enter in the input window runs
// lines; 0 local: Enter edits) and stackedLayout (1: the input window takes the top half
// of the frame's area and the output window the bottom half; 0: left and right halves).

// Run states of a window's buttons.
inline constexpr int kRunRunning = 0;
inline constexpr int kRunReady = 1;
inline constexpr int kRunWaiting = 2;

class VoskTextDocument : public ETextDocument {
public:
    VoskTextDocument();

    // Program, source and text files.
    const int* FileTypes() override;
    int AskBeforeClose() override { return unitWindow || runsLocally ? 0 : 1; }
    // The context menu at a point of the window: the edit, marker and line commands.
    int ContextMenu(std::int64_t point) override;
    // 1 and 9 to 16: new window, run or stop, ready/local, use for input or output, the
    // two layouts, clear memory, paste function.
    int DoWindowCommand(int command) override;
    void UpdateRunButtons() override;
    // Enter runs lines in the input window (or a window that runs its own); Ctrl+L (12)
    // switches between ready and local mode. 1 when the key was taken.
    int HandleRunKey(int key, int isKeyDown) override;
    void ShowRunState(int state);
    void SetActiveText(int flag) override;
    // 514 the end of a run (1) or a wait for the user (0): the output is written out;
    // 1029 this window gets the focus back after the run; 1025 a unit window closes.
    void OnMessage(int message, std::int64_t argument) override;
    void OnOpen() override;
    void OnClose() override;
    void UpdateApplicationMenus() override;
    const char* UntitledNameFormat() override { return "noname%02d.txt"; }
    int IsBusy() override;
    ToolbarTable* GetToolbarButtons() override { return &buttons_; }
    // Makes this window the output window (and no longer the input window).
    void MakeOutputWindow();
    // Shows the roles in the caption: "i", "o", "io" or nothing.
    void ShowRoles();

    int inputMode = 0;   // 0 not the input window, 1 input in local mode, 2 input in ready mode
    int runState = kRunReady;
    int unitWindow = 0;
    int runsLocally = 0;

private:
    void SetButton(int command, bool enabled, bool alternate);
    ToolbarTable buttons_;
};

// A window that runs its own lines and receives their output; never renamed by a save.
class VoskScratchDocument : public VoskTextDocument {
public:
    VoskScratchDocument() { runsLocally = 1; }
    void OnOpen() override { inputMode = 2; }
    void OnClose() override;
    const char* UntitledNameFormat() override { return "scratch.%02d"; }
    int RenameOnSaveAs() override { return 0; }
};

// The commands on the roles; they act on the active text window (activeTextWindow), in ready mode.
void UseForInput();
void UseForOutput();
void ArrangeStacked();
void ArrangeSideBySide();
// A new untitled text window, brought to the front; null when its window cannot be made.
VoskTextDocument* NewTextWindow();
// A new text window holding a file (read-only when this user may not write the file);
// null after "Can't Open ..." when it cannot be read.
VoskTextDocument* OpenTextFile(const std::string& path);
// Registers the tool tips of the text windows' buttons.
void RegisterTextWindowTips();
// Every text window's run buttons again, after the mode or a run changed (GUI thread).
void UpdateAllRunButtons();
