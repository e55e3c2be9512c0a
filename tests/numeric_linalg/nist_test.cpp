// Least squares through the packed cross-product matrix, as the regression code uses it,
// against the certified values of NIST StRD linear regression data.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "numeric/cholesky.h"
#include "numeric/matops.h"

namespace {

struct Certified {
    std::vector<double> beta;
    double rss = 0;
    std::vector<double> y, x;
    bool ok = false;
};

// Reads the estimates, the residual sum of squares and the (y, x) data of a file.
Certified Read(const std::string& name, int parameters) {
    Certified c;
    std::ifstream in(std::string(VOSK_NIST_DATA) + "/lls/" + name);
    if (!in) return c;
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string first;
        s >> first;
        if (data) {
            double y, x;
            std::istringstream d(line);
            if (d >> y >> x) {
                c.y.push_back(y);
                c.x.push_back(x);
            }
        } else if (first.size() == 2 && first[0] == 'B' && isdigit(first[1])) {
            double v;
            s >> v;
            c.beta.push_back(v);
        } else if (first == "Residual") {
            int df;
            double ss;
            if (s >> df >> ss) c.rss = ss;
        } else if (first == "Data:") {
            std::string second;
            s >> second;
            data = second == "y";  // the column header, not the description line
        }
    }
    c.ok = static_cast<int>(c.beta.size()) == parameters && !c.y.empty();
    return c;
}

// Columns 1, x, ..., x^(p-1), y; factors and inverts the cross products.
void Fit(const Certified& c, int p, std::vector<double>& beta, double& rss) {
    const long n = static_cast<long>(c.y.size()), k = p + 1;
    std::vector<double> Z(static_cast<size_t>(n * k));
    for (long t = 0; t < n; ++t) {
        double v = 1.0;
        for (int j = 0; j < p; ++j, v *= c.x[t]) Z[t + j * n] = v;
        Z[t + p * n] = c.y[t];
    }
    std::vector<double> S(static_cast<size_t>(PackedSize(k)));
    PackedCrossProduct(Z.data(), Z.data(), S.data(), n, k);
    // Factor: the last diagonal element is the square root of the RSS.
    std::vector<double> f = S;
    ASSERT_EQ(FactorInvertPacked(f.data(), k, kCholFactor, nullptr, nullptr), k);
    rss = f[PackedIndex(p, p)] * f[PackedIndex(p, p)];
    // Coefficients: (X'X)^-1 X'y from the leading block's inverse.
    std::vector<double> xx(S.begin(), S.begin() + PackedSize(p)), xy(static_cast<size_t>(p));
    for (int j = 0; j < p; ++j) xy[j] = S[PackedIndex(p, j)];
    ASSERT_EQ(FactorInvertPacked(xx.data(), p, kCholInverse, nullptr, nullptr), p);
    beta.resize(static_cast<size_t>(p));
    MulPackedVec(xx.data(), xy.data(), beta.data(), p);
}

}  // namespace

TEST(NistLeastSquares, CrossProductCholeskyMatchesCertifiedValues) {
    struct Case {
        const char* file;
        int parameters;
        // Relative tolerances: the normal equations square the condition number, and the
        // RSS is a small difference of large cross products.
        double betaTolerance, rssTolerance;
    } cases[] = {{"Norris.dat", 2, 1e-12, 1e-9}, {"Pontius.dat", 3, 1e-10, 1e-6}, {"NoInt1.dat", 1, 1e-13, 1e-11}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.file);
        Certified c = Read(cs.file, cs.parameters);
        ASSERT_TRUE(c.ok) << "NIST StRD data not found under " << VOSK_NIST_DATA;
        std::vector<double> beta;
        double rss = 0;
        if (std::string(cs.file) == "NoInt1.dat") {
            // No intercept: y on x alone, B1 = x'y / x'x = L(1, 0) / L(0, 0).
            const long n = static_cast<long>(c.y.size());
            std::vector<double> Z(c.x);
            Z.insert(Z.end(), c.y.begin(), c.y.end());
            std::vector<double> S(3);
            PackedCrossProduct(Z.data(), Z.data(), S.data(), n, 2);
            ASSERT_EQ(FactorInvertPacked(S.data(), 2, kCholFactor, nullptr, nullptr), 2);
            rss = S[2] * S[2];
            beta = {S[1] / S[0]};
        } else {
            Fit(c, cs.parameters, beta, rss);
        }
        for (int j = 0; j < cs.parameters; ++j)
            EXPECT_NEAR(beta[j], c.beta[j], cs.betaTolerance * std::fabs(c.beta[j])) << "B" << j;
        EXPECT_NEAR(rss, c.rss, cs.rssTolerance * c.rss);
    }
}
