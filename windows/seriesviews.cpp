// The covariance matrix and the data table of the Series window's selected series.
#include "windows/seriesviews.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/datelabels.h"
#include "core/errors.h"
#include "core/messages_5xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "regression/covtable.h"
#include "regression/report.h"

namespace {

// The series of a number: 506 for one that was released.
SERIES* LiveSeries(std::int64_t number) {
    SERIES* s = SeriesByNumber(number);
    // Callers use the pointer without testing it (NameOf reads the label straight away), so a null
    // must not get past this line.
    if (!s) RaiseErrorHere(Msg::SeriesNotDefined, std::to_string(number).c_str(), "Using", number, number);
    return s;
}

std::string NameOf(const SERIES* s, std::size_t longest) {
    char label[64];
    return std::string(s->LabelText(label, sizeof label)).substr(0, longest);
}

}  // namespace

bool ReadSeriesCovariance(const std::vector<std::int64_t>& numbers, SeriesCovariance& out) {
    out = {};
    std::vector<SERIES*> series;
    // Each number is resolved before a range is worked out, so a released series ends the read
    // before anything is computed.
    for (const std::int64_t n : numbers) series.push_back(LiveSeries(n));
    if (series.empty()) return false;
    EntryRange range;
    for (SERIES* s : series) TrimRangeToSeries(range, s, 0);
    // A bound still not given after the trimming means there is no common range to read.
    if (range.start == kNotGiven || range.end == kNotGiven) return false;
    const bool smplList = TheWorkspace().sampleInForce && TheWorkspace().sample.skipList;
    if (range.start > range.end) {
        // Only a SMPL list makes a reversed range an error; otherwise there is no data.
        if (smplList) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        return false;
    }
    // The mask takes the SMPL exclusions first, then the loop below drops the entries where a
    // series is missing; the range must be final by then.
    BuildSmplMask(range, nullptr);
    for (SERIES* s : series) MaskMissingEntries(range, s, 0);

    // The entries kept: usable for SMPL, and a valid value of every series there (a series
    // without data keeps none).
    const std::size_t k = series.size();
    std::vector<Entry> kept;
    std::vector<double> rows;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        bool all = true;
        // The scan stops at the first series without a valid value. One gap drops the entry for
        // the other series too, so that the covariances share one sample and one divisor.
        for (std::size_t i = 0; i < k && all; ++i) {
            const double* v = SeriesEntryAddress(series[i], t);
            all = v && IsValidValue(*v);
        }
        if (!all) continue;
        kept.push_back(t);
        // Rows are stored one kept entry after another, k values each, so series i of kept entry r
        // is at r * k + i.
        for (std::size_t i = 0; i < k; ++i) rows.push_back(*SeriesEntryAddress(series[i], t));
    }
    const auto m = static_cast<std::int64_t>(kept.size());
    if (m == 0) return false;
    out.means.assign(k, 0.0);
    for (std::int64_t r = 0; r < m; ++r)
        for (std::size_t i = 0; i < k; ++i) out.means[i] += rows[static_cast<std::size_t>(r) * k + i];
    for (double& mean : out.means) mean /= static_cast<double>(m);
    // Element (i, j) with j <= i sits at i(i+1)/2 + j. Three series need 6 cells, and element (2,
    // 1) is cell 4.
    out.packed.assign(k * (k + 1) / 2, 0.0);
    std::vector<double> d(k);
    for (std::int64_t r = 0; r < m; ++r) {
        for (std::size_t i = 0; i < k; ++i) d[i] = rows[static_cast<std::size_t>(r) * k + i] - out.means[i];
        // The pointer walks the triangle in the same order as the two loops, so the loops must
        // keep running j from 0 to i inside i.
        double* p = out.packed.data();
        for (std::size_t i = 0; i < k; ++i)
            for (std::size_t j = 0; j <= i; ++j) *p++ += d[i] * d[j];
    }
    // The divisor is the count, not the count less one: the values 1 and 3 have mean 2 and
    // variance (1 + 1) / 2 = 1.
    for (double& v : out.packed) v /= static_cast<double>(m);
    out.used = m;
    for (SERIES* s : series) out.names.push_back(NameOf(s, 16));
    return true;
}

QuickReport CovarianceReport(const SeriesCovariance& moments) {
    const auto n = static_cast<std::int64_t>(moments.names.size());
    // CovarianceReport indexes the triangle without further checks, so moments whose size does not
    // fit the number of names are refused here.
    if (n == 0 || moments.packed.size() != static_cast<std::size_t>(n * (n + 1) / 2)) return nullptr;
    QuickReport report(NewSpreadReport(kPoolLocked));
    report->SetTitle("Covariance\\Correlation Matrix");
    // The labels are fixed-width slots filled with zeros, and the copy below stops one byte short
    // of a slot, so a name that is cut still ends in a zero.
    std::vector<char> labels(static_cast<std::size_t>(n * kCovarianceLabelBytes), 0);
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string& name = moments.names[static_cast<std::size_t>(i)];
        std::memcpy(labels.data() + i * kCovarianceLabelBytes, name.data(),
                    std::min<std::size_t>(name.size(), kCovarianceLabelBytes - 1));
    }
    FillLabelledSymmetricMatrix(*report, labels.data(), moments.packed.data(), n);
    // The table writes the correlations above the diagonal as cells it does not show;
    // here they are the view's point, so they are shown.
    const std::int64_t top = report->CurrentRow() - (n - 1);
    const double* packed = moments.packed.data();
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = i + 1; j < n; ++j) {
            // The two diagonal cells are the variances. For i = 0 and j = 1 they are cells 0 and
            // 2, with the covariance in cell 1: variances 4 and 9 and covariance 3 give 3 / 6 =
            // 0.5.
            const double product = packed[i * (i + 1) / 2 + i] * packed[j * (j + 1) / 2 + j];
            const double r = product > 0.0 ? packed[j * (j + 1) / 2 + i] / std::sqrt(product) : 0.0;
            report->PutReal(top + i, j + 1, kCellRight, r);
            report->SetPicture(top + i, top + i, j + 1, j + 1, "%8.5lf");
        }
    report->FitColumnWidths(kReportAllColumns);
    return report;
}

std::vector<RangeSeries> ReadRangeSeries(const std::vector<std::int64_t>& numbers) {
    std::vector<RangeSeries> out;
    for (const std::int64_t n : numbers) {
        SERIES* s = LiveSeries(n);
        RangeSeries r;
        r.name = NameOf(s, 32);
        SeriesDefinedRange(s, r.first, r.last);
        // A series without a value keeps kEmpty bounds and no values, which DataViewReport answers
        // with null.
        if (r.first != kEmpty && r.last != kEmpty) {
            EntryRange range;
            range.start = r.first;
            range.end = r.last;
            SeriesEnsureRange(s, range, "Using");
            for (Entry t = r.first; t <= r.last; ++t) {
                const double* v = SeriesEntryAddress(s, t);
                // An entry without an address still takes a place, so values holds exactly last -
                // first + 1 numbers; DataViewReport indexes it by t - first.
                r.values.push_back(v ? *v : MissingValue);
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

QuickReport DataViewReport(const std::vector<RangeSeries>& series, const CalendarInfo& calendar) {
    Entry first = kEmpty, last = kEmpty;
    for (const RangeSeries& s : series) {
        if (s.first == kEmpty || s.last == kEmpty || s.last < s.first) return nullptr;
        // The table covers the union of the ranges: 3..10 and 5..12 give 3..12, which is 10 rows.
        first = first == kEmpty ? s.first : std::min(first, s.first);
        last = last == kEmpty ? s.last : std::max(last, s.last);
    }
    if (first == kEmpty || last < first) return nullptr;
    const auto columns = static_cast<std::int64_t>(series.size()) + 1;
    QuickReport report(NewSpreadReport(kPoolLocked));
    report->SetTitle("Data View");
    report->EnsureSize(last - first + 1, columns);
    report->DefineColumn(0, 10, '0', "Entry", kCellCentre);
    for (std::size_t k = 0; k < series.size(); ++k)
        report->DefineColumn(static_cast<std::int64_t>(k) + 1, 13, 'O', series[k].name.substr(0, 32).c_str(), kCellCentre);
    for (std::size_t k = 0; k < series.size(); ++k) {
        const RangeSeries& s = series[k];
        // Rows count from the earliest entry of the union, values from the series' own first
        // entry, hence the two different offsets.
        for (Entry t = s.first; t <= s.last; ++t)
            report->PutReal(t - first, static_cast<std::int64_t>(k) + 1, kCellRight,
                            s.values[static_cast<std::size_t>(t - s.first)]);
    }
    char label[kDateLabelBytes];
    for (Entry t = first; t <= last; ++t)
        report->PutText(t - first, 0, kCellLeft, FormatEntryDate(t, calendar, label, 1));
    report->SetCurrentRow(last - first + 1);
    return report;
}
