// Set-up of the compiler and parsing tests: a workspace with a few variables and series,
// captured output and error lines, and programs run from text.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/msgfile.h"
#include "core/seriestable.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/workspace.h"
#include "sources/himemory/himemory.h"
#include "../common/interpreter.h"

inline std::string& Captured() {
    static std::string text;
    return text;
}

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartInterpreter();
        Hooks().outputText = [](const char* text) { Captured() += text; };
        ErrorLinePrinter.store([](const char* line) { Captured() += line; Captured() += "\n"; });
        Captured().clear();
        TheSourceStack().Clear();
        ResetWorkspace(1);
        Declare("N", kTypeInteger)->integer = 3;
        Declare("R", kTypeReal)->real = 2.5;
        Declare("S", kTypeString);
        Declare("L", kTypeLabel);
        Series("X");
        Series("Y");
    }
    void TearDown() override {
        TheSourceStack().Clear();
        MemResetTemp();
        ErrorLinePrinter.store(DefaultErrorLinePrinter);
        ResetCoreHooks();
    }
    static ScalarValue* Declare(const char* name, TypeCode type) {
        auto* v = new ScalarValuePerm(type);
        v->SetName(name);
        DeclareSymbol(name, kSymbolVariable, type, v, kScopeGlobal);
        return v;
    }
    static SERIES* Series(const char* name) {
        return LookupIdentifier(name);
    }
    // Makes the text the current source (echoed, so that syntax errors mark it).
    static TextSource& Source(const std::string& text) {
        TheSourceStack().Clear();
        TheSourceStack().Push(std::make_unique<StringSource>(text, "test"), 0);
        TheSourceStack().Top()->SetEcho(true);
        return *TheSourceStack().Top();
    }
    // Runs a program text through the interpreter loop in batch mode.
    static void Run(const std::string& text) {
        TheSourceStack().Clear();
        TheSourceStack().Push(std::make_unique<StringSource>(text, "test"), 0);
        TheSourceStack().SetBase(1);
        BatchMode.store(1);
        InterpreterLoop();
        BatchMode.store(0);
    }
};
