// FIND frees its work when a statement of its block raises an error: a run that fails
// inside the block leaves as much permanent memory in use as the same program failing
// just before the FIND starts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/batch.h"
#include "sources/himemory/himemory.h"

namespace {

std::int64_t PermanentBytesAfter(const char* name, const std::string& text) {
    const std::string path = std::string(::testing::TempDir()) + name + ".vkp";
    std::ofstream(path) << text;
    EXPECT_NE(RunProgramFile(path), 0);
    std::int64_t inUse = 0, total = 0;
    MemStatistics(inUse, total);
    return inUse - MemTempBytesInUse();
}

std::string Program(int failBeforeFind) {
    return "declare vector v(3)\n"
           "compute early=" + std::to_string(failBeforeFind) + "\n"
           "nonlin x y z\n"
           "compute x=1.0, y=2.0, z=3.0\n"
           "do k=1,1\n"
           "   if early==1\n"
           "      dimension v(-1)\n"
           "   find(method=genetic) minimum f {\n"
           "      dimension v(-1)\n"
           "      compute f=x^2+y^2+z^2\n"
           "   }\n"
           "end do\n";
}

TEST(FindCleanup, AnErrorInTheBlockFreesTheRunsWork) {
    // Each program runs twice so that memory kept from the first run of the process (the
    // message file, tables made on first use) is there for both measurements.
    PermanentBytesAfter("find_cleanup_warm", Program(1));
    const std::int64_t before = PermanentBytesAfter("find_cleanup_before", Program(1));
    const std::int64_t inside = PermanentBytesAfter("find_cleanup_inside", Program(0));
    EXPECT_EQ(inside, before);
}

}  // namespace
