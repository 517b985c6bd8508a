// Writing tile sets: the text forms and the compiled table, to a named file or to a stream.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "safefile.h"
#include "tilesequence.h"
#include "tileset.h"
#include "utf8conv.h"

namespace {

// put_le stores each dimension in two bytes, so this is the largest value that fits; 65536 would
// lose its top bit and be written as 0.
constexpr long MAX_BINARY_DIMENSION = 65535;
// Fallback in the current directory for when tmpfile() fails; callback_with_temp_stream removes it
// again.
constexpr const char *TEMP_FILE_NAME = "tileset-temp.bin";

// Every output of a run goes into a temporary file beside it; all of them replace their files
// only once every one is complete, so a failed run leaves each existing output as it was. As a
// compiler's outputs they are not synced (see file_flush).
struct pending_output {
    std::string failure;
    atomic_file file;
};
// open_output appends here, close_output looks entries up by their stream, and commit_outputs or
// discard_outputs empties the list. Holding pointers keeps each atomic_file at a fixed address
// while the vector grows.
std::vector<std::unique_ptr<pending_output>> pending_outputs;

// The writers ignore the results of fputc and fprintf, so errors surface here: ferror catches
// earlier failures, and fflush forces out buffered bytes so that a full disk shows up now. When
// errno is 0 the message falls back to EIO.
bool check_output(FILE *out, const char *failure) {
    if (ferror(out) || fflush(out) != 0) {
        fprintf(stderr, "%s: %s\n", failure, strerror(errno ? errno : EIO));
        return false;
    }
    return true;
}

} // namespace

// Returns null, with nothing added to the list, when the file cannot be opened. The failure text
// is kept for messages from close_output and commit_outputs.
FILE *open_output(const char *filename, const char *failure) {
    auto output = std::make_unique<pending_output>();
    if (!output->file.open(filename)) {
        perror(filename);
        return nullptr;
    }
    output->failure = failure;
    // Fetch the stream before the move below, which leaves output null.
    FILE *out = output->file.stream();
    pending_outputs.push_back(std::move(output));
    return out;
}

// Flushes and checks the stream but leaves it open and pending; replacing the target waits for
// commit_outputs. A stream that is not in the list gives false without a message.
bool close_output(FILE *out) {
    for (const auto &output : pending_outputs)
        if (output->file.stream() == out)
            return check_output(out, output->failure.c_str());
    return false;
}

// Commits in the order of opening. The first failure clears ok, which skips the commit of the
// files after it, and the list is emptied either way.
bool commit_outputs() {
    bool ok = true;
    for (const auto &output : pending_outputs)
        if (ok && !output->file.commit(file_flush::none)) {
            fprintf(stderr, "%s: %s\n", output->failure.c_str(), strerror(errno));
            ok = false;
        }
    pending_outputs.clear();
    return ok;
}

void discard_outputs() {
    pending_outputs.clear();
}

namespace {

// Writes the low bytes of value, least significant first, whatever the host's byte order: 0x1234
// with bytes = 2 gives 0x34, 0x12. bytes must not exceed 8, since a 64-bit value cannot be shifted
// by 64.
void put_le(FILE *out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        fputc(int(value >> (8 * i) & 0xFF), out);
}

std::string reference_name(const tile &t) {
    return std::string(name_from_substitution(t.substitution)) + tile_name_wrapper(t.tilenumber);
}

// Text-cell value in words; empty after printing an error.
bool describe_cell(uint32_t value, std::string &words) {
    // The packed value is split into fields and checked before words is touched, so a false return
    // leaves the caller's string unchanged. fg and bg later index cchar_color_names, so the checks
    // must come first.
    uint32_t ch = CCHAR_CHAR.get(value), fg = CCHAR_FG.get(value), bg = CCHAR_BG.get(value),
             ul = CCHAR_UNDERLINE.get(value);
    if (fg > CCHAR_FG_BASE) {
        fprintf(stderr, "Error: Illegal foreground color %d\n", int(fg));
        return false;
    }
    if (bg > CCHAR_BG_KEEP) {
        fprintf(stderr, "Error: Illegal background color %d\n", int(bg));
        return false;
    }
    // Besides rejecting values past the last code point, this bounds the UTF-8 form to four bytes
    // and a terminator, which fits the buffer below.
    if (ch > 0x10FFFF) {
        fprintf(stderr, "Error: Non-unicode character %d\n", int(ch));
        return false;
    }
    words.clear();
    auto add = [&words](const std::string &word) {
        if (!words.empty())
            words += ' ';
        words += word;
    };
    // A "keep" colour adds no word, nor does an underline value other than the two tested below.
    // The order is fixed: foreground, background, underline, character.
    if (fg != CCHAR_FG_KEEP)
        add(cchar_color_names[fg]);
    if (bg != CCHAR_BG_KEEP)
        add(std::string("bg") + cchar_color_names[bg]);
    if (ul == CCHAR_UL_REGULAR)
        add("regular");
    else if (ul == CCHAR_UL_UNDERLINED)
        add("underlined");
    if (ch) {
        char utf8[8];
        wctoutf8(ch, utf8);
        add(std::string("'") + utf8 + "'");
    }
    // Nothing added a word, so a placeholder keeps the text after the colon from being empty.
    if (words.empty())
        words = "invisible";
    return true;
}

// Writes the global ts to a stream it does not own, in the form chosen by iif. The counters are
// read after write() for the Info line.
class text_writer {
  public:
    text_writer(FILE *out, iiformat iif) : out_(out), iif_(iif) {}
    bool write();
    int images_written = 0, unused_written = 0, omitted = 0, lines_written = 0;

  private:
    void write_palette();
    bool write_images();
    bool write_image_pixels(const tile_image &image);
    bool write_references();
    // Palette lines and pixel rows both use this width, so the palette must not change size during
    // a write: 62 entries give one-character keys, 63 give two.
    int keywidth() const { return ts.palette.size() <= 62 ? 1 : 2; }

    FILE *out_;
    iiformat iif_;
    std::unordered_map<uint32_t, int> colour_index_;
    // Not set by the constructor; write_images fills it, and colour_index_, for II_SPELTOUT before
    // any pixels are written.
    int channel_index_[256];
};

// II_NONE writes the palette alone. With images, II_SPELTOUT writes palette and pixel blocks, and
// II_FILEPOS writes one line of names per image. Everything else becomes one reference line per
// tile.
bool text_writer::write() {
    bool images = tileset_holds_images();
    bool spelt_images = images && iif_ == II_SPELTOUT;
    // A negative size means unknown. It must be stopped before write_image_pixels casts the width
    // to size_t, where it would become huge.
    if (spelt_images && (ts.tileset_width < 0 || ts.tileset_height < 0)) {
        fprintf(stderr, "Error: Cannot write out images of unknown size\n");
        return false;
    }
    if (iif_ != II_NONE && !ts.tileset_name.empty())
        fprintf(out_, "# name %s\n", ts.tileset_name.c_str());
    if (iif_ != II_NONE && !spelt_images) {
        if (ts.tileset_width >= 0)
            fprintf(out_, "# width %ld\n", ts.tileset_width);
        if (ts.tileset_height >= 0)
            fprintf(out_, "# height %ld\n", ts.tileset_height);
    }
    if (spelt_images || iif_ == II_NONE)
        write_palette();
    if (iif_ == II_NONE)
        return true;
    if (images && (iif_ == II_SPELTOUT || iif_ == II_FILEPOS))
        return write_images();
    return write_references();
}

void text_writer::write_palette() {
    for (size_t i = 0; i < ts.palette.size(); i++) {
        const pixel &p = ts.palette[i];
        write_palette_key(out_, int(i), keywidth());
        // A single-channel entry keeps its value in r. Otherwise opaque colours and the
        // transparent pixel print three numbers and the rest four: (10, 20, 30, 255) loses its
        // alpha, while an opaque (71, 108, 108) prints as (71, 108, 108, 255).
        if (ts.palettechannels == 1)
            fprintf(out_, " = (%d)\n", p.r);
        else if (p == TRANSPARENT_PIXEL || (p.a == 255 && !(p.r == 71 && p.g == 108 && p.b == 108)))
            fprintf(out_, " = (%d, %d, %d)\n", p.r, p.g, p.b);
        else
            fprintf(out_, " = (%d, %d, %d, %d)\n", p.r, p.g, p.b, p.a);
    }
}

bool text_writer::write_images() {
    // The single pass over tiles_seen below relies on this order. The sort changes ts itself, and
    // being stable it keeps tiles that compare equal in their previous order.
    std::stable_sort(ts.tiles_seen.begin(), ts.tiles_seen.end(), compare_tiles_by_image);
    if (iif_ == II_SPELTOUT) {
        // Walking backwards lets the lowest index win for duplicate colours: if entries 3 and 7
        // match, 7 is stored first and 3 overwrites it.
        for (size_t i = ts.palette.size(); i-- > 0;)
            colour_index_[pixel_key(ts.palette[i])] = int(i);
        // -1 marks a channel value that is missing from the palette.
        std::fill(std::begin(channel_index_), std::end(channel_index_), -1);
        for (size_t i = ts.palette.size(); i-- > 0;)
            channel_index_[ts.palette[i].r] = int(i);
    }
    // Never reset, so tiles and images advance together. With tiles on images 0, 0 and 2, image 0
    // gets two names joined by "; ", image 1 gets none and becomes "unuseds 0", and image 2 gets
    // the third.
    size_t next_ref = 0;
    for (size_t index = 0; index < ts.images_seen.size(); index++) {
        std::string names;
        for (; next_ref < ts.tiles_seen.size() && ts.tiles_seen[next_ref].image_index <= index; next_ref++) {
            if (ts.tiles_seen[next_ref].image_index < index)
                continue;
            if (!names.empty())
                names += "; ";
            names += reference_name(ts.tiles_seen[next_ref]);
        }
        const tile_image &image = ts.images_seen[index];
        // Tested after the names are gathered, so next_ref has moved past this image's tiles.
        // images_written stays put, which keeps the printed tile numbers consecutive.
        if (image.empty()) {
            omitted++;
            continue;
        }
        if (names.empty())
            names = "unuseds " + std::to_string(unused_written++);
        if (iif_ == II_FILEPOS) {
            fprintf(out_, "%s\n", names.c_str());
        } else {
            fprintf(out_, "# tile %d (%s)\n{\n", images_written, names.c_str());
            if (!write_image_pixels(image))
                return false;
            fputs("}\n", out_);
        }
        images_written++;
        lines_written++;
    }
    return true;
}

bool text_writer::write_image_pixels(const tile_image &image) {
    size_t width = size_t(ts.tileset_width);
    // Pixels are stored row by row, and only full rows are written: at width 16, 256 pixels give
    // 16 rows.
    for (size_t y = 0; (y + 1) * width <= image.size(); y++) {
        fputs("  ", out_);
        for (size_t x = 0; x < width; x++) {
            const pixel &p = image[y * width + x];
            if (ts.palettechannels == 1) {
                // Each pixel becomes four keys, one per channel, so a row of 16 pixels with
                // one-character keys is 64 characters long.
                for (uint8_t channel : {p.r, p.g, p.b, p.a}) {
                    if (channel_index_[channel] < 0) {
                        fprintf(stderr, "Error: pixel (%d, %d, %d, %d) not in palette\n", p.r, p.g, p.b, p.a);
                        return false;
                    }
                    write_palette_key(out_, channel_index_[channel], keywidth());
                }
                continue;
            }
            // find is used because operator[] would insert index 0 for an unknown colour and hide
            // the error.
            auto found = colour_index_.find(pixel_key(p));
            if (found == colour_index_.end()) {
                fprintf(stderr, "Error: pixel (%d, %d, %d, %d) not in palette\n", p.r, p.g, p.b, p.a);
                return false;
            }
            write_palette_key(out_, found->second, keywidth());
        }
        fputc('\n', out_);
    }
    return true;
}

bool text_writer::write_references() {
    bool images = tileset_holds_images();
    std::vector<uint32_t> positions;
    // Image tiles are listed in image order and need their indexes translated through positions;
    // text cells are listed by tile number.
    if (images) {
        std::stable_sort(ts.tiles_seen.begin(), ts.tiles_seen.end(), compare_tiles_by_image);
        positions = kept_image_positions();
    } else {
        sort_tiles_by_number();
    }
    for (const tile &t : ts.tiles_seen) {
        std::string name = reference_name(t);
        if (iif_ == II_SPELTOUT && !images) {
            std::string words;
            if (!describe_cell(t.image_index, words))
                return false;
            fprintf(out_, "%s: %s\n", name.c_str(), words.c_str());
        } else {
            // Without images, image_index holds the cell value itself and is written as it is. The
            // bounds test also passes an index beyond positions through unchanged instead of
            // reading past the vector.
            uint32_t value =
                images && t.image_index < positions.size() ? positions[t.image_index] : t.image_index;
            fprintf(out_, "%s: 0x%08X\n", name.c_str(), value);
        }
        lines_written++;
    }
    return true;
}

// Runs `write` on a temporary stream and hands the bytes to `callback`.
template <typename Writer> bool callback_with_temp_stream(Writer write, bytes_callback callback) {
    // Stays null when tmpfile() works, since that file disappears on closing; otherwise it tells
    // finish which file to remove.
    const char *named = nullptr;
    FILE *tmp = tmpfile();
    if (!tmp) {
        named = TEMP_FILE_NAME;
        tmp = fopen(named, "w+b");
        if (!tmp) {
            fprintf(stderr, "Error opening temporary file '%s': %s", named, strerror(errno));
            return false;
        }
    }
    // Each path after a successful open must run this once. Closing comes first because some
    // platforms refuse to remove an open file.
    auto finish = [&] {
        fclose(tmp);
        if (named)
            remove(named);
    };
    if (!write(tmp)) {
        finish();
        return false;
    }
    // An update stream needs a flush or a reposition between writing and reading; rewind then
    // starts the reading at byte 0.
    fflush(tmp);
    rewind(tmp);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    // Reads until fread returns 0: 70000 bytes arrive as 65536, then 4464.
    while ((n = fread(buffer, 1, sizeof buffer, tmp)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    finish();
    // A writer can succeed without output, such as II_NONE with an empty palette; that counts as
    // an error and the callback is not called.
    if (bytes.empty()) {
        fprintf(stderr, "Error: empty input file\n");
        return false;
    }
    // The bytes belong to this function's vector, so the pointer is valid only during the call.
    return callback(bytes.data(), bytes.size());
}

} // namespace

// With out given, filename is not used, nothing is printed on success and the caller finishes the
// stream. Otherwise the file is opened as a pending output, which still needs commit_outputs.
bool write_text_tileset_inner(const char *filename, FILE *out, iiformat iif) {
    FILE *stream = out ? out : open_output(filename, "Error: Completing writing a text file");
    if (!stream)
        return false;
    text_writer writer(stream, iif);
    bool ok = writer.write();
    if (out)
        return ok;
    // close_output is evaluated first, so a stream error is reported even when the writer has
    // already failed.
    if (!close_output(stream) || !ok)
        return false;
    // The order of the branches matters: when an image set has both unused and omitted images,
    // only the unused count is shown.
    if (iif == II_NONE)
        printf("Info: wrote '%s', %d palette entries\n", filename, int(ts.palette.size()));
    else if (iif == II_SPELTOUT && tileset_holds_images() && writer.unused_written)
        printf("Info: wrote '%s', %d images (%d unused)\n", filename, writer.images_written,
               writer.unused_written);
    else if (iif == II_SPELTOUT && tileset_holds_images() && writer.omitted)
        printf("Info: wrote '%s', %d images (%d omitted)\n", filename, writer.images_written, writer.omitted);
    else if (iif == II_SPELTOUT && tileset_holds_images())
        printf("Info: wrote '%s', %d images\n", filename, writer.images_written);
    else if (iif == II_FILEPOS && tileset_holds_images())
        printf("Info: wrote '%s', %d tile names\n", filename, writer.lines_written);
    else
        printf("Info: wrote '%s', %d tile references\n", filename, writer.lines_written);
    return true;
}

bool write_text_tileset(const char *filename, iiformat iif) {
    return write_text_tileset_inner(filename, nullptr, iif);
}

bool callback_with_text_tileset(bytes_callback callback, iiformat iif) {
    return callback_with_temp_stream([iif](FILE *tmp) { return write_text_tileset_inner(nullptr, tmp, iif); },
                                     callback);
}

// The layout is the magic, a fixed-size name, width and height in two bytes each, then 16 bytes
// per tile: number 4, substitution 8, value 4. A hundred tiles take 1600 bytes after the header.
bool write_binary_tileset_inner(const char *filename, FILE *out) {
    FILE *stream = out ? out : open_output(filename, "Error: Completing writing a binary file");
    if (!stream)
        return false;
    // The header has no way to say "unknown": -1 cut to two bytes would read as 65535.
    if (ts.tileset_width < 0 || ts.tileset_height < 0) {
        fprintf(stderr, "Error: Cannot convert a tileset to binary without knowing the tile dimensions\n");
        return false;
    }
    if (ts.tileset_width > MAX_BINARY_DIMENSION || ts.tileset_height > MAX_BINARY_DIMENSION) {
        fprintf(stderr, "Error: Tile dimensions %ld x %ld are too large for a binary tileset (at most %ld)\n",
                ts.tileset_width, ts.tileset_height, MAX_BINARY_DIMENSION);
        return false;
    }
    if (ts.tileset_name.empty()) {
        fprintf(stderr, "Error: Binary tilesets need a name (-n)\n");
        return false;
    }
    sort_tiles_by_number();
    fwrite(BINARY_MAGIC, 1, sizeof BINARY_MAGIC, stream);
    // The zeroed buffer pads short names and min cuts long ones, so the fields after it stay at
    // fixed offsets. A name that fills the field has no terminating zero.
    char name[MAX_TILESET_NAME] = {};
    std::memcpy(name, ts.tileset_name.data(), std::min(ts.tileset_name.size(), sizeof name));
    fwrite(name, 1, sizeof name, stream);
    put_le(stream, uint64_t(ts.tileset_width), 2);
    put_le(stream, uint64_t(ts.tileset_height), 2);
    bool images = tileset_holds_images();
    std::vector<uint32_t> positions = images ? kept_image_positions() : std::vector<uint32_t>{};
    for (const tile &t : ts.tiles_seen) {
        put_le(stream, uint32_t(t.tilenumber), 4);
        put_le(stream, t.substitution, 8);
        put_le(stream, images && t.image_index < positions.size() ? positions[t.image_index] : t.image_index,
               4);
    }
    // A stream passed in is not in pending_outputs, so close_output would return false for it.
    if (out)
        return true;
    if (!close_output(stream))
        return false;
    printf("Info: wrote '%s', %d tile references\n", filename, int(ts.tiles_seen.size()));
    return true;
}

bool write_binary_tileset(const char *filename) {
    return write_binary_tileset_inner(filename, nullptr);
}

bool callback_with_binary_tileset(bytes_callback callback) {
    return callback_with_temp_stream([](FILE *tmp) { return write_binary_tileset_inner(nullptr, tmp); },
                                     callback);
}
