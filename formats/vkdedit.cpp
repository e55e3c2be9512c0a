// The editing object behind DEDIT and its family: one native data file open at a time, its
// series kept as a list of entries. Entries stored from the workspace hold their values in
// memory until the save; the others stay on the file.
//
// A save never writes into the open file. It writes the whole new file to "<name>.$$$" in
// the same folder (series left alone are copied record by record, stored ones written
// from memory, deleted ones left out), closes it, and only then renames it over the old
// name. An error or a break before the rename leaves the old file as it was; the
// temporary file is removed.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/text.h"
#include "core/units.h"
#include "core/workspace.h"
#include "formats/vkdfile.h"
#include "instructions/dedit.h"
#include "sources/formatio/printf.h"

namespace {

struct DeditSeries {
    std::string name;
    std::int32_t record = 0;  // its series header on the file; 0 while only in memory
    CalendarInfo calendar;
    std::int64_t count = 0;
    bool inMemory = false;
    std::vector<double> values;
    std::vector<std::string> comments;
    bool deleted = false;
    bool renamed = false;  // name or comments changed on a series left on the file
};

struct Dedit {
    std::string fileName;  // as given, for messages
    std::string path;      // resolved
    bool isNew = false;
    bool modified = false;
    std::FILE* stream = nullptr;
    VkdFile file;
    std::vector<DeditSeries> entries;

    ~Dedit() {
        if (stream) std::fclose(stream);
    }
    DeditSeries* Find(const std::string& name) {
        for (DeditSeries& e : entries)
            if (!e.deleted && StrCmpNoCase(e.name.c_str(), name.c_str()) == 0) return &e;
        return nullptr;
    }
};

std::unique_ptr<Dedit>& Editing() {
    static std::unique_ptr<Dedit> object;
    return object;
}

Dedit& Open() {
    if (!Editing()) RaiseErrorHere(1829);
    return *Editing();
}

// A name as the file keeps it: 16 characters at most, upper case, no trailing blanks.
std::string FileName16(const std::string& text) {
    std::string out = text.substr(0, 16);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Reads the directory of the open file into entries (values stay on the file).
void LoadEntries(Dedit& d) {
    d.entries.clear();
    std::int64_t steps = 0;
    for (std::int32_t n = d.file.NextSeriesRecord(0, steps); n != 0; n = d.file.NextSeriesRecord(n, steps)) {
        d.file.SelectSeries(n);
        DeditSeries e;
        char name[17];
        d.file.SeriesName(name);
        e.name = name;
        e.record = n;
        e.calendar = d.file.Series().calendar;
        e.count = d.file.Series().valueCount;
        char lines[2][81];
        for (int k = 0, count = d.file.GetSeriesComments(lines); k < count; ++k) {
            std::string line = lines[k];
            while (!line.empty() && line.back() == ' ') line.pop_back();
            e.comments.push_back(std::move(line));
        }
        d.entries.push_back(std::move(e));
    }
}

// Opens the file at the path for reading as a native data file (1827 when it is not one).
void AttachFile(Dedit& d) {
    d.stream = std::fopen(NativePath(d.path.c_str()).c_str(), "rb");
    if (!d.stream) {
        SetFileErrorFromErrno(errno, d.path.c_str());
        RaiseErrorHere(1803, d.fileName.c_str(), LastFileErrorText());
    }
    if (!d.file.OpenExisting(d.stream)) RaiseErrorHere(1827, d.fileName.c_str());
    LoadEntries(d);
}

void DeditSave();

void DeditOpen(const std::string& fileName, bool create, bool /*version3: new files are always version 4*/) {
    if (Editing() && Editing()->modified && Hooks().askYesNo("Save current DEDIT file?", 1)) DeditSave();
    Editing().reset();
    if (fileName.empty()) RaiseErrorHere(1803, "", "no file name was given");
    auto d = std::make_unique<Dedit>();
    d->fileName = fileName;
    d->path = ResolveDataPath(fileName.c_str());
    if (!create && !FileExists(NativePath(d->path.c_str()).c_str())) {
        if (!Hooks().askYesNo("File Does Not Exist. Create?", 1)) return;
        create = true;
    }
    if (create) {
        d->isNew = true;
        OutputPrintf("Editing data file \"%s\"\n", fileName.c_str());
    } else {
        AttachFile(*d);
        OutputPrintf("Editing data file \"%s\", %ld series\n", fileName.c_str(), static_cast<long>(d->entries.size()));
    }
    Editing() = std::move(d);
}

// Writes every entry that is not deleted into the new file.
void WriteAll(Dedit& d, VkdFile& out) {
    for (DeditSeries& e : d.entries) {
        if (e.deleted) continue;
        if (e.inMemory) {
            out.NewSeriesHeader(0);
            out.SetSeriesName(e.name.c_str());
            out.Series().calendar = e.calendar;
            const int count = static_cast<int>(e.comments.size() < 2 ? e.comments.size() : 2);
            out.SetSeriesComments(count, count > 0 ? e.comments[0].c_str() : nullptr, count > 1 ? e.comments[1].c_str() : nullptr);
            out.WriteValues(static_cast<std::int64_t>(e.values.size()), e.values.data());
        } else {
            d.file.SelectSeries(e.record);
            d.file.CopySeriesTo(out);
            if (e.renamed) {
                out.SetSeriesName(e.name.c_str());
                const int count = static_cast<int>(e.comments.size() < 2 ? e.comments.size() : 2);
                if (count > 0) out.SetSeriesComments(count, e.comments[0].c_str(), count > 1 ? e.comments[1].c_str() : nullptr);
            }
        }
    }
    out.Flush();
}

void DeditSave() {
    Dedit& d = Open();
    if (!d.modified) return;
    const bool version3 = !d.isNew && d.file.Version() == 3;
    if (version3 && !Hooks().askYesNo("Convert to version 4?", 0)) return;

    char temporary[kUnitFileChars + 8];
    PathReplaceExtension(d.path.c_str(), temporary, "$$$");
    const std::string tmp = NativePath(temporary);
    std::FILE* stream = std::fopen(tmp.c_str(), "w+b");
    if (!stream) {
        SetFileErrorFromErrno(errno, temporary);
        RaiseErrorHere(1803, temporary, LastFileErrorText());
    }
    try {
        VkdFile out;
        out.CreateNew(stream, 4);
        WriteAll(d, out);
        const bool closed = std::fclose(stream) == 0;
        stream = nullptr;
        if (!closed) RaiseErrorHere(1808);
        if (version3) {
            char backup[kUnitFileChars + 8];
            PathReplaceExtension(d.path.c_str(), backup, "vk3");
            if (std::rename(NativePath(d.path.c_str()).c_str(), NativePath(backup).c_str()) != 0) RaiseErrorHere(1835);
        }
        if (std::rename(tmp.c_str(), NativePath(d.path.c_str()).c_str()) != 0) RaiseErrorHere(1835);
    } catch (...) {
        if (stream) std::fclose(stream);
        std::remove(tmp.c_str());
        throw;
    }
    if (d.stream) std::fclose(d.stream);
    d.stream = nullptr;
    d.isNew = false;
    d.modified = false;
    AttachFile(d);
}

void DeditQuit() {
    Dedit& d = Open();
    Hooks().notifyWindows(1031, 0);
    Editing().reset();
    (void)d;
}

// At most two comment lines of 80 characters each.
void SetComments(DeditSeries& e, const std::vector<std::string>& lines) {
    e.comments.clear();
    for (std::size_t k = 0; k < lines.size() && k < 2; ++k) e.comments.push_back(lines[k].substr(0, 80));
}

void DeditStore(const DeditStoreRequest& q) {
    Dedit& d = Open();
    SERIES* s = q.series;
    const std::string name = FileName16(q.name.empty() ? std::string(s->Name()) : q.name);
    DeditSeries* e = d.Find(name);
    if (e && !q.replace) RaiseErrorHere(1831, name.c_str());
    Entry first = kEmpty, last = kEmpty;
    SeriesDefinedRange(s, first, last);
    const Entry start = q.start != kNotGiven ? q.start : first;
    const Entry end = q.end != kNotGiven ? q.end : last;
    if (start == kEmpty || end == kEmpty) return;
    if (end < start) RaiseErrorHere(511, static_cast<long>(start), static_cast<long>(end));
    if (!e) {
        d.entries.emplace_back();
        e = &d.entries.back();
    }
    e->name = name;
    e->inMemory = true;
    e->values.clear();
    for (Entry k = start; k <= end; ++k) {
        const double* p = SeriesEntryAddress(s, k);
        e->values.push_back(p ? *p : MissingValue);
    }
    e->count = static_cast<std::int64_t>(e->values.size());
    e->calendar = CalendarStartingAt(start, WorkspaceCalendar);
    e->calendar.calendarSet = 0;
    if (q.commentsGiven) {
        SetComments(*e, q.comments);
    }
    d.modified = true;
}

void DeditRename(const DeditRenameRequest& q) {
    Dedit& d = Open();
    DeditSeries* e = d.Find(FileName16(q.name));
    if (!e) RaiseErrorHere(1830, q.name.c_str());
    if (!q.newName.empty()) {
        const std::string name = FileName16(q.newName);
        const DeditSeries* other = d.Find(name);
        if (other && other != e) RaiseErrorHere(1831, name.c_str());
        e->name = name;
    }
    if (q.commentsGiven) {
        SetComments(*e, q.comments);
    }
    e->renamed = true;
    d.modified = true;
}

void DeditRemove(const std::string& name) {
    Dedit& d = Open();
    DeditSeries* e = d.Find(FileName16(name));
    if (!e) RaiseErrorHere(1830, name.c_str());
    if (e->record == 0) {
        d.entries.erase(d.entries.begin() + (e - d.entries.data()));
    } else {
        e->deleted = true;
        e->values.clear();
        e->inMemory = false;
    }
    d.modified = true;
}

// The label of entry e (from 1) on the series' own calendar, leading blanks removed: the
// date, "individual//date" on a panel, "date//position" with several entries a day.
std::string EntryLabel(Entry e, const CalendarInfo& c) {
    char text[kDateLabelBytes];
    return FormatEntryDate(e, c, text, 1);
}

void DeditCatalog(const DeditCatalogRequest& q) {
    Dedit& d = Open();
    UNIT* unit = OpenUnit(q.unit.empty() ? "OUTPUT" : q.unit.c_str(), kOpenWriteText);
    if (!unit) AbandonInstruction();
    std::vector<const DeditSeries*> chosen;
    if (!q.names.empty()) {
        for (const std::string& name : q.names) {
            const DeditSeries* e = d.Find(FileName16(name));
            if (!e) RaiseErrorHere(1830, name.c_str());
            chosen.push_back(e);
        }
    } else {
        const std::string like = q.like.empty() ? "*" : q.like;
        for (const DeditSeries& e : d.entries)
            if (!e.deleted && NameMatchWildcard16(e.name.c_str(), like.c_str())) chosen.push_back(&e);
    }
    const bool full = q.full || !q.names.empty();
    std::size_t k = 0;
    for (const DeditSeries* e : chosen) {
        UnitPrintf(unit, "%-16.16s  ", e->name.c_str());
        if (full) {
            char frequency[80];
            UnitPrintf(unit, "%-16.16s", EntryLabel(1, e->calendar).c_str());
            UnitPrintf(unit, " - %-16.16s", EntryLabel(e->count, e->calendar).c_str());
            UnitPrintf(unit, "  %s\n", DescribeFrequency(e->calendar, frequency, sizeof frequency));
            for (const std::string& line : e->comments) UnitPrintf(unit, "%s\n", line.c_str());
            UnitPrintf(unit, "\n");
        } else if (++k % 4 == 0) {
            UnitPrintf(unit, "\n");
        }
    }
    UnitPrintf(unit, "\n");
}

// Also a step of the workspace reset: the file being edited is dropped without saving.
void DeditReset() { Editing().reset(); }

}  // namespace

void InstallDeditActions() {
    DeditHooks& h = DeditActions();
    h.open = DeditOpen;
    h.save = DeditSave;
    h.quit = DeditQuit;
    h.store = DeditStore;
    h.rename = DeditRename;
    h.remove = DeditRemove;
    h.catalog = DeditCatalog;
    h.reset = DeditReset;
    RegisterWorkspaceReset(kResetDataEditing, DeditReset);
}
