// DECLARE type name name(dims) ...: global variables of a type.
//
// A scalar (INTEGER, REAL, COMPLEX, LABEL, STRING) gets a fresh value; a series a new
// series of the workspace; any other type an object made by the factory registered for
// the type, dimensioned when dimensions follow the name. A name declared again is bound
// to the new object; a name that is a procedure or function is error 101.
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/objects.h"
#include "core/seriestable.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_3xx.h"
#include "core/messages_6xx.h"
#include "language/blocks.h"
#include "language/hooks.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/instr_declare.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/types.h"
#include "language/variables.h"

namespace {

using lexical::IsBlank;

// The type word: up to a blank, brackets included.
std::string ReadTypeWord(TextSource& source) {
    // Brackets are counted so that a blank inside them stays in the word: "VECTOR[ SERIES ] X"
    // yields "VECTOR[ SERIES ]" and leaves " X" unread.
    std::string word;
    int depth = 0;
    for (;;) {
        const int c = source.GetChar();
        // The end of the text or of the line stops the word even while a bracket is open, so a
        // missing "]" cannot draw in the next line. The stopping character is pushed back because
        // the caller's loop over the names must meet the line end itself.
        if (c < 0 || c == '\n' || (IsBlank(c) && depth == 0)) {
            source.PushChar(c);
            break;
        }
        if (c == '[') ++depth;
        if (c == ']') --depth;
        word += static_cast<char>(c);
    }
    return word;
}

// Reads one dimension by compiling an expression at the current position and running its code
// once, so a size may be computed as well as written as a number. The caller then reads the "," or
// ")" that follows it.
std::int64_t IntegerValue(TextSource& source) {
    CompileResult r = CompileExpression(CompileContext::General, kTypeInteger, source);
    if (!r.code) RaiseSyntaxErrorHere(Msg::ExpressionIncomplete);
    TypeCode type = 0;
    Word value[2] = {};
    // The type is tested again after the run, because the value counts as a size only when the
    // evaluation succeeded and really gave an INTEGER, which lies in the first of the two words.
    if (!EvaluateCodeOnce(r.code, type, value) || type != kTypeInteger) RaiseSyntaxErrorHere(Msg::OperandTypesCannotBeCombined, "INTEGER", "none");
    return value[0];
}

// Makes and names the object but does not touch the symbol table; binding the name is left to the
// caller. A null result means that the type cannot be declared, as for a series with complex
// elements, or that the object was not made.
EObject* MakeObject(TypeCode type, const char* name) {
    if (KindOf(type) == kKindSeries && !IsArraySeriesType(type)) {
        if (ElementOf(type) == kTypeComplex) return nullptr;
        const Entry number = CreateSeries(1);
        if (number < 0) return nullptr;
        SERIES* s = SeriesByNumber(number);
        if (s) s->SetName(name);
        return s;
    }
    EObject* object = CreateObjectOfType(type, kPoolPermanent);
    if (object) object->SetName(name);
    return object;
}

}  // namespace

// Handles the names one at a time, so those before a faulty one are already dimensioned when the
// error is raised. For undeclared names, A(5) makes a VECTOR of 5 by 1 and B(3,4) a RECTANGULAR of
// 3 by 4.
void InstrDimension() {
    TextSource* source = CurrentSource();
    if (!source) return;
    for (;;) {
        const int c = source->NextNonBlank();
        if (c < 0 || c == '\n') break;
        char name[17];
        if (source->ReadName(name) == 0) {
            RaiseSyntaxErrorHere(Msg::CannotStandHere, source->CharacterText(source->GetChar()).c_str());
        }
        // NextNonBlank only looks at the character, so each use is followed by a GetChar that
        // consumes it.
        if (source->NextNonBlank() != '(') RaiseSyntaxErrorHere(Msg::Missing, "(");
        source->GetChar();
        // The second size starts at 1, so a single dimension means one column.
        std::int64_t dims[2] = {0, 1};
        int dimCount = 0;
        for (;;) {
            // This must leave the loop before the next line runs, since a third size would be
            // stored past the end of dims.
            if (dimCount == 2) RaiseSyntaxErrorHere(Msg::CannotStandHere, ",");
            dims[dimCount++] = IntegerValue(*source);
            const int d = source->NextNonBlank();
            source->GetChar();
            if (d == ',') continue;
            if (d == ')') break;
            RaiseSyntaxErrorHere(Msg::Missing, ")");
        }
        SymbolEntry* entry = LookupSymbol(name);
        // An array not declared yet is a new RECTANGULAR (two dimensions) or VECTOR.
        if (!entry) {
            const TypeCode type = dimCount == 2 ? kTypeRectReal : kTypeVectorReal;
            EObject* object = MakeObject(type, name);
            entry = DeclareSymbol(name, kSymbolVariable, type, object, kScopeGlobal);
        }
        // The kind is taken from the symbol, so a name declared earlier keeps its type. The test
        // must come before the cast to MATRIX below, which is only right for the array kinds.
        const int kind = KindOf(entry->type);
        if (kind < kKindVector || kind > kKindMatrix) {
            char typeName[64];
            FormatTypeName(entry->type, typeName, sizeof typeName);
            RaiseErrorHere(Msg::WrongKindOfObject, name, WithArticle(typeName).c_str(), "an array");
        }
        auto* array = static_cast<MATRIX*>(SymbolCurrentObject(entry));
        if (!array || dims[0] < 0 || dims[1] < 0) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        DimensionArray(array, dims[0], dims[1]);
    }
}

// Reads the type word once and applies it to each name up to the end of the line. The steps for a
// name run from reading its sizes, through checking the old symbol and making the object, to
// binding it, so an error in a later name comes after the earlier ones are bound.
void InstrDeclare() {
    TextSource* source = CurrentSource();
    if (!source) return;
    source->NextNonBlank();
    const std::string typeWord = ReadTypeWord(*source);
    if (typeWord.empty()) RaiseSyntaxErrorHere(Msg::SyntaxError, "DECLARE type name name(dimensions) ...");
    const TypeCode type = ParseTypeName(typeWord.c_str());
    if (type < 0) RaiseSyntaxErrorHere(Msg::NotType, typeWord.c_str());
    for (;;) {
        const int c = source->NextNonBlank();
        if (c < 0 || c == '\n') break;
        char name[17];
        if (source->ReadName(name) == 0) {
            RaiseSyntaxErrorHere(Msg::CannotStandHere, source->CharacterText(source->GetChar()).c_str());
        }
        std::int64_t dims[2] = {0, 0};
        int dimCount = 0;
        // Looks at the very next character without skipping blanks, unlike DIMENSION, which
        // accepts blanks before the "(".
        if (source->PeekChar() == '(') {
            source->GetChar();
            for (;;) {
                if (dimCount == 2) RaiseSyntaxErrorHere(Msg::CannotStandHere, ",");
                dims[dimCount++] = IntegerValue(*source);
                const int d = source->NextNonBlank();
                source->GetChar();
                if (d == ',') continue;
                if (d == ')') break;
                RaiseSyntaxErrorHere(Msg::Missing, ")");
            }
        }
        if (SymbolEntry* old = LookupSymbol(name)) {
            // A reserved variable declared with its own type (the loop variables I and J)
            // stays as it is.
            if (old->kind == kSymbolReserved && old->type == type && dimCount == 0) continue;
            // Only these four kinds may be bound to a new object. A reserved variable declared
            // with another type, or with dimensions, is not among them and ends in 101.
            if (old->kind != kSymbolVariable && old->kind != kSymbolWorkspaceSeries &&
                old->kind != kSymbolSeriesName && old->kind != kSymbolPlaceholder) {
                RaiseError(Msg::AlreadyDeclared, name, SymbolKindText(*old).c_str());
                // RaiseError is not relied on to leave the handler; the throw does that, before
                // any object is made for the name.
                throw VoskInterrupt{101};
            }
        }
        EObject* object = MakeObject(type, name);
        if (!object) {
            char typeName[64];
            FormatTypeName(type, typeName, sizeof typeName);
            RaiseError(Msg::ObjectsOfTypeCannotBeDeclared, typeName);
            throw VoskInterrupt{132};
        }
        if (dimCount > 0) {
            // Keeps scalars and series away from the dimensioning below, where the object is cast
            // to MATRIX when no hook is set.
            if (KindOf(type) < kKindVector || KindOf(type) > kKindMatrix) RaiseSyntaxErrorHere(Msg::CannotStandHere, "(");
            if (dims[0] < 0 || dims[1] < 0) {
                RaiseError(Msg::ObjectOrArrayDoesNotExist);
                throw VoskInterrupt{615};
            }
            // A registered hook takes the place of the direct call. Either way a missing second
            // size becomes 1: X(5) leaves dims at {5, 0} with dimCount 1 and is dimensioned 5 by
            // 1.
            if (Language().dimensionArray) {
                Language().dimensionArray(object, dims[0], dimCount > 1 ? dims[1] : 1);
            } else {
                DimensionArray(static_cast<MATRIX*>(object), dims[0], dimCount > 1 ? dims[1] : 1);
            }
        }
        // Binding comes last, so a failed size check leaves the name's earlier binding as it was.
        DeclareSymbol(name, kSymbolVariable, type, object, kScopeGlobal);
    }
}
