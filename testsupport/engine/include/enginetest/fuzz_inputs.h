// Arbitrary bytes fed to the engine as a save file, as a level file, as the commands and answers
// of a game's log and as the score file; shared by the fuzz target and the test that replays its
// findings.
#pragma once

#include "common_options.h"
#include "engine.h"
#include "enginetest/quiet_procs.h"
#include "savelog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace enginetest {

// What the engine made of one input, for the test that keeps the fuzzer's findings.
struct FeedOutcome {
    dv_log_status save_status = LS_INVALID; // the bytes as a save file
    dv_play_status save_replay = ERR_BAD_FILE;
    bool level_loaded = false; // the bytes as a level file
    size_t level_objects = 0;
    int largest_stack = 0;
    int created = DVCREATE_FAIL; // a game of the bytes' commands
    dv_play_status commands_played = ERR_BAD_FILE;
    int score_entries = 0; // the bytes as the score file
};

namespace fuzzdetail {

// Reads small values off the fuzzer's bytes; zeros once they run out.
class Bytes {
  public:
    Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool more() const { return pos_ < size_; }
    int u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    int s8() { return static_cast<int8_t>(u8()); }
    int s16() { return static_cast<int16_t>(u8() | u8() << 8); }

  private:
    const uint8_t *data_;
    size_t size_, pos_ = 0;
};

inline void play_as_save_file(const uint8_t *data, size_t size, FeedOutcome &out) {
    int fd = memfd_create("fuzz-save", 0);
    if (fd < 0)
        return;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        dv_game_info info;
        out.save_status = dv_get_savegame_status(fd, &info);
        out.save_replay = dv_play_game(fd, FM_REPLAY);
    }
    close(fd);
}

inline void load_as_level_file(const uint8_t *data, size_t size, FeedOutcome &out) {
    std::string path = "/tmp/fuzz-level-" + std::to_string(getpid()) + ".lev";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        dv::Game g;
        dv::S.game = &g;
        dv::Level &level = g.levels[1];
        out.level_loaded = dv::load_level_file(g, level, path);
        out.level_objects = level.objs.size();
        for (const dv::Obj &o : level.objs)
            out.largest_stack = std::max(out.largest_stack, o.quan);
        dv::S.game = nullptr;
        std::remove(path.c_str());
    }
}

inline dv::Command fuzzed_command(Bytes &in, const dv_cmd_desc *commands, int ncommands) {
    dv::Command c;
    int which = in.u8() % (ncommands + 1);
    c.name = which < ncommands ? commands[which].name : "frobnicate";
    c.argtype = static_cast<unsigned>(in.u8());
    c.dir = in.s8() % 16;
    c.x = in.s16();
    c.y = in.s16();
    c.invlet = static_cast<char>(in.u8());
    c.limit = in.s16();
    c.str = std::string(static_cast<size_t>(in.u8() % 4), static_cast<char>('A' + in.u8() % 26));
    return c;
}

inline dv::Answer fuzzed_answer(Bytes &in) {
    static const char kinds[] = "ydplmok";
    dv::Answer a;
    a.kind = kinds[in.u8() % 7];
    int nints = in.u8() % 6;
    for (int i = 0; i < nints; i++)
        a.ints.push_back(in.s16());
    if (in.u8() & 1)
        a.text = std::string(static_cast<size_t>(in.u8() % 3), static_cast<char>(in.u8()));
    return a;
}

// The score list read from the bytes, in a folder of its own: every entry's text terminated.
inline void read_as_score_file(const uint8_t *data, size_t size, const dv_window_procs *procs,
                               FeedOutcome &out) {
    std::string dir = "/tmp/fuzz-scores-" + std::to_string(getpid()) + "/";
    mkdir(dir.c_str(), 0700);
    if (FILE *f = std::fopen((dir + "record").c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        const char *paths[PREFIX_COUNT] = {"", "", dir.c_str(), dir.c_str(), "", ""};
        dv_lib_init(procs, paths);
        char msg[BUFSZ];
        dv_topten_entry *entries = dv_get_topten(&out.score_entries, msg, "fuzz", -1, 3, 1);
        for (int i = 0; i < out.score_entries; i++)
            if (strnlen(entries[i].entrytxt, BUFSZ) == BUFSZ || strnlen(entries[i].name, PL_NSIZ) == PL_NSIZ)
                std::abort();
        std::free(entries);
        dv_lib_exit();
    }
    std::remove((dir + "record").c_str());
    std::remove((dir + "record.lock").c_str());
    rmdir(dir.c_str());
}

} // namespace fuzzdetail

// A real game whose log holds commands and answers made of the bytes, well framed, so that
// restoring it runs every command on whatever arguments and answers the bytes say.
inline void restore_fuzzed_commands(const uint8_t *data, size_t size, FeedOutcome &out) {
    int fd = memfd_create("fuzz-game", 0);
    if (fd < 0)
        return;
    dv_option_desc *options = dv_get_options();
    char seed[] = "fuzz";
    for (dv_option_desc *o = options; o->name; o++)
        if (std::string(o->name) == "seed")
            o->value.s = seed;
    fuzzdetail::Bytes in(data, size);
    int mode = in.u8();
    for (dv_option_desc *o = options; o->name; o++) {
        std::string name = o->name;
        if (name == "mode")
            o->value.e = mode % 3 == 2 ? MODE_WIZARD : MODE_NORMAL;
        // a careless caller's values, unchecked
        if ((mode & 0x80) && (name == "role" || name == "race" || name == "gender" || name == "align" ||
                              name == "mode" || name == "polyinit"))
            o->value.i = in.s8();
    }
    int created = out.created = dv_create_game(fd, options);
    for (dv_option_desc *o = options; o->name; o++)
        if (std::string(o->name) == "seed")
            o->value.s = nullptr;
    dvlib_free_optlist(options);
    if (created != DVCREATE_OK) {
        close(fd);
        return;
    }
    int ncommands = 0;
    const dv_cmd_desc *commands = dv_get_commands(&ncommands);
    while (in.more()) {
        dv::LogRecord r;
        int kind = in.u8() % 16;
        if (kind == 0) {
            r.type = dv::REC_SETOPTION;
            r.text = in.u8() & 1 ? "autopickup=false" : "autopickup_rules=(\"*\",97,4,0);";
        } else if (kind == 1) {
            r.type = dv::REC_END;
        } else {
            r.cmd = fuzzdetail::fuzzed_command(in, commands, ncommands);
            int nanswers = in.u8() % 4;
            for (int i = 0; i < nanswers; i++)
                r.answers.push_back(fuzzdetail::fuzzed_answer(in));
        }
        dv::append_record(fd, r);
    }
    out.commands_played = dv_play_game(fd, FM_PLAY);
    close(fd);
}

// Everything the fuzz target does with one input; the regression test runs the kept inputs.
inline FeedOutcome feed_engine(const uint8_t *data, size_t size) {
    static dv_window_procs procs = quiet_procs();
    FeedOutcome out;
    // a game that ends scores it, and its score and lock files would otherwise land in the
    // current folder (the source tree, under the fuzz command)
    std::string dir = "/tmp/fuzz-games-" + std::to_string(getpid()) + "/";
    mkdir(dir.c_str(), 0700);
    const char *paths[PREFIX_COUNT] = {dir.c_str(), "", dir.c_str(), dir.c_str(), dir.c_str(), ""};
    dv_lib_init(&procs, paths);
    fuzzdetail::play_as_save_file(data, size, out);
    fuzzdetail::load_as_level_file(data, size, out);
    restore_fuzzed_commands(data, size, out);
    dv_lib_exit();
    std::filesystem::remove_all(dir);
    fuzzdetail::read_as_score_file(data, size, &procs, out);
    return out;
}

} // namespace enginetest
