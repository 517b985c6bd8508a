// Brandings: the small markers drawn over a square (remembered as locked, a pile, tame, ...), below
// the square's object and monster or above them.
#pragma once

#include "durnvale_types.h"
#include "dvcurses/outchars.h"
#include "dvcurses/settings.h"
#include "tw.h"

enum dvcurses_brandings : int {
    dvcurses_genbranding_first = 0,
    dvcurses_genbranding_stepped = 0,
    dvcurses_genbranding_locked = 1,
    dvcurses_genbranding_unlocked = 2,
    dvcurses_genbranding_pile = 3,
    dvcurses_genbranding_trapped = 4,
    dvcurses_genbranding_last = 4,
    dvcurses_monbranding_first = 5,
    dvcurses_monbranding_tame = 5,
    dvcurses_monbranding_peaceful = 6,
    dvcurses_monbranding_detected = 7,
    dvcurses_monbranding_ridden = 8,
    dvcurses_monbranding_last = 8,
    dvcurses_branding_count = 9,
    dvcurses_no_branding = 9,
};

// The bits of a square's branding and monflags fields.
inline constexpr short BRANDING_STEPPED = 0x0001, BRANDING_LOCKED = 0x0002, BRANDING_UNLOCKED = 0x0004,
                       BRANDING_TRAPPED = 0x0008, BRANDING_PILE = 0x0100;
inline constexpr short MONFLAG_TAME = 0x0001, MONFLAG_DETECTED = 0x0004, MONFLAG_WARNING = 0x0008,
                       MONFLAG_PEACEFUL = 0x0010;

// The tile of a branding: general ones follow the background, monster ones the monsters.
int branding_tileno(int branding);

// Which brandings a square gets (dvcurses_no_branding for none); the square's indices are
// already checked (dbe_substitution).
int low_priority_branding(const dv_dbuf_entry &dbe, const curses_drawing_info &d,
                          const interface_settings &s);
struct high_priority_brandings {
    int monster; // a monster branding or dvcurses_no_branding
    bool trapped;
    // A staircase or known trap under the object drawn (draw_terrain): a text cell is underlined.
    bool concealed_terrain;
};
high_priority_brandings high_priority_branding(const dv_dbuf_entry &dbe, const curses_drawing_info &d,
                                               const interface_settings &s);

void print_low_priority_brandings(WINDOW *win, dv_dbuf_entry *dbe);
void print_high_priority_brandings(WINDOW *win, dv_dbuf_entry *dbe);
