// The neural network's numerical core: the squashing functions and their derivatives, the
// forward pass of a hand-built network against hand computation, and how training counts
// and reports its epochs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/missing.h"
#include "nonlinear/neuralnet.h"
#include "harness.h"

namespace {

TEST(NeuralNet, SquashingFunctionsAndTheirDerivativesFromTheOutput) {
    struct Case {
        int code;
        double x;
    };
    const Case cases[] = {{kSquashLogistic, 0.3}, {kSquashTanh, -0.8}, {kSquashHalfTanh, 1.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const double y = Squash(c.code, c.x);
        const double h = 1e-6;
        const double numeric = (Squash(c.code, c.x + h) - Squash(c.code, c.x - h)) / (2 * h);
        EXPECT_NEAR(SquashDerivative(c.code, y), numeric, 1e-8);
    }
    EXPECT_EQ(Squash(kSquashLogistic, -700.5), 0.0);
    EXPECT_GT(Squash(kSquashLogistic, -699.5), 0.0);
}

// One input, one hidden node, one output, logistic, no direct links.
std::vector<double> HandBuiltNetwork() {
    std::vector<double> m(static_cast<std::size_t>(NeuralNetMemoryLength(1, 1, 1, false)), 0.0);
    m[0] = kTrainedNetworkMarker;
    m[1] = 1;
    m[2] = 1;
    m[3] = 1;
    m[5] = kSquashLogistic;
    m[12] = 0.5;   // hidden bias
    m[13] = -2.0;  // hidden weight of the input
    m[14] = 0.25;  // output bias
    m[15] = 1.5;   // output weight of the hidden node
    m[16] = 10;    // input range
    m[17] = 20;
    m[18] = 100;   // output range
    m[19] = 300;
    return m;
}

double Logistic(double x) {
    return 1 / (1 + std::exp(-x));
}

TEST(NeuralNet, ForwardPassOfAHandBuiltNetwork) {
    const std::vector<double> m = HandBuiltNetwork();
    const std::vector<double> x = {10, 15, 20};
    std::vector<double> out(3);
    EXPECT_TRUE(IsMissingValue(EvaluateNeuralNet(m.data(), 3, x.data(), out.data(), false)));
    for (int j = 0; j < 3; ++j) {
        const double scaled = (x[j] - 10) / 10;
        const double y = Logistic(0.25 + 1.5 * Logistic(0.5 - 2.0 * scaled));
        EXPECT_NEAR(out[j], 200 * y + 100, 1e-12) << j;
    }
    // Validation: the mean squared error in scaled units over the known outputs only.
    std::vector<double> known = {out[0] + 20, MissingValue, out[2]};
    EXPECT_NEAR(EvaluateNeuralNet(m.data(), 3, x.data(), known.data(), true), (0.1 * 0.1) / 2, 1e-12);
    std::vector<double> none = {MissingValue, MissingValue, MissingValue};
    EXPECT_TRUE(IsMissingValue(EvaluateNeuralNet(m.data(), 3, x.data(), none.data(), true)));
}

struct Training {
    std::string text;
    NeuralNetTraining result;
    std::vector<double> memory;
};

Training Train(std::int64_t limit, double target) {
    const std::vector<double> x = {0.0, 0.25, 0.5, 0.75, 1.0};
    const std::vector<double> y = {0.1, 0.3, 0.2, 0.8, 0.4};
    Training t;
    t.memory.assign(static_cast<std::size_t>(NeuralNetMemoryLength(1, 2, 1, false)), 0.0);
    NeuralNetSettings s;
    s.ni = 1;
    s.H = 2;
    s.no = 1;
    s.nobs = 5;
    s.inputs = x.data();
    s.outputs = y.data();
    s.memory = t.memory.data();
    nltest::CapturedOutput out;
    t.result = TrainNeuralNet(s, limit, false, target);
    t.text = out.Text();
    return t;
}

TEST(NeuralNet, EpochCountsAndResultLines) {
    const Training limited = Train(10, 1e-12);
    EXPECT_EQ(limited.result.epochs, 11);
    EXPECT_NE(limited.text.find("Convergence not achieved in 10 epochs"), std::string::npos) << limited.text;

    const Training first = Train(10, 1.0);
    EXPECT_EQ(first.result.epochs, 1);
    EXPECT_NE(first.text.find("The weights converged after 1 epochs"), std::string::npos) << first.text;

    // A target of 1e6 or more runs no epoch, but the vector still holds the starting
    // network its header describes, never a header over zero weights.
    const Training none = Train(10, 1e6);
    EXPECT_EQ(none.result.epochs, 0);
    EXPECT_NE(none.text.find("The weights converged after 0 epochs"), std::string::npos);
    EXPECT_NE(none.text.find("Mean Squared Error = 1.000000e+06"), std::string::npos) << none.text;
    EXPECT_EQ(none.memory[0], kTrainedNetworkMarker);
    EXPECT_EQ(none.memory[16], -1.0);  // the output weights of a new network: bias -1, then +1, -1
    EXPECT_EQ(none.memory[17], 1.0);
    EXPECT_EQ(none.memory[18], -1.0);
    EXPECT_NE(none.memory[12], 0.0);
}

}  // namespace
