// The working set shared by the readers, the writers and the driver, and the small helpers
// they all use.
#include "tileset.h"

#include <algorithm>

#include "tilesequence.h"

// Keeps the one global working set, ts, and the conversions made around it: tile names to numbers
// and back, palette indexes to key characters, and image indexes to output positions. append_tile
// records a reference in tiles_seen and files its position under the tile number. The sorts
// reorder tiles_seen in place and leave those recorded positions alone, so code that relies on the
// positions has to run before a sort.
const char *const fn_strings[FMT_COUNT] = {"text", "dv4ct", "map", "hex", "binary", "image", "palette"};

const char *const cchar_color_names[19] = {
    "black",       "red",      "green",  "brown",        "blue",   "magenta",     "cyan",
    "gray",        "darkgray", "orange", "bright_green", "yellow", "bright_blue", "bright_magenta",
    "bright_cyan", "white",    "samefg", "disturb",      "basefg"};

const uint8_t BINARY_MAGIC[12] = {'D', 'V', '4', 'T', 'I', 'L', 'E', 'S', 'E', 'T', 0, 0};

tileset_state ts;

void reset_tileset_state() {
    ts = tileset_state{};
}

bool tileset_holds_images() {
    return !ts.images_seen.empty();
}

size_t tileset_image_pixels() {
    if (ts.tileset_width <= 0 || ts.tileset_height <= 0)
        return 0;
    // Both factors are widened before multiplying, so the product is computed in size_t rather
    // than in long.
    return size_t(ts.tileset_width) * size_t(ts.tileset_height);
}

void append_tile(const tile &t) {
    // The position is taken before push_back, so it is the index the new entry is about to get.
    ts.references_by_tile[t.tilenumber].push_back(ts.tiles_seen.size());
    if (t.substitution == 0)
        ts.base_reference[t.tilenumber] = ts.tiles_seen.size();
    ts.tiles_seen.push_back(t);
}

namespace {

// The catalogue's names, built once: the tile sequence's own lookups scan every range, and the
// readers and writers ask for a name per reference.
struct name_table {
    std::vector<std::string> names;
    std::unordered_map<std::string, int> numbers;
};

const name_table &tile_names() {
    static const name_table table = [] {
        name_table t;
        for (int i = 0; i < TILENO_COUNT; i++) {
            const char *name = name_from_tileno(i);
            // A number without a name still gets an empty entry, which keeps the vector index
            // equal to the tile number.
            t.names.emplace_back(name ? name : "");
            if (name)
                t.numbers.emplace(name, i);
        }
        return t;
    }();
    return table;
}

} // namespace

int lookup_tile_name(const std::string &name) {
    const name_table &table = tile_names();
    auto found = table.numbers.find(name);
    if (found != table.numbers.end())
        return found->second;
    // The tile sequence also accepts looser spellings of the numbered names.
    return tileno_from_name(name.c_str(), TILENO_ANY);
}

const char *tile_name_wrapper(int tileno) {
    if (tileno >= 0 && tileno < TILENO_COUNT)
        return tile_names().names[size_t(tileno)].c_str();
    // Unknown names start at TILENO_COUNT + 1, which maps to entry 0; TILENO_COUNT itself is
    // invalid.
    if (tileno > TILENO_COUNT && size_t(tileno - TILENO_COUNT - 1) < ts.unknown_tile_names.size())
        return ts.unknown_tile_names[size_t(tileno - TILENO_COUNT - 1)].c_str();
    return "invalid tile number";
}

int palette_key_to_int(char key) {
    if (key == '_')
        return 0;
    if (key >= 'A' && key <= 'Z')
        return key - 'A' + 1;
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 27;
    if (key >= '0' && key <= '9')
        return key - '0' + 53;
    if (key == '$')
        return 63;
    return -1;
}

char palette_int_to_key(int value) {
    static const char alphabet[] = "_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789$";
    return alphabet[value & 63];
}

// A single key is shifted by one, so key 0 gives A and key 61 gives 9. A pair is base 64: key 70
// splits into 1 and 6, written AF.
void write_palette_key(FILE *out, int key, int keywidth) {
    if (keywidth == 1) {
        fputc(palette_int_to_key(key + 1), out);
    } else {
        fputc(palette_int_to_key(key / 64), out);
        fputc(palette_int_to_key(key % 64), out);
    }
}

bool compare_tiles_by_number(const tile &a, const tile &b) {
    if (a.tilenumber != b.tilenumber)
        return a.tilenumber < b.tilenumber;
    return a.substitution < b.substitution;
}

bool compare_tiles_by_image(const tile &a, const tile &b) {
    return a.image_index < b.image_index;
}

void sort_tiles_by_number() {
    std::stable_sort(ts.tiles_seen.begin(), ts.tiles_seen.end(), compare_tiles_by_number);
}

// Maps each image index to its number once empty images are dropped: [A, empty, B] gives [0, 1,
// 1].
std::vector<uint32_t> kept_image_positions() {
    std::vector<uint32_t> positions(ts.images_seen.size());
    uint32_t kept = 0;
    for (size_t i = 0; i < ts.images_seen.size(); i++) {
        positions[i] = kept;
        if (!ts.images_seen[i].empty())
            kept++;
    }
    return positions;
}
