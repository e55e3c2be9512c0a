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

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;
constexpr auto& Item = NumberedDialogItem;

// One transfer-function input: the series, the numerator lags s, the denominator lags r
// and the delay b.
struct TransferItem {
    SERIES* series = nullptr;
    std::int64_t s = 0, r = 0, b = 0;
};

// ---- Transfer/Intervention Item ----

enum { kTransferSeries = 4, kNumerator = 6, kDenominator = 9, kDelay = 12 };

const plat::DialogTemplate& TransferTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Transfer/Intervention Item", 200, 120,
        {Item(kItemDefaultButton, kClassButton, 140, 10, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 140, 30, 50, 14, 2, "Cancel"),
         Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 3, "Series"),
         Item(kDropList, kClassComboBox, 10, 18, 120, 100, kTransferSeries, ""),
         Item(kItemStatic, kClassStatic, 10, 42, 80, 8, 5, "Numerator Lags (s)"),
         Item(kItemEdit, kClassEdit, 90, 40, 30, 12, kNumerator, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 121, 40, 9, 12, ItemControlId(kNumerator + 1)),
         Item(kItemStatic, kClassStatic, 10, 62, 80, 8, 8, "Denominator Lags (r)"),
         Item(kItemEdit, kClassEdit, 90, 60, 30, 12, kDenominator, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 121, 60, 9, 12, ItemControlId(kDenominator + 1)),
         Item(kItemStatic, kClassStatic, 10, 82, 80, 8, 11, "Delay (b)"),
         Item(kItemEdit, kClassEdit, 90, 80, 30, 12, kDelay, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 121, 80, 9, 12, ItemControlId(kDelay + 1))});
    return t;
}

class BJTransferDialogClass : public WizardDialogClass {
public:
    explicit BJTransferDialogClass(TransferItem& item) : WizardDialogClass(13, nullptr, &TransferTemplate()), item_(item) {}

    void OnInit() override {
        seriesItem = kTransferSeries;
        FillSeriesNames(kTransferSeries);
        for (const int i : {kNumerator, kDenominator, kDelay}) SetItemText(i, "0");
        FocusItem(kTransferSeries);
    }
    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kNumerator + 1 || item == kDenominator + 1 || item == kDelay + 1))
            StepIntegerField(item, item - 1, code, 0, LONG_MAX, 0);
        return 1;
    }
    int Validate() override {
        if (!RequireSeries(kTransferSeries)) return 0;
        double value = 0;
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
    std::int64_t Count(int item) {
        double value = 0;
        return GetRealField(item, &value, 0, kNoBound, 0) == 0 ? static_cast<std::int64_t>(std::trunc(value)) : 0;
    }
    TransferItem& item_;
};

int RunBJTransferDialog(TransferItem& item) {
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
constexpr int kPartLags(int part) { return kArCount + 3 + 4 * part; }
const char* const kPartNames[] = {"AR", "MA", "SAR", "SMA"};

struct BoxJenkChoices {
    int differencing = 0, constant = 1, estimation = 0, applyDiffs = 1;
    long counts[4] = {0, 0, 0, 0};
};

const plat::DialogTemplate& BoxJenkTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    std::vector<plat::DialogItemTemplate> items = {
        Item(kItemDefaultButton, kClassButton, 270, 262, 50, 14, 1, "OK"),
        Item(kItemButton, kClassButton, 330, 262, 50, 14, 2, "Cancel"),
        Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 3, "Series"),
        Item(kDropList, kClassComboBox, 10, 18, 120, 100, kSeries, ""),
        Item(kItemStatic, kClassStatic, 10, 36, 145, 8, 5, "Sample Start and End"),
        Item(kItemStatic, kClassStatic, 10, 45, 145, 8, 6, "(Leave Blank for Full Range)"),
        Item(kItemEdit, kClassEdit, 10, 56, 60, 12, kStart, ""),
        DialogClassItem(kUpDown, "msctls_updown32", 71, 56, 9, 12, ItemControlId(kStartSpin)),
        Item(kItemEdit, kClassEdit, 85, 56, 60, 12, kEnd, ""),
        DialogClassItem(kUpDown, "msctls_updown32", 146, 56, 9, 12, ItemControlId(kEndSpin)),
        Item(kItemGroupBox, kClassButton, 10, 74, 145, 128, 11, "Differencing"),
        Item(kItemRadio, kClassButton, 16, 86, 130, 10, 12, "None"),
        Item(kItemRadio, kClassButton, 16, 98, 130, 10, 13, "One Regular (1-L)"),
        Item(kItemRadio, kClassButton, 16, 110, 130, 10, 14, "Two Regular (1-L)^2"),
        Item(kItemRadio, kClassButton, 16, 122, 130, 10, 15, "One Seasonal(1-L^s)"),
        Item(kItemRadio, kClassButton, 16, 134, 130, 10, 16, "One Regular,One Seasonal"),
        Item(kItemRadio, kClassButton, 16, 154, 130, 10, 17, "No Constant/Zero Mean"),
        Item(kItemRadio, kClassButton, 16, 166, 130, 10, 18, "Estimated Constant"),
        Item(kItemRadio, kClassButton, 16, 178, 130, 10, 19, "Remove Mean"),
        Item(kItemGroupBox, kClassButton, 10, 206, 145, 44, 20, "Estimation Options"),
        Item(kItemRadio, kClassButton, 16, 218, 130, 10, kCls, "Conditional Least Squares"),
        Item(kItemRadio, kClassButton, 16, 230, 130, 10, kMaxl, "Maximum Likelihood"),
        Item(kItemGroupBox, kClassButton, 165, 8, 215, 100, 23, "ARMA Components")};
    static const char* const kPartLabels[] = {"Autoregressive", "Moving Average", "Seasonal Autoregressive",
                                              "Seasonal Moving Average"};
    for (int part = 0; part < 4; ++part) {
        const int y = 22 + 16 * part;
        items.push_back(Item(kItemEdit, kClassEdit, 171, y, 24, 12, kPartCount(part), ""));
        items.push_back(DialogClassItem(kUpDown, "msctls_updown32", 196, y, 9, 12, ItemControlId(kPartCount(part) + 1)));
        items.push_back(Item(kItemStatic, kClassStatic, 210, y + 2, 90, 8, kPartCount(part) + 2, kPartLabels[part]));
        items.push_back(Item(kItemEdit, kClassEdit, 300, y, 74, 12, kPartLags(part), ""));
    }
    const std::vector<plat::DialogItemTemplate> rest = {
        Item(kItemStatic, kClassStatic, 171, 86, 200, 8, 40, "Left Box for Consecutive Lags (1 to number)"),
        Item(kItemStatic, kClassStatic, 171, 95, 200, 8, 41, "Right Box for Specific Lags (separate by blanks)"),
        Item(kItemButton, kClassButton, 10, 262, 60, 14, kClear, "Clear Settings"),
        Item(kItemStatic, kClassStatic, 165, 114, 80, 8, 43, "Residuals To"),
        Item(kItemCombo, kClassComboBox, 165, 124, 100, 100, kResiduals, ""),
        Item(kItemStatic, kClassStatic, 275, 114, 80, 8, 45, "Define Equation"),
        Item(kItemEdit, kClassEdit, 275, 124, 100, 12, kDefine, ""),
        Item(kItemGroupBox, kClassButton, 165, 142, 215, 114, 47, "Other Inputs"),
        Item(kItemStatic, kClassStatic, 171, 152, 120, 8, 48, "Transfer/Intervention Form"),
        DialogClassItem(kItemList, plat::kClassDialogList, 171, 162, 120, 40, ItemControlId(kTransfers)),
        Item(kItemButton, kClassButton, 300, 164, 72, 14, kAdd, "<< Add <<"),
        Item(kItemButton, kClassButton, 300, 184, 72, 14, kRemove, ">> Remove >>"),
        Item(kItemStatic, kClassStatic, 171, 206, 120, 8, 52, "Regression Form"),
        Item(kItemEdit, kClassEdit, 171, 216, 180, 14, kRegressors, ""),
        Item(kItemButton, kClassButton, 356, 216, 16, 14, kRegressorsPick, "..."),
        Item(kItemButton, kClassButton, 171, 236, 60, 14, kGlsOptions, "GLS Options"),
        Item(kItemCheckBox, kClassButton, 240, 238, 130, 10, kApplyDiffs, "Apply Differences to These")};
    items.insert(items.end(), rest.begin(), rest.end());
    static const plat::DialogTemplate t = DialogTemplateOf("Box-Jenkins", 390, 284, items);
    return t;
}

// The transfer inputs in the list: entry values are the input's place in the record
// vector plus one. Under a header, a wide column of names and three narrow ones of
// numbers.
class TransferSelectList : public DialogSelectList {
public:
    TransferSelectList(EList* list, const std::vector<TransferItem>& items)
        : DialogSelectList(kListSelection | kListEscapeToOwner, list), items_(items) {
        AddStop('m', 8, 0);
        for (int i = 0; i < 3; ++i) AddStop('0', 3, 1);
    }
    int HeaderHeight(const ZoneRect&, std::int64_t) override { return lineHeight; }
    void GetHeaderText(std::string& text) override { text = "Series\ts\tr\tb"; }
    std::string FormatItem(std::uint64_t value) override {
        if (value < 1 || value > items_.size()) return "";
        const TransferItem& t = items_[value - 1];
        char line[96];
        std::snprintf(line, sizeof line, "%.16s\t%lld\t%lld\t%lld", WizardSeriesName(t.series).c_str(),
                      static_cast<long long>(t.s), static_cast<long long>(t.r), static_cast<long long>(t.b));
        return line;
    }

private:
    const std::vector<TransferItem>& items_;
};

class BoxJenkDialogClass : public WizardDialogClass {
    BoxJenkChoices& bjRemembered = RememberedChoices<BoxJenkChoices>();  // as the last OK left them
public:
    BoxJenkDialogClass() : WizardDialogClass(56, nullptr, &BoxJenkTemplate()), transferList_(&transfers_, items_) {}

    void OnInit() override {
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = kSeries;
        for (const int group : {11, 20, 23, 47}) SubclassItem(group);
        AttachSelectList(kTransfers, &transferList_);
        transferList_.ResetContents();
        differencing_ = bjRemembered.differencing;
        constant_ = bjRemembered.constant;
        estimation_ = bjRemembered.estimation;
        SetRadioGroup(kDiffNone, 5, differencing_);
        SetRadioGroup(kConstNone, 3, constant_);
        SetRadioGroup(kCls, 2, estimation_);
        SetCheck(kApplyDiffs, bjRemembered.applyDiffs);
        for (int part = 0; part < 4; ++part) SetItemTextf(kPartCount(part), "%ld", bjRemembered.counts[part]);
        FillSeriesList(kSeries);
        FillSeriesNames(kResiduals);
        UpdateControls();
        FocusItem(kSeries);
    }

    bool HasInputs() const { return transfers_.count > 0; }

    void UpdateControls() {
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
            for (int part = 0; part < 4; ++part) {
                SetItemText(kPartCount(part), "0");
                SetItemText(kPartLags(part), "");
            }
        } else if (item == kAdd) {
            TransferItem added;
            if (RunBJTransferDialog(added)) {
                items_.push_back(added);
                transfers_.Reserve(transfers_.count + 1, true);
                transfers_.entries[static_cast<std::size_t>(transfers_.count++)] = {items_.size(), 0};
                transferList_.RefreshContents();
            }
        } else if (item == kRemove) {
            if (transfers_.RemoveSelected()) transferList_.ResetContents();
        } else if (item == kRegressorsPick) {
            EditRegressorField(*this, kRegressors, regressors_);
        } else if (item == kGlsOptions) {
            estimation_ = 1;
            SetRadioGroup(kCls, 2, estimation_);
            constant_ = 0;
            SetRadioGroup(kConstNone, 3, constant_);
            SetCheck(kApplyDiffs, 1);
        } else if (item == kApplyDiffs) {
            ToggleCheck(kApplyDiffs);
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
        for (int part = 0; part < 4; ++part)
            if (!PickLagsDialogClass::CheckLagField(*this, kPartLags(part), lags_[part])) return 0;
        if (!CheckNewName(kResiduals, 0)) return 0;
        if (!CheckNewNameOfType(kDefine, kTypeEquation, 0)) return 0;
        if (!ReadRegressorField(*this, kRegressors, regressors_)) return 0;
        if (HasInputs() && regressors_.Rows() > 0) {
            Alert("You can't use both transfer terms and other regressors");
            FocusItem(kRegressors);
            return 0;
        }
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        BoxJenkChoices& kept = bjRemembered;
        kept.differencing = differencing_;
        kept.constant = constant_;
        kept.estimation = estimation_;
        InstructionText options("BOXJENK");
        // The differencing choices: regular and seasonal differences.
        static const int kDifferences[][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}};
        if (differencing_ > 0 && differencing_ <= 4) {
            if (const int d = kDifferences[differencing_][0]) options.Integer("DIFFS", d);
            if (const int sd = kDifferences[differencing_][1]) options.Integer("SDIFFS", sd);
        }
        if (HasInputs()) options.Integer("INPUTS", static_cast<long long>(transfers_.count));
        const bool regressors = regressors_.Rows() > 0;
        if (HasInputs() || regressors) kept.applyDiffs = IsChecked(kApplyDiffs);
        const bool checked = kept.applyDiffs != 0, ml = estimation_ == 1;
        if (regressors && ml && checked) {
            options.Switch("GLS");
        } else {
            if (ml) options.Switch("MAXL");
            if (checked && (HasInputs() || regressors) && differencing_ != 0) options.Switch("APPLYDIFFS");
            if (regressors) options.Switch("REGRESSORS");
        }
        if (constant_ == 1) options.Switch("CONST");
        if (constant_ == 2) options.Switch("DEMEAN");
        for (int part = 0; part < 4; ++part) {
            std::vector<std::int64_t> lags;
            int position = 0;
            if (ParseLagList(ItemText(kPartLags(part), 255).c_str(), lags, position) && !lags.empty()) {
                std::string list;
                for (const std::int64_t lag : ExpandLags(lags))
                    list += (list.empty() ? "" : ",") + std::to_string(lag);
                options.Value(kPartNames[part], "||" + list + "||");
                continue;
            }
            double count = 0;
            if (GetRealField(kPartCount(part), &count, 0, kNoBound, 0) != 0) count = 0;
            kept.counts[part] = static_cast<long>(std::trunc(count));
            if (kept.counts[part] > 0) options.Integer(kPartNames[part], kept.counts[part]);
        }
        std::string define;
        if (GetNameField(kDefine, define, 0) == 0 && !define.empty()) options.Value("DEFINE", define);
        AddSeriesParameter(kSeries, true);
        ReadRangeParameters();
        std::string residuals;
        if (GetNameField(kResiduals, residuals, 0) == 0 && !residuals.empty()) WizardParameters->Add(residuals.c_str());
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
        if (regressors) {
            StringArray card;
            regressors_.RowTexts(card);
            ComposeInstruction("#", nullptr, &card);
        }
        // A card per input, built from the numbers (not from the list's text).
        for (std::int64_t i = 0; i < transfers_.count; ++i) {
            const TransferItem& t = items_[static_cast<std::size_t>(transfers_.entries[static_cast<std::size_t>(i)].value - 1)];
            StringArray card;
            card.Add(WizardSeriesName(t.series).c_str());
            for (const std::int64_t n : {t.s, t.r, t.b}) card.AddFormatted("%lld", static_cast<long long>(n));
            ComposeInstruction("#", nullptr, &card);
        }
    }

private:
    int differencing_ = 0, constant_ = 1, estimation_ = 0;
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
