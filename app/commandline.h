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
// other. /HELP asks for the usage with the switches explained; /RUN without a program is
// answered with the usage line.
struct CommandRequest {
    enum class Action { kWindows, kRun, kVersion, kHelp, kUsage };
    Action action = Action::kWindows;
    std::vector<std::string> programs;
    std::string procedureFile;  // /PROC=file, without its quotes; empty when not given
    bool procedureGiven = false;
};
CommandRequest ReadCommandLine(const std::vector<CommandWord>& words);

// The usage line, with its line end.
inline constexpr const char* kUsageLine =
    "usage: vosk [/PROC=file.src] /RUN program.vkp [program.vkp ...]   (batch; vosk alone opens the windows)\n";

// What /HELP prints: the two ways to start the program and every switch.
inline constexpr const char* kHelpText =
    "usage: vosk [/PROC=file.src] [file ...]\n"
    "       vosk [/PROC=file.src] /RUN program.vkp [program.vkp ...]\n"
    "\n"
    "Without /RUN the windows open (an X display is needed); each file named opens in a\n"
    "window of its own, the first one active.\n"
    "\n"
    "Switches (also written -NAME or --NAME, in any case):\n"
    "  /RUN program.vkp    run the programs in batch, without a display, one after the\n"
    "  /RUN=program.vkp    other, each in a fresh workspace; a program's output goes to\n"
    "                      program.OUT beside it, and its relative file names are taken\n"
    "                      in its folder. The status is 0 after a normal end, 1 after an\n"
    "                      error, 2 when a program or its output cannot be opened or\n"
    "                      written (after several programs, the worst of theirs).\n"
    "  /PROC=file.src      read this procedure file before the program and after every\n"
    "                      reset of the workspace, instead of the one in the preferences\n"
    "  /VERSION            print the version and end\n"
    "  /HELP, -h, /?       print this text and end\n"
    "\n"
    "Preferences are read from ~/.config/vosk/preferences ($XDG_CONFIG_HOME/vosk/preferences\n"
    "when set); VOSK_PREFERENCES names another file.\n";
