/*
 * Lists the series of a native data file in a read-only grid whose cells also serve printing and
 * export. OpenOn notes the path and calls OnOpen, which posts the reading to the interpreter;
 * there ReadDataFileDirectory makes one row for each series and the file becomes the unit DATA.
 * The rows then go back to the GUI thread, where SetSeries stores them, or the window is destroyed
 * if the reading failed. Until SetSeries runs the grid has no rows and Loaded is false.
 */
#include "app/datafiledoc.h"

#include <cctype>

#include "app/interpreter.h"
#include "core/datelabels.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/uicallbacks.h"
#include "core/units.h"
#include "formats/vkdfile.h"
#include "platform/gui/guicall.h"

namespace {

// The order of the columns is fixed in several places: the names, the widths and the switch in
// GetCellText follow it, and the methods below test for column 2 (Obs) by number. Moving a column
// means changing them all.
constexpr int kColumns = 4;
const char* const kColumnNames[kColumns] = {"Series", "From", "Obs", "Comment"};
const int kColumnChars[kColumns] = {10, 10, 7, 40};

// Cuts trailing spaces only, and takes null as empty text.
std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

bool HasDataFileExtension(const std::string& path) {
    // Without this check a shorter name would make size() - 4 wrap around and substr throw.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = lexical::LowerChar(c);
    return tail == ".vkd";
}

// Walks the directory from record 0 until NextSeriesRecord gives 0. The stream remains the
// caller's to close, which OnOpen does both after success and after an error.
std::vector<DataFileSeries> ReadDataFileDirectory(std::FILE* stream, const char* path) {
    VkdFile file;
    if (!stream || !file.OpenExisting(stream)) RaiseErrorHere(Msg::NotNativeDataFile, path ? path : "");
    std::vector<DataFileSeries> out;
    std::int64_t steps = 0;
    for (std::int32_t record = file.NextSeriesRecord(0, steps); record != 0; record = file.NextSeriesRecord(record, steps)) {
        // The record has to be selected first: the name, calendar, count and comments read below
        // take no record number and refer to the selected series.
        file.SelectSeries(record);
        DataFileSeries s;
        char name[17];
        file.SeriesName(name);
        s.name = name;
        char date[kDateLabelBytes];
        // The label of entry 1 in the series' own calendar is its first date. Trimmed leaves
        // leading spaces, so the loop after it removes those.
        s.from = Trimmed(FormatDateText(1, file.Series().calendar, date, sizeof date));
        while (!s.from.empty() && s.from.front() == ' ') s.from.erase(0, 1);
        s.count = file.Series().valueCount;
        char comments[2][81];
        if (file.GetSeriesComments(comments) > 0) s.comment = Trimmed(comments[0]);
        out.push_back(std::move(s));
    }
    file.Close();
    return out;
}

void OfferFileAsDataUnit(const std::string& path) {
    CreateNamedUnit("DATA", path.c_str(), kUnitBinary);
}

VoskDataFileDocument::VoskDataFileDocument()
    : ETwoDDisplayDocument(0, kDisplayNoEditor, 0), self_(std::make_shared<VoskDataFileDocument*>(this)) {
    SetReadOnly(1);
}

// Work still queued holds its own share of the self_ holder, so the holder outlives the window and
// the work finds null in it instead of a dangling pointer.
VoskDataFileDocument::~VoskDataFileDocument() {
    *self_ = nullptr;
    if (file_ && ownsFile_) std::fclose(file_);
    file_ = nullptr;
}

// The path must be stored before OnOpen, which copies it for the interpreter. The stream given
// here is not read, only kept until the destructor closes it if the window owns it.
void VoskDataFileDocument::OpenOn(std::FILE* file, const std::string& path, bool owns) {
    file_ = file;
    ownsFile_ = owns;
    path_ = path;
    SetTitle(path.c_str());
    OnOpen();
}

// The posted work captures copies of the path and the holder, not the window itself, which may be
// gone by the time the work runs.
void VoskDataFileDocument::OnOpen() {
    const std::string path = path_;
    const std::shared_ptr<VoskDataFileDocument*> self = self_;
    PostToInterpreter(
        [path, self] {
            struct Work {
                std::string path;
                std::vector<DataFileSeries> series;
            } work{path, {}};
            // The engine reads the file through a stream of its own.
            const bool ok = RunInDialogErrorMode(
                [](void* context) {
                    auto& w = *static_cast<Work*>(context);
                    std::FILE* stream = std::fopen(w.path.c_str(), "rb");
                    if (!stream) RaiseErrorHere(Msg::NotNativeDataFile, w.path.c_str());
                    try {
                        w.series = ReadDataFileDirectory(stream, w.path.c_str());
                    } catch (...) {
                        // The stream is a plain C handle that nothing else releases, so it is
                        // closed before the error travels on to RunInDialogErrorMode.
                        std::fclose(stream);
                        throw;
                    }
                    std::fclose(stream);
                    // Reached only after the whole directory was read, so a file that fails to
                    // read does not replace the unit DATA.
                    OfferFileAsDataUnit(w.path);
                },
                &work, [](const char* line) { UICallbacks().Alert(line); });
            // The lambda refers to ok, self and work on the interpreter's stack, so it has to
            // finish before the posted work returns.
            plat::GuiCall([&] {
                VoskDataFileDocument* window = *self;
                if (!window) return;
                if (ok) window->SetSeries(std::move(work.series));
                else window->Destroy();
            });
        },
        false);
}

void VoskDataFileDocument::SetSeries(std::vector<DataFileSeries> series) {
    series_ = std::move(series);
    loaded_ = true;
    UpdateExtents();
    InvalidateAll();
}

void VoskDataFileDocument::GetDimensions(std::int64_t& rows, std::int64_t& columns) {
    rows = static_cast<std::int64_t>(series_.size());
    columns = kColumns;
}

// A cell outside the list gives empty text and kCellEmpty, but the format is filled in either way.
int VoskDataFileDocument::GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) {
    text.clear();
    format.alignment = column == 2 ? 1 : 0;
    format.spanEnd = kSpanNone;
    if (row < 0 || row >= static_cast<std::int64_t>(series_.size()) || column < 0 || column >= kColumns) return kCellEmpty;
    const DataFileSeries& s = series_[static_cast<size_t>(row)];
    switch (column) {
        case 0: text = s.name; break;
        case 1: text = s.from; break;
        case 2: text = std::to_string(s.count); break;
        default: text = s.comment; break;
    }
    return kCellOrdinary;
}

int VoskDataFileDocument::GetColumnLabel(std::int64_t column, std::string& text, int& alignment) {
    text = column >= 0 && column < kColumns ? kColumnNames[column] : "";
    alignment = 0;
    return 1;
}

// Widths are characters times charWidth, with 8 standing in while charWidth is not set: the
// Comment column is then 40 * 8 = 320.
int VoskDataFileDocument::ColumnWidth(std::int64_t column) {
    const int chars = column >= 0 && column < kColumns ? kColumnChars[column] : 10;
    return chars * (charWidth > 0 ? charWidth : 8);
}

// Only the count is a number. Other columns, and rows outside the list, give 0 and a result of -2,
// which GetCell takes as "keep this as text".
int VoskDataFileDocument::GetCellValue(std::int64_t row, std::int64_t column, double& value) {
    if (column == 2 && row >= 0 && row < static_cast<std::int64_t>(series_.size())) {
        value = static_cast<double>(series_[static_cast<size_t>(row)].count);
        return 1;
    }
    value = 0;
    return -2;
}

std::int64_t VoskDataFileDocument::ColumnCount(int) {
    return kColumns;
}

void VoskDataFileDocument::GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat& format) {
    const bool known = column >= 0 && column < kColumns;
    name = known ? kColumnNames[column] : "";
    format.width = known ? kColumnChars[column] : 10;
    format.alignment = column == 2 ? 1 : 0;
    format.decimals = 0;
}

// Every cell gets its text, and a valid count gets its number as well, with the kind raised from
// text to integer.
void VoskDataFileDocument::GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind,
                                   CellFormat& format) {
    value = 0;
    kind = kExportText;
    GetCellText(row, column, text, format);
    if (column == 2 && GetCellValue(row, column, value) == 1) kind = kExportInteger;
}
