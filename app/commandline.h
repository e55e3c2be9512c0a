// The command line of the program: its words, the switches among them, and what the
// program is asked to do.
#pragma once
#include <string>
#include <vector>

// One word of the command line. Switches are the words the program knows as switches
// (/RUN, /RUN=program, /PROC=..., /VERSION, /HELP, and their -run/--run spellings; also
// -h, -? and /?); their names are kept in capitals. Every other word is a file name, kept
// exactly as written: on this system "/" also starts every absolute path.
struct CommandWord {
    std::string text;
    bool isSwitch = false;
};
std::vector<CommandWord> SplitCommandLine(int argc, const char* const* argv);

// What the words ask for. The windows open unless /RUN is given; then every program named
// (after /RUN, as /RUN=program, or anywhere else on the line) runs in batch, one after the
// other. /HELP, and /RUN without a program, ask for the usage line.
struct CommandRequest {
    enum class Action { kWindows, kRun, kVersion, kUsage };
    Action action = Action::kWindows;
    std::vector<std::string> programs;
    std::string procedureFile;  // /PROC=file, without its quotes; empty when not given
    bool procedureGiven = false;
};
CommandRequest ReadCommandLine(const std::vector<CommandWord>& words);

// The usage line, with its line end.
inline constexpr const char* kUsageLine =
    "usage: vosk [/PROC=file.src] /RUN program.vkp [program.vkp ...]   (batch; vosk alone opens the windows)\n";
