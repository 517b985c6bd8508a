// The server dialogue (see the header).
#include "dvcurses/netgame.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "durnvale_client.h"
#include "dvcurses/commandline.h"
#include "dvcurses/dialog.h"
#include "dvcurses/getline.h"
#include "dvcurses/keymap.h"
#include "dvcurses/keyring.h"
#include "dvcurses/knownservers.h"
#include "dvcurses/menu.h"
#include "dvcurses/netplay.h"
#include "dvcurses/options.h"
#include "dvcurses/outchars.h"
#include "dvcurses/rungame.h"
#include "dvcurses/topten.h"
#include "dvcurses/windows.h"
#include "menulist.h"
#include "tw.h"

session_start_hooks netgame_hooks;

namespace {

enum authresult_extra : int {
    // The server showed another certificate than the first time; the user has been told.
    CERTIFICATE_REFUSED = -1,
};

enum menuids : int {
    NEWGAME = 1,
    LOAD = 2,
    REPLAY = 3,
    OPTIONS = 4,
    TOPTEN = 5,
    ACCOUNT = 6,
    DISCONNECT = 7
};

const dv_menuitem netmenu_items[] = {
    {NEWGAME, MI_NORMAL, 0, "new game", 'n', 0, false},
    {LOAD, MI_NORMAL, 0, "load game", 'l', 0, false},
    {REPLAY, MI_NORMAL, 0, "view a game", 'v', 0, false},
    {OPTIONS, MI_NORMAL, 0, "set options", 'o', 0, false},
    {TOPTEN, MI_NORMAL, 0, "show score list", 's', 0, false},
    {ACCOUNT, MI_NORMAL, 0, "account settings", 'a', 0, false},
    {DISCONNECT, MI_NORMAL, 0, "disconnect", 'q', 'x', false},
};

enum accountids : int { CHANGE_EMAIL = 1, CHANGE_PASSWORD = 2, ACCOUNT_BACK = 3 };

const dv_menuitem accountmenu_items[] = {
    {CHANGE_EMAIL, MI_NORMAL, 0, "change email address", 'e', 0, false},
    {CHANGE_PASSWORD, MI_NORMAL, 0, "change password", 'p', 0, false},
    {0, MI_NORMAL, 0, "", 0, 0, false},
    {ACCOUNT_BACK, MI_NORMAL, 0, "back to main menu", 'x', 0, false},
};

// The transport of the connection being made: TLS, except to this machine's own server when it
// speaks plain TCP (nobody stands between a program and its own loopback address).
bool plain_tcp = false;

char client_version[32], server_version[32];

bool cancelled_text(const char *text) {
    return !text || !*text || (text[0] == 27 && !text[1]) || (text[0] == SERVERCANCEL_CHAR && !text[1]);
}

std::optional<std::string> ask_text(const char *query, bool hidden) {
    std::optional<std::string> answer;
    (hidden ? curses_getline_pw : curses_getline)(query, &answer, getlin_strdup_callback);
    return answer;
}

void notice(const std::string &text) {
    curses_msgwin(text.c_str(), krc_notification);
}

// The library's reason, when it gave one, as a second box.
void tell_why() {
    const char *why = dvnet_last_error();
    if (why && *why)
        notice(std::string("(") + why + ")");
}

void tell_certificate_changed(const server_info &server, const std::string &known, const std::string &seen) {
    std::string where = server.hostname + " port " + std::to_string(server.port);
    notice("The server " + where +
           " shows a different certificate than when you first connected, so the "
           "connection was refused.\nKnown: " +
           known + "\nNow:   " + seen +
           "\nIf the server's operator confirms the new one, delete the line for " + where + " from " +
           known_servers_path() + " and connect again.");
}

// dvnet_connect with the server's certificate checked: the one recorded at the first connection,
// or, at the first one, whichever the server shows (which is then recorded).
int server_connect(const server_info &server, const char *user, const char *password, const char *email,
                   int reg) {
    dvnet_set_plain_tcp(plain_tcp);
    std::string known = plain_tcp ? std::string() : known_fingerprint(server.hostname, server.port);
    dvnet_set_tls_trust(nullptr, known.empty() ? nullptr : known.c_str());
    const char *host = server.hostname.c_str();
    int result = dvnet_connect(host, server.port, user, password, email, reg);
    std::string seen = dvnet_peer_fingerprint();
    if (result == NO_CONNECTION && !known.empty() && !seen.empty() && seen != known) {
        tell_certificate_changed(server, known, seen);
        return CERTIFICATE_REFUSED;
    }
    if (result == NO_CONNECTION && known.empty() && !seen.empty() && !plain_tcp) {
        // A certificate no authority of this machine vouches for: trusted from now on.
        dvnet_set_tls_trust(nullptr, seen.c_str());
        result = dvnet_connect(host, server.port, user, password, email, reg);
    }
    if (result != NO_CONNECTION && known.empty() && dvnet_connection_encrypted())
        remember_fingerprint(server.hostname, server.port, dvnet_peer_fingerprint());
    return result;
}

// Connection-only mode: TLS if the local server speaks it, else plain TCP.
void choose_local_transport(const server_info &local) {
    plain_tcp = false;
    int result = server_connect(local, "", "", nullptr, 0);
    dvnet_disconnect();
    if (result != NO_CONNECTION)
        return;
    plain_tcp = true;
    if (server_connect(local, "", "", nullptr, 0) == NO_CONNECTION)
        plain_tcp = false;
    dvnet_disconnect();
}

void passwords_match_callback(const char *text, void *arg) {
    auto *password = static_cast<std::string *>(arg);
    if (cancelled_text(text)) {
        notice("The password set request was cancelled.");
        password->clear();
    } else if (*password != text) {
        notice("The passwords didn't match. No new password was set.");
        password->clear();
    }
}

// True when the confirmation matched.
bool confirm_password(std::string &password) {
    curses_getline_pw("Confirm password:", &password, passwords_match_callback);
    return !password.empty();
}

void save_password(const server_info &server) {
    if (command_line.connection_only)
        return; // the account of this machine may be shared by everyone who plays here
    if (!keyring_store(server.hostname, server.port, server.username, server.password))
        tell_once_keyring_unavailable();
}

void load_saved_password(server_info &server) {
    if (!server.password.empty())
        return;
    if (!keyring_lookup(server.hostname, server.port, server.username, server.password) &&
        !keyring_error().empty())
        tell_once_keyring_unavailable();
}

// ---- adding and choosing a server ----

std::optional<server_info> add_server() {
    for (;;) {
        std::optional<std::string> host = ask_text("Hostname or IP address:", false);
        if (!host)
            return std::nullopt;
        if (!storable_hostname(*host)) {
            notice("That is not a host name or address.");
            continue;
        }
        int port = -1;
        curses_getline("Port number (0 = use default):", &port, getlin_positive_int_callback);
        if (port < 0)
            return std::nullopt;
        if (port > 65535) {
            notice("That is not a port number.");
            continue;
        }
        server_info server{*host, "", "", port};
        plain_tcp = false;
        int result = server_connect(server, "", "", nullptr, 0);
        dvnet_disconnect();
        if (result == CERTIFICATE_REFUSED)
            return std::nullopt;
        if (result == NO_CONNECTION) {
            notice("Connection test failed");
            tell_why();
            continue;
        }
        if (!get_username_password(server))
            return std::nullopt;
        return server;
    }
}

void delete_server(std::vector<server_info> &servers) {
    dv_menulist ml;
    init_menulist(&ml);
    list_servers(servers, &ml);
    int choice = pick_one(&ml, "Delete which server?", PLHINT_ANYWHERE);
    if (choice < 1 || choice > static_cast<int>(servers.size()))
        return;
    const server_info &gone = servers[static_cast<std::size_t>(choice - 1)];
    keyring_forget(gone.hostname, gone.port, gone.username);
    servers.erase(servers.begin() + (choice - 1));
    write_server_list(servers);
}

// The server to connect to: its position in the list, or -1 when the user left.
int choose_server(std::vector<server_info> &servers) {
    for (;;) {
        dv_menulist ml;
        init_menulist(&ml);
        list_servers(servers, &ml);
        add_menu_txt(&ml, "", MI_NORMAL);
        add_menu_item(&ml, -1, "Add server", '!', false);
        add_menu_item(&ml, -2, "Delete server", '#', false);
        int choice = pick_one(&ml, "Connect to which server?", PLHINT_ANYWHERE);
        if (choice == -1) {
            if (std::optional<server_info> added = add_server()) {
                servers.insert(servers.begin(), std::move(*added));
                write_server_list(servers);
                return 0;
            }
        } else if (choice == -2) {
            delete_server(servers);
        } else if (choice >= 1 && choice <= static_cast<int>(servers.size())) {
            return choice - 1;
        } else {
            return -1;
        }
    }
}

// ---- logging in ----

bool log_in(server_info &server) {
    for (;;) {
        int result = server_connect(server, server.username.c_str(), server.password.c_str(), nullptr, 0);
        switch (result) {
        case AUTH_SUCCESS_NEW:
            return true;
        case CERTIFICATE_REFUSED:
            return false;
        case AUTH_FAILED_BAD_PASSWORD: {
            notice("Authentication failed: Wrong password.");
            std::optional<std::string> password = ask_text("Password:", true);
            if (!password)
                return false;
            server.password = *password;
            continue;
        }
        case AUTH_FAILED_UNKNOWN_USER: {
            notice("The account \"" + server.username + "\" will be created for you.");
            std::optional<std::string> email =
                ask_text("(Optional) You may give an email address for password resets:", false);
            if (server_connect(server, server.username.c_str(), server.password.c_str(),
                               email ? email->c_str() : nullptr, 1) == AUTH_SUCCESS_NEW)
                return true;
            notice("Sorry, the registration failed.");
            tell_why();
            return false;
        }
        default:
            notice("Connection attempt failed");
            tell_why();
            return false;
        }
    }
}

// Everything of the server in force: its options, display characters and key bindings. False,
// disconnected, when the connection went meanwhile.
bool take_up_server(const server_info &server) {
    set_server_account(false, server.username.c_str());
    if (!read_dv_config()) {
        dvnet_disconnect();
        notice("The connection to the server was lost.");
        return false;
    }
    int fd = dvnet_get_socket_fd();
    if (fd == -1) {
        notice("The connection to the server was lost.");
        dvnet_disconnect();
        return false;
    }
    set_server_account(true, server.username.c_str());
    termweave_watch_fd(fd);
    free_displaychars();
    init_displaychars();
    load_keymap();
    std::snprintf(client_version, sizeof client_version, "Client version: %d.%d.%d", 4, 3, 0);
    std::snprintf(server_version, sizeof server_version, "Server version: %d.%d.%d", dvnet_server_ver.major,
                  dvnet_server_ver.minor, dvnet_server_ver.patchlevel);
    if (command_line.connection_only) {
        read_ui_config();
        read_dv_config();
    }
    return true;
}

bool connection_lives() {
    return dvnet_connected() && dvnet_get_socket_fd() != -1;
}

// ---- the account settings ----

struct password_change {
    server_info *server;
    std::string wanted;
};

void confirm_set_password(const char *text, void *arg) {
    auto *change = static_cast<password_change *>(arg);
    if (cancelled_text(text))
        return;
    change->wanted = text;
    if (!confirm_password(change->wanted))
        return;
    dvnet_change_password(change->wanted.c_str());
    if (*dvnet_last_error()) {
        notice("The password was not changed.");
        tell_why();
        return;
    }
    change->server->password = change->wanted;
    save_password(*change->server);
}

void change_password_callback(const char *text, void *arg) {
    auto *change = static_cast<password_change *>(arg);
    if (cancelled_text(text))
        return;
    if (change->server->password != text) {
        notice("Incorrect password.");
        return;
    }
    curses_getline_pw(new_password_prompt(!plain_tcp), change, confirm_set_password);
}

void confirm_email_change(const char *text, void *) {
    if (text && ((text[0] == 27 || text[0] == SERVERCANCEL_CHAR) && !text[1]))
        return;
    if (!text || !*text) {
        if (curses_yn_function_internal("Remove current email address?", "yn", 'n') == 'y')
            dvnet_change_email("");
        return;
    }
    dvnet_change_email(text);
}

void account_settings(server_info &server) {
    while (connection_lives()) {
        std::vector<dv_menuitem> items(std::begin(accountmenu_items), std::end(accountmenu_items));
        dv_menulist menu = {items.data(), 0, static_cast<int>(items.size())};
        int results[1] = {ACCOUNT_BACK};
        curses_display_menu(&menu, "Account settings:", PICK_ONE, PLHINT_ANYWHERE, results,
                            curses_menu_callback);
        if (results[0] == CHANGE_PASSWORD) {
            password_change change{&server, {}};
            curses_getline_pw("Current password:", &change, change_password_callback);
        } else if (results[0] == CHANGE_EMAIL) {
            curses_getline("What email address do you want to use?", nullptr, confirm_email_change);
        } else {
            return;
        }
    }
}

// ---- the server menu ----

void draw_server_start_screen() {
    if (netgame_hooks.draw_start_screen)
        netgame_hooks.draw_start_screen(client_version, server_version);
}

void server_menu_loop(server_info &server) {
    std::string title = command_line.connection_only ? "Logged in as " + server.username + ":"
                                                     : server.username + " on " + server.hostname + ":";
    while (connection_lives()) {
        int picked = pick_on_start_screen({.items = {std::begin(netmenu_items), std::end(netmenu_items)},
                                           .title = title.c_str(),
                                           .top_wide = 14,
                                           .top_narrow = 11,
                                           .draw_screen = draw_server_start_screen,
                                           .once_drawn = {},
                                           .dismissable = true,
                                           .unpicked = DISCONNECT});
        switch (picked) {
        case NEWGAME:
            rungame(true);
            break;
        case LOAD:
            net_loadgame();
            break;
        case REPLAY:
            net_replay();
            break;
        case OPTIONS:
            display_options(true);
            break;
        case TOPTEN:
            show_topten(nullptr, -1, false, false);
            break;
        case ACCOUNT:
            account_settings(server);
            break;
        default:
            return;
        }
    }
    notice("The connection to the server was lost.");
}

void end_connection(const std::vector<server_info> &servers) {
    if (!command_line.connection_only)
        write_server_list(servers);
    termweave_unwatch_fd(dvnet_get_socket_fd());
    set_server_account(false, ui_flags.username);
    dvnet_disconnect();
    free_keymap();
}

// The local engine's display characters and options again.
void release_server() {
    dvnet_lib_exit();
    free_displaychars();
    init_displaychars();
    read_dv_config();
    if (!command_line.connection_only)
        set_server_account(false, "");
}

// The server to play on, with its account; false when the user left.
bool choose_account(std::vector<server_info> &servers, server_info &server) {
    if (command_line.connection_only) {
        server = {"::1", "", "", 0};
        choose_local_transport(server);
        return get_username_password(server);
    }
    plain_tcp = false;
    servers = read_server_list();
    int chosen = choose_server(servers);
    if (chosen < 0)
        return false;
    load_saved_password(servers[static_cast<std::size_t>(chosen)]);
    server = servers[static_cast<std::size_t>(chosen)];
    return true;
}

} // namespace

const char *password_prompt(bool encrypted) {
    return encrypted ? "Password:" : "Password: (beware - it is transmitted in plain text)";
}

const char *new_password_prompt(bool encrypted) {
    return encrypted ? "New password:" : "New password: (Beware - it is transmitted in plain text)";
}

void getlin_strdup_callback(const char *text, void *out) {
    auto *answer = static_cast<std::optional<std::string> *>(out);
    if (cancelled_text(text))
        answer->reset();
    else
        *answer = text;
}

void getlin_positive_int_callback(const char *text, void *out) {
    auto *number = static_cast<int *>(out);
    if (cancelled_text(text)) {
        *number = -1;
        return;
    }
    errno = 0;
    char *end = nullptr;
    long value = std::strtol(text, &end, 0);
    if (end == text || *end || errno == ERANGE || value > 65535)
        *number = 65536; // not a port: asked again
    else
        *number = value < 0 ? 0 : static_cast<int>(value);
}

dv_bool get_username_password(server_info &server) {
    for (;;) {
        std::optional<std::string> user = ask_text("Username (new or existing account):", false);
        if (!user)
            return false;
        if (user->size() > SERVER_USERNAME_MAX) {
            notice("That name is too long.");
            continue;
        }
        for (;;) {
            std::optional<std::string> password = ask_text(password_prompt(!plain_tcp), true);
            if (!password)
                return false;
            server_info trial{server.hostname, *user, *password, server.port};
            int result = server_connect(trial, user->c_str(), password->c_str(), nullptr, 0);
            dvnet_disconnect();
            if (result == AUTH_FAILED_UNKNOWN_USER) {
                if (!confirm_password(*password))
                    continue;
            } else if (result == AUTH_FAILED_BAD_PASSWORD) {
                notice("The account exists but this is the wrong password.");
                break;
            } else if (result == CERTIFICATE_REFUSED) {
                return false;
            } else if (result != AUTH_SUCCESS_NEW) {
                notice("Error: could not establish a connection.");
                tell_why();
                break;
            }
            server.username = *user;
            server.password = *password;
            return true;
        }
    }
}

void netgame() {
    dvnet_lib_init(netgame_hooks.procs);
    std::vector<server_info> servers;
    server_info server;
    if (choose_account(servers, server) && log_in(server)) {
        // the list keeps the password that worked, for the keyring
        for (server_info &s : servers)
            if (s.hostname == server.hostname && s.port == server.port && s.username == server.username)
                s.password = server.password;
        save_password(server);
        if (take_up_server(server)) {
            server_menu_loop(server);
            end_connection(servers);
        }
    }
    release_server();
}
