/*
 * Lays out WRITE's values as rows of items and, in the free format, prints them to a unit. Walk
 * goes through the list, hands arrays to Array, which calls itself for arrays of arrays, and wraps
 * each other value in a row of its own. Both speak only to the virtual hooks, so the layout is
 * decided here and the look of a row in the subclass. FreeWrite is such a subclass: its hooks
 * print through UnitPrintf and share one flag that tells whether the current line already holds an
 * item.
 */
#include "eval/write.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/typeinfo.h"
#include "sources/formatio/printf.h"

void WriteWalker::Array(MATRIX* m, bool skip) {
    if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!m->data) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
    const char* data = static_cast<const char*>(m->data);
    if (m->HoldsObjects()) {
        const std::int64_t count = ShapeElementCount(m->rows, m->columns, m->shape);
        for (std::int64_t k = 0; k < count; ++k) {
            MATRIX* element = nullptr;
            std::memcpy(&element, data + k * m->elementSize, sizeof element);
            // A missing or undimensioned element array raises the same errors as an outer one,
            // after the elements before it have been written.
            if (IsArrayKind(KindOf(m->elementType))) Array(element, skip);
            if (skip) BlockBreak();
        }
        return;
    }
    const int perRow = m->elementType == kTypeComplex  ? 2
                       : m->elementType == kTypeLabel  ? 4
                       : m->elementType == kTypeString ? 1
                                                       : 5;
    // Packed shapes hold the lower triangle row by row, so row i has i + 1 items from i * (i + 1)
    // / 2 on: row 2 is elements 3, 4 and 5.
    const bool packed = m->shape == kShapeSymmetric || m->shape == kShapePackedLower;
    // A vector goes one item to a row whichever way it lies: 1 by 7 gives seven rows.
    const std::int64_t rows = m->shape == kShapeVector ? std::max(m->rows, m->columns) : m->rows;
    const std::int64_t columns = m->shape == kShapeVector ? 1 : m->columns;
    for (std::int64_t i = 0; i < rows; ++i) {
        BeginRow();
        const std::int64_t last = packed ? i + 1 : columns;
        for (std::int64_t j = 0; j < last; ++j) {
            // Breaking before an item keeps a full last line from getting a break of its own: 10
            // reals break once, before item 5.
            if (j > 0 && j % perRow == 0) LineBreak();
            // Full arrays are stored by columns: with 3 rows, i = 1 and j = 2 give element 1 + 2 *
            // 3 = 7.
            const std::int64_t k = packed ? j + i * (i + 1) / 2 : i + j * rows;
            const char* element = data + k * m->elementSize;
            Item(m->elementType, m->elementType == kTypeString ? element + kStringRecordText : element);
        }
        EndRow();
    }
}

void WriteWalker::Walk(const WriteValue* values, int count, bool skip) {
    for (int i = 0; i < count; ++i) {
        const int type = static_cast<int>(values[i].type);
        if (type == 0) break;  // "*": the list ends here
        ValueStackEntry v{};
        v.type = type;
        v.value = values[i].value;
        v.second = values[i].second;
        // Array begins and ends its own rows, so arrays must leave the loop body before BeginRow.
        if (IsArrayKind(KindOf(type))) {
            Array(v.Pointer<MATRIX>(), skip);
            continue;
        }
        BeginRow();
        switch (type) {
        case kTypeInteger:
        case kTypeReal:
        // For COMPLEX the item is read on from value into second, so these two fields must stay
        // adjacent.
        case kTypeComplex: Item(type, &v.value); break;
        case kTypeLabel: Item(type, v.LabelChars()); break;
        case kTypeString: Item(type, v.Pointer<const char>() ? v.Pointer<const char>() : ""); break;
        default: {
            char name[80], text[120];
            FormatTypeName(type, name, sizeof name);
            std::snprintf(text, sizeof text, "WRITE cannot show %s", name);
            Unshowable(text);
            break;
        }
        }
        EndRow();
    }
}

namespace {

// The free format: items separated by one blank, a row or a line break a new line, a
// block break an empty line.
class FreeWrite final : public WriteWalker {
public:
    explicit FreeWrite(UNIT* unit) : unit_(unit) {}

protected:
    void Item(int type, const void* p) override {
        switch (type) {
        case kTypeInteger: {
            std::int64_t v;
            std::memcpy(&v, p, sizeof v);
            Put("%ld", v);
            break;
        }
        case kTypeReal: {
            double x;
            std::memcpy(&x, p, sizeof x);
            Put("%.15lg", x);
            break;
        }
        case kTypeComplex: {
            double d[2];
            std::memcpy(d, p, sizeof d);
            Put("%.15lg", d[0]);
            Put("%.15lg", d[1]);
            break;
        }
        case kTypeLabel: {
            // A label fills its 16 characters without a terminator, so one is added in a 17th.
            char text[17];
            std::memcpy(text, p, 16);
            text[16] = '\0';
            Put("%s", text);
            break;
        }
        case kTypeString: Put("%s", static_cast<const char*>(p)); break;
        default: break;
        }
    }
    void EndRow() override {
        UnitPrintf(unit_, "\n");
        rowStarted_ = false;
    }
    void LineBreak() override { EndRow(); }
    // The last row has already ended its line, so one more newline leaves the empty line.
    void BlockBreak() override { EndRow(); }
    void Unshowable(const char* text) override { UnitPrintf(unit_, "%s", text); }

private:
    template <class... A>
    void Put(const char* format, const A&... args) {
        // Items of a row are separated by one blank.
        if (rowStarted_) UnitPrintf(unit_, " ");
        rowStarted_ = true;
        UnitPrintf(unit_, format, args...);
    }
    UNIT* unit_;
    bool rowStarted_ = false;
};

}  // namespace

void WriteValues(UNIT* unit, const WriteValue* values, int count, bool skip) {
    FreeWrite writer(unit);
    writer.Walk(values, count, skip);
}
