// Files that are never half-written and lines that cannot grow without end.
//
// atomic_file: the new contents go into a temporary file beside the output and replace the
// output in one rename only when all of it is written (and on disc, unless the caller says it
// need not be), so a failed run leaves an existing output exactly as it was and no empty or
// partial file behind.
//
// capped_line_reader: one line at a time with a ceiling on its length, so endless input
// (a device, a file without line ends) ends in a clear error instead of filling memory.
//
// Only regular files are read or written: a FIFO would wait for ever for a writer or reader, a
// device never ends, and a folder is no file. A folder is refused with EISDIR, as the system's
// own calls do, anything else with ENOTREGULAR.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The errno the helpers leave for a FIFO, a device or a socket.
inline constexpr int ENOTREGULAR = EMEDIUMTYPE;
inline bool names_no_regular_file(int error) {
    return error == ENOTREGULAR || error == EISDIR;
}

// "PATH is not a regular file" for ENOTREGULAR and EISDIR, otherwise "could not VERB PATH:
// reason".
std::string file_error_text(const std::string &verb, const std::string &path, int error);

// open(2) for a file that exists, or that O_CREAT makes, and must be a regular file: it never
// waits on a FIFO (the descriptor is opened without blocking, then made blocking again once
// checked). -1 with errno set on failure: EISDIR for a folder, ENOTREGULAR for anything else
// that is not a regular file.
int open_regular_file(const std::string &path, int flags, mode_t create_mode = 0666);
// The same as a stdio stream opened for reading in binary; null with errno set on failure.
FILE *open_regular_stream(const std::string &path);

// write(2) until all of `bytes` is out, again after an interruption; false with errno set, ENOSPC
// when the system takes nothing more.
bool write_whole(int fd, std::string_view bytes);

// The mode the written file ends up with.
struct file_mode_rule {
    mode_t new_file_mode = 0666; // for an output that does not exist yet
    bool exact = false;          // new_file_mode as given; otherwise narrowed by the umask
    bool keep_existing = true;   // an output that exists keeps its mode
};

// Like fopen(path, "w"): new files 0666 less the umask, an existing file keeps its mode.
constexpr file_mode_rule plain_file_mode{};
// Exactly this mode for a new file; an existing file keeps its own.
constexpr file_mode_rule new_file_exactly(mode_t mode) {
    return {mode, true, true};
}
// Exactly this mode, whatever the file had before (private files).
constexpr file_mode_rule always_exactly(mode_t mode) {
    return {mode, true, false};
}

// Whether a replaced output is on disc before it replaces the old one. Settings and saves are
// (to_disk); a compiler's outputs need not be (none): they are whole after any stop of the
// program all the same, and what a power cut takes the next build makes again. Syncing each of
// thousands of outputs made a compiler wait on the disk more than it worked.
enum class file_flush { to_disk, none };

// Writing one output through a temporary file named ".<name>.XXXXXX" in the output's folder.
// An output that exists but is not a regular file is refused (EISDIR for a folder, ENOTREGULAR
// for a device or a FIFO): a rename would replace the node, and writing into it could hang.
// A symbolic link is followed: the file it points to is replaced and the link stays.
//
// Failures answer false with errno set; the temporary file is gone by then. Dropping the object
// without commit() discards everything written.
class atomic_file {
  public:
    atomic_file() = default;
    ~atomic_file();
    atomic_file(const atomic_file &) = delete;
    atomic_file &operator=(const atomic_file &) = delete;

    // Refuses (EACCES) an existing output that is not writable, as opening it would.
    bool open(const std::string &path, file_mode_rule rule = plain_file_mode);
    // The stream to write into; null before open() and after commit() or discard().
    FILE *stream() const { return stream_; }
    // Checks every write, flushes, syncs when asked, and renames over the output.
    bool commit(file_flush flush = file_flush::to_disk);
    void discard();

  private:
    FILE *stream_ = nullptr;
    std::string target_, temp_;
};

// The whole contents in one call; false with errno set, and the output untouched, on failure.
// Unsynced, a new output is written as an unnamed file that is linked in whole, which costs no
// more than writing it in place.
bool write_file_atomically(const std::string &path, std::string_view contents,
                           file_mode_rule rule = plain_file_mode, file_flush flush = file_flush::to_disk);

enum class line_status {
    line,     // a line was read (possibly the last one, without a line end)
    end,      // no more input
    too_long, // the line is longer than the cap; the input is left inside it
    error,    // reading failed; errno tells why
};

// Reads lines from a stdio stream or a file descriptor (which it does not close). The line is
// given without its line feed, and without a carriage return just before it when asked, so
// files written with CR-LF line ends read the same. A line counts its bytes, not its characters.
class capped_line_reader {
  public:
    capped_line_reader(FILE *in, size_t max_length, bool drop_cr_before_lf = true);
    capped_line_reader(int fd, size_t max_length, bool drop_cr_before_lf = true);
    capped_line_reader(const capped_line_reader &) = delete;
    capped_line_reader &operator=(const capped_line_reader &) = delete;

    // Bytes already taken from the input (a file-type check, say) are read again first.
    void put_back(std::string_view bytes) { pending_.insert(0, bytes); }
    line_status next(std::string &line);
    // Lines read so far: after next() answers line or too_long, the number of that line.
    long line_number() const { return line_number_; }
    // True when the line just read ended the input without a line feed.
    bool last_line_unterminated() const { return unterminated_; }
    size_t max_length() const { return max_length_; }

  private:
    int next_byte(); // a byte, EOF at the end, or -2 on a read error
    FILE *stream_ = nullptr;
    int fd_ = -1;
    size_t max_length_;
    bool drop_cr_;
    long line_number_ = 0;
    bool unterminated_ = false;
    std::string pending_;
    char buffer_[65536];
    size_t buffered_ = 0, used_ = 0;
};
