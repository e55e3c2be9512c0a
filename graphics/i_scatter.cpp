// SCATTER: x-y graphs of up to 20 pairs of series, each plotting its second series against
// its first entry by entry, with shaded bands, grid lines and straight lines.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_5xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "eval/fn_objects.h"
#include "graphics/compose.h"
#include "graphics/graph_instruction.h"
#include "graphics/graph_page.h"
#include "graphics/picture_code.h"
#include "graphics/registration.h"
#include "graphics/xy_graph.h"
#include "language/cards.h"
#include "language/optiongroups.h"
#include "language/view.h"

namespace {

// Turns pairs of series into a recorded graph: the supplementary cards are read first, then come
// the entry range, the value limits, the page with its axes, and last the series. Each card adds
// one slot to the records and styles of a GraphSeriesBlock, and an overlay gets a second block
// copied from the tail of the first. The order matters because the axis maps need the final
// limits, and the bands, lines and series are placed through those maps. Options are looked up by
// name in the table below, and a registration record ties that table to the handler.
constexpr OptionDescriptor kScatterOwnOptions[] = {
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"HEADER", OptionKind::Text, 0, nullptr, 0},
    {"SUBHEADER", OptionKind::Text, 0, nullptr, 0},
    {"FOOTER", OptionKind::Text, 0, nullptr, 0},
    {"HLABEL", OptionKind::Text, 0, nullptr, 0},
    {"VLABEL", OptionKind::Text, 0, nullptr, 0},
    {"PATTERNS", OptionKind::Switch, 0, nullptr, 0},
    {"STYLE", OptionKind::Choice, 0, "DOTS SYMBOLS LINES BARS POLYGON FILLED SPIKES STEPS NONE", 2, {}, nullptr, "LINE BAR POLYGONAL SPIKE STEP"},
    {"KEY", OptionKind::Choice, 0, "NONE UPLEFT UPRIGHT LOLEFT LORIGHT ABOVE BELOW LEFT RIGHT", 1},
    {"KHEIGHT", OptionKind::Real, 0, nullptr, 0},
    {"KWIDTH", OptionKind::Real, 0, nullptr, 0},
    {"KBOX", OptionKind::Switch, 0, nullptr, 1},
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
    {"HLOG", OptionKind::Real, 0, nullptr, 0},
    {"VLOG", OptionKind::Real, 0, nullptr, 0},
    {"KSAMPLE", OptionKind::Switch, 0, nullptr, 1},
    {"HGRID", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"VGRID", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"HSHADE", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"VSHADE", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"BOX", OptionKind::Switch, 0, nullptr, 1},
    {"FRAME", OptionKind::Choice, 0, "FULL NONE HALF BOTTOM", 1},
    {"HEIGHT", OptionKind::Real, 0, nullptr, 0},
    {"WIDTH", OptionKind::Real, 0, nullptr, 0},
    {"LINES", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"XLABELS", OptionKind::Object, kTypeVectorString, nullptr, 0},
    {"HPICTURE", OptionKind::Text, 0, nullptr, 0},
    {"VPICTURE", OptionKind::Text, 0, nullptr, 0},
    {"OVERLAY", OptionKind::Choice, 0, "DOTS SYMBOLS LINES BARS POLYGON FILLED SPIKES STEPS NONE", 0, {}, nullptr, "LINE BAR POLYGONAL SPIKE STEP"},
    {"OMAX", OptionKind::Real, 0, nullptr, 0},
    {"OMIN", OptionKind::Real, 0, nullptr, 0},
    {"OVCOUNT", OptionKind::Integer, 0, nullptr, 1},
    {"OVLABEL", OptionKind::Text, 0, nullptr, 0},
    {"OVSAME", OptionKind::Switch, 0, nullptr, 0},
    {"OVKEY", OptionKind::Switch, 0, nullptr, 1},
    {"KLABELS", OptionKind::Object, kTypeVectorString, nullptr, 0},
};
// The lookups below search the joined table by name, so moving a row needs no index edited by
// hand. The order of words inside a Choice text is different: the enums further down depend on it.
constexpr auto kScatterOptions = JoinOptions(kScatterOwnOptions, kSmplGroup);
constexpr SampleSlots kScatterSample = SampleOptionSlots(kScatterOptions);
constexpr auto kOptWindow = OptionIndex(kScatterOptions, "WINDOW");
constexpr auto kOptHeader = OptionIndex(kScatterOptions, "HEADER");
constexpr auto kOptSubheader = OptionIndex(kScatterOptions, "SUBHEADER");
constexpr auto kOptFooter = OptionIndex(kScatterOptions, "FOOTER");
constexpr auto kOptHlabel = OptionIndex(kScatterOptions, "HLABEL");
constexpr auto kOptVlabel = OptionIndex(kScatterOptions, "VLABEL");
constexpr auto kOptPatterns = OptionIndex(kScatterOptions, "PATTERNS");
constexpr auto kOptStyle = OptionIndex(kScatterOptions, "STYLE");
constexpr auto kOptKey = OptionIndex(kScatterOptions, "KEY");
constexpr auto kOptKheight = OptionIndex(kScatterOptions, "KHEIGHT");
constexpr auto kOptKwidth = OptionIndex(kScatterOptions, "KWIDTH");
constexpr auto kOptKbox = OptionIndex(kScatterOptions, "KBOX");
constexpr auto kOptVmax = OptionIndex(kScatterOptions, "VMAX");
constexpr auto kOptVmin = OptionIndex(kScatterOptions, "VMIN");
constexpr auto kOptHmax = OptionIndex(kScatterOptions, "HMAX");
constexpr auto kOptHmin = OptionIndex(kScatterOptions, "HMIN");
constexpr auto kOptAxis = OptionIndex(kScatterOptions, "AXIS");
constexpr auto kOptExtend = OptionIndex(kScatterOptions, "EXTEND");
constexpr auto kOptVscale = OptionIndex(kScatterOptions, "VSCALE");
constexpr auto kOptHscale = OptionIndex(kScatterOptions, "HSCALE");
constexpr auto kOptVticks = OptionIndex(kScatterOptions, "VTICKS");
constexpr auto kOptHticks = OptionIndex(kScatterOptions, "HTICKS");
constexpr auto kOptHlog = OptionIndex(kScatterOptions, "HLOG");
constexpr auto kOptVlog = OptionIndex(kScatterOptions, "VLOG");
constexpr auto kOptKsample = OptionIndex(kScatterOptions, "KSAMPLE");
constexpr auto kOptHgrid = OptionIndex(kScatterOptions, "HGRID");
constexpr auto kOptVgrid = OptionIndex(kScatterOptions, "VGRID");
constexpr auto kOptHshade = OptionIndex(kScatterOptions, "HSHADE");
constexpr auto kOptVshade = OptionIndex(kScatterOptions, "VSHADE");
constexpr auto kOptBox = OptionIndex(kScatterOptions, "BOX");
constexpr auto kOptFrame = OptionIndex(kScatterOptions, "FRAME");
constexpr auto kOptHeight = OptionIndex(kScatterOptions, "HEIGHT");
constexpr auto kOptWidth = OptionIndex(kScatterOptions, "WIDTH");
constexpr auto kOptLines = OptionIndex(kScatterOptions, "LINES");
constexpr auto kOptXlabels = OptionIndex(kScatterOptions, "XLABELS");
constexpr auto kOptHpicture = OptionIndex(kScatterOptions, "HPICTURE");
constexpr auto kOptVpicture = OptionIndex(kScatterOptions, "VPICTURE");
constexpr auto kOptOverlay = OptionIndex(kScatterOptions, "OVERLAY");
constexpr auto kOptOmax = OptionIndex(kScatterOptions, "OMAX");
constexpr auto kOptOmin = OptionIndex(kScatterOptions, "OMIN");
constexpr auto kOptOvcount = OptionIndex(kScatterOptions, "OVCOUNT");
constexpr auto kOptOvlabel = OptionIndex(kScatterOptions, "OVLABEL");
constexpr auto kOptOvsame = OptionIndex(kScatterOptions, "OVSAME");
constexpr auto kOptOvkey = OptionIndex(kScatterOptions, "OVKEY");
constexpr auto kOptKlabels = OptionIndex(kScatterOptions, "KLABELS");

// The values follow the order of the words in STYLE and OVERLAY, counted from 1, so BARS gives 4
// and the STYLE default of 2 means SYMBOLS. OVERLAY defaults to 0, which lies outside this list
// and means no overlay.
enum ScatterStyle { kDots = 1, kSymbols, kLines, kBars, kPolygon, kFilled, kSpikes, kSteps, kNone };
// Same order as the words of KEY. The order also carries meaning: 2 to 5 are the corner positions
// and 6 to 9 the other placements, and the drawing code tests these as ranges.
enum { kKeyNone = 1, kKeyUpLeft, kKeyUpRight, kKeyLoLeft, kKeyLoRight, kKeyAbove, kKeyBelow, kKeyLeft, kKeyRight };
// Serves both AXIS and EXTEND, whose words come in this order. VSCALE and HSCALE use other lists,
// where 4 means NONE and not both.
enum { kBothNone = 1, kVertical, kHorizontal, kBoth };

const auto Text = GraphOptionText;
const auto Real = GraphOptionReal;

// Picks the kind of key sample from the style: 3 for symbols, 2 for lines, spikes and steps, 1 for
// the rest, including style 0 when there is no overlay. The caller uses 4 instead when KSAMPLE is
// off.
int SampleKind(int style) {
    return style == kSymbols ? 3 : style == kLines || style == kSpikes || style == kSteps ? 2 : 1;
}

// Gathers the cards, limits and axis settings before it starts the page, then records the parts in
// drawing order. The pair count defaults to 1, and a count outside 1 to 20 is an error.
void InstrScatter() {
    const InstructionView p;
    const std::int64_t n = p.ParameterGiven(1) ? p.ParameterInteger(1) : 1;
    if (n < 1 || n > 20) RaiseError(Msg::OutsideBounds, "number", n, 1, 20);
    // The overlay: the last m pairs, in a style of their own.
    const int overlayStyle = static_cast<int>(p.OptionInteger(kOptOverlay));
    // At least one pair stays main: a single pair has no overlay.
    const std::int64_t m =
        overlayStyle >= 1 ? std::min<std::int64_t>(std::max<std::int64_t>(p.OptionInteger(kOptOvcount), 1), n - 1) : 0;
    // With 4 pairs and OVCOUNT=6, m is min(6, 3) = 3, leaving one main pair. With a single pair m
    // is 0, so OVERLAY is ignored.
    const bool overlay = m > 0;
    const bool twoScales = overlay && !p.Switch(kOptOvsame);
    // The overlay pairs are the last ones, so leaving them out of the key just shortens the label
    // list: 5 pairs with 2 in the overlay and OVKEY off give 3 labels.
    const std::int64_t keyCount = overlay && !p.Switch(kOptOvkey) ? n - m : n;
    const std::vector<std::string> keyLabels = GraphTextVector(p, kOptKlabels);

    GraphSeriesBlock block;
    std::vector<std::string> labels(static_cast<std::size_t>(keyCount));
    // An empty range until the first usable pair sets it; the flag any tells the two cases apart.
    Entry first = 0, last = -1;
    bool any = false;
    for (std::int64_t i = 0; i < n; ++i) {
        const TypeCode templ[] = {kTypeSeriesReal, kTypeSeriesReal, kTypeInteger, kTypeInteger, kTypeInteger, kTypeLabel, 0};
        Word values[6] = {};
        TypeCode types[6] = {};
        // A nonzero entry in types marks a field that was given on the card, which is how the
        // optional start, end, style and label are told from zeros.
        ReadSupplementaryCardEntry(static_cast<int>(i), templ, values, types);
        SERIES* x = reinterpret_cast<SERIES*>(values[0]);
        SERIES* y = reinterpret_cast<SERIES*>(values[1]);
        EntryRange range;
        if (types[2]) range.start = values[2];
        if (types[3]) range.end = values[3];
        // Only bounds that were both typed on the card can raise this error. A range that turns
        // out empty after the trimming below is accepted and gives an empty pair.
        if (types[2] && types[3] && range.start > range.end) RaiseError(Msg::RangeToRunsBackwards, range.start, range.end);
        // The default style is the place of the pair in the whole list, counted from 1. An overlay
        // pair keeps that number, so the last of 4 pairs has style 4 even when it is alone in the
        // overlay.
        block.styles.push_back(types[4] ? static_cast<int>(values[4]) : static_cast<int>(i + 1));
        // The range is trimmed by both series in turn, since a point needs an x and a y at the
        // same entry.
        TrimRangeToSeries(range, x, 0);
        TrimRangeToSeries(range, y, 0);
        // The label comes from the card, else from KLABELS, else from the first 16 characters of
        // the label of the y series. Without any of these it stays empty.
        if (i < keyCount) {
            std::string& label = labels[static_cast<std::size_t>(i)];
            char text[64];
            if (types[5] && values[5])
                label = WordText(values[5]);
            else if (i < static_cast<std::int64_t>(keyLabels.size()))
                label = keyLabels[static_cast<std::size_t>(i)];
            else if (y)
                label = std::string(y->LabelText(text, sizeof text)).substr(0, 16);
        }
        // Starts as an empty record, 0 to -1, and is stored even when the pair has no usable
        // entries. Skipping it would shift the later pairs against their styles and labels and
        // break the split at n - m.
        GraphSeriesRecord xr{x, 0, -1}, yr{y, 0, -1};
        if (range.start != kNotGiven && range.end != kNotGiven && range.start <= range.end) {
            SeriesEnsureRange(x, range, "Using");
            SeriesEnsureRange(y, range, "Using");
            xr.first = yr.first = range.start;
            xr.last = yr.last = range.end;
            // The graph range is the union of the pair ranges: pairs over 1 to 50 and 20 to 80
            // give 1 to 80.
            first = any ? std::min(first, range.start) : range.start;
            last = any ? std::max(last, range.end) : range.end;
            any = true;
        }
        block.records.push_back(xr);
        block.yRecords.push_back(yr);
    }
    // The grid, band and line options are taken in here, but their drawing waits until both axis
    // maps are set.
    const XYGraphLines lines(p, kOptHgrid, kOptVgrid, kOptHshade, kOptVshade, kOptLines);

    std::vector<std::int32_t> mask;
    // Gets the range found from the cards, with any telling whether there was one. The range and
    // mask as they stand after this call are what both blocks use.
    ResolveGraphRange(p, kScatterSample.smpl, any, first, last, mask);

    const int style = static_cast<int>(p.OptionInteger(kOptStyle));
    block.colour = p.Switch(kOptPatterns) ? 0 : 1;
    block.count = n;
    block.first = first;
    block.last = last;
    // The block holds only a pointer to the local mask, so mask must live until the last series is
    // drawn. An empty mask is passed as null.
    block.mask = mask.empty() ? nullptr : &mask;
    block.styleCode = style;
    // Copied after the shared fields are filled, so the overlay has the same colour setting, entry
    // range and mask. The axis maps do not exist yet and are copied further down.
    GraphSeriesBlock overlayBlock = block;
    if (overlay) {
        // With 5 pairs and 2 in the overlay, from is 3 and the overlay takes the pairs at 3 and 4.
        // The main block keeps all its vectors at full length, because the key reads the overlay
        // styles from there too.
        const auto from = static_cast<std::ptrdiff_t>(n - m);
        overlayBlock.count = m;
        overlayBlock.styles.assign(block.styles.begin() + from, block.styles.end());
        overlayBlock.records.assign(block.records.begin() + from, block.records.end());
        overlayBlock.yRecords.assign(block.yRecords.begin() + from, block.yRecords.end());
        overlayBlock.styleCode = overlayStyle;
        // Leaves the overlay pairs out of the main value ranges when they have a scale of their
        // own. On a common scale the count stays at n until the ranges are known.
        if (twoScales) block.count = n - m;
    }
    // Bars in either block affect both, since they share one horizontal scale.
    const bool bars = style == kBars || (overlay && overlayStyle == kBars);
    double xLow, xHigh, yLow, yHigh;
    ScatterValueRanges(block, xLow, xHigh, yLow, yHigh, bars);
    // On a common scale the main ranges cover the overlay pairs too.
    block.count = n - m;
    double oLow = 0, oHigh = 0;
    if (twoScales) {
        double oxLow, oxHigh;
        ScatterValueRanges(overlayBlock, oxLow, oxHigh, oLow, oHigh, bars);
        // OMAX and OMIN matter only with two scales. A missing value leaves the computed limit in
        // place, as it does for the four limits below.
        if (const double* v = Real(p, kOptOmax); v && IsValidValue(*v)) oHigh = *v;
        if (const double* v = Real(p, kOptOmin); v && IsValidValue(*v)) oLow = *v;
        // The horizontal scale is common even with two vertical ones, so it must cover both
        // blocks.
        xLow = std::min(xLow, oxLow);
        xHigh = std::max(xHigh, oxHigh);
    }
    // These replace the computed limits, so they must come after the ranges of the two blocks are
    // merged; otherwise the merge could widen a limit that was asked for.
    if (const double* v = Real(p, kOptVmax); v && IsValidValue(*v)) yHigh = *v;
    if (const double* v = Real(p, kOptVmin); v && IsValidValue(*v)) yLow = *v;
    if (const double* v = Real(p, kOptHmax); v && IsValidValue(*v)) xHigh = *v;
    if (const double* v = Real(p, kOptHmin); v && IsValidValue(*v)) xLow = *v;

    const double* vlog = Real(p, kOptVlog);
    const double* hlog = Real(p, kOptHlog);
    // A base of 1 stands for an ordinary scale and is passed when VLOG or HLOG is not given.
    GraphValueAxis vertical(p, kOptVticks, kOptVpicture, 9, vlog ? *vlog : 1);
    XYHorizontalAxis horizontal(p, kOptHticks, kOptHpicture, kOptXlabels, hlog ? *hlog : 1);

    // The last two arguments are the row and then the column, as in the SPGRAPH call, so the third
    // parameter goes before the second. 0 is passed for one left out.
    GraphRecorder& r = StartGraphPage(p, kOptWidth, kOptHeight, kOptWindow, kOptHeader, kOptFooter,
                                      p.ParameterGiven(3) ? p.ParameterInteger(3) : 0,
                                      p.ParameterGiven(2) ? p.ParameterInteger(2) : 0);

    const int key = static_cast<int>(p.OptionInteger(kOptKey));
    const bool samples = p.Switch(kOptKsample);
    const int kind = samples ? SampleKind(style) : 4;
    const int overlayKind = samples ? SampleKind(overlayStyle) : 4;
    const double* kh = Real(p, kOptKheight);
    const double* kw = Real(p, kOptKwidth);
    // Written once because the key is recorded at one of two moments, depending on its position.
    // The overlay count it passes is 0 when OVKEY is off, matching the shortened label list.
    auto emitKey = [&] {
        EmitKey(r, labels, block.styles, block.colour, key, overlay && p.Switch(kOptOvkey) ? static_cast<int>(m) : 0, kind,
                overlayKind, kh ? *kh : 0, kw ? *kw : 0, p.Switch(kOptKbox));
    };
    EmitHeaderTexts(r, Text(p, kOptHeader), Text(p, kOptSubheader), Text(p, kOptFooter));
    // No key or a key placed by the words ABOVE, BELOW, LEFT or RIGHT is handled before the axes.
    // The corner keys wait until the series are recorded, so that they come on top of the data.
    if (key == kKeyNone || key >= kKeyAbove) emitKey();
    const int vside = static_cast<int>(p.OptionInteger(kOptVscale));
    const int hside = static_cast<int>(p.OptionInteger(kOptHscale));
    // With two scales the titles get 3, the BOTH of VSCALE, whatever that option says.
    EmitAxisTitles(r, Text(p, kOptHlabel), Text(p, kOptVlabel), Text(p, kOptOvlabel), twoScales ? 3 : vside);
    const int extend = static_cast<int>(p.OptionInteger(kOptExtend));
    // The pairing is crossed because horizontal extension lines start from the ticks of the
    // vertical axis, and vertical ones from those of the horizontal axis. EXTEND=HORIZONTAL
    // therefore gives 3 here and leaves hTickStyle at 1.
    const int vTickStyle = extend == kHorizontal || extend == kBoth ? 3 : 1;
    const int hTickStyle = extend == kVertical || extend == kBoth ? 3 : 1;
    const int mainSide = twoScales ? 202 : vside;
    vertical.EndLabels(r, yLow, yHigh, false, mainSide, vTickStyle, 0);
    horizontal.Scale(r, xLow, xHigh, hside, hTickStyle);
    // With bars the horizontal limits are placed at 0.05 and 0.95 of the width instead of 0 and 1,
    // which leaves room at the sides for the end bars.
    AxisMapInit(block.xMap, bars ? 0.05 : 0, bars ? 0.95 : 1, xLow, xHigh, horizontal.Logarithmic() ? 1 : 0);
    AxisMapInit(block.map, 0, 1, yLow, yHigh, vertical.Logarithmic() ? 1 : 0);
    AxisScale overlayScale;
    overlayScale.logBase = vertical.Logarithmic() ? *vlog : 1;
    const int overlaySide = vside == 4 ? 4 : 201;
    // On a common scale the overlay is drawn through the main vertical map. With two scales the
    // branch below replaces it with one built from oLow and oHigh.
    overlayBlock.map = block.map;
    if (twoScales) {
        EmitAxisEndLabels(r, oLow, oHigh, overlayScale, 3, 9, false, overlaySide, 1, 0, vertical.Format());
        AxisMapInit(overlayBlock.map, 0, 1, oLow, oHigh, vertical.Logarithmic() ? 1 : 0);
    }
    overlayBlock.xMap = block.xMap;
    // Shared state that outlives this call, so it is filled only once the maps and the range are
    // final.
    GraphMainBlock() = {true, true, block.map, block.xMap, first, last};
    const int axis = static_cast<int>(p.OptionInteger(kOptAxis));
    // Crossed like the tick styles: AXIS=VERTICAL is passed to the horizontal axis, and
    // AXIS=HORIZONTAL to the vertical one.
    horizontal.Axis(r, hside, bars ? 2 : 1, hTickStyle, axis == kVertical || axis == kBoth ? 1 : 0, block.xMap);
    vertical.Axis(r, mainSide, 0, vTickStyle, axis == kHorizontal || axis == kBoth ? 1 : 0, block.map);
    if (twoScales) EmitTickAxis(r, overlayScale, overlaySide, 0, 1, 0, &overlayBlock.map, vertical.Format());
    r.EmitByte(kOpApplyWindow);
    // Recorded before the series so that the shading lies under the data and does not cover it.
    lines.Emit(r, block.xMap, block.map);
    r.EmitByte(kOpFrame);
    // BOX turned off gives 2, the NONE of FRAME, whatever FRAME says.
    r.EmitShort(p.Switch(kOptBox) ? static_cast<int>(p.OptionInteger(kOptFrame)) : 2);
    EmitScatterBlock(r, block);
    // Comes after the main block, so the overlay is drawn over it.
    if (overlay) EmitScatterBlock(r, overlayBlock);
    if (key >= kKeyUpLeft && key <= kKeyLoRight) emitKey();
    EndGraphInstruction();
}

}  // namespace

// The table is static, so the returned span stays valid after the call.
std::span<const InstructionRecord> ScatterInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SCATTER", kScatterOptions, "SCATTER(options) pairs\n# xseries yseries start end style label",
                              InstrScatter),
    };
    return kRecords;
}
