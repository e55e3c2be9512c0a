// The expression compiler: turns the text of an expression into the code the evaluator
// runs (ExpressionCode, eval/evaluator.h).
//
// The text is parsed into a tree, the tree is typed (names looked up, operator variants
// chosen through the operator table by operand types, conversions inserted where a value
// of one type stands for another), and the code is written in one pass over the typed
// tree. The code's header: word 0 its length in words, word 1 the result type, word 2 the
// kind, word 3 the source line. Branches of %IF and the body of %DO are written after the
// main sequence's end, each ending with opcode 22; the main sequence pushes their word
// offsets from word 0.
//
// Compile errors are syntax errors: the statement read so far is echoed with "<<<<".
#pragma once
#include <cstdint>

#include "language/parsed.h"
#include "language/types.h"

struct ExpressionCode;
class TextSource;

enum class CompileContext : int {
    // Up to the first token that cannot continue the expression (",", ")", a line end).
    General = 1,
    // One field of a parameter list: a blank outside parentheses, braces and quotes ends it.
    ParameterField = 2,
    // A reference (a variable or element), stopping before "=".
    ReferenceToEquals = 3,
    // Texts: a bare word is a literal text; a quoted text a literal; anything beginning
    // with "(" or "&", or a name followed by "(", is a STRING expression.
    Text = 4,
    // "destination = expression": the destination is the value word of a leading opcode 6,
    // which the caller sets before each evaluation.
    AssignmentWithDestination = 9,
};

struct CompileResult {
    ExpressionCode* code = nullptr;  // in temporary memory; null when nothing was compiled
    TypeCode type = 0;               // the result type
    char name[17] = {};              // the variable the expression starts with (upper case)
    std::int32_t topOpcode = 0;      // the last operation before the end
    int destinationWord = -1;        // context 9: index of the destination value word
};

// Compiles the expression that follows in the source. A wanted type of 0 takes the
// expression's own type; another is reached by conversion (INTEGER to REAL, a series to
// its value at the current entry, a number to a series, REAL to a 1 x 1 array ...), and a
// formula type puts opcode 19 first. The text after the expression is left unread.
CompileResult CompileExpression(CompileContext context, TypeCode wanted, TextSource& source);
// Compiles a whole text (nothing may follow the expression) through a string source.
// Returns true when it compiles; after a compile error (reported) false, when the error
// mode lets RaiseError return, else the error unwinds as usual.
bool CompileExpressionText(TypeCode type, const char* text, CompileResult* out = nullptr,
                           CompileContext context = CompileContext::General);

// Evaluates code once and returns its type and value words (value, second). A code that
// is one literal push needs no evaluator. False when it gives no value.
bool EvaluateCodeOnce(ExpressionCode* code, TypeCode& type, Word value[2]);

// The number of inline operand words that follow the operation word at `at` of a code of
// `length` words (a text's bytes, a data block's words, values, types and slots).
int InlineOperandWords(const Word* words, Word at, Word length);
// The code after the header as text: operations separated by ", ", each an opcode and its
// operands ("4 1, 544, 3 2.5, 430, 0"); addresses and objects show as "*".
void FormatCodeListing(const ExpressionCode* code, char* out, std::size_t capacity);
// Copies a code into permanent memory owned by the caller (std::vector-free, freed with
// FreeCodeCopy).
ExpressionCode* CopyCodePermanent(const ExpressionCode* code);
void FreeCodeCopy(ExpressionCode* code);

class EObject;
// Makes the array object of an array literal ||a,b|c,d|| (rows x columns of the type);
// set by the subsystem that owns arrays. Without it array literals do not compile.
void SetArrayLiteralMaker(EObject* (*maker)(int rows, int cols, TypeCode type));
