#include "formats/xmltext.h"

#include <cstring>

const char* XmlMarkupEnd(const char* p, const char* end, XmlMarkup& kind) {
    kind = XmlMarkup::kOther;
    if (XmlStartsWith(p, end, "<!--")) {
        const char* close = XmlFind(p + 4, end, "-->");
        return close ? close + 2 : nullptr;
    }
    if (XmlStartsWith(p, end, "<![CDATA[")) {
        const char* close = XmlFind(p + 9, end, "]]>");
        return close ? close + 2 : nullptr;
    }
    if (end - p > 1 && (p[1] == '?' || p[1] == '!' || p[1] == '/')) {
        if (p[1] == '/') kind = XmlMarkup::kEndTag;
        return static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
    }
    kind = XmlMarkup::kStartTag;
    char quote = 0;
    for (const char* q = p + 1; q < end; ++q) {
        if (quote) {
            if (*q == quote) quote = 0;
        } else if (*q == '"' || *q == '\'') {
            quote = *q;
        } else if (*q == '>') {
            return q;
        }
    }
    return nullptr;
}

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
        XmlMarkup kind;
        const char* close = XmlMarkupEnd(p, end, kind);
        // Unterminated: the parser says how.
        if (!close) return true;
        if (kind == XmlMarkup::kEndTag) {
            --depth;
        } else {
            if (kind == XmlMarkup::kStartTag) {
                // Each '=' outside quoted values gives an attribute.
                char quote = 0;
                std::size_t attributes = 0;
                for (const char* q = p + 1; q < close; ++q) {
                    if (quote) {
                        if (*q == quote) quote = 0;
                    } else if (*q == '"' || *q == '\'') {
                        quote = *q;
                    } else if (*q == '=' && ++attributes > mostAttributes) {
                        return false;
                    }
                }
                if (close[-1] != '/' && ++depth > kMostXmlNesting) return false;
                nodes += attributes;
            }
            if (++nodes > mostNodes) return false;
        }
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
