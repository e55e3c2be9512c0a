// GBOX (GBO): box plots, one box per series or per series and group, side by side on a
// common value axis: quartiles and median, whiskers to the most extreme values within
// 1.5 interquartile ranges, the values beyond them as symbols, caps at the extremes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "eval/evaluator.h"
#include "graphics/compose.h"
#include "graphics/graph_instruction.h"
#include "graphics/graph_page.h"
#include "graphics/picture_code.h"
#include "graphics/registration.h"
#include "graphics/value_axis.h"
#include "language/cards.h"
#include "language/optiongroups.h"
#include "language/view.h"

namespace {

// The last field is the value an option has when it is not given. For a Choice it is the place in
// the list counted from 1, so SCALE starts as LEFT and FRAME as FULL.
constexpr OptionDescriptor kGboOwnOptions[] = {
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"HEADER", OptionKind::Text, 0, nullptr, 0},
    {"SUBHEADER", OptionKind::Text, 0, nullptr, 0},
    {"FOOTER", OptionKind::Text, 0, nullptr, 0},
    {"HLABEL", OptionKind::Text, 0, nullptr, 0},
    {"VLABEL", OptionKind::Text, 0, nullptr, 0},
    {"MAX", OptionKind::Real, 0, nullptr, 0},
    {"MIN", OptionKind::Real, 0, nullptr, 0},
    {"SCALE", OptionKind::Choice, 0, "LEFT RIGHT BOTH NONE", 1},
    {"EXTEND", OptionKind::Switch, 0, nullptr, 0},
    {"AXIS", OptionKind::Switch, 0, nullptr, 1},
    {"VTICKS", OptionKind::Expression, 0, nullptr, 0},
    {"LOG", OptionKind::Real, 0, nullptr, 0},
    {"VGRID", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"FRAME", OptionKind::Choice, 0, "FULL NONE HALF BOTTOM", 1},
    {"GROUP", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"LABELS", OptionKind::Object, kTypeVectorString, nullptr, 0},
    {"HEIGHT", OptionKind::Real, 0, nullptr, 0},
    {"WIDTH", OptionKind::Real, 0, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
};
// The option positions below are looked up in the joined table, not in the own options alone, so
// they hold for the sample options too and follow when a row is added or moved.
constexpr auto kGboOptions = JoinOptions(kGboOwnOptions, kSmplGroup);
constexpr SampleSlots kGboSample = SampleOptionSlots(kGboOptions);
constexpr auto kOptWindow = OptionIndex(kGboOptions, "WINDOW");
constexpr auto kOptHeader = OptionIndex(kGboOptions, "HEADER");
constexpr auto kOptSubheader = OptionIndex(kGboOptions, "SUBHEADER");
constexpr auto kOptFooter = OptionIndex(kGboOptions, "FOOTER");
constexpr auto kOptHlabel = OptionIndex(kGboOptions, "HLABEL");
constexpr auto kOptVlabel = OptionIndex(kGboOptions, "VLABEL");
constexpr auto kOptMax = OptionIndex(kGboOptions, "MAX");
constexpr auto kOptMin = OptionIndex(kGboOptions, "MIN");
constexpr auto kOptScale = OptionIndex(kGboOptions, "SCALE");
constexpr auto kOptExtend = OptionIndex(kGboOptions, "EXTEND");
constexpr auto kOptAxis = OptionIndex(kGboOptions, "AXIS");
constexpr auto kOptVticks = OptionIndex(kGboOptions, "VTICKS");
constexpr auto kOptLog = OptionIndex(kGboOptions, "LOG");
constexpr auto kOptVgrid = OptionIndex(kGboOptions, "VGRID");
constexpr auto kOptFrame = OptionIndex(kGboOptions, "FRAME");
constexpr auto kOptGroup = OptionIndex(kGboOptions, "GROUP");
constexpr auto kOptLabels = OptionIndex(kGboOptions, "LABELS");
constexpr auto kOptHeight = OptionIndex(kGboOptions, "HEIGHT");
constexpr auto kOptWidth = OptionIndex(kGboOptions, "WIDTH");
constexpr auto kOptPicture = OptionIndex(kGboOptions, "PICTURE");

// One slot on the label axis. The range is that of the series, which can reach less far than the
// graph range; the values themselves are gathered only when the box is drawn.
struct Box {
    const SERIES* series;
    Entry first, last;
    double group;  // the group's value; missing without groups
    std::string label;
};

// Reads the cards into records and a common range, turns sample and groups into one mask, and
// scales the value axis from what the mask keeps. Then it lists the boxes, opens the page and
// records axes, frame and boxes. Errors in the cards or the range are raised before the page is
// touched.
void InstrGbo() {
    const InstructionView p;
    const std::int64_t n = p.ParameterGiven(1) ? p.ParameterInteger(1) : 1;
    if (n < 1 || n > 20) RaiseError(Msg::OutsideBounds, "number", n, 1, 20);
    std::vector<GraphSeriesRecord> records;
    std::vector<std::string> labels;
    Entry first = 0, last = -1;
    bool any = false;
    for (std::int64_t i = 0; i < n; ++i) {
        const GraphCardSeries card = ReadGraphSeriesCard(static_cast<int>(i), first, last, any);
        records.push_back(card.record);
        // The cut to 32 characters also bounds the label built for a group below: with the
        // brackets and a %g number it stays well within its 96 characters.
        labels.push_back(card.label.substr(0, 32));
    }
    std::vector<std::int32_t> mask;
    ResolveGraphRange(p, kGboSample.smpl, any, first, last, mask);
    // An empty mask means that every entry is kept. It is written out in full here because the
    // group step clears single elements and the drawing loop indexes it without a test for empty.
    if (mask.empty()) mask.assign(static_cast<std::size_t>(last - first + 1), 1);

    // Groups: the distinct values of the grouping expression, ascending; entries where it is
    // missing are left out.
    std::vector<double> groupValues, groups;
    if (p.OptionGiven(kOptGroup)) {
        EntryRange range;
        range.start = first;
        range.end = last;
        const EntryArray<double> values = EvaluateOverRange(range, p.OptionCode(kOptGroup), kCheckNone);
        if (!values.empty()) {
            std::set<double> distinct;
            groupValues.assign(mask.size(), MissingValue);
            for (Entry t = first; t <= last; ++t) {
                const double* v = values.at(t);
                const std::size_t k = static_cast<std::size_t>(t - first);
                // An entry without a group value is dropped from the mask itself, so it counts
                // neither for the value axis nor for a box, even when the graph turns out to be
                // ungrouped.
                if (!v || !IsValidValue(*v)) {
                    mask[k] = 0;
                    continue;
                }
                groupValues[k] = *v;
                // Only entries still in the sample add a group, so a value found solely outside
                // the sample gets no box.
                if (mask[k]) distinct.insert(*v);
            }
            groups.assign(distinct.begin(), distinct.end());
        }
    }
    // With a single distinct value the graph is drawn as if ungrouped: one box per series,
    // labelled without the group's value.
    const bool grouped = groups.size() > 1;

    GraphSeriesBlock block;
    block.colour = 0;
    block.count = n;
    block.first = first;
    block.last = last;
    block.mask = &mask;
    block.records = records;
    double low, high;
    // This has to follow the group step, as the block reads the mask through a pointer and the
    // axis should span only entries that are kept. MAX and MIN then replace the ends, unless they
    // hold a missing value.
    block.ValueRange(low, high);
    if (const double* v = GraphOptionReal(p, kOptMax); v && IsValidValue(*v)) high = *v;
    if (const double* v = GraphOptionReal(p, kOptMin); v && IsValidValue(*v)) low = *v;

    std::vector<Box> boxes;
    const std::vector<std::string> given = GraphTextVector(p, kOptLabels);
    for (std::int64_t j = 0; j < n; ++j) {
        const std::size_t groupCount = grouped ? groups.size() : 1;
        for (std::size_t k = 0; k < groupCount; ++k) {
            Box b{records[static_cast<std::size_t>(j)].series, records[static_cast<std::size_t>(j)].first,
                  records[static_cast<std::size_t>(j)].last, grouped ? groups[k] : MissingValue, labels[static_cast<std::size_t>(j)]};
            if (grouped) {
                char text[96];
                std::snprintf(text, sizeof text, "%s(%g)", labels[static_cast<std::size_t>(j)].c_str(), groups[k]);
                b.label = text;
            }
            // The number of boxes so far is the index of this one, series by series and groups
            // within a series. With two series and three groups, four LABELS name the three boxes
            // of the first series and the first box of the second; the other two keep their built
            // labels.
            if (boxes.size() < given.size()) b.label = given[boxes.size()];
            boxes.push_back(b);
        }
    }

    std::vector<std::string> boxLabels;
    for (const Box& b : boxes) boxLabels.push_back(b.label);
    const double* logBase = GraphOptionReal(p, kOptLog);
    GraphValueAxis axis(p, kOptVticks, kOptPicture, 9, logBase ? *logBase : 1);
    const std::vector<double> grid = GraphRealVector(p, kOptVgrid);

    // Parameter 2 is the column and parameter 3 the row, while StartGraphPage takes the row first.
    // A 0 stands for one not given.
    GraphRecorder& r = StartGraphPage(p, kOptWidth, kOptHeight, kOptWindow, kOptHeader, kOptFooter,
                                      p.ParameterGiven(3) ? p.ParameterInteger(3) : 0,
                                      p.ParameterGiven(2) ? p.ParameterInteger(2) : 0);
    EmitHeaderTexts(r, GraphOptionText(p, kOptHeader), GraphOptionText(p, kOptSubheader), GraphOptionText(p, kOptFooter));
    const int side = static_cast<int>(p.OptionInteger(kOptScale));
    EmitAxisTitles(r, GraphOptionText(p, kOptHlabel), GraphOptionText(p, kOptVlabel), nullptr, side);
    const int tickStyle = p.Switch(kOptExtend) ? 3 : 1;
    // The pane is looked up only when a multi-pane page is open, since the level is negative
    // otherwise.
    const int wide = r.PaneLevel() >= 0 && r.Pane(static_cast<int>(r.PaneLevel())).sameScale ? 1 : 0;
    axis.EndLabels(r, low, high, false, side, tickStyle, wide);
    EmitLabelAxis(r, boxLabels, 3, 1, 0, 1, static_cast<int>(boxes.size()));
    // The map must be set before the axis, the reference lines and the boxes, which all place
    // their values with it.
    AxisMapInit(block.map, 0, 1, low, high, axis.Logarithmic() ? 1 : 0);
    axis.Axis(r, side, 0, tickStyle, p.Switch(kOptAxis) ? 1 : 0, block.map);
    r.EmitByte(kOpApplyWindow);
    EmitReferenceLines(r, false, grid.data(), static_cast<std::int64_t>(grid.size()), block.map);
    r.EmitByte(kOpFrame);
    r.EmitShort(static_cast<int>(p.OptionInteger(kOptFrame)));

    const std::size_t V = boxes.size();
    const double X = 1.0 / static_cast<double>(V);
    // Each box has a slot of width X with a margin d on both sides. Below four boxes the box is
    // 2/(V+8) wide: a single one has d = (1 - 2/9)/2 = 0.389 and runs from 0.389 to 0.611. From
    // four on it takes two thirds of its slot, and at V = 4 both rules give 1/6. V is at least 1,
    // as there is at least one series and one box for each.
    const double d = V < 4 ? (X - 2.0 / (static_cast<double>(V) + 8)) / 2 : X / 6;
    for (std::size_t i = 0; i < V; ++i) {
        const Box& b = boxes[i];
        std::vector<double> values;
        // Clipping to the graph range keeps t - first inside the mask when a series reaches
        // further.
        for (Entry t = std::max(b.first, first); t <= std::min(b.last, last); ++t) {
            const std::size_t k = static_cast<std::size_t>(t - first);
            // groupValues can be empty when there are no groups, so grouped must be tested before
            // it is indexed. Comparing doubles exactly works because each group's value is a copy
            // of one of these elements.
            if (!mask[k] || (grouped && groupValues[k] != b.group) || !b.series || b.series->IsMissingAt(t, 0)) continue;
            const double* v = b.series->Storage().at(t);
            if (v && IsValidValue(*v)) values.push_back(*v);
        }
        std::sort(values.begin(), values.end());
        // A box without values records nothing: its slot stays empty.
        if (!values.empty()) EmitBoxPlot(r, values, static_cast<double>(i) * X + d, static_cast<double>(i + 1) * X - d, block.map);
    }
    EndGraphInstruction();
}

}  // namespace

std::span<const InstructionRecord> BoxPlotInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("GBOX", kGboOptions, "GBOX(options) number\n# series start end", InstrGbo),
    };
    // The table is static, so the span returned stays valid after the call.
    return kRecords;
}
