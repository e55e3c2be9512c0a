// PANEL: transformations of a series on a panel. Weighted combinations of the series with
// its individual and time means, sums and counts and the grand mean (optionally one value
// per group), random-effects quasi-demeaning with given components or its effects-filter
// form, whitening of each individual's periods by a given covariance matrix, group
// variances; and group dummies and the list of group codes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_2xx.h"
#include "core/messages_4xx.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "regression/grouping.h"
#include "regression/panelrange.h"
#include "regression/panelstats.h"
#include "regression/registration.h"

namespace {

// Turns one series into its panel transform, or describes the groups of the panel. InstrPanel
// first settles the range, the individual and period of each entry and optional group keys;
// dummies, codes and entry lists are written from those alone, so they work without a series. With
// a series, the values are read and the group means formed before the target is opened, and then
// one branch writes the result: compressed values, whitening, quasi-demeaning, group variances or
// the weighted sum. PanelWork and PanelMeans are shared by these branches, with dimension 1 for
// individuals and 2 for periods.
const char kUsage[] = "PANEL(options) series start end result newstart keyword weight ...";

constexpr OptionDescriptor kOwnOptions[] = {
    {"ORGANIZATION", OptionKind::Choice, 0, "INDIVIDUAL TIME", 0},
    {"BLOCK", OptionKind::Integer, 0, nullptr, 0},
    {"COMPRESS", OptionKind::Switch, 0, nullptr, 0},
    {"SPREAD", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"ENTRY", OptionKind::Real, 0, nullptr, 0},
    {"INDIV", OptionKind::Real, 0, nullptr, 0},
    {"TIME", OptionKind::Real, 0, nullptr, 0},
    {"ISUM", OptionKind::Real, 0, nullptr, 0},
    {"TSUM", OptionKind::Real, 0, nullptr, 0},
    {"ICOUNT", OptionKind::Real, 0, nullptr, 0},
    {"TCOUNT", OptionKind::Real, 0, nullptr, 0},
    {"MEAN", OptionKind::Real, 0, nullptr, 0},
    {"GROUP", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"DUMMIES", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"EFFECTS", OptionKind::Choice, 0, "INDIV TIME BOTH", 0},
    {"ID", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"IDENTRIES", OptionKind::Object, kTypeVectorVectorReal, nullptr, 0},
    {"VRANDOM", OptionKind::Real, 0, nullptr, 0},
    {"VINDIV", OptionKind::Real, 0, nullptr, 0},
    {"VTIME", OptionKind::Real, 0, nullptr, 0},
    {"KR", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"GLS", OptionKind::Choice, 0, "STANDARD FORWARD BACKWARD", 0},
};
constexpr auto kOptions = JoinOptions(kOwnOptions, kSmplGroup);
// SPREAD here is an option of its own, not the sample group's.
constexpr SampleSlots kSample{OptionIndex(kOptions, "SMPL"), NoOption(OptionKind::Expression),
                              NoOption(OptionKind::Expression)};
constexpr auto kOptOrganization = OptionIndex(kOptions, "ORGANIZATION");
constexpr auto kOptBlock = OptionIndex(kOptions, "BLOCK");
constexpr auto kOptCompress = OptionIndex(kOptions, "COMPRESS");
constexpr auto kOptSpread = OptionIndex(kOptions, "SPREAD");
constexpr auto kOptGroup = OptionIndex(kOptions, "GROUP");
constexpr auto kOptDummies = OptionIndex(kOptions, "DUMMIES");
constexpr auto kOptEffects = OptionIndex(kOptions, "EFFECTS");
constexpr auto kOptId = OptionIndex(kOptions, "ID");
constexpr auto kOptIdEntries = OptionIndex(kOptions, "IDENTRIES");
constexpr auto kOptVrandom = OptionIndex(kOptions, "VRANDOM");
constexpr auto kOptVindiv = OptionIndex(kOptions, "VINDIV");
constexpr auto kOptVtime = OptionIndex(kOptions, "VTIME");
constexpr auto kOptKr = OptionIndex(kOptions, "KR");
constexpr auto kOptGls = OptionIndex(kOptions, "GLS");

// The eight weighted terms, in the order of their options and keywords.
enum Term { kEntry, kIndiv, kTime, kIsum, kTsum, kIcount, kTcount, kMean, kTerms };
// Indexed by Term, so the order must follow the enum. ReadWeights compares the first three letters
// only, which are distinct for these eight words; a new term needs a distinct three-letter start
// as well.
const char* const kTermWords[kTerms] = {"ENTRY", "INDIV", "TIME", "ISUM", "TSUM", "ICOUNT", "TCOUNT", "MEAN"};
// Also indexed by Term: position k here, in kTermWords and in the weight array must mean the same
// term.
constexpr RealOption kTermOptions[kTerms] = {
    OptionIndex(kOptions, "ENTRY"), OptionIndex(kOptions, "INDIV"),  OptionIndex(kOptions, "TIME"),
    OptionIndex(kOptions, "ISUM"),  OptionIndex(kOptions, "TSUM"),   OptionIndex(kOptions, "ICOUNT"),
    OptionIndex(kOptions, "TCOUNT"), OptionIndex(kOptions, "MEAN")};

std::size_t At(std::int64_t i) { return static_cast<std::size_t>(i); }

// The weights from the keyword pairs (parameters 6 ...), then the options, which win.
void ReadWeights(const InstructionView& p, double w[kTerms]) {
    // A term that nobody mentions keeps weight 0 and so drops out of the combination.
    for (int i = 0; i < kTerms; ++i) w[i] = 0.0;
    // Keywords sit at even positions from 6 with their weight right after. The bound 16 allows
    // five pairs, and a final keyword with no parameter behind it is not read. With 9 parameters
    // the pairs (6,7) and (8,9) are taken.
    for (int i = 6; i + 1 <= p.ParameterCount() && i < 16; i += 2) {
        if (!p.ParameterGiven(i)) continue;
        const std::string word = p.ParameterWord(i);
        int term = -1;
        // A word shorter than three letters matches no term and ends in the error below.
        for (int k = 0; k < kTerms && word.size() >= 3; ++k)
            if (word.compare(0, 3, kTermWords[k], 3) == 0) term = k;
        if (term < 0) RaiseErrorHere(Msg::NotOneOfAllowedWords, word.empty() ? "?" : word.c_str(), "ENTRY,INDIV,TIME,ISUM,TSUM,ICOUNT,TCOUNT,MEAN");
        Word value[2];
        const TypeCode type = p.ParameterValue(i + 1, value);
        double v = 0.0;
        // An integer weight arrives as the word itself, a real one as the bit pattern of a double
        // in that word. The bits are therefore copied rather than converted; any other type is
        // rejected.
        if (type == kTypeInteger) v = static_cast<double>(value[0]);
        else if (type == kTypeReal) std::memcpy(&v, &value[0], sizeof v);
        else p.BadInput();
        // Assigned, not added: a keyword given twice keeps its last weight.
        w[term] = v;
    }
    for (int k = 0; k < kTerms; ++k)
        if (const double* v = p.GivenReal(kTermOptions[k])) w[k] = *v;
}

// The share of a group mean that quasi-demeaning takes out, from n observations, the effect's
// variance sigma and the noise variance sigmaEta. With n = 3 and both variances 1 it is 1 -
// sqrt(1/4) = 0.5. A zero sigma gives 0 and leaves the series alone; a missing sigma gives 1, the
// full demeaning of fixed effects.
double Theta(double n, double sigma, double sigmaEta) {
    if (!IsValidValue(sigma)) return 1.0;
    return 1.0 - std::sqrt(sigmaEta / (n * sigma + sigmaEta));
}

// Whitens each individual's periods by the covariance KR of the periods it has: with
// KR_P = U U' (U upper triangular) over the present periods P, the result is U^-1 y_P, so
// a value depends on its own and later periods. A missing period is left out of the
// factor rather than read from another individual.
void WhitenByPeriods(PanelWork& w, const EntryRange& range, const EntryArray<double>& y, const double* kr,
                     std::int64_t NT, const EntryArray<double>& result, Entry shift) {
    // Reads the packed lower triangle, stored row by row, and swaps the indices when the column is
    // the larger. K(2,1) and K(1,2) both read element 2*3/2 + 1 = 4.
    auto K = [&](std::int64_t a, std::int64_t b) { return a >= b ? kr[a * (a + 1) / 2 + b] : kr[b * (b + 1) / 2 + a]; };
    // One list of usable entries per individual. Entries without an individual are dropped here
    // and get no whitened value.
    std::vector<std::vector<Entry>> byIndividual(At(w.NI));
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        const std::int64_t g = PanelGroupOf(w, 1, t);
        if (g >= 0 && g < w.NI) byIndividual[At(g)].push_back(t);
    }
    for (const std::vector<Entry>& entries : byIndividual) {
        // Present periods, latest first.
        std::vector<std::pair<std::int64_t, Entry>> present;
        for (Entry t : entries) {
            const std::int64_t q = PanelGroupOf(w, 2, t);
            if (q >= 0 && q < NT) present.push_back({q, t});
        }
        // The reversed order is what makes the factor upper triangular: an ordinary lower Cholesky
        // factor of the matrix with latest period first is U when read in calendar order. Sorting
        // forwards would make each value depend on earlier periods instead.
        std::sort(present.begin(), present.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const std::size_t q = present.size();
        // L is a full q by q array by rows of which only the lower triangle is filled; z holds the
        // whitened values in the same latest-first order.
        std::vector<double> L(q * q, 0.0), z(q, 0.0);
        // Factoring and solving advance together: once row i of L is complete, z[i] needs only
        // that row and the z values already found. Take variances 4 for the later and 5 for the
        // earlier period, covariance 2: the rows of L are (2) and (1, 2). Values 6 (later) and 7
        // (earlier) give z = 6/2 = 3 and (7 - 1*3)/2 = 2.
        for (std::size_t i = 0; i < q; ++i) {
            for (std::size_t j = 0; j <= i; ++j) {
                double s = K(present[i].first, present[j].first);
                for (std::size_t k = 0; k < j; ++k) s -= L[i * q + k] * L[j * q + k];
                if (i == j) {
                    // Written as a negated test so that a NaN pivot is refused too. The message
                    // counts periods from 1, hence the + 1.
                    if (!(s > 0.0)) RaiseErrorHere(Msg::IntegerValueNotAllowed, "KR pivot", static_cast<std::int64_t>(present[i].first + 1), "positive definite");
                    L[i * q + i] = std::sqrt(s);
                } else {
                    L[i * q + j] = s / L[j * q + j];
                }
            }
            double v = y[present[i].second];
            for (std::size_t k = 0; k < i; ++k) v -= L[i * q + k] * z[k];
            z[i] = v / L[i * q + i];
            result[present[i].second + shift] = z[i];
        }
    }
}

// The group codes of a dimension (the GRO codes, else group number + 1).
std::vector<double> GroupCodes(PanelWork& w, const EntryRange& range, int effects, bool fromGroups) {
    // With GROUP the index of dimension 0 already exists and is reused; otherwise an index over
    // the chosen effects is built from the range.
    GroupIndex* index = fromGroups ? w.dim[0].index : BuildDimensionGroupIndex(range, w, effects);
    std::vector<double> codes;
    const GroupRecord* r = GroupRecords(index);
    // Without GROUP the keys are group number + 1, so key 0 stands for entries that belong to no
    // group and is left out. With GROUP, 0 is an ordinary code and stays.
    for (std::int64_t g = 0; g < GroupCount(index); ++g)
        if (r[g].key != 0.0 || fromGroups) codes.push_back(r[g].key);
    return codes;
}

// IDENTRIES: one vector per group (in the order of the group codes) holding the used
// entries of the range that fall in that group, in order.
void StoreGroupEntries(MATRIX* lists, PanelWork& w, const EntryRange& range, int effects,
                       const EntryArray<double>& groupKeys, int listDimension) {
    const bool fromGroups = static_cast<bool>(groupKeys);
    const std::vector<double> codes = GroupCodes(w, range, effects, fromGroups);
    // Maps a code to its position in the list, so that the vectors line up with the codes that ID
    // returns.
    std::map<double, std::size_t> place;
    for (std::size_t g = 0; g < codes.size(); ++g) place.emplace(codes[g], g);
    std::vector<std::vector<double>> entries(codes.size());
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        // The key must be formed as in GroupCodes: the GROUP value itself, or group number + 1. An
        // entry in no group has number -1, hence key 0, which is not among the codes and is passed
        // over.
        const double key = fromGroups ? groupKeys[t] : static_cast<double>(PanelGroupOf(w, listDimension, t) + 1);
        const auto found = place.find(key);
        if (found != place.end()) entries[found->second].push_back(static_cast<double>(t));
    }
    SetScalarVariable("%NGROUP", static_cast<std::int64_t>(codes.size()));
    // The outer array must have its final size before its element pointers are taken from data
    // below.
    if (!DimensionArray(lists, static_cast<std::int64_t>(codes.size()), 1)) AbandonInstruction();
    MATRIX** each = static_cast<MATRIX**>(lists->data);
    for (std::size_t g = 0; g < entries.size(); ++g)
        MATRIX::DimensionAndCopy(each[g], static_cast<std::int64_t>(entries[g].size()), 1, entries[g].data());
}

// Runs in two stages. The group outputs (DUMMIES, ID, IDENTRIES) come first and need only the
// panel structure; the transformation follows and may be absent. Within it KR goes before the
// variance components, and these before the weights, each branch returning when it has written its
// result.
void InstrPanel() {
    const InstructionView p;
    SERIES* series = p.ParameterGiven(1) ? p.SeriesNamed(1, false, "PANEL") : nullptr;
    const bool lists = p.OptionGiven(kOptDummies) || p.OptionGiven(kOptId) || p.OptionGiven(kOptIdEntries);
    // The series may be left out only when at least one of the group outputs is requested.
    if (!series && !lists) RaiseErrorHere(Msg::RequiresParameter, "PANEL", "series");
    const int effects = p.OptionInteger(kOptEffects) > 0 ? static_cast<int>(p.OptionInteger(kOptEffects)) : kEffectsIndividual;

    // Range and mask.
    EntryRange range;
    PanelWork w;
    EntryArray<double> groupKeys;
    // Fills range, w and groupKeys together. Everything below relies on them, and groupKeys being
    // set is the later sign that GROUP was given.
    PreparePanelRange(p, 2, series, {kSample.smpl, kOptGroup, kOptBlock, kOptOrganization}, "PANEL", range, w, groupKeys);
    // EFFECTS=BOTH lists individuals here; periods are used for TIME alone.
    const int listDimension = effects == kEffectsTime ? 2 : 1;

    // Dummies: one series per group of the dimension, over the whole range.
    if (p.OptionGiven(kOptDummies)) {
        auto* dummies = p.OptionObject<MATRIX>(kOptDummies);
        if (!dummies) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        const std::int64_t count = listDimension == 2 ? w.NT : w.NI;
        SERIES** each = ArrayElementPointers(dummies, count, 1);
        // The usable mask is not consulted, so masked entries also get their 1 or 0. A series that
        // cannot be prepared for writing is skipped by the test on out.
        for (std::int64_t k = 0; k < count; ++k) {
            EntryArray<double> out = PrepareSeriesForWriting(each[k], range);
            for (Entry t = range.start; out && t <= range.end; ++t)
                out[t] = PanelGroupOf(w, listDimension, t) == k ? 1.0 : 0.0;
        }
    }
    if (p.OptionGiven(kOptId)) {
        const std::vector<double> codes = GroupCodes(w, range, effects, static_cast<bool>(groupKeys));
        SetScalarVariable("%NGROUP", static_cast<std::int64_t>(codes.size()));
        // An existing vector is redimensioned to the number of codes; if the option names no
        // object yet, a matrix variable of that name is set instead.
        if (auto* id = p.OptionObject<MATRIX>(kOptId)) {
            MATRIX::DimensionAndCopy(id, static_cast<std::int64_t>(codes.size()), 1, codes.data());
        } else {
            SetMatrixVariable(p.OptionObjectName(kOptId), static_cast<std::int64_t>(codes.size()), 1, codes.data());
        }
    }
    if (p.OptionGiven(kOptIdEntries)) {
        auto* entryLists = p.OptionObject<MATRIX>(kOptIdEntries);
        if (!entryLists) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        StoreGroupEntries(entryLists, w, range, effects, groupKeys, listDimension);
    }
    if (!series) return;

    // The series over the range, its group means and counts.
    const EntryArray<double> y = PanelSeriesValues(series, range);
    PanelMeans means;
    PanelGroupMeans(y, w, range, means);
    // Replaces the count that ID or IDENTRIES may have stored: from here on %NGROUP is the number
    // of individuals with data.
    SetScalarVariable("%NGROUP", means.withData[0]);

    // Group variances (SPR) over the dimension whose groups are whole blocks.
    SERIES* spreadSeries = p.GivenObject<SERIES>(kOptSpread);
    // SPREAD may name a series that does not exist yet, so a name without an object is looked up
    // to obtain one.
    if (p.OptionGiven(kOptSpread) && !spreadSeries) spreadSeries = LookupIdentifier(p.OptionObjectName(kOptSpread));
    // Individuals are the groups when they form whole blocks or come from GROUP; otherwise the
    // variances are taken by period.
    const int spreadDimension = (w.wholeBlocks || groupKeys) ? 1 : 2;
    std::vector<double> variances;
    if (spreadSeries) variances = PanelGroupVariances(y, spreadDimension, w, means, range, nullptr, nullptr);

    // SPREAD takes precedence over the result parameter, and with neither the input series is
    // overwritten.
    SERIES* target = spreadSeries ? spreadSeries : (p.ParameterGiven(4) ? p.SeriesNamed(4, true, "PANEL") : series);
    double weights[kTerms];
    ReadWeights(p, weights);
    const bool kr = p.OptionGiven(kOptKr);
    // KR switches off quasi-demeaning even when components are given as well.
    const bool quasi = !kr && (p.OptionGiven(kOptVrandom) || p.OptionGiven(kOptVindiv) || p.OptionGiven(kOptVtime));
    // A run that only makes dummies or group lists asks for no transformation: the series
    // is left as it is rather than replaced by a combination with every weight 0.
    bool anyWeight = false;
    for (double v : weights) anyWeight = anyWeight || v != 0.0;
    if (lists && !kr && !quasi && !spreadSeries && !anyWeight) return;

    // Compression: one value per period or per individual.
    int compressed = 0;
    if (p.Switch(kOptCompress) && !kr && !quasi) {
        if (spreadSeries) {
            compressed = spreadDimension;
        } else {
            const auto zero = [&](std::initializer_list<Term> terms) {
                for (Term t : terms)
                    if (weights[t] != 0.0) return false;
                return true;
            };
            // Compression is possible when no remaining term varies inside a group. MEAN is not
            // tested because it is the same everywhere: TIME=1 with MEAN=-1 still gives one value
            // per period. If only MEAN has a weight both tests hold, and the period form is taken.
            if (zero({kEntry, kIndiv, kIsum, kIcount})) compressed = 2;
            else if (zero({kEntry, kTime, kTsum, kTcount})) compressed = 1;
            else ReportWarning(Msg::CompressNotPossibleWithTheseWeights);
        }
    }
    if (compressed) {
        const std::int64_t groups = compressed == 1 ? w.NI : w.NT;
        // A compressed result starts at entry 1 by default, not at the start of the input range,
        // since its entries number groups.
        const Entry first = p.ParameterGiven(5) ? p.EntryParameter(5) : 1;
        EntryRange out;
        out.start = first;
        out.end = first + groups - 1;
        EntryArray<double> r = PrepareSeriesForWriting(target, out);
        if (!r) AbandonInstruction();
        for (std::int64_t j = 0; j < groups; ++j) {
            double v = 0.0;
            bool added = false;
            const double n = means.Count(compressed, j), m = means.Mean(compressed, j);
            if (spreadSeries) {
                v = variances[At(j)];
                added = true;
            } else {
                const Term meanTerm = compressed == 1 ? kIndiv : kTime, sumTerm = compressed == 1 ? kIsum : kTsum;
                const Term countTerm = compressed == 1 ? kIcount : kTcount;
                // The sum is rebuilt as count times mean. Means and sums of an empty group are
                // skipped, whereas its count of 0 is a real value and marks the entry as filled.
                if (weights[meanTerm] != 0.0 && n != 0.0) v += weights[meanTerm] * m, added = true;
                if (weights[sumTerm] != 0.0 && n != 0.0) v += weights[sumTerm] * n * m, added = true;
                if (weights[countTerm] != 0.0) v += weights[countTerm] * n, added = true;
                if (weights[kMean] != 0.0) v += weights[kMean] * means.grandMean, added = true;
            }
            // If no term applied, the entry is missing rather than 0. With INDIV as the only
            // weight, an individual without data ends up here.
            r[first + j] = added ? v : MissingValue;
        }
        return;
    }

    // The full result over a range as long as the input's, from parameter 5.
    const Entry resultStart = p.ParameterGiven(5) ? p.EntryParameter(5) : range.start;
    // The constant distance from an input entry to its result. Range 11 to 20 with newstart 1
    // gives -10, so entry 11 lands in entry 1.
    const Entry shift = resultStart - range.start;
    EntryRange out;
    out.start = resultStart;
    out.end = range.end + shift;
    // The input is read into y above, so the result may overwrite the series.
    EntryArray<double> result = PrepareSeriesForWriting(target, out);
    if (!result) AbandonInstruction();

    if (kr) {
        auto* matrix = p.OptionObject<MATRIX>(kOptKr);
        if (!matrix) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        std::int64_t rows = 0, columns = 0;
        const auto* data = static_cast<const double*>(MATRIX::DataAndSize(matrix, &rows, &columns));
        if (!data) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptKr));
        // WhitenByPeriods addresses KR by period number, so its order must equal the number of
        // periods of the panel, not of one individual.
        if (rows != w.NT || columns != w.NT) RaiseErrorHere(Msg::ArrayShouldHaveDimensions, w.NT, w.NT, rows, columns);
        WhitenByPeriods(w, range, y, data, w.NT, result, shift);
        return;
    }
    if (quasi) {
        // Without VRANDOM the noise variance is 1, and the other components are then relative to
        // it. An omitted VINDIV or VTIME stays missing, which Theta turns into full demeaning for
        // that effect.
        const double sigmaEta = p.GivenReal(kOptVrandom) ? *p.GivenReal(kOptVrandom) : 1.0;
        const double sigmaMu = p.GivenReal(kOptVindiv) ? *p.GivenReal(kOptVindiv) : MissingValue;
        const double sigmaLambda = p.GivenReal(kOptVtime) ? *p.GivenReal(kOptVtime) : MissingValue;
        if (!(sigmaEta > 0.0)) RaiseErrorHere(Msg::RealValueNotAllowed, "VRANDOM", sigmaEta, ">0");
        const int gls = p.OptionInteger(kOptGls) > 0 ? static_cast<int>(p.OptionInteger(kOptGls)) : 1;
        if (effects != kEffectsIndividual && w.NT <= 0)
            RaiseErrorHere(Msg::Needs, "PANEL(EFFECTS=TIME or BOTH)", "periods (BLOCK or a panel CALENDAR)");
        // Subtracting shares of means is enough for one-way effects and for balanced two-way
        // effects. Unbalanced two-way effects, and the FORWARD and BACKWARD forms, go through the
        // effects filter.
        if (gls == 1 && (effects != kEffectsBoth || means.balanced)) {
            const bool hasIndiv = effects != kEffectsTime, hasTime = effects != kEffectsIndividual;
            double d = 0.0, e = 0.0, f = 0.0;
            if (means.balanced) {
                const double T = static_cast<double>(means.withData[1] > 0 ? means.withData[1] : 0);
                const double N = static_cast<double>(means.withData[0]);
                // Without a period dimension, the common count of the individuals.
                double periods = T;
                // Being balanced, all individuals with data have the same count, so the loop stops
                // at the first nonzero one.
                for (std::int64_t g = 0; w.NT <= 0 && g < w.NI && periods == 0.0; ++g) periods = means.Count(1, g);
                if (hasIndiv) d = Theta(periods, sigmaMu, sigmaEta);
                if (hasTime) e = Theta(N, sigmaLambda, sigmaEta);
                if (hasIndiv && hasTime) {
                    const double g = IsValidValue(sigmaMu) && IsValidValue(sigmaLambda)
                                         ? std::sqrt(sigmaEta / (T * sigmaMu + N * sigmaLambda + sigmaEta))
                                         : 0.0;
                    // Puts back the part of the grand mean that both subtractions remove. With T =
                    // N = 3 and all variances 1, d = e = 0.5 and g = sqrt(1/7), about 0.378, so f
                    // is 0.378. With both effect variances missing, d = e = f = 1, the two-way
                    // fixed-effects transform. With one effect only, f stays 0.
                    f = d + e - 1.0 + g;
                }
            }
            for (Entry t = range.start; t <= range.end; ++t) {
                if (!RangeEntryUsable(range, t)) {
                    result[t + shift] = MissingValue;
                    continue;
                }
                const std::int64_t i = PanelGroupOf(w, 1, t), q = PanelGroupOf(w, 2, t);
                double v = y[t];
                if (means.balanced) {
                    if (hasIndiv && i >= 0) v -= d * means.Mean(1, i);
                    if (hasTime && q >= 0) v -= e * means.Mean(2, q);
                    v += f * means.grandMean;
                } else if (hasIndiv) {
                    // In an unbalanced panel the share depends on the group's own count. With both
                    // variances 1, three observations give 0.5 and eight give 1 - 1/3, about
                    // 0.667.
                    v -= Theta(means.Count(1, i), sigmaMu, sigmaEta) * means.Mean(1, i);
                } else {
                    v -= Theta(means.Count(2, q), sigmaLambda, sigmaEta) * means.Mean(2, q);
                }
                result[t + shift] = v;
            }
        } else {
            EntryArray<double> innovations = NewTempEntryArray<double>(range.start, range.end);
            // Starting from missing lets the copy at the end recognise entries for which the
            // filter produced no innovation.
            for (Entry t = range.start; t <= range.end; ++t) innovations[t] = MissingValue;
            EffectsFilter f;
            EffectsFilterAllocate(f, 1, w, effects, innovations, gls == 2 ? 1 : 0);
            ColumnData column;
            column.values = y;
            f.source = MakeColumnSource(&column, 1, range);
            // The filter has to be allocated and given its source, here the single column y,
            // before the components are set and the run starts.
            EffectsFilterInit(f, sigmaEta, sigmaMu, sigmaLambda);
            EffectsFilterRun(f, range);
            for (Entry t = range.start; t <= range.end; ++t)
                if (RangeEntryUsable(range, t) && IsValidValue(innovations[t])) result[t + shift] = innovations[t];
        }
        return;
    }
    // The weighted combination (or the group variances).
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) {
            result[t + shift] = MissingValue;
            continue;
        }
        if (spreadSeries) {
            const std::int64_t g = PanelGroupOf(w, spreadDimension, t);
            result[t + shift] = g >= 0 ? variances[At(g)] : MissingValue;
            continue;
        }
        const std::int64_t i = PanelGroupOf(w, 1, t), q = PanelGroupOf(w, 2, t);
        // The full combination at one entry. ENTRY=1 with INDIV=-1 turns a value 5 whose
        // individual mean is 3 into 2; adding TIME=-1 and MEAN=1 gives the two-way deviation.
        double v = weights[kEntry] * y[t] + weights[kMean] * means.grandMean;
        // An entry outside a dimension has group -1 and gets no contribution from that dimension's
        // terms.
        if (i >= 0) {
            const double n = means.Count(1, i), m = means.Mean(1, i);
            v += weights[kIndiv] * m + weights[kIsum] * n * m + weights[kIcount] * n;
        }
        if (q >= 0) {
            const double n = means.Count(2, q), m = means.Mean(2, q);
            v += weights[kTime] * m + weights[kTsum] * n * m + weights[kTcount] * n;
        }
        result[t + shift] = v;
    }
}

}  // namespace

// The table is static, so the returned span stays valid after the call.
std::span<const InstructionRecord> PanelTransformInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("PANEL", kOptions, kUsage, InstrPanel),
    };
    return kRecords;
}
