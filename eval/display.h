// The line builder of DISPLAY: items (values, pictures, position codes) placed into one
// line of at most 255 columns, which is then written, stored or held for the next DISPLAY.
//
// DISPLAY's items are kept in a compact code form, the same whether the instruction runs
// at once or inside a compiled block, so both give the same bytes:
//   0 or 1, relative flag, alignment, expression code   a position code (1: sticky)
//   2, width, decimals                                  a picture given literally
//   3, expression code                                  a picture from a STRING expression
//   4, expression code                                  a value to display
//   5                                                   the end of the line
// An expression code is an ExpressionCode written inline (its word 0 gives its length).
#pragma once
#include <cstdint>
#include <vector>

#include "eval/evaluator.h"

inline constexpr Word kDisplayPosition = 0;
inline constexpr Word kDisplayStickyPosition = 1;
inline constexpr Word kDisplayPicture = 2;
inline constexpr Word kDisplayPictureText = 3;
inline constexpr Word kDisplayValue = 4;
inline constexpr Word kDisplayEnd = 5;

// Alignment of a position code.
inline constexpr Word kAlignNone = 0;
inline constexpr Word kAlignLeft = 1;    // <
inline constexpr Word kAlignRight = 2;   // >
inline constexpr Word kAlignCentre = 3;  // ^
inline constexpr Word kAlignPoint = 4;   // .

struct DisplayOptions {
    StringStorage* store = nullptr;       // STORE=: the line goes into this STRING variable
    bool hold = false;                    // HOLD: keep the line for the next DISPLAY
    char delimiter = ' ';                 // written after every item
    void (*writeLine)(const char* line) = nullptr;  // writes one line (null: the current output)
};

// Appends items in the code form.
class DisplayCode {
public:
    void Position(bool sticky, bool relative, Word alignment, const ExpressionCode* position);
    void Picture(Word width, Word decimals);
    void PictureText(const ExpressionCode* picture);
    void Value(const ExpressionCode* value);
    void End();
    const Word* Words() const { return words_.data(); }
    std::vector<Word>& Storage() { return words_; }

private:
    void Append(const ExpressionCode* code);
    std::vector<Word> words_;
};

// Runs the items up to their end code.
void RunDisplayCode(const Word* words, const DisplayOptions& options);

// Turns a picture ("###.##", "*.##", "*", "####") into a width (0 free format, -1 free
// width with fixed decimals) and decimals; error 1204 with the text when it is not valid.
void DisplayPictureFormat(const char* picture, Word* width, Word* decimals);

// Forgets a held line (workspace reset).
void ResetDisplayState();
