#include "regression/sysarea.h"

#include "core/linalg_small.h"
#include "core/missing.h"
#include "numeric/loglik.h"

namespace {
std::int64_t Packed(std::int64_t i) { return i * (i + 1) / 2; }
double SymAt(const double* S, std::int64_t i, std::int64_t j) { return i >= j ? S[Packed(i) + j] : S[Packed(j) + i]; }
}  // namespace

void SystemWork::Init(SystemWork& s, std::int64_t m, std::int64_t K) {
    s.m = m;
    s.K = K;
    s.V1.assign(static_cast<std::size_t>(Packed(m)), 0.0);
    s.V2.assign(static_cast<std::size_t>(Packed(m)), 0.0);
    PackedIdentity(s.V1.data(), m);
    PackedIdentity(s.V2.data(), m);
    s.fixedCovariance = nullptr;
    s.count = 0;
}

void SystemWork::GlsNormalEquations(const SystemWork& s, double* A, double* g) {
    for (std::int64_t i = 0; i < Packed(s.K); ++i) A[i] = 0.0;
    for (std::int64_t i = 0; i < s.K; ++i) g[i] = 0.0;
    const double* M = s.moments.data();
    for (std::int64_t i = 0; i < s.m; ++i) {
        const SystemEquation& ei = s.equations[static_cast<std::size_t>(i)];
        for (std::size_t r = 0; r < ei.variables.size(); ++r) {
            const std::int64_t a = ei.variables[r], p = ei.coefficients[r];
            for (std::int64_t k = 0; k < s.m; ++k) {
                const double w = SymAt(s.V2.data(), i, k);
                if (w == 0.0) continue;
                const SystemEquation& ek = s.equations[static_cast<std::size_t>(k)];
                for (std::size_t c = 0; c < ek.variables.size(); ++c) {
                    const std::int64_t q = ek.coefficients[c];
                    if (q <= p) A[Packed(p) + q] += w * SymAt(M, a, ek.variables[c]);
                }
                g[p] += w * SymAt(M, a, ek.dependent);
            }
        }
    }
}

void SystemWork::EquationResiduals(const SystemWork& s, const double* coefficients, const ColumnData* columns,
                                   const EntryRange& range, std::vector<EntryArray<double>>& residuals) {
    for (std::int64_t i = 0; i < s.m; ++i) {
        const SystemEquation& e = s.equations[static_cast<std::size_t>(i)];
        EntryArray<double>& out = residuals[static_cast<std::size_t>(i)];
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!RangeEntryUsable(range, t)) {
                out[t] = MissingValue;
                continue;
            }
            double v = columns[e.dependent].At(t);
            for (std::size_t r = 0; r < e.variables.size(); ++r)
                v -= coefficients[e.coefficients[r]] * columns[e.variables[r]].At(t);
            out[t] = v;
        }
    }
}

double SystemWork::LogLikelihood(const SystemWork& s) {
    const double T = static_cast<double>(s.count);
    if (s.fixedCovariance) return LogLikelihoodNormalCv(s.fixedCovariance, s.V1.data(), static_cast<long>(s.m), T);
    return LogLikelihoodNormalConc(s.V1.data(), static_cast<long>(s.m), T);
}
