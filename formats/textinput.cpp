/*
 * Supplies the characters, lines and fields of a data file, working in place in the block its I/O
 * unit has read ahead. GetChar serves the view directly; SlowChar takes over when characters were
 * pushed back or the view is used up, and FillView then returns the used part and views the next
 * block. The delimited field and number readers leave a line end unread, so the caller decides
 * when to go on to the next line. Fields lying wholly in view are cut out at once, the others are
 * gathered character by character.
 */
#include "formats/textinput.h"

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_18xx.h"
#include "core/units.h"
#include "formats/cells.h"

// The unit last set must still exist here if anything is in view, because the characters taken are
// reported to it.
TextDataUnit::~TextDataUnit() {
    Release();
}

void TextDataUnit::SetUnit(UNIT* unit) {
    if (unit != unit_) {
        // Release has to run before unit_ changes, since the view belongs to the old unit.
        Release();
        atStart_ = true;
    }
    unit_ = unit;
}

void TextDataUnit::Release() {
    // Just the characters up to next_ are reported as read; the rest of the view is not.
    if (unit_ && begin_) UnitSourceTake(*unit_, static_cast<std::size_t>(next_ - begin_));
    begin_ = next_ = end_ = lineEnd_ = nullptr;
}

int TextDataUnit::SlowChar() {
    if (!pushed_.empty()) {
        // The character pushed last comes out first. A line end popped here is not counted again,
        // as GetChar counted it when it was first taken.
        const int c = pushed_.back();
        pushed_.pop_back();
        return c;
    }
    if (!FillView()) return -1;
    // The new view may be empty when the block held nothing but a byte-order mark; GetChar then
    // comes back here for the next block.
    return GetChar();
}

bool TextDataUnit::FillView() {
    if (atEnd_ || !unit_) {
        atEnd_ = true;
        return false;
    }
    // Must come before the peek: the unit has to know what was used before it is asked for what
    // follows.
    Release();
    const char* data = nullptr;
    const std::size_t n = UnitSourcePeek(*unit_, &data);
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    begin_ = next_ = data;
    end_ = data + n;
    // Files saved by spreadsheets and editors on other systems often start with a UTF-8
    // byte-order mark; read as text it would become part of the first label.
    if (atStart_) {
        atStart_ = false;
        if (n >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) next_ += 3;
    }
    return true;
}

bool TextDataUnit::LineInView(const char*& begin, const char*& lineEnd) {
    // A pushed character comes before the view, so a line starting at next_ would lack it.
    if (!pushed_.empty()) return false;
    if (next_ >= end_ && !FillView()) return false;
    // The line end found is kept until the position passes it, so the fields of one line share one
    // search.
    if (!lineEnd_ || lineEnd_ < next_) {
        lineEnd_ = static_cast<const char*>(std::memchr(next_, '\n', static_cast<std::size_t>(end_ - next_)));
        if (!lineEnd_) return false;
    }
    begin = next_;
    lineEnd = lineEnd_;
    return true;
}

// Peeking at a line end already raises the line count, and the pushed character keeps LineInView
// from working until it is taken.
int TextDataUnit::PeekChar() {
    const int c = GetChar();
    if (c >= 0) PushChar(c);
    return c;
}

void TextDataUnit::Reset() {
    // The unit was rewound: what was in view is no longer its to take.
    begin_ = next_ = end_ = lineEnd_ = nullptr;
    pushed_.clear();
    atEnd_ = false;
    atStart_ = true;
    lines_ = 0;
    // Starting from zero again lets the long-field warning appear once more on the next pass.
    longFields = 0;
}

// Expects an unsigned character value or -1. A plain char holding 0xA0 can be negative and would
// not match.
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

// The field's line: one before the line count when the field ended at a line end, which
// is counted once taken.
void NoteLongField(TextDataUnit& source, bool endedLine) {
    source.fieldCut = true;
    // For a field cut on the third line the count is 2 when a separator ended it, so 1 is added; a
    // line end taken has already made it 3.
    const std::int64_t line = source.LineNumber() + (endedLine ? 0 : 1);
    if (source.longFields++ == 0) ReportWarning(Msg::FieldOfLineLongerThanCharacters, line, static_cast<long>(kMaxFieldLength));
}

int ReadLooseField(TextDataUnit& source) {
    char* buffer = source.Cell();
    buffer[0] = '\0';
    source.fieldCut = false;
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
        // A quote opens just at the first character, and both quotes stay in the text: "a b",c
        // gives "a b" with its quotes, the blank inside not splitting it.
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
    if (truncated) NoteLongField(source, c == '\n');
    if (c >= 0) source.PushChar(c);
    // An empty field counts when a comma ended it, so a,,b gives three fields; at a line end it
    // means the line has no more.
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

int ReadStrictField(TextDataUnit& source, FieldSeparation separation) {
    const int separator = static_cast<unsigned char>(separation.delimiter);
    const int quote = static_cast<unsigned char>(separation.quote);
    char* buffer = source.Cell();
    buffer[0] = '\0';
    source.fieldCut = false;
    // The common field, unquoted and not starting with a blank, found in the line in view.
    const char* begin;
    const char* lineEnd;
    // An empty line is left to the slower path, which returns 0 for it. Nothing is taken from the
    // source until the field is accepted, so that path starts at the same character.
    if (source.LineInView(begin, lineEnd) && begin < lineEnd && (!quote || *begin != separation.quote) &&
        !IsDataBlank(static_cast<unsigned char>(*begin))) {
        const char* end = static_cast<const char*>(std::memchr(begin, separator, static_cast<std::size_t>(lineEnd - begin)));
        if (!end) end = lineEnd;
        std::size_t length = static_cast<std::size_t>(end - begin);
        if (length <= static_cast<std::size_t>(kMaxFieldLength)) {
            while (length > 0 && IsDataBlank(static_cast<unsigned char>(begin[length - 1]))) --length;
            std::memcpy(buffer, begin, length);
            buffer[length] = '\0';
            // The separator is taken; a line end stays for the caller.
            source.SkipTo(end < lineEnd ? end + 1 : end);
            return 1;
        }
    }
    if (source.AtEnd()) return 0;
    // The separator may itself be a blank such as a tab. Skipping it would lose an empty field.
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
    if (quote && c == quote) {
        quoted = true;
        store(c);
        for (;;) {
            c = source.GetChar();
            // A line end closes an unfinished quotation, so a missing quote cannot swallow the
            // following lines.
            if (c < 0 || c == '\n') break;
            if (c == quote) {
                // A doubled quote is stored once and the outer quotes are kept: "a""b" is stored
                // as "a"b".
                if (source.PeekChar() == quote) {
                    source.GetChar();
                    store(quote);
                    continue;
                }
                store(quote);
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
    if (truncated) NoteLongField(source, c == '\n');
    const int result = (length > 0 || c == separator) ? 1 : 0;
    // The separator that ended the field is consumed; a line end stays for the caller.
    if (c == '\n') source.PushChar(c);
    return result;
}

}  // namespace

int ReadDelimitedField(TextDataUnit& source, FieldSeparation separation) {
    return separation.Loose() ? ReadLooseField(source) : ReadStrictField(source, separation);
}

int ReadNumberField(TextDataUnit& source, FieldSeparation separation, double& value) {
    if (separation.Loose()) return 0;
    const char separator = separation.delimiter;
    const char* begin;
    const char* lineEnd;
    if (!source.LineInView(begin, lineEnd)) return 0;
    const char* end = static_cast<const char*>(std::memchr(begin, separator, static_cast<std::size_t>(lineEnd - begin)));
    if (!end) end = lineEnd;
    const std::size_t length = static_cast<std::size_t>(end - begin);
    // An over-long field takes the common path, which cuts it and warns.
    if (length > static_cast<std::size_t>(kMaxFieldLength)) return 0;
    const int kind = ParsePlainNumber(begin, length, value);
    // The position moves on success alone, so after 0 the caller can read the same field with
    // ReadDelimitedField.
    if (kind) source.SkipTo(end < lineEnd ? end + 1 : end);
    return kind;
}

int NextLineWithField(TextDataUnit& source, FieldSeparation separation) {
    while (!source.AtEnd()) {
        if (ReadDelimitedField(source, separation)) return 1;
        // Takes the line end that the field reader left; without this the loop would stay on the
        // same line.
        SkipRestOfLine(source);
    }
    return 0;
}

int ReadTextLine(TextDataUnit& source) {
    char* buffer = source.Cell();
    int length = 0;
    int c;
    while ((c = source.GetChar()) >= 0 && c != '\n' && length < kMaxFieldLength) buffer[length++] = static_cast<char>(c);
    buffer[length] = '\0';
    // Returned so that SkipRestOfLine stops at this line end and does not drop the next line.
    if (c == '\n') source.PushChar(c);
    SkipRestOfLine(source);
    return length > 0 ? 1 : 0;
}

// The characters tested are taken for good, so a caller that wants them as data has to rewind the
// unit and call Reset.
int LooksLikeText(TextDataUnit& source) {
    std::string start;
    for (std::size_t i = 0; i < lexical::kTextTestLength; ++i) {
        const int c = source.GetChar();
        if (c < 0) break;
        start += static_cast<char>(c);
    }
    return lexical::LooksLikeTextStart(start) ? 1 : 0;
}
