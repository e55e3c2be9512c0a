// The simplex search: a Nelder-Mead variant that restarts itself after a number of passes,
// reflecting one coordinate of each vertex through the best one so that a collapsed
// simplex opens up again.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/missing.h"
#include "nonlinear/search.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

namespace {

double* Vertex(SimplexWork& w, std::int64_t i) { return w.vertices + i * w.n; }

// Rebuilds the coordinate sums from all n + 1 vertices. SimplexTrial keeps them current when it
// moves one vertex, so this is needed only after vertices change in bulk: at the start of a round
// and after a shrink.
void FormSums(SimplexWork& w) {
    std::fill(w.sums, w.sums + w.n, 0.0);
    for (std::int64_t i = 0; i <= w.n; ++i)
        for (std::int64_t j = 0; j < w.n; ++j) w.sums[j] += Vertex(w, i)[j];
}

// b best, w worst, s second worst, by the values of the vertices; missing is the worst.
struct Ranking {
    std::int64_t b = 0, w = 0, s = 0;
};

// Ranks in one pass with all three indices starting at vertex 0. For the values 5, 7, missing,
// vertex 1 first becomes worst, then vertex 2 takes its place, which gives b = 0, w = 2, s = 1.
Ranking Rank(const SimplexWork& work) {
    const double* v = work.values;
    Ranking r;
    for (std::int64_t i = 1; i <= work.n; ++i) {
        if (!IsValidValue(v[i]) || (v[i] > v[r.w] && IsValidValue(v[r.w]))) {
            r.s = r.w;
            r.w = i;
        } else if (v[i] > v[r.s] && IsValidValue(v[r.s])) {
            r.s = i;
        } else if (v[i] < v[r.b] || !IsValidValue(v[r.b])) {
            r.b = i;
        } else if (r.s == r.w) {
            r.s = i;
        }
    }
    // Both are still 0 only when no value differs from the first. They are split so that the
    // vertex moved as the worst is not the one kept as the best.
    if (r.b == r.w) {
        r.b = 1;
        r.w = 0;
    }
    // With two vertices s can name the best one, as for the values 1 and 2, so the worst serves as
    // second worst too.
    if (work.n == 1) r.s = r.w;
    return r;
}

// The test on the coefficients reads state.step and state.xNew, so RunSimplex must first store the
// worst vertex minus the best, and the best, in them. A missing value at either end means not
// converged.
bool SimplexConverged(const SimplexWork& work, OptimizerState& state, double best, double worst) {
    if (state.criterionOnValue == 1) return OptimizerConverged(state, best, worst);
    PollBreak();
    if (!IsValidValue(best) || !IsValidValue(worst)) return false;
    double largest = 0.0;
    for (std::int64_t i = 0; i < state.n; ++i) {
        const double scale = std::max(std::fabs(state.xNew[i]), work.floors ? work.floors[i] : 1.0);
        const double change = std::fabs(state.step[i]) / scale;
        // A change that is not a number can never pass.
        if (!(change <= largest)) largest = change;
    }
    state.criterion = largest;
    return largest <= state.cvCrit;
}

}  // namespace

void BuildInitialSimplex(std::int64_t n, const double* start, SimplexWork& work, bool permanent) {
    // One block holds every array of the work, so they share one lifetime. For n = 2 the vertices
    // start at 0, trial at 6, sums at 8, values at 10 and floors at 13, ending at 15 of the 17
    // doubles allocated.
    const std::int64_t count = (n + 1) * (n + 3) + n;
    auto* block = static_cast<double*>(permanent ? MemAllocPerm(count, sizeof(double))
                                                 : MemAllocTemp(count, sizeof(double)));
    std::fill(block, block + count, 0.0);
    work.n = n;
    work.vertices = block;
    work.trial = block + (n + 1) * n;
    work.sums = work.trial + n;
    work.values = work.sums + n;
    work.floors = work.values + n + 1;
    for (std::int64_t i = 0; i <= n; ++i) {
        double* v = Vertex(work, i);
        std::copy(start, start + n, v);
        if (i > 0) v[i - 1] = v[i - 1] != 0.0 ? 0.9 * v[i - 1] : 0.01;
    }
    for (std::int64_t j = 0; j < n; ++j) {
        const double edge = std::fabs(Vertex(work, j + 1)[j] - start[j]);
        // A start of 5 has a first spread of 0.5 and keeps it as its floor, a start of 0 gets
        // 0.01, and a start of 50, with spread 5, is held to 1.
        work.floors[j] = edge > 0.0 && edge < 1.0 ? edge : 1.0;
    }
}

double SimplexTrial(double* vertex, double& value, double c, SimplexWork& work, OptimizerState& state,
                    ObjectiveFn objective, void* context) {
    const std::int64_t n = work.n;
    // With g the centroid of the other n vertices, a * sums + (c - a) * vertex equals (1 - c) g +
    // c * vertex, so the centroid is never formed. For n = 1 with vertices 4 and 6, moving 6 with
    // c = -1 gives a = 2 and 2 * 10 - 3 * 6 = 2, the reflection of 6 through 4.
    const double a = (1.0 - c) / static_cast<double>(n);
    for (std::int64_t j = 0; j < n; ++j) work.trial[j] = a * work.sums[j] + (c - a) * vertex[j];
    const double f = objective(work.trial, context);
    ++state.functionCalls;
    // A vertex with a missing value moves even when the new value is missing too, so it does not
    // stay stuck. The sums are adjusted by the difference, which spares a full FormSums.
    if (!IsValidValue(value) || (IsValidValue(f) && f < value)) {
        for (std::int64_t j = 0; j < n; ++j) {
            work.sums[j] += work.trial[j] - vertex[j];
            vertex[j] = work.trial[j];
        }
        value = f;
    }
    return f;
}

const double* RunSimplex(SimplexWork& work, OptimizerState& state, ObjectiveFn objective, int, void* context) {
    const std::int64_t n = work.n;
    if (n == 0) return work.vertices;
    // With n = 3 and iterLimit = 100 the limit is 600. It is compared with k only between rounds,
    // not inside one.
    const std::int64_t limit = std::max<std::int64_t>(30, 2 * n * state.iterLimit);
    // The evaluation count runs on from whatever the caller counted before: a preliminary
    // search and the main method share one count.
    std::int64_t k = 0, restarts = 0;
    double reference = MissingValue;
    double* v = work.values;
    Ranking r;
    do {
        PollBreak();
        // The pass loop includes its upper bound: a jiggle of 30 gives two rounds of 16 passes,
        // then rounds of 31.
        const std::int64_t passes = restarts < 2 ? state.jiggle / 2 : state.jiggle;
        for (std::int64_t i = 0; i <= n; ++i) {
            // The jiggle at the end of a round moves vertices without evaluating them, so every
            // value is computed afresh here.
            v[i] = objective(Vertex(work, i), context);
            ++state.functionCalls;
        }
        FormSums(work);
        if (k == 0) reference = v[0];
        for (std::int64_t pass = 0; pass <= passes; ++pass) {
            r = Rank(work);
            double* xb = Vertex(work, r.b);
            double* xw = Vertex(work, r.w);
            for (std::int64_t j = 0; j < n; ++j) state.step[j] = xw[j] - xb[j];
            std::copy(xb, xb + n, state.xNew);
            // The reference serves only the progress report: it is the lowest value reported so
            // far and does not steer the search.
            if (!IsValidValue(reference) || (IsValidValue(v[r.b]) && v[r.b] < reference)) {
                if (state.printIterations) {
                    const double sign = state.negateReport ? -1.0 : 1.0;
                    OutputPrintf("\nSimplex Optimization, Trial %ld. Function Calls: %ld\n", k, state.functionCalls);
                    OutputPrintf("Old Function = %lf%32tNew Function = %lf\n", sign * reference, sign * v[r.b]);
                    PrintNewCoefficients(state);
                }
                reference = v[r.b];
            }
            state.subIters = 0;
            ++k;
            state.itersDone = k;
            if (k > 1 && SimplexConverged(work, state, v[r.b], v[r.w])) {
                state.status = kConverged;
                return xb;
            }
            // The worst vertex and its value are updated in place when the reflection is accepted,
            // so v[r.w] may already be the new value in the tests below.
            const double reflected = SimplexTrial(xw, v[r.w], -1.0, work, state, objective, context);
            // A reflection that beats the best vertex is stretched to twice its distance from the
            // centroid; the stretched point is kept only if it is better still.
            if (!IsValidValue(v[r.b]) || (IsValidValue(reflected) && reflected < v[r.b])) {
                SimplexTrial(xw, v[r.w], 2.0, work, state, objective, context);
            } else if (!IsValidValue(reflected) || (IsValidValue(v[r.s]) && reflected >= v[r.s])) {
                // Taken after the reflection, so this is the value at the vertex's present place,
                // on whichever side of the centroid that is. The contraction goes halfway from
                // there to the centroid, and if that is worse still the whole simplex shrinks
                // towards the best vertex.
                const double before = v[r.w];
                const double contracted = SimplexTrial(xw, v[r.w], 0.5, work, state, objective, context);
                if (!IsValidValue(contracted) || (IsValidValue(before) && contracted > before)) {
                    for (std::int64_t i = 0; i <= n; ++i) {
                        if (i == r.b) continue;
                        double* xi = Vertex(work, i);
                        for (std::int64_t j = 0; j < n; ++j) xi[j] = (xi[j] + xb[j]) / 2.0;
                        v[i] = objective(xi, context);
                        ++state.functionCalls;
                    }
                    FormSums(work);
                }
            }
        }
        // Jiggle: the m-th vertex other than the best has its m-th coordinate reflected
        // through the best vertex.
        const double* xb = Vertex(work, r.b);
        std::int64_t m = 0;
        for (std::int64_t i = 0; i <= n; ++i) {
            if (i == r.b) continue;
            double* xi = Vertex(work, i);
            // With 1.0 in the best vertex and 1.2 here, the coordinate becomes 0.8. The best
            // vertex itself is not touched, so it can still be returned when the limit ends the
            // loop.
            xi[m] = 2.0 * xb[m] - xi[m];
            ++m;
        }
        ++restarts;
    } while (k < limit);
    const double* best = Vertex(work, r.b);
    std::copy(best, best + n, state.xNew);
    return best;
}

void RunSimplexFromPoint(OptimizerState& state, ObjectiveFn objective, void* context) {
    SimplexWork work;
    // The start is copied into the vertices here, before RunSimplex begins to overwrite xNew.
    BuildInitialSimplex(state.n, state.xNew, work, false);
    const double* best = RunSimplex(work, state, objective, 0, context);
    std::memmove(state.xNew, best, static_cast<std::size_t>(state.n) * sizeof(double));
}
