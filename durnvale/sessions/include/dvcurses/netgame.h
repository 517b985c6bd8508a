// Playing on a game server: the server list, logging in or creating the account, the server menu
// on the start screen, the account settings, and connection-only mode (the server on this machine).
#pragma once

#include <optional>
#include <string>

#include "durnvale_types.h"
#include "dvcurses/serverlist.h"

// What start-up gives the server dialogue: the engine's callback table, and the start screen with
// two lines of its own above the engine's (see draw_start_screen_with).
struct session_start_hooks {
    const dv_window_procs *procs;
    void (*draw_start_screen)(const char *upper, const char *lower);
};
extern session_start_hooks netgame_hooks;

// The whole server dialogue; returns when the user leaves it.
void netgame();
// Asks for an account name and password for the server, testing them against it; true when they
// are right or make a new account (then confirmed), with both put into the record.
dv_bool get_username_password(server_info &server);

// Line-input answers. A text answer is empty for Escape, a server's cancel or empty input.
void getlin_strdup_callback(const char *text, void *out);
// -1 for Escape, a server's cancel or empty input; else strtol in base 0, negatives as 0.
void getlin_positive_int_callback(const char *text, void *out);

// The password questions: over an encrypted connection they do not warn of plain text.
const char *password_prompt(bool encrypted);
const char *new_password_prompt(bool encrypted);
