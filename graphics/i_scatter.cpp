// SCATTER: x-y graphs of up to 20 pairs of series, each plotting its second series against
// its first entry by entry, with shaded bands, grid lines and straight lines.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "core/series.h"
#include "eval/fn_objects.h"
#include "graphics/compose.h"
#include "graphics/graph_instruction.h"
#include "graphics/graph_page.h"
#include "graphics/picture_code.h"
#include "graphics/registration.h"
#include "language/cards.h"
#include "language/view.h"

namespace {

constexpr OptionDescriptor kScatterOptions[] = {
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"HEADER", OptionKind::Text, 0, nullptr, 0},
    {"SUBHEADER", OptionKind::Text, 0, nullptr, 0},
    {"FOOTER", OptionKind::Text, 0, nullptr, 0},
    {"HLABEL", OptionKind::Text, 0, nullptr, 0},
    {"VLABEL", OptionKind::Text, 0, nullptr, 0},
    {"PATTERNS", OptionKind::Switch, 0, nullptr, 0},
    {"STYLE", OptionKind::Choice, 0, "DOTS SYMBOLS LINES BARS POLYGON FILLED SPIKES STEPS NONE", 2},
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
    {"VTICKS", OptionKind::Integer, 0, nullptr, 9},
    {"HTICKS", OptionKind::Integer, 0, nullptr, 7},
    {"HLOG", OptionKind::Real, 0, nullptr, 0},
    {"VLOG", OptionKind::Real, 0, nullptr, 0},
    {"KSAMPLE", OptionKind::Switch, 0, nullptr, 1},
    {"HGRID", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"VGRID", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"HSHADE", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"VSHADE", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"BOX", OptionKind::Switch, 0, nullptr, 1},
    {"FRAME", OptionKind::Choice, 0, "FULL NONE HALF BOTTOM", 1},
    {"SMPL", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"HEIGHT", OptionKind::Real, 0, nullptr, 0},
    {"WIDTH", OptionKind::Real, 0, nullptr, 0},
    {"LINES", OptionKind::Object, kTypeRectReal, nullptr, 0},
};
enum {
    kOptWindow, kOptHeader, kOptSubheader, kOptFooter, kOptHlabel, kOptVlabel, kOptPatterns, kOptStyle, kOptKey,
    kOptKheight, kOptKwidth, kOptKbox, kOptVmax, kOptVmin, kOptHmax, kOptHmin, kOptAxis, kOptExtend, kOptVscale,
    kOptHscale, kOptVticks, kOptHticks, kOptHlog, kOptVlog, kOptKsample, kOptHgrid, kOptVgrid, kOptHshade, kOptVshade,
    kOptBox, kOptFrame, kOptSmpl, kOptHeight, kOptWidth, kOptLines,
};
static_assert(OptionIndex(kScatterOptions, "LINES") == kOptLines);

enum ScatterStyle { kDots = 1, kSymbols, kLines, kBars, kPolygon, kFilled, kSpikes, kSteps, kNone };
enum { kKeyNone = 1, kKeyUpLeft, kKeyUpRight, kKeyLoLeft, kKeyLoRight, kKeyAbove, kKeyBelow, kKeyLeft, kKeyRight };
enum { kBothNone = 1, kVertical, kHorizontal, kBoth };

const auto Text = GraphOptionText;
const auto Real = GraphOptionReal;

// A two-column array option: its values (column after column) and rows; 603 for another shape.
const double* TwoColumns(const InstructionView& p, int k, const char* name, std::int64_t& rows, bool columnPair) {
    rows = 0;
    if (!p.OptionGiven(k)) return nullptr;
    std::int64_t r = 0, c = 0;
    auto* data = static_cast<const double*>(MATRIX::DataAndSize(p.OptionObject<MATRIX>(k), &r, &c));
    if (columnPair && r == 2 && c == 1) {
        rows = 1;
        return data;
    }
    if (c != 2) RaiseError(603, r, c, name, "Nx2");
    rows = r;
    return data;
}

const double* Values(const InstructionView& p, int k, std::int64_t& count) {
    count = 0;
    if (!p.OptionGiven(k)) return nullptr;
    std::int64_t r = 0, c = 0;
    auto* data = static_cast<const double*>(MATRIX::DataAndSize(p.OptionObject<MATRIX>(k), &r, &c));
    count = r * std::max<std::int64_t>(c, 1);
    return data;
}

void InstrScatter() {
    const InstructionView p;
    const std::int64_t n = p.ParameterGiven(1) ? p.ParameterInteger(1) : 1;
    if (n < 1 || n > 20) RaiseError(1501, "number", n, 1, 20);

    GraphSeriesBlock block;
    std::vector<std::string> labels(static_cast<std::size_t>(n));
    Entry first = 0, last = -1;
    bool any = false;
    for (std::int64_t i = 0; i < n; ++i) {
        const TypeCode templ[] = {kTypeSeriesReal, kTypeSeriesReal, kTypeInteger, kTypeInteger, kTypeInteger, kTypeLabel, 0};
        Word values[6] = {};
        TypeCode types[6] = {};
        ReadSupplementaryCardEntry(static_cast<int>(i), templ, values, types);
        SERIES* x = reinterpret_cast<SERIES*>(values[0]);
        SERIES* y = reinterpret_cast<SERIES*>(values[1]);
        EntryRange range;
        if (types[2]) range.start = values[2];
        if (types[3]) range.end = values[3];
        if (types[2] && types[3] && range.start > range.end) RaiseError(511, range.start, range.end);
        block.styles.push_back(types[4] ? static_cast<int>(values[4]) : static_cast<int>(i + 1));
        TrimRangeToSeries(range, x, 0);
        TrimRangeToSeries(range, y, 0);
        char label[64];
        if (types[5] && values[5])
            labels[static_cast<std::size_t>(i)] = reinterpret_cast<const char*>(values[5]);
        else if (y)
            labels[static_cast<std::size_t>(i)] = std::string(y->LabelText(label, sizeof label)).substr(0, 16);
        GraphSeriesRecord xr{x, 0, -1}, yr{y, 0, -1};
        if (range.start != kNotGiven && range.end != kNotGiven && range.start <= range.end) {
            SeriesEnsureRange(x, range, "Using");
            SeriesEnsureRange(y, range, "Using");
            xr.first = yr.first = range.start;
            xr.last = yr.last = range.end;
            first = any ? std::min(first, range.start) : range.start;
            last = any ? std::max(last, range.end) : range.end;
            any = true;
        }
        block.records.push_back(xr);
        block.yRecords.push_back(yr);
    }
    std::int64_t hgridCount = 0, vgridCount = 0, hshadeRows = 0, vshadeRows = 0, lineRows = 0;
    const double* hgrid = Values(p, kOptHgrid, hgridCount);
    const double* vgrid = Values(p, kOptVgrid, vgridCount);
    const double* hshade = TwoColumns(p, kOptHshade, "HSHADE", hshadeRows, false);
    const double* vshade = TwoColumns(p, kOptVshade, "VSHADE", vshadeRows, false);
    const double* lines = TwoColumns(p, kOptLines, "LINES", lineRows, true);

    std::vector<std::int32_t> mask;
    ResolveGraphRange(p, kOptSmpl, any, first, last, mask);

    const int style = static_cast<int>(p.OptionInteger(kOptStyle));
    block.colour = p.Switch(kOptPatterns) ? 0 : 1;
    block.count = n;
    block.first = first;
    block.last = last;
    block.mask = mask.empty() ? nullptr : &mask;
    block.styleCode = style;
    const bool bars = style == kBars;
    double xLow, xHigh, yLow, yHigh;
    ScatterValueRanges(block, xLow, xHigh, yLow, yHigh, bars);
    if (const double* v = Real(p, kOptVmax); v && IsValidValue(*v)) yHigh = *v;
    if (const double* v = Real(p, kOptVmin); v && IsValidValue(*v)) yLow = *v;
    if (const double* v = Real(p, kOptHmax); v && IsValidValue(*v)) xHigh = *v;
    if (const double* v = Real(p, kOptHmin); v && IsValidValue(*v)) xLow = *v;

    GraphRecorder& r = StartGraphPage(p, kOptWidth, kOptHeight, kOptWindow, kOptHeader, kOptFooter,
                                      p.ParameterGiven(3) ? p.ParameterInteger(3) : 0,
                                      p.ParameterGiven(2) ? p.ParameterInteger(2) : 0);

    const int key = static_cast<int>(p.OptionInteger(kOptKey));
    const int kind = !p.Switch(kOptKsample) ? 4 : style == kSymbols ? 3 : style == kLines || style == kSpikes || style == kSteps ? 2 : 1;
    const double* kh = Real(p, kOptKheight);
    const double* kw = Real(p, kOptKwidth);
    auto emitKey = [&] {
        EmitKey(r, labels, block.styles, block.colour, key, 0, kind, kind, kh ? *kh : 0, kw ? *kw : 0, p.Switch(kOptKbox));
    };
    EmitHeaderTexts(r, Text(p, kOptHeader), Text(p, kOptSubheader), Text(p, kOptFooter));
    if (key == kKeyNone || key >= kKeyAbove) emitKey();
    const int vside = static_cast<int>(p.OptionInteger(kOptVscale));
    const int hside = static_cast<int>(p.OptionInteger(kOptHscale));
    EmitAxisTitles(r, Text(p, kOptHlabel), Text(p, kOptVlabel), nullptr, vside);
    const int extend = static_cast<int>(p.OptionInteger(kOptExtend));
    const int vTickStyle = extend == kHorizontal || extend == kBoth ? 3 : 1;
    const int hTickStyle = extend == kVertical || extend == kBoth ? 3 : 1;
    AxisScale vscale, hscale;
    const double* vlog = Real(p, kOptVlog);
    const double* hlog = Real(p, kOptHlog);
    vscale.logBase = vlog && *vlog > 1 ? *vlog : 1;
    hscale.logBase = hlog && *hlog > 1 ? *hlog : 1;
    EmitAxisEndLabels(r, yLow, yHigh, vscale, 3, std::max<std::int64_t>(3, p.OptionInteger(kOptVticks)), false, vside,
                      vTickStyle, 0, nullptr);
    EmitAxisEndLabels(r, xLow, xHigh, hscale, 3, std::max<std::int64_t>(3, p.OptionInteger(kOptHticks)), true, hside,
                      hTickStyle, 0, nullptr);
    AxisMapInit(block.xMap, bars ? 0.05 : 0, bars ? 0.95 : 1, xLow, xHigh, hscale.logBase > 1 ? 1 : 0);
    AxisMapInit(block.map, 0, 1, yLow, yHigh, vscale.logBase > 1 ? 1 : 0);
    GraphMainBlock = {true, true, block.map, block.xMap, first, last};
    const int axis = static_cast<int>(p.OptionInteger(kOptAxis));
    EmitTickAxis(r, hscale, hside, bars ? 2 : 1, hTickStyle, axis == kVertical || axis == kBoth ? 1 : 0, &block.xMap, nullptr);
    EmitTickAxis(r, vscale, vside, 0, vTickStyle, axis == kHorizontal || axis == kBoth ? 1 : 0, &block.map, nullptr);
    r.EmitByte(kOpApplyWindow);
    if (hshade) EmitShadeBands(r, true, hshade, hshadeRows, block.xMap);
    if (vshade) EmitShadeBands(r, false, vshade, vshadeRows, block.map);
    if (hgrid) EmitReferenceLines(r, true, hgrid, hgridCount, block.xMap);
    if (vgrid) EmitReferenceLines(r, false, vgrid, vgridCount, block.map);
    for (std::int64_t i = 0; lines && i < lineRows; ++i) EmitClippedLine(r, lines[i], lines[lineRows + i], block.xMap, block.map);
    r.EmitByte(kOpFrame);
    r.EmitShort(p.Switch(kOptBox) ? static_cast<int>(p.OptionInteger(kOptFrame)) : 2);
    EmitScatterBlock(r, block);
    if (key >= kKeyUpLeft && key <= kKeyLoRight) emitKey();
    EndGraphInstruction();
}

}  // namespace

std::span<const InstructionRecord> ScatterInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SCATTER", kScatterOptions, "SCATTER(options) pairs\n# xseries yseries start end style label",
                              InstrScatter),
    };
    return kRecords;
}
