// Screen tests of a running game share a few steps: answering the "--More--" of messages (the
// opening greeting is longer than an 80-column message line) until the game awaits a command,
// finding the hero on the map, and a first level that is the same in every run.
#pragma once

#include "testsupport/process.h"
#include "testsupport/screen.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace testsupport {

// Presses Return at every "--More--" until the status lines show without one. The screen is only
// ever updated at a key read, so it shows either a wait at the marker or the command prompt.
inline bool past_more(Screen &screen) {
    for (int i = 0; i < 20; i++) {
        bool shown = screen.wait_until([](const std::string &s) {
            return s.find("--More--") != std::string::npos || s.find(" T:") != std::string::npos;
        });
        if (!shown)
            return false;
        std::string before = screen.text();
        if (before.find("--More--") == std::string::npos)
            return true;
        screen.send_keys({"Enter"});
        screen.wait_until([&](const std::string &s) { return s != before; });
    }
    return false;
}

// The screen column of a byte of a line, in characters: the map's walls and floor are not ASCII.
inline std::size_t character_column(const std::string &line, std::size_t byte) {
    return static_cast<std::size_t>(
        std::count_if(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(byte),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// The screen column of the hero, or -1.
inline int hero_column(const Screen &screen) {
    for (const std::string &line : screen.lines())
        if (std::size_t at = line.find('@'); at != std::string::npos)
            return static_cast<int>(character_column(line, at));
    return -1;
}

// The shipped game data with a first level of two lit rows of five floor squares, the up stairs
// (where the hero starts) in the north-west corner: a step east is always free, where a random
// level may put a wall, a door or a monster beside the hero.
struct ClosetLevel {
    TempDir dir;
    ClosetLevel() {
        namespace fs = std::filesystem;
        fs::path shipped = build_program("velmoor").parent_path().parent_path() / "share/velmoor";
        for (const auto &entry : fs::directory_iterator(shipped))
            if (entry.path().extension() == ".dv4ct")
                fs::copy_file(entry.path(), dir / entry.path().filename().string());
        write_file(dir / "closet.des", "MAZE: \"dlvl1\", ' '\n"
                                       "GEOMETRY: left, top\n"
                                       "MAP\n"
                                       "-------\n"
                                       "|.....|\n"
                                       "|.....|\n"
                                       "-------\n"
                                       "ENDMAP\n"
                                       "REGION: (0,0,6,3), lit, \"ordinary\"\n"
                                       "STAIR: (1,1), up\n"
                                       "STAIR: (5,2), down\n");
        RunResult made = run({build_program("mapwright").string(), "-o", dir.path().string() + "/",
                              (dir / "closet.des").string()});
        EXPECT_EQ(made.status, 0) << made.err;
    }
    ScreenOptions options(int cols = 80, int rows = 24) const {
        return {cols, rows, "xterm-256color", {{"DURNVALEDIR", dir.path()}}};
    }
};

} // namespace testsupport
