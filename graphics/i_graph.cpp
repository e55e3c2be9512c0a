// GRAPH: a time-series graph of up to 20 series over a common entry range, against a date
// (or entry number) axis and a value axis, with header texts, a key, shading and grid lines.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "eval/fn_objects.h"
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

// Turns the options, parameters and series cards of one instruction into a stream of drawing codes
// on a GraphRecorder. InstrGraph reads the series first, since the common range and the value
// limits depend on them. It then splits them into a main and an overlay block and works out one or
// two value scales, and only after that opens the page. From there the order of the emit calls is
// the order of the recorded picture: texts, axes, shading, frame, series. The axis maps are set up
// before the calls that place anything by value, and the main map is left in GraphMainBlock for
// later instructions.
constexpr OptionDescriptor kGraphOwnOptions[] = {
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"HEADER", OptionKind::Text, 0, nullptr, 0},
    {"SUBHEADER", OptionKind::Text, 0, nullptr, 0},
    {"FOOTER", OptionKind::Text, 0, nullptr, 0},
    {"HLABEL", OptionKind::Text, 0, nullptr, 0},
    {"VLABEL", OptionKind::Text, 0, nullptr, 0},
    {"PATTERNS", OptionKind::Switch, 0, nullptr, 0},
    {"STYLE", OptionKind::Choice, 0, "LINE POLYGON BAR STACKED OVERLAP VERTICAL STEP SYMBOLS MID FAN DOTS SPIKE", 1},
    {"KEY", OptionKind::Choice, 0, "NONE UPLEFT UPRIGHT LOLEFT LORIGHT ABOVE BELOW LEFT RIGHT ATTACHED MARGIN", 1},
    {"KHEIGHT", OptionKind::Real, 0, nullptr, 0},
    {"KWIDTH", OptionKind::Real, 0, nullptr, 0},
    {"KBOX", OptionKind::Switch, 0, nullptr, 1},
    {"MAX", OptionKind::Real, 0, nullptr, 0},
    {"MIN", OptionKind::Real, 0, nullptr, 0},
    {"SCALE", OptionKind::Choice, 0, "LEFT RIGHT BOTH NONE", 1},
    {"EXTEND", OptionKind::Switch, 0, nullptr, 0},
    {"AXIS", OptionKind::Switch, 0, nullptr, 1},
    {"VTICKS", OptionKind::Expression, 0, nullptr, 0},
    {"SHADE", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"GRID", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"NUMBER", OptionKind::Integer, 0, nullptr, 0},
    {"TICKS", OptionKind::Switch, 0, nullptr, 1},
    {"DATES", OptionKind::Switch, 0, nullptr, 1},
    {"LOG", OptionKind::Real, 0, nullptr, 0},
    {"KSAMPLE", OptionKind::Switch, 0, nullptr, 1},
    {"BOX", OptionKind::Switch, 0, nullptr, 1},
    {"FRAME", OptionKind::Choice, 0, "FULL NONE HALF BOTTOM", 1},
    {"HEIGHT", OptionKind::Real, 0, nullptr, 0},
    {"WIDTH", OptionKind::Real, 0, nullptr, 0},
    {"OVERLAY", OptionKind::Choice, 0, "LINE POLYGON BAR STACKED OVERLAP VERTICAL STEP SYMBOLS MID FAN DOTS SPIKE", 0},
    {"OMAX", OptionKind::Real, 0, nullptr, 0},
    {"OMIN", OptionKind::Real, 0, nullptr, 0},
    {"OVCOUNT", OptionKind::Integer, 0, nullptr, 1},
    {"OVLABEL", OptionKind::Text, 0, nullptr, 0},
    {"OVSAME", OptionKind::Switch, 0, nullptr, 0},
    {"OVKEY", OptionKind::Switch, 0, nullptr, 1},
    {"OVRANGE", OptionKind::Real, 0, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
    {"KLABELS", OptionKind::Object, kTypeVectorString, nullptr, 0},
    {"XLABELS", OptionKind::Object, kTypeVectorString, nullptr, 0},
    {"VGRID", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"SERIES", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"SYMBOLS", OptionKind::Object, kTypeVectorInteger, nullptr, 0},
};
// The sample options are joined to the table's own, and the index constants below are looked up in
// the joined table. They must not be taken from kGraphOwnOptions, because InstructionView works
// with the table that is registered at the end.
constexpr auto kGraphOptions = JoinOptions(kGraphOwnOptions, kSmplGroup);
constexpr SampleSlots kGraphSample = SampleOptionSlots(kGraphOptions);
// Indexes are found by name at compile time, so an option can be moved or inserted in the table
// without renumbering anything here.
constexpr auto kOptWindow = OptionIndex(kGraphOptions, "WINDOW");
constexpr auto kOptHeader = OptionIndex(kGraphOptions, "HEADER");
constexpr auto kOptSubheader = OptionIndex(kGraphOptions, "SUBHEADER");
constexpr auto kOptFooter = OptionIndex(kGraphOptions, "FOOTER");
constexpr auto kOptHlabel = OptionIndex(kGraphOptions, "HLABEL");
constexpr auto kOptVlabel = OptionIndex(kGraphOptions, "VLABEL");
constexpr auto kOptPatterns = OptionIndex(kGraphOptions, "PATTERNS");
constexpr auto kOptStyle = OptionIndex(kGraphOptions, "STYLE");
constexpr auto kOptKey = OptionIndex(kGraphOptions, "KEY");
constexpr auto kOptKheight = OptionIndex(kGraphOptions, "KHEIGHT");
constexpr auto kOptKwidth = OptionIndex(kGraphOptions, "KWIDTH");
constexpr auto kOptKbox = OptionIndex(kGraphOptions, "KBOX");
constexpr auto kOptMax = OptionIndex(kGraphOptions, "MAX");
constexpr auto kOptMin = OptionIndex(kGraphOptions, "MIN");
constexpr auto kOptScale = OptionIndex(kGraphOptions, "SCALE");
constexpr auto kOptExtend = OptionIndex(kGraphOptions, "EXTEND");
constexpr auto kOptAxis = OptionIndex(kGraphOptions, "AXIS");
constexpr auto kOptVticks = OptionIndex(kGraphOptions, "VTICKS");
constexpr auto kOptShade = OptionIndex(kGraphOptions, "SHADE");
constexpr auto kOptGrid = OptionIndex(kGraphOptions, "GRID");
constexpr auto kOptNumber = OptionIndex(kGraphOptions, "NUMBER");
constexpr auto kOptTicks = OptionIndex(kGraphOptions, "TICKS");
constexpr auto kOptDates = OptionIndex(kGraphOptions, "DATES");
constexpr auto kOptLog = OptionIndex(kGraphOptions, "LOG");
constexpr auto kOptKsample = OptionIndex(kGraphOptions, "KSAMPLE");
constexpr auto kOptBox = OptionIndex(kGraphOptions, "BOX");
constexpr auto kOptFrame = OptionIndex(kGraphOptions, "FRAME");
constexpr auto kOptHeight = OptionIndex(kGraphOptions, "HEIGHT");
constexpr auto kOptWidth = OptionIndex(kGraphOptions, "WIDTH");
constexpr auto kOptOverlay = OptionIndex(kGraphOptions, "OVERLAY");
constexpr auto kOptOmax = OptionIndex(kGraphOptions, "OMAX");
constexpr auto kOptOmin = OptionIndex(kGraphOptions, "OMIN");
constexpr auto kOptOvcount = OptionIndex(kGraphOptions, "OVCOUNT");
constexpr auto kOptOvlabel = OptionIndex(kGraphOptions, "OVLABEL");
constexpr auto kOptOvsame = OptionIndex(kGraphOptions, "OVSAME");
constexpr auto kOptOvkey = OptionIndex(kGraphOptions, "OVKEY");
constexpr auto kOptOvrange = OptionIndex(kGraphOptions, "OVRANGE");
constexpr auto kOptPicture = OptionIndex(kGraphOptions, "PICTURE");
constexpr auto kOptKlabels = OptionIndex(kGraphOptions, "KLABELS");
constexpr auto kOptXlabels = OptionIndex(kGraphOptions, "XLABELS");
constexpr auto kOptVgrid = OptionIndex(kGraphOptions, "VGRID");
constexpr auto kOptSeries = OptionIndex(kGraphOptions, "SERIES");
constexpr auto kOptSymbols = OptionIndex(kGraphOptions, "SYMBOLS");

// The values are the 1-based positions of the words in the STYLE and OVERLAY choice lists, so both
// lists and this enum must change together. OVERLAY has default 0, which is no style and means
// that there is no overlay.
enum GraphStyle { kLine = 1, kPolygon, kBar, kStacked, kOverlap, kVertical, kStep, kSymbols, kMid, kFan, kDots, kSpike };
// These follow the word order of the KEY choice list. The four corner positions must stay next to
// each other, because InstrGraph tests for them as a range.
enum KeyChoice { kKeyNone = 1, kKeyUpLeft, kKeyUpRight, kKeyLoLeft, kKeyLoRight, kKeyAbove, kKeyBelow, kKeyLeft, kKeyRight, kKeyAttached, kKeyMargin };

// These styles need zero inside the value range, so InstrGraph widens the limits for them through
// IncludeZero.
bool IncludesZero(int style) { return style == kBar || style == kStacked || style == kOverlap || style == kSpike; }
// Decides only the drawing order of the main and overlay blocks: a filled overlay could cover
// lines drawn before it.
bool Filled(int style) {
    return style == kPolygon || style == kBar || style == kStacked || style == kOverlap || style == kMid || style == kFan;
}
// These styles are recorded by EmitSeriesBlock38 instead of EmitSeriesBlock; see EmitBlock.
bool EntryByEntry(int style) { return style == kStacked || style == kVertical || style == kFan; }
// The kind of sample the key shows: 2 for LINE, STEP and SPIKE, 3 for SYMBOLS, 1 for the rest.
// InstrGraph uses 4 instead when KSAMPLE is off.
int SampleKind(int style) { return style == kLine || style == kStep || style == kSpike ? 2 : style == kSymbols ? 3 : 1; }

const auto Text = GraphOptionText;
const auto Real = GraphOptionReal;

// A value range widened to include zero.
void IncludeZero(double& low, double& high) {
    // A range of 2 to 5 becomes 0 to 5, and -5 to -2 becomes -5 to 0. A range that already spans
    // zero, such as -1 to 3, passes through unchanged.
    if (low >= 0) low = 0;
    if (high <= 0) high = 0;
}

// The given top and bottom, when not missing, replace those of the data.
void ApplyLimits(const InstructionView& p, RealOption maxOption, RealOption minOption, double& low, double& high) {
    // Each limit is applied on its own, so giving only MAX keeps the lowest data value as the
    // bottom.
    if (const double* v = Real(p, maxOption); v && IsValidValue(*v)) high = *v;
    if (const double* v = Real(p, minOption); v && IsValidValue(*v)) low = *v;
}

// Both blocks go through here, so the main and the overlay style may use different record forms in
// one graph.
void EmitBlock(GraphRecorder& r, const GraphSeriesBlock& block) {
    if (EntryByEntry(block.styleCode))
        EmitSeriesBlock38(r, block);
    else
        EmitSeriesBlock(r, block);
}

// The values of an entry-wise option over the graph range; none when not given or when it
// yields no value at the first entry.
bool EntryValues(const InstructionView& p, CodeOption k, Entry first, Entry last, std::vector<double>& out) {
    // A false result makes the caller pass a null pointer on, which differs from a vector of
    // zeros.
    if (!p.OptionGiven(k)) return false;
    EntryRange range;
    range.start = first;
    range.end = last;
    const EntryArray<double> values = EvaluateOverRange(range, p.OptionCode(k), kCheckNone);
    if (values.empty()) return false;
    // The result is indexed from the first entry of the graph: for a range of 11 to 20, entry 13
    // is at index 2. Entries for which the expression gives no value keep the 0.0 set here.
    out.assign(static_cast<std::size_t>(last - first + 1), 0.0);
    for (Entry t = first; t <= last; ++t)
        if (const double* v = values.at(t)) out[static_cast<std::size_t>(t - first)] = *v;
    return true;
}

void InstrGraph() {
    const InstructionView p;
    // The series come from the SERIES array when it is given, else from the cards.
    MATRIX* given = p.GivenObject<MATRIX>(kOptSeries);
    // The array's element count and data are read just below, so it must have its dimensions by
    // now.
    if (given && !given->IsDimensioned()) RaiseError(Msg::ArrayHasNotBeenDimensioned, given->Name());
    // A SERIES array decides the number of series by its size, even when the first parameter gives
    // a number too. With neither, one series is read.
    const std::int64_t n = given ? given->elementCount : p.ParameterGiven(1) ? p.ParameterInteger(1) : 1;
    // Checked before the vectors are sized by n and before any card is read.
    if (n < 1 || n > 20) RaiseError(Msg::OutsideBounds, "number", n, 1, 20);
    SERIES* const* givenSeries = given ? static_cast<SERIES* const*>(given->data) : nullptr;
    // The vector is checked against n here, because the loop below reads symbols[k] for every
    // series without a further test.
    const auto* symbols = p.OptionGiven(kOptSymbols)
                              ? static_cast<const std::int64_t*>(MATRIX::CheckedVector(p.OptionObject<MATRIX>(kOptSymbols), n))
                              : nullptr;
    // The overlay: the last m series, in a style of their own; at least one series stays main.
    const int overlayStyle = static_cast<int>(p.OptionInteger(kOptOverlay));
    // OVCOUNT is held between 1 and n - 1. With 5 series, OVCOUNT=2 gives 2 and OVCOUNT=9 gives 4.
    // With a single series the result is 0, which switches the overlay off although OVERLAY was
    // given.
    const std::int64_t m = overlayStyle >= 1 ? std::min<std::int64_t>(std::max<std::int64_t>(p.OptionInteger(kOptOvcount), 1), n - 1) : 0;
    const bool overlay = m > 0;
    const double* ovr = Real(p, kOptOvrange);
    // A share outside (0, 1] gives each scale the whole frame.
    const double share = ovr && IsValidValue(*ovr) && *ovr > 0 && *ovr <= 1 ? *ovr : 1;
    // OVSAME puts both blocks on one scale only when they share the whole frame. With OVRANGE
    // below 1 they occupy different bands, so the overlay has its own scale in spite of OVSAME.
    const bool twoScales = overlay && !(p.Switch(kOptOvsame) && share == 1);
    // Without OVKEY the overlay series get no key entry. They are the last m series, so shortening
    // the label list is enough.
    const std::int64_t keyCount = overlay && !p.Switch(kOptOvkey) ? n - m : n;
    const std::vector<std::string> keyLabels = GraphTextVector(p, kOptKlabels);
    const std::vector<std::string> xLabels = GraphTextVector(p, kOptXlabels);
    const std::vector<double> levels = GraphRealVector(p, kOptVgrid);

    // The series, each over its own range.
    std::vector<GraphSeriesRecord> records(static_cast<std::size_t>(n));
    std::vector<int> styles(static_cast<std::size_t>(n));
    std::vector<std::string> labels(static_cast<std::size_t>(keyCount));
    // An empty range to begin with. The range and the flag are handed to every series read and
    // then to ResolveGraphRange, so that call has to come after the loop.
    Entry first = 0, last = -1;
    bool any = false;
    for (std::int64_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const GraphCardSeries card = givenSeries ? GraphSeriesOver(givenSeries[k], EntryRange{}, first, last, any)
                                                 : ReadGraphSeriesCard(static_cast<int>(i), first, last, any);
        records[k] = card.record;
        // A style on the card wins over the SYMBOLS array, and without either the series takes its
        // own number: the third series gets style 3.
        styles[k] = card.style ? card.style : symbols ? static_cast<int>(symbols[k]) : static_cast<int>(i + 1);
        // KLABELS may be shorter than the list of series; those beyond its end keep the label that
        // came with the series.
        if (i < keyCount) labels[k] = k < keyLabels.size() ? keyLabels[k] : card.label;
    }
    std::vector<std::int32_t> mask;
    ResolveGraphRange(p, kGraphSample.smpl, any, first, last, mask);

    const int style = static_cast<int>(p.OptionInteger(kOptStyle));
    GraphSeriesBlock block;
    block.colour = p.Switch(kOptPatterns) ? 0 : 1;
    block.count = n;
    block.first = first;
    block.last = last;
    // The block holds a pointer to the local mask, and the overlay block copies that pointer, so
    // mask must stay alive and unchanged until both blocks are emitted. An empty mask is passed as
    // null.
    block.mask = mask.empty() ? nullptr : &mask;
    block.styles = styles;
    block.records = records;
    block.styleCode = style;
    // Copied after the range, mask and colour are set, so that the overlay shares them. Only its
    // count, series, styles and style code are replaced below.
    GraphSeriesBlock overlayBlock = block;
    if (overlay) {
        // The overlay is the tail of the lists: with n = 5 and m = 2 it takes the series at
        // indexes 3 and 4.
        const auto from = static_cast<std::ptrdiff_t>(n - m);
        overlayBlock.count = m;
        overlayBlock.styles.assign(block.styles.begin() + from, block.styles.end());
        overlayBlock.records.assign(block.records.begin() + from, block.records.end());
        overlayBlock.styleCode = overlayStyle;
        // The count at this point decides which series the main range covers. It stays at n on a
        // common scale and drops to n - m when the overlay has its own.
        if (twoScales) block.count = n - m;
    }

    // On a common scale the main range covers the overlay series too.
    double low, high;
    block.ValueRange(low, high);
    // From here on the block draws just the main series. This must follow ValueRange, or a common
    // scale would leave out the overlay's values. Without an overlay m is 0 and nothing changes.
    block.count = n - m;
    // The limits come before the widening to zero, so zero wins for bar styles: STYLE=BAR with
    // MIN=10 still starts at 0.
    ApplyLimits(p, kOptMax, kOptMin, low, high);
    if (IncludesZero(style) || (overlay && !twoScales && IncludesZero(overlayStyle))) IncludeZero(low, high);
    double oLow = 0, oHigh = 0;
    if (twoScales) {
        overlayBlock.ValueRange(oLow, oHigh);
        ApplyLimits(p, kOptOmax, kOptOmin, oLow, oHigh);
        if (IncludesZero(overlayStyle)) IncludeZero(oLow, oHigh);
    }
    const double* logBase = Real(p, kOptLog);
    // A LOG value of 1 or less is treated like no LOG at all, as base 1.
    const double base = logBase && *logBase > 1 ? *logBase : 1;
    GraphValueAxis vertical(p, kOptVticks, kOptPicture, 9, base);

    // The page.
    GraphRecorder& r = StartGraphPage(p, kOptWidth, kOptHeight, kOptWindow, kOptHeader, kOptFooter,
                                      p.ParameterGiven(3) ? p.ParameterInteger(3) : 0,
                                      p.ParameterGiven(2) ? p.ParameterInteger(2) : 0);

    int key = static_cast<int>(p.OptionInteger(kOptKey));
    // Labels are attached only to lines and symbols; other styles put the key below.
    if (key == kKeyAttached && style != kLine && style != kSymbols && style != kStep) key = kKeyBelow;
    const bool samples = p.Switch(kOptKsample);
    const int kind = samples ? SampleKind(style) : 4;
    const int overlayKind = samples ? SampleKind(overlayStyle) : 4;
    const double* kh = Real(p, kOptKheight);
    const double* kw = Real(p, kOptKwidth);
    // Shared by two places below, since the position of the key decides when it is recorded. The
    // overlay count is passed only with OVKEY, in step with the labels, which otherwise stop at
    // the main series.
    auto emitKey = [&] {
        EmitKey(r, labels, styles, block.colour, key, overlay && p.Switch(kOptOvkey) ? static_cast<int>(m) : 0, kind,
                overlayKind, kh ? *kh : 0, kw ? *kw : 0, p.Switch(kOptKbox));
    };

    EmitHeaderTexts(r, Text(p, kOptHeader), Text(p, kOptSubheader), Text(p, kOptFooter));
    // Keys outside the frame are recorded before the axes. NONE also comes through here, so
    // EmitKey sees that choice as well. Corner keys wait until the series are drawn.
    if (key == kKeyNone || key == kKeyAbove || key == kKeyBelow || key == kKeyLeft || key == kKeyRight) emitKey();
    const int side = static_cast<int>(p.OptionInteger(kOptScale));
    // With two scales both sides carry an axis, so SCALE is replaced by 3, the position of BOTH in
    // its list.
    EmitAxisTitles(r, Text(p, kOptHlabel), Text(p, kOptVlabel), Text(p, kOptOvlabel), twoScales ? 3 : side);
    const int tickStyle = p.Switch(kOptExtend) ? 3 : 1;
    const int mainSide = twoScales ? 202 : side;
    vertical.EndLabels(r, low, high, false, mainSide, tickStyle, 0);
    const int logKind = vertical.Logarithmic() ? 1 : 0;
    // The main scale takes the lower part of the frame and the overlay the upper part. With
    // OVRANGE=0.6 they run from 0 to 0.6 and from 0.4 to 1, overlapping in the middle; with 0.5
    // they just meet, and with 1 both fill the frame.
    AxisMapInit(block.map, 0, twoScales ? share : 1, low, high, logKind);
    AxisScale overlayScale;
    overlayScale.logBase = base;
    // NONE is the fourth word of SCALE and is kept for the overlay axis; every other choice gives
    // code 201.
    const int overlaySide = side == 4 ? 4 : 201;
    // On a common scale this copy is the map the overlay is drawn with. With two scales it is set
    // again below, using the main axis's choice of logarithmic or linear.
    overlayBlock.map = block.map;
    if (twoScales) {
        EmitAxisEndLabels(r, oLow, oHigh, overlayScale, 3, 9, false, overlaySide, tickStyle, 0, vertical.Format());
        AxisMapInit(overlayBlock.map, 1 - share, 1, oLow, oHigh, logKind);
    }
    // GRTEXT reads this state to turn values and entry numbers into places on the page. It holds
    // the main map, so with two scales a Y value given there refers to the main axis.
    GraphMainBlock() = {true, false, block.map, block.map, first, last};

    // Labels given in XLABELS take precedence over both dates and entry numbers.
    if (!xLabels.empty()) {
        EmitLabelAxis(r, xLabels, 2, 1, p.Switch(kOptTicks) ? 1 : 0, 1, static_cast<int>(last - first + 1));
    } else if (!(p.Switch(kOptDates) && !p.OptionGiven(kOptNumber) && IsDated(TheWorkspace().calendar))) {
        // A local copy is changed, so the workspace keeps its own calendar.
        CalendarInfo calendar = TheWorkspace().calendar;
        // NUMBER shifts the labels, not the data: for entries 11 to 20, NUMBER=1 labels the axis 1
        // to 10. Without it the labels are the entry numbers themselves.
        const Entry number = p.OptionGiven(kOptNumber) ? p.OptionInteger(kOptNumber) : first;
        calendar.type = kCalIrregular;
        calendar.panelKind = kPanelNone;
        calendar.base = static_cast<std::int32_t>(number);
        calendar.startYear = static_cast<std::int16_t>(number);
        // The axis labels entry numbers from the given first number on.
        EmitDateAxis(r, calendar, p.Switch(kOptTicks) ? 1 : 0, number, number + (last - first));
    } else {
        EmitDateAxis(r, TheWorkspace().calendar, p.Switch(kOptTicks) ? 1 : 0, first, last);
    }
    std::vector<double> shade, grid;
    const bool hasShade = EntryValues(p, kOptShade, first, last, shade);
    const bool hasGrid = EntryValues(p, kOptGrid, first, last, grid);
    // The code and both calls after it are issued in every graph; a null pointer stands for an
    // option that was not given or yielded nothing.
    r.EmitByte(kOpShading);
    EmitShadeRuns(r, hasShade ? &shade : nullptr);
    EmitGridEntries(r, hasGrid ? &grid : nullptr);
    vertical.Axis(r, mainSide, 0, tickStyle, p.Switch(kOptAxis) ? 1 : 0, block.map);
    if (twoScales) EmitTickAxis(r, overlayScale, overlaySide, 0, tickStyle, 0, &overlayBlock.map, vertical.Format());
    r.EmitByte(kOpApplyWindow);
    // The VGRID levels are placed on the main scale, also when the overlay has its own.
    EmitReferenceLines(r, false, levels.data(), static_cast<std::int64_t>(levels.size()), block.map);
    r.EmitByte(kOpFrame);
    // Switching BOX off overrides FRAME with 2, the position of NONE in its list.
    r.EmitShort(p.Switch(kOptBox) ? static_cast<int>(p.OptionInteger(kOptFrame)) : 2);
    // A filled overlay under unfilled main series goes first, so that it does not hide them.
    const bool overlayFirst = overlay && Filled(overlayStyle) && !Filled(style);
    // BAR under a LINE graph is drawn first. When both styles are filled the overlay still goes
    // last, on top of the main series.
    if (overlayFirst) EmitBlock(r, overlayBlock);
    EmitBlock(r, block);
    if (overlay && !overlayFirst) EmitBlock(r, overlayBlock);
    // A key inside the frame is recorded after the series, so that they are not drawn over it. The
    // test relies on the order of KeyChoice.
    if (key >= kKeyUpLeft && key <= kKeyLoRight) emitKey();
    // Attached labels need the finished main block, with its map and count, to be placed beside
    // its series.
    if (key == kKeyAttached) PlaceSeriesLabels(r, block, labels);
    EndGraphInstruction();
}

}  // namespace

std::span<const InstructionRecord> GraphInstructionRecords() {
    // Static storage keeps the records alive for the span that is returned.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("GRAPH", kGraphOptions, "GRAPH(options) number\n# series start end style", InstrGraph),
    };
    return kRecords;
}
