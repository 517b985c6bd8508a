// The records, enumerations and callback table shared with the game engine. The engine is built
// apart from its callers, so every layout here is fixed: field order and widths must not change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "messagechannel.h"

inline constexpr int ROWNO = 21; // map rows
inline constexpr int COLNO = 79; // map columns
inline constexpr int BUFSZ = 256;
inline constexpr int PL_NSIZ = 32;
inline constexpr int PLRBUFSZ = 16;

using dv_bool = int8_t;

enum dv_direction : int {
    DIR_SERVERCANCEL = -2,
    DIR_NONE = -1,
    DIR_W = 0,
    DIR_NW = 1,
    DIR_N = 2,
    DIR_NE = 3,
    DIR_E = 4,
    DIR_SE = 5,
    DIR_S = 6,
    DIR_SW = 7,
    DIR_UP = 8,
    DIR_DOWN = 9,
    DIR_SELF = 10,
};

enum dv_pick_type : int { PICK_NONE = 0, PICK_ONE = 1, PICK_LETTER = 2, PICK_ANY = 3 };

enum dv_menuitem_role : int { MI_TEXT = 0, MI_NORMAL = 1, MI_HEADING = 2 };

enum dv_bucstatus : int { B_UNKNOWN = 0, B_BLESSED = 1, B_UNCURSED = 2, B_CURSED = 3, B_DONT_CARE = 4 };

enum dv_client_response : int {
    DVCR_ACCEPTED = 0,
    DVCR_CLIENT_CANCEL = 1,
    DVCR_CONTINUE = 2,
    DVCR_MOREINFO = 3,
    DVCR_MOREINFO_CONTINUE = 4,
    DVCR_SERVER_CANCEL = 5,
};

enum dv_query_key_flags : int {
    NQKF_INVENTORY_ITEM = 0,
    NQKF_INVENTORY_ITEM_NULLABLE = 1,
    NQKF_INVENTORY_OR_FLOOR = 2,
    NQKF_SYMBOL = 3,
    NQKF_LETTER_REASSIGNMENT = 4,
};

enum dv_path_prefix : int {
    BONESPREFIX = 0,
    DATAPREFIX = 1,
    SCOREPREFIX = 2,
    LOCKPREFIX = 3,
    TROUBLEPREFIX = 4,
    DUMPPREFIX = 5,
    PREFIX_COUNT = 6,
};

enum dv_game_modes : int { MODE_NORMAL = 0, MODE_EXPLORE = 1, MODE_WIZARD = 2, MODE_SETSEED = 3 };

enum dv_followmode : int { FM_PLAY = 0, FM_WATCH = 1, FM_REPLAY = 2, FM_RECOVERQUIT = 3 };

enum dv_pause_reason : int { P_MESSAGE = 0, P_MAP = 1 };

enum dv_exit_types : int { EXIT_SAVE = 0, EXIT_QUIT = 1, EXIT_PANIC = 2, EXIT_RESTART = 3 };

enum placement_hint : int {
    PLHINT_ANYWHERE = 0,
    PLHINT_LEFT = 1,
    PLHINT_RIGHT = 2,
    PLHINT_URGENT = 3,
    PLHINT_INFO = 4,
    PLHINT_ONELINER = 5,
    PLHINT_CONTAINER = 6,
    PLHINT_INVENTORY = 7,
};

enum dv_play_status : int {
    GAME_DETACHED = 0,
    GAME_OVER = 1,
    GAME_ALREADY_OVER = 2,
    RESTART_PLAY = 3,
    CLIENT_RESTART = 4,
    REPLAY_FINISHED = 5,
    ERR_BAD_ARGS = 6,
    ERR_BAD_FILE = 7,
    ERR_IN_PROGRESS = 8,
    ERR_RESTORE_FAILED = 9,
    ERR_RECOVER_REFUSED = 10,
    ERR_NETWORK_ERROR = 11,
    ERR_CREATE_FAILED = 12,
    GAME_CREATED = 13,
};

enum dv_log_status : int {
    LS_CRASHED = -2,
    LS_INVALID = -1,
    LS_SAVED = 0,
    LS_DONE = 1,
    LS_IN_PROGRESS = 2,
};

enum dv_create_response : int { DVCREATE_OK = 0, DVCREATE_INVALID = -1, DVCREATE_FAIL = -2 };

enum dv_effect_types : int { E_EXPLOSION = 0, E_SWALLOW = 1, E_ZAP = 2, E_MISC = 3 };

// ---- menus ----

struct dv_menuitem {
    int id;
    dv_menuitem_role role;
    unsigned int level;
    char caption[BUFSZ]; // tabs separate columns
    char accel;
    char group_accel;
    dv_bool selected;
};

struct dv_menulist {
    dv_menuitem *items;
    int size;
    int icount;
};

struct dv_objitem {
    char caption[BUFSZ];
    int id;
    dv_menuitem_role role;
    int count;
    int otype;
    int oclass;
    int weight;
    dv_bucstatus buc;
    char accel;
    char group_accel;
    dv_bool worn;
};

// An object list handed to win_list_items or win_display_objects is taken over by the callee:
// - items holds icount entries (icount >= 0; items may be null when icount is 0);
// - size is the capacity of a heap array from malloc/realloc (size >= icount), or 0 with items
//   set for a fixed array that is never freed (menulist.h);
// - the callee copies what it keeps (icount entries, never size) and releases the list with
//   dealloc_objmenulist before it returns; the caller neither reads nor frees it afterwards.
// objlist_is_well_formed (menulist.h) checks the first two points.
struct dv_objlist {
    dv_objitem *items;
    int size;
    int icount;
};

struct dv_objresult {
    int id;
    int count;
};

// ---- status ----

struct dv_player_info {
    char plname[PL_NSIZ];
    int x, y, z;
    char rank[PL_NSIZ];
    char rolename[PL_NSIZ];
    char gendername[PL_NSIZ];
    char racename[PL_NSIZ];
    char level_desc[COLNO];
    char statusitems[24][12];
    int score, xp, gold, moves, max_rank_sz;
    int st, st_extra, dx, co, in, wi, ch;
    int align;
    int nr_items;
    int hp, hpmax, en, enmax, ac, level;
    int wt, wtcap, invslots;
    char coinsym;
    int monnum, cur_monnum;
    dv_bool can_enhance;
};

struct dv_roles_info {
    int num_roles, num_races, num_genders, num_aligns;
    const char **rolenames_m;
    const char **rolenames_f;
    const char **racenames;
    const char **gendnames;
    const char **alignnames;
    // ((role * num_races + race) * num_genders + gender) * num_aligns + align
    const dv_bool *matrix;
};

// ---- commands ----

struct dv_cmd_desc {
    char name[20];
    char desc[80];
    unsigned char defkey;
    unsigned char altkey;
    unsigned int flags;
};

struct dv_cmdarg_pos {
    short x, y;
};

struct dv_cmd_arg {
    unsigned int argtype; // which of the fields below carry a value
    dv_direction dir;
    dv_cmdarg_pos pos;
    char invlet;
    const char *str;
    char spelllet;
    int limit;
    int key;
};

// Bits of dv_cmd_arg.argtype and of dv_cmd_desc.flags. The low byte is shared: in flags it says
// which arguments a command accepts, in argtype which of them are filled in.
inline constexpr unsigned int ARG_DIRECTION = 0x1; // dir
inline constexpr unsigned int ARG_POS = 0x2;       // pos
inline constexpr unsigned int ARG_OBJECT = 0x4;    // invlet
inline constexpr unsigned int ARG_STR = 0x8;       // str
inline constexpr unsigned int ARG_LIMIT = 0x20;    // limit
inline constexpr unsigned int ARG_KEY = 0x40;      // key

// The rest of dv_cmd_desc.flags. Engine commands use the bits below CLIENT_CMD_MOVE; the high four
// belong to the commands the client carries out itself.
inline constexpr unsigned int CMDPROP_EXTENDED = 0x400; // offered at the extended-command prompt
inline constexpr unsigned int CMDPROP_MOVEMENT = 0x800; // with ARG_DIRECTION: the client reads the direction
inline constexpr unsigned int CMDPROP_HELP = 0x1000;    // listed in the help menu
inline constexpr unsigned int CMDPROP_NO_TIME = 0x2000;
inline constexpr unsigned int CMDPROP_DEBUG = 0x4000;
inline constexpr unsigned int CMDPROP_INTERNAL = 0x8000; // not for users, not bindable
inline constexpr unsigned int CMDPROP_MAIN_MENU = 0x10000;
inline constexpr unsigned int CLIENT_CMD_MOVE = 0x10000000;
inline constexpr unsigned int CLIENT_CMD_RUN = 0x20000000;
inline constexpr unsigned int CLIENT_CMD_GO = 0x40000000;
inline constexpr unsigned int CLIENT_CMD = 0x80000000; // the low 28 bits: a direction or internal command

struct dv_cmd_and_arg {
    const char *cmd;
    dv_cmd_arg arg;
};

// ---- map ----

struct dv_dbuf_entry {
    int effect; // kind << 16 | (id + 1), 0 for none
    short bg;
    short trap;
    short obj;
    short obj_mn;
    short mon;
    short monflags;
    short branding;
    dv_bool invis;
    dv_bool visible;
};

// A branding bit beyond the client's: the square's staircase or known trap lies under an object
// drawn over it (what the client's draw_terrain option marks).
inline constexpr short BRANDING_CONCEALED_TERRAIN = 0x0200;

// ---- query results ----

struct dv_query_key_result {
    int key;
    int count;
};

struct dv_getpos_result {
    dv_client_response howclosed;
    short x, y;
};

// ---- games and scores ----

struct dv_game_info {
    dv_game_modes playmode;
    char name[PL_NSIZ];
    char plrole[PLRBUFSZ];
    char plrace[PLRBUFSZ];
    char plgend[PLRBUFSZ];
    char plalign[PLRBUFSZ];
    char game_state[COLNO];
};

struct dvnet_game {
    int gameid;
    dv_log_status status;
    dv_game_info i;
};

struct dv_topten_entry {
    int rank, points, maxlvl, hp, maxhp, deaths;
    int ver_major, ver_minor, patchlevel;
    int deathdate, birthdate, moves, end_how;
    char plrole[PLRBUFSZ];
    char plrace[PLRBUFSZ];
    char plgend[PLRBUFSZ];
    char plalign[PLRBUFSZ];
    char name[PL_NSIZ];
    char death[BUFSZ];
    char entrytxt[BUFSZ];
    dv_bool highlight;
};

struct dvnet_server_version {
    int major, minor, patchlevel;
};

// ---- options ----

enum dv_opttype : int {
    OPTTYPE_BOOL = 0,
    OPTTYPE_INT = 1,
    OPTTYPE_ENUM = 2,
    OPTTYPE_STRING = 3,
    OPTTYPE_AUTOPICKUP_RULES = 4,
};

enum dv_optbirth : int { dv_birth_ingame = 0, dv_birth_lasting = 1, dv_birth_creation = 2 };

enum autopickup_action : int { AP_GRAB = 0, AP_LEAVE = 1 };

struct dv_listitem {
    int id;
    const char *caption;
};

struct dv_int_option {
    int max;
    int min;
};

struct dv_enum_option {
    dv_listitem *choices;
    int numchoices;
};

struct dv_string_option {
    int maxlen;
};

struct dv_autopick_option {
    dv_listitem *classes;
    int numclasses;
};

struct dv_autopickup_rule {
    char pattern[40];
    int oclass;
    dv_bucstatus buc;
    autopickup_action action;
};

struct dv_autopickup_rules {
    dv_autopickup_rule *rules;
    int num_rules;
};

union dv_optvalue {
    char *s;
    dv_bool b;
    int i;
    int e;
    dv_autopickup_rules *ar;
};

struct dv_option_desc {
    const char *name; // null ends an option list
    const char *group;
    const char *helptxt;
    dv_optbirth birth_option;
    dv_opttype type;
    dv_optvalue value;
    union {
        dv_int_option i;
        dv_enum_option e;
        dv_string_option s;
        dv_autopick_option a;
    };
};

// ---- drawing information ----

struct dv_symdef {
    char ch; // 0 in the tables of kinds, which only give a colour
    const char *symname;
    int color; // low four bits a colour, +32 underlined
};

struct dv_drawing_info {
    dv_symdef *bgelements;
    dv_symdef *traps;
    dv_symdef *objects;
    dv_symdef *invis;
    dv_symdef *monsters;
    dv_symdef *warnings;
    dv_symdef *explsyms;
    dv_symdef *expltypes;
    dv_symdef *zapsyms;
    dv_symdef *zaptypes;
    dv_symdef *effects;
    dv_symdef *swallowsyms;
    int num_bgelements;
    int num_traps;
    int num_objects;
    int num_monsters;
    int num_warnings;
    int num_expltypes;
    int num_zaptypes;
    int num_effects;
    int bg_feature_offset;
};

// ---- the callback table ----

using dv_cmd_callback = void (*)(const dv_cmd_and_arg *cmd, void *arg);
using dv_menu_callback = void (*)(const int *results, int nresults, void *arg);
using dv_objmenu_callback = void (*)(const dv_objresult *results, int nresults, void *arg);
using dv_getlin_callback = void (*)(const char *text, void *arg);

struct dv_window_procs {
    void (*win_pause)(dv_pause_reason reason);
    void (*win_display_buffer)(const char *text, dv_bool trymove);
    void (*win_update_status)(dv_player_info *pi);
    void (*win_print_message)(int turn, msg_channel channel, const char *text);
    void (*win_request_command)(dv_bool debug, dv_bool completed, dv_bool interrupted, void *callbackarg,
                                dv_cmd_callback callback);
    void (*win_display_menu)(dv_menulist *menu, const char *title, int how, int placement_hint,
                             void *callbackarg, dv_menu_callback callback);
    void (*win_display_objects)(dv_objlist *objlist, const char *title, int how, int placement_hint,
                                void *callbackarg, dv_objmenu_callback callback);
    void (*win_list_items)(dv_objlist *objlist, dv_bool invent);
    void (*win_update_screen)(dv_dbuf_entry dbuf[ROWNO][COLNO], int ux, int uy);
    void (*win_raw_print)(const char *text);
    dv_query_key_result (*win_query_key)(const char *query, dv_query_key_flags flags, dv_bool allow_count);
    dv_getpos_result (*win_getpos)(int xorig, int yorig, dv_bool force, const char *goal);
    dv_direction (*win_getdir)(const char *query, dv_bool restricted);
    char (*win_yn_function)(const char *query, const char *resp, char def);
    void (*win_getlin)(const char *query, void *callbackarg, dv_getlin_callback callback);
    void (*win_format)(const char *formatstring, int fmt_type, int param, void *callbackarg,
                       dv_getlin_callback callback);
    void (*win_delay)();
    void (*win_load_progress)(int progress);
    void (*win_level_changed)(int displaymode);
    void (*win_outrip)(dv_menulist *menu, dv_bool tombstone, const char *name, int gold, const char *killbuf,
                       int end_how, int year);
    void (*win_server_cancel)();
};

// ---- layout checks: these records cross a library boundary ----

static_assert(sizeof(dv_bool) == 1);
static_assert(sizeof(dv_direction) == 4 && sizeof(dv_log_status) == 4);
static_assert(sizeof(dv_menuitem) == 272 && offsetof(dv_menuitem, caption) == 12 &&
              offsetof(dv_menuitem, accel) == 268 && offsetof(dv_menuitem, selected) == 270);
static_assert(sizeof(dv_objitem) == 288 && offsetof(dv_objitem, id) == 256 &&
              offsetof(dv_objitem, buc) == 280 && offsetof(dv_objitem, worn) == 286);
static_assert(sizeof(dv_objresult) == 8);
static_assert(offsetof(dv_player_info, x) == 32 && offsetof(dv_player_info, rank) == 44 &&
              offsetof(dv_player_info, level_desc) == 172 && offsetof(dv_player_info, statusitems) == 251 &&
              offsetof(dv_player_info, score) == 540 && offsetof(dv_player_info, coinsym) == 632 &&
              offsetof(dv_player_info, monnum) == 636 && offsetof(dv_player_info, can_enhance) == 644 &&
              sizeof(dv_player_info) == 648);
static_assert(sizeof(dv_cmd_desc) == 108 && offsetof(dv_cmd_desc, defkey) == 100 &&
              offsetof(dv_cmd_desc, flags) == 104);
static_assert(sizeof(dv_cmdarg_pos) == 4);
static_assert(offsetof(dv_cmd_arg, pos) == 8 && offsetof(dv_cmd_arg, invlet) == 12 &&
              offsetof(dv_cmd_arg, str) == 16 && offsetof(dv_cmd_arg, limit) == 28 &&
              sizeof(dv_cmd_arg) == 40);
static_assert(sizeof(dv_dbuf_entry) == 20 && offsetof(dv_dbuf_entry, bg) == 4 &&
              offsetof(dv_dbuf_entry, branding) == 16 && offsetof(dv_dbuf_entry, visible) == 19);
static_assert(sizeof(dv_query_key_result) == 8 && sizeof(dv_getpos_result) == 8);
static_assert(sizeof(dv_game_info) == 180 && offsetof(dv_game_info, game_state) == 100);
static_assert(sizeof(dvnet_game) == 188);
static_assert(offsetof(dv_topten_entry, plrole) == 52 && offsetof(dv_topten_entry, name) == 116 &&
              offsetof(dv_topten_entry, death) == 148 && offsetof(dv_topten_entry, highlight) == 660 &&
              sizeof(dv_topten_entry) == 664);
static_assert(sizeof(dvnet_server_version) == 12);
static_assert(sizeof(dv_int_option) == 8 && offsetof(dv_int_option, min) == 4);
static_assert(sizeof(dv_autopickup_rule) == 52 && offsetof(dv_autopickup_rule, oclass) == 40);
static_assert(sizeof(dv_optvalue) == 8);
static_assert(offsetof(dv_option_desc, value) == 32 && sizeof(dv_option_desc) == 56);
static_assert(sizeof(dv_symdef) == 24 && offsetof(dv_symdef, color) == 16);
static_assert(offsetof(dv_drawing_info, num_bgelements) == 96 && sizeof(dv_drawing_info) == 136);
static_assert(sizeof(dv_window_procs) == 21 * sizeof(void *));

// ---- enumeration values that save files and game servers rely on: never renumber ----

static_assert(DIR_SERVERCANCEL == -2 && DIR_SELF == 10);
static_assert(PREFIX_COUNT == DUMPPREFIX + 1 && PREFIX_COUNT == 6);
static_assert(GAME_CREATED == 13 && LS_CRASHED == -2 && DVCREATE_FAIL == -2);
static_assert(PLHINT_INVENTORY == 7);
