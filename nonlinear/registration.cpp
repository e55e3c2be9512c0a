/*
 * One table of record functions drives both routines here, so registering the instructions and
 * listing them walk the same sources in the same order.
 */
#include "nonlinear/registration.h"

#include "language/interp.h"
#include "nonlinear/parmsets.h"

namespace {

using RecordsFn = std::span<const InstructionRecord> (*)();
// A new instruction family needs one entry here to reach both loops. The entries are function
// pointers, so no record function runs until a loop calls it.
constexpr RecordsFn kRecordFunctions[] = {NlparInstructionRecords,    NonlinInstructionRecords,
                                          FrmlInstructionRecords,     GroupInstructionRecords,
                                          MaximizeInstructionRecords,
                                          FindInstructionRecords,     BinaryChoiceInstructionRecords,
                                          LdvInstructionRecords,      NllsInstructionRecords,
                                          LqprogInstructionRecords,   NeuralNetInstructionRecords,
                                          DdvInstructionRecords,
                                          NlsystemInstructionRecords,
                                          IterateInstructionRecords,
                                          EquationInstructionRecords};

}  // namespace

void RegisterNonlinearInstructions() {
    for (RecordsFn records : kRecordFunctions) RegisterInstructionRecords(records());
    InstallParameterSetFunctions();
    InstallFindRunner();
    InstallPanelSearch();
}

std::vector<InstructionRecord> NonlinearInstructionRecords() {
    std::vector<InstructionRecord> all;
    for (RecordsFn records : kRecordFunctions) {
        const std::span<const InstructionRecord> r = records();
        // Copies the records behind the span, keeping table order; an empty span adds nothing, and
        // duplicates are not filtered out.
        all.insert(all.end(), r.begin(), r.end());
    }
    return all;
}
