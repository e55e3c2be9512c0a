#include "eval/fn_random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_15xx.h"
#include "eval/fn_support.h"
#include "numeric/random.h"

using namespace builtin;

namespace {

// Draws count distinct integers of 1..n into a new INTEGER vector that becomes the result
// of a call of args arguments. 1501 when n is negative or count is not between 0 and n.
void ReturnDistinctIntegers(const BuiltinRecord& self, int args, std::int64_t n, std::int64_t count) {
    const std::string name = self.name;
    if (n < 0) RaiseErrorHere(Msg::OutsideBounds, (name + " N").c_str(), static_cast<long>(n), 0L, std::numeric_limits<long>::max());
    if (count < 0 || count > n)
        RaiseErrorHere(Msg::OutsideBounds, (name + " K").c_str(), static_cast<long>(count), 0L, static_cast<long>(n));
    const int type = ArrayTypeOf(kViewVector, kTypeInteger);
    MATRIX* vector = NewTempArray(type);
    if (count > 0) {
        auto* data = static_cast<std::int64_t*>(DimensionArray(vector, count, 1));
        // The draw shuffles a table of up to n entries when n is not far above count.
        try {
            RandomIntegers(data, count, 1, n, false);
        } catch (const std::bad_alloc&) {
            RaiseErrorHere(Msg::OutOfMemory, static_cast<long>(std::min<std::int64_t>(n, INT64_MAX / 8) * 8));
        }
    }
    // Every order (or choice) is equally likely: the kernel is a constant.
    SetRandomLogKernel(0.0);
    ValueStackEntry& e = Result(args);
    e.type = type;
    e.SetPointer(vector);
}

}  // namespace

void BuiltinRanDirichlet(const BuiltinRecord&) {
    ValueDescriptor alpha = RealArrayArg(1, 0);
    const std::vector<double> shapes = RealElements(alpha);
    // The draw is written into a new array (or the assignment's target), never over alpha.
    alpha.fixed = 1;
    ValueDescriptor result;
    result.shape = kViewVector;
    result.rows = static_cast<std::int64_t>(shapes.size());
    result.columns = 1;
    PrepareResultArray(result, &alpha, nullptr);
    RandomDirichlet(static_cast<double*>(result.data), shapes.data(), static_cast<std::int64_t>(shapes.size()));
}

void BuiltinRanLogKernel(const BuiltinRecord&) {
    ReturnReal(0, RandomLogKernel());
}

void BuiltinRanPermute(const BuiltinRecord& self) {
    const std::int64_t n = IntArg(1, 0);
    ReturnDistinctIntegers(self, 1, n, n);
}

void BuiltinRanCombo(const BuiltinRecord& self) {
    ReturnDistinctIntegers(self, 2, IntArg(2, 0), IntArg(2, 1));
}

void BuiltinRanInteger(const BuiltinRecord&) {
    const std::int64_t lo = IntArg(2, 0), hi = IntArg(2, 1);
    if (hi < lo) RaiseErrorHere(Msg::OutsideBounds, "%RANINTEGER HI", static_cast<long>(hi), static_cast<long>(lo),
                                std::numeric_limits<long>::max());
    std::int64_t value = lo;
    RandomIntegers(&value, 1, lo, hi, true);
    SetRandomLogKernel(0.0);
    ReturnInteger(2, value);
}

void BuiltinRanBranch(const BuiltinRecord&) {
    const std::vector<double> weights = RealElements(RealArrayArg(1, 0));
    const auto count = static_cast<std::int64_t>(weights.size());
    const std::int64_t branch = RandomBranch(weights.data(), count);
    double total = 0.0;
    for (double w : weights) total += w;
    // The log of the probability of the branch drawn.
    const double p = branch >= 1 && branch <= count && total > 0.0 ? weights[branch - 1] / total : 0.0;
    SetRandomLogKernel(p > 0.0 ? std::log(p) : MissingValue);
    ReturnInteger(1, branch);
}
