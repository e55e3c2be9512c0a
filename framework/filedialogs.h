// Reaching files by name: the table of file kinds that every file dialog offers its types
// from, the file dialog that asks for a file and opens it (GetFileName), the folder chooser
// (BrowseForFolder), and the search that lists the files of a folder tree
// (FileListGenerator).
//
// The codes of the table name file kinds throughout the program: 1 to 5 text and program
// files, the data formats' codes (from 101), 201 to 207 graph files, 401 the
// seasonal-adjustment batch file.
#pragma once
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/filechooser.h"

struct FileTypeRow {
    int code;
    const char* description;
    const char* pattern;    // null: every file
    const char* extension;  // null: no default extension
};

// The rows in the order the dialogs list them: the text and program files, the rows of
// the data formats' records (formats/formats.def) in their order, the graph files and the
// seasonal-adjustment batch file.
const std::vector<FileTypeRow>& FileTypeTable();
// The first row of a code, or null.
const FileTypeRow* FindFileType(int code);

// The type list of a file dialog.
struct FileTypeList {
    std::vector<plat::FileFilter> filters;
    std::vector<int> codes;        // the code of each entry, in order
    std::string defaultExtension;  // that of the first entry
    std::vector<std::string> extensions;  // that of each entry, in small letters ("" for none)
    int start = 1;                 // the entry selected first, counted from 1
};
// The codes are taken up to the first code below 1 (with no list, the one code is the
// preselected one); a code without a row adds nothing. The start entry is the one of the
// preselected code, else the first.
FileTypeList BuildFileTypeList(const int* codes, int preselected);
// The chooser's question for a type list: its filters, the start entry, and for a name
// typed without an extension the extension of the type chosen when the chooser closes.
plat::FileChoice ChoiceOfTypes(const FileTypeList& types, const char* title, bool save);
// Asks for a file to write with the types of codes (up to the first code below 1), the
// preselected one selected first; no file is opened. True with the path and the code of
// the type chosen; false when cancelled.
bool AskFileToWrite(const char* title, const int* codes, int preselected, std::string& path, int& code);

// The kind of a file by what it holds: by its extension ("data.csv" is comma delimited,
// "p.vkp" a program), and where the extension says nothing by its first bytes (a graph,
// a native data file, an Excel workbook); 0 when neither tells.
int FileKindOfFile(const std::string& path);
// The kind of a file by its first bytes alone: 201 a graph, 101 a native data file, 126
// and 125 Excel workbooks; 0 for anything else (text, or a file that cannot be read).
int FileKindOfContents(const std::string& path);

// The code of the type selected when the last file dialog closed with a choice, and the
// path it resolved to.
extern int ChosenFileKind;
extern std::string ChosenFilePath;

// Asks for a file to open (mode without 2) or to write (mode with 2) and opens it with
// OpenOutputFile's flags (1 update, 2 write, 4 binary, 8 shared, 16 append), in the folder
// of the file dialogs (the document master's current directory) to start with. Answers
// what OpenOutputFile answers (3 written, 2 update, 1 read only; below 1 not opened,
// after it said why), or -1 when the user cancelled; ChosenFilePath and ChosenFileKind
// then hold the choice. Any thread.
int GetFileName(std::FILE*& file, const char* defaultName, const char* title, const int* codes, int preselected,
                int mode);

// Lets the user choose a folder, starting at path; 1 with path replaced by the folder, 0
// when cancelled.
int BrowseForFolder(std::string& path);

// The files of a folder tree, in the order found (depth first: a subfolder's files come
// where the subfolder is met). Hidden folders (names starting with a point) are not
// searched; a folder reached twice (a link that loops back) is searched once.
class FileListGenerator {
public:
    virtual ~FileListGenerator() = default;
    // Whether a file, by its bare name, joins the list; every file by default.
    virtual bool Accept(const char*) { return true; }
    // Appends the accepted files of the folder (the working folder when empty) and, with
    // recurse, of its subfolders. A folder that cannot be read adds nothing.
    void Search(const std::string& folder, bool recurse);
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    void Walk(const std::string& folder, bool recurse);
    std::vector<std::string> paths_;
    std::set<std::pair<unsigned long, unsigned long>> seen_;
};
