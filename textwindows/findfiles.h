// Find in Files: the program files of a folder (and of its subfolders) searched for a
// text or a regular expression (as the search of a window reads it), every matching line
// listed in a result window; opening a result opens its file with the caret on the match.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "textwindows/regexsearch.h"
#include "framework/document.h"
#include "framework/filedialogs.h"

namespace plat {
class LineListControl;
}
class VoskTextDocument;

// The settings of the command, kept while the program runs.
struct FindInFilesSettings {
    std::string directory;
    std::string text;
    int matchCase = 0, useRegex = 0, subdirectories = 0;
    int programFiles = 1, sourceFiles = 0, oldProgramFiles = 0, textFiles = 0;
};
FindInFilesSettings& TheFindInFilesSettings();

// The files of the checked types: by the extension of their names, in either case (VKP,
// SRC, PRG, TXT).
class ExamplesListGenerator : public FileListGenerator {
public:
    explicit ExamplesListGenerator(const FindInFilesSettings& settings);
    bool Accept(const char* name) override;

private:
    std::vector<std::string> extensions_;
};

// The lines of a file as the editor numbers them: a line feed, a carriage return, or a
// pair of the two in either order ends a line; a last line without an end counts when it
// is not empty. Lines are handed out whole, numbered from 1.
void ReadLines(std::FILE* file, const std::function<void(const std::string& line, std::int64_t number)>& each);

// What a line is tested with: a text (compared without regard to case unless matchCase)
// or a regular expression.
class LineMatcher {
public:
    // False (with the reason in error) when the expression cannot be read.
    bool Prepare(const std::string& text, bool regex, bool matchCase, std::string* error = nullptr);
    // The offset of the first match in the line, or -1. Without an expression empty lines
    // never match, and an empty text matches every other line at its start.
    std::int64_t Find(const std::string& line) const;

private:
    std::string text_;
    bool regex_ = false, matchCase_ = false;
    LineRegex expression_;
};

// One matching line.
struct FileMatch {
    std::string directory;  // with its final "/"
    std::string name;
    std::string excerpt;
    std::int64_t line = 0, column = 0;  // from 1
};

// The part of a line shown for a match at an offset: from 40 characters before it (from
// the line's start when fewer precede it), at most 79 characters, tabs shown as blanks.
std::string MatchExcerpt(const std::string& line, std::int64_t offset);

// Searches the files in order (a file that does not open is skipped), the first match of
// each line, with the progress box showing the file being searched.
std::vector<FileMatch> SearchFiles(const std::vector<std::string>& paths, const LineMatcher& matcher);

// The result window "Search Results: text": one line a match, "name(line)" and the
// excerpt; a line opened with a double click or Return opens its file at the match.
class ExamplesBrowser : public EDocument {
public:
    ExamplesBrowser();
    ~ExamplesBrowser() override;
    void Show(std::vector<FileMatch> matches, const std::string& text);
    // Opens the file of a result in a new text window, the caret before the match.
    VoskTextDocument* OpenLine(int line);
    void Resize(const ZoneRect& rect) override;
    void SetFocusState(int flag) override;
    const std::vector<FileMatch>& Matches() const { return matches_; }
    plat::LineListControl* List() const { return list_.get(); }

private:
    std::unique_ptr<plat::LineListControl> list_;
    std::vector<FileMatch> matches_;
};

// The command (GUI thread): the dialog, the search, the result window or "Not found".
void RunFindInFiles();
