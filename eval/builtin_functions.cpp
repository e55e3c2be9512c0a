#include "eval/builtin_functions.h"

#include "core/errors.h"
#include "core/messages_6xx.h"
#include "core/messages_14xx.h"
#include "core/typeinfo.h"
#include "eval/evaluator.h"

void BuiltinNotAvailable(const BuiltinRecord& self) {
    RaiseErrorHere(Msg::NotAvailableInThisVersion, self.name);
}

void RunByEvaluator(const BuiltinRecord& self) {
    RaiseErrorHere(Msg::InternalInconsistencyInAtLine, self.name, __LINE__);
}

void BuiltinDefined(const BuiltinRecord&) {
    // 1 when the argument holds something: a value, or an object or variable that exists
    // (an omitted parameter pushes nothing).
    ValueStackEntry& t = *ValueStackTop();
    const bool scalar = t.type >= kTypeInteger && t.type <= kTypeString;
    const bool defined = t.type != 0 && (scalar || t.value != 0);
    t.type = kTypeInteger;
    t.value = defined ? 1 : 0;
    t.second = 0;
}

void BuiltinLeaveArgument(const BuiltinRecord&) {}
