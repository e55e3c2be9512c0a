// Reading a large CSV file (100,000 rows by 20 columns, about 20 MB) with DATA's path:
// the table scan, classification and the series loop into workspace series. Compare the
// rows per second with other tools reading the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/hooks.h"
#include "core/seriestable.h"
#include "core/units.h"
#include "formats/dataexchange.h"
#include "formats/dataexchange.h"
#include "sources/himemory/himemory.h"

namespace {

std::string MakeCsv(int rows, int columns) {
    const std::string path = "/tmp/vosk_bench_formats.csv";
    std::ofstream out(path, std::ios::binary);
    for (int c = 0; c < columns; ++c) out << (c ? "," : "") << "S" << c;
    out << "\n";
    char cell[40];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            std::snprintf(cell, sizeof cell, "%s%.6f", c ? "," : "", r * 0.001 + c * 17.25);
            out << cell;
        }
        out << "\n";
    }
    return path;
}

void SilentOutput(const char*) {}

void BM_ReadCsv(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int columns = 20;
    const std::string path = MakeCsv(rows, columns);
    ResetCoreHooks();
    RegisterDataFormats();
    Hooks().outputText = SilentOutput;
    CreateStandardUnits();
    for (auto _ : state) {
        MemFreePermAll();
        ResetSeriesTable();
        ResetWorkspaceCalendar();
        ResetSampleState();
        MemPushTemp();
        CreateNamedUnit("DATA", path.c_str(), 0);
        DataRequest q;
        q.format = "CDF";
        q.organization = 0;
        q.unit = "DATA";
        RunData(q);
        FindUnit("DATA", kFindWithFile)->CloseQuietly();
        MemPopTemp();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_ReadCsv)->Arg(100000)->Unit(benchmark::kMillisecond);
