/*
 * Resolves a graph file name against a folder, opens it in the mode asked for, and reports a
 * failure either to the caller or through the replaceable GraphAlert hook.
 */
#include "graphics/output.h"

#include <cstring>

#include "core/files.h"
#include "core/hooks.h"

void DefaultGraphAlert(const char* text) {
    Hooks().outputText("Alert: ");
    Hooks().outputText(text);
    Hooks().outputText("\n");
}

GraphAlertFn GraphAlert = DefaultGraphAlert;

std::string GraphFilePath(const char* name, const char* folder) {
    if (std::strpbrk(name, "/:\\") || !folder || !*folder) return name;
    std::string path = folder;
    if (!std::strchr("/:\\", path.back())) path += '/';
    return path + name;
}

int OpenOutputFile(std::FILE*& file, const char* name, const char* folder, int flags, std::string* failure,
                   std::string* resolved) {
    const auto fail = [failure](const char* reason) {
        if (failure) *failure = reason;
        else GraphAlert(reason);
    };
    // The old handle is closed before the path is checked, so the caller loses it even when the
    // new open fails.
    if (file) {
        CloseFile(file);
        file = nullptr;
    }
    const bool write = (flags & kFileWrite) != 0;
    const std::string path = GraphFilePath(name, folder);
    if (path.size() > kPathChars) {
        fail("File name is too long");
        return write ? 0 : -1;
    }
    if (resolved) *resolved = path;
    // The trial open shows whether the file exists and can be updated, without changing its
    // contents.
    if (std::FILE* trial = OpenFileMode(path.c_str(), kFileUpdate)) {
        CloseFile(trial);
        file = OpenFileMode(path.c_str(), flags);
        if (file) return write ? 3 : (flags & kFileUpdate) ? 2 : 1;
    } else if (write) {
        file = OpenFileMode(path.c_str(), flags);
        if (file) return 3;
    } else {
        // An update request on a file that can only be read falls back to reading, and so answers
        // 1 and not 2.
        file = OpenFileMode(path.c_str(), flags & ~(kFileWrite | kFileUpdate));
        if (file) return 1;
    }
    // The reason of the open that failed last.
    fail(LastFileErrorText());
    return write ? 0 : -1;
}
