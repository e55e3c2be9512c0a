/*
 * Turns the program's arguments into a request in two passes. SplitCommandLine marks each word as
 * a known switch or a file name and brings switch names to one spelling; ReadCommandLine then
 * walks those words, collects programs and the procedure file, and picks the action. An unknown
 * switch raises no error: it passes through as a file name.
 */
#include "app/commandline.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

bool SameWord(const std::string& word, const char* name) {
    return strcasecmp(word.c_str(), name) == 0;
}

// The switch name of a word (in capitals), or empty when the word is a file name.
std::string SwitchName(const char* word) {
    // These short forms are matched exactly, so -H is taken as a file name, while -HELP and -help
    // are both the switch.
    if (std::strcmp(word, "-h") == 0 || std::strcmp(word, "-?") == 0 || std::strcmp(word, "/?") == 0) return "HELP";
    const char* body = nullptr;
    if (word[0] == '/') body = word + 1;
    else if (word[0] == '-' && word[1] == '-') body = word + 2;
    else if (word[0] == '-') body = word + 1;
    if (!body) return {};
    // The name ends at the first "=", and whether there is one matters: /PROC without a value and
    // /HELP=x are both file names, while /RUN is known either way.
    const char* equals = std::strchr(body, '=');
    const std::string name(body, equals ? static_cast<size_t>(equals - body) : std::strlen(body));
    if (SameWord(name, "RUN")) return "RUN";
    if (SameWord(name, "VERSION") && !equals) return "VERSION";
    if (SameWord(name, "HELP") && !equals) return "HELP";
    if (SameWord(name, "PROC") && equals) return "PROC";
    return {};
}

std::string WithoutQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

}  // namespace

std::vector<CommandWord> SplitCommandLine(int argc, const char* const* argv) {
    std::vector<CommandWord> words;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!word || !*word) continue;
        const std::string name = SwitchName(word);
        if (name.empty()) {
            words.push_back({std::string(word).substr(0, 4095), false});
            continue;
        }
        // A switch keeps its value as written after the "=" (a path keeps its case).
        const char* equals = std::strchr(word, '=');
        // For example --run=Out.vkp is stored as RUN=Out.vkp, which is the form ReadCommandLine
        // compares with.
        words.push_back({equals ? name + equals : name, true});
    }
    return words;
}

// HELP returns at once and so beats everything else on the line; VERSION beats RUN wherever they
// stand. The first PROC counts, even with an empty value, and later ones are dropped.
CommandRequest ReadCommandLine(const std::vector<CommandWord>& words) {
    CommandRequest request;
    bool run = false, version = false;
    for (const CommandWord& word : words) {
        if (!word.isSwitch) {
            request.programs.push_back(WithoutQuotes(word.text));
        } else if (word.text == "HELP") {
            request.action = CommandRequest::Action::kHelp;
            return request;
        } else if (word.text == "VERSION") {
            version = true;
        } else if (word.text == "RUN") {
            run = true;
        } else if (word.text.rfind("RUN=", 0) == 0) {
            run = true;
            const std::string program = WithoutQuotes(word.text.substr(4));
            // An empty /RUN= still asks for a run, so with no other program named the action
            // becomes kUsage.
            if (!program.empty()) request.programs.push_back(program);
        } else if (word.text.rfind("PROC=", 0) == 0 && !request.procedureGiven) {
            request.procedureFile = WithoutQuotes(word.text.substr(5));
            request.procedureGiven = true;
        }
    }
    if (version) request.action = CommandRequest::Action::kVersion;
    else if (run) request.action = request.programs.empty() ? CommandRequest::Action::kUsage : CommandRequest::Action::kRun;
    return request;
}
