// Cross products of 10^6 rows by 10 regressors through the regressor source: the engine's
// double-double sums, a plain double loop over the same rows for the cost of the extended
// precision, and the full least-squares solve with its refinement passes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sources/linreg/linreg.h"

namespace {

constexpr Entry kRows = 1000000;
constexpr std::int64_t kColumns = 10;

// One fixed data set for the three benchmarks: a constant and nine random regressors, with y built
// from two of them plus noise.
struct Data {
    std::vector<std::vector<double>> columns;
    std::vector<ColumnData> view;
    std::vector<double> y;
    EntryRange range;
    Data() {
        columns.assign(kColumns, std::vector<double>(kRows));
        std::uint64_t state = 12345;
        auto next = [&]() {
            // The 64-bit state wraps modulo 2^64. Its top 53 bits over 2^53 give a number in [0,
            // 1), so next() returns one in [-0.5, 0.5). The fixed seed makes each run work on the
            // same rows.
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
        };
        for (auto& c : columns)
            for (double& v : c) v = next();
        y.resize(kRows);
        // The vectors count from 0 here, while range and the EntryArray bounds count the same rows
        // from 1 to kRows.
        for (Entry t = 0; t < kRows; ++t) y[t] = columns[1][t] + 0.5 * columns[2][t] + next();
        view.resize(kColumns);
        view[0].constant = true;
        for (std::int64_t i = 1; i < kColumns; ++i) view[i].values = EntryArray<double>(columns[i].data(), 1, kRows);
        range.start = 1;
        range.end = kRows;
    }
};
// The data are built on the first call. The benchmarks call this before their timed loops, so the
// building is not measured.
Data& Shared() {
    static Data data;
    return data;
}

void BM_CrossProductsExtended(benchmark::State& state) {
    Data& d = Shared();
    RegressorSource src = MakeColumnSource(d.view.data(), kColumns, d.range);
    // xx is a packed lower triangle: 10 regressors need 10 * 11 / 2 = 55 sums.
    std::vector<double> xx(kColumns * (kColumns + 1) / 2), row(kColumns + 1);
    for (auto _ : state) {
        AccumulateCrossProducts(xx.data(), nullptr, src, kColumns, row.data(), d.range, 0);
        benchmark::DoNotOptimize(xx.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CrossProductsExtended)->Unit(benchmark::kMillisecond);

// The same rows through the same source, summed in plain double.
void BM_CrossProductsDouble(benchmark::State& state) {
    Data& d = Shared();
    RegressorSource src = MakeColumnSource(d.view.data(), kColumns, d.range);
    std::vector<double> xx(kColumns * (kColumns + 1) / 2), row(kColumns + 1);
    for (auto _ : state) {
        // Without the reset each iteration would add to the sums of the one before.
        std::fill(xx.begin(), xx.end(), 0.0);
        for (Entry t = d.range.start; t <= d.range.end; ++t) {
            if (!src.FetchRow(t, row.data())) continue;
            // p restarts for each row and walks the triangle as (0,0), (1,0), (1,1), (2,0) and so
            // on, so the sum for (i,j) is at i(i+1)/2 + j.
            double* p = xx.data();
            for (std::int64_t i = 0; i < kColumns; ++i)
                for (std::int64_t j = 0; j <= i; ++j) *p++ += row[i] * row[j];
        }
        benchmark::DoNotOptimize(xx.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CrossProductsDouble)->Unit(benchmark::kMillisecond);

void BM_LeastSquaresSolve(benchmark::State& state) {
    Data& d = Shared();
    RegressorSource src = MakeColumnSource(d.view.data(), kColumns, d.range);
    std::vector<double> inv(kColumns * (kColumns + 1) / 2), g(kColumns), b(kColumns), row(kColumns + 1);
    EntryArray<double> y(d.y.data(), 1, kRows);
    for (auto _ : state) {
        SolveLeastSquaresExtended(inv.data(), g.data(), b.data(), nullptr, src, y, kColumns, row.data(), d.range,
                                  nullptr);
        benchmark::DoNotOptimize(b.data());
    }
    // Items are rows in the three benchmarks, so their rates compare directly.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LeastSquaresSolve)->Unit(benchmark::kMillisecond);

}  // namespace
