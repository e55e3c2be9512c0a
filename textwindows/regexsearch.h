// Regular expressions as std::regex reads them (ECMAScript), run over one line of text at a
// time, for the search of text windows and Find in Files alike.
//
// The library's matcher recurses about once a character and would overflow the stack on a
// long line, so a line longer than 4096 characters is searched in windows of 4096
// characters that overlap by 2048: there every match of up to 2048 characters is found,
// a longer one may be found shorter or not at all.
#pragma once
#include <cstddef>
#include <regex>
#include <string>
#include <utility>
#include <vector>

class LineRegex {
public:
    // False (with the reason in error) when the expression cannot be read.
    bool Prepare(const std::string& pattern, bool matchCase, std::string* error = nullptr);

    struct Match {
        bool found = false;
        std::size_t start = 0, length = 0;
        // The parts of the match, from the whole one (0) on: start and length (npos for a
        // part that took no part).
        std::vector<std::pair<std::size_t, std::size_t>> parts;
    };
    // The first match lying wholly between from and to of the line (to at most its length).
    Match First(const std::string& line, std::size_t from, std::size_t to) const;
    // The last match lying wholly between from and to.
    Match Last(const std::string& line, std::size_t from, std::size_t to) const;
    // The replacement text for a match: \0 to \9 stand for its parts, \n, \t, \r and \\ for
    // those characters; any other character after \ stands for itself.
    static std::string Expand(const std::string& replacement, const std::string& line, const Match& match);

private:
    Match Search(const std::string& line, std::size_t from, std::size_t to) const;
    std::regex expression_;
};
