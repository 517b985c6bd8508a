// The compiler's state, its reports, and closing map parts and rooms.
#include "lev_records.h"
#include "lev_build.h"

#include <cstdarg>
#include <set>

lev_state lc;
lev_settings lev_opts;
int line_number = 1;
int colon_line_number = 1;
int fatal_error = 0;
bool lev_stopped = false;
int lev_stop_status = 0;

FILE *lev_out() {
    return lev_opts.out ? lev_opts.out : stdout;
}
FILE *lev_err() {
    return lev_opts.err ? lev_opts.err : stderr;
}

void lev_stop(int status) {
    lev_stopped = true;
    lev_stop_status = status;
}

// A message that starts with a capital names the line of the last colon, others the current line.
// A statement spread over several lines is thus reported where it began.
void yyerror(const char *msg) {
    if (lev_stopped)
        return;
    int line = (msg[0] >= 'A' && msg[0] <= 'Z') ? colon_line_number : line_number;
    fprintf(lev_err(), "%s: line %d : %s\n", lc.fname.c_str(), line, msg);
    // The error that takes the count past ERROR_LIMIT is still printed. After lev_stop, both
    // report functions return silently.
    if (++fatal_error > ERROR_LIMIT) {
        fprintf(lev_err(), "Too many errors, good bye!\n");
        lev_stop(1);
    }
}

void yywarning(const char *msg) {
    if (lev_stopped)
        return;
    fprintf(lev_err(), "%s: line %d : WARNING : %s\n", lc.fname.c_str(), colon_line_number, msg);
}

namespace {

// Measures first, then writes. The first vsnprintf uses up its argument list, so it gets a copy
// and ap stays usable for the second. A failed measurement gives an empty text.
std::string vformat(const char *fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    vsnprintf(text.data(), text.size() + 1, fmt, ap);
    return text;
}

} // namespace

void lev_errorf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    yyerror(text.c_str());
}

void lev_warningf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    yywarning(text.c_str());
}

// lev_stopped and lev_opts are left alone, so a stop still holds when the next file begins.
void reset_compiler_state() {
    lc = lev_state{};
    line_number = 1;
    colon_line_number = 1;
    fatal_error = 0;
}

// Closes the part being built. The test comes before adding, so with 12 parts stored a 13th is
// reported and dropped.
void store_part() {
    if (static_cast<int>(lc.parts.size()) >= LEVEL_MAX_PARTS)
        yyerror("Too many map parts in maze level! (max 12)");
    else {
        lc.part.lists = std::move(lc.collect);
        lc.parts.push_back(std::move(lc.part));
    }
    // Done on both paths: a dropped part must not leak its lists into the next one, and moved-from
    // members need a known value again.
    lc.collect = placed_lists{};
    lc.part = mazepart{};
    lc.n_olist = lc.n_mlist = lc.n_plist = 0;
}

void store_room() {
    if (static_cast<int>(lc.rooms.size()) >= MAX_ROOMS)
        yyerror("Too many rooms in level! (max 80)");
    else {
        lc.room.lists = std::move(lc.collect);
        lc.rooms.push_back(std::move(lc.room));
    }
    lc.collect = placed_lists{};
    lc.room = room_rec{};
}

// A parent may come after its subroom, since each parent name is compared with all rooms.
bool check_subrooms() {
    bool ok = true;
    for (const room_rec &room : lc.rooms) {
        if (!room.parent)
            continue;
        bool found = false;
        for (const room_rec &other : lc.rooms)
            if (other.name && *other.name == *room.parent)
                found = true;
        if (!found) {
            lev_errorf("Subroom error : parent room '%s' not found!", room.parent->c_str());
            ok = false;
        }
    }
    // Counting starts at i, so the first subroom of a parent sees the full number. With two too
    // many, the second would also exceed the limit; the set keeps that to one report.
    std::set<std::string> reported;
    for (size_t i = 0; i < lc.rooms.size(); i++) {
        const std::optional<std::string> &parent = lc.rooms[i].parent;
        if (!parent || reported.count(*parent))
            continue;
        int count = 0;
        for (size_t j = i; j < lc.rooms.size(); j++)
            if (lc.rooms[j].parent && *lc.rooms[j].parent == *parent)
                count++;
        if (count > MAX_SUBROOMS) {
            lev_errorf("Subroom error: too many subrooms attached to parent room '%s'!", parent->c_str());
            reported.insert(*parent);
            ok = false;
        }
    }
    return ok;
}

void free_rooms() {
    lc.rooms.clear();
    lc.corridors.clear();
}
