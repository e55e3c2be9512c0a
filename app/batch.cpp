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

namespace {

// The program's absolute path: a relative one is taken in the working folder.
std::string AbsoluteProgram(const std::string& programName) {
    if (programName.empty() || programName[0] == '/') return programName;
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + programName : programName;
}

// Binds INPUT to the program and OUTPUT to its output file, which starts anew. 0 when both
// are open; otherwise 2, with the reason on the standard error.
int BindProgramUnits(const std::string& programName, const std::string& program, const std::string& extension,
                     UNIT*& output) {
    struct stat info;
    const bool programExists = stat(program.c_str(), &info) == 0;
    if (programExists && S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "vosk: %s: is a folder, not a program file\n", programName.c_str());
        return 2;
    }
    UNIT* input = CreateNamedUnit("INPUT", program.c_str(), 0);
    input->SetQuiet(true);
    if (!input->Open()) {
        std::fprintf(stderr, "vosk: %s: %s\n", programName.c_str(), LastFileErrorText());
        return 2;
    }
    const std::string outputName = BatchOutputName(program, extension);
    // An output extension equal to the program's would truncate the program being read.
    struct stat outputInfo;
    if (outputName == program ||
        (programExists && stat(outputName.c_str(), &outputInfo) == 0 && outputInfo.st_ino == info.st_ino && outputInfo.st_dev == info.st_dev)) {
        std::fprintf(stderr, "vosk: %s: the output file would be the program itself (output extension %s)\n",
                     programName.c_str(), extension.c_str());
        return 2;
    }
    output = CreateNamedUnit("OUTPUT", outputName.c_str(), kUnitWrite | kUnitTruncate);
    output->SetQuiet(true);
    if (!output->Open()) {
        std::fprintf(stderr, "vosk: %s: %s\n", outputName.c_str(), LastFileErrorText());
        return 2;
    }
    // Quiet only for this first open, whose failure is told on the standard error: a file
    // the program opens for OUTPUT later gets its warning in the output.
    output->SetQuiet(false);
    ResolveUnits(true);
    return 0;
}

// Runs the interpreter loop over INPUT, pushed as the base source: the first error, HALT
// or the end of the file ends it. Returns the number of the error that ended it (0).
int RunInputAsProgram(UNIT& input) {
    EExecute& stack = TheSourceStack();
    stack.Push(std::make_unique<UnitSource>(input), kSourceEcho | kSourceListing);
    stack.SetBase(stack.Depth());
    BatchMode.store(1);
    int failed = 0;
    try {
        ResetWorkspace(0);
        InterpreterLoop();
        failed = RunErrorNumber.load();
    } catch (const VoskInterrupt& e) {
        failed = e.code ? e.code : 1;
    }
    BatchMode.store(0);
    // The last line goes out here: a file that takes no more (a full disk) fails the run.
    try {
        FlushOutputLine();
    } catch (const VoskInterrupt& e) {
        failed = e.code ? e.code : 1;
    }
    return failed;
}

// The file of the program's output that could not be written (the output file, or a file
// the program sent OUTPUT to with OPEN OUTPUT); empty when every write went through.
std::string OutputFailed(UNIT* output) {
    for (UNIT* unit : {output, FindUnit("OUTPUT", kFindIfExists)}) {
        const UNIT* target = unit ? unit->FinalTarget() : nullptr;
        if (target && target->file && std::ferror(target->file) != 0)
            return target->HasFileName() ? target->FileName() : target->Name();
    }
    return {};
}

}  // namespace

int RunProgramFile(const std::string& programName, const std::string& extension) {
    // The program's own folder is where its relative file names are taken: the data files
    // it opens and the files it writes, like its output file beside it.
    const std::string program = AbsoluteProgram(programName);
    MemInitialize();
    CreateStandardUnits();
    UNIT* output = nullptr;
    if (const int status = BindProgramUnits(programName, program, extension, output)) {
        DestroyAllUnits();
        return status;
    }
    SetCurrentDataDirectory(DirectoryPart(program).c_str());

    InitializeBatchEngine();
    SetDefaultDirectory(DirectoryPart(program).c_str());
    Language().beforeInstruction = FlushBatchOutput;

    // INPUT reads the program; the run reads INPUT.
    TheSourceStack().Clear();
    const int failed = RunInputAsProgram(*FindUnit("INPUT"));
    TheSourceStack().Clear();
    const std::string writeFailed = OutputFailed(output);
    DestroyAllUnits();
    if (!writeFailed.empty()) {
        std::fprintf(stderr, "vosk: %s: writing the output failed\n", writeFailed.c_str());
        return 2;
    }
    return failed ? 1 : 0;
}

int RunProgramInSession(const std::string& programName, const std::string& extension) {
    const std::string program = AbsoluteProgram(programName);
    const std::string folder = CurrentDataDirectory();
    EExecute& stack = TheSourceStack();
    const int base = stack.Base();
    const int depth = stack.Depth();
    const auto before = Language().beforeInstruction;
    UNIT* output = nullptr;
    int status = BindProgramUnits(programName, program, extension, output);
    if (status == 0) {
        SetCurrentDataDirectory(DirectoryPart(program).c_str());
        SetDefaultDirectory(DirectoryPart(program).c_str());
        Language().beforeInstruction = FlushBatchOutput;
        status = RunInputAsProgram(*FindUnit("INPUT")) ? 1 : 0;
        if (const std::string failedFile = OutputFailed(output); !failedFile.empty()) {
            std::fprintf(stderr, "vosk: %s: writing the output failed\n", failedFile.c_str());
            status = 2;
        }
    }
    // The session's own input and output again, and what it had on its source stack.
    while (stack.Depth() > depth) stack.Pop();
    stack.SetBase(base);
    QuitFlag.store(0);
    Language().beforeInstruction = before;
    ChangeUnit("INPUT", "KEYBOARD");
    ChangeUnit("OUTPUT", "SCREEN");
    ResolveUnits(true);
    SetCurrentDataDirectory(folder.c_str());
    SetDefaultDirectory(folder.c_str());
    return status;
}
