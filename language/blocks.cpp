/*
 * Holds the memory of compiled blocks (code words, frame slots and copied expressions) and plugs
 * the block compiler into the interpreter. A control word met as a statement goes from its handler
 * to BeginCompile, which gets the instruction's code and the current source. Functions are entered
 * from the other side: the evaluator calls a hook that finds the block in the function's header
 * and runs it. InitializeControlStructures makes these connections, so neither path works before
 * it has run. The compiler status and the list of defined blocks live in the interpreter's state,
 * not here.
 */
#include "language/blocks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/matrix.h"
#include "core/messages_10xx.h"
#include "core/missing.h"
#include "core/text.h"
#include "eval/evaluator.h"
#include "eval/hooks.h"
#include "eval/userfunc.h"
#include "language/block_internal.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/params.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/workspace.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

using namespace blockc;

namespace blockc {

std::string BaseName(const char* path) {
    std::string p = path ? path : "";
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Procedures and functions stay defined until the workspace is reset.
std::vector<std::unique_ptr<CompiledBlock>>& DefinedBlocks() {
    return TheInterpreter().definedBlocks;
}

MenuHooks menuHooks = {
    [](const char*) {},
    [](const char*) {},
    [](int) { return 0; },
};

}  // namespace blockc

// --- Blocks --------------------------------------------------------------------------

CompiledBlock::CompiledBlock(BlockKind k, const char* n) : kind(k), name(n ? n : "") {}

// The copies were allocated by Keep as arrays of Word, so they must be cast back and deleted as
// such.
CompiledBlock::~CompiledBlock() {
    for (ExpressionCode* c : kept_) delete[] reinterpret_cast<Word*>(c);
}

// The length counts Words from the start of the code, its own word included, so a length of 5
// copies exactly five Words. The returned pointer stays good when more code is kept, because kept_
// holds pointers and growing it does not move the copies. Null gives null, which lets callers pass
// optional expressions straight through.
ExpressionCode* CompiledBlock::Keep(const ExpressionCode* code) {
    if (!code) return nullptr;
    Word* copy = new Word[static_cast<std::size_t>(code->length)];
    std::memcpy(copy, code, static_cast<std::size_t>(code->length) * sizeof(Word));
    kept_.push_back(reinterpret_cast<ExpressionCode*>(copy));
    return kept_.back();
}

// The result is a word index, not a slot number: the first three slots get 0, 4 and 8. Growing the
// frame may move it, so keep the index and not a pointer into the frame.
int CompiledBlock::AddSlot(TypeCode type, bool makeObject) {
    const int slot = static_cast<int>(frame.size());
    frame.resize(frame.size() + kSlotWords, 0);
    SetSlotType(slot, type, makeObject);
    return slot;
}

// A scalar gets storage whatever makeObject says, but without makeObject its kSlotActual stays 0,
// which marks the slot as holding nothing yet. For other types makeObject decides whether an
// object exists at all.
void CompiledBlock::SetSlotType(int slot, TypeCode type, bool makeObject) {
    Word* s = &frame[static_cast<std::size_t>(slot)];
    s[kSlotDeclared] = type;
    s[kSlotValue] = 0;
    s[kSlotActual] = 0;
    s[kSlotObject] = 0;
    EObject* object = nullptr;
    if (IsScalar(type)) {
        object = new ScalarValuePerm(type);
    } else if (makeObject) {
        object = CreateObjectOfType(type, kPoolPermanent);
    }
    if (object) {
        owned.push_back(object);
        s[kSlotObject] = reinterpret_cast<Word>(object);
    }
    if (IsScalar(type)) {
        // ScalarStorage reads the declared type and the object back from the slot, so both words
        // must be stored before this call.
        s[kSlotValue] = reinterpret_cast<Word>(ScalarStorage(slot));
        if (makeObject) s[kSlotActual] = Reference(type);
    } else if (object) {
        s[kSlotValue] = reinterpret_cast<Word>(object);
        s[kSlotActual] = type;
    }
}

// The declared type picks the member of the value object whose address is returned; a type other
// than integer, real or complex uses the record member. Null when the slot has no object.
void* CompiledBlock::ScalarStorage(int slot) const {
    const Word* s = &frame[static_cast<std::size_t>(slot)];
    auto* v = reinterpret_cast<ScalarValue*>(s[kSlotObject]);
    if (!v) return nullptr;
    switch (s[kSlotDeclared]) {
        case kTypeInteger: return &v->integer;
        case kTypeReal: return &v->real;
        case kTypeComplex: return &v->complex;
        default: return v->record;
    }
}

std::int64_t CompiledBlock::LineAt(int position) const {
    std::int64_t line = 0;
    for (const LineMark& m : lines) {
        if (m.position > position) break;
        line = m.line;
    }
    return line;
}

void EmitCode(CompiledBlock& block, int count, const Word* words) {
    block.code.insert(block.code.end(), words, words + count);
}

void DropLastCodeWords(CompiledBlock& block) {
    // Without the minimum, the unsigned subtraction below would wrap around for a block of fewer
    // than three words.
    const std::size_t n = std::min<std::size_t>(3, block.code.size());
    block.code.resize(block.code.size() - n);
}

// A block is not an EObject; the symbol's value only carries its address. Use this just on values
// made by SymbolOfBlock.
CompiledBlock* BlockOfSymbol(EObject* value) {
    return reinterpret_cast<CompiledBlock*>(value);
}

EObject* SymbolOfBlock(CompiledBlock* block) {
    return reinterpret_cast<EObject*>(block);
}

CompilerStatus& TheCompilerStatus() {
    return TheInterpreter().compiler;
}

MenuHooks& Menus() {
    return menuHooks;
}

void CompilerStatus::PushBlock(int kind, int flags, Word first, Word second) {
    Open o{};
    o.kind = kind;
    o.flags = flags;
    o.first = first;
    o.second = second;
    stack_.push_back(std::move(o));
}

bool CompilingBlock() {
    return Status().Compiling();
}

namespace {

// Clearing the list destroys the blocks, so a block pointer taken from a symbol earlier must not
// be used after a reset.
void ResetBlocks(int) {
    DiscardCompiles();
    DefinedBlocks().clear();
}

void InstrControlWord() {
    TextSource* source = CurrentSource();
    if (!source) return;
    BeginCompile(CurrentInstruction().code, *source);
}

}  // namespace

namespace {

// Opcode 24 runs a function's block through these.
void RunFunctionBlock(Word* header) {
    // Word 4 of the header is taken as the block's address, so code that fills a function's header
    // must store it there.
    RunCompiledCode(*reinterpret_cast<CompiledBlock*>(header[4]));
}

EObject* NewTempObject(Word type) {
    return CreateObjectOfType(static_cast<TypeCode>(type), 0);
}

Word ReferenceOf(Word type) {
    return Reference(static_cast<TypeCode>(type));
}

void InstallUserFunctionCalls() {
    EvalHooks& hooks = EvaluatorHooks();
    hooks.runFunction = RunFunctionBlock;
    hooks.createObject = NewTempObject;
    hooks.referenceType = ReferenceOf;
}

// The array of an array literal ||a,b|c,d||. Code compiled into a block runs long after
// the statement that held it, so there the array belongs to the block; elsewhere it is a
// temporary of the statement.
EObject* ArrayLiteral(int rows, int cols, TypeCode type) {
    // The block pointer is null unless a compile is in progress, and that alone decides who owns
    // the array.
    CompiledBlock* block = Status().Block();
    MATRIX* array = block ? NewArray(type, kPoolPermanent) : NewTempArray(type);
    if (!array) return nullptr;
    if (block) block->owned.push_back(array);
    DimensionArray(array, rows, cols);
    return array;
}

// LOCAL, TYPE and OPTION are read while a procedure compiles; run anywhere else they are
// misplaced.
void InstrOutsideProcedure() {
    RaiseSyntaxErrorHere(Msg::CanOnlyStandInsideProcedure, CurrentInstruction().entry->name);
}

constexpr InstructionRecord kControlInstructions[] = {
    MakeInstructionRecord("PROCEDURE", nullptr, InstrControlWord),
    MakeInstructionRecord("FUNCTION", nullptr, InstrControlWord),
    MakeInstructionRecord("DO", nullptr, InstrControlWord),
    MakeInstructionRecord("DOFOR", nullptr, InstrControlWord),
    MakeInstructionRecord("WHILE", nullptr, InstrControlWord),
    MakeInstructionRecord("UNTIL", nullptr, InstrControlWord),
    MakeInstructionRecord("LOOP", nullptr, InstrControlWord),
    MakeInstructionRecord("IF", nullptr, InstrControlWord),
    MakeInstructionRecord("ELSE", nullptr, InstrControlWord),
    MakeInstructionRecord("{", nullptr, InstrControlWord),
    MakeInstructionRecord("}", nullptr, InstrControlWord),
    MakeInstructionRecord("END", nullptr, InstrControlWord),
    MakeInstructionRecord("BREAK", nullptr, InstrControlWord),
    MakeInstructionRecord("NEXT", nullptr, InstrControlWord),
    MakeInstructionRecord("RETURN", nullptr, InstrControlWord),
    MakeInstructionRecord("MENU", nullptr, InstrControlWord),
    MakeInstructionRecord("CHOICE", nullptr, InstrControlWord),
    MakeInstructionRecord("LOCAL", nullptr, InstrOutsideProcedure),
    MakeInstructionRecord("TYPE", nullptr, InstrOutsideProcedure),
    MakeInstructionRecord("OPTION", nullptr, InstrOutsideProcedure),
};

}  // namespace

void BeginFindBlock() {
    // FIND shares the control words' path, which reads the code from CurrentInstruction, so FIND
    // must still be the current instruction here.
    InstrControlWord();
}

std::span<const InstructionRecord> ControlInstructionRecords() {
    return kControlInstructions;
}

void InitializeControlStructures() {
    Language().compileStatement = CompileStatement;
    Language().discardCompiles = DiscardCompiles;
    Language().runCompiledCode = nullptr;
    RegisterInstructionRecords(ControlInstructionRecords());
    Hooks().printErrorLocation = PrintErrorLocation;
    RegisterWorkspaceReset(kResetTables, ResetBlocks);
    InstallUserFunctionCalls();
    SetArrayLiteralMaker(ArrayLiteral);
}

// A negative frameSlot marks a name that lives outside any frame. For a slot at word 8, word 10
// tells whether it holds anything and word 9 is the result. For a local scalar that result is the
// address of the bare storage, while a global gives its value object.
EObject* SymbolCurrentObject(const SymbolEntry* entry) {
    if (!entry) return nullptr;
    if (entry->frameSlot < 0) return entry->value;
    const Word* frame = LocalFrame();
    if (!frame || !frame[entry->frameSlot + kSlotActual]) return nullptr;
    return reinterpret_cast<EObject*>(frame[entry->frameSlot + kSlotValue]);
}
