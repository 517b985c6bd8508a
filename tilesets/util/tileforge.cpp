// tileforge: reads any number of tile sets, merges them, and writes the result in one format.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "catalogue.h"
#include "safefile.h"
#include "tileset.h"

// The program exports the drawing information under its plain name; taking its address keeps
// the definition in the link.
dv_drawing_info *(*volatile const exported_drawing_info)() = dv_get_drawing_info;

namespace {

const char usage_text[] = "Usage: tileforge options file [file [...]]\n"
                          "      This utility combines any number of tilesets into one,\n"
                          "      and/or converts a tileset between formats.\n"
                          "\n"
                          "      All output formats are also valid input formats; when\n"
                          "      using a two-file format, give the image first, then the\n"
                          "      other file.\n"
                          "\n"
                          "      The following options must be given:\n"
                          "      -o outfile        The file to output into\n"
                          "                        [if outputting multiple files, the\n"
                          "                         extension of each will be overridden]\n"
                          "      -t format         The format to output in:\n"
                          "          For image-based tilesets:\n"
                          "              -t text      Ashcairn-style text format [.txt]\n"
                          "              -t dv4ct     Durnvale 4 compiled tileset [.dv4ct]\n"
                          "              -t map       Image, tilemap for it [.png, .map]\n"
                          "              -t hex       Image, references to it [.png, .txt]\n"
                          "              -t binary    Like 'hex' but in binary [.png, .bin]\n"
                          "              -t image     Image only; discard metadata [.png]\n"
                          "          For text-based tilesets:\n"
                          "              -t text      Editable text format [.txt]\n"
                          "              -t hex       Compiled text format [.txt]\n"
                          "              -t dv4ct     Durnvale 4 compiled tileset [.dv4ct]\n"
                          "              -t binary    Equivalent to 'dv4ct' [.bin]\n"
                          "\n"
                          "      The following options must be given if they aren't present\n"
                          "      in the input files:\n"
                          "      -z width height   The size of one tile\n"
                          "      -n name           The name of the tileset\n"
                          "\n"
                          "      Other recognised options:\n"
                          "      -p file           Lock the palette to the given file\n"
                          "      -i file           Lock the image to the given file\n"
                          "      -f                Adjust colors to match a locked palette\n"
                          "      -b r g b          Edit the given color to transparent\n"
                          "      -l                Allow large palettes\n"
                          "      -k                Keep unused tile images\n"
                          "      -u                Copy unrecognised tile names\n"
                          "      -W                Warn if base tiles are missing\n";

// read_input_file compares the first eight bytes with this before trying any other format.
constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Every caller is reached before write_output runs, so ending the process here skips no pending
// commit or discard of that function's outputs.
[[noreturn]] void fail_run() {
    exit(1);
}

[[noreturn]] void usage_error() {
    fputs(usage_text, stderr);
    fail_run();
}

// The rest of the stream after the header bytes already read, as one buffer.
bool slurp_file(FILE *in, const uint8_t *header, size_t headerlen, const char *unlink_after,
                bool (*callback)(uint8_t *, size_t)) {
    // The header bytes were consumed to recognise the format, and a pipe cannot be rewound, so
    // they go back in front of the rest here.
    std::vector<uint8_t> buffer(header, header + headerlen);
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, in)) > 0)
        buffer.insert(buffer.end(), chunk, chunk + n);
    // The stream belongs to this function once passed in: it is closed before the callback runs,
    // whatever the callback answers.
    fclose(in);
    if (unlink_after)
        remove(unlink_after);
    if (buffer.empty()) {
        fprintf(stderr, "Error: empty input file\n");
        return false;
    }
    return callback(buffer.data(), buffer.size());
}

// Needed because slurp_file takes a callback with a mutable pointer, and a pointer to
// load_binary_tileset, which takes const data, does not convert to that type.
bool binary_callback(uint8_t *data, size_t size) {
    return load_binary_tileset(data, size);
}

// No line of a text tile set comes near this: a row of the widest image a compiled table can
// describe (65535 pixels with two-letter palette keys) is 131072 bytes. Endless input such as a
// device ends here instead of filling memory.
constexpr size_t MAX_TEXT_LINE = 1 << 20;

// Text is read with line ends as the platform's text mode would give them: a carriage return
// before a line feed is not part of the line.
bool read_text_file(FILE *in, const char *filename, const uint8_t *header, size_t headerlen) {
    capped_line_reader reader(in, MAX_TEXT_LINE);
    // The bytes taken for format detection are part of the first line or lines; without them the
    // text would start up to 12 bytes late.
    reader.put_back(std::string_view(reinterpret_cast<const char *>(header), headerlen));
    std::vector<uint8_t> text;
    std::string line;
    line_status status;
    while ((status = reader.next(line)) == line_status::line) {
        text.insert(text.end(), line.begin(), line.end());
        // A final line without a line feed stays without one, so "a\nb" comes out as "a\nb" and
        // not "a\nb\n".
        if (!reader.last_line_unterminated())
            text.push_back('\n');
    }
    // Saved first because fclose may overwrite errno before the message below uses it.
    int read_errno = errno;
    fclose(in);
    if (status == line_status::too_long) {
        fprintf(stderr, "line %ld: Error: line longer than %zu bytes\n", reader.line_number(), MAX_TEXT_LINE);
        return false;
    }
    if (status == line_status::error) {
        fprintf(stderr, "%s: %s\n", filename, strerror(read_errno));
        return false;
    }
    if (text.empty()) {
        fprintf(stderr, "Error: empty input file\n");
        return false;
    }
    // Parsing starts only when the whole file has been read, so an overlong line or a read error
    // near the end leaves the working set as it was.
    return load_text_tileset(text.data(), text.size());
}

// The format is recognised by content alone; the file name's extension plays no part. Whichever
// reader is chosen takes over the open stream and closes it.
bool read_input_file(const char *filename) {
    printf("Reading '%s'...\n", filename);
    // Flushed so that the progress text comes out ahead of messages the readers print to stderr,
    // even when stdout is buffered into a pipe.
    fflush(stdout);
    FILE *in = fopen(filename, "rb");
    if (!in) {
        perror(filename);
        return false;
    }
    uint8_t header[12];
    // Exactly eight bytes at first: the PNG reader tells libpng that only the signature is gone,
    // so taking twelve at once would lose the start of the next chunk.
    size_t got = fread(header, 1, 8, in);
    if (got == 8 && memcmp(header, PNG_SIGNATURE, 8) == 0)
        return load_png_file(in);
    // Four more bytes complete the compiled table's magic. A file shorter than eight bytes skips
    // this and ends up as text with whatever was read.
    if (got == 8)
        got += fread(header + 8, 1, 4, in);
    if (got == 12 && memcmp(header, BINARY_MAGIC, sizeof BINARY_MAGIC) == 0)
        return slurp_file(in, header, got, nullptr, binary_callback);
    // Text has no signature, so anything unrecognised lands here; a 5-byte file arrives with a
    // header length of 5, an empty one with 0.
    return read_text_file(in, filename, header, got);
}

// Accepts a whole argument or nothing: "12x" fails because strtol stops at the x. On failure
// `value` is left untouched, and both limits are inclusive.
bool parse_decimal(const char *text, long min, long max, long &value) {
    // An empty string has to be refused here, since strtol would answer 0 with `end` at the
    // terminator and it would pass as a number.
    if (!*text)
        return false;
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old value would make a good number
    // fail.
    errno = 0;
    long parsed = strtol(text, &end, 10);
    if (*end || errno || parsed < min || parsed > max)
        return false;
    value = parsed;
    return true;
}

// Cuts at the last dot only: "set.v2.png" gives "set.v2", and a name without a dot comes back
// unchanged. The two-file formats append their own extensions to the result.
std::string output_stem(const std::string &outfile) {
    size_t dot = outfile.rfind('.');
    return dot == std::string::npos ? outfile : outfile.substr(0, dot);
}

// Maps the format to one or two writer calls. What they produce stays in temporary files until run
// commits, so when the second of a pair fails, the first is not put in place either.
bool write_output(output_format format, const std::string &outfile) {
    bool images = tileset_holds_images();
    // With a locked image the tiles come from a picture that exists already, so the two-file
    // formats then write only their table or text half.
    bool image_out = !ts.image_locked;
    std::string stem = output_stem(outfile);
    switch (format) {
    case FMT_TEXT:
        return write_text_tileset(outfile.c_str(), II_SPELTOUT);
    case FMT_PALETTE:
        return write_text_tileset(outfile.c_str(), II_NONE);
    // With tile images this format is a PNG that carries the tables in its own chunks; without
    // them it is the bare compiled table.
    case FMT_DV4CT:
        if (!images)
            return write_binary_tileset(outfile.c_str());
        return !image_out || write_png_file(outfile.c_str(), true);
    case FMT_IMAGE:
        if (!images) {
            fprintf(stderr, "Error: Cannot write image with no image\n");
            return false;
        }
        return !image_out || write_png_file(outfile.c_str(), false);
    // "-o set.png" gives set.png and set.map. The picture goes first, and the && keeps the map
    // from being started when it fails.
    case FMT_MAP:
        if (!images) {
            fprintf(stderr, "Error: Cannot write map + image with no image\n");
            return false;
        }
        return (!image_out || write_png_file((stem + ".png").c_str(), false)) &&
               write_text_tileset((stem + ".map").c_str(), II_FILEPOS);
    case FMT_HEX:
        if (!images)
            return write_text_tileset(outfile.c_str(), II_HEX);
        return (!image_out || write_png_file((stem + ".png").c_str(), false)) &&
               write_text_tileset((stem + ".txt").c_str(), II_HEX);
    case FMT_BINARY:
        if (!images)
            return write_binary_tileset(outfile.c_str());
        return (!image_out || write_png_file((stem + ".png").c_str(), false)) &&
               write_binary_tileset((stem + ".bin").c_str());
    // Only the number of formats, not one of them; handle_option never stores it because its
    // search stops below FMT_COUNT.
    case FMT_COUNT:
        break;
    }
    return false;
}

struct command_line {
    std::string outfile;
    // An int rather than output_format, so that -1 can stand for "no -t seen"; run converts it
    // after checking.
    int format = -1;
    merge_options opts;
    long images_width = -1, images_height = -1; // the size the first tile images were read with
};

// Also the answer to a known option with too few arguments, so both cases print the usage text.
[[noreturn]] void unknown_option(const char *arg) {
    fprintf(stderr, "Error: Unknown option '%s'\n", arg);
    usage_error();
}

// Handles the option at argv[i]; answers the number of arguments it used.
int handle_option(int argc, char **argv, int i, command_line &cl) {
    const char *arg = argv[i];
    // i + count is the index of the last argument needed. For "tileforge -z 32", argc is 3 and i
    // is 1, so 1 + 2 reaches argc and the option is refused before argv is read past its end.
    auto need = [&](int count) {
        if (i + count >= argc)
            unknown_option(arg);
    };
    if (!strcmp(arg, "-o")) {
        need(1);
        cl.outfile = argv[i + 1];
        return 2;
    }
    if (!strcmp(arg, "-t")) {
        need(1);
        // The index in fn_strings is the enum value itself, so the two must keep the same order.
        for (int f = 0; f < FMT_COUNT; f++)
            if (!strcmp(argv[i + 1], fn_strings[f])) {
                cl.format = f;
                return 2;
            }
        fprintf(stderr, "Error: unknown format '%s'\n", argv[i + 1]);
        fail_run();
    }
    if (!strcmp(arg, "-z")) {
        need(2);
        long w = 0, h = 0;
        bool ok =
            parse_decimal(argv[i + 1], 0, 2147483646, w) && parse_decimal(argv[i + 2], 0, 2147483646, h);
        // Both sides zero means a text-based set, but a single zero describes no tile: "0 0" and
        // "16 16" pass, "16 0" does not.
        if (!ok || (w == 0) != (h == 0)) {
            fprintf(stderr, "Error: Invalid tileset size\n");
            fail_run();
        }
        // Tile images already read keep their size; a different one would not fit them. A size
        // of 0 x 0 reads no pixels: writing refuses it with its own rule.
        bool text_based = w == 0 && h == 0;
        if (tileset_holds_images() && !text_based && (w != cl.images_width || h != cl.images_height)) {
            fprintf(stderr,
                    "Error: tile size %ld x %ld differs from the %ld x %ld tile images already read\n", w, h,
                    cl.images_width, cl.images_height);
            fail_run();
        }
        ts.tileset_width = w;
        ts.tileset_height = h;
        return 3;
    }
    if (!strcmp(arg, "-n")) {
        need(1);
        // Counts bytes, not characters: 80 are accepted and 81 refused.
        if (strlen(argv[i + 1]) > MAX_TILESET_NAME) {
            fprintf(stderr, "Error: tileset name too long");
            fail_run();
        }
        ts.tileset_name = argv[i + 1];
        return 2;
    }
    if (!strcmp(arg, "-b")) {
        need(3);
        // All three values are parsed before any is stored, and the 0 to 255 range makes the casts
        // to uint8_t below lossless.
        long rgb[3];
        for (int c = 0; c < 3; c++)
            if (!parse_decimal(argv[i + 1 + c], 0, 255, rgb[c])) {
                fprintf(stderr, "Error: Invalid background color\n");
                fail_run();
            }
        cl.opts.edit_transparency = true;
        cl.opts.transparent_r = uint8_t(rgb[0]);
        cl.opts.transparent_g = uint8_t(rgb[1]);
        cl.opts.transparent_b = uint8_t(rgb[2]);
        return 4;
    }
    struct flag {
        const char *name;
        bool *target;
    };
    // Flags in `ts` can act while files are being read, so their place among the arguments
    // matters: -i applies to the next picture cut into tiles. Those in cl.opts are used after the
    // last input, so they may stand anywhere.
    const flag flags[] = {{"-p", &ts.palette_locking},
                          {"-i", &ts.image_locking},
                          {"-f", &cl.opts.adjust_colours},
                          {"-l", &cl.opts.large_palettes},
                          {"-k", &cl.opts.keep_unused_images},
                          {"-u", &ts.copy_unknown_tile_names},
                          {"-W", &cl.opts.warn_missing_base_tiles}};
    for (const flag &f : flags)
        if (!strcmp(arg, f.name)) {
            *f.target = true;
            return 1;
        }
    unknown_option(arg);
}

} // namespace

// Arguments take effect strictly from left to right. A picture without a table of its own needs
// its tile size beforehand: "-z 16 16 a.png" works, whereas "a.png -z 16 16" stops at a.png if
// nothing earlier gave a size.
static int run(int argc, char **argv) {
    command_line cl;
    for (int i = 1; i < argc;) {
        const char *arg = argv[i];
        if (!strcmp(arg, "--help")) {
            fputs(usage_text, stderr);
            return 0;
        }
        if (!strcmp(arg, "--"))
            break;
        if (arg[0] == '-') {
            // The count returned includes the option itself, so -z moves on by 3 and lands on the
            // next unread argument.
            i += handle_option(argc, argv, i, cl);
            continue;
        }
        if (!read_input_file(arg))
            fail_run();
        // Recorded once, after the first file that leaves tile images behind, because that file
        // may itself have supplied the size. handle_option checks later -z options against it.
        if (tileset_holds_images() && cl.images_width < 0) {
            cl.images_width = ts.tileset_width;
            cl.images_height = ts.tileset_height;
        }
        i++;
    }
    // Both complaints are printed before the usage text, so a user who forgot both options learns
    // it in one go.
    if (cl.format < 0)
        fprintf(stderr, "Error: No format given (-t)\n");
    if (cl.outfile.empty())
        fprintf(stderr, "Error: No output file given (-o)\n");
    if (cl.format < 0 || cl.outfile.empty())
        usage_error();
    cl.opts.format = output_format(cl.format);
    if (!process_merged_tileset(cl.opts))
        fail_run();
    // Outputs are put in place only when all of them were written; one failure drops the whole
    // set.
    if (!write_output(cl.opts.format, cl.outfile)) {
        discard_outputs();
        return 1;
    }
    return commit_outputs() ? 0 : 1;
}

// The readers grow their buffers as the input asks; running out of memory is an input error
// like any other rather than an abort.
int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        // Brings out buffered progress lines first, so the error follows the name of the file
        // being read.
        fflush(stdout);
        fprintf(stderr, "Error: Could not allocate memory\n");
        return 1;
    }
}
