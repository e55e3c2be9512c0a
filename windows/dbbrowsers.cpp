#include "windows/dbbrowsers.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <mutex>

#include "app/interpreter.h"
#include "app/preferences.h"
#include "core/files.h"
#include "core/missing.h"
#include "core/units.h"
#include "formats/fame.h"
#include "formats/haver.h"
#include "formats/reader.h"
#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "framework/filedialogs.h"
#include "platform/gui/dialogtemplate.h"

namespace {

// Reader work for a window, on the interpreter thread (where the engine's units, error
// mode and messages belong), waited for; its numbered errors are told in an alert.
bool ReaderWork(const std::function<void()>& work) {
    bool ok = false;
    RunOnInterpreterAndWait([&] { ok = RunReportingByAlert([&] { work(); }); });
    return ok;
}

DataEntry EntryOf(const SeriesReadHeader& header) {
    DataEntry e;
    e.name = header.name;
    e.commentCount = 1;
    std::string comment(header.commentCount > 0 ? header.comments[0] : "");
    while (!comment.empty() && comment.back() == ' ') comment.pop_back();
    e.comment1 = comment;
    e.calendar = header.calendar;
    e.count = header.valueCount;
    return e;
}

// What the FAME source dialog remembers for the run: the choice of its last OK, the
// password given, and the current database name (where Browse starts).
struct FameMemory {
    int choice = 0;
    std::string password;
    std::string current;
};
FameMemory& TheFameMemory() {
    static FameMemory memory;
    return memory;
}

// "service|host|user|password" split after the third bar: the server without the password,
// and the password (empty when none is written there).
std::pair<std::string, std::string> SplitServerPassword(const std::string& server) {
    std::size_t at = 0;
    for (int bars = 0; bars < 3; ++bars) {
        at = server.find('|', at);
        if (at == std::string::npos) return {server, ""};
        ++at;
    }
    return {server.substr(0, at - 1), server.substr(at)};
}

}  // namespace

// ---- the browsers ----

DatabaseBrowser::DatabaseBrowser(std::unique_ptr<ESeriesRead> reader) : reader_(std::move(reader)) {
    SetReadOnly(1);
}

DatabaseBrowser::~DatabaseBrowser() {
    // A window deleted without being closed (at the end of the program) closes here.
    CloseDatabase();
}

void DatabaseBrowser::OnClose() {
    CloseDatabase();
    VoskDataFileDocument::OnClose();
}

void DatabaseBrowser::CloseDatabase() {
    if (opened_) ReaderWork([&] { reader_->CloseFile(); });
    opened_ = false;
}

bool DatabaseBrowser::ListSeries() {
    std::vector<SeriesReadHeader> headers;
    bool listed = false;
    RunOnInterpreterAndWait([&] { listed = ListDatabaseSeries(*reader_, headers); });
    if (!listed) return false;
    std::vector<DataEntry> entries;
    entries.reserve(headers.size());
    for (const SeriesReadHeader& h : headers) entries.push_back(EntryOf(h));
    SetEntries(std::move(entries), kEntryNew);
    return true;
}

std::vector<double> DatabaseBrowser::ReadSourceValues(const DataEntry& entry, std::int64_t n) {
    if (entry.sourceRecord != 0) return VoskDataFileDocument::ReadSourceValues(entry, n);
    std::vector<double> values;
    if (opened_ && n > 0) {
        const std::string name = entry.name;
        ReaderWork([&] { reader_->ReadSeriesByName(name.c_str(), values); });
    }
    for (double& x : values) x = ListedValue(x);
    values.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), MissingValue);
    return values;
}

void DatabaseBrowser::OpenAndList(const std::function<int()>& open) {
    int opened = 0;
    RunOnInterpreterAndWait([&] { opened = open(); });
    if (!opened) return;
    opened_ = true;
    if (!ListSeries()) CloseDatabase();
}

DLXSeriesBrowser::DLXSeriesBrowser() : DatabaseBrowser(std::make_unique<DataDLX>()) {
    OpenAndList([this] { return static_cast<DataDLX&>(Reader()).OpenDatabase(); });
}

double DLXSeriesBrowser::ListedValue(double value) const {
    return value == 1e9 ? MissingValue : value;
}

FAMESeriesBrowser::FAMESeriesBrowser(const std::string& database, const std::string& server)
    : DatabaseBrowser(std::make_unique<DataFAME>()) {
    OpenAndList([&] {
        unit_ = new UNIT("FAME DB");
        unit_->SetFileName(database.c_str());
        Reader().SetUnit(unit_);
        return static_cast<DataFAME&>(Reader()).OpenDatabase(server.empty() ? nullptr : server.c_str());
    });
}

FAMESeriesBrowser::~FAMESeriesBrowser() {
    CloseDatabase();
    FreeUnit();
}

void FAMESeriesBrowser::OnClose() {
    DatabaseBrowser::OnClose();
    FreeUnit();
}

void FAMESeriesBrowser::FreeUnit() {
    // After the reader's close.
    if (!unit_) return;
    UNIT* unit = unit_;
    unit_ = nullptr;
    RunOnInterpreterAndWait([&] {
        Reader().SetUnit(nullptr);
        delete unit;
    });
}

namespace {

// A browser made: titled and active, or gone when its database did not open.
template <class Browser>
Browser* ShowBrowser(Browser* browser, const char* title) {
    if (!browser->Opened()) {
        browser->Destroy();
        return nullptr;
    }
    browser->SetTitle(title);
    browser->BringToFront();
    return browser;
}

}  // namespace

DLXSeriesBrowser* OpenDlxBrowser() {
    return ShowBrowser(new DLXSeriesBrowser, "DLX - Main Categories");
}

// ---- the FAME source ----

FameSource RememberedFameSource() {
    FameSource s;
    const FameMemory& memory = TheFameMemory();
    s.choice = memory.choice;
    s.password = memory.password;
    {
        std::lock_guard lock(PreferencesMutex());
        const Preferences& p = ThePreferences();
        s.local = p.fameDbLocal;
        s.server = p.fameServer;
        s.database = p.fameDbServer;
    }
    // A password written into the server setting is not shown with it.
    auto [server, password] = SplitServerPassword(s.server);
    if (!password.empty()) {
        s.server = server;
        if (s.password.empty()) s.password = password;
    }
    return s;
}

void RememberFameSource(FameSource source) {
    auto [server, password] = SplitServerPassword(source.server);
    if (!password.empty() || source.server != server) {
        source.server = server;
        if (!password.empty()) source.password = password;
    }
    FameMemory& memory = TheFameMemory();
    memory.choice = source.choice == 1 ? 1 : 0;
    memory.password = source.password;
    memory.current = memory.choice == 1 ? source.database : source.local;
    std::lock_guard lock(PreferencesMutex());
    Preferences& p = ThePreferences();
    p.fameDbLocal = source.local;
    p.fameServer = source.server;
    p.fameDbServer = source.database;
}

std::string FameServerText(const FameSource& source) {
    if (source.password.empty()) return source.server;
    std::string text = source.server;
    const auto bars = std::count(text.begin(), text.end(), '|');
    for (auto k = bars; k < 3; ++k) text += '|';
    return text + source.password;
}

namespace {

enum FameSetupItem {
    kLocalFile = 3, kServerFile = 4, kBrowse = 5, kLocalPath = 6, kDatabase = 7, kServer = 9, kPassword = 11
};

// The dialog "FameDocDialog": a local file (Browse fills its path) or a server's database
// (the server's password not shown); the fields of the choice not taken are greyed.
const dlg::DialogTable& FameSetupTable() {
    using dlg::Kind;
    using dlg::Place;
    const dlg::Rule local = dlg::EnableWhen(kLocalFile, {1});
    const dlg::Rule server = dlg::EnableWhen(kServerFile, {1});
    static const dlg::DialogTable t(
        "Fame Browser Source",
        {{kLocalFile, Kind::Radio, "Local File", "localFile"},
         {kBrowse, Kind::Button, "Browse", "browse", Place::Beside, local},
         {kLocalPath, Kind::Label, "", "localPath", Place::Indent, dlg::Width(224), local},
         {kServerFile, Kind::Radio, "Server File", "serverFile"},
         {kDatabase, Kind::Edit, "", "database", Place::Indent, dlg::Width(100), server},
         {kServer, Kind::Edit, "on", "server", Place::Beside, Place::LabelBeside, dlg::Width(106), server},
         {kPassword, Kind::SecretEdit, "Password", "password", Place::Indent, Place::LabelBeside, dlg::Width(100),
          server}});
    return t;
}

class FameSetupDialogClass final : public EDialog {
public:
    FameSetupDialogClass() : EDialog(FameSetupTable()) {}
    void OnInit() override {
        source_ = RememberedFameSource();
        SetRadioGroup(kLocalFile, 2, source_.choice);
        SetItemText(kLocalPath, source_.local);
        SetItemText(kServer, source_.server);
        SetItemText(kDatabase, source_.database);
        SetItemText(kPassword, source_.password);
    }
    int OnItemEvent(int item, int, int) override {
        if (item == kLocalFile || item == kServerFile) {
            source_.choice = item - kLocalFile;
            SetRadioGroup(kLocalFile, 2, source_.choice);
        } else if (item == kBrowse) {
            Browse();
        }
        return 1;
    }
    void OnClose() override {
        if (source_.choice == 0) {
            source_.local = ItemText(kLocalPath, 255);
        } else {
            source_.server = ItemText(kServer);
            source_.database = ItemText(kDatabase);
            source_.password = ItemText(kPassword);
        }
        RememberFameSource(source_);
    }

private:
    // The chosen file's path goes into the local path; the file is not kept open.
    void Browse() {
        static constexpr int kFame[] = {103, 0};
        std::FILE* file = nullptr;
        const std::string from = TheFameMemory().current;
        const int opened = GetFileName(file, from.empty() ? nullptr : from.c_str(), "FAME Database", kFame, 0, kFileBinary);
        if (file) CloseFile(file);
        if (opened >= 1) SetItemText(kLocalPath, ChosenFilePath);
    }
    FameSource source_;
};

}  // namespace

int RunFameSetupDialog() {
    FameSetupDialogClass dialog;
    return dialog.RunModal() == 1 ? 1 : 0;
}

FAMESeriesBrowser* OpenFameBrowser() {
    if (RunFameSetupDialog() != 1) return nullptr;
    const FameSource source = RememberedFameSource();
    const std::string database = source.choice == 1 ? source.database : source.local;
    TheFameMemory().current = database;
    // The reader tells its errors in alerts, with the error mode and printer put back.
    return ShowBrowser(new FAMESeriesBrowser(database, source.choice == 1 ? FameServerText(source) : std::string()),
                       "FAME - Main Categories");
}
