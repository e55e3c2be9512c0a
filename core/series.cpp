/*
 * Holds values by entry number for real, complex and array-valued series. A series has a storage
 * block and, apart from it, a written range; reads go by the written range, so storage alone makes
 * nothing visible. To write, a caller prepares a range, which checks it, grows the block, widens
 * the written range and books the change in the workspace's count, and then fills the view it gets
 * back. A series with an element callback takes its values from that function instead. Complex and
 * array series follow the same checks on entries but manage their own blocks.
 */
#include "core/series.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_15xx.h"
#include "core/messages_20xx.h"
#include "core/missing.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "sources/formatio/printf.h"

// Each thread has its own current entry and guard, so setting them on one thread does not disturb
// series reads on another.
thread_local Entry CurrentEntry = 1;
thread_local std::int32_t PanelLagGuard = 0;

namespace {

// Storage for entries first..last of values of the size: refused (1501, false) beyond
// kMaxArrayBytes before anything is allocated, as an array of that size is.
bool StorageFits(const char* name, Entry first, Entry last, std::size_t valueSize) {
    // Dividing the byte limit by the value size avoids a product of count and size, which could
    // overflow.
    const Entry most = kMaxArrayBytes / static_cast<Entry>(valueSize);
    if (last - first + 1 <= most) return true;
    const std::string what = std::string("Entries of ") + (name && *name ? name : "the series");
    RaiseError(Msg::OutsideBounds, what.c_str(), last - first + 1, Entry{0}, most);
    return false;
}

void ClearPanelGuard() {
    PanelLagGuard = 0;
}

// The guard goes off whenever the interpreter is reset after an error or break.
const bool guardRegistered = [] {
    RegisterInterpreterReset(ClearPanelGuard);
    return true;
}();

const char* LabelOf(const SERIES* s) {
    return s ? s->Name() : "(none)";
}

// Both ends count: entries 3 to 7 make 5.
std::int64_t WrittenCount(const SERIES& s) {
    return s.HasWritten() ? s.writtenLast - s.writtenFirst + 1 : 0;
}

// Only series of real numbers enter the workspace's count.
void AdjustTotal(const SERIES& s, std::int64_t delta) {
    if (s.elementType == kElementReal && delta != 0) TheWorkspace().series.writtenEntries += delta;
}

// The ends of a range to make storage for: ends not given take their defaults.
bool StorageEnds(const EntryRange& range, Entry& start, Entry& end) {
    start = range.start;
    end = range.end;
    if (start == kNotGiven || end == kNotGiven) {
        EntryRange r;
        r.start = start;
        r.end = end;
        if (!ApplyRangeDefaults(r)) return false;
        start = r.start;
        end = r.end;
    }
    return true;
}

}  // namespace

SERIES::SERIES(PoolCode pool) : EObject(pool) {
    (void)guardRegistered;
}

bool SERIES::GrowStorage(Entry first, Entry last) {
    if (storage_.contains(first) && storage_.contains(last)) return true;
    const Entry newFirst = storage_.empty() ? first : std::min(first, storage_.first());
    const Entry newLast = storage_.empty() ? last : std::max(last, storage_.last());
    if (!StorageFits(Name(), newFirst, newLast, sizeof(double))) return false;
    auto* block = static_cast<double*>(Allocate(newLast - newFirst + 1, sizeof(double)));
    if (!block) return false;
    EntryArray<double> grown(block, newFirst, newLast);
    // Missing everywhere, then what the old storage held over its own entries.
    std::fill(block, block + (newLast - newFirst + 1), MissingValue);
    if (!storage_.empty())
        std::copy(storage_.at(storage_.first()), storage_.at(storage_.last()) + 1, grown.at(storage_.first()));
    // The old block goes only after its values are copied. Addresses and views taken earlier still
    // refer to it, so they must be fetched again after growth.
    FreeStorage();
    storage_ = grown;
    return true;
}

// The base class is named because the Release of SERIES retires the whole series, not just a
// block.
void SERIES::FreeStorage() {
    if (storage_.storage()) EObject::Release(storage_.storage());
    storage_ = EntryArray<double>();
}

// Looks at the entry lag places back. A constant is never missing; a lag that reaches into another
// individual of a panel always is, even if a number is stored there. A null address from the
// callback also counts as missing.
bool SERIES::IsMissingAt(Entry entry, Entry lag) const {
    if (constant || number == kSeriesConstant) return false;
    const Entry a = SubtractEntries(entry, lag);
    if (!SameIndividual(entry, a)) return true;
    const double* p;
    if (elementCallback)
        p = elementCallback(callbackArgument, a);
    else
        p = (HasWritten() && a >= writtenFirst && a <= writtenLast) ? storage_.at(a) : nullptr;
    return !p || !IsValidValue(*p);
}

void SERIES::Clear() {
    for (Entry e = storage_.first(); storage_.contains(e); ++e) storage_[e] = MissingValue;
    // The count must be lowered before the range is zeroed, because WrittenCount reads that range.
    AdjustTotal(*this, -WrittenCount(*this));
    writtenFirst = writtenLast = 0;
}

// Retires the series but does not delete the object. The freed flag makes a second call do
// nothing, so the workspace's count is lowered once.
void SERIES::Release() {
    if (freed || constant || number == kSeriesConstant) return;
    FreeStorage();
    AdjustTotal(*this, -WrittenCount(*this));
    writtenFirst = writtenLast = 0;
    freed = true;
    SeriesTableForget(this);
    Hooks().notifyWindows(516, number);
}

const char* SERIES::LabelText(char* buffer, std::size_t capacity) const {
    if (!buffer || capacity == 0) return "";
    const char* text = number == kSeriesGarchV ? "%GARCHV" : number == kSeriesMvgAvge ? "%MVGAVGE" : Name();
    BufPrintf(buffer, capacity, "%s", text);
    return buffer;
}

// Makes room only: the written range does not move, so the new entries stay unreadable until
// PrepareSeriesForWriting or another writer widens it. Each refusal raises its error before
// returning false, except where storage itself fails to grow, which GrowStorage reports or leaves
// to the allocator.
bool SeriesEnsureRange(SERIES* series, const EntryRange& range, const char* purpose) {
    if (!purpose) purpose = "Using";
    if (!series || series->freed || series->constant || series->number == kSeriesConstant) {
        RaiseError(Msg::SeriesNotDefined, LabelOf(series), purpose, range.start, range.end);
        return false;
    }
    if (AsArraySeries(series)) {
        // Its entries are arrays: there are no numbers to hold.
        char have[64];
        FormatTypeName(series->TypeCode(), have, sizeof have);
        RaiseError(Msg::WrongKindOfObject, series->Name(), WithArticle(have).c_str(), "a SERIES[REAL]");
        return false;
    }
    Entry start, end;
    if (!StorageEnds(range, start, end)) return false;
    if (start == kEmpty || end == kEmpty || end < start) {
        RaiseError(Msg::RangeFor, "Empty", series->Name());
        return false;
    }
    if (start < 1) {
        ReportRangeBeforeFirstEntry(purpose, start, end, series->Name());
        return false;
    }
    Entry unset = kNotGiven;
    // The first range to get here sets the default length, and only while none is given. The
    // exchange does the test and the store in one step, so of several threads one wins.
    TheWorkspace().defaultLength.compare_exchange_strong(unset, end);
    return series->GrowStorage(start, end);
}

// Returns an empty view on failure, which the caller must test for before writing.
EntryArray<double> PrepareSeriesForWriting(SERIES* series, const EntryRange& range) {
    if (!series) return {};
    if (!SeriesEnsureRange(series, range, "Writing")) return {};
    Entry start, end;
    // SeriesEnsureRange does not hand back the ends it settled on, so they are worked out again.
    if (!StorageEnds(range, start, end)) return {};
    const std::int64_t before = WrittenCount(*series);
    // The written range is one span, so gaps are counted too: 1..10 written and 21..30 prepared
    // give 1..30, and the count rises by 20, with entries 11..20 missing unless storage held
    // values there.
    if (series->HasWritten()) {
        series->writtenFirst = std::min(series->writtenFirst, start);
        series->writtenLast = std::max(series->writtenLast, end);
    } else {
        series->writtenFirst = start;
        series->writtenLast = end;
    }
    AdjustTotal(*series, WrittenCount(*series) - before);
    return series->Storage();
}

void SeriesDefinedRange(const SERIES* series, Entry& first, Entry& last) {
    first = last = kEmpty;
    if (!series || series->freed || !series->HasWritten()) return;
    // The callback's values are not examined, so this range may begin or end with missing ones.
    if (series->elementCallback) {
        first = series->writtenFirst;
        last = series->writtenLast;
        return;
    }
    const EntryArray<double>& data = series->Storage();
    if (data.empty()) return;
    // The scan stays within both the written range and the storage, so indexing cannot leave the
    // block.
    const Entry lo = std::max(series->writtenFirst, data.first());
    const Entry hi = std::min(series->writtenLast, data.last());
    Entry f = lo;
    while (f <= hi && !IsValidValue(data[f])) ++f;
    if (f > hi) return;
    Entry l = hi;
    while (l > f && !IsValidValue(data[l])) --l;
    first = f;
    last = l;
}

// Entries run from 1, one individual's periods after another's. With 10 periods, entries 10 and 11
// give 9/10 = 0 and 10/10 = 1, so they differ. Floor division puts entry 0 at -1, not with the
// first individual. Without a panel calendar all entries belong together.
bool SameIndividual(Entry t, Entry a) {
    if (!IsPanel(TheWorkspace().calendar)) return true;
    const std::int64_t p = PanelSize(TheWorkspace().calendar);
    return FloorDiv(ClampEntry(t) - 1, p) == FloorDiv(ClampEntry(a) - 1, p);
}

// Gives direct access to a run of values: the result is the address of the first, with the rest
// following in order. Null means that the run cannot be read as one block, as with a constant, a
// callback or a range reaching past what was written.
const double* SeriesStoredBlock(const SERIES* series, Entry first, Entry last) {
    if (!series || series->constant || series->number == kSeriesConstant || series->elementCallback ||
        series->freed || !series->HasWritten() || first > last || first < series->writtenFirst ||
        last > series->writtenLast || !series->Storage().contains(first) || !series->Storage().contains(last))
        return nullptr;
    return series->Storage().at(first);
}

// Null without an error means that the entry has no value; only a null series raises one.
double* SeriesEntryAddress(const SERIES* series, Entry entry) {
    if (!series) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    if (series->constant || series->number == kSeriesConstant) {
        thread_local double one;
        // Set again on each call, so a value stored through an earlier pointer does not change the
        // constant.
        one = 1.0;
        return &one;
    }
    // Tested before the callback, so the guard covers computed series too.
    if (PanelLagGuard && !SameIndividual(CurrentEntry, entry)) return nullptr;
    if (series->elementCallback) return series->elementCallback(series->callbackArgument, entry);
    if (series->freed || !series->HasWritten() || entry < series->writtenFirst || entry > series->writtenLast)
        return nullptr;
    return series->Storage().at(entry);
}

// Grows like GrowStorage, but new entries start at zero, not missing. The written range is left to
// the caller.
bool ComplexSeries::EnsureRange(Entry first, Entry last) {
    if (first == kEmpty || last == kEmpty || last < first) {
        RaiseError(Msg::RangeFor, "Empty", Name());
        return false;
    }
    if (first < 1) {
        ReportRangeBeforeFirstEntry("Using", first, last, Name());
        return false;
    }
    if (storage_.contains(first) && storage_.contains(last)) return true;
    const Entry newFirst = storage_.empty() ? first : std::min(first, storage_.first());
    const Entry newLast = storage_.empty() ? last : std::max(last, storage_.last());
    if (!StorageFits(Name(), newFirst, newLast, sizeof(std::complex<double>))) return false;
    auto* block = static_cast<std::complex<double>*>(
        Allocate(newLast - newFirst + 1, static_cast<std::int64_t>(sizeof(std::complex<double>))));
    if (!block) return false;
    EntryArray<std::complex<double>> grown(block, newFirst, newLast);
    for (Entry e = newFirst; e <= newLast; ++e) {
        const std::complex<double>* old = storage_.at(e);
        // The block is raw memory, so each element is constructed in place.
        new (&grown[e]) std::complex<double>(old ? *old : std::complex<double>());
    }
    // A block passed to ShowStorage belongs to its provider: its values are copied, but it is not
    // freed.
    if (storage_.storage() && ownsStorage_) EObject::Release(storage_.storage());
    storage_ = grown;
    ownsStorage_ = true;
    return true;
}

// Views a block owned by someone else, which must outlive the view. The written range is emptied,
// so the caller sets it afterwards. If EnsureRange later has to grow, the series moves to its own
// copy and writes no longer reach the shown block.
void ComplexSeries::ShowStorage(std::complex<double>* block, Entry first, Entry last) {
    if (storage_.storage() && ownsStorage_) EObject::Release(storage_.storage());
    storage_ = EntryArray<std::complex<double>>(block, first, last);
    ownsStorage_ = false;
    writtenFirst = writtenLast = 0;
}

void ComplexSeries::Clear() {
    for (Entry e = storage_.first(); storage_.contains(e); ++e) storage_[e] = std::complex<double>();
    writtenFirst = writtenLast = 0;
}

Entry SeriesNumberOf(const SERIES* series) {
    return series ? series->number : kEmpty;
}

SERIES* NewSeriesObject(PoolCode pool) {
    SERIES* s = NewInPool<SERIES, SERIES_TEMP, SERIES_PERM, SERIES_LOCKED>(pool);
    if (s) s->number = kEmpty;
    return s;
}

// Objects in a temporary level are only emptied, as their own memory goes with the level; the rest
// are deleted, and the pointer must not be used again.
void ReleaseSeriesObject(SERIES* series) {
    if (!series) return;
    series->FreeStorage();
    series->writtenFirst = series->writtenLast = 0;
    if (series->Pool() < 0) delete series;
}

// Replaces the contents, so storage covers just start..end. The first value belongs to start: with
// start 5, entry 7 takes values[2]. The old block is freed first, so values must not point into
// this series. Null values or a bad range leave the series empty.
void SetSeriesValues(SERIES* series, const double* values, Entry start, Entry end) {
    if (!series) return;
    series->FreeStorage();
    series->writtenFirst = series->writtenLast = 0;
    if (!values || end < start || start < 1) return;
    if (!series->GrowStorage(start, end)) return;
    EntryArray<double> data = series->Storage();
    for (Entry e = start; e <= end; ++e) data[e] = values[e - start];
    series->writtenFirst = start;
    series->writtenLast = end;
}

// Copying onto itself returns at once, since freeing the target would destroy the source. A source
// with no written range or no storage empties the target.
void CopySeriesValues(SERIES* target, const SERIES* source) {
    if (!target || target == source) return;
    if (!source || !source->HasWritten() || !source->HasStorage()) {
        SetSeriesValues(target, nullptr, 0, 0);
        return;
    }
    const Entry first = source->writtenFirst, last = source->writtenLast;
    target->FreeStorage();
    target->writtenFirst = target->writtenLast = 0;
    if (!target->GrowStorage(first, last)) return;
    EntryArray<double> data = target->Storage();
    for (Entry e = first; e <= last; ++e) {
        const double* v = source->Storage().at(e);
        // A written entry that the source's storage does not cover arrives as missing.
        data[e] = v ? *v : MissingValue;
    }
    target->writtenFirst = first;
    target->writtenLast = last;
}

bool IsArraySeriesType(int typeCode) {
    if (typeCode == kTypeSeriesReal) return false;  // the common case, asked per entry
    return KindOf(typeCode) == kKindSeries && IsArrayKind(KindOf(ElementOf(typeCode)));
}

ArraySeries::ArraySeries(PoolCode pool, int seriesType) : SERIES(pool) {
    SetTypeCode(seriesType);
    number = kEmpty;
    elementType = ElementOf(seriesType);
    elementSize = static_cast<int>(sizeof(MATRIX*));
}

// The slot block goes last because it holds the pointers to the arrays. Each array gives up its
// storage before the array object itself is deleted, and temporary ones are left to their level.
ArraySeries::~ArraySeries() {
    if (!slots_) return;
    for (Entry t = 0; t < made_; ++t) {
        MATRIX* m = slots_[t];
        if (!m) continue;
        MATRIX::ReleaseStorage(m);
        if (m->Pool() < 0) delete m;
    }
    EObject::Release(slots_);
}

// Reaching an entry makes its array, 0 x 0 at first. Entries passed over stay null: if entry 5 is
// the first reached, made_ becomes 5 and Find(2) returns null. The returned address points into
// the slot block, so it holds only until the block next grows.
MATRIX** ArraySeries::EntrySlot(Entry t) {
    if (t < 1) {
        ReportRangeBeforeFirstEntry("Using", t, t, Name());
        return nullptr;
    }
    if (t > kMostEntry) {
        RaiseError(Msg::EntryOfLiesBeyondEntry, t, Name(), kMostEntry);
        return nullptr;
    }
    // With room for 8, entry 9 gives room for 16, while entry 40 gives exactly 40.
    if (t > capacity_) {
        // Grown geometrically: entries are usually reached one after another.
        const Entry grown = std::min(kMostEntry, std::max<Entry>(t, capacity_ * 2));
        auto** block = static_cast<MATRIX**>(Allocate(grown, sizeof(MATRIX*)));
        if (!block) return nullptr;
        // Unused slots must be null, since null is what tells the code below to make an array.
        for (Entry k = 0; k < grown; ++k) block[k] = k < made_ ? slots_[k] : nullptr;
        if (slots_) EObject::Release(slots_);
        slots_ = block;
        capacity_ = grown;
    }
    MATRIX*& slot = slots_[t - 1];
    if (!slot) {
        slot = NewArray(elementType, Pool());
        if (!slot) return nullptr;
        DimensionArray(slot, 0, 0);
    }
    made_ = std::max(made_, t);
    return &slot;
}

// A lookup that makes nothing, unlike EntrySlot.
MATRIX* ArraySeries::Find(Entry t) const {
    return t >= 1 && t <= made_ ? slots_[t - 1] : nullptr;
}

ArraySeries* NewArraySeries(int seriesType, PoolCode pool) {
    if (!IsArraySeriesType(seriesType)) return nullptr;
    return NewInPool<ArraySeries, ArraySeries_TEMP, ArraySeries_PERM, ArraySeries_LOCKED>(pool, seriesType);
}

// The cast rests on the type code alone, so an array-series code must be set only on objects built
// as ArraySeries.
ArraySeries* AsArraySeries(SERIES* series) {
    return series && IsArraySeriesType(series->TypeCode()) ? static_cast<ArraySeries*>(series) : nullptr;
}
