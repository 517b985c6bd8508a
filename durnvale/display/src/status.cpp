// The status lines: the last status record, both layouts (default with bars, and classic), the
// condition words and the frame colour that the player's health sets. Each update is laid out
// on a canvas first and written to the window in one pass.
#include "dvcurses/status.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dvcurses/color.h"
#include "dvcurses/map.h"
#include "dvcurses/messages.h"
#include "dvcurses/screentext.h"
#include "dvcurses/settings.h"
#include "dvcurses/sidebar.h"
#include "dvcurses/userdirs.h"
#include "dvcurses/windows.h"

game_view shown_game;

// Each row holds a word, the colour it is drawn in and the frame colour it asks for, where -1 asks
// for none. "Weak" is drawn in 9 and asks for frame 3. The null name ends the search in
// status_entry, so that row must stay last.
const statuscolor statuscolors[41] = {
    {"Burdened", 1, -1},   {"Stressed", 1, -1}, {"Strained", 9, -1},  {"Overtaxed", 9, -1},
    {"Overloaded", 9, -1}, {"Satiated", 1, -1}, {"Hungry", 1, -1},    {"Weak", 9, 3},
    {"Fainting", 13, 5},   {"Fainted", 13, 5},  {"Starved", 13, 5},   {"Melee", 7, -1},
    {"Dig", 3, -1},        {"Ranged", 2, -1},   {"Unarmed", 5, -1},   {"NonWeap", 9, -1},
    {"cWielded", 11, -1},  {"Lev", 3, -1},      {"Fly", 2, -1},       {"Held", 1, -1},
    {"Pit", 1, -1},        {"Bear", 1, -1},     {"Web", 1, -1},       {"Infloor", 1, -1},
    {"Lava", 13, 13},      {"Greasy", 12, -1},  {"Blind", 12, -1},    {"Conf", 12, -1},
    {"Lame", 12, -1},      {"Stun", 12, -1},    {"Hallu", 12, -1},    {"Cancelled", 12, -1},
    {"Slow", 12, -1},      {"Zombie", 9, 2},    {"FoodPois", 13, 13}, {"Ill", 13, 13},
    {"Strangle", 13, 13},  {"Slime", 13, 13},   {"Petrify", 13, 13},  {"Zombie!", 13, 13},
    {nullptr, 0, 0},
};

namespace {

constexpr int MAX_STATUS_ITEMS = 24;
// Both brackets are counted, which leaves 13 cells for the text; the "HP:" or "Pw:" label comes on
// top, so a bar takes 18 columns.
constexpr int BAR_LENGTH = 15;

// A fixed-size text field of the record, never read past its end.
template <size_t N> std::string field(const char (&text)[N]) {
    // strnlen stops at the array's end, so a field filled to its last byte without a terminator is
    // taken whole.
    return std::string(text, strnlen(text, N));
}

// The first max characters (not bytes) of a text.
std::string first_chars(const std::string &text, size_t max) {
    std::vector<screen_char> chars = screen_chars(text);
    // The cut falls where the first character left out begins, so a multi-byte character stays
    // whole.
    return chars.size() <= max ? text : text.substr(0, chars[max].begin);
}

std::string format(const char *fmt, auto... args) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

int item_count(const dv_player_info &pi) {
    // The loops over statusitems run up to this count: a negative one gives no items, one above 24
    // gives 24.
    return std::clamp(pi.nr_items, 0, MAX_STATUS_ITEMS);
}

const statuscolor *status_entry(const std::string &word) {
    for (const statuscolor *s = statuscolors; s->name; s++)
        if (word == s->name)
            return s;
    return nullptr;
}

const char *align_word(int align, bool classic) {
    if (align == -1)
        return "Chaotic";
    if (align == 0)
        return "Neutral";
    // The || binds tighter than the ?:, so the default layout says "Lawful" for whatever is
    // neither -1 nor 0, while the classic one keeps that word for 1.
    return !classic || align == 1 ? "Lawful" : "Unaligned";
}

std::string armour_text(const dv_player_info &pi, bool show_ac, const char *fmt) {
    // Def rises as AC falls: AC 3 shows as Def 7, AC -5 as Def 15.
    return show_ac ? format(fmt, "AC", pi.ac) : format(fmt, "Def", 10 - pi.ac);
}

// Right-aligned statistics of the three-line default layout start this far before the end.
int stats_indent(const dv_player_info &pi) {
    // Three two-digit values with their labels and blanks take 17 columns; at strength 18 a suffix
    // such as "/05" adds three.
    return pi.st == 18 ? 20 : 17;
}

// The parts share rows, so their order matters: each bar row is written and cleared to its end
// first, then conditions, name and statistics go over it. With three lines the name has row 0 to
// itself and the bars take rows 1 and 2; with two, the bars take rows 0 and 1 and the name goes to
// the right end of row 0.
void default_layout(status_canvas &c, const dv_player_info &pi, bool threeline, bool show_ac) {
    int width = c.width();
    int row = threeline ? 1 : 0;
    bool other_form = pi.cur_monnum != pi.monnum;
    c.move(row, 0);
    draw_bar(c, BAR_LENGTH, pi.hp, pi.hpmax, true, nullptr);
    c.put(armour_text(pi, show_ac, " %s:%d"));
    c.put(format(" %s:%d", other_form ? "HD" : "Xp", pi.level));
    // The points still missing to the next level: level 1 with 5 points shows (15), from 20 - 5.
    if (threeline && !other_form)
        c.put(format("(%lld)", static_cast<long long>(xp_for_level(pi.level)) - pi.xp));
    c.put(" " + field(pi.level_desc));
    c.clear_to_eol();

    c.move(row + 1, 0);
    draw_bar(c, BAR_LENGTH, pi.en, pi.enmax, false, nullptr);
    // A zero coinsym printed with %c would end the buffer's text early and lose the numbers after
    // it, so a blank stands in.
    c.put(format(" %c%ld S:%ld T:%ld", pi.coinsym ? pi.coinsym : ' ', static_cast<long>(pi.gold),
                 static_cast<long>(pi.score), static_cast<long>(pi.moves)));
    c.clear_to_eol();

    // The conditions go into the last row, which the second bar shares, so they must come after
    // its clear_to_eol.
    draw_statuses(c, pi);

    std::string name = first_chars(field(pi.plname), 12);
    if (!threeline) {
        std::string text = name + ", " + field(pi.rank);
        c.move(0, std::max(width - text_columns(text), 0));
        c.put(text);
        c.clear_to_eol();
        return;
    }
    c.move(0, 0);
    c.put(name + " the " + align_word(pi.align, false) + " " + field(pi.rank));
    c.clear_to_eol();
    std::string strength = format("Dx:%-2d Co:%-2d St:%-2d", pi.dx, pi.co, pi.st);
    if (pi.st == 18)
        strength += pi.st_extra == 100 ? std::string("/**") : format("/%02d", pi.st_extra);
    int start = std::max(width - stats_indent(pi), 0);
    c.move(0, start);
    c.put(strength);
    c.move(1, start);
    c.put(format("In:%-2d Wi:%-2d Ch:%-2d", pi.in, pi.wi, pi.ch));
}

void classic_layout(status_canvas &c, const dv_player_info &pi, bool threeline, bool show_ac) {
    std::string stats = format(" St:%-1d", pi.st);
    if (pi.st == 18 && pi.st_extra != 0)
        stats += pi.st_extra > 99 ? std::string("/**") : format("/%02d", pi.st_extra);
    stats += format(" Dx:%-1d Co:%-1d In:%-1d Wi:%-1d Ch:%-1d", pi.dx, pi.co, pi.in, pi.wi, pi.ch);
    stats += std::string(" ") + align_word(pi.align, true);
    std::string title = first_chars(field(pi.plname), 10) + " the " + field(pi.rank);

    // The bar shrinks to what the statistics leave, down to its two brackets, never below.
    int room = c.width() - 2 - text_columns(stats);
    // With 80 columns and statistics of 42, room is 36: a title of 18 columns is shown whole in a
    // bar of 20. With 50 columns room is 6, and draw_bar cuts the title to that.
    int w = std::max(std::min(text_columns(title), room), 0);
    c.move(0, 0);
    draw_bar(c, w + 2, pi.hp, pi.hpmax, true, title.c_str());
    c.put(stats);
    c.clear_to_eol();

    c.move(1, 0);
    c.put(field(pi.level_desc));
    c.put(format("  %c:%-2ld ", pi.coinsym ? pi.coinsym : ' ', static_cast<long>(pi.gold)));
    c.put(" HP:");
    c.put(format("%d(%d)", pi.hp, pi.hpmax), hpen_color(pi.hp, pi.hpmax, true));
    c.put(" Pw:");
    c.put(format("%d(%d)", pi.en, pi.enmax), hpen_color(pi.en, pi.enmax, false));
    c.put(armour_text(pi, show_ac, " %s:%d "));
    if (threeline) {
        c.put(format(" %s:%d", "Xp", pi.level));
        c.put(format("/%d", pi.xp));
        c.put(format(" T:%d", pi.moves));
        c.clear_to_eol();
        c.clear_row(2);
    } else {
        c.put(format(" %s:%d", "Exp", pi.level));
        c.put(format(" T:%d", pi.moves));
        c.clear_to_eol();
    }
    // With two lines the conditions replace whatever text they reach in row 1; with three they
    // have row 2 to themselves.
    draw_statuses(c, pi);
}

// Writes the canvas into the window, one run of text per colour.
void write_canvas(WINDOW *win, const status_canvas &c) {
    for (int row = 0; row < c.height(); row++) {
        wmove(win, row, 0);
        int col = 0;
        while (col < c.width()) {
            // This cell matches itself, so the inner loop takes at least one column and the outer
            // loop is sure to end.
            const status_cell &first = c.at(row, col);
            std::vector<wchar_t> run;
            for (; col < c.width(); col++) {
                const status_cell &cell = c.at(row, col);
                if (cell.color != first.color || cell.bg != first.bg)
                    break;
                // A zero marks the right half of a wide character, whose left half already covers
                // both columns on the screen.
                if (cell.ch)
                    run.push_back(cell.ch);
            }
            wattrset(win, first.color < 0 ? A_NORMAL : curses_color_attr(first.color, first.bg));
            int n = static_cast<int>(run.size());
            run.push_back(L'\0');
            waddnwstr(win, run.data(), n);
        }
    }
    wattrset(win, A_NORMAL);
}

} // namespace

// ---- the canvas ----

status_canvas::status_canvas(int height, int width)
    : height_(std::max(height, 0)), width_(std::max(width, 0)),
      cells_(static_cast<size_t>(height_) * static_cast<size_t>(width_)) {}

void status_canvas::move(int row, int col) {
    row_ = std::clamp(row, 0, std::max(height_ - 1, 0));
    // A column equal to the width is allowed and means the row is full: put and clear_to_eol then
    // change nothing.
    col_ = std::clamp(col, 0, width_);
}

// There is no range check here; the caller keeps row below the height and col below the width.
const status_cell &status_canvas::at(int row, int col) const {
    return cells_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(col)];
}

void status_canvas::put(std::string_view text, int color, int bg) {
    if (height_ == 0)
        return;
    status_cell *line = &cells_[static_cast<size_t>(row_) * static_cast<size_t>(width_)];
    for (const screen_char &ch : screen_chars(text)) {
        if (ch.width == 0)
            continue;
        // A wide character does not fit in the last column. The cursor then goes to the end, so
        // that a later narrow text cannot slip into the gap.
        if (col_ + ch.width > width_) {
            col_ = width_;
            return;
        }
        // Half of a wide character that is overwritten leaves a blank, not a broken cell.
        if (line[col_].ch == 0 && col_ > 0)
            line[col_ - 1].ch = L' ';
        // If the cell after the new character was the right half of a wide one, its left half has
        // just been covered, so it becomes a blank.
        int after = col_ + ch.width;
        if (after < width_ && line[after].ch == 0)
            line[after].ch = L' ';
        line[col_] = {ch.ch, color, bg};
        // The half cell takes the same colours, so write_canvas does not break a run between the
        // two halves.
        if (ch.width == 2)
            line[col_ + 1] = {0, color, bg};
        col_ = after;
    }
}

void status_canvas::clear_to_eol() {
    if (height_ == 0)
        return;
    for (int col = col_; col < width_; col++)
        cells_[static_cast<size_t>(row_) * static_cast<size_t>(width_) + static_cast<size_t>(col)] = {};
}

void status_canvas::clear_row(int row) {
    if (row < 0 || row >= height_)
        return;
    // clear_row borrows the cursor for its work, and the caller's position is put back afterwards.
    int saved_row = row_, saved_col = col_;
    move(row, 0);
    clear_to_eol();
    row_ = saved_row, col_ = saved_col;
}

std::string status_canvas::row_text(int row) const {
    std::wstring wide;
    for (int col = 0; col < width_; col++)
        if (at(row, col).ch)
            wide += at(row, col).ch;
    while (!wide.empty() && wide.back() == L' ')
        wide.pop_back();
    std::string out;
    for (wchar_t w : wide) {
        char buf[8];
        // Each character starts from a fresh state, so one that the locale cannot encode is left
        // out without spoiling the next.
        std::mbstate_t state{};
        size_t n = std::wcrtomb(buf, w, &state);
        out.append(buf, n == static_cast<size_t>(-1) ? 0 : n);
    }
    return out;
}

// ---- values and bars ----

int hpen_color(int val_cur, int val_max, dv_bool ishp) {
    // The products with 3 and 7 could overflow an int.
    long long cur = val_cur, max = val_max;
    if (cur == max)
        return 7;
    if (3 * cur > 2 * max)
        return ishp ? 2 : 6;
    if (3 * cur > max)
        return ishp ? 11 : 4;
    if (max >= 7 * cur)
        return ishp ? 9 : 13;
    return ishp ? 1 : 5;
}

long xp_for_level(int level) {
    static const long table[30] = {20,     40,     80,     160,    320,    640,    1280,   2560,
                                   5120,   10000,  15000,  21000,  28000,  36000,  45000,  55000,
                                   66000,  81000,  100000, 142000, 188000, 238000, 292000, 350000,
                                   412000, 478000, 548000, 622000, 700000, 800000};
    return level >= 1 && level <= 30 ? table[level - 1] : 1000000;
}

int bar_fill(int barlen, long long val_cur, long long val_max) {
    long long inner = std::max(barlen - 2, 0);
    if (val_cur <= 0 || val_max <= 0)
        return 0;
    // Division rounds down, so a value below its maximum leaves at least one cell empty: 7 of 20
    // in a bar of 15 fills 13 * 7 / 20 = 4 cells. The clamp holds a value above its maximum to a
    // full bar.
    return static_cast<int>(std::clamp(inner * val_cur / val_max, 0LL, inner));
}

void draw_bar(status_canvas &canvas, int barlen, int val_cur, int val_max, dv_bool ishp, const char *buf) {
    int inner = std::max(barlen - 2, 0);
    int color = hpen_color(val_cur, val_max, ishp);
    std::string text;
    if (buf) {
        text = buf;
    } else {
        // The two field widths add up to barlen - 5 and the " / " takes three, which fills the
        // inside exactly: 5 + 3 + 5 = 13 for a bar of 15.
        text = format("%*d / %-*d", (barlen - 5) / 2, val_cur, (barlen - 4) / 2, val_max);
        canvas.put(ishp ? "HP:" : "Pw:", color);
    }
    text = clean_screen_text(text);
    text.resize(fit_columns(text, inner));
    // The padding is counted in columns, not bytes; it also fills the cell left when a wide
    // character did not fit at the end.
    text.append(static_cast<size_t>(inner - text_columns(text)), ' ');
    // This is a byte offset on a character boundary, so a wide character across the edge of the
    // fill stays in the unfilled part.
    size_t filled = fit_columns(text, bar_fill(barlen, val_cur, val_max));
    canvas.put("[", color);
    // Backgrounds run from 0 to 7, so the mask maps a bright colour to its dark partner, as 9 to 1
    // and 11 to 3.
    canvas.put(std::string_view(text).substr(0, filled), color, color & 7);
    canvas.put(std::string_view(text).substr(filled), color);
    canvas.put("]", color);
}

// ---- conditions and the frame ----

int status_frame_color(const dv_player_info &pi) {
    int color = 7;
    // A later item overrides an earlier one, so the last word with a frame colour decides.
    for (int i = 0; i < item_count(pi); i++) {
        const statuscolor *s = status_entry(field(pi.statusitems[i]));
        if (s && s->framecolor != -1)
            color = s->framecolor;
    }
    // Low health comes on top of the conditions. With hpmax 30, 4 or less gives 1 whatever the
    // conditions say, up to 10 gives 9 unless a condition asked for 13, and up to 20 gives 11 if
    // no condition changed the 7.
    long long hp = pi.hp, hpmax = pi.hpmax;
    if (hpmax >= 7 * hp)
        color = 1;
    else if (color != 13 && hpmax >= 3 * hp)
        color = 9;
    else if (3 * hp <= 2 * hpmax && color == 7)
        color = 11;
    return color;
}

int draw_statuses(status_canvas &canvas, const dv_player_info &pi) {
    int row = canvas.height() - 1;
    int end = canvas.width(); // one past the column the next word ends in
    for (int i = 0; i < item_count(pi); i++) {
        std::string word = clean_screen_text(field(pi.statusitems[i]));
        // Words are placed from the right with one blank between: in 80 columns "Hungry" starts at
        // 74, and "Blind" after it at 68.
        int start = end - text_columns(word);
        if (start < 0)
            break; // this word and the ones after it do not fit
        const statuscolor *s = status_entry(word);
        canvas.move(row, start);
        canvas.put(word, s ? s->color : 15);
        end = start - 1;
    }
    // The colour takes in the words that did not fit as well.
    return status_frame_color(pi);
}

// ---- the window ----

status_canvas render_status(const dv_player_info &pi, int height, int width, const status_look &look) {
    status_canvas canvas(height, width);
    bool threeline = height > 2;
    if (look.classic)
        classic_layout(canvas, pi, threeline, look.show_ac);
    else
        default_layout(canvas, pi, threeline, look.show_ac);
    return canvas;
}

void curses_update_status(dv_player_info *pi) {
    // The record is stored before the window is checked, so one that arrives while nothing can be
    // drawn is kept for the next redraw. A null pointer draws the stored record again.
    if (pi)
        player = *pi;
    if (!game_is_running || !statuswin)
        return;
    int height = std::min(ui_flags.statusheight, getmaxy(statuswin));
    // Both layouts need two rows, so a smaller window is left blank.
    if (height < 2) {
        werase(statuswin);
        wnoutrefresh(statuswin);
        return;
    }
    status_canvas canvas = render_status(player, std::min(height, 3), getmaxx(statuswin),
                                         {settings.classic_status != 0, settings.show_ac != 0});
    write_canvas(statuswin, canvas);
    int frame = ui_flags.current_followmode == FM_PLAY ? status_frame_color(player) : 0;
    if (set_frame_color(frame))
        redraw_game_windows();
    // This sets the map window's own cursor, which shows when that window is next refreshed; a
    // negative position is skipped.
    if (mapwin && player.y >= 0 && player.x >= 0)
        wmove(mapwin, player.y, player.x);
    // The window is staged here and reaches the terminal with the next doupdate.
    wnoutrefresh(statuswin);
}

// After the screen was rebuilt (a resize, a layout option): every game window's contents again,
// the messages laid out for the new width first.
void redraw_game_contents() {
    redraw_messages_after_rebuild();
    draw_map(player.x, player.y);
    curses_update_status(nullptr);
    draw_sidebar();
}
