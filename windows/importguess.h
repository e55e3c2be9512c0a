// The parts of the import dialog that decide from a file's scan: the guessed form of its
// date strings, whether compaction is offered, the bounds the reader keeps.
#pragma once
#include <cstdint>
#include <string>

#include "core/calendar.h"

struct DateStatistics;

// The date form of a scan's date strings ("y:q", "q/y", "m/d/y", "d.m.y"); empty when
// no date column was found or the components cannot be told apart (two above 31, or two
// besides the year above 12).
std::string GuessDateForm(const DateStatistics& statistics);
// Compaction is offered exactly when the file's frequency is higher than the target's.
bool OffersCompaction(const CalendarInfo& file, const CalendarInfo& target);
// A 1-based last row or column as the reader keeps it: 0-based, or unbounded (-999) when
// it is the number scanned.
std::int64_t ReaderBound(std::int64_t last, std::int64_t scanned);
// Whether a date form must be given to the reader: the year not first, or a day before
// the month. Forms in the default order are read without one.
bool DateFormNeedsOption(const std::string& form);
