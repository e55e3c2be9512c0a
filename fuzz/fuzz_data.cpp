// Fuzz target: the input is a data file read by DATA. Its first byte picks the format,
// the organisation and the calendar; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/driver.h"

namespace {

const char* const kFormats[] = {"cdf", "prn", "tsd", "free"};
const char* const kCalendars[] = {"calendar(q) 1990 1\n", "calendar(m) 1990 1\n", "", "calendar(7) 2020 3 2\n"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInitialize(nullptr);
    if (size == 0) return 0;
    const unsigned pick = data[0];
    const std::string file = FuzzFolder() + "input.dat";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const bool free = (pick & 3) == 3;
    std::string program = kCalendars[(pick >> 3) & 3];
    program += "allocate 40\nopen data " + file + "\n";
    program += std::string("data(format=") + kFormats[pick & 3] + ",org=" + ((pick & 4) ? "rows" : "columns");
    if (pick & 32) program += ",verbose";
    program += free ? ") / a b c\n" : ") / \n";
    program += "print / a b c\n";
    FuzzRunProgram(program);
    return 0;
}
