#include "language/compiler.h"
#include "language/blocks.h"

#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/missing.h"
#include "core/seriestable.h"
#include "eval/builtins.h"
#include "eval/evaluator.h"
#include "eval/opcodes.h"
#include "core/matrix.h"
#include "language/compiler_signatures.h"
#include "language/execute.h"
#include "language/options.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "sources/himemory/himemory.h"

namespace {

std::string TypeName(TypeCode t) {
    char buf[96];
    FormatTypeName(t, buf, sizeof buf);
    return buf;
}

[[noreturn]] void TypeFail(TypeCode a, TypeCode b) {
    RaiseSyntaxErrorHere(122, TypeName(a).c_str(), TypeName(b).c_str());
}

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

bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == '\r';
}

class Lexer {
public:
    Lexer(TextSource& source, CompileContext context) : src_(source), context_(context) {}

    const Token& Peek() {
        if (!has_) {
            peeked_ = Read();
            has_ = true;
        }
        return peeked_;
    }
    Token Next() {
        Peek();
        has_ = false;
        consumedAny_ = true;
        return peeked_;
    }
    // Hands the looked-at token back to the source.
    void Unread() {
        if (!has_) return;
        has_ = false;
        if (!raw_.empty()) src_.PushBackText(raw_.c_str());
        raw_.clear();
    }
    int depth = 0;
    TextSource& Source() { return src_; }
    // Reads a bare word of text up to a blank, ",", ")" or ";" (the text context).
    std::string BareWord() {
        Unread();
        std::string out;
        for (;;) {
            const int c = src_.GetChar();
            if (c < 0 || c == '\n' || IsBlank(c) || c == ',' || c == ')') {
                src_.PushChar(c);
                break;
            }
            out += static_cast<char>(c);
        }
        return out;
    }

private:
    int Get() {
        const int c = src_.GetChar();
        if (c >= 0) raw_ += static_cast<char>(c);
        return c;
    }
    void Put(int c) {
        src_.PushChar(c);
        if (c >= 0 && !raw_.empty()) raw_.pop_back();
    }
    Token Read();

    TextSource& src_;
    CompileContext context_;
    Token peeked_;
    bool has_ = false;
    bool consumedAny_ = false;
    std::string raw_;
};

Token Lexer::Read() {
    raw_.clear();
    Token t;
    int c = Get();
    bool blank = false;
    while (IsBlank(c)) {
        blank = true;
        c = Get();
    }
    t.glued = !blank;
    if (c < 0 || c == '\n') {
        Put(c);
        if (c == '\n') raw_.clear();
        return t;
    }
    if (blank && context_ == CompileContext::ParameterField && depth == 0 && consumedAny_) {
        // The blank ends the field; it is left for the caller as the separator.
        Put(c);
        src_.PushChar(' ');
        raw_.clear();
        return t;
    }
    raw_.clear();
    if (c >= 0) raw_ += static_cast<char>(c);
    auto two = [&](int next) {
        const int d = Get();
        if (d == next) return true;
        Put(d);
        return false;
    };
    if (std::isdigit(c) || (c == '.' && std::isdigit(src_.PeekChar()))) {
        std::string num(1, static_cast<char>(c));
        bool real = c == '.';
        for (;;) {
            const int d = Get();
            if (std::isdigit(d)) {
                num += static_cast<char>(d);
            } else if (d == '.' && !real) {
                const int e = src_.PeekChar();
                if (std::isalpha(e) && e != 'E' && e != 'e' && e != 'D' && e != 'd') {
                    Put(d);  // 1.AND.
                    break;
                }
                real = true;
                num += '.';
            } else if (d == 'E' || d == 'e' || d == 'D' || d == 'd') {
                const int e = src_.PeekChar();
                if (!std::isdigit(e) && e != '+' && e != '-') {
                    Put(d);
                    break;
                }
                real = true;
                num += 'E';
                const int s = Get();
                num += static_cast<char>(s);
            } else {
                Put(d);
                break;
            }
        }
        if (!real) {
            errno = 0;
            char* end = nullptr;
            const long long v = std::strtoll(num.c_str(), &end, 10);
            if (errno == 0) {
                t.kind = Tok::Int;
                t.ival = v;
                t.text = num;
                return t;
            }
        }
        t.kind = Tok::Real;
        t.rval = std::strtod(num.c_str(), nullptr);
        t.text = num;
        return t;
    }
    if (std::isalpha(c) || c == '%') {
        std::string name(1, static_cast<char>(std::toupper(c)));
        for (;;) {
            const int d = Get();
            if (std::isalnum(d) || d == '%' || d == '_' || d == '$') {
                if (name.size() < 16) name += static_cast<char>(std::toupper(d));
            } else {
                Put(d);
                break;
            }
        }
        t.kind = Tok::Name;
        t.text = name;
        return t;
    }
    if (c == '\'' || c == '"') {
        std::string text;
        for (;;) {
            const int d = Get();
            if (d < 0 || d == '\n') {
                Put(d);
                RaiseSyntaxErrorHere(116);
            }
            if (d == c) {
                const int e = Get();
                if (e == c) {
                    text += static_cast<char>(c);
                    continue;
                }
                Put(e);
                break;
            }
            text += static_cast<char>(d);
        }
        if (text.size() > 255) text.resize(255);
        t.kind = Tok::Str;
        t.text = text;
        return t;
    }
    t.kind = Tok::Op;
    switch (c) {
        case '(':
            t.kind = Tok::LParen;
            return t;
        case ')':
            t.kind = Tok::RParen;
            return t;
        case ',':
            t.kind = Tok::Comma;
            return t;
        case '{':
            t.kind = Tok::LBrace;
            return t;
        case '}':
            t.kind = Tok::RBrace;
            return t;
        case '|':
            t.kind = two('|') ? Tok::DoubleBar : Tok::Bar;
            return t;
        case '+':
            t.text = two('=') ? "+=" : "+";
            return t;
        case '-':
            t.text = two('=') ? "-=" : "-";
            return t;
        case '*':
            t.text = two('*') ? "^" : (two('=') ? "*=" : "*");
            return t;
        case '/':
            t.text = two('/') ? "//" : (two('=') ? "/=" : "/");
            return t;
        case '^':
            t.text = "^";
            return t;
        case ':':
            t.text = ":";
            return t;
        case '~':
            t.text = two('~') ? "~~" : (two('\\') ? "~\\" : "~");
            return t;
        case '=':
            t.text = two('=') ? "==" : "=";
            return t;
        case '<':
            t.text = two('>') ? "<>" : (two('=') ? "<=" : "<");
            return t;
        case '>':
            t.text = two('=') ? ">=" : ">";
            return t;
        case '!':
            t.text = two('=') ? "<>" : ".NOT.";
            return t;
        case '&':
            t.text = "&";
            return t;
        case '.': {
            const int d = Get();
            if (d == '*') {
                t.text = ".*";
                return t;
            }
            if (d == '/') {
                t.text = "./";
                return t;
            }
            if (d == '^') {
                t.text = ".^";
                return t;
            }
            std::string word;
            int e = d;
            while (std::isalpha(e) && word.size() < 4) {
                word += static_cast<char>(std::toupper(e));
                e = Get();
            }
            if (e == '.') {
                static const char* const kDotted[][2] = {
                    {"AND", ".AND."}, {"OR", ".OR."}, {"XOR", ".XOR."}, {"NOT", ".NOT."}, {"EQ", "=="},
                    {"NE", "<>"},     {"GT", ">"},    {"GE", ">="},     {"LT", "<"},      {"LE", "<="},
                };
                for (const auto& row : kDotted) {
                    if (word == row[0]) {
                        t.text = row[1];
                        return t;
                    }
                }
            }
            RaiseSyntaxErrorHere(111, ("." + word).c_str());
        }
        default:
            break;
    }
    const char bad[2] = {static_cast<char>(c), 0};
    RaiseSyntaxErrorHere(111, bad);
}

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

bool IsScalarType(TypeCode t) {
    return t >= kTypeInteger && t <= kTypeString;
}

bool IsArrayKind(int kind) {
    return kind >= kKindVector && kind <= kKindMatrix;
}

TypeCode RefType(TypeCode t) {
    return InternTypeCode(kKindMarker, kMarkerReference, t);
}

Word LoadOp(TypeCode t) {
    switch (t) {
        case kTypeInteger:
            return op::kLoadInteger;
        case kTypeReal:
            return op::kLoadReal;
        case kTypeComplex:
            return op::kLoadComplex;
        case kTypeLabel:
            return op::kLoadLabel;
        case kTypeString:
            return op::kLoadString;
        default:
            return op::kLoadReal;
    }
}

// The operator class of a value type.
std::string ClassOf(TypeCode t) {
    switch (t) {
        case kTypeInteger:
        case kTypeConstantInteger:
            return "I";
        case kTypeReal:
            return "R";
        case kTypeComplex:
            return "C";
        case kTypeLabel:
            return "B";
        case kTypeString:
            return "S";
        case kTypeEquation:
            return "E";
        case kTypeModel:
            return "M";
        case kTypeParmset:
            return "P";
        default:
            break;
    }
    const int kind = KindOf(t);
    if (IsArrayKind(kind)) {
        const TypeCode e = ElementOf(t);
        if (e == kTypeComplex) return "CA";
        if (e == kTypeInteger) return "AI";
        if (e == kTypeReal) return "A";
        return "AO";
    }
    if (kind == kKindSeries) return "SER";
    if (kind == kKindList) return "L";
    return "?";
}

// The words that turn a value of type `from` (already a value, not a reference) into one
// of type `to`; false when there is no conversion.
bool Convert(TypeCode from, TypeCode to, std::vector<Word>& out) {
    if (to == 0 || from == to) return true;
    if (from == kTypeConstantInteger && to == kTypeInteger) return true;
    const int fk = KindOf(from), tk = KindOf(to);
    if (from == kTypeInteger || from == kTypeConstantInteger) {
        if (to == kTypeReal) {
            out.push_back(op::kIntegerToReal);
            return true;
        }
        if (to == kTypeComplex) {
            out.push_back(op::kIntegerToComplex);
            return true;
        }
        if (to == kTypeSeriesReal) {
            out.push_back(op::kNumberToSeries);
            return true;
        }
        if (to == kTypeSeriesComplex) {
            out.push_back(op::kNumberToComplexSeries);
            return true;
        }
        if (to == kTypeEquation) {
            out.push_back(op::kToEquation);
            return true;
        }
        if (to == kTypeIntegerMarker) return true;
        if (IsArrayKind(tk) && ElementOf(to) == kTypeReal) {
            out.push_back(op::kIntegerToReal);
            out.push_back(op::kRealToArray);
            return true;
        }
        return false;
    }
    if (from == kTypeReal) {
        if (to == kTypeComplex) {
            out.push_back(op::kRealToComplex);
            return true;
        }
        if (IsArrayKind(tk) && ElementOf(to) == kTypeReal) {
            out.push_back(op::kRealToArray);
            return true;
        }
        return false;
    }
    if (from == kTypeLabel && to == kTypeString) {
        out.push_back(op::kLabelToString);
        return true;
    }
    if (from == kTypeString && to == kTypeLabel) {
        out.push_back(op::kStringToLabel);
        return true;
    }
    if (fk == kKindSeries) {
        // A series where a value is wanted: its value at the current entry.
        const TypeCode e = ElementOf(from);
        if (to == e || (e == kTypeReal && to == kTypeComplex)) {
            out.push_back(op::kPushEntry);
            out.push_back(op::kSeriesEntry);
            out.push_back(LoadOp(e));
            if (e == kTypeReal && to == kTypeComplex) out.push_back(op::kRealToComplex);
            return true;
        }
        if (to == kTypeInteger) {
            out.push_back(op::kSeriesToNumber);
            return true;
        }
        if (tk == kKindVector && ElementOf(to) == kTypeReal) {
            out.push_back(op::kSeriesToVector);
            return true;
        }
        return false;
    }
    if (from == kTypeEquation && to == kTypeModel) {
        out.push_back(op::kEquationToModel);
        return true;
    }
    if (IsArrayKind(fk) && IsArrayKind(tk)) {
        if (ElementOf(from) == kTypeInteger && ElementOf(to) == kTypeReal) {
            out.push_back(op::kIntegerToRealArray);
            return true;
        }
        if (ElementOf(from) == kTypeReal && ElementOf(to) == kTypeComplex) {
            out.push_back(op::kRealToComplexArray);
            return true;
        }
        if (!AreArrayTypesCompatible(from, to)) return false;
        if (tk == kKindMatrix || fk == tk) return true;
        out.push_back(tk == kKindVector ? op::kToVector : tk == kKindRectangular ? op::kToRectangular : op::kToSymmetric);
        return true;
    }
    if (fk == kKindList && tk == kKindVector) {
        out.push_back(op::kListToVector);
        return true;
    }
    if (IsArrayKind(fk) && tk == kKindList) {
        out.push_back(op::kArrayToList);
        return true;
    }
    return false;
}

// A representative type of an operator class.
TypeCode ClassType(const std::string& cls, TypeCode like) {
    if (cls == "I") return kTypeInteger;
    if (cls == "R") return kTypeReal;
    if (cls == "C") return kTypeComplex;
    if (cls == "B") return kTypeLabel;
    if (cls == "S") return kTypeString;
    if (cls == "E") return kTypeEquation;
    if (cls == "M") return kTypeModel;
    if (cls == "P") return kTypeParmset;
    if (cls == "A") return IsArrayKind(KindOf(like)) && ElementOf(like) == kTypeReal ? like : kTypeRectReal;
    if (cls == "CA") return IsArrayKind(KindOf(like)) && ElementOf(like) == kTypeComplex ? like : kTypeRectComplex;
    if (cls == "L") return KindOf(like) == kKindList ? like : kTypeListReal;
    return 0;
}

// Whether a value of type t fits class cls, and the words that make it fit; the cost is 0
// for an exact fit.
bool FitClass(TypeCode t, const std::string& cls, std::vector<Word>& words, int& cost) {
    const std::string have = ClassOf(t);
    if (cls == "X" || cls == "*") {
        cost = 0;
        return true;
    }
    if (have == cls) {
        cost = 0;
        return true;
    }
    if (cls == "A" && have == "AI") {
        words.push_back(op::kIntegerToRealArray);
        cost = 1;
        return true;
    }
    if (cls == "A" || cls == "CA" || cls == "L" || cls == "E" || cls == "M" || cls == "P") {
        if (have == "A" && cls == "CA") {
            words.push_back(op::kRealToComplexArray);
            cost = 1;
            return true;
        }
        return false;
    }
    const TypeCode target = ClassType(cls, t);
    if (target == 0) return false;
    if (!Convert(t, target, words)) return false;
    cost = (have == "I" && cls == "C") ? 2 : 1;
    return true;
}

struct OperatorRow {
    int opcode;
    const char* token;
    const char* left;
    const char* right;
    const char* result;
};

const OperatorRow kOperators[] = {
#define VOSK_OPERATOR(code, name, token, left, right, result) {code, token, left, right, result},
#include "eval/operators.def"
#undef VOSK_OPERATOR
};

// ---------------------------------------------------------------------------------------
// The parser

class Compiler {
public:
    Compiler(TextSource& source, CompileContext context) : lex_(source, context), context_(context) {}

    Node* ParseTop() {
        if (context_ == CompileContext::Text) return ParseText();
        if (context_ == CompileContext::ReferenceToEquals) return ParseOr();
        return ParseAssign();
    }
    Lexer& Lex() { return lex_; }

    Node* Make(NK kind) {
        nodes_.push_back(std::make_unique<Node>());
        nodes_.back()->kind = kind;
        return nodes_.back().get();
    }

private:
    Node* ParseText() {
        const Token& t = lex_.Peek();
        if (t.kind == Tok::Op && t.text == "&") {
            lex_.Next();
            return ParseAssign();
        }
        if (t.kind == Tok::Str || t.kind == Tok::LParen) return ParseAssign();
        if (t.kind == Tok::Name) {
            // A name followed by "(" is a STRING expression; a bare word is its own text.
            const std::string word = lex_.BareWord();
            if (word.find('(') != std::string::npos) {
                lex_.Source().PushBackText(word.c_str());
                return ParseAssign();
            }
            Node* n = Make(NK::Str);
            n->text = word;
            return n;
        }
        return ParseAssign();
    }

    Node* ParseAssign() {
        Node* left = ParseOr();
        const Token& t = lex_.Peek();
        if (t.kind == Tok::Op && (t.text == "=" || t.text == "+=" || t.text == "-=" || t.text == "*=" || t.text == "/=")) {
            Node* n = Make(NK::Assign);
            n->text = lex_.Next().text;
            n->kids = {left, ParseAssign()};
            return n;
        }
        return left;
    }

    Node* Binary(const std::string& op, Node* a, Node* b) {
        Node* n = Make(NK::Binary);
        n->text = op;
        n->kids = {a, b};
        return n;
    }

    bool PeekOp(std::initializer_list<const char*> ops) {
        const Token& t = lex_.Peek();
        if (t.kind != Tok::Op) return false;
        for (const char* o : ops) {
            if (t.text == o) return true;
        }
        return false;
    }

    Node* ParseOr() {
        Node* left = ParseAnd();
        while (PeekOp({".OR.", ".XOR."})) {
            const std::string op = lex_.Next().text;
            left = Binary(op, left, ParseAnd());
        }
        return left;
    }
    Node* ParseAnd() {
        Node* left = ParseCompare();
        while (PeekOp({".AND."})) {
            lex_.Next();
            left = Binary(".AND.", left, ParseCompare());
        }
        return left;
    }
    Node* ParseCompare() {
        Node* left = ParseConcat();
        if (PeekOp({"==", "<>", ">", ">=", "<", "<="})) {
            const std::string op = lex_.Next().text;
            left = Binary(op, left, ParseConcat());
            if (PeekOp({"==", "<>", ">", ">=", "<", "<="})) RaiseSyntaxErrorHere(111, lex_.Peek().text.c_str());
        }
        return left;
    }
    Node* ParseConcat() {
        Node* left = ParseAdd();
        while (PeekOp({"~", "~~", "~\\"})) {
            const std::string op = lex_.Next().text;
            left = Binary(op, left, ParseAdd());
        }
        return left;
    }
    Node* ParseAdd() {
        Node* left = ParseMul();
        while (PeekOp({"+", "-"})) {
            const std::string op = lex_.Next().text;
            left = Binary(op, left, ParseMul());
        }
        return left;
    }
    Node* ParseMul() {
        Node* left = ParseUnary();
        while (PeekOp({"*", "/", ".*", "./"})) {
            const std::string op = lex_.Next().text;
            left = Binary(op, left, ParseUnary());
        }
        return left;
    }
    Node* ParseUnary() {
        if (PeekOp({"-", "+", ".NOT."})) {
            const std::string op = lex_.Next().text;
            Node* operand = ParseUnary();
            if (op == "+") return operand;
            // A minus directly before a number is part of the number.
            if (op == "-" && operand->kind == NK::Int) {
                operand->ival = -operand->ival;
                return operand;
            }
            if (op == "-" && operand->kind == NK::Real) {
                operand->rval = -operand->rval;
                return operand;
            }
            Node* n = Make(NK::Unary);
            n->text = op;
            n->kids = {operand};
            return n;
        }
        return ParsePower();
    }
    Node* ParsePower() {
        Node* base = ParseDate();
        if (PeekOp({"^", ".^"})) {
            const std::string op = lex_.Next().text;
            return Binary(op, base, ParseUnary());
        }
        return base;
    }
    Node* ParseDate() {
        Node* first = ParseDatePart();
        if (PeekOp({"//"})) {
            lex_.Next();
            Node* n = Make(NK::Date);
            n->text = "//";
            n->kids = {first, ParseDatePart()};
            return n;
        }
        return first;
    }
    Node* ParseDatePart() {
        Node* first = ParsePostfix();
        if (!PeekOp({":"})) return first;
        Node* n = Make(NK::Date);
        n->text = ":";
        n->kids = {first};
        while (PeekOp({":"}) && n->kids.size() < 3) {
            lex_.Next();
            n->kids.push_back(ParsePostfix());
        }
        if (PeekOp({":"})) RaiseSyntaxErrorHere(111, ":");
        return n;
    }
    Node* ParsePostfix() {
        Node* n = ParsePrimary();
        for (;;) {
            const Token& t = lex_.Peek();
            if (t.kind == Tok::LBrace && t.glued) {
                lex_.Next();
                ++lex_.depth;
                Node* lag = Make(NK::Lag);
                lag->kids = {n, ParseAssign()};
                Expect(Tok::RBrace, "}");
                --lex_.depth;
                n = lag;
                continue;
            }
            if (t.kind == Tok::LParen && t.glued && (n->kind == NK::Lag)) {
                RaiseSyntaxErrorHere(111, "(");
            }
            return n;
        }
    }
    void Expect(Tok kind, const char* text) {
        const Token& t = lex_.Peek();
        if (t.kind != kind) {
            if (t.kind == Tok::End) RaiseSyntaxErrorHere(112, text);
            RaiseSyntaxErrorHere(111, TokenText(t).c_str());
        }
        lex_.Next();
    }
    static std::string TokenText(const Token& t) {
        switch (t.kind) {
            case Tok::End:
                return "end";
            case Tok::Int:
            case Tok::Real:
            case Tok::Name:
            case Tok::Op:
                return t.text;
            case Tok::Str:
                return "'" + t.text + "'";
            case Tok::LParen:
                return "(";
            case Tok::RParen:
                return ")";
            case Tok::Comma:
                return ",";
            case Tok::LBrace:
                return "{";
            case Tok::RBrace:
                return "}";
            case Tok::Bar:
                return "|";
            case Tok::DoubleBar:
                return "||";
        }
        return "?";
    }
    Node* ParsePrimary() {
        Token t = lex_.Next();
        switch (t.kind) {
            case Tok::Int: {
                Node* n = Make(NK::Int);
                n->ival = t.ival;
                return n;
            }
            case Tok::Real: {
                Node* n = Make(NK::Real);
                n->rval = t.rval;
                return n;
            }
            case Tok::Str: {
                Node* n = Make(NK::Str);
                n->text = t.text;
                return n;
            }
            case Tok::LParen: {
                ++lex_.depth;
                Node* n = ParseAssign();
                Expect(Tok::RParen, ")");
                --lex_.depth;
                return n;
            }
            case Tok::DoubleBar:
                return ParseArray();
            case Tok::Name: {
                const Token& next = lex_.Peek();
                if (next.kind == Tok::LParen && next.glued) {
                    lex_.Next();
                    ++lex_.depth;
                    Node* n = Make(NK::Call);
                    n->text = t.text;
                    if (lex_.Peek().kind != Tok::RParen) {
                        for (;;) {
                            n->kids.push_back(ParseAssign());
                            if (lex_.Peek().kind == Tok::Comma) {
                                lex_.Next();
                                continue;
                            }
                            break;
                        }
                    }
                    Expect(Tok::RParen, ")");
                    --lex_.depth;
                    return n;
                }
                Node* n = Make(NK::Name);
                n->text = t.text;
                return n;
            }
            case Tok::End:
                RaiseSyntaxErrorHere(110);
            default:
                RaiseSyntaxErrorHere(111, TokenText(t).c_str());
        }
    }
    Node* ParseArray() {
        ++lex_.depth;
        Node* n = Make(NK::Array);
        int cols = -1;
        int col = 0;
        for (;;) {
            n->kids.push_back(ParseAssign());
            ++col;
            const Token& t = lex_.Peek();
            if (t.kind == Tok::Comma) {
                lex_.Next();
                continue;
            }
            if (t.kind == Tok::Bar || t.kind == Tok::DoubleBar) {
                const bool end = t.kind == Tok::DoubleBar;
                lex_.Next();
                if (cols >= 0 && col != cols) RaiseSyntaxErrorHere(111, "|");
                cols = col;
                col = 0;
                ++n->rows;
                if (end) break;
                continue;
            }
            if (t.kind == Tok::End) RaiseSyntaxErrorHere(112, "||");
            RaiseSyntaxErrorHere(111, TokenText(t).c_str());
        }
        n->cols = cols;
        --lex_.depth;
        return n;
    }

    Lexer lex_;
    CompileContext context_;
    std::vector<std::unique_ptr<Node>> nodes_;
};

// ---------------------------------------------------------------------------------------
// Typing

struct Typer {
    TypeCode wantedTop = 0;
    std::string firstName;

    // Words that turn what the child's code pushes into a value of type `to` (0: its own
    // value type).
    std::vector<Word> ValueOf(Node* n, TypeCode to) {
        std::vector<Word> w;
        TypeCode have = n->type;
        if (n->ref) w.push_back(LoadOp(have));
        if (!Convert(have, to, w)) TypeFail(have, to);
        return w;
    }
    // The type a node stands for as a value.
    TypeCode ValueType(Node* n) {
        if (n->series) return ElementOf(n->type) ? ElementOf(n->type) : kTypeReal;
        return n->type;
    }

    void PushObject(Node* n, EObject* object, TypeCode type) {
        n->pre = {op::kPushTyped, reinterpret_cast<Word>(object), type};
        if (!object) n->pre.push_back(op::kNullCheck);
        n->type = type;
        n->series = KindOf(type) == kKindSeries;
    }

    void PushVariableRef(Node* n, ScalarValue* v, TypeCode type) {
        void* address = &v->real;
        if (type == kTypeInteger) address = &v->integer;
        if (type == kTypeComplex) address = &v->complex;
        if (type == kTypeLabel || type == kTypeString) address = v->record;
        n->pre = {op::kPushTyped, reinterpret_cast<Word>(address), RefType(type)};
        n->type = type;
        n->ref = true;
    }

    // A name standing alone. `declareAs` > 0: the left side of an assignment that may
    // declare the name with that type.
    void Name(Node* n, TypeCode declareAs) {
        const std::string& name = n->text;
        if (firstName.empty()) firstName = name;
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
        if (!e && declareAs > 0 && IsScalarType(declareAs)) {
            auto* v = new ScalarValuePerm(declareAs);
            v->SetName(name.c_str());
            e = DeclareSymbol(name.c_str(), kSymbolVariable, declareAs, v, kScopeGlobal);
        }
        if (!e) {
            if (KindOf(wantedTop) == kKindSeries) {
                PushObject(n, LookupIdentifier(name.c_str()), kTypeSeriesReal);
                return;
            }
            RaiseSyntaxErrorHere(130, name.c_str());
        }
        if (e->frameSlot >= 0) {
            PushLocal(n, e);
            return;
        }
        switch (e->kind) {
            case kSymbolProcedure:
            case kSymbolUserFunction:
            case kSymbolFunction:
            case kSymbolPendingProcedure:
            case kSymbolMissingProcedure:
            case kSymbolPlaceholder:
                RaiseSyntaxErrorHere(127, name.c_str());
            default:
                break;
        }
        if (IsScalarType(e->type)) {
            if (!e->value) RaiseSyntaxErrorHere(130, name.c_str());
            PushVariableRef(n, static_cast<ScalarValue*>(e->value), e->type);
            return;
        }
        if (e->type == kTypeUndefined) RaiseSyntaxErrorHere(127, name.c_str());
        PushObject(n, e->value, e->type);
    }

    // A local, formal or result slot of the block being compiled (opcode 7 reads its
    // frame slot; a slot with nothing in it stops the evaluation unless %DEFINED asks).
    void PushLocal(Node* n, SymbolEntry* e) {
        n->pre = {op::kPushLocal, e->frameSlot, 0, op::kNullCheck};
        n->type = e->type;
        n->ref = IsScalarType(e->type);
        n->series = KindOf(e->type) == kKindSeries;
    }

    // A call of a FUNCTION of the command language: arguments converted to the types of
    // its parameters; reference parameters take the variable itself.
    void UserCall(Node* n, CompiledBlock* f) {
        const std::size_t argc = n->kids.size();
        if (argc != f->parameters.size()) {
            const std::string count = std::to_string(argc) + " arguments, not " + std::to_string(f->parameters.size());
            RaiseSyntaxErrorHere(113, n->text.c_str(), count.c_str());
        }
        n->conv.assign(argc, {});
        n->lazy.assign(argc, false);
        for (std::size_t i = 0; i < argc; ++i) {
            Node* kid = n->kids[i];
            Type(kid, 0);
            const TypeCode formal = static_cast<TypeCode>(f->frame[static_cast<std::size_t>(f->parameters[i])]);
            if (f->byReference[i] && IsScalarType(formal)) {
                if (!kid->ref) RaiseSyntaxErrorHere(115, kid->text.c_str());
                if (kid->type != formal) TypeFail(kid->type, formal);
                continue;
            }
            if (kid->series && KindOf(formal) == kKindSeries) continue;
            n->conv[i] = ValueOf(kid, formal);
        }
        n->post = {op::kCallFunction, reinterpret_cast<Word>(f->header.data())};
        n->type = static_cast<TypeCode>(f->frame[static_cast<std::size_t>(f->resultSlot)]);
        n->series = KindOf(n->type) == kKindSeries;
    }

    void Element(Node* n, SymbolEntry* e) {
        if (e->frameSlot >= 0) PushLocal(n, e);
        else PushObject(n, e->value, e->type);
        n->ref = false;
        const TypeCode container = e->type;
        const int kind = KindOf(container);
        const TypeCode element = ElementOf(container);
        const std::size_t argc = n->kids.size();
        n->series = false;
        auto index = [&](std::size_t i, TypeCode t) {
            Type(n->kids[i], 0);
            n->conv[i] = ValueOf(n->kids[i], t);
        };
        n->conv.assign(argc, {});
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
            n->type = element ? element : kTypeReal;
            return;
        } else {
            RaiseSyntaxErrorHere(113, n->text.c_str(), static_cast<long>(argc));
        }
        n->type = element;
        n->ref = !IsAggregateType(element);
        n->series = KindOf(element) == kKindSeries;
    }

    // Lazy argument: emitted after the end, its offset pushed.
    void Lazy(Node* n, std::size_t i, TypeCode to) {
        Type(n->kids[i], 0);
        n->conv[i] = ValueOf(n->kids[i], to ? to : ValueType(n->kids[i]));
        n->lazy[i] = true;
    }

    void Call(Node* n) {
        const std::string& name = n->text;
        if (firstName.empty()) firstName = name;
        SymbolEntry* e = LookupSymbol(name.c_str());
        if (SymbolEntry* g = GlobalSymbols().Find(name.c_str());
            g && g->kind == kSymbolUserFunction && (!e || e == g || (e->frameSlot >= 0 && IsScalarType(e->type)))) {
            UserCall(n, BlockOfSymbol(g->value));
            return;
        }
        if (e && e->kind != kSymbolFunction && e->kind != kSymbolProcedure && e->kind != kSymbolUserFunction &&
            e->kind != kSymbolPlaceholder && !IsScalarType(e->type) && e->type != kTypeUndefined) {
            Element(n, e);
            return;
        }
        const std::size_t argc = n->kids.size();
        n->conv.assign(argc, {});
        n->lazy.assign(argc, false);
        if (name == "%IF") {
            if (argc != 3) RaiseSyntaxErrorHere(113, name.c_str(), static_cast<long>(argc));
            Type(n->kids[0], 0);
            n->conv[0] = ValueOf(n->kids[0], ValueType(n->kids[0]) == kTypeInteger ? kTypeReal : 0);
            Type(n->kids[1], 0);
            Type(n->kids[2], 0);
            TypeCode a = ValueType(n->kids[1]), b = ValueType(n->kids[2]);
            TypeCode common = a;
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
            if (argc != 4) RaiseSyntaxErrorHere(113, name.c_str(), static_cast<long>(argc));
            Type(n->kids[0], 0);
            if (!n->kids[0]->ref || n->kids[0]->type != kTypeInteger) TypeFail(n->kids[0]->type, kTypeInteger);
            Type(n->kids[1], 0);
            n->conv[1] = ValueOf(n->kids[1], kTypeInteger);
            Type(n->kids[2], 0);
            n->conv[2] = ValueOf(n->kids[2], kTypeInteger);
            Lazy(n, 3, 0);
            n->post = {op::kDo};
            n->type = kTypeInteger;
            n->ref = true;
            return;
        }
        if (name == "%") {
            for (std::size_t i = 0; i < argc; ++i) {
                Type(n->kids[i], 0);
                n->conv[i] = ValueOf(n->kids[i], ValueType(n->kids[i]));
            }
            if (argc == 0) {
                n->pre = {op::kPushTyped, 0, 0};
                n->type = 0;
                return;
            }
            n->post = {op::kSequence, static_cast<Word>(argc - 1)};
            n->type = ValueType(n->kids.back());
            return;
        }
        if (name == "%DEFINED") {
            if (argc != 1) RaiseSyntaxErrorHere(113, name.c_str(), static_cast<long>(argc));
            Type(n->kids[0], 0);
            auto& pre = n->kids[0]->pre;
            if (!pre.empty() && pre.back() == op::kNullCheck) pre.pop_back();
            n->post = {op::kDefined};
            n->type = kTypeInteger;
            return;
        }
        if (name == "%CHOICE" && argc == 1 && n->kids[0]->kind == NK::Str) {
            // Resolved against the option being parsed.
            n->kind = NK::Int;
            n->ival = MatchOptionChoice(n->kids[0]->text.c_str());
            n->kids.clear();
            n->conv.clear();
            n->lazy.clear();
            n->pre = {op::kPushInteger, n->ival};
            n->type = kTypeInteger;
            return;
        }
        const BuiltinEntry* entries[16];
        const int count = FindBuiltins(name.c_str(), entries, 16);
        if (count == 0) {
            if (e) RaiseSyntaxErrorHere(127, name.c_str());
            RaiseSyntaxErrorHere(130, name.c_str());
        }
        std::vector<TypeCode> args;
        for (std::size_t i = 0; i < argc; ++i) {
            Type(n->kids[i], 0);
            args.push_back(ValueType(n->kids[i]));
        }
        int bestCost = 1 << 30;
        int bestEntry = -1;
        std::vector<std::vector<Word>> bestConv;
        std::string bestResult = "R";
        bool anySignature = false;
        for (const BuiltinSignature* s = BuiltinSignatures(); s->name; ++s) {
            if (name != s->name || s->entry >= count) continue;
            anySignature = true;
            std::vector<std::string> classes;
            for (const char* p = s->args; *p;) {
                while (*p == ' ') ++p;
                const char* start = p;
                while (*p && *p != ' ') ++p;
                if (p > start) classes.emplace_back(start, p);
            }
            if (classes.size() != argc) continue;
            int cost = 0;
            std::vector<std::vector<Word>> conv(argc);
            bool ok = true;
            for (std::size_t i = 0; i < argc && ok; ++i) {
                if (n->kids[i]->ref) conv[i].push_back(LoadOp(n->kids[i]->type));
                int c = 0;
                if (n->kids[i]->series && classes[i] != "SER" && classes[i] != "*") {
                    std::vector<Word> w;
                    ok = Convert(n->kids[i]->type, kTypeReal, w) && FitClass(kTypeReal, classes[i], w, c);
                    conv[i].insert(conv[i].end(), w.begin(), w.end());
                    c += 1;
                } else {
                    ok = FitClass(args[i], classes[i], conv[i], c);
                }
                cost += c;
            }
            if (ok && cost < bestCost) {
                bestCost = cost;
                bestEntry = s->entry;
                bestConv = conv;
                bestResult = s->result;
            }
        }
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
            RaiseSyntaxErrorHere(113, name.c_str(), list.c_str());
        }
        n->conv = bestConv;
        n->post = {entries[bestEntry]->opcode};
        n->type = bestResult == "*" ? (argc ? args[0] : kTypeReal) : ClassType(bestResult, argc ? args[0] : 0);
        n->series = false;
    }

    void BinaryOp(Node* n) {
        Node* a = n->kids[0];
        Node* b = n->kids[1];
        Type(a, 0);
        Type(b, 0);
        const TypeCode ta = ValueType(a), tb = ValueType(b);
        const OperatorRow* best = nullptr;
        int bestCost = 1 << 30;
        std::vector<Word> bestA, bestB;
        for (const OperatorRow& row : kOperators) {
            if (n->text != row.token || !*row.left) continue;
            std::vector<Word> wa, wb;
            int ca = 0, cb = 0;
            if (a->ref) wa.push_back(LoadOp(a->type));
            if (b->ref) wb.push_back(LoadOp(b->type));
            if (a->series && std::string(row.left) != "SER") {
                if (!Convert(a->type, kTypeReal, wa)) continue;
                ca = 1;
            }
            if (b->series && std::string(row.right) != "SER") {
                if (!Convert(b->type, kTypeReal, wb)) continue;
                cb = 1;
            }
            int c1 = 0, c2 = 0;
            if (!FitClass(ta, row.left, wa, c1) || !FitClass(tb, row.right, wb, c2)) continue;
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
        const TypeCode like = IsArrayKind(KindOf(ta)) || KindOf(ta) == kKindList ? ta : tb;
        n->type = ClassType(best->result, like);
        if (std::string(best->result) == "A" && IsArrayKind(KindOf(ta)) && IsArrayKind(KindOf(tb)) && ta != tb) {
            n->type = kTypeRectReal;
        }
    }

    void UnaryOp(Node* n) {
        Node* a = n->kids[0];
        Type(a, 0);
        const TypeCode ta = ValueType(a);
        const OperatorRow* best = nullptr;
        int bestCost = 1 << 30;
        std::vector<Word> bestA;
        for (const OperatorRow& row : kOperators) {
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
        if (!best) TypeFail(ta, ta);
        n->conv = {bestA};
        n->post = {best->opcode};
        n->type = ClassType(best->result, ta);
    }

    void Assign(Node* n) {
        Node* target = n->kids[0];
        Node* value = n->kids[1];
        if (firstName.empty() && (target->kind == NK::Name || target->kind == NK::Call)) firstName = target->text;
        Type(value, 0);
        const TypeCode tv = ValueType(value);
        if (target->kind == NK::Name) {
            Name(target, n->text == "=" ? tv : 0);
        } else {
            Type(target, 0);
        }
        if (target->ival == 1 && target->kind == NK::Name) RaiseSyntaxErrorHere(115, target->text.c_str());
        n->conv.assign(2, {});
        if (target->ref) {
            // A scalar variable or element: the variant of its type.
            const std::string cls = ClassOf(target->type);
            for (const OperatorRow& row : kOperators) {
                if (n->text != row.token || std::string(row.left) != "REF" || cls != row.right) continue;
                n->conv[1] = ValueOf(value, target->type);
                n->post = {row.opcode};
                n->type = target->type;
                return;
            }
            TypeFail(target->type, tv);
        }
        if (n->text != "=" || target->series || target->kind == NK::Int || target->kind == NK::Real ||
            target->kind == NK::Str || !IsAggregateType(target->type)) {
            RaiseSyntaxErrorHere(115, target->text.empty() ? "=" : target->text.c_str());
        }
        const TypeCode tt = target->type;
        const std::string cls = ClassOf(tt);
        for (const OperatorRow& row : kOperators) {
            if (std::string(row.token) != "=" || std::string(row.left) == "REF") continue;
            if (ClassOf(tt) != row.left && !(cls == "AI" && std::string(row.left) == "A")) continue;
            std::vector<Word> w;
            if (value->ref) w.push_back(LoadOp(value->type));
            if (std::string(row.right) == "A" && (tv == kTypeReal || tv == kTypeInteger)) {
                if (!Convert(tv, kTypeRectReal, w)) continue;
            } else {
                int c = 0;
                if (!FitClass(tv, row.right, w, c)) continue;
            }
            n->conv[1] = w;
            n->post = {row.opcode};
            n->type = tt;
            return;
        }
        TypeFail(tt, tv);
    }

    void Date(Node* n) {
        n->conv.assign(n->kids.size(), {});
        for (std::size_t i = 0; i < n->kids.size(); ++i) {
            Type(n->kids[i], 0);
            n->conv[i] = ValueOf(n->kids[i], kTypeInteger);
        }
        if (n->text == "//") n->post = {op::kDateIndividualEntry};
        else if (n->kids.size() == 3) n->post = {op::kDateYearMonthDay};
        else n->post = {op::kDateYearPeriod};
        n->type = kTypeInteger;
    }

    void Lag(Node* n) {
        Node* s = n->kids[0];
        Type(s, 0);
        if (!s->series) RaiseSyntaxErrorHere(114);
        Type(n->kids[1], 0);
        n->conv = {{}, ValueOf(n->kids[1], kTypeInteger)};
        if (s->ref) n->conv[0].push_back(LoadOp(s->type));
        n->post = {op::kLag, op::kSeriesEntry};
        n->type = ElementOf(s->type) ? ElementOf(s->type) : kTypeReal;
        n->ref = true;
    }

    void Array(Node* n) {
        // The elements are stored into a fresh array: its type is RECTANGULAR[REAL] unless an
        // element is COMPLEX.
        TypeCode element = kTypeReal;
        n->conv.assign(n->kids.size(), {});
        for (Node* k : n->kids) {
            Type(k, 0);
            if (ValueType(k) == kTypeComplex) element = kTypeComplex;
        }
        for (std::size_t i = 0; i < n->kids.size(); ++i) n->conv[i] = ValueOf(n->kids[i], element);
        n->type = element == kTypeComplex ? kTypeRectComplex : kTypeRectReal;
    }

    void Type(Node* n, TypeCode declareAs) {
        switch (n->kind) {
            case NK::Int:
                n->pre = {op::kPushInteger, n->ival};
                n->type = kTypeInteger;
                return;
            case NK::Real:
                n->pre = {op::kPushReal, std::bit_cast<Word>(n->rval)};
                n->type = kTypeReal;
                return;
            case NK::Str: {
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

    void Emit(Node* n) {
        if (n->kind == NK::Array) {
            EmitArray(n);
            return;
        }
        Put(n->pre);
        for (std::size_t i = 0; i < n->kids.size(); ++i) {
            if (i < n->lazy.size() && n->lazy[i]) {
                words.push_back(op::kPushInteger);
                pending.push_back({n->kids[i], n->conv[i], words.size()});
                words.push_back(0);
                continue;
            }
            Emit(n->kids[i]);
            if (i < n->conv.size()) Put(n->conv[i]);
        }
        Put(n->post);
    }

    void EmitArray(Node* n) {
        // A new array object of the literal's size, pushed by opcode 10; each element is
        // stored by opcode 11 with its zero-based row and column.
        arrays.push_back(n);
        words.push_back(op::kPushArray);
        words.push_back(0);  // the object, set by MakeArrayLiterals
        n->ival = static_cast<Word>(words.size() - 1);
        for (std::size_t i = 0; i < n->kids.size(); ++i) {
            Emit(n->kids[i]);
            Put(n->conv[i]);
            words.push_back(op::kStoreElement);
            words.push_back(static_cast<Word>(i) / n->cols);
            words.push_back(static_cast<Word>(i) % n->cols);
        }
    }

    void EmitDeferred() {
        while (!pending.empty()) {
            Pending p = pending.front();
            pending.erase(pending.begin());
            words[p.patch] = static_cast<Word>(words.size());
            Emit(p.node);
            Put(p.conv);
            words.push_back(op::kEndLazy);
        }
    }
};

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
        if (first.kind == Tok::End || first.kind == Tok::RParen || first.kind == Tok::Comma) {
            compiler.Lex().Unread();
            return result;
        }
    }
    Node* root = compiler.ParseTop();
    compiler.Lex().Unread();

    Typer typer;
    typer.wantedTop = wanted;
    int destination = -1;
    Node* top = root;
    if (context == CompileContext::AssignmentWithDestination) {
        // destination = value: the destination is written as a typed push whose value word
        // the caller fills in before each evaluation.
        if (root->kind != NK::Assign) RaiseSyntaxErrorHere(115, "=");
        typer.Type(root->kids[1], 0);
        Node* dest = root->kids[0];
        const TypeCode vt = typer.ValueType(root->kids[1]);
        const TypeCode element = wanted && IsScalarType(wanted) ? wanted : (IsScalarType(vt) ? vt : kTypeReal);
        dest->kind = NK::Int;  // pushes nothing by itself
        dest->pre = {op::kPushTyped, 0, RefType(element)};
        dest->type = element;
        dest->ref = true;
        root->conv.assign(2, {});
        bool found = false;
        for (const OperatorRow& row : kOperators) {
            if (root->text != row.token || std::string(row.left) != "REF" || ClassOf(element) != row.right) continue;
            root->conv[1] = typer.ValueOf(root->kids[1], element);
            root->post = {row.opcode};
            root->type = element;
            found = true;
            break;
        }
        if (!found) TypeFail(element, vt);
    } else {
        typer.Type(root, 0);
    }
    std::vector<Word> final;
    const bool formula = KindOf(wanted) == kKindFormula;
    if (!formula && wanted != 0) {
        if (root->ref || typer.ValueType(root) != wanted || root->series != (KindOf(wanted) == kKindSeries)) {
            if (root->series && KindOf(wanted) == kKindSeries) {
                // a series where a series is wanted
            } else {
                final = typer.ValueOf(root, wanted);
            }
        }
    } else if (!formula && root->ref) {
        final.push_back(LoadOp(root->type));
    } else if (formula) {
        final = typer.ValueOf(root, ElementOf(wanted) && ElementOf(wanted) != kTypeUndefined ? ElementOf(wanted) : 0);
    }

    Emitter em;
    em.words.assign(ExpressionCode::kHeaderWords, 0);
    if (formula) em.words.push_back(op::kReturnCode);
    if (context == CompileContext::AssignmentWithDestination) {
        destination = static_cast<int>(em.words.size()) + 1;
    }
    em.Emit(top);
    em.Put(final);
    std::int32_t topOp = 0;
    if (!top->post.empty()) topOp = static_cast<std::int32_t>(top->post.front());
    else if (!top->pre.empty()) topOp = static_cast<std::int32_t>(top->pre.front());
    em.words.push_back(op::kEnd);
    em.EmitDeferred();
    for (Node* a : em.arrays) {
        EObject* object = arrayMaker ? arrayMaker(a->rows, a->cols, a->type) : nullptr;
        if (!object) RaiseSyntaxErrorHere(111, "||");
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
    std::strncpy(result.name, typer.firstName.c_str(), 16);
    return result;
}

bool CompileExpressionText(TypeCode type, const char* text, CompileResult* out) {
    StringSource source(text ? text : "");
    source.SetStatementRules(false);
    CompileResult r = CompileExpression(CompileContext::General, type, source);
    const int next = source.NextNonBlank();
    if (next >= 0 && next != '\n') {
        const char bad[2] = {static_cast<char>(next), 0};
        RaiseSyntaxError(111, bad);
        return false;
    }
    if (out) *out = r;
    return r.code != nullptr;
}

bool EvaluateCodeOnce(ExpressionCode* code, TypeCode& type, Word value[2]) {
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

void FormatCodeListing(const ExpressionCode* code, char* out, std::size_t capacity) {
    if (capacity == 0) return;
    out[0] = '\0';
    if (!code) return;
    const Word* w = code->Words();
    const Word n = w[0];
    std::string text;
    char buf[64];
    for (Word i = ExpressionCode::kHeaderWords; i < n;) {
        const std::int32_t opcode = static_cast<std::int32_t>(w[i++]);
        if (!text.empty()) text += ", ";
        text += std::to_string(opcode);
        int operands = 0;
        switch (opcode) {
            case op::kPushReal:
                if (i < n) {
                    std::snprintf(buf, sizeof buf, " %.15g", std::bit_cast<double>(w[i]));
                    text += IsValidValue(std::bit_cast<double>(w[i])) ? buf : " NA";
                    ++i;
                }
                continue;
            case op::kPushString: {
                const Word bytes = i < n ? w[i] : 0;
                std::string s(reinterpret_cast<const char*>(&w[i + 1]), static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0));
                text += " '" + s + "'";
                i += 1 + (bytes + 7) / 8;
                continue;
            }
            case op::kPushTyped:
                // the value word is an address or object: shown as "*", then the type
                if (i + 1 < n) {
                    text += w[i] ? " * " : " 0 ";
                    text += std::to_string(w[i + 1]);
                    i += 2;
                }
                continue;
            case op::kPushArray:
                text += " *";
                ++i;
                continue;
            case op::kPushInteger:
            case op::kSetTop:
            case op::kBeginWalk:
            case op::kCallFunction:
            case op::kSequence:
                operands = 1;
                break;
            case op::kPushLocal:
            case op::kPushLocalAddress:
            case op::kStoreElement:
                operands = 2;
                break;
            case op::kPushData:
                operands = i < n ? static_cast<int>(w[i]) : 0;
                break;
            default:
                break;
        }
        for (int k = 0; k < operands && i < n; ++k) text += " " + std::to_string(w[i++]);
    }
    std::snprintf(out, capacity, "%s", text.c_str());
}

ExpressionCode* CopyCodePermanent(const ExpressionCode* code) {
    if (!code) return nullptr;
    const std::size_t n = static_cast<std::size_t>(code->Words()[0]);
    auto* words = new Word[n];
    std::memcpy(words, code->Words(), n * sizeof(Word));
    return reinterpret_cast<ExpressionCode*>(words);
}

void FreeCodeCopy(ExpressionCode* code) {
    delete[] reinterpret_cast<Word*>(code);
}
