// tilepaint: draws the graphical tile set from the catalogue and the cell font, and writes it as a
// text tile set with its images spelt out, which tileforge compiles like any other source.
//
// Every tile with a symbol shows that symbol's character in its colour on a backdrop that tells its
// kind at a glance: map features are opaque squares (walls as bricks, floors dark with a dot,
// water and lava in their colours); objects sit on a small dark plate, monsters are drawn bold with
// a dark outline, so both stack over the floor below them; brandings are small marks in a corner.
#include "catalogue.h"
#include "font_hex.h"
#include "tilesequence.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The program exports the drawing information under its plain name; taking its address keeps
// the definition in the link.
dv_drawing_info *(*volatile const exported_drawing_info)() = dv_get_drawing_info;

namespace {

constexpr int base_size = 16;

// Palette entries: the 16 colours of the text cells, then the shades the backdrops use.
enum Shade : uint8_t {
    transparent = 16,
    floor_dark,
    floor_dot,
    brick,
    mortar,
    plate,
    outline,
    water,
    lava,
    door_wood,
    shade_count
};
constexpr std::array<std::array<int, 3>, shade_count> palette = {{
    {0, 0, 0},     {170, 0, 0},     {0, 170, 0},    {170, 85, 0},    {0, 0, 170},    {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85},   {255, 128, 0},   {85, 255, 85},  {255, 255, 85},
    {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255}, {71, 108, 108}, {24, 24, 28},
    {70, 70, 80},  {112, 104, 96},  {60, 56, 52},   {36, 32, 40},    {10, 10, 12},   {20, 50, 140},
    {150, 40, 10}, {110, 70, 30},
}};

// Sixel colours are percentages, which terminals turn back into bytes rounding down or to the
// nearest: every colour of the set is one where both agree and the coder picks its percentage,
// so a tile shown as sixel has exactly its colours.
constexpr int sixel_exact(int v) {
    int best = 0, best_distance = 256;
    for (int percent = 0; percent <= 100; percent++) {
        if (percent * 255 % 100 >= 50)
            continue;
        int u = percent * 255 / 100, distance = u > v ? u - v : v - u;
        if (distance < best_distance)
            best = u, best_distance = distance;
    }
    return best;
}

using Image = std::array<uint8_t, base_size * base_size>;

struct Painter {
    const fonthex::Font &font;
    Image img{};

    void fill(uint8_t shade) { img.fill(shade); }
    void set(int x, int y, uint8_t shade) {
        if (x >= 0 && y >= 0 && x < base_size && y < base_size)
            img[static_cast<std::size_t>(y * base_size + x)] = shade;
    }
    uint8_t at(int x, int y) const { return img[static_cast<std::size_t>(y * base_size + x)]; }
    void rect(int x0, int y0, int x1, int y1, uint8_t shade) {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                set(x, y, shade);
    }
    // The glyph centred; bold doubles every stroke one pixel to the right.
    void glyph(char32_t c, uint8_t colour, bool bold) {
        int x0 = (base_size - fonthex::glyph_width) / 2, y0 = (base_size - font.height) / 2;
        for (int y = 0; y < font.height; y++)
            for (int x = 0; x < fonthex::glyph_width; x++)
                if (font.pixel(c, x, y)) {
                    set(x0 + x, y0 + y, colour);
                    if (bold)
                        set(x0 + x + 1, y0 + y, colour);
                }
    }
    // Transparent pixels next to a drawn one become the outline.
    void outline_drawn() {
        Image before = img;
        auto drawn = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < base_size && y < base_size &&
                   before[static_cast<std::size_t>(y * base_size + x)] != transparent &&
                   before[static_cast<std::size_t>(y * base_size + x)] != outline;
        };
        for (int y = 0; y < base_size; y++)
            for (int x = 0; x < base_size; x++)
                if (at(x, y) == transparent &&
                    (drawn(x - 1, y) || drawn(x + 1, y) || drawn(x, y - 1) || drawn(x, y + 1)))
                    set(x, y, outline);
    }
};

bool name_has(const char *name, const char *word) {
    return std::strstr(name, word) != nullptr;
}

void paint_backdrop(Painter &p, const char *name) {
    if (name_has(name, "unexplored") || name_has(name, "solid rock") || name_has(name, "dark part")) {
        p.fill(0);
    } else if (name_has(name, "wall")) {
        p.fill(mortar);
        for (int row = 0; row < 4; row++)
            for (int brick_x = -4; brick_x < base_size; brick_x += 8) {
                int x0 = brick_x + (row % 2) * 4;
                p.rect(x0 + 1, row * 4 + 1, x0 + 7, row * 4 + 3, brick);
            }
    } else if (name_has(name, "water") || name_has(name, "pool") || name_has(name, "moat")) {
        p.fill(water);
    } else if (name_has(name, "lava")) {
        p.fill(lava);
    } else if (name_has(name, "door") && !name_has(name, "doorway") && !name_has(name, "broken")) {
        p.fill(door_wood);
    } else {
        p.fill(floor_dark);
    }
}

// The map features: opaque, their character over the backdrop (a plain floor gets a dot).
void paint_feature(Painter &p, const char *name, char32_t ch, uint8_t colour) {
    paint_backdrop(p, name);
    if (name_has(name, "wall") || ch == ' ')
        return;
    if (ch == '.' || ch == '#') {
        if (ch == '#')
            p.glyph(ch, colour == 0 ? 8 : colour, false);
        else
            p.rect(7, 7, 8, 8, floor_dot);
        return;
    }
    p.glyph(ch, colour == 0 ? 8 : colour, true);
}

void paint_branding(Painter &p, int index) {
    p.fill(transparent);
    static constexpr uint8_t colours[9] = {8, 11, 10, 15, 9, 13, 14, 12, 11};
    uint8_t c = colours[index % 9];
    if (index < 5) { // what the player remembers: bottom right
        p.rect(12, 12, 14, 14, c);
    } else { // about the monster: top left
        p.rect(1, 1, 3, 3, c);
    }
}

Image paint_tile(const fonthex::Font &font, int tileno) {
    Painter p{font};
    const char *name = name_from_tileno(tileno);
    unsigned long cell = cchar_from_tileno(tileno);
    if (cell == 0xFFFFFFFFul) {
        int index = tileno >= TILENO_MONBRAND_FIRST && tileno < TILENO_WARN_FIRST
                        ? 5 + tileno - TILENO_MONBRAND_FIRST
                        : tileno - TILENO_GENBRAND_FIRST;
        paint_branding(p, index);
        return p.img;
    }
    char32_t ch = static_cast<char32_t>(CCHAR_CHAR.get(static_cast<uint32_t>(cell)));
    auto colour = static_cast<uint8_t>(CCHAR_FG.get(static_cast<uint32_t>(cell)) & 15);
    if (colour == 0) // black on black would vanish
        colour = 8;
    if (tileno < TILENO_GENBRAND_FIRST) {
        paint_feature(p, name ? name : "", ch, colour);
        return p.img;
    }
    p.fill(transparent);
    if (tileno >= TILENO_OBJ_FIRST && tileno < TILENO_INVIS) {
        p.rect(2, 2, 13, 13, plate);
        p.glyph(ch, colour, false);
    } else {
        p.glyph(ch, colour, true);
        p.outline_drawn();
    }
    return p.img;
}

char key_of(int entry) {
    static const char keys[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    return keys[entry];
}

void write_set(std::FILE *out, const fonthex::Font &font, int scale) {
    const int size = base_size * scale;
    std::fprintf(out, "! Drawn by tilepaint from the catalogue and the cell font; do not edit.\n");
    std::fprintf(out, "# name Velmoor tiles %dx%d\n# width %d\n# height %d\n", size, size, size, size);
    for (int i = 0; i < shade_count; i++) {
        const auto &c = palette[static_cast<std::size_t>(i)];
        if (i == transparent)
            std::fprintf(out, "%c = (%d, %d, %d)\n", key_of(i), c[0], c[1], c[2]);
        else
            std::fprintf(out, "%c = (%d, %d, %d)\n", key_of(i), sixel_exact(c[0]), sixel_exact(c[1]),
                         sixel_exact(c[2]));
    }
    std::string row;
    for (int tileno = 0; tileno < TILENO_COUNT; tileno++) {
        const char *name = name_from_tileno(tileno);
        if (!name)
            continue;
        Image img = paint_tile(font, tileno);
        std::fprintf(out, "%s\n{\n", name);
        for (int y = 0; y < size; y++) {
            row.assign(2, ' ');
            for (int x = 0; x < size; x++)
                row += key_of(img[static_cast<std::size_t>((y / scale) * base_size + x / scale)]);
            std::fprintf(out, "%s\n", row.c_str());
        }
        std::fprintf(out, "}\n");
    }
}

} // namespace

int main(int argc, char **argv) {
    int scale = argc == 4 ? std::atoi(argv[3]) : 0;
    if (argc != 4 || scale < 1 || scale > 4) {
        std::fprintf(stderr,
                     "usage: tilepaint FONT.hex OUT.txt SCALE (1 to 4: 16 x 16 pixels times SCALE)\n");
        return 1;
    }
    std::string error;
    fonthex::Font font = fonthex::read_font(argv[1], error);
    if (!error.empty()) {
        std::fprintf(stderr, "tilepaint: %s\n", error.c_str());
        return 1;
    }
    std::FILE *out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    write_set(out, font, scale);
    return std::fclose(out) == 0 ? 0 : 1;
}
