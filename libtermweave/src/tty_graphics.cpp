// The tty plugin's tiles: the probe at start-up picks kitty placements, sixel images or text, and
// each update sends the tiles of the cells that changed, each picture coded once and kept.
#include "graphics.h"
#include "internal.h"

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace termweave::detail {

void screen_repaint_all();

namespace {

constexpr int probe_limit_ms = 500;

TileBackend backend = TileBackend::text;
CellSize cell;
// Each distinct stack of layers is one picture: an image id in kitty, a sixel string.
std::map<std::vector<int>, uint32_t> kitty_ids;
uint32_t next_kitty_id = 1;
std::map<std::vector<int>, std::string> sixels;
std::vector<std::array<uint8_t, 3>> palette;

std::string cursor_to(int row, int col) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

ProbeAnswers ask_terminal(int in_fd, int out_fd) {
    struct termios saved {};
    const bool have_termios = tcgetattr(in_fd, &saved) == 0;
    if (have_termios) {
        struct termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(in_fd, TCSANOW, &raw);
    }
    std::string query = probe_query();
    std::string answer;
    ProbeAnswers parsed;
    if (::write(out_fd, query.data(), query.size()) == static_cast<ssize_t>(query.size())) {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::milliseconds(probe_limit_ms);
        while (!parsed.complete) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            pollfd fd{in_fd, POLLIN, 0};
            if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0)
                break;
            char buf[512];
            ssize_t n = ::read(in_fd, buf, sizeof buf);
            if (n <= 0)
                break;
            answer.append(buf, static_cast<std::size_t>(n));
            parsed = parse_probe_answers(answer);
        }
    }
    if (have_termios)
        tcsetattr(in_fd, TCSANOW, &saved);
    return parsed;
}

void forget_pictures() {
    sixels.clear();
    if (!kitty_ids.empty()) {
        std::string out;
        for (const auto &[layers, id] : kitty_ids)
            out += kitty_delete_image(id);
        terminal_write_raw(out);
    }
    kitty_ids.clear();
}

const std::string &sixel_for(const std::vector<int> &layers) {
    auto it = sixels.find(layers);
    if (it == sixels.end())
        it =
            sixels
                .emplace(layers, sixel_encode(composite_layers(tile_sheet(), layers, cell.width, cell.height),
                                              palette))
                .first;
    return it->second;
}

// Transmits the picture the first time it is needed, made at the cell's size: a picture the
// terminal has to scale to the cell comes out smoothed, its figure's edges mixed with its ground.
uint32_t kitty_id_for(const std::vector<int> &layers, std::string &out) {
    auto it = kitty_ids.find(layers);
    if (it != kitty_ids.end())
        return it->second;
    const std::vector<Rgba> &sheet = tile_sheet();
    const int width = cell.known() ? cell.width : sheet[0].width;
    const int height = cell.known() ? cell.height : sheet[0].height;
    uint32_t id = next_kitty_id++;
    out += kitty_transmit(id, composite_layers(sheet, layers, width, height));
    kitty_ids.emplace(layers, id);
    return id;
}

} // namespace

void tty_graphics_probe(int in_fd, int out_fd) {
    ProbeEnvironment env{isatty(out_fd) && isatty(in_fd), std::getenv("TMUX"), std::getenv("TERM")};
    const char *wanted = std::getenv("TERMWEAVE_GRAPHICS"); // "text" keeps the terminal to text
    if (!graphics_possible(env) || (wanted && std::string(wanted) == "text"))
        return;
    ProbeAnswers answers = ask_terminal(in_fd, out_fd);
    // Terminals that keep their window size to themselves (xterm's default) often still put the
    // size in pixels into the terminal's window size.
    struct winsize ws {};
    if (!answered_cell_size(answers).known() && ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
        ws.ws_row > 0)
        answers.cell = {ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row};
    backend = choose_backend(answers);
    cell = answered_cell_size(answers);
}

bool tiles_under_images() {
    return tty_graphics_available() && backend == TileBackend::sixel && !tile_sheet().empty();
}

bool tty_graphics_available() {
    return plugin() == Plugin::tty && backend != TileBackend::text;
}

void tty_graphics_answer(std::span<const unsigned char> bytes) {
    if (!tty_graphics_available())
        return;
    ProbeAnswers answers =
        parse_probe_answers(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    CellSize measured = answered_cell_size(answers);
    if (!measured.known() || (measured.width == cell.width && measured.height == cell.height))
        return;
    cell = measured;
    forget_pictures();
    tile_screen().forget_shown();
    screen_repaint_all();
}

// The cell size after a resize: from the window size in pixels where the terminal gives it,
// otherwise asked again (the answer comes with the keys).
void tty_graphics_resized() {
    if (!tty_graphics_available())
        return;
    if (backend == TileBackend::kitty)
        terminal_write_raw("\x1b_Ga=d,d=a,q=2\x1b\\"); // placements only: the pictures stay
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0 && ws.ws_col > 0 &&
        ws.ws_row > 0) {
        CellSize measured{ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row};
        if (measured.width != cell.width || measured.height != cell.height)
            forget_pictures();
        cell = measured;
    } else {
        terminal_write_raw(size_query());
    }
}

void tty_graphics_sheet_changed() {
    if (!tty_graphics_available())
        return;
    forget_pictures();
    palette = sheet_palette(tile_sheet());
    tile_screen().forget_shown();
    screen_repaint_all();
}

void tty_graphics_closed() {
    if (tty_graphics_available())
        forget_pictures();
}

void tty_graphics_send(const std::vector<TileOp> &ops, bool before_text) {
    if (!tty_graphics_available() || tile_sheet().empty())
        return;
    std::string out;
    for (const TileOp &op : ops) {
        if (before_text) {
            if (backend == TileBackend::kitty && op.replaces)
                out += cursor_to(op.row, op.col) + kitty_delete_at(op.row, op.col);
            else if (backend == TileBackend::sixel && op.layers.empty())
                out += cursor_to(op.row, op.col) + "\x1b[X"; // the text under it may not be written again
        } else if (!op.layers.empty()) {
            if (backend == TileBackend::kitty) {
                uint32_t id = kitty_id_for(op.layers, out);
                out += cursor_to(op.row, op.col) + kitty_place(id);
            } else if (const std::string &sixel = sixel_for(op.layers); !sixel.empty()) {
                out += cursor_to(op.row, op.col) + sixel;
            }
        }
    }
    if (!out.empty())
        terminal_write_raw("\x1b"
                           "7\x1b[0m" +
                           out +
                           "\x1b"
                           "8");
}

} // namespace termweave::detail
