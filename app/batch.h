// The batch run: a program file runs without a display and writes its output beside it.
#pragma once
#include <string>

// The output file of a program: its name with the extension replaced by OUT (a point is
// added when it has none).
std::string BatchOutputName(const std::string& program);

// Reads the message file and registers the interpreter, the control structures and every
// instruction's handlers: what a run needs before its first statement.
void InitializeBatchEngine();

// Runs the program file in batch: output to the .OUT file, stopping at the first error.
// Returns the process exit status: 0 after a normal end, 1 after an error, 2 when the
// program or its output file cannot be opened (the reason goes to standard error).
int RunProgramFile(const std::string& program);
