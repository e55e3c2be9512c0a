// DATA and COPY carried out by the readers and writers of the data formats.
#pragma once
#include <string>

#include "formats/registry.h"
#include "formats/datarequests.h"

class UNIT;

// Reads the request's series from its unit, by the reader of its format.
void RunData(const DataRequest& request);
// The unit a reader of the format reads from (the given name, else DATA), opened; null
// for a format that reads no unit. 1837 for a format that needs a file of its own given
// INPUT or a fixed unit; the instruction ends when the unit cannot be opened.
UNIT* OpenReaderUnit(DataFormatCode code, const std::string& unitName);
// WRITE's values through the writer of a table format (rows of values, as the free
// format lays them out); 1843 for a format WRITE does not take or that has no writer.
void WriteValuesRequest(const std::string& format, const std::string& unit, const WriteValue* values, int count,
                        bool skip);
// READ's reader of a table format on its unit, or null when the unit does not open.
// Error 1843 for a format READ does not take.
std::unique_ptr<TableValueReader> OpenValueReader(const ValueReadRequest& request);
// Writes the request's series to its unit, by the writer of its format.
void RunCopy(const CopyRequest& request);

// Installs the step of the workspace reset that closes a data file being edited. Called
// once at start-up.
void RegisterDataFormats();
