// INITIAL: start values for the coefficients of an ARMA-type equation, from the
// autocovariances of its dependent series (or a series of given autocovariances), or
// copied from another equation term by term.
#include <algorithm>
#include <string>
#include <vector>

#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_8xx.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "language/instable.h"
#include "language/view.h"
#include "regression/regout.h"
#include "sources/formatio/printf.h"
#include "tsmodels/boxjenk.h"
#include "tsmodels/registration.h"

namespace {

const char kUsage[] = "INITIAL(options) equation start end";

// PRINT is on by default. TRANSFER is tested before COVARIANCES, so when both are given the
// autocovariances are not used.
constexpr OptionDescriptor kOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"COVARIANCES", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"TRANSFER", OptionKind::Object, kTypeEquation, nullptr, 0},
};
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptCov = OptionIndex(kOptions, "COVARIANCES");
constexpr auto kOptTransfer = OptionIndex(kOptions, "TRANSFER");

// Cuts the name to 16 characters for messages and headings; a null name becomes an empty string.
std::string Name16(const EQUATION* q) {
    const char* name = q->Name();
    return std::string(name ? name : "").substr(0, 16);
}

// The parameter may be an equation or the number of one. The function either returns a usable
// pointer or raises an error, so the caller does not test for null.
EQUATION* EquationOf(const InstructionView& p) {
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "INITIAL", "equation");
    if (p.ParameterType(1) == kTypeEquation) return p.ParameterObject<EQUATION>(1);
    EQUATION* e = EquationByNumber(p.ParameterInteger(1));
    if (!e) RaiseErrorHere(Msg::EquationNotDefined, std::to_string(p.ParameterInteger(1)).c_str());
    return e;
}

// Fills the equation's coefficients in place. Without TRANSFER it gathers the AR and MA lags from
// the terms, obtains autocovariances up to the lag they call for, has ArmaStartValues solve for
// the coefficients, and then puts them back term by term.
void InstrInitial() {
    const InstructionView p;
    EQUATION* q = EquationOf(p);
    // A negative term count marks an equation that has not been defined; zero terms is allowed and
    // passes through with nothing to fill.
    if (q->termCount < 0) RaiseErrorHere(Msg::EquationNotDefined, Name16(q).c_str());
    const std::int64_t k = q->termCount;
    double* b = q->Coefficients();
    // An equation may have terms but no coefficient vector yet, so one is made at the size it
    // already has and the pointer is fetched again.
    if (k > 0 && !b) {
        EQUATION::SetSize(q, k);
        b = q->Coefficients();
    }
    // Old coefficients are cleared first, so a term that is not AR, MA or constant ends at zero in
    // the autocovariance branch.
    std::fill(b, b + k, 0.0);

    if (EQUATION* other = p.GivenObject<EQUATION>(kOptTransfer)) {
        EQUATION::CopyCoefficientsByTerm(q, other);
    } else {
        // The AR lags (terms on the dependent series) and MA lags (terms on %MVGAVGE).
        std::vector<Entry> ar, ma;
        // Only positive lags count: a current or leading value of the dependent series is not an
        // AR term.
        for (std::int64_t i = 0; i < k; ++i) {
            const EquationTerm& t = q->terms[i];
            if (IsMvgAvgeTerm(t.ref) && t.lag > 0) ma.push_back(t.lag);
            else if (q->dependent && t.ref == TermRef::Series(q->dependent) && t.lag > 0) ar.push_back(t.lag);
        }
        // Sorting puts the highest lag last, where back() finds it. It also breaks the match with
        // the order of the terms, so the results are assigned by lag further down.
        std::sort(ar.begin(), ar.end());
        std::sort(ma.begin(), ma.end());
        // The AR equations of an ARMA process reach from the highest MA lag on by the highest AR
        // lag, so autocovariances are needed up to the sum of the two. AR lags 1 and 4 with MA lag
        // 1 give c = 5, hence six values for lags 0 to 5.
        const Entry c = (ar.empty() ? 0 : ar.back()) + (ma.empty() ? 0 : ma.back());
        std::vector<double> gamma(static_cast<std::size_t>(c + 1), 0.0);
        // Stays zero when autocovariances are given, since they say nothing of the level; the
        // constant then starts at zero.
        double mean = 0.0;
        int iterations = 50;
        if (SERIES* cov = p.GivenObject<SERIES>(kOptCov)) {
            EntryRange lags;
            // Entry 1 of the given series holds lag 0, so lag j is read from entry j + 1 and c + 1
            // entries are required.
            lags.start = 1;
            lags.end = c + 1;
            if (!SeriesEnsureRange(cov, lags, "Using")) AbandonInstruction();
            bool missing = false;
            for (Entry lag = 0; lag <= c; ++lag) {
                const double* v = SeriesEntryAddress(cov, lag + 1);
                if (v && IsValidValue(*v)) gamma[static_cast<std::size_t>(lag)] = *v;
                else missing = true;
            }
            // Missing autocovariances keep the zero they were initialised with, and the
            // calculation goes on after the warning.
            if (missing) ReportWarning(Msg::InitialAutocovarianceSeriesLacksValuesUp, static_cast<long>(c));
        } else {
            SERIES* y = q->dependent;
            if (!y) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "INITIAL", 0L, 0L);
            EntryRange range;
            p.RangeParameters(2, range);
            // The order matters: the range must be trimmed and settled before a mask can be laid
            // over it, and the series' missing entries are then taken out of that mask. The first
            // step to fail ends the instruction.
            if (!TrimRangeToSeries(range, y, 0) || !ResolveRangeNonEmpty(range) || !BuildSmplMask(range, nullptr) ||
                !MaskMissingEntries(range, y, 0))
                AbandonInstruction();
            if (CountRangeEntries(range) < 1) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
            EntryArray<double> data = NewTempEntryArray<double>(range.start, range.end);
            double sum = 0.0;
            std::int64_t n = 0;
            for (Entry t = range.start; t <= range.end; ++t) {
                const double* v = SeriesEntryAddress(y, t);
                // An entry excluded by the mask is stored as missing, which keeps it out of the
                // mean as well.
                data[t] = v && RangeEntryUsable(range, t) ? *v : MissingValue;
                if (IsValidValue(data[t])) {
                    sum += data[t];
                    ++n;
                }
            }
            mean = n > 0 ? sum / static_cast<double>(n) : 0.0;
            std::int64_t usable = 0;
            if (SerialCorrelation().autocorrelations)
                SerialCorrelation().autocorrelations(data, range, static_cast<int>(c), true, gamma.data(), nullptr, nullptr,
                                                     true, &usable);
            iterations = 20;
        }
        std::vector<double> phi(ar.size(), 0.0), theta(ma.size(), 0.0);
        // The outputs run parallel to the sorted lags: phi[j] belongs to lag ar[j] and theta[j] to
        // lag ma[j].
        ArmaStartValues(ar, phi.data(), ma, theta.data(), gamma.data(), iterations);
        double arSum = 0.0;
        for (double v : phi) arSum += v;
        for (std::int64_t i = 0; i < k; ++i) {
            const EquationTerm& t = q->terms[i];
            if (IsMvgAvgeTerm(t.ref)) {
                // Matches by lag, not position. If the terms list lag 4 before lag 1, the sorted
                // lags are 1 and 4, and the first term takes element 1.
                for (std::size_t j = 0; j < ma.size(); ++j)
                    if (ma[j] == t.lag) b[i] = theta[j];
            } else if (q->dependent && t.ref == TermRef::Series(q->dependent) && t.lag > 0) {
                for (std::size_t j = 0; j < ar.size(); ++j)
                    if (ar[j] == t.lag) b[i] = phi[j];
            } else if (IsConstantTerm(t.ref) && t.lag == 0) {
                // A stationary process with mean m has the constant m times one minus the sum of
                // its AR coefficients. With a mean of 10 and coefficients 0.5 and 0.2 the constant
                // starts at 0.3 * 10 = 3.
                b[i] = (1.0 - arSum) * mean;
            }
        }
    }
    // Reached from both branches, so transferred coefficients are listed too.
    if (p.Switch(kOptPrint)) {
        OutputPrintf("\nInitial Estimates for Equation %s\n", Name16(q).c_str());
        ListEquation(q);
        OutputPrintf("\n");
    }
}

}  // namespace

std::span<const InstructionRecord> InitialInstructionRecords() {
    // Static, as the caller receives a view of this array and not a copy.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("INITIAL", kOptions, kUsage, InstrInitial),
    };
    return kRecords;
}
