// Runs a table of small programs through "vosk /RUN": a .cases file holds cases of the form
//
//   === name
//   program lines
//   --- exit N
//   expected output lines
//
// (lines before the first "===" are comments). Each case runs in a folder of its own under
// the work folder; its output must equal the expected lines and its exit status N. With
// VOSK_UPDATE_GOLDEN set, the expected lines of a case whose output differs are replaced by
// the output in the CASES file (its exit status is still checked), and the file is named.
// Usage: run_cases VOSK CASES WORK_DIR
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    // The lines of the file that hold the expected output: [expectedFrom, expectedTo), both
    // 0 while the case has no "--- exit" line.
    std::size_t expectedFrom = 0, expectedTo = 0;
};

struct CaseFile {
    std::vector<std::string> lines;  // the file's lines, without their line ends
    std::vector<Case> cases;
};

CaseFile ReadCases(const std::string& path) {
    std::ifstream in(path);
    CaseFile file;
    std::vector<Case>& cases = file.cases;
    std::string line;
    bool inExpected = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        file.lines.push_back(line);
        const std::size_t at = file.lines.size() - 1;
        if (line.rfind("=== ", 0) == 0) {
            cases.push_back({line.substr(4), "", "", 0});
            inExpected = false;
        } else if (cases.empty()) {
            continue;
        } else if (line.rfind("--- exit ", 0) == 0) {
            cases.back().exit = std::stoi(line.substr(9));
            cases.back().expectedFrom = cases.back().expectedTo = at + 1;
            inExpected = true;
        } else if (inExpected) {
            cases.back().expected += line + "\n";
            cases.back().expectedTo = at + 1;
        } else {
            cases.back().program += line + "\n";
        }
    }
    return file;
}

// Writes the file again with the expected lines of the cases in outputs (by index) replaced.
bool RewriteCases(const std::string& path, const CaseFile& file, const std::vector<std::pair<std::size_t, std::string>>& outputs) {
    std::string text;
    std::size_t line = 0;
    for (const auto& [index, output] : outputs) {
        const Case& c = file.cases[index];
        for (; line < c.expectedFrom; ++line) text += file.lines[line] + "\n";
        text += output;
        if (!output.empty() && output.back() != '\n') text += "\n";
        line = c.expectedTo;
    }
    for (; line < file.lines.size(); ++line) text += file.lines[line] + "\n";
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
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
    const CaseFile file = ReadCases(argv[2]);
    const std::vector<Case>& cases = file.cases;
    const char* update = std::getenv("VOSK_UPDATE_GOLDEN");
    const bool updating = update && *update;
    std::vector<std::pair<std::size_t, std::string>> rewritten;
    int passed = 0, failed = 0;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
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
        if (updating && status == c.exit && c.expectedFrom > 0) {
            rewritten.emplace_back(index, output);
            std::cout << "rewrote the expected output of " << c.name << "\n";
            ++passed;
            continue;
        }
        ++failed;
        std::cout << "FAILED " << c.name << ": exit status " << status << " (expected " << c.exit << ")\n"
                  << "--- got ---\n" << output << "--- expected ---\n" << c.expected;
    }
    if (cases.empty()) ++failed;
    if (!rewritten.empty()) {
        if (RewriteCases(argv[2], file, rewritten)) {
            std::cout << "rewrote " << argv[2] << "\n";
        } else {
            std::cout << "cannot rewrite " << argv[2] << "\n";
            ++failed;
        }
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
