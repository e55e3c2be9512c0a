/*
 * Carries a series between a data list and the series editor. LoadEntry gives the editor its name,
 * calendar and length, LoadValues copies the numbers in, and Save packs the edited range into a
 * DataEntry that goes back through AddEntryFrom. The entry number links the two sides: -1 stands
 * for a series the list does not hold yet, and Save replaces it with the number the list returns.
 */
#include "windows/dataedit.h"

#include <cstdio>

#include "core/calendar.h"
#include "core/uicallbacks.h"
#include "platform/gui/dialogwindow.h"
#include "framework/dialog.h"
#include "windows/datedialog.h"

namespace {

class RenameDialogClass : public EDialog {
public:
    RenameDialogClass(const DataList& list, DataEntry& record)
        : EDialog(RenameTable()), list_(list), record_(record) {}

    void OnInit() override {
        SetItemText(4, record_.name);
        if (record_.commentCount >= 1) SetItemText(6, record_.comment1);
        if (record_.commentCount >= 2) SetItemText(8, record_.comment2);
        FocusItem(4);
    }
    int Validate() override {
        std::string name;
        if (GetNameField(4, name, 1) != 0) return 0;
        const std::string problem = list_.CheckRename(name, record_.number);
        if (!problem.empty()) {
            UICallbacks().Alert(problem.c_str());
            if (window) window->SelectAllText(ItemToControlId(4));
            FocusItem(4);
            return 0;
        }
        record_.name = name;
        record_.comment1 = ItemText(6, 80);
        record_.comment2 = ItemText(8, 80);
        // A filled second line counts as 2 even when the first is empty, so OnInit shows both
        // lines again in their places.
        record_.commentCount = !record_.comment2.empty() ? 2 : !record_.comment1.empty() ? 1 : 0;
        return 1;
    }

private:
    const DataList& list_;
    DataEntry& record_;
};

int& NewEditCounter() {
    static int counter = 0;
    return counter;
}

}  // namespace

int RunRenameDialog(const DataList& list, DataEntry& record) {
    RenameDialogClass dialog(list, record);
    return dialog.RunModal();
}

DataEditDocument::DataEditDocument(DataList& list, EDocument* listDocument)
    : TSEditDocument(listDocument), list_(list) {}

bool DataEditDocument::AskNewSeriesDates(CalendarInfo& calendar) {
    return RunNewSeriesDateDialog("New Series", &calendar, 0) == 1;
}

bool DataEditDocument::LoadEntry(std::int64_t n) {
    entryNumber = n;
    if (n == -1) {
        char name[32];
        // The counter moves on even when the dates are then cancelled, and after NewEdit99 the
        // names start again at NewEdit00.
        std::snprintf(name, sizeof name, "NewEdit%02d", NewEditCounter()++ % 100);
        CalendarInfo c = calendar;
        if (!AskNewSeriesDates(c)) return false;
        return SetSeriesInfo(name, c, 0) != 0;
    }
    if (n < 1 || n > static_cast<std::int64_t>(list_.Entries().size())) return false;
    const DataEntry& e = list_.Entry(n);
    return SetSeriesInfo(e.name.c_str(), e.calendar, e.count) != 0;
}

void DataEditDocument::LoadValues() {
    if (entryNumber < 1) return;
    const std::vector<double> values = list_.EntryValues(entryNumber);
    // Bounded by both lengths, so values beyond the shorter of the two are left out and the rest
    // of the editor's values stay as they were.
    for (std::size_t k = 0; k < values.size() && k < values_.size(); ++k) values_[k] = values[k];
}

int DataEditDocument::Save() {
    if (!CommitEditor()) return 0;
    DataEntry record;
    if (entryNumber == -1) {
        // Entries count from 1, so 0 marks a record that belongs to none while its name is being
        // asked.
        record.number = 0;
        if (!AskRecord(record)) return 0;
    } else {
        record = list_.Entry(entryNumber);
    }
    // The range may have moved in editing, so the start date is taken from its first observation.
    // Both ends are included: first 0 and last 11 give 12 values.
    record.calendar = CalendarStartingAt(first + 1, calendar);
    record.count = last - first + 1;
    record.pending = values_;
    record.hasPending = true;
    list_.BeginAction("Series Edit");
    const std::int64_t number = list_.AddEntryFrom(record);
    list_.EndAction();
    list_.changed = true;
    // A new series is the list's entry from now on: the next Save replaces it.
    entryNumber = number;
    seriesName = record.name;
    UpdateTitle();
    return 1;
}
