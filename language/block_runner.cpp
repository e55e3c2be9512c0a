// The block runner: runs the code of a compiled block, one run per call.
#include "language/blocks.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/matrix.h"
#include "core/messages_3xx.h"
#include "core/messages_10xx.h"
#include "core/missing.h"
#include "core/text.h"
#include "eval/evaluator.h"
#include "eval/userfunc.h"
#include "language/block_internal.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/kept.h"
#include "language/options.h"
#include "language/params.h"
#include "language/state.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/workspace.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

using namespace blockc;

// --- Running ---------------------------------------------------------------------------

namespace blockc {


// Walks the run stack from the newest run to the oldest, so the innermost block comes first. With
// procedure P called from a main block, P gets "The Error Occurred At" and the main block "Called
// From". A main block is shown by its source name, other blocks by their own name.
void PrintErrorLocation() {
    bool first = true;
    for (auto it = TheInterpreter().runStack.rbegin(); it != TheInterpreter().runStack.rend(); ++it) {
        const Run& r = **it;
        char line[400];
        const std::string where = r.block->kind == BlockKind::Main ? r.block->sourceName : r.block->name;
        // The line comes from r.at, not r.pc: many operations move pc on before they do their
        // work, so during an error pc may already point at the next operation. A long name is cut
        // to fit the buffer.
        std::snprintf(line, sizeof line, "%s %s Line %lld", first ? "The Error Occurred At" : "Called From",
                      where.c_str(), static_cast<long long>(r.block->LineAt(static_cast<int>(r.at))));
        ErrorLinePrinter.load()(line);
        first = false;
    }
}

}  // namespace blockc

namespace {

// The block's own names are visible while one of its statements runs.
class BlockLocalsScope {
public:
    // Remembers the table in force and puts the block's in its place. A block without locals
    // leaves the current table as it is.
    explicit BlockLocalsScope(CompiledBlock& b) : saved_(LocalSymbols()) {
        SetLocalSymbols(b.locals ? b.locals.get() : saved_);
    }
    ~BlockLocalsScope() { SetLocalSymbols(saved_); }
    BlockLocalsScope(const BlockLocalsScope&) = delete;
    BlockLocalsScope& operator=(const BlockLocalsScope&) = delete;

private:
    // Only borrowed, never freed here. Scopes must end in the reverse order of their start, or an
    // older table would be put back too late.
    EHashTable* saved_;
};

// Null until SetFindRunner is called; RunFind raises an error while it is null.
FindRunner findRunner = nullptr;

void RunFrom(CompiledBlock& block, std::size_t pc);

// Parses the kept option field of a FIND block and hands the site to the optimisation.
void RunFind(CompiledBlock& b, std::size_t pc) {
    // The operation holds the record of the option field at pc+1, the goal at pc+2, the start of
    // the body at pc+3 and the place to go on afterwards at pc+4. That last word is left to
    // Execute; the words from pc+5 on are passed as goalAt.
    InstructionEntry* entry = FindInstructionByCode(kInstrFind);
    VOSK_ASSERT(entry != nullptr);
    if (!findRunner) RaiseErrorHere(Msg::InstructionNotAvailableInThisVersion, entry->name);
    // Counted only after the check above, so a FIND refused for want of a runner does not raise
    // the count.
    ++entry->useCount;
    ClearParsedInstruction(kInstrFind, entry, entry->name);
    StringSource options(b.records[static_cast<std::size_t>(b.code[pc + 1])], b.sourceName);
    ParseOptionField(entry->optionCount, entry->options, kOptionsParse, options);
    FindSite site;
    site.block = &b;
    site.goal = static_cast<int>(b.code[pc + 2]);
    site.goalAt = pc + 5;
    site.bodyAt = static_cast<std::size_t>(b.code[pc + 3]);
    findRunner(site);
}

// A real is true when it is valid and not zero, so 0.5 is true and a missing real is false. A
// result that is neither integer nor real counts as false and raises no error.
bool Truth(ExpressionCode* code) {
    Word type = 0;
    EvaluateExpression(&type, code);
    const ValueStackEntry& r = ResultEntry();
    if (type == kTypeInteger) return r.value != 0;
    if (type == kTypeReal) return IsValidValue(r.Real()) && r.Real() != 0.0;
    return false;
}

// Reals are cut towards zero: 2.9 gives 2 and -2.9 gives -2. A missing real or a result of another
// type raises the error, which must not return, since no value follows it.
std::int64_t IntegerOf(ExpressionCode* code) {
    Word type = 0;
    EvaluateExpression(&type, code);
    const ValueStackEntry& r = ResultEntry();
    if (type == kTypeInteger) return r.value;
    if (type == kTypeReal && IsValidValue(r.Real())) return static_cast<std::int64_t>(r.Real());
    RaiseErrorHere(Msg::LoopBoundHasNoIntegerValue);
}

// The index is either a variable with a fixed address or a local one. For a local one the slot's
// value word itself holds the address, so it is looked up afresh at each store.
std::int64_t* IndexAddress(const CompiledBlock& b, const LoopRecord& loop) {
    if (loop.index) return loop.index;
    return reinterpret_cast<std::int64_t*>(b.frame[static_cast<std::size_t>(loop.indexSlot) + kSlotValue]);
}

// Runs one recorded instruction and calls its handler; sources it pushes (SOURCE, a
// procedure file) run to their end here. Its option field and parameters are parsed at
// the first run and kept: later runs evaluate again only what must be (expressions, names),
// and the handler reads the rest of the statement and the cards from the text.
void RunRecordedInstruction(CompiledBlock& b, int code, std::size_t record) {
    InstructionEntry* entry = FindInstructionByCode(code);
    VOSK_ASSERT(entry != nullptr);
    // This may run in the middle of another statement (a user function called by one of
    // its expressions): that one's parsed form and parse are kept aside meanwhile.
    const InstructionScope scope;
    const KeepingPause pause;
    // Grown before the reference below is taken, because a resize could move the elements and
    // leave that reference dangling.
    if (b.keptRecords.size() < b.records.size()) b.keptRecords.resize(b.records.size());
    const std::string& text = b.records[record];
    std::shared_ptr<KeptInstruction>& kept = b.keptRecords[record];
    EExecute& stack = TheSourceStack();
    // Measured before the push, so the statement's own source sits at depth + 1 and anything
    // higher was pushed by the handler.
    const int depth = stack.Depth();
    stack.Push(std::make_unique<StringSource>(kept ? kept->rest : text, b.sourceName), 0);
    TextSource* source = stack.Top();
    // A kept statement's text starts after its parameters: its line is the current one,
    // as it is after parsing, so that the cards are the lines that follow it.
    if (kept) source->PeekChar();
    // Takes the statement's source off on every way out of the function, together with whatever
    // still lies above it. The handler may already have removed it; then nothing is popped, as the
    // sources left belong to others.
    struct PopGuard {
        EExecute& stack;
        TextSource* source;
        ~PopGuard() {
            if (stack.Contains(source)) {
                while (stack.Top() != source) stack.Pop();
                stack.Pop();
            }
        }
    } guard{stack, source};
    ClearParsedInstruction(code, entry, entry->name);
    if (kept) {
        ApplyKeptInstruction(*entry, *kept);
    } else if (Language().parseInstruction == ParseInstruction && CanKeepParsed(*entry, text)) {
        // Reached on the first run only if the standard parser is installed and the statement
        // allows keeping. Otherwise kept stays null, and the branch below parses the text again at
        // each run.
        kept = ParseInstructionKept(*entry, *source, text);
    } else if (Language().parseInstruction) {
        Language().parseInstruction(*entry, *source);
    }
    InstructionDispatcher(*entry);
    // Sources pushed above the statement's own run now.
    if (stack.Contains(source)) {
        source->SkipLine();
        // If depth was 2, the statement's source is at 3 and a file pushed by the handler at 4:
        // statements run until the depth is back to 3. They run in immediate mode, and the block's
        // mode is put back afterwards.
        if (stack.Depth() > depth + 1) {
            const int saved = InterpreterMode.load();
            InterpreterMode.store(kModeImmediate);
            while (stack.Depth() > depth + 1 && !QuitFlag.load()) RunOneStatement();
            InterpreterMode.store(saved);
        }
    }
}

}  // namespace

// A negative value means no trace. From zero up it is the start time, and Execute prints each
// operation's position with the seconds passed since then.
std::int64_t& ExecutionTraceSince() {
    return TheInterpreter().debugging.traceSince;
}

namespace {

// Runs operations until a kReturn or the quit flag. Each case must set run.pc itself, since
// nothing else moves it on; a case that forgets would repeat forever.
void Execute(Run& run) {
    CompiledBlock& b = *run.block;
    // Expressions are evaluated in place through pointers into this vector, so it must not be
    // resized while the block runs.
    const std::vector<Word>& code = b.code;
    auto at = [&](std::size_t i) { return code[i]; };
    for (;;) {
        // Polled before every operation, so that a loop without end in the user's program can
        // still be interrupted.
        PollUserBreak();
        if (QuitFlag.load()) return;
        const std::size_t pc = run.pc;
        run.at = pc;
        if (const std::int64_t since = ExecutionTraceSince(); since >= 0)
            OutputPrintf("%8ld: %ld\n", static_cast<long>(pc), static_cast<long>(std::time(nullptr) - since));
        switch (at(pc)) {
            case exec::kEvaluate: {
                auto* e = reinterpret_cast<ExpressionCode*>(const_cast<Word*>(&code[pc + 1]));
                // The length counts the words of the expression alone, hence the extra 1 for the
                // operation word: at pc 10 with length 6 the next operation is at 17.
                run.pc = pc + 1 + static_cast<std::size_t>(e->length);
                Word type = 0;
                // Scalar arithmetic allocates nothing: it needs no memory level of its own.
                if (ScalarOnlyCode(e)) {
                    EvaluateExpression(&type, e);
                    break;
                }
                MemLevelScope level;
                EvaluateExpression(&type, e);
                break;
            }
            case exec::kJump:
            case exec::kJumpAlso:
                run.pc = static_cast<std::size_t>(at(pc + 1));
                break;
            case exec::kJumpIfFalse: {
                MemLevelScope level;
                auto* e = reinterpret_cast<ExpressionCode*>(const_cast<Word*>(&code[pc + 2]));
                const bool truth = Truth(e);
                // The word after the operation is the target for false, and the expression starts
                // at pc+2. At pc 20 with length 5, true goes on at 27 and false at the position
                // stored in code[21].
                run.pc = truth ? pc + 2 + static_cast<std::size_t>(e->length) : static_cast<std::size_t>(at(pc + 1));
                break;
            }
            case exec::kInstruction: {
                MemLevelScope level;
                run.pc = pc + 3;
                BlockLocalsScope locals(b);
                RunRecordedInstruction(b, static_cast<int>(at(pc + 1)), static_cast<std::size_t>(at(pc + 2)));
                break;
            }
            // Bounds and step are evaluated once, here, and kept in the run's own state words, so
            // changing their variables inside the loop has no effect on it.
            case exec::kDoInit: {
                MemLevelScope level;
                LoopRecord& loop = b.loops[static_cast<std::size_t>(at(pc + 1))];
                const std::int64_t start = IntegerOf(loop.start);
                const std::int64_t end = IntegerOf(loop.end);
                const std::int64_t step = loop.step ? IntegerOf(loop.step) : 1;
                if (step == 0) RaiseErrorHere(Msg::StepOfDoZero);
                Word* s = &run.state[static_cast<std::size_t>(loop.state)];
                s[0] = start;
                s[1] = end;
                s[2] = step;
                // The test depends on the direction: 5 to 1 with step 1 skips the body, with step
                // -1 it runs. A skipped loop leaves its index variable untouched.
                if (step > 0 ? start > end : start < end) {
                    run.pc = static_cast<std::size_t>(at(pc + 2));
                } else {
                    *IndexAddress(b, loop) = start;
                    run.pc = pc + 3;
                }
                break;
            }
            case exec::kDoStep: {
                LoopRecord& loop = b.loops[static_cast<std::size_t>(at(pc + 1))];
                Word* s = &run.state[static_cast<std::size_t>(loop.state)];
                // Steps from the kept counter, not from the index variable, so assigning to the
                // index in the body does not change the number of passes. For 1 to 10 by 4 the
                // values are 1, 5 and 9; 13 ends the loop and the index stays at 9.
                const std::int64_t next = s[0] + s[2];
                const bool more = s[2] > 0 ? next <= s[1] && next > s[0] : next >= s[1] && next < s[0];
                if (more) {
                    s[0] = next;
                    *IndexAddress(b, loop) = next;
                    run.pc = static_cast<std::size_t>(at(pc + 2));
                } else {
                    run.pc = pc + 3;
                }
                break;
            }
            case exec::kDoforInit:
            case exec::kDoforNext: {
                MemLevelScope level;
                LoopRecord& loop = b.loops[static_cast<std::size_t>(at(pc + 1))];
                Word* s = &run.state[static_cast<std::size_t>(loop.state)];
                // The two operations share the code but swap their exits: Init falls through into
                // the body and jumps when there is nothing to do, while Next jumps back to the
                // body and falls through at the end.
                const bool init = at(pc) == exec::kDoforInit;
                if (init) {
                    s[0] = 0;
                    // s[0] counts the passes begun and s[1] is their total, fixed at Init. A count
                    // of zero or less skips the loop.
                    s[1] = loop.count ? IntegerOf(loop.count) : static_cast<Word>(loop.items.size());
                }
                if (s[0] >= s[1]) {
                    run.pc = init ? static_cast<std::size_t>(at(pc + 2)) : pc + 3;
                    break;
                }
                ++s[0];
                // Set before the element is evaluated, so its expression can use the number of the
                // pass. Passes count from 1, hence the s[0] - 1 when taking an item from the list.
                SetScalarVariable("%DOFORPASS", static_cast<std::int64_t>(s[0]));
                Word type = 0;
                EvaluateExpression(&type, loop.count ? loop.element : loop.items[static_cast<std::size_t>(s[0] - 1)]);
                if (loop.seriesSlot >= 0) {
                    Word* slot = &b.frame[static_cast<std::size_t>(loop.seriesSlot)];
                    slot[kSlotValue] = reinterpret_cast<Word>(ResultEntry().Pointer<SERIES>());
                    // A null series marks the slot as having no type, so that the type word and
                    // the pointer always agree.
                    slot[kSlotActual] = slot[kSlotValue] != 0 ? kTypeSeriesReal : 0;
                }
                run.pc = init ? pc + 3 : static_cast<std::size_t>(at(pc + 2));
                break;
            }
            case exec::kMenu: {
                MemLevelScope level;
                const std::size_t exit = static_cast<std::size_t>(at(pc + 1));
                const int n = static_cast<int>(at(pc + 2));
                auto* prompt = reinterpret_cast<ExpressionCode*>(const_cast<Word*>(&code[pc + 19]));
                // Gives a string of its own, since the result entry is used again by the next
                // evaluation. Anything but a string becomes empty text.
                auto text = [](ExpressionCode* c) {
                    Word type = 0;
                    EvaluateExpression(&type, c);
                    const char* t = type == kTypeString ? ResultEntry().Pointer<const char>() : nullptr;
                    return std::string(t ? t : "");
                };
                menuHooks.begin(text(prompt).c_str());
                int offered = 0;
                std::size_t bodies[12] = {};
                for (int i = 0; i < n && offered < 12; ++i) {
                    // Each word from pc+3 on is the position of a choice, laid out as an operation
                    // word, its text expression and then its body. At most 12 choices are offered,
                    // the size of bodies.
                    const std::size_t p = static_cast<std::size_t>(at(pc + 3 + static_cast<std::size_t>(i)));
                    auto* c = reinterpret_cast<ExpressionCode*>(const_cast<Word*>(&code[p + 1]));
                    menuHooks.addChoice(text(c).c_str());
                    bodies[offered++] = p + 1 + static_cast<std::size_t>(c->length);
                }
                const int answer = menuHooks.show(1);
                SetScalarVariable("%MENUSTATUS", static_cast<std::int64_t>(answer));
                // Answers count from 1, so answer 2 runs bodies[1]. Zero or a number beyond the
                // choices offered leaves the menu.
                run.pc = answer >= 1 && answer <= offered ? bodies[answer - 1] : exit;
                break;
            }
            case exec::kFind: {
                MemLevelScope level;
                BlockLocalsScope locals(b);
                RunFind(b, pc);
                // The body is run by separate runs started through RunFindBody, so this run simply
                // goes on behind it once the runner is done.
                run.pc = static_cast<std::size_t>(at(pc + 4));
                break;
            }
            case exec::kFindValue: {
                auto* e = reinterpret_cast<ExpressionCode*>(const_cast<Word*>(&code[pc + 1]));
                run.pc = pc + 1 + static_cast<std::size_t>(e->length);
                Word type = 0;
                EvaluateExpression(&type, e);
                const ValueStackEntry& r = ResultEntry();
                // The goal is always a real: an integer 3 becomes 3.0, a missing integer becomes
                // the missing real, and a result of another type counts as missing.
                TheInterpreter().findGoalValue = type == kTypeReal      ? r.Real()
                                : type == kTypeInteger ? (r.value == kIntegerMissing ? MissingValue : static_cast<double>(r.value))
                                                       : MissingValue;
                break;
            }
            // Ends this run only; RunFrom then restores the caller's frame and mode.
            case exec::kReturn:
                return;
            default:
                ProgramBug("blocks", __LINE__);
        }
    }
}

}  // namespace

namespace {

void RunFrom(CompiledBlock& block, std::size_t pc) {
    // Tested before the push, so 64 runs may be active and the 65th raises the error.
    if (static_cast<int>(TheInterpreter().runStack.size()) >= kMaxRunDepth) RaiseErrorHere(Msg::ProceduresAndFunctionsNestedMore, static_cast<long>(kMaxRunDepth));
    // Each run gets fresh zeroed loop state, while the frame belongs to the block. A FIND body
    // thus sees the block's locals but not the loop counters of the run around it.
    Run run{&block, pc, pc, std::vector<Word>(static_cast<std::size_t>(block.stateWords), 0)};
    TheInterpreter().runStack.push_back(&run);
    Word* savedFrame = LocalFrame();
    const int savedMode = InterpreterMode.load();
    // The run stack holds a pointer to the local run, so it must be popped before run goes away.
    // Being declared later, the guard is destroyed first, also when an error unwinds.
    struct Guard {
        Word* frame;
        int mode;
        ~Guard() {
            TheInterpreter().runStack.pop_back();
            LocalFrame() = frame;
            InterpreterMode.store(mode);
        }
    } guard{savedFrame, savedMode};
    // A main block has a frame only for its DOFOR variables over series.
    if (block.kind != BlockKind::Main || !block.frame.empty()) LocalFrame() = block.frame.data();
    InterpreterMode.store(kModeRunning);
    Execute(run);
}

}  // namespace

void RunCompiledCode(CompiledBlock& block) {
    RunFrom(block, 0);
}

// Passing null makes FIND unavailable again.
void SetFindRunner(FindRunner runner) {
    findRunner = runner;
}

double RunFindBody(const FindSite& site) {
    // Reset first, so a body that ends without reaching a kFindValue gives a missing value and not
    // the one from the previous evaluation. If several are reached, the last one counts.
    TheInterpreter().findGoalValue = MissingValue;
    MemLevelScope level;
    RunFrom(*site.block, site.bodyAt);
    return TheInterpreter().findGoalValue;
}

// Finds the innermost run that is not a main block. With main, P and another main on the stack the
// result is P; with main blocks alone it is null.
CompiledBlock* RunningProcedure() {
    for (auto it = TheInterpreter().runStack.rbegin(); it != TheInterpreter().runStack.rend(); ++it)
        if ((*it)->block->kind != BlockKind::Main) return (*it)->block;
    return nullptr;
}

// The depth is the one to come back to, so it must be taken before the sources are pushed: with
// depth 2 and two sources pushed, statements run until the stack falls from 4 to 2. If the quit
// flag is set, the remaining sources stay on the stack.
void RunPushedSources(int depth) {
    EExecute& stack = TheSourceStack();
    const int saved = InterpreterMode.load();
    InterpreterMode.store(kModeImmediate);
    struct Restore {
        int mode;
        ~Restore() { InterpreterMode.store(mode); }
    } restore{saved};
    while (stack.Depth() > depth && !QuitFlag.load()) RunOneStatement();
}
