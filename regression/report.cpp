/*
 * Keeps a report table as byte records in one growing store, found through a grid of offsets
 * addressed by row slot and column slot. Logical rows and columns reach their slots through two
 * maps, so sorting rows permutes the row map and leaves the records where they are. Cell values
 * are written through PutCell, which grows the table first, then overwrites the old record or
 * marks it dead and appends a new one. Column attributes and number pictures have stores of their
 * own, and a cell names its picture by offset. Growth may move a store, so a pointer into it,
 * including the text GetCell returns, must be fetched again after a write, while offsets stay
 * valid until Clear or CopyFrom.
 */
#include "regression/report.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/missing.h"
#include "sources/category/numformat.h"

namespace {

constexpr std::int64_t kCellStoreStep = 100000;
constexpr std::int64_t kAttributeStep = 2048;
constexpr std::int64_t kGridStep = 5000;
constexpr std::int64_t kColumnMapStep = 50;
constexpr std::int64_t kRowMapStep = 100;
constexpr std::int64_t kTextPoolStep = 300;

// The lengths PutCell puts into a header: 48 for a bare header, 8 more for a number, and for text
// 48 plus the characters and their terminator, so "abc" has length 52. They are compared to decide
// whether a new value fits into the old record.
constexpr std::int32_t kNumberRecordBytes = 56;
constexpr std::int32_t kBareRecordBytes = 48;
constexpr std::int32_t kTextRecordBytes = 49;

// Rounds up to a multiple of 8: 52 becomes 56 and 56 stays 56. Records sized this way leave the
// next header at an offset divisible by 8.
std::int64_t Round8(std::int64_t n) {
    return (n + 7) & ~std::int64_t{7};
}

std::size_t CappedLength(const char* text) {
    if (!text) return 0;
    // The search covers one byte more than the cap, so a text of exactly kReportTextMax characters
    // still has its terminator found. Without a terminator in that span the length is the cap.
    const void* end = std::memchr(text, 0, kReportTextMax + 1);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : kReportTextMax;
}

// A null text gives an empty string. The result is always terminated, so out needs one byte more
// than the capped length.
void CopyCapped(char* out, const char* text) {
    const std::size_t n = CappedLength(text);
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
}

// The pointer holds only until the handle's next SetCount, which is why callers ask for it again
// instead of keeping it across growth.
std::int64_t* Words(const EMemoryHandle* h) {
    return h->As<std::int64_t>();
}

}  // namespace

SPREADREPORT::SPREADREPORT(PoolCode pool) : EObject(pool) {
    SetTypeCode(kTypeReport);
    const PoolCode p = Pool();
    // All six stores come from the report's own pool. The second argument is the unit that Count
    // is measured in: bytes for records, attributes and pictures, 8-byte words for the grid and
    // the two maps.
    cells_ = EMemoryHandleCreate(p, 1, kCellStoreStep);
    attributes_ = EMemoryHandleCreate(p, 1, kAttributeStep);
    grid_ = EMemoryHandleCreate(p, 8, kGridStep);
    columnMap_ = EMemoryHandleCreate(p, 8, kColumnMapStep);
    rowMap_ = EMemoryHandleCreate(p, 8, kRowMapStep);
    texts_ = EMemoryHandleCreate(p, 1, kTextPoolStep);
}

SPREADREPORT::~SPREADREPORT() {
    EMemoryHandleDestroy(cells_);
    EMemoryHandleDestroy(attributes_);
    EMemoryHandleDestroy(grid_);
    EMemoryHandleDestroy(columnMap_);
    EMemoryHandleDestroy(rowMap_);
    EMemoryHandleDestroy(texts_);
}

// The default shows a column at its stored width. ColumnWidth caches the answer, so an override is
// not asked again until displayWidth is back at -1.
std::int64_t SPREADREPORT::AdjustColumnWidth(std::int64_t width, char) {
    return width;
}

void SPREADREPORT::CopyFrom(const SPREADREPORT& other) {
    if (&other == this) return;
    // All clones are made before the first old store is destroyed. Grid words and picture numbers
    // are offsets rather than addresses, so they hold in the clones without any adjustment.
    EMemoryHandle* handles[6] = {EMemoryHandleClone(*other.cells_, Pool()),
                                 EMemoryHandleClone(*other.attributes_, Pool()),
                                 EMemoryHandleClone(*other.grid_, Pool()),
                                 EMemoryHandleClone(*other.columnMap_, Pool()),
                                 EMemoryHandleClone(*other.rowMap_, Pool()),
                                 EMemoryHandleClone(*other.texts_, Pool())};
    EMemoryHandle** mine[6] = {&cells_, &attributes_, &grid_, &columnMap_, &rowMap_, &texts_};
    for (int i = 0; i < 6; ++i) {
        EMemoryHandleDestroy(*mine[i]);
        *mine[i] = handles[i];
    }
    rows_ = other.rows_;
    columns_ = other.columns_;
    rowSlots_ = other.rowSlots_;
    columnSlots_ = other.columnSlots_;
    rowsUsed_ = other.rowsUsed_;
    columnsUsed_ = other.columnsUsed_;
    currentRow_ = other.currentRow_;
    currentColumn_ = other.currentColumn_;
    lastAppended_ = other.lastAppended_;
    modified_ = other.modified_;
    std::memcpy(title_, other.title_, sizeof title_);
}

// Column definitions and pictures go along with the cells. The slot counters must return to 0
// together with the maps and the attribute store, because FindAttributes first looks for a slot's
// record at the place with the same number.
void SPREADREPORT::Clear() {
    for (EMemoryHandle* h : {cells_, attributes_, grid_, columnMap_, rowMap_, texts_}) h->SetCount(0);
    rows_ = columns_ = rowSlots_ = columnSlots_ = rowsUsed_ = columnsUsed_ = 0;
    currentRow_ = currentColumn_ = 0;
    lastAppended_ = -1;
    modified_ = 1;
    title_[0] = 0;
}

void SPREADREPORT::SetTitle(const char* title) {
    // A longer title is cut to fit the array with its terminator; null gives an empty title.
    const std::size_t n = std::min(title ? std::strlen(title) : 0, sizeof title_ - 1);
    if (n) std::memcpy(title_, title, n);
    title_[n] = 0;
}

// ---- Grid

void SPREADREPORT::EnsureSize(std::int64_t rows, std::int64_t columns) {
    // The table only grows here: a request smaller than the present size in one direction leaves
    // that direction alone.
    const std::int64_t newRows = std::max(rows_, rows);
    const std::int64_t newColumns = std::max(columns_, columns);
    if (newRows == rows_ && newColumns == columns_) return;
    modified_ = 1;
    const std::int64_t addColumns = newColumns - columns_;
    const std::int64_t addRows = newRows - rows_;
    // The old stride and row slot count are kept because the grid is still laid out by them after
    // the members below have changed.
    const std::int64_t oldStride = columnSlots_;
    const std::int64_t oldRowSlots = rowSlots_;

    if (addColumns > 0) {
        columnMap_->SetCount(newColumns);
        // New columns take the next unused slots. The slot counter is used rather than the column
        // number so that no slot is given out twice, whatever order the maps are in.
        for (std::int64_t i = 0; i < addColumns; ++i) Words(columnMap_)[columns_ + i] = columnSlots_ + i;
        columnSlots_ += addColumns;
    }
    if (addRows > 0) {
        rowMap_->SetCount(newRows);
        for (std::int64_t i = 0; i < addRows; ++i) Words(rowMap_)[rows_ + i] = rowSlots_ + i;
        rowSlots_ += addRows;
    }
    const std::int64_t oldWords = oldRowSlots * oldStride;
    grid_->SetCount(rowSlots_ * columnSlots_);
    std::int64_t* g = Words(grid_);
    // Going from 2 to 3 columns with 2 rows, words 3 and 2 move to 4 and 3 and word 5 becomes -1;
    // then row 0 stays put and word 2 becomes -1. Working forwards, row 0 would put -1 into word 2
    // before row 1 had been read from it. With an old stride of 0 there is nothing to move and the
    // whole grid is filled with -1.
    if (columnSlots_ != oldStride && oldStride != 0) {
        // Re-lay the rows for the wider stride, from the last word backwards.
        for (std::int64_t rs = oldRowSlots - 1; rs >= 0; --rs) {
            for (std::int64_t cs = oldStride - 1; cs >= 0; --cs) g[rs * columnSlots_ + cs] = g[rs * oldStride + cs];
            for (std::int64_t cs = oldStride; cs < columnSlots_; ++cs) g[rs * columnSlots_ + cs] = -1;
        }
        for (std::int64_t w = oldRowSlots * columnSlots_; w < rowSlots_ * columnSlots_; ++w) g[w] = -1;
    } else {
        for (std::int64_t w = oldWords; w < rowSlots_ * columnSlots_; ++w) g[w] = -1;
    }
    const std::int64_t firstNew = columns_;
    // The sizes must be set before the loop below: DefineColumn calls EnsureSize again, and that
    // inner call returns at once only because the table already has the new size.
    rows_ = newRows;
    columns_ = newColumns;
    for (std::int64_t c = firstNew; c < newColumns; ++c) DefineColumn(c, -1, 'N', "", kCellCentre);
}

// Takes a logical position and does not resolve the row; outside the table the result is null. The
// word holds the byte offset of the cell's record, or -1 for no cell. The pointer goes stale when
// EnsureSize grows the grid.
std::int64_t* SPREADREPORT::GridWord(std::int64_t row, std::int64_t column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    const std::int64_t rs = Words(rowMap_)[row];
    const std::int64_t cs = Words(columnMap_)[column];
    return Words(grid_) + rs * columnSlots_ + cs;
}

ReportCellHeader* SPREADREPORT::HeaderAt(std::int64_t offset) const {
    return reinterpret_cast<ReportCellHeader*>(static_cast<char*>(cells_->Data()) + offset);
}

// Resolves the row first, unlike GridWord. A position outside the table and one without a cell
// both give -1.
std::int64_t SPREADREPORT::CellOffset(std::int64_t row, std::int64_t column) const {
    const std::int64_t* w = GridWord(ResolveRow(row), column);
    return w ? *w : -1;
}

// ---- Cell records

std::int64_t SPREADREPORT::AppendRecord(const ReportCellHeader& header, const void* payload, std::int64_t bytes) {
    const std::int64_t offset = cells_->Count();
    const std::int64_t stored = Round8(static_cast<std::int64_t>(sizeof header) + bytes);
    cells_->SetCount(offset + stored);
    char* at = static_cast<char*>(cells_->Data()) + offset;
    // Zeroing covers the padding that rounding adds behind the payload, which WriteRecord does not
    // touch.
    std::memset(at, 0, static_cast<std::size_t>(stored));
    WriteRecord(offset, header, payload, bytes);
    lastAppended_ = offset;
    return offset;
}

// Writes over whatever is at the offset without checking room; the caller makes sure that the
// header and payload fit into the record there.
void SPREADREPORT::WriteRecord(std::int64_t offset, const ReportCellHeader& header, const void* payload,
                               std::int64_t bytes) {
    char* at = static_cast<char*>(cells_->Data()) + offset;
    std::memcpy(at, &header, sizeof header);
    if (bytes > 0) std::memcpy(at + sizeof header, payload, static_cast<std::size_t>(bytes));
}

// A row or column that is negative after resolving is ignored without an error. Any other position
// is accepted, and the table grows to include it.
void SPREADREPORT::PutCell(const ReportCell& cell) {
    const std::int64_t row = ResolveRow(cell.row);
    const std::int64_t column = cell.column;
    if (row < 0 || column < 0) return;
    EnsureSize(row + 1, column + 1);
    rowsUsed_ = std::max(rowsUsed_, row + 1);
    columnsUsed_ = std::max(columnsUsed_, column + 1);

    ReportCellHeader header{};
    header.kind = cell.kind;
    header.picture = cell.picture;
    header.row = row;
    header.column = column;
    header.spanEnd = cell.spanEnd;
    header.flags = cell.flags;

    char text[kReportTextMax + 1];
    const void* payload = nullptr;
    std::int64_t bytes = 0;
    if (cell.kind == kCellInteger) {
        payload = &cell.integer;
        bytes = 8;
        header.length = kNumberRecordBytes;
    } else if (cell.kind == kCellReal) {
        payload = &cell.real;
        bytes = 8;
        header.length = kNumberRecordBytes;
    } else if (cell.kind == kCellText) {
        // The local copy caps the text and also allows cell.text to point into this table's own
        // store, which AppendRecord may move before the payload is written.
        CopyCapped(text, cell.text);
        bytes = static_cast<std::int64_t>(std::strlen(text)) + 1;
        payload = text;
        header.length = static_cast<std::int32_t>(kTextRecordBytes - 1 + bytes);
    } else {
        header.length = kBareRecordBytes;
    }

    // Looked up after EnsureSize, which may have moved or re-laid the grid. AppendRecord grows
    // only the record store, so the word stays good for the assignment below.
    std::int64_t* word = GridWord(row, column);
    if (*word < 0) {
        // A first write never takes the caller's picture. A picture is attached to a cell that
        // already exists, as SetPicture does, or set in the header afterwards, as ShiftRows does.
        header.picture = -1;
        *word = AppendRecord(header, payload, bytes);
        return;
    }
    ReportCellHeader* old = HeaderAt(*word);
    // A picture of -1 means "keep the one the cell has", so writing a new value does not lose the
    // cell's number format.
    if (header.picture == -1) header.picture = old->picture;
    if (header.length <= old->length) {
        // The record keeps its larger length as its capacity. "abcdef" has length 55; "ab" needs
        // 51 and is written in place with the length left at 55, so "abcde" with 54 still fits
        // later.
        header.length = old->length;
        WriteRecord(*word, header, payload, bytes);
        return;
    }
    // The old record must be marked before the append, which may move the store and leave this
    // pointer dangling. Dead records keep their space until Clear.
    old->kind = kCellDead;
    const std::int64_t offset = AppendRecord(header, payload, bytes);
    *GridWord(row, column) = offset;
}

void SPREADREPORT::PutInteger(std::int64_t row, std::int64_t column, std::int64_t flags, std::int64_t value) {
    ReportCell c;
    c.kind = kCellInteger;
    c.row = row;
    c.column = column;
    c.flags = flags;
    c.integer = value;
    PutCell(c);
}

void SPREADREPORT::PutReal(std::int64_t row, std::int64_t column, std::int64_t flags, double value) {
    ReportCell c;
    c.kind = kCellReal;
    c.row = row;
    c.column = column;
    c.flags = flags;
    c.real = value;
    PutCell(c);
}

void SPREADREPORT::PutText(std::int64_t row, std::int64_t column, std::int64_t flags, const char* text) {
    // The last column passed here counts only when flags contain kCellSpan; the text then runs to
    // the end of the table. Otherwise PutTextSpan ends the span at the cell's own column.
    PutTextSpan(row, column, kReportLast, flags, text);
}

void SPREADREPORT::PutTextSpan(std::int64_t row, std::int64_t first, std::int64_t last, std::int64_t flags,
                               const char* text) {
    ReportCell c;
    c.kind = kCellText;
    c.row = row;
    c.column = first;
    c.flags = flags;
    c.spanEnd = (flags & kCellSpan) ? last : first;
    c.text = text ? text : "";
    PutCell(c);
}

void SPREADREPORT::FormatTextCell(std::int64_t row, std::int64_t first, std::int64_t last, std::int64_t flags,
                                  const char* buffer) {
    PutTextSpan(row, first, last, flags, buffer);
}

void SPREADREPORT::PutBlank(std::int64_t row, std::int64_t column, std::int64_t flags, int kind) {
    ReportCell c;
    c.kind = kind;
    c.row = row;
    c.column = column;
    c.flags = flags;
    c.spanEnd = column;
    PutCell(c);
}

// Replaces the whole flag word of an existing cell and nothing else; the value stays. Returns -1
// when there is no cell, and none is made.
int SPREADREPORT::SetCellValue(std::int64_t row, std::int64_t column, std::int64_t flags) {
    const std::int64_t offset = CellOffset(row, column);
    if (offset < 0) return -1;
    HeaderAt(offset)->flags = flags;
    return 0;
}

// Without a cell the result is false and out holds only defaults and the position. A text result
// points into the record store and is good until the next write; Hold makes a copy that lasts.
bool SPREADREPORT::GetCell(std::int64_t row, std::int64_t column, ReportCell& out) const {
    out = ReportCell{};
    row = ResolveRow(row);
    out.row = row;
    out.column = column;
    const std::int64_t offset = CellOffset(row, column);
    if (offset < 0) return false;
    const ReportCellHeader* h = HeaderAt(offset);
    const char* payload = reinterpret_cast<const char*>(h) + sizeof *h;
    out.kind = h->kind;
    // The position asked for, not the one stored when the cell was written: sorting and
    // shifting rows move cells through the row map without rewriting their records.
    out.spanEnd = h->spanEnd;
    out.flags = h->flags;
    out.picture = h->picture;
    out.length = h->length;
    if (h->kind == kCellInteger) std::memcpy(&out.integer, payload, 8);
    if (h->kind == kCellReal) std::memcpy(&out.real, payload, 8);
    if (h->kind == kCellText) out.text = payload;
    return true;
}

int SPREADREPORT::CellKind(std::int64_t row, std::int64_t column) const {
    const std::int64_t offset = CellOffset(row, column);
    return offset < 0 ? kCellEmpty : HeaderAt(offset)->kind;
}

// Only column 0 is compared, since it holds the row labels. A missing cell, a cell of another kind
// or a null text counts as not equal.
int SPREADREPORT::CellTextEquals(std::int64_t row, const char* text) const {
    ReportCell c;
    if (!GetCell(row, 0, c) || c.kind != kCellText || !text) return 0;
    return std::strcmp(c.text, text) == 0 ? 1 : 0;
}

// The first matching row from the top wins; -1 when there is none.
std::int64_t SPREADREPORT::FindRowByLabel(const char* text) const {
    for (std::int64_t r = 0; r < rows_; ++r)
        if (CellTextEquals(r, text)) return r;
    return -1;
}

namespace {

// A cell read with its text copied out of the store, so that it can be put back into
// the same table (which may move the store).
struct HeldCell {
    ReportCell cell;
    char text[kReportTextMax + 1];
};

bool Hold(const SPREADREPORT& table, std::int64_t row, std::int64_t column, HeldCell& held) {
    if (!table.GetCell(row, column, held.cell)) return false;
    if (held.cell.kind == kCellText) {
        CopyCapped(held.text, held.cell.text);
        // The cell now points at the buffer beside it, so a HeldCell must not be copied: the
        // copy's text would still refer to the original.
        held.cell.text = held.text;
    }
    return true;
}

}  // namespace

void SPREADREPORT::CopyCellsFrom(const SPREADREPORT& source, std::int64_t rowOffset, std::int64_t columnOffset) {
    // The bounds are read once, so they stay fixed even if source is this table and PutCell makes
    // it grow.
    const std::int64_t rows = source.rows_;
    const std::int64_t columns = source.columns_;
    HeldCell held;
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t c = 0; c < columns; ++c) {
            if (!Hold(source, r, c, held)) continue;
            ReportCell& cell = held.cell;
            cell.row = r + rowOffset;
            cell.column = c + columnOffset;
            // An ordinary span end is a column number and moves with the cells: with an offset of
            // 2, a span ending at column 3 ends at 5. The two marks are not column numbers and
            // must stay as they are.
            if (cell.spanEnd != kReportNoSpan && cell.spanEnd != kReportLast) cell.spanEnd += columnOffset;
            // The picture is an offset into the source's picture store and would mean something
            // else here. With -1 an existing target cell keeps its own picture and a new one has
            // none.
            cell.picture = -1;
            PutCell(cell);
        }
    }
}

void SPREADREPORT::InsertRows(std::int64_t first, std::int64_t count) {
    if (count <= 0) return;
    if (first < 0) first = 0;
    const std::int64_t oldRows = rows_;
    // Past the end there is nothing to move: with 5 rows, inserting 2 at row 7 just makes the
    // table 9 rows long.
    if (first >= oldRows) {
        EnsureSize(first + count, columns_);
        return;
    }
    ShiftRows(first, count);
    // The moved rows' old places keep copies of them: they become the empty rows.
    for (std::int64_t r = first; r < first + count && r < oldRows; ++r)
        for (std::int64_t c = 0; c < columns_; ++c) {
            std::int64_t* w = GridWord(r, c);
            if (*w >= 0) HeaderAt(*w)->kind = kCellDead;
            *w = -1;
        }
    modified_ = 1;
}

// A positive count copies the rows from first on downwards and leaves their old places filled,
// which InsertRows then empties. A negative count moves them up over the rows above by changing
// the row map.
void SPREADREPORT::ShiftRows(std::int64_t first, std::int64_t count) {
    if (first < 0) first = 0;
    if (count > 0) {
        const std::int64_t oldRows = rows_;
        EnsureSize(rows_ + count, columns_);
        HeldCell held;
        // The bottom row goes first. With 5 rows, first 1 and count 2, row 4 goes to 6 and row 3
        // to 5 before row 1 is written over row 3; from the top down, row 3 would be lost before
        // it was read.
        for (std::int64_t r = oldRows - 1; r >= first; --r) {
            for (std::int64_t c = 0; c < columns_; ++c) {
                std::int64_t* target = GridWord(r + count, c);
                if (!Hold(*this, r, c, held)) {
                    // The row moved down has no cell here: neither has its new place.
                    if (*target >= 0) HeaderAt(*target)->kind = kCellDead;
                    *target = -1;
                    continue;
                }
                const std::int32_t picture = held.cell.picture;
                held.cell.row = r + count;
                PutCell(held.cell);
                // PutCell drops the picture for a new cell and, given -1, keeps the target's old
                // one, so the moved cell's picture is set directly. The grid word is read again
                // because PutCell may have appended a new record.
                HeaderAt(*GridWord(r + count, c))->picture = picture;
            }
        }
        rowsUsed_ = std::max(rowsUsed_, std::min(rowsUsed_ + count, rows_));
        return;
    }
    // Moving up: logical row r - n takes the row slot of row r; the rows just above first
    // are dropped. Their slots go to the last n rows, which get a copy of what they showed
    // before, so that no two rows ever share a slot.
    std::int64_t n = std::min(-count, first);
    if (n <= 0 || first >= rows_) return;
    std::int64_t* map = Words(rowMap_);
    // With 5 rows in slots 0 to 4, first 3 and count -2, the dropped slots are 1 and 2. The map
    // goes from 0 1 2 3 4 to 0 3 4 1 2, and rows 3 and 4 are then emptied and refilled from rows 1
    // and 2.
    std::vector<std::int64_t> dropped(map + first - n, map + first);
    for (std::int64_t r = first; r < rows_; ++r) map[r - n] = map[r];
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t r = rows_ - n + i;
        map[r] = dropped[static_cast<std::size_t>(i)];
        for (std::int64_t c = 0; c < columns_; ++c) {
            std::int64_t* w = GridWord(r, c);
            if (*w >= 0) HeaderAt(*w)->kind = kCellDead;
            *w = -1;
        }
    }
    HeldCell held;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t r = rows_ - n + i;
        if (r - n < 0) continue;
        for (std::int64_t c = 0; c < columns_; ++c) {
            if (!Hold(*this, r - n, c, held)) continue;
            held.cell.row = r;
            PutCell(held.cell);
        }
    }
    modified_ = 1;
}

void SPREADREPORT::ShiftRowRight(std::int64_t row, std::int64_t first, std::int64_t last) {
    row = ResolveRow(row);
    if (row < 0 || first < 0) return;
    HeldCell held;
    // Runs from the right so that each cell is read before its left neighbour is written over it.
    // The cell at last lands in last + 1, growing the table if needed, and the cell at first stays
    // in place as well.
    for (std::int64_t c = last; c >= first; --c) {
        if (Hold(*this, row, c, held)) {
            held.cell.column = c + 1;
            PutCell(held.cell);
        } else {
            // An empty record is written so that the target does not go on showing its previous
            // value when the cell to its left does not exist.
            ReportCell blank;
            blank.kind = kCellEmpty;
            blank.row = row;
            blank.column = c + 1;
            blank.spanEnd = kReportNoSpan;
            PutCell(blank);
        }
    }
}

// ---- Blocks

void SPREADREPORT::ResolveBlock(std::int64_t& firstRow, std::int64_t& lastRow, std::int64_t& firstColumn,
                                std::int64_t& lastColumn) const {
    firstRow = ResolveRow(firstRow);
    lastRow = ResolveRow(lastRow);
    if (firstRow == kReportFirst) firstRow = 0;
    if (firstColumn == kReportFirst) firstColumn = 0;
    if (lastRow == kReportLast) lastRow = rowSlots_ - 1;
    if (lastColumn == kReportLast) lastColumn = columnSlots_ - 1;
    firstRow = std::max<std::int64_t>(firstRow, 0);
    firstColumn = std::max<std::int64_t>(firstColumn, 0);
    lastRow = std::min(lastRow, rows_ - 1);
    lastColumn = std::min(lastColumn, columns_ - 1);
}

void SPREADREPORT::ReplaceFlags(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                                std::int64_t lastColumn, std::int64_t keep, std::int64_t bits) {
    ResolveBlock(firstRow, lastRow, firstColumn, lastColumn);
    for (std::int64_t r = firstRow; r <= lastRow; ++r)
        for (std::int64_t c = firstColumn; c <= lastColumn; ++c) {
            const std::int64_t offset = CellOffset(r, c);
            if (offset < 0) continue;
            ReportCellHeader* h = HeaderAt(offset);
            // Bits outside keep are cleared and bits is added unmasked. With keep 0xFFE1, flags
            // 0x13 and bits 0x4 the result is 0x5. Positions without a cell are skipped, so flags
            // cannot be set ahead of the value.
            h->flags = (h->flags & keep) | bits;
        }
}

void SPREADREPORT::SetAlignment(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                                std::int64_t lastColumn, std::int64_t bits) {
    // The mask clears bits 1 to 4 and everything above bit 15, and keeps the rest, so a new
    // alignment replaces the old one.
    ReplaceFlags(firstRow, lastRow, firstColumn, lastColumn, 0xFFE1, bits);
}

void SPREADREPORT::SetDecorations(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                                  std::int64_t lastColumn, std::int64_t bits) {
    // The mask clears bits 6 to 10 and everything above bit 15, leaving the alignment bits as they
    // were.
    ReplaceFlags(firstRow, lastRow, firstColumn, lastColumn, 0xF83F, bits);
}

std::int32_t SPREADREPORT::AppendPicture(const char* picture) {
    // The place must be read before the append, since it is where the new text will start. Each
    // call adds a text, even one that is already in the store; null is stored as "%lf".
    const std::int64_t offset = texts_->Count();
    char text[kReportTextMax + 1];
    CopyCapped(text, picture ? picture : "%lf");
    texts_->AppendText(text);
    return static_cast<std::int32_t>(offset);
}

void SPREADREPORT::SetPicture(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                              std::int64_t lastColumn, const char* picture) {
    const std::int32_t offset = AppendPicture(picture);
    ResolveBlock(firstRow, lastRow, firstColumn, lastColumn);
    for (std::int64_t r = firstRow; r <= lastRow; ++r)
        for (std::int64_t c = firstColumn; c <= lastColumn; ++c) {
            ReportCell cell;
            // Only real cells take the picture; integers and texts in the block are left alone.
            // The value is written back with the same kind and size, so PutCell reuses the record.
            if (!GetCell(r, c, cell) || cell.kind != kCellReal) continue;
            cell.picture = offset;
            PutCell(cell);
        }
}

// Null means that there is no cell. A cell without a usable picture offset gets the default "%lf",
// so callers can tell the two cases apart.
const char* SPREADREPORT::GetPicture(std::int64_t row, std::int64_t column) const {
    const std::int64_t offset = CellOffset(row, column);
    if (offset < 0) return nullptr;
    const std::int32_t picture = HeaderAt(offset)->picture;
    if (picture < 0 || picture >= texts_->Count()) return "%lf";
    return static_cast<const char*>(texts_->Data()) + picture;
}

void SPREADREPORT::SetCommonFormat(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                                   std::int64_t lastColumn, std::int64_t width) {
    // ResolveBlock overwrites its arguments, so it works on copies here; SetPicture is given the
    // original bounds and resolves them itself.
    std::int64_t r0 = firstRow, r1 = lastRow, c0 = firstColumn, c1 = lastColumn;
    ResolveBlock(r0, r1, c0, c1);
    NumberFormatState state(static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 1, kNoWidthLimit)));
    // The whole block is read before a format is made, so that one picture suits every real value
    // in it. The columns are then widened to the width that picture needs, or to the requested
    // width if the state reports none.
    for (std::int64_t r = r0; r <= r1; ++r)
        for (std::int64_t c = c0; c <= c1; ++c) {
            ReportCell cell;
            if (GetCell(r, c, cell) && cell.kind == kCellReal) state.Add(cell.real);
        }
    const char* picture = state.MakeFormat();
    char text[32];
    CopyCapped(text, picture);
    SetPicture(firstRow, lastRow, firstColumn, lastColumn, text);
    SetMinColumnWidth(c0, c1, state.resultWidth > 0 ? state.resultWidth : width);
}

void SPREADREPORT::FindExtremeCell(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                                   std::int64_t lastColumn, bool findLargest, std::int64_t& outRow,
                                   std::int64_t& outColumn) const {
    ResolveBlock(firstRow, lastRow, firstColumn, lastColumn);
    bool found = false;
    double best = 0.0;
    for (std::int64_t r = firstRow; r <= lastRow; ++r)
        for (std::int64_t c = firstColumn; c <= lastColumn; ++c) {
            ReportCell cell;
            if (!GetCell(r, c, cell) || cell.kind != kCellReal || !IsValidValue(cell.real)) continue;
            // The strict comparison lets the first cell win a tie, going row by row from the top
            // left. When the block has no valid real value, outRow and outColumn are left as the
            // caller set them.
            if (!found || (findLargest ? cell.real > best : cell.real < best)) {
                found = true;
                best = cell.real;
                outRow = r;
                outColumn = c;
            }
        }
}

// Sorts the rows from first up to but not including end. Only slots are exchanged, so each row
// keeps all its cells and attributes. Integer or text keys count as missing.
void SPREADREPORT::SortRows(std::int64_t keyColumn, std::int64_t first, std::int64_t end) {
    if (end == kReportLast) end = rows_;
    first = std::max<std::int64_t>(first, 0);
    end = std::min(end, rows_);
    if (end - first < 2) return;
    struct Item {
        bool missing;
        double key;
        std::int64_t slot;
    };
    std::vector<Item> items;
    items.reserve(static_cast<std::size_t>(end - first));
    for (std::int64_t r = first; r < end; ++r) {
        ReportCell cell;
        const bool real = GetCell(r, keyColumn, cell) && cell.kind == kCellReal && IsValidValue(cell.real);
        items.push_back({!real, real ? cell.real : 0.0, Words(rowMap_)[r]});
    }
    // Missing keys first, then ascending values; equal keys keep their order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        // Two missing keys compare as equal, as the sort requires, and so keep their order. Keys
        // 3.0, missing and 1.0 in slots 0, 1, 2 give the row map 1, 2, 0.
        if (a.missing || b.missing) return a.missing && !b.missing;
        return a.key < b.key;
    });
    for (std::int64_t r = first; r < end; ++r) Words(rowMap_)[r] = items[static_cast<std::size_t>(r - first)].slot;
}

// ---- Columns

ReportAttributeRecord* SPREADREPORT::AttributesAt(std::int64_t offset) const {
    return reinterpret_cast<ReportAttributeRecord*>(static_cast<char*>(attributes_->Data()) + offset);
}

// Looks for a column's record, or for a row's when column is negative, and returns its byte offset
// or -1. Records are keyed by slot and so follow their row or column when the maps change; a row's
// record is marked by columnSlot -1.
std::int64_t SPREADREPORT::FindAttributes(std::int64_t column, std::int64_t row) const {
    const std::int64_t size = static_cast<std::int64_t>(sizeof(ReportAttributeRecord));
    const std::int64_t count = attributes_->Count() / size;
    if (column >= 0) {
        if (column >= columns_) return -1;
        const std::int64_t slot = Words(columnMap_)[column];
        // Column records are made in slot order, so the slot's own place is tried first.
        if (slot < count && AttributesAt(slot * size)->columnSlot == slot) return slot * size;
        for (std::int64_t i = 0; i < count; ++i)
            if (AttributesAt(i * size)->columnSlot == slot) return i * size;
        return -1;
    }
    if (row >= 0) {
        if (row >= rows_) return -1;
        const std::int64_t slot = Words(rowMap_)[row];
        for (std::int64_t i = 0; i < count; ++i) {
            const ReportAttributeRecord* a = AttributesAt(i * size);
            if (a->columnSlot == -1 && a->rowSlot == slot) return i * size;
        }
    }
    return -1;
}

const ReportAttributeRecord* SPREADREPORT::Attributes(std::int64_t column) const {
    const std::int64_t offset = FindAttributes(column, -1);
    return offset < 0 ? nullptr : AttributesAt(offset);
}

ReportAttributeRecord* SPREADREPORT::MutableAttributes(std::int64_t column) {
    const std::int64_t offset = FindAttributes(column, -1);
    return offset < 0 ? nullptr : AttributesAt(offset);
}

void SPREADREPORT::DefineColumn(std::int64_t column, std::int64_t width, char content, const char* header,
                                std::int64_t headerFlags) {
    if (column < 0) return;
    // A column beyond the present width first gets a default record through EnsureSize, which
    // calls back here, and that record is then found and replaced below. The append serves those
    // inner calls.
    EnsureSize(rows_, column + 1);
    // The record is built from zero, so defining a column again also discards its border flags and
    // cached display width.
    ReportAttributeRecord record{};
    record.columnSlot = Words(columnMap_)[column];
    record.rowSlot = -1;
    record.width = width;
    record.widestText = width;
    record.displayWidth = -1;
    record.content = content;
    record.headerFlags = headerFlags;
    CopyCapped(record.header, header ? header : "");
    const std::int64_t offset = FindAttributes(column, -1);
    if (offset >= 0)
        std::memcpy(AttributesAt(offset), &record, sizeof record);
    else
        attributes_->AppendBytes(&record, sizeof record);
    modified_ = 1;
    // The default columns made by EnsureSize have width -1 and so do not count as used; PutCell
    // counts a column once a cell is written to it.
    if (width > 0) columnsUsed_ = std::max(columnsUsed_, column + 1);
}

void SPREADREPORT::SetMinColumnWidth(std::int64_t firstColumn, std::int64_t lastColumn, std::int64_t width) {
    if (firstColumn == kReportFirst) firstColumn = 0;
    if (lastColumn == kReportLast) lastColumn = columns_ - 1;
    for (std::int64_t c = std::max<std::int64_t>(firstColumn, 0); c <= lastColumn && c < columns_; ++c) {
        ReportAttributeRecord* a = MutableAttributes(c);
        // Columns are only ever widened here. One that is already wide enough keeps its width and
        // its cached display width.
        if (!a || a->width >= width) continue;
        a->width = width;
        a->displayWidth = -1;
        modified_ = 1;
    }
}

// Works out the display width on the first call and stores it; -1 means not worked out yet. A
// column whose width is still the default -1 gives -1, which is worked out afresh on each call. An
// unknown column gives 0.
std::int64_t SPREADREPORT::ColumnWidth(std::int64_t column) {
    ReportAttributeRecord* a = MutableAttributes(column);
    if (!a) return 0;
    if (a->displayWidth == -1) {
        const std::int64_t w = AdjustColumnWidth(a->width, a->content);
        // The record may have moved if the override changed the table.
        a = MutableAttributes(column);
        a->displayWidth = static_cast<std::int32_t>(std::clamp<std::int64_t>(w, -1, INT32_MAX));
    }
    return a->displayWidth;
}

// Overrides the shown width without changing the stored one. Passing -1 makes ColumnWidth work it
// out again, and so does a later widening by SetMinColumnWidth.
void SPREADREPORT::SetDisplayWidth(std::int64_t column, std::int64_t width) {
    if (ReportAttributeRecord* a = MutableAttributes(column))
        a->displayWidth = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, -1, INT32_MAX));
}

void SPREADREPORT::SetColumnBorderFlags(std::int64_t column, std::int32_t bits) {
    if (ReportAttributeRecord* a = MutableAttributes(column)) {
        // Bits are only added; DefineColumn is what resets them.
        a->borderFlags |= bits;
        modified_ = 1;
    }
}

// A row's size is kept in the width field of its attribute record; 0 means that the row has no
// record.
std::int64_t SPREADREPORT::RowSize(std::int64_t row) const {
    const std::int64_t offset = FindAttributes(-1, row);
    return offset < 0 ? 0 : AttributesAt(offset)->width;
}

// ---- Creation

SPREADREPORT* NewSpreadReport(PoolCode pool) {
    if (pool == kPoolLocked) return new SPREADREPORT_LOCKED();
    if (pool == kPoolPermanent) return new SPREADREPORT_PERM();
    return new SPREADREPORT_TEMP();
}

// Builds the report in memory the caller provides, which must be large enough and suitably
// aligned. Such a report is ended by calling its destructor, not through DeleteSpreadReport,
// because delete would also try to free the memory.
SPREADREPORT* ConstructSpreadReport(void* memory, PoolCode pool) {
    if (pool == kPoolPermanent) return ::new (memory) SPREADREPORT_PERM();
    return ::new (memory) SPREADREPORT_TEMP();
}

// For reports made by NewSpreadReport; null is allowed, since delete ignores it.
void DeleteSpreadReport(SPREADREPORT* report) {
    delete report;
}
