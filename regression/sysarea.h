// The work area of multi-equation estimators: m equations, K coefficients in one stacked
// vector, the m x m matrices of the system (V1 the residual cross products, V2 the matrix
// applied to residual vectors in the weighted forms: the inverse residual covariance of
// GLS), the Gaussian log likelihood, and for linear systems the equations' layout over
// one moment matrix of all their variables: the GLS normal equations X'(V2 x I)X and
// X'(V2 x I)y formed from cross moments only, and each equation's residuals.
//
// With instruments the moments of an entry are the selected pairs of u_t (x) z_t; the work
// area forms their covariance (the plain Kronecker form, score products, lag-window
// products of the residual and instrument autocovariances, clusters), the GMM step
// products G'WG and G'Wg, the criterion g'Wg and the sandwich P'SP. The scores
// D_t' V2 u_t of a system give its robust covariance without instruments.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "sources/linreg/linreg.h"

struct CovarianceOptions;
struct RegressionWork;

// One equation of a linear system: for each regressor the index of its variable in the
// moment matrix and of its coefficient in the stacked vector; the dependent's variable.
struct SystemEquation {
    std::vector<std::int64_t> variables;
    std::vector<std::int64_t> coefficients;
    std::int64_t dependent = 0;
};

// A moment of a system with instruments: an equation's residual times an instrument.
struct MomentPair {
    std::int64_t equation = 0;
    std::int64_t instrument = 0;
};

// The moment covariance forms; the covariance options' variants select the first three.
inline constexpr int kSystemScoreProducts = 1;
inline constexpr int kSystemLagWindow = 2;
inline constexpr int kSystemClustered = 4;

struct SystemWork {
    std::int64_t m = 0;
    std::int64_t K = 0;
    std::vector<double> V1;  // packed m x m
    std::vector<double> V2;  // packed m x m
    const double* fixedCovariance = nullptr;  // packed m x m: the likelihood is taken at it
    std::int64_t count = 0;                   // entries of the last moment sum

    // Linear systems.
    std::vector<SystemEquation> equations;
    std::int64_t variables = 0;
    std::vector<double> moments;  // packed variables x variables

    // The residuals of the m equations (the covariance forms and scores read them).
    const EntryArray<double>* residuals = nullptr;
    // Instruments: their columns and the selected moments, equation by equation.
    std::int64_t instrumentCount = 0;
    const ColumnData* instruments = nullptr;
    std::vector<MomentPair> pairs;
    // The derivatives of the residuals at an entry for the scores: D[i + j m] the
    // derivative of equation i's residual with respect to coefficient j.
    void (*derivativeRow)(Entry t, double* D, const void* data) = nullptr;
    const void* derivativeData = nullptr;

    // V1 and V2 the identity, no fixed covariance.
    static void Init(SystemWork& s, std::int64_t m, std::int64_t K);
    // A (packed K x K) and g (K): sums over equation pairs (i, k) with weight V2(i, k) of
    // the cross moments of i's regressors with k's regressors and k's dependent.
    static void GlsNormalEquations(const SystemWork& s, double* A, double* g);
    // residuals[i] at the used entries of the range (missing elsewhere): the dependent less
    // the regressors times their coefficients, the variables read from columns.
    static void EquationResiduals(const SystemWork& s, const double* coefficients, const ColumnData* columns,
                                  const EntryRange& range, std::vector<EntryArray<double>>& residuals);
    // With a fixed covariance: -mT/2 log 2 pi - T/2 (log det S + tr S^-1 V1); otherwise the
    // concentrated form from V1; T the entry count.
    static double LogLikelihood(const SystemWork& s);

    // The pairs of every equation with every instrument, or those mask (instruments x
    // equations, by columns; null for all) marks with a non-zero.
    static void SelectMoments(SystemWork& s, std::int64_t instruments, const double* mask);
    // Row callback (data: the SystemWork) of the selected moments u_it z_jt at an entry.
    static void MomentRow(Entry t, double* row, std::int64_t count, void* data);
    // The plain Kronecker form R (x) Q on the selected moments (R packed m x m, Q packed
    // over the instruments); packed over the moments.
    static std::vector<double> KroneckerOnMoments(const SystemWork& s, const std::vector<double>& R,
                                                  const std::vector<double>& Q);
    // The moment covariance of the form given (packed over the moments): sums of moment
    // products over clusters, or lag-window sums of moment products (centred and less
    // ZUMEAN by the work's vectors), both through work, whose rows are MomentRow; or the
    // lag-window sum of the Kronecker products of the residual and instrument
    // autocovariances divided by the entry count. SPREAD and WEIGHT do not enter.
    static std::vector<double> MomentCovariance(SystemWork& s, RegressionWork& work, int form, bool center,
                                                const EntryRange& range);
    // The GMM step products: WG = W G, H (packed F x F) = G'WG and gradient = (WG)'v; W
    // packed over the M moments, G M x F by columns.
    static void WeightedStepProducts(const std::vector<double>& W, const std::vector<double>& G, const double* v,
                                     std::int64_t M, std::int64_t F, double* H, double* gradient, double* WG);
    // The blockwise (three-stage least squares) step products for every moment pair in
    // equation order: H = sum over equations (i, k) of V2(i, k) G_i'Q G_k and gradient =
    // the same with v_k, Q packed over the a instruments, G_i the rows of equation i.
    static void BlockwiseStepProducts(const SystemWork& s, const std::vector<double>& Q, const std::vector<double>& G,
                                      const double* v, std::int64_t F, double* H, double* gradient);
    // P'SP with P = WG A: the sandwich of A (packed F x F) with the moment covariance S.
    static void CoefficientCovariance(const std::vector<double>& WG, const double* A, const std::vector<double>& S,
                                      std::int64_t M, std::int64_t F, double* out);
    // The robust forms of the J statistic at the moment sums g: form 1 the statistic
    // g'V^+g, V the moment covariance S less the part the coefficients absorb; form 2 the
    // significance of value = g'Wg under S. A (packed F x F) the inverse of G'WG.
    static double RobustJ(int form, const std::vector<double>& W, const std::vector<double>& G, const double* A,
                          const std::vector<double>& S, const double* g, std::int64_t M, std::int64_t F,
                          double value);
    // x'Wx for W packed over n.
    static double MomentCriterion(const std::vector<double>& W, const double* x, std::int64_t n);
    // Row callback (data: the SystemWork) of the scores s_t = D_t' V2 u_t, K columns.
    static void ScoreRow(Entry t, double* row, std::int64_t K, void* data);
    // covariance := A S A, S the covariance of the scores by the variant the options select
    // (score products, lag window, clusters), A packed K x K.
    static void EquationCovariance(SystemWork& s, CovarianceOptions* options, const EntryRange& range,
                                   const double* A, double* covariance);
};
