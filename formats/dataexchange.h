// DATA and COPY carried out by the readers and writers of the data formats.
#pragma once
#include "instructions/data_copy.h"

// Reads the request's series from its unit, by the reader of its format.
void ReadDataRequest(const DataRequest& request);
// Writes the request's series to its unit, by the writer of its format.
void WriteCopyRequest(const CopyRequest& request);

// Installs the data formats in the tables through which lower subsystems reach them:
// DATA and COPY, and the export of report tables. Called once at start-up.
void RegisterDataFormats();
