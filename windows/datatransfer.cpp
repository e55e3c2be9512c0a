/*
 * Moves series between data files and lists of entries, in both directions. For reading, a
 * format's reader drives a ListTarget, which opens an entry for each series, takes its values one
 * by one and finally gets its calendar and comments. For writing, the format's writer pulls
 * headers and values out of a ListSource. Each transfer runs on a file unit of its own, which is
 * closed on every way out. Table formats can pass through the import dialog first, and its
 * settings then decide the calendar and how values are mapped onto it.
 */
#include "windows/datatransfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/files.h"
#include "core/missing.h"
#include "core/text.h"
#include "core/units.h"
#include "formats/reader.h"
#include "formats/writer.h"
#include "core/dates.h"
#include "core/messages_18xx.h"
#include "formats/tableread.h"
#include "platform/gui/guicall.h"
#include "windows/datedialog.h"
#include "windows/importdialog.h"
#include "windows/importguess.h"

namespace {

// A unit of its own on the file, closed when it goes: the program's units are left alone.
class OwnUnit {
public:
    OwnUnit(const char* name, const std::string& path, int mode) : unit_(name) {
        unit_.SetMode(mode);
        unit_.SetFileName(path.c_str());
        unit_.SetQuiet(true);
    }
    // Closes the unit on early returns and exceptions as well. After a finished export the unit
    // has already been closed, so this is then a second call.
    ~OwnUnit() { unit_.CloseQuietly(); }
    OwnUnit(const OwnUnit&) = delete;
    OwnUnit& operator=(const OwnUnit&) = delete;
    // Returns only an open unit; a failure is raised as an error with the file name and the
    // system's reason.
    UNIT& Open() {
        if (!unit_.Open()) RaiseError(Msg::FileCannotBeOpenedBecause, unit_.FileName(), LastFileErrorText());
        return unit_;
    }

private:
    UNIT unit_;
};

// Collects the series a reader delivers, each over the file's calendar.
class ListTarget final : public EDataTarget {
public:
    // Only a reference to the function is kept, so it must outlive the target. The reader member
    // also has to be set before reading starts, because nearly every callback goes through it.
    explicit ListTarget(const std::function<bool(CalendarInfo&)>& askDates) : askDates_(askDates) {}
    std::vector<DataEntry> series;
    // Laid out in the import dialog: the target calendar and the date form are the
    // dialog's, and the values are mapped onto that calendar.
    bool laidOut = false;

    int ReadDateFormat() override {
        if (laidOut) reader->ParseDateFormat(DateFormNeedsOption(reader->dateForm) ? reader->dateForm.c_str() : nullptr);
        return 1;
    }

    Entry FirstEntry() override { return 1; }
    int FlushAtEnd() override { return 1; }
    // Runs more than once per series, from PrepareSeries and BeginSeries, so it must be
    // repeatable. The flag asked_ limits the question to once per file; all undated series then
    // share the answer, or the default calendar after a cancel.
    int ConfirmDates() override {
        if (laidOut) return ConfirmLaidOutDates();
        reader->targetCalendar = reader->fileCalendar;
        if (reader->fileCalendar.type == kCalUndated && reader->fileCalendar.panelKind == kPanelNone) {
            if (!asked_) {
                asked_ = true;
                CalendarInfo c = DefaultCalendar();
                if (askDates_ && askDates_(c)) undated_ = c;
                else undated_ = DefaultCalendar();
            }
            reader->targetCalendar = undated_;
        }
        return 1;
    }
    int AcceptSeries(ValueAccumulator& acc, const char* fileName) override {
        char name[kCellTextSize];
        std::snprintf(name, sizeof name, "%s", fileName ? fileName : "");
        StripQuotes(name);
        // The cut comes after the quotes are stripped, so they use up none of the 16 characters:
        // "CONSUMPTION_TOTAL" in quotes becomes CONSUMPTION_TOTA. A name that then fails
        // validation makes the reader skip the series.
        name[16] = '\0';
        const bool valid = ValidateIdentifier(name);
        std::memcpy(acc.name, name, sizeof acc.name);
        if (!valid) acc.skip = true;
        return valid ? 1 : 0;
    }
    int PrepareSeries(ValueAccumulator&) override {
        ConfirmDates();
        // Without the dialog nobody has chosen a conversion, so values keep their entry numbers;
        // with it, the reader's mapping mode is left as set.
        if (!laidOut) reader->mappingMode = kMapSame;
        return 1;
    }
    void BeginSeries(ValueAccumulator& acc) override {
        series.emplace_back();
        DataEntry* one = &series.back();
        one->name = acc.name;
        one->hasPending = true;
        ConfirmDates();
        // Compacted or expanded values take the entries of the target calendar they cover.
        std::int64_t n = reader->valueCount;
        // Entries count from 1, so the number of values is also the number of the last entry, and
        // mapping that entry gives the length on the target calendar.
        if (laidOut && n > 0 && reader->mappingMode != kMapNoDates && reader->mappingMode != kMapPanels)
            n = MapEntryToCalendar(n, reader->fileCalendar, reader->targetCalendar, false);
        // Filled with missing values in advance, so entries the reader never stores read as
        // missing rather than zero.
        one->pending.assign(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), MissingValue);
    }
    void StoreValue(Entry e, ValueAccumulator& acc) override {
        DataEntry* one = Of(acc);
        if (!one || e < 1) return;
        // Grows when the reader goes past the expected length: storing entry 12 into ten values
        // leaves entry 11 missing. It never shrinks.
        if (e > static_cast<Entry>(one->pending.size())) one->pending.resize(static_cast<std::size_t>(e), MissingValue);
        one->pending[static_cast<std::size_t>(e - 1)] = acc.value;
    }
    void StoreSeries(ValueAccumulator& acc, const CalendarInfo& calendar, const SeriesReadHeader* header) override {
        DataEntry* one = Of(acc);
        if (!one) return;
        // A calendar without dates or panel structure is replaced by the target calendar that
        // ConfirmDates settled.
        one->calendar = calendar.type == kCalUndated && calendar.panelKind == kPanelNone ? reader->targetCalendar : calendar;
        one->calendar.calendarSet = 0;
        // The count is the full stored length, missing values at the end included.
        one->count = static_cast<std::int64_t>(one->pending.size());
        if (header && header->commentCount > 0) {
            one->commentCount = std::min(header->commentCount, 2);
            one->comment1 = header->comments[0];
            if (one->commentCount > 1) one->comment2 = header->comments[1];
        }
    }

private:
    // The dates the dialog settled; a file without dates takes the target's when they were
    // set, else those asked for once.
    int ConfirmLaidOutDates() {
        // Dates found in the file come first, then a target calendar settled in the dialog, and
        // only when neither exists is the user asked, once. A cancel gives the default calendar.
        if (reader->fileDates || IsDated(reader->fileCalendar) || IsPanel(reader->fileCalendar)) return 1;
        if (reader->targetSettled && (IsDated(reader->targetCalendar) || IsPanel(reader->targetCalendar))) return 1;
        if (!asked_) {
            asked_ = true;
            CalendarInfo c = reader->fileCalendar;
            undated_ = askDates_ && askDates_(c) ? c : DefaultCalendar();
        }
        reader->targetCalendar = undated_;
        return 1;
    }

    // The series an accumulator fills: table readers fill several at once, one each.
    DataEntry* Of(const ValueAccumulator& acc) {
        // Entries are found by name because pointers into series go stale when it grows. The
        // search runs from the end, so of two series with one name the newer is filled.
        for (auto it = series.rbegin(); it != series.rend(); ++it)
            if (it->name == acc.name) return &*it;
        return nullptr;
    }
    const std::function<bool(CalendarInfo&)>& askDates_;
    bool asked_ = false;
    CalendarInfo undated_;
};

// The entries handed to a writer, each over its own calendar from entry 1.
class ListSource final : public ECopySource {
public:
    ListSource(const std::vector<DataEntry>& series, const std::function<int(CopyTableOptions&)>& layout)
        : series_(series), layout_(layout) {
        // Table writers hold every series' header at once: each keeps values of its own.
        for (const DataEntry& e : series) {
            values_.push_back(e.pending);
            // The values are fitted to count: with count 5 and three pending values, two missing
            // ones are added; with count 3 and five, two are dropped. Entries must therefore
            // arrive with their pending values filled in, as DataList::SelectedSeries returns
            // them.
            values_.back().resize(static_cast<std::size_t>(std::max<std::int64_t>(e.count, 0)), MissingValue);
        }
    }
    bool abandoned = false;

    std::int64_t SeriesCount() override {
        // Asking for the count also rewinds the walk, so a writer can go through the series again
        // from the first.
        next_ = 0;
        return static_cast<std::int64_t>(series_.size());
    }
    void GetSeries(CopySeriesHeader& h, CopyComments&) override {
        if (next_ >= series_.size()) return;
        const DataEntry& e = series_[next_];
        std::vector<double>& values = values_[next_++];
        h.calendar = e.calendar;
        h.first = h.definedFirst = 1;
        h.last = h.definedLast = static_cast<Entry>(values.size());
        h.nonEmpty = values.empty() ? 0 : 1;
        // Hands out a view of values_, not a copy. It stays valid because values_ is not resized
        // after the constructor, and only as long as this source lives.
        h.data = EntryArray<double>(values.data(), 1, h.last);
        std::snprintf(h.name, sizeof h.name, "%.16s", e.name.c_str());
    }
    void GetValue(Entry entry, CopySeriesHeader& h) override {
        h.value = MissingValue;
        if (entry < h.definedFirst || entry > h.definedLast) return;
        if (const double* p = h.data.at(entry)) h.value = *p;
    }
    int GetOptions(CopyTableOptions& options) override {
        if (!layout_) return 1;
        const int accepted = layout_(options);
        // A refusal is remembered here because WriteSeriesToFile has to tell an abandoned export
        // from a finished one after Copy returns.
        if (!accepted) abandoned = true;
        return accepted;
    }

private:
    const std::vector<DataEntry>& series_;
    const std::function<int(CopyTableOptions&)>& layout_;
    std::size_t next_ = 0;
    std::vector<std::vector<double>> values_;
};

}  // namespace

std::vector<DataEntry> ReadSeriesFromFile(const std::string& path, DataFormatCode code,
                                          const std::function<bool(CalendarInfo&)>& askDates) {
    // The unit outlives the reader, which may close it as it goes.
    OwnUnit unit("Data Import", path, FormatIsBinary(code) ? kUnitBinary : 0);
    std::unique_ptr<EBaseRead> reader = CreateReaderForFormat(code);
    // RejectFormatCode must not return, since the reader is used right after it.
    if (!reader) RejectFormatCode(code);
    reader->topRow = reader->firstDataRow = 0;
    reader->leftColumn = 0;
    reader->labels = 1;
    reader->ParseDateFormat(nullptr);
    reader->SetUnit(&unit.Open());
    ListTarget target(askDates);
    // Reader and target refer to each other, and both links must be in place before ReadInto.
    reader->target = &target;
    target.reader = reader.get();
    reader->ReadInto(target);
    return std::move(target.series);
}

std::vector<DataEntry> ImportSeriesFromFile(const std::string& path, DataFormatCode code, bool& cancelled,
                                            const std::function<bool(CalendarInfo&)>& askDates) {
    cancelled = false;
    std::unique_ptr<EBaseRead> probe = CreateReaderForFormat(code);
    if (!probe) RejectFormatCode(code);
    // Only table readers have a layout to settle in the dialog; other formats are read directly,
    // and cancelled stays false for them.
    if (!dynamic_cast<ETableRead*>(probe.get())) return ReadSeriesFromFile(path, code, askDates);
    OwnUnit unit("Data Import", path, FormatIsBinary(code) ? kUnitBinary : 0);
    std::unique_ptr<EBaseRead> reader = std::move(probe);
    auto& table = static_cast<ETableRead&>(*reader);
    reader->topRow = reader->firstDataRow = reader->leftColumn = 0;
    reader->bottomRow = reader->rightColumn = -999;
    reader->labels = 1;
    reader->startFromTarget = 0;
    reader->targetCalendar = DefaultCalendar();
    reader->ParseDateFormat(nullptr);
    reader->SetUnit(&unit.Open());
    ListTarget target(askDates);
    target.laidOut = true;
    reader->target = &target;
    target.reader = reader.get();
    // The scan needs the open unit and the reader's starting layout, and it runs before the dialog
    // that works on the same reader.
    if (!PrepareImportScan(table)) RaiseError(Msg::FileCannotBeOpenedBecause, path.c_str(), LastFileErrorText());
    int answer = 0;
    // The dialog runs on the GUI thread. The answer and the target are captured by reference, so
    // the call has to finish before this function goes on.
    plat::GuiCall([&] { answer = RunImportDialog(target); });
    if (!answer) {
        // The flag tells a cancel from a file that simply holds no series, as both return an empty
        // list.
        cancelled = true;
        return {};
    }
    // A compaction outside the known range falls back to averaging before any value is converted.
    if (reader->compaction < kCompactAverage || reader->compaction > kCompactLast) reader->compaction = kCompactAverage;
    reader->ReadInto(target);
    return std::move(target.series);
}

bool WriteSeriesToFile(const std::vector<DataEntry>& series, DataFormatCode code, const std::string& path,
                       const std::function<int(CopyTableOptions&)>& layout) {
    // Tried before the unit is opened, so a format without a writer is rejected while the target
    // file is still untouched.
    if (!CreateWriterForFormat(code)) RejectFormatCode(code);
    ListSource source(series, layout);
    // The unit's file takes the path only when complete (OpenFileMode's kFileWrite): an
    // abandoned or failed export leaves a file that was there as it was.
    OwnUnit unit("EXPORT", path, kUnitWrite | kUnitTruncate | (FormatIsBinary(code) ? kUnitBinary : 0));
    UNIT& open = unit.Open();
    const UnitWriteGuard guard(&open);
    std::unique_ptr<EBaseCopy> writer = CreateWriterForFormat(code);
    // Fifteen significant digits keep decimal input tidy: 0.1 is written as 0.1, where seventeen
    // digits would give 0.10000000000000001.
    writer->SetPicture("%.15g");
    writer->SetUnit(&open);
    writer->Copy(source);
    open.FlushLine();
    if (source.abandoned) {
        open.Discard();
        return false;
    }
    // Closed here and not left to the destructor, which ignores the result: a failure while the
    // file is being completed must reach the caller as an error.
    if (!open.CloseQuietly()) RaiseError(Msg::WritingToFileFailed);
    return true;
}

// Has the form the readers expect for askDates. Any dialog result other than 1 counts as a cancel,
// after which they use the default calendar.
bool AskDataFileDates(CalendarInfo& calendar) {
    return RunNewSeriesDateDialog("Data File", &calendar, 0) == 1;
}
