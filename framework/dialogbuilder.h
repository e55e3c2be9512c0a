// Dialogs known only at run time (a prompt, a choice box, a selection list, a user
// dialog): controls added one by one, placed from their text extents, a row of buttons
// laid out under them, and the result written as a dialog template. Sizes are dialog
// units of the template's font.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/dialogtemplate.h"

// Control kinds.
inline constexpr int kDlgButton = 4;
inline constexpr int kDlgCheckBox = 5;
inline constexpr int kDlgRadio = 6;
inline constexpr int kDlgStatic = 8;
inline constexpr int kDlgEdit = 16;
inline constexpr int kDlgCombo = 0x1000;
inline constexpr int kDlgDropList = 0x1100;
inline constexpr int kDlgList = 0x1400;
inline constexpr int kDlgTable = 0x1500;
inline constexpr int kDlgUpDown = 0x1600;
inline constexpr int kDlgList2 = 0x1700;

// Placement flags.
inline constexpr int kPlaceFixed = 1;      // a button: at the cursor's corner, placed by Layout
inline constexpr int kPlaceGap = 2;        // a new row starts 10 units below instead of 2
inline constexpr int kPlaceSameRow = 4;    // on the current row, 2 units right, row re-centred
inline constexpr int kPlaceAdjoin = 8;     // on the current row against the previous item

// What the builder measures texts with: the average character width of the system font
// (pixels) and a text's pixel extent in the 9-point display font.
class DialogTextMeasure {
public:
    virtual ~DialogTextMeasure() = default;
    virtual int AverageCharWidth() = 0;
    virtual int PixelExtent(std::string_view text) = 0;
};
// The screen's fonts (needs the GUI).
DialogTextMeasure& ScreenDialogMeasure();

struct DialogBox {
    int top = 0, left = 0, bottom = 0, right = 0;
};

struct DialogBuilderItem {
    DialogBox align;
    DialogBox control;
    int width = 0;
    int controlHeight = 0;
    int alignHeight = 0;
    int kind = 0;
    int flags = 0;
    int extraIndex = -1;
    std::string text;
};

class DialogBuilder {
public:
    explicit DialogBuilder(DialogTextMeasure* measure = nullptr);

    // Returns the item's index (its dialog item number is index + 1). The text is cut to
    // 255 characters; extraData, when given, is a run of words whose first word is the
    // run's length in words.
    int AddItem(int kind, int flags, int widthInCharacters, const char* text, const std::uint64_t* extraData = nullptr);
    // An item without text, rows rows high.
    int AddItemWithData(int kind, int flags, int widthInCharacters, int rows, const std::uint64_t* extraData = nullptr);
    // Gives the listed items (1-based numbers, ended by 0 or a negative number) the width
    // of the widest.
    void AlignRow(const int* itemNumbers);
    // Places the buttons in a row under the content and fixes the dialog's size.
    int Layout();
    // The template; outRect receives (0, 0, width, height) as top, left, bottom, right.
    plat::DialogTemplate BuildTemplate(DialogBox& outRect, const char* title) const;

    // The extra-data block of an item (1-based), null when it has none.
    const std::uint64_t* ItemData(int itemNumber) const;
    static int KindRowHeight(int kind);
    int TextWidth(const char* text, int kind);

    const std::vector<DialogBuilderItem>& Items() const { return items_; }
    const DialogBox& Cursor() const { return cursor_; }

private:
    int CharacterWidth();
    int Place(DialogBuilderItem item, bool moveCursor, const std::uint64_t* extraData);
    void CentreRow(int last);
    void ReflowAfter(int index);

    DialogTextMeasure* measure_;
    DialogBox cursor_{10, 10, 0, 0};
    int rowTop_ = 10;
    std::vector<DialogBuilderItem> items_;
    std::vector<std::uint64_t> extra_;
};
