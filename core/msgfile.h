// The message file: one message a line, "number. text". The texts hold printf-like
// conversions that take the message's arguments in order.
#pragma once
#include <cstddef>
#include <string_view>

#include "sources/formatio/fmtarg.h"

// Loads the named message file (a bare name is looked for among the shipped files).
// Reports its own failure on the output and returns false.
bool OpenMessageFile(const char* name = "voskerrs.msg");
// Replaces the catalogue with the messages of a text: lines without a number and a point
// are ignored, leading blanks and CR are dropped, the first of two equal numbers wins.
void LoadMessageCatalogue(std::string_view text);
// The text of a message, or null.
const char* MessageText(int number);
std::size_t MessageCount();

// Formats a message text with typed arguments into out (at most capacity-1 bytes and a
// terminating zero) through FormatCore, leniently: a conversion that does not match its
// argument prints what it can. Returns the length written.
std::size_t FormatMessageArgs(char* out, std::size_t capacity, const char* text, FmtArgs args);
