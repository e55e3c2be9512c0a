// Compiled, not run, by the raise_places tests (tests/core/CMakeLists.txt): a raise by a
// message's name must pass as many arguments as the text has places. CASE 0 compiles;
// each other CASE must fail with the message its test expects.
#include "core/errors.h"
#include "core/messages_1xx.h"
#include "core/messages_5xx.h"

[[maybe_unused]] void Raises(const char* name) {
#if CASE == 0
    RaiseError(Msg::IdentifierNotDefined, name);  // "Identifier %s is not defined"
    ReportWarning(Msg::SeriesNotDefined, name, "Using", std::int64_t{1}, std::int64_t{2});
    RaiseSyntaxError(Msg::ExpressionIncomplete);
    RaiseError(130, name);  // a number stays possible where it is computed
#elif CASE == 1
    RaiseError(Msg::IdentifierNotDefined);  // a place left empty
#elif CASE == 2
    ReportWarning(Msg::ExpressionIncomplete, name);  // an argument the text never shows
#elif CASE == 3
    RaiseErrorHere(Msg::SeriesNotDefined, name, "Using", std::int64_t{1});
#endif
}
