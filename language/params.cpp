/*
 * Fills the parameter slots of the current instruction, either from the statement's text or from a
 * list kept at an earlier parse. ParseInstruction chooses by parse mode what is read;
 * ParseParameters then takes one field at a time and passes it on as a special form,
 * colon-separated integers, a plain name or an expression. While a kept list is attached to the
 * interpreter, each of these paths also records what it read, and ApplyKeptInstruction goes
 * through the records in the same order to refill the slots. The closing functions connect the
 * parser, the series lookups and the workspace reset to the rest of the interpreter.
 */
#include "language/params.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/lexical.h"
#include "core/messages_1xx.h"
#include "core/messages_3xx.h"
#include "core/series.h"
#include "language/cards.h"
#include "language/compiler.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/kept.h"
#include "language/options.h"
#include "language/state.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/workspace.h"

#include "language/instr_declare.h"

namespace {

// How one instruction wants its parameters read. The callback gets the parameter number, counted
// from 1, and a null callback makes them all Value. The type serves both to compile Formula
// parameters and to declare the variables of Variable parameters.
struct ParameterForms {
    ParameterForm (*form)(int parameter) = nullptr;
    TypeCode formulaType = 0;
};
std::map<int, ParameterForms>& FormTable() {
    // Being local to the function, the table is built at the first call, so instructions can
    // register whatever the order of start-up.
    static std::map<int, ParameterForms> table;
    return table;
}

ParameterForms FormsOf(int code) {
    const auto it = FormTable().find(code);
    // An instruction that registered nothing gets a null callback, not an error.
    return it == FormTable().end() ? ParameterForms{} : it->second;
}

void KeepParameter(KeptValue::Form form, const Slot* fixed = nullptr, const char* name = nullptr,
                   ExpressionCode* code = nullptr) {
    // Without an attached list nothing is recorded, so the parsing paths can call this
    // unconditionally.
    if (!TheInterpreter().parameters.kept) return;
    KeptValue v;
    v.form = form;
    if (fixed) v.fixed = *fixed;
    if (name) v.name = name;
    // The list owns this copy, and the KeptInstruction destructor frees it. The caller's code
    // stays with the slot.
    v.code = CopyCodePermanent(code);
    TheInterpreter().parameters.kept->push_back(std::move(v));
}

// The type the last kept Formula was compiled to.
void KeptValueType(TypeCode type) {
    std::vector<KeptValue>* kept = TheInterpreter().parameters.kept;
    // Changes the last record, so it has to follow the KeepParameter call for the same Formula
    // directly.
    if (kept && !kept->empty()) kept->back().codeType = type;
}

using lexical::IsBlank;
using lexical::IsFieldEnd;
using lexical::IsNameChar;
using lexical::IsNameStart;

// Hands out the next slot, emptied. The count is raised before it is used as the index, so
// parameters are numbered from 1, and the limit is tested first to stay within the array.
Slot& NextSlot() {
    ParsedInstruction& p = CurrentInstruction();
    if (p.parameterCount >= kMaxParameterSlots) RaiseSyntaxErrorHere(Msg::SyntaxError, p.entry && p.entry->usage ? p.entry->usage : p.word);
    Slot& s = p.parameters[++p.parameterCount];
    s = Slot{};
    return s;
}

// A keyword: its text, blank-padded to 16 characters, in the value and second words.
void StoreKeyword(Slot& s, const char* word) {
    char padded[16];
    std::memset(padded, ' ', sizeof padded);
    // Text longer than 16 characters is cut and there is no terminator: "TO" becomes those two
    // letters and 14 blanks. ParameterWord undoes the padding.
    std::memcpy(padded, word, std::min<std::size_t>(std::strlen(word), 16));
    std::memcpy(&s.value, padded, 8);
    std::memcpy(&s.second, padded + 8, 8);
    s.typeOrFlag = kTypeLabel;
}

// "1990:1" as successive integers (CALENDAR).
bool SplitColonIntegers(TextSource& source) {
    char field[kMaxLineLength + 1];
    // ReadChars only looks ahead. Every return of false below therefore leaves the source
    // untouched, and ParseOneParameter can try the field as a name or an expression.
    const int n = source.ReadChars(field, kMaxLineLength);
    int len = 0;
    while (len < n && !IsFieldEnd(static_cast<unsigned char>(field[len]))) ++len;
    field[len] = '\0';
    if (!std::strchr(field, ':')) return false;
    for (int i = 0; i < len; ++i) {
        if (!lexical::IsDigit(static_cast<unsigned char>(field[i])) && field[i] != ':' && field[i] != '-') return false;
    }
    // The field is now known to hold only digits, colons and minus signs, so it is consumed.
    for (int i = 0; i < len; ++i) source.GetChar();
    char* p = field;
    while (*p) {
        char* end = nullptr;
        // "1990:1" gives 1990, steps over the colon and gives 1, filling two slots. In "1990::1"
        // the second round starts at a colon, strtoll converts nothing, and the error is raised.
        const long long v = std::strtoll(p, &end, 10);
        if (end == p) RaiseSyntaxErrorHere(Msg::CannotStandHere, field);
        Slot& s = NextSlot();
        s.value = v;
        s.typeOrFlag = kTypeInteger;
        KeepParameter(KeptValue::Fixed, &s);
        p = end;
        if (*p == ':') ++p;
    }
    return true;
}

// A field that is a single name: its length (0 when the field is more than a name).
int PlainNameLength(TextSource& source) {
    char field[kMaxLineLength + 1];
    // Looks ahead without consuming, so the caller can still read the field in another way.
    const int n = source.ReadChars(field, kMaxLineLength);
    if (n == 0 || !IsNameStart(static_cast<unsigned char>(field[0]))) return 0;
    int len = 1;
    while (len < n && IsNameChar(static_cast<unsigned char>(field[len]))) ++len;
    // A single "=" right after the name separates it from what follows ("set x=t*2"),
    // as a blank does.
    const bool equalsFollows = len < n && field[len] == '=' && (len + 1 >= n || field[len + 1] != '=');
    // With "X" the length is 1, while "X+1" and "X==1" give 0 and are compiled as expressions.
    if (len < n && !IsFieldEnd(static_cast<unsigned char>(field[len])) && !equalsFollows) return 0;
    return len;
}

// Whether a name written as a parameter is a keyword (its text) rather than a variable
// or series (its value).
bool IsKeywordParameter(const char* word) {
    SymbolEntry* e = LookupSymbol(word);
    // An undeclared name is text, and TO is text even when a variable of that name exists. A
    // declared name is a value only if its symbol has one of the kinds listed here.
    return !e || std::strcmp(word, "TO") == 0 || (e->kind == kSymbolPlaceholder) ||
           (e->kind != kSymbolVariable && e->kind != kSymbolReserved && e->kind != kSymbolWorkspaceSeries &&
            e->kind != kSymbolSeriesName && e->kind != kSymbolLocal && e->kind != kSymbolFormal);
}

void EvaluateIntoSlot(ExpressionCode* code, Slot& s) {
    TypeCode type = 0;
    Word value[2] = {};
    // When there is no code or the evaluation gives nothing, the slot stays empty, just as for a
    // parameter skipped with "*".
    if (code && EvaluateCodeOnce(code, type, value)) {
        s.value = value[0];
        s.second = value[1];
        s.typeOrFlag = type;
    }
}

// A name parameter: a keyword, or the value of the variable or series it names.
void NamedParameter(const char* word, TextSource& source) {
    if (IsKeywordParameter(word)) {
        StoreKeyword(NextSlot(), word);
        return;
    }
    // The name goes back into the source so that the ordinary expression compiler reads it.
    source.PushBackText(word);
    CompileResult r = CompileExpression(CompileContext::ParameterField, 0, source);
    Slot& s = NextSlot();
    EvaluateIntoSlot(r.code, s);
    // Marks an integer written as the bare name T, so a handler can tell it from the same number
    // written otherwise. "T+0" is not a plain name, takes the expression path and gets no mark.
    if (std::strcmp(word, "T") == 0 && s.typeOrFlag == kTypeInteger) s.second = kWrittenAsEntry;
}

// A Formula parameter: its code, not evaluated.
void StoreFormula(Slot& s, ExpressionCode* code, TypeCode type) {
    // The slot only points at the code, so the code must outlive it. In a replay that is the kept
    // instruction's own copy.
    s.value = reinterpret_cast<Word>(code);
    s.second = type;
    s.typeOrFlag = kTypeFormulaAny;
}

// A Variable parameter: the address of the variable the name gives, and the value written
// after "<<" (kIntegerNotGiven without one).
void StoreVariable(Slot& s, const char* name, TypeCode declareAs, ExpressionCode* given, bool anyScalar = false) {
    void* address = nullptr;
    const TypeCode type = ScalarVariableStorage(name, declareAs, &address);
    // Other scalar types are accepted only for AnyVariable and without a "<<" value, and the
    // slot's type then tells the handler what kind of element the address leads to.
    if (anyScalar && type >= kTypeComplex && type <= kTypeString && address && !given) {
        s.value = reinterpret_cast<Word>(address);
        s.second = kIntegerNotGiven;
        s.typeOrFlag = ElementReferenceType(type);
        return;
    }
    // What remains must be a REAL or an INTEGER, the two types that the reference types below can
    // describe.
    if (type != kTypeReal && type != kTypeInteger) RaiseSyntaxErrorHere(Msg::CannotBeAssigned, name);
    Word value = kIntegerNotGiven;
    if (given) {
        TypeCode valueType = 0;
        Word words[2] = {};
        // The value after "<<" must be an INTEGER even when the variable is REAL.
        if (!EvaluateCodeOnce(given, valueType, words) || valueType != kTypeInteger) RaiseSyntaxErrorHere(Msg::CannotBeAssigned, name);
        value = words[0];
    }
    s.value = reinterpret_cast<Word>(address);
    s.second = value;
    s.typeOrFlag = type == kTypeReal ? kTypeReferenceReal : kTypeReferenceInteger;
}

// A parameter of a form other than Value; false for a Value parameter.
bool ParseFormParameter(TextSource& source) {
    const ParsedInstruction& p = CurrentInstruction();
    const ParameterForms forms = FormsOf(p.code);
    // parameterCount holds the slots already filled, so one more is the number of the parameter
    // about to be read.
    ParameterForm form = forms.form ? forms.form(p.parameterCount + 1) : ParameterForm::Value;
    if (form == ParameterForm::Target || form == ParameterForm::AnyTarget) {
        const TypeCode last = form == ParameterForm::AnyTarget ? kTypeString : kTypeReal;
        const ParameterForm scalar = form == ParameterForm::AnyTarget ? ParameterForm::AnyVariable : ParameterForm::Variable;
        // A target counts as an ordinary value unless the field is a plain name that is undeclared
        // or belongs to a scalar of the accepted types. A new name becomes a variable, while the
        // name of a series stays a value.
        form = ParameterForm::Value;
        const int length = PlainNameLength(source);
        if (length > 0) {
            char name[kMaxLineLength + 1];
            source.ReadChars(name, length);
            // Looked-ahead text is raw, so it is cut to 16 characters and upper-cased before the
            // symbol lookup. The name itself is still in the source.
            name[std::min(length, 16)] = '\0';
            for (char* c = name; *c; ++c) *c = lexical::UpperChar(*c);
            const SymbolEntry* e = LookupSymbol(name);
            if (!e || (e->type >= kTypeInteger && e->type <= last)) form = scalar;
        }
    }
    if (form == ParameterForm::Formula) {
        CompileResult r = CompileExpression(CompileContext::ParameterField, forms.formulaType, source);
        if (!r.code) RaiseSyntaxErrorHere(Msg::SyntaxError, p.entry && p.entry->usage ? p.entry->usage : p.word);
        // The list gets a copy, while the slot below uses the code just compiled.
        KeepParameter(KeptValue::Formula, nullptr, nullptr, r.code);
        KeptValueType(r.type);
        StoreFormula(NextSlot(), r.code, r.type);
        return true;
    }
    if (form == ParameterForm::Variable || form == ParameterForm::AnyVariable) {
        char word[kMaxLineLength + 1];
        const auto refuse = [&]() {
            // Takes the whole token from the source, so the message quotes everything the user
            // wrote in that field.
            source.ReadToken(word, kMaxLineLength);
            RaiseSyntaxErrorHere(Msg::CannotBeAssigned, word);
        };
        char head[2] = {};
        if (source.ReadChars(head, 1) != 1 || !IsNameStart(static_cast<unsigned char>(head[0]))) refuse();
        source.ReadName(word);
        ExpressionCode* given = nullptr;
        char two[3] = {};
        // For "X<<5" the name has been read, the two signs are seen ahead and consumed, and the 5
        // is compiled as an INTEGER.
        if (source.ReadChars(two, 2) == 2 && two[0] == '<' && two[1] == '<') {
            source.GetChar();
            source.GetChar();
            given = CompileExpression(CompileContext::ParameterField, kTypeInteger, source).code;
            if (!given) RaiseSyntaxErrorHere(Msg::CannotBeAssigned, word);
        } else if (!IsFieldEnd(source.PeekChar())) {
            // For "X+1" the name goes back first, so that the message shows the whole field and
            // not just the remainder.
            source.PushBackText(word);
            refuse();
        }
        // The name is kept, not the address, so each replay looks the variable up again.
        KeepParameter(KeptValue::Variable, nullptr, word, given);
        StoreVariable(NextSlot(), word, forms.formulaType, given, form == ParameterForm::AnyVariable);
        return true;
    }
    return false;
}

void ParseOneParameter(TextSource& source) {
    // The order matters: a registered form has the first say, then colon integers, then a plain
    // name. The general expression comes last, since it would also accept a name.
    if (ParseFormParameter(source)) return;
    const InstructionEntry* entry = CurrentInstruction().entry;
    if (entry && entry->parse == ParseMode::ColonIntegers && SplitColonIntegers(source)) return;
    if (PlainNameLength(source) > 0) {
        char word[17];
        source.ReadName(word);
        // Only the name is recorded, so each replay decides anew whether it is a keyword or the
        // value of a symbol.
        KeepParameter(KeptValue::Named, nullptr, word);
        NamedParameter(word, source);
        return;
    }
    CompileResult r = CompileExpression(CompileContext::ParameterField, 0, source);
    // A field that gave no code is kept as Empty, so the replay still uses up a slot and later
    // parameters keep their numbers.
    KeepParameter(r.code ? KeptValue::Evaluated : KeptValue::Empty, nullptr, nullptr, r.code);
    EvaluateIntoSlot(r.code, NextSlot());
}

}  // namespace

void ParseParameters(TextSource& source) {
    TheInterpreter().parameters.endedAtEquals = false;
    for (;;) {
        const int c = source.NextNonBlank();
        if (c < 0 || c == '\n') return;
        char two[3] = {};
        source.ReadChars(two, 2);
        const int next = static_cast<unsigned char>(two[1]);
        // A "*" counts as a skipped parameter only when it stands alone; "*X" goes on to
        // ParseOneParameter. A zero second character means that nothing follows and is passed as
        // -1.
        if (c == '*' && IsFieldEnd(two[1] ? next : -1)) {
            source.GetChar();
            NextSlot();
            KeepParameter(KeptValue::Empty);
            continue;
        }
        // A lone "/" skips two parameters, so two slots are taken and two records are kept.
        if (c == '/' && IsFieldEnd(two[1] ? next : -1)) {
            source.GetChar();
            NextSlot();
            NextSlot();
            KeepParameter(KeptValue::Empty);
            KeepParameter(KeptValue::Empty);
            continue;
        }
        // A single "=" ends the list and is consumed; what follows is left for the handler. "=="
        // is not taken as the end.
        if (c == '=' && next != '=') {
            source.GetChar();
            TheInterpreter().parameters.endedAtEquals = true;
            return;
        }
        ParseOneParameter(source);
        const int after = source.PeekChar();
        // An "=" directly after a parameter is allowed here, because the next turn of the loop
        // handles it.
        if (!IsFieldEnd(after) && after != '=') {
            source.GetChar();
            RaiseSyntaxErrorHere(Msg::CannotStandHere, source.CharacterText(after).c_str());
        }
    }
}

void SetParameterForms(int code, ParameterForm (*form)(int parameter), TypeCode formulaType) {
    // A second registration for the same code replaces the first.
    FormTable()[code] = ParameterForms{form, formulaType};
}

bool ParametersEndedAtEquals() {
    return TheInterpreter().parameters.endedAtEquals;
}

void ParameterWord(int i, char* out17) {
    out17[0] = '\0';
    const ParsedInstruction& p = CurrentInstruction();
    // A slot that is out of range or does not hold a keyword leaves the empty string set above.
    if (i < 1 || i > p.parameterCount || p.parameters[i].typeOrFlag != kTypeLabel) return;
    std::memcpy(out17, &p.parameters[i].value, 8);
    std::memcpy(out17 + 8, &p.parameters[i].second, 8);
    out17[16] = '\0';
    // Turns the padding blanks into terminators, so "TO" and its 14 blanks come back as "TO".
    for (int k = 15; k >= 0 && out17[k] == ' '; --k) out17[k] = '\0';
}

void ParseInstruction(InstructionEntry& entry, TextSource& source) {
    // Cards of the previous statement must be gone before this one's handler can ask for its own.
    ForgetSupplementaryCards();
    TheInterpreter().parameters.endedAtEquals = false;
    switch (entry.parse) {
        case ParseMode::None:
            return;
        case ParseMode::RestOfLine:
            // Only the options are taken; the rest of the line stays in the source for the
            // handler.
            if (entry.optionCount > 0) ParseOptionField(entry.optionCount, entry.options, kOptionsParse, source);
            return;
        case ParseMode::Parameters:
        case ParseMode::ColonIntegers:
            // Called even for an instruction without options, since it also clears the names and
            // the last option of the previous instruction.
            ParseOptionField(entry.optionCount, entry.options, kOptionsParse, source);
            ParseParameters(source);
            return;
    }
}

KeptInstruction::~KeptInstruction() {
    for (KeptValue& v : options) FreeCodeCopy(v.code);
    for (KeptValue& v : parameters) FreeCodeCopy(v.code);
}

// Detaches both lists and remembers them, so instructions parsed during its lifetime add nothing
// to the statement being kept outside.
KeepingPause::KeepingPause() : options_(KeepOptionsInto(nullptr)), parameters_(TheInterpreter().parameters.kept) {
    TheInterpreter().parameters.kept = nullptr;
}

KeepingPause::~KeepingPause() {
    KeepOptionsInto(options_);
    TheInterpreter().parameters.kept = parameters_;
}

bool CanKeepParsed(const InstructionEntry& entry, const std::string& text) {
    // Only statements whose text turns into slots can be replayed from kept values.
    if (entry.parse != ParseMode::Parameters && entry.parse != ParseMode::ColonIntegers) return false;
    if (entry.flags & kInstrOpensCompile) return false;
    // A plain search of the whole text, so "||" inside quotes or on a card also rules the
    // statement out.
    return text.find("||") == std::string::npos;
}

std::unique_ptr<KeptInstruction> ParseInstructionKept(InstructionEntry& entry, TextSource& source,
                                                      const std::string& text) {
    auto kept = std::make_unique<KeptInstruction>();
    // Declared before the object that attaches the new lists and so destroyed after it: the new
    // lists are detached first, then the outer ones come back, also when parsing raises an error.
    KeepingPause outer;
    struct Keeping {
        explicit Keeping(KeptInstruction& k) {
            KeepOptionsInto(&k.options);
            TheInterpreter().parameters.kept = &k.parameters;
        }
        ~Keeping() {
            KeepOptionsInto(nullptr);
            TheInterpreter().parameters.kept = nullptr;
        }
    } keeping(*kept);
    ParseInstruction(entry, source);
    kept->endedAtEquals = TheInterpreter().parameters.endedAtEquals;
    // What the handler reads after the parameters: the rest of the statement (read and
    // handed back), then the cards.
    std::vector<char> field(4096);
    source.ReadField(field.data(), static_cast<int>(field.size()) - 1);
    kept->rest = field.data();
    // Reading the rest consumed it, and the handler of this first run still needs it.
    if (!kept->rest.empty()) source.PushBackText(field.data());
    // The cards start at the first line end, which is included: a text of "X 1", A and B on three
    // lines adds the last two lines, each with the line end before it.
    if (const auto cards = text.find('\n'); cards != std::string::npos) kept->rest += text.substr(cards);
    return kept;
}

void ApplyKeptInstruction(const InstructionEntry& entry, const KeptInstruction& kept) {
    // The current instruction must already have its code set and no parameters: the code selects
    // the defaults and forms, and NextSlot adds to the count it finds.
    ForgetSupplementaryCards();
    ApplyKeptOptions(entry.optionCount, entry.options, kept.options);
    for (const KeptValue& v : kept.parameters) {
        switch (v.form) {
            case KeptValue::Empty:
                NextSlot();
                break;
            case KeptValue::Fixed:
                NextSlot() = v.fixed;
                break;
            case KeptValue::Named: {
                // NamedParameter pushes the name back before compiling, so an empty source is
                // enough and the name is all the compiler sees.
                StringSource none("");
                NamedParameter(v.name.c_str(), none);
                break;
            }
            case KeptValue::Evaluated:
                EvaluateIntoSlot(v.code, NextSlot());
                break;
            case KeptValue::Formula:
                // The slot points into the kept instruction, which must stay alive until the
                // handler has finished.
                StoreFormula(NextSlot(), v.code, v.codeType);
                break;
            case KeptValue::Variable: {
                const ParameterForms forms = FormsOf(CurrentInstruction().code);
                const bool any = forms.form && forms.form(CurrentInstruction().parameterCount + 1) == ParameterForm::AnyVariable;
                StoreVariable(NextSlot(), v.name.c_str(), forms.formulaType, v.code, any);
                break;
            }
        }
    }
    TheInterpreter().parameters.endedAtEquals = kept.endedAtEquals;
}

namespace {
// Fits ClearOptionDefaults to the signature of a workspace reset step; the argument is not used.
void ResetDefaultsStep(int) {
    ClearOptionDefaults();
}
}  // namespace

namespace {
// The symbol table's series of a name (101 when it names something else), and the
// declaration of a new series, for the series table's name lookups.
SERIES* FindSeriesSymbol(const char* name) {
    SymbolEntry* e = LookupSymbol(name);
    if (!e) return nullptr;
    if (KindOf(e->type) != kKindSeries) {
        // A reserved name without a type counts as not found, not as a conflict.
        if (e->kind == kSymbolReserved && e->type == kTypeUndefined) return nullptr;
        RaiseError(Msg::AlreadyDeclared, name, SymbolKindText(*e).c_str());
        // Makes sure that a symbol of another kind never reaches the cast below.
        throw VoskInterrupt{101};
    }
    return static_cast<SERIES*>(e->value);
}

void DeclareSeriesSymbol(const char* name, SERIES* series) {
    // Declared in the global scope, even if the request comes while a procedure runs.
    DeclareSymbol(name, kSymbolWorkspaceSeries, kTypeSeriesReal, reinterpret_cast<EObject*>(series), kScopeGlobal);
}
}  // namespace

// Has to run before the first statement is parsed, because the parser and the series lookups are
// reached through the pointers set here.
void InitializeInstructionParsing() {
    Hooks().findSeriesSymbol = FindSeriesSymbol;
    Hooks().declareSeries = DeclareSeriesSymbol;
    Language().parseInstruction = ParseInstruction;
    RegisterWorkspaceReset(kResetDefaults, ResetDefaultsStep);
}
