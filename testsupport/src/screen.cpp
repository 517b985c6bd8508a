/*
 * Runs a program inside a private tmux server and lets a test drive it and observe it. The
 * constructor writes a shell wrapper into a temporary folder and starts tmux on it; input methods
 * then become send-keys calls, and the screen is read back with capture-pane. What must outlive
 * the terminal travels through files instead: the wrapper leaves the process id, the exit status
 * and the terminal modes in that folder, and the waiting methods poll for them. Captures with
 * attributes are parsed here into cells, one row after another with the looks carried along.
 */
#include "testsupport/screen.h"

#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

// Pause between two checks in the polling loops below. A wait can overrun its timeout by about
// this much plus the time of one check.
constexpr std::chrono::milliseconds poll_interval{20};

// Searches the test's own PATH, not the fixed one given to the program in the window. An empty
// entry means the current folder, so ":/bin" tries "./tmux" first. An empty result means not
// found, which is what tmux_available() tests.
std::filesystem::path find_tmux() {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / "tmux";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Makes one shell word of any text: it's becomes 'it'\''s', closing the quotes, adding an escaped
// quote and opening them again. An empty string becomes '', so an empty argument still counts as
// one.
std::string shell_quote(const std::string &s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Appends one two-digit argument per byte, so an escape followed by "[" gives "1b" and "5b". The
// loop variable is unsigned because a negative char would be widened and print as more than two
// digits.
void hex_bytes(const std::string &bytes, std::vector<std::string> &out) {
    for (unsigned char c : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", c);
        out.emplace_back(buf);
    }
}

// Blank rows at the bottom of a capture disappear here, while those above the last text stay, so a
// line's index is still its row number.
std::string trim_trailing_newlines(std::string s) {
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// Applies one select-graphic-rendition sequence's parameters.
void apply_sgr(const std::vector<int> &params, Cell &look) {
    // Parameters act in order, and the extended colour forms below move i past their own operands.
    // Codes without a branch leave the look as it is.
    for (std::size_t i = 0; i < params.size(); i++) {
        int p = params[i];
        if (p == 0) {
            look = Cell{};
        } else if (p == 1) {
            look.bold = true;
        } else if (p == 2) {
            look.dim = true;
        } else if (p == 3) {
            look.italic = true;
        } else if (p == 4) {
            look.underline = true;
        } else if (p == 5) {
            look.blink = true;
        } else if (p == 7) {
            look.reverse = true;
        } else if (p == 22) {
            // One code ends both bold and dim; there is none here that ends just one of them.
            look.bold = look.dim = false;
        } else if (p == 23) {
            look.italic = false;
        } else if (p == 24) {
            look.underline = false;
        } else if (p == 25) {
            look.blink = false;
        } else if (p == 27) {
            look.reverse = false;
        } else if (p >= 30 && p <= 37) {
            look.fg = p - 30;
        } else if (p >= 40 && p <= 47) {
            look.bg = p - 40;
        } else if (p >= 90 && p <= 97) {
            // The bright colours follow the eight basic ones, so 91 gives 90 to 97's second
            // colour, number 9.
            look.fg = p - 90 + 8;
        } else if (p >= 100 && p <= 107) {
            look.bg = p - 100 + 8;
        } else if (p == 39) {
            look.fg = -1;
        } else if (p == 49) {
            look.bg = -1;
        } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
            (p == 38 ? look.fg : look.bg) = params[i + 2];
            // For 38;5;200 the foreground becomes 200 and both operands are skipped; otherwise the
            // 5 would be read again as blink.
            i += 2;
        } else if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
            // The colour set earlier stays, and the skip keeps the components from being taken for
            // codes of their own.
            i += 4; // direct colour: not a terminal colour number
        }
    }
}

// tmux writes each row's changes from where the previous row left off, so the looks carry over.
std::vector<Cell> parse_attributed_row(const std::string &row, Cell &look) {
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < row.size();) {
        unsigned char c = static_cast<unsigned char>(row[i]);
        if (c == 0x1b && i + 1 < row.size() && row[i + 1] == '[') {
            std::size_t end = i + 2;
            // A sequence ends at its first byte from 0x40 to 0x7e. If the row stops before that,
            // end reaches the row's size and the outer loop finishes without making a cell.
            while (end < row.size() && !(row[end] >= 0x40 && row[end] <= 0x7e))
                end++;
            if (end < row.size() && row[end] == 'm') {
                // Starting with a single 0 makes a bare "ESC[m" a reset, and an empty field
                // between separators also reads as 0. "1;31" gives {1, 31}.
                std::vector<int> params(1, 0);
                for (std::size_t k = i + 2; k < end; k++) {
                    if (row[k] == ';' || row[k] == ':')
                        params.push_back(0);
                    else if (row[k] >= '0' && row[k] <= '9')
                        params.back() = params.back() * 10 + (row[k] - '0');
                }
                apply_sgr(params, look);
            }
            i = end + 1;
            continue;
        }
        // The lead byte tells the length of the UTF-8 character: 0xc3 gives 2, 0xe2 gives 3. A
        // continuation byte met on its own counts as one, so the loop always advances.
        std::size_t len = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        Cell cell = look;
        cell.text = row.substr(i, len);
        cells.push_back(cell);
        i += len;
    }
    // Only the text decides, so a trailing blank is dropped even when it has a background colour
    // or is reversed.
    while (!cells.empty() && cells.back().text == " ")
        cells.pop_back();
    return cells;
}

} // namespace

bool Screen::tmux_available() {
    return !find_tmux().empty();
}

// Only the exact value "true" counts; "1" or an unset CI lets the tests skip.
bool Screen::required() {
    const char *ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The initialisers use dir_, so it must stay declared before socket_ and home_ in the class.
Screen::Screen(const std::vector<std::string> &argv, const ScreenOptions &options)
    : socket_(dir_ / "sock"), home_(dir_ / "home") {
    if (argv.empty())
        throw std::invalid_argument("Screen needs a program");
    std::filesystem::create_directory(home_);

    // The wrapper keeps going through the hang-up, so the program's status and the terminal's
    // modes after it are still recorded.
    std::string d = shell_quote(dir_.path().string());
    // The trap runs a no-op instead of ignoring the signal. An ignored signal would stay ignored
    // in the program, whereas a trapped one returns to its default there, so the program still
    // feels the hang-up.
    std::string script = "trap : HUP\n";
    // The recorder is attached once the window exists; the program waits for it.
    if (options.record_output)
        script += "while [ ! -e " + d + "/recording ]; do sleep 0.01; done\n";
    script += "cd " + shell_quote(home_.string()) + "\n";
    script += "stty -g > " + d + "/tty.before 2>/dev/null\n";
    // The inner shell leaves its process id, which exec hands to the program.
    script += "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + shell_quote((dir_ / "pid").string());
    // These words follow the pid file's path, which the inner shell sees as $0, so "$@" is exactly
    // argv with its word boundaries kept.
    for (const auto &arg : argv)
        script += " " + shell_quote(arg);
    // Taken at once, because the stty that follows would overwrite $?.
    script += "\nstatus=$?\n";
    script += "stty -g > " + d + "/tty.after 2>/dev/null\n";
    // The rename makes the status appear complete, since wait_for_exit() reads the file as soon as
    // it exists. It comes after tty.after, so the modes are there once the status is.
    script += "echo $status > " + d + "/status.part && mv " + d + "/status.part " + d + "/status\n";
    // A live pane keeps reporting the terminal's modes as the program left them. The reader ends
    // with the terminal: a hang-up that came while the program ran sends no second signal.
    script += "exec cat > /dev/null\n";
    write_file(dir_ / "run.sh", script);

    std::string command = "exec env -i TERM=" + shell_quote(options.term) +
                          " LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME=" + shell_quote(home_.string()) +
                          " PATH=/usr/local/bin:/usr/bin:/bin";
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "VELMOOR_BUILD_DIR"})
        if (const char *value = std::getenv(name))
            command += std::string(" ") + name + "=" + shell_quote(value);
    // Placed last, so an entry here overrides a variable of the same name set above.
    for (const auto &[name, value] : options.env)
        command += " " + name + "=" + shell_quote(value);
    command += " /bin/sh " + shell_quote((dir_ / "run.sh").string());

    // The options come before the program, so the window has its final shape from the first byte.
    RunResult started = tmux({"-f",
                              "/dev/null",
                              "start-server",
                              ";",
                              "set-option",
                              "-g",
                              "status",
                              "off",
                              ";",
                              "set-option",
                              "-g",
                              "remain-on-exit",
                              "on",
                              ";",
                              "set-option",
                              "-g",
                              "history-limit",
                              "0",
                              ";",
                              "new-session",
                              "-d",
                              "-s",
                              target_,
                              "-x",
                              std::to_string(options.cols),
                              "-y",
                              std::to_string(options.rows),
                              command});
    if (started.status != 0)
        throw std::runtime_error("tmux did not start: " + started.err);
    if (options.record_output) {
        RunResult piped = tmux({"pipe-pane", "-O", "-t", target_, "exec cat > " + d + "/output"});
        if (piped.status != 0)
            throw std::runtime_error("tmux did not record the output: " + piped.err);
        // Releases the wrapper's loop, so it must follow the successful pipe-pane.
        write_file(dir_ / "recording", "");
    }
}

// The members, dir_ among them, are destroyed only after this body, so the waits here hold the
// folder in place. They return at once when the program had already ended.
Screen::~Screen() {
    tmux({"kill-server"});
    // The wrapper outlives the hang-up to write the program's status; were the folder removed
    // meanwhile, those late files would keep it. A program deaf to the hang-up is ended.
    if (wait_for_exit(std::chrono::seconds(5)) < 0 && signal_program(SIGKILL))
        wait_for_exit(std::chrono::seconds(2));
}

// Each call names the private socket, which keeps it away from a tmux server the user may have
// running.
RunResult Screen::tmux(std::vector<std::string> args) const {
    std::vector<std::string> argv = {find_tmux().string(), "-S", socket_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

void Screen::send_keys(std::initializer_list<std::string> keys) {
    send_keys(std::vector<std::string>(keys));
}

void Screen::send_keys(const std::vector<std::string> &keys) {
    std::vector<std::string> args = {"send-keys", "-t", target_};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void Screen::send_text(const std::string &text) {
    // With -l the text is not looked up as key names: "Enter" types five letters.
    tmux({"send-keys", "-t", target_, "-l", text});
}

void Screen::send_bytes(const std::string &bytes) {
    std::vector<std::string> args = {"send-keys", "-t", target_, "-H"};
    hex_bytes(bytes, args);
    tmux(args);
}

// The report counts from one and puts the column first: click(2, 4) sends a press at 5;3 ending in
// "M", then the release at the same place ending in "m".
void Screen::click(int row, int col) {
    std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
    send_bytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
}

void Screen::resize(int cols, int rows) {
    tmux({"resize-window", "-t", target_, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

// Afterwards the screen can no longer be captured, but wait_for_exit() still works because it
// reads the wrapper's file.
void Screen::hang_up() {
    tmux({"kill-pane", "-t", target_});
}

// Waits for the pid file first, since a test may call this before the wrapper has got as far as
// starting the program.
bool Screen::signal_program(int sig) const {
    auto deadline = std::chrono::steady_clock::now() + default_timeout;
    while (!std::filesystem::exists(dir_ / "pid")) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(poll_interval);
    }
    pid_t pid = static_cast<pid_t>(std::atoi(read_file(dir_ / "pid").c_str()));
    // atoi gives 0 for text that is no number, and kill with 0 would signal the test's own process
    // group.
    return pid > 0 && kill(pid, sig) == 0;
}

std::string Screen::text() const {
    return trim_trailing_newlines(tmux({"capture-pane", "-p", "-t", target_}).out);
}

std::string Screen::text_with_attributes() const {
    return trim_trailing_newlines(tmux({"capture-pane", "-p", "-e", "-t", target_}).out);
}

std::vector<std::string> Screen::lines() const {
    std::vector<std::string> out;
    std::stringstream s(text());
    std::string line;
    while (std::getline(s, line))
        out.push_back(line);
    return out;
}

std::vector<std::vector<Cell>> Screen::cells() const {
    std::vector<std::vector<Cell>> out;
    std::stringstream s(text_with_attributes());
    std::string row;
    // Declared outside the loop so that one row's closing look is the next row's opening one.
    Cell look;
    while (std::getline(s, row))
        out.push_back(parse_attributed_row(row, look));
    return out;
}

std::string Screen::query(const std::string &format) const {
    return trim_trailing_newlines(tmux({"display-message", "-p", "-t", target_, format}).out);
}

// The condition is checked before the deadline, so even a zero timeout looks at the screen once.
bool Screen::wait_until(const std::function<bool(const std::string &)> &done, Duration timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done(text()))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(poll_interval);
    }
}

// Rows are joined by newlines, so a needle wrapped over two rows is not found as a plain phrase;
// words_of() with wait_until() covers that case.
bool Screen::wait_for_text(const std::string &needle, Duration timeout) const {
    return wait_until([&](const std::string &screen) { return screen.find(needle) != std::string::npos; },
                      timeout);
}

int Screen::wait_for_exit(Duration timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(dir_ / "status")) {
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(poll_interval);
    }
    return std::atoi(read_file(dir_ / "status").c_str());
}

// The recorder runs beside the program, so the last bytes may land after wait_for_exit() returns;
// wait_for_output() is the way to be sure of them.
std::string Screen::output() const {
    return read_file(dir_ / "output");
}

bool Screen::wait_for_output(const std::string &needle, Duration timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output().find(needle) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(poll_interval);
    }
    return true;
}

std::string Screen::tty_modes_before() const {
    return trim_trailing_newlines(read_file(dir_ / "tty.before"));
}

// Complete once wait_for_exit() has returned a status; nothing here waits for the file.
std::string Screen::tty_modes_after() const {
    return trim_trailing_newlines(read_file(dir_ / "tty.after"));
}

// Searches a single capture, and the zero-based result suits click().
int row_of(const Screen &screen, const std::string &text) {
    std::vector<std::string> lines = screen.lines();
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

int column_of(const std::string &line, const std::string &text) {
    size_t at = line.find(text);
    if (at == std::string::npos)
        return -1;
    int col = 0;
    // Counts every byte that does not continue a character. In "│ Name" the text starts at byte 4
    // but the result is 2. A wide character counts as one, although it fills two columns.
    for (size_t i = 0; i < at; i++)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80)
            col++;
    return col;
}

// An upright line is dropped only when blanks set it apart: "│ save the │" above "│ file │" gives
// "save the file", while "|x" stays as it is.
std::string words_of(const std::string &screen_text) {
    std::string out;
    std::istringstream in(screen_text);
    for (std::string word; in >> word;)
        if (word != "\xe2\x94\x82" && word != "|")
            out += (out.empty() ? "" : " ") + word;
    return out;
}

} // namespace testsupport
