#include "app/batch.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/files.h"
#include "core/msgfile.h"
#include "core/units.h"
#include "formats/dataexchange.h"
#include "instructions/registration.h"
#include "language/blocks.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/textsource.h"
#include "language/workspace.h"
#include "nonlinear/registration.h"
#include "numeric/startup.h"
#include "regression/registration.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"
#include "tsmodels/registration.h"
#include "tsstats/registration.h"

namespace {

std::string DirectoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The output file is written through the C library's buffer: what an instruction wrote
// reaches the file before the next one runs, so that a run that crashes, is killed or never
// ends leaves output up to the instruction where it stopped.
void FlushBatchOutput() {
    UNIT* output = FindUnit("OUTPUT", kFindWithFile);
    if (output && output->FinalTarget()->file) std::fflush(output->FinalTarget()->file);
}

}  // namespace

std::string BatchOutputName(const std::string& program, const std::string& extension) {
    const auto slash = program.rfind('/');
    const auto dot = program.rfind('.');
    std::string base = program;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
    std::string ext = extension;
    while (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
    return base + "." + (ext.empty() ? std::string("OUT") : ext);
}

void (*BatchExtraRegistrations)() = nullptr;

void InitializeBatchEngine() {
    OpenMessageFile();
    InitializeNumerics();
    InitializeInterpreter();
    RegisterDataFormats();
    InitializeControlStructures();
    RegisterGeneralInstructions();
    RegisterTimeSeriesInstructions();
    RegisterRegressionInstructions();
    RegisterNonlinearInstructions();
    RegisterTimeSeriesModelInstructions();
    if (BatchExtraRegistrations) BatchExtraRegistrations();
}

int RunProgramFile(const std::string& programName, const std::string& extension) {
    // The program's own folder is where its relative file names are taken: the data files
    // it opens and the files it writes, like its output file beside it.
    std::string program = programName;
    if (!program.empty() && program[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) program = std::string(cwd) + "/" + program;
    }
    struct stat info;
    const bool programExists = stat(program.c_str(), &info) == 0;
    if (programExists && S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "vosk: %s: is a folder, not a program file\n", programName.c_str());
        return 2;
    }
    MemInitialize();
    CreateStandardUnits();

    // INPUT reads the program; the run reads INPUT.
    UNIT* input = CreateNamedUnit("INPUT", program.c_str(), 0);
    input->SetQuiet(true);
    if (!input->Open()) {
        std::fprintf(stderr, "vosk: %s: %s\n", programName.c_str(), LastFileErrorText());
        DestroyAllUnits();
        return 2;
    }
    // OUTPUT writes the program's output file, which starts anew.
    const std::string outputName = BatchOutputName(program, extension);
    // An output extension equal to the program's would truncate the program being read.
    struct stat outputInfo;
    if (outputName == program ||
        (programExists && stat(outputName.c_str(), &outputInfo) == 0 && outputInfo.st_ino == info.st_ino && outputInfo.st_dev == info.st_dev)) {
        std::fprintf(stderr, "vosk: %s: the output file would be the program itself (output extension %s)\n",
                     programName.c_str(), extension.c_str());
        DestroyAllUnits();
        return 2;
    }
    UNIT* output = CreateNamedUnit("OUTPUT", outputName.c_str(), kUnitWrite | kUnitTruncate);
    output->SetQuiet(true);
    if (!output->Open()) {
        std::fprintf(stderr, "vosk: %s: %s\n", outputName.c_str(), LastFileErrorText());
        DestroyAllUnits();
        return 2;
    }
    // Quiet only for this first open, whose failure is told on the standard error: a file
    // the program opens for OUTPUT later gets its warning in the output.
    output->SetQuiet(false);
    ResolveUnits(true);
    SetCurrentDataDirectory(DirectoryPart(program).c_str());

    InitializeBatchEngine();
    SetDefaultDirectory(DirectoryPart(program).c_str());
    Language().beforeInstruction = FlushBatchOutput;

    EExecute& stack = TheSourceStack();
    stack.Clear();
    stack.Push(std::make_unique<UnitSource>(*input), kSourceEcho | kSourceListing);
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
    FlushOutputLine();
    const bool writeFailed = output->FinalTarget()->file && std::ferror(output->FinalTarget()->file) != 0;
    DestroyAllUnits();
    if (writeFailed) {
        std::fprintf(stderr, "vosk: %s: writing the output failed\n", outputName.c_str());
        return 2;
    }
    return failed ? 1 : 0;
}
