// The tile output of the tty plugin, free of curses names: what the terminal can show, the
// commands that show tiles, and the redraw of the tiles that changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace termweave::detail {

enum class TileBackend { text, kitty, sixel };

struct CellSize {
    int width = 0, height = 0; // pixels; 0 when unknown
    bool known() const { return width > 0 && height > 0; }
};

// ---- the probe ----

// Everything asked at start-up, in one write: the graphics query, the version, the sixel colour
// registers, the cell and text-area sizes, and the device attributes, which every terminal answers
// and so mark the end.
std::string probe_query();
// Only the size questions, for a resize.
std::string size_query();

// What the answers say.
struct ProbeAnswers {
    bool kitty_graphics = false;
    bool sixel = false; // device attributes list 4
    bool complete = false;
    std::string version; // XTVERSION's text
    int colour_registers = 0;
    CellSize cell;
    int area_width = 0, area_height = 0; // pixels of the text area
    int rows = 0, cols = 0;              // the text area in cells
};
ProbeAnswers parse_probe_answers(std::string_view bytes);
// The cell size from whichever answer gave one.
CellSize answered_cell_size(const ProbeAnswers &answers);

// Whether tiles may be tried at all: not inside a multiplexer and only on a terminal.
struct ProbeEnvironment {
    bool output_is_terminal = false;
    const char *tmux = nullptr; // $TMUX
    const char *term = nullptr; // $TERM
};
bool graphics_possible(const ProbeEnvironment &env);
TileBackend choose_backend(const ProbeAnswers &answers);

// The length of a terminal answer at the start of bytes (a string sequence, device attributes,
// a window report, colour registers), 0 when they start with something else, and npos while an
// answer has begun but not ended. Answers are never keys.
constexpr std::size_t answer_incomplete = static_cast<std::size_t>(-1);
std::size_t terminal_answer_length(std::span<const unsigned char> bytes);

// ---- tile images ----

struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // 4 bytes a pixel, rows from the top
};

// The tiles of a tile sheet, row by row, left to right; empty when the file is no readable PNG
// or its size is no multiple of the tile size.
std::vector<Rgba> load_tile_sheet(const std::string &path, int tile_height, int tile_width);
// The layers painted from the bottom, over black, alpha blended.
Rgba composite_layers(const std::vector<Rgba> &tiles, std::span<const int> layers, int width, int height);
Rgba scale_nearest(const Rgba &image, int width, int height);

// ---- kitty ----

// Transmits an image under an id, as PNG-free RGBA data in base64, in chunks.
std::string kitty_transmit(uint32_t id, const Rgba &image);
// Places the image on the cell at the cursor, scaled to it, the cursor staying where it is.
std::string kitty_place(uint32_t id);
// Removes the placements on one cell (row and column from 0) and of one image.
std::string kitty_delete_at(int row, int col);
std::string kitty_delete_image(uint32_t id);

// ---- sixel ----

// The sixel form of an image, coded against the palette (the image's colours must be in it);
// empty if the coder fails.
std::string sixel_encode(const Rgba &image, const std::vector<std::array<uint8_t, 3>> &palette);
// The distinct colours of the tiles (transparent pixels as black), or empty with more than 256.
std::vector<std::array<uint8_t, 3>> sheet_palette(const std::vector<Rgba> &tiles);

// ---- the redraw ----

// What one screen update must send: cells whose tile goes away (before the text is written) and
// cells whose tile must be drawn (after it).
struct TileOp {
    int row = 0, col = 0;
    std::vector<int> layers; // empty: remove
    bool replaces = false;   // a tile was shown there
};

// The tiles wanted on the screen against the ones shown. The last row never gets a tile (a sixel
// there scrolls the terminal).
class TileScreen {
  public:
    void resize(int rows, int cols);
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    void want(int row, int col, std::span<const int> layers);
    void want_none(int row, int col);
    // The text of the cell is written again by this update (a sixel under it is gone).
    void text_rewritten(int row, int col);
    bool wanted(int row, int col) const;
    const std::vector<int> &wanted_layers(int row, int col) const { return wanted_[index(row, col)]; }
    // The changes since the last call; afterwards the wanted tiles count as shown.
    std::vector<TileOp> take_changes();
    // Everything counts as not shown (the screen was cleared).
    void forget_shown();

  private:
    std::size_t index(int row, int col) const { return static_cast<std::size_t>(row * cols_ + col); }
    int rows_ = 0, cols_ = 0;
    std::vector<std::vector<int>> wanted_, shown_;
    std::vector<bool> rewritten_;
};

// The tile sheet in use and the screen's tiles, shared by the plugins that draw them.
const std::vector<Rgba> &tile_sheet();
TileScreen &tile_screen();

} // namespace termweave::detail
