// Golden files: a test's output compared with a file kept beside the tests. With
// VOSK_UPDATE_GOLDEN set (to anything but the empty text), a golden file that differs is
// rewritten with the output instead, and named on the standard output, so that a reviewed
// change of wording or layout is one run and `git diff` shows it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace testsupport {

inline bool UpdatingGoldenFiles() {
    const char* update = std::getenv("VOSK_UPDATE_GOLDEN");
    return update && *update;
}

// The whole of a file, byte for byte (empty when it cannot be read).
inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Expects got to equal the golden file at path (the test fails where it does not, or where
// the file is missing); in the update mode the file becomes got instead.
inline void ExpectGoldenFile(const std::string& path, const std::string& got) {
    const bool exists = std::ifstream(path).is_open();
    const std::string golden = FileText(path);
    if (exists && golden == got) return;
    if (UpdatingGoldenFiles()) {
        std::ofstream out(path, std::ios::binary);
        out << got;
        EXPECT_TRUE(out.flush()) << "cannot rewrite " << path;
        std::cout << "rewrote " << path << "\n";
        return;
    }
    EXPECT_TRUE(exists) << "no golden file " << path;
    EXPECT_EQ(got, golden) << path;
}

}  // namespace testsupport
