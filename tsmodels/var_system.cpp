// SYSTEM, VARIABLES, LAGS, the deterministic terms (DET) and END(SYSTEM): the definition of
// a vector autoregression or of a system of listed equations.
#include "tsmodels/var_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/equation.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/matrix.h"
#include "core/messages_2xx.h"
#include "core/messages_6xx.h"
#include "core/messages_8xx.h"
#include "core/messages_11xx.h"
#include "core/messages_19xx.h"
#include "core/messages_20xx.h"
#include "core/model.h"
#include "core/series.h"
#include "core/state.h"
#include "core/text.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/symbols.h"
#include "language/view.h"
#include "regression/i_instruments.h"
#include "regression/regterms.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"
#include "tsmodels/var_prior.h"

using namespace tsmodels;

// The workspace holds a single definition, and the instructions below all change it through this
// reference, so what one of them stores is what the next one sees.
SystemDefinition& TheSystem() {
    return TheWorkspace().stores.Get<SystemDefinition>();
}

namespace {

// Opens a new definition: everything but the settings that outlive a SYSTEM is emptied.
void OpenSystem() {
    SystemDefinition& s = TheSystem();
    s = SystemDefinition();
    // Stage 1 is an open system without variables. VARIABLES raises it to 2, and END(SYSTEM) or
    // SystemFromModel to 3.
    s.stage = 1;
    s.kalmanState = 1;
}

// Stage 3 passes as well, so KFSET or TVARYING can still change a system that has already been
// ended or was taken from a model.
void RequireOpen() {
    if (TheSystem().stage < 1) RaiseErrorHere(Msg::NoSystemBeingDefined);
}

// The equations listed as parameters: names, numbers and TO between two numbers.
std::vector<EQUATION*> EquationListParameters(const InstructionView& p) {
    std::vector<EQUATION*> out;
    std::int64_t previous = 0;
    bool to = false;
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        const TypeCode type = p.ParameterType(i);
        if (type == 0) continue;
        if (type == kTypeEquation) {
            Word value[2];
            p.ParameterValue(i, value);
            out.push_back(reinterpret_cast<EQUATION*>(value[0]));
            previous = out.back() ? out.back()->number : 0;
        } else if (type == kTypeLabel && p.ParameterWord(i) == "TO") {
            to = true;
        } else {
            const std::int64_t n = p.ParameterInteger(i);
            if (n < 0) RaiseErrorHere(Msg::EquationNumberNegative, static_cast<long>(n));
            // After TO the run starts one past the previous number, which is already in the list:
            // 2 TO 5 adds 2, then 3, 4 and 5. An end at or below the previous number adds nothing.
            for (std::int64_t k = to ? previous + 1 : n; k <= n; ++k) out.push_back(EquationByNumber(k));
            to = false;
            previous = n;
        }
    }
    return out;
}

constexpr OptionDescriptor kSystemOptions[] = {
    {"KAL", OptionKind::Switch, 0, nullptr, 0},
    {"CMOM", OptionKind::Switch, 0, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
};
constexpr auto kOptModel = OptionIndex(kSystemOptions, "MODEL");
constexpr auto kOptCmom = OptionIndex(kSystemOptions, "CMOM");

void InstrSystem() {
    const InstructionView p;
    OpenSystem();
    SystemDefinition& s = TheSystem();
    s.crossMomentSwitch = p.Switch(kOptCmom);
    if (p.OptionGiven(kOptModel)) {
        // A new name becomes a model, which END(SYSTEM) fills.
        auto* model = p.OutputObject<MODEL>(kOptModel, kTypeModel);
        s.model = model;
        // The listed equations are not read in this case, because END(SYSTEM) creates new
        // equations for the members of the model.
        if (p.ParameterCount() > 0) ReportWarning(Msg::OptionsCannotBeUsedTogether, "MODEL", "parameter list of equations");
        return;
    }
    s.equations = EquationListParameters(p);
}

void InstrVariables() {
    const InstructionView p;
    RequireOpen();
    SystemDefinition& s = TheSystem();
    s.variables = p.SeriesListParameters(1, "Using");
    // This flag and stage 2 make END(SYSTEM) build the equations from variables and lags instead
    // of taking listed equations as they are.
    s.isVar = 1;
    s.stage = 2;
}

void InstrLags() {
    const InstructionView p;
    RequireOpen();
    std::vector<std::int64_t> lags;
    bool to = false;
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        if (p.ParameterType(i) == 0) continue;
        if (p.ParameterType(i) == kTypeLabel && p.ParameterWord(i) == "TO") {
            to = true;
            continue;
        }
        const std::int64_t n = p.ParameterInteger(i);
        if (to && !lags.empty()) {
            // The last lag is already stored, so 1 TO 4 continues with 2, 3 and 4. A TO with no
            // lag before it has no effect, and the number after it is stored alone.
            for (std::int64_t k = lags.back() + 1; k <= n; ++k) lags.push_back(k);
        } else {
            lags.push_back(n);
        }
        to = false;
    }
    TheSystem().lags = lags;
}

void InstrDeterministic() {
    RequireOpen();
    std::vector<Word> items;
    ParseRegressorListText(RestOfStatement().c_str(), items);
    // Only the unexpanded list is kept. END(SYSTEM) counts and expands it when it builds the
    // common term list.
    TheSystem().deterministicList.assign(items.begin(), items.end());
}

// The label of member i (from 1) of a model: %MODELEQN(name,i), the name shortened when
// the whole would not fit in the 16 characters of a label, so that the number is kept.
void MemberLabel(const MODEL* model, std::int64_t i, char (&out)[17]) {
    std::string name = model->Name();
    const std::string number = "," + std::to_string(i) + ")";
    // The fixed part takes 10 characters. For member 1 the number part ",1)" takes 3 and leaves 3
    // for the name, so LONGNAME gives %MODELEQN(LON,1), exactly 16 characters.
    const std::size_t room = 16 - std::strlen("%MODELEQN(") - number.size();
    if (name.size() > room) name.resize(room);
    std::snprintf(out, sizeof out, "%%MODELEQN(%s%s", name.c_str(), number.c_str());
}

void InstrEct() {
    const InstructionView p;
    SystemDefinition& s = TheSystem();
    // The error-correction form exists only inside a model.
    if (s.stage < 1 || !s.model) RaiseErrorHere(Msg::NoSystemBeingDefined);
    // The flag makes END(SYSTEM) replace the lags by a consecutive run and hand the equations
    // listed here to the model as its relations.
    s.ectFlag = 1;
    s.ectEquations = EquationListParameters(p);
    for (EQUATION* q : s.ectEquations) EQUATION::CheckDefined(q, true);
}

// The number of equations the system will have.
std::int64_t SystemSize(const SystemDefinition& s) {
    // Either list may still be empty: a system opened with MODEL has no equations until
    // END(SYSTEM), and one of listed equations has no variables. The larger count covers both
    // cases.
    return static_cast<std::int64_t>(std::max(s.equations.size(), s.variables.size()));
}

// The symmetric arrays of KFSET or TVARYING: NAME1, NAME2, ... (one per equation), or
// those given as parameters (at most one per equation).
std::vector<MATRIX*> CollectSymmetricArrays(const InstructionView& p, TextOption nameOption, const char* instruction) {
    // The size is taken as it stands now. Before VARIABLES, in a system without listed equations,
    // it is 0 and the result is empty whatever was asked for.
    const std::int64_t a = SystemSize(TheSystem());
    std::vector<MATRIX*> arrays;
    if (p.OptionGiven(nameOption) && p.OptionText(nameOption)) {
        std::string name = p.OptionText(nameOption);
        std::transform(name.begin(), name.end(), name.begin(), lexical::UpperChar);
        if (name.size() > 16) name.resize(16);
        for (std::int64_t i = 1; i <= a; ++i) {
            char field[17];
            NameAppendNumber16(field, name.c_str(), i);
            field[16] = '\0';
            std::string key(field);
            // The lookup key must end with the name itself, so the blanks that follow it in the
            // 16-character field are cut off. With NAME=COV the second key is COV2.
            key.erase(key.find_last_not_of(' ') + 1);
            arrays.push_back(static_cast<MATRIX*>(FindSymbolOfType(key.c_str(), kTypeSymmetricReal)));
        }
        return arrays;
    }
    // The loop stops once there is an array for each equation, so further parameters are neither
    // checked nor used. Omitted parameters are skipped and leave no gap in the list.
    for (int i = 1; i <= p.ParameterCount() && static_cast<std::int64_t>(arrays.size()) < a; ++i) {
        if (!p.ParameterGiven(i)) continue;
        if (p.ParameterType(i) != kTypeSymmetricReal) RaiseErrorHere(Msg::ParameterOfNotSymmetricArray, static_cast<long>(i), instruction);
        arrays.push_back(p.ParameterObject<MATRIX>(i));
    }
    return arrays;
}

constexpr OptionDescriptor kTvaryingOptions[] = {
    {"NAME", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kOptTvaryingName = OptionIndex(kTvaryingOptions, "NAME");

// TVARYING: the covariance of the per-entry drift of each equation's coefficients.
void InstrTvarying() {
    const InstructionView p;
    RequireOpen();
    SystemDefinition& s = TheSystem();
    // SystemFromModel leaves kalmanState at 0. A KFSET sets it back to 1, after which TVARYING is
    // accepted for such a system too.
    if (s.kalmanState == 0) RaiseErrorHere(Msg::CannotUpdateSystemTakenFromModel, "TVARYING");
    s.drift = CollectSymmetricArrays(p, kOptTvaryingName, "TVARYING");
}

constexpr OptionDescriptor kKfsetOptions[] = {
    {"NAME", OptionKind::Text, 0, nullptr, 0},
    {"SCALE", OptionKind::Switch, 0, nullptr, 1},
    {"CONSTANT", OptionKind::Switch, 0, nullptr, 1},
    {"V", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"LIK", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"VARIANCES", OptionKind::Choice, 0, "CONCENTRATED KNOWN", 1},
};
constexpr auto kOptKfsetName = OptionIndex(kKfsetOptions, "NAME");
constexpr auto kOptScale = OptionIndex(kKfsetOptions, "SCALE");
constexpr auto kOptConstant = OptionIndex(kKfsetOptions, "CONSTANT");
constexpr auto kOptKfsetV = OptionIndex(kKfsetOptions, "V");
constexpr auto kOptLik = OptionIndex(kKfsetOptions, "LIK");
constexpr auto kOptVariances = OptionIndex(kKfsetOptions, "VARIANCES");

// KFSET: the arrays that show the coefficient covariances, the likelihood sums, and
// whether the equations' variances are concentrated out or known (from V, from a card of
// values, or with NOCONSTANT from a card of variance series).
void InstrKfset() {
    const InstructionView p;
    RequireOpen();
    SystemDefinition& s = TheSystem();
    const std::int64_t a = SystemSize(s);
    s.kalmanState = 1;
    s.likelihood = nullptr;
    const bool vGiven = p.OptionGiven(kOptKfsetV), constant = p.Switch(kOptConstant);
    // Four conditions must hold together: SCALE on, CONSTANT on, no V, and VARIANCES at its first
    // choice, CONCENTRATED. Giving V is therefore enough to make the variances known, even when
    // VARIANCES is left alone.
    s.varianceConcentrated = p.Switch(kOptScale) && constant && !vGiven && p.OptionInteger(kOptVariances) == 1 ? 1 : 0;
    // Values and series of an earlier KFSET are dropped, since END(SYSTEM) compares their number
    // with the number of equations and leftovers would be counted.
    s.varianceValues.clear();
    s.varianceSeries.clear();
    if (p.OptionGiven(kOptLik)) {
        MATRIX* lik = OutputArrayOption(p, kOptLik, kTypeRectReal);
        // The array gets two rows and one column per equation, all zero, so that sums can be added
        // to it from a clean start.
        const std::vector<double> zeros(static_cast<std::size_t>(2 * a), 0.0);
        MATRIX::DimensionAndCopy(lik, 2, a, zeros.data());
        s.likelihood = lik;
    }
    s.kfset = CollectSymmetricArrays(p, kOptKfsetName, "KFSET");
    // Concentrated variances need no values, so the instruction ends before it reads any
    // supplementary card.
    if (s.varianceConcentrated) return;
    // V wins over NOCONSTANT: a given vector holds one fixed value per equation, so no card of
    // series is read.
    s.varianceConstant = constant || vGiven ? 1 : 0;
    if (!s.varianceConstant) {
        int count = 0;
        void** series = ReadSupplementaryCardArray(kTypeSeriesReal, static_cast<int>(a), &count, false);
        for (int i = 0; i < count; ++i) s.varianceSeries.push_back(static_cast<SERIES*>(series[i]));
        return;
    }
    const double* values = nullptr;
    // With V the count stays at one value per equation, the size CheckedData is asked for. With a
    // card it is passed by address to receive the number read.
    int count = static_cast<int>(a);
    if (vGiven) values = static_cast<const double*>(MATRIX::CheckedData(p.ExistingObject<MATRIX>(kOptKfsetV), a, 1));
    else values = static_cast<const double*>(ReadSupplementaryCard(kTypeReal, static_cast<int>(a), &count, false));
    for (int i = 0; i < count; ++i) {
        // Zero is accepted as a known variance; only missing and negative values are refused.
        if (!IsValidValue(values[i]) || values[i] < 0.0) RaiseErrorHere(Msg::KnownVarianceOfEquationMissing, static_cast<long>(i + 1));
        s.varianceValues.push_back(values[i]);
    }
}

// Checks the counts that the earlier instructions left, then completes the system in one of two
// ways. Without VARIABLES the listed equations are kept as they are. Otherwise each equation is
// given the common term list and its own variable as dependent, and with MODEL the new equations
// also become the members of the model.
void InstrEndSystem() {
    RequireOpen();
    SystemDefinition& s = TheSystem();
    if (s.ectFlag) {
        if (s.stage < 2) RaiseErrorHere(Msg::SystemVariablesMustBeGivenFirst);
        // The run goes up to the longest lag, so lags 1 and 4 become 1, 2, 3 and 4. Without LAGS
        // the run is just lag 1.
        const std::int64_t most = s.lags.empty() ? 1 : std::max<std::int64_t>(1, *std::max_element(s.lags.begin(), s.lags.end()));
        s.lags.clear();
        for (std::int64_t k = 1; k <= most; ++k) s.lags.push_back(k);
    }
    // The number of coefficient covariances: one per equation, but one shared by all the
    // equations of a vector autoregression without a prior, without several drifts and
    // with its variances concentrated out.
    const std::int64_t expected = SharesOneCovariance(s) ? 1 : SystemSize(s);
    if (!s.varianceConcentrated) {
        // A card may have supplied fewer entries than there are equations, or VARIABLES may have
        // changed the size since KFSET, so the count is compared again here.
        const std::int64_t known = static_cast<std::int64_t>(s.varianceConstant ? s.varianceValues.size() : s.varianceSeries.size());
        if (known != SystemSize(s)) RaiseErrorHere(Msg::KfsetGivesKnownVariancesForSystem, static_cast<long>(known), static_cast<long>(SystemSize(s)));
    }
    // An empty list is allowed here and for KFSET, since both instructions are optional; only a
    // list of the wrong length is an error.
    if (!s.drift.empty() && static_cast<std::int64_t>(s.drift.size()) != expected)
        RaiseErrorHere(Msg::SystemHasCoefficientCovariances, static_cast<long>(expected), static_cast<long>(s.drift.size()));
    if (!s.kfset.empty() && static_cast<std::int64_t>(s.kfset.size()) != expected)
        RaiseErrorHere(Msg::GivesArraysForSystemOfCoefficient, "KFSET", static_cast<long>(s.kfset.size()), static_cast<long>(expected));
    if (s.stage == 1) {
        // A negative term count marks an equation that exists but has not been defined.
        for (EQUATION* q : s.equations)
            if (!q || q->termCount < 0) RaiseErrorHere(Msg::EquationNotDefined, q ? q->Name() : "");
        s.stage = 3;
        return;
    }
    const std::int64_t nv = static_cast<std::int64_t>(s.variables.size());
    // When the counts already agree, the listed equations are used as they are. Otherwise a run of
    // consecutive numbers replaces them: it starts at 1 with no equation listed, or at the number
    // of the single one listed, so equation 5 with three variables gives 5, 6 and 7.
    if (!s.model && static_cast<std::int64_t>(s.equations.size()) != nv) {
        std::int64_t first = 1;
        if (s.equations.size() == 1) first = s.equations[0]->number;
        else if (s.equations.size() > 1)
            RaiseErrorHere(Msg::SystemListsEquationsForVariables, static_cast<long>(s.equations.size()), static_cast<long>(nv));
        if (first < 0) RaiseErrorHere(Msg::EquationNumberNegative, static_cast<long>(first));
        s.equations.clear();
        for (std::int64_t k = 0; k < nv; ++k) s.equations.push_back(EquationByNumber(first + k));
    }
    // This is the number of terms after expansion, not the length of the stored list. It sizes the
    // array that ExpandRegressorList fills below.
    s.deterministicTermCount =
        s.deterministicList.empty() ? 0
                                    : CountRegressorList(s.deterministicList.data(),
                                                         static_cast<std::int64_t>(s.deterministicList.size()));
    const std::int64_t nl = static_cast<std::int64_t>(s.lags.size());
    // Two variables at four lags with one deterministic term make 2 * 4 + 1 = 9 terms in each
    // equation.
    s.termsPerEquation = nl * nv + s.deterministicTermCount;
    if (s.model) {
        s.equations.clear();
        // The equations come from the permanent pool because the model keeps pointers to them
        // after the next SYSTEM empties this definition.
        for (std::int64_t k = 0; k < nv; ++k) s.equations.push_back(NewEQUATION(kPoolPermanent));
    }

    // The common term list: every variable at every lag, then the deterministic terms.
    std::vector<EquationTerm> terms;
    // The variable is the outer loop: X and Y at lags 1 and 2 give X{1}, X{2}, Y{1}, Y{2}.
    // PriorDummyWeights and ScalePriorWeights compute their rows from this order, so the loops
    // cannot be exchanged here alone.
    for (SERIES* v : s.variables)
        for (std::int64_t lag : s.lags) terms.push_back({TermRef::Series(v), lag});
    if (s.deterministicTermCount > 0) {
        std::vector<RegressorTerm> det(static_cast<std::size_t>(s.deterministicTermCount));
        ExpandRegressorList(det.data(), s.deterministicList.data(), static_cast<std::int64_t>(s.deterministicList.size()));
        for (const RegressorTerm& t : det) terms.push_back({TermRef::Series(t.series), t.lag});
    }
    for (std::int64_t i = 0; i < nv; ++i) {
        EQUATION* q = s.equations[static_cast<std::size_t>(i)];
        if (!q) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        // The size is set first because the next loop writes that many terms into the equation. An
        // equation that was defined before loses its old terms and dependent variable here.
        EQUATION::SetSize(q, s.termsPerEquation);
        for (std::int64_t k = 0; k < s.termsPerEquation; ++k) q->terms[k] = terms[static_cast<std::size_t>(k)];
        q->dependent = s.variables[static_cast<std::size_t>(i)];
        q->varianceStatus = 0;
        Univariate::SetSeries(q, nullptr, 0, 0);
    }
    // Reached only after each equation has its terms, since the errors above are raised before the
    // stage moves on.
    s.stage = 3;
    if (s.model) {
        // The model gets its size before its members are set. Members are indexed from 0, while
        // their labels count from 1.
        MODEL::SetSize(s.model, nv);
        for (std::int64_t i = 0; i < nv; ++i) {
            EQUATION* q = s.equations[static_cast<std::size_t>(i)];
            char label[17];
            MemberLabel(s.model, i + 1, label);
            q->SetNameExact(label);
            MODEL::SetMember(s.model, i, q);
        }
        s.model->errorCorrection = s.ectFlag;
        s.model->errorCorrectionCount = s.ectFlag ? static_cast<std::int64_t>(s.ectEquations.size()) : 0;
        // Cleared first, so that a model redefined without error correction does not keep the
        // relations of its earlier form.
        s.model->relations = nullptr;
        if (s.model->errorCorrectionCount > 0) {
            // The relations live as long as the model, whatever the next SYSTEM does.
            auto** relations = static_cast<EQUATION**>(
                MemAlloc(kPoolPermanent, s.model->errorCorrectionCount, static_cast<std::int64_t>(sizeof(EQUATION*))));
            // Only the pointers are copied; the model and the definition refer to the same
            // equations.
            for (std::int64_t c = 0; c < s.model->errorCorrectionCount; ++c) relations[c] = s.ectEquations[static_cast<std::size_t>(c)];
            s.model->relations = relations;
        }
    }
    // Only a system with variables gets this far, because one of listed equations has returned
    // above.
    PrintPriorSummary();
}

}  // namespace

// Opens a system around the equations of an existing model and marks it complete at once, without
// END(SYSTEM). The variables, lags and term list stay empty, so code that works on such a system
// has to go by its equations. A member that is not an equation stops it with an error.
void SystemFromModel(MODEL* model) {
    OpenSystem();
    SystemDefinition& s = TheSystem();
    s.model = model;
    for (std::int64_t i = 0; i < MODEL::Size(model); ++i) {
        EQUATION* q = model->members[i].Equation();
        if (!q) RaiseErrorHere(Msg::CannotBeComputedForNonlinearModel, "ESTIMATE of a model with formulas");
        s.equations.push_back(q);
    }
    // With 0 here KnownVariances answers false for this system, whatever the variance settings
    // are, until a KFSET sets it to 1.
    s.kalmanState = 0;
    s.stage = 3;
}

// Equations with the same regressors share one cross-product matrix, so their coefficient
// covariances differ only by the variance factor, which concentration takes out. A prior, separate
// drifts or known variances would make them differ. END(SYSTEM) uses the answer to decide how many
// arrays KFSET and TVARYING must have given.
bool SharesOneCovariance(const SystemDefinition& s) {
    return s.stage > 1 && s.isVar && s.priorType == kPriorNone && s.drift.size() <= 1 && s.varianceConcentrated;
}

bool KnownVariances(const SystemDefinition& s) {
    return s.kalmanState != 0 && !s.varianceConcentrated;
}

// Returns the known variance of equation i, counted from 0, at entry t. Fixed values ignore t,
// while series are read at that entry. The messages count equations from 1, hence the i + 1 below.
double KnownVariance(const SystemDefinition& s, std::int64_t i, Entry t) {
    const auto k = static_cast<std::size_t>(i);
    if (s.varianceConstant) {
        if (k >= s.varianceValues.size())
            RaiseErrorHere(Msg::KfsetGivesKnownVariancesForSystem, static_cast<long>(s.varianceValues.size()), static_cast<long>(s.equations.size()));
        return s.varianceValues[k];
    }
    if (k >= s.varianceSeries.size())
        RaiseErrorHere(Msg::KfsetGivesKnownVariancesForSystem, static_cast<long>(s.varianceSeries.size()), static_cast<long>(s.equations.size()));
    // Without an entry there is nothing to read from the series, so a neutral factor of 1 is
    // returned. The index has been checked by then.
    if (t == kNotGiven) return 1.0;
    const SERIES* series = s.varianceSeries[k];
    const double* v = SeriesEntryAddress(series, t);
    // An entry without an address, a missing value and a negative value all end in the same error;
    // zero passes.
    if (!v || !IsValidValue(*v) || *v < 0.0) {
        char name[64];
        series->LabelText(name, sizeof name);
        RaiseErrorHere(Msg::VarianceSeriesOfEquationMissing, name, static_cast<long>(i + 1), static_cast<long>(t));
    }
    return *v;
}

// Copies the coefficient covariances into the arrays named by KFSET, each redimensioned to the
// term count of its equation. The shortest of the three lists sets the limit, so a shared
// covariance with a single array is shown once, with the size of the first equation. Null arrays
// are skipped.
void ShowCovariances(SystemDefinition& s) {
    for (std::size_t i = 0; i < s.kfset.size() && i < s.covariances.size() && i < s.equations.size(); ++i)
        if (s.kfset[i]) {
            const std::int64_t n = s.equations[i]->termCount;
            MATRIX::DimensionAndCopy(s.kfset[i], n, n, s.covariances[i].data());
        }
}

std::span<const InstructionRecord> SystemInstructionRecords() {
    // The table is static because the returned span only points to it and must stay valid after
    // the call.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SYSTEM", kSystemOptions, "SYSTEM(options) equations", InstrSystem),
        MakeInstructionRecord("VARIABLES", "VARIABLES series", InstrVariables),
        MakeInstructionRecord("LAGS", "LAGS lags", InstrLags),
        MakeInstructionRecord("DETERMINISTIC", "DETERMINISTIC regressors", InstrDeterministic),
        MakeInstructionRecord("END(SYSTEM)", "END(SYSTEM)", InstrEndSystem),
        MakeInstructionRecord("ECT", "ECT equations", InstrEct),
        MakeInstructionRecord("KFSET", kKfsetOptions, "KFSET(options) symmetric arrays", InstrKfset),
        MakeInstructionRecord("TVARYING", kTvaryingOptions, "TVARYING(options) symmetric arrays", InstrTvarying),
    };
    return kRecords;
}
