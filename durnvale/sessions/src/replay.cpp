// Replays of local games. The menus switch between the finished games of the log folder and the
// current ones of the save folder; the chosen game is played back by the engine in replay mode,
// stepping forward and back, until the user leaves it.
#include "dvcurses/replay.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "durnvale_client.h"
#include "dvcurses/dialog.h"
#include "dvcurses/menu.h"
#include "dvcurses/options.h"
#include "dvcurses/rungame.h"
#include "dvcurses/userdirs.h"
#include "dvcurses/windows.h"
#include "menulist.h"

namespace {

constexpr int SWITCH_ID = -1;

struct replay_folder {
    game_dirs kind;
    const char *none_text;
    const char *title;
    const char *switch_text; // the item that goes to the other folder
    std::string path;
    bool available = false;
};

// The id of the chosen item, or CURSES_MENU_CANCELLED.
int pick_from(const replay_folder &folder, const std::vector<save_entry> &entries, bool other_available) {
    dv_menulist menu;
    init_menulist(&menu);
    if (other_available) {
        add_menu_item(&menu, SWITCH_ID, folder.switch_text, '!', false);
        add_menu_txt(&menu, "", MI_TEXT);
    }
    for (std::size_t i = 0; i < entries.size(); i++) {
        char line[DESCRIBE_GAME_SIZE];
        describe_game(line, entries[i].status, &entries[i].info);
        add_menu_item(&menu, static_cast<int>(i) + 1, line, 0, false);
    }
    int result = CURSES_MENU_CANCELLED;
    curses_display_menu(&menu, folder.title, PICK_ONE, PLHINT_ANYWHERE, &result, curses_menu_callback);
    return result;
}

// A finished game is only read; a file the user may not write is still worth watching again.
int open_game_file(const std::string &path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

} // namespace

std::string choose_replay_file() {
    replay_folder folders[2] = {
        {LOG_DIR,
         "There are no completed games to replay.",
         "Pick a completed game to view",
         "View current games instead",
         {}},
        {SAVE_DIR,
         "There are no saved games to replay.",
         "Pick a current game to view",
         "View completed games instead",
         {}},
    };
    for (replay_folder &f : folders)
        f.available = get_gamedir(f.kind, f.path);
    int current = folders[0].available ? 0 : folders[1].available ? 1 : -1;
    if (current < 0) {
        curses_msgwin("There are no games to replay.", krc_notification);
        return {};
    }
    for (;;) {
        replay_folder &folder = folders[current];
        replay_folder &other = folders[1 - current];
        std::vector<save_entry> entries = read_save_entries(list_gamefiles(folder.path));
        if (entries.empty()) {
            curses_msgwin(folder.none_text, krc_notification);
            folder.available = false;
            if (!other.available || ui_flags.done_hup)
                return {};
            current = 1 - current;
            continue;
        }
        int result = pick_from(folder, entries, other.available);
        if (result == SWITCH_ID && other.available) {
            current = 1 - current;
            continue;
        }
        if (result < 1 || result > static_cast<int>(entries.size()))
            return {};
        return entries[static_cast<std::size_t>(result - 1)].path;
    }
}

void replay() {
    const std::string path = choose_replay_file();
    if (path.empty())
        return;
    int fd = open_game_file(path);
    if (fd < 0) {
        game_ended(ERR_BAD_ARGS, path.c_str(), false);
        return;
    }
    play_one_game([fd] { return fd; }, FM_REPLAY, fd, path.c_str(), false);
}
