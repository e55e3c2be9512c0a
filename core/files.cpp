/*
 * Opens, closes and replaces files on Linux with advisory locks and readable error texts, and
 * takes paths apart and rebuilds them. A plain write goes through ClassifyWrite and
 * BeginReplacement to a temporary beside the target, recorded in a map under its stream; CloseFile
 * renames it over the target, DiscardFile removes it. Such a stream has to end in one of those
 * two, since a bare fclose would leave the temporary behind and the target unchanged. Other opens
 * use the file itself, locked through its descriptor. Failure texts are kept per thread, while the
 * program and data folders are shared between threads under a mutex.
 */
#include "core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "core/shipped.h"

namespace {

constexpr const char* kInUseText = "File is already in use by this or another process";
constexpr const char* kNoFolderText = "Directory/Folder doesn't exist";
constexpr const char* kFolderText = "It is a folder, not a file";

// Each thread has its own buffer, so a failure on one thread can't overwrite the reason another is
// about to read.
thread_local char lastFileError[300] = "";

// Guards both folder strings. It is not recursive, so code holding it must not call
// ProgramDirectory, CurrentDataDirectory or their setters.
std::mutex folderMutex;
std::string programFolder;  // empty: not set, take the executable's folder
std::string dataFolder;

// Cuts the text silently at 255 characters and then adds the terminator, so out needs 256 bytes.
// memmove keeps the copy right when out overlaps text, as when PathBaseName gets the path's own
// buffer as out.
void CopyBounded(char* out, const char* text, std::size_t length) {
    if (length > kPathChars) length = kPathChars;
    std::memmove(out, text, length);
    out[length] = '\0';
}

// Where the file-name part of a path starts: after the last separator, or after a drive
// colon ("C:name") when no separator follows it.
std::size_t NameStart(const char* path) {
    // "C:name" gives 2, "C:\dir\a.txt" gives 7 and "dir/a" gives 4. Only a single letter before
    // the colon counts as a drive, so in "ab:c" the whole text is the name and the result is 0.
    std::size_t start = 0;
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':') start = 2;
    std::size_t cut = start;
    for (std::size_t i = start; path[i]; ++i)
        if (IsPathSeparator(path[i])) cut = i + 1;
    return cut;
}

// An empty or null directory stays empty rather than becoming "/", because an empty folder string
// means that none is set.
std::string WithFinalSlash(const char* directory) {
    std::string d = NativePath(directory ? directory : "");
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// An empty folder is what FolderOf gives for a bare name; it stands for the working folder and so
// counts as existing.
bool FolderExists(const std::string& folder) {
    struct stat st;
    return folder.empty() || (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Keeps the final "/", so that the folder and the rest of the path join up again without a
// separator: "/d/a.txt" gives "/d/". Expects a path already passed through NativePath, as "\" is
// not looked for.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A file of the same name in another case in its folder, or empty.
std::string CaseInsensitiveMatch(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(folder.size());
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string found;
    // The first match in directory order wins, so when several names differ only in case, which
    // one is found depends on the file system.
    while (const dirent* e = ::readdir(dir)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = folder + e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// A replacing write under way: the stream writes the temporary, which takes the target's
// name when the stream is closed.
struct Replacement {
    // Nothing here cleans up by itself: whoever takes a Replacement out of the map must close
    // lockFd and rename or unlink the temporary.
    std::string target;
    std::string temporary;
    int lockFd = -1;  // the old file, locked against other writers meanwhile (-1: none)
};

// Must be held for every use of the map that Replacements() returns, since streams can be opened
// and closed on different threads.
std::mutex replacementMutex;
std::map<std::FILE*, Replacement>& Replacements() {
    static std::map<std::FILE*, Replacement> pending;
    return pending;
}

// Moves the entry out and erases it in one locked step, so a replacement is finished or dropped
// once only. False means that the stream works directly on its file and needs just an fclose.
bool TakeReplacement(std::FILE* file, Replacement& out) {
    std::lock_guard lock(replacementMutex);
    auto& pending = Replacements();
    const auto found = pending.find(file);
    if (found == pending.end()) return false;
    out = std::move(found->second);
    pending.erase(found);
    return true;
}

// The permission bits a new file gets: 0666 less the process's file-creation mask, read
// without changing it (umask() would change it for every thread for a moment).
mode_t NewFileMode() {
    // The usual mask 022 is the fallback when /proc can't be read or has no Umask line. The value
    // there is octal: "Umask: 0027" gives 0666 & ~027 = 0640.
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// Flushes a folder's entries, so that a rename in it survives a crash.
void SyncFolder(const std::string& folder) {
    // Failure is ignored here: by the time CloseFile calls this, the rename has already succeeded.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// What a replacing write needs decided before it starts.
enum class WriteKind { Replace, InPlace, Refused };

// Decides how a write to name goes; for a replacement, target becomes the file replaced
// (the one a link names) and info its status (st_mode 0 when there is none yet).
WriteKind ClassifyWrite(const std::string& name, std::string& target, struct stat& info) {
    // Refused is returned only after the error text has been set, so the caller can give up at
    // once. InPlace is for devices, pipes and the like, which a rename would turn into a regular
    // file.
    target = name;
    std::memset(&info, 0, sizeof info);
    if (::stat(name.c_str(), &info) != 0) {
        std::memset(&info, 0, sizeof info);
        if (errno == ENOENT) return WriteKind::Replace;  // a new file (a dangling link is replaced)
        SetFileErrorFromErrno(errno, name.c_str());
        return WriteKind::Refused;
    }
    if (S_ISDIR(info.st_mode)) {
        SetFileErrorFromErrno(EISDIR, name.c_str());
        return WriteKind::Refused;
    }
    if (!S_ISREG(info.st_mode)) return WriteKind::InPlace;
    struct stat link;
    // rename() replaces the name it is given, so a link has to be resolved first; otherwise the
    // link itself would become a regular file and the file it names would keep its old contents.
    if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* real = ::realpath(name.c_str(), nullptr);
        if (!real) {
            SetFileErrorFromErrno(errno, name.c_str());
            return WriteKind::Refused;
        }
        target = real;
        std::free(real);
    }
    // A file the user may not write is not replaced either.
    if (::access(target.c_str(), W_OK) != 0) {
        // A rename needs write permission on the folder, not on the file, so without this test a
        // read-only file would be replaced.
        SetFileErrorFromErrno(errno, target.c_str());
        return WriteKind::Refused;
    }
    return WriteKind::Replace;
}

// Starts a replacing write of the file at name: the stream of its temporary, or null with
// the reason set.
std::FILE* BeginReplacement(const std::string& target, const struct stat& old, int flags) {
    // The steps run in order: lock the old file, create the temporary, set its group and
    // permissions, wrap it in a stream, record it. Each failure undoes the earlier steps, and
    // errno is saved first because close and unlink may change it. The group is set before the
    // permissions, since changing it can clear the set-id bits.
    Replacement r;
    r.target = target;
    if (old.st_mode != 0) {
        // target has already been resolved by ClassifyWrite, so O_NOFOLLOW only fails if a link
        // has taken its place since. flock does not need write access, so read-only is enough.
        r.lockFd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (r.lockFd >= 0 && ::flock(r.lockFd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(r.lockFd);
            SetFileErrorFromErrno(e, target.c_str());
            return nullptr;
        }
    }
    const std::string folder = FolderOf(target);
    // The temporary lies in the target's own folder because rename() can't cross file systems.
    // "/d/a.txt" becomes "/d/.a.txt.XXXXXX", and mkostemp writes the chosen letters over the X's
    // in this string, which CloseFile later renames from. It creates the file with mode 0600,
    // hence the fchmod that follows.
    r.temporary = folder + "." + target.substr(folder.size()) + ".XXXXXX";
    const int fd = ::mkostemp(r.temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (r.lockFd >= 0) ::close(r.lockFd);
        SetFileErrorFromErrno(e, target.c_str());
        return nullptr;
    }
    // The new file keeps the old one's permissions and, where the user may give it, its group.
    if (old.st_mode != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, NewFileMode());
    }
    std::FILE* f = ::fdopen(fd, FileModeString(flags));
    if (!f) {
        const int e = errno;
        ::close(fd);
        ::unlink(r.temporary.c_str());
        if (r.lockFd >= 0) ::close(r.lockFd);
        SetFileErrorFromErrno(e, target.c_str());
        return nullptr;
    }
    std::lock_guard lock(replacementMutex);
    Replacements().emplace(f, std::move(r));
    return f;
}

// O_TRUNC is left out on purpose: the file must not lose its contents before OpenNamed holds the
// lock. Append is tested first, so it wins when it is combined with write, in the same order as
// FileModeString.
int OpenFlags(int flags) {
    if (flags & kFileAppend) return O_RDWR | O_CREAT | O_APPEND;
    if (flags & kFileWrite) return O_RDWR | O_CREAT;
    if (flags & kFileUpdate) return O_RDWR;
    return O_RDONLY;
}

}  // namespace

const char* FileModeString(int flags) {
    // Text and binary forms alternate, so the binary flag adds 1 to the even index of the mode:
    // append with binary is 6 + 1 = 7, "a+b".
    static const char* const text[] = {"r", "rb", "r+", "r+b", "w+", "w+b", "a+", "a+b"};
    int k = 0;
    if (flags & kFileAppend)
        k = 6;
    else if (flags & kFileWrite)
        k = 4;
    else if (flags & kFileUpdate)
        k = 2;
    return text[k + ((flags & kFileBinary) ? 1 : 0)];
}

const char* LastFileErrorText() {
    // The pointer is to the calling thread's buffer, whose text changes with that thread's next
    // file open or error; copy it to keep it.
    return lastFileError;
}

void SetLastFileErrorText(const char* text) {
    std::snprintf(lastFileError, sizeof lastFileError, "%s", text ? text : "");
}

void SetFileErrorFromErrno(int error, const char* path) {
    switch (error) {
    case EACCES:
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
    case EPERM: SetLastFileErrorText(kInUseText); return;
    case ENOTDIR: SetLastFileErrorText(kNoFolderText); return;
    case EISDIR: SetLastFileErrorText(kFolderText); return;
    case ENOENT:
        // ENOENT covers both a missing folder and a missing file. For "/d/a.txt" the folder text
        // is given only when "/d/" does not exist; otherwise the system's own text is used below.
        if (!FolderExists(FolderOf(NativePath(path ? path : "")))) {
            SetLastFileErrorText(kNoFolderText);
            return;
        }
        break;
    default: break;
    }
    std::snprintf(lastFileError, sizeof lastFileError, "File can't be opened--%s", std::strerror(error));
}

namespace {

std::FILE* OpenNamed(std::string name, int flags) {
    // Append and in-place writes skip the replacement, and so does a target classified as InPlace,
    // which falls through to the direct open below.
    if ((flags & kFileWrite) && !(flags & (kFileAppend | kFileInPlace))) {
        std::string target;
        struct stat old;
        const WriteKind kind = ClassifyWrite(name, target, old);
        if (kind == WriteKind::Refused) return nullptr;
        if (kind == WriteKind::Replace) {
            std::FILE* f = BeginReplacement(target, old, flags);
            if (f) lastFileError[0] = '\0';
            return f;
        }
    }
    const int oflags = OpenFlags(flags) | O_CLOEXEC;
    int fd = ::open(name.c_str(), oflags, 0666);
    // Only reads and updates try another case. A write or append opens with O_CREAT, so a missing
    // name is created instead of reported.
    if (fd < 0 && errno == ENOENT && !(oflags & O_CREAT)) {
        const std::string other = CaseInsensitiveMatch(name);
        if (!other.empty()) {
            name = other;
            fd = ::open(name.c_str(), oflags, 0666);
        }
    }
    if (fd < 0) {
        SetFileErrorFromErrno(errno, name.c_str());
        return nullptr;
    }
    // A folder opens for reading but has nothing to read.
    struct stat info;
    if (::fstat(fd, &info) != 0) info.st_mode = S_IFREG;
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        SetFileErrorFromErrno(EISDIR, name.c_str());
        return nullptr;
    }
    // Writers keep the file to themselves unless they share it; readers let others read.
    const bool writes = (flags & (kFileAppend | kFileWrite | kFileUpdate)) != 0;
    // A sharing writer takes the shared lock, so it can run beside other sharing writers and
    // ordinary readers but not beside an exclusive writer. A sharing reader takes no lock. LOCK_NB
    // makes a conflict fail at once instead of waiting.
    int lock = 0;
    if (flags & kFileShareWrite)
        lock = writes ? LOCK_SH : 0;
    else
        lock = writes ? LOCK_EX : LOCK_SH;
    if (lock && ::flock(fd, lock | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        SetFileErrorFromErrno(e == EWOULDBLOCK ? EWOULDBLOCK : e, name.c_str());
        return nullptr;
    }
    // A new file is emptied only once it is ours (a device or a pipe has nothing to empty).
    if ((flags & kFileWrite) && !(flags & kFileAppend) && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        SetFileErrorFromErrno(e, name.c_str());
        return nullptr;
    }
    // fdopen does not truncate, even for "w+", so the ftruncate above is what empties the file.
    // From here on the stream owns the descriptor, and closing it releases the lock.
    std::FILE* f = ::fdopen(fd, FileModeString(flags));
    if (!f) {
        const int e = errno;
        ::close(fd);
        SetFileErrorFromErrno(e, name.c_str());
        return nullptr;
    }
    lastFileError[0] = '\0';
    return f;
}

}  // namespace

std::FILE* OpenFileMode(const char* path, int flags, int /*formatCode*/) {
    if (!path || !*path) {
        SetFileErrorFromErrno(ENOENT, "");
        return nullptr;
    }
    return OpenNamed(ResolveDataPath(path), flags);
}

bool CloseFile(std::FILE* file) {
    if (!file) return true;
    Replacement r;
    // The entry is taken out before fclose, because once the stream is freed a new one may get the
    // same address and would be mistaken for this replacement.
    if (!TakeReplacement(file, r)) return std::fclose(file) == 0;
    // The data must be on disk before the rename; otherwise a crash could leave the new name on an
    // incomplete file. An earlier write error seen by ferror may have left errno at zero, so EIO
    // stands in for it.
    bool ok = !std::ferror(file) && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    int error = ok ? 0 : (errno ? errno : EIO);
    // The stream is closed whatever happened before, but its error is kept only when nothing
    // failed earlier, so the first cause is the one reported.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(r.temporary.c_str(), r.target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) {
        SyncFolder(FolderOf(r.target));
    } else {
        ::unlink(r.temporary.c_str());
        SetFileErrorFromErrno(error, r.target.c_str());
    }
    // The old file's lock is held until after the rename or the unlink, so it covers the whole
    // replacement.
    if (r.lockFd >= 0) ::close(r.lockFd);
    return ok;
}

void DiscardFile(std::FILE* file) {
    if (!file) return;
    Replacement r;
    const bool replacing = TakeReplacement(file, r);
    std::fclose(file);
    if (!replacing) return;
    ::unlink(r.temporary.c_str());
    if (r.lockFd >= 0) ::close(r.lockFd);
}

bool ReplaceFileContents(const char* path, const void* bytes, std::size_t length, int mode) {
    if (!path || !*path) {
        SetFileErrorFromErrno(ENOENT, "");
        return false;
    }
    std::FILE* file = OpenNamed(NativePath(path), kFileWrite | kFileBinary);
    if (!file) return false;
    // The permissions are set on the open stream before anything is written, so a replacement
    // already has them when it takes the target's name.
    if (mode >= 0 && ::fchmod(::fileno(file), static_cast<mode_t>(mode)) != 0) {
        const int e = errno;
        DiscardFile(file);
        SetFileErrorFromErrno(e, path);
        return false;
    }
    if (length > 0 && std::fwrite(bytes, 1, length, file) != length) {
        // errno is saved because DiscardFile closes and unlinks, which may change it; the error
        // text is set after that.
        const int e = errno;
        DiscardFile(file);
        SetFileErrorFromErrno(e ? e : EIO, path);
        return false;
    }
    return CloseFile(file);
}

void SplitPath(char* path, char* directory) {
    if (!path) return;
    // path must be a buffer of at least 256 bytes, because the last step writes a terminator at
    // index 255 however short the name is. The directory is copied out first, since the memmove
    // then overwrites it.
    const std::size_t cut = NameStart(path);
    if (directory) CopyBounded(directory, path, cut);
    const std::size_t rest = std::strlen(path + cut);
    std::memmove(path, path + cut, rest + 1);
    path[kPathChars] = '\0';
}

void PathBaseName(const char* path, char* out) {
    if (!out) return;
    if (!path) {
        out[0] = '\0';
        return;
    }
    const char* name = path + NameStart(path);
    // Only the last dot of the name counts: "a.tar.gz" gives "a.tar", and ".profile" gives an
    // empty name, with "profile" as its extension.
    const char* dot = std::strrchr(name, '.');
    CopyBounded(out, name, dot ? static_cast<std::size_t>(dot - name) : std::strlen(name));
}

const char* PathExtension(const char* path, char* out) {
    const char* ext = "";
    if (path) {
        const char* name = path + NameStart(path);
        if (const char* dot = std::strrchr(name, '.')) ext = dot + 1;
    }
    if (out) CopyBounded(out, ext, std::strlen(ext));
    return ext;
}

void PathReplaceExtension(const char* path, char* result, const char* extension) {
    if (!result) return;
    // Working on a copy lets result be the same buffer as path. Dots in folder names are left
    // alone: "d.x/a.txt" with "csv" gives "d.x/a.csv". An extension of just "." removes the old
    // one, as an empty one does.
    char work[kPathChars + 1];
    CopyBounded(work, path ? path : "", path ? std::strlen(path) : 0);
    char* name = work + NameStart(work);
    if (char* dot = std::strrchr(name, '.')) *dot = '\0';
    if (extension && *extension == '.') ++extension;
    std::string text = work;
    if (extension && *extension) {
        text += '.';
        text += extension;
    }
    CopyBounded(result, text.data(), text.size());
}

char* AbbreviatePath(const char* path, char* buffer) {
    if (!buffer) return buffer;
    const char* p = path ? path : "";
    const std::size_t length = std::strlen(p);
    if (length <= 70) {
        std::memcpy(buffer, p, length + 1);
        return buffer;
    }
    const std::size_t cut = NameStart(p);
    const char* name = p + cut;
    const std::size_t nameLength = std::strlen(name);
    // The separator the path itself uses.
    char sep = '/';
    for (std::size_t i = cut; i > 0; --i)
        if (IsPathSeparator(p[i - 1])) {
            sep = p[i - 1];
            break;
        }
    const std::size_t drive = (cut >= 2 && p[1] == ':') ? 2 : 0;
    // 33 + 3 + 34 makes exactly 70 characters, so the result with its terminator takes 71 bytes.
    if (nameLength > 70) {
        std::string s(name, 33);
        s += "...";
        s.append(name + nameLength - 34, 34);
        std::memcpy(buffer, s.c_str(), s.size() + 1);
        return buffer;
    }
    // The shortened folder part takes 5 characters, or 7 with a drive ("C:\...\"), so a name of up
    // to 65 or 63 characters keeps it; a longer one is shown alone.
    std::string s(p, drive);
    s += sep;
    s += "...";
    s += sep;
    s += name;
    if (s.size() > 70) s = name;
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return buffer;
}

std::string NativePath(const char* path) {
    std::string s = path ? path : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

bool FileExists(const char* path) {
    struct stat st;
    // stat follows links, so a link to a regular file counts, while folders and devices do not.
    return path && *path && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramDirectory() {
    std::lock_guard lock(folderMutex);
    return programFolder.empty() ? ModuleDirectory() : programFolder;
}

void SetProgramDirectory(const char* directory) {
    std::lock_guard lock(folderMutex);
    programFolder = WithFinalSlash(directory);
}

std::string CurrentDataDirectory() {
    std::lock_guard lock(folderMutex);
    return dataFolder;
}

void SetCurrentDataDirectory(const char* directory) {
    std::lock_guard lock(folderMutex);
    dataFolder = WithFinalSlash(directory);
}

std::string ResolveDataPath(const char* path) {
    std::string p = NativePath(path);
    // With the data folder "/data/", "sub\a.txt" becomes "/data/sub/a.txt". When no folder is set
    // the path stays relative, and the system takes it from the working folder.
    if (p.empty() || p[0] == '/') return p;
    const std::string folder = CurrentDataDirectory();
    return folder.empty() ? p : folder + p;
}

bool FindOnSearchPath(const char* name, char* result) {
    if (!name || !*name || !result) return false;
    auto give = [&](const std::string& full) {
        CopyBounded(result, full.data(), full.size());
        return true;
    };
    const std::string n = NativePath(name);
    if (FileExists(n.c_str())) {
        if (n[0] == '/') return give(n);
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) return give(std::string(cwd) + "/" + n);
        return give(n);
    }
    // An absolute name that was not found is not tried in other folders.
    if (n[0] == '/') return false;
    const std::string inProgram = ProgramDirectory() + n;
    if (FileExists(inProgram.c_str())) return give(inProgram);
    const char* env = std::getenv("PATH");
    std::string list = env ? env : "";
    std::size_t pos = 0;
    // The last entry has no ":" after it, so end becomes the list's size and pos moves one past
    // it, which ends the loop. Empty entries, as in "/usr/bin::/bin", are skipped; the working
    // folder was already tried above.
    while (pos <= list.size()) {
        std::size_t end = list.find(':', pos);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(pos, end - pos);
        pos = end + 1;
        if (folder.empty()) continue;
        if (folder.back() != '/') folder += '/';
        const std::string full = folder + n;
        if (FileExists(full.c_str())) return give(full);
    }
    return false;
}
