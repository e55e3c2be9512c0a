#include "core/msgfile.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

#include "core/hooks.h"
#include "core/shipped.h"

namespace {

std::unordered_map<int, std::string>& Catalogue() {
    static std::unordered_map<int, std::string> messages;
    return messages;
}

// Appends to a bounded buffer, always leaving room for the terminating zero.
struct Out {
    char* p;
    std::size_t cap;
    std::size_t n = 0;
    void Put(const char* s, std::size_t len) {
        if (cap == 0) return;
        const std::size_t room = cap - 1 - n;
        const std::size_t take = len < room ? len : room;
        std::memcpy(p + n, s, take);
        n += take;
        p[n] = '\0';
    }
    void Put(const char* s) { Put(s, std::strlen(s)); }
};

}  // namespace

void LoadMessageCatalogue(std::string_view text) {
    auto& messages = Catalogue();
    messages.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end;
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;

        std::size_t i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t digits = i;
        long number = 0;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && i - digits < 9)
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
    if (path.empty() || !in) {
        char line[600];
        std::snprintf(line, sizeof line, "Unable to open the message file %.500s\n", name ? name : "");
        Hooks().outputText(line);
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
    Out o{out, capacity};
    if (capacity) out[0] = '\0';
    std::size_t next = 0;
    auto take = [&]() -> const FmtArg* { return next < args.size() ? &args[next++] : nullptr; };

    const char* s = text;
    while (*s) {
        if (*s != '%') {
            const char* run = std::strchr(s, '%');
            const std::size_t len = run ? static_cast<std::size_t>(run - s) : std::strlen(s);
            o.Put(s, len);
            s += len;
            continue;
        }
        const char* start = s++;
        if (*s == '%') {
            o.Put("%", 1);
            ++s;
            continue;
        }
        std::string spec = "%";
        while (*s && std::strchr("-+ 0#", *s)) spec += *s++;
        auto number = [&]() {
            if (*s == '*') {
                ++s;
                const FmtArg* a = take();
                long v = a ? static_cast<long>(a->AsInt()) : 0;
                if (v > 500) v = 500;
                if (v < -500) v = -500;
                spec += std::to_string(v);
            } else {
                int digits = 0;
                while (std::isdigit(static_cast<unsigned char>(*s))) {
                    if (digits++ < 3) spec += *s;
                    ++s;
                }
            }
        };
        number();
        if (*s == '.') {
            spec += *s++;
            number();
        }
        while (*s && std::strchr("hlLqjzt", *s)) ++s;
        const char conv = *s;
        if (!conv || !std::strchr("diuxXocsfFeEgG", conv)) {
            // Not a conversion: print it as it stands.
            o.Put(start, static_cast<std::size_t>(s - start));
            continue;
        }
        ++s;
        const FmtArg* a = take();
        char piece[640];
        if (!a) continue;
        switch (conv) {
        case 'd':
        case 'i':
            spec += PRId64;
            std::snprintf(piece, sizeof piece, spec.c_str(), a->AsInt());
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            spec += (conv == 'u' ? PRIu64 : conv == 'x' ? PRIx64 : conv == 'X' ? PRIX64 : PRIo64);
            std::snprintf(piece, sizeof piece, spec.c_str(), static_cast<std::uint64_t>(a->AsInt()));
            break;
        case 'c':
            spec += 'c';
            std::snprintf(piece, sizeof piece, spec.c_str(), static_cast<int>(a->AsInt()));
            break;
        case 's':
            if (a->kind == FmtArg::Kind::Text) {
                spec += 's';
                std::snprintf(piece, sizeof piece, spec.c_str(), a->s);
            } else if (a->kind == FmtArg::Kind::Real) {
                std::snprintf(piece, sizeof piece, "%g", a->d);
            } else {
                std::snprintf(piece, sizeof piece, "%" PRId64, a->AsInt());
            }
            break;
        default:
            spec += conv;
            std::snprintf(piece, sizeof piece, spec.c_str(), a->AsReal());
            break;
        }
        o.Put(piece);
    }
    return o.n;
}
