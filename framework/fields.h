// The readers of typed fields that every dialog uses: numbers, missing values, symbol
// names, integer steps and combo-box lists.
#pragma once
#include <string>
#include <vector>

// A bound of exactly this value is not checked.
inline constexpr double kNoBound = -999;
// An integer step bound of this value is not checked.
inline constexpr long kNoStepBound = -32766;

// 0: a number is in out; 1: the text is empty (out set to 0 unless required);
// -1 ill-formatted (out untouched); -2 below low; -3 above high.
int ParseNumberText(const char* text, double* out, double low, double high, int required);
// 1 with out set to the missing value when the text has no digit but a point or an N.
int ParseMissingText(const char* text, double* out);
// Checks and copies a symbol name in capitals. 0 good; -1 a character that cannot be in
// a name; -21 a blank within the name; -22 the name does not start with a letter.
int CheckNameText(const char* text, std::string& out, int length);
// The text of an integer field after one step of its up-down control (nullopt-like: an
// ill-formatted text gives an empty result and ok false).
std::string StepIntegerText(const std::string& text, long step, long low, long high, long emptyValue, bool& ok);
// The entries a combo box gets from a text: one a line, the piece after the last newline
// included (an empty last entry after a final newline).
std::vector<std::string> SplitComboText(const char* text);

// The complaint texts of the field readers.
const char* NumberComplaint(int result, bool required);
const char* NameComplaint(int result);
