// The expression compiler's parser: the tree of an expression, by precedence.
#include "language/expr_internal.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/messages_1xx.h"
#include "core/messages_6xx.h"

namespace exprc {

namespace {

// Parentheses (and argument lists), signs, powers and assignments (COMPUTE's own among
// them) may nest this deep as written; a tree (a long chain of operators nests without any parentheses) may be this
// deep. The passes over the tree recurse once per level.
constexpr int kMaxParseNesting = 256;
// This limit is apart from the nesting limit because the operator loops build depth without
// nesting: in a + b + c each further operator puts the tree so far under a new node, so that
// expression has depth 3 while its parse nesting stays at one level.
constexpr std::size_t kMaxTreeDepth = 8000;

}  // namespace

// The guard holds the caller's counter by reference, so guards alive along one path of recursion
// add to the same total. The expression itself takes the first count, which is why 256 further
// levels, a total of 257, still pass and the next one raises.
Compiler::NestingGuard::NestingGuard(int& depth) : depth_(depth) {
    // The expression as a whole is the first level.
    if (++depth_ > kMaxParseNesting + 1)
        RaiseErrorHere(Msg::ExpressionNestedTooDeeply, static_cast<long>(kMaxParseNesting), "parentheses, signs, powers or assignments nested in one another");
}

// An explicit stack replaces recursion here, so that measuring a tree that is too deep does not
// itself use one call frame per level. The root counts as depth 1.
void Compiler::CheckTreeDepth(Node* root) {
    std::vector<std::pair<Node*, std::size_t>> open{{root, 1}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        if (depth > kMaxTreeDepth) RaiseErrorHere(Msg::ExpressionNestedTooDeeply, static_cast<long>(kMaxTreeDepth), "levels of operations in an expression");
        // Null kids are skipped, so a node popped from the stack can be used without a test.
        for (Node* kid : node->kids)
            if (kid) open.emplace_back(kid, depth + 1);
    }
}

// The context picks the entry rule. With ReferenceToEquals the parse starts below the assignment
// level, so a top-level "=" stays unread in the lexer; inside parentheses or an argument list "="
// is still an assignment. A token that cannot continue the expression is left for the caller,
// because the end of the text is not asked for here.
Node* Compiler::ParseTop() {
    Node* root = context_ == CompileContext::Text                ? ParseText()
                 : context_ == CompileContext::ReferenceToEquals ? ParseOr()
                                                                 : ParseAssign();
    // The depth is checked as soon as the tree is complete, before a pass that recurses over it,
    // such as the typer, can start.
    CheckTreeDepth(root);
    return root;
}

// The compiler owns the nodes through nodes_, and the tree links them by plain pointers. Each node
// has its own heap allocation, so those pointers stay valid when the vector grows.
Node* Compiler::Make(NK kind) {
    nodes_.push_back(std::make_unique<Node>());
    nodes_.back()->kind = kind;
    return nodes_.back().get();
}

Node* Compiler::ParseText() {
    const Token& t = lex_.Peek();
    // A leading "&" is dropped and the rest is read as an ordinary expression, which lets a
    // variable name be evaluated where it would otherwise be taken as text.
    if (t.kind == Tok::Op && t.text == "&") {
        lex_.Next();
        return ParseAssign();
    }
    if (t.kind == Tok::Str || t.kind == Tok::LParen) return ParseAssign();
    if (t.kind == Tok::Name) {
        // A name followed by "(" is a STRING expression; a bare word is its own text.
        const std::string word = lex_.BareWord();
        if (word.find('(') != std::string::npos) {
            // The raw word has already been taken from the source, so its characters are put back
            // and read again as tokens, this time as a call or an element.
            lex_.Source().PushBackText(word.c_str());
            return ParseAssign();
        }
        // The bare word becomes a string node, so the typer pushes its characters and does not
        // look it up as a symbol.
        Node* n = Make(NK::Str);
        n->text = word;
        return n;
    }
    return ParseAssign();
}

// Assignment groups to the right through the recursion: a = b = 1 gives a = (b = 1). Parenthesized
// parts, arguments, lag braces and array cells all come back through this method, so the guard
// here counts them too. The left side may be any expression at this point; Typer::Assign decides
// whether it can be a target.
Node* Compiler::ParseAssign() {
    const NestingGuard guard(nesting_);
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

Node* Compiler::Binary(const std::string& op, Node* a, Node* b) {
    Node* n = Make(NK::Binary);
    n->text = op;
    n->kids = {a, b};
    return n;
}

// The token is examined but not consumed. Its kind is tested before its text, so a string literal
// whose text is "+" does not pass for an operator.
bool Compiler::PeekOp(std::initializer_list<const char*> ops) {
    const Token& t = lex_.Peek();
    if (t.kind != Tok::Op) return false;
    for (const char* o : ops) {
        if (t.text == o) return true;
    }
    return false;
}

// The two operators share one level and group to the left: a .OR. b .XOR. c is (a .OR. b) .XOR. c.
// Each precedence method takes its operands from the next tighter one, so the order of these calls
// is the precedence table.
Node* Compiler::ParseOr() {
    Node* left = ParseAnd();
    while (PeekOp({".OR.", ".XOR."})) {
        const std::string op = lex_.Next().text;
        left = Binary(op, left, ParseAnd());
    }
    return left;
}

// .NOT. is not handled beside .AND. but down in ParseUnary, so it binds tighter than a comparison:
// .NOT. a == b is read as (.NOT. a) == b.
Node* Compiler::ParseAnd() {
    Node* left = ParseCompare();
    while (PeekOp({".AND."})) {
        lex_.Next();
        left = Binary(".AND.", left, ParseCompare());
    }
    return left;
}

Node* Compiler::ParseCompare() {
    Node* left = ParseConcat();
    if (PeekOp({"==", "<>", ">", ">=", "<", "<="})) {
        const std::string op = lex_.Next().text;
        left = Binary(op, left, ParseConcat());
        // Comparisons do not chain: in a < b < c the second "<" is refused here. Written as (a <
        // b) < c it parses, since the parentheses end the inner comparison first.
        if (PeekOp({"==", "<>", ">", ">=", "<", "<="})) RaiseSyntaxErrorHere(Msg::CannotStandHere, lex_.Peek().text.c_str());
    }
    return left;
}

// Joins bind looser than sums, so a ~ b + c joins a with b + c.
Node* Compiler::ParseConcat() {
    Node* left = ParseAdd();
    while (PeekOp({"~", "~~", "~\\"})) {
        const std::string op = lex_.Next().text;
        left = Binary(op, left, ParseAdd());
    }
    return left;
}

// The loop groups to the left, which matters for subtraction: 10 - 3 - 2 becomes (10 - 3) - 2,
// which is 5.
Node* Compiler::ParseAdd() {
    Node* left = ParseMul();
    while (PeekOp({"+", "-"})) {
        const std::string op = lex_.Next().text;
        left = Binary(op, left, ParseMul());
    }
    return left;
}

// The right operand comes from ParseUnary, so a sign may follow the operator directly, as in a *
// -b.
Node* Compiler::ParseMul() {
    Node* left = ParseUnary();
    while (PeekOp({"*", "/", ".*", "./"})) {
        const std::string op = lex_.Next().text;
        left = Binary(op, left, ParseUnary());
    }
    return left;
}

Node* Compiler::ParseUnary() {
    if (PeekOp({"-", "+", ".NOT."})) {
        // The guard sits inside the branch so that an operand without a sign costs no level. A run
        // of signs recurses through this method and is counted sign by sign.
        const NestingGuard guard(nesting_);
        const std::string op = lex_.Next().text;
        Node* operand = ParseUnary();
        // A plus leaves no node behind, so it puts no demand on the type of its operand.
        if (op == "+") return operand;
        // A minus directly before a number is part of the number.
        if (op == "-" && operand->kind == NK::Int) {
            operand->ival = -operand->ival;
            return operand;
        }
        // The folding looks at the node, not the written text: -(2.5) folds as well, because
        // parentheses make no node. In -2^2 the operand is the power node, so the minus stays an
        // operation and the value is -4.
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

// The exponent goes through ParseUnary, which leads back here, so powers group to the right: 2^3^2
// is 2^9, or 512. It also allows a signed exponent, as in 2^-1. The base comes from a tighter
// level, so a sign before it applies to the whole power.
Node* Compiler::ParsePower() {
    Node* base = ParseDate();
    if (PeekOp({"^", ".^"})) {
        const NestingGuard guard(nesting_);
        const std::string op = lex_.Next().text;
        return Binary(op, base, ParseUnary());
    }
    return base;
}

// The part after "//" may itself be a colon date: 3//1990:2 gives a "//" node over 3 and the date
// 1990:2. There is no loop, so a second "//" is left unread.
Node* Compiler::ParseDate() {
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

// A date node is made only when a colon follows; otherwise the operand passes through unchanged.
// Each part is a postfix expression, so 1990:n+1 reads as (1990:n) + 1, and a computed part needs
// parentheses.
Node* Compiler::ParseDatePart() {
    Node* first = ParsePostfix();
    if (!PeekOp({":"})) return first;
    Node* n = Make(NK::Date);
    n->text.assign(1, ':');
    n->kids = {first};
    // Two or three parts are taken, and the typer picks the kind of date from that count. A fourth
    // part is refused below.
    while (PeekOp({":"}) && n->kids.size() < 3) {
        lex_.Next();
        n->kids.push_back(ParsePostfix());
    }
    if (PeekOp({":"})) RaiseSyntaxErrorHere(Msg::CannotStandHere, ":");
    return n;
}

Node* Compiler::ParsePostfix() {
    Node* n = ParsePrimary();
    for (;;) {
        const Token& t = lex_.Peek();
        // The brace must touch what it follows to be a lag. The loop then looks again, so a
        // further glued brace wraps the lag just built.
        if (t.kind == Tok::LBrace && t.glued) {
            lex_.Next();
            // The lexer's depth goes up once the opening brace has been read and comes down once
            // the closing one has. The parentheses, argument lists and array literals keep the
            // same balance.
            ++lex_.depth;
            Node* lag = Make(NK::Lag);
            lag->kids = {n, ParseAssign()};
            Expect(Tok::RBrace, "}");
            --lex_.depth;
            n = lag;
            continue;
        }
        // A subscript may not follow a lag or another subscript: the language has no
        // chained subscripts, so "vs(2)(1,1)" is refused rather than read as vs(2).
        if (t.kind == Tok::LParen && t.glued && (n->kind == NK::Lag || n->kind == NK::Call)) {
            RaiseSyntaxErrorHere(Msg::CannotStandHere, "(");
        }
        return n;
    }
}

// A text that ends too early is reported as missing the expected token, while any other mismatch
// names the token that was found. The raising calls do not return, so the token is consumed only
// when it matches.
void Compiler::Expect(Tok kind, const char* text) {
    const Token& t = lex_.Peek();
    if (t.kind != kind) {
        if (t.kind == Tok::End) RaiseSyntaxErrorHere(Msg::Missing, text);
        RaiseSyntaxErrorHere(Msg::CannotStandHere, TokenText(t).c_str());
    }
    lex_.Next();
}

// Strings get their quotes back, so that a message can tell the string 'x' from the name x.
std::string Compiler::TokenText(const Token& t) {
    switch (t.kind) {
        case Tok::End:
            return "end";
        case Tok::Int:
        case Tok::Real:
        case Tok::Name:
        case Tok::Op:
            return t.text;
        case Tok::Str: {
            std::string quoted(1, '\'');
            quoted += t.text;
            quoted += '\'';
            return quoted;
        }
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

Node* Compiler::ParsePrimary() {
    // The token is copied, because the lexer reads on while its text is still needed; that copy
    // may then be moved into the node.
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
            n->text = std::move(t.text);
            return n;
        }
        // Parentheses only group: the inner node is returned as it is. Inside them the grammar
        // starts again from assignment, so (a = 1) + 2 is accepted.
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
            // The parenthesis must touch the name to open an argument list. In "f (x)" the name
            // stands alone and the parenthesis stays unread.
            if (next.kind == Tok::LParen && next.glued) {
                lex_.Next();
                ++lex_.depth;
                Node* n = Make(NK::Call);
                n->text = std::move(t.text);
                // The test lets f() through as a call without arguments. After a comma another
                // argument is required, so f(1,) fails when ParsePrimary meets the closing
                // parenthesis.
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
            n->text = std::move(t.text);
            return n;
        }
        case Tok::End:
            RaiseSyntaxErrorHere(Msg::ExpressionIncomplete);
        default:
            RaiseSyntaxErrorHere(Msg::CannotStandHere, TokenText(t).c_str());
    }
}

// The opening "||" has already been read. Cells go into kids row by row: ||1,2|3,4|| leaves the
// kids 1, 2, 3, 4 with cols 2, and rows goes up once at the bar and once at the closing "||".
Node* Compiler::ParseArray() {
    ++lex_.depth;
    Node* n = Make(NK::Array);
    // -1 says that no row has ended yet; the first row sets the width that every later row must
    // match.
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
            // The kind is noted before the lexer moves on, since t refers to the lexer's own
            // token.
            const bool end = t.kind == Tok::DoubleBar;
            lex_.Next();
            if (cols >= 0 && col != cols) RaiseSyntaxErrorHere(Msg::CannotStandHere, "|");
            cols = col;
            col = 0;
            ++n->rows;
            if (end) break;
            continue;
        }
        if (t.kind == Tok::End) RaiseSyntaxErrorHere(Msg::Missing, "||");
        RaiseSyntaxErrorHere(Msg::CannotStandHere, TokenText(t).c_str());
    }
    n->cols = cols;
    --lex_.depth;
    return n;
}

}  // namespace exprc
