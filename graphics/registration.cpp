/*
 * Passes the graph instruction tables to the dispatcher and connects the graph-saving settings to
 * GraphAutoSave through two callbacks. It also gives instructions one way to read a text
 * parameter, whether quoted or a bare word.
 */
#include "graphics/registration.h"

#include "core/series.h"
#include "graphics/graph_page.h"
#include "instructions/graph_saving.h"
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
    // ENVIRONMENT's graph-saving settings. Its table numbers the picture file 208, which
    // is the export code 207.
    GraphSavingActions().setPattern = [](const std::string& pattern) {
        // A pattern is cut to its first 255 characters. Giving one also picks a format, but a
        // format chosen before is kept.
        GraphAutoSave().pattern = pattern.substr(0, 255);
        GraphAutoSave().defaultPattern = false;
        if (GraphAutoSave().format == 0) GraphAutoSave().format = kExportVKG;
    };
    GraphSavingActions().setFormat = [](int code) { GraphAutoSave().format = code == 208 ? kExportPIC : code; };
}

// A missing parameter and a string without text both come back empty; a type other than string or
// label is bad input, not converted.
std::string GraphTextParameter(const InstructionView& p, int i) {
    const TypeCode type = p.ParameterType(i);
    if (type == 0) return {};
    if (type == kTypeString) {
        Word value[2];
        p.ParameterValue(i, value);
        const char* text = WordText(value[0]);
        return text ? std::string(text) : std::string();
    }
    if (type == kTypeLabel) return p.ParameterWord(i);
    p.BadInput();
}
