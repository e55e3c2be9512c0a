// I/O units: named sources and destinations of text (files, the console, windows and
// memory buffers), kept in one list and found by name without regard to case.
//
// A unit may be redirected to another one (OUTPUT to SCREEN, INPUT to KEYBOARD); its final
// target is the end of that chain, and it is what reads and writes use. Units hold an open
// FILE and are closed explicitly; a unit built on the caller's storage unlinks itself from
// the list when it is destroyed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "sources/formatio/printf.h"

struct UnitList;

// Unit mode flags.
inline constexpr int kUnitWrite = 0x1;     // written to (else read from)
inline constexpr int kUnitTruncate = 0x2;  // a write unit that starts its file anew
inline constexpr int kUnitBinary = 0x4;    // binary (else text)
inline constexpr int kUnitAppend = 0x10;   // a write unit that adds to its file
inline constexpr int kUnitBuiltIn = 0x40;  // a unit the program made (marker only)
inline constexpr int kUnitFixed = 0x80;    // may not be re-bound, closed, redirected or rewound,
                                           // nor reused by a data instruction
inline constexpr int kUnitConsole = 0x100; // a console or window unit (marker only)
inline constexpr int kUnitListing = 0x200; // a listing (the capture file; OUTPUT always is one):
                                           // written into its file as it goes, not replaced
                                           // on closing

// OpenUnit modes.
inline constexpr int kOpenReadText = 0;
inline constexpr int kOpenReadBinary = 4;
inline constexpr int kOpenWriteText = 3;
inline constexpr int kOpenWriteBinary = 7;

// FindUnit modes.
inline constexpr int kFindOrRaise = 0;     // 1804 when absent
inline constexpr int kFindOrCreate = 1;    // creates a locked unit when absent
inline constexpr int kFindWithFile = 2;    // only a unit that has a file name, else null
inline constexpr int kFindIfExists = 3;    // null when absent

class UNIT;
// Reads count bytes into the buffer: 1 when all were read, 0 otherwise (end or failure).
using UnitReadFn = int (*)(UNIT& unit, void* buffer, std::int64_t count);
// Reads at most count bytes into the buffer: the number read, 0 at the end or on failure.
using UnitReadSomeFn = std::int64_t (*)(UNIT& unit, void* buffer, std::int64_t count);
// Moves the read or write position: origin 0 from the start, 1 from the current position.
using UnitSeekFn = int (*)(UNIT& unit, std::int64_t offset, int origin);

inline constexpr std::size_t kUnitNameChars = 16;
inline constexpr std::size_t kUnitFileChars = 255;

class UNIT {
public:
    // Makes a unit and links it into the unit list. The name is cut to 16 characters.
    explicit UNIT(const char* name, int mode = 0);
    virtual ~UNIT();
    UNIT(const UNIT&) = delete;
    UNIT& operator=(const UNIT&) = delete;
    // Units made with new live in locked memory: the workspace reset keeps them.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p) noexcept;

    const char* Name() const { return name_; }
    const char* FileName() const { return fileName_; }
    bool HasFileName() const { return fileName_[0] != '\0'; }
    // Sets the file name (cut to 255 characters; a relative name is taken in the current
    // data folder when the unit opens).
    void SetFileName(const char* fileName);
    int Mode() const { return mode_; }
    void SetMode(int mode);
    bool IsFixed() const { return (mode_ & kUnitFixed) != 0; }
    bool IsWrite() const { return (mode_ & kUnitWrite) != 0; }
    // A listing (kUnitListing, and the unit OUTPUT): a file it starts anew is written into
    // as it goes, so that what was written stays seen after a crash.
    bool IsListing() const;
    bool IsOpen() const { return openCount_ > 0; }
    bool AtEnd() const { return eof_; }
    void SetQuiet(bool quiet) { quiet_ = quiet; }

    // Redirection: the next unit, and the end of the chain (this unit when not redirected).
    UNIT* Redirection() const { return redirect_; }
    UNIT* FinalTarget() { return target_ ? target_ : this; }
    UNIT* Next() const { return next_; }

    // Opens the unit's file by its mode flags. A unit without a file name asks for one
    // through the file-name hook; a failed open gives warning 1803 with the file's name and
    // asks again unless the unit is quiet. With nobody to ask (no hook: a batch run) 1803
    // is an error. Units with their own callbacks and no file just count as open.
    bool Open();
    // Flushes and closes the unit's file; 1805 with "CLOSE" for a fixed unit. A file the
    // unit started anew takes its name only now, when everything written reached it
    // (OpenFileMode's kFileWrite); when that fails the old file stays and 1808 is raised,
    // unless a failed write already raised it.
    void Close();
    // Closes without the fixed check and without raising (program shut-down, unit
    // destruction): false when what was written did not reach the file.
    bool CloseQuietly();
    // Closes the unit's file dropping what this opening wrote: a file it started anew
    // stays as it was before (an instruction that failed half-way). Units without a file
    // are left as they are.
    void Discard();
    // Reopens the unit's file in its recorded mode: below 1 on failure.
    int Reopen();
    // Flushes, seeks to the start and resets the line counters.
    void Rewind();
    // Closes, renames the file (1835 on failure) and reopens it for appending.
    bool Rename(const char* newFileName);
    // Hands a held partial output line to the writer.
    void FlushLine();

    // Text written to this unit (not following redirection): gathered into lines, each
    // finished line handed to the write callback with kWriteLine. False after a failed
    // write (1808 is raised).
    bool WriteText(const char* text, std::size_t length);
    // The length of the held partial line.
    std::size_t LineColumn() const { return lineLength_; }
    bool NewPage();

    // Callbacks. File units get the file callbacks when they open; other units set their own.
    UnitReadFn read = nullptr;
    // Block reads, for sources read ahead (files, memory); null: one byte at a time
    // through read (the console, which must not wait for more than one line).
    UnitReadSomeFn readSome = nullptr;
    OutputWriterFn write = nullptr;
    void* handle = nullptr;
    UnitSeekFn seek = nullptr;
    std::FILE* file = nullptr;

    // Line counters: lines read, lines written; both reset when the unit is rewound or made
    // again.
    std::int64_t linesRead = 0;
    std::int64_t linesWritten = 0;

protected:
    friend struct UnitInternals;
    // Drops the file callbacks after the file closed.
    void ForgetFile();

    char name_[kUnitNameChars + 1] = {};
    char fileName_[kUnitFileChars + 1] = {};
    int mode_ = 0;
    bool modeGiven_ = false;
    bool quiet_ = false;
    bool eof_ = false;
    bool finalLineEndGiven_ = false;
    bool writeFailed_ = false;  // a write since the file opened failed (1808 was raised)
    int openCount_ = 0;
    // Characters read ahead, line ends already folded: taken from inPos_ to inEnd_.
    char* in_ = nullptr;
    std::size_t inPos_ = 0, inEnd_ = 0;
    bool skipLf_ = false;  // the last block ended in a CR: an LF next belongs to it
    int lastChar_ = '\n';  // the last character read ahead (-1 after the end)
    bool heapMade_ = false;
    bool emitting_ = false;
    // Error 1808, unless its message is being written already.
    void RaiseWriteFailed();
    UNIT* redirect_ = nullptr;
    UNIT* target_ = nullptr;
    UnitList* list_ = nullptr;  // the session's list the unit is in (null: none)
    UNIT* next_ = nullptr;
    UNIT* prev_ = nullptr;
    char* line_ = nullptr;  // the held output line (malloc'd, grows)
    std::size_t lineLength_ = 0;
    std::size_t lineCapacity_ = 0;
};

// Held by an instruction that writes to a unit: when the instruction ends by an error or a
// break, the unit's file is discarded (UNIT::Discard), so that a file it started anew
// stays as it was before. Listings, units without a file and fixed units are left alone.
class UnitWriteGuard {
public:
    explicit UnitWriteGuard(UNIT* unit) : unit_(unit), exceptions_(std::uncaught_exceptions()) {}
    ~UnitWriteGuard() {
        if (unit_ && std::uncaught_exceptions() > exceptions_ && unit_->file && !unit_->IsFixed() &&
            !unit_->IsListing())
            unit_->Discard();
    }
    UnitWriteGuard(const UnitWriteGuard&) = delete;
    UnitWriteGuard& operator=(const UnitWriteGuard&) = delete;

private:
    UNIT* unit_;
    int exceptions_;
};

// A unit whose contents are a memory buffer: writes append lines (each with "\n"), reads
// take the bytes in order from the start.
class MEMORYUNIT final : public UNIT {
public:
    explicit MEMORYUNIT(const char* name = "PASTE", int mode = kUnitWrite);
    ~MEMORYUNIT() override;
    // Replaces the contents and puts the read position at the start.
    void SetContents(const char* bytes, std::size_t length);
    const char* Data() const { return data_ ? data_ : ""; }
    std::size_t Size() const { return size_; }
    void Clear();

private:
    static int MemoryWrite(int operation, void* handle, const char* text, std::int64_t length);
    static int MemoryRead(UNIT& unit, void* buffer, std::int64_t count);
    static std::int64_t MemoryReadSome(UNIT& unit, void* buffer, std::int64_t count);
    static int MemorySeek(UNIT& unit, std::int64_t offset, int origin);
    void Append(const char* bytes, std::size_t length);
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t readPos_ = 0;
};

// The first unit of the unit list of the session in use (walk on with Next()). Each session
// has a list of its own, which a unit joins when it is made.
UNIT* FirstUnit();
// Finds a unit by name without regard to case (16 characters). Modes: kFindOrRaise (1804
// with the name when absent; null if that returned), kFindOrCreate, kFindWithFile,
// kFindIfExists.
UNIT* FindUnit(const char* name, int mode = kFindOrRaise);
// Finds or creates the unit and gives it a file name and mode flags.
UNIT* CreateNamedUnit(const char* name, const char* fileName, int mode);
// Finds or creates the unit and makes sure it is open in the mode (kOpenReadText,
// kOpenReadBinary, kOpenWriteText, kOpenWriteBinary). Null when it could not be opened.
// 1802 when it is open in another mode; 1845 when it is an open fixed unit.
UNIT* OpenUnit(const char* name, int mode, int formatCode = 0);
// Redirects the unit (found or created) to the target: 1804 when the target is unknown,
// 1805 with "CHANGE" for a fixed unit, 1806 for a loop, 1802 when their directions differ.
// Redirecting a unit to itself removes its redirection. With closeOwn the unit's own
// file is closed when it was not redirected before.
void ChangeUnit(const char* name, const char* targetName, bool closeOwn = true);
void ChangeUnit(UNIT* unit, UNIT* target);
// Recomputes every unit's final target. With reopen: opens INPUT's target for reading and
// OUTPUT's for writing (OUTPUT falls back to SCREEN when its file cannot be opened) and
// makes OUTPUT the current output unit.
void ResolveUnits(bool reopen = false);

// The next character of a unit source (its final target); -1 at the end. Text units give
// CR, LF and CR LF line ends as one '\n'; a last line without a line end gets one. A line
// end counts the line. Sources are read ahead in blocks (a byte at a time for units
// without readSome); the break is polled once for each block that holds a line end.
// Clears InterpreterWasReset after each character.
int UnitSourceNextChar(UNIT& unit);
// The characters of the unit source read ahead and not yet taken, reading the next block
// when there are none: their count (0 at the end) with data pointing at them. They stay
// the unit's until UnitSourceTake; the pointer holds until the next call on the unit.
// Clears InterpreterWasReset.
std::size_t UnitSourcePeek(UNIT& unit, const char** data);
// Takes the first count characters UnitSourcePeek showed, counting their lines.
void UnitSourceTake(UNIT& unit, std::size_t count);

// Makes the program's standard units, headless: SCREEN (fixed, writes through
// Hooks().outputText), KEYBOARD (fixed, reads standard input), OUTPUT redirected to SCREEN,
// INPUT to KEYBOARD, PRINTER to SCREEN, and PLOT (a file unit without a name yet).
// Existing units are kept.
void CreateStandardUnits();
// Closes every unit's file and deletes the units made with new (program end and tests).
// Units on the caller's storage are only closed.
void DestroyAllUnits();
// The end of a session: closes every unit of its list, deletes those made with new and
// takes the others out of the list.
void ReleaseUnits(UnitList& list);

// The file callbacks that file units use.
int FileUnitRead(UNIT& unit, void* buffer, std::int64_t count);
std::int64_t FileUnitReadSome(UNIT& unit, void* buffer, std::int64_t count);
int FileUnitWrite(int operation, void* handle, const char* text, std::int64_t length);
int FileUnitSeek(UNIT& unit, std::int64_t offset, int origin);

// The writer of units shown on the console: each line goes to the core's output hook.
int ConsoleWrite(int operation, void* argument, const char* text, std::int64_t length);
