// One transform of a power-of-two length and of a prime length of the same size: the
// prime goes through the chirp convolution and should stay within a small factor of the
// power of two. Plan creation (the twiddle tables) is timed apart from the transform; real
// values go through the half-length transform.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "numeric/fft.h"

namespace {

std::vector<FftComplex> RandomData(long n) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<FftComplex> x(static_cast<size_t>(n));
    for (auto& v : x) v = {u(gen), u(gen)};
    return x;
}

void BM_Transform(benchmark::State& state) {
    const long n = state.range(0);
    const FftPlan plan(n);
    const auto x = RandomData(n);
    std::vector<FftComplex> out(x.size());
    for (auto _ : state) {
        plan.Transform(x.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// What one FFT instruction pays: the plan and the transform.
void BM_PlanAndTransform(benchmark::State& state) {
    const long n = state.range(0);
    const auto x = RandomData(n);
    std::vector<FftComplex> out(x.size());
    for (auto _ : state) {
        const FftPlan plan(n);
        plan.Transform(x.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// What the FFT instruction pays for real values (an RTOC'd series): the half-length plan,
// its transform and the separation of the halves.
void BM_RealTransform(benchmark::State& state) {
    const long n = state.range(0);
    const auto z = RandomData(n);
    std::vector<double> x(z.size());
    for (size_t i = 0; i < z.size(); ++i) x[i] = z[i].real();
    std::vector<FftComplex> out(x.size());
    for (auto _ : state) {
        RealFFT(x.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_Transform)->Arg(1 << 20)->Arg(1 << 22)->Arg(999983)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanAndTransform)->Arg(1 << 20)->Arg(1 << 22)->Arg(999983)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealTransform)->Arg(1 << 20)->Arg(1 << 22)->Unit(benchmark::kMillisecond);
