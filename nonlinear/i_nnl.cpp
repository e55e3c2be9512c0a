// NNLEARN and NNTEST: a feed-forward neural network with one hidden layer. NNLEARN trains
// it on series (the inputs on the first card, the outputs to learn on the second) and keeps
// it in a memory vector; NNTEST runs the network of a memory vector over new inputs, or
// measures its mean squared error against known outputs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_3xx.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/typeinfo.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/neuralnet.h"
#include "nonlinear/registration.h"
#include "nonlinear/resultarrays.h"
#include "regression/regterms.h"

namespace {

// An epoch limit of 0 or less trains at most this many epochs: a run in batch, where no
// user break can end it, must not go on for ever when the target is never reached.
constexpr std::int64_t kDefaultEpochLimit = 100000;


// The number of the chosen SQU word goes into the settings unconverted, so the order LOG, HT1, HT2
// has to match the values from kSquashLogistic to kSquashHalfTanh. MOD depends on its order too:
// the second word is the one tested for as 2.
constexpr OptionDescriptor kNnlOwnOptions[] = {
    {"TRA", OptionKind::Switch, 0, nullptr, 1},
    {"DIR", OptionKind::Switch, 0, nullptr, 0},
    {"SQU", OptionKind::Choice, 0, "LOG HT1 HT2", 1},
    {"MOD", OptionKind::Choice, 0, "EPO EXA", 1},
    {"HID", OptionKind::Integer, 0, nullptr, 0},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"RSQ", OptionKind::Real, 0, nullptr, 0},
    {"KAP", OptionKind::Real, 0, nullptr, 0},
    {"THE", OptionKind::Real, 0, nullptr, 0},
    {"PHI", OptionKind::Real, 0, nullptr, 0},
    {"MU", OptionKind::Real, 0, nullptr, 0},
    {"SAV", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"XMI", OptionKind::Real, 0, nullptr, 0},
    {"XMA", OptionKind::Real, 0, nullptr, 0},
    {"YMI", OptionKind::Real, 0, nullptr, 0},
    {"YMA", OptionKind::Real, 0, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"ITERS", OptionKind::Integer, 0, nullptr, 0},
    {"PAD", OptionKind::Real, 0, nullptr, 0},
    {"RES", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kNnlOptions = JoinOptions(kNnlOwnOptions, kSmplGroup);
constexpr SampleSlots kNnlSample = SampleOptionSlots(kNnlOptions);
// The positions are looked up by name in the joined table at compile time, so rows can be moved
// without touching the code that reads the options.
constexpr auto kNnlTra = OptionIndex(kNnlOptions, "TRA");
constexpr auto kNnlDir = OptionIndex(kNnlOptions, "DIR");
constexpr auto kNnlSqu = OptionIndex(kNnlOptions, "SQU");
constexpr auto kNnlMod = OptionIndex(kNnlOptions, "MOD");
constexpr auto kNnlHid = OptionIndex(kNnlOptions, "HID");
constexpr auto kNnlCvcrit = OptionIndex(kNnlOptions, "CVCRIT");
constexpr auto kNnlRsq = OptionIndex(kNnlOptions, "RSQ");
constexpr auto kNnlKap = OptionIndex(kNnlOptions, "KAP");
constexpr auto kNnlThe = OptionIndex(kNnlOptions, "THE");
constexpr auto kNnlPhi = OptionIndex(kNnlOptions, "PHI");
constexpr auto kNnlMu = OptionIndex(kNnlOptions, "MU");
constexpr auto kNnlSav = OptionIndex(kNnlOptions, "SAV");
constexpr auto kNnlYmi = OptionIndex(kNnlOptions, "YMI");
constexpr auto kNnlYma = OptionIndex(kNnlOptions, "YMA");
constexpr auto kNnlIters = OptionIndex(kNnlOptions, "ITERS");
constexpr auto kNnlPad = OptionIndex(kNnlOptions, "PAD");
constexpr auto kNnlRes = OptionIndex(kNnlOptions, "RES");

constexpr OptionDescriptor kNntOwnOptions[] = {
    {"VAL", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kNntOptions = JoinOptions(kNntOwnOptions, kSmplGroup);
constexpr SampleSlots kNntSample = SampleOptionSlots(kNntOptions);
constexpr auto kNntVal = OptionIndex(kNntOptions, "VAL");

// The terms of the regressor list on the next card.
std::vector<RegressorTerm> ReadTerms(const InstructionView& p) {
    // Each call takes the following card, so callers must call in card order. The list is counted
    // first to size the vector and then expanded into it; a negative count abandons the
    // instruction.
    const std::span<const Word> card = p.RegressorCard(0, true);
    const std::int64_t n = CountRegressorList(card.data(), static_cast<std::int64_t>(card.size()));
    if (n < 0) AbandonInstruction();
    std::vector<RegressorTerm> terms(static_cast<std::size_t>(n));
    ExpandRegressorList(terms.data(), card.data(), static_cast<std::int64_t>(card.size()));
    // Later steps hand the series pointer of a term on unchecked, so a term without a series has
    // to stop here.
    for (const RegressorTerm& t : terms)
        if (!t.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Using", 0L, 0L);
    return terms;
}

// The usable entries: the range of the parameters narrowed to every term, the SMPL mask,
// and the entries where a term is missing masked out.
EntryRange UsableEntries(const InstructionView& p, CodeOption smplOption, const std::vector<RegressorTerm>& terms) {
    // The order matters: the range is trimmed to the terms with their lags, then defaults fill
    // what is still open, and only the settled range gets its masks. A caller can rely on at least
    // one usable entry coming back.
    EntryRange range;
    p.RangeParameters(1, range);
    // Noted before trimming and defaults can fill in the bounds, since the choice of error message
    // below depends on what the user gave.
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    for (const RegressorTerm& t : terms)
        if (!TrimRangeToSeries(range, t.series, t.lag)) AbandonInstruction();
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    // The empty marks are tested before the bounds are compared, so that they are not taken for
    // entry numbers.
    if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(Msg::SeriesHaveNoEntryInCommon);
    // Bounds that cross were typed that way only if both were given; otherwise narrowing to the
    // series left nothing.
    if (range.end < range.start) {
        if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    if (!BuildSmplMask(range, p.GivenCode(smplOption))) AbandonInstruction();
    for (const RegressorTerm& t : terms)
        if (!MaskMissingEntries(range, t.series, t.lag)) AbandonInstruction();
    // Masking can remove the last entry of a valid range. MinMax needs at least one value, so zero
    // entries must not get through.
    if (CountRangeEntries(range) < 1) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    return range;
}

// The values of the terms at the usable entries, one row per term.
std::vector<double> TermValues(const std::vector<RegressorTerm>& terms, const EntryRange& range, std::int64_t nobs) {
    // Row k starts at k * nobs. With 2 terms and 3 usable entries, the second term fills positions
    // 3 to 5. The caller must pass the count of usable entries of this same range, or the writes
    // run past the rows.
    std::vector<double> out(terms.size() * static_cast<std::size_t>(nobs));
    std::int64_t i = 0;
    for (Entry t = range.start; t <= range.end; ++t) {
        // Masked entries take no column: i advances at usable entries only, so column i means the
        // same entry in each row.
        if (!RangeEntryUsable(range, t)) continue;
        // A lag of 1 at entry 10 reads entry 9. The address is used without a null test, which
        // relies on UsableEntries having trimmed the range for these same terms and lags.
        for (std::size_t k = 0; k < terms.size(); ++k)
            out[k * static_cast<std::size_t>(nobs) + static_cast<std::size_t>(i)] =
                *SeriesEntryAddress(terms[k].series, t - terms[k].lag);
        ++i;
    }
    return out;
}

// Needs n of at least 1: on an empty row the iterators point to the end and must not be read.
void MinMax(const double* v, std::int64_t n, double& min, double& max) {
    min = *std::min_element(v, v + n);
    max = *std::max_element(v, v + n);
}

// Maps min to 0 and max to 1; with a range of 2 to 6, the value 3 becomes 0.25. A constant row
// would divide by zero, so it is only shifted and becomes zeros.
void ScaleRow(double* v, std::int64_t n, double min, double max) {
    for (std::int64_t i = 0; i < n; ++i) v[i] = max == min ? v[i] - min : (v[i] - min) / (max - min);
}

void InstrNnlearn() {
    const InstructionView p;
    NeuralNetSettings s;
    const double* kap = p.GivenReal(kNnlKap);
    const double* phi = p.GivenReal(kNnlPhi);
    const double* the = p.GivenReal(kNnlThe);
    const double* mu = p.GivenReal(kNnlMu);
    // A rate that does not grow, or a shrink factor outside (0, 1), would stall or blow up
    // the training (a factor of 0 divides by zero): those take their defaults too.
    s.kappa = kap && *kap > 0.0 ? *kap : 0.1;
    s.phi = phi && *phi > 0.0 && *phi < 1.0 ? *phi : 0.5;
    // Unlike the shrink factor, theta and mu accept both ends, 0 and 1.
    s.theta = the && *the >= 0.0 && *the <= 1.0 ? *the : 0.7;
    s.mu = mu && *mu >= 0.0 && *mu <= 1.0 ? *mu : 0.0;
    s.squash = static_cast<int>(p.OptionInteger(kNnlSqu));
    if (s.squash < kSquashLogistic || s.squash > kSquashHalfTanh) s.squash = kSquashLogistic;
    s.mode = p.OptionInteger(kNnlMod) == 2 ? 2 : 1;
    s.direct = p.Switch(kNnlDir);

    // The first card holds the inputs and the second the outputs, so these two calls must keep
    // their order.
    const std::vector<RegressorTerm> inputs = ReadTerms(p);
    const std::vector<RegressorTerm> outputs = ReadTerms(p);
    s.ni = static_cast<std::int64_t>(inputs.size());
    s.no = static_cast<std::int64_t>(outputs.size());
    if (s.ni < 1) RaiseErrorHere(Msg::RequiresParameter, "NNLEARN", "input series");
    if (s.no < 1) RaiseErrorHere(Msg::RequiresParameter, "NNLEARN", "output series");
    const std::int64_t hid = p.OptionInteger(kNnlHid);
    // Without a HID of at least 1 the hidden layer gets as many nodes as there are inputs.
    s.H = hid >= 1 ? hid : s.ni;

    // Inputs and outputs narrow the range together, so x and y have the same nobs and column i of
    // both belongs to the same entry.
    std::vector<RegressorTerm> all = inputs;
    all.insert(all.end(), outputs.begin(), outputs.end());
    const EntryRange range = UsableEntries(p, kNnlSample.smpl, all);
    s.nobs = CountRangeEntries(range);
    std::vector<double> x = TermValues(inputs, range, s.nobs);
    std::vector<double> y = TermValues(outputs, range, s.nobs);

    // Training works on this buffer; the values of the SAV vector are replaced only after
    // TrainNeuralNet has returned.
    const std::int64_t length = NeuralNetMemoryLength(s.ni, s.H, s.no, s.direct);
    std::vector<double> memory(static_cast<std::size_t>(length), 0.0);
    MATRIX* saved = nullptr;
    if (p.OptionGiven(kNnlSav)) {
        saved = RealVectorForResults(p.OptionObjectName(kNnlSav));
        if (!saved) RaiseSyntaxErrorHere(Msg::SyntaxError, p.Usage());
        // A vector holding a network of the same layout is continued; anything else
        // (another layout, not trained, RES) starts afresh and is overwritten.
        const bool sameLayout = saved->IsDimensioned() && saved->rows == length;
        // Stays null when the length differs, which keeps the header comparison below from reading
        // a vector of another size.
        const auto* old = sameLayout ? static_cast<const double*>(saved->data) : nullptr;
        // Equal length is not enough: the squashing function does not enter the length, for one.
        // The header is therefore compared field by field: marker, inputs, hidden nodes, outputs,
        // direct links, squashing function.
        if (old && !p.Switch(kNnlRes) && old[0] == kTrainedNetworkMarker && old[1] == static_cast<double>(s.ni) &&
            old[2] == static_cast<double>(s.H) && old[3] == static_cast<double>(s.no) &&
            old[4] == (s.direct ? 1.0 : 0.0) && old[5] == static_cast<double>(s.squash))
            std::copy(old, old + length, memory.begin());
    }

    // The ranges always come from the current data.
    double* ranges = memory.data() + length - 2 * (s.ni + s.no);
    // The last 2 * (ni + no) places of the memory hold minimum and maximum pairs, inputs first.
    // With 2 inputs and 1 output, the output pair sits at offsets 4 and 5. This replaces the pairs
    // copied from a continued network, while its other values stay.
    for (std::int64_t k = 0; k < s.ni; ++k) MinMax(&x[static_cast<std::size_t>(k * s.nobs)], s.nobs, ranges[2 * k], ranges[2 * k + 1]);
    const double* ymi = p.GivenReal(kNnlYmi);
    const double* yma = p.GivenReal(kNnlYma);
    const double* pad = p.GivenReal(kNnlPad);
    for (std::int64_t o = 0; o < s.no; ++o) {
        double& lo = ranges[2 * (s.ni + o)];
        double& hi = ranges[2 * (s.ni + o) + 1];
        MinMax(&y[static_cast<std::size_t>(o * s.nobs)], s.nobs, lo, hi);
        // YMI and YMA can only widen the range. For data from 2 to 8, a YMI of 0 lowers the
        // minimum to 0, while a YMI of 3 is ignored.
        if (ymi && *ymi < lo) lo = *ymi;
        if (yma && *yma > hi) hi = *yma;
        // PAD is the share of the final range left free, half on each side, and applies after YMI
        // and YMA. For a range of 0 to 8 and a PAD of 0.2, widen is 0.1 / 0.8 * 8 = 1, giving -1
        // to 9, of which the old range covers 80 percent. A PAD of 1 would divide by zero.
        if (pad && *pad > 0.0 && *pad < 1.0) {
            const double widen = *pad * 0.5 / (1.0 - *pad) * (hi - lo);
            lo -= widen;
            hi += widen;
        }
    }
    // Scaling must wait until the ranges are final, because the same pairs are saved with the
    // network and NNTEST passes unscaled inputs along with them.
    for (std::int64_t k = 0; k < s.ni; ++k) ScaleRow(&x[static_cast<std::size_t>(k * s.nobs)], s.nobs, ranges[2 * k], ranges[2 * k + 1]);
    for (std::int64_t o = 0; o < s.no; ++o)
        ScaleRow(&y[static_cast<std::size_t>(o * s.nobs)], s.nobs, ranges[2 * (s.ni + o)], ranges[2 * (s.ni + o) + 1]);

    const double* cvcrit = p.GivenReal(kNnlCvcrit);
    const double* rsq = p.GivenReal(kNnlRsq);
    // CVCRIT wins over RSQ. RSQ is turned into an error level using the outputs as already scaled:
    // an RSQ of 0.9 with a minimum variance of 0.05 gives a target of 0.005. An RSQ outside (0, 1)
    // leaves the default.
    double target = 1e-5;
    if (cvcrit)
        target = *cvcrit;
    else if (rsq && *rsq > 0.0 && *rsq < 1.0)
        target = MinOutputVariance(s.no, s.nobs, y.data()) * (1.0 - *rsq);

    // The settings only point into these local vectors, so the vectors must not be resized or go
    // out of scope before training ends.
    s.inputs = x.data();
    s.outputs = y.data();
    s.memory = memory.data();
    const std::int64_t iters = p.OptionInteger(kNnlIters);
    TrainNeuralNet(s, iters > 0 ? iters : kDefaultEpochLimit, p.Switch(kNnlTra), target);
    // Without SAV the trained network is dropped on return. The vector is dimensioned only now,
    // and the pointer into its former data is not used after this.
    if (saved) {
        auto* data = static_cast<double*>(DimensionArray(saved, length, 1));
        std::copy(memory.begin(), memory.end(), data);
    }
}

// The memory vector of NNTEST, checked to hold a trained network whose layout its length
// covers: a vector of another kind would be read out of its bounds.
const double* CheckedMemoryVector(const InstructionView& p, std::int64_t& ni, std::int64_t& no) {
    // The result points into the data of the vector itself, not to a copy, so it is valid only as
    // long as that array stays in place.
    if (!p.ParameterGiven(3)) RaiseErrorHere(Msg::RequiresParameter, "NNTEST", "Memory Vector");
    MATRIX* vector = p.ArrayParameter(3, {kTypeVectorReal});
    if (!vector) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!vector->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, vector->Name());
    const auto* m = static_cast<const double*>(vector->data);
    const std::int64_t length = vector->elementCount;
    // Accepts a header value only if it is a whole number from least to 1e6. The length is tested
    // first to keep m[i] in bounds, and the upper limit keeps the casts to integer valid and the
    // product of two counts within 1e12.
    auto count = [&](int i, double least) {
        return length > i && IsValidValue(m[i]) && m[i] == std::floor(m[i]) && m[i] >= least && m[i] <= 1e6;
    };
    // The tests rely on stopping at the first failure: the length comes before the header is read,
    // and the counts are checked before they are cast and used to compute the needed length. A
    // vector longer than needed passes, whereas NNLEARN continues only one of exactly the right
    // length.
    if (length < kNetworkHeaderLength || m[0] != kTrainedNetworkMarker || !count(1, 1) || !count(2, 1) ||
        !count(3, 1) || !(m[4] == 0.0 || m[4] == 1.0) ||
        NeuralNetMemoryLength(static_cast<std::int64_t>(m[1]), static_cast<std::int64_t>(m[2]),
                              static_cast<std::int64_t>(m[3]), m[4] != 0.0) > length)
        RaiseErrorHere(Msg::HoldsNoTrainedNetwork, vector->Name());
    ni = static_cast<std::int64_t>(m[1]);
    no = static_cast<std::int64_t>(m[3]);
    return m;
}

void InstrNntest() {
    const InstructionView p;
    const std::vector<RegressorTerm> inputs = ReadTerms(p);
    const EntryRange range = UsableEntries(p, kNntSample.smpl, inputs);
    const std::int64_t nobs = CountRangeEntries(range);
    std::int64_t ni = 0, no = 0;
    // Has to come before the next card is read, because the network says how many output series to
    // ask for.
    const double* memory = CheckedMemoryVector(p, ni, no);
    int count = 0;
    auto** series = reinterpret_cast<SERIES**>(ReadSupplementaryCardArray(kTypeSeriesToWrite, static_cast<int>(no), &count, false));
    // The network reads ni rows from x, so the number of series on the input card must agree with
    // it.
    if (static_cast<std::int64_t>(inputs.size()) != ni) RaiseErrorHere(Msg::InputCardHasSeries, static_cast<long>(inputs.size()), static_cast<long>(ni));
    const std::vector<double> x = TermValues(inputs, range, nobs);
    // Same layout as x, one row of nobs values per output. With VAL it carries the known outputs
    // into the evaluation; otherwise it receives the computed ones.
    std::vector<double> out(static_cast<std::size_t>(no * nobs), MissingValue);
    const bool validate = p.Switch(kNntVal);
    if (validate) {
        for (std::int64_t o = 0; o < no; ++o) {
            if (!SeriesEnsureRange(series[o], range, "Using")) AbandonInstruction();
            std::int64_t i = 0;
            for (Entry t = range.start; t <= range.end; ++t) {
                if (!RangeEntryUsable(range, t)) continue;
                // The range was narrowed to the inputs only, so a known output may be absent here.
                // It is stored as missing and still takes its column, which keeps the row aligned
                // with x.
                const double* v = SeriesEntryAddress(series[o], t);
                out[static_cast<std::size_t>(o * nobs + i++)] = v ? *v : MissingValue;
            }
        }
        SetScalarVariable("%FUNCVAL", EvaluateNeuralNet(memory, nobs, x.data(), out.data(), true));
        return;
    }
    // The inputs were copied into x beforehand, so writing the results cannot disturb them even
    // when a series is both input and output.
    EvaluateNeuralNet(memory, nobs, x.data(), out.data(), false);
    for (std::int64_t o = 0; o < no; ++o) {
        EntryArray<double> target = PrepareSeriesForWriting(series[o], range);
        std::int64_t i = 0;
        // The index i advances at usable entries only, matching the way TermValues packed the
        // inputs; skipped entries within the range are set to missing.
        for (Entry t = range.start; t <= range.end; ++t)
            target[t] = RangeEntryUsable(range, t) ? out[static_cast<std::size_t>(o * nobs + i++)] : MissingValue;
    }
}

}  // namespace

std::span<const InstructionRecord> NeuralNetInstructionRecords() {
    // Static storage keeps the records alive after the return, which the span needs because it
    // owns nothing.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("NNLEARN", kNnlOptions, "NNLEARN(options) start end", InstrNnlearn),
        MakeInstructionRecord("NNTEST", kNntOptions, "NNTEST(options) start end memory", InstrNntest),
    };
    return kRecords;
}
