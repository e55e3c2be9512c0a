// Labelled and delimited text: one reader for PRN (labels and numbers separated by
// blanks), CDF (comma-delimited) and TSD (tab-delimited), and a writer for each.
#pragma once
#include "formats/tableread.h"
#include "formats/textinput.h"
#include "formats/writer.h"

class DataPRN : public ETableRead {
public:
    explicit DataPRN(DataFormatCode code = kFormatPrn) : code_(code) {}
    const char* FormatName() override { return "PRN"; }
    const char* Description() override { return "Labeled, Delimited Text"; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    // Delimited text: the fields of the lines in view that are plain decimal numbers
    // (ParseDecimalExactly), each ended by the delimiter or the line end.
    void PutNumberCells() override;
    int CanReadWithoutLabels() override { return 1; }
    // How the fields of this file are separated (decided when the file opens).
    FieldSeparation Separation() const { return separation_; }

private:
    // Tells the grid the rows the file probably holds, from its size and the lines in view.
    void ExpectRows(const char* begin);
    DataFormatCode code_;
    TextDataUnit source_{CellTextBuffer()};
    bool rowsExpected_ = false;
    std::int64_t row_ = 0, column_ = 0;
    FieldSeparation separation_ = FieldSeparation::kLoose;
};

// The writers share the cell operations and differ in separators and quoting.
class CopyDelimited : public ETableCopy {
public:
    void BeginRow(std::int64_t) override { firstInRow_ = true; }
    void EndRow(std::int64_t) override;
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override;
    void WriteReal(std::int64_t row, std::int64_t column, double value, int flags) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) override;
    void WriteMissing(std::int64_t row, std::int64_t column) override;
    void WriteEmpty(std::int64_t row, std::int64_t column) override;
    void Finish() override;

protected:
    enum class Style { kPrn, kCsv, kTab };
    explicit CopyDelimited(Style style) : style_(style) {}
    void Separate();
    Style style_;
    bool firstInRow_ = true;
};

class CopyPRN final : public CopyDelimited {
public:
    CopyPRN() : CopyDelimited(Style::kPrn) {}
};
class CopyCSV final : public CopyDelimited {
public:
    CopyCSV() : CopyDelimited(Style::kCsv) {}
};
class CopyTDF final : public CopyDelimited {
public:
    CopyTDF() : CopyDelimited(Style::kTab) {}
};

// Texts as the writers put them: trailing blanks, tabs and the bytes A0 and FE removed.
void TrimWrittenText(const char* text, char* out, std::size_t capacity);
