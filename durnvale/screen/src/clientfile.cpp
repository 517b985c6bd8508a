// Opening and replacing the client's own files (see the header).
#include "dvcurses/clientfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

#include "dvcurses/windows.h"
#include "safefile.h"

namespace {

std::set<std::string> unreadable_files;

// Through the display's raw print once it is hooked in (the error stream and a box), else to the
// error stream alone.
void report(const std::string &text) {
    if (ui_hooks.raw_print) {
        ui_hooks.raw_print(text.c_str());
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace

int try_open_regular_file(const std::string &path, int *problem) {
    int fd = open_regular_file(path, O_RDONLY | O_NOCTTY);
    *problem = fd < 0 ? errno : 0;
    return fd;
}

bool file_is_missing(int problem) {
    return problem == ENOENT || problem == ENOTDIR;
}

std::string open_problem_text(const std::string &path, int problem) {
    return file_error_text("open", path, problem);
}

int open_client_file(const std::string &path, bool *missing) {
    int problem = 0;
    int fd = try_open_regular_file(path, &problem);
    if (missing)
        *missing = fd < 0 && file_is_missing(problem);
    if (fd >= 0 || file_is_missing(problem))
        return fd;
    if (!names_no_regular_file(problem))
        note_unreadable_file(path); // it is there, and the user's
    report(open_problem_text(path, problem));
    return -1;
}

bool may_write_client_file(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return true; // missing (or a dangling link): the writer makes it
    report(file_error_text("write", path, S_ISDIR(st.st_mode) ? EISDIR : ENOTREGULAR));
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
        report(file_error_text("keep aside", path, errno));
        return false;
    }
    unreadable_files.erase(noted);
    report(path + " could not be read; it is kept as " + aside + ".");
    return true;
}

void forget_unreadable_files() {
    unreadable_files.clear();
}
