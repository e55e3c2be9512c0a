/*
 * Turns a type name written in a declaration into its type code. The text is upper-cased without
 * blanks and split at its first bracket; the head is looked up in a table of words, and the
 * bracketed part goes through the same function again. Composite results are interned, so parsing
 * one can add to the type table.
 */
#include "language/types.h"

#include <cstring>
#include <string>

#include "core/lexical.h"

TypeCode ParseTypeName(const char* text) {
    if (!text) return -1;
    std::string s;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\t') s += lexical::UpperChar(*p);
    if (s.empty()) return -1;
    std::string head = s, inner;
    // First "[" and final "]" enclose the element, so VECTOR[RECT[REAL]] leaves RECT[REAL] for the
    // recursive call.
    if (const auto open = s.find('['); open != std::string::npos) {
        if (s.back() != ']') return -1;
        head = s.substr(0, open);
        inner = s.substr(open + 1, s.size() - open - 2);
        if (inner.empty()) return -1;
    }
    struct Word {
        const char* name;
        int kind;  // -1 for a scalar base type
        TypeCode scalar;
    };
    static const Word words[] = {
        {"INTEGER", -1, kTypeInteger}, {"REAL", -1, kTypeReal},         {"COMPLEX", -1, kTypeComplex},
        {"LABEL", -1, kTypeLabel},     {"STRING", -1, kTypeString},     {"EQUATION", -1, kTypeEquation},
        {"MODEL", -1, kTypeModel},     {"PARMSET", -1, kTypeParmset},   {"REPORT", -1, kTypeReport},
        {"VECTOR", kKindVector, 0},    {"RECTANGULAR", kKindRectangular, 0},
        {"SYMMETRIC", kKindSymmetric, 0}, {"PACKED", kKindPacked, 0}, {"SERIES", kKindSeries, 0},
        {"FRML", kKindFormula, 0},     {"LIST", kKindList, 0},          {"HASH", kKindHash, 0},
    };
    const Word* found = nullptr;
    for (const Word& w : words) {
        const std::size_t len = std::strlen(w.name);
        // Three letters are enough because no two words share them: REC is RECTANGULAR, REP is
        // REPORT.
        if (head.size() >= 3 && head.size() <= len && std::strncmp(w.name, head.c_str(), head.size()) == 0) {
            found = &w;
            break;
        }
    }
    if (!found) return -1;
    // Scalars take no element: REAL[INTEGER] is -1.
    if (found->kind < 0) return inner.empty() ? found->scalar : -1;
    TypeCode element = kTypeReal;
    if (!inner.empty()) {
        element = ParseTypeName(inner.c_str());
        if (element < 0) return -1;
    }
    return InternTypeCode(found->kind, element, 0);
}
