/*
 * Implements named input and output units: the session's list of them, files and memory buffers
 * behind them, and redirection of one unit to another. A unit works through its callbacks read,
 * readSome, write and seek, which Open points at the FileUnit functions once a file is open.
 * Output gathers in a line buffer and goes out a line at a time; input is read in blocks from the
 * final target, with line ends folded. Any change of a redirection must be followed by
 * ResolveUnits, which recomputes those targets. A recursive mutex guards the list and the output
 * side.
 */
#include "core/units.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "core/errors.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/messages_15xx.h"
#include "core/messages_18xx.h"
#include "core/state.h"
#include "sources/himemory/himemory.h"

void CaptureOutputLine(UNIT* unit, const char* line, std::size_t length);

// One lock for the unit list, the units' line buffers and their writers. It is recursive
// because a failing write raises an error, whose message is written in turn.
std::recursive_mutex& UnitOutputMutex() {
    // Made on first call, so units constructed during static initialization already find it.
    static std::recursive_mutex m;
    return m;
}

// Free functions reach the internal fields of UNIT through these helpers. None of them locks;
// Link, Unlink and Retarget expect the caller to hold UnitOutputMutex.
struct UnitInternals {
    static UNIT*& Head() { return TheSession().units.head; }
    // New units go to the front, so a walk meets the latest one first. The unit remembers its
    // list, because the current session may be another one when it is unlinked.
    static void Link(UNIT* u) {
        u->list_ = &TheSession().units;
        UNIT*& head = u->list_->head;
        u->next_ = head;
        u->prev_ = nullptr;
        if (head) head->prev_ = u;
        head = u;
    }
    // Does nothing for a unit that is in no list, so a second call is harmless.
    static void Unlink(UNIT* u) {
        if (!u->list_) return;
        // The reference to the head is taken before list_ is cleared, since it is reached through
        // list_.
        UNIT*& head = u->list_->head;
        u->list_ = nullptr;
        if (u->prev_)
            u->prev_->next_ = u->next_;
        else if (head == u)
            head = u->next_;
        if (u->next_) u->next_->prev_ = u->prev_;
        u->next_ = u->prev_ = nullptr;
    }
    // Recomputes the final target of every unit of the list that starts at head.
    static void Retarget(UNIT* head) {
        std::size_t count = 0;
        for (UNIT* u = head; u; u = u->next_) ++count;
        for (UNIT* u = head; u; u = u->next_) {
            UNIT* t = u;
            // A chain can be no longer than the list; ChangeUnit refuses loops.
            for (std::size_t step = 0; t->redirect_ && step <= count; ++step) t = t->redirect_;
            // Null stands for a unit that is its own target. With A redirected to B and B to C,
            // both A and B get C, and C gets null.
            u->target_ = t == u ? nullptr : t;
        }
    }
    static UNIT*& Redirect(UNIT* u) { return u->redirect_; }
    static UNIT*& Target(UNIT* u) { return u->target_; }
    static bool ModeGiven(const UNIT* u) { return u->modeGiven_; }
    static bool HeapMade(const UNIT* u) { return u->heapMade_; }
    static void SetOpen(UNIT* u, bool open) { u->openCount_ = open ? 1 : 0; }
    // Counts further users of an open unit; CloseQuietly sets the count to 0 whatever it was.
    static void AddOpen(UNIT* u) { ++u->openCount_; }
    // Holds the last character read: '\n' also stands for a fresh start, and -1 says that the end
    // has been reported.
    static int& LastChar(UNIT* u) { return u->lastChar_; }
    static char*& In(UNIT* u) { return u->in_; }
    static std::size_t& InPos(UNIT* u) { return u->inPos_; }
    static std::size_t& InEnd(UNIT* u) { return u->inEnd_; }
    // Set when the last character seen was a CR, so that an LF right after it is dropped even if
    // it opens the next block.
    static bool& SkipLf(UNIT* u) { return u->skipLf_; }
    static bool& Eof(UNIT* u) { return u->eof_; }
    static bool Quiet(const UNIT* u) { return u->quiet_; }
    // Back to the state of a unit just opened. The read-ahead buffer stays allocated but counts as
    // empty, and lastChar_ starts as '\n' so that an empty source gets no line end added.
    static void ResetCounters(UNIT* u) {
        u->linesRead = u->linesWritten = 0;
        u->eof_ = false;
        u->inPos_ = u->inEnd_ = 0;
        u->skipLf_ = false;
        u->lastChar_ = '\n';
    }
};

namespace {

using UI = UnitInternals;

// The block most recently given out by UNIT::operator new on this thread. The constructor compares
// it with its own address to learn whether the unit came from new.
thread_local void* lastNewUnit = nullptr;

bool SameUnitName(const char* a, const char* b) {
    // Names are compared over 16 characters, without regard to case or trailing blanks.
    std::size_t la = std::strlen(a), lb = std::strlen(b);
    // The cut comes before the trimming, so blanks at the end of the first 16 characters are
    // ignored as well. "output " and "OUTPUT" are the same name.
    if (la > kUnitNameChars) la = kUnitNameChars;
    if (lb > kUnitNameChars) lb = kUnitNameChars;
    while (la > 0 && a[la - 1] == ' ') --la;
    while (lb > 0 && b[lb - 1] == ' ') --lb;
    if (la != lb) return false;
    for (std::size_t i = 0; i < la; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Folds the letters a to z only, whatever the locale.
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Append matters only together with write, and a mode without write gives no writing flag.
// kUnitTruncate is not looked at: writing without append gives kFileWrite.
int FileFlagsOf(int mode) {
    int flags = 0;
    if (mode & kUnitWrite) flags |= (mode & kUnitAppend) ? kFileAppend : kFileWrite;
    if (mode & kUnitBinary) flags |= kFileBinary;
    return flags;
}


// Succeeds only when all the bytes asked for arrive. KEYBOARD gets no readSome, so FillSource asks
// for one byte at a time and need not wait for a full block.
int StdinRead(UNIT&, void* buffer, std::int64_t count) {
    return std::fread(buffer, 1, static_cast<std::size_t>(count), stdin) == static_cast<std::size_t>(count) ? 1 : 0;
}

}  // namespace

int ConsoleWrite(int operation, void*, const char* text, std::int64_t length) {
    if (operation == kWriteLine) {
        // The hook takes a zero-terminated string without a length, so the line is copied and sent
        // together with its line end in one call.
        std::string line(text, static_cast<std::size_t>(length));
        line += '\n';
        Hooks().outputText(line.c_str());
    } else if (operation == kWriteNewPage) {
        Hooks().outputText("\f");
    }
    return 1;
}

// All or nothing in its result only: a short read returns 0, yet the bytes that came are in the
// buffer and the file position has moved.
int FileUnitRead(UNIT& unit, void* buffer, std::int64_t count) {
    if (!unit.file || count < 0) return 0;
    return std::fread(buffer, 1, static_cast<std::size_t>(count), unit.file) == static_cast<std::size_t>(count) ? 1 : 0;
}

// Returns the bytes it got, fewer near the end; 0 means the end, an error or no file.
std::int64_t FileUnitReadSome(UNIT& unit, void* buffer, std::int64_t count) {
    if (!unit.file || count <= 0) return 0;
    return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), unit.file));
}

// The handle is the UNIT itself, as set by Open. The stream buffers, so a result of 1 does not
// prove that the device took the line; FlushLine finds that out.
int FileUnitWrite(int operation, void* handle, const char* text, std::int64_t length) {
    UNIT* unit = static_cast<UNIT*>(handle);
    if (!unit || !unit->file) return 0;
    if (operation == kWriteLine) {
        if (length > 0 && std::fwrite(text, 1, static_cast<std::size_t>(length), unit->file) != static_cast<std::size_t>(length))
            return 0;
        return std::fputc('\n', unit->file) == EOF ? 0 : 1;
    }
    if (operation == kWriteNewPage) return std::fputc('\f', unit->file) == EOF ? 0 : 1;
    return 1;
}

// Origin 0 counts from the start of the file, any other value from the current position.
int FileUnitSeek(UNIT& unit, std::int64_t offset, int origin) {
    if (!unit.file) return 0;
    return fseeko(unit.file, static_cast<off_t>(offset), origin == 0 ? SEEK_SET : SEEK_CUR) == 0 ? 1 : 0;
}

void* UNIT::operator new(std::size_t bytes) {
    void* p = NewLockedBlock(static_cast<std::int64_t>(bytes));
    if (!p) throw std::bad_alloc();
    // Recorded for the constructor that runs next on this block.
    lastNewUnit = p;
    return p;
}

void UNIT::operator delete(void* p) noexcept {
    MemFreePerm(p);
}

UNIT::UNIT(const char* name, int mode) {
    std::snprintf(name_, sizeof name_, "%s", name ? name : "");
    // True only for a unit made with new. DestroyAllUnits and ReleaseUnits delete such units and
    // leave those on other storage to their owners.
    heapMade_ = lastNewUnit == static_cast<void*>(this);
    // Cleared so that no later unit can match the old address.
    lastNewUnit = nullptr;
    mode_ = mode;
    // Mode 0 counts as not given, which lets ChangeUnit take the direction from the target.
    modeGiven_ = mode != 0;
    std::lock_guard lock(UnitOutputMutex());
    UI::Link(this);
}

// The order matters: the held line is written while the callbacks still work, the unit is
// withdrawn as output and capture unit, others stop pointing at it, and only then is it unlinked
// and its buffers freed.
UNIT::~UNIT() {
    std::lock_guard lock(UnitOutputMutex());
    CloseQuietly();
    if (OutputUnit() == this) SetOutputUnit(nullptr);
    if (CaptureUnit() == this) SetCaptureUnit(nullptr);
    bool pointedAt = false;
    for (UNIT* u = list_ ? list_->head : nullptr; u; u = u->next_)
        if (u->redirect_ == this || u->target_ == this) {
            // A unit that reached this one through others loses its redirection too: with A to B
            // to this one, both A and B go back to themselves.
            u->redirect_ = nullptr;
            pointedAt = true;
        }
    // Kept because Unlink clears list_, and the targets are recomputed after this unit has left
    // the list.
    UnitList* list = list_;
    UI::Unlink(this);
    std::free(line_);
    line_ = nullptr;
    std::free(in_);
    in_ = nullptr;
    if (pointedAt && list) UI::Retarget(list->head);
}

void UNIT::SetFileName(const char* fileName) {
    std::snprintf(fileName_, sizeof fileName_, "%s", fileName ? fileName : "");
}

// The name alone is enough: a unit called OUTPUT is a listing whatever its mode.
bool UNIT::IsListing() const {
    return (mode_ & kUnitListing) != 0 || SameUnitName(name_, "OUTPUT");
}

// Even mode 0 counts as given from here on.
void UNIT::SetMode(int mode) {
    mode_ = mode;
    modeGiven_ = true;
}

// True when the unit is open on return, also if it was open before; that case adds nothing to the
// open count. With a hook to ask for a file name, a failed open leads to another question until a
// file opens or the user cancels.
bool UNIT::Open() {
    std::unique_lock lock(UnitOutputMutex());
    // The question waits for the user: the output of other threads is not held up by it.
    const auto ask = [this, &lock](bool (*askFileName)(UNIT&)) {
        lock.unlock();
        const bool chosen = askFileName(*this);
        lock.lock();
        return chosen;
    };
    if (IsOpen()) return true;
    if (!HasFileName() && (read || write) && !file) {
        // A unit with its own callbacks (console, window, memory): nothing to open.
        openCount_ = 1;
        return true;
    }
    // Limits the rounds of asking, so a hook that keeps offering unusable names cannot hold the
    // program here for good.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!HasFileName()) {
            const auto askFileName = Hooks().askUnitFileName;
            if (!askFileName) {
                // Nobody can be asked for a file (a batch run): say what is missing.
                if (!quiet_) ReportWarning(Msg::UnitHasNoFile, Name(), Name());
                return false;
            }
            // An answer that leaves the name empty counts as a cancel.
            if (!ask(askFileName) || !HasFileName()) return false;
        }
        std::FILE* f = OpenFileMode(fileName_, FileFlagsOf(mode_) | (IsListing() ? kFileInPlace : 0));
        if (f) {
            file = f;
            read = FileUnitRead;
            readSome = FileUnitReadSome;
            write = FileUnitWrite;
            seek = FileUnitSeek;
            // FileUnitWrite gets only this handle and finds the file through it.
            handle = this;
            openCount_ = 1;
            writeFailed_ = false;
            // Read-ahead, end mark and line counts of an earlier file must not carry over to this
            // one.
            UI::ResetCounters(this);
            return true;
        }
        // A quiet unit gets one try and no message; ResolveUnits relies on this to fall back to
        // SCREEN first.
        if (quiet_) return false;
        if (!Hooks().askUnitFileName) {
            // Nobody can be asked for another file (a batch run): what needed the file
            // cannot go on.
            RaiseError(Msg::FileCannotBeOpenedBecause, fileName_, LastFileErrorText());
            return false;
        }
        ReportWarning(Msg::FileCannotBeOpenedBecause, fileName_, LastFileErrorText());
        if (!ask(Hooks().askUnitFileName)) return false;
    }
    return false;
}

// Writes the held line, closes the file and returns false if either failed. Unlike FlushLine it
// neither raises an error nor passes the line to CaptureOutputLine.
bool UNIT::CloseQuietly() {
    std::lock_guard lock(UnitOutputMutex());
    bool good = true;
    if (lineLength_ > 0 && write) {
        // Never raises here: this runs from destructors.
        if (!write(kWriteLine, handle, line_, static_cast<std::int64_t>(lineLength_))) good = false;
        ++linesWritten;
    }
    lineLength_ = 0;
    if (file) {
        if (!CloseFile(file)) good = false;
        file = nullptr;
        // Removes the file callbacks, so that a later Open does not take the unit for one with
        // callbacks of its own.
        ForgetFile();
    }
    openCount_ = 0;
    return good;
}

// Drops the held line instead of writing it. A unit without an open file is left as it is.
void UNIT::Discard() {
    std::lock_guard lock(UnitOutputMutex());
    if (!file) return;
    lineLength_ = 0;
    DiscardFile(file);
    file = nullptr;
    ForgetFile();
    openCount_ = 0;
}

// Clears only what Open installed; callbacks that belong to a console or memory unit stay, and
// such a unit can be opened again.
void UNIT::ForgetFile() {
    if (read == FileUnitRead) read = nullptr;
    if (readSome == FileUnitReadSome) readSome = nullptr;
    // What was read ahead of a closed file is no longer there to read.
    inPos_ = inEnd_ = 0;
    skipLf_ = false;
    if (write == FileUnitWrite) write = nullptr;
    if (seek == FileUnitSeek) seek = nullptr;
    if (handle == this) handle = nullptr;
}

void UNIT::Close() {
    if (IsFixed()) {
        RaiseError(Msg::UnitFixed, name_, "CLOSE");
        return;
    }
    // Flushed here first because this path raises a failure, while CloseQuietly only returns it.
    FlushLine();
    // Read after the flush: a failure already raised is not raised a second time for the close.
    const bool reported = writeFailed_;
    if (!CloseQuietly() && !reported) RaiseError(Msg::WritingToFileFailed);
}

int UNIT::Reopen() {
    if (IsOpen()) {
        FlushLine();
        CloseQuietly();
    }
    return Open() ? 1 : 0;
}

void UNIT::Rewind() {
    if (IsFixed()) {
        RaiseError(Msg::UnitFixed, name_, "REWIND");
        return;
    }
    // The held line goes out at the old position before the seek. ResetCounters then empties the
    // read-ahead, without which reading would go on in the old block.
    std::lock_guard lock(UnitOutputMutex());
    FlushLine();
    if (file) std::fflush(file);
    if (seek) seek(*this, 0, 0);
    UI::ResetCounters(this);
}

bool UNIT::Rename(const char* newFileName) {
    if (IsFixed()) {
        RaiseError(Msg::UnitFixed, name_, "RENAME");
        return false;
    }
    if (!newFileName || !*newFileName) {
        RaiseError(Msg::FileOfUnitCannotBeRenamed);
        return false;
    }
    // The file is closed before it is renamed. If the rename fails, the unit stays closed under
    // its old file name.
    FlushLine();
    CloseQuietly();
    const std::string from = ResolveDataPath(fileName_);
    const std::string to = ResolveDataPath(newFileName);
    // A unit that has no file yet simply takes the new name.
    if (HasFileName() && std::rename(from.c_str(), to.c_str()) != 0) {
        RaiseError(Msg::FileOfUnitCannotBeRenamed);
        return false;
    }
    SetFileName(newFileName);
    // Reopens for appending and without truncation, so the contents that moved with the file are
    // kept.
    SetMode((mode_ | kUnitWrite | kUnitAppend) & ~kUnitTruncate);
    return Open();
}

void UNIT::FlushLine() {
    std::lock_guard lock(UnitOutputMutex());
    if (lineLength_ > 0) {
        const std::size_t n = lineLength_;
        // Emptied before the write: a failure raises an error whose message may come to this unit,
        // and the same line must not go out again.
        lineLength_ = 0;
        if (write) {
            const int ok = write(kWriteLine, handle, line_, static_cast<std::int64_t>(n));
            ++linesWritten;
            CaptureOutputLine(this, line_, n);
            if (!ok) RaiseWriteFailed();
        }
    }
    // A full disk or a device that takes nothing shows only when the buffer goes out; it
    // is raised once, when the file first fails (its error stays for the end of the run).
    if (file) {
        // Compares the stream's error state before and after the flush, so only the change from
        // good to failed raises.
        const bool failedBefore = std::ferror(file) != 0;
        if (std::fflush(file) != 0) {
            writeFailed_ = true;
            if (!failedBefore) RaiseWriteFailed();
        }
    }
}

void UNIT::RaiseWriteFailed() {
    writeFailed_ = true;
    // The message may go to this very unit: it is not raised again while it is written.
    if (emitting_) return;
    emitting_ = true;
    // RaiseError may leave by an exception; with emitting_ still set, later failures of this unit
    // would go unreported.
    try {
        RaiseError(Msg::WritingToFileFailed);
    } catch (...) {
        emitting_ = false;
        throw;
    }
    emitting_ = false;
}

// A partly filled line is finished first and so stays on the old page. False when the unit has no
// write callback or the callback fails.
bool UNIT::NewPage() {
    std::lock_guard lock(UnitOutputMutex());
    FlushLine();
    return write ? write(kWriteNewPage, handle, "", 0) != 0 : false;
}

// Sends out each finished line and holds the rest. With "x" held, the text "ab\ncd" writes the
// line "xab" and leaves "cd". False when a line failed or memory ran out; after a failed line the
// remaining text is still handled unless the error leaves by an exception.
bool UNIT::WriteText(const char* text, std::size_t length) {
    std::lock_guard lock(UnitOutputMutex());
    // A unit that has a file name is opened by its first write.
    if (!IsOpen() && HasFileName() && IsWrite()) Open();
    bool good = true;
    while (length > 0) {
        const void* nl = std::memchr(text, '\n', length);
        const std::size_t n = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text) : length;
        // One byte more than the text is kept for the terminating zero. The buffer starts at 256
        // and doubles: a line of 300 characters needs 301 bytes and gets 512.
        if (lineLength_ + n + 1 > lineCapacity_) {
            std::size_t cap = lineCapacity_ ? lineCapacity_ : 256;
            while (cap < lineLength_ + n + 1) cap *= 2;
            char* grown = static_cast<char*>(std::realloc(line_, cap));
            if (!grown) {
                RaiseError(Msg::OutOfMemory, static_cast<std::int64_t>(cap));
                return false;
            }
            // Replaced only once realloc has succeeded; after a failure the old buffer and the
            // text in it still stand.
            line_ = grown;
            lineCapacity_ = cap;
        }
        std::memcpy(line_ + lineLength_, text, n);
        lineLength_ += n;
        line_[lineLength_] = '\0';
        if (!nl) break;
        text += n + 1;
        length -= n + 1;
        const std::size_t len = lineLength_;
        // Emptied before the callbacks, as in FlushLine, so a message written from within starts a
        // line of its own.
        lineLength_ = 0;
        int ok = 1;
        if (write) ok = write(kWriteLine, handle, line_, static_cast<std::int64_t>(len));
        ++linesWritten;
        CaptureOutputLine(this, line_, len);
        if (!ok) {
            good = false;
            RaiseWriteFailed();
        }
    }
    return good;
}

// Memory units.

MEMORYUNIT::MEMORYUNIT(const char* name, int mode) : UNIT(name, mode) {
    // A memory unit is ready at once: it brings all its callbacks and counts as open without a
    // file.
    read = MemoryRead;
    readSome = MemoryReadSome;
    write = MemoryWrite;
    seek = MemorySeek;
    handle = this;
    UI::SetOpen(this, true);
}

MEMORYUNIT::~MEMORYUNIT() {
    // Lines still held go to the buffer before it goes.
    CloseQuietly();
    // The base destructor closes once more but finds no held line, so it does not write to the
    // freed buffer.
    std::free(data_);
    data_ = nullptr;
}

// Keeps a zero behind the text that size_ does not count. If the buffer cannot grow, the contents
// stay as they were and the new bytes are not added.
void MEMORYUNIT::Append(const char* bytes, std::size_t length) {
    if (size_ + length + 1 > capacity_) {
        std::size_t cap = capacity_ ? capacity_ : 256;
        while (cap < size_ + length + 1) cap *= 2;
        char* grown = static_cast<char*>(std::realloc(data_, cap));
        if (!grown) {
            RaiseError(Msg::OutOfMemory, static_cast<std::int64_t>(cap));
            return;
        }
        data_ = grown;
        capacity_ = cap;
    }
    std::memcpy(data_ + size_, bytes, length);
    size_ += length;
    data_[size_] = '\0';
}

// Replaces the text and starts reading from its beginning; the read-ahead of the old text is
// dropped too. The bytes must not come from this unit's own buffer, which is overwritten and may
// move.
void MEMORYUNIT::SetContents(const char* bytes, std::size_t length) {
    size_ = 0;
    readPos_ = 0;
    UI::ResetCounters(this);
    if (length) Append(bytes, length);
}

void MEMORYUNIT::Clear() {
    SetContents("", 0);
}

// Reports success in every case; a lack of memory is raised by Append itself.
int MEMORYUNIT::MemoryWrite(int operation, void* handle, const char* text, std::int64_t length) {
    MEMORYUNIT* m = static_cast<MEMORYUNIT*>(handle);
    if (operation == kWriteLine) {
        m->Append(text, static_cast<std::size_t>(length));
        m->Append("\n", 1);
    } else if (operation == kWriteNewPage) {
        m->Append("\f", 1);
    }
    return 1;
}

// Copies what there is even when it falls short: with 10 bytes wanted and 4 left, it copies 4,
// moves to the end and returns 0.
int MEMORYUNIT::MemoryRead(UNIT& unit, void* buffer, std::int64_t count) {
    MEMORYUNIT& m = static_cast<MEMORYUNIT&>(unit);
    if (count < 0) return 0;
    const std::size_t want = static_cast<std::size_t>(count);
    const std::size_t have = m.size_ - m.readPos_;
    const std::size_t take = want < have ? want : have;
    // data_ is null until something has been appended, so memcpy is not called for nothing.
    if (take) std::memcpy(buffer, m.data_ + m.readPos_, take);
    m.readPos_ += take;
    return take == want ? 1 : 0;
}

std::int64_t MEMORYUNIT::MemoryReadSome(UNIT& unit, void* buffer, std::int64_t count) {
    MEMORYUNIT& m = static_cast<MEMORYUNIT&>(unit);
    if (count <= 0) return 0;
    const std::size_t have = m.size_ - m.readPos_;
    const std::size_t take = static_cast<std::size_t>(count) < have ? static_cast<std::size_t>(count) : have;
    if (take) std::memcpy(buffer, m.data_ + m.readPos_, take);
    m.readPos_ += take;
    return static_cast<std::int64_t>(take);
}

int MEMORYUNIT::MemorySeek(UNIT& unit, std::int64_t offset, int origin) {
    MEMORYUNIT& m = static_cast<MEMORYUNIT&>(unit);
    const std::int64_t base = origin == 0 ? 0 : static_cast<std::int64_t>(m.readPos_);
    const std::int64_t to = base + offset;
    // The end itself is a valid position. A refused seek leaves the old position in place.
    if (to < 0 || to > static_cast<std::int64_t>(m.size_)) return 0;
    m.readPos_ = static_cast<std::size_t>(to);
    return 1;
}

// The unit list.

UNIT* FirstUnit() {
    return UI::Head();
}

// Among units of the same name the one linked last is found. A miss gives a new unit, an error or
// plain null, depending on the mode.
UNIT* FindUnit(const char* name, int mode) {
    if (!name) name = "";
    {
        std::lock_guard lock(UnitOutputMutex());
        for (UNIT* u = UI::Head(); u; u = u->Next()) {
            if (!SameUnitName(u->Name(), name)) continue;
            // The first match decides: if it has no file name, the search ends and older units of
            // that name are not tried.
            if (mode == kFindWithFile && !u->HasFileName()) return nullptr;
            return u;
        }
    }
    // The constructor links the unit into the session's list, and DestroyAllUnits deletes it from
    // there.
    if (mode == kFindOrCreate) return new UNIT(name);
    if (mode == kFindOrRaise) RaiseError(Msg::IOUnitDoesNotExist, name);
    return nullptr;
}

// Gives a unit, new or existing, its file and mode but does not open it. A fixed unit that is open
// is refused.
UNIT* CreateNamedUnit(const char* name, const char* fileName, int mode) {
    UNIT* u = FindUnit(name, kFindOrCreate);
    std::lock_guard lock(UnitOutputMutex());
    if (u->IsFixed() && u->IsOpen()) {
        RaiseError(Msg::UnitFixed, u->Name(), "CHANGE");
        return nullptr;
    }
    if (u->IsOpen()) {
        // The line still held belongs to the old file and is written before the name changes.
        u->FlushLine();
        u->CloseQuietly();
    }
    u->SetFileName(fileName);
    u->SetMode(mode);
    // A unit given its own file writes to it, not to where it was redirected.
    UI::Redirect(u) = nullptr;
    UI::ResetCounters(u);
    // Units redirected through this one now end here, so their targets must be recomputed.
    ResolveUnits(false);
    return u;
}

// Opens the final target and returns that one, which need not be the unit named. Null when it is
// refused or cannot be opened.
UNIT* OpenUnit(const char* name, int mode, int formatCode) {
    UNIT* u = FindUnit(name, kFindOrCreate);
    std::lock_guard lock(UnitOutputMutex());
    UNIT* t = u->FinalTarget();
    const bool wantWrite = (mode & kUnitWrite) != 0;
    const bool wantBinary = (mode & kUnitBinary) != 0;
    if (t->IsOpen()) {
        // A data instruction (one with a format) may not take over a fixed unit; text
        // instructions write to it as to any other.
        if (t->IsFixed() && formatCode != 0) {
            RaiseError(Msg::UnitOpenAndCannotBeUsed);
            return nullptr;
        }
        // A unit already open can be shared only in the same direction and the same text or binary
        // form.
        if (t->IsWrite() != wantWrite || ((t->Mode() & kUnitBinary) != 0) != wantBinary) {
            RaiseError(Msg::UnitAlreadyOpenInAnotherMode);
            return nullptr;
        }
        UI::AddOpen(t);
        return t;
    }
    // The other mode bits stay. Truncation is taken over only for writing and only if the unit
    // does not append: an appending unit asked for write and truncate gets write and append.
    int m = t->Mode() & ~(kUnitWrite | kUnitBinary | kUnitTruncate);
    if (wantWrite) m |= kUnitWrite | ((mode & kUnitTruncate) && !(m & kUnitAppend) ? kUnitTruncate : 0);
    if (wantBinary) m |= kUnitBinary;
    t->SetMode(m);
    return t->Open() ? t : nullptr;
}

void ChangeUnit(UNIT* unit, UNIT* target) {
    if (!unit || !target) return;
    std::lock_guard lock(UnitOutputMutex());
    if (unit->IsFixed()) {
        RaiseError(Msg::UnitFixed, unit->Name(), "CHANGE");
        return;
    }
    // Redirecting a unit to itself means to undo its redirection.
    if (target == unit) {
        UI::Redirect(unit) = nullptr;
        ResolveUnits(false);
        return;
    }
    // Follows the redirections from the target; meeting the unit there would close a loop. If A
    // goes to B, sending B to A is refused.
    for (UNIT* u = target; u; u = UI::Redirect(u)) {
        if (u == unit) {
            RaiseError(Msg::RedirectionWouldMakeLoopOfUnits);
            return;
        }
    }
    // A mode that was never given says nothing about the direction, so both must be known for a
    // conflict.
    if (UI::ModeGiven(unit) && UI::ModeGiven(target) && unit->IsWrite() != target->IsWrite()) {
        RaiseError(Msg::UnitAlreadyOpenInAnotherMode);
        return;
    }
    // The held line was meant for the unit's own destination and goes there before the change.
    unit->FlushLine();
    UI::Redirect(unit) = target;
    ResolveUnits(false);
}

// The target must exist, while the unit is created when there is none of that name.
void ChangeUnit(const char* name, const char* targetName, bool closeOwn) {
    UNIT* target = FindUnit(targetName, kFindOrRaise);
    if (!target) return;
    UNIT* unit = FindUnit(name, kFindOrCreate);
    std::lock_guard lock(UnitOutputMutex());
    // Remembered before the change, because the unit's own file is closed only when this call is
    // what turned the unit away from it.
    const bool wasRedirected = unit->Redirection() != nullptr;
    // Takes the direction and form of the target, so that the check for differing modes does not
    // refuse a new unit.
    if (!UI::ModeGiven(unit)) unit->SetMode(target->Mode() & (kUnitWrite | kUnitBinary));
    ChangeUnit(unit, target);
    if (closeOwn && !wasRedirected && unit->Redirection() == target && unit->file) {
        unit->FlushLine();
        unit->CloseQuietly();
    }
}

// Always recomputes the targets; with reopen it also opens what INPUT and OUTPUT lead to and makes
// OUTPUT the current output unit.
void ResolveUnits(bool reopen) {
    std::lock_guard lock(UnitOutputMutex());
    UI::Retarget(UI::Head());
    if (!reopen) return;
    UNIT* input = nullptr;
    UNIT* output = nullptr;
    for (UNIT* u = UI::Head(); u; u = u->Next()) {
        if (!input && SameUnitName(u->Name(), "INPUT")) input = u;
        if (!output && SameUnitName(u->Name(), "OUTPUT")) output = u;
    }
    if (input) input->FinalTarget()->Open();
    if (output) {
        UNIT* t = output->FinalTarget();
        if (!t->IsOpen()) {
            // A file named without a writing mode would be opened for reading, so writing is added
            // here.
            if (t->HasFileName() && !t->IsWrite()) t->SetMode(t->Mode() | kUnitWrite | kUnitTruncate);
            // Quiet: the warning below goes out once OUTPUT has somewhere to write it.
            const bool wasQuiet = UI::Quiet(t);
            t->SetQuiet(true);
            const bool opened = t->Open();
            t->SetQuiet(wasQuiet);
            if (!opened) {
                UNIT* screen = nullptr;
                for (UNIT* u = UI::Head(); u; u = u->Next())
                    if (SameUnitName(u->Name(), "SCREEN")) screen = u;
                // SCREEN takes over only if it exists and OUTPUT itself may be changed.
                if (screen && screen != output && !output->IsFixed()) {
                    // Copied before the next steps, which may touch units and the text of the last
                    // file error.
                    const std::string fileName = t->FileName();
                    const std::string reason = LastFileErrorText();
                    UI::Redirect(output) = screen;
                    ResolveUnits(false);
                    SetOutputUnit(output);
                    if (!wasQuiet) ReportWarning(Msg::OutputFileCannotBeOpened, fileName.c_str(), reason.c_str());
                }
            }
        }
        SetOutputUnit(output);
    }
}

namespace {

constexpr std::size_t kSourceBlock = 64 * 1024;

// Reads the unit's next block into its read-ahead buffer, folding line ends. False at the
// end (after the last line's line end was given).
bool FillSource(UNIT* t) {
    char*& in = UI::In(t);
    // Allocated at the first read and kept for later blocks; the unit's destructor frees it. The
    // reference stores the pointer in the unit itself.
    if (!in) {
        in = static_cast<char*>(std::malloc(kSourceBlock));
        if (!in) {
            RaiseError(Msg::OutOfMemory, static_cast<std::int64_t>(kSourceBlock));
            return false;
        }
    }
    UI::InPos(t) = UI::InEnd(t) = 0;
    // Before waiting for console input at the start of a line, a partly written output line such
    // as a prompt is sent out.
    if ((t->Mode() & kUnitConsole) && UI::LastChar(t) == '\n') FlushOutputLine();
    const bool text = (t->Mode() & kUnitBinary) == 0;
    std::size_t n = 0;
    // Repeats because folding can leave nothing of a block: a lone LF whose CR ended the block
    // before is dropped, and that is not the end of the source.
    while (n == 0 && !UI::Eof(t)) {
        std::int64_t got = 0;
        if (t->readSome) {
            got = t->readSome(*t, in, static_cast<std::int64_t>(kSourceBlock));
        } else if (t->read) {
            // read succeeds only for the full count, so a unit without readSome is read one byte
            // at a time.
            got = t->read(*t, in, 1) ? 1 : 0;
        }
        if (got <= 0) {
            UI::Eof(t) = true;
            break;
        }
        n = static_cast<std::size_t>(got);
        if (text && (UI::SkipLf(t) || std::memchr(in, '\r', n))) {
            // CR and CR LF become LF; an LF that follows a CR at the end of the last block
            // is dropped here.
            std::size_t w = 0;
            // Folds in place; the write position never passes the read position. The bytes
            // "a\r\nb\rc" become "a\nb\nc".
            for (std::size_t i = 0; i < n; ++i) {
                char c = in[i];
                if (UI::SkipLf(t)) {
                    UI::SkipLf(t) = false;
                    if (c == '\n') continue;
                }
                if (c == '\r') {
                    c = '\n';
                    UI::SkipLf(t) = true;
                }
                in[w++] = c;
            }
            n = w;
        }
    }
    if (n == 0) {
        // The end: a last line without its line end gets one.
        if (UI::LastChar(t) == '\n' || UI::LastChar(t) == -1) {
            // Marks the end as told, and later calls return false again until the counters are
            // reset.
            UI::LastChar(t) = -1;
            return false;
        }
        // For a source ending in "abc" this hands out one '\n'. It becomes the last character, so
        // the next call finds the true end.
        in[0] = '\n';
        n = 1;
    }
    UI::InEnd(t) = n;
    UI::LastChar(t) = static_cast<unsigned char>(in[n - 1]);
    // Checked at most once for each block, and only if the block holds a line end.
    if (std::memchr(in, '\n', n)) Hooks().checkBreak();
    return true;
}

}  // namespace

// Returns 0 to 255, or -1 at the end. Position and line count are those of the final target, so
// units redirected to the same one share them.
int UnitSourceNextChar(UNIT& unit) {
    UNIT* t = unit.FinalTarget();
    InterpreterWasReset.store(0);
    if (UI::InPos(t) >= UI::InEnd(t) && !FillSource(t)) return -1;
    const int c = static_cast<unsigned char>(UI::In(t)[UI::InPos(t)++]);
    if (c == '\n') ++t->linesRead;
    return c;
}

// Shows the rest of the current block without consuming it; UnitSourceTake does that. The pointer
// is good only until the next block is read. Returns 0 only at the end or when no buffer could be
// had.
std::size_t UnitSourcePeek(UNIT& unit, const char** data) {
    UNIT* t = unit.FinalTarget();
    InterpreterWasReset.store(0);
    if (UI::InPos(t) >= UI::InEnd(t) && !FillSource(t)) {
        *data = nullptr;
        return 0;
    }
    *data = UI::In(t) + UI::InPos(t);
    return UI::InEnd(t) - UI::InPos(t);
}

void UnitSourceTake(UNIT& unit, std::size_t count) {
    UNIT* t = unit.FinalTarget();
    const std::size_t have = UI::InEnd(t) - UI::InPos(t);
    // Cannot go past the block shown by UnitSourcePeek.
    if (count > have) count = have;
    const char* from = UI::In(t) + UI::InPos(t);
    const char* const end = from + count;
    // Line ends found by the library's search, a line at a time.
    for (const char* p = from; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))); ++p)
        ++t->linesRead;
    UI::InPos(t) += count;
}

// Makes only the standard units that are missing, so it can be called again on a list that has
// some.
void CreateStandardUnits() {
    std::lock_guard lock(UnitOutputMutex());
    auto find = [](const char* name) -> UNIT* {
        for (UNIT* u = UI::Head(); u; u = u->Next())
            if (SameUnitName(u->Name(), name)) return u;
        return nullptr;
    };
    UNIT* s = find("SCREEN");
    if (!s) {
        s = new UNIT("SCREEN", kUnitWrite | kUnitFixed | kUnitBuiltIn | kUnitConsole);
        s->write = ConsoleWrite;
        // Open from the start: SCREEN works through its callback and has no file.
        UI::SetOpen(s, true);
    }
    UNIT* k = find("KEYBOARD");
    if (!k) {
        k = new UNIT("KEYBOARD", kUnitFixed | kUnitBuiltIn | kUnitConsole);
        k->read = StdinRead;
        UI::SetOpen(k, true);
    }
    if (!find("OUTPUT")) {
        UNIT* o = new UNIT("OUTPUT", kUnitWrite | kUnitBuiltIn);
        // Set directly, without ChangeUnit; the ResolveUnits call at the end works out the targets
        // of all of them at once.
        UI::Redirect(o) = s;
    }
    if (!find("INPUT")) {
        UNIT* i = new UNIT("INPUT", kUnitBuiltIn);
        UI::Redirect(i) = k;
    }
    if (!find("PRINTER")) {
        UNIT* p = new UNIT("PRINTER", kUnitWrite | kUnitBuiltIn);
        UI::Redirect(p) = s;
    }
    if (!find("PLOT")) new UNIT("PLOT", kUnitWrite | kUnitBinary | kUnitBuiltIn);
    ResolveUnits(false);
}

// Closes every unit while all of them still exist, then deletes those made with new. Units on
// other storage stay in the list, closed.
void DestroyAllUnits() {
    std::lock_guard lock(UnitOutputMutex());
    SetOutputUnit(nullptr);
    SetCaptureUnit(nullptr);
    for (UNIT* u = UI::Head(); u; u = u->Next()) u->CloseQuietly();
    bool again = true;
    while (again) {
        again = false;
        // Starts again from the head after each delete, because the deleted unit's link to the
        // next one is gone.
        for (UNIT* u = UI::Head(); u; u = u->Next()) {
            if (UI::HeapMade(u)) {
                delete u;
                again = true;
                break;
            }
        }
    }
}

// Works on the list it is given, which need not be the current session's, and leaves it empty.
void ReleaseUnits(UnitList& list) {
    std::lock_guard lock(UnitOutputMutex());
    for (UNIT* u = list.head; u; u = u->Next()) {
        u->CloseQuietly();
        if (OutputUnit() == u) SetOutputUnit(nullptr);
        if (CaptureUnit() == u) SetCaptureUnit(nullptr);
    }
    // Each round takes away the head: the destructor unlinks a unit made with new, and the others
    // are unlinked by hand.
    while (UNIT* u = list.head) {
        if (UI::HeapMade(u))
            delete u;
        else {
            // It stays on its owner's storage: it points at none of the units going.
            UI::Redirect(u) = UI::Target(u) = nullptr;
            UI::Unlink(u);
        }
    }
}
