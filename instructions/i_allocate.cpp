// ALLOCATE (ALL): the workspace length; SEED:
// restarts the random number generator. Both take one INTEGER parameter.
#include "core/entryrange.h"
#include "core/state.h"
#include "core/workspace.h"
#include "instructions/registration.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/view.h"
#include "language/types.h"
#include "numeric/random.h"

namespace {

// The first parameter as an integer, and whether it was given.
bool IntegerParameter(std::int64_t& value) {
    const InstructionView p;
    if (!p.ParameterGiven(1)) return false;
    value = p.ParameterInteger(1);
    return true;
}

// The workspace's length: the default end of ranges.
void InstrAllocate() {
    std::int64_t value = 0;
    const bool given = IntegerParameter(value);
    InstrAll(given, value);
    if (given && value > 0) TheWorkspace().defaultLength.store(value);
}

void InstrSeedHandler() {
    std::int64_t value = 0;
    InstrSeed(IntegerParameter(value) ? value : 0);
}

}  // namespace

std::span<const InstructionRecord> AllocateInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("ALLOCATE", nullptr, InstrAllocate),
        MakeInstructionRecord("SEED", nullptr, InstrSeedHandler),
    };
    return kRecords;
}
