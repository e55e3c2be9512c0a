// The DATA and COPY handlers: options and parameters from the parsed instruction into the
// requests of RunData and RunCopy.
#include "instructions/data_copy.h"

#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/seriestable.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/options.h"
#include "language/params.h"
#include "language/parsed.h"

namespace {

inline constexpr int kCodeData = 39;
inline constexpr int kCodeCopy = 41;

// DATA's options, in their order.
enum DataOption {
    kDOrg, kDUnit, kDFormat, kDCompact, kDSelect, kDLabels, kDMissing, kDVerbose, kDBlanks, kDCalendar,
    kDSql, kDSheet, kDQuery, kDDateForm, kDSkip, kDTop, kDLeft, kDBottom, kDRight, kDServer, kDLike,
};
const OptionDescriptor kDataOptions[] = {
    {"ORGANIZATION", OptionKind::Choice, 0, "OBSERVATIONS VARIABLES COLUMNS ROWS MULTIPLEROWS", 2},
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

enum CopyOption { kCOrg, kCUnit, kCFormat, kCDates, kCAcross, kCHeader, kCVerbose, kCPicture, kCSmpl, kCServer };
const OptionDescriptor kCopyOptions[] = {
    {"ORGANIZATION", OptionKind::Choice, 0, "OBSERVATIONS VARIABLES COLUMNS ROWS", 2},
    {"UNIT", OptionKind::Text, 0, nullptr, 0},
    {"FORMAT", OptionKind::Text, 0, nullptr, 0},
    {"DATES", OptionKind::Switch, 0, nullptr, 0},
    {"ACROSS", OptionKind::Integer, 0, nullptr, 4},
    {"HEADER", OptionKind::Switch, 0, nullptr, 0},
    {"VERBOSE", OptionKind::Switch, 0, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
    {"SMPL", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"SERVER", OptionKind::Text, 0, nullptr, 0},
};

std::string TextOption(const ParsedInstruction& p, int k) {
    const char* text = reinterpret_cast<const char*>(p.Option(k));
    return text ? std::string(text) : std::string();
}

Entry EntryParameter(const ParsedInstruction& p, int i) {
    if (!p.ParameterGiven(i)) return kNotGiven;
    const Slot& s = p.Parameter(i);
    return s.typeOrFlag == kTypeInteger ? s.value : kNotGiven;
}

// The series named by parameters 3 on: series objects, series numbers, or names. DATA
// creates a series for a new name; COPY refuses it, since it would write a series that
// the program never made.
std::vector<SERIES*> SeriesParameters(const ParsedInstruction& p, bool createNew) {
    std::vector<SERIES*> out;
    for (int i = 3; i <= p.parameterCount; ++i) {
        const Slot& s = p.Parameter(i);
        if (s.typeOrFlag == kTypeSeriesReal && s.value) {
            out.push_back(reinterpret_cast<SERIES*>(s.value));
        } else if (s.typeOrFlag == kTypeInteger) {
            if (SERIES* series = SeriesByNumber(s.value)) out.push_back(series);
        } else if (s.typeOrFlag == kTypeLabel) {
            char word[17];
            ParameterWord(i, word);
            if (!createNew && !Hooks().findSeriesSymbol(word) && !FindSeriesByLabel(word)) RaiseErrorHere(1871, word);
            if (SERIES* series = LookupIdentifier(word)) out.push_back(series);
        }
    }
    return out;
}

int Organization(Word choice) {
    switch (choice) {
    case 1:
    case 3: return 0;
    case 5: return 2;
    default: return 1;
    }
}

void InstrData() {
    const ParsedInstruction& p = CurrentInstruction();
    DataRequest q;
    q.organization = Organization(p.Option(kDOrg));
    q.unit = TextOption(p, kDUnit);
    q.format = TextOption(p, kDFormat);
    q.compact = p.Option(kDCompact) > 0 ? static_cast<int>(p.Option(kDCompact)) : 1;
    q.select = p.Option(kDSelect);
    q.labels = p.Switch(kDLabels);
    if (const double* m = reinterpret_cast<const double*>(p.Option(kDMissing))) {
        q.missingGiven = true;
        q.missing = *m;
    }
    q.verbose = p.Switch(kDVerbose);
    q.blankIsMissing = p.Option(kDBlanks) == 2;
    q.sheet = TextOption(p, kDSheet);
    q.dateForm = TextOption(p, kDDateForm);
    q.skip = p.Option(kDSkip);
    q.top = p.Option(kDTop);
    q.left = p.Option(kDLeft);
    q.bottom = p.Option(kDBottom);
    q.right = p.Option(kDRight);
    q.like = TextOption(p, kDLike);
    q.start = EntryParameter(p, 1);
    q.end = EntryParameter(p, 2);
    q.listGiven = p.parameterCount >= 3;
    if (q.listGiven) q.series = SeriesParameters(p, true);
    RunData(q);
}

void InstrCopy() {
    const ParsedInstruction& p = CurrentInstruction();
    CopyRequest q;
    q.organization = Organization(p.Option(kCOrg));
    q.unit = TextOption(p, kCUnit);
    q.format = TextOption(p, kCFormat);
    q.dates = p.Switch(kCDates);
    q.across = p.Option(kCAcross);
    q.header = p.Switch(kCHeader);
    q.verbose = p.Switch(kCVerbose);
    q.picture = TextOption(p, kCPicture);
    q.smplCode = p.OptionGiven(kCSmpl) ? reinterpret_cast<const void*>(p.Option(kCSmpl)) : nullptr;
    q.start = EntryParameter(p, 1);
    q.end = EntryParameter(p, 2);
    q.series = SeriesParameters(p, false);
    RunCopy(q);
}

}  // namespace

void RegisterDataInstructions() {
    SetInstructionOptions(kCodeData, kDataOptions, static_cast<int>(std::size(kDataOptions)),
                          "DATA(options) start end list of series");
    SetInstructionOptions(kCodeCopy, kCopyOptions, static_cast<int>(std::size(kCopyOptions)),
                          "COPY(options) start end list of series");
    RegisterInstructionHandler(kCodeData, InstrData);
    RegisterInstructionHandler(kCodeCopy, InstrCopy);
}

