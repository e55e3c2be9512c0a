// The work of DATA and COPY: a reader or writer of the request's format moves the series
// between the workspace and the file.
#include "formats/dataexchange.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/dates.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/messages_5xx.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/text.h"
#include "core/units.h"
#include "formats/odbc.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/writer.h"
#include "language/symbols.h"
#include "language/types.h"

namespace {

// A unit name as the instructions use it: 16 characters, trailing blanks removed.
std::string UnitName(const std::string& given, const char* fallback) {
    // The cut to 16 comes before the blanks are dropped, so a name whose first 16 characters end
    // in blanks loses those too. A name of blanks alone comes out empty, not as the fallback.
    std::string name = given.empty() ? fallback : given.substr(0, 16);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// The target of DATA: matches names in the file against the requested series and creates
// series on demand.
class UserSeriesTarget final : public EDataTarget {
public:
    // Points into the request, which must outlive the read; null when no missing code was given.
    const double* missing = nullptr;
    EntryRange range;
    // The earliest last entry among the series read so far; FinishRead makes it the workspace
    // length.
    Entry smallestLast = kNotGiven;
    // Set when neither the request nor the workspace gives an end; PrepareSeries then works out
    // range.end anew for each series.
    bool endNotGiven = false;
    // Runs parallel to requestedNames: the same index must mean the same series in both.
    std::vector<SERIES*> requested;
    std::vector<std::string> requestedNames;  // upper case; empty once matched
    // -1 means no list was given, so AcceptSeries goes by the wildcard; with 0 or more it accepts
    // listed names only.
    std::int64_t count = -1;
    bool labelsOption = true;
    char like[17] = "*";
    std::string dateForm;
    std::int64_t seriesRead = 0;

    Entry EntryCount() override { return endNotGiven ? -1 : range.end - range.start + 1; }
    std::int64_t RequestedCount() override { return count; }
    int EntryExcluded(Entry e) override { return RangeEntryUsable(range, e) ? 0 : 1; }
    // The code is compared exactly, so a file value that differs from it in the last bit stays an
    // ordinary number.
    double TransformValue(double v) override { return (missing && v == *missing) ? MissingValue : v; }
    // Without a missing code the comparison is with MissingValue itself and changes nothing;
    // invalid values are still brought to the one MissingValue.
    void StoredValues(double* values, std::int64_t count) override {
        const double given = missing ? *missing : MissingValue;
        for (std::int64_t k = 0; k < count; ++k)
            if (!IsValidValue(values[k]) || values[k] == given) values[k] = MissingValue;
    }
    // Tests the upper end only. Once PrepareSeries has set range.end for a series, that end
    // applies here even when none was given.
    int EntryInRange(Entry e) override { return (range.end == kNotGiven || e <= range.end) ? 1 : 0; }
    int FlushAtEnd() override { return 1; }
    // Refused when there is a mask, because the range then holds entries that must not be written.
    int TakesColumns() override { return range.mask.empty() ? 1 : 0; }
    Entry FirstEntry() override { return range.start == kNotGiven ? 1 : range.start; }
    // An entry outside the series' storage has no address, and its value is dropped.
    void StoreValue(Entry e, ValueAccumulator& acc) override {
        if (double* p = acc.data.at(e)) *p = acc.value;
    }
    // Labels are turned off only if the reader can do without them; otherwise the request's wish
    // is passed over and the read goes on.
    int CheckLabels() override {
        if (!labelsOption && reader->CanReadWithoutLabels()) reader->labels = 0;
        return 1;
    }
    int ReadDateFormat() override {
        reader->ParseDateFormat(dateForm.c_str());
        return 1;
    }
    int RequestedName(std::int64_t index, char* name) override {
        if (index < 0 || index >= static_cast<std::int64_t>(requested.size())) return 0;
        CopyCellText(name, requested[static_cast<std::size_t>(index)]->Name());
        return 1;
    }
    int AcceptSeries(ValueAccumulator& acc, const char* fileName) override;
    int PrepareSeries(ValueAccumulator& acc) override;
    void FinishRead() override;
};

// Decides whether a column becomes a series and sets acc.series and acc.name if so. With a list,
// the name must match a request not yet matched; without one, it must fit the wildcard, be a valid
// name and not belong to another kind of object. 0 skips the column.
int UserSeriesTarget::AcceptSeries(ValueAccumulator& acc, const char* fileName) {
    char name[kCellTextSize];
    // strncpy leaves a name that fills the buffer without its end, so the terminator is set by
    // hand; a null name becomes an empty one.
    std::strncpy(name, fileName ? fileName : "", sizeof name - 1);
    name[sizeof name - 1] = '\0';
    StripQuotes(name);
    if (count >= 0) {
        char field[17] = {};
        NameCopyPad16(field, name);
        // The first open request of the name wins and is then closed. With X listed twice, two
        // columns X go to the first and the second request; a third X finds none and is skipped.
        for (std::size_t k = 0; k < requestedNames.size(); ++k) {
            if (requestedNames[k].empty()) continue;
            char want[17] = {};
            NameCopyPad16(want, requestedNames[k].c_str());
            // The padded fields hold 16 characters, so without the length test a label of 20
            // characters could match a series by its first 16.
            if (std::strlen(name) <= 16 && NameEqual16(field, want)) {
                requestedNames[k].clear();
                acc.series = requested[k];
                NameToText16(acc.name, field);
                return 1;
            }
        }
        return 0;
    }
    // A name outside the wildcard is skipped without a warning, unlike the refusals below.
    if (!NameMatchWildcard16(name, like)) return 0;
    char valid[kCellTextSize];
    std::strcpy(valid, name);
    // The length is tested first because acc.name takes 16 characters: a longer label is refused
    // with a warning rather than shortened to a name the file does not hold.
    if (std::strlen(valid) > 16 || !ValidateSeriesName(valid)) {
        ReportWarning(Msg::NotValidSeriesName, name[0] ? name : "(an empty label)");
        return 0;
    }
    // A name that stands for something else (a reserved variable like T, a scalar) cannot
    // become a series: that column is skipped and the rest is read.
    if (const SymbolEntry* e = LookupSymbol(valid);
        e && KindOf(e->type) != kKindSeries && !(e->kind == kSymbolReserved && e->type == kTypeUndefined)) {
        if (e->kind == kSymbolReserved)
            ReportWarning(Msg::ReservedName, valid);
        else
            ReportWarning(Msg::AlreadyAnotherKindOfObject, valid);
        return 0;
    }
    SERIES* s = LookupIdentifier(valid);
    if (!s) return 0;
    acc.series = s;
    std::strncpy(acc.name, valid, 16);
    acc.name[16] = '\0';
    return 1;
}

// Settles the range for this series, gets its storage and clears what the file is to replace.
// Giving 0 before the storage step leaves the series as it was.
int UserSeriesTarget::PrepareSeries(ValueAccumulator& acc) {
    if (range.start == kNotGiven) range.start = 1;
    if (endNotGiven) {
        const std::int64_t n = reader->valueCount;
        if (n <= 0) return 0;
        Entry last;
        // Without dates, or with panels, values are counted from the start: start 5 and 10 values
        // give 5 + 10 - 1 = 14. Otherwise the count is mapped from the file's calendar to the
        // target's.
        if (reader->mappingMode == kMapNoDates || reader->mappingMode == kMapPanels)
            last = range.start + n - 1;
        else
            last = MapEntryToCalendar(n, reader->fileCalendar, reader->targetCalendar, false);
        if (last < range.start) return 0;
        range.end = last;
        // Keeps the minimum: series ending at 120, 96 and 110 leave 96.
        if (smallestLast == kNotGiven || last < smallestLast) smallestLast = last;
    }
    // A series without storage gets storage that holds only missing values.
    const bool fresh = !acc.series->HasStorage();
    // HasStorage had to be asked before this call, since afterwards a new series could not be told
    // from an old one.
    acc.data = PrepareSeriesForWriting(acc.series, range);
    if (acc.data.empty()) return 0;
    // The range takes what the file holds: entries the file has no value for are missing.
    if (!fresh) {
        // One fill over the whole range is valid only if both ends lie in the storage and no mask
        // leaves entries out.
        if (double* p = acc.data.at(range.start); p && range.mask.empty() && acc.data.contains(range.end)) {
            std::fill(p, p + (range.end - range.start + 1), MissingValue);
        } else {
            // Entry by entry, entries the mask excludes keep their old values and those outside
            // the storage are passed over.
            for (Entry e = range.start; e <= range.end; ++e)
                if (RangeEntryUsable(range, e))
                    if (double* q = acc.data.at(e)) *q = MissingValue;
        }
    }
    ++seriesRead;
    return 1;
}

// Names still not empty were never matched by AcceptSeries. When no end was known beforehand, the
// data set the workspace length: with 96 as the smallest last entry, the default length becomes 96
// and the sample 1 to 96, replacing any sample and skip list in force.
void UserSeriesTarget::FinishRead() {
    for (std::size_t k = 0; k < requestedNames.size(); ++k)
        if (!requestedNames[k].empty()) ReportWarning(Msg::SeriesNotInDataFile, requestedNames[k].c_str());
    if (endNotGiven && seriesRead > 0 && smallestLast != kNotGiven) {
        TheWorkspace().defaultLength = smallestLast;
        TheWorkspace().sample.start = 1;
        TheWorkspace().sample.end = smallestLast;
        TheWorkspace().sample.skipList = nullptr;
        TheWorkspace().sampleInForce = 1;
    }
}

}  // namespace

UNIT* OpenReaderUnit(DataFormatCode code, const std::string& given) {
    const std::uint32_t flags = FormatFlags(code);
    if (!(flags & kCapNamedUnit)) return nullptr;
    const std::string name = UnitName(given, "DATA");
    UNIT* unit = nullptr;
    // Such a format works on a unit that is already there, so it is looked up and not opened here.
    if (flags & kCapUnitExists) {
        unit = FindUnit(name.c_str(), kFindOrRaise);
    } else {
        if (FormatNeedsOwnFile(code)) {
            UNIT* existing = FindUnit(name.c_str(), kFindWithFile);
            if (StrCmpNoCase(name.c_str(), "INPUT") == 0 || (existing && existing->IsFixed()))
                RaiseErrorHere(Msg::UnitCannotBeRead, name.c_str());
        }
        // The INPUT unit of a batch run is the program file itself, which the interpreter
        // is reading: a reader taking it over would read the program from its first line
        // and leave the run to start the program again, without end. Its data need a file
        // of their own, whatever the format.
        UNIT* input = FindUnit("INPUT", kFindWithFile);
        UNIT* wanted = FindUnit(name.c_str(), kFindWithFile);
        // Final targets are compared, not names, so a unit of another name that leads to the same
        // file as INPUT is refused too.
        if (input && wanted && wanted->FinalTarget() == input->FinalTarget() && input->FinalTarget()->IsOpen())
            RaiseErrorHere(Msg::UnitCannotBeRead, wanted->Name());
        unit = OpenUnit(name.c_str(), FormatIsBinary(code) ? kOpenReadBinary : kOpenReadText, static_cast<int>(code));
    }
    if (!unit) AbandonInstruction();
    return unit;
}

// Sets up the reader, its unit and the target in turn, then hands control to ReadInto, which calls
// back into the target. The workspace length may already be set before the read begins.
void RunData(const DataRequest& q) {
    const DataFormatCode code = FormatTakenBy(q.format, kFormatFree, kTakenByData);
    std::unique_ptr<EBaseRead> reader = CreateReaderForFormat(code);
    if (code == kFormatFortran) reader->SetSourceText(q.format.c_str());

    UNIT* unit = OpenReaderUnit(code, q.unit);

    reader->verbose = q.verbose ? 1 : 0;
    reader->blankIsMissing = q.blankIsMissing ? 1 : 0;
    // Request rows count from 1 and the reader's from 0: top 3 gives row 2. Without a top, skip 2
    // also starts at row 2, as two rows are passed over.
    reader->topRow = q.top > 0 ? q.top - 1 : std::max<std::int64_t>(q.skip, 0);
    reader->firstDataRow = reader->topRow;
    reader->leftColumn = q.left > 0 ? q.left - 1 : 0;
    reader->bottomRow = q.bottom > 0 ? q.bottom - 1 : -999;
    reader->rightColumn = q.right > 0 ? q.right - 1 : -999;
    // A select value takes precedence over compact. It is clamped before the cast so that a large
    // 64-bit value cannot wrap into another int.
    if (q.select != 0) {
        reader->compaction = kCompactSelect;
        reader->selectedEntry = static_cast<int>(std::clamp<std::int64_t>(q.select, -1000000, 1000000));
    } else {
        reader->compaction = std::clamp(q.compact, 1, 7);
    }
    reader->mappingMode = reader->compaction;
    reader->organization = q.organization;
    if (q.organization == 1 && !reader->AllowsOrganization1()) reader->organization = 0;
    reader->fileDates = 0;
    reader->targetCalendar = TheWorkspace().calendar;

    UserSeriesTarget target;
    target.missing = q.missingGiven ? &q.missing : nullptr;
    target.labelsOption = q.labels;
    target.dateForm = q.dateForm;
    // The flag decides, not the length of the list: an empty list that was given sets count to 0
    // and accepts nothing.
    if (q.listGiven) {
        target.requested = q.series;
        target.count = static_cast<std::int64_t>(q.series.size());
        for (SERIES* s : q.series) {
            // The name goes through the 16-character field so that it has the same form as the
            // labels AcceptSeries compares it with.
            char field[17] = {};
            NameCopyPad16(field, s->Name());
            char text[17];
            NameToText16(text, field);
            target.requestedNames.emplace_back(text);
        }
    }
    if (!q.like.empty()) {
        std::strncpy(target.like, q.like.c_str(), 16);
        target.like[16] = '\0';
    }

    // The range.
    const bool smpl = TheWorkspace().sampleInForce != 0;
    EntryRange& range = target.range;
    range.start = q.start;
    // The order is the request, the sample, then entry 1 if the workspace has a length. Failing
    // all three, start stays open and PrepareSeries makes it 1.
    if (range.start == kNotGiven) {
        if (smpl && TheWorkspace().sample.start != kNotGiven)
            range.start = TheWorkspace().sample.start;
        else if (TheWorkspace().defaultLength.load() != kNotGiven)
            range.start = 1;
    }
    range.end = q.end;
    if (range.end == kNotGiven) range.end = (smpl && TheWorkspace().sample.end != kNotGiven) ? TheWorkspace().sample.end : TheWorkspace().defaultLength.load();
    // The first end given sets the length of a workspace that has none. This must follow the
    // choice of range.end, which falls back on that same length.
    if (range.end != kNotGiven && TheWorkspace().defaultLength.load() == kNotGiven) TheWorkspace().defaultLength = range.end;
    target.endNotGiven = range.end == kNotGiven;
    // The mask needs both ends; with either one open, the skip list is not applied.
    if (smpl && TheWorkspace().sample.skipList && range.start != kNotGiven && range.end != kNotGiven) BuildSmplMask(range, nullptr);

    reader->SetUnit(unit);
    if (code == kFormatOdbc) reader->SetSourceText(BuildOdbcQuery("DATA(FORMAT=ODBC)", q.sql, q.queryUnit).c_str());
    else if (!q.server.empty()) reader->SetSourceText(q.server.c_str());
    if (!q.sheet.empty()) {
        reader->sheetGiven = 1;
        reader->sheetName = q.sheet;
    }
    // Reader and target point at each other, and both links must be in place before ReadInto: the
    // target's methods use the reader's value count, calendars and mapping mode.
    reader->target = &target;
    target.reader = reader.get();
    reader->ReadInto(target);
}

// COPY.

namespace {

// Hands the workspace series to a writer one after another. The position in the list is state:
// SeriesCount sets it back to the first series and GetSeries moves it on, so a pass must begin
// with SeriesCount.
class SeriesCopy final : public ECopySource {
public:
    std::vector<SERIES*> series;
    std::size_t next = 0;
    Entry start = kNotGiven, end = kNotGiven;
    EntryRange mask;
    bool hasMask = false;
    int organization = 1;
    CalendarInfo calendar;
    int dates = 0;
    int verbose = 0;

    std::int64_t SeriesCount() override {
        next = 0;
        return static_cast<std::int64_t>(series.size());
    }
    void GetSeries(CopySeriesHeader& h, CopyComments&) override {
        SERIES* s = next < series.size() ? series[next++] : nullptr;
        h.calendar = calendar;
        if (!s) return;
        h.data = s->Storage();
        SeriesDefinedRange(s, h.definedFirst, h.definedLast);
        // A given start or end replaces the series' own, so the range may reach past its data;
        // GetValue and GetValues fill those entries with missing values.
        h.first = start != kNotGiven ? start : h.definedFirst;
        h.last = end != kNotGiven ? end : h.definedLast;
        h.nonEmpty = h.last != kEmpty && h.first != kEmpty ? 1 : 0;
        if (h.nonEmpty && calendar.panelKind == kPanelPerDay) {
            // Moves the start back to the first entry of its block: with a panel size of 24, entry
            // 30 gives 29 / 24 * 24 + 1 = 25.
            const std::int64_t n = PanelSize(calendar);
            h.first = (h.first - 1) / n * n + 1;
        }
        std::strncpy(h.name, s->Name(), 16);
        h.name[16] = '\0';
    }
    void GetValue(Entry e, CopySeriesHeader& h) override {
        h.value = MissingValue;
        if (h.definedFirst == kEmpty || e < h.definedFirst || e > h.definedLast) return;
        if (const double* p = h.data.at(e)) h.value = *p;
    }
    void GetValues(Entry first, Entry last, CopySeriesHeader& h, double* out) override {
        // Within the defined range and the storage the values lie in one piece.
        const Entry from = h.definedFirst == kEmpty ? last + 1 : std::max(first, h.definedFirst);
        const Entry to = h.definedFirst == kEmpty ? last : std::min(last, h.definedLast);
        // A series with no defined value arrives here with from one past to, and so takes the base
        // class's way, as does a range not wholly in storage.
        if (from > to || !h.data.contains(from) || !h.data.contains(to)) {
            ECopySource::GetValues(first, last, h, out);
            return;
        }
        // For entries 1 to 10 of a series defined from 3 to 8, this writes 2 missing values, then
        // 6 copied ones, then 2 missing.
        std::fill(out, out + (from - first), MissingValue);
        std::memcpy(out + (from - first), h.data.at(from), static_cast<std::size_t>(to - from + 1) * sizeof(double));
        std::fill(out + (to - first + 1), out + (last - first + 1), MissingValue);
    }
    int GetOptions(CopyTableOptions& o) override {
        o.organization = organization;
        o.verbose = verbose;
        o.dates = dates;
        return 1;
    }
    int EntryIncluded(Entry e) override { return hasMask ? (RangeEntryUsable(mask, e) ? 1 : 0) : 1; }

    // Whether the writers will find something to write: a series with a range that is
    // not empty, by the rule of GetSeries.
    bool AnythingToWrite() {
        const std::int64_t n = SeriesCount();
        bool found = false;
        for (std::int64_t i = 0; i < n && !found; ++i) {
            CopySeriesHeader h;
            CopyComments unused;
            GetSeries(h, unused);
            found = h.nonEmpty && h.first != kEmpty && h.last >= h.first;
        }
        // The trial pass moved the position on; without this reset, a following GetSeries would
        // start in the middle of the list.
        next = 0;
        return found;
    }
};

}  // namespace

void RunCopy(const CopyRequest& q) {
    SeriesCopy source;
    source.calendar = TheWorkspace().calendar;
    // Dates are written only if the workspace calendar has some to give, whatever was asked.
    source.dates = (q.dates && (IsDated(TheWorkspace().calendar) || TheWorkspace().calendar.panelKind != kPanelNone)) ? 1 : 0;
    source.verbose = q.verbose ? 1 : 0;
    source.organization = q.organization == 1 ? 1 : 0;

    const DataFormatCode code = FormatTakenBy(q.format, kFormatFree, kTakenByCopy);
    std::unique_ptr<EBaseCopy> writer = CreateWriterForFormat(code);
    if (code == kFormatFortran) writer->SetSourceText(q.format.c_str());

    writer->SetPictureText(q.picture);

    source.series = q.series;
    // No list means all user series of the workspace.
    if (source.series.empty())
        for (Entry n = 0; SERIES* s = NthUserSeries(n); ++n) source.series.push_back(s);
    Entry start = q.start, end = q.end;
    const bool smpl = TheWorkspace().sampleInForce != 0;
    // The sample fills in only the ends the request left open.
    if (smpl) {
        if (start == kNotGiven && TheWorkspace().sample.start != kNotGiven) start = TheWorkspace().sample.start;
        if (end == kNotGiven && TheWorkspace().sample.end != kNotGiven) end = TheWorkspace().sample.end;
    }
    if (q.smplCode || (smpl && TheWorkspace().sample.skipList)) {
        // A mask needs two definite ends, so open ones take 1 and the workspace length. These then
        // also serve as the range of all series. If the length is unknown too, no mask is built.
        if (start == kNotGiven) start = 1;
        if (end == kNotGiven) end = TheWorkspace().defaultLength.load();
        if (end != kNotGiven && end >= start) {
            source.mask.start = start;
            source.mask.end = end;
            AllocRangeMask(source.mask);
            BuildSmplMask(source.mask, q.smplCode);
            source.hasMask = true;
        }
    }
    source.start = start;
    source.end = end;

    // Opening the unit starts its file anew: refuse what would write nothing first, so
    // that the file stays as it was.
    if (start != kNotGiven && end != kNotGiven && end < start) RaiseErrorHere(Msg::RangeToRunsBackwards, static_cast<long>(start), static_cast<long>(end));
    // Must come after the range is stored in the source, since the trial uses it.
    if (!source.AnythingToWrite()) RaiseErrorHere(Msg::NoSeriesOfListHasValue);

    const std::string name = UnitName(q.unit, "COPY");
    // A FAME database is opened by its interface, by name: the file is not the system's to
    // open (or start anew).
    UNIT* unit = code == kFormatFame ? FindUnit(name.c_str(), kFindOrRaise)
                                     : OpenUnit(name.c_str(), FormatIsBinary(code) ? kOpenWriteBinary : kOpenWriteText,
                                                static_cast<int>(code));
    if (!unit) AbandonInstruction();
    const UnitWriteGuard guard(unit);

    writer->SetUnit(unit);
    writer->across = code == kFormatFree ? (source.dates ? 4 : 5) : 0;
    writer->headerLines = q.header ? 1 : 0;
    writer->Copy(source);
    // The writer may have closed the unit itself, hence the test; a fixed unit stays open.
    if (unit->IsOpen() && !unit->IsFixed()) unit->Close();
}
