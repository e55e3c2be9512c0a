// The ARMA machinery of BOXJENK: lag lists and their combined polynomials, the start
// values of the AR and MA coefficients, the MA invertibility check, and the exact Gaussian
// likelihood of an ARMA process through the state-space engine.
//
// Polynomials are written A(L) = (1 - sum phi_i L^i)(1 - sum PHI_j L^j) for the AR side
// and B(L) = (1 + sum theta_i L^i)(1 + sum THETA_j L^j) for the MA side; a term list holds
// the polynomial minus 1, lag by lag, with lag 0 never present.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "tsmodels/ssm.h"

// One lag polynomial's lags (ascending) and where its coefficients stand in the
// coefficient vector.
struct LagList {
    std::vector<Entry> lags;
    std::int64_t offset = 0;

    std::int64_t Count() const { return static_cast<std::int64_t>(lags.size()); }
    Entry Largest() const { return lags.empty() ? 0 : lags.back(); }
};

struct PolyTerm {
    Entry lag = 0;
    double coefficient = 0.0;
};

// (1 + sign sum a_i L^i)(1 + sign sum b_j L^j) - 1 from the coefficients of the two lists
// inside coefficients, terms of equal lag added up, in ascending lag order.
std::vector<PolyTerm> CombineLagPolynomials(const LagList& a, const LagList& b, const double* coefficients,
                                            double sign);
// The product (1 + sum x) (1 + sum y) - 1 of two term lists.
std::vector<PolyTerm> MultiplyTermLists(const std::vector<PolyTerm>& x, const std::vector<PolyTerm>& y);
// (1 - L)^d (1 - L^s)^D as a term list with its lag-0 term 1, terms of equal lag added.
std::vector<PolyTerm> DifferencePolynomial(std::int64_t d, std::int64_t seasonal, Entry span);
// The largest lag of a term list (0 when empty).
Entry LargestLag(const std::vector<PolyTerm>& terms);

// True when every root of 1 + sum terms_k z^lag_k has modulus at least floor (0.99 for
// the MA check: the polynomial is then invertible, up to roots on the unit circle). An
// empty list passes.
bool RootsOutside(const std::vector<PolyTerm>& terms, double floor);
// The check on the MA coefficients theta of the lags.
bool MaInvertibilityCheck(const std::vector<Entry>& lags, const double* theta);

// Preliminary AR and MA coefficients from autocovariances gamma(0..K) with K at least the
// largest MA lag plus the largest AR lag: the modified Yule-Walker equations for the AR
// part and an iteration on the autocovariances of the AR-filtered series for the MA part,
// dropping MA lags from the top while the iteration diverges or ends non-invertible.
// Writes phi (one per AR lag) and theta (one per MA lag; 0 for a dropped lag).
void ArmaStartValues(const std::vector<Entry>& arLags, double* phi, const std::vector<Entry>& maLags, double* theta,
                     const double* gamma, int iterations);

// The exact likelihood of u_t with A(L) u_t = B(L) e_t, e_t white noise of unit variance,
// by the Kalman filter on the predictor-space form: m = max(p, q + 1) states, transition
// shifting the state up with last row (a_m, ..., a_1), shock loadings the psi weights,
// the state at the first entry drawn from the stationary distribution.
struct ArmaStateSpace {
    StateSpaceModel model;
    std::int64_t m = 0;
    std::vector<double> arRow;      // a_m, ..., a_1 (A(L) = 1 - sum a_k L^k)
    std::vector<double> psi;        // psi_0 .. psi_{m-1}
    std::vector<double> shock;      // packed R R'
    std::vector<double> initial;    // packed stationary covariance
    std::vector<double> zeros;      // initial state
    std::vector<double> loading;    // (1, 0, ..., 0)
    EntryArray<double> data;        // the filtered series (missing: not observed)
    EntryStorage errors, variances; // prediction errors and their variances by entry
    std::vector<double> ownErrors, ownVariances;  // their storage when the caller gives none
    // Folded differencing: the terms of Delta(L) - 1 and the packed covariance of the
    // diffuse part of the first state.
    std::vector<PolyTerm> difference;
    std::vector<double> diffuse;
    std::vector<double> fold;       // L (m x m by rows, lower triangular)

    ArmaStateSpace() = default;
    ArmaStateSpace(const ArmaStateSpace&) = delete;
    ArmaStateSpace& operator=(const ArmaStateSpace&) = delete;

    // Sizes the record for polynomials up to the given largest lags, with outputs over
    // the range (their storage is the caller's, one double per entry; without storage the
    // record keeps its own, sized by the first Run that needs it).
    void SetUp(Entry arLargest, Entry maLargest, double* errorStorage, double* varianceStorage, Entry first);
    // Folds the difference filter Delta(L) (its term list with the lag-0 term) into the
    // model: the series handed to Run is then the undifferenced one, its AR side
    // A(L) Delta(L), and the first state has a diffuse part spanned by the d + D s values
    // before the first entry, the rest drawn from the stationary distribution of the
    // differenced process. Called once after SetUp, whose AR lag must allow for Delta.
    void FoldDifferences(const std::vector<PolyTerm>& differenceFilter);
    bool Folded() const { return !difference.empty(); }
    // The state-space form of the coefficients: false when the AR side is not stationary
    // or the MA side not invertible, or the stationary covariance cannot be solved.
    bool Build(const std::vector<PolyTerm>& arTerms, const std::vector<PolyTerm>& maTerms);
    // Runs the filter over the range on the series (missing or masked entries are not
    // observed). False when the filter fails. With concentrated, the variance is
    // concentrated out (model.variance, model.logLikelihood); otherwise the unit-variance
    // sums stay in the model.
    bool Run(const EntryArray<double>& series, const EntryRange& range, bool concentrated);
    // The standardised prediction error of entry t after Run (0 where none, and at the
    // entries that only resolve the diffuse part of a folded model).
    double Standardised(Entry t) const;
    // Whether entry t had a prediction error of its own after Run.
    bool Predicted(Entry t) const;
    // Standardised(t) over the range into out, missing where Predicted(t) is not true;
    // returns the sum of squares of the valid values and their count.
    double WriteStandardised(const EntryArray<double>& out, const EntryRange& range, std::int64_t& count) const;
    // Run, then WriteStandardised into out, in one: a series observed at every entry goes
    // through the filter straight into out (over the range), its prediction errors and
    // variances not kept. False when the filter fails (out may then be partly written).
    bool RunStandardised(const EntryArray<double>& series, const EntryRange& range, bool concentrated,
                         const EntryArray<double>& out, double& squares, std::int64_t& count);
};

// The stationary covariance of the predictor-space state: the first column from m
// linear equations, every other element tied to it along the diagonals. False when the
// system is singular. packed receives m(m+1)/2 values.
bool ArmaInitialCovariance(const double* arRow, const double* shockPacked, std::int64_t m, double* packed);
