// NONLIN: fills a parameter set (the default one, or the PAR option's) from the fields of
// the rest of the line. Each blank-separated field is a free parameter (a variable or an
// array), a dependent assignment, or a constraint written as a comparison with ==, >= or
// <=. Without ADD the set is emptied first.
#include "nonlinear/registration.h"

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages_6xx.h"
#include "core/parmset.h"
#include "language/instable.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/params.h"
#include "language/view.h"
#include "language/textsource.h"
#include "nonlinear/parmsets.h"
#include "sources/formatio/printf.h"

namespace {

const char kUsage[] = "NONLIN(options) parameter fields";

constexpr OptionDescriptor kOptions[] = {
    {"DRO", OptionKind::Switch, 0, nullptr, 0},
    {"ADD", OptionKind::Switch, 0, nullptr, 0},
    {"PAR", OptionKind::Object, kTypeParmset, nullptr, 0},
};
constexpr auto kOptDro = OptionIndex(kOptions, "DRO");
constexpr auto kOptAdd = OptionIndex(kOptions, "ADD");
constexpr auto kOptPar = OptionIndex(kOptions, "PAR");

// The fields of the rest of the statement: blanks outside parentheses, braces and quotes
// separate them.
std::vector<std::string> ParameterFields() {
    std::vector<std::string> fields;
    TextSource* source = CurrentSource();
    if (!source) return fields;
    std::string field;
    int depth = 0;
    bool quoted = false;
    for (;;) {
        const int c = source->GetChar();
        if (c < 0 || ((c == '\n' || c == ';') && !quoted)) {
            if (c >= 0) source->PushChar(c);
            break;
        }
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '(' || c == '{' || c == '[')) ++depth;
        if (!quoted && (c == ')' || c == '}' || c == ']') && depth > 0) --depth;
        if (!quoted && depth == 0 && (c == ' ' || c == '\t')) {
            if (!field.empty()) fields.push_back(field);
            field.clear();
            continue;
        }
        field += static_cast<char>(c);
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

void InstrNonlin() {
    const InstructionView p;
    if (p.Switch(kOptDro)) {
        OutputPrintf("////*DROP option is no longer supported.\n////*Use PARMSET data type to make adjustable parameter sets\n");
        return;
    }
    if (p.OptionGiven(kOptPar) && !p.OptionObject(kOptPar)) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    PARMSET* set = p.OptionGiven(kOptPar) ? p.OptionObject<PARMSET>(kOptPar) : DefaultParameterSet();
    const std::vector<std::string> fields = ParameterFields();
    // Compiled into a set of its own first, so that a field that does not compile leaves
    // the target as it was.
    PARMSET* fresh = NewPARMSET(kPoolCurrentTemp);
    ClearParameterSet(fresh);
    for (const std::string& f : fields) AddParameterField(fresh, f.c_str());
    if (!p.Switch(kOptAdd)) ClearParameterSet(set);
    AppendParameterSet(set, fresh);
}

}  // namespace

std::span<const InstructionRecord> NonlinInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("NONLIN", kOptions, kUsage, InstrNonlin),
    };
    return kRecords;
}
