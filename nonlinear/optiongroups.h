// The optimiser options of the nonlinear estimators, declared once for every instruction
// that takes them, with their reader: PRINT and VCV of the report, the iteration limit,
// TRACE of the iterations, the convergence criterion CVCRIT, the line-search limit
// SUBITERATIONS and the preliminary iterations PITERS. The methods (METHOD, PMETHOD) are
// each estimator's own, as their choices differ.
//
// Some instructions write the iteration limit ITERS and the trace TRA: they take the group
// under those names (WithOptionName), keeping the names they document; GARCH's limit
// defaults to 200 (WithOptionDefault). An instruction joins the group into its own options
// and reads it through the slots found in the joined array:
//     constexpr auto kOptions = JoinOptions(kOwnOptions, kOptimizerGroup);
//     constexpr OptimizerSlots kOptimizer = OptimizerOptionSlots(kOptions);
#pragma once
#include <cstdint>
#include <span>

#include "language/instable.h"

class InstructionView;
struct OptimizerState;

inline constexpr OptionDescriptor kOptimizerGroup[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"VCV", OptionKind::Switch, 0, nullptr, 0},
    {"ITERATIONS", OptionKind::Integer, 0, nullptr, 100, AtLeast(0)},
    {"TRACE", OptionKind::Switch, 0, nullptr, 0},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"SUBITERATIONS", OptionKind::Integer, 0, nullptr, 30, AtLeast(0)},
    {"PITERS", OptionKind::Integer, 0, nullptr, 0, AtLeast(0)},
};
// The group as the instructions without preliminary iterations take it.
inline constexpr auto kOptimizerNoPreliminaryGroup = WithoutOptions(kOptimizerGroup, {"PITERS"});

// The group's options in an instruction's array (ITERATIONS or ITERS, TRACE or TRA);
// NoOption for those it lacks.
struct OptimizerSlots {
    SwitchOption print;
    SwitchOption vcv;
    NumberOption iterations;
    std::int64_t iterationsDefault;
    SwitchOption trace;
    RealOption cvcrit;
    NumberOption subiterations;
    NumberOption piters;
};
consteval OptionRef EitherOptionIndex(std::span<const OptionDescriptor> options, const char* name,
                                      const char* other, OptionKind kind) {
    const OptionRef ref = GroupOptionIndex(options, name, kind);
    return ref.slot >= 0 ? ref : GroupOptionIndex(options, other, kind);
}
consteval OptimizerSlots OptimizerOptionSlots(std::span<const OptionDescriptor> options) {
    const OptionRef iterations = EitherOptionIndex(options, "ITERATIONS", "ITERS", OptionKind::Integer);
    return {GroupOptionIndex(options, "PRINT", OptionKind::Switch),
            GroupOptionIndex(options, "VCV", OptionKind::Switch),
            iterations,
            iterations.slot >= 0 ? options[static_cast<std::size_t>(iterations.slot)].defaultValue : 100,
            EitherOptionIndex(options, "TRACE", "TRA", OptionKind::Switch),
            GroupOptionIndex(options, "CVCRIT", OptionKind::Real),
            GroupOptionIndex(options, "SUBITERATIONS", OptionKind::Integer),
            GroupOptionIndex(options, "PITERS", OptionKind::Integer)};
}

// The iteration limit given, or the instruction's default.
std::int64_t IterationLimit(const InstructionView& p, const OptimizerSlots& slots);
// The preliminary iterations given (0 without them).
std::int64_t PreliminaryIterations(const InstructionView& p, const OptimizerSlots& slots);
// TRACE, the iteration limit, SUBITERATIONS and a valid CVCRIT into the optimiser's state;
// the other settings are left as they are.
void ReadOptimizerOptions(const InstructionView& p, const OptimizerSlots& slots, OptimizerState& s);
