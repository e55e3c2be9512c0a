/*
 * Turns the shared option groups into the settings and arrays the estimators work with, and writes
 * the covariance group back as instruction text. Clusters are evaluated first, since that can
 * shrink the range's mask, and the resulting array is then passed to the reader of the covariance
 * options. The weight matrix is loaded separately into the work area.
 */
#include "regression/optiongroups.h"

#include <cstring>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_14xx.h"
#include "language/instruction_text.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "regression/covariance.h"
#include "regression/workarea.h"

EntryArray<double> ClusterValues(const InstructionView& p, const CovarianceSlots& slots, EntryRange& range) {
    if (ExpressionCode* code = p.GivenCode(slots.cluster)) return EvaluateOverRange(range, code, kCheckMissing);
    return {};
}

void ReadCovarianceOptions(const InstructionView& p, const CovarianceSlots& slots, const EntryArray<double>& clusters,
                           const EntryRange& range, CovarianceOptions& options) {
    const int window = static_cast<int>(p.GivenInteger(slots.window, slots.windowDefault));
    SetCovarianceOptions(options, p.GivenReal(slots.lags), window, p.GivenObject<MATRIX>(slots.form),
                         p.GivenReal(slots.damp), clusters, range);
}

bool LagWindowGiven(const InstructionView& p, const CovarianceSlots& slots) {
    // The window is tested with OptionGiven because reading its value falls back on the
    // instruction's default, which would hide that the field gave none.
    return p.GivenReal(slots.lags) || p.OptionGiven(slots.window) || p.OptionGiven(slots.form);
}

// With the switch set, lags 4 and Newey, this writes ROBUST, LAGS and LWINDOW=NEWEY; with lags 0
// it writes ROBUST alone. The panel window is written whatever the lags are.
void WriteCovarianceOptions(InstructionText& text, bool robustSwitch, double lags, LagWindowEntry window) {
    if (robustSwitch) text.Switch("ROBUST");
    if (window == LagWindowEntry::Panel) {
        text.Choice("LWINDOW", "PANEL");
        return;
    }
    if (lags <= 0) return;
    text.Real("LAGS", lags);
    switch (window) {
        case LagWindowEntry::Newey: text.Choice("LWINDOW", "NEWEY"); break;
        case LagWindowEntry::Parzen: text.Choice("LWINDOW", "PARZEN"); break;
        case LagWindowEntry::Quadratic: text.Choice("LWINDOW", "QUADRATIC"); break;
        default: break;
    }
}

bool LoadWeightMatrix(const InstructionView& p, const InstrumentSlots& slots, RegressionWork& work, std::int64_t m) {
    MATRIX* given = p.GivenObject<MATRIX>(slots.wmatrix);
    MATRIX* inverse = p.GivenObject<MATRIX>(slots.iwmatrix);
    if (!given && !inverse) return false;
    auto* data = static_cast<double*>(MATRIX::CheckedData(given ? given : inverse, m, m));
    if (!data) AbandonInstruction();
    // Copying into W lets the inversion below work in place without changing the user's matrix. W
    // must have room for the packed size of m.
    std::memcpy(work.W, data, static_cast<std::size_t>(PackedSize(m)) * sizeof(double));
    work.rank = m;
    if (inverse) {
        long pivot = 0;
        // Inversion replaces the assumed full rank m with the rank found. A lower rank only warns,
        // and the call still returns true, so callers should read work.rank.
        work.rank = FactorInvertPacked(work.W, static_cast<long>(m), kCholInverse, nullptr, nullptr, &pivot);
        if (work.rank < m) ReportWarning(Msg::CrossProductMatrixSingular, pivot);
    }
    return true;
}
