// Command-line entry of the program.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "/VERSION") == 0) {
            std::printf("Vosk %s\n", VOSK_VERSION);
            return 0;
        }
    }
    std::fprintf(stderr, "usage: vosk /RUN program.vkp\n");
    return 2;
}
