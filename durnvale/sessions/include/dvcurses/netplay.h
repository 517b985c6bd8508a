// The games of a server: loading one's own, watching and replaying anyone's, and carrying a game
// over a dropped connection.
#pragma once

#include "durnvale_types.h"

void net_loadgame();
void net_replay();

// After the connection dropped during play: shows that it is reconnecting, waits a moment, and
// answers true while another try is worth it (the server keeps the game for a while), false once
// the time is up. attempt counts from 1 for each drop.
bool wait_to_reconnect(int attempt);

// The lists of the view menu: which one, its title and its two switch items.
struct replay_list {
    bool completed, show_all;
    const char *title, *switch_completed, *switch_show_all;
};
replay_list replay_list_for(bool completed, bool show_all);
// The list a switch item leads to: -1 toggles completed (to completed games with show_all off),
// -2 toggles show_all.
replay_list next_replay_list(const replay_list &from, int switch_item);
