// Short readable key names, for key lists, prompts and messages.
#include "internal.h"

#include <cstdio>

namespace termweave {

namespace {

// Turns a key code into a short text such as "F5", "^A" or "Ctrl-Left". friendly_keyname sorts the
// code by range, then hands plain characters to character_name, library events to event_name and
// the other keys to base_name, which asks special_name first. The helpers that build text write
// into the caller's buffer, while the table lookups return null for a code they do not know, and
// that null moves the search on.
const char *special_name(int code) {
    switch (code) {
    case KEY_HOME:
        return "Home";
    case KEY_IC:
        return "Ins";
    case KEY_DC:
        return "Del";
    case KEY_END:
        return "End";
    case KEY_PPAGE:
        return "PgUp";
    case KEY_NPAGE:
        return "PgDn";
    case KEY_ESCAPE:
        return "Esc";
    case KEY_UP:
        return "Up";
    case KEY_DOWN:
        return "Down";
    case KEY_RIGHT:
        return "Right";
    case KEY_LEFT:
        return "Left";
    case KEY_ENTER:
        return "Enter";
    case KEY_BTAB:
        return "BackTab";
    case KEY_KP_EQUAL:
        return "KP=";
    case KEY_KP_MULTIPLY:
        return "KP*";
    case KEY_KP_ADD:
        return "KP+";
    case KEY_KP_SEPARATOR:
        return "KP,";
    case KEY_KP_SUBTRACT:
        return "KP-";
    case KEY_KP_DECIMAL:
        return "KP.";
    case KEY_KP_DIVIDE:
        return "KP/";
    case KEY_BACKSPACE:
        return "Backspace";
    default:
        return nullptr;
    }
}

// Matched against the whole code, before modifier bits are taken off, so an event carrying such a
// bit would not be found here.
const char *event_name(int code) {
    switch (code) {
    case KEY_UNHOVER:
        return "Unhover";
    case KEY_RESIZE:
        return "Resize";
    case KEY_HANGUP:
        return "Hangup";
    case KEY_SIGNAL:
        return "Signal";
    case KEY_OTHERFD:
        return "OtherFD";
    default:
        return nullptr;
    }
}

// Characters 0 to 0xff, written into out.
void character_name(int c, char *out, std::size_t size) {
    switch (c) {
    case 9:
        std::snprintf(out, size, "Tab");
        return;
    case 13:
        std::snprintf(out, size, "Return");
        return;
    case 27:
        std::snprintf(out, size, "Esc");
        return;
    case 32:
        std::snprintf(out, size, "Space");
        return;
    default:
        break;
    }
    // Adding 64 gives the letter of a control character: 1 becomes 65, shown as "^A", and 0
    // becomes "^@".
    if (c < 32)
        std::snprintf(out, size, "^%c", c + 64);
    else if (c == 127)
        std::snprintf(out, size, "^?");
    else if (c < 127)
        std::snprintf(out, size, "%c", c);
    else // UTF-8 of a Latin-1 character
        std::snprintf(out, size, "%c%c", 0xc0 | (c >> 6), 0x80 | (c & 0x3f));
}

// The key without modifiers, or null for an unknown one.
bool base_name(int base, char *out, std::size_t size) {
    if (const char *name = special_name(base)) {
        std::snprintf(out, size, "%s", name);
        return true;
    }
    // Compares with each KEY_F(n) in turn, so the codes need not be consecutive; a function key
    // above F20 counts as unknown.
    for (int n = 1; n <= 20; n++) {
        if (KEY_F(n) == base) {
            std::snprintf(out, size, "F%d", n);
            return true;
        }
    }
    if (base >= KEY_KP(0) && base <= KEY_KP(9)) {
        std::snprintf(out, size, "KP%d", base - KEY_KP(0));
        return true;
    }
    return false;
}

} // namespace

const char *friendly_keyname(int key) {
    static thread_local char buffers[8][48];
    static thread_local unsigned next = 0;
    // Eight buffers per thread are used in turn, so one message can hold several names. A returned
    // pointer keeps its text until the eighth later call on that thread; callers must not free it.
    char *out = buffers[next++ % 8];
    constexpr std::size_t size = sizeof buffers[0];

    if (key < 0) {
        std::snprintf(out, size, "None");
    } else if (key <= 0xff) {
        character_name(key, out, size);
    } else if (key > KEY_MAX_BINDABLE) {
        std::snprintf(out, size, "Mouse-0x%x", static_cast<unsigned>(key));
    } else if (const char *name = event_name(key)) {
        std::snprintf(out, size, "%s", name);
    } else if ((key & ~0xff) == KEY_ALT_MOD) {
        // The low byte is the character, so Alt with 0x01 gives "M-^A". The longest character
        // name, "Return", fits the eight bytes with its terminator.
        char c[8];
        character_name(key & 0xff, c, sizeof c);
        std::snprintf(out, size, "M-%s", c);
    } else {
        char base[16];
        int mods = key & (KEY_SHIFT | KEY_ALT_MOD | KEY_CTRL);
        if (!base_name(key & ~mods, base, sizeof base)) {
            // Prints the code with its modifiers still in it, so the number is the one the caller
            // passed.
            std::snprintf(out, size, "Key-0x%x", static_cast<unsigned>(key));
        } else {
            std::snprintf(out, size, "%s%s%s%s", (mods & KEY_CTRL) ? "Ctrl-" : "",
                          (mods & KEY_ALT_MOD) ? "Alt-" : "", (mods & KEY_SHIFT) ? "Shift-" : "", base);
        }
    }
    return out;
}

} // namespace termweave
