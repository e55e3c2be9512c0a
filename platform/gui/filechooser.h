// The toolkit's choosers: a file to open or to save, a folder, a fixed-pitch font. Each
// runs modally on the GUI thread (a call from another thread waits there) and is owned by
// the window that owns message boxes.
#pragma once
#include <string>
#include <vector>

namespace plat {

// One entry of a chooser's type list: the text shown and the name patterns it lets
// through ("*.VKP;*.PRG"; empty for every file). Patterns match names in either case.
struct FileFilter {
    std::string description;
    std::string patterns;
};

// The toolkit's filter text of an entry: the description, then the patterns made
// case-blind ("*.[Vv][Kk][Pp]"), "*" for every file.
std::string FilterText(const FileFilter& filter);

struct FileChoice {
    std::string title;
    std::string folder;        // where the chooser opens
    std::string defaultName;   // the name it offers
    std::vector<FileFilter> filters;
    int startFilter = 0;       // index of the entry selected at the start
    std::string defaultSuffix; // added to a name typed without an extension (save)
    // When given, one per filter: the extension added instead while that filter is the
    // one selected ("" adds none).
    std::vector<std::string> suffixes;
    bool save = false;         // a file to write: asks before replacing one
};

// True when a file was chosen: its path and the index of the filter selected at the end.
bool ChooseFile(const FileChoice& choice, std::string& path, int& filterIndex);
// True when a folder was chosen; it replaces path, which holds the start folder.
bool ChooseFolder(std::string& path);
// A font of fixed pitch starting from face and points; true when one was chosen, then
// face and points (whole points) hold it.
bool ChooseFixedFont(std::string& face, int& points);

}  // namespace plat
