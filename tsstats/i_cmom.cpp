// CMOM: the cross-product matrix of a list of variables (series with lags, the constant
// included) over a range, raw, centred or as correlations. Unless MATRIX names an array of
// the user's, the result is the cross-moment store %CMOM, with its variables and sample,
// from which LINREG(CMOM) estimates later.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/variables.h"
#include "language/view.h"
#include "regression/cmomstore.h"
#include "regression/i_instruments.h"
#include "regression/lastreg_equation.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/termlabels.h"
#include "tsstats/registration.h"

namespace {

enum {
    kOptEnt, kOptEquation, kOptLast, kOptDep, kOptMatrix, kOptPrint, kOptSmpl, kOptSpread, kOptWeight,
    kOptInstruments, kOptCenter, kOptCorr, kOptSetup, kOptZxm, kOptionCount
};
constexpr OptionDescriptor kOptions[] = {
    {"ENTRIES", OptionKind::Integer, 0, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"LASTREG", OptionKind::Switch, 0, nullptr, 0},
    {"DEPVAR", OptionKind::Switch, 0, nullptr, 1},
    {"MATRIX", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"SMPL", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"SPREAD", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"WEIGHT", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"INSTRUMENTS", OptionKind::Switch, 0, nullptr, 0},
    {"CENTER", OptionKind::Switch, 0, nullptr, 0},
    {"CORR", OptionKind::Switch, 0, nullptr, 0},
    {"SETUP", OptionKind::Switch, 0, nullptr, 0},
    {"ZXMATRIX", OptionKind::Object, kTypeRectReal, nullptr, 0},
};
static_assert(sizeof kOptions / sizeof kOptions[0] == kOptionCount);

ExpressionCode* CodeOption(const InstructionView& p, int k) { return p.OptionGiven(k) ? p.OptionCode(k) : nullptr; }

template <class T = MATRIX>
T* ObjectOption(const InstructionView& p, int k) {
    return p.OptionGiven(k) ? p.OptionObject<T>(k) : nullptr;
}

std::vector<RegressorTerm> CardTerms(const InstructionView& p, int expected) {
    const std::span<const Word> card = p.RegressorCard(expected, true);
    return RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()));
}

// The variable list: the last regression's regressors, the instruments, an equation's
// terms or the card, with the dependent variable last where there is one and DEPVAR is on.
std::vector<RegressorTerm> VariableList(const InstructionView& p) {
    std::vector<RegressorTerm> terms;
    const bool dep = p.Switch(kOptDep);
    if (p.Switch(kOptLast)) {
        const RegResults& last = LastRegression();
        if (!(last.flags & kResultCoefficients) || !last.terms || last.regressors <= 0) RaiseErrorHere(1401);
        terms.assign(last.terms, last.terms + last.regressors);
        if (dep && last.dependent) terms.push_back({last.dependent, 0});
    } else if (p.Switch(kOptInstruments)) {
        const std::int64_t k = InstrumentCount();
        if (k <= 0) RaiseErrorHere(1408);
        terms.assign(InstrumentTerms(), InstrumentTerms() + k);
    } else if (auto* equation = ObjectOption<EQUATION>(p, kOptEquation)) {
        terms = EquationRegressorTerms(equation);
        if (SERIES* y = EquationDependent(equation); dep && y) terms.push_back({y, 0});
    } else {
        terms = CardTerms(p, static_cast<int>(p.OptionInteger(kOptEnt)));
    }
    for (const RegressorTerm& t : terms)
        if (!t.series) RaiseErrorHere(506, "(none)", "CMOM", std::int64_t{0}, std::int64_t{0});
    return terms;
}

void TrimAndMask(EntryRange& range, const std::vector<RegressorTerm>& terms, bool mask) {
    for (const RegressorTerm& t : terms) {
        if (t.series->constant) continue;
        if (!(mask ? MaskMissingEntries(range, t.series, t.lag) : TrimRangeToSeries(range, t.series, t.lag)))
            AbandonInstruction();
    }
}

void InstrCmom() {
    const InstructionView p;
    std::vector<RegressorTerm> terms = VariableList(p);
    const auto k = static_cast<std::int64_t>(terms.size());
    if (k == 0) RaiseErrorHere(403, "CMOM", "variables");

    MATRIX* target = ObjectOption(p, kOptMatrix);
    CmomStore& store = TheCmomStore();
    EntryRange range;
    p.RangeParameters(1, range);
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    TrimAndMask(range, terms, false);
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(510, range.start);
    if (range.end < range.start) {
        if (startGiven && endGiven) RaiseErrorHere(511, range.start, range.end);
        RaiseErrorHere(510, range.start);
    }
    if (!BuildSmplMask(range, CodeOption(p, kOptSmpl))) AbandonInstruction();
    TrimAndMask(range, terms, true);

    // The store's variables and sample; the matrix itself only without MATRIX.
    store.defined = true;
    store.kept = !target;
    store.terms = terms;
    store.means.assign(static_cast<std::size_t>(k), 0.0);
    double* matrix = target ? static_cast<double*>(DimensionArray(target, k, k)) : PrepareCmomMatrix(k);
    if (target) SetScalarVariable("%NCMOM", k);
    if (p.Switch(kOptSetup)) {
        store.kept = false;
        KeepCmomSample(range);
        return;
    }

    std::vector<RegressorTerm> second;
    MATRIX* zxm = ObjectOption(p, kOptZxm);
    if (zxm) {
        if (p.Switch(kOptInstruments) && p.Switch(kOptLast)) {
            const std::int64_t c = InstrumentCount();
            if (c <= 0) RaiseErrorHere(1408);
            second.assign(InstrumentTerms(), InstrumentTerms() + c);
        } else {
            second = CardTerms(p, 0);
        }
        TrimAndMask(range, second, false);
        TrimAndMask(range, second, true);
    }
    if (ExpressionCode* code = CodeOption(p, kOptSpread)) range.spread = EvaluateOverRange(range, code, kCheckNotPositive);
    if (ExpressionCode* code = CodeOption(p, kOptWeight)) range.weight = EvaluateOverRange(range, code, kCheckNegative);
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(510, range.start);

    std::vector<ColumnData> columns(static_cast<std::size_t>(k));
    ResolveTermDataPointers(terms.data(), k, columns.data(), {}, {});
    const RegressorSource source = MakeColumnSource(columns.data(), k, range);
    std::vector<double> row(static_cast<std::size_t>(k));
    if (zxm) {
        const auto c = static_cast<std::int64_t>(second.size());
        std::vector<ColumnData> zColumns(static_cast<std::size_t>(c));
        ResolveTermDataPointers(second.data(), c, zColumns.data(), {}, {});
        const RegressorSource zSource = MakeColumnSource(zColumns.data(), c, range);
        std::vector<double> zRow(static_cast<std::size_t>(c > 0 ? c : 1));
        auto* out = static_cast<double*>(DimensionArray(zxm, k, c));
        const std::int64_t used = AccumulateCrossProductsOfTwo(out, source, k, row.data(), zSource, c, zRow.data(), range);
        SetScalarVariable("%NOBS", used);
        store.kept = false;
        KeepCmomSample(range);
        return;
    }
    const bool corr = p.Switch(kOptCorr);
    const bool centre = corr || p.Switch(kOptCenter);
    const std::int64_t used = AccumulateCrossProducts(matrix, store.means.data(), source, k, row.data(), range,
                                                      centre ? kCrossCentre : 0);
    store.observations = used;
    if (corr) {
        std::vector<double> scale(static_cast<std::size_t>(k), 0.0);
        for (std::int64_t i = 0; i < k; ++i) {
            const double c = matrix[i * (i + 1) / 2 + i];
            scale[static_cast<std::size_t>(i)] = c > 0.0 ? 1.0 / std::sqrt(c) : 0.0;
        }
        for (std::int64_t i = 0; i < k; ++i)
            for (std::int64_t j = 0; j <= i; ++j) matrix[i * (i + 1) / 2 + j] *= scale[static_cast<std::size_t>(i)] * scale[static_cast<std::size_t>(j)];
    }
    if (centre) store.kept = false;
    if (p.Switch(kOptPrint)) {
        char* labels = MakeTermLabels(terms.data(), k, nullptr);
        ShowCovarianceMatrix(corr ? "Correlation Matrix" : "Cross-Product Matrix", labels, matrix, k, false);
    }
    SetScalarVariable("%NOBS", used);
    SetMatrixVariable("%MEANV", k, 1, store.means.data());
    KeepCmomSample(range);
}

}  // namespace

std::span<const InstructionRecord> CmomInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("CMOM", kOptions, "CMOM(options) start end", InstrCmom),
    };
    return kRecords;
}
