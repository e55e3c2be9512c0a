// FAME databases through FAME's host language interface (HLI), a library of the FAME
// installation loaded on first use from $FAME/64/libchli.so: DATA(FORMAT=FAME) reads
// series from a local database (the unit's file name) or one on a FAME server (the SERVER
// option: "service|host|user|password"), COPY(FORMAT=FAME) writes series as objects of a
// local database. Every HLI call that fails is error 1901 with the function, its status
// and the status text; a password never appears in it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/reader.h"
#include "formats/writer.h"

// The HLI entry points the readers and the writer use; every one returns its status
// through its first argument (0 success, 13 no such object or the end of a listing).
struct FameHli {
    void (*cfmini)(int*);
    void (*cfmopwk)(int*, int*);
    void (*cfmfame)(int*, const char*);
    void (*cfmferr)(int*, char*);
    void (*cfmopcn)(int*, int*, const char*, const char*, const char*, const char*);
    void (*cfmclcn)(int*, int);
    void (*cfmopdb)(int*, int*, const char*, int);
    void (*cfmopdc)(int*, int*, const char*, int, int);
    void (*cfmcldb)(int*, int);
    void (*cfminwc)(int*, int, const char*);
    void (*cfmnxwc)(int*, int, char*, int*, int*, int*);
    void (*cfmdlen)(int*, int, const char*, int*, int*);
    void (*cfmwhat)(int*, int, const char*, int*, int*, int*, int*, int*, int*, int*, int*, int*, int*, int*, int*, int*,
                    int*, int*, char*, char*);
    void (*cfmosiz)(int*, int, const char*, int*, int*, int*, int*, int*, int*, int*);
    void (*cfmsrng)(int*, int, int*, int*, int*, int*, int*, int*);
    void (*cfmrrng_f)(int*, int, const char*, int*, void*, int, int);
    void (*cfmwrng_f)(int*, int, const char*, int*, const void*, int, int);
    void (*cfmnwob)(int*, int, const char*, int, int, int, int, int);
    void (*cfmdlob)(int*, int, const char*);
    void (*cfmsdes)(int*, int, const char*, const char*);
    void (*cfmsdoc)(int*, int, const char*, const char*);
    void (*cfmpdat)(int*, int, int*, int, int);
    void (*cfmdatd)(int*, int, int, int*, int*, int*);
    void (*cfmddat)(int*, int, int*, int, int, int);
    void (*cfmdatp)(int*, int, int, int*, int*);
    void (*cfmpfrq)(int*, int*, int, int, int, int);
};

// The HLI, loaded and initialised once for the process: error 1901 "FAME Environment
// Variable Not Defined" or "FAME Not Installed" when it cannot be had.
const FameHli& LoadFameInterface();
// Error 1901 with the function, the status and its text unless the status is 0; the
// secret (a password given to the HLI) is blanked out of the text.
void CheckFameStatus(const char* function, int status, const std::string& secret = "");
// The text of an HLI status code ("Unknown status code: %d." for a code without one; for
// 513 the HLI's own text of its last error).
std::string FameStatusText(int status);

// The map from series names to FAME object names: the file of unit FAME, one series a
// line, its name and then its FAME name (the same when the line has one name).
// LoadFameNameMap answers whether a map was loaded; the lookup answers the FAME name or
// null. Names compare without regard to case, series names over 16 characters. The map
// holds both names upper case, in file order.
using FameNameMap = std::vector<std::pair<std::string, std::string>>;
bool LoadFameNameMap(FameNameMap& map);
FameNameMap ReadFameNameMap(const std::string& text);
const char* FameNameMapLookup(const FameNameMap& map, const char* seriesName);

class DataFAME final : public ESeriesRead {
public:
    ~DataFAME() override;
    const char* FormatName() override { return "FAME"; }
    const char* Description() override { return "FAME database"; }
    void SetSourceText(const char* text) override;
    int OpenFile() override;
    int NextSeries(SeriesReadHeader& header) override;
    int ReadSeriesHeader(SeriesReadHeader& header) override;
    int LoadSeriesData(SeriesReadHeader& header) override;
    int NextValue(std::int64_t index, ValueAccumulator& accumulator) override;
    void CloseFile() override;
    // The open of the FAME browser, on the database named by the reader's unit: through
    // the server (source text "service|host|user|password") when one is given. An error
    // is shown as an alert and the answer is 0.
    int OpenDatabase(const char* server);
    // Every value of the object of that name, a missing code read as the missing value.
    int ReadSeriesByName(const char* name, std::vector<double>& values) override;

private:
    int database_ = -1, connection_ = -1;
    std::string password_;
    bool mapped_ = false;
    FameNameMap nameMap_;
    std::string fameName_;
    int type_ = 0;
    int range_[3] = {};
    std::int64_t count_ = 0;
    std::vector<unsigned char> values_;
    std::int64_t next_ = 0;
};

class CopyFAME final : public ESeriesCopy {
public:
    ~CopyFAME() override;
    void BeginFile(ECopySource& source) override;
    void BeginSeries(CopySeriesHeader& header, CopyComments& comments) override;
    void WriteValue(CopySeriesHeader& header) override;
    void EndSeries(CopySeriesHeader& header) override;
    void EndFile() override;

private:
    int database_ = -1;
    bool noData_ = false;
    std::string name_, description_, documentation_;
    int frequency_ = 0, startYear_ = 0, startPeriod_ = 0;
    std::vector<double> values_;
};
