// Parameter sets in use: the entries of a PARMSET (free parameters, dependent
// assignments, equality and inequality constraints), binding a set to an estimation, and
// the restricted optimisation that keeps the constraints.
//
// A set's entry list holds ParameterEntry records; its code list holds the compiled code of
// every entry one after another. Constraint entries are compiled as left minus right.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/parmset.h"
#include "language/instable.h"
#include "nonlinear/optimizer.h"

class InstructionView;

struct ExpressionCode;
class TextSource;

enum ParameterKind : std::int64_t {
    kParameterFree = 0,
    kParameterDependent = 1,
    kConstraintEqual = 2,
    kConstraintAtLeast = 3,
    kConstraintAtMost = 4,
    kConstraintArrayEqual = 5,
    kConstraintArrayAtLeast = 6,
    kConstraintArrayAtMost = 7,
};

struct ParameterEntry {
    char entryName[40];
    std::int64_t codePosition;
    std::int64_t entryKind;
    std::int64_t elementCount;
    std::int64_t everActive;
};

// The entry list (made on first use), its entries and an entry's code.
std::int64_t ParameterEntryCount(PARMSET* set);
ParameterEntry* ParameterEntries(PARMSET* set);
ExpressionCode* ParameterEntryCode(PARMSET* set, const ParameterEntry& entry);

// Makes both lists if needed and empties them.
void ClearParameterSet(PARMSET* set);
// Appends every entry and the code of source to destination.
void AppendParameterSet(PARMSET* destination, PARMSET* source);
// Compiles one parameter field (a variable, an assignment or a comparison) and appends it
// as an entry. A name the field starts with that is not yet known becomes a REAL variable.
void AddParameterField(PARMSET* set, const char* field);

// What an estimation sees of a bound set.
struct ParameterSetInUse {
    std::int64_t n = 0;
    std::int64_t constraintCount = 0;
    std::int64_t activeCount = 0;
    PARMSET* boundSet = nullptr;
    std::vector<double*> pointers;
    std::vector<std::string> labels;
    std::vector<double> startValues;
    // The constraint work; m = constraintCount, k = activeCount.
    std::vector<std::int64_t> constraintKinds;  // kind of each scalar element (2, 3 or 4)
    std::vector<std::int32_t> activeFlags;
    std::vector<std::int64_t> activeIndices;
    std::vector<double> activeMultipliers;   // k, internal sign
    std::vector<double> constraintValues;    // k, normalised so that inequalities read <= 0
    std::vector<double> jacobian;            // n x k, column j for active constraint j
    std::vector<double> multipliers;         // m, internal sign, 0 for inactive ones
    std::vector<double> multiplierGradient;  // n
    double penaltyScale = 0.1;
    double lastMultiplierSquares = 0.0;
    double penaltyValue = 0.0;
    double functionValue = 0.0;
};

// Counts the parameters and constraints of the set (the default set when null): 902 when
// the set was never filled.
std::int64_t CollectParameterSet(PARMSET* set, ParameterSetInUse& use);
// Collects (902 also for a set without free parameters), locates every scalar
// parameter, reads the start values (a missing one gives warning 906 and starts at 0) and
// the labels, and prepares the constraint work.
void BindParameterSet(PARMSET* set, ParameterSetInUse& use);
// BindParameterSet on the set an instruction's PARMSET option names (the default set when
// it is not given); a name that is no set is error 615, so that the default set is never
// estimated in its place.
void BindParameterSetOption(const InstructionView& p, ObjectOption k, ParameterSetInUse& use);
// The pointers, labels and current values (0 for a missing one, warning 906 with
// warnMissing) of the collected set's parameters.
void LocateParameters(ParameterSetInUse& use, bool warnMissing);
// Stores the point into the parameters and runs the dependent assignments.
void SetParameterValues(const double* point, const ParameterSetInUse& use);
// The current values of the parameters.
void ReadParameterValues(double* out, const ParameterSetInUse& use);

bool HasConstraints(const ParameterSetInUse& use);
// The active-set rule of one constraint element from its normalised value (inequalities
// hold when it is not above 0) and its multiplier in the engine's sign: equalities, broken
// or unknown constraints, and those whose multiplier says they bind are active.
bool ConstraintActive(bool equality, double value, double multiplier);
// The multipliers in the user's sign (reversed for maximisers).
std::vector<double> ReportedMultipliers(const ParameterSetInUse& use, const OptimizerState& state);

// The restricted iteration: same contract as BfgsStep, with a penalty on the active
// constraints and multiplier estimates.
void RestrictedStep(double& value, ObjectiveFn objective, OptimizerState& state, ParameterSetInUse& use,
                    void* context);
// The update of hinv on the gradient of the Lagrangian.
void RestrictedBfgsUpdate(OptimizerState& state, ParameterSetInUse& use);
void ReportRestrictedIteration(const ParameterSetInUse& use, const OptimizerState& state);
// The rest of one iteration of a derivative method once the gradient at the point is known
// and the inverse Hessian updated: keeps the point and gradient for the next update, takes
// the line-search step (on the constraints when restricted), keeps the new point and
// reports the iteration. False when the run has ended.
bool TakeDerivativeStep(double& value, ObjectiveFn objective, OptimizerState& state, ParameterSetInUse& use,
                        bool restricted, std::int64_t iteration, void* context);
// At the end of a restricted run: a point that breaks a constraint by more than the
// convergence tolerance allows is no solution, however the iterations ended. Warns with
// the first constraint broken and marks the run as not converged.
void CheckConstraintsMet(ParameterSetInUse& use, OptimizerState& state);
// Packed covariance of the restricted estimates: H - H J (J'HJ)^-1 J'H.
void RestrictedCovariance(double* output, const ParameterSetInUse& use, const OptimizerState& state);

// %PARMSET, %PARMSPEEK, %PARMSPOKE and %PARMSLABELS for the evaluator.
void InstallParameterSetFunctions();
