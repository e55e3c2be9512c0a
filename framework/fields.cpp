/*
 * Turns the text typed into dialog fields into checked values, and the readers' result codes into
 * messages. The number and name readers walk their text once with a small state machine, answering
 * 0 or a code; NumberComplaint and NameComplaint map those codes to a text or null, so a new code
 * needs a case there too. StepIntegerText rests on ParseNumberText. No state is kept between
 * calls, and a null text pointer is read as an empty text.
 */
#include "framework/fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lexical.h"
#include "core/missing.h"

int ParseNumberText(const char* text, double* out, double low, double high, int required) {
    const char* t = text ? text : "";
    if (!*t) {
        // A required field leaves out as it was and still answers 1; NumberComplaint is what tells
        // the two cases apart.
        if (!required) *out = 0;
        return 1;
    }
    int state = 0;  // 0 start, 1 after the sign, 2 digits, 3 after the point, 4 trailing blanks
    std::string number;
    for (const char* p = t; *p; ++p) {
        const char c = *p;
        if (c == '+' || c == '-') {
            if (state != 0) return -1;
            state = 1;
        } else if (c >= '0' && c <= '9') {
            if (state == 4) return -1;
            if (state < 2) state = 2;
        } else if (c == ' ') {
            // Blanks may stand around a number but not inside it: " 12 " reads as 12, while "1 2"
            // and "- 5" give -1.
            if (state == 1) return -1;
            if (state == 2 || state == 3) state = 4;
            continue;
        } else if (c == '.') {
            if (state > 2) return -1;
            state = 3;
        } else {
            return -1;
        }
        number.push_back(c);
    }
    const double value = std::strtod(number.c_str(), nullptr);
    *out = value;
    // The value is already in out when a bound fails, so a caller that wants its old value kept
    // has to save it.
    if (low != kNoBound && value < low) return -2;
    if (high != kNoBound && value > high) return -3;
    return 0;
}

int ParseMissingText(const char* text, double* out) {
    const char* t = text ? text : "";
    bool marker = false;
    for (const char* p = t; *p; ++p) {
        // A digit anywhere settles it: "N1" answers 0 with out untouched, "." and "NA" answer 1.
        if (*p >= '0' && *p <= '9') return 0;
        if (*p == '.' || *p == 'N' || *p == 'n') marker = true;
    }
    if (!marker) return 0;
    *out = MissingValue;
    return 1;
}

int CheckNameText(const char* text, std::string& out, int length) {
    // Cleared first and filled only at the end, so a refused name leaves out empty. A text of
    // blanks alone passes with an empty name.
    out.clear();
    std::string name;
    int state = 0;  // 0 before the name, 1 in it, 2 after a blank that ended it
    const char* t = text ? text : "";
    // Leading blanks count towards length as well, and whatever lies beyond it is neither checked
    // nor copied.
    for (int i = 0; i < length && t[i]; ++i) {
        const char c = t[i];
        if (c == ' ') {
            if (state == 1) state = 2;
            continue;
        }
        if (state == 2) return -21;
        const auto u = static_cast<unsigned char>(c);
        if (!lexical::IsLetterOrDigit(u) && c != '$' && c != '_') return -1;
        if (state == 0) {
            if (!lexical::IsLetter(u)) return -22;
            state = 1;
        }
        name.push_back(static_cast<char>(lexical::ToUpper(u)));
    }
    out = name;
    return 0;
}

std::string StepIntegerText(const std::string& text, long step, long low, long high, long emptyValue, bool& ok) {
    ok = true;
    double value = 0;
    const int parsed = ParseNumberText(text.substr(0, 60).c_str(), &value, kNoBound, kNoBound, 1);
    if (parsed == -1) {
        ok = false;
        return text;
    }
    long result = emptyValue;
    if (parsed == 0) {
        // The fraction is cut towards zero before the step: "2.9" with step 1 gives 3. An empty
        // text skips this block, so emptyValue is returned without step or bounds.
        result = static_cast<long>(std::trunc(value)) + step;
        if (low != kNoStepBound && result < low) result = low;
        else if (high != kNoStepBound && result > high) result = high;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld", result);
    return buffer;
}

std::vector<std::string> SplitComboText(const char* text) {
    std::string t = text ? text : "";
    if (t.size() > 255) t.resize(255);
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t nl = t.find('\n', start);
        if (nl == std::string::npos) {
            // This piece is added even when empty, so the result has at least one entry.
            pieces.push_back(t.substr(start));
            return pieces;
        }
        pieces.push_back(t.substr(start, nl - start));
        start = nl + 1;
    }
}

const char* NumberComplaint(int result, bool required) {
    switch (result) {
        case 1: return required ? "Value must be provided" : nullptr;
        case -1: return "Ill-Formatted Number";
        case -2: return "Value is too Small";
        case -3: return "Value is too Large";
        default: return nullptr;
    }
}

const char* NameComplaint(int result) {
    switch (result) {
        case -1: return "Illegal Character in Name";
        case -21: return "Blank within Name";
        case -22: return "Start Name with Letter";
        default: return nullptr;
    }
}
