// PRINT: series side by side, one line per entry, each line led by the entry's label.
//
// Every series gets a display format fitted to its values; all columns share one width
// (15 or the WIDTH option, widened when a format needs more), each value centred in it.
// Columns come in blocks as many as fit the output width; each block repeats the header
// and the entry lines.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_12xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "eval/evaluator.h"
#include "instructions/registration.h"
#include "instructions/series_io_instructions.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/optiongroups.h"
#include "language/params.h"
#include "language/view.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"

namespace {

const char kPrintUsage[] = "PRINT(options) start end series ...";

// The width of PRINT's lines, the session's.
struct PrintWidth {
    // Also the upper limit that SetOutputWidthSetting accepts, so a session starts at its widest
    // setting.
    int columns = 135;
};
int& OutputWidth() {
    return TheSession().stores.Get<PrintWidth>().columns;
}

constexpr OptionDescriptor kPrintOwnOptions[] = {
    {"DATES", OptionKind::Switch, 0, nullptr, 1},
    {"NUMBER", OptionKind::Integer, 0, nullptr, kNotGiven},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
    {"WIDTH", OptionKind::Integer, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
};
// The option indexes below are taken from this joined table, which is also the one registered for
// PRINT; taking them from kPrintOwnOptions would miss the sample options.
constexpr auto kPrintOptions = JoinOptions(kPrintOwnOptions, kSmplGroup);
constexpr SampleSlots kPrintSample = SampleOptionSlots(kPrintOptions);
constexpr auto kOptDates = OptionIndex(kPrintOptions, "DATES");
constexpr auto kOptNumber = OptionIndex(kPrintOptions, "NUMBER");
constexpr auto kOptPicture = OptionIndex(kPrintOptions, "PICTURE");
constexpr auto kOptWidth = OptionIndex(kPrintOptions, "WIDTH");
constexpr auto kOptWindow = OptionIndex(kPrintOptions, "WINDOW");

// What one series needs for printing: its defined range, its display format, and the blanks that
// centre its values in the shared width.
struct Column {
    SERIES* series = nullptr;
    Entry first = kEmpty;
    Entry last = kEmpty;
    bool hasData = false;
    // The initializer zeroes the rest of the array, so a copy of at most 39 characters into it
    // stays terminated.
    char format[40] = "%15lg";
    char name[17] = {};
    int left = 0;
    int right = 0;
};

// The series of parameters 3 on (see InstructionView::SeriesListParameters); with none,
// every series of the workspace.
std::vector<SERIES*> ListedSeries(const InstructionView& p) {
    bool any = false;
    for (int i = 3; i <= p.ParameterCount(); ++i) any = any || p.ParameterType(i) != 0;
    // The whole workspace is taken only when there is no third parameter at all; parameters that
    // are present but have type 0 still go to SeriesListParameters.
    if (!any && p.ParameterCount() < 3) {
        std::vector<SERIES*> out;
        SERIES** list = nullptr;
        const std::int64_t n = ResolveSeriesList(0, nullptr, list);
        for (std::int64_t i = 0; i < n; ++i)
            if (list[i]) out.push_back(list[i]);
        return out;
    }
    return p.SeriesListParameters(3, "Printing");
}

// The field width written in a format: the digits right after "%" (and its flags); -1
// when it has none.
int FormatFieldWidth(const char* format) {
    // Only the first "%" is looked at: "%-12.3lf" gives 12, because atoi stops at the point, and
    // "%lg" gives -1.
    const char* p = std::strchr(format, '%');
    if (!p) return -1;
    ++p;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#' || *p == '^') ++p;
    if (!lexical::IsDigit(static_cast<unsigned char>(*p))) return -1;
    return std::atoi(p);
}

double ValueAt(const Column& c, Entry e) {
    // Entries outside the defined range are answered without touching the storage, so a series
    // shorter than the printed range shows NA there.
    if (!c.hasData || e < c.first || e > c.last) return MissingValue;
    const double* v = c.series->Storage().at(e);
    return v ? *v : MissingValue;
}

void InstrPrint() {
    const InstructionView p;
    const bool numbered = p.OptionGiven(kOptNumber) && p.OptionInteger(kOptNumber) != kNotGiven;
    const std::int64_t numberBase = numbered ? p.OptionInteger(kOptNumber) : 0;
    const CalendarInfo calendar = TheWorkspace().calendar;
    // NUMBER overrides DATES: numbered lines never carry dates, even though DATES is on by
    // default.
    const bool dated = !numbered && p.Switch(kOptDates) && (calendar.type > kCalIrregular || calendar.panelKind != kPanelNone);

    auto label = [&](Entry e, char* buffer, std::size_t capacity) -> const char* {
        if (numbered) {
            // The base belongs to entry 1, so NUMBER=10 labels entry 3 as 12.
            BufPrintf(buffer, capacity, "%ld", static_cast<std::int64_t>(numberBase + e - 1));
            return buffer;
        }
        // Leading blanks are skipped because the caller right-aligns the label itself. The result
        // may point into the caller's buffer, which must outlive its use.
        const char* text = FormatEntryDate(e, calendar, buffer, capacity, dated ? 1 : 0);
        while (*text == ' ') ++text;
        return text;
    };
    int labelWidth = 7;
    if (dated) {
        char buffer[kDateLabelBytes];
        // The label of entry 999 serves as the measure for all dates: 7 characters give a width of
        // 8, and the width is never below 6.
        labelWidth = std::max<int>(6, static_cast<int>(std::strlen(label(999, buffer, sizeof buffer))) + 1);
    }

    // The picture, when it is a valid one.
    char picture[64] = {};
    bool pictureValid = false;
    if (p.OptionGiven(kOptPicture) && p.OptionText(kOptPicture)) {
        const char* text = p.OptionText(kOptPicture);
        std::strncpy(picture, text, sizeof picture - 1);
        char probe[64];
        // The check runs on a copy, so the picture as typed remains for the error message and for
        // PictureToFormat below.
        std::memcpy(probe, picture, sizeof probe);
        pictureValid = PictureToNumberFormat(probe);
        if (!pictureValid) RaiseErrorHere(Msg::NotValidPicture, picture);
    }

    Entry start = p.EntryParameter(1);
    Entry end = p.EntryParameter(2);
    // The sample fills only the ends the user left out: with a sample of 1 to 100, a given start
    // of 5 and no end prints 5 to 100.
    if (TheWorkspace().sampleInForce.load()) {
        if (start == kNotGiven) start = TheWorkspace().sample.start;
        if (end == kNotGiven) end = TheWorkspace().sample.end;
    }

    std::vector<SERIES*> series = ListedSeries(p);
    std::vector<Column> columns(series.size());
    const std::int64_t minWidth = p.OptionGiven(kOptWidth) ? p.OptionInteger(kOptWidth) : 0;
    // A WIDTH of zero or less counts as not given and leaves 15; anything above 120 is cut to 120.
    const int W = minWidth > 0 ? static_cast<int>(std::min<std::int64_t>(minWidth, 120)) : 15;
    // K is the width all columns end up sharing. It starts at W and only grows while the formats
    // are chosen.
    int K = W;
    Entry dataFirst = kNotGiven, dataLast = kNotGiven;
    for (std::size_t i = 0; i < series.size(); ++i) {
        Column& c = columns[i];
        c.series = series[i];
        c.series->LabelText(c.name, sizeof c.name);
        SeriesDefinedRange(c.series, c.first, c.last);
        c.hasData = c.first != kNotGiven && c.first != kEmpty;
        if (c.hasData) {
            NumberFormatState state(K);
            // The format is fitted to the whole defined range, not just the entries to be printed,
            // so values outside start to end can influence it.
            for (Entry e = c.first; e <= c.last; ++e) {
                const double* v = c.series->Storage().at(e);
                if (v) state.Add(*v);
            }
            std::strncpy(c.format, state.MakeFormat(), sizeof c.format - 1);
            // The union of the defined ranges is collected here, as the default for ends that
            // neither the parameters nor the sample supply.
            if (dataFirst == kNotGiven || c.first < dataFirst) dataFirst = c.first;
            if (dataLast == kNotGiven || c.last > dataLast) dataLast = c.last;
        } else {
            BufPrintf(c.format, sizeof c.format, "%%%dlg", W);
        }
        if (pictureValid) PictureToFormat(c.format, picture);
        const int L = FormatFieldWidth(c.format);
        // A format wider than W widens every column, with one place to spare: L = 18 with W = 15
        // makes K 19. A format without a width gives -1 and changes nothing.
        if (L > W) K = std::max(K, L + 1);
    }
    // The padding needs a second pass, since K is final only after the last series. With K = 19
    // and L = 12, left is 4 and right is 3, which again add up to 19.
    for (Column& c : columns) {
        const int L = FormatFieldWidth(c.format);
        c.left = std::max(0, (K - L + 1) / 2);
        c.right = std::max(0, (K - L) / 2);
    }
    // When no series has data these stay kNotGiven, and the table is printed with its header only.
    if (start == kNotGiven) start = dataFirst;
    if (end == kNotGiven) end = dataLast;

    EntryRange range;
    range.start = start;
    range.end = end;
    // The mask is built only for a real range; otherwise it stays empty and no entry lines follow.
    if (start != kNotGiven && end != kNotGiven && end >= start) {
        ExpressionCode* code = nullptr;
        if (p.OptionGiven(kPrintSample.smpl) && p.OptionCode(kPrintSample.smpl)) {
            code = p.OptionCode(kPrintSample.smpl);
            code->kind = kCodeOwnTempLevel;
        }
        CleanupEntry context(EntryErrorContext, &CurrentEntry);
        if (!BuildSmplMask(range, code)) AbandonInstruction();
    }
    // An entry is dropped only when the mask covers it and holds zero there; without a mask
    // everything is kept.
    auto kept = [&](Entry e) {
        return range.mask.empty() || !range.mask.contains(e) || range.mask[e] != 0;
    };

    // A report window shows the table as one block; without windows it is printed so.
    const bool oneBlock = p.OptionGiven(kOptWindow) && p.OptionText(kOptWindow);
    std::size_t perBlock = columns.size();
    // With labelWidth 8, an output width of 135 gives 127 / 17 = 7 columns a block, and 80 gives
    // 72 / 17 = 4.
    if (!oneBlock) perBlock = static_cast<std::size_t>(std::clamp((OutputWidth() - labelWidth) / 17, 1, 7));
    if (perBlock == 0) perBlock = 1;

    const bool anyEntries = start != kNotGiven && end != kNotGiven && end >= start;
    std::size_t from = 0;
    // The test comes last, so the header appears once even when there are no columns.
    do {
        const std::size_t to = std::min(columns.size(), from + perBlock);
        OutputPrintf("\n\n%^*s%*t", labelWidth, "ENTRY", labelWidth + 2);
        for (std::size_t i = from; i < to; ++i) OutputPrintf("%^*s ", K, columns[i].name);
        OutputPrintf("\n");
        if (anyEntries) {
            for (Entry e = start; e <= end; ++e) {
                if (!kept(e)) continue;
                char buffer[kDateLabelBytes];
                OutputPrintf("%*s ", labelWidth, label(e, buffer, sizeof buffer));
                for (std::size_t i = from; i < to; ++i) {
                    const Column& c = columns[i];
                    const double v = ValueAt(c, e);
                    // The blank comes before each value here but after each name in the header;
                    // both advance K + 1 places a column, which keeps them aligned.
                    OutputPrintf(" ");
                    // The value is printed with its own format between its two paddings, while NA
                    // has no format and is centred over all K places.
                    if (IsValidValue(v)) OutputPrintf("%*T%Y%*T", c.left, c.format, v, c.right);
                    else OutputPrintf("%^*s", K, "NA");
                }
                OutputPrintf("\n");
            }
        }
        from = to;
    } while (from < columns.size());
    OutputPrintf("\n\n");
}

}  // namespace

int OutputWidthSetting() {
    return OutputWidth();
}

void SetOutputWidthSetting(int columns) {
    // Out-of-range requests are moved to the nearest limit rather than refused: 60 becomes 80.
    OutputWidth() = std::clamp(columns, 80, 135);
}

std::span<const InstructionRecord> PrintInstructionRecords() {
    // Static storage is needed because the returned span only refers to the table and is used
    // after the call.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("PRINT", kPrintOptions, kPrintUsage, InstrPrint),
    };
    return kRecords;
}
