/*
 * Keeps lists and hashes in element buffers that are created on first use and grown on demand,
 * with new elements zeroed. The writing methods get their buffer through Buffer and extend it
 * through GrowTo, so a list or hash that was never written to has no buffer and counts as empty. A
 * hash is two such buffers in step: the key record at position k belongs to the value at position
 * k. Copies between lists and arrays go element by element, because the two sides may differ in
 * element size.
 */
#include "core/list_hash.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/text.h"

namespace {

std::int64_t ElementBytes(int elementType) {
    // A type without a positive value size gets 8-byte slots, one value word.
    const int size = TypeValueSize(elementType);
    return size > 0 ? size : 8;
}

EMemoryHandle* Buffer(EMemoryHandle*& handle, PoolCode pool, std::int64_t elementSize) {
    if (!handle) handle = EMemoryHandleCreate(pool, elementSize);
    return handle;
}

// Grows the buffer to n elements, the new ones zeroed.
void GrowTo(EMemoryHandle* h, std::int64_t n) {
    const std::int64_t old = h->Count();
    if (n <= old) return;
    h->Reserve(n);
    // The address is taken after Reserve, so it is right even if growing moved the buffer. Slots
    // left over from an earlier, longer content are zeroed again here too.
    std::memset(static_cast<char*>(h->Data()) + old * h->ElementSize(), 0,
                static_cast<std::size_t>((n - old) * h->ElementSize()));
    h->SetCount(n);
}

void StoreText(char* record, const char* text) {
    std::memset(record, 0, kStringRecordBytes);
    if (!text) return;
    std::size_t n = std::strlen(text);
    // One byte is held back for the terminating zero, which the memset has already written. Longer
    // text is cut, and null text leaves an empty record.
    if (n > kStringRecordBytes - kStringRecordText - 1) n = kStringRecordBytes - kStringRecordText - 1;
    std::memcpy(record + kStringRecordText, text, n);
}

}  // namespace

LIST::LIST(PoolCode pool, int type) : EObject(pool), elementType(type) {
    SetTypeCode(InternTypeCode(kKindList, type, 0));
}

LIST::~LIST() {
    EMemoryHandleDestroy(elements);
}

LIST* NewLIST(int elementType, PoolCode pool) {
    return NewInPool<LIST, LIST_TEMP, LIST_PERM, LIST_LOCKED>(pool, elementType);
}

LIST* NewTempLIST(int elementType) {
    return NewLIST(elementType, kPoolCurrentTemp);
}

LIST* LIST::TempCopy(const LIST* list) {
    if (!list) return nullptr;
    LIST* copy = NewTempLIST(list->elementType);
    if (!copy) return nullptr;
    copy->SetNameExact(list->Name());
    Assign(copy, list);
    return copy;
}

void LIST::Append(LIST* list, const std::uint64_t* valueWords) {
    if (!list) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    EMemoryHandle* h = Buffer(list->elements, list->Pool(), ElementBytes(list->elementType));
    // The old count is the index of the new slot, so it is read before the buffer grows.
    const std::int64_t n = h->Count();
    GrowTo(h, n + 1);
    char* slot = static_cast<char*>(h->Data()) + n * h->ElementSize();
    // Without a value the new element still counts and stays zero.
    if (!valueWords) return;
    if (list->elementType == kTypeString) {
        StoreText(slot, reinterpret_cast<const char*>(static_cast<std::uintptr_t>(valueWords[0])));
        return;
    }
    // At most two value words are copied, the widest value other than a text; a narrower element
    // takes only its own size.
    std::memcpy(slot, valueWords, static_cast<std::size_t>(std::min<std::int64_t>(h->ElementSize(), 16)));
}

void LIST::Assign(LIST* target, const LIST* source) {
    if (!target || !source) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    if (target == source) return;
    EMemoryHandle* h = Buffer(target->elements, target->Pool(), ElementBytes(target->elementType));
    // Dropping the count to 0 first makes GrowTo zero every slot, so bytes beyond the smaller
    // element size are zero and not leftovers. It would also empty the source if both were the
    // same list, hence the test above.
    h->SetCount(0);
    const std::int64_t n = source->Count();
    if (n == 0) return;
    const std::int64_t size = std::min(h->ElementSize(), source->elements->ElementSize());
    GrowTo(h, n);
    for (std::int64_t k = 0; k < n; ++k)
        std::memcpy(static_cast<char*>(h->Data()) + k * h->ElementSize(),
                    static_cast<const char*>(source->elements->Data()) + k * source->elements->ElementSize(),
                    static_cast<std::size_t>(size));
}

void LIST::ToArray(const LIST* list, MATRIX* array) {
    if (!list || !array) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    const std::int64_t n = list->Count();
    if (!DimensionArray(array, n, 1)) return;
    // A list without a buffer has no element size to ask for; its count is 0, so the loop does not
    // run.
    const std::int64_t size = std::min<std::int64_t>(array->elementSize, list->elements ? list->elements->ElementSize() : 0);
    for (std::int64_t k = 0; k < n; ++k)
        std::memcpy(static_cast<char*>(array->data) + k * array->elementSize,
                    static_cast<const char*>(list->elements->Data()) + k * list->elements->ElementSize(),
                    static_cast<std::size_t>(size));
}

void LIST::FromArray(LIST* list, const MATRIX* array) {
    if (!list || !array) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    EMemoryHandle* h = Buffer(list->elements, list->Pool(), ElementBytes(list->elementType));
    h->SetCount(0);
    const std::int64_t n = MATRIX::ElementCount(array);
    // An empty or undimensioned array leaves the list empty, as its count has already been reset.
    if (n == 0) return;
    GrowTo(h, n);
    const std::int64_t size = std::min<std::int64_t>(h->ElementSize(), array->elementSize);
    for (std::int64_t k = 0; k < n; ++k)
        std::memcpy(static_cast<char*>(h->Data()) + k * h->ElementSize(),
                    static_cast<const char*>(array->data) + k * array->elementSize, static_cast<std::size_t>(size));
}

void* LIST::ElementAt(LIST* list, std::int64_t n) {
    if (!list) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    if (n < 1) return nullptr;
    EMemoryHandle* h = Buffer(list->elements, list->Pool(), ElementBytes(list->elementType));
    // Asking for an element past the end extends the list: element 5 of a 3-element list makes the
    // count 5, with elements 4 and 5 zero.
    GrowTo(h, n);
    return static_cast<char*>(h->Data()) + (n - 1) * h->ElementSize();
}

void LIST::Clear(LIST* list) {
    // Only the count is reset; the buffer stays for reuse, and GrowTo zeroes its slots again
    // before they count.
    if (list && list->elements) list->elements->SetCount(0);
}

HASH::HASH(PoolCode pool, int type) : EObject(pool), elementType(type) {
    SetTypeCode(InternTypeCode(kKindHash, type, 0));
}

HASH::~HASH() {
    EMemoryHandleDestroy(keys);
    EMemoryHandleDestroy(values);
}

HASH* NewHASH(int elementType, PoolCode pool) {
    return NewInPool<HASH, HASH_TEMP, HASH_PERM, HASH_LOCKED>(pool, elementType);
}

void* HASH::Find(HASH* hash, const char* key) {
    if (!hash) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    char probe[kStringRecordBytes];
    // The wanted key passes through the same cut as stored keys, so an overlong key still matches
    // its own record. Two keys that differ only beyond the cut are therefore one key.
    StoreText(probe, key);
    const char* wanted = probe + kStringRecordText;
    for (std::int64_t k = 0; k < hash->Count(); ++k) {
        const char* record = static_cast<const char*>(hash->keys->Data()) + k * kStringRecordBytes;
        if (StrCmpNoCase(record + kStringRecordText, wanted) == 0)
            return static_cast<char*>(hash->values->Data()) + k * hash->values->ElementSize();
    }
    return nullptr;
}

void* HASH::Element(HASH* hash, const char* key) {
    // Find has already raised the error for a null hash, so only an absent key goes on to be
    // appended.
    void* found = Find(hash, key);
    if (found || !hash) return found;
    EMemoryHandle* k = Buffer(hash->keys, hash->Pool(), kStringRecordBytes);
    EMemoryHandle* v = Buffer(hash->values, hash->Pool(), ElementBytes(hash->elementType));
    // One position serves both buffers; they must grow together, or Find would pair a key with
    // another key's value.
    const std::int64_t n = k->Count();
    GrowTo(k, n + 1);
    GrowTo(v, n + 1);
    StoreText(static_cast<char*>(k->Data()) + n * kStringRecordBytes, key);
    return static_cast<char*>(v->Data()) + n * v->ElementSize();
}

void HASH::KeyArray(const HASH* hash, MATRIX* array) {
    if (!hash || !array) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    const std::int64_t n = hash->Count();
    if (!DimensionArray(array, n, 1)) return;
    // An array whose elements are not text records is left dimensioned to the key count but
    // receives no keys.
    if (array->elementSize != kStringRecordBytes) return;
    if (n > 0) std::memcpy(array->data, hash->keys->Data(), static_cast<std::size_t>(n * kStringRecordBytes));
}

void HASH::Clear(HASH* hash) {
    if (!hash) return;
    if (hash->keys) hash->keys->SetCount(0);
    if (hash->values) hash->values->SetCount(0);
}
