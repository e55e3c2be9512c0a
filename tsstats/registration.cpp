#include "tsstats/registration.h"

#include "language/interp.h"

void RegisterTimeSeriesInstructions() {
    RegisterInstructionRecords(ElementwiseInstructionRecords());
}

std::vector<InstructionRecord> TimeSeriesInstructionRecords() {
    const std::span<const InstructionRecord> records = ElementwiseInstructionRecords();
    return {records.begin(), records.end()};
}
