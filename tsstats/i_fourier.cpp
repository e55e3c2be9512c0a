// FREQUENCY, FFT, IFT, CMULTIPLY, RTOC and CTOR: the set of complex series, their Fourier
// transforms, the product with a conjugate (a periodogram ordinate from a series and
// itself), and copies between real and complex series.
//
// Complex series are addressed by absolute entry; in spectral use entry 1 is frequency 0
// and entry k frequency 2 pi (k - 1) / N.
#include "tsstats/registration.h"

#include <algorithm>
#include <complex>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/fft.h"

namespace {

using Cx = std::complex<double>;

// The length of every complex series, set by the last FREQUENCY.
Entry FrequencyLength = 0;

const char kFrequencyUsage[] = "FREQUENCY number length";
const char kFftUsage[] = "FFT series start end newseries newstart";
const char kIftUsage[] = "IFT series start end newseries newstart";
const char kCmuUsage[] = "CMULTIPLY series1 series2 start end newseries newstart";
const char kRtoUsage[] = "RTOC start end newstart  (then a card of real and a card of complex series)";
const char kCtoUsage[] = "CTOR start end newstart  (then a card of complex and a card of real series)";

constexpr OptionDescriptor kFftOptions[] = {
    {"WIDTH", OptionKind::Integer, 0, nullptr, 0},
};
constexpr int kOptWidth = OptionIndex(kFftOptions, "WIDTH");

constexpr OptionDescriptor kCmuOptions[] = {
    {"SCALE", OptionKind::Real, 0, nullptr, 0},
};
constexpr int kOptScale = OptionIndex(kCmuOptions, "SCALE");

constexpr OptionDescriptor kRtoOptions[] = {
    {"PAD", OptionKind::Switch, 0, nullptr, 1},
    {"LABEL", OptionKind::Switch, 0, nullptr, 1},
    {"EVEN", OptionKind::Switch, 0, nullptr, 0},
};
constexpr int kOptPad = OptionIndex(kRtoOptions, "PAD");
constexpr int kOptLabel = OptionIndex(kRtoOptions, "LABEL");
constexpr int kOptEven = OptionIndex(kRtoOptions, "EVEN");

constexpr OptionDescriptor kCtoOptions[] = {
    {"PART", OptionKind::Choice, 0, "REAL IMAGINARY ABSOLUTE", 1},
    {"INTERVAL", OptionKind::Integer, 0, nullptr, 0},
};
constexpr int kOptPart = OptionIndex(kCtoOptions, "PART");
constexpr int kOptInterval = OptionIndex(kCtoOptions, "INTERVAL");

// The complex series parameter i names: its number or the series itself; null when none.
ComplexSeries* ComplexParameter(const InstructionView& p, int i) {
    const TypeCode type = p.ParameterType(i);
    if (type == kTypeInteger) return ComplexSeriesByNumber(p.ParameterInteger(i));
    if (type == kTypeSeriesComplex) return p.ParameterObject<ComplexSeries>(i, kKindSeries);
    return nullptr;
}

ComplexSeries* RequiredComplexParameter(const InstructionView& p, int i, const char* word, const char* what) {
    ComplexSeries* s = ComplexParameter(p, i);
    if (!s) RaiseErrorHere(403, word, what);
    return s;
}

// Checks a source range of a complex series and makes its storage cover it.
void CheckComplexRange(ComplexSeries* s, EntryRange& range, const char* purpose) {
    if (range.start == kNotGiven || range.end == kNotGiven || range.start == kEmpty || range.end == kEmpty ||
        range.end < range.start)
        RaiseErrorHere(514, "Empty", s->Name());
    if (range.start < 1) RaiseErrorHere(505, purpose, range.start, range.end, s->Name());
    if (!s->EnsureRange(range.start, range.end)) AbandonInstruction();
}

// Storage over first..last made for writing, the written range widened to include it.
void PrepareComplexTarget(ComplexSeries* s, Entry first, Entry last) {
    if (first < 1) RaiseErrorHere(505, "Writing", first, last, s->Name());
    if (!s->EnsureRange(first, last)) AbandonInstruction();
    if (s->writtenFirst <= 0 || first < s->writtenFirst) s->writtenFirst = first;
    if (last > s->writtenLast) s->writtenLast = last;
}

// The source and target of a complex instruction: sources at parameters 1 .. sources,
// then start, end, newseries (default the first source) and newstart (default start). The
// target covers as many entries as the source range, or the first `width` when that is
// positive and fewer.
struct Operands {
    ComplexSeries* source[2] = {nullptr, nullptr};
    ComplexSeries* target = nullptr;
    Entry start = 0, end = 0, newstart = 0;
    Entry Count() const { return end - start + 1; }
    Cx Source(int k, Entry i) const { return source[k]->Storage()[start + i]; }
    Cx& Target(Entry i) const { return target->Storage()[newstart + i]; }
};

Operands PrepareOperands(const InstructionView& p, int sources, const char* word, Entry width = 0) {
    Operands op;
    for (int k = 0; k < sources; ++k) op.source[k] = RequiredComplexParameter(p, k + 1, word, "series");
    EntryRange range;
    p.RangeParameters(sources + 1, range);
    for (int k = 0; k < sources; ++k)
        if (!ApplyComplexRangeDefaults(range, op.source[k])) AbandonInstruction();
    for (int k = 0; k < sources; ++k) CheckComplexRange(op.source[k], range, "Using");
    op.start = range.start;
    op.end = range.end;
    op.target = p.ParameterGiven(sources + 3) ? RequiredComplexParameter(p, sources + 3, word, "newseries") : op.source[0];
    op.newstart = p.ParameterGiven(sources + 4) ? p.EntryParameter(sources + 4) : op.start;
    const Entry written = width > 0 ? std::min(width, op.Count()) : op.Count();
    PrepareComplexTarget(op.target, op.newstart, op.newstart + written - 1);
    return op;
}

void InstrFrequency() {
    const InstructionView p;
    const std::int64_t number = p.ParameterGiven(1) ? p.ParameterInteger(1) : 0;
    const std::int64_t length = p.ParameterGiven(2) ? p.ParameterInteger(2) : 0;
    if (number < 0) RaiseErrorHere(1502, "number", static_cast<long>(number), ">=0");
    if (length < 1) RaiseErrorHere(1502, "length", static_cast<long>(length), ">0");
    ResetComplexSeriesTable();
    FrequencyLength = 0;
    if (number > 0 && CreateSeries(number, kElementComplex) < 0) AbandonInstruction();
    for (Entry k = 1; k <= number; ++k) {
        ComplexSeries* s = ComplexSeriesByNumber(k);
        if (!s->EnsureRange(1, length)) AbandonInstruction();
        s->Clear();
    }
    FrequencyLength = length;
}

// X_k = sum x_p exp(-2 pi i p k / N) forward; x_p = (1/N) sum X_k exp(+2 pi i p k / N)
// inverse. WIDTH > 0 writes only the first WIDTH ordinates, by direct sums; a width above
// N is held to N, since the target covers N entries.
void Transform(bool inverse, const char* word) {
    const InstructionView p;
    const Entry wanted = p.OptionInteger(kOptWidth);
    Operands op = PrepareOperands(p, 1, word, wanted);
    const Entry n = op.Count();
    std::vector<Cx> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    for (Entry i = 0; i < n; ++i) x[static_cast<size_t>(i)] = inverse ? std::conj(op.Source(0, i)) / static_cast<double>(n) : op.Source(0, i);
    Entry count = n;
    if (wanted > 0) {
        count = std::min(wanted, n);
        std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        for (Entry i = 0; i < n; ++i) {
            re[static_cast<size_t>(i)] = x[static_cast<size_t>(i)].real();
            im[static_cast<size_t>(i)] = x[static_cast<size_t>(i)].imag();
        }
        DirectDFT(re.data(), im.data(), reinterpret_cast<double*>(y.data()), n, count);
    } else {
        FftPlan(n).Transform(x.data(), y.data());
    }
    for (Entry i = 0; i < count; ++i) op.Target(i) = inverse ? std::conj(y[static_cast<size_t>(i)]) : y[static_cast<size_t>(i)];
}

void InstrFft() { Transform(false, "FFT"); }
void InstrIft() { Transform(true, "IFT"); }

// z1 conj(z2) SCALE, entry by entry.
void InstrCmu() {
    const InstructionView p;
    const double* scale = p.OptionReal(kOptScale);
    const double s = scale ? *scale : 1.0;
    Operands op = PrepareOperands(p, 2, "CMULTIPLY");
    for (Entry i = 0; i < op.Count(); ++i) op.Target(i) = op.Source(0, i) * std::conj(op.Source(1, i)) * s;
}

// The real series listed on the next supplementary card; new names become series when
// they are to be written.
std::vector<SERIES*> RealSeriesCard(bool toWrite) {
    int count = 0;
    auto** objects = reinterpret_cast<SERIES**>(
        ReadSupplementaryCardArray(toWrite ? kTypeSeriesToWrite : kTypeSeriesReal, 0, &count, true));
    return std::vector<SERIES*>(objects, objects + (count > 0 ? count : 0));
}

// The complex series listed by number on the next supplementary card.
std::vector<ComplexSeries*> ComplexSeriesCard() {
    int count = 0;
    const auto* numbers = static_cast<const std::int64_t*>(ReadSupplementaryCard(kTypeInteger, 0, &count, true));
    std::vector<ComplexSeries*> series;
    for (int k = 0; k < count; ++k) series.push_back(ComplexSeriesByNumber(numbers[k]));
    return series;
}

void InstrRto() {
    const InstructionView p;
    EntryRange given;
    p.RangeParameters(1, given);
    const Entry newstartGiven = p.ParameterGiven(3) ? p.EntryParameter(3) : kNotGiven;
    const auto reals = RealSeriesCard(false);
    const auto complexes = ComplexSeriesCard();
    if (reals.size() != complexes.size() || reals.empty()) RaiseErrorHere(403, "RTOC", "a complex series for each real series");
    const Entry L = FrequencyLength;
    Entry lastCount = 0;
    for (size_t k = 0; k < reals.size(); ++k) {
        SERIES* real = reals[k];
        ComplexSeries* cx = complexes[k];
        EntryRange range;
        range.start = given.start;
        range.end = given.end;
        if (!ApplyRangeDefaults(range) || !TrimRangeToSeries(range, real, 0)) AbandonInstruction();
        if (range.end < range.start) RaiseErrorHere(514, "Empty", real->Name());
        if (!SeriesEnsureRange(real, range, "Using")) AbandonInstruction();
        if ((p.Switch(kOptPad) || p.Switch(kOptEven)) && L > 0) {
            if (!cx->EnsureRange(1, L)) AbandonInstruction();
            cx->Clear();
            PrepareComplexTarget(cx, 1, L);
        }
        const Entry newstart = newstartGiven == kNotGiven ? range.start : newstartGiven;
        const Entry n = range.end - range.start + 1;
        PrepareComplexTarget(cx, newstart, newstart + n - 1);
        for (Entry i = 0; i < n; ++i) {
            const double* v = SeriesEntryAddress(real, range.start + i);
            cx->Storage()[newstart + i] = v && IsValidValue(*v) ? Cx(*v, 0.0) : Cx(0.0, 0.0);
        }
        // Symmetric about entry 1, taken circularly.
        if (p.Switch(kOptEven) && L > 0)
            for (Entry e = 2; e <= (L + 1) / 2; ++e) cx->Storage()[L + 2 - e] = cx->Storage()[e];
        if (p.Switch(kOptLabel)) cx->SetName(real->Name());
        lastCount = n;
    }
    SetScalarVariable("%NOBS", static_cast<std::int64_t>(lastCount));
}

void InstrCto() {
    const InstructionView p;
    EntryRange given;
    p.RangeParameters(1, given);
    const Entry newstartGiven = p.ParameterGiven(3) ? p.EntryParameter(3) : kNotGiven;
    const Entry step = std::max<Entry>(1, p.OptionInteger(kOptInterval));
    const std::int64_t part = p.OptionInteger(kOptPart);
    const auto complexes = ComplexSeriesCard();
    const auto reals = RealSeriesCard(true);
    if (reals.size() != complexes.size() || reals.empty()) RaiseErrorHere(403, "CTOR", "a real series for each complex series");
    for (size_t k = 0; k < reals.size(); ++k) {
        ComplexSeries* cx = complexes[k];
        SERIES* real = reals[k];
        EntryRange range;
        range.start = given.start;
        range.end = given.end;
        if (!ApplyComplexRangeDefaults(range, cx)) AbandonInstruction();
        CheckComplexRange(cx, range, "Using");
        const Entry newstart = newstartGiven == kNotGiven ? range.start : newstartGiven;
        const Entry count = (range.end - range.start) / step + 1;
        EntryRange target;
        target.start = newstart;
        target.end = newstart + count - 1;
        const EntryArray<double> out = PrepareSeriesForWriting(real, target);
        if (out.empty()) AbandonInstruction();
        for (Entry j = 0; j < count; ++j) {
            const Cx z = cx->Storage()[range.start + j * step];
            out[newstart + j] = part == 2 ? z.imag() : part == 3 ? std::abs(z) : z.real();
        }
    }
}

}  // namespace

std::span<const InstructionRecord> FourierInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("FREQUENCY", kFrequencyUsage, InstrFrequency),
        MakeInstructionRecord("FFT", kFftOptions, kFftUsage, InstrFft),
        MakeInstructionRecord("IFT", kFftOptions, kIftUsage, InstrIft),
        MakeInstructionRecord("CMULTIPLY", kCmuOptions, kCmuUsage, InstrCmu),
        MakeInstructionRecord("RTOC", kRtoOptions, kRtoUsage, InstrRto),
        MakeInstructionRecord("CTOR", kCtoOptions, kCtoUsage, InstrCto),
    };
    return kRecords;
}
