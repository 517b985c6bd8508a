// The map's pieces without a screen: the tile lookup, text cells, substitutions, the layers a
// square draws (with the engine's real drawing information), brandings, the queries on the stored
// map, the map's key reader and position picking with scripted keys.
#include "dvcurses/brandings.h"
#include "dvcurses/map.h"
#include "dvcurses/messages.h"
#include "dvcurses/outchars.h"
#include "dvcurses/settings.h"
#include "dvcurses/status.h"
#include "dvcurses/tileset.h"
#include "tilesequence.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// One row of a tile table in readable form. find_tile_entry reads packed bytes, so a row has to go
// through table_bytes first. The row position, not value, is what the lookup tests compare.
struct entry {
    int tileno;
    unsigned long long subs;
    uint32_t value;
};

// Packs each row into 16 bytes with no padding: tile number in 4, substitution bits in 8, value in
// 4. Copying the struct whole would bring in the compiler's padding and the host's byte order.
std::vector<unsigned char> table_bytes(const std::vector<entry> &entries) {
    std::vector<unsigned char> bytes;
    for (const entry &e : entries) {
        // Writes the low n bytes of v, lowest first. The value 51 with n = 4 becomes 33 00 00 00
        // in hex. v is 64 bits wide, so the largest shift, 56 for the last byte of subs, stays
        // defined.
        auto put = [&](unsigned long long v, int n) {
            for (int i = 0; i < n; i++)
                bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        // A negative tile number goes in as its two's complement pattern: -7 is stored as
        // FFFFFFF9, low byte first.
        put(static_cast<uint32_t>(e.tileno), 4);
        put(e.subs, 8);
        put(e.value, 4);
    }
    return bytes;
}

// Passes the number of rows, not of bytes. The byte vector ends with this call, which is fine
// because the result is an index and not a pointer into it.
long lookup(const std::vector<entry> &entries, int tileno, unsigned long long subs) {
    std::vector<unsigned char> bytes = table_bytes(entries);
    return find_tile_entry(bytes.data(), entries.size(), tileno, subs);
}

// What the lookup must give, found by walking the table.
long expected_entry(const std::vector<entry> &entries, int tileno, unsigned long long subs) {
    // first remembers where the run of this tile number begins, chosen the last row of the run
    // that qualifies. The plain walk shares no search logic with find_tile_entry, so an error in
    // the halving cannot hide in both.
    long first = -1, chosen = -1;
    for (std::size_t i = 0; i < entries.size(); i++) {
        if (entries[i].tileno != tileno)
            continue;
        if (first < 0)
            first = static_cast<long>(i);
        // A row qualifies when all its bits are present in subs; extra bits in subs do no harm,
        // and a row with no bits qualifies for any subs. Overwriting chosen lets the later row
        // win.
        if ((entries[i].subs & subs) == entries[i].subs)
            chosen = static_cast<long>(i);
    }
    // A run without a qualifying row still answers with its first row, so a known tile number
    // never falls through to a neighbour.
    if (first >= 0)
        return chosen >= 0 ? chosen : first;
    // With no run at all, the first higher tile number is taken. This gives the nearest one above
    // because the tables are built in ascending order.
    for (std::size_t i = 0; i < entries.size(); i++)
        if (entries[i].tileno > tileno)
            return static_cast<long>(i);
    // Reached when no row lies above. The size is converted to a signed long before the
    // subtraction, so an empty table yields -1.
    return static_cast<long>(entries.size()) - 1;
}

TEST(TileLookup, RunsSubstitutionsAndFallbacks) {
    const unsigned long long lit = SUB_LIT, unlit = SUB_UNLIT, mine = 1ull << 3;
    // The rows must ascend by tile number, with equal numbers side by side. Rows 1 to 4 form the
    // run for tile 5, and its plain row comes first so that the more specific ones can override
    // it.
    const std::vector<entry> table = {
        {2, 0, 20},          {5, 0, 50},    {5, lit, 51}, {5, unlit, 52},
        {5, lit | mine, 53}, {9, mine, 90}, {12, 0, 120},
    };
    struct Case {
        int tileno;
        unsigned long long subs;
        long entry;
    };
    // The last column is a row index. For {5, lit | mine, 4}, rows 1, 2 and 4 qualify and row 4 is
    // the last; row 3 needs the unlit bit and is passed over.
    const Case cases[] = {
        {5, 0, 1},          // only the plain entry qualifies
        {5, lit, 2},        // the lit entry over the plain one
        {5, unlit | 1, 3},  // unlit
        {5, lit | mine, 4}, // two qualify: the later one wins
        {9, lit, 5},        // no entry of the run qualifies: its first
        {2, lit, 0},        // the first entry of the table
        {12, 0, 6},         // the last entry of the table
        {3, 0, 1},          // no run: the first entry above
        {0, 0, 0},          // below every entry
        {13, 0, 6},         // above every entry: the last
        {-7, 0, 0},         // negative tile numbers are below all
    };
    for (const Case &c : cases)
        EXPECT_EQ(lookup(table, c.tileno, c.subs), c.entry) << "tile " << c.tileno << " subs " << c.subs;
    EXPECT_EQ(lookup({}, 5, 0), -1) << "an empty table draws nothing";
    // The smallest table with an answer: the search begins with a single candidate and must not
    // step past it.
    EXPECT_EQ(lookup({{7, 0, 1}}, 7, 0), 0);
}

// Every tile number of tables of every size up to 40, with runs of one to four entries: the
// halving search must land on the run wherever it lies.
TEST(TileLookup, FindsEveryRunInTablesOfEverySize) {
    for (int size = 1; size <= 40; size++) {
        std::vector<entry> table;
        int tileno = 0;
        while (static_cast<int>(table.size()) < size) {
            // The numbers go 1, 3, 4, 6, 7, 9 and so on, leaving gaps such as 2 and 5 that test
            // the missing-tile rule. Run lengths follow from the number: tile 1 gets two rows,
            // tile 3 four, tile 4 one.
            tileno += 1 + (tileno % 3);
            int run = 1 + (tileno % 4);
            // The size check can cut the last run short, so the table has exactly size rows.
            // Within a run the first row is plain and the others need one bit each: 2, 4, then 8.
            for (int r = 0; r < run && static_cast<int>(table.size()) < size; r++)
                table.push_back({tileno, r == 0 ? 0 : (1ull << r), static_cast<uint32_t>(table.size())});
        }
        // Runs from below the first tile number to above the last, gaps included. Of the masks, 0
        // admits the plain row, 2 adds the second, 6 the third and 15 the fourth.
        for (int t = -1; t <= tileno + 1; t++)
            for (unsigned long long subs : {0ull, 2ull, 6ull, 15ull})
                ASSERT_EQ(lookup(table, t, subs), expected_entry(table, t, subs))
                    << "size " << size << " tile " << t << " subs " << subs;
    }
}

// Packs a text cell from character, foreground, background and underline, starting from zero. Each
// set replaces one field and passes the word on, so the nesting order does not affect the result.
constexpr uint32_t cell(uint32_t ch, uint32_t fg, uint32_t bg, uint32_t ul) {
    return CCHAR_UNDERLINE.set(CCHAR_BG.set(CCHAR_FG.set(CCHAR_CHAR.set(0, ch), fg), bg), ul);
}

// A layer replaces a field unless it holds a keep value there: character 0, foreground 16 or 18,
// background 8 or 15, underline 2 or 3. Foreground 17 is different, since it derives a new colour
// from the one below.
TEST(TextCells, LayersMergeFieldByField) {
    struct Case {
        uint32_t below, layer;
        bool darkgray;
        uint32_t merged;
    };
    // In the first row the layer brings '@' in colour 15, background 8 keeps the 0 below and
    // underline 0 is set, giving '@', 15, 0, 0. With foreground 17, colour 8 becomes 4 if darkgray
    // is true and 6 if not.
    const Case cases[] = {
        {cell('.', 7, 0, 0), cell('@', 15, 8, 0), false, cell('@', 15, 0, 0)},       // character and colour
        {cell('.', 7, 2, 0), cell(0, 16, 8, 2), false, cell('.', 7, 2, 0)},          // everything kept
        {cell('.', 7, 2, 1), cell(0, 18, 15, 3), false, cell('.', 7, 2, 1)},         // other keep values
        {cell('.', 8, 0, 0), cell(0, 17, 8, 2), true, cell('.', 4, 0, 0)},           // contrast of dark gray
        {cell('.', 8, 0, 0), cell(0, 17, 8, 2), false, cell('.', 6, 0, 0)},          // ... without darkgray
        {cell('.', 3, 0, 0), cell(0, 17, 8, 2), false, cell('.', 1, 0, 0)},          // contrast of brown
        {cell('.', 15, 0, 0), cell(0, 17, 8, 2), false, cell('.', 11, 0, 0)},        // contrast of white
        {cell('#', 7, 0, 0), cell(0, 16, 5, 2), false, cell('#', 7, 5, 0)},          // background only
        {cell('#', 7, 0, 0), cell(0, 16, 8, 1), false, cell('#', 7, 0, 1)},          // underline set
        {cell('#', 7, 0, 1), cell(0, 16, 8, 0), false, cell('#', 7, 0, 0)},          // underline cleared
        {cell('#', 7, 0, 1), cell(0, 16, 8, 3), false, cell('#', 7, 0, 1)},          // kept (bit 31)
        {cell('a', 7, 0, 0), cell(0x1F000, 7, 8, 0), false, cell(0x1F000, 7, 0, 0)}, // 21-bit characters
    };
    for (const Case &c : cases)
        EXPECT_EQ(merge_cchar(c.below, c.layer, c.darkgray), c.merged)
            << std::hex << c.below << " under " << c.layer;
}

TEST(TextCells, OnlyPrintableSingleColumnCharactersAreShown) {
    // wcwidth answers according to the current LC_CTYPE locale. Without a UTF-8 one the expected
    // results for characters beyond ASCII would not hold, so the test stops here if it cannot be
    // set.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // Whether this character counts as one column depends on the C library's tables, so the
    // expectation asks the same function. Either answer differs from 'A', which is what dropping
    // the bits above 15 would show (0x41).
    const wchar_t linear_b = wcwidth(0x10041) == 1 ? 0x10041 : L'?';
    struct Case {
        uint32_t cell;
        wchar_t shown;
    };
    // The character field has 21 bits and can hold values past the last code point, 0x10FFFF.
    // Those, like other characters that would not fill exactly one column, come out as '?' so that
    // the columns of the map stay aligned.
    const Case cases[] = {
        {cell('@', 15, 0, 0), L'@'},
        {cell(0x2502, 7, 0, 0), 0x2502},    // a box-drawing line
        {cell(0x10041, 7, 0, 0), linear_b}, // bits 16 to 20 belong to the character, never 'A'
        {CCHAR_RESTING, L'?'},
        {cell(0, 7, 0, 0), L'?'},        // no character at all
        {cell(7, 7, 0, 0), L'?'},        // a control character
        {cell(0x0301, 7, 0, 0), L'?'},   // combining: no column of its own
        {cell(0x1F600, 7, 0, 0), L'?'},  // two columns wide
        {cell(0xD800, 7, 0, 0), L'?'},   // a surrogate
        {cell(0x110000, 7, 0, 0), L'?'}, // past the last code point
        {cell(0x1FFFFF, 7, 0, 0), L'?'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cchar_display_char(c.cell), c.shown) << std::hex << c.cell;
}

TEST(TextCells, StartingACell) {
    // Character 0 asks for the resting cell, the state in which no layer has been drawn yet; any
    // other character starts a cell with foreground 11 on background 0.
    init_cchar(0);
    EXPECT_EQ(curcchar, CCHAR_RESTING);
    init_cchar('x');
    EXPECT_EQ(curcchar, cell('x', 11, 0, 0));
    // curcchar is shared by all drawing code, so it is put back to rest for whatever runs next.
    init_cchar(0);
}

TEST(LevelDisplayMode, OutsideTheLevelBitsIsDefault) {
    // Pairs of the mode given and the mode stored. 12 is the highest that is kept; 13, negative
    // numbers and the extremes of int become 0.
    const int cases[][2] = {{0, 0}, {4, 4}, {12, 12}, {13, 0}, {-1, 0}, {INT_MAX, 0}, {INT_MIN, 0}};
    for (const auto &c : cases) {
        // Cleared before each call, so that a flag left set by the previous round cannot satisfy
        // the check below.
        fully_refresh_display_buffer = false;
        curses_notify_level_changed(c[0]);
        EXPECT_EQ(curses_level_display_mode, c[1]) << c[0];
        EXPECT_TRUE(fully_refresh_display_buffer) << "a new level is drawn whole";
    }
    // The mode is a global that dbe_substitution reads, so leaving another value here would alter
    // the substitution bits in later tests.
    curses_notify_level_changed(0);
}

// ---- with the engine's drawing information ----

int index_of(const curses_symdef *array, int count, const char *name) {
    // Compares names from the start and returns the first match. A missing name marks the test as
    // failed but still returns 0, so the caller goes on with an index that fits a non-empty array.
    for (int i = 0; i < count; i++)
        if (!std::strcmp(array[i].symname, name))
            return i;
    ADD_FAILURE() << "no symbol " << name;
    return 0;
}

// A text tile table in which every tile number draws its own character (0x100 + the tile number),
// so the character of a composed cell tells which layer was drawn last.
class MapDrawing : public ::testing::Test {
  protected:
    // Builds the engine's drawing information, then swaps in the fixture's own tile table and
    // notes the globals that tests change. Tests in this fixture may write to settings, player and
    // display_buffer freely.
    void SetUp() override {
        init_displaychars();
        ASSERT_NE(default_drawing, nullptr);
        // One row for each tile number, without substitution bits, so the lookup finds it whatever
        // the square's bits are. Background 8 and underline 2 keep what lies below. The 0x100
        // offset matters for tile 0, whose character would otherwise be 0 and be kept out of the
        // merge.
        std::vector<entry> entries;
        for (int t = 0; t < TILENO_COUNT; t++)
            entries.push_back({t, 0, cell(0x100 + static_cast<uint32_t>(t), 7, 8, 2)});
        // The bytes are held in a member because tiletable points straight into them; a local
        // vector would be gone before the test body draws.
        table_ = table_bytes(entries);
        saved_table_ = tiletable;
        saved_len_ = tiletable_len;
        saved_cchar_ = tiletable_is_cchar;
        tiletable = table_.data();
        // This global length counts bytes, 16 for each row, unlike the row count that
        // find_tile_entry takes.
        tiletable_len = static_cast<int>(table_.size());
        tiletable_is_cchar = true;
        saved_settings_ = settings;
        saved_player_ = player;
        // An all-zero square has no object, trap, monster or effect, because those indices start
        // at 1; its background is element 0.
        std::memset(display_buffer, 0, sizeof display_buffer);
        d = default_drawing;
        room = index_of(d->bgelements, d->num_bgelements, "room");
        corr = index_of(d->bgelements, d->num_bgelements, "corr");
    }
    // The old tiletable pointer goes back before the fixture, and with it table_, is destroyed, so
    // the global is not left pointing at freed bytes.
    void TearDown() override {
        tiletable = saved_table_;
        tiletable_len = saved_len_;
        tiletable_is_cchar = saved_cchar_;
        settings = saved_settings_;
        player = saved_player_;
        free_displaychars();
    }
    // The tile number of the top layer drawn for a square.
    int top_tile(dv_dbuf_entry dbe) {
        // Starts from the resting cell so that nothing from an earlier square shows through.
        init_cchar(0);
        // Must come before the drawing: it supplies the substitution bits and also corrects a bad
        // background in dbe. The square is taken by value, so the caller's copy keeps its original
        // index.
        unsigned long long subs = dbe_substitution(&dbe);
        // No window is given, since with a text tile table the layers are merged into curcchar,
        // where the result can be read.
        draw_square_layers(nullptr, &dbe, subs);
        // Undoes the offset from SetUp: character 0x134 means tile 52.
        int tile = static_cast<int>(CCHAR_CHAR.get(curcchar)) - 0x100;
        init_cchar(0);
        return tile;
    }
    // A bare room floor, the base on which tests put further layers. The background index counts
    // from 0, while object, trap and monster fields hold index + 1.
    dv_dbuf_entry square() const {
        dv_dbuf_entry dbe{};
        dbe.bg = static_cast<short>(room);
        return dbe;
    }

    // Borrowed from default_drawing, so it is valid only until TearDown frees the drawing
    // information.
    const curses_drawing_info *d = nullptr;
    int room = 0, corr = 0;

  private:
    std::vector<unsigned char> table_;
    unsigned char *saved_table_ = nullptr;
    int saved_len_ = 0;
    dv_bool saved_cchar_ = true;
    interface_settings saved_settings_{};
    dv_player_info saved_player_{};
};

TEST_F(MapDrawing, EachLayerOnTopOfTheOnesBelow) {
    const int statue = index_of(d->objects, d->num_objects, "statue");
    const int portal = index_of(d->traps, d->num_traps, "magic portal");
    const int room_tile = tileno_from_api_name("room", nullptr, TILENO_BG_FIRST);
    struct Case {
        const char *what;
        dv_dbuf_entry dbe;
        int tile;
    };
    // Applies one change to a fresh floor square, so each case differs from plain floor in just
    // the fields it names.
    auto with = [&](auto change) {
        dv_dbuf_entry dbe = square();
        change(dbe);
        return dbe;
    };
    // Fields hold index + 1: obj_mn 3 means monsters[2]. Effects put their kind above bit 16 and
    // identifier + 1 below. Explosions have 9 symbols a type, so 9 + 4 is type 1, symbol 4; zaps
    // have 4, so 4 * 2 + 3 is type 2, symbol 3. Tile 52 is the trap marker, drawn over the trap
    // itself.
    const Case cases[] = {
        {"floor", square(), room_tile},
        {"trap, under its marker", with([](dv_dbuf_entry &e) { e.trap = 1; }), 52},
        {"magic portal: no marker", with([&](dv_dbuf_entry &e) { e.trap = static_cast<short>(portal + 1); }),
         tileno_from_api_name("magic portal", nullptr, TILENO_TRAP_FIRST)},
        {"object", with([](dv_dbuf_entry &e) { e.obj = 1; }),
         tileno_from_api_name(d->objects[0].symname, nullptr, TILENO_OBJ_FIRST)},
        {"statue of a monster",
         with([&](dv_dbuf_entry &e) { e.obj = static_cast<short>(statue + 1), e.obj_mn = 3; }),
         tileno_from_api_name(d->monsters[2].symname, nullptr, TILENO_MON_FIRST)},
        {"statue without a monster", with([&](dv_dbuf_entry &e) { e.obj = static_cast<short>(statue + 1); }),
         tileno_from_api_name("statue", nullptr, TILENO_OBJ_FIRST)},
        {"remembered unseen monster", with([](dv_dbuf_entry &e) { e.invis = 1; }), TILENO_INVIS},
        {"monster over object", with([](dv_dbuf_entry &e) { e.obj = 1, e.mon = 1; }),
         tileno_from_api_name(d->monsters[0].symname, nullptr, TILENO_MON_FIRST)},
        {"warning", with([&](dv_dbuf_entry &e) {
             // Warnings are numbered on from the monsters. Here mon - 1 - num_monsters is 1, which
             // selects warnings[1], and MONFLAG_WARNING is what makes the number count as a
             // warning.
             e.mon = static_cast<short>(d->num_monsters + 2), e.monflags = MONFLAG_WARNING;
         }),
         tileno_from_api_name(d->warnings[1].symname, nullptr, TILENO_WARN_FIRST)},
        {"swallow", with([](dv_dbuf_entry &e) { e.effect = E_SWALLOW << 16 | (9 + 1); }),
         TILENO_SWALLOW_FIRST + 1},
        {"explosion", with([](dv_dbuf_entry &e) { e.effect = E_EXPLOSION << 16 | (9 + 4 + 1); }),
         tileno_from_api_name(d->explsyms[4].symname, d->expltypes[1].symname, TILENO_EXPL_FIRST)},
        {"zap", with([](dv_dbuf_entry &e) { e.effect = E_ZAP << 16 | (4 * 2 + 3 + 1); }),
         tileno_from_api_name(d->zapsyms[3].symname, d->zaptypes[2].symname, TILENO_ZAP_FIRST)},
        {"misc effect", with([](dv_dbuf_entry &e) { e.effect = E_MISC << 16 | (0 + 1); }),
         TILENO_EFFECT_FIRST},
    };
    for (const Case &c : cases)
        EXPECT_EQ(top_tile(c.dbe), c.tile) << c.what;
}

// Indices come from the engine or a server: a bad one leaves its layer out and reads nothing
// outside the tables.
TEST_F(MapDrawing, BadIndicesLeaveTheirLayerOut) {
    // The floor is the expected result throughout: with the bad layer skipped, the background is
    // the last thing drawn.
    const int room_tile = tileno_from_api_name("room", nullptr, TILENO_BG_FIRST);
    auto with = [&](auto change) {
        dv_dbuf_entry dbe = square();
        change(dbe);
        return dbe;
    };
    // The positive cases mostly sit just past the limit. As indices start at 1, num_traps is still
    // the last trap and num_traps + 1 the first bad one. For explosions, num_expltypes * 9 + 1 is
    // the first symbol of a type that does not exist.
    const std::pair<const char *, dv_dbuf_entry> cases[] = {
        {"trap past the end", with([&](dv_dbuf_entry &e) { e.trap = static_cast<short>(d->num_traps + 1); })},
        {"negative trap", with([](dv_dbuf_entry &e) { e.trap = -3; })},
        {"object past the end", with([](dv_dbuf_entry &e) { e.obj = SHRT_MAX; })},
        {"negative object", with([](dv_dbuf_entry &e) { e.obj = SHRT_MIN; })},
        {"negative monster", with([](dv_dbuf_entry &e) { e.mon = -1; })},
        {"warning past the end", with([&](dv_dbuf_entry &e) {
             // The last warning is num_monsters + num_warnings, so one more is the first past the
             // table.
             e.mon = static_cast<short>(d->num_monsters + d->num_warnings + 1), e.monflags = MONFLAG_WARNING;
         })},
        {"large monster without the warning bit",
         with([&](dv_dbuf_entry &e) { e.mon = static_cast<short>(d->num_monsters + 1); })},
        {"explosion of no type",
         with([&](dv_dbuf_entry &e) { e.effect = E_EXPLOSION << 16 | (d->num_expltypes * 9 + 1); })},
        {"zap of no type",
         with([&](dv_dbuf_entry &e) { e.effect = E_ZAP << 16 | (d->num_zaptypes * 4 + 1); })},
        {"misc effect past the end",
         with([&](dv_dbuf_entry &e) { e.effect = E_MISC << 16 | (d->num_effects + 1); })},
        {"effect without an identifier", with([](dv_dbuf_entry &e) { e.effect = E_MISC << 16; })},
        {"unknown effect kind", with([](dv_dbuf_entry &e) { e.effect = 7 << 16 | 1; })},
        {"negative effect", with([](dv_dbuf_entry &e) { e.effect = INT_MIN | 5; })},
    };
    for (const auto &[what, dbe] : cases)
        EXPECT_EQ(top_tile(dbe), room_tile) << what;
}

TEST_F(MapDrawing, BadBackgroundBecomesTheLastElement) {
    // A square needs some background, so a bad one is replaced instead of skipped. This index
    // counts from 0, which makes num_bgelements itself the first bad value.
    const int last = d->num_bgelements - 1;
    const short bad[] = {static_cast<short>(d->num_bgelements), SHRT_MAX, -1, SHRT_MIN};
    for (short bg : bad) {
        dv_dbuf_entry dbe{};
        dbe.bg = bg;
        // Called for its effect on dbe: the corrected index is written back through the pointer,
        // and later steps index the table with it.
        dbe_substitution(&dbe);
        EXPECT_EQ(dbe.bg, last) << bg;
        EXPECT_EQ(top_tile(dbe), d->bgelements[last].tileno) << bg;
    }
}

TEST_F(MapDrawing, SymbolNamesAreLookedUpOnlyWhenTheDrawingInformationIsBuilt) {
    // Read after SetUp has built the drawing information, so the lookups made there are not
    // counted against the drawing below.
    long before = symbol_tile_lookups();
    dv_dbuf_entry dbe = square();
    // Fills several layers at once, so each kind of symbol would show up in the counter if its
    // name were searched while drawing.
    dbe.obj = 5, dbe.trap = 2, dbe.mon = 7, dbe.effect = E_ZAP << 16 | 3;
    for (int i = 0; i < 500; i++)
        top_tile(dbe);
    EXPECT_EQ(symbol_tile_lookups(), before);
}

TEST_F(MapDrawing, SubstitutionsOfASquare) {
    const int statue = index_of(d->objects, d->num_objects, "statue");
    const int corpse = index_of(d->objects, d->num_objects, "corpse");
    // The names must be in place before begin_map_drawing, which works out the character's
    // substitution bits; dbe_substitution then adds those bits to each square's own.
    std::strcpy(player.rolename, "Valkyrie");
    std::strcpy(player.gendername, "female");
    std::strcpy(player.racename, "dwarf");
    begin_map_drawing();
    const unsigned long long female = 1ull << 31, dwarf = 1ull << 37, val = 1ull << 29;
    struct Case {
        const char *what;
        bool dungeoncolor;
        int mode;
        int bg;
        short branding, obj;
        unsigned long long subs;
    };
    // With branch colours on, level mode n gives bit n, so mode 3 gives 8; with them off, bit 0
    // stands in. The role bit appears for modes 2 and 10. Branding 0x20 lights a room but not a
    // corridor, for which 0x80 does.
    const Case cases[] = {
        {"unlit room", true, 0, room, 0, 0, 1 | SUB_UNLIT | female | dwarf},
        {"lit room", true, 0, room, 0x20, 0, 1 | SUB_LIT | female | dwarf},
        {"corridor lit only by 0x40 or 0x80", true, 0, corr, 0x20, 0, 1 | SUB_UNLIT | female | dwarf},
        {"lit corridor", true, 0, corr, 0x80, 0, 1 | SUB_LIT | female | dwarf},
        {"the mines", true, 3, room, 0, 0, (1ull << 3) | SUB_UNLIT | female | dwarf},
        {"quest home adds the role", true, 2, room, 0, 0, (1ull << 2) | SUB_UNLIT | val | female | dwarf},
        {"quest goal adds the role", true, 10, room, 0, 0, (1ull << 10) | SUB_UNLIT | val | female | dwarf},
        {"no branch colours: default, no role", false, 2, room, 0, 0, 1 | SUB_UNLIT | female | dwarf},
        {"statue", true, 0, room, 0, static_cast<short>(statue + 1),
         1 | SUB_UNLIT | SUB_STATUE | female | dwarf},
        {"corpse", true, 0, room, 0, static_cast<short>(corpse + 1),
         1 | SUB_UNLIT | SUB_CORPSE | female | dwarf},
    };
    for (const Case &c : cases) {
        settings.dungeoncolor = c.dungeoncolor;
        // Sets the mode directly, without the full refresh that curses_notify_level_changed would
        // also request.
        curses_level_display_mode = c.mode;
        dv_dbuf_entry dbe{};
        dbe.bg = static_cast<short>(c.bg), dbe.branding = c.branding, dbe.obj = c.obj;
        EXPECT_EQ(dbe_substitution(&dbe), c.subs) << c.what;
    }
    // TearDown does not restore this global, so the test returns it to the default itself.
    curses_level_display_mode = 0;
}

TEST_F(MapDrawing, ACharacterChangeRedrawsTheWholeMap) {
    std::strcpy(player.rolename, "Wizard");
    std::strcpy(player.gendername, "male");
    std::strcpy(player.racename, "elf");
    begin_map_drawing();
    // Taken once the first character has been worked out, so the checks below count from a known
    // state.
    long computed = player_substitution_computations();
    // Making the two buffers equal and clearing the flag leaves no reason to draw a square. If one
    // needs drawing later, the cause must be the change of character.
    std::memcpy(onscreen_display_buffer, display_buffer, sizeof display_buffer);
    fully_refresh_display_buffer = false;
    for (int i = 0; i < 3; i++)
        begin_map_drawing();
    EXPECT_EQ(player_substitution_computations(), computed) << "the same character: nothing worked out again";
    EXPECT_FALSE(map_square_needs_drawing(5, 5));
    // One changed name is enough: the bits are computed once more and the whole map is marked,
    // since the squares' stored data did not change and a comparison would find nothing.
    std::strcpy(player.racename, "human");
    begin_map_drawing();
    EXPECT_EQ(player_substitution_computations(), computed + 1);
    EXPECT_TRUE(map_square_needs_drawing(5, 5)) << "every square shows the new race";
    dv_dbuf_entry dbe = square();
    EXPECT_NE(dbe_substitution(&dbe) & (1ull << 33), 0u);
}

TEST_F(MapDrawing, OnlyChangedSquaresNeedDrawing) {
    std::memcpy(onscreen_display_buffer, display_buffer, sizeof display_buffer);
    fully_refresh_display_buffer = false;
    EXPECT_FALSE(map_square_needs_drawing(0, 0));
    // A difference in one field is enough to redraw a square, even a flag on a square with no
    // monster. The first index is the row, and map_square_needs_drawing takes row and column in
    // the same order.
    display_buffer[3][4].monflags = MONFLAG_TAME;
    EXPECT_TRUE(map_square_needs_drawing(3, 4));
    EXPECT_FALSE(map_square_needs_drawing(4, 3));
    // The request outweighs the comparison: square (4, 3) is still equal in both buffers but now
    // has to be drawn.
    mark_mapwin_for_full_refresh();
    EXPECT_TRUE(map_square_needs_drawing(4, 3));
}

TEST_F(MapDrawing, Brandings) {
    const int vcdoor = index_of(d->bgelements, d->num_bgelements, "vcdoor");
    const int portal = index_of(d->traps, d->num_traps, "magic portal");
    // Two full copies of the settings that differ in four options. The cases hold references to
    // them, so both must outlive the table.
    interface_settings on = settings;
    on.floorcolor = on.hilite_obj_piles = on.hilite_pet = on.use_inverse = true;
    interface_settings off = on;
    off.floorcolor = off.hilite_obj_piles = off.hilite_pet = off.use_inverse = false;
    // low is the single branding that goes beneath, monster the one for the creature, and trapped
    // is separate because it can hold together with either.
    struct Case {
        const char *what;
        int bg;
        short obj, trap, branding, monflags;
        const interface_settings &s;
        int low, monster;
        bool trapped;
    };
    const int none = dvcurses_no_branding;
    // Where several brandings apply, one wins: pile over stepped, locked over unlocked, tame over
    // peaceful, peaceful over detected. A pile needs a valid object index and a lock needs a door.
    // The unlocked door and the trap rows use the off settings, showing that they depend on none
    // of the four options.
    const Case cases[] = {
        {"stepped on", room, 0, 0, BRANDING_STEPPED, 0, on, dvcurses_genbranding_stepped, none, false},
        {"stepped on, option off", room, 0, 0, BRANDING_STEPPED, 0, off, none, none, false},
        {"pile over stepped", corr, 1, 0, BRANDING_STEPPED | BRANDING_PILE, 0, on, dvcurses_genbranding_pile,
         none, false},
        {"pile without an object", room, 0, 0, BRANDING_PILE, 0, on, none, none, false},
        {"pile with a bad object", room, SHRT_MAX, 0, BRANDING_PILE, 0, on, none, none, false},
        {"locked door", vcdoor, 0, 0, BRANDING_LOCKED | BRANDING_UNLOCKED, 0, on, dvcurses_genbranding_locked,
         none, false},
        {"unlocked door", vcdoor, 0, 0, BRANDING_UNLOCKED, 0, off, dvcurses_genbranding_unlocked, none,
         false},
        {"locked floor", room, 0, 0, BRANDING_LOCKED, 0, on, none, none, false},
        {"tame over peaceful", room, 0, 0, 0, MONFLAG_TAME | MONFLAG_PEACEFUL, on, none,
         dvcurses_monbranding_tame, false},
        {"peaceful", room, 0, 0, 0, MONFLAG_PEACEFUL | MONFLAG_DETECTED, on, none,
         dvcurses_monbranding_peaceful, false},
        {"detected", room, 0, 0, 0, MONFLAG_DETECTED, on, none, dvcurses_monbranding_detected, false},
        {"tame, option off", room, 0, 0, 0, MONFLAG_TAME, off, none, none, false},
        {"a trap", room, 0, 1, 0, 0, off, none, none, true},
        {"a magic portal", room, 0, static_cast<short>(portal + 1), 0, 0, on, none, none, false},
        {"remembered as trapped", room, 0, 0, BRANDING_TRAPPED, 0, off, none, none, true},
        {"a bad trap", room, 0, static_cast<short>(d->num_traps + 1), 0, 0, on, none, none, false},
    };
    for (const Case &c : cases) {
        dv_dbuf_entry dbe{};
        dbe.bg = static_cast<short>(c.bg), dbe.obj = c.obj, dbe.trap = c.trap, dbe.branding = c.branding,
        dbe.monflags = c.monflags;
        EXPECT_EQ(low_priority_branding(dbe, *d, c.s), c.low) << c.what;
        high_priority_brandings high = high_priority_branding(dbe, *d, c.s);
        EXPECT_EQ(high.monster, c.monster) << c.what;
        EXPECT_EQ(high.trapped, c.trapped) << c.what;
    }
    // Pins the numbers to the tile set's order; 52 is also the tile that the trap case of the
    // layer test expects on top.
    EXPECT_EQ(branding_tileno(dvcurses_genbranding_trapped), 52);
    EXPECT_EQ(branding_tileno(dvcurses_monbranding_tame), 898);
    EXPECT_EQ(branding_tileno(dvcurses_monbranding_ridden), 901);
}

TEST_F(MapDrawing, ConcealedStairsAndTrapsAreUnderlinedUnderTheirObject) {
    const int dnstair = index_of(d->bgelements, d->num_bgelements, "dnstair");
    struct Case {
        const char *what;
        short obj, branding;
        bool option, underlined;
    } cases[] = {
        {"stairs under an object", 1, BRANDING_CONCEALED_TERRAIN, true, true},
        {"the option off", 1, BRANDING_CONCEALED_TERRAIN, false, false},
        {"no object drawn over them", 0, BRANDING_CONCEALED_TERRAIN, true, false},
        {"an object on plain stairs", 1, 0, true, false},
    };
    // Each case is checked twice, first as a decision and then in the drawn cell, so a correct
    // decision that drawing ignores would be caught.
    for (const Case &c : cases) {
        settings.bgbranding = c.option;
        dv_dbuf_entry dbe{};
        dbe.bg = static_cast<short>(dnstair), dbe.obj = c.obj, dbe.branding = c.branding;
        EXPECT_EQ(high_priority_branding(dbe, *d, settings).concealed_terrain, c.underlined) << c.what;
        // The resting start and the fixture's tiles, which keep the underline below them, mean
        // that an underline in the result must come from the concealed terrain.
        init_cchar(0);
        draw_square_layers(nullptr, &dbe, dbe_substitution(&dbe));
        EXPECT_EQ(CCHAR_UNDERLINE.get(curcchar) != 0, c.underlined) << c.what;
        init_cchar(0);
    }
}

TEST_F(MapDrawing, QueriesOffTheMapAnswerFalse) {
    // Every square is given the properties asked for below, so a query that wrapped or clamped a
    // bad coordinate onto the map would answer true and be noticed.
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++) {
            display_buffer[y][x] = square();
            display_buffer[y][x].branding = BRANDING_LOCKED;
            display_buffer[y][x].monflags = MONFLAG_TAME;
        }
    // Points are x then y, the reverse of the buffer's indices. They cover one step past each edge
    // as well as the extremes, where arithmetic on the coordinate could overflow.
    const int off[][2] = {{-1, 0}, {0, -1}, {COLNO, 0}, {0, ROWNO}, {INT_MAX, 0}, {0, INT_MIN}, {-10, -10}};
    for (const auto &p : off) {
        EXPECT_FALSE(branding_is_at(BRANDING_LOCKED, p[0], p[1])) << p[0] << "," << p[1];
        EXPECT_FALSE(monflag_is_at(MONFLAG_TAME, p[0], p[1])) << p[0] << "," << p[1];
        EXPECT_FALSE(apikey_is_at("room", p[0], p[1])) << p[0] << "," << p[1];
    }
    // One matching bit of the mask is enough: the square is locked but not trapped. The far corner
    // also shows that the last row and column belong to the map.
    EXPECT_TRUE(branding_is_at(BRANDING_LOCKED | BRANDING_TRAPPED, COLNO - 1, ROWNO - 1));
    EXPECT_FALSE(branding_is_at(BRANDING_TRAPPED, 0, 0));
    EXPECT_TRUE(monflag_is_at(MONFLAG_TAME, 0, 0));
    EXPECT_TRUE(apikey_is_at("room", 0, 0));
}

TEST_F(MapDrawing, ApiKeysOfTheLayers) {
    // A reference into the stored map, so each change below is seen by the next query without
    // copying the square back.
    dv_dbuf_entry &dbe = display_buffer[2][2];
    dbe = square();
    dbe.trap = 1, dbe.obj = 1, dbe.mon = 1;
    const char *const names[] = {"room", d->traps[0].symname, d->objects[0].symname, d->monsters[0].symname};
    for (const char *name : names)
        EXPECT_TRUE(apikey_is_at(name, 2, 2)) << name;
    EXPECT_FALSE(apikey_is_at("corr", 2, 2));
    // The first number after the monsters means warnings[0] once the warning flag is set.
    dbe.mon = static_cast<short>(d->num_monsters + 1), dbe.monflags = MONFLAG_WARNING;
    EXPECT_TRUE(apikey_is_at(d->warnings[0].symname, 2, 2));
    dbe.mon = SHRT_MAX;
    EXPECT_FALSE(apikey_is_at(d->warnings[0].symname, 2, 2)) << "a warning past the table";
    // All indices are now outside their tables, so no layer has a name left to compare.
    dbe.bg = SHRT_MAX, dbe.trap = SHRT_MIN, dbe.obj = -1, dbe.monflags = 0, dbe.mon = -5;
    EXPECT_FALSE(apikey_is_at("room", 2, 2));
}

TEST(MapMouseCodes, SquaresAndKinds) {
    struct Case {
        int key;
        map_mouse_kind kind;
        int x, y;
    };
    // Codes run row by row with 79 columns: offset 79 * 20 + 78 is column 78, row 20. Each kind of
    // click takes 79 * 21 = 1659 codes, which leads from 0x3eff to 0x457a and on to 0x4bf5, where
    // hovering starts. Codes on either side give -1, -1.
    const Case cases[] = {
        {0x3eff, MAP_MOUSE_CLICK, 0, 0},          {0x3eff + 79 * 20 + 78, MAP_MOUSE_CLICK, 78, 20},
        {0x457a, MAP_MOUSE_OTHER_CLICK, 0, 0},    {0x4bf4, MAP_MOUSE_OTHER_CLICK, 78, 20},
        {0x4bf5 + 79 + 2, MAP_MOUSE_HOVER, 2, 1}, {0x4bf5 + MAP_SQUARES, MAP_MOUSE_NONE, -1, -1},
        {0x3efe, MAP_MOUSE_NONE, -1, -1},         {'a', MAP_MOUSE_NONE, -1, -1},
    };
    for (const Case &c : cases) {
        map_mouse_event e = decode_map_mouse_code(c.key);
        EXPECT_EQ(e.kind, c.kind) << std::hex << c.key;
        EXPECT_EQ(e.x, c.x) << std::hex << c.key;
        EXPECT_EQ(e.y, c.y) << std::hex << c.key;
    }
}

// ---- keys, with a scripted key source and clock ----

struct scripted_key {
    int key;
    long long takes_ms; // how long the read waits before it answers
};
// The keys still to be delivered, front first. Together with timeouts and clock_ms it is shared
// state, which MapKeys::SetUp resets before each test.
std::deque<scripted_key> script;
// The wait asked for by each read, in order, which lets a test check how the deadline was handled.
std::vector<int> timeouts;
long long clock_ms;

// Stands in for the terminal: notes the timeout, then hands out the next key and moves the clock
// on without really waiting. An empty script answers 27, escape, so that a loop wanting more keys
// ends.
int scripted_read(keyreq_context, int timeout_ms) {
    timeouts.push_back(timeout_ms);
    if (script.empty())
        return 27;
    scripted_key next = script.front();
    script.pop_front();
    clock_ms += next.takes_ms;
    return next.key;
}

long long scripted_now() {
    return clock_ms;
}

// A small key table in place of the real one. range is written for 'L' alone, so the caller's
// value stands for single steps. '<' gives a direction that has no step on the map.
dv_direction test_key_to_dir(int key, int *range) {
    switch (key) {
    case 'h':
        return DIR_W;
    case 'l':
        return DIR_E;
    case 'k':
        return DIR_N;
    case 'L':
        *range = 8;
        return DIR_E;
    case '<':
        return DIR_UP;
    default:
        return DIR_NONE;
    }
}

class MapKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_source_ = map_keys;
        saved_key_to_dir_ = ui_hooks.key_to_dir;
        saved_settings_ = settings;
        saved_player_ = player;
        // The reader and the clock are replaced together; with a real clock the remaining times
        // could not be predicted.
        map_keys = {scripted_read, scripted_now};
        ui_hooks.key_to_dir = test_key_to_dir;
        script.clear();
        timeouts.clear();
        clock_ms = 1000;
        // A fixed place for the player, from which the picking tests work out their starting
        // squares and distances.
        player.x = 10, player.y = 5;
        std::memset(display_buffer, 0, sizeof display_buffer);
    }
    // Puts back the hooks and globals, so later tests do not read keys from this script.
    void TearDown() override {
        map_keys = saved_source_;
        ui_hooks.key_to_dir = saved_key_to_dir_;
        settings = saved_settings_;
        player = saved_player_;
    }

  private:
    map_key_source saved_source_{};
    decltype(screen_hooks::key_to_dir) saved_key_to_dir_ = nullptr;
    interface_settings saved_settings_{};
    dv_player_info saved_player_{};
};

TEST_F(MapKeys, MouseMovementKeepsTheDeadlineOfATimedWait) {
    settings.animation = ANIM_SLOW;
    get_map_key(false, true, krc_get_command); // any other context starts the count again
    timeouts.clear();
    // Neither hover event may start the wait afresh. The first read may take 363 ms; after 100 ms
    // 263 are left, and after another 200 ms 63.
    script = {{MAP_HOVER_FIRST + 3, 100}, {KEY_UNHOVER, 200}, {ERR, 63}};
    EXPECT_EQ(get_map_key(true, true, krc_interrupt_long_action), ERR);
    EXPECT_EQ(timeouts, (std::vector<int>{363, 263, 63})) << "4000 / 11, less the time gone";

    timeouts.clear();
    // The hover arrives after 400 ms, later than the 333 allowed. The remainder must stop at 0,
    // because a negative timeout means waiting without limit.
    script = {{MAP_HOVER_FIRST, 400}, {ERR, 0}};
    EXPECT_EQ(get_map_key(true, true, krc_interrupt_long_action), ERR);
    EXPECT_EQ(timeouts, (std::vector<int>{333, 0})) << "4000 / 12; past the deadline the read does not wait";

    settings.animation = ANIM_ALL;
    player.x = 11; // the player moved: the waits start long again
    // Lets the reader notice the move; its own timeout is discarded, and the one checked is that
    // of the following call, 550 / 11 = 50.
    get_map_key(true, true, krc_interrupt_long_action);
    timeouts.clear();
    script = {{ERR, 0}};
    get_map_key(true, true, krc_interrupt_long_action);
    EXPECT_EQ(timeouts, (std::vector<int>{550 / 11}));
}

TEST_F(MapKeys, HoverAndClicksAreReadAgainUnlessReported) {
    // With clicks not wanted, the hover, the unhover and the click are all swallowed and reading
    // goes on until 'x'.
    script = {{MAP_HOVER_FIRST + 7, 0}, {KEY_UNHOVER, 0}, {MAP_CLICK_FIRST + 5, 0}, {'x', 0}};
    EXPECT_EQ(get_map_key(false, false, krc_more), 'x');
    // With clicks wanted, the hover is still skipped but the click is returned as its raw code,
    // which decode_map_mouse_code can turn into a square.
    script = {{MAP_HOVER_FIRST + 7, 0}, {MAP_OTHER_CLICK_FIRST + 5, 0}};
    EXPECT_EQ(get_map_key(false, true, krc_get_command), MAP_OTHER_CLICK_FIRST + 5);
    for (int t : timeouts)
        EXPECT_EQ(t, -1) << "other contexts wait for a key";
}

TEST_F(MapKeys, AFailedBlockingReadTakesTheHangUpPath) {
    ASSERT_FALSE(ui_flags.ingame);
    // A counter outside the fixture's care, so it is noted here and put back at the end.
    int hangups = ui_flags.done_hup;
    // The second key shows that the error is not retried: had the reader gone on, it would have
    // returned 'x' instead of the escape key.
    script = {{ERR, 0}, {'x', 0}};
    EXPECT_EQ(get_map_key(false, true, krc_get_command), KEY_ESCAPE);
    EXPECT_EQ(ui_flags.done_hup, hangups + 1);
    ui_flags.done_hup = hangups;
}

// Runs one pick with a new script, dropping keys left from the one before. The default start of
// -1, -1 lies off the map, which makes picking begin at the player.
dv_getpos_result pick(std::deque<scripted_key> keys, int x = -1, int y = -1) {
    script = std::move(keys);
    return curses_getpos(x, y, false, "a place");
}

TEST_F(MapKeys, PickingWithKeysAndTheMouse) {
    // Keys without delay, as time plays no part in picking.
    auto keys = [](std::initializer_list<int> codes) {
        std::deque<scripted_key> out;
        for (int c : codes)
            out.push_back({c, 0});
        return out;
    };
    struct Case {
        const char *what;
        std::deque<scripted_key> keys;
        int xorig, yorig;
        dv_client_response how;
        int x, y;
    };
    // From (3, 4), two 'l' and a 'k' lead to (5, 3). 'L' is taken whole or not at all: 60 goes to
    // 68 and 76, but 75 + 8 is off the map and the cursor stays. One bad coordinate, as in -1, 99,
    // is enough to start at the player. Both kinds of cancel give -10, -10.
    const Case cases[] = {
        {"accept where it starts", keys({'.'}), 3, 4, DVCR_ACCEPTED, 3, 4},
        {"start at the player", keys({' '}), -1, 99, DVCR_ACCEPTED, 10, 5},
        {"move and accept", keys({'l', 'l', 'k', '\r'}), 3, 4, DVCR_ACCEPTED, 5, 3},
        {"eight at a time, not off the map", keys({'L', 'L', ','}), 60, 0, DVCR_CONTINUE, 76, 0},
        {"from column 75, eight right stays", keys({'L', ';'}), 75, 0, DVCR_MOREINFO_CONTINUE, 75, 0},
        {"not past the left edge", keys({'h', ':'}), 0, 0, DVCR_MOREINFO, 0, 0},
        {"escape", keys({'l', 27}), 3, 4, DVCR_CLIENT_CANCEL, -10, -10},
        {"escape key", keys({KEY_ESCAPE}), 3, 4, DVCR_CLIENT_CANCEL, -10, -10},
        {"server cancel", keys({KEY_SIGNAL}), 3, 4, DVCR_SERVER_CANCEL, -10, -10},
        {"left click", keys({MAP_CLICK_FIRST + 79 * 7 + 30}), 3, 4, DVCR_ACCEPTED, 30, 7},
        {"button 1 moves only", keys({MAP_OTHER_CLICK_FIRST, '\n'}), 3, 4, DVCR_ACCEPTED, 0, 0},
        {"hovering moves nothing", keys({MAP_HOVER_FIRST + 80, '.'}), 3, 4, DVCR_ACCEPTED, 3, 4},
        {"no monsters: m stays", keys({'m', 'M', '.'}), 3, 4, DVCR_ACCEPTED, 3, 4},
    };
    for (const Case &c : cases) {
        dv_getpos_result r = pick(c.keys, c.xorig, c.yorig);
        EXPECT_EQ(r.howclosed, c.how) << c.what;
        EXPECT_EQ(r.x, c.x) << c.what;
        EXPECT_EQ(r.y, c.y) << c.what;
        // However picking ends, no hover position may remain set.
        EXPECT_EQ(ui_flags.maphoverx, -1) << c.what;
    }
}

TEST_F(MapKeys, PickingStartsOnTheMapWhereverThePlayerIs) {
    // Both player coordinates are off the map, and each is brought to the nearest edge by itself:
    // 500 to the last column, -7 to row 0.
    player.x = 500, player.y = -7;
    coord c = getpos_start(-1, -1);
    EXPECT_EQ(c.x, COLNO - 1);
    EXPECT_EQ(c.y, 0);
    // COLNO and ROWNO are the first values past the edges, so they too count as no starting place.
    c = getpos_start(COLNO, ROWNO);
    EXPECT_EQ(c.x, COLNO - 1);
    EXPECT_EQ(c.y, 0);
}

TEST_F(MapKeys, MonstersNearestFirstAndRound) {
    display_buffer[5][14].mon = 3; // 4 away
    display_buffer[5][11].mon = 2; // 1 away
    display_buffer[5][10].mon = 1; // the player's own square is left out
    auto r = pick({{'m', 0}, {'.', 0}}, 0, 0);
    EXPECT_EQ(r.x, 11);
    // The list goes round: 'm' visits 11, then 14, then 11 again. 'M' steps the other way, so from
    // the first entry it wraps to the last.
    r = pick({{'m', 0}, {'m', 0}, {'.', 0}}, 0, 0);
    EXPECT_EQ(r.x, 14);
    r = pick({{'m', 0}, {'m', 0}, {'m', 0}, {'.', 0}}, 0, 0);
    EXPECT_EQ(r.x, 11);
    r = pick({{'m', 0}, {'M', 0}, {'.', 0}}, 0, 0);
    EXPECT_EQ(r.x, 14) << "M after the first m: the farthest";
    r = pick({{'M', 0}, {'.', 0}}, 0, 0);
    EXPECT_EQ(r.x, 11) << "the first M also goes to the nearest";
}

TEST(MapCoords, DistanceOrder) {
    // This test has no fixture to restore the player, so it keeps its own copy.
    dv_player_info saved = player;
    player.x = 10, player.y = 10;
    // near and same are both one step off on each axis, in opposite directions, and must compare
    // equal; far is three columns away. The order is measured from the player, so the position has
    // to be set first.
    coord near{11, 11}, far{13, 10}, same{9, 9};
    EXPECT_LT(compare_coord_dist(&near, &far), 0);
    EXPECT_GT(compare_coord_dist(&far, &near), 0);
    EXPECT_EQ(compare_coord_dist(&near, &same), 0);
    player = saved;
}

// The key fixture plus the engine's drawing information, which the search needs to know the
// character of each background.
class MapFeatures : public MapKeys {
  protected:
    void SetUp() override {
        MapKeys::SetUp();
        init_displaychars();
        ASSERT_NE(default_drawing, nullptr);
        upstair = index_of(default_drawing->bgelements, default_drawing->num_bgelements, "upstair");
        // The tests press '<' to look for this element, so they make sense only while the engine
        // draws it with that character.
        ASSERT_EQ(default_drawing->bgelements[upstair].ch, '<');
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the drawing information goes first, then the base class
        // restores the globals.
        free_displaychars();
        MapKeys::TearDown();
    }
    int upstair = 0;
};

TEST_F(MapFeatures, FeatureSearchInReadingOrderWrappingAround) {
    // Indexed row first, so these staircases stand at x 40, y 2 and x 3, y 15. The first comes
    // earlier in reading order although its column is larger.
    display_buffer[2][40].bg = static_cast<short>(upstair);
    display_buffer[15][3].bg = static_cast<short>(upstair);
    // '<' means "up" to the key table, a direction without a step: it searches.
    auto r = pick({{'<', 0}, {'.', 0}}, 0, 0);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.y, 2);
    // The second press goes on from (40, 2), where the first one left the cursor.
    r = pick({{'<', 0}, {'<', 0}, {'.', 0}}, 0, 0);
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 15);
    r = pick({{'<', 0}, {'<', 0}, {'<', 0}, {'.', 0}}, 0, 0);
    EXPECT_EQ(r.x, 40) << "wrapped around to the top";
    // Starting on a staircase, the search moves on to the other one instead of stopping where it
    // stands.
    r = pick({{'<', 0}, {'.', 0}}, 40, 2);
    EXPECT_EQ(r.y, 15) << "the search starts after the cursor";
    // Leaves one staircase, so the search has to go all the way round before it comes back to the
    // starting square.
    display_buffer[15][3].bg = 0;
    r = pick({{'<', 0}, {'.', 0}}, 40, 2);
    EXPECT_EQ(r.y, 2) << "the cursor's own square comes last";
}

} // namespace
