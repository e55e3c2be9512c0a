// EDIT's windows: the "Edit Series" dialog that picks a series of the data file being
// edited (DEDIT), and the series editor bound to that file. The editor shows the series'
// values; Save hands the edited values and dates back to the file's series (kept in memory
// until SAVE). A series the editor created and never saved does not reach the file.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "formats/dedit.h"
#include "windows/tsedit.h"

class DeditEditDocument : public TSEditDocument {
public:
    explicit DeditEditDocument(DeditEditRequest request);
    ~DeditEditDocument() override;

    // Sets up the editor; a new series asks its dates first (false: refused, no editor).
    bool Prepare();
    void LoadValues() override;
    std::string TitleName() override { return request_.fileName; }
    // Hands the series to the file on the interpreter's side; 1 when taken.
    int Save() override;
    void OnMessage(int message, std::int64_t argument) override;

    // The question for a new series' dates, open to tests.
    virtual bool AskNewSeriesDates(CalendarInfo& calendar);

    // Set when the editor has gone (a modal EDIT waits for it).
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);

private:
    DeditEditRequest request_;
};

// "Edit Series": the file's series listed, a name typed or picked; false for Cancel.
bool RunEditSeriesDialog(const std::vector<std::string>& names, std::string& name);
// Installs EDIT's hooks (the windowed program's start).
void InstallDeditEditorHooks();
