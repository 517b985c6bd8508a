// The hint window. Each key request builds a picture of rows first (pure, from the request, the
// cached keys and the stored map), then draws it; the picture is what the tests check.
//
// Key scans are the costly part: every hint names a command whose first key is wanted, and the
// rose wants every direction key. Both are found once per key table and kept.
#include "dvcurses/extrawin.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "dvcurses/map.h"
#include "dvcurses/messages.h"
#include "dvcurses/settings.h"
#include "dvcurses/status.h"

namespace {

// Stands in until a real lookup is put into hint_hooks. With it each command counts as unbound, so
// command_hint_entries comes out empty.
dv_cmd_desc *no_binding(int) {
    return nullptr;
}
// The key table's direction of a key; none before the key table is there.
dv_direction direction_of(int key) {
    return ui_hooks.key_to_dir ? ui_hooks.key_to_dir(key, nullptr) : DIR_NONE;
}
// Hands out the address of the global status, so the pointer is not null and later status updates
// show through it. read_surroundings still copes with null, since the hook can be replaced.
const dv_player_info *last_status() {
    return &player;
}

} // namespace

// Everything the hints learn about the game comes through this table, which lets the picture be
// built from made-up sources. The caches remember the binding and describe_pos pointers they were
// filled from, so replacing either one here is noticed on the next request.
hint_sources hint_hooks = {no_binding,    last_status,  branding_is_at,
                           monflag_is_at, apikey_is_at, dvnet_describe_pos};

// Picks which of the three groups of the rose a key is drawn in; lay_out_rose puts group 0
// leftmost and group 2 rightmost. 'h' (104) falls in group 2, 0x36c in group 1, and 0x36b, which
// lies between two of the ranges, in group 0. The result is used directly as an array index, so it
// has to stay within 0 to 2.
int classify_key(int key) {
    if (key >= 0 && key <= 255)
        return 2;
    if ((key >= 0x350 && key <= 0x353) || key == 0x36a || (key >= 0x36c && key <= 0x379))
        return 1;
    return 0;
}

// ---- pieces of rows ----

namespace {

constexpr int MAP_COLUMNS = COLNO, MAP_ROWS = ROWNO;

// Coordinates count from 0, so the -1 that stands for no square is rejected along with anything
// past the last column or row.
bool on_map(int x, int y) {
    return x >= 0 && x < MAP_COLUMNS && y >= 0 && y < MAP_ROWS;
}

// Compares everything above the low byte, so a key that carries some further modifier bit besides
// KEY_ALT_MOD does not count.
bool is_alt_form(int key) {
    return (key & ~0xff) == KEY_ALT_MOD;
}

// Key 0 and a key without a name both give an empty string, so callers can measure and append the
// result without a null check.
std::string key_name(int key) {
    const char *name = key ? friendly_keyname(key) : "";
    return name ? name : "";
}

// The longest start of text that fits in room bytes without splitting a UTF-8 character.
std::string cut_text(const std::string &text, int room) {
    if (room <= 0)
        return {};
    if (text.size() <= static_cast<size_t>(room))
        return text;
    size_t end = static_cast<size_t>(room);
    // text[end] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
    // would fall inside a character, so end steps back to that character's lead byte. "aé" is the
    // bytes 61 c3 a9: with room 2 the cut starts at a9, moves to c3, and "a" is returned.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        end--;
    return text.substr(0, end);
}

// Drops and shortens segments so nothing passes the last column.
hint_row cut_row(const hint_row &row, int width) {
    hint_row out;
    for (const hint_segment &seg : row) {
        // The room left is counted from the segment's own column. A segment at or past the right
        // edge gets zero or less and comes back empty, which drops it. A shortened key segment
        // keeps its key and can still be clicked.
        std::string text = cut_text(seg.text, width - seg.col);
        if (!text.empty())
            out.push_back({seg.col, text, seg.key});
    }
    return out;
}

// Texts from a server may carry anything; a control character would move the cursor.
std::string printable(std::string_view text) {
    // Bytes are replaced one for one, so the length stays the same and the room counted in
    // join_square_descriptions still holds. Bytes from 0x80 up are left alone, which keeps UTF-8
    // characters whole.
    std::string out(text);
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return out;
}

} // namespace

// Two spellings make a character clickable: standing alone between single quotes, or standing
// right before a colon. "'y' ok" at column 0 becomes the plain piece "'" at 0, the key y at 1 and
// the plain piece "' ok" at 2. The pieces follow each other without gaps, which dv_waddstr depends
// on.
hint_row split_clickable_text(const std::string &text, int col) {
    hint_row row;
    std::string plain;
    // Takes the column just after the plain run and works back to its start by the run's length.
    // Two key characters side by side leave an empty run, which adds no segment.
    auto flush = [&](int at) {
        if (!plain.empty())
            row.push_back({at - static_cast<int>(plain.size()), plain, 0});
        plain.clear();
    };
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        bool quoted = i > 0 && i + 1 < text.size() && text[i - 1] == '\'' && text[i + 1] == '\'';
        // The space is excluded because some texts list the colon itself as a key, as in ". , : or
        // ;", where the blank in front of it would otherwise turn into a clickable key.
        bool before_colon = c != ' ' && i + 1 < text.size() && text[i + 1] == ':';
        int at = col + static_cast<int>(i);
        if (quoted || before_colon) {
            flush(at);
            // Without the cast a byte above 127 could turn into a negative key code where char is
            // signed.
            row.push_back({at, std::string(1, c), static_cast<unsigned char>(c)});
        } else {
            plain += c;
        }
    }
    flush(col + static_cast<int>(text.size()));
    return row;
}

// With mark_keys, a key piece is put in brackets and later pieces move right by two columns for
// each pair. A key "h" at column 0 and ":help" at column 1 give "[h]:help", the second piece being
// written at 1 + 2 = 3.
std::string hint_row_text(const hint_row &row, bool mark_keys) {
    std::string out;
    size_t shift = 0; // the brackets written so far move what follows
    for (const hint_segment &seg : row) {
        size_t at = static_cast<size_t>(seg.col) + shift;
        if (out.size() < at)
            out.resize(at, ' ');
        bool marked = mark_keys && seg.key;
        std::string text = marked ? "[" + seg.text + "]" : seg.text;
        // Writes over what is already there instead of pushing it along, so segments that overlap
        // replace each other as they would on screen.
        out.replace(at, text.size(), text);
        shift += marked ? 2 : 0;
    }
    return out;
}

std::string join_square_descriptions(const dv_desc_buf &buf, int room) {
    // The order of this list is the order of importance: earlier fields claim the room first.
    const char *const fields[] = {buf.effectdesc, buf.invisdesc, buf.mondesc,
                                  buf.objdesc,    buf.trapdesc,  buf.bgdesc};
    std::string line;
    for (const char *field : fields) {
        // The length is bounded because the field may fill its buffer without a terminating zero.
        size_t len = strnlen(field, BUFSZ);
        if (len == 0)
            continue;
        size_t need = len + (line.empty() ? 0 : 2);
        // A field that does not fit is left out whole, and shorter ones after it still get their
        // chance. With room 12, "dog" takes 3, a 12 character object would need 3 + 2 + 12 = 17
        // and is skipped, and "floor" makes 3 + 2 + 5 = 10, giving "dog; floor".
        if (static_cast<long>(line.size() + need) > room)
            continue;
        if (!line.empty())
            line += "; ";
        line += printable({field, len});
    }
    return line;
}

// Flows the entries left to right in the form name, colon, label, with two columns between them.
// At width 20, entries of 8 and 6 columns share a row at 0 and 10, leaving col at 18, so a third
// entry of 6 columns wraps. Once max_rows is full, the first entry that needs a new row ends the
// layout, and shorter ones behind it are not tried.
std::vector<hint_row> layout_hint_entries(const std::vector<hint_entry> &entries, int width, int max_rows) {
    std::vector<hint_row> rows;
    if (max_rows <= 0 || entries.empty())
        return rows;
    rows.emplace_back();
    int col = 0;
    for (const hint_entry &e : entries) {
        int entry_width = static_cast<int>(e.name.size() + 1 + e.label.size());
        // An entry moves once; on a row of its own it is cut instead of moving on and on.
        if (col > 0 && col + entry_width > width) {
            if (static_cast<int>(rows.size()) == max_rows)
                return rows;
            rows.emplace_back();
            col = 0;
        }
        hint_row placed;
        if (e.key)
            placed.push_back({col, e.name, e.key});
        placed.push_back({col + static_cast<int>(e.name.size()), ":" + e.label, 0});
        // The two pieces are cut here, but col below still grows by the uncut width. After an
        // entry wider than the window, col is therefore past the edge and the next entry starts a
        // fresh row.
        for (hint_segment &seg : cut_row(placed, width))
            rows.back().push_back(seg);
        col += entry_width + 2;
    }
    return rows;
}

// ---- what stays the same from key to key ----

namespace {

// The commands the hints name, in one list so their keys are found in one pass.
constexpr const char *hint_commands[] = {
    "help",  "mainmenu", "inventory", "search",      "cast",        "grope",      "apply",   "force",
    "dip",   "drink",    "offer",     "sit",         "eat",         "chat",       "idtrap",  "untrap",
    "kick",  "open",     "pay",       "lookhere",    "autoexplore", "pray",       "prevmsg", "moveonly",
    "fight", "elbereth", "save",      "discoveries", "overview",    "attributes", "history"};
constexpr int HINT_COMMAND_COUNT = static_cast<int>(std::size(hint_commands));

// Gives the position in hint_commands, which is also the index into first_key and first_key_name,
// or -1 for a command no hint names. Each command used in playing_hints or following_hints has to
// be in that list, because command_hint_entries uses the result as an index without testing for
// -1.
int hint_command_index(const char *name) {
    for (int i = 0; i < HINT_COMMAND_COUNT; i++)
        if (!std::strcmp(hint_commands[i], name))
            return i;
    return -1;
}

// Results of the key scans together with the three inputs they were made from: the Alt setting and
// the two lookup functions. A key bound differently inside the same table changes none of these,
// which is why note_keytable_changed has to clear valid.
struct key_cache {
    bool valid = false;
    bool alt_is_esc = false;
    decltype(hint_sources::binding) binding = nullptr;
    decltype(screen_hooks::key_to_dir) key_to_dir = nullptr;
    std::array<int, HINT_COMMAND_COUNT> first_key{}; // -1: unbound
    // Names are not wiped before a new scan, so an entry may be read only where first_key at the
    // same index is 0 or more.
    std::array<std::string, HINT_COMMAND_COUNT> first_key_name;
    std::array<hint_row, 3> rose, rose_labelled;
};
key_cache keys;

// Remembers the description of one square. The map's contents are not among the values compared,
// so the line stays in use until note_map_changed clears valid.
struct description_cache {
    bool valid = false;
    decltype(hint_sources::describe_pos) source = nullptr;
    int x = -1, y = -1, room = 0;
    std::string line;
};
description_cache description;

// The cell of each compass direction in a 3 x 3 grid: column, row.
struct grid_cell {
    dv_direction dir;
    int col, row;
};
// Column 0 is west and row 0 is north. The centre cell is missing on purpose of the layout: the
// key for DIR_SELF is kept in its own field and drawn beside the grid.
constexpr grid_cell compass_cells[] = {{DIR_NW, 0, 0}, {DIR_W, 0, 1},  {DIR_SW, 0, 2}, {DIR_N, 1, 0},
                                       {DIR_S, 1, 2},  {DIR_NE, 2, 0}, {DIR_E, 2, 1},  {DIR_SE, 2, 2}};

struct rose_keys {
    // Indexed by class, then column, then row, so a whole screen column can be measured before the
    // next one is placed. Zero means no key, which works because the scan that fills it stops at
    // key 1.
    int grid[3][3][3] = {}; // key class, column, row
    int up = 0, down = 0, self = 0;
};

rose_keys collect_rose_keys() {
    rose_keys r;
    // Runs from the highest key down and overwrites as it goes, so the lowest key of each
    // direction and class is what remains. If 104 and 72 both mean west, 104 is stored first and
    // 72 then takes its place.
    for (int key = KEY_MAX_BINDABLE; key >= 1; key--) {
        // With alt_is_esc set, Alt forms are passed over here and in find_first_keys alike, so
        // neither the rose nor the command hints name one.
        if (keys.alt_is_esc && is_alt_form(key))
            continue;
        dv_direction dir = direction_of(key);
        if (dir == DIR_UP)
            r.up = key;
        else if (dir == DIR_DOWN)
            r.down = key;
        else if (dir == DIR_SELF)
            r.self = key;
        for (const grid_cell &cell : compass_cells)
            if (cell.dir == dir)
                r.grid[classify_key(key)][cell.col][cell.row] = key;
    }
    return r;
}

// Turns the collected keys into three rows of fixed columns. The grid starts at column 8 with or
// without labels, because each label is exactly 8 columns wide; a change to the wording has to
// keep that width or move x with it.
std::array<hint_row, 3> lay_out_rose(const rose_keys &r, bool labelled) {
    std::array<hint_row, 3> rows;
    if (labelled) {
        rows[0].push_back({0, "Move or ", 0});
        rows[1].push_back({0, " attack ", 0});
        // Added as a finished segment and not through split_clickable_text, which would take the g
        // before the colon for a key.
        rows[2].push_back({0, " using: ", 0});
    }
    int x = 8;
    for (int g = 0; g < 3; g++) {
        int column_width = 0;
        for (int c = 0; c < 3; c++) {
            for (int row = 0; row < 3; row++) {
                int key = r.grid[g][c][row];
                if (!key)
                    continue;
                std::string name = key_name(key);
                rows[row].push_back({x, name, key});
                column_width = std::max(column_width, static_cast<int>(name.size()));
            }
            // The widest name sets the width of the column, and one blank follows. One-letter
            // columns starting at 20 stand at 20, 22 and 24 and leave x at 26. A column without
            // keys still moves x by one.
            x += column_width + 1;
        }
        if (g < 2) {
            rows[1].push_back({x, "or", 0});
            x += 3;
        }
    }
    x += 3;
    // One extra for each row: up on the top row, self in the middle and down at the bottom. A key
    // of 0 was not found and leaves its row without an extra.
    const std::pair<int, const char *> extras[] = {{r.up, " up"}, {r.self, " self"}, {r.down, " down"}};
    for (int row = 0; row < 3; row++) {
        auto [key, label] = extras[row];
        if (!key)
            continue;
        std::string name = key_name(key);
        rows[row].push_back({x, name, key});
        rows[row].push_back({x + static_cast<int>(name.size()), label, 0});
    }
    return rows;
}

// Walks the keys upwards, so the first hit for a command is its lowest key. The scan ends early
// once all the commands have one; a command without a binding makes it run to KEY_MAX_BINDABLE.
void find_first_keys() {
    // The mark for unbound is -1 and not 0, since key 0 is itself part of this scan.
    keys.first_key.fill(-1);
    int missing = HINT_COMMAND_COUNT;
    for (int key = 0; key <= KEY_MAX_BINDABLE && missing > 0; key++) {
        if (keys.alt_is_esc && is_alt_form(key))
            continue;
        const dv_cmd_desc *cmd = hint_hooks.binding(key);
        if (!cmd)
            continue;
        // The name may fill its array without a terminating zero, so a bounded copy is made before
        // it is compared.
        int i = hint_command_index(std::string(cmd->name, strnlen(cmd->name, sizeof cmd->name)).c_str());
        // Passes over commands no hint uses and commands that already have a lower key. Without
        // the second test a later key would replace the first one and missing would be counted
        // down twice.
        if (i < 0 || keys.first_key[static_cast<size_t>(i)] >= 0)
            continue;
        keys.first_key[static_cast<size_t>(i)] = key;
        keys.first_key_name[static_cast<size_t>(i)] = key_name(key);
        missing--;
    }
}

const key_cache &current_keys() {
    bool alt = settings.alt_is_esc != 0;
    if (keys.valid && keys.alt_is_esc == alt && keys.binding == hint_hooks.binding &&
        keys.key_to_dir == ui_hooks.key_to_dir)
        return keys;
    // The inputs are stored before the scans because both scans read keys.alt_is_esc from the
    // cache. The flag is set last, when names and both roses are complete.
    keys.alt_is_esc = alt;
    keys.binding = hint_hooks.binding;
    keys.key_to_dir = ui_hooks.key_to_dir;
    find_first_keys();
    rose_keys r = collect_rose_keys();
    keys.rose = lay_out_rose(r, false);
    keys.rose_labelled = lay_out_rose(r, true);
    keys.valid = true;
    return keys;
}

// Returns a reference into the cache, so the text is good until the next square is looked up;
// build takes a copy. The room is compared as well, since it decides which fields were left out of
// the line.
const std::string &hovered_description(int x, int y, int room) {
    if (description.valid && description.source == hint_hooks.describe_pos && description.x == x &&
        description.y == y && description.room == room)
        return description.line;
    dv_desc_buf buf;
    // Fields that the source does not fill in have to read as empty strings, or leftover bytes
    // would end up in the line.
    std::memset(&buf, 0, sizeof buf);
    hint_hooks.describe_pos(x, y, &buf, 0);
    description = {true, hint_hooks.describe_pos, x, y, room, join_square_descriptions(buf, room)};
    return description.line;
}

// ---- the command hints ----

enum hint_condition : int {
    HC_ALWAYS,
    HC_NO_SIDEBAR,
    HC_BLIND,
    HC_NOT_BLIND,
    // Conditions ending in HERE test the player's own square. Those ending in AROUND test the 3 x
    // 3 block, whose centre is that same square.
    HC_CONTAINER_HERE,
    HC_FOUNTAIN_HERE,
    HC_DRINKABLE_HERE, // a fountain, or else a sink
    HC_ALTAR_HERE,
    HC_THRONE_HERE,
    HC_CORPSE_HERE,
    HC_TRAPPED_HERE,
    HC_FRIEND_AROUND,
    HC_TRAPPED_AROUND,
    HC_LOCKED_DOOR_AROUND,
    HC_OPEN_DOOR_AROUND,
    HC_CONTAINER_AROUND,
    HC_SHOPKEEPER_AROUND,
};

struct command_hint {
    hint_condition condition;
    const char *command;
    const char *label;
};

// The order here is the order on screen, and when rows run out the layout stops, so the hints at
// the end are lost first. A command may appear more than once under different conditions, and if
// several of them hold, its key is shown once for each.
constexpr command_hint playing_hints[] = {
    {HC_ALWAYS, "help", "help"},
    {HC_ALWAYS, "mainmenu", "menu"},
    {HC_NO_SIDEBAR, "inventory", "inventory"},
    {HC_ALWAYS, "search", "search/wait"},
    {HC_ALWAYS, "cast", "cast spell"},
    {HC_BLIND, "grope", "feel the ground"},
    {HC_CONTAINER_HERE, "apply", "open a container"},
    {HC_CONTAINER_HERE, "force", "force a container open"},
    {HC_FOUNTAIN_HERE, "dip", "dip"},
    {HC_DRINKABLE_HERE, "drink", "drink"},
    {HC_ALTAR_HERE, "offer", "make a sacrifice"},
    {HC_THRONE_HERE, "sit", "sit"},
    {HC_CORPSE_HERE, "eat", "eat"},
    {HC_TRAPPED_HERE, "sit", "trigger trap"},
    {HC_FRIEND_AROUND, "chat", "chat"},
    {HC_TRAPPED_AROUND, "idtrap", "examine trap"},
    {HC_TRAPPED_AROUND, "untrap", "disarm trap"},
    {HC_LOCKED_DOOR_AROUND, "kick", "kick open a door"},
    {HC_LOCKED_DOOR_AROUND, "open", "unlock a door"},
    // The key of "open" closes a door too; there is no command of its own for it.
    {HC_OPEN_DOOR_AROUND, "open", "close a door"},
    {HC_CONTAINER_AROUND, "kick", "kick open a container"},
    {HC_SHOPKEEPER_AROUND, "pay", "pay for items"},
    {HC_NOT_BLIND, "lookhere", "describe this square"},
    {HC_ALWAYS, "autoexplore", "autoexplore"},
    {HC_ALWAYS, "pray", "pray for help"},
    {HC_ALWAYS, "prevmsg", "review messages"},
    {HC_ALWAYS, "moveonly", "move without fighting"},
    {HC_ALWAYS, "fight", "force an attack"},
    {HC_ALWAYS, "elbereth", "write Elbereth"},
};

// Used for each follow mode other than FM_PLAY. It holds no commands that act on the game world,
// and "save" is offered under the label "exit".
constexpr command_hint following_hints[] = {
    {HC_ALWAYS, "help", "help"},
    {HC_ALWAYS, "mainmenu", "menu"},
    {HC_NO_SIDEBAR, "inventory", "inventory"},
    {HC_ALWAYS, "save", "exit"},
    {HC_TRAPPED_AROUND, "idtrap", "examine trap"},
    {HC_ALWAYS, "discoveries", "discovered items"},
    {HC_ALWAYS, "overview", "dungeon overview"},
    {HC_ALWAYS, "attributes", "view character"},
    {HC_NOT_BLIND, "lookhere", "describe this square"},
    {HC_ALWAYS, "history", "character history"},
};

// These bits are tested as they are against the branding and monflags fields of the map's squares,
// so they have to agree with the values the engine sends.
constexpr int BRANDING_LOCKED = 0x0002, BRANDING_TRAPPED = 0x0008;
constexpr int MONFLAG_TAME = 0x0001, MONFLAG_PEACEFUL = 0x0010;

// The player's square and status, read once per picture.
struct surroundings {
    // While known is false, the HERE and AROUND conditions all fail. The blind flag does not
    // depend on it and is filled in even when the position is off the map.
    bool known = false;
    int x = -1, y = -1;
    bool blind = false;
};

surroundings read_surroundings() {
    surroundings s;
    const dv_player_info *p = hint_hooks.player();
    if (!p)
        return s;
    // The count arrives with the status and is limited to the size of the array before it drives
    // the loop. A negative count becomes 0.
    int items = std::clamp(p->nr_items, 0, static_cast<int>(std::size(p->statusitems)));
    for (int i = 0; i < items; i++)
        if (std::string_view(p->statusitems[i], strnlen(p->statusitems[i], sizeof p->statusitems[i])) ==
            "Blind")
            s.blind = true;
    // A square is looked up only once it is known to be on the map.
    if (on_map(p->x, p->y)) {
        s.known = true;
        s.x = p->x;
        s.y = p->y;
    }
    return s;
}

// Testing known first keeps the starting position of -1, -1 from reaching the lookup.
bool symbol_here(const surroundings &s, const char *name) {
    return s.known && hint_hooks.apikey_is_at(name, s.x, s.y);
}

template <typename Test> bool any_around(const surroundings &s, Test test) {
    if (!s.known)
        return false;
    // Covers the player's square and its neighbours, stopping at the first hit. Squares past the
    // edge are left out: for a player at (0, 0) four of the nine are tested.
    for (int x = s.x - 1; x <= s.x + 1; x++)
        for (int y = s.y - 1; y <= s.y + 1; y++)
            if (on_map(x, y) && test(x, y))
                return true;
    return false;
}

bool symbol_around(const surroundings &s, std::initializer_list<const char *> names) {
    return any_around(s, [&](int x, int y) {
        return std::any_of(names.begin(), names.end(),
                           [&](const char *name) { return hint_hooks.apikey_is_at(name, x, y) != 0; });
    });
}

// Decides whether a hint applies right now. A new condition needs its own case here, because a
// value without one ends at the final return and its hints stay hidden.
bool holds(hint_condition c, const surroundings &s, bool sidebar) {
    switch (c) {
    case HC_ALWAYS:
        return true;
    case HC_NO_SIDEBAR:
        return !sidebar;
    case HC_BLIND:
        return s.blind;
    case HC_NOT_BLIND:
        return !s.blind;
    case HC_CONTAINER_HERE:
        return symbol_here(s, "chest") || symbol_here(s, "large box");
    case HC_FOUNTAIN_HERE:
        return symbol_here(s, "fountain");
    case HC_DRINKABLE_HERE:
        return symbol_here(s, "fountain") || symbol_here(s, "sink");
    case HC_ALTAR_HERE:
        return symbol_here(s, "altar");
    case HC_THRONE_HERE:
        return symbol_here(s, "throne");
    case HC_CORPSE_HERE:
        return symbol_here(s, "corpse");
    case HC_TRAPPED_HERE:
        return s.known && hint_hooks.branding_is_at(BRANDING_TRAPPED, s.x, s.y);
    case HC_FRIEND_AROUND:
        return any_around(s, [](int x, int y) {
            return hint_hooks.monflag_is_at(MONFLAG_TAME, x, y) ||
                   hint_hooks.monflag_is_at(MONFLAG_PEACEFUL, x, y);
        });
    case HC_TRAPPED_AROUND:
        return any_around(
            s, [](int x, int y) { return hint_hooks.branding_is_at(BRANDING_TRAPPED, x, y) != 0; });
    case HC_LOCKED_DOOR_AROUND:
        return any_around(s, [](int x, int y) {
            // Both parts look at the same square, so a closed door beside a locked chest does not
            // count as a locked door.
            return (hint_hooks.apikey_is_at("vcdoor", x, y) || hint_hooks.apikey_is_at("hcdoor", x, y)) &&
                   hint_hooks.branding_is_at(BRANDING_LOCKED, x, y);
        });
    case HC_OPEN_DOOR_AROUND:
        return symbol_around(s, {"vodoor", "hodoor"});
    case HC_CONTAINER_AROUND:
        return symbol_around(s, {"chest", "large box"});
    case HC_SHOPKEEPER_AROUND:
        return symbol_around(s, {"shopkeeper"});
    }
    return false;
}

// Goes through the table for the follow mode and keeps a hint when its condition holds and its
// command has a key. A player who has unbound a command therefore gets no hint for it.
std::vector<hint_entry> command_hint_entries(const hint_request &req) {
    const key_cache &k = current_keys();
    surroundings s = read_surroundings();
    bool playing = req.followmode == FM_PLAY;
    const command_hint *begin = playing ? std::begin(playing_hints) : std::begin(following_hints);
    const command_hint *end = playing ? std::end(playing_hints) : std::end(following_hints);
    std::vector<hint_entry> entries;
    for (const command_hint *h = begin; h != end; h++) {
        if (!holds(h->condition, s, req.sidebar))
            continue;
        size_t i = static_cast<size_t>(hint_command_index(h->command));
        if (k.first_key[i] < 0)
            continue;
        entries.push_back({k.first_key[i], k.first_key_name[i], h->label});
    }
    return entries;
}

// ---- the context texts ----

struct context_text {
    // May be empty, in which case the context puts no text of its own into the window. The rose
    // flag asks for the version without labels.
    std::vector<const char *> lines;
    bool rose;
};

// Quotes and colons in these texts are more than punctuation, because split_clickable_text reads
// them: 'y' and the ^ in "^:scroll to top" become keys that can be clicked. A quoted word such as
// 'no item' stays plain, being longer than one character.
context_text text_for(keyreq_context context) {
    switch (context) {
    case krc_getdir:
    case krc_get_movecmd_direction:
        return {{"Press a direction key or ESC to cancel."}, true};
    case krc_getlin:
        return {{"Enter text at the prompt, then press Return. Edit with Left/Right/BkSp/Delete."}, false};
    case krc_yn:
        return {{"Press 'y' for Yes or 'n' for No."}, false};
    case krc_ynq:
        return {{"Press 'y' for Yes or 'n' for No. Press 'q' to cancel."}, false};
    case krc_yn_generic:
        return {{"Please press one of the keys listed."}, false};
    case krc_count:
        return {{"Type a count to specify how many turns to perform a command for.",
                 "For some commands, like \"throw\", this instead limits how many items to use.",
                 "If you were trying to move using the numeric keypad, turn off NumLock."},
                false};
    case krc_interrupt_long_action:
        return {{"To interrupt the command, press any key or click on the map."}, false};
    case krc_getpos:
        return {{"Move the cursor with the direction keys. When done, confirm with . , : or ;",
                 "Press the letter of a dungeon symbol to select it or m/M to move to a monster.",
                 "Alternatively, you can click on the map to select a location."},
                true};
    case krc_menu:
    case krc_objmenu:
        return {{"Scroll the menu with '<' and '>'. Press Return when finished or ESC to cancel.",
                 "^:scroll to top   |:scroll to end   .:select all   -:select none"},
                false};
    case krc_prevmsg:
        return {{"Scroll the list of messages with '<' and'>'. Press Return when finished."}, false};
    case krc_more:
        return {{"Press Space to see the remaining messages, or ESC to skip messages this turn."}, false};
    case krc_moretab:
        return {{"This is an important message. Press Tab to dismiss it."}, false};
    case krc_pause_map:
        return {{"When you finish looking at the map, press any key or click on it to continue."}, false};
    case krc_query_key_inventory:
        return {{"Please specify an item. You can type its inventory letter, if you know it.",
                 "Press '?' for a list of sensible options, or '*' to select something else."},
                false};
    case krc_query_key_inventory_nullable:
        return {{"Please specify an item. You can type its inventory letter, if you know it.",
                 "You can also choose 'no item' by pressing '-'.",
                 "Press '?' for a list of sensible options, or '*' to select something else."},
                false};
    case krc_query_key_inventory_or_floor:
        return {{"Please specify an item. You can type its inventory letter, if you know it.",
                 "To use an item on the floor, press ','.",
                 "Press '?' for a list of sensible options, or '*' to select something else."},
                false};
    case krc_query_key_symbol:
        return {{"Please type an object or monster symbol."}, false};
    case krc_query_key_letter_reassignment:
        return {{"Please type the letter (\"a\"-\"z\" or \"A\"-\"Z\") that you would like to use."}, false};
    // krc_get_command also lands here; build gives it the labelled rose and the command hints
    // instead of a text.
    default:
        return {{}, false};
    }
}

// Fills the window's rows top down, then moves what was written below the hover line to the
// bottom. Rows running out end the picture where it is.
class picture_builder {
  public:
    // The rows are all made at the start and stay empty until written. The count has to be
    // positive by now, which build_hint_picture sees to.
    explicit picture_builder(const hint_request &req) : req_(req), rows_(static_cast<size_t>(req.rows)) {}

    std::vector<hint_row> build() {
        if (on_map(req_.hoverx, req_.hovery)) {
            // The room comes from the width of the map, not of this window; put then cuts the line
            // again if the window is narrower.
            std::string line = hovered_description(req_.hoverx, req_.hovery, req_.mapwidth - 1);
            put({{0, line, 0}});
            // The hover line takes row 0 even when the description is empty, and starting the text
            // at 1 keeps finish from pushing it down with the rest.
            first_text_row_ = 1;
        }
        // During a zero-time command a watcher or replayer does have prompts to answer, so the
        // texts of the context are shown to them as to a player.
        if (!req_.zero_time && (req_.followmode == FM_REPLAY || req_.followmode == FM_WATCH)) {
            if (!put_text(
                    req_.followmode == FM_REPLAY
                        ? "Use the movement keys to move through the history of the game."
                        : "You are viewing this game, and cannot use input that changes the game state."))
                return rows_;
            if (req_.context == krc_get_command)
                put_command_hints();
            return finish();
        }
        context_text text = text_for(req_.context);
        for (const char *line : text.lines)
            if (!put_text(line))
                return rows_;
        if (text.rose)
            put_rose(current_keys().rose);
        if (req_.context == krc_get_command) {
            put_rose(current_keys().rose_labelled);
            put_command_hints();
        }
        return finish();
    }

  private:
    int left() const { return req_.rows - next_; }

    // Writes the next free row, cut to the window. When none is left it returns false and changes
    // nothing.
    bool put(const hint_row &row) {
        if (left() <= 0)
            return false;
        rows_[static_cast<size_t>(next_++)] = cut_row(row, req_.width);
        return true;
    }

    bool put_text(const char *line) { return put(split_clickable_text(line, 0)); }

    void put_rose(const std::array<hint_row, 3> &rose) {
        // All three rows or none, as part of a rose would be misleading. Rows too few for the rose
        // are still there for the command hints that follow.
        if (left() < 3)
            return;
        for (const hint_row &row : rose)
            put(row);
    }

    // Rows running out stop the hints; then no row is left for anything that would follow.
    void put_command_hints() {
        if (left() <= 0)
            return;
        // The layout is told how many rows are left, so each put below finds room.
        std::vector<hint_row> hint_rows = layout_hint_entries(command_hint_entries(req_), req_.width, left());
        if (hint_rows.empty() || hint_rows[0].empty())
            return; // nothing written: the reserved row is given back
        int first = next_;
        for (const hint_row &row : hint_rows)
            put(row);
        // A blank row sets the hints apart if one can be spared and something stands above them.
        // With 6 rows, a hover line and a rose, one row of hints lands on row 4; the blank goes in
        // there and the hints move to row 5.
        if (left() > 0 && first != 0)
            insert_blank_rows(first, 1);
    }

    void insert_blank_rows(int at, int count) {
        // Inserting makes the list longer and the resize drops the same number from the end.
        // Nothing written is lost as long as count is at most left(), which both callers keep to.
        // The new rows count as used, so next_ moves too.
        rows_.insert(rows_.begin() + at, static_cast<size_t>(count), hint_row{});
        rows_.resize(static_cast<size_t>(req_.rows));
        next_ += count;
    }

    std::vector<hint_row> finish() {
        // Puts the whole remaining space above the text. With 5 rows, a hover line and one line of
        // text, three blanks go in at row 1 and the text ends up on row 4.
        if (left() > 0)
            insert_blank_rows(first_text_row_, left());
        return rows_;
    }

    hint_request req_;
    std::vector<hint_row> rows_;
    int next_ = 0;
    int first_text_row_ = 0;
};

} // namespace

// The result has exactly request.rows rows, unused ones being empty, or none at all when the
// request has no rows.
std::vector<hint_row> build_hint_picture(const hint_request &request) {
    if (request.rows <= 0)
        return {};
    return picture_builder(request).build();
}

// ---- the screen ----

namespace {

// What the hint window shows now; valid while it has not been erased since.
std::vector<hint_row> shown_picture;
// Set only after drawing to extrawin. Null means that the stored picture says nothing about the
// screen, so the next request has to draw.
WINDOW *shown_window = nullptr;

// Writes at the cursor and takes no notice of seg.col, so the caller either moves the cursor first
// or writes pieces that join up.
void put_segment(WINDOW *win, const hint_segment &seg) {
    if (!seg.key) {
        waddstr(win, seg.text.c_str());
        return;
    }
    wattron(win, A_UNDERLINE);
    // The mouse code belongs to the cells written while it is set. Keys up to 255 are reported
    // like typed characters and higher ones as key codes, so a click reads like the key itself.
    wset_mouse_event(win, MOUSE_LEFT, seg.key, seg.key <= 255 ? OK : KEY_CODE_YES);
    waddstr(win, seg.text.c_str());
    // Without this reset the text written next would send the same key when clicked.
    wset_mouse_event(win, MOUSE_LEFT, 0, ERR);
    wattroff(win, A_UNDERLINE);
}

void draw_picture(WINDOW *win, const std::vector<hint_row> &picture) {
    // Rows of the new picture may be shorter than the old ones, so the window is emptied first;
    // otherwise old text and its mouse codes would remain at the ends.
    werase(win);
    for (size_t y = 0; y < picture.size(); y++)
        for (const hint_segment &seg : picture[y]) {
            wmove(win, static_cast<int>(y), seg.col);
            put_segment(win, seg);
        }
}

// Both ends belong to the range: 0 to 4 overlaps 4 to 9 but not 5 to 9. This is why the callers
// subtract 1 after adding a height or width.
bool ranges_overlap(int a0, int a1, int b0, int b1) {
    return a0 <= b1 && b0 <= a1;
}

// Compares the window's rectangle with that of each open game window. draw_extrawin draws nothing
// while one overlaps, so hints are not painted over a dialog.
bool covered_by_popup(WINDOW *win) {
    int top = getbegy(win), bottom = top + getmaxy(win) - 1;
    int left = getbegx(win), right = left + getmaxx(win) - 1;
    for (gamewin *gw = firstgw; gw; gw = gw->next) {
        if (!gw->win)
            continue;
        int gtop = getbegy(gw->win), gleft = getbegx(gw->win);
        if (ranges_overlap(top, bottom, gtop, gtop + getmaxy(gw->win) - 1) &&
            ranges_overlap(left, right, gleft, gleft + getmaxx(gw->win) - 1))
            return true;
    }
    return false;
}

} // namespace

void dv_waddstr(WINDOW *win, const char *text) {
    if (!win || !text)
        return;
    // The pieces join without gaps, so writing them one after the other from the cursor gives back
    // the whole text.
    for (const hint_segment &seg : split_clickable_text(text, getcurx(win)))
        put_segment(win, seg);
}

// Returns the length of the key's name even when win is null, so a caller can measure a key
// without drawing it.
int dv_waddkey(WINDOW *win, int key) {
    std::string name = key_name(key);
    if (win)
        put_segment(win, {0, name, key});
    return static_cast<int>(name.size());
}

void draw_extrawin(keyreq_context context) {
    if (!ui_flags.ingame)
        return;
    WINDOW *win = extrawin;
    int rows = ui_flags.extraheight;
    // Without a hint window, choosing a position borrows the status window for its instructions.
    // finish_getpos draws the status again afterwards.
    if (rows == 0 && context == krc_getpos) {
        win = statuswin;
        rows = ui_flags.statusheight;
    }
    if (rows <= 0 || !win || covered_by_popup(win))
        return;
    // Has to be worked out before the next line marks the window as populated, or an erased window
    // could pass for one that is still showing its picture. The status window does not qualify, so
    // it is drawn each time.
    bool still_shown = ui_flags.extrawin_populated && win == extrawin && win == shown_window;
    note_extrawin_populated(true);
    hint_request req{context,
                     std::min(rows, getmaxy(win)),
                     getmaxx(win),
                     ui_flags.mapwidth,
                     ui_flags.maphoverx,
                     ui_flags.maphovery,
                     ui_flags.current_followmode,
                     ui_flags.in_zero_time_command != 0,
                     ui_flags.sidebarwidth > 0};
    std::vector<hint_row> picture = build_hint_picture(req);
    if (still_shown && picture == shown_picture)
        return;
    draw_picture(win, picture);
    wnoutrefresh(win);
    if (win == extrawin) {
        shown_picture = std::move(picture);
        shown_window = win;
    }
}

void clear_extrawin() {
    if (!extrawin || !ui_flags.extrawin_populated || !ui_flags.ingame)
        return;
    werase(extrawin);
    wnoutrefresh(extrawin);
    note_extrawin_populated(false);
    // Forgetting the window makes the next draw_extrawin paint again even if its picture equals
    // the one just erased.
    shown_window = nullptr;
}

// Needed after keys are bound differently, as current_keys sees a changed lookup function but not
// a changed binding behind it. The scan itself waits until a picture next needs keys.
void note_keytable_changed() {
    keys.valid = false;
}

// curses_update_screen calls this for each new map, so the line for the hovered square is looked
// up again even when the pointer has not moved.
void note_map_changed() {
    description.valid = false;
}
