// Class symbols and names, and the lookups from a symbol back to its class.
#include "catalogue.h"

const char def_oc_syms[MAXOCLASSES] = {
    '\0', // no class
    ']',  ')', '[', '=', '"', '(', '%', '!', '?', '+', '/', '$', '*', '`', '0', '_', '.',
};

const char *const oc_class_names[MAXOCLASSES] = {
    "",        "illegal objects", "weapons",    "armor", "rings", "amulets", "tools",        "food",
    "potions", "scrolls",         "spellbooks", "wands", "coins", "rocks",   "large stones", "iron balls",
    "chains",  "venoms",
};

const char def_monsyms[MAXMCLASSES] = {
    '\0', // no class
    'a',  'b',  'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q',
    'r',  's',  't', 'u', 'v', 'w', 'x', 'y', 'z', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
    '\0', // no symbol: 'I' marks an unseen monster, not a class
    'J',  'K',  'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
    '@',  '\'', '&', ';', ':', '~', ']',
};

// The first class whose table entry equals ch. The symbol-less monster class holds the zero
// character, so the zero character finds that class.
static int class_of_symbol(const char *symbols, int count, char ch) {
    for (int cls = 1; cls < count; cls++)
        if (symbols[cls] == ch)
            return cls;
    return count;
}

int def_char_to_objclass(char ch) {
    return class_of_symbol(def_oc_syms, MAXOCLASSES, ch);
}

int def_char_to_monclass(char ch) {
    return class_of_symbol(def_monsyms, MAXMCLASSES, ch);
}
