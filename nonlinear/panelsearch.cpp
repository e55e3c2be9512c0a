// The derivative-free minimiser that the panel variance components of maximum likelihood
// use: the simplex search from the start values with the global optimiser settings and
// the caller's iteration limit.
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

}  // namespace

void InstallPanelSearch() { PanelSearch().minimize = MinimizeBySimplex; }
