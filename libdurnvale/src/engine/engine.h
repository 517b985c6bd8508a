// What the engine's files share: the running session, the content tables and the game actions.
#pragma once

#include "game.h"

#include <cstdarg>
#include <string>
#include <vector>

namespace dv {

// The column and row step of each dv_direction from DIR_W to DIR_SW; rows grow downwards.
inline constexpr int xdir[8] = {-1, -1, 0, 1, 1, 1, 0, -1}, ydir[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// ---- content ----

// How a monster attacks; each has its verb ("The jackal bites!").
enum AttackKind { AT_WEAPON, AT_CLAW, AT_BITE, AT_STING, AT_BUTT, AT_KICK, AT_TOUCH };
const char *attack_verb(AttackKind how); // "hits", "bites", ...

struct MonKind {
    const char *name;
    int depth, level, ac, dmg_n, dmg_d, speed;
    AttackKind attack;
    int mnum; // catalogue number, -1 when the catalogue lacks it
};

struct ItemKind {
    const char *name;
    int prob; // relative frequency on the floor, 0 for never
    int weight, damage, ac, nutrition;
    int otyp, oclass; // from the catalogue; otyp -1 when missing
};

extern std::vector<MonKind> monkinds;
extern std::vector<ItemKind> itemkinds;
extern int kind_gold, kind_corpse;
void init_content();
// Whether any thing of this object class can be met in this game (the catalogue has many more).
bool class_in_game(int oclass);
bool monster_class_in_game(int mclass);
int monkind_named(const char *name);
int itemkind_named(const char *name);
std::string item_name(const Obj &o, bool with_count = true);
std::string mon_name(const Mon &m);                            // "the jackal"
std::string mon_a_name(const Mon &m);                          // "a jackal"
std::string plural(long n, const char *one, const char *many); // "1 move", "2 moves"
const char *mon_kind_name(const Mon &m);
const char *rank_title(int role, int level);
int role_monnum(int role);

// ---- the running session ----

struct Message {
    msg_channel channel;
    std::string text;
};

struct Session {
    const dv_window_procs *procs = nullptr;
    std::string paths[PREFIX_COUNT];
    Game *game = nullptr;
    int fd = -1;
    bool silent = false;    // restoring: no callbacks at all
    bool replaying = false; // answers come from the log, display still shown
    int exit_request = -1;  // a dv_exit_types asked for from inside a callback
    const std::vector<Answer> *answers_in = nullptr;
    size_t answers_pos = 0;
    std::vector<Answer> answers_out;
    std::vector<Message> pending;
};
extern Session S;

std::string data_path(dv_path_prefix prefix, const std::string &file);
void msg(msg_channel channel, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
bool exiting();
void present();
// Gives the kept messages not yet shown the turn they are shown on (the one of the next display).
void stamp_messages(Game &g);
void show_effect(int x, int y, int effect);
void note_event(Game &g, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
std::string client_format(const char *format, int fmt_type, int param);

// Questions: asked through the callbacks while playing, answered from the log while restoring.
char ask_yn(const char *query, const char *choices, char def);
int ask_dir(const char *query, bool restricted = false);
bool ask_pos(int &x, int &y, const char *goal, bool force = false);
bool ask_line(const char *query, std::string &out);
int ask_menu(dv_menulist *ml, const char *title, dv_pick_type how, int hint, std::vector<int> &out);
int ask_objects(dv_objlist *ol, const char *title, dv_pick_type how, int hint,
                std::vector<dv_objresult> &out);
int ask_key(const char *query, dv_query_key_flags flags, int *count);

// ---- levels ----

void make_level(Game &g, int depth);
// The drawing modes of the client's level substitutions that this game's levels use.
enum DisplayMode { DISPLAY_DEFAULT = 0, DISPLAY_DEEP = 1, DISPLAY_CAVE = 3, DISPLAY_FORTRESS = 6 };
inline constexpr int DEEP_LEVELS = 4; // generated levels from here down are drawn as the deep
// True when the file gave the level; `why_left_out` tells why a file that is there cannot be
// used ("is damaged", "is not a regular file"), and is empty when there is no file.
bool load_level_file(Game &g, Level &lev, const std::string &path, std::string *why_left_out = nullptr);
// An engine fault the player is told of, outside the game's messages, at the next display.
void report_engine_error(Game &g, const std::string &text);
std::vector<std::string> shipped_level_files();
bool is_passable(const Level &lev, int x, int y);
bool is_door(int typ);
bool is_closed_door(int typ);
bool is_wall(int typ);
bool is_raised_drawbridge(int typ);
inline constexpr short MAGIC_TRAP = 21; // its flash blinds
// The level's own message, line by line, when the hero arrives.
void tell_level_message(const Level &lev);
void join_unreached(Level &lev);
bool random_floor(Game &g, Level &lev, int &x, int &y, bool need_free);

// ---- the world ----

void update_vision(Game &g);
void fill_status(Game &g, dv_player_info *pi);
void build_dbuf(Game &g, dv_dbuf_entry dbuf[ROWNO][COLNO]);
void describe_square(Game &g, int x, int y, dv_desc_buf *buf);
std::string describe_square_text(Game &g, int x, int y);

Mon *mon_at(Level &lev, int x, int y);
Mon *find_mon(Level &lev, int id);
void spawn_monsters(Game &g, Level &lev, int count);
Mon *make_mon(Game &g, Level &lev, int kind, int x, int y);
void monsters_move(Game &g);
void attack_mon(Game &g, Mon &m, bool kick);
bool mon_visible(Game &g, const Mon &m);

Obj make_obj(Game &g, int kind, int quan);
// "a long sword (weapon in hand)": a pack item as the inventory shows it.
std::string inv_caption(const Obj &o, bool wielded_slot);
void place_obj(Level &lev, Obj o, int x, int y);
std::vector<Obj *> objs_at(Level &lev, int x, int y);
Obj *inv_letter(Game &g, char invlet);
void add_to_inv(Game &g, Obj o);
int inv_weight(Game &g);
enum Burden {
    BURDEN_NONE,
    BURDEN_BURDENED,
    BURDEN_STRESSED,
    BURDEN_STRAINED,
    BURDEN_OVERTAXED,
    BURDEN_OVERLOADED
};
int carry_capacity(const Game &g);
int burden_level(Game &g, int extra_weight = 0);
const char *burden_word(int level);
void tell_burden_change(Game &g);
int player_ac(Game &g);
int weapon_damage(Game &g);
void autopickup(Game &g);
bool do_pickup(Game &g, const Command &c);
bool do_drop(Game &g, const Command &c);
bool do_multidrop(Game &g, const Command &c);
bool do_adjust(Game &g, const Command &c);
bool do_wield(Game &g, const Command &c);
bool do_wear(Game &g, const Command &c);
bool do_takeoff(Game &g, const Command &c);
bool do_eat(Game &g, const Command &c);
void show_inventory(Game &g);
void list_items(Game &g);
void gain_xp(Game &g, int amount);
void lose_hp(Game &g, int dmg, const std::string &killer);
void done(Game &g, EndHow how);

// ---- commands ----

void run_command(Game &g, const Command &c);
bool command_known(const std::string &name);
bool wants_repeat(Game &g);
void welcome(Game &g, bool newgame);

// ---- options, roles, scores ----

dv_option_desc *make_option_list(const Game *g);
bool apply_option(Game &g, const char *name, dv_optvalue value);
void apply_creation_options(Game &g, const dv_option_desc *options);
std::string options_to_text(const Game &g);
bool text_to_options(Game &g, const std::string &text);
void free_newgame_options();
// Adds the finished game's entry to the score file unless it has one; a failure is told.
void write_score(Game &g);
int final_points(const Game &g);
// A plain-text account of the ended game in the dump folder, and a message saying where it went.
void write_dump(Game &g);
// The map as the player remembers it, one text line per row.
std::vector<std::string> remembered_map(Game &g);
// Today as YYYYMMDD, in local time.
long date_number();
// Appends an option's "name=value" record to the log of the game being played.
void record_option(Game &g, const std::string &line);
// Puts the end of the game being played on the disk before anything shows it; false when the
// game is not played live or its end could not be written.
bool keep_end_of_game(Game &g);

} // namespace dv
