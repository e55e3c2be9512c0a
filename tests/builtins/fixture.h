// A workspace with the interpreter running, in which tests of built-in functions run
// programs and evaluate expressions as a program writes them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "../common/interpreter.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/missing.h"
#include "core/model.h"
#include "core/typeinfo.h"
#include "eval/evaluator.h"
#include "instructions/registration.h"
#include "language/compiler.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "language/workspace.h"

// The value of an expression: its type (0 when it gave none) and its value, or the number
// of the error that stopped it.
struct ExpressionValue {
    int error = 0;
    TypeCode type = 0;
    double real = MissingValue;  // REAL, INTEGER as a double, real part of a COMPLEX
    double imag = MissingValue;  // imaginary part of a COMPLEX
    std::int64_t integer = 0;
};

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartInterpreter();
        RegisterGeneralInstructions();
        Hooks().outputText = [](const char* text) { Output() += text; };
        ErrorLinePrinter.store([](const char* line) { Output() += line; Output() += "\n"; });
        TheSourceStack().Clear();
        ResetWorkspace(1);
    }
    void TearDown() override {
        TheSourceStack().Clear();
        MemResetTemp();
        ErrorLinePrinter.store(DefaultErrorLinePrinter);
        ResetCoreHooks();
    }
    // What the programs and evaluations printed since the last Run.
    static std::string& Output() {
        static std::string text;
        return text;
    }
    // Runs a program in batch mode; the number of the error that ended it, 0 when none.
    static int Run(const std::string& text) {
        Output().clear();
        return testsupport::RunProgram(text, "prog");
    }
    // Declares a model of the named formulas of the workspace (the language joins only
    // equations into models); false when one of them is missing.
    static bool DeclareFormulaModel(const char* name, std::initializer_list<const char*> formulas) {
        auto* m = static_cast<MODEL*>(CreateObjectOfType(kTypeModel, kPoolPermanent));
        for (const char* formula : formulas) {
            FRML* f = static_cast<FRML*>(FindSymbolOfType(formula, kTypeFrml));
            if (!f) return false;
            MODEL::SetFormulaMember(m, -1, f);
        }
        DeclareSymbol(name, kSymbolVariable, kTypeModel, m, kScopeGlobal);
        return true;
    }
    // Compiles and evaluates one expression.
    static ExpressionValue Evaluate(const std::string& text) {
        ExpressionValue v;
        TheSourceStack().Clear();
        try {
            CompileResult r;
            if (!CompileExpressionText(0, text.c_str(), &r)) {
                v.error = -1;
                return v;
            }
            Word words[2] = {0, 0};
            if (!EvaluateCodeOnce(r.code, v.type, words)) return v;
            ValueStackEntry e{};
            e.value = words[0];
            e.second = words[1];
            if (v.type == kTypeInteger) {
                v.integer = words[0];
                v.real = static_cast<double>(words[0]);
            } else if (v.type == kTypeReal) {
                v.real = e.Real();
            } else if (v.type == kTypeComplex) {
                v.real = e.Complex().real();
                v.imag = e.Complex().imag();
            }
        } catch (const VoskInterrupt& e) {
            v.error = e.code;
        }
        MemResetTemp();
        return v;
    }
};
