// The kernels the estimators lean on most: cross-product accumulation into packed
// storage and the Cholesky inverse, over the sizes regressions and systems use.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "numeric/cholesky.h"
#include "numeric/matops.h"

namespace {

std::vector<double> RandomData(long n, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(static_cast<size_t>(n));
    for (double& v : x) v = u(gen);
    return x;
}

// X'X of a rows x k data block in one call.
void BM_PackedCrossProduct(benchmark::State& state) {
    const long k = state.range(0), rows = 1000;
    const auto X = RandomData(rows * k, 1);
    std::vector<double> S(static_cast<size_t>(PackedSize(k)));
    for (auto _ : state) {
        PackedCrossProduct(X.data(), X.data(), S.data(), rows, k);
        benchmark::DoNotOptimize(S.data());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PackedCrossProduct)->Arg(5)->Arg(20)->Arg(100);

// The same cross products accumulated one observation at a time, as estimators that
// skip missing observations do.
void BM_PackedAddOuterRows(benchmark::State& state) {
    const long k = state.range(0), rows = 1000;
    const auto X = RandomData(rows * k, 2);  // row-major observations
    std::vector<double> S(static_cast<size_t>(PackedSize(k)));
    for (auto _ : state) {
        std::fill(S.begin(), S.end(), 0.0);
        for (long t = 0; t < rows; ++t) PackedAddOuter(S.data(), X.data() + t * k, k);
        benchmark::DoNotOptimize(S.data());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PackedAddOuterRows)->Arg(5)->Arg(20)->Arg(100);

// Full inverse of a positive definite packed matrix (mode 2), 10 to 500 columns.
void BM_CholeskyInverse(benchmark::State& state) {
    const long n = state.range(0);
    const auto X = RandomData((n + 10) * n, 3);
    std::vector<double> S(static_cast<size_t>(PackedSize(n)));
    PackedCrossProduct(X.data(), X.data(), S.data(), n + 10, n);
    std::vector<double> work(S.size());
    for (auto _ : state) {
        work = S;
        benchmark::DoNotOptimize(FactorInvertPacked(work.data(), n, kCholInverse, nullptr, nullptr));
    }
}
BENCHMARK(BM_CholeskyInverse)->Arg(10)->Arg(50)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
