/*
 * Keeps the workspace's numbered series in vectors where the slot is the number, and turns
 * numbers, labels, pictures and TO lists into series pointers. A reset has to build a table before
 * CreateSeries can add to it. A released real series leaves a null slot, so later numbers stay put
 * and a lookup can yield null without an error. Number lookups copy the pointer and an outcome
 * under a shared lock and raise errors after releasing it, because the mutex is not recursive.
 * Lists have their TO runs expanded first, then go number by number through the single lookups or
 * a registered resolver.
 */
#include "core/seriestable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages_5xx.h"
#include "core/messages_15xx.h"
#include "core/state.h"
#include "core/text.h"
#include "sources/formatio/printf.h"

thread_local Entry SeriesWalkPosition = 0;
// Set from the table size when the walk starts and counted down per slot, so series created during
// a walk are not visited by it.
thread_local Entry SeriesWalkRemaining = 0;

namespace {

SeriesTables& Tables() {
    return TheWorkspace().series;
}

constexpr int kMaxResolvers = 8;
int resolverTypes[kMaxResolvers];
ObjectNumberResolver resolvers[kMaxResolvers];
int resolverCount = 0;

// The outcome of a lookup under the lock; errors are raised after the lock is released.
enum class Lookup { Found, NoTable, Negative, Beyond };

// Found can still carry null: that is how a released series' empty slot looks to the caller.
Lookup FindReal(Entry number, SERIES*& out) {
    SeriesTables& t = Tables();
    std::shared_lock lock(t.lock);
    out = nullptr;
    if (!t.realExists) return Lookup::NoTable;
    // Lent numbers count downwards, so -40001 is slot 1 of the lent list. With two loans, -40002
    // gives 2 < 2, which is false, and the number falls through to the negative check.
    if (number <= kFirstLentSeriesNumber && kFirstLentSeriesNumber - number < static_cast<Entry>(t.lent.size())) {
        out = t.lent[static_cast<std::size_t>(kFirstLentSeriesNumber - number)];
        return Lookup::Found;
    }
    if (number < 0) return Lookup::Negative;
    if (number >= static_cast<Entry>(t.reals.size())) return Lookup::Beyond;
    out = t.reals[static_cast<std::size_t>(number)];
    return Lookup::Found;
}

// Accepts null, so loops can pass empty slots directly. NthUserSeries and UserSeriesIndex both
// count with this test and agree only while they share it.
bool IsUserSeries(const SERIES* s) {
    return s && !s->freed && !s->hidden && !s->constant && s->number != kSeriesConstant;
}

SERIES* NewSeries(Entry number) {
    auto* s = new SERIES_PERM();
    s->number = number;
    char label[32];
    BufPrintf(label, sizeof label, "No Label(%ld)", static_cast<long>(number));
    s->SetNameExact(label);
    return s;
}

// Expands a list of numbers with TO markers into a temporary array; false after 508.
bool ExpandNumbers(const std::int64_t* numbers, std::int64_t count, std::int64_t*& out, std::int64_t& n) {
    out = nullptr;
    n = 0;
    // The first pass checks the markers and counts the result, so the second can fill an exactly
    // sized array. For 12 TO 15 it counts 1 + (15 - 12 - 1) + 1 = 4, later written as 12, 13, 14,
    // 15.
    std::int64_t total = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (numbers[i] != kToMarker) {
            ++total;
            continue;
        }
        // The end tests come first, so neighbours are read only when they exist. Adjacent markers
        // are refused because a marker would be taken as a bound; 1 TO 3 TO 5 passes, with 3
        // serving both runs.
        if (i == 0 || i + 1 >= count || numbers[i - 1] == kToMarker || numbers[i + 1] == kToMarker) {
            RaiseError(Msg::ToInListNotFinished);
            return false;
        }
        const std::int64_t lo = numbers[i - 1], hi = numbers[i + 1];
        // The run between the neighbours, the neighbours themselves counted on their own.
        if (hi - lo > 1) total += hi - lo - 1;
        if (hi - lo > (std::int64_t{1} << 32)) {
            RaiseError(Msg::OutOfMemory, hi - lo);
            return false;
        }
    }
    out = static_cast<std::int64_t*>(MemAllocTemp(total > 0 ? total : 1, sizeof(std::int64_t)));
    if (!out) return false;
    for (std::int64_t i = 0; i < count; ++i) {
        if (numbers[i] == kToMarker) {
            // A descending pair adds nothing between its ends: 15 TO 12 yields just 15, 12.
            for (std::int64_t v = numbers[i - 1] + 1; v < numbers[i + 1]; ++v) out[n++] = v;
        } else {
            out[n++] = numbers[i];
        }
    }
    return true;
}

}  // namespace

// The constant is pushed first, which gives it slot 0 to match its number. Old pointers are
// dropped without being deleted here. The change count is raised, not zeroed, so a stamp taken
// before the reset no longer compares equal.
void ResetSeriesTable() {
    SeriesTables& tables = Tables();
    SERIES* constant = new SERIES_PERM();
    constant->number = kSeriesConstant;
    constant->constant = true;
    constant->SetNameExact("Constant");
    std::unique_lock lock(tables.lock);
    tables.lent.clear();
    tables.reals.clear();
    tables.reals.push_back(constant);
    tables.realExists = true;
    tables.writtenEntries = 0;
    ++tables.changes;
}

void ResetComplexSeriesTable() {
    SeriesTables& tables = Tables();
    TheWorkspace().frequencyLength = 0;
    std::unique_lock lock(tables.lock);
    tables.complexes.clear();
    tables.complexes.reserve(20);
    // Fills slot 0, so the first series created gets number 1 and numbers remain vector indexes.
    tables.complexes.push_back(nullptr);
    tables.complexExists = true;
}

void DropSeriesTables() {
    SeriesTables& tables = Tables();
    std::unique_lock lock(tables.lock);
    tables.reals.clear();
    tables.complexes.clear();
    tables.realExists = tables.complexExists = false;
    tables.writtenEntries = 0;
    ++tables.changes;
}

// Reads two atomics without the lock, so the pair serves to notice differences and is not a
// consistent snapshot.
SeriesTableStamp CurrentSeriesTableStamp() {
    SeriesTables& tables = Tables();
    return {tables.changes.load(), tables.writtenEntries.load()};
}

bool SeriesTableExists() {
    SeriesTables& tables = Tables();
    std::shared_lock lock(tables.lock);
    return tables.realExists;
}

Entry SeriesTableSize() {
    SeriesTables& tables = Tables();
    std::shared_lock lock(tables.lock);
    return static_cast<Entry>(tables.reals.size());
}

SERIES* ConstantSeries() {
    SeriesTables& tables = Tables();
    std::shared_lock lock(tables.lock);
    return tables.reals.empty() ? nullptr : tables.reals[0];
}

SERIES* SeriesByNumber(Entry number) {
    SERIES* s;
    switch (FindReal(number, s)) {
    case Lookup::Found: return s;
    case Lookup::NoTable: RaiseError(Msg::NoSeriesTable); return nullptr;
    case Lookup::Negative: RaiseError(Msg::SeriesNumberNotAllowedHere, number); return nullptr;
    case Lookup::Beyond: RaiseError(Msg::SeriesNumberBeyondLastSeries, number); return nullptr;
    }
    return nullptr;
}

Entry LendSeriesNumber(SERIES* series) {
    SeriesTables& tables = Tables();
    // The search and the append share one exclusive lock, so two threads cannot enter the same
    // series twice. The first loan gives -40000, the second -40001.
    std::unique_lock lock(tables.lock);
    std::size_t slot = 0;
    while (slot < tables.lent.size() && tables.lent[slot] != series) ++slot;
    if (slot == tables.lent.size()) tables.lent.push_back(series);
    return kFirstLentSeriesNumber - static_cast<Entry>(slot);
}

void ReturnLentSeriesNumbers() {
    SeriesTables& tables = Tables();
    std::unique_lock lock(tables.lock);
    tables.lent.clear();
}

// The first number is read and the slots are filled under one exclusive lock, so the new numbers
// form an unbroken run: with 5 slots in use and a count of 3 they are 5, 6 and 7. Element types
// other than complex go to the real table.
Entry CreateSeries(std::int64_t count, int elementType) {
    SeriesTables& tables = Tables();
    if (elementType == kElementComplex) {
        std::unique_lock lock(tables.lock);
        if (!tables.complexExists) {
            // Unlocked by hand because the error is raised while the lock object is still in
            // scope.
            lock.unlock();
            RaiseError(Msg::NoComplexSeriesTable);
            return -1;
        }
        const Entry first = static_cast<Entry>(tables.complexes.size());
        for (std::int64_t i = 0; i < count; ++i) {
            auto* c = new ComplexSeries();
            c->number = first + i;
            char label[32];
            BufPrintf(label, sizeof label, "No Label(%ld)", static_cast<long>(c->number));
            c->SetNameExact(label);
            tables.complexes.push_back(c);
        }
        return first;
    }
    std::unique_lock lock(tables.lock);
    if (!tables.realExists) {
        lock.unlock();
        RaiseError(Msg::NoSeriesTable);
        return -1;
    }
    const Entry first = static_cast<Entry>(tables.reals.size());
    for (std::int64_t i = 0; i < count; ++i) {
        SERIES* s = NewSeries(first + i);
        s->elementType = elementType;
        tables.reals.push_back(s);
    }
    ++tables.changes;
    return first;
}

void SeriesTableForget(const SERIES* series) {
    SeriesTables& tables = Tables();
    std::unique_lock lock(tables.lock);
    if (!series || !tables.realExists) return;
    const Entry n = series->number;
    // The pointer comparison keeps a series with an outdated number from emptying another's slot,
    // and n > 0 protects the constant. The slot is nulled, not erased, since erasing would shift
    // the later series away from their numbers.
    if (n > 0 && n < static_cast<Entry>(tables.reals.size()) && tables.reals[static_cast<std::size_t>(n)] == series) {
        tables.reals[static_cast<std::size_t>(n)] = nullptr;
        ++tables.changes;
    }
}

// The lock is held for one step only, so callers may create or release series between steps. The
// size is read afresh each time, so a table that has shrunk ends the walk. Hidden series are
// returned too.
SERIES* NextSeriesOfWalk() {
    SeriesTables& tables = Tables();
    std::shared_lock lock(tables.lock);
    const Entry size = static_cast<Entry>(tables.reals.size());
    while (SeriesWalkRemaining > 0 && SeriesWalkPosition >= 0 && SeriesWalkPosition < size) {
        SERIES* s = tables.reals[static_cast<std::size_t>(SeriesWalkPosition)];
        ++SeriesWalkPosition;
        --SeriesWalkRemaining;
        if (s && !s->freed) return s;
    }
    SeriesWalkRemaining = 0;
    return nullptr;
}

SERIES* FirstSeriesFrom(Entry number) {
    SeriesTables& tables = Tables();
    {
        // This lock must end with its block, because SeriesTableExists takes the same mutex again.
        std::shared_lock lock(tables.lock);
        if (tables.realExists) {
            const Entry size = static_cast<Entry>(tables.reals.size());
            // A start of 0 includes the constant. With 10 slots and a start of 7, 3 remain: slots
            // 7, 8 and 9. A start past the end leaves 0, and the walk returns null at once.
            SeriesWalkPosition = number < 0 ? 0 : number;
            SeriesWalkRemaining = size > SeriesWalkPosition ? size - SeriesWalkPosition : 0;
        }
    }
    if (!SeriesTableExists()) {
        SeriesWalkRemaining = 0;
        ReportWarning(Msg::NoSeriesTable);
        return nullptr;
    }
    return NextSeriesOfWalk();
}

// The decrement runs only for user series, since && skips it for the others. With user series in
// slots 1, 2 and 4, n = 2 returns slot 4.
SERIES* NthUserSeries(Entry n) {
    SeriesTables& tables = Tables();
    std::shared_lock lock(tables.lock);
    if (n < 0) return nullptr;
    for (SERIES* s : tables.reals)
        if (IsUserSeries(s) && n-- == 0) return s;
    return nullptr;
}

// The inverse of NthUserSeries. A user series outside the table passes the first test but is not
// met in the loop, and gives -1.
Entry UserSeriesIndex(const SERIES* series) {
    SeriesTables& tables = Tables();
    std::shared_lock lock(tables.lock);
    if (!IsUserSeries(series)) return -1;
    Entry i = 0;
    for (SERIES* s : tables.reals) {
        if (s == series) return i;
        if (IsUserSeries(s)) ++i;
    }
    return -1;
}

// A null picture selects every user series. No match gives an empty buffer; null means the buffer
// could not be made.
EMemoryHandle* SeriesMatchingPicture(const char* picture) {
    SeriesTables& tables = Tables();
    EMemoryHandle* out = EMemoryHandleCreate(kPoolCurrentTemp, sizeof(std::int64_t), 100);
    if (!out) return nullptr;
    const char* pattern = picture ? picture : "*";
    std::shared_lock lock(tables.lock);
    for (SERIES* s : tables.reals) {
        if (!IsUserSeries(s)) continue;
        char label[32];
        if (PictureMatch(s->LabelText(label, sizeof label), pattern)) out->AppendValue(static_cast<std::uint64_t>(s->number));
    }
    return out;
}

// Hidden series and the constant can be found as well. Among series with equal labels the lowest
// number wins.
SERIES* FindSeriesByLabel(const char* name) {
    SeriesTables& tables = Tables();
    if (!name) return nullptr;
    char field[16];
    NameCopyPad16(field, name);
    std::shared_lock lock(tables.lock);
    for (SERIES* s : tables.reals)
        if (s && !s->freed && NameEqual16(s->NameField(), field)) return s;
    return nullptr;
}

SERIES* LookupIdentifier(const char* name) {
    if (SERIES* s = Hooks().findSeriesSymbol(name)) return s;
    if (SERIES* s = FindSeriesByLabel(name)) return s;
    const Entry number = CreateSeries(1, kElementReal);
    if (number < 0) return nullptr;
    SERIES* s = SeriesByNumber(number);
    if (!s) return nullptr;
    s->SetName(name);
    Hooks().declareSeries(name, s);
    return s;
}

std::int64_t ResolveSeriesList(std::int64_t count, const std::int64_t* numbers, SERIES**& out) {
    SeriesTables& tables = Tables();
    out = nullptr;
    if (!SeriesTableExists()) {
        RaiseError(Msg::NoSeriesTable);
        return 0;
    }
    if (count <= 0 || !numbers) {
        std::shared_lock lock(tables.lock);
        std::int64_t n = 0;
        for (SERIES* s : tables.reals) n += IsUserSeries(s) ? 1 : 0;
        out = static_cast<SERIES**>(MemAllocTemp(n > 0 ? n : 1, sizeof(SERIES*)));
        if (!out) return 0;
        n = 0;
        for (SERIES* s : tables.reals)
            if (IsUserSeries(s)) out[n++] = s;
        return n;
    }
    std::int64_t* expanded;
    std::int64_t n;
    if (!ExpandNumbers(numbers, count, expanded, n)) return 0;
    out = static_cast<SERIES**>(MemAllocTemp(n > 0 ? n : 1, sizeof(SERIES*)));
    if (!out) return 0;
    for (std::int64_t i = 0; i < n; ++i) {
        out[i] = SeriesByNumber(expanded[i]);
        // A null alone does not stop the list, since an empty slot gives one without an error; a
        // missing table does. Callers must expect null elements, which are included in the count.
        if (!out[i] && !SeriesTableExists()) return 0;
    }
    return n;
}

std::int64_t ResolveComplexSeriesList(std::int64_t count, const std::int64_t* numbers, ComplexSeries**& out) {
    SeriesTables& tables = Tables();
    out = nullptr;
    {
        std::shared_lock lock(tables.lock);
        if (tables.complexExists && (count <= 0 || !numbers)) {
            // Slot 0 is left out of the size. Freed series are skipped while filling, so the
            // returned k can be less than n.
            const std::int64_t n = static_cast<std::int64_t>(tables.complexes.size()) - 1;
            out = static_cast<ComplexSeries**>(MemAllocTemp(n > 0 ? n : 1, sizeof(ComplexSeries*)));
            std::int64_t k = 0;
            for (ComplexSeries* c : tables.complexes)
                if (c && !c->freed && out) out[k++] = c;
            return k;
        }
    }
    // -1 means no table, while 0 is a table without series. ComplexSeriesCount takes the lock
    // itself, so the block above has to end first.
    if (ComplexSeriesCount() < 0) {
        RaiseError(Msg::NoComplexSeriesTable);
        return 0;
    }
    std::int64_t* expanded;
    std::int64_t n;
    if (!ExpandNumbers(numbers, count, expanded, n)) return 0;
    out = static_cast<ComplexSeries**>(MemAllocTemp(n > 0 ? n : 1, sizeof(ComplexSeries*)));
    if (!out) return 0;
    for (std::int64_t i = 0; i < n; ++i) out[i] = ComplexSeriesByNumber(expanded[i]);
    return n;
}

// Registering a type again replaces its resolver, so each type takes only one of the eight places.
void RegisterObjectNumberResolver(int typeCode, ObjectNumberResolver resolver) {
    for (int i = 0; i < resolverCount; ++i)
        if (resolverTypes[i] == typeCode) {
            resolvers[i] = resolver;
            return;
        }
    VOSK_ASSERT(resolverCount < kMaxResolvers);
    resolverTypes[resolverCount] = typeCode;
    resolvers[resolverCount++] = resolver;
}

// A failure returns only the type code, with a count of 0 and null pointers. Unlike in
// ResolveSeriesList, a count of 0 gives an empty result here, not every user series.
ResolvedObjects ResolveObjectNumbers(int typeCode, const std::int64_t* numbers, std::int64_t count) {
    ResolvedObjects r;
    r.typeCode = typeCode;
    std::int64_t n = 0;
    if (count > 0 && numbers && !ExpandNumbers(numbers, count, r.numbers, n)) return ResolvedObjects{typeCode};
    r.count = n;
    ObjectNumberResolver resolver = nullptr;
    for (int i = 0; i < resolverCount; ++i)
        if (resolverTypes[i] == typeCode) resolver = resolvers[i];
    if (typeCode != 22 && typeCode != 23 && !resolver) return r;
    r.objects = static_cast<void**>(MemAllocTemp(n > 0 ? n : 1, sizeof(void*)));
    if (!r.objects) return ResolvedObjects{typeCode};
    for (std::int64_t i = 0; i < n; ++i) {
        if (typeCode == 22)
            r.objects[i] = SeriesByNumber(r.numbers[i]);
        else if (typeCode == 23)
            r.objects[i] = ComplexSeriesByNumber(r.numbers[i]);
        else
            r.objects[i] = resolver(r.numbers[i]);
    }
    return r;
}

ResolvedObjects ResolveObjectNumbers(int typeCode, const char* const* words, std::int64_t count) {
    // The cast picks the overload for numbers; a bare nullptr would fit both.
    if (count <= 0 || !words) return ResolveObjectNumbers(typeCode, static_cast<const std::int64_t*>(nullptr), 0);
    auto* values = static_cast<std::int64_t*>(MemAllocTemp(count, sizeof(std::int64_t)));
    if (!values) return ResolvedObjects{typeCode};
    for (std::int64_t i = 0; i < count; ++i) {
        const char* w = words[i] ? words[i] : "";
        if (StrCmpNoCase(w, "TO") == 0) {
            values[i] = kToMarker;
            continue;
        }
        char* end = nullptr;
        const long long v = std::strtoll(w, &end, 10);
        // The number must use up the whole word: a null or empty word fails on end == w, and 12x
        // stops at the x.
        if (end == w || *end != '\0') {
            RaiseError(Msg::ToInListNotFinished);
            return ResolvedObjects{typeCode};
        }
        values[i] = v;
    }
    return ResolveObjectNumbers(typeCode, values, count);
}

// Number 0 counts as Negative here, since slot 0 holds no series. The freed flag is not tested,
// whereas ResolveComplexSeriesList skips freed series when it lists them all.
ComplexSeries* ComplexSeriesByNumber(Entry number) {
    SeriesTables& tables = Tables();
    Lookup result = Lookup::Found;
    ComplexSeries* c = nullptr;
    {
        std::shared_lock lock(tables.lock);
        if (!tables.complexExists)
            result = Lookup::NoTable;
        else if (number < 1)
            result = Lookup::Negative;
        else if (number >= static_cast<Entry>(tables.complexes.size()))
            result = Lookup::Beyond;
        else
            c = tables.complexes[static_cast<std::size_t>(number)];
    }
    switch (result) {
    case Lookup::Found: return c;
    case Lookup::NoTable: RaiseError(Msg::NoComplexSeriesTable); return nullptr;
    case Lookup::Negative: RaiseError(Msg::SeriesNumberNotAllowedHere, number); return nullptr;
    case Lookup::Beyond: RaiseError(Msg::SeriesNumberBeyondLastSeries, number); return nullptr;
    }
    return nullptr;
}

// Counts slots, freed series included, so the result is also the highest number in use.
Entry ComplexSeriesCount() {
    SeriesTables& tables = Tables();
    std::shared_lock lock(tables.lock);
    return tables.complexExists ? static_cast<Entry>(tables.complexes.size()) - 1 : -1;
}
