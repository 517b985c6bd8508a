// Saved server passwords in the desktop's Secret Service keyring, under host, port and user.
// Where no keyring answers (no session bus, a locked or absent service) nothing is saved: the
// calls answer false and the password is asked for each time.
#pragma once

#include <string>

// Whether a session bus is there to ask at all; without one no call tries to start one.
bool keyring_reachable();
bool keyring_store(const std::string &host, int port, const std::string &user, const std::string &password);
// False when there is no saved password (or no keyring); password is then left empty.
bool keyring_lookup(const std::string &host, int port, const std::string &user, std::string &password);
void keyring_forget(const std::string &host, int port, const std::string &user);
// The reason the last failing call gave, in words.
const std::string &keyring_error();
// Tells the user, once a run, that passwords cannot be saved and why.
void tell_once_keyring_unavailable();
