// Opening and replacing the client's own files (see the header).
#include "dvcurses/clientfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "dvcurses/display.h"

namespace {

std::set<std::string> unreadable_files;

void report(const std::string &text) {
    curses_raw_print(text.c_str());
}

void report_errno(const char *what, const std::string &path, int error) {
    report(std::string("could not ") + what + " " + path + ": " + std::strerror(error));
}

} // namespace

std::string not_regular_file_text(const std::string &path) {
    return path + " is not a regular file";
}

int open_client_file(const std::string &path, bool *missing) {
    if (missing)
        *missing = false;
    // Non-blocking, so that a pipe without a writer cannot hold the open; the check comes next.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            if (missing)
                *missing = true;
            return -1;
        }
        struct stat st;
        bool regular = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (regular)
            note_unreadable_file(path);
        if (!regular && error == ENXIO) // a socket, or a device that is not there
            report(not_regular_file_text(path));
        else
            report_errno("open", path, error);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        report(not_regular_file_text(path));
        return -1;
    }
    // Reads of a regular file never wait; clearing the flag keeps the descriptor ordinary.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool may_write_client_file(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return true; // missing (or a dangling link): the writer makes it
    report(not_regular_file_text(path));
    return false;
}

void note_unreadable_file(const std::string &path) {
    unreadable_files.insert(path);
}

bool keep_unreadable_file_aside(const std::string &path) {
    auto noted = unreadable_files.find(path);
    if (noted == unreadable_files.end())
        return true;
    std::string aside = path + ".bad";
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        if (errno == ENOENT) { // gone meanwhile: nothing left to keep
            unreadable_files.erase(noted);
            return true;
        }
        report_errno("keep aside", path, errno);
        return false;
    }
    unreadable_files.erase(noted);
    report(path + " could not be read; it is kept as " + aside + ".");
    return true;
}

void forget_unreadable_files() {
    unreadable_files.clear();
}
