// The layout of the game windows and the colour rules, computed without a terminal.
#include "dvcurses/color.h"
#include "dvcurses/settings.h"
#include "dvcurses/windows.h"

#include <gtest/gtest.h>

namespace {

// Checks the layout and colour functions as plain calls: sizes, options or terminal capabilities
// go in as arguments and the returned values are compared. The helper here supplies base options
// from which the table of known screens departs one option at a time, while the sweep builds its
// own inputs and checks sums and bounds instead of fixed results. The colour tests run tables of
// capability records through the pair plan, the frame pair and the attributes. The tests share no
// changing state, so their order does not matter.
layout_input defaults(int cols, int lines) {
    return {lines, cols, 8, true, AB_AUTO, true, FRAME_ALL, 21, 79};
}

TEST(Layout, KnownScreens) {
    struct Case {
        const char *what;
        layout_input in;
        layout_result out;
    };
    // With 60 tile rows on 40 lines the map cannot get all it asks for: it takes the 37 rows left
    // beside the two other windows of 2 and 1 rows.
    layout_input tall_tiles = defaults(80, 40);
    tall_tiles.tile_rows = 60;
    layout_input sidebar_on = defaults(100, 40);
    sidebar_on.sidebar = AB_TRUE;
    layout_input no_frames = defaults(132, 50);
    no_frames.frames = FRAME_NONE;
    layout_input no_hints = defaults(132, 50);
    no_hints.extrawin = false;
    const Case cases[] = {
        // msg map status extra | width sidebar padding | hlines vline outer
        {"80x24", defaults(80, 24), {2, 21, 1, 0, 80, 0, 0, false, false, false}},
        {"132x50", defaults(132, 50), {3, 21, 8, 13, 79, 50, 0, true, true, true}},
        {"100x24", defaults(100, 24), {2, 21, 1, 0, 79, 20, 0, false, true, false}},
        {"100x40", defaults(100, 40), {3, 21, 8, 3, 98, 0, 9, true, false, true}},
        {"100x40 sidebar on", sidebar_on, {3, 21, 8, 5, 79, 20, 0, true, true, false}},
        {"tall tiles", tall_tiles, {2, 37, 1, 0, 80, 0, 0, false, false, false}},
        {"132x50 no frames", no_frames, {3, 21, 8, 15, 79, 52, 0, true, true, false}},
        {"132x50 no hints", no_hints, {3, 21, 22, 0, 79, 50, 0, true, true, true}},
    };
    for (const Case &c : cases) {
        layout_result r = compute_layout(c.in);
        EXPECT_EQ(r.statusheight, c.out.statusheight) << c.what;
        EXPECT_EQ(r.mapheight, c.out.mapheight) << c.what;
        EXPECT_EQ(r.msgheight, c.out.msgheight) << c.what;
        EXPECT_EQ(r.extraheight, c.out.extraheight) << c.what;
        EXPECT_EQ(r.mapwidth, c.out.mapwidth) << c.what;
        EXPECT_EQ(r.sidebarwidth, c.out.sidebarwidth) << c.what;
        EXPECT_EQ(r.map_padding, c.out.map_padding) << c.what;
        EXPECT_EQ(r.horizontal_lines, c.out.horizontal_lines) << c.what;
        EXPECT_EQ(r.vertical_line, c.out.vertical_line) << c.what;
        EXPECT_EQ(r.outer_frame, c.out.outer_frame) << c.what;
    }
}

// Whatever the size and options, the windows fill the screen exactly and never overlap it.
TEST(Layout, EverySizeAndOptionFitsTheScreen) {
    // The steps of 3 and 7 keep the sweep short but still mix odd and even sizes: 24 heights by 29
    // widths by 48 option sets, 33408 layouts in all.
    for (int lines = 1; lines <= 70; lines += 3)
        for (int cols = 1; cols <= 200; cols += 7)
            for (int sidebar : {AB_FALSE, AB_TRUE, AB_AUTO})
                for (int frames : {FRAME_ALL, FRAME_NONE})
                    for (int msgheight : {1, 3, 8, 40})
                        for (bool extra : {false, true}) {
                            layout_input in{lines, cols, msgheight, true, sidebar, extra, frames, 21, 79};
                            layout_result r = compute_layout(in);
                            // A frame takes a row or column on both sides, hence 2 in each
                            // direction. Horizontal lines cost 2 rows, and a third one when there
                            // is an extra window to divide off.
                            int O = r.outer_frame ? 2 : 0, hl = r.horizontal_lines ? 2 : 0;
                            if (r.horizontal_lines && r.extraheight)
                                hl = 3;
                            int rows = r.msgheight + r.mapheight + r.statusheight + r.extraheight + O + hl;
                            int width = r.mapwidth + r.sidebarwidth + O + (r.vertical_line ? 1 : 0);
                            std::string what = std::to_string(cols) + "x" + std::to_string(lines) +
                                               " sidebar " + std::to_string(sidebar) + " msg " +
                                               std::to_string(msgheight);
                            // The map and the messages each keep at least one row, so a single
                            // line can never hold both and the sum is checked from the next height
                            // on.
                            if (lines > 1) {
                                EXPECT_EQ(rows, lines) << what;
                            }
                            EXPECT_EQ(width, cols) << what;
                            EXPECT_GE(r.mapheight, 1) << what;
                            EXPECT_GE(r.msgheight, 1) << what;
                            EXPECT_GE(r.map_padding, 0) << what;
                            // Messages may exceed the requested height only by taking spare rows.
                            // At 70 lines a request of 8 is bounded by max(8, 70 - 21 - 3) = 46.
                            EXPECT_LE(r.msgheight, std::max(msgheight, lines - 21 - 3)) << what;
                        }
}

TEST(Colours, PairsFollowWhatTheTerminalHas) {
    struct Case {
        const char *what;
        color_caps caps;
        bool darkgray;
        size_t pairs;
        pair_def first; // pair 1: black, shown as dark gray or blue
        int frame_pair;
    };
    // Curses numbers its pairs from 0 and pair 0 is the terminal's default, so 72 available pairs
    // leave 71 to define. That also rules out pair 72 for the frame, which falls back to pair 8.
    const Case cases[] = {
        {"256 colours", {true, 256, 256}, true, 72, {1, 8, 0}, 72},
        {"256 colours, no dark gray", {true, 256, 256}, false, 72, {1, 4, 0}, 72},
        {"16 colours, 72 pairs", {true, 72, 16}, true, 71, {1, 8, 0}, 8},
        {"8 colours, 64 pairs", {true, 64, 8}, true, 8, {1, 4, 0}, 8},
        {"8 colours, 256 pairs", {true, 256, 8}, true, 65, {1, 4, 0}, 72},
        {"no colours", {false, 0, 0}, true, 0, {0, 0, 0}, 0},
    };
    for (const Case &c : cases) {
        std::vector<pair_def> plan = color_pair_plan(c.caps, c.darkgray);
        EXPECT_EQ(plan.size(), c.pairs) << c.what;
        for (const pair_def &p : plan) {
            // The comparison is strict because the highest usable pair or colour number is one
            // below the count the terminal reports.
            EXPECT_LT(p.pair, c.caps.pairs) << c.what;
            EXPECT_LT(p.fg, c.caps.colors) << c.what << " pair " << p.pair;
            EXPECT_LT(p.bg, c.caps.colors) << c.what << " pair " << p.pair;
        }
        if (!plan.empty()) {
            EXPECT_EQ(plan[0].pair, c.first.pair) << c.what;
            EXPECT_EQ(plan[0].fg, c.first.fg) << c.what;
            EXPECT_EQ(plan[0].bg, c.first.bg) << c.what;
        }
        EXPECT_EQ(frame_pair_for(c.caps), c.frame_pair) << c.what;
    }
    // A foreground equal to its background becomes black.
    std::vector<pair_def> plan = color_pair_plan({true, 256, 256}, true);
    // Pair numbers are 1 + 8 * background + foreground, and pair 1 sits at index 0, hence the
    // final - 1: green (2) on green is pair 19 at index 18.
    EXPECT_EQ(plan[1 + 8 * 2 + 2 - 1].fg, 0); // green on green
}

TEST(Colours, Attributes) {
    const color_caps many{true, 256, 256}, eight{true, 64, 8}, none{false, 0, 0};
    struct Case {
        color_caps caps;
        int color, bg;
        attr_t expected;
    };
    // With many pairs, colour 12 on background 2 uses its low three bits, 4, for pair 1 + 4 + 16 =
    // 21 and gets bold for being bright. With 64 pairs the background is dropped, so 2 on 3 is
    // just pair 3. Without colours only the bold of bright colours is left.
    const Case cases[] = {
        {many, 11, 0, COLOR_PAIR(4) | A_BOLD},
        {many, 9, 1, COLOR_PAIR(65)},
        {many, 2, 3, COLOR_PAIR(1 + 2 + 24)},
        {many, 8, 0, COLOR_PAIR(1)},
        {many, 12, 2, COLOR_PAIR(5 + 16) | A_BOLD},
        {eight, 9, 1, COLOR_PAIR(2) | A_BOLD},
        {eight, 2, 3, COLOR_PAIR(3)},
        {eight, 15, 0, COLOR_PAIR(8) | A_BOLD},
        {none, 11, 0, A_BOLD},
        {none, 2, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(color_attr_for(c.caps, c.color, c.bg), c.expected)
            << "colour " << c.color << " on " << c.bg << " with " << c.caps.pairs << " pairs";
}

TEST(Colours, Palettes) {
    EXPECT_EQ(palette_colors(PALETTE_NONE), nullptr);
    // A number that names no palette must give null just as "none" does, so a caller has one case
    // to test for.
    EXPECT_EQ(palette_colors(12), nullptr);
    const unsigned char(*redmond)[3] = palette_colors(PALETTE_REDMOND);
    // A fatal check, since the next lines index through the pointer.
    ASSERT_NE(redmond, nullptr);
    EXPECT_EQ(redmond[1][0], 0x80);
    EXPECT_EQ(redmond[7][2], 0xc0);
    const unsigned char(*tertiary)[3] = palette_colors(PALETTE_TERTIARY);
    EXPECT_EQ(tertiary[0][0], 0x22);
    EXPECT_EQ(tertiary[0][1], 0x40);
    EXPECT_EQ(tertiary[0][2], 0x3d);
}

} // namespace
