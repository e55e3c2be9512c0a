// The listings DEBUG switches on for compiled blocks: the code of each block, statement
// by statement with every operation and its operands (COMPILE), and the names the block
// holds and uses with their kinds, types and the lines that use them (SYMBOLS). Both are written when the block is
// complete, so that jump targets are final.
#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/missing.h"
#include "core/text.h"
#include "eval/builtins.h"
#include "eval/evaluator.h"
#include "eval/opcodes.h"
#include "language/blocks.h"
#include "language/compiler.h"
#include "language/instable.h"
#include "language/state.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "sources/formatio/printf.h"

// Writes a compiled block to the output as readable text when the debugging switches held in the
// interpreter state are on. While a block compiles, NoteNameUse collects the lines on which each
// name occurs, in two maps that are also part of that state. ListCompiledBlock then walks the
// block's words: ListBlockWord prints one statement-level operation and returns the position of
// the next, handing embedded expressions to ListExpression, which prints them operation by
// operation through OperationText. The name listing follows from the symbol tables and the
// collected lines, and the maps are emptied last, ready for the next block.
bool& ListCompiledCode() {
    return TheInterpreter().debugging.listCode;
}
// Returned by reference, so a caller can set the switch as well as test it. NoteNameUse tests it
// during compilation, so it must be on before a block is compiled for that block's lines to be
// collected.
bool& ListCompiledSymbols() {
    return TheInterpreter().debugging.listSymbols;
}

namespace {

// Names of the control operations and pushes 0-25 (26-28 are the built-ins %IF, %DO, %).
constexpr const char* kControlNames[] = {
    "END",          "NOP",        "RESET",        "PUSH REAL",     "PUSH INTEGER",    "PUSH STRING",
    "PUSH",         "PUSH LOCAL", "PUSH LOCAL ADDRESS", "SET TOP", "PUSH ARRAY",      "STORE ELEMENT",
    "PUSH ENTRY",   "BEGIN WALK", "LABEL UPPER",  "NOP",           "NULL CHECK",      "POP",
    "DUPLICATE BELOW", "RETURN CODE", "NOP",      "PUSH DATA",     "END LAZY",        "NOP",
    "CALL FUNCTION", "NOP",
};
// OperationText indexes the table directly by opcode, so each name must stay at its opcode's
// position; a missing entry would shift or overrun the names after it. This check catches a wrong
// count but not a wrong order.
static_assert(std::size(kControlNames) == op::kFirstBuiltin);

// Names of the conversions and element accesses 543-575.
constexpr const char* kConversionNames[] = {
    "TO INTEGER",         "INTEGER TO REAL",    "INTEGER TO COMPLEX", "NUMBER TO SERIES",
    "NUMBER TO COMPLEX SERIES", "TO EQUATION",  "LABEL TO STRING",    "STRING TO LABEL",
    "SERIES TO NUMBER",   "REAL TO COMPLEX",    "SERIES TO VECTOR",   "REAL TO ARRAY",
    "TO SYMMETRIC",       "TO RECTANGULAR",     "TO VECTOR",          "REAL TO COMPLEX ARRAY",
    "INTEGER TO REAL ARRAY", "EQUATION TO MODEL", "LIST TO VECTOR",   "ARRAY TO LIST",
    "LOAD INTEGER",       "LOAD REAL",          "LOAD COMPLEX",       "LOAD LABEL",
    "LOAD STRING",        "VECTOR ELEMENT",     "ARRAY ELEMENT",      "SYMMETRIC ELEMENT",
    "SERIES ENTRY",       "FORMULA CALL",       "HASH ELEMENT",       "LIST ELEMENT",
    "LOAD OBJECT",
};
// Here the index is the opcode minus op::kToInteger: with the first conversion at 543, opcode 545
// takes entry 2, "INTEGER TO COMPLEX". A new opcode at the end needs its name added here or the
// build stops.
static_assert(std::size(kConversionNames) == op::kOpcodeCount - op::kToInteger);

// One operator as it applies to one pair of operand types. An empty left or right text stands for
// an operand the operator does not take.
struct OperatorText {
    std::int32_t opcode;
    const char* token;
    const char* left;
    const char* right;
};

// Filled by expanding the shared operator list with a local macro that keeps the code, token and
// operand texts and drops the name and result. An operator added to that list is therefore listed
// here without further change.
constexpr OperatorText kOperators[] = {
#define VOSK_OPERATOR(code, name, token, left, right, result) {code, token, left, right},
#include "eval/operators.def"
#undef VOSK_OPERATOR
};

// Type 0 gives "-" so that the column of a listing is never blank.
std::string TypeText(TypeCode type) {
    if (type == 0) return "-";
    char text[128];
    FormatTypeName(type, text, sizeof text);
    return text;
}

// The buffer holds the 16 characters of a name and the terminator. The result also serves as the
// key of the use maps, so noting a use and looking it up must both go through this conversion.
std::string NameText(const char* field) {
    char text[17];
    NameToText16(text, field);
    return text;
}

// The name of the variable whose object or scalar storage a push carries, or "".
std::string PushedName(Word value, const EHashTable* locals) {
    // The code stores a bare address, so the name is found by scanning every chain of both tables,
    // the local one first. A null address matches nothing and returns at once.
    if (value == 0) return "";
    const void* address = reinterpret_cast<const void*>(value);
    const EHashTable* const tables[] = {locals, &GlobalSymbols()};
    for (const EHashTable* table : tables) {
        if (!table) continue;
        for (int i = 0; i < table->SlotCount(); ++i) {
            for (const SymbolEntry* e = table->Slot(i); e; e = e->next) {
                if (!e->value) continue;
                if (e->value == address) return NameText(e->name);
                // From here on the value is read as a ScalarValue, so other types and entries with
                // a frame slot must be passed over first. They can match only by the address of
                // the value itself, tested above.
                if (e->type < kTypeInteger || e->type > kTypeString || e->frameSlot >= 0) continue;
                const auto* v = static_cast<const ScalarValue*>(e->value);
                // A push of a scalar may carry the address of one field inside its storage rather
                // than of the whole, so each field is compared.
                if (address == &v->integer || address == &v->real || address == &v->complex || address == v->record)
                    return NameText(e->name);
            }
        }
    }
    return "";
}

// The name of a frame slot of the block, or "".
std::string SlotName(Word slot, const EHashTable* locals) {
    // A block without a local table has no names for its slots; the caller then prints the slot
    // number instead.
    if (!locals) return "";
    for (int i = 0; i < locals->SlotCount(); ++i)
        for (const SymbolEntry* e = locals->Slot(i); e; e = e->next)
            if (e->frameSlot == slot) return NameText(e->name);
    return "";
}

// The operation at words[at] with its operands, as a line of text.
std::string OperationText(const Word* w, Word at, Word length, const EHashTable* locals) {
    const std::int32_t opcode = static_cast<std::int32_t>(w[at]);
    const Word* a = w + at + 1;
    // As an unsigned number a negative opcode becomes very large (-1 becomes 4294967295), so the
    // one comparison below rejects both ends of the range before any table is indexed.
    const auto u = static_cast<std::uint32_t>(opcode);
    char buf[160];
    if (u >= static_cast<std::uint32_t>(op::kOpcodeCount)) return "(skipped word)";
    if (opcode >= op::kFirstBuiltin && opcode <= op::kLastBuiltin) {
        const char* name = BuiltinName(opcode);
        return std::string("CALL ") + (name ? name : "?");
    }
    // Conversions lie above the built-ins too, so they must be taken out before the operator test
    // below, which accepts everything beyond the last built-in.
    if (opcode >= op::kToInteger) return kConversionNames[opcode - op::kToInteger];
    if (opcode > op::kLastBuiltin) {
        for (const OperatorText& o : kOperators) {
            if (o.opcode != opcode) continue;
            std::string text = std::string("OPERATOR ") + o.token + " (" + o.left;
            // The comma appears only between two operands: REAL and REAL give "(REAL,REAL)", while
            // an empty left with REAL gives "(REAL)".
            if (*o.left && *o.right) text += ",";
            return text + o.right + ")";
        }
        return "OPERATOR ?";
    }
    // Only opcodes below the first built-in get this far, which is the range the table covers.
    std::string text = kControlNames[opcode];
    // Stops before operands beyond the end are read. With length 10, an operation at 8 taking two
    // operand words would need 8 + 1 + 2 = 11 words, so it is marked as cut off.
    if (at + 1 + InlineOperandWords(w, at, length) > length) return text + " (cut off)";
    switch (opcode) {
        case op::kPushReal: {
            // The operand word holds the bits of the double, not a converted integer, so it is
            // reinterpreted; a value that is not valid prints as NA.
            const double v = std::bit_cast<double>(a[0]);
            if (IsValidValue(v)) std::snprintf(buf, sizeof buf, " %.15g", v);
            else std::snprintf(buf, sizeof buf, " NA");
            return text + buf;
        }
        case op::kPushInteger:
        case op::kSequence:
            return text + " " + std::to_string(a[0]);
        case op::kPushString: {
            // The first operand is a byte count that includes one byte after the text, and the
            // characters start in the next word. A count of 4 prints three characters; 0 or less
            // prints an empty string.
            const Word bytes = a[0];
            return text + " \"" + std::string(reinterpret_cast<const char*>(a + 1),
                                              static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0)) + "\"";
        }
        case op::kPushTyped: {
            // The first operand is an address and the second a type. "(nothing)" means a null
            // address, "(unnamed)" one that belongs to no entry of either table.
            const std::string name = PushedName(a[0], locals);
            return text + " " + (name.empty() ? std::string(a[0] ? "(unnamed)" : "(nothing)") : name) + " " +
                   TypeText(static_cast<TypeCode>(a[1]));
        }
        case op::kPushLocal: {
            const std::string name = SlotName(a[0], locals);
            return text + " " + (name.empty() ? "slot " + std::to_string(a[0]) : name);
        }
        case op::kPushLocalAddress:
            return text + " word " + std::to_string(a[0]) + " " + TypeText(static_cast<TypeCode>(a[1]));
        case op::kSetTop:
        case op::kBeginWalk:
            return text + " " + TypeText(static_cast<TypeCode>(a[0]));
        case op::kPushArray:
            return text + " (literal)";
        case op::kStoreElement:
            // Row and column are stored from 0 and printed from 1, so operands 0 and 2 read as row
            // 1, column 3.
            std::snprintf(buf, sizeof buf, " row %" PRId64 ", column %" PRId64, static_cast<std::int64_t>(a[0] + 1),
                          static_cast<std::int64_t>(a[1] + 1));
            return text + buf;
        case op::kPushData:
            // The stored count is one more than the number printed: 5 gives "4 words", and 1 or
            // less gives 0.
            return text + " " + std::to_string(a[0] > 1 ? a[0] - 1 : 0) + " words";
        case op::kCallFunction: {
            // The operand is the address of a header whose fifth word holds the address of the
            // function's block. Both are followed here, so they must still exist when the listing
            // is made; a null in either place prints "?".
            const auto* header = reinterpret_cast<const Word*>(a[0]);
            const auto* block = header ? reinterpret_cast<const CompiledBlock*>(header[4]) : nullptr;
            return text + " " + (block ? block->name : std::string("?"));
        }
        default:
            return text;
    }
}

// The label is printed even when there is no code, so a caller that wants neither must test the
// pointer first.
void ListExpression(const ExpressionCode* code, const EHashTable* locals, const char* label) {
    if (label) OutputPrintf("          %s\n", label);
    if (!code) return;
    const Word* w = code->Words();
    const Word n = w[0];
    // The first word is the total length, header included, and operations begin after the header.
    // Each step passes the opcode and its inline operands; a wrong operand count would make the
    // following operands print as operations.
    for (Word i = ExpressionCode::kHeaderWords; i < n; i += 1 + InlineOperandWords(w, i, n)) {
        OutputPrintf("        %6" PRId64 "  %s\n", static_cast<std::int64_t>(i), OperationText(w, i, n, locals).c_str());
    }
}

// The result points into the block's own code vector, so it holds only as long as that vector is
// not resized.
const ExpressionCode* InlineCode(const CompiledBlock& b, std::size_t at) {
    return at < b.code.size() ? reinterpret_cast<const ExpressionCode*>(&b.code[at]) : nullptr;
}

// The words of an inline expression at `at`, or 0 when the block ends before it.
std::size_t InlineLength(const CompiledBlock& b, std::size_t at) {
    const ExpressionCode* e = InlineCode(b, at);
    // A length of zero or less also counts as 0, so the position computed from it cannot move
    // backwards.
    return e && e->length > 0 ? static_cast<std::size_t>(e->length) : 0;
}

std::string FirstLine(const std::string& text) {
    // Without a line break find returns npos and the whole text is kept. Leading blanks are then
    // removed, and a line of blanks alone becomes empty.
    std::string line = text.substr(0, text.find('\n'));
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? "" : line.substr(first);
}

std::string BlockTitle(const CompiledBlock& b) {
    switch (b.kind) {
        case BlockKind::Procedure: return "PROCEDURE " + b.name;
        case BlockKind::Function: return "FUNCTION " + b.name;
        // Other blocks are named by the line of their first line mark, or 0 when they have none.
        default: return "the block from line " + std::to_string(b.lines.empty() ? 0 : b.lines.front().line);
    }
}

// Lists the words of the block from pc: returns the position of the next operation.
std::size_t ListBlockWord(const CompiledBlock& b, std::size_t pc) {
    const EHashTable* locals = b.locals.get();
    // Operands past the end of the code read as 0, so a truncated block can still be listed. The
    // word at pc itself is read directly, so pc must be inside the code.
    auto at = [&](std::size_t k) { return k < b.code.size() ? b.code[k] : 0; };
    const Word word = b.code[pc];
    auto line = [&](const std::string& text) { OutputPrintf("  %6zu  %s\n", pc, text.c_str()); };
    // Skips absent parts of a loop together with their labels, which ListExpression would
    // otherwise print.
    auto loopCode = [&](const char* label, const ExpressionCode* code) {
        if (code) ListExpression(code, locals, label);
    };
    switch (word) {
        case exec::kEvaluate:
            line("EVALUATE");
            ListExpression(InlineCode(b, pc + 1), locals, nullptr);
            // The expression lies in the code right after the operation and must be stepped over:
            // at pc 10 with an expression of 7 words the next operation is at 10 + 1 + 7 = 18.
            return pc + 1 + InlineLength(b, pc + 1);
        case exec::kJump:
        case exec::kJumpAlso:
            line("JUMP to " + std::to_string(at(pc + 1)));
            return pc + 2;
        case exec::kJumpIfFalse:
            line("JUMP IF FALSE to " + std::to_string(at(pc + 1)));
            ListExpression(InlineCode(b, pc + 2), locals, nullptr);
            return pc + 2 + InlineLength(b, pc + 2);
        case exec::kInstruction: {
            const InstructionEntry* entry = FindInstructionByCode(static_cast<int>(at(pc + 1)));
            // The second operand is an index into the block's records. A negative one turns into a
            // huge unsigned number, fails the range test below, and the instruction is listed by
            // name alone.
            const auto record = static_cast<std::size_t>(at(pc + 2));
            std::string text = std::string("INSTRUCTION ") + (entry ? entry->name : "?");
            if (record < b.records.size()) {
                const std::string rest = FirstLine(b.records[record]);
                if (!rest.empty()) text += "  " + rest;
            }
            line(text);
            return pc + 3;
        }
        case exec::kDoInit:
        case exec::kDoforInit: {
            const auto index = static_cast<std::size_t>(at(pc + 1));
            line(std::string(word == exec::kDoInit ? "DO" : "DOFOR") + " loop " + std::to_string(index) + ", exit to " +
                 std::to_string(index < b.loops.size() ? b.loops[index].exit : 0));
            // The expressions of a loop are kept in its loop record, not in the code, so the
            // operation takes three words however many items the loop has.
            if (index < b.loops.size()) {
                const LoopRecord& loop = b.loops[index];
                loopCode("start:", loop.start);
                loopCode("end:", loop.end);
                loopCode("step:", loop.step);
                loopCode("count:", loop.count);
                loopCode("element:", loop.element);
                for (const ExpressionCode* item : loop.items) loopCode("item:", item);
            }
            return pc + 3;
        }
        case exec::kDoStep:
        case exec::kDoforNext:
            line(std::string(word == exec::kDoStep ? "DO STEP" : "DOFOR NEXT") + " loop " + std::to_string(at(pc + 1)) +
                 ", back to " + std::to_string(at(pc + 2)));
            return pc + 3;
        case exec::kMenu: {
            std::string text = "MENU exit to " + std::to_string(at(pc + 1)) + ", choices at";
            // Sixteen words are set aside for the choice positions whatever their number, so the
            // prompt begins at pc + 3 + 16 = pc + 19. With three choices pc + 3 to pc + 5 are
            // printed and the rest are passed over.
            for (Word k = 0; k < at(pc + 2) && k < 16; ++k) text += " " + std::to_string(at(pc + 3 + static_cast<std::size_t>(k)));
            line(text);
            ListExpression(InlineCode(b, pc + 19), locals, "prompt:");
            return pc + 19 + InlineLength(b, pc + 19);
        }
        case exec::kChoice:
            line("CHOICE");
            ListExpression(InlineCode(b, pc + 1), locals, nullptr);
            return pc + 1 + InlineLength(b, pc + 1);
        case exec::kFind: {
            const Word goal = at(pc + 2);
            line(std::string("FIND ") + (goal == 1 ? "MAX" : goal == 0 ? "MIN" : "ROOT") + ", body at " +
                 std::to_string(at(pc + 3)) + ", exit to " + std::to_string(at(pc + 4)));
            return pc + 5;
        }
        case exec::kFindValue:
            line("GOAL");
            ListExpression(InlineCode(b, pc + 1), locals, nullptr);
            return pc + 1 + InlineLength(b, pc + 1);
        case exec::kReturn:
            line("RETURN");
            return pc + 1;
        default:
            line("(word " + std::to_string(word) + ")");
            // An unrecognised word is printed as a number and passed singly, so the walk still
            // moves on.
            return pc + 1;
    }
}

const char* KindText(const SymbolEntry& e) {
    switch (e.kind) {
        case kSymbolWorkspaceSeries: return "SERIES";
        case kSymbolSeriesName: return "SERIES NAME";
        case kSymbolVariable: return "VARIABLE";
        case kSymbolReserved: return "RESERVED";
        case kSymbolLocal: return "LOCAL";
        case kSymbolFormal: return "FORMAL";
        case kSymbolPlaceholder: return "DECLARED";
        case kSymbolFunction: return "FUNCTION";
        // The three states a procedure's entry can be in are listed alike.
        case kSymbolProcedure:
        case kSymbolPendingProcedure:
        case kSymbolMissingProcedure: return "PROCEDURE";
        case kSymbolUserFunction: return "USER FUNCTION";
        default: return "NAME";
    }
}

// The lines of the block on which each name was used while it compiled, local and global
// names apart (the cross-reference of DEBUG(SYMBOLS)).
using NameUses = std::map<std::string, std::set<std::int64_t>>;
// Gives the map itself, not a copy, so additions and clearing act on the shared state. Its ordered
// keys and line sets are what put names and line numbers in order in the listing.
NameUses& Uses(bool local) {
    InterpreterState::Debugging& d = TheInterpreter().debugging;
    return local ? d.localUses : d.globalUses;
}

void ListNameLine(const SymbolEntry& e, const NameUses& uses) {
    const std::string name = NameText(e.name);
    std::string lines;
    // A name can be present with an empty set of lines; it is then listed like one with no
    // recorded use, without the last column.
    if (auto it = uses.find(name); it != uses.end() && !it->second.empty()) {
        lines = it->second.size() == 1 ? "line" : "lines";
        for (std::int64_t line : it->second) lines += " " + std::to_string(line);
    }
    if (lines.empty())
        OutputPrintf("    %-16s %-13s %s\n", name.c_str(), KindText(e), TypeText(e.type).c_str());
    else
        OutputPrintf("    %-16s %-13s %-24s %s\n", name.c_str(), KindText(e), TypeText(e.type).c_str(), lines.c_str());
}

}  // namespace

void NoteNameUse(const char* field, bool local) {
    if (!ListCompiledSymbols() || !CompilingBlock()) return;
    const CompiledBlock* b = TheCompilerStatus().Block();
    // The entry is made before a line is known to exist, so a global name used before the first
    // line mark still appears in the listing.
    std::set<std::int64_t>& lines = Uses(local)[NameText(field)];
    // The last mark is the line being compiled at this moment, so the call has to come while that
    // line is compiled. Repeated uses on one line are kept once.
    if (b && !b->lines.empty()) lines.insert(b->lines.back().line);
}

void ForgetNameUses() {
    Uses(true).clear();
    Uses(false).clear();
}

void ListCompiledBlock(const CompiledBlock& b) {
    if (ListCompiledCode()) {
        OutputPrintf("Code of %s\n", BlockTitle(b).c_str());
        std::size_t mark = 0;
        // There is no increment here: ListBlockWord returns the next position, which is beyond the
        // current one.
        for (std::size_t pc = 0; pc < b.code.size();) {
            while (mark < b.lines.size() && static_cast<std::size_t>(b.lines[mark].position) <= pc) {
                const bool last = mark + 1 >= b.lines.size() ||
                                  static_cast<std::size_t>(b.lines[mark + 1].position) > pc;
                if (last) OutputPrintf("Line %" PRId64 "\n", b.lines[mark].line);
                ++mark;
            }
            pc = ListBlockWord(b, pc);
        }
    }
    if (ListCompiledSymbols()) {
        OutputPrintf("Names of %s\n", BlockTitle(b).c_str());
        if (b.locals) {
            std::vector<const SymbolEntry*> entries;
            for (int i = 0; i < b.locals->SlotCount(); ++i)
                for (const SymbolEntry* e = b.locals->Slot(i); e; e = e->next) entries.push_back(e);
            // The hash table yields entries in slot order, so they are sorted by the 16 bytes of
            // the name, compared as a fixed field rather than as a terminated string.
            std::sort(entries.begin(), entries.end(),
                      [](const SymbolEntry* x, const SymbolEntry* y) { return std::memcmp(x->name, y->name, 16) < 0; });
            OutputPrintf("  Local\n");
            for (const SymbolEntry* e : entries) ListNameLine(*e, Uses(true));
        }
        OutputPrintf("  Global names used\n");
        // Goes through the names noted during compilation, already in order, rather than the whole
        // global table. A name that the table does not hold now is left out.
        for (const auto& [name, lines] : Uses(false))
            if (const SymbolEntry* e = GlobalSymbols().Find(name.c_str())) ListNameLine(*e, Uses(false));
    }
    // Done whichever switches are on, and only after both lists have read the maps; otherwise the
    // lines of this block would be credited to names of the next.
    ForgetNameUses();
}
