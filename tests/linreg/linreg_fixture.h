// Runs generated programs through the batch driver and reads the reserved variables
// they leave behind.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "core/matrix.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "tests/common/tempfile.h"

inline std::string TempProgramPath(const char* name) {
    return testsupport::TempFilePath(std::string(name) + ".vkp");
}

// Writes the program and runs it; returns the exit status.
inline int RunProgramText(const char* name, const std::string& text) {
    const std::string path = TempProgramPath(name);
    std::ofstream(path) << text;
    return RunProgramFile(path);
}

inline std::string ProgramOutput(const char* name) {
    std::ifstream in(BatchOutputName(TempProgramPath(name)));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The values of a real array variable (empty when it has none).
inline std::vector<double> ArrayValues(const char* name) {
    SymbolEntry* e = LookupSymbol(name);
    if (!e || !e->value) return {};
    auto* m = static_cast<MATRIX*>(e->value);
    const std::int64_t count = MATRIX::ElementCount(m);
    if (!m->data || count <= 0) return {};
    const auto* d = static_cast<const double*>(m->data);
    return std::vector<double>(d, d + count);
}

// "set name entry entry = value" lines for the values.
inline std::string SetLines(const char* name, const std::vector<double>& values) {
    std::string text;
    char line[160];
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::snprintf(line, sizeof line, "set %s %zu %zu = %.17g\n", name, i + 1, i + 1, values[i]);
        text += line;
    }
    return text;
}
