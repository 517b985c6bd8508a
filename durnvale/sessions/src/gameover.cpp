// The end of a game. The stone goes at the top of the screen and the engine's closing text below
// it; a text that does not fit is shown a screen at a time, each ending in "--More--", so no line
// is ever drawn over the stone or lost below the screen. Texts from the engine or a server are
// read only within their buffers: they need not be terminated.
#include "dvcurses/gameover.h"
#include "dvcurses/replaysteps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dvcurses/dialog.h"
#include "dvcurses/messages.h"
#include "dvcurses/windows.h"
#include "menulist.h"
#include "utf8conv.h"

namespace {

constexpr int STONE_CENTRE = 28;
constexpr std::size_t FACE_WIDTH = 16;
constexpr int NAME_ROW = 6, GOLD_ROW = 7, DEATH_FIRST_ROW = 8, DEATH_LAST_ROW = 11, YEAR_ROW = 12;
constexpr std::size_t CAUSE_MAX = 255;
constexpr std::size_t NAME_MAX = PL_NSIZ;

const char *const rip_txt[RIP_ROWS + 1] = {
    "                       __________",
    "                      /          \\",
    "                     /    REST    \\",
    "                    /      IN      \\",
    "                   /     PEACE      \\",
    "                  /                  \\",
    "                  |                  |",
    "                  |                  |",
    "                  |                  |",
    "                  |                  |",
    "                  |                  |",
    "                  |                  |",
    "                  |       1001       |",
    "             *  * | *   *   *   *  * | *  *",
    "        __________|__________________|__________",
    nullptr,
};

std::u32string bounded_characters(const char *text, std::size_t size) {
    return text ? characters_of(std::string_view(text, strnlen(text, size))) : std::u32string();
}

std::u32string on_face(std::u32string text) {
    if (text.size() > FACE_WIDTH)
        text.resize(FACE_WIDTH);
    return text;
}

std::u32string number_text(const char *format, int value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return characters_of(buf);
}

// ---- the screen ----

struct outrip_screen {
    std::vector<std::u32string> rip; // empty without a stone
    std::vector<std::string> text;
    std::vector<outrip_page> pages;
    std::size_t current = 0;
};

outrip_screen *screen_of(gamewin *gw) {
    return *reinterpret_cast<outrip_screen **>(gw->extra);
}

void draw_row(WINDOW *win, int row, const std::u32string &text) {
    std::wstring wide;
    for (char32_t c : text)
        wide.push_back(static_cast<wchar_t>(c));
    int n = std::min(static_cast<int>(wide.size()), getmaxx(win));
    if (n > 0)
        mvwaddnwstr(win, row, 0, wide.c_str(), n);
}

void draw_outrip(gamewin *gw) {
    outrip_screen *s = screen_of(gw);
    WINDOW *win = gw->win;
    werase(win);
    if (s->current >= s->pages.size())
        return;
    const outrip_page &page = s->pages[s->current];
    int more_row = getmaxy(win) - 1;
    if (page.stone)
        for (int i = 0; i < static_cast<int>(s->rip.size()) && i + 1 < more_row; i++)
            draw_row(win, i + 1, s->rip[static_cast<std::size_t>(i)]);
    for (int i = 0; i < page.count; i++)
        draw_row(win, page.text_row + i, characters_of(s->text[static_cast<std::size_t>(page.first + i)]));
    draw_row(win, more_row, U"--More--");
}

// The same place in the text at the new size: the pages go on from the first line shown.
void resize_outrip(gamewin *gw) {
    outrip_screen *s = screen_of(gw);
    bool on_stone = s->current < s->pages.size() && s->pages[s->current].stone;
    int shown = s->current < s->pages.size() ? s->pages[s->current].first : 0;
    s->pages = outrip_pages(LINES, !s->rip.empty(), static_cast<int>(s->text.size()), on_stone ? 0 : shown);
    s->current = 0;
    wresize(gw->win, LINES, COLS);
    mvwin(gw->win, 0, 0);
    draw_outrip(gw);
}

// False when the rest is to be skipped, or the terminal has gone.
bool wait_for_more(gamewin *gw) {
    int key = read_prompt_key(gw->win, krc_more);
    return key != 27 && key != KEY_ESCAPE && !ui_flags.done_hup;
}

void show_outrip(outrip_screen &s) {
    s.pages = outrip_pages(LINES, !s.rip.empty(), static_cast<int>(s.text.size()));
    gamewin *gw = alloc_gamewin(sizeof(outrip_screen *), true);
    *reinterpret_cast<outrip_screen **>(gw->extra) = &s;
    gw->draw = draw_outrip;
    gw->resize = resize_outrip;
    gw->win = newwin_onscreen(LINES, COLS, 0, 0);
    keypad(gw->win, true);
    for (s.current = 0; s.current < s.pages.size(); s.current++) {
        draw_outrip(gw);
        if (ui_flags.done_hup || !wait_for_more(gw))
            break;
    }
    delete_gamewin(gw);
    redraw_game_windows();
}

} // namespace

std::u32string characters_of(std::string_view text) {
    std::string owned(text);
    std::u32string out;
    const char *p = owned.c_str();
    while (*p) {
        const char *start = p;
        unsigned long c = decode_one_utf8_character(&p);
        if (c == UTF8_INVALID || p == start) {
            out.push_back(U'?');
            p = start + 1;
            continue;
        }
        out.push_back(c < 0x20 || c == 0x7f ? U' ' : static_cast<char32_t>(c));
    }
    return out;
}

void center(std::u32string &row, std::u32string_view text) {
    int start = STONE_CENTRE - (static_cast<int>(text.size()) + 1) / 2;
    if (start < 0) {
        text.remove_prefix(static_cast<std::size_t>(-start));
        start = 0;
    }
    std::size_t end = static_cast<std::size_t>(start) + text.size();
    if (row.size() < end)
        row.resize(end, U' ');
    row.replace(static_cast<std::size_t>(start), text.size(), text);
}

std::vector<std::u32string> cause_of_death_pieces(std::u32string_view cause) {
    std::vector<std::u32string> pieces;
    while (cause.size() > FACE_WIDTH) {
        // the last space among the 3rd to 17th characters ends the piece, and is dropped
        std::size_t space = std::u32string_view::npos;
        for (std::size_t i = 2; i <= FACE_WIDTH; i++)
            if (cause[i] == U' ')
                space = i;
        if (space == std::u32string_view::npos) {
            pieces.emplace_back(cause.substr(0, FACE_WIDTH));
            cause.remove_prefix(FACE_WIDTH);
        } else {
            pieces.emplace_back(cause.substr(0, space));
            cause.remove_prefix(space + 1);
        }
    }
    pieces.emplace_back(cause);
    return pieces;
}

std::vector<std::u32string> tombstone_picture(const char *plname, int gold, const char *killbuf, int year) {
    std::vector<std::u32string> rip;
    for (int i = 0; rip_txt[i]; i++)
        rip.push_back(characters_of(rip_txt[i]));
    center(rip[NAME_ROW], on_face(bounded_characters(plname, NAME_MAX)));
    center(rip[GOLD_ROW], on_face(number_text("%d Au", gold)));
    std::vector<std::u32string> pieces = cause_of_death_pieces(bounded_characters(killbuf, CAUSE_MAX));
    for (std::size_t i = 0; i < pieces.size() && DEATH_FIRST_ROW + static_cast<int>(i) <= DEATH_LAST_ROW; i++)
        center(rip[static_cast<std::size_t>(DEATH_FIRST_ROW) + i], on_face(pieces[i]));
    center(rip[YEAR_ROW], on_face(number_text("%4d", year)));
    return rip;
}

std::vector<outrip_page> outrip_pages(int lines, bool stone, int text_lines, int from) {
    int more_row = std::max(lines - 1, 1);
    std::vector<outrip_page> pages;
    from = std::clamp(from, 0, text_lines);
    stone = stone && from == 0;
    int first_room = stone ? std::max(more_row - RIP_TEXT_ROW, 0) : more_row;
    int shown = from + std::min(text_lines - from, first_room);
    pages.push_back({stone, from, shown - from, stone ? RIP_TEXT_ROW : 0});
    while (shown < text_lines) {
        int count = std::min(text_lines - shown, more_row);
        pages.push_back({false, shown, count, 0});
        shown += count;
    }
    return pages;
}

void curses_outrip(dv_menulist *ml, dv_bool tombstone, const char *plname, int gold, const char *killbuf,
                   int /*end_how*/, int year) {
    if (replay_steps.catching_up) { // the end of a replay seen again on the way back to it
        dealloc_menulist(ml);
        return;
    }
    outrip_screen s;
    if (tombstone)
        s.rip = tombstone_picture(plname, gold, killbuf, year);
    if (ml) {
        for (int i = 0; ml->items && i < ml->icount; i++) {
            const char *caption = ml->items[i].caption;
            s.text.emplace_back(caption, strnlen(caption, sizeof ml->items[i].caption));
        }
        dealloc_menulist(ml);
    }
    // the last messages of a game (where its record went among them) are read before the end
    // screen covers the message window
    draw_messages_precover();
    show_outrip(s);
}
