// Start-up: the command line, the engine's folders and the per-user folders, the start screen
// with the main menu, and the way out.
#include "dvcurses/main.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "datadir.h"
#include "durnvale.h"
#include "durnvale_client.h"
#include "dvcurses/banner.h"
#include "dvcurses/color.h"
#include "dvcurses/dialog.h"
#include "dvcurses/extrawin.h"
#include "dvcurses/hooks.h"
#include "dvcurses/keymap.h"
#include "dvcurses/menu.h"
#include "dvcurses/messages.h"
#include "dvcurses/motd.h"
#include "dvcurses/netgame.h"
#include "dvcurses/options.h"
#include "dvcurses/outchars.h"
#include "dvcurses/procs.h"
#include "dvcurses/replay.h"
#include "dvcurses/rungame.h"
#include "dvcurses/startup.h"
#include "dvcurses/status.h"
#include "dvcurses/topten.h"
#include "dvcurses/windows.h"

namespace {

// Start-up runs in a fixed order: hooks, terminal library, command line, folders, engine, screen,
// configuration, and then the main menu or a direct server connection. The command line is parsed
// twice, once before the folders are chosen and again after the configuration is read. Its results
// live in globals such as cmdline_role, command_line and override_playdir, which the later steps
// consult. Once the screen is open, the normal end and the failure for missing options both leave
// through way_out, which closes the screen and the engine before the process exits.
constexpr int version_major = 4, version_minor = 3, version_patchlevel = 0;

// The name shown in the usage text until set_program_name finds a better one.
std::string program_name = "velmoor";

// The first prefix of the text that names a role, compared without case over the text's length.
int match_name(const char *text, const char *name) {
    std::size_t len = std::strlen(text);
    // Empty text is refused because comparing zero characters would match every name.
    return len > 0 && name && strncasecmp(name, text, len) == 0;
}

void print_usage() {
    std::printf("Usage: %s [--interface PLUGIN] [OPTIONS]\n", program_name.c_str());
    static const char *const lines[] = {"",
                                        "-k          connection-only mode",
                                        "-D          start games in wizard mode",
                                        "-X          start games in explore mode",
                                        "-u name     specify player name",
                                        "-p role     specify role",
                                        "-r race     specify race",
                                        "-@          specify a random character",
                                        "-H dir      override the playfield location",
                                        "-U dir      override the user directory",
                                        "-Z          disable suspending the process",
                                        "--help      show this text and exit",
                                        "--version   show the version and exit",
                                        "",
                                        "PLUGIN can be any libtermweave plugin that is installed",
                                        "on your system; examples may include 'tty' and 'sdl'."};
    for (const char *line : lines)
        std::puts(line);
}

} // namespace

// Returns the first index whose male or female name starts with the text, so an ambiguous prefix
// goes to the earlier role. A null table, empty text or no match gives -1.
int str2role(const dv_roles_info *roles, const char *text) {
    for (int i = 0; roles && i < roles->num_roles; i++)
        if (match_name(text, roles->rolenames_m[i]) ||
            (roles->rolenames_f && match_name(text, roles->rolenames_f[i])))
            return i;
    return -1;
}

int str2race(const dv_roles_info *roles, const char *text) {
    for (int i = 0; roles && i < roles->num_races; i++)
        if (match_name(text, roles->racenames[i]))
            return i;
    return -1;
}

// Stops at the first argument without a leading dash. An unknown role or race is ignored and
// leaves the earlier choice alone, whereas an option that lacks its value ends the parsing there.
void process_args(int argc, char **argv) {
    // Static because velmoor_main parses the same arguments twice and the warning should appear
    // once.
    static bool name_warning_shown = false;
    const dv_roles_info *roles = dvnet_get_roles();
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (arg[0] != '-')
            break;
        // The option's value: the text after its letter, or else the next argument.
        auto value = [&]() -> const char * {
            // "-uAnn" yields "Ann" from the same argument. "-u Ann" takes the next one and
            // advances i, so the loop does not then meet "Ann" and stop there.
            if (arg[1] && arg[2])
                return arg + 2;
            if (i + 1 < argc)
                return argv[++i];
            return nullptr;
        };
        switch (arg[1]) {
        case 'u': {
            const char *name = value();
            if (!name) {
                if (!name_warning_shown)
                    std::fputs("Player name expected after -u", stdout);
                name_warning_shown = true;
                return;
            }
            // strnlen limits the stored name to its first 255 bytes.
            cmdline_name.assign(name, strnlen(name, 255));
            break;
        }
        case 'p':
        case 'r': {
            const char *text = value();
            if (!text)
                return;
            if (arg[1] == 'p') {
                if (int role = str2role(roles, text); role >= 0)
                    cmdline_role = role;
            } else if (int race = str2race(roles, text); race >= 0) {
                cmdline_race = race;
            }
            break;
        }
        case 'H':
        case 'U': {
            const char *dir = value();
            if (!dir)
                return;
            (arg[1] == 'H' ? override_playdir : override_userdir) = dir;
            break;
        }
        case 'k':
            command_line.connection_only = 1;
            break;
        case 'Z':
            command_line.no_stop = 1;
            break;
        case 'X':
            command_line.playmode = MODE_EXPLORE;
            break;
        case 'D':
            command_line.playmode = MODE_WIZARD;
            break;
        case '@':
            random_player = true;
            break;
        case '-':
            // --help and --version exit directly, which is possible because the first parse runs
            // before the engine and the screen are started.
            if (std::strcmp(arg, "--help") == 0) {
                print_usage();
                std::exit(0);
            }
            if (std::strcmp(arg, "--version") == 0) {
                std::printf("Velmoor version %d.%d.%d\n", version_major, version_minor, version_patchlevel);
                std::exit(0);
            }
            // Other long options are passed over without a message.
            break;
        default:
            if (int role = str2role(roles, arg); role >= 0)
                cmdline_role = role;
            break;
        }
    }
}

// The environment variable wins, then the folder velmoor_data_dir reports, then the program's own
// folder. For the last, "/opt/game/velmoor" gives "/opt/game/", and a bare "velmoor" gives "./".
std::string data_folder(const char *argv0) {
    if (const char *env = std::getenv("DURNVALEDIR"); env && *env)
        return with_slash(env);
    if (std::string beside = velmoor_data_dir(); !beside.empty())
        return with_slash(beside);
    std::string path = argv0 ? argv0 : "";
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "./";
    return path.substr(0, slash + 1);
}

// Fills in the default folders first and then lays -H and -U over them, so both options win
// whatever the environment says.
std::vector<std::string> init_game_paths(const char *argv0) {
    std::vector<std::string> paths(PREFIX_COUNT);
    std::string data = data_folder(argv0);
    paths[DATAPREFIX] = data;
    // The engine writes scores, locks, bones and reports: never into the shipped data folder.
    std::string state = user_base_folder(false);
    static const std::pair<dv_path_prefix, const char *> writable[] = {
        {BONESPREFIX, "bones"}, {SCOREPREFIX, "score"}, {LOCKPREFIX, "lock"}, {TROUBLEPREFIX, "trouble"}};
    for (auto [prefix, name] : writable) {
        if (override_playdir)
            break; // the playfield holds them: nothing to make here
        // Without a base folder the name stays empty, make_folders is not called and "./" is used;
        // a folder that cannot be made falls back the same way. A base of "/home/u/state" gives
        // "/home/u/state/bones/" for the bones.
        std::string folder = state.empty() ? "" : with_slash(state) + name;
        paths[prefix] = !folder.empty() && make_folders(folder) ? with_slash(folder) : "./";
    }
    std::string dumps;
    // Dumps go to the game's dump folder if there is one, else to XDG_DOCUMENTS_DIR, then the home
    // folder, and finally the current one.
    if (!get_gamedir(DUMP_DIR, dumps)) {
        dumps = absolute_env("XDG_DOCUMENTS_DIR");
        if (dumps.empty())
            dumps = home_folder();
        dumps = dumps.empty() ? "./" : with_slash(dumps);
    }
    paths[DUMPPREFIX] = dumps;
    // -H moves five of the six folders, the data folder among them; dumps stay where they were and
    // follow -U alone.
    if (override_playdir)
        for (dv_path_prefix p : {BONESPREFIX, DATAPREFIX, SCOREPREFIX, LOCKPREFIX, TROUBLEPREFIX})
            paths[p] = with_slash(override_playdir);
    if (override_userdir)
        paths[DUMPPREFIX] = with_slash(override_userdir);
    return paths;
}

// Keeps what follows the last slash. A null or empty argv0, or one ending in a slash, leaves the
// former name in place.
void set_program_name(const char *argv0) {
    std::string name = argv0 ? argv0 : "";
    std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (!name.empty())
        program_name = name;
}

// ---- the start screen ----

namespace {

const dv_menuitem mainmenu_items[] = {
    {NEWGAME, MI_NORMAL, 0, "new game", 'n', 0, false},
    {LOAD, MI_NORMAL, 0, "load game", 'l', 0, false},
    {REPLAY, MI_NORMAL, 0, "view replay", 'v', 0, false},
    {OPTIONS, MI_NORMAL, 0, "set options", 'o', 0, false},
    {TOPTEN, MI_NORMAL, 0, "show score list", 's', 0, false},
    {NETWORK, MI_NORMAL, 0, "connect to server", 'c', 0, false},
    {EXITGAME, MI_NORMAL, 0, "quit", 'q', 'x', false},
};

// The start menu's items; a playfield of its own (-H) has no server to connect to.
std::vector<dv_menuitem> start_menu_items(bool with_server) {
    // Built anew from the constant table on each call, keeping its order.
    std::vector<dv_menuitem> items;
    for (const dv_menuitem &item : mainmenu_items)
        if (with_server || item.id != NETWORK)
            items.push_back(item);
    return items;
}

// Empty until velmoor_main formats the version into it, which must happen before the menu first
// draws.
char version_text[32];

void draw_start_screen() {
    draw_start_screen_with(nullptr, version_text);
}

// Shows the menu again after each choice and returns only for quit or a hangup. The keymap loaded
// by velmoor_main is freed on both ways out, so the caller need not do it.
void main_menu_loop() {
    bool first_pass = true;
    for (;;) {
        // Stays empty on later passes, so the message of the day is requested only the first time
        // the menu appears.
        std::function<void()> motd;
        if (first_pass)
            motd = [] { network_motd(); };
        first_pass = false;
        int picked = pick_on_start_screen({.items = start_menu_items(!override_playdir),
                                           .title = nullptr,
                                           .top_wide = 13,
                                           .top_narrow = 10,
                                           .draw_screen = draw_start_screen,
                                           .once_drawn = motd,
                                           .dismissable = false,
                                           .unpicked = EXITGAME});
        switch (picked) {
        case NEWGAME:
            rungame(false);
            break;
        case LOAD:
            loadgame();
            break;
        case REPLAY:
            replay();
            break;
        case OPTIONS:
            display_options(true);
            break;
        case TOPTEN:
            show_topten(nullptr, -1, false, false);
            break;
        case NETWORK:
            // The keymap is dropped for the length of the server session and loaded afresh
            // afterwards, so the menu has one again.
            free_keymap();
            netgame();
            load_keymap();
            break;
        case EXITGAME:
            free_keymap();
            return;
        case CURSES_MENU_CANCELLED:
            // After a hangup dv_wgetch keeps answering Escape, and showing the menu again would
            // only spin until its limit ends the process. A cancel without a hangup just shows the
            // menu once more.
            if (ui_flags.done_hup) {
                free_keymap();
                return;
            }
            break;
        default:
            break;
        }
    }
}

// The screen closes first, giving the terminal back before the engine and the client's tables are
// torn down. Does not return.
[[noreturn]] void way_out(int status) {
    exit_curses_ui();
    dv_lib_exit();
    free_displaychars();
    free_options();
    std::exit(status);
}

} // namespace

// Needs an open screen, and only queues the result: it appears with the next screen update.
void draw_start_screen_with(const char *upper, const char *lower) {
    werase(basewin);
    const banner &logo = COLS >= 100 ? dvlogo_large : dvlogo_small;
    // Row 0 stands for the whole banner's width, so it must not be null even though other rows may
    // be.
    int width = static_cast<int>(std::strlen(logo.rows[0]));
    // At 100 columns the 83-wide banner starts at column 8: (100 - 83) / 2.
    int column = (COLS - width) / 2;
    attr_t colour = curses_color_attr(11, 0);
    wattron(basewin, colour);
    // On a screen shorter than the banner, the rows that do not fit are left out.
    for (int i = 0; i < logo.count && i < LINES; i++)
        if (logo.rows[i])
            mvwaddstr(basewin, i, column, logo.rows[i]);
    wattroff(basewin, colour);
    const char *const *lines = dv_get_copyright_banner();
    // The engine's lines take the last three rows and are cut at COLS bytes so that a long one
    // does not wrap. With 24 LINES they fill rows 21 to 23, with lower on row 20 and upper on row
    // 19.
    for (int i = 0; i < 3; i++)
        if (lines && lines[i])
            mvwaddnstr(basewin, LINES - 3 + i, 0, lines[i], COLS);
    // right-aligned above the engine's lines
    if (upper)
        mvwaddstr(basewin, LINES - 5, std::max(0, COLS - static_cast<int>(std::strlen(upper))), upper);
    // "Version 4.3.0" has 13 characters, so on 80 columns it starts at column 67. Text wider than
    // the screen starts at column 0 instead of a negative one.
    if (lower)
        mvwaddstr(basewin, LINES - 4, std::max(0, COLS - static_cast<int>(std::strlen(lower))), lower);
    wnoutrefresh(basewin);
}

// Without the engine's options no game can be made: a failure, so the status says so.
void options_unavailable() {
    // The notice is a popup, so this may be called only while the screen is open.
    curses_msgwin("Could not initialize game options!", krc_notification);
    way_out(1);
}

// Does not return to its caller: each path ends in an exit, usually through way_out.
int velmoor_main(int argc, char **argv) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    set_program_name(argc > 0 ? argv[0] : nullptr);
    install_hooks();
    // Takes argc by address and may change it, so it runs before the client parses the arguments
    // itself.
    initialize_termweave(&argc, argv);
    // This first pass must precede init_game_paths, which reads the -H and -U folders.
    process_args(argc, argv);
    init_options();
    std::vector<std::string> paths = init_game_paths(argc > 0 ? argv[0] : nullptr);
    // These pointers borrow from the strings in paths, so they hold only until paths is cleared
    // below.
    const char *engine_paths[PREFIX_COUNT];
    for (int i = 0; i < PREFIX_COUNT; i++)
        engine_paths[i] = paths[i].c_str();
    dv_lib_init(&curses_windowprocs, engine_paths);
    init_curses_ui(paths[DATAPREFIX].c_str());
    options_screen_opened();
    bool init_ok = read_dv_config();
    // By now init_curses_ui has copied the data folder into tileprefix, so clearing does not
    // affect it.
    paths.clear();
    // Applied again so that the command line overrides whatever reading the configuration changed
    // in the same settings.
    process_args(argc, argv);
    init_displaychars();
    // Checked only now, though the result was known earlier, so that the display characters are
    // set up before the notice is drawn.
    if (!init_ok)
        options_unavailable();
    std::snprintf(version_text, sizeof version_text, "Version %d.%d.%d", version_major, version_minor,
                  version_patchlevel);
    // Connection-only mode skips the menu and leaves before load_keymap, so there is no keymap to
    // free on this path.
    if (command_line.connection_only) {
        netgame();
        way_out(0);
    }
    load_keymap();
    main_menu_loop();
    way_out(0);
}
