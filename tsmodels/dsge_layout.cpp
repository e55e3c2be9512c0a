/*
 * Turns a model with several lags and leads per variable into a one-period linear system.
 * LayOutStates adds a chain of auxiliary states per variable, writes the rows that define them,
 * and records in slots which matrix and column stand for each variable at each timing; the rows of
 * the variables themselves are not written. DsgeExpandLeadForm takes matrices with a one-period
 * lead and removes the lead by doubling the state.
 */
#include "tsmodels/dsge_layout.h"

#include <algorithm>

namespace {

// Matrices are stored by columns, so rows must be the row count of m: with rows = 3, element (1,
// 2) is at 1 + 2 * 3 = 7.
double& At(std::vector<double>& m, long rows, long i, long j) {
    return m[static_cast<std::size_t>(i + j * rows)];
}

}  // namespace

DsgeLayout LayOutStates(const std::vector<long>& lags, const std::vector<long>& leads,
                        const std::vector<double>& expansion, DsgeForm form, long controls, long shocks,
                        DsgeSystem& system) {
    const long k = static_cast<long>(lags.size());
    controls = std::clamp(controls, 0L, k);
    const bool simple = form == DsgeForm::kSimple, first = form == DsgeForm::kFirst;
    long n = k, errors = 0;
    for (long v = 0; v < k; ++v) {
        const long L = lags[static_cast<std::size_t>(v)], D = leads[static_cast<std::size_t>(v)];
        // These counts must match the loops below, which hand out one index per auxiliary state.
        // With L = 2 and D = 1 a variable takes 3 states in the simple and first forms, 2
        // otherwise.
        n += first ? L : std::max(L - 1, 0L);
        n += simple ? D : std::max(D - 1, 0L);
        if (simple) errors += D;
    }
    system.Size(n, shocks, errors);
    DsgeLayout layout;
    layout.stateOf.resize(static_cast<std::size_t>(k));
    layout.expansion.assign(static_cast<std::size_t>(n), 0.0);
    // Controls go last, with the auxiliary states between: k = 3, controls = 1, n = 5 puts
    // variable 2 at state 4 and leaves 2 and 3 for next.
    for (long v = 0; v < k; ++v)
        layout.stateOf[static_cast<std::size_t>(v)] = v < k - controls ? v : n - controls + (v - (k - controls));

    long next = k - controls, error = 0;
    for (long v = 0; v < k; ++v) {
        const auto uv = static_cast<std::size_t>(v);
        const long L = lags[uv], D = leads[uv], own = layout.stateOf[uv];
        const double x = expansion[uv];
        auto slot = [&](long timing, DsgeTarget target, long column) {
            layout.slots.push_back(DsgeSlot{v, timing, target, column, x});
        };
        slot(0, DsgeTarget::kG0, own);
        layout.expansion[static_cast<std::size_t>(own)] = x;

        // Lags: each auxiliary state is the one before it one period back.
        long previous = own;
        const long lagStates = first ? L : std::max(L - 1, 0L);
        for (long i = 1; i <= lagStates; ++i) {
            const long s = next++;
            layout.expansion[static_cast<std::size_t>(s)] = x;
            slot(i, DsgeTarget::kG0, s);
            if (first) {
                // Without G1 the lag is defined one period ahead: previous(t) = s(t+1).
                At(system.g0, n, s, previous) = 1.0;
                At(system.a2, n, s, s) = 1.0;
            } else {
                At(system.g0, n, s, s) = 1.0;
                At(system.g1, n, s, previous) = 1.0;
            }
            previous = s;
        }
        // The last lag needs no state: for L = 3, lags 1 and 2 have states and lag 3 is the lag-2
        // state read through G1. With L = 1, previous is still own.
        if (!first && L > 0) slot(L, DsgeTarget::kG1, previous);

        // Leads: in the simple layout each lead state holds the expectation of the next
        // one, the forecast error entering through its own expectational error.
        previous = own;
        const long leadStates = simple ? D : std::max(D - 1, 0L);
        for (long j = 1; j <= leadStates; ++j) {
            const long s = next++;
            layout.expansion[static_cast<std::size_t>(s)] = x;
            slot(-j, DsgeTarget::kG0, s);
            if (simple) {
                At(system.g0, n, s, previous) = 1.0;
                At(system.g1, n, s, s) = 1.0;
                // error runs on across variables, giving each lead state its own column of pi.
                At(system.pi, n, s, error++) = 1.0;
            } else {
                At(system.g0, n, s, s) = 1.0;
                At(system.a2, n, s, previous) = 1.0;
            }
            previous = s;
        }
        // The furthest lead is likewise the last lead state, or own when D = 1, read through A2.
        if (!simple && D > 0) slot(-D, DsgeTarget::kA2, previous);
    }
    for (DsgeSlot& s : layout.slots) s.expansion = expansion[static_cast<std::size_t>(s.variable)];
    return layout;
}

void DsgeExpandLeadForm(long n, const std::vector<double>& g0, const std::vector<double>& g1,
                        const std::vector<double>& a2, const std::vector<double>& psi, long shocks,
                        const std::vector<double>& c, DsgeSystem& system) {
    const long N = 2 * n;
    system.Size(N, shocks, n);
    for (long j = 0; j < n; ++j) {
        for (long i = 0; i < n; ++i) {
            const auto ij = static_cast<std::size_t>(i + j * n);
            At(system.g0, N, i, j) = g0[ij];
            // The lead term changes sign as it moves to the left-hand side, where w(t) takes its
            // place.
            At(system.g0, N, i, n + j) = -a2[ij];
            At(system.g1, N, i, j) = g1[ij];
        }
        // The second block: x(t) = w(t-1) + eta(t), w(t) the expectation of x(t+1).
        At(system.g0, N, n + j, j) = 1.0;
        At(system.g1, N, n + j, n + j) = 1.0;
        At(system.pi, N, n + j, j) = 1.0;
    }
    for (long j = 0; j < shocks; ++j)
        for (long i = 0; i < n; ++i) At(system.psi, N, i, j) = psi[static_cast<std::size_t>(i + j * n)];
    for (long i = 0; i < n; ++i) system.c[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i)];
}
