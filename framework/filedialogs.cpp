/*
 * Ties file kinds to the file dialogs, recognises the kind of an existing file, and lists folder
 * trees. For a dialog, BuildFileTypeList picks rows of the one table, ChoiceOfTypes turns them
 * into the chooser's question, and the index that comes back is looked up in the list's codes;
 * this works only while filters, codes and extensions keep the same order and length. GetFileName
 * also opens the file and records the choice in two globals. FileListGenerator stands apart and
 * gathers paths over its searches.
 */
#include "framework/filedialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "core/files.h"
#include "core/lexical.h"
#include "formats/registry.h"
#include "framework/application.h"
#include "graphics/output.h"
#include "graphics/picture_code.h"

// GetFileName sets these two after a choice; AskFileToWrite returns its choice through its
// arguments and leaves them alone.
int ChosenFileKind = 0;
std::string ChosenFilePath;

// Built once, on the first call, and unchanged afterwards, so pointers to its rows stay valid. The
// rows hold pointers to the format records' texts, not copies, so those texts must live as long as
// the table.
const std::vector<FileTypeRow>& FileTypeTable() {
    // The text and program files, the data formats' rows from their records, then the
    // graph files and the seasonal-adjustment batch file.
    static const std::vector<FileTypeRow> table = [] {
        std::vector<FileTypeRow> rows = {
            {1, "Any Files(*.*)", nullptr, nullptr},
            {2, "Text Files (*.*)", nullptr, "TXT"},
            {3, "Vosk Program Files(*.VKP,*.PRG)", "*.VKP;*.PRG", "VKP"},
            {4, "Source Files(*.SRC)", "*.SRC", "SRC"},
            {5, "Program Files(*.PRG)", "*.PRG", "PRG"},
        };
        for (const int code : FormatsOffered(FormatList::kImport))
            if (const DataFormatRecord* format = FindDataFormat(code)) {
                const FormatDialogs& d = format->dialogs;
                rows.push_back({code, d.description, d.pattern, d.extension});
            }
        rows.insert(rows.end(), {
                                    {201, "Vosk Graphics(*.VKG)", "*.VKG", "VKG"},
                                    {202, "PostScript(Landscape)(*.EPS)", "*.EPS", "EPS"},
                                    {203, "PostScript(Portrait)(*.EPS)", "*.EPS", "EPS"},
                                    {204, "HP-GL I(*.PLT)", "*.PLT", "PLT"},
                                    {205, "HP-GL II(*.PLT)", "*.PLT", "PLT"},
                                    {206, "Windows Metafile(*.WMF)", "*.WMF", "WMF"},
                                    {207, "Lotus PIC(*.PIC)", "*.PIC", "PIC"},
                                    {401, "X11 Batch(*.X11)", "*.X11", "X11"},
                                });
        return rows;
    }();
    return table;
}

const FileTypeRow* FindFileType(int code) {
    for (const FileTypeRow& row : FileTypeTable())
        if (row.code == code) return &row;
    return nullptr;
}

// With codes {3, 5, 0} and preselected 5, the list holds the codes 3 and 5, start is 2 and
// defaultExtension is "VKP".
FileTypeList BuildFileTypeList(const int* codes, int preselected) {
    std::vector<int> wanted;
    if (codes) {
        // The caller's array must end with a value below 1, as nothing else stops this loop.
        for (const int* c = codes; *c >= 1; ++c) wanted.push_back(*c);
    } else {
        wanted.push_back(preselected);
    }
    FileTypeList list;
    for (const int code : wanted) {
        const FileTypeRow* row = FindFileType(code);
        // Skipping the row before anything is added keeps the parallel vectors in step.
        if (!row) continue;
        // Tested before the code is added below, so only the first entry can set it. If that entry
        // has no extension, the default stays empty and none is taken from a later entry.
        if (list.codes.empty() && row->extension) list.defaultExtension = row->extension;
        list.filters.push_back({row->description, row->pattern ? row->pattern : "*.*"});
        list.codes.push_back(code);
        // Names on this system are written in small letters: "prog" is saved as "prog.vkp".
        std::string extension;
        for (const char* c = row->extension; c && *c; ++c) extension += lexical::LowerChar(*c);
        list.extensions.push_back(extension);
    }
    for (size_t i = 0; i < list.codes.size(); ++i)
        if (list.codes[i] == preselected) {
            list.start = static_cast<int>(i) + 1;
            break;
        }
    return list;
}

plat::FileChoice ChoiceOfTypes(const FileTypeList& types, const char* title, bool save) {
    plat::FileChoice choice;
    choice.title = title ? title : "";
    if (EDocumentMaster* master = TheDocumentMaster()) choice.folder = master->CurrentDirectory();
    choice.filters = types.filters;
    // The list counts its start entry from 1, the chooser from 0.
    choice.startFilter = types.start - 1;
    choice.save = save;
    choice.suffixes = types.extensions;
    if (!types.extensions.empty()) choice.defaultSuffix = types.extensions.front();
    return choice;
}

bool AskFileToWrite(const char* title, const int* codes, int preselected, std::string& path, int& code) {
    const FileTypeList types = BuildFileTypeList(codes, preselected);
    const plat::FileChoice choice = ChoiceOfTypes(types, title, true);
    std::string chosen;
    int index = 0;
    if (!plat::ChooseFile(choice, chosen, index)) return false;
    path = chosen;
    // An index outside the list leaves code as the caller set it, so the caller should give it a
    // sensible value beforehand.
    if (index >= 0 && index < static_cast<int>(types.codes.size())) code = types.codes[static_cast<size_t>(index)];
    return true;
}

int GetFileName(std::FILE*& file, const char* defaultName, const char* title, const int* codes, int preselected,
                int mode) {
    const FileTypeList types = BuildFileTypeList(codes, preselected);
    plat::FileChoice choice = ChoiceOfTypes(types, title, (mode & kFileWrite) != 0);
    choice.defaultName = defaultName ? defaultName : "";
    EApplication* app = EApplication::Instance();
    // The modal flag is raised only while the application is busy and nobody else has raised it.
    // The call remembers that it did so, and so never lowers a flag that belongs to another.
    const bool setModal = app && app->busy.load() == 1 && app->modal.load() == 0;
    if (setModal) app->modal.store(1);
    std::string path;
    int index = 0;
    const bool chosen = plat::ChooseFile(choice, path, index);
    // Lowered before the cancel test, so that both ways out restore it.
    if (setModal) app->modal.store(0);
    if (!chosen) return -1;
    if (index >= 0 && index < static_cast<int>(types.codes.size())) ChosenFileKind = types.codes[static_cast<size_t>(index)];
    ChosenFilePath = path;
    return OpenOutputFile(file, path.c_str(), "", mode, nullptr, &ChosenFilePath);
}

int FileKindOfContents(const std::string& path) {
    unsigned char head[8] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got < 4) return 0;
    // Put together from single bytes, lowest first, so the result does not depend on the machine's
    // byte order: 01 02 03 04 gives 0x04030201.
    const std::uint32_t first = static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
                                static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24;
    if (first == kGraphMagic) return 201;
    if (std::memcmp(head, "VKD", 3) == 0) return 101;
    if (std::memcmp(head, "PK\x03\x04", 4) == 0) return 126;
    static constexpr unsigned char kCompound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (got == sizeof head && std::memcmp(head, kCompound, sizeof kCompound) == 0) return 125;
    return 0;
}

// The extension wins over the contents, which are read only when it is missing or not in the list.
// "PRG" answers 3, whose table row covers both program extensions, not 5.
int FileKindOfFile(const std::string& path) {
    // The extensions that name one kind; "TXT" and the like say nothing of the layout.
    static const std::pair<const char*, int> kExtensions[] = {
        {"VKP", 3},   {"PRG", 3},   {"SRC", 4},   {"VKD", 101}, {"POR", 102}, {"CSV", 122}, {"TSV", 123},
        {"DIF", 124}, {"XLS", 125}, {"XLSX", 126}, {"WKS", 127}, {"WK1", 127}, {"DBF", 128}, {"PRN", 121},
        {"WF1", 133}, {"DTA", 134}, {"MAT", 144}, {"VKG", 201}};
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // The point must come after the last slash: in "runs.v2/data" it belongs to the folder, so the
    // contents decide.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string extension;
        for (const char c : path.substr(dot + 1)) extension += lexical::UpperChar(c);
        for (const auto& [name, kind] : kExtensions)
            if (extension == name) return kind;
    }
    return FileKindOfContents(path);
}

int BrowseForFolder(std::string& path) {
    // The chooser works on a copy, so path is unchanged after a cancel.
    std::string chosen = path;
    if (!plat::ChooseFolder(chosen)) return 0;
    path = chosen;
    return 1;
}

void FileListGenerator::Search(const std::string& folder, bool recurse) {
    // Only the visited folders are forgotten. The paths stay, so a second search adds to the list
    // and may repeat files.
    seen_.clear();
    Walk(folder, recurse);
}

void FileListGenerator::Walk(const std::string& folder, bool recurse) {
    const std::string listed = folder.empty() ? "." : folder;
    struct stat info;
    if (stat(listed.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    // A folder reached again through a link is not searched again: the walk ends.
    if (!seen_.insert({static_cast<unsigned long>(info.st_dev), static_cast<unsigned long>(info.st_ino)}).second) return;
    DIR* dir = opendir(listed.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    // The names are all read and the folder closed before any descent, so a deep tree does not
    // hold one open folder per level.
    closedir(dir);
    // In the order of their names, so that the same tree always lists the same way.
    std::sort(names.begin(), names.end());
    // An empty folder is listed as "." but gets no prefix, so its files appear as "a.txt", not
    // "./a.txt".
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        if (stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            // The test on the point also drops "." and "..", which readdir returns. Files whose
            // names start with a point are not affected.
            if (name[0] == '.' || !recurse) continue;
            Walk(path, recurse);
        } else if (S_ISREG(info.st_mode)) {
            // Only plain files: reading a pipe or a device could wait for ever.
            if (Accept(name.c_str())) paths_.push_back(path);
        }
    }
}
