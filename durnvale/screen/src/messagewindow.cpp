// The message window as the popups reach it: through the slots the game display fills.
#include "dvcurses/screentext.h"

message_window_hooks message_window;

void cover_message_window() {
    if (message_window.cover)
        message_window.cover();
}

void message_window_prekey(bool room_for_more) {
    if (message_window.prekey)
        message_window.prekey(room_for_more);
}

void message_window_postkey() {
    if (message_window.postkey)
        message_window.postkey();
}

void show_temp_message(const char *msg) {
    if (message_window.temp_message)
        message_window.temp_message(msg);
}

void clear_temp_messages() {
    if (message_window.clear_temp_messages)
        message_window.clear_temp_messages();
}

void start_fresh_message_line() {
    if (message_window.fresh_line)
        message_window.fresh_line();
}
