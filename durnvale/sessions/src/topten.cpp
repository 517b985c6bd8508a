// The score list. Every entry is a row of columns: rank, points, the engine's text of the game and
// the hit points at its end. A text too long for its column goes on to the next lines, split at a
// space; on a narrow screen the text column keeps a minimum width rather than going negative.
#include "dvcurses/topten.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "durnvale_client.h"
#include "dvcurses/dialog.h"
#include "dvcurses/menu.h"
#include "dvcurses/messages.h"
#include "dvcurses/windows.h"
#include "menulist.h"

namespace {

constexpr int MAX_WIDTH = 256;
// The columns around the text: rank, points and hit points take 32, rank and points 21.
constexpr int HP_COLUMNS = 32;
constexpr int RANK_COLUMNS = 21;
constexpr int MIN_TEXT_WIDTH = 10;
// The continuation lines start below the text of the first.
constexpr int CONTINUATION_INDENT = 17;
constexpr const char *HEADING = " No     Points   Name";
constexpr const char *HP_HEADING = " Hp [max] ";

int text_width(int width) {
    return std::max(width - HP_COLUMNS, MIN_TEXT_WIDTH);
}

std::string formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char *format, ...) {
    char buf[MAX_WIDTH * 2 + 64];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// Where a text longer than its column is split: the last space at or before the column's end (not
// before the first character), moved before " [max" so the maximum depth stays with the rest; the
// column's end when there is no space.
std::size_t split_position(const std::string &text, std::size_t column) {
    std::size_t i = std::min(column, text.size() - 1);
    while (i > 0 && text[i] != ' ')
        i--;
    if (text[i] != ' ') {
        std::size_t cut = utf8_cut_length(text.c_str(), column);
        return cut > 0 ? cut : column;
    }
    if (i > 5 && text.compare(i - 5, 5, " [max") == 0)
        i -= 5;
    return i;
}

} // namespace

int topten_width(int cols) {
    return std::min(cols, MAX_WIDTH);
}

std::string topten_heading(int width) {
    std::string line = HEADING;
    std::size_t hp_column = static_cast<std::size_t>(std::max(width - 14, 0));
    if (line.size() < hp_column)
        line.resize(hp_column, ' ');
    return line + HP_HEADING;
}

std::vector<topten_line> topten_entry_lines(const dv_topten_entry &e, int width) {
    dv_menuitem_role role = e.highlight ? MI_HEADING : MI_TEXT;
    std::string text(e.entrytxt, strnlen(e.entrytxt, sizeof e.entrytxt));
    std::string hp = e.hp < 1 ? "-" : std::to_string(e.hp);
    std::string maxhp = formatted("[%d]", e.maxhp);
    int column = text_width(width);
    std::size_t fits = static_cast<std::size_t>(column);
    if (text.size() <= fits)
        return {{formatted("%4d %10d  %-*s %3s %5s ", e.rank, e.points, column, text.c_str(), hp.c_str(),
                           maxhp.c_str()),
                 role}};
    std::vector<topten_line> lines;
    std::size_t split = split_position(text, fits);
    lines.push_back({formatted("%4d %10d  %-*s", e.rank, e.points, column + HP_COLUMNS - RANK_COLUMNS,
                               text.substr(0, split).c_str()),
                     role});
    // the split character is a space, dropped; a cut without one keeps every character
    std::string rest = text.substr(split < text.size() && text[split] == ' ' ? split + 1 : split);
    while (rest.size() > fits) {
        split = split_position(rest, fits);
        lines.push_back({formatted("%*s%s", CONTINUATION_INDENT, "", rest.substr(0, split).c_str()), role});
        rest.erase(0, split < rest.size() && rest[split] == ' ' ? split + 1 : split);
    }
    lines.push_back({formatted("%*s%-*s %3s %5s ", CONTINUATION_INDENT, "", column, rest.c_str(), hp.c_str(),
                               maxhp.c_str()),
                     role});
    return lines;
}

void show_topten(const char *you, int top, int around, dv_bool own) {
    int count = 0;
    char message[BUFSZ] = "";
    dv_topten_entry *entries = dvnet_get_topten(&count, message, you, top, around, own);
    if (!entries || count <= 0) {
        std::free(entries);
        // why there are none, when the file could not be read: it is no regular file, say
        std::string text = "There are no scores to show.";
        if (std::string why(message, strnlen(message, sizeof message)); !why.empty())
            text += " " + why;
        curses_msgwin(text.c_str(), krc_notification);
        return;
    }
    werase(basewin);
    wnoutrefresh(basewin);
    int width = topten_width(COLS);
    dv_menulist menu;
    init_menulist(&menu);
    std::string note(message, strnlen(message, sizeof message));
    if (!note.empty()) {
        int lines = 0;
        char **wrapped = nullptr;
        wrap_text(std::max(width - 4, MIN_TEXT_WIDTH), note.c_str(), &lines, &wrapped);
        for (int i = 0; i < lines; i++)
            add_menu_txt(&menu, wrapped[i], MI_TEXT);
        free_wrap(wrapped);
        add_menu_txt(&menu, "", MI_TEXT);
    }
    add_menu_txt(&menu, topten_heading(width).c_str(), MI_HEADING);
    for (int i = 0; i < count; i++)
        for (const topten_line &line : topten_entry_lines(entries[i], width))
            add_menu_txt(&menu, line.text.c_str(), line.role);
    std::free(entries);
    add_menu_txt(&menu, "", MI_TEXT);
    curses_display_menu(&menu, "Top scores:", PICK_NONE, PLHINT_ANYWHERE, nullptr, null_menu_callback);
}
