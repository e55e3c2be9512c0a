#include "formats/xmltext.h"

#include <cstring>

namespace {

// One linear scan of the tags of an XML text: false as soon as its elements nest deeper
// than kMostXmlNesting, a start tag holds more than mostAttributes attributes, or the text
// holds more than mostNodes nodes (start tags, attributes, comments, CDATA sections and
// declarations; a parser makes at most one text node between two of those, so they bound
// its tree).
bool XmlScanWithinBounds(const char* text, std::size_t length, std::size_t mostNodes, std::size_t mostAttributes) {
    const char* p = text;
    const char* const end = text + length;
    int depth = 0;
    std::size_t nodes = 0;
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
        const char* close = nullptr;
        bool node = true;  // an end tag is none
        if (XmlStartsWith(p, end, "<!--")) {
            close = XmlFind(p + 4, end, "-->");
        } else if (XmlStartsWith(p, end, "<![CDATA[")) {
            close = XmlFind(p + 9, end, "]]>");
        } else if (end - p > 1 && (p[1] == '?' || p[1] == '!')) {
            close = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
        } else if (end - p > 1 && p[1] == '/') {
            --depth;
            node = false;
            close = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
        } else {
            // A start tag: its end is the first '>' outside quotes; each '=' outside them
            // gives an attribute.
            char quote = 0;
            std::size_t attributes = 0;
            const char* q = p + 1;
            for (; q < end; ++q) {
                if (quote) {
                    if (*q == quote) quote = 0;
                } else if (*q == '"' || *q == '\'') {
                    quote = *q;
                } else if (*q == '=') {
                    if (++attributes > mostAttributes) return false;
                } else if (*q == '>') {
                    break;
                }
            }
            if (q == end) return true;  // unterminated: the parser says how
            if (q[-1] != '/' && ++depth > kMostXmlNesting) return false;
            nodes += attributes;
            close = q;
        }
        if (node && ++nodes > mostNodes) return false;
        if (!close) return true;
        p = close + 1;
    }
    return true;
}

}  // namespace

bool XmlNestingWithinBounds(const char* text, std::size_t length) {
    return XmlScanWithinBounds(text, length, static_cast<std::size_t>(-1), static_cast<std::size_t>(-1));
}

bool XmlTreeWithinBounds(const char* text, std::size_t length, std::size_t mostNodes) {
    return XmlScanWithinBounds(text, length, mostNodes, kMostXmlAttributes);
}
