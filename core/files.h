// Files and paths: opening files with the program's mode flags and error texts, splitting
// and rebuilding paths, the program and data folders, and the search path.
//
// Paths are Linux paths; "\" is accepted as a separator wherever "/" is, and a drive
// colon is honoured when splitting, so that paths written on other systems still work.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// OpenFileMode flags.
inline constexpr int kFileUpdate = 0x1;      // read and write an existing file ("r+")
inline constexpr int kFileWrite = 0x2;       // write a new file ("w+")
inline constexpr int kFileBinary = 0x4;      // binary (else text)
inline constexpr int kFileShareWrite = 0x8;  // others may write it too while it is open
inline constexpr int kFileAppend = 0x10;     // add to the file ("a+")
inline constexpr int kFileInPlace = 0x20;    // with kFileWrite: empty the file and write into it
                                             // (listings, which show what was written so far)

inline constexpr std::size_t kPathChars = 255;

// Opens a file: "a+" for kFileAppend, "w+" for kFileWrite, "r+" for kFileUpdate, else "r".
// Writers take an exclusive lock on the file and readers a shared one (writers with
// kFileShareWrite none), so that two programs do not write one file at once.
//
// kFileWrite replaces the file whole. What is written goes to a temporary file made beside
// it (".<name>.XXXXXX", created new with mkstemp: never an existing file, never through a
// link), which takes the old file's permission bits; CloseFile renames it over the file
// only after a complete, flushed and synced write. Until then, and after any failed write,
// the old file stays as it was, byte for byte, locked against other writers. A name that
// is a link replaces the file the link names; a read-only file is refused as before. A
// name that is not a regular file (a device such as /dev/null, a pipe) and kFileInPlace
// are written into directly.
//
// On failure it answers null and leaves the reason in LastFileErrorText():
//   "File is already in use by this or another process"  (locked or refused)
//   "Directory/Folder doesn't exist"                     (the folder is missing)
//   "It is a folder, not a file"                         (the name is a folder)
//   "File can't be opened--" and the system's text      (any other system error)
// A relative path is taken in the current data folder. When a file is not found, one
// match of its name in another case is tried in its folder.
std::FILE* OpenFileMode(const char* path, int flags, int formatCode = 0);
// The mode string OpenFileMode passes to fopen for the flags ("r", "w+", "a+b", ...).
const char* FileModeString(int flags);
// Closes a file opened by OpenFileMode (releases its lock). A replacing write takes the
// file's name here, unless a write to it failed (the stream's error flag is set) or the
// flush, sync or rename fails: then the temporary is removed and the old file kept. False
// when anything written did not reach the file (reason in LastFileErrorText()).
bool CloseFile(std::FILE* file);
// Closes a file opened by OpenFileMode and drops what a replacing write wrote: the old file
// stays as it was. (A file written in place keeps what reached it.)
void DiscardFile(std::FILE* file);
// Replaces the file at path (taken as given, not in the data folder) with the bytes, as
// kFileWrite does; mode, when 0 or more, gives the new file these permission bits instead
// of the old file's. False with the reason in LastFileErrorText(); the old file is kept.
bool ReplaceFileContents(const char* path, const void* bytes, std::size_t length, int mode = -1);

// The reason of the last failed file open (one text under both names).
const char* LastFileErrorText();
inline const char* FileErrorText() { return LastFileErrorText(); }
void SetLastFileErrorText(const char* text);
// Sets the text for a system error number, by the rules above.
void SetFileErrorFromErrno(int error, const char* path);

// Splits a path: the directory part, with its final "/", "\" or ":", goes to directory
// (when given, at least 256 bytes); the file name stays in path. The split falls after the
// last separator that follows the first ":" (after the ":" itself when none follows).
void SplitPath(char* path, char* directory);
// The file name without directory and extension (out: at least 256 bytes).
void PathBaseName(const char* path, char* out);
// The text after the last "." of the file-name part; empty when there is none. Returns a
// pointer into path (or "" ); copies it to out when given.
const char* PathExtension(const char* path, char* out = nullptr);
// The path with its extension replaced or added ("txt" and ".txt" alike); a null or empty
// extension removes it. result: at least 256 bytes (may be path itself).
void PathReplaceExtension(const char* path, char* result, const char* extension);
// A path shortened for display (buffer: at least 80 bytes): the part up to the drive colon
// or the root, "\...\" and the file name when that fits in 70 characters; a file name of
// more than 70 characters as its first 33, "..." and its last 34; else the file name.
char* AbbreviatePath(const char* path, char* buffer);
// True when the character separates folders ("/" or "\").
inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
// The path with every "\" turned into "/" (for the system calls).
std::string NativePath(const char* path);
bool FileExists(const char* path);

// The program folder (with its final "/"): the folder of the running program, unless set.
std::string ProgramDirectory();
void SetProgramDirectory(const char* directory);
// The folder that relative unit file names are taken in (set by ENV and the GUI); empty
// means the working folder. Kept with a final "/".
std::string CurrentDataDirectory();
void SetCurrentDataDirectory(const char* directory);
// A relative path taken in the current data folder (absolute paths unchanged).
std::string ResolveDataPath(const char* path);

// Looks for a file: the name itself when that file exists, else in the program folder,
// else along $PATH. The full path goes to result (at least 256 bytes). False when not found.
bool FindOnSearchPath(const char* name, char* result);
