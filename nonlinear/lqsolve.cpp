/*
 * Solves linear programs with a two-phase simplex method, and quadratic ones with an active-set
 * method that starts from the feasible point of simplex phase one. A simplex pass factorises the
 * basis anew, prices the non-basic columns and exchanges one pair. A quadratic pass solves for a
 * step that keeps the active rows at equality, then adds the row that blocks it, drops a row or
 * ends. Both read A by columns, with equality rows first, then less-or-equal, then
 * greater-or-equal rows, and the k non-negative variables before the free ones.
 */
#include "nonlinear/lqsolve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "numeric/lu.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"

namespace {

using Index = std::int64_t;
using Vector = std::vector<double>;

// The simplex tableau in revised form: every column the method can use (structural, slack,
// artificial), the basis positions and the ordered non-basic list.
class Simplex {
public:
    // The starting basis is all artificial columns at cost 1 while everything else costs 0, so
    // phase one minimises the total infeasibility and has to run first. Numbers below n are
    // structural columns, n to N_ - 1 slacks, and N_ onwards artificial. The problem is held by
    // reference and must outlive the object.
    Simplex(const LqProblem& p, Index freeFrom) : p_(p), freeFrom_(freeFrom) {
        m_ = p.m;
        N_ = p.n + p.m - p.e;
        basis_.resize(static_cast<std::size_t>(m_));
        for (Index i = 0; i < m_; ++i) basis_[static_cast<std::size_t>(i)] = {N_ + i, 1.0};
        nonbasic_.reserve(static_cast<std::size_t>(N_));
        for (Index j = 0; j < N_; ++j) nonbasic_.push_back({j, 0.0});
        const std::size_t mm = static_cast<std::size_t>(m_);
        B_.resize(mm * mm);
        pivots_.resize(mm);
        scales_.resize(mm);
        xB_.resize(mm);
        y_.resize(mm);
        w_.resize(mm);
        r_.resize(static_cast<std::size_t>(N_));
        marked_.resize(static_cast<std::size_t>(N_));
    }

    // Phase one: a feasible basis without artificial columns. Returns the status.
    int PhaseOne(Index limit) {
        if (limit < 1) return kLpIterationLimit;
        if (m_ == 0) return 0;
        const double t = p_.tolerance;
        for (Index pass = 1;; ++pass) {
            if (!Prepare(true)) return kLpInfeasible;
            // Entering column: the most negative reduced cost; ties within the tolerance go
            // to the last column that is not artificial.
            std::size_t R = 0;
            // A swap exchanges one column for one, so throughout this phase r_ and nonbasic_ have
            // the same N_ entries in the same order.
            double best = r_.empty() ? 0.0 : r_[0];
            for (std::size_t j = 0; j < nonbasic_.size(); ++j) {
                if (r_[j] < best - t || (std::fabs(r_[j] - best) < t && !IsArtificial(nonbasic_[j].number))) {
                    best = r_[j];
                    R = j;
                }
            }
            // waiting is -1 while no artificial column has to leave, -2 once one was exchanged for
            // a structural column, and otherwise the position of one that found no structural
            // partner; that one leaves for column R below.
            Index waiting = -1;
            if (nonbasic_.empty() || best >= -t) {
                // An artificial column still basic at level zero leaves for the first
                // structural non-basic column, without a ratio test.
                for (Index i = 0; i < m_; ++i) {
                    const Column& bc = basis_[static_cast<std::size_t>(i)];
                    if (!IsArtificial(bc.number) || std::fabs(xB_[static_cast<std::size_t>(i)]) >= t) continue;
                    std::size_t structural = nonbasic_.size();
                    for (std::size_t j = 0; j < nonbasic_.size(); ++j)
                        if (nonbasic_[j].number < p_.n) {
                            structural = j;
                            break;
                        }
                    if (structural < nonbasic_.size()) {
                        Swap(i, structural);
                        waiting = -2;
                        break;
                    }
                    if (waiting < 0) waiting = i;
                }
                if (waiting == -2) {
                    if (pass >= limit) return kLpIterationLimit;
                    continue;
                }
                if (waiting < 0) return Finish();
            }
            if (nonbasic_.empty()) return Finish();
            Direction(R);
            // A variable entering downwards moves the basic levels the opposite way, so w changes
            // sign for the ratio test. The basis keeps the column itself as it is, and its level
            // can therefore come out negative at the next Prepare.
            if (marked_[R])
                for (double& v : w_) v = -v;
            Index leaving = waiting;
            if (leaving < 0) {
                leaving = RatioTest();
                if (leaving < 0) return kLpUnbounded;
            }
            Swap(leaving, R);
            // The check follows the swap, so a limit of 1 ends here after one exchange even if the
            // new basis is already feasible.
            if (pass >= limit) return kLpIterationLimit;
        }
    }

    // Phase two from the basis phase one left. Returns the status.
    int PhaseTwo(Index limit) {
        const double t = p_.tolerance;
        // The real costs replace those of phase one. An artificial column still basic, which
        // Finish allows only at a level within the tolerance, now costs 0 like a slack.
        for (Column& c : basis_) c.cost = Cost(c.number);
        for (Column& c : nonbasic_) c.cost = Cost(c.number);
        for (Index pass = 1;; ++pass) {
            if (!Prepare(false)) return kLpSingular;
            Index R = -1;
            double best = -t;
            for (std::size_t j = 0; j < nonbasic_.size(); ++j)
                if (r_[j] < best) {
                    best = r_[j];
                    R = static_cast<Index>(j);
                }
            // No reduced cost is below -t, so the basis is optimal. Prepare has run since the last
            // swap, so xB_ and y_ belong to this basis, as Point and Multipliers need.
            if (R < 0) return 0;
            Direction(static_cast<std::size_t>(R));
            const Index leaving = RatioTest();
            if (leaving < 0) return kLpUnbounded;
            Swap(leaving, static_cast<std::size_t>(R));
            if (pass > limit) return kLpIterationLimit;
        }
    }

    // The point of the current basis: its structural columns at their levels.
    void Point(double* x) const {
        std::fill(x, x + p_.n, 0.0);
        for (Index i = 0; i < m_; ++i) {
            const Index j = basis_[static_cast<std::size_t>(i)].number;
            if (j < p_.n) x[j] = xB_[static_cast<std::size_t>(i)];
        }
    }
    const Vector& Multipliers() const { return y_; }

private:
    struct Column {
        Index number;
        double cost;
    };

    bool IsArtificial(Index number) const { return number >= N_; }
    double Cost(Index number) const { return number < p_.n ? p_.c[number] : 0.0; }

    // Column `number` into out (m values).
    void ColumnOf(Index number, double* out) const {
        std::fill(out, out + m_, 0.0);
        if (number < p_.n) {
            std::copy(p_.A + number * m_, p_.A + (number + 1) * m_, out);
        } else if (number < N_) {
            // Only inequality rows have slacks. With n = 3, e = 1, m = 4 and g = 1, numbers 3, 4
            // and 5 belong to rows 1, 2 and 3, and row 3, the greater-or-equal one, gets -1.
            const Index row = p_.e + (number - p_.n);
            out[row] = row < m_ - p_.g ? 1.0 : -1.0;
        } else {
            // An artificial column starts at the level |b|: an equality row with a negative
            // right-hand side gets the negative unit vector.
            const Index row = number - N_;
            out[row] = p_.b[row] < 0.0 ? -1.0 : 1.0;
        }
    }

    // Steps common to both phases: factorise the basis, its levels, the simplex
    // multipliers and the normalised reduced costs of the non-basic columns.
    bool Prepare(bool phaseOne) {
        const std::size_t mm = static_cast<std::size_t>(m_);
        for (std::size_t i = 0; i < mm; ++i) ColumnOf(basis_[i].number, &B_[i * mm]);
        int ok = 0;
        // The factors replace the basis columns in B_ and serve the later solves of the pass, so
        // Direction has to run before Swap changes the basis.
        DecomposeLU(B_.data(), static_cast<long>(m_), pivots_.data(), scales_.data(), &ok);
        if (!ok) return false;
        std::copy(p_.b, p_.b + m_, xB_.begin());
        if (!SolveLU(B_.data(), xB_.data(), static_cast<long>(m_), pivots_.data(), scales_.data(), 0)) return false;
        for (std::size_t i = 0; i < mm; ++i) y_[i] = basis_[i].cost;
        // Solving the transposed system turns the basic costs into the multipliers y; a column's
        // reduced cost is then its cost less a'y.
        if (!SolveLU(B_.data(), y_.data(), static_cast<long>(m_), pivots_.data(), scales_.data(), 1)) return false;
        column_.resize(mm);
        for (std::size_t j = 0; j < nonbasic_.size(); ++j) {
            ColumnOf(nonbasic_[j].number, column_.data());
            double dot = 0.0;
            for (std::size_t i = 0; i < mm; ++i) dot += column_[i] * y_[i];
            double rj = nonbasic_[j].cost - dot;
            marked_[j] = false;
            const Index number = nonbasic_[j].number;
            // Slack numbers also lie above freeFrom_, hence the second bound. A free variable may
            // gain by falling, so its positive reduced cost is made negative and the reversal
            // remembered in marked_.
            if (phaseOne && number >= freeFrom_ && number < p_.n && rj > 0.0) {
                marked_[j] = true;  // a free variable that enters downwards
                rj = -rj;
            }
            // Dividing by the length of the move keeps a column from winning by its scale alone:
            // -6 with a length of 5 becomes -1 and loses to -3 with a length of 1, which becomes
            // -1.5. Columns that are not negative are no candidates by price and skip the extra
            // solve.
            if (rj < 0.0) {
                SolveLU(B_.data(), column_.data(), static_cast<long>(m_), pivots_.data(), scales_.data(), 0);
                double norm = 0.0;
                for (double v : column_) norm += v * v;
                rj /= 1.0 + std::sqrt(norm);
            }
            r_[j] = rj;
        }
        return true;
    }

    // w := B⁻¹ a of the non-basic column at list position j.
    void Direction(std::size_t j) {
        ColumnOf(nonbasic_[j].number, w_.data());
        SolveLU(B_.data(), w_.data(), static_cast<long>(m_), pivots_.data(), scales_.data(), 0);
    }

    // The leaving position: the smallest (|xB| + t) / w over the positive w, the first in
    // ties; -1 when no entry is positive.
    Index RatioTest() const {
        const double t = p_.tolerance;
        Index leaving = -1;
        double smallest = 0.0;
        for (Index i = 0; i < m_; ++i) {
            const double wi = w_[static_cast<std::size_t>(i)];
            if (!(wi > 0.0)) continue;
            // Adding t settles ties between levels of zero in favour of the larger pivot: with w
            // of 1 and 4 the ratios are t and t/4, and the second row leaves.
            const double ratio = (std::fabs(xB_[static_cast<std::size_t>(i)]) + t) / wi;
            if (leaving < 0 || ratio < smallest) {
                smallest = ratio;
                leaving = i;
            }
        }
        return leaving;
    }

    // The basic column at position i and the non-basic one at list position j change places.
    void Swap(Index i, std::size_t j) { std::swap(basis_[static_cast<std::size_t>(i)], nonbasic_[j]); }

    // The end of phase one: no artificial column may stay basic above the tolerance; the
    // artificial columns leave the non-basic list.
    int Finish() {
        for (Index i = 0; i < m_; ++i)
            if (IsArtificial(basis_[static_cast<std::size_t>(i)].number) &&
                std::fabs(xB_[static_cast<std::size_t>(i)]) > p_.tolerance)
                return kLpInfeasible;
        // Phase two must not bring an artificial column back. The list becomes shorter than r_ and
        // marked_, whose surplus entries are no longer read.
        std::erase_if(nonbasic_, [this](const Column& c) { return IsArtificial(c.number); });
        return 0;
    }

    const LqProblem& p_;
    Index freeFrom_;  // structural columns from here on are free variables
    Index m_ = 0;
    Index N_ = 0;     // structural and slack columns
    std::vector<Column> basis_;
    std::vector<Column> nonbasic_;
    Vector B_, scales_, xB_, y_, w_, r_, column_;
    std::vector<long> pivots_;
    std::vector<char> marked_;
};

// The constraint rows of a quadratic program, every inequality as E_i x <= r_i: the
// equality rows, one bound row -x_j <= 0 for each non-negative variable, then the
// inequality rows of A (greater-or-equal rows negated).
struct ConstraintSet {
    Index n = 0, G = 0, e = 0, k = 0;
    Vector E;  // G x n, by rows
    Vector r;
    std::vector<char> active;  // inequality rows (e .. G-1)
    std::vector<Index> sourceRow;  // the row of A a row comes from, -1 for a bound row

    // Row i of A, from e on, becomes row k + i here. With e = 1, k = 2 and m = 3 the set has 5
    // rows: the equality in row 0, the bounds in rows 1 and 2, and rows 1 and 2 of A in rows 3 and
    // 4.
    ConstraintSet(const LqProblem& p) : n(p.n), G(p.m + p.k), e(p.e), k(p.k) {
        E.assign(static_cast<std::size_t>(G * n), 0.0);
        r.assign(static_cast<std::size_t>(G), 0.0);
        active.assign(static_cast<std::size_t>(G), 0);
        sourceRow.assign(static_cast<std::size_t>(G), -1);
        auto copyRow = [&](Index to, Index from) {
            // A row a x >= b becomes -a x <= -b, so one sign rule for multipliers and one blocking
            // test serve all inequality rows.
            const double sign = from >= p.m - p.g ? -1.0 : 1.0;
            for (Index j = 0; j < n; ++j) Row(to)[j] = sign * p.A[j * p.m + from];
            r[static_cast<std::size_t>(to)] = sign * p.b[from];
            sourceRow[static_cast<std::size_t>(to)] = from;
        };
        for (Index i = 0; i < p.e; ++i) copyRow(i, i);
        for (Index j = 0; j < p.k; ++j) Row(p.e + j)[j] = -1.0;
        for (Index i = p.e; i < p.m; ++i) copyRow(p.k + i, i);
    }
    double* Row(Index i) { return &E[static_cast<std::size_t>(i * n)]; }
    const double* Row(Index i) const { return &E[static_cast<std::size_t>(i * n)]; }
    double Dot(Index i, const double* v) const {
        const double* row = Row(i);
        double s = 0.0;
        for (Index j = 0; j < n; ++j) s += row[j] * v[j];
        return s;
    }
    bool IsBound(Index i) const { return i >= e && i < e + k; }
};

double Quadratic(const Vector& H, const double* c, const double* x, Index n) {
    double value = 0.0;
    for (Index i = 0; i < n; ++i) {
        double hx = 0.0;
        for (Index j = 0; j < n; ++j) hx += H[static_cast<std::size_t>(j * n + i)] * x[j];
        value += x[i] * (c[i] + 0.5 * hx);
    }
    return value;
}

// Solves min p'Hp/2 + q'p subject to W p = 0 (W: the equality rows, then the active rows)
// by preconditioned conjugate gradients on the KKT system [[H, W'], [W, 0]] z = -(q, 0).
// z: the direction (n), then the multipliers of the rows of W. Returns whether solved.
bool SolveKktConjugateGradient(const Vector& H, const ConstraintSet& set, const Vector& q, Vector& z, Index limit,
                               double tolerance) {
    // The rows are listed in ascending order, and SolveQuadraticProgram lists its active rows the
    // same way; that order is what ties a multiplier in z to its row.
    const Index n = set.n;
    std::vector<Index> rows;
    for (Index i = 0; i < set.e; ++i) rows.push_back(i);
    for (Index i = set.e; i < set.G; ++i)
        if (set.active[static_cast<std::size_t>(i)]) rows.push_back(i);
    const Index s = n + static_cast<Index>(rows.size());
    const std::size_t ss = static_cast<std::size_t>(s);
    auto multiply = [&](const Vector& v, Vector& out) {
        for (Index i = 0; i < n; ++i) {
            double sum = 0.0;
            for (Index j = 0; j < n; ++j) sum += H[static_cast<std::size_t>(j * n + i)] * v[static_cast<std::size_t>(j)];
            out[static_cast<std::size_t>(i)] = sum;
        }
        for (std::size_t a = 0; a < rows.size(); ++a) {
            const double* row = set.Row(rows[a]);
            const double lambda = v[static_cast<std::size_t>(n) + a];
            double dot = 0.0;
            for (Index j = 0; j < n; ++j) {
                out[static_cast<std::size_t>(j)] += row[j] * lambda;
                dot += row[j] * v[static_cast<std::size_t>(j)];
            }
            out[static_cast<std::size_t>(n) + a] = dot;
        }
    };
    // The preconditioner is the absolute diagonal of H, with 1 where that is nearly zero and for
    // the multipliers, whose diagonal block is zero. It has to be positive for rho to measure the
    // size of the residual.
    Vector M(ss, 1.0);
    for (Index j = 0; j < n; ++j) {
        const double h = std::fabs(H[static_cast<std::size_t>(j * n + j)]);
        M[static_cast<std::size_t>(j)] = h < 1e-12 ? 1.0 : h;
    }
    z.assign(ss, 0.0);
    Vector residual(ss, 0.0), zeta(ss), v(ss), w(ss);
    for (Index j = 0; j < n; ++j) residual[static_cast<std::size_t>(j)] = q[static_cast<std::size_t>(j)];
    double rho = 0.0;
    for (std::size_t i = 0; i < ss; ++i) {
        zeta[i] = residual[i] / M[i];
        v[i] = -zeta[i];
        rho += residual[i] * zeta[i];
    }
    // rho is a weighted sum of s squares, so this asks for a root mean square of at most the
    // tolerance: with s = 4 and a tolerance of 0.001 the threshold is 0.000004.
    const double threshold = static_cast<double>(s) * tolerance * tolerance;
    if (rho <= threshold) return true;
    const Index passes = std::max(limit, 10 * s);
    double next = rho;
    for (Index pass = 0; pass <= passes; ++pass) {
        multiply(v, w);
        double vw = 0.0;
        for (std::size_t i = 0; i < ss; ++i) vw += v[i] * w[i];
        double alpha = rho / vw;
        // The KKT matrix is indefinite when there are constraint rows, so vw can be zero or nearly
        // so. A step of 0 leaves z alone, and beta = 0 then restarts from the preconditioned
        // residual.
        if (!(std::fabs(alpha) < 1e8)) alpha = 0.0;
        next = 0.0;
        for (std::size_t i = 0; i < ss; ++i) {
            z[i] += alpha * v[i];
            residual[i] += alpha * w[i];
            zeta[i] = residual[i] / M[i];
            next += residual[i] * zeta[i];
        }
        if (next <= threshold) return true;
        const double beta = alpha != 0.0 ? next / rho : 0.0;
        for (std::size_t i = 0; i < ss; ++i) v[i] = beta * v[i] - zeta[i];
        rho = next;
    }
    OutputPrintf("## Warning : The conjugate gradient method did not converge in %d iterations\n",
                 static_cast<int>(passes));
    return next < 100.0 * threshold;
}

}  // namespace

// x is left untouched when phase one fails and holds its feasible point when phase two fails. The
// objective is filled in only after phase two succeeds.
LqResult SolveLinearProgram(const LqProblem& p, double* x, std::int64_t limit, bool feasibleOnly, double* multipliers) {
    LqResult result;
    Simplex simplex(p, p.k);
    result.status = simplex.PhaseOne(limit);
    if (result.status != 0) return result;
    simplex.Point(x);
    if (feasibleOnly) return result;
    result.status = simplex.PhaseTwo(limit);
    if (result.status != 0) return result;
    simplex.Point(x);
    double objective = 0.0;
    for (Index j = 0; j < p.n; ++j) objective += p.c[j] * x[j];
    result.objective = objective;
    if (multipliers) std::copy(simplex.Multipliers().begin(), simplex.Multipliers().end(), multipliers);
    return result;
}

LqResult SolveQuadraticProgram(const LqProblem& p, const double* Q, double* x, std::int64_t limit, bool trace,
                               double* multipliers) {
    const Index n = p.n;
    const double t = p.tolerance;
    LqResult result;
    Vector H(static_cast<std::size_t>(n * n));
    // Only the symmetric part of Q matters to x'Qx, while the gradient Hx + c and the conjugate
    // gradients need a symmetric matrix: off-diagonal elements 4 and 0 both become 2.
    for (Index i = 0; i < n; ++i)
        for (Index j = 0; j < n; ++j)
            H[static_cast<std::size_t>(j * n + i)] = 0.5 * (Q[j * n + i] + Q[i * n + j]);
    ConstraintSet set(p);
    result = SolveLinearProgram(p, x, limit, true, nullptr);
    if (result.status != 0) return result;
    if (trace) {
        OutputPrintf("Initial feasible solution x = \n");
        PrintSolutionVector(x, n);
    }
    // Rows that already hold with equality start out active, including the bounds of variables at
    // zero. Equality rows are not flagged, since the KKT solver takes them in any case.
    for (Index i = set.e; i < set.G; ++i)
        set.active[static_cast<std::size_t>(i)] = std::fabs(set.Dot(i, x) - set.r[static_cast<std::size_t>(i)]) <= t;
    double objective = Quadratic(H, p.c, x, n);
    Vector q(static_cast<std::size_t>(n)), z;
    std::vector<Index> activeRows;
    for (Index iteration = 0;; ++iteration) {
        if (iteration > limit) {
            result.status = kQpIterationLimit;
            return result;
        }
        if (trace) {
            OutputPrintf("Number of iterations = %d\n", static_cast<int>(iteration + 1));
            OutputPrintf("Objective function = %14.8lf\n", objective);
            OutputPrintf("x = \n");
            PrintSolutionVector(x, n);
        }
        for (Index i = 0; i < n; ++i) {
            double hx = 0.0;
            for (Index j = 0; j < n; ++j) hx += H[static_cast<std::size_t>(j * n + i)] * x[j];
            // q is the gradient at the present x, so the first n entries of z are a step from x
            // and not a new point.
            q[static_cast<std::size_t>(i)] = hx + p.c[i];
        }
        if (!SolveKktConjugateGradient(H, set, q, z, limit, 0.01 * t)) {
            result.status = kLpSingular;
            return result;
        }
        // The active rows in order, and the one with the most negative multiplier.
        activeRows.clear();
        for (Index i = set.e; i < set.G; ++i)
            if (set.active[static_cast<std::size_t>(i)]) activeRows.push_back(i);
        Index drop = -1;
        double smallest = 0.0;
        for (std::size_t a = 0; a < activeRows.size(); ++a) {
            // z holds the n step components, then the e equality multipliers, then those of the
            // active rows. With rows of the form E x <= r, a negative multiplier means that moving
            // off the row lowers the objective.
            const double lambda = z[static_cast<std::size_t>(n + set.e) + a];
            if (drop < 0 || lambda < smallest) {
                smallest = lambda;
                drop = activeRows[a];
            }
        }
        if (drop >= 0 && smallest >= 0.0) drop = -1;
        double norm = 0.0;
        for (Index j = 0; j < n; ++j) norm += z[static_cast<std::size_t>(j)] * z[static_cast<std::size_t>(j)];
        norm = std::sqrt(norm);
        bool solved = false;
        if (norm / static_cast<double>(n) > t) {
            double step = 1.0;
            Index blocking = -1;
            for (Index i = set.e; i < set.G; ++i) {
                if (set.active[static_cast<std::size_t>(i)]) continue;
                const double s = set.Dot(i, z.data());
                if (s > t) {
                    // Only an inactive row that the step moves towards can block. With r = 4, E x
                    // = 1 and a rate s = 6, the step is cut to 0.5 and the row becomes active.
                    const double tau = (set.r[static_cast<std::size_t>(i)] - set.Dot(i, x)) / s;
                    if (tau < step) {
                        step = tau;
                        blocking = i;
                    }
                }
            }
            for (Index j = 0; j < n; ++j) {
                // Writing an exact zero keeps rounding from moving a variable off its bound. The
                // test j < k comes first because for a free variable e + j is not a bound row.
                const bool pinned = j < set.k && set.active[static_cast<std::size_t>(set.e + j)];
                x[j] = pinned ? 0.0 : x[j] + step * z[static_cast<std::size_t>(j)];
            }
            const double value = Quadratic(H, p.c, x, n);
            if (!(value > objective && value - objective < t)) objective = value;
            // After a full step H z + q is the gradient at the new x, so the multipliers hold
            // there, and without a negative one the point is optimal. After a shortened step they
            // do not hold, so no row is dropped and the blocking one is added.
            if (step >= 1.0) {
                if (drop < 0)
                    solved = true;
                else
                    set.active[static_cast<std::size_t>(drop)] = 0;
            } else {
                set.active[static_cast<std::size_t>(blocking)] = 1;
            }
        } else if (drop < 0) {
            solved = true;
        } else {
            // x is already best for this active set, so releasing the row is what lets the next
            // pass move.
            set.active[static_cast<std::size_t>(drop)] = 0;
        }
        if (!solved) continue;
        for (Index j = 0; j < set.k; ++j)
            if (set.active[static_cast<std::size_t>(set.e + j)]) x[j] = 0.0;
        result.iterations = iteration + 1;
        result.objective = Quadratic(H, p.c, x, n);
        if (multipliers) {
            // Inactive rows keep 0, and bound rows have no row of A to report to. A
            // greater-or-equal row gets the multiplier of its negated form.
            std::fill(multipliers, multipliers + p.m, 0.0);
            for (Index i = 0; i < set.e; ++i) multipliers[i] = z[static_cast<std::size_t>(n + i)];
            for (std::size_t a = 0; a < activeRows.size(); ++a) {
                const Index row = set.sourceRow[static_cast<std::size_t>(activeRows[a])];
                if (row >= 0) multipliers[row] = z[static_cast<std::size_t>(n + set.e) + a];
            }
        }
        return result;
    }
}

void PrintSolutionVector(const double* values, std::int64_t count) {
    char format[32];
    // One format is chosen for all the values so that the columns line up; seven values print as a
    // line of five and a line of two.
    CommonNumberFormat(values, nullptr, 1, count, 12, format);
    for (std::int64_t i = 0; i < count; ++i) {
        OutputPrintf(format, values[i]);
        OutputPrintf((i + 1) % 5 == 0 ? "\n" : " ");
    }
    OutputPrintf("\n\n");
}
