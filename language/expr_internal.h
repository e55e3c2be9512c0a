// Internals of the expression compiler (language/compiler.h), shared by its parts: the
// lexer (expr_lexer.cpp) reads tokens, the parser (expr_parser.cpp) builds the tree, the
// typer (expr_typer.cpp) types it and chooses operations, the emitter (expr_emitter.cpp)
// writes the code; expr_tree.cpp holds the type rules that the typer and the driver
// (compiler.cpp) share. Included only by those files.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/lexical.h"
#include "eval/evaluator.h"
#include "eval/opcodes.h"
#include "language/compiler.h"
#include "language/textsource.h"
#include "language/types.h"

struct CompiledBlock;
struct ScalarValue;
struct SymbolEntry;

namespace exprc {

std::string TypeName(TypeCode t);
[[noreturn]] void TypeFail(TypeCode a, TypeCode b);

// ---------------------------------------------------------------------------------------
// Tokens

enum class Tok { End, Int, Real, Str, Name, Op, LParen, RParen, Comma, LBrace, RBrace, Bar, DoubleBar };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // name (upper case), operator, text of a string
    Word ival = 0;
    double rval = 0;
    bool glued = false;  // no blank before it
};

using lexical::IsBlank;

class Lexer {
public:
    Lexer(TextSource& source, CompileContext context) : src_(source), context_(context) {}

    const Token& Peek();
    Token Next();
    // Hands the looked-at token back to the source.
    void Unread();
    int depth = 0;
    TextSource& Source() { return src_; }
    // Reads a bare word of text up to a blank, ",", ")" or ";" (the text context).
    std::string BareWord();

private:
    int Get();
    void Put(int c);
    Token Read();

    TextSource& src_;
    CompileContext context_;
    Token peeked_;
    bool has_ = false;
    bool consumedAny_ = false;
    std::string raw_;
};

// ---------------------------------------------------------------------------------------
// The tree

enum class NK { Int, Real, Str, Name, Call, Lag, Unary, Binary, Assign, Date, Array, Seq, If, Do };

struct Node {
    NK kind;
    std::string text;
    Word ival = 0;
    double rval = 0;
    std::vector<Node*> kids;
    int rows = 0, cols = 0;
    // Typing.
    TypeCode type = 0;      // the value's type (the element type for a reference)
    bool ref = false;       // the code pushes a reference
    bool series = false;    // the code pushes a series (type is its series type)
    std::vector<Word> pre;  // words of the node itself before its children (pushes)
    std::vector<Word> post; // the operation words after its children
    std::vector<std::vector<Word>> conv;  // per child: load and conversions after its code
    std::vector<bool> lazy;               // per child: emitted after the end, offset pushed
};

bool IsScalarType(TypeCode t);

bool IsArrayKind(int kind);

TypeCode RefType(TypeCode t);

Word LoadOp(TypeCode t);

// The operator class of a value type.
std::string ClassOf(TypeCode t);

// The words that turn a value of type `from` (already a value, not a reference) into one
// of type `to`; false when there is no conversion.
bool Convert(TypeCode from, TypeCode to, std::vector<Word>& out);

// A representative type of an operator class.
TypeCode ClassType(const std::string& cls, TypeCode like);

// Whether a value of type t fits class cls, and the words that make it fit; the cost is 0
// for an exact fit.
bool FitClass(TypeCode t, const std::string& cls, std::vector<Word>& words, int& cost);

struct OperatorRow {
    int opcode;
    const char* token;
    const char* left;
    const char* right;
    const char* result;
};

inline constexpr OperatorRow kOperators[] = {
#define VOSK_OPERATOR(code, name, token, left, right, result) {code, token, left, right, result},
#include "eval/operators.def"
#undef VOSK_OPERATOR
};

// ---------------------------------------------------------------------------------------
// The parser

class Compiler {
public:
    Compiler(TextSource& source, CompileContext context) : lex_(source, context), context_(context) {}

    Node* ParseTop();
    Lexer& Lex() { return lex_; }

    Node* Make(NK kind);

private:
    Node* ParseText();

    Node* ParseAssign();

    Node* Binary(const std::string& op, Node* a, Node* b);

    bool PeekOp(std::initializer_list<const char*> ops);

    Node* ParseOr();
    Node* ParseAnd();
    Node* ParseCompare();
    Node* ParseConcat();
    Node* ParseAdd();
    Node* ParseMul();
    Node* ParseUnary();
    Node* ParsePower();
    Node* ParseDate();
    Node* ParseDatePart();
    Node* ParsePostfix();
    void Expect(Tok kind, const char* text);
    static std::string TokenText(const Token& t);
    Node* ParsePrimary();
    Node* ParseArray();

    // Counts the written nesting open (ParseAssign for every parenthesis, argument list and
    // assignment, a sign, a power); too deep a nesting is refused before the parser's own
    // recursion runs out of stack.
    struct NestingGuard {
        explicit NestingGuard(int& depth);
        ~NestingGuard() { --depth_; }
        int& depth_;
    };
    static void CheckTreeDepth(Node* root);

    Lexer lex_;
    CompileContext context_;
    std::vector<std::unique_ptr<Node>> nodes_;
    int nesting_ = 0;
};

// ---------------------------------------------------------------------------------------
// Typing

struct Typer {
    TypeCode wantedTop = 0;
    // Nodes the typer adds to the tree (the zero of an array's negation).
    std::vector<std::unique_ptr<Node>> added;
    std::string firstName;

    // Words that turn what the child's code pushes into a value of type `to` (0: its own
    // value type).
    std::vector<Word> ValueOf(Node* n, TypeCode to);
    // The type a node stands for as a value.
    TypeCode ValueType(Node* n);

    void PushObject(Node* n, EObject* object, TypeCode type);

    void PushVariableRef(Node* n, ScalarValue* v, TypeCode type);

    // A name standing alone. `declareAs` > 0: the left side of an assignment that may
    // declare the name with that type.
    void Name(Node* n, TypeCode declareAs);

    // A local, formal or result slot of the block being compiled (opcode 7 reads its
    // frame slot; a slot with nothing in it stops the evaluation unless %DEFINED asks).
    void PushLocal(Node* n, SymbolEntry* e);

    // A call of a FUNCTION of the command language: arguments converted to the types of
    // its parameters; reference parameters take the variable itself.
    void UserCall(Node* n, CompiledBlock* f);

    void Element(Node* n, SymbolEntry* e);

    // Lazy argument: emitted after the end, its offset pushed.
    void Lazy(Node* n, std::size_t i, TypeCode to);

    void Call(Node* n);

    void BinaryOp(Node* n);
    // The operator variant of a binary node whose operands are already typed.
    void ResolveBinary(Node* n);

    void UnaryOp(Node* n);

    void Assign(Node* n);
    // 135 for an assignment that would replace a reserved "%" variable.
    static void RefuseReservedTarget(const std::string& name);
    // An assignment with "=" whose target is an array or other aggregate value (both sides
    // typed): the variant that copies the value into the target.
    void AssignAggregate(Node* n, Node* target, Node* value);

    void Date(Node* n);

    void Lag(Node* n);

    void Array(Node* n);

    void Type(Node* n, TypeCode declareAs);
};

// ---------------------------------------------------------------------------------------
// Writing the code

struct Emitter {
    std::vector<Word> words;
    struct Pending {
        Node* node;
        std::vector<Word> conv;
        std::size_t patch;
    };
    std::vector<Pending> pending;
    std::vector<Node*> arrays;  // array literals: the array objects are made by the caller

    void Put(const std::vector<Word>& w) { words.insert(words.end(), w.begin(), w.end()); }

    void Emit(Node* n);

    void EmitArray(Node* n);

    void EmitDeferred();
};

}  // namespace exprc
