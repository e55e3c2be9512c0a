// EXECUTE name(options) actuals, and "@name": calls a PROCEDURE.
//
// The procedure is found by name; a name not defined yet is looked for in the file
// "name.src" (lower case), which is sourced first. The option field binds the procedure's
// options (switches, choices by their first three letters or their number, values of a
// type), the actuals bind the formal parameters in order ("*" omits one, "/" two, the end
// of the line the rest; actuals beyond the last formal are ignored), options not given
// take their defaults evaluated at the call, and the procedure runs. Scalars are passed by
// value, objects by reference (an array that is an expression result is copied into the
// procedure's own array), and formals declared with "*" by reference.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_2xx.h"
#include "core/messages_3xx.h"
#include "core/messages_10xx.h"
#include "eval/evaluator.h"
#include "instructions/registration.h"
#include "language/blocks.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/options.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/view.h"

namespace {

constexpr const char* kUsage = "EXECUTE procname/@procname  parameters ";

bool IsScalar(TypeCode t) {
    return t >= kTypeInteger && t <= kTypeString;
}

bool FieldEnd(int c) {
    return lexical::IsFieldEnd(c) || c == ';';
}

std::string Lower(const char* name) {
    std::string s(name);
    for (char& c : s) c = lexical::LowerChar(c);
    return s;
}

// The file a procedure is looked for in: "name.src".
std::string ProcedureFileName(const char* name) {
    return Lower(name) + ".src";
}

// Loads "name.src" beside the current file or in the working folder and runs it to its
// end; true when the file opened.
bool LoadProcedureFile(const char* name, TextSource& from) {
    const std::string file = ProcedureFileName(name);
    std::string dir = from.Name() ? from.Name() : "";
    const auto slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    EExecute& stack = TheSourceStack();
    const int depth = stack.Depth();
    if (!(!dir.empty() && InstrSource((dir + file).c_str())) && !InstrSource(file.c_str())) return false;
    RunPushedSources(depth);
    return true;
}

CompiledBlock* FindProcedure(const char* name, TextSource& source) {
    SymbolEntry* e = GlobalSymbols().Find(name);
    if (e && e->kind == kSymbolProcedure) return BlockOfSymbol(e->value);
    if (e && e->kind == kSymbolPendingProcedure) {
        e->kind = kSymbolMissingProcedure;
        RaiseSyntaxErrorHere(Msg::NotProcedure, name, ProcedureFileName(name).c_str());
    }
    if (e && e->kind != kSymbolMissingProcedure) RaiseSyntaxErrorHere(Msg::NotProcedure, name, ProcedureFileName(name).c_str());
    DeclareSymbol(name, kSymbolPendingProcedure, 0, nullptr, kScopeGlobal);
    const bool opened = LoadProcedureFile(name, source);
    e = GlobalSymbols().Find(name);
    if (e && e->kind == kSymbolProcedure) return BlockOfSymbol(e->value);
    if (e) e->kind = kSymbolMissingProcedure;
    if (!opened) source.SkipLine();
    RaiseSyntaxErrorHere(Msg::NotProcedure, name, ProcedureFileName(name).c_str());
}

// Stores an evaluated value into a slot of the procedure's frame.
void BindValue(CompiledBlock& b, int slot, TypeCode type, const Word value[2], bool reference) {
    Word* s = &b.frame[static_cast<std::size_t>(slot)];
    const TypeCode declared = static_cast<TypeCode>(s[kSlotDeclared]);
    if (type == 0) {
        s[kSlotActual] = 0;
        if (reference || !IsScalar(declared)) s[kSlotValue] = 0;
        return;
    }
    if (reference) {
        s[kSlotValue] = value[0];
        s[kSlotActual] = IsScalar(declared) ? InternTypeCode(kKindMarker, kMarkerReference, declared) : type;
        return;
    }
    if (IsScalar(declared)) {
        void* storage = b.ScalarStorage(slot);
        s[kSlotValue] = reinterpret_cast<Word>(storage);
        switch (declared) {
            case kTypeInteger:
            case kTypeReal: std::memcpy(storage, value, 8); break;
            case kTypeComplex:
            case kTypeLabel: std::memcpy(storage, value, 16); break;
            default: {
                char* record = static_cast<char*>(storage);
                const char* text = WordText(value[0]);
                std::strncpy(record + kStringRecordText, text ? text : "", kStringCapacity);
                record[kStringRecordText + kStringCapacity] = '\0';
                break;
            }
        }
        s[kSlotActual] = InternTypeCode(kKindMarker, kMarkerReference, declared);
        return;
    }
    // An object: an array that is an expression result is copied into the slot's own
    // array; any other object is passed itself.
    auto* object = reinterpret_cast<EObject*>(value[0]);
    const int kind = KindOf(type);
    if (object && object->IsTemporary() && kind >= kKindVector && kind <= kKindMatrix) {
        auto* local = reinterpret_cast<MATRIX*>(s[kSlotObject]);
        if (!local || static_cast<TypeCode>(local->TypeCode()) != type) {
            local = static_cast<MATRIX*>(CreateObjectOfType(type, kPoolPermanent));
            b.owned.push_back(local);
            s[kSlotObject] = reinterpret_cast<Word>(local);
        }
        auto* from = static_cast<MATRIX*>(object);
        MATRIX::DimensionAndCopy(local, from->rows, from->columns, from->data);
        object = local;
    }
    s[kSlotValue] = reinterpret_cast<Word>(object);
    s[kSlotActual] = type;
}

// Compiles and evaluates one expression of the call; false when it gives no value.
bool EvaluateHere(CompileContext context, TypeCode wanted, TextSource& source, TypeCode& type, Word value[2]) {
    CompileResult r = CompileExpression(context, wanted, source);
    if (!r.code) return false;
    return EvaluateCodeOnce(r.code, type, value);
}

// The procedure's options as the option parser reads them: switches, choices, and values
// of the option's type (compiled, evaluated when bound).
struct ProcedureOptionTable {
    std::vector<std::string> choices;
    std::vector<OptionDescriptor> descriptors;
    explicit ProcedureOptionTable(const CompiledBlock& b) {
        choices.reserve(b.options.size());
        for (const ProcedureOption& o : b.options) {
            std::string words;
            for (const std::string& c : o.choices) words += (words.empty() ? "" : " ") + c;
            choices.push_back(std::move(words));
        }
        for (std::size_t k = 0; k < b.options.size(); ++k) {
            const ProcedureOption& o = b.options[k];
            OptionDescriptor d{o.name.c_str(), OptionKind::Switch, 0, nullptr, 0};
            if (o.kind < 0) {
                d.kind = OptionKind::Choice;
                d.choices = choices[k].c_str();
            } else if (o.kind > 0) {
                d.kind = OptionKind::Expression;
                d.type = static_cast<TypeCode>(o.kind);
            }
            descriptors.push_back(d);
        }
    }
};

void ParseOptions(CompiledBlock& b, TextSource& source) {
    for (ProcedureOption& o : b.options) o.given = false;
    const int c = source.PeekChar();
    if (c != '(') {
        if (!FieldEnd(c)) RaiseSyntaxErrorHere(Msg::ProcedureNameMustBeFollowed);
        return;
    }
    const ProcedureOptionTable table(b);
    ParseOptionField(static_cast<int>(table.descriptors.size()), table.descriptors.data(), kOptionsProcedure, source);
    const InstructionView view;
    for (std::size_t k = 0; k < b.options.size(); ++k) {
        const OptionRef option{static_cast<int>(k), table.descriptors[k].kind};
        if (!view.OptionGiven(AnyOption::AtRunTime(option))) continue;
        ProcedureOption& opt = b.options[k];
        Word value[2] = {view.OptionInteger(NumberOption::AtRunTime(option)), 0};
        TypeCode type = kTypeInteger;
        if (opt.kind > 0 && !EvaluateCodeOnce(view.OptionCode(CodeOption::AtRunTime(option)), type, value))
            RaiseSyntaxErrorHere(Msg::ValueGivenForOptionNotValid, opt.name.c_str());
        BindValue(b, opt.slot, type, value, false);
        opt.given = true;
    }
}

// The variable an actual names, for a formal passed by reference.
void BindReference(CompiledBlock& b, int slot, TextSource& source) {
    const TypeCode declared = static_cast<TypeCode>(b.frame[static_cast<std::size_t>(slot)]);
    char name[17];
    if (source.ReadName(name) == 0 || !FieldEnd(source.PeekChar())) {
        char field[kMaxLineLength + 1];
        source.ReadToken(field, kMaxLineLength);
        RaiseSyntaxErrorHere(Msg::CannotBeAssigned, field);
    }
    SymbolEntry* e = LookupSymbol(name);
    if (!e && IsScalar(declared)) {
        auto* v = new ScalarValuePerm(declared);
        v->SetName(name);
        e = DeclareSymbol(name, kSymbolVariable, declared, v, kScopeGlobal);
    }
    // Only a scalar is made on the fly: an object passed by reference must exist.
    if (!e) RaiseSyntaxErrorHere(Msg::IdentifierNotDefinedDeclareFirst, name);
    Word value[2] = {0, 0};
    if (e->frameSlot >= 0 && LocalFrame()) {
        // A local of the calling procedure: its current binding.
        value[0] = LocalFrame()[e->frameSlot + kSlotValue];
        if (!value[0]) {
            BindValue(b, slot, 0, value, true);
            return;
        }
    } else if (IsScalar(e->type)) {
        auto* v = static_cast<ScalarValue*>(e->value);
        void* address = &v->real;
        if (e->type == kTypeInteger) address = &v->integer;
        if (e->type == kTypeComplex) address = &v->complex;
        if (e->type == kTypeLabel || e->type == kTypeString) address = v->record;
        value[0] = reinterpret_cast<Word>(address);
    } else {
        value[0] = reinterpret_cast<Word>(e->value);
    }
    if (e->type != declared) {
        char have[128], want[128];
        FormatTypeName(e->type, have, sizeof have);
        FormatTypeName(declared, want, sizeof want);
        RaiseSyntaxErrorHere(Msg::OperandTypesCannotBeCombined, have, want);
    }
    BindValue(b, slot, e->type, value, true);
}

void ParseActuals(CompiledBlock& b, TextSource& source) {
    int omitted = 0;
    for (std::size_t k = 0; k < b.parameters.size(); ++k) {
        const int slot = b.parameters[k];
        const Word none[2] = {0, 0};
        if (omitted > 0) {
            --omitted;
            BindValue(b, slot, 0, none, b.byReference[k]);
            continue;
        }
        const int c = source.NextNonBlank();
        if (c < 0 || c == '\n' || c == ';') {
            BindValue(b, slot, 0, none, b.byReference[k]);
            continue;
        }
        char two[3] = {};
        source.ReadChars(two, 2);
        if ((c == '*' || c == '/') && FieldEnd(two[1] ? static_cast<unsigned char>(two[1]) : -1)) {
            source.GetChar();
            if (c == '/') omitted = 1;
            BindValue(b, slot, 0, none, b.byReference[k]);
            continue;
        }
        if (b.byReference[k]) {
            BindReference(b, slot, source);
            continue;
        }
        const TypeCode declared = static_cast<TypeCode>(b.frame[static_cast<std::size_t>(slot)]);
        TypeCode type = 0;
        Word value[2] = {0, 0};
        if (!EvaluateHere(CompileContext::ParameterField, declared, source, type, value)) type = 0;
        BindValue(b, slot, type, value, false);
    }
    source.SkipToSeparator();
}

void ApplyDefaults(CompiledBlock& b) {
    for (ProcedureOption& o : b.options) {
        if (o.given) continue;
        Word value[2] = {0, 0};
        TypeCode type = 0;
        if (o.defaultCode && EvaluateCodeOnce(o.defaultCode, type, value)) {
            BindValue(b, o.slot, o.kind > 0 ? static_cast<TypeCode>(o.kind) : kTypeInteger, value, false);
            o.given = true;
        } else if (o.kind <= 0) {
            value[0] = 0;
            BindValue(b, o.slot, kTypeInteger, value, false);
        } else {
            BindValue(b, o.slot, 0, value, false);
        }
    }
}

// A call of a procedure that is running already: its frame and scalar storage are saved
// and put back afterwards.
struct SavedFrame {
    CompiledBlock& block;
    std::vector<Word> frame;
    std::vector<std::vector<char>> storage;
    explicit SavedFrame(CompiledBlock& b) : block(b) {
        if (b.active == 0) return;
        frame = b.frame;
        storage.resize(b.frame.size() / kSlotWords);
        for (std::size_t s = 0; s < b.frame.size(); s += kSlotWords) {
            if (!IsScalar(static_cast<TypeCode>(b.frame[s])) || !b.frame[s + kSlotObject]) continue;
            const char* p = static_cast<const char*>(b.ScalarStorage(static_cast<int>(s)));
            storage[s / kSlotWords].assign(p, p + sizeof(ScalarValue::record));
        }
    }
    void Restore() {
        if (frame.empty()) return;
        block.frame = frame;
        for (std::size_t s = 0; s < storage.size(); ++s) {
            if (storage[s].empty()) continue;
            char* p = static_cast<char*>(block.ScalarStorage(static_cast<int>(s * kSlotWords)));
            const std::size_t n = block.frame[s * kSlotWords] == kTypeString || block.frame[s * kSlotWords] == kTypeLabel
                                      ? storage[s].size()
                                      : (block.frame[s * kSlotWords] == kTypeComplex ? 16 : 8);
            std::memcpy(p, storage[s].data(), n);
        }
    }
};

void InstrExecute() {
    TextSource* source = CurrentSource();
    if (!source) return;
    const int c = source->NextNonBlank();
    char name[17];
    if (c < 0 || c == '\n' || c == ';' || source->ReadName(name) == 0) RaiseSyntaxErrorHere(Msg::SyntaxError, kUsage);
    CompiledBlock* b = FindProcedure(name, *source);
    if (!b || !b->complete) RaiseErrorHere(Msg::ProcedureHasNotBeenCompiled, name);
    // Options and actuals are bound into a copy when the procedure is running already,
    // and the caller's values restored afterwards.
    SavedFrame saved(*b);
    ParseOptions(*b, *source);
    ParseActuals(*b, *source);
    ApplyDefaults(*b);
    ++b->active;
    struct Leave {
        CompiledBlock& b;
        SavedFrame& saved;
        ~Leave() {
            --b.active;
            saved.Restore();
        }
    } leave{*b, saved};
    RunCompiledCode(*b);
}

}  // namespace

std::span<const InstructionRecord> ExecuteInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("EXECUTE", nullptr, InstrExecute),
    };
    return kRecords;
}
