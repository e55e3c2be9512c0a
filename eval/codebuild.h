// Writing expression code word by word: for the expression compiler and for code that
// builds small expressions itself (and for tests of the evaluator).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "eval/evaluator.h"
#include "eval/opcodes.h"

class CodeBuilder {
public:
    CodeBuilder() : words_(ExpressionCode::kHeaderWords, 0) {}

    // The offset in words, from word 0 of the code, of the next word written.
    Word Position() const { return static_cast<Word>(words_.size()); }

    CodeBuilder& Op(std::int32_t opcode) { return Raw(opcode); }
    CodeBuilder& Raw(Word w) {
        words_.push_back(w);
        return *this;
    }
    CodeBuilder& Real(double x) {
        Op(op::kPushReal);
        Word w;
        std::memcpy(&w, &x, sizeof w);
        return Raw(w);
    }
    CodeBuilder& Integer(Word v) { return Op(op::kPushInteger).Raw(v); }
    // A STRING literal: the text and its NUL, padded to whole words.
    CodeBuilder& String(const char* text) {
        const std::size_t n = std::strlen(text) + 1;
        Op(op::kPushString).Raw(static_cast<Word>(n));
        const std::size_t count = (n + 7) / 8;
        const std::size_t at = words_.size();
        words_.resize(at + count, 0);
        std::memcpy(&words_[at], text, n);
        return *this;
    }
    CodeBuilder& Typed(Word value, Word type) { return Op(op::kPushTyped).Raw(value).Raw(type); }
    CodeBuilder& Address(const void* p, Word type) { return Typed(reinterpret_cast<Word>(p), type); }
    // Writes an INTEGER push whose value is patched later (a lazy argument's offset);
    // returns the position of the value word.
    Word Placeholder() {
        Op(op::kPushInteger).Raw(0);
        return Position() - 1;
    }
    void Patch(Word at, Word value) { words_[static_cast<std::size_t>(at)] = value; }

    // Finishes the code with the kind; the length word is set. The code stays owned by
    // the builder.
    ExpressionCode* Finish(Word kind = 0) {
        words_[0] = Position();
        words_[2] = kind;
        return reinterpret_cast<ExpressionCode*>(words_.data());
    }
    const std::vector<Word>& Words() const { return words_; }

private:
    std::vector<Word> words_;
};
