// The engine's text is 8-bit Windows-1252. These convert from and to Unicode where text
// comes in or goes out in another encoding (files in UTF-8 or UTF-16, the windows).
#pragma once
#include <string>
#include <string_view>

// The Unicode code point of a Windows-1252 byte (the five bytes the code page leaves
// undefined keep their own value).
char32_t CodePointOfCp1252(unsigned char byte);
// The Windows-1252 byte of a code point; '?' for one the code page cannot hold.
char Cp1252OfCodePoint(char32_t code);
// UTF-8 text in Windows-1252; a malformed sequence gives '?' for each byte of it.
std::string Utf8ToCp1252(std::string_view text);
