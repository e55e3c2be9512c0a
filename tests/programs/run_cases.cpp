// Runs a table of small programs through "vosk /RUN": a .cases file holds cases of the form
//
//   === name
//   program lines
//   --- exit N
//   expected output lines
//
// (lines before the first "===" are comments). Each case runs in a folder of its own under
// the work folder; its output must equal the expected lines and its exit status N.
// Usage: run_cases VOSK CASES WORK_DIR
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Case {
    std::string name;
    std::string program;
    std::string expected;
    int exit = 0;
};

std::vector<Case> ReadCases(const std::string& path) {
    std::ifstream in(path);
    std::vector<Case> cases;
    std::string line;
    bool inExpected = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("=== ", 0) == 0) {
            cases.push_back({line.substr(4), "", "", 0});
            inExpected = false;
        } else if (cases.empty()) {
            continue;
        } else if (line.rfind("--- exit ", 0) == 0) {
            cases.back().exit = std::stoi(line.substr(9));
            inExpected = true;
        } else {
            (inExpected ? cases.back().expected : cases.back().program) += line + "\n";
        }
    }
    return cases;
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

int Run(const std::string& vosk, const std::filesystem::path& folder, const std::string& program) {
    // A loaded machine can refuse a fork for a moment: try again before giving up, and never
    // take a failed fork for a program that ran.
    pid_t pid = -1;
    for (int attempt = 0; attempt < 20 && pid < 0; ++attempt) {
        pid = fork();
        if (pid < 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (pid < 0) {
        std::cout << "cannot start " << vosk << ": " << std::strerror(errno) << "\n";
        return -1;
    }
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::freopen("/dev/null", "w", stderr);
        execl(vosk.c_str(), vosk.c_str(), "/RUN", program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: run_cases VOSK CASES WORK_DIR\n";
        return 2;
    }
    namespace fs = std::filesystem;
    const std::vector<Case> cases = ReadCases(argv[2]);
    int passed = 0, failed = 0;
    for (const Case& c : cases) {
        const fs::path folder = fs::path(argv[3]) / c.name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / (c.name + ".vkp"), std::ios::binary) << c.program;
        const int status = Run(argv[1], folder, c.name + ".vkp");
        const std::string output = FileText(folder / (c.name + ".OUT"));
        if (status == c.exit && output == c.expected) {
            ++passed;
            continue;
        }
        ++failed;
        std::cout << "FAILED " << c.name << ": exit status " << status << " (expected " << c.exit << ")\n"
                  << "--- got ---\n" << output << "--- expected ---\n" << c.expected;
    }
    if (cases.empty()) ++failed;
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
