// Every file the client reads or writes, met as each kind of file a folder can hold in its place:
// a regular file, a pipe, a link to an endless device, a folder and a file nobody may read. Each
// case runs in a child process under a time limit, so a read or write that waits on a pipe or
// feeds on a device shows as a hang instead of stopping the suite. What is asked: nothing hangs,
// anything but a regular file is reported as "PATH is not a regular file", an unreadable file as
// "could not open PATH: Permission denied", and nothing is read or written through any of them.
#include "durnvale.h"
#include "durnvale_client.h"
#include "dvcurses/clientfile.h"
#include "dvcurses/keymap.h"
#include "dvcurses/keymapfile.h"
#include "dvcurses/main.h"
#include "dvcurses/options.h"
#include "dvcurses/rungame.h"
#include "dvcurses/tileset.h"
#include "dvcurses/topten.h"
#include "dvcurses/windows.h"
#include "enginetest/new_game.h"
#include "enginetest/quiet_procs.h"
#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class kind { regular, pipe, endless_device, folder, unreadable };

const char *kind_name(kind k) {
    switch (k) {
    case kind::regular:
        return "a regular file";
    case kind::pipe:
        return "a pipe";
    case kind::endless_device:
        return "a link to /dev/zero";
    case kind::folder:
        return "a folder";
    case kind::unreadable:
        return "mode 000";
    }
    return "";
}

constexpr uid_t nobody = 65534;
constexpr unsigned time_limit_seconds = 10;

// One file of the client: where it lies in the user folder, what a good one holds, and the
// client's use of it in a child process whose user folder is dir.
struct client_file {
    const char *what;
    std::string relative_path;
    std::function<std::string(const std::string &dir)> good_contents;
    std::function<void(const std::string &dir)> use;
    bool writes;
    bool listed;                  // a game file: named among those the load menu could not read
    const char *refused = "open"; // "could not VERB PATH" when permissions stop it
};

std::string tile_table() {
    std::string t(96, '\0');
    std::memcpy(t.data(), "DV4TILESET", 10);
    std::memcpy(t.data() + 12, "Kinds", 5);
    return t;
}

void start_engine(const std::string &dir) {
    static dv_window_procs procs = enginetest::quiet_procs();
    static std::string score_dir;
    score_dir = dir + "score/";
    const char *paths[PREFIX_COUNT] = {"", "", score_dir.c_str(), score_dir.c_str(), "", ""};
    dv_lib_init(&procs, paths);
}

std::string a_saved_game(const std::string &dir) {
    start_engine(dir);
    std::string path = dir + "made.dvgame";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    enginetest::create_game(fd, {{"name", enginetest::text("Kim")}});
    close(fd);
    std::string bytes = testsupport::read_file(path);
    fs::remove(path);
    dv_lib_exit();
    return bytes;
}

std::vector<client_file> client_files() {
    auto options = [](const std::string &) { return std::string("msgheight=5\n"); };
    return {
        {"curses.conf read", "curses.conf", options, [](const std::string &) { init_options(); }, false,
         false},
        {"curses.conf written", "curses.conf", options,
         [](const std::string &) {
             init_options();
             forget_unreadable_files(); // the write alone is asked about
             write_ui_config();
         },
         true, false},
        {"Velmoor.conf read", "Velmoor.conf", options,
         [](const std::string &dir) {
             start_engine(dir);
             init_options();
             read_dv_config();
         },
         false, false},
        {"Velmoor.conf written", "Velmoor.conf", options,
         [](const std::string &dir) {
             start_engine(dir);
             init_options();
             read_dv_config();
             forget_unreadable_files(); // the write alone is asked about
             write_dv_config();
         },
         true, false},
        {"keymap.conf read", "keymap.conf",
         [](const std::string &) { return std::string("6b north_west\n"); },
         [](const std::string &dir) {
             start_engine(dir);
             load_keymap();
         },
         false, false},
        {"keymap.conf written", "keymap.conf",
         [](const std::string &) { return std::string("6b north_west\n"); },
         [](const std::string &dir) {
             start_engine(dir);
             load_keymap();
             forget_unreadable_files();
             write_keymap();
         },
         true, false},
        {"the tile set", "tilesets/kinds.dv4ct", [](const std::string &) { return tile_table(); },
         [](const std::string &dir) {
             tileprefix = dir + "data/";
             load_tile_file("kinds", nullptr);
         },
         false, false},
        {"a game of the load list", "save/kinds.dvgame", a_saved_game,
         [](const std::string &dir) {
             start_engine(dir);
             std::vector<std::string> unreadable;
             std::vector<std::string> games = list_gamefiles(dir + "save/", &unreadable);
             for (const std::string &name : unreadable)
                 std::fprintf(stderr, "unreadable %s\n", name.c_str());
             for (const std::string &path : games)
                 std::fprintf(stderr, "game %s\n", path.c_str());
         },
         false, true},
        {"the score file", "score/record", [](const std::string &) { return std::string(); },
         [](const std::string &dir) {
             start_engine(dir);
             show_topten("Kim", -1, 3, true);
         },
         false, false, "read"},
    };
}

void make(const fs::path &path, kind k, const std::string &contents) {
    fs::create_directories(path.parent_path());
    switch (k) {
    case kind::regular:
    case kind::unreadable:
        testsupport::write_file(path, contents);
        if (k == kind::unreadable)
            chmod(path.c_str(), 0);
        break;
    case kind::pipe:
        mkfifo(path.c_str(), 0600);
        break;
    case kind::endless_device:
        fs::create_symlink("/dev/zero", path);
        break;
    case kind::folder:
        fs::create_directory(path);
        break;
    }
}

// Runs use in a child as a user whom permissions stop; the child's error stream goes to err.
// False when it was still running at the time limit.
bool run_in_child(const client_file &file, const std::string &dir, const std::string &err) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(time_limit_seconds);
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(fd, STDERR_FILENO);
        if (geteuid() == 0) {
            for (const auto &entry : fs::recursive_directory_iterator(dir))
                lchown(entry.path().c_str(), nobody, nobody);
            lchown(dir.c_str(), nobody, nobody);
            if (setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(3);
        }
        static std::string userdir;
        userdir = dir;
        override_userdir = userdir.c_str();
        file.use(dir);
        std::fflush(stderr);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return !(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM);
}

std::string kind_of(const fs::path &path) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(path, ec);
    if (fs::is_symlink(st))
        return "link to " + fs::read_symlink(path).string();
    return fs::is_fifo(st)           ? "pipe"
           : fs::is_directory(st)    ? "folder"
           : fs::is_regular_file(st) ? "file"
                                     : "?";
}

TEST(ClientFileKinds, NoneHangsAnythingButARegularFileIsReportedAndLeftAlone) {
    for (const client_file &file : client_files()) {
        for (kind k : {kind::regular, kind::pipe, kind::endless_device, kind::folder, kind::unreadable}) {
            SCOPED_TRACE(std::string(file.what) + " as " + kind_name(k));
            testsupport::TempDir scratch;
            std::string dir = scratch.path().string() + "/";
            fs::create_directories(scratch / "data");
            std::string contents = file.good_contents(dir);
            fs::path path = scratch / file.relative_path;
            make(path, k, contents);
            std::string before = kind_of(path);
            std::string err_file = (scratch / "err").string();
            ASSERT_TRUE(run_in_child(file, dir, err_file)) << "hung";
            std::string err = testsupport::read_file(err_file);
            std::string shown_path = path.string();
            if (file.listed) {
                bool named = err.find("unreadable " + path.filename().string()) != std::string::npos;
                EXPECT_EQ(named, k != kind::regular) << err;
                if (k == kind::regular) {
                    EXPECT_NE(err.find("game " + shown_path), std::string::npos) << err;
                }
            } else if (k == kind::regular) {
                EXPECT_EQ(err.find(" is not a regular file"), std::string::npos) << err;
                EXPECT_EQ(err.find("could not "), std::string::npos) << err;
            } else if (k == kind::unreadable) {
                EXPECT_NE(err.find(std::string("could not ") + file.refused + " " + shown_path +
                                   ": Permission denied"),
                          std::string::npos)
                    << err;
            } else {
                EXPECT_NE(err.find(shown_path + " is not a regular file"), std::string::npos) << err;
            }
            EXPECT_EQ(kind_of(path), before) << "the file is what it was";
            if (k == kind::unreadable || (k == kind::regular && !file.writes)) {
                chmod(path.c_str(), 0600);
                EXPECT_EQ(testsupport::read_file(path), contents);
            }
        }
    }
}

} // namespace
