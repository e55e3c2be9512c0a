/*
 * Keeps the table of reserved names and their types, enters them in the symbol table, and reads
 * and writes variables by name. CreateObjectOfType turns a type code into a new object, and
 * InstallReservedVariables uses it for the reserved scalars and arrays before declaring every
 * table row. The setters find their target through ScalarOf or ArrayOf, which check the entry's
 * type before casting its value pointer. The symbol table is the state they share, so a setter for
 * a reserved name prints an error and returns false until the names are installed.
 */
#include "language/variables.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/equation.h"
#include "core/frml.h"
#include "core/list_hash.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "core/model.h"
#include "core/parmset.h"
#include "core/series.h"
#include "eval/evaluator.h"
#include "language/blocks.h"
#include "language/symbols.h"
#include "sources/formatio/printf.h"

ScalarValue::ScalarValue(PoolCode pool, ::TypeCode type) : EObject(pool) {
    SetTypeCode(type);
    // A label fills the first 16 bytes of the record, padded with blanks, so an unset label must
    // be blanks. The other types keep the zero fill of the member initializer.
    if (type == kTypeLabel) std::memset(record, ' ', 16);
}

namespace {

constexpr TypeCode I = kTypeInteger;
constexpr TypeCode R = kTypeReal;

// Types stated by the routines that set them; the others follow from the values stored.
const ReservedVariable kReserved[] = {
    {"%BETA", kTypeVectorReal},       {"%BETASYS", kTypeVectorReal},   {"%CDSTAT", R},
    {"%CMOM", kTypeSymmetricReal},    {"%COEFF", kTypeRectReal},       {"%CONVCRIT", R},
    {"%CONVERGED", I},                {"%CVCRIT", R},                  {"%DOFORPASS", I},
    {"%DURBIN", R},                   {"%EBW", R},                     {"%EDF", R},
    {"%ERRCODE", I},                  {"%ESALPHA", R},                 {"%ESDELTA", R},
    {"%ESGAMMA", R},                  {"%FUNCVAL", R},                 {"%FRACT01", R},
    {"%FRACT05", R},                  {"%FRACT10", R},                 {"%FRACT25", R},
    {"%FRACT50", R},                  {"%FRACT75", R},                 {"%FRACT90", R},
    {"%FRACT95", R},                  {"%FRACT99", R},                 {"%FSTAT", R},
    {"%FSIGNIF", R},                  {"%GARCHV", kTypeSeriesReal},    {"%INTERACTIVE", I},
    {"%ITERS", I},                    {"%JBSTAT", R},                  {"%JBSIGNIF", R},
    {"%JSTAT", R},                    {"%JSIGNIF", R},                 {"%NDFJ", I},
    {"%LOGDET", R},                   {"%KAPPA", R},                   {"%SCALETAP", R},
    {"%KURTOSIS", R},                 {"%SKEWNESS", R},                {"%LAGRANGE", kTypeVectorReal},
    {"%LOGL", R},                     {"%MAXENT", I},                  {"%MINENT", I},
    {"%MAXIMUM", R},                  {"%MINIMUM", R},                 {"%MEAN", R},
    {"%VARIANCE", R},                 {"%MEANV", kTypeVectorReal},     {"%MEDIAN", R},
    {"%MENUCHOICE", I},               {"%MENUSTATUS", I},              {"%MVGAVGE", kTypeSeriesReal},
    {"%NA", R},                       {"%NARMA", I},                   {"%NDFQ", I},
    {"%NCMOM", I},                    {"%NCORRECT", I},                {"%NDF", I},
    {"%NDFTEST", I},                  {"%NDFINDIV", I},                {"%NDFTIME", I},
    {"%NINSTR", I},                   {"%NMISS", I},                   {"%NOBS", I},
    {"%NREG", I},                     {"%NFREE", I},                   {"%NREGMEAN", I},
    {"%NREGSYSTEM", I},               {"%NVAR", I},                    {"%NGROUP", I},
    {"%NULL", kTypeUndefined},        {"%PI", R},                      {"%PRIOR", kTypeRectReal},
    {"%PRJCDF", R},                   {"%PRJDENSITY", R},              {"%PRJFIT", R},
    {"%PRJSTDERR", R},                {"%QSTAT", R},                   {"%QSIGNIF", R},
    {"%RBARSQ", R},                   {"%RSQUARED", R},                {"%TRSQ", R},
    {"%TRSQUARED", R},                {"%REPORTROW", I},               {"%REPORTCOL", I},
    {"%REPORTTAGROW", I},             {"%REPORTTAGCOL", I},            {"%RESIDS", kTypeSeriesReal},
    {"%RHO", R},                      {"%RSS", R},                     {"%SSERROR", R},
    {"%SEESQ", R},                    {"%SIGMASQ", R},                 {"%SIGMA", kTypeSymmetricReal},
    {"%SIGNIF", R},                   {"%SSINDIV", R},                 {"%SSTIME", R},
    {"%STDERRS", kTypeVectorReal},    {"%TSTATS", kTypeVectorReal},    {"%SUMLC", R},
    {"%VARLC", R},                    {"%THEIL", kTypeVectorRectReal}, {"%UZWZU", R},
    {"%VARLAGSUMS", kTypeRectReal},   {"%VECMPI", kTypeRectReal},      {"%VECMALPHA", kTypeRectReal},
    {"%VINDIV", R},                   {"%VRANDOM", R},                 {"%VTIME", R},
    {"%WMATRIX", kTypeSymmetricReal}, {"%X", kTypeRectReal},           {"%XX", kTypeSymmetricReal},
    {"%XXSYS", kTypeSymmetricReal},   {"%Z", kTypeRectComplex},        {"CONSTANT", kTypeSeriesReal},
    {"I", I},                         {"J", I},                        {"T", I},
    {"TO", kTypeUndefined},
};

// Taken from the array itself, so a new table row needs no second change.
constexpr int kReservedCount = static_cast<int>(sizeof kReserved / sizeof kReserved[0]);

// A null name is printed as an empty one, because passing null for %s is undefined.
void ProgramError(const char* name) {
    OutputPrintf("Program Error - %s not Defined\n", name ? name : "");
}

// The type test is what makes the cast valid. COMPLEX, LABEL and STRING values are ScalarValue
// objects too, but they are turned away because the callers use only the integer and real members.
ScalarValue* ScalarOf(const char* name) {
    SymbolEntry* e = LookupSymbol(name);
    if (!e || !e->value || (e->type != kTypeInteger && e->type != kTypeReal)) return nullptr;
    return static_cast<ScalarValue*>(e->value);
}

// Tests the array kind but not the element type, so a caller that passes doubles must name an
// array whose elements match them.
MATRIX* ArrayOf(const char* name) {
    SymbolEntry* e = LookupSymbol(name);
    if (!e || !e->value || !IsArrayKind(KindOf(e->type))) return nullptr;
    return static_cast<MATRIX*>(e->value);
}

}  // namespace

// Chooses by kind first, and by the exact type only where one kind covers several classes. Callers
// must be ready for null.
EObject* CreateObjectOfType(TypeCode type, PoolCode pool) {
    const int kind = KindOf(type);
    switch (kind) {
    case kKindScalar:
        // Equations, models and parameter sets share the scalar kind with plain numbers and text,
        // so the kind alone cannot pick the class here.
        switch (type) {
        case kTypeInteger:
        case kTypeReal:
        case kTypeComplex:
        case kTypeLabel:
        case kTypeString: return NewInPool<ScalarValue, ScalarValue_TEMP, ScalarValue_PERM, ScalarValue_LOCKED>(pool, type);
        case kTypeEquation: return NewEQUATION(pool);
        case kTypeModel: return NewMODEL(pool);
        case kTypeParmset: return NewPARMSET(pool);
        default:
            // Types with no case of their own are created through a registered factory; without
            // one the result is null.
            if (ObjectFactory make = FindObjectFactory(type)) return make(type, pool);
            return nullptr;
        }
    case kKindVector:
    case kKindRectangular:
    case kKindSymmetric:
    case kKindPacked:
    case kKindMatrix: return NewArray(type, pool);
    case kKindSeries: {
        // Array series share the series kind, so they must be picked out before the plain series
        // object is made.
        if (IsArraySeriesType(type)) return NewArraySeries(type, pool);
        SERIES* s = NewSeriesObject(pool);
        // A complex observation is two 8-byte doubles, hence 16 bytes. Other series keep the
        // element settings NewSeriesObject gave them.
        if (s && ElementOf(type) == kTypeComplex) {
            s->elementType = kElementComplex;
            s->elementSize = 16;
        }
        return s;
    }
    case kKindFormula: return NewFRML(pool);
    case kKindList: return NewLIST(ElementOf(type), pool);
    case kKindHash: return NewHASH(ElementOf(type), pool);
    default: return nullptr;
    }
}

bool SetMatrixVariable(const char* name, std::int64_t rows, std::int64_t columns, const double* data) {
    MATRIX* a = ArrayOf(name);
    if (!a) {
        ProgramError(name);
        return false;
    }
    // A null result counts as failure only when there was something to store. With 2 x 3 values
    // null returns false; with 0 x 3 it returns true, since an empty array may have no storage.
    return MATRIX::DimensionAndCopy(a, rows, columns, data) != nullptr || rows == 0 || columns == 0;
}

bool SetShapedMatrixVariable(const char* name, std::int64_t rows, std::int64_t columns, const double* data) {
    return SetMatrixVariable(name, rows, columns, data);
}

// The data pointer is not const because the variable may end up sharing the caller's storage. The
// zero-size rule for the result is the one SetMatrixVariable uses.
bool BindMatrixVariable(const char* name, std::int64_t rows, std::int64_t columns, double* data, PoolCode dataPool) {
    MATRIX* a = ArrayOf(name);
    if (!a) {
        ProgramError(name);
        return false;
    }
    return MATRIX::DimensionAndAlias(a, rows, columns, data, dataPool) != nullptr || rows == 0 || columns == 0;
}

bool EmptyMatrixVariable(const char* name) {
    MATRIX* a = ArrayOf(name);
    if (!a) {
        ProgramError(name);
        return false;
    }
    // Only the storage goes; the MATRIX object stays attached to its symbol, so the name can be
    // dimensioned again later.
    MATRIX::ReleaseStorage(a);
    return true;
}

const ReservedVariable* ReservedVariableTable() {
    return kReserved;
}

int ReservedVariableCount() {
    return kReservedCount;
}

namespace {

// Zero means "not a work series", so neither work series may be numbered 0. Other reserved series,
// such as %RESIDS, get 0 here and are declared without an object.
Entry WorkSeriesNumber(const char* name) {
    if (std::strcmp(name, "%MVGAVGE") == 0) return kSeriesMvgAvge;
    if (std::strcmp(name, "%GARCHV") == 0) return kSeriesGarchV;
    return 0;
}

}  // namespace

// Each row is declared even when it has no object, so the name and its type are known from the
// start. %NULL, TO, CONSTANT and %RESIDS are entered this way, with a null value.
void InstallReservedVariables() {
    for (const ReservedVariable& r : kReserved) {
        // Scalars start at 0 and arrays empty; series get their values from the
        // instructions that set them.
        EObject* value = nullptr;
        if (r.type == kTypeInteger || r.type == kTypeReal || IsArrayKind(KindOf(r.type))) {
            value = CreateObjectOfType(r.type, kPoolPermanent);
            // If creation fails the name is still declared, with a null value, and the setters
            // then report it as not defined.
            if (value) value->SetName(r.name);
        } else if (const Entry number = WorkSeriesNumber(r.name); number != 0) {
            // The work series that stand in regressor lists for the moving-average residuals
            // and the GARCH variance: no data of their own; the estimators that allow them
            // supply the values.
            if (SERIES* work = NewSeriesObject(kPoolPermanent)) {
                // ReservedWorkSeries compares this number before it hands the series out, so the
                // two must agree.
                work->number = number;
                work->hidden = true;
                work->SetName(r.name);
                value = work;
            }
        }
        DeclareSymbol(r.name, kSymbolReserved, r.type, value, kScopeSystem);
    }
    // These two lines find their variables by name, so they must follow the loop. Without them
    // both would hold the 0 every new scalar starts with.
    if (ScalarValue* na = ScalarOf("%NA")) na->real = MissingValue;
    if (ScalarValue* pi = ScalarOf("%PI")) pi->real = 3.14159265358979323846;
}

// Maps the number back to its name and looks that up. The cast relies on both names being declared
// as series, and the last test returns null if the entry has no object or its series carries
// another number.
SERIES* ReservedWorkSeries(std::int64_t number) {
    const char* name = number == kSeriesGarchV ? "%GARCHV" : number == kSeriesMvgAvge ? "%MVGAVGE" : nullptr;
    SymbolEntry* e = name ? LookupSymbol(name) : nullptr;
    auto* series = e ? static_cast<SERIES*>(e->value) : nullptr;
    return series && series->number == number ? series : nullptr;
}

bool SetScalarVariable(const char* name, std::int64_t value) {
    ScalarValue* v = ScalarOf(name);
    if (!v) {
        ProgramError(name);
        return false;
    }
    // The object's own type code decides which member is written; the other member is left as it
    // was. An integer beyond 2^53 in size may be rounded when it goes into a REAL.
    if (v->TypeCode() == kTypeInteger) {
        v->integer = value;
    } else {
        v->real = static_cast<double>(value);
    }
    return true;
}

bool SetScalarVariable(const char* name, double value) {
    ScalarValue* v = ScalarOf(name);
    if (!v) {
        ProgramError(name);
        return false;
    }
    if (v->TypeCode() == kTypeReal) {
        // A REAL takes the value as it is, missing included; only the INTEGER branches below need
        // checks.
        v->real = value;
    } else if (!IsValidValue(value) || std::isnan(value) || std::fabs(value) > 9.2e18) {
        // An integer variable cannot hold a missing or huge value: keep the integer
        // code for "not available".
        v->integer = kIntegerMissing;
    } else {
        // Rounds to the nearest integer with halves away from zero: 2.4 gives 2, 2.5 gives 3 and
        // -2.5 gives -3. The 9.2e18 limit above lies just under 2^63, about 9.223e18, so the
        // rounded value fits in 64 bits.
        v->integer = static_cast<std::int64_t>(std::llround(value));
    }
    return true;
}

TypeCode ScalarVariableStorage(const char* name, TypeCode declareAs, void** address) {
    *address = nullptr;
    SymbolEntry* e = LookupSymbol(name);
    // Declares only when the lookup finds nothing, so an existing variable keeps its type whatever
    // declareAs says. The range tests here and below rely on the scalar codes from INTEGER to
    // STRING being consecutive.
    if (!e && declareAs >= kTypeInteger && declareAs <= kTypeString) {
        // The global symbol keeps this pointer, so the object must come from the permanent pool
        // and not from a temporary level.
        auto* v = new ScalarValuePerm(declareAs);
        v->SetName(name);
        e = DeclareSymbol(name, kSymbolVariable, declareAs, v, kScopeGlobal);
    }
    if (!e || e->type < kTypeInteger || e->type > kTypeString) return 0;
    // A slot number of 0 or more marks a local or formal. Its frame word already holds the address
    // of the value storage, not of a ScalarValue, so it is returned without picking a member.
    if (e->frameSlot >= 0) {
        const Word* frame = LocalFrame();
        if (!frame || !frame[e->frameSlot + kSlotValue]) return 0;
        *address = reinterpret_cast<void*>(frame[e->frameSlot + kSlotValue]);
        return e->type;
    }
    // A global entry points to a ScalarValue, so the address must be that of the member matching
    // the type. For LABEL and STRING it is the start of the record, not the start of the string
    // text.
    auto* v = static_cast<ScalarValue*>(e->value);
    if (!v) return 0;
    switch (e->type) {
        case kTypeInteger: *address = &v->integer; break;
        case kTypeReal: *address = &v->real; break;
        case kTypeComplex: *address = &v->complex; break;
        default: *address = v->record; break;
    }
    return e->type;
}

// Prints nothing for an unknown name, unlike the setters. The caller cannot tell an unknown name
// from a REAL that holds the missing value.
double ScalarVariableValue(const char* name) {
    SymbolEntry* e = LookupSymbol(name);
    if (!e || !e->value) return MissingValue;
    if (e->type == kTypeInteger) return static_cast<double>(static_cast<ScalarValue*>(e->value)->integer);
    if (e->type == kTypeReal) return static_cast<ScalarValue*>(e->value)->real;
    return MissingValue;
}
