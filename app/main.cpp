// Command-line entry of the program. "vosk /RUN program.vkp" (also -run, --run) runs the
// program in batch without a display; "vosk" alone opens the windows. "/PROC=file" names
// a procedure file sourced after every workspace reset.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/batch.h"
#include "app/preferences.h"
#include "app/shell.h"
#include "core/hooks.h"
#include "framework/application.h"
#include "graphics/registration.h"
#include "language/workspace.h"

namespace {

std::string WithoutQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    BatchExtraRegistrations = RegisterGraphInstructions;
    const std::vector<CommandWord> words = SplitCommandLine(argc, argv);
    bool run = false;
    std::string program;
    for (const CommandWord& word : words) {
        if (!word.isSwitch) {
            if (program.empty()) program = WithoutQuotes(word.text);
        } else if (word.text == "VERSION") {
            std::printf("Vosk %s\n", VOSK_VERSION);
            return 0;
        } else if (word.text == "RUN") {
            run = true;
        }
    }
    // The preferences first: the switches below override them for this run.
    SettingsStore& store = PreferenceStore();
    store.Open(PreferencesPath());
    Preferences& prefs = ThePreferences();
    LoadPreferences(store, prefs);
    // The values this run uses: the Preferences dialog may change them for the session.
    Hooks().preferenceText = PreferenceText;
    for (const CommandWord& word : words) {
        if (word.isSwitch && word.text.rfind("PROC=", 0) == 0) {
            prefs.proc = WithoutQuotes(word.text.substr(5));
            break;
        }
    }
    SetPendingSourceFile(prefs.proc.c_str());
    if (!run) return RunInteractive(argc, argv);
    if (program.empty()) {
        std::fprintf(stderr, "usage: vosk /RUN program.vkp\n");
        return 2;
    }
    // The batch run touches no window: it needs no display and no toolkit plug-in.
    return RunProgramFile(program, prefs.batch);
}
