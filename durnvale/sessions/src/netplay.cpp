// The games of a server (see the header).
#include "dvcurses/netplay.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "durnvale_client.h"
#include "dvcurses/dialog.h"
#include "dvcurses/map.h"
#include "dvcurses/menu.h"
#include "dvcurses/rungame.h"
#include "dvcurses/status.h"
#include "dvcurses/windows.h"
#include "menulist.h"
#include "tw.h"

namespace {

// How long a dropped game is tried again: the server keeps a game for its player about 40 s.
constexpr auto RECONNECT_TIME = std::chrono::seconds(60);
constexpr int RECONNECT_PAUSE_MS = 1000;

const replay_list replay_lists[] = {
    {false, true, "Pick a current game to watch", "Replay a completed game", "View your saved games"},
    {false, false, "Replay your saved games", "Replay a completed game", "View games from other players"},
    {true, false, "Your completed games", "Replay your unfinished games", "View games from other players"},
    {true, true, "Completed games by other players", "Watch current games", "View your completed games"},
};

void play_server_game(int gameid, dv_followmode mode) {
    play_one_game([gameid] { return gameid; }, mode, -1, nullptr, true);
}

std::chrono::steady_clock::time_point drop_time;

} // namespace

void net_loadgame() {
    int count = 0;
    dvnet_game *games = dvnet_list_games(false, false, &count);
    if (!games) {
        curses_msgwin("Failed to retrieve the list of saved games.", krc_notification);
        return;
    }
    if (count == 0) {
        std::free(games);
        curses_msgwin("No saved games found.", krc_notification);
        return;
    }
    dv_menulist ml;
    init_menulist(&ml);
    char caption[DESCRIBE_GAME_SIZE];
    for (int i = 0; i < count; i++) {
        if (games[i].status == LS_INVALID || games[i].status == LS_DONE)
            continue;
        describe_game(caption, games[i].status, &games[i].i);
        add_menu_item(&ml, games[i].status == LS_IN_PROGRESS ? 0 : games[i].gameid, caption, 0, false);
    }
    std::free(games);
    int choice = pick_one(&ml, "saved games", PLHINT_ANYWHERE);
    if (choice > 0 && choice != CURSES_MENU_CANCELLED)
        play_server_game(choice, FM_PLAY);
}

replay_list replay_list_for(bool completed, bool show_all) {
    for (const replay_list &l : replay_lists)
        if (l.completed == completed && l.show_all == show_all)
            return l;
    return replay_lists[0];
}

replay_list next_replay_list(const replay_list &from, int switch_item) {
    if (switch_item == -1)
        return replay_list_for(!from.completed, from.completed ? from.show_all : false);
    return replay_list_for(from.completed, !from.show_all);
}

void net_replay() {
    replay_list list = replay_list_for(false, true);
    for (;;) {
        int count = 0;
        dvnet_game *games = dvnet_list_games(list.completed, list.show_all, &count);
        dv_menulist ml;
        init_menulist(&ml);
        char caption[DESCRIBE_GAME_SIZE];
        for (int i = 0; games && i < count; i++) {
            describe_game(caption, games[i].status, &games[i].i);
            add_menu_item(&ml, games[i].gameid, caption, 0, false);
        }
        if (!games || count == 0)
            add_menu_txt(&ml, "(No games in this list)", MI_NORMAL);
        std::free(games);
        add_menu_txt(&ml, "", MI_NORMAL);
        add_menu_item(&ml, -1, list.switch_completed, '!', false);
        add_menu_item(&ml, -2, list.switch_show_all, '#', false);
        int choice = pick_one(&ml, list.title, PLHINT_ANYWHERE);
        if (choice == -1 || choice == -2) {
            list = next_replay_list(list, choice);
            continue;
        }
        if (choice == CURSES_MENU_CANCELLED || choice <= 0)
            return;
        bool watching = !list.completed && list.show_all;
        play_server_game(choice, watching ? FM_WATCH : FM_REPLAY);
        return;
    }
}

bool wait_to_reconnect(int attempt) {
    auto now = std::chrono::steady_clock::now();
    if (attempt == 1)
        drop_time = now;
    if (now - drop_time >= RECONNECT_TIME)
        return false;
    const char *text = "The connection to the server dropped: reconnecting...";
    int width = static_cast<int>(std::strlen(text)) + 4;
    WINDOW *win = newdialog(3, width, false, nullptr);
    mvwaddnstr(win, 1, 2, text, std::max(0, getmaxx(win) - 4));
    wrefresh(win);
    napms(attempt == 1 ? 0 : RECONNECT_PAUSE_MS);
    delwin(win);
    // the game as it stood, so a resumed game that sends only what is new leaves no box behind
    touchwin(basewin);
    wnoutrefresh(basewin);
    mark_mapwin_for_full_refresh();
    redraw_game_contents();
    doupdate();
    return true;
}
