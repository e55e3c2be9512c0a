// Date axis records: the date axis (29), which also sets the entry slots, and the shading
// and grid lines drawn on those slots (44).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/dates.h"
#include "graphics/player.h"
#include "sources/category/axisscale.h"

namespace {
// Draws a date axis and the shaded bands and grid lines that line up with it. RecordDateAxis reads
// an entry range and a calendar, divides the inset width into one slot per entry and stores that
// division in DateAxisSlots, which RecordShading reads, so the axis record has to come first. It
// chooses labels by the width available, stacks their rows upwards from 0 while adding the heights
// to room, and takes the sum as bottom_. Ticks come last because they hang from bottom_. The
// limits left_ and right_ and the length halfCharHeight_ must already be set.
const char* const kMonthFull[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthShort[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthInitial[12] = {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"};

// Lengths of a month, a year and a unit in between, counted in entries. A 0 means that the
// calendar has no such unit, and labels or ticks that depend on it are left out.
struct Steps {
    std::int64_t month = 0, year = 0, intermediate = 0;
};

// The lengths are nominal and serve to judge widths; the dates themselves come from dateOf.
Steps DateAxisSteps(const CalendarInfo& c) {
    Steps s;
    const std::int64_t f = c.frequency;
    switch (c.type) {
        case kCalPeriodsPerYear:
            // 24 periods per year give 2 entries per month, 24 per year and an intermediate step
            // of 2.
            if (f > 12 && f % 12 == 0) {
                s = {f / 12, f, f / 12};
            } else if (f == 12) {
                s = {1, 12, 3};
            } else {
                s.year = f;
                // A quarter of the year if it divides evenly, else half: 52 gives 13, 6 gives 3,
                // and 4 gives 2 because quarters would be single entries.
                s.intermediate = f % 4 == 0 && f >= 5 ? f / 4 : f % 2 == 0 && f > 2 ? f / 2 : 0;
            }
            break;
        case kCalDaysPerWeek: s = {4 * f, 52 * f, f}; break;
        case kCalEveryNDays:
            // Rounded up from 28 and 365 days: f 1 gives 28, 365 and 7, while f 7 gives 4, 53 and
            // no intermediate step.
            if (f > 0) s = {27 / f + 1, 364 / f + 1, f == 1 ? 7 : 0};
            break;
        case kCalEveryNYears: s.year = 1; break;
        default: break;
    }
    if (c.panelKind == kPanelPerDay && c.entriesPerIndividual > 1) {
        s.month *= c.entriesPerIndividual;
        s.year *= c.entriesPerIndividual;
        s.intermediate *= c.entriesPerIndividual;
    }
    return s;
}

// A tick rule: kind 0 counts years, 1 periods within the year, 2 entries, -1 nothing.
struct TickSpec {
    int kind = -1;
    // Kinds 0 and 2 count from start; kind 1 ignores it and counts from period 1.
    std::int64_t start = 0, step = 1;
};

// The first divisor of m among m/4, m/5, m/2 whose three steps exceed the room.
std::int64_t SubStep(std::int64_t m, double unitWidth, double room) {
    // For m 10 the divisor 4 fails, 5 offers a step of 2, and if that is too narrow 2 offers a
    // step of 5. The result 0 means no step.
    for (int d : {4, 5, 2})
        if (m % d == 0 && 3 * (m / d) * unitWidth > room) return m / d;
    return 0;
}

std::int64_t FirstMultiple(std::int64_t from, std::int64_t step) {
    if (step <= 0) return from;
    // Division truncates towards zero: 1987 with step 5 gives 1985, which is raised to 1990, while
    // -7 gives -5, already the answer.
    std::int64_t q = from / step * step;
    if (q < from) q += step;
    return q;
}

bool Multiple(std::int64_t v, std::int64_t step) { return step > 0 && v % step == 0; }
}  // namespace

// Undated ranges are labelled with entry numbers. Dated ones can show years with month names above
// them, or, when entries are wide enough, month names with day numbers above and no years.
void GraphPlayer::RecordDateAxis() {
    ReadFont(0);
    const int kind = ReadShort();
    const std::int64_t first = ReadInt();
    const std::int64_t last = ReadInt();
    CalendarInfo c;
    c.base = ReadInt();
    c.panelKind = static_cast<std::int16_t>(ReadShort());
    c.entriesPerIndividual = ReadInt();
    c.type = static_cast<std::int16_t>(ReadShort());
    c.frequency = ReadInt();
    c.labelWidth = static_cast<std::int16_t>(ReadShort());
    c.startYear = static_cast<std::int16_t>(ReadShort());
    c.startPeriod = static_cast<std::int16_t>(ReadShort());
    c.startDay = static_cast<std::int16_t>(ReadShort());
    // Out-of-range fields are corrected before the calendar is used; a frequency of at least 1
    // also keeps the later division by it defined.
    if (c.type < kCalUndated || c.type > kCalEveryNYears) c.type = kCalUndated;
    if (c.frequency < 1) c.frequency = 1;
    if (c.type == kCalDaysPerWeek && c.frequency > 7) c.frequency = 7;
    const bool dated = IsDated(c);
    // Makes the first entry of the graph entry 1 of the calendar, which dateOf and yearSpan rely
    // on.
    if (dated) CalendarShiftStart(c, first);

    bottom_ = 0;
    top_ = 1;
    const double margin = 0.05 * (right_ - left_);
    // The slots are set before the early return below, so shading still has a division to work
    // with when no axis is drawn.
    DateAxisSlots.width = right_ - left_ - 2 * margin;
    DateAxisSlots.start = left_ + margin;
    const std::int64_t n = last - first + 1;
    // At least 1, so that an empty range does not lead to a zero count.
    DateAxisSlots.count = n > 0 ? n : 1;
    if (kind == 0 || AtEnd() || n <= 0 || n > kDateAxisMaxEntries) return;

    const double axisWidth = DateAxisSlots.width;
    const double slot = axisWidth / n;
    // Middle of slot i: with start 0.05, width 0.9 and n 9, entry 0 is centred at 0.05 + 0.9 / 18
    // = 0.1.
    auto centre = [&](std::int64_t i) { return DateAxisSlots.start + (2 * i + 1) * axisWidth / (2.0 * n); };
    const Steps steps = DateAxisSteps(c);
    const std::int64_t perDay = c.panelKind == kPanelPerDay && c.entriesPerIndividual > 1 ? c.entriesPerIndividual : 1;
    const double entryWidth = slot * perDay;
    const double monthWidth = steps.month * slot;
    const double yearWidth = steps.year * slot;
    // Dates of the entries, entry i of the graph being entry i + 1 of the re-based calendar.
    auto dateOf = [&](std::int64_t i, CalendarDate& d) {
        if (dated) {
            // Panel entries are first reduced to their place within the time dimension, since the
            // calendar date depends on that alone.
            const Entry e = IsPanel(c) || c.panelKind == kPanelPerDay ? ReducePanelEntry(i + 1, c).reduced : i + 1;
            EntryToDate(e, c, d);
        } else {
            d = CalendarDate{};
            d.year = static_cast<std::int32_t>(first + i);
        }
    };

    char buffer[64];
    // The underscores add clearance, so X is the width of a label together with its gap.
    if (dated)
        std::snprintf(buffer, sizeof buffer, "_1980");
    else
        std::snprintf(buffer, sizeof buffer, "__%ld", static_cast<long>(last));
    const GSize yearLabel = MeasureText(buffer);
    const double X = yearLabel.width, h = yearLabel.height;
    const double u = MeasureText("__").width;
    // Starts with the length of a major tick; the height of each label row is added below.
    double room = halfCharHeight_;
    const double hch = halfCharHeight_;

    // Month names (and day numbers on day-based calendars).
    const char* const* names = nullptr;
    if (monthWidth != 0) {
        for (const char* const* table : {kMonthFull, kMonthShort, kMonthInitial}) {
            double widest = 0;
            for (int p = 0; p < 12; ++p) widest = std::max(widest, MeasureText(table[p]).width);
            // The tables run from long to short names, and the first whose widest name fits a
            // month is taken for the whole axis. If none fits, names stays null and the month row
            // is dropped.
            if (widest + u <= monthWidth) {
                names = table;
                break;
            }
        }
    }
    bool dayRow = false;
    std::int64_t dayStep = 0;
    // Day numbers are considered only once full month names fit. They go on every day if there is
    // room, otherwise at the intermediate step.
    if (names == kMonthFull && IsDayBased(c)) {
        const double dw = MeasureText("_11").width;
        if (dw <= entryWidth)
            dayStep = 1;
        else if (steps.intermediate > 0 && steps.intermediate * entryWidth >= dw)
            dayStep = steps.intermediate;
        dayRow = dayStep > 0;
    }
    const bool yearRow = dated && yearWidth != 0 && !dayRow;
    double monthHeight = 0;
    if (names) {
        // Month names sit above the year row if there is one, otherwise at the bottom.
        const double base = yearRow ? h : 0;
        // Runs of entries of one month: [a, b].
        struct Run {
            std::int64_t a, b;
            std::int64_t key;
        };
        std::vector<Run> runs;
        for (std::int64_t i = 0; i < n; ++i) {
            CalendarDate d;
            dateOf(i, d);
            int month = d.period;
            // Turns a period into its month: with 24 periods per year, period 3 gives 2 * 12 / 24
            // + 1 = 2.
            if (c.type == kCalPeriodsPerYear) month = static_cast<int>((d.period - 1) * 12 / c.frequency) + 1;
            const std::int64_t key = static_cast<std::int64_t>(d.year) * 12 + month;
            if (runs.empty() || runs.back().key != key)
                runs.push_back({i, i, key});
            else
                runs.back().b = i;
        }
        int skipped = 0;
        bool started = false;
        for (const Run& r : runs) {
            // Months run from 1 to 12, so 1 is taken off before the remainder; adding 12 keeps the
            // index valid for negative years.
            const char* name = names[((r.key - 1) % 12 + 12) % 12];
            const GSize s = MeasureText(name);
            const double x = (centre(r.a) + centre(r.b)) / 2;
            const bool fits = x - s.width / 2 >= left_ && x + s.width / 2 <= right_;
            if (!fits) {
                // Up to two names may be passed over at the left edge, where a partial month can
                // be too narrow. After a name has been drawn, the first misfit ends the row.
                if (!started && skipped < 2) {
                    ++skipped;
                    continue;
                }
                break;
            }
            started = true;
            DrawText(name, 1, 3, 2, {x, base});
            monthHeight = std::max(monthHeight, s.height);
        }
        // The row keeps its height even when no name was drawn.
        if (!started) monthHeight = h;
        room += monthHeight;
    }
    if (dayRow) {
        std::int64_t start = 0;
        // Moves the first label to a fixed weekday; weekly steps then stay on it. If no entry
        // matches, labelling starts at entry 0.
        if (dayStep != 1 && (c.type == kCalDaysPerWeek || (c.type == kCalEveryNDays && c.frequency == 1))) {
            for (std::int64_t i = 0; i < n; ++i) {
                CalendarDate d;
                dateOf(i, d);
                if ((d.dayNumber + 6) % 7 == 0) {
                    start = i;
                    break;
                }
            }
        }
        const std::int64_t step = dayStep * perDay;
        double dayHeight = 0;
        for (std::int64_t i = start; i < n; i += step) {
            CalendarDate d;
            dateOf(i, d);
            std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(d.day));
            dayHeight = std::max(dayHeight, MeasureText(buffer).height);
            DrawText(buffer, 1, 3, 2, {centre(i), monthHeight});
        }
        room += dayHeight;
    }

    TickSpec major, minor;
    if (!dated) {
        AxisScale scale;
        // The number of labels that fit side by side, capped at 1000, which also covers a zero
        // label width.
        const double most = X > 0 ? std::min(1000.0, std::floor(axisWidth / X)) : 1000.0;
        // At most as many labels as fit; at least a third of that, so a long axis is not
        // left with its two ends alone.
        const int mostLabels = std::max(1, static_cast<int>(most));
        ChooseAxisScale(static_cast<double>(first), static_cast<double>(last), std::max(1, mostLabels / 3), mostLabels, scale,
                        true);
        // Entries are whole numbers, so the interval is rounded; the minimum of 1 keeps the loop
        // below advancing.
        const std::int64_t W = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(scale.Interval())));
        const std::int64_t firstLabel = static_cast<std::int64_t>(std::llround(scale.LowEnd()));
        for (std::int64_t v = firstLabel; v <= last; v += W) {
            // The scale may start below the range. Skipping those values, rather than starting at
            // first, keeps the labels on round numbers.
            if (v < first) continue;
            std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(v));
            DrawText(buffer, 1, 3, 2, {centre(v - first), 0});
        }
        room += h;
        major = {2, firstLabel, W};
        // Minor ticks may stand as close as a third of halfCharHeight_. Single entries are tried
        // first, then the scale's own subdivisions, then SubStep.
        if (3 * entryWidth > hch)
            minor = {2, firstLabel, 1};
        else if (scale.subdivisions > 2 && W % scale.subdivisions == 0 && 3 * (W / scale.subdivisions) * entryWidth > hch)
            minor = {2, firstLabel, W / scale.subdivisions};
        else if (const std::int64_t s = SubStep(W, entryWidth, hch))
            minor = {2, firstLabel, s};
    } else if (yearRow) {
        const double perYearWidth = steps.year * axisWidth;
        // k is the label width in whole years, and m rounds it up to a convenient step: k 0 to 2
        // give 1 to 3, k 3 and 4 give 5, k 5 to 9 give 10, and k 12 gives 20.
        const std::int64_t k = perYearWidth > 0 ? static_cast<std::int64_t>(X * n / perYearWidth) : 0;
        std::int64_t m = k + 1;
        if (m == 4)
            m = 5;
        else if (m > 5)
            m = 10 * (k / 10) + 10;
        if (c.type == kCalEveryNYears) m *= c.frequency;
        CalendarDate d0, d1;
        dateOf(0, d0);
        dateOf(n - 1, d1);
        auto yearSpan = [&](std::int64_t y, double& x) {
            // Clips the year to the graph in zero-based entries: if year y begins at entry 1 and
            // the next at entry 13, a is 0 and b is 11.
            const std::int64_t a = std::max<std::int64_t>(0, EntryOfYearPeriod(c, y, 1) - 1);
            const std::int64_t b = std::min<std::int64_t>(n - 1, EntryOfYearPeriod(c, y + 1, 1) - 2);
            x = (centre(a) + centre(std::max(a, b))) / 2;
        };
        auto fits = [&](std::int64_t y, GSize& s, double& x) {
            std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(y));
            s = MeasureText(buffer);
            yearSpan(y, x);
            return x - s.width / 2 >= left_ && x + s.width / 2 <= right_;
        };
        std::int64_t y = m < 5 ? d0.year : FirstMultiple(d0.year, m);
        GSize s;
        double x = 0;
        if (m < 5) {
            // Small steps may begin at any year, so the first one whose label fits is sought.
            // Steps of 5 and more stay on multiples of m.
            for (std::int64_t t = 0; t <= m && d0.year + t <= d1.year; ++t)
                if (fits(d0.year + t, s, x)) {
                    y = d0.year + t;
                    break;
                }
        }
        const std::int64_t firstYear = y;
        for (; y <= d1.year; y += m) {
            if (!fits(y, s, x)) {
                // The first year may be cut off at the left edge and is then passed over; a later
                // misfit has reached the right edge.
                if (y == firstYear) continue;
                break;
            }
            // The buffer still holds the year that fits wrote there, so nothing may overwrite it
            // in between.
            DrawText(buffer, 1, 3, 2, {x, 0});
        }
        room += h;
        major = {0, firstYear, m};
        const bool annual = steps.year == 1;
        // When years are skipped or have one entry each, minor ticks mark years; otherwise they
        // mark periods within the year.
        if (annual || m > 1) {
            std::int64_t step = 3 * yearWidth > hch ? 1 : SubStep(m, yearWidth, hch);
            if (step > 0) minor = {0, FirstMultiple(d0.year, step), step};
        } else if (IsDayBased(c)) {
            // Monthly ticks if they have room, else every third month, else none.
            if (3 * monthWidth > hch)
                minor = {1, 1, 1};
            else if (9 * monthWidth > hch)
                minor = {1, 1, 3};
        } else {
            minor = {1, 1, 1};
        }
    } else {
        if (3 * entryWidth > hch)
            minor = {2, 0, 1};
        else if (steps.intermediate > 0 && 3 * steps.intermediate * entryWidth > hch)
            minor = {2, 0, steps.intermediate};
    }
    bottom_ = room;

    // Panel data keep their labels and the bottom_ just set but get no ticks.
    if (IsPanel(c)) return;
    SelectLineStyle(0, 0, 0);
    CalendarDate prev;
    // The date before the first entry shows whether a period really starts at entry 0 or was
    // already under way.
    dateOf(-1, prev);
    for (std::int64_t i = 0; i < n; ++i) {
        CalendarDate d;
        dateOf(i, d);
        const bool newPeriod = d.period != prev.period || d.year != prev.year;
        const bool yearStart = d.period == 1 && newPeriod;
        // Undated rules count in entry numbers, dated ones in positions from 0.
        const std::int64_t index = dated ? i : first + i;
        auto hits = [&](const TickSpec& t) {
            switch (t.kind) {
                case 0: return dated && yearStart && Multiple(d.year - t.start, t.step);
                case 1: return dated && newPeriod && Multiple(d.period - 1, t.step);
                case 2: return Multiple(index - t.start, t.step);
                default: return false;
            }
        };
        const double x = centre(i);
        // A major tick replaces a minor one at the same entry and is twice as long.
        if (hits(major))
            Segment({x, bottom_}, {x, bottom_ - hch});
        else if (hits(minor))
            Segment({x, bottom_}, {x, bottom_ - hch / 2});
        prev = d;
    }
}

// Reads two lists, pairs for bands and then single entries for grid lines, each ended by a
// negative number. Styles are selected at the first item, so an empty list selects none.
void GraphPlayer::RecordShading() {
    const DateAxisSlotState& s = DateAxisSlots;
    const double unit = s.count > 0 ? s.width / s.count : 0;
    bool selected = false;
    for (;;) {
        const std::int32_t a = ReadInt();
        if (AtEnd() || a < 0) break;
        const std::int32_t b = ReadInt();
        if (AtEnd()) break;
        if (!selected) {
            SelectFillStyle(0, 0);
            selected = true;
        }
        // Bands use slot edges: with start 0.05 and unit 0.1 the pair 2 and 4 covers 0.25 to 0.45.
        DrawRectangle({a * unit + s.start, top_}, {b * unit + s.start, bottom_}, 0);
    }
    selected = false;
    for (;;) {
        const std::int32_t e = ReadInt();
        if (AtEnd() || e < 0) break;
        if (!selected) {
            SelectLineStyle(0, 0, 0);
            selected = true;
        }
        // Grid lines use slot centres, in line with the ticks: entry 2 of the same slots is at
        // 0.3.
        const double x = s.start + (2.0 * e + 1) * unit / 2;
        Segment({x, top_}, {x, bottom_});
    }
}
