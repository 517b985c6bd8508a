#include "safefile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int kind_error(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : ENOTREGULAR;
}

// The folder part of a path, for the temporary file and the folder sync; "." for a bare name.
std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/name" the part before the slash is empty, so the root has to be named explicitly.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a symbolic link leads, so the link survives the rename; the path itself otherwise. `st`
// and `exists` tell what is there.
std::string resolved_target(const std::string &path, struct stat &st, bool &exists) {
    exists = lstat(path.c_str(), &st) == 0;
    if (!exists || !S_ISLNK(st.st_mode))
        return path;
    char *real = realpath(path.c_str(), nullptr);
    if (!real) { // a dangling link: replace the link itself
        exists = false;
        return path;
    }
    std::string resolved(real);
    free(real);
    exists = stat(resolved.c_str(), &st) == 0;
    return resolved;
}

// As mkstemp, but created with `mode` so the umask narrows it like any new file.
int create_temp_file(const std::string &target, mode_t mode, std::string &temp) {
    // Short enough that the name stays within the file system's limit.
    std::string stem = name_of(target).substr(0, 200);
    std::string prefix = folder_of(target) + "/." + stem + ".";
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // seeded once: a compiler making thousands of files should not read the system's entropy
    // for each, and O_EXCL makes any clash harmless
    thread_local std::minstd_rand pick(std::random_device{}());
    for (int attempt = 0; attempt < 100; attempt++) {
        temp = prefix;
        for (int i = 0; i < 6; i++)
            temp += letters[pick() % (sizeof letters - 1)];
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes out everything the stream holds, then closes it; keeps the first failure's errno.
bool flush_sync_close(FILE *stream, bool sync) {
    // Write errors may surface only when the buffer is flushed, so the earlier ferror alone is not
    // enough.
    bool ok = !ferror(stream) && fflush(stream) == 0;
    int saved = errno;
    // EINVAL and EROFS mean that the file does not support syncing, which is not a lost write.
    if (ok && sync && fsync(fileno(stream)) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;
        saved = errno;
    }
    // The stream is closed even after a failure, and its own error counts only if nothing failed
    // before.
    if (fclose(stream) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok)
        errno = saved ? saved : EIO;
    return ok;
}

// A rename is on disc once its folder is; a failure here cannot undo it, so it is not reported.
void sync_folder(const std::string &folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

bool write_whole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

std::string file_error_text(const std::string &verb, const std::string &path, int error) {
    if (names_no_regular_file(error))
        return path + " is not a regular file";
    return "could not " + verb + " " + path + ": " + std::strerror(error);
}

int open_regular_file(const std::string &path, int flags, mode_t create_mode) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, create_mode);
    struct stat st;
    if (fd < 0) {
        // a FIFO opened for writing without a reader fails before it can be checked
        int saved = errno;
        if (saved == ENXIO && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            saved = ENOTREGULAR;
        errno = saved;
        return -1;
    }
    int error = 0;
    int status = -1;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = kind_error(st.st_mode);
    else if ((status = fcntl(fd, F_GETFL)) < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        error = errno;
    if (error == 0)
        return fd;
    close(fd);
    errno = error;
    return -1;
}

FILE *open_regular_stream(const std::string &path) {
    int fd = open_regular_file(path, O_RDONLY);
    if (fd < 0)
        return nullptr;
    FILE *in = fdopen(fd, "rb");
    if (!in) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return in;
}

namespace {

// The temporary file for an output, created with the mode the output will have; -1 with errno
// set when the output may not be replaced.
int open_temp_for(const std::string &path, file_mode_rule rule, std::string &target, std::string &temp) {
    struct stat st;
    bool exists = false;
    target = resolved_target(path, st, exists);
    if (exists && !S_ISREG(st.st_mode)) {
        errno = kind_error(st.st_mode);
        return -1;
    }
    if (exists && access(target.c_str(), W_OK) != 0) {
        errno = EACCES;
        return -1;
    }
    mode_t mode = exists && rule.keep_existing ? st.st_mode & 07777 : rule.new_file_mode & 07777;
    bool exact = (exists && rule.keep_existing) || rule.exact;
    int fd = create_temp_file(target, mode, temp);
    if (fd < 0)
        return -1;
    // the umask may have narrowed the mode; changing it only then spares an inode update a file
    struct stat made;
    if (exact && (fstat(fd, &made) != 0 || (made.st_mode & 07777) != mode) && fchmod(fd, mode) != 0) {
        int saved = errno;
        close(fd);
        unlink(temp.c_str());
        temp.clear();
        errno = saved;
        return -1;
    }
    return fd;
}

} // namespace

atomic_file::~atomic_file() {
    discard();
}

bool atomic_file::open(const std::string &path, file_mode_rule rule) {
    discard();
    int fd = open_temp_for(path, rule, target_, temp_);
    if (fd < 0)
        return false;
    if (!(stream_ = fdopen(fd, "w"))) {
        int saved = errno;
        close(fd);
        unlink(temp_.c_str());
        temp_.clear();
        errno = saved;
        return false;
    }
    return true;
}

bool atomic_file::commit(file_flush flush) {
    if (!stream_) {
        errno = EBADF;
        return false;
    }
    FILE *stream = stream_;
    stream_ = nullptr;
    bool sync = flush == file_flush::to_disk;
    bool ok = flush_sync_close(stream, sync) && rename(temp_.c_str(), target_.c_str()) == 0;
    int saved = errno;
    if (ok && sync)
        sync_folder(folder_of(target_));
    else
        unlink(temp_.c_str());
    temp_.clear();
    errno = saved;
    return ok;
}

// Keeps errno, so cleaning up after a failure, even from the destructor, does not hide its cause.
// After a finished commit there is nothing left to do.
void atomic_file::discard() {
    int saved = errno;
    if (stream_)
        fclose(stream_);
    stream_ = nullptr;
    if (!temp_.empty())
        unlink(temp_.c_str());
    temp_.clear();
    errno = saved;
}

namespace {

// Gives the unnamed file open as `fd` the name `path`. Linking a descriptor itself needs a
// privilege; without it the same is done through its name under /proc, and that is remembered.
bool link_unnamed(int fd, const std::string &path) {
    static bool by_descriptor = true;
    if (by_descriptor) {
        if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM)
            return false;
        by_descriptor = false;
    }
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A new output that is not synced: its bytes go into an unnamed file in the output's folder,
// which is then linked in under the output's name, whole. One entry in the folder is made, as a
// plain write makes, where a named temporary file and its rename make two. 0 when done, 1 when
// this way is not open here (the output exists, or the file system or /proc cannot do it) and
// nothing was changed, -1 on a failure with errno set.
int link_in_new_output(const std::string &path, std::string_view contents, file_mode_rule rule) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 || errno != ENOENT)
        return 1;
    mode_t mode = rule.new_file_mode & 07777;
    int fd = ::open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS ? -1 : 1;
    bool ok = (!rule.exact || fchmod(fd, mode) == 0) && write_whole(fd, contents);
    int result = ok ? 0 : -1;
    int saved = errno;
    if (ok) {
        if (!link_unnamed(fd, path)) {
            saved = errno;
            result = saved == EEXIST || saved == ENOENT || saved == EXDEV || saved == EPERM ? 1 : -1;
        }
    }
    close(fd);
    errno = saved;
    return result;
}

} // namespace

bool write_file_atomically(const std::string &path, std::string_view contents, file_mode_rule rule,
                           file_flush flush) {
    if (flush == file_flush::none) {
        int linked = link_in_new_output(path, contents, rule);
        if (linked <= 0)
            return linked == 0;
    }
    atomic_file file;
    if (!file.open(path, rule))
        return false;
    if (!contents.empty() && fwrite(contents.data(), 1, contents.size(), file.stream()) != contents.size()) {
        int saved = errno;
        file.discard();
        errno = saved;
        return false;
    }
    return file.commit(flush);
}

capped_line_reader::capped_line_reader(FILE *in, size_t max_length, bool drop_cr_before_lf)
    : stream_(in), max_length_(max_length), drop_cr_(drop_cr_before_lf) {}

capped_line_reader::capped_line_reader(int fd, size_t max_length, bool drop_cr_before_lf)
    : fd_(fd), max_length_(max_length), drop_cr_(drop_cr_before_lf) {}

// Returns a byte as 0 to 255, EOF at the end, or -2 for a read error. Bytes in pending_ are handed
// out before new input.
int capped_line_reader::next_byte() {
    if (!pending_.empty()) {
        unsigned char c = static_cast<unsigned char>(pending_.front());
        pending_.erase(0, 1);
        return c;
    }
    if (stream_) {
        int c = getc(stream_);
        return c == EOF && ferror(stream_) ? -2 : c;
    }
    if (used_ == buffered_) {
        ssize_t n;
        do
            n = read(fd_, buffer_, sizeof buffer_);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return -2;
        if (n == 0)
            return EOF;
        buffered_ = size_t(n);
        used_ = 0;
    }
    // The unsigned cast keeps byte 0xFF from turning into -1, which would look like EOF.
    return static_cast<unsigned char>(buffer_[used_++]);
}

// Gives the next line without its line feed. A last line without one is still returned, with
// unterminated_ set; end is reported only if no byte was read.
line_status capped_line_reader::next(std::string &line) {
    line.clear();
    unterminated_ = false;
    bool started = false;
    for (;;) {
        int c = next_byte();
        if (c == -2)
            return line_status::error;
        if (c == EOF) {
            if (!started)
                return line_status::end;
            unterminated_ = true;
            return line.size() > max_length_ ? line_status::too_long : line_status::line;
        }
        if (!started) {
            started = true;
            line_number_++;
        }
        if (c == '\n') {
            if (drop_cr_ && !line.empty() && line.back() == '\r')
                line.pop_back();
            return line.size() > max_length_ ? line_status::too_long : line_status::line;
        }
        line.push_back(char(c));
        // One byte past the cap may still be the carriage return of a CR-LF line end.
        bool may_be_cr = drop_cr_ && c == '\r' && line.size() == max_length_ + 1;
        if (line.size() > max_length_ && !may_be_cr)
            return line_status::too_long;
    }
}
