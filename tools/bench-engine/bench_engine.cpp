// Writes game logs of 25,000 to 100,000 commands, then times how fast the engine restores them.
#include "durnvale.h"
#include "enginetest/new_game.h"
#include "enginetest/quiet_procs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

long commands_left = 0;
long step = 0;

void quiet_menu(dv_menulist *ml, const char *, int, int, void *arg, dv_menu_callback cb) {
    std::free(ml->items);
    cb(nullptr, 0, arg);
}
void quiet_objects(dv_objlist *ol, const char *, int, int, void *arg, dv_objmenu_callback cb) {
    std::free(ol->items);
    cb(nullptr, 0, arg);
}
dv_direction east(const char *, dv_bool) {
    return DIR_E;
}
char answer_no(const char *, const char *, char) {
    return 'n';
}
void no_text(const char *, void *arg, dv_getlin_callback cb) {
    cb("\033", arg);
}
void no_progress(int) {}

// Plays a mix of commands that keeps the hero alive: a warding word underfoot, then mostly rest.
void next_command(dv_bool, dv_bool, dv_bool, void *arg, dv_cmd_callback cb) {
    dv_cmd_and_arg ca;
    std::memset(&ca, 0, sizeof ca);
    if (commands_left-- <= 0) {
        dv_exit_game(EXIT_SAVE);
        return;
    }
    static const char *const mix[] = {"search", "wait", "lookhere", "search", "inventory", "wait", "redraw"};
    ca.cmd = step == 0 ? "elbereth" : mix[step % 7];
    step++;
    cb(&ca, arg);
}

// The quiet table of the engine's tests, with answers for the questions the command mix asks.
dv_window_procs make_procs(bool playing) {
    dv_window_procs p = enginetest::quiet_procs();
    if (playing)
        p.win_request_command = next_command;
    p.win_display_menu = quiet_menu;
    p.win_display_objects = quiet_objects;
    p.win_getdir = east;
    p.win_yn_function = answer_no;
    p.win_getlin = no_text;
    p.win_load_progress = no_progress;
    return p;
}

} // namespace

int main() {
    char path[] = "/tmp/bench-engine-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return 1;
    const char *dirs[PREFIX_COUNT] = {"/tmp", "/nonexistent", "/tmp", "/tmp", "/tmp", "/tmp"};
    for (long n : {25000L, 50000L, 100000L}) {
        dv_window_procs playing = make_procs(true);
        dv_lib_init(&playing, dirs);
        if (ftruncate(fd, 0) != 0) // a new game is only made in an empty file
            return 1;
        enginetest::create_game(fd,
                                {{"seed", enginetest::text("bench")}, {"hunger", enginetest::flag(false)}});
        commands_left = n;
        step = 0;
        dv_play_game(fd, FM_PLAY);
        dv_lib_exit();

        dv_window_procs restoring = make_procs(false);
        dv_lib_init(&restoring, dirs);
        auto start = std::chrono::steady_clock::now();
        dv_play_status status = dv_play_game(fd, FM_PLAY);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        dv_lib_exit();
        std::printf("%6ld commands: restored in %.3f s, %.0f commands per second (status %d)\n", n, seconds,
                    static_cast<double>(n) / seconds, status);
    }
    close(fd);
    unlink(path);
    return 0;
}
