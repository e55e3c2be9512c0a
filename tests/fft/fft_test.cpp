// The transform against R's fft (fft_reference.txt, written by make_reference.R), against
// direct sums, and its inverse, symmetry and degenerate inputs.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/fft.h"

namespace {

struct Input {
    std::vector<double> re, im;
};

// The inputs of make_reference.R: integer formulas, exact in doubles, spread over [-1, 1].
Input TestInput(long n) {
    Input x{std::vector<double>(static_cast<size_t>(n)), std::vector<double>(static_cast<size_t>(n))};
    for (long j = 0; j < n; ++j) {
        const long long jj = j;
        x.re[static_cast<size_t>(j)] = static_cast<double>((31 * jj * jj + 17 * jj + 5) % 1009) / 504.5 - 1.0;
        x.im[static_cast<size_t>(j)] = static_cast<double>((7 * jj * jj + 29 * jj + 11) % 1013) / 506.5 - 1.0;
    }
    return x;
}

double MaxAbs(const Input& x) {
    double m = 0.0;
    for (size_t j = 0; j < x.re.size(); ++j) m = std::max(m, std::hypot(x.re[j], x.im[j]));
    return m;
}

std::vector<double> Fft(const Input& x) {
    std::vector<double> out(2 * x.re.size());
    MixedRadixFFT(x.re.data(), x.im.data(), out.data(), static_cast<long>(x.re.size()));
    return out;
}

using Reference = std::map<long, std::vector<std::pair<long, FftComplex>>>;

Reference ReadReference() {
    Reference ref;
    std::ifstream in(VOSK_FFT_REFERENCE);
    long n, k;
    double re, im;
    while (in >> n >> k >> re >> im) ref[n].push_back({k, {re, im}});
    return ref;
}

TEST(Fft, MatchesRAcrossLengths) {
    const Reference ref = ReadReference();
    ASSERT_EQ(ref.size(), 19u);
    for (const auto& [n, ordinates] : ref) {
        SCOPED_TRACE(n);
        const Input x = TestInput(n);
        const auto X = Fft(x);
        const double tol = 1e-10 * static_cast<double>(n) * MaxAbs(x);
        for (const auto& [k, expected] : ordinates) {
            const FftComplex got(X[static_cast<size_t>(2 * k)], X[static_cast<size_t>(2 * k + 1)]);
            EXPECT_LE(std::abs(got - expected), tol) << "ordinate " << k;
        }
    }
}

// Lengths whose factors take every path: radix 4 and 2, 3, 5 (alone and after 4 and 2), short primes summed
// directly, long primes through the chirp, repeated long primes, and a prime times powers;
// powers of two whose transform ends in leaves of 4 and of 8 values.
TEST(Fft, EqualsDirectSumAndInvertsForEveryFactorPath) {
    for (long n : {1L, 9L, 12L, 25L, 49L, 53L, 106L, 2809L, 2000L, 3 * 61L, 1021L, 4 * 127L, 16L, 32L, 2048L}) {
        SCOPED_TRACE(n);
        const Input x = TestInput(n);
        const auto X = Fft(x);
        std::vector<double> D(X.size());
        DirectDFT(x.re.data(), x.im.data(), D.data(), n, n);
        const double tol = 1e-10 * static_cast<double>(n) * MaxAbs(x);
        for (size_t i = 0; i < X.size(); ++i) ASSERT_NEAR(X[i], D[i], tol) << "value " << i;

        FftPlan plan(n);
        std::vector<FftComplex> back(static_cast<size_t>(n));
        plan.Transform(reinterpret_cast<const FftComplex*>(X.data()), back.data(), true);
        for (long j = 0; j < n; ++j) {
            const FftComplex orig(x.re[static_cast<size_t>(j)], x.im[static_cast<size_t>(j)]);
            ASSERT_LE(std::abs(back[static_cast<size_t>(j)] / static_cast<double>(n) - orig), 1e-12) << j;
        }
    }
}

// A transform too long for the caches runs its outer levels apart (through a transpose of
// the values): the results are those of the depth-first transform to the bit, for powers
// of two ending in leaves of 8, 4 and 2 values, mixed radices, and a long prime (its
// chirp level stays in the depth-first part), split at one level and at several.
TEST(Fft, OuterLevelsRunApartGiveTheSameBits) {
    for (long n : {4096L, 8192L, 2048L, 1L << 14, 5000L, 3600L, 2401L, 53L * 64, 4L * 1021, 2L * 3 * 61 * 8, 10000L}) {
        for (long inner : {16L, 64L, 700L}) {
            SCOPED_TRACE(testing::Message() << n << " inner " << inner);
            const Input x = TestInput(n);
            std::vector<FftComplex> in(static_cast<size_t>(n)), whole(in.size()), apart(in.size());
            for (size_t j = 0; j < in.size(); ++j) in[j] = {x.re[j], x.im[j]};
            FftPlan(n, n).Transform(in.data(), whole.data());
            const FftPlan plan(n, inner);
            plan.Transform(in.data(), apart.data());
            // The same from the values gathered as the inner transforms read them.
            const long R = plan.GatherCount(), M = n / R;
            std::vector<FftComplex> gathered(in.size()), fromGathered(in.size());
            for (long c = 0; c < R; ++c)
                for (long j = 0; j < M; ++j) gathered[static_cast<size_t>(c * M + j)] = in[static_cast<size_t>(c + R * j)];
            plan.TransformGathered(gathered.data(), fromGathered.data());
            for (size_t k = 0; k < in.size(); ++k) {
                ASSERT_EQ(std::bit_cast<std::uint64_t>(apart[k].real()), std::bit_cast<std::uint64_t>(whole[k].real())) << k;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(apart[k].imag()), std::bit_cast<std::uint64_t>(whole[k].imag())) << k;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(fromGathered[k].real()), std::bit_cast<std::uint64_t>(whole[k].real())) << k;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(fromGathered[k].imag()), std::bit_cast<std::uint64_t>(whole[k].imag())) << k;
            }
        }
    }
}

TEST(Fft, DirectDftGivesLeadingOrdinatesAndWrapsPastN) {
    const long n = 10;
    const Input x = TestInput(n);
    const auto X = Fft(x);
    std::vector<double> D(2 * 13);
    DirectDFT(x.re.data(), x.im.data(), D.data(), n, 13);
    for (long j = 0; j < 13; ++j) {
        EXPECT_NEAR(D[static_cast<size_t>(2 * j)], X[static_cast<size_t>(2 * (j % n))], 1e-12) << j;
        EXPECT_NEAR(D[static_cast<size_t>(2 * j + 1)], X[static_cast<size_t>(2 * (j % n) + 1)], 1e-12) << j;
    }
}

TEST(Fft, ImpulseConstantAndRealInput) {
    for (long n : {1L, 6L, 8L, 14L, 97L}) {
        SCOPED_TRACE(n);
        Input impulse{std::vector<double>(static_cast<size_t>(n)), std::vector<double>(static_cast<size_t>(n))};
        impulse.re[0] = 1.0;
        const auto I = Fft(impulse);
        for (long k = 0; k < n; ++k) {
            EXPECT_NEAR(I[static_cast<size_t>(2 * k)], 1.0, 1e-14);
            EXPECT_NEAR(I[static_cast<size_t>(2 * k + 1)], 0.0, 1e-14);
        }

        Input constant{std::vector<double>(static_cast<size_t>(n), 2.5), std::vector<double>(static_cast<size_t>(n), -1.0)};
        const auto C = Fft(constant);
        EXPECT_NEAR(C[0], 2.5 * static_cast<double>(n), 1e-12 * static_cast<double>(n));
        EXPECT_NEAR(C[1], -1.0 * static_cast<double>(n), 1e-12 * static_cast<double>(n));
        for (long k = 1; k < n; ++k) EXPECT_NEAR(std::hypot(C[static_cast<size_t>(2 * k)], C[static_cast<size_t>(2 * k + 1)]), 0.0, 1e-12 * static_cast<double>(n));

        Input real = TestInput(n);
        std::fill(real.im.begin(), real.im.end(), 0.0);
        const auto R = Fft(real);
        for (long k = 1; k < n; ++k) {
            EXPECT_NEAR(R[static_cast<size_t>(2 * k)], R[static_cast<size_t>(2 * (n - k))], 1e-11);
            EXPECT_NEAR(R[static_cast<size_t>(2 * k + 1)], -R[static_cast<size_t>(2 * (n - k) + 1)], 1e-11);
        }
    }
}

// The transform of real values by the half-length transform equals that of the complex
// values with zero imaginary parts; odd and short lengths take the complex path, long
// ones a half-length transform whose outer levels run apart.
TEST(Fft, RealInputThroughTheHalfLengthTransform) {
    for (long n : {1L, 2L, 3L, 4L, 6L, 14L, 97L, 1000L, 2048L, 4096L, 1L << 17, 2L * 78125}) {
        SCOPED_TRACE(n);
        Input x = TestInput(n);
        std::fill(x.im.begin(), x.im.end(), 0.0);
        const auto X = Fft(x);
        std::vector<FftComplex> R(static_cast<size_t>(n));
        RealFFT(x.re.data(), R.data(), n);
        const double tol = 1e-12 * static_cast<double>(n) * MaxAbs(x);
        for (long k = 0; k < n; ++k) {
            const FftComplex expected(X[static_cast<size_t>(2 * k)], X[static_cast<size_t>(2 * k + 1)]);
            ASSERT_LE(std::abs(R[static_cast<size_t>(k)] - expected), tol) << "ordinate " << k;
        }
    }
}

}  // namespace
