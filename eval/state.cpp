#include "eval/state.h"

// Constant-initialised, so it is ready before any other file's start-up code runs.
constinit EvaluatorState evaluator_detail::instance;
