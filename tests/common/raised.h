// The number of the error a piece of work raised, 0 when it raised none.
#pragma once
#include "core/errors.h"

namespace testsupport {

template <class F>
int Raised(F&& work) {
    try {
        work();
    } catch (const VoskInterrupt& e) {
        return e.code;
    }
    return 0;
}

}  // namespace testsupport
