// The fuzz corpora of the spreadsheet readers (tests/fuzz/<format>/: the seeds, and inputs
// that the long runs under the sanitizers kept), each read the way the fuzz target reads
// it: the first byte picks the options (bits 0-1 the calendar, 2 series in rows, 3 the
// sheet "Monthly"), the rest is the file, the range is 1 to 40. Every input ends read or
// in a numbered error; the suite runs under the sanitizers, so a bad read fails it too.
#include <filesystem>

#include "fixture.h"

namespace formatstest {
namespace {

using FuzzCorpus = Workspace;

TEST_F(FuzzCorpus, SpreadsheetInputsEndReadOrInANumberedError) {
    const std::string path = TempPath("corpus.input");
    for (const char* format : {"xls", "xlsx", "wks"}) {
        const std::filesystem::path folder = std::filesystem::path(VOSK_SOURCE_DIR) / "tests" / "fuzz" / format;
        int inputs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string bytes = FileText(entry.path().string());
            if (bytes.empty()) continue;
            ++inputs;
            const unsigned pick = static_cast<unsigned char>(bytes[0]);
            WriteFile(path, bytes.substr(1));
            ResetSeriesTable();
            ResetWorkspaceCalendar();
            switch (pick & 3) {
            case 1: SetCalendar(kCalPeriodsPerYear, 4, 1990, 1); break;
            case 2: SetCalendar(kCalPeriodsPerYear, 12, 1990, 1); break;
            case 3: SetCalendar(kCalDaysPerWeek, 5, 1990, 1); break;
            default: break;
            }
            DataRequest q;
            q.format = format;
            q.organization = (pick & 4) ? 1 : 0;
            if (pick & 8) q.sheet = "Monthly";
            q.start = 1;
            q.end = 40;
            const int code = Raised([&] { Data(path, q); });
            EXPECT_TRUE(code == 0 || (code >= 100 && code < 10000)) << entry.path() << " raised " << code;
        }
        EXPECT_GT(inputs, 0) << folder;
    }
    std::remove(path.c_str());
}

}  // namespace
}  // namespace formatstest
