/*
 * Moves the optimiser options of an instruction into the state of a run, falling back to a default
 * limit when an option is lacking or not given.
 */
#include "nonlinear/optiongroups.h"

#include "language/parsed.h"
#include "language/view.h"
#include "nonlinear/optimizer.h"

std::int64_t IterationLimit(const InstructionView& p, const OptimizerSlots& slots) {
    const std::int64_t given = p.OptionInteger(slots.iterations);
    return slots.iterations.Slot() >= 0 && given != kIntegerNotGiven ? given : slots.iterationsDefault;
}

std::int64_t PreliminaryIterations(const InstructionView& p, const OptimizerSlots& slots) {
    const std::int64_t given = p.OptionInteger(slots.piters);
    return given == kIntegerNotGiven ? 0 : given;
}

void ReadOptimizerOptions(const InstructionView& p, const OptimizerSlots& slots, OptimizerState& s) {
    s.printIterations = p.Switch(slots.trace) ? 1 : 0;
    s.iterLimit = IterationLimit(p, slots);
    const std::int64_t sub = p.OptionInteger(slots.subiterations);
    s.subIterLimit = static_cast<std::int32_t>(slots.subiterations.Slot() >= 0 && sub != kIntegerNotGiven ? sub : 30);
    // Without a given value cvCrit keeps what the state already holds, so the state must be
    // started from the settings before this call.
    if (const double* v = p.GivenReal(slots.cvcrit)) s.cvCrit = *v;
}
