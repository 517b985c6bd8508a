// Playing on a game server; see the header.
#include "dvcurses/netgame.h"

#include "dvcurses/dialog.h"

void netgame() {
    curses_msgwin("Playing on a server is not built yet.", krc_notification);
}
