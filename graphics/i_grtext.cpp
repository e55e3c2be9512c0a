// GRTEXT (GRT): a free text on the graph page being composed, at a fixed place, at values
// of the latest graph's axes, or set off from its point in a direction.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/missing.h"
#include "graphics/compose.h"
#include "graphics/graph_instruction.h"
#include "graphics/graph_page.h"
#include "graphics/picture_code.h"
#include "graphics/registration.h"
#include "language/view.h"

namespace {

// Places one text on the open graph page, in coordinates that run from 0 to 1 across and up the
// page. InstrGrt starts from the centre, moves the point by the axis state the latest graph left
// in GraphMainBlock, and then lets either POSITION or DIRECTION adjust the point and the
// alignment. The font, a packed alignment code, the point and the text are recorded in that fixed
// order.
constexpr OptionDescriptor kGrtOptions[] = {
    {"ALIGN", OptionKind::Choice, 0, "CENTER RIGHT LEFT", 1},
    {"VALIGN", OptionKind::Choice, 0, "CENTER TOP BOTTOM", 1},
    {"SIZE", OptionKind::Integer, 0, nullptr, 14},
    {"FONT", OptionKind::Text, 0, nullptr, 0},
    {"ENTRY", OptionKind::Integer, 0, nullptr, 0},
    {"X", OptionKind::Real, 0, nullptr, 0},
    {"Y", OptionKind::Real, 0, nullptr, 0},
    {"BOLD", OptionKind::Switch, 0, nullptr, 0},
    {"ITALIC", OptionKind::Switch, 0, nullptr, 0},
    {"POSITION", OptionKind::Choice, 0, "UPLEFT UPRIGHT LOLEFT LORIGHT RIGHT BOTTOM LEFT TOP", 0},
    {"BOX", OptionKind::Switch, 0, nullptr, 0},
    {"DIRECTION", OptionKind::Real, 0, nullptr, 0},
    {"TRANSPARENT", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptAlign = OptionIndex(kGrtOptions, "ALIGN");
constexpr auto kOptValign = OptionIndex(kGrtOptions, "VALIGN");
constexpr auto kOptSize = OptionIndex(kGrtOptions, "SIZE");
constexpr auto kOptFont = OptionIndex(kGrtOptions, "FONT");
constexpr auto kOptEntry = OptionIndex(kGrtOptions, "ENTRY");
constexpr auto kOptX = OptionIndex(kGrtOptions, "X");
constexpr auto kOptY = OptionIndex(kGrtOptions, "Y");
constexpr auto kOptBold = OptionIndex(kGrtOptions, "BOLD");
constexpr auto kOptItalic = OptionIndex(kGrtOptions, "ITALIC");
constexpr auto kOptPosition = OptionIndex(kGrtOptions, "POSITION");
constexpr auto kOptBox = OptionIndex(kGrtOptions, "BOX");
constexpr auto kOptDirection = OptionIndex(kGrtOptions, "DIRECTION");
constexpr auto kOptTransparent = OptionIndex(kGrtOptions, "TRANSPARENT");

// These follow the word order of the POSITION list, which is not the order of the cases below. Its
// default 0 matches none of them and leads to the default case.
enum { kUpLeft = 1, kUpRight, kLoLeft, kLoRight, kRight, kBottom, kLeft, kTop };
// The margins are symmetric and add up to 1, so texts at opposite edges keep the same distance
// from them.
constexpr double kNear = 0.008125, kFar = 0.991875;

void InstrGrt() {
    const InstructionView p;
    GraphRecorder* page = CurrentGraphPage();
    const std::string text = StripGraphText(GraphTextParameter(p, 1).c_str());
    // Without an open page, or with nothing left of the text after stripping, the instruction ends
    // quietly.
    if (!page || text.empty()) return;
    const int size = static_cast<int>(std::clamp<std::int64_t>(p.OptionInteger(kOptSize), 4, 127));
    const int font = GraphOptionText(p, kOptFont) ? GraphFontIndex(GraphOptionText(p, kOptFont)) : 0;
    const int style = MakeFontStyle(size, p.Switch(kOptBold), p.Switch(kOptItalic), font);
    // Each coordinate keeps this centre value when its option is absent or cannot be placed on the
    // latest graph.
    double x = 0.5, y = 0.5;
    const GraphMainBlockState& b = GraphMainBlock();
    // Y counts only when it lies between the ends of the value axis; a value outside leaves the
    // text at mid height.
    if (const double* v = GraphOptionReal(p, kOptY); v && b.valid && IsValidValue(*v) && *v >= b.map.valueMin &&
                                                     *v <= b.map.valueMax)
        y = AxisMapValue(*v, b.map);
    // X needs a graph with an X value axis. GRAPH stores false for xy, so after it ENTRY sets the
    // horizontal place instead.
    if (const double* v = GraphOptionReal(p, kOptX); v && b.valid && b.xy && AxisMapValid(*v, b.xMap))
        x = AxisMapValue(*v, b.xMap);
    if (p.OptionGiven(kOptEntry) && b.valid && !b.xy) {
        // The entries share 0.9 of the width, starting at 0.05. For a range of 1 to 100, entry 51
        // lands at 50 * 0.9 / 100 + 0.05 = 0.5. Long ranges halve n and w together, which keeps
        // their ratio apart from rounding: 40000 entries become 20000 over 0.45.
        std::int64_t n = b.last - b.first + 1;
        double w = 0.9;
        while (n > 30000) n /= 2, w /= 2;
        const Entry e = p.OptionInteger(kOptEntry);
        if (e >= b.first && e <= b.last && n > 0) x = static_cast<double>(e - b.first) * w / static_cast<double>(n) + 0.05;
    }
    // The flags sit above the two alignment digits of the code: 100 for a box, 200 for
    // transparent, and further down 1000 for the side positions and 10000 for top and bottom.
    int extra = (p.Switch(kOptBox) ? 100 : 0) + (p.Switch(kOptTransparent) ? 200 : 0);
    int h = static_cast<int>(p.OptionInteger(kOptAlign)), v = static_cast<int>(p.OptionInteger(kOptValign));
    // Used by TOP and BOTTOM only, where ALIGN also chooses the place along the edge: 2 is RIGHT,
    // 3 is LEFT, and the centre is left for 1.
    const double alignedX = h == 2 ? kFar : h == 3 ? kNear : 0.5;
    // A POSITION replaces whatever X, Y or ENTRY gave, and DIRECTION is then not looked at.
    switch (p.OptionInteger(kOptPosition)) {
        case kUpLeft: x = kNear, y = kFar, h = 3, v = 2; break;
        case kUpRight: x = kFar, y = kFar, h = 4, v = 2; break;
        case kLoLeft: x = kNear, y = kNear, h = 3, v = 3; break;
        case kLoRight: x = kFar, y = kNear, h = 4, v = 3; break;
        case kRight: x = kFar, y = 0.5, h = 4, v = 1, extra += 1000; break;
        case kLeft: x = kNear, y = 0.5, h = 3, v = 1, extra += 1000; break;
        case kBottom: y = kNear, v = 3, extra += 10000, x = alignedX; break;
        case kTop: y = kFar, v = 2, extra += 10000, x = alignedX; break;
        default:
            if (const double* d = GraphOptionReal(p, kOptDirection)) {
                // DIRECTION is in degrees clockwise from straight up, turned here into the usual
                // angle: 0 points up and 90 to the right.
                const double a = (90 - *d) * M_PI / 180, c = std::cos(a), s = std::sin(a);
                // The text is aligned so that it extends away from the point: at 90 it is
                // left-aligned and centred in height, at 0 it is centred with its bottom at the
                // point. The bounds lie just below one half, so that rounding in the cosine of 60
                // degrees does not change the choice.
                h = c > 0.49999999 ? 3 : c >= -0.4999999 ? 1 : 2;
                v = s > 0.49999999 ? 3 : s < -0.4999999 ? 2 : 1;
                x += 0.01171875 * c;
                y += 0.01171875 * s;
            }
            break;
    }
    page->EmitByte(kOpFreeText);
    page->EmitFont(style);
    // The units digit is the horizontal and the tens digit the vertical alignment. TOP with
    // centred ALIGN and BOX gives 20 + 1 + 10000 + 100 = 10121.
    page->EmitShort(v * 10 + h + extra);
    page->EmitPoint(x, y);
    page->EmitText(text.c_str());
}

}  // namespace

std::span<const InstructionRecord> GrtextInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("GRTEXT", kGrtOptions, "GRTEXT(options) text", InstrGrt),
    };
    return kRecords;
}
