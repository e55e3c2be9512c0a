// The derivative-free searches: the simplex search with restarts and the genetic
// (differential-evolution) search. Both need only function values; missing values rank
// as the worst. Each leaves its best point in the state's xNew, so a method that follows
// on the same record starts from it, and counts evaluations on in functionCalls.
#pragma once
#include <cstdint>

#include "nonlinear/optimizer.h"

struct RegResults;

struct SimplexWork {
    double* vertices = nullptr;  // (n+1) x n, vertex i in row i
    double* trial = nullptr;     // n
    double* sums = nullptr;      // n: coordinate sums of all vertices
    double* values = nullptr;    // n+1: the function value of each vertex
    double* floors = nullptr;    // n: the first spread in each coordinate, at most 1
    std::int64_t n = 0;
};

// Vertex 0 is the start vector; vertex k has coordinate k-1 replaced by 0.9 times its
// value (0.01 when that is 0).
void BuildInitialSimplex(std::int64_t n, const double* start, SimplexWork& work, bool permanent);
// The objective at (1 - c) times the centroid of the other vertices plus c times vertex;
// the vertex moves there when the value is better (or its own value is missing).
double SimplexTrial(double* vertex, double& value, double coefficient, SimplexWork& work, OptimizerState& state,
                    ObjectiveFn objective, void* context);
// Runs the search: at most max(30, 2 n iterLimit) passes, restarted with a jiggle after
// jiggle/2 passes (the first two times) or jiggle passes; status 1 when it converged.
// Returns the best vertex (n doubles inside the work). Convergence on the value is that
// of OptimizerConverged; on the coefficients, the spread of the simplex in each
// coordinate, relative to the coefficient or, for a coefficient smaller than the first
// spread in that coordinate, to that spread, is at most the criterion. (A plain absolute
// spread would pass at once for coefficients near 1e-4, whose first spread is already
// that small.)
const double* RunSimplex(SimplexWork& work, OptimizerState& state, ObjectiveFn objective, int reserved, void* context);
// The search from xNew in temporary memory; the best vertex is left in xNew.
void RunSimplexFromPoint(OptimizerState& state, ObjectiveFn objective, void* context);

struct GeneticWork {
    double deScale = 0.7;  // differential weight F
    double deCross = 0.5;  // crossover probability CR
    std::int64_t n = 0;
    std::int64_t popSize = 0;
    double* block = nullptr;
    double* population = nullptr;     // popSize x n
    double* newPopulation = nullptr;  // popSize x n
    double* trialVector = nullptr;
    double* bestVector = nullptr;
    double* generationBest = nullptr;
    double* memberValues = nullptr;  // popSize
    std::int64_t donors[5] = {};
    std::int32_t crossoverType = 1;  // 0 exponential, 1 binomial
};

// A population of max(20, n populate) members in temporary memory, F and CR from the
// state's settings, binomial crossover.
void PrepareGeneticWork(GeneticWork& work, std::int64_t n, const OptimizerState& state);
// The search from start: the initial population in a widening band around it, then
// iterLimit generations at most, stopping when every member lies within cvCrit of the
// best. Results in bestVector (copied to xNew), status, criterion, itersDone and
// functionCalls. Draws come from the system's uniform generator, so a seeded run repeats.
void RunGenetic(GeneticWork& work, OptimizerState& state, const double* start, ObjectiveFn objective, int reserved,
                void* context);
// The search from xNew with a population prepared from the settings; the best member is
// left in xNew.
void RunGeneticFromPoint(OptimizerState& state, ObjectiveFn objective, void* context);

// The ready-made driver: the search from the results' coefficients with the state's
// objective; the best member becomes the coefficients, and the results have no covariance
// matrix afterwards.
void RunGeneticSearch(RegResults& results, OptimizerState& state, void* context);

// The mutation rules (mutate 1 to 4): the mutated value of coordinate j of member e.
double MutateRand1(const GeneticWork& work, std::int64_t e, std::int64_t j);
double MutateRandToBest1(const GeneticWork& work, std::int64_t e, std::int64_t j);
double MutateBest2(const GeneticWork& work, std::int64_t e, std::int64_t j);
double MutateRand2(const GeneticWork& work, std::int64_t e, std::int64_t j);
