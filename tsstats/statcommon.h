// Helpers the statistics instructions share: resolving an entry range the way they all do,
// and copying a series' values.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/entryrange.h"
#include "language/view.h"

struct ExpressionCode;

namespace tsstats {

// After the ends were read and trimmed to the series: the SMPL mask (from code, or the
// skip list), the defaults, then 510 for an empty range or one without a usable entry and
// 511 (start, end) for a reversed range whose ends were both given. givenStart is the start
// as written (kNotGiven when not), named by 510 when no start remains.
void ResolveStatRange(EntryRange& range, ExpressionCode* smpl, Entry givenStart, bool endGiven);

// The range of parameters first and first + 1, trimmed to each series, resolved by
// ResolveStatRange and checked "Using" for each series.
EntryRange SeriesStatRange(const InstructionView& p, int first, std::initializer_list<SERIES*> series,
                           ExpressionCode* smpl);

// The series' values over first..last in a temporary array, missing where it has none.
EntryArray<double> SeriesValues(const SERIES* series, Entry first, Entry last);

// The series' display name.
const char* SeriesLabel(const SERIES* series, char* buffer, std::size_t capacity);

}  // namespace tsstats
