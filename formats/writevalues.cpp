// WRITE in a table format: the values laid out in rows as the free format lays them out
// (one row a scalar, one row an array row broken after 5 integers or reals, 2 complex
// values, 4 labels or 1 text), each cell through the format's writer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/typeinfo.h"
#include "core/units.h"
#include "eval/evaluator.h"
#include "formats/dataexchange.h"
#include "formats/registry.h"
#include "formats/writer.h"

namespace {

bool WriteFormatAccepted(DataFormatCode c) {
    return c == 121 || c == 122 || c == 123 || c == 125 || c == 127 || c == 129 || c == 141 || c == 142 || c == 143;
}

class TableValues {
public:
    explicit TableValues(ETableCopy& w) : w_(w) {}

    void Scalar(const ValueStackEntry& v) {
        NewRow();
        Element(static_cast<int>(v.type), v);
        w_.EndRow(row_);
    }
    void Text(const char* text) {
        NewRow();
        w_.WriteText(row_, column_++, text);
        w_.EndRow(row_);
    }
    void Array(MATRIX* m, bool skip) {
        if (!m) RaiseErrorHere(615);
        if (!m->data) RaiseErrorHere(601, m->Name());
        const char* data = static_cast<const char*>(m->data);
        if (m->HoldsObjects()) {
            const std::int64_t count = ShapeElementCount(m->rows, m->columns, m->shape);
            for (std::int64_t k = 0; k < count; ++k) {
                MATRIX* element = nullptr;
                std::memcpy(&element, data + k * m->elementSize, sizeof element);
                if (IsArrayKind(KindOf(m->elementType))) Array(element, skip);
                if (skip && w_.BlockBreak(row_)) row_ += 2;
            }
            return;
        }
        const int perRow = m->elementType == kTypeComplex ? 2 : m->elementType == kTypeLabel ? 4
                           : m->elementType == kTypeString ? 1 : 5;
        const bool packed = m->shape == kShapeSymmetric || m->shape == kShapePackedLower;
        const std::int64_t rows = m->shape == kShapeVector ? std::max(m->rows, m->columns) : m->rows;
        const std::int64_t columns = m->shape == kShapeVector ? 1 : m->columns;
        for (std::int64_t i = 0; i < rows; ++i) {
            NewRow();
            const std::int64_t last = packed ? i + 1 : columns;
            for (std::int64_t j = 0; j < last; ++j) {
                if (j > 0 && j % perRow == 0 && w_.NewLineInRow(row_, column_)) {
                    ++row_;
                    column_ = 0;
                }
                const std::int64_t k = packed ? j + i * (i + 1) / 2 : i + j * rows;
                ValueStackEntry v{};
                v.type = m->elementType;
                std::memcpy(&v.value, data + k * m->elementSize, std::min<std::int32_t>(m->elementSize, 16));
                if (m->elementType == kTypeString) v.value = reinterpret_cast<Word>(data + k * m->elementSize + kStringRecordText);
                Element(m->elementType, v);
            }
            w_.EndRow(row_);
        }
    }

private:
    void NewRow() {
        if (row_ != 0 || column_ != 0 || started_) {
            ++row_;
            column_ = 0;
        }
        started_ = true;
        w_.BeginRow(row_);
    }
    void Element(int type, const ValueStackEntry& v) {
        switch (type) {
        case kTypeInteger: w_.WriteInteger(row_, column_++, v.value); break;
        case kTypeReal: w_.WriteReal(row_, column_++, v.Real(), 0); break;
        case kTypeComplex:
            w_.WriteReal(row_, column_++, v.Complex().real(), 0);
            w_.WriteReal(row_, column_++, v.Complex().imag(), 0);
            break;
        case kTypeLabel: {
            char text[17];
            std::memcpy(text, v.LabelChars(), 16);
            text[16] = '\0';
            w_.WriteText(row_, column_++, text);
            break;
        }
        case kTypeString: {
            const char* record = v.Pointer<const char>();
            w_.WriteText(row_, column_++, record ? record : "");
            break;
        }
        default: break;
        }
    }
    ETableCopy& w_;
    std::int64_t row_ = 0, column_ = 0;
    bool started_ = false;
};

}  // namespace

void WriteValuesRequest(const std::string& format, const std::string& unitName, const WriteValue* values, int count,
                        bool skip) {
    const DataFormatCode code = FormatFromExtension(format.c_str());
    if (!WriteFormatAccepted(code)) RejectFormatCode(code);
    std::unique_ptr<EBaseCopy> writer = CreateWriterForFormat(code);
    auto* table = dynamic_cast<ETableCopy*>(writer.get());
    if (!table) RejectFormatCode(code);
    std::string name = unitName.empty() ? "OUTPUT" : unitName.substr(0, 16);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    UNIT* unit = OpenUnit(name.c_str(), FormatIsBinary(code) ? kOpenWriteBinary : kOpenWriteText);
    if (!unit) return;
    if (code == kFormatFortran) table->SetSourceText(format.c_str());
    table->SetUnit(unit);
    table->BeginTable(0, 0);
    TableValues out(*table);
    for (int i = 0; i < count; ++i) {
        const int type = static_cast<int>(values[i].type);
        if (type == 0) break;
        ValueStackEntry v{};
        v.type = type;
        v.value = values[i].value;
        v.second = values[i].second;
        if (IsArrayKind(KindOf(type))) {
            out.Array(v.Pointer<MATRIX>(), skip);
        } else if (type >= kTypeInteger && type <= kTypeString) {
            out.Scalar(v);
        } else {
            char typeName[80], text[120];
            FormatTypeName(type, typeName, sizeof typeName);
            std::snprintf(text, sizeof text, "WRITE cannot show %s", typeName);
            out.Text(text);
        }
    }
    table->EndTable();
    unit->FlushLine();
}
