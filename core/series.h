// Series: values indexed by entry, with their storage rules.
#pragma once
#include <atomic>
#include <complex>
#include <cstddef>
#include <cstdint>

#include "core/entryarray.h"
#include "core/objects.h"
#include "core/typeinfo.h"

struct EntryRange;

// Special series numbers: the constant series (1 everywhere, never missing, no data), the
// moving-average work series of an equation, and the GARCH variance series.
inline constexpr Entry kSeriesConstant = 0;
inline constexpr Entry kSeriesMvgAvge = -32762;
inline constexpr Entry kSeriesGarchV = -32760;
// Element types of series (the codes of REAL and COMPLEX).
inline constexpr int kElementReal = 2;
inline constexpr int kElementComplex = 3;

// The entry at which per-entry evaluation runs. Set by the evaluating instructions on the
// interpreter thread; each thread has its own.
extern thread_local Entry CurrentEntry;
// While set on a panel workspace, SeriesEntryAddress gives no value for an entry outside
// the individual of CurrentEntry. Cleared by the interpreter's reset after an error or
// break. (Also known as the panel entry guard.)
extern thread_local std::int32_t PanelLagGuard;

// The running total of the written entries of the workspace's real series is
// TheWorkspace().series.writtenEntries (core/state.h).

// The record of an encoded series (owned by the instruction that encodes series).
struct SeriesEncoding;
// Supplies the address of a series' value at an entry (null when there is none).
using SeriesElementFn = double* (*)(void* argument, Entry entry);

class SERIES : public EObject {
public:
    explicit SERIES(PoolCode pool);

    Entry number = 0;
    int elementType = kElementReal;
    int elementSize = 8;
    bool constant = false;
    bool freed = false;
    bool hidden = false;  // a hidden work series
    // First and last entry ever written; both 0 when nothing was written.
    Entry writtenFirst = 0;
    Entry writtenLast = 0;
    SeriesEncoding* encoding = nullptr;
    SeriesElementFn elementCallback = nullptr;
    void* callbackArgument = nullptr;
    // The equation that determines the series in the current forecast run (-1 none).
    std::int32_t equationIndex = -1;

    // The stored values (empty when the series holds no storage).
    const EntryArray<double>& Storage() const { return storage_; }
    bool HasStorage() const { return !storage_.empty(); }
    bool HasWritten() const { return writtenFirst != 0 || writtenLast != 0; }

    // True when the series has no usable value at entry - lag: outside its data, in another
    // individual of a panel, or missing. The constant series is never missing.
    bool IsMissingAt(Entry entry, Entry lag) const;
    // Every stored entry missing, the written range emptied.
    void Clear();
    // Frees the storage, marks the series freed, empties its slot in the series table and
    // tells the open windows.
    void Release();
    using EObject::Release;
    // The display name: "%GARCHV" and "%MVGAVGE" for those work series, else the label.
    const char* LabelText(char* buffer, std::size_t capacity) const;

    // Makes the storage cover first..last (new entries missing); false after a returned error
    // (1501 for storage of more than kMaxArrayBytes, refused before allocating).
    bool GrowStorage(Entry first, Entry last);
    void FreeStorage();

private:
    EntryArray<double> storage_;
};

VOSK_POOL_VARIANTS(SERIES);

class MATRIX;

// A series whose entries are arrays (SERIES[SYMMETRIC], SERIES[VECTOR], ...): each entry
// from 1 holds an array of the element type, made empty when the entry is first reached.
// It has no numeric values of its own: as a real series it is one without data, and
// writing numbers into it is refused. Its element type is SERIES::elementType.
class ArraySeries : public SERIES {
public:
    // seriesType: the series type code, kind series with an array element type.
    ArraySeries(PoolCode pool, int seriesType);
    ~ArraySeries() override;
    // The last entry a series of arrays can hold: its entries are kept in one block.
    static constexpr Entry kMostEntry = 10000000;
    // The place of entry t's array, which is made (empty) when the series has none there
    // yet. Error 505 (and null) for an entry before 1, 2050 for one beyond kMostEntry.
    MATRIX** EntrySlot(Entry t);
    // Entry t's array when it has been made, else null.
    MATRIX* Find(Entry t) const;
    // The last entry that has an array (0 when none).
    Entry LastEntry() const { return made_; }

private:
    MATRIX** slots_ = nullptr;  // entries 1 .. capacity_
    Entry capacity_ = 0;
    Entry made_ = 0;
};

VOSK_POOL_VARIANTS(ArraySeries);

// True for the type code of a series whose elements are arrays.
bool IsArraySeriesType(int typeCode);
// A new series of arrays of the type (IsArraySeriesType) in the pool.
ArraySeries* NewArraySeries(int seriesType, PoolCode pool);
// The series as a series of arrays, or null when it is another series.
ArraySeries* AsArraySeries(SERIES* series);

// Series outside the series table (elements of arrays of series, the own series of
// equations and formulas). They have no number (kEmpty) and do not count towards the
// workspace's written entries.
// The series' number (kSeriesConstant for the constant series); kEmpty for a null series.
Entry SeriesNumberOf(const SERIES* series);
// A new empty real series in the pool; null after a returned error.
SERIES* NewSeriesObject(PoolCode pool);
// Frees a series made by NewSeriesObject: its storage, and the object when permanent.
void ReleaseSeriesObject(SERIES* series);
// Replaces the contents by values[0 .. end - start] at entries start .. end; with null
// values the series becomes empty.
void SetSeriesValues(SERIES* series, const double* values, Entry start, Entry end);
// Empties the target and copies the source's written values into it.
void CopySeriesValues(SERIES* target, const SERIES* source);

// Makes the series' storage cover the range, new entries missing. Errors: 506 for a null,
// freed or constant series (label, purpose, start, end); 514 for an empty range ("Empty",
// label); 505 for a start before entry 1 (purpose, start, end, label). While no default
// length is set, the range's end becomes it. False when an error returned.
bool SeriesEnsureRange(SERIES* series, const EntryRange& range, const char* purpose);
// SeriesEnsureRange with "Writing", then widens the written range to include the range
// (keeping the workspace total of written entries) and returns the values by entry. Empty
// for a null series or after an error that returned.
EntryArray<double> PrepareSeriesForWriting(SERIES* series, const EntryRange& range);
// The first and last entries whose values are valid; kEmpty in both when there is none.
void SeriesDefinedRange(const SERIES* series, Entry& first, Entry& last);
// The address of an entry's value, or null where the series holds none (outside what was
// written); null also, while PanelLagGuard is set on a panel workspace, for an entry outside
// the individual of CurrentEntry. The constant series gives the address of a 1. Error 615
// for a null series.
double* SeriesEntryAddress(const SERIES* series, Entry entry);
// The storage of entries first..last when the series holds them all in its own storage
// (written, not computed by a callback), so that they can be read as one block; else null.
const double* SeriesStoredBlock(const SERIES* series, Entry first, Entry last);
// True when entry a may be read while evaluating entry t on the workspace calendar: always,
// unless the calendar is a panel and a lies in another individual than t.
bool SameIndividual(Entry t, Entry a);

// Complex series: (real, imaginary) pairs by entry, numbered from 1 in their own table.
class ComplexSeries : public EObject, public EPermObject {
public:
    ComplexSeries() : EObject(kPool) {}
    Entry number = 0;
    bool freed = false;
    Entry writtenFirst = 0;
    Entry writtenLast = 0;
    const EntryArray<std::complex<double>>& Storage() const { return storage_; }
    // Makes the storage cover first..last, new entries (0, 0). False after a returned error.
    bool EnsureRange(Entry first, Entry last);
    // Every stored entry (0, 0), the written range emptied.
    void Clear();
    // Makes entries first..last the caller's block, which the series shows without owning
    // it (the shared block of the complex series set, also seen as an array); a null block
    // leaves the series without storage. Growing past the block moves the series to storage
    // of its own.
    void ShowStorage(std::complex<double>* block, Entry first, Entry last);

private:
    EntryArray<std::complex<double>> storage_;
    bool ownsStorage_ = true;
};
