// Unit tests of the tile compiler's internal pieces: palette keys, palette order, duplicate
// references and palette building.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

#include "testsupport/process.h"

#include "tileset.h"

namespace {

// Palette building and duplicate removal work on the global ts, so it is reset on both sides of a
// test; otherwise tiles or colours left by one test would count as input to the next.
class TilesetState : public ::testing::Test {
  protected:
    void SetUp() override { reset_tileset_state(); }
    void TearDown() override { reset_tileset_state(); }
};

// Captures the key through a memory stream. The zeroed buffer terminates the text, and fclose must
// come before the return because the stream may hold its output until it is flushed.
std::string key_text(int entry, int width) {
    char buffer[8] = {};
    FILE *out = fmemopen(buffer, sizeof buffer, "w");
    write_palette_key(out, entry, width);
    fclose(out);
    return buffer;
}

TEST(PaletteKeys, AlphabetAndWidths) {
    const std::string alphabet = "_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789$";
    for (int v = 0; v < 64; v++) {
        EXPECT_EQ(palette_key_to_int(alphabet[size_t(v)]), v);
        EXPECT_EQ(palette_int_to_key(v), alphabet[size_t(v)]);
    }
    for (char c : std::string(" !#%&*+-./:;<=>?@[]^`{|}~"))
        EXPECT_EQ(palette_key_to_int(c), -1) << c;
    // One-character keys start at "A": "_" alone is never written.
    struct Case {
        int entry, width;
        const char *key;
    };
    // With width 1 the value written is entry + 1, so entry 61 becomes 62, which is "9". With
    // width 2 there is no shift and the entry is written in base 64, high digit first: 64 = 1 * 64
    // + 0 gives "A_".
    for (const Case &c : std::vector<Case>{{0, 1, "A"},
                                           {25, 1, "Z"},
                                           {26, 1, "a"},
                                           {52, 1, "0"},
                                           {61, 1, "9"},
                                           {0, 2, "__"},
                                           {1, 2, "_A"},
                                           {63, 2, "_$"},
                                           {64, 2, "A_"},
                                           {4095, 2, "$$"}})
        EXPECT_EQ(key_text(c.entry, c.width), c.key) << c.entry;
}

TEST(PaletteOrder, AlphaThenSumIsStable) {
    std::vector<pixel> palette = {{90, 0, 0, 255}, {0, 0, 0, 0},    {30, 30, 30, 255}, {0, 90, 0, 255},
                                  {1, 1, 1, 128},  {0, 0, 90, 255}, {200, 0, 0, 128}};
    reset_tileset_state();
    ts.palette = palette;
    merge_options opts;
    // Alpha ascending decides first, then r + g + b. The four opaque colours all sum to 90, so
    // their result depends on stability alone.
    sort_palette(opts);
    // Equal sums keep the order in which the colours were met.
    std::vector<pixel> expected = {{0, 0, 0, 0},      {1, 1, 1, 128},  {200, 0, 0, 128}, {90, 0, 0, 255},
                                   {30, 30, 30, 255}, {0, 90, 0, 255}, {0, 0, 90, 255}};
    EXPECT_EQ(ts.palette, expected);

    ts.palette = {{9, 0, 0, 0}, {3, 0, 0, 0}, {7, 0, 0, 0}};
    ts.palettechannels = 1;
    opts.format = FMT_DV4CT;
    sort_palette(opts);
    EXPECT_EQ(ts.palette[0].r, 9) << "channel palettes stay unsorted for picture formats";
    opts.format = FMT_TEXT;
    sort_palette(opts);
    EXPECT_EQ(ts.palette, (std::vector<pixel>{{3, 0, 0, 0}, {7, 0, 0, 0}, {9, 0, 0, 0}}));
}

TEST_F(TilesetState, DuplicatesKeepTheLaterReferenceInReadingOrder) {
    for (tile t :
         std::vector<tile>{{5, 0, 1}, {6, 0, 2}, {5, 8, 3}, {5, 0, 4}, {7, 0, 5}, {6, 0, 6}, {5, 8, 7}})
        append_tile(t);
    // Entries match when their first two fields agree: {5, 0} occurs with images 1 and 4, and only
    // 4 stays, at its later position.
    remove_duplicate_references(false);
    std::vector<uint32_t> values;
    for (const tile &t : ts.tiles_seen)
        values.push_back(t.image_index);
    EXPECT_EQ(values, (std::vector<uint32_t>{4, 5, 6, 7}));
}

TEST(ImageTransformation, RoundsClampsAndKeepsTransparencyCanonical) {
    // Four rows of five, one per output channel, the fifth number being a constant: red 3 gives
    // 0.5 * 3 + 0.5 = 2, green 10 - 20 clamps to 0, blue 2 * 200 clamps to 255. With three
    // channels the alpha row is not applied, so 77 survives.
    const double t[20] = {0.5, 0, 0, 0, 0.5, 0, 1, 0, 0, -20, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(image_transformation(t, 3, {3, 10, 200, 77}), (pixel{2, 0, 255, 77}));
    EXPECT_EQ(image_transformation(t, 4, {3, 30, 200, 77}), (pixel{71, 108, 108, 0}));
    EXPECT_EQ(clamp_channel(2.5), 3.0); // to nearest, halves up
    EXPECT_EQ(clamp_channel(50.5), 51.0);
    EXPECT_EQ(clamp_channel(255.5), 255.0);
    EXPECT_EQ(clamp_channel(-3.0), 0.0);
}

TEST_F(TilesetState, FullPaletteTurnsIntoChannelValues) {
    tile_image image;
    for (int i = 0; i < 256; i++)
        image.push_back({uint8_t(i), uint8_t(255 - i), 0, 255});
    // The 257th distinct colour, one more than the palette holds.
    image.push_back({7, 7, 7, 200});
    for (output_format format : {FMT_TEXT, FMT_DV4CT}) {
        reset_tileset_state();
        ts.tileset_width = long(image.size());
        ts.tileset_height = 1;
        ts.images_seen = {image};
        ts.tiles_seen = {{0, 0, 0}};
        merge_options opts;
        opts.format = format;
        ASSERT_TRUE(build_palette(opts));
        EXPECT_EQ(ts.palettechannels, 1);
        ASSERT_EQ(ts.palette.size(), 256u);
        if (format == FMT_TEXT) {
            // Rebuilt from the colours' channels, first occurrence first.
            std::vector<int> first;
            for (size_t i = 0; i < 4; i++)
                first.push_back(ts.palette[i].r);
            // Pixel 0 is (0, 255, 0, 255) and pixel 1 is (1, 254, 0, 255); dropping repeated
            // values leaves 0, 255, 1, 254.
            EXPECT_EQ(first, (std::vector<int>{0, 255, 1, 254}));
        } else {
            // Picture formats stop building: the picture will be RGBA.
            EXPECT_EQ(ts.palette[255], (pixel{255, 0, 0, 255}));
        }
    }
}

} // namespace

namespace {

bool load_text(std::string text) {
    return load_text_tileset(reinterpret_cast<uint8_t *>(text.data()), text.size());
}

} // namespace

// A "sub *" line adds to the references that stand, not to those a later one overrides: ten
// copies of one line add ten references a tile, where expanding every one doubled them (a
// million and more here).
TEST_F(TilesetState, RepeatedSubStarLinesGrowTheReferencesLinearly) {
    std::string text = "*: red\n";
    for (int i = 0; i < 10; i++)
        text += "sub lit sub * *: blue\n";
    ASSERT_TRUE(load_text(text));
    size_t tiles = 0;
    for (const tile &t : ts.tiles_seen)
        tiles += t.substitution == 0;
    EXPECT_EQ(ts.tiles_seen.size(), tiles * 11);
}

namespace {

// A stream over a file's bytes that notes the most memory the process held in large blocks
// while the reader pulled from it: a buffer sized from a claim is held when its bytes are read.
struct watched_bytes {
    std::string data;
    size_t pos = 0;
    size_t most_held = 0;
};

ssize_t watched_read(void *cookie, char *buf, size_t size) {
    auto *w = static_cast<watched_bytes *>(cookie);
    w->most_held = std::max(w->most_held, size_t(mallinfo2().hblkhd));
    size_t n = std::min(size, w->data.size() - w->pos);
    std::memcpy(buf, w->data.data() + w->pos, n);
    w->pos += n;
    return ssize_t(n);
}

int watched_seek(void *cookie, off64_t *offset, int whence) {
    auto *w = static_cast<watched_bytes *>(cookie);
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off64_t(w->pos) : off64_t(w->data.size());
    if (base + *offset < 0 || base + *offset > off64_t(w->data.size()))
        return -1;
    w->pos = size_t(base + *offset);
    *offset = off64_t(w->pos);
    return 0;
}

} // namespace

// Pictures whose claims are far larger than the file: no buffer is sized from the claim, so each
// is refused before the gigabyte it asks for.
TEST_F(TilesetState, APictureIsSizedByTheFileNotByItsHeader) {
    struct Claim {
        const char *file;
        bool seekable; // a file, or a pipe whose length is unknown
    } claims[] = {
        // 146 bytes with a table-text chunk, whose header claims 20600 x 20600 pixels: no more
        // rows than the bytes left could inflate to are allocated
        {"png-text-chunk-claims-gigabytes.png", true},
        // 584 bytes with a suggested-palette chunk claiming 1.1 GB
        {"png-palette-chunk-claims-gigabytes.png", true},
        {"png-palette-chunk-claims-gigabytes.png", false},
    };
    for (const Claim &c : claims) {
        SCOPED_TRACE(std::string(c.file) + (c.seekable ? " from a file" : " from a pipe"));
        watched_bytes w;
        w.data = testsupport::read_file(std::string(TILEFORGE_FUZZ_REGRESSIONS) + "/" + c.file);
        FILE *in =
            fopencookie(&w, "rb", {watched_read, nullptr, c.seekable ? watched_seek : nullptr, nullptr});
        ASSERT_NE(in, nullptr);
        setvbuf(in, nullptr, _IONBF, 0); // every read the reader makes reaches the watch
        char signature[8];
        ASSERT_EQ(fread(signature, 1, 8, in), 8u);
        EXPECT_FALSE(load_png_file(in));
        EXPECT_LT(w.most_held, size_t(64) << 20);
    }
}
