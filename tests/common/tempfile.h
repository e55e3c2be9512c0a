// Names for files a test writes: in the test temporary folder and prefixed with the
// process id, so suites run at the same time (two builds on one machine) never write
// over each other's files.
#pragma once
#include <unistd.h>
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline std::string TempFilePath(const std::string& name) {
    return ::testing::TempDir() + "vosk_" + std::to_string(getpid()) + "_" + name;
}

}  // namespace testsupport
