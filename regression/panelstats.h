// Panel statistics over the dimensions of a panel work record: group means and counts
// with the balance of the panel, sums of squares between and within groups, per-group
// variances with the likelihood-ratio statistic for equal variances, and the effects
// filter, a Kalman filter whose state is the vector of individual and/or time effects.
//
// In the filter an effect with a given variance is a random effect; an effect whose
// variance is missing gets a diffuse prior, which sweeps it out exactly as a fixed
// effect. Run over the columns of a regression at once, it yields the GLS-transformed
// observations (standardised innovations), their cross products, the log-determinant
// term of the Gaussian likelihood and the number of effects absorbed.
//
// The caller masks missing values before any of these routines runs.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "regression/grouping.h"
#include "sources/linreg/linreg.h"

// Effects kinds.
inline constexpr int kEffectsIndividual = 1;
inline constexpr int kEffectsTime = 2;
inline constexpr int kEffectsBoth = 3;

// log 2 pi, the constant of the Gaussian log likelihood.
inline constexpr double kLogTwoPi = 1.8378770664093456;

// Group means and counts of one series over both dimensions: dimension-1 groups at
// 0..NI-1, dimension-2 groups at NI..NI+NT-1, the grand mean and total count last.
struct PanelMeans {
    std::vector<double> mean;
    std::vector<double> count;
    std::int64_t withData[2] = {0, 0};  // groups with at least one entry, per dimension
    bool balanced = true;
    double grandMean = 0.0;
    std::int64_t NI = 0;
    std::int64_t NT = 0;
    double Mean(int dimension, std::int64_t g) const { return mean[static_cast<std::size_t>(Offset(dimension) + g)]; }
    double Count(int dimension, std::int64_t g) const { return count[static_cast<std::size_t>(Offset(dimension) + g)]; }
    std::int64_t Groups(int dimension) const { return dimension == 1 ? NI : NT; }
    std::int64_t Offset(int dimension) const { return dimension == 1 ? 0 : NI; }
};

// The group of entry t along dimension 1 or 2 (-1 for none).
std::int64_t PanelGroupOf(PanelWork& work, int dimension, Entry t);

// The means, counts and balance of x over the used entries of the range. The panel is
// balanced when every individual with data has the same number of entries and every
// period with data is held by every such individual: decided by counting, so that the
// order of the entries cannot change the verdict.
void PanelGroupMeans(const EntryArray<double>& x, PanelWork& work, const EntryRange& range, PanelMeans& out);

// Flags of PanelSumsOfSquares.
inline constexpr int kSumsBetween = 1;
inline constexpr int kSumsWithin = 2;
inline constexpr int kSumsCentred = 4;
inline constexpr int kSumsSquaredCounts = 8;

struct GroupSumsOfSquares {
    double withinSS = 0.0;
    double withinDF = 0.0;
    double betweenSS = 0.0;
    double betweenDF = 0.0;
    double totalSS = 0.0;
    double totalDF = 0.0;
    double sumSquaredCounts = 0.0;
    double total = 0.0;
};

// The sums of squares of x along a dimension from the means of PanelGroupMeans. The
// between part is uncentred unless kSumsCentred; kSumsSquaredCounts weights it by the
// squared counts. dfc: the degrees-of-freedom correction (0 for none).
GroupSumsOfSquares PanelSumsOfSquares(const EntryArray<double>& x, int dimension, PanelWork& work,
                                      const PanelMeans& means, const EntryRange& range, int flags, std::int64_t dfc);

// Per-group variances (squared deviations about the group mean over the count) along a
// dimension, and the statistic N log(T/N) - sum n_g log v_g with its degrees of freedom
// (groups kept - 1); groups with no variation keep variance 0 and are left out.
std::vector<double> PanelGroupVariances(const EntryArray<double>& x, int dimension, PanelWork& work,
                                        const PanelMeans& means, const EntryRange& range, double* statistic,
                                        std::int64_t* degrees);

// 1 when every block of the period (or block) length has the same set of used positions
// over the range.
bool IsBalancedRange(PanelWork& work, const EntryRange& range);

// The counts of the cells (individual, period) of the used entries: cell (i, t) at
// i + t * NI.
struct TwoWayCounts {
    std::int64_t NI = 0;
    std::int64_t NT = 0;
    std::vector<double> cells;
    double Cell(std::int64_t i, std::int64_t t) const { return cells[static_cast<std::size_t>(i + t * NI)]; }
};
TwoWayCounts PanelTwoWayCounts(PanelWork& work, const EntryRange& range);

struct EffectsFilter {
    PanelWork* work = nullptr;
    int kind = kEffectsIndividual;
    int backward = 0;
    std::int64_t columns = 0;
    std::int64_t m = 0;  // effects
    std::int64_t NI = 0;
    std::vector<double> P, Pinf;  // per effect (kinds 1, 2) or packed m x m (kind 3)
    std::vector<double> A;        // column c's effects at c * m
    std::vector<double> gain, gain2, row, innovation;
    std::vector<double> crossProducts;  // packed columns x columns, unless output is set
    EntryArray<double> output;          // standardised innovation of column 0 (0 at diffuse steps)
    RegressorSource source;             // observation rows
    double measurementVariance = 1.0;
    double logSum = 0.0;
    std::int64_t diffuseSteps = 0;
    std::int64_t steps = 0;
    bool diffusePresent = false;
    bool failed = false;  // a step met a prediction variance that is not positive

    // The effect index of an entry for column sums: the state element of the individual
    // or period of t.
    std::int64_t IndividualEffect(Entry t) const;
    std::int64_t TimeEffect(Entry t) const;
    double Effect(std::int64_t column, std::int64_t effect) const {
        return A[static_cast<std::size_t>(column * m + effect)];
    }
};

void EffectsFilterAllocate(EffectsFilter& f, std::int64_t columns, PanelWork& work, int kind,
                           const EntryArray<double>& output, int backward);
// Missing sigmaMu / sigmaLambda: diffuse priors for those effects.
void EffectsFilterInit(EffectsFilter& f, double sigmaEta, double sigmaMu, double sigmaLambda);
// Runs the filter over the used entries of the range. A prediction variance that is not
// positive outside a diffuse step (a measurement variance of 0 or less) stops the run with
// the failed flag set: there is no likelihood at such components.
void EffectsFilterRun(EffectsFilter& f, const EntryRange& range);
