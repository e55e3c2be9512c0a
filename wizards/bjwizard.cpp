/*
 * Collects the choices for a BOXJENK instruction in a modal dialog and writes the instruction with
 * its supplementary cards. OnInit loads the remembered choices, OnItemEvent keeps the member
 * copies in step with the controls, Validate refuses unusable fields, and OnClose turns the result
 * into text. Transfer inputs come from a second dialog that fills a TransferItem; the record goes
 * into items_, while the list holds one-based numbers that point at those records. OnClose relies
 * on Validate having read the regression field and having refused regressors together with
 * transfer inputs.
 */
#include "wizards/bjwizard.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "wizards/lagdialog.h"
#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/fields.h"
#include "framework/uicallbacks.h"
#include "platform/gui/dialogwindow.h"

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }

// One transfer-function input: the series, the numerator lags s, the denominator lags r
// and the delay b.
struct TransferItem {
    // Stays null until the item dialog closes with a chosen series; Validate there insists on one.
    SERIES* series = nullptr;
    std::int64_t s = 0, r = 0, b = 0;
};

// ---- Transfer/Intervention Item ----

enum { kTransferSeries = 4, kNumerator = 6, kDenominator = 9, kDelay = 12 };

const dlg::DialogTable& TransferDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    // Each spin's number is its edit field's plus one. OnItemEvent finds the field to step as item
    // - 1, so a renumbered field must take its spin along.
    static const dlg::DialogTable t(
        "Transfer/Intervention Item",
        {{kTransferSeries, Kind::SeriesDrop, "Series", "series", dlg::Width(120)},
         {kNumerator, Kind::Edit, "Numerator Lags (s)", "numerator", Place::LabelBeside, dlg::LabelWidth(80),
          dlg::Width(30)},
         {kNumerator + 1, Kind::Spin, "", "numeratorSpin"},
         {kDenominator, Kind::Edit, "Denominator Lags (r)", "denominator", Place::LabelBeside, dlg::LabelWidth(80),
          dlg::Width(30)},
         {kDenominator + 1, Kind::Spin, "", "denominatorSpin"},
         {kDelay, Kind::Edit, "Delay (b)", "delay", Place::LabelBeside, dlg::LabelWidth(80), dlg::Width(30)},
         {kDelay + 1, Kind::Spin, "", "delaySpin"}});
    return t;
}

// Edits one TransferItem through a reference to the caller's object, which must outlive the
// dialog.
class BJTransferDialogClass : public WizardDialogClass {
public:
    explicit BJTransferDialogClass(TransferItem& item) : WizardDialogClass(TransferDialogTable()), item_(item) {}

    void OnInit() override {
        seriesItem = kTransferSeries;
        FillSeriesNames(kTransferSeries);
        for (const int i : {kNumerator, kDenominator, kDelay}) SetItemText(i, "0");
        FocusItem(kTransferSeries);
    }
    int OnItemEvent(int item, int message, int code) override {
        // Only the notifications of the three spins matter here. Item 10, for example, steps field
        // 9, with 0 as the lower limit.
        if (message == plat::kMsgNotify && (item == kNumerator + 1 || item == kDenominator + 1 || item == kDelay + 1))
            StepIntegerField(item, item - 1, code, 0, LONG_MAX, 0);
        return 1;
    }
    int Validate() override {
        if (!RequireSeries(kTransferSeries)) return 0;
        double value = 0;
        // A negative result from GetRealField refuses the field and keeps the dialog open. Any
        // other result passes, and Count later decides what it means.
        for (const int i : {kNumerator, kDenominator, kDelay})
            if (GetRealField(i, &value, 0, kNoBound, 0) < 0) return 0;
        return 1;
    }
    void OnClose() override {
        item_.series = SelectedSeries(kTransferSeries);
        item_.s = Count(kNumerator);
        item_.r = Count(kDenominator);
        item_.b = Count(kDelay);
    }

private:
    // Reads a lag field as a whole number: 2.7 is cut to 2, and a result other than 0 from
    // GetRealField counts as 0 lags.
    std::int64_t Count(int item) {
        double value = 0;
        return GetRealField(item, &value, 0, kNoBound, 0) == 0 ? static_cast<std::int64_t>(std::trunc(value)) : 0;
    }
    TransferItem& item_;
};

int RunBJTransferDialog(TransferItem& item) {
    // The caller's item is meant for use only when this returns true, that is, when RunModal
    // answered 1.
    BJTransferDialogClass dialog(item);
    return dialog.RunModal() == 1;
}

// ---- Box-Jenkins ----

enum BoxJenkItem {
    kSeries = 4, kStart = 7, kStartSpin = 8, kEnd = 9, kEndSpin = 10, kDiffNone = 12, kConstNone = 17, kCls = 21,
    kMaxl = 22, kArCount = 24, kClear = 42, kResiduals = 44, kDefine = 46, kTransfers = 49, kAdd = 50, kRemove = 51,
    kRegressors = 53, kRegressorsPick = 54, kGlsOptions = 55, kApplyDiffs = 56
};
// The ARMA parts: count field, its spin, label, specific-lags field, four items apart.
constexpr int kPartCount(int part) { return kArCount + 4 * part; }
// For part 2 the count is item 32, its spin 33, its label 34 and its lags field 35. The spin test
// in OnItemEvent depends on this spacing of four.
constexpr int kPartLags(int part) { return kArCount + 3 + 4 * part; }
// Option names of the instruction, in the same part order as the labels and field names in
// ArmaPart; the three arrays must be reordered together.
const char* const kPartNames[] = {"AR", "MA", "SAR", "SMA"};

// The choices carried from one opening of the dialog to the next. The numbers are offsets into the
// radio groups, so constant = 1 is "Estimated Constant" and estimation = 0 is "Conditional Least
// Squares". The specific lags are not kept.
struct BoxJenkChoices {
    int differencing = 0, constant = 1, estimation = 0, applyDiffs = 1;
    long counts[4] = {0, 0, 0, 0};
};

// An ARMA part on one line: its count with the spin, its name, and its specific lags.
dlg::DialogFragment ArmaPart(int part) {
    using dlg::Kind;
    using dlg::Place;
    static const char* const kPartLabels[] = {"Autoregressive", "Moving Average", "Seasonal Autoregressive",
                                              "Seasonal Moving Average"};
    static const char* const kPartFields[] = {"ar", "ma", "sar", "sma"};
    const std::string name = kPartFields[part];
    return {{{kPartCount(part), Kind::Edit, "", (name + "Count").c_str(), dlg::Width(24)},
             {kPartCount(part) + 1, Kind::Spin, "", (name + "CountSpin").c_str()},
             {kPartCount(part) + 2, Kind::Label, kPartLabels[part], "", Place::Beside, dlg::Width(90)},
             {kPartLags(part), Kind::Edit, "", (name + "Lags").c_str(), Place::Beside, dlg::Width(74)}}};
}

const dlg::DialogTable& BoxJenkDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    // The radio groups need consecutive item numbers, since the code turns a click into a choice
    // by subtracting the group's first item: item 15 less 12 is differencing choice 3, one
    // seasonal difference.
    static const dlg::DialogTable t(
        "Box-Jenkins",
        {{kSeries, Kind::SeriesDrop, "Series", "series", dlg::Width(120)},
         {RangeGroup(5)},
         {11, Kind::Group, "Differencing", "differencing"},
         {kDiffNone, Kind::Radio, "None", "diffNone"},
         {kDiffNone + 1, Kind::Radio, "One Regular (1-L)", "diffOne"},
         {kDiffNone + 2, Kind::Radio, "Two Regular (1-L)^2", "diffTwo"},
         {kDiffNone + 3, Kind::Radio, "One Seasonal(1-L^s)", "diffSeasonal"},
         {kDiffNone + 4, Kind::Radio, "One Regular,One Seasonal", "diffBoth"},
         {kConstNone, Kind::Radio, "No Constant/Zero Mean", "constNone"},
         {kConstNone + 1, Kind::Radio, "Estimated Constant", "constEstimated"},
         {kConstNone + 2, Kind::Radio, "Remove Mean", "constRemoveMean"},
         dlg::EndGroup(),
         {20, Kind::Group, "Estimation Options", "estimation"},
         {kCls, Kind::Radio, "Conditional Least Squares", "cls"},
         {kMaxl, Kind::Radio, "Maximum Likelihood", "maxl"},
         dlg::EndGroup(),
         dlg::NextColumn(),
         {23, Kind::Group, "ARMA Components", "arma"},
         {ArmaPart(0)},
         {ArmaPart(1)},
         {ArmaPart(2)},
         {ArmaPart(3)},
         {40, Kind::Label, "Left Box for Consecutive Lags (1 to number)"},
         {41, Kind::Label, "Right Box for Specific Lags (separate by blanks)"},
         dlg::EndGroup(),
         {ResidualsField(kResiduals)},
         {DefineField(kDefine)},
         {47, Kind::Group, "Other Inputs", "otherInputs"},
         // The list wide enough for its four columns, its buttons under it.
         {kTransfers, Kind::List, "Transfer/Intervention Form", "transfers", dlg::Width(160), dlg::Height(40)},
         {kAdd, Kind::Button, "<< Add <<", "add"},
         {kRemove, Kind::Button, ">> Remove >>", "remove", Place::Beside},
         {PickField(kRegressors, "Regression Form", "regressors", 180)},
         {kGlsOptions, Kind::Button, "GLS Options", "glsOptions"},
         {kApplyDiffs, Kind::Check, "Apply Differences to These", "applyDiffs", Place::Beside},
         dlg::EndGroup(),
         {ClearButton(kClear)}});
    return t;
}

// The transfer inputs in the list: entry values are the input's place in the record
// vector plus one. Under a header, a wide column of names and three narrow ones of
// numbers.
class TransferSelectList : public DialogSelectList {
public:
    TransferSelectList(EList* list, const std::vector<TransferItem>& items)
        : DialogSelectList(kListSelection | kListEscapeToOwner, list), items_(items) {
        // One stop for the name and three for the numbers, matching the four tab-separated pieces
        // of the header and of FormatItem.
        AddStop('m', 8, 0);
        for (int i = 0; i < 3; ++i) AddStop('0', 3, 1);
    }
    int HeaderHeight(const ZoneRect&, std::int64_t) override { return lineHeight; }
    void GetHeaderText(std::string& text) override { text = "Series\ts\tr\tb"; }
    std::string FormatItem(std::uint64_t value) override {
        // Entry values start at 1, so 0 or a value past the records yields an empty line instead
        // of an index outside the vector.
        if (value < 1 || value > items_.size()) return "";
        const TransferItem& t = items_[value - 1];
        char line[96];
        // The name is cut to 16 characters. With three numbers of up to 20 characters, three tabs
        // and the end mark, that makes at most 80 of the 96 bytes.
        std::snprintf(line, sizeof line, "%.16s\t%lld\t%lld\t%lld", WizardSeriesName(t.series).c_str(),
                      static_cast<long long>(t.s), static_cast<long long>(t.r), static_cast<long long>(t.b));
        return line;
    }

private:
    // Refers to the vector itself and not to its elements, so it stays good when adding a record
    // moves the storage.
    const std::vector<TransferItem>& items_;
};

class BoxJenkDialogClass : public WizardDialogClass {
    // A reference into the remembered state: what OnClose assigns through it is what the next
    // OnInit reads.
    BoxJenkChoices& bjRemembered = RememberedChoices<BoxJenkChoices>();  // as the last OK left them
public:
    BoxJenkDialogClass() : WizardDialogClass(BoxJenkDialogTable()), transferList_(&transfers_, items_) {}

    void OnInit() override {
        seriesItem = kSeries;
        AttachSelectList(kTransfers, &transferList_);
        transferList_.ResetContents();
        differencing_ = bjRemembered.differencing;
        constant_ = bjRemembered.constant;
        estimation_ = bjRemembered.estimation;
        SetRadioGroup(kDiffNone, 5, differencing_);
        SetRadioGroup(kConstNone, 3, constant_);
        SetRadioGroup(kCls, 2, estimation_);
        SetCheck(kApplyDiffs, bjRemembered.applyDiffs);
        // Only the counts come back; a part last given by specific lags shows the count remembered
        // from before.
        for (int part = 0; part < 4; ++part) SetItemTextf(kPartCount(part), "%ld", bjRemembered.counts[part]);
        FillSeriesList(kSeries);
        FillSeriesNames(kResiduals);
        // Comes after the choices are loaded, because whether the check box is enabled depends on
        // differencing_.
        UpdateControls();
        FocusItem(kSeries);
    }

    // Asks the list and not items_, which still holds the records of removed inputs.
    bool HasInputs() const { return transfers_.count > 0; }

    void UpdateControls() {
        // The regression field is read here only when differencing is on, since without it the
        // check box is disabled whatever the field holds. regressors_ may therefore lag behind the
        // field until Validate reads it.
        if (differencing_ != 0) ReadRegressorField(*this, kRegressors, regressors_);
        EnableItem(kApplyDiffs, differencing_ != 0 && (HasInputs() || regressors_.Rows() > 0));
    }

    int OnItemEvent(int item, int message, int code) override {
        // Typing into the regression form is read when it is complete (a half-typed name
        // would be complained of at every key).
        if (item == kRegressors) return 1;
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            SpinRangeField(item, code, kSpinSeriesRange);
        } else if (message == plat::kMsgNotify && item >= kArCount && item <= kPartLags(3) && (item - kArCount) % 4 == 1) {
            // Within each group of four the spin has remainder 1: item 33 gives 33 - 24 = 9, and 9
            // % 4 = 1, so field 32 is stepped.
            StepIntegerField(item, item - 1, code, 0, LONG_MAX, 0);
        } else if (item >= kDiffNone && item < kDiffNone + 5) {
            differencing_ = item - kDiffNone;
            SetRadioGroup(kDiffNone, 5, differencing_);
        } else if (item >= kConstNone && item < kConstNone + 3) {
            constant_ = item - kConstNone;
            SetRadioGroup(kConstNone, 3, constant_);
        } else if (item == kCls || item == kMaxl) {
            estimation_ = item - kCls;
            SetRadioGroup(kCls, 2, estimation_);
        } else if (item == kClear) {
            // Resets the ARMA fields alone; the series, range, radio choices and other inputs stay
            // as they are.
            for (int part = 0; part < 4; ++part) {
                SetItemText(kPartCount(part), "0");
                SetItemText(kPartLags(part), "");
            }
        } else if (item == kAdd) {
            TransferItem added;
            if (RunBJTransferDialog(added)) {
                // The record goes in first, so that items_.size() is already its one-based number.
                // The list then needs room for one more entry before the indexed write below,
                // which also raises the count.
                items_.push_back(added);
                transfers_.Reserve(transfers_.count + 1, true);
                transfers_.entries[static_cast<std::size_t>(transfers_.count++)] = {items_.size(), 0};
                transferList_.RefreshContents();
            }
        } else if (item == kRemove) {
            // Takes out the list entry but leaves its record in items_, so the other entries keep
            // their numbers. After removing the second of three, the list holds 1 and 3, and the
            // next input added becomes 4.
            if (transfers_.RemoveSelected()) transferList_.ResetContents();
        } else if (item == kRegressorsPick) {
            EditRegressorField(*this, kRegressors, regressors_);
        } else if (item == kGlsOptions) {
            // Sets maximum likelihood, no constant and the differences check together. With
            // regressors present, the first and last of these make OnClose write GLS.
            estimation_ = 1;
            SetRadioGroup(kCls, 2, estimation_);
            constant_ = 0;
            SetRadioGroup(kConstNone, 3, constant_);
            SetCheck(kApplyDiffs, 1);
        }
        UpdateControls();
        return 1;
    }

    int Validate() override {
        if (!RequireSeries(kSeries)) return 0;
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        double value = 0;
        for (int part = 0; part < 4; ++part)
            if (GetRealField(kPartCount(part), &value, 0, kNoBound, 0) < 0) return 0;
        // Specific lags are checked for every part, even where a count is given too, because
        // OnClose prefers them to the count.
        for (int part = 0; part < 4; ++part)
            if (!PickLagsDialogClass::CheckLagField(*this, kPartLags(part), lags_[part])) return 0;
        if (!CheckNewName(kResiduals, 0)) return 0;
        if (!CheckNewNameOfType(kDefine, kTypeEquation, 0)) return 0;
        // The reading OnClose depends on: typing in this field raises no update, and
        // UpdateControls skips it when there is no differencing.
        if (!ReadRegressorField(*this, kRegressors, regressors_)) return 0;
        // Both kinds of input are described on cards after the instruction, and OnClose would
        // write both sets, so the combination is refused here.
        if (HasInputs() && regressors_.Rows() > 0) {
            Alert("You can't use both transfer terms and other regressors");
            FocusItem(kRegressors);
            return 0;
        }
        return 1;
    }

    void OnClose() override {
        // Comes before anything is added to WizardParameters below, so that the parameters of this
        // instruction start afresh.
        NewWizardArrays();
        BoxJenkChoices& kept = bjRemembered;
        kept.differencing = differencing_;
        kept.constant = constant_;
        kept.estimation = estimation_;
        InstructionText options("BOXJENK");
        // The differencing choices: regular and seasonal differences.
        static const int kDifferences[][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}};
        // Only nonzero orders are written: choice 2 gives DIFFS=2, choice 3 gives SDIFFS=1 alone,
        // and choice 4 gives both with 1.
        if (differencing_ > 0 && differencing_ <= 4) {
            if (const int d = kDifferences[differencing_][0]) options.Integer("DIFFS", d);
            if (const int sd = kDifferences[differencing_][1]) options.Integer("SDIFFS", sd);
        }
        // Must equal the number of cards written at the end; both come from transfers_.count.
        if (HasInputs()) options.Integer("INPUTS", static_cast<long long>(transfers_.count));
        const bool regressors = regressors_.Rows() > 0;
        // Without inputs or regressors the check box has nothing to act on, so the remembered
        // setting is left alone.
        if (HasInputs() || regressors) kept.applyDiffs = IsChecked(kApplyDiffs);
        const bool checked = kept.applyDiffs != 0, ml = estimation_ == 1;
        // GLS stands in for MAXL, APPLYDIFFS and REGRESSORS, and needs regressors, maximum
        // likelihood and the check together. The differencing choice is not part of this test.
        if (regressors && ml && checked) {
            options.Switch("GLS");
        } else {
            if (ml) options.Switch("MAXL");
            if (checked && (HasInputs() || regressors) && differencing_ != 0) options.Switch("APPLYDIFFS");
            if (regressors) options.Switch("REGRESSORS");
        }
        // Choice 0, no constant, writes neither switch.
        if (constant_ == 1) options.Switch("CONST");
        if (constant_ == 2) options.Switch("DEMEAN");
        for (int part = 0; part < 4; ++part) {
            std::vector<std::int64_t> lags;
            int position = 0;
            // Listed lags win over the count. Expanded lags 1, 4 and 12 are written as ||1,4,12||,
            // and the remembered count of that part is left unchanged.
            if (ParseLagList(ItemText(kPartLags(part), 255).c_str(), lags, position) && !lags.empty()) {
                std::string list;
                for (const std::int64_t lag : ExpandLags(lags))
                    list += (list.empty() ? "" : ",") + std::to_string(lag);
                options.Value(kPartNames[part], "||" + list + "||");
                continue;
            }
            double count = 0;
            // A field without a usable number counts as 0, which leaves the part out of the
            // instruction but is still remembered.
            if (GetRealField(kPartCount(part), &count, 0, kNoBound, 0) != 0) count = 0;
            kept.counts[part] = static_cast<long>(std::trunc(count));
            if (kept.counts[part] > 0) options.Integer(kPartNames[part], kept.counts[part]);
        }
        std::string define;
        if (GetNameField(kDefine, define, 0) == 0 && !define.empty()) options.Value("DEFINE", define);
        // Parameters go by position: the series first, then the range, and the residuals name
        // last.
        AddSeriesParameter(kSeries, true);
        ReadRangeParameters();
        std::string residuals;
        if (GetNameField(kResiduals, residuals, 0) == 0 && !residuals.empty()) WizardParameters->Add(residuals.c_str());
        // Lives to the end of the function, so the instruction and its cards are composed within
        // one insertion.
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
        if (regressors) {
            StringArray card;
            regressors_.RowTexts(card);
            ComposeInstruction("#", nullptr, &card);
        }
        // A card per input, built from the numbers (not from the list's text).
        for (std::int64_t i = 0; i < transfers_.count; ++i) {
            // Follows the list's order and goes back from the one-based value to the record. An
            // input with s 2, r 1 and b 0 gives a card of the series name, 2, 1 and 0.
            const TransferItem& t = items_[static_cast<std::size_t>(transfers_.entries[static_cast<std::size_t>(i)].value - 1)];
            StringArray card;
            card.Add(WizardSeriesName(t.series).c_str());
            for (const std::int64_t n : {t.s, t.r, t.b}) card.AddFormatted("%lld", static_cast<long long>(n));
            ComposeInstruction("#", nullptr, &card);
        }
    }

private:
    // Working copies of the radio choices while the dialog is open; OnInit overwrites these
    // starting values.
    int differencing_ = 0, constant_ = 1, estimation_ = 0;
    // Only grows while the dialog is open, because the list entries identify records by position.
    std::vector<TransferItem> items_;
    EList transfers_;
    TransferSelectList transferList_;
    RegressItemList regressors_;
    std::vector<std::int64_t> lags_[4];
};

}  // namespace

void RunBoxJenkDialog() {
    BoxJenkDialogClass dialog;
    dialog.RunModal();
}
