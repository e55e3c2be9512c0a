// The text and label built-ins. A STRING value points to a text of at most 255 characters
// (null reads as the empty text); every text built here goes into a new temporary buffer of
// 256 bytes, so no result can grow past 255 characters.
#include "eval/fn_strings.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/matrix.h"
#include "core/messages_12xx.h"
#include "core/messages_15xx.h"
#include "core/text.h"
#include "eval/evaluator.h"
#include "eval/fn_support.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

namespace {

const char* Text(const ValueStackEntry& e) {
    const char* t = e.Pointer<const char>();
    return t ? t : "";
}

int Length(const char* t) {
    const std::size_t n = std::strlen(t);
    return static_cast<int>(n > kStringCapacity ? kStringCapacity : n);
}

char* NewBuffer() {
    char* out = static_cast<char*>(MemAllocTemp(kStringCapacity + 1, 1));
    out[0] = '\0';
    return out;
}

// A count argument as an int, kept within what a text can hold.
int Count(std::int64_t n) {
    if (n > kStringCapacity + 1) return kStringCapacity + 1;
    if (n < -(kStringCapacity + 1)) return -(kStringCapacity + 1);
    return static_cast<int>(n);
}

// The part of the text from the 0-based start for count characters; a negative start
// counts from the end (and stops at the first character), a negative or overlong count
// runs to the end.
const char* Part(const char* text, std::int64_t start, std::int64_t count) {
    char* out = NewBuffer();
    int s = Count(start);
    if (s < 0) {
        s += Length(text);
        if (s < 0) s = 0;
    }
    char* copy = CopyStringValue(text);
    SubString(out, copy, s, Count(count));
    return out;
}

int Sign(int d) {
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// The picture of a display format for the elements of a real array, as a LABEL.
void ReturnPicture(ValueStackEntry* a, bool shortest) {
    std::int64_t rows = 0, columns = 0;
    const auto* values = static_cast<const double*>(MATRIX::DataAndSize(a[0].Pointer<MATRIX>(), &rows, &columns));
    const std::int64_t n = MATRIX::ElementCount(a[0].Pointer<MATRIX>());
    const std::int64_t width = a[1].value;
    if (width < 1 || width > kStringCapacity) RaiseErrorHere(Msg::OutsideBounds, "Field width", width, std::int64_t{1},
                                                             std::int64_t{kStringCapacity});
    char format[64] = "";
    if (shortest)
        NumberFormatForValues(values, n, static_cast<int>(width), format);
    else
        CommonNumberFormat(values, nullptr, 1, n, static_cast<int>(width), format);
    CheckPictureFormat(format);
    builtin::ReturnLabel(a, format);
}

}  // namespace

void BuiltinConcat(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    char text[33];
    int n = NameToText16(text, a[0].LabelChars());
    for (int k = 0; k < 16 && n < 16; ++k) {
        const char c = a[1].LabelChars()[k];
        text[n++] = c;
    }
    text[n] = '\0';
    builtin::ReturnLabel(a, text);
}

void BuiltinStringOfNumber(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    char field[16];
    NumberToName16(field, a->value);
    a->type = kTypeLabel;
    std::memcpy(a->LabelChars(), field, 16);
    SetValueStackTop(a);
}

void BuiltinLeft(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    builtin::ReturnString(a, Part(Text(a[0]), 0, a[1].value));
}

void BuiltinRight(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    const int n = Count(a[1].value);
    // A negative count drops that many characters from the front.
    builtin::ReturnString(a, n < 0 ? Part(Text(a[0]), -n, -1) : Part(Text(a[0]), -n, n));
}

void BuiltinMid(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(3);
    const std::int64_t count = a[2].value < 1 ? -1 : a[2].value;
    builtin::ReturnString(a, Part(Text(a[0]), Count(a[1].value) - 1, count));
}

void BuiltinStrLen(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    builtin::ReturnInteger(a, Length(Text(*a)));
}

void BuiltinStrRep(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    const char* unit = Text(a[0]);
    const int length = Length(unit);
    char* out = NewBuffer();
    int n = 0;
    // Stops at 255 characters, and at once for an empty text (any count).
    for (std::int64_t k = 0; k < a[1].value && length > 0 && n < kStringCapacity; ++k)
        for (int i = 0; i < length && n < kStringCapacity; ++i) out[n++] = unit[i];
    out[n] = '\0';
    builtin::ReturnString(a, out);
}

void BuiltinStrUpper(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    char* out = CopyStringValue(Text(*a));
    StrCopyUpper(out, out);
    builtin::ReturnString(a, out);
}

void BuiltinStrLower(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    char* out = CopyStringValue(Text(*a));
    StrCopyLower(out, out);
    builtin::ReturnString(a, out);
}

void BuiltinStrCmp(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    const char* x = Text(a[0]);
    const char* y = Text(a[1]);
    // Signed characters: those above 127 order before the ASCII ones.
    int d = 0;
    for (;; ++x, ++y) {
        d = static_cast<signed char>(*x) - static_cast<signed char>(*y);
        if (d != 0 || *x == 0) break;
    }
    builtin::ReturnInteger(a, Sign(d));
}

void BuiltinStrCmpNoCase(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    builtin::ReturnInteger(a, Sign(StrCmpNoCase(Text(a[0]), Text(a[1]))));
}

void BuiltinStrMatch(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    builtin::ReturnInteger(a, PictureMatch(Text(a[0]), Text(a[1])) ? 1 : 0);
}

void BuiltinStrTrim(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    char* out = CopyStringValue(Text(*a));
    StripQuotes(out);
    builtin::ReturnString(a, out);
}

void BuiltinStrEscape(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(3);
    const char* s = Text(a[0]);
    const char* chars = Text(a[1]);
    const char escape = Text(a[2])[0];
    char* out = NewBuffer();
    int n = 0;
    for (; *s; ++s) {
        // Without an escape character the text is copied as it is.
        const bool escaped = escape != '\0' && std::strchr(chars, *s) != nullptr;
        // A character and its escape go in together or not at all.
        if (n + (escaped ? 2 : 1) > kStringCapacity) break;
        if (escaped) out[n++] = escape;
        out[n++] = *s;
    }
    out[n] = '\0';
    builtin::ReturnString(a, out);
}

void BuiltinStrFind(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    const char* s = Text(a[0]);
    const char* f = Text(a[1]);
    std::int64_t at = 0;
    if (*s) {
        for (int start = 0; s[start] && at == 0; ++start) {
            int k = 0;
            while (f[k] && s[start + k] &&
                   lexical::ToUpper(static_cast<unsigned char>(f[k])) == lexical::ToUpper(static_cast<unsigned char>(s[start + k])))
                ++k;
            if (f[k] == '\0') at = start + 1;
        }
    }
    builtin::ReturnInteger(a, at);
}

void BuiltinValue(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    const char* s = Text(*a);
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v') ++s;
    // The longest decimal number at the start: sign, digits with at most one point, and an
    // exponent when digits follow it. Other forms (hexadecimal, INF, NAN) are no number.
    const char* p = s;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    while (lexical::IsDigit(static_cast<unsigned char>(*p))) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (lexical::IsDigit(static_cast<unsigned char>(*p))) ++p, ++digits;
    }
    double v = 0.0;
    if (digits > 0) {
        if (*p == 'e' || *p == 'E') {
            const char* q = p + 1;
            if (*q == '+' || *q == '-') ++q;
            if (lexical::IsDigit(static_cast<unsigned char>(*q))) {
                while (lexical::IsDigit(static_cast<unsigned char>(*q))) ++q;
                p = q;
            }
        }
        char number[kStringCapacity + 1];
        const std::size_t n = static_cast<std::size_t>(p - s);
        std::memcpy(number, s, n);
        number[n] = '\0';
        v = std::strtod(number, nullptr);
    }
    builtin::ReturnReal(a, v);
}

void BuiltinBestRep(const BuiltinRecord&) {
    ReturnPicture(builtin::Arguments(2), false);
}

void BuiltinMinimalRep(const BuiltinRecord&) {
    ReturnPicture(builtin::Arguments(2), true);
}

void BuiltinStrval(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    const double x = a[0].Real();
    const char* picture = Text(a[1]);
    char format[kStringCapacity + 1];
    if (std::strlen(picture) > kStringCapacity) RaiseErrorHere(Msg::NotValidPicture, "(a picture longer than 255 characters)");
    std::strcpy(format, picture);
    if (!PictureToNumberFormat(format)) RaiseErrorHere(Msg::NotValidPicture, picture);
    char* out = NewBuffer();
    BufPrintf(out, kStringCapacity + 1, format, x);
    builtin::ReturnString(a, out);
}
