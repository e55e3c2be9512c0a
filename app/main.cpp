// Command-line entry of the program. "vosk /RUN program.vkp" (also -run, --run, /RUN=file)
// runs programs in batch without a display; "vosk" alone opens the windows. "/PROC=file"
// names a procedure file sourced after every workspace reset.
//
// The windows live in a module of their own (libvosk_windows.so beside the program),
// loaded only when they open: a batch run maps no part of the window toolkit. The module
// holds no engine: it is resolved against this program's, so both modes run one engine
// with one set of globals.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "app/batch.h"
#include "app/commandline.h"
#include "app/preferences.h"
#include "core/hooks.h"
#include "graphics/registration.h"
#include "language/workspace.h"
#include "numeric/random.h"

namespace {

int Usage() {
    std::fputs(kUsageLine, stderr);
    return 2;
}

// The folder of the running program, with its closing slash.
std::string ProgramFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string folder(path, static_cast<std::size_t>(n));
    return folder.substr(0, folder.rfind('/') + 1);
}

int OpenWindows(int argc, char** argv) {
    // Without a display the window toolkit only says that reinstalling might help: say what
    // is missing instead, unless a platform is chosen by hand (offscreen, say).
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        std::fputs("vosk: there is no display to open the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                   "run a program without windows with \"vosk /RUN file\"\n",
                   stderr);
        return Usage();
    }
    const std::string module = ProgramFolder() + "libvosk_windows.so";
    void* windows = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Entry = int (*)(int, char**);
    Entry entry = windows ? reinterpret_cast<Entry>(dlsym(windows, "VoskOpenWindows")) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "vosk: the windows cannot be opened: %s\n", dlerror());
        return Usage();
    }
    return entry(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    BatchExtraRegistrations = RegisterGraphInstructions;
    const CommandRequest request = ReadCommandLine(SplitCommandLine(argc, argv));
    switch (request.action) {
    case CommandRequest::Action::kUsage: return Usage();
    case CommandRequest::Action::kHelp: std::fputs(kHelpText, stdout); return 0;
    case CommandRequest::Action::kVersion: std::printf("Vosk %s\n", VOSK_VERSION); return 0;
    default: break;
    }
    // Every run draws its own random numbers, in batch and in the windows, until a SEED
    // instruction asks for a sequence that repeats.
    SeedRandom(nullptr);
    // The preferences first: the switches below override them for this run.
    SettingsStore& store = PreferenceStore();
    store.Open(PreferencesPath());
    if (store.TooLarge())
        std::fprintf(stderr, "vosk: warning: the preferences file %s is larger than %ld bytes: only its start is read, and it is not written back\n",
                     store.Path().c_str(), SettingsStore::kMaxFileSize);
    Preferences& prefs = ThePreferences();
    LoadPreferences(store, prefs);
    // The values this run uses: the Preferences dialog may change them for the session.
    Hooks().preferenceText = PreferenceText;
    if (request.procedureGiven) prefs.proc = request.procedureFile;
    SetPendingSourceFile(prefs.proc.c_str());
    if (request.action == CommandRequest::Action::kWindows) return OpenWindows(argc, argv);
    // Every program named runs, each in a fresh workspace with its own output file; the
    // status is the worst of theirs.
    int status = 0;
    for (const std::string& program : request.programs) status = std::max(status, RunProgramFile(program, prefs.batch));
    return status;
}
