// The 16-colour palette, through the terminal's colour-change support. The terminal's own palette
// is brought back by its reset sequence, or else by the colours read before the first change.
#include "internal.h"

#include <array>
#include <optional>

namespace termweave {

namespace {

bool palette_changed = false;
std::optional<std::array<std::array<short, 3>, 16>> original;

// Reads the colours only once: after the first change a new reading would return the program's own
// palette instead of the terminal's.
void remember_original() {
    if (original)
        return;
    std::array<std::array<short, 3>, 16> colours{};
    for (short i = 0; i < 16 && i < COLORS; i++)
        color_content(i, &colours[i][0], &colours[i][1], &colours[i][2]);
    original = colours;
}

} // namespace

void detail::palette_restore() {
    if (!palette_changed)
        return;
    // Cleared first, so further calls do nothing until the palette is changed again.
    palette_changed = false;
    set_restore_part(restore_palette, "");
    // The reset sequence wins over the saved colours because it needs no reading of the old
    // values.
    if (const char *reset = terminal_string("oc")) {
        terminal_write(reset);
        return;
    }
    if (original)
        for (short i = 0; i < 16 && i < COLORS; i++)
            init_color(i, (*original)[i][0], (*original)[i][1], (*original)[i][2]);
    detail::terminal_write("");
}

// Returns false, with nothing changed, for a null palette, a closed screen or a terminal with
// fixed colours.
bool termweave_set_palette16(const unsigned char (*palette)[3]) {
    if (palette && detail::plugin() == detail::Plugin::sdl) {
        detail::sdl_set_palette16(palette);
        return true;
    }
    if (!palette || !detail::screen_open() || !can_change_color())
        return false;
    remember_original();
    for (short i = 0; i < 16 && i < COLORS; i++) {
        // Curses counts intensities from 0 to 1000: 255 becomes 1000 and 128 becomes 501, rounded
        // down. The product is an int, so it does not overflow before the division.
        auto scale = [](unsigned char v) { return static_cast<short>(v * 1000 / 255); };
        init_color(i, scale(palette[i][0]), scale(palette[i][1]), scale(palette[i][2]));
    }
    detail::terminal_write("");
    palette_changed = true;
    if (const char *reset = detail::terminal_string("oc"))
        detail::set_restore_part(detail::restore_palette, reset);
    return true;
}

// In the sdl plugin the setter returns before it marks palette_changed, so there the restore below
// has nothing to do.
void termweave_reset_palette16() {
    if (detail::plugin() == detail::Plugin::sdl)
        detail::sdl_set_palette16(nullptr);
    detail::palette_restore();
}

} // namespace termweave
