// Server passwords in the Secret Service keyring (see the header).
#include "dvcurses/keyring.h"

#include <cstdlib>
#include <sys/stat.h>

// The terminal library first: glib defines TRUE and FALSE as macros, which its constants would meet.
#include "dvcurses/dialog.h"

#include <libsecret/secret.h>

namespace {

// Stores, looks up and removes server passwords through libsecret, each entry found by its host,
// port and user. Those three operations first ask keyring_reachable(), which also silences glib's
// log, and then pass their GError to succeeded(), which frees it and keeps its text in last_error.
// keyring_error() and the one-time notice read that shared text, so it has to be used before
// another call replaces it.
const SecretSchema password_schema = {
    "org.velmoor.ServerPassword",
    SECRET_SCHEMA_NONE,
    {
        {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
        {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The reason for the latest failure. A success leaves an older reason standing; a lookup that
// finds no entry empties it.
std::string last_error;
bool told = false;

// The keyring library's messages (a prompt it could not show, say) would land on the screen.
GLogWriterOutput drop_log(GLogLevelFlags, const GLogField *, gsize, gpointer) {
    return G_LOG_WRITER_HANDLED;
}

void quiet_glib() {
    static bool done = false;
    // glib accepts a log writer only once in a process, hence the flag.
    if (!done) {
        done = true;
        g_log_set_writer_func(drop_log, nullptr, nullptr);
    }
}

// Takes the reason out of a GError; true when there was none.
bool succeeded(GError *error) {
    if (!error)
        return true;
    last_error = error->message ? error->message : "the keyring failed";
    g_error_free(error);
    return false;
}

bool socket_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

} // namespace

// True means that a bus address is set or the usual socket exists, not that a keyring answers
// there; the calls that follow find that out.
bool keyring_reachable() {
    quiet_glib();
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && socket_exists(std::string(runtime) + "/bus"))
        return true;
    last_error = "there is no session bus to reach a keyring through";
    return false;
}

bool keyring_store(const std::string &host, int port, const std::string &user, const std::string &password) {
    if (!keyring_reachable())
        return false;
    std::string label = "Velmoor password for " + user + " on " + host;
    GError *error = nullptr;
    // The attributes are name and value pairs closed by a null pointer. Being variadic, they are
    // not checked by the compiler: names and types must agree with password_schema, so port goes
    // in as an int.
    gboolean stored = secret_password_store_sync(&password_schema, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                 password.c_str(), nullptr, &error, "host", host.c_str(),
                                                 "port", port, "user", user.c_str(), nullptr);
    return succeeded(error) && stored;
}

bool keyring_lookup(const std::string &host, int port, const std::string &user, std::string &password) {
    // Emptied first, so that each return of false leaves no old password with the caller.
    password.clear();
    if (!keyring_reachable())
        return false;
    GError *error = nullptr;
    gchar *found = secret_password_lookup_sync(&password_schema, nullptr, &error, "host", host.c_str(),
                                               "port", port, "user", user.c_str(), nullptr);
    if (!succeeded(error))
        return false;
    // Null without an error means that no entry matched. Both cases return false, and the empty
    // last_error tells this one from a failure.
    if (!found) {
        last_error.clear(); // the keyring answered: it has none
        return false;
    }
    password = found;
    // The library's string is ours to release, by its own function, which also wipes it; password
    // holds a copy.
    secret_password_free(found);
    return true;
}

void keyring_forget(const std::string &host, int port, const std::string &user) {
    if (!keyring_reachable())
        return;
    GError *error = nullptr;
    secret_password_clear_sync(&password_schema, nullptr, &error, "host", host.c_str(), "port", port, "user",
                               user.c_str(), nullptr);
    // Called to record the reason and free the error; the caller is not told the outcome.
    succeeded(error);
}

const std::string &keyring_error() {
    return last_error;
}

void tell_once_keyring_unavailable() {
    if (told)
        return;
    told = true;
    std::string text = "Passwords cannot be saved: no keyring answers (" + last_error +
                       "). Your password will be asked for each time you connect.";
    curses_msgwin(text.c_str(), krc_notification);
}
