// The DATA and COPY handlers: options and parameters from the parsed instruction into the
// requests that the data formats carry out.
#include "formats/dataexchange.h"

#include "instructions/registration.h"

#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages_18xx.h"
#include "core/seriestable.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/optiongroups.h"
#include "language/options.h"
#include "language/params.h"
#include "language/view.h"

namespace {

// DATA's options, in their order.
constexpr OptionDescriptor kDataOptions[] = {
    {"ORGANIZATION", OptionKind::Choice, 0, "OBSERVATIONS VARIABLES COLUMNS ROWS MULTIPLEROWS", 2, {}, "ORG"},
    {"UNIT", OptionKind::Text, 0, nullptr, 0},
    {"FORMAT", OptionKind::Text, 0, nullptr, 0},
    {"COMPACT", OptionKind::Choice, 0, "AVERAGE GEOMETRIC SUM MAXIMUM MINIMUM FIRST LAST", 1},
    {"SELECT", OptionKind::Integer, 0, nullptr, 0},
    {"LABELS", OptionKind::Switch, 0, nullptr, 1},
    {"MISSING", OptionKind::Real, 0, nullptr, 0},
    {"VERBOSE", OptionKind::Switch, 0, nullptr, 0},
    {"BLANKS", OptionKind::Choice, 0, "ZEROS MISSING", 1},
    {"CALENDAR", OptionKind::Text, 0, nullptr, 0},
    {"SQL", OptionKind::Text, 0, nullptr, 0},
    {"SHEET", OptionKind::Text, 0, nullptr, 0},
    {"QUERY", OptionKind::Text, 0, nullptr, 0},
    {"DATEFORM", OptionKind::Text, 0, nullptr, 0},
    {"SKIP", OptionKind::Integer, 0, nullptr, 0},
    {"TOP", OptionKind::Integer, 0, nullptr, 0},
    {"LEFT", OptionKind::Integer, 0, nullptr, 0},
    {"BOTTOM", OptionKind::Integer, 0, nullptr, 0},
    {"RIGHT", OptionKind::Integer, 0, nullptr, 0},
    {"SERVER", OptionKind::Text, 0, nullptr, 0},
    {"LIKE", OptionKind::Text, 0, nullptr, 0},
};
// Positions in kDataOptions, resolved by name at compile time, so the table's order can change
// without touching InstrData.
constexpr auto kDOrg = OptionIndex(kDataOptions, "ORGANIZATION");
constexpr auto kDUnit = OptionIndex(kDataOptions, "UNIT");
constexpr auto kDFormat = OptionIndex(kDataOptions, "FORMAT");
constexpr auto kDCompact = OptionIndex(kDataOptions, "COMPACT");
constexpr auto kDSelect = OptionIndex(kDataOptions, "SELECT");
constexpr auto kDLabels = OptionIndex(kDataOptions, "LABELS");
constexpr auto kDMissing = OptionIndex(kDataOptions, "MISSING");
constexpr auto kDVerbose = OptionIndex(kDataOptions, "VERBOSE");
constexpr auto kDBlanks = OptionIndex(kDataOptions, "BLANKS");
constexpr auto kDSql = OptionIndex(kDataOptions, "SQL");
constexpr auto kDSheet = OptionIndex(kDataOptions, "SHEET");
constexpr auto kDQuery = OptionIndex(kDataOptions, "QUERY");
constexpr auto kDDateForm = OptionIndex(kDataOptions, "DATEFORM");
constexpr auto kDSkip = OptionIndex(kDataOptions, "SKIP");
constexpr auto kDTop = OptionIndex(kDataOptions, "TOP");
constexpr auto kDLeft = OptionIndex(kDataOptions, "LEFT");
constexpr auto kDBottom = OptionIndex(kDataOptions, "BOTTOM");
constexpr auto kDRight = OptionIndex(kDataOptions, "RIGHT");
constexpr auto kDServer = OptionIndex(kDataOptions, "SERVER");
constexpr auto kDLike = OptionIndex(kDataOptions, "LIKE");

// Only COPY's own options. The instruction is registered with the joined table below, so this one
// must not be used to compute indices.
constexpr OptionDescriptor kCopyOwnOptions[] = {
    {"ORGANIZATION", OptionKind::Choice, 0, "OBSERVATIONS VARIABLES COLUMNS ROWS", 2, {}, "ORG"},
    {"UNIT", OptionKind::Text, 0, nullptr, 0},
    {"FORMAT", OptionKind::Text, 0, nullptr, 0},
    {"DATES", OptionKind::Switch, 0, nullptr, 0},
    {"ACROSS", OptionKind::Integer, 0, nullptr, 4},
    {"HEADER", OptionKind::Switch, 0, nullptr, 0},
    {"VERBOSE", OptionKind::Switch, 0, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
    {"SERVER", OptionKind::Text, 0, nullptr, 0},
};
// Appends the shared sample options to COPY's own, giving the single table that the registration
// and the indices use.
constexpr auto kCopyOptions = JoinOptions(kCopyOwnOptions, kSmplGroup);
// Finds where the sample options landed in the joined table, so InstrCopy needs no fixed offset
// for them.
constexpr SampleSlots kCopySample = SampleOptionSlots(kCopyOptions);
constexpr auto kCOrg = OptionIndex(kCopyOptions, "ORGANIZATION");
constexpr auto kCUnit = OptionIndex(kCopyOptions, "UNIT");
constexpr auto kCFormat = OptionIndex(kCopyOptions, "FORMAT");
constexpr auto kCDates = OptionIndex(kCopyOptions, "DATES");
constexpr auto kCAcross = OptionIndex(kCopyOptions, "ACROSS");
constexpr auto kCHeader = OptionIndex(kCopyOptions, "HEADER");
constexpr auto kCVerbose = OptionIndex(kCopyOptions, "VERBOSE");
constexpr auto kCPicture = OptionIndex(kCopyOptions, "PICTURE");

// The series named by parameters 3 on: series objects, series numbers, or names. DATA
// creates a series for a new name; COPY refuses it, since it would write a series that
// the program never made.
std::vector<SERIES*> SeriesParameters(const InstructionView& p, bool createNew) {
    // Series are kept in the order listed and repeats are not removed, so a series named twice
    // appears twice in the result.
    std::vector<SERIES*> out;
    // Parameters 1 and 2 are the start and end entries, so the list begins at 3.
    for (int i = 3; i <= p.ParameterCount(); ++i) {
        const TypeCode type = p.ParameterType(i);
        if (type == kTypeSeriesReal) {
            // A null result is skipped here and in the branches below, so the vector holds no null
            // pointers but can be shorter than the parameter list.
            if (SERIES* series = p.RealSeriesParameter(i)) out.push_back(series);
        } else if (type == kTypeInteger) {
            if (SERIES* series = SeriesByNumber(p.ParameterInteger(i))) out.push_back(series);
        } else if (type == kTypeLabel) {
            const std::string word = p.ParameterWord(i);
            // Must come before LookupIdentifier, which would make a series for an unknown name. A
            // word passes if it is known either as a symbol or as a series label.
            if (!createNew && !Hooks().findSeriesSymbol(word.c_str()) && !FindSeriesByLabel(word.c_str()))
                RaiseErrorHere(Msg::NotSeries, word.c_str());
            if (SERIES* series = LookupIdentifier(word.c_str())) out.push_back(series);
        } else if (type != 0) {
            // Type 0 is passed over without complaint; any type not handled above is reported as
            // bad input.
            p.BadInput();
        }
    }
    return out;
}

// Reduces the choice, numbered from 1 in the option's word list, to the layout code of the
// requests. OBSERVATIONS and COLUMNS give 0, VARIABLES and ROWS give 1, MULTIPLEROWS gives 2.
// COPY's list has no fifth word, so it never yields 2. An unexpected number is treated like
// VARIABLES, the default.
int Organization(Word choice) {
    switch (choice) {
    case 1:
    case 3: return 0;
    case 5: return 2;
    default: return 1;
    }
}

// Copies the parsed options into a DataRequest and hands it to RunData, which does the reading.
// Nothing is kept between calls.
void InstrData() {
    const InstructionView p;
    DataRequest q;
    q.organization = Organization(p.OptionInteger(kDOrg));
    q.unit = p.OptionString(kDUnit);
    q.format = p.OptionString(kDFormat);
    // A choice of 0 or less falls back to 1, AVERAGE, so the request holds a positive method
    // number.
    q.compact = p.OptionInteger(kDCompact) > 0 ? static_cast<int>(p.OptionInteger(kDCompact)) : 1;
    q.select = p.OptionInteger(kDSelect);
    q.labels = p.Switch(kDLabels);
    // The pointer is null when MISSING was not given. The separate flag lets RunData tell
    // MISSING=0 from no code at all, as both leave the value 0.
    if (const double* m = p.OptionReal(kDMissing)) {
        q.missingGiven = true;
        q.missing = *m;
    }
    q.verbose = p.Switch(kDVerbose);
    // Choice 2 is MISSING, choice 1 is ZEROS.
    q.blankIsMissing = p.OptionInteger(kDBlanks) == 2;
    q.sheet = p.OptionString(kDSheet);
    q.dateForm = p.OptionString(kDDateForm);
    q.skip = p.OptionInteger(kDSkip);
    q.top = p.OptionInteger(kDTop);
    q.left = p.OptionInteger(kDLeft);
    q.bottom = p.OptionInteger(kDBottom);
    q.right = p.OptionInteger(kDRight);
    q.like = p.OptionString(kDLike);
    q.sql = p.OptionString(kDSql), q.queryUnit = p.OptionString(kDQuery), q.server = p.OptionString(kDServer);
    // An omitted start or end is passed on as kNotGiven and not resolved here.
    q.start = p.EntryParameter(1);
    q.end = p.EntryParameter(2);
    // Recorded separately because a list can be given and still yield no series; an empty vector
    // alone would not show the difference.
    q.listGiven = p.ParameterCount() >= 3;
    // May create series as a side effect, so it runs after the options and the range have been
    // read.
    if (q.listGiven) q.series = SeriesParameters(p, true);
    RunData(q);
}

// The counterpart of InstrData for output: it fills a CopyRequest and leaves the writing to
// RunCopy.
void InstrCopy() {
    const InstructionView p;
    CopyRequest q;
    q.organization = Organization(p.OptionInteger(kCOrg));
    q.unit = p.OptionString(kCUnit);
    q.format = p.OptionString(kCFormat);
    q.dates = p.Switch(kCDates);
    q.across = p.OptionInteger(kCAcross);
    q.header = p.Switch(kCHeader);
    q.verbose = p.Switch(kCVerbose);
    q.picture = p.OptionString(kCPicture);
    // The sample condition is handed over as code; this handler does not evaluate it. Its slot
    // comes from kCopySample because the option belongs to the joined group.
    q.smplCode = p.GivenCode(kCopySample.smpl);
    q.start = p.EntryParameter(1);
    q.end = p.EntryParameter(2);
    // With false, an unknown name raises an error before RunCopy starts, so no output is begun for
    // a misspelt series. The request has no flag for an absent list: the vector is simply empty.
    q.series = SeriesParameters(p, false);
    RunCopy(q);
}

}  // namespace

std::span<const InstructionRecord> DataInstructionRecords() {
    // Static storage keeps the records alive for the span that is returned. COPY must be
    // registered with kCopyOptions, the table its indices were computed from.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("DATA", kDataOptions, "DATA(options) start end list of series", InstrData),
        MakeInstructionRecord("COPY", kCopyOptions, "COPY(options) start end list of series", InstrCopy),
    };
    return kRecords;
}

