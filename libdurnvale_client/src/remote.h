// Server mode: the session with a game server behind the dvnet_ calls, and the backend table that
// carries each call to it.
#pragma once

#include "backend.h"

namespace remote {

void set_procs(const dv_window_procs *procs);
void set_trust(const char *ca_file, const char *fingerprint);
void set_plain(bool plain);

int connect(const char *host, int port, const char *user, const char *password, const char *email, int reg);
void disconnect();
bool connected();
int socket_fd();
void check_socket();
bool encrypted();
const char *peer_fingerprint();
const char *last_error();
void change_password(const char *password);
void change_email(const char *address);

const dvnet_backend *backend();

} // namespace remote
