// Names for files a test writes: in the test temporary folder and prefixed with the
// process id, so suites run at the same time (two builds on one machine) never write
// over each other's files. Every file and folder of this process's prefix (also those
// the program makes beside them, such as a run's output file) is removed when the test
// process exits, so repeated runs do not fill the temporary folder.
#pragma once
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

inline std::string TempFilePrefix() { return "vosk_" + std::to_string(getpid()) + "_"; }

inline std::string TempFilePath(const std::string& name) {
    return ::testing::TempDir() + TempFilePrefix() + name;
}

namespace detail {
struct TempFileSweeper {
    ~TempFileSweeper() {
        namespace fs = std::filesystem;
        std::error_code ec;
        const std::string prefix = TempFilePrefix();
        fs::directory_iterator it(::testing::TempDir(), ec), end;
        while (!ec && it != end) {
            const fs::path path = it->path();
            it.increment(ec);
            if (path.filename().string().rfind(prefix, 0) == 0) {
                std::error_code ignored;
                fs::remove_all(path, ignored);
            }
        }
    }
};
inline TempFileSweeper sweeper;
}  // namespace detail

}  // namespace testsupport
