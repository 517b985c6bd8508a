// What each statement of a level description does to the level being built.
#include "lev_actions.h"

#include "lev_build.h"
#include "lev_lookup.h"
#include "lev_map.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Statement text arrives as a raw pointer and is released with std::free, so it has to come from
// the malloc family, not from new.
struct free_text {
    void operator()(char *p) const { std::free(p); }
};
using owned_text = std::unique_ptr<char, free_text>;

// Takes over the pointer: the text is copied into the returned string and the original is freed
// when owned goes out of scope, so a caller must not touch it afterwards. Null gives an empty
// string, which means a caller that must tell absent from empty has to test the pointer first.
std::string take_text(char *text) {
    owned_text owned(text);
    return text ? std::string(text) : std::string();
}

// Narrows to the single signed byte the records hold. Values outside -128 to 127 wrap without a
// message, so 200 becomes -56; range checks have to look at the wide value.
int8_t i8(int v) {
    return static_cast<int8_t>(v);
}

// Keeps the record just appended only while the list has room for it.
template <typename T> void limit_list(std::vector<T> &list, size_t limit, const char *full_message) {
    // Runs after the append, so a list holding exactly limit records passes and the one beyond it
    // is reported and removed. Earlier records are never disturbed.
    if (list.size() > limit) {
        yyerror(full_message);
        list.pop_back();
    }
}

// For records that are complete when they are added. Monsters and objects are filled in by later
// calls, so they are appended directly and meet limit_list only in their finish functions.
template <typename T>
void add_limited(std::vector<T> &list, T record, size_t limit, const char *full_message) {
    list.push_back(std::move(record));
    limit_list(list, limit, full_message);
}

void check_level_name(const std::string &name) {
    if (name.find('.') != std::string::npos)
        yyerror("Invalid dot ('.') in level name.");
    // Eight characters pass and nine are reported. Both checks only report: the name has already
    // been stored by start_level.
    if (name.size() > 8)
        yyerror("Level names limited to 8 characters.");
}

void start_level(char *name) {
    lc.level_name = take_text(name);
    check_level_name(lc.level_name);
    // Resetting the counts is enough to empty the register lists, because the arrays are read only
    // up to their counts.
    lc.n_olist = lc.n_mlist = lc.n_plist = 0;
    lc.init_lev = lev_init{};
    lc.lev_flags = 0;
}

std::vector<int8_t> in_order(const int8_t *list, int count) {
    return std::vector<int8_t>(list, list + count);
}

// Reverses the list, so registers given as a, b, c are stored and later written as c, b, a.
std::vector<int8_t> last_first(const int8_t *list, int count) {
    std::vector<int8_t> out(list, list + count);
    std::reverse(out.begin(), out.end());
    return out;
}

// An empty target is what marks the registers as not yet set. A second list is reported and the
// first one stays as it was.
void set_register_list(std::vector<int8_t> &target, const int8_t *list, int count, const char *already) {
    if (!target.empty())
        yyerror(already);
    else
        target = last_first(list, count);
}

// Refers to the record new_monster appended last. Calling back() on an empty list is undefined, so
// new_monster has to run before any setter that uses this.
monster_rec &current_monster() {
    return lc.collect.monsters.back();
}
object_rec &current_object() {
    return lc.collect.objects.back();
}

// Carries the class and id from name_object to new_object. An id of -1 means no particular object
// was named or found.
int pending_object_class = 0;
int pending_object_id = -1;

// A place statement's coordinates, checked against the map outside rooms.
void place_checked(const char *what) {
    if (!lc.in_room)
        check_coord(lc.current_coord.x, lc.current_coord.y, what);
}

int8_t cx() {
    return i8(lc.current_coord.x);
}
int8_t cy() {
    return i8(lc.current_coord.y);
}

// Narrows the corners to bytes without checking them; range checks belong to set_area and
// set_level_area, which see the full integers.
digpos_rec area_of(const region32 &r) {
    return {i8(r.x1), i8(r.y1), i8(r.x2), i8(r.y2)};
}

// 32767 is the largest signed 16-bit value, and write_room_text stores the length of a room's name
// or parent in a 16-bit field.
bool room_text_fits(const std::string &text) {
    if (text.size() <= 32767)
        return true;
    yyerror("Room names limited to 32767 characters.");
    return false;
}

} // namespace

void start_maze_level(char *name, int filling) {
    start_level(name);
    lc.filling = i8(filling);
    // Outside rooms, set_place and place_checked compare coordinates with the map. Clearing the
    // flag turns those checks back on after a room level.
    lc.in_room = false;
}

void start_room_level(char *name) {
    start_level(name);
    // set_register_list refuses a list that is not empty, so registers left from an earlier level
    // would block the ones given for this level.
    lc.level_robjects.clear();
    lc.level_rmonst.clear();
}

void set_init_map(int fg_char, int bg_char, int smoothed, int joined, int lit, int walled) {
    lev_init &init = lc.init_lev;
    init.init_present = 1;
    init.fg = i8(what_map_char(static_cast<char>(fg_char)));
    if (init.fg == TERRAIN_INVALID)
        yyerror("Invalid foreground type.");
    init.bg = i8(what_map_char(static_cast<char>(bg_char)));
    if (init.bg == TERRAIN_INVALID)
        yyerror("Invalid background type.");
    init.smoothed = i8(smoothed);
    init.joined = i8(joined);
    // Only the foreground codes 23 and 24 are accepted when joined is set. The test uses the
    // stored byte, and a rejected combination is reported while the rest of the record is still
    // filled.
    if (init.joined && init.fg != 23 && init.fg != 24)
        yyerror("Invalid foreground type for joined map.");
    init.lit = i8(lit);
    init.walled = i8(walled);
}

void add_message(std::string &message, char *text) {
    std::string add = take_text(text);
    // The extra one is room for the newline that joins two lines, and it is counted for the first
    // line too. Text that does not fit is dropped whole, leaving the message as it was.
    if (message.size() + add.size() + 1 > MAX_MESSAGE) {
        yyerror("Message string too long (>256 characters)");
        return;
    }
    if (!message.empty())
        message += '\n';
    message += add;
}

void end_maze_level() {
    // With errors counted, nothing is written. The summary is left out once compilation has been
    // stopped, and the count stays set so that compile_stream can turn it into a failing status.
    if (fatal_error > 0) {
        if (!lev_stopped)
            fprintf(lev_err(), "%s : %d errors detected. No output created!\n", lc.fname.c_str(),
                    fatal_error);
        return;
    }
    if (!write_level_file(lc.level_name, false)) {
        yyerror("Can't write output file!!");
        lev_stop(1);
    }
    lc.parts.clear();
}

void end_room_level() {
    if (fatal_error > 0) {
        if (!lev_stopped)
            fprintf(lev_err(), "%s : %d errors detected. No output created!\n", lc.fname.c_str(),
                    fatal_error);
        return;
    }
    // When check_subrooms returns false the write is skipped by short circuit, so no message about
    // the output file appears in that case.
    if (check_subrooms() && !write_level_file(lc.level_name, true)) {
        yyerror("Can't write output file!!");
        lev_stop(1);
    }
    // Rooms are released only after the write, because level_file_bytes reads them from lc.rooms.
    free_rooms();
}

// Encodes a register as a negative number so that it cannot be confused with a plain value: index
// 0 gives -1 and index 3 gives -4. The sum is done in 64 bits because adding one to the largest
// int would overflow. An index above highest is reported but still encoded.
int register_value(int index, int highest) {
    if (index > highest)
        yyerror("Register Index overflow!");
    return static_cast<int>(-(static_cast<int64_t>(index) + 1));
}

namespace {

// Appends a class character to a register list; an unknown class is kept as -1.
void add_class_register(int8_t *list, int &count, int ch, bool known, const char *unknown,
                        const char *too_long) {
    if (!known) {
        yyerror(unknown);
        // The unknown entry still takes a slot, so the registers after it keep their positions.
        ch = -1;
    }
    if (count < MAX_REGISTERS)
        list[count++] = i8(ch);
    else
        yyerror(too_long);
}

} // namespace

void add_object_register(int ch) {
    add_class_register(lc.olist, lc.n_olist, ch, check_object_char(static_cast<char>(ch)),
                       "Unknown char class!", "Object list too long!");
}

void add_monster_register(int ch) {
    add_class_register(lc.mlist, lc.n_mlist, ch, check_monster_char(static_cast<char>(ch)),
                       "Unknown monster class!", "Monster list too long!");
}

void add_place_register() {
    // The x and y arrays share one count, so both must be written at the same index before it goes
    // up.
    if (lc.n_plist < MAX_REGISTERS) {
        lc.plist_x[lc.n_plist] = cx();
        lc.plist_y[lc.n_plist] = cy();
        lc.n_plist++;
    } else
        yyerror("Location list too long!");
}

void set_level_objects() {
    set_register_list(lc.level_robjects, lc.olist, lc.n_olist, "Object registers already initialized!");
}
void set_level_monsters() {
    set_register_list(lc.level_rmonst, lc.mlist, lc.n_mlist, "Monster registers already initialized!");
}
void set_part_objects() {
    set_register_list(lc.part.robjects, lc.olist, lc.n_olist, "Object registers already initialized!");
}
void set_part_monsters() {
    set_register_list(lc.part.rmonst, lc.mlist, lc.n_mlist, "Monster registers already initialized!");
}
void set_part_places() {
    // Both coordinate lists are filled from the same count, so testing one covers both. Unlike
    // objects and monsters, places keep the order in which they were given.
    if (!lc.part.rloc_x.empty()) {
        yyerror("Location registers already initialized!");
        return;
    }
    lc.part.rloc_x = in_order(lc.plist_x, lc.n_plist);
    lc.part.rloc_y = in_order(lc.plist_y, lc.n_plist);
}

// A part without a map gets a single cell of code 0 and a size of 1 by 1. The limits are set to
// the level's extent instead of that size, so set_place accepts x from 0 to 78 and y from 0 to 21.
void start_nomap_part() {
    lc.part = mazepart{};
    lc.part.xsize = lc.part.ysize = 1;
    lc.part.map = terrain_map(1, std::vector<int8_t>(1, 0));
    lc.part_has_block = false;
    lc.max_x_map = 78;
    lc.max_y_map = 21;
}

void start_map_part(int halign, int valign, char *map) {
    // The text is copied and the parser's pointer freed before scanning, so scan_map works on the
    // local string. Text that is too long is reported and scanned all the same.
    std::string text = take_text(map);
    lc.part = mazepart{};
    lc.part.halign = i8(halign);
    lc.part.valign = i8(valign);
    if (text.size() >= MAP_BUFFER_SIZE)
        yyerror("Map block too long! (max 4095 characters)");
    scan_map(text.c_str());
}

void set_place(int x, int y) {
    // The place is stored before it is checked, so later statements see it even after an error.
    // The check is skipped inside rooms and when an initial map was declared.
    lc.current_coord = {x, y};
    if (!lc.in_room && !lc.init_lev.init_present && (x < 0 || x > lc.max_x_map || y < 0 || y > lc.max_y_map))
        yyerror("Coordinates out of map range!");
}

// Puts one value in both coordinates with no range check, which lets negative codes such as those
// from register_value through. set_place would report them outside a room.
void set_place_value(int value) {
    lc.current_coord = {value, value};
}

void set_area(int x1, int y1, int x2, int y2) {
    lc.current_region = {x1, y1, x2, y2};
    auto outside = [](int x, int y) { return x < 0 || x > lc.max_x_map || y < 0 || y > lc.max_y_map; };
    // Only the range of each corner is tested. Corners in the wrong order, such as x1 = 9 with x2
    // = 4, pass here and are caught by add_region.
    if (outside(x1, y1) || outside(x2, y2))
        yyerror("Region out of map range!");
}

// Uses fixed level limits, x from 0 to 78 and y from 0 to 20, because these areas do not depend on
// the size of the current map part.
void set_level_area(int x1, int y1, int x2, int y2) {
    lc.current_region = {x1, y1, x2, y2};
    auto outside = [](int x, int y) { return x < 0 || x > 78 || y < 0 || y > 20; };
    if (outside(x1, y1) || outside(x2, y2))
        yyerror("Region out of level range!");
}

int trap_type_of(char *name) {
    std::string text = take_text(name);
    int type = get_trap_type(text.c_str());
    if (type == -1)
        yyerror("Unknown trap type!");
    return type;
}

int room_type_of(char *name) {
    std::string text = take_text(name);
    int type = get_room_type(text.c_str());
    if (type == -1) {
        yywarning("Unknown room type!  Making ordinary room...");
        // Type 0 is the ordinary room. Because set_room_chance accepts only typed rooms, a chance
        // given after an unknown type name is reported as an error.
        return 0;
    }
    return type;
}

void new_monster(int chance, int cls, char *name) {
    monster_rec m{};
    m.chance = i8(chance);
    m.cls = i8(cls);
    m.x = cx();
    m.y = cy();
    // Values that stand when the statement leaves a detail out; the setters below replace them. An
    // id of -1 is also what remains when the name is not found.
    m.id = -1;
    m.align = ALIGN_NOT_GIVEN;
    m.peaceful = m.asleep = -1;
    m.appear = 0;
    if (name) {
        std::string text = take_text(name);
        int id = get_monster_id(text.c_str(), static_cast<char>(cls));
        if (id == -1)
            yywarning("Invalid monster name!  Making random monster.");
        else
            m.id = static_cast<int16_t>(id);
    }
    lc.collect.monsters.push_back(std::move(m));
    place_checked("Monster");
}

void set_monster_name(char *name) {
    current_monster().name = take_text(name);
}
void set_monster_peaceful(int value) {
    current_monster().peaceful = i8(value);
}
void set_monster_asleep(int value) {
    current_monster().asleep = i8(value);
}
void set_monster_align(int value) {
    current_monster().align = i8(value);
}
void set_monster_appearance(int appear, char *text) {
    current_monster().appear = i8(appear);
    current_monster().appear_as = take_text(text);
}
// The limit is applied only once the monster is complete. Dropping the extra record in new_monster
// would make the setters change the monster before it.
void finish_monster() {
    limit_list(lc.collect.monsters, MAX_OF_TYPE, "Too many monsters in room or mazepart!");
}

// Has to run before new_object, which copies both pending values. The id is reset first so that an
// object without a name does not inherit the previous one.
void name_object(int cls, char *name) {
    pending_object_class = cls;
    pending_object_id = -1;
    if (name) {
        std::string text = take_text(name);
        pending_object_id = get_object_id(text.c_str(), static_cast<char>(cls));
        if (pending_object_id == -1)
            yywarning("Illegal object name!  Making random object.");
    }
}

void new_object(int chance, bool contained) {
    object_rec o{};
    o.chance = i8(chance);
    o.cls = i8(pending_object_class);
    o.id = static_cast<int16_t>(pending_object_id);
    // Defaults for an object whose statement gives no extras; set_object_extras overwrites all
    // three.
    o.curse_state = -1;
    o.corpsenm = -1;
    o.spe = -127;
    if (contained) {
        o.containment = 1;
        // An object inside a container has no place of its own, so the current coordinates are
        // neither copied nor checked.
        o.x = o.y = LEVEL_RANDOM;
    } else {
        o.containment = 0;
        o.x = cx();
        o.y = cy();
    }
    lc.collect.objects.push_back(std::move(o));
    if (!contained)
        place_checked("Object");
}

void set_object_extras(int curse, char *corpse_monster, int spe) {
    object_rec &o = current_object();
    o.curse_state = i8(curse);
    if (corpse_monster) {
        std::string text = take_text(corpse_monster);
        int id = get_monster_id(text.c_str(), 0);
        // Three cases are kept apart: -1 when no monster was named, -2 when the name was not
        // found, and otherwise the monster's id.
        o.corpsenm = id == -1 ? -2 : id;
    }
    o.spe = static_cast<int16_t>(spe);
}

void set_object_name(char *name) {
    current_object().name = take_text(name);
}

void finish_object(bool container) {
    // Containment is 0 for an object on the map, 1 for one inside a container and 2 for a
    // container. The mark has to be set before limit_list, which may remove the record.
    if (container)
        current_object().containment = 2;
    limit_list(lc.collect.objects, MAX_OF_TYPE, "Too many objects in room or mazepart!");
}

void add_map_door(int mask) {
    int x = lc.current_coord.x, y = lc.current_coord.y;
    // Negative coordinates do not name a definite cell, so there is nothing to compare. A mismatch
    // is reported, and the door is recorded anyway.
    if (x >= 0 && y >= 0) {
        std::optional<int> cell = map_cell(x, y);
        if (cell && !is_door(*cell))
            yyerror("Door decl doesn't match the map");
    }
    add_limited(lc.collect.doors, door_rec{cx(), cy(), i8(mask)}, MAX_OF_TYPE, "Too many doors in mazepart!");
}

void add_room_door(int secret, int mask, int wall, int pos) {
    // A position makes sense only on a known wall. Wall 2 with position -1 is accepted, while wall
    // -1 with position 3 is reported and no door is added.
    if (wall == -1 && pos != -1) {
        yyerror("If the door wall is random, so must be its pos!");
        return;
    }
    add_limited(lc.collect.room_doors, room_door_rec{i8(wall), i8(pos), i8(secret), i8(mask)}, MAX_OF_TYPE,
                "Too many doors in room!");
}

void add_trap(int chance, int type) {
    place_checked("Trap");
    add_limited(lc.collect.traps, trap_rec{cx(), cy(), i8(chance), i8(type)}, MAX_OF_TYPE,
                "Too many traps in room or mazepart!");
}

void add_drawbridge(int direction, int state) {
    int dir = -1, dx = 0, dy = 0;
    // Turns the direction bits 1, 2, 4 and 8 into 0 to 3 and picks the neighbouring cell to
    // inspect. Direction 4 at (10, 5) gives dir 2 and looks at (11, 5), which must be a wall.
    switch (direction) {
    case 1:
        dir = 0, dy = -1;
        break;
    case 2:
        dir = 1, dy = 1;
        break;
    case 4:
        dir = 2, dx = 1;
        break;
    case 8:
        dir = 3, dx = -1;
        break;
    default:
        yyerror("Invalid drawbridge direction");
        break;
    }
    int x = lc.current_coord.x, y = lc.current_coord.y;
    if (x >= 0 && y >= 0 && dir != -1) {
        // The sum is made in 64 bits so that a huge coordinate cannot overflow before map_cell
        // sees it.
        std::optional<int> cell = map_cell(int64_t{x} + dx, int64_t{y} + dy);
        if (cell && !is_wall(*cell))
            lev_errorf("Wall needed for drawbridge (%02d, %02d)", x, y);
    }
    int db_open = 0;
    // State 2 is open and state 4 is closed. Anything else is reported and recorded as closed.
    if (state == 2)
        db_open = 1;
    else if (state != 4)
        yyerror("A drawbridge can only be open or closed!");
    add_limited(lc.collect.drawbridges, drawbridge_rec{cx(), cy(), i8(dir), i8(db_open)}, MAX_OF_TYPE,
                "Too many drawbridges in mazepart!");
}

void add_mazewalk(int direction) {
    add_limited(lc.collect.walks, walk_rec{cx(), cy(), i8(direction)}, MAX_OF_TYPE,
                "Too many mazewalks in mazepart!");
}

void add_ladder(int up) {
    place_checked("Ladder");
    add_limited(lc.collect.ladders, stair_rec{cx(), cy(), i8(up)}, MAX_OF_TYPE,
                "Too many ladders in mazepart!");
}

void add_stair(int up) {
    place_checked("Stairway");
    add_limited(lc.collect.stairs, stair_rec{cx(), cy(), i8(up)}, MAX_OF_TYPE,
                "Too many stairs in room or mazepart!");
}

void add_lev_region(int in_islev, int del_islev, int rtype, char *name) {
    lev_region_rec r{};
    // The area setters fill only current_region, so the first area must already be in first_region
    // when the second is read.
    r.inarea = area_of(lc.first_region);
    r.delarea = area_of(lc.current_region);
    r.in_islev = i8(in_islev);
    r.del_islev = i8(del_islev);
    r.rtype = i8(rtype);
    r.rname = take_text(name);
    add_limited(lc.collect.lev_regions, std::move(r), MAX_OF_TYPE, "Too many levregions in mazepart!");
}

void add_altar(int align, int shrine) {
    place_checked("Altar");
    add_limited(lc.collect.altars, altar_rec{cx(), cy(), i8(align), i8(shrine)}, MAX_OF_TYPE,
                "Too many altars in room or mazepart!");
}

void add_fountain() {
    place_checked("Fountain");
    add_limited(lc.collect.fountains, spot_rec{cx(), cy()}, MAX_OF_TYPE,
                "Too many fountains in room or mazepart!");
}

// Sinks and pools are written only by write_room, never for a maze part, so no map check is
// needed.
void add_sink() {
    add_limited(lc.collect.sinks, spot_rec{cx(), cy()}, MAX_OF_TYPE, "Too many sinks in room!");
}
void add_pool() {
    add_limited(lc.collect.pools, spot_rec{cx(), cy()}, MAX_OF_TYPE, "Too many pools in room!");
}

void add_gold(int amount) {
    place_checked("Gold");
    add_limited(lc.collect.golds, gold_rec{cx(), cy(), amount}, MAX_OF_TYPE,
                "Too many golds in room or mazepart!");
}

void add_engraving(int etype, char *text) {
    place_checked("Engraving");
    add_limited(lc.collect.engravings, engraving_rec{cx(), cy(), take_text(text), i8(etype)}, MAX_OF_TYPE,
                "Too many engravings in room or mazepart!");
}

void add_nondiggable() {
    add_limited(lc.collect.nondig, area_of(lc.current_region), MAX_OF_TYPE,
                "Too many diggables in mazepart!");
}

void add_nonpasswall() {
    add_limited(lc.collect.nonpass, area_of(lc.current_region), MAX_PASSWALLS,
                "Too many passwalls in mazepart!");
}

void add_region(int rlit, int rtype, int filling) {
    const region32 &a = lc.current_region;
    // Two flags share filling: bit 1 adds 25 to the stored type and bit 2 marks the region
    // irregular. With rtype 4 and filling 1 the record holds 29, while the vault check below still
    // sees 4.
    bool irregular = (filling & 2) != 0;
    region_rec r{i8(a.x1),
                 i8(a.y1),
                 i8(a.x2),
                 i8(a.y2),
                 i8(rtype + ((filling & 1) ? 25 : 0)),
                 i8(rlit),
                 i8(irregular ? 1 : 0)};
    if (a.x1 > a.x2 || a.y1 > a.y2)
        yyerror("Region start > end!");
    // Corners are inclusive, so a 2x2 area such as 10 to 11 has a difference of exactly 1. The
    // subtraction is done in 64 bits to avoid overflow on extreme input.
    if (rtype == 4 && (irregular || int64_t{a.x2} - a.x1 != 1 || int64_t{a.y2} - a.y1 != 1))
        yyerror("Vaults must be exactly 2x2!");
    if (irregular) {
        std::optional<int> first = map_cell(a.x1, a.y1);
        if (first && *first <= 23)
            lev_errorf("Rock in irregular room (%02d,%02d)?!", a.x1, a.y1);
    } else if (lev_opts.want_warnings && a.x1 > 0 && a.y1 > 0 && a.x2 < lc.max_x_map && a.y2 < lc.max_y_map) {
        bool rock = false;
        for (int y = a.y1; y <= a.y2 && !rock; y++)
            for (int x = a.x1; x <= a.x2 && !rock; x++) {
                std::optional<int> cell = map_cell(x, y);
                rock = cell && is_wall_like(*cell);
            }
        if (rock)
            lev_warningf("Rock in room (%02d,%02d,%02d,%02d)?!", a.x1, a.y1, a.x2, a.y2);
        // Only the four cells diagonally outside the corners are sampled, not the whole edge. For
        // region (5,5,8,7) they are (4,4), (9,4), (4,8) and (9,8).
        bool nonrock = false;
        for (auto [x, y] : {std::pair{a.x1 - 1, a.y1 - 1}, std::pair{a.x2 + 1, a.y1 - 1},
                            std::pair{a.x1 - 1, a.y2 + 1}, std::pair{a.x2 + 1, a.y2 + 1}}) {
            std::optional<int> cell = map_cell(x, y);
            nonrock = nonrock || (cell && *cell > 15);
        }
        if (nonrock)
            lev_warningf("NonRock edge in room (%02d,%02d,%02d,%02d)?!", a.x1, a.y1, a.x2, a.y2);
    }
    add_limited(lc.collect.regions, r, MAX_OF_TYPE, "Too many regions in mazepart!");
}

void set_room_position(int x, int y) {
    if (x < 1 || x > 5 || y < 1 || y > 5)
        yyerror("Room position should be between 1 & 5!");
    else
        lc.current_coord = {x, y};
}

void set_subroom_position(int x, int y) {
    if (x < 0 || y < 0)
        yyerror("Invalid subroom position !");
    else
        lc.current_coord = {x, y};
}

void start_room(int rtype, int rlit, int filled, char *parent) {
    // Position, size and alignment come from the current values in lc, so they must be set before
    // this call. Assigning an empty record first drops everything the previous room held.
    room_rec &room = lc.room;
    room = room_rec{};
    room.rtype = i8(rtype);
    room.rlit = i8(rlit);
    room.x = cx();
    room.y = cy();
    room.w = i8(lc.current_size.width);
    room.h = i8(lc.current_size.height);
    room.filled = i8(filled);
    room.chance = 0;
    if (parent) {
        room.parent = take_text(parent);
        room_text_fits(*room.parent);
        // A subroom is placed relative to its parent, so it has no alignment and both fields
        // become -1.
        room.xalign = room.yalign = -1;
    } else {
        room.xalign = i8(lc.current_align.x);
        room.yalign = i8(lc.current_align.y);
    }
    lc.in_room = true;
}

void set_room_name(char *name) {
    // The text is taken before the duplicate test so that it is freed on that path as well.
    std::string text = take_text(name);
    if (lc.room.name) {
        yyerror("This room already has a name!");
        return;
    }
    room_text_fits(text);
    lc.room.name = std::move(text);
}

// A statement that fails a check takes no effect, so a later CHANCE is judged on its own.
void set_room_chance(int chance) {
    // Zero stands for no chance given, which is why the accepted range starts at 1.
    if (lc.room.chance != 0)
        yyerror("This room already assigned a chance!");
    else if (lc.room.rtype == 0)
        yyerror("Only typed rooms can have a chance!");
    else if (chance < 1 || chance > 99)
        yyerror("The chance is supposed to be percentile.");
    else
        lc.room.chance = i8(chance);
}

corpos_rec corridor_end(int room, int wall, int door) {
    // Only rooms already in lc.rooms can be joined: with three rooms, numbers up to 2 pass. An
    // invalid number is reported, and the record is still returned.
    if (room >= static_cast<int>(lc.rooms.size()))
        yyerror("Wrong room number!");
    return corpos_rec{i8(room), i8(wall), i8(door)};
}

void add_corridor(corpos_rec src, corpos_rec dest) {
    add_limited(lc.corridors, corridor_rec{src, dest}, MAX_OF_TYPE, "Too many corridors in level!");
}

void random_corridors() {
    // Replaces any corridors listed so far with a single record whose source room is -1, a number
    // no real room has.
    lc.corridors.clear();
    lc.corridors.push_back(corridor_rec{corpos_rec{-1, 0, 0}, corpos_rec{0, 0, 0}});
}
