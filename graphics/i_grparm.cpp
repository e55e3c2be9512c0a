// GRPARM: the graph settings (fonts of the text roles, default page size and rotation,
// colour and background) and the style definitions read by ParseGraphStyle.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/lexical.h"
#include "core/matrix.h"
#include "core/units.h"
#include "eval/fn_objects.h"
#include "graphics/grparm.h"
#include "graphics/picture.h"
#include "graphics/picture_code.h"
#include "graphics/player.h"
#include "graphics/recorder.h"
#include "graphics/registration.h"
#include "graphics/styles.h"
#include "language/view.h"

namespace {

// Changes the settings that graph instructions share, and the rows of the line, fill and symbol
// style tables. InstrGrparm works on one settings array: slots 0 to 8 are the font styles of the
// roles in kRoles, 9 and 10 the page width and height, 11 the portrait flag, 12 colour and 13
// background. Recalled settings and imported styles come first and single fields and options after
// them, so explicit choices win. Style definitions take a separate path through ImportGraphStyles
// to ParseGraphStyle, which can also be called directly with one line of text.
constexpr OptionDescriptor kGrparmOptions[] = {
    {"PORTRAIT", OptionKind::Switch, 0, nullptr, 0},
    {"ITALIC", OptionKind::Switch, 0, nullptr, 0},
    {"BOLD", OptionKind::Switch, 0, nullptr, 0},
    {"FONT", OptionKind::Text, 0, nullptr, 0},
    {"PATTERNS", OptionKind::Switch, 0, nullptr, 0},
    {"RECALL", OptionKind::Object, kTypeVectorInteger, nullptr, 0},
    {"HEIGHT", OptionKind::Real, 0, nullptr, 0},
    {"WIDTH", OptionKind::Real, 0, nullptr, 0},
    {"BACKGROUND", OptionKind::Integer, 0, nullptr, 0},
    {"IMPORT", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kOptPortrait = OptionIndex(kGrparmOptions, "PORTRAIT");
constexpr auto kOptItalic = OptionIndex(kGrparmOptions, "ITALIC");
constexpr auto kOptBold = OptionIndex(kGrparmOptions, "BOLD");
constexpr auto kOptFont = OptionIndex(kGrparmOptions, "FONT");
constexpr auto kOptPatterns = OptionIndex(kGrparmOptions, "PATTERNS");
constexpr auto kOptRecall = OptionIndex(kGrparmOptions, "RECALL");
constexpr auto kOptHeight = OptionIndex(kGrparmOptions, "HEIGHT");
constexpr auto kOptWidth = OptionIndex(kGrparmOptions, "WIDTH");
constexpr auto kOptBackground = OptionIndex(kGrparmOptions, "BACKGROUND");
constexpr auto kOptImport = OptionIndex(kGrparmOptions, "IMPORT");

// The position of a role is its slot in the settings array, so the order must not change. The
// first three letters must stay distinct, because RoleOf compares no more than those.
const char* const kRoles[9] = {"HEADER", "SUBHEADER", "HLABEL", "VLABEL", "AXISLABELS", "MONTHLABELS", "KEYLABELS", "MATRIXLABELS", "FOOTER"};

// Words match by their first three letters, in capitals: HEA and HEADERS both give 0. Shorter
// words, and the empty word of a numeric parameter, give -1.
int RoleOf(const std::string& word) {
    for (int i = 0; i < 9; ++i)
        if (word.size() >= 3 && std::strncmp(word.c_str(), kRoles[i], 3) == 0) return i;
    return -1;
}

// Reads style definitions, one a line, from the named unit; lines that define no style are
// skipped. A unit that cannot be opened reads nothing.
void ImportGraphStyles(const char* given) {
    // Only the first 16 characters count as the unit name, and trailing blanks are dropped after
    // the cut. A name that is all blanks ends the import.
    std::string name = std::string(given).substr(0, 16);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return;
    UNIT* unit = OpenUnit(name.c_str(), kOpenReadText);
    if (!unit) return;
    std::string line;
    // A newline, a zero character or the end of the unit closes a line. The end is tested after
    // the line is handled, so a last line without a newline is still parsed.
    for (int c = UnitSourceNextChar(*unit);; c = UnitSourceNextChar(*unit)) {
        if (c < 0 || c == '\n' || c == 0) {
            if (!line.empty()) ParseGraphStyle(line.c_str());
            line.clear();
            if (c < 0) break;
        } else if (c != '\r' && line.size() < 255) {
            // Carriage returns are left out, and characters beyond the 255th of a line are dropped
            // while reading goes on to its end.
            line += static_cast<char>(c);
        }
    }
    unit->Close();
}

void InstrGrparm() {
    const InstructionView p;
    auto& s = GraphSettings();
    if (p.OptionGiven(kOptRecall)) {
        // The array must pass as 14 by 1, one element for each slot 0 to 13 used here. The values
        // are copied as stored, fonts in their packed form.
        const auto* words = static_cast<const std::int64_t*>(MATRIX::CheckedData(p.OptionObject<MATRIX>(kOptRecall), 14, 1));
        for (int i = 0; i < kGraphSettingCount; ++i) s[i] = words[i];
    }
    if (const char* unit = p.OptionGiven(kOptImport) ? p.OptionText(kOptImport) : nullptr) ImportGraphStyles(unit);
    // Parameters come as a field name with an optional size after it. In HEADER KEYLABELS 12 the
    // header keeps its size and the key labels get 12.
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        const int role = RoleOf(p.ParameterWord(i));
        // An unknown field is passed over; a size after it is then skipped as well, since its word
        // is empty.
        if (role < 0) continue;
        // The low byte of a packed font style is its size, kept when no new one follows.
        std::int64_t size = s[role] & 0xFF;
        if (i + 1 <= p.ParameterCount() && p.ParameterGiven(i + 1) && p.ParameterWord(i + 1).empty()) {
            // A size of 2 becomes 4 and one of 200 becomes 127, so it still fits the low byte read
            // above.
            size = std::clamp<std::int64_t>(p.ParameterInteger(i + 1), 4, 127);
            ++i;
        }
        const int font = p.OptionText(kOptFont) ? GraphFontIndex(p.OptionText(kOptFont)) : 0;
        // The whole style is rebuilt, not merged: a field named without BOLD, ITALIC or FONT loses
        // these and goes back to font 0.
        s[role] = MakeFontStyle(static_cast<int>(size), p.Switch(kOptBold), p.Switch(kOptItalic), font);
    }
    // Width and height are swapped only when the orientation really changes, so repeating PORTRAIT
    // does not turn the page back.
    if (p.OptionGiven(kOptPortrait) && (s[11] != 0) != p.Switch(kOptPortrait)) {
        std::swap(s[9], s[10]);
        s[11] = p.Switch(kOptPortrait);
    }
    // PATTERNS is stored inverted, 0 for patterns and 1 for colour, the same coding GRAPH uses for
    // its blocks.
    if (p.OptionGiven(kOptPatterns)) s[12] = p.Switch(kOptPatterns) ? 0 : 1;
    if (p.OptionGiven(kOptBackground)) s[13] = p.OptionInteger(kOptBackground);
    // Sizes are kept as whole numbers of 1/720, so WIDTH=10 is stored as 7200. This follows the
    // swap, so a size given along with PORTRAIT is the final one and is not exchanged.
    if (const double* w = p.OptionGiven(kOptWidth) ? p.OptionReal(kOptWidth) : nullptr) s[9] = static_cast<std::int64_t>(*w * 720);
    if (const double* h = p.OptionGiven(kOptHeight) ? p.OptionReal(kOptHeight) : nullptr) s[10] = static_cast<std::int64_t>(*h * 720);
    // Copied on every call and at the very end, so that the globals also follow a RECALL that gave
    // neither option.
    GraphColourDefault = static_cast<int>(s[12]);
    GraphBackgroundStyle = static_cast<int>(s[13]);
}

}  // namespace

// Returns 1 when a definition was stored and 0 when the text is refused; nothing is written before
// all checks have passed. LINE_COLOR=3,2,FF0000,1.5 sets line row 3 to dash 2, colour FF0000 and
// width 1.5.
int ParseGraphStyle(const char* text) {
    // kind "_" mode "=" style "," first "," second ["," last]
    const std::string t(text);
    std::string tokens[6];
    const char separators[4] = {'_', '=', ',', ','};
    std::size_t at = 0;
    // Each separator is searched for after the one before it, and a missing one refuses the line.
    // Blanks are not removed, so a blank before the kind makes it unknown.
    for (int k = 0; k < 4; ++k) {
        const std::size_t next = t.find(separators[k], at);
        if (next == std::string::npos) return 0;
        tokens[k] = t.substr(at, next - at);
        at = next + 1;
    }
    const std::size_t comma = t.find(',', at);
    tokens[4] = t.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // The last value is optional; when absent, its token is empty and reads as 0 below.
    tokens[5] = comma == std::string::npos ? std::string() : t.substr(comma + 1);
    // Missing values are refused: an empty style number or second value.
    if (tokens[2].empty() || tokens[4].empty()) return 0;
    // Only the kind and the mode are made upper case, so both may be written in either case.
    for (std::string* s : {&tokens[0], &tokens[1]})
        for (char& c : *s) c = lexical::UpperChar(c);
    const std::string& kind = tokens[0];
    const bool colour = tokens[1] == "COLOR";
    if (!colour && tokens[1] != "BW") return 0;
    if (kind != "LINE" && kind != "FILL" && kind != "SYMBOL") return 0;
    const long style = std::strtol(tokens[2].c_str(), nullptr, 10);
    // Rows run from 1 to 30, and FILL also has a row 0. The check guards the row lookups below.
    if (style > 30 || style < (kind == "FILL" ? 0 : 1)) return 0;
    const long pattern = std::strtol(tokens[3].c_str(), nullptr, 10);
    // The same token is read as a hexadecimal colour and as a decimal grey level; the mode decides
    // which of the two is stored.
    const std::int64_t rgb = std::strtoll(tokens[4].c_str(), nullptr, 16);
    const double level = std::strtod(tokens[4].c_str(), nullptr);
    const double last = std::strtod(tokens[5].c_str(), nullptr);
    if (kind == "LINE") {
        GraphLineStyle& r = LineStyleRow(static_cast<int>(style));
        // Each branch sets only its own half of the row, so COLOR and BW definitions of one style
        // number can come in any order.
        if (colour)
            r.colourDash = pattern, r.colour = rgb, r.colourWidth = last;
        else
            r.monoDash = pattern, r.grey = level, r.monoWidth = last;
    } else if (kind == "FILL") {
        // A fill has no use for a last value, so one that is given is ignored.
        GraphFillStyle& r = FillStyleRow(static_cast<int>(style));
        if (colour)
            r.colourHatch = pattern, r.colour = rgb;
        else
            r.monoHatch = pattern, r.grey = level;
    } else {
        GraphSymbolStyle& r = SymbolStyleRow(static_cast<int>(style));
        // The fraction is cut off: 1.9 gives 1.
        const std::int64_t fill = static_cast<std::int64_t>(last);
        if (colour)
            r.colourShape = pattern, r.colour = rgb, r.colourFill = fill;
        else
            r.monoShape = pattern, r.grey = level, r.monoFill = fill;
    }
    return 1;
}

std::span<const InstructionRecord> GraphSettingsInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("GRPARM", kGrparmOptions, "GRPARM(options) field size ...", InstrGrparm),
    };
    return kRecords;
}
