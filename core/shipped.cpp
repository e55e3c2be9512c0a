/*
 * Finds data files by trying a short list of folders in order and taking the first that holds a
 * regular file of the name. Each folder string ends in a slash, so folder plus name is a path.
 */
#include "core/shipped.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::string ModuleDirectory() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "./";
    // readlink writes no terminating zero, so the length has to come from n.
    std::string path(buffer, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string FindShippedFile(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return IsFile(name) ? name : std::string();
    std::string candidates[4];
    int n = 0;
    // An empty variable is skipped: its folder would be the empty string, and the bare name would
    // then be tried in the current directory.
    if (const char* env = std::getenv("VOSK_DATA_DIR"); env && *env) candidates[n++] = WithSlash(env);
    const std::string module = ModuleDirectory();
    candidates[n++] = module;
    candidates[n++] = module + "../share/vosk/";
#ifdef VOSK_SOURCE_DIR
    candidates[n++] = std::string(VOSK_SOURCE_DIR) + "/data/";
#endif
    for (int i = 0; i < n; ++i)
        if (IsFile(candidates[i] + name)) return candidates[i] + name;
    return {};
}
