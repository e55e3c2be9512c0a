// Opening the files graphs are written to, and the alert the graph devices show.
#pragma once
#include <cstdio>
#include <string>

// Shows a message to the user: a window layer installs a message box. The default writes
// "Alert: text" to the output, which in a batch run is the output file.
using GraphAlertFn = void (*)(const char* text);
extern GraphAlertFn GraphAlert;
void DefaultGraphAlert(const char* text);

// The name taken in the folder: as it is when it has "/", ":" or "\" (or there is no
// folder), else the folder, a "/" when it ends in none of them, and the name.
std::string GraphFilePath(const char* name, const char* folder);
// Resolves the name against the folder and opens it with OpenFileMode flags. A name with
// "/", ":" or "\" is taken as it is; otherwise the folder (with a "/" added when it has no
// separator at its end) and the name. Answers 3 when writing was asked for, 2 for update,
// 1 for reading; 0 when a file to write cannot be opened and -1 when one to read cannot,
// after alerting the reason (or, when failure is given, leaving it there instead). The
// handle passed in is closed first. A path longer than 255 characters is refused with
// "File name is too long". resolved (may be null) receives the path the name resolved to.
int OpenOutputFile(std::FILE*& file, const char* name, const char* folder, int flags, std::string* failure = nullptr,
                   std::string* resolved = nullptr);
