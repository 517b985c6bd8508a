// The engine's small display callbacks. Texts from the engine or a server are shown as data: never
// used as a format, and stripped of control characters before they reach the terminal.
#include "dvcurses/display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "dvcurses/dialog.h"
#include "dvcurses/map.h"
#include "dvcurses/menu.h"
#include "dvcurses/messages.h"
#include "dvcurses/settings.h"
#include "dvcurses/windows.h"
#include "menulist.h"

namespace {

constexpr std::size_t max_buffer_line = 5375;
constexpr int buffer_wrap_width = 75;

bool utf8_continuation(unsigned char c) {
    return (c & 0xc0) == 0x80;
}

// The longest prefix of at most max bytes that ends on a character boundary.
std::size_t cut_on_character(const std::string &text, std::size_t max) {
    if (text.size() <= max)
        return text.size();
    std::size_t n = max;
    while (n > 0 && utf8_continuation(static_cast<unsigned char>(text[n])))
        n--;
    return n;
}

// From initscr on, also while the screen is still being set up: text written to the error stream
// then would be drawn over and lost.
bool screen_is_open() {
    return !isendwin();
}

} // namespace

std::string strip_control_characters(const char *text, bool keep_newline_and_tab) {
    std::string out;
    for (const char *p = text ? text : ""; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool control = c < 0x20 || c == 0x7f;
        if (!control || (keep_newline_and_tab && (c == '\n' || c == '\t')))
            out += *p;
    }
    return out;
}

std::string expand_tabs(const std::string &line, std::size_t max_bytes) {
    std::string out;
    int column = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '\t') {
            std::size_t spaces = static_cast<std::size_t>(8 - column % 8);
            spaces = std::min(spaces, max_bytes - out.size());
            out.append(spaces, ' ');
            column += static_cast<int>(spaces);
            i++;
        } else {
            // One whole character, or nothing when it does not fit.
            std::size_t n = 1;
            while (i + n < line.size() && utf8_continuation(static_cast<unsigned char>(line[i + n])))
                n++;
            if (out.size() + n > max_bytes)
                break;
            out.append(line, i, n);
            column++;
            i += n;
        }
        if (out.size() >= max_bytes)
            break;
    }
    return out;
}

std::string format_with_word(const char *formatstring, const std::string &word, int number) {
    std::string out;
    bool word_done = false, number_done = false;
    for (const char *p = formatstring ? formatstring : ""; *p; p++) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%'; // so "%%s" is a percent sign and an s, never the word
            p++;
        } else if (p[0] == '%' && p[1] == 's' && !word_done) {
            out += word;
            word_done = true;
            p++;
        } else if (p[0] == '%' && p[1] == 'd' && !number_done) {
            out += std::to_string(number);
            number_done = true;
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string load_progress_text(int progress) {
    char text[32];
    float value = (static_cast<float>(progress) + 0.5f) / 100.0f;
    std::snprintf(text, sizeof text, "Loading... %6.2f%%", static_cast<double>(value));
    return text;
}

void curses_pause(dv_pause_reason reason) {
    doupdate();
    if (reason == P_MESSAGE && msgwin) {
        force_more(false);
    } else if (mapwin) {
        draw_messages_prekey(true);
        // A server's cancel is for the engine's next question: pass it on.
        if (get_map_key(false, true, krc_pause_map) == KEY_SIGNAL)
            termweave_signal_getch();
    }
}

void curses_delay_output() {
    if (settings.animation != ANIM_ALL && settings.animation != ANIM_SLOW)
        return;
    doupdate();
    usleep(45 * 1000);
}

std::vector<std::string> text_block_lines(const char *inbuf) {
    std::vector<std::string> lines;
    std::string text = inbuf ? inbuf : "";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = strip_control_characters(text.substr(start, end - start).c_str(), true);
        line.resize(cut_on_character(line, max_buffer_line));
        if (line.find('\t') != std::string::npos)
            line = expand_tabs(line, max_buffer_line);
        int count = 0;
        char **pieces = nullptr;
        wrap_text(buffer_wrap_width, line.c_str(), &count, &pieces);
        for (int i = 0; i < count; i++)
            lines.push_back(pieces[i]);
        free_wrap(pieces);
        if (count == 0)
            lines.emplace_back(); // a blank line of the text stays a blank line
        start = end + 1;
    }
    return lines;
}

void curses_display_buffer(const char *inbuf, dv_bool) {
    dv_menulist menu;
    init_menulist(&menu);
    for (const std::string &line : text_block_lines(inbuf))
        add_menu_txt(&menu, line.c_str(), MI_TEXT);
    curses_display_menu(&menu, nullptr, PICK_NONE, PLHINT_ANYWHERE, nullptr, null_menu_callback);
}

void curses_raw_print(const char *str) {
    std::string text = strip_control_characters(str, true);
    bool open = screen_is_open();
    if (open)
        endwin();
    std::fputs(text.c_str(), stderr);
    if (text.find('\n') == std::string::npos)
        std::fputc('\n', stderr);
    std::fflush(stderr);
    if (!open)
        return;
    refresh();
    curses_msgwin(text.c_str(), krc_notification);
}

void curses_format(const char *formatstring, int fmt_type, int param, void *res,
                   dv_getlin_callback callback) {
    std::string word;
    int number = param;
    if (fmt_type == 1) {
        word = settings.show_ac ? "AC" : "Def";
        if (!settings.show_ac)
            number = 10 - param;
    } else if (fmt_type == 2) {
        word = friendly_keyname(param);
    } else {
        word = settings.show_uncursed ? "uncursed " : "";
    }
    std::string result = format_with_word(formatstring, word, number);
    callback(result.c_str(), res);
}

void curses_load_progress(int progress) {
    // Room for the 18 characters of the text at column 2, a blank and the frame.
    if (!loadwin)
        keep_loading_window(newdialog(1, 22, 0, nullptr));
    if (!loadwin)
        return;
    wattrset(loadwin, 0);
    mvwaddstr(loadwin, 1, 2, load_progress_text(progress).c_str());
    wrefresh(loadwin);
}

void curses_server_cancel() {
    termweave_signal_getch();
}
