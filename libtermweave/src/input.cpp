// Key reading and terminal events. One poll waits on the terminal, a wake-up pipe (signals and
// termweave_signal_getch write to it) and the watched descriptors.
#include "graphics.h"
#include "internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace termweave::detail {

namespace {

// Turns terminal bytes, signals and descriptor activity into a single stream of key codes. Signal
// handlers and termweave_signal_getch only set an atomic flag and write a byte to the wake-up
// pipe; read_key does the real work in its loop, checking flags and pushed keys, then decoding
// pending bytes, then polling. Bytes read from the terminal go into pending and are decoded on the
// next pass. The pipe must exist before a wake-up can work, so the entry points that need it call
// ensure_wake_pipe first. Only the flags and pipe ends are atomic; the other state has no lock and
// belongs to the thread reading keys.
std::atomic<bool> signal_requested{false};
std::atomic<bool> resize_pending{false};
std::atomic<bool> hangup_pending{false};
// Atomic and made once: another thread's termweave_signal_getch and the signal handlers write to it.
std::atomic<int> wake_read{-1};
std::atomic<int> wake_write{-1};
std::once_flag wake_pipe_made;

int tty_fd = -1;
bool hung_up = false;
std::vector<unsigned char> pending; // read but not yet decoded
std::deque<int> pushed;
std::vector<int> watched;
KeyDecoder decoder;
int escape_delay_ms = 25; // a lone Escape closes menus and passes --More--: felt on every key

void wake() {
    if (int fd = wake_write.load(); fd >= 0) {
        // Handlers can interrupt code that is about to look at errno, so its value is put back.
        // The write never blocks, and when the pipe is full the lost byte does not matter because
        // the waiting ones already wake the poll.
        int saved = errno;
        char byte = 0;
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
        errno = saved;
    }
}

void on_resize(int) {
    resize_pending = true;
    wake();
}

void on_hangup(int) {
    hangup_pending = true;
    wake();
}

void on_fatal(int sig) {
    restore_terminal_now();
    // The signal is blocked while its handler runs, so the raised one is delivered with the
    // default action after the return, and the process ends with the proper signal status.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void install(int sig, void (*handler)(int), bool only_over_default) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal ignored at startup, as SIGHUP is under nohup, stays ignored.
    if (old.sa_handler == SIG_IGN && sig != SIGWINCH)
        return;
    if (only_over_default && old.sa_handler != SIG_DFL)
        return; // someone (a debugger, a sanitizer) watches it already
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void ensure_wake_pipe() {
    std::call_once(wake_pipe_made, [] {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        wake_read = fds[0];
        wake_write = fds[1];
    });
}

void drain_wake_pipe() {
    char buf[64];
    int fd = wake_read.load();
    while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {
    }
}

enum class Taken { key, nothing, need_more };

// The next key from the bytes already read; mouse reports without a binding produce nothing, and
// nor does a character above U+00FF unless the reader takes characters.
Taken take_key(bool at_end, int &key, bool *character) {
    while (!pending.empty()) {
        // The terminal's answers to our questions (and late ones) are never keys.
        std::size_t answer = terminal_answer_length(pending);
        if (answer == answer_incomplete && !at_end)
            return Taken::need_more;
        if (answer != answer_incomplete && answer > 0) {
            tty_graphics_answer(std::span(pending).first(answer));
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(answer));
            continue;
        }
        Decoded d = decoder.decode(pending, at_end);
        if (d.kind == Decoded::need_more)
            return Taken::need_more;
        std::size_t used = std::clamp<std::size_t>(d.length, 1, pending.size());
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        if (d.kind == Decoded::key) {
            key = d.code;
            return Taken::key;
        }
        if (d.kind == Decoded::character && character) {
            key = d.code;
            *character = true;
            return Taken::key;
        }
        if (d.kind == Decoded::mouse) {
            if (int k = mouse_key_for(d.report)) {
                key = k;
                return Taken::key;
            }
        }
    }
    return Taken::nothing;
}

void load_terminal_sequences() {
    decoder.clear_sequences();
    for (const KeyCapability &cap : key_capabilities())
        if (const char *s = terminal_string(cap.name))
            decoder.add_sequence(s, cap.code);
}

// Reads what the terminal has; the end of input means the terminal went away.
void read_terminal() {
    unsigned char buf[4096];
    ssize_t n = ::read(tty_fd, buf, sizeof buf);
    if (n > 0)
        pending.insert(pending.end(), buf, buf + n);
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        hung_up = true;
}

} // namespace

void install_signal_handlers() {
    ensure_wake_pipe();
    install(SIGWINCH, on_resize, false);
    install(SIGHUP, on_hangup, false);
    for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        install(sig, on_fatal, true);
}

void input_open(int fd, bool utf8) {
    tty_fd = fd;
    decoder = KeyDecoder(utf8);
    load_terminal_sequences();
    // Text that is not a number reads as 0 and becomes 1 ms; 5000 becomes 2000.
    if (const char *delay = std::getenv("ESCDELAY"))
        escape_delay_ms = std::clamp(std::atoi(delay), 1, 2000);
}

void request_resize() {
    on_resize(0);
}

void request_hangup() {
    on_hangup(0);
}

void push_key(int key) {
    // Goes to the front, so the key pushed last is read first.
    pushed.push_front(key);
}

void flush_input() {
    pending.clear();
    pushed.clear();
    if (tty_fd >= 0)
        tcflush(tty_fd, TCIFLUSH);
}

int read_key(window *win, bool *character) {
    using clock = std::chrono::steady_clock;
    const int delay = win ? win->delay_ms : -1;
    const auto deadline = clock::now() + std::chrono::milliseconds(std::max(delay, 0));
    ensure_wake_pipe();
    for (;;) {
        // The window's events become key bytes before anything is looked at.
        const bool window_events = plugin() == Plugin::sdl;
        if (window_events)
            sdl_pump_events();
        // Drained before the flags are read: a wake-up after this point stays in the pipe for the
        // poll, so a flag set between the check and the poll cannot be slept through.
        drain_wake_pipe();
        if (signal_requested.exchange(false))
            return KEY_SIGNAL;
        if (!pushed.empty()) {
            int key = pushed.front();
            pushed.pop_front();
            return key;
        }
        if (hangup_pending.exchange(false))
            hung_up = true;
        if (resize_pending.exchange(false)) {
            if (screen_open())
                apply_resize();
            return KEY_RESIZE;
        }
        if (hung_up)
            return KEY_HANGUP;
        int key = 0;
        Taken taken = take_key(false, key, character);
        if (taken == Taken::key)
            return key;

        int timeout = -1;
        if (delay >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(left, 0));
        }
        if (taken == Taken::need_more)
            timeout = timeout < 0 ? escape_delay_ms : std::min(timeout, escape_delay_ms);
        const int full_timeout = timeout;
        constexpr int event_slice_ms = 8; // window events are looked at this often
        if (window_events)
            timeout = timeout < 0 ? event_slice_ms : std::min(timeout, event_slice_ms);

        std::vector<pollfd> fds = {{tty_fd, POLLIN, 0}, {wake_read.load(), POLLIN, 0}};
        for (int fd : watched)
            fds.push_back({fd, POLLIN, 0});
        int r = poll(fds.data(), fds.size(), timeout);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            hung_up = true;
            continue;
        }
        if (r == 0 && window_events && (full_timeout < 0 || clock::now() < deadline) &&
            taken != Taken::need_more)
            continue;
        if (r == 0) {
            if (taken == Taken::need_more) {
                if (take_key(true, key, character) == Taken::key)
                    return key;
                continue;
            }
            return ERR;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            if (fds[0].revents & POLLNVAL)
                hung_up = true;
            else
                read_terminal();
            continue;
        }
        if (fds[1].revents)
            continue;
        bool other = false;
        for (std::size_t i = 2; i < fds.size(); i++) {
            if (fds[i].revents & POLLNVAL) // closed without unwatching: stop watching it
                std::erase(watched, fds[i].fd);
            else if (fds[i].revents)
                other = true;
        }
        if (other)
            return KEY_OTHERFD;
    }
}

} // namespace termweave::detail

namespace termweave {

int wgetch(WINDOW *win) {
    if (win && detail::screen_open())
        wrefresh(win);
    return detail::read_key(win);
}

int getch() {
    return wgetch(stdscr);
}

int ungetch(int key) {
    detail::push_key(key);
    return OK;
}

int wget_wch(WINDOW *win, wint_t *key) {
    if (win && detail::screen_open())
        wrefresh(win);
    bool character = false;
    int k = detail::read_key(win, &character);
    if (k == ERR)
        return ERR;
    if (key)
        *key = static_cast<wint_t>(k);
    return character || k <= 0xff ? OK : KEY_CODE_YES;
}

int get_wch(wint_t *key) {
    return wget_wch(stdscr, key);
}

void termweave_signal_getch() {
    detail::ensure_wake_pipe();
    // The flag is set before the wake-up, so a reader roused by the byte finds it.
    detail::signal_requested = true;
    detail::wake();
}

int termweave_watch_fd(int fd) {
    if (fd < 0)
        return ERR;
    // Kept once however often it is added, so one unwatch removes it.
    if (std::find(detail::watched.begin(), detail::watched.end(), fd) == detail::watched.end())
        detail::watched.push_back(fd);
    return OK;
}

int termweave_unwatch_fd(int fd) {
    return std::erase(detail::watched, fd) ? OK : ERR;
}

} // namespace termweave
