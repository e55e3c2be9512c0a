#include "eval/write.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/typeinfo.h"
#include "sources/formatio/printf.h"

namespace {

// WRITE in the free format: one line a scalar, one line a row of an array (broken after
// every so many items by element type).
class WriteProcessor {
public:
    explicit WriteProcessor(UNIT* unit) : unit_(unit) {}
    virtual ~WriteProcessor() = default;

    virtual void WriteInteger(std::int64_t v) { Put("%ld", v); }
    virtual void WriteReal(double x) { Put("%.15lg", x); }
    virtual void WriteComplex(double re, double im) {
        WriteReal(re);
        WriteReal(im);
    }
    virtual void WriteString(const char* text) { Put("%s", text ? text : ""); }
    virtual void WriteLabel(const char* chars) {
        char text[17];
        std::memcpy(text, chars, 16);
        text[16] = '\0';
        WriteString(text);
    }

    void EndRow() {
        UnitPrintf(unit_, "\n");
        rowStarted_ = false;
    }

    void WriteElement(int type, const void* p) {
        switch (type) {
        case kTypeInteger: {
            std::int64_t v;
            std::memcpy(&v, p, sizeof v);
            WriteInteger(v);
            break;
        }
        case kTypeReal: {
            double x;
            std::memcpy(&x, p, sizeof x);
            WriteReal(x);
            break;
        }
        case kTypeComplex: {
            double d[2];
            std::memcpy(d, p, sizeof d);
            WriteComplex(d[0], d[1]);
            break;
        }
        case kTypeLabel:
            WriteLabel(static_cast<const char*>(p));
            break;
        case kTypeString:
            WriteString(static_cast<const StringStorage*>(p)->text);
            break;
        default:
            break;
        }
    }

    void WriteArray(MATRIX* m, bool skip) {
        if (!m) RaiseErrorHere(615);
        if (!m->data) RaiseErrorHere(601, m->Name());
        const char* data = static_cast<const char*>(m->data);
        if (m->HoldsObjects()) {
            const std::int64_t count = ShapeElementCount(m->rows, m->columns, m->shape);
            for (std::int64_t k = 0; k < count; ++k) {
                MATRIX* element = nullptr;
                std::memcpy(&element, data + k * m->elementSize, sizeof element);
                if (IsArrayKind(KindOf(m->elementType))) WriteArray(element, skip);
                if (skip) EndRow();
            }
            return;
        }
        const int perRow = m->elementType == kTypeComplex  ? 2
                           : m->elementType == kTypeLabel  ? 4
                           : m->elementType == kTypeString ? 1
                                                                  : 5;
        const bool packed = m->shape == kShapeSymmetric || m->shape == kShapePackedLower;
        const std::int64_t rows = m->shape == kShapeVector ? std::max(m->rows, m->columns) : m->rows;
        const std::int64_t columns = m->shape == kShapeVector ? 1 : m->columns;
        for (std::int64_t i = 0; i < rows; ++i) {
            const std::int64_t last = packed ? i + 1 : columns;
            for (std::int64_t j = 0; j < last; ++j) {
                if (j > 0 && j % perRow == 0) EndRow();
                const std::int64_t k = packed ? j + i * (i + 1) / 2 : i + j * rows;
                WriteElement(m->elementType, data + k * m->elementSize);
            }
            EndRow();
        }
    }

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
    WriteProcessor writer(unit);
    for (int i = 0; i < count; ++i) {
        const int type = static_cast<int>(values[i].type);
        if (type == 0) break;  // "*": the list ends here
        ValueStackEntry v{};
        v.type = type;
        v.value = values[i].value;
        v.second = values[i].second;
        if (IsArrayKind(KindOf(type))) {
            writer.WriteArray(v.Pointer<MATRIX>(), skip);
            continue;
        }
        switch (type) {
        case kTypeInteger:
            writer.WriteInteger(v.value);
            break;
        case kTypeReal:
            writer.WriteReal(v.Real());
            break;
        case kTypeComplex:
            writer.WriteComplex(v.Complex().real(), v.Complex().imag());
            break;
        case kTypeLabel:
            writer.WriteLabel(v.LabelChars());
            break;
        case kTypeString:
            writer.WriteString(v.Pointer<const char>());
            break;
        default: {
            char name[80];
            FormatTypeName(type, name, sizeof name);
            UnitPrintf(unit, "WRITE cannot show %s", name);
            break;
        }
        }
        writer.EndRow();
    }
}
