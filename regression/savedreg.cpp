// The table of saved regressions. %REGSAVE copies the last-regression store (the record,
// its arrays, the saved equation terms, the range's skip list and the residuals) into a
// table entry and gives the program a vector of 84 words: a mark, a version, the entry's
// handle and a random check word, the rest zero. %REGLOAD restores an entry only when the
// vector is word for word the one that was handed out, so an edited vector, or one read
// back from a file in another session, is refused rather than followed.
#include "regression/savedreg.h"

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/series.h"
#include "core/state.h"
#include "eval/fn_objects.h"
#include "eval/hooks.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "regression/regresults.h"
#include "sources/himemory/himemory.h"

namespace {

constexpr std::int64_t kMark = 0x5245475341564544;  // "REGSAVED"
constexpr std::int64_t kVersion = 1;

using Words = std::array<std::int64_t, kSavedRegressionWords>;

struct SavedRegression {
    Words words{};
    RegResults record;  // no pointers: the arrays below stand in for them
    std::vector<char> labels;
    std::vector<double> covariance, coefficients, tstats, stderrs;
    std::vector<RegressorTerm> terms;
    std::vector<double*> pointers;
    std::vector<RegressorTerm> equationTerms;
    std::vector<double> equationCoefficients;
    std::vector<Entry> skipList;  // zero-terminated; empty for none
    std::vector<double> residuals;  // over record.range; empty for none
};

// The saved regressions of the workspace, and the generator of their check words.
struct SavedRegressions {
    std::vector<std::unique_ptr<SavedRegression>> table;
    std::mt19937_64 generator{std::random_device{}()};
};
SavedRegressions& Saved() {
    return TheWorkspace().stores.Get<SavedRegressions>();
}
std::vector<std::unique_ptr<SavedRegression>>& Table() {
    return Saved().table;
}

std::int64_t CheckWord() {
    return static_cast<std::int64_t>(Saved().generator() >> 1) | 1;
}

template <class T>
std::vector<T> CopyOf(const T* data, std::int64_t n) {
    if (!data || n <= 0) return {};
    return std::vector<T>(data, data + n);
}

template <class T>
T* DataOrNull(std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}

template <class T>
T* PermanentCopy(const std::vector<T>& v) {
    if (v.empty()) return nullptr;
    auto* p = static_cast<T*>(MemAllocPerm(static_cast<std::int64_t>(v.size()), sizeof(T)));
    std::memcpy(p, v.data(), v.size() * sizeof(T));
    return p;
}

bool HasRange(const EntryRange& r) {
    return r.start != kNotGiven && r.end != kNotGiven && r.start <= r.end;
}

SERIES* ResidualSeries() {
    SymbolEntry* e = LookupSymbol("%RESIDS");
    return e ? static_cast<SERIES*>(e->value) : nullptr;
}

void Save(std::int64_t* out) {
    const RegResults& s = LastRegression();
    auto saved = std::make_unique<SavedRegression>();
    const std::int64_t n = s.labels ? s.total : 0;
    const std::int64_t packed = n * (n + 1) / 2;
    saved->labels = CopyOf(s.labels, n * kTermLabelBytes);
    saved->covariance = CopyOf(s.covariance, packed);
    saved->coefficients = CopyOf(s.coefficients, n);
    saved->tstats = CopyOf(s.tstats, n);
    saved->stderrs = CopyOf(s.stderrs, n);
    saved->terms = CopyOf(s.terms, n);
    saved->pointers.assign(static_cast<std::size_t>(n), nullptr);
    saved->equationTerms = CopyOf(s.savedEquationTerms, s.savedEquationCount);
    saved->equationCoefficients = CopyOf(s.savedEquationCoefficients, s.savedEquationCount);
    if (s.savedMask) {
        std::int64_t k = 0;
        while (s.savedMask[k] != 0) ++k;
        saved->skipList = CopyOf(s.savedMask, k + 1);
    }
    if (HasRange(s.range)) {
        saved->residuals.assign(static_cast<std::size_t>(s.range.end - s.range.start + 1), 0.0);
        if (const SERIES* resids = ResidualSeries())
            for (Entry t = s.range.start; t <= s.range.end; ++t)
                if (const double* v = SeriesEntryAddress(resids, t))
                    saved->residuals[static_cast<std::size_t>(t - s.range.start)] = *v;
    }
    // The record without its arrays, and without what the table keeps in their stead.
    RegResults& r = saved->record;
    r = CopyLastRecord();
    r.savedMask = nullptr;
    r.savedEquationTerms = nullptr;
    r.savedEquationCoefficients = nullptr;

    saved->words = Words{};
    saved->words[0] = kMark;
    saved->words[1] = kVersion;
    saved->words[2] = static_cast<std::int64_t>(Table().size()) + 1;
    saved->words[3] = CheckWord();
    std::memcpy(out, saved->words.data(), sizeof(Words));
    Table().push_back(std::move(saved));
}

// The table entry the words name, or null when they are not exactly the words handed out.
SavedRegression* Find(const std::int64_t* words) {
    if (words[0] != kMark || words[1] != kVersion) return nullptr;
    const std::int64_t handle = words[2];
    if (handle < 1 || handle > static_cast<std::int64_t>(Table().size())) return nullptr;
    SavedRegression* saved = Table()[static_cast<std::size_t>(handle - 1)].get();
    if (std::memcmp(saved->words.data(), words, sizeof(Words)) != 0) return nullptr;
    return saved;
}

bool Restore(const std::int64_t* words) {
    SavedRegression* saved = Find(words);
    if (!saved) return false;
    RegResults r = saved->record;
    r.labels = DataOrNull(saved->labels);
    r.covariance = DataOrNull(saved->covariance);
    r.coefficients = DataOrNull(saved->coefficients);
    r.tstats = DataOrNull(saved->tstats);
    r.stderrs = DataOrNull(saved->stderrs);
    r.terms = DataOrNull(saved->terms);
    r.coefficientPointers = DataOrNull(saved->pointers);
    RegResults::SaveAsLast(r);

    // The store's own copies of what the record's arrays do not carry.
    RegResults& s = LastRegression();
    s.savedEquationTerms = PermanentCopy(saved->equationTerms);
    s.savedEquationCoefficients = PermanentCopy(saved->equationCoefficients);
    s.savedEquationCount = static_cast<std::int64_t>(saved->equationTerms.size());
    if (s.savedMask) MemFreePerm(s.savedMask);
    s.savedMask = PermanentCopy(saved->skipList);

    if (!saved->residuals.empty()) {
        const EntryArray<double> residuals(saved->residuals.data(), r.range.start, r.range.end);
        StoreResiduals(residuals, r.range, nullptr, nullptr);
    }
    int publish = kPublishCoefficients | kPublishVariance | kPublishCounts;
    if (r.covariance) publish |= kPublishStdErrors;
    RegResults::SetReservedVariables(r, false, publish);
    SetScalarVariable("%LOGL", r.logLikelihood);
    return true;
}

void Range(std::int64_t* start, std::int64_t* end) {
    const RegResults& s = LastRegression();
    *start = s.range.start;
    *end = s.range.end;
}

}  // namespace

void RegisterSavedRegressions() {
    EvalHooks& h = EvaluatorHooks();
    h.saveRegression = Save;
    h.restoreRegression = Restore;
    h.regressionRange = Range;
}
