// The lexical rules of the command language and of the text it reads, in one place.
//
// Characters are bytes of the 8-bit text (a negative value is the end of the input). The
// rules depend on no locale: letters are the ASCII letters, and case folding changes only
// them, so that a name matches the same way whatever locale the process runs in.
//
// A blank is a space, a tab, the no-break space A0 or a carriage return. Sources end a
// line at CR, LF or CRLF, so a CR normally never reaches the lexers; one left in a text
// (a CRLF line end split at its LF) is blank, and so never becomes part of a name or field.
#pragma once
#include <string_view>

namespace lexical {

constexpr bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == '\r';
}

// The end of the input or of a line.
constexpr bool IsLineEnd(int c) {
    return c < 0 || c == '\n';
}

// What ends a field or a token: a blank or the end of the line.
constexpr bool IsFieldEnd(int c) {
    return IsLineEnd(c) || IsBlank(c);
}

constexpr bool IsLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

constexpr bool IsLetterOrDigit(int c) {
    return IsLetter(c) || IsDigit(c);
}

// A name starts with a letter or "%" and goes on with letters, digits, "%", "_" or "$".
constexpr bool IsNameStart(int c) {
    return IsLetter(c) || c == '%';
}

constexpr bool IsNameChar(int c) {
    return IsLetterOrDigit(c) || c == '%' || c == '_' || c == '$';
}

// Trailing characters dropped from texts and labels: blanks other than CR, and the byte FE
// that pads fixed-width label fields.
constexpr bool IsTrailingBlank(int c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0xFE;
}

// Case folding of the ASCII letters; every other character is returned unchanged.
constexpr int ToUpper(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

constexpr int ToLower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

constexpr char UpperChar(char c) {
    return static_cast<char>(ToUpper(static_cast<unsigned char>(c)));
}

constexpr char LowerChar(char c) {
    return static_cast<char>(ToLower(static_cast<unsigned char>(c)));
}

// The test every reader of a text file makes before it reads one: a file is text when its
// first kTextTestLength bytes hold fewer than six control characters other than tab, line
// feed and carriage return (a binary file, or a device that yields only zeros, does not).
inline constexpr std::size_t kTextTestLength = 200;

constexpr bool LooksLikeTextStart(std::string_view start) {
    int control = 0;
    for (std::size_t i = 0; i < start.size() && i < kTextTestLength; ++i) {
        const int c = static_cast<unsigned char>(start[i]);
        if (c < 32 && c != '\t' && c != '\n' && c != '\r') ++control;
    }
    return control < 6;
}

}  // namespace lexical
