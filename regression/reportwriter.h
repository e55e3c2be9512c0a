// The table-writer operations that the report export calls, in the order it calls them:
// output unit; BeginTable (rows, columns); BeginColumnSpecs; ColumnSpec per column;
// EndColumnSpecs; then per row BeginRow, one cell call per column (WriteColumnHeader for
// row 0), EndRow; EndTable; Finish.
//
// Every operation has a harmless default so that a writer supplies only what its format
// needs. Writers print through UnitPrintf to their output unit.
#pragma once
#include <cstdint>

#include "core/units.h"

struct CellDisplayInfo;  // regression/report.h

class ReportTableWriter {
public:
    virtual ~ReportTableWriter() = default;

    void SetOutput(UNIT* unit) { unit_ = unit; }
    UNIT* Output() const { return unit_; }
    // The writer's number format for a real given without its own text.
    const char* NumberPicture() const { return picture_; }

    virtual void BeginTable(std::int64_t /*rows*/, std::int64_t /*columns*/) {}
    // The plain layout of every column, for a table whose columns get no specs (the tables
    // of data files, which call it after BeginTable instead of the column specs).
    virtual void BeginColumns() {}
    virtual void BeginColumnSpecs() {}
    virtual void ColumnSpec(std::int64_t /*column*/, const CellDisplayInfo& /*info*/) {}
    virtual void EndColumnSpecs() {}
    virtual void BeginRow(std::int64_t /*row*/) {}
    virtual void EndRow(std::int64_t /*row*/) {}
    virtual void WriteColumnHeader(std::int64_t column, const char* text, int /*kind*/, std::int64_t /*width*/) {
        WriteText(0, column, text);
    }
    virtual void WriteText(std::int64_t row, std::int64_t column, const char* text) = 0;
    // A text cell with its alignment code and span end (kReportNoSpan: none).
    virtual void WriteLabel(std::int64_t row, std::int64_t column, const char* text, int /*alignment*/,
                            std::int64_t /*spanEnd*/) {
        WriteText(row, column, text);
    }
    // A real with its display text (null: format it with the number picture).
    virtual void WriteReal(std::int64_t row, std::int64_t column, double value, const char* text,
                           int alignment) = 0;
    virtual void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value, int alignment) = 0;
    virtual void WriteEmpty(std::int64_t row, std::int64_t column) { WriteText(row, column, ""); }
    virtual void EndTable() {}
    virtual void Finish() {
        if (unit_) unit_->FlushLine();
    }

protected:
    UNIT* unit_ = nullptr;
    char picture_[257] = "%lf";
};
