// Fuzz target: the input is a whole program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const folders[] = {VOSK_SOURCE_DIR "/tests/programs", nullptr};
    FuzzInitialize(folders);
    FuzzRunProgram(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
