// The client's tile set: finding and reading the compiled table the map is drawn from, telling
// the terminal which image a graphical set uses, and listing the installed sets.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "durnvale_types.h"

// The loaded set and where the sets are read from, written by the screen layer alone.
struct loaded_tileset {
    unsigned char *table; // the tile records, 16 bytes each as the file holds them; null when none
    int table_len;
    dv_bool is_cchar;
    std::string data_folder; // ending in '/'
};
extern loaded_tileset loaded_tiles;
inline unsigned char *&tiletable = loaded_tiles.table;
inline int &tiletable_len = loaded_tiles.table_len;
inline dv_bool &tiletable_is_cchar = loaded_tiles.is_cchar;

struct tileset_description {
    std::string basename; // the file name without ".dv4ct", in lower case
    std::string desc;     // the set's name and kind, at most 127 bytes
};

void set_font_file(const char *fontfilename);
// Loads the set the tileset option names and decides whether frames fall back to ASCII. When the
// set cannot be loaded or shown, the map is drawn from the catalogue's own text cells.
void setup_tiles();
// The catalogue's default text cell of every tile as the tile table.
void load_symbol_cells();
// With store_desc null, loads the set into the tile table; otherwise describes it into *store_desc.
void load_tile_file(const char *tilebase, std::string *store_desc);
// Every installed set once, sorted by base name; the user's folder wins over the data folder.
std::vector<tileset_description> get_tileset_descriptions();
int compare_tileset_descriptions(const tileset_description &a, const tileset_description &b);

// What a tile-set file holds, checked against its length before anything is used.
enum tileset_error : int {
    TILESET_OK = 0,
    TILESET_CORRUPTED,
    TILESET_JUST_AN_IMAGE,
    TILESET_WRONG_FORMAT,
    TILESET_TOO_SHORT,
};
struct tileset_contents {
    std::string name; // up to 80 bytes
    int width = 0, height = 0;
    const unsigned char *records = nullptr; // inside the parsed bytes
    std::size_t records_len = 0;            // a whole number of 16-byte records
};
tileset_error parse_tileset(const unsigned char *data, std::size_t size, tileset_contents &out);
const char *tileset_error_text(tileset_error error);
// True when every text cell is printable ASCII (or a placeholder), so frames are drawn in ASCII.
bool tileset_cells_are_ascii(const unsigned char *records, std::size_t len);
// A tile-set option value names a file in a tile-set folder: no '/', no leading '.'.
bool valid_tileset_basename(const char *name);
