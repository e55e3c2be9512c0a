// The expression compiler's lexer: tokens from the statement's text.
#include "language/expr_internal.h"

#include <cstdlib>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_1xx.h"

namespace exprc {

// Holds one token of lookahead: repeated calls return the same token until Next or Unread releases
// it. The reference is to that buffer, so the next read overwrites it.
const Token& Lexer::Peek() {
    if (!has_) {
        peeked_ = Read();
        has_ = true;
    }
    return peeked_;
}

Token Lexer::Next() {
    Peek();
    has_ = false;
    // From now on a blank can end a parameter field. Clearing has_ also means that a consumed
    // token can no longer be handed back by Unread.
    consumedAny_ = true;
    return peeked_;
}

// Hands the looked-at token back to the source.
void Lexer::Unread() {
    if (!has_) return;
    has_ = false;
    // The characters go back as written, not as the token's text, which may be upper-cased or
    // respelled. Blanks skipped before the token are not restored.
    if (!raw_.empty()) src_.PushBackText(raw_.c_str());
    raw_.clear();
}

// Reads a bare word of text up to a blank, ",", ")" or ";" (the text context).
std::string Lexer::BareWord() {
    // A token already looked at must return to the source first, or the word would lose its
    // beginning.
    Unread();
    std::string out;
    for (;;) {
        const int c = src_.GetChar();
        if (c < 0 || c == '\n' || IsBlank(c) || c == ',' || c == ')') {
            // The character that ends the word stays in the source for the caller; if it comes
            // first, the word is empty.
            src_.PushChar(c);
            break;
        }
        out += static_cast<char>(c);
    }
    return out;
}

// Get and Put keep raw_ in step with what has been taken from the source, which Unread depends on;
// a direct read from src_ would be missing from it.
int Lexer::Get() {
    const int c = src_.GetChar();
    if (c >= 0) raw_ += static_cast<char>(c);
    return c;
}

void Lexer::Put(int c) {
    src_.PushChar(c);
    if (c >= 0 && !raw_.empty()) raw_.pop_back();
}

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
        // Put removed only the newline from raw_; the skipped blanks are dropped as well, so a
        // later Unread pushes nothing back.
        if (c == '\n') raw_.clear();
        return t;
    }
    // Leading blanks do not end a field, since a token must have been consumed first. In "A +B" at
    // depth 0, A is consumed and the blank then yields an End token, leaving +B unread.
    if (blank && context_ == CompileContext::ParameterField && depth == 0 && consumedAny_) {
        // The blank ends the field; it is left for the caller as the separator.
        Put(c);
        // Pushed back after the character that followed it, so the blank is read first; a run of
        // blanks returns as a single one.
        src_.PushChar(' ');
        raw_.clear();
        return t;
    }
    // Recording restarts at the token's first character, leaving out the blanks before it.
    raw_.clear();
    if (c >= 0) raw_ += static_cast<char>(c);
    // Takes the next character only when it completes a two-character operator, and otherwise
    // returns it to the source.
    auto two = [&](int next) {
        const int d = Get();
        if (d == next) return true;
        Put(d);
        return false;
    };
    // A dot starts a number only before a digit, as in .5; otherwise it is left for the dotted
    // operators below.
    if (lexical::IsDigit(c) || (c == '.' && lexical::IsDigit(src_.PeekChar()))) {
        std::string num(1, static_cast<char>(c));
        bool real = c == '.';
        for (;;) {
            const int d = Get();
            if (lexical::IsDigit(d)) {
                num += static_cast<char>(d);
            } else if (d == '.' && !real) {
                const int e = src_.PeekChar();
                if (lexical::IsLetter(e) && e != 'E' && e != 'e' && e != 'D' && e != 'd') {
                    Put(d);  // 1.AND.
                    break;
                }
                real = true;
                num += '.';
            } else if (d == 'E' || d == 'e' || d == 'D' || d == 'd') {
                const int e = src_.PeekChar();
                // An E or D counts as an exponent only before a digit or a sign; otherwise it
                // stays in the source, so 2X and 2E both give the integer 2 followed by a name.
                if (!lexical::IsDigit(e) && e != '+' && e != '-') {
                    Put(d);
                    break;
                }
                real = true;
                // D is written as E because strtod does not know D as an exponent: 1D3 becomes
                // 1E3, which is 1000.
                num += 'E';
                const int s = Get();
                num += static_cast<char>(s);
            } else {
                Put(d);
                break;
            }
        }
        if (!real) {
            // strtoll sets errno only on failure, so it is cleared first. An integer too large for
            // it, such as 9223372036854775808, falls through and becomes a real.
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
    if (lexical::IsNameStart(c)) {
        std::string name(1, static_cast<char>(lexical::ToUpper(c)));
        std::string written;
        for (;;) {
            const int d = Get();
            if (lexical::IsNameChar(d)) {
                const char upper = static_cast<char>(lexical::ToUpper(d));
                // A name keeps 16 characters. The 17th starts written as a copy of the name, and
                // it and later characters are added there, so written holds the full name and
                // stays empty for one that fits.
                if (name.size() < 16) name += upper;
                else if (written.empty()) written = name;
                if (!written.empty()) written += upper;
            } else {
                Put(d);
                break;
            }
        }
        if (!written.empty()) NoteCutName(name, written);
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
                RaiseSyntaxErrorHere(Msg::TextNotClosedByQuote);
            }
            if (d == c) {
                // A doubled quote stands for one quote inside the text: 'it''s' gives it's. The
                // other kind of quote is an ordinary character.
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
        // The whole text has been read by now, so only its value is cut to 255 bytes and reading
        // goes on after the closing quote.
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
            // Both spellings of the power operator give "^", so the parser has one text to test
            // for.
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
            // The text is the same as for <> and .NE., and a lone ! gives the same as .NOT.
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
            // The words in the table have at most three letters, so reading stops after four: a
            // longer word cannot match.
            while (lexical::IsLetter(e) && word.size() < 4) {
                word += static_cast<char>(lexical::ToUpper(e));
                e = Get();
            }
            if (e == '.') {
                static const char* const kDotted[][2] = {
                    {"AND", ".AND."}, {"OR", ".OR."}, {"XOR", ".XOR."}, {"NOT", ".NOT."}, {"EQ", "=="},
                    {"NE", "<>"},     {"GT", ">"},    {"GE", ">="},     {"LT", "<"},      {"LE", "<="},
                };
                // Comparisons are respelled as symbols: for .GE. the loop collects GE, e holds the
                // closing dot, and the token text becomes ">=".
                for (const auto& row : kDotted) {
                    if (word == row[0]) {
                        t.text = row[1];
                        return t;
                    }
                }
            }
            // Reached when the word is unknown or has no closing dot; the message shows the dot
            // and the letters collected.
            RaiseSyntaxErrorHere(Msg::CannotStandHere, ("." + word).c_str());
        }
        default:
            break;
    }
    RaiseSyntaxErrorHere(Msg::CannotStandHere, src_.CharacterText(c).c_str());
}

}  // namespace exprc
