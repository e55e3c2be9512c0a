// GCONTOUR: a contour graph of a function of two variables given on a grid (a vector of
// x values, a vector of y values and an array of the function's values), with the axes,
// titles, bands, grid lines and straight lines of an x-y graph.
#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/missing.h"
#include "graphics/compose.h"
#include "graphics/contour.h"
#include "graphics/graph_instruction.h"
#include "graphics/graph_page.h"
#include "graphics/picture_code.h"
#include "graphics/registration.h"
#include "graphics/xy_graph.h"
#include "language/view.h"

namespace {

// Choices count from 1 here too: AXIS starts at 4, BOTH, and EXTEND at 1, NONE. ROW and COLUMN
// default to 0, which leaves the choice of the pane to the page.
constexpr OptionDescriptor kContourOptions[] = {
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"SAMESCALE", OptionKind::Switch, 0, nullptr, 0},
    {"HEADER", OptionKind::Text, 0, nullptr, 0},
    {"SUBHEADER", OptionKind::Text, 0, nullptr, 0},
    {"FOOTER", OptionKind::Text, 0, nullptr, 0},
    {"HLABEL", OptionKind::Text, 0, nullptr, 0},
    {"VLABEL", OptionKind::Text, 0, nullptr, 0},
    {"X", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"Y", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"F", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"NUMBER", OptionKind::Integer, 0, nullptr, 30},
    {"CONTOURS", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"VMAX", OptionKind::Real, 0, nullptr, 0},
    {"VMIN", OptionKind::Real, 0, nullptr, 0},
    {"HMAX", OptionKind::Real, 0, nullptr, 0},
    {"HMIN", OptionKind::Real, 0, nullptr, 0},
    {"AXIS", OptionKind::Choice, 0, "NONE VERTICAL HORIZONTAL BOTH", 4},
    {"EXTEND", OptionKind::Choice, 0, "NONE VERTICAL HORIZONTAL BOTH", 1},
    {"VSCALE", OptionKind::Choice, 0, "LEFT RIGHT BOTH NONE", 1},
    {"HSCALE", OptionKind::Choice, 0, "LOWER UPPER BOTH NONE", 1},
    {"VTICKS", OptionKind::Expression, 0, nullptr, 0},
    {"HTICKS", OptionKind::Expression, 0, nullptr, 0},
    {"XLABELS", OptionKind::Object, kTypeVectorString, nullptr, 0},
    {"HLOG", OptionKind::Real, 0, nullptr, 0},
    {"VLOG", OptionKind::Real, 0, nullptr, 0},
    {"HPICTURE", OptionKind::Text, 0, nullptr, 0},
    {"VPICTURE", OptionKind::Text, 0, nullptr, 0},
    {"HGRID", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"VGRID", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"HSHADE", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"VSHADE", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"BOX", OptionKind::Switch, 0, nullptr, 1},
    {"LINES", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"FRAME", OptionKind::Choice, 0, "FULL NONE HALF BOTTOM", 1},
    {"ROW", OptionKind::Integer, 0, nullptr, 0},
    {"COLUMN", OptionKind::Integer, 0, nullptr, 0},
    {"HEIGHT", OptionKind::Real, 0, nullptr, 0},
    {"WIDTH", OptionKind::Real, 0, nullptr, 0},
};
constexpr auto kOptWindow = OptionIndex(kContourOptions, "WINDOW");
constexpr auto kOptHeader = OptionIndex(kContourOptions, "HEADER");
constexpr auto kOptSubheader = OptionIndex(kContourOptions, "SUBHEADER");
constexpr auto kOptFooter = OptionIndex(kContourOptions, "FOOTER");
constexpr auto kOptHlabel = OptionIndex(kContourOptions, "HLABEL");
constexpr auto kOptVlabel = OptionIndex(kContourOptions, "VLABEL");
constexpr auto kOptX = OptionIndex(kContourOptions, "X");
constexpr auto kOptY = OptionIndex(kContourOptions, "Y");
constexpr auto kOptF = OptionIndex(kContourOptions, "F");
constexpr auto kOptNumber = OptionIndex(kContourOptions, "NUMBER");
constexpr auto kOptContours = OptionIndex(kContourOptions, "CONTOURS");
constexpr auto kOptAxis = OptionIndex(kContourOptions, "AXIS");
constexpr auto kOptExtend = OptionIndex(kContourOptions, "EXTEND");
constexpr auto kOptVscale = OptionIndex(kContourOptions, "VSCALE");
constexpr auto kOptHscale = OptionIndex(kContourOptions, "HSCALE");
constexpr auto kOptVticks = OptionIndex(kContourOptions, "VTICKS");
constexpr auto kOptHticks = OptionIndex(kContourOptions, "HTICKS");
constexpr auto kOptXlabels = OptionIndex(kContourOptions, "XLABELS");
constexpr auto kOptHpicture = OptionIndex(kContourOptions, "HPICTURE");
constexpr auto kOptVpicture = OptionIndex(kContourOptions, "VPICTURE");
constexpr auto kOptHgrid = OptionIndex(kContourOptions, "HGRID");
constexpr auto kOptVgrid = OptionIndex(kContourOptions, "VGRID");
constexpr auto kOptHshade = OptionIndex(kContourOptions, "HSHADE");
constexpr auto kOptVshade = OptionIndex(kContourOptions, "VSHADE");
constexpr auto kOptBox = OptionIndex(kContourOptions, "BOX");
constexpr auto kOptLines = OptionIndex(kContourOptions, "LINES");
constexpr auto kOptFrame = OptionIndex(kContourOptions, "FRAME");
constexpr auto kOptRow = OptionIndex(kContourOptions, "ROW");
constexpr auto kOptColumn = OptionIndex(kContourOptions, "COLUMN");
constexpr auto kOptHeight = OptionIndex(kContourOptions, "HEIGHT");
constexpr auto kOptWidth = OptionIndex(kContourOptions, "WIDTH");

// The places in the lists of both AXIS and EXTEND, which must keep this same order: VERTICAL is 2,
// HORIZONTAL 3 and BOTH 4.
enum { kBothNone = 1, kVertical, kHorizontal, kBoth };

// A required grid vector: 615 when not given, 601 without dimensions.
std::vector<double> GridVector(const InstructionView& p, ObjectOption k) {
    if (!p.OptionGiven(k)) RaiseError(Msg::ObjectOrArrayDoesNotExist);
    // GraphRealVector is also used for options that may be left out, so the test that the vector
    // was given has to be made here.
    return GraphRealVector(p, k);
}

// Checks the grid, settles the contour levels, reads the lines and axes, and only then opens the
// page. On the page it fixes the scales and maps first, then records axes, lines, frame and
// contours, all placed by the same two maps. A missing X, Y or F therefore stops the instruction
// before the page is changed.
void InstrGco() {
    const InstructionView p;
    const std::vector<double> x = GridVector(p, kOptX), y = GridVector(p, kOptY);
    const auto nx = static_cast<std::int64_t>(x.size()), ny = static_cast<std::int64_t>(y.size());
    if (!p.OptionGiven(kOptF)) RaiseError(Msg::ObjectOrArrayDoesNotExist);
    // The lengths of x and y are passed on as the dimensions F has to have, so the loop below can
    // run over nx * ny values in one sweep.
    const auto* f = static_cast<const double*>(MATRIX::CheckedData(p.OptionObject<MATRIX>(kOptF), nx, ny));

    double smallest = 0, largest = 0;
    bool anyValue = false;
    for (std::int64_t i = 0; i < nx * ny; ++i) {
        if (!IsValidValue(f[i])) continue;
        // The first valid value sets both extremes, so the starting zeros never count: for
        // missing, 4, 7 the range is 4 to 7, not 0 to 7.
        smallest = anyValue ? std::min(smallest, f[i]) : f[i];
        largest = anyValue ? std::max(largest, f[i]) : f[i];
        anyValue = true;
    }
    std::vector<double> levels = GraphRealVector(p, kOptContours);
    // A CONTOURS vector decides alone: NUMBER is ignored, and if all its values are missing no
    // contours are drawn. Missing levels go before the sort, so that only valid values are
    // compared.
    if (p.OptionGiven(kOptContours)) {
        std::erase_if(levels, [](double v) { return !IsValidValue(v); });
        std::sort(levels.begin(), levels.end());
    } else if (anyValue) {
        // A negative NUMBER counts as 0 and gives no levels. The levels divide the range into
        // count + 1 equal steps and leave out both extremes: values from 0 to 10 with NUMBER=4
        // give 2, 4, 6 and 8. When F holds no valid value this branch is not reached and the list
        // stays empty.
        const std::int64_t count = std::clamp<std::int64_t>(p.OptionInteger(kOptNumber), 0, 1000);
        for (std::int64_t i = 1; i <= count; ++i)
            levels.push_back(smallest + (largest - smallest) * static_cast<double>(i) / static_cast<double>(count + 1));
    }
    // The grid lines, bands and straight lines are read now but recorded only after both maps
    // exist.
    const XYGraphLines lines(p, kOptHgrid, kOptVgrid, kOptHshade, kOptVshade, kOptLines);
    // Both axes are linear whatever HLOG and VLOG say.
    GraphValueAxis vertical(p, kOptVticks, kOptVpicture, 9, 1);
    XYHorizontalAxis horizontal(p, kOptHticks, kOptHpicture, kOptXlabels, 1);

    // A parameter on the instruction wins over the ROW or COLUMN option. The column comes first
    // among the parameters, the row second.
    const std::int64_t row = p.ParameterGiven(2) ? p.ParameterInteger(2) : p.OptionInteger(kOptRow);
    const std::int64_t column = p.ParameterGiven(1) ? p.ParameterInteger(1) : p.OptionInteger(kOptColumn);
    GraphRecorder& r = StartGraphPage(p, kOptWidth, kOptHeight, kOptWindow, kOptHeader, kOptFooter, row, column);
    EmitHeaderTexts(r, GraphOptionText(p, kOptHeader), GraphOptionText(p, kOptSubheader), GraphOptionText(p, kOptFooter));
    EmitAxisTitles(r, GraphOptionText(p, kOptHlabel), GraphOptionText(p, kOptVlabel), nullptr, 1);
    const int vside = static_cast<int>(p.OptionInteger(kOptVscale));
    const int hside = static_cast<int>(p.OptionInteger(kOptHscale));
    const int extend = static_cast<int>(p.OptionInteger(kOptExtend));
    // EXTEND names the direction of the drawn lines, which is across the axis they start from:
    // HORIZONTAL changes the ticks of the vertical axis, VERTICAL those of the horizontal one.
    const int vTickStyle = extend == kHorizontal || extend == kBoth ? 3 : 1;
    const int hTickStyle = extend == kVertical || extend == kBoth ? 3 : 1;
    // The grid's ranges run from its first to its last value; a grid given in descending
    // order has the same ascending axis.
    double xLow = std::min(x.front(), x.back()), xHigh = std::max(x.front(), x.back());
    // Only the two end values are compared, so y given as 5, 3, 1 has the axis 1 to 5. A value in
    // between that lies outside the two ends does not widen it.
    double yLow = std::min(y.front(), y.back()), yHigh = std::max(y.front(), y.back());
    vertical.EndLabels(r, yLow, yHigh, false, vside, vTickStyle, 0);
    horizontal.Scale(r, xLow, xHigh, hside, hTickStyle);
    AxisMap xMap, yMap;
    // Both maps carry their values to the span 0 to 1; the closing 0 makes them linear.
    AxisMapInit(xMap, 0, 1, xLow, xHigh, 0);
    AxisMapInit(yMap, 0, 1, yLow, yHigh, 0);
    // Kept for texts placed on the graph later. The vertical map comes before the horizontal one,
    // as in the struct, and both are copied, so they must be complete here. The range 0 to -1 is
    // empty because an x-y graph has no entries.
    GraphMainBlock() = {true, true, yMap, xMap, 0, -1};
    const int axis = static_cast<int>(p.OptionInteger(kOptAxis));
    // AXIS crosses over like EXTEND: VERTICAL sets the flag on the horizontal axis, HORIZONTAL on
    // the vertical one, and BOTH on each.
    horizontal.Axis(r, hside, 1, hTickStyle, axis == kVertical || axis == kBoth ? 1 : 0, xMap);
    vertical.Axis(r, vside, 0, vTickStyle, axis == kHorizontal || axis == kBoth ? 1 : 0, yMap);
    r.EmitByte(kOpApplyWindow);
    lines.Emit(r, xMap, yMap);
    r.EmitByte(kOpFrame);
    // With BOX off the frame code is 2, the place of NONE in the FRAME list, whatever FRAME says.
    r.EmitShort(p.Switch(kOptBox) ? static_cast<int>(p.OptionInteger(kOptFrame)) : 2);
    // The contours are recorded last, after the bands and grid lines. An empty list of levels is
    // passed with a count of 0, leaving a graph with just its axes, lines and frame.
    DrawContourLines(r, x.data(), y.data(), nx, ny, f, levels.data(), static_cast<std::int64_t>(levels.size()), xMap, yMap);
    EndGraphInstruction();
}

}  // namespace

std::span<const InstructionRecord> ContourInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("GCONTOUR", kContourOptions, "GCONTOUR(options) column row", InstrGco),
    };
    // The records are static, so the caller may keep the span.
    return kRecords;
}
