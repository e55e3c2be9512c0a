// Calendars the tests build often.
#pragma once
#include <cstdint>

#include "core/calendar.h"

// A calendar of frequency periods a year starting at year:period.
inline CalendarInfo PeriodsPerYear(int frequency, int year, int period) {
    CalendarInfo c;
    c.type = kCalPeriodsPerYear;
    c.frequency = frequency;
    c.startYear = static_cast<std::int16_t>(year);
    c.startPeriod = static_cast<std::int16_t>(period);
    return c;
}
