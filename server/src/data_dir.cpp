/*
 * Creates a data folder and checks one before use. init_data_dir makes the private folders, the
 * SQLite database, the TLS key and certificate and finally the settings file, stopping at the
 * first failure. check_data_dir takes that settings file as the sign of a data folder. Both return
 * an error text, empty on success.
 */
#include "server/data_dir.h"

#include "server/config.h"
#include "server/storage.h"
#include "server/tls_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {

namespace fs = std::filesystem;

namespace {

// An existing folder counts as success, so the call can be repeated; its mode is left as it was.
bool make_private_dir(const fs::path &dir) {
    return mkdir(dir.c_str(), 0700) == 0 || (errno == EEXIST && fs::is_directory(dir));
}

std::string write_new_file(const fs::path &file, const std::string &text, mode_t mode) {
    // O_EXCL makes this fail when the file exists, so settings are never overwritten. The mode
    // applies from creation, leaving no moment with wider access.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return file.string() + ": cannot be created";
    // A short write counts as a failure too.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first so that it runs even after a failed write; the other way round, && would
    // skip it and leak the descriptor.
    ok = close(fd) == 0 && ok;
    return ok ? std::string() : file.string() + ": cannot be written";
}

std::string host_name() {
    char buf[256] = "";
    // One byte is held back because a cut-off name may come without a closing zero; the buffer
    // starts zeroed, so the last byte ends it.
    if (gethostname(buf, sizeof buf - 1) != 0 || !buf[0])
        return "localhost";
    return buf;
}

} // namespace

std::string init_data_dir(const fs::path &dir) {
    std::error_code ec;
    // A missing folder and an empty one both pass; a plain file or a folder with anything in it
    // does not.
    if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec)))
        return dir.string() + ": already exists and is not an empty folder";
    // An empty folder that was already there may be open to others, so the mode is set explicitly.
    if (!make_private_dir(dir) || chmod(dir.c_str(), 0700) != 0)
        return dir.string() + ": cannot be created";
    DataDir d{dir};
    for (const fs::path &sub : {d.games(), d.engine(), d.tls()})
        if (!make_private_dir(sub))
            return sub.string() + ": cannot be created";
    std::string error;
    // Opening creates the file and its schema; the returned storage is dropped at once, which
    // closes it again.
    if (!open_sqlite(d.database(), error))
        return error;
    // The files go where the default settings point, so the commented-out TLS lines already match
    // them.
    Config defaults;
    if (std::string e =
            write_self_signed(d.root / defaults.tls_key, d.root / defaults.tls_certificate, host_name());
        !e.empty())
        return e;
    return write_new_file(d.config(), default_config_text(), 0600);
}

std::string check_data_dir(const fs::path &dir) {
    DataDir d{dir};
    // With an error code these tests don't throw: a path that can't be examined reads as missing.
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return dir.string() + ": no such folder (make one with --init)";
    if (!fs::exists(d.config(), ec))
        return dir.string() + ": not a data folder (no server.conf; make one with --init)";
    // Missing games and engine folders are made anew rather than reported, so this check can write
    // to the disk.
    for (const fs::path &sub : {d.games(), d.engine()})
        if (!make_private_dir(sub))
            return sub.string() + ": cannot be created";
    return {};
}

} // namespace server
