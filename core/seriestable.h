// The series table of the workspace, and the complex series table.
//
// Series are numbered from 1 in creation order; number 0 is the constant series
// "Constant". A released series keeps its object (marked freed) but leaves its slot, and
// slots are never reused. Structural changes and walks are guarded by a lock, which is
// never held while an error is raised.
#pragma once
#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <vector>

#include "core/series.h"
#include "sources/himemory/memhandle.h"

// The tables of one workspace (core/state.h).
struct SeriesTables {
    std::shared_mutex lock;
    bool realExists = false;
    bool complexExists = false;
    std::vector<SERIES*> reals;              // slot = series number; slot 0 the constant
    std::vector<ComplexSeries*> complexes;   // slot = number; slot 0 unused
    std::vector<SERIES*> lent;               // kFirstLentSeriesNumber - number = slot
    // The running total of the written entries of the real series.
    std::atomic<std::int64_t> writtenEntries{0};
    // Counts the table's structural changes: series numbered, released, the table reset.
    std::atomic<std::int64_t> changes{0};
};

// Re-creates the table with the constant series only (the workspace reset; the series of
// the old table were freed with the permanent memory). Also sets up the table the first time.
void ResetSeriesTable();
// Re-creates an empty complex series table (room for 20).
void ResetComplexSeriesTable();
// Removes the tables altogether (a workspace that has none; used by tests).
void DropSeriesTables();
bool SeriesTableExists();
// What a window listing the series compares to see whether its list may be out of date:
// the count of structural changes and the running total of written entries (any thread).
struct SeriesTableStamp {
    std::int64_t changes = -1;
    std::int64_t written = -1;
    bool operator==(const SeriesTableStamp&) const = default;
};
SeriesTableStamp CurrentSeriesTableStamp();

// The number of slots, the constant's included.
Entry SeriesTableSize();
SERIES* ConstantSeries();

// The series of a number; null for a freed series. Errors: 501 without a table, 503 beyond
// the table, 504 for a negative number.
SERIES* SeriesByNumber(Entry number);

// Series outside the table (a procedure's local series, reserved series such as %RESIDS)
// have no number, yet lists of series numbers (regressor cards) must name them: such a
// series is lent a number, kFirstLentSeriesNumber and below, which SeriesByNumber
// resolves until the loans are returned (when the next instruction's cards are read).
// A series already lent keeps its number.
inline constexpr Entry kFirstLentSeriesNumber = -40000;
Entry LendSeriesNumber(SERIES* series);
void ReturnLentSeriesNumbers();
// Creates count new permanent series, numbered after the last and labelled "No Label(%d)";
// complex ones (element type 3) go to the complex table. Returns the first number (-1 after
// a returned error).
Entry CreateSeries(std::int64_t count, int elementType = kElementReal);
// Empties a released series' slot (called by SERIES::Release).
void SeriesTableForget(const SERIES* series);

// Walks over the live series in number order, freed slots skipped. FirstSeriesFrom starts
// the calling thread's walk and NextSeriesOfWalk continues it; both null at the end.
// Warning 501 and null without a table.
SERIES* FirstSeriesFrom(Entry number);
SERIES* NextSeriesOfWalk();
// The walk's position (the next slot) and the slots left, kept per thread.
extern thread_local Entry SeriesWalkPosition;
extern thread_local Entry SeriesWalkRemaining;

// User series: live, not hidden, not the constant.
SERIES* NthUserSeries(Entry n);                 // from 0; null when there is none
Entry UserSeriesIndex(const SERIES* series);    // from 0; -1 when absent
// The numbers of the user series whose display names match a picture ("?" any character,
// "#" a digit, "*" any run), in a temporary buffer of 8-byte numbers.
EMemoryHandle* SeriesMatchingPicture(const char* picture);
// The live series with this label (without regard to case), or null.
SERIES* FindSeriesByLabel(const char* name);
// The series of a name: the symbol table's, else the table's series of that label, else a
// new permanent series given the name and declared.
SERIES* LookupIdentifier(const char* name);

// A value of a number list standing for TO between the numbers before and after it.
inline constexpr std::int64_t kToMarker = INT64_MIN;

// The series that a list of numbers names (a TO marker expands the run between its
// neighbours), into a temporary array; with a count of 0 or less every user series.
// Returns the count. Errors 501 (no table), 508 (unfinished TO), and those of SeriesByNumber.
std::int64_t ResolveSeriesList(std::int64_t count, const std::int64_t* numbers, SERIES**& out);
std::int64_t ResolveComplexSeriesList(std::int64_t count, const std::int64_t* numbers, ComplexSeries**& out);

// Parameter lists turned into objects of a type: 22 series, 23 complex series, others by a
// registered resolver (equations), anything else left as the numbers.
struct ResolvedObjects {
    int typeCode = 0;
    std::int64_t count = 0;
    void** objects = nullptr;         // temporary, for object types
    std::int64_t* numbers = nullptr;  // temporary, the expanded numbers
};
using ObjectNumberResolver = void* (*)(std::int64_t number);
void RegisterObjectNumberResolver(int typeCode, ObjectNumberResolver resolver);
// From numbers (kToMarker for TO), or from parsed words ("12", "TO", "15").
ResolvedObjects ResolveObjectNumbers(int typeCode, const std::int64_t* numbers, std::int64_t count);
ResolvedObjects ResolveObjectNumbers(int typeCode, const char* const* words, std::int64_t count);

// Complex series, numbered from 1. Errors: 502 without a table, 504 for a number below 1,
// 503 beyond the table.
ComplexSeries* ComplexSeriesByNumber(Entry number);
Entry ComplexSeriesCount();
// The length of the complex series (the number of frequency-domain ordinates) is the
// workspace's frequencyLength (core/state.h), set by the last FREQUENCY; 0 when none has
// been made since the workspace was reset.
