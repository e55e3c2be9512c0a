// Sorting and fractiles. See fractiles.h for the contracts.
#include "numeric/fractiles.h"

#include <algorithm>
#include <cmath>

#include "core/missing.h"

namespace {

// Merge sort that accepts any comparison (even one that is not a strict weak order,
// as with missing values comparing equal): always terminates, never reads out of
// bounds, and keeps equal elements in their input order.
template <class T, class Less>
void StableMergeSort(std::vector<T>& items, Less less) {
    const std::size_t n = items.size();
    std::vector<T> buffer(n);
    // Each pass merges neighbouring sorted runs of length width, then doubles it. For 5 items the
    // widths are 1, 2 and 4, and the last pass merges positions 0..3 with position 4.
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are clamped to n, so a leftover run without a partner gets mid == hi and
            // is simply copied. In the merge the right item goes first only when it is strictly
            // less, which keeps ties in input order.
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid) buffer[k++] = items[i++];
            while (j < hi) buffer[k++] = items[j++];
        }
        // The buffer holds the whole merged pass, including the copied leftovers, so swapping
        // makes it the input of the next pass and items always ends with the latest result.
        items.swap(buffer);
    }
}

// The valid values with mask on over start..end, copied into work (or a local buffer).
std::int64_t CollectValid(const double* values, std::int64_t start, std::int64_t end,
                          const std::int32_t* mask, double* out) {
    // Values are packed from out[0], whatever start is, so out needs room for end - start + 1
    // values in the worst case.
    std::int64_t v = 0;
    for (std::int64_t t = start; t <= end; ++t) {
        if (mask && mask[t] == 0) continue;
        if (IsValidValue(values[t])) out[v++] = values[t];
    }
    return v;
}

// The rule of FractileSorted: the sorted position k of fractile q of v values and the
// share f of the next one; whether the next one takes part.
bool FractilePosition(std::int64_t v, double q, std::int64_t& k, double& f) {
    // The small offset keeps a product that rounds to just under a whole number from falling to
    // the rank below. For v = 4 and q = 0.5 the position is 1.5, giving k = 1 and f = 0.5; for v =
    // 5 it is 2, giving k = 2 and no share of the next value.
    const double position = (v - 1) * q + 1e-10;
    k = static_cast<std::int64_t>(std::floor(position));
    // A q slightly below 0 ends at the first value and one above 1 at the last: f is then negative
    // or k is v - 1, so neither case interpolates.
    k = std::clamp<std::int64_t>(k, 0, v - 1);
    f = position - k - 1e-10;
    return f > 1e-11 && k < v - 1;
}

// Fractile by selection over v values in place.
double SelectFractile(double* s, std::int64_t v, double q) {
    std::int64_t k;
    double f;
    const bool between = FractilePosition(v, q, k, f);
    // This reorders s. Afterwards nothing behind position k is smaller than s[k], so the minimum
    // of that tail is the value at sorted position k + 1. The tail is not empty, because between
    // requires k < v - 1.
    std::nth_element(s, s + k, s + v);
    const double sk = s[k];
    if (between) {
        const double next = *std::min_element(s + k + 1, s + v);
        return (1.0 - f) * sk + f * next;
    }
    return sk;
}

}  // namespace

std::vector<const double*> SortValidValues(const double* valuesByEntry, std::int64_t start,
                                           std::int64_t end, const std::int32_t* maskByEntry,
                                           bool ascending, std::int64_t* maskOnCount,
                                           std::int64_t* validCount) {
    std::vector<const double*> valid, missing, off;
    if (valuesByEntry != nullptr && end >= start) {
        valid.reserve(static_cast<std::size_t>(end - start + 1));
        for (std::int64_t t = start; t <= end; ++t) {
            const double* p = valuesByEntry + t;
            if (maskByEntry && maskByEntry[t] == 0) off.push_back(p);
            else if (IsValidValue(*p)) valid.push_back(p);
            else missing.push_back(p);
        }
    }
    if (ascending) {
        std::stable_sort(valid.begin(), valid.end(), [](const double* a, const double* b) { return *a < *b; });
    } else {
        // Sorting with the opposite comparison, rather than reversing an ascending result, keeps
        // equal values in entry order here too.
        std::stable_sort(valid.begin(), valid.end(), [](const double* a, const double* b) { return *a > *b; });
    }
    // Both counts are taken before the other groups are appended, while valid still holds the
    // valid values alone.
    if (maskOnCount) *maskOnCount = static_cast<std::int64_t>(valid.size() + missing.size());
    if (validCount) *validCount = static_cast<std::int64_t>(valid.size());
    valid.insert(valid.end(), missing.begin(), missing.end());
    valid.insert(valid.end(), off.begin(), off.end());
    return valid;
}

double FractileSorted(const double* const* sorted, std::int64_t v, double q) {
    if (sorted == nullptr || v < 1 || !IsValidValue(q)) return MissingValue;
    std::int64_t k;
    double f;
    if (FractilePosition(v, q, k, f)) return (1.0 - f) * *sorted[k] + f * *sorted[k + 1];
    return *sorted[k];
}

void SelectFractiles(const double* values, std::int64_t v, const double* q, std::size_t count, double* out) {
    struct Wanted {
        std::int64_t k;
        double f;
        bool between;
    };
    // A slot whose q is missing keeps its zeros and is not read, since the final loop repeats the
    // same test.
    std::vector<Wanted> wanted(count);
    std::vector<std::int64_t> ranks;
    for (std::size_t i = 0; i < count; ++i) {
        if (v < 1 || !IsValidValue(q[i])) continue;
        Wanted& w = wanted[i];
        w.between = FractilePosition(v, q[i], w.k, w.f);
        ranks.push_back(w.k);
        if (w.between) ranks.push_back(w.k + 1);
    }
    std::sort(ranks.begin(), ranks.end());
    // Duplicates must go: the selection below leaves rank k out of both halves, so a second copy
    // of k would fall outside the range it is searched in.
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    // The middle rank of those wanted first: the smaller ranks then lie before it, the
    // larger after it, each part selected on its own.
    std::vector<double> work(values, values + (v > 0 ? v : 0));
    std::vector<double> at(ranks.size());
    // On entry work[from..to) holds the values of exactly those sorted positions, and the ranks
    // handled lie among them. With ranks 2, 5, 7 and v = 10, rank 5 is selected over 0..9, then
    // rank 2 within 0..4 and rank 7 within 6..9. The lambda receives itself as self in order to
    // recurse.
    auto select = [&](auto& self, std::size_t lowRank, std::size_t highRank, std::int64_t from, std::int64_t to) -> void {
        if (lowRank >= highRank) return;
        const std::size_t middle = lowRank + (highRank - lowRank) / 2;
        const std::int64_t k = ranks[middle];
        std::nth_element(work.begin() + from, work.begin() + k, work.begin() + to);
        at[middle] = work[static_cast<std::size_t>(k)];
        self(self, lowRank, middle, from, k);
        self(self, middle + 1, highRank, k + 1, to);
    };
    select(select, 0, ranks.size(), 0, v > 0 ? v : 0);
    // -1 means not counted yet; the count is made once, at the first wanted rank that holds a
    // zero.
    std::int64_t negatives = -1;
    for (std::size_t r = 0; r < ranks.size(); ++r) {
        const std::int64_t k = ranks[r];
        if (at[r] != 0.0) continue;
        // Zeros of both signs compare equal: a stable sort keeps them in entry order, so
        // the zero at rank k is the (k - negatives)-th zero of the values.
        if (negatives < 0) negatives = std::count_if(values, values + v, [](double x) { return x < 0.0; });
        // For the values -1, 0.0, -0.0, 2 and rank 2 there is one negative, so zero is 1 and the
        // scan stops at the second zero, -0.0. It reads values, not work, because selection has
        // destroyed the entry order there.
        std::int64_t zero = k - negatives;
        for (std::int64_t t = 0; t < v; ++t)
            if (values[t] == 0.0 && zero-- == 0) {
                at[r] = values[t];
                break;
            }
    }
    // Every rank asked for was pushed into ranks above, so the lower bound finds it exactly and
    // its index is also the index into at.
    auto valueAt = [&](std::int64_t k) { return at[static_cast<std::size_t>(std::lower_bound(ranks.begin(), ranks.end(), k) - ranks.begin())]; };
    for (std::size_t i = 0; i < count; ++i) {
        if (v < 1 || !IsValidValue(q[i])) {
            out[i] = MissingValue;
            continue;
        }
        const Wanted& w = wanted[i];
        out[i] = w.between ? (1.0 - w.f) * valueAt(w.k) + w.f * valueAt(w.k + 1) : valueAt(w.k);
    }
}

double FractileOfRange(const double* valuesByEntry, double* work, std::int64_t start,
                       std::int64_t end, const std::int32_t* maskByEntry, double p) {
    if (valuesByEntry == nullptr || end < start || !IsValidValue(p)) return MissingValue;
    std::vector<double> local;
    if (work == nullptr) {
        local.resize(static_cast<std::size_t>(end - start + 1));
        work = local.data();
    }
    // The caller's work array is overwritten and then reordered by the selection; valuesByEntry is
    // only read.
    const std::int64_t v = CollectValid(valuesByEntry, start, end, maskByEntry, work);
    if (v < 1) return MissingValue;
    return SelectFractile(work, v, p);
}

void CumulativeWeightShares(const double* const* sorted, const double* base,
                            const double* weights, double* out, std::int64_t v) {
    if (sorted == nullptr || base == nullptr || weights == nullptr || out == nullptr || v < 1) return;
    double total = 0.0;
    bool ok = true;
    for (std::int64_t k = 0; k < v; ++k) {
        // The pointer difference recovers the entry number, so base must be the start of the array
        // the sorted pointers point into.
        const double w = weights[sorted[k] - base];
        if (!IsValidValue(w)) ok = false;
        total += w;
        out[k] = total;
    }
    // Written as a negated comparison so that a NaN total is also rejected.
    if (!ok || !(total > 0.0)) {
        std::fill(out, out + v, MissingValue);
        return;
    }
    // Weights 1, 3, 4 in sorted order give running sums 1, 4, 8 and shares 0.125, 0.5, 1.
    for (std::int64_t k = 0; k < v; ++k) out[k] /= total;
    out[v - 1] = 1.0;
}

double WeightedFractileSorted(const double* const* sorted, const double* shares, std::int64_t v,
                              double q) {
    if (sorted == nullptr || shares == nullptr || v < 1 || !IsValidValue(q)) return MissingValue;
    // CumulativeWeightShares marks a failure by filling all shares with the missing value, so
    // testing the last one is enough.
    if (!IsValidValue(shares[v - 1])) return MissingValue;
    // Shares are non-decreasing: binary search for the first one that reaches q.
    std::int64_t lo = 0, hi = v - 1;
    // The answer stays within lo..hi. With shares 0.125, 0.5, 1 and q = 0.5 the search ends at
    // position 1. Position v - 1 is never tested, so a q above every share yields the last value;
    // nothing is interpolated.
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (shares[mid] >= q) hi = mid;
        else lo = mid + 1;
    }
    return *sorted[lo];
}

void AssignMidRanks(const double* const* sorted, double* outByEntry, const double* base,
                    std::int64_t n, std::int64_t validCount) {
    if (sorted == nullptr || outByEntry == nullptr || base == nullptr || n < 0) return;
    validCount = std::clamp<std::int64_t>(validCount, 0, n);
    std::int64_t i = 0;
    while (i < validCount) {
        std::int64_t j = i + 1;
        while (j < validCount && *sorted[j] == *sorted[i]) ++j;
        // For 10, 20, 20, 30 the tie has i = 1 and j = 3, so both entries get 0.5 * (2 + 3) = 2.5.
        const double rank = 0.5 * static_cast<double>(i + 1 + j);  // mean of positions i+1 .. j
        for (std::int64_t k = i; k < j; ++k) outByEntry[sorted[k] - base] = rank;
        i = j;
    }
    for (std::int64_t k = validCount; k < n; ++k) outByEntry[sorted[k] - base] = MissingValue;
}

std::vector<std::int64_t> SortRowsByKeys(const double* data, std::int64_t rows,
                                         std::int64_t columns, std::int64_t keyCount,
                                         const std::int64_t* keys) {
    std::vector<std::int64_t> order(static_cast<std::size_t>(std::max<std::int64_t>(rows, 0)));
    // Starting from the identity means the early returns below give the rows in their input order.
    for (std::int64_t i = 0; i < rows; ++i) order[i] = i;
    if (data == nullptr || keys == nullptr || rows < 2) return order;
    std::vector<std::int64_t> used;
    for (std::int64_t k = 0; k < keyCount; ++k) {
        const std::int64_t c = keys[k] < 0 ? -keys[k] : keys[k];
        if (c >= 1 && c <= columns) used.push_back(keys[k]);
    }
    if (used.empty()) return order;
    auto less = [&](std::int64_t a, std::int64_t b) {
        for (const std::int64_t key : used) {
            const std::int64_t c = (key < 0 ? -key : key) - 1;
            const double va = data[c * rows + a], vb = data[c * rows + b];
            // A tie or a missing value passes the decision to the next key. Equality through
            // missing values is not transitive: 3 and 1 both equal a missing value, yet 1 < 3. The
            // standard sorts require a strict weak order, hence StableMergeSort.
            if (!IsValidValue(va) || !IsValidValue(vb) || va == vb) continue;
            return key > 0 ? va < vb : va > vb;
        }
        return false;
    };
    StableMergeSort(order, less);
    return order;
}

double RobustScaleMad(const double* valuesByEntry, double* scratch, std::int64_t start,
                      std::int64_t end, const std::int32_t* maskByEntry) {
    if (valuesByEntry == nullptr || end < start) return MissingValue;
    std::vector<double> local;
    if (scratch == nullptr) {
        local.resize(static_cast<std::size_t>(end - start + 1));
        scratch = local.data();
    }
    const std::int64_t v = CollectValid(valuesByEntry, start, end, maskByEntry, scratch);
    if (v < 1) return MissingValue;
    // No centre is subtracted, so the spread is measured from zero. The values -3, 1, 2, -6 become
    // 3, 1, 2, 6 with median 2.5, which is then scaled. The signs are dropped in scratch only.
    for (std::int64_t i = 0; i < v; ++i) scratch[i] = std::fabs(scratch[i]);
    return SelectFractile(scratch, v, 0.5) * 1.4825796886582654;
}
