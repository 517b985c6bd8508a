// The client library: the engine's operations under one prefix, carried to the engine in this
// process (and, once connected, to a game server).
#pragma once

#include "durnvale_types.h"

enum authresult : int {
    NO_CONNECTION = 0,
    AUTH_FAILED_UNKNOWN_USER = 1,
    AUTH_FAILED_BAD_PASSWORD = 2,
    AUTH_SUCCESS_NEW = 3,
};

// What lies on one map square, layer by layer; empty texts where a layer has nothing.
struct dv_desc_buf {
    char bgdesc[BUFSZ];
    char trapdesc[BUFSZ];
    char objdesc[BUFSZ];
    char mondesc[BUFSZ];
    char invisdesc[BUFSZ];
    char effectdesc[BUFSZ];
    int objcount;
    dv_bool feature_described;
};

extern dvnet_server_version dvnet_server_ver;

void dvnet_lib_init(const dv_window_procs *procs);
void dvnet_lib_exit();
int dvnet_connect(const char *host, int port, const char *user, const char *pass, const char *email, int reg);
void dvnet_disconnect();
int dvnet_connected();
int dvnet_get_socket_fd();
void dvnet_check_socket_fd();

// Server mode's transport. Before dvnet_connect: trust the certificates of a CA file (null for
// the system's), and/or accept only a peer certificate with this SHA-256 fingerprint (64 hex
// digits, colons allowed; null for any the CA trusts). A fingerprint alone trusts that one
// certificate whoever signed it. A failed check is a failed connection, never ignored; the
// refused certificate's fingerprint stays readable so a user can be asked to trust it.
void dvnet_set_tls_trust(const char *ca_file, const char *fingerprint);
// Before dvnet_connect: 1 speaks plain TCP, for a server configured without TLS; 0 (the default)
// speaks TLS only. A failed handshake never falls back to plain TCP.
void dvnet_set_plain_tcp(int plain);
// Whether the connection is encrypted, and the server certificate's SHA-256 fingerprint as 64
// lower-case hex digits ("" over plain TCP or before any handshake).
int dvnet_connection_encrypted();
const char *dvnet_peer_fingerprint();
// Why the last dvnet_connect or server request failed, in words ("" when it did not).
const char *dvnet_last_error();

const dv_roles_info *dvnet_get_roles();
void dvnet_build_plselection_prompt(char *buf, int size, int role, int race, int gend, int align);
void dvnet_root_plselection_prompt(char *buf, int size, int role, int race, int gend, int align);
// A fresh list the caller frees with dvlib_free_optlist, or null.
dv_option_desc *dvnet_get_options();
dv_bool dvnet_set_option(const char *name, dv_optvalue value);

int dvnet_create_game(dv_option_desc *options);
dv_play_status dvnet_play_game(int fd_or_gameid, dv_followmode followmode);
dv_bool dvnet_exit_game(dv_exit_types exit_type);
dvnet_game *dvnet_list_games(int completed, int show_all, int *count);
// A heap array of *count entries (free() it), or null; msg receives a text of up to 255 bytes.
dv_topten_entry *dvnet_get_topten(int *count, char *msg, const char *player, int top, int around,
                                  dv_bool own);
void dvnet_change_password(const char *newpw);
void dvnet_change_email(const char *address);

// Both arrays belong to the library and stay valid until the next call of the same function.
dv_cmd_desc *dvnet_get_commands(int *count);
dv_cmd_desc *dvnet_get_object_commands(int *count, char invlet);
dv_drawing_info *dvnet_get_drawing_info();
void dvnet_describe_pos(int x, int y, dv_desc_buf *buf, int is_curlevel);
