// What the panel estimators take from the optimiser: the derivative-free minimiser of the
// variance components of maximum likelihood (the simplex search from the start values with
// the global optimiser settings and the caller's iteration limit), and the global
// convergence criterion of the cross-individual SUR.
#include <cstring>
#include <vector>

#include "nonlinear/registration.h"
#include "nonlinear/search.h"
#include "regression/panelfit.h"
#include "sources/himemory/himemory.h"

namespace {

bool MinimizeBySimplex(std::int64_t n, double* x, double (*objective)(const double*, void*), void* context,
                       std::int64_t iterations) {
    MemLevelScope level;
    OptimizerState s;
    std::vector<double> points;
    StartOptimizerRun(s, n, points, x);
    s.iterLimit = iterations;
    s.objective = objective;
    RunSimplexFromPoint(s, objective, context);
    std::memcpy(x, s.xNew, static_cast<std::size_t>(n) * sizeof(double));
    return true;
}

double ConvergenceCriterion() { return TheOptimizerSettings().cvCrit; }

}  // namespace

void InstallPanelSearch() {
    PanelSearch().minimize = MinimizeBySimplex;
    PanelSearch().convergenceCriterion = ConvergenceCriterion;
}
