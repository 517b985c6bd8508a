// Reading compiled tile sets. A tile-set file may come from anywhere (the user's folder is the
// first place looked), so every length in it is checked against the file before use, and a
// damaged file leaves nothing half-loaded: the client then draws from the engine's symbols.
#include "dvcurses/tileset.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "dvcurses/clientfile.h"
#include "dvcurses/settings.h"
#include "dvcurses/userdirs.h"
#include "dvcurses/windows.h"
#include "tilesequence.h"
#include "tw.h"

loaded_tileset loaded_tiles{nullptr, 0, true, {}};

namespace {

// parse_tileset takes a file that starts with these bytes as an image with the table in one of its
// chunks; other files are read as a bare table.
constexpr unsigned char png_signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
constexpr char table_magic[12] = {'D', 'V', '4', 'T', 'I', 'L', 'E', 'S', 'E', 'T', 0, 0};
// The header is 12 bytes of magic, 80 of name and two 16-bit sizes: 12 + 80 + 4 = 96.
constexpr std::size_t table_header = 96;
// Bytes 0 to 3 of a record hold the tile number and bytes 12 to 15 the cell, both lowest byte
// first; load_symbol_cells must write the same shape.
constexpr std::size_t record_size = 16;
constexpr std::size_t name_size = 80;
// Larger files are not tile sets worth reading into memory.
constexpr long max_file_size = 256L << 20;
// An array rather than a pointer, so that sizeof suffix - 1 is the length, 6, without the
// terminator.
const char suffix[] = ".dv4ct";

// PNG chunk lengths come highest byte first: 0, 0, 1, 2 reads as 258. Each byte is widened before
// the shift, so a high top byte does not land in an int's sign bit.
uint32_t big_endian32(const unsigned char *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint32_t little_endian32(const unsigned char *p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Changes A to Z alone, whatever the locale, so the bytes of a UTF-8 name pass through untouched.
std::string lower(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Expects text already in lower case. The strict comparison turns away a file named with the
// suffix and nothing before it.
bool has_suffix(const std::string &lowered) {
    std::size_t n = sizeof suffix - 1;
    return lowered.size() > n && lowered.compare(lowered.size() - n, n, suffix) == 0;
}

// The file of the set in a folder: its exact name if there is one, else any name that matches
// without case (tile sets are listed that way).
std::string find_in_folder(const std::string &folder, const std::string &base) {
    std::string exact = folder + base + suffix;
    struct stat st;
    if (lstat(exact.c_str(), &st) == 0) // only looked at: opening a pipe here would wait
        return exact;
    // Reached only when the exact name is absent. If several names differ just in case, the first
    // one readdir gives is taken.
    std::string wanted = lower(base) + suffix;
    std::string found;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            if (lower(entry->d_name) == wanted) {
                found = folder + entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    // With no match the exact name goes back, so that the caller's open fails on it and the
    // warning can show it.
    return found.empty() ? exact : found;
}

// Leaves the descriptor open; the caller closes it. A false result may leave part of the data in
// `bytes`.
bool read_whole_file(int fd, std::vector<unsigned char> &bytes) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size > max_file_size)
        return false;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // One read may bring fewer bytes than asked, so the loop goes on until the size from fstat is
    // reached. An end before that means the file shrank and counts as a failure.
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    unsigned char more;
    return read(fd, &more, 1) == 0; // a file that grew while read is no table to trust
}

// Each warning once per file: the layout passes load the set again and again.
void warn_once(const std::string &file, const std::string &text) {
    // Kept for the whole run and keyed by file and text together, so a second, different problem
    // with the same file is still shown.
    static std::set<std::pair<std::string, std::string>> shown;
    if (!shown.insert({file, text}).second)
        return;
    if (ui_hooks.raw_print) {
        ui_hooks.raw_print(text.c_str());
        return;
    }
    std::fputs(text.c_str(), stderr);
    if (text.find('\n') == std::string::npos)
        std::fputc('\n', stderr);
}

// The pointer must become null, not just be freed: setup_tiles takes a null table as the sign to
// fall back to the engine's symbols.
void clear_table() {
    std::free(tiletable);
    tiletable = nullptr;
    tiletable_len = 0;
}

// A failed load leaves no image with the terminal either.
void drop_graphical_state() {
    // The flag still tells whether the last load left an image with the terminal, so it is read
    // before being set to text.
    if (ui_flags.initialized && !tiletable_is_cchar)
        set_tiles_tile_file(nullptr, 0, 0);
    tiletable_is_cchar = true;
}

// An empty result makes the callers look in tileprefix alone. Asking also creates the folder,
// since get_gamedir does.
std::string user_tileset_folder() {
    std::string folder;
    if (command_line.connection_only || !get_gamedir(TILESET_DIR, folder))
        return "";
    return folder;
}

// Builds the line for a list of sets, such as "Name (graphical, 16 x 24)", cut to 127 bytes with
// its kind included.
std::string describe(const tileset_contents &set) {
    char kind[64];
    if (set.width || set.height)
        std::snprintf(kind, sizeof kind, " (graphical, %d x %d)", set.width, set.height);
    else
        std::snprintf(kind, sizeof kind, " (text-based)");
    std::string desc = set.name + kind;
    for (char &c : desc)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?'; // the name comes from the file: no terminal controls in it
    if (desc.size() > 127)
        desc.resize(127);
    return desc;
}

} // namespace

const char *tileset_error_text(tileset_error error) {
    switch (error) {
    case TILESET_OK:
        return "";
    case TILESET_CORRUPTED:
        return "Warning: tileset file is corrupted.\n";
    case TILESET_JUST_AN_IMAGE:
        return "Warning: 'tileset file' is just an image, not a tileset.\n";
    case TILESET_WRONG_FORMAT:
        return "Warning: tileset file is in the wrong format.\n";
    case TILESET_TOO_SHORT:
        return "Warning: tileset file is too short.\n";
    }
    return "";
}

// Takes a bare table or a PNG with a dvTb chunk. On success out.records points into `data`, so
// that buffer must outlive every use of the records. `out` is reset first and filled only after
// the last check, so a failure leaves it in its default state.
tileset_error parse_tileset(const unsigned char *data, std::size_t size, tileset_contents &out) {
    out = tileset_contents{};
    if (size < 8)
        return TILESET_CORRUPTED;
    const unsigned char *table = data;
    std::size_t table_len = size;
    if (std::memcmp(data, png_signature, 8) == 0) {
        // `pos` stands at the start of a chunk: 4 bytes of length, 4 of type, the data, then 4 of
        // checksum. The 13-byte IHDR at 8 puts the next chunk at 8 + 8 + 13 + 4 = 33.
        std::size_t pos = 8;
        bool first = true;
        for (;;) {
            // The subtraction cannot wrap, because `pos` moves on only after the whole chunk was
            // found to fit. Running out of chunks after the first one means a plain image.
            if (size - pos < 8)
                return first ? TILESET_CORRUPTED : TILESET_JUST_AN_IMAGE;
            uint32_t length = big_endian32(data + pos);
            const unsigned char *type = data + pos + 4;
            // The image header comes first and has its fixed length; every chunk fits the file.
            if (first && (std::memcmp(type, "IHDR", 4) != 0 || length != 13))
                return TILESET_CORRUPTED;
            // Compared by subtraction, with the 8 bytes already known to be there; adding a length
            // near the 32-bit limit to `pos` could overflow where size_t is that narrow.
            if (length > size - pos - 8)
                return TILESET_CORRUPTED;
            if (std::memcmp(type, "dvTb", 4) == 0) {
                table = data + pos + 8;
                table_len = length;
                break;
            }
            if (size - pos - 8 - length < 4)
                return first ? TILESET_CORRUPTED : TILESET_JUST_AN_IMAGE;
            pos += 8 + std::size_t{length} + 4;
            first = false;
        }
    }
    // A dvTb chunk may have any length, even 0, so the twelve bytes of magic must be known to
    // exist before memcmp reads them.
    if (table_len < 12)
        return TILESET_CORRUPTED;
    if (std::memcmp(table, table_magic, 12) != 0)
        return TILESET_WRONG_FORMAT;
    if (table_len < table_header)
        return TILESET_TOO_SHORT;
    if ((table_len - table_header) % record_size != 0)
        return TILESET_CORRUPTED;
    // A name that fills its 80 bytes has no terminator, hence the bounded length.
    const char *name = reinterpret_cast<const char *>(table + 12);
    out.name.assign(name, strnlen(name, name_size));
    // Both sizes are 16 bits, low byte first: bytes 16 and 1 give 16 + 256 = 272.
    out.width = table[92] | table[93] << 8;
    out.height = table[94] | table[95] << 8;
    out.records = table + table_header;
    out.records_len = table_len - table_header;
    return TILESET_OK;
}

// The low 21 bits of a cell are its character. Besides printable ASCII, 0xD800 and 0 pass as well.
// A table without records gives true.
bool tileset_cells_are_ascii(const unsigned char *records, std::size_t len) {
    for (std::size_t i = 0; i + record_size <= len; i += record_size) {
        uint32_t cp = little_endian32(records + i + 12) & 0x1fffff;
        if (!((cp >= 0x20 && cp <= 0x7e) || cp == 0xD800 || cp == 0))
            return false;
    }
    return true;
}

// A slash could lead out of the tile-set folders, and a leading dot marks a hidden file. Null and
// empty names fail too, so callers may pass the option's value unchecked.
bool valid_tileset_basename(const char *name) {
    return name && name[0] && name[0] != '.' && !std::strchr(name, '/');
}

void set_font_file(const char *fontfilename) {
    set_faketerm_font_file((tileprefix + fontfilename).c_str());
}

// Works in two ways. With store_desc it only writes the set's description there and leaves the
// loaded table and the terminal alone; without it the loaded table is replaced, and a failure
// leaves none. The user's file goes before the one under tileprefix.
void load_tile_file(const char *tilebase, std::string *store_desc) {
    if (store_desc)
        store_desc->clear();
    else
        clear_table();
    auto fail = [&](const std::string &file, const std::string &text) {
        warn_once(file, text);
        if (!store_desc)
            drop_graphical_state();
    };
    if (tileprefix.empty())
        return;
    // A null name becomes "" here because both paths are built before the name is checked: the
    // warning for a bad name shows them.
    std::string base = tilebase ? tilebase : "";
    std::string data_name = find_in_folder(tileprefix, base);
    std::string user_folder = user_tileset_folder();
    std::string user_name = user_folder.empty() ? base + suffix : find_in_folder(user_folder, base);
    if (!valid_tileset_basename(tilebase)) {
        fail(base, "Warning: could not open tileset file '" + user_name + "' or '" + data_name + "'\n" +
                       "The tile set's name must be a plain file name.\n");
        return;
    }
    std::string opened = user_name;
    // Without a user folder nothing is opened, and this value lets the search go on as if the
    // user's file were missing.
    int problem = ENOENT;
    int fd = user_folder.empty() ? -1 : try_open_regular_file(user_name, &problem);
    // A user's file that exists but cannot be opened ends the load with its own warning; the set
    // of the same name under tileprefix does not quietly take its place.
    if (fd < 0 && !file_is_missing(problem)) {
        fail(user_name, open_problem_text(user_name, problem) + "\n");
        return;
    }
    if (fd < 0) {
        opened = data_name;
        fd = try_open_regular_file(data_name, &problem);
    }
    if (fd < 0 && !file_is_missing(problem)) {
        fail(data_name, open_problem_text(data_name, problem) + "\n");
        return;
    }
    if (fd < 0) {
        fail(data_name, "Warning: could not open tileset file '" + user_name + "' or '" + data_name + "'\n" +
                            std::strerror(problem) + "\n");
        return;
    }
    std::vector<unsigned char> bytes;
    bool read = read_whole_file(fd, bytes);
    close(fd);
    tileset_contents set;
    // `set` borrows from `bytes`, which therefore has to live until the records are copied into
    // tiletable below.
    tileset_error error = read ? parse_tileset(bytes.data(), bytes.size(), set) : TILESET_CORRUPTED;
    if (error != TILESET_OK) {
        fail(opened, tileset_error_text(error));
        return;
    }
    if (store_desc) {
        *store_desc = describe(set);
        return;
    }
    // A set counts as graphical only if both sizes are nonzero. Before init_curses_ui sets
    // `initialized` the terminal is told of no image; the setup_tiles call in
    // create_or_resize_game_windows does that later.
    bool text_based = set.width == 0 || set.height == 0;
    if (text_based) {
        if (ui_flags.initialized && !tiletable_is_cchar)
            set_tiles_tile_file(nullptr, 0, 0);
    } else if (ui_flags.initialized && !set_tiles_tile_file(opened.c_str(), set.height, set.width)) {
        fail(opened, "Warning: this terminal cannot show the images of tile set '" + base +
                         "'; the map is drawn with text instead.\n");
        return;
    }
    // Changed only once the terminal has taken the image, since drop_graphical_state needs the old
    // value when that fails.
    tiletable_is_cchar = text_based;
    if (set.records_len > 0) {
        tiletable = static_cast<unsigned char *>(std::malloc(set.records_len));
        if (!tiletable) {
            fail(opened, tileset_error_text(TILESET_CORRUPTED));
            return;
        }
        std::memcpy(tiletable, set.records, set.records_len);
    } else {
        tiletable = static_cast<unsigned char *>(std::malloc(1)); // loaded, with no records
    }
    tiletable_len = static_cast<int>(set.records_len);
}

// Writes one record for each tile number from 0 up, in rising order and in the layout of a
// tile-set file, so the table is used just as a loaded one. If memory runs out the table stays
// null.
void load_symbol_cells() {
    clear_table();
    std::vector<unsigned char> records;
    for (int tileno = 0; tileno < TILENO_COUNT; tileno++) {
        unsigned long cell = cchar_from_tileno(tileno);
        // A tile missing from the table would be drawn as the next one there (a tame dog as a
        // warning's '0'): the marks keep what lies below, the unseen monster is its letter.
        if (tileno == TILENO_INVIS)
            cell = CCHAR_FG.set(CCHAR_BG.set('I', CCHAR_BG_KEEP), 7);
        else if (cell == 0xFFFFFFFFul)
            cell = CCHAR_INVISIBLE;
        unsigned char record[record_size] = {};
        // Byte i takes bits 8i to 8i + 7, lowest first: tile 300 is stored as 44, 1, 0, 0.
        for (int i = 0; i < 4; i++) {
            record[i] = static_cast<unsigned char>(static_cast<uint32_t>(tileno) >> (8 * i));
            record[12 + i] = static_cast<unsigned char>(cell >> (8 * i));
        }
        records.insert(records.end(), record, record + record_size);
    }
    tiletable = static_cast<unsigned char *>(std::malloc(std::max<std::size_t>(records.size(), 1)));
    if (!tiletable)
        return;
    std::memcpy(tiletable, records.data(), records.size());
    tiletable_len = static_cast<int>(records.size());
    tiletable_is_cchar = true;
}

// The borders are chosen from the tile set itself, before the fallback fills the table. A
// graphical set, or none, gives line-drawing frames.
void setup_tiles() {
    load_tile_file(settings.tileset, nullptr);
    ui_flags.asciiborders = false;
    if (tiletable && tiletable_is_cchar)
        ui_flags.asciiborders = tileset_cells_are_ascii(tiletable, static_cast<std::size_t>(tiletable_len));
    // The warning is shown; the map is still drawn, from the engine's symbols alone. The frames
    // stay as they are without a tile set.
    if (!tiletable)
        load_symbol_cells();
}

// Orders by file name, not by description; the list's duplicates are found by the same field.
int compare_tileset_descriptions(const tileset_description &a, const tileset_description &b) {
    return a.basename.compare(b.basename);
}

// Collects the sets of both folders, the user's folder first, under lower-case names;
// load_tile_file finds the files again because it also matches without case.
std::vector<tileset_description> get_tileset_descriptions() {
    std::vector<tileset_description> list;
    std::vector<std::string> folders;
    if (std::string user = user_tileset_folder(); !user.empty())
        folders.push_back(user);
    if (!tileprefix.empty())
        folders.push_back(tileprefix);
    for (const std::string &folder : folders) {
        DIR *dir = opendir(folder.c_str());
        if (!dir)
            continue;
        while (const dirent *entry = readdir(dir)) {
            std::string name = lower(entry->d_name);
            if (!has_suffix(name))
                continue;
            name.resize(name.size() - (sizeof suffix - 1));
            if (name.size() > 255 || !valid_tileset_basename(name.c_str()))
                continue; // a hidden file is no tile set the option could name
            tileset_description d;
            d.basename = name;
            // The user's file is looked for first here too, so a name present in both folders gets
            // the user's description both times. A damaged file stays in the list with an empty
            // description.
            load_tile_file(name.c_str(), &d.desc);
            list.push_back(d);
        }
        closedir(dir);
    }
    // The stable sort keeps the user's entry ahead of an equal name from tileprefix, and
    // std::unique keeps the first of each run, so the set shown is the one that would load.
    std::stable_sort(list.begin(), list.end(),
                     [](const tileset_description &a, const tileset_description &b) {
                         return compare_tileset_descriptions(a, b) < 0;
                     });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const tileset_description &a, const tileset_description &b) {
                               return a.basename == b.basename;
                           }),
               list.end());
    return list;
}
