#include "language/instable.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/lexical.h"
#include "sources/formatio/printf.h"

namespace {

struct Row {
    const char* name;
    int code;
    int flags;
};

// Control words first, then the language's own instructions, then every other
// instruction by code. Keys are the first three letters of the names.
const Row kRows[] = {
    {"PROCEDURE", kInstrProcedure, kInstrControl},
    {"FUNCTION", kInstrFunction, kInstrControl},
    {"DO", kInstrDo, kInstrControl},
    {"DOFOR", kInstrDofor, kInstrControl},
    {"WHILE", kInstrWhile, kInstrControl},
    {"UNTIL", kInstrUntil, kInstrControl},
    {"LOOP", kInstrLoop, kInstrControl},
    {"IF", kInstrIf, kInstrControl},
    {"ELSE", kInstrElse, kInstrControl},
    {"{", kInstrOpenBrace, kInstrControl},
    {"}", kInstrCloseBrace, kInstrControl},
    {"END", kInstrEnd, kInstrControl},
    {"BREAK", kInstrBreak, kInstrControl},
    {"NEXT", kInstrNext, kInstrControl},
    {"RETURN", kInstrReturn, kInstrControl},
    {"MENU", kInstrMenu, kInstrControl},
    {"CHOICE", kInstrChoice, kInstrControl},
    {"DECLARE", kInstrDeclare, 0},
    {"COMPUTE", kInstrCompute, 0},
    {"SOURCE", kInstrSource, 0},
    {"HALT", kInstrHalt, 0},
    {"DIMENSION", kInstrDimension, 0},
    {"LOCAL", kInstrLocal, 0},
    {"TYPE", kInstrType, 0},
    {"OPTION", kInstrOption, 0},
    {"EXECUTE", kInstrExecute, 0},
    {"DISPLAY", kInstrDisplay, 0},
    {"PRINT", 28, 0},
    {"WRITE", 29, 0},
    {"EWISE", 30, 0},
    {"SET", 31, 0},
    {"CSET", 32, 0},
    {"GSET", 33, 0},
    {"CALENDAR", 34, 0},
    {"ALLOCATE", 35, 0},
    {"NONLIN", 36, 0},
    {"NLPAR", 37, 0},
    {"SMPL", 38, 0},
    {"DATA", 39, 0},
    {"COPY", 41, 0},
    {"OPEN", 42, 0},
    {"SSTATS", 43, 0},
    {"CLOSE", 44, 0},
    {"CHANGE", 45, 0},
    {"REWIND", 46, 0},
    {"CAP", 47, 0},
    {"INPUT", 48, 0},
    {"READ", 49, 0},
    {"ENTER", 50, 0},
    {"REPORT", 51, 0},
    {"ENVIRONMENT", 52, 0},
    {"DEFAULT", 53, 0},
    {"SHOW", 54, 0},
    {"RELEASE", 55, 0},
    {"DEBUG", 56, 0},
    {"DOS", 57, 0},
    {"LABELS", 58, 0},
    {"CLABELS", 59, 0},
    {"EQV", 60, 0},
    {"CEQV", 61, 0},
    {"QUERY", 62, 0},
    {"SELECT", 63, 0},
    {"MESSAGEBOX", 64, 0},
    {"CNT", 65, 0},
    {"INFOBOX", 66, 0},
    {"USERMENU", 67, 0},
    {"INQUIRE", 68, 0},
    {"UNITS", 69, 0},
    {"ZEROS", 70, 0},
    {"SEASONAL", 71, 0},
    {"CORRELATE", 72, 0},
    {"CROSS", 73, 0},
    {"BOXJENK", 74, 0},
    {"X11", 75, 0},
    {"AR1", 76, 0},
    {"CVMODEL", 77, 0},
    {"DEDIT", 78, 0},
    {"SAVE", 79, 0},
    {"QUIT", 80, 0},
    {"DRESTORE", 81, 0},
    {"INCLUDE", 82, 0},
    {"RENAME", 83, 0},
    {"UPDATE", 84, 0},
    {"DELETE", 85, 0},
    {"STORE", 86, 0},
    {"CATALOG", 87, 0},
    {"PRTDATA", 88, 0},
    {"LQPROG", 89, 0},
    {"EQUATION", 90, 0},
    {"EDIT", 91, 0},
    {"FRML", 92, 0},
    {"DBOX", 93, 0},
    {"SEED", 94, 0},
    {"MEDIT", 95, 0},
    {"CARDS", 96, 0},
    {"FIND", kInstrFind, kInstrOpensCompile},
    {"ACCUMULATE", 99, 0},
    {"LOG", 100, 0},
    {"EXP", 101, 0},
    {"SQRT", 102, 0},
    {"MOVE", 103, 0},
    {"SAMPLE", 104, 0},
    {"ORDER", 105, 0},
    {"TABLE", 106, 0},
    {"STATISTICS", 107, 0},
    {"EXTREMUM", 108, 0},
    {"MVSTATS", kInstrMvs, 0},
    {"ADD", 110, 0},
    {"SUBTRACT", 111, 0},
    {"MULTIPLY", 112, 0},
    {"DIVIDE", 113, 0},
    {"CLEAR", 114, 0},
    {"DUMMY", 115, 0},
    {"DIFFERENCE", 118, 0},
    {"FILTER", 119, 0},
    {"FMA", 120, 0},
    {"BOOT", 121, 0},
    {"DENSITY", 123, 0},
    {"NPREG", 124, 0},
    {"MAKE", 127, 0},
    {"ENCODE", 128, 0},
    {"INSTRUMENTS", 129, 0},
    {"INITIAL", 130, 0},
    {"MODIFY", 131, 0},
    {"VREPLACE", 132, 0},
    {"VADD", 133, 0},
    {"SMODIFY", 134, 0},
    {"CMOM", 135, 0},
    {"MCOV", 136, 0},
    {"LINREG", 137, 0},
    {"STWISE", 138, 0},
    {"RLS", 139, 0},
    {"RREG", 140, 0},
    {"SWEEP", 141, 0},
    {"PANEL", 143, 0},
    {"PSTATS", 144, 0},
    {"PREGRESS", 145, 0},
    {"PFORM", 146, 0},
    {"SUR", 147, 0},
    {"VCV", 148, 0},
    {"RATIO", 149, 0},
    {"GARCH", 151, 0},
    {"NLLS", 152, 0},
    {"ITERATE", 153, 0},
    {"ESMOOTH", 154, 0},
    {"MAXIMIZE", 156, 0},
    {"NLSYSTEM", 157, 0},
    {"PRB", 158, 0},
    {"LGT", 159, 0},
    {"PRJ", 160, 0},
    {"LDV", 161, 0},
    {"DDV", 162, 0},
    {"SYSTEM", 163, 0},
    {"VARIABLES", 164, 0},
    {"LAGS", 165, 0},
    {"DETERMINISTIC", 166, 0},
    {"SPECIFY", 167, 0},
    {"KFSET", 168, 0},
    {"TVARYING", 169, 0},
    {"ESTIMATE", 171, 0},
    {"KALMAN", 172, 0},
    {"ECT", 173, 0},
    {"SUMMARIZE", 174, 0},
    {"EXCLUDE", 175, 0},
    {"TEST", 176, 0},
    {"RESTRICT", 177, 0},
    {"MRESTRICT", 178, 0},
    {"CDF", 179, 0},
    {"FREQUENCY", 180, 0},
    {"FFT", 181, 0},
    {"IFT", 182, 0},
    {"CACCUMULATE", 183, 0},
    {"CEXP", 184, 0},
    {"CLN", 185, 0},
    {"CMVE", 186, 0},
    {"CSQRT", 187, 0},
    {"CONJUGATE", 188, 0},
    {"CSCALE", 189, 0},
    {"CSAMPLE", 190, 0},
    {"FOLD", 191, 0},
    {"WINDOW", 192, 0},
    {"TAPER", 193, 0},
    {"POLAR", 194, 0},
    {"CXTREMUM", 195, 0},
    {"CUNITS", 196, 0},
    {"CZEROS", 197, 0},
    {"CMASK", 198, 0},
    {"TRFUNC", 199, 0},
    {"CADD", 200, 0},
    {"CSUBTRACT", 201, 0},
    {"CMULTIPLY", 202, 0},
    {"CDIVIDE", 203, 0},
    {"RTOC", 204, 0},
    {"CTOR", 205, 0},
    {"CCLEAR", 206, 0},
    {"CPRINT", 207, 0},
    {"FORECAST", 208, 0},
    {"STEPS", 209, 0},
    {"THEIL", 210, 0},
    {"IMPULSE", 211, 0},
    {"ERRORS", 212, 0},
    {"SIMULATE", 213, 0},
    {"HISTORY", 214, 0},
    {"UFORECAST", 215, 0},
    {"SPGRAPH", 216, 0},
    {"GRPARM", 217, 0},
    {"GSAVE", 218, 0},
    {"GRAPH", 219, 0},
    {"SCATTER", 220, 0},
    {"GRTEXT", 221, 0},
    {"GCONTOUR", 222, 0},
    {"GBOX", 223, 0},
    {"EIGEN", 224, 0},
    {"QZ", 225, 0},
    {"DLM", 228, 0},
    {"NNLEARN", 229, 0},
    {"NNTEST", 230, 0},
    {"DSGE", 231, 0},
    // Reached through END(...).
    {"END(RESET)", kInstrResetWorkspace, kInstrByCodeOnly},
    {"END(SYSTEM)", kInstrEndSystem, kInstrByCodeOnly},
    // Second keys.
    {"MVF", kInstrMvs, kInstrAlias},
};

constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);

struct Tables {
    InstructionEntry entries[kRowCount];
    InstructionEntry* byCode[kMaxInstructionCode + 1] = {};
    Tables() {
        for (int i = 0; i < kRowCount; ++i) {
            InstructionEntry& e = entries[i];
            e.name = kRows[i].name;
            std::memset(e.key, 0, sizeof e.key);
            std::strncpy(e.key, kRows[i].name, 3);
            e.code = kRows[i].code;
            e.flags = kRows[i].flags;
            e.options = nullptr;
            e.optionCount = 0;
            e.usage = nullptr;
            e.useCount = 0;
            if (!(e.flags & kInstrAlias) && e.code >= 0 && e.code <= kMaxInstructionCode) byCode[e.code] = &e;
        }
    }
};

Tables& Get() {
    static Tables tables;
    return tables;
}

}  // namespace

InstructionEntry* InstructionTable() {
    return Get().entries;
}

int InstructionCount() {
    return kRowCount;
}

InstructionEntry* FindInstructionByCode(int code) {
    if (code < 0 || code > kMaxInstructionCode) return nullptr;
    return Get().byCode[code];
}

InstructionEntry* FindInstructionByName(const char* word) {
    if (!word || !*word) return nullptr;
    char key[4] = {};
    std::size_t n = 0;
    while (n < 3 && word[n]) {
        key[n] = lexical::UpperChar(word[n]);
        ++n;
    }
    Tables& t = Get();
    for (InstructionEntry& e : t.entries) {
        if ((e.flags & kInstrByCodeOnly) || std::strcmp(e.key, key) != 0) continue;
        // A key shorter than three letters names only an equal word.
        if (std::strlen(e.key) < 3 && word[n] != '\0') continue;
        if (e.flags & kInstrAlias) return t.byCode[e.code];
        return &e;
    }
    return nullptr;
}

void SetInstructionOptions(int code, const OptionDescriptor* options, int count, const char* usage) {
    if (InstructionEntry* e = FindInstructionByCode(code)) {
        e->options = options;
        e->optionCount = count;
        e->usage = usage;
    }
}

void ClearInstructionCounters() {
    for (InstructionEntry& e : Get().entries) e.useCount = 0;
}

void ListInstructionCounters() {
    for (const InstructionEntry& e : Get().entries) {
        if (e.flags & (kInstrAlias | kInstrByCodeOnly)) continue;
        OutputPrintf("%s,%ld\n", e.key, static_cast<long>(e.useCount));
    }
}
