// The tile compiler's working set and the readers and writers of its formats. One run of the
// program is one merge, so the state is process-wide; `reset_tileset_state` starts afresh (for
// the fuzzers and unit tests, which run many merges in one process).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

struct pixel {
    uint8_t r, g, b, a;
    bool operator==(const pixel &) const = default;
};

inline constexpr pixel TRANSPARENT_PIXEL = {71, 108, 108, 0};

inline uint32_t pixel_key(pixel p) {
    return uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16 | uint32_t(p.a) << 24;
}

// Every pixel with alpha 0 is stored as the one transparent colour.
inline pixel canonical_pixel(pixel p) {
    return p.a == 0 ? TRANSPARENT_PIXEL : p;
}

struct tile {
    int tilenumber; // -1 once deleted
    unsigned long long substitution;
    uint32_t image_index; // image index, or a text-cell value in a text-based set
};

using tile_image = std::vector<pixel>; // empty once dropped

enum output_format { FMT_TEXT, FMT_DV4CT, FMT_MAP, FMT_HEX, FMT_BINARY, FMT_IMAGE, FMT_PALETTE, FMT_COUNT };
extern const char *const fn_strings[FMT_COUNT];

// Text-cell colour names: 16 colours, then "samefg", "disturb" and "basefg".
extern const char *const cchar_color_names[19];
// A compiled table starts with these 12 bytes.
extern const uint8_t BINARY_MAGIC[12];

enum iiformat { II_HEX, II_SPELTOUT, II_FILEPOS, II_NONE };

inline constexpr int MAX_PALETTE_SIZE = 4096;
inline constexpr int MAX_PNG_PALETTE_SIZE = 256;
inline constexpr int MAX_TILESET_NAME = 80;
// Far beyond any real set (the shipped ones hold a few thousand), and small enough that
// "sub *" lines that multiply the references end in an error naming the line, not in gigabytes.
inline constexpr size_t MAX_TILE_REFERENCES = size_t(1) << 20;

struct tileset_state {
    // The merged tile set.
    std::string tileset_name;
    long tileset_width = -1, tileset_height = -1;
    std::vector<tile> tiles_seen;
    std::vector<tile_image> images_seen;
    int start_of_reference_image = 0;

    // Names kept under -u; the name at index i is tile number 1025 + i.
    bool copy_unknown_tile_names = false;
    std::vector<std::string> unknown_tile_names;
    std::unordered_map<std::string, int> unknown_name_index;

    // Per tile number, the positions of its references in tiles_seen, in reading order; the
    // text reader's "based-on" and "sub *" lookups go through it so that they stay linear.
    std::unordered_map<int, std::vector<size_t>> references_by_tile;
    std::unordered_map<int, size_t> base_reference; // latest reference with an empty mask

    // The palette: colour mode (4 channels) holds whole colours, channel mode (1 channel) holds
    // single channel values in the first byte of each entry.
    std::vector<pixel> palette;
    int palettechannels = 4;
    bool palette_locking = false, palette_locked = false;

    bool image_locking = false, image_locked = false;
    std::vector<tile_image> locked_images_seen;

    // Pictures with more pixels than this are refused before decoding.
    uint64_t max_picture_pixels = uint64_t(1) << 29;
    // A set that would hold more references than this is refused at the line that passes it.
    size_t max_references = MAX_TILE_REFERENCES;
};

extern tileset_state ts;

void reset_tileset_state();
bool tileset_holds_images();
size_t tileset_image_pixels();
// Appends to tiles_seen and keeps references_by_tile in step.
void append_tile(const tile &t);
// The tile name of a reference: catalogue names, then the names kept under -u.
const char *tile_name_wrapper(int tileno);
// Tile number of a catalogue name, -1 when there is none.
int lookup_tile_name(const std::string &name);

// Palette keys of the text format.
int palette_key_to_int(char key);
char palette_int_to_key(int value);
void write_palette_key(FILE *out, int key, int keywidth);

// Reference order for writing: compiled tables by tile number then mask; images by image index.
bool compare_tiles_by_number(const tile &a, const tile &b);
bool compare_tiles_by_image(const tile &a, const tile &b);
void sort_tiles_by_number();
// Position of each image among the images that remain (non-empty entries before it).
std::vector<uint32_t> kept_image_positions();

// Readers (tileset-read.cpp and tileset-image.cpp): each merges into the working set and
// answers false after printing its message.
bool load_text_tileset(uint8_t *data, size_t size);
double clamp_channel(double value);
pixel image_transformation(const double *t, int rows, pixel p);
bool load_binary_tileset(const uint8_t *data, size_t size);
bool load_png_file(FILE *in);

// Writers (tileset-write.cpp and tileset-image.cpp).
using bytes_callback = bool (*)(const uint8_t *data, size_t len);
bool write_text_tileset(const char *filename, iiformat iif);
bool write_text_tileset_inner(const char *filename, FILE *out, iiformat iif);
bool callback_with_text_tileset(bytes_callback callback, iiformat iif);
bool write_binary_tileset(const char *filename);
bool write_binary_tileset_inner(const char *filename, FILE *out);
bool callback_with_binary_tileset(bytes_callback callback);
bool write_png_file(const char *filename, bool add_dvTb_dvTs);
// A named output, written into a temporary file until commit_outputs() puts every output of
// the run in place; discard_outputs() drops them all. `failure` starts the message printed
// (with the system's error text) when completing the file fails. Null after printing the error.
FILE *open_output(const char *filename, const char *failure);
// Checks that every byte so far reached the temporary file; prints the failure message if not.
bool close_output(FILE *out);
bool commit_outputs();
void discard_outputs();

// Post-processing of the merged set (tileset-merge.cpp).
struct merge_options {
    output_format format = FMT_TEXT;
    bool keep_unused_images = false;
    bool warn_missing_base_tiles = false;
    bool adjust_colours = false;
    bool large_palettes = false;
    bool edit_transparency = false;
    uint8_t transparent_r = 0, transparent_g = 0, transparent_b = 0;
};
bool apply_image_lock();
void remove_duplicate_references(bool warn_missing_base_tiles);
bool build_palette(const merge_options &opts);
void sort_palette(const merge_options &opts);
bool compare_pixels_alpha_then_rgb(const pixel &a, const pixel &b);
bool compare_pixels_red(const pixel &a, const pixel &b);
// The whole post-processing; false after an error message.
bool process_merged_tileset(const merge_options &opts);
