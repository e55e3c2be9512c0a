/*
 * Two modal wizards build GRAPH and SCATTER instructions from lists of series. Items 1 to 29 are
 * numbered alike in both dialogs, which share a base class, and the axis pages start at 30. The
 * user copies series from the available list into a base and an overlay list; on closing, the
 * options are written and then one card for each row, base rows first. Tables link the position in
 * a combo box to the keyword written, so entries and keywords must stay in the same order. Styles,
 * key and axis positions are remembered between openings, while the series lists start empty.
 */
#include "wizards/graphwizard.h"

#include <string>
#include <vector>

#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/series.h"
#include "core/uicallbacks.h"
#include "framework/dialogbuilder.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"

namespace {

constexpr std::uint32_t kDropList = 0x50210003;

constexpr auto& Item = NumberedDialogItem;

void Alert(const char* text) { UICallbacks().Alert(text); }

// A combo box's entries and the keyword each position writes (null: nothing).
struct Choices {
    // One entry per line in texts, matched by position with keywords; an entry added to one side
    // only would shift or lose the keywords after it.
    const char* texts;
    std::vector<const char*> keywords;
};

// Attached to Lines takes position 5 here and pushes Above to 6, while the scatter list has Above
// at 5. A position is thus meaningful only with its own table, and each wizard remembers its own.
const Choices kKeyPositions = {
    "None\nUpper Left (Inside)\nUpper Right (Inside)\nLower Left (Inside)\nLower Right (Inside)\nAttached to Lines\n"
    "Above (Outside)\nBelow (Outside)\nLeft (Outside)\nRight (Outside)",
    {nullptr, "UPLEFT", "UPRIGHT", "LOLEFT", "LORIGHT", "ATTACHED", "ABOVE", "BELOW", "LEFT", "RIGHT"}};
// SCATTER has no key attached to lines (its pairs have no last point to label).
const Choices kScatterKeyPositions = {
    "None\nUpper Left (Inside)\nUpper Right (Inside)\nLower Left (Inside)\nLower Right (Inside)\n"
    "Above (Outside)\nBelow (Outside)\nLeft (Outside)\nRight (Outside)",
    {nullptr, "UPLEFT", "UPRIGHT", "LOLEFT", "LORIGHT", "ABOVE", "BELOW", "LEFT", "RIGHT"}};
constexpr const char* kTickStyles = "Outside\nExtended Across";

// A position outside the table, such as a negative index, gives null just like an entry that
// writes nothing, so callers need only one test.
const char* Keyword(const Choices& c, int position) {
    return position >= 0 && position < static_cast<int>(c.keywords.size()) ? c.keywords[static_cast<std::size_t>(position)]
                                                                            : nullptr;
}

// The items every graph wizard shares: the base and overlay styles and lists around the
// available series (1 to 15), the folder tabs (16), the labels page (17 to 26) and the key
// page (27 to 29).
enum SharedItem {
    // The enumerators skip the captions (3, 8, 12, 27) and the label fields, which AddLabelOptions
    // addresses by literal numbers. The page ranges given to the two dialog constructors rest on
    // the same numbers.
    kBaseStyle = 4, kBaseList = 5, kBaseAdd = 6, kBaseRemove = 7, kAvailable = 9, kOverlayAdd = 10,
    kOverlayRemove = 11, kOverlayStyle = 13, kOverlayList = 14, kSameScale = 15, kTabs = 16, kKeyPosition = 28,
    kKeyBox = 29
};

// Appends items 3 to 29 after OK and Cancel, items 1 and 2, which the callers put in first. The
// labels page and the key page use the same area below the tabs, so their coordinates overlap;
// they are alternatives of which the folder tabs show one at a time.
void AddSharedItems(std::vector<plat::DialogItemTemplate>& items, const char* availableCaption) {
    using plat::kClassButton, plat::kClassComboBox, plat::kClassEdit, plat::kClassStatic;
    const auto list = [](int x, int y, int h, int item) {
        return DialogClassItem(kItemList, plat::kClassDialogList, x, y, 80, h, ItemControlId(item));
    };
    items.insert(items.end(), {
        Item(kItemStatic, kClassStatic, 10, 6, 80, 8, 3, "Base Style/Series"),
        Item(kDropList, kClassComboBox, 10, 16, 80, 100, kBaseStyle, ""),
        list(10, 32, 80, kBaseList),
        Item(kItemButton, kClassButton, 95, 40, 55, 14, kBaseAdd, "<< Add <<"),
        Item(kItemButton, kClassButton, 95, 60, 55, 14, kBaseRemove, ">> Remove >>"),
        Item(kItemStatic, kClassStatic, 155, 6, 80, 8, 8, availableCaption),
        list(155, 16, 96, kAvailable),
        Item(kItemButton, kClassButton, 240, 40, 55, 14, kOverlayAdd, ">> Add >>"),
        Item(kItemButton, kClassButton, 240, 60, 55, 14, kOverlayRemove, "<< Remove <<"),
        Item(kItemStatic, kClassStatic, 300, 6, 80, 8, 12, "Overlay Style/Series"),
        Item(kDropList, kClassComboBox, 300, 16, 80, 100, kOverlayStyle, ""),
        list(300, 32, 80, kOverlayList),
        Item(kItemCheckBox, kClassButton, 300, 116, 85, 10, kSameScale, "Same Scale as Base?"),
        DialogClassItem(kItemTabs, plat::kClassFolderTabs, 10, 130, 370, 140, ItemControlId(kTabs)),
    });
    const char* const labels[] = {"Header", "Subheader", "Vertical Axis", "Horizontal Axis", "Footer"};
    // Captions take the odd numbers from 17 and fields the even ones from 18: the footer, k = 4,
    // is caption 25 and field 26 at y = 212, 18 units below the row before.
    for (int k = 0; k < 5; ++k) {
        items.push_back(Item(kItemStatic, kClassStatic, 20, 142 + 18 * k, 75, 8, 17 + 2 * k, labels[k]));
        items.push_back(Item(kItemEdit, kClassEdit, 100, 140 + 18 * k, 265, 12, 18 + 2 * k, ""));
    }
    items.push_back(Item(kItemStatic, kClassStatic, 20, 142, 75, 8, 27, "Position"));
    items.push_back(Item(kDropList, kClassComboBox, 100, 140, 140, 120, kKeyPosition, ""));
    items.push_back(Item(kItemCheckBox, kClassButton, 100, 160, 120, 10, kKeyBox, "Box Around Key?"));
}

// An axis page: five label and field pairs from the first item, the first two fields
// drop-down lists, the others edit fields.
void AddAxisPage(std::vector<plat::DialogItemTemplate>& items, int first, const char* const (&labels)[5]) {
    // With first = 38 the fields become 39, 41, 43, 45 and 47, which are kValueLabels to kLogBase
    // in GraphItem; with 30 and 40 they are the two groups of ScatterItem. Each caption has the
    // number before its field.
    for (int k = 0; k < 5; ++k) {
        const int y = 142 + 18 * k;
        items.push_back(Item(kItemStatic, plat::kClassStatic, 20, y, 110, 8, first + 2 * k, labels[k]));
        items.push_back(k < 2 ? Item(kDropList, plat::kClassComboBox, 140, y - 2, 120, 100, first + 2 * k + 1, "")
                              : Item(kItemEdit, plat::kClassEdit, 140, y - 2, 80, 12, first + 2 * k + 1, ""));
    }
}

// The order is bound to AddAxisPage, which makes the first two fields drop-down lists, and to the
// item enumerations, which take maximum, minimum and logarithm from the third, fourth and fifth.
constexpr const char* const kValueAxisLabels[5] = {"Position of Value Labels", "Style for Value Ticks",
                                                   "Maximum Scale Value", "Minimum Scale Value",
                                                   "Logarithm for Log Scale"};

// Removes the selected entries by their places (a list of a graph may hold one value
// twice), the others closing up in their order.
void RemoveSelectedRows(EList& list) {
    // Compacts in place: kept never runs ahead of i, so no entry is overwritten before it has been
    // looked at. With rows A, B, A and only B selected, A, A remain and the count is 2. The
    // selection count and the iterator are reset because they described the old rows; the callers
    // then call ResetContents on the view.
    std::int64_t kept = 0;
    for (std::int64_t i = 0; i < list.count; ++i)
        if (!(list.entries[static_cast<std::size_t>(i)].flags & kItemSelected))
            list.entries[static_cast<std::size_t>(kept++)] = list.entries[static_cast<std::size_t>(i)];
    list.count = kept;
    list.selectedCount = 0;
    list.iterator = -1;
}

// The series of the workspace, shown by their names in a list that selects several.
class AvailableSeries {
public:
    AvailableSeries() : view_(&series_, kListSelection | kListEscapeToOwner) {}
    void Attach(EDialog& dialog) {
        dialog.AttachSelectList(kAvailable, &view_);
        view_.ResetContents();
    }
    // The result follows the order of the list, not the order of clicking. Entry values hold
    // SERIES pointers as integers, hence the cast.
    std::vector<SERIES*> Selected() const {
        std::vector<SERIES*> picked;
        for (std::int64_t i = 0; i < series_.count; ++i)
            if (series_.entries[static_cast<std::size_t>(i)].flags & kItemSelected)
                picked.push_back(reinterpret_cast<SERIES*>(series_.entries[static_cast<std::size_t>(i)].value));
        return picked;
    }

private:
    // Declared before view_, which is given its address, so that the list is destroyed after the
    // view that refers to it.
    SeriesList series_{false};
    SeriesSelectList view_;
};

// What both graph wizards do alike: the lists' buttons' alerts, the folder tabs, the
// combo boxes and the label and key options.
class GraphWizardBase : public WizardDialogClass {
protected:
    // count is the number of the last item in the template: 47 for the graph, 49 for the scatter
    // graph. Each page names its first and last item; items 1 to 16 belong to no page and so are
    // not switched by the tabs.
    GraphWizardBase(int count, const plat::DialogTemplate* built, std::vector<FolderTabPage> pages)
        : WizardDialogClass(count, nullptr, built) {
        tabs_.pages = std::move(pages);
    }

    // tabs_ is handed over by address, so it is a member rather than a local. The first page is
    // the one selected at the start.
    void AttachTabs() {
        AttachFolderTabs(kTabs, &tabs_);
        SelectFolderTab(kTabs, 0);
    }

    void FillChoices(int item, const char* texts, int position) {
        FillComboBox(item, texts);
        SetComboIndex(item, position);
    }

    // "Select variable to drop" when the list has no selection (the focus there); 1 when
    // there was something to remove.
    int RequireSelection(int listItem, const EList& list) {
        if (list.selectedCount > 0) return 1;
        Alert("Select variable to drop");
        FocusItem(listItem);
        return 0;
    }

    // The count of series, STYLE= and, with an overlay, OVERLAY=, OVCOUNT= past one
    // overlay series and OVSAME; the choices are remembered on the way.
    void AddStyleOptions(InstructionText& options, const Choices& styles, std::int64_t baseCount,
                         std::int64_t overlayCount, int& baseStyle, int& overlayStyle, int& sameScale) {
        // Base and overlay are counted together: 2 base and 3 overlay series give the parameter 5,
        // with OVCOUNT=3 telling how many of them are overlay.
        WizardParameters->AddFormatted("%lld", static_cast<long long>(baseCount + overlayCount));
        baseStyle = ComboIndex(kBaseStyle);
        if (const char* style = Keyword(styles, baseStyle)) options.Choice("STYLE", style);
        if (overlayCount > 0) {
            overlayStyle = ComboIndex(kOverlayStyle);
            if (const char* style = Keyword(styles, overlayStyle)) options.Choice("OVERLAY", style);
            if (overlayCount > 1) options.Integer("OVCOUNT", static_cast<long long>(overlayCount));
            sameScale = IsChecked(kSameScale);
            if (sameScale) options.Switch("OVSAME");
        }
    }

    void AddLabelOptions(InstructionText& options) {
        // The edit fields of the labels page, under the even numbers that AddSharedItems gives
        // them; a new label has to be added in both places.
        static const std::pair<int, const char*> kLabels[] = {
            {18, "HEADER"}, {20, "SUBHEADER"}, {22, "VLABEL"}, {24, "HLABEL"}, {26, "FOOTER"}};
        for (const auto& [item, name] : kLabels) AddQuotedOption(options, item, name);
    }

    // KEY= with its keyword when a position is chosen, and NOKBOX without the box; the
    // box is remembered only then.
    void AddKeyOptions(InstructionText& options, const Choices& positions, int& rememberedPosition,
                       int& rememberedBox) {
        rememberedPosition = ComboIndex(kKeyPosition);
        const char* keyword = Keyword(positions, rememberedPosition);
        if (!keyword) return;
        options.Choice("KEY", keyword);
        rememberedBox = IsChecked(kKeyBox);
        if (!rememberedBox) options.SwitchOff("KBOX");
    }

    // An option NAME=value for a field holding a number (an empty field adds nothing).
    void AddNumberOption(InstructionText& options, int item, const char* name, double low) {
        double x = 0;
        if (GetRealField(item, &x, low, kNoBound, 0) == 0) options.Real(name, x);
    }

    // Reads the field as a number when it holds one, with no upper bound; 0 after its alert.
    int CheckNumber(int item, double low) {
        double x = 0;
        // Accepts the 0 that AddNumberOption needs and also positive results, which stand for a
        // field without a number; only a negative result fails the check. A blank maximum thus
        // passes and later writes no MAX option.
        return GetRealField(item, &x, low, kNoBound, 0) >= 0;
    }

    FolderTabSet tabs_;
};

// ---- Data/Graphics > Graph ----

const Choices kGraphStyles = {
    "Line\nPolygon (Filled)\nBar\nStacked Bar\nOverlapping Bar\nVertical Connectors (High-Low)\nStep\nSymbols\nFan\n"
    "Dots (no lines)\nSpike",
    {"LINE", "POLYGON", "BAR", "STACKED", "OVERLAP", "VERTICAL", "STEP", "SYMBOLS", "FAN", "DOTS", "SPIKE"}};
const Choices kGraphValueLabels = {"Left\nRight\nBoth\nNone", {nullptr, "RIGHT", "BOTH", "NONE"}};

// Fields only; each caption has the number just below, such as 32 for the first number, which
// UpdateControls enables together with its field. 30 to 37 make up the Time Axis page, 38 to 47
// the Y Axis page.
enum GraphItem {
    kTimeStyle = 31, kFirstNumber = 33, kGridLines = 35, kShading = 37, kValueLabels = 39, kValueTicks = 41,
    kMaximum = 43, kMinimum = 45, kLogBase = 47
};

struct GraphChoices {
    int baseStyle = 0, overlayStyle = 0, keyPosition = 0, timeStyle = 0, valueLabels = 0, valueTicks = 0;
    int sameScale = 0, keyBox = 1;
};

// The series of one side of a graph, one row per series in the order added (a series
// may come more than once); entry values are the series.
class GraphItemList : public EList {
public:
    // Reserve comes first because the loop writes straight into entries past the old count. The
    // second member of an entry, its flags, is 0, so new rows start unselected. Series already in
    // the list are added again, not merged.
    void Append(const std::vector<SERIES*>& series) {
        Reserve(count + static_cast<std::int64_t>(series.size()), true);
        for (SERIES* s : series) entries[static_cast<std::size_t>(count++)] = {reinterpret_cast<std::uint64_t>(s), 0};
    }
    SERIES* At(std::int64_t row) const { return reinterpret_cast<SERIES*>(entries[static_cast<std::size_t>(row)].value); }
};

class GraphDialogClass : public GraphWizardBase {
    GraphChoices& graphRemembered = RememberedChoices<GraphChoices>();  // as the last OK left them
public:
    GraphDialogClass()
        : GraphWizardBase(47, &GraphDialogTemplate(), {{"Labels", 17, 26}, {"Key", 27, 29}, {"Time Axis", 30, 37}, {"Y Axis", 38, 47}}),
          baseView_(&base_, kListSelection | kListEscapeToOwner),
          overlayView_(&overlay_, kListSelection | kListEscapeToOwner) {}

    void OnInit() override {
        available_.Attach(*this);
        AttachSelectList(kBaseList, &baseView_);
        AttachSelectList(kOverlayList, &overlayView_);
        baseView_.ResetContents();
        overlayView_.ResetContents();
        FillChoices(kBaseStyle, kGraphStyles.texts, graphRemembered.baseStyle);
        FillChoices(kOverlayStyle, kGraphStyles.texts, graphRemembered.overlayStyle);
        FillChoices(kKeyPosition, kKeyPositions.texts, graphRemembered.keyPosition);
        FillChoices(kTimeStyle, "Dates\nNumbers\nNone", graphRemembered.timeStyle);
        FillChoices(kValueLabels, kGraphValueLabels.texts, graphRemembered.valueLabels);
        FillChoices(kValueTicks, kTickStyles, graphRemembered.valueTicks);
        SetCheck(kKeyBox, graphRemembered.keyBox);
        SetCheck(kSameScale, graphRemembered.sameScale);
        FillOptionalSeries(kGridLines);
        FillOptionalSeries(kShading);
        AttachTabs();
        UpdateControls();
    }

    // Position 1 of the time style is Numbers: only then does the first number, with its caption
    // 32, have a use. The overlay style and the same-scale box are enabled while the overlay list
    // holds at least one series.
    void UpdateControls() {
        const bool numbers = ComboIndex(kTimeStyle) == 1;
        EnableItem(32, numbers);
        EnableItem(kFirstNumber, numbers);
        EnableItem(kOverlayStyle, overlay_.count > 0);
        EnableItem(kSameScale, overlay_.count > 0);
    }

    int OnItemEvent(int item, int message, int) override {
        if (message == plat::kMsgCommand) switch (item) {
                case kBaseAdd:
                case kOverlayAdd: Add(item == kBaseAdd ? base_ : overlay_, item == kBaseAdd ? baseView_ : overlayView_); break;
                case kBaseRemove:
                case kOverlayRemove: {
                    GraphItemList& list = item == kBaseRemove ? base_ : overlay_;
                    if (RequireSelection(item == kBaseRemove ? kBaseList : kOverlayList, list)) {
                        RemoveSelectedRows(list);
                        (item == kBaseRemove ? baseView_ : overlayView_).ResetContents();
                    }
                    break;
                }
                case kSameScale:
                case kKeyBox: ToggleCheck(item); break;
                default: break;
            }
        UpdateControls();
        return 1;
    }

    // The grid and shading fields are checked as expressions, the others as numbers, of which the
    // logarithm base alone has a lower bound, 0. The checks stop at the first failing field, so
    // later ones are not looked at.
    int Validate() override {
        if (!CheckExpressionField(kGridLines) || !CheckExpressionField(kShading)) return 0;
        return CheckNumber(kFirstNumber, kNoBound) && CheckNumber(kMaximum, kNoBound) && CheckNumber(kMinimum, kNoBound) &&
               CheckNumber(kLogBase, 0);
    }

    void OnClose() override {
        // Must precede AddStyleOptions, which already adds the series count to WizardParameters.
        NewWizardArrays();
        InstructionText options("GRAPH");
        AddStyleOptions(options, kGraphStyles, base_.count, overlay_.count, graphRemembered.baseStyle, graphRemembered.overlayStyle, graphRemembered.sameScale);
        AddLabelOptions(options);
        AddKeyOptions(options, kKeyPositions, graphRemembered.keyPosition, graphRemembered.keyBox);
        graphRemembered.timeStyle = ComboIndex(kTimeStyle);
        // None writes the TICKS switch turned off. Numbers turns DATES off and, if a first entry
        // is given, adds NUMBER= with the fraction cut off, so 1960.7 gives 1960. Dates, position
        // 0, writes nothing.
        if (graphRemembered.timeStyle == 2) options.SwitchOff("TICKS");
        if (graphRemembered.timeStyle == 1) {
            options.SwitchOff("DATES");
            double first = 0;
            if (GetRealField(kFirstNumber, &first, kNoBound, kNoBound, 0) == 0)
                options.Integer("NUMBER", static_cast<long long>(first));
        }
        // The text goes into the option as it stands, since it may be a series name or a formula;
        // a blank field adds nothing.
        for (const auto& [item, name] : {std::pair{kGridLines, "GRID"}, std::pair{kShading, "SHADE"}}) {
            const std::string text = ItemText(item, 255);
            if (!BlankText(text)) options.Value(name, text);
        }
        graphRemembered.valueLabels = ComboIndex(kValueLabels);
        if (const char* side = Keyword(kGraphValueLabels, graphRemembered.valueLabels)) options.Choice("SCALE", side);
        graphRemembered.valueTicks = ComboIndex(kValueTicks);
        if (graphRemembered.valueTicks == 1) options.Switch("EXTEND");
        AddNumberOption(options, kMaximum, "MAX", kNoBound);
        AddNumberOption(options, kMinimum, "MIN", kNoBound);
        AddNumberOption(options, kLogBase, "LOG", 0);
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
        // Each row gets its own card, base rows before overlay rows. A series listed twice gets
        // two cards, so that the cards agree with the count that AddStyleOptions put in the
        // parameters.
        for (const GraphItemList* list : {&base_, &overlay_})
            for (std::int64_t row = 0; row < list->count; ++row) {
                StringArray card;
                card.Add(WizardSeriesName(list->At(row)).c_str());
                ComposeInstruction("#", nullptr, &card);
            }
    }

private:
    // The available list is only read, so a series can be added again, or to the other side too.
    // With nothing picked, the list and its view are left alone.
    void Add(GraphItemList& list, SeriesSelectList& view) {
        const std::vector<SERIES*> picked = available_.Selected();
        if (picked.empty()) {
            Alert("Select a series first");
            FocusItem(kAvailable);
            return;
        }
        list.Append(picked);
        view.ResetContents();
    }

    AvailableSeries available_;
    GraphItemList base_, overlay_;
    SeriesSelectList baseView_, overlayView_;
};

// ---- Data/Graphics > Scatter (X-Y) Graph ----

const Choices kScatterStyles = {"Dots\nSymbols\nLines\nBar\nPolygonal (Filled)\nSpike\nStep",
                                {"DOTS", "SYMBOLS", "LINES", "BAR", "POLYGONAL", "SPIKE", "STEP"}};
const Choices kVerticalLabels = {"Left\nRight\nBoth\nNone", {nullptr, "RIGHT", "BOTH", "NONE"}};
// The instruction calls the top side UPPER.
const Choices kHorizontalLabels = {"Bottom\nTop\nBoth\nNone", {nullptr, "UPPER", "BOTH", "NONE"}};

// Vertical axis fields are 31 to 39 and horizontal ones 41 to 49, both in the order of
// kValueAxisLabels.
enum ScatterItem {
    kVLabels = 31, kVTicks = 33, kVMax = 35, kVMin = 37, kVLog = 39, kHLabels = 41, kHTicks = 43, kHMax = 45,
    kHMin = 47, kHLog = 49
};

struct ScatterChoices {
    int baseStyle = 0, overlayStyle = 0, sameScale = 0, keyPosition = 0, keyBox = 1;
    int vLabels = 0, hLabels = 0, vTicks = 0, hTicks = 0;
};

// "Choose X-Y": which of the two series is X. 1 (the first) unless the other button is
// picked; the pair is added only on OK.
class XYChoiceClass : public EDialog {
public:
    // result belongs to the caller and is held by reference, so it must outlive the dialog. OnInit
    // sets it to 1, in agreement with the radio button selected at first.
    XYChoiceClass(const plat::DialogTemplate& built, int& result) : EDialog(4, nullptr, &built), result_(result) {}
    void OnInit() override {
        result_ = 1;
        SetRadioGroup(3, 2, 0);
        FocusItem(3);
    }
    int OnItemEvent(int item, int, int) override {
        if (item == 3 || item == 4) {
            // Items 3 and 4 are the radio buttons, and item - 3 is the place in their group.
            // Choosing item 4 gives a result of 0, which makes the second series X.
            result_ = item == 3 ? 1 : 0;
            SetRadioGroup(3, 2, item - 3);
        }
        return 1;
    }

private:
    int& result_;
};

// Asks which series is X; false when the dialog was cancelled.
bool ChooseXY(SERIES* first, SERIES* second, SERIES*& x, SERIES*& y) {
    const std::string a = WizardSeriesName(first), b = WizardSeriesName(second);
    DialogBuilder builder;
    // The order of these calls matters: OK becomes item 1, Cancel 2 and the radio buttons 3 and 4,
    // the numbers on which XYChoiceClass relies.
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "OK");
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "Cancel");
    builder.AddItem(kDlgRadio, kPlaceGap, 0, ("X=" + a + " v Y=" + b).c_str());
    builder.AddItem(kDlgRadio, 0, 0, ("X=" + b + " v Y=" + a).c_str());
    builder.Layout();
    DialogBox box;
    const plat::DialogTemplate built = builder.BuildTemplate(box, "Choose X-Y");
    int firstIsX = 1;
    XYChoiceClass dialog(built, firstIsX);
    // RunModal returns 1 for OK; with any other result x and y keep the caller's values.
    if (dialog.RunModal() != 1) return false;
    x = firstIsX ? first : second;
    y = firstIsX ? second : first;
    return true;
}

// X-Y pairs in the order added; entry values are the pairs' places in the record list
// plus one, so that a removed pair leaves the numbers of the others in their old order.
class ScatterItemList : public EList {
public:
    struct Pair {
        SERIES* x;
        SERIES* y;
    };
    // The size after push_back is the new pair's place plus one: the first pair is stored at place
    // 0 under the value 1, which leaves 0 free for an empty entry, as FormatItem expects. If the
    // second of three pairs is removed, values 1 and 3 remain and the next pair gets 4. Records
    // are not erased, so a value keeps its pair.
    void Append(SERIES* x, SERIES* y) {
        pairs_.push_back({x, y});
        Reserve(count + 1, true);
        entries[static_cast<std::size_t>(count++)] = {pairs_.size(), 0};
    }
    // At takes a row of the list, OfValue the stored value; after a removal the two drift apart,
    // and row 1 may hold value 3. The references last until the next Append, which may move the
    // vector's storage.
    const Pair& At(std::int64_t row) const { return pairs_[entries[static_cast<std::size_t>(row)].value - 1]; }
    const Pair& OfValue(std::uint64_t value) const { return pairs_[value - 1]; }

private:
    std::vector<Pair> pairs_;
};

class ScatterItemSelectList : public DialogSelectList {
public:
    explicit ScatterItemSelectList(ScatterItemList* list)
        : DialogSelectList(kListSelection | kListEscapeToOwner, list), pairs_(*list) {}
    std::string FormatItem(std::uint64_t value) override {
        if (!value) return "";
        const ScatterItemList::Pair& p = pairs_.OfValue(value);
        return WizardSeriesName(p.x) + " v. " + WizardSeriesName(p.y);
    }

private:
    const ScatterItemList& pairs_;
};

class ScatterDialogClass : public GraphWizardBase {
    ScatterChoices& scatterRemembered = RememberedChoices<ScatterChoices>();  // as the last OK left them
public:
    ScatterDialogClass()
        : GraphWizardBase(49, &ScatterDialogTemplate(), {{"Labels", 17, 26}, {"Key", 27, 29}, {"Y Axis", 30, 39}, {"X Axis", 40, 49}}),
          baseView_(&base_), overlayView_(&overlay_) {}

    void OnInit() override {
        available_.Attach(*this);
        AttachSelectList(kBaseList, &baseView_);
        AttachSelectList(kOverlayList, &overlayView_);
        baseView_.ResetContents();
        overlayView_.ResetContents();
        FillChoices(kBaseStyle, kScatterStyles.texts, scatterRemembered.baseStyle);
        FillChoices(kOverlayStyle, kScatterStyles.texts, scatterRemembered.overlayStyle);
        FillChoices(kKeyPosition, kScatterKeyPositions.texts, scatterRemembered.keyPosition);
        FillChoices(kVLabels, kVerticalLabels.texts, scatterRemembered.vLabels);
        FillChoices(kVTicks, kTickStyles, scatterRemembered.vTicks);
        FillChoices(kHLabels, kHorizontalLabels.texts, scatterRemembered.hLabels);
        FillChoices(kHTicks, kTickStyles, scatterRemembered.hTicks);
        SetCheck(kKeyBox, scatterRemembered.keyBox);
        SetCheck(kSameScale, scatterRemembered.sameScale);
        AttachTabs();
    }

    // Messages other than commands have no effect here; unlike in the graph dialog, no control is
    // enabled or disabled along with the lists.
    int OnItemEvent(int item, int message, int) override {
        if (message != plat::kMsgCommand) return 1;
        switch (item) {
            case kBaseAdd:
            case kOverlayAdd: {
                const std::vector<SERIES*> picked = available_.Selected();
                // Exactly two series make a pair. picked[0] is the one that stands first in the
                // available list, and ChooseXY offers it as X by default.
                if (picked.size() != 2) {
                    Alert("Select two series first");
                    FocusItem(kAvailable);
                    break;
                }
                SERIES *x = nullptr, *y = nullptr;
                if (!ChooseXY(picked[0], picked[1], x, y)) break;
                (item == kBaseAdd ? base_ : overlay_).Append(x, y);
                (item == kBaseAdd ? baseView_ : overlayView_).ResetContents();
                break;
            }
            case kBaseRemove:
            case kOverlayRemove: {
                ScatterItemList& list = item == kBaseRemove ? base_ : overlay_;
                RequireSelection(item == kBaseRemove ? kBaseList : kOverlayList, list);
                RemoveSelectedRows(list);
                (item == kBaseRemove ? baseView_ : overlayView_).ResetContents();
                break;
            }
            case kSameScale:
            case kKeyBox: ToggleCheck(item); break;
            default: break;
        }
        return 1;
    }

    int Validate() override {
        for (const auto& [item, low] : {std::pair{kVMax, kNoBound}, std::pair{kVMin, kNoBound}, std::pair{kVLog, 0.0},
                                        std::pair{kHMax, kNoBound}, std::pair{kHMin, kNoBound}, std::pair{kHLog, 0.0}})
            if (!CheckNumber(item, low)) return 0;
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        InstructionText options("SCATTER");
        AddStyleOptions(options, kScatterStyles, base_.count, overlay_.count, scatterRemembered.baseStyle, scatterRemembered.overlayStyle, scatterRemembered.sameScale);
        AddLabelOptions(options);
        AddKeyOptions(options, kScatterKeyPositions, scatterRemembered.keyPosition, scatterRemembered.keyBox);
        scatterRemembered.vLabels = ComboIndex(kVLabels);
        scatterRemembered.vTicks = ComboIndex(kVTicks);
        scatterRemembered.hLabels = ComboIndex(kHLabels);
        scatterRemembered.hTicks = ComboIndex(kHTicks);
        if (const char* side = Keyword(kVerticalLabels, scatterRemembered.vLabels)) options.Choice("VSCALE", side);
        // One EXTEND for both axes: ticks of the vertical axis extended across are
        // horizontal lines, those of the horizontal axis vertical ones.
        static const char* const kExtend[2][2] = {{nullptr, "VERTICAL"}, {"HORIZONTAL", "BOTH"}};
        // The comparisons turn each tick style into 0 or 1. With vertical ticks extended and
        // horizontal ones not, kExtend[1][0] gives HORIZONTAL; with neither extended the entry is
        // null and no option is written.
        if (const char* extend = kExtend[scatterRemembered.vTicks == 1][scatterRemembered.hTicks == 1])
            options.Choice("EXTEND", extend);
        AddNumberOption(options, kVMax, "VMAX", kNoBound);
        AddNumberOption(options, kVMin, "VMIN", kNoBound);
        AddNumberOption(options, kVLog, "VLOG", 0);
        if (const char* side = Keyword(kHorizontalLabels, scatterRemembered.hLabels)) options.Choice("HSCALE", side);
        AddNumberOption(options, kHMax, "HMAX", kNoBound);
        AddNumberOption(options, kHMin, "HMIN", kNoBound);
        AddNumberOption(options, kHLog, "HLOG", 0);
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
        // Each pair takes one card with X before Y, base pairs first. The count parameter is
        // therefore a number of pairs: three pairs give 3, not 6.
        for (const ScatterItemList* list : {&base_, &overlay_})
            for (std::int64_t row = 0; row < list->count; ++row) {
                StringArray card;
                card.Add(WizardSeriesName(list->At(row).x).c_str());
                card.Add(WizardSeriesName(list->At(row).y).c_str());
                ComposeInstruction("#", nullptr, &card);
            }
    }

private:
    AvailableSeries available_;
    ScatterItemList base_, overlay_;
    ScatterItemSelectList baseView_, overlayView_;
};

}  // namespace

const plat::DialogTemplate& GraphDialogTemplate() {
    static const plat::DialogTemplate t = [] {
        std::vector<plat::DialogItemTemplate> items = {
            Item(kItemDefaultButton, plat::kClassButton, 270, 276, 50, 14, 1, "OK"),
            Item(kItemButton, plat::kClassButton, 330, 276, 50, 14, 2, "Cancel")};
        AddSharedItems(items, "Available Series");
        const char* const time[] = {"Style for Time Axis Label", "Number for first entry", "Series/Formula for Grid Lines",
                                    "Series/Formula for Shaded Zones"};
        // The fields get the numbers 31, 33, 35 and 37: a drop-down list, an edit field and two
        // combo boxes. For the last two, 31 + 2 * k yields 35 and 37, kGridLines and kShading.
        for (int k = 0; k < 4; ++k) {
            const int y = 142 + 18 * k;
            items.push_back(Item(kItemStatic, plat::kClassStatic, 20, y, 115, 8, 30 + 2 * k, time[k]));
            items.push_back(k == 0   ? Item(kDropList, plat::kClassComboBox, 140, y - 2, 120, 100, 31, "")
                            : k == 1 ? Item(kItemEdit, plat::kClassEdit, 140, y - 2, 60, 12, 33, "")
                                     : Item(kItemCombo, plat::kClassComboBox, 140, y - 2, 225, 100, 31 + 2 * k, ""));
        }
        AddAxisPage(items, 38, kValueAxisLabels);
        return DialogTemplateOf("Graph Wizard", 390, 296, std::move(items));
    }();
    return t;
}

const plat::DialogTemplate& ScatterDialogTemplate() {
    static const plat::DialogTemplate t = [] {
        std::vector<plat::DialogItemTemplate> items = {
            Item(kItemDefaultButton, plat::kClassButton, 270, 276, 50, 14, 1, "OK"),
            Item(kItemButton, plat::kClassButton, 330, 276, 50, 14, 2, "Cancel")};
        AddSharedItems(items, "Available Series");
        // The vertical axis starts at 30 and the horizontal one at 40, as the Y Axis and X Axis
        // page ranges of ScatterDialogClass expect.
        AddAxisPage(items, 30, kValueAxisLabels);
        AddAxisPage(items, 40, kValueAxisLabels);
        return DialogTemplateOf("Scatter Graph Wizard", 390, 296, std::move(items));
    }();
    return t;
}

// Assigns to the remembered records in place: each choice goes back to its first value, with the
// positions at 0 and the key box on.
void ResetGraphWizardChoices() {
    RememberedChoices<GraphChoices>() = {};
    RememberedChoices<ScatterChoices>() = {};
}

void RunGraphDialog() {
    GraphDialogClass dialog;
    dialog.RunModal();
}

void RunScatterDialog() {
    ScatterDialogClass dialog;
    dialog.RunModal();
}
