// The export dialog of the data lists ("Export Organization"): how a table writer lays the
// exported series out.
#include "formats/writer.h"
#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "platform/gui/dialogwindow.h"
#include "windows/datalist.h"

namespace {

// The two radio items have neighbouring numbers, down first, because the organization is computed
// as the item less kDown: 5 gives 0 and 6 gives 1.
constexpr int kDown = 5, kAcross = 6, kDates = 7;

const dlg::DialogTable& ExportTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Export Organization",
        {{3, Kind::Label, "Spreadsheet Export", "heading"},
         {4, Kind::Label, "Do You Want Data to Run", "runLabel"},
         {kDown, Kind::Radio, "&Down Page?", "down", dlg::Place::Indent},
         {kAcross, Kind::Radio, "&Across Page?", "across", dlg::Place::Indent},
         {kDates, Kind::Check, "Label Observations with Dates?", "dates"}});
    return t;
}

class ExportDialogClass : public EDialog {
public:
    explicit ExportDialogClass(CopyTableOptions& options) : EDialog(ExportTable()), options_(options) {}

    // Starts from the remembered layout, not from the options passed in, which are written only in
    // Validate.
    void OnInit() override {
        const CopyTableOptions& last = RememberedExportLayout();
        organization_ = last.organization;
        SetRadioGroup(kDown, 2, organization_);
        SetCheck(kDates, last.dates);
    }
    int OnItemEvent(int item, int message, int) override {
        if (message != plat::kMsgCommand) return 1;
        if (item == kDown || item == kAcross) {
            organization_ = item - kDown;
            SetRadioGroup(kDown, 2, organization_);
        }
        return 1;
    }
    // Until here the choice lives in organization_ and the check box alone, so the caller's
    // options stay untouched. The whole struct is then remembered for the next export, not just
    // the two fields set here.
    int Validate() override {
        options_.organization = organization_;
        options_.dates = IsChecked(kDates) != 0;
        RememberedExportLayout() = options_;
        return 1;
    }

private:
    CopyTableOptions& options_;
    int organization_ = 0;
};

}  // namespace

// One copy for the run of the program, made on the first call with organization 0 (down) and dates
// on. It is returned by reference so that Validate can assign to it.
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
