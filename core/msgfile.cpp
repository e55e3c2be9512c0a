/*
 * Keeps the message texts in one table for the whole program, keyed by number. Opening a file
 * finds it, reads it whole and hands the text to the parser, which empties the table before
 * filling it again. Lookups hand out pointers into the stored strings, so a text must not be held
 * across the next load.
 */
#include "core/msgfile.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

#include "core/hooks.h"
#include "core/lexical.h"
#include "core/shipped.h"
#include "sources/formatio/printf.h"

namespace {

std::unordered_map<int, std::string>& Catalogue() {
    static std::unordered_map<int, std::string> messages;
    return messages;
}

}  // namespace

void LoadMessageCatalogue(std::string_view text) {
    auto& messages = Catalogue();
    messages.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        std::string_view line = text.substr(pos, end - pos);
        pos = end;
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;

        std::size_t i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t digits = i;
        long number = 0;
        // Nine digits at most keep the number within an int; a tenth digit then stands where the
        // point should be and the line is skipped. "1504. Text" gives number 1504 and text "Text".
        while (i < line.size() && lexical::IsDigit(static_cast<unsigned char>(line[i])) && i - digits < 9)
            number = number * 10 + (line[i++] - '0');
        if (i == digits || i >= line.size() || line[i] != '.') continue;
        ++i;
        while (i < line.size() && line[i] == ' ') ++i;
        messages.emplace(static_cast<int>(number), std::string(line.substr(i)));
    }
}

bool OpenMessageFile(const char* name) {
    const std::string path = FindShippedFile(name ? name : "");
    std::ifstream in(path, std::ios::binary);
    // On failure the catalogue stays as it was, since it is cleared only once a file has been
    // read.
    if (path.empty() || !in) {
        char line[600];
        // The precision cuts a long name so that the final newline still fits in the buffer.
        std::snprintf(line, sizeof line, "Unable to open the message file %.500s\n", name ? name : "");
        OutputText(line);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    LoadMessageCatalogue(all.str());
    return true;
}

const char* MessageText(int number) {
    const auto& messages = Catalogue();
    auto it = messages.find(number);
    return it == messages.end() ? nullptr : it->second.c_str();
}

std::size_t MessageCount() {
    return Catalogue().size();
}

std::size_t FormatMessageArgs(char* out, std::size_t capacity, const char* text, FmtArgs args) {
    // Message texts come from a file: a conversion that does not match its argument prints
    // what it can instead of stopping the program.
    if (!out || capacity == 0) return 0;
    return FormatArgsToBuffer(out, capacity, text, args, kFormatLenient);
}
