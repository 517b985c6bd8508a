// The message of the day. No server offers one on this platform, so the text says so; the
// question of whether to ask again is still the user's, and is kept in the interface options.
#include "dvcurses/motd.h"

#include <string>

#include "dvcurses/menu.h"
#include "dvcurses/messages.h"
#include "dvcurses/options.h"
#include "dvcurses/settings.h"
#include "dvcurses/windows.h"
#include "menulist.h"

namespace {

const char motd_text[] = "There is no Message of the Day server available.";
constexpr int motd_wrap_width = 73;

void add_motd_lines(dv_menulist *menu) {
    std::string text;
    for (const char *p = motd_text; *p; p++)
        if (*p >= 0x20 && *p <= 0x7e)
            text += *p;
    int count = 0;
    char **lines = nullptr;
    wrap_text(motd_wrap_width, text.c_str(), &count, &lines);
    for (int i = 0; i < count; i++)
        add_menu_txt(menu, lines[i], MI_TEXT);
    free_wrap(lines);
}

void store_motd_setting(dv_motd_setting value) {
    dv_optvalue v;
    v.e = value;
    curses_set_option("networkmotd", v);
    write_ui_config();
}

} // namespace

int network_motd() {
    if (settings.show_motd == MOTD_FALSE)
        return 1;
    dv_menulist menu;
    init_menulist(&menu);
    add_motd_lines(&menu);
    if (settings.show_motd == MOTD_TRUE) {
        curses_display_menu(&menu, "Message of the Day", PICK_NONE, PLHINT_ANYWHERE, nullptr,
                            null_menu_callback);
        return 0;
    }
    add_menu_txt(&menu, "", MI_TEXT);
    add_menu_item(&menu, 1, "Yes, I'd like announcements and gameplay tips", 'y', false);
    add_menu_item(&menu, 2, "No, please don't connect to the MotD server", 'n', false);
    int results[4] = {CURSES_MENU_CANCELLED};
    curses_display_menu(&menu, "Message of the Day", PICK_ONE, PLHINT_ANYWHERE, results,
                        curses_menu_callback);
    // A hang-up is not an answer: the question stays for the next start.
    if (ui_flags.done_hup)
        return 0;
    if (results[0] == 1) {
        store_motd_setting(MOTD_TRUE);
        return network_motd();
    }
    store_motd_setting(MOTD_FALSE);
    return 0;
}
