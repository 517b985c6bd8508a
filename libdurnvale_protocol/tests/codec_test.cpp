/*
 * Round-trips protocol records through encode, frame, parse and decode and compares the result
 * with the original, then feeds malformed JSON to the decoders and expects BadMessage. Round-trip
 * values go through wire(), so the framed text is tested along with the field mapping. Flat
 * records are compared byte by byte, while records holding pointers are compared by following them
 * to the strings. Lists and arrays that a decoder hands out belong to the test, which releases
 * them with the call that suits their kind.
 */
#include "codec.h"

#include "common_options.h"
#include "menulist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using dvproto::json;

namespace {

// What arrives: the value sent through a frame and parsed back as the peer parses it.
json wire(const json &value) {
    // The value rides inside a message object under "v", so arrays and objects can be sent the
    // same way.
    const auto frame = dvproto::encode_frame({{"t", "reply"}, {"v", value}});
    EXPECT_TRUE(frame);
    // The first FRAME_HEADER bytes are cut off, so the parser gets only the JSON text.
    return dvproto::parse_payload(std::string_view(*frame).substr(dvproto::FRAME_HEADER)).at("v");
}

// The comparison includes padding and the unused tails of char arrays, so both records must start
// from zeroed memory. It does not suit records with pointers, because a decoded copy has different
// addresses.
template <typename T> bool same_bytes(const T &a, const T &b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Only BadMessage counts as a refusal. A normal return gives false, and another exception type
// escapes and fails the test.
bool refused(const std::function<void()> &decode) {
    try {
        decode();
    } catch (const dvproto::BadMessage &) {
        return true;
    }
    return false;
}

} // namespace

TEST(Codec, FixedRecordsComeBackByteForByte) {
    // The braces zero the rest of each text field behind its terminator. The decoder must leave
    // zeros there too, or same_bytes fails although the strings match.
    dv_player_info p{};
    std::strcpy(p.plname, "Aster");
    std::strcpy(p.rank, "Wanderer");
    // The bytes c3 a9 form one UTF-8 letter, which must come through the JSON text as the same two
    // bytes.
    std::strcpy(p.level_desc, "Dlvl:3 caf\xc3\xa9");
    std::strcpy(p.statusitems[0], "Hungry");
    std::strcpy(p.statusitems[1], "Burdened");
    // The count must agree with the filled slots: entries 0 and 1 hold words, so it is 2.
    p.nr_items = 2;
    p.x = 10, p.y = 5, p.z = -3, p.hp = 12, p.hpmax = 15, p.st_extra = 50, p.coinsym = '$', p.can_enhance = 1;
    // These are the two ends of a 32-bit int. The lowest is written as a subtraction because
    // 2147483648 alone does not fit an int.
    p.moves = 2147483647, p.ac = -2147483647 - 1;
    EXPECT_TRUE(same_bytes(dvproto::decode_player_info(wire(dvproto::encode_player_info(p))), p));

    dv_desc_buf d{};
    std::strcpy(d.bgdesc, "floor of a room");
    std::strcpy(d.mondesc, "a newt");
    d.objcount = 2, d.feature_described = 1;
    EXPECT_TRUE(same_bytes(dvproto::decode_desc(wire(dvproto::encode_desc(d))), d));

    // The map starts blank, so the three squares set below are the only ones with content.
    dv_dbuf_entry map[ROWNO][COLNO]{}, back[ROWNO][COLNO];
    // 1 << 16 | 3 is 65539, which would come back as 3 if the value were cut to 16 bits. This
    // square and the next one are opposite corners, which catches swapped or off-by-one
    // coordinates.
    map[0][0] = {1 << 16 | 3, 2, 0, 0, 0, 0, 0, 0, 0, 1};
    map[ROWNO - 1][COLNO - 1] = {0, -1, 4, 300, 12, 7, 0x41, 0x7fff, 1, 0};
    // -32768 is the lowest value of a 16-bit short, so the range check has to let it pass.
    map[10][40].mon = -32768;
    // The target is filled with junk first. Blank squares are not in the message, so the final
    // comparison passes only if decode_screen clears the squares it was not told about.
    std::memset(back, 0x5a, sizeof back);
    const json cells = dvproto::encode_screen(map);
    EXPECT_EQ(cells.size(), 3u); // only what is not blank travels
    dvproto::decode_screen(wire(cells), back);
    EXPECT_EQ(std::memcmp(map, back, sizeof map), 0);

    const dvnet_server_version v{3, 1, 4};
    EXPECT_TRUE(same_bytes(dvproto::decode_server_version(wire(dvproto::encode_server_version(v))), v));
}

TEST(Codec, ListsComeBackWhole) {
    dv_menulist menu;
    init_menulist(&menu);
    add_menu_txt(&menu, "Weapons", MI_HEADING);
    // The tab must be escaped in the JSON text and restored on the way back.
    add_menu_item(&menu, 7, "a - a dagger\t(wielded)", 'a', 1);
    // A negative id and a zero accelerator are ordinary values and must not be refused.
    add_menu_item(&menu, -4, "b - 2 apples", 0, 0);
    // add_menu_item was given no group accelerator or level, so they are set by hand. Index 2 is
    // the apples, since the heading takes index 0.
    menu.items[2].group_accel = ')';
    menu.items[2].level = 2;
    dv_menulist menu_back = dvproto::decode_menulist(wire(dvproto::encode_menulist(menu)));
    // This must stop the test on a mismatch, as the loop below indexes three items.
    ASSERT_EQ(menu_back.icount, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(same_bytes(menu_back.items[i], menu.items[i])) << i;
    // Both lists hold their own items, so each needs its own release.
    dealloc_menulist(&menu);
    dealloc_menulist(&menu_back);

    dv_objlist objects;
    init_objmenulist(&objects);
    // The pointer is used only until the next add_objitem call, so the test does not rely on items
    // staying in place while the list grows.
    dv_objitem *o = add_objitem(&objects);
    std::strcpy(o->caption, "a cursed -1 ring mail (being worn)");
    o->id = 3, o->role = MI_NORMAL, o->count = 1, o->otype = 120, o->oclass = 3, o->weight = 250;
    o->buc = B_CURSED, o->accel = 'c', o->group_accel = '[', o->worn = 1;
    // Here only the caption is set, so the other fields must come back exactly as add_objitem left
    // them.
    std::strcpy(add_objitem(&objects)->caption, "Coins");
    dv_objlist objects_back = dvproto::decode_objlist(wire(dvproto::encode_objlist(objects)));
    ASSERT_EQ(objects_back.icount, 2);
    for (int i = 0; i < 2; i++)
        EXPECT_TRUE(same_bytes(objects_back.items[i], objects.items[i])) << i;
    dealloc_objmenulist(&objects);
    dealloc_objmenulist(&objects_back);

    // records are filled field by field in zeroed memory, so their padding compares equal too
    dvnet_game games[2];
    std::memset(games, 0, sizeof games);
    games[0].gameid = 4, games[0].status = LS_SAVED, games[0].i.playmode = MODE_EXPLORE;
    std::strcpy(games[0].i.name, "Aster");
    std::strcpy(games[0].i.plrole, "Valkyrie");
    std::strcpy(games[0].i.plalign, "Neutral");
    std::strcpy(games[0].i.game_state, "Dlvl 3, turn 400");
    games[1].gameid = 9, games[1].status = LS_CRASHED;
    // Starting at -1 shows that the decoder really writes the count.
    int count = -1;
    // The result is one malloc-style block holding all the games, so a single std::free releases
    // it.
    dvnet_game *games_back = dvproto::decode_games(wire(dvproto::encode_games(games, 2)), &count);
    ASSERT_EQ(count, 2);
    EXPECT_TRUE(same_bytes(games_back[0], games[0]) && same_bytes(games_back[1], games[1]));
    std::free(games_back);
    // An empty list gives a null pointer, not an empty block, and count must drop from the earlier
    // 2 to 0.
    EXPECT_EQ(dvproto::decode_games(json::array(), &count), nullptr);
    EXPECT_EQ(count, 0);

    dv_topten_entry score;
    std::memset(&score, 0, sizeof score);
    score.rank = 1, score.points = 1200, score.maxlvl = 5, score.maxhp = 20, score.deaths = 1;
    score.deathdate = 20270105, score.birthdate = 20270101, score.moves = 3000, score.end_how = 2;
    std::strcpy(score.plrole, "Val");
    std::strcpy(score.name, "Aster");
    std::strcpy(score.death, "killed by a newt");
    score.highlight = 1;
    // A single record is passed as an array of one.
    dv_topten_entry *scores_back = dvproto::decode_topten(wire(dvproto::encode_topten(&score, 1)), &count);
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(same_bytes(scores_back[0], score));
    std::free(scores_back);

    dv_cmd_desc commands[2];
    std::memset(commands, 0, sizeof commands);
    std::strcpy(commands[0].name, "search");
    std::strcpy(commands[0].desc, "search for hidden things");
    commands[0].defkey = 's', commands[0].flags = 0x2000;
    std::strcpy(commands[1].name, "move");
    // 0xff is the top of an unsigned byte and 0x80000001 has the highest of 32 bits set, so either
    // would change if it passed through a signed type of the same width.
    commands[1].altkey = 0xff, commands[1].flags = 0x80000001u;
    // This decoder returns a container that owns its records, so there is nothing to free.
    const auto commands_back = dvproto::decode_cmd_descs(wire(dvproto::encode_cmd_descs(commands, 2)));
    ASSERT_EQ(commands_back.size(), 2u);
    EXPECT_TRUE(same_bytes(commands_back[0], commands[0]) && same_bytes(commands_back[1], commands[1]));
}

TEST(Codec, RecordsWithTextsOwnTheirCopies) {
    // argtype combines three flags, so one command carries an object letter, a direction and a
    // text together.
    dv_cmd_and_arg command{"throw",
                           {ARG_OBJECT | ARG_DIRECTION | ARG_STR, DIR_SE, {3, 4}, 'f', "far", 'x', 5, 't'}};
    const dvproto::Command back = dvproto::decode_command(wire(dvproto::encode_command(command)));
    // The view exposes the texts as plain pointers, so back is kept alive in a named variable
    // while they are read.
    const dv_cmd_and_arg view = back.view();
    EXPECT_STREQ(view.cmd, "throw");
    EXPECT_STREQ(view.arg.str, "far");
    EXPECT_EQ(view.arg.dir, DIR_SE);
    EXPECT_EQ(view.arg.pos.x, 3);
    EXPECT_EQ(view.arg.invlet, 'f');
    EXPECT_EQ(view.arg.key, 't');
    // arg.str still points to "far" here, so the null that comes back shows that argtype, not the
    // pointer, decides whether a text counts.
    command.arg.argtype = 0; // no string argument: none arrives
    EXPECT_EQ(dvproto::decode_command(wire(dvproto::encode_command(command))).view().arg.str, nullptr);

    // Both name arrays are indexed by role and have the same length. A role without a separate
    // female name holds a null in its slot.
    const char *roles_m[] = {"Knight", "Priest"}, *roles_f[] = {nullptr, "Priestess"};
    const char *races[] = {"human"}, *gends[] = {"male", "female"},
               *aligns[] = {"lawful", "neutral", "chaotic"};
    // The matrix has one cell per combination: 2 roles times 1 race times 2 genders times 3
    // alignments makes 12.
    const dv_bool matrix[12] = {1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1};
    const dv_roles_info roles{2, 1, 2, 3, roles_m, roles_f, races, gends, aligns, matrix};
    const auto roles_back = dvproto::decode_roles(wire(dvproto::encode_roles(roles)));
    // The record is reached through the holder, so roles_back has to stay in scope while r is
    // used.
    const dv_roles_info *r = roles_back->info();
    EXPECT_EQ(r->num_roles, 2);
    EXPECT_EQ(r->num_aligns, 3);
    EXPECT_STREQ(r->rolenames_f[1], "Priestess");
    EXPECT_EQ(r->rolenames_f[0], nullptr); // no female name is not an empty one
    EXPECT_STREQ(r->alignnames[2], "chaotic");
    EXPECT_EQ(std::memcmp(r->matrix, matrix, sizeof matrix), 0);

    dv_symdef bg[2] = {{' ', "dark part of a room", 0}, {'#', "tree", 2}}, one{'I', "invisible monster", 12};
    // No count is set for these three tables, so the lengths 9, 4 and 8 are fixed by agreement
    // with the codec. bgelements, by contrast, carries its own count.
    dv_symdef nine[9], four[4], eight[8];
    for (dv_symdef &s : nine)
        s = {'*', "explosion", 1};
    for (dv_symdef &s : four)
        s = {'|', "zap", 2};
    for (dv_symdef &s : eight)
        s = {'/', "swallow", 3};
    // Symbol tables not set below stay null with a count of 0, and monsters must come back that
    // way.
    dv_drawing_info info{};
    info.bgelements = bg, info.num_bgelements = 2, info.bg_feature_offset = 1;
    info.invis = &one, info.explsyms = nine, info.zapsyms = four, info.swallowsyms = eight;
    const auto drawing = dvproto::decode_drawing_info(wire(dvproto::encode_drawing_info(info)));
    dv_drawing_info *d = drawing->info();
    ASSERT_EQ(d->num_bgelements, 2);
    EXPECT_STREQ(d->bgelements[1].symname, "tree");
    EXPECT_EQ(d->bgelements[1].ch, '#');
    EXPECT_EQ(d->invis->color, 12);
    EXPECT_EQ(d->num_monsters, 0);
    EXPECT_EQ(d->monsters, nullptr);
    // Index 7 is the last of the eight swallow symbols, so this also catches a table that was cut
    // short.
    EXPECT_STREQ(d->swallowsyms[7].symname, "swallow");
    EXPECT_EQ(d->bg_feature_offset, 1);
}

TEST(Codec, OptionListsComeBackFreeableWithTheirLimits) {
    dv_listitem choices[] = {{0, "none"}, {3, "all"}};
    dv_listitem classes[] = {{1, "weapons"}};
    dv_autopickup_rule rule_items[] = {{"*gem*", 1, B_DONT_CARE, AP_GRAB}, {"", -1, B_CURSED, AP_LEAVE}};
    dv_autopickup_rules rules{rule_items, 2};
    char name[] = "Aster";
    // Five of the six slots get filled. The last stays zeroed, and its null name ends the list,
    // which is why encode_options needs no length.
    dv_option_desc list[6]{};
    // The two empty braces leave value and limits blank. The lines after each option then set the
    // members that belong to its type.
    list[0] = {"autopickup", "Behaviour", "pick things up", dv_birth_ingame, OPTTYPE_BOOL, {}, {}};
    list[0].value.b = 1;
    list[1] = {"pettype", "Birth", "", dv_birth_creation, OPTTYPE_ENUM, {}, {}};
    // An enum value is the id of a choice, not its index: 3 means "all", which sits at index 1.
    list[1].value.e = 3, list[1].e = {choices, 2};
    list[2] = {"msghistory", "Messages", "", dv_birth_ingame, OPTTYPE_INT, {}, {}};
    // The limits are written with the maximum first, so 200 lies within 20 to 1000.
    list[2].value.i = 200, list[2].i = {1000, 20};
    list[3] = {"name", "Birth", "", dv_birth_creation, OPTTYPE_STRING, {}, {}};
    list[3].value.s = name, list[3].s.maxlen = 31;
    list[4] = {"autopickup_rules", "Behaviour", "", dv_birth_ingame, OPTTYPE_AUTOPICKUP_RULES, {}, {}};
    list[4].value.ar = &rules, list[4].a = {classes, 1};

    // The decoded list owns its strings, choices and rules, and dvlib_free_optlist below releases
    // them together.
    dv_option_desc *back = dvproto::decode_options(wire(dvproto::encode_options(list)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dvlib_find_option(back, "autopickup")->value.b, 1);
    const dv_option_desc *pettype = dvlib_find_option(back, "pettype");
    EXPECT_EQ(pettype->birth_option, dv_birth_creation);
    ASSERT_EQ(pettype->e.numchoices, 2);
    EXPECT_STREQ(pettype->e.choices[1].caption, "all");
    EXPECT_EQ(dvlib_find_option(back, "msghistory")->i.max, 1000);
    EXPECT_STREQ(dvlib_find_option(back, "name")->value.s, "Aster");
    const dv_option_desc *ap = dvlib_find_option(back, "autopickup_rules");
    ASSERT_EQ(ap->value.ar->num_rules, 2);
    EXPECT_STREQ(ap->value.ar->rules[0].pattern, "*gem*");
    EXPECT_EQ(ap->value.ar->rules[1].action, AP_LEAVE);
    EXPECT_STREQ(ap->a.classes[0].caption, "weapons");
    // The terminator has to be rebuilt at index 5, because code walking the list stops there.
    EXPECT_EQ(back[5].name, nullptr);
    dvlib_free_optlist(back);
    // A JSON null stands for no list at all and decodes to a null pointer.
    EXPECT_EQ(dvproto::decode_options(nullptr), nullptr);

    // a value outside its option's limits never reaches the caller
    json bad = dvproto::encode_options(list);
    // Entry 2 is msghistory, and 5 is below its minimum of 20.
    bad[2]["value"] = 5;
    // The free runs only if decoding wrongly succeeds. After a throw there is no list for the
    // caller to release.
    EXPECT_TRUE(refused([&] { dvlib_free_optlist(dvproto::decode_options(bad)); }));
}

TEST(Codec, RefusesWhatDoesNotFitTheRecord) {
    dv_player_info p{};
    // This valid status is the base for the player cases, which spoil one field each, so a refusal
    // can be traced to that field.
    const json status = dvproto::encode_player_info(p);
    // One menu item with its seven fields in fixed places: the role is at index 1, the caption at
    // 3 and the accelerator at 4, where 97 is 'a'.
    const json item = json::array({json::array({1, 1, 0, "x", 97, 0, false})});
    // The JSON is taken by value, so the shared base stays unchanged for the other cases.
    auto with = [](json v, const char *key, json value) {
        v[key] = std::move(value);
        return v;
    };
    // The leading index 0 picks the only item, and i picks the field within it.
    auto item_with = [&](std::size_t i, json value) {
        json v = item;
        v[0][i] = std::move(value);
        return v;
    };
    // This is only a destination for the screen cases, and its contents are never read.
    dv_dbuf_entry map[ROWNO][COLNO];
    struct Case {
        const char *name;
        // The lambdas hold references to the locals above, so they may run only inside this test.
        std::function<void()> decode;
    } cases[] = {
        {"name too long for its field",
         [&] { dvproto::decode_player_info(with(status, "plname", std::string(32, 'a'))); }},
        {"too many status words",
         [&] {
             dvproto::decode_player_info(
                 with(status, "statusitems", json(std::vector<std::string>(25, "x"))));
         }},
        {"a number where a text goes", [&] { dvproto::decode_player_info(with(status, "rank", 3)); }},
        {"an int beyond 32 bits", [&] { dvproto::decode_player_info(with(status, "hp", 4294967296LL)); }},
        {"a fraction", [&] { dvproto::decode_player_info(with(status, "hp", 1.5)); }},
        {"a missing field",
         [&] {
             // status is const, so the field is erased from a copy.
             json s = status;
             s.erase("gold");
             dvproto::decode_player_info(s);
         }},
        {"a zero byte in a text",
         [&] { dvproto::decode_player_info(with(status, "rank", std::string("a\0b", 3))); }},
        {"a caption too long",
         [&] {
             // 256 letters need 257 bytes with the terminator. The release below runs only if the
             // caption is wrongly accepted.
             dv_menulist m = dvproto::decode_menulist(item_with(3, std::string(256, 'c')));
             dealloc_menulist(&m);
         }},
        {"an unknown item role",
         [&] {
             dv_menulist m = dvproto::decode_menulist(item_with(1, 3));
             dealloc_menulist(&m);
         }},
        {"an accelerator beyond a byte",
         [&] {
             // 256 is one above the largest value a byte can hold.
             dv_menulist m = dvproto::decode_menulist(item_with(4, 256));
             dealloc_menulist(&m);
         }},
        {"a short item",
         [&] {
             // Two fields arrive where seven are required.
             dv_menulist m = dvproto::decode_menulist(json::array({json::array({1, 1})}));
             dealloc_menulist(&m);
         }},
        {"a square off the map",
         [&] {
             // A square is twelve values: x, y and ten fields. Columns count from 0, and 79 is
             // past the last one.
             dvproto::decode_screen(json::array({json::array({79, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false})}),
                                    map);
         }},
        {"a square value beyond a short",
         [&] {
             // 32768 is one above the largest 16-bit short.
             dvproto::decode_screen(
                 json::array({json::array({0, 0, 0, 32768, 0, 0, 0, 0, 0, 0, false, false})}), map);
         }},
        {"a direction out of range",
         [&] {
             // The other fields hold ordinary values, which leaves the direction 11 as the one to
             // refuse.
             dvproto::decode_command({{"cmd", "move"},
                                      {"argtype", 1},
                                      {"dir", 11},
                                      {"x", 0},
                                      {"y", 0},
                                      {"invlet", 0},
                                      {"str", nullptr},
                                      {"spelllet", 0},
                                      {"limit", 0},
                                      {"key", 0}});
         }},
        {"a role matrix of the wrong size",
         [&] {
             // One name in each list calls for 1 times 1 times 1 times 1 cells, so a matrix of two
             // does not fit.
             dvproto::decode_roles({{"rolenames_m", {"a"}},
                                    {"rolenames_f", {"a"}},
                                    {"racenames", {"b"}},
                                    {"gendnames", {"c"}},
                                    {"alignnames", {"d"}},
                                    {"matrix", {1, 1}}});
         }},
        {"role names that do not pair",
         [&] {
             // The two lists share one role index, so one male entry needs one female entry, even
             // if that is null.
             dvproto::decode_roles({{"rolenames_m", {"a"}},
                                    {"rolenames_f", json::array()},
                                    {"racenames", {"b"}},
                                    {"gendnames", {"c"}},
                                    {"alignnames", {"d"}},
                                    {"matrix", json::array()}});
         }},
        {"a game status out of range",
         [&] {
             int n;
             std::free(
                 dvproto::decode_games(json::array({json::array({1, 3, 0, "", "", "", "", "", ""})}), &n));
         }},
        {"a fixed drawing table of the wrong size",
         [&] {
             // The symbol tables are null here, so the encoded value lacks the 9, 4 and 8 symbols
             // the decoder insists on.
             dv_drawing_info d{};
             json v = dvproto::encode_drawing_info(d);
             dvproto::decode_drawing_info(v);
         }},
        {"an option of an unknown type",
         [&] {
             dvlib_free_optlist(dvproto::decode_options(json::array({{{"name", "x"},
                                                                      {"group", ""},
                                                                      {"helptxt", ""},
                                                                      {"birth", 0},
                                                                      {"type", 5},
                                                                      {"value", 0},
                                                                      {"limits", json::object()}}})));
         }},
        {"a string option beyond its length",
         [&] {
             // "toolong" has seven letters against a limit of three.
             dvlib_free_optlist(dvproto::decode_options(json::array({{{"name", "x"},
                                                                      {"group", ""},
                                                                      {"helptxt", ""},
                                                                      {"birth", 0},
                                                                      {"type", OPTTYPE_STRING},
                                                                      {"value", "toolong"},
                                                                      {"limits", {{"maxlen", 3}}}}})));
         }},
        {"an enum value not among its choices",
         [&] {
             // The only choice has id 1, so the value 2 names nothing.
             dvlib_free_optlist(
                 dvproto::decode_options(json::array({{{"name", "x"},
                                                       {"group", ""},
                                                       {"helptxt", ""},
                                                       {"birth", 0},
                                                       {"type", OPTTYPE_ENUM},
                                                       {"value", 2},
                                                       {"limits", {{"choices", {{1, "one"}}}}}}})));
         }},
    };
    // The case name is printed on failure, and the loop goes on so that one run reports every case
    // that was not refused.
    for (const Case &c : cases)
        EXPECT_TRUE(refused(c.decode)) << c.name;
}
