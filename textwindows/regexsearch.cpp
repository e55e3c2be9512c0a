/*
 * Finds matches of one compiled expression in a stretch of a line and builds replacement texts
 * from them. Prepare must succeed before a search. First slides a window over the stretch and Last
 * repeats First, both through Search. Positions in a Match count from the start of the whole line,
 * so Expand needs that same line.
 */
#include "textwindows/regexsearch.h"

#include <algorithm>

namespace {

// Windows advance by kOverlap, so they overlap by kWindow - kOverlap; this equals kOverlap only
// while the window is twice as large.
constexpr std::size_t kWindow = 4096;
constexpr std::size_t kOverlap = 2048;

}  // namespace

bool LineRegex::Prepare(const std::string& pattern, bool matchCase, std::string* error) {
    try {
        auto flags = std::regex::ECMAScript;
        if (!matchCase) flags |= std::regex::icase;
        // A bad pattern throws before the assignment, so the previous expression stays.
        expression_ = std::regex(pattern, flags);
    } catch (const std::regex_error& e) {
        if (error) *error = std::string("Bad regular expression: ") + e.what();
        return false;
    }
    return true;
}

LineRegex::Match LineRegex::Search(const std::string& line, std::size_t from, std::size_t to) const {
    Match m;
    auto flags = std::regex_constants::match_default;
    // A piece of a line: its start is no line start (the character before it counts for
    // word boundaries), its end no line end.
    if (from > 0) flags |= std::regex_constants::match_prev_avail;
    if (to < line.size()) flags |= std::regex_constants::match_not_eol;
    std::match_results<std::string::const_iterator> found;
    if (!std::regex_search(line.begin() + static_cast<std::ptrdiff_t>(from), line.begin() + static_cast<std::ptrdiff_t>(to),
                           found, expression_, flags))
        return m;
    m.found = true;
    // The library counts from the window's start, so from is added: position 10 in a window at
    // 2048 is 2058.
    for (std::size_t i = 0; i < found.size(); ++i)
        m.parts.emplace_back(found[i].matched ? from + static_cast<std::size_t>(found.position(i)) : std::string::npos,
                             found[i].matched ? static_cast<std::size_t>(found.length(i)) : 0);
    m.start = m.parts[0].first;
    m.length = m.parts[0].second;
    return m;
}

LineRegex::Match LineRegex::First(const std::string& line, std::size_t from, std::size_t to) const {
    to = std::min(to, line.size());
    if (from > to) return {};
    // A 5000 character line is searched as 0 to 4096, then 2048 to 5000, where the end is reached.
    for (std::size_t start = from;; start += kOverlap) {
        const std::size_t end = std::min(to, start + kWindow);
        const Match m = Search(line, start, end);
        if (m.found || end == to) return m;
    }
}

LineRegex::Match LineRegex::Last(const std::string& line, std::size_t from, std::size_t to) const {
    Match last;
    for (std::size_t at = from;;) {
        const Match m = First(line, at, to);
        if (!m.found) return last;
        last = m;
        // Goes on behind the match, at least one character so that an empty match cannot repeat.
        // Matches do not overlap: "aa" in "aaa" gives 0, not 1.
        at = m.start + std::max<std::size_t>(m.length, 1);
        if (at > std::min(to, line.size())) return last;
    }
}

std::string LineRegex::Expand(const std::string& replacement, const std::string& line, const Match& match) {
    std::string out;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c != '\\' || i + 1 == replacement.size()) {
            out += c;
            continue;
        }
        const char next = replacement[++i];
        if (next >= '0' && next <= '9') {
            const std::size_t part = static_cast<std::size_t>(next - '0');
            // A part that does not exist or took no part adds nothing.
            if (part < match.parts.size() && match.parts[part].first != std::string::npos)
                out += line.substr(match.parts[part].first, match.parts[part].second);
        } else if (next == 'n') {
            out += '\n';
        } else if (next == 't') {
            out += '\t';
        } else if (next == 'r') {
            out += '\r';
        } else {
            out += next;
        }
    }
    return out;
}
