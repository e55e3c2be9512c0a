// The single-equation covariance engine: the middle matrix S of robust coefficient
// covariances (the long-run covariance of the scores) as a lag-window sum of score
// products, a lag-window product of residual and regressor autocovariances, or a sum over
// clusters; and the options record that selects the variant and its lag window.
#pragma once
#include <cstdint>

#include "core/entryrange.h"
#include "regression/grouping.h"

struct RegressionWork;
class MATRIX;

// Window codes (the LWINDOW choice k gives code k).
inline constexpr int kWindowClustered = -2;
inline constexpr int kWindowUser = -1;
inline constexpr int kWindowNone = 0;
inline constexpr int kWindowNewey = 1;
inline constexpr int kWindowBartlett = 2;
inline constexpr int kWindowDamped = 3;
inline constexpr int kWindowParzen = 4;
inline constexpr int kWindowQuadratic = 5;
inline constexpr int kWindowFlat = 6;
inline constexpr int kWindowPanel = 7;
inline constexpr int kWindowWhite = 8;
inline constexpr int kWindowDM1 = 9;
inline constexpr int kWindowDM2 = 10;
// The names of the windows by code from -1 to 9, for the standard-error note.
extern const char* const LagWindowNames[11];
const char* LagWindowName(int code);

// Variant flags.
inline constexpr int kVariantScores = 1;
inline constexpr int kVariantClustered = 4;
// Flags of the three variants.
inline constexpr int kCovSubtractMean = 1;
inline constexpr int kCovScale = 2;

struct CovarianceOptions {
    int window = kWindowNone;
    std::int16_t variant = kVariantScores;
    double damping = 0.0;
    double bandwidth = 0.0;
    std::int64_t lags = 0;
    const double* weights = nullptr;  // 2L+1, lag k at index L + k; null: all 1
    int symmetric = 1;
    EntryArray<double> clusters;
    GroupExclusion membership;
    GroupIndex* clusterIndex = nullptr;
    std::int64_t panelPeriod = 0;  // entries per individual in panel mode, else 0
};

// lags, damping: null when the option is absent; lwf: the LWF vector or null; clusters:
// empty without CLUSTER. Error 601 for an LWF vector without data.
void SetCovarianceOptions(CovarianceOptions& options, const double* lags, int window, const MATRIX* lwf,
                          const double* damping, const EntryArray<double>& clusters, const EntryRange& range);
// 2L+1 weights in the temporary pool, lag i at L + i and L - i.
double* LagWindowWeights(std::int64_t L, double bandwidth, int window, double damping);

// S from the work area's source and options (see each variant); return the count.
std::int64_t AccumulateRobustCovariance(double* S, const EntryArray<double>& residuals, RegressionWork& work,
                                        int flags, const EntryRange& range);
std::int64_t AccumulateLagWindowCovariance(double* S, const EntryArray<double>& residuals, RegressionWork& work,
                                           int flags, const EntryRange& range);
std::int64_t AccumulateClusteredCovariance(double* S, const EntryArray<double>& residuals, RegressionWork& work,
                                           int flags, const EntryRange& range);
