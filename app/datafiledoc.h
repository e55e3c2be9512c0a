// The window on a native data file: a list of the file's series (name, first date, number
// of values, first comment line). Opening a file in one makes it the unit DATA, so that
// DATA without a file reads the file the window shows.
//
// The file is read on the interpreter thread, where its errors are told in an alert; a
// file that is not a native data file (or is damaged) leaves no window.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/exportdoc.h"
#include "framework/twod.h"

// Whether a file's name ends in the native data files' extension (".vkd", any case).
bool HasDataFileExtension(const std::string& path);

// A series of a native data file as its window lists it.
struct DataFileSeries {
    std::string name;
    std::string from;  // the date of the first value
    std::int64_t count = 0;
    std::string comment;
};

// The series of a native data file in directory order (engine side: 1827 when the file is
// not one, 1828 when it is damaged).
std::vector<DataFileSeries> ReadDataFileDirectory(std::FILE* stream, const char* path);
// Makes the file the unit DATA: the unit found or made, its old file closed, its
// redirection gone, its counters reset, reading the file in binary mode under the path
// (engine side: 1805 when DATA is a fixed open unit). DATA opens the file by that name,
// so neither the window nor CLOSE DATA can close the other's file.
void OfferFileAsDataUnit(const std::string& path);

// The list prints, and copies as a table, through the export document's rows.
class VoskDataFileDocument : public ETwoDDisplayDocument, public EExportDocument {
public:
    VoskDataFileDocument();
    ~VoskDataFileDocument() override;

    // The window on an open file: owns tells whether the window closes it when it goes.
    // Reads the series and offers the file as the unit DATA on the interpreter thread.
    void OpenOn(std::FILE* file, const std::string& path, bool owns);
    void OnOpen() override;

    // The series the window lists (GUI thread).
    void SetSeries(std::vector<DataFileSeries> series);
    const std::vector<DataFileSeries>& Series() const { return series_; }
    // True once the file's series have been read into the window.
    bool Loaded() const { return loaded_; }
    const std::string& Path() const { return path_; }

    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override;
    int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) override;
    int GetColumnLabel(std::int64_t column, std::string& text, int& alignment) override;
    int ColumnWidth(std::int64_t column) override;
    int GetCellValue(std::int64_t row, std::int64_t column, double& value) override;

    std::int64_t RowCount(int) override { return static_cast<std::int64_t>(series_.size()); }
    std::int64_t ColumnCount(int) override;
    int IsRowIncluded(int, std::int64_t row) override { return row >= 0 && row < RowCount(0) ? 1 : 0; }
    int IsColumnIncluded(int, std::int64_t column) override { return column >= 0 && column < ColumnCount(0) ? 1 : 0; }
    void GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat& format) override;
    void GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind, CellFormat& format) override;

private:
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    std::string path_;
    std::vector<DataFileSeries> series_;
    bool loaded_ = false;
    // Read and cleared on the GUI thread only: the interpreter's work reaches the window
    // through it, and finds it null once the window has gone.
    std::shared_ptr<VoskDataFileDocument*> self_;
};
