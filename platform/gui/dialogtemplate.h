// A dialog described as the system's dialog templates describe it: a header (style, size
// in dialog units, title, font) and one record an item (style, box, identifier, window
// class, text). Dialogs built at run time and named dialogs both end up in this form, and
// the window layer makes the widgets from it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Predefined window classes, as the template's class atoms.
inline constexpr std::uint16_t kClassButton = 0x0080;
inline constexpr std::uint16_t kClassEdit = 0x0081;
inline constexpr std::uint16_t kClassStatic = 0x0082;
inline constexpr std::uint16_t kClassComboBox = 0x0085;

// Window classes of our own: the framework's scrolling lists ("DialogList", bound to a
// list object of the dialog), its cell grids ("DialogTable", bound to a table object) and
// its folder tabs ("FolderTabs", pages of the dialog's items).
inline constexpr const char* kClassDialogList = "DialogList";
inline constexpr const char* kClassDialogTable = "DialogTable";
inline constexpr const char* kClassFolderTabs = "FolderTabs";

// Edit styles.
inline constexpr std::uint32_t kStyleMultiline = 0x4;
inline constexpr std::uint32_t kStylePassword = 0x20;

// Where an item of a laid-out template goes (a template laid out by layouts rather than by
// its boxes). The dialog is columns side by side with a row of buttons under them; a column
// is lines from the top, a line items from the left. Items of one place share it: each
// pane of the place is drawn over the others (only one pane is meant to show), and the
// place is as large as its largest pane. A hidden item keeps its room.
struct DialogCell {
    int column = -1;        // -1: placed by its box in dialog units
    int place = 0;          // 0: straight in the column
    int pane = 0;           // the pane of the place
    bool beside = false;    // on the line of the item before, else on a new line
    bool buttonRow = false; // in the row of buttons under the columns
    bool below = false;     // across the width under the columns, and no room while hidden
    bool indent = false;    // a line indented under the item above it
    int group = 0;          // the control identifier of the group frame it is laid out in, 0 for none
    int order = 0;          // the place in the layout's sequence (the items stay in the
                            // order of their identifiers, which is the order of the Tab key)
    int minWidth = 0;       // dialog units, 0 for the widget's own width
    int minHeight = 0;      // likewise
    int maxWidth = 0;       // dialog units, 0 for no bound
};

struct DialogItemTemplate {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    std::uint16_t classAtom = 0;   // 0 when the class is named
    std::string className;         // a class of our own ("DialogList", ...)
    std::string text;              // 8-bit text
    DialogCell cell;
};

struct DialogTemplate {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string title;
    std::uint16_t pointSize = 0;
    std::string face;
    std::vector<DialogItemTemplate> items;
    // Made by layouts from the items' cells (the size is then the layouts'), else by boxes.
    bool laidOut = false;
};

// An item of a template written as a resource script writes it: style, class (an atom, or a
// class of our own by name when the atom is 0), box in dialog units, identifier and text.
DialogItemTemplate DialogItem(std::uint32_t style, std::uint16_t classAtom, int x, int y, int cx, int cy, int id,
                              const char* text, const char* className = nullptr);

// The template in the system's binary layout (16-bit words, UTF-16 strings, items on
// 4-byte boundaries), as a resource compiler would write it.
std::vector<std::uint8_t> SerializeDialogTemplate(const DialogTemplate& dialog);

}  // namespace plat
