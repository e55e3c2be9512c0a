// The lag-sum kernel for L lanes a vector and at most M vectors a block; included (inside
// an unnamed namespace) by each build.
//
// A block of V vectors holds the sums of L V consecutive lags. The lags advance together
// over the entries all of them reach, each lane one lag's sum (lane operations round as
// the scalar ones do), then each lag finishes alone. The blocks are as few as hold every
// lag and as even as can be: a block of few vectors waits on its additions.

template <int L>
struct LagVector {
    typedef double Type __attribute__((vector_size(8 * L)));
};

template <int L, int V>
void LagBlock(const double* d, std::int64_t n, int k, double* out) {
    using Vec = typename LagVector<L>::Type;
    constexpr int B = L * V;
    Vec s[V];
    for (int v = 0; v < V; ++v) s[v] = Vec{};
    const std::int64_t common = n - (k + B - 1);
    for (std::int64_t t = 0; t < common; ++t) {
        Vec a;
        for (int l = 0; l < L; ++l) a[l] = d[t];
        const double* b = d + t + k;
        for (int v = 0; v < V; ++v) {
            Vec lags;
            std::memcpy(&lags, b + L * v, sizeof lags);
            s[v] += a * lags;
        }
    }
    for (int j = 0; j < B; ++j) {
        double sum = s[j / L][j % L];
        for (std::int64_t t = common > 0 ? common : 0; t + k + j < n; ++t) sum += d[t] * d[t + k + j];
        out[j] = sum;
    }
}

template <int L, int V>
void LagBlockOf(int v, const double* d, std::int64_t n, int k, double* out) {
    if constexpr (V > 1) {
        if (v < V) return LagBlockOf<L, V - 1>(v, d, n, k, out);
    }
    LagBlock<L, V>(d, n, k, out);
}

template <int L, int M>
void LagSums(const double* d, std::int64_t n, int m, double* out) {
    const int sums = m + 1;
    const int vectors = (sums + L - 1) / L;
    const int blocks = (vectors + M - 1) / M;
    const int perBlock = (vectors + blocks - 1) / blocks;
    double block[L * M];
    for (int k = 0; k < sums;) {
        const int v = std::min(perBlock, (sums - k + L - 1) / L);
        LagBlockOf<L, M>(v, d, n, k, block);
        for (int j = 0; j < L * v && k + j < sums; ++j) out[k + j] = block[j];
        k += L * v;
    }
}
