// Every instruction word the language recognises: its full name, its code, its flags and
// how its statement is parsed. Codes and keys are written here once; everything else
// (the named codes in instable.h, the handlers' records) is looked up from this list at
// compile time, and the checks at the end refuse a list with a repeated code or key.
//
// A word here without a registered handler is still recognised: running it gives 302.
#pragma once

// How the interpreter reads a statement before its handler runs.
enum class ParseMode : unsigned char {
    // ParseModesConsistent ties this mode to the control, by-code-only and opens-compile flags in
    // both directions, so an entry's flags and mode have to change together.
    None,           // read by the language itself (control words, END(...))
    Parameters,     // the option field, then the blank-separated parameters
    // DECLARE is of this kind: its handler takes the type word, the names and the sizes from the
    // current source itself.
    RestOfLine,     // the option field (when there are options); the handler reads the rest
    // CALENDAR is the entry that uses this mode.
    ColonIntegers,  // as Parameters, ":" inside a parameter separating integers
};

// Flags of an instruction.
inline constexpr int kInstrControl = 1;       // one of the words that start or continue a compile
// A separate bit from kInstrControl: FIND carries this one alone, yet it must still have
// ParseMode::None.
inline constexpr int kInstrOpensCompile = 2;  // runs while compiling too and opens a block (FIND)
// An alias repeats the code of its instruction, so the code check skips it, but its key is typed
// by users and must still be unique.
inline constexpr int kInstrAlias = 4;         // a second key of another instruction
// Such an entry owns a code but no key: END(RESET) begins with the same three letters as END, so
// the key check has to pass over it.
inline constexpr int kInstrByCodeOnly = 8;    // reached through another word (END(RESET)), not by its name

// One row of the list. The flags decide which of the compile-time checks below apply to the row,
// so a new row needs the right flags as well as a free code and key.
struct InstructionName {
    const char* name;  // upper case; the key is its first three letters
    // From 0 to kMaxInstructionCode, and shared only between an alias and its instruction. Gaps
    // are allowed: 98, for one, is not used.
    int code;
    int flags;
    // An alias carries a mode of its own rather than taking it from its instruction; MVF repeats
    // the Parameters of MVSTATS.
    ParseMode parse;
};

// The highest code CodesUnique accepts; a row above it stops the build.
inline constexpr int kMaxInstructionCode = 255;

// Control words first, then the language's own instructions, then every other
// instruction by code; the words reached through END(...); second keys.
inline constexpr InstructionName kInstructionList[] = {
    {"PROCEDURE", 1, kInstrControl, ParseMode::None},
    {"FUNCTION", 2, kInstrControl, ParseMode::None},
    {"DO", 3, kInstrControl, ParseMode::None},
    {"DOFOR", 4, kInstrControl, ParseMode::None},
    {"WHILE", 5, kInstrControl, ParseMode::None},
    {"UNTIL", 6, kInstrControl, ParseMode::None},
    {"LOOP", 7, kInstrControl, ParseMode::None},
    {"IF", 8, kInstrControl, ParseMode::None},
    {"ELSE", 9, kInstrControl, ParseMode::None},
    {"{", 10, kInstrControl, ParseMode::None},
    {"}", 11, kInstrControl, ParseMode::None},
    {"END", 12, kInstrControl, ParseMode::None},
    {"BREAK", 13, kInstrControl, ParseMode::None},
    {"NEXT", 14, kInstrControl, ParseMode::None},
    {"RETURN", 15, kInstrControl, ParseMode::None},
    {"MENU", 16, kInstrControl, ParseMode::None},
    {"CHOICE", 17, kInstrControl, ParseMode::None},
    {"DECLARE", 18, 0, ParseMode::RestOfLine},
    {"COMPUTE", 19, 0, ParseMode::RestOfLine},
    {"SOURCE", 20, 0, ParseMode::RestOfLine},
    {"HALT", 21, 0, ParseMode::RestOfLine},
    {"DIMENSION", 22, 0, ParseMode::RestOfLine},
    {"LOCAL", 23, 0, ParseMode::RestOfLine},
    {"TYPE", 24, 0, ParseMode::RestOfLine},
    {"OPTION", 25, 0, ParseMode::RestOfLine},
    {"EXECUTE", 26, 0, ParseMode::RestOfLine},
    {"DISPLAY", 27, 0, ParseMode::RestOfLine},
    {"PRINT", 28, 0, ParseMode::Parameters},
    {"WRITE", 29, 0, ParseMode::Parameters},
    {"EWISE", 30, 0, ParseMode::RestOfLine},
    {"SET", 31, 0, ParseMode::Parameters},
    {"CSET", 32, 0, ParseMode::Parameters},
    {"GSET", 33, 0, ParseMode::RestOfLine},
    {"CALENDAR", 34, 0, ParseMode::ColonIntegers},
    {"ALLOCATE", 35, 0, ParseMode::Parameters},
    {"NONLIN", 36, 0, ParseMode::RestOfLine},
    {"NLPAR", 37, 0, ParseMode::Parameters},
    {"SMPL", 38, 0, ParseMode::Parameters},
    {"DATA", 39, 0, ParseMode::Parameters},
    {"COPY", 41, 0, ParseMode::Parameters},
    {"OPEN", 42, 0, ParseMode::RestOfLine},
    {"SSTATS", 43, 0, ParseMode::Parameters},
    {"CLOSE", 44, 0, ParseMode::RestOfLine},
    {"CHANGE", 45, 0, ParseMode::RestOfLine},
    {"REWIND", 46, 0, ParseMode::RestOfLine},
    {"CAP", 47, 0, ParseMode::RestOfLine},
    {"INPUT", 48, 0, ParseMode::Parameters},
    {"READ", 49, 0, ParseMode::Parameters},
    {"ENTER", 50, 0, ParseMode::Parameters},
    {"REPORT", 51, 0, ParseMode::Parameters},
    {"ENVIRONMENT", 52, 0, ParseMode::RestOfLine},
    {"DEFAULT", 53, 0, ParseMode::RestOfLine},
    {"SHOW", 54, 0, ParseMode::Parameters},
    {"RELEASE", 55, 0, ParseMode::Parameters},
    {"DEBUG", 56, 0, ParseMode::Parameters},
    {"DOS", 57, 0, ParseMode::RestOfLine},
    {"LABELS", 58, 0, ParseMode::Parameters},
    {"CLABELS", 59, 0, ParseMode::Parameters},
    {"EQV", 60, 0, ParseMode::Parameters},
    {"CEQV", 61, 0, ParseMode::Parameters},
    {"QUERY", 62, 0, ParseMode::Parameters},
    {"SELECT", 63, 0, ParseMode::Parameters},
    {"MESSAGEBOX", 64, 0, ParseMode::Parameters},
    {"CNT", 65, 0, ParseMode::Parameters},
    {"INFOBOX", 66, 0, ParseMode::Parameters},
    {"USERMENU", 67, 0, ParseMode::Parameters},
    {"INQUIRE", 68, 0, ParseMode::Parameters},
    {"UNITS", 69, 0, ParseMode::Parameters},
    {"ZEROS", 70, 0, ParseMode::Parameters},
    {"SEASONAL", 71, 0, ParseMode::Parameters},
    {"CORRELATE", 72, 0, ParseMode::Parameters},
    {"CROSS", 73, 0, ParseMode::Parameters},
    {"BOXJENK", 74, 0, ParseMode::Parameters},
    {"X11", 75, 0, ParseMode::Parameters},
    {"AR1", 76, 0, ParseMode::Parameters},
    {"CVMODEL", 77, 0, ParseMode::Parameters},
    {"DEDIT", 78, 0, ParseMode::Parameters},
    {"SAVE", 79, 0, ParseMode::Parameters},
    {"QUIT", 80, 0, ParseMode::Parameters},
    {"DRESTORE", 81, 0, ParseMode::Parameters},
    {"INCLUDE", 82, 0, ParseMode::Parameters},
    {"RENAME", 83, 0, ParseMode::Parameters},
    {"UPDATE", 84, 0, ParseMode::Parameters},
    {"DELETE", 85, 0, ParseMode::Parameters},
    {"STORE", 86, 0, ParseMode::Parameters},
    {"CATALOG", 87, 0, ParseMode::Parameters},
    {"PRTDATA", 88, 0, ParseMode::Parameters},
    {"LQPROG", 89, 0, ParseMode::Parameters},
    {"EQUATION", 90, 0, ParseMode::Parameters},
    {"EDIT", 91, 0, ParseMode::Parameters},
    {"FRML", 92, 0, ParseMode::RestOfLine},
    {"DBOX", 93, 0, ParseMode::Parameters},
    {"SEED", 94, 0, ParseMode::Parameters},
    {"MEDIT", 95, 0, ParseMode::Parameters},
    {"CARDS", 96, 0, ParseMode::RestOfLine},
    {"FIND", 97, kInstrOpensCompile, ParseMode::None},
    {"ACCUMULATE", 99, 0, ParseMode::Parameters},
    {"LOG", 100, 0, ParseMode::Parameters},
    {"EXP", 101, 0, ParseMode::Parameters},
    {"SQRT", 102, 0, ParseMode::Parameters},
    {"MOVE", 103, 0, ParseMode::Parameters},
    {"SAMPLE", 104, 0, ParseMode::Parameters},
    {"ORDER", 105, 0, ParseMode::Parameters},
    {"TABLE", 106, 0, ParseMode::Parameters},
    {"STATISTICS", 107, 0, ParseMode::Parameters},
    {"EXTREMUM", 108, 0, ParseMode::Parameters},
    {"MVSTATS", 109, 0, ParseMode::Parameters},
    {"ADD", 110, 0, ParseMode::Parameters},
    {"SUBTRACT", 111, 0, ParseMode::Parameters},
    {"MULTIPLY", 112, 0, ParseMode::Parameters},
    {"DIVIDE", 113, 0, ParseMode::Parameters},
    {"CLEAR", 114, 0, ParseMode::Parameters},
    {"DUMMY", 115, 0, ParseMode::Parameters},
    {"DIFFERENCE", 118, 0, ParseMode::Parameters},
    {"FILTER", 119, 0, ParseMode::Parameters},
    {"FMA", 120, 0, ParseMode::Parameters},
    {"BOOT", 121, 0, ParseMode::Parameters},
    {"DENSITY", 123, 0, ParseMode::Parameters},
    {"NPREG", 124, 0, ParseMode::Parameters},
    {"MAKE", 127, 0, ParseMode::Parameters},
    {"ENCODE", 128, 0, ParseMode::Parameters},
    {"INSTRUMENTS", 129, 0, ParseMode::RestOfLine},
    {"INITIAL", 130, 0, ParseMode::Parameters},
    {"MODIFY", 131, 0, ParseMode::Parameters},
    {"VREPLACE", 132, 0, ParseMode::Parameters},
    {"VADD", 133, 0, ParseMode::Parameters},
    {"SMODIFY", 134, 0, ParseMode::Parameters},
    {"CMOM", 135, 0, ParseMode::Parameters},
    {"MCOV", 136, 0, ParseMode::Parameters},
    {"LINREG", 137, 0, ParseMode::Parameters},
    {"STWISE", 138, 0, ParseMode::Parameters},
    {"RLS", 139, 0, ParseMode::Parameters},
    {"RREG", 140, 0, ParseMode::Parameters},
    {"SWEEP", 141, 0, ParseMode::Parameters},
    {"PANEL", 143, 0, ParseMode::Parameters},
    {"PSTATS", 144, 0, ParseMode::Parameters},
    {"PREGRESS", 145, 0, ParseMode::Parameters},
    {"PFORM", 146, 0, ParseMode::Parameters},
    {"SUR", 147, 0, ParseMode::Parameters},
    {"VCV", 148, 0, ParseMode::Parameters},
    {"RATIO", 149, 0, ParseMode::Parameters},
    {"GARCH", 151, 0, ParseMode::Parameters},
    {"NLLS", 152, 0, ParseMode::Parameters},
    {"ITERATE", 153, 0, ParseMode::Parameters},
    {"ESMOOTH", 154, 0, ParseMode::Parameters},
    {"MAXIMIZE", 156, 0, ParseMode::Parameters},
    {"NLSYSTEM", 157, 0, ParseMode::Parameters},
    {"PRB", 158, 0, ParseMode::Parameters},
    {"LGT", 159, 0, ParseMode::Parameters},
    {"PRJ", 160, 0, ParseMode::Parameters},
    {"LDV", 161, 0, ParseMode::Parameters},
    {"DDV", 162, 0, ParseMode::Parameters},
    {"SYSTEM", 163, 0, ParseMode::Parameters},
    {"VARIABLES", 164, 0, ParseMode::Parameters},
    {"LAGS", 165, 0, ParseMode::Parameters},
    {"DETERMINISTIC", 166, 0, ParseMode::RestOfLine},
    {"SPECIFY", 167, 0, ParseMode::Parameters},
    {"KFSET", 168, 0, ParseMode::Parameters},
    {"TVARYING", 169, 0, ParseMode::Parameters},
    {"ESTIMATE", 171, 0, ParseMode::Parameters},
    {"KALMAN", 172, 0, ParseMode::Parameters},
    {"ECT", 173, 0, ParseMode::Parameters},
    {"SUMMARIZE", 174, 0, ParseMode::RestOfLine},
    {"EXCLUDE", 175, 0, ParseMode::Parameters},
    {"TEST", 176, 0, ParseMode::Parameters},
    {"RESTRICT", 177, 0, ParseMode::Parameters},
    {"MRESTRICT", 178, 0, ParseMode::Parameters},
    {"CDF", 179, 0, ParseMode::Parameters},
    {"FREQUENCY", 180, 0, ParseMode::Parameters},
    {"FFT", 181, 0, ParseMode::Parameters},
    {"IFT", 182, 0, ParseMode::Parameters},
    {"CACCUMULATE", 183, 0, ParseMode::Parameters},
    {"CEXP", 184, 0, ParseMode::Parameters},
    {"CLN", 185, 0, ParseMode::Parameters},
    {"CMVE", 186, 0, ParseMode::Parameters},
    {"CSQRT", 187, 0, ParseMode::Parameters},
    {"CONJUGATE", 188, 0, ParseMode::Parameters},
    {"CSCALE", 189, 0, ParseMode::Parameters},
    {"CSAMPLE", 190, 0, ParseMode::Parameters},
    {"FOLD", 191, 0, ParseMode::Parameters},
    {"WINDOW", 192, 0, ParseMode::Parameters},
    {"TAPER", 193, 0, ParseMode::Parameters},
    {"POLAR", 194, 0, ParseMode::Parameters},
    {"CXTREMUM", 195, 0, ParseMode::Parameters},
    {"CUNITS", 196, 0, ParseMode::Parameters},
    {"CZEROS", 197, 0, ParseMode::Parameters},
    {"CMASK", 198, 0, ParseMode::Parameters},
    {"TRFUNC", 199, 0, ParseMode::Parameters},
    {"CADD", 200, 0, ParseMode::Parameters},
    {"CSUBTRACT", 201, 0, ParseMode::Parameters},
    {"CMULTIPLY", 202, 0, ParseMode::Parameters},
    {"CDIVIDE", 203, 0, ParseMode::Parameters},
    {"RTOC", 204, 0, ParseMode::Parameters},
    {"CTOR", 205, 0, ParseMode::Parameters},
    {"CCLEAR", 206, 0, ParseMode::Parameters},
    {"CPRINT", 207, 0, ParseMode::Parameters},
    {"FORECAST", 208, 0, ParseMode::Parameters},
    {"STEPS", 209, 0, ParseMode::Parameters},
    {"THEIL", 210, 0, ParseMode::Parameters},
    {"IMPULSE", 211, 0, ParseMode::Parameters},
    {"ERRORS", 212, 0, ParseMode::Parameters},
    {"SIMULATE", 213, 0, ParseMode::Parameters},
    {"HISTORY", 214, 0, ParseMode::Parameters},
    {"UFORECAST", 215, 0, ParseMode::Parameters},
    {"SPGRAPH", 216, 0, ParseMode::Parameters},
    {"GRPARM", 217, 0, ParseMode::Parameters},
    {"GSAVE", 218, 0, ParseMode::Parameters},
    {"GRAPH", 219, 0, ParseMode::Parameters},
    {"SCATTER", 220, 0, ParseMode::Parameters},
    {"GRTEXT", 221, 0, ParseMode::Parameters},
    {"GCONTOUR", 222, 0, ParseMode::Parameters},
    {"GBOX", 223, 0, ParseMode::Parameters},
    {"EIGEN", 224, 0, ParseMode::Parameters},
    {"QZ", 225, 0, ParseMode::Parameters},
    {"DLM", 228, 0, ParseMode::Parameters},
    {"NNLEARN", 229, 0, ParseMode::Parameters},
    {"NNTEST", 230, 0, ParseMode::Parameters},
    {"DSGE", 231, 0, ParseMode::RestOfLine},
    {"GROUP", 232, 0, ParseMode::RestOfLine},
    {"END(RESET)", 40, kInstrByCodeOnly, ParseMode::None},
    {"END(SYSTEM)", 170, kInstrByCodeOnly, ParseMode::None},
    {"MVF", 109, kInstrAlias, ParseMode::Parameters},
};

namespace instruction_list_detail {

// Compares whole names, where SameKey compares only their starts. The loop stops at the first
// difference or at the end of a, so "END" against "END(RESET)" stops with the terminator facing
// "(" and gives false.
constexpr bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    // True only if both texts ended together, since the loop leaves equal characters only at the
    // terminator.
    return *a == *b;
}

// Keys compare on the first three letters; a shorter name is its own key.
constexpr bool SameKey(const char* a, const char* b) {
    // "PRINT" and "PRTDATA" part at the third letter, so they are different keys; a name such as
    // "PRIOR" would have the key of "PRINT".
    for (int i = 0; i < 3; ++i) {
        // The terminator takes part in the comparison, which keeps short names apart from longer
        // ones: "DO" and "DOFOR" differ at the third position, as do "IF" and "IFT".
        if (a[i] != b[i]) return false;
        // The characters are equal here, so a terminator in a is one in b too. Stopping now keeps
        // the loop from reading past the end of a one-character name such as "{".
        if (!a[i]) return true;
    }
    return true;
}

// Compares every pair of rows that are not aliases and also checks the range of each code. It is
// called in a static_assert, so the double loop costs nothing at run time.
constexpr bool CodesUnique() {
    for (const InstructionName& a : kInstructionList) {
        // Without this skip MVF would fail against MVSTATS, as both have code 109. By-code-only
        // rows are not skipped: END(RESET) must own 40 and END(SYSTEM) 170.
        if (a.flags & kInstrAlias) continue;
        if (a.code < 0 || a.code > kMaxInstructionCode) return false;
        // Rows are told apart by address, so a row is not compared with itself, while the same row
        // entered twice is still caught.
        for (const InstructionName& b : kInstructionList)
            if (&a != &b && !(b.flags & kInstrAlias) && a.code == b.code) return false;
    }
    return true;
}

// Applies SameKey to every pair of rows that can be reached by name. Aliases are included, because
// a second key is useful only if it leads to one instruction: MVF passes since MVSTATS has the key
// MVS.
constexpr bool KeysUnique() {
    for (const InstructionName& a : kInstructionList) {
        // END(RESET) and END(SYSTEM) would otherwise clash with END, and with each other, on the
        // key END.
        if (a.flags & kInstrByCodeOnly) continue;
        for (const InstructionName& b : kInstructionList)
            if (&a != &b && !(b.flags & kInstrByCodeOnly) && SameKey(a.name, b.name)) return false;
    }
    return true;
}

// Control words and END(...) forms are read by the language; every other word is not.
constexpr bool ParseModesConsistent() {
    // The test works both ways: a flagged row with a parse mode fails, and so does an unflagged
    // row with None.
    for (const InstructionName& a : kInstructionList) {
        // The alias bit is left out of the mask on purpose of the rule: MVF has flags 4, the mask
        // is 1 + 8 + 2 = 11, and 4 & 11 is 0, so an alias counts as an ordinary instruction and
        // needs a parse mode.
        const bool language = (a.flags & (kInstrControl | kInstrByCodeOnly | kInstrOpensCompile)) != 0;
        if (language != (a.parse == ParseMode::None)) return false;
    }
    return true;
}

// An alias names an instruction that exists.
constexpr bool AliasesResolve() {
    // The link from an alias to its instruction is the code, not the name: MVF resolves because
    // MVSTATS, which is no alias, has code 109 as well.
    for (const InstructionName& a : kInstructionList) {
        if (!(a.flags & kInstrAlias)) continue;
        bool found = false;
        // Other aliases do not count as a match, so two aliases sharing a code with no real
        // instruction behind it are refused.
        for (const InstructionName& b : kInstructionList)
            if (!(b.flags & kInstrAlias) && b.code == a.code) found = true;
        if (!found) return false;
    }
    return true;
}

}  // namespace instruction_list_detail

// This also fires for a code outside 0 to kMaxInstructionCode, since CodesUnique returns false for
// that too; look at the range when no code is repeated.
static_assert(instruction_list_detail::CodesUnique(), "two instructions share a code");
// When a new word trips this, compare its first three letters with the other rows, aliases
// included.
static_assert(instruction_list_detail::KeysUnique(), "two instructions share a key");
// Trips when None is given to an ordinary instruction or an alias, or another mode to a control
// word, FIND or an END(...) form.
static_assert(instruction_list_detail::ParseModesConsistent(), "a parse mode disagrees with the flags");
// Trips when the code of an instruction is changed or its row removed while an alias still has the
// old code.
static_assert(instruction_list_detail::AliasesResolve(), "an alias names no instruction");

// The code of the instruction of a full name; a name not in the list does not compile.
consteval int InstructionCode(const char* name) {
    // The full name has to match, not the key: "DECLARE" gives 18, while "DEC" does not compile.
    // Aliases are passed over, so "MVF" does not compile either, but "END(RESET)" is found and
    // gives 40.
    for (const InstructionName& e : kInstructionList)
        if (!(e.flags & kInstrAlias) && instruction_list_detail::SameText(e.name, name)) return e.code;
    // Reaching a throw means the call is no constant expression, and a consteval function must be
    // one, so the compiler rejects the call and nothing is thrown at run time.
    throw "no instruction of that name";
}
