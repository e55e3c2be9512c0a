// The framework's side of the user-interface callbacks, and small utilities dialogs share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Fills the user-interface callback table (and the runtime core's yes/no question) with
// the message boxes and the file question.
void InstallFrameworkCallbacks();

// The filter kinds the file question offers for a file kind: the kind's own filter and
// then the any-file filter (kind 1), or only the any-file filter for a kind without one.
std::vector<int> FileQuestionFilterKinds(int fileKind);

// The current local date as "MM/DD/YYYY" and time as "HH:MM", as printed page headers show
// them. Returns 0.
int FormatDateTimeStamp(char* date, int dateSize, char* time, int timeSize);

// A list of strings owned by one object: offsets into one character buffer.
class StringArray {
public:
    void Clear();
    // Appends a copy (an empty string for a null text).
    void Add(const char* text);
    // Formats into 256 characters (at most 255 kept) and adds the result.
    void AddFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::size_t Count() const { return offsets_.size(); }
    const char* At(std::size_t index) const { return chars_.data() + offsets_[index]; }

private:
    std::vector<std::int64_t> offsets_;
    std::vector<char> chars_;
};
