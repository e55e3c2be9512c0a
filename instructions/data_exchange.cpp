// DATA and COPY reach the data formats through a table that the formats fill.
#include "core/errors.h"
#include "instructions/data_copy.h"

DataExchangeHooks& DataExchange() {
    static DataExchangeHooks hooks = {nullptr, nullptr, nullptr, nullptr};
    return hooks;
}

void RunData(const DataRequest& request) {
    if (!DataExchange().runData) RaiseError(302, "DATA");
    DataExchange().runData(request);
}

void RunCopy(const CopyRequest& request) {
    if (!DataExchange().runCopy) RaiseError(302, "COPY");
    DataExchange().runCopy(request);
}
