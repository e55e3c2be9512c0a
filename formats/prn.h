// Labelled and delimited text: one reader and one writer for PRN (labels and numbers
// separated by blanks) and the delimited texts, CDF (comma-delimited) and TSD
// (tab-delimited), each taking its delimiter and quote from its format's record.
#pragma once
#include "formats/registry.h"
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
    FieldSeparation separation_;
};

// The writer of labelled and delimited text: the delimiter and quote of the code's record
// (labelled text, PRN, where the record has no delimiter: texts quoted, each field
// followed by a blank).
class CopyDelimited final : public ETableCopy {
public:
    explicit CopyDelimited(DataFormatCode code);
    void BeginRow(std::int64_t) override { firstInRow_ = true; }
    void EndRow(std::int64_t) override;
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override;
    void WriteReal(std::int64_t row, std::int64_t column, double value, int flags) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) override;
    void WriteMissing(std::int64_t row, std::int64_t column) override;
    void WriteEmpty(std::int64_t row, std::int64_t column) override;
    void Finish() override;

private:
    bool Labelled() const { return text_.delimiter == 0; }
    void Separate();
    DelimitedText text_;
    char delimiter_[2] = {};  // the delimiter as a text
    char emptyText_[3] = {};  // an empty text: two quotes, or nothing for bare texts
    bool firstInRow_ = true;
};

// Texts as the writers put them: trailing blanks, tabs and the bytes A0 and FE removed.
void TrimWrittenText(const char* text, char* out, std::size_t capacity);
