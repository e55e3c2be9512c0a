/*
 * Looks up the listed option names in an instruction's option table and raises an error for those
 * in use, in the order of the list.
 */
#include "regression/unbuilt.h"

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/messages_6xx.h"

void RefuseOptionsNotBuilt(const InstructionView& p, std::span<const OptionDescriptor> options,
                           std::span<const char* const> notBuilt, const char* instruction) {
    for (const char* name : notBuilt) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (std::strcmp(options[i].name, name) != 0) continue;
            const OptionRef option{static_cast<int>(i), options[i].kind};
            // A switch that was given but is off asks for nothing unavailable, so it passes. Names
            // absent from the table match nothing and are passed over.
            if (p.OptionGiven(AnyOption::AtRunTime(option)) &&
                (options[i].kind != OptionKind::Switch || p.Switch(SwitchOption::AtRunTime(option)))) {
                const std::string what = std::string(instruction) + "(" + name + ")";
                RaiseErrorHere(Msg::NotAvailableInThisVersion, what.c_str());
            }
        }
    }
}
