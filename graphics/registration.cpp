#include "graphics/registration.h"

#include "core/series.h"
#include "language/interp.h"
#include "language/view.h"

namespace {
using RecordList = std::span<const InstructionRecord> (*)();
constexpr RecordList kHandlerFiles[] = {GraphInstructionRecords, GraphSettingsInstructionRecords, GraphSavingInstructionRecords,
                                   ScatterInstructionRecords,
                                   SpgraphInstructionRecords, GrtextInstructionRecords,
                                   BoxPlotInstructionRecords,
                                   ContourInstructionRecords};
}  // namespace

void RegisterGraphInstructions() {
    for (RecordList list : kHandlerFiles) RegisterInstructionRecords(list());
}

std::string GraphTextParameter(const InstructionView& p, int i) {
    const TypeCode type = p.ParameterType(i);
    if (type == 0) return {};
    if (type == kTypeString) {
        Word value[2];
        p.ParameterValue(i, value);
        const char* text = reinterpret_cast<const char*>(value[0]);
        return text ? std::string(text) : std::string();
    }
    if (type == kTypeLabel) return p.ParameterWord(i);
    p.BadInput();
}
