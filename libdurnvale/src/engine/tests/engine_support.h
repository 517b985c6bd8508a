// Running dvscript on scripts and reading its traces, for the engine's tests.
#pragma once

#include "durnvale.h"
#include "testsupport/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

// A scratch folder holding the data, score and game files of one test.
struct Sandbox {
    testsupport::TempDir dir;
    std::filesystem::path game(const std::string &name = "game.dvgame") const { return dir / name; }

    // dvscript on a file of this folder, with this folder for levels and scores.
    testsupport::RunResult dvscript(const std::string &mode, const std::string &file,
                                    const std::string &script) const {
        testsupport::write_file(dir / "script.txt", script);
        return testsupport::run({testsupport::build_program("dvscript").string(), "--data",
                                 dir.path().string(), "--scores", dir.path().string(), mode,
                                 (dir / file).string(), (dir / "script.txt").string()});
    }

    // The trace; a new game is always made in place of the file of that name (dvscript never
    // overwrites one).
    std::string run(const std::string &mode, const std::string &file, const std::string &script) const {
        if (mode == "--new")
            std::filesystem::remove(dir / file);
        testsupport::RunResult r = dvscript(mode, file, script);
        return r.out + r.err;
    }
};

inline std::vector<std::string> lines_with(const std::string &trace, const std::string &prefix) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// What the player was shown: every display callback of the trace, without the greeting.
inline std::vector<std::string> display_lines(const std::string &trace) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    std::string line;
    const char *shown[] = {"message ",      "status ",    "screen ", "outrip ",
                           "level_changed", "list_items", "delay",   "  "};
    while (std::getline(in, line)) {
        if (line.rfind("message T1 c61 ", 0) == 0 || line.rfind("final map", 0) == 0)
            continue;
        if (line.rfind("play_game", 0) == 0)
            break;
        for (const char *prefix : shown)
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
                break;
            }
    }
    return out;
}

// The trace from the line "final map" on: where the game ended and what the player saw.
inline std::string final_state(const std::string &trace) {
    size_t at = trace.find("final map");
    std::vector<std::string> statuses = lines_with(trace, "status ");
    return (statuses.empty() ? "" : statuses.back()) + "\n" +
           (at == std::string::npos ? "" : trace.substr(at));
}

// What the engine says about a file, asked as the client asks when it lists its games.
inline dv_log_status status_of(const std::filesystem::path &path) {
    static const dv_window_procs no_procs = {};
    dv_lib_init(&no_procs, nullptr);
    int fd = open(path.c_str(), O_RDWR);
    dv_log_status s = dv_get_savegame_status(fd, nullptr);
    close(fd);
    dv_lib_exit();
    return s;
}

// Plays a game file through the given callbacks, as the client does with one file descriptor.
inline dv_play_status play_file(const std::filesystem::path &path, const dv_window_procs &procs,
                                dv_followmode mode = FM_PLAY) {
    dv_lib_init(&procs, nullptr);
    int fd = open(path.c_str(), O_RDWR);
    dv_play_status status = dv_play_game(fd, mode);
    close(fd);
    dv_lib_exit();
    return status;
}

} // namespace enginetest
