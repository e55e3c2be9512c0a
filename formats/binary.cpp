/*
 * Reads and writes bare 8-byte values, with no header or separators between them. The reader
 * therefore fixes the table's shape in OpenFile, from the request alone, and NextItem counts
 * columns against it to report row ends that the file itself does not mark. The writer ignores row
 * and column, so its output order is simply the order of the calls.
 */
#include "formats/binary.h"

#include <cstdio>

#include "core/errors.h"
#include "core/messages_4xx.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"

int DataBinary::OpenFile() {
    labels = 0;
    fileDates = 0;
    topRow = firstDataRow = 0;
    row_ = column_ = 0;
    const Entry entries = target ? target->EntryCount() : -1;
    const std::int64_t series = target ? target->RequestedCount() : -1;
    // Without a list of series and a closed range the values have no shape.
    if (entries <= 0 || series <= 0) RaiseErrorHere(Msg::RequiresParameter, "DATA(FORMAT=BINARY)", "series list and a range with an end");
    // With organization 0, 100 entries of 3 series make 100 rows of 3 columns; otherwise 3 rows of
    // 100.
    rows = organization == 0 ? entries : series;
    columns = organization == 0 ? series : entries;
    return 1;
}

int DataBinary::NextItem(std::int64_t& row, std::int64_t& column) {
    // A row ends after its last column.
    if (column_ == columns) {
        // The row end takes no bytes from the file and is reported before the end of file, so the
        // last row is closed too.
        ++row_;
        column_ = 0;
        if (unit_) ++unit_->linesRead;
        return kCellEndOfRow;
    }
    if (row_ >= rows || !unit_ || !unit_->read) return kCellEndOfFile;
    double x = 0;
    // A partial value at the end of the file counts as the end.
    if (unit_->read(*unit_, &x, sizeof x) != 1) return kCellEndOfFile;
    currentNumber = IsValidValue(x) ? x : MissingValue;
    row = row_;
    column = column_++;
    return kCellReal;
}

namespace {
void PutDouble(UNIT* unit, const void* bytes) {
    UNIT* target = unit ? unit->FinalTarget() : nullptr;
    std::FILE* f = target ? target->file : nullptr;
    if (!f || std::fwrite(bytes, 8, 1, f) != 1) RaiseErrorHere(Msg::WritingToFileFailed);
}
}  // namespace

void CopyBinary::WriteReal(std::int64_t, std::int64_t, double value, int) {
    PutDouble(unit_, &value);
}

void CopyBinary::WriteInteger(std::int64_t, std::int64_t, std::int64_t value) {
    PutDouble(unit_, &value);
}

// A missing value still takes its eight bytes; leaving it out would shift every later value by one
// place.
void CopyBinary::WriteMissing(std::int64_t row, std::int64_t column) {
    WriteReal(row, column, MissingValue, 0);
}

void CopyBinary::Finish() {
    if (unit_ && !unit_->IsFixed()) unit_->Close();
}
