// A session bus and a keyring daemon of their own, with an unlocked login keyring in a scratch
// folder: started by the record, stopped with it by process group.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "testsupport/process.h"

// The keyring's own data, the bus address and the daemon's output live here.
class KeyringSession {
  public:
    // unlocked false: the daemon runs without a login keyring, as a locked or new one is to a
    // program that cannot prompt.
    explicit KeyringSession(bool unlocked = true) {
        std::filesystem::create_directories(dir_ / "data");
        std::filesystem::create_directories(dir_ / "run");
        std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            setenv("HOME", dir_.path().c_str(), 1);
            setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            const char *script = unlocked
                                     ? "printf %s \"$DBUS_SESSION_BUS_ADDRESS\" >\"$1/address.new\" && "
                                       "mv \"$1/address.new\" \"$1/address\"; "
                                       "printf %s keyring-test | gnome-keyring-daemon --foreground --unlock "
                                       "--components=secrets >\"$1/daemon.log\" 2>&1"
                                     : "printf %s \"$DBUS_SESSION_BUS_ADDRESS\" >\"$1/address.new\" && "
                                       "mv \"$1/address.new\" \"$1/address\"; "
                                       "gnome-keyring-daemon --foreground --components=secrets "
                                       ">\"$1/daemon.log\" 2>&1 </dev/null";
            execlp("dbus-run-session", "dbus-run-session", "--", "sh", "-c", script, "sh",
                   dir_.path().c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        setpgid(pid_, pid_);
        for (int i = 0; i < 200 && !std::filesystem::exists(dir_ / "address"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        address_ = testsupport::read_file(dir_ / "address");
    }
    ~KeyringSession() {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    KeyringSession(const KeyringSession &) = delete;
    KeyringSession &operator=(const KeyringSession &) = delete;

    const std::string &address() const { return address_; }
    const std::filesystem::path &path() const { return dir_.path(); }
    std::string log() const { return testsupport::read_file(dir_ / "daemon.log"); }

  private:
    testsupport::TempDir dir_;
    pid_t pid_ = -1;
    std::string address_;
};
