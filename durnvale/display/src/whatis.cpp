// Symbols explained as they are drawn; see the header. The engine knows only its plain symbols,
// while a tile set may draw the floor as "·" and the walls with line characters.
#include "dvcurses/whatis.h"

#include <algorithm>
#include <cstdint>

#include "catalogue.h"
#include "dvcurses/dialog.h"
#include "dvcurses/messages.h"
#include "dvcurses/outchars.h"
#include "dvcurses/status.h"
#include "dvcurses/tileset.h"
#include "dvcurses/windows.h"
#include "tilesequence.h"

namespace {

// The character the loaded text set draws for a tile, 0 when it draws none.
wchar_t drawn_char(int tileno) {
    if (!tiletable || !tiletable_is_cchar || tileno < 0)
        return 0;
    // An entry takes 16 bytes, so the division turns the table's length into a count and drops an
    // incomplete tail.
    std::size_t count = static_cast<std::size_t>(tiletable_len) / 16;
    long index = find_tile_entry(tiletable, count, tileno, 0);
    if (index < 0)
        return 0;
    uint32_t cell = tile_entry_value(tiletable, index);
    // An entry whose character field is zero draws no character of its own and counts as not
    // drawn.
    return CCHAR_CHAR.get(cell) ? cchar_display_char(cell) : 0;
}

// Both pointers are borrowed from the drawing and the engine's tables or literals; nothing here
// frees them.
struct meaning {
    const curses_symdef *sym;
    const char *text;
};

// Every drawn thing with what it means.
std::vector<meaning> all_meanings() {
    std::vector<meaning> out;
    const curses_drawing_info *d = default_drawing;
    if (!d)
        return out;
    // Each loop stops at the smaller of the drawing's count and the built-in table's, because the
    // same index reads both.
    for (int i = S_stone + 1; i < std::min(d->num_bgelements, static_cast<int>(S_cmap_COUNT)); i++)
        out.push_back({&d->bgelements[i], defexplain[i]});
    for (int i = 0; i < std::min(d->num_traps, TRAPNUM); i++)
        out.push_back({&d->traps[i], trapexplain[i]});
    for (int i = 0; i < std::min(d->num_objects, NUM_OBJECTS); i++) {
        // The class indexes oc_class_names, so an object whose class is out of range is left out.
        int cls = const_objects[i].oc_class;
        if (cls > 0 && cls < MAXOCLASSES)
            out.push_back({&d->objects[i], oc_class_names[cls]});
    }
    for (int i = 0; i < std::min(d->num_monsters, NUMMONS); i++) {
        int cls = mons[i].mlet;
        bool human = cls > 0 && cls < MAXMCLASSES && def_monsyms[cls] == '@';
        out.push_back({&d->monsters[i], human ? "a human or elf, or you" : "a monster"});
    }
    return out;
}

// Many entries share a text, as all the "a monster" ones do; the list keeps the first of each, in
// the order found.
void add_once(std::vector<std::string> &list, const std::string &text) {
    if (!text.empty() && std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

std::string utf8_of(wchar_t ch) {
    std::string out;
    auto c = static_cast<uint32_t>(ch);
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For "·", 0xb7, the lead byte is 0xc0 | 2 = 0xc2 and the next is 0x80 | 0x37 = 0xb7.
        out += static_cast<char>(0xc0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

} // namespace

std::vector<std::string> symbol_meanings(wchar_t ch) {
    // The plain matches are a fallback: asking for "." where the floor is drawn as "·" gives the
    // floor's meaning with "(drawn here as ·)", provided nothing else is drawn as ".".
    std::vector<std::string> drawn, plain;
    for (const meaning &m : all_meanings()) {
        // A tile with no drawn character gives 0 and joins neither list, as long as ch itself is
        // not 0; explain_symbol passes codes above the blank.
        wchar_t shown = drawn_char(m.sym->tileno);
        if (shown == ch)
            add_once(drawn, m.text);
        else if (shown && static_cast<unsigned char>(m.sym->ch) == static_cast<uint32_t>(ch))
            add_once(plain, std::string(m.text) + " (drawn here as " + utf8_of(shown) + ")");
    }
    return drawn.empty() ? plain : drawn;
}

void explain_symbol() {
    int key = curses_msgwin("What symbol do you want explained?", krc_query_key_symbol);
    // Characters arrive as their code points up to 0xff; "·" is one of them.
    if (key <= ' ' || key > 0xff || key == 0x7f) {
        curses_print_message(player.moves, msgc_cancelled, "Never mind.");
        return;
    }
    std::string symbol = utf8_of(static_cast<wchar_t>(key));
    std::vector<std::string> meanings = symbol_meanings(static_cast<wchar_t>(key));
    if (meanings.empty()) {
        std::string text = "The symbol " + symbol + " stands for nothing in this game.";
        curses_print_message(player.moves, msgc_info, text.c_str());
        return;
    }
    std::string text = "The symbol " + symbol + " stands for: ";
    // The separator goes before each meaning but the first, so two of them read "a, b" ahead of
    // the closing full stop.
    for (std::size_t i = 0; i < meanings.size(); i++)
        text += (i ? ", " : "") + meanings[i];
    text += ".";
    curses_print_message(player.moves, msgc_info, text.c_str());
}
