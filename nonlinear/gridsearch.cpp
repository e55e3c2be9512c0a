/*
 * Evaluates the objective at the grid points and keeps the smallest valid value's point in best.
 * With no axes it still makes one evaluation, of an empty point.
 */
#include "nonlinear/gridsearch.h"

#include "core/missing.h"

bool RunGridSearch(std::vector<GridAxis>& axes, OptimizerState& s, ObjectiveFn objective, void* context,
                   double* best) {
    const auto n = static_cast<std::int64_t>(axes.size());
    for (GridAxis& a : axes) a.index = 0;
    std::vector<double> point(axes.size());
    bool found = false;
    double bestValue = 0.0;
    for (;;) {
        for (std::size_t i = 0; i < axes.size(); ++i) point[i] = axes[i].values[axes[i].index];
        const double f = objective(point.data(), context);
        ++s.functionCalls;
        if (IsValidValue(f) && (!found || f < bestValue)) {
            bestValue = f;
            for (std::size_t i = 0; i < point.size(); ++i) best[i] = point[i];
            found = true;
        }
        std::int64_t k = n - 1;
        // A wheel that reaches its count returns to 0 and carries left; with counts 2 and 3, (0,2)
        // becomes (1,0), and a carry past axis 0 ends the search.
        while (k >= 0 && ++axes[static_cast<std::size_t>(k)].index >= axes[static_cast<std::size_t>(k)].count) {
            axes[static_cast<std::size_t>(k)].index = 0;
            --k;
        }
        if (k < 0) return found;
    }
}
