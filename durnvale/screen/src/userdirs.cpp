// The per-user folders: configuration, saves, logs, dumps and tile sets, each under one base
// folder (-U, else the XDG folders, else the home folder).
#include "dvcurses/userdirs.h"

#include "dvcurses/windows.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// A relative value is treated as unset; otherwise the folders would move with the current
// directory.
std::string absolute_env(const char *name) {
    const char *value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

std::string with_slash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// HOME goes first, then the password database. The result is empty if neither gives an absolute
// path.
std::string home_folder() {
    std::string home = absolute_env("HOME");
    if (!home.empty())
        return home;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "";
}

// Makes each missing folder on the way, open to the user alone: "/a/b" tries "/a", then "/a/b".
// The empty piece before the first slash is skipped.
bool make_folders(const std::string &path) {
    if (path.empty())
        return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        pos = next + 1;
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // mkdir also reports EEXIST for a plain file, so the end of the path must still prove to be a
    // folder that can be written and entered.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

// An override is taken as it stands, for configuration and data alike. Otherwise a home of
// "/home/u" gives "/home/u/.config/velmoor" or "/home/u/.local/share/velmoor".
std::string user_base_folder(bool config) {
    if (override_userdir)
        return override_userdir;
    std::string base = absolute_env(config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (base.empty()) {
        std::string home = home_folder();
        if (home.empty())
            return "";
        base = home + (config ? "/.config" : "/.local/share");
    }
    return base + "/velmoor";
}

// Creates the folder when it is missing. `path` is written only on success and then ends in a
// slash, so callers append a file name directly.
dv_bool get_gamedir(game_dirs dirtype, std::string &path) {
    static const char *const subfolders[] = {"", "save", "log", "dumps", "tilesets"};
    if (dirtype < CONFIG_DIR || dirtype > TILESET_DIR)
        return false;
    std::string base = user_base_folder(dirtype == CONFIG_DIR);
    if (base.empty())
        return false;
    // `dirtype` indexes the table, so its order must follow the game_dirs values. Configuration
    // has an empty subfolder and lies in the base itself.
    std::string folder = with_slash(base) + subfolders[dirtype];
    if (!make_folders(folder))
        return false;
    path = with_slash(folder);
    return true;
}

namespace {

bool is_name_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

constexpr std::size_t FILE_NAME_MAX = 255;

} // namespace

// The percent sign is escaped as well, so two accounts cannot end up with one file name: "a.b"
// becomes "a%2Eb" and "a%2Eb" becomes "a%252Eb". No slash or dot survives to change the path.
std::string encode_account_name(std::string_view account) {
    std::string name;
    char escaped[4];
    for (char c : account) {
        auto byte = static_cast<unsigned char>(c);
        if (is_name_byte(byte)) {
            name += c;
        } else {
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            name += escaped;
        }
    }
    return name;
}

bool config_file_path(std::string_view ordinary, std::string_view account_suffix, std::string &path) {
    std::string name(ordinary);
    if (command_line.connection_only) {
        std::string_view account(ui_flags.username, strnlen(ui_flags.username, sizeof ui_flags.username));
        if (account.empty())
            return false;
        name = encode_account_name(account) + std::string(account_suffix);
        // Measured after escaping and with the suffix, since one byte of an account can grow to
        // three.
        if (name.size() > FILE_NAME_MAX)
            return false;
    }
    std::string folder;
    if (!get_gamedir(CONFIG_DIR, folder))
        return false;
    path = folder + name;
    return true;
}
