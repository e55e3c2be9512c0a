/*
 * Keeps the stack of instruction sources and opens files onto it. The stack owns its sources, so
 * popping, unwinding or clearing destroys them and pointers from Top or CurrentSource then dangle.
 * The free functions work on the one stack held by the interpreter.
 */
#include "language/execute.h"

#include <string>

#include "language/state.h"
#include "sources/himemory/himemory.h"

void EExecute::Push(std::unique_ptr<TextSource> source, int flags) {
    source->SetEcho((flags & kSourceEcho) != 0);
    entries_.push_back({std::move(source), flags, MemTempLevel()});
}

bool EExecute::Pop() {
    if (entries_.empty()) return false;
    entries_.pop_back();
    return true;
}

TextSource* EExecute::Top() const {
    return entries_.empty() ? nullptr : entries_.back().source.get();
}

// A stack already at or below the base depth is left as it is.
void EExecute::UnwindToBase() {
    while (static_cast<int>(entries_.size()) > base_) entries_.pop_back();
}

void EExecute::Clear() {
    entries_.clear();
}

bool EExecute::Contains(const TextSource* source) const {
    for (const Entry& e : entries_)
        if (e.source.get() == source) return true;
    return false;
}

// An empty stack answers 1.
int EExecute::TempLevelOfTop() const {
    return entries_.empty() ? 1 : entries_.back().tempLevel;
}

EExecute& TheSourceStack() {
    return TheInterpreter().sources;
}

TextSource* CurrentSource() {
    return TheSourceStack().Top();
}

bool PushFileSource(const char* path, int flags) {
    auto source = std::make_unique<FileSource>();
    // On failure the local source is destroyed and the stack is unchanged.
    if (!path || !source->Open(path)) return false;
    source->Begin();  // a file that is not text is refused before it is pushed
    TheSourceStack().Push(std::move(source), flags);
    return true;
}

bool InstrSource(const char* name) {
    if (!name || !*name) return false;
    std::string path(name);
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/job" becomes "a.b/job.src", while
    // "job.txt" is kept.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".src";
    return PushFileSource(path.c_str(), kSourceEcho | kSourceListing);
}
