// Shared set-up of the evaluator tests: memory, messages, captured output, an empty stack.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/msgfile.h"
#include "core/typeinfo.h"
#include "eval/codebuild.h"
#include "eval/evaluator.h"
#include "sources/himemory/himemory.h"

inline std::string& CapturedOutput() {
    static std::string text;
    return text;
}

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemInitialize();
        ResetCoreHooks();
        OpenMessageFile();
        Hooks().outputText = [](const char* text) { CapturedOutput() += text; };
        CapturedOutput().clear();
        InitializeEvaluator();
    }
    void TearDown() override {
        MemResetTemp();
        ResetCoreHooks();
    }

    // Evaluates the code and returns its result type; the value is in ResultEntry().
    Word Eval(CodeBuilder& b, Word kind = 0) {
        Word type = -1;
        EvaluateExpression(&type, b.Finish(kind));
        return type;
    }
    // Evaluates code that must fail; returns the error number (0 when none was raised).
    int EvalError(CodeBuilder& b, Word kind = 0) {
        try {
            Eval(b, kind);
        } catch (const VoskInterrupt& e) {
            return e.code;
        }
        return 0;
    }
};
