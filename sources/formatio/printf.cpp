/*
 * Routes formatted text to the current output, to a given unit or into a buffer. The current
 * output is chosen in a fixed order: a sink redirected for this thread, then the output unit's
 * final target, then the writer function. On the writer path text collects in a line held per
 * thread and goes out at each newline, with a copy to the capture unit. Output to units and to the
 * writer runs under one shared mutex, while redirected output takes no lock.
 */
#include "sources/formatio/printf.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages_18xx.h"
#include "core/units.h"

// Being recursive, it lets a thread that already holds it print again without blocking itself.
std::recursive_mutex& UnitOutputMutex();

namespace {


std::atomic<UNIT*> outputUnit{nullptr};
std::atomic<UNIT*> captureUnit{nullptr};
std::atomic<OutputWriterFn> writerFn{ConsoleWrite};
std::atomic<void*> writerHandle{nullptr};

// The held partial line of the writer path, one for each thread.
thread_local std::string heldLine;
// Null means no redirection; other threads keep their own destination.
thread_local FormatSink* redirected = nullptr;

void CopyToCapture(const char* line, std::size_t length) {
    UNIT* cap = captureUnit.load();
    if (!cap) return;
    UNIT* target = cap->FinalTarget();
    target->WriteText(line, length);
    target->WriteText("\n", 1);
}

void EmitHeldLine() {
    // The line is moved out before the writer runs, so output made by the writer starts a new line
    // and an error cannot cause this one to be sent twice.
    const std::string line = std::move(heldLine);
    heldLine.clear();
    const int ok = writerFn.load()(kWriteLine, writerHandle.load(), line.data(), static_cast<std::int64_t>(line.size()));
    CopyToCapture(line.data(), line.size());
    // Raised last, so the capture unit gets the line even when the writer failed.
    if (!ok) RaiseError(Msg::WritingToFileFailed);
}

// The current output as a sink: the output unit's final target, or the writer.
class OutputSink final : public FormatSink {
public:
    // The unit is looked up once, so all pieces of one call go to the same target.
    OutputSink() : unit_(outputUnit.load()) {
        if (unit_) unit_ = unit_->FinalTarget();
    }
    void Put(const char* text, std::size_t length) override {
        if (unit_) {
            unit_->WriteText(text, length);
            return;
        }
        // "ab\ncd" sends "ab" joined to whatever was held, and then holds "cd".
        while (length > 0) {
            const void* nl = std::memchr(text, '\n', length);
            if (!nl) {
                heldLine.append(text, length);
                return;
            }
            const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - text);
            heldLine.append(text, n);
            EmitHeldLine();
            text += n + 1;
            length -= n + 1;
        }
    }
    std::size_t StartColumn() const override { return unit_ ? unit_->LineColumn() : heldLine.size(); }

private:
    UNIT* unit_;
};

class UnitSink final : public FormatSink {
public:
    explicit UnitSink(UNIT* unit) : unit_(unit->FinalTarget()) {}
    void Put(const char* text, std::size_t length) override { unit_->WriteText(text, length); }
    std::size_t StartColumn() const override { return unit_->LineColumn(); }

private:
    UNIT* unit_;
};

void PollBreak() {
    // The break check may itself raise an error, so it is skipped while one is being raised.
    if (!InRaiseError()) Hooks().checkBreak();
}

}  // namespace

// Lines of a unit that is the current output's final target are copied to the capture
// unit; units.cpp calls this for every finished line.
void CaptureOutputLine(UNIT* unit, const char* line, std::size_t length) {
    UNIT* out = outputUnit.load();
    UNIT* cap = captureUnit.load();
    if (!out || !cap || out->FinalTarget() != unit) return;
    UNIT* target = cap->FinalTarget();
    // Writing a unit's own line back to it would finish another line and bring control here again
    // without end.
    if (target == unit) return;
    target->WriteText(line, length);
    target->WriteText("\n", 1);
}

void SetOutputUnit(UNIT* unit) {
    outputUnit.store(unit);
}
UNIT* OutputUnit() {
    return outputUnit.load();
}
void SetOutputWriter(OutputWriterFn writer, void* handle) {
    writerFn.store(writer ? writer : ConsoleWrite);
    writerHandle.store(handle);
}
OutputWriterFn CurrentOutputWriter() {
    // A set unit takes precedence over the writer function, and its final target supplies the
    // answer.
    if (UNIT* u = outputUnit.load()) return u->FinalTarget()->write;
    return writerFn.load();
}
void* CurrentOutputWriterHandle() {
    if (UNIT* u = outputUnit.load()) return u->FinalTarget()->handle;
    return writerHandle.load();
}
void ResetOutputWriter() {
    writerFn.store(ConsoleWrite);
    writerHandle.store(nullptr);
    // Drops the calling thread's partial line without writing it.
    heldLine.clear();
}

void SetCaptureUnit(UNIT* unit) {
    captureUnit.store(unit);
}
UNIT* CaptureUnit() {
    return captureUnit.load();
}

void OutputPrintfArgs(const char* format, FmtArgs args) {
    // Polled before the lock is taken, so a break is raised without holding the mutex.
    PollBreak();
    if (redirected) {
        FormatCore(*redirected, format, args);
        return;
    }
    std::lock_guard lock(UnitOutputMutex());
    OutputSink sink;
    FormatCore(sink, format, args);
}

// Percent signs go out as they are, and the user break is not polled.
void OutputText(const char* text) {
    if (!text) return;
    if (redirected) {
        redirected->Put(text, std::strlen(text));
        return;
    }
    std::lock_guard lock(UnitOutputMutex());
    OutputSink sink;
    sink.Put(text, std::strlen(text));
}

void FlushOutputLine() {
    // The partial line belongs to the other sink, so there is nothing to hand over here.
    if (redirected) return;
    std::lock_guard lock(UnitOutputMutex());
    // Text may still be held from before a unit was set, so both places are flushed. The test
    // avoids sending an empty line.
    if (!heldLine.empty()) EmitHeldLine();
    if (UNIT* u = outputUnit.load()) u->FinalTarget()->FlushLine();
}

void OutputNewPage() {
    FlushOutputLine();
    std::lock_guard lock(UnitOutputMutex());
    if (UNIT* u = outputUnit.load()) {
        u->FinalTarget()->NewPage();
        return;
    }
    writerFn.load()(kWriteNewPage, writerHandle.load(), "", 0);
}

void UnitPrintfArgs(UNIT* unit, const char* format, FmtArgs args) {
    if (!unit) return;
    PollBreak();
    std::lock_guard lock(UnitOutputMutex());
    UnitSink sink(unit);
    FormatCore(sink, format, args);
}

std::size_t BufPrintfArgs(char* buffer, std::size_t capacity, const char* format, FmtArgs args) {
    // Returns before formatting, so mismatches are not counted in this case.
    if (!buffer || capacity == 0) return 0;
    return FormatArgsToBuffer(buffer, capacity, format, args);
}

// The earlier sink is remembered, so these objects can nest. They must end in reverse order and on
// the thread that made them, and the sink must outlive the object.
ScopedOutputSink::ScopedOutputSink(FormatSink& sink) : previous_(redirected) {
    redirected = &sink;
}
ScopedOutputSink::~ScopedOutputSink() {
    redirected = previous_;
}
