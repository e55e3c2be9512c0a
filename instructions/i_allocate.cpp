// ALLOCATE (ALL): the workspace length; SEED:
// restarts the random number generator. Both take one INTEGER parameter.
#include <bit>

#include "core/entryrange.h"
#include "core/workspace.h"
#include "instructions/workspace_instructions.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/parsed.h"
#include "language/types.h"
#include "numeric/random.h"

namespace {

// The first parameter as an integer, and whether it was given.
bool IntegerParameter(std::int64_t& value) {
    const ParsedInstruction& p = CurrentInstruction();
    if (!p.ParameterGiven(1)) return false;
    const Slot& s = p.Parameter(1);
    value = s.typeOrFlag == kTypeReal ? static_cast<std::int64_t>(std::bit_cast<double>(s.value)) : s.value;
    return true;
}

// The workspace's length: the default end of ranges.
void InstrAllocate() {
    std::int64_t value = 0;
    const bool given = IntegerParameter(value);
    InstrAll(given, value);
    if (given && value > 0) DefaultLength.store(value);
}

void InstrSeedHandler() {
    std::int64_t value = 0;
    InstrSeed(IntegerParameter(value) ? value : 0);
}

}  // namespace

void RegisterWorkspaceInstructions() {
    RegisterInstructionHandler(FindInstructionByName("ALLOCATE")->code, InstrAllocate);
    RegisterInstructionHandler(FindInstructionByName("SEED")->code, InstrSeedHandler);
}
