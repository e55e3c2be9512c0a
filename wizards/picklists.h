// The lists behind the wizards' series and regressor fields, typed into a field or picked
// in a small dialog opened by the "..." button beside it: the list models, their parsers
// and writers, "Select Variables", "Select Regressors", and the name dialog
// "Series Name(s)" that names the series of a data file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "wizards/wizardbase.h"
#include "framework/itemlist.h"
#include "framework/scrolllist.h"

class SERIES;

// Every live series that is not a hidden work series, in table order (entry values are
// the series); series 0 ("Constant") only when asked. Empty after warning 501 without a
// series table.
class SeriesList : public EList {
public:
    explicit SeriesList(bool includeConstant = false);
};

// The series chosen for a variable-list field: entry values are the series, no repeats.
class DepvarList : public EList {
public:
    SERIES* SeriesAt(std::int64_t i) const { return reinterpret_cast<SERIES*>(entries[static_cast<std::size_t>(i)].value); }
    // Adds the series unless present; false when it was there.
    bool Add(SERIES* series) { return AddUnique(reinterpret_cast<std::uint64_t>(series)); }
    void Clear();
    // Adds the series of the Series window's selected rows, else those of the list last
    // accepted (WizardState::lastSeriesList: empty at start and after every workspace
    // reset; series gone since are skipped); 1 when the source used had entries.
    int LoadSelection();
    // The list last accepted becomes the list's series numbers.
    void Remember() const;
};

// Dialog lists (several lines selectable, a double click or Return activates a line).
// Over a series list, showing the series' names.
class SeriesSelectList : public DialogSelectList {
public:
    // Over its own SeriesList without series 0.
    SeriesSelectList();
    // Over the caller's list (which stays the caller's).
    SeriesSelectList(EList* list, unsigned style);
    ~SeriesSelectList() override;
    std::string FormatItem(std::uint64_t value) override;

private:
    SeriesList* own_ = nullptr;
};

class DepvarSelectList : public DialogSelectList {
public:
    explicit DepvarSelectList(DepvarList* list);
    std::string FormatItem(std::uint64_t value) override;
};

// A regressor list: terms (series, lag) gathered in rows, one row per series with all its
// lags, rows in the order their series first entered.
class RegressItemList {
public:
    struct Term {
        SERIES* series;
        std::int64_t lag;
        std::int64_t row;  // -1: removed
    };
    // Adds the term unless present, in the row of its series (a new row for a new series).
    void AddTerm(SERIES* series, std::int64_t lag);
    // Pairs in term order; a new row wherever the series changes.
    void LoadTerms(const std::vector<std::pair<SERIES*, std::int64_t>>& pairs);
    // Compacts the row numbers so that they run 0, 1, ... with no gap.
    void Renumber();
    // Removes every term of the row, then renumbers.
    void RemoveRow(std::int64_t row);
    void Clear();
    // Replaces the contents by the terms of the text; 0 after an alert, with the offset
    // of the offending name or brace in errorPosition.
    int ParseText(const std::string& text, int& errorPosition);
    // The row's text: the name, then its lags in braces ("X{1 to 4}"); lag 0 alone is the bare name.
    std::string FormatRow(std::int64_t row) const;
    // Appends the text of every row, in row order.
    void RowTexts(StringArray& out) const;
    std::int64_t Rows() const { return rows_; }
    const std::vector<Term>& Terms() const { return terms_; }

private:
    std::vector<Term> terms_;
    std::int64_t rows_ = 0;
};

// The rows of a regressor list in a dialog list (entry values: row + 1).
class RegressItemSelect : public DialogSelectList {
public:
    RegressItemSelect(EList* rows, const RegressItemList& list);
    std::string FormatItem(std::uint64_t value) override;

private:
    const RegressItemList& list_;
};

// Replaces the list's contents by the series named in the text (blanks, tabs, line breaks
// and semicolons between names); 1, or 0 after the alert of the first bad name.
int ParseSeriesNames(DepvarList& list, const std::string& text);
// Appends the name of each series of the list.
void SeriesLabelTexts(const EList& list, StringArray& out);

// A variable-list field of a wizard: read (parsed; the caret at the field on a bad name),
// written (the names, each followed by a blank, as far as 3999 characters hold them), and
// its "..." button: read, "Select Variables" over the list, written back on OK (1).
int ReadSeriesListField(EDialog& dialog, int item, DepvarList& list);
void WriteSeriesListField(EDialog& dialog, int item, const DepvarList& list);
int EditSeriesListField(EDialog& dialog, int item, DepvarList& list);
// "Select Variables" over the list, edited in place; 1 for OK.
int RunDepvarDialog(DepvarList& list);

// The regressor field of a regression-type wizard.
int ReadRegressorField(EDialog& dialog, int item, RegressItemList& list);
void WriteRegressorField(EDialog& dialog, int item, const RegressItemList& list);
// The regressors and the dependent variable of the last regression of the wizard's
// context, when it kept a regressor list, loaded into the list and the fields.
void LoadLastRegression(WizardDialogClass& dialog, int dependentItem, int regressorItem, RegressItemList& list);
// The "..." button beside a regressor field: the field read, "Select Regressors" run over
// the list, and on OK the list written back. 1 when accepted.
int EditRegressorField(EDialog& dialog, int item, RegressItemList& list);
// The base of the regression-type wizards (the linear regression wizard, the regression
// model wizards): their regressor fields are worked by the operations above.
class RegressionWizardDialogClass : public WizardDialogClass {
public:
    using WizardDialogClass::WizardDialogClass;
};

// A parsed lag list with its "m TO n" runs spelled out.
std::vector<std::int64_t> ExpandLags(const std::vector<std::int64_t>& lags);

// "Series Name(s)" for the given series number: a name typed, or with "Use List from
// Below" the names of the list field (into WizardState::seriesNames) and the first of them. Nonzero
// when accepted, with the name in name.
int RunGetNameDialog(std::string& name, std::int64_t seriesNumber);
// WizardState::seriesNames becomes the names of the text: blanks, tabs, line breaks and commas
// between them, each cut to 31 characters, case kept.
void ParseNameList(const std::string& text);
// The file chooser of "Read Descriptor File" (the toolkit's by default; the tests put
// their own): true with a path chosen.
using DescriptorFileChooser = bool (*)(std::string& path);
extern DescriptorFileChooser ChooseDescriptorFile;
