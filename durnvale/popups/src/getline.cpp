// Line input. The editing rules are one pure step (getline_apply_key) so they can be tested key by
// key; the popup around it draws the question once and then only the input field per key.
#include "dvcurses/getline.h"

#include "dvcurses/dialog.h"
#include "dvcurses/menu.h"
#include "dvcurses/screentext.h"
#include "dvcurses/settings.h"
#include "dvcurses/windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <new>
#include <string>
#include <string_view>
#include <strings.h>
#include <wchar.h>
#include <wctype.h>

#include "utf8conv.h"

namespace {

// The question is drawn from column 2 and four columns go to borders and blanks, so a 79-column
// popup holds 75 columns of it. Changing one width calls for changing the other.
constexpr int query_wrap_width = 75;
constexpr int dialog_width = 79;
constexpr size_t extcmd_prefix_max = 127;

// Only valid for a gamewin made by run_getline, which constructs the win_getline inside the extra
// bytes.
win_getline *getline_of(gamewin *gw) {
    return reinterpret_cast<win_getline *>(gw->extra);
}

// Replaces the whole text and pulls the cursor back when the new text is shorter: with pos 5,
// setting a one-byte text leaves len 1 and pos 1. The text must not point into gl->buf, because
// growing the buffer may move it.
void set_text(win_getline *gl, const char *text) {
    size_t len = std::strlen(text);
    lengthen_getlin_buffer(&gl->buf, &gl->buf_alloclen, len);
    std::memcpy(gl->buf, text, len + 1);
    gl->len = static_cast<int>(len);
    gl->pos = std::min(gl->pos, gl->len);
}

// Bytes of the form 10xxxxxx continue a UTF-8 character. In é, stored as C3 A9, C3 masks to C0 and
// starts the character, while A9 masks to 80 and continues it.
bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte indexes of the character boundaries before and after pos: the cursor never stands
// inside a character.
int previous_boundary(const win_getline *gl, int pos) {
    if (pos <= 0)
        return 0;
    // At least one byte is stepped over before testing, otherwise a cursor already on a boundary
    // would not move. In "aé" position 3 goes to 2 (A9, a continuation) and stops at 1 (C3).
    do
        pos--;
    while (pos > 0 && is_continuation(gl->buf[pos]));
    return pos;
}

int next_boundary(const win_getline *gl, int pos) {
    if (pos >= gl->len)
        return gl->len;
    do
        pos++;
    while (pos < gl->len && is_continuation(gl->buf[pos]));
    return pos;
}

// The cells the character at byte pos takes: two for a double-width one, none for a combining
// mark; a control character is shown as one blank.
int cells_at(const win_getline *gl, int pos) {
    const char *p = gl->buf + pos;
    unsigned long c = decode_one_utf8_character(&p);
    // Bytes that don't decode still take one cell, so that widths and the cursor column stay
    // defined for them.
    if (c == UTF8_INVALID)
        return 1;
    int cells = wcwidth(static_cast<wchar_t>(c));
    return cells < 0 ? 1 : cells;
}

// Both ends are byte indexes on character boundaries; the result is in screen cells. An empty or
// reversed range gives 0.
int cells_between(const win_getline *gl, int from, int to) {
    int cells = 0;
    for (int i = from; i < to; i = next_boundary(gl, i))
        cells += cells_at(gl, i);
    return cells;
}

void delete_at_cursor(win_getline *gl) {
    if (gl->pos >= gl->len)
        return;
    int end = next_boundary(gl, gl->pos);
    // The extra byte moves the terminator along with the tail. With "aéb" and pos 1, end is 3, two
    // bytes move ('b' and the NUL) and len drops from 4 to 2.
    std::memmove(gl->buf + gl->pos, gl->buf + end, static_cast<size_t>(gl->len - end) + 1);
    gl->len -= end - gl->pos;
}

// Does not check the length limit; insert_typed does that first. The tail and its terminator move
// up to open a gap, so "ac" with pos 1 and "b" becomes "abc" with len 3 and pos 2.
void insert_at_cursor(win_getline *gl, const std::string &text) {
    int n = static_cast<int>(text.size());
    lengthen_getlin_buffer(&gl->buf, &gl->buf_alloclen, static_cast<size_t>(gl->len + n));
    std::memmove(gl->buf + gl->pos + n, gl->buf + gl->pos, static_cast<size_t>(gl->len - gl->pos) + 1);
    std::memcpy(gl->buf + gl->pos, text.data(), text.size());
    gl->len += n;
    gl->pos += n;
}

bool utf8_locale() {
    const char *codeset = nl_langinfo(CODESET);
    return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

// What a typed character is in UTF-8, or nothing when it is no printable one.
std::string character_text(int c) {
    // ASCII is accepted in any locale; the test further down lets other characters in only under a
    // UTF-8 locale, where iswprint can judge them.
    if (c >= 0x20 && c <= 0x7e)
        return std::string(1, static_cast<char>(c));
    // Codes from 0x7f to 0x9f are controls and D800 to DFFF are surrogates, which have no valid
    // UTF-8 form.
    if (c < 0xA0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || !utf8_locale() ||
        !iswprint(static_cast<wint_t>(c)))
        return "";
    char out[7];
    wctoutf8(static_cast<unsigned long>(c), out);
    return out;
}

// Keys bring characters up to U+00FF as their own codes; above that the codes are special keys.
std::string typed_text(int key) {
    return key <= 0xFF ? character_text(key) : "";
}

// The limit counts bytes, not characters. A max_len of zero or less means GETLINE_MAX_TEXT, which
// also caps larger requests.
int text_limit(const win_getline *gl) {
    return gl->max_len > 0 ? std::min(gl->max_len, GETLINE_MAX_TEXT) : GETLINE_MAX_TEXT;
}

// After an insertion the hook may complete the text; an earlier completion is dropped first.
void run_hook(win_getline *gl, getlin_hook_proc hook, void *hook_arg) {
    if (!hook)
        return;
    // The cursor divides typed text from completed text. Say "l" was completed to "look" with pos
    // 1: typing "o" gives "loook" with pos 2, and the cut leaves "lo" for the hook. After End the
    // cursor stands behind the completion, which then counts as typed.
    if (gl->completed) {
        gl->buf[gl->pos] = '\0';
        gl->len = gl->pos;
    }
    gl->completed = hook(gl, hook_arg);
    // The hook may have replaced the text and moved the buffer, so the length is measured afresh
    // rather than adjusted.
    gl->len = static_cast<int>(std::strlen(gl->buf));
    int limit = text_limit(gl);
    if (gl->len > limit) {
        // buf[limit] is the first byte to go. With limit 4 and "abcé" the byte there is A9, in the
        // middle of é, so the cut moves back to 3 and leaves "abc".
        while (limit > 0 && is_continuation(gl->buf[limit]))
            limit--; // a completion is cut between characters, never inside one
        gl->buf[limit] = '\0';
        gl->len = limit;
    }
    gl->pos = std::min(gl->pos, gl->len);
}

getline_step insert_typed(win_getline *gl, const std::string &text, getlin_hook_proc hook, void *hook_arg) {
    // A key that yields no text is passed over silently, whereas text that would exceed the limit
    // is refused and makes run_getline beep. In both cases the buffer stays as it was.
    if (text.empty())
        return GETLINE_CONTINUE;
    if (gl->len + static_cast<int>(text.size()) > text_limit(gl))
        return GETLINE_REFUSED;
    insert_at_cursor(gl, text);
    run_hook(gl, hook, hook_arg);
    return GETLINE_CONTINUE;
}

} // namespace

// Ensures that alloclen is greater than newlen, which leaves room for the terminator newlen does
// not count. Growth doubles: from 11 bytes, a request for 12 gives 23. The buffer may move, so
// pointers into it must be fetched again after the call.
void lengthen_getlin_buffer(char **buf, size_t *alloclen, size_t newlen) {
    if (*alloclen > newlen)
        return;
    size_t size = std::max(2 * *alloclen, newlen) + 1;
    char *grown = static_cast<char *>(std::realloc(*buf, size));
    // The callers write to the buffer without checking for a failure, so running out of memory
    // ends the program here.
    if (!grown)
        std::abort();
    *buf = grown;
    *alloclen = size;
}

// Changes only the win_getline, apart from what the hook does; drawing and beeping are left to
// run_getline. The hook runs only when text is inserted, not on cursor moves or deletions.
getline_step getline_apply_key(win_getline *gl, int key, getlin_hook_proc hook, void *hook_arg) {
    switch (key) {
    case KEY_HOME:
        gl->pos = 0;
        return GETLINE_CONTINUE;
    case KEY_END:
        gl->pos = gl->len;
        return GETLINE_CONTINUE;
    case KEY_LEFT:
        gl->pos = previous_boundary(gl, gl->pos);
        return GETLINE_CONTINUE;
    case KEY_RIGHT:
        gl->pos = next_boundary(gl, gl->pos);
        return GETLINE_CONTINUE;
    case KEY_BACKSPACE:
    case 8:
    case 127: // the DEL byte is what most terminals send for Backspace
        // Backspace is a step left followed by a deletion at the cursor, so it removes a whole
        // multi-byte character and does nothing at the start of the text.
        if (gl->pos > 0) {
            gl->pos = previous_boundary(gl, gl->pos);
            delete_at_cursor(gl);
        }
        return GETLINE_CONTINUE;
    case KEY_DC:
        delete_at_cursor(gl);
        return GETLINE_CONTINUE;
    case '\r':
    case KEY_ENTER:
        return GETLINE_FINISHED;
    case '\033':
    case KEY_ESCAPE:
        // Cancelling discards what was typed. The caller's callback recognises it by a text that
        // is exactly one escape character.
        set_text(gl, "\033");
        return GETLINE_FINISHED;
    case KEY_SIGNAL: {
        // A signal also ends the input, with a one-character text of its own, so that a callback
        // such as menu_search_callback can tell it from Escape.
        const char cancel[2] = {SERVERCANCEL_CHAR, '\0'};
        set_text(gl, cancel);
        return GETLINE_FINISHED;
    }
    default:
        break;
    }
    return insert_typed(gl, typed_text(key), hook, hook_arg);
}

getline_step getline_apply_character(win_getline *gl, int character, getlin_hook_proc hook, void *hook_arg) {
    // Small codes take the key path, so Enter, Escape and Backspace work when they arrive as
    // characters. Larger ones must not go there: a character above U+00FF can have the same number
    // as a special key.
    if (character <= 0xFF)
        return getline_apply_key(gl, character, hook, hook_arg);
    return insert_typed(gl, character_text(character), hook, hook_arg);
}

// Finds the first character from which the cursor is at most width cells away. With width 10 and
// the cursor after 12 single-cell characters the result is 2. The distance may equal width, which
// puts the cursor just behind the field's last cell. No scroll position is stored; it follows from
// pos alone.
int getline_scroll(const win_getline *gl, int width) {
    int start = 0;
    while (start < gl->pos && cells_between(gl, start, gl->pos) > width)
        start = next_boundary(gl, start);
    return start;
}

// ---- the popup ----

namespace {

// Wraps with the same width as draw_getline_inner, so the height asked for agrees with the rows
// drawn later.
int query_rows(const char *query) {
    int count = 0;
    char **lines = nullptr;
    wrap_text(query_wrap_width, query, &count, &lines);
    free_wrap(lines);
    return count;
}

void draw_input_field(gamewin *gw, bool echo) {
    win_getline *gl = getline_of(gw);
    WINDOW *win = gw->win;
    // The field takes the last row above the bottom border. A two-row question makes a popup of
    // height 5, with the question on rows 1 and 2 and the field on row 3.
    int row = getmaxy(win) - 2;
    int width = std::max(getmaxx(win) - 4, 1);
    int scroll = getline_scroll(gl, width);
    // What fits: a double-width character that would stand over the edge is left for scrolling.
    int end = scroll, shown = 0;
    while (end < gl->len && shown + cells_at(gl, end) <= width) {
        shown += cells_at(gl, end);
        end = next_boundary(gl, end);
    }
    wmove(win, row, 2);
    wattron(win, A_UNDERLINE);
    if (echo)
        draw_utf8_cells(win, std::string_view(gl->buf + scroll, static_cast<size_t>(end - scroll)), width);
    // With echo this only blanks the rest of the field, wiping longer text drawn before. Without
    // echo it writes the whole field, one star per cell: three cells of text in a field of ten
    // give three stars and seven blanks.
    for (int i = echo ? shown : 0; i < width; i++)
        waddch(win, !echo && i < shown ? '*' : ' ');
    wattroff(win, A_UNDERLINE);
    // Writing moved the window's cursor, so it is set last to the place where the next character
    // goes. wnoutrefresh only queues the window; the terminal changes at the next doupdate.
    wmove(win, row, cells_between(gl, scroll, gl->pos) + 2);
    wnoutrefresh(win);
}

} // namespace

void draw_getline_inner(gamewin *gw, dv_bool echo) {
    win_getline *gl = getline_of(gw);
    WINDOW *win = gw->win;
    dv_window_border(win, 2);
    int count = 0;
    char **lines = nullptr;
    wrap_text(query_wrap_width, gl->query, &count, &lines);
    // Two border rows and the field row are left out. In a squeezed popup, question rows beyond
    // this are dropped instead of being drawn over the field.
    int room = std::max(getmaxy(win) - 3, 0);
    int inner = std::max(getmaxx(win) - 4, 0);
    for (int i = 0; i < count && i < room; i++) {
        wmove(win, i + 1, 2);
        draw_utf8_cells(win, lines[i], inner);
    }
    free_wrap(lines);
    draw_input_field(gw, echo);
}

// A gamewin's draw function takes no echo argument, so each mode has a function of its own, and
// run_getline stores the fitting one.
void draw_getline(gamewin *gw) {
    draw_getline_inner(gw, true);
}

void draw_getline_noecho(gamewin *gw) {
    draw_getline_inner(gw, false);
}

void resize_getline(gamewin *gw) {
    // Placed from the question again, so a popup squeezed by a small screen grows back.
    win_getline *gl = getline_of(gw);
    place_popup_dialog(gw, query_rows(gl->query) + 3, dialog_width, 2);
    // With leaveok on, curses may leave the terminal cursor anywhere; here it has to show the
    // editing position.
    leaveok(gw->win, false);
}

namespace {

void run_getline(const char *query, int max_bytes, void *callbackarg, dv_getlin_callback callback,
                 getlin_hook_proc hook, void *hook_proc_arg, dv_bool echo) {
    // Without a usable screen the question counts as cancelled. The callback is called exactly
    // once on this path as on the normal one, so callers can rely on an answer.
    if (isendwin() || COLS < 79 || LINES < 21 || ui_flags.done_hup) {
        callback("\033", callbackarg);
        return;
    }
    int old_cursor = dv_curs_set(1);
    gamewin *gw = alloc_gamewin(sizeof(win_getline), true);
    auto *gl = new (gw->extra) win_getline{};
    gl->query = query ? query : "";
    gl->max_len = max_bytes;
    lengthen_getlin_buffer(&gl->buf, &gl->buf_alloclen, BUFSZ);
    gl->buf[0] = '\0';
    // The address of the pointer is stored, not the buffer's own address, because
    // lengthen_getlin_buffer may move the buffer while the popup is open.
    gw->dyndata = reinterpret_cast<void **>(&gl->buf);
    gw->draw = echo ? draw_getline : draw_getline_noecho;
    gw->resize = resize_getline;
    place_popup_dialog(gw, query_rows(gl->query) + 3, dialog_width, 2);
    leaveok(gw->win, false);

    gw->draw(gw);
    for (;;) {
        bool character = false;
        int key = read_prompt_character(gw->win, krc_getlin, &character);
        getline_step step = character ? getline_apply_character(gl, key, hook, hook_proc_arg)
                                      : getline_apply_key(gl, key, hook, hook_proc_arg);
        if (step == GETLINE_FINISHED)
            break;
        if (step == GETLINE_REFUSED)
            beep();
        draw_input_field(gw, echo);
    }

    dv_curs_set(old_cursor);
    char *text = gl->buf;
    // The gamewin gives up the buffer before it is deleted, since the text is still needed for the
    // callback and is freed here afterwards. gl itself lives in the gamewin and must not be used
    // after the deletion.
    gw->dyndata = nullptr;
    delete_gamewin(gw);
    redraw_game_windows();
    // The popup is gone and the game windows are redrawn by now, so the callback may open a popup
    // of its own. The text is valid only during the call; a callback that needs it later must copy
    // it.
    callback(text, callbackarg);
    std::free(text);
}

} // namespace

void hooked_curses_getlin(const char *query, void *callbackarg, dv_getlin_callback callback,
                          getlin_hook_proc hook, void *hook_proc_arg, dv_bool echo) {
    run_getline(query, GETLINE_MAX_TEXT, callbackarg, callback, hook, hook_proc_arg, echo);
}

void curses_getline_max(const char *query, int max_bytes, void *callbackarg, dv_getlin_callback callback) {
    run_getline(query, max_bytes, callbackarg, callback, nullptr, nullptr, true);
}

void curses_getline(const char *query, void *callbackarg, dv_getlin_callback callback) {
    hooked_curses_getlin(query, callbackarg, callback, nullptr, nullptr, true);
}

void curses_getline_pw(const char *query, void *callbackarg, dv_getlin_callback callback) {
    hooked_curses_getlin(query, callbackarg, callback, nullptr, nullptr, false);
}

// ---- extended commands ----

dv_bool ext_cmd_getlin_hook(win_getline *base, void *hook_arg) {
    // Completes the text only when exactly one name begins with it, ignoring case. Given "look"
    // and "loot", "lo" stays as typed and "loo" does too, while "LOOT" becomes "loot". Returning
    // true makes run_hook treat everything behind the cursor as completion.
    const auto *args = static_cast<const extcmd_hook_args *>(hook_arg);
    size_t typed = std::strlen(base->buf);
    int match = -1;
    for (int i = 0; i < args->listlen; i++) {
        if (strncasecmp(args->namelist[i], base->buf, typed) != 0)
            continue;
        if (match >= 0)
            return false;
        match = i;
    }
    if (match < 0)
        return false;
    const char *name = args->namelist[match];
    lengthen_getlin_buffer(&base->buf, &base->buf_alloclen, std::strlen(name));
    std::strcpy(base->buf, name);
    return true;
}

std::vector<extcmd_group> extcmd_menu_groups(const char *const *namelist, const char *const *desclist,
                                             int listlen, const std::string &prefix, int *desc_width,
                                             int *only) {
    std::vector<int> candidates;
    for (int i = 0; i < listlen; i++) {
        if (std::strncmp(namelist[i], prefix.c_str(), prefix.size()) != 0)
            continue;
        // The width only grows, and extcmd_via_menu passes the same variable in each round, so the
        // menu does not become narrower as the prefix shrinks the list.
        candidates.push_back(i);
        *desc_width = std::max(*desc_width, static_cast<int>(std::strlen(desclist[i])));
    }
    *only = candidates.size() == 1 ? candidates[0] : -1;
    std::vector<extcmd_group> groups;
    if (*only >= 0)
        return groups;
    auto key_of = [&](int i) { return namelist[i][prefix.size()]; };
    auto described = [&](int i) { return std::string(namelist[i]) + " [" + desclist[i] + "]"; };
    // Up to 17 candidates get a row each, even when they share a next letter. From 18 on,
    // neighbours with the same next letter share a row; only neighbours are compared, so the name
    // list must keep such names together.
    bool grouped = candidates.size() > 17;
    for (size_t c = 0; c < candidates.size(); c++) {
        int i = candidates[c];
        size_t end = c + 1;
        while (grouped && end < candidates.size() && key_of(candidates[end]) == key_of(i))
            end++;
        // A row for one name carries its description. A shared row lists names only, for example
        // "pay or pray" under the key p.
        std::string text = end - c == 1 ? described(i) : std::string(namelist[i]);
        for (size_t more = c + 1; more < end; more++)
            text += std::string(" or ") + namelist[candidates[more]];
        size_t pad = static_cast<size_t>(*desc_width + 15);
        if (text.size() < pad)
            text.append(pad - text.size(), ' ');
        groups.push_back({key_of(i), text});
        c = end - 1;
    }
    return groups;
}

// Builds the name letter by letter: each round offers the possible next characters and adds the
// chosen one to the prefix, until a single name is left. Returns its index, or -1 when cancelled.
int extcmd_via_menu(const char *const *namelist, const char *const *desclist, int listlen) {
    std::string prefix;
    int desc_width = 0;
    for (;;) {
        int only = -1;
        std::vector<extcmd_group> groups =
            extcmd_menu_groups(namelist, desclist, listlen, prefix, &desc_width, &only);
        if (only >= 0)
            return only;
        dv_menulist ml;
        init_menulist(&ml);
        for (const extcmd_group &g : groups)
            add_menu_item(&ml, static_cast<unsigned char>(g.key), g.text.c_str(), g.key, false);
        std::string title = "Extended Command: " + prefix;
        // One entry more than there are rows, because curses_menu_callback writes to the first
        // entry even when nothing can be picked.
        std::vector<int> answer(groups.size() + 1, 0);
        curses_display_menu(&ml, title.c_str(), PICK_ONE, PLHINT_ANYWHERE, answer.data(),
                            curses_menu_callback);
        if (answer[0] == CURSES_MENU_CANCELLED) {
            // Cancelling with a prefix goes back to the full list; only cancelling there leaves
            // the menu.
            if (prefix.empty())
                return -1;
            prefix.clear();
            continue;
        }
        if (prefix.size() >= extcmd_prefix_max)
            return -1;
        prefix += static_cast<char>(answer[0]);
    }
}

void curses_get_ext_cmd(const char *const *namelist, const char *const *desclist, int listlen,
                        void *callbackarg, dv_getlin_callback callback) {
    if (settings.extmenu) {
        int idx = extcmd_via_menu(namelist, desclist, listlen);
        callback(idx < 0 ? "\033" : namelist[idx], callbackarg);
        return;
    }
    // The arguments can live on the stack because the input call returns only after the popup has
    // closed.
    extcmd_hook_args args{namelist, desclist, listlen};
    hooked_curses_getlin("extended command: (? for help)", callbackarg, callback, ext_cmd_getlin_hook, &args,
                         true);
}
