// The units tied to the windows: KEYBOARD hands the interpreter the lines run in a text
// window, SCREEN writes the output into a text window; the line feeder between them; the
// unit windows of OPEN(WINDOW) and Clear Memory.
//
// Enter in the input window records the caret line (or the selected lines) on the GUI
// thread; the interpreter thread, reading KEYBOARD, takes the line character by character,
// fetches each further selected line from the window when it asks for more input, and
// when a run has been read to its end and the interpreter asks again, tidies up: the
// output is written out as one undo action, the window shows it is ready. An error ends
// the run: the lines not yet read are dropped. Lines of any length run whole.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class UNIT;
class VoskTextDocument;

// Set when an error ended a run of typed lines (the "Show Last Error" state); cleared
// when a run starts.
extern std::atomic<int> LastErrorAvailable;

class LineFeeder {
public:
    // GUI thread. Records the window's caret line or selection for running; false when
    // refused (not ready mode, local mode, a user wait, not a window that runs lines, a
    // run still going on).
    bool RunSelectedLines(VoskTextDocument* window);
    // A run is going on: lines wait to be read, or the last one has not been tidied up.
    bool Running() const { return lineReady_.load() || runPending_.load() || runFinished_.load(); }
    // Lines of a run wait to be read.
    bool LinesWaiting() const { return lineReady_.load() || runPending_.load(); }
    // The run window's line (from 0) of the line being handed out.
    std::int64_t CurrentLine() const;
    // Drops what is left of a run (the workspace is reset); the run is still tidied up.
    void Cancel();
    // The program ends: from now on the reader ends the statement it reads and the
    // interpreter loop.
    void Stop();
    bool Stopping() const { return stopping_.load(); }
    // Restarts after Stop (tests that make several applications).
    void Restart();
    // Wakes the waiting reader (work was posted for the interpreter).
    void Wake();

    // Interpreter thread: the next character of the keyboard, waiting for a line. Ends the
    // statement being read (an interrupt) when work waits for the interpreter or after
    // Stop, and tidies up when a run has been read to its end.
    int NextChar();
    // An error reset the interpreter (called on the interpreter thread by the error path):
    // it ends the run going on.
    void NoteReset() {
        if (Running()) resetSeen_.store(1);
    }

private:
    void TidyUp();
    bool FetchNextLine();
    // The output window of a run typed while the last line of the one before still ran
    // takes the output once that line has ended (interpreter thread).
    void StartPendingOutput();
    // Forgets the lines of the run (mutex_ held).
    void DropLines();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<int> lineReady_{0};
    std::atomic<int> runPending_{0};
    std::atomic<int> runFinished_{0};
    std::atomic<int> resetSeen_{0};
    std::atomic<bool> stopping_{false};
    // A run's output window waiting for the line before it to end: its id, and whether it
    // is the window whose lines run.
    std::atomic<int> pendingScreen_{0};
    std::atomic<bool> pendingScreenRuns_{false};
    bool woken_ = false;
    // The range being run and the line being handed out (under mutex_).
    std::int64_t first_ = 0, end_ = 0, next_ = 0, currentLine_ = 0;
    std::string line_;
    std::size_t read_ = 0;
};

LineFeeder& TheLineFeeder();

// Enter in a text window: records its lines for running (LineFeeder::RunSelectedLines),
// prepares the window that receives the output and shows the run as going on.
bool RunSelectedLines(VoskTextDocument* window);

// The KEYBOARD unit's reader and the SCREEN unit's writer. The writer puts each line into
// the window given as the handle (a unit window's number) or, without one, into the
// window the screenWindow role names at the moment of the call.
int KeyboardUnitReader(UNIT& unit, void* buffer, std::int64_t count);
int ScreenUnitWriter(int operation, void* handle, const char* text, std::int64_t length);

// The built-in units with their window callbacks (PRINTER writes to the screen until the
// printer exists), INPUT redirected to KEYBOARD and OUTPUT to SCREEN.
void CreateUnitTable();
// OPEN(WINDOW): the unit writes into a new text window with the title (interpreter thread).
bool OpenUnitWindow(UNIT& unit, const char* title);
// Show Last Error: the caret of the window whose lines ran goes to the start of the line
// read last (where the error stopped the run), scrolled into view. False when there is no
// such line.
bool ShowLastError();
// Clear Memory: in ready mode the workspace is reset and the input not yet read dropped.
void ClearMemory();
// The echo of input lines: lines typed in the window that also receives the output are
// not written again.
void EchoInputLine(const char* line);
