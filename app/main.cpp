// Command-line entry of the program: vosk /RUN program.vkp (also -run, --run).
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "app/batch.h"

namespace {

bool IsRunSwitch(const char* word) {
    return strcasecmp(word, "/RUN") == 0 || std::strcmp(word, "-run") == 0 || std::strcmp(word, "--run") == 0;
}

bool IsVersionSwitch(const char* word) {
    return std::strcmp(word, "--version") == 0 || strcasecmp(word, "/VERSION") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool run = false;
    std::string program;
    for (int i = 1; i < argc; ++i) {
        if (IsVersionSwitch(argv[i])) {
            std::printf("Vosk %s\n", VOSK_VERSION);
            return 0;
        }
        if (IsRunSwitch(argv[i])) {
            run = true;
        } else if (program.empty()) {
            // Words that are not switches are file names, kept exactly as written.
            program = argv[i];
        }
    }
    if (!run || program.empty()) {
        std::fprintf(stderr, "usage: vosk /RUN program.vkp\n");
        return 2;
    }
    return RunProgramFile(program);
}
