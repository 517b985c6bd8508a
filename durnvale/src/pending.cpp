// Entry points whose screens later work provides; see the header.
#include "dvcurses/pending.h"

#include "dvcurses/dialog.h"
#include "dvcurses/messages.h"
#include "tw.h"

namespace {

void not_built(const char *what) {
    curses_msgwin(what, krc_notification);
}

} // namespace

void netgame() {
    not_built("Playing on a server is not built yet.");
}
