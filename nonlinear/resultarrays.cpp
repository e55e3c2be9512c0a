/*
 * Finds or creates the global objects that instructions write into: a name already holding an
 * object of the wanted type gives that object, otherwise a permanent one is created, named and
 * declared globally.
 */
#include "nonlinear/resultarrays.h"

#include "core/matrix.h"
#include "core/typeinfo.h"
#include "language/symbols.h"
#include "language/variables.h"

MATRIX* RealVectorForResults(const char* name) {
    if (SymbolEntry* e = LookupSymbol(name)) {
        if (e->type != kTypeVectorReal) return nullptr;
        return static_cast<MATRIX*>(FindSymbolOfType(name, kTypeVectorReal));
    }
    auto* x = static_cast<MATRIX*>(CreateObjectOfType(kTypeVectorReal, kPoolPermanent));
    x->SetName(name);
    DeclareSymbol(name, kSymbolVariable, kTypeVectorReal, x, kScopeGlobal);
    return x;
}

EObject* GlobalObjectForDefinition(const char* name, TypeCode type) {
    const SymbolEntry* e = LookupSymbol(name);
    if (e)
        if (EObject* object = FindSymbolOfType(name, type)) return object;
    EObject* object = CreateObjectOfType(type, kPoolPermanent);
    if (object) object->SetName(name);
    // A name that is reserved but has no object yet passes its own kind on; an unknown name
    // becomes a variable.
    DeclareSymbol(name, e ? e->kind : kSymbolVariable, type, object, kScopeGlobal);
    return object;
}
