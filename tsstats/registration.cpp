/*
 * Gathers the instruction records of the folder's handlers through one table of functions, walked
 * both to register them with the interpreter and to list them, so the two always cover the same
 * handlers.
 */
#include "tsstats/registration.h"

#include "language/interp.h"
#include "regression/regout.h"
#include "tsstats/autocorr.h"

namespace {

using RecordsFunction = std::span<const InstructionRecord> (*)();
// A handler left out of this table is neither registered nor listed. The order here is the order
// of registration and of the list.
constexpr RecordsFunction kHandlerFiles[] = {
    ElementwiseInstructionRecords,
    StatisticsInstructionRecords,
    SstatsInstructionRecords,
    CorrelateInstructionRecords,
    DensityInstructionRecords,
    FourierInstructionRecords,
    EigenInstructionRecords,
    CmomInstructionRecords,
    FilterInstructionRecords,
    Ar1InstructionRecords,
    MvstatsInstructionRecords,
    CvmodelInstructionRecords,
    EquationEditInstructionRecords,
    TransformInstructionRecords,
    BootInstructionRecords,
    X11InstructionRecords,
};

}  // namespace

void RegisterTimeSeriesInstructions() {
    // Assigning again replaces the pointers, so nothing accumulates in these three slots.
    SerialCorrelation().autocorrelations = ComputeAutocorrelations;
    SerialCorrelation().blockAutocorrelations = BlockAutocorrelations;
    SerialCorrelation().ljungBox = LjungBoxQ;
    RegisterSstatsParameterForms();
    RegisterCvmodelParameterForms();
    for (RecordsFunction records : kHandlerFiles) RegisterInstructionRecords(records());
}

std::vector<InstructionRecord> TimeSeriesInstructionRecords() {
    std::vector<InstructionRecord> out;
    for (RecordsFunction records : kHandlerFiles) {
        // The span only views the handler's records; the insert copies them into the vector the
        // caller owns.
        const std::span<const InstructionRecord> r = records();
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}
