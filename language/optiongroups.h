// The sample options, declared once for every instruction that takes them, and their
// reader: SMPL (the entries where an expression is not zero), SPREAD (the variance of each
// entry) and WEIGHT (the weight of each entry). An instruction joins the group, or the part
// of it it takes, into its own options (instable.h):
//     constexpr auto kOptions = JoinOptions(kOwnOptions, kSampleGroup);
//     constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
#pragma once
#include <span>

#include "core/entryrange.h"
#include "language/instable.h"

class InstructionView;

inline constexpr OptionDescriptor kSmplGroup[] = {
    {"SMPL", OptionKind::Expression, kTypeReal, nullptr, 0},
};
inline constexpr OptionDescriptor kSpreadGroup[] = {
    {"SPREAD", OptionKind::Expression, kTypeReal, nullptr, 0},
};
inline constexpr OptionDescriptor kWeightGroup[] = {
    {"WEIGHT", OptionKind::Expression, kTypeReal, nullptr, 0},
};
inline constexpr auto kSpreadWeightGroup = JoinOptions(kSpreadGroup, kWeightGroup);
inline constexpr auto kSampleGroup = JoinOptions(kSmplGroup, kSpreadGroup, kWeightGroup);

// The group's options in an instruction's array; NoOption for those it lacks.
struct SampleSlots {
    CodeOption smpl;
    CodeOption spread;
    CodeOption weight;
};
consteval SampleSlots SampleOptionSlots(std::span<const OptionDescriptor> options) {
    return {GroupOptionIndex(options, "SMPL", OptionKind::Expression),
            GroupOptionIndex(options, "SPREAD", OptionKind::Expression),
            GroupOptionIndex(options, "WEIGHT", OptionKind::Expression)};
}

// SMPL's mask on the range (BuildSmplMask: without the option, the skip list of the SMPL
// instruction in force); false when the mask cannot be made.
bool ApplySmplOption(const InstructionView& p, const SampleSlots& slots, EntryRange& range);
// SPREAD and WEIGHT evaluated over the range into range.spread and range.weight: entries
// where the spread is missing or not positive leave the mask, and those where the weight
// fails weightCheck (kCheckNegative: missing or negative; kCheckMissing: missing).
void ApplySpreadAndWeight(const InstructionView& p, const SampleSlots& slots, EntryRange& range,
                          int weightCheck = kCheckNegative);
