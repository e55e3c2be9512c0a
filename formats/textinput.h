// Text input of the data-file readers: a character source over an I/O unit with a
// push-back stack, and the field and line operations that split lines into fields and put
// each field into the cell-text buffer.
#pragma once
#include <cstdint>
#include <vector>

class UNIT;

inline constexpr int kMaxFieldLength = 255;

// Field separation. Loose: blanks, tabs and commas separate fields, runs of blanks or tabs
// being one separator (labelled text). Strict comma or tab: only that character separates
// fields, two in a row giving an empty field, and blanks inside a field are kept
// (delimited text as spreadsheets and CSV writers make it; a doubled quote inside a
// double-quoted field stands for one quote).
enum class FieldSeparation { kLoose, kStrictComma, kStrictTab };

class TextDataUnit {
public:
    TextDataUnit() = default;
    void SetUnit(UNIT* unit) { unit_ = unit; }
    UNIT* Unit() const { return unit_; }
    // The next character: '\n' at a line end, -1 at the end (the end flag is then set).
    int GetChar();
    void PushChar(int c) { pushed_.push_back(c); }
    int PeekChar();
    bool AtEnd() const { return atEnd_ && pushed_.empty(); }
    // Forgets pushed characters and the end flag (after the unit was rewound).
    void Reset();
    // Lines read (line ends passed).
    std::int64_t LineNumber() const { return lines_; }
    // Fields that were longer than kMaxFieldLength since the last Reset.
    std::int64_t longFields = 0;

private:
    UNIT* unit_ = nullptr;
    std::vector<int> pushed_;
    bool atEnd_ = false;
    std::int64_t lines_ = 0;
};

bool IsDataBlank(int c);
// Reads and drops characters up to and including the next line end.
void SkipRestOfLine(TextDataUnit& source);
// Reads the next field of the current line into the cell-text buffer; 1 when a field was
// read (an empty field between two separators counts), 0 at the end of the line or the
// source. A field longer than 255 characters keeps its first 255; the rest of it is
// dropped (it never becomes another field) and warning 1852 tells once per source.
int ReadDelimitedField(TextDataUnit& source, FieldSeparation separation = FieldSeparation::kLoose);
// The first field at or after the current position, passing over lines without one.
int NextLineWithField(TextDataUnit& source, FieldSeparation separation = FieldSeparation::kLoose);
// The rest of the line, at most 255 characters, into the buffer; the rest of the line is
// skipped. 1 when anything was read.
int ReadTextLine(TextDataUnit& source);
// Reads up to 200 characters: 1 when fewer than 6 are control characters other than tab,
// line feed and carriage return.
int LooksLikeText(TextDataUnit& source);
