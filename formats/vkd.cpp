// The native data file behind DATA and COPY.
#include "formats/vkd.h"

#include <bit>
#include <cstring>

#include "core/errors.h"
#include "core/messages_18xx.h"
#include "core/units.h"
#include "formats/cells.h"

namespace {

// Null when there is no unit, no final target or no open stream; both callers turn that into an
// error.
std::FILE* UnitStream(UNIT* unit) {
    UNIT* target = unit ? unit->FinalTarget() : nullptr;
    return target ? target->file : nullptr;
}

}  // namespace

int DataVosk::OpenFile() {
    std::FILE* stream = UnitStream(unit_);
    if (!stream || !file_.OpenExisting(stream)) RaiseErrorHere(Msg::NotNativeDataFile, unit_ ? unit_->FileName() : "");
    seriesTotal = file_.Header().seriesCount;
    // Record 0 makes the next NextSeries call start at the head of the directory.
    record_ = 0;
    steps_ = 0;
    return 1;
}

int DataVosk::NextSeries(SeriesReadHeader& header) {
    const std::int32_t next = file_.NextSeriesRecord(record_, steps_);
    if (next == 0) return 0;
    // The selection decides which series SeriesName and Series() speak of, here and later in
    // ReadSeriesHeader.
    file_.SelectSeries(next);
    record_ = next;
    char name[17];
    file_.SeriesName(name);
    std::snprintf(CellTextBuffer(), kCellTextSize, "%s", name);
    header.valueCount = file_.Series().valueCount;
    fileDates = 0;
    return 1;
}

int DataVosk::ReadSeriesHeader(SeriesReadHeader& header) {
    file_.SeriesName(header.name);
    header.calendar = file_.Series().calendar;
    header.valueCount = file_.Series().valueCount;
    header.commentCount = file_.GetSeriesComments(header.comments);
    // The whole chain is read before any value is taken, so a damaged series is an error
    // even when the workspace takes only its first values.
    values_ = file_.ReadSeriesValues();
    next_ = 0;
    return 1;
}

// The index is ignored: values go out in file order through next_, and 0 tells that the series is
// used up.
int DataVosk::NextValue(std::int64_t, ValueAccumulator&) {
    if (next_ >= values_.size()) return 0;
    currentNumber = values_[next_++];
    return 1;
}

int DataVosk::ValueStatus() {
    // The top 16 bits hold the sign, the exponent and the first four fraction bits. Infinities and
    // quiet NaNs match the list, which an ordinary comparison could not do for NaN; 1.0 has 0x3FF0
    // and gives 2.
    const auto top = static_cast<std::uint16_t>(std::bit_cast<std::uint64_t>(currentNumber) >> 48);
    return top == 0x7FF0 || top == 0x7FF8 || top == 0xFFF0 || top == 0xFFF4 || top == 0xFFF8 ? 3 : 2;
}

void CopyVosk::BeginFile(ECopySource&) {
    std::FILE* stream = UnitStream(unit_);
    if (!stream) RaiseErrorHere(Msg::WritingToFileFailed);
    file_.CreateNew(stream, 4);
}

void CopyVosk::BeginSeries(CopySeriesHeader& header, CopyComments& comments) {
    file_.NewSeriesHeader(0);
    // A fresh buffer keeps the previous series' state out of this one. The file is given its
    // address, so it has to be a member and not a local.
    buffer_ = VkdDataBuffer();
    file_.UseBuffer(&buffer_);
    file_.SetSeriesName(header.name);
    // The first value written becomes entry 1 on the file, so the calendar has to start at the
    // date of header.first.
    file_.Series().calendar = CalendarStartingAt(header.first, header.calendar);
    file_.Series().calendar.calendarSet = 0;
    file_.SetSeriesComments(comments.count, comments.lines[0], comments.lines[1]);
}

void CopyVosk::WriteValue(CopySeriesHeader& header) { file_.PutValue(header.value); }

void CopyVosk::WriteValues(CopySeriesHeader&, const double* values, std::int64_t count) { file_.PutValues(values, count); }

void CopyVosk::EndSeries(CopySeriesHeader&) { file_.FinishValues(); }

void CopyVosk::EndFile() { file_.Flush(); }
