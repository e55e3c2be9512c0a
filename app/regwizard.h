// The regression wizards: the shared parts of every wizard dialog (series combo boxes,
// the sample range fields, names and expressions typed for results), the regressor lists
// typed or picked for a supplementary card, and Statistics > Linear Regressions, which
// writes a LINREG, AR1, RREG or STWISE instruction with its card (and an INSTRUMENTS line
// for the instrumental-variables methods).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/typeinfo.h"
#include "framework/dialog.h"
#include "framework/uicallbacks.h"
#include "wizards/wizardtext.h"

class SERIES;

// The series last chosen in a wizard that remembers its series (null at start). It is
// only ever compared with the listed series, never followed: a freed series simply stops
// matching.
extern SERIES* LastWizardSeries;

class WizardDialogClass : public EDialog, public WizardText {
public:
    WizardDialogClass(int count, const char* templateName, const plat::DialogTemplate* built = nullptr)
        : EDialog(count, templateName, built) {}

    // The position of a combo box's selection (-1 for none) and its selection by position.
    int ComboIndex(int item) const;
    void SetComboIndex(int item, int index);

    // Fills a combo box with the user series' names; FillSeriesList then preselects the
    // only entry, else the Series window's first selected row (none here), else
    // LastWizardSeries. 1 when something is selected.
    int FillSeriesList(int item);
    void FillSeriesNames(int item);
    // An empty first entry, then the names (for a series or an expression that may be left empty).
    void FillOptionalSeries(int item);
    // The series at the selection of a series combo box (null for none).
    SERIES* SelectedSeries(int item) const;
    int RequireSeries(int item);
    void AddSeriesParameter(int item, bool remember);

    // The sample range fields: start (spin item − 1) and end (end spin item − 1).
    int CheckRangeFields(int startSpin, int endSpin);
    void ReadRangeParameters();
    void AddRangeParameters(std::int64_t start, std::int64_t end);
    // Moves the date of the field before the spin by its step within the range of the
    // selected series (or the default range).
    void SpinRangeField(int spinItem, int step);

    int CheckNewName(int item, int required) { return CheckNewNameOfType(item, kTypeSeriesReal, required); }
    int CheckNewNameOfType(int item, TypeCode type, int required);
    // An empty field passes; else the text must compile as the SMPL option reads it (a
    // real formula of the entry).
    int CheckExpressionField(int item);
    // NAME="text", or NAME='text' (an apostrophe doubled) when the text holds a double
    // quote; 0 for an empty field.
    int AddQuotedOption(int item, const char* name);

    int startSpinItem = 0;
    int endSpinItem = 0;
    int seriesItem = 0;
};

// The series of a typed name, or null after an alert.
SERIES* LookupSeriesName(const char* name);

// A regressor list: terms (series, lag) gathered in rows, one row per series with all its
// lags, rows in the order their series first entered.
class RegressItemList {
public:
    struct Term {
        SERIES* series;
        std::int64_t lag;
        std::int64_t row;  // -1: removed
    };
    void AddTerm(SERIES* series, std::int64_t lag);
    // Pairs in term order; a new row wherever the series changes.
    void LoadTerms(const std::vector<std::pair<SERIES*, std::int64_t>>& pairs);
    void Renumber();
    void RemoveRow(std::int64_t row);
    void Clear();
    // Replaces the contents by the terms of the text; 0 after an alert, with the offset
    // of the offending brace in errorPosition (0 for a bad name).
    int ParseText(const std::string& text, int& errorPosition);
    std::string FormatRow(std::int64_t row) const;
    void RowTexts(StringArray& out) const;
    std::int64_t Rows() const { return rows_; }
    const std::vector<Term>& Terms() const { return terms_; }

private:
    std::vector<Term> terms_;
    std::int64_t rows_ = 0;
};

// The regressor field of a regression-type wizard.
int ReadRegressorField(EDialog& dialog, int item, RegressItemList& list);
void WriteRegressorField(EDialog& dialog, int item, const RegressItemList& list);
// The "..." button beside a regressor field: the field read, "Select Regressors" run over
// the list, and on OK the list written back. 1 when accepted.
int EditRegressorField(EDialog& dialog, int item, RegressItemList& list);
// A parsed lag list with its "m TO n" runs spelled out.
std::vector<std::int64_t> ExpandLags(const std::vector<std::int64_t>& lags);

// Statistics > Linear Regressions.
void RunRegressionDialog();
// The dialog's template (built once).
const plat::DialogTemplate& RegressionDialogTemplate();
