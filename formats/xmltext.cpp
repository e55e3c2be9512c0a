#include "formats/xmltext.h"

#include <cstring>

bool XmlNestingWithinBounds(const char* text, std::size_t length) {
    const char* p = text;
    const char* const end = text + length;
    int depth = 0;
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
        const char* close = nullptr;
        if (XmlStartsWith(p, end, "<!--")) {
            close = XmlFind(p + 4, end, "-->");
        } else if (XmlStartsWith(p, end, "<![CDATA[")) {
            close = XmlFind(p + 9, end, "]]>");
        } else if (end - p > 1 && (p[1] == '?' || p[1] == '!')) {
            close = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
        } else if (end - p > 1 && p[1] == '/') {
            --depth;
            close = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
        } else {
            // A start tag: its end is the first '>' outside quotes.
            char quote = 0;
            const char* q = p + 1;
            for (; q < end; ++q) {
                if (quote) {
                    if (*q == quote) quote = 0;
                } else if (*q == '"' || *q == '\'') {
                    quote = *q;
                } else if (*q == '>') {
                    break;
                }
            }
            if (q == end) return true;  // unterminated: the parser says how
            if (q[-1] != '/' && ++depth > kMostXmlNesting) return false;
            close = q;
        }
        if (!close) return true;
        p = close + 1;
    }
    return true;
}
