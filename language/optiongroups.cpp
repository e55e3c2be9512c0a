/*
 * Applies the sample options an instruction was given to an entry range, finding each through its
 * slot.
 */
#include "language/optiongroups.h"

#include "language/view.h"

bool ApplySmplOption(const InstructionView& p, const SampleSlots& slots, EntryRange& range) {
    return BuildSmplMask(range, p.GivenCode(slots.smpl));
}

void ApplySpreadAndWeight(const InstructionView& p, const SampleSlots& slots, EntryRange& range, int weightCheck) {
    // An option not given leaves its field of the range unchanged.
    if (ExpressionCode* code = p.GivenCode(slots.spread)) range.spread = EvaluateOverRange(range, code, kCheckNotPositive);
    if (ExpressionCode* code = p.GivenCode(slots.weight)) range.weight = EvaluateOverRange(range, code, weightCheck);
}
