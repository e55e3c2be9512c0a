#include "language/view.h"

#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/seriestable.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/options.h"
#include "language/params.h"
#include "language/variables.h"
#include "core/matrix.h"
#include "core/missing.h"

InstructionView::InstructionView() : p_(CurrentInstruction()) {}

const char* InstructionView::OptionObjectName(int k) const {
    return ::OptionObjectName(k);
}

void InstructionView::StoreArrayOption(int k, std::int64_t rows, std::int64_t columns, const double* data) const {
    if (MATRIX* m = OptionObject<MATRIX>(k)) {
        MATRIX::DimensionAndCopy(m, rows, columns, data);
        return;
    }
    const char* name = OptionObjectName(k);
    if (name && *name) SetMatrixVariable(name, rows, columns, data);
}

void InstructionView::SetOptionVariable(int k, std::int64_t value) const {
    if (!OptionGiven(k)) return;
    const char* name = OptionObjectName(k);
    void* address = nullptr;
    if (name && *name && ScalarVariableStorage(name, kTypeInteger, &address) == kTypeInteger)
        std::memcpy(address, &value, sizeof value);
}

TypeCode InstructionView::ParameterValue(int i, Word value[2]) const {
    const Slot& s = p_.parameters[i];
    value[0] = s.value;
    value[1] = s.second;
    return static_cast<TypeCode>(s.typeOrFlag);
}

std::string InstructionView::ParameterWord(int i) const {
    if (ParameterType(i) != kTypeLabel) return {};
    char word[17];
    ::ParameterWord(i, word);
    return word;
}

std::int64_t InstructionView::ParameterInteger(int i) const {
    const TypeCode type = ParameterType(i);
    const Slot& s = p_.parameters[i];
    if (type == kTypeInteger) return s.value;
    if (type == kTypeReal) {
        double v = 0;
        std::memcpy(&v, &s.value, sizeof v);
        // A real beyond the integers (or no number at all) has no integer to stand for.
        if (!(std::fabs(v) < 9.2e18)) RaiseErrorHere(1521, v);
        return static_cast<std::int64_t>(v);
    }
    BadInput();
}

bool InstructionView::IsRealSeries(int i) const {
    const TypeCode type = ParameterType(i);
    return type != 0 && KindOf(type) == kKindSeries && ElementOf(type) != kTypeComplex;
}

ExpressionCode* InstructionView::ParameterCode(int i) const {
    if (!ParameterGiven(i)) return nullptr;
    if (ParameterType(i) != kTypeFormulaAny) BadInput();
    return reinterpret_cast<ExpressionCode*>(p_.parameters[i].value);
}

bool InstructionView::StoreIntoVariable(int i, double value) const {
    if (!ParameterGiven(i)) return false;
    void* address = reinterpret_cast<void*>(p_.parameters[i].value);
    switch (ParameterType(i)) {
        case kTypeReferenceReal:
            std::memcpy(address, &value, sizeof value);
            return true;
        case kTypeReferenceInteger: {
            const std::int64_t n = IsValidValue(value) && std::fabs(value) < 9.2e18 ? std::llround(value) : kIntegerMissing;
            std::memcpy(address, &n, sizeof n);
            return true;
        }
        default:
            BadInput();
    }
}

Entry InstructionView::EntryParameter(int i) const {
    if (!ParameterGiven(i)) return kNotGiven;
    if (ParameterType(i) != kTypeInteger) BadInput();
    return p_.parameters[i].value;
}

std::span<const Word> InstructionView::RegressorCard(int expected, bool noCheck) const {
    int count = 0;
    const auto* items = static_cast<const Word*>(ReadSupplementaryCard(kTypeRegressorList, expected, &count, noCheck));
    return {items, static_cast<std::size_t>(count > 0 ? count : 0)};
}

const char* InstructionView::Usage() const {
    return p_.entry && p_.entry->usage ? p_.entry->usage : p_.word;
}

void InstructionView::BadInput() const {
    RaiseSyntaxErrorHere(303, Usage());
}

SERIES* InstructionView::SeriesOption(int k, bool create) const {
    if (!OptionGiven(k)) return nullptr;
    if (auto* s = OptionObject<SERIES>(k)) return s;
    const char* name = OptionObjectName(k);
    return create && name && *name ? LookupIdentifier(name) : nullptr;
}

SERIES* InstructionView::SeriesNamed(int i, bool create, const char* purpose) const {
    const TypeCode type = ParameterType(i);
    if (type == 0) return nullptr;
    if (type == kTypeLabel) {
        const std::string word = ParameterWord(i);
        if (word.empty()) return nullptr;
        if (SERIES* found = FindSeriesByLabel(word.c_str())) return found;
        if (create) return LookupIdentifier(word.c_str());
        RaiseErrorHere(130, word.c_str());
    }
    if (type == kTypeInteger) {
        SERIES* series = SeriesByNumber(ParameterInteger(i));
        if (!series) RaiseErrorHere(506, "(none)", purpose, std::int64_t{0}, std::int64_t{0});
        return series;
    }
    if (!IsRealSeries(i)) BadInput();
    return RealSeriesParameter(i);
}

std::vector<SERIES*> InstructionView::SeriesListParameters(int first, const char* purpose) const {
    std::vector<SERIES*> out;
    std::vector<std::int64_t> numbers;
    auto flush = [&] {
        if (numbers.empty()) return;
        SERIES** list = nullptr;
        const std::int64_t n = ResolveSeriesList(static_cast<std::int64_t>(numbers.size()), numbers.data(), list);
        for (std::int64_t i = 0; i < n; ++i)
            if (list[i]) out.push_back(list[i]);
        numbers.clear();
    };
    for (int i = first; i <= ParameterCount(); ++i) {
        const TypeCode type = ParameterType(i);
        if (type == 0) continue;
        if (type == kTypeInteger) {
            numbers.push_back(ParameterInteger(i));
        } else if (type == kTypeLabel) {
            const std::string word = ParameterWord(i);
            if (word == "TO") numbers.push_back(kToMarker);
            else if (SERIES* found = FindSeriesByLabel(word.c_str())) numbers.push_back(found->number);
            else RaiseErrorHere(130, word.c_str());
        } else if (IsRealSeries(i)) {
            SERIES* series = RealSeriesParameter(i);
            if (!series) RaiseErrorHere(506, "(none)", purpose, std::int64_t{0}, std::int64_t{0});
            if (series->number == kEmpty) {
                flush();
                out.push_back(series);
            } else {
                numbers.push_back(series->number);
            }
        } else {
            BadInput();
        }
    }
    flush();
    return out;
}

SERIES* InstructionView::OutputSeriesOption(int k) const {
    if (!OptionGiven(k)) return nullptr;
    if (SERIES* s = OptionObject<SERIES>(k)) return s;
    const char* name = OptionObjectName(k);
    return name && *name ? LookupIdentifier(name) : nullptr;
}
