// The series editor over an entry of a data list: it reads the entry's values through the
// list, and Save hands the edited series back to the list as a pending change (one undo
// action "Series Edit" of the list each time). The rename dialog names a new series of a
// list and renames entries. GUI thread.
#pragma once
#include <cstdint>
#include <string>

#include "windows/datalist.h"
#include "windows/tsedit.h"

// "Rename" over a record of the list: the name (required, 16 characters, upper-cased, not
// held by another entry: "Series Already Exists") and two comment lines. 1 for OK with the
// record filled, 0 for Cancel.
int RunRenameDialog(const DataList& list, DataEntry& record);

class DataEditDocument : public TSEditDocument {
public:
    explicit DataEditDocument(DataList& list, EDocument* listDocument = nullptr);

    // Prepares the editor on entry n, or (n = -1) on a new series named NewEdit00,
    // NewEdit01, ... whose dates the "New Series Date" dialog asks. Whether to open.
    bool LoadEntry(std::int64_t n);
    void LoadValues() override;
    // Hands the series to the list (a new one named by the rename dialog first): 1 when
    // handed over, 0 when the name was not given.
    int Save() override;

    // The questions, open to tests.
    virtual bool AskNewSeriesDates(CalendarInfo& calendar);
    virtual bool AskRecord(DataEntry& record) { return RunRenameDialog(list_, record) == 1; }

    std::int64_t entryNumber = -1;

private:
    DataList& list_;
};
