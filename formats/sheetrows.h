// The rows of a worksheet read by a pull scanner over the text of its sheetData element:
// each row's r attribute, and each cell's reference, type and style attributes, its value
// and its inline string. Nothing is built for what is not read: a worksheet's rows are
// most of a workbook, and a document of them would take many times their size.
//
// Texts come out as a DOM parser that condenses white space gives them (TinyXML, which
// reads the workbook's other parts): entities decoded, leading and trailing blanks dropped
// and inner runs of blanks made one; a value is the element's first child when that is
// text, else empty. Damaged markup (an unclosed or mismatched element, a bad entity or
// attribute, nesting deeper than kMostXmlNesting, a tag of more than kMostXmlAttributes
// attributes) stops the scanner, which then says so.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "formats/xmltext.h"

struct SheetCell {
    bool hasReference = false, hasType = false, hasStyle = false;
    std::string reference, type, style;
    bool hasValue = false;   // a v element
    std::string value;       // its text
    bool hasInline = false;  // an is element
    std::string inlineText;  // its t elements and the first t of each r, in UTF-8
};

class SheetRowScanner {
public:
    // The content of a sheetData element, from text to end.
    SheetRowScanner(const char* text, const char* end);
    // Moves to the next row element, passing over anything else; false after the last or
    // when the text is damaged. number: its r attribute read as %d reads it.
    bool NextRow(bool& hasNumber, int& number);
    // The next c element of the row, passing over other elements; false at the row's end
    // or when the text is damaged.
    bool NextCell(SheetCell& cell);
    // Over the content of a shared-string table instead: the text of its next si element
    // (as an inline string's, in UTF-8), passing over anything else; false after the last
    // or when the text is damaged.
    bool NextString(std::string& text);
    bool Damaged() const { return damaged_; }

private:
    struct Attribute {
        std::string name, value;
    };
    struct Tag {
        std::string name;
        std::vector<Attribute> attributes;
        bool closed = false;  // <name ... />
    };
    // Kinds of what comes next in an element's content.
    enum class Next { kEnd, kElement, kEndTag, kText, kOther };
    Next Peek();
    // Passes over the character data and the nodes other than elements in an element's
    // content: the element or end tag that follows, or kEnd when the text ends first or is
    // damaged (the scanner then says so).
    Next NextMarkup();
    // Passes over anything else up to the next element of the name, whose start tag is
    // then in tag_; false at the end or when the text is damaged.
    bool NextElementNamed(const char* name, std::size_t length);
    bool ReadTag(Tag& tag);
    bool ReadEndTag(const std::string& name);
    // The content of the element just opened, up to and including its end tag.
    bool SkipContent(const std::string& name);
    // A node other than an element or end tag (comment, CDATA, declaration), passed over;
    // *text receives a CDATA section's characters when it is not null.
    bool SkipOther(std::string* text);
    // Character data up to the next '<', condensed, into text.
    bool ReadText(std::string& text);
    // The first child's text of the element just opened, and the element closed.
    bool ReadElementText(const std::string& name, std::string& text);
    bool ReadInlineString(const std::string& name, std::string& text);
    bool Fail();

    const char* p_;
    const char* end_;
    int depth_ = 0;
    bool inRow_ = false;
    bool damaged_ = false;
    Tag tag_, inner_;
    std::string scratch_;
};
