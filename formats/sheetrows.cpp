/*
 * Pulls rows, cells and shared strings out of spreadsheet XML in one forward pass, without
 * building a tree. Peek classifies what stands at p_, and the Read and Skip methods consume it and
 * move p_ on. NextRow finds a row, NextCell then yields its cells until it returns false, and
 * NextString reads string items one by one. Damage met on the way goes through Fail, which ends
 * the scan for good. tag_ holds the row, cell or item being read, inner_ the elements inside it,
 * and scratch_ text that is thrown away.
 */
#include "formats/sheetrows.h"

#include <cstdio>
#include <cstring>

namespace {

// White space as the DOM parser counts it.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsNameStart(char c) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character would compare as negative
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u >= 127 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '_';
}
bool IsNameChar(char c) {
    // The colon counts, so a prefix stays part of the name: x:row does not match row.
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}
// Whether a name is the one given (names here are short: a length test settles most).
bool Named(const std::string& name, const char* what, std::size_t length) {
    return name.size() == length && std::memcmp(name.data(), what, length) == 0;
}

// Encodes a code point in one to four bytes: 0xE9 becomes C3 A9, from 0xC0 | 3 and 0x80 | 0x29. A
// code of 0x200000 or more adds nothing.
void AppendUtf8(unsigned long c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x200000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character or entity at p (p < end) onto out; the place after it, or null for a
// numeric reference that is no number. An '&' that starts no known entity is dropped, as
// the DOM parser drops it.
const char* TakeCharacter(const char* p, const char* end, std::string& out) {
    if (*p != '&') {
        out += *p;
        return p + 1;
    }
    if (end - p > 2 && p[1] == '#') {
        const bool hex = p[2] == 'x';
        const char* digits = p + (hex ? 3 : 2);
        const char* semicolon = static_cast<const char*>(std::memchr(digits, ';', static_cast<std::size_t>(end - digits)));
        // With at most eight digits the largest code, FFFFFFFF in hexadecimal, still fits an
        // unsigned long of 32 bits.
        if (!semicolon || semicolon == digits || semicolon - digits > 8) return nullptr;
        unsigned long code = 0;
        for (const char* q = digits; q < semicolon; ++q) {
            int d;
            if (*q >= '0' && *q <= '9') d = *q - '0';
            else if (hex && *q >= 'a' && *q <= 'f') d = *q - 'a' + 10;
            else if (hex && *q >= 'A' && *q <= 'F') d = *q - 'A' + 10;
            else return nullptr;
            // For the hexadecimal digits 41 this gives 0 * 16 + 4 = 4, then 4 * 16 + 1 = 65, the
            // letter A.
            code = code * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        }
        AppendUtf8(code, out);
        return semicolon + 1;
    }
    static const struct {
        const char* text;
        char c;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& e : kNamed)
        if (XmlStartsWith(p, end, e.text)) {
            out += e.c;
            return p + std::strlen(e.text);
        }
    // Just the '&' goes; what follows is read as plain text, so &nbsp; comes out as "nbsp;".
    return p + 1;
}

}  // namespace

// Keeps pointers into the text and no copy, so the text must outlive the scanner.
SheetRowScanner::SheetRowScanner(const char* text, const char* end) : p_(text), end_(end) {}

// Returns false so that a caller can fail and return in one step. With p_ at the end Peek answers
// kEnd from then on, and clearing inRow_ stops the cell loops of NextRow and NextCell.
bool SheetRowScanner::Fail() {
    damaged_ = true;
    inRow_ = false;
    p_ = end_;
    return false;
}

// Consumes nothing, so it can be asked again. A '<' as the very last character is kOther, which
// SkipOther then turns into a failure for want of a '>'.
SheetRowScanner::Next SheetRowScanner::Peek() {
    if (p_ >= end_) return Next::kEnd;
    if (*p_ != '<') return Next::kText;
    if (end_ - p_ > 1 && p_[1] == '/') return Next::kEndTag;
    if (end_ - p_ > 1 && IsNameStart(p_[1])) return Next::kElement;
    return Next::kOther;
}

// Passes over a comment, a CDATA section, or anything else up to the next '>'. Only a CDATA
// section fills text, and it is taken as it stands: no entities decoded, no blanks folded.
bool SheetRowScanner::SkipOther(std::string* text) {
    const char* close = nullptr;
    if (XmlStartsWith(p_, end_, "<!--")) {
        close = XmlFind(p_ + 4, end_, "-->");
        if (close) close += 3;
    } else if (XmlStartsWith(p_, end_, "<![CDATA[")) {
        close = XmlFind(p_ + 9, end_, "]]>");
        // Must come before close moves past the "]]>", or those three characters would join the
        // text.
        if (close && text) text->assign(p_ + 9, close);
        if (close) close += 3;
    } else {
        close = static_cast<const char*>(std::memchr(p_, '>', static_cast<std::size_t>(end_ - p_)));
        if (close) close += 1;
    }
    if (!close) return Fail();
    p_ = close;
    return true;
}

// Reads up to the next '<' or the end of the text. A run of blanks is remembered and written as
// one space only when something follows it, so "  a   b  " gives "a b". A blank written as a
// reference, such as &#32;, is kept, because only the raw characters are tested.
bool SheetRowScanner::ReadText(std::string& text) {
    text.clear();
    while (p_ < end_ && IsBlank(*p_)) ++p_;
    bool blank = false;
    while (p_ < end_ && *p_ != '<') {
        if (IsBlank(*p_)) {
            blank = true;
            ++p_;
            continue;
        }
        if (blank) {
            text += ' ';
            blank = false;
        }
        p_ = TakeCharacter(p_, end_, text);
        if (!p_) return Fail();
    }
    return true;
}

// Expects p_ at a '<' that Peek reported as kElement. p_ itself moves only once the whole tag has
// been read; until then the local p runs ahead.
bool SheetRowScanner::ReadTag(Tag& tag) {
    const char* p = p_ + 1;
    const char* name = p;
    while (p < end_ && IsNameChar(*p)) ++p;
    tag.name.assign(name, p);
    tag.closed = false;
    std::size_t count = 0;
    for (;;) {
        while (p < end_ && IsBlank(*p)) ++p;
        if (p >= end_) return Fail();
        if (*p == '/') {
            if (end_ - p < 2 || p[1] != '>') return Fail();
            tag.closed = true;
            p += 2;
            break;
        }
        if (*p == '>') {
            ++p;
            break;
        }
        if (!IsNameStart(*p)) return Fail();
        // Each name is checked against those before it: their count is bounded.
        if (count == kMostXmlAttributes) return Fail();
        // Slots from the tag before are reused, which spares allocating their strings again. The
        // reference is taken after the vector has grown, since growing can move the elements.
        if (count == tag.attributes.size()) tag.attributes.emplace_back();
        Attribute& a = tag.attributes[count];
        const char* attributeName = p;
        while (p < end_ && IsNameChar(*p)) ++p;
        a.name.assign(attributeName, p);
        for (std::size_t i = 0; i < count; ++i)
            if (tag.attributes[i].name == a.name) return Fail();
        while (p < end_ && IsBlank(*p)) ++p;
        if (p >= end_ || *p != '=') return Fail();
        ++p;
        while (p < end_ && IsBlank(*p)) ++p;
        if (p >= end_) return Fail();
        a.value.clear();
        if (*p == '"' || *p == '\'') {
            const char quote = *p++;
            while (p < end_ && *p != quote) {
                // Entities are decoded in quoted values only; a value without quotes is copied as
                // written.
                p = TakeCharacter(p, end_, a.value);
                if (!p) return Fail();
            }
            if (p >= end_) return Fail();
            ++p;
        } else {
            // A value without quotes runs to a blank, a slash or the tag's end.
            const char* value = p;
            while (p < end_ && !IsBlank(*p) && *p != '/' && *p != '>') {
                if (*p == '"' || *p == '\'') return Fail();
                ++p;
            }
            a.value.assign(value, p);
        }
        ++count;
    }
    // Drops the slots left over from a longer tag before, which loops over the attributes would
    // otherwise take for this tag's own.
    tag.attributes.resize(count);
    p_ = p;
    // Only an open tag adds a level, which ReadEndTag takes off again.
    if (!tag.closed && ++depth_ > kMostXmlNesting) return Fail();
    return true;
}

// Expects p_ at "</" and the name of the innermost open element. After the name only blanks may
// stand before the '>', so an end tag for rows does not close row.
bool SheetRowScanner::ReadEndTag(const std::string& name) {
    const char* p = p_ + 2;
    if (static_cast<std::size_t>(end_ - p) < name.size() || std::memcmp(p, name.data(), name.size()) != 0) return Fail();
    p += name.size();
    while (p < end_ && IsBlank(*p)) ++p;
    if (p >= end_ || *p != '>') return Fail();
    p_ = p + 1;
    --depth_;
    return true;
}

// For use inside an open element only: there the end of the text means that an end tag is missing,
// so it counts as damage.
SheetRowScanner::Next SheetRowScanner::NextMarkup() {
    for (;;) {
        const Next next = Peek();
        if (next == Next::kElement || next == Next::kEndTag) return next;
        if (next == Next::kEnd) {
            Fail();
            return Next::kEnd;
        }
        if (!(next == Next::kText ? ReadText(scratch_) : SkipOther(nullptr))) return Next::kEnd;
    }
}

// Call it after an open start tag; it consumes everything up to and including the matching end
// tag. The open names are kept on a stack instead of in recursion. If c holds an element a with a
// self-closed b in it, the stack goes c, then c a, stays so for b, and returns to c and to empty.
bool SheetRowScanner::SkipContent(const std::string& name) {
    std::vector<std::string> open{name};
    Tag tag;
    while (!open.empty()) {
        const Next next = NextMarkup();
        if (next == Next::kEnd) return false;
        if (next == Next::kEndTag) {
            if (!ReadEndTag(open.back())) return false;
            open.pop_back();
        } else {
            if (!ReadTag(tag)) return false;
            if (!tag.closed) open.push_back(tag.name);
        }
    }
    return true;
}

// Only the first node counts: text that follows a child element, a comment or earlier text is read
// and dropped, though it must still be well formed. name must not refer to inner_.name, which a
// child's tag overwrites before ReadEndTag compares the name.
bool SheetRowScanner::ReadElementText(const std::string& name, std::string& text) {
    text.clear();
    bool first = true;
    for (;;) {
        switch (Peek()) {
        case Next::kEnd: return Fail();
        case Next::kEndTag: return ReadEndTag(name);
        case Next::kText:
            // Blank text is no node.
            if (!ReadText(first ? text : scratch_)) return false;
            // Blank text leaves text empty and first set, so the node after it can still supply
            // the text.
            if (first && !text.empty()) first = false;
            break;
        case Next::kOther:
            if (!SkipOther(first ? &text : nullptr)) return false;
            first = false;
            break;
        case Next::kElement:
            if (!ReadTag(inner_)) return false;
            first = false;
            if (!inner_.closed && !SkipContent(inner_.name)) return false;
            break;
        }
    }
}

// Joins the text of each direct t and of the first t in each r: two runs holding "Ab" and "c" give
// "Abc". Elements of other names are skipped with all they hold.
bool SheetRowScanner::ReadInlineString(const std::string& name, std::string& text) {
    text.clear();
    std::string part;
    for (;;) {
        const Next next = NextMarkup();
        if (next == Next::kEnd) return false;
        if (next == Next::kEndTag) return ReadEndTag(name);
        if (!ReadTag(inner_)) return false;
        if (inner_.closed) continue;
        // A copy, because the calls below read further tags into inner_ while this name is still
        // needed for the end tag.
        const std::string element = inner_.name;
        if (Named(element, "t", 1)) {
            if (!ReadElementText(element, part)) return false;
            text += part;
            continue;
        }
        if (!Named(element, "r", 1)) {
            if (!SkipContent(element)) return false;
            continue;
        }
        // A rich-text run: its first t.
        bool taken = false;
        for (;;) {
            const Next inRun = NextMarkup();
            if (inRun == Next::kEnd) return false;
            if (inRun == Next::kEndTag) {
                if (!ReadEndTag(element)) return false;
                break;
            }
            if (!ReadTag(inner_)) return false;
            const bool t = Named(inner_.name, "t", 1);
            if (inner_.closed) {
                // A self-closed t counts as the run's first, so a later t in the same run is
                // skipped.
                taken = taken || t;
                continue;
            }
            const std::string child = inner_.name;
            if (t && !taken) {
                taken = true;
                if (!ReadElementText(child, part)) return false;
                text += part;
            } else if (!SkipContent(child)) {
                return false;
            }
        }
    }
}

// number is left unchanged and hasNumber false when the row has no r attribute or one that does
// not start with a number; the caller then has to number the row itself.
bool SheetRowScanner::NextRow(bool& hasNumber, int& number) {
    if (damaged_) return false;
    // What is left of the row before: its cells are passed over.
    for (SheetCell rest; inRow_;)
        if (!NextCell(rest) && damaged_) return false;
    if (!NextElementNamed("row", 3)) return false;
    hasNumber = false;
    for (const Attribute& a : tag_.attributes)
        if (Named(a.name, "r", 1)) hasNumber = std::sscanf(a.value.c_str(), "%d", &number) == 1;
    // A self-closed row has no cells, and NextCell then returns false at once.
    inRow_ = !tag_.closed;
    return true;
}

// An element of another name is skipped with all it holds, so the scan must start inside the
// parent of the elements wanted; one nested deeper is not found. Running out of text between
// elements is the normal end: false, without damage.
bool SheetRowScanner::NextElementNamed(const char* name, std::size_t length) {
    for (;;) {
        switch (Peek()) {
        case Next::kEnd: return false;
        case Next::kText:
            // Between the elements looked for the text is passed over as it stands.
            while (p_ < end_ && *p_ != '<') ++p_;
            break;
        // An end tag met here belongs to an element whose start tag the scanner did not read, so
        // it is passed over without touching depth_.
        case Next::kEndTag:
        case Next::kOther:
            // Comments, CDATA sections, declarations and a '<' that starts no element.
            if (!SkipOther(nullptr)) return false;
            break;
        case Next::kElement:
            if (!ReadTag(tag_)) return false;
            if (Named(tag_.name, name, length)) return true;
            if (!tag_.closed && !SkipContent(tag_.name)) return false;
            break;
        }
    }
}

// False means either the end of the row or damage; damaged_ tells the two apart, as NextRow does.
bool SheetRowScanner::NextCell(SheetCell& cell) {
    while (inRow_) {
        const Next next = NextMarkup();
        if (next == Next::kEnd) return false;
        if (next == Next::kEndTag) {
            if (!ReadEndTag("row")) return false;
            inRow_ = false;
            return false;
        }
        if (!ReadTag(tag_)) return false;
        if (!Named(tag_.name, "c", 1)) {
            if (!tag_.closed && !SkipContent(tag_.name)) return false;
            continue;
        }
        // Only the flags are reset. The strings can still hold the cell before when the same
        // SheetCell is passed again, so test a flag before using its string.
        cell.hasReference = cell.hasType = cell.hasStyle = cell.hasValue = cell.hasInline = false;
        for (const Attribute& a : tag_.attributes) {
            if (Named(a.name, "r", 1)) cell.hasReference = true, cell.reference = a.value;
            else if (Named(a.name, "t", 1)) cell.hasType = true, cell.type = a.value;
            else if (Named(a.name, "s", 1)) cell.hasStyle = true, cell.style = a.value;
        }
        // A self-closed cell carries its attributes only; hasValue and hasInline stay false.
        if (tag_.closed) return true;
        for (;;) {
            const Next inCell = NextMarkup();
            if (inCell == Next::kEnd) return false;
            if (inCell == Next::kEndTag) return ReadEndTag("c");
            if (!ReadTag(inner_)) return false;
            const std::string element = inner_.name;
            // The first v counts and any further one is skipped. A self-closed v still sets
            // hasValue, with an empty value.
            if (Named(element, "v", 1) && !cell.hasValue) {
                cell.hasValue = true;
                cell.value.clear();
                if (!inner_.closed && !ReadElementText(element, cell.value)) return false;
            } else if (Named(element, "is", 2) && !cell.hasInline) {
                cell.hasInline = true;
                cell.inlineText.clear();
                if (!inner_.closed && !ReadInlineString(element, cell.inlineText)) return false;
            } else if (!inner_.closed && !SkipContent(element)) {
                return false;
            }
        }
    }
    return false;
}

// A self-closed si yields true with an empty text, so that it keeps its place in the count by
// which cells refer to shared strings.
bool SheetRowScanner::NextString(std::string& text) {
    if (damaged_ || !NextElementNamed("si", 2)) return false;
    text.clear();
    // tag_.name can be passed by reference here, because ReadInlineString reads its tags into
    // inner_ and leaves tag_ alone.
    return tag_.closed || ReadInlineString(tag_.name, text);
}
