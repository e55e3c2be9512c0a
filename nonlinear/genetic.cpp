// The genetic search: differential evolution over a population of parameter vectors,
// with four mutation rules and binomial (or exponential) crossover.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/missing.h"
#include "nonlinear/search.h"
#include "numeric/random.h"
#include "regression/regresults.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

namespace {

const double* Member(const GeneticWork& w, const double* rows, std::int64_t k) { return rows + k * w.n; }
double* Member(GeneticWork& w, double* rows, std::int64_t k) { return rows + k * w.n; }

// donor is a slot from 0 to 4 among the donors of the current trial, not a member number, so
// DrawDonors must have run first.
double Pop(const GeneticWork& w, int donor, std::int64_t j) { return Member(w, w.population, w.donors[donor])[j]; }

// A uniform index below bound.
std::int64_t UniformIndex(std::int64_t bound) {
    const auto i = static_cast<std::int64_t>(std::floor(RandomUniform() * static_cast<double>(bound)));
    return std::min(i, bound - 1);
}

// Five distinct donors, all different from member e, each uniform over what is left.
void DrawDonors(GeneticWork& w, std::int64_t e) {
    std::int64_t excluded[6] = {e};  // ascending
    int count = 1;
    for (int k = 1; k <= 5; ++k) {
        std::int64_t r = UniformIndex(w.popSize - k);
        // r counts only the members still free, so it steps over the taken ones in ascending
        // order. With 3 and 4 taken, a draw of 3 becomes 4 and then 5; an unsorted list could miss
        // one.
        for (int i = 0; i < count; ++i)
            if (excluded[i] <= r) ++r;
        w.donors[k - 1] = r;
        int at = count++;
        for (; at > 0 && excluded[at - 1] > r; --at) excluded[at] = excluded[at - 1];
        excluded[at] = r;
    }
}

// One coordinate of member m of the initial population, in the band of spread s around
// the start value.
double InitialDraw(double x, double s) {
    // A zero start has no relative band, so it gets the absolute one from -s to s. A start of 2
    // with s = 0.5 gives 1 to 3; for -2, lo is -1 and hi is -3, and the draw still falls between
    // them.
    const double lo = x != 0.0 ? (1.0 - s) * x : -s;
    const double hi = x != 0.0 ? (1.0 + s) * x : s;
    return lo + RandomUniform() * (hi - lo);
}

// A missing value never wins, a valid one beats a missing one, and a tie is no improvement.
bool Better(double value, double than) { return IsValidValue(value) && (!IsValidValue(than) || value < than); }

}  // namespace

double MutateRand1(const GeneticWork& w, std::int64_t, std::int64_t j) {
    return Pop(w, 0, j) + w.deScale * (Pop(w, 1, j) - Pop(w, 2, j));
}

// Pulls the member's own coordinate toward the generation's best, then adds one donor difference:
// own 2, best 4, donors 7 and 5 at scale 0.5 give 2 + 1 + 1 = 4.
double MutateRandToBest1(const GeneticWork& w, std::int64_t e, std::int64_t j) {
    const double t = Member(w, w.population, e)[j];
    return t + w.deScale * (w.generationBest[j] - t) + w.deScale * (Pop(w, 0, j) - Pop(w, 1, j));
}

double MutateBest2(const GeneticWork& w, std::int64_t, std::int64_t j) {
    return w.generationBest[j] + w.deScale * (Pop(w, 0, j) + Pop(w, 1, j) - Pop(w, 2, j) - Pop(w, 3, j));
}

double MutateRand2(const GeneticWork& w, std::int64_t, std::int64_t j) {
    return Pop(w, 4, j) + w.deScale * (Pop(w, 0, j) + Pop(w, 1, j) - Pop(w, 2, j) - Pop(w, 3, j));
}

void PrepareGeneticWork(GeneticWork& work, std::int64_t n, const OptimizerState& state) {
    work = GeneticWork();
    work.n = n;
    // The floor of 20 leaves DrawDonors enough members for five donors distinct from each other
    // and from the current member.
    work.popSize = std::max<std::int64_t>(20, n * state.populate);
    work.deScale = state.scale;
    work.deCross = state.cross;
    work.crossoverType = 1;
    // One block holds both populations, three vectors of n and the member values: n = 3 with 30
    // members takes 30 + 9 + 180 = 219 doubles.
    const std::int64_t count = work.popSize + 3 * n + 2 * n * work.popSize;
    work.block = static_cast<double*>(MemAllocTemp(count > 0 ? count : 1, sizeof(double)));
    std::fill(work.block, work.block + count, 0.0);
    work.population = work.block;
    work.newPopulation = work.population + n * work.popSize;
    work.trialVector = work.newPopulation + n * work.popSize;
    work.bestVector = work.trialVector + n;
    work.generationBest = work.bestVector + n;
    work.memberValues = work.generationBest + n;
}

void RunGenetic(GeneticWork& w, OptimizerState& state, const double* start, ObjectiveFn objective, int,
                void* context) {
    using MutateFn = double (*)(const GeneticWork&, std::int64_t, std::int64_t);
    static constexpr MutateFn kRules[] = {MutateRand1, MutateRandToBest1, MutateBest2, MutateRand2};
    const MutateFn mutate = kRules[std::clamp(state.mutate, 1, 4) - 1];
    const std::int64_t n = w.n;
    if (n == 0) return;
    constexpr int kDrawAttempts = 25;

    double spread = 2.0;
    std::int64_t best = -1;
    double bestValue = MissingValue;
    for (std::int64_t m = 0; m < w.popSize; ++m) {
        double* member = Member(w, w.population, m);
        double value = MissingValue;
        for (int attempt = 1;; ++attempt) {
            for (std::int64_t j = 0; j < n; ++j) member[j] = m == 0 ? start[j] : InitialDraw(start[j], spread);
            std::copy(member, member + n, w.trialVector);
            value = objective(w.trialVector, context);
            ++state.functionCalls;
            if (IsValidValue(value) || attempt >= kDrawAttempts) break;
            // A missing value narrows the band for this and later members, so redraws come closer
            // to the start point.
            spread *= 0.75;
        }
        w.memberValues[m] = value;
        // The first member is taken even when its value is missing, so best is a valid index after
        // the loop.
        if (best < 0 || Better(value, bestValue)) {
            best = m;
            bestValue = value;
            // Each new best widens the band again: when the start point succeeds at once, spread
            // goes from 2 to 4, and a start of 5 is then drawn from -15 to 25.
            spread *= 2.0;
        }
    }
    const double* first = Member(w, w.population, best);
    std::copy(first, first + n, w.bestVector);
    std::copy(first, first + n, w.generationBest);
    std::copy(first, first + n, state.xNew);

    for (std::int64_t g = 1; g <= state.iterLimit; ++g) {
        PollBreak();
        const double startValue = bestValue;
        for (std::int64_t e = 0; e < w.popSize; ++e) {
            DrawDonors(w, e);
            double* t = w.trialVector;
            const double* member = Member(w, w.population, e);
            std::copy(member, member + n, t);
            const std::int64_t j0 = UniformIndex(n);
            if (w.crossoverType == 1) {
                for (std::int64_t i = 0; i < n; ++i) {
                    const std::int64_t j = (j0 + i) % n;
                    // The coordinate at j0 changes without a draw, so even a crossover rate of 0
                    // mutates one coordinate.
                    if (i == 0 || RandomUniform() < w.deCross) t[j] = mutate(w, e, j);
                }
            } else {
                std::int64_t changed = 0, j = j0;
                do {
                    t[j] = mutate(w, e, j);
                    ++changed;
                    j = (j + 1) % n;
                } while (changed < n && RandomUniform() < w.deCross);
            }
            const double p = objective(t, context);
            ++state.functionCalls;
            double* next = Member(w, w.newPopulation, e);
            // The trial competes only with member e. Survivors go to newPopulation, so later
            // trials still draw their donors from the old generation.
            if (Better(p, w.memberValues[e])) {
                w.memberValues[e] = p;
                std::copy(t, t + n, next);
                if (Better(p, bestValue)) {
                    bestValue = p;
                    std::copy(t, t + n, w.bestVector);
                }
            } else {
                std::copy(member, member + n, next);
            }
        }
        // bestVector can move within a generation, while generationBest is renewed only here, so
        // all trials of one generation mutate toward the same point.
        std::copy(w.bestVector, w.bestVector + n, w.generationBest);
        std::swap(w.population, w.newPopulation);

        double largest = 0.0;
        for (std::int64_t e = 0; e < w.popSize; ++e) {
            const double* member = Member(w, w.population, e);
            for (std::int64_t j = 0; j < n; ++j) {
                const double b = w.bestVector[j];
                // Relative distance for a best coordinate of size 1 or more, absolute below that,
                // which avoids dividing by values near zero: 201 against 200 counts 0.005, 0.51
                // against 0.5 counts 0.01.
                const double d = std::fabs(b) >= 1.0 ? std::fabs((member[j] - b) / b) : std::fabs(member[j] - b);
                if (!(d <= largest)) largest = d;
            }
        }
        if (Better(bestValue, startValue)) {
            std::copy(w.bestVector, w.bestVector + n, state.xNew);
            if (state.printIterations) {
                const double sign = state.negateReport ? -1.0 : 1.0;
                OutputPrintf("\nGenetic Optimization, Generation %ld. Function Calls: %ld\n", g, state.functionCalls);
                OutputPrintf("Old Function = %lf%32tNew Function = %lf\n", sign * startValue, sign * bestValue);
                PrintNewCoefficients(state);
            }
        }
        state.criterion = largest;
        state.itersDone = g;
        // Convergence means the population has closed in on the best point; a generation without
        // improvement does not end the search, and status stays kRunning when the iteration limit
        // does.
        state.status = largest <= state.cvCrit ? kConverged : kRunning;
        if (state.status == kConverged) break;
    }
    std::copy(w.bestVector, w.bestVector + n, state.xNew);
}

// The start is read from results.coefficients, which then receive the best point; xNew is written
// too, so it needs room for results.total values.
void RunGeneticSearch(RegResults& results, OptimizerState& state, void* context) {
    const std::int64_t n = results.total;
    GeneticWork work;
    PrepareGeneticWork(work, n, state);
    RunGenetic(work, state, results.coefficients, state.objective, 0, context);
    std::copy(work.bestVector, work.bestVector + n, results.coefficients);
    results.hasCovariance = 0;
}

void RunGeneticFromPoint(OptimizerState& state, ObjectiveFn objective, void* context) {
    GeneticWork work;
    PrepareGeneticWork(work, state.n, state);
    const std::vector<double> start(state.xNew, state.xNew + state.n);
    RunGenetic(work, state, start.data(), objective, 0, context);
}
