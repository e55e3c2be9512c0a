/*
 * Asks for a text or expression, looks for it line by line in the files of a folder and lists the
 * hits in a window. Control runs through RunFindInFiles: the dialog leaves its fields in the
 * shared settings, the list generator and the matcher are built from these, and SearchFiles sends
 * the lines from ReadLines through LineMatcher::Find. The settings are therefore read only after
 * the dialog has ended. The matches then move into an ExamplesBrowser, whose list lines and
 * matches share one index, so that a line opened there leads back to its file, line and column.
 */
#include "textwindows/findfiles.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "app/preferences.h"
#include "textwindows/search.h"
#include "textwindows/textwin.h"
#include "core/files.h"
#include "core/lexical.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"
#include "platform/gui/linelist.h"

namespace {

// Only the size of one read: a line, or a pair of end characters, may cross from one block to the
// next.
constexpr std::size_t kReadBlock = 4096;
constexpr std::int64_t kBefore = 40;
constexpr std::size_t kExcerpt = 79;

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

const dlg::DialogTable& FileExamplesTable();

// The dialog "Find in Files".
class FileExamplesClass : public EDialog {
public:
    FileExamplesClass() : EDialog(FileExamplesTable()) {}
    void OnInit() override {
        const FindInFilesSettings& s = TheFindInFilesSettings();
        const std::vector<std::string>& search = ThePreferences().searchList;
        // The folder of the last search comes first, then the first entry of the search list; with
        // neither the field starts blank.
        SetItemText(8, !s.directory.empty() ? s.directory : search.empty() ? std::string() : search.front());
        SetCheck(5, s.matchCase);
        SetCheck(6, s.useRegex);
        SetCheck(10, s.subdirectories);
        SetCheck(12, s.programFiles);
        SetCheck(13, s.sourceFiles);
        SetCheck(14, s.oldProgramFiles);
        SetCheck(15, s.textFiles);
        for (const std::string& entry : TheSearchHistory()) AddComboEntry(4, entry);
        SetItemText(4, "");
        FocusItem(4);
    }
    int OnItemEvent(int item, int, int) override {
        if (item == 9) {
            std::string folder = ItemText(8);
            if (BrowseForFolder(folder)) SetItemText(8, folder);
            FocusItem(8);
        }
        return 1;
    }
    // Prepares the expression on a throwaway matcher, so that a bad one is reported while the
    // dialog can still be corrected. Plain text has nothing to check.
    int Validate() override {
        if (!IsChecked(6)) return 1;
        std::string error;
        LineMatcher trial;
        if (trial.Prepare(ItemText(4), true, IsChecked(5) != 0, &error)) return 1;
        UICallbacks().Alert(error.c_str());
        FocusItem(4);
        return 0;
    }
    void OnClose() override {
        FindInFilesSettings& s = TheFindInFilesSettings();
        s.directory = ItemText(8);
        s.text = ItemText(4);
        AddToHistory(TheSearchHistory(), s.text);
        s.matchCase = IsChecked(5);
        s.useRegex = IsChecked(6);
        s.subdirectories = IsChecked(10);
        s.programFiles = IsChecked(12);
        s.sourceFiles = IsChecked(13);
        s.oldProgramFiles = IsChecked(14);
        s.textFiles = IsChecked(15);
    }
    static std::vector<std::string>& TheSearchHistory();
};

const dlg::DialogTable& FileExamplesTable() {
    using dlg::Kind;
    using dlg::Place;
    // The numbers are those used in OnInit, OnItemEvent, Validate and OnClose, and must change
    // together with them.
    static const dlg::DialogTable t(
        "Find in Files",
        {{4, Kind::Combo, "Text to find:", "findText", Place::LabelBeside, dlg::LabelWidth(50), dlg::Width(194)},
         {5, Kind::Check, "Case Sensitive?", "caseSensitive", dlg::Width(100)},
         {6, Kind::Check, "Use Regular Expressions", "useRegex", Place::Beside},
         {8, Kind::Edit, "In Directory", "directory", Place::LabelBeside, dlg::LabelWidth(50), dlg::Width(150)},
         {9, Kind::Button, "Browse", "browse", Place::Beside},
         {10, Kind::Check, "Search in Subdirectories", "subdirectories"},
         {11, Kind::Group, "File Types", "fileTypes"},
         {12, Kind::Check, "VKP (Vosk Program Files)", "programFiles", dlg::Width(112)},
         {13, Kind::Check, "SRC (Vosk Proc Files)", "sourceFiles", Place::Beside},
         {14, Kind::Check, "PRG (Vosk Program Files-old)", "oldProgramFiles", dlg::Width(112)},
         {15, Kind::Check, "Any text files", "textFiles", Place::Beside},
         dlg::EndGroup()});
    return t;
}

}  // namespace

std::vector<std::string>& FileExamplesClass::TheSearchHistory() {
    // Shared with Find and Replace.
    return TheSearchState().findHistory;
}

ExamplesBrowser::ExamplesBrowser() {
    plat::DocumentWindow* w = Window();
    // Without a window list_ stays null, which is why the methods below test it.
    if (!w) return;
    plat::GuiCall([this, w] {
        list_ = std::make_unique<plat::LineListControl>(w, 40);
        list_->onOpen = [this](int line) { OpenLine(line); };
    });
}

ExamplesBrowser::~ExamplesBrowser() {
    // The list's onOpen holds this object, so the list goes first, by way of GuiCall as when it
    // was made.
    plat::GuiCall([this] { list_.reset(); });
}

void ExamplesBrowser::Show(std::vector<FileMatch> matches, const std::string& text) {
    matches_ = std::move(matches);
    std::vector<std::pair<std::string, std::string>> lines;
    for (const FileMatch& m : matches_) lines.emplace_back(m.name + "(" + std::to_string(m.line) + ")", m.excerpt);
    if (list_) list_->SetLines(lines);
    SetTitle(("Search Results: " + text).c_str());
    if (EDocumentMaster* master = TheDocumentMaster()) master->listChanged = 1;
}

VoskTextDocument* ExamplesBrowser::OpenLine(int line) {
    if (line < 0 || line >= static_cast<int>(matches_.size())) return nullptr;
    // A copy, which stays valid even if matches_ is replaced while the file opens.
    const FileMatch m = matches_[static_cast<size_t>(line)];
    const std::string path = m.directory + m.name;
    VoskTextDocument* w = OpenTextFile(path);
    if (!w) return nullptr;
    // The caret before the match, nothing selected.
    w->SetCaret(w->PositionFromLine(m.line - 1) + m.column - 1);
    w->RefreshCaret(1);
    w->BringToFront();
    if (EDocumentMaster* master = TheDocumentMaster()) master->AddRecentFile(path, 2);
    return w;
}

void ExamplesBrowser::Resize(const ZoneRect& rect) {
    if (list_) list_->SetGeometry(ZoneToWindowRect(rect));
}

void ExamplesBrowser::SetFocusState(int flag) {
    if (flag && list_) list_->Focus();
}

FindInFilesSettings& TheFindInFilesSettings() {
    static FindInFilesSettings settings;
    return settings;
}

// With no box checked the list stays empty and Accept refuses every name.
ExamplesListGenerator::ExamplesListGenerator(const FindInFilesSettings& s) {
    if (s.programFiles) extensions_.push_back("VKP");
    if (s.sourceFiles) extensions_.push_back("SRC");
    if (s.oldProgramFiles) extensions_.push_back("PRG");
    if (s.textFiles) extensions_.push_back("TXT");
}

bool ExamplesListGenerator::Accept(const char* name) {
    // The entries have no dot, so the extension must come without one to compare equal.
    const char* extension = PathExtension(name);
    for (const std::string& e : extensions_)
        if (strcasecmp(extension, e.c_str()) == 0) return true;
    return false;
}

void ReadLines(std::FILE* file, const std::function<void(const std::string&, std::int64_t)>& each) {
    std::string line;
    std::int64_t number = 0;
    // The end character of the previous line; at the start of the file an end character
    // ends an empty first line.
    char previousEnd = 0;
    bool atStart = true;
    char block[kReadBlock];
    // Ends when nothing more is read, at the end of the file or on a read error alike. The line so
    // far and the last end character are kept outside the loop.
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        for (std::size_t i = 0; i < got; ++i) {
            const char c = block[i];
            if (!IsLineEnd(c)) {
                line += c;
                continue;
            }
            // The second character of a pair ends nothing more.
            if (line.empty() && !atStart && c != previousEnd) continue;
            each(line, ++number);
            line.clear();
            previousEnd = c;
            atStart = false;
        }
    }
    if (!line.empty()) each(line, ++number);
}

bool LineMatcher::Prepare(const std::string& text, bool regex, bool matchCase, std::string* error) {
    text_ = text;
    regex_ = regex;
    matchCase_ = matchCase;
    // Plain text leaves expression_ and error untouched and cannot fail.
    return !regex || expression_.Prepare(text, matchCase, error);
}

std::int64_t LineMatcher::Find(const std::string& line) const {
    if (regex_) {
        const LineRegex::Match m = expression_.First(line, 0, line.size());
        return m.found ? static_cast<std::int64_t>(m.start) : -1;
    }
    // Needed for an empty text, which std::search would otherwise find at offset 0 of an empty
    // line. An expression has returned above and may match an empty line.
    if (line.empty()) return -1;
    const auto same = [this](char a, char b) {
        return matchCase_ ? a == b
                          : lexical::UpperChar(a) == lexical::UpperChar(b);
    };
    // Both sides are raised to capitals during the comparison, so neither string is changed: "BC"
    // is found in "abcd" at offset 1 when case does not count.
    const auto at = std::search(line.begin(), line.end(), text_.begin(), text_.end(), same);
    return at == line.end() && !text_.empty() ? -1 : at - line.begin();
}

std::string MatchExcerpt(const std::string& line, std::int64_t offset) {
    // Offset 100 starts the excerpt at 60 and puts the match at its index 40; offset 25 starts it
    // at 0.
    const std::size_t start = offset < kBefore ? 0 : static_cast<std::size_t>(offset - kBefore);
    std::string excerpt = start < line.size() ? line.substr(start, kExcerpt) : std::string();
    // One blank for one tab, so the characters keep their places in the excerpt.
    std::replace(excerpt.begin(), excerpt.end(), '\t', ' ');
    return excerpt;
}

std::vector<FileMatch> SearchFiles(const std::vector<std::string>& paths, const LineMatcher& matcher) {
    std::vector<FileMatch> matches;
    UICallbackTable& ui = UICallbacks();
    try {
        ui.ProgressBegin("File Search");
        ui.ProgressRange(1, static_cast<double>(paths.size()));
        for (std::size_t i = 0; i < paths.size(); ++i) {
            ui.ProgressStep(static_cast<double>(i));
            ui.ProgressMessage(paths[i].c_str());
            std::FILE* file = std::fopen(paths[i].c_str(), "rb");
            if (!file) continue;
            const auto slash = paths[i].rfind('/');
            // The slash stays with the directory, so that directory + name gives the path back:
            // "/a/b.src" splits into "/a/" and "b.src", and a path without a slash is all name.
            const std::string directory = slash == std::string::npos ? "" : paths[i].substr(0, slash + 1);
            const std::string name = paths[i].substr(directory.size());
            ReadLines(file, [&](const std::string& line, std::int64_t number) {
                const std::int64_t at = matcher.Find(line);
                if (at >= 0) matches.push_back({directory, name, MatchExcerpt(line, at), number, at + 1});
            });
            std::fclose(file);
        }
    } catch (...) {
        // The progress box's Cancel ends the search with what was found so far.
    }
    // Outside the try block, so that the progress box is closed after a cancelled search as well.
    ui.ProgressEnd();
    return matches;
}

void RunFindInFiles() {
    FileExamplesClass dialog;
    if (!dialog.RunModal()) return;
    const FindInFilesSettings& s = TheFindInFilesSettings();
    ExamplesListGenerator files(s);
    files.Search(s.directory, s.subdirectories != 0);
    if (files.Paths().empty()) {
        UICallbacks().Alert("No matching files");
        UICallbacks().Alert("Not found");
        return;
    }
    LineMatcher matcher;
    // The result is not tested here: Validate has already prepared the same text with the same two
    // settings.
    matcher.Prepare(s.text, s.useRegex != 0, s.matchCase != 0);
    std::vector<FileMatch> matches = SearchFiles(files.Paths(), matcher);
    if (matches.empty()) {
        UICallbacks().Alert("Not found");
        return;
    }
    // Made only when there is something to list, and not deleted here, since the window stays
    // after the command returns.
    auto* browser = new ExamplesBrowser;
    browser->Show(std::move(matches), s.text);
    browser->BringToFront();
}
