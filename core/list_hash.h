// Lists and hashes: growable sequences of values of one element type; a hash also keeps a
// text key per element, searched in order without regard to case.
#pragma once
#include <cstdint>

#include "core/objects.h"
#include "core/typeinfo.h"
#include "sources/himemory/memhandle.h"

class MATRIX;

class LIST : public EObject {
public:
    LIST(PoolCode pool, int elementType);
    ~LIST() override;

    int elementType;
    EMemoryHandle* elements = nullptr;  // element buffer in the list's pool

    std::int64_t Count() const { return elements ? elements->Count() : 0; }

    // A temporary copy.
    static LIST* TempCopy(const LIST* list);
    // Appends one value, given as the value words of an evaluator stack entry (word 1 on:
    // an integer or real in the first word, a complex value or a label in the first two,
    // a text as a pointer in the first word).
    static void Append(LIST* list, const std::uint64_t* valueWords);
    // The target receives the source's elements.
    static void Assign(LIST* target, const LIST* source);
    // Dimensions the array as a vector and copies the elements into it.
    static void ToArray(const LIST* list, MATRIX* array);
    // Sets the list to the array's elements.
    static void FromArray(LIST* list, const MATRIX* array);
    // Address of element n (1-based), growing the list to n elements; null for n < 1.
    static void* ElementAt(LIST* list, std::int64_t n);
    static void Clear(LIST* list);
};

VOSK_POOL_VARIANTS(LIST);

LIST* NewTempLIST(int elementType);
LIST* NewLIST(int elementType, PoolCode pool);

class HASH : public EObject {
public:
    HASH(PoolCode pool, int elementType);
    ~HASH() override;

    int elementType;
    EMemoryHandle* keys = nullptr;    // 264-byte text records, in insertion order
    EMemoryHandle* values = nullptr;  // one element per key

    std::int64_t Count() const { return keys ? keys->Count() : 0; }

    // Address of the element stored under the key (keys longer than 255 characters are
    // cut); a missing key is appended with a new zeroed element.
    static void* Element(HASH* hash, const char* key);
    // Address of the element under the key, or null when the key is absent.
    static void* Find(HASH* hash, const char* key);
    // Fills a VECTOR[STRING] with the keys, in the hash's order.
    static void KeyArray(const HASH* hash, MATRIX* array);
    static void Clear(HASH* hash);
};

VOSK_POOL_VARIANTS(HASH);

HASH* NewHASH(int elementType, PoolCode pool);
