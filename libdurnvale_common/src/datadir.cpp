#include "datadir.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

std::string velmoor_data_dir() {
    if (const char *env = std::getenv("VELMOOR_DATA_DIR"); env && *env)
        return env;
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    std::string path(exe, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash) + "/../share/velmoor";
}
