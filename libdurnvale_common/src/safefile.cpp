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
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a symbolic link leads, so the link survives the rename; the path itself otherwise.
std::string resolved_target(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char *real = realpath(path.c_str(), nullptr);
    if (!real)
        return path; // a dangling link: replace the link itself
    std::string resolved(real);
    free(real);
    return resolved;
}

// As mkstemp, but created with `mode` so the umask narrows it like any new file.
int create_temp_file(const std::string &target, mode_t mode, std::string &temp) {
    // Short enough that the name stays within the file system's limit.
    std::string stem = name_of(target).substr(0, 200);
    std::string prefix = folder_of(target) + "/." + stem + ".";
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::minstd_rand pick(seed());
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
    bool ok = !ferror(stream) && fflush(stream) == 0;
    int saved = errno;
    if (ok && sync && fsync(fileno(stream)) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;
        saved = errno;
    }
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

atomic_file::~atomic_file() {
    discard();
}

bool atomic_file::open(const std::string &path, file_mode_rule rule) {
    discard();
    target_ = resolved_target(path);
    struct stat st;
    bool exists = stat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = kind_error(st.st_mode);
        return false;
    }
    if (exists && access(target_.c_str(), W_OK) != 0) {
        errno = EACCES;
        return false;
    }
    mode_t mode = exists && rule.keep_existing ? st.st_mode & 07777 : rule.new_file_mode & 07777;
    bool exact = (exists && rule.keep_existing) || rule.exact;
    int fd = create_temp_file(target_, mode, temp_);
    if (fd < 0)
        return false;
    if ((exact && fchmod(fd, mode) != 0) || !(stream_ = fdopen(fd, "w"))) {
        int saved = errno;
        close(fd);
        unlink(temp_.c_str());
        temp_.clear();
        errno = saved;
        return false;
    }
    return true;
}

bool atomic_file::commit() {
    if (!stream_) {
        errno = EBADF;
        return false;
    }
    FILE *stream = stream_;
    stream_ = nullptr;
    bool ok = flush_sync_close(stream, true) && rename(temp_.c_str(), target_.c_str()) == 0;
    int saved = errno;
    if (ok)
        sync_folder(folder_of(target_));
    else
        unlink(temp_.c_str());
    temp_.clear();
    errno = saved;
    return ok;
}

bool atomic_file::close_unrenamed(std::string &temp, std::string &target) {
    if (!stream_) {
        errno = EBADF;
        return false;
    }
    FILE *stream = stream_;
    stream_ = nullptr;
    bool ok = flush_sync_close(stream, false);
    int saved = errno;
    if (ok) {
        temp = temp_;
        target = target_;
    } else {
        unlink(temp_.c_str());
    }
    temp_.clear();
    errno = saved;
    return ok;
}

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

bool write_file_atomically(const std::string &path, std::string_view contents, file_mode_rule rule) {
    atomic_file file;
    if (!file.open(path, rule))
        return false;
    if (!contents.empty() && fwrite(contents.data(), 1, contents.size(), file.stream()) != contents.size()) {
        int saved = errno;
        file.discard();
        errno = saved;
        return false;
    }
    return file.commit();
}

atomic_batch::~atomic_batch() {
    int saved = errno;
    for (const pending &p : pending_)
        unlink(p.temp.c_str());
    errno = saved;
}

bool atomic_batch::add(atomic_file &file) {
    pending p;
    if (!file.close_unrenamed(p.temp, p.target))
        return false;
    pending_.push_back(std::move(p));
    return true;
}

bool atomic_batch::add(const std::string &path, std::string_view contents, file_mode_rule rule) {
    atomic_file file;
    if (!file.open(path, rule))
        return false;
    if (!contents.empty() && fwrite(contents.data(), 1, contents.size(), file.stream()) != contents.size()) {
        int saved = errno;
        file.discard();
        errno = saved;
        return false;
    }
    return add(file);
}

// Once per file system the outputs live on (mostly one), so the contents are on disc before any
// name points at them and a power cut leaves each output old or new.
bool atomic_batch::sync_file_systems(int &error) const {
    std::vector<dev_t> synced;
    std::string last_folder;
    for (const pending &p : pending_) {
        std::string folder = folder_of(p.target);
        if (folder == last_folder)
            continue;
        last_folder = folder;
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue; // the rename into it fails, and tells
        struct stat st;
        bool ok = fstat(fd, &st) == 0;
        bool seen = ok && std::find(synced.begin(), synced.end(), st.st_dev) != synced.end();
        if (ok && !seen) {
            ok = syncfs(fd) == 0;
            synced.push_back(st.st_dev);
        }
        error = ok ? 0 : errno;
        close(fd);
        if (!ok)
            return false;
    }
    return true;
}

bool atomic_batch::finish() {
    failed_.clear();
    if (pending_.empty())
        return true;
    int saved = 0;
    bool synced = sync_file_systems(saved);
    if (!synced)
        failed_ = pending_.front().target;
    for (const pending &p : pending_) {
        if (synced && rename(p.temp.c_str(), p.target.c_str()) == 0)
            continue;
        if (saved == 0) {
            saved = errno;
            failed_ = p.target;
        }
        unlink(p.temp.c_str());
    }
    pending_.clear();
    errno = saved;
    return saved == 0;
}

capped_line_reader::capped_line_reader(FILE *in, size_t max_length, bool drop_cr_before_lf)
    : stream_(in), max_length_(max_length), drop_cr_(drop_cr_before_lf) {}

capped_line_reader::capped_line_reader(int fd, size_t max_length, bool drop_cr_before_lf)
    : fd_(fd), max_length_(max_length), drop_cr_(drop_cr_before_lf) {}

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
    return static_cast<unsigned char>(buffer_[used_++]);
}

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
