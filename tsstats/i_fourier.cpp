// The complex series instructions: FREQUENCY (the set of complex series), FFT and IFT,
// element functions (CEXP, CLN, CMVE, CSQRT, CONJUGATE, CSCALE), arithmetic of two series
// (CADD, CSUBTRACT, CMULTIPLY with the conjugate of the second, a periodogram ordinate
// from a series and itself, CDIVIDE), smoothing windows and tapers (WINDOW, TAPER), the
// frequency response of an equation (TRFUNC), running sums, sampling, folding and polar
// form (CACCUMULATE, CSAMPLE, FOLD, POLAR), filling
// and clearing (CUNITS, CZEROS, CCLEAR), and
// copies between real and complex series (RTOC, CTOR).
//
// Complex series are addressed by absolute entry; in spectral use entry 1 is frequency 0
// and entry k frequency 2 pi (k - 1) / N.
#include "tsstats/registration.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <vector>

#include "core/datelabels.h"
#include "core/entryrange.h"
#include "core/equation.h"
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
#include "numeric/machine.h"
#include "core/calendar.h"
#include "core/messages_2xx.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_8xx.h"
#include "core/messages_15xx.h"
#include "core/state.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"

namespace {

using Cx = std::complex<double>;

// The values of every complex series of the set FREQUENCY made (the workspace's), series
// k owning entries (k - 1) L ... k L - 1 (L = TheWorkspace().frequencyLength); %Z shows
// them as an L x number array, column k being series k.
struct ComplexValues {
    std::vector<Cx> block;
};
std::vector<Cx>& ComplexBlock() {
    return TheWorkspace().stores.Get<ComplexValues>().block;
}

const char kFrequencyUsage[] = "FREQUENCY number length";
const char kFftUsage[] = "FFT series start end newseries newstart";
const char kIftUsage[] = "IFT series start end newseries newstart";
const char kCmuUsage[] = "CMULTIPLY series1 series2 start end newseries newstart";
const char kCexUsage[] = "CEXP series start end newseries newstart";
const char kClnUsage[] = "CLN series start end newseries newstart";
const char kCmvUsage[] = "CMVE series start end newseries newstart";
const char kCsqUsage[] = "CSQRT series start end newseries newstart";
const char kConUsage[] = "CONJUGATE series start end newseries newstart";
const char kCscUsage[] = "CSCALE series start end newseries newstart";
const char kCadUsage[] = "CADD series1 series2 start end newseries newstart";
const char kCsuUsage[] = "CSUBTRACT series1 series2 start end newseries newstart";
const char kCdiUsage[] = "CDIVIDE series1 series2 start end newseries newstart";
const char kCunUsage[] = "CUNITS newseries start end";
const char kCzeUsage[] = "CZEROS newseries start end";
const char kCclUsage[] = "CCLEAR list of complex series";
const char kWinUsage[] = "WINDOW series start end newseries newstart";
const char kTaperUsage[] = "TAPER series start end newseries newstart";
const char kTrfuncUsage[] = "TRFUNC(EQUATION=equation) newseries start end";
const char kCacUsage[] = "CACCUMULATE series start end newseries newstart";
const char kCsaUsage[] = "CSAMPLE series start end newseries newstart";
const char kFolUsage[] = "FOLD series start end newseries newstart";
const char kPolUsage[] = "POLAR series start end modseries phaseseries newstart";
const char kRtoUsage[] = "RTOC start end newstart  (then a card of real and a card of complex series)";
const char kCmaUsage[] = "CMASK newseries start end period width centre";
const char kCxtUsage[] = "CXTREMUM(options) series start end";
const char kCtoUsage[] = "CTOR start end newstart  (then a card of complex and a card of real series)";

constexpr OptionDescriptor kFftOptions[] = {
    {"WIDTH", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kOptWidth = OptionIndex(kFftOptions, "WIDTH");

// CSCALE and CMULTIPLY.
constexpr OptionDescriptor kCmuOptions[] = {
    {"SCALE", OptionKind::Real, 0, nullptr, 0},
};
constexpr auto kOptScale = OptionIndex(kCmuOptions, "SCALE");

constexpr OptionDescriptor kWinOptions[] = {
    {"WIDTH", OptionKind::Integer, 0, nullptr, 0},
    {"TYPE", OptionKind::Choice, 0, "FLAT TENT QUADRATIC TRIANGULAR", 1},
    {"MASK", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kOptWinWidth = OptionIndex(kWinOptions, "WIDTH");
constexpr auto kOptWinType = OptionIndex(kWinOptions, "TYPE");
constexpr auto kOptMask = OptionIndex(kWinOptions, "MASK");

constexpr OptionDescriptor kTaperOptions[] = {
    {"FRACTION", OptionKind::Real, 0, nullptr, 0},
    {"AFFECT", OptionKind::Integer, 0, nullptr, 0},
    {"TYPE", OptionKind::Choice, 0, "TRAPEZOID COSINE", 1},
};
constexpr auto kOptFraction = OptionIndex(kTaperOptions, "FRACTION");
constexpr auto kOptAffect = OptionIndex(kTaperOptions, "AFFECT");
constexpr auto kOptTaperType = OptionIndex(kTaperOptions, "TYPE");

constexpr OptionDescriptor kTrfuncOptions[] = {
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
};
constexpr auto kOptEquation = OptionIndex(kTrfuncOptions, "EQUATION");

constexpr OptionDescriptor kCacOptions[] = {
    {"STANDARDIZE", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptStandardize = OptionIndex(kCacOptions, "STANDARDIZE");

// CSAMPLE's INTERVAL and FOLD's FACTOR.
constexpr OptionDescriptor kCsaOptions[] = {
    {"INTERVAL", OptionKind::Integer, 0, nullptr, 0},
};
constexpr OptionDescriptor kFolOptions[] = {
    {"FACTOR", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kOptSampleInterval = OptionIndex(kCsaOptions, "INTERVAL");
constexpr auto kOptFactor = OptionIndex(kFolOptions, "FACTOR");

constexpr OptionDescriptor kPolOptions[] = {
    {"PERIODS", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptPeriods = OptionIndex(kPolOptions, "PERIODS");

constexpr OptionDescriptor kCxtOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"PART", OptionKind::Choice, 0, "REAL IMAGINARY ABSOLUTE", 1},
};
constexpr auto kOptCxtPrint = OptionIndex(kCxtOptions, "PRINT");
constexpr auto kOptCxtPart = OptionIndex(kCxtOptions, "PART");

constexpr OptionDescriptor kRtoOptions[] = {
    {"PAD", OptionKind::Switch, 0, nullptr, 1},
    {"LABEL", OptionKind::Switch, 0, nullptr, 1},
    {"EVEN", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptPad = OptionIndex(kRtoOptions, "PAD");
constexpr auto kOptLabel = OptionIndex(kRtoOptions, "LABEL");
constexpr auto kOptEven = OptionIndex(kRtoOptions, "EVEN");

constexpr OptionDescriptor kCtoOptions[] = {
    {"PART", OptionKind::Choice, 0, "REAL IMAGINARY ABSOLUTE", 1},
    {"INTERVAL", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kOptPart = OptionIndex(kCtoOptions, "PART");
constexpr auto kOptInterval = OptionIndex(kCtoOptions, "INTERVAL");

// The complex series parameter i names: its number or the series itself; null when none.
ComplexSeries* ComplexParameter(const InstructionView& p, int i) {
    const TypeCode type = p.ParameterType(i);
    if (type == kTypeInteger) return ComplexSeriesByNumber(p.ParameterInteger(i));
    if (type == kTypeSeriesComplex) return p.ParameterObject<ComplexSeries>(i);
    return nullptr;
}

ComplexSeries* RequiredComplexParameter(const InstructionView& p, int i, const char* word, const char* what) {
    ComplexSeries* s = ComplexParameter(p, i);
    if (!s) RaiseErrorHere(Msg::RequiresParameter, word, what);
    return s;
}

// Checks a source range of a complex series and makes its storage cover it.
void CheckComplexRange(ComplexSeries* s, EntryRange& range, const char* purpose) {
    if (range.start == kNotGiven || range.end == kNotGiven || range.start == kEmpty || range.end == kEmpty ||
        range.end < range.start)
        RaiseErrorHere(Msg::RangeFor, "Empty", s->Name());
    if (range.start < 1) RaiseRangeBeforeFirstEntry(purpose, range.start, range.end, s->Name());
    if (!s->EnsureRange(range.start, range.end)) AbandonInstruction();
}

// Storage over first..last made for writing, the written range widened to include it.
void PrepareComplexTarget(ComplexSeries* s, Entry first, Entry last) {
    if (first < 1) RaiseRangeBeforeFirstEntry("Writing", first, last, s->Name());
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

// Ends not given taken from what a series holds; false after a returned error.
using RangeDefaults = bool (*)(EntryRange& range, const ComplexSeries* series);

Operands PrepareOperands(const InstructionView& p, int sources, const char* word, Entry width = 0,
                         RangeDefaults defaults = ApplyComplexRangeDefaults) {
    Operands op;
    for (int k = 0; k < sources; ++k) op.source[k] = RequiredComplexParameter(p, k + 1, word, "series");
    EntryRange range;
    p.RangeParameters(sources + 1, range);
    for (int k = 0; k < sources; ++k)
        if (!defaults(range, op.source[k])) AbandonInstruction();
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
    if (number < 0) RaiseErrorHere(Msg::IntegerValueNotAllowed, "number", static_cast<long>(number), ">=0");
    if (length < 1) RaiseErrorHere(Msg::IntegerValueNotAllowed, "length", static_cast<long>(length), ">0");
    constexpr std::int64_t kMaxValues = (std::int64_t{1} << 40) / static_cast<std::int64_t>(sizeof(Cx));
    if (number > 0 && length > kMaxValues / number)
        RaiseErrorHere(Msg::OutOfMemory, static_cast<long>(std::min<double>(static_cast<double>(number) * static_cast<double>(length) *
                                                                     sizeof(Cx), 9.2e18)));
    std::vector<Cx> block;
    try {
        block.assign(static_cast<std::size_t>(number * length), Cx());
    } catch (const std::bad_alloc&) {
        RaiseErrorHere(Msg::OutOfMemory, static_cast<long>(number * length * static_cast<std::int64_t>(sizeof(Cx))));
    }
    // The series of the old set let go of the old block before it goes.
    for (Entry k = 1; k <= ComplexSeriesCount(); ++k)
        if (ComplexSeries* s = ComplexSeriesByNumber(k)) s->ShowStorage(nullptr, 0, -1);
    ResetComplexSeriesTable();
    if (number > 0 && CreateSeries(number, kElementComplex) < 0) AbandonInstruction();
    for (Entry k = 1; k <= number; ++k)
        ComplexSeriesByNumber(k)->ShowStorage(block.data() + (k - 1) * length, 1, length);
    // The block lives until the next FREQUENCY, longer than any array can.
    BindMatrixVariable("%Z", length, number, reinterpret_cast<double*>(block.data()), kPoolLocked);
    ComplexBlock().swap(block);
    TheWorkspace().frequencyLength = length;
}

}  // namespace

void ReleaseFrequencyBlock() {
    for (Entry k = 1; k <= ComplexSeriesCount(); ++k)
        if (ComplexSeries* s = ComplexSeriesByNumber(k)) s->ShowStorage(nullptr, 0, -1);
    ResetComplexSeriesTable();
    EmptyMatrixVariable("%Z");
    std::vector<Cx>().swap(ComplexBlock());
    TheWorkspace().frequencyLength = 0;
}

namespace {

// X_k = sum x_p exp(-2 pi i p k / N) forward; x_p = (1/N) sum X_k exp(+2 pi i p k / N)
// inverse. WIDTH > 0 writes only the first WIDTH ordinates, by direct sums; a width above
// N is held to N, since the target covers N entries.
void Transform(bool inverse, const char* word) {
    const InstructionView p;
    const Entry wanted = p.OptionInteger(kOptWidth);
    Operands op = PrepareOperands(p, 1, word, wanted);
    const Entry n = op.Count();
    const Cx* source = &op.source[0]->Storage()[op.start];
    Cx* target = &op.target->Storage()[op.newstart];
    if (wanted > 0) {
        const Entry count = std::min(wanted, n);
        std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        for (Entry i = 0; i < n; ++i) {
            const Cx v = inverse ? std::conj(source[i]) / static_cast<double>(n) : source[i];
            re[static_cast<size_t>(i)] = v.real();
            im[static_cast<size_t>(i)] = v.imag();
        }
        std::vector<Cx> y(static_cast<size_t>(n));
        DirectDFT(re.data(), im.data(), reinterpret_cast<double*>(y.data()), n, count);
        for (Entry i = 0; i < count; ++i) target[i] = inverse ? std::conj(y[static_cast<size_t>(i)]) : y[static_cast<size_t>(i)];
        return;
    }
    // The transform goes straight into the target when it does not overlap the source.
    const bool apart = target + n <= source || source + n <= target;
    std::vector<Cx> y(apart ? 0 : static_cast<size_t>(n));
    Cx* out = apart ? target : y.data();
    if (inverse) {
        std::vector<Cx> x(static_cast<size_t>(n));
        for (Entry i = 0; i < n; ++i) x[static_cast<size_t>(i)] = std::conj(source[i]) / static_cast<double>(n);
        FftPlan(n).Transform(x.data(), out);
        for (Entry i = 0; i < n; ++i) out[i] = std::conj(out[i]);
    } else if (std::all_of(source, source + n, [](const Cx& v) { return v.imag() == 0.0; })) {
        // Real values (as RTOC leaves them) through the half-length transform.
        RealFFT(reinterpret_cast<const double*>(source), out, static_cast<long>(n), 2);
    } else {
        FftPlan(n).Transform(source, out);
    }
    if (!apart) std::copy(y.begin(), y.end(), target);
}

void InstrFft() { Transform(false, "FFT"); }
void InstrIft() { Transform(true, "IFT"); }

// The phase of z, its parts that are negligible beside |z| taken as zero first; 0 for 0.
double Phase(Cx z) {
    const double m = std::abs(z), cut = 10000.0 * MachineEpsilon * m;
    const double a = std::fabs(z.real()) <= cut ? 0.0 : z.real();
    const double b = std::fabs(z.imag()) <= cut ? 0.0 : z.imag();
    return a == 0.0 && b == 0.0 ? 0.0 : std::atan2(b, a);
}

Cx ComplexExp(Cx z) {
    const double e = std::exp(z.real());
    return z.imag() == 0.0 ? Cx(e, 0.0) : Cx(e * std::cos(z.imag()), e * std::sin(z.imag()));
}

// The log of a non-positive real is taken as 0, as a missing value has no complex form.
Cx ComplexLog(Cx z) {
    if (z.imag() == 0.0) return z.real() > 0.0 ? Cx(std::log(z.real()), 0.0) : Cx(0.0, 0.0);
    return {std::log(std::abs(z)), Phase(z)};
}

// The principal root; a number that is real to working precision gets the real formula.
Cx ComplexSqrt(Cx z) {
    const double a = z.real(), b = z.imag();
    if (b * b > (a * a + b * b) * MachineEpsilon) {
        const double c = std::sqrt((std::abs(z) + a) / 2.0);
        return {c, b / (2.0 * c)};
    }
    return a >= 0.0 ? Cx(std::sqrt(a), 0.0) : Cx(0.0, std::sqrt(-a));
}

// Division by (0, 0) gives (0, 0).
Cx ComplexDivide(Cx z1, Cx z2) {
    const double a = z1.real(), b = z1.imag(), c = z2.real(), e = z2.imag();
    if (e == 0.0) return c == 0.0 ? Cx(0.0, 0.0) : Cx(a / c, b / c);
    const double r = c / e, f = 1.0 / (c * r + e);
    return {(a * r + b) * f, (b * r - a) * f};
}

// Entry by entry, each source entry read just before its target entry is written, so the
// target may be the source.
template <class F>
void ApplyOne(const char* word, F f) {
    const InstructionView p;
    Operands op = PrepareOperands(p, 1, word);
    for (Entry i = 0; i < op.Count(); ++i) op.Target(i) = f(op.Source(0, i));
}

template <class F>
void ApplyTwo(const char* word, F f) {
    const InstructionView p;
    Operands op = PrepareOperands(p, 2, word);
    for (Entry i = 0; i < op.Count(); ++i) op.Target(i) = f(op.Source(0, i), op.Source(1, i));
}

double ScaleOption(RealOption k) {
    const double* scale = InstructionView().OptionReal(k);
    return scale ? *scale : 1.0;
}

void InstrCex() { ApplyOne("CEXP", ComplexExp); }
void InstrCln() { ApplyOne("CLN", ComplexLog); }
void InstrCmv() { ApplyOne("CMVE", [](Cx z) { return z; }); }
void InstrCsq() { ApplyOne("CSQRT", ComplexSqrt); }
void InstrCon() { ApplyOne("CONJUGATE", [](Cx z) { return std::conj(z); }); }
void InstrCsc() {
    const double s = ScaleOption(kOptScale);
    ApplyOne("CSCALE", [s](Cx z) { return s * z; });
}
void InstrCad() { ApplyTwo("CADD", [](Cx a, Cx b) { return a + b; }); }
void InstrCsu() { ApplyTwo("CSUBTRACT", [](Cx a, Cx b) { return a - b; }); }
void InstrCdi() { ApplyTwo("CDIVIDE", ComplexDivide); }
// z1 conj(z2) SCALE.
void InstrCmu() {
    const double s = ScaleOption(kOptScale);
    ApplyTwo("CMULTIPLY", [s](Cx a, Cx b) { return a * std::conj(b) * s; });
}

// Circular smoothing of the ordinates with a window of 2h + 1 weights. Without a mask the
// first entry of the range (frequency zero) never enters an average; with MASK=k only the
// entries where complex series k has a non-zero real part do. The tent, triangular and
// quadratic shapes fall from 1 at the centre: (h - d)/h and 1 - (d/h)^2 at distance d.
void InstrWin() {
    const InstructionView p;
    const Entry wanted = p.OptionInteger(kOptWinWidth);
    const std::int64_t shape = p.OptionInteger(kOptWinType);
    ComplexSeries* mask = p.OptionInteger(kOptMask) > 0 ? ComplexSeriesByNumber(p.OptionInteger(kOptMask)) : nullptr;
    Operands op = PrepareOperands(p, 1, "WINDOW");
    const Entry n = op.Count();
    Entry width = wanted != 0 ? wanted : static_cast<Entry>(0.75 * std::sqrt(static_cast<double>(n)));
    if (width < 0 || width > n) RaiseErrorHere(Msg::OutsideBounds, "Option WIDTH", static_cast<long>(width), 1L, static_cast<long>(n));
    if (width % 2 == 0) ++width;
    const Entry h = (width - 1) / 2;
    std::vector<double> u(static_cast<size_t>(2 * h + 1));
    double sum = 0.0, squares = 0.0;
    for (Entry k = -h; k <= h; ++k) {
        const double ratio = h == 0 ? 1.0 : static_cast<double>(h - std::abs(k)) / static_cast<double>(h);
        const double d = h == 0 ? 0.0 : static_cast<double>(std::abs(k)) / static_cast<double>(h);
        const double w = shape == 3 ? 1.0 - d * d : shape == 1 ? 1.0 : ratio;
        u[static_cast<size_t>(k + h)] = w;
        sum += w;
        squares += w * w;
    }
    const double edf = squares > 0.0 ? sum * sum / squares : 0.0;
    SetScalarVariable("%EDF", edf);
    SetScalarVariable("%EBW", edf * 3.141592653589793 / static_cast<double>(n));

    std::vector<char> use(static_cast<size_t>(n), 1);
    if (mask) {
        EntryRange range;
        range.start = op.start;
        range.end = op.end;
        CheckComplexRange(mask, range, "Using");
        for (Entry j = 0; j < n; ++j) use[static_cast<size_t>(j)] = mask->Storage()[op.start + j].real() != 0.0;
    } else {
        use[0] = 0;
    }
    // The source is copied first: the target may be the source.
    std::vector<Cx> x(static_cast<size_t>(n));
    for (Entry i = 0; i < n; ++i) x[static_cast<size_t>(i)] = op.Source(0, i);
    for (Entry i = 0; i < n; ++i) {
        Cx total = 0.0;
        double used = 0.0;
        for (Entry k = -h; k <= h; ++k) {
            Entry j = i + k;
            if (j < 0) j += n;
            if (j >= n) j -= n;
            if (!use[static_cast<size_t>(j)]) continue;
            total += u[static_cast<size_t>(k + h)] * x[static_cast<size_t>(j)];
            used += u[static_cast<size_t>(k + h)];
        }
        op.Target(i) = used != 0.0 ? total / used : total;
    }
}

// Ends not given: the first and last entries the series stores with a non-zero, valid part.
bool NonZeroRangeDefaults(EntryRange& range, const ComplexSeries* s) {
    const auto& v = s->Storage();
    const auto nonZero = [&](Entry e) {
        const Cx z = v[e];
        return (IsValidValue(z.real()) && z.real() != 0.0) || (IsValidValue(z.imag()) && z.imag() != 0.0);
    };
    if (range.start == kNotGiven) {
        range.start = kEmpty;
        for (Entry e = v.first(); v.contains(e); ++e)
            if (nonZero(e)) {
                range.start = e;
                break;
            }
    }
    if (range.end == kNotGiven) {
        range.end = kEmpty;
        for (Entry e = v.last(); v.contains(e); --e)
            if (nonZero(e)) {
                range.end = e;
                break;
            }
    }
    return true;
}

// A linear or cosine ramp over the first and last n entries of the range.
void InstrTaper() {
    const InstructionView p;
    const double* fractionGiven = p.OptionReal(kOptFraction);
    const double fraction = fractionGiven ? *fractionGiven : 0.25;
    const bool cosine = p.OptionInteger(kOptTaperType) == 2;
    Operands op = PrepareOperands(p, 1, "TAPER", 0, NonZeroRangeDefaults);
    const Entry N = op.Count();
    Entry n = p.OptionInteger(kOptAffect) != 0 ? p.OptionInteger(kOptAffect)
                                                : static_cast<Entry>(static_cast<double>(N) * fraction + 0.00001);
    if (n < 0) RaiseErrorHere(Msg::OutsideBounds, "Taper Width", static_cast<long>(n), 0L, static_cast<long>(N / 2));
    n = std::min(n, N / 2);
    const double A = static_cast<double>(n) / static_cast<double>(N);
    std::vector<double> q(static_cast<size_t>(n));
    for (Entry j = 0; j < n; ++j) {
        const double x = static_cast<double>(j + 1) / static_cast<double>(n);
        q[static_cast<size_t>(j)] = cosine ? (1.0 - std::cos(x * 3.141592653589793)) / 2.0 : x;
    }
    const double kappa = cosine ? (1.0 - 1.453125 * A) / ((1.0 - 1.25 * A) * (1.0 - 1.25 * A))
                                : (1.0 - 1.6 * A) / ((1.0 - 1.3333333333333333 * A) * (1.0 - 1.3333333333333333 * A));
    double squares = 0.0;
    for (Entry j = 0; j < N; ++j) {
        const double w = j < n ? q[static_cast<size_t>(j)] : j >= N - n ? q[static_cast<size_t>(N - 1 - j)] : 1.0;
        squares += w * w;
        op.Target(j) = op.Source(0, j) * w;
    }
    SetScalarVariable("%KAPPA", kappa);
    SetScalarVariable("%SCALETAP", squares);
}

// The frequency response of an equation at the N ordinates w_k = 2 pi k / N of the range:
// P(w) / Theta(w), P the transform of the lag polynomial of the input series (with the
// leading 1 and the signs turned when the input is the dependent variable) and Theta
// 1 + the moving-average terms. Lags must lie in -N .. N - 1, a negative lag wrapping to
// lag + N.
void InstrTrfunc() {
    const InstructionView p;
    auto* eq = p.GivenObject<EQUATION>(kOptEquation);
    if (!eq) RaiseErrorHere(Msg::Needs, "TRFUNC", "EQUATION");
    if (!EQUATION::CheckDefined(eq, true)) AbandonInstruction();
    ComplexSeries* target = RequiredComplexParameter(p, 1, "TRFUNC", "newseries");
    const Entry start = p.ParameterGiven(2) ? p.EntryParameter(2) : 1;
    const Entry end = p.ParameterGiven(3) ? p.EntryParameter(3) : TheWorkspace().frequencyLength.load();
    if (end < start) RaiseErrorHere(Msg::RangeFor, "Empty", target->Name());
    PrepareComplexTarget(target, start, end);
    const Entry n = end - start + 1;

    const double* b = eq->Coefficients();
    SERIES* input = nullptr;
    bool movingAverage = false;
    for (std::int64_t k = 0; k < eq->termCount; ++k) {
        const TermRef& ref = eq->terms[k].ref;
        if (IsConstantTerm(ref)) continue;
        if (IsMvgAvgeTerm(ref)) {
            movingAverage = true;
            continue;
        }
        if (input && ref.series != input) RaiseErrorHere(Msg::EquationHasTermsOnMore, eq->Name());
        input = ref.series;
        const std::int64_t lag = eq->terms[k].lag;
        if (lag < -n || lag >= n) RaiseErrorHere(Msg::OutsideBounds, "Lag", static_cast<long>(lag), static_cast<long>(-n), static_cast<long>(n - 1));
    }
    // The lag polynomial of the chosen terms, transformed.
    const auto polynomial = [&](bool maTerms, double sign, bool leadingOne) {
        std::vector<Cx> a(static_cast<size_t>(n)), out(static_cast<size_t>(n));
        if (leadingOne) a[0] = 1.0;
        for (std::int64_t k = 0; k < eq->termCount; ++k) {
            const TermRef& ref = eq->terms[k].ref;
            if (IsConstantTerm(ref) || IsMvgAvgeTerm(ref) != maTerms) continue;
            const std::int64_t lag = eq->terms[k].lag;
            a[static_cast<size_t>(lag < 0 ? lag + n : lag)] = sign * b[k];
        }
        FftPlan(n).Transform(a.data(), out.data());
        return out;
    };
    const bool autoregressive = !input || input == eq->dependent;
    const std::vector<Cx> P = polynomial(false, autoregressive ? -1.0 : 1.0, autoregressive);
    const std::vector<Cx> theta = movingAverage ? polynomial(true, 1.0, true) : std::vector<Cx>();
    for (Entry k = 0; k < n; ++k)
        target->Storage()[start + k] = movingAverage ? ComplexDivide(P[static_cast<size_t>(k)], theta[static_cast<size_t>(k)])
                                                     : P[static_cast<size_t>(k)];
}

// Running sums; with STANDARDIZE divided by the last sum (all (0, 0) when that is zero).
void InstrCac() {
    const InstructionView p;
    Operands op = PrepareOperands(p, 1, "CACCUMULATE");
    Cx sum = 0.0;
    for (Entry i = 0; i < op.Count(); ++i) op.Target(i) = sum += op.Source(0, i);
    if (p.Switch(kOptStandardize))
        for (Entry i = 0; i < op.Count(); ++i) op.Target(i) = ComplexDivide(op.Target(i), sum);
}

// Every k-th entry of the range, packed from newstart.
void InstrCsa() {
    const InstructionView p;
    const Entry k = std::max<Entry>(1, p.OptionInteger(kOptSampleInterval));
    EntryRange range;
    p.RangeParameters(2, range);
    ComplexSeries* source = RequiredComplexParameter(p, 1, "CSAMPLE", "series");
    if (!ApplyComplexRangeDefaults(range, source)) AbandonInstruction();
    const Entry count = range.end >= range.start && range.start != kEmpty ? (range.end - range.start) / k + 1 : 0;
    Operands op = PrepareOperands(p, 1, "CSAMPLE", std::max<Entry>(count, 1));
    std::vector<Cx> picked(static_cast<size_t>(count));
    for (Entry j = 0; j < count; ++j) picked[static_cast<size_t>(j)] = op.Source(0, j * k);
    for (Entry j = 0; j < count; ++j) op.Target(j) = picked[static_cast<size_t>(j)];
}

// The range cut into FACTOR pieces of T entries, T = (end - start)/FACTOR + 1, added
// entry by entry. Terms past the end of the range (when FACTOR does not divide its
// length) count as zero.
void InstrFol() {
    const InstructionView p;
    const Entry f = std::max<Entry>(1, p.OptionInteger(kOptFactor));
    EntryRange range;
    p.RangeParameters(2, range);
    ComplexSeries* source = RequiredComplexParameter(p, 1, "FOLD", "series");
    if (!ApplyComplexRangeDefaults(range, source)) AbandonInstruction();
    const Entry T = range.end >= range.start && range.start != kEmpty ? (range.end - range.start) / f + 1 : 1;
    Operands op = PrepareOperands(p, 1, "FOLD", T);
    std::vector<Cx> folded(static_cast<size_t>(T));
    for (Entry i = 0; i < T; ++i)
        for (Entry piece = 0; piece < f; ++piece)
            if (i + piece * T < op.Count()) folded[static_cast<size_t>(i)] += op.Source(0, i + piece * T);
    for (Entry i = 0; i < T; ++i) op.Target(i) = folded[static_cast<size_t>(i)];
}

// Modulus and phase as (value, 0) into either or both targets; with PERIODS the phase at
// entry i > 1 becomes a shift in entries, phase N / (2 pi) / (i - 1).
void InstrPol() {
    const InstructionView p;
    ComplexSeries* source = RequiredComplexParameter(p, 1, "POLAR", "series");
    EntryRange range;
    p.RangeParameters(2, range);
    if (!ApplyComplexRangeDefaults(range, source)) AbandonInstruction();
    CheckComplexRange(source, range, "Using");
    ComplexSeries* modulus = p.ParameterGiven(4) ? RequiredComplexParameter(p, 4, "POLAR", "modseries") : nullptr;
    ComplexSeries* phase = p.ParameterGiven(5) ? RequiredComplexParameter(p, 5, "POLAR", "phaseseries") : nullptr;
    const Entry newstart = p.ParameterGiven(6) ? p.EntryParameter(6) : range.start;
    const Entry n = range.end - range.start + 1;
    for (ComplexSeries* t : {modulus, phase})
        if (t) PrepareComplexTarget(t, newstart, newstart + n - 1);
    std::vector<Cx> z(static_cast<size_t>(n));
    for (Entry i = 0; i < n; ++i) z[static_cast<size_t>(i)] = source->Storage()[range.start + i];
    for (Entry i = 0; i < n; ++i) {
        const Cx v = z[static_cast<size_t>(i)];
        if (modulus) modulus->Storage()[newstart + i] = Cx(std::abs(v), 0.0);
        if (!phase) continue;
        double ph = Phase(v);
        const Entry entry = range.start + i;
        if (p.Switch(kOptPeriods) && entry > 1)
            ph = ph * static_cast<double>(n) / (2.0 * 3.141592653589793) / static_cast<double>(entry - 1);
        phase->Storage()[newstart + i] = Cx(ph, 0.0);
    }
}

// newseries start end: start defaults to 1, end to the length of the complex series.
void FillComplexSeries(double value, const char* word) {
    const InstructionView p;
    ComplexSeries* s = RequiredComplexParameter(p, 1, word, "newseries");
    const Entry start = p.ParameterGiven(2) ? p.EntryParameter(2) : 1;
    const Entry end = p.ParameterGiven(3) ? p.EntryParameter(3) : TheWorkspace().frequencyLength.load();
    if (end < start) RaiseErrorHere(Msg::RangeFor, "Empty", s->Name());
    PrepareComplexTarget(s, start, end);
    for (Entry e = start; e <= end; ++e) s->Storage()[e] = Cx(value, 0.0);
}

// CMASK newseries start end period width centre: (1, 0) over the range, then (0, 0) in
// the bands of `width` entries around the entries centre, centre + period, ... (the
// seasonal frequencies when the series holds ordinates of a transform). The period
// defaults to the length of the complex series over the periods a year of the calendar,
// the width to a sixth of the period (an even width is raised by one).
void InstrCma() {
    FillComplexSeries(1.0, "CMASK");
    const InstructionView p;
    ComplexSeries* s = RequiredComplexParameter(p, 1, "CMASK", "newseries");
    const Entry start = p.ParameterGiven(2) ? p.EntryParameter(2) : 1;
    const Entry end = p.ParameterGiven(3) ? p.EntryParameter(3) : TheWorkspace().frequencyLength.load();
    std::int64_t m = p.ParameterGiven(4) ? p.ParameterInteger(4) : -1;
    if (m < 0) {
        const bool periodic = TheWorkspace().calendar.type == kCalPeriodsPerYear && TheWorkspace().calendar.frequency > 0;
        m = periodic ? TheWorkspace().frequencyLength / TheWorkspace().calendar.frequency : 0;
    }
    // A period of 0 would divide by zero: no band can be placed.
    if (m < 1) RaiseErrorHere(Msg::IntegerValueNotAllowed, "period", static_cast<long>(m), ">0");
    std::int64_t o = p.ParameterGiven(5) ? p.ParameterInteger(5) : -1;
    if (o < 0) o = m / 6;
    if (o % 2 == 0) ++o;
    const std::int64_t c = p.ParameterGiven(6) ? p.ParameterInteger(6) : 1;
    const std::int64_t r = o / 2 - c % m;
    Entry from = start, to = end;
    if (start == 1 && c > 1 && c > o) {
        from = o + 1;
        to = end - o;
    }
    for (Entry i = from; i <= to; ++i)
        if ((r + i) % m < o) s->Storage()[i] = Cx(0.0, 0.0);
}

// CXTREMUM series start end: the extremes of the real part, the imaginary part or the
// modulus (PART), the first entry of each kept on ties.
void InstrCxt() {
    const InstructionView p;
    ComplexSeries* s = RequiredComplexParameter(p, 1, "CXTREMUM", "series");
    EntryRange range;
    p.RangeParameters(2, range);
    if (!ApplyComplexRangeDefaults(range, s)) AbandonInstruction();
    if (range.start == kNotGiven || range.end == kNotGiven || range.start == kEmpty || range.end == kEmpty ||
        range.end < range.start)
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start == kNotGiven || range.start == kEmpty ? Entry{1} : range.start);
    CheckComplexRange(s, range, "Using");
    const std::int64_t part = p.OptionInteger(kOptCxtPart);
    const auto value = [&](Entry e) {
        const Cx z = s->Storage()[e];
        return part == 2 ? z.imag() : part == 3 ? std::abs(z) : z.real();
    };
    Entry maxEntry = range.start, minEntry = range.start;
    double maximum = value(range.start), minimum = maximum;
    for (Entry e = range.start + 1; e <= range.end; ++e) {
        const double v = value(e);
        if (v > maximum) maximum = v, maxEntry = e;
        if (v < minimum) minimum = v, minEntry = e;
    }
    SetScalarVariable("%MAXENT", static_cast<std::int64_t>(maxEntry));
    SetScalarVariable("%MINENT", static_cast<std::int64_t>(minEntry));
    SetScalarVariable("%MAXIMUM", maximum);
    SetScalarVariable("%MINIMUM", minimum);
    if (!p.Switch(kOptCxtPrint)) return;
    static const char* const kParts[] = {"Real Part", "Imaginary Part", "Absolute Value"};
    char format[32], shown[64], line[256];
    OutputPrintf("Extreme Values of %s of Series %s\n", kParts[part >= 1 && part <= 3 ? part - 1 : 0], s->Name());
    CommonNumberFormatOf(15, format, 2, minimum, maximum);
    BufPrintf(shown, sizeof shown, format, minimum);
    BufPrintf(line, sizeof line, "Minimum Value is %s at Entry %ld\n", shown, static_cast<long>(minEntry));
    OutputPrintf("%s", line);
    BufPrintf(shown, sizeof shown, format, maximum);
    BufPrintf(line, sizeof line, "Maximum Value is %s at Entry %ld\n\n", shown, static_cast<long>(maxEntry));
    OutputPrintf("%s", line);
}

void InstrCun() { FillComplexSeries(1.0, "CUNITS"); }
void InstrCze() { FillComplexSeries(0.0, "CZEROS"); }

// The listed complex series (all when none is listed) cleared to (0, 0) with nothing
// written.
void InstrCcl() {
    const InstructionView p;
    std::vector<ComplexSeries*> list;
    for (int i = 1; i <= p.ParameterCount(); ++i)
        if (p.ParameterGiven(i)) list.push_back(RequiredComplexParameter(p, i, "CCLEAR", "series"));
    if (list.empty())
        for (Entry k = 1; k <= ComplexSeriesCount(); ++k) list.push_back(ComplexSeriesByNumber(k));
    for (ComplexSeries* s : list) {
        if (s->Storage().empty() && TheWorkspace().frequencyLength > 0 && !s->EnsureRange(1, TheWorkspace().frequencyLength)) AbandonInstruction();
        s->Clear();
    }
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

// start, end and newstart of RTOC and CTOR, which apply them to every pair of series.
struct CopyParameters {
    explicit CopyParameters(const InstructionView& p) {
        p.RangeParameters(1, given);
        newstart = p.ParameterGiven(3) ? p.EntryParameter(3) : kNotGiven;
    }
    EntryRange Range() const {
        EntryRange range;
        range.start = given.start;
        range.end = given.end;
        return range;
    }
    Entry NewStart(Entry start) const { return newstart == kNotGiven ? start : newstart; }

    EntryRange given;
    Entry newstart;
};

void InstrRto() {
    const InstructionView p;
    const CopyParameters given(p);
    const auto reals = RealSeriesCard(false);
    const auto complexes = ComplexSeriesCard();
    if (reals.size() != complexes.size() || reals.empty()) RaiseErrorHere(Msg::RequiresParameter, "RTOC", "a complex series for each real series");
    const Entry L = TheWorkspace().frequencyLength;
    Entry lastCount = 0;
    for (size_t k = 0; k < reals.size(); ++k) {
        SERIES* real = reals[k];
        ComplexSeries* cx = complexes[k];
        EntryRange range = given.Range();
        if (!ApplyRangeDefaults(range) || !TrimRangeToSeries(range, real, 0)) AbandonInstruction();
        if (range.end < range.start) RaiseErrorHere(Msg::RangeFor, "Empty", real->Name());
        if (!SeriesEnsureRange(real, range, "Using")) AbandonInstruction();
        if ((p.Switch(kOptPad) || p.Switch(kOptEven)) && L > 0) {
            if (!cx->EnsureRange(1, L)) AbandonInstruction();
            cx->Clear();
            PrepareComplexTarget(cx, 1, L);
        }
        const Entry newstart = given.NewStart(range.start);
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
    const CopyParameters given(p);
    const Entry step = std::max<Entry>(1, p.OptionInteger(kOptInterval));
    const std::int64_t part = p.OptionInteger(kOptPart);
    const auto complexes = ComplexSeriesCard();
    const auto reals = RealSeriesCard(true);
    if (reals.size() != complexes.size() || reals.empty()) RaiseErrorHere(Msg::RequiresParameter, "CTOR", "a real series for each complex series");
    for (size_t k = 0; k < reals.size(); ++k) {
        ComplexSeries* cx = complexes[k];
        SERIES* real = reals[k];
        EntryRange range = given.Range();
        if (!ApplyComplexRangeDefaults(range, cx)) AbandonInstruction();
        CheckComplexRange(cx, range, "Using");
        const Entry newstart = given.NewStart(range.start);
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
        MakeInstructionRecord("CEXP", kCexUsage, InstrCex),
        MakeInstructionRecord("CLN", kClnUsage, InstrCln),
        MakeInstructionRecord("CMVE", kCmvUsage, InstrCmv),
        MakeInstructionRecord("CSQRT", kCsqUsage, InstrCsq),
        MakeInstructionRecord("CONJUGATE", kConUsage, InstrCon),
        MakeInstructionRecord("CSCALE", kCmuOptions, kCscUsage, InstrCsc),
        MakeInstructionRecord("CADD", kCadUsage, InstrCad),
        MakeInstructionRecord("CSUBTRACT", kCsuUsage, InstrCsu),
        MakeInstructionRecord("CMULTIPLY", kCmuOptions, kCmuUsage, InstrCmu),
        MakeInstructionRecord("CDIVIDE", kCdiUsage, InstrCdi),
        MakeInstructionRecord("WINDOW", kWinOptions, kWinUsage, InstrWin),
        MakeInstructionRecord("TAPER", kTaperOptions, kTaperUsage, InstrTaper),
        MakeInstructionRecord("TRFUNC", kTrfuncOptions, kTrfuncUsage, InstrTrfunc),
        MakeInstructionRecord("CACCUMULATE", kCacOptions, kCacUsage, InstrCac),
        MakeInstructionRecord("CSAMPLE", kCsaOptions, kCsaUsage, InstrCsa),
        MakeInstructionRecord("FOLD", kFolOptions, kFolUsage, InstrFol),
        MakeInstructionRecord("POLAR", kPolOptions, kPolUsage, InstrPol),
        MakeInstructionRecord("CUNITS", kCunUsage, InstrCun),
        MakeInstructionRecord("CZEROS", kCzeUsage, InstrCze),
        MakeInstructionRecord("CMASK", kCmaUsage, InstrCma),
        MakeInstructionRecord("CXTREMUM", kCxtOptions, kCxtUsage, InstrCxt),
        MakeInstructionRecord("CCLEAR", kCclUsage, InstrCcl),
        MakeInstructionRecord("RTOC", kRtoOptions, kRtoUsage, InstrRto),
        MakeInstructionRecord("CTOR", kCtoOptions, kCtoUsage, InstrCto),
    };
    return kRecords;
}
