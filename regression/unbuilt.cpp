#include "regression/unbuilt.h"

#include <cstring>
#include <string>

#include "core/errors.h"

void RefuseOptionsNotBuilt(const InstructionView& p, std::span<const OptionDescriptor> options,
                           std::span<const char* const> notBuilt, const char* instruction) {
    for (const char* name : notBuilt) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (std::strcmp(options[i].name, name) != 0) continue;
            const int k = static_cast<int>(i);
            if (p.OptionGiven(k) && (options[i].kind != OptionKind::Switch || p.Switch(k))) {
                const std::string what = std::string(instruction) + "(" + name + ")";
                RaiseErrorHere(619, what.c_str());
            }
        }
    }
}
