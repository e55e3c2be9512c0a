// The batch run: a program file runs without a display and writes its output beside it.
#pragma once
#include <string>

// The output file of a program: its name with the extension replaced by the given one
// (the BATCH preference, OUT by default; a point is added when the name has none).
std::string BatchOutputName(const std::string& program, const std::string& extension = "OUT");

// Reads the message file and registers the interpreter, the control structures and every
// instruction's handlers: what a run needs before its first statement.
void InitializeBatchEngine();
// Registrations of the libraries beside the engine (the graph instructions), set by the
// program before its run; InitializeBatchEngine calls it last when it is set.
extern void (*BatchExtraRegistrations)();

// Runs the program file in batch: output to the .OUT file, stopping at the first error.
// Returns the process exit status: 0 after a normal end, 1 after an error, 2 when the
// program or its output file cannot be opened (the reason goes to standard error), or when
// the output file would be the program itself. extension: that of the output file.
int RunProgramFile(const std::string& program, const std::string& extension = "OUT");

// Runs the program file in batch within an interactive session, on the thread that runs its
// interpreter: while the run lasts INPUT reads the file and OUTPUT writes its output file,
// the first error or HALT ends it; then the session's keyboard and screen, source stack
// and folder are back. Returns the status RunProgramFile would.
int RunProgramInSession(const std::string& program, const std::string& extension = "OUT");
