// The keymap file without a screen: which lines are read and which make the file damaged, that
// bindings of commands this engine lacks survive a save, and the file on disc.
#include "dvcurses/clientfile.h"
#include "dvcurses/keymapfile.h"
#include "dvcurses/main.h"
#include "testsupport/process.h"
#include "userfolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Gives the name of the command a key runs, or "" for a key bound to nothing, so that a failed
// EXPECT_STREQ prints two names and no null pointer is read.
const char *bound_name(int key) {
    const dv_cmd_desc *cmd = keymap_binding(key);
    return cmd ? cmd->name : "";
}

// Moves on by one character after each hit, so overlapping hits count too. A part is also found
// inside a longer word: "EXT pray\n" counts once in "NOEXT pray\n".
size_t occurrences(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// The bindings are reached through free functions and so are shared by the whole process. Each
// test therefore loads them anew from an empty scratch folder and frees them at the end.
class KeymapFile : public ::testing::Test {
  protected:
    void SetUp() override { load_keymap(); }
    void TearDown() override {
        forget_unreadable_files();
        free_keymap();
    }
    ScratchUserFolder user_;
    // Must stay below user_, because members are initialised in the order of their declaration.
    // The closing slash lets tests append a file name directly.
    std::string userdir_ = user_.path().string() + "/";
};

TEST_F(KeymapFile, KeyFieldsAreWholeHexadecimalCodesInRange) {
    struct Case {
        const char *line;
        bool damaged;
    };
    // Digits are checked to the end even when the value is already too large: 1000000006b is
    // skipped quietly, but 1000000006g is damaged. Cut to 32 bits the first would be 6b, the code
    // of 'k', so a wrapped value must not count as a key. "applied" alone does not tell a stored
    // binding from a skipped one.
    const Case cases[] = {
        {"6b north_west", false},
        {"006B north_west", false},
        {"3dff north_west", false},
        {"0 north_west", true},
        {"3e00 north_west", false}, // beyond the keys: skipped without a word
        {"ffffffff6b north_west", false},
        {"4000 north", false},
        {"6bz north_west", true},
        {"0x6b north_west", true},
        {"-1 north_west", true},
        {"zz north_west", true},
        {"6b", true},
        {" north_west", true},
        {"1000000006b north_west", false},
        {"1000000006g north_west", true},
    };
    for (const Case &c : cases) {
        // Puts the default bindings back, so that no case builds on the line before it.
        init_keymap();
        keymap_text_result result = apply_keymap_text(c.line);
        EXPECT_EQ(result, c.damaged ? keymap_text_result::damaged : keymap_text_result::applied) << c.line;
    }
    init_keymap();
    ASSERT_EQ(apply_keymap_text("6b north_west\r\n"), keymap_text_result::applied);
    EXPECT_STREQ(bound_name('k'), "north_west");
    EXPECT_STREQ(bound_name('j'), "south") << "the file only adds and replaces";
}

TEST_F(KeymapFile, LineEndsAndExtendedMarks) {
    dv_cmd_desc *pray = find_command("pray");
    ASSERT_NE(pray, nullptr);
    // Mixes the line ends \r\n, \r and \n with empty lines. The lone \r before 61 must end its
    // line, or 'a' (code 61) would stay unbound, and the later NOEXT must win over the EXT above
    // it.
    ASSERT_EQ(apply_keymap_text("EXT pray\r\r\nNOEXT pray\r61 pray\n\n"), keymap_text_result::applied);
    EXPECT_FALSE(pray->flags & CMDPROP_EXTENDED);
    EXPECT_STREQ(bound_name('a'), "pray");
    ASSERT_EQ(apply_keymap_text("EXT pray"), keymap_text_result::applied);
    EXPECT_TRUE(pray->flags & CMDPROP_EXTENDED);
    EXPECT_EQ(apply_keymap_text("EXTRA pray"), keymap_text_result::damaged);
    // A dash before the command name marks the older format, which has a result of its own and is
    // not called damaged.
    EXPECT_EQ(apply_keymap_text("6b -north"), keymap_text_result::old_format);
}

TEST_F(KeymapFile, UnknownCommandsAreKeptOnceAndWrittenBack) {
    const std::string file = "6a elsewhere_cmd\n6b elsewhere_cmd\nEXT elsewhere_cmd\n"
                             "71 a_name_longer_than_nineteen\n";
    ASSERT_EQ(apply_keymap_text(file), keymap_text_result::applied);
    // Two names, although elsewhere_cmd stands on three lines: the count is of commands, not of
    // mentions.
    EXPECT_EQ(unknown_command_count(), 2);
    EXPECT_STREQ(bound_name('k'), "north") << "this engine keeps its own binding";
    std::string written = keymap_file_text();
    EXPECT_NE(written.find("6a elsewhere_cmd\n6b elsewhere_cmd\n"), std::string::npos) << written;
    // Names are cut to 19 characters, which leaves "a_name_longer_than_".
    EXPECT_NE(written.find("71 a_name_longer_than_\n"), std::string::npos) << written;
    // The search would also hit a NOEXT line for the same command, so a count of 1 means one mark
    // in total. The other command came without a mark and is written with NOEXT.
    EXPECT_EQ(occurrences(written, "EXT elsewhere_cmd\n"), 1u) << written;
    EXPECT_EQ(occurrences(written, "NOEXT a_name_longer_than_\n"), 1u) << written;

    // Saved and read again and again, the file stays the same.
    for (int round = 0; round < 3; round++) {
        // Applied on top of the present state without a reset, so a line kept twice or a cut name
        // taken for a new command would show up as a longer text or a count above 2.
        ASSERT_EQ(apply_keymap_text(keymap_file_text()), keymap_text_result::applied);
        EXPECT_EQ(keymap_file_text(), written);
    }
    EXPECT_EQ(unknown_command_count(), 2);

    // A key rebound by the user drops the kept line for that key, while 6a, which was not touched,
    // still goes back to the file with its unknown command.
    rebind_key('k', find_command("north_east"));
    written = keymap_file_text();
    EXPECT_NE(written.find("6b north_east\n"), std::string::npos) << "rebound in this session";
    EXPECT_NE(written.find("6a elsewhere_cmd\n"), std::string::npos);
    EXPECT_EQ(written.back(), '\n');
}

TEST_F(KeymapFile, AccountNamesAreEncoded) {
    struct Case {
        const char *account, *file;
    };
    // Letters, digits, '_' and '-' stay; other bytes become '%' and two capital hexadecimal
    // digits, so the two bytes of a UTF-8 u-umlaut give two groups. Encoding '/' keeps "../up" a
    // single file name, and encoding '%' keeps the account "%41" apart from an escape.
    const Case cases[] = {
        {"Kim_2-b", "Kim_2-b"}, {".hidden", "%2Ehidden"}, {"../up", "%2E%2E%2Fup"},
        {"a b", "a%20b"},       {"%41", "%2541"},         {"\xc3\xbc", "%C3%BC"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(encode_account_name(c.account), c.file) << c.account;
}

TEST_F(KeymapFile, WrittenPrivatelyAndReadBack) {
    rebind_key('k', find_command("north_east"));
    write_keymap();
    const std::string path = (user_ / "keymap.conf").string();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(testsupport::read_file(path).find("6b north_east\n"), std::string::npos);
    load_keymap();
    EXPECT_STREQ(bound_name('k'), "north_east");
}

TEST_F(KeymapFile, OnlyRegularFilesWithinTheCapAreRead) {
    const std::string path = (user_ / "keymap.conf").string();
    // Empty lines are harmless in themselves, so the size is the one reason to refuse this file.
    // That 'k' keeps north shows that the binding at its end was not applied.
    testsupport::write_file(path, std::string(KEYMAP_FILE_MAX, '\n') + "6b north_east\n");
    EXPECT_FALSE(read_keymap());
    EXPECT_STREQ(bound_name('k'), "north");
    std::remove(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_FALSE(read_keymap());
    ASSERT_EQ(rmdir(path.c_str()), 0);
    // Opening a pipe that has no writer blocks a plain read, so a reader that did not guard
    // against it would hang the test here.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(read_keymap()) << "a pipe is never waited on";
    std::remove(path.c_str());
    testsupport::write_file(path, "6b north_east\n");
    EXPECT_TRUE(read_keymap());
    EXPECT_STREQ(bound_name('k'), "north_east");
}

TEST_F(KeymapFile, ARefusedFileIsKeptAsideBeforeANewOneIsWritten) {
    const std::string path = userdir_ + "keymap.conf";
    // One text for each reason to refuse: a damaged line after a good one, the old format, and one
    // byte more than the cap.
    for (const std::string &text : {std::string("6b north_west\nzz north\n"), std::string("6b -north\n"),
                                    std::string(KEYMAP_FILE_MAX + 1, '\n')}) {
        SCOPED_TRACE(text.substr(0, 20));
        testsupport::write_file(path, text);
        // Takes away the copy of the round before, so that the one compared below comes from this
        // round.
        std::remove((path + ".bad").c_str());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(read_keymap());
        write_keymap();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testsupport::read_file(path + ".bad"), text);
        EXPECT_NE(said.find("it is kept as " + path + ".bad"), std::string::npos) << said;
        // 'k' is written with its default, not with north_west from the good first line of the
        // damaged text: a refused file has no partial effect. The leading line end ties the match
        // to the start of a line.
        EXPECT_NE(testsupport::read_file(path).find("\n6b north\n"), std::string::npos);
        testing::internal::CaptureStderr();
        write_keymap(); // the new file was read by nobody: it is simply replaced
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testsupport::read_file(path + ".bad"), text);
    }
}

TEST_F(KeymapFile, AFailedWriteIsReported) {
    const std::string path = userdir_ + "keymap.conf";
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    testing::internal::CaptureStderr();
    write_keymap();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + " is not a regular file\n");
    ASSERT_EQ(rmdir(path.c_str()), 0);

    // as root permissions stop nothing, so let the file size limit stop the write
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    // Lowers just the soft limit, which a process may raise again afterwards. The keymap text has
    // to be longer than this for the write to fail.
    small.rlim_cur = 1024; // the captured error stream is a file too
    // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG, which
    // the message must name.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    write_keymap();
    std::string said = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(said, "could not write " + path + ": " + std::strerror(EFBIG) + "\n");
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0) << "no partial file";
}

} // namespace
