// Start-up: the command line, the engine's folders and the per-user folders, the start screen
// with the main menu, and the way out.
#include "dvcurses/main.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "datadir.h"
#include "durnvale.h"
#include "durnvale_client.h"
#include "dvcurses/banner.h"
#include "dvcurses/color.h"
#include "dvcurses/dialog.h"
#include "dvcurses/extrawin.h"
#include "dvcurses/keymap.h"
#include "dvcurses/menu.h"
#include "dvcurses/motd.h"
#include "dvcurses/options.h"
#include "dvcurses/outchars.h"
#include "dvcurses/pending.h"
#include "dvcurses/procs.h"
#include "dvcurses/replay.h"
#include "dvcurses/rungame.h"
#include "dvcurses/startup.h"
#include "dvcurses/topten.h"
#include "dvcurses/windows.h"

// Choices from the command line, filled in by process_args. The role, race, gender and alignment
// numbers are indexes, and -1 means nothing was chosen.
std::string cmdline_name;
int cmdline_role = -1, cmdline_race = -1, cmdline_gend = -1, cmdline_align = -1;
dv_bool random_player;
// Both override pointers are set by process_args and point straight into argv, so they own nothing
// and must not be freed. Null means the usual folders apply.
const char *override_playdir;
const char *override_userdir;
dv_bool game_is_running;

namespace {

constexpr int version_major = 4, version_minor = 3, version_patchlevel = 0;

// Name shown in the usage text. set_program_name replaces it with the last part of argv[0], and
// this default stays if that part is empty.
std::string program_name = "velmoor";

// An absolute path from the environment, or empty: relative values are ignored.
std::string absolute_env(const char *name) {
    const char *value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

std::string with_slash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// The first prefix of the text that names a role, compared without case over the text's length.
int match_name(const char *text, const char *name) {
    // Text "wiz" matches "Wizard" because only three characters are compared, while "wizardx"
    // fails at the end of the shorter name. Empty text is refused, since a comparison over zero
    // characters would match every name. The name may be null but the text may not.
    std::size_t len = std::strlen(text);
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

std::string home_folder() {
    std::string home = absolute_env("HOME");
    if (!home.empty())
        return home;
    // The account database is the fallback when HOME is unset, empty or relative. The result is
    // returned as a std::string copy, because getpwuid hands out storage that a later call may
    // overwrite.
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "";
}

// Creates each missing level of the path in turn, then reports whether the whole is a directory
// this process can write to and enter. For "/a/b" the loop tries "/a" and then "/a/b". Levels made
// before a failure are left in place.
bool make_folders(const std::string &path) {
    if (path.empty())
        return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        pos = next + 1;
        // A leading slash gives an empty first piece, which is the root and needs no mkdir.
        if (partial.empty())
            continue;
        // Folders that are already there are fine, and new ones are open to their owner only.
        // EEXIST is also reported for a plain file of that name, which is why the stat below still
        // has to check the final path.
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

// The override wins for both kinds of folder and is returned exactly as given, with no "velmoor"
// added. Otherwise, with HOME=/home/u and no XDG variables, config gives /home/u/.config/velmoor
// and data gives /home/u/.local/share/velmoor. An empty result means no home could be found, and
// callers must test for it.
std::string user_base_folder(bool config) {
    if (override_userdir)
        return override_userdir;
    std::string base = absolute_env(config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (base.empty()) {
        std::string home = home_folder();
        if (home.empty())
            return "";
        base = home + (config ? "/.config" : "/.local/share");
    }
    return base + "/velmoor";
}

dv_bool get_gamedir(game_dirs dirtype, std::string &path) {
    // Indexed directly by the game_dirs value, so the order here must follow that enum. The empty
    // first entry stands for the base folder itself.
    static const char *const subfolders[] = {"", "save", "log", "dumps", "tilesets"};
    if (dirtype < CONFIG_DIR || dirtype > TILESET_DIR)
        return false;
    std::string base = user_base_folder(dirtype == CONFIG_DIR);
    if (base.empty())
        return false;
    std::string folder = with_slash(base) + subfolders[dirtype];
    if (!make_folders(folder))
        return false;
    // The output is written only on success and ends in a slash, so callers can append a file name
    // directly.
    path = with_slash(folder);
    return true;
}

int str2role(const dv_roles_info *roles, const char *text) {
    // A null roles pointer ends the loop at once and gives -1. When several names fit, the lowest
    // index wins. The table of female names may be absent, and a role matches by either of its
    // names.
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

// Called twice by velmoor_main, before and after the configuration is read, so handling an option
// must be harmless when repeated. Parsing stops at the first argument without a dash. An option
// lacking its value ends the parse, and the arguments handled before it keep their effect.
void process_args(int argc, char **argv) {
    static bool name_warning_shown = false;
    const dv_roles_info *roles = dvnet_get_roles();
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (arg[0] != '-')
            break;
        // The option's value: the text after its letter, or else the next argument.
        auto value = [&]() -> const char * {
            // Accepts "-uAda" as well as "-u Ada". In the second form i, captured by reference,
            // moves onto the value, so the outer loop doesn't then take it for an option.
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
                // The static flag keeps the second pass from printing the same warning again.
                if (!name_warning_shown)
                    std::fputs("Player name expected after -u", stdout);
                name_warning_shown = true;
                return;
            }
            // strnlen caps the name at 255 bytes, and the assignment copies it.
            cmdline_name.assign(name, strnlen(name, 255));
            break;
        }
        case 'p':
        case 'r': {
            const char *text = value();
            if (!text)
                return;
            // Text that matches no role or race leaves the earlier value alone instead of
            // resetting it to -1.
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
            ui_flags.connection_only = 1;
            break;
        case 'Z':
            ui_flags.no_stop = 1;
            break;
        case 'X':
            ui_flags.playmode = MODE_EXPLORE;
            break;
        case 'D':
            ui_flags.playmode = MODE_WIZARD;
            break;
        case '@':
            random_player = true;
            break;
        case '-':
            // Both of these exit during the first pass, before velmoor_main has started the engine
            // or the curses screen. Other double-dash arguments are passed over.
            if (std::strcmp(arg, "--help") == 0) {
                print_usage();
                std::exit(0);
            }
            if (std::strcmp(arg, "--version") == 0) {
                std::printf("Velmoor version %d.%d.%d\n", version_major, version_minor, version_patchlevel);
                std::exit(0);
            }
            break;
        default:
            if (int role = str2role(roles, arg); role >= 0)
                cmdline_role = role;
            break;
        }
    }
}

std::string data_folder(const char *argv0) {
    // The environment variable comes first and may be relative, unlike the paths taken through
    // absolute_env. Next comes velmoor_data_dir, and last the folder part of argv[0]:
    // "/opt/game/velmoor" gives "/opt/game/", and a bare "velmoor" gives "./".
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

// Needs the overrides from process_args to be set already. The result has one string per prefix,
// and any prefix not assigned below stays empty.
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
        std::string folder = state.empty() ? "" : with_slash(state) + name;
        // Falls back to the current directory when there is no base folder or the subfolder can't
        // be made or written to.
        paths[prefix] = !folder.empty() && make_folders(folder) ? with_slash(folder) : "./";
    }
    std::string dumps;
    // Dumps go to the user's own dumps folder if it can be made, then to XDG_DOCUMENTS_DIR, then
    // to the home folder, and finally to the current directory.
    if (!get_gamedir(DUMP_DIR, dumps)) {
        dumps = absolute_env("XDG_DOCUMENTS_DIR");
        if (dumps.empty())
            dumps = home_folder();
        dumps = dumps.empty() ? "./" : with_slash(dumps);
    }
    paths[DUMPPREFIX] = dumps;
    // The overrides are applied last so that they replace what was worked out above. A playfield
    // override moves the data prefix too, while a user directory override makes that directory
    // itself the dump prefix, not its dumps subfolder.
    if (override_playdir)
        for (dv_path_prefix p : {BONESPREFIX, DATAPREFIX, SCOREPREFIX, LOCKPREFIX, TROUBLEPREFIX})
            paths[p] = with_slash(override_playdir);
    if (override_userdir)
        paths[DUMPPREFIX] = with_slash(override_userdir);
    return paths;
}

void curses_impossible(const char *msg) {
    // Message windows need a live curses screen. Before start-up, or once endwin has been called,
    // the text goes to stderr instead.
    if (!ui_flags.initialized || !basewin || isendwin()) {
        std::fprintf(stderr, "Impossible state detected in the client.\n%s\n", msg ? msg : "");
        return;
    }
    curses_msgwin("Impossible state detected in the client.", krc_notification);
    curses_msgwin(msg ? msg : "", krc_notification);
    curses_msgwin("You may wish to save and restart the client.", krc_notification);
}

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

// The first field of the chosen entry comes back in results[0], and main_menu_loop switches on it,
// so a new entry needs a case there.
dv_menuitem mainmenu_items[] = {
    {NEWGAME, MI_NORMAL, 0, "new game", 'n', 0, false},
    {LOAD, MI_NORMAL, 0, "load game", 'l', 0, false},
    {REPLAY, MI_NORMAL, 0, "view replay", 'v', 0, false},
    {OPTIONS, MI_NORMAL, 0, "set options", 'o', 0, false},
    {TOPTEN, MI_NORMAL, 0, "show score list", 's', 0, false},
    {NETWORK, MI_NORMAL, 0, "connect to server", 'c', 0, false},
    {EXITGAME, MI_NORMAL, 0, "quit", 'q', 'x', false},
};

// Used when a playfield override is set. It lacks the server entry and must not grow longer than
// mainmenu_items, whose size sets the length of the results array.
dv_menuitem mainmenu_items_noclient[] = {
    {NEWGAME, MI_NORMAL, 0, "new game", 'n', 0, false},
    {LOAD, MI_NORMAL, 0, "load game", 'l', 0, false},
    {REPLAY, MI_NORMAL, 0, "view replay", 'v', 0, false},
    {OPTIONS, MI_NORMAL, 0, "set options", 'o', 0, false},
    {TOPTEN, MI_NORMAL, 0, "show score list", 's', 0, false},
    {EXITGAME, MI_NORMAL, 0, "quit", 'q', 'x', false},
};

// Filled by velmoor_main before the menu loop starts, because draw_start_screen prints it.
char version_text[32];

void draw_start_screen() {
    werase(basewin);
    const banner &logo = COLS >= 100 ? dvlogo_large : dvlogo_small;
    int width = static_cast<int>(std::strlen(logo.rows[0]));
    // Centres the logo by the length of its first row, which therefore can't be null: 120 columns
    // and a width of 80 start it at column 20.
    int column = (COLS - width) / 2;
    attr_t colour = curses_color_attr(11, 0);
    wattron(basewin, colour);
    for (int i = 0; i < logo.count && i < LINES; i++)
        if (logo.rows[i])
            mvwaddstr(basewin, i, column, logo.rows[i]);
    wattroff(basewin, colour);
    const char *const *lines = dv_get_copyright_banner();
    for (int i = 0; i < 3; i++)
        if (lines && lines[i])
            mvwaddnstr(basewin, LINES - 3 + i, 0, lines[i], COLS);
    int version_width = static_cast<int>(std::strlen(version_text));
    mvwaddstr(basewin, LINES - 4, COLS - version_width, version_text);
    // Only stages the window. The terminal changes at the next doupdate.
    wnoutrefresh(basewin);
}

void main_menu_loop() {
    bool first_pass = true;
    for (;;) {
        draw_start_screen();
        // The hook is set on each pass before the menu opens and cleared once a choice is made, so
        // it doesn't stay set while a game, replay or options screen runs.
        ui_hooks.redraw_start_screen = draw_start_screen;
        if (first_pass)
            network_motd();
        first_pass = false;
        dv_menulist menu;
        if (override_playdir)
            menu = {mainmenu_items_noclient, 0, static_cast<int>(std::size(mainmenu_items_noclient))};
        else
            menu = {mainmenu_items, 0, static_cast<int>(std::size(mainmenu_items))};
        // Starts as EXITGAME, so a menu call that stores nothing leads to quitting, not to a stray
        // choice.
        int results[std::size(mainmenu_items)] = {EXITGAME};
        // Uses the same 100-column limit that picks the logo in draw_start_screen, so change the
        // two together.
        int top = COLS >= 100 ? 13 : 10;
        if (!ui_flags.done_hup)
            curses_display_menu_core(&menu, nullptr, PICK_ONE, results, curses_menu_callback, 0, top, COLS,
                                     LINES - 3, false, nullptr, false);
        else
            results[0] = CURSES_MENU_CANCELLED;
        ui_hooks.redraw_start_screen = nullptr;
        switch (results[0]) {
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
            // The keymap is released around netgame and loaded again afterwards. The
            // connection-only path in velmoor_main likewise enters netgame before load_keymap.
            free_keymap();
            netgame();
            load_keymap();
            break;
        case EXITGAME:
            free_keymap();
            return;
        case CURSES_MENU_CANCELLED:
            // After a hangup the menu is skipped and reported as cancelled, which ends the loop
            // here. An ordinary cancel just draws the start screen and menu again.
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

// Shuts down in the reverse of the start-up order, the curses screen before the engine. It never
// returns, which is why velmoor_main can end without a return statement.
[[noreturn]] void way_out(int status) {
    exit_curses_ui();
    dv_lib_exit();
    free_displaychars();
    free_options();
    std::exit(status);
}

} // namespace

// Without the engine's options no game can be made: a failure, so the status says so.
void options_unavailable() {
    curses_msgwin("Could not initialize game options!", krc_notification);
    way_out(1);
}

int velmoor_main(int argc, char **argv) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    set_program_name(argc > 0 ? argv[0] : nullptr);
    // Takes argc by address and may change it, so process_args has to run afterwards.
    initialize_termweave(&argc, argv);
    process_args(argc, argv);
    init_options();
    std::vector<std::string> paths = init_game_paths(argc > 0 ? argv[0] : nullptr);
    // Borrows the character data of the strings in paths, which must stay unchanged while these
    // pointers are in use.
    const char *engine_paths[PREFIX_COUNT];
    for (int i = 0; i < PREFIX_COUNT; i++)
        engine_paths[i] = paths[i].c_str();
    dv_lib_init(&curses_windowprocs, engine_paths);
    init_curses_ui(paths[DATAPREFIX].c_str());
    register_extrawin_hooks();
    options_screen_opened();
    bool init_ok = read_dv_config();
    // Destroys the strings engine_paths points into, so neither may be read below this line.
    paths.clear();
    // The second pass lets the command line win over any value read_dv_config stored in the same
    // variables.
    process_args(argc, argv);
    init_displaychars();
    // The failure is reported only now because the message needs the curses screen. The call ends
    // the process.
    if (!init_ok)
        options_unavailable();
    std::snprintf(version_text, sizeof version_text, "Version %d.%d.%d", version_major, version_minor,
                  version_patchlevel);
    // Direction questions answer to the user's own direction keys, not the arrows alone.
    ui_hooks.key_to_dir = key_to_dir;
    if (ui_flags.connection_only) {
        netgame();
        way_out(0);
    }
    load_keymap();
    main_menu_loop();
    way_out(0);
}
