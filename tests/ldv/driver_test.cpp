// The index-model likelihood driver over a small model with a known likelihood: masked
// entries and weights in the sums, the gradient and Hessian it accumulates, the residuals
// it leaves, an empty range, and the fitted pass.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../common/raised.h"
#include "core/missing.h"
#include "nonlinear/indexmodel.h"

namespace {

// -(y - a)^2 / 2 per entry, weighted: the gradient and Hessian of a weighted sum of squares.
double SquareTerm(double a, double y, IndexModelContext& c) { return -0.5 * c.weight * (y - a) * (y - a); }
void SquareDerivatives(double a, double y, IndexModelContext&, double* out) {
    out[0] = y - a;
    out[1] = 1.0;
    out[2] = out[3] = out[4] = 0.0;
}
double Residual(double a, double y, IndexModelContext&) { return y - a; }

struct Model {
    std::vector<double> y{1, 2, 3, 10}, w{1, 1, 2, 5}, gres{99, 99, 99, 99};
    std::vector<std::int32_t> mask{1, 1, 1, 0};
    std::vector<double> gradient{0}, hessian{0}, row{0};
    ColumnData constant;
    EntryRange range;
    IndexModelContext c;

    Model() {
        range.start = 1;
        range.end = 4;
        range.mask = EntryArray<std::int32_t>(mask.data(), 1, 4);
        range.weight = EntryArray<double>(w.data(), 1, 4);
        constant.constant = true;
        c.range = &range;
        c.source = MakeColumnSource(&constant, 1, range);
        c.outcome = EntryArray<double>(y.data(), 1, 4);
        c.residuals = EntryArray<double>(gres.data(), 1, 4);
        c.state.gradient = gradient.data();
        c.state.hinv = hessian.data();
        c.row = row.data();
        c.term = SquareTerm;
        c.derivatives = SquareDerivatives;
        c.n = c.nParams = 1;
    }
};

TEST(IndexModelDriver, SumsOverUsableEntriesWithWeights) {
    Model m;
    const double b = 0.0;
    EXPECT_DOUBLE_EQ(IndexLogLikelihood(&b, m.c, false), 0.5 * (1 + 4 + 2 * 9));
    EXPECT_DOUBLE_EQ(IndexObjective(&b, &m.c), 0.5 * (1 + 4 + 2 * 9));
    EXPECT_EQ(m.gres[0], 99.0);  // no derivatives asked, nothing stored
    EXPECT_DOUBLE_EQ(IndexLogLikelihood(&b, m.c, true), 11.5);
    EXPECT_DOUBLE_EQ(m.gradient[0], -(1 + 2 + 2 * 3));
    EXPECT_DOUBLE_EQ(m.hessian[0], 1 + 1 + 2);
    EXPECT_EQ(m.gres, (std::vector<double>{1, 2, 3, 99}));  // the masked entry keeps its value
    // Without weights every entry weighs 1.
    m.range.weight = EntryArray<double>();
    EXPECT_DOUBLE_EQ(IndexLogLikelihood(&b, m.c, true), 0.5 * (1 + 4 + 9));
    EXPECT_DOUBLE_EQ(m.hessian[0], 3.0);
}

TEST(IndexModelDriver, EmptyRangeGivesMinusZero) {
    Model m;
    m.mask = {0, 0, 0, 0};
    const double b = 1.0;
    const double f = IndexLogLikelihood(&b, m.c, true);
    EXPECT_EQ(f, 0.0);
    EXPECT_TRUE(std::signbit(f));
    EXPECT_EQ(m.gradient[0], 0.0);
}

TEST(IndexModelDriver, FittedPassNeedsAResidualCallback) {
    Model m;
    std::vector<double> out(4, 7.0);
    const EntryArray<double> view(out.data(), 1, 4);
    const double b = 0.5;
    EXPECT_EQ(testsupport::Raised([&] { IndexFittedPass(view, &b, m.c); }), 1499);
    m.c.residual = Residual;
    IndexFittedPass(view, &b, m.c);
    EXPECT_EQ(out[0], 0.5);
    EXPECT_EQ(out[2], 2.5);
    EXPECT_FALSE(IsValidValue(out[3]));
}

}  // namespace
