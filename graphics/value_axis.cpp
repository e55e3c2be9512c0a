/*
 * Turns a ticks option into a value axis and writes the axis records. The constructor settles
 * whether the ticks are a largest count or explicit values, and that choice steers both later
 * steps. EndLabels adjusts the caller's range, from which the caller builds the AxisMap that Axis
 * uses to place the ticks. The free functions write the explicit-value and text-label forms and
 * read array options into vectors.
 */
#include "graphics/value_axis.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/missing.h"
#include "eval/evaluator.h"
#include "graphics/graph_instruction.h"
#include "graphics/picture_code.h"
#include "language/view.h"
#include "sources/category/numformat.h"
#include "sources/himemory/himemory.h"

namespace {
std::string Formatted(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return StripGraphText(text);
}

// Only sides 201 and 202 carry a span, written as start and length: a map from 0.1 to 0.9 gives
// 0.1 and 0.8. The record's length therefore depends on the side, which is written before it.
void EmitSpan(GraphRecorder& r, int side, const AxisMap& map) {
    if (side != 201 && side != 202) return;
    r.EmitScaled(map.deviceMin);
    r.EmitScaled(map.deviceMax - map.deviceMin);
}
}  // namespace

// The range only widens, so low and high must hold a starting range on entry: 0 to 10 with the
// values 5 and 12 becomes 0 to 12. Missing values affect neither the range nor the format. With
// noRecord the range is still updated but nothing is written.
void EmitValueEndLabels(GraphRecorder& r, double& low, double& high, const double* values, std::int64_t count,
                        bool noRecord, int side, int tickStyle, int wide, const char* format) {
    NumberFormatState state(10);
    state.integerDigits = 0;
    state.decimals = 0;
    state.signSeen = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (!IsValidValue(values[i])) continue;
        state.Add(values[i]);
        low = std::min(low, values[i]);
        high = std::max(high, values[i]);
    }
    const char* f = format ? format : state.MakeFormat();
    if (!noRecord) EmitEndLabelRecord(r, side, tickStyle, wide, f, low, high);
}

void EmitValueTickAxis(GraphRecorder& r, const double* values, std::int64_t count, int side, int placement,
                       int tickStyle, const AxisMap& map, const char* format) {
    // The placement is written only for the horizontal opcode; the vertical one implies placement
    // 0.
    r.EmitByte(placement == 0 ? kOpVerticalAxisAt : kOpHorizontalAxisAt);
    r.EmitFont(GraphSettingFont(kFontAxisLabels));
    if (placement != 0) r.EmitShort(placement);
    r.EmitShort(side);
    r.EmitShort(tickStyle);
    EmitSpan(r, side, map);
    // Each tick is led by a 1 and the list ends with -1, since skipped missing values mean that
    // count is not the number of ticks written.
    for (std::int64_t i = 0; i < count; ++i) {
        if (!IsValidValue(values[i])) continue;
        r.EmitShort(1);
        r.EmitCoord(MapPosition(values[i], map));
        // The format must take exactly one double. Without a picture two decimals are shown, so
        // 2.5 reads 2.50 once stripped.
        r.EmitText(Formatted(format ? format : "%6.2lf", values[i]).c_str());
    }
    r.EmitShort(-1);
}

void EmitLabelAxis(GraphRecorder& r, const std::vector<std::string>& labels, int placement, int side, int tickStyle,
                   int centred, int intervals) {
    r.EmitByte(kOpCategoryAxis);
    r.EmitFont(GraphSettingFont(kFontAxisLabels));
    // The label count goes last, directly before the texts, so this list needs no end mark.
    for (int v : {placement, side, tickStyle, centred, intervals, static_cast<int>(labels.size())}) r.EmitShort(v);
    for (const std::string& l : labels) r.EmitText(StripGraphText(l.c_str()).c_str());
}

std::vector<std::string> GraphTextVector(const InstructionView& p, ObjectOption k) {
    std::vector<std::string> out;
    if (!p.OptionGiven(k)) return out;
    MATRIX* array = p.OptionObject<MATRIX>(k);
    std::int64_t rows = 0, columns = 0;
    MATRIX::DataAndSize(array, &rows, &columns);
    // Elements are numbered from 1, and a column count of 0 is taken as one column. An absent
    // element becomes an empty text, so that later labels keep their positions.
    for (std::int64_t i = 1; i <= rows * std::max<std::int64_t>(columns, 1); ++i) {
        const auto* element = static_cast<const StringStorage*>(MATRIX::VectorElement(array, i));
        out.push_back(element ? element->text : "");
    }
    return out;
}

std::vector<double> GraphRealVector(const InstructionView& p, ObjectOption k) {
    std::vector<double> out;
    if (!p.OptionGiven(k)) return out;
    std::int64_t rows = 0, columns = 0;
    const auto* data = static_cast<const double*>(MATRIX::DataAndSize(p.OptionObject<MATRIX>(k), &rows, &columns));
    // Copies the elements unchanged, missing values included; a column count of 0 is taken as one
    // column.
    out.assign(data, data + rows * std::max<std::int64_t>(columns, 1));
    return out;
}

GraphValueAxis::GraphValueAxis(const InstructionView& p, CodeOption ticksOption, TextOption pictureOption,
                               std::int64_t defaultTicks, double logBase) {
    most_ = defaultTicks;
    // A base of 1 stands for a linear axis, which is what Logarithmic() tests.
    scale_.logBase = logBase > 1 ? logBase : 1;
    if (ExpressionCode* code = p.GivenCode(ticksOption)) {
        MemLevelScope level;
        Word type = 0;
        EvaluateExpression(&type, code);
        const ValueStackEntry& result = ResultEntry();
        if (type == kTypeInteger) {
            most_ = result.value;
        } else if (type == kTypeReal) {
            // A real count is cut to a whole number, 7.9 to 7, and a missing one falls back to the
            // default.
            most_ = IsValidValue(result.Real()) ? static_cast<std::int64_t>(result.Real()) : defaultTicks;
        } else if (type == kTypeVectorReal || type == kTypeRectReal || type == kTypeSymmetricReal) {
            auto* m = result.Pointer<MATRIX>();
            if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
            if (!m->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
            const auto* v = static_cast<const double*>(m->data);
            // The values are copied, so the axis does not depend on the evaluated array after this
            // block.
            values_.assign(v, v + m->elementCount);
            // A vector of no elements stands for the default count.
            givenValues_ = !values_.empty();
        } else {
            p.BadInput();
        }
    }
    // Applies to the default as well as to a given count: 2 becomes 3 and 5000 becomes 1000.
    // Explicit tick values do not use most_.
    most_ = std::max<std::int64_t>(3, std::min<std::int64_t>(most_, 1000));
    if (const char* picture = GraphOptionText(p, pictureOption)) {
        // A picture whose format does not fit the label buffer is no picture.
        if (std::strlen(picture) < sizeof format_) {
            // The length test leaves room for the end mark, so a picture has at most 19
            // characters. It is converted in place, and if that fails hasFormat_ stays false and
            // Format() answers null, whatever format_ then holds.
            std::strcpy(format_, picture);
            hasFormat_ = PictureToNumberFormat(format_);
        }
    }
}

void GraphValueAxis::EndLabels(GraphRecorder& r, double& low, double& high, bool noRecord, int side, int tickStyle,
                               int wide) {
    // Explicit values widen the range without rounding it. Otherwise the scale is chosen here and
    // kept in scale_, which Axis reads, so this call must come first even when nothing is to be
    // recorded.
    if (givenValues_)
        EmitValueEndLabels(r, low, high, values_.data(), static_cast<std::int64_t>(values_.size()), noRecord, side,
                           tickStyle, wide, Format());
    else
        EmitAxisEndLabels(r, low, high, scale_, 3, static_cast<int>(most_), noRecord, side, tickStyle, wide, Format());
}

// zeroLine has an effect only with a tick count; explicit tick values ignore it.
void GraphValueAxis::Axis(GraphRecorder& r, int side, int placement, int tickStyle, int zeroLine,
                          const AxisMap& map) const {
    if (givenValues_)
        EmitValueTickAxis(r, values_.data(), static_cast<std::int64_t>(values_.size()), side, placement, tickStyle, map,
                          Format());
    else
        EmitTickAxis(r, scale_, side, placement, tickStyle, zeroLine, &map, Format());
}
