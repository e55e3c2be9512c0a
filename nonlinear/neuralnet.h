// A feed-forward neural network with one hidden layer: training by back-propagation with
// an adaptive learning rate per weight and momentum, keeping the best weights seen, and
// the forward pass over new data.
//
// A trained network lives in a real vector, its memory vector, which is a file format of
// the system (NNLEARN writes it, NNTEST and a later NNLEARN read it):
//   0: 1001 (a trained network); 1: ni inputs; 2: H hidden nodes; 3: no outputs;
//   4: D, 1 with direct links from the inputs to the outputs, else 0;
//   5: the squashing code (1 logistic, 2 tanh, 3 half tanh); 6-11: reserved, 0;
//   12-: the hidden-layer weights, node by node (bias, then one per input), the output
//   weights, output by output (bias, one per hidden node, then with D one per input), the
//   input ranges (min, max per input) and the output ranges (min, max per output).
// Inputs and outputs are used inside the network scaled to their ranges: (v - min) /
// (max - min), or v - min for a range of zero width.
#pragma once
#include <cstdint>
#include <vector>

inline constexpr double kTrainedNetworkMarker = 1001.0;
inline constexpr std::int64_t kNetworkHeaderLength = 12;

enum SquashCode : int { kSquashLogistic = 1, kSquashTanh = 2, kSquashHalfTanh = 3 };

// The length of the memory vector of a network.
std::int64_t NeuralNetMemoryLength(std::int64_t ni, std::int64_t H, std::int64_t no, bool direct);

struct NeuralNetSettings {
    std::int64_t ni = 0, H = 0, no = 0;
    bool direct = false;
    double kappa = 0.1, phi = 0.5, theta = 0.7, mu = 0.0;
    int squash = kSquashLogistic;
    int mode = 1;  // 1: weights updated once per pass over the data, 2: after every observation
    std::int64_t nobs = 0;
    const double* inputs = nullptr;   // ni x nobs, one row per input (inputs[k * nobs + i])
    const double* outputs = nullptr;  // no x nobs, the scaled targets
    double* memory = nullptr;         // the memory vector (NeuralNetMemoryLength values)
};

struct NeuralNetTraining {
    std::int64_t epochs = 0;
    double meanSquaredError = 0.0;
    bool limitReached = false;
};

// Trains the network; writes the best weights and the header into the memory vector. A
// memory vector whose element 0 is 1001 is continued from its weights, else new weights are
// drawn. epochLimit <= 0: the caller's default applies (see the instruction). With progress
// on, a line every 1000 epochs. Prints the result lines.
NeuralNetTraining TrainNeuralNet(const NeuralNetSettings& s, std::int64_t epochLimit, bool progress, double target);

// The smallest positive variance of the outputs (no x nobs, one row per output); 0 when
// none is positive.
double MinOutputVariance(std::int64_t no, std::int64_t nobs, const double* outputs);

// Runs the trained network in memory over nobs observations of the unscaled inputs
// (ni x nobs). Without validate, outputs (no x nobs) receive the unscaled outputs and the
// result is missing; with validate, outputs hold known outputs (missing allowed) and the
// result is the mean squared error in the scaled units (missing when none is usable).
double EvaluateNeuralNet(const double* memory, std::int64_t nobs, const double* inputs, double* outputs,
                         bool validate);

// The forward pass of one observation for given weights, exposed for the tests.
double Squash(int code, double x);
// The derivative factor back-propagation uses, from a node's output y.
double SquashDerivative(int code, double y);
