// CPRINT: complex series side by side, one line per entry, each value printed as
// (real,imaginary) in a format fitted to the series' largest modulus.
//
//   CPRINT(options) start end series ...   (every complex series when none is listed)
//
// Rows are labelled by entry, by frequency 2 pi (entry - 1) / J or by period J / (entry - 1)
// (LC), J being LENGTH or the number of entries shown. Columns come in blocks as many as
// fit the output width.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/datelabels.h"
#include "core/errors.h"
#include "core/messages_5xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "instructions/registration.h"
#include "instructions/series_io_instructions.h"
#include "language/instable.h"
#include "language/view.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"

namespace {

constexpr OptionDescriptor kCprintOptions[] = {
    {"LC", OptionKind::Choice, 0, "PERIODS ENTRIES FREQUENCIES", 2},
    {"LENGTH", OptionKind::Integer, 0, nullptr, 0},
    {"NUMBER", OptionKind::Integer, 0, nullptr, kNotGiven},
    {"INTERVAL", OptionKind::Integer, 0, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kOptLabels = OptionIndex(kCprintOptions, "LC");
constexpr auto kOptLength = OptionIndex(kCprintOptions, "LENGTH");
constexpr auto kOptNumber = OptionIndex(kCprintOptions, "NUMBER");
constexpr auto kOptInterval = OptionIndex(kCprintOptions, "INTERVAL");
constexpr auto kOptPicture = OptionIndex(kCprintOptions, "PICTURE");

constexpr int kLabelPeriods = 1;
constexpr int kLabelFrequencies = 3;

struct Column {
    ComplexSeries* series = nullptr;
    char format[40] = {};
    int width = 25;
};

// The series of parameters 3 on, by number or as series; every complex series when none.
std::vector<ComplexSeries*> ListedComplexSeries(const InstructionView& p) {
    std::vector<ComplexSeries*> list;
    for (int i = 3; i <= p.ParameterCount(); ++i) {
        if (!p.ParameterGiven(i)) continue;
        if (p.ParameterType(i) == kTypeSeriesComplex)
            list.push_back(p.ParameterObject<ComplexSeries>(i));
        else
            list.push_back(ComplexSeriesByNumber(p.ParameterInteger(i)));
    }
    if (list.empty())
        for (Entry k = 1; k <= ComplexSeriesCount(); ++k) list.push_back(ComplexSeriesByNumber(k));
    return list;
}

// The series' written range, which must hold entries.
void CheckWritten(const ComplexSeries* s) {
    if (s->writtenFirst <= 0 || s->writtenLast < s->writtenFirst) RaiseErrorHere(Msg::RangeFor, "Empty", s->Name());
}

// "(re,im)" in a format for plus and minus the largest modulus, each part 11 wide; a
// picture gives each part its width instead.
void FitFormat(Column& c, const char* picture) {
    const ComplexSeries* s = c.series;
    double largest = 0.0;
    for (Entry e = s->writtenFirst; e <= s->writtenLast; ++e)
        if (const std::complex<double>* z = s->Storage().at(e); z && IsValidValue(std::abs(*z)))
            largest = std::max(largest, std::abs(*z));
    CommonNumberFormatOf(11, c.format, 2, largest, -largest);
    if (picture && *picture && PictureToFormat(c.format, picture)) {
        const int w = std::atoi(c.format + 1);
        if (2 * w + 3 >= 15) c.width = 2 * w + 3;
    }
    // The size letter before the conversion marks a complex value.
    const std::size_t n = std::strlen(c.format);
    if (n >= 2 && c.format[n - 2] == 'l') {
        c.format[n - 2] = 'Z';
    } else if (n >= 1 && n + 1 < sizeof c.format) {
        c.format[n] = c.format[n - 1];
        c.format[n - 1] = 'Z';
        c.format[n + 1] = '\0';
    }
}

void PrintRowLabel(int labels, Entry e, Entry first, Entry J, const InstructionView& p) {
    if (labels == kLabelFrequencies) {
        OutputPrintf("%11.6lf%14t", static_cast<double>(e - 1) * 2.0 * 3.14159265358979323846 / static_cast<double>(J));
    } else if (labels == kLabelPeriods) {
        if (e == 1)
            OutputPrintf("  Infinite%14t");
        else
            OutputPrintf("%11.4lf%14t", static_cast<double>(J) / static_cast<double>(e - 1));
    } else {
        const std::int64_t number = p.OptionInteger(kOptNumber);
        OutputPrintf("%11d%14t", static_cast<long>(number != kNotGiven ? e + number - first : e));
    }
}

void InstrCprint() {
    const InstructionView p;
    std::vector<Column> columns;
    for (ComplexSeries* s : ListedComplexSeries(p)) {
        CheckWritten(s);
        Column c;
        c.series = s;
        FitFormat(c, p.OptionGiven(kOptPicture) ? p.OptionText(kOptPicture) : nullptr);
        columns.push_back(c);
    }
    const Entry givenStart = p.EntryParameter(1), givenEnd = p.EntryParameter(2);
    if (givenStart != kNotGiven && givenStart < 1)
        RaiseRangeBeforeFirstEntry("Using", givenStart, givenEnd == kNotGiven ? givenStart : givenEnd, "CPRINT");
    const Entry step = std::max<std::int64_t>(1, p.OptionInteger(kOptInterval));
    const int labels = static_cast<int>(p.OptionInteger(kOptLabels));
    // At least one column a block, however narrow the output.
    const std::size_t perBlock = static_cast<std::size_t>(std::clamp((OutputWidthSetting() - 14) / 26, 1, 5));
    for (std::size_t from = 0; from < columns.size(); from += perBlock) {
        const std::size_t to = std::min(columns.size(), from + perBlock);
        Entry first = givenStart, last = givenEnd;
        if (first == kNotGiven) {
            first = columns[from].series->writtenFirst;
            for (std::size_t i = from; i < to; ++i) first = std::min(first, columns[i].series->writtenFirst);
        }
        if (last == kNotGiven) {
            last = columns[from].series->writtenLast;
            for (std::size_t i = from; i < to; ++i) last = std::max(last, columns[i].series->writtenLast);
        }
        const Entry J = p.OptionInteger(kOptLength) > 0 ? p.OptionInteger(kOptLength) : last - first + 1;
        OutputPrintf("\n\n   ENTRY%14t");
        for (std::size_t i = from; i < to; ++i) OutputPrintf("%^*s ", columns[i].width, columns[i].series->Name());
        OutputPrintf("\n");
        for (Entry e = first; e <= last; e += step) {
            PrintRowLabel(labels, e, first, J, p);
            for (std::size_t i = from; i < to; ++i) {
                const Column& c = columns[i];
                const ComplexSeries* s = c.series;
                const std::complex<double>* z =
                    e >= s->writtenFirst && e <= s->writtenLast ? s->Storage().at(e) : nullptr;
                char cell[128] = "NA";
                if (z) BufPrintf(cell, sizeof cell, c.format, z);
                OutputPrintf("%^*s ", c.width, cell);
            }
            OutputPrintf("\n");
        }
    }
    OutputPrintf("\n");
}

}  // namespace

std::span<const InstructionRecord> CprintInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("CPRINT", kCprintOptions, "CPRINT(options) start end series ...", InstrCprint),
    };
    return kRecords;
}
