/*
 * Shows the preferences on tabs, stores them once accepted and applies them to the running
 * program. OnInit fills the fields from ThePreferences and GraphSettings, the events change fields
 * and working copies, Validate checks the two numbers, and OnClose stores the fields under
 * PreferencesMutex. RunPreferencesDialog then hands on what others keep: the folder to the
 * document master, the procedure file and label fonts to the interpreter as a posted job, and
 * after a yes the main table to PreferenceStore. ChooseDefaultDirectory changes the default
 * directory alone, without this dialog.
 */
#include "app/prefsdialog.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "app/interpreter.h"
#include "app/preferences.h"
#include "app/searchpath.h"
#include "core/uicallbacks.h"
#include "eval/fn_objects.h"
#include "framework/application.h"
#include "framework/dialog.h"
#include "framework/fields.h"
#include "framework/filedialogs.h"
#include "framework/fonts.h"
#include "framework/scrolllist.h"
#include "formats/fred.h"
#include "graphics/output.h"
#include "graphics/recorder.h"
#include "language/workspace.h"
#include "platform/gui/filechooser.h"

namespace {

constexpr std::size_t kText = 255;

// The folder-tab pages and the items each shows.
std::vector<FolderTabPage> PreferencePages() {
    // The pairs are the first and last item number of each page. They run without a gap from 6 to
    // 46, so an item added to one page shifts the pages after it and the numbers used in the class
    // below.
    return {{"Editor", 6, 15}, {"Directories", 16, 29}, {"Graphics", 30, 33}, {"Data Sources", 34, 46}};
}

// Lists the items in number order: from the third on, an id is 1000 plus the number the class
// uses, as 1017 for item 17. The FRED address (1045, 1046) tops its tab by its y of 34 but comes
// last here, which leaves the other fields' numbers alone.
plat::DialogTemplate PreferencesTemplate() {
    using plat::kClassButton, plat::kClassStatic, plat::kClassEdit;
    // These helpers take the same y for one row and center their parts on it: with y = 34 the
    // label covers 36 to 44, the field 34 to 46 and the button 33 to 47.
    const auto label = [](int x, int y, int w, int id, const char* text) {
        return DialogItem(kItemStatic, kClassStatic, x, y + 2, w, 8, id, text);
    };
    const auto edit = [](int x, int y, int w, int id) { return DialogItem(kItemEdit, kClassEdit, x, y, w, 12, id, ""); };
    const auto button = [](int x, int y, int w, int id, const char* text) {
        return DialogItem(kItemButton, kClassButton, x, y - 1, w, 14, id, text);
    };
    const auto check = [](int y, int id, const char* text) {
        return DialogItem(kItemCheckBox, kClassButton, 16, y, 220, 10, id, text);
    };
    return DialogTemplateOf(
        "Vosk Preferences", 340, 255,
        {DialogItem(kItemDefaultButton, kClassButton, 206, 234, 60, 14, 1, "OK"),
         DialogItem(kItemButton, kClassButton, 272, 234, 60, 14, 2, "Cancel"),
         DialogItem(0x40000000, kClassStatic, 0, 0, 0, 0, 1003, ""),
         DialogItem(0x40000000, kClassStatic, 0, 0, 0, 0, 1004, ""),
         DialogClassItem(kItemTabs, plat::kClassFolderTabs, 8, 4, 324, 224, 1005),
         // Editor
         check(34, 1006, "Open New Input Window at Start"), check(48, 1007, "Open New Output Window at Start"),
         check(62, 1008, "Open Series Window at Start"), check(76, 1009, "Buffer Text Output"),
         button(16, 96, 70, 1010, "Editor Font..."), label(94, 96, 200, 1011, ""),
         label(16, 118, 74, 1012, "Indenting"), edit(94, 118, 40, 1013),
         label(16, 136, 74, 1014, "Comment Length"), edit(94, 136, 40, 1015),
         // Directories
         label(16, 34, 82, 1016, "Default Directory"), edit(100, 34, 180, 1017), button(286, 34, 40, 1018, "Browse"),
         label(16, 52, 82, 1019, "Procedure Directories"),
         DialogItem(kItemMultilineEdit, kClassEdit, 100, 52, 180, 56, 1020, ""), button(286, 52, 40, 1021, "Change"),
         label(16, 116, 82, 1022, "Procedure Library"), edit(100, 116, 180, 1023), button(286, 116, 40, 1024, "Browse"),
         label(16, 134, 82, 1025, "Plox Directory"), edit(100, 134, 180, 1026), button(286, 134, 40, 1027, "Browse"),
         label(16, 152, 82, 1028, "Batch Output .ext"), edit(100, 152, 40, 1029),
         // Graphics
         label(16, 32, 200, 1030, "Fonts for Label Types"),
         DialogClassItem(kItemList, plat::kClassDialogList, 16, 44, 240, 110, 1031), button(264, 45, 50, 1032, "Change"),
         check(164, 1033, "One Graph Window Only"),
         // Data Sources
         label(16, 52, 128, 1034, "FRED Key"),
         DialogItem(kItemSecretEdit, kClassEdit, 146, 52, 136, 12, 1035, ""),
         label(16, 70, 128, 1036, "Haver Analytics Database"), edit(146, 70, 136, 1037), button(286, 70, 40, 1038, "Browse"),
         label(16, 88, 128, 1039, "CRSP Database"), edit(146, 88, 136, 1040), button(286, 88, 40, 1041, "Browse"),
         label(16, 106, 128, 1042, "Global Insight (Citibase) Directory"), edit(146, 106, 136, 1043),
         button(286, 106, 40, 1044, "Browse"), label(16, 34, 128, 1045, "FRED Address"), edit(146, 34, 180, 1046)});
}

// One folder a line, with CR LF between two and none after the last. The 5000 equals the limit
// with which item 20 is read back.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text.substr(0, 5000);
}

std::string Cut(const std::string& text, std::size_t limit) {
    return text.substr(0, limit);
}

// The label types with the font of each: the entries are the types (from 1), the current
// line the one whose font Change (a double click, Return) sets.
class LabelFontList : public DialogSelectList {
public:
    explicit LabelFontList(const std::array<int, kLabelFontCount>& fonts)
        : DialogSelectList(kListDoubleClicks, &types_), fonts_(fonts) {
        for (int i = 1; i <= kLabelFontCount; ++i) types_.AddUnique(static_cast<std::uint64_t>(i));
    }
    // Entry 1 pairs the first name with fonts_[0]. The font is looked up at each call, so a line
    // redrawn after a change shows the new one; a value outside 1 to 9 gives an empty text.
    std::string FormatItem(std::uint64_t value) override {
        if (value < 1 || value > kLabelFontCount) return {};
        return std::string(LabelFontNames()[value - 1]) + ": " + DescribeGraphFont(fonts_[value - 1]);
    }

private:
    EList types_;
    const std::array<int, kLabelFontCount>& fonts_;
};

class PreferencesClass : public EDialog {
public:
    explicit PreferencesClass(const plat::DialogTemplate& t) : EDialog(46, nullptr, &t), fontList_(fonts_) {
        pages_.pages = PreferencePages();
    }

    void OnInit() override {
        const Preferences& p = ThePreferences();
        SetCheck(6, p.newWind);
        SetCheck(7, p.newOutput);
        SetCheck(8, p.series);
        SetCheck(9, p.bufferOut);
        face_ = p.editFace;
        points_ = p.editSize;
        ShowFont();
        SetItemTextf(13, "%d", static_cast<int>(p.indent));
        SetItemTextf(15, "%d", static_cast<int>(p.commentWidth));
        SetItemText(17, p.path);
        working_ = p.searchList;
        SetItemText(20, JoinLines(working_));
        SetItemText(23, p.proc);
        SetItemText(26, p.plox);
        SetItemText(29, p.batch);
        // The label fonts come from the first nine words of GraphSettings, not from the
        // preferences; ChangeLabelFont edits this copy.
        for (int i = 0; i < kLabelFontCount; ++i) fonts_[static_cast<std::size_t>(i)] = static_cast<int>(GraphSettings()[static_cast<std::size_t>(i)]);
        AttachSelectList(31, &fontList_);
        fontList_.ResetContents();
        fontList_.SetCurrent(0, 3);
        SetCheck(33, p.oneGraph);
        // The address the service is reached at: the preference, else the service's own.
        SetItemText(46, p.fredUrl.empty() ? std::string(kFredServiceAddress) : p.fredUrl);
        SetItemText(35, p.fred);
        SetItemText(37, p.haver);
        SetItemText(40, p.crsp);
        SetItemText(43, p.citibase);
        AttachFolderTabs(5, &pages_);
        SelectFolderTab(5, 0);
    }

    int OnItemEvent(int item, int, int) override {
        switch (item) {
            case 6: case 7: case 8: case 9: case 33: ToggleCheck(item); break;
            case 10:
                if (plat::ChooseFixedFont(face_, points_)) {
                    fontChosen_ = true;
                    ShowFont();
                }
                break;
            // Each of these buttons stands directly after its field, so the field is the item
            // before: button 18 fills field 17, button 44 field 43.
            case 18: case 27: case 41: case 44: Browse(item - 1); break;
            case 21: {
                std::vector<std::string> folders;
                if (RunSearchPathDialog(ItemText(20, 5000), folders)) SetItemText(20, JoinLines(folders));
                FocusItem(20);
                break;
            }
            case 24: ChooseFile(23, "Procedure Library", nullptr, false); break;
            case 38: ChooseFile(37, "Haver DLX Database", kHaverKinds, true); break;
            case 31:
                if (fontList_.activation == 2) ChangeLabelFont();
                break;
            case 32: ChangeLabelFont(); break;
            default: break;
        }
        return 1;
    }

    // Refuses with 0 at the first bad number: an indent below 1 or a comment length outside 20 to
    // 200. The indent has no upper bound here; OnClose limits it.
    int Validate() override {
        double value = 0;
        if (GetRealField(13, &value, 1, kNoBound, 1) != 0) return Refocus(13);
        if (GetRealField(15, &value, 20, 200, 1) != 0) return Refocus(15);
        return 1;
    }

    void OnClose() override {
        double indent = 0, width = 0;
        GetRealField(13, &indent, 1, kNoBound, 1);
        GetRealField(15, &width, 20, 200, 1);
        const std::vector<std::string> search = ParseSearchField(ItemText(20, 5000));
        // The cut comes before the dot is dropped, so the dot counts among the 12: .OUT is stored
        // as OUT, and a text of 15 characters starting with a dot keeps 11. Just one dot goes.
        std::string batch = Cut(ItemText(29), 12);
        if (!batch.empty() && batch[0] == '.') batch.erase(0, 1);
        Preferences& p = ThePreferences();
        {
            // The interpreter thread reads some of these (the data sources, buffering).
            std::lock_guard lock(PreferencesMutex());
            p.newWind = static_cast<short>(IsChecked(6));
            p.newOutput = static_cast<short>(IsChecked(7));
            p.series = static_cast<short>(IsChecked(8));
            std::atomic_ref<short>(p.bufferOut).store(static_cast<short>(IsChecked(9)));
            // A short ends at 32767 and the field has no upper bound, so 40000 is stored as 32767.
            // The width needs no such limit, being 200 at most.
            p.indent = static_cast<short>(std::min(indent, 32767.0));
            p.commentWidth = static_cast<short>(width);
            if (fontChosen_) {
                p.editFace = Cut(face_, 31);
                p.editSize = static_cast<short>(points_);
            }
            p.proc = Cut(ItemText(23), kText);
            p.path = Cut(ItemText(17), kText);
            p.plox = Cut(ItemText(26), kText);
            // The two are kept in step: search is the first entry of searchList, or empty with it.
            p.searchList = search;
            p.search = search.empty() ? std::string() : search.front();
            p.batch = batch;
            p.oneGraph = static_cast<short>(IsChecked(33));
            p.fredUrl = Cut(ItemText(46), kText);
            p.fred = Cut(ItemText(35), kText);
            p.haver = Cut(ItemText(37), kText);
            p.crsp = Cut(ItemText(40), kText);
            p.citibase = Cut(ItemText(43), kText);
        }
        // Hands the fonts to RunPreferencesDialog, which passes them to the interpreter;
        // GraphSettings is not written here, on the GUI thread.
        labelFonts_ = fonts_;
    }

    std::array<int, kLabelFontCount> labelFonts_{};

private:
    static constexpr int kHaverKinds[] = {107, 0};

    // A complaint about a field on the Editor tab: the tab is shown with the field.
    int Refocus(int item) {
        SelectFolderTab(5, 0);
        FocusItem(item);
        return 0;
    }
    void ShowFont() { SetItemTextf(11, "%s,%d", face_.c_str(), points_); }
    void ChangeLabelFont() {
        const std::uint64_t type = FirstSelectedListItem(31);
        if (type < 1 || type > kLabelFontCount) return;
        const int row = static_cast<int>(type - 1);
        struct Choice {
            int word = 0;
        } choice;
        // The font dialog reports the chosen word through this callback. The lambda captures
        // nothing; choice reaches it as the user pointer.
        const auto store = [](void* user, int word) {
            static_cast<Choice*>(user)->word = word;
            return 1;
        };
        if (ChooseFontDialog(store, &choice, fonts_[static_cast<std::size_t>(row)])) {
            fonts_[static_cast<std::size_t>(row)] = choice.word;
            fontList_.InvalidateLine(fontList_.current);
        }
    }
    void Browse(int field) {
        std::string folder = ItemText(field);
        if (BrowseForFolder(folder)) SetItemText(field, folder);
        FocusItem(field);
    }
    // The file dialog for a path field; the chosen file's path goes into the field (for
    // the Haver database without its extension, the dialog starting at its index file).
    void ChooseFile(int field, const char* title, const int* kinds, bool withoutExtension) {
        // With withoutExtension, a field holding /data/usa starts the dialog in /data/ at usa.IDX,
        // and choosing that file puts /data/usa back. An empty field gets no .IDX and opens in the
        // current folder.
        std::string start = ItemText(field);
        plat::FileChoice choice;
        choice.title = title;
        const FileTypeList types = BuildFileTypeList(kinds ? kinds : kAnyKinds, kinds ? kinds[0] : 1);
        choice.filters = types.filters;
        if (withoutExtension && !start.empty()) start += ".IDX";
        const auto slash = start.rfind('/');
        choice.folder = slash == std::string::npos ? CurrentFolder() : start.substr(0, slash + 1);
        choice.defaultName = slash == std::string::npos ? start : start.substr(slash + 1);
        std::string path;
        int index = 0;
        if (plat::ChooseFile(choice, path, index)) {
            if (withoutExtension) {
                // The dot must lie in the file's name, after at least one character of it:
                // /data.v2/usa and /data/.usa stay whole. Without a slash rfind gives npos, and
                // npos + 1 is 0, so the test works there too.
                const auto dot = path.rfind('.');
                if (dot != std::string::npos && dot > path.rfind('/') + 1) path.erase(dot);
            }
            SetItemText(field, path);
        }
        FocusItem(field);
    }
    static std::string CurrentFolder() {
        EDocumentMaster* master = TheDocumentMaster();
        return master ? master->CurrentDirectory() : std::string();
    }
    static constexpr int kAnyKinds[] = {1, 0};

    std::string face_;
    int points_ = 10;
    bool fontChosen_ = false;
    std::vector<std::string> working_;
    std::array<int, kLabelFontCount> fonts_{};
    // Holds a reference to fonts_, so it stays declared after it: members are built in the order
    // of declaration and destroyed in reverse.
    LabelFontList fontList_;
    FolderTabSet pages_;
};

}  // namespace

// The order must match the font words of GraphSettings, since the list pairs name i with font word
// i.
const std::array<const char*, kLabelFontCount>& LabelFontNames() {
    static const std::array<const char*, kLabelFontCount> names = {
        "Header", "Subheader", "Horizontal Title", "Vertical Title", "Axis Labels",
        "Month Labels", "Key Labels", "Matrix Labels", "Footer"};
    return names;
}

// Takes the word apart: the low 8 bits are the size, 0x100 is bold, 0x200 italic, and bits 12 to
// 15 are the face number. So 0x118 reads as 24 points (0x18) and bold, 0x20A as 10 points and
// italic.
std::string DescribeGraphFont(int word) {
    // Zeroed, so a face number that yields no name leaves face[0] at 0 and the text falls back to
    // Helvetica.
    char face[kGraphFontNameMax + 2] = {};
    GraphFontName((word >> 12) & 0xF, face);
    std::string text = std::string(face[0] ? face : "Helvetica") + ", " + std::to_string(word & 0xFF) + " points";
    if (word & 0x100) text += ", bold";
    if (word & 0x200) text += ", italic";
    return text;
}

int ChooseDefaultDirectory() {
    EDocumentMaster* master = TheDocumentMaster();
    std::string folder = master ? master->CurrentDirectory() : ThePreferences().path;
    if (!BrowseForFolder(folder) || folder.empty()) return 0;
    // The master below gets the text as cut here, so that its directory and the preference agree.
    ThePreferences().path = Cut(folder, kText);
    if (master) {
        master->SetCurrentDirectory(ThePreferences().path);
        master->AddRecentDirectory(ThePreferences().path, -1);
    }
    return 1;
}

int RunPreferencesDialog() {
    static const plat::DialogTemplate t = PreferencesTemplate();
    PreferencesClass dialog(t);
    const int accepted = dialog.RunModal();
    if (!accepted) return 0;
    const Preferences& p = ThePreferences();
    if (EDocumentMaster* master = TheDocumentMaster()) {
        master->SetCurrentDirectory(p.path);
        // Every text window takes the font (and the tab width of the indenting).
        master->Broadcast(1001, 0);
    }
    // What the interpreter keeps goes to it between two statements: the procedure file of
    // the next reset, the fonts of graph texts.
    const std::string proc = p.proc;
    // This and proc are copies, captured by value, because the posted job may run after this
    // function and the dialog are gone.
    const std::array<int, kLabelFontCount> fonts = dialog.labelFonts_;
    PostToInterpreter(
        [proc, fonts] {
            SetPendingSourceFile(proc.c_str());
            for (int i = 0; i < kLabelFontCount; ++i)
                GraphSettings()[static_cast<std::size_t>(i)] = fonts[static_cast<std::size_t>(i)];
        },
        false);
    if (UICallbacks().AskYesNo("Make Permanent?", 0)) {
        // Taken after the question is answered, so the mutex is not held while the user makes up
        // their mind.
        std::lock_guard lock(PreferencesMutex());
        SettingsStore& store = PreferenceStore();
        WriteMainSettings(store, p);
        // A failed save raises the alert and no more: the values stay in the store and in this
        // run, and the result is still 1.
        if (!store.Save()) UICallbacks().Alert("Cannot Save");
    }
    return 1;
}
