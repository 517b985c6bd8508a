// The dump of an ended game: a plain-text file in the dump folder telling who played, what they
// carried, what was said last, what the level looked like and how it ended.
#include "catalogue.h"
#include "engine.h"
#include "utf8conv.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace dv {

namespace {

constexpr size_t DUMP_MESSAGES = 20;
constexpr int NAME_TRIES = 100;

// The player's name as a file name: letters, digits, '-' and '_' kept, anything else '_'.
// The accented Latin letters (a "Jürgen" keeps the name he typed); nothing that could mislead
// as a file name (other scripts' look-alikes, marks that turn text around).
bool latin_letter(unsigned long c) {
    return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

std::string safe_file_part(const std::string &name) {
    std::string out;
    const char *p = name.c_str();
    while (*p) {
        const char *start = p;
        unsigned long c = decode_one_utf8_character(&p);
        if (c == UTF8_INVALID || p == start)
            p = start + 1;
        bool kept = c < 0x80 ? std::isalnum(static_cast<int>(c)) || c == '-' || c == '_' : latin_letter(c);
        if (kept && c != UTF8_INVALID)
            out.append(start, p);
        else
            out += '_';
    }
    return out.empty() ? "player" : out;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &t);
    return buf;
}

// Opens a new file of the dump folder, never one that is there already; -1 when none can be made.
int create_dump_file(const std::string &stem, std::string &path) {
    for (int n = 1; n <= NAME_TRIES; n++) {
        path = data_path(DUMPPREFIX, stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".txt");
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

std::string character_lines(Game &g) {
    const dv_roles_info *ri = dv_get_roles();
    const char *role =
        g.u.gend == 1 && ri->rolenames_f[g.u.role] ? ri->rolenames_f[g.u.role] : ri->rolenames_m[g.u.role];
    char buf[BUFSZ * 2];
    std::snprintf(buf, sizeof buf,
                  "%s the %s, a %s %s %s %s.\n"
                  "Experience level %d with %s, after %s.\n"
                  "Hit points %d of %d, armour class %d, %s, deepest level %d.\n"
                  "Strength %d%s, dexterity %d, constitution %d, intelligence %d, wisdom %d, charisma %d.\n",
                  g.u.name, rank_title(g.u.role, g.u.level), ri->alignnames[g.u.align],
                  ri->gendnames[g.u.gend], ri->racenames[g.u.race], role, g.u.level,
                  plural(g.u.xp, "experience point", "experience points").c_str(),
                  plural(g.moves, "move", "moves").c_str(), g.u.hp, g.u.hpmax, player_ac(g),
                  plural(g.u.gold, "gold piece", "gold pieces").c_str(), g.u.maxz, g.u.st,
                  g.u.st == 18 && g.u.st_extra
                      ? (g.u.st_extra == 100 ? "/**" : "/" + std::to_string(g.u.st_extra)).c_str()
                      : "",
                  g.u.dx, g.u.co, g.u.in, g.u.wi, g.u.ch);
    return buf;
}

std::string ending_line(const Game &g) {
    char buf[BUFSZ];
    std::snprintf(buf, sizeof buf, "%s on dungeon level %d after %s, scoring %s.\n", g.killer.c_str(), g.u.z,
                  plural(g.moves, "move", "moves").c_str(),
                  plural(final_points(g), "point", "points").c_str());
    std::string text = buf;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string dump_text(Game &g) {
    std::string text = "Velmoor: the game of " + std::string(g.u.name) + "\n\n";
    text += character_lines(g);
    text += "\nHow it ended:\n  " + ending_line(g);
    text += "\nInventory:\n";
    if (g.u.gold > 0)
        text += "  $ - " + plural(g.u.gold, "gold piece", "gold pieces") + "\n";
    for (const Obj &o : g.u.inv)
        text += std::string("  ") + o.invlet + " - " + inv_caption(o, itemkinds[o.kind].damage > 0) + "\n";
    if (g.u.inv.empty() && g.u.gold <= 0)
        text += "  nothing\n";
    text += "\nThe last messages:\n";
    size_t first = g.messages.size() > DUMP_MESSAGES ? g.messages.size() - DUMP_MESSAGES : 0;
    for (size_t i = first; i < g.messages.size(); i++)
        text += "  " + g.messages[i].text + "\n";
    text += "\nThe final map (dungeon level " + std::to_string(g.u.z) + "):\n";
    std::vector<std::string> rows = remembered_map(g);
    auto blank = [](const std::string &row) { return row.empty(); };
    auto first_row = std::find_if_not(rows.begin(), rows.end(), blank);
    auto end_row = std::find_if_not(rows.rbegin(), rows.rend(), blank).base();
    for (auto row = first_row; row < end_row; ++row)
        text += *row + "\n";
    return text;
}

} // namespace

void write_dump(Game &g) {
    if (S.paths[DUMPPREFIX].empty())
        return; // the caller keeps no dumps
    std::string path;
    int fd = create_dump_file(safe_file_part(g.u.name) + "-" + timestamp(), path);
    std::string text = fd >= 0 ? dump_text(g) : "";
    bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int error = errno;
    if (fd >= 0 && close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (fd >= 0 && !written)
        unlink(path.c_str()); // half a record is no record
    if (written)
        msg(msgc_info, "A record of this game was written to %s.", path.c_str());
    else
        msg(msgc_saveload, "No record of this game could be written to %s: %s.", path.c_str(),
            std::strerror(error));
}

} // namespace dv
