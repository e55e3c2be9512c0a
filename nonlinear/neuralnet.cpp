/*
 * Runs a network with one hidden layer over observations and fits its weights by gradient descent
 * on the squared error. Layout turns the network's sizes into the offsets by which training and
 * evaluation both cut up the memory vector. Training works on local weights: Forward fills a Pass,
 * the output errors flow back through the hidden nodes into gradients, and UpdateWeights consumes
 * these. Weights are copied to the memory vector when an epoch improves on the best error, and the
 * header is written last. Evaluation also reads the range entries, which training leaves
 * untouched, so the caller must fill them.
 */
#include "nonlinear/neuralnet.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/errors.h"
#include "core/missing.h"
#include "numeric/random.h"
#include "sources/formatio/printf.h"

namespace {

using Index = std::int64_t;
using Vector = std::vector<double>;

// Indices are signed but vectors take an unsigned size, so a negative i would become a huge
// subscript.
std::size_t At(Index i) {
    return static_cast<std::size_t>(i);
}

// The weights of a network and where they sit in the memory vector.
struct Layout {
    Index ni, H, no;
    bool direct;
    Index HiddenBlock() const { return ni + 1; }
    // With three hidden nodes and two inputs an output owns 1 + 3 + 2 = 6 weights with direct
    // links, 4 without.
    Index OutputBlock() const { return 1 + H + (direct ? ni : 0); }
    Index HiddenCount() const { return H * HiddenBlock(); }
    Index OutputCount() const { return no * OutputBlock(); }
    // Offset of the first input range, just past the weights: 12 + 9 + 6 = 27 for two inputs,
    // three hidden nodes and one output with direct links.
    Index Ranges() const { return kNetworkHeaderLength + HiddenCount() + OutputCount(); }
};

// The network's state while one observation is run: hidden outputs and network outputs.
struct Pass {
    Vector a, y;
};

// The vectors of pass must already have H and no elements, as they are written by index. Hidden
// nodes come first because the outputs read pass.a.
void Forward(const Layout& L, int squash, const Vector& W1, const Vector& W2, const double* x, Pass& pass) {
    for (Index h = 0; h < L.H; ++h) {
        const double* w = &W1[At(h * L.HiddenBlock())];
        double net = w[0];
        for (Index k = 0; k < L.ni; ++k) net += w[1 + k] * x[k];
        pass.a[At(h)] = Squash(squash, net);
    }
    for (Index o = 0; o < L.no; ++o) {
        const double* w = &W2[At(o * L.OutputBlock())];
        double net = w[0];
        for (Index h = 0; h < L.H; ++h) net += w[1 + h] * pass.a[At(h)];
        if (L.direct)
            for (Index k = 0; k < L.ni; ++k) net += w[1 + L.H + k] * x[k];
        pass.y[At(o)] = Squash(squash, net);
    }
}

// The scaled value of v in the range (min, max).
double Scaled(double v, double min, double max) {
    // 15 in the range 10 to 20 gives 0.5. Nothing is clamped, so 25 gives 1.5.
    return max == min ? v - min : (v - min) / (max - min);
}

// The per-weight state of the adaptive rule for one layer.
struct Adaptive {
    Vector gradient, previous, rate, step;
    // A previous gradient of zero sends the first update into the growing branch, so a kappa of
    // 0.1 makes the first rate used 0.11.
    Adaptive(Index n, double kappa) : gradient(At(n), 0.0), previous(At(n), 0.0), rate(At(n), kappa), step(At(n), 0.0) {}
};

// Moves one weight against its gradient, with a rate that grows while the gradient keeps its sign
// and is multiplied by phi when the sign flips.
void AdaptWeight(const NeuralNetSettings& s, double& w, double gradient, double& previous, double& rate,
                 double& step) {
    if (gradient * previous >= 0.0) {
        // A tiny rate is divided by phi, which doubles it at 0.5, and a rate above 1000 stops
        // growing.
        if (rate < 1e-8)
            rate /= s.phi;
        else if (rate <= 1000.0)
            rate *= 1.0 + s.kappa;
        previous = gradient;
        // mu weighs the last step against the new one. With mu 0, rate 0.11 and gradient 2 the
        // step is -0.22.
        step = s.mu * step - (1.0 - s.mu) * rate * gradient;
        w += step;
    } else {
        // The gradient changed sign: the last step is taken back and the rate shrinks.
        rate *= s.phi;
        step = -step;
        w += step;
        // The zero makes the next product zero, so the next call takes a normal step whatever its
        // sign instead of undoing the reversal.
        previous = 0.0;
    }
}

void UpdateWeights(const NeuralNetSettings& s, Vector& W, Adaptive& a) {
    for (std::size_t i = 0; i < W.size(); ++i) AdaptWeight(s, W[i], a.gradient[i], a.previous[i], a.rate[i], a.step[i]);
    // Training only adds to the gradients, so they must be cleared here before the next
    // observation or epoch.
    std::fill(a.gradient.begin(), a.gradient.end(), 0.0);
}

}  // namespace

std::int64_t NeuralNetMemoryLength(std::int64_t ni, std::int64_t H, std::int64_t no, bool direct) {
    // The last two terms hold a min and a max per input and output: two inputs, three hidden nodes
    // and one output with direct links need 27 + 4 + 2 = 33 values.
    return kNetworkHeaderLength + H * (ni + 1) + no * (H + 1) + (direct ? no * ni : 0) + 2 * ni + 2 * no;
}

double Squash(int code, double x) {
    switch (code) {
        case kSquashTanh: return std::tanh(x);
        case kSquashHalfTanh: return std::tanh(0.5 * x);
        // The cut-off returns 0 before exp(-x) can overflow a double, which happens near x = -709.
        default: return x < -700.0 ? 0.0 : 1.0 / (1.0 + std::exp(-x));
    }
}

// Takes the node's output, not its net input, so the stored pass values suffice: a logistic output
// of 0.5 gives 0.25.
double SquashDerivative(int code, double y) {
    switch (code) {
        case kSquashTanh: return 1.0 - y * y;
        case kSquashHalfTanh: return 0.5 * (1.0 - y * y);
        default: return y * (1.0 - y);
    }
}

double MinOutputVariance(std::int64_t no, std::int64_t nobs, const double* outputs) {
    double smallest = 0.0;
    for (Index o = 0; o < no; ++o) {
        const double* v = outputs + o * nobs;
        double mean = 0.0;
        for (Index i = 0; i < nobs; ++i) mean += v[i];
        mean /= static_cast<double>(nobs);
        double variance = 0.0;
        for (Index i = 0; i < nobs; ++i) variance += (v[i] - mean) * (v[i] - mean);
        variance /= static_cast<double>(nobs);
        // Zero in smallest means none found yet, and constant outputs are skipped: (1, 3) and (5,
        // 5) have variances 1 and 0, so the result is 1.
        if (variance > 0.0 && (smallest == 0.0 || variance < smallest)) smallest = variance;
    }
    return smallest;
}

NeuralNetTraining TrainNeuralNet(const NeuralNetSettings& s, std::int64_t epochLimit, bool progress, double target) {
    const Layout L{s.ni, s.H, s.no, s.direct};
    double* memory = s.memory;
    Vector W1(At(L.HiddenCount())), W2(At(L.OutputCount()));
    // The stored weights are cut up by the sizes in the settings, so these must describe the same
    // network as the stored header.
    if (memory[0] == kTrainedNetworkMarker) {
        std::copy(memory + kNetworkHeaderLength, memory + kNetworkHeaderLength + L.HiddenCount(), W1.begin());
        std::copy(memory + kNetworkHeaderLength + L.HiddenCount(), memory + L.Ranges(), W2.begin());
    } else {
        for (double& w : W1) w = (RandomUniform() - 0.5) / static_cast<double>(L.ni);
        for (Index o = 0; o < L.no; ++o) {
            double* w = &W2[At(o * L.OutputBlock())];
            // The bias starts at -1 and the hidden-node weights alternate 1, -1, 1, so the hidden
            // nodes start with different roles.
            for (Index j = 0; j <= L.H; ++j) w[j] = j % 2 == 0 ? -1.0 : 1.0;
            if (L.direct)
                for (Index k = 0; k < L.ni; ++k)
                    w[1 + L.H + k] = (RandomUniform() - 0.5) / static_cast<double>(L.H + L.ni);
        }
    }
    auto save = [&] {
        std::copy(W1.begin(), W1.end(), memory + kNetworkHeaderLength);
        std::copy(W2.begin(), W2.end(), memory + kNetworkHeaderLength + L.HiddenCount());
    };

    NeuralNetTraining result;
    if (target >= 1e6) {
        // No epoch runs; the vector still holds the network its header describes (the
        // starting weights of a new network, the loaded ones of an old one).
        save();
        result.meanSquaredError = 1e6;
    } else {
        Adaptive a1(L.HiddenCount(), s.kappa), a2(L.OutputCount(), s.kappa);
        Pass pass{Vector(At(L.H)), Vector(At(L.no))};
        Vector x(At(L.ni)), outDelta(At(L.no)), hiddenDelta(At(L.H));
        double best = 0.0;
        for (Index epoch = 0;;) {
            double sum = 0.0;
            for (Index i = 0; i < s.nobs; ++i) {
                for (Index k = 0; k < L.ni; ++k) x[At(k)] = s.inputs[k * s.nobs + i];
                Forward(L, s.squash, W1, W2, x.data(), pass);
                std::fill(hiddenDelta.begin(), hiddenDelta.end(), 0.0);
                for (Index o = 0; o < L.no; ++o) {
                    const double y = pass.y[At(o)];
                    const double t = s.outputs[o * s.nobs + i];
                    sum += (y - t) * (y - t);
                    // This is the derivative of half the squared error with respect to the node's
                    // net input.
                    const double delta = SquashDerivative(s.squash, y) * (y - t);
                    outDelta[At(o)] = delta;
                    double* g = &a2.gradient[At(o * L.OutputBlock())];
                    const double* w = &W2[At(o * L.OutputBlock())];
                    g[0] += delta;
                    for (Index h = 0; h < L.H; ++h) {
                        g[1 + h] += delta * pass.a[At(h)];
                        // Uses the output weights that produced this pass, which is why no weight
                        // is updated until the hidden gradients are done.
                        hiddenDelta[At(h)] += delta * w[1 + h];
                    }
                    if (L.direct)
                        for (Index k = 0; k < L.ni; ++k) g[1 + L.H + k] += delta * x[At(k)];
                }
                for (Index h = 0; h < L.H; ++h) {
                    const double delta = SquashDerivative(s.squash, pass.a[At(h)]) * hiddenDelta[At(h)];
                    double* g = &a1.gradient[At(h * L.HiddenBlock())];
                    g[0] += delta;
                    for (Index k = 0; k < L.ni; ++k) g[1 + k] += delta * x[At(k)];
                }
                if (s.mode == 2) {
                    UpdateWeights(s, W1, a1);
                    UpdateWeights(s, W2, a2);
                }
            }
            const double error = sum / static_cast<double>(s.nobs * L.no);
            // The first epoch is saved unconditionally because best has no real value yet. In mode
            // 1 the save must precede the update below, since the error belongs to the weights
            // before it.
            if (epoch == 0 || error < best) {
                save();
                best = error;
            }
            if (s.mode != 2) {
                UpdateWeights(s, W1, a1);
                UpdateWeights(s, W2, a2);
            }
            ++epoch;
            // The user can interrupt only at every thousandth epoch, and the line printed shows
            // the best error so far, not the latest.
            if (epoch % 1000 == 0) {
                if (progress) OutputPrintf("epochs = %ld, meanSqErr = %le\n", static_cast<long>(epoch), best);
                PollUserBreak();
            }
            if ((epochLimit > 0 && epoch > epochLimit) || error <= target) {
                result.epochs = epoch;
                result.limitReached = epochLimit > 0 && epoch > epochLimit;
                break;
            }
        }
        result.meanSquaredError = best;
    }
    if (result.limitReached)
        OutputPrintf("Convergence not achieved in %ld epochs\n", static_cast<long>(epochLimit));
    else
        OutputPrintf("The weights converged after %ld epochs\n", static_cast<long>(result.epochs));
    OutputPrintf("Mean Squared Error = %le\n", result.meanSquaredError);
    memory[0] = kTrainedNetworkMarker;
    memory[1] = static_cast<double>(L.ni);
    memory[2] = static_cast<double>(L.H);
    memory[3] = static_cast<double>(L.no);
    memory[4] = L.direct ? 1.0 : 0.0;
    memory[5] = static_cast<double>(s.squash);
    return result;
}

double EvaluateNeuralNet(const double* memory, std::int64_t nobs, const double* inputs, double* outputs,
                         bool validate) {
    const Layout L{static_cast<Index>(memory[1]), static_cast<Index>(memory[2]), static_cast<Index>(memory[3]),
                   memory[4] != 0.0};
    const int squash = static_cast<int>(memory[5]);
    const Vector W1(memory + kNetworkHeaderLength, memory + kNetworkHeaderLength + L.HiddenCount());
    const Vector W2(memory + kNetworkHeaderLength + L.HiddenCount(), memory + L.Ranges());
    const double* inputRanges = memory + L.Ranges();
    const double* outputRanges = inputRanges + 2 * L.ni;
    Pass pass{Vector(At(L.H)), Vector(At(L.no))};
    Vector x(At(L.ni));
    double sum = 0.0;
    Index count = 0;
    for (Index j = 0; j < nobs; ++j) {
        for (Index k = 0; k < L.ni; ++k)
            x[At(k)] = Scaled(inputs[k * nobs + j], inputRanges[2 * k], inputRanges[2 * k + 1]);
        Forward(L, squash, W1, W2, x.data(), pass);
        for (Index o = 0; o < L.no; ++o) {
            const double min = outputRanges[2 * o], max = outputRanges[2 * o + 1];
            // A width of 1 for a constant output mirrors Scaled, which then only subtracts min.
            // For the range 10 to 20 a network output of 0.25 becomes 12.5.
            const double r = max == min ? 1.0 : max - min;
            double& out = outputs[o * nobs + j];
            if (validate) {
                // Skips this output alone; the observation's other outputs still count towards the
                // mean.
                if (IsMissingValue(out)) continue;
                const double d = pass.y[At(o)] - (out - min) / r;
                sum += d * d;
                ++count;
            } else {
                out = r * pass.y[At(o)] + min;
            }
        }
    }
    return validate && count > 0 ? sum / static_cast<double>(count) : MissingValue;
}
