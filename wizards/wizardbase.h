// The base of every wizard dialog: the series combo boxes and their preselection, the
// sample range fields with their spin controls, the checks of names and expressions typed
// for results, the option writers, the number-list field and a few small lookups.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/typeinfo.h"
#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "framework/uicallbacks.h"
#include "wizards/wizardcontext.h"
#include "wizards/wizardstate.h"
#include "wizards/wizardtext.h"

class SERIES;
class EQUATION;
class MODEL;

// The Series window's selection, as the wizards' series lists read it: the series of the
// selected rows in row order (empty when the window is closed or nothing is selected).
// Null until the Series window installs it.
using SeriesWindowSelectionFn = std::vector<SERIES*> (*)();
extern SeriesWindowSelectionFn SeriesWindowSelection;
// The installed selection, or an empty one.
std::vector<SERIES*> SelectedSeriesOfWindow();

// The name a wizard list shows and a card reads: "CONSTANT" for series 0, else the label.
std::string WizardSeriesName(const SERIES* series);
// True for a text of blanks and tabs only (or none).
bool BlankText(const std::string& text);
// One number printed by a printf format (a single double conversion) into a short text.
std::string FormattedNumber(const char* format, double value);
// The pieces of a text between runs of the separator characters, each with its offset.
std::vector<std::pair<std::size_t, std::string>> SplitText(const std::string& text, const char* separators);

// The kinds of starting range for a spin beside a range field (DefaultSpinRange).
enum SpinRangeKind {
    kSpinDefaultRange = 0,  // the default range
    kSpinSeriesRange = 1,   // the main series' defined range (the regression wizards)
    kSpinOpenEnded = 2,     // the default range, no upper bound
    kSpinAfterOther = 3,    // the SMPL range's ends, else the entry after the other range
    kSpinSmplOrOther = 4,   // the SMPL range, else the other range
};

class WizardDialogClass : public EDialog, public WizardText {
public:
    WizardDialogClass(int count, const char* templateName, const plat::DialogTemplate* built = nullptr)
        : EDialog(count, templateName, built) {}
    // A wizard made from a table; the spins of its sample range (the fields "startSpin" and
    // "endSpin") are its start and end spin items.
    explicit WizardDialogClass(const dlg::DialogTable& table);

    // The spins of the sample range step their fields (within the bounds of rangeSpinKind).
    int OnItemEvent(int item, int message, int code) override;

    // The position of a combo box's selection (-1 for none) and its selection by position.
    int ComboIndex(int item) const;
    void SetComboIndex(int item, int index);
    // Replaces a combo box's entries by the lines of the text (nothing selected).
    void RefillComboBox(int item, const char* text);

    // Fills a combo box with the user series' names; FillSeriesList then preselects the
    // only entry, else the Series window's first selected row, else the series last
    // remembered (WizardState::lastSeries).
    // 1 when something is selected.
    int FillSeriesList(int item);
    void FillSeriesNames(int item);
    // An empty first entry, then the names (for a series or an expression that may be left empty).
    void FillOptionalSeries(int item);
    // The series at the selection of a series combo box (null for none).
    SERIES* SelectedSeries(int item) const;
    // 1 with a selection; else "Please Select a Series", the focus there, 0.
    int RequireSeries(int item);
    // Appends the selected series' name to WizardParameters; remembers it when asked.
    void AddSeriesParameter(int item, bool remember);

    // The sample range fields: start (spin item − 1) and end (end spin item − 1). The start
    // field reads a date, an entry number, or on a panel or several-a-day calendar the
    // form "word//word"; 1 when both are good.
    int CheckRangeFields(int startSpin, int endSpin);
    // Reads both fields (from the kept spin items) and appends them as AddRangeParameters does.
    void ReadRangeParameters();
    // "/" for a full range, else the two dates with "*" for an end not given.
    void AddRangeParameters(std::int64_t start, std::int64_t end);
    // The bounds (range, kNoDate where there is none) and the starting entry of a spin of
    // the given kind; other is a range a kind 3 or 4 spin falls back on.
    void DefaultSpinRange(int kind, std::int64_t& first, std::int64_t& last, bool isStart, std::int64_t& startEntry,
                          std::int64_t otherFirst = kNoDate, std::int64_t otherLast = kNoDate) const;
    // Moves the date of the field before the spin by its step, within the bounds of the kind.
    void SpinRangeField(int spinItem, int step, int kind = kSpinSeriesRange, std::int64_t otherFirst = kNoDate,
                        std::int64_t otherLast = kNoDate);

    // A name typed for a result: empty passes unless required; a name in use passes only
    // for a variable of the wanted type (a series for CheckNewName). isNew, when given,
    // tells whether a name was typed that no variable has yet.
    int CheckNewName(int item, int required) { return CheckNewNameOfType(item, kTypeSeriesReal, required); }
    int CheckNewNameOfType(int item, TypeCode type, int required, bool* isNew = nullptr);
    // An empty field passes; else the text must compile as the SMPL option reads it (a
    // real formula of the entry).
    int CheckExpressionField(int item);
    // The text (at most 500 characters) must not be blank ("This field must not be empty")
    // and must compile as an expression of the type.
    int CheckRequiredExpression(int item, TypeCode type);
    // Writes NAME="text" of the item's text, or NAME='text' (an apostrophe doubled) when the
    // text holds a double quote; 0 for an empty field.
    int AddQuotedOption(InstructionText& text, int item, const char* name);
    // Writes NAME=value with the value without its outer blanks (the option cut at 255
    // characters); 0, writing nothing, for an empty value.
    int AddPrefixedOption(InstructionText& text, const std::string& value, const char* name);
    // Writes NAME=name of the name typed into the item (GetNameField); 0, writing nothing,
    // when none is typed or it is not a name.
    int AddNameOption(InstructionText& text, int item, const char* name);
    // Reads the numbers typed into the item (blanks, commas, semicolons and line breaks
    // between them) into the list; 0 after "Ill-Formatted Number..." with the caret there.
    int ReadNumberListField(std::vector<double>& values, int item = 26);
    // The texts, each followed by one blank.
    static std::string JoinTexts(const StringArray& texts);

    int startSpinItem = 0;
    int endSpinItem = 0;
    int seriesItem = 0;
    int rangeSpinKind = kSpinSeriesRange;
    // What the wizard opens on, taken on the interpreter thread as it is made.
    const WizardContext context = TakeWizardContext();

private:
    // Reads the start field: 0 with the entry (kNoDate for blank), -1 after its alert.
    int ReadStartField(int item, std::int64_t& entry);
    int CheckCompiledField(int item, TypeCode type, std::size_t limit);
};

// The items of a sample range in a wizard's template: the labels "Sample Start and End"
// and "(Leave Blank for Full Range)" (items label and label + 1) from x, y, and below them
// the start field, its spin, the end field and its spin (items label + 2 to label + 5).
std::vector<plat::DialogItemTemplate> RangeTemplateItems(int x, int y, int labelItem);
// The rows of the shared groups of the wizards' tables.
// The sample range: the labels "Sample Start and End" and "(Leave Blank for Full Range)"
// (items label and label + 1), then the start field "start", its spin "startSpin", the end
// field "end" and its spin "endSpin" (items label + 2 to label + 5) on one line. Another
// title and note may be given for the labels, and other names for the fields (their spins
// are named with "Spin" after them) where a dialog has a second range.
dlg::DialogFragment RangeGroup(int labelItem, const char* title = "Sample Start and End",
                               const char* note = "(Leave Blank for Full Range)", const char* startName = "start",
                               const char* endName = "end");
// "SMPL Series" and "Spread Series": labels at label and label + 2 over the editable combo
// boxes "smpl" (label + 1) and "spread" (label + 3).
dlg::DialogFragment SmplSpreadGroup(int labelItem);
// The robust (HAC) group: the check box "robust", then "Lags/Bandwidth" beside the field
// "lags" (check + 2) and "Lag Window Type" over the drop-down list "lagWindow" (check + 4),
// both enabled while the box is checked.
// The check box's own rules, when given, are its only ones.
dlg::DialogFragment RobustGroup(int checkItem, std::vector<dlg::Rule> checkRules = {});
// A field under its label with the "..." button that picks its list beside it: the field
// is named name, the button (field item + 1) name with "Pick" after it.
dlg::DialogFragment PickField(int fieldItem, const char* label, const char* name, int width = 130);
// "Explanatory Variables" over the regressor field "regressors" (field item) with its
// "..." button "regressorsPick" (field item + 1) beside it.
dlg::DialogFragment RegressorsField(int fieldItem);
// The check boxes "Show Standard Output" ("showOutput", first item) and "Show VCV of
// Coefficients" ("showVcv", first item + 1).
dlg::DialogFragment OutputChecks(int firstItem);
// "Clear Settings" (item 3 unless given, "clear") in the row of buttons.
dlg::DialogFragment ClearButton(int item = 3);
// "Residuals To" over the editable combo box "residuals" (field item).
dlg::DialogFragment ResidualsField(int fieldItem);
// The label beside the name field "define" (field item), "Define Equation" unless given.
dlg::DialogFragment DefineField(int fieldItem, const char* label = "Define Equation");

// A template's items from parts, in order.
std::vector<plat::DialogItemTemplate> JoinTemplateItems(
    std::initializer_list<std::vector<plat::DialogItemTemplate>> parts);

// The series of a typed name (a series variable), or null after an alert. CONSTANT names
// series 0.
SERIES* LookupSeriesName(const char* name);

// The n-th equation of the equation table (from 1); null for 0 or past the end.
EQUATION* NthEquation(std::int64_t n);
// The n-th model variable of the workspace (from 0, in name order); null past the end.
// name, when given, receives the model's name.
MODEL* NthModel(std::int64_t n, std::string* name = nullptr);
