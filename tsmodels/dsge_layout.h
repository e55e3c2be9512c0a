// The state vector of a linearised rational-expectations model: every variable's current
// value is a state, and every lag beyond the first and every lead becomes an auxiliary
// state of its own, with the identity rows that tie it to the variable. A slot records
// where the derivative of one variable-and-timing reference goes.
//
// Layouts: kSimple (expectational errors for every lead, lags through G1: the form the
// solution takes), kSecond (leads through the lead matrix A2, lags through G1) and kFirst
// (leads through A2, every lag a state).
#pragma once
#include <vector>

#include "tsmodels/dsge_solve.h"

enum class DsgeForm { kSimple = 1, kSecond = 2, kFirst = 3 };
enum class DsgeTarget { kG0, kG1, kA2 };

struct DsgeSlot {
    long variable = 0;
    long timing = 0;  // positive a lag, negative a lead
    DsgeTarget target = DsgeTarget::kG0;
    long column = 0;
    double expansion = 0.0;
};

struct DsgeLayout {
    std::vector<long> stateOf;      // the state of each variable's current value
    std::vector<DsgeSlot> slots;
    std::vector<double> expansion;  // the expansion value of every state
};

// For k variables with their largest lags and leads and expansion values, the last
// `controls` of them placed after every auxiliary state. Sizes the system (its shocks
// given) and writes the identity rows of the auxiliary states.
DsgeLayout LayOutStates(const std::vector<long>& lags, const std::vector<long>& leads,
                        const std::vector<double>& expansion, DsgeForm form, long controls, long shocks,
                        DsgeSystem& system);

// The system of components given in the second or third layout (n x n G0, G1, A2, n x s
// Psi, n x 1 c) as one of the simple layout with 2n states: the leads' values become states
// with an expectational error each.
void DsgeExpandLeadForm(long n, const std::vector<double>& g0, const std::vector<double>& g1,
                        const std::vector<double>& a2, const std::vector<double>& psi, long shocks,
                        const std::vector<double>& c, DsgeSystem& system);
