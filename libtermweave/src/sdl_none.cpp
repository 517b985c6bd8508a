// Built without SDL2: there is no sdl plugin, and "--interface sdl" is an unknown plugin.
#include "internal.h"

namespace termweave::detail {

bool sdl_built() {
    return false;
}
void sdl_check_display() {}
bool sdl_open(int &, int &) {
    return false;
}
void sdl_close() {}
int sdl_input_fd() {
    return -1;
}
void sdl_pump_events() {}
void sdl_size(int &rows, int &cols) {
    rows = cols = 0;
}
void sdl_present(const std::vector<ScreenCell> &, int, int, int, int) {}
void sdl_font_changed() {}
void sdl_set_title(const std::string &) {}
void sdl_set_palette16(const unsigned char (*)[3]) {}
void sdl_sheet_changed() {}
bool sdl_read_pixels(std::vector<unsigned char> &, int &, int &) {
    return false;
}

} // namespace termweave::detail
