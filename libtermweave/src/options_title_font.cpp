// The library's command-line options (the plugin), the window title, and the font image that the
// emulated terminal draws with (a character terminal keeps it and draws with its own font).
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace termweave {

namespace {

std::string title;
std::string font_file;
detail::Plugin chosen_plugin = detail::Plugin::tty;

bool terminal_has_title() {
    if (detail::terminal_flag("XT"))
        return true;
    const char *term = std::getenv("TERM");
    if (!term)
        return false;
    for (const char *prefix : {"xterm", "screen", "tmux", "rxvt"})
        if (std::strncmp(term, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

// The message is used as a printf format, so it must hold exactly one %s and no other conversion.
[[noreturn]] void usage_error(const char *message, const char *value) {
    std::fprintf(stderr, message, value);
    std::fputc('\n', stderr);
    std::exit(1);
}

} // namespace

// Compacts argv in place, dropping the options it understands: "prog --interface sdl -v" becomes
// "prog -v" with *argc 2. When the option is repeated the last one wins.
void initialize_termweave(int *argc, char **argv) {
    if (!argc || !argv)
        return;
    std::string plugin = "tty";
    int out = 1;
    int i = 1;
    for (; i < *argc; i++) {
        const char *arg = argv[i];
        // From "--" on, nothing is read as an option; the loop below copies the rest, "--"
        // included, for the program's own parser.
        if (std::strcmp(arg, "--") == 0)
            break;
        if (std::strcmp(arg, "--interface") == 0) {
            if (i + 1 >= *argc)
                usage_error("%s needs a plugin name", arg);
            // The next argument is taken as the name whatever it looks like, even if it starts
            // with a dash.
            plugin = argv[++i];
        } else if (std::strncmp(arg, "--interface=", 12) == 0) {
            plugin = arg + 12;
        } else {
            argv[out++] = argv[i];
        }
    }
    for (; i < *argc; i++)
        argv[out++] = argv[i];
    argv[out] = nullptr;
    *argc = out;
    // A build without sdl falls through to the error branch, so there "sdl" is reported as
    // unknown.
    if (plugin == "sdl" && detail::sdl_built()) {
        detail::sdl_check_display(); // ends the process with a message when there is none
        chosen_plugin = detail::Plugin::sdl;
    } else if (plugin != "tty") {
        usage_error(detail::sdl_built() ? "Unknown interface plugin '%s'; available: tty, sdl"
                                        : "Unknown interface plugin '%s'; available: tty",
                    plugin.c_str());
    }
}

bool termweave_needs_terminal() {
    return chosen_plugin == detail::Plugin::tty;
}

detail::Plugin detail::plugin() {
    return chosen_plugin;
}

void detail::set_plugin(Plugin p) {
    chosen_plugin = p;
}

const std::string &detail::faketerm_font_file() {
    return font_file;
}

// An empty title or a closed screen leaves the terminal alone; the text stays in title, so a call
// after the screen opens can still apply it.
void detail::title_apply() {
    if (title.empty() || !screen_open())
        return;
    if (plugin() == Plugin::sdl) {
        sdl_set_title(title);
        return;
    }
    // The status line strings are used only as a pair, since the first without the second would
    // leave later output in the title.
    const char *to_status = terminal_string("tsl");
    const char *from_status = terminal_string("fsl");
    if (to_status && from_status)
        terminal_write(std::string(to_status) + title + from_status);
    else if (terminal_has_title())
        terminal_write("\x1b]2;" + title + "\x07");
}

// The cast to unsigned matters where char is signed: the UTF-8 byte 0xC3 would be -61, count as
// below 32 and become a space.
void termweave_set_title(const char *text) {
    title = text ? text : "";
    // Control characters would end the title sequence early.
    std::replace_if(
        title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }, ' ');
    detail::title_apply();
}

void set_faketerm_font_file(const char *path) {
    font_file = path ? path : "";
    if (detail::plugin() == detail::Plugin::sdl)
        detail::sdl_font_changed();
}

} // namespace termweave
