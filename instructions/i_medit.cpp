// MEDIT: real arrays shown in matrix windows, where the user may edit their values; the
// edits go back into an array when its window is closed with Yes. With MODIFY the
// instruction waits until every one of its windows has been closed, so that the next
// instruction sees the stored values. With SELECT= the user picks rows or cells instead,
// and the picks go into an integer vector when the window is closed; the instruction
// always waits for such windows. Without windows (a run of vosk /RUN) nothing is shown.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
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
constexpr auto kStyle = OptionIndex(kMeditOptions, "STYLE");
constexpr auto kInitialize = OptionIndex(kMeditOptions, "INITIALIZE");

// STYLE's choices, in the order of the option's table.
constexpr int kPickRows = 1, kPickOne = 2, kPickByRow = 3, kPickByColumn = 4;

// The values an array holds in its storage order: the larger dimension of a vector,
// rows x columns of a rectangular array (and of a general matrix), the lower triangle of
// a symmetric or packed one.
std::int64_t StoredCount(const MATRIX* m) {
    if (m->rows <= 0 || m->columns <= 0) return 0;
    return ShapeElementCount(m->rows, m->columns, m->shape);
}

// The array a window's close writes into: the array itself while the instruction waits
// (nothing can free it meanwhile), else the global array of the name when it is still
// that array.
MATRIX* ArrayAtClose(MATRIX* m, const std::string& name, const std::shared_ptr<std::atomic<bool>>& waiting) {
    if (waiting && waiting->load()) return m;
    const SymbolEntry* e = name.empty() ? nullptr : GlobalSymbols().Find(name.c_str());
    return e && e->value == m ? m : nullptr;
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
        MATRIX* target = ArrayAtClose(m, name, waiting);
        if (!target || !target->IsDimensioned() || target->shape != shape || target->rows != rows ||
            target->columns != columns || target->elementType != kTypeReal)
            return false;
        const std::int64_t n = StoredCount(target);
        if (n > static_cast<std::int64_t>(values.size())) return false;
        std::memcpy(target->data, values.data(), static_cast<std::size_t>(n) * sizeof(double));
        return true;
    };
}

// A window's copy of a dimensioned real array, titled with its name, and the way back.
void LoadArray(MATRIX* m, MatrixWindowData& w, const std::shared_ptr<std::atomic<bool>>& waiting) {
    w.shape = m->shape;
    w.rows = m->shape == kShapeVector ? std::max(m->rows, m->columns) : m->rows;
    w.columns = m->shape == kShapeVector ? 1 : m->shape == kShapeRectangular ? m->columns : m->rows;
    const auto* values = static_cast<const double*>(m->data);
    w.values.assign(values, values + StoredCount(m));
    w.title = std::string(m->Name() ? m->Name() : "").substr(0, 16);
    w.store = StoreBack(m, waiting);
    w.waiting = waiting;
}

// The picture a window shows its values with: the one format that fits them all in 15
// places (fixed, or general notation where fixed would not fit or would show a value as
// zero), given the picture's width and decimals.
std::string PictureForValues(const std::vector<double>& values, const std::string& picture) {
    char format[64] = "";
    CommonNumberFormat(values.data(), nullptr, 1, static_cast<std::int64_t>(values.size()), 15, format);
    return PictureToFormat(format, picture.c_str()) ? std::string(format) : picture;
}

bool IsRealArrayType(TypeCode type) {
    return IsArrayKind(KindOf(type)) && ElementOf(type) == kTypeReal;
}

// Writes the picks of a selection window (rows, or row, column pairs, from 0) into the
// target as 1-based numbers: the picked rows; the first picked cell's row and column; for
// each row the column of its cell; for each column the row of its cell. Entries without
// a pick keep what the re-dimensioned vector holds.
void WritePicks(MATRIX* target, int style, std::int64_t rows, std::int64_t columns, const std::vector<std::int64_t>& picks) {
    if (!target || target->elementType != kTypeInteger) return;
    const std::int64_t size = style == kPickRows    ? static_cast<std::int64_t>(picks.size())
                              : style == kPickOne   ? 2
                              : style == kPickByRow ? rows
                                                    : columns;
    auto* out = static_cast<std::int64_t*>(DimensionArray(target, size, 1));
    if (!out && size > 0) return;
    if (style == kPickRows) {
        for (std::size_t k = 0; k < picks.size(); ++k) out[k] = picks[k] + 1;
        return;
    }
    for (std::size_t k = 0; k + 1 < picks.size(); k += 2) {
        const std::int64_t r = picks[k], c = picks[k + 1];
        if (style == kPickOne) {
            out[0] = r + 1;
            out[1] = c + 1;
            return;
        }
        if (style == kPickByRow && r < size) out[r] = c + 1;
        if (style == kPickByColumn && c < size) out[c] = r + 1;
    }
}

// The cells a target names (INITIALIZE): entry i and its value as a row's column (one a
// row), a column's row (one a column), or the cell of the first two entries (one cell).
std::vector<std::pair<std::int64_t, std::int64_t>> InitialPicks(const InstructionView& p, MATRIX* target, int style) {
    std::vector<std::pair<std::int64_t, std::int64_t>> cells;
    if (!target) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!target->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kSelect));
    const auto* v = static_cast<const std::int64_t*>(target->data);
    const std::int64_t n = StoredCount(target);
    // A number below 1 (a missing value too) names no row or column.
    const auto index = [](std::int64_t value) { return value >= 1 ? value - 1 : std::int64_t{-1}; };
    if (style == kPickOne) {
        if (n >= 2) cells.emplace_back(index(v[0]), index(v[1]));
    } else if (style == kPickByRow || style == kPickByColumn) {
        for (std::int64_t i = 0; i < n; ++i)
            if (style == kPickByRow) cells.emplace_back(i, index(v[i]));
            else cells.emplace_back(index(v[i]), i);
    }
    return cells;
}

void InstrMedit() {
    const InstructionView p;
    if (p.ParameterCount() < 1) return;
    // A new name for the picks is declared as an integer vector.
    MATRIX* target = p.OptionGiven(kSelect) ? p.OutputObject<MATRIX>(kSelect, kTypeVectorInteger) : nullptr;
    const bool selecting = p.OptionGiven(kSelect);
    const int style = selecting ? static_cast<int>(std::clamp<std::int64_t>(p.OptionInteger(kStyle), kPickRows, kPickByColumn)) : 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> initial;
    if (selecting && p.Switch(kInitialize)) initial = InitialPicks(p, target, style);
    const bool wait = p.Switch(kModify) || selecting;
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
        if (!IsRealArrayType(type)) RaiseErrorHere(Msg::ArgumentMustBeRealArray);
        auto* m = p.ArrayParameter(i, {type});
        if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        if (!m->IsDimensioned() || StoredCount(m) <= 0) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
        MatrixWindowData w;
        LoadArray(m, w, waiting);
        w.picture = PictureForValues(w.values, picture);
        w.prompt = PromptLines(p.GivenText(kPrompt));
        w.editable = p.Switch(kEdit) && !selecting;
        const char* title = p.GivenText(kWindow);
        if (title) w.title = std::string(title).substr(0, 255);
        w.columnLabels = TableLabels(p, kColumnLabels, w.columns);
        w.rowLabels = TableLabels(p, kRowLabels, w.rows);
        if (selecting) {
            w.pickStyle = style;
            w.initialPicks = initial;
            const std::string name = p.OptionObjectName(kSelect) ? p.OptionObjectName(kSelect) : "";
            w.storePicks = [target, name, waiting, style, rows = w.rows, columns = w.columns](const std::vector<std::int64_t>& picks) {
                WritePicks(ArrayAtClose(target, name, waiting), style, rows, columns, picks);
            };
        }
        windows.push_back(std::move(w));
    }
    if (MatrixWindowHook hook = MatrixWindows()) hook(windows, wait);
}

}  // namespace

bool GlobalArrayWindow(const char* name, MatrixWindowData& data) {
    const SymbolEntry* e = name && *name ? GlobalSymbols().Find(name) : nullptr;
    if (!e || !IsRealArrayType(e->type)) return false;
    auto* m = dynamic_cast<MATRIX*>(e->value);
    if (!m || !m->IsDimensioned() || StoredCount(m) <= 0 || m->elementType != kTypeReal) return false;
    LoadArray(m, data, nullptr);
    data.picture = PictureForValues(data.values, data.picture);
    return true;
}

std::span<const InstructionRecord> MeditInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("MEDIT", kMeditOptions, "MEDIT(MODIFY,EDIT,WINDOW=\"title\",options) arrays", InstrMedit),
    };
    return kRecords;
}
