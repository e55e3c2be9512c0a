// The interactive program: the frame, the mode loop between ready and batch mode, and the
// one interpreter thread. No toolkit type here: the command-line driver includes it.
#pragma once
#include <atomic>

// 1 in ready mode (typed lines run, windows open), 0 in batch mode. Written by the GUI
// thread only.
extern std::atomic<int> ReadyMode;

// The windows' side of HALT, on the interpreter thread: in ready mode every document is
// closed and the program quits; false when a document refused to close.
bool QuitApplication();

// Starts the windows and runs until the frame is closed or the program quits. Returns
// the process exit status.
int RunInteractive(int argc, char** argv);
