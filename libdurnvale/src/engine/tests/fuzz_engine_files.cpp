// Feeds arbitrary bytes to the engine as a save file and as a level file: never a crash.
#include "../engine.h"
#include "quiet_procs.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The procedures are static because the library keeps no copy that this code could rely on,
    // and the same quiet set serves each input.
    static dv_window_procs procs = enginetest::quiet_procs();
    dv_lib_init(&procs, nullptr);
    int fd = memfd_create("fuzz-save", 0);
    if (fd < 0)
        return 0;
    // If the write falls short, the save half is skipped, but the level half below still gets the
    // input.
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        dv_game_info info;
        dv_get_savegame_status(fd, &info);
        dv_play_game(fd, FM_REPLAY);
    }
    close(fd);

    std::string path = "/tmp/fuzz-level-" + std::to_string(getpid()) + ".lev";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        dv::Game g;
        // S.game points at a local, so it is set back to null before g goes out of scope.
        dv::S.game = &g;
        dv::load_level_file(g, g.levels[1], path);
        dv::S.game = nullptr;
        std::remove(path.c_str());
    }
    dv_lib_exit();
    return 0;
}
