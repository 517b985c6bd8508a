// Brandings of a square. The choice is separate from the drawing so each rule can be checked on
// its own; both read only the square and the options that switch the markers on.
#include "dvcurses/brandings.h"

#include "dvcurses/tileset.h"
#include "tilesequence.h"

namespace {

// Object numbers count from 1 and 0 means no object, so a number equal to num_objects is still
// valid.
bool has_object(const dv_dbuf_entry &dbe, const curses_drawing_info &d) {
    return dbe.obj > 0 && dbe.obj <= d.num_objects;
}

bool has_trap(const dv_dbuf_entry &dbe, const curses_drawing_info &d) {
    return dbe.trap > 0 && dbe.trap <= d.num_traps;
}

// Background numbers count from 0, unlike objects and traps. One out of range yields no traits, so
// neither the floor rule nor the door rule applies to it.
unsigned background_traits(const dv_dbuf_entry &dbe, const curses_drawing_info &d) {
    return dbe.bg >= 0 && dbe.bg < d.num_bgelements ? d.bgelements[dbe.bg].traits : 0;
}

} // namespace

int branding_tileno(int branding) {
    // Each group is numbered from its own first tile: peaceful (6) becomes TILENO_MONBRAND_FIRST +
    // 1. dvcurses_no_branding would also yield a number here, so callers test for it first.
    if (branding <= dvcurses_genbranding_last)
        return TILENO_GENBRAND_FIRST + branding;
    return TILENO_MONBRAND_FIRST - dvcurses_monbranding_first + branding;
}

int low_priority_branding(const dv_dbuf_entry &dbe, const curses_drawing_info &d,
                          const interface_settings &s) {
    unsigned traits = background_traits(dbe, d);
    bool pile = has_object(dbe, d) && (dbe.branding & BRANDING_PILE) && s.hilite_obj_piles;
    // A pile outranks the stepped marker, so an object heap on visited floor still shows as a
    // pile.
    if ((traits & (SYMTRAIT_ROOM | SYMTRAIT_CORRIDOR)) && s.floorcolor && (dbe.branding & BRANDING_STEPPED))
        return pile ? dvcurses_genbranding_pile : dvcurses_genbranding_stepped;
    if (pile)
        return dvcurses_genbranding_pile;
    // Reached only without a pile marker, which therefore hides the lock state. If both lock bits
    // are set, locked wins.
    if (traits & SYMTRAIT_CLOSED_DOOR) {
        if (dbe.branding & BRANDING_LOCKED)
            return dvcurses_genbranding_locked;
        if (dbe.branding & BRANDING_UNLOCKED)
            return dvcurses_genbranding_unlocked;
    }
    return dvcurses_no_branding;
}

high_priority_brandings high_priority_branding(const dv_dbuf_entry &dbe, const curses_drawing_info &d,
                                               const interface_settings &s) {
    high_priority_brandings b{dvcurses_no_branding, false, false};
    // At most one monster marker is chosen. With hilite_pet off, monflags 0x0005 (tame and
    // detected) falls through to the detected marker if use_inverse is on.
    if (s.hilite_pet && (dbe.monflags & MONFLAG_TAME))
        b.monster = dvcurses_monbranding_tame;
    else if (s.hilite_pet && (dbe.monflags & MONFLAG_PEACEFUL))
        b.monster = dvcurses_monbranding_peaceful;
    else if ((dbe.monflags & MONFLAG_DETECTED) && s.use_inverse)
        b.monster = dvcurses_monbranding_detected;
    // has_trap must come first: it keeps trap - 1 inside the table.
    bool marked_trap = has_trap(dbe, d) && !(d.traps[dbe.trap - 1].traits & SYMTRAIT_NOT_TRAPPED);
    // The square's own bit marks it even when no trap is displayed or the trap's kind is exempt.
    b.trapped = marked_trap || (dbe.branding & BRANDING_TRAPPED);
    b.concealed_terrain = s.bgbranding && has_object(dbe, d) && (dbe.branding & BRANDING_CONCEALED_TERRAIN);
    return b;
}

void print_low_priority_brandings(WINDOW *win, dv_dbuf_entry *dbe) {
    if (!default_drawing)
        return;
    // Must precede the choice, since it may correct the background index that the choice reads.
    unsigned long long subs = dbe_substitution(dbe);
    int branding = low_priority_branding(*dbe, *default_drawing, settings);
    if (branding != dvcurses_no_branding)
        print_tile_number(win, branding_tileno(branding), subs);
}

void print_high_priority_brandings(WINDOW *win, dv_dbuf_entry *dbe) {
    if (!default_drawing)
        return;
    unsigned long long subs = dbe_substitution(dbe);
    high_priority_brandings b = high_priority_branding(*dbe, *default_drawing, settings);
    if (b.monster != dvcurses_no_branding)
        print_tile_number(win, branding_tileno(b.monster), subs);
    // Independent of the monster marker: a square can get both, the trap's drawn second.
    if (b.trapped)
        print_tile_number(win, branding_tileno(dvcurses_genbranding_trapped), subs);
    // The tile sequence has no tile for this mark: a text cell shows it underlined, the object
    // still in sight.
    if (b.concealed_terrain && tiletable_is_cchar)
        curcchar = CCHAR_UNDERLINE.set(curcchar, 1);
}
