// FORTRAN formats: a format text of edit descriptors (A, D, E, F, G, I; X, H and quoted
// literals; BN and BZ; "/", ":"; groups with repeat counts) cuts input lines into fixed
// fields or lays output lines out. When the descriptors run out inside a record the format
// starts again at its last group (format reversion) on a new record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/tableread.h"
#include "formats/textinput.h"
#include "formats/writer.h"

struct FortranItem {
    char code = 0;      // A D E F G I (data), X H (literal), B, '/', ':', '(' and ')'
    std::string text;   // an H item's literal
    int decimals = 0;   // D to G; for '(' and ')' the distance to the partner, in items
    int width = 0;      // fields and counts; B: 0 BN, 1 BZ; '(' and ')': the nesting level
    int repeat = 1;
    int remaining = 0;  // uses left before the cursor moves on
};

// What the walk does at the control items and record ends: written or read.
class FortranIo {
public:
    virtual ~FortranIo() = default;
    virtual void RecordEnd() = 0;
    virtual void Literal(const FortranItem&) {}
    virtual void Skip(int) {}
};

class Fortran {
public:
    // Parses a format text; errors 102, 1822, 1824, 1825 and 1826 end the instruction.
    void Parse(const char* text);
    void Restart();
    // The next data descriptor, the control items before it performed; null when the stop
    // flag ends the walk first.
    const FortranItem* Next(FortranIo& io);
    const FortranItem* Current() const { return current_; }
    int blankMode = 0;  // 0 BN: blanks are ignored; 1 BZ: blanks inside a field are zeros
    bool stop = false;

private:
    void EnterGroup(std::size_t open);
    std::vector<FortranItem> items_;
    std::size_t cursor_ = 0;
    const FortranItem* current_ = nullptr;
};

class DataFortran final : public ETableRead, private FortranIo {
public:
    const char* Description() override { return "FORTRAN format"; }
    void SetSourceText(const char* text) override { format_.Parse(text); }
    int AllowsOrganization2() override { return 1; }
    int CanReadWithoutLabels() override { return 1; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    double TextToReal() override { return currentNumber; }
    int Restart() override;
    int ReadInteger(std::int64_t& out) override;
    int ReadReal(double& out) override;
    int ReadComplex(double& re, double& im) override;
    int ReadShortText(char* out17) override;
    int ReadLongText(char* out256) override;
    void NextRow() override { SkipRecord(); }

private:
    void RecordEnd() override { NextLine(); }
    void Skip(int n) override;
    // Loads the next line of the file; false at the end (the end flag is then set).
    bool NextLine();
    // The next field into the cell-text buffer, with its kind (its number in
    // currentNumber); 0 when the input has no field left.
    int ReadNextCell();
    // Performs the control items after the last field, then goes to the next record.
    void SkipRecord();
    int FieldKind();
    // The next field for a sequential read, or kReadEnd.
    int SequentialField();
    Fortran format_;
    TextDataUnit source_{CellTextBuffer()};
    std::string line_;
    std::size_t at_ = 0;
    bool lineLoaded_ = false, atEnd_ = false;
    std::int64_t lineNumber_ = 0, column_ = 0, lines_ = -1, perLine_ = -1;
};

class CopyFortran final : public ETableCopy, private FortranIo {
public:
    void SetSourceText(const char* text) override { format_.Parse(text); }
    void AddComment(const char* line, CopyComments&) override;
    void BeginRow(std::int64_t row) override;
    void EndRow(std::int64_t row) override;
    void WriteColumnHeader(std::int64_t, const char*, int, int, const CalendarInfo*) override {}
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override;
    void WriteReal(std::int64_t row, std::int64_t column, double value, int flags) override;
    void WriteMissing(std::int64_t row, std::int64_t column) override;
    void WriteEmpty(std::int64_t row, std::int64_t column) override;
    void WriteDateLabel(std::int64_t row, std::int64_t column, const char* text) override;
    void Finish() override;

private:
    void RecordEnd() override;
    void Literal(const FortranItem& item) override;
    void Skip(int n) override;
    void WriteString(const char* text, const char* what);
    const FortranItem& NextDescriptor();
    void Put(const std::string& text);
    Fortran format_;
    bool wrote_ = false;
};
