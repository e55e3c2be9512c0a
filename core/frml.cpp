/*
 * Builds, stores and hands out a formula's expression code, one block whose word 0 is its own
 * length. The linear builder assembles a block in a local vector and gives it to SetCode, which
 * keeps a copy allocated through the formula. Code later changes two words of that stored copy in
 * place, so that evaluation runs it instead of handing it back.
 */
#include "core/frml.h"

#include <bit>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/messages_6xx.h"
#include "core/messages_9xx.h"

FRML::FRML(PoolCode pool) : Univariate(pool) {
    SetTypeCode(kTypeFrml);
}

FRML::~FRML() {
    Release(code);
}

FRML* NewFRML(PoolCode pool) {
    return NewInPool<FRML, FRML_TEMP, FRML_PERM, FRML_LOCKED>(pool);
}

std::uint64_t* FRML::Code(FRML* f) {
    if (!f) return nullptr;
    // A length of 4 is a header alone, with no word 4 to overwrite below, so it counts as not
    // defined.
    if (!f->code || f->code[ExprCode::kLengthWord] <= static_cast<std::uint64_t>(ExprCode::kFirstCodeWord)) {
        RaiseError(Msg::FormulaNotDefined, f->Name());
        return nullptr;
    }
    f->code[ExprCode::kKindWord] = static_cast<std::uint64_t>(ExprCode::kKindOwnLevel);
    f->code[ExprCode::kFirstCodeWord] = ExprCode::kOpNothing;
    return f->code;
}

void FRML::SetCode(FRML* f, const std::uint64_t* block) {
    if (!f) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    std::uint64_t* copy = nullptr;
    if (block && block[0] > 0) {
        copy = static_cast<std::uint64_t*>(f->Allocate(static_cast<std::int64_t>(block[0]), 8));
        if (!copy) return;
        std::memcpy(copy, block, static_cast<std::size_t>(block[0]) * 8);
    }
    // The old block goes only after the copy is complete, so a failed allocation keeps the old
    // code. A null or zero-length block leaves the formula undefined.
    f->Release(f->code);
    f->code = copy;
}

void FRML::BuildLinear(FRML* f, std::int64_t count, const EquationTerm* terms, const double* coefficients,
                       const char* const*, PARMSET*) {
    if (!f || count < 0 || (count > 0 && (!terms || !coefficients))) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    using namespace ExprCode;
    std::vector<std::uint64_t> w(kFirstCodeWord, 0);
    w.push_back(kOpReturnCode);
    bool first = true;
    for (std::int64_t k = 0; k < count; ++k) {
        const EquationTerm& t = terms[k];
        if (t.ref.kind != TermRef::kSeries) continue;  // codes of error-correction systems have no series
        w.push_back(kOpPushReal);
        w.push_back(std::bit_cast<std::uint64_t>(coefficients[k]));
        if (!IsConstantTerm(t.ref)) {
            w.push_back(kOpPushTyped);
            w.push_back(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t.ref.series)));
            w.push_back(static_cast<std::uint64_t>(kTypeSeriesReal));
            w.push_back(kOpPushInteger);
            w.push_back(static_cast<std::uint64_t>(t.lag));
            w.push_back(kOpLagEntry);
            w.push_back(kOpSeriesEntryRef);
            w.push_back(kOpReferenceToReal);
            w.push_back(kOpMultiplyReal);
        }
        // Postfix order: the add follows its second operand, so the first term has none. A lagged
        // series plus a constant takes 4 header words, 1 opening opcode, 11 + 2 for the terms, 1
        // add and 1 end, so word 0 becomes 20.
        if (!first) w.push_back(kOpAddReal);
        first = false;
    }
    if (first) {  // no term: the formula is 0
        w.push_back(kOpPushReal);
        w.push_back(std::bit_cast<std::uint64_t>(0.0));
    }
    w.push_back(kOpEnd);
    w[kLengthWord] = w.size();
    SetCode(f, w.data());
}
