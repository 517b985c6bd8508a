// The hint window's pictures without a screen: the text lines and their clickable keys, the
// hover line, the rose, the flowing command hints, and what is looked up how often.
#include "dvcurses/extrawin.h"
#include "dvcurses/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// With mark_keys the clickable keys appear in brackets, as in "[y]", so one string checks both
// wording and clickable places. The brackets are no part of the picture and take no width in it.
std::vector<std::string> texts(const std::vector<hint_row> &rows, bool mark_keys = true) {
    std::vector<std::string> out;
    for (const hint_row &row : rows)
        out.push_back(hint_row_text(row, mark_keys));
    return out;
}

// A small key table, map and status behind the hint sources, counting what is asked.
struct FakeWorld {
    // The callbacks below get no object, so all they answer from is static. It outlives each test,
    // and SetUp has to empty it.
    static inline std::map<int, dv_cmd_desc> bound;
    static inline std::map<int, dv_direction> directions;
    static inline std::map<std::pair<int, int>, std::string> symbols;
    // Each square holds a set of bits, and the lookups below test them with a mask. A square not
    // mentioned reads as 0.
    static inline std::map<std::pair<int, int>, short> brandings, monflags;
    static inline dv_player_info status{};
    static inline bool have_status = false;
    static inline dv_desc_buf description{};
    static inline int binding_calls = 0, describe_calls = 0;
    // Holds just the squares asked for outside the map, so an empty set means no lookup left it.
    static inline std::set<std::pair<int, int>> looked_up;

    static bool on_map(int x, int y) { return x >= 0 && x < COLNO && y >= 0 && y < ROWNO; }
    static void note(int x, int y) {
        if (!on_map(x, y))
            looked_up.insert({x, y});
    }

    // Lookups of unbound keys are counted too, so the count shows whether the key table was
    // scanned again. The returned pointer stays good while other keys are bound, since std::map
    // does not move its entries; clearing the map ends that.
    static dv_cmd_desc *binding(int key) {
        binding_calls++;
        auto it = bound.find(key);
        return it == bound.end() ? nullptr : &it->second;
    }
    static dv_direction key_to_dir(int key, int *) {
        auto it = directions.find(key);
        return it == directions.end() ? DIR_NONE : it->second;
    }
    static const dv_player_info *player() { return have_status ? &status : nullptr; }
    static dv_bool branding_is_at(short b, int x, int y) {
        note(x, y);
        return (brandings[{x, y}] & b) != 0;
    }
    static dv_bool monflag_is_at(short f, int x, int y) {
        note(x, y);
        return (monflags[{x, y}] & f) != 0;
    }
    // The name must match the square's symbol exactly, and a square without a symbol matches
    // nothing.
    static dv_bool apikey_is_at(const char *name, int x, int y) {
        note(x, y);
        auto it = symbols.find({x, y});
        return it != symbols.end() && it->second == name;
    }
    // Hands out the same description for whatever square is asked, so tests tell squares apart by
    // the number of calls.
    static void describe(int x, int y, dv_desc_buf *buf, int) {
        describe_calls++;
        note(x, y);
        *buf = description;
    }

    // Fills in the name alone and leaves the rest of the record zero. Binding a key again replaces
    // its command, but a picture that has already scanned the table needs note_keytable_changed to
    // see it.
    static void bind(int key, const char *command) {
        dv_cmd_desc cmd{};
        std::snprintf(cmd.name, sizeof cmd.name, "%s", command);
        bound[key] = cmd;
    }
};

// Puts FakeWorld behind the hint sources for one test and the real hooks and settings back
// afterwards. Tests start with a player at (10, 5), nothing bound, nothing on the map and Alt not
// acting as Escape, and add what they need.
class HintPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_settings_ = settings;
        saved_hooks_ = hint_hooks;
        saved_key_to_dir_ = ui_hooks.key_to_dir;
        settings.alt_is_esc = false;
        FakeWorld::bound.clear();
        FakeWorld::directions.clear();
        FakeWorld::symbols.clear();
        FakeWorld::brandings.clear();
        FakeWorld::monflags.clear();
        FakeWorld::looked_up.clear();
        FakeWorld::status = {};
        // With the player here the squares around run from (9, 4) to (11, 6), which is where the
        // command hint test places its doors, traps and monsters.
        FakeWorld::status.x = 10;
        FakeWorld::status.y = 5;
        FakeWorld::have_status = true;
        FakeWorld::description = {};
        FakeWorld::binding_calls = FakeWorld::describe_calls = 0;
        hint_hooks = {FakeWorld::binding,       FakeWorld::player,       FakeWorld::branding_is_at,
                      FakeWorld::monflag_is_at, FakeWorld::apikey_is_at, FakeWorld::describe};
        ui_hooks.key_to_dir = FakeWorld::key_to_dir;
        // What was learned from the key table and the map is kept between pictures. Without these
        // two calls a test could see the keys or surroundings of the one before.
        note_keytable_changed();
        note_map_changed();
    }
    void TearDown() override {
        settings = saved_settings_;
        hint_hooks = saved_hooks_;
        ui_hooks.key_to_dir = saved_key_to_dir_;
        // Drops what was learned from FakeWorld, now that the earlier hooks are back.
        note_keytable_changed();
        note_map_changed();
    }

    // A request for a game in play with the sidebar shown and no square hovered: -1, -1 lies off
    // the map. The width fills two fields, and a test that sets req.width later changes just one
    // of them.
    static hint_request request(keyreq_context context, int rows, int width = 80) {
        return {context, rows, width, width, -1, -1, FM_PLAY, false, true};
    }

    // The default directions: letters, arrows and Home/End/Page keys, the keypad; < and >.
    static void bind_default_directions() {
        // Three keys for each of the eight compass directions, which fill the three grids of the
        // rose, and one each for up and down.
        const std::pair<int, dv_direction> keys[] = {
            {'y', DIR_NW},       {'k', DIR_N},        {'u', DIR_NE},       {'h', DIR_W},
            {'l', DIR_E},        {'b', DIR_SW},       {'j', DIR_S},        {'n', DIR_SE},
            {KEY_HOME, DIR_NW},  {KEY_UP, DIR_N},     {KEY_PPAGE, DIR_NE}, {KEY_LEFT, DIR_W},
            {KEY_RIGHT, DIR_E},  {KEY_END, DIR_SW},   {KEY_DOWN, DIR_S},   {KEY_NPAGE, DIR_SE},
            {KEY_KP(7), DIR_NW}, {KEY_KP(8), DIR_N},  {KEY_KP(9), DIR_NE}, {KEY_KP(4), DIR_W},
            {KEY_KP(6), DIR_E},  {KEY_KP(1), DIR_SW}, {KEY_KP(2), DIR_S},  {KEY_KP(3), DIR_SE},
            {'<', DIR_UP},       {'>', DIR_DOWN}};
        for (auto [key, dir] : keys)
            FakeWorld::directions[key] = dir;
    }

    interface_settings saved_settings_;
    hint_sources saved_hooks_;
    decltype(screen_hooks::key_to_dir) saved_key_to_dir_ = nullptr;
};

// Codes 0 to 255 are class 2, KEY_KP(5) and certain other high codes class 1, and the remaining
// ones tried here class 0, among them -1, the arrows, function keys and Alt forms. The pairs sit
// at the edges: 255 and 256, 0x353 and 0x354, 0x36a to 0x36c, 0x379 and 0x37a.
TEST(HintKeys, ClassesOfKeys) {
    const std::pair<int, int> cases[] = {
        {0, 2},     {'a', 2},    {255, 2},       {0x350, 1},        {0x353, 1},
        {0x354, 0}, {0x36a, 1},  {0x36b, 0},     {0x36c, 1},        {0x379, 1},
        {0x37a, 0}, {KEY_UP, 0}, {KEY_HOME, 0},  {KEY_F(5), 0},     {256, 0},
        {-1, 0},    {0x3dff, 0}, {KEY_KP(5), 1}, {KEY_ALT('a'), 0}, {KEY_BACKSPACE, 0}};
    for (auto [key, cls] : cases)
        EXPECT_EQ(classify_key(key), cls) << std::hex << key;
}

// A single character between quotes becomes a segment of its own with its key, as does a character
// right before a colon. The quotes and the colon stay in the plain text around it, so the wording
// on screen is unchanged.
TEST(HintText, QuotedKeysAndKeysBeforeAColonAreClickable) {
    const std::pair<const char *, const char *> cases[] = {
        {"Press 'y' for Yes or 'n' for No.", "Press '[y]' for Yes or '[n]' for No."},
        {"^:scroll to top   |:scroll to end   .:select all   -:select none",
         "[^]:scroll to top   [|]:scroll to end   [.]:select all   [-]:select none"},
        // The odd spacing of the message list's line is its own; the second key still counts.
        {"Scroll the list of messages with '<' and'>'. Press Return when finished.",
         "Scroll the list of messages with '[<]' and'[>]'. Press Return when finished."},
        // A colon after a space, and a quote at the very start or end, make nothing clickable.
        {"confirm with . , : or ;", "confirm with . , : or ;"},
        {"'a' b", "'[a]' b"},
        {"x'", "x'"},
        {"'", "'"},
        {"", ""},
    };
    for (auto [text, shown] : cases)
        EXPECT_EQ(hint_row_text(split_clickable_text(text, 0), true), shown) << text;
    // The second argument is the column where the text starts. "a '" takes columns 4 to 6, so the
    // key lands on column 7, where a click has to find it. The quote and " b" after it form the
    // third segment.
    hint_row row = split_clickable_text("a 'y' b", 4);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[1], (hint_segment{7, "y", 'y'}));
}

// The order is fixed: monster, object, trap, then background, joined by "; ". The full line is 6 +
// 10 + 15 + 9 = 40 characters, so 40 fits and 39 loses the doorway. With 26, the trap would need
// 31 and is skipped, while the doorway ends at 25.
TEST(HintText, SquareDescriptionsJoinedAsRoomAllows) {
    dv_desc_buf buf{};
    std::strcpy(buf.bgdesc, "doorway");
    std::strcpy(buf.mondesc, "jackal");
    std::strcpy(buf.objdesc, "a dagger");
    std::strcpy(buf.trapdesc, "squeaky board");
    struct Case {
        int room;
        const char *line;
    } cases[] = {
        {79, "jackal; a dagger; squeaky board; doorway"},
        {40, "jackal; a dagger; squeaky board; doorway"},
        {39, "jackal; a dagger; squeaky board"},
        // a text that does not fit is passed over and the later ones still tried
        {26, "jackal; a dagger; doorway"},
        {6, "jackal"},
        {5, ""},
        {0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(join_square_descriptions(buf, c.room), c.line) << c.room;

    // An effect comes first and an unseen creature next, both ahead of the background.
    dv_desc_buf layered{};
    std::strcpy(layered.effectdesc, "a flash");
    std::strcpy(layered.invisdesc, "remembered, unseen, creature");
    std::strcpy(layered.bgdesc, "floor");
    EXPECT_EQ(join_square_descriptions(layered, 78), "a flash; remembered, unseen, creature; floor");
}

// The first call has room for the whole field, so it shows that reading stops at the field's end
// without a terminator. The second has 79 columns, too few for it, and keeps just "web". Control
// characters each turn into one '?', which keeps the length, where strip_control_characters drops
// them.
TEST(HintText, SquareDescriptionsAreReadWithinTheirFields) {
    // A server's record need not be terminated: each text stops at the end of its field.
    dv_desc_buf buf{};
    std::memset(buf.bgdesc, 'x', sizeof buf.bgdesc);
    std::strcpy(buf.trapdesc, "web");
    EXPECT_EQ(join_square_descriptions(buf, 10000), "web; " + std::string(sizeof buf.bgdesc, 'x'));
    EXPECT_EQ(join_square_descriptions(buf, 79), "web");
    // Control characters would move the cursor out of the line.
    dv_desc_buf odd{};
    std::strcpy(odd.mondesc, "a\nb\tc\x1b");
    EXPECT_EQ(join_square_descriptions(odd, 79), "a?b?c?");
}

// Entries are "key:label" with two spaces between. The brackets come from hint_row_text and do not
// count: "h:help  m:menu" is 6 + 2 + 6 = 14 cells, so it fits at 14 and wraps at 13. Entries left
// over when the rows run out are dropped, and a key of code 0 gives a label that cannot be
// clicked.
TEST(HintLayout, EntriesFlowOntoRowsCutAtTheWidth) {
    struct Case {
        const char *what;
        std::vector<hint_entry> entries;
        int width, max_rows;
        std::vector<std::string> rows;
    } cases[] = {
        {"one row", {{'h', "h", "help"}, {'m', "m", "menu"}}, 80, 3, {"[h]:help  [m]:menu"}},
        {"exact fit", {{'h', "h", "help"}, {'m', "m", "menu"}}, 14, 3, {"[h]:help  [m]:menu"}},
        {"wraps", {{'h', "h", "help"}, {'m', "m", "menu"}}, 13, 3, {"[h]:help", "[m]:menu"}},
        {"a long name",
         {{KEY_F(1), "F1", "help"}, {KEY_HOME, "Home", "menu"}},
         12,
         3,
         {"[F1]:help", "[Home]:menu"}},
        // too wide for any row: cut on the row it starts, no empty row before it
        {"cut alone", {{'x', "x", "abcdefghij"}}, 8, 3, {"[x]:abcdef"}},
        // too wide after others: moves to a new row once and is cut there
        {"moves once",
         {{'a', "a", "b"}, {'x', "x", "abcdefghij"}, {'c', "c", "d"}},
         10,
         4,
         {"[a]:b", "[x]:abcdefgh", "[c]:d"}},
        {"rows run out",
         {{'a', "a", "bcd"}, {'b', "b", "cde"}, {'c', "c", "def"}},
         6,
         2,
         {"[a]:bcd", "[b]:cde"}},
        {"a key of code 0", {{0, "", "label"}, {'z', "z", "zap"}}, 80, 1, {":label  [z]:zap"}},
        {"no rows", {{'a', "a", "b"}}, 80, 0, {}},
        {"no entries", {}, 80, 3, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(texts(layout_hint_entries(c.entries, c.width, c.max_rows)), c.rows) << c.what;
}

// Labels run from nothing to 33 letters and the widths go down to 1, narrower than a key with its
// colon. A segment must start inside the row and end by its right edge. Bytes can stand for cells
// here because the texts are plain ASCII.
TEST(HintLayout, NoSegmentPassesTheWidth) {
    std::vector<hint_entry> entries;
    for (int i = 0; i < 12; i++)
        entries.push_back({'a' + i, std::string(1, static_cast<char>('a' + i)),
                           std::string(static_cast<size_t>(i * 3), 'w')});
    for (int width : {1, 5, 17, 40, 79}) {
        std::vector<hint_row> rows = layout_hint_entries(entries, width, 50);
        for (const hint_row &row : rows)
            for (const hint_segment &seg : row) {
                EXPECT_LT(seg.col, width);
                EXPECT_LE(seg.col + static_cast<int>(seg.text.size()), width);
            }
    }
}

// The picture has as many rows as asked for, with blank ones filling the top. When there are too
// few rows the first lines win: krc_count shows three lines in four rows but just the opening one
// in a single row. Contexts without a text give blank rows, not an empty picture.
TEST_F(HintPicture, PromptTextsSitAtTheBottom) {
    struct Case {
        keyreq_context context;
        int rows;
        std::vector<std::string> shown;
    } cases[] = {
        {krc_yn, 3, {"", "", "Press '[y]' for Yes or '[n]' for No."}},
        {krc_ynq, 1, {"Press '[y]' for Yes or '[n]' for No. Press '[q]' to cancel."}},
        {krc_count, 1, {"Type a count to specify how many turns to perform a command for."}},
        {krc_count,
         4,
         {"", "Type a count to specify how many turns to perform a command for.",
          "For some commands, like \"throw\", this instead limits how many items to use.",
          "If you were trying to move using the numeric keypad, turn off NumLock."}},
        {krc_query_key_inventory_nullable,
         3,
         {"Please specify an item. You can type its inventory letter, if you know it.",
          "You can also choose 'no item' by pressing '[-]'.",
          "Press '[?]' for a list of sensible options, or '[*]' to select something else."}},
        {krc_query_key_inventory_or_floor,
         3,
         {"Please specify an item. You can type its inventory letter, if you know it.",
          "To use an item on the floor, press '[,]'.",
          "Press '[?]' for a list of sensible options, or '[*]' to select something else."}},
        {krc_query_key_letter_reassignment,
         1,
         {"Please type the letter (\"a\"-\"z\" or \"A\"-\"Z\") that you would like to use."}},
        {krc_prevmsg, 1, {"Scroll the list of messages with '[<]' and'[>]'. Press Return when finished."}},
        {krc_more, 1, {"Press Space to see the remaining messages, or ESC to skip messages this turn."}},
        {krc_moretab, 1, {"This is an important message. Press Tab to dismiss it."}},
        {krc_notification, 2, {"", ""}},
        {krc_keybinding, 1, {""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(texts(build_hint_picture(request(c.context, c.rows))), c.shown) << c.context;
}

TEST_F(HintPicture, LinesAreCutAtTheWindowsWidth) {
    // 79 characters in a 60-column window: cut there rather than run into the next row
    std::vector<hint_row> picture = build_hint_picture(request(krc_getlin, 2, 60));
    EXPECT_EQ(
        texts(picture),
        (std::vector<std::string>{
            "", std::string("Enter text at the prompt, then press Return. Edit with Left/").substr(0, 60)}));
}

// The prompt takes three rows and the rose three more, so six is the least that holds both. With
// five the rose is left out entirely and two blank rows stand above the text. With six the text
// moves up to the first row.
TEST_F(HintPicture, PositionPickingShowsTheRoseOnlyWithSixRows) {
    bind_default_directions();
    std::vector<std::string> five = texts(build_hint_picture(request(krc_getpos, 5)), false);
    EXPECT_EQ(five, (std::vector<std::string>{
                        "", "", "Move the cursor with the direction keys. When done, confirm with . , : or ;",
                        "Press the letter of a dungeon symbol to select it or m/M to move to a monster.",
                        "Alternatively, you can click on the map to select a location."}));
    std::vector<std::string> six = texts(build_hint_picture(request(krc_getpos, 6)), false);
    // Stops here on a wrong size, since rows up to six[5] are read below.
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six[0], five[2]);
    EXPECT_EQ(six[3], "        Home Up   PgUp     KP7 KP8 KP9    y k u    < up");
    EXPECT_EQ(six[4], "        Left      Right or KP4     KP6 or h   l");
    EXPECT_EQ(six[5], "        End  Down PgDn     KP1 KP2 KP3    b j n    > down");
}

// Several keys can be bound to one direction, but each place in a grid shows one. Standing still
// has its own place beside the letters, where '.' is shown and its Alt form is not.
TEST_F(HintPicture, CommandPromptRoseTakesTheLowestKeyOfEachPlace) {
    bind_default_directions();
    FakeWorld::directions[0xf9] = DIR_NW; // higher than 'y': loses
    FakeWorld::directions['.'] = DIR_SELF;
    FakeWorld::directions[KEY_ALT('.')] = DIR_SELF;
    std::vector<std::string> shown = texts(build_hint_picture(request(krc_get_command, 3)), false);
    EXPECT_EQ(shown, (std::vector<std::string>{"Move or Home Up   PgUp     KP7 KP8 KP9    y k u    < up",
                                               " attack Left      Right or KP4     KP6 or h   l    . self",
                                               " using: End  Down PgDn     KP1 KP2 KP3    b j n    > down"}));
    // An empty grid still takes its steps.
    FakeWorld::directions.clear();
    // One direction is left, bound to a letter, so the other two grids are blank while their
    // columns and the words "or" keep their positions. The table was already scanned above, so the
    // change shows after note_keytable_changed.
    FakeWorld::directions['k'] = DIR_N;
    note_keytable_changed();
    shown = texts(build_hint_picture(request(krc_get_command, 3)), false);
    EXPECT_EQ(shown[0], "Move or              k");
    EXPECT_EQ(shown[1], " attack    or    or");
}

// With four rows the rose takes three and the command hints the last, so shown[3] is the hint row.
TEST_F(HintPicture, AltFormsAreLeftOutWithAltAsEscape) {
    FakeWorld::directions[KEY_ALT('k')] = DIR_N;
    FakeWorld::bind(KEY_ALT('?'), "help");
    std::vector<std::string> shown = texts(build_hint_picture(request(krc_get_command, 4)), false);
    EXPECT_NE(shown[0].find("M-k"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[3], "M-?:help");
    // No note_keytable_changed follows, so the picture has to heed the changed setting by itself
    // even though the key table was already scanned.
    settings.alt_is_esc = true;
    shown = texts(build_hint_picture(request(krc_get_command, 4)), false);
    for (const std::string &row : shown)
        EXPECT_EQ(row.find("M-"), std::string::npos) << row;
}

// Each step changes the squares around the player and compares the whole hint row, so a hint too
// many fails as well as one missing. The order of hints is fixed and does not follow the order of
// the keys.
TEST_F(HintPicture, CommandHintsFollowWhatIsAroundThePlayer) {
    // Keys are handed out from 'a' in this order, so help is a, open is h and lookhere is n. A
    // command put in the middle would shift the letters in the expected rows. inventory is bound
    // to c but does not appear, because the request has a sidebar.
    const char *commands[] = {"help", "mainmenu", "inventory", "search", "dip", "drink", "kick",
                              "open", "chat",     "idtrap",    "untrap", "pay", "sit",   "lookhere"};
    char key = 'a';
    for (const char *c : commands)
        FakeWorld::bind(key++, c);
    // The tests edit FakeWorld directly, so each picture is preceded by note_map_changed;
    // otherwise the hints could come from the squares as they were. A width of 200 keeps the hints
    // on one row, the last of the four.
    auto hints = [this]() {
        note_map_changed();
        std::vector<std::string> shown = texts(build_hint_picture(request(krc_get_command, 4, 200)), false);
        return shown.back();
    };
    const std::string always = "a:help  b:menu  d:search/wait";
    EXPECT_EQ(hints(), always + "  n:describe this square");

    // What stands on the player's own square decides here: a fountain offers both dip and drink, a
    // sink drink alone.
    FakeWorld::symbols[{10, 5}] = "fountain";
    EXPECT_EQ(hints(), always + "  e:dip  f:drink  n:describe this square");
    FakeWorld::symbols[{10, 5}] = "sink";
    EXPECT_EQ(hints(), always + "  f:drink  n:describe this square");
    FakeWorld::symbols.clear();

    // A diagonal neighbour counts as around the player. The same key h, bound to open, gets its
    // label from the door: "unlock a door" for vcdoor once 0x0002 is set, "close a door" for
    // hodoor, which drops the kick hint although the bit is still there.
    FakeWorld::symbols[{11, 6}] = "vcdoor";
    EXPECT_EQ(hints(), always + "  n:describe this square"); // not remembered as locked
    FakeWorld::brandings[{11, 6}] = 0x0002;
    EXPECT_EQ(hints(), always + "  g:kick open a door  h:unlock a door  n:describe this square");
    FakeWorld::symbols[{11, 6}] = "hodoor";
    EXPECT_EQ(hints(), always + "  h:close a door  n:describe this square");
    FakeWorld::symbols.clear();
    FakeWorld::brandings.clear();

    // Four neighbours matter at once: the monster flag brings chat, the two 0x0008 squares share
    // one pair of trap hints, and the shopkeeper symbol brings pay.
    FakeWorld::monflags[{9, 4}] = 0x0010;
    FakeWorld::brandings[{11, 4}] = 0x0008;
    FakeWorld::brandings[{9, 6}] = 0x0008; // a second trap: still one hint each
    FakeWorld::symbols[{10, 6}] = "shopkeeper";
    EXPECT_EQ(hints(),
              always + "  i:chat  j:examine trap  k:disarm trap  l:pay for items  n:describe this square");
    FakeWorld::monflags.clear();
    FakeWorld::brandings.clear();
    FakeWorld::symbols.clear();

    // On the player's own square the 0x0008 bit adds "trigger trap" in front of the two hints it
    // gives from a neighbouring square. Being blind takes away "describe this square", which the
    // earlier rows all end with.
    FakeWorld::brandings[{10, 5}] = 0x0008;
    std::snprintf(FakeWorld::status.statusitems[0], 12, "Blind");
    // Tells how many entries of statusitems are filled; the text was written into the first.
    FakeWorld::status.nr_items = 1;
    // trapped here, and blind; the trap also counts as around
    EXPECT_EQ(hints(), always + "  m:trigger trap  j:examine trap  k:disarm trap");
}

// No directions are bound, so the rose is three rows of bare words, leaving two of the five rows
// for the hints. Turning the sidebar off is what brings in the inventory hint.
TEST_F(HintPicture, HintsWrapToTheNextRowAndInventoryOnlyWithoutSidebar) {
    FakeWorld::bind('?', "help");
    FakeWorld::bind('i', "inventory");
    FakeWorld::bind(KEY_F(1), "elbereth");
    hint_request req = request(krc_get_command, 5);
    req.sidebar = false;
    // a row to spare: one blank row between the rose and the hints
    const std::vector<std::string> rose = {"Move or ", " attack    or    or", " using: "};
    std::vector<std::string> shown = rose;
    shown.insert(shown.end(), {"", "?:help  i:inventory  F1:write Elbereth"});
    // The hints need 6 + 2 + 11 + 2 + 17 = 38 cells, so at 40 they take one row and the spare row
    // becomes the blank one above.
    req.width = 40;
    EXPECT_EQ(texts(build_hint_picture(req), false), shown);
    // The first two hints take 19 cells and the third no longer fits beside them, so both rows are
    // used and the blank one disappears.
    req.width = 20;
    shown = rose;
    shown.insert(shown.end(), {"?:help  i:inventory", "F1:write Elbereth"});
    EXPECT_EQ(texts(build_hint_picture(req), false), shown);
    // At 17 the first two hints no longer share a row, so three rows would be needed and the last
    // hint is dropped. The rose is cut as well: its second "or" starts at column 17, just past the
    // edge.
    req.width = 17;
    shown = {"Move or ", " attack    or", " using: ", "?:help", "i:inventory"};
    EXPECT_EQ(texts(build_hint_picture(req), false), shown);
}

// The line for watching, a blank row and the hints take the lowest three of five rows. The kick
// hint and the rose are missing although a key is bound for each, and save is labelled "exit" in
// this mode.
TEST_F(HintPicture, WatchingShowsItsLineABlankRowAndTheHints) {
    FakeWorld::bind('?', "help");
    FakeWorld::bind('S', "save");
    FakeWorld::bind('k', "kick");
    FakeWorld::directions['k'] = DIR_N;
    hint_request req = request(krc_get_command, 5);
    req.followmode = FM_WATCH;
    EXPECT_EQ(texts(build_hint_picture(req), false),
              (std::vector<std::string>{
                  "", "", "You are viewing this game, and cannot use input that changes the game state.", "",
                  "?:help  S:exit"}));
}

// With zero_time set the replay line gives way and the ordinary question returns, so the line
// depends on both fields.
TEST_F(HintPicture, FollowModeLineReplacesThePromptText) {
    hint_request req = request(krc_yn, 2);
    req.followmode = FM_REPLAY;
    EXPECT_EQ(
        texts(build_hint_picture(req), false),
        (std::vector<std::string>{"", "Use the movement keys to move through the history of the game."}));
    req.zero_time = true;
    EXPECT_EQ(texts(build_hint_picture(req), false),
              (std::vector<std::string>{"", "Press 'y' for Yes or 'n' for No."}));
}

// The hovered square takes the top row and the prompt keeps the bottom one, with a blank between
// them.
TEST_F(HintPicture, HoveredSquareOnTopAndLookedUpOnlyOnTheMap) {
    std::strcpy(FakeWorld::description.mondesc, "jackal");
    std::strcpy(FakeWorld::description.bgdesc, "floor of a room");
    hint_request req = request(krc_yn, 3);
    req.hoverx = 3;
    req.hovery = 4;
    EXPECT_EQ(texts(build_hint_picture(req), false),
              (std::vector<std::string>{"jackal; floor of a room", "", "Press 'y' for Yes or 'n' for No."}));
    // A square that cannot be shown leaves its row blank instead of removing it, so the other rows
    // do not move.
    for (auto [x, y] : {std::pair{-1, -1}, {79, 0}, {0, 21}, {-5, 3}, {100000, 7}}) {
        req.hoverx = x;
        req.hovery = y;
        EXPECT_EQ(texts(build_hint_picture(req), false),
                  (std::vector<std::string>{"", "", "Press 'y' for Yes or 'n' for No."}));
    }
    // The player's square off the map: nothing around it is asked either.
    FakeWorld::status.x = 200;
    FakeWorld::status.y = -3;
    build_hint_picture(request(krc_get_command, 4));
    // At the corner (0, 0) the neighbours have coordinates of -1, the case where a check of the
    // player's square alone would not do.
    FakeWorld::status.x = 0;
    FakeWorld::status.y = 0;
    build_hint_picture(request(krc_get_command, 4));
    // The set is not cleared within the test, so this covers the hovered squares and both player
    // positions together.
    EXPECT_TRUE(FakeWorld::looked_up.empty())
        << FakeWorld::looked_up.size() << " squares off the map looked up";
}

// The same square drawn five times asks once, and moving to another square asks again. The new
// text is then expected after note_map_changed although the square stays the same, since an update
// of the map can change what lies there.
TEST_F(HintPicture, DescriptionAskedOncePerSquareAndMapUpdate) {
    std::strcpy(FakeWorld::description.bgdesc, "floor");
    hint_request req = request(krc_get_command, 4);
    req.hoverx = 3;
    req.hovery = 4;
    for (int i = 0; i < 5; i++)
        build_hint_picture(req);
    EXPECT_EQ(FakeWorld::describe_calls, 1);
    req.hoverx = 4;
    build_hint_picture(req);
    EXPECT_EQ(FakeWorld::describe_calls, 2);
    std::strcpy(FakeWorld::description.bgdesc, "doorway");
    note_map_changed();
    EXPECT_EQ(texts(build_hint_picture(req), false)[0], "doorway");
    EXPECT_EQ(FakeWorld::describe_calls, 3);
}

// The first picture does all the lookups, and twenty rounds of both contexts add none, so the
// command and direction prompts share one scan. The new key appears after note_keytable_changed,
// which makes the next picture scan again; the hints are in row 3, below the rose.
TEST_F(HintPicture, KeyTableScannedOncePerLoad) {
    bind_default_directions();
    FakeWorld::bind('?', "help");
    build_hint_picture(request(krc_get_command, 4));
    int once = FakeWorld::binding_calls;
    EXPECT_GT(once, 0);
    for (int i = 0; i < 20; i++) {
        build_hint_picture(request(krc_get_command, 4));
        build_hint_picture(request(krc_getdir, 4));
    }
    EXPECT_EQ(FakeWorld::binding_calls, once);
    FakeWorld::bind('p', "pray");
    note_keytable_changed();
    EXPECT_EQ(texts(build_hint_picture(request(krc_get_command, 4)), false)[3], "?:help  p:pray for help");
    EXPECT_GT(FakeWorld::binding_calls, once);
}

} // namespace
