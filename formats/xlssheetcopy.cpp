/*
 * Cells pass through Take, which grows the used size, and then as record bytes through Put to the
 * unit's file. A writer such as CopyXLS puts a provisional header first, then rewinds and writes
 * it again from rows_ and columns_, so both headers must have the same length.
 */
#include "formats/xlssheetcopy.h"

#include <sys/types.h>

#include <algorithm>

#include "core/calendar.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/messages_18xx.h"
#include "core/units.h"

// Positions count from 0: row 4, column 2 makes the size at least 5 by 3. A refused cell leaves it
// unchanged.
bool SheetCopy::Take(std::int64_t row, std::int64_t column) {
    if (row < 0 || column < 0 || row >= maxRows_ || column >= maxColumns_) return false;
    rows_ = std::max(rows_, row + 1);
    columns_ = std::max(columns_, column + 1);
    return true;
}

void SheetCopy::LimitSize(std::int64_t& rows, std::int64_t& columns) const {
    // Warn before cutting, as the warning reports the count asked for.
    if (columns > maxColumns_) ReportWarning(Msg::DoNotFitInWorksheetFile, static_cast<long>(columns), "columns", static_cast<long>(maxColumns_));
    if (rows > maxRows_) ReportWarning(Msg::DoNotFitInWorksheetFile, static_cast<long>(rows), "rows", static_cast<long>(maxRows_));
    rows = std::min(rows, maxRows_);
    columns = std::min(columns, maxColumns_);
}

std::FILE* SheetCopy::File() {
    UNIT* target = unit_ ? unit_->FinalTarget() : nullptr;
    std::FILE* f = target ? target->file : nullptr;
    if (!f) RaiseErrorHere(Msg::WritingToFileFailed);
    return f;
}

void SheetCopy::RewindFile() {
    if (fseeko(File(), 0, SEEK_SET) != 0) RaiseErrorHere(Msg::WritingToFileFailed);
}

void SheetCopy::Put(const SheetBytes& bytes) {
    if (bytes.b.empty()) return;
    if (std::fwrite(bytes.b.data(), 1, bytes.b.size(), File()) != bytes.b.size()) RaiseErrorHere(Msg::WritingToFileFailed);
}

void SheetCopy::PutEnd(const SheetBytes& end) {
    Put(end);
    // fwrite may only fill the buffer, so a full disk can first show here.
    if (std::fflush(File()) != 0) RaiseErrorHere(Msg::WritingToFileFailed);
}

// On a day or week calendar (not a panel) the label is year, separator, month, separator,
// day (a year below 100 in the 1900s) and becomes the serial day counted from 1899-12-30.
void SheetCopy::WriteDateLabel(std::int64_t row, std::int64_t column, const char* label) {
    const int type = commonCalendar.type;
    long y = 0, m = 0, d = 0;
    char s1 = 0, s2 = 0;
    if ((type == kCalDaysPerWeek || type == kCalEveryNDays) && commonCalendar.panelKind == kPanelNone &&
        std::sscanf(label, "%ld%c%ld%c%ld", &y, &s1, &m, &s2, &d) == 5 && m >= 1 && m <= 12 && d >= 1 && d <= 31) {
        if (y < 100) y += 1900;
        // This base gives 1900-03-01 serial 61, allowing for the 1900-02-29 that the 1900 system
        // counts; 60:01:31 becomes 1960-01-31, serial 21946.
        WriteDateNumber(row, column, static_cast<double>(DayNumber(y, m, d) - DayNumber(1899, 12, 30)));
        return;
    }
    WriteText(row, column, label);
}

void SheetCopy::Finish() {
    // A fixed unit stays open.
    if (unit_ && !unit_->IsFixed()) unit_->Close();
}
