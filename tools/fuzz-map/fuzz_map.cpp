// A map square is what a game server sends, and a tile table whatever file the user has: the
// first bytes are one square, the rest a table of 16-byte records. Drawing and the queries must
// stay inside every table, and the text cell must be back at rest after the square.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dvcurses/map.h"
#include "dvcurses/outchars.h"
#include "dvcurses/tileset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = (init_displaychars(), true);
    if (!ready || !default_drawing || size < sizeof(dv_dbuf_entry) + 2)
        return 0;
    int x = data[0] % COLNO, y = data[1] % ROWNO;
    dv_dbuf_entry &dbe = display_buffer[y][x];
    std::memcpy(&dbe, data + 2, sizeof dbe);
    dbe.invis = dbe.invis != 0;
    dbe.visible = dbe.visible != 0;
    size_t rest = size - 2 - sizeof dbe;
    std::vector<unsigned char> table(data + 2 + sizeof dbe, data + 2 + sizeof dbe + rest / 16 * 16);
    tiletable = table.empty() ? nullptr : table.data();
    tiletable_len = static_cast<int>(table.size());
    tiletable_is_cchar = true;

    branding_is_at(dbe.branding, x, y);
    monflag_is_at(dbe.monflags, x, y);
    apikey_is_at("room", x, y);
    init_cchar(0);
    unsigned long long subs = dbe_substitution(&dbe);
    if (dbe.bg < 0 || dbe.bg >= default_drawing->num_bgelements)
        std::abort();
    draw_square_layers(nullptr, &dbe, subs);
    cchar_display_char(curcchar);
    print_cchar(nullptr);
    if (curcchar != CCHAR_RESTING)
        std::abort();
    tiletable = nullptr;
    tiletable_len = 0;
    std::memset(&dbe, 0, sizeof dbe);
    return 0;
}
