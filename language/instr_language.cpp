// The language's own instructions (SOURCE, HALT, END(RESET), and the records of DEFAULT,
// DECLARE, DIMENSION and CARDS); and the start-up of the interpreter.
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages_3xx.h"
#include "core/text.h"
#include "eval/evaluator.h"
#include "eval/hooks.h"
#include "language/hooks.h"
#include "language/interp.h"
#include "language/state.h"
#include "sources/formatio/printf.h"
#include "language/cards.h"
#include "language/execute.h"
#include "language/variables.h"
#include "language/instr_declare.h"
#include "language/interp.h"
#include "language/options.h"
#include "language/params.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/types.h"
#include "language/variables.h"
#include "language/workspace.h"

namespace {

constexpr int kMaxSourceDepth = 64;

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string DirectoryOf(const char* path) {
    if (!path) return {};
    std::string p(path);
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// A file name as SOURCE resolves it: as written (relative to the working directory), else
// beside the file that holds the SOURCE line, else in the default directory.
std::string ResolveSourceFile(const std::string& name, const TextSource* from) {
    if (IsFile(name) || name.empty() || name[0] == '/') return name;
    const std::string here = DirectoryOf(from ? from->Name() : nullptr);
    if (!here.empty() && IsFile(here + name)) return here + name;
    if (!TheInterpreter().defaultDirectory.empty() && IsFile(TheInterpreter().defaultDirectory + name)) return TheInterpreter().defaultDirectory + name;
    return name;
}

// SOURCE file: the rest of the statement is the file name, in quotes or as one word.
void InstrSourceFile() {
    TextSource* source = CurrentSource();
    if (!source) return;
    char field[kMaxLineLength + 1];
    source->ReadField(field, kMaxLineLength);
    std::string name(field);
    if (!name.empty() && (name[0] == '\'' || name[0] == '"')) {
        const char quote = name[0];
        const auto close = name.find(quote, 1);
        name = name.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else if (const auto blank = name.find_first_of(" \t"); blank != std::string::npos) {
        name.resize(blank);
    }
    if (name.empty()) {
        RaiseSyntaxError(Msg::SyntaxError, "SOURCE file");
        return;
    }
    // A file that sources itself would otherwise nest until no file can be opened.
    if (TheSourceStack().Depth() >= kMaxSourceDepth) {
        RaiseError(Msg::SourcesNestedMoreThanDeep, static_cast<long>(kMaxSourceDepth));
        return;
    }
    const std::string path = ResolveSourceFile(name, source);
    if (!PushFileSource(path.c_str(), kSourceEcho | kSourceListing)) RaiseError(Msg::FileCannotBeOpened, name.c_str());
}

void InstrHalt() {
    OutputText("Normal Completion\n");
    if (Language().quitApplication && !Language().quitApplication()) {
        InterpreterMode.store(1);
        return;
    }
    QuitFlag.store(1);
}

void InstrResetWorkspace() {
    ResetWorkspace(1);
}

// The "<<<<" mark of a syntax error: the statement read so far, then the mark.
void MarkSyntaxEcho() {
    TextSource* source = CurrentSource();
    if (!source || !source->Echo()) return;
    const std::string& line = source->CurrentLine();
    std::string text = line.substr(0, std::min(source->Column(), line.size()));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    text += " <<<<\n";
    OutputText(text.c_str());
}

void AbandonSources() {
    TheSourceStack().UnwindToBase();
}

constexpr InstructionRecord kLanguageInstructions[] = {
    MakeInstructionRecord("SOURCE", nullptr, InstrSourceFile),
    MakeInstructionRecord("HALT", nullptr, InstrHalt),
    MakeInstructionRecord("END(RESET)", nullptr, InstrResetWorkspace),
    MakeInstructionRecord("DEFAULT", nullptr, InstrDefault),
    MakeInstructionRecord("DECLARE", nullptr, InstrDeclare),
    MakeInstructionRecord("DIMENSION", nullptr, InstrDimension),
    MakeInstructionRecord("CARDS", nullptr, InstrCards),
};

}  // namespace

std::span<const InstructionRecord> LanguageInstructionRecords() {
    return kLanguageInstructions;
}

void SetDefaultDirectory(const char* directory) {
    TheInterpreter().defaultDirectory = directory ? directory : "";
    if (!TheInterpreter().defaultDirectory.empty() && TheInterpreter().defaultDirectory.back() != '/') TheInterpreter().defaultDirectory += '/';
}

void InitializeInterpreter() {
    InitializeTypeTable();
    InitializeEvaluator();
    EvaluatorHooks().matchOptionChoice = MatchOptionChoice;
    EvaluatorHooks().setIntegerVariable = [](const char* name, std::int64_t value) { SetScalarVariable(name, value); };
    InitializeInstructionParsing();
    RegisterInstructionRecords(kLanguageInstructions);
    Hooks().markSyntaxEcho = MarkSyntaxEcho;
    Hooks().abandonSources = AbandonSources;
    SetInterpreterThread();
}
