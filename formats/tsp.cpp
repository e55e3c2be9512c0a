/*
 * Exports series as databank text files, one file for each. BeginSeries opens the file and writes
 * the comments and period lines, WriteValue adds a line for a value, and EndSeries closes the
 * file; the three share file_ and must run in that order. When an error breaks the sequence, file_
 * stays set and the destructor discards the unfinished file.
 */
#include "formats/tsp.h"

#include <cstring>
#include <string>

#include "core/dates.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/messages_18xx.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/text.h"
#include "sources/formatio/printf.h"

std::string DatabankFileName(const char* seriesName) {
    char name[17] = {};
    std::strncpy(name, seriesName ? seriesName : "", 16);
    std::size_t n = std::strlen(name);
    while (n > 0 && name[n - 1] == ' ') name[--n] = '\0';
    // Names come from files and data windows as well as from the program: none of them may
    // lead the file out of the data folder.
    char checked[17];
    std::strcpy(checked, name);
    // The check works on a copy, so the file name and the message use the name as it was cut and
    // trimmed: "GDP" with trailing blanks gives GDP.DB.
    const bool outside = std::strpbrk(name, "/\\:") != nullptr || std::strstr(name, "..") != nullptr;
    if (outside || !ValidateSeriesName(checked)) RaiseErrorHere(Msg::CannotNameDatabankFile, name);
    return std::string(name) + ".DB";
}

CopyTSP::~CopyTSP() {
    // A series left half-written (an error or a break) leaves its old file.
    if (file_) DiscardFile(file_);
}

void CopyTSP::Put(const char* text) {
    if (!file_ || std::fputs(text, file_) < 0) RaiseErrorHere(Msg::WritingToFileFailed);
}

void CopyTSP::BeginSeries(CopySeriesHeader& header, CopyComments& comments) {
    const std::string path = DatabankFileName(header.name);
    file_ = OpenFileMode(path.c_str(), kFileWrite, kFormatTsp);
    if (!file_) RaiseErrorHere(Msg::FileCannotBeOpenedBecause, path.c_str(), LastFileErrorText());
    char line[512];
    for (int i = 0; i < comments.count && i < 2; ++i) {
        BufPrintf(line, sizeof line, "c%s\n", comments.lines[i]);
        Put(line);
    }
    const CalendarInfo& c = header.calendar;
    if (c.type == kCalPeriodsPerYear && c.panelKind == kPanelNone) {
        CalendarDate first, last;
        EntryToDate(header.first, c, first);
        EntryToDate(header.last, c, last);
        // Quarterly data from 1990 to 1995 gives -4 and then 1990.1 1995.4; yearly data gives -1
        // and the years alone. Above nine periods the period has two digits, since 1990.1 and
        // 1990.10 would be the same decimal number.
        BufPrintf(line, sizeof line, "%ld\n", static_cast<long>(-c.frequency));
        Put(line);
        if (c.frequency == 1)
            BufPrintf(line, sizeof line, "%ld %ld\n", static_cast<long>(first.year), static_cast<long>(last.year));
        else
            BufPrintf(line, sizeof line, c.frequency > 9 ? "%ld.%02ld %ld.%02ld\n" : "%ld.%ld %ld.%ld\n",
                      static_cast<long>(first.year), static_cast<long>(first.period), static_cast<long>(last.year),
                      static_cast<long>(last.period));
        Put(line);
    } else {
        // Any other calendar is reduced to a count of values: entries 3 to 12 give 10.
        BufPrintf(line, sizeof line, " 1\n%ld\n", static_cast<long>(header.last - header.first + 1));
        Put(line);
    }
}

void CopyTSP::WriteValue(CopySeriesHeader& header) {
    if (!IsValidValue(header.value)) return Put(" 1.e+39\n");
    char number[64];
    FormatReal(number, sizeof number, header.value);
    char line[400];
    BufPrintf(line, sizeof line, " %s\n", number);
    Put(line);
}

void CopyTSP::EndSeries(CopySeriesHeader&) {
    if (!file_) return;
    const bool written = CloseFile(file_);
    // Cleared before the error is raised, so the destructor does not discard a stream that is
    // already closed.
    file_ = nullptr;
    if (!written) RaiseErrorHere(Msg::WritingToFileFailed);
}
