// The type of the named message constants (core/messagenames.h, generated from
// data/voskerrs.msg): a message's number and the count of its places in the type, so that
// a raise by name with the wrong number of arguments does not compile (core/errors.h).
#pragma once

template <int Number, int Places>
struct MessageId {
    static constexpr int number = Number;
    static constexpr int places = Places;
};

// A name of the generated list, for the tests and tools that read the raise sites.
struct MessageName {
    const char* name;
    int number;
    int places;
};
