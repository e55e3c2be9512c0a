/*
 * Hands every caller the same mutable hook table, its pointers initially null.
 */
#include "eval/hooks.h"

EvalHooks& EvaluatorHooks() {
    static EvalHooks hooks = {};
    return hooks;
}
