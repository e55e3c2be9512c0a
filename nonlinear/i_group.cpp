// GROUP model member[>>series] ...: the model becomes the equations and formulas listed,
// in the order written. ">>series" after a member names the series that receives that
// member's forecasts or solution (a new series for a new name). A model of the name is
// emptied first; a new name becomes a model variable.
#include "nonlinear/registration.h"

#include <string>
#include <vector>

#include "core/equation.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/lexical.h"
#include "core/messages_3xx.h"
#include "core/messages_8xx.h"
#include "core/messages_9xx.h"
#include "core/messages_20xx.h"
#include "core/model.h"
#include "core/seriestable.h"
#include "language/blocks.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "nonlinear/resultarrays.h"
#include "regression/i_instruments.h"

namespace {

const char kUsage[] = "GROUP model member[>>series] ...";

struct Member {
    std::string name;
    std::string target;  // the series after ">>", or empty
};

// The members written after the model's name, split at blanks and commas (names
// upper-cased).
std::vector<Member> ReadMembers(std::string text) {
    for (char& c : text) c = lexical::UpperChar(c);
    std::vector<Member> members;
    std::string field;
    auto flush = [&] {
        if (field.empty()) return;
        Member m;
        const std::size_t mark = field.find(">>");
        m.name = field.substr(0, mark);
        if (mark != std::string::npos) {
            m.target = field.substr(mark + 2);
            if (m.target.empty() || m.name.empty()) RaiseErrorHere(Msg::SyntaxError, kUsage);
        }
        members.push_back(m);
        field.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == ',') {
            // "f >> y" written with blanks around the marks belongs to one member.
            std::size_t next = text.find_first_not_of(" \t", i);
            const bool marksFollow = next != std::string::npos && text.compare(next, 2, ">>") == 0;
            const bool marksEnd = field.size() >= 2 && field.compare(field.size() - 2, 2, ">>") == 0;
            if (c != ',' && (marksFollow || marksEnd)) continue;
            flush();
            continue;
        }
        field += c;
    }
    flush();
    return members;
}

// The series a member's results go to: a series variable or workspace series of the name,
// or a new series; 2031 for a name that stands for something else.
SERIES* TargetSeries(const std::string& name, const std::string& member) {
    if (const SymbolEntry* e = LookupSymbol(name.c_str())) {
        if (EObject* value = SymbolCurrentObject(e); e->type == kTypeSeriesReal && value) return static_cast<SERIES*>(value);
        char what[128];
        FormatSymbolKind(*e, what, sizeof what);
        RaiseErrorHere(Msg::MemberAfterArrowNotSeries, name.c_str(), member.c_str(), WithArticle(what).c_str());
    }
    return LookupIdentifier(name.c_str());
}

void InstrGroup() {
    TextSource* source = CurrentSource();
    if (!source) return;
    char name[17] = {};
    source->NextNonBlank();
    if (source->ReadName(name) == 0) RaiseErrorHere(Msg::SyntaxError, kUsage);
    const std::vector<Member> members = ReadMembers(RestOfStatement());
    if (members.empty()) RaiseErrorHere(Msg::SyntaxError, kUsage);

    // Every member is checked before the model changes, so an error leaves it as it was.
    struct Resolved {
        Univariate* object;
        bool formula;
        SERIES* target;
    };
    std::vector<Resolved> resolved;
    for (const Member& m : members) {
        const SymbolEntry* e = LookupSymbol(m.name.c_str());
        if (!e) RaiseErrorHere(Msg::ModelMemberNotDefined, m.name.c_str());
        Resolved r{nullptr, false, nullptr};
        if (e->type == kTypeEquation) {
            auto* q = static_cast<EQUATION*>(SymbolCurrentObject(e));
            if (!q || q->termCount < 0) RaiseErrorHere(Msg::EquationNotDefined, m.name.c_str());
            r.object = q;
        } else if (e->type == kTypeFrml) {
            auto* f = static_cast<FRML*>(SymbolCurrentObject(e));
            if (!f || !f->code) RaiseErrorHere(Msg::FormulaNotDefined, m.name.c_str());
            r.object = f;
            r.formula = true;
        } else {
            char what[128];
            FormatSymbolKind(*e, what, sizeof what);
            RaiseErrorHere(Msg::NotEquationOrFormula, m.name.c_str(), WithArticle(what).c_str());
        }
        if (!m.target.empty()) r.target = TargetSeries(m.target, m.name);
        // An object made without a label is known by its variable's name in the messages
        // of the instructions that solve the model.
        if (!*r.object->Name()) r.object->SetName(m.name.c_str());
        resolved.push_back(r);
    }

    auto* model = static_cast<MODEL*>(GlobalObjectForDefinition(name, kTypeModel));
    MODEL::SetSize(model, 0);
    for (const Resolved& r : resolved) {
        if (r.formula)
            MODEL::SetFormulaMember(model, -1, static_cast<FRML*>(r.object), r.target);
        else
            MODEL::SetMember(model, -1, static_cast<EQUATION*>(r.object), r.target);
    }
}

}  // namespace

std::span<const InstructionRecord> GroupInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("GROUP", kUsage, InstrGroup),
    };
    return kRecords;
}
