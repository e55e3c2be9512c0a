/*
 * Works out how a file's date strings are laid out, from the range and the number of changes of
 * each numeric part, and holds small rules the import dialog applies to the result. The functions
 * keep no state and call none of one another. An empty form means that no layout could be settled.
 */
#include "windows/importguess.h"

#include <algorithm>
#include <array>

#include "formats/cells.h"
#include "formats/reader.h"

std::string GuessDateForm(const DateStatistics& s) {
    int parts = 0;
    while (parts < 3 && s.high[parts] != -1) ++parts;
    if (parts < 2) return {};
    int year = -1, day = -1;
    for (int k = 0; k < parts; ++k)
        if (s.high[k] > 31) {
            // Two parts above 31 cannot both be years, so nothing is guessed.
            if (year >= 0) return {};
            year = k;
        }
    for (int k = 0; k < parts; ++k)
        if (k != year && s.high[k] > 12) {
            if (day >= 0) return {};
            day = k;
        }
    auto span = [&](int k) { return s.high[k] - s.low[k] + 1; };
    const char separator = s.separator ? s.separator : ':';
    std::array<char, 3> letters{};
    if (parts == 2) {
        // With no part above 31, the part that changes less often is the year; on a tie it is the
        // second.
        if (year < 0) year = s.changes[0] < s.changes[1] ? 0 : 1;
        const int other = 1 - year;
        letters[year] = 'y';
        // Lows 1990 and 1 with highs 1999 and 4 give the second part a span of 4, hence "y:q".
        letters[other] = span(other) == 4 ? 'q' : span(other) == 12 ? 'm' : 'p';
        return {letters[0], separator, letters[1]};
    }
    // Three parts: the year changes least, the day most.
    std::array<int, 3> order{0, 1, 2};
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (s.changes[a] != s.changes[b]) return s.changes[a] < s.changes[b];
        return span(a) < span(b);
    });
    const int least = order[0], middle = order[1], most = order[2];
    if (year < 0) year = least;
    if (day < 0) {
        if (year == middle) day = least;
        else if (year == most) day = year == 2 ? 0 : year == 0 ? 2 : least;
        else day = most;
    }
    // Both fall on one part when a value above 12 made it the day and it also changes least.
    if (day == year) return {};
    // The positions 0, 1 and 2 add up to 3, so the remaining one is the month.
    const int month = 3 - year - day;
    letters[year] = 'y';
    letters[day] = 'd';
    letters[month] = 'm';
    return {letters[0], separator, letters[1], separator, letters[2]};
}

bool OffersCompaction(const CalendarInfo& file, const CalendarInfo& target) {
    return CompareCalendarFrequency(file, target) == 1;
}

// With 40 rows scanned, a last row of 40 gives -999 and 39 gives 38.
std::int64_t ReaderBound(std::int64_t last, std::int64_t scanned) {
    return last == scanned ? -999 : last - 1;
}

bool DateFormNeedsOption(const std::string& form) {
    const std::size_t y = form.find('y'), m = form.find('m'), d = form.find('d');
    if (y == std::string::npos) return false;
    if (y != 0) return true;
    return m != std::string::npos && d != std::string::npos && d < m;
}
