// The score file: one line per finished game, kept in the score directory and written under a
// lock taken in the lock directory. Lines of 15 fields come from before the level of death was
// kept: their games ended on their deepest level, as far as the list can tell. Lines of 17
// fields end with the game's id, so that a game is entered once whatever stopped it when.
#include "engine.h"
#include "safefile.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dv {

namespace {

constexpr int DEFAULT_TOP = 10;
// As the option files are capped: a file linked to a device must not fill memory.
constexpr size_t MAX_SCORE_LINE = 1024;
constexpr long MAX_SCORE_FILE = 8L << 20; // some 80,000 games

struct Score {
    int points = 0, maxlvl = 0, deathlvl = 0, hp = 0, maxhp = 0, deaths = 0, moves = 0, end_how = 0;
    long deathdate = 0, birthdate = 0;
    uint64_t game_id = 0;
    std::string role, race, gend, align, name, death;
};

std::string score_file() {
    return data_path(SCOREPREFIX, "record");
}

class ScoreLock {
  public:
    ScoreLock() {
        fd_ = open_regular_file(data_path(LOCKPREFIX, "record.lock"), O_RDWR | O_CREAT, 0644);
        if (fd_ >= 0)
            flock(fd_, LOCK_EX);
    }
    ~ScoreLock() {
        if (fd_ >= 0)
            close(fd_);
    }
    ScoreLock(const ScoreLock &) = delete;
    ScoreLock &operator=(const ScoreLock &) = delete;

  private:
    int fd_;
};

// A tab inside a field would shift all fields after it, and a newline would split the record, so
// each becomes one space.
std::string clean(std::string s) {
    for (char &c : s)
        if (c == '\t' || c == '\n')
            c = ' ';
    return s;
}

bool parse_score(const std::string &line, Score &s) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t'))
        f.push_back(field);
    if (f.size() < 15 || f.size() > 17)
        return false;
    s.points = std::atoi(f[0].c_str());
    s.maxlvl = std::atoi(f[1].c_str());
    s.hp = std::atoi(f[2].c_str());
    s.maxhp = std::atoi(f[3].c_str());
    s.deaths = std::atoi(f[4].c_str());
    s.moves = std::atoi(f[5].c_str());
    s.end_how = std::atoi(f[6].c_str());
    s.deathdate = std::atol(f[7].c_str());
    s.birthdate = std::atol(f[8].c_str());
    s.role = f[9], s.race = f[10], s.gend = f[11], s.align = f[12], s.name = f[13], s.death = f[14];
    s.deathlvl = f.size() > 15 ? std::atoi(f[15].c_str()) : s.maxlvl;
    s.game_id = f.size() > 16 ? std::strtoull(f[16].c_str(), nullptr, 16) : 0;
    return true;
}

// Reads the entries from an open score file; lines over the cap are skipped. 0 when all of it
// was read, EFBIG when it is larger than the cap (the entries before it are read), or the errno
// of a failed read.
int read_score_lines(int fd, std::vector<Score> &out) {
    capped_line_reader reader(fd, MAX_SCORE_LINE);
    std::string line;
    long bytes = 0;
    for (;;) {
        line_status status = reader.next(line);
        if (status == line_status::end)
            return 0;
        if (status == line_status::error)
            return errno;
        bytes += static_cast<long>(line.size()) + 1;
        if (bytes > MAX_SCORE_FILE)
            return EFBIG;
        Score s;
        if (status == line_status::line && parse_score(line, s))
            out.push_back(s);
    }
}

std::string too_big_text() {
    return score_file() + " is larger than 8 MiB";
}

// The entries, best first; `problem` tells why some or all could not be read.
std::vector<Score> read_scores(std::string &problem) {
    std::vector<Score> out;
    int fd = open_regular_file(score_file(), O_RDONLY);
    if (fd < 0) {
        if (errno != ENOENT) // no file is no score yet
            problem = file_error_text("read", score_file(), errno);
        return out;
    }
    int error = read_score_lines(fd, out);
    close(fd);
    if (error == EFBIG)
        problem = "Only the first 8 MiB of " + score_file() + " were read.";
    else if (error)
        problem = file_error_text("read", score_file(), error);
    std::stable_sort(out.begin(), out.end(),
                     [](const Score &a, const Score &b) { return a.points > b.points; });
    return out;
}

// The text fields are fixed arrays, and snprintf cuts longer strings to fit while keeping the
// final zero.
void fill_entry(dv_topten_entry &e, const Score &s, int rank, const char *player) {
    std::memset(&e, 0, sizeof e);
    e.rank = rank;
    e.points = s.points;
    e.maxlvl = s.maxlvl;
    e.hp = s.hp;
    e.maxhp = s.maxhp;
    e.deaths = s.deaths;
    e.ver_major = 0, e.ver_minor = 1, e.patchlevel = 0;
    e.deathdate = static_cast<int>(s.deathdate);
    e.birthdate = static_cast<int>(s.birthdate);
    e.moves = s.moves;
    e.end_how = s.end_how;
    std::snprintf(e.plrole, sizeof e.plrole, "%s", s.role.c_str());
    std::snprintf(e.plrace, sizeof e.plrace, "%s", s.race.c_str());
    std::snprintf(e.plgend, sizeof e.plgend, "%s", s.gend.c_str());
    std::snprintf(e.plalign, sizeof e.plalign, "%s", s.align.c_str());
    std::snprintf(e.name, sizeof e.name, "%s", s.name.c_str());
    std::snprintf(e.death, sizeof e.death, "%s", s.death.c_str());
    char deepest[32] = "";
    // A game that reached level 9 but ended on level 4 reads "on dungeon level 4 [max 9]".
    if (s.maxlvl > s.deathlvl)
        std::snprintf(deepest, sizeof deepest, " [max %d]", s.maxlvl);
    std::snprintf(e.entrytxt, sizeof e.entrytxt, "%s-%.3s-%.3s-%.3s-%.3s %s on dungeon level %d%s",
                  s.name.c_str(), s.role.c_str(), s.race.c_str(), s.gend.c_str(), s.align.c_str(),
                  s.death.c_str(), s.deathlvl, deepest);
    e.highlight = player && s.name == player;
}

} // namespace

// Packs year, month and day into decimal places, so a later day is a larger number. tm_mon counts
// from 0, so March (2) adds 300.
long date_number() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return (t.tm_year + 1900) * 10000L + (t.tm_mon + 1) * 100 + t.tm_mday;
}

int final_points(const Game &g) {
    int points = g.u.gold + 50 * (g.u.maxz - 1) + 4 * g.u.xp;
    if (g.end_how == END_ESCAPED)
        points += points / 2;
    return points;
}

namespace {

std::string score_line(const Game &g) {
    const dv_roles_info *ri = dv_get_roles();
    int points = final_points(g);
    const char *role =
        g.u.gend == 1 && ri->rolenames_f[g.u.role] ? ri->rolenames_f[g.u.role] : ri->rolenames_m[g.u.role];
    std::ostringstream out;
    out << points << '\t' << g.u.maxz << '\t' << g.u.hp << '\t' << g.u.hpmax << '\t'
        << (g.end_how == END_DIED || g.end_how == END_STARVED ? 1 : 0) << '\t' << g.moves << '\t' << g.end_how
        << '\t' << date_number() << '\t' << (g.birthdate ? g.birthdate : date_number()) << '\t' << clean(role)
        << '\t' << ri->racenames[g.u.race] << '\t' << ri->gendnames[g.u.gend] << '\t'
        << ri->alignnames[g.u.align] << '\t' << clean(g.u.name) << '\t' << clean(g.killer) << '\t' << g.u.z;
    if (g.id) {
        char id[20];
        std::snprintf(id, sizeof id, "%016" PRIx64, g.id);
        out << '\t' << id;
    }
    out << '\n';
    return out.str();
}

void tell_score_failure(const std::string &why) {
    std::string text = "cannot save the score: " + why;
    if (S.procs && S.procs->win_raw_print)
        S.procs->win_raw_print(text.c_str());
}

// Appends the line and puts it on the disk; on failure the file is cut back to its old end, so
// no half line is left, and errno tells why.
bool append_score(int fd, const std::string &line) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    if (write_whole(fd, line) && fdatasync(fd) == 0)
        return true;
    int error = errno;
    if (ftruncate(fd, st.st_size) != 0) {
        // the half line stays: readers skip a line they cannot parse
    }
    errno = error;
    return false;
}

} // namespace

void write_score(Game &g) {
    if (g.mode != MODE_NORMAL)
        return; // games in other modes are not eligible for the score list
    ScoreLock lock;
    std::string path = score_file();
    int fd = open_regular_file(path, O_RDWR | O_CREAT | O_APPEND, 0644);
    if (fd < 0) {
        tell_score_failure(names_no_regular_file(errno) ? file_error_text("open", path, errno)
                                                        : std::strerror(errno));
        return;
    }
    std::vector<Score> scores;
    int error = read_score_lines(fd, scores);
    bool scored =
        g.id && std::any_of(scores.begin(), scores.end(), [&](const Score &s) { return s.game_id == g.id; });
    if (error) // an entry past what can be read could never be shown, nor found again
        tell_score_failure(error == EFBIG ? too_big_text() : std::strerror(error));
    else if (!scored && !append_score(fd, score_line(g)))
        tell_score_failure(std::strerror(errno));
    close(fd);
}

} // namespace dv

using namespace dv;

dv_topten_entry *dv_get_topten(int *count, char *msg, const char *player, int top, int around, dv_bool own) {
    if (msg)
        msg[0] = '\0';
    if (count)
        *count = 0;
    std::vector<Score> scores;
    std::string problem;
    {
        ScoreLock lock;
        scores = read_scores(problem);
    }
    if (msg && !problem.empty())
        std::snprintf(msg, BUFSZ, "%s", problem.c_str());
    if (top < 0)
        top = DEFAULT_TOP;
    around = std::max(around, 0);
    std::vector<size_t> chosen;
    for (size_t i = 0; i < scores.size(); i++) {
        bool mine = player && scores[i].name == player;
        bool near_mine = false;
        for (size_t j = 0; player && j < scores.size() && !near_mine; j++)
            near_mine = scores[j].name == player && (i > j ? i - j : j - i) <= static_cast<size_t>(around);
        if (static_cast<int>(i) < top || (own && mine) || near_mine)
            chosen.push_back(i);
    }
    if (chosen.empty())
        return nullptr;
    auto *out = static_cast<dv_topten_entry *>(std::calloc(chosen.size(), sizeof(dv_topten_entry)));
    if (!out)
        return nullptr;
    for (size_t k = 0; k < chosen.size(); k++)
        fill_entry(out[k], scores[chosen[k]], static_cast<int>(chosen[k]) + 1, player);
    if (count)
        *count = static_cast<int>(chosen.size());
    return out;
}
