// Formatted output: to the current output, to a unit, and into buffers.
//
// Output is line by line. Text is gathered in a line buffer; each "\n" hands the finished
// line (without its newline) to the destination's writer with operation 5. A partial line
// stays held until the next "\n" or FlushOutputLine (call it before input is read, when a
// unit is closed or rewound, and at exit).
#pragma once
#include <cstddef>
#include <cstdint>

#include "sources/formatio/formatcore.h"

class UNIT;

// Writer operations.
inline constexpr int kWriteNewPage = 4;
inline constexpr int kWriteLine = 5;

// A writer: called with an operation, its handle, and for kWriteLine one finished line.
// Answers 1 when the write succeeded, 0 when it failed.
using OutputWriterFn = int (*)(int operation, void* handle, const char* text, std::int64_t length);

// The current output. While a unit is set (ResolveUnits sets OUTPUT), OutputPrintf writes
// to that unit, following its redirection. Without one it writes through the output writer,
// whose default passes each line, with its newline, to Hooks().outputText.
void SetOutputUnit(UNIT* unit);
UNIT* OutputUnit();
void SetOutputWriter(OutputWriterFn writer, void* handle);
OutputWriterFn CurrentOutputWriter();
void* CurrentOutputWriterHandle();
void ResetOutputWriter();

// The capture copy: while a capture unit is set, every finished line of OutputPrintf is
// also written to it.
void SetCaptureUnit(UNIT* unit);
UNIT* CaptureUnit();

// Formats to the current output. Polls the user break first (Hooks().checkBreak, which may
// raise 1506).
void OutputPrintfArgs(const char* format, FmtArgs args);
template <class... A>
void OutputPrintf(const char* format, const A&... args) {
    const FmtArg packed[] = {FmtArg(args)..., FmtArg()};
    OutputPrintfArgs(format, FmtArgs(packed, sizeof...(A)));
}
// Plain text to the current output, no conversions.
void OutputText(const char* text);
// Hands a held partial line of the current output (and of its unit) to the writer.
void FlushOutputLine();
// Asks the current output's writer for a new page (the held line is flushed first).
void OutputNewPage();

// Formats to a unit, following its redirection to its final target.
void UnitPrintfArgs(UNIT* unit, const char* format, FmtArgs args);
template <class... A>
void UnitPrintf(UNIT* unit, const char* format, const A&... args) {
    const FmtArg packed[] = {FmtArg(args)..., FmtArg()};
    UnitPrintfArgs(unit, format, FmtArgs(packed, sizeof...(A)));
}

// Formats into a buffer: no line handling, no output. Keeps at most capacity-1 characters
// and always terminates; returns the length kept.
std::size_t BufPrintfArgs(char* buffer, std::size_t capacity, const char* format, FmtArgs args);
template <class... A>
std::size_t BufPrintf(char* buffer, std::size_t capacity, const char* format, const A&... args) {
    const FmtArg packed[] = {FmtArg(args)..., FmtArg()};
    return BufPrintfArgs(buffer, capacity, format, FmtArgs(packed, sizeof...(A)));
}
template <std::size_t N, class... A>
std::size_t BufPrintf(char (&buffer)[N], const char* format, const A&... args) {
    const FmtArg packed[] = {FmtArg(args)..., FmtArg()};
    return BufPrintfArgs(buffer, N, format, FmtArgs(packed, sizeof...(A)));
}

// Into a buffer of 256 characters.
inline constexpr std::size_t kPrintfBufferBytes = 256;
template <class... A>
std::size_t PrintfToBuffer(char* buffer256, const char* format, const A&... args) {
    const FmtArg packed[] = {FmtArg(args)..., FmtArg()};
    return BufPrintfArgs(buffer256, kPrintfBufferBytes, format, FmtArgs(packed, sizeof...(A)));
}
// Into the 256-character buffer that *bufferPointer points to (the pointer is not moved).
template <class... A>
std::size_t BufferPrintf(char** bufferPointer, const char* format, const A&... args) {
    const FmtArg packed[] = {FmtArg(args)..., FmtArg()};
    return BufPrintfArgs(*bufferPointer, kPrintfBufferBytes, format, FmtArgs(packed, sizeof...(A)));
}
// One value into a buffer of 40 characters.
template <class V>
std::size_t SPrintf40(char* buffer40, const char* format, const V& value) {
    const FmtArg packed[] = {FmtArg(value)};
    return BufPrintfArgs(buffer40, 40, format, FmtArgs(packed, 1));
}
// At most 32 characters into a buffer of 33.
template <class... A>
std::size_t FormatBounded33(char* out33, const char* format, const A&... args) {
    const FmtArg packed[] = {FmtArg(args)..., FmtArg()};
    return BufPrintfArgs(out33, 33, format, FmtArgs(packed, sizeof...(A)));
}

// Points OutputPrintf at another sink for the life of the object (a Part that formats a
// line for printing into its own buffer); the previous destination comes back after.
class ScopedOutputSink {
public:
    explicit ScopedOutputSink(FormatSink& sink);
    ~ScopedOutputSink();
    ScopedOutputSink(const ScopedOutputSink&) = delete;
    ScopedOutputSink& operator=(const ScopedOutputSink&) = delete;

private:
    FormatSink* previous_;
};
