// The state-space engine: Kalman filter and likelihood, exact diffuse initialisation,
// fixed-interval smoother, unconditional and conditional simulation, and linear-quadratic
// control, for the model
//
//     state:        x_t = A_t x_{t-1} + Z_t + F_t w_t,   w_t ~ N(0, SW_t)   (n states, r shocks)
//     observation:  y_t = MU_t + C_t' x_t + v_t,          v_t ~ N(0, SV_t)   (p observables)
//     control:      x_t = A_t x_{t-1} + B_t u_t,  u_t = G_t' x_{t-1}           (m controls)
//
// The engine owns no data object. The caller describes the model through per-entry input
// callbacks that return plain arrays of doubles for one entry (or null: not available at
// that entry) and receives results through output callbacks that return where one
// entry's result goes (or null: skip it). Rectangular matrices are column-major; symmetric
// ones (SW, SV, SX0, SH0, Q, R and every covariance output) are packed lower triangles by
// rows, n(n+1)/2 values. A is n x n, C is n x p (the observation is C'x), F is n x r, B is
// n x m. Without an F input, SW is the packed n x n covariance of the state shock itself.
//
// Typical use (a local level model, the state smoothed into an array):
//
//     StateSpaceModel model;
//     StateSpaceAllocate(model, 1, 0, 1, 0);
//     model.C = {ConstantMatrixCallback, &one};
//     model.Y = {SeriesEntryOrMissing, y};          // y indexed by entry
//     model.SW = {ConstantMatrixCallback, &q};
//     model.SV = {ConstantMatrixCallback, &h};
//     model.presampleMode = kPresampleDiffuse;
//     EntryStorage out{start, 1, smoothed};
//     model.states = {EntrySlotCallback, &out};
//     model.Smooth(range);                            // model.logLikelihood holds the likelihood
//
// Every pass runs on the interpreter thread. A pass never allocates per entry beyond the
// smoother's history, which belongs to the record (passes on different records may nest).
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryrange.h"

using EntryMatrixCallback = const double* (*)(Entry entry, void* argument);
using EntryOutputCallback = double* (*)(Entry entry, void* argument);

// An input of the model: a callback and its argument. An input without a callback is absent.
struct EntryInput {
    EntryMatrixCallback callback = nullptr;
    void* argument = nullptr;
    bool IsSet() const { return callback != nullptr; }
    const double* At(Entry t) const { return callback ? callback(t, argument) : nullptr; }
};

// An output of the model: where the result of an entry goes (null: not wanted).
struct EntryOutput {
    EntryOutputCallback callback = nullptr;
    void* argument = nullptr;
    bool IsSet() const { return callback != nullptr; }
    double* At(Entry t) const { return callback ? callback(t, argument) : nullptr; }
};

// A flat array as per-entry slots: the slot of entry t is data + (t - first) * perEntry.
struct EntryStorage {
    Entry first = 0;
    std::int64_t perEntry = 0;
    double* data = nullptr;
};

// Ready-made callbacks.
const double* ConstantMatrixCallback(Entry entry, void* argument);  // the argument itself
const double* SeriesEntryOrMissing(Entry entry, void* argument);    // &base[entry], null when missing
const double* ArrayEntryCallback(Entry entry, void* argument);      // &base[entry]
const double* UnitScalarCallback(Entry entry, void* argument);      // a constant 1.0
double* EntrySlotCallback(Entry entry, void* argument);             // argument: EntryStorage*; null outside

struct StateSpaceModel;
// Propagates a state mean (n values) or a full symmetric n x n covariance from one entry
// to the next; the default pair multiplies by the transition stored for the entry.
using PropagateFunction = void (*)(const double* source, double* destination, const StateSpaceModel& model);

inline constexpr int kPassFilter = 0;
inline constexpr int kPassHistory = 1;  // filter that records what the smoother needs
inline constexpr int kPassControl = 2;  // closed-loop transition A + B G'

inline constexpr int kVarianceKnown = 1;
inline constexpr int kVarianceConcentrated = 2;
inline constexpr int kVarianceChiSquared = 3;

inline constexpr int kPresampleErgodic = 1;
inline constexpr int kPresampleX0 = 2;  // X0, SX0 describe the state before the first entry
inline constexpr int kPresampleX1 = 3;  // ... the state at the first entry
inline constexpr int kPresampleDiffuse = 4;
inline constexpr int kPresampleSplit = 5;  // stationary combinations G x, the rest diffuse

// The status of a pass: 0 success; 1 no likelihood (no usable entry, or some entries
// failed); 2 no entry usable and at least one failed.
inline constexpr std::int64_t kStatusOk = 0;

struct StateSpaceModel {
    // Dimensions (set by StateSpaceAllocate).
    std::int64_t n = 0, m = 0, p = 0, r = 0;

    // Settings.
    int passKind = kPassFilter;
    int varianceMode = kVarianceKnown;
    int presampleMode = kPresampleX0;
    Entry likelihoodStart = 0;          // earlier entries only condition the filter
    std::int64_t updateLimit = 0;       // entries whose covariance is recomputed; 0 = all
    std::int64_t freeStates = 0;        // trailing states whose final covariance enters the likelihood
    std::int64_t stationaryRows = 0;    // rows of G (presample split)
    std::int64_t discountCount = 1;     // values the discount input supplies: 1 (a scalar) or n
    double priorDegreesOfFreedom = 0.0; // nu0 (chi-squared prior mode)
    double priorScale = 0.0;            // s0^2

    // Inputs.
    EntryInput A, B, Q, R, F, SW, SV, C, Y, X0, SX0, SH0, G, Z, MU, discount, varianceDiscount;
    // Outputs: states (n), their variances (packed n), control gains (n x m, written by
    // SolveControl, read by a control pass), VHAT (p), SVHAT (packed p), WHAT (r), SWHAT
    // (packed r), YHAT (p), GAIN (n x p); running log likelihood, variance and degrees of
    // freedom (one value each).
    EntryOutput states, stateVariances, controlGains, vhat, svhat, what, swhat, yhat, gain;
    EntryOutput runningLogLikelihood, runningVariance, runningDegrees;

    PropagateFunction propagateMean = nullptr;
    PropagateFunction propagateCovariance = nullptr;

    // Results and counters of the last pass.
    double logLikelihood = 0.0;
    double variance = 0.0;
    double meanLogDet = 0.0;
    std::int64_t status = 0;
    std::int64_t diffuseRank = 0;
    std::int64_t likelihoodEntries = 0, failedEntries = 0, entryCount = 0, varianceCount = 0;
    Entry lastDiffuseEntry = 0, lastUpdateEntry = 0;
    double logLikelihoodSum = 0.0, logDetSum = 0.0, constantSum = 0.0, observationSum = 0.0, squaresSum = 0.0;
    double priorScaleSum = 0.0, priorDegrees = 0.0;

    // State: x_{t-1|t-1}, P (full n x n) and the diffuse part P-infinity; after a pass the
    // final filtered values. The transition of the current entry (column-major n x n).
    std::vector<double> previousState, previousCovariance, previousDiffuseCovariance, initialDiffuseCovariance;
    std::vector<double> transition;

    // The passes. Each reads the settings and inputs and leaves results in the record.
    void Filter(const EntryRange& range);
    void FinishLikelihood(int mode);
    void Smooth(const EntryRange& range);
    void Simulate(const EntryRange& range);
    void ConditionalSimulate(const EntryRange& range);
    void SolveControl(const EntryRange& range);
    void ControlPath(const double* x0, const EntryRange& range);

    // The presample state of the entry: previousState, previousCovariance,
    // previousDiffuseCovariance and diffuseRank. False when it cannot be computed (an
    // ergodic start without SW, or a failed Lyapunov solve).
    bool InitialState(Entry entry);

    struct Work;
    Work* work = nullptr;  // owned; per-entry history and scratch of the passes
    StateSpaceModel() = default;
    StateSpaceModel(const StateSpaceModel&) = delete;
    StateSpaceModel& operator=(const StateSpaceModel&) = delete;
    ~StateSpaceModel();
};

// Sets the dimensions, clears every input, output and setting to its default and sizes the
// state arrays.
void StateSpaceAllocate(StateSpaceModel& model, std::int64_t n, std::int64_t m, std::int64_t p, std::int64_t r);

// The default propagation functions (by the stored transition, and the identity).
void PropagateMeanByA(const double* source, double* destination, const StateSpaceModel& model);
void PropagateCovarianceByA(const double* source, double* destination, const StateSpaceModel& model);
void PropagateMeanIdentity(const double* source, double* destination, const StateSpaceModel& model);
void PropagateCovarianceIdentity(const double* source, double* destination, const StateSpaceModel& model);
