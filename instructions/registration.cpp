/*
 * Gathers the record tables of the handler files into one list of functions, from which the
 * instructions are registered and their records copied out.
 */
#include "instructions/registration.h"

#include "language/interp.h"

namespace {

using RecordList = std::span<const InstructionRecord> (*)();

// Functions, not spans, so a table is asked for only when registering or copying; a table missing
// here is neither registered nor returned.
constexpr RecordList kHandlerFiles[] = {
    AllocateInstructionRecords, CalendarInstructionRecords, ComputeInstructionRecords, CprintInstructionRecords, InquireInstructionRecords, EnvironmentInstructionRecords, DialogInstructionRecords, InputInstructionRecords,
    DataInstructionRecords,     DeditInstructionRecords,    DummyInstructionRecords,    DisplayInstructionRecords,  ExecuteInstructionRecords,
    UnitInstructionRecords,     PrintInstructionRecords,    SampleInstructionRecords,
    ReportInstructionRecords,   DboxInstructionRecords,     MeditInstructionRecords,
};

}  // namespace

void RegisterGeneralInstructions() {
    RegisterInquireParameterForms();
    RegisterDialogParameterForms();
    RegisterDboxParameterForms();
    RegisterInputParameterForms();
    for (RecordList list : kHandlerFiles) RegisterInstructionRecords(list());
}

std::vector<InstructionRecord> GeneralInstructionRecords() {
    std::vector<InstructionRecord> out;
    // Begin and end come from two calls of the same function, so both must view the same lasting
    // storage.
    for (RecordList list : kHandlerFiles) out.insert(out.end(), list().begin(), list().end());
    return out;
}
