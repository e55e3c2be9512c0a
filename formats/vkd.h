// DATA and COPY of the native data file, through the record layer. The reader walks the
// directory in order; the writer always makes a new file, appending the series as the
// copy source hands them over.
#pragma once
#include "formats/reader.h"
#include "formats/vkdfile.h"
#include "formats/writer.h"

class DataVosk final : public ESeriesRead {
public:
    const char* FormatName() override { return "VOSK"; }
    const char* Description() override { return "Vosk Native Format"; }
    int OpenFile() override;
    int NextSeries(SeriesReadHeader& header) override;
    int ReadSeriesHeader(SeriesReadHeader& header) override;
    int NextValue(std::int64_t index, ValueAccumulator& accumulator) override;
    int ValueStatus() override;
    const double* HeldValues() override { return values_.data(); }

private:
    VkdFile file_;
    std::vector<double> values_;  // the series being read, its chain read whole
    std::size_t next_ = 0;
    std::int32_t record_ = 0;
    std::int64_t steps_ = 0;
};

class CopyVosk final : public ESeriesCopy {
public:
    void BeginFile(ECopySource& source) override;
    void BeginSeries(CopySeriesHeader& header, CopyComments& comments) override;
    void WriteValue(CopySeriesHeader& header) override;
    void WriteValues(CopySeriesHeader& header, const double* values, std::int64_t count) override;
    void EndSeries(CopySeriesHeader& header) override;
    void EndFile() override;

private:
    VkdFile file_;
    VkdDataBuffer buffer_;
};
