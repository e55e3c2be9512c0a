// The output of a batch run reaches its file before each instruction runs: a program that
// waits (here, on a SOURCE of its standard input, held open) already shows what it wrote
// and the instruction it waits in. Usage: output_flush VOSK WORK_DIR
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: output_flush VOSK WORK_DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path folder(argv[2]);
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "waits.vkp") << "display 'before'\nsource /dev/stdin\ndisplay 'after'\n";
    int input[2];
    if (pipe(input) != 0) return 2;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], 0);
        close(input[1]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        execl(argv[1], argv[1], "/RUN", "waits.vkp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    // While the run waits, its output must show the wait's instruction; give it a minute.
    const std::string expected = "display 'before'\nbefore\nsource /dev/stdin\n";
    std::string seen;
    for (int i = 0; i < 1200 && seen != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(folder / "waits.OUT");
        std::stringstream s;
        s << in.rdbuf();
        seen = s.str();
    }
    close(input[1]);  // the end of the sourced text: the run goes on and ends
    int status = 0;
    waitpid(pid, &status, 0);
    const bool ok = seen == expected && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) std::printf("while waiting the output held:\n%s\n", seen.c_str());
    std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    return ok ? 0 : 1;
}
