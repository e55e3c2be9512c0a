// The export dialog of the data lists ("Export Organization"): how a table writer lays the
// exported series out.
#include "formats/writer.h"
#include "framework/dialog.h"
#include "platform/gui/dialogwindow.h"
#include "windows/datalist.h"

namespace {

constexpr int kDown = 5, kAcross = 6, kDates = 7;

constexpr auto& Item = NumberedDialogItem;

const plat::DialogTemplate& ExportTemplate() {
    using plat::kClassButton;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Export Organization", 180, 100,
        {Item(kItemDefaultButton, kClassButton, 30, 80, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 100, 80, 50, 14, 2, "Cancel"),
         Item(kItemStatic, kClassStatic, 8, 6, 160, 8, 3, "Spreadsheet Export"),
         Item(kItemStatic, kClassStatic, 8, 20, 160, 8, 4, "Do You Want Data to Run"),
         Item(kItemRadio, kClassButton, 16, 32, 100, 10, kDown, "&Down Page?"),
         Item(kItemRadio, kClassButton, 16, 44, 100, 10, kAcross, "&Across Page?"),
         Item(kItemCheckBox, kClassButton, 8, 60, 160, 10, kDates, "Label Observations with Dates?")});
    return t;
}

class ExportDialogClass : public EDialog {
public:
    explicit ExportDialogClass(CopyTableOptions& options) : EDialog(7, nullptr, &ExportTemplate()), options_(options) {}

    void OnInit() override {
        const CopyTableOptions& last = RememberedExportLayout();
        organization_ = last.organization;
        dates_ = last.dates;
        SetRadioGroup(kDown, 2, organization_);
        SetCheck(kDates, dates_);
    }
    int OnItemEvent(int item, int message, int) override {
        if (message != plat::kMsgCommand) return 1;
        if (item == kDown || item == kAcross) {
            organization_ = item - kDown;
            SetRadioGroup(kDown, 2, organization_);
        } else if (item == kDates) {
            dates_ = !dates_;
            SetCheck(kDates, dates_);
        }
        return 1;
    }
    int Validate() override {
        options_.organization = organization_;
        options_.dates = dates_;
        RememberedExportLayout() = options_;
        return 1;
    }

private:
    CopyTableOptions& options_;
    int organization_ = 0;
    int dates_ = 1;
};

}  // namespace

CopyTableOptions& RememberedExportLayout() {
    static CopyTableOptions last = [] {
        CopyTableOptions o;
        o.organization = 0;
        o.dates = 1;
        return o;
    }();
    return last;
}

int RunExportDialog(CopyTableOptions& options) {
    ExportDialogClass dialog(options);
    return dialog.RunModal();
}
