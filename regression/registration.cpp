/*
 * Gathers the record lists of the regression handlers in one table, which both the registration
 * and the record listing walk, so a list added to the table reaches both.
 */
#include "regression/registration.h"

#include "language/interp.h"
#include "regression/savedreg.h"

namespace {

using RecordList = std::span<const InstructionRecord> (*)();

constexpr RecordList kHandlerFiles[] = {LinregInstructionRecords, InstrumentsInstructionRecords,
                                    CoefficientTestInstructionRecords, RestrictInstructionRecords,
                                    SummarizeInstructionRecords, PanelRegressionInstructionRecords,
                                    EncodeInstructionRecords,
                                    PanelStatisticsInstructionRecords, PanelTransformInstructionRecords,
                                    PanelFormInstructionRecords, PrjInstructionRecords,
                                    RlsInstructionRecords, StwiseInstructionRecords,
                                    RregInstructionRecords};

}  // namespace

void RegisterRegressionInstructions() {
    for (RecordList list : kHandlerFiles) RegisterInstructionRecords(list());
    RegisterSavedRegressions();
    RegisterRegressionHooks();
}

std::vector<InstructionRecord> RegressionInstructionRecords() {
    std::vector<InstructionRecord> out;
    // The two ends of the inserted span come from separate calls, so a list function must return a
    // view of the same lasting storage each time.
    for (RecordList list : kHandlerFiles) out.insert(out.end(), list().begin(), list().end());
    return out;
}
