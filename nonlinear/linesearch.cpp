/*
 * Picks and checks the step that a derivative iteration takes from x along minus the direction.
 * AdjustDirection makes the slope gradient'direction positive, so that x - t direction descends
 * for small t. Trials then go through NextSubiterationStep, which stretches or halves the step, or
 * through BrentLineMinimize over LineSearchPoint, and TestConvergenceAndStall judges the finished
 * step. OptimizerState links them: retries and diagnostic raise the cosine that AdjustDirection
 * demands, and the convergence test reads the gradNorm it leaves.
 */
#include "nonlinear/linesearch.h"

#include <algorithm>
#include <cmath>

#include "core/missing.h"
#include "numeric/machine.h"
#include "sources/formatio/printf.h"

double AdjustDirection(const double* g, OptimizerState& state) {
    const std::int64_t n = state.n;
    double* d = state.direction;
    double* u = state.work1;
    bool switched = false;
    for (std::int64_t i = 0; i < n; ++i) {
        double& h = state.hinv[PackedIndex(i, i)];
        if (h < 0.0 || std::isnan(h)) {
            h = std::fabs(h);
            // d already contains -|h| g[i] from the old element, so adding twice |h| g[i] turns
            // that share positive: with h = -3 and g = 2 it goes from -6 to 6.
            d[i] += 2.0 * h * g[i];
            state.adjustFlags |= kSignsSwitched;
            switched = true;
        }
        u[i] = g[i] * h;
        state.work2[i] = u[i] * g[i];
        if (DebugTraceSwitch()) OutputPrintf("Gradient(%ld) %18.9lf HinvDiag %18.9lf\n", i, g[i], h);
    }
    double norm = 0.0, l = 0.0, w = 0.0, A = 0.0, a = 0.0, b = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        norm += u[i] * g[i];
        l += g[i] * d[i];
        w += g[i] * g[i];
        A += d[i] * d[i];
        a += u[i] * d[i];
        b += u[i] * u[i];
    }
    state.gradNorm = norm;
    state.slope = l;

    double v = 0.0;
    // v is the smallest cosine accepted. While trouble lasts, a floor is set on every second call,
    // so that unforced directions still get a chance: with alpha 1e-5 the cycle positions 1, 3, 5
    // and 7 give 1e-5, 0.001, 1e-5 and 0.01.
    if (state.diagnostic >= 1.5 || state.retries != 0) {
        const int c = state.alphaCycle;
        if (c == 1 || state.retries == 1) v = state.alpha;
        else if (c == 3 || state.retries == 2) v = std::min(100.0 * state.alpha, 0.001);
        else if (c == 5) v = state.alpha;
        else if (c == 7) v = std::min(1000.0 * state.alpha, 0.01);
        state.alphaCycle = c >= 7 ? 0 : c + 1;
    } else {
        state.alphaCycle = 0;
    }
    if (state.smallStep && norm > 2.0 * static_cast<double>(n)) {
        if (state.derives == 1) state.derives = 2;
        else v = state.alpha;
    }
    // The decay forgets one bad direction but lets repeated ones add up: from 0, two in a row give
    // 1 and then 0.6 + 1 = 1.6, past the 1.5 that starts the cycle.
    state.diagnostic *= 0.6;
    state.alphaUsed = v;

    const double size = std::sqrt(w * A);
    // By the Cauchy-Schwarz inequality |l| cannot exceed size, so this catches a zero gradient or
    // direction, and through the negated comparison a sum that is not a number.
    if (!(size > 1e-12 * std::fabs(l))) {
        state.slope = 0.0;
        state.cosine = 0.0;
        return 0.0;
    }
    const double cosine = l / size;
    state.cosine = cosine;
    if (cosine >= v) return l;

    if (cosine < 0.0 || switched) state.diagnostic += 1.0;
    if (cosine < 0.0 && v < 0.05) v = 0.05;
    state.adjustFlags |= kDirectionAdjusted;

    const double v2 = v * v;
    // Squaring cos(g, d + G u) = v gives E G^2 + D G + (l^2 - v^2 A w) = 0.
    const double D = 2.0 * (l * norm - v2 * w * a);
    const double E = norm * norm - v2 * w * b;
    const double disc = D * D - 4.0 * (l * l - v2 * A * w) * E;
    if (disc >= 0.0 && E != 0.0) {
        // The quadratic is that of cos^2 = v^2: of its roots only those that leave the
        // slope positive give a descent direction (with cos = v, not -v).
        const double r1 = (std::sqrt(disc) - D) / (2.0 * E);
        const double r2 = (-D - std::sqrt(disc)) / (2.0 * E);
        auto descent = [&](double G) { return std::isfinite(G) && G >= 0.0 && l + G * norm > 0.0; };
        const bool ok1 = descent(r1), ok2 = descent(r2);
        if (ok1 || ok2) {
            const double G = ok1 && ok2 ? std::min(r1, r2) : (ok1 ? r1 : r2);
            for (std::int64_t i = 0; i < n; ++i) d[i] += G * u[i];
            state.slope = l + G * norm;
            return state.slope;
        }
    }
    if (cosine > -0.9) {
        // Without a usable root the plain gradient is added, just enough to make the cosine v.
        // With cosine 0, v = 0.05 and d as long as g, G is about 0.05.
        const double G = (std::sqrt((1.0 - cosine * cosine) / (1.0 - v2)) * v - cosine) * std::sqrt(A / w);
        for (std::int64_t i = 0; i < n; ++i) d[i] += G * g[i];
        state.slope = l + G * w;
    } else {
        for (std::int64_t i = 0; i < n; ++i) d[i] = -d[i];
        state.slope = -l;
    }
    return state.slope;
}

int NextSubiterationStep(double r, bool bracketing, OptimizerState& s) {
    const double trial = s.trialStep, value = s.trialValue;
    const bool usable = IsValidValue(value);
    if (usable && value < s.bestValue) {
        s.bestStep = trial;
        s.bestValue = value;
    }
    int outcome;
    double next = trial;
    if (!bracketing) {
        if (!(r >= s.delta)) {  // a ratio that is not a number is a step too long
            outcome = -1;
            s.hiStep = trial;
            s.hiValue = value;
            next = trial + (s.loStep - trial) / 2.0;
        } else if (1.0 - s.delta < r && r < 1.0 + s.delta) {
            outcome = 1;
            s.loStep = trial;
            s.loValue = value;
            next = s.hiStep != 0.0 ? trial + (s.hiStep - trial) / 2.0 : 2.0 * trial;
        } else {
            outcome = 0;
        }
    } else if (!usable) {
        outcome = -1;
        s.hiStep = trial;
        s.hiValue = value;
        next = trial + (s.loStep - trial) / 2.0;
    } else if (value > s.loValue) {
        outcome = 0;
        s.hiStep = trial;
        s.hiValue = value;
    } else if (s.bestStep > 0.0 && s.bestStep < trial && value > s.bestValue) {
        outcome = 0;
        s.hiStep = trial;
        s.hiValue = value;
    } else if (s.hiStep == 0.0) {
        outcome = 2;
        // Keeping the step before the best one as the lower end leaves the minimum inside the
        // bracket. With values 10, 8, 5 and 7 at steps 0, 1, 2 and 4, the trial at 2 sets loStep
        // to 1, and the one at 4 stops with the bracket 1 to 4.
        if (s.bestStep == trial) {
            s.loStep = s.prevStep;
            s.loValue = s.prevValue;
        }
        next = 2.0 * trial;
    } else {
        outcome = 3;
        next = trial + (s.hiStep - trial) / 2.0;
    }
    s.prevStep = trial;
    s.prevValue = value;
    s.trialStep = next;
    return outcome;
}

LineSearchContext MakeLineSearchContext(OptimizerState& state, void* context) {
    LineSearchContext c;
    c.objective = state.objective;
    c.x = state.x;
    c.trial = state.xNew;
    c.direction = state.direction;
    c.context = context;
    c.n = state.n;
    c.functionCalls = &state.functionCalls;
    return c;
}

double LineSearchPoint(double t, void* lineContext) {
    auto* c = static_cast<LineSearchContext*>(lineContext);
    for (std::int64_t i = 0; i < c->n; ++i) c->trial[i] = c->x[i] - t * c->direction[i];
    const double value = c->objective(c->trial, c->context);
    if (c->functionCalls) ++*c->functionCalls;
    return value;
}

namespace {

// a is not above b, a missing value being above every number (and never not above).
bool NotAbove(double a, double b) {
    if (!IsValidValue(a)) return false;
    if (!IsValidValue(b)) return true;
    return a <= b;
}

}  // namespace

double BrentLineMinimize(double* bestPoint, double a, double b, LineFunction f, double tolerance, void* lineContext) {
    constexpr double kGolden = 0.3819660112501051;
    constexpr int kMaxSteps = 500;  // a bound on the loop whatever the function does
    if (b < a) std::swap(a, b);
    const double fa = f(a, lineContext);
    const double fb = f(b, lineContext);
    // Both ends are evaluated and the better one becomes the first x, so a minimum at an end can
    // be returned exactly. The first step is a golden section because e starts at 0: on 0 to 1
    // with x = 1 it tries 0.618.
    double x, fx, w, fw;
    if (NotAbove(fb, fa)) {
        x = b, fx = fb, w = a, fw = fa;
    } else {
        x = a, fx = fa, w = b, fw = fb;
    }
    double v = w, fv = fw;
    double tol1 = tolerance, tol2 = 2.0 * tol1;
    double d = 0.0, e = 0.0;
    for (int steps = 0; steps < kMaxSteps; ++steps) {
        const double m = (a + b) / 2.0;
        if (std::fabs(x - m) <= tol2 - (b - a) / 2.0) {
            // A minimum at 0 means no progress along the direction, so shorter steps are tried
            // before giving up.
            if (a == 0.0 && x == 0.0 && tol1 > 1e-10) {
                tol1 /= 10.0;
                tol2 = 2.0 * tol1;
                continue;
            }
            break;
        }
        bool golden = true;
        if (std::fabs(e) > tol1 && IsValidValue(fx) && IsValidValue(fw) && IsValidValue(fv)) {
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) p = -p;
            else q = -q;
            const double oldE = e;
            e = d;
            // The parabola's step must fall inside the interval and be shorter than half the step
            // before last; otherwise the golden section makes sure that the interval shrinks.
            if (!(std::fabs(p) >= std::fabs(q * oldE / 2.0) || p <= q * (a - x) || p >= q * (b - x))) {
                golden = false;
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2) d = x < m ? tol1 : -tol1;
            }
        }
        if (golden) {
            e = (x >= m ? a : b) - x;
            d = kGolden * e;
        }
        const double u = std::fabs(d) >= tol1 ? x + d : (d > 0.0 ? x + tol1 : x - tol1);
        const double fu = f(u, lineContext);
        if (NotAbove(fu, fx)) {
            if (u >= x) a = x;
            else b = x;
            v = w, fv = fw;
            w = x, fw = fx;
            x = u, fx = fu;
        } else {
            // A missing fu lands here too, so the interval closes in from the side where the
            // function cannot be evaluated.
            if (u < x) a = u;
            else b = u;
            if (NotAbove(fu, fw)) {
                v = w, fv = fw;
                w = u, fw = fu;
            } else if (NotAbove(fu, fv) || v == w) {
                v = u, fv = fu;
            }
        }
    }
    *bestPoint = x;
    return fx;
}

namespace {

// After a step that did not move the point (every trial failed, or there was none) the
// coefficients say nothing. The point is a solution only when the gradient says so: the
// decrease that a Newton step predicts (gradNorm) is negligible against the function
// value (a usable one), and no coordinate with a gradient escapes that measure through a diagonal
// element of hinv that is not positive.
bool StationaryWithoutStep(const OptimizerState& s) {
    if (!IsValidValue(s.bestValue)) return false;
    for (std::int64_t i = 0; i < s.n; ++i)
        if (!(s.hinv[PackedIndex(i, i)] > 0.0) && s.gradient[i] != 0.0) return false;
    // With a best value of -250 and a cvCrit of 0.00001, a predicted decrease up to 0.0025 is
    // negligible; the floor of 1 keeps the limit from vanishing near a value of zero.
    const double scale = std::max(1.0, std::fabs(s.bestValue));
    return s.gradNorm <= s.cvCrit * scale;
}

}  // namespace

int TestConvergenceAndStall(OptimizerState& state) {
    state.status = kRunning;
    bool moved = false;
    for (std::int64_t i = 0; i < state.n; ++i)
        if (state.step[i] != 0.0) moved = true;
    if (CoefficientsConverged(state)) {
        const bool unmoved = !moved && !StationaryWithoutStep(state);
        const bool bad = state.diagnostic > 1.0 || state.gradNorm > 1.0;
        // Refusals one and two leave retries at values for which AdjustDirection demands a larger
        // cosine. After three, a gradNorm of at most 1e-6 outweighs a bad diagnostic, but not an
        // unmoved point that is not stationary.
        if (unmoved || (bad && !(state.retries == 3 && state.gradNorm <= 1e-6))) {
            ++state.retries;
            if (state.retries > 3) state.status = kStalled;
            return 1;
        }
        if (state.itersDone > 0) state.status = kConverged;
    }
    state.retries = 0;
    return 0;
}
