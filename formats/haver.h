// Haver DLX databases: DATA(FORMAT=HAVER) reads series through the DLX library, loaded at
// run time from the path in the environment variable HAVERDLX (no library: error 1803).
// The database is the file name of unit HAVER (OPEN HAVER root), else the HAVER
// preference.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/reader.h"

// Loads a vendor library by its path, only when it cannot have been planted: an absolute
// path to a regular file owned by root or by this user, that neither the group nor others
// may write. Null with the reason when it is refused or cannot be loaded.
void* OpenTrustedLibrary(const std::string& path, std::string& why);
// A function of a loaded library into out (a function pointer); false when it has none.
void* LibrarySymbol(void* library, const char* name);
template <class F>
bool BindSymbol(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(LibrarySymbol(library, name));
    return out != nullptr;
}

class DataDLX final : public ESeriesRead {
public:
    const char* FormatName() override { return "HAVER"; }
    const char* Description() override { return "Haver DLX Database"; }
    int OpenFile() override;
    int NextSeries(SeriesReadHeader& header) override;
    int ReadSeriesHeader(SeriesReadHeader& header) override;
    int LoadSeriesData(SeriesReadHeader& header) override;
    int NextValue(std::int64_t index, ValueAccumulator& accumulator) override;
    void CloseFile() override;
    // The open of the Haver browser: as OpenFile, but a missing root, a database the
    // library cannot open or a library that cannot be loaded is shown as an alert and the
    // answer is 0.
    int OpenDatabase();
    // Every observation of the series as the library gives it (1e9 is not made missing).
    int ReadSeriesByName(const char* name, std::vector<double>& values) override;

private:
    bool open_ = false;
    std::string walk_;
    std::int64_t next_ = 0;
    std::vector<double> values_;
};
