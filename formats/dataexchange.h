// DATA and COPY carried out by the readers and writers of the data formats.
#pragma once
#include <string>

#include "formats/registry.h"
#include "instructions/data_copy.h"

class UNIT;

// Reads the request's series from its unit, by the reader of its format.
void ReadDataRequest(const DataRequest& request);
// The unit a reader of the format reads from (the given name, else DATA), opened; null
// for a format that reads no unit. 1837 for a format that needs a file of its own given
// INPUT or a fixed unit; the instruction ends when the unit cannot be opened.
UNIT* OpenReaderUnit(DataFormatCode code, const std::string& unitName);
// WRITE's values through the writer of a table format (rows of values, as the free
// format lays them out); 1843 for a format WRITE does not take or that has no writer.
void WriteValuesRequest(const std::string& format, const std::string& unit, const WriteValue* values, int count,
                        bool skip);
// READ's reader of a table format on its unit (see DataExchangeHooks).
std::unique_ptr<TableValueReader> OpenValueReader(const ValueReadRequest& request);
// Writes the request's series to its unit, by the writer of its format.
void WriteCopyRequest(const CopyRequest& request);

// Installs the data formats in the tables through which lower subsystems reach them:
// DATA and COPY, and the export of report tables. Called once at start-up.
void RegisterDataFormats();
