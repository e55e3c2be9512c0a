// The type rules of the expression tree: value classes, conversions, fits.
#include "language/expr_internal.h"

#include "core/errors.h"
#include "core/messages_1xx.h"

namespace exprc {

std::string TypeName(TypeCode t) {
    char buf[96];
    FormatTypeName(t, buf, sizeof buf);
    return buf;
}

// Being declared noreturn, this lets callers go on without a check: Typer::ResolveBinary uses its
// best row right after a failed search would have ended here.
[[noreturn]] void TypeFail(TypeCode a, TypeCode b) {
    RaiseSyntaxErrorHere(Msg::OperandTypesCannotBeCombined, TypeName(a).c_str(), TypeName(b).c_str());
}

// This is a range test, so it depends on the scalar type codes lying side by side; a code placed
// between the two ends counts as scalar.
bool IsScalarType(TypeCode t) {
    return t >= kTypeInteger && t <= kTypeString;
}

// As with the scalar types, the order of the kind codes carries the rule: what lies from vector to
// matrix is an array.
bool IsArrayKind(int kind) {
    return kind >= kKindVector && kind <= kKindMatrix;
}

// A reference has a type code of its own, built from the marker kind around t.
// Typer::PushVariableRef pushes it beside the address of a variable.
TypeCode RefType(TypeCode t) {
    return InternTypeCode(kKindMarker, kMarkerReference, t);
}

// This gives the word that replaces a reference on the stack by the value it refers to. It goes in
// front of conversion words, which expect values.
Word LoadOp(TypeCode t) {
    switch (t) {
        case kTypeInteger:
            return op::kLoadInteger;
        case kTypeReal:
            return op::kLoadReal;
        case kTypeComplex:
            return op::kLoadComplex;
        case kTypeLabel:
            return op::kLoadLabel;
        case kTypeString:
            return op::kLoadString;
        default:
            // An array held in an element (an entry of a series of arrays): the object.
            if (IsArrayKind(KindOf(t))) return op::kLoadObject;
            return op::kLoadReal;
    }
}

// The operator class of a value type.
std::string ClassOf(TypeCode t) {
    // These are the class names that the operator table and the signatures of the built-in
    // functions are matched against, so a change here needs the same change there. A constant
    // integer shares "I" with INTEGER.
    switch (t) {
        case kTypeInteger:
        case kTypeConstantInteger:
            return "I";
        case kTypeReal:
            return "R";
        case kTypeComplex:
            return "C";
        case kTypeLabel:
            return "B";
        case kTypeString:
            return "S";
        case kTypeEquation:
            return "E";
        case kTypeModel:
            return "M";
        case kTypeParmset:
            return "P";
        default:
            break;
    }
    const int kind = KindOf(t);
    if (IsArrayKind(kind)) {
        const TypeCode e = ElementOf(t);
        if (e == kTypeComplex) return "CA";
        if (e == kTypeInteger) return "AI";
        if (e == kTypeReal) return "A";
        // Arrays of strings, labels or arrays end here. FitClass has no conversion from "AO", so
        // such an array fits only its own class and the wildcards.
        return "AO";
    }
    if (kind == kKindSeries) return "SER";
    if (kind == kKindList) return "L";
    return "?";
}

// The words that turn a value of type `from` (already a value, not a reference) into one
// of type `to`; false when there is no conversion.
bool Convert(TypeCode from, TypeCode to, std::vector<Word>& out) {
    // A target of 0 means that the caller takes the value as it is. Where the result is false
    // nothing has been added to out, so a caller may try another target with the same list.
    if (to == 0 || from == to) return true;
    if (from == kTypeConstantInteger && to == kTypeInteger) return true;
    const int fk = KindOf(from), tk = KindOf(to);
    if (from == kTypeInteger || from == kTypeConstantInteger) {
        if (to == kTypeReal) {
            out.push_back(op::kIntegerToReal);
            return true;
        }
        if (to == kTypeComplex) {
            out.push_back(op::kIntegerToComplex);
            return true;
        }
        // An integer can stand for a series, but the REAL branch further down has no such case, so
        // a REAL is refused there.
        if (to == kTypeSeriesReal) {
            out.push_back(op::kNumberToSeries);
            return true;
        }
        if (to == kTypeSeriesComplex) {
            out.push_back(op::kNumberToComplexSeries);
            return true;
        }
        if (to == kTypeEquation) {
            out.push_back(op::kToEquation);
            return true;
        }
        if (to == kTypeIntegerMarker) return true;
        // This takes two steps, because the array is filled from a REAL: the integer is converted
        // first and then spread. The order of the words is the order of execution.
        if (IsArrayKind(tk) && ElementOf(to) == kTypeReal) {
            out.push_back(op::kIntegerToReal);
            out.push_back(op::kRealToArray);
            return true;
        }
        return false;
    }
    if (from == kTypeReal) {
        if (to == kTypeComplex) {
            out.push_back(op::kRealToComplex);
            return true;
        }
        if (IsArrayKind(tk) && ElementOf(to) == kTypeReal) {
            out.push_back(op::kRealToArray);
            return true;
        }
        // There is no way from REAL to INTEGER, so a REAL used as a subscript or a date part
        // raises an error and is not rounded.
        return false;
    }
    if (from == kTypeLabel && to == kTypeString) {
        out.push_back(op::kLabelToString);
        return true;
    }
    if (from == kTypeString && to == kTypeLabel) {
        out.push_back(op::kStringToLabel);
        return true;
    }
    if (fk == kKindSeries) {
        // A series where a value is wanted: its value at the current entry.
        const TypeCode e = ElementOf(from);
        // The entry number is pushed, the series is indexed and the element is loaded. A REAL
        // series wanted as COMPLEX gets a fourth word, which widens the loaded value.
        if (to == e || (e == kTypeReal && to == kTypeComplex)) {
            out.push_back(op::kPushEntry);
            out.push_back(op::kSeriesEntry);
            out.push_back(LoadOp(e));
            if (e == kTypeReal && to == kTypeComplex) out.push_back(op::kRealToComplex);
            return true;
        }
        // A series with INTEGER elements has already been answered by its entry above, so this is
        // reached for other series, which give their number and not an entry.
        if (to == kTypeInteger) {
            out.push_back(op::kSeriesToNumber);
            return true;
        }
        if (tk == kKindVector && ElementOf(to) == kTypeReal) {
            out.push_back(op::kSeriesToVector);
            return true;
        }
        return false;
    }
    if (from == kTypeEquation && to == kTypeModel) {
        out.push_back(op::kEquationToModel);
        return true;
    }
    // A change of element type is handled before the shape and returns at once, so it adds one
    // word and no shape word.
    if (IsArrayKind(fk) && IsArrayKind(tk)) {
        if (ElementOf(from) == kTypeInteger && ElementOf(to) == kTypeReal) {
            out.push_back(op::kIntegerToRealArray);
            return true;
        }
        if (ElementOf(from) == kTypeReal && ElementOf(to) == kTypeComplex) {
            out.push_back(op::kRealToComplexArray);
            return true;
        }
        if (!AreArrayTypesCompatible(from, to)) return false;
        // A target of the general matrix kind accepts the array unchanged, as does a target of the
        // same kind. Otherwise one word changes the shape: a vector wanted as rectangular gets
        // kToRectangular.
        if (tk == kKindMatrix || fk == tk) return true;
        out.push_back(tk == kKindVector ? op::kToVector : tk == kKindRectangular ? op::kToRectangular : op::kToSymmetric);
        return true;
    }
    if (fk == kKindList && tk == kKindVector) {
        out.push_back(op::kListToVector);
        return true;
    }
    if (IsArrayKind(fk) && tk == kKindList) {
        out.push_back(op::kArrayToList);
        return true;
    }
    return false;
}

// A representative type of an operator class.
TypeCode ClassType(const std::string& cls, TypeCode like) {
    // This reverses ClassOf as far as it can. For the array and list classes the type of `like` is
    // kept when it belongs to the class: "A" with a real vector stays that vector type, while "A"
    // with an INTEGER gives RECTANGULAR[REAL].
    if (cls == "I") return kTypeInteger;
    if (cls == "R") return kTypeReal;
    if (cls == "C") return kTypeComplex;
    if (cls == "B") return kTypeLabel;
    if (cls == "S") return kTypeString;
    if (cls == "E") return kTypeEquation;
    if (cls == "M") return kTypeModel;
    if (cls == "P") return kTypeParmset;
    if (cls == "A") return IsArrayKind(KindOf(like)) && ElementOf(like) == kTypeReal ? like : kTypeRectReal;
    if (cls == "CA") return IsArrayKind(KindOf(like)) && ElementOf(like) == kTypeComplex ? like : kTypeRectComplex;
    if (cls == "L") return KindOf(like) == kKindList ? like : kTypeListReal;
    // Classes without one representative type, "SER" among them, give 0. FitClass takes that as no
    // fit, and Typer::Call goes on to read the text as a type name.
    return 0;
}

// Whether a value of type t fits class cls, and the words that make it fit; the cost is 0
// for an exact fit.
bool FitClass(TypeCode t, const std::string& cls, std::vector<Word>& words, int& cost) {
    const std::string have = ClassOf(t);
    // The wildcards accept any type without conversion words and at no cost.
    if (cls == "X" || cls == "*") {
        cost = 0;
        return true;
    }
    if (have == cls) {
        cost = 0;
        return true;
    }
    if (cls == "RA") {
        // A REAL or a real array: an array goes as it is, anything else as a REAL.
        if (have == "A" || have == "AI") return FitClass(t, "A", words, cost);
        return FitClass(t, "R", words, cost);
    }
    if (cls == "A" && have == "AI") {
        words.push_back(op::kIntegerToRealArray);
        cost = 1;
        return true;
    }
    // These classes take only the conversions listed here, although Convert knows more. A REAL
    // therefore does not fit "A", even though Convert could spread it into an array; this keeps
    // scalar operands from matching array rows.
    if (cls == "A" || cls == "CA" || cls == "L" || cls == "E" || cls == "M" || cls == "P") {
        if (have == "A" && cls == "CA") {
            words.push_back(op::kRealToComplexArray);
            cost = 1;
            return true;
        }
        if (have == "I" && cls == "E") {
            // An equation given by its number (0: the last regression).
            words.push_back(op::kToEquation);
            cost = 1;
            return true;
        }
        return false;
    }
    const TypeCode target = ClassType(cls, t);
    if (target == 0) return false;
    if (!Convert(t, target, words)) return false;
    // INTEGER to COMPLEX costs more than INTEGER to REAL, so for an integer argument a REAL
    // variant (1) is chosen over a COMPLEX one (2).
    cost = (have == "I" && cls == "C") ? 2 : 1;
    return true;
}

}  // namespace exprc
