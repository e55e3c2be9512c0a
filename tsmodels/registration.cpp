/*
 * Gathers the instruction records of the time-series model handlers from one list and hands them
 * on in two ways: registered with the interpreter, or copied into one flat vector. Both public
 * functions walk HandlerFileRecords, so what is registered and what is reported hold the same
 * records in the same order. A handler left out of that list reaches neither, even when its
 * function is declared in the header.
 */
#include "tsmodels/registration.h"

#include "language/interp.h"

namespace {

// The records of each handler file of the folder, one line per file.
std::vector<std::span<const InstructionRecord>> HandlerFileRecords() {
    return {
        GarchInstructionRecords(),
        BoxjenkInstructionRecords(),
        InitialInstructionRecords(),
        DlmInstructionRecords(),
        ForecastInstructionRecords(),
        UforecastInstructionRecords(),
        SmodifyInstructionRecords(),
        SystemInstructionRecords(),
        EstimateInstructionRecords(),
        KalmanInstructionRecords(),
        SurInstructionRecords(),
        ImpulseInstructionRecords(),
        ErrorsInstructionRecords(),
        EsmoothInstructionRecords(),
        VcvInstructionRecords(),
        DsgeInstructionRecords(),
        SpecifyInstructionRecords(),
        HistoryInstructionRecords(),
        SweepInstructionRecords(),
        TheilInstructionRecords(),
    };
}

}  // namespace

void RegisterTimeSeriesModelInstructions() {
    for (std::span<const InstructionRecord> records : HandlerFileRecords()) RegisterInstructionRecords(records);
}

std::vector<InstructionRecord> TimeSeriesModelInstructionRecords() {
    std::vector<InstructionRecord> all;
    for (std::span<const InstructionRecord> records : HandlerFileRecords()) all.insert(all.end(), records.begin(), records.end());
    return all;
}
