// The expression compiler's typer: names looked up, operations and conversions chosen.
#include "language/expr_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/errors.h"
#include "core/messages_1xx.h"
#include "core/missing.h"
#include "core/seriestable.h"
#include "eval/builtins.h"
#include "language/blocks.h"
#include "language/options.h"
#include "language/symbols.h"
#include "language/types.h"
#include "language/variables.h"

namespace exprc {

// Words that turn what the child's code pushes into a value of type `to` (0: its own
// value type).
std::vector<Word> Typer::ValueOf(Node* n, TypeCode to) {
    std::vector<Word> w;
    TypeCode have = n->type;
    // The load must come before the conversion, which works on values. An INTEGER variable wanted
    // as REAL gives kLoadInteger, then kIntegerToReal.
    if (n->ref) w.push_back(LoadOp(have));
    if (!Convert(have, to, w)) TypeFail(have, to);
    return w;
}

// The type a node stands for as a value.
TypeCode Typer::ValueType(Node* n) {
    // In arithmetic a series counts as one of its elements, and as REAL when its type records no
    // element. The node's own type stays the series type, which the lag and the conversions need.
    if (n->series) return ElementOf(n->type) ? ElementOf(n->type) : kTypeReal;
    return n->type;
}

void Typer::PushObject(Node* n, EObject* object, TypeCode type) {
    // The address of the object becomes part of the code, so the object has to exist for as long
    // as that code can run. A null object is accepted here, and the added check catches it at
    // evaluation.
    n->pre = {op::kPushTyped, reinterpret_cast<Word>(object), type};
    if (!object) n->pre.push_back(op::kNullCheck);
    n->type = type;
    n->series = KindOf(type) == kKindSeries;
}

// What is pushed is an address, so the same node can be read through a load word or stored into by
// an assignment. Setting ref is what makes ValueOf add the load.
void Typer::PushVariableRef(Node* n, ScalarValue* v, TypeCode type) {
    void* address = &v->real;
    if (type == kTypeInteger) address = &v->integer;
    if (type == kTypeComplex) address = &v->complex;
    // Labels and strings are reached through the record pointer as it is at this moment, not
    // through a field of the scalar itself.
    if (type == kTypeLabel || type == kTypeString) address = v->record;
    n->pre = {op::kPushTyped, reinterpret_cast<Word>(address), RefType(type)};
    n->type = type;
    n->ref = true;
}

// A name standing alone. `declareAs` > 0: the left side of an assignment that may
// declare the name with that type.
void Typer::Name(Node* n, TypeCode declareAs) {
    const std::string& name = n->text;
    // The first name met is kept. Assign fills it in from its target beforehand, because it types
    // the value first.
    if (firstName.empty()) firstName = name;
    // T and the constants below are answered before the symbol table is asked, so a symbol of the
    // same name cannot replace them.
    if (name == "T") {
        n->pre = {op::kPushEntry};
        n->type = kTypeInteger;
        return;
    }
    if (name == "%NA" || name == "%PI") {
        const double v = name == "%NA" ? MissingValue : 3.14159265358979323846;
        n->pre = {op::kPushReal, std::bit_cast<Word>(v)};
        n->type = kTypeReal;
        n->ival = 1;  // a constant: not assignable
        return;
    }
    if (name == "CONSTANT") {
        PushObject(n, ConstantSeries(), kTypeSeriesReal);
        return;
    }
    SymbolEntry* e = LookupSymbol(name.c_str());
    // The new variable takes the type of the assigned value and is global, even when a block is
    // being compiled. With x = 2.5 and no x known, x becomes a REAL.
    if (!e && declareAs > 0 && IsScalarType(declareAs)) {
        auto* v = new ScalarValuePerm(declareAs);
        v->SetName(name.c_str());
        e = DeclareSymbol(name.c_str(), kSymbolVariable, declareAs, v, kScopeGlobal);
    }
    if (!e) {
        // When the expression as a whole is wanted as a series, an unknown name goes to
        // LookupIdentifier and is typed as a REAL series; in other contexts it is an error.
        if (KindOf(wantedTop) == kKindSeries) {
            PushObject(n, LookupIdentifier(name.c_str()), kTypeSeriesReal);
            return;
        }
        // A target of an array (or other object) result is never made on the fly.
        if (declareAs > 0) RaiseSyntaxErrorHere(Msg::IdentifierNotDefinedDeclareFirst, name.c_str());
        RaiseSyntaxErrorHere(Msg::IdentifierNotDefined, name.c_str());
    }
    // Slots are handled before the kind and value are examined, because a local is found through
    // its frame and not through the symbol's value.
    if (e->frameSlot >= 0) {
        PushLocal(n, e);
        return;
    }
    // A procedure or function name is refused here because it stands without arguments. With an
    // argument list the node is a call, which Name does not see.
    switch (e->kind) {
        case kSymbolProcedure:
        case kSymbolUserFunction:
        case kSymbolFunction:
        case kSymbolPendingProcedure:
        case kSymbolMissingProcedure:
        case kSymbolPlaceholder:
            RaiseSyntaxErrorHere(Msg::ProcedureNotValue, name.c_str());
        default:
            break;
    }
    if (IsScalarType(e->type)) {
        if (!e->value) RaiseSyntaxErrorHere(Msg::IdentifierNotDefined, name.c_str());
        PushVariableRef(n, static_cast<ScalarValue*>(e->value), e->type);
        return;
    }
    if (e->type == kTypeUndefined) RaiseSyntaxErrorHere(Msg::ProcedureNotValue, name.c_str());
    PushObject(n, e->value, e->type);
}

// A local, formal or result slot of the block being compiled (opcode 7 reads its
// frame slot; a slot with nothing in it stops the evaluation unless %DEFINED asks).
void Typer::PushLocal(Node* n, SymbolEntry* e) {
    // The null check has to stay the last word, since %DEFINED removes it by looking at the end of
    // the list.
    n->pre = {op::kPushLocal, e->frameSlot, 0, op::kNullCheck};
    n->type = e->type;
    n->ref = IsScalarType(e->type);
    n->series = KindOf(e->type) == kKindSeries;
}

// A call of a FUNCTION of the command language: arguments converted to the types of
// its parameters; reference parameters take the variable itself.
void Typer::UserCall(Node* n, CompiledBlock* f) {
    const std::size_t argc = n->kids.size();
    // The count must match exactly; a parameter cannot be left out.
    if (argc != f->parameters.size()) {
        const std::string count = std::to_string(argc) + " arguments, not " + std::to_string(f->parameters.size());
        RaiseSyntaxErrorHere(Msg::CannotTakeTheseArguments, n->text.c_str(), count.c_str());
    }
    n->conv.assign(argc, {});
    n->lazy.assign(argc, false);
    for (std::size_t i = 0; i < argc; ++i) {
        Node* kid = n->kids[i];
        Type(kid, 0);
        // The frame of the block holds a type code at each slot, and parameters[i] is the slot of
        // the i-th parameter.
        const TypeCode formal = static_cast<TypeCode>(f->frame[static_cast<std::size_t>(f->parameters[i])]);
        // The function works on the caller's own variable, so the argument must be a reference of
        // exactly the parameter's type. No conversion words are set, because a load would pass a
        // copy: an INTEGER variable for a REAL parameter is an error.
        if (f->byReference[i] && IsScalarType(formal)) {
            if (!kid->ref) RaiseSyntaxErrorHere(Msg::CannotBeAssigned, kid->text.c_str());
            if (kid->type != formal) TypeFail(kid->type, formal);
            continue;
        }
        // A series given for a series parameter goes as the whole object. Without this test
        // ValueOf would be asked to convert between series types.
        if (kid->series && KindOf(formal) == kKindSeries) continue;
        n->conv[i] = ValueOf(kid, formal);
    }
    n->post = {op::kCallFunction, reinterpret_cast<Word>(f->header.data())};
    // The result slot is part of the same frame, so the type of the call is read the same way as
    // that of a parameter.
    n->type = static_cast<TypeCode>(f->frame[static_cast<std::size_t>(f->resultSlot)]);
    n->series = KindOf(n->type) == kKindSeries;
}

void Typer::Element(Node* n, SymbolEntry* e) {
    if (e->frameSlot >= 0) PushLocal(n, e);
    else PushObject(n, e->value, e->type);
    n->ref = false;
    const TypeCode container = e->type;
    const int kind = KindOf(container);
    const TypeCode element = ElementOf(container);
    const std::size_t argc = n->kids.size();
    n->series = false;
    // Each subscript is typed and converted on its own. ValueOf raises when the type does not fit,
    // for example for a REAL subscript where an INTEGER is needed.
    auto index = [&](std::size_t i, TypeCode t) {
        Type(n->kids[i], 0);
        n->conv[i] = ValueOf(n->kids[i], t);
    };
    // The list gets its full length before the first subscript is handled, because the helper
    // writes to conv[i].
    n->conv.assign(argc, {});
    // The kind of the container and the number of subscripts are tested together, so a vector with
    // two subscripts or a rectangular array with one ends in the error below.
    if (kind == kKindSeries && argc == 1) {
        index(0, kTypeInteger);
        n->post = {op::kSeriesEntry};
    } else if (kind == kKindVector && argc == 1) {
        index(0, kTypeInteger);
        n->post = {op::kVectorElement};
    } else if ((kind == kKindRectangular || kind == kKindMatrix) && argc == 2) {
        index(0, kTypeInteger);
        index(1, kTypeInteger);
        n->post = {op::kArrayElement};
    } else if ((kind == kKindSymmetric || kind == kKindPacked) && argc == 2) {
        index(0, kTypeInteger);
        index(1, kTypeInteger);
        n->post = {op::kSymmetricElement};
    } else if (kind == kKindHash && argc == 1) {
        index(0, kTypeString);
        n->post = {op::kHashElement};
    } else if (kind == kKindList && argc == 1) {
        index(0, kTypeInteger);
        n->post = {op::kListElement};
    } else if (kind == kKindFormula && argc == 1) {
        index(0, kTypeInteger);
        n->post = {op::kFormulaCall};
        // A formula yields a value and not a place in memory, so this returns before the node
        // could be marked as a reference.
        n->type = element ? element : kTypeReal;
        return;
    } else {
        RaiseSyntaxErrorHere(Msg::CannotTakeTheseArguments, n->text.c_str(), static_cast<long>(argc));
    }
    n->type = element;
    // A simple element is left as a reference: ValueOf loads it when it is read, and Assign can
    // store through it.
    n->ref = !IsAggregateType(element);
    // An element that holds an array or a series is that object: the reference the access
    // leaves is loaded at once.
    if (!n->ref && (IsArrayKind(KindOf(element)) || KindOf(element) == kKindSeries)) n->post.push_back(op::kLoadObject);
    n->series = KindOf(element) == kKindSeries;
}

// Lazy argument: emitted after the end, its offset pushed.
void Typer::Lazy(Node* n, std::size_t i, TypeCode to) {
    // %IF has typed this kid once already to learn its type. Typing it again is harmless, since
    // the words are set afresh each time.
    Type(n->kids[i], 0);
    // Without a wanted type the argument gives its own value type, which turns a series into its
    // current entry.
    n->conv[i] = ValueOf(n->kids[i], to ? to : ValueType(n->kids[i]));
    n->lazy[i] = true;
}

void Typer::Call(Node* n) {
    const std::string& name = n->text;
    if (firstName.empty()) firstName = name;
    SymbolEntry* e = LookupSymbol(name.c_str());
    // A user function is preferred when no other symbol hides it. A scalar in a frame slot does
    // not count as hiding, because a scalar takes no arguments; a local array of that name does,
    // and is then subscripted below.
    if (SymbolEntry* g = GlobalSymbols().Find(name.c_str());
        g && g->kind == kSymbolUserFunction && (!e || e == g || (e->frameSlot >= 0 && IsScalarType(e->type)))) {
        UserCall(n, BlockOfSymbol(g->value));
        return;
    }
    // Any other symbol that can hold elements is subscripted before the built-in functions are
    // looked up, so an array hides a built-in of the same name while a scalar does not.
    if (e && e->kind != kSymbolFunction && e->kind != kSymbolProcedure && e->kind != kSymbolUserFunction &&
        e->kind != kSymbolPlaceholder && !IsScalarType(e->type) && e->type != kTypeUndefined) {
        Element(n, e);
        return;
    }
    const std::size_t argc = n->kids.size();
    n->conv.assign(argc, {});
    n->lazy.assign(argc, false);
    if (name == "%IF") {
        if (argc != 3) RaiseSyntaxErrorHere(Msg::CannotTakeTheseArguments, name.c_str(), static_cast<long>(argc));
        Type(n->kids[0], 0);
        // An INTEGER condition is converted to REAL; a condition of another type is only loaded.
        n->conv[0] = ValueOf(n->kids[0], ValueType(n->kids[0]) == kTypeInteger ? kTypeReal : 0);
        Type(n->kids[1], 0);
        Type(n->kids[2], 0);
        TypeCode a = ValueType(n->kids[1]), b = ValueType(n->kids[2]);
        TypeCode common = a;
        // Both branches must leave the same type. With an INTEGER and a REAL the common type is
        // REAL, whichever comes first. The words in w are discarded, as only the success of the
        // conversion counts here; Lazy builds its own words afterwards.
        if (a != b) {
            std::vector<Word> w;
            if (Convert(a, b, w)) common = b;
            else if (Convert(b, a, w)) common = a;
            else TypeFail(a, b);
        }
        Lazy(n, 1, common);
        Lazy(n, 2, common);
        n->post = {op::kIf};
        n->type = common;
        return;
    }
    if (name == "%DO") {
        if (argc != 4) RaiseSyntaxErrorHere(Msg::CannotTakeTheseArguments, name.c_str(), static_cast<long>(argc));
        Type(n->kids[0], 0);
        // The loop variable must be an INTEGER that can be written to. Its conversion list stays
        // empty, so the operation receives the address and not the value.
        if (!n->kids[0]->ref || n->kids[0]->type != kTypeInteger) TypeFail(n->kids[0]->type, kTypeInteger);
        Type(n->kids[1], 0);
        n->conv[1] = ValueOf(n->kids[1], kTypeInteger);
        Type(n->kids[2], 0);
        n->conv[2] = ValueOf(n->kids[2], kTypeInteger);
        Lazy(n, 3, 0);
        n->post = {op::kDo};
        n->type = kTypeInteger;
        // The result is a reference, so a use of its value adds a load.
        n->ref = true;
        return;
    }
    if (name == "%") {
        for (std::size_t i = 0; i < argc; ++i) {
            Type(n->kids[i], 0);
            // Asking for the value type makes a series argument give its current entry and not the
            // series object.
            n->conv[i] = ValueOf(n->kids[i], ValueType(n->kids[i]));
        }
        if (argc == 0) {
            n->pre = {op::kPushTyped, 0, 0};
            n->type = 0;
            return;
        }
        // The operand is the number of arguments before the last: with three arguments it is 2.
        // The type comes from the last one.
        n->post = {op::kSequence, static_cast<Word>(argc - 1)};
        n->type = ValueType(n->kids.back());
        return;
    }
    if (name == "%DEFINED") {
        if (argc != 1) RaiseSyntaxErrorHere(Msg::CannotTakeTheseArguments, name.c_str(), static_cast<long>(argc));
        Type(n->kids[0], 0);
        auto& pre = n->kids[0]->pre;
        // With the check removed an empty slot reaches kDefined and does not stop the evaluation.
        // No conversion is set either, so the argument arrives unloaded.
        if (!pre.empty() && pre.back() == op::kNullCheck) pre.pop_back();
        n->post = {op::kDefined};
        n->type = kTypeInteger;
        return;
    }
    if (name == "%CHOICE" && argc == 1 && n->kids[0]->kind == NK::Str) {
        // Resolved against the option being parsed.
        n->kind = NK::Int;
        // The node itself is turned into an integer constant and its string argument is dropped,
        // so typing it a second time gives the same number.
        n->ival = MatchOptionChoice(n->kids[0]->text.c_str());
        n->kids.clear();
        n->conv.clear();
        n->lazy.clear();
        n->pre = {op::kPushInteger, n->ival};
        n->type = kTypeInteger;
        return;
    }
    const BuiltinRecord* records[16];
    // The count is capped because the array holds 16 records, while the number returned may be
    // larger.
    const int count = std::min(FindBuiltins(name.c_str(), records, 16), 16);
    if (count == 0) {
        if (e) RaiseSyntaxErrorHere(Msg::ProcedureNotValue, name.c_str());
        RaiseSyntaxErrorHere(Msg::IdentifierNotDefined, name.c_str());
    }
    std::vector<TypeCode> args;
    for (std::size_t i = 0; i < argc; ++i) {
        Type(n->kids[i], 0);
        args.push_back(ValueType(n->kids[i]));
    }
    // Among the records of this name the one with the cheapest conversions wins. The comparison
    // below is strict, so on equal cost the earlier record stays.
    int bestCost = 1 << 30;
    int bestEntry = -1;
    std::vector<std::vector<Word>> bestConv;
    std::string bestResult = "R";
    bool anySignature = false;
    for (int r = 0; r < count; ++r) {
        if (records[r]->signature == kAnyArguments) continue;
        anySignature = true;
        // "R(I I)": the result, then the argument classes.
        const std::string signature = records[r]->signature;
        const std::size_t open = signature.find('(');
        std::vector<std::string> classes;
        // For "R(I I)" the parenthesis is at 1 and the last character at 5: the first pass takes
        // "I" at 2, the second starts at 4 and takes the other "I", and the third start, 6, ends
        // the loop. "R()" gives no classes, and doubled spaces are skipped.
        for (std::size_t p = open + 1; p < signature.size() - 1;) {
            const std::size_t end = std::min(signature.find(' ', p), signature.size() - 1);
            if (end > p) classes.push_back(signature.substr(p, end - p));
            p = end + 1;
        }
        if (classes.size() != argc) continue;
        int cost = 0;
        std::vector<std::vector<Word>> conv(argc);
        bool ok = true;
        for (std::size_t i = 0; i < argc && ok; ++i) {
            // The load goes in first, so that the words added by the fit work on the value.
            if (n->kids[i]->ref) conv[i].push_back(LoadOp(n->kids[i]->type));
            int c = 0;
            // For these classes a series is passed as its current entry, which succeeds for REAL
            // elements. The extra cost of 1 makes a variant that takes the whole series ("SER",
            // cost 0) win over one that takes a REAL.
            if (n->kids[i]->series && classes[i] != "SER" && classes[i] != "*") {
                std::vector<Word> w;
                ok = Convert(n->kids[i]->type, kTypeReal, w) && FitClass(kTypeReal, classes[i], w, c);
                conv[i].insert(conv[i].end(), w.begin(), w.end());
                c += 1;
            } else {
                ok = FitClass(n->kids[i]->series ? n->kids[i]->type : args[i], classes[i], conv[i], c);
            }
            cost += c;
        }
        // A record counts only when every argument fits; the loop above stops at the first that
        // does not.
        if (ok && cost < bestCost) {
            bestCost = cost;
            bestEntry = r;
            bestConv = conv;
            bestResult = signature.substr(0, open);
        }
    }
    // This is decided by whether a signature was seen, not by whether one fitted: a function with
    // signatures that match badly still ends in the error below.
    if (!anySignature) {
        // No recorded signature: numbers go as REAL, other values as they are.
        bestEntry = 0;
        bestConv.assign(argc, {});
        for (std::size_t i = 0; i < argc; ++i) {
            const TypeCode t = ValueType(n->kids[i]);
            bestConv[i] = ValueOf(n->kids[i], (t == kTypeInteger || n->kids[i]->series) ? kTypeReal : 0);
        }
    }
    if (bestEntry < 0) {
        std::string list;
        for (std::size_t i = 0; i < argc; ++i) {
            if (i) list += ",";
            list += TypeName(args[i]);
        }
        RaiseSyntaxErrorHere(Msg::CannotTakeTheseArguments, name.c_str(), list.c_str());
    }
    n->conv = bestConv;
    n->post = {records[bestEntry]->opcode};
    if (bestResult == "*") {
        // "*" as the result repeats the type of the first argument, or REAL when there is none.
        n->type = argc ? args[0] : kTypeReal;
    } else {
        // A result class, or the name of the result's type.
        n->type = ClassType(bestResult, argc ? args[0] : 0);
        if (n->type == 0) n->type = ParseTypeName(bestResult.c_str());
    }
    n->series = false;
}

// Typing the operands is kept apart from choosing the operation, because UnaryOp calls
// ResolveBinary with operands that are already typed.
void Typer::BinaryOp(Node* n) {
    Type(n->kids[0], 0);
    Type(n->kids[1], 0);
    ResolveBinary(n);
}

void Typer::ResolveBinary(Node* n) {
    Node* a = n->kids[0];
    Node* b = n->kids[1];
    const TypeCode ta = ValueType(a), tb = ValueType(b);
    const OperatorRow* best = nullptr;
    int bestCost = 1 << 30;
    std::vector<Word> bestA, bestB;
    for (const OperatorRow& row : kOperators) {
        // A row with an empty left class describes a sign or .NOT. and belongs to UnaryOp.
        if (n->text != row.token || !*row.left) continue;
        // Each row starts from empty lists, so words gathered for a row that fails are dropped
        // with it.
        std::vector<Word> wa, wb;
        int ca = 0, cb = 0;
        if (a->ref) wa.push_back(LoadOp(a->type));
        if (b->ref) wb.push_back(LoadOp(b->type));
        if (a->series && std::string(row.left) != "SER") {
            // The operand takes part through its current entry, and a series that has no REAL
            // entry rules the row out.
            if (!Convert(a->type, kTypeReal, wa)) continue;
            ca = 1;
        }
        if (b->series && std::string(row.right) != "SER") {
            if (!Convert(b->type, kTypeReal, wb)) continue;
            cb = 1;
        }
        int c1 = 0, c2 = 0;
        if (!FitClass(ta, row.left, wa, c1) || !FitClass(tb, row.right, wb, c2)) continue;
        // For an INTEGER and a REAL, a row of two REALs would cost 1 + 0 = 1 and a row of two
        // COMPLEX values 2 + 1 = 3, so the first is taken. On equal cost the order of the table
        // decides.
        const int cost = ca + cb + c1 + c2;
        if (cost < bestCost) {
            bestCost = cost;
            best = &row;
            bestA = wa;
            bestB = wb;
        }
    }
    if (!best) TypeFail(ta, tb);
    n->conv = {bestA, bestB};
    n->post = {best->opcode};
    const std::string left = best->left;
    // The result takes its array type from the left operand if that is an array or a list, and
    // otherwise from the right one: 2 * v has the type of v.
    const TypeCode like = IsArrayKind(KindOf(ta)) || KindOf(ta) == kKindList ? ta : tb;
    n->type = ClassType(best->result, like);
    // Two arrays of different types have no common shape to keep, so the result is typed as
    // RECTANGULAR[REAL].
    if (std::string(best->result) == "A" && IsArrayKind(KindOf(ta)) && IsArrayKind(KindOf(tb)) && ta != tb) {
        n->type = kTypeRectReal;
    }
    // Products and joins are rectangular whatever their operands (a product of an array
    // with its own transpose is packed symmetric at run time, and its entry says so).
    if (best->opcode == op::kMulArray || best->opcode == op::kSideBySide || best->opcode == op::kStacked ||
        best->opcode == op::kBlockDiagonal) {
        n->type = kTypeRectReal;
    }
}

void Typer::UnaryOp(Node* n) {
    Node* a = n->kids[0];
    Type(a, 0);
    const TypeCode ta = ValueType(a);
    const OperatorRow* best = nullptr;
    int bestCost = 1 << 30;
    std::vector<Word> bestA;
    for (const OperatorRow& row : kOperators) {
        // Only rows with an empty left class are looked at; the operand is matched against the
        // right class.
        if (n->text != row.token || *row.left) continue;
        std::vector<Word> wa;
        int c = 0;
        if (a->ref) wa.push_back(LoadOp(a->type));
        if (a->series && !Convert(a->type, kTypeReal, wa)) continue;
        if (!FitClass(ta, row.right, wa, c)) continue;
        if (c < bestCost) {
            bestCost = c;
            best = &row;
            bestA = wa;
        }
    }
    if (!best && n->text == "-" && !a->series && IsArrayKind(KindOf(ta))) {
        // The negation of a real array is zero minus the array, element by element; of a
        // complex array, the array times -1.
        const bool complex = ClassOf(ta) == "CA";
        // The extra node is made after parsing, so the typer keeps it in its own list, which holds
        // it for as long as the tree refers to it.
        added.push_back(std::make_unique<Node>());
        Node* factor = added.back().get();
        factor->kind = NK::Real;
        factor->rval = complex ? -1.0 : 0.0;
        Type(factor, 0);
        // The node is changed in place, so its parent's pointer remains right: -A becomes 0 - A,
        // or -1 * A for a complex array. If it is typed again, it takes the ordinary binary path.
        n->kind = NK::Binary;
        n->text = complex ? "*" : "-";
        n->kids = {factor, a};
        ResolveBinary(n);
        return;
    }
    // There is one operand, so the message names its type twice.
    if (!best) TypeFail(ta, ta);
    n->conv = {bestA};
    n->post = {best->opcode};
    n->type = ClassType(best->result, ta);
}

// The "%" variables hold what the instructions that set them found: a program reads them
// (and may write single elements of their arrays, %Z's into the complex series it shows)
// but does not replace them. I and J are the program's own loop variables.
void Typer::RefuseReservedTarget(const std::string& name) {
    const SymbolEntry* e = LookupSymbol(name.c_str());
    // A local that shares the name has a frame slot and is let through.
    if (e && e->kind == kSymbolReserved && e->frameSlot < 0 && name[0] == '%')
        RaiseSyntaxErrorHere(Msg::ReservedVariableNotAssignable, name.c_str());
}

void Typer::Assign(Node* n) {
    Node* target = n->kids[0];
    Node* value = n->kids[1];
    if (firstName.empty() && (target->kind == NK::Name || target->kind == NK::Call)) firstName = target->text;
    // The value is typed before the target, because its type is what an unknown target is declared
    // with. It also means that x = x + 1 looks up x on the right while it is still undeclared.
    Type(value, 0);
    const TypeCode tv = ValueType(value);
    if (target->kind == NK::Name) {
        // Only a plain "=" may declare. The updating forms such as += need an old value, so an
        // unknown name is an error for them.
        Name(target, n->text == "=" ? tv : 0);
    } else {
        Type(target, 0);
    }
    // The mark set by Name for %NA and %PI is tested together with the node kind, since in an
    // integer node the same field holds the number.
    if (target->ival == 1 && target->kind == NK::Name) RaiseSyntaxErrorHere(Msg::CannotBeAssigned, target->text.c_str());
    if (target->kind == NK::Name) RefuseReservedTarget(target->text);
    // The first list stays empty: the target is handed over as it is, not loaded.
    n->conv.assign(2, {});
    if (target->ref) {
        // A scalar variable or element: the variant of its type.
        const std::string cls = ClassOf(target->type);
        // Rows marked "REF" store through an address, one for each operator and type. The value is
        // converted to the target's type, so an INTEGER can go into a REAL variable, while a REAL
        // for an INTEGER variable raises in ValueOf. Elements and lagged series entries come this
        // way too, as both are references.
        for (const OperatorRow& row : kOperators) {
            if (n->text != row.token || std::string(row.left) != "REF" || cls != row.right) continue;
            n->conv[1] = ValueOf(value, target->type);
            n->post = {row.opcode};
            n->type = target->type;
            return;
        }
        TypeFail(target->type, tv);
    }
    // Whole objects accept a plain "=" and no updating form, and a series cannot be assigned as a
    // whole here.
    if (n->text != "=" || target->series || target->kind == NK::Int || target->kind == NK::Real ||
        target->kind == NK::Str || !IsAggregateType(target->type)) {
        RaiseSyntaxErrorHere(Msg::CannotBeAssigned, target->text.empty() ? "=" : target->text.c_str());
    }
    AssignAggregate(n, target, value);
}

void Typer::AssignAggregate(Node* n, Node* target, Node* value) {
    const TypeCode tv = ValueType(value);
    const TypeCode tt = target->type;
    const std::string cls = ClassOf(tt);
    if (IsArrayKind(KindOf(tt)) && IsArrayKind(KindOf(tv)) && ElementOf(tt) == ElementOf(tv) &&
        (ElementOf(tt) == kTypeString || ElementOf(tt) == kTypeLabel)) {
        // Arrays of texts: the texts are copied element by element.
        if (value->ref) n->conv[1].push_back(LoadOp(value->type));
        n->post = {op::kAssignArray};
        n->type = tt;
        return;
    }
    // The types must be identical, since no conversion is made for the inner arrays.
    if (tt == tv && IsArrayKind(KindOf(tt)) && IsArrayKind(KindOf(ElementOf(tt)))) {
        // Arrays of arrays of one type: each element array is copied into the target's own.
        if (value->ref) n->conv[1].push_back(LoadOp(value->type));
        n->post = {op::kAssignArray};
        n->type = tt;
        return;
    }
    // Unlike the choice among operators, the first row that fits is taken, so the order of the
    // table matters.
    for (const OperatorRow& row : kOperators) {
        if (std::string(row.token) != "=" || std::string(row.left) == "REF") continue;
        // Arrays of INTEGER and COMPLEX elements are assigned by the real arrays' variant,
        // which copies any element type.
        const bool otherArray = (cls == "AI" || cls == "CA") && std::string(row.left) == "A";
        if (ClassOf(tt) != row.left && !otherArray) continue;
        // For a complex target the row's "A" is read as "CA", so that a real array is converted to
        // complex before it is copied.
        const std::string right = cls == "CA" && std::string(row.right) == "A" ? "CA" : row.right;
        std::vector<Word> w;
        if (value->ref) w.push_back(LoadOp(value->type));
        // FitClass refuses a scalar for class "A", so a single number is made into an array here:
        // an INTEGER gets kIntegerToReal and then kRealToArray.
        if (right == "A" && (tv == kTypeReal || tv == kTypeInteger)) {
            if (!Convert(tv, kTypeRectReal, w)) continue;
        } else {
            int c = 0;
            if (!FitClass(tv, right, w, c)) continue;
        }
        n->conv[1] = w;
        n->post = {row.opcode};
        n->type = tt;
        return;
    }
    TypeFail(tt, tv);
}

void Typer::Date(Node* n) {
    n->conv.assign(n->kids.size(), {});
    for (std::size_t i = 0; i < n->kids.size(); ++i) {
        Type(n->kids[i], 0);
        n->conv[i] = ValueOf(n->kids[i], kTypeInteger);
    }
    // The text is tested first, because a "//" date also has two kids and would otherwise pass for
    // a year and period.
    if (n->text == "//") n->post = {op::kDateIndividualEntry};
    else if (n->kids.size() == 3) n->post = {op::kDateYearMonthDay};
    else n->post = {op::kDateYearPeriod};
    n->type = kTypeInteger;
}

void Typer::Lag(Node* n) {
    Node* s = n->kids[0];
    Type(s, 0);
    // The operand must still be a series object here, since a lag picks another entry of it; a
    // value already taken from an entry has none to offer.
    if (!s->series) RaiseSyntaxErrorHere(Msg::LagCanOnlyFollowSeries);
    Type(n->kids[1], 0);
    n->conv = {{}, ValueOf(n->kids[1], kTypeInteger)};
    if (s->ref) n->conv[0].push_back(LoadOp(s->type));
    // The series is indexed after the lag is applied, and what remains is a reference to the
    // entry. That is why ref is set, and why a lagged entry can stand on the left of an
    // assignment.
    n->post = {op::kLag, op::kSeriesEntry};
    n->type = ElementOf(s->type) ? ElementOf(s->type) : kTypeReal;
    n->ref = true;
}

void Typer::Array(Node* n) {
    // The elements are stored into a fresh array: its type is RECTANGULAR[REAL] unless an
    // element is COMPLEX.
    TypeCode element = kTypeReal;
    n->conv.assign(n->kids.size(), {});
    // All cells are typed before any is converted, because a COMPLEX cell at the end changes what
    // the first cell must become: in ||1,z|| with z complex, the 1 gets kIntegerToComplex.
    for (Node* k : n->kids) {
        Type(k, 0);
        if (ValueType(k) == kTypeComplex) element = kTypeComplex;
    }
    for (std::size_t i = 0; i < n->kids.size(); ++i) n->conv[i] = ValueOf(n->kids[i], element);
    n->type = element == kTypeComplex ? kTypeRectComplex : kTypeRectReal;
}

// This is the single entry for typing a node, and the handlers come back through it for their
// kids, so a parent chooses its operation once the types below it are known. A node ends up with
// the words that push it (pre), those that convert each kid (conv) and its operation (post). The
// type to declare is passed on to Name alone.
void Typer::Type(Node* n, TypeCode declareAs) {
    switch (n->kind) {
        case NK::Int:
            n->pre = {op::kPushInteger, n->ival};
            n->type = kTypeInteger;
            return;
        case NK::Real:
            // The bits of the number are carried unchanged in one code word, which compiles only
            // if a word is as wide as a double.
            n->pre = {op::kPushReal, std::bit_cast<Word>(n->rval)};
            n->type = kTypeReal;
            return;
        case NK::Str: {
            // The text is stored in the code itself with its terminating zero, rounded up to whole
            // words of 8 bytes: eight characters need 9 bytes and so (9 + 7) / 8 = 2 words. The
            // unused bytes are zero.
            const std::size_t bytes = n->text.size() + 1;
            n->pre = {op::kPushString, static_cast<Word>(bytes)};
            std::vector<Word> data((bytes + 7) / 8, 0);
            std::memcpy(data.data(), n->text.c_str(), bytes);
            n->pre.insert(n->pre.end(), data.begin(), data.end());
            n->type = kTypeString;
            return;
        }
        case NK::Name:
            Name(n, declareAs);
            return;
        case NK::Call:
            Call(n);
            return;
        case NK::Lag:
            Lag(n);
            return;
        case NK::Unary:
            UnaryOp(n);
            return;
        case NK::Binary:
            BinaryOp(n);
            return;
        case NK::Assign:
            Assign(n);
            return;
        case NK::Date:
            Date(n);
            return;
        case NK::Array:
            Array(n);
            return;
        default:
            return;
    }
}

}  // namespace exprc
