/*
 * Reads statements from a stack of text sources and runs each through tables of handlers indexed
 * by instruction code. The loop calls RunOneStatement, which hands over to a hook while a block is
 * compiled or run, and otherwise recognises the name, parses and dispatches. One shared record
 * holds the parsed form, so a scope object saves it around statements started inside another.
 * Errors reach the loop as VoskInterrupt; it restores immediate mode and, outside batch, goes on
 * with the next line.
 */
#include "language/interp.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/lexical.h"
#include "core/messages_1xx.h"
#include "core/messages_2xx.h"
#include "core/messages_3xx.h"
#include "core/messages_15xx.h"
#include "core/text.h"
#include "language/execute.h"
#include "language/state.h"
#include "language/textsource.h"
#include "sources/himemory/himemory.h"

std::atomic<int> InterpreterMode{kModeImmediate};
std::atomic<int> QuitFlag{0};
std::atomic<int> GuiWaitCount{0};
std::atomic<int> BatchMode{0};
std::atomic<int> RunErrorNumber{0};

namespace {

InstructionHandler handlers[kMaxInstructionCode + 1] = {};
InstructionHandler prechecks[kMaxInstructionCode + 1] = {};
LanguageHooks languageHooks = {};

using lexical::IsBlank;

// Reads the characters that stand where a name was expected, for the message.
void ReadBadWord(TextSource& source, char* out) {
    int n = 0;
    for (;;) {
        const int c = source.GetChar();
        if (c < 0 || c == '\n' || IsBlank(c) || c == '(') {
            // The stopping character goes back, so that a line end is still there for the loop's
            // SkipLine, which would otherwise drop the following line too.
            source.PushChar(c);
            break;
        }
        if (n < 16) out[n++] = static_cast<char>(c);
    }
    out[n] = '\0';
}

}  // namespace

ParsedInstruction& CurrentInstruction() {
    return TheInterpreter().current;
}

void ClearParsedInstruction(int code, const InstructionEntry* entry, const char* word) {
    ParsedInstruction& current = TheInterpreter().current;
    current.code = code;
    current.entry = entry;
    std::memset(current.word, 0, sizeof current.word);
    // Copies at most one byte less than the field holds, so the zero fill leaves a terminator
    // after a cut word.
    if (word) std::memcpy(current.word, word, std::min<std::size_t>(std::strlen(word), sizeof current.word - 1));
    std::memset(current.options, 0, sizeof current.options);
    std::memset(current.parameters, 0, sizeof current.parameters);
    current.parameterCount = 0;
}

InstructionScope::InstructionScope() : nested_(TheInterpreter().instructionDepth > 0) {
    InterpreterState& state = TheInterpreter();
    if (nested_) {
        const ParsedInstruction& current = state.current;
        code_ = current.code;
        entry_ = current.entry;
        std::memcpy(word_, current.word, sizeof word_);
        // An entry with 5 options and 2 parameters takes 5 + 3 = 8 slots, the parameter part
        // running one past its count. Without an entry the number is not known, so the full option
        // array is saved.
        optionCount_ = current.entry ? std::min(current.entry->optionCount, kMaxOptionSlots) : kMaxOptionSlots;
        parameterCount_ = current.parameterCount;
        std::vector<Slot>& interrupted = state.interruptedSlots;
        base_ = interrupted.size();
        try {
            interrupted.insert(interrupted.end(), current.options, current.options + optionCount_);
            interrupted.insert(interrupted.end(), current.parameters, current.parameters + parameterCount_ + 1);
        } catch (...) {
            // The second insert can fail after the first succeeded; cutting back to base_ leaves
            // the outer scopes' slots as they were.
            interrupted.resize(base_);
            throw;
        }
    }
    // Counted only once it is complete: a scope whose saving failed has no destructor run.
    ++state.instructionDepth;
}

// Scopes must end in the reverse order of their start, since the final resize drops everything
// above base_.
InstructionScope::~InstructionScope() {
    InterpreterState& state = TheInterpreter();
    --state.instructionDepth;
    if (!nested_) return;
    ParsedInstruction& current = state.current;
    current.code = code_;
    current.entry = entry_;
    std::memcpy(current.word, word_, sizeof word_);
    // The address is taken afresh from the index, because deeper scopes may have made the vector
    // grow and move.
    const Slot* kept = state.interruptedSlots.data() + base_;
    std::copy(kept, kept + optionCount_, current.options);
    std::copy(kept + optionCount_, kept + optionCount_ + parameterCount_ + 1, current.parameters);
    current.parameterCount = parameterCount_;
    state.interruptedSlots.resize(base_);
}

void RegisterInstructionHandler(int code, InstructionHandler handler) {
    if (code >= 0 && code <= kMaxInstructionCode) handlers[code] = handler;
}

void RegisterInstructionRecords(std::span<const InstructionRecord> records) {
    for (const InstructionRecord& r : records) {
        SetInstructionOptions(r.code, r.options.data(), static_cast<int>(r.options.size()), r.usage);
        RegisterInstructionHandler(r.code, r.handler);
    }
}

// A code outside the table is ignored without an error.
void RegisterInstructionPrecheck(int code, InstructionHandler check) {
    if (code >= 0 && code <= kMaxInstructionCode) prechecks[code] = check;
}

InstructionHandler FindInstructionHandler(int code) {
    return code >= 0 && code <= kMaxInstructionCode ? handlers[code] : nullptr;
}

LanguageHooks& Language() {
    return languageHooks;
}

InstructionEntry& ReadInstructionName(TextSource& source) {
    source.NextNonBlank();
    const int c = source.PeekChar();
    char word[17] = {};
    InstructionEntry* entry = nullptr;
    // These characters are instructions by themselves and need no blank after them: @NAME leaves
    // NAME to be read next.
    if (c == '@' || c == '?' || c == '{' || c == '}') {
        source.GetChar();
        word[0] = static_cast<char>(c);
        entry = c == '@'   ? FindInstructionByCode(kInstrExecute)
                : c == '?' ? FindInstructionByCode(kInstrDisplay)
                : c == '{' ? FindInstructionByCode(kInstrOpenBrace)
                           : FindInstructionByCode(kInstrCloseBrace);
    } else if (source.ReadName(word) > 0) {
        entry = FindInstructionByName(word);
    } else {
        ReadBadWord(source, word);
    }
    if (!entry) {
        RaiseSyntaxError(Msg::NoInstructionMatches, word);
        throw VoskInterrupt{301};
    }
    // The parsed record is overwritten once the entry is known, so a failed lookup leaves it as it
    // was.
    ClearParsedInstruction(entry->code, entry, word);
    return *entry;
}

int CheckBlockEnd(TextSource& source) {
    if (source.NextNonBlank() == '(') {
        source.GetChar();
        source.NextNonBlank();
        char word[17];
        if (source.ReadName(word) == 0) {
            RaiseSyntaxError(Msg::WordMissingAfter);
            throw VoskInterrupt{206};
        }
        if (source.NextNonBlank() == ')') source.GetChar();
        // Three letters decide: SYS and SYSTEM both match, while SY falls through to error 203.
        if (std::strncmp(word, "SYS", 3) == 0) return kInstrEndSystem;
        if (std::strncmp(word, "RES", 3) == 0) return kInstrResetWorkspace;
        RaiseSyntaxError(Msg::NotOptionHere, word);
        throw VoskInterrupt{203};
    }
    if (InterpreterMode.load() != kModeCompiling) {
        RaiseSyntaxError(Msg::NotInsideBlock, "END or }");
        throw VoskInterrupt{121};
    }
    return kInstrEnd;
}

// The use is counted before the precheck, so an instruction the precheck refuses still counts. The
// code indexes both tables without a range check and must lie between 0 and kMaxInstructionCode.
void InstructionDispatcher(InstructionEntry& entry) {
    PollUserBreak();
    ++entry.useCount;
    if (prechecks[entry.code]) prechecks[entry.code]();
    InstructionHandler handler = handlers[entry.code];
    if (!handler) RaiseErrorHere(Msg::InstructionNotAvailableInThisVersion, entry.name);
    if (languageHooks.beforeInstruction) languageHooks.beforeInstruction();
    handler();
}

void RunOneStatement() {
    const int mode = InterpreterMode.load();
    if (mode == kModeCompiling && languageHooks.compileStatement) {
        languageHooks.compileStatement();
        return;
    }
    if (mode == kModeRunning && languageHooks.runCompiledCode) {
        languageHooks.runCompiledCode();
        return;
    }
    // Reached in immediate mode, or in another mode whose hook is not set. Nothing may keep a
    // pointer into temporary memory from one statement to the next.
    MemResetTemp();
    EExecute& stack = TheSourceStack();
    TextSource* source = stack.Top();
    if (!source) {
        QuitFlag.store(1);
        return;
    }
    // Blank lines, empty statements and comment lines.
    for (;;) {
        const int c = source->NextNonBlank();
        if (c < 0) {
            // After the pop, source no longer names the top, so the call returns and the next one
            // goes on in the source below. At the base nothing is left to return to, and the loop
            // is told to end.
            if (stack.Depth() > stack.Base()) {
                stack.Pop();
            } else {
                QuitFlag.store(1);
            }
            return;
        }
        if (c == '\n') {
            source->GetChar();
            continue;
        }
        if (c == '*') {
            source->SkipLine();
            continue;
        }
        break;
    }
    // Must stand before the name is read, since reading it overwrites the parsed record an
    // interrupted statement still needs.
    const InstructionScope scope;
    InstructionEntry* entry = &ReadInstructionName(*source);
    if (entry->code == kInstrEnd || entry->code == kInstrCloseBrace) {
        const int code = entry->code == kInstrEnd ? CheckBlockEnd(*source) : kInstrCloseBrace;
        if (code == kInstrCloseBrace && InterpreterMode.load() != kModeCompiling) {
            RaiseSyntaxError(Msg::NotInsideBlock, "END or }");
            throw VoskInterrupt{121};
        }
        // END(SYSTEM) is recognised as END but runs as another instruction, so entry and the
        // parsed record are switched before the parser and the dispatcher use them; the record's
        // word stays END.
        if (code != entry->code) {
            entry = FindInstructionByCode(code);
            VOSK_ASSERT(entry != nullptr);
            TheInterpreter().current.code = code;
            TheInterpreter().current.entry = entry;
        }
    }
    if (languageHooks.parseInstruction) languageHooks.parseInstruction(*entry, *source);
    InstructionDispatcher(*entry);
    // The handler may have pushed a source (SOURCE) or emptied the stack (a reset): finish
    // the statement in the source it came from when that is still there.
    if (stack.Contains(source)) source->SkipToSeparator();
}

void InterpreterLoop() {
    InterpreterMode.store(kModeImmediate);
    QuitFlag.store(0);
    RunErrorNumber.store(0);
    while (!QuitFlag.load()) {
        // Cleared each round, so a break meant for the statement just ended does not stop the next
        // one.
        BreakFlag.store(0);
        if (languageHooks.betweenStatements) {
            try {
                languageHooks.betweenStatements();
            } catch (const VoskInterrupt&) {
            }
            if (QuitFlag.load()) break;
        }
        // Going back to the top keeps the hook and the quit flag served during the wait.
        if (GuiWaitCount.load() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        int failed = 0;
        try {
            RunOneStatement();
        } catch (const VoskInterrupt& e) {
            // A zero code becomes 1, since failed doubles as the flag that an error happened.
            failed = e.code != 0 ? e.code : 1;
        } catch (const std::bad_alloc&) {
            // Memory the pools do not manage ran out (the containers of a block being
            // compiled, for one): the request's size is not known here, so none is named.
            try {
                // An interrupt raised along with the message is swallowed, so that the clean-up
                // below still runs.
                RaiseError(Msg::OutOfMemorySizeUnknown);
            } catch (const VoskInterrupt&) {
            }
            failed = Msg::OutOfMemorySizeUnknown.number;
        }
        if (failed) {
            BreakFlag.store(0);
            // Unfinished compiles go and immediate mode returns; otherwise the next statement
            // would still be handed to the compile hook.
            if (languageHooks.discardCompiles) languageHooks.discardCompiles();
            InterpreterMode.store(kModeImmediate);
            if (TextSource* s = CurrentSource()) s->SkipLine();
            // A later statement that succeeds does not clear this number.
            RunErrorNumber.store(failed);
            if (BatchMode.load()) QuitFlag.store(1);
        }
    }
}
