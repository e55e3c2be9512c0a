// READ in a table format: the format's reader scans the unit's file into its grid, and
// the values of the cell block are handed out one at a time, row by row.
#include <memory>
#include <string>

#include "core/errors.h"
#include "core/units.h"
#include "formats/dataexchange.h"
#include "formats/mat.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/tableread.h"

namespace {

// Opens a unit as a table file and hands its cells to READ through one interface. OpenValueReader
// resolves the format, makes its table reader and gives it the unit, the sheet and the cell block;
// the object it returns passes each request on to that reader. The reader is held twice, as owner
// and as table reference, and both name the same object.
class ReaderValues final : public TableValueReader {
public:
    ReaderValues(std::unique_ptr<EBaseRead> reader, ETableRead& table, int mode)
        : reader_(std::move(reader)), table_(table), mode_(mode) {}

    int ReadInteger(std::int64_t& out) override { return table_.ReadInteger(out); }
    int ReadReal(double& out) override { return table_.ReadReal(out); }
    int ReadComplex(double& re, double& im) override { return table_.ReadComplex(re, im); }
    int ReadShortText(char* out17) override { return table_.ReadShortText(out17); }
    int ReadLongText(char* out256) override { return table_.ReadLongText(out256); }
    void NextRow() override { table_.NextRow(); }
    int Mode() const override { return mode_; }
    void SelectArray(const char* name, std::int64_t& rows, std::int64_t& columns) override {
        // The name must be set before Restart, which scans for it, and the grid's sizes are those
        // of the named array only after that.
        table_.sheetGiven = 1;
        table_.sheetName = name;
        table_.Restart();
        rows = table_.Grid().Rows();
        columns = table_.Grid().Columns();
    }

private:
    std::unique_ptr<EBaseRead> reader_;
    ETableRead& table_;
    int mode_;
};

}  // namespace

std::unique_ptr<TableValueReader> OpenValueReader(const ValueReadRequest& q) {
    const DataFormatCode code = FormatFromExtension(q.format.c_str());
    const DataFormatRecord* format = FindDataFormat(code);
    // A text that names no format is already reported by the line above; this stops a known format
    // that READ does not take.
    if (!format || !(format->takenBy & kTakenByRead)) ReportUnsupportedFormat(q.format.c_str());
    std::unique_ptr<EBaseRead> reader = CreateReaderForFormat(code);
    auto* table = dynamic_cast<ETableRead*>(reader.get());
    if (!table) RejectFormatCode(code);
    // The code says only that the format is FORTRAN; the layout, such as (5F8.2), is in the text,
    // so the reader gets it whole.
    if (code == kFormatFortran) reader->SetSourceText(q.format.c_str());
    std::string name = q.unit.empty() ? std::string("DATA") : q.unit;
    UNIT* unit = OpenUnit(name.c_str(), FormatIsBinary(code) ? kOpenReadBinary : kOpenReadText, static_cast<int>(code));
    if (!unit) return nullptr;
    reader->SetUnit(unit);
    reader->sheetGiven = q.sheet.empty() ? 0 : 1;
    reader->sheetName = q.sheet;
    // The request counts from 1 and the reader from 0: top 3 becomes row 2, bottom 10 becomes row
    // 9. Zero or less means not given.
    reader->topRow = q.top > 0 ? q.top - 1 : 0;
    reader->firstDataRow = reader->topRow;
    reader->leftColumn = q.left > 0 ? q.left - 1 : 0;
    reader->bottomRow = q.bottom > 0 ? q.bottom - 1 : -999;
    reader->rightColumn = q.right > 0 ? q.right - 1 : -999;
    // Reading by name wins when a record has both flags.
    const int mode = (format->takenBy & kReadByName) ? 3 : (format->takenBy & kReadRowByRow) ? 2 : 1;
    // Named arrays are found when each is read; the other formats are scanned now.
    if (auto* matlab = dynamic_cast<DataMatlab*>(reader.get())) matlab->namedArrays = true;
    if (mode != 3) table->Restart();
    return std::make_unique<ReaderValues>(std::move(reader), *table, mode);
}
