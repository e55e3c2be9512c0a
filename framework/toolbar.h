// The frame's one toolbar. Each document may bring its own table of buttons, shown while
// it is active; a button's state says whether it is enabled and whether it shows its
// alternate picture and tool tip (a Run button that becomes Stop while a run goes on).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QByteArray;
class QIcon;
class QPalette;

inline constexpr std::int32_t kButtonEnabled = 1;
inline constexpr std::int32_t kButtonAlternate = 2;

struct ToolbarButton {
    std::uint16_t bitmap = 0;     // picture and tool tip; 0 for a separator
    std::uint16_t altBitmap = 0;  // shown with the alternate bit; 0 for none
    std::int32_t command = 0;     // 0 separator, negative ends a table
    std::int32_t state = kButtonEnabled;
    std::int32_t synced = 0;
    std::int32_t image = -1;
    std::int32_t altImage = -1;
};

using ToolbarTable = std::vector<ToolbarButton>;

// The tool tips of the toolbar pictures.
void RegisterToolbarTip(std::uint16_t bitmap, const char* tip);
std::string ToolbarTip(std::uint16_t bitmap);

// The picture of a button: the icon theme's when the theme has the icon named for it,
// else the program's own drawing (framework/toolbarpictures.cpp holds the one table).
QIcon ToolbarPicture(std::uint16_t bitmap);
// Whether the table has a picture for the bitmap; the icon name it takes from the theme
// (null for none); the program's own drawing, and that drawing as the SVG document it
// paints in the palette given.
bool ToolbarPictureDeclared(std::uint16_t bitmap);
const char* ToolbarThemeName(std::uint16_t bitmap);
QIcon OwnToolbarPicture(std::uint16_t bitmap);
QByteArray OwnToolbarDrawing(std::uint16_t bitmap, const QPalette& palette, bool disabled);

class EToolBar {
public:
    // Shows a document's buttons; the table already shown is left untouched.
    void InstallDocumentButtons(ToolbarTable* table);
    void RemoveDocumentButtons();
    // 1 all buttons, 2 only those whose state changed since they were last shown.
    void UpdateButtonStates(int mode);
    const ToolbarTable* Shown() const { return shown_; }
    // The frame is gone: forgets its buttons without touching them.
    void Forget() {
        shown_ = nullptr;
        actions_.clear();
    }
    // How often the buttons were laid out anew (for the tests of table changes).
    int Installs() const { return installs_; }
    const std::vector<QAction*>& Actions() const { return actions_; }

private:
    ToolbarTable* shown_ = nullptr;
    std::vector<QAction*> actions_;
    int installs_ = 0;
};

EToolBar& TheToolBar();
