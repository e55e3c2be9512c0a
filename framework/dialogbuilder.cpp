/*
 * Turns a sequence of added controls into a dialog template, placing each one as it arrives from a
 * cursor that holds the box of the last item placed. Callers add the buttons first, then the
 * content, may even out widths with AlignRow, and then call Layout, which puts the buttons under
 * the content. Layout also overwrites the cursor with the dialog's size, which BuildTemplate
 * reads, so it has to run between the last item and BuildTemplate. Each item has two boxes: the
 * control box goes into the template, while the align box decides where its neighbours and the
 * buttons go.
 */
#include "framework/dialogbuilder.h"

#include <algorithm>

#include "framework/fonts.h"
#include "platform/gui/fonts.h"
#include "platform/gui/qtext.h"

namespace {

class ScreenMeasure : public DialogTextMeasure {
public:
    int AverageCharWidth() override { return plat::SystemAverageCharWidth(); }
    int PixelExtent(std::string_view text) override {
        return plat::TextExtent(plat::FontFromLogFont(DisplayLogFont()), plat::ToQt(text));
    }
};

// How a control kind is written into a template: by atom when className is null, otherwise by
// class name with atom 0.
struct KindTemplate {
    int kind;
    std::uint32_t style;
    std::uint16_t atom;
    const char* className;
};

constexpr KindTemplate kKinds[] = {
    {kDlgButton, 0x50010000, plat::kClassButton, nullptr},
    {kDlgCheckBox, 0x50010002, plat::kClassButton, nullptr},
    {kDlgRadio, 0x50000004, plat::kClassButton, nullptr},
    {kDlgStatic, 0x50000000, plat::kClassStatic, nullptr},
    {kDlgEdit, 0x50810080, plat::kClassEdit, nullptr},
    {kDlgCombo, 0x10210202, plat::kClassComboBox, nullptr},
    {kDlgDropList, 0x10210203, plat::kClassComboBox, nullptr},
    {kDlgList, 0x50210000, 0, "DialogList"},
    {kDlgTable, 0x50310000, 0, "DialogTable"},
    {kDlgUpDown, 0x10000030, 0, "msctls_updown32"},
    {kDlgList2, 0x50210000, 0, "DialogList"},
};

bool IsListKind(int kind) {
    return kind == kDlgList || kind == kDlgTable || kind == kDlgList2;
}

}  // namespace

DialogTextMeasure& ScreenDialogMeasure() {
    static ScreenMeasure measure;
    return measure;
}

// The builder keeps only the pointer, so a measure passed in must stay alive while items are added
// or texts measured.
DialogBuilder::DialogBuilder(DialogTextMeasure* measure) : measure_(measure ? measure : &ScreenDialogMeasure()) {}

int DialogBuilder::KindRowHeight(int kind) {
    switch (kind) {
        case kDlgButton: return 14;
        case kDlgCheckBox:
        case kDlgRadio: return 10;
        case kDlgEdit:
        case kDlgCombo:
        case kDlgDropList:
        case kDlgUpDown: return 12;
        default: return 8;
    }
}

int DialogBuilder::TextWidth(const char* text, int kind) {
    int width = 0;
    if (text) {
        // Four horizontal dialog units make one average character width. With an average of 6
        // pixels, a text 45 pixels wide gives 45 * 4 / 6 + 1 = 31 units; the 1 makes up for the
        // division rounding down. The max keeps the divisor from being 0.
        const int average = std::max(1, measure_->AverageCharWidth());
        width = measure_->PixelExtent(text) * 4 / average + 1;
    }
    if (kind == kDlgCheckBox || kind == kDlgRadio) width += 8;
    if (kind == kDlgUpDown) width += 12;
    return width;
}

int DialogBuilder::CharacterWidth() {
    return TextWidth("0", kDlgStatic);
}

int DialogBuilder::AddItem(int kind, int flags, int widthInCharacters, const char* text, const std::uint64_t* extraData) {
    DialogBuilderItem item;
    item.kind = kind;
    item.flags = flags;
    item.text = text ? std::string(text).substr(0, 255) : std::string();
    item.controlHeight = item.alignHeight = KindRowHeight(kind);
    item.width = widthInCharacters > 0 ? widthInCharacters * CharacterWidth() : TextWidth(text, kind);
    // A fixed item leaves the cursor where it was, so the first content item still starts at the
    // top left corner however many buttons came before it.
    return Place(std::move(item), (flags & kPlaceFixed) == 0, extraData);
}

int DialogBuilder::AddItemWithData(int kind, int flags, int widthInCharacters, int rows, const std::uint64_t* extraData) {
    DialogBuilderItem item;
    item.kind = kind;
    item.flags = flags;
    item.controlHeight = KindRowHeight(kind) * rows;
    // A list takes up its full height, but other kinds count as one row: a combo of 5 rows has a
    // control 60 high, for its drop-down part, yet the next row starts below its 12 closed units.
    item.alignHeight = IsListKind(kind) ? item.controlHeight : KindRowHeight(kind);
    item.width = widthInCharacters * CharacterWidth() + (kind == kDlgEdit ? 4 : 0);
    return Place(std::move(item), true, extraData);
}

int DialogBuilder::Place(DialogBuilderItem item, bool moveCursor, const std::uint64_t* extraData) {
    int top = cursor_.top;
    int left = cursor_.left;
    // A cursor bottom of 0 means no content has been placed yet, so the first item takes the
    // starting corner whatever its flags.
    if (!(item.flags & kPlaceFixed) && cursor_.bottom > 0) {
        if (item.flags & kPlaceAdjoin) {
            left = cursor_.right;
        } else if (item.flags & kPlaceSameRow) {
            left = cursor_.right + 2;
        } else {
            left = 10;
            top = cursor_.bottom + ((item.flags & kPlaceGap) ? 10 : 2);
            rowTop_ = top;
        }
    }
    item.control = {top, left, top + item.controlHeight, left + item.width};
    item.align = {top, left, top + item.alignHeight, left + item.width};
    if (moveCursor) cursor_ = item.align;
    if (extraData && extraData[0] > 0) {
        // An offset is kept rather than a pointer because extra_ may reallocate as it grows. The
        // length word counts itself and is copied too, so {3, a, b} stores three words.
        item.extraIndex = static_cast<int>(extra_.size());
        extra_.insert(extra_.end(), extraData, extraData + extraData[0]);
    }
    const int flags = item.flags;
    items_.push_back(std::move(item));
    const int index = static_cast<int>(items_.size()) - 1;
    if (flags & kPlaceSameRow) CentreRow(index);
    return index;
}

void DialogBuilder::CentreRow(int last) {
    // The row runs back over the same-row items to the one that started it. The buttons
    // are on no row (Layout places them), so a row never reaches back into them.
    int first = last;
    while (first > 0 && (items_[first].flags & kPlaceSameRow) && !(items_[first - 1].flags & kPlaceFixed)) --first;
    int height = 0;
    for (int i = first; i <= last; ++i) height = std::max(height, items_[i].alignHeight);
    for (int i = first; i <= last; ++i) {
        DialogBuilderItem& item = items_[i];
        // Centres on rowTop_, not on the item's present top, so repeating this for each item added
        // to the row does not drift. With rowTop_ 24, a static 8 high beside an edit 12 high moves
        // to 26 and the cursor's bottom becomes 36.
        const int top = rowTop_ + (height - item.alignHeight) / 2;
        item.align.top = top;
        item.align.bottom = top + item.alignHeight;
        item.control.top = top;
        item.control.bottom = top + item.controlHeight;
    }
    cursor_.bottom = rowTop_ + height;
}

// Numbers beyond the last item are skipped. Items sharing a row should be listed left to right,
// since the reflow after each one gives its followers their own unwidened width again. The cursor
// does not move, so widen only once the row is complete, and before Layout.
void DialogBuilder::AlignRow(const int* itemNumbers) {
    int widest = 0;
    for (const int* n = itemNumbers; *n > 0; ++n)
        if (*n <= static_cast<int>(items_.size())) widest = std::max(widest, items_[*n - 1].width);
    for (const int* n = itemNumbers; *n > 0; ++n) {
        if (*n > static_cast<int>(items_.size())) continue;
        DialogBuilderItem& item = items_[*n - 1];
        item.control.right = item.control.left + widest;
        item.align = {item.control.top, item.control.left, item.control.bottom, item.control.left + widest};
        ReflowAfter(*n - 1);
    }
}

void DialogBuilder::ReflowAfter(int index) {
    while (index + 1 < static_cast<int>(items_.size()) && (items_[index + 1].flags & kPlaceSameRow)) {
        const DialogBox& anchor = items_[index].control;
        DialogBuilderItem& next = items_[index + 1];
        const int top = anchor.top;
        const int left = anchor.right + 2;
        next.control = next.align = {top, left, top + next.alignHeight, left + next.width};
        ++index;
    }
}

int DialogBuilder::Layout() {
    int buttons = 0;
    int widest = 50;
    // Only the unbroken run of fixed items at the front counts as buttons, all given the widest
    // one's width, at least 50.
    while (buttons < static_cast<int>(items_.size()) && (items_[buttons].flags & kPlaceFixed)) {
        widest = std::max(widest, items_[buttons].width);
        ++buttons;
    }
    int right = buttons * (widest + 10) + 10;
    int bottom = 0;
    for (size_t i = buttons; i < items_.size(); ++i) {
        right = std::max(right, items_[i].align.right);
        bottom = std::max(bottom, items_[i].align.bottom);
    }
    int buttonRight = right;
    // Placed from the right edge leftwards. Two buttons 50 wide over content ending at right 100
    // and bottom 36 make right 130: the second spans 80 to 130, the first 20 to 70, both from 46
    // to 60, and the dialog is 140 by 70.
    for (int i = buttons - 1; i >= 0; --i) {
        DialogBuilderItem& item = items_[i];
        item.control = {bottom + 10, buttonRight - widest, bottom + 24, buttonRight};
        item.align = item.control;
        buttonRight -= widest + 10;
    }
    cursor_ = {0, 0, bottom + 34, right + 10};
    return static_cast<int>(items_.size());
}

plat::DialogTemplate DialogBuilder::BuildTemplate(DialogBox& outRect, const char* title) const {
    plat::DialogTemplate dialog;
    dialog.style = 0x90C800C0;
    dialog.cx = static_cast<std::int16_t>(cursor_.right);
    dialog.cy = static_cast<std::int16_t>(cursor_.bottom);
    dialog.title = title ? title : "";
    dialog.pointSize = 9;
    dialog.face = "Tahoma";
    for (size_t i = 0; i < items_.size(); ++i) {
        const DialogBuilderItem& item = items_[i];
        plat::DialogItemTemplate out;
        for (const KindTemplate& k : kKinds) {
            if (k.kind != item.kind) continue;
            out.style = k.style;
            out.classAtom = k.atom;
            out.className = k.className ? k.className : "";
        }
        out.x = static_cast<std::int16_t>(item.control.left);
        out.y = static_cast<std::int16_t>(item.control.top);
        out.cx = static_cast<std::int16_t>(item.control.right - item.control.left);
        out.cy = static_cast<std::int16_t>(item.control.bottom - item.control.top);
        const int number = static_cast<int>(i) + 1;
        // The same numbering as ItemControlId, so the first two items added get 1 and 2, which
        // EDialog takes as OK and Cancel; the third gets 1003.
        out.id = static_cast<std::uint16_t>(number <= 2 ? number : number + 1000);
        out.text = item.text;
        dialog.items.push_back(std::move(out));
    }
    outRect = {0, 0, cursor_.bottom, cursor_.right};
    return dialog;
}

// The pointer starts at the length word and goes stale once another item with extra data is added.
const std::uint64_t* DialogBuilder::ItemData(int itemNumber) const {
    if (itemNumber < 1 || itemNumber > static_cast<int>(items_.size())) return nullptr;
    const int index = items_[itemNumber - 1].extraIndex;
    return index < 0 ? nullptr : extra_.data() + index;
}
