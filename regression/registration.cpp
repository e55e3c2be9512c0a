#include "regression/registration.h"

#include "language/interp.h"

namespace {

using RecordList = std::span<const InstructionRecord> (*)();

constexpr RecordList kHandlerFiles[] = {LinregInstructionRecords, InstrumentsInstructionRecords};

}  // namespace

void RegisterRegressionInstructions() {
    for (RecordList list : kHandlerFiles) RegisterInstructionRecords(list());
    RegisterRegressionResets();
}

std::vector<InstructionRecord> RegressionInstructionRecords() {
    std::vector<InstructionRecord> out;
    for (RecordList list : kHandlerFiles) out.insert(out.end(), list().begin(), list().end());
    return out;
}
