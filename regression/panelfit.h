// The panel estimators behind PREGRESS: fixed effects (through the effects filter with
// diffuse priors), random effects (GLS through the filter with given or estimated
// variance components), first differences, pooled least squares and the between
// estimator, each with its instrumental-variables form; the residual pass, the Hausman
// contrast and the quadratic and maximum-likelihood estimators of the variance
// components.
//
// The model's columns are the k regressors, the dependent variable at column k, then
// the instruments that are not regressors.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "regression/grouping.h"
#include "regression/panelstats.h"
#include "sources/linreg/linreg.h"

// Methods of PREGRESS (the METHOD choice).
inline constexpr int kPanelFixed = 1;
inline constexpr int kPanelRandom = 2;
inline constexpr int kPanelFirstDifference = 3;
inline constexpr int kPanelSur = 4;
inline constexpr int kPanelBetween = 5;
inline constexpr int kPanelPooled = 6;

// Variance-component methods (the VCO choice) and their degrees-of-freedom treatment
// (the COR choice).
enum class ComponentMethod { WK = 1, FB, WH, SA, ML, GRE, WOO, NER };
enum class ComponentCorrection { Full = 1, Degrees, None };

struct PanelModel {
    PanelWork dims;
    EntryRange range;
    int kind = kEffectsIndividual;
    std::int64_t k = 0;   // regressors
    std::int64_t kc = 0;  // all columns
    std::int64_t n = 0;   // usable entries
    ColumnData* columns = nullptr;  // kc raw columns (temporary)
    RegressorSource raw;
    std::vector<std::int64_t> instruments;  // the column of each instrument (IV only)
    std::vector<double> reference;          // packed k x k raw cross products (rank tests)
    EffectsFilter filter;
    PanelMeans dependentMeans;

    // The last fit.
    std::vector<double> S;        // packed kc x kc moments
    std::vector<double> b;        // k
    std::vector<double> inverse;  // packed k x k
    double rss = 0.0;
    double logLikelihood = 0.0;
    std::int64_t rank = 0;
    std::int64_t absorbed = 0;
    std::int64_t extra = 0;
    double criterion = 0.0;      // instruments: (Z'e)'(Z'e)
    std::int64_t criterionDegrees = 0;

    // The fixed-effects fit kept for the Hausman test and the components.
    bool haveFixed = false;
    std::vector<double> bFixed, inverseFixed;
    double rssFixed = 0.0;
    std::int64_t rankFixed = 0, absorbedFixed = 0;

    double sigmaEta = 1.0, sigmaMu = 0.0, sigmaLambda = 0.0;
    double hausman = 0.0;
    std::int64_t hausmanDegrees = 0;

    EntryArray<double> residuals;
    EntryArray<double> dependent;                // of the fitted (transformed) model
    std::vector<EntryArray<double>> transformed;  // kc columns, FIXED and RANDOM
    int finalSource = 0;  // 0 raw, 1 transformed, 2 differenced
};

// The columns as a source over the range mask: raw, transformed (when the model has the
// transformed arrays) or differenced x(t) - x(t-1).
RegressorSource PanelColumnSource(PanelModel& m, ColumnData* columns, std::int64_t count, bool differenced);

void SolvePanelMoments(PanelModel& m);
// Mode 1: fixed effects (every effect diffuse); else the model's current components.
void FitWithEffectsFilter(PanelModel& m, int mode);
void ComputePanelResiduals(PanelModel& m);
void FitDifferencedOrPooled(PanelModel& m, bool differenced);
// The between fit over dimension 1 or 2; returns the residual variance.
double FitBetween(PanelModel& m, int dimension);
void FitRandomEffects(PanelModel& m);
void HausmanContrast(PanelModel& m);

// 1 when the given components can be used (warning 1505 otherwise).
int CheckGivenComponents(PanelModel& m, const double* vrandom, const double* vindiv, const double* vtime);
// Error 1417 for a singular system of moment equations, 1418 for an estimate of the
// idiosyncratic variance that is not positive.
void EstimateVarianceComponents(PanelModel& m, ComponentMethod method, ComponentCorrection correction);

// The minimiser of the maximum-likelihood components, a derivative-free search that the
// optimisation folder installs at start-up: it starts from x (n values), changes x to the
// best point found and returns false when it could not run.
struct PanelSearchHooks {
    bool (*minimize)(std::int64_t n, double* x, double (*objective)(const double*, void*), void* context,
                     std::int64_t iterations) = nullptr;
    // The convergence criterion of the global optimiser settings.
    double (*convergenceCriterion)() = nullptr;
};

// The cross-individual SUR: each individual an equation of a system sharing the
// coefficients, errors correlated across individuals at the same period, by iterated
// feasible GLS (iterations below 0: none; Sigma stays the identity). Needs individuals in
// blocks (a panel calendar or BLOCK with ORG=IND): error 210 otherwise. The range is
// balanced first (a period missing for one individual is dropped for all). Leaves Sigma,
// its log determinant and the iterations done in the model.
struct SurResult {
    std::vector<double> sigma;  // packed B x B
    double logDet = 0.0;
    std::int64_t individuals = 0;
    std::int64_t periods = 0;
    std::int64_t iterations = 0;
    bool converged = false;
};
SurResult FitCrossIndividualSur(PanelModel& m, std::int64_t iterationLimit, const double* cvcrit);
PanelSearchHooks& PanelSearch();
