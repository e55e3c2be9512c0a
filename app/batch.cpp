#include "app/batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/msgfile.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/textsource.h"
#include "language/workspace.h"
#include "sources/himemory/himemory.h"

namespace {

std::FILE* outputFile = nullptr;

void WriteOutput(const char* text) {
    if (outputFile) std::fputs(text, outputFile);
}

std::string DirectoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool DirectoryExists(const std::string& dir) {
    if (dir.empty()) return true;
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why a file could not be opened, in the words the program uses.
std::string FileErrorText(const std::string& path, int error) {
    if (error == EACCES || error == EBUSY || error == ETXTBSY) return "File is already in use by this or another process";
    if (error == ENOENT && !DirectoryExists(DirectoryPart(path))) return "Directory/Folder doesn't exist";
    char text[64];
    std::snprintf(text, sizeof text, "File can't be opened--error number %d", error);
    return text;
}

}  // namespace

std::string BatchOutputName(const std::string& program) {
    const auto slash = program.rfind('/');
    const auto dot = program.rfind('.');
    std::string base = program;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
    return base + ".OUT";
}

int RunProgramFile(const std::string& program) {
    MemInitialize();
    auto input = std::make_unique<FileSource>();
    if (!input->Open(program)) {
        std::fprintf(stderr, "vosk: %s: %s\n", program.c_str(), FileErrorText(program, errno).c_str());
        return 2;
    }
    const std::string outputName = BatchOutputName(program);
    outputFile = std::fopen(outputName.c_str(), "w");
    if (!outputFile) {
        std::fprintf(stderr, "vosk: %s: %s\n", outputName.c_str(), FileErrorText(outputName, errno).c_str());
        return 2;
    }
    Hooks().outputText = WriteOutput;
    OpenMessageFile();
    InitializeInterpreter();
    SetDefaultDirectory(DirectoryPart(program).c_str());

    EExecute& stack = TheSourceStack();
    stack.Clear();
    stack.Push(std::move(input), kSourceEcho | kSourceListing);
    stack.SetBase(1);
    BatchMode.store(1);
    int failed = 0;
    try {
        ResetWorkspace(0);
        InterpreterLoop();
        failed = RunErrorNumber.load();
    } catch (const VoskInterrupt& e) {
        failed = e.code ? e.code : 1;
    }
    stack.Clear();
    std::fflush(outputFile);
    const bool writeFailed = std::ferror(outputFile) != 0;
    std::fclose(outputFile);
    outputFile = nullptr;
    ResetCoreHooks();
    if (writeFailed) {
        std::fprintf(stderr, "vosk: %s: writing the output failed\n", outputName.c_str());
        return 2;
    }
    return failed ? 1 : 0;
}
