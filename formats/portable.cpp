/*
 * Writes series as labelled text blocks and reads such blocks back. BeginSeries prints the header
 * and fixes the line layout that WriteValue follows through written_ and offset_. On the reading
 * side NextSeries finds a name line and calls ReadHeaderLines, which takes in the header and all
 * values of the block at once. ReadSeriesHeader, NextValue and SkipSeries then only move next_
 * through values_, so NextSeries has to come before them.
 */
#include "formats/portable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lexical.h"
#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"
#include "formats/cells.h"
#include "sources/formatio/printf.h"

// Writing.

void CopyPortable::BeginSeries(CopySeriesHeader& header, CopyComments& comments) {
    calendar_ = header.calendar;
    first_ = header.first;
    written_ = 0;
    perLine_ = 5;
    offset_ = 0;
    if (calendar_.panelKind == kPanelNone) {
        CalendarDate start;
        EntryToDate(first_, calendar_, start);
        if (calendar_.type == kCalPeriodsPerYear) {
            perLine_ = 4;
            // The slot of the first period in a line of four: a series starting in quarter 3 gets
            // offset 2, and so does one starting in July, since 6 % 4 = 2. Adding 4 keeps the
            // result from being negative.
            offset_ = static_cast<int>(((start.period - 1) % 4 + 4) % 4);
        } else if (calendar_.type == kCalDaysPerWeek && calendar_.frequency > 1) {
            // The slot within a line of five, so that the day DayOfWeek numbers 1 opens each line;
            // day 3 gives offset 2.
            offset_ = ((DayOfWeek(start.year, start.period, start.day) - 1) % 5 + 5) % 5;
        }
    }
    char frequency[80], from[kDateLabelBytes], to[kDateLabelBytes], line[400];
    UnitPrintf(unit_, "\n\n\n %s\n", header.name);
    BufPrintf(line, sizeof line, "%s Data From %s To %s", DescribeFrequency(calendar_, frequency, sizeof frequency),
              FormatEntryDate(header.first, calendar_, from, 1), FormatEntryDate(header.last, calendar_, to, 1));
    UnitPrintf(unit_, " %s\n", line);
    // At most two comments are written, the same number that ReadHeaderLines keeps.
    for (int k = 0; k < comments.count && k < 2; ++k) UnitPrintf(unit_, " %s\n", comments.lines[k]);
    // No line end follows, because WriteValue begins each line with its own.
    UnitPrintf(unit_, "\n%s", std::string(79, '=').c_str());
}

void CopyPortable::WriteValue(CopySeriesHeader& header) {
    const bool firstLine = written_ == 0 && offset_ != 0;
    // With offset 2 and four per line, the first line takes two values, and the third opens a new
    // one as (2 + 2) % 4 = 0. The separate test for the first value is needed because (2 + 0) % 4
    // is not 0.
    if (firstLine || (offset_ + written_) % perLine_ == 0) {
        char label[kDateLabelBytes];
        // The first label names the line's first slot, not the first value: a quarterly series
        // from 1990 quarter 3 is labelled with quarter 1.
        const Entry e = written_ == 0 ? first_ - offset_ : first_ + written_;
        UnitPrintf(unit_, "\n%10.10s", FormatEntryDate(e, calendar_, label, 1));
        if (written_ == 0)
            for (int k = 0; k < offset_; ++k) UnitPrintf(unit_, "%*T", perLine_ == 4 ? 16 : 13);
    }
    // The widths, 16 and 13 with the blank, must match the skips above, or the first line would no
    // longer stand under the others.
    UnitPrintf(unit_, perLine_ == 4 ? " %15.8lf" : " %12.5lf", header.value);
    ++written_;
}

void CopyPortable::EndSeries(CopySeriesHeader&) {
    UnitPrintf(unit_, "\n");
}

// Reading.

namespace {

struct FrequencyWord {
    const char* word;     // exact word, or a pattern with one %ld
    char letter;          // matched by its first letter when no word matches; 0 never
    int type;
    int frequency;        // -1: the number of the pattern
};
constexpr FrequencyWord kFrequencyWords[] = {
    {"Undated", 'U', kCalUndated, 0},        {"Annual", 'A', kCalPeriodsPerYear, 1},
    {"Semi-Annual", 'S', kCalPeriodsPerYear, 2}, {"Quarterly", 'Q', kCalPeriodsPerYear, 4},
    {"Monthly", 'M', kCalPeriodsPerYear, 12}, {"%ld/Year", 0, kCalPeriodsPerYear, -1},
    {"Daily(%ld)", 'D', kCalDaysPerWeek, -1}, {"Daily(7)", '7', kCalEveryNDays, 1},
    {"Weekly", 'W', kCalEveryNDays, 7},      {"BiWeekly", 0, kCalEveryNDays, 14},
    {"%ld-Day", 0, kCalEveryNDays, -1},      {"%ld-Year", 0, kCalEveryNYears, -1},
    {"Irregular", 0, kCalIrregular, 0},
};

// The row a frequency word names and its number; null when none does.
const FrequencyWord* MatchFrequency(const char* word, long& number) {
    for (const FrequencyWord& row : kFrequencyWords) {
        const char* percent = std::strstr(row.word, "%ld");
        if (!percent) {
            // Here the word must match exactly, including its case; the looser match by first
            // letter comes only after the whole table has failed.
            if (std::strcmp(word, row.word) == 0 && row.frequency >= 0) {
                number = row.frequency;
                return &row;
            }
            continue;
        }
        // A pattern: the text before the number, digits, the text after it.
        const std::size_t before = static_cast<std::size_t>(percent - row.word);
        if (std::strncmp(word, row.word, before) != 0) continue;
        char* end = nullptr;
        const long n = std::strtol(word + before, &end, 10);
        // The text after the number decides between patterns that begin with it: "10-Day" fails at
        // "/Year" and matches in its own row with n = 10. Numbers below 1 are refused.
        if (end == word + before || std::strcmp(end, percent + 3) != 0 || n < 1) continue;
        number = n;
        return &row;
    }
    for (const FrequencyWord& row : kFrequencyWords) {
        if (row.letter == 0 || lexical::ToUpper(static_cast<unsigned char>(word[0])) != row.letter) continue;
        // A pattern matched only by its letter has no number to offer, so a plain "Daily" gets 5.
        number = row.frequency >= 0 ? row.frequency : 5;
        return &row;
    }
    return nullptr;
}

}  // namespace

void DataPortable::SetUnit(UNIT* unit) {
    EBaseRead::SetUnit(unit);
    text_.SetUnit(unit);
}

int DataPortable::OpenFile() {
    dateFormat = DateFormat();
    return 1;
}

// Stops behind the last digit group of the label without taking the character after it. With two
// groups, "1990:01  5.1" is read up to the blank after 01, so that 5.1 is left as the first value.
// A line end is not consumed.
void DataPortable::SkipDateLabel() {
    int groups = 0;
    bool inDigits = false;
    for (;;) {
        const int c = text_.PeekChar();
        if (c < 0 || c == '\n') return;
        const bool digit = lexical::IsDigit(c);
        if (digit && !inDigits) ++groups;
        if (!digit && inDigits && groups >= dateGroups_) return;
        inDigits = digit;
        text_.GetChar();
    }
}

int DataPortable::NextSeries(SeriesReadHeader& header) {
    for (;;) {
        if (!NextLineWithField(text_)) return 0;
        const char* field = CellTextBuffer();
        // A name begins with a letter; lines whose first field begins otherwise are passed over
        // until one is found.
        if (lexical::IsLetter(static_cast<unsigned char>(field[0]))) break;
        SkipRestOfLine(text_);
    }
    char name[17] = {};
    // Copied now, because the reads in ReadHeaderLines overwrite the cell text. The 17th byte
    // stays zero and ends a name of 16 characters.
    std::strncpy(name, CellTextBuffer(), 16);
    for (char& c : name) c = lexical::UpperChar(c);
    std::snprintf(header.name, sizeof header.name, "%s", name);
    fileDates = 0;
    SkipRestOfLine(text_);
    ReadHeaderLines(header);
    // The name is what the target is asked about.
    std::snprintf(CellTextBuffer(), kCellTextSize, "%s", name);
    return 1;
}

// Reads on to the end of the block, values included, so the text is left where the search for the
// next name can start.
void DataPortable::ReadHeaderLines(SeriesReadHeader& header) {
    if (!NextLineWithField(text_)) RaiseErrorHere(Msg::SeriesHeaderNamesNoFrequency, "");
    // Kept as a copy for the error messages, since the next field read replaces the cell text.
    const std::string word = CellTextBuffer();
    long number = 0;
    const FrequencyWord* row = MatchFrequency(word.c_str(), number);
    if (!row) {
        if (unit_) unit_->Close();
        RaiseErrorHere(Msg::SeriesHeaderNamesNoFrequency, word.c_str());
    }
    // "Data From <first>": the date after two words.
    for (int k = 0; k < 2; ++k) ReadDelimitedField(text_);
    ReadDelimitedField(text_);
    const std::string from = CellTextBuffer();
    CalendarInfo c = DefaultCalendar();
    c.type = static_cast<std::int16_t>(row->type);
    // Type and frequency must be set before ParseDateText, which is given this calendar to read
    // the date with.
    c.frequency = static_cast<std::int32_t>(row->type == kCalUndated || row->type == kCalIrregular ? 1 : number);
    CalendarDate start;
    if (ParseDateText(from.c_str(), c, start) < 0) RaiseErrorHere(Msg::SeriesHeaderNamesNoFrequency, word.c_str());
    // The first date must be one of its calendar: a year the calendar can hold, a period of
    // the year, a day of the month. Anything else would put the values at some other date.
    const auto line = static_cast<long>(text_.LineNumber() + 1);
    if (c.type == kCalPeriodsPerYear || c.type == kCalEveryNYears || c.type == kCalDaysPerWeek || c.type == kCalEveryNDays) {
        CheckFileYear(start, from.c_str(), line);
        const bool daily = c.type == kCalDaysPerWeek || c.type == kCalEveryNDays;
        const std::int64_t periods = daily ? 12 : c.frequency;
        // A quarterly file that starts at period 5 is refused here, as is a period of 0.
        if (c.type == kCalPeriodsPerYear && (start.period < 1 || start.period > periods)) RaiseErrorHere(Msg::NotDateAtLine, from.c_str(), line);
        if (daily && (start.period < 1 || start.period > 12 || start.day < 1 ||
                      start.day > DaysInMonth(start.year, start.period)))
            RaiseErrorHere(Msg::NotDateAtLine, from.c_str(), line);
    }
    if (c.type == kCalPeriodsPerYear || c.type == kCalEveryNYears) {
        // The year has been through CheckFileYear before it is narrowed to 16 bits.
        c.startYear = static_cast<std::int16_t>(start.year);
        c.startPeriod = static_cast<std::int16_t>(c.type == kCalEveryNYears ? 1 : start.period);
    } else if (c.type == kCalDaysPerWeek || c.type == kCalEveryNDays) {
        c.startYear = static_cast<std::int16_t>(start.year);
        c.startPeriod = static_cast<std::int16_t>(start.period);
        c.startDay = static_cast<std::int16_t>(start.day);
        c.base = static_cast<std::int32_t>(DayNumber(start.year, start.period, start.day));
    }
    // The digit groups SkipDateLabel has to pass: year and period make 2, year, month and day make
    // 3, a plain entry number 1.
    dateGroups_ = c.type == kCalPeriodsPerYear || c.type == kCalEveryNYears ? 2
                  : c.type == kCalDaysPerWeek || c.type == kCalEveryNDays ? 3
                                                                          : 1;
    fileCalendar = c;
    header.calendar = c;
    SkipRestOfLine(text_);
    // Comment lines up to the separator (or an empty line).
    header.commentCount = 0;
    for (;;) {
        if (text_.AtEnd()) break;
        if (text_.PeekChar() == '\n') {
            text_.GetChar();
            // An empty line: the separator follows.
            while (!text_.AtEnd() && text_.PeekChar() != '=') SkipRestOfLine(text_);
            break;
        }
        if (!ReadTextLine(text_)) break;
        std::string line = CellTextBuffer();
        // Ten "=" are enough to know the separator. On this path the line is already consumed,
        // whereas the path through an empty line stops in front of it, hence the check after the
        // loop.
        if (line.compare(0, 10, std::string(10, '=')) == 0) break;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || static_cast<unsigned char>(line.back()) == 0xA0 ||
                                 static_cast<unsigned char>(line.back()) == 0xFE))
            line.pop_back();
        const std::size_t lead = line.find_first_not_of(' ');
        // Takes off just one leading blank, the one BeginSeries puts before each comment, so "
        // note" keeps its own blank as " note".
        line = lead == std::string::npos ? std::string() : line.substr(lead == 0 ? 0 : 1);
        // Further comment lines are read but dropped.
        if (header.commentCount < 2) {
            std::snprintf(header.comments[header.commentCount], sizeof header.comments[0], "%.80s", line.c_str());
            ++header.commentCount;
        }
    }
    // The separator line.
    if (!text_.AtEnd() && text_.PeekChar() == '=') SkipRestOfLine(text_);
    // The values: lines led by a date label, up to a line without values.
    values_.clear();
    next_ = 0;
    while (!text_.AtEnd()) {
        SkipDateLabel();
        int taken = 0;
        while (ReadDelimitedField(text_)) {
            const char* token = CellTextBuffer();
            if (!*token) continue;
            char* end = nullptr;
            const double v = std::strtod(token, &end);
            // The whole field must be a number. "12x" or a value that IsValidValue refuses becomes
            // missing instead of being skipped, so later values keep their dates.
            values_.push_back(end != token && *end == '\0' && IsValidValue(v) ? v : MissingValue);
            ++taken;
        }
        SkipRestOfLine(text_);
        // The line that ends the block has already been consumed at this point.
        if (taken == 0) break;
    }
    header.valueCount = static_cast<std::int64_t>(values_.size());
    valueCount = header.valueCount;
}

int DataPortable::ReadSeriesHeader(SeriesReadHeader&) {
    // The header and values were loaded by NextSeries, so only the position is set back to the
    // first value.
    next_ = 0;
    return 1;
}

void DataPortable::SkipSeries() {
    next_ = values_.size();
}

int DataPortable::NextValue(std::int64_t, ValueAccumulator&) {
    // Returning 0 is the end of the series, reached after the last value or at once after
    // SkipSeries.
    if (next_ >= values_.size()) return 0;
    currentNumber = values_[next_++];
    return 1;
}
