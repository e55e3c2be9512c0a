// The engine's text is 8-bit Windows-1252; the toolkit's is Unicode. These convert at the
// boundary between the two.
#pragma once
#include <string>
#include <string_view>

namespace plat {

std::u16string AnsiToUtf16(std::string_view text);
// Characters Windows-1252 cannot hold become '?'.
std::string Utf16ToAnsi(std::u16string_view text);

}  // namespace plat
