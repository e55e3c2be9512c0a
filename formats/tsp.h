// Databank export: every series goes into a text file of its own, <name>.DB in the
// current data folder: its comment lines, the period lines of its calendar, then one value
// a line, a missing value written as 1.e+39.
#pragma once
#include <cstdio>
#include <string>

#include "formats/writer.h"

class CopyTSP final : public ESeriesCopy {
public:
    ~CopyTSP() override;
    void BeginSeries(CopySeriesHeader& header, CopyComments& comments) override;
    void WriteValue(CopySeriesHeader& header) override;
    void EndSeries(CopySeriesHeader& header) override;

private:
    void Put(const char* text);
    std::FILE* file_ = nullptr;
};

// The file name of a series' databank file: the name and ".DB". Error 1960 for a name that
// would put the file anywhere but the data folder (a path separator, a drive colon, "..")
// or that is no series name.
std::string DatabankFileName(const char* seriesName);
