// MEDIT: real arrays shown in matrix windows, where the user may edit their values; the
// edits go back into an array when its window is closed with Yes. With MODIFY the
// instruction waits until every one of its windows has been closed, so that the next
// instruction sees the stored values. Without windows (a run of vosk /RUN) nothing is
// shown. Picking rows or cells into a vector (SELECT=) is not built: error 302.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/text.h"
#include "core/typeinfo.h"
#include "instructions/medithooks.h"
#include "instructions/registration.h"
#include "instructions/tablelabels.h"
#include "language/symbols.h"
#include "language/view.h"
#include "sources/category/numformat.h"

MatrixWindowHook& MatrixWindows() {
    static MatrixWindowHook hook = nullptr;
    return hook;
}

namespace {

constexpr OptionDescriptor kMeditOptions[] = {
    {"MODIFY", OptionKind::Switch, 0, nullptr, 0},
    {"EDIT", OptionKind::Switch, 0, nullptr, 1},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"HLABELS", OptionKind::Expression, 0, nullptr, 0},
    {"VLABELS", OptionKind::Expression, 0, nullptr, 0},
    {"SELECT", OptionKind::Object, kTypeVectorInteger, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
    {"PROMPT", OptionKind::Text, 0, nullptr, 0},
    {"STYLE", OptionKind::Choice, 0, "ROW ONE BYROW BYCOL", 1},
    {"INITIALIZE", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kModify = OptionIndex(kMeditOptions, "MODIFY");
constexpr auto kEdit = OptionIndex(kMeditOptions, "EDIT");
constexpr auto kWindow = OptionIndex(kMeditOptions, "WINDOW");
constexpr auto kColumnLabels = OptionIndex(kMeditOptions, "HLABELS");
constexpr auto kRowLabels = OptionIndex(kMeditOptions, "VLABELS");
constexpr auto kSelect = OptionIndex(kMeditOptions, "SELECT");
constexpr auto kPicture = OptionIndex(kMeditOptions, "PICTURE");
constexpr auto kPrompt = OptionIndex(kMeditOptions, "PROMPT");

// The values an array holds in its storage order: the larger dimension of a vector,
// rows x columns of a rectangular array, the lower triangle of a symmetric one.
std::int64_t StoredCount(const MATRIX* m) {
    if (m->rows <= 0 || m->columns <= 0) return 0;
    if (m->shape == kShapeVector) return std::max(m->rows, m->columns);
    if (m->shape == kShapeSymmetric) return m->rows * (m->rows + 1) / 2;
    return m->rows * m->columns;
}

// The prompt's lines: a doubled backslash breaks a line, a long line is broken near 100.
std::vector<std::string> PromptLines(const char* text) {
    std::vector<std::string> lines;
    if (!text || !*text) return lines;
    std::vector<char> out(std::strlen(text) + 1);
    SplitTextLines(text, out.data(), 50);
    std::string all(out.data());
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = all.find('\n', from);
        lines.push_back(all.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return lines;
}

// Writes edited values back: into the array itself while the instruction waits, else into
// the global array of the name when it is still that array with that size.
std::function<bool(const std::vector<double>&)> StoreBack(MATRIX* m, std::shared_ptr<std::atomic<bool>> waiting) {
    std::string name = m->Name() ? m->Name() : "";
    const int shape = m->shape;
    const std::int64_t rows = m->rows, columns = m->columns;
    return [m, waiting, name, shape, rows, columns](const std::vector<double>& values) {
        MATRIX* target = m;
        if (!waiting || !waiting->load()) {
            const SymbolEntry* e = name.empty() ? nullptr : GlobalSymbols().Find(name.c_str());
            target = e && e->value == m ? m : nullptr;
        }
        if (!target || !target->IsDimensioned() || target->shape != shape || target->rows != rows ||
            target->columns != columns || target->elementType != kTypeReal)
            return false;
        const std::int64_t n = StoredCount(target);
        if (n > static_cast<std::int64_t>(values.size())) return false;
        std::memcpy(target->data, values.data(), static_cast<std::size_t>(n) * sizeof(double));
        return true;
    };
}

void InstrMedit() {
    const InstructionView p;
    if (p.ParameterCount() < 1) return;
    if (p.OptionGiven(kSelect)) RaiseErrorHere(Msg::InstructionNotAvailableInThisVersion, "MEDIT(SELECT)");
    const bool wait = p.Switch(kModify);
    const auto waiting = wait ? std::make_shared<std::atomic<bool>>(true) : nullptr;
    std::string picture = "%14.7lf";
    if (const char* given = p.GivenText(kPicture); given && std::strlen(given) < 256) {
        char format[256];
        std::snprintf(format, sizeof format, "%s", given);
        if (PictureToNumberFormat(format)) picture = format;
    }
    std::vector<MatrixWindowData> windows;
    for (int i = 1; i <= p.ParameterCount(); ++i) {
        const TypeCode type = p.ParameterType(i);
        if (type != kTypeVectorReal && type != kTypeRectReal && type != kTypeSymmetricReal) RaiseErrorHere(Msg::ArgumentMustBeRealArray);
        auto* m = reinterpret_cast<MATRIX*>(p.ArrayParameter(i, {kTypeVectorReal, kTypeRectReal, kTypeSymmetricReal}));
        if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        if (!m->IsDimensioned() || StoredCount(m) <= 0) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
        MatrixWindowData w;
        w.shape = m->shape;
        w.rows = m->shape == kShapeVector ? std::max(m->rows, m->columns) : m->rows;
        w.columns = m->shape == kShapeSymmetric ? m->rows : m->shape == kShapeRectangular ? m->columns : 1;
        const auto* values = static_cast<const double*>(m->data);
        w.values.assign(values, values + StoredCount(m));
        w.picture = picture;
        w.prompt = PromptLines(p.GivenText(kPrompt));
        w.editable = p.Switch(kEdit);
        const char* title = p.GivenText(kWindow);
        w.title = title ? std::string(title).substr(0, 255) : std::string(m->Name() ? m->Name() : "").substr(0, 16);
        w.columnLabels = TableLabels(p, kColumnLabels, w.columns);
        w.rowLabels = TableLabels(p, kRowLabels, w.rows);
        w.store = StoreBack(m, waiting);
        w.waiting = waiting;
        windows.push_back(std::move(w));
    }
    if (MatrixWindowHook hook = MatrixWindows()) hook(windows, wait);
}

}  // namespace

std::span<const InstructionRecord> MeditInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("MEDIT", kMeditOptions, "MEDIT(MODIFY,EDIT,WINDOW=\"title\",options) arrays", InstrMedit),
    };
    return kRecords;
}
