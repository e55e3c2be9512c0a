// Reading a table pasted from the clipboard with the program's own table readers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "core/errors.h"
#include "core/files.h"
#include "core/messages_18xx.h"

#include "core/missing.h"
#include "core/units.h"
#include "formats/cells.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/tableread.h"
#include "framework/clipboard.h"
#include "windows/reportcells.h"

namespace {

// A file of its own for binary clipboard bytes: those readers read files, and seek there.
class BytesFile {
public:
    // mkstemp writes the unique name over the six X characters inside path_ itself, so the string
    // must be complete before the call. When the file cannot be made, or takes fewer bytes than
    // given, path_ ends up empty; ReadPastedTable tests for just that.
    explicit BytesFile(const std::string& bytes) {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/vosk-paste-XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            path_.clear();
            return;
        }
        const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(fd);
        if (!written) {
            std::remove(path_.c_str());
            path_.clear();
        }
    }
    ~BytesFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    // Two objects with one path would each remove the file, the first while the other still needs
    // it.
    BytesFile(const BytesFile&) = delete;
    BytesFile& operator=(const BytesFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

// Returns the format code that ReadPastedTable expects along with the bytes, or 0 when no format
// could be taken. The order is a preference: text is used only when both binary formats fail.
// Bytes are cleared before each try so that nothing from a failed one is left in front of the
// next.
int TakeClipboardTable(std::string& bytes) {
    bytes.clear();
    if (GetClipboardFormat(4, bytes)) return 127;
    bytes.clear();
    if (GetClipboardFormat(5, bytes)) return 124;
    bytes.clear();
    if (!GetClipboardText(bytes)) return 0;
    // Only text loses its carriage returns, so "a\r\nb" becomes "a\nb"; in the binary formats the
    // same byte value may be data.
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    return 121;
}

bool ClipboardHoldsTable() {
    return ClipboardHasFormat(ClipboardFormat(4)) || ClipboardHasFormat(ClipboardFormat(5)) ||
           ClipboardHasFormat("text/plain");
}

// GetCell returns the kind and leaves the value in the reader, in currentNumber or the text
// buffer, so each value is copied out before the next cell is asked for.
PastedTable TableOfScan(ETableRead& cells) {
    PastedTable table;
    table.rows = cells.Grid().Rows();
    table.columns = cells.Grid().Columns();
    table.cells.assign(static_cast<std::size_t>(table.rows),
                       std::vector<PastedTable::Cell>(static_cast<std::size_t>(table.columns)));
    for (std::int64_t r = 0; r < table.rows; ++r)
        for (std::int64_t c = 0; c < table.columns; ++c) {
            PastedTable::Cell& cell = table.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const int kind = cells.GetCell(r, c);
            if (kind == kCellNone) continue;
            if (IsNumberCell(kind)) {
                const double v = cells.currentNumber;
                // Below 9.0e15, just under 2 to the 53rd, a double holds whole numbers exactly. An
                // integer cell of 12 stays an integer; one beyond the limit is kept as a real.
                const bool whole = kind == kCellInteger && std::fabs(v) < 9.0e15 && v == std::trunc(v);
                cell.kind = whole ? PastedTable::Cell::kInteger : PastedTable::Cell::kReal;
                cell.number = v;
            } else if (kind == kCellMissing) {
                cell.kind = PastedTable::Cell::kReal;
                cell.number = MissingValue;
            } else if (kind == kCellBlank) {
                cell.kind = PastedTable::Cell::kBlank;
            } else {
                cell.kind = PastedTable::Cell::kText;
                cell.text = cells.CellTextBuffer();
            }
        }
    return table;
}

// Gives an empty table when the format has no table reader, and raises an error when the temporary
// file cannot be written or opened.
PastedTable ReadPastedTable(const std::string& bytes, int formatCode) {
    PastedTable table;
    const bool binary = FormatIsBinary(formatCode);
    // The units outlive the reader, which may close its unit as it goes.
    std::unique_ptr<BytesFile> file;
    UNIT fileUnit("PASTE");
    MEMORYUNIT memory("PASTE", 0);
    UNIT* unit = &memory;
    if (binary) {
        file = std::make_unique<BytesFile>(bytes);
        if (file->Path().empty()) RaiseError(Msg::FileCannotBeOpenedBecause, "(temporary file)", LastFileErrorText());
        fileUnit.SetMode(kUnitBinary);
        fileUnit.SetFileName(file->Path().c_str());
        fileUnit.SetQuiet(true);
        if (!fileUnit.Open()) RaiseError(Msg::FileCannotBeOpenedBecause, file->Path().c_str(), LastFileErrorText());
        unit = &fileUnit;
    } else {
        memory.SetContents(bytes.data(), bytes.size());
    }
    std::unique_ptr<EBaseRead> reader = CreateReaderForFormat(formatCode);
    auto* cells = dynamic_cast<ETableRead*>(reader.get());
    if (!cells) return table;
    reader->SetUnit(unit);
    cells->Restart();
    table = TableOfScan(*cells);
    // The reader was handed a pointer to the unit, so it goes first and the unit is closed after
    // it.
    reader.reset();
    fileUnit.CloseQuietly();
    return table;
}
