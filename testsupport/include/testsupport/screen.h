// Screen tests: a terminal program running in its own tmux server, driven by keys and read back
// as text.
//
//     TEST(Menu, OpensWithReturn) {
//         SKIP_WITHOUT_TMUX();
//         testsupport::Screen screen({testsupport::build_program("velmoor").string()});
//         ASSERT_TRUE(screen.wait_for_text("Main menu"));
//         screen.send_keys({"Down", "Enter"});          // tmux key names: "C-a", "M-x", "F5", "KP5"
//         screen.send_text("hello");                    // typed literally
//         screen.send_bytes("\x1b[<0;5;3M");            // raw bytes, e.g. a mouse report
//         ASSERT_TRUE(screen.wait_for_text("hello")) << screen.text();
//         screen.send_keys({"q"});
//         ASSERT_EQ(screen.wait_for_exit(), 0);
//     }
//
// Each Screen has a private tmux server (its own socket in a temporary folder), a fixed size, and a
// clean environment: TERM as asked, LANG and LC_ALL C.UTF-8, HOME a fresh folder (home()), PATH the
// system's, plus the sanitizers' options of the test's own environment. The window stays after the
// program ends, so the screen and the terminal's modes can still be read. The destructor ends the
// server. Waits poll the screen until a timeout, so tests do not sleep.
#pragma once

#include "testsupport/process.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Skipped on a machine without tmux, but failed under CI (CI=true), where a missing install step
// must not pass as green.
#define SKIP_WITHOUT_TMUX()                                                                                  \
    do {                                                                                                     \
        if (!testsupport::Screen::tmux_available()) {                                                        \
            if (testsupport::Screen::required())                                                             \
                FAIL() << "tmux is not installed (scripts/setup installs it); under CI the screen tests "    \
                          "must run";                                                                        \
            GTEST_SKIP() << "tmux is not installed (scripts/setup installs it); screen tests need it";       \
        }                                                                                                    \
    } while (0)

namespace testsupport {

// One character of the screen with its looks, as read from the captured attributes. Colours are
// terminal colour numbers (0-255), -1 for the terminal's default.
struct Cell {
    std::string text; // the character, UTF-8
    bool bold = false, dim = false, italic = false, underline = false, blink = false, reverse = false;
    int fg = -1, bg = -1;
};

struct ScreenOptions {
    int cols = 80;
    int rows = 24;
    std::string term = "xterm-256color";
    std::vector<std::pair<std::string, std::string>> env; // added to the clean environment
    // Keep every byte the program writes to its terminal, for modes tmux does not report.
    bool record_output = false;
};

class Screen {
  public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration default_timeout{15000};

    // Starts argv (argv[0] a path) in the terminal. Throws when tmux cannot start it.
    explicit Screen(const std::vector<std::string> &argv, const ScreenOptions &options = {});
    ~Screen();
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    static bool tmux_available();
    // Whether screen tests must run rather than skip: under CI (the environment's CI is "true").
    static bool required();

    // Keys by tmux name, one key each ("a", "Enter", "Up", "C-Left", "S-F5", "M-x", "KP5").
    void send_keys(std::initializer_list<std::string> keys);
    void send_keys(const std::vector<std::string> &keys);
    // Text typed as it is.
    void send_text(const std::string &text);
    // Bytes written to the program's terminal as they are (escape sequences, mouse reports).
    void send_bytes(const std::string &bytes);
    // A left click at a zero-based cell, as the terminal reports it in its extended mouse form.
    void click(int row, int col);
    void resize(int cols, int rows);
    // The terminal goes away: the window is closed and the program gets a hang-up.
    void hang_up();
    // Sends a signal to the program itself (not to the shell around it).
    bool signal_program(int sig) const;

    // The screen as text, one line per row, trailing blanks dropped.
    std::string text() const;
    // The same with the escape sequences of attributes and colours.
    std::string text_with_attributes() const;
    std::vector<std::string> lines() const;
    // Every row as cells (a wide character is one cell), trailing blanks dropped.
    std::vector<std::vector<Cell>> cells() const;
    // A tmux format value of the window, e.g. "#{cursor_flag}" or "#{alternate_on}".
    std::string query(const std::string &format) const;

    bool wait_for_text(const std::string &needle, Duration timeout = default_timeout) const;
    bool wait_until(const std::function<bool(const std::string &screen)> &done,
                    Duration timeout = default_timeout) const;
    // The program's exit status (128 + signal when a signal ended it), or -1 on timeout.
    int wait_for_exit(Duration timeout = default_timeout) const;
    // The bytes the program wrote to its terminal so far (with record_output), escape sequences
    // and all; waits until `needle` is among them.
    std::string output() const;
    bool wait_for_output(const std::string &needle, Duration timeout = default_timeout) const;
    // The terminal modes (stty -g) before the program started and after it ended.
    std::string tty_modes_before() const;
    std::string tty_modes_after() const;

    const std::filesystem::path &home() const { return home_; }

  private:
    RunResult tmux(std::vector<std::string> args) const;

    TempDir dir_;
    std::filesystem::path socket_;
    std::filesystem::path home_;
    std::string target_ = "screen";
};

// The first row of the screen that holds text, or -1.
int row_of(const Screen &screen, const std::string &text);
// Where text starts in a line of the screen, counted in characters (frames are drawn with
// three-byte line characters), or -1.
int column_of(const std::string &line, const std::string &text);
// The words of a screen's text in reading order, one blank between them, with the frames' upright
// lines ("│" and "|") left out: a text wrapped over several rows of a box reads whole.
std::string words_of(const std::string &screen_text);

} // namespace testsupport
