/*
 * Runs one call of a user function on the value stack: the arguments are bound into the function's
 * frame, the body runs through a hook, and its value takes the arguments' place. A function has a
 * single frame, so a call made while it is already running first saves that frame and its scalar
 * storage. The order matters: the save comes before binding overwrites the slots, and the result
 * is taken out before the saved frame is put back.
 */
#include "eval/userfunc.h"

#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/messages_3xx.h"
#include "core/messages_10xx.h"
#include "core/series.h"
#include "core/typeinfo.h"
#include "eval/hooks.h"
#include "eval/state.h"

namespace {

bool IsScalarCode(Word t) {
    return t >= kTypeInteger && t <= kTypeString;
}

std::size_t StorageBytes(Word type) {
    switch (type) {
        case kTypeInteger:
        case kTypeReal: return 8;
        case kTypeComplex:
        case kTypeLabel: return 16;
        case kTypeString: return sizeof(StringStorage);
        default: return 0;
    }
}

// The value an argument entry stands for when it is a scalar (references are read
// through), copied into a slot's storage.
void CopyScalar(void* storage, Word declared, const ValueStackEntry& arg) {
    const bool ref = KindOf(static_cast<TypeCode>(arg.type)) == kKindMarker;
    // A reference entry holds the address of the value, a plain one the value itself. The 16-byte
    // types are copied from arg.value onwards, so the entry's second word must follow it directly.
    const Word* source = ref ? arg.Pointer<const Word>() : &arg.value;
    switch (declared) {
        case kTypeInteger:
        case kTypeReal:
            std::memcpy(storage, source, 8);
            break;
        case kTypeComplex:
        case kTypeLabel:
            std::memcpy(storage, source, 16);
            break;
        case kTypeString: {
            auto* record = static_cast<char*>(storage);
            const char* text = ref ? reinterpret_cast<const char*>(source) + 8 : arg.Pointer<const char>();
            std::memset(record, 0, 8);
            // strncpy pads a short text with zeros but adds no terminator to one of
            // kStringCapacity characters or more, hence the explicit one.
            std::strncpy(record + 8, text ? text : "", kStringCapacity);
            record[8 + kStringCapacity] = '\0';
            break;
        }
        default:
            break;
    }
}

}  // namespace

void CallUserFunction(Word function) {
    const EvalHooks& services = EvaluatorHooks();
    Word* header = reinterpret_cast<Word*>(function);
    if (!header || !services.runFunction) RaiseErrorHere(Msg::InstructionNotAvailableInThisVersion, "FUNCTION");
    Word* frame = reinterpret_cast<Word*>(header[2]);
    const int n = static_cast<int>(header[3] - 1);
    if (TheEvaluator().functionDepth >= kMaxFunctionDepth) RaiseErrorHere(Msg::ProceduresAndFunctionsNestedMore, static_cast<long>(kMaxFunctionDepth));

    // A running function: keep its frame and the scalar storage of its own slots.
    std::vector<Word> savedSlots;
    std::vector<std::vector<unsigned char>> savedStorage;
    // header[6] counts the activations in progress; above 0, the frame still holds the slots of an
    // outer call.
    const bool recursive = header[6] > 0;
    if (recursive) {
        const Word words = header[5];
        savedSlots.assign(frame, frame + words);
        savedStorage.resize(static_cast<std::size_t>(words / 4));
        for (Word s = 0; s < words; s += 4) {
            const std::size_t bytes = StorageBytes(frame[s]);
            // Only storage of the slot's own (not a caller's variable bound by reference).
            if (bytes == 0 || frame[s + 3] == 0) continue;
            // A by-reference slot points at the caller's variable, and restoring that would undo
            // what the inner call assigned to it. The low 32 bits name the slot: 0x100000008 is
            // the slot at word 8, by reference.
            bool reference = false;
            for (int k = 0; k < n; ++k)
                if ((header[8 + k] & 0xFFFFFFFF) == s && (header[8 + k] & kUserFunctionByReference)) reference = true;
            if (reference || frame[s + 1] == 0) continue;
            const auto* p = reinterpret_cast<const unsigned char*>(frame[s + 1]);
            savedStorage[static_cast<std::size_t>(s / 4)].assign(p, p + bytes);
        }
    }

    // With two arguments and five entries in use, the top drops to entry 3. The arguments stay
    // readable in entries 4 and 5 until something is pushed, and the value later lands in entry 4.
    ValueStackEntry* top = ValueStackTop() - n;
    SetValueStackTop(top);
    for (int k = 0; k < n; ++k) {
        const ValueStackEntry& arg = top[1 + k];
        const Word position = header[8 + k];
        Word* slot = frame + (position & 0xFFFFFFFF);
        const Word declared = slot[0];
        const Word d = arg.type;
        if (position & kUserFunctionByReference) {
            // The caller's variable (its address) or object; null when omitted.
            slot[1] = d ? arg.value : 0;
            slot[2] = d;
        } else if (IsScalarCode(declared)) {
            // Word 3 tells whether the slot has storage of its own, whose address is then word 1.
            // An omitted argument clears only the held type, so later calls still find the
            // storage.
            void* storage = reinterpret_cast<void*>(frame[(position & 0xFFFFFFFF) + 3] ? slot[1] : 0);
            if (d == 0 || !storage) {
                slot[2] = 0;
            } else {
                CopyScalar(storage, declared, arg);
                slot[2] = services.referenceType(declared);
            }
        } else {
            slot[1] = d ? arg.value : 0;
            slot[2] = d;
        }
    }

    Word* result = frame + header[7];
    const Word h = result[0];
    if (IsScalarCode(h)) {
        result[2] = services.referenceType(h);
    } else if (KindOf(static_cast<TypeCode>(h)) >= kKindVector && KindOf(static_cast<TypeCode>(h)) <= kKindMatrix) {
        // An array result gets a new object for each call, since its address is what the caller
        // receives; a scalar uses the slot's existing storage.
        result[1] = reinterpret_cast<Word>(services.createObject(h));
        result[2] = h;
    } else {
        result[1] = 0;
        result[2] = 0;
    }

    const std::int32_t savedGuard = PanelLagGuard;
    PanelLagGuard = 0;
    ++TheEvaluator().functionDepth;
    ++header[6];
    struct Restore {
        Word* header;
        std::int32_t guard;
        // As a destructor this also puts the counts and the guard back when the body is left by an
        // exception.
        ~Restore() {
            --header[6];
            --TheEvaluator().functionDepth;
            PanelLagGuard = guard;
        }
    } restore{header, savedGuard};
    services.runFunction(header);

    // The value, pushed where the first argument was.
    ValueStackEntry value{};
    value.type = result[2] ? h : 0;
    if (IsScalarCode(h) && result[2]) {
        const Word* storage = reinterpret_cast<const Word*>(result[1]);
        switch (h) {
            case kTypeInteger:
            case kTypeReal: value.value = storage[0]; break;
            case kTypeComplex:
            case kTypeLabel:
                value.value = storage[0];
                value.second = storage[1];
                break;
            default:
                // The text is copied because the slot's storage can be overwritten by the restore
                // below or by the next call.
                value.SetPointer(CopyStringValue(reinterpret_cast<const char*>(storage) + 8));
                break;
        }
    } else {
        value.value = result[1];
        if (!result[1]) value.type = 0;
    }
    if (recursive) {
        // The frame goes back first, since the storage addresses used in the loop are read from
        // it.
        std::memcpy(frame, savedSlots.data(), savedSlots.size() * sizeof(Word));
        for (std::size_t s = 0; s < savedStorage.size(); ++s) {
            if (savedStorage[s].empty()) continue;
            std::memcpy(reinterpret_cast<void*>(frame[s * 4 + 1]), savedStorage[s].data(), savedStorage[s].size());
        }
    }
    ValueStackEntry& out = PushValue();
    out = value;
}
