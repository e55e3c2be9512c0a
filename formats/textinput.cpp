#include "formats/textinput.h"

#include <cstring>

#include "core/errors.h"
#include "core/units.h"
#include "formats/cells.h"

int TextDataUnit::GetChar() {
    if (!pushed_.empty()) {
        const int c = pushed_.back();
        pushed_.pop_back();
        return c;
    }
    if (atEnd_ || !unit_) {
        atEnd_ = true;
        return -1;
    }
    const int c = UnitSourceNextChar(*unit_);
    if (c < 0) atEnd_ = true;
    if (c == '\n') ++lines_;
    return c;
}

int TextDataUnit::PeekChar() {
    const int c = GetChar();
    if (c >= 0) PushChar(c);
    return c;
}

void TextDataUnit::Reset() {
    pushed_.clear();
    atEnd_ = false;
    lines_ = 0;
    longFields = 0;
}

bool IsDataBlank(int c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0xFE;
}

void SkipRestOfLine(TextDataUnit& source) {
    for (;;) {
        const int c = source.GetChar();
        if (c < 0 || c == '\n') return;
    }
}

namespace {

void NoteLongField(TextDataUnit& source) {
    if (source.longFields++ == 0) ReportWarning(1852, source.LineNumber() + 1, static_cast<long>(kMaxFieldLength));
}

int ReadLooseField(TextDataUnit& source) {
    char* buffer = CellTextBuffer();
    buffer[0] = '\0';
    if (source.AtEnd()) return 0;
    int c;
    do c = source.GetChar();
    while (IsDataBlank(c));
    int length = 0;
    bool truncated = false;
    int quote = 0;
    bool first = true;
    for (;; c = source.GetChar()) {
        if (c < 0 || c == '\n') break;
        if (quote == 0 && (c == '\t' || c == ',' || c == ' ')) break;
        if (first && (c == '"' || c == '\'' || c == '^')) {
            quote = c;
        } else if (quote != 0 && c == quote) {
            quote = 0;
        }
        first = false;
        if (length < kMaxFieldLength) {
            buffer[length++] = static_cast<char>(c);
        } else {
            truncated = true;
        }
    }
    buffer[length] = '\0';
    if (truncated) NoteLongField(source);
    if (c >= 0) source.PushChar(c);
    const int result = (length > 0 || c == ',') ? 1 : 0;
    // A comma with blanks around it is one separator.
    int next;
    do next = source.GetChar();
    while (IsDataBlank(next));
    if (next == ',') {
        do next = source.GetChar();
        while (IsDataBlank(next));
    }
    if (next >= 0) source.PushChar(next);
    return result;
}

int ReadStrictField(TextDataUnit& source, int separator) {
    char* buffer = CellTextBuffer();
    buffer[0] = '\0';
    if (source.AtEnd()) return 0;
    auto skippable = [separator](int ch) { return ch != separator && IsDataBlank(ch); };
    int c;
    do c = source.GetChar();
    while (skippable(c));
    int length = 0;
    bool truncated = false;
    auto store = [&](int ch) {
        if (length < kMaxFieldLength) {
            buffer[length++] = static_cast<char>(ch);
        } else {
            truncated = true;
        }
    };
    bool quoted = false;
    if (c == '"') {
        quoted = true;
        store(c);
        for (;;) {
            c = source.GetChar();
            if (c < 0 || c == '\n') break;
            if (c == '"') {
                if (source.PeekChar() == '"') {
                    source.GetChar();
                    store('"');
                    continue;
                }
                store('"');
                c = source.GetChar();
                break;
            }
            store(c);
        }
    }
    // Unquoted text, or what follows a closing quote, up to the separator.
    int lastNonBlank = length;
    for (; c >= 0 && c != '\n' && c != separator; c = source.GetChar()) {
        store(c);
        if (!IsDataBlank(c)) lastNonBlank = length;
    }
    if (!quoted || lastNonBlank < length) length = length < lastNonBlank ? length : lastNonBlank;
    buffer[length] = '\0';
    if (truncated) NoteLongField(source);
    const int result = (length > 0 || c == separator) ? 1 : 0;
    // The separator that ended the field is consumed; a line end stays for the caller.
    if (c == '\n') source.PushChar(c);
    return result;
}

}  // namespace

int ReadDelimitedField(TextDataUnit& source, FieldSeparation separation) {
    switch (separation) {
    case FieldSeparation::kStrictComma: return ReadStrictField(source, ',');
    case FieldSeparation::kStrictTab: return ReadStrictField(source, '\t');
    default: return ReadLooseField(source);
    }
}

int NextLineWithField(TextDataUnit& source, FieldSeparation separation) {
    while (!source.AtEnd()) {
        if (ReadDelimitedField(source, separation)) return 1;
        SkipRestOfLine(source);
    }
    return 0;
}

int ReadTextLine(TextDataUnit& source) {
    char* buffer = CellTextBuffer();
    int length = 0;
    int c;
    while ((c = source.GetChar()) >= 0 && c != '\n' && length < kMaxFieldLength) buffer[length++] = static_cast<char>(c);
    buffer[length] = '\0';
    if (c == '\n') source.PushChar(c);
    SkipRestOfLine(source);
    return length > 0 ? 1 : 0;
}

int LooksLikeText(TextDataUnit& source) {
    int control = 0;
    for (int i = 0; i < 200; ++i) {
        const int c = source.GetChar();
        if (c < 0) break;
        if (c < 32 && c != '\t' && c != '\n' && c != '\r') ++control;
    }
    return control < 6 ? 1 : 0;
}
