#include "nonlinear/registration.h"

#include "language/interp.h"

void RegisterNonlinearInstructions() {
    RegisterInstructionRecords(NlparInstructionRecords());
}

std::vector<InstructionRecord> NonlinearInstructionRecords() {
    const std::span<const InstructionRecord> records = NlparInstructionRecords();
    return {records.begin(), records.end()};
}
