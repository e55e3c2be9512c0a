// The prior of a vector autoregression (SPECIFY) as dummy observations: for every
// equation, a weight for each coefficient of the common term list (the reciprocal of its
// prior standard deviation, 0 for none) and the right-hand side of the dummy observation
// of the equation's own first lag.
#pragma once
#include <cstdint>
#include <vector>

struct SystemDefinition;

// The weights before the residual scales: (n + 1) x equations, column-major, n the
// common term count (variables x lags, then the deterministic terms), row n the
// right-hand sides. The full matrix of a prior of type 4 is taken as it is.
std::vector<double> PriorDummyWeights(const SystemDefinition& s);

// Scales the weights by the residual scales of the variables: the coefficients of
// variable j in column i by scale[j], the deterministic rows and the right-hand side of
// column i by scale[i].
void ScalePriorWeights(const SystemDefinition& s, const std::vector<double>& scale, std::vector<double>& weights);

// "Summary of Prior" and %PRIOR, for a prior of weights whose summary is asked for
// (END(SYSTEM) calls it).
void PrintPriorSummary();

// The lag function of the prior at lag l: 1 / l^d (harmonic) or d^(l - 1) (geometric).
double PriorLagFunction(int lagDecay, double decay, std::int64_t lag);
