// The typed view a handler has of the instruction being run: its options (by index in
// the instruction's descriptor array), its parameters (numbered from 1), entry ranges and
// supplementary cards, with no casts left to the handler.
//
// One rule for bad input: a parameter or option not given reads as not given (kNotGiven,
// null, false, or the option's default); a parameter given as something other than what
// the handler asks for (a text where an entry belongs, a series where a number belongs)
// is syntax error 303 with the instruction's usage text, and one where an object belongs
// (an array, a series, an equation) that holds no such object is error 125.
//
// An option's value is what the field wrote, else what DEF set, else the descriptor's
// default; OptionGiven tells whether the field itself wrote it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "core/entryrange.h"
#include "core/typeinfo.h"
#include "language/instable.h"
#include "language/parsed.h"
#include "language/types.h"

struct ExpressionCode;
class ComplexSeries;
class EObject;
class EQUATION;
class FRML;
class MATRIX;
class SERIES;

// The parameter types that hold an object of each class.
template <class T>
struct ParameterHolds;
template <>
struct ParameterHolds<MATRIX> {
    static bool Type(TypeCode t) { return IsArrayKind(KindOf(t)); }
    static constexpr const char* kWanted = "array";
};
template <>
struct ParameterHolds<SERIES> {
    static bool Type(TypeCode t) { return KindOf(t) == kKindSeries && ElementOf(t) != kTypeComplex; }
    static constexpr const char* kWanted = "series";
};
template <>
struct ParameterHolds<ComplexSeries> {
    static bool Type(TypeCode t) { return t == kTypeSeriesComplex; }
    static constexpr const char* kWanted = "complex series";
};
template <>
struct ParameterHolds<EQUATION> {
    static bool Type(TypeCode t) { return t == kTypeEquation; }
    static constexpr const char* kWanted = "equation";
};
template <>
struct ParameterHolds<FRML> {
    static bool Type(TypeCode t) { return KindOf(t) == kKindFormula; }
    static constexpr const char* kWanted = "formula";
};

class InstructionView {
public:
    InstructionView();  // of the current instruction
    explicit InstructionView(const ParsedInstruction& p) : p_(p) {}

    // Options, by the typed indices of OptionIndex (instable.h); an option the instruction
    // lacks (slot -1) reads as not given.
    bool OptionGiven(AnyOption k) const { return k.Slot() >= 0 && p_.OptionGiven(k.Slot()); }
    bool Switch(SwitchOption k) const { return k.Slot() >= 0 && p_.Switch(k.Slot()); }
    // A switch, choice or integer option's value.
    std::int64_t OptionInteger(NumberOption k) const { return k.Slot() >= 0 ? p_.Option(k.Slot()) : 0; }
    const double* OptionReal(RealOption k) const { return reinterpret_cast<const double*>(Value(k)); }
    const char* OptionText(TextOption k) const { return reinterpret_cast<const char*>(Value(k)); }
    // A text option's value as a string, empty when there is none.
    std::string OptionString(TextOption k) const {
        const char* text = OptionText(k);
        return text ? std::string(text) : std::string();
    }
    ExpressionCode* OptionCode(CodeOption k) const { return reinterpret_cast<ExpressionCode*>(Value(k)); }
    // The object an object option names (null when not given or when no object of the
    // name exists yet), its type, and the name as written.
    template <class T = EObject>
    T* OptionObject(ObjectOption k) const {
        return reinterpret_cast<T*>(Value(k));
    }
    TypeCode OptionObjectType(ObjectOption k) const {
        return k.Slot() >= 0 ? static_cast<TypeCode>(p_.options[k.Slot()].second) : TypeCode{0};
    }
    const char* OptionObjectName(ObjectOption k) const;

    // What the field itself wrote: an option set only by DEFAULT or by its descriptor
    // reads as not given here. A real that is missing reads as not given too, and so does
    // an empty text.
    ExpressionCode* GivenCode(CodeOption k) const { return OptionGiven(k) ? OptionCode(k) : nullptr; }
    std::int64_t GivenInteger(NumberOption k, std::int64_t otherwise = 0) const {
        return OptionGiven(k) ? OptionInteger(k) : otherwise;
    }
    const double* GivenReal(RealOption k) const;
    double GivenReal(RealOption k, double otherwise) const {
        const double* v = GivenReal(k);
        return v ? *v : otherwise;
    }
    const char* GivenText(TextOption k) const {
        const char* text = OptionGiven(k) ? OptionText(k) : nullptr;
        return text && *text ? text : nullptr;
    }
    template <class T = EObject>
    T* GivenObject(ObjectOption k) const {
        return OptionGiven(k) ? OptionObject<T>(k) : nullptr;
    }
    // The object an output option names (DEFINE=, FRML=, MODEL=: what the instruction
    // makes), declared as a new global variable of the type when the name is new; null
    // when the option is not given.
    template <class T>
    T* OutputObject(ObjectOption k, TypeCode type) const {
        return reinterpret_cast<T*>(DeclaredOptionObject(k, type));
    }
    EObject* DeclaredOptionObject(ObjectOption k, TypeCode type) const;
    // The object of an option that must name an existing one: null when not given, error
    // 134 with the name (declare it first) when there is no object of it.
    template <class T = EObject>
    T* ExistingObject(ObjectOption k) const {
        if (!OptionGiven(k)) return nullptr;
        T* object = OptionObject<T>(k);
        if (!object) RaiseUnknownName(OptionObjectName(k));
        return object;
    }

    // Stores an integer into the INTEGER variable an object option names (a STATUS=
    // option), declaring it when the name is new; nothing when the option is not given.
    void SetOptionVariable(ObjectOption k, std::int64_t value) const;
    // An array option that receives a result: dimensioned and filled from data (rows x
    // columns, column by column) when it names an array, else stored through the
    // variable of its name.
    void StoreArrayOption(ObjectOption k, std::int64_t rows, std::int64_t columns, const double* data) const;

    // Parameters.
    int ParameterCount() const { return p_.parameterCount; }
    bool ParameterGiven(int i) const { return p_.ParameterGiven(i); }
    // The type of a parameter; 0 when not given.
    TypeCode ParameterType(int i) const {
        return p_.ParameterGiven(i) ? static_cast<TypeCode>(p_.parameters[i].typeOrFlag) : TypeCode{0};
    }
    // A parameter as the evaluator holds a value: its type (0 when not given) and its two
    // value words.
    TypeCode ParameterValue(int i, Word value[2]) const;
    // A keyword parameter's text (upper case); empty when the parameter is no keyword.
    std::string ParameterWord(int i) const;
    // An INTEGER parameter (a REAL one truncated); 303 for anything else.
    std::int64_t ParameterInteger(int i) const;
    // Whether a parameter is the name T standing alone: the current entry, not a number.
    bool ParameterIsEntryName(int i) const {
        return ParameterType(i) == kTypeInteger && p_.parameters[i].second == kWrittenAsEntry;
    }
    // The object of class T a parameter holds (an array, a series, an equation ...; the
    // types each class stands for are in ParameterHolds below): null when the parameter is
    // not given, error 125 when it holds anything else (an unknown name, a number, an
    // object of another class), so that no value is ever read as an object it is not.
    template <class T>
    T* ParameterObject(int i) const {
        if (!ParameterGiven(i)) return nullptr;
        if (!ParameterHolds<T>::Type(ParameterType(i))) WrongParameter(i, ParameterHolds<T>::kWanted);
        return reinterpret_cast<T*>(p_.parameters[i].value);
    }
    // An array parameter of one of the given array types (RECTANGULAR[REAL], ...), for an
    // instruction that reads or writes the array's values in that layout: null when not
    // given, error 125 naming the types otherwise.
    MATRIX* ArrayParameter(int i, std::initializer_list<TypeCode> types) const;
    // Error 125 for parameter i, which is not what the instruction needs (`wanted`): named
    // by its word when it is an unknown name, else by its position.
    [[noreturn]] void WrongParameter(int i, const char* wanted) const;
    // A real series parameter (a series whose entries are not complex): whether the
    // parameter is one, and the series (null when not).
    bool IsRealSeries(int i) const;
    SERIES* RealSeriesParameter(int i) const { return IsRealSeries(i) ? ParameterObject<SERIES>(i) : nullptr; }
    // The series a parameter names: a series, a series number (506 with `purpose` when
    // there is none), or a name (a new series when create is set, else error 130 for an
    // unknown one). Null when not given; 303 for anything else.
    SERIES* SeriesNamed(int i, bool create, const char* purpose) const;
    // A series option that names where results go: the series, or a new one of the name
    // written; null when the option is not given.
    SERIES* OutputSeriesOption(ObjectOption k) const;
    // The series a series option names: the series itself, or with create a new series of
    // a name that is not yet one; null when the option is not given.
    SERIES* SeriesOption(ObjectOption k, bool create) const;
    // The series of parameters first on: series, series numbers, names of series and TO
    // between two of them; a series outside the series table (a procedure's local series)
    // is taken as it is. Errors 130 (an unknown name), 506 with purpose (no such series),
    // and 303 for a parameter of another kind.
    std::vector<SERIES*> SeriesListParameters(int first, const char* purpose) const;
    // An entry or date: kNotGiven when not given, 303 when not an entry.
    Entry EntryParameter(int i) const;
    // A parameter the parser kept as code (ParameterForm::Formula, params.h); null when not
    // given.
    ExpressionCode* ParameterCode(int i) const;
    // Stores a value into a ParameterForm::Variable parameter (an INTEGER variable gets it
    // rounded, or its missing code); false when the parameter is not given.
    bool StoreIntoVariable(int i, double value) const;
    // The type of the variable a Variable or AnyVariable parameter gives (INTEGER, REAL,
    // COMPLEX, LABEL or STRING); 0 for any other parameter.
    TypeCode VariableType(int i) const;
    // Stores a value as the evaluator holds it (its type and two words; a STRING as its
    // text) into such a variable, converted to the variable's type: numbers between
    // INTEGER, REAL and COMPLEX, texts between LABEL (blank-padded to 16 characters) and
    // STRING. False for a value the variable cannot take.
    bool StoreValueIntoVariable(int i, TypeCode type, const Word value[2]) const;
    // The value written after "<<" with a Variable parameter; kIntegerNotGiven without one.
    std::int64_t VariableGivenValue(int i) const {
        return ParameterGiven(i) ? p_.parameters[i].second : kIntegerNotGiven;
    }
    // Parameters first and first + 1 as the start and end of a range.
    void RangeParameters(int first, EntryRange& range) const {
        range.start = EntryParameter(first);
        range.end = EntryParameter(first + 1);
    }

    // The regressor list on the next supplementary card (see ReadSupplementaryCard).
    std::span<const Word> RegressorCard(int expected, bool noCheck) const;

    const char* Usage() const;
    // Syntax error 303 with the usage text.
    [[noreturn]] void BadInput() const;

private:
    Word Value(AnyOption k) const { return k.Slot() >= 0 ? p_.Option(k.Slot()) : 0; }
    [[noreturn]] static void RaiseUnknownName(const char* name);

    const ParsedInstruction& p_;
};
