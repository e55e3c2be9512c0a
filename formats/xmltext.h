// What the XML scanners of the readers share: the bound on the nesting of the XML they parse
// (workbook parts, service pages), and searches within a text of known end.
#pragma once
#include <cstddef>
#include <cstring>

// No part of a workbook, nor an answer of a data service, nests its elements this deep; a
// text that does is damaged, and refusing it keeps every parse of it linear in its size
// (a recursive parser's time and stack grow with the depth).
inline constexpr int kMostXmlNesting = 256;

// Whether the elements of an XML text nest no deeper than kMostXmlNesting: a linear scan of
// its tags, passing over comments, CDATA sections, declarations and quoted attribute
// values. Other damage is left to the parser.
bool XmlNestingWithinBounds(const char* text, std::size_t length);

// No element of a workbook part has this many attributes. A parser that checks each new
// attribute against those before it takes time in the square of their count.
inline constexpr std::size_t kMostXmlAttributes = 256;

// Whether an XML text may be parsed into a document tree: its nesting within
// kMostXmlNesting, no start tag with more than kMostXmlAttributes attributes, and at most
// mostNodes nodes (start tags, attributes, comments, CDATA sections, declarations), which
// bounds the tree's memory (a few hundred bytes a node). The same linear scan.
bool XmlTreeWithinBounds(const char* text, std::size_t length, std::size_t mostNodes);

// The kinds of markup that start with '<'.
enum class XmlMarkup { kStartTag, kEndTag, kOther };
// The markup at p (its '<', before end): its kind, and the place of the '>' that ends it
// (a start tag's first one outside quoted attribute values; that of "-->" after a comment,
// of "]]>" after a CDATA section), or null when the text ends first.
const char* XmlMarkupEnd(const char* p, const char* end, XmlMarkup& kind);

// Whether the text at p (before end) starts with prefix.
inline bool XmlStartsWith(const char* p, const char* end, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, prefix, n) == 0;
}
// The first place of what in [p, end), or null.
inline const char* XmlFind(const char* p, const char* end, const char* what) {
    const std::size_t n = std::strlen(what);
    for (; static_cast<std::size_t>(end - p) >= n; ++p)
        if (std::memcmp(p, what, n) == 0) return p;
    return nullptr;
}
