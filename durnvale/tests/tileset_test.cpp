// Reading compiled tile sets: damaged files are refused before anything is used, sets are found
// in the user's folder first, and listed once each.
#include "dvcurses/main.h"
#include "dvcurses/outchars.h"
#include "dvcurses/settings.h"
#include "dvcurses/tileset.h"
#include "dvcurses/windows.h"
#include "testsupport/process.h"
#include "tilesequence.h"
#include "userfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

// Builds a compiled set in memory: a 96-byte header and then one 16-byte record per cell. The
// format mark fills bytes 0 to 9 and two zeros follow it; the name has bytes 12 to 91, and width
// and height take two bytes each, low byte first, from 92 and 94.
bytes table(const std::string &name, int width, int height, const std::vector<uint32_t> &cells) {
    bytes b(96, 0);
    std::memcpy(b.data(), "DV4TILESET", 10);
    // A longer name is cut at 80 bytes so that it cannot run into the size fields; a shorter one
    // is followed by the zeros already there.
    std::memcpy(b.data() + 12, name.data(), std::min<size_t>(name.size(), 80));
    b[92] = static_cast<unsigned char>(width), b[93] = static_cast<unsigned char>(width >> 8);
    b[94] = static_cast<unsigned char>(height), b[95] = static_cast<unsigned char>(height >> 8);
    int tile = 0;
    for (uint32_t cell : cells) {
        unsigned char rec[16] = {};
        // Only the low byte of the tile number is written, so the numbers are distinct for up to
        // 256 cells.
        rec[0] = static_cast<unsigned char>(tile++);
        for (int i = 0; i < 4; i++)
            rec[12 + i] = static_cast<unsigned char>(cell >> (8 * i));
        b.insert(b.end(), rec, rec + 16);
    }
    return b;
}

// The length is passed separately from the data so that a test can make the two disagree. It is
// written high byte first, as PNG requires: 13 becomes 0, 0, 0, 13.
void put_chunk(bytes &png, const char *type, const bytes &data, uint32_t length_field) {
    for (int i = 3; i >= 0; i--)
        png.push_back(static_cast<unsigned char>(length_field >> (8 * i)));
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    png.insert(png.end(), 4, 0); // the CRC is not read
}

// Assembles just enough of a PNG for the parser: signature, optional header chunk, optional table
// chunk, end chunk. A null table gives a plain image. The header chunk takes 4 + 4 + 13 + 4 = 25
// bytes, so with it the table chunk starts at offset 8 + 25 = 33, which the damage tests count on.
bytes png_with(const bytes *tb, bool with_header = true) {
    bytes png = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    if (with_header)
        put_chunk(png, "IHDR", bytes(13, 1), 13);
    if (tb)
        put_chunk(png, "dvTb", *tb, static_cast<uint32_t>(tb->size()));
    put_chunk(png, "IEND", {}, 0);
    return png;
}

// Returns the verdict alone, for tests that do not look at the contents.
tileset_error parse(const bytes &b) {
    tileset_contents out;
    return parse_tileset(b.data(), b.size(), out);
}

TEST(TilesetParse, DamagedFilesAreNamed) {
    bytes good = table("Good", 0, 0, {'a', 'b'});
    bytes partial = good;
    // Two records make 96 + 32 = 128 bytes; cutting five leaves the second record with 11 of its
    // 16.
    partial.resize(partial.size() - 5);
    bytes wrong = good;
    // Byte 10 is one of the zeros after the format mark, so this shows that they are compared as
    // well.
    wrong[10] = 1;
    // One byte short of a full header, with the mark intact. That is why it is reported as too
    // short, while the eleven-byte case, which ends inside the mark and its zeros, is reported as
    // corrupted.
    bytes short_table(good.begin(), good.begin() + 95);
    bytes png_table = table("Pretty", 32, 32, {0, 1});
    bytes png_too_long = png_with(&png_table);
    // Offset 33 + 3 is the low byte of the table chunk's length. It turns 128 into 255, but only
    // 144 bytes follow the chunk's type: 128 of table, 4 of CRC and 12 of end chunk.
    png_too_long[8 + 25 + 3] = 0xff; // the table chunk claims more bytes than follow
    bytes no_header = png_with(&png_table, false);
    bytes truncated_png = png_with(&png_table);
    // The header chunk ends at byte 33, so 30 bytes cut it off inside its CRC.
    truncated_png.resize(30);
    bytes cut_after_header = png_with(&png_table);
    // Leaves the whole header chunk and only the length field of the next one. The file still
    // counts as an image, just one without a table.
    cut_after_header.resize(8 + 25 + 4);
    struct Case {
        const char *what;
        bytes data;
        tileset_error expected;
    };
    const Case cases[] = {
        {"good table", good, TILESET_OK},
        {"no records", table("Empty", 0, 0, {}), TILESET_OK},
        {"part of a record", partial, TILESET_CORRUPTED},
        {"seven bytes", bytes(7, 'D'), TILESET_CORRUPTED},
        {"eleven bytes", bytes(good.begin(), good.begin() + 11), TILESET_CORRUPTED},
        {"bad magic", wrong, TILESET_WRONG_FORMAT},
        {"too short", short_table, TILESET_TOO_SHORT},
        {"image with table", png_with(&png_table), TILESET_OK},
        {"just an image", png_with(nullptr), TILESET_JUST_AN_IMAGE},
        {"chunk longer than the file", png_too_long, TILESET_CORRUPTED},
        {"no image header", no_header, TILESET_CORRUPTED},
        {"cut in the image header", truncated_png, TILESET_CORRUPTED},
        {"cut after the image header", cut_after_header, TILESET_JUST_AN_IMAGE},
        {"only the signature", bytes(png_too_long.begin(), png_too_long.begin() + 8), TILESET_CORRUPTED},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse(c.data), c.expected) << c.what;
}

TEST(TilesetParse, ReadsNameSizeAndRecords) {
    bytes tb = table(std::string(80, 'N'), 32, 16, {1, 2, 3});
    tileset_contents out;
    bytes png = png_with(&tb);
    ASSERT_EQ(parse_tileset(png.data(), png.size(), out), TILESET_OK);
    EXPECT_EQ(out.name, std::string(80, 'N')) << "a name of 80 bytes has no terminator";
    EXPECT_EQ(out.width, 32);
    EXPECT_EQ(out.height, 16);
    // Three records of 16 bytes; the 96-byte header is not counted.
    EXPECT_EQ(out.records_len, 48u);
}

TEST(TilesetParse, AsciiCellsChooseAsciiFrames) {
    struct Case {
        std::vector<uint32_t> cells;
        bool ascii;
    };
    // Characters from 0x20 to 0x7e count as ASCII, while 0x7f and 0x2500 do not. The cells 0xD800
    // and 0 do not speak against a set, and a set without cells passes too.
    const Case cases[] = {
        {{'#', '.', 0x20, 0x7e}, true},
        {{'#', 0xD800, 0}, true},
        {{'#', 0x2500}, false},
        {{'#', 0x7f}, false},
        {{0x0600000 | '#'}, true}, // colour bits above the code point
        {{}, true},
    };
    for (const Case &c : cases) {
        bytes tb = table("t", 0, 0, c.cells);
        // The function takes bare records, so the header is skipped. For the empty case the length
        // is 0.
        EXPECT_EQ(tileset_cells_are_ascii(tb.data() + 96, tb.size() - 96), c.ascii);
    }
}

// A base name becomes part of a file path, so it may not lead to another folder. "sub/set" shows
// that a slash is refused even without a leading dot.
TEST(TilesetParse, BaseNames) {
    EXPECT_TRUE(valid_tileset_basename("textunicode"));
    EXPECT_FALSE(valid_tileset_basename(""));
    EXPECT_FALSE(valid_tileset_basename(nullptr));
    EXPECT_FALSE(valid_tileset_basename(".hidden"));
    EXPECT_FALSE(valid_tileset_basename("../textunicode"));
    EXPECT_FALSE(valid_tileset_basename("sub/set"));
}

class TilesetFiles : public testing::Test {
  protected:
    void SetUp() override {
        ui_flags = interface_flags{};
        // The prefix needs its final slash, because file names are appended to it directly.
        tileprefix = data.path().string() + "/";
        std::string folder;
        ASSERT_TRUE(get_gamedir(TILESET_DIR, folder));
        user_sets = folder;
    }
    // The loaded table is global too. Loading a set that does not exist drops it, and the prefix
    // is cleared first so that the data folder of this test is not searched for that name.
    void TearDown() override {
        tileprefix.clear();
        load_tile_file("none", nullptr);
    }
    void write(const std::string &folder, const std::string &name, const bytes &b) {
        // Built from a range and not from a C string, since the tables are full of zero bytes.
        testsupport::write_file(folder + name, std::string(b.begin(), b.end()));
    }
    testsupport::TempDir data;
    ScratchUserFolder user;
    std::string user_sets;
};

TEST_F(TilesetFiles, TheUserFolderWinsAndEachSetIsListedOnce) {
    write(tileprefix, "plain.dv4ct", table("Data plain", 0, 0, {'a'}));
    write(user_sets, "plain.dv4ct", table("User plain", 0, 0, {'a', 'b'}));
    write(tileprefix, "Fancy.DV4CT", table("Pretty", 32, 32, {0}));
    write(tileprefix, "backup.dv4ct.old", table("Old", 0, 0, {}));
    write(tileprefix, "notes.txt", {'x'});
    write(tileprefix, ".hidden.dv4ct", table("Hidden", 0, 0, {}));
    write(tileprefix, "odd.dv4ct", table("Odd\x1b[2J", 0, 0, {}));
    testing::internal::CaptureStderr();
    load_tile_file("plain", nullptr);
    // Two records of 16 bytes; the copy in the data folder has one record and would give 16.
    EXPECT_EQ(tiletable_len, 32) << "the user's copy has two records";
    EXPECT_TRUE(tiletable_is_cchar);
    load_tile_file("fancy", nullptr); // listed in lower case, opened by its name on disk
    EXPECT_EQ(tiletable_len, 16);
    EXPECT_FALSE(tiletable_is_cchar);
    auto list = get_tileset_descriptions();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Seven files are written but three sets remain: the two copies of "plain" count once, and the
    // old backup, the text file and the hidden file are left out. The list comes sorted by base
    // name.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].basename, "fancy");
    EXPECT_EQ(list[0].desc, "Pretty (graphical, 32 x 32)");
    EXPECT_EQ(list[1].basename, "odd");
    // The escape byte in the name is replaced by a question mark, so that showing the list cannot
    // send a control sequence to the terminal.
    EXPECT_EQ(list[1].desc, "Odd?[2J (text-based)");
    EXPECT_EQ(list[2].basename, "plain");
    EXPECT_EQ(list[2].desc, "User plain (text-based)");
}

TEST_F(TilesetFiles, ADamagedFileLeavesAnEmptyTableAndWarnsOnce) {
    write(tileprefix, "good.dv4ct", table("Good", 16, 16, {0, 1}));
    bytes bad = table("Bad", 16, 16, {0, 1});
    bad.pop_back();
    write(tileprefix, "bad.dv4ct", bad);
    // A good graphical set is loaded first, so that the failed load has a table and a graphical
    // state to clear.
    load_tile_file("good", nullptr);
    ASSERT_NE(tiletable, nullptr);
    testing::internal::CaptureStderr();
    load_tile_file("bad", nullptr);
    load_tile_file("bad", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: tileset file is corrupted.\n");
    EXPECT_EQ(tiletable, nullptr);
    EXPECT_EQ(tiletable_len, 0);
    EXPECT_TRUE(tiletable_is_cchar) << "no graphical state stays behind";
}

TEST_F(TilesetFiles, MissingFilesAndUnsafeNames) {
    testing::internal::CaptureStderr();
    load_tile_file("absent", nullptr);
    load_tile_file("../etc", nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // The message names both places, the user's folder first. It is searched for, not compared
    // whole, because the system's error text and the complaint about the second name are in the
    // same output.
    EXPECT_NE(err.find("Warning: could not open tileset file '" + user_sets + "absent.dv4ct' or '" +
                       tileprefix + "absent.dv4ct'\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
    EXPECT_NE(err.find("../etc"), std::string::npos) << err;
    EXPECT_EQ(tiletable, nullptr);
}

TEST_F(TilesetFiles, AnEmptyTableLoadsAndTextSetsChooseFrames) {
    write(tileprefix, "empty.dv4ct", table("Empty", 0, 0, {}));
    write(tileprefix, "lines.dv4ct", table("Lines", 0, 0, {'#', 0x2502}));
    char *saved = settings.tileset;
    std::string name = "empty";
    settings.tileset = name.data();
    setup_tiles();
    // A valid set without records leaves a table that is not null but has length 0, unlike a
    // failed load, which leaves null.
    EXPECT_NE(tiletable, nullptr);
    EXPECT_EQ(tiletable_len, 0);
    EXPECT_TRUE(ui_flags.asciiborders);
    name = "lines";
    // The pointer is taken again because assigning to the string may move its text.
    settings.tileset = name.data();
    setup_tiles();
    EXPECT_FALSE(ui_flags.asciiborders);
    // The setting points into a local string, so the old pointer must be back before that string
    // goes away.
    settings.tileset = saved;
}

TEST_F(TilesetFiles, WithoutAUsableSetTheMapHasTheCataloguesCells) {
    write(tileprefix, "pretty.dv4ct", table("Pretty", 16, 16, {0}));
    char *saved = settings.tileset;
    for (std::string name : {"nosuch", "pretty"}) {
        settings.tileset = name.data();
        testing::internal::CaptureStderr();
        setup_tiles();
        // Ends the capture and discards the text: the missing set may cause warnings, and they are
        // not what is tested here.
        testing::internal::GetCapturedStderr();
        if (name == "pretty") {
            // no screen: nothing has refused the images yet, so the set is in use
            EXPECT_FALSE(tiletable_is_cchar);
            continue;
        }
        ASSERT_NE(tiletable, nullptr);
        EXPECT_TRUE(tiletable_is_cchar);
        size_t count = static_cast<size_t>(tiletable_len) / 16;
        EXPECT_GT(count, 900u);
        for (int tileno : {0, TILENO_MON_FIRST, TILENO_OBJ_FIRST + 1}) {
            // The lookup gives the position of the tile's record, or a negative number if there is
            // none, so it is checked before the value is read.
            long at = find_tile_entry(tiletable, count, tileno, 0);
            ASSERT_GE(at, 0) << tileno;
            EXPECT_EQ(tile_entry_value(tiletable, at), cchar_from_tileno(tileno)) << tileno;
        }
        // every tile is in the table, so none is drawn as its neighbour: a mark over a tame dog
        // leaves its 'd', the unseen monster is an 'I'
        uint32_t dog = cchar_from_tileno(tileno_from_api_name("little dog", nullptr, TILENO_MON_FIRST));
        struct Case {
            int tileno;
            uint32_t shown; // the character over the dog
        } marks[] = {{TILENO_MONBRAND_FIRST, 'd'},
                     {TILENO_MONBRAND_FIRST + 3, 'd'},
                     {48, 'd'},
                     {52, 'd'},
                     {TILENO_INVIS, 'I'}};
        for (const Case &c : marks) {
            long at = find_tile_entry(tiletable, count, c.tileno, 0);
            ASSERT_GE(at, 0) << c.tileno;
            // Only the character is taken from the merged cell, so colours and other attributes
            // cannot affect the comparison.
            EXPECT_EQ(CCHAR_CHAR.get(merge_cchar(dog, tile_entry_value(tiletable, at), false)), c.shown)
                << c.tileno;
        }
        EXPECT_FALSE(ui_flags.asciiborders) << "no set chose the frames";
    }
    settings.tileset = saved;
}

TEST(ShippedTilesets, LoadAndListFromTheDataFolder) {
    ui_flags = interface_flags{};
    command_line.connection_only = 1; // the data folder alone
    tileprefix =
        testsupport::build_program("velmoor").parent_path().parent_path().string() + "/share/velmoor/";
    auto list = get_tileset_descriptions();
    std::vector<std::string> names;
    for (const auto &d : list)
        names.push_back(d.basename);
    EXPECT_NE(std::find(names.begin(), names.end(), "textunicode"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "textascii"), names.end());
    load_tile_file("textascii", nullptr);
    // An empty table also counts as ASCII, so without this check a set that failed to load would
    // pass the next line.
    EXPECT_GT(tiletable_len, 0);
    EXPECT_TRUE(tileset_cells_are_ascii(tiletable, static_cast<size_t>(tiletable_len)));
    load_tile_file("textunicode", nullptr);
    EXPECT_FALSE(tileset_cells_are_ascii(tiletable, static_cast<size_t>(tiletable_len)));
    // There is no fixture here to clean up, so the globals are put back by hand for the tests that
    // follow.
    tileprefix.clear();
    ui_flags = interface_flags{};
}

} // namespace
