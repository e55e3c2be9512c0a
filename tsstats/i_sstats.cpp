// SSTATS: expressions evaluated at every entry of a range and reduced to a sum, mean,
// product, extreme or fractile, each stored into a variable.
//
//   SSTATS(options) start end expression variable expression variable ...
//
// The expressions are kept as compiled code by the parameter parser and evaluated at each
// entry with T the entry; the variables are the names written (a new name becomes a REAL
// variable).
#include "tsstats/registration.h"

#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/missing.h"
#include "core/series.h"
#include "eval/evaluator.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/params.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/fractiles.h"
#include "tsstats/entryloop.h"
#include "tsstats/statcommon.h"

namespace {

using namespace tsstats;

// Reduces each expression to one number in its own pass over the range. InstrSstats settles one
// reduction for the whole instruction from the options, builds the sample mask and weights, runs
// STARTUP once, then calls ReducePair for each expression and stores the result at once. The entry
// loop scope sets the current entry before an evaluation, so the expressions must run inside it.
// The closing % variables describe the last pair reduced.
constexpr OptionDescriptor kSstatsOwnOptions[] = {
    {"PRODUCT", OptionKind::Switch, 0, nullptr, 0},
    {"MAXIMUM", OptionKind::Switch, 0, nullptr, 0},
    {"MINIMUM", OptionKind::Switch, 0, nullptr, 0},
    {"MEAN", OptionKind::Switch, 0, nullptr, 0},
    {"FRACTILE", OptionKind::Real, 0, nullptr, 0},
    {"PANEL", OptionKind::Switch, 0, nullptr, 1},
    {"STARTUP", OptionKind::Expression, 0, nullptr, 0},
};
constexpr auto kSstatsOptions = JoinOptions(kSstatsOwnOptions, kSmplGroup, kWeightGroup);
constexpr SampleSlots kSstatsSample = SampleOptionSlots(kSstatsOptions);
constexpr auto kProduct = OptionIndex(kSstatsOptions, "PRODUCT");
constexpr auto kMaximum = OptionIndex(kSstatsOptions, "MAXIMUM");
constexpr auto kMinimum = OptionIndex(kSstatsOptions, "MINIMUM");
constexpr auto kMean = OptionIndex(kSstatsOptions, "MEAN");
constexpr auto kFractile = OptionIndex(kSstatsOptions, "FRACTILE");
constexpr auto kPanel = OptionIndex(kSstatsOptions, "PANEL");
constexpr auto kStartup = OptionIndex(kSstatsOptions, "STARTUP");

// Parameters 1 and 2 are the range; then expression and variable pairs.
ParameterForm SstatsParameterForm(int i) {
    // Parameter 3 is a formula, 4 its variable, 5 the next formula; the loop in InstrSstats steps
    // by two from 3 and relies on the same rule.
    if (i <= 2) return ParameterForm::Value;
    return i % 2 == 1 ? ParameterForm::Formula : ParameterForm::Variable;
}

enum class Reduction { Sum, Product, Maximum, Minimum, Fractile };

// Marks the code in place and returns the same pointer; null passes through, so that callers can
// wrap an option that was not given.
ExpressionCode* OwnLevel(ExpressionCode* code) {
    if (code) code->kind = kCodeOwnTempLevel;
    return code;
}

// count holds the number of valid values used; extreme is set only for a maximum or minimum and
// means nothing while count is 0.
struct PairResult {
    double value = MissingValue;
    std::int64_t count = 0;
    Entry extreme = 0;
};

PairResult ReducePair(ExpressionCode* code, const EntryRange& range, Reduction mode, bool mean, double fraction,
                      EntryLoopScope& loop) {
    PairResult out;
    // 1 is the neutral start for a product; for the extremes it is never compared, because the
    // first valid value replaces it.
    double total = mode == Reduction::Sum ? 0.0 : 1.0, weights = 0.0;
    std::vector<double> kept;
    if (mode == Reduction::Fractile) kept.assign(static_cast<std::size_t>(range.end - range.start + 1), MissingValue);
    for (Entry t = range.start; t <= range.end; ++t) {
        if (((t - range.start) & 4095) == 4095) PollUserBreak();
        if (!RangeEntryUsable(range, t)) continue;
        loop.At(t);
        const double v = EvaluateReal(code);
        if (mode == Reduction::Fractile) kept[static_cast<std::size_t>(t - range.start)] = v;
        if (!IsValidValue(v)) continue;
        ++out.count;
        const double w = range.weight.empty() ? 1.0 : range.weight[t];
        switch (mode) {
            case Reduction::Sum:
                total += w * v;
                weights += w;
                break;
            case Reduction::Product:
                total *= v;
                break;
            case Reduction::Maximum:
                // The strict comparison keeps the first of equal values: 3, 7, 7 at entries 1, 2,
                // 3 give entry 2.
                if (out.count == 1 || v > total) total = v, out.extreme = t;
                break;
            case Reduction::Minimum:
                if (out.count == 1 || v < total) total = v, out.extreme = t;
                break;
            case Reduction::Fractile:
                break;
        }
    }
    if (out.count == 0) {
        out.value = mode == Reduction::Sum ? 0.0 : MissingValue;
    } else if (mean) {
        // Values 2 and 4 with weights 1 and 3 give 14 / 4 = 3.5; weights adding to zero leave the
        // mean missing.
        out.value = weights != 0 ? total / weights : MissingValue;
    } else if (mode == Reduction::Fractile) {
        out.value = FractileOfRange(kept.data(), nullptr, 0, static_cast<std::int64_t>(kept.size()) - 1, nullptr, fraction);
    } else {
        out.value = total;
    }
    return out;
}

void InstrSstats() {
    const InstructionView p;
    const bool fractile = p.OptionGiven(kFractile);
    const bool mean = p.Switch(kMean);
    Reduction mode = Reduction::Sum;
    // MEAN wins over the other choices and works through the Sum mode; after it the order is
    // product, maximum, minimum, fractile.
    if (!mean) {
        if (p.Switch(kProduct))
            mode = Reduction::Product;
        else if (p.Switch(kMaximum))
            mode = Reduction::Maximum;
        else if (p.Switch(kMinimum))
            mode = Reduction::Minimum;
        else if (fractile)
            mode = Reduction::Fractile;
    }
    const double fraction = fractile && p.OptionReal(kFractile) ? *p.OptionReal(kFractile) : MissingValue;

    EntryRange range;
    p.RangeParameters(1, range);
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    {
        EntryLoopScope guard(p.Switch(kPanel));
        // The mask step comes before the weights, because the weight evaluation is handed the same
        // range afterwards.
        if (!BuildSmplMask(range, OwnLevel(p.GivenCode(kSstatsSample.smpl)))) AbandonInstruction();
        if (ExpressionCode* code = OwnLevel(p.GivenCode(kSstatsSample.weight)))
            range.weight = EvaluateOverRange(range, code, kCheckNegative);
    }

    PairResult last;
    {
        EntryLoopScope loop(p.Switch(kPanel));
        // Sets the first entry before STARTUP, which is evaluated once, ahead of the pairs, with
        // its result discarded.
        loop.At(range.start);
        CleanupEntry context(EntryErrorContext, loop.EntryEvaluated());
        if (ExpressionCode* startup = OwnLevel(p.GivenCode(kStartup))) {
            Word type = 0;
            EvaluateExpression(&type, startup);
        }
        for (int i = 3; i <= p.ParameterCount(); i += 2) {
            ExpressionCode* code = OwnLevel(p.ParameterCode(i));
            if (!code) continue;
            last = ReducePair(code, range, mode, mean, fraction, loop);
            // Stored before the next pair starts, so a later expression can use the variable of an
            // earlier pair.
            p.StoreIntoVariable(i + 1, last.value);
        }
    }
    SetScalarVariable("%NOBS", last.count);
    // With no valid value there is no entry to report, so %MAXENT and %MINENT are not set here.
    if (last.count > 0 && mode == Reduction::Maximum) SetScalarVariable("%MAXENT", last.extreme);
    if (last.count > 0 && mode == Reduction::Minimum) SetScalarVariable("%MINENT", last.extreme);
}

}  // namespace

void RegisterSstatsParameterForms() {
    SetParameterForms(InstructionCode("SSTATS"), SstatsParameterForm, kTypeReal);
}

std::span<const InstructionRecord> SstatsInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SSTATS", kSstatsOptions, "SSTATS(options) start end expression variable ...",
                              InstrSstats),
    };
    return kRecords;
}
