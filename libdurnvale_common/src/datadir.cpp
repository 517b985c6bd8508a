/*
 * Works out where the read-only and per-user data folders are and creates private folders. Both
 * lookups try the environment first and then fall back, answering an empty string when nothing
 * fits; neither checks that the folder exists.
 */
#include "datadir.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

std::string velmoor_data_dir() {
    if (const char *env = std::getenv("VELMOOR_DATA_DIR"); env && *env)
        return env;
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminating zero, so the length comes from its result. A program at
    // /usr/bin/x gives /usr/bin/../share/velmoor.
    std::string path(exe, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash) + "/../share/velmoor";
}

namespace {

// A relative value counts as unset, because its meaning would change with the working directory.
std::string absolute_path_from(const char *variable) {
    const char *value = std::getenv(variable);
    return value && value[0] == '/' ? value : "";
}

} // namespace

std::string velmoor_user_data_dir() {
    std::string base = absolute_path_from("XDG_DATA_HOME");
    if (base.empty()) {
        std::string home = absolute_path_from("HOME");
        if (home.empty())
            if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
                home = pw->pw_dir;
        if (home.empty())
            return {};
        base = home + "/.local/share";
    }
    return base + "/velmoor";
}

bool make_private_folders(const std::string &path) {
    // Creates each level in turn, parents first: /a/b/c gives /a, /a/b and /a/b/c. Existing
    // folders keep their mode.
    for (size_t end = path.find('/', 1); !path.empty(); end = path.find('/', end + 1)) {
        std::string part = path.substr(0, end);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    struct stat st;
    // mkdir also reports EEXIST for a plain file, so the final path must still prove to be a
    // writable folder.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}
