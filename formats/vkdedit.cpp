// The editing object behind DEDIT and its family: one native data file open at a time, its
// series kept as a list of entries. Entries stored from the workspace hold their values in
// memory until the save; the others stay on the file.
//
// A save never writes into the open file. It writes the whole new file as a replacement of
// the old one (OpenFileMode's kFileWrite: a new temporary file beside it; series left
// alone are copied record by record, stored ones written from memory, deleted ones left
// out), which takes the old name only when complete. An error or a break before that
// leaves the old file as it was; the temporary file is removed.
#include <algorithm>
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
#include "core/messages_5xx.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "core/text.h"
#include "core/units.h"
#include "core/workspace.h"
#include "formats/cells.h"
#include "formats/dataexchange.h"
#include "formats/dedit.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/vkdfile.h"
#include "formats/writer.h"
#include "language/interp.h"
#include "sources/formatio/printf.h"

namespace {

// One series of the file being edited. With inMemory set, values holds the data, even when record
// still points to an older version on the file; otherwise the data is read through record.
struct DeditSeries {
    std::string name;
    std::int32_t record = 0;  // its series header on the file; 0 while only in memory
    CalendarInfo calendar;
    // Kept equal to values.size() while the entry is in memory, and taken from the series header
    // otherwise.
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

    // Closes the stream without saving, so dropping the object drops unsaved changes.
    ~Dedit() {
        if (stream) std::fclose(stream);
    }
    // The pointer returned goes into entries, so adding or erasing an entry makes it invalid.
    // Deleted entries are passed over, which lets a removed name be stored again as a new entry.
    DeditSeries* Find(const std::string& name) {
        for (DeditSeries& e : entries)
            if (!e.deleted && StrCmpNoCase(e.name.c_str(), name.c_str()) == 0) return &e;
        return nullptr;
    }
};

// The file being edited, the workspace's (the reset destroys it).
struct DeditObject {
    std::unique_ptr<Dedit> object;
};
// Gives a reference to the owning pointer itself, so that callers can replace or reset the object.
std::unique_ptr<Dedit>& Editing() {
    return TheWorkspace().stores.Get<DeditObject>().object;
}

Dedit& Open() {
    if (!Editing()) RaiseErrorHere(Msg::NoDataFileOpenForEditing);
    return *Editing();
}

// A name as the file keeps it: 16 characters at most, upper case, no trailing blanks.
std::string FileName16(const std::string& text) {
    // The cut comes before the trimming, so a blank that ends up in sixteenth place is removed as
    // well.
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
        // Name, calendar and comments below are those of the selected series, so the selection
        // comes first.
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
    // The stream is stored in the object at once, so its destructor closes it when one of the
    // checks below raises an error.
    d.stream = std::fopen(NativePath(d.path.c_str()).c_str(), "rb");
    if (!d.stream) {
        SetFileErrorFromErrno(errno, d.path.c_str());
        RaiseErrorHere(Msg::FileCannotBeOpenedBecause, d.fileName.c_str(), LastFileErrorText());
    }
    if (!d.file.OpenExisting(d.stream)) RaiseErrorHere(Msg::NotNativeDataFile, d.fileName.c_str());
    LoadEntries(d);
}

// True when the file at the path is a native data file.
bool IsNativeDataFile(const std::string& path) {
    std::FILE* stream = std::fopen(NativePath(path.c_str()).c_str(), "rb");
    // A file that cannot be opened counts as not native, so DeditOpen does not replace it without
    // asking either.
    if (!stream) return false;
    VkdFile file;
    const bool native = file.OpenExisting(stream);
    std::fclose(stream);
    return native;
}


}  // namespace

void DeditOpen(const std::string& fileName, bool create, bool /*version3: new files are always version 4*/) {
    if (Editing() && Editing()->modified && Hooks().askYesNo("Save current DEDIT file?", 1)) DeditSave();
    // The old object goes before the new file is checked. After an error or a refusal below, no
    // file is open for editing.
    Editing().reset();
    if (fileName.empty()) RaiseErrorHere(Msg::FileCannotBeOpenedBecause, "", "no file name was given");
    auto d = std::make_unique<Dedit>();
    d->fileName = fileName;
    d->path = ResolveDataPath(fileName.c_str());
    if (!create && !FileExists(NativePath(d->path.c_str()).c_str())) {
        if (!Hooks().askYesNo("File Does Not Exist. Create?", 1)) return;
        create = true;
    }
    // A new data file replaces an old one of its kind, but not a file of another kind
    // (a worksheet or a text file given by mistake): the program refuses, a user is asked.
    if (create && FileExists(NativePath(d->path.c_str()).c_str()) && !IsNativeDataFile(d->path)) {
        if (BatchMode.load()) RaiseErrorHere(Msg::DeditNewWouldReplace, fileName.c_str());
        const std::string question = fileName + " already exists and is not a native data file. Replace it?";
        if (!Hooks().askYesNo(question.c_str(), 0)) return;
    }
    if (create) {
        // Nothing is created on disk here; a new file is first written by DeditSave.
        d->isNew = true;
        OutputPrintf("Editing data file \"%s\"\n", fileName.c_str());
    } else {
        AttachFile(*d);
        OutputPrintf("Editing data file \"%s\", %ld series\n", fileName.c_str(), static_cast<long>(d->entries.size()));
    }
    // Installed as the last step, so the other functions do not meet a half-opened file.
    Editing() = std::move(d);
}

namespace {

// Writes every entry that is not deleted into the new file.
void WriteAll(Dedit& d, VkdFile& out) {
    for (DeditSeries& e : d.entries) {
        if (e.deleted) continue;
        if (e.inMemory) {
            // The new header comes first because the name, calendar and comments that follow are
            // set on the current series of the new file.
            out.NewSeriesHeader(0);
            out.SetSeriesName(e.name.c_str());
            out.Series().calendar = e.calendar;
            const int count = static_cast<int>(e.comments.size() < 2 ? e.comments.size() : 2);
            out.SetSeriesComments(count, count > 0 ? e.comments[0].c_str() : nullptr, count > 1 ? e.comments[1].c_str() : nullptr);
            out.WriteValues(static_cast<std::int64_t>(e.values.size()), e.values.data());
        } else {
            // A series left on the old file is copied from there, so the old stream has to stay
            // open until every entry is written.
            d.file.SelectSeries(e.record);
            d.file.CopySeriesTo(out);
            // The copy brings the old name along, so the new one is set on the output after it.
            if (e.renamed) {
                out.SetSeriesName(e.name.c_str());
                const int count = static_cast<int>(e.comments.size() < 2 ? e.comments.size() : 2);
                if (count > 0) out.SetSeriesComments(count, e.comments[0].c_str(), count > 1 ? e.comments[1].c_str() : nullptr);
            }
        }
    }
    out.Flush();
}

}  // namespace

void DeditSave() {
    Dedit& d = Open();
    // A new file in which nothing was stored is unmodified too, so it is not written at all.
    if (!d.modified) return;
    const bool version3 = !d.isNew && d.file.Version() == 3;
    // Declining leaves the old file and the modified flag as they were, so the save can be
    // requested again.
    if (version3 && !Hooks().askYesNo("Convert to version 4?", 0)) return;

    // The new file is written beside the old one and takes its name when complete.
    std::FILE* stream = OpenFileMode(d.fileName.c_str(), kFileWrite | kFileBinary);
    if (!stream) RaiseErrorHere(Msg::FileCannotBeOpenedBecause, d.fileName.c_str(), LastFileErrorText());
    try {
        VkdFile out;
        out.CreateNew(stream, 4);
        WriteAll(d, out);
        // The old version 3 file moves aside to the same name with the extension vk3, so the save
        // does not overwrite it. This waits until the new file's contents are written, since
        // WriteAll may still fail before then.
        if (version3) {
            char backup[kUnitFileChars + 8];
            PathReplaceExtension(d.path.c_str(), backup, "vk3");
            if (std::rename(NativePath(d.path.c_str()).c_str(), NativePath(backup).c_str()) != 0) RaiseErrorHere(Msg::FileOfUnitCannotBeRenamed);
        }
    } catch (...) {
        // The object is still marked modified and keeps its entries, so the changes are not lost
        // with the temporary file.
        DiscardFile(stream);
        throw;
    }
    // The object is not updated until the close has succeeded; a failure here still leaves the
    // edited entries in memory.
    if (!CloseFile(stream)) RaiseErrorHere(Msg::WritingToFileFailed);
    if (d.stream) std::fclose(d.stream);
    d.stream = nullptr;
    d.isNew = false;
    d.modified = false;
    // Reading the directory again rebuilds the entries from the new file: record numbers are
    // renewed, values held in memory are released and deleted entries disappear. Pointers to
    // entries from before the save are invalid.
    AttachFile(d);
}

void DeditQuit() {
    Dedit& d = Open();
    Hooks().notifyWindows(1031, 0);
    // Unsaved changes are dropped here without a question.
    Editing().reset();
    (void)d;
}

namespace {

// At most two comment lines of 80 characters each.
void SetComments(DeditSeries& e, const std::vector<std::string>& lines) {
    // The new lines replace the old ones as a whole, so an empty list leaves the entry without
    // comments.
    e.comments.clear();
    for (std::size_t k = 0; k < lines.size() && k < 2; ++k) e.comments.push_back(lines[k].substr(0, 80));
}

}  // namespace

void DeditStore(const DeditStoreRequest& q) {
    Dedit& d = Open();
    SERIES* s = q.series;
    // Without a name in the request the series is filed under its own, in both cases brought to
    // the form that Find compares.
    const std::string name = FileName16(q.name.empty() ? std::string(s->Name()) : q.name);
    DeditSeries* e = d.Find(name);
    if (e && !q.replace) RaiseErrorHere(Msg::SeriesAlreadyInDataFile, name.c_str());
    Entry first = kEmpty, last = kEmpty;
    SeriesDefinedRange(s, first, last);
    // An end that was not given falls back on the defined range of the series, so either end can
    // be set alone.
    const Entry start = q.start != kNotGiven ? q.start : first;
    const Entry end = q.end != kNotGiven ? q.end : last;
    // A range with an empty end stores nothing and leaves the file unmodified.
    if (start == kEmpty || end == kEmpty) return;
    if (end < start) RaiseErrorHere(Msg::RangeToRunsBackwards, static_cast<long>(start), static_cast<long>(end));
    if (!e) {
        d.entries.emplace_back();
        // Taken after the entry is added, since growing the vector can move the entries.
        e = &d.entries.back();
    }
    e->name = name;
    // From here on the values in memory replace those on the file, though a record number already
    // there is kept.
    e->inMemory = true;
    e->values.clear();
    for (Entry k = start; k <= end; ++k) {
        const double* p = SeriesEntryAddress(s, k);
        // An entry without an address becomes a missing value, so the count stays end - start + 1:
        // entries 3 to 7 give 5 values.
        e->values.push_back(p ? *p : MissingValue);
    }
    e->count = static_cast<std::int64_t>(e->values.size());
    // The value at start becomes entry 1 of the stored series, so its calendar begins at that date
    // of the workspace calendar.
    e->calendar = CalendarStartingAt(start, TheWorkspace().calendar);
    e->calendar.calendarSet = 0;
    // When no comments are given, a replaced series keeps those it had.
    if (q.commentsGiven) {
        SetComments(*e, q.comments);
    }
    d.modified = true;
}

void DeditRename(const DeditRenameRequest& q) {
    Dedit& d = Open();
    DeditSeries* e = d.Find(FileName16(q.name));
    if (!e) RaiseErrorHere(Msg::SeriesNotInDataFile, q.name.c_str());
    if (!q.newName.empty()) {
        const std::string name = FileName16(q.newName);
        const DeditSeries* other = d.Find(name);
        // Finding the entry itself is no conflict, so a series can be given its present name
        // again.
        if (other && other != e) RaiseErrorHere(Msg::SeriesAlreadyInDataFile, name.c_str());
        e->name = name;
    }
    if (q.commentsGiven) {
        SetComments(*e, q.comments);
    }
    // Set for a change of comments as well. It matters for entries still on the file; those in
    // memory are written with their current name and comments anyway.
    e->renamed = true;
    d.modified = true;
}

void DeditRemove(const std::string& name) {
    Dedit& d = Open();
    DeditSeries* e = d.Find(FileName16(name));
    if (!e) RaiseErrorHere(Msg::SeriesNotInDataFile, name.c_str());
    if (e->record == 0) {
        // This series exists in memory alone, so the entry can go at once; its position is the
        // distance from the start of the vector. Later entries move down, which makes pointers to
        // them invalid.
        d.entries.erase(d.entries.begin() + (e - d.entries.data()));
    } else {
        // An entry with a record stays in the list but is marked, and Find and WriteAll pass over
        // it. The open file keeps the series until the save.
        e->deleted = true;
        e->values.clear();
        e->inMemory = false;
    }
    d.modified = true;
}

namespace {

// The label of entry e (from 1) on the series' own calendar, leading blanks removed: the
// date, "individual//date" on a panel, "date//position" with several entries a day.
std::string EntryLabel(Entry e, const CalendarInfo& c) {
    char text[kDateLabelBytes];
    return FormatEntryDate(e, c, text, 1);
}

}  // namespace

void DeditCatalog(const DeditCatalogRequest& q) {
    Dedit& d = Open();
    UNIT* unit = OpenUnit(q.unit.empty() ? "OUTPUT" : q.unit.c_str(), kOpenWriteText);
    if (!unit) AbandonInstruction();
    std::vector<const DeditSeries*> chosen;
    if (!q.names.empty()) {
        for (const std::string& name : q.names) {
            const DeditSeries* e = d.Find(FileName16(name));
            // Names are checked before the first line is printed, so a wrong one gives an error
            // and no partial listing.
            if (!e) RaiseErrorHere(Msg::SeriesNotInDataFile, name.c_str());
            chosen.push_back(e);
        }
    } else {
        const std::string like = q.like.empty() ? "*" : q.like;
        for (const DeditSeries& e : d.entries)
            if (!e.deleted && NameMatchWildcard16(e.name.c_str(), like.c_str())) chosen.push_back(&e);
    }
    // Series asked for by name get the full description even when it was not requested.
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
            // The short listing puts four names on a line, so six names give lines of 4 and 2; the
            // line end after the loop finishes the last one.
            UnitPrintf(unit, "\n");
        }
    }
    UnitPrintf(unit, "\n");
}

namespace {

// The values of an entry: from memory, or read from its chain on the file.
std::vector<double> EntryValues(Dedit& d, const DeditSeries& e) {
    // Record 0 stands for no series on the file, so such an entry is answered from memory and not
    // selected.
    if (e.inMemory || e.record == 0) return e.values;
    // Changes the series selected on the file, so a caller that was working on another one has to
    // select it again.
    d.file.SelectSeries(e.record);
    return d.file.ReadSeriesValues();
}

// The entries chosen by names (each must be there, else warning 1830) or, without names,
// by the pattern.
std::vector<DeditSeries*> SelectForCopy(Dedit& d, const std::vector<std::string>& names, const std::string& like) {
    std::vector<DeditSeries*> chosen;
    if (!names.empty()) {
        for (const std::string& name : names) {
            // A missing name is passed over here and the others are still copied. A name listed
            // twice is copied twice.
            if (DeditSeries* e = d.Find(FileName16(name)))
                chosen.push_back(e);
            else
                ReportWarning(Msg::SeriesNotInDataFile, name.c_str());
        }
        return chosen;
    }
    const std::string pattern = like.empty() ? "*" : like;
    for (DeditSeries& e : d.entries)
        if (!e.deleted && NameMatchWildcard16(e.name.c_str(), pattern.c_str())) chosen.push_back(&e);
    return chosen;
}

// The data file's series handed to a writer, each over its own calendar from entry 1.
class DeditCopySource final : public ECopySource {
public:
    // Holds a reference to the file and pointers into its entries, so neither may change while the
    // copy runs.
    DeditCopySource(Dedit& d, std::vector<DeditSeries*> chosen) : d_(d), chosen_(std::move(chosen)) {}
    std::int64_t SeriesCount() override {
        // Asking for the count also rewinds the source, so a further pass starts with the first
        // series again.
        next_ = 0;
        return static_cast<std::int64_t>(chosen_.size());
    }
    void GetSeries(CopySeriesHeader& h, CopyComments& comments) override {
        // Beyond the last series the header and the comments are left untouched.
        if (next_ >= chosen_.size()) return;
        const DeditSeries& e = *chosen_[next_++];
        // Kept as a member because h.data below refers to this storage. The next GetSeries
        // replaces it, and the data of the previous header is then gone.
        values_ = EntryValues(d_, e);
        h.calendar = e.calendar;
        h.first = h.definedFirst = 1;
        // Entries run from 1 to the number of values; an empty series ends at 0, before its first
        // entry.
        h.last = h.definedLast = static_cast<Entry>(values_.size());
        h.nonEmpty = values_.empty() ? 0 : 1;
        h.data = EntryArray<double>(values_.data(), 1, h.last);
        std::snprintf(h.name, sizeof h.name, "%s", e.name.c_str());
        comments.count = static_cast<int>(std::min<std::size_t>(e.comments.size(), 2));
        for (int k = 0; k < comments.count; ++k)
            std::snprintf(comments.lines[k], sizeof comments.lines[k], "%s", e.comments[static_cast<std::size_t>(k)].c_str());
    }
    void GetValue(Entry entry, CopySeriesHeader& h) override {
        // Entry 1 is element 0 of the vector; an entry outside the series reads as missing.
        h.value = entry >= 1 && entry <= static_cast<Entry>(values_.size()) ? values_[static_cast<std::size_t>(entry - 1)]
                                                                          : MissingValue;
    }
    int GetOptions(CopyTableOptions&) override { return 1; }

private:
    Dedit& d_;
    std::vector<DeditSeries*> chosen_;
    std::size_t next_ = 0;
    std::vector<double> values_;
};

}  // namespace

void DeditPrint(const DeditPrintRequest& q) {
    Dedit& d = Open();
    const DataFormatCode code = FormatTakenBy(q.format, kFormatPortable, kTakenByPrtdata);
    std::unique_ptr<EBaseCopy> writer = CreateWriterForFormat(code);
    std::string unitName = q.unit.empty() ? (code == kFormatPortable ? "OUTPUT" : "COPY") : q.unit.substr(0, 16);
    // The portable text is a listing: it may go to the output like any text.
    const bool listing = code == kFormatPortable;
    UNIT* unit = OpenUnit(unitName.c_str(), FormatIsBinary(code) ? kOpenWriteBinary : kOpenWriteText,
                          listing ? 0 : static_cast<int>(code));
    if (!unit) AbandonInstruction();
    const UnitWriteGuard guard(unit);
    // Remembered so that the output unit is not closed at the end. A fixed unit stays open as
    // well.
    const bool output = unit == FindUnit("OUTPUT", kFindOrCreate)->FinalTarget();
    writer->SetPictureText(q.picture);
    writer->SetUnit(unit);
    DeditCopySource source(d, SelectForCopy(d, q.names, q.like));
    writer->Copy(source);
    if (!output && unit->IsOpen() && !unit->IsFixed()) unit->Close();
}

namespace {

// A file of another format read into the data file: each series it holds (by the LIKE
// pattern, or only those already on the data file with REFRESH) becomes an entry.
class DeditTarget final : public EDataTarget {
public:
    // Works on one series at a time through current_: BeginSeries sets it, StoreValue fills it and
    // StoreSeries clears it.
    DeditTarget(Dedit& d, const DeditImportRequest& q) : d_(d), q_(q) {}
    // The comparison is exact: with a missing code of -999 a value of -999 becomes missing and
    // -999.5 stays.
    double TransformValue(double v) override { return q_.missingGiven && v == q_.missing ? MissingValue : v; }
    Entry FirstEntry() override { return 1; }
    int FlushAtEnd() override { return 1; }
    void StoreValue(Entry e, ValueAccumulator&) override;
    void BeginSeries(ValueAccumulator& acc) override;
    int ConfirmDates() override;
    int AcceptSeries(ValueAccumulator& acc, const char* name) override;
    int PrepareSeries(ValueAccumulator&) override {
        // The series keeps its file calendar and its entries map one to one, as it need not fit
        // the workspace's range.
        reader->targetCalendar = reader->fileCalendar;
        reader->mappingMode = kMapSame;
        return current_ != nullptr;
    }
    void StoreSeries(ValueAccumulator&, const CalendarInfo& calendar, const SeriesReadHeader* header) override;

private:
    Dedit& d_;
    const DeditImportRequest& q_;
    DeditSeries* current_ = nullptr;
};

int DeditTarget::AcceptSeries(ValueAccumulator& acc, const char* fileName) {
    char name[kCellTextSize];
    std::snprintf(name, sizeof name, "%s", fileName ? fileName : "");
    // Quotes have to go before the name is compared, as a text field can still carry them.
    StripQuotes(name);
    std::snprintf(acc.name, sizeof acc.name, "%.16s", name);
    // With refresh the LIKE pattern is not looked at: a series is taken when the data file already
    // has its name.
    const bool wanted = q_.refresh ? d_.Find(FileName16(name)) != nullptr
                                   : NameMatchWildcard16(name, q_.like.empty() ? "*" : q_.like.c_str());
    if (!wanted) acc.skip = true;
    return wanted ? 1 : 0;
}

int DeditTarget::ConfirmDates() {
    reader->targetCalendar = reader->fileCalendar;
    // An undated file gets the workspace calendar when that was requested, else the default one
    // with start year 1900. A dated file keeps its own.
    if (reader->fileCalendar.type == kCalUndated && reader->fileCalendar.panelKind == kPanelNone) {
        if (q_.workspaceCalendar) {
            reader->targetCalendar = TheWorkspace().calendar;
        } else {
            CalendarInfo c = DefaultCalendar();
            c.startYear = 1900;
            reader->targetCalendar = c;
        }
    }
    return 1;
}

void DeditTarget::BeginSeries(ValueAccumulator& acc) {
    const std::string name = FileName16(acc.name);
    // An entry already there is overwritten in place and keeps its comments unless the file brings
    // new ones.
    current_ = d_.Find(name);
    if (!current_) {
        d_.entries.emplace_back();
        current_ = &d_.entries.back();
    }
    current_->name = name;
    current_->inMemory = true;
    // The announced length is filled with missing values, so entries the reader does not deliver
    // stay missing. A negative length starts the series empty.
    current_->values.assign(static_cast<std::size_t>(std::max<std::int64_t>(reader->valueCount, 0)), MissingValue);
    current_->count = static_cast<std::int64_t>(current_->values.size());
    d_.modified = true;
    ConfirmDates();
}

void DeditTarget::StoreValue(Entry e, ValueAccumulator& acc) {
    if (!current_ || e < 1) return;
    // Grows the series when more comes than was announced. With 3 values held, storing entry 6
    // makes the size 6 and leaves entries 4 and 5 missing.
    if (e > static_cast<Entry>(current_->values.size())) current_->values.resize(static_cast<std::size_t>(e), MissingValue);
    current_->values[static_cast<std::size_t>(e - 1)] = acc.value;
    current_->count = static_cast<std::int64_t>(current_->values.size());
}

void DeditTarget::StoreSeries(ValueAccumulator&, const CalendarInfo& calendar, const SeriesReadHeader* header) {
    if (!current_) return;
    // A series without dates takes the calendar that ConfirmDates chose.
    current_->calendar = calendar.type == kCalUndated && calendar.panelKind == kPanelNone ? reader->targetCalendar : calendar;
    current_->calendar.calendarSet = 0;
    if (header && header->commentCount > 0) {
        current_->comments.clear();
        for (int k = 0; k < header->commentCount && k < 2; ++k) current_->comments.emplace_back(header->comments[k]);
    }
    // Until the next BeginSeries, StoreValue ignores whatever arrives.
    current_ = nullptr;
}

}  // namespace

void DeditImport(const DeditImportRequest& q) {
    Dedit& d = Open();
    DataFormatCode code = FormatTakenBy(FormatFromExtension(q.format.c_str()), kTakenByStore);
    std::unique_ptr<EBaseRead> reader = CreateReaderForFormat(code);
    UNIT* unit = OpenReaderUnit(code, q.unit);
    // Rows and columns in the request count from 1 and in the reader from 0, so a top of 3 becomes
    // 2. Without a top, the number of rows to skip gives the same kind of index: skipping 2 starts
    // at row 2.
    reader->topRow = q.top > 0 ? q.top - 1 : std::max<std::int64_t>(q.skip, 0);
    reader->firstDataRow = reader->topRow;
    reader->leftColumn = q.left > 0 ? q.left - 1 : 0;
    // A right or bottom limit that was not given is passed on as -999, since 0 would be the first
    // column or row.
    reader->rightColumn = q.right > 0 ? q.right - 1 : -999;
    reader->bottomRow = q.bottom > 0 ? q.bottom - 1 : -999;
    reader->organization = q.organization;
    if (q.organization == 1 && !reader->AllowsOrganization1()) reader->organization = 0;
    reader->labels = 1;
    reader->ParseDateFormat(q.dateForm.empty() ? nullptr : q.dateForm.c_str());
    reader->fileDates = 0;
    if (!q.sheet.empty()) {
        reader->sheetGiven = 1;
        reader->sheetName = q.sheet;
    }
    reader->SetUnit(unit);
    DeditTarget target(d, q);
    reader->target = &target;
    // Reader and target point to each other, and BeginSeries uses the reader, so both links are
    // made before ReadInto. Both objects live to the end of this function.
    target.reader = reader.get();
    reader->ReadInto(target);
    if (unit && unit->IsOpen() && !unit->IsFixed()) unit->Close();
}

// UPDATE: values read from the input put at entries f..l of the series (l open: as many
// as the input gives), the series growing at either end as needed.
void DeditUpdate(const DeditUpdateRequest& q) {
    Dedit& d = Open();
    DeditSeries* e = d.Find(FileName16(q.name));
    if (!e) RaiseErrorHere(Msg::SeriesNotInDataFile, q.name.c_str());
    // A copy, because the values of the entry are replaced at the end.
    const std::vector<double> old = EntryValues(d, *e);
    const std::int64_t n = static_cast<std::int64_t>(old.size());
    const CalendarInfo& K = e->calendar;
    const auto given = [&](int k) { return k < q.dateCount && q.dates[k] != kNotGiven; };
    char frequency[80];
    // The default is to append: the first new value goes after the last old one and the end stays
    // open.
    Entry f = n + 1, l = kNotGiven;
    // Dates are not used for a panel series, whose update is an append even when some were given.
    const bool appending = q.dateCount < 1 || K.panelKind != kPanelNone;
    if (!appending) {
        // On these calendars the dates given are entry numbers and need no conversion.
        if (K.type == kCalUndated || K.type == kCalIrregular) {
            if (!given(0)) RaiseErrorHere(Msg::FirstDateOfValuesNotComplete, DescribeFrequency(K, frequency, sizeof frequency));
            f = q.dates[0];
            if (given(1)) l = q.dates[1];
        } else {
            // A date is year and period, or year, period and day. The last date follows the first,
            // so the quarterly dates 1990, 1, 1991, 4 are read at positions 0 and 2.
            const int fields = K.type == kCalPeriodsPerYear ? 2 : 3;
            for (int k = 0; k < fields; ++k)
                if (!given(k)) RaiseErrorHere(Msg::FirstDateOfValuesNotComplete, DescribeFrequency(K, frequency, sizeof frequency));
            const auto entryOf = [&](int at) {
                CalendarDate date;
                date.year = static_cast<std::int32_t>(q.dates[at]);
                date.period = static_cast<std::int32_t>(q.dates[at + 1]);
                date.day = fields == 3 ? static_cast<std::int32_t>(q.dates[at + 2]) : 1;
                date.fields = fields;
                return DateToEntry(K, date);
            };
            f = entryOf(0);
            bool lastGiven = true;
            // The last date counts when all its fields are given; a partial one leaves the end
            // open.
            for (int k = fields; k < 2 * fields; ++k) lastGiven = lastGiven && given(k);
            if (lastGiven) l = entryOf(fields);
        }
    }
    if (l != kNotGiven && l < f) RaiseErrorHere(Msg::RangeToRunsBackwards, static_cast<long>(f), static_cast<long>(l));
    std::vector<double> read;
    double v = 0;
    for (Entry t = f; l == kNotGiven || t <= l; ++t) {
        // An open range ends when the input has no more values. With a fixed range, running short
        // just leaves the later entries as they were, or missing beyond the old end.
        if (!q.readValue(v, l == kNotGiven)) break;
        read.push_back(v);
    }
    const Entry lastRead = f + static_cast<Entry>(read.size()) - 1;
    const Entry last = std::max<Entry>(l != kNotGiven ? l : lastRead, n);
    // The new series starts at w, below 1 when values go in front. With 10 old values and a range
    // from -1 to 2, w is -1 and last is 10, so there are 12 values and old entry 1 moves to index
    // 2.
    const Entry w = std::min<Entry>(f, 1);
    std::vector<double> values(static_cast<std::size_t>(std::max<Entry>(last - w + 1, 0)), MissingValue);
    // The old values go in first and those just read go over them, so in an overlap the new ones
    // win. Starting at 12 after 10 old values leaves entry 11 missing.
    for (Entry t = 1; t <= n; ++t) values[static_cast<std::size_t>(t - w)] = old[static_cast<std::size_t>(t - 1)];
    for (std::size_t k = 0; k < read.size(); ++k) values[static_cast<std::size_t>(f - w) + k] = read[k];
    e->values = std::move(values);
    e->count = static_cast<std::int64_t>(e->values.size());
    // Entry w becomes entry 1, so the calendar moves back with it: for w = -1 it starts two
    // entries earlier.
    e->calendar = CalendarStartingAt(w, K);
    e->calendar.calendarSet = 0;
    e->inMemory = true;
    d.modified = true;
}

void DeditWorkspaceRange(const std::string& name, Entry& first, Entry& last) {
    Dedit& d = Open();
    const DeditSeries* e = d.Find(FileName16(name));
    if (!e) RaiseErrorHere(Msg::SeriesNotInDataFile, name.c_str());
    // Both ends of the series, entry 1 and entry count, are translated from its own calendar into
    // that of the workspace. The series must be on the file being edited.
    first = MapEntryToCalendar(1, e->calendar, TheWorkspace().calendar, true);
    last = MapEntryToCalendar(e->count, e->calendar, TheWorkspace().calendar, false);
}

// Also a step of the workspace reset: the file being edited is dropped without saving.
void DeditReset() { Editing().reset(); }

DeditEditorHooks& TheDeditEditorHooks() {
    // Created on the first call and shared by later ones, so hooks set through the reference stay
    // in force.
    static DeditEditorHooks hooks;
    return hooks;
}

std::vector<std::string> DeditSeriesNames() {
    Dedit& d = Open();
    std::vector<std::string> names;
    for (const DeditSeries& e : d.entries)
        if (!e.deleted) names.push_back(e.name);
    return names;
}

bool DeditFindSeries(const std::string& name, DeditEditRequest& request) {
    Dedit& d = Open();
    // Filled in before the search, so the request names its file even when the series is not there
    // and false is returned.
    request.fileName = d.fileName;
    DeditSeries* e = d.Find(FileName16(name));
    if (!e) return false;
    request.name = e->name;
    request.calendar = e->calendar;
    request.values = EntryValues(d, *e);
    // Brings the values to exactly count elements, padding with missing values or cutting the
    // surplus.
    request.values.resize(static_cast<std::size_t>(std::max<std::int64_t>(e->count, 0)), MissingValue);
    return true;
}

void DeditPutSeries(const std::string& fileName, const std::string& name, const CalendarInfo& calendar,
                    const std::vector<double>& values) {
    Dedit& d = Open();
    // The edit may come back after another file was opened. The name must match the one
    // DeditFindSeries handed out, or the values would land in the wrong file.
    if (d.fileName != fileName) RaiseErrorHere(Msg::NoDataFileOpenForEditing);
    const std::string key = FileName16(name);
    DeditSeries* e = d.Find(key);
    if (!e) {
        d.entries.emplace_back();
        e = &d.entries.back();
        e->name = key;
    }
    e->calendar = calendar;
    // Name and comments of an existing entry stay as they are; its calendar and values are
    // replaced as a whole.
    e->values = values;
    e->count = static_cast<std::int64_t>(values.size());
    e->inMemory = true;
    d.modified = true;
}

bool DeditEditableName(const std::string& name) {
    std::size_t k = 0;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || !(letter(name[0]) || name[0] == '%')) return false;
    // Stops at the first blank, after which nothing but blanks may follow: "GDP" with trailing
    // blanks passes, "A B" does not.
    for (k = 1; k < name.size() && name[k] != ' '; ++k) {
        const char c = name[k];
        if (!(letter(c) || (c >= '0' && c <= '9') || c == '$' || c == '%' || c == '_')) return false;
    }
    for (; k < name.size(); ++k)
        if (name[k] != ' ') return false;
    return true;
}
