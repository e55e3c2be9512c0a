// The likelihoods of the discrete-choice models of DDV beyond the binary and count
// ones: ordered choice with a probit, logit or extreme-value link, multinomial logit and
// conditional logit.
//
// The ordered models run through the index-model driver with a score callback (their
// Hessian is the outer product of the scores); multinomial and conditional logit have
// likelihood passes of their own. Every pass returns minus the log likelihood.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "core/entryarray.h"
#include "nonlinear/indexmodel.h"

enum DdvLink { kDdvProbit = 1, kDdvLogit = 2, kDdvExtreme = 3 };

struct DdvContext : IndexModelContext {
    int link = kDdvProbit;
    std::int64_t categories = 0;  // m
    double* cuts = nullptr;       // ordered: c_0 .. c_m, the two ends missing (-inf, +inf)
    double* values = nullptr;     // multinomial: the m indexes of an entry
    EntryArray<double> sets;      // conditional: the choice-set identifier per entry
    double* setMean = nullptr;    // conditional: sum of p x over the set (n)
    double* setMoment = nullptr;  // conditional: sum of p x x' over the set (packed n)
    // Conditional logit, from the last pass: the choice sets seen, those with a chosen
    // alternative, and the sum of the chosen alternatives' weights.
    std::int64_t setsSeen = 0;
    std::int64_t setsChosen = 0;
    double chosenWeight = 0.0;
    // Conditional logit, robust covariance: when scores is set, a pass with derivatives
    // adds each choice set's score into the entry of its cluster (the value of clusters at
    // the set's entries; the set's own place in the pass without clusters). A set whose
    // entries lie in different clusters sets splitCluster.
    std::map<double, std::vector<double>>* scores = nullptr;
    EntryArray<double> clusters;
    bool splitCluster = false;
};

// Ordered models: the callbacks of the link into the context, the work arrays for m
// categories, and the start values of the m - 1 cut points (3k/m, k = 0 .. m - 2) into
// start + n.
void SetUpOrderedModel(DdvContext& context, int link, std::int64_t categories, double* start);
// Multinomial logit with category 0 as the base: n(m - 1) parameters in blocks of n.
void SetUpMultinomialModel(DdvContext& context, std::int64_t categories);
// Conditional logit over the choice sets given per entry.
void SetUpConditionalModel(DdvContext& context, EntryArray<double> sets);

double MultinomialLogLikelihood(const double* parameters, IndexModelContext& context, bool derivatives);
double ConditionalLogLikelihood(const double* parameters, IndexModelContext& context, bool derivatives);
// The middle of the robust covariance of conditional logit at the estimates (the state's
// xNew) into S (packed n): the sum of f f' over the clusters (each choice set its own
// cluster when clusters is empty), f the sum of the scores of the cluster's sets. Returns
// false when a choice set lies in more than one cluster.
bool ConditionalScoreMiddle(DdvContext& context, const EntryArray<double>& clusters, double* S);
