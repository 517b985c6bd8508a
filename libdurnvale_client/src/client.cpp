/*
 * Routes the client library's public calls to a game, either in this process or on a server. Game
 * operations go through one shared pointer to a table of functions, which starts at the local
 * engine; a successful connect switches it to the remote table and a disconnect switches it back.
 * Connection settings, status and account changes bypass the table and go straight to the remote
 * module.
 */
#include "backend.h"
#include "catalogue.h"
#include "durnvale.h"
#include "remote.h"

#include <cstring>

dvnet_server_version dvnet_server_ver = {0, 0, 0};

namespace {

int local_create_game(dv_option_desc *) {
    return -1;
} // local games are made with dv_create_game

// Reports an empty list; count may be null.
dvnet_game *local_list_games(int, int, int *count) {
    if (count)
        *count = 0;
    return nullptr;
}

// The entries are matched to dvnet_backend by position. The two prompt functions have the same
// type, so swapping them would still compile.
const dvnet_backend local_backend = {
    dv_get_roles,
    dv_build_plselection_prompt,
    dv_root_plselection_prompt,
    dv_get_options,
    dv_set_option,
    local_create_game,
    dv_play_game,
    dv_exit_game,
    local_list_games,
    dv_get_topten,
    dv_get_commands,
    dv_get_object_commands,
    dv_get_drawing_info,
    dv_describe_pos,
};

// Not null at any time, since dvnet_set_backend replaces null with the local table; the forwarding
// calls below rely on this and don't check.
const dvnet_backend *backend = &local_backend;

} // namespace

const dvnet_backend *dvnet_current_backend() {
    return backend;
}
// Keeps the pointer without copying the table, so the table must outlive its use.
void dvnet_set_backend(const dvnet_backend *b) {
    backend = b ? b : &local_backend;
}

void dvnet_lib_init(const dv_window_procs *procs) {
    remote::set_procs(procs);
}
// Disconnects first, while the window procedures are still set, and then clears them.
void dvnet_lib_exit() {
    dvnet_disconnect();
    remote::set_procs(nullptr);
}

// Any earlier connection is dropped before the new attempt, so a failed attempt leaves the local
// engine in use. Results other than AUTH_SUCCESS_NEW are returned without switching tables.
int dvnet_connect(const char *host, int port, const char *user, const char *pass, const char *email,
                  int reg) {
    dvnet_disconnect();
    const int result = remote::connect(host, port, user, pass, email, reg);
    if (result == AUTH_SUCCESS_NEW)
        dvnet_set_backend(remote::backend());
    return result;
}
// Restores the local table even if no connection was open, which also removes a table installed
// through dvnet_set_backend.
void dvnet_disconnect() {
    remote::disconnect();
    dvnet_set_backend(nullptr);
}
// Also reports 1 when a table other than the local one is installed, even without a remote
// connection.
int dvnet_connected() {
    return remote::connected() || backend != &local_backend;
}
int dvnet_get_socket_fd() {
    return remote::socket_fd();
}
void dvnet_check_socket_fd() {
    remote::check_socket();
}

void dvnet_set_tls_trust(const char *ca_file, const char *fingerprint) {
    remote::set_trust(ca_file, fingerprint);
}
void dvnet_set_plain_tcp(int plain) {
    remote::set_plain(plain != 0);
}
int dvnet_connection_encrypted() {
    return remote::encrypted();
}
const char *dvnet_peer_fingerprint() {
    return remote::peer_fingerprint();
}
const char *dvnet_last_error() {
    return remote::last_error();
}

// This and the other forwarding calls read the pointer afresh each time, so a switch of tables
// takes effect at the next call.
const dv_roles_info *dvnet_get_roles() {
    return backend->get_roles();
}
void dvnet_build_plselection_prompt(char *buf, int size, int role, int race, int gend, int align) {
    backend->build_plselection_prompt(buf, size, role, race, gend, align);
}
void dvnet_root_plselection_prompt(char *buf, int size, int role, int race, int gend, int align) {
    backend->root_plselection_prompt(buf, size, role, race, gend, align);
}
dv_option_desc *dvnet_get_options() {
    return backend->get_options();
}
dv_bool dvnet_set_option(const char *name, dv_optvalue value) {
    return backend->set_option(name, value);
}
int dvnet_create_game(dv_option_desc *options) {
    return backend->create_game(options);
}
dv_play_status dvnet_play_game(int fd_or_gameid, dv_followmode followmode) {
    return backend->play_game(fd_or_gameid, followmode);
}
dv_bool dvnet_exit_game(dv_exit_types exit_type) {
    return backend->exit_game(exit_type);
}
dvnet_game *dvnet_list_games(int completed, int show_all, int *count) {
    return backend->list_games(completed, show_all, count);
}
dv_topten_entry *dvnet_get_topten(int *count, char *msg, const char *player, int top, int around,
                                  dv_bool own) {
    return backend->get_topten(count, msg, player, top, around, own);
}
// Goes to the remote module whichever table is installed, as does the e-mail change.
void dvnet_change_password(const char *newpw) {
    remote::change_password(newpw);
}
void dvnet_change_email(const char *address) {
    remote::change_email(address);
}
dv_cmd_desc *dvnet_get_commands(int *count) {
    return backend->get_commands(count);
}
dv_cmd_desc *dvnet_get_object_commands(int *count, char invlet) {
    return backend->get_object_commands(count, invlet);
}
dv_drawing_info *dvnet_get_drawing_info() {
    return backend->get_drawing_info();
}
void dvnet_describe_pos(int x, int y, dv_desc_buf *buf, int is_curlevel) {
    backend->describe_pos(x, y, buf, is_curlevel);
}
