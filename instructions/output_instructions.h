// Registration of the instructions of this folder with the instruction dispatcher; the
// program calls RegisterOutputInstructions once at start-up, after the evaluator.
#pragma once

class TextSource;
class DisplayCode;

// Reads DISPLAY's items (pictures, position codes, expressions) to the end of the
// statement into the code form; the compiled-block compiler keeps the words and runs them
// with RunDisplayCode (eval/display.h) when the block runs.
void BuildDisplayCode(TextSource& source, DisplayCode& code);

void RegisterComputeInstruction();
void RegisterDisplayInstructions();  // DISPLAY and WRITE
inline void RegisterOutputInstructions() {
    RegisterComputeInstruction();
    RegisterDisplayInstructions();
}
