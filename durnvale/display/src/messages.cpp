// The message window. Messages are laid out into a history of pieces ("chunks") on numbered
// lines; the window shows the newest lines. A message that would push unseen text out of the
// window first waits at "--More--". Every walk over the history that happens per key is bounded
// by the window's height: the full history is walked only to lay it out again (a resize, the
// history popup).
#include "dvcurses/messages.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dvcurses/color.h"
#include "dvcurses/map.h"
#include "dvcurses/menu.h"
#include "dvcurses/screentext.h"
#include "dvcurses/settings.h"
#include "dvcurses/status.h"
#include "dvcurses/userdirs.h"
#include "dvcurses/windows.h"
#include "utf8conv.h"

const int channel_color[msgc_count] = {
    12,
    12,
    12,
    12,
    12,
    13 | MSGC_TAB,
    0,
    13 | MSGC_MORE,
    13,
    13, // 0-9
    13,
    0,
    10,
    0,
    11,
    14,
    11,
    14,
    15,
    14, // 10-19
    11,
    11,
    14,
    7,
    11,
    11,
    11,
    7,
    7,
    7, // 20-29
    7,
    7,
    9,
    15,
    7,
    15,
    7,
    9,
    9,
    11, // 30-39
    9,
    9,
    12,
    0,
    7,
    9,
    14,
    15,
    7,
    7, // 40-49
    15,
    15,
    7,
    7,
    7,
    0,
    7,
    15,
    15,
    14 | MSGC_MORE, // 50-59
    9,
    12,
    11,
    10,
    12,
    14,
    7,
    7,
    12,
    7, // 60-69
    12,
    12,
    12,
    0,
    0,
    0,
    14 | MSGC_MORE, // 70-76
};

namespace {

constexpr int MORE_ROOM = 10; // columns kept free on the last line for the marker
constexpr int MORE_MARK = 8;  // columns the marker takes

std::deque<message_chunk> chunks;

struct pending_text {
    bool present = false;
    std::string text; // laid out from `pos`
    std::size_t pos = 0;
    msg_channel channel = msgc_mute;
    int turn = 0;
};
pending_text pending;

bool stopmore;
bool skip_waits; // no "--More--" or "--Tab!--" waits for a key (a replay running on by itself)
moreforce in_more_io = mf_nomore;

void layout_pending(bool room_for_more, bool entire_last_line, bool even_if_no_space, int msgwidth);

int message_height() {
    return std::max(ui_flags.msgheight, 1);
}

int message_width() {
    return std::max(ui_flags.mapwidth, 1);
}

// ---- measuring without reading a long text whole ----

// Walks the characters of text while they fit in maxcols cells.
struct fit {
    std::size_t bytes = 0;                      // bytes that fit
    int cols = 0;                               // their cells
    bool whole = false;                         // the whole text fits
    std::size_t last_space = std::string::npos; // a blank starting at a column from 1 to maxcols
};

fit measure(std::string_view text, int maxcols) {
    fit f;
    while (f.bytes < text.size()) {
        screen_char c = char_at(text, f.bytes);
        if (text[f.bytes] == ' ' && f.cols >= 1 && f.cols <= maxcols)
            f.last_space = f.bytes;
        if (f.cols + c.width > maxcols)
            return f;
        f.cols += c.width;
        f.bytes = c.end;
    }
    f.whole = true;
    return f;
}

int columns_of(std::string_view text) {
    return measure(text, INT_MAX).cols;
}

// ---- the layout ----

struct split_result {
    std::string piece;
    std::size_t rest; // where the rest starts in the text
    bool split;       // something remains after the piece
    bool width_split; // broken for the width (it always fits its line)
    chunk_joint joint;
};

// The start of text (up to a newline) for a line of width cells: broken at the last blank that
// keeps the piece within the width, else cut at the width, never inside a character.
split_result split_line(std::string_view text, bool allow_split, int width) {
    std::size_t newline = text.find('\n');
    std::string_view segment = text.substr(0, newline);
    bool has_newline = newline != std::string_view::npos;
    split_result whole{std::string(segment), segment.size(), has_newline, false,
                       has_newline ? JOINT_NEWLINE : JOINT_END};
    if (!allow_split)
        return whole;
    fit f = measure(segment, width);
    if (f.whole)
        return whole;
    std::size_t end = 0, rest = 0;
    chunk_joint joint = JOINT_SPACE;
    if (f.last_space != std::string::npos) {
        end = f.last_space;
        while (end > 0 && segment[end - 1] == ' ')
            end--;
        rest = f.last_space;
        while (rest < segment.size() && segment[rest] == ' ')
            rest++;
    }
    if (end == 0) {
        // No blank, or blanks only before the first word: cut, taking at least one character
        // so that even a one-cell window makes progress.
        end = rest = f.bytes > 0 ? f.bytes : char_at(segment, 0).end;
        joint = JOINT_NONE;
    }
    if (rest >= segment.size() && !has_newline)
        return {std::string(segment.substr(0, end)), segment.size(), false, false, JOINT_END};
    return {std::string(segment.substr(0, end)), rest, true, true, joint};
}

void add_chunk(std::string text, unsigned x, unsigned y, bool end, chunk_joint joint) {
    int width = columns_of(text);
    chunks.push_back({std::move(text), width, x, y, pending.channel, pending.turn,
                      pending.channel == msgc_reminder, end, end ? JOINT_END : joint});
}

unsigned next_line() {
    return chunks.empty() ? 0 : chunks.back().y + 1;
}

// The window row of a chunk when the newest line is on the bottom row.
long window_row(const message_chunk &c, int height) {
    return static_cast<long>(height) - 1 - static_cast<long>(chunks.back().y - c.y);
}

// Lines that may still open before unseen text leaves the window.
int spare_lines(int height) {
    int spare = height;
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
        long row = window_row(*it, height);
        if (row < 0)
            break;
        if (!it->seen)
            spare = static_cast<int>(std::min<long>(spare, row));
    }
    return spare;
}

void limit_last_line_x(int limit) {
    if (chunks.empty() || static_cast<int>(chunks.back().padded_xright()) <= limit)
        return;
    chunks.push_back({"", 0, 0, chunks.back().y + 1, msgc_mute, 0, true, true, JOINT_END});
}

void clear_pending() {
    pending = {};
}

// ---- drawing ----

int faded_color(int color) {
    if (settings.msgcolor == MC_WHITE)
        return 7;
    color &= 7;
    return color == 7 ? 8 : color;
}

void draw_turn_label(WINDOW *win, int row, int turn) {
    char label[24];
    std::snprintf(label, sizeof label, "T:%d", turn);
    wattrset(win, curses_color_attr(7, 0));
    wmove(win, row, 0);
    draw_text_columns(win, label, getmaxx(win));
}

// ---- waiting ----

// The key of a "--More--" wait, read from the map as every game key is.
int read_more_key(keyreq_context context) {
    if (mapwin)
        return get_map_key(false, false, context);
    for (;;) {
        int key = dv_wgetch(msgwin, context);
        if (key != KEY_UNHOVER && key <= KEY_MOUSE_BINDINGS)
            return key;
    }
}

void mark_window_seen() {
    int height = message_height();
    for (auto it = chunks.rbegin(); it != chunks.rend() && window_row(*it, height) >= 0; ++it)
        it->seen = true;
}

void more_io(bool block_until_tab) {
    in_more_io = block_until_tab ? mf_tab : mf_more;
    if (!skip_waits && (block_until_tab || !stopmore)) {
        for (;;) {
            int key = read_more_key(block_until_tab ? krc_moretab : krc_more);
            if (key == KEY_SIGNAL) {
                stopmore = true;
                termweave_signal_getch();
                break;
            }
            if (block_until_tab) {
                if (key == '\t')
                    break;
                continue;
            }
            if (key == ' ' || key == '\r' || key == '\n' || key == KEY_ENTER)
                break;
            if (key == 27 || key == KEY_ESCAPE) {
                stopmore = true;
                break;
            }
        }
    }
    mark_window_seen();
    in_more_io = mf_nomore;
    show_msgwin(mf_nomore);
}

bool unseen_in_window() {
    int height = message_height();
    for (auto it = chunks.rbegin(); it != chunks.rend() && window_row(*it, height) >= 0; ++it)
        if (!it->seen)
            return true;
    return false;
}

bool unseen_on_top_row() {
    int height = message_height();
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
        long row = window_row(*it, height);
        if (row < 0)
            break;
        if (row == 0 && !it->seen)
            return true;
    }
    return false;
}

void queue_message(int turn, msg_channel msgc, const char *msg) {
    pending.present = true;
    pending.text = clean_screen_text(msg);
    pending.pos = 0;
    pending.channel = msgc;
    pending.turn = turn;
}

struct whole_message {
    std::string text;
    msg_channel channel;
    int turn;
    bool seen;
};

// The messages of the history, their pieces joined again as they were split.
std::vector<whole_message> collect_messages(const std::deque<message_chunk> &from) {
    std::vector<whole_message> out;
    whole_message acc{"", msgc_mute, 0, false};
    bool started = false;
    for (const message_chunk &c : from) {
        if (c.message.empty() && c.end_of_message && !started)
            continue; // a line break marker
        if (!c.message.empty() || !started) {
            acc.channel = c.channel;
            acc.turn = c.turn;
        }
        if (!c.message.empty())
            acc.seen = c.seen;
        started = true;
        acc.text += c.message;
        if (c.end_of_message) {
            out.push_back(acc);
            acc = {"", msgc_mute, 0, false};
            started = false;
        } else if (c.joint == JOINT_SPACE) {
            acc.text += ' ';
        } else if (c.joint == JOINT_NEWLINE) {
            acc.text += '\n';
        }
    }
    if (started)
        out.push_back(acc);
    return out;
}

int turn_digits() {
    int highest = 0;
    for (const message_chunk &c : chunks)
        highest = std::max(highest, c.turn);
    int digits = 1;
    for (int t = highest; t >= 10; t /= 10)
        digits++;
    return digits;
}

// ---- the history popup ----

struct prevmsg_win {
    win_scrollable s;
    int textwidth;
    int x_offset;
};

prevmsg_win *prevmsg_of(gamewin *gw) {
    return reinterpret_cast<prevmsg_win *>(gw->extra);
}

int history_linecount() {
    return chunks.empty() ? 0 : static_cast<int>(chunks.back().y - chunks.front().y + 1);
}

// Lays the history out for the popup's inner width, so every line fits beside its turn label.
void layout_prev_messages(gamewin *gw, bool reverse) {
    prevmsg_win *p = prevmsg_of(gw);
    p->s.wanted_width = ui_flags.mapwidth;
    p->s.linecount = p->s.maxlinecount = std::max(history_linecount(), 1);
    layout_scrollable(gw);
    int label = 3 + turn_digits();
    p->textwidth = std::max(p->s.innerwidth - label, 1);
    p->x_offset = p->s.innerwidth - p->textwidth;
    reconstruct_message_history_width(reverse, p->textwidth);
    p->s.linecount = p->s.maxlinecount = std::max(history_linecount(), 1);
    layout_scrollable(gw);
}

void draw_prev_messages(gamewin *gw) {
    prevmsg_win *p = prevmsg_of(gw);
    draw_scrollable_frame(gw);
    show_msgwin_core(mf_nomore, gw->win2, p->s.innerheight, p->s.innerwidth, p->x_offset,
                     p->s.linecount - p->s.innerheight - p->s.offset);
    draw_scrollbar(gw->win, &p->s);
}

void resize_prev_messages(gamewin *gw) {
    // The list keeps its order: it is walked from its first chunk whatever that is.
    layout_prev_messages(gw, false);
    resize_scrollable_inner(gw);
    draw_prev_messages(gw);
}

void show_full_history(bool reverse) {
    set_msghistory_yskip(0);
    if (COLS < COLNO || LINES < ROWNO || chunks.empty())
        return;
    dv_bool saved_zero_time = ui_flags.in_zero_time_command;
    set_zero_time_command(true);
    int old_cursor = dv_curs_set(0);
    gamewin *gw = alloc_gamewin(sizeof(prevmsg_win), true);
    auto *p = new (gw->extra) prevmsg_win{};
    gw->draw = draw_prev_messages;
    gw->resize = resize_prev_messages;
    p->s.title = "Previous messages";
    p->s.dismissable = 2;
    layout_prev_messages(gw, reverse);
    initialize_scrollable_windows(gw, (LINES - p->s.height) / 2, (COLS - p->s.width) / 2);
    if (!reverse)
        scroll_onscreen(&p->s, p->s.linecount - 1);
    for (;;) {
        draw_prev_messages(gw);
        wnoutrefresh(gw->win);
        int key = dv_wgetch(gw->win, krc_prevmsg);
        dv_bool done = false;
        if (scroll_using_key(&p->s, key, &done)) {
            if (done)
                break;
            continue;
        }
        // Escape, and the [OK] button's Return, close it.
        if (key == 27 || key == KEY_ESCAPE || key == KEY_SIGNAL || key == '\r' || key == '\n' ||
            key == KEY_ENTER)
            break;
    }
    if (reverse)
        reconstruct_message_history(false);
    set_zero_time_command(saved_zero_time);
    delete_gamewin(gw);
    redraw_game_windows();
    show_msgwin(mf_nomore);
    dv_curs_set(old_cursor);
}

} // namespace

// ---- channels ----

int resolve_channel_color(int msgc) {
    if (msgc < 0 || msgc >= msgc_count)
        return 7;
    int value = channel_color[msgc];
    int flags = value & (MSGC_MORE | MSGC_TAB);
    int color = value & 15;
    switch (msgc) {
    case msgc_fatal_predone:
    case msgc_intrloss_level:
        color = 13;
        break;
    case msgc_intrgain_level:
        color = 10;
        break;
    case msgc_mispaste:
        color = 7;
        break;
    case msgc_reminder:
        color = 12;
        break;
    default:
        if (color == 0)
            color = 2;
    }
    if (settings.msgcolor == MC_GRAY)
        color = 7;
    else if (settings.msgcolor == MC_WHITE)
        color = 15;
    return color | flags;
}

// ---- the history ----

const std::deque<message_chunk> &message_history() {
    return chunks;
}

void queue_pending_message(int turn, msg_channel msgc, const char *text) {
    queue_message(turn, msgc, text ? text : "");
}

std::string pending_message_text() {
    return pending.present ? pending.text.substr(pending.pos) : std::string();
}

void chunkify_pending_message(bool room_for_more, bool entire_last_line, bool even_if_no_space,
                              int msgwidth) {
    if (!pending.present)
        return;
    discard_message_history(settings.msghistory);
    layout_pending(room_for_more, entire_last_line, even_if_no_space, msgwidth);
}

namespace {

void layout_pending(bool room_for_more, bool entire_last_line, bool even_if_no_space, int msgwidth) {
    msgwidth = std::max(msgwidth, 1);
    if (msgwidth < MORE_MARK)
        room_for_more = false;
    std::string_view text = std::string_view(pending.text).substr(pending.pos);
    int limit_for_marker = room_for_more ? msgwidth - MORE_ROOM : msgwidth;
    if (!chunks.empty() && chunks.back().message.empty() && chunks.back().x == 0 &&
        chunks.back().end_of_message && !measure(text, std::max(limit_for_marker, 0)).whole)
        chunks.pop_back();

    // Text already seen (the history handed over after loading) waits for nobody, as long as it
    // pushes no unseen text out of the window.
    bool seen_already = pending.channel == msgc_reminder && !unseen_in_window();
    int spare = even_if_no_space || seen_already ? INT_MAX : spare_lines(message_height());
    while (pending.present) {
        text = std::string_view(pending.text).substr(pending.pos);
        bool forced_line = !text.empty() && text[0] == '\n';
        std::string_view body = forced_line ? text.substr(1) : text;
        int split_width = msgwidth, whole_width = msgwidth;
        if (spare <= 1) {
            split_width = std::max(msgwidth - MORE_ROOM, 1);
            whole_width = room_for_more ? split_width : msgwidth;
        }
        bool allow_split = !((spare == 0 && room_for_more) || spare <= (entire_last_line ? 1 : 0));
        split_result r = split_line(body, allow_split, split_width);
        int piece_cols = columns_of(r.piece);

        if (!r.split && !forced_line && !chunks.empty() &&
            (!chunks.back().seen || chunks.back().message.empty())) {
            unsigned start = chunks.back().padded_xright();
            int limit = spare == 0 && room_for_more ? std::max(msgwidth - MORE_ROOM, 1) : msgwidth;
            if (static_cast<long>(start) + piece_cols < limit) {
                unsigned y = chunks.back().y;
                add_chunk(r.piece, start, y, true, JOINT_END);
                clear_pending();
                break;
            }
        }
        if (spare <= 0)
            break;
        if (!r.width_split && piece_cols > whole_width)
            break;
        add_chunk(r.piece, 0, next_line(), !r.split, r.joint);
        if (spare != INT_MAX)
            spare--;
        std::size_t consumed = (forced_line ? 1 : 0) + r.rest;
        if (!r.split) {
            clear_pending();
            break;
        }
        pending.pos += consumed;
        if (pending.pos >= pending.text.size() && r.joint != JOINT_NEWLINE)
            clear_pending();
    }
    // Room for the marker at the end of the last line, unless a new line would push unseen
    // text out of the window.
    if (room_for_more && spare > 0)
        limit_last_line_x(msgwidth - MORE_MARK);
}

} // namespace

void discard_message_history(int lines_to_keep) {
    if (lines_to_keep <= 0) {
        chunks.clear();
        clear_pending();
        return;
    }
    // Unseen text stays, however long the history grows: it has not been read yet.
    while (!chunks.empty() && chunks.front().seen &&
           static_cast<long>(chunks.back().y) - static_cast<long>(chunks.front().y) >= lines_to_keep)
        chunks.pop_front();
}

namespace {

void lay_out_again(const std::vector<whole_message> &messages, int msgwidth) {
    chunks.clear();
    for (const whole_message &m : messages) {
        std::size_t first = chunks.size();
        pending = {true, m.text, 0, m.channel, m.turn};
        layout_pending(false, false, true, msgwidth);
        // Every piece carries the message's state: trimming stops at the first unseen piece.
        for (std::size_t i = first; i < chunks.size(); i++)
            chunks[i].seen = m.seen;
    }
    clear_pending();
}

// A rebuild while "--More--" waits: the message being shown, with what of it was still to come,
// is laid out again as a new wait lays it out, so the marker finds its room at the new width.
void reconstruct_during_more(int msgwidth) {
    pending_text waiting = pending;
    std::string rest = pending_message_text();
    bool partial = !chunks.empty() && !chunks.back().end_of_message;
    std::vector<whole_message> messages = collect_messages(chunks);
    // A wait forced after a whole message shows that message; else the one still pending.
    bool last_shown = partial || (!waiting.present && !messages.empty() && !messages.back().seen);
    whole_message shown{rest, waiting.channel, waiting.turn, false};
    if (last_shown) {
        shown = messages.back();
        shown.text += rest;
        messages.pop_back();
    }
    lay_out_again(messages, msgwidth);
    if (!last_shown && !waiting.present)
        return;
    pending = {true, shown.text, 0, shown.channel, shown.turn};
    layout_pending(true, true, false, msgwidth);
    if (pending.present)
        layout_pending(true, false, false, msgwidth);
}

} // namespace

void reconstruct_message_history_width(bool reverse, int msgwidth) {
    chunkify_pending_message(false, false, true, msgwidth);
    std::vector<whole_message> messages = collect_messages(chunks);
    if (reverse)
        std::reverse(messages.begin(), messages.end());
    lay_out_again(messages, msgwidth);
}

void reconstruct_message_history(bool reverse) {
    reconstruct_message_history_width(reverse, message_width());
}

// ---- the window ----

chunk_range visible_chunks(int winheight, int yskip) {
    if (chunks.empty() || winheight <= 0)
        return {0, 0};
    // Line numbers grow along the list: the rows' lines are found by search, not by a walk.
    long bottom_y = static_cast<long>(chunks.back().y) - yskip;
    long top_y = bottom_y - (winheight - 1);
    auto below = [](const message_chunk &c, long y) { return static_cast<long>(c.y) < y; };
    auto first = std::lower_bound(chunks.begin(), chunks.end(), top_y, below);
    auto last = std::lower_bound(first, chunks.end(), bottom_y + 1, below);
    return {static_cast<std::size_t>(first - chunks.begin()),
            static_cast<std::size_t>(last - chunks.begin())};
}

void show_msgwin_core(moreforce more, WINDOW *win, int winheight, int winwidth, int x_offset, int yskip) {
    if (!win)
        return;
    wattrset(win, A_NORMAL);
    erase_keeping_mouse(win); // in the history popup the wheel scrolls
    bool is_msgwin = win == msgwin;
    chunk_range range = visible_chunks(winheight, yskip);
    if (range.first < range.last) {
        long bottom_y = static_cast<long>(chunks.back().y) - yskip;
        bool have_group = false;
        int group_turn = 0;
        for (std::size_t i = range.first; i < range.last; i++) {
            const message_chunk &c = chunks[i];
            if (c.message.empty())
                continue;
            int row = static_cast<int>(winheight - 1 - (bottom_y - static_cast<long>(c.y)));
            if (!is_msgwin && (!have_group || c.turn != group_turn)) {
                draw_turn_label(win, row, c.turn);
                have_group = true;
                group_turn = c.turn;
            }
            int color = resolve_channel_color(c.channel) & 15;
            if (is_msgwin && c.seen) {
                if (settings.msgfading == MF_BLANK)
                    continue;
                if (settings.msgfading == MF_FADE)
                    color = faded_color(color);
            }
            long col = static_cast<long>(x_offset) + c.x;
            if (col >= winwidth)
                continue;
            wattrset(win, curses_color_attr(color, 0));
            wmove(win, row, static_cast<int>(col));
            draw_text_columns(win, c.message, winwidth - static_cast<int>(col));
        }
    }
    if (more != mf_nomore && winheight > 0) {
        wattrset(win, curses_color_attr(7, 7));
        wmove(win, winheight - 1, std::max(winwidth + x_offset - MORE_MARK, 0));
        draw_text_columns(win, more == mf_tab ? "--Tab!--" : "--More--", winwidth);
    }
    wattrset(win, A_NORMAL);
    wnoutrefresh(win);
}

void show_msgwin(moreforce more) {
    if (msgwin)
        show_msgwin_core(more, msgwin, message_height(), message_width(), 0, ui_flags.msghistory_yskip);
}

void redraw_messages() {
    show_msgwin(in_more_io);
}

void draw_messages_prekey(bool room_for_more) {
    if (!msgwin) {
        chunkify_pending_message(false, false, true, message_width());
        return;
    }
    std::string last_left;
    while (pending.present) {
        chunkify_pending_message(room_for_more, true, false, message_width());
        if (pending.present)
            chunkify_pending_message(true, false, false, message_width());
        if (!pending.present)
            break;
        std::string left = pending_message_text();
        if (left == last_left) {
            // Nothing could be placed even after a wait: never wait for ever.
            chunkify_pending_message(false, false, true, message_width());
            break;
        }
        last_left = left;
        show_msgwin(mf_more);
        more_io(false);
    }
    show_msgwin(mf_nomore);
}

void draw_messages_postkey() {
    mark_window_seen();
    if (in_more_io == mf_nomore)
        stopmore = false;
    redraw_messages();
}

void draw_messages_precover() {
    if (!msgwin)
        return;
    draw_messages_prekey(true);
    if (unseen_in_window()) {
        show_msgwin(mf_more);
        more_io(false);
    }
}

void fresh_message_line() {
    if (!msgwin)
        return;
    draw_messages_prekey(true);
    if (unseen_on_top_row() && !chunks.empty() && chunks.back().padded_xright() > 0) {
        show_msgwin(mf_more);
        more_io(false);
    }
    limit_last_line_x(0);
    redraw_messages();
}

void force_more(bool require_tab) {
    set_msghistory_yskip(0);
    if (!msgwin) {
        chunkify_pending_message(false, false, true, message_width());
        return;
    }
    draw_messages_prekey(true);
    show_msgwin(require_tab ? mf_tab : mf_more);
    more_io(require_tab);
}

void curses_print_message(int turn, msg_channel msgc, const char *msg) {
    set_msghistory_yskip(0);
    if (!msg || !*msg)
        return;
    draw_messages_prekey(true);
    queue_message(turn, msgc, msg);
    int flags = resolve_channel_color(msgc);
    if (flags & MSGC_TAB)
        force_more(true);
    else if (flags & MSGC_MORE)
        force_more(false);
}

void curses_temp_message(const char *msg) {
    if (!msg || !*msg)
        return;
    ui_flags.msghistory_yskip = 0; // a prompt scrolled back into the history would be unseen
    draw_messages_prekey(true);
    queue_message(player.moves, msgc_curprompt, msg);
}

bool curses_temp_message_if_room(const char *msg) {
    if (!msg || !*msg || !msgwin)
        return false;
    draw_messages_prekey(true);
    // Beside the unseen text on its line, or on a line of its own once all has been seen.
    bool beside = !chunks.empty() && static_cast<long>(chunks.back().padded_xright()) + columns_of(msg) <
                                         message_width() - MORE_ROOM;
    if (unseen_in_window() && !beside)
        return false;
    queue_message(player.moves, msgc_curprompt, msg);
    return true;
}

void curses_clear_temp_messages() {
    if (pending.present && pending.channel == msgc_curprompt)
        clear_pending();
    while (!chunks.empty() && (chunks.back().channel == msgc_curprompt || chunks.back().message.empty()))
        chunks.pop_back();
}

void doprev_message() {
    switch (settings.msg_window) {
    case PREVMSG_SINGLE:
        set_msghistory_yskip(ui_flags.msghistory_yskip + 1);
        show_msgwin(mf_nomore);
        return;
    case PREVMSG_COMBINATION:
        if (ui_flags.msghistory_yskip <= 1) {
            set_msghistory_yskip(ui_flags.msghistory_yskip + 1);
            show_msgwin(mf_nomore);
            return;
        }
        show_full_history(false);
        return;
    case PREVMSG_FULL:
        show_full_history(false);
        return;
    case PREVMSG_REVERSE:
        show_full_history(true);
        return;
    }
}

void skip_message_waits(bool skip) {
    if (skip_waits && !skip) {
        // What ran by without a wait counts as read: the next key does not stop at it.
        chunkify_pending_message(false, false, true, message_width());
        mark_window_seen();
    }
    skip_waits = skip;
}

void redraw_messages_after_rebuild() {
    if (in_more_io == mf_nomore) {
        reconstruct_message_history(false);
        draw_messages_postkey();
        return;
    }
    // The wait goes on: nothing is seen yet, and the rest still comes after the key.
    reconstruct_during_more(message_width());
    redraw_messages();
}
