// Tiles as a person sees them: the fixed tile screen in real terminals and in the sdl window on
// an X server of the test's own (Xvfb), keys and clicks sent with xdotool, the window's pixels
// compared with the pictures each cell should show at a cell size set by the terminal's font.
#include "graphics.h"
#include "testsupport/process.h"
#include "testsupport/screen.h"
#include "testsupport/xserver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using termweave::detail::Rgba;
namespace fs = std::filesystem;

fs::path build_dir() {
    const char *dir = std::getenv("VELMOOR_BUILD_DIR");
    return dir ? dir : "";
}

using testsupport::Child;
using testsupport::have_program;
using testsupport::XServer;

// The id of the window whose title is `title`, waited for (bounded); 0 if it never comes. Every
// window is asked for its name: a search by name misses the titles some toolkits set.
unsigned long window_titled(const std::string &title) {
    for (int i = 0; i < 100; i++) {
        auto ids = testsupport::run({"/usr/bin/xdotool", "search", "--class", "."});
        std::istringstream list(ids.out);
        for (std::string id; std::getline(list, id);)
            if (!id.empty() &&
                testsupport::run({"/usr/bin/xdotool", "getwindowname", id}).out == title + "\n")
                return std::stoul(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

void xdotool(const std::vector<std::string> &args) {
    EXPECT_TRUE(testsupport::xdotool(args));
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB
    uint32_t at(int x, int y) const {
        return x < width && y < height ? pixels[static_cast<std::size_t>(y * width + x)] : 0xffffffff;
    }
};

Picture grab(Display *d, unsigned long window) {
    // Let the server finish drawing what the program sent.
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XWindowAttributes a;
    XGetWindowAttributes(d, window, &a);
    XImage *img = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
    Picture p{a.width, a.height, {}};
    for (int y = 0; img && y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            p.pixels.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xffffff);
    if (img)
        XDestroyImage(img);
    return p;
}

// How far cell (row, col) is from the picture, with the text area at (ox, oy): with tolerance 0
// the number of pixels that differ, otherwise the mean difference of a channel (for terminals
// that scale the pictures smoothly).
double cell_distance(const Picture &shot, const Rgba &want, int row, int col, int ox, int oy, bool smooth) {
    double sum = 0;
    for (int y = 0; y < want.height; y++)
        for (int x = 0; x < want.width; x++) {
            const uint8_t *p = &want.pixels[static_cast<std::size_t>((y * want.width + x) * 4)];
            uint32_t got = shot.at(ox + col * want.width + x, oy + row * want.height + y);
            if (!smooth) {
                sum += got != (static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]);
                continue;
            }
            for (int c = 0; c < 3; c++)
                sum += std::abs(static_cast<int>(got >> (16 - 8 * c) & 0xff) - p[c]) / 3.0;
        }
    return smooth ? sum / (want.width * want.height) : sum;
}

class TileScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *tool : {"Xvfb", "xdotool"})
            if (!have_program(tool)) {
                if (testsupport::Screen::required())
                    FAIL() << tool << " is missing";
                GTEST_SKIP() << tool << " is missing";
            }
        server_.emplace();
        ASSERT_NE(server_->display(), nullptr);
        sheet_ = termweave::detail::load_tile_sheet(tileset_.string(), 16, 16);
        ASSERT_FALSE(sheet_.empty());
    }

    Rgba picture(int tile, int cw, int ch) const {
        return termweave::detail::composite_layers(sheet_, std::vector<int>{tile}, cw, ch);
    }

    // Steps the tile screen through its frames and checks the region's cells in each; the text
    // area's origin is found once, where the first frame's tiles match best.
    void check_frames(int cw, int ch, int max_origin, double tolerance) {
        const bool smooth = tolerance > 0;
        unsigned long w = window_titled("frame 1");
        ASSERT_NE(w, 0u) << "frame 1 never shown";
        Picture shot = grab(server_->display(), w);
        int ox = 0, oy = 0;
        double best = 1e9;
        for (int y = 0; y <= max_origin; y++)
            for (int x = 0; x <= max_origin; x++) {
                double d = 0;
                for (int i = 0; i < 12; i++)
                    d += cell_distance(shot, picture(i, cw, ch), i / 4, i % 4, x, y, smooth);
                if (d < best)
                    best = d, ox = x, oy = y;
            }
        auto shows = [&](int tile, int row, int col) {
            return cell_distance(shot, picture(tile, cw, ch), row, col, ox, oy, smooth) <= tolerance;
        };
        for (int i = 0; i < 12; i++)
            EXPECT_TRUE(shows(i, i / 4, i % 4))
                << "frame 1, tile " << i << ": "
                << cell_distance(shot, picture(i, cw, ch), i / 4, i % 4, ox, oy, smooth);
        for (int frame = 2; frame <= 4; frame++) {
            xdotool({"windowfocus", "--sync", std::to_string(w)});
            xdotool({"key", "space"});
            w = window_titled("frame " + std::to_string(frame));
            ASSERT_NE(w, 0u) << "frame " << frame << " never shown";
            shot = grab(server_->display(), w);
            EXPECT_EQ(shows(6, 1, 2), frame != 3) << "frame " << frame << ": the cell under the text window";
            EXPECT_TRUE(shows(4, 1, 0)) << "frame " << frame;
            EXPECT_TRUE(shows(11, 2, 3)) << "frame " << frame;
        }
        window_ = w;
    }

    fs::path tileset_ = build_dir() / "share" / "velmoor" / "gfx16.dv4ct";
    fs::path program_ = build_dir() / "tests" / "termweave-tiletest";
    std::optional<XServer> server_;
    std::vector<Rgba> sheet_;
    unsigned long window_ = 0;
};

TEST_F(TileScreens, XtermAsAVt340ShowsTheTilesAsSixels) {
    if (!have_program("xterm"))
        GTEST_SKIP() << "xterm is missing";
    // The 6 x 13 font fixes the cell size, whatever the program measures.
    Child xterm({"xterm", "-ti", "vt340", "-fn", "6x13", "-geometry", "40x10+0+0", "-e", program_.string(),
                 tileset_.string()});
    check_frames(6, 13, 8, 0);
}

TEST_F(TileScreens, KittyShowsTheTilesAsPlacements) {
    if (!have_program("kitty"))
        GTEST_SKIP() << "kitty is missing";
    // Software OpenGL, and a font whose cells are 9 x 20 pixels at this size; kitty scales the
    // pictures smoothly, so cells are compared by their mean difference.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    Child kitty({"kitty", "--config", "NONE", "-o", "font_size=11", "-o", "remember_window_size=no", "-o",
                 "initial_window_width=40c", "-o", "initial_window_height=10c", program_.string(),
                 tileset_.string()});
    check_frames(9, 20, 4, 24);
}

TEST_F(TileScreens, TheSdlWindowShowsTheTilesAndAClickTravelsToTheProgram) {
    fs::path font = build_dir() / "share" / "velmoor" / "font14.png";
    Child window({program_.string(), "--interface", "sdl", tileset_.string(), font.string()});
    check_frames(8, 14, 0, 0);
    if (HasFatalFailure())
        return;
    // A click on the region's cell (2, 3) comes back as its binding.
    xdotool({"mousemove", "--window", std::to_string(window_), std::to_string(3 * 8 + 4),
             std::to_string(2 * 14 + 7)});
    xdotool({"click", "1"});
    EXPECT_NE(window_titled("clicked 2,3"), 0u);
}

} // namespace
