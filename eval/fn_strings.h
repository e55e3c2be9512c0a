// The text and label built-ins (records in eval/builtins.def). Texts are at most 255
// characters; labels 16, blank-padded.
#pragma once
#include "eval/builtins.h"

// %CONCAT(base, add): base less its trailing blanks, then add, cut at 16 characters.
void BuiltinConcat(const BuiltinRecord& self);
// %STRING(n): n in decimal as a LABEL.
void BuiltinStringOfNumber(const BuiltinRecord& self);
// %LEFT(s, n), %RIGHT(s, n), %MID(s, position, count): parts of a text.
void BuiltinLeft(const BuiltinRecord& self);
void BuiltinRight(const BuiltinRecord& self);
void BuiltinMid(const BuiltinRecord& self);
// %STRLEN(s): the number of characters.
void BuiltinStrLen(const BuiltinRecord& self);
// %STRREP(s, n): s n times, at most 255 characters.
void BuiltinStrRep(const BuiltinRecord& self);
// %STRUPPER(s), %STRLOWER(s): case-folded copies.
void BuiltinStrUpper(const BuiltinRecord& self);
void BuiltinStrLower(const BuiltinRecord& self);
// %STRCMP(a, b), %STRCMPNC(a, b): -1, 0 or 1; the second without regard to case.
void BuiltinStrCmp(const BuiltinRecord& self);
void BuiltinStrCmpNoCase(const BuiltinRecord& self);
// %STRMATCH(s, pattern): 1 when s matches the picture ("?", "#", "*"), else 0.
void BuiltinStrMatch(const BuiltinRecord& self);
// %STRTRIM(s): s without its enclosing quote characters and blanks.
void BuiltinStrTrim(const BuiltinRecord& self);
// %STRESCAPE(s, chars, escape): s with the escape character before each of chars.
void BuiltinStrEscape(const BuiltinRecord& self);
// %STRFIND(s, f): the 1-based position of f in s without regard to case, 0 when none.
void BuiltinStrFind(const BuiltinRecord& self);
// %VALUE(s): the decimal number at the start of s, 0 when there is none.
void BuiltinValue(const BuiltinRecord& self);
// %BESTREP(A, width), %MINIMALREP(A, width): a picture that shows A's elements.
void BuiltinBestRep(const BuiltinRecord& self);
void BuiltinMinimalRep(const BuiltinRecord& self);
// %STRVAL(x, picture): x formatted with a picture of "#" digit places, a point and "*";
// error 1204 for a picture that is not one (or is longer than a text can be).
void BuiltinStrval(const BuiltinRecord& self);
