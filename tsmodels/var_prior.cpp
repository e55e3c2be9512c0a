/*
 * Turns the prior settings of a vector autoregression into one column of weights per equation, in
 * two steps that share a layout. PriorDummyWeights builds the column-major matrix, and
 * ScalePriorWeights multiplies it in place, so a second call would scale it twice. Both keep
 * variable j at lag index k in row j * L + k, the order of the system's common term list.
 */
#include "tsmodels/var_prior.h"

#include <cmath>

#include "tsmodels/var_system.h"

double PriorLagFunction(int lagDecay, double decay, std::int64_t lag) {
    const double l = static_cast<double>(lag);
    return lagDecay == kPriorGeometric ? std::pow(decay, l - 1.0) : 1.0 / std::pow(l, decay);
}

std::vector<double> PriorDummyWeights(const SystemDefinition& s) {
    const auto nv = static_cast<std::int64_t>(s.variables.size()), L = static_cast<std::int64_t>(s.lags.size());
    const std::int64_t n = s.termsPerEquation, rows = n + 1, neq = static_cast<std::int64_t>(s.equations.size());
    if (s.priorType == kPriorFull) return s.fullPrior;
    std::vector<double> d(static_cast<std::size_t>(rows * neq), 0.0);
    for (std::int64_t i = 0; i < neq && i < nv; ++i) {
        double* column = &d[static_cast<std::size_t>(i * rows)];
        for (std::int64_t j = 0; j < nv; ++j)
            for (std::int64_t k = 0; k < L; ++k) {
                const double sd = s.tightness * s.PriorWeight(i, j) *
                                  PriorLagFunction(s.lagDecay, s.decay, s.lags[static_cast<std::size_t>(k)]);
                column[j * L + k] = sd != 0.0 ? 1.0 / sd : 0.0;
            }
        // Both lag functions are 1 at lag 1, so this is the deviation of the own first lag: with
        // 0.2 and a prior mean of 1, weight and right-hand side are both 5.
        const double own = s.tightness * s.PriorWeight(i, i);
        column[n] = own != 0.0 && L > 0 ? s.priorMeans[static_cast<std::size_t>(i)] / own : 0.0;
    }
    return d;
}

void ScalePriorWeights(const SystemDefinition& s, const std::vector<double>& scale, std::vector<double>& weights) {
    const auto nv = static_cast<std::int64_t>(s.variables.size()), L = static_cast<std::int64_t>(s.lags.size());
    const std::int64_t n = s.termsPerEquation, rows = n + 1, neq = static_cast<std::int64_t>(s.equations.size());
    for (std::int64_t i = 0; i < neq && i < nv; ++i) {
        double* column = &weights[static_cast<std::size_t>(i * rows)];
        for (std::int64_t j = 0; j < nv; ++j)
            for (std::int64_t k = 0; k < L; ++k) column[j * L + k] *= scale[static_cast<std::size_t>(j)];
        // The bound includes row n, the right-hand side.
        for (std::int64_t r = nv * L; r <= n; ++r) column[r] *= scale[static_cast<std::size_t>(i)];
    }
}
