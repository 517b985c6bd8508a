// The status lines below the map, and the last status record the engine sent, which other parts
// of the client read for the player's position, turn and names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "durnvale_types.h"

// What the engine last sent of the player and the object lists beside the map, written by the
// display layer (status.cpp and sidebar.cpp).
struct game_view {
    dv_player_info player; // the last status record; all zero until the first one
    dv_objlist inventory, flooritems;
};
extern game_view shown_game;
inline dv_player_info &player = shown_game.player;

// The engine's win_update_status: stores the record (null keeps the stored one) and, while a game
// runs, draws the status lines from it.
void curses_update_status(dv_player_info *pi);

// The colour of a hit-point (ishp) or power value.
int hpen_color(int val_cur, int val_max, dv_bool ishp);
// The experience the next level needs, after level.
long xp_for_level(int level);

struct statuscolor {
    const char *name;
    int color;
    int framecolor; // -1: the word leaves the frame alone
};
extern const statuscolor statuscolors[41]; // the last entry is the terminator

// The status lines as cells, built before anything is drawn, so the window is written once per
// update and the tests can read what would be shown.
struct status_cell {
    wchar_t ch = L' '; // 0 for the right half of a wide character
    int color = -1;    // -1: the terminal's plain text
    int bg = 0;
};

class status_canvas {
  public:
    status_canvas(int height, int width);
    int height() const { return height_; }
    int width() const { return width_; }
    void move(int row, int col);
    int col() const { return col_; }
    // Writes text at the cursor in a colour (-1 plain) on a background, cut at the last column.
    void put(std::string_view text, int color = -1, int bg = 0);
    void clear_to_eol();
    void clear_row(int row);
    const status_cell &at(int row, int col) const;
    // The row as text, trailing blanks dropped (for tests).
    std::string row_text(int row) const;

  private:
    int height_, width_, row_ = 0, col_ = 0;
    std::vector<status_cell> cells_;
};

// One bar at the canvas's cursor: "[", the text, "]", the filled part in the value's colour as
// background; barlen counts the brackets. Without buf the text is the two values and a label
// "HP:" or "Pw:" comes first.
void draw_bar(status_canvas &canvas, int barlen, int val_cur, int val_max, dv_bool ishp, const char *buf);
// The cells of a bar's filled part: 0 to barlen - 2, whatever the values.
int bar_fill(int barlen, long long val_cur, long long val_max);

// The condition words at the right end of the last row; answers the frame colour.
int draw_statuses(status_canvas &canvas, const dv_player_info &pi);
// The frame colour that the words and the hit points ask for.
int status_frame_color(const dv_player_info &pi);

struct status_look {
    bool classic;
    bool show_ac;
};
// Both layouts: the whole status window for a record at a size (height 2 or 3).
status_canvas render_status(const dv_player_info &pi, int height, int width, const status_look &look);

// After the screen was rebuilt (a resize, a layout option): every game window's contents again,
// the messages laid out for the new width first.
void redraw_game_contents();
