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

// Rows and cells of a table writer, numbered from 0.
class TableValues final : public WriteWalker {
public:
    explicit TableValues(ETableCopy& w) : w_(w) {}

protected:
    void BeginRow() override {
        if (started_) {
            ++row_;
            column_ = 0;
        }
        started_ = true;
        w_.BeginRow(row_);
    }
    void Item(int type, const void* p) override {
        switch (type) {
        case kTypeInteger: {
            std::int64_t v;
            std::memcpy(&v, p, sizeof v);
            w_.WriteInteger(row_, column_++, v);
            break;
        }
        case kTypeReal: {
            double x;
            std::memcpy(&x, p, sizeof x);
            w_.WriteReal(row_, column_++, x, 0);
            break;
        }
        case kTypeComplex: {
            double d[2];
            std::memcpy(d, p, sizeof d);
            w_.WriteReal(row_, column_++, d[0], 0);
            w_.WriteReal(row_, column_++, d[1], 0);
            break;
        }
        case kTypeLabel: {
            char text[17];
            std::memcpy(text, p, 16);
            text[16] = '\0';
            w_.WriteText(row_, column_++, text);
            break;
        }
        case kTypeString: w_.WriteText(row_, column_++, static_cast<const char*>(p)); break;
        default: break;
        }
    }
    void EndRow() override { w_.EndRow(row_); }
    void LineBreak() override {
        if (w_.NewLineInRow(row_, column_)) {
            ++row_;
            column_ = 0;
        }
    }
    void BlockBreak() override {
        if (w_.BlockBreak(row_)) row_ += 2;
    }
    void Unshowable(const char* text) override { w_.WriteText(row_, column_++, text); }

private:
    ETableCopy& w_;
    std::int64_t row_ = 0, column_ = 0;
    bool started_ = false;
};

}  // namespace

void WriteValuesRequest(const std::string& format, const std::string& unitName, const WriteValue* values, int count,
                        bool skip) {
    const DataFormatCode code = FormatTakenBy(format, kFormatFree, kTakenByWrite);
    std::unique_ptr<EBaseCopy> writer = CreateWriterForFormat(code);
    auto* table = dynamic_cast<ETableCopy*>(writer.get());
    if (!table) RejectFormatCode(code);
    std::string name = unitName.empty() ? "OUTPUT" : unitName.substr(0, 16);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    UNIT* unit = OpenUnit(name.c_str(), FormatIsBinary(code) ? kOpenWriteBinary : kOpenWriteText);
    if (!unit) return;
    const UnitWriteGuard guard(unit);
    if (code == kFormatFortran) table->SetSourceText(format.c_str());
    // Values written by WRITE keep the six decimals of the listing.
    table->SetPicture("%lf");
    table->SetUnit(unit);
    table->BeginTable(0, 0);
    TableValues out(*table);
    out.Walk(values, count, skip);
    table->EndTable();
    unit->FlushLine();
}
