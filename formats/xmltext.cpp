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

bool XmlNestingWithinBounds(const char* text, std::size_t length) {
    const char* p = text;
    const char* const end = text + length;
    int depth = 0;
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
        XmlMarkup kind;
        const char* close = XmlMarkupEnd(p, end, kind);
        // Unterminated: the parser says how.
        if (!close) return true;
        if (kind == XmlMarkup::kEndTag) --depth;
        else if (kind == XmlMarkup::kStartTag && close[-1] != '/' && ++depth > kMostXmlNesting) return false;
        p = close + 1;
    }
    return true;
}
