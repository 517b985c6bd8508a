// End-to-end tests of the tileforge program: command line, formats, merges, locks and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "png_fixture.h"
#include "testsupport/process.h"
#include "tilesequence.h"

namespace {

using testsupport::read_file;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_file;

// GoogleTest builds a new fixture object for each TEST_F, so every test starts with its own
// directory and sees no files of another. A test puts its inputs there, runs the real program
// through forge, and then checks three things: exit status, the two output streams, and the files
// left behind.
class Tileforge : public ::testing::Test {
  protected:
    // Takes the list by value, because the program path is inserted in front as argument zero and
    // the caller's list must stay as it was. The child runs with dir as its working directory,
    // which is why tests can pass bare names such as "a.txt" and get the same short names back in
    // messages.
    RunResult forge(std::vector<std::string> args) {
        args.insert(args.begin(), testsupport::build_program("tileforge").string());
        return testsupport::run(args, {}, dir.path());
    }
    // Gives the whole contents as one string, zero bytes included, so that compiled tables can be
    // compared with the same EXPECT_EQ as text.
    std::string file(const std::string &name) { return read_file(dir / name); }
    // Replaces a file of the same name. The loops over cases depend on that, since they write a
    // new "c.bin" or "bad.txt" on each turn.
    void put(const std::string &name, const std::string &contents) { write_file(dir / name, contents); }

    // Declared after the methods that use it, which is fine inside a class. The fuzz test has a
    // local variable of the same name and must write this->dir to reach this one.
    TempDir dir;
};

// Builds the little-endian form by hand, so the expected bytes do not depend on the byte order of
// the machine: 0xA200002B becomes 2B 00 00 A2.
std::string le32(uint32_t v) {
    std::string s;
    // The shift binds tighter than the mask, so each turn takes (v >> 8i) & 0xFF, the lowest byte
    // first.
    for (int i = 0; i < 4; i++)
        s += char(v >> (8 * i) & 0xFF);
    return s;
}

// Builds the expected bytes of a compiled table independently of the program. The header is 12
// bytes of magic, 80 of name and two 16-bit sizes, 96 in all; each record adds 16. Records are
// written in the order given, so a caller comparing with program output must list them by tile
// number and then mask.
std::string table(const std::string &name, int width, int height,
                  const std::vector<std::tuple<int, uint64_t, uint32_t>> &records) {
    // The length has to be given: the literal holds two zero bytes, and the constructor without a
    // length would stop at the first and leave only the 10 letters.
    std::string s("DV4TILESET\0\0", 12);
    std::string padded = name;
    // Pads with zeros up to 80. A name of exactly 80 characters fills the field and has no zero
    // after it, a case the layout test uses.
    padded.resize(80, '\0');
    s += padded;
    // Sizes are stored low byte first in two bytes, so 65535 is the largest that fits. The test of
    // oversized tiles checks that the program refuses 65536.
    s += char(width & 0xFF);
    s += char(width >> 8);
    s += char(height & 0xFF);
    s += char(height >> 8);
    // The 64-bit mask goes out as its low half and then its high half, which equals one
    // little-endian 64-bit number. A mask of 8192 gives 00 20 00 00 followed by four zero bytes.
    for (auto [tileno, mask, value] : records)
        s += le32(uint32_t(tileno)) + le32(uint32_t(mask)) + le32(uint32_t(mask >> 32)) + le32(value);
    return s;
}

// Only the first line of the usage text is fixed here. The cases append it to their own message
// and compare it as a prefix, so option descriptions can change without touching the table.
const char *const usage_first_line = "Usage: tileforge options file [file [...]]\n";

// Each row is one command line with its status and the start of its error stream. The rows also
// pin the order of checks: with no arguments the missing format is reported before the missing
// output, and both before the usage.
TEST_F(Tileforge, CommandLineErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err_start;
    };
    // One character more than the 80 that a tileset name may have; OptionsThatSucceed covers the
    // 80 that pass.
    const std::string long_name(81, 'n');
    // Numbers must be used up completely, so "12x" is refused, and a size with one zero side is as
    // invalid as the huge one. An option at the end of the line without its value is reported as
    // unknown, as the rows for "-o" and "-z 3" show.
    const std::vector<Case> cases = {
        {{},
         1,
         std::string("Error: No format given (-t)\nError: No output file given (-o)\n") + usage_first_line},
        {{"-t", "text"}, 1, std::string("Error: No output file given (-o)\n") + usage_first_line},
        {{"-t", "text", "-t", "bogus"}, 1, "Error: unknown format 'bogus'\n"},
        {{"-z", "0", "5"}, 1, "Error: Invalid tileset size\n"},
        {{"-z", "2147483647", "1"}, 1, "Error: Invalid tileset size\n"},
        {{"-z", "12x", "1"}, 1, "Error: Invalid tileset size\n"},
        {{"-n", long_name}, 1, "Error: tileset name too long"},
        {{"-b", "0", "256", "0"}, 1, "Error: Invalid background color\n"},
        {{"-q"}, 1, std::string("Error: Unknown option '-q'\n") + usage_first_line},
        {{"-t", "text", "-o"}, 1, std::string("Error: Unknown option '-o'\n") + usage_first_line},
        {{"-z", "3"}, 1, "Error: Unknown option '-z'\n"},
        {{"--help"}, 0, usage_first_line},
        {{"-t", "text", "-o", "out.txt", "missing.txt"}, 1, "missing.txt: No such file or directory\n"},
    };
    for (const Case &c : cases) {
        RunResult r = forge(c.args);
        // The arguments are joined only for the failure message, which would otherwise not tell
        // which row went wrong.
        std::string joined;
        for (const auto &a : c.args)
            joined += a + " ";
        EXPECT_EQ(r.status, c.status) << joined;
        // Cuts the stream to the length of the expected text. If the stream is shorter, substr
        // simply returns less and the comparison fails; it cannot throw from position 0.
        EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start) << joined;
    }
    // Help goes to the error stream although the status is 0, so the option list is looked for in
    // err and not in out.
    EXPECT_NE(forge({"--help"}).err.find("-W                Warn if base tiles are missing\n"),
              std::string::npos);
}

// Covers accepted edge cases of the command line. The name "nothing" belongs to no file, so the
// run would fail if arguments after "--" were still opened.
TEST_F(Tileforge, OptionsThatSucceed) {
    put("a.txt", "fountain: blue '{'\n");
    // An 80-character name is accepted, "palette" is a format although usage does not list it,
    // and nothing after "--" is read.
    RunResult r =
        forge({"-n", std::string(80, 'x'), "-t", "palette", "-o", "p.txt", "--", "a.txt", "nothing"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Nothing was read, hence no "Reading" line and an empty palette file: the palette format
    // writes nothing when there are no colours.
    EXPECT_EQ(r.out.find("Reading"), std::string::npos);
    EXPECT_EQ(file("p.txt"), "");
    // A size of 0 x 0 is valid and declares a text-based set, unlike "0 5" in the error table.
    r = forge({"-z", "0", "0", "-t", "hex", "-o", "h.txt", "a.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Reading 'a.txt'...\nInfo: wrote 'h.txt', 1 tile references\n");
}

// Checks how words turn into 32-bit cells. The character sits in the low 21 bits, then 5 bits of
// foreground, 4 of background and 2 of underline. For red 'b', 0xA0200062 splits into character
// 0x62, foreground 1, background 8 and underline 2; the last two are what a description without
// background or underline gets.
TEST_F(Tileforge, TextBasedValuesInHex) {
    // Repeated mentions of "bag" take the numbered names in turn, so the first four lines become
    // bags 0 to bags 3. The fifth finds no name left and is dropped with a note. "walls *" covers
    // walls 0 to walls 10, of which both ends are checked.
    put("b.txt",
        "bag: red 'b'\nbag: yellow 'c'\nbag: samefg 'd'\nbag: disturb 'e'\nbag: 'f'\nwalls *: '+'\n");
    RunResult r = forge({"-t", "hex", "-o", "out.txt", "b.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Note: deleting unknown reference 'bag'\n"), std::string::npos);
    std::string hex = file("out.txt");
    EXPECT_NE(hex.find("# width 0\n# height 0\nwalls 0: 0xA200002B\n"), std::string::npos) << hex;
    EXPECT_NE(hex.find("walls 10: 0xA200002B\n"), std::string::npos);
    EXPECT_NE(hex.find("bags 0: 0xA0200062\nbags 1: 0xA1600063\nbags 2: 0xA2000064\nbags 3: 0xA2200065\n"),
              std::string::npos)
        << hex;

    // "basefg basechar" copies colour and character from the plain fountain, so both lines end as
    // 0xA180007B. The walls line sets every field: underline 1, background 4, foreground 15 and
    // '#' give 0x51E00023. The grave line has a tab as separator and a two-byte UTF-8 character,
    // stored as its code point E9.
    put("a.txt", "# name demo\n"
                 "fountain: bright_blue '{'\n"
                 "sub lit fountain: basefg basechar\n"
                 "walls ?: white bgblue underlined '#'\n"
                 "sink: ' '\n"
                 "tree: invisible\n"
                 "grave: green\t'\xC3\xA9'\n");
    r = forge({"-t", "hex", "-o", "out.txt", "a.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    hex = file("out.txt");
    EXPECT_NE(hex.find("fountain: 0xA180007B\nsub lit fountain: 0xA180007B\n"), std::string::npos) << hex;
    EXPECT_NE(hex.find("walls 9: 0x51E00023\n"), std::string::npos);
    EXPECT_EQ(hex.find("walls 10"), std::string::npos) << "'?' matches one character only";
    EXPECT_NE(hex.find("tree: 0xA2000000\n"), std::string::npos);
    EXPECT_NE(hex.find("sink: 0xA2000020\n"), std::string::npos);
    EXPECT_NE(hex.find("grave: 0xA04000E9\n"), std::string::npos);
}

// The first run brings the hand-written file into the program's own form; only from then on can
// files be compared byte for byte. Text goes to a compiled table and back, and the second text
// must equal the first.
TEST_F(Tileforge, TextBasedRoundTripThroughCompiledTable) {
    put("a.txt", "# name round\n"
                 "fountain: bright_blue '{'\n"
                 "sub lit sub mine fountain: red bgbrown regular '\xE2\x94\x80'\n"
                 "sub unlit fountain: underlined '''\n"
                 "sink: ' '\n"
                 "tree: invisible\n");
    ASSERT_EQ(forge({"-t", "text", "-o", "t1.txt", "a.txt"}).status, 0);
    RunResult r = forge({"-t", "dv4ct", "-o", "t.dv4ct", "t1.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Reading 't1.txt'...\nInfo: wrote 't.dv4ct', 5 tile references\n");
    ASSERT_EQ(forge({"-t", "text", "-o", "t2.txt", "t.dv4ct"}).status, 0);
    // Equality alone would also hold if both runs lost the same data, so the expected text is
    // spelt out next. Its order is by tile number (tree 27, sink 42, fountain 43), and "sub lit
    // sub mine" comes back as "sub mine sub lit".
    EXPECT_EQ(file("t1.txt"), file("t2.txt"));
    EXPECT_EQ(file("t1.txt"), "# name round\n# width 0\n# height 0\n"
                              "tree: invisible\n"
                              "sink: ' '\n"
                              "fountain: bright_blue '{'\n"
                              "sub mine sub lit fountain: red bgbrown regular '\xE2\x94\x80'\n"
                              "sub unlit fountain: underlined '''\n");
    // The compiled table holds the text cells as read, sorted by tile number then mask.
    std::string bin = file("t.dv4ct");
    // 96 header bytes and five records of 16 make 176. This must stop the test on failure, because
    // substr at position 92 throws if the file is shorter than that.
    ASSERT_EQ(bin.size(), 96u + 5 * 16);
    // 12 bytes of magic and the 5 letters of "round". Bytes 92 to 95 hold width and height, both
    // zero in a text-based set.
    EXPECT_EQ(bin.substr(0, 17), std::string("DV4TILESET\0\0round", 17));
    EXPECT_EQ(bin.substr(92, 4), std::string("\0\0\0\0", 4));
}

// Text cells as a compiled table stores them, spelt out in words (or refused) by the writer.
TEST_F(Tileforge, TextCellsSpeltOutFromTable) {
    // A row either gives the words the cell is written as or the error that refuses it; the loop
    // picks its branch by whether there are words.
    struct Case {
        uint32_t value;
        std::string words; // empty: the writing fails with `err`
        std::string err;
    };
    // The refused values are each one step beyond a limit. 0xA2600000 has foreground 19 where 18
    // is still accepted, 0xA6000000 has background 9, one above the 8 used for no background, and
    // 0xA2110000 holds character 0x110000, which is 1114112 and one past the last Unicode code
    // point, 0x10FFFF.
    const std::vector<Case> cases = {
        {0xA2000000, "invisible", ""},
        {0xE2000000, "invisible", ""}, // underline mode 3 shows nothing either
        {0x22000000, "regular", ""},
        {0x00000041, "black bgblack regular 'A'", ""},
        {0x4DE00027, "white bgbrown underlined '''", ""},
        {0xA2200000, "disturb", ""},
        {0xA2400000, "basefg", ""},
        {0xA201F600, "'\xF0\x9F\x98\x80'", ""},
        {0xA2000000 | 0x10FFFF, "'\xF4\x8F\xBF\xBF'", ""},
        {0xA2600000, "", "Error: Illegal foreground color 19\n"},
        {0xA6000000, "", "Error: Illegal background color 9\n"},
        {0xA2110000, "", "Error: Non-unicode character 1114112\n"},
    };
    for (const Case &c : cases) {
        // Tile number 43 is the fountain, which is why its name appears in the expected text.
        // Sizes of 0 make the program take the value as a text cell and not as an image index.
        put("c.bin", table("c", 0, 0, {{43, 0, c.value}}));
        RunResult r = forge({"-t", "text", "-o", "t.txt", "c.bin"});
        if (c.words.empty()) {
            EXPECT_EQ(r.status, 1) << c.value;
            EXPECT_EQ(r.err, c.err) << c.value;
            continue;
        }
        // Stops at the first failure, since the output file would be missing or left from the
        // previous row.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(file("t.txt"), "# name c\n# width 0\n# height 0\nfountain: " + c.words + "\n") << c.value;
        // The words read back to the same cell; the based-on modes (underline 3, foreground 18)
        // have no based-on tile here.
        if (CCHAR_UNDERLINE.get(c.value) == CCHAR_UL_BASE || CCHAR_FG.get(c.value) == CCHAR_FG_BASE)
            continue;
        // No -n is needed for the binary format here: the text carries "# name c", and the result
        // must equal the table that the row started from.
        ASSERT_EQ(forge({"-t", "binary", "-o", "b.bin", "t.txt"}).status, 0) << c.words;
        EXPECT_EQ(file("b.bin"), table("c", 0, 0, {{43, 0, c.value}})) << c.words;
    }
}

// The input lists its lines in neither tile nor mask order, so the expected table shows the
// sorting: (3, 0), then (10, 2) before (10, 8).
TEST_F(Tileforge, CompiledTableLayoutAndOrder) {
    // walls 1 is tile 3, walls 8 tile 10; masks 8 and 2 are "mine" and "gehennom".
    put("a.txt", "# name order\nsub mine walls 8: 0x00000001\nwalls 1: 0x00000002\nsub gehennom walls 8: "
                 "0x00000003\n");
    // Plain hex values do not say whether they are text cells or image indices. "-z 0 0" settles
    // it; without any size the binary writer refuses, as OversizedTilesCannotBeCompiled shows.
    ASSERT_EQ(forge({"-z", "0", "0", "-t", "binary", "-o", "o.bin", "a.txt"}).status, 0);
    EXPECT_EQ(file("o.bin"), table("order", 0, 0, {{3, 0, 2}, {10, 2, 3}, {10, 8, 1}}));

    // A full-length name checks that the reader stops at 80 characters although no zero byte
    // follows. The sides 16 and 8 differ so that a swap of width and height would show.
    const std::string name80(80, 'q');
    put("n.bin", table(name80, 16, 8, {{13, 0, 7}}));
    ASSERT_EQ(forge({"-t", "binary", "-o", "o.bin", "n.bin"}).status, 0);
    EXPECT_EQ(file("o.bin"), table(name80, 16, 8, {{13, 0, 7}}));

    // An empty table still brings its name and tile size.
    put("empty.bin", table("empty", 0, 0, {}));
    // The header is enough for a valid input: no record follows, yet name and size reach the
    // output.
    ASSERT_EQ(forge({"-t", "hex", "-o", "h.txt", "empty.bin"}).status, 0);
    EXPECT_EQ(file("h.txt"), "# name empty\n# width 0\n# height 0\n");
}

// Damaged tables, once as files of their own and once inside a picture, where a wrong header gets
// a different answer.
TEST_F(Tileforge, CompiledTableErrors) {
    struct Case {
        std::string contents;
        std::string err;
    };
    // Changes the second of the two zero bytes after the letters. The first, at index 10, stays
    // zero, and that is the byte the text reader then complains about.
    std::string bad_zero = table("x", 0, 0, {});
    bad_zero[11] = 1;
    // 95 bytes is one short of a header. The last row has one whole record and three more bytes,
    // so the count in the message is the remainder and not the length of the file.
    const std::vector<Case> cases = {
        {table("x", 0, 0, {}).substr(0, 95), "Binary tileset too short"},
        // Without its two zero bytes the magic is no table header: the file is read as text.
        {bad_zero, "line 1: Error: Invalid byte '\\x00' in text file\n"},
        {table("x", 0, 0, {{1, 0, 0}}) + "abc",
         "Error: binary tileset ends with a partial record of 3 bytes\n"},
    };
    for (const Case &c : cases) {
        put("t.bin", c.contents);
        RunResult r = forge({"-t", "hex", "-o", "h.txt", "t.bin"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    // A table chunk is handed to the table reader whatever its first bytes are.
    pngfix::picture p = pngfix::rgba(1, 1, {0xFF0000FF});
    // The same bytes that are read as text when they are a file must be refused as a table here,
    // because the chunk type has already decided the reader.
    p.chunks = {{"dvTb", bad_zero}};
    pngfix::write(dir / "bad.png", p);
    RunResult bad = forge({"-t", "hex", "-o", "h.txt", "bad.png"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Bad binary tileset header");
    // Both files are valid alone; the clash appears only when the second is merged. The first pair
    // differs in width alone and the pair with "c.bin" in height alone, so each check is reached
    // by itself.
    put("a.bin", table("a", 16, 16, {}));
    put("b.bin", table("b", 32, 16, {}));
    RunResult r = forge({"-t", "hex", "-o", "h.txt", "a.bin", "b.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: inconsistent width (16, 32)\n");
    put("c.bin", table("c", 16, 8, {}));
    r = forge({"-t", "hex", "-o", "h.txt", "a.bin", "c.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("height"), std::string::npos);
}

// Each row is a small file with one fault and the full error stream it must give. The line number
// is part of the contract, and for faults in a block it may point to the opening brace or bracket
// and not to where the reader stopped.
TEST_F(Tileforge, TextReaderErrors) {
    struct Case {
        std::string contents;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"fountain: red 'x'", "line 1: Error: text file does not end with a newline\n"},
        {"! ok\nfoun\x01tain\n", "line 2: Error: Invalid byte '\\x01' in text file\n"},
        {"A = (1, 2)\n", "line 1: Error: palette entries must be 1, 3, or 4 channels wide\n"},
        {"A = (1, 2, 3, 4, 5)\n", "line 1: Error: images are limited to 4 channels\n"},
        {"A = (1, 2, 256)\n", "line 1: Error: channel value above 255\n"},
        {"A = (1, 2, 3\n", "line 1: Error: missing ')' in palette\n"},
        {"A = (1, x, 3)\n", "line 1: Error: unexpected 'x' in palette\n"},
        {"A = (1, 2, 3)\nA = (4, 5, 6)\n", "line 2: Error: duplicate palette key 'A'\n"},
        {"A = (1, 2, 3)\nAB = (4, 5, 6)\n", "line 2: Error: text file has inconsistent palette keys\n"},
        {"A = (1, 2, 3)\nB = (4)\n", "line 2: Error: image is both paletted and RGBA\n"},
        {"# name " + std::string(74, 'n') + "\n", "line 1: Error: tileset specifies overlong name\n"},
        {"# width 1x\n", "line 1: Error: unexpected 'x' in width/height\n"},
        {"# width 4\n# width 5\n", "line 2: Error: inconsistent width/height (4, 5)\n"},
        {"fountain.: red\n", "line 1: Error: Syntax error or bad tile name 'fountain.'\n"},
        {"sink; sub * fountain: red\n",
         "line 1: Error: 'sub *' tile 'sub * fountain' is not alone on its line\n"},
        {"sub * fountain; sink: red\n", "line 1: Error: Extra tile name 'sink' seen after a 'sub *' tile\n"},
        {"fountain: red\nsink\n", "line 2: Error: cannot mix map and tileset syntax\n"},
        // A line of blanks is a map line naming nothing, not an empty line.
        {"fountain: red\n \t\n", "line 2: Error: cannot mix map and tileset syntax\n"},
        {"sink\nfountain: red\n", "line 2: Error: cannot mix map and tileset syntax\n"},
        {"fountain: 0x12g\n", "line 1: Error: bad hex number\n"},
        {"fountain: 0x123456789\n", "line 1: Error: bad hex number\n"},
        {"fountain: red 'ab'\n", "line 1: Error: multiple characters given for one text cell\n"},
        {"fountain: '\xC3'\n", "line 1: Error: bad Unicode character\n"},
        {"fountain: purple\n", "line 1: Error: Unknown text description 'purple'\n"},
        {"fountain:red\n", "line 1: Error: junk after tile name\n"},
        {"sub lit fountain: basefg\n", "line 1: Error: 'base...' with no based-on tile\n"},
        {"# width 0\n# height 0\nsink\n{\n}\n",
         "line 4: Error: Text-based tilesets cannot have image data\n"},
        {"sink\n{\n  A\n}\n", "line 2: Error: Textual images need a palette\n"},
        {"A = (1, 2, 3)\nsink\n{\n  AA\n", "line 3: Error: unmatched '{'\n"},
        {"A = (1, 2, 3)\nsink\n{\n  AA\n  A\n}\n", "line 5: Error: Image width is not consistent\n"},
        {"A = (1, 2, 3)\nsink\n{\n}\n", "line 4: Error: Image has zero width\n"},
        {"A = (1, 2, 3)\nsink\n{ x\n  A\n}\n", "line 3: Error: Junk after opening brace\n"},
        {"A = (1, 2, 3)\n# height 2\nsink\n{\n  A\n}\n", "line 6: Error: Image height is not consistent\n"},
        {"A = (1, 2, 3)\nsink\n{\n  A.\n}\n", "line 4: Error: Invalid '.' in image\n"},
        {"A = (1, 2, 3)\nsink\n{\n  AB\n}\n", "line 4: Error: Undefined palette key\n"},
        {"# width 0\n# height 0\nsink\n(\n",
         "line 4: Error: Text-based tilesets cannot use image transformations\n"},
        {"sink\n(\n", "line 2: Error: Image transformation seen without known tile dimensions"},
        {"# width 1\n# height 1\nsink\n(\n1,0,0,0,0\n", "line 4: Error: unmatched '('\n"},
        {"# width 1\n# height 1\nsink\n(\n1,0,0,0,0\n)\n",
         "line 6: Error: image transformation has fewer than 3 channels\n"},
        {"# width 1\n# height 1\nsink\n(\n1,0,0,0,0\n1,0,0,0,0\n1,0,0,0,0\n1,0,0,0,0\n1,0,0,0,0\n)\n",
         "line 9: Error: image transformation has more than 4 channels\n"},
        {"# width 1\n# height 1\nsink\n(\n1,0,0,0\n",
         "line 5: Error: could not parse image transformation\n"},
        {"# width 1\n# height 1\nsink\n(\n1,0,0,0,0\n0,1,0,0,0\n0,0,1,0,0\n)\n",
         "line 3: Error: image transformation with no based-on tile\n"},
        {"A = (1, 2, 3)\n# width 1\n# height 1\nsink: 0x00000000\nfountain: red\n",
         "line 5: Error: Image-based tilesets cannot have text data\n"},
    };
    for (const Case &c : cases) {
        put("bad.txt", c.contents);
        RunResult r = forge({"-t", "hex", "-o", "h.txt", "bad.txt"});
        EXPECT_EQ(r.status, 1) << c.contents;
        // The whole stream is compared, so a second message after the first error would fail the
        // row too.
        EXPECT_EQ(r.err, c.err) << c.contents;
    }
}

// A file with nothing but a comment is valid input that adds nothing, while a file of zero bytes
// is an error. Carriage returns before the newline must not end up in a word, or "red" would be
// unknown.
TEST_F(Tileforge, CommentOnlyFileAndCarriageReturns) {
    put("c.txt", "! comment\n");
    put("d.txt", "! crlf\r\nfountain: red\r\n");
    RunResult r = forge({"-z", "0", "0", "-n", "x", "-t", "hex", "-o", "h.txt", "c.txt", "d.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("h.txt"), "# name x\n# width 0\n# height 0\nfountain: 0xA0200000\n");
    put("e.txt", "");
    r = forge({"-t", "hex", "-o", "h.txt", "e.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: empty input file\n");
}

// Every case is made to fail, and the directory must look the same afterwards. That demands that
// output is not put in place before the whole run has succeeded.
TEST_F(Tileforge, FailedRunLeavesExistingOutputsAndNoTemporaryFiles) {
    put("refs.txt", "fountain: red\n");
    put("hexrefs.txt", "fountain: 0x00000000\n");
    // Sets only the foreground field, to 19. The table itself reads without complaint; the refusal
    // comes from the text writer, at a point where output is already being produced.
    put("badcell.bin", table("x", 0, 0, {{1, 0, CCHAR_FG.set(0, 19)}}));
    pngfix::write(dir / "s.png", pngfix::rgba(2, 1, {0xFF0000FF, 0x00FF00FF}));
    // The output field names the file that must survive. In the last case it is not the -o value
    // but the picture that the binary format writes next to it.
    struct Case {
        std::vector<std::string> args;
        std::string output, err;
    };
    // The sheet has no references in the third case, so all its images are dropped and none is
    // left. In the fourth it has some, but the missing name stops the table, and then the picture
    // must not be replaced either.
    const std::vector<Case> cases = {
        {{"-t", "dv4ct", "-o", "good.dv4ct", "refs.txt"},
         "good.dv4ct",
         "Error: Binary tilesets need a name (-n)\n"},
        {{"-t", "text", "-o", "good.txt", "badcell.bin"}, "good.txt", "Error: Illegal foreground color 19\n"},
        {{"-z", "1", "1", "-t", "image", "-o", "good.png", "s.png"},
         "good.png",
         "Error: no tile images left to write\n"},
        // The picture of a two-file format waits for its companion file.
        {{"-z", "1", "1", "-t", "binary", "-o", "good.bin", "s.png", "hexrefs.txt"},
         "good.png",
         "Error: Binary tilesets need a name (-n)\n"},
    };
    for (const Case &c : cases) {
        put(c.output, "precious");
        // The listing is taken after the old output was put there, so any additional name
        // afterwards is a leftover, be it a temporary file or a lone "good.bin".
        std::vector<std::string> before;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            before.push_back(entry.path().filename().string());
        RunResult r = forge(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(file(c.output), "precious") << c.err;
        std::vector<std::string> after;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            after.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so both lists are sorted before they are
        // compared.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << c.err;
    }
    // Success replaces the file and keeps its mode.
    put("out.txt", "old");
    // Mode 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
    // replacement that forgets the old mode would show.
    std::filesystem::permissions(dir / "out.txt", std::filesystem::perms(0640));
    ASSERT_EQ(forge({"-t", "hex", "-o", "out.txt", "refs.txt"}).status, 0);
    EXPECT_EQ(file("out.txt"), "# width 0\n# height 0\nfountain: 0xA0200000\n");
    EXPECT_EQ(std::filesystem::status(dir / "out.txt").permissions(), std::filesystem::perms(0640));
}

// The device never ends and never sends a newline, so the limit on line length is what makes the
// run finish. The limit is 1 << 20, or 1048576 bytes.
TEST_F(Tileforge, EndlessOrOverlongLinesEndWithAnError) {
    RunResult r = forge({"-t", "text", "-o", "a.txt", "/dev/zero"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "line 1: Error: line longer than 1048576 bytes\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
    // The second line is 2 + 1048576 bytes long, two over the limit, and the short line before it
    // shows that the count starts again on each line.
    put("long.txt", "! fine\n! " + std::string(1 << 20, 'x') + "\n");
    r = forge({"-t", "text", "-o", "a.txt", "long.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "line 2: Error: line longer than 1048576 bytes\n");
    // At the cap itself, and with a CR-LF line end, the line is read.
    put("cap.txt", "! " + std::string((1 << 20) - 2, 'x') + "\r\nfountain: red\n");
    // The long line has 2 + (1048576 - 2) bytes, exactly the limit. It would be one over if the
    // carriage return were counted.
    r = forge({"-z", "0", "0", "-t", "hex", "-o", "a.txt", "cap.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("a.txt"), "# width 0\n# height 0\nfountain: 0xA0200000\n");
    // A directory must be reported by name with the system's message, not be taken for an empty
    // input.
    std::filesystem::create_directory(dir / "folder");
    r = forge({"-t", "text", "-o", "a.txt", "folder"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "folder: Is a directory\n");
}

// The same file may be given more than once and is read again each time. The fountain goes red,
// green, red, green, so 0xA0400000 remains; sink is set only by the other file and stays blue.
TEST_F(Tileforge, LaterInputOverridesEarlier) {
    put("a.txt", "fountain: red\nsink: blue\n");
    put("b.txt", "fountain: green\n");
    RunResult r = forge({"-t", "hex", "-o", "h.txt", "a.txt", "b.txt", "a.txt", "b.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("h.txt"), "# width 0\n# height 0\nsink: 0xA0800000\nfountain: 0xA0400000\n");
}

// Without -u an unknown name is deleted with a note; with it the name lives on in text output. It
// sorts after the known tiles, and its own variants are ordered by mask as usual, so the plain
// name comes before the "sub lit" one although it was read later.
TEST_F(Tileforge, UnknownNamesKeptWithCopyOption) {
    put("a.txt", "fountain: red\nsub lit glowing thing: blue\nglowing thing: green\n");
    RunResult r = forge({"-u", "-t", "text", "-o", "t.txt", "a.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("t.txt"),
              "# width 0\n# height 0\nfountain: red\nglowing thing: green\nsub lit glowing thing: blue\n");
    // The option is needed on this run too, because reading the text meets the same unknown name
    // again.
    r = forge({"-u", "-n", "u", "-t", "dv4ct", "-o", "t.dv4ct", "t.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The kept names are numbered after the tile numbers; a table does not carry them.
    r = forge({"-t", "hex", "-o", "h.txt", "t.dv4ct"});
    // The table stores just a number for the kept name. Read back without the name, the number is
    // beyond the known tiles, so the entry shows as an invalid tile with its green cell,
    // 0xA0400000, intact.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(file("h.txt").find("invalid tile number: 0xA0400000\n"), std::string::npos);
}

// "sub *" stands for whatever variants exist when the line is read. Three fountain references give
// three new "sub mine" ones, each with the foreground of its own origin and the character '#'. The
// sokoban line asks for "sub lit" as well, so the plain and unlit fountains get no yellow variant.
TEST_F(Tileforge, SubStarAddsVariantsOfEveryReference) {
    put("a.txt", "fountain: blue '{'\n"
                 "sub lit fountain: red '{'\n"
                 "sub unlit fountain: green '{'\n"
                 "sub mine sub * fountain: basefg '#'\n"
                 "sub sokoban sub * sub lit fountain: yellow\n");
    RunResult r = forge({"-t", "text", "-o", "t.txt", "a.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("t.txt"), "# width 0\n# height 0\n"
                             "fountain: blue '{'\n"
                             "sub mine fountain: blue '#'\n"
                             "sub lit fountain: red '{'\n"
                             "sub mine sub lit fountain: red '#'\n"
                             "sub sokoban sub lit fountain: yellow\n"
                             "sub unlit fountain: green '{'\n"
                             "sub mine sub unlit fountain: green '#'\n");
}

// Only a reference without any "sub" counts as a base tile, so the lit fountain does not prevent
// the warning for the fountain.
TEST_F(Tileforge, MissingBaseTileWarnings) {
    put("a.txt", "walls *: red\nsub lit fountain: blue\n");
    RunResult r = forge({"-W", "-t", "hex", "-o", "h.txt", "a.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    size_t count = 0;
    // Counts the matches. The step by one moves past the start of the match just found; without it
    // the search would return the same position for ever.
    for (size_t pos = 0; (pos = r.err.find("Warning: missing base tile '", pos)) != std::string::npos; pos++)
        count++;
    // There are 1024 tiles, and "walls *" supplies 11 of them, walls 0 to 10. Adding a tile to the
    // catalogue changes the first number.
    EXPECT_EQ(count, 1024u - 11u);
    // Position 0 means that the warnings open the stream and come in tile order.
    EXPECT_EQ(
        r.err.find("Warning: missing base tile 'unexplored area'\nWarning: missing base tile 'solid rock'\n"
                   "Warning: missing base tile 'corridor'\n"),
        0u);
    EXPECT_NE(r.err.find("Warning: missing base tile 'fountain'\n"), std::string::npos);
}

// --- image-based sets -------------------------------------------------------------------------

constexpr uint32_t RED = 0xFF0000FF, GREEN = 0x00FF00FF, BLUE = 0x0000FFFF, CLEAR = 0x12345600;
// The one value that fully transparent pixels are turned into: (71, 108, 108) with alpha 0. CLEAR
// has another colour under alpha 0 on purpose, so finding this value in an output proves that the
// replacement happened.
constexpr uint32_t CANON_CLEAR = 0x476C6C00;

// Tiles are cut from the sheet left to right, so tile 0 is the left 2 x 2 half (red, green, green,
// clear) and tile 1 the right one. Line n of the map names tile n, counted from 0.
TEST_F(Tileforge, SheetOfTwoTilesToTextAndBack) {
    // 64 x 32 with 32-pixel tiles would make the same point; 4 x 2 keeps the text readable.
    pngfix::write(dir / "s.png", pngfix::rgba(4, 2, {RED, GREEN, BLUE, BLUE, GREEN, CLEAR, BLUE, RED}));
    put("s.map", "fountain\nsink\n");
    RunResult r = forge({"-z", "2", "2", "-n", "sheet", "-t", "text", "-o", "t.txt", "s.png", "s.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Reading 's.png'...\nReading 's.map'...\nInfo: wrote 't.txt', 2 images\n");
    // The transparent colour comes first in the palette and is written with three channels,
    // without its alpha. With B red, C green and D blue, tile 0 reads BC over CA.
    EXPECT_EQ(file("t.txt"), "# name sheet\n"
                             "A = (71, 108, 108)\n"
                             "B = (255, 0, 0)\n"
                             "C = (0, 255, 0)\n"
                             "D = (0, 0, 255)\n"
                             "# tile 0 (fountain)\n{\n  BC\n  CA\n}\n"
                             "# tile 1 (sink)\n{\n  DD\n  DB\n}\n");

    // No size or name is passed, since the text supplies both. Key A must turn back into the
    // transparent pixel here, although the text gives no alpha for it.
    r = forge({"-t", "dv4ct", "-o", "s.dv4ct", "t.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Reading 't.txt'...\nInfo: wrote 's.dv4ct', 2 tiles (1 x 2)\n");
    pngfix::decoded d = pngfix::read(dir / "s.dv4ct");
    EXPECT_EQ(d.color_type, 3);
    // Stops the test before the indexed checks below, which would otherwise read past the end of
    // the list.
    ASSERT_GE(d.chunk_names.size(), 3u);
    EXPECT_EQ(d.chunk_names[0], "IHDR");
    EXPECT_EQ(d.chunk_names[1], "dvTb");
    EXPECT_EQ(d.chunk_names[2], "dvTs");
    // Sink is tile 42 and shows image 1, fountain is tile 43 and shows image 0, so the records are
    // sorted by tile and not by image.
    EXPECT_EQ(d.chunks[1].second, table("sheet", 2, 2, {{42, 0, 1}, {43, 0, 0}}));
    EXPECT_EQ(d.chunks[2].second, "# name sheet\n# width 2\n# height 2\nfountain\nsink\n");
    // Two tiles in one column make a picture of 2 x 4, so the first four pixels are tile 0 and the
    // last four tile 1.
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{RED, GREEN, GREEN, CANON_CLEAR, BLUE, BLUE, BLUE, RED}));

    // The picture with its chunks reads back to the same text.
    ASSERT_EQ(forge({"-t", "text", "-o", "t2.txt", "s.dv4ct"}).status, 0);
    EXPECT_EQ(file("t2.txt"), file("t.txt"));
}

// One image carries three names here, so the order of names is all that can differ between the
// outputs. Sink is tile 42 and fountain 43; sorted, that gives "sink; sub lit sink; fountain".
TEST_F(Tileforge, NamesOfOneImageInReadingOrderOrTableOrder) {
    // The picture's table is written first and sorts the references by tile number and mask, so
    // the text chunk written after it lists one image's names in that order; the other text
    // forms keep the order in which the names were read.
    put("a.txt", "A = (1, 2, 3)\n# tile 0 (sub lit sink; fountain; sink)\n{\n  A\n}\n");
    ASSERT_EQ(forge({"-n", "o", "-t", "dv4ct", "-o", "o.dv4ct", "a.txt"}).status, 0);
    pngfix::decoded d = pngfix::read(dir / "o.dv4ct");
    ASSERT_GE(d.chunks.size(), 3u);
    EXPECT_EQ(d.chunks[2].second, "# name o\n# width 1\n# height 1\nsink; sub lit sink; fountain\n");
    ASSERT_EQ(forge({"-n", "o", "-t", "map", "-o", "o.map", "a.txt"}).status, 0);
    EXPECT_EQ(file("o.map"), "# name o\n# width 1\n# height 1\nsub lit sink; fountain; sink\n");
    ASSERT_EQ(forge({"-t", "hex", "-o", "h.txt", "a.txt"}).status, 0);
    EXPECT_EQ(file("h.txt"),
              "# width 1\n# height 1\nsub lit sink: 0x00000000\nfountain: 0x00000000\nsink: 0x00000000\n");
}

// The two chunks disagree on purpose, both in the name and in what sink shows, so the output tells
// which one was used. The "-o" values have no ending, and the hex format adds ".txt".
TEST_F(Tileforge, ChunkChoiceTextBeforeTable) {
    pngfix::picture p = pngfix::rgba(2, 1, {RED, GREEN});
    std::string bin = table("fromtable", 1, 1, {{42, 0, 1}});
    p.chunks = {{"dvTb", bin}, {"dvTs", "# name fromtext\n# width 1\n# height 1\nsink\nfountain\n"}};
    pngfix::write(dir / "both.png", p);
    p.chunks = {{"dvTb", bin}};
    pngfix::write(dir / "bin.png", p);
    ASSERT_EQ(forge({"-t", "hex", "-o", "h1", "both.png"}).status, 0);
    EXPECT_EQ(file("h1.txt"),
              "# name fromtext\n# width 1\n# height 1\nsink: 0x00000000\nfountain: 0x00000001\n");
    // The table says image 1 for sink. Image 0 has no reference and is dropped, so the remaining
    // image is renumbered and sink ends at 0.
    ASSERT_EQ(forge({"-t", "hex", "-o", "h2", "bin.png"}).status, 0);
    EXPECT_EQ(file("h2.txt"), "# name fromtable\n# width 1\n# height 1\nsink: 0x00000000\n");
}

// Runs one small picture of each kind through the program and compares the pixels as 8-bit RGBA.
// The unpacked samples go through libpng's own writer, so reading and converting is the part under
// test.
TEST_F(Tileforge, PictureKindsReadAsRgba) {
    struct Case {
        const char *what;
        pngfix::picture picture;
        std::vector<uint32_t> expected;
    };
    // Two palette entries with alphas 0 and 128. The first must become the canonical transparent
    // colour instead of (10, 20, 30), the second 0x28323C80.
    pngfix::picture paletted;
    paletted.width = 2;
    paletted.height = 1;
    paletted.color_type = 3;
    paletted.palette = {10, 20, 30, 40, 50, 60};
    paletted.trns = {0, 128};
    paletted.samples = {0, 1};
    pngfix::picture grey1;
    grey1.width = 2;
    grey1.height = 1;
    grey1.color_type = 0;
    grey1.bit_depth = 1;
    grey1.samples = {0, 1};
    pngfix::picture rgba16;
    rgba16.width = 2;
    rgba16.height = 1;
    rgba16.bit_depth = 16;
    // The 16-bit samples are cut to their high byte: 0x8080 becomes 0x80. The second pixel has
    // alpha 0 and loses its colour.
    rgba16.samples = {0xFFFF, 0x0000, 0x8080, 0xFFFF, 0x1234, 0x5678, 0x9ABC, 0x0000};
    pngfix::picture interlaced = pngfix::rgba(2, 1, {RED, 0x01020304});
    interlaced.interlaced = true;
    pngfix::picture grey_alpha;
    grey_alpha.width = 2;
    grey_alpha.height = 1;
    grey_alpha.color_type = 4;
    grey_alpha.samples = {200, 255, 7, 9};
    pngfix::picture rgb;
    rgb.width = 2;
    rgb.height = 1;
    rgb.color_type = 2;
    // The second pixel has the colour of the canonical transparent value but no alpha. In a
    // picture it must stay opaque, 0x476C6CFF.
    rgb.samples = {1, 2, 3, 71, 108, 108};
    // A copy of the paletted picture without alphas, so both entries must come out opaque.
    pngfix::picture palette4 = paletted;
    palette4.bit_depth = 4;
    palette4.trns.clear();
    pngfix::picture grey2 = grey1;
    grey2.bit_depth = 2;
    // Two-bit grey is spread over the full range in steps of 85: 1 becomes 0x55 and 2 becomes
    // 0xAA.
    grey2.samples = {1, 2};
    pngfix::picture grey16 = grey1;
    grey16.bit_depth = 16;
    grey16.samples = {0xABCD, 0x0102};
    pngfix::picture rgb16 = rgb;
    rgb16.bit_depth = 16;
    // The last sample, 0x00FF, tells cutting from rounding: its high byte is 0, while scaling to
    // the nearest 8-bit value would give 1.
    rgb16.samples = {0x1000, 0x2000, 0x3000, 0xFFFF, 0xFFFF, 0x00FF};
    const std::vector<Case> cases = {
        {"paletted with tRNS", paletted, {CANON_CLEAR, 0x28323C80}},
        {"paletted 4-bit", palette4, {0x0A141EFF, 0x28323CFF}},
        {"grey 2-bit", grey2, {0x555555FF, 0xAAAAAAFF}},
        {"grey 16-bit", grey16, {0xABABABFF, 0x010101FF}},
        {"RGB 16-bit", rgb16, {0x102030FF, 0xFFFF00FF}},
        {"grey 1-bit", grey1, {0x000000FF, 0xFFFFFFFF}},
        {"16-bit RGBA", rgba16, {0xFF0080FF, CANON_CLEAR}},
        {"interlaced", interlaced, {RED, 0x01020304}},
        {"grey with alpha", grey_alpha, {0xC8C8C8FF, 0x07070709}},
        {"RGB", rgb, {0x010203FF, 0x476C6CFF}},
    };
    for (const Case &c : cases) {
        pngfix::write(dir / "in.png", c.picture);
        // No references are given, so -k is needed; without it both tiles would be dropped and
        // there would be nothing to write.
        RunResult r = forge({"-z", "1", "1", "-n", "k", "-k", "-t", "image", "-o", "out.png", "in.png"});
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        // A warning would also be unwelcome: these are valid pictures and must be read in silence.
        EXPECT_EQ(r.err, "") << c.what;
        pngfix::decoded d = pngfix::read(dir / "out.png");
        // The output is c = isqrt(2) = 1 tile wide, so the two tiles stand one above the other.
        EXPECT_EQ(d.pixels, c.expected) << c.what;
    }
}

// Covers sizes that do not fit, references that point nowhere and mixtures of text and image sets.
// Messages are compared in full.
TEST_F(Tileforge, PictureErrors) {
    // The sheet is 3 x 2. A width of 2 does not divide 3; in the next row the width 1 does fit, so
    // the height 4 is what fails.
    pngfix::write(dir / "w33.png", pngfix::rgba(3, 2, {RED, RED, RED, RED, RED, RED}));
    // The eight signature bytes are right, so the file is taken for a PNG and the failure comes
    // from what follows them.
    put("trunc.png", std::string("\x89PNG\r\n\x1a\n", 8) + "junk");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"-z", "2", "2", "w33.png"},
         "Error: The width of one tile does not divide into the width of the tile image\n"},
        {{"-z", "1", "4", "w33.png"},
         "Error: The height of one tile does not divide into the height of the tile image\n"},
        {{"w33.png"}, "Error: The dimensions of the tileset are unknown\n"},
        {{"-z", "0", "0", "w33.png"}, "Error: Cannot use an image with a text-based tileset\n"},
        {{"trunc.png"}, "Error reading image file: bad PNG format\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-t", "text", "-o", "o.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = forge(args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    // Six 1 x 1 tiles have indices 0 to 5, so 6 is the first one out of range.
    put("refs.txt", "fountain: 0x00000006\n");
    RunResult r = forge({"-z", "1", "1", "-t", "text", "-o", "o.txt", "w33.png", "refs.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: image index out of range\n");
    // Each of these files is valid alone. The second fails at its opening brace because the first
    // has already fixed the size at 0 x 0.
    put("text.txt", "# width 0\n# height 0\nfountain: red\n");
    put("img.txt", "A = (1, 2, 3)\nsink\n{\n  A\n}\n");
    r = forge({"-t", "text", "-o", "o.txt", "text.txt", "img.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "line 3: Error: Text-based tilesets cannot have image data\n");
    // Tile images cannot change their size once read.
    r = forge({"-t", "text", "-o", "o.txt", "-z", "1", "1", "w33.png", "-z", "3", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: tile size 3 x 2 differs from the 1 x 1 tile images already read\n");
    // Going through 0 x 0 must not clear the memory of the images already read; the final size is
    // still held against 1 x 1.
    r = forge({"-t", "text", "-o", "o.txt", "-z", "1", "1", "w33.png", "-z", "0", "0", "-z", "3", "2"});
    EXPECT_EQ(r.err, "Error: tile size 3 x 2 differs from the 1 x 1 tile images already read\n");
    // 0 x 0 reads no pixels; writing then answers with its own rule.
    for (const char *format : {"hex", "text", "dv4ct"}) {
        // Options take effect in command-line order, so this -z comes after the images were read.
        // The three formats must agree on the message.
        r = forge({"-t", format, "-o", "o.txt", "img.txt", "-z", "0", "0"});
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_EQ(r.err, "Error: cannot use images with a text-based tileset\n") << format;
    }
    // The reverse case: a text-based set is fine in itself, but these two formats have no use for
    // one.
    r = forge({"-t", "map", "-o", "o.map", "text.txt"});
    EXPECT_EQ(r.err, "Error: Cannot write map + image with no image\n");
    r = forge({"-t", "image", "-o", "o.png", "text.txt"});
    EXPECT_EQ(r.err, "Error: Cannot write image with no image\n");
    EXPECT_EQ(r.status, 1);
}

// An index in a reference file counts from the first tile of the picture read just before it. Here
// 12 + 31 = 43.
TEST_F(Tileforge, ImageIndicesCountFromEachPicture) {
    // Twelve tiles read first, so "fountain: 0x1F" in the second sheet's references is image 43.
    std::vector<uint32_t> many(12, RED);
    pngfix::write(dir / "a.png", pngfix::rgba(12, 1, many));
    std::vector<uint32_t> more(40, GREEN);
    // The one blue tile among green ones is the target. Had the 12 earlier tiles been ignored,
    // image 31 of the whole set would be green, and the palette line would show it.
    more[31] = BLUE;
    pngfix::write(dir / "b.png", pngfix::rgba(40, 1, more));
    put("b.txt", "fountain: 0x0000001F\n");
    RunResult r = forge({"-z", "1", "1", "-n", "i", "-t", "text", "-o", "t.txt", "a.png", "b.png", "b.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("t.txt"), "# name i\nA = (0, 0, 255)\n# tile 0 (fountain)\n{\n  A\n}\n");
    // 12 and 40 tiles make 52, and one is referenced, so 51 are left out.
    EXPECT_NE(r.out.find("1 images (51 omitted)"), std::string::npos);
}

// Formats that write a picture and a companion derive both names from the -o value. The stem ends
// at the dot even when that dot is in a directory name, so "out.dir/tiles" gives "out.png" and
// "out.bin".
TEST_F(Tileforge, TwoFileFormatsUseTheStem) {
    pngfix::write(dir / "s.png", pngfix::rgba(2, 1, {RED, GREEN}));
    put("s.map", "fountain\nsink\n");
    std::filesystem::create_directory(dir / "out.dir");
    RunResult r =
        forge({"-z", "1", "1", "-n", "stem", "-t", "binary", "-o", "out.dir/tiles", "s.png", "s.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Reading 's.png'...\nReading 's.map'...\nInfo: wrote 'out.png', 2 tiles (1 x 2)\n"
                     "Info: wrote 'out.bin', 2 tile references\n");
    EXPECT_EQ(file("out.bin"), table("stem", 1, 1, {{42, 0, 1}, {43, 0, 0}}));

    // The given ending is replaced, whatever it is: "m.anything" becomes "m.map" and "m.png".
    r = forge({"-z", "1", "1", "-t", "map", "-o", "m.anything", "s.png", "s.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("m.map"), "# width 1\n# height 1\nfountain\nsink\n");
    EXPECT_EQ(pngfix::read(dir / "m.png").pixels, (std::vector<uint32_t>{RED, GREEN}));

    // Hex output of an image set writes "h.png" as well, and the run that reads the pair back
    // needs that file.
    r = forge({"-z", "1", "1", "-t", "hex", "-o", "h.txt", "s.png", "s.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("h.txt"), "# width 1\n# height 1\nfountain: 0x00000000\nsink: 0x00000001\n");
    // The image and its companion read back together.
    r = forge({"-z", "1", "1", "-t", "text", "-o", "t.txt", "h.png", "h.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(file("t.txt").find("# tile 1 (sink)\n{\n  B\n}\n"), std::string::npos) << file("t.txt");
    // A line of blanks in a map still stands for its image.
    put("b.map", " \nsink\n");
    // The blank first line leaves image 0 without a name, and it is dropped. Had the line been
    // skipped, sink would show red instead of green.
    r = forge({"-z", "1", "1", "-t", "hex", "-o", "b.txt", "s.png", "b.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("b.txt"), "# width 1\n# height 1\nsink: 0x00000000\n");
    EXPECT_EQ(pngfix::read(dir / "b.png").pixels, (std::vector<uint32_t>{GREEN}));
}

// Dropping images shifts the later ones down, and the references must follow: image 2 becomes 1
// and image 4 becomes 2.
TEST_F(Tileforge, DroppedImagesRenumberAndUnusedAreKeptWithK) {
    // Images 0 to 4, of which 1 and 3 have no reference: written as 0, 1 and 2.
    pngfix::write(dir / "s.png", pngfix::rgba(5, 1, {RED, GREEN, BLUE, 0x111111FF, 0x222222FF}));
    put("r.txt", "fountain: 0x00000000\nsink: 0x00000002\ntree: 0x00000004\n");
    RunResult r = forge({"-z", "1", "1", "-n", "d", "-t", "binary", "-o", "o.bin", "s.png", "r.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("o.bin"), table("d", 1, 1, {{27, 0, 2}, {42, 0, 1}, {43, 0, 0}}));
    EXPECT_EQ(pngfix::read(dir / "o.png").pixels, (std::vector<uint32_t>{RED, BLUE, 0x222222FF, 0x222222FF}))
        << "3 tiles make 2 x 2, the spare cell is palette entry 0";

    // With -k nothing moves, and unused images get placeholder names. Those count the unused
    // images, not the positions, so tile 3 is "unuseds 1".
    r = forge({"-z", "1", "1", "-k", "-t", "text", "-o", "t.txt", "s.png", "r.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Info: wrote 't.txt', 5 images (2 unused)\n"), std::string::npos);
    EXPECT_NE(file("t.txt").find("# tile 1 (unuseds 0)\n"), std::string::npos);
    EXPECT_NE(file("t.txt").find("# tile 3 (unuseds 1)\n"), std::string::npos);
    // The placeholders name no tile: reading the output back notes them and keeps all five.
    r = forge({"-k", "-t", "text", "-o", "t2.txt", "t.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Reading 't.txt'...\nNote: deleting unknown reference 'unuseds 0'\n"
              "Note: deleting unknown reference 'unuseds 1'\nInfo: wrote 't2.txt', 5 images (2 unused)\n");
    EXPECT_EQ(file("t2.txt"), file("t.txt"));
}

// The locked sheet fixes which images exist and where. References read later are matched by pixels
// and rewritten to the locked position: fountain is clear and goes to 1, the lit tree is green and
// goes to 2, and sink is red, has no match and is deleted.
TEST_F(Tileforge, ImageLockKeepsTheLockedSheet) {
    // The locked sheet differs from the tiles read later only in the colour of a fully
    // transparent pixel, which is no difference at all.
    pngfix::write(dir / "lock.png", pngfix::rgba(3, 1, {BLUE, 0x99999900, GREEN}));
    pngfix::write(dir / "s.png", pngfix::rgba(3, 1, {CLEAR, RED, GREEN}));
    put("s.txt", "fountain: 0x00000000\nsink: 0x00000001\nsub lit tree: 0x00000002\n");
    RunResult r =
        forge({"-z", "1", "1", "-n", "l", "-i", "-t", "binary", "-o", "o.bin", "lock.png", "s.png", "s.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Warning: reference to tile 'sink' deleted because it is not in the locked image\n");
    // The locked sheet is already the picture that the table refers to, so no new one may be
    // written.
    EXPECT_FALSE(std::filesystem::exists(dir / "o.png"));
    EXPECT_EQ(file("o.bin"), table("l", 1, 1, {{27, 8192, 2}, {43, 0, 1}}));

    // This format has everything inside the picture, so with a locked sheet there is no file to
    // write at all; the run still succeeds.
    r = forge(
        {"-z", "1", "1", "-n", "l", "-i", "-t", "dv4ct", "-o", "o.dv4ct", "lock.png", "s.png", "s.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "o.dv4ct"));

    // A second lock replaces the first: blue is only in the first locked sheet.
    pngfix::write(dir / "s2.png", pngfix::rgba(3, 1, {BLUE, RED, GREEN}));
    // The option applies to the next input file, hence it is given twice. The lock in force is
    // "s.png", which has red and green at 1 and 2 but no blue, so this time fountain is deleted
    // and sink stays.
    r = forge({"-z", "1", "1", "-n", "l", "-i", "lock.png", "-i", "s.png", "-t", "binary", "-o", "o2.bin",
               "s2.png", "s.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Warning: reference to tile 'fountain' deleted because it is not in the locked image\n");
    EXPECT_EQ(file("o2.bin"), table("l", 1, 1, {{27, 8192, 2}, {42, 0, 1}}));

    // Without a table of its own the locked sheet adds no images to the working set, so a
    // reference that no other sheet backs points at nothing.
    put("only.txt", "fountain: 0x00000000\n");
    // Only the locked sheet precedes the references, and index 0 is refused although that sheet
    // has three tiles.
    r = forge({"-z", "1", "1", "-i", "-t", "hex", "-o", "h.txt", "lock.png", "only.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: image index out of range\n");
}

// A locked sheet that brings references keeps them unless later input overrides them. Name and
// tile size come from it as well, so the second run passes neither.
TEST_F(Tileforge, LockedSheetKeepsItsOwnTable) {
    put("lock.txt", "# name locked\nA = (0, 0, 255)\nB = (0, 255, 0)\n"
                    "fountain\n{\n  A\n}\ntree\n{\n  B\n}\n");
    ASSERT_EQ(forge({"-t", "dv4ct", "-o", "lock.dv4ct", "lock.txt"}).status, 0);
    pngfix::write(dir / "s.png", pngfix::rgba(2, 1, {GREEN, BLUE}));
    put("s.map", "sink\nfountain\n");
    // The later sheet draws sink with the locked tree image and overrides fountain.
    RunResult r = forge({"-i", "-t", "binary", "-o", "o.bin", "lock.dv4ct", "s.png", "s.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Tree keeps its locked image 1, sink is green and shares it, and fountain's blue is found at
    // image 0.
    EXPECT_EQ(file("o.bin"), table("locked", 1, 1, {{27, 0, 1}, {42, 0, 1}, {43, 0, 0}}));
}

// A locked palette permits only its own colours. Without -f a foreign pixel is an error; with it
// the pixel moves to the nearest entry, here 16 to 0 and 240 to 250.
TEST_F(Tileforge, PaletteLockAndAdjustment) {
    put("pal.txt", "A = (0, 0, 0)\nB = (250, 250, 250)\nC = (71, 108, 108)\n");
    pngfix::write(dir / "s.png", pngfix::rgba(2, 1, {0x101010FF, 0xF0F0F0FF}));
    put("s.map", "fountain\nsink\n");
    RunResult r = forge({"-z", "1", "1", "-p", "-t", "text", "-o", "t.txt", "pal.txt", "s.png", "s.map"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: pixel (16, 16, 16, 255) not in palette\n");

    r = forge({"-z", "1", "1", "-p", "-f", "-t", "text", "-o", "t.txt", "pal.txt", "s.png", "s.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The transparent entry is written although no pixel uses it: a locked palette is kept whole,
    // only its keys are given anew.
    EXPECT_EQ(file("t.txt"), "A = (71, 108, 108)\nB = (0, 0, 0)\nC = (250, 250, 250)\n"
                             "# tile 0 (fountain)\n{\n  B\n}\n# tile 1 (sink)\n{\n  C\n}\n");

    // Without a locked palette, -f changes nothing: the colours are kept as they are.
    r = forge({"-z", "1", "1", "-f", "-t", "text", "-o", "t.txt", "s.png", "s.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("t.txt"), "A = (16, 16, 16)\nB = (240, 240, 240)\n"
                             "# tile 0 (fountain)\n{\n  A\n}\n# tile 1 (sink)\n{\n  B\n}\n");

    // Equally near entries: the later one in key order wins, whatever order the file lists them in.
    put("tie.txt", "B = (10, 10, 10)\nA = (0, 0, 0)\n");
    // The grey value 5 is equally far from 0 and 10 in each channel, so the choice rests on key
    // order alone. B wins although the file lists it first.
    pngfix::write(dir / "g.png", pngfix::rgba(1, 1, {0x050505FF}));
    put("g.map", "fountain\n");
    r = forge({"-z", "1", "1", "-p", "-f", "-t", "text", "-o", "t.txt", "tie.txt", "g.png", "g.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("t.txt"), "A = (0, 0, 0)\nB = (10, 10, 10)\n# tile 0 (fountain)\n{\n  B\n}\n");

    put("pal2.txt", "A = (1, 1, 1)\n");
    // The second -p is refused even though the first palette has already been read, and the
    // message comes before any output.
    r = forge({"-p", "-t", "palette", "-o", "p.txt", "pal.txt", "-p", "pal2.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: attempt to lock the palette twice\n");
}

// Entries with a single value make a channel palette, where four keys spell one pixel. "ABAZ" is
// 0, 7, 0, 255 and so 0x000700FF.
TEST_F(Tileforge, LockedChannelPalette) {
    // Keys in file order differ from key order; a channel palette is written sorted by value.
    put("pal.txt", "Z = (255)\nA = (0)\nB = (7)\n");
    put("s.txt", "Z = (255)\nA = (0)\nB = (7)\nfountain\n{\n  ABAZ BBBZ\n  AAAZ ZZZZ\n}\n");
    RunResult r = forge({"-p", "-t", "text", "-o", "t.txt", "pal.txt", "s.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Z becomes C because new keys are handed out in order of value. The pixels are respelt to
    // match: "ABAZ" turns into "ABAC".
    EXPECT_EQ(file("t.txt"),
              "A = (0)\nB = (7)\nC = (255)\n# tile 0 (fountain)\n{\n  ABACBBBC\n  AAACCCCC\n}\n");

    // A picture cannot hold a channel palette: it is written as RGBA.
    r = forge({"-p", "-t", "image", "-o", "o.png", "pal.txt", "s.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    pngfix::decoded d = pngfix::read(dir / "o.png");
    EXPECT_EQ(d.color_type, 6);
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0x000700FF, 0x070707FF, 0x000000FF, 0xFFFFFFFF}));

    // Every channel of every pixel must be one of the values.
    put("bad.txt", "A = (1)\nB = (255)\nfountain\n{\n  AAAB\n}\n");
    r = forge({"-p", "-t", "text", "-o", "t.txt", "pal.txt", "bad.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: pixel (1, 1, 1, 255) not in palette\n");
    // Only the text format checks the pixels against it; the palette format writes the locked
    // palette as given, in key order.
    r = forge({"-p", "-t", "palette", "-o", "p.txt", "pal.txt", "bad.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("p.txt"), "A = (0)\nB = (7)\nC = (255)\n");
    // The values fall as the keys rise, which shows that the palette format goes by key and does
    // not sort by value.
    put("desc.txt", "B = (1)\nA = (9)\n");
    ASSERT_EQ(forge({"-p", "-t", "palette", "-o", "p.txt", "desc.txt", "bad.txt"}).status, 0);
    EXPECT_EQ(file("p.txt"), "A = (9)\nB = (1)\n");
}

// The pixel has the background colour but alpha 128, and still it becomes fully transparent: the
// comparison leaves alpha out. One tRNS entry is enough, and the palette follows the header
// directly because this format adds no table chunks.
TEST_F(Tileforge, TransparencyEdit) {
    pngfix::write(dir / "s.png", pngfix::rgba(2, 1, {0xFF00FF80, GREEN}));
    put("s.map", "fountain\nsink\n");
    RunResult r =
        forge({"-z", "1", "1", "-b", "255", "0", "255", "-t", "image", "-o", "o.png", "s.png", "s.map"});
    ASSERT_EQ(r.status, 0) << r.err;
    pngfix::decoded d = pngfix::read(dir / "o.png");
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{CANON_CLEAR, GREEN}));
    EXPECT_EQ(d.trns_count, 1);
    EXPECT_EQ(d.chunk_names[1], "PLTE");
}

// A sheet of n one-pixel tiles of distinct colours (alpha as given), each used by a reference.
void write_colour_sheet(const TempDir &dir, int n, uint8_t alpha = 255) {
    std::vector<uint32_t> pixels;
    // The index fills the lower two colour channels to be used, green first and then red: 61 gives
    // (0, 61, 0) and 299 gives (1, 43, 0). Colours are therefore distinct up to 65536 tiles.
    for (int i = 0; i < n; i++) {
        pixels.push_back(uint32_t(i) << 16 | alpha);
    }
    std::string refs;
    // References need distinct names, or later ones would override earlier ones and leave images
    // unused. The index is split into 9 x 4 zap names, 2 light states and 8 places, enough for
    // 576. Index 299 becomes "sub unlit sub rogue zap 2 1: 0x0000012B".
    for (int i = 0; i < n; i++)
        refs += "sub " + std::string(i / 36 % 2 ? "lit" : "unlit") + " sub " +
                std::vector<std::string>{"default", "gehennom", "mine", "sokoban",
                                         "rogue",   "knox",     "vlad", "astral"}[size_t(i / 72 % 8)] +
                " zap " + std::to_string(i % 9) + " " + std::to_string(i / 9 % 4) + ": 0x" +
                [](int v) {
                    // An int in this format takes at most 8 hex digits, so 9 bytes with the final
                    // zero would do.
                    char b[16];
                    snprintf(b, sizeof b, "%08X", v);
                    return std::string(b);
                }(i) +
                "\n";
    pngfix::write(dir / "c.png", pngfix::rgba(n, 1, pixels));
    write_file(dir / "c.txt", refs);
}

// 62 colours still fit one-character keys, the last being "9". At 65 the keys have two characters
// from a set of 64 that runs from "_" to "$", so colour 63 is "_$" and colour 64 carries over to
// "A_".
TEST_F(Tileforge, PaletteKeysAndSize) {
    write_colour_sheet(dir, 62);
    RunResult r = forge({"-z", "1", "1", "-t", "palette", "-o", "p.txt", "c.png", "c.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string p = file("p.txt");
    EXPECT_EQ(p.substr(0, 13), "A = (0, 0, 0)");
    EXPECT_NE(p.find("\n9 = (0, 61, 0)\n"), std::string::npos) << p;
    // Starts at "Info" to leave out the "Reading" lines before it.
    EXPECT_EQ(r.out.substr(r.out.find("Info")), "Info: wrote 'p.txt', 62 palette entries\n");

    write_colour_sheet(dir, 65);
    ASSERT_EQ(forge({"-z", "1", "1", "-t", "palette", "-o", "p.txt", "c.png", "c.txt"}).status, 0);
    p = file("p.txt");
    EXPECT_EQ(p.substr(0, 14), "__ = (0, 0, 0)");
    EXPECT_NE(p.find("\n_$ = (0, 63, 0)\n"), std::string::npos) << p;
    EXPECT_NE(p.find("\nA_ = (0, 64, 0)\n"), std::string::npos) << p;
}

// Two of three colours are partly transparent. A count of 2 shows that they stand before the
// opaque one, because tRNS covers entries from the start of the palette. The fourth pixel is the
// spare cell of the 2 x 2 layout.
TEST_F(Tileforge, PaletteTransparencyEntries) {
    pngfix::write(dir / "s.png", pngfix::rgba(3, 1, {0x10101080, 0x20202040, GREEN}));
    put("s.map", "fountain\nsink\ntree\n");
    ASSERT_EQ(forge({"-z", "1", "1", "-t", "image", "-o", "o.png", "s.png", "s.map"}).status, 0);
    pngfix::decoded d = pngfix::read(dir / "o.png");
    EXPECT_EQ(d.color_type, 3);
    EXPECT_EQ(d.trns_count, 2);
    EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0x10101080, 0x20202040, GREEN, 0x20202040}));
}

// A PNG palette holds at most 256 entries, so 300 colours force RGBA. Tiles are single pixels laid
// out row by row, which makes pixel 299 the last tile.
TEST_F(Tileforge, ManyColoursMakeAnRgbaPicture) {
    write_colour_sheet(dir, 300);
    RunResult r = forge({"-z", "1", "1", "-t", "image", "-o", "o.png", "c.png", "c.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    pngfix::decoded d = pngfix::read(dir / "o.png");
    EXPECT_EQ(d.color_type, 6);
    EXPECT_EQ(d.pixels[299], 299u << 16 | 0xFF);

    // For the text format the palette becomes one of channel values, four keys a pixel.
    r = forge({"-z", "1", "1", "-t", "text", "-o", "t.txt", "c.png", "c.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string t = file("t.txt");
    EXPECT_EQ(t.substr(0, 18), "__ = (0)\n_A = (1)\n") << t.substr(0, 40);
    EXPECT_NE(t.find("\n_$ = (63)\nA_ = (64)\n"), std::string::npos);
    // The palette format gives the same channel palette, not the first channel of 256 colours.
    r = forge({"-z", "1", "1", "-t", "palette", "-o", "p.txt", "c.png", "c.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // No name was set, so the text begins with the palette, and everything before the first tile
    // line must equal the palette file.
    EXPECT_EQ(file("p.txt"), t.substr(0, t.find("# tile")));
    // With -l the text palette holds all 300 colours.
    r = forge({"-z", "1", "1", "-l", "-t", "text", "-o", "t.txt", "c.png", "c.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(file("t.txt").find("\nAX = (1, 43, 0)\n"), std::string::npos);

    // A locked palette of more than 256 colours cannot be a PNG palette: the picture is RGBA.
    r = forge({"-p", "-t", "image", "-o", "o2.png", "t.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pngfix::read(dir / "o2.png").color_type, 6);
}

// The table has 16 bits for each side, so 65536 is the first width that cannot be stored. A size
// given by -z alone is held to the same limit, without any image.
TEST_F(Tileforge, OversizedTilesCannotBeCompiled) {
    put("a.txt", "A = (1, 2, 3)\n# height 1\nsink\n{\n  " + std::string(65536, 'A') + "\n}\n");
    RunResult r = forge({"-n", "big", "-t", "binary", "-o", "o.bin", "a.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Tile dimensions 65536 x 1 are too large for a binary tileset (at most 65535)\n");
    put("b.txt", "fountain: 0x00000000\n");
    r = forge({"-z", "70000", "2", "-n", "big", "-t", "binary", "-o", "o.bin", "b.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("too large"), std::string::npos);
    // With a valid size but no name the name is asked for; with a name but no size, next, the
    // dimensions are. Hex references alone do not reveal the size.
    r = forge({"-z", "16", "16", "-t", "binary", "-o", "o.bin", "b.txt"});
    EXPECT_EQ(r.err, "Error: Binary tilesets need a name (-n)\n");
    r = forge({"-t", "binary", "-o", "o.bin", "-n", "x", "b.txt"});
    EXPECT_EQ(r.err, "Error: Cannot convert a tileset to binary without knowing the tile dimensions\n");
}

// Each row computes one output channel from the four input channels plus a constant. For (100, 50,
// 200) red is 0.5 x 100 + 0.25, which gives 50, green is 2 x 50 = 100, and blue is 200 + 100, held
// at 255. Without a fourth row alpha stays as it was.
TEST_F(Tileforge, TransformationsMakeNewImages) {
    put("a.txt",
        "# width 1\n# height 1\n"
        "A = (100, 50, 200)\n"
        "fountain; sink\n{\n  A\n}\n"
        "sub lit fountain; sub lit sink\n(\n 0.5, 0, 0, 0, 0.25\n 0, 2, 0, 0, 0\n 0, 0, 1, 0, 100\n)\n");
    RunResult r = forge({"-t", "text", "-o", "t.txt", "a.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both entries are based on the same image, so they share one new image.
    EXPECT_EQ(file("t.txt"), "A = (100, 50, 200)\nB = (50, 100, 255)\n"
                             "# tile 0 (fountain; sink)\n{\n  A\n}\n"
                             "# tile 1 (sub lit fountain; sub lit sink)\n{\n  B\n}\n");

    // "sub *" entries are each based on the reference they come from; a result with alpha 0 is
    // the one transparent colour. The first sink is overridden, so its image goes unused.
    put("b.txt", "A = (100, 100, 100)\nB = (10, 10, 10)\n"
                 "fountain\n{\n  AB\n}\nsink\n{\n  BB\n}\n"
                 "sub lit fountain; sub lit sink; sink\n(\n"
                 " 0.5, 0, 0, 0, 0\n 0, 0.5, 0, 0, 0\n 0, 0, 0.5, 0, 0\n 0, 0, 0, 0.5, 0\n)\n"
                 "sub unlit sub * sink\n(\n 1, 0, 0, 0, 1\n 0, 1, 0, 0, 1\n 0, 0, 1, 0, 1\n)\n"
                 "sub mine fountain\n(\n 1, 0, 0, 0, 0\n 0, 1, 0, 0, 0\n 0, 0, 1, 0, 0\n 0, 0, 0, 0, 0\n)\n");
    r = forge({"-k", "-t", "text", "-o", "t.txt", "b.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Half of alpha 255 is 127.5 and becomes 128. The new sink is made from the old one (10 to 5)
    // and shares its image with the lit sink. The "sub *" line still expands the overridden sink
    // too, 10 + 1 = 11, and that result is unused as well, which makes the two unused images.
    EXPECT_EQ(r.out, "Reading 'b.txt'...\nInfo: wrote 't.txt', 7 images (2 unused)\n");
    EXPECT_EQ(file("t.txt"),
              "A = (71, 108, 108)\nB = (5, 5, 5, 128)\nC = (6, 6, 6, 128)\nD = (50, 50, 50, 128)\n"
              "E = (10, 10, 10)\nF = (11, 11, 11)\nG = (100, 100, 100)\n"
              "# tile 0 (fountain)\n{\n  GE\n}\n"
              "# tile 1 (unuseds 0)\n{\n  EE\n}\n"
              "# tile 2 (sub lit fountain)\n{\n  DB\n}\n"
              "# tile 3 (sub lit sink; sink)\n{\n  BB\n}\n"
              "# tile 4 (unuseds 1)\n{\n  FF\n}\n"
              "# tile 5 (sub unlit sink)\n{\n  CC\n}\n"
              "# tile 6 (sub mine fountain)\n{\n  AA\n}\n");
}

} // namespace

namespace {

// Inputs that the fuzzers found to crash or hang a reader, with what each must now end in; every
// kept input needs a row.
TEST_F(Tileforge, FuzzRegressionsEndAsExpected) {
    // Name, exit status and expected text for one kept input. The text is searched for, not
    // compared in full.
    struct Finding {
        const char *file;
        int status;
        const char *err; // the error stream holds this
    };
    const Finding findings[] = {
        // A name of many stars, whose matching once took far too long; the map line is refused.
        {"text-many-stars.txt", 1, "line 6: Error: cannot mix map and tileset syntax\n"},
        // The same "sub *" line forty times once doubled the references each time (23 GB and
        // killed); the references a later one overrides are not expanded again.
        {"text-sub-star-repeated.txt", 0, ""},
        // Every substitution in turn over every tile: millions of real combinations, stopped at
        // the bound with the line that passes it.
        {"text-sub-star-combinations.txt", 1,
         "line 27: Error: the tile set would hold more than 1048576 references\n"},
        // 146 bytes with a table-text chunk, whose header claims a picture of 1.7 GB: refused
        // before the pixels are allocated.
        {"png-text-chunk-claims-gigabytes.png", 1, "Error reading image file: bad PNG format\n"},
        // 584 bytes with a suggested-palette chunk claiming 1.1 GB, which the PNG library once
        // allocated whole before finding the file too short.
        {"png-palette-chunk-claims-gigabytes.png", 1, "Error reading image file: bad PNG format\n"},
    };
    // Hides the fixture's member of the same name for the rest of the test; this one is the folder
    // of kept inputs.
    std::filesystem::path dir(TILEFORGE_FUZZ_REGRESSIONS);
    // Starts with every file in the folder, and the loop strikes off those that have a row, so
    // whatever remains has none.
    std::set<std::string> kept;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        kept.insert(entry.path().filename().string());
    for (const Finding &f : findings) {
        SCOPED_TRACE(f.file);
        // erase returns how many names it removed, so one call both marks the file as covered and
        // catches a row whose file is gone. Listing a file twice would fail here as well.
        ASSERT_EQ(kept.erase(f.file), 1u) << "no such kept input";
        for (const char *format : {"text", "dv4ct"}) {
            // Removes the output of the previous turn; otherwise the check for existence could be
            // satisfied by an old file.
            std::filesystem::remove(this->dir / "out");
            RunResult r = forge({"-t", format, "-o", "out", (dir / f.file).string()});
            EXPECT_EQ(r.status, f.status) << format << r.err;
            EXPECT_NE(r.err.find(f.err), std::string::npos) << format << r.err;
            // Output must exist exactly when the run succeeds, so a failing input may not leave a
            // partial file.
            EXPECT_EQ(std::filesystem::exists(this->dir / "out"), f.status == 0) << format;
        }
    }
    for (const std::string &name : kept)
        ADD_FAILURE() << name << " is kept but has no expected outcome here";
}

// Matching that tries every way to share out the letters among the stars would take far too long
// on the second pattern. The first must match walls 10; the second matches no tile and must end in
// a note, not in an error.
TEST_F(Tileforge, PatternsWithManyStarsMatch) {
    put("a.txt", "*w*a*l*l*s* *1*0*: red\n*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*9: red\n");
    RunResult r = forge({"-t", "hex", "-o", "h.txt", "a.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(file("h.txt").find("walls 10: 0xA0200000\n"), std::string::npos);
    EXPECT_NE(r.out.find("Note: deleting unknown reference '*a*a*a"), std::string::npos);
}

} // namespace

namespace {

// The text tile sets that the build compiles into the data folder.
TEST_F(Tileforge, ShippedTextTilesetsAreComplete) {
    // Has to be set by whoever starts the test. The assertion ends the test before a path is built
    // from a null pointer, which is not allowed.
    const char *dir_env = std::getenv("VELMOOR_BUILD_DIR");
    ASSERT_NE(dir_env, nullptr);
    for (const std::string name : {"textunicode", "textascii"}) {
        std::filesystem::path compiled =
            std::filesystem::path(dir_env) / "share" / "velmoor" / (name + ".dv4ct");
        // With -W each missing base tile gives a warning, so the empty error stream checked below
        // means that every base tile has a cell.
        RunResult r = forge({"-W", "-t", "hex", "-o", "h.txt", compiled.string()});
        ASSERT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(r.err, "") << name;
        std::string hex = file("h.txt");
        // The first line holds the name, so the sizes must begin right after the first newline. If
        // both searches fail, npos and npos + 1 still differ and the check fails as it should.
        EXPECT_EQ(hex.find("# width 0\n# height 0\n"), hex.find('\n') + 1) << name;
        size_t lit = hex.find("sub lit the floor of a room: "),
               unlit = hex.find("sub unlit the floor of a room: ");
        EXPECT_NE(lit, std::string::npos) << name;
        EXPECT_NE(unlit, std::string::npos) << name;
        // a corpse is drawn as remains: the catalogue's corpse cell, never the monster it was
        size_t corpse = hex.find("\ncorpse: 0x");
        ASSERT_NE(corpse, std::string::npos) << name;
        // The match starts at the newline, and "\ncorpse: " is 9 characters long; the next 10 are
        // "0x" and eight digits.
        std::string corpse_cell = hex.substr(corpse + 9, 10);
        for (const char *monster : {"grid bug", "goblin", "jackal", "dwarf", "little dog"}) {
            size_t sub = hex.find(std::string("sub corpse ") + monster + ": ");
            ASSERT_NE(sub, std::string::npos) << name << " " << monster;
            // "sub corpse " has 11 characters and ": " has 2, so the value starts 13 plus the
            // length of the monster's name after the match.
            EXPECT_EQ(hex.substr(sub + 13 + std::strlen(monster), 10), corpse_cell) << name << " " << monster;
        }
        if (name != "textascii")
            continue;
        // Visits the value of each line. The digits begin 4 characters after the colon, and the
        // character is taken from the cell with the same field helper that the program's header
        // offers.
        for (size_t pos = hex.find(": 0x"); pos != std::string::npos; pos = hex.find(": 0x", pos + 1)) {
            unsigned long cell = std::stoul(hex.substr(pos + 4, 8), nullptr, 16);
            unsigned long ch = CCHAR_CHAR.get(static_cast<uint32_t>(cell));
            // Zero stands for a cell without a character and is allowed; otherwise only printable
            // ASCII from space to '~' is. The message shows the line from its start, found by
            // searching back to the previous newline.
            EXPECT_TRUE(ch == 0 || (ch >= 0x20 && ch < 0x7F)) << hex.substr(hex.rfind('\n', pos) + 1, 60);
        }
    }
}

} // namespace
