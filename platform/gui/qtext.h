// Engine text to and from the toolkit's strings.
#pragma once
#include <QString>
#include <string>

#include "platform/gui/ansi.h"

namespace plat {

inline QString ToQt(std::string_view text) {
    // The explicit length spares fromUtf16 the search for a terminating zero, and the QString
    // copies the characters, so wide may go when the function returns.
    const std::u16string wide = AnsiToUtf16(text);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}
inline std::string FromQt(const QString& text) {
    return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<size_t>(text.size())));
}

}  // namespace plat
