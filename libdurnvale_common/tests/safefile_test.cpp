#include "safefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "testsupport/process.h"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Directory iteration has no defined order, so the names are sorted to make them comparable with a
// fixed list.
std::vector<std::string> folder_entries(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits.
mode_t mode_of(const fs::path &path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// The umask belongs to the whole process. Setting it returns the former mask, which the destructor
// puts back, even when a failed ASSERT leaves the test early.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
    ~ScopedUmask() { umask(old_); }

  private:
    mode_t old_;
};

} // namespace

TEST(AtomicFile, OutputAppearsOnlyAtCommitFromATempFileBesideIt) {
    TempDir dir;
    write_file(dir / "out.bin", "old");
    atomic_file file;
    ASSERT_TRUE(file.open((dir / "out.bin").string()));
    fputs("new contents", file.stream());
    // Taken between open and commit, when both files exist. The temp file sorts first because a
    // dot comes before the letter o.
    std::vector<std::string> during = folder_entries(dir.path());
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].rfind(".out.bin.", 0), 0u) << during[0];
    EXPECT_EQ(during[0].size(), std::string(".out.bin.XXXXXX").size());
    EXPECT_EQ(read_file(dir / "out.bin"), "old");
    ASSERT_TRUE(file.commit());
    // After a commit the stream is gone, so nothing more can be written through the object.
    EXPECT_EQ(file.stream(), nullptr);
    EXPECT_EQ(read_file(dir / "out.bin"), "new contents");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"out.bin"});
}

TEST(AtomicFile, FailuresLeaveTheOutputAsItWasAndNoTempFile) {
    TempDir dir;
    fs::path out = dir / "good.dv4ct";
    write_file(out, "good");
    {
        // Leaving the scope without a commit must discard the temp file and keep the old output.
        atomic_file dropped;
        ASSERT_TRUE(dropped.open(out.string()));
        fputs("half", dropped.stream());
    }
    EXPECT_EQ(read_file(out), "good");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"good.dv4ct"});

    atomic_file failing;
    ASSERT_TRUE(failing.open(out.string()));
    fputs("lost in the buffer", failing.stream());
    // The text still sits in the stdio buffer, so closing the descriptor underneath makes the
    // later flush fail. The errno of that failure has to survive the removal of the temp file.
    close(fileno(failing.stream())); // the flush at commit now fails
    EXPECT_FALSE(failing.commit());
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(read_file(out), "good");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"good.dv4ct"});

    atomic_file nowhere;
    EXPECT_FALSE(nowhere.open((dir / "missing" / "x").string()));
    EXPECT_EQ(errno, ENOENT);
    // A folder cannot be replaced by a file. The write must fail and still leave no temp file
    // beside it.
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(write_file_atomically((dir / "folder").string(), "x"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"folder", "good.dv4ct"}));
}

TEST(AtomicFile, ModeRules) {
    // With this mask a plain new file gets 0666 without 027, which is 0640, whereas an exact mode
    // of 0660 stays 0660.
    ScopedUmask mask(027);
    struct mode_case {
        const char *what;
        file_mode_rule rule;
        mode_t existing; // 0: no file before
        mode_t expected;
    } cases[] = {
        {"plain new file follows the umask", plain_file_mode, 0, 0640},
        {"exact new file ignores the umask", new_file_exactly(0660), 0, 0660},
        {"existing file keeps its mode", new_file_exactly(0660), 0604, 0604},
        {"plain write keeps the mode too", plain_file_mode, 0755, 0755},
        {"private file is always exact", always_exactly(0600), 0644, 0600},
    };
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::path out = dir / "file";
        if (c.existing) {
            write_file(out, "before");
            // Set explicitly, because the mode given at creation would be reduced by the umask.
            chmod(out.c_str(), c.existing);
        }
        ASSERT_TRUE(write_file_atomically(out.string(), "after", c.rule));
        EXPECT_EQ(read_file(out), "after");
        EXPECT_EQ(mode_of(out), c.expected);
    }
}

TEST(AtomicFile, LinksAreFollowed) {
    TempDir dir;
    write_file(dir / "real", "old");
    fs::create_symlink("real", dir / "link");
    ASSERT_TRUE(write_file_atomically((dir / "link").string(), "through the link"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(read_file(dir / "real"), "through the link");
}

namespace {

// The errno a helper leaves (0 for success), from a child that gives up after five seconds, as
// an ordinary user when the tests run as root (who may open a file of mode 000). -1: it hung.
int errno_within_time_limit(const std::function<bool()> &attempt) {
    pid_t child = fork();
    if (child == 0) {
        alarm(5);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(255);
        _exit(attempt() ? 0 : errno & 0xff);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Nothing but a regular file is read or written: a FIFO would wait for ever, a device never
// ends, and each is left as it was.
TEST(SafeFile, EveryKindOfFileIsReadAndWrittenOnlyWhenRegular) {
    TempDir dir;
    chmod(dir.path().c_str(), 0777);
    auto regular = [](const fs::path &p) {
        write_file(p, "old");
        chmod(p.c_str(), 0666);
    };
    auto fifo = [](const fs::path &p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); };
    auto to_zero = [](const fs::path &p) { fs::create_symlink("/dev/zero", p); };
    auto folder = [](const fs::path &p) { fs::create_directory(p); };
    auto unreadable = [](const fs::path &p) {
        write_file(p, "old");
        chmod(p.c_str(), 0);
    };
    struct Case {
        const char *kind;
        std::function<void(const fs::path &)> make;
        int expected;
    } cases[] = {
        {"regular", regular, 0},
        {"fifo", fifo, ENOTREGULAR},
        {"link to /dev/zero", to_zero, ENOTREGULAR},
        {"folder", folder, EISDIR},
        {"mode 000", unreadable, EACCES},
    };
    struct Helper {
        const char *name;
        std::function<bool(const std::string &)> use;
    } helpers[] = {
        {"descriptor", [](const std::string &p) { return open_regular_file(p, O_RDONLY) >= 0; }},
        {"stream", [](const std::string &p) { return open_regular_stream(p) != nullptr; }},
        {"whole write", [](const std::string &p) { return write_file_atomically(p, "new"); }},
        {"unsynced write",
         [](const std::string &p) {
             return write_file_atomically(p, "new", plain_file_mode, file_flush::none);
         }},
    };
    int made = 0;
    for (const Case &c : cases)
        for (const Helper &h : helpers) {
            SCOPED_TRACE(std::string(c.kind) + ", " + h.name);
            fs::path path = dir / ("file" + std::to_string(made++));
            c.make(path);
            fs::file_type before = fs::symlink_status(path).type();
            EXPECT_EQ(errno_within_time_limit([&] { return h.use(path.string()); }), c.expected);
            EXPECT_EQ(fs::symlink_status(path).type(), before);
        }
    // a device named itself is never replaced by a regular file either
    EXPECT_EQ(errno_within_time_limit([] { return write_file_atomically("/dev/null", "gone"); }),
              ENOTREGULAR);
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(file_error_text("read", "x.conf", ENOTREGULAR), "x.conf is not a regular file");
    EXPECT_EQ(file_error_text("read", "x.conf", EISDIR), "x.conf is not a regular file");
    EXPECT_EQ(file_error_text("read", "x.conf", EACCES), "could not read x.conf: Permission denied");
}

// Although the folder would allow the rename, a file the user may not write stays as it is.
// Root may write anything, so root runs the check as an ordinary user.
TEST(AtomicFile, ReadOnlyOutputIsRefused) {
    TempDir dir;
    fs::path out = dir / "readonly";
    write_file(out, "keep");
    chmod(out.c_str(), 0444);
    // The child below runs as another user and needs write access to the folder. A refusal can
    // then come only from the mode of the file.
    chmod(dir.path().c_str(), 0777);
    auto refused = [&] { return !write_file_atomically(out.string(), "x") && errno == EACCES; };
    if (geteuid() != 0) {
        EXPECT_TRUE(refused());
    } else {
        // Giving up root cannot be undone, so it happens in a child and the test process keeps its
        // rights.
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // The group must change first, because after setuid the process may no longer change
            // it.
            bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
            // Exit code 2 means that the rights could not be dropped, 0 that the write was refused
            // and 1 that it was not. Using _exit keeps the child from flushing stdio buffers
            // inherited from the parent or running its exit handlers.
            _exit(!dropped ? 2 : refused() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(read_file(out), "keep");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"readonly"});
}

namespace {

using read_step = std::pair<line_status, std::string>;

// Every line the reader gives, through a stdio stream and through a descriptor alike.
std::vector<read_step> read_all(const std::string &input, size_t cap, bool drop_cr, bool use_fd) {
    TempDir dir;
    write_file(dir / "in", input);
    std::vector<read_step> steps;
    // The first status other than a line is recorded too and ends the loop. Its text is stored as
    // empty, so what the reader leaves in the string then is not compared.
    auto collect = [&](capped_line_reader &reader) {
        std::string line;
        for (;;) {
            line_status s = reader.next(line);
            steps.emplace_back(s, s == line_status::line ? line : "");
            if (s != line_status::line)
                break;
        }
    };
    if (use_fd) {
        int fd = open((dir / "in").c_str(), O_RDONLY);
        capped_line_reader reader(fd, cap, drop_cr);
        collect(reader);
        close(fd);
    } else {
        FILE *in = fopen((dir / "in").c_str(), "rb");
        capped_line_reader reader(in, cap, drop_cr);
        collect(reader);
        fclose(in);
    }
    return steps;
}

} // namespace

TEST(CappedLineReader, LinesEndsAndTheCap) {
    const auto L = line_status::line, E = line_status::end, T = line_status::too_long;
    // The cap counts the text without its line ending. With a cap of 3, "abc\r\n" passes when the
    // carriage return is dropped, but is too long when it is kept as a fourth character. A
    // carriage return with no newline after it counts as text as well.
    struct line_case {
        const char *input;
        size_t cap;
        bool drop_cr;
        std::vector<read_step> expected;
    } cases[] = {
        {"ab\ncd\n", 10, true, {{L, "ab"}, {L, "cd"}, {E, ""}}},
        {"ab\ncd", 10, true, {{L, "ab"}, {L, "cd"}, {E, ""}}},
        {"", 10, true, {{E, ""}}},
        {"\n\n", 10, true, {{L, ""}, {L, ""}, {E, ""}}},
        {"ab\r\ncd\r\n", 10, true, {{L, "ab"}, {L, "cd"}, {E, ""}}},
        {"ab\r\n", 10, false, {{L, "ab\r"}, {E, ""}}},
        {"a\rb\n", 10, true, {{L, "a\rb"}, {E, ""}}},
        {"abc\n", 3, true, {{L, "abc"}, {E, ""}}},
        {"abc\r\n", 3, true, {{L, "abc"}, {E, ""}}},
        {"abc", 3, true, {{L, "abc"}, {E, ""}}},
        {"abcd\nx\n", 3, true, {{T, ""}}},
        {"abc\r", 3, true, {{T, ""}}},
        {"abc\r\n", 3, false, {{T, ""}}},
        {"ok\nabcd", 3, true, {{L, "ok"}, {T, ""}}},
    };
    for (const line_case &c : cases)
        for (bool use_fd : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << '"' << c.input << "\" cap " << c.cap << (use_fd ? " fd" : " FILE"));
            EXPECT_EQ(read_all(c.input, c.cap, c.drop_cr, use_fd), c.expected);
        }
}

TEST(CappedLineReader, NulBytesNumbersAndUnterminatedLastLine) {
    TempDir dir;
    // The length is given because the constructor would otherwise stop at the NUL byte.
    write_file(dir / "in", std::string("a\0b\nlast", 8));
    FILE *in = fopen((dir / "in").c_str(), "rb");
    capped_line_reader reader(in, 100);
    std::string line;
    ASSERT_EQ(reader.next(line), line_status::line);
    EXPECT_EQ(line, std::string("a\0b", 3));
    EXPECT_FALSE(reader.last_line_unterminated());
    ASSERT_EQ(reader.next(line), line_status::line);
    EXPECT_EQ(line, "last");
    // The last line is still delivered without its newline; this flag is how a caller can tell.
    EXPECT_TRUE(reader.last_line_unterminated());
    EXPECT_EQ(reader.line_number(), 2);
    EXPECT_EQ(reader.next(line), line_status::end);
    fclose(in);
}

TEST(CappedLineReader, PutBackBytesComeFirstAndCount) {
    TempDir dir;
    write_file(dir / "in", "cd\nef\n");
    FILE *in = fopen((dir / "in").c_str(), "rb");
    capped_line_reader reader(in, 4);
    // The returned bytes are read before the file, so the input becomes "a\r\nbcd\nef\n". The b
    // joins the first line of the file.
    reader.put_back("a\r\nb");
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line) == line_status::line)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "bcd", "ef"}));
    fclose(in);
}

TEST(CappedLineReader, EndlessInputAndReadErrors) {
    // This input has no newline and no end, so the call returns only because the reader gives up
    // at the cap. It may hold at most one byte beyond it.
    FILE *zero = fopen("/dev/zero", "rb");
    ASSERT_NE(zero, nullptr);
    capped_line_reader endless(zero, 1 << 20);
    std::string line;
    EXPECT_EQ(endless.next(line), line_status::too_long);
    EXPECT_EQ(endless.line_number(), 1);
    EXPECT_LE(line.size(), size_t(1 << 20) + 1);
    fclose(zero);

    // A folder can be opened but not read, which must be reported as an error and not as the end
    // of the input.
    int folder = open(".", O_RDONLY | O_DIRECTORY);
    capped_line_reader unreadable(folder, 10);
    EXPECT_EQ(unreadable.next(line), line_status::error);
    EXPECT_EQ(errno, EISDIR);
    close(folder);
}

// Unsynced, as a compiler writes: a new output is whole under its name with the mode asked for,
// an existing one keeps its mode and a link its target, and no temporary file stays behind.
TEST(AtomicFile, UnsyncedWritesReplaceWholeAndLeaveNothingBehind) {
    TempDir dir;
    ScopedUmask mask(022);
    auto write = [](const fs::path &p, const char *text) {
        return write_file_atomically(p.string(), text, new_file_exactly(0660), file_flush::none);
    };
    ASSERT_TRUE(write(dir / "new", "made"));
    EXPECT_EQ(read_file(dir / "new"), "made");
    EXPECT_EQ(mode_of(dir / "new"), 0660u);
    write_file(dir / "old", "before");
    ASSERT_EQ(chmod((dir / "old").c_str(), 0604), 0);
    ASSERT_TRUE(write(dir / "old", "after"));
    EXPECT_EQ(read_file(dir / "old"), "after");
    EXPECT_EQ(mode_of(dir / "old"), 0604u);
    fs::create_symlink("old", dir / "link");
    ASSERT_TRUE(write(dir / "link", "through the link"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(read_file(dir / "old"), "through the link");
    EXPECT_FALSE(write(dir / "no folder" / "x", "lost"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"link", "new", "old"}));
}
