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
