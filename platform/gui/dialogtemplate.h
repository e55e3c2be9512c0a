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
// list object of the dialog); a plain list of lines with a selection ("LineList"; selection
// changes and double clicks come as commands with the codes below); the framework's folder
// tabs ("FolderTabs", pages of the dialog's items); and a plain row of tabs ("TabRow";
// picking a tab comes as a click).
inline constexpr const char* kClassDialogList = "DialogList";
inline constexpr const char* kClassLineList = "LineList";
inline constexpr const char* kClassFolderTabs = "FolderTabs";
inline constexpr const char* kClassTabRow = "TabRow";
inline constexpr int kNotifyListSelect = 1;
inline constexpr int kNotifyListDoubleClick = 2;

// Edit styles.
inline constexpr std::uint32_t kStyleMultiline = 0x4;
inline constexpr std::uint32_t kStylePassword = 0x20;

struct DialogItemTemplate {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    std::uint16_t classAtom = 0;   // 0 when the class is named
    std::string className;         // a class of our own ("DialogList", ...)
    std::string text;              // 8-bit text
};

struct DialogTemplate {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string title;
    std::uint16_t pointSize = 0;
    std::string face;
    std::vector<DialogItemTemplate> items;
};

// An item of a template written as a resource script writes it: style, class (an atom, or a
// class of our own by name when the atom is 0), box in dialog units, identifier and text.
DialogItemTemplate DialogItem(std::uint32_t style, std::uint16_t classAtom, int x, int y, int cx, int cy, int id,
                              const char* text, const char* className = nullptr);

// The template in the system's binary layout (16-bit words, UTF-16 strings, items on
// 4-byte boundaries), as a resource compiler would write it.
std::vector<std::uint8_t> SerializeDialogTemplate(const DialogTemplate& dialog);

}  // namespace plat
