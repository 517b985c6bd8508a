// Screen tests of programs that draw pixels: an X server of the test's own (Xvfb), programs
// started on it and ended by their process id, and the screen read back.
#pragma once

#include "testsupport/process.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

inline bool have_program(const std::string &program) {
    return run({"/bin/sh", "-c", "command -v " + program}).status == 0;
}

// A program of the test's own in a process group of its own, ended by its process id.
class Child {
  public:
    // keep_fd stays open in the child (for a program that reports through it).
    explicit Child(const std::vector<std::string> &argv, int keep_fd = -1) {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            for (int fd = 3; fd < 256; fd++)
                if (fd != keep_fd)
                    close(fd);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

  private:
    pid_t pid_ = -1;
};

// Xvfb on a display number it picks itself; DISPLAY points at it while it lives.
class XServer {
  public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                                 "1024x768x24", "-nolisten", "tcp"},
                        fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
        if (display_)
            setenv("DISPLAY", name_.c_str(), 1);
    }
    ~XServer() {
        if (display_)
            XCloseDisplay(display_);
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    Display *display() const { return display_; }

  private:
    std::string name_;
    std::optional<Child> server_;
    Display *display_ = nullptr;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB
    uint32_t at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<std::size_t>(y * width + x)]
                                                           : 0xffffffff;
    }
    bool operator==(const Picture &) const = default;
};

// The whole screen as it stands (without a window manager every window is where it asked to be).
inline Picture grab_screen(Display *d) {
    XSync(d, False);
    Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage *img = XGetImage(d, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
    Picture p{a.width, a.height, {}};
    for (int y = 0; img && y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            p.pixels.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xffffff);
    if (img)
        XDestroyImage(img);
    return p;
}

inline bool xdotool(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv).status == 0;
}

} // namespace testsupport
