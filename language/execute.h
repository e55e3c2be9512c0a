// The instruction source stack: the interpreter reads its instructions from the top source.
// The base holds the program's own input (the INPUT unit in a batch run, the keyboard or
// the input window interactively); SOURCE pushes files above it, procedure calls push
// compiled code.
#pragma once
#include <memory>
#include <vector>

#include "language/textsource.h"

// Echo and listing bits of a pushed source.
inline constexpr int kSourceEcho = 1;
inline constexpr int kSourceListing = 2;

class EExecute {
public:
    // Pushes a source and makes it current; the source keeps the temporary level it was
    // pushed at.
    void Push(std::unique_ptr<TextSource> source, int flags);
    // Removes the top source; false when the stack is empty.
    bool Pop();
    TextSource* Top() const;
    int Depth() const { return static_cast<int>(entries_.size()); }
    // The level of the first source above the base (1 when the base is the only one).
    void SetBase(int depth) { base_ = depth; }
    int Base() const { return base_; }
    // Removes every source above the base.
    void UnwindToBase();
    // Removes every source.
    void Clear();
    bool Contains(const TextSource* source) const;
    int TempLevelOfTop() const;

private:
    struct Entry {
        std::unique_ptr<TextSource> source;
        int flags;
        int tempLevel;
    };
    std::vector<Entry> entries_;
    int base_ = 1;
};

EExecute& TheSourceStack();
// The source instructions are read from, or null.
TextSource* CurrentSource();

// Pushes a source for a file with the echo and listing bits of flags; false when the file
// cannot be opened.
bool PushFileSource(const char* path, int flags);
// Opens "name.src" (lower case extension) as an instruction source; true when it opened.
bool InstrSource(const char* name);
