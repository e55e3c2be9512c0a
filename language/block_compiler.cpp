// The block compiler: statements of a control structure, procedure or function into a block.
#include "language/blocks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/lexical.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_2xx.h"
#include "core/messages_3xx.h"
#include "core/messages_10xx.h"
#include "core/missing.h"
#include "core/text.h"
#include "eval/evaluator.h"
#include "eval/userfunc.h"
#include "language/block_internal.h"
#include "language/cards.h"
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

// --- Compiling -------------------------------------------------------------------------

namespace {

// The index the next emitted word will get. Jump targets and loop starts are such indices, so they
// stay valid when the code vector grows, as a pointer into it would not.
int Position() {
    return static_cast<int>(Status().block_->code.size());
}

// Puts the words of the expression inline behind the word that uses them, so the instruction word
// must be emitted first.
void EmitExpression(const ExpressionCode* code) {
    EmitCode(*Status().block_, static_cast<int>(code->length), code->Words());
}

// Compiles an expression of the statement (General context) into the block after `op`.
void EmitCompiled(Word opcode, std::initializer_list<Word> operands, TypeCode wanted, TextSource& source,
                  const char* what) {
    // The expression is compiled before anything is emitted, so a syntax error leaves no half
    // instruction in the block. The array w has room for the opcode and three operands. With one
    // operand, an instruction that begins at 20 has its operand at 21 and its expression from 22
    // on; callers rely on this to find the jump word they fill in later.
    CompileResult r = CompileExpression(CompileContext::General, wanted, source);
    if (!r.code) RaiseSyntaxErrorHere(Msg::Missing, what);
    Word w[4];
    int n = 0;
    w[n++] = opcode;
    for (Word x : operands) w[n++] = x;
    EmitCode(*Status().block_, n, w);
    EmitExpression(r.code);
}

// For expressions that do not belong at the present place in the code, such as loop bounds, the
// condition of UNTIL and option defaults: the block keeps the code and the caller holds a pointer
// to it.
ExpressionCode* CompileKept(TypeCode wanted, TextSource& source, const char* what) {
    CompileResult r = CompileExpression(CompileContext::General, wanted, source);
    if (!r.code) RaiseSyntaxErrorHere(Msg::Missing, what);
    return Status().block_->Keep(r.code);
}

// Used where the compiler builds the text itself or has cut it out of a statement. The expression
// must use up the whole text: anything left behind it is an error and is not dropped.
ExpressionCode* CompileTextKept(TypeCode wanted, const std::string& text) {
    StringSource s(text);
    CompileResult r = CompileExpression(CompileContext::General, wanted, s);
    if (!r.code) RaiseSyntaxErrorHere(Msg::Missing, text.c_str());
    if (!StatementEnd(s.NextNonBlank())) RaiseSyntaxErrorHere(Msg::CannotStandHere, text.c_str());
    return Status().block_->Keep(r.code);
}

// Looks through the whole stack, not just at its top, so a declaration inside an IF or a brace of
// a procedure still counts as inside it.
bool InsideProcedure() {
    for (const auto& o : Status().stack_)
        if (o.kind == kBlockProcedure || o.kind == kBlockFunction) return true;
    return false;
}

// Searches from the innermost block outward and passes over IF, ELSE, braces, FIND, MENU and
// CHOICE, so a BREAK within an IF leaves the loop around it. Returns an index into the stack, or
// -1 when no loop is open.
int FindLoop() {
    for (int i = static_cast<int>(Status().stack_.size()) - 1; i >= 0; --i) {
        const int k = Status().stack_[static_cast<std::size_t>(i)].kind;
        if (k == kBlockDo || k == kBlockDofor || k == kBlockWhile || k == kBlockUntil || k == kBlockLoop) return i;
        if (k == kBlockProcedure || k == kBlockFunction) break;
    }
    return -1;
}

// Fills jump words that were emitted as 0 because their target was not yet known. The list holds
// indices of operand words, not of the jump opcodes.
void Patch(const std::vector<int>& words, int target) {
    for (int w : words) Status().block_->code[static_cast<std::size_t>(w)] = target;
}

void FinishCompile();
void StatementDone();

// Closes the innermost block.
void CloseBlock() {
    // Taken off the stack before the switch, so that back() below is the enclosing block; a
    // closing CHOICE finds its MENU there. For most kinds, first is the position to jump back to
    // and second the word still waiting for the exit position.
    CompilerStatus::Open o = std::move(Status().stack_.back());
    Status().stack_.pop_back();
    CompiledBlock& b = *Status().block_;
    bool closedIf = false;
    switch (o.kind) {
        case kBlockDo:
        case kBlockDofor: {
            // NEXT goes to the step word, not to the body, so the loop still advances. Example:
            // kDoInit at 10 has its exit word at 12 and the body starts at 13; if the body ends at
            // 19, the step takes 20 to 22 and the exit is 23, which goes into word 12, into the
            // loop record and into the jumps of BREAK.
            const int step = Position();
            EmitCode(b, {o.kind == kBlockDo ? exec::kDoStep : exec::kDoforNext, o.loop, o.first});
            Patch(o.nexts, step);
            const int exit = Position();
            b.loops[static_cast<std::size_t>(o.loop)].exit = exit;
            b.code[static_cast<std::size_t>(o.second)] = exit;
            Patch(o.breaks, exit);
            break;
        }
        case kBlockWhile:
            // The jump goes back to the condition, which stands at the top, and NEXT does the
            // same, so the condition is tested again before another pass. The exit is behind this
            // jump.
            EmitCode(b, {exec::kJump, o.first});
            b.code[static_cast<std::size_t>(o.second)] = Position();
            Patch(o.nexts, static_cast<int>(o.first));
            Patch(o.breaks, Position());
            break;
        case kBlockUntil: {
            // The condition is tested after the body, so NEXT must land here and not at the top.
            // Here second is no code position but the pointer to the condition kept at the
            // heading; a false result jumps back to the first word of the body, a true one runs on
            // past the loop.
            Patch(o.nexts, Position());
            auto* cond = reinterpret_cast<ExpressionCode*>(o.second);
            EmitCode(b, {exec::kJumpIfFalse, o.first});
            EmitExpression(cond);
            Patch(o.breaks, Position());
            break;
        }
        case kBlockLoop:
            // No condition is emitted, so the loop itself never ends: a BREAK or a RETURN has to
            // leave it.
            EmitCode(b, {exec::kJump, o.first});
            Patch(o.nexts, static_cast<int>(o.first));
            Patch(o.breaks, Position());
            break;
        case kBlockIf:
            // A false condition lands just behind the body. If an ELSE follows, it moves this
            // target on past the jump it emits here.
            b.code[static_cast<std::size_t>(o.second)] = Position();
            closedIf = true;
            // An ELSE binds to the innermost IF that closed with this statement.
            if (!Status().pendingIf) Status().pendingIfJump = static_cast<int>(o.second);
            break;
        case kBlockElse:
            // The jump at the end of the IF's body now goes past the ELSE's statements.
            b.code[static_cast<std::size_t>(o.second)] = Position();
            break;
        case kBlockMenu: {
            // The words from second on are the exit, the number of choices and 16 places for their
            // positions, all reserved by the MENU statement. No more than 16 positions are
            // written, since the prompt's expression follows directly behind the table.
            const int exit = Position();
            b.code[static_cast<std::size_t>(o.second)] = exit;
            const std::size_t n = std::min<std::size_t>(o.menuChoices.size(), 16);
            b.code[static_cast<std::size_t>(o.second) + 1] = static_cast<Word>(n);
            for (std::size_t i = 0; i < n; ++i) b.code[static_cast<std::size_t>(o.second) + 2 + i] = o.menuChoices[i];
            Patch(o.breaks, exit);
            break;
        }
        case kBlockChoice: {
            // The end of a choice's statements goes on after the menu.
            EmitCode(b, {exec::kJump, 0});
            // The CHOICE is already off the stack, so back() is its MENU. The jump is noted among
            // the MENU's breaks and gets its target when the MENU closes.
            Status().stack_.back().breaks.push_back(Position() - 1);
            break;
        }
        case kBlockFind:
            // After the body the goal is evaluated again, so the jump goes back to the kFindValue
            // word. The last operand of kFind receives the position behind the whole block.
            EmitCode(b, {exec::kJump, o.first});
            b.code[static_cast<std::size_t>(o.second)] = Position();
            break;
        case kBlockProcedure:
        case kBlockFunction:
            // Running off the end of the body returns to the caller just as a RETURN does.
            EmitCode(b, {exec::kReturn});
            break;
        default:
            break;
    }
    // Set after the switch, so that when several one-statement IFs close together, the first and
    // innermost one keeps its jump word. In IF A, IF B, statement, ELSE, the false jump of A
    // already points at the word where ELSE then puts its own jump, so a false A skips the ELSE's
    // statements as well.
    if (closedIf) Status().pendingIf = true;
    if (Status().stack_.empty()) {
        // The outermost block is closed, but an ELSE may still come. The block is therefore
        // neither run nor defined yet; CompileStatement decides when it sees the next statement or
        // the end of the input.
        if (Status().pendingIf) {
            Status().awaitElse = true;
            return;
        }
        FinishCompile();
        return;
    }
    // A closed block counts as one statement of the block around it, which may in turn close. This
    // function and StatementDone call each other until they reach a block that waits for END or a
    // brace, or the stack is empty.
    StatementDone();
}

// A statement ended: blocks that are one statement (IF, ELSE without braces) close.
void StatementDone() {
    if (Status().stack_.empty()) return;
    CompilerStatus::Open& o = Status().stack_.back();
    // Flag 1 marks a block whose body is one statement. A body in braces uses it too: the brace
    // block is that one statement, so the closing brace also closes the heading beneath it.
    if (o.flags & 1) CloseBlock();
}

// Defines a procedure or function, or runs a main block.
void FinishCompile() {
    // The block is moved out and the compiler's state, local symbols and mode are put back before
    // anything runs. Code run below therefore meets the interpreter as it was before the compile
    // and may start a compile of its own.
    std::unique_ptr<CompiledBlock> block = std::move(Status().block_);
    Status().stack_.clear();
    Status().pendingIf = false;
    Status().awaitElse = false;
    SetLocalSymbols(Status().savedLocals);
    Status().savedLocals = nullptr;
    InterpreterMode.store(Status().savedMode);
    // Besides ending the run, this gives a target to jumps whose exit is the end of the code: an
    // IF that closes last has its false jump pointing exactly here.
    EmitCode(*block, {exec::kReturn});
    block->complete = true;
    ListCompiledBlock(*block);
    if (block->kind == BlockKind::Main) {
        RunCompiledCode(*block);
        return;
    }
    CompiledBlock* b = block.get();
    if (b->kind == BlockKind::Function) {
        // LOCAL, OPTION and TYPE in the body can change the frame and the by-reference marks, so
        // the frame's address and size and the formals' words are filled in only now. From word 8
        // on there is one word for each formal: its slot, combined with the by-reference flag
        // where it applies.
        b->header[2] = reinterpret_cast<Word>(b->frame.data());
        b->header[5] = static_cast<Word>(b->frame.size());
        for (std::size_t k = 0; k < b->parameters.size(); ++k)
            b->header[8 + k] = b->parameters[k] | (b->byReference[k] ? kUserFunctionByReference : 0);
    }
    // The list takes ownership, and the raw pointer b stays valid because only the owner moves.
    // The symbol declared next refers to the block, so the block has to outlive this function.
    DefinedBlocks().push_back(std::move(block));
    // A function was already declared as REAL at its heading. Declaring it again here gives it the
    // type its result slot has now, which a TYPE in the body may have changed.
    DeclareSymbol(b->name.c_str(), b->kind == BlockKind::Procedure ? kSymbolProcedure : kSymbolUserFunction,
                  b->kind == BlockKind::Procedure ? 0 : static_cast<TypeCode>(b->frame[static_cast<std::size_t>(b->resultSlot)]),
                  SymbolOfBlock(b), kScopeGlobal);
}

// The rest of a statement, and any supplementary cards after it, as a record.
void RecordInstruction(InstructionEntry& entry, TextSource& source) {
    // The record remembers whether the field touched the instruction's name: a blank or tab there
    // becomes one leading space in the text.
    const bool blankFirst = source.PeekChar() == ' ' || source.PeekChar() == '\t';
    std::string text(blankFirst ? 1 : 0, ' ');
    std::vector<char> buffer(kMaxStatementLength + 1);
    char* field = buffer.data();
    source.ReadField(field, static_cast<int>(kMaxStatementLength));
    text += field;
    source.SkipToSeparator();
    // Cards: lines beginning with "#" right after the instruction, and a CARDS line that
    // stands for the cards.
    for (bool generator = false; !generator;) {
        // Each card is added to the record behind a line feed, so the statement and its cards stay
        // one text. The loop ends at the first line that is no card, or after one CARDS line,
        // since that line stands for all the cards.
        if (source.NextNonBlank() != '#') {
            if (!AtCardsLine(source)) break;
            generator = true;
        }
        source.ReadField(field, static_cast<int>(kMaxStatementLength));
        text += "\n";
        text += field;
        source.SkipToSeparator();
    }
    CompiledBlock& b = *Status().block_;
    b.records.push_back(std::move(text));
    // Nothing of the statement is compiled: the code holds the instruction's code and the index of
    // its text in the block's records.
    EmitCode(b, {exec::kInstruction, entry.code, static_cast<Word>(b.records.size() - 1)});
}

void CompileCompute(TextSource& source) {
    for (;;) {
        // Each expression between commas gets its own kEvaluate word, in the order written: A=1,
        // B=A+1 gives two evaluations, and the second sees the new A.
        CompileResult r = CompileExpression(CompileContext::General, 0, source);
        if (!r.code) RaiseSyntaxErrorHere(Msg::Missing, "expression");
        EmitCode(*Status().block_, {exec::kEvaluate});
        EmitExpression(r.code);
        if (source.NextNonBlank() != ',') break;
        source.GetChar();
    }
    if (!StatementEnd(source.NextNonBlank())) {
        RaiseSyntaxErrorHere(Msg::CannotStandHere, source.CharacterText(source.GetChar()).c_str());
    }
}

// After a block's heading: "{" on the same line opens its body, which the matching "}"
// closes; else the body is one statement (single) or runs to END.
void BodyAfterCondition(TextSource& source, int kind, Word first, Word second, bool single) {
    const int c = source.NextNonBlank();
    if (c == '{') {
        source.GetChar();
        // Two entries go on the stack: the heading as a one-statement block, and above it the
        // brace that is its one statement. The closing brace ends the upper entry, and
        // StatementDone then closes the lower one.
        Status().PushBlock(kind, 1, first, second);
        Status().stack_.back().braced = true;
        Status().PushBlock(kBlockBrace, 0, 0, 0);
        return;
    }
    if (!StatementEnd(c)) RaiseSyntaxErrorHere(Msg::CannotStandHere, std::string(1, static_cast<char>(c)).c_str());
    // Without a brace, single decides how the block ends: IF closes after the next statement,
    // while DO and WHILE stay open until END.
    Status().PushBlock(kind, single ? 1 : 0, first, second);
}

// The goal of a FIND block is usually set by its own statements, compiled after it: names
// of the goal not known yet (and not called as functions) become REAL variables.
void DeclareGoalNames(const std::string& text) {
    // Example: A*LOG(B)+1.5E3 declares A and B if they are unknown. LOG is followed by a bracket
    // and so is a call, and E3 is skipped as a part of the number.
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            // Text within double quotes holds no names. Without a closing quote the rest of the
            // text is skipped.
            const std::size_t close = text.find('"', i + 1);
            i = close == std::string::npos ? text.size() : close + 1;
            continue;
        }
        if (!lexical::IsNameStart(c)) {
            // Digits of a number (1.5E3 included) are no names.
            if (lexical::IsDigit(c) || c == '.')
                while (i < text.size() && (lexical::IsLetterOrDigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
            else
                ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && lexical::IsNameChar(static_cast<unsigned char>(text[j]))) ++j;
        std::string name = text.substr(i, j - i);
        std::size_t k = j;
        while (k < text.size() && text[k] == ' ') ++k;
        const bool call = k < text.size() && text[k] == '(';
        // Names longer than 16 characters, which is what the name buffers of this compiler hold,
        // are not declared. What is created is permanent and global, so it remains after the block
        // has run.
        if (!call && name.size() <= 16 && !LookupSymbol(name.c_str()))
            DeclareSymbol(name.c_str(), kSymbolVariable, kTypeReal, CreateObjectOfType(kTypeReal, kPoolPermanent),
                          kScopeGlobal);
        i = j;
    }
}

// FIND(options) MAXIMUM|MINIMUM|ROOT expression, then the block's statements: the option
// field is kept as text (parsed again at each run), the goal expression is compiled
// behind the FIND word, and the body follows; the block's close jumps back to the goal.
void CompileFind(TextSource& source) {
    const char* usage = "FIND MIN/MAX/ROOT expression";
    std::string options;
    if (source.PeekChar() == '(') {
        // Brackets are counted, so an option value may hold bracketed expressions; the field ends
        // at the bracket that matches the first. The end of the line or of the input before that
        // is an error.
        int depth = 0;
        for (;;) {
            const int c = source.GetChar();
            if (c < 0 || c == '\n') RaiseSyntaxErrorHere(Msg::SyntaxError, usage);
            options += static_cast<char>(c);
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) break;
        }
    }
    if (StatementEnd(source.NextNonBlank())) RaiseSyntaxErrorHere(Msg::SyntaxError, usage);
    char word[4] = {};
    if (source.ReadWord(word) == 0) RaiseSyntaxErrorHere(Msg::SyntaxError, usage);
    int goal = 0;
    // The first three letters decide: 1 stands for a maximum, 0 for a minimum and -1 for a root.
    // The number goes into the code as an operand of kFind.
    if (std::strncmp(word, "MAX", 3) == 0) goal = 1;
    else if (std::strncmp(word, "MIN", 3) == 0) goal = 0;
    else if (std::strncmp(word, "ROO", 3) == 0) goal = -1;
    else RaiseSyntaxErrorHere(Msg::SyntaxError, usage);
    // The goal is taken as plain text because its names must be declared before it can be
    // compiled. The character that ends it, a line end or semicolon, is pushed back for the code
    // that reads the next statement.
    std::string text;
    for (;;) {
        const int c = source.GetChar();
        if (c < 0 || c == '\n' || c == ';') {
            if (c >= 0) source.PushChar(c);
            break;
        }
        text += static_cast<char>(c);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    // An opening brace that ends the line opens the body.
    const bool braced = !text.empty() && text.back() == '{';
    if (braced) text.pop_back();
    if (text.find_first_not_of(" \t") == std::string::npos) RaiseSyntaxErrorHere(Msg::SyntaxError, usage);
    // Must come before the compile below, which needs the names to be known.
    DeclareGoalNames(text);
    ExpressionCode* expression = CompileTextKept(0, text);
    CompiledBlock& b = *Status().block_;
    b.records.push_back(options);
    const int at = Position();
    // With kFind at 30, its operands are the options record (31), the goal (32), the start of the
    // body (33) and the end of the block (34). The goal's code runs from 35 to its own kReturn, so
    // it can be run by itself; the body begins behind it, and that position goes into word 33.
    // Word 34 is filled when the block closes.
    EmitCode(b, {exec::kFind, static_cast<Word>(b.records.size() - 1), goal, 0, 0});
    const int goalAt = Position();
    EmitCode(b, {exec::kFindValue});
    EmitExpression(expression);
    EmitCode(b, {exec::kReturn});
    b.code[static_cast<std::size_t>(at + 3)] = Position();
    if (braced) {
        // The same two stack entries as in BodyAfterCondition; the brace itself was already cut
        // from the goal's text.
        Status().PushBlock(kBlockFind, 1, goalAt, at + 4);
        Status().stack_.back().braced = true;
        Status().PushBlock(kBlockBrace, 0, 0, 0);
    } else {
        Status().PushBlock(kBlockFind, 0, goalAt, at + 4);
    }
}

// The index of DO: a global INTEGER variable (declared when new) or a local one.
void ResolveIndex(const char* name, LoopRecord& loop) {
    // Leaves exactly one of two things in the record: the frame slot of a local index, or the
    // address of the integer inside a global variable. With the address, the variable's object
    // must live as long as the loop record is used.
    SymbolEntry* e = LookupSymbol(name);
    if (!e) {
        auto* v = new ScalarValuePerm(kTypeInteger);
        v->SetName(name);
        e = DeclareSymbol(name, kSymbolVariable, kTypeInteger, v, kScopeGlobal);
    }
    if (e->type != kTypeInteger) RaiseSyntaxErrorHere(Msg::IndexOfDoMustBeInteger, name);
    if (e->frameSlot >= 0) {
        loop.indexSlot = e->frameSlot;
    } else if (e->value && (e->kind == kSymbolVariable || e->kind == kSymbolReserved)) {
        loop.index = &static_cast<ScalarValue*>(e->value)->integer;
    } else {
        RaiseSyntaxErrorHere(Msg::IndexOfDoMustBeInteger, name);
    }
}

void CompileDo(TextSource& source) {
    char name[17];
    source.NextNonBlank();
    if (source.ReadName(name) == 0) RaiseSyntaxErrorHere(Msg::SyntaxError, "DO index = start, end [, step]");
    CompiledBlock& b = *Status().block_;
    LoopRecord loop;
    // Resolved before the bounds are compiled, so that a bound may name an index that this DO has
    // just declared.
    ResolveIndex(name, loop);
    if (source.NextNonBlank() != '=') RaiseSyntaxErrorHere(Msg::SyntaxError, "DO index = start, end [, step]");
    source.GetChar();
    // The bounds are kept outside the code and reached through the loop record. If no step is
    // given, the record's step stays as LoopRecord initialises it.
    loop.start = CompileKept(kTypeInteger, source, "start");
    if (source.NextNonBlank() != ',') RaiseSyntaxErrorHere(Msg::SyntaxError, "DO index = start, end [, step]");
    source.GetChar();
    loop.end = CompileKept(kTypeInteger, source, "end");
    if (source.NextNonBlank() == ',') {
        source.GetChar();
        loop.step = CompileKept(kTypeInteger, source, "step");
    }
    // Every loop gets its own stretch of state words, so nested loops do not disturb each other: a
    // DO at the start of a block takes words 0 to 2, and a loop inside it starts at 3.
    loop.state = b.stateWords;
    b.stateWords += 3;  // next value, end, step
    b.loops.push_back(loop);
    const int index = static_cast<int>(b.loops.size() - 1);
    EmitCode(b, {exec::kDoInit, index, 0});
    // Position() is the first word of the body, and the word before it is the exit operand of
    // kDoInit, still 0.
    BodyAfterCondition(source, kBlockDo, Position(), Position() - 1, false);
    // With a brace, the DO lies one below the top of the stack, otherwise on top. The number must
    // go to the DO's own entry, because CloseBlock uses it to find the loop record.
    Status().stack_[Status().stack_.size() - (Status().stack_.back().kind == kBlockBrace ? 2 : 1)].loop = index;
}

// The items of DOFOR, split at blanks outside quotes and brackets.
std::vector<std::string> SplitItems(const char* text) {
    std::vector<std::string> items;
    std::string cur;
    int depth = 0;
    char quote = 0;
    for (const char* p = text;; ++p) {
        const char c = *p;
        // Example: A (B C) 'x y' gives three items, A, (B C) and 'x y', with quotes and brackets
        // kept. Several blanks in a row make no empty items, and the end of the text closes the
        // last item even within a quote or bracket.
        if (c == '\0' || (!quote && depth == 0 && (c == ' ' || c == '\t'))) {
            if (!cur.empty()) items.push_back(cur);
            cur.clear();
            if (c == '\0') break;
            continue;
        }
        if (quote) {
            // Only the kind of quote that opened the text closes it, so the other kind may stand
            // inside; brackets within quotes are not counted.
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            --depth;
        }
        cur += c;
    }
    return items;
}

// True when every DOFOR item names a series.
bool AllSeriesItems(const std::vector<std::string>& items) {
    // One item that is an expression, a number or an unknown name makes the answer false, and the
    // whole list is then treated as values. An empty list would give true, but the caller rejects
    // it first.
    for (const std::string& item : items) {
        char name[17] = {};
        if (item.size() > 16) return false;
        for (std::size_t i = 0; i < item.size(); ++i) name[i] = lexical::UpperChar(item[i]);
        const SymbolEntry* e = LookupSymbol(name);
        if (!e || KindOf(e->type) != kKindSeries) return false;
    }
    return true;
}

// The frame slot of a DOFOR variable that stands for series: a local of the block (the
// main block gets a table of locals for it), bound to each series in turn as a formal
// series is bound to its actual.
int DoforSeriesSlot(CompiledBlock& b, const char* name) {
    // A main block starts without local symbols. The new table is made current at once so that the
    // body finds the variable; FinishCompile puts the earlier table back.
    if (!b.locals) {
        b.locals = std::make_unique<EHashTable>(61);
        SetLocalSymbols(b.locals.get());
    }
    // A second DOFOR with the same variable uses the same slot again. A local of that name which
    // is not a series is an error.
    if (SymbolEntry* e = b.locals->Find(name)) {
        if (e->frameSlot < 0 || KindOf(e->type) != kKindSeries) RaiseSyntaxErrorHere(Msg::AlreadyDeclared, name, SymbolKindText(*e).c_str());
        return e->frameSlot;
    }
    const int slot = b.AddSlot(kTypeSeriesReal, false);
    SymbolEntry* e = b.locals->FindOrAdd(name);
    e->kind = kSymbolLocal;
    e->type = kTypeSeriesReal;
    e->frameSlot = slot;
    return slot;
}

void CompileDofor(TextSource& source) {
    char name[17];
    source.NextNonBlank();
    if (source.ReadName(name) == 0) RaiseSyntaxErrorHere(Msg::SyntaxError, "DOFOR variable = items");
    if (source.NextNonBlank() != '=') RaiseSyntaxErrorHere(Msg::SyntaxError, "DOFOR variable = items");
    source.GetChar();
    char field[4096];
    source.ReadField(field, static_cast<int>(sizeof field) - 1);
    CompiledBlock& b = *Status().block_;
    LoopRecord loop;
    const std::vector<std::string> items = SplitItems(field);
    if (items.empty()) RaiseSyntaxErrorHere(Msg::Missing, "DOFOR items");
    // Only a list of a single item can stand for the elements of an array; two vectors side by
    // side are two items.
    SymbolEntry* one = items.size() == 1 ? LookupSymbol(items[0].c_str()) : nullptr;
    const int kind = one ? KindOf(one->type) : 0;
    if (one && (kind == kKindVector || kind == kKindList)) {
        // One array or list: its elements.
        loop.count = CompileTextKept(kTypeInteger, "%ROWS(" + items[0] + ")");
        loop.element = CompileTextKept(0, std::string(name) + "=" + items[0] + "(%DOFORPASS)");
    } else if (AllSeriesItems(items)) {
        // Series: the variable is each series itself, not its number.
        loop.seriesSlot = DoforSeriesSlot(b, name);
        for (const std::string& item : items) loop.items.push_back(CompileTextKept(kTypeSeriesReal, item));
    } else {
        // Each value becomes an assignment to the variable. The brackets keep the item together as
        // one expression: the item X+1 gives I=(X+1).
        for (const std::string& item : items) loop.items.push_back(CompileTextKept(0, std::string(name) + "=(" + item + ")"));
    }
    loop.state = b.stateWords;
    b.stateWords += 2;  // pass, count
    b.loops.push_back(loop);
    const int index = static_cast<int>(b.loops.size() - 1);
    EmitCode(b, {exec::kDoforInit, index, 0});
    // No flag is set, so the block runs to END. The body starts at Position(), and the word before
    // it receives the exit.
    Status().PushBlock(kBlockDofor, 0, Position(), Position() - 1);
    Status().stack_.back().loop = index;
}

// LOCAL type name ..., TYPE type name ..., OPTION kind name default ...
void CompileDeclaration(int code, TextSource& source) {
    if (!InsideProcedure()) RaiseSyntaxErrorHere(Msg::CanOnlyStandInsideProcedure, code == kInstrLocal ? "LOCAL" : code == kInstrType ? "TYPE" : "OPTION");
    CompiledBlock& b = *Status().block_;
    char word[kMaxLineLength + 1];
    source.NextNonBlank();
    source.ReadToken(word, kMaxLineLength);
    if (code == kInstrOption) {
        ProcedureOption opt;
        std::string kindWord = word;
        for (char& ch : kindWord) ch = lexical::UpperChar(ch);
        char name[17];
        source.NextNonBlank();
        if (source.ReadName(name) == 0) RaiseSyntaxErrorHere(Msg::SyntaxError, "OPTION SWITCH|CHOICE|type name default");
        opt.name = name;
        TypeCode type = kTypeInteger;
        // The kind is 0 for a switch, negative for a choice and the type code otherwise. For a
        // choice, -1 is provisional until the choices have been counted. Switches and choices both
        // keep an integer in their slot.
        if (kindWord.compare(0, 3, "SWI") == 0) {
            opt.kind = 0;
        } else if (kindWord.compare(0, 3, "CHO") == 0) {
            opt.kind = -1;
        } else {
            type = ParseTypeName(word);
            if (type <= 0) RaiseSyntaxErrorHere(Msg::NotType, word);
            opt.kind = static_cast<int>(type);
        }
        // Options must differ within their first three letters: after GRAPH, an option GRADE is
        // refused.
        for (const ProcedureOption& o : b.options)
            if (o.name.compare(0, 3, opt.name, 0, 3) == 0) RaiseSyntaxErrorHere(Msg::OptionGivenMoreThanOnce, name);
        if (const SymbolEntry* e = b.locals->Find(name)) RaiseSyntaxErrorHere(Msg::AlreadyDeclared, name, SymbolKindText(*e).c_str());
        // An option is also a local of the procedure, so the body reads its value by name like any
        // other local.
        opt.slot = b.AddSlot(type, false);
        SymbolEntry* e = b.locals->FindOrAdd(name);
        e->kind = kSymbolLocal;
        e->type = type;
        e->frameSlot = opt.slot;
        e->value = reinterpret_cast<EObject*>(b.frame[static_cast<std::size_t>(opt.slot) + kSlotObject]);
        if (opt.kind < 0) {
            // OPTION CHOICE name default choice choice ...
            char def[kMaxLineLength + 1] = {};
            source.NextNonBlank();
            source.ReadToken(def, kMaxLineLength);
            for (;;) {
                char c[17];
                source.NextNonBlank();
                if (source.ReadName(c) == 0) break;
                opt.choices.emplace_back(c);
            }
            if (opt.choices.empty()) RaiseSyntaxErrorHere(Msg::Missing, "choices");
            // The count of choices is kept as a negative kind: three choices give -3. The default
            // was read as text before them and is compiled as an integer expression.
            opt.kind = -static_cast<int>(opt.choices.size());
            if (def[0]) opt.defaultCode = CompileTextKept(kTypeInteger, def);
        } else if (!StatementEnd(source.NextNonBlank())) {
            // The default of a switch or typed option is the next expression of the statement;
            // without one, no default code is set.
            opt.defaultCode = CompileKept(type, source, "default");
        }
        b.options.push_back(std::move(opt));
        return;
    }
    const TypeCode type = ParseTypeName(word);
    if (type <= 0) RaiseSyntaxErrorHere(Msg::NotType, word);
    for (;;) {
        const int c = source.NextNonBlank();
        if (StatementEnd(c)) break;
        bool reference = false;
        // The star belongs to the one name behind it; the next name starts again without it.
        if (c == '*') {
            source.GetChar();
            reference = true;
        }
        char name[17];
        if (source.ReadName(name) == 0) RaiseSyntaxErrorHere(Msg::CannotStandHere, source.CharacterText(source.GetChar()).c_str());
        if (code == kInstrLocal) {
            if (const SymbolEntry* e = b.locals->Find(name)) RaiseSyntaxErrorHere(Msg::AlreadyDeclared, name, SymbolKindText(*e).c_str());
            const int slot = b.AddSlot(type, true);
            SymbolEntry* e = b.locals->FindOrAdd(name);
            e->kind = kSymbolLocal;
            e->type = type;
            e->frameSlot = slot;
            e->value = reinterpret_cast<EObject*>(b.frame[static_cast<std::size_t>(slot) + kSlotObject]);
            // A local object carries the local's name, which its output shows.
            if (e->value && !IsScalar(type)) e->value->SetName(name);
            continue;
        }
        SymbolEntry* e = b.locals->Find(name);
        // TYPE may change a formal, or the result of a function through the function's own name.
        // That entry is a plain local and not a formal, hence the separate test.
        if (!e || (e->kind != kSymbolFormal && !(b.kind == BlockKind::Function && name == b.name)))
            RaiseSyntaxErrorHere(Msg::NotParameter, name, b.name.c_str());
        const int slot = e->frameSlot;
        // The object is fetched again from the frame after the type has been set, so that the
        // symbol and the slot agree on it.
        b.SetSlotType(slot, type, false);
        e->type = type;
        e->value = reinterpret_cast<EObject*>(b.frame[static_cast<std::size_t>(slot) + kSlotObject]);
        // The formal is found by its slot. The mark is overwritten each time, so a later TYPE
        // without the star makes the formal a value again. A function's result is not in this
        // list.
        for (std::size_t k = 0; k < b.parameters.size(); ++k)
            if (b.parameters[k] == slot) b.byReference[k] = reference;
    }
}

void CompileProcedureHead(int code, TextSource& source) {
    char name[17];
    source.NextNonBlank();
    if (source.ReadName(name) == 0) RaiseSyntaxErrorHere(Msg::SyntaxError, code == kInstrProcedure ? "PROCEDURE name formals" : "FUNCTION name formals");
    CompiledBlock& b = *Status().block_;
    b.kind = code == kInstrProcedure ? BlockKind::Procedure : BlockKind::Function;
    b.name = name;
    b.locals = std::make_unique<EHashTable>(61);
    if (b.kind == BlockKind::Function) {
        // The result is REAL until a TYPE changes it. It is a local with the function's name, so
        // assigning to that name in the body sets the result, which is also how RETURN with a
        // value works.
        b.resultSlot = b.AddSlot(kTypeReal, false);
        SymbolEntry* e = b.locals->FindOrAdd(name);
        e->kind = kSymbolLocal;
        e->type = kTypeReal;
        e->frameSlot = b.resultSlot;
        e->value = reinterpret_cast<EObject*>(b.frame[static_cast<std::size_t>(b.resultSlot) + kSlotObject]);
        // Known at once, so that the body may call it.
        if (SymbolEntry* g = GlobalSymbols().Find(name); !g || g->kind == kSymbolUserFunction ||
                                                          g->kind == kSymbolPlaceholder)
            DeclareSymbol(name, kSymbolUserFunction, kTypeReal, SymbolOfBlock(&b), kScopeGlobal);
    }
    for (;;) {
        const int c = source.NextNonBlank();
        if (StatementEnd(c)) break;
        char formal[17];
        if (source.ReadName(formal) == 0) RaiseSyntaxErrorHere(Msg::CannotStandHere, source.CharacterText(source.GetChar()).c_str());
        if (const SymbolEntry* e = b.locals->Find(formal)) RaiseSyntaxErrorHere(Msg::AlreadyDeclared, formal, SymbolKindText(*e).c_str());
        // A formal starts as an INTEGER passed by value, and TYPE may change both. The two lists
        // grow together, so the same index means the same formal in each.
        const int slot = b.AddSlot(kTypeInteger, false);
        SymbolEntry* e = b.locals->FindOrAdd(formal);
        e->kind = kSymbolFormal;
        e->type = kTypeInteger;
        e->frameSlot = slot;
        e->value = reinterpret_cast<EObject*>(b.frame[static_cast<std::size_t>(slot) + kSlotObject]);
        b.parameters.push_back(slot);
        b.byReference.push_back(false);
    }
    if (b.kind == BlockKind::Function) {
        // Eight fixed words and one for each formal: with two formals the header has 10 words and
        // word 3 is 3. Word 4 leads back to the block. Words 2 and 5 and those of the formals stay
        // 0 until FinishCompile.
        b.header.assign(8 + b.parameters.size(), 0);
        b.header[0] = static_cast<Word>(b.header.size());
        b.header[1] = 2;
        b.header[3] = static_cast<Word>(b.parameters.size() + 1);
        b.header[4] = reinterpret_cast<Word>(&b);
        b.header[7] = b.resultSlot;
    }
    // From here to the end of the compile, the names in the body are looked up with this table as
    // the locals.
    SetLocalSymbols(b.locals.get());
    Status().PushBlock(code == kInstrProcedure ? kBlockProcedure : kBlockFunction, 0, 0, 0);
}

// One statement of a block, its name already read.
void CompileWord(InstructionEntry& entry, TextSource& source) {
    CompiledBlock& b = *Status().block_;
    const int code = entry.code;
    // A closed IF can be continued by the very next statement only. The mark is therefore read
    // once and cleared, and whatever is compiled now sets it again if it closes an IF.
    const bool wasPending = Status().pendingIf;
    Status().pendingIf = false;
    switch (code) {
        case kInstrProcedure:
        case kInstrFunction:
            // A procedure or function can only be the outermost block, so nothing may be open or
            // waiting for an ELSE.
            if (!Status().stack_.empty() || Status().awaitElse) RaiseSyntaxErrorHere(Msg::NotAllowedInsideCompiledBlock, entry.name);
            CompileProcedureHead(code, source);
            return;
        case kInstrDo:
            CompileDo(source);
            return;
        case kInstrDofor:
            CompileDofor(source);
            return;
        case kInstrWhile: {
            // The position is taken before the condition is emitted, since each pass must evaluate
            // it again. The word behind the opcode is the exit.
            const int top = Position();
            EmitCompiled(exec::kJumpIfFalse, {0}, 0, source, "condition");
            BodyAfterCondition(source, kBlockWhile, top, top + 1, false);
            return;
        }
        case kInstrUntil: {
            // Written at the top but tested at the bottom: the condition is compiled now and kept,
            // and its pointer travels in the stack entry until CloseBlock emits it behind the
            // body.
            ExpressionCode* cond = CompileKept(0, source, "condition");
            Status().PushBlock(kBlockUntil, 0, Position(), reinterpret_cast<Word>(cond));
            if (!StatementEnd(source.NextNonBlank())) RaiseSyntaxErrorHere(Msg::CannotStandHere, "UNTIL");
            return;
        }
        case kInstrLoop:
            Status().PushBlock(kBlockLoop, 0, Position(), 0);
            return;
        case kInstrIf: {
            // The operand at at + 1 is the false jump. CloseBlock fills it and remembers it for a
            // possible ELSE.
            const int at = Position();
            EmitCompiled(exec::kJumpIfFalse, {0}, 0, source, "condition");
            BodyAfterCondition(source, kBlockIf, 0, at + 1, true);
            return;
        }
        case kInstrElse: {
            if (!wasPending) RaiseSyntaxErrorHere(Msg::ElseDoesNotFollowIf);
            Status().awaitElse = false;
            // The IF's body now ends with a jump over the ELSE. Example: an IF at 0 whose body
            // ended before 9 had 9 in word 1; the jump takes 9 and 10, so word 1 becomes 11. When
            // the ELSE closes at 15, word 10 becomes 15.
            EmitCode(b, {exec::kJump, 0});
            const int jumpWord = Position() - 1;
            b.code[static_cast<std::size_t>(Status().pendingIfJump)] = Position();
            const int c = source.NextNonBlank();
            if (c == '{') {
                source.GetChar();
                Status().PushBlock(kBlockElse, 1, 0, jumpWord);
                Status().PushBlock(kBlockBrace, 0, 0, 0);
            } else {
                Status().PushBlock(kBlockElse, 1, 0, jumpWord);
            }
            return;
        }
        case kInstrOpenBrace:
            Status().PushBlock(kBlockBrace, 0, 0, 0);
            return;
        case kInstrEnd:
        case kInstrCloseBrace: {
            if (Status().stack_.empty()) RaiseSyntaxErrorHere(Msg::NotInsideBlock, "END or }");
            CompilerStatus::Open& o = Status().stack_.back();
            // A block that ends by itself after one statement still lacks that statement here, so
            // neither END nor a brace can close it. The next two tests make braces close only
            // braces, and END only blocks without one.
            if (o.flags & 1) RaiseSyntaxErrorHere(Msg::CannotStandHere, code == kInstrEnd ? "END" : "}");
            if (code == kInstrCloseBrace && o.kind != kBlockBrace) RaiseSyntaxErrorHere(Msg::CannotStandHere, "}");
            if (code == kInstrEnd && o.kind == kBlockBrace) RaiseSyntaxErrorHere(Msg::CannotStandHere, "END");
            if (code == kInstrEnd) {
                // When CheckBlockEnd reports another instruction, this END does not end the block:
                // that instruction is recorded as an ordinary statement of the body.
                const int real = CheckBlockEnd(source);
                if (real != kInstrEnd) {
                    RecordInstruction(*FindInstructionByCode(real), source);
                    StatementDone();
                    return;
                }
                source.SkipToSeparator();
            }
            CloseBlock();
            return;
        }
        case kInstrBreak:
        case kInstrNext: {
            // The target is not known until the loop closes, so the jump gets 0 and its operand
            // word is noted in the loop's list of breaks or nexts.
            const int loop = FindLoop();
            if (loop < 0) RaiseSyntaxErrorHere(Msg::NotInsideLoop, entry.name);
            EmitCode(b, {exec::kJump, 0});
            auto& o = Status().stack_[static_cast<std::size_t>(loop)];
            (code == kInstrBreak ? o.breaks : o.nexts).push_back(Position() - 1);
            break;
        }
        case kInstrReturn:
            // Alone at the top level there is nothing to return from: the block it would
            // open could never close.
            if (b.kind == BlockKind::Main && Status().stack_.empty()) RaiseSyntaxErrorHere(Msg::CanOnlyStandInsideProcedure, "RETURN");
            // In a function F, RETURN X+1 is compiled as the assignment F=(X+1) followed by the
            // return. Without a value, the result keeps what was last assigned to it.
            if (b.kind == BlockKind::Function && !StatementEnd(source.NextNonBlank())) {
                // RETURN value: the function's result.
                std::string text = b.name + "=(";
                char field[4096];
                source.ReadField(field, static_cast<int>(sizeof field) - 1);
                text += field;
                text += ")";
                ExpressionCode* c = CompileTextKept(0, text);
                EmitCode(b, {exec::kEvaluate});
                EmitExpression(c);
            }
            EmitCode(b, {exec::kReturn});
            break;
        case kInstrMenu: {
            // With kMenu at 5, word 6 is the exit, 7 the number of choices, 8 to 23 their
            // positions, and the prompt's expression begins at 24. CloseBlock fills the table.
            EmitCode(b, {exec::kMenu, 0, 0});
            const int exitWord = Position() - 2;
            for (int i = 0; i < 16; ++i) EmitCode(b, {0});
            CompileResult r = CompileExpression(CompileContext::General, kTypeString, source);
            if (!r.code) RaiseSyntaxErrorHere(Msg::Missing, "prompt");
            EmitExpression(r.code);
            Status().PushBlock(kBlockMenu, 0, 0, exitWord);
            break;
        }
        case kInstrChoice: {
            // Only the top of the stack is looked at, so the previous CHOICE must have been closed
            // before the next one starts.
            if (Status().stack_.empty() || Status().stack_.back().kind != kBlockMenu) RaiseSyntaxErrorHere(Msg::CannotStandHere, "CHOICE");
            Status().stack_.back().menuChoices.push_back(Position());
            EmitCode(b, {exec::kChoice});
            CompileResult r = CompileExpression(CompileContext::General, kTypeString, source);
            if (!r.code) RaiseSyntaxErrorHere(Msg::Missing, "choice");
            EmitExpression(r.code);
            Status().PushBlock(kBlockChoice, 0, 0, 0);
            return;
        }
        case kInstrLocal:
        case kInstrType:
        case kInstrOption:
            CompileDeclaration(code, source);
            return;
        case kInstrCompute:
            CompileCompute(source);
            break;
        case kInstrFind:
            CompileFind(source);
            return;
        default:
            // Any instruction without a case of its own is kept as text and counts as one complete
            // statement.
            RecordInstruction(entry, source);
            StatementDone();
            return;
    }
    // Reached by the cases that break, which have compiled a whole statement. Cases that opened a
    // block return instead, because their statement ends only when that block closes.
    StatementDone();
}

}  // namespace

// Called with the first instruction's name already read. The statements that follow go through
// CompileStatement until the outermost block closes and FinishCompile takes over.
void BeginCompile(int code, TextSource& source) {
    ForgetNameUses();
    Status().stack_.clear();
    Status().block_ = std::make_unique<CompiledBlock>(BlockKind::Main, "");
    Status().block_->sourceName = BaseName(source.Name());
    Status().pendingIf = false;
    Status().awaitElse = false;
    // Kept for FinishCompile to put back. If the mode was already compiling, immediate mode is
    // saved instead, since restoring it would leave the interpreter compiling with no block open.
    Status().savedLocals = LocalSymbols();
    Status().savedMode = InterpreterMode.load() == kModeCompiling ? kModeImmediate : InterpreterMode.load();
    InterpreterMode.store(kModeCompiling);
    // Pairs a code position with the source line it came from; CompileStatement adds one pair for
    // each statement it reads.
    Status().block_->lines.push_back({0, source.LineNumber()});
    InstructionEntry* entry = FindInstructionByCode(code);
    CompileWord(*entry, source);
}

void CompileStatement() {
    TextSource* source = CurrentSource();
    for (;;) {
        const int c = source ? source->NextNonBlank() : -1;
        // The end of the input completes a block that was only waiting for an ELSE; with any other
        // block open it is an error. Blank lines and lines starting with a star are skipped here,
        // so they may stand between an IF and its ELSE.
        if (c < 0) {
            if (Status().awaitElse) {
                FinishCompile();
                return;
            }
            RaiseSyntaxError(Msg::InputEndsInsideBlock);
            throw VoskInterrupt{1020};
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
    Status().block_->lines.push_back({Position(), source->LineNumber()});
    InstructionEntry& entry = ReadInstructionName(*source);
    // The name was read only to see whether it is an ELSE. Since it is not, it goes back into the
    // source and the line entry just made is removed. The finished block thus runs first, and the
    // statement is then read afresh.
    if (Status().awaitElse && entry.code != kInstrElse) {
        // Not an ELSE: the block is complete; the statement runs after it.
        Status().block_->lines.pop_back();
        // The at sign form of EXECUTE has the same code as the word, so the word as read decides
        // what is put back. Names get a blank so that they do not run into the text behind them;
        // the signs are put back alone.
        std::string word = entry.code == kInstrExecute && CurrentInstruction().word[0] == '@' ? "@" : CurrentInstruction().word;
        if (word != "@" && word != "?" && word != "{" && word != "}") word += " ";
        source->PushBackText(word.c_str());
        FinishCompile();
        return;
    }
    const int code = entry.code;
    EExecute& stack = TheSourceStack();
    CompileWord(entry, *source);
    // Headings and statements compiled here end at their line end; ELSE, braces and END
    // read on (a statement may follow on the same line), recorded instructions have read
    // theirs.
    const bool skip = code != kInstrElse && code != kInstrOpenBrace && code != kInstrCloseBrace &&
                      code != kInstrEnd && ((entry.flags & kInstrControl) != 0 || code == kInstrCompute ||
                                            code == kInstrLocal || code == kInstrType || code == kInstrOption);
    // Closing the outermost block runs it within CompileWord, and that may remove sources from the
    // stack. The pointer is used only if the stack still holds this source.
    if (stack.Contains(source)) {
        if (skip) source->SkipToSeparator();
        else if (source->NextNonBlank() == '\n') source->GetChar();
    }
}

// Abandons an unfinished compile and clears the compiler's state; with no compile going on, only
// the clearing remains.
void DiscardCompiles() {
    if (Status().Compiling()) {
        CompiledBlock* b = Status().block_.get();
        if (b->kind == BlockKind::Function) {
            // The heading declared the function before its body was complete. The symbol is
            // removed only if it still leads to this block, so another definition of the same name
            // stays.
            if (SymbolEntry* g = GlobalSymbols().Find(b->name.c_str()); g && g->value == SymbolOfBlock(b)) DeleteSymbol(b->name.c_str());
        }
        SetLocalSymbols(Status().savedLocals);
        DefinedBlocks().push_back(std::move(Status().block_));  // objects may still be referenced
    }
    Status().block_.reset();
    ForgetNameUses();
    Status().stack_.clear();
    Status().pendingIf = false;
    Status().awaitElse = false;
    Status().savedLocals = nullptr;
}
