// velmoor with the graphical tile set as a player sees it, on an X server of the test's own: in
// xterm as a VT340 (sixel), in kitty (placements) and in velmoor's own window. What each map cell
// should show comes from the same game played in tmux with a text set made from the graphical
// set's own table, whose every picture is one character: the cell's character names the picture
// the game drew there on top.
#include "graphics.h"
#include "testsupport/game.h"
#include "testsupport/process.h"
#include "testsupport/screen.h"
#include "testsupport/xserver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using termweave::detail::Rgba;
using testsupport::Screen;

fs::path data_dir() {
    const char *dir = std::getenv("VELMOOR_BUILD_DIR");
    return fs::path(dir ? dir : "") / "share" / "velmoor";
}

// Picture number <-> character: runs of characters one cell wide, neither combining nor wide.
constexpr struct {
    char32_t first;
    int count;
} picture_chars[] = {{0x100, 512}, {0x1e00, 256}, {0x2800, 256}};

char32_t char_of_picture(int picture) {
    for (const auto &run : picture_chars) {
        if (picture < run.count)
            return run.first + static_cast<char32_t>(picture);
        picture -= run.count;
    }
    return 0;
}

int picture_of_char(const std::string &utf8) {
    char32_t cp = 0;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (utf8.size() == 2)
        cp = (b(0) & 0x1fu) << 6 | (b(1) & 0x3fu);
    else if (utf8.size() == 3)
        cp = (b(0) & 0x0fu) << 12 | (b(1) & 0x3fu) << 6 | (b(2) & 0x3fu);
    int base = 0;
    for (const auto &run : picture_chars) {
        if (cp >= run.first && cp < run.first + static_cast<char32_t>(run.count))
            return base + static_cast<int>(cp - run.first);
        base += run.count;
    }
    return -1;
}

uint32_t read_be32(const std::string &s, std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// The graphical set's table as a text set: the same tile numbers and substitutions, each picture
// number replaced by its character in light gray.
std::string text_set_from(const std::string &graphical) {
    std::string table;
    for (std::size_t pos = 8; pos + 8 <= graphical.size();) {
        uint32_t length = read_be32(graphical, pos);
        if (graphical.compare(pos + 4, 4, "dvTb") == 0) {
            table = graphical.substr(pos + 8, length);
            break;
        }
        pos += 12 + length;
    }
    if (table.size() < 96)
        return "";
    std::memset(&table[92], 0, 4); // no picture size: a text set
    for (std::size_t at = 96; at + 16 <= table.size(); at += 16) {
        uint32_t picture = 0;
        std::memcpy(&picture, &table[at + 12], 4);
        uint32_t cell = char_of_picture(static_cast<int>(picture)) | 0x20e00000u;
        std::memcpy(&table[at + 12], &cell, 4);
    }
    return table;
}

// What the game drew on top in each cell (-1: no picture there), and where the hero stands.
struct Model {
    int rows = 0, cols = 0;
    std::vector<int> pictures;
    int hero_row = -1, hero_col = -1;
    int at(int row, int col) const { return pictures[static_cast<std::size_t>(row * cols + col)]; }
    int count() const {
        int n = 0;
        for (int p : pictures)
            n += p >= 0;
        return n;
    }
};

Model model_of(const Screen &screen, int rows, int cols) {
    Model m{rows, cols, std::vector<int>(static_cast<std::size_t>(rows * cols), -1)};
    auto cells = screen.cells();
    for (int r = 0; r < rows && r < static_cast<int>(cells.size()); r++)
        for (int c = 0; c < cols && c < static_cast<int>(cells[static_cast<std::size_t>(r)].size()); c++)
            m.pictures[static_cast<std::size_t>(r * cols + c)] =
                picture_of_char(cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].text);
    std::sscanf(screen.query("#{cursor_x} #{cursor_y}").c_str(), "%d %d", &m.hero_col, &m.hero_row);
    return m;
}

// A scratch user folder with the fixed seed, a fixed character without a pet, and the chosen set.
void prepare_user(const testsupport::TempDir &user, const std::string &tileset) {
    testsupport::write_file(user / "curses.conf", "networkmotd=\"off\"\ntileset=\"" + tileset + "\"\n");
    testsupport::write_file(user / "Velmoor.conf", "pet=\"false\"\nseed=\"4711\"\nrole=\"Sellsword\"\n"
                                                   "race=\"human\"\ngender=\"male\"\nalign=\"neutral\"\n");
}

std::vector<std::string> velmoor_args(const testsupport::TempDir &user) {
    return {testsupport::build_program("velmoor").string(), "-U", user.path().string(), "-@", "-u", "Kim"};
}

// The same game in tmux with the picture-character set: the first level, then after a travel to
// a floor square two steps from the hero. The keys that got there are kept for the X runs.
struct TextGame {
    Model start, travelled;
    int target_row = -1, target_col = -1;
    std::vector<std::string> keys; // tmux names
};

TextGame play_as_text(int rows, int cols) {
    TextGame g;
    testsupport::TempDir user;
    fs::create_directories(user / "tilesets");
    testsupport::write_file(user / "tilesets" / "pictures.dv4ct",
                            text_set_from(testsupport::read_file(data_dir() / "gfx16.dv4ct")));
    prepare_user(user, "pictures");
    testsupport::ScreenOptions size;
    size.rows = rows;
    size.cols = cols;
    Screen screen(velmoor_args(user), size);
    auto press = [&](const std::string &key) {
        g.keys.push_back(key);
        screen.send_keys({key});
    };
    EXPECT_TRUE(screen.wait_for_text("n - new game")) << screen.text();
    press("n");
    EXPECT_TRUE(screen.wait_for_text("not eligible for the high score table")) << screen.text();
    press("y");
    for (int i = 0; i < 20; i++) {
        if (!screen.wait_until([](const std::string &s) {
                return s.find("--More--") != std::string::npos || s.find(" T:") != std::string::npos;
            }))
            break;
        std::string before = screen.text();
        if (before.find("--More--") == std::string::npos)
            break;
        press("Enter");
        screen.wait_until([&](const std::string &s) { return s != before; });
    }
    g.start = model_of(screen, rows, cols);
    // Two squares away in a straight line, where the hero stands on the same picture as now
    // stands beside: a floor of the room.
    const int floor = g.start.at(g.start.hero_row, g.start.hero_col + 1);
    for (auto [dr, dc] : {std::pair{0, 2}, {0, -2}, {2, 0}, {-2, 0}}) {
        int r = g.start.hero_row + dr, c = g.start.hero_col + dc;
        int mid = g.start.at(g.start.hero_row + dr / 2, g.start.hero_col + dc / 2);
        if (r > 0 && r < rows && c >= 0 && c < cols && g.start.at(r, c) >= 0 && g.start.at(r, c) == floor &&
            mid == floor) {
            g.target_row = r, g.target_col = c;
            break;
        }
    }
    if (g.target_row < 0)
        return g;
    press("_");
    screen.click(g.target_row, g.target_col);
    screen.wait_until([&](const std::string &) {
        int col = -1, row = -1;
        std::sscanf(screen.query("#{cursor_x} #{cursor_y}").c_str(), "%d %d", &col, &row);
        return row == g.target_row && col == g.target_col;
    });
    g.travelled = model_of(screen, rows, cols);
    return g;
}

// The X server's name for a tmux key.
std::string x_key(const std::string &key) {
    if (key == "Enter")
        return "Return";
    if (key == "_")
        return "underscore";
    return key;
}

// How the cells of a window differ from the model, with the text area at (ox, oy): the cells
// whose picture is not there, counting only the picture's opaque pixels (what lies under the top
// picture's transparent ones is another layer's).
class Comparison {
  public:
    Comparison(const std::vector<Rgba> &sheet, int cw, int ch, double tolerance)
        : sheet_(sheet), cw_(cw), ch_(ch), tolerance_(tolerance) {}

    double distance(const testsupport::Picture &shot, int picture, int row, int col, int ox, int oy) const {
        Rgba want = termweave::detail::scale_nearest(sheet_[static_cast<std::size_t>(picture)], cw_, ch_);
        double sum = 0;
        int counted = 0;
        for (int y = 0; y < ch_; y++)
            for (int x = 0; x < cw_; x++) {
                const uint8_t *p = &want.pixels[static_cast<std::size_t>((y * cw_ + x) * 4)];
                if (p[3] != 255)
                    continue;
                counted++;
                uint32_t got = shot.at(ox + col * cw_ + x, oy + row * ch_ + y);
                if (tolerance_ == 0) {
                    sum += got != (static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]);
                    continue;
                }
                for (int c = 0; c < 3; c++)
                    sum += std::abs(static_cast<int>(got >> (16 - 8 * c) & 0xff) - p[c]) / 3.0;
            }
        return tolerance_ == 0 || counted == 0 ? sum : sum / counted;
    }

    // The cells that do not show their picture: where, which, and how far off.
    std::string wrong_cells(const testsupport::Picture &shot, const Model &m, int ox, int oy) const {
        std::string wrong;
        for (int r = 0; r < m.rows; r++)
            for (int c = 0; c < m.cols; c++)
                if (double d = m.at(r, c) >= 0 ? distance(shot, m.at(r, c), r, c, ox, oy) : 0; d > tolerance_)
                    wrong += " " + std::to_string(r) + "," + std::to_string(c) + " (picture " +
                             std::to_string(m.at(r, c)) + ", off by " + std::to_string(static_cast<int>(d)) +
                             ")";
        return wrong;
    }

    // Where the text area starts, near (x0, y0): where the model's pictures match best.
    std::pair<int, int> origin(const testsupport::Picture &shot, const Model &m, int x0, int y0,
                               int reach) const {
        std::pair<int, int> best{x0, y0};
        double least = 1e18;
        for (int y = y0; y <= y0 + reach; y++)
            for (int x = x0; x <= x0 + reach; x++) {
                double d = 0;
                for (int i = 0, seen = 0; i < m.rows * m.cols && seen < 40; i++)
                    if (m.pictures[static_cast<std::size_t>(i)] >= 0) {
                        d += distance(shot, m.pictures[static_cast<std::size_t>(i)], i / m.cols, i % m.cols,
                                      x, y);
                        seen++;
                    }
                if (d < least)
                    least = d, best = {x, y};
            }
        return best;
    }

    int cell_width() const { return cw_; }
    int cell_height() const { return ch_; }

  private:
    const std::vector<Rgba> &sheet_;
    int cw_, ch_;
    double tolerance_;
};

struct Place {
    const char *name;
    std::vector<std::string> prefix; // the program that holds velmoor, if any
    int cw, ch;                      // the cell size its font gives
    int reach;                       // how far the text area may lie from the window's corner
    double tolerance;
    bool sdl;
};

class GraphicalTiles : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *tool : {"Xvfb", "xdotool", "tmux"})
            if (!testsupport::have_program(tool)) {
                if (Screen::required())
                    FAIL() << tool << " is missing";
                GTEST_SKIP() << tool << " is missing";
            }
        sheet_ = termweave::detail::load_tile_sheet((data_dir() / "gfx16.dv4ct").string(), 16, 16);
        ASSERT_FALSE(sheet_.empty());
    }

    struct Geometry {
        int x = -1, y = -1, width = 0, height = 0;
    };

    // The window, once it is shown.
    Geometry window_geometry() {
        for (int i = 0; i < 100; i++) {
            auto found = testsupport::run({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "."});
            std::istringstream ids(found.out);
            for (std::string id; std::getline(ids, id);) {
                auto geometry = testsupport::run({"/usr/bin/xdotool", "getwindowgeometry", "--shell", id});
                Geometry g;
                std::istringstream lines(geometry.out);
                for (std::string line; std::getline(lines, line);) {
                    std::sscanf(line.c_str(), "X=%d", &g.x);
                    std::sscanf(line.c_str(), "Y=%d", &g.y);
                    std::sscanf(line.c_str(), "WIDTH=%d", &g.width);
                    std::sscanf(line.c_str(), "HEIGHT=%d", &g.height);
                }
                if (g.width > 100 && g.x >= 0 && g.y >= 0)
                    return g;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // Waits (bounded) until the screen shows the model; the cells that never did.
    std::string wait_for(const Comparison &cmp, const Model &m, std::pair<int, int> &origin) {
        std::string wrong = "never grabbed";
        for (int i = 0; i < 60; i++) {
            testsupport::Picture shot = testsupport::grab_screen(x_->display());
            wrong = cmp.wrong_cells(shot, m, origin.first, origin.second);
            if (wrong.empty())
                return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return wrong;
    }

    // A key, then a wait until the screen has changed and settled (bounded: some keys change
    // nothing), so that the next key finds the game waiting for it.
    void press(const std::string &key) {
        testsupport::Picture before = testsupport::grab_screen(x_->display());
        EXPECT_TRUE(testsupport::xdotool({"key", x_key(key)}));
        testsupport::Picture now = before;
        for (int i = 0; i < 40 && now == before; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            now = testsupport::grab_screen(x_->display());
        }
        for (int i = 0; i < 20; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            testsupport::Picture later = testsupport::grab_screen(x_->display());
            if (later == now)
                break;
            now = later;
        }
    }

    void play(const Place &place) {
        x_.emplace();
        ASSERT_NE(x_->display(), nullptr);
        testsupport::TempDir user;
        prepare_user(user, "gfx16");
        std::vector<std::string> argv = place.prefix;
        for (const std::string &a : velmoor_args(user))
            argv.push_back(a);
        if (place.sdl)
            argv.insert(argv.end(), {"--interface", "sdl"});
        testsupport::Child program(argv);
        const Geometry window = window_geometry();
        ASSERT_GE(window.x, 0) << place.name << ": no window";
        const std::pair<int, int> corner{window.x, window.y};
        // A terminal is 80 x 24; the own window has the size it chose, in cells of its font.
        text_ = place.prefix.empty() ? play_as_text(window.height / place.ch, window.width / place.cw)
                                     : play_as_text(24, 80);
        ASSERT_GT(text_.start.count(), 20) << "the text game shows no map";
        ASSERT_GE(text_.start.hero_row, 0);
        // The keys go to the window under the pointer.
        testsupport::xdotool(
            {"mousemove", std::to_string(corner.first + 50), std::to_string(corner.second + 50)});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (const std::string &key : text_.keys) {
            if (key == "_")
                break;
            press(key);
        }
        Comparison cmp(sheet_, place.cw, place.ch, place.tolerance);
        std::pair<int, int> origin{corner.first, corner.second};
        // The origin is searched for once the map is there.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        origin = cmp.origin(testsupport::grab_screen(x_->display()), text_.start, corner.first, corner.second,
                            place.reach);
        EXPECT_EQ(wait_for(cmp, text_.start, origin), "") << place.name << ": the first level";
        if (!place.sdl)
            return;
        ASSERT_GE(text_.target_row, 0) << "no floor two squares from the hero";
        ASSERT_NE(text_.travelled.hero_row * 1000 + text_.travelled.hero_col,
                  text_.start.hero_row * 1000 + text_.start.hero_col)
            << "the text game did not travel";
        // A click on the map travels there, as in the text game.
        press("_");
        testsupport::xdotool({"mousemove",
                              std::to_string(origin.first + text_.target_col * place.cw + place.cw / 2),
                              std::to_string(origin.second + text_.target_row * place.ch + place.ch / 2)});
        testsupport::xdotool({"click", "1"});
        EXPECT_EQ(wait_for(cmp, text_.travelled, origin), "") << place.name << ": after the travel";
    }

    std::vector<Rgba> sheet_;
    TextGame text_;
    std::optional<testsupport::XServer> x_;
};

TEST_F(GraphicalTiles, XtermAsAVt340ShowsTheGameAsSixels) {
    if (!testsupport::have_program("xterm"))
        GTEST_SKIP() << "xterm is missing";
    // The 6 x 13 font fixes the cell size, whatever velmoor measures.
    play({"xterm",
          {"xterm", "-ti", "vt340", "-fn", "6x13", "-geometry", "80x24+0+0", "-e"},
          6,
          13,
          8,
          0,
          false});
}

TEST_F(GraphicalTiles, KittyShowsTheGameAsPlacements) {
    if (!testsupport::have_program("kitty"))
        GTEST_SKIP() << "kitty is missing";
    // Software OpenGL; the pictures are cell-sized, so kitty draws them pixel for pixel.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    play({"kitty",
          {"kitty", "--config", "NONE", "-o", "font_size=11", "-o", "remember_window_size=no", "-o",
           "initial_window_width=80c", "-o", "initial_window_height=24c"},
          9,
          20,
          4,
          0,
          false});
}

TEST_F(GraphicalTiles, TheSdlWindowShowsTheGameAndAClickTravels) {
    // font14.png's cells are 8 x 14.
    play({"sdl window", {}, 8, 14, 0, 0, true});
}

} // namespace
