/*
 * Reads the options that x-y graphs share and records them against the caller's two axis maps.
 * XYGraphLines copies its arrays when constructed and writes them in Emit, once the maps exist.
 * XYHorizontalAxis picks between text labels and a value axis by whether any labels were given,
 * and both Scale and Axis follow that choice.
 */
#include "graphics/xy_graph.h"

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "language/view.h"

namespace {
// A two-column array option column after column, with its rows; 603 for another shape.
std::vector<double> TwoColumns(const InstructionView& p, ObjectOption k, const char* name, std::int64_t& rows, bool columnPair) {
    // Zero rows is how Emit knows that an option was not given.
    rows = 0;
    if (!p.OptionGiven(k)) return {};
    std::int64_t r = 0, c = 0;
    const auto* data = static_cast<const double*>(MATRIX::DataAndSize(p.OptionObject<MATRIX>(k), &r, &c));
    // A 2 x 1 array holds one pair (a, b). As one row stored by columns it has the same layout, so
    // the two numbers are copied as they stand.
    if (columnPair && r == 2 && c == 1) {
        rows = 1;
        return {data[0], data[1]};
    }
    if (c != 2) RaiseError(Msg::ArrayOfGiven, r, c, name, "Nx2");
    rows = r;
    return std::vector<double>(data, data + 2 * r);
}
}  // namespace

XYGraphLines::XYGraphLines(const InstructionView& p, ObjectOption hgridOption, ObjectOption vgridOption,
                           ObjectOption hshadeOption, ObjectOption vshadeOption, ObjectOption linesOption)
    : hgrid(GraphRealVector(p, hgridOption)), vgrid(GraphRealVector(p, vgridOption)) {
    // These calls set the row counts by reference, so they belong in the body: in the initializer
    // list, the counts' own = 0, which runs after the vectors are built, would wipe them.
    hshade = TwoColumns(p, hshadeOption, "HSHADE", hshadeRows, false);
    vshade = TwoColumns(p, vshadeOption, "VSHADE", vshadeRows, false);
    lines = TwoColumns(p, linesOption, "LINES", lineRows, true);
}

void XYGraphLines::Emit(GraphRecorder& r, const AxisMap& x, const AxisMap& y) const {
    // The h options hold x values and go with the x map, the v options with the y map.
    if (hshadeRows) EmitShadeBands(r, true, hshade.data(), hshadeRows, x);
    if (vshadeRows) EmitShadeBands(r, false, vshade.data(), vshadeRows, y);
    EmitReferenceLines(r, true, hgrid.data(), static_cast<std::int64_t>(hgrid.size()), x);
    EmitReferenceLines(r, false, vgrid.data(), static_cast<std::int64_t>(vgrid.size()), y);
    for (std::int64_t i = 0; i < lineRows; ++i) EmitClippedLine(r, lines[i], lines[lineRows + i], x, y);
}

// The value axis is built even when labels are given, so a bad ticks option is still reported.
XYHorizontalAxis::XYHorizontalAxis(const InstructionView& p, CodeOption ticksOption, TextOption pictureOption,
                                   ObjectOption labelsOption, double logBase)
    : labels_(GraphTextVector(p, labelsOption)), values_(p, ticksOption, pictureOption, 7, logBase) {}

// With labels the range stays as the caller gave it. Without them this must run before Axis, which
// uses the scale chosen here.
void XYHorizontalAxis::Scale(GraphRecorder& r, double& low, double& high, int side, int tickStyle) {
    if (!Labelled()) values_.EndLabels(r, low, high, true, side, tickStyle, 0);
}

void XYHorizontalAxis::Axis(GraphRecorder& r, int side, int placement, int tickStyle, int zeroLine,
                            const AxisMap& map) const {
    // The label form has one interval per label and uses neither zeroLine nor the map.
    if (Labelled())
        EmitLabelAxis(r, labels_, placement, side, tickStyle, 0, static_cast<int>(labels_.size()));
    else
        values_.Axis(r, side, placement, tickStyle, zeroLine, map);
}
