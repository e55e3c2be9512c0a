// The data formats fill the tables through which DATA, COPY and report export reach them.
#include "formats/dataexchange.h"
#include "formats/reportwriters.h"

void InstallDeditActions();

void RegisterDataFormats() {
    InstallDeditActions();
    DataExchange() = DataExchangeHooks{ReadDataRequest, WriteCopyRequest, WriteValuesRequest, OpenValueReader};
    ReportWriters().createTableWriter = NewReportTableWriter;
    ReportWriters().exportReport = ExportReportToUnit;
}
