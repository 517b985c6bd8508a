// The tiles a terminal is sent: the exact kitty commands, sixel images that decode back to the
// tile, the redraw of what changed, and whole frame sequences through a pseudo-terminal that
// answers the start-up questions as kitty or xterm would.
#include "graphics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <signal.h>
#include <sixel.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace termweave::detail;

// An unset variable gives an empty path, so the files are then looked for relative to the working
// directory.
std::filesystem::path build_dir() {
    const char *dir = std::getenv("VELMOOR_BUILD_DIR");
    return dir ? dir : "";
}

std::filesystem::path graphical_set() {
    return build_dir() / "share" / "velmoor" / "gfx16.dv4ct";
}

TEST(KittyCommands, ExactBytes) {
    // One opaque red pixel: the bytes ff 00 00 ff are "/wAA/w==" in base64.
    Rgba red{1, 1, {255, 0, 0, 255}};
    EXPECT_EQ(kitty_transmit(7, red), "\x1b_Ga=t,f=32,i=7,s=1,v=1,q=2,m=0;/wAA/w==\x1b\\");
    // The picture is fitted to one cell and C=1 leaves the cursor where it is. q=2 silences the
    // terminal's replies, which would otherwise arrive among the keys.
    EXPECT_EQ(kitty_place(7), "\x1b_Ga=p,i=7,c=1,r=1,C=1,q=2\x1b\\");
    // Row 2, column 4 counted from 0 becomes x=5, y=3: the command counts from 1 and names the
    // column first.
    EXPECT_EQ(kitty_delete_at(2, 4), "\x1b_Ga=d,d=p,x=5,y=3,q=2\x1b\\");
    EXPECT_EQ(kitty_delete_image(7), "\x1b_Ga=d,d=I,i=7,q=2\x1b\\");
}

TEST(KittyCommands, LargeImagesGoInChunksOfAtMost4096Bytes) {
    Rgba tile{32, 32, std::vector<uint8_t>(32 * 32 * 4, 0x41)}; // 4096 bytes: 5464 in base64
    std::string sent = kitty_transmit(3, tile);
    // The first group is the control data up to the semicolon, the second the payload up to the
    // closing ESC.
    std::regex chunk("\x1b_G([^;]*);([^\x1b]*)\x1b\\\\");
    std::vector<std::pair<std::string, std::size_t>> chunks;
    for (auto it = std::sregex_iterator(sent.begin(), sent.end(), chunk); it != std::sregex_iterator(); ++it)
        chunks.emplace_back((*it)[1], (*it)[2].length());
    ASSERT_EQ(chunks.size(), 2u);
    // Only the first chunk describes the picture. m=1 announces more, and the last chunk carries
    // nothing but m=0.
    EXPECT_EQ(chunks[0].first, "a=t,f=32,i=3,s=32,v=32,q=2,m=1");
    EXPECT_EQ(chunks[0].second, 4096u);
    EXPECT_EQ(chunks[1].first, "m=0");
    // 4096 bytes make 1366 groups of three, the last one padded, and 1366 * 4 = 5464 characters.
    // After the first 4096, 1368 are left.
    EXPECT_EQ(chunks[1].second, 5464u - 4096u);
}

TEST(Sixel, ATileDecodedBackEqualsTheTile) {
    std::vector<Rgba> sheet = load_tile_sheet(graphical_set(), 16, 16);
    // Guards the fixed tile numbers below, the highest of which is 600, before they are used as
    // indexes.
    ASSERT_GT(sheet.size(), 900u) << graphical_set();
    // One palette is made for the whole sheet and used for each tile, as the encoder gets it
    // ready-made.
    auto palette = sheet_palette(sheet);
    ASSERT_FALSE(palette.empty());
    // A wall, a floor, an object on its plate, a monster with its outline, a branding mark.
    for (int tile : {2, 19, 120, 600, static_cast<int>(sheet.size()) - 1}) {
        SCOPED_TRACE(tile);
        // The cell is as large as the tile, so no scaling takes part in the comparison.
        Rgba want = composite_layers(sheet, std::vector<int>{tile}, 16, 16);
        std::string sixel = sixel_encode(want, palette);
        ASSERT_TRUE(sixel.starts_with("\x1bP"));
        unsigned char *pixels = nullptr, *decoded_palette = nullptr;
        int w = 0, h = 0, colours = 0;
        sixel_allocator_t *allocator = nullptr;
        ASSERT_TRUE(SIXEL_SUCCEEDED(sixel_allocator_new(&allocator, nullptr, nullptr, nullptr, nullptr)));
        // The decoder returns one palette index per pixel and a separate palette of three bytes
        // per colour.
        ASSERT_TRUE(SIXEL_SUCCEEDED(sixel_decode_raw(reinterpret_cast<unsigned char *>(sixel.data()),
                                                     static_cast<int>(sixel.size()), &pixels, &w, &h,
                                                     &decoded_palette, &colours, allocator)));
        ASSERT_EQ(w, 16);
        ASSERT_EQ(h, 16);
        int wrong = 0;
        for (int i = 0; i < w * h; i++) {
            // Index to colour: entry 5 starts at byte 15. The comparison is exact, with no
            // tolerance for rounding in the colours.
            const unsigned char *c = &decoded_palette[pixels[i] * 3];
            const uint8_t *p = &want.pixels[static_cast<std::size_t>(i) * 4];
            wrong += c[0] != p[0] || c[1] != p[1] || c[2] != p[2];
        }
        EXPECT_EQ(wrong, 0);
        // The buffers came from this allocator, so they go back to it before its reference is
        // dropped.
        sixel_allocator_free(allocator, pixels);
        sixel_allocator_free(allocator, decoded_palette);
        sixel_allocator_unref(allocator);
    }
}

TEST(TileImages, LayersStackAndScaleToTheCell) {
    Rgba floor{2, 1, {10, 20, 30, 255, 10, 20, 30, 255}};
    Rgba thing{2, 1, {200, 0, 0, 255, 0, 0, 0, 0}}; // the right half is transparent
    // Later layers lie on top, and 2 x 1 doubles to 4 x 2. Columns 0 and 1 come from the opaque
    // red pixel; columns 2 and 3 come from the transparent one, where the floor shows through.
    Rgba cell = composite_layers({floor, thing}, std::vector<int>{0, 1}, 4, 2);
    const std::vector<uint8_t> left = {200, 0, 0, 255}, right = {10, 20, 30, 255};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(std::vector<uint8_t>(cell.pixels.begin() + (y * 4 + x) * 4,
                                           cell.pixels.begin() + (y * 4 + x) * 4 + 4),
                      x < 2 ? left : right)
                << x << "," << y;
}

// ---- the redraw ----

std::string describe(const std::vector<TileOp> &ops) {
    // Writes each operation as a sign, "row,col" and its layers: "+" for a tile in an empty cell,
    // "~" for one that replaces another, "-" for a removal, which has no layers. Layers 1 and 9
    // replacing the tile at row 0, column 1 read "~0,1:1:9 ".
    std::string out;
    for (const TileOp &op : ops) {
        out += (op.layers.empty() ? "-"
                : op.replaces     ? "~"
                                  : "+") +
               std::to_string(op.row) + "," + std::to_string(op.col);
        for (int layer : op.layers)
            out += ":" + std::to_string(layer);
        out += " ";
    }
    return out;
}

TEST(TileRedraw, FrameSequencesSendOnlyWhatChanged) {
    TileScreen screen;
    // Four rows of three columns. The last row is kept for text, so a tile wanted in row 3 is
    // never sent at this size.
    screen.resize(4, 3);
    // The steps share one screen and run in order, each building on what the earlier ones left
    // wanted and shown. Inserting or moving a step changes what the later ones send.
    struct Step {
        const char *what;
        std::function<void()> change;
        const char *sent;
    } steps[] = {
        {"first frame",
         [&] {
             for (int c = 0; c < 3; c++)
                 screen.want(0, c, std::vector<int>{c});
         },
         "+0,0:0 +0,1:1 +0,2:2 "},
        {"nothing changed", [] {}, ""},
        {"a tile changes",
         [&] {
             screen.want(0, 1, std::vector<int>{1, 9});
         },
         "~0,1:1:9 "},
        {"the same tile drawn again",
         [&] {
             screen.want(0, 1, std::vector<int>{1, 9});
         },
         ""},
        {"a menu opens over the map",
         [&] {
             screen.want_none(0, 1);
             screen.want_none(0, 2);
         },
         "-0,1 -0,2 "},
        {"the menu closes",
         [&] {
             screen.want(0, 1, std::vector<int>{1, 9});
             screen.want(0, 2, std::vector<int>{2});
         },
         "+0,1:1:9 +0,2:2 "},
        {"text written over a tile",
         [&] {
             // Text destroyed the picture at 0,0 while the tile is still wanted, so it is sent
             // again. No tile belongs to 1,1, so that call has no effect.
             screen.text_rewritten(0, 0);
             screen.text_rewritten(1, 1);
         },
         "~0,0:0 "},
        {"the last row stays text", [&] { screen.want(3, 0, std::vector<int>{4}); }, ""},
        {"the screen was cleared", [&] { screen.forget_shown(); }, "+0,0:0 +0,1:1:9 +0,2:2 "},
        {"a resize",
         [&] {
             // A resize drops the old wishes too: 0,1 and 0,2 are not sent again. With five rows,
             // row 3 is no longer the last and may hold a tile.
             screen.resize(5, 2);
             screen.want(0, 0, std::vector<int>{0});
             screen.want(3, 1, std::vector<int>{3});
         },
         "+0,0:0 +3,1:3 "},
    };
    for (const Step &s : steps) {
        s.change();
        // Taking the changes also records them as shown, which is why the "nothing changed" step
        // gets an empty list.
        EXPECT_EQ(describe(screen.take_changes()), s.sent) << s.what;
    }
}

// ---- whole frames through a pseudo-terminal ----

struct FakeTerminal {
    const char *name;
    const char *answers;
};

// Silence and the end of the program are kept apart: the first means try again, the second means
// stop reading.
enum class Output { none, some, closed };

// What the program writes within 200 ms, added to `all`.
Output read_output(int master, std::string &all) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0)
        return Output::none;
    char buf[65536];
    ssize_t n = read(master, buf, sizeof buf);
    // Linux reports a pseudo-terminal whose other side has closed as a read error and not as an
    // end of file, so both count as closed.
    if (n <= 0)
        return Output::closed;
    all.append(buf, static_cast<std::size_t>(n));
    return Output::some;
}

// Runs the tile test program on a pseudo-terminal of 10 x 20 cells that answers as `terminal`,
// and returns what it wrote for each frame.
std::vector<std::string> frames_sent(const FakeTerminal &terminal) {
    int master = -1;
    // The pixel fields are 0, so the cell size can only come from the terminal's answers.
    winsize size{10, 20, 0, 0};
    // Both strings are made before the fork, leaving the child little to do before it becomes the
    // other program.
    std::string program = (build_dir() / "tests" / "termweave-tiletest").string();
    std::string set = graphical_set().string();
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        // The test itself may run inside a multiplexer or under another TERM, and either could
        // keep the program from asking about graphics.
        unsetenv("TMUX");
        setenv("TERM", "xterm-256color", 1);
        execl(program.c_str(), program.c_str(), set.c_str(), static_cast<char *>(nullptr));
        // Reached only if execl() fails. _exit() leaves without running the exit handlers and
        // flushing the buffers copied from the test process.
        _exit(127);
    }
    std::vector<std::string> frames;
    std::string all;
    bool answered = false;
    std::size_t frame_start = 0;
    // A program that stalls ends the loop here. The caller then gets fewer than five frames, which
    // its size check reports.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (frames.size() < 4 && std::chrono::steady_clock::now() < deadline) {
        const Output got = read_output(master, all);
        if (got == Output::closed)
            break;
        if (got == Output::none)
            continue;
        // The query ends with this request, so seeing it means that the whole query has arrived.
        // The answers are sent once.
        if (!answered && all.find("\x1b[c") != std::string::npos) {
            answered = true;
            EXPECT_EQ(write(master, terminal.answers, std::strlen(terminal.answers)),
                      static_cast<ssize_t>(std::strlen(terminal.answers)));
            // The first frame starts behind the query, which itself contains graphics commands and
            // would spoil the counts.
            frame_start = all.size();
        }
        // The program sets the window title when a frame is complete, so the title "frame 1"
        // closes the first frame. The number comes from the frames already collected.
        std::string title = "\x1b]2;frame " + std::to_string(frames.size() + 1) + "\x07";
        if (auto at = all.find(title, frame_start); answered && at != std::string::npos) {
            frames.push_back(all.substr(frame_start, at - frame_start));
            frame_start = at + title.size();
            // The key lets the program go on to its next frame, so it is sent only after the
            // current one has been cut out.
            EXPECT_EQ(write(master, " ", 1), 1);
        }
    }
    // The last key ends the program; what it writes on the way out is the exit frame.
    const auto end_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end_deadline)
        if (read_output(master, all) == Output::closed)
            break;
    // substr() throws if the start lies past the end, so the start is held within the text.
    frames.push_back(all.substr(std::min(frame_start, all.size())));
    // The child has not been waited for yet, so the number still belongs to it even if it has
    // ended already; waitpid() then releases it.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    return frames;
}

// The cells (row,col from 1) of one kind of command in a frame, in order.
std::string cells_of(const std::string &frame, const std::string &command) {
    // The command has to follow the cursor move directly, which ties it to that cell. It is itself
    // a regular expression, so callers escape its special characters.
    std::regex r("\x1b\\[(\\d+);(\\d+)H(" + command + ")");
    std::string out;
    for (auto it = std::sregex_iterator(frame.begin(), frame.end(), r); it != std::sregex_iterator(); ++it)
        out += (*it)[1].str() + "," + (*it)[2].str() + " ";
    return out;
}

std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    // Plain text search, unlike cells_of(), so brackets need no escaping here.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST(TileFrames, KittyGetsEachPictureOnceAndPlacementsForTheCellsThatChanged) {
    auto frames = frames_sent({"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;c"});
    // Four drawn frames and what is written on exit.
    ASSERT_EQ(frames.size(), 5u);
    // Four backslashes in the source are two in the expression, which match the single one that
    // ends a kitty command.
    const std::string place = "\x1b_Ga=p,i=\\d+,c=1,r=1,C=1,q=2\x1b\\\\";
    const std::string remove = "\x1b_Ga=d,d=p,x=\\d+,y=\\d+,q=2\x1b\\\\";
    EXPECT_EQ(count(frames[0], "\x1b_Ga=t,"), 12u) << "twelve pictures, and none for the last row";
    // The pictures are cell-sized, 10 x 20, so the terminal has nothing to smooth.
    EXPECT_EQ(count(frames[0], ",s=10,v=20,"), 12u);
    EXPECT_EQ(cells_of(frames[0], place), "1,1 1,2 1,3 1,4 2,1 2,2 2,3 2,4 3,1 3,2 3,3 3,4 ");
    EXPECT_EQ(count(frames[1], "\x1b_Ga=t,"), 1u) << "the new stack of layers is a new picture";
    // Kitty placements stay until deleted, so a changed cell needs its old one removed besides the
    // new one.
    EXPECT_EQ(cells_of(frames[1], remove), "2,2 ");
    EXPECT_EQ(cells_of(frames[1], place), "2,2 ");
    EXPECT_EQ(cells_of(frames[2], remove), "2,2 2,3 ") << "the text window removes the tiles under it";
    EXPECT_EQ(cells_of(frames[2], place), "");
    EXPECT_EQ(count(frames[3], "\x1b_Ga=t,"), 0u) << "pictures are kept";
    EXPECT_EQ(cells_of(frames[3], place), "2,2 2,3 ");
    // Twelve pictures from the first frame and one from the second make 13; the third and fourth
    // frames added none.
    EXPECT_EQ(count(frames[4], "\x1b_Ga=d,d=I,"), 13u) << "exit removes every picture of ours";
    // In the list a column is followed by a space, so "10," can only be row 10, the last one.
    for (const std::string &f : frames)
        EXPECT_EQ(cells_of(f, place).find("10,"), std::string::npos) << "nothing on the last row";
}

TEST(TileFrames, SixelGetsAnImagePerChangedCellAndTextWindowsEraseTheirCells) {
    auto frames =
        frames_sent({"xterm -ti vt340",
                     "\x1bP>|XTerm(379)\x1b\\\x1b[?1;0;1024S\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;16;22;28c"});
    ASSERT_EQ(frames.size(), 5u);
    const std::string sixel = "\x1bP[0-9;]*q";
    EXPECT_EQ(cells_of(frames[0], sixel), "1,1 1,2 1,3 1,4 2,1 2,2 2,3 2,4 3,1 3,2 3,3 3,4 ");
    // A new image paints over the old pixels, so a changed cell costs one image and no removal.
    EXPECT_EQ(cells_of(frames[1], sixel), "2,2 ");
    // Sixel pixels have no identity to delete by. Erasing the one character at the cursor clears
    // them with the cell.
    EXPECT_EQ(cells_of(frames[2], "\x1b\\[X"), "2,2 2,3 ");
    EXPECT_EQ(cells_of(frames[2], sixel), "");
    // The terminal stores no sixel pictures, so the uncovered cells are sent as full images again.
    EXPECT_EQ(cells_of(frames[3], sixel), "2,2 2,3 ");
    // The pictures are cell-sized: 6 x 13.
    EXPECT_NE(frames[0].find("\"1;1;6;13"), std::string::npos);
}

TEST(TileFrames, ATerminalWithoutGraphicsGetsNoTileCommands) {
    auto frames =
        frames_sent({"xterm as it starts", "\x1bP>|XTerm(379)\x1b\\\x1b[6;17;9t\x1b[?64;1;2;6;9;15;22c"});
    ASSERT_EQ(frames.size(), 5u);
    // The exit frame is included: with no pictures sent, there must be none to clean up.
    for (const std::string &f : frames) {
        EXPECT_EQ(count(f, "\x1b_G"), 0u);
        EXPECT_EQ(count(f, "\x1bP"), 0u);
    }
}

} // namespace
