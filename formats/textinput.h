// Text input of the data-file readers: a character source over an I/O unit with a
// push-back stack, and the field and line operations that split lines into fields and put
// each field into the source's cell text.
#pragma once
#include <cstdint>
#include <vector>

class UNIT;

inline constexpr int kMaxFieldLength = 255;

// Field separation. Loose (no delimiter): blanks, tabs and commas separate fields, runs of
// blanks or tabs being one separator (labelled text). Strict (a delimiter, the one of a
// delimited-text format's record): only the delimiter separates fields, two in a row
// giving an empty field, and blanks inside a field are kept (delimited text as spreadsheets
// and CSV writers make it); a field that begins with the quote ends at the closing quote,
// a doubled quote inside standing for one. A quote of 0 quotes nothing.
struct FieldSeparation {
    char delimiter = 0;
    char quote = 0;
    bool Loose() const { return delimiter == 0; }
};

// Characters are taken from the unit's read-ahead block in place; what was taken goes back
// to the unit when the next block is needed, when the source changes units and when it
// goes. The fields read go into the cell text the source is made with (kCellTextSize
// characters, its reader's).
class TextDataUnit {
public:
    explicit TextDataUnit(char* cell) : cell_(cell) {}
    ~TextDataUnit();
    TextDataUnit(const TextDataUnit&) = delete;
    TextDataUnit& operator=(const TextDataUnit&) = delete;
    void SetUnit(UNIT* unit);
    UNIT* Unit() const { return unit_; }
    // The text of the field read last.
    char* Cell() const { return cell_; }
    // The next character: '\n' at a line end, -1 at the end (the end flag is then set).
    int GetChar() {
        if (pushed_.empty() && next_ < end_) {
            const int c = static_cast<unsigned char>(*next_++);
            if (c == '\n') ++lines_;
            return c;
        }
        return SlowChar();
    }
    void PushChar(int c) { pushed_.push_back(c); }
    int PeekChar();
    bool AtEnd() const { return atEnd_ && pushed_.empty(); }
    // Forgets pushed characters, the characters in view and the end flag (after the unit
    // was rewound).
    void Reset();
    // The characters in view from the current one (the next block viewed when none are
    // left), when no character is pushed back and the view holds a line end: [begin, line
    // end) with the line end not taken. False otherwise (the caller goes character by
    // character).
    bool LineInView(const char*& begin, const char*& lineEnd);
    // The end of the characters in view.
    const char* ViewEnd() const { return end_; }
    // Moves the current position to a point inside the view returned by LineInView.
    void SkipTo(const char* at) { next_ = at; }
    // Moves the current position past the line end of that view.
    void SkipLineEnd(const char* lineEnd) {
        next_ = lineEnd + 1;
        ++lines_;
    }
    // Lines read (line ends passed).
    std::int64_t LineNumber() const { return lines_; }
    // Fields that were longer than kMaxFieldLength since the last Reset.
    std::int64_t longFields = 0;
    // Whether the field read last was cut to kMaxFieldLength characters: its text is then
    // not what the file holds and must not be taken for a number.
    bool fieldCut = false;

private:
    int SlowChar();
    // Hands back what was taken and views the unit's next block; false at the end (the end
    // flag is then set).
    bool FillView();
    // Hands the characters taken from the view back to the unit as read and drops the view.
    void Release();
    char* cell_;
    UNIT* unit_ = nullptr;
    const char* begin_ = nullptr;  // the view: the unit's block from begin_ to end_
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    const char* lineEnd_ = nullptr;  // the next line end in view at or after next_, or null
    std::vector<int> pushed_;
    bool atEnd_ = false;
    // Set until the first block is viewed: a UTF-8 byte-order mark there is passed over.
    bool atStart_ = true;
    std::int64_t lines_ = 0;
};

bool IsDataBlank(int c);
// Reads and drops characters up to and including the next line end.
void SkipRestOfLine(TextDataUnit& source);
// Reads the next field of the current line into the source's cell text; 1 when a field was
// read (an empty field between two separators counts), 0 at the end of the line or the
// source. A field longer than 255 characters keeps its first 255; the rest of it is
// dropped (it never becomes another field) and warning 1852 tells once per source.
int ReadDelimitedField(TextDataUnit& source, FieldSeparation separation = {});
// A field of delimited text that is a plain number (ParsePlainNumber), read without
// going through the source's cell text: its kind with the value, the field and its
// separator taken. 0, with nothing taken, for any other field and for labelled text.
int ReadNumberField(TextDataUnit& source, FieldSeparation separation, double& value);
// The first field at or after the current position, passing over lines without one.
int NextLineWithField(TextDataUnit& source, FieldSeparation separation = {});
// The rest of the line, at most 255 characters, into the source's cell text; the rest of
// the line is skipped. 1 when anything was read.
int ReadTextLine(TextDataUnit& source);
// Reads up to 200 characters: 1 when fewer than 6 are control characters other than tab,
// line feed and carriage return.
int LooksLikeText(TextDataUnit& source);
