// Table readers: a format supplies a cell enumerator; the scan into the grid, date
// detection, the label-row repair, the loop that reads series out of the grid, and the
// sequential reads are shared.
#pragma once
#include <string>
#include <vector>

#include "formats/reader.h"

// Results of the sequential reads.
inline constexpr int kReadOk = 0;
inline constexpr int kReadEndOfRow = -1;
inline constexpr int kReadEnd = -2;

class ETableRead : public EBaseRead {
public:
    void ReadInto(EDataTarget& target) override;
    void DetectDates() override;

    // Opens the source: sets the labels flag, the option set, and the shape when known.
    virtual int OpenFile() = 0;
    // The next cell with its position (from 0): its text in the cell-text buffer or its
    // number in currentNumber; returns the cell kind, kCellEndOfFile at the end.
    virtual int NextItem(std::int64_t& row, std::int64_t& column) = 0;
    virtual void CloseFile() {}
    // Puts the cells that follow straight into the grid, as far as it can, where they are
    // plain numbers of the common forms: the cells NextItem would give, in their places,
    // without a call a cell. NextItem goes on from where it stopped. The default puts none.
    virtual void PutNumberCells() {}
    // The kind of the text in the cell-text buffer; a plain number is converted here
    // (currentNumber, with numberReady set).
    virtual int ClassifyText();
    virtual double TextToReal();
    virtual int ParseDate(const char* text, int kind, CalendarDate& date) { return ParseCellDate(text, kind, dateFormat, date) ? 1 : 0; }
    // Scans the whole source into the grid and sets the reading window.
    virtual int BeginScan();
    virtual int Restart();
    virtual int ReadInteger(std::int64_t& out);
    virtual int ReadReal(double& out);
    virtual int ReadComplex(double& re, double& im);
    virtual int ReadShortText(char* out17);
    virtual int ReadLongText(char* out256);
    virtual void NextRow();

    // The sheets a workbook offers, in its order (none for other formats); known once the
    // file was opened.
    virtual std::vector<std::string> SheetNames() const { return {}; }
    // Opens the source and scans it into the grid as it is laid out before a read, without
    // reading series: 0 when the source cannot be opened.
    int ScanForImport();
    // The file's dates from the grid's cells in the chosen area, read by the reader's date
    // form (the file calendar and fileDates; errors for dates out of order).
    void DeriveFileDates();

    // Resets the detection state and empties the grid.
    void NewScan();
    // Runs NextItem to the end, storing each cell.
    void ScanItems();
    // The kind of a stored cell, with its number in currentNumber or its text in the buffer.
    int GetCell(std::int64_t row, std::int64_t column);
    const CellGrid& Grid() const { return grid_; }
    bool datesDetected = false;
    bool numberReady = false;

protected:
    // Error 1813 for a file whose first line is named DATE when none of its cells is a date.
    void RefuseDateLineWithoutDates();
    void RepairLabelRow();
    CellGrid grid_;
    // The reading window of the sequential reads.
    std::int64_t seqRow_ = 0, seqColumn_ = 0, seqLastRow_ = -1, seqLastColumn_ = -1;
};

// The number of a text (a D exponent read as E); missing when it is no number.
double CellTextToReal(const char* text);
