/*
 * Compiles one expression from source text into a block of words the evaluator can run, and runs,
 * lists and copies such blocks. CompileExpression builds a tree, types it, settles the conversion
 * to the wanted type, emits the words and then packs them with their header into temporary memory.
 * CompileExpressionText takes the same path over a string and refuses leftover text. The listing
 * steps from operation to operation by InlineOperandWords, so the two must agree on operand
 * layouts. Array literals depend on a replaceable maker shared by all compilations.
 */
#include "language/compiler.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/missing.h"
#include "eval/evaluator.h"
#include "language/expr_internal.h"
#include "language/textsource.h"
#include "sources/himemory/himemory.h"

using namespace exprc;

namespace {

// The body must already begin with the reserved header words: words 0, 1 and 3 are overwritten
// here, and word 2 keeps what the body holds, which is 0 from CompileExpression.
ExpressionCode* ToCode(const std::vector<Word>& body, TypeCode type, std::int64_t line) {
    const std::size_t total = body.size();
    auto* words = static_cast<Word*>(MemAllocTemp(1, static_cast<std::int64_t>(total * sizeof(Word))));
    std::memcpy(words, body.data(), total * sizeof(Word));
    words[0] = static_cast<Word>(total);
    words[1] = type;
    words[3] = line;
    return reinterpret_cast<ExpressionCode*>(words);
}

using ArrayMaker = EObject* (*)(int rows, int cols, TypeCode type);

// An array literal's array: a temporary array, freed with the statement's code.
EObject* TempArrayLiteral(int rows, int cols, TypeCode type) {
    MATRIX* array = NewTempArray(type);
    if (array) DimensionArray(array, rows, cols);
    return array;
}
// Null is allowed here; CompileExpression then raises a syntax error for an array literal.
ArrayMaker arrayMaker = TempArrayLiteral;

}  // namespace

void SetArrayLiteralMaker(EObject* (*maker)(int rows, int cols, TypeCode type)) {
    arrayMaker = maker;
}

CompileResult CompileExpression(CompileContext context, TypeCode wanted, TextSource& source) {
    CompileResult result;
    Compiler compiler(source, context);
    {
        const Token& first = compiler.Lex().Peek();
        // With nothing to compile, the token goes back to the source and the result keeps its null
        // code, without an error.
        if (first.kind == Tok::End || first.kind == Tok::RParen || first.kind == Tok::Comma) {
            compiler.Lex().Unread();
            return result;
        }
    }
    Node* root = compiler.ParseTop();
    // The parser has looked one token past the expression; handing it back lets the caller read on
    // from there.
    compiler.Lex().Unread();

    Typer typer;
    typer.wantedTop = wanted;
    int destination = -1;
    Node* top = root;
    if (context == CompileContext::AssignmentWithDestination) {
        // destination = value: the destination is written as a typed push whose value word
        // the caller fills in before each evaluation.
        if (root->kind != NK::Assign) RaiseSyntaxErrorHere(Msg::CannotBeAssigned, "=");
        typer.Type(root->kids[1], 0);
        Node* dest = root->kids[0];
        const TypeCode vt = typer.ValueType(root->kids[1]);
        // The destination becomes a node whose only job is to emit its pre words: the typed push,
        // a value word of 0 and the type.
        dest->kind = NK::Int;  // pushes nothing by itself
        // There is one conversion list for each child; the destination's stays empty and the
        // value's is filled below.
        root->conv.assign(2, {});
        if (wanted && ::IsArrayKind(KindOf(wanted))) {
            // An array destination is the array object itself: the value is copied into
            // it (and dimensions it) as an assignment to an array variable does.
            dest->pre = {op::kPushTyped, 0, wanted};
            dest->type = wanted;
            dest->ref = false;
            if (root->text != "=") RaiseSyntaxErrorHere(Msg::CannotBeAssigned, root->text.c_str());
            typer.AssignAggregate(root, dest, root->kids[1]);
        } else {
            // The wanted scalar type decides the element type, then the value's own scalar type,
            // and REAL when neither is scalar.
            const TypeCode element = wanted && IsScalarType(wanted) ? wanted : (IsScalarType(vt) ? vt : kTypeReal);
            dest->pre = {op::kPushTyped, 0, RefType(element)};
            dest->type = element;
            dest->ref = true;
            bool found = false;
            for (const OperatorRow& row : kOperators) {
                // The first row with this token, a REF on the left and the element's class on the
                // right gives the store operation; the value is converted to the element type
                // before it runs.
                if (root->text != row.token || std::string(row.left) != "REF" || ClassOf(element) != row.right) continue;
                root->conv[1] = typer.ValueOf(root->kids[1], element);
                root->post = {row.opcode};
                root->type = element;
                found = true;
                break;
            }
            if (!found) TypeFail(element, vt);
        }
    } else {
        typer.Type(root, 0);
    }
    // These words follow the tree's code and turn what it leaves into the wanted type; they stay
    // empty when it already fits.
    std::vector<Word> final;
    const bool formula = KindOf(wanted) == kKindFormula;
    if (!formula && wanted != 0) {
        // A conversion is considered when the tree pushes a reference, has another value type, or
        // differs from the wanted type in being a series or not.
        if (root->ref || typer.ValueType(root) != wanted || root->series != (KindOf(wanted) == kKindSeries)) {
            if (root->series && KindOf(wanted) == kKindSeries) {
                // a series where a series is wanted
            } else {
                final = typer.ValueOf(root, wanted);
            }
        }
    } else if (!formula && root->ref) {
        // With no wanted type, a reference still has to be loaded so that the code ends with a
        // value.
        final.push_back(LoadOp(root->type));
    } else if (formula) {
        // A formula's value is converted to its element type; an absent or undefined element type
        // passes 0, which keeps the expression's own type.
        final = typer.ValueOf(root, ElementOf(wanted) && ElementOf(wanted) != kTypeUndefined ? ElementOf(wanted) : 0);
    }

    Emitter em;
    em.words.assign(ExpressionCode::kHeaderWords, 0);
    if (formula) em.words.push_back(op::kReturnCode);
    if (context == CompileContext::AssignmentWithDestination) {
        // Taken before the tree is emitted: the push opcode will land at the current size and its
        // value word one further, so a size of n gives n + 1.
        destination = static_cast<int>(em.words.size()) + 1;
    }
    em.Emit(top);
    em.Put(final);
    // Taken from the top node alone: its first operation word, or its first push when it has no
    // operation. Conversions in final do not count.
    std::int32_t topOp = 0;
    if (!top->post.empty()) topOp = static_cast<std::int32_t>(top->post.front());
    else if (!top->pre.empty()) topOp = static_cast<std::int32_t>(top->pre.front());
    em.words.push_back(op::kEnd);
    // Deferred parts must be written before the arrays are filled in, because a branch may itself
    // contain an array literal and add to em.arrays.
    em.EmitDeferred();
    for (Node* a : em.arrays) {
        EObject* object = arrayMaker ? arrayMaker(a->rows, a->cols, a->type) : nullptr;
        if (!object) RaiseSyntaxErrorHere(Msg::CannotStandHere, "||");
        // The node holds an index and not a pointer, so it is still right after the word vector
        // has grown and moved.
        em.words[static_cast<std::size_t>(a->ival)] = reinterpret_cast<Word>(object);
    }

    TypeCode resultType = root->series ? root->type : typer.ValueType(root);
    if (root->ref && !root->series) resultType = root->type;
    if (wanted && !formula) resultType = wanted;
    if (formula) resultType = wanted;
    result.code = ToCode(em.words, resultType, source.LineNumber());
    result.type = resultType;
    result.topOpcode = topOp;
    result.destinationWord = destination;
    // The name field has 17 zeroed characters and at most 16 are copied, so it stays terminated.
    std::strncpy(result.name, typer.firstName.c_str(), 16);
    return result;
}

bool CompileExpressionText(TypeCode type, const char* text, CompileResult* out, CompileContext context) {
    // A null text compiles as an empty one, which yields no code and so returns false.
    StringSource source(text ? text : "");
    source.SetStatementRules(false);
    CompileResult r = CompileExpression(context, type, source);
    const int next = source.NextNonBlank();
    // The compiler stops quietly at a token it cannot use, so the rest is checked here: "1,2"
    // compiles the 1, then the comma is refused and out is left untouched.
    if (next >= 0 && next != '\n') {
        RaiseSyntaxError(Msg::CannotStandHere, source.CharacterText(next).c_str());
        return false;
    }
    if (out) *out = r;
    return r.code != nullptr;
}

bool EvaluateCodeOnce(ExpressionCode* code, TypeCode& type, Word value[2]) {
    // The outputs are cleared first, so a false return leaves type and both value words at 0.
    type = 0;
    value[0] = value[1] = 0;
    if (!code) return false;
    Word resultType = 0;
    EvaluateExpression(&resultType, code);
    if (resultType == 0) return false;
    const ValueStackEntry& e = ResultEntry();
    type = static_cast<TypeCode>(resultType);
    value[0] = e.value;
    value[1] = e.second;
    return true;
}

int InlineOperandWords(const Word* words, Word at, Word length) {
    const std::int32_t opcode = static_cast<std::int32_t>(words[at]);
    const Word next = at + 1;
    switch (opcode) {
        case op::kPushString:
            // One word for the byte count, then the bytes rounded up to whole 8-byte words: 9
            // bytes take 1 + 2 = 3 words. A count word beyond the end gives 0.
            return next < length ? 1 + static_cast<int>((words[next] + 7) / 8) : 0;
        case op::kPushData:
            // The block's first word counts the block including itself; a count that is not
            // positive is taken as 1 so that the count word is still skipped.
            return next < length && words[next] > 0 ? static_cast<int>(words[next]) : 1;
        case op::kPushReal:
        case op::kPushInteger:
        case op::kSetTop:
        case op::kPushArray:
        case op::kBeginWalk:
        case op::kCallFunction:
        case op::kSequence:
            return 1;
        case op::kPushTyped:
        case op::kPushLocal:
        case op::kPushLocalAddress:
        case op::kStoreElement:
            return 2;
        default:
            return 0;
    }
}

void FormatCodeListing(const ExpressionCode* code, char* out, std::size_t capacity) {
    if (capacity == 0) return;
    out[0] = '\0';
    if (!code) return;
    const Word* w = code->Words();
    const Word n = w[0];
    std::string text;
    char buf[64];
    // The walk goes by the length in word 0 and not by the end opcode, so the deferred parts after
    // the main sequence are listed too.
    for (Word i = ExpressionCode::kHeaderWords; i < n;) {
        const std::int32_t opcode = static_cast<std::int32_t>(w[i]);
        const Word operands = InlineOperandWords(w, i, n);
        if (i + 1 + operands > n) break;  // a cut-off code: its last operation is incomplete
        ++i;
        if (!text.empty()) text += ", ";
        text += std::to_string(opcode);
        switch (opcode) {
            case op::kPushReal:
                // A real is stored as its bit pattern in the word, so it is reinterpreted and not
                // converted; a missing value prints as NA.
                std::snprintf(buf, sizeof buf, " %.15g", std::bit_cast<double>(w[i]));
                text += IsValidValue(std::bit_cast<double>(w[i])) ? buf : " NA";
                break;
            case op::kPushString: {
                // The count includes a last byte that is not shown: a count of 4 prints 3
                // characters.
                const Word bytes = w[i];
                text += " '" + std::string(reinterpret_cast<const char*>(&w[i + 1]),
                                           static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0)) + "'";
                break;
            }
            case op::kPushTyped:
                // the value word is an address or object: shown as "*", then the type
                text += w[i] ? " * " : " 0 ";
                text += std::to_string(w[i + 1]);
                break;
            case op::kPushArray:
                text += " *";
                break;
            default:
                for (Word k = 0; k < operands; ++k) text += ' ' + std::to_string(w[i + k]);
                break;
        }
        i += operands;
    }
    // A listing longer than the buffer is cut, with room kept for the terminating zero.
    std::snprintf(out, capacity, "%s", text.c_str());
}

ExpressionCode* CopyCodePermanent(const ExpressionCode* code) {
    if (!code) return nullptr;
    // The length comes from word 0. Offsets to deferred parts count from that word, so they remain
    // right in the copy.
    const std::size_t n = static_cast<std::size_t>(code->Words()[0]);
    auto* words = new Word[n];
    std::memcpy(words, code->Words(), n * sizeof(Word));
    return reinterpret_cast<ExpressionCode*>(words);
}

// Only for blocks from CopyCodePermanent, whose new[] this matches; code from CompileExpression
// lies in temporary memory. Null does nothing.
void FreeCodeCopy(ExpressionCode* code) {
    delete[] reinterpret_cast<Word*>(code);
}
