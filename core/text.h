// Text and name utilities. Texts are 8-bit; case folding is ASCII only.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int kNameLength = 16;    // significant characters of an object name
inline constexpr int kMaxTextLength = 255;  // longest text an expression builds

// The text upper-cased into a 16-character field, blank-padded (in place is allowed).
void NameCopyPad16(char* field, const char* text);
// The 16-character field as a zero-terminated text without trailing blanks (out needs 17
// bytes; in place is allowed). Returns the length.
int NameToText16(char* out, const char* field);
// n in decimal in the field, blank-padded.
void NumberToName16(char* field, std::int64_t n);
// The name with the number written after its last non-blank character, upper-cased.
void NameAppendNumber16(char* field, const char* name, std::int64_t number);
// Two 16-character blank-padded names equal without regard to case.
bool NameEqual16(const char* a, const char* b);
// A 16-character name against a pattern: ? any one character, * the rest; no case.
bool NameMatchWildcard16(const char* name, const char* pattern);

// Picture match: "?" any character, "#" a digit, "*" any run (longest first), other
// characters equal without regard to case; the end of the pattern matches the end of the
// text or a blank.
bool PictureMatch(const char* text, const char* pattern);
// The same over length characters of text from start; the length matched, or -1.
int PictureMatchAt(const char* text, int start, int length, const char* pattern);

// The part of text from the 0-based start for count characters. A negative start counts
// from the end; a negative or overlong count runs to the end; a start outside the text
// gives the empty text. out must hold strlen(text)+1 bytes.
void SubString(char* out, const char* text, int start, int count);
void StrCopyUpper(char* out, const char* text);
void StrCopyLower(char* out, const char* text);
// The difference of the first differing upper-cased characters; 0 when equal.
int StrCmpNoCase(const char* a, const char* b);
// In place: drops a leading quote character (" ' or ^) and the blanks after it, and
// trailing blanks and quote characters.
void StripQuotes(char* text);
// In place: steps back over trailing blanks, tabs and the bytes A0 and FE, keeps one blank
// when one followed the last other character, and appends the addition until the text
// holds 255 characters. text must hold 256 bytes.
void AppendAfterBlank(char* text, const char* addition);
// Copies the first n characters of text (all when n is 0) less trailing blanks, tabs and
// the bytes A0 and FE, ends the copy with a zero and returns the position of that zero.
char* CopyTrimmed(char* destination, const char* text, std::size_t n);
// Copies text to output with each doubled backslash turned into a line break; a text with
// none is broken at the blank nearest to position 2*width and then to width, looking
// forward first at each distance. Returns the number of lines. output must hold
// strlen(text)+1 bytes.
int SplitTextLines(const char* text, char* output, int width);

// A series name: a letter or % first, then letters, digits, $, % or _. Upper-cases the
// name in place.
bool ValidateSeriesName(char* name);
// An identifier: a letter or % first, then letters, digits, $ or _. Upper-cases it in place.
bool ValidateIdentifier(char* name);
