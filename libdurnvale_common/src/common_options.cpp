/*
 * Converts option values between text and typed form, checks them, and stores, clones and frees
 * them. Text goes through dvlib_parse_optvalue; a caller can then test the result against the
 * option's limits with dvlib_option_value_ok and store it with dvlib_copy_option_value, while
 * dvlib_optvalue_to_string goes the other way. An option owns its string or rule list: storing
 * makes a deep copy, and replacing or freeing releases the old one. Rule lists have a text form of
 * their own, written by rules_to_text and read back piece by piece by read_rule. A failed malloc
 * aborts the program.
 */
#include "common_options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Zeroes the value before setting i, so that bytes outside i are not left indeterminate when the
// result is copied.
dv_optvalue invalid_value() {
    dv_optvalue v;
    std::memset(&v, 0, sizeof v);
    v.i = DVLIB_INVALID_OPTVALUE;
    return v;
}

// The caller owns the copy and releases it with free. The result is never null, because a failed
// allocation aborts.
char *heap_copy(const char *text) {
    size_t len = std::strlen(text);
    char *copy = static_cast<char *>(std::malloc(len + 1));
    if (!copy)
        std::abort();
    std::memcpy(copy, text, len + 1);
    return copy;
}

// Patterns compare as strings bounded by their field, so bytes after the terminator don't count
// and an unterminated pattern isn't read past its end.
bool same_rule(const dv_autopickup_rule &a, const dv_autopickup_rule &b) {
    return std::strncmp(a.pattern, b.pattern, sizeof a.pattern) == 0 && a.oclass == b.oclass &&
           a.buc == b.buc && a.action == b.action;
}

// Null equals only null. Order counts: the same rules in a different order are a different list.
bool same_rules(const dv_autopickup_rules *a, const dv_autopickup_rules *b) {
    if (!a || !b)
        return a == b;
    if (a->num_rules != b->num_rules)
        return false;
    for (int i = 0; i < a->num_rules; i++)
        if (!same_rule(a->rules[i], b->rules[i]))
            return false;
    return true;
}

// Writes each rule as ("pattern",class,state,action); with no blanks, the form read_rule takes
// back. A null list gives an empty text.
std::string rules_to_text(const dv_autopickup_rules *ar) {
    std::string out;
    if (!ar || !ar->rules)
        return out;
    for (int i = 0; i < ar->num_rules; i++) {
        const dv_autopickup_rule &r = ar->rules[i];
        std::string pattern(r.pattern, strnlen(r.pattern, 39));
        // A quote would end the pattern early on reading and a semicolon would end the whole
        // piece. The substitute '?' matches any one character in pmatch, so a"b;c becomes a?b?c,
        // which still matches the old text.
        for (char &c : pattern)
            if (c == '"' || c == ';')
                c = '?';
        // The longest piece is 78 characters: 39 of pattern, 11 for the class, 10 for each
        // unsigned number and 8 of punctuation.
        char buf[128];
        std::snprintf(buf, sizeof buf, "(\"%s\",%d,%u,%u);", pattern.c_str(), r.oclass,
                      static_cast<unsigned>(r.buc), static_cast<unsigned>(r.action));
        out += buf;
    }
    return out;
}

// Reading rule text by hand: a pattern runs to its closing quote (so commas in it survive), the
// numbers must be whole and in range, and anything else makes the piece damaged.
struct rule_cursor {
    // Next unread character of a zero-terminated text; the methods stop at the terminator because
    // it matches none of the characters they accept.
    const char *p;

    void skip_blanks() {
        while (*p == ' ' || *p == '\t')
            p++;
    }
    // Consumes c after optional blanks. On a mismatch the blanks stay skipped but the other
    // character is not consumed.
    bool take(char c) {
        skip_blanks();
        if (*p != c)
            return false;
        p++;
        return true;
    }
    // Demands at least one digit after an optional sign, and leaves p after the last digit so the
    // caller can check what follows.
    bool number(long lowest, long highest, long &out) {
        skip_blanks();
        const char *start = p;
        if (*p == '-' || *p == '+')
            p++;
        if (*p < '0' || *p > '9')
            return false;
        while (*p >= '0' && *p <= '9')
            p++;
        // strtol sets errno only on failure, so a stale ERANGE from an earlier call would reject a
        // good number.
        errno = 0;
        out = std::strtol(start, nullptr, 10);
        return errno != ERANGE && lowest <= out && out <= highest;
    }
};

// Reads one piece without its semicolon. The rule r is written only after the whole piece has been
// accepted, so a false answer leaves it untouched.
bool read_rule(const char *piece, dv_autopickup_rule &r) {
    rule_cursor in{piece};
    if (!in.take('(') || !in.take('"'))
        return false;
    const char *close = std::strchr(in.p, '"');
    // The length must stay below the field size, which keeps one byte for the terminating zero.
    if (!close || close - in.p >= static_cast<long>(sizeof r.pattern))
        return false;
    std::string pattern(in.p, close);
    in.p = close + 1;
    long oclass, buc, action;
    // The chain stops at the first mismatch and relies on its order, since each step moves the
    // cursor to where the next begins. The ranges checked here make the casts below valid.
    if (!in.take(',') || !in.number(INT_MIN, INT_MAX, oclass) || !in.take(',') ||
        !in.number(B_UNKNOWN, B_DONT_CARE, buc) || !in.take(',') || !in.number(AP_GRAB, AP_LEAVE, action) ||
        !in.take(')'))
        return false;
    // Trailing blanks are allowed, but other text after the closing bracket makes the piece
    // damaged.
    in.skip_blanks();
    if (*in.p)
        return false;
    // Clearing the whole field supplies the terminator, which the memcpy of the bare characters
    // does not.
    std::memset(r.pattern, 0, sizeof r.pattern);
    std::memcpy(r.pattern, pattern.data(), pattern.size());
    r.oclass = static_cast<int>(oclass);
    r.buc = static_cast<dv_bucstatus>(buc);
    r.action = static_cast<autopickup_action>(action);
    return true;
}

// A whole decimal number in the range of int; no blanks, no trailing text.
bool read_int(const char *text, int &out) {
    // Steps over one sign by adding 0 or 1. Thus "-12" and "+7" pass, while "", "-" and " 5" are
    // refused.
    const char *digits = text + (*text == '-' || *text == '+');
    if (!*digits)
        return false;
    for (const char *p = digits; *p; p++)
        if (*p < '0' || *p > '9')
            return false;
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    // Where long is wider than int, 2147483648 converts without ERANGE, so the int limits need
    // their own test.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Reads bytes as unsigned, because with a signed char the bytes of UTF-8 characters from 0x80 up
// would be negative and count as below 0x20.
bool has_control_character(const char *text) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
        if (*p < 0x20 || *p == 0x7f)
            return true;
    return false;
}

// Rules that can be stored and written out as they are: each pattern ends inside its field and
// holds no control character, and the state and action are ones the text can name.
bool rules_ok(const dv_autopickup_rules *ar) {
    // A null list means no rules and is acceptable.
    if (!ar)
        return true;
    if (ar->num_rules > DVLIB_MAX_AUTOPICKUP_RULES || (ar->num_rules > 0 && !ar->rules))
        return false;
    for (int i = 0; i < ar->num_rules; i++) {
        const dv_autopickup_rule &r = ar->rules[i];
        size_t len = strnlen(r.pattern, sizeof r.pattern);
        // A length equal to the field size means that no terminator was found inside the field.
        if (len == sizeof r.pattern || has_control_character(std::string(r.pattern, len).c_str()) ||
            r.buc < B_UNKNOWN || r.buc > B_DONT_CARE || r.action < AP_GRAB || r.action > AP_LEAVE)
            return false;
    }
    return true;
}

// Only strings and rule lists own heap memory. Resetting the pointer makes a second call harmless.
void free_option_value(dv_option_desc *option) {
    if (option->type == OPTTYPE_STRING) {
        std::free(option->value.s);
        option->value.s = nullptr;
    } else if (option->type == OPTTYPE_AUTOPICKUP_RULES) {
        dvlib_free_autopickup_rules(option->value.ar);
        option->value.ar = nullptr;
    }
}

} // namespace

// The list ends at the entry whose name is null. The result points into the list itself, so
// changes through it alter that option.
dv_option_desc *dvlib_find_option(dv_option_desc *optlist, const char *name) {
    if (!optlist || !name)
        return nullptr;
    for (dv_option_desc *o = optlist; o->name; o++)
        if (std::strcmp(o->name, name) == 0)
            return o;
    return nullptr;
}

// The map ends at a null optname. The answer is the address stored in the entry, not a copy of the
// flag.
dv_bool *dvlib_find_boolopt(const dvlib_boolopt_map *map, const char *name) {
    if (!map || !name)
        return nullptr;
    for (const dvlib_boolopt_map *m = map; m->optname; m++)
        if (std::strcmp(m->optname, name) == 0)
            return m->addr;
    return nullptr;
}

// Answers whether str could be read for the option's type; range limits are left to
// dvlib_option_value_ok. A parsed string is str itself, so it is valid only as long as str is,
// whereas a parsed rule list is a new allocation that the caller must free.
dv_bool dvlib_parse_optvalue(const dv_option_desc *option, const char *str, dv_optvalue *out) {
    dv_optvalue v = invalid_value();
    bool ok = false;
    if (option)
        switch (option->type) {
        case OPTTYPE_BOOL:
            // Unreadable text gives 2, which is neither true nor false and which
            // dvlib_option_value_ok refuses.
            if (!str)
                v.b = 2;
            else if (!std::strcmp(str, "TRUE") || !std::strcmp(str, "true") || !std::strcmp(str, "1"))
                v.b = 1, ok = true;
            else if (!std::strcmp(str, "FALSE") || !std::strcmp(str, "false") || !std::strcmp(str, "0"))
                v.b = 0, ok = true;
            else
                v.b = 2;
            break;
        case OPTTYPE_INT: {
            int number;
            if (str && read_int(str, number))
                v.i = number, ok = true;
            break;
        }
        case OPTTYPE_ENUM:
            // Captions must match exactly, including case. The loop runs on after a match, so the
            // last of several equal captions decides.
            for (int i = 0; str && option->e.choices && i < option->e.numchoices; i++)
                if (option->e.choices[i].caption && !std::strcmp(option->e.choices[i].caption, str))
                    v.e = option->e.choices[i].id, ok = true;
            break;
        case OPTTYPE_STRING:
            // Empty text and null both become a null string and count as readable.
            v.s = (!str || !*str) ? nullptr : const_cast<char *>(str);
            ok = true;
            break;
        case OPTTYPE_AUTOPICKUP_RULES:
            v.ar = (!str || !*str) ? nullptr : dvlib_parse_autopickup_rules(str);
            // text that holds not one readable rule is damage, not a wish for no rules
            ok = v.ar || !str || !*str;
            break;
        }
    if (out)
        *out = v;
    return ok;
}

dv_optvalue dvlib_string_to_optvalue(const dv_option_desc *option, const char *str) {
    dv_optvalue v;
    dvlib_parse_optvalue(option, str, &v);
    return v;
}

// The caller frees the returned text. An enum value without a choice, or whose choice has no
// caption, gives "(invalid)"; a null string gives an empty text.
char *dvlib_optvalue_to_string(const dv_option_desc *option) {
    if (!option)
        return nullptr;
    char buf[12]; // room for every int, sign included
    switch (option->type) {
    case OPTTYPE_BOOL:
        return heap_copy(option->value.b ? "true" : "false");
    case OPTTYPE_INT:
        std::snprintf(buf, sizeof buf, "%d", option->value.i);
        return heap_copy(buf);
    case OPTTYPE_ENUM: {
        const char *caption = "(invalid)";
        for (int i = 0; option->e.choices && i < option->e.numchoices; i++)
            if (option->e.choices[i].id == option->value.e)
                caption = option->e.choices[i].caption;
        return heap_copy(caption ? caption : "(invalid)");
    }
    case OPTTYPE_STRING:
        return heap_copy(option->value.s ? option->value.s : "");
    case OPTTYPE_AUTOPICKUP_RULES:
        return heap_copy(rules_to_text(option->value.ar).c_str());
    }
    return nullptr;
}

// Checks an already parsed value against the option's own limits and changes nothing. The int
// limits are inclusive, and a null string is refused while a null rule list is accepted.
dv_bool dvlib_option_value_ok(const dv_option_desc *option, dv_optvalue value) {
    if (!option)
        return 0;
    switch (option->type) {
    case OPTTYPE_BOOL:
        return value.b == 0 || value.b == 1;
    case OPTTYPE_INT:
        return option->i.min <= value.i && value.i <= option->i.max;
    case OPTTYPE_ENUM:
        for (int i = 0; option->e.choices && i < option->e.numchoices; i++)
            if (option->e.choices[i].id == value.e)
                return 1;
        return 0;
    case OPTTYPE_STRING:
        // a control character could end an option line in a file or drive the terminal
        return value.s && static_cast<long long>(std::strlen(value.s)) <= option->s.maxlen &&
               !has_control_character(value.s);
    case OPTTYPE_AUTOPICKUP_RULES:
        return rules_ok(value.ar);
    }
    return 0;
}

// Answers 1 if the stored value changed and 0 if it was already equal. The option takes its own
// copy of strings and rules, so the caller still owns what it passed in.
dv_bool dvlib_copy_option_value(dv_option_desc *option, dv_optvalue value) {
    if (!option)
        return 0;
    switch (option->type) {
    case OPTTYPE_BOOL:
        if (option->value.b == value.b)
            return 0;
        option->value.b = value.b;
        return 1;
    case OPTTYPE_INT:
        if (option->value.i == value.i)
            return 0;
        option->value.i = value.i;
        return 1;
    case OPTTYPE_ENUM:
        if (option->value.e == value.e)
            return 0;
        option->value.e = value.e;
        return 1;
    case OPTTYPE_STRING:
        // Equal pointers return here, so an option given its own string does not free it before
        // copying it.
        if (option->value.s == value.s ||
            (option->value.s && value.s && !std::strcmp(option->value.s, value.s)))
            return 0;
        std::free(option->value.s);
        option->value.s = value.s ? heap_copy(value.s) : nullptr;
        return 1;
    case OPTTYPE_AUTOPICKUP_RULES:
        if (same_rules(option->value.ar, value.ar))
            return 0;
        dvlib_free_autopickup_rules(option->value.ar);
        option->value.ar = dvlib_copy_autopickup_rules(value.ar);
        return 1;
    }
    return 1;
}

// An empty list is copied as null, so a non-null result has at least one rule. The list and its
// array are two separate blocks, which dvlib_free_autopickup_rules releases together.
dv_autopickup_rules *dvlib_copy_autopickup_rules(const dv_autopickup_rules *in) {
    if (!in || in->num_rules <= 0 || !in->rules)
        return nullptr;
    auto *out = static_cast<dv_autopickup_rules *>(std::malloc(sizeof(dv_autopickup_rules)));
    auto *rules = static_cast<dv_autopickup_rule *>(
        std::malloc(sizeof(dv_autopickup_rule) * static_cast<size_t>(in->num_rules)));
    if (!out || !rules)
        std::abort();
    std::memcpy(rules, in->rules, sizeof(dv_autopickup_rule) * static_cast<size_t>(in->num_rules));
    out->rules = rules;
    out->num_rules = in->num_rules;
    return out;
}

// Returns a new list owned by the caller, or null when no piece could be read. Damaged pieces are
// skipped while the good ones around them are kept, in their order. The number of rules is not
// limited here; rules_ok does that.
dv_autopickup_rules *dvlib_parse_autopickup_rules(const char *str) {
    if (!str)
        return nullptr;
    std::vector<dv_autopickup_rule> rules;
    // every piece ends with a ';'; text after the last one is no rule
    for (const char *start = str, *end; (end = std::strchr(start, ';')); start = end + 1) {
        dv_autopickup_rule r{};
        // a damaged piece is dropped: read as an empty pattern it would pick up everything
        if (read_rule(std::string(start, end).c_str(), r))
            rules.push_back(r);
    }
    if (rules.empty())
        return nullptr;
    // This list only borrows the vector's storage, so the heap copy must be made before the vector
    // goes away.
    dv_autopickup_rules list{rules.data(), static_cast<int>(rules.size())};
    return dvlib_copy_autopickup_rules(&list);
}

void dvlib_free_autopickup_rules(dv_autopickup_rules *rules) {
    if (!rules)
        return;
    // The array goes first, since its address is read from the block that the next line frees.
    std::free(rules->rules);
    std::free(rules);
}

// Frees the values and the array, but not the names or enum choices, which a clone shares with its
// original.
void dvlib_free_optlist(dv_option_desc *list) {
    if (!list)
        return;
    for (dv_option_desc *o = list; o->name; o++)
        free_option_value(o);
    std::free(list);
}

// Makes an independent set of values to be released with dvlib_free_optlist. Names and enum
// choices stay shared, so they must outlive the clone.
dv_option_desc *dvlib_clone_optlist(const dv_option_desc *list) {
    if (!list)
        return nullptr;
    size_t n = 0;
    while (list[n].name)
        n++;
    auto *copy = static_cast<dv_option_desc *>(std::malloc(sizeof(dv_option_desc) * (n + 1)));
    if (!copy)
        std::abort();
    // Includes the terminating entry. After this flat copy the string and rule pointers still
    // belong to the original, and the loop replaces them with copies of their own.
    std::memcpy(copy, list, sizeof(dv_option_desc) * (n + 1));
    for (size_t i = 0; i < n; i++) {
        if (copy[i].type == OPTTYPE_STRING && copy[i].value.s)
            copy[i].value.s = heap_copy(copy[i].value.s);
        else if (copy[i].type == OPTTYPE_AUTOPICKUP_RULES)
            copy[i].value.ar = dvlib_copy_autopickup_rules(copy[i].value.ar);
    }
    return copy;
}
