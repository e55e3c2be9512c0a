// Files the program ships (the message file, prologs, procedure files).
#pragma once
#include <string>

// The folder of the running executable, with a trailing '/'.
std::string ModuleDirectory();
// The full name of a shipped file: looked for in $VOSK_DATA_DIR, next to the executable,
// in ../share/vosk beside it, then in the source tree's data folder. Empty when not found.
std::string FindShippedFile(const std::string& name);
