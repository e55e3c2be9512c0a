/*
 * Remembers which weighted terms a series was built from, and uses that to turn an estimate on
 * such series into one on the underlying terms. The workspace list owns the records, while a
 * series holds only a bare pointer to its own, so a record may be destroyed only when that pointer
 * is replaced or cleared. UnravelEncodedTerms follows these pointers, so an estimate has to be
 * restated before ClearEncodings runs; afterwards it would be left as it is.
 */
#include "regression/encoding.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/errors.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "numeric/machine.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/termlabels.h"
#include "sources/himemory/himemory.h"

namespace {

// Every encoding attached to a series, owned here. A series that goes away with its
// encoding still attached leaves the record here until the next clearing drops it.
// The records are the workspace's, as the series are.
struct EncodingRecords {
    std::vector<std::unique_ptr<SeriesEncoding>> all;
};
std::vector<std::unique_ptr<SeriesEncoding>>& Encodings() {
    return TheWorkspace().stores.Get<EncodingRecords>().all;
}

// Destroys the record but leaves the series' pointer dangling, so the caller must set it anew, as
// AttachEncoding does.
void FreeEncoding(SeriesEncoding* encoding) {
    auto& all = Encodings();
    all.erase(std::remove_if(all.begin(), all.end(), [encoding](const auto& e) { return e.get() == encoding; }),
              all.end());
}

// Whether the last regression reads the series (a term or the dependent variable).
bool UsedByLastRegression(const SERIES* series) {
    const RegResults& last = LastRegression();
    if (last.flags == 0) return false;
    if (last.dependent == series) return true;
    // Runs over total and not regressors, so terms stored after the regressors count as used too.
    for (std::int64_t i = 0; i < last.total; ++i)
        if (last.terms && last.terms[i].series == series) return true;
    return false;
}

}  // namespace

void AttachEncoding(SERIES* series, const RegressorTerm* terms, const double* weights, std::int64_t n, bool created) {
    // The old record goes before the new arrays are copied, so terms and weights must not point
    // into it.
    if (series->encoding) FreeEncoding(series->encoding);
    auto encoding = std::make_unique<SeriesEncoding>();
    encoding->terms.assign(terms, terms + n);
    encoding->weights.assign(weights, weights + n);
    encoding->created = created;
    // Taken before the move. The record itself stays at this address when its owner is moved or
    // the list grows.
    series->encoding = encoding.get();
    Encodings().push_back(std::move(encoding));
}

void ClearEncodings() {
    // Series are only collected during the walk and released after it, so the walk does not lose
    // its place and no record is read after it is destroyed.
    std::vector<SERIES*> release;
    for (SERIES* s = FirstSeriesFrom(1); s; s = NextSeriesOfWalk()) {
        if (!s->encoding) continue;
        if (s->encoding->created && !UsedByLastRegression(s)) release.push_back(s);
        s->encoding = nullptr;
    }
    Encodings().clear();
    for (SERIES* s : release) s->Release();
}

// Applies the linear map from old to new coefficients. If s = 0.5 a + 0.5 b, coefficients 2 on x
// and 4 on s become 2 on each of x, a and b. A term reached both directly and through an encoding
// shares one column, and its contributions add up. The last trailing coefficients pass through
// unchanged.
void RegResults::UnravelEncodedTerms(RegResults& r, std::int64_t trailing) {
    const std::int64_t m = r.regressors, e = trailing, plain = m - e;
    bool encoded = false;
    for (std::int64_t j = 0; j < plain; ++j) encoded = encoded || (r.terms[j].series && r.terms[j].series->encoding);
    if (!encoded) return;

    // The underlying terms, each once, in the order they first appear.
    EMemoryHandle* set = NewTermBuffer();
    for (std::int64_t j = 0; j < plain; ++j) {
        const RegressorTerm& term = r.terms[j];
        if (const SeriesEncoding* enc = term.series ? term.series->encoding : nullptr) {
            // Lags add: a term at lag 1 inside a series used at lag 2 is the underlying series at
            // lag 3.
            for (const RegressorTerm& u : enc->terms) AddTermToSet(set, u.series, u.lag + term.lag);
        } else {
            AddTermToSet(set, term.series, term.lag);
        }
    }
    const std::int64_t k = static_cast<std::int64_t>(set->Count());
    std::vector<RegressorTerm> terms(TermsOf(set), TermsOf(set) + k);
    const std::int64_t mNew = k + e;
    auto column = [&](SERIES* series, Entry lag) {
        for (std::int64_t c = 0; c < k; ++c)
            if (terms[static_cast<std::size_t>(c)].series == series && terms[static_cast<std::size_t>(c)].lag == lag) return c;
        return std::int64_t{-1};
    };
    // W: m x m', row j the weights of coefficient j on the new coefficients.
    std::vector<double> W(static_cast<std::size_t>(m * mNew), 0.0);
    auto w = [&](std::int64_t j, std::int64_t c) -> double& { return W[static_cast<std::size_t>(j * mNew + c)]; };
    for (std::int64_t j = 0; j < plain; ++j) {
        const RegressorTerm& term = r.terms[j];
        if (const SeriesEncoding* enc = term.series ? term.series->encoding : nullptr) {
            // Added and not assigned, because an encoding may name the same term twice.
            for (std::size_t u = 0; u < enc->terms.size(); ++u)
                w(j, column(enc->terms[u].series, enc->terms[u].lag + term.lag)) += enc->weights[u];
        } else {
            w(j, column(term.series, term.lag)) = 1.0;
        }
    }
    for (std::int64_t t = 0; t < e; ++t) w(plain + t, k + t) = 1.0;

    // b' = W'b, V' = W'VW.
    const std::vector<double> b(r.coefficients, r.coefficients + m);
    // Old coefficients and covariances are copied, because the loops below write the new ones into
    // r while still needing the old.
    const std::vector<double> V(r.covariance, r.covariance + PackedSize(m));
    // Row i of the packed triangle starts at PackedSize(i), so element (2, 1) is at 3 + 1 = 4;
    // indices above the diagonal are swapped.
    auto v = [&V](std::int64_t i, std::int64_t j) { return i >= j ? V[static_cast<std::size_t>(PackedSize(i) + j)] : V[static_cast<std::size_t>(PackedSize(j) + i)]; };
    std::vector<double> VW(static_cast<std::size_t>(m * mNew), 0.0);  // V W, m x m'
    for (std::int64_t i = 0; i < m; ++i)
        for (std::int64_t c = 0; c < mNew; ++c) {
            double s = 0.0;
            for (std::int64_t j = 0; j < m; ++j) s += v(i, j) * w(j, c);
            VW[static_cast<std::size_t>(i * mNew + c)] = s;
        }
    // These values are saved so they can be put back after AllocateTemp, which sizes the record
    // for the new regressor count.
    const std::int64_t extra = r.total - r.regressors;
    const int leastSquares = r.leastSquares;
    const std::int64_t savedEquationCount = r.savedEquationCount;
    r.regressors = mNew;
    AllocateTemp(r, extra);
    r.leastSquares = leastSquares;
    r.savedEquationCount = savedEquationCount;
    for (std::int64_t c = 0; c < mNew; ++c) {
        double s = 0.0;
        for (std::int64_t j = 0; j < m; ++j) s += w(j, c) * b[static_cast<std::size_t>(j)];
        r.coefficients[c] = s;
        for (std::int64_t d = 0; d <= c; ++d) {
            double q = 0.0;
            for (std::int64_t j = 0; j < m; ++j) q += w(j, c) * VW[static_cast<std::size_t>(j * mNew + d)];
            r.covariance[PackedSize(c) + d] = q;
        }
    }
    std::memcpy(r.terms, terms.data(), static_cast<std::size_t>(k) * sizeof(RegressorTerm));
}

void RestateInUnderlyingTerms(RegResults& r) {
    const std::int64_t before = r.regressors;
    RegResults::UnravelEncodedTerms(r, 0);
    // If 3 regressors become 5, the adjustment drops by 2, so the sum of the two is unchanged.
    r.rankAdjustment -= r.regressors - before;
    MakeTermLabels(r.terms, r.regressors, r.labels);
}
