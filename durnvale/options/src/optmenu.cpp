// The options menu and the autopickup-rule editor. Everything read from an option list is
// checked before use: during a game the engine's list is fetched anew for every look, so a menu
// line may name an option that has moved or gone, and a server may send rules, classes or texts
// the client never wrote. The pure pieces (line texts, menu ids, answers, rule edits) are apart
// from the popups so they can be tested without a screen.
#include "dvcurses/options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dvcurses/dialog.h"
#include "dvcurses/getline.h"
#include "dvcurses/keymap.h"
#include "dvcurses/menu.h"
#include "dvcurses/screentext.h"
#include "dvcurses/tileset.h"
#include "dvcurses/userdirs.h"
#include "dvcurses/windows.h"
#include "menulist.h"

namespace {

// Each list gets its own block of 1024 menu ids, so an id is the list number times this step plus
// the option's position in the list.
constexpr int LIST_ID_STEP = 1024;
// Used as a bit mask, so OPTION_MENU_MAX_POSITIONS has to be a power of two no larger than
// LIST_ID_STEP; otherwise decoding would mix position and list number.
constexpr int POSITION_MASK = OPTION_MENU_MAX_POSITIONS - 1;
// A rule with this class has no type condition: autopickup_rule_text leaves the type out, and new
// rules start with it.
constexpr int ANY_CLASS = 'a';

const char *text_or_empty(const char *text) {
    return text ? text : "";
}

// Appends text in at most `cells` cells; a cut shows as an ellipsis.
void append_with_ellipsis(std::string &out, const char *text, int cells) {
    std::string_view t = text_or_empty(text);
    if (cells <= 0)
        return;
    if (text_columns(t) <= cells) {
        out += t;
        return;
    }
    // One cell is kept back for the ellipsis: with 10 cells at most 9 columns of text remain, with
    // 1 cell the ellipsis stands alone.
    out += t.substr(0, fit_columns(t, std::max(cells - 1, 0)));
    out += ui_flags.asciiborders ? "~" : "\u2026";
}

// Limits a line to OPTION_LINE_MAX bytes, so that it fits with its terminator into the buffers of
// OPTION_LINE_MAX + 1 used here.
std::string cut_line(std::string line) {
    line.resize(utf8_cut_length(line.c_str(), OPTION_LINE_MAX));
    return line;
}

std::string value_text(const dv_option_desc *option) {
    if (option->type == OPTTYPE_AUTOPICKUP_RULES || static_cast<int>(option->type) == OPTTYPE_KEYMAP)
        return "submenu";
    // The returned string belongs to this function: it is copied, then freed. A null result
    // becomes an empty value.
    char *text = dvlib_optvalue_to_string(option);
    std::string value = text_or_empty(text);
    std::free(text);
    return value;
}

// Lists end at the first entry without a name; a null list counts as empty.
int option_count(const dv_option_desc *list) {
    int n = 0;
    while (list && list[n].name)
        n++;
    return n;
}

// ---- small menus ----

void add_help_lines(dv_menulist *ml, const dv_option_desc *option) {
    add_menu_txt(ml, text_or_empty(option->helptxt), MI_TEXT);
    add_menu_txt(ml, "", MI_TEXT);
}

// ---- changing one value ----

struct option_query {
    // Points into the working copy made by query_new_value, so it must not be used after that copy
    // is freed.
    const dv_option_desc *option;
    std::string text; // a string answer lives here while it is applied
    // For a string answer, s points into text above, so text must stay unchanged and the query in
    // place until the value has been applied.
    dv_optvalue value;
    // Stays false when the question was cancelled or refused, or when another editor did the work;
    // query_new_value then sets nothing.
    bool have_value = false;
    std::string refusal; // why a typed answer was refused, shown once the question is gone
};

void set_bool_or_enum(option_query &q, int value) {
    // Cleared first, so that the bytes outside the member written below are zero and not
    // leftovers.
    std::memset(&q.value, 0, sizeof q.value);
    if (q.option->type == OPTTYPE_BOOL)
        q.value.b = static_cast<dv_bool>(value);
    else
        q.value.e = value;
    q.have_value = true;
}

void ask_bool(option_query &q) {
    dv_menulist ml;
    init_menulist(&ml);
    add_help_lines(&ml, q.option);
    bool now = q.option->value.b != 0;
    add_menu_item(&ml, 1, now ? "true (set)" : "true", 't', false);
    add_menu_item(&ml, 2, now ? "false" : "false (set)", 'f', false);
    // Ids 1 and 2 stand for true and false. Any other result, a cancelled menu included, leaves
    // have_value false and the option as it was.
    int choice = pick_one(&ml, q.option->name, PLHINT_RIGHT);
    if (choice == 1 || choice == 2)
        set_bool_or_enum(q, choice == 1);
}

void ask_enum(option_query &q) {
    const dv_enum_option &e = q.option->e;
    // A missing choice array or a negative count gives a menu with the help text alone, and no
    // answer is accepted from it.
    int count = e.choices ? std::max(e.numchoices, 0) : 0;
    dv_menulist ml;
    init_menulist(&ml);
    add_help_lines(&ml, q.option);
    for (int i = 0; i < count; i++) {
        std::string caption = text_or_empty(e.choices[i].caption);
        if (e.choices[i].id == q.option->value.e)
            caption += " (set)";
        add_menu_item(&ml, i + 1, cut_line(caption).c_str(), 0, false);
    }
    int choice = pick_one(&ml, q.option->name, PLHINT_RIGHT);
    // Menu ids are the index plus one, so answer 3 takes choices[2]. What is stored is that
    // choice's own id, which need not equal its index.
    if (choice >= 1 && choice <= count)
        set_bool_or_enum(q, e.choices[choice - 1].id);
}

// The menu shows each tileset's description, but the option is given its basename.
void ask_tileset(option_query &q) {
    std::vector<tileset_description> sets = get_tileset_descriptions();
    dv_menulist ml;
    init_menulist(&ml);
    add_help_lines(&ml, q.option);
    for (size_t i = 0; i < sets.size(); i++)
        add_menu_item(&ml, static_cast<int>(i) + 1, cut_line(sets[i].desc).c_str(), 0, false);
    int choice = pick_one(&ml, q.option->name, PLHINT_RIGHT);
    if (choice < 1 || choice > static_cast<int>(sets.size()))
        return;
    q.text = sets[static_cast<size_t>(choice) - 1].basename;
    std::memset(&q.value, 0, sizeof q.value);
    // Points into the query and not into sets, because sets is destroyed when this function
    // returns while the value is applied later.
    q.value.s = q.text.data();
    q.have_value = true;
}

void ask_text(option_query &q) {
    char query[OPTION_LINE_MAX + 1];
    // The precision of 100 bytes keeps a long option name from crowding the rest of the question
    // out of the buffer.
    if (q.option->type == OPTTYPE_INT)
        std::snprintf(query, sizeof query, "New value for %.100s (number from %d to %d)", q.option->name,
                      q.option->i.min, q.option->i.max);
    else
        std::snprintf(query, sizeof query, "New value for %.100s (text)", q.option->name);
    curses_getline(query, &q, getlin_option_callback);
    // The callback has filled the query by the time curses_getline returns. An empty refusal means
    // the answer was accepted or the player gave none.
    if (!q.refusal.empty())
        curses_msgwin(q.refusal.c_str(), krc_notification);
}

// Asks for the new value of a working copy; false when the option has no value to ask for here
// (the editors of rules and keys work on their own).
void ask_new_value(option_query &q, dv_option_desc *live) {
    switch (static_cast<int>(q.option->type)) {
    case OPTTYPE_BOOL:
        ask_bool(q);
        break;
    case OPTTYPE_INT:
        ask_text(q);
        break;
    case OPTTYPE_ENUM:
        ask_enum(q);
        break;
    case OPTTYPE_STRING:
        // This string option is told apart by its name and gets a list of the installed sets in
        // place of a typed answer.
        if (!std::strcmp(q.option->name, "tileset"))
            ask_tileset(q);
        else
            ask_text(q);
        break;
    case OPTTYPE_AUTOPICKUP_RULES:
        // The rule editor gets the live option and stores its own result, so have_value stays
        // false and query_new_value applies nothing for it.
        show_autopickup_menu(live);
        break;
    case OPTTYPE_KEYMAP:
        show_keymap_menu(false);
        break;
    default:
        break;
    }
}

// The option behind a menu id, in a list fetched for this one look; null when it is gone.
struct option_source {
    int listid = NO_LIST;
    dv_option_desc *list = nullptr;
    bool fetched = false; // a fresh engine list to release

    ~option_source() {
        if (fetched)
            curses_free_dv_opts(list);
    }
    void open(int id) {
        listid = id;
        if (id == UI_OPTS) {
            // The interface options are the client's own list, so fetched stays false and the
            // destructor leaves them alone.
            list = curses_options;
        } else {
            list = curses_get_dv_opts();
            // The destructor releases the engine's list only if it was fetched during a game. The
            // flag is taken here, so a game ending later does not change it.
            fetched = game_is_running != 0;
        }
    }
};

// What the menu lines name: the id of each line with the name it was built for.
struct menu_line_ref {
    int id;
    std::string name;
};
// Filled by menu_add_options, read by query_new_value and cleared by display_options before each
// rebuild. The name is a copy, so it outlives the list it came from.
std::vector<menu_line_ref> menu_lines;

// The pointer refers into menu_lines and holds until that vector is next changed. Null means the
// line has no option behind it, as with headings.
const std::string *name_of_menu_line(int id) {
    for (const menu_line_ref &line : menu_lines)
        if (line.id == id)
            return &line.name;
    return nullptr;
}

bool frames_off() {
    return settings.whichframes == FRAME_NONE;
}

// Re-measures a menu whose caption changed, so a longer value is not cut off.
void relayout_menu_of(win_menu *mdat) {
    // Finds the window by the menu data it carries in extra; if no window with a resize function
    // carries it, nothing happens.
    for (gamewin *gw = firstgw; gw; gw = gw->next)
        if (gw->extra == reinterpret_cast<unsigned char *>(mdat) && gw->resize) {
            gw->resize(gw);
            return;
        }
}

// ---- the rule editor ----

const dv_listitem *find_class(const dv_autopick_option &classes, int id) {
    for (int i = 0; classes.classes && i < classes.numclasses; i++)
        if (classes.classes[i].id == id)
            return &classes.classes[i];
    return nullptr;
}

std::string class_caption(const dv_autopick_option &classes, int id) {
    const dv_listitem *c = find_class(classes, id);
    return c && c->caption ? c->caption : "(unknown class)";
}

const char *action_name(autopickup_action action) {
    switch (action) {
    case AP_GRAB:
        return "GRAB";
    case AP_LEAVE:
        return "LEAVE";
    }
    // Reached when a rule arrives with an action that is neither of the two known values.
    return "(invalid)";
}

std::string pattern_of(const dv_autopickup_rule &rule) {
    // The length is bounded by the array, so a pattern without a terminator is still read within
    // its bounds.
    return std::string(rule.pattern, strnlen(rule.pattern, sizeof rule.pattern - 1));
}

int pick_class(const dv_autopick_option &classes, int current) {
    dv_menulist ml;
    init_menulist(&ml);
    for (int i = 0; classes.classes && i < classes.numclasses; i++) {
        int id = classes.classes[i].id;
        // a class the menu cannot offer as its own key is left out rather than mislabelled
        if (id <= 0 || id > 0x7f)
            continue;
        // The class id serves as both menu id and accelerator key, so the answer needs no
        // translation back.
        add_menu_item(&ml, id, cut_line(text_or_empty(classes.classes[i].caption)).c_str(),
                      static_cast<char>(id), false);
    }
    int choice = pick_one(&ml, "Object class match:", PLHINT_RIGHT);
    // Cancelling, or an answer that names no known class, keeps the current class. The cancel
    // value is tested first so that it is not looked up as a class id.
    return choice != CURSES_MENU_CANCELLED && find_class(classes, choice) ? choice : current;
}

dv_bucstatus pick_beatitude(dv_bucstatus current) {
    dv_menulist ml;
    init_menulist(&ml);
    // Ids are the status plus one, undone on return. The range check below relies on B_UNKNOWN
    // being the lowest status and B_DONT_CARE the highest.
    add_menu_item(&ml, B_DONT_CARE + 1, "all", 'a', false);
    add_menu_item(&ml, B_BLESSED + 1, "blessed", 'b', false);
    add_menu_item(&ml, B_CURSED + 1, "cursed", 'c', false);
    add_menu_item(&ml, B_UNCURSED + 1, "uncursed", 'u', false);
    add_menu_item(&ml, B_UNKNOWN + 1, "unknown", 'U', false);
    int choice = pick_one(&ml, "Beatitude match:", PLHINT_RIGHT);
    if (choice < B_UNKNOWN + 1 || choice > B_DONT_CARE + 1)
        return current;
    return static_cast<dv_bucstatus>(choice - 1);
}

// pos counts from 0 while the player sees positions from 1. It is changed only after a valid
// answer, which is how edit_rule notices a move.
void ask_rule_position(std::vector<dv_autopickup_rule> &rules, int &pos) {
    char query[OPTION_LINE_MAX + 1];
    std::snprintf(query, sizeof query, "New rule position: (1 - %d), currently: %d",
                  static_cast<int>(rules.size()), pos + 1);
    rule_position_answer answer;
    curses_getline(query, &answer, rule_position_callback);
    if (answer.cancelled)
        return;
    // Compared as long before narrowing to int, so a huge number cannot wrap into the valid range.
    // Text that is no number arrives as 0 and fails here too.
    if (answer.value < 1 || answer.value > static_cast<long>(rules.size())) {
        curses_msgwin("Invalid rule position.", krc_notification);
        return;
    }
    // With three rules and pos 0, the answer 3 moves the rule to index 2, and pos follows it
    // there.
    move_autopickup_rule(rules, pos, static_cast<int>(answer.value) - 1);
    pos = static_cast<int>(answer.value) - 1;
}

void ask_rule_pattern(dv_autopickup_rule &rule) {
    rule_pattern_answer answer;
    curses_getline("New name pattern (empty matches everything):", &answer, rule_pattern_callback);
    if (answer.cancelled)
        return;
    // One byte is needed for the terminator. A longer pattern is refused whole, because a
    // shortened one would match other items than the player asked for.
    if (answer.text.size() >= sizeof rule.pattern) {
        curses_msgwin("That pattern is too long.", krc_notification);
        return;
    }
    // Clearing the whole array removes the tail of a longer old pattern and supplies the
    // terminator that memcpy does not write.
    std::memset(rule.pattern, 0, sizeof rule.pattern);
    std::memcpy(rule.pattern, answer.text.data(), answer.text.size());
}

// These are menu ids for edit_rule, numbered from 1; its switch treats any other answer as going
// back.
enum edit_choice : int {
    EDIT_POSITION = 1,
    EDIT_PATTERN = 2,
    EDIT_CLASS = 3,
    EDIT_BEATITUDE = 4,
    EDIT_ACTION = 5,
    EDIT_DELETE = 6
};

// Edits the rule at pos until the player goes back to the list.
void edit_rule(std::vector<dv_autopickup_rule> &rules, int pos, const dv_autopick_option &classes) {
    for (;;) {
        // Taken afresh on each round. The edits below write straight into the vector, so going
        // back keeps them; there is no undo for a single rule.
        dv_autopickup_rule &rule = rules[static_cast<size_t>(pos)];
        char line[OPTION_LINE_MAX + 1];
        dv_menulist ml;
        init_menulist(&ml);
        std::snprintf(line, sizeof line, "rule position:\t[%d]", pos + 1);
        add_menu_item(&ml, EDIT_POSITION, line, 0, false);
        std::snprintf(line, sizeof line, "name pattern:\t[%s]", pattern_of(rule).c_str());
        add_menu_item(&ml, EDIT_PATTERN, line, 0, false);
        std::snprintf(line, sizeof line, "object type:\t[%.200s]",
                      class_caption(classes, rule.oclass).c_str());
        add_menu_item(&ml, EDIT_CLASS, cut_line(line).c_str(), 0, false);
        std::snprintf(line, sizeof line, "beatitude:\t[%s]", autopickup_buc_name(rule.buc));
        add_menu_item(&ml, EDIT_BEATITUDE, line, 0, false);
        std::snprintf(line, sizeof line, "action:\t[%s]", action_name(rule.action));
        add_menu_item(&ml, EDIT_ACTION, line, 0, false);
        add_menu_txt(&ml, "", MI_TEXT);
        add_menu_item(&ml, EDIT_DELETE, "delete this rule", 'x', false);
        switch (pick_one(&ml, "Edit rule:", PLHINT_RIGHT)) {
        case EDIT_POSITION: {
            int before = pos;
            ask_rule_position(rules, pos);
            // After a move this slot holds another rule, so control returns to the list, which is
            // rebuilt in the new order. Choosing the same position stays in the editor.
            if (pos != before)
                return;
            break;
        }
        case EDIT_PATTERN:
            ask_rule_pattern(rule);
            break;
        case EDIT_CLASS:
            rule.oclass = pick_class(classes, rule.oclass);
            break;
        case EDIT_BEATITUDE:
            rule.buc = pick_beatitude(rule.buc);
            break;
        case EDIT_ACTION:
            // Anything that is not GRAB becomes GRAB, so one press also turns an invalid action
            // into a valid one.
            rule.action = rule.action == AP_GRAB ? AP_LEAVE : AP_GRAB;
            break;
        case EDIT_DELETE:
            rules.erase(rules.begin() + pos);
            // The reference taken above no longer names this rule after the erase, so the loop
            // must not go round again.
            return;
        default:
            return;
        }
    }
}

// Hands the whole rule list to the engine in one call. Of option, just the name is read, which
// lets the caller pass a stand-alone description.
void store_rules(const dv_option_desc *option, std::vector<dv_autopickup_rule> &rules) {
    dv_autopickup_rules list{rules.data(), static_cast<int>(rules.size())};
    dv_optvalue value;
    std::memset(&value, 0, sizeof value);
    // No rules at all is passed as a null pointer, matching autopickup_working_copy, which reads
    // null as an empty list. Otherwise list borrows the vector's storage and must live until the
    // call returns.
    value.ar = rules.empty() ? nullptr : &list;
    if (!curses_set_option(option->name, value)) {
        char msg[OPTION_LINE_MAX + 1];
        std::snprintf(msg, sizeof msg, "new value for %.200s rejected", option->name);
        curses_msgwin(msg, krc_notification);
    }
}

// ---- the options menu ----

const char *const autopickup_help_lines[] = {
    "The autopickup rules are only active if autopickup is on.",
    "If autopickup is on and you walk onto an item, the item is compared",
    "to each rule in turn until a matching rule is found.",
    "If a match is found, the action specified in that rule is taken",
    "and no other rules are considered.",
    "",
    "Each rule may match any combination of object name, object type,",
    "and object blessing (including unknown).",
    "A rule that specifies none of these matches everything.",
    "",
    "Suppose your rules look like this:",
    " 1. IF name matches \"*lizard*\" AND type is \"food\": < GRAB",
    " 2. IF name matches \"*corpse*\" AND type is \"food\":   LEAVE >",
    " 3. IF type is \"food\":                             < GRAB",
    "",
    "A newt corpse will not match rule 1, but rule 2 applies, so",
    "it won't be picked up and rule 3 won't be considered.",
    "(Strictly speaking, the \"type is food\" part of these rules is not",
    "necessary; its purpose here is to make the example more interesting.)",
    "",
    "A dagger will not match any of these rules and so it won't",
    "be picked up either.",
    "",
    "You may select any existing rule to edit it, change its position",
    "in the list, or delete it.",
};

void show_readonly(dv_menulist *ml, const char *title, int placement) {
    curses_display_menu(ml, title, PICK_NONE, placement, nullptr, null_menu_callback);
}

// A negative birth value lists every option; otherwise just those with that birth value are shown.
void add_listing_section(dv_menulist *ml, const char *heading, const dv_option_desc *list, int birth) {
    add_menu_txt(ml, heading, MI_HEADING);
    for (int i = 0; list && list[i].name; i++) {
        if (birth >= 0 && list[i].birth_option != birth)
            continue;
        std::string line = text_or_empty(list[i].name);
        line += '\t';
        line += text_or_empty(list[i].helptxt);
        add_menu_txt(ml, cut_line(line).c_str(), MI_TEXT);
    }
    add_menu_txt(ml, "", MI_TEXT);
}

} // namespace

std::string option_line_text(const dv_option_desc *option, int optstyle, int cols) {
    std::string value = value_text(option);
    const char *name = text_or_empty(option->name);
    // A help text of one character or less says nothing useful, so the name is shown in its place.
    const char *help = option->helptxt && std::strlen(option->helptxt) > 1 ? option->helptxt : name;
    std::string line;
    switch (optstyle) {
    case OPTSTYLE_DESC:
    case OPTSTYLE_NAME:
        // The first column stays one line, so that the values line up beside it.
        append_with_ellipsis(line, optstyle == OPTSTYLE_DESC ? help : name, cols - 21);
        line += "\t[" + value + "]";
        break;
    default:
        // The description is the last column: the menu wraps it to the room it has.
        line = std::string(name) + "\t[" + value + "]\t" + text_or_empty(option->helptxt);
        break;
    }
    return cut_line(line);
}

// buf must hold OPTION_LINE_MAX + 1 bytes: the text is cut to OPTION_LINE_MAX and the copy adds
// the terminator.
void print_option_string(const dv_option_desc *option, char *buf) {
    std::string line = option_line_text(option, settings.optstyle, COLS);
    std::memcpy(buf, line.c_str(), line.size() + 1);
}

// Orders by group, then by name. A missing group sorts as an empty one and so comes first.
int compare_options(const void *a, const void *b) {
    const auto *x = static_cast<const dv_option_desc *>(a);
    const auto *y = static_cast<const dv_option_desc *>(b);
    int by_group = std::strcmp(text_or_empty(x->group), text_or_empty(y->group));
    return by_group ? by_group : std::strcmp(text_or_empty(x->name), text_or_empty(y->name));
}

int option_menu_id(int listid, int position) {
    // For example, list 2 and position 5 give 2 * 1024 + 5 = 2053. The position must be below
    // OPTION_MENU_MAX_POSITIONS, which menu_add_options sees to.
    return listid * LIST_ID_STEP + position;
}

bool decode_option_menu_id(int id, int *listid, int *position) {
    // The bounds rely on BIRTH_OPTS being the lowest list number and UI_OPTS the highest. A
    // remainder beyond the mask is refused, because masking would turn it into some other valid
    // position. The outputs are untouched on failure.
    if (id < BIRTH_OPTS * LIST_ID_STEP || id >= (UI_OPTS + 1) * LIST_ID_STEP ||
        (id % LIST_ID_STEP) > POSITION_MASK)
        return false;
    *listid = id / LIST_ID_STEP;
    *position = id & POSITION_MASK;
    return true;
}

// The position is a first guess and the name decides. If an earlier entry has gone, position 4 now
// holds another name, and the option is then searched for by name. Null means it is in the list no
// more.
dv_option_desc *option_at(dv_option_desc *list, int position, const char *name) {
    if (!list || !name || position < 0)
        return nullptr;
    // walked rather than indexed: the list may be shorter than when the menu was built
    for (int i = 0; list[i].name; i++)
        if (i == position)
            return std::strcmp(list[i].name, name) == 0 ? &list[i] : dvlib_find_option(list, name);
    return dvlib_find_option(list, name);
}

// Adds the options with the given birth value, sorted and under group lines. The return value
// counts the whole list, not the lines added.
int menu_add_options(dv_menulist *menu, int listid, dv_option_desc *options, int birth, dv_bool read_only) {
    int count = option_count(options);
    std::vector<int> order;
    // Sorting works on indices, because the menu id must carry the option's position in the
    // unsorted list. Positions too large for an id are left out.
    for (int i = 0; i < count && i < OPTION_MENU_MAX_POSITIONS; i++)
        if (options[i].birth_option == birth)
            order.push_back(i);
    // Options that compare equal keep their list order, so the menu looks the same after each
    // rebuild.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare_options(&options[a], &options[b]) < 0; });
    std::string group;
    for (int i : order) {
        const dv_option_desc &o = options[i];
        // Since the order is by group, a change of group means a new group line. Options without a
        // group come first and get none.
        if (group != text_or_empty(o.group)) {
            group = text_or_empty(o.group);
            add_menu_txt(menu, cut_line(group).c_str(), MI_TEXT);
        }
        char caption[OPTION_LINE_MAX + 1];
        print_option_string(&o, caption);
        int id = option_menu_id(listid, i);
        // A read-only option becomes a plain text line without an id, and is not entered in
        // menu_lines, so query_new_value has nothing to change.
        if (read_only) {
            add_menu_txt(menu, caption, MI_TEXT);
        } else {
            add_menu_item(menu, id, caption, 0, false);
            menu_lines.push_back({id, o.name});
        }
        // Applies to the item added last, so it must directly follow the add call in either
        // branch.
        menu->items[menu->icount - 1].level = 1;
    }
    add_menu_txt(menu, "", MI_TEXT);
    return count;
}

// A false result with an empty refusal means no answer was given; with a refusal, the answer was
// wrong and the text says why. For strings, value points into storage, which must outlive it.
bool option_answer_value(const dv_option_desc *option, const char *text, std::string &storage,
                         dv_optvalue *value, std::string *refusal) {
    if (refusal)
        refusal->clear();
    // Escape or the server's cancel character counts as cancelling when it stands alone; followed
    // by more text it is part of the answer.
    if (!option || !text || ((text[0] == '\033' || text[0] == SERVERCANCEL_CHAR) && text[1] == '\0'))
        return false;
    std::memset(value, 0, sizeof *value);
    if (option->type == OPTTYPE_STRING) {
        storage = text;
        value->s = storage.data();
        return true;
    }
    // An empty answer gives a number option no new value and no message, whereas a string option
    // takes it as an empty string.
    if (option->type != OPTTYPE_INT || !*text)
        return false;
    char *end = nullptr;
    errno = 0;
    // Base 0 accepts C notation: 0x10 is read as 16 and 010 as 8.
    long number = std::strtol(text, &end, 0);
    bool is_number = end != text;
    // On overflow strtol returns the nearest limit of long, which could lie within the option's
    // range, so errno is tested as well. The comparison is done before narrowing to int.
    if (is_number && errno != ERANGE && number >= option->i.min && number <= option->i.max) {
        value->i = static_cast<int>(number);
        return true;
    }
    if (refusal) {
        char range[64];
        std::snprintf(range, sizeof range, " (it takes a number from %d to %d).", option->i.min,
                      option->i.max);
        std::string shown = text;
        // Shortens what the player typed to 40 bytes so that the reason after it stays visible.
        if (shown.size() > 40)
            shown = shown.substr(0, 40) + "...";
        *refusal = "\"" + shown + "\" " + (is_number ? "is out of range" : "is not a number") + " for " +
                   option->name + range;
    }
    return false;
}

void getlin_option_callback(const char *text, void *arg) {
    auto *q = static_cast<option_query *>(arg);
    q->have_value = option_answer_value(q->option, text, q->text, &q->value, &q->refusal);
}

// Called from the menu for a chosen row. True means the menu should be built anew by
// display_options; false leaves it open, with its caption updated in place where needed.
dv_bool query_new_value(win_menu *mdat, int idx) {
    dv_menuitem *item = menu_item_of_row(mdat, idx);
    int listid, position;
    const std::string *name = name_of_menu_line(item->id);
    if (!name || !decode_option_menu_id(item->id, &listid, &position))
        return false;
    option_source source;
    source.open(listid);
    dv_option_desc *live = option_at(source.list, position, name->c_str());
    if (!live) {
        // the engine's list changed under the menu: show the one there is now
        curses_msgwin("That option is no longer available.", krc_notification);
        return true;
    }
    // the questions work on a copy: a fresh engine list may be released while they run
    dv_option_desc *copy = dvlib_clone_optlist(source.list);
    // The clone has the same order as its source, so the offset of the live option finds its copy.
    option_query q{&copy[live - source.list], {}, {}, false, {}};
    ask_new_value(q, live);
    bool changed = false;
    // These settings are noted before the new value is applied; read later, they would already
    // hold the new state and no difference would show.
    int old_style = settings.optstyle;
    dv_menupaging old_paging = settings.menupaging;
    bool old_frames_off = frames_off();
    if (q.have_value) {
        if (!curses_set_option(q.option->name, q.value)) {
            char msg[OPTION_LINE_MAX + 1];
            std::snprintf(msg, sizeof msg, "new value for %.200s rejected", q.option->name);
            curses_msgwin(msg, krc_notification);
        } else {
            // During a game a changed engine option asks for a full rebuild. Otherwise updating
            // this one line is enough, unless a display setting changed.
            changed = listid != UI_OPTS && game_is_running;
            option_source again;
            // The list is opened a second time because source still holds the values from before
            // the change.
            again.open(listid);
            if (dv_option_desc *now = option_at(again.list, position, name->c_str())) {
                print_option_string(now, item->caption);
                relayout_menu_of(mdat);
            }
        }
    }
    // Freed last, since q.option, whose name is used above, points into this copy.
    dvlib_free_optlist(copy);
    // These three interface settings affect how the menu itself is laid out or drawn, so changing
    // one rebuilds it even though the option is the client's own.
    return changed || settings.optstyle != old_style || settings.menupaging != old_paging ||
           frames_off() != old_frames_off;
}

// With change_birth_opt, birth and creation options can be edited; without it, birth options are
// listed read-only and creation options are left out.
void display_options(dv_bool change_birth_opt) {
    for (;;) {
        dv_menulist ml;
        init_menulist(&ml);
        // Must come before the lines are added: ids repeat from round to round, and
        // name_of_menu_line returns the first match, which would be a stale one.
        menu_lines.clear();
        dv_option_desc *engine = curses_get_dv_opts();
        if (change_birth_opt) {
            add_menu_txt(&ml, "Birth options:", MI_HEADING);
            menu_add_options(&ml, BIRTH_OPTS, engine, dv_birth_lasting, false);
            add_menu_txt(&ml, "Game creation options:", MI_HEADING);
            menu_add_options(&ml, CREATION_OPTS, engine, dv_birth_creation, false);
            add_menu_txt(&ml, "Game options:", MI_HEADING);
            menu_add_options(&ml, GAME_OPTS, engine, dv_birth_ingame, false);
        } else {
            add_menu_txt(&ml, "Game options:", MI_HEADING);
            menu_add_options(&ml, GAME_OPTS, engine, dv_birth_ingame, false);
            add_menu_txt(&ml, "Birth options for this game:", MI_HEADING);
            menu_add_options(&ml, BIRTH_OPTS, engine, dv_birth_lasting, true);
        }
        add_menu_txt(&ml, "Interface options:", MI_HEADING);
        menu_add_options(&ml, UI_OPTS, curses_options, dv_birth_ingame, false);

        // Preset to cancelled, so that a menu closed without an answer ends the loop.
        int result[1] = {CURSES_MENU_CANCELLED};
        curses_display_menu_core(&ml, "Set what options?", PICK_ONE, result, curses_menu_callback, 0, 0, -1,
                                 -1, false, query_new_value, true);
        // Released after the menu has closed and on every round, including the last, because the
        // next round fetches a new list.
        curses_free_dv_opts(engine);
        if (result[0] == CURSES_MENU_CANCELLED)
            break;
    }
    menu_lines.clear();
    write_ui_config();
    // The interface settings are written in either case; the engine's configuration is written
    // only when no game is running.
    if (!game_is_running)
        write_dv_config();
}

void print_options() {
    dv_menulist ml;
    init_menulist(&ml);
    dv_option_desc *engine = curses_get_dv_opts();
    add_listing_section(&ml, "Birth options:", engine, dv_birth_lasting);
    add_listing_section(&ml, "Game creation options:", engine, dv_birth_creation);
    add_listing_section(&ml, "Game options:", engine, dv_birth_ingame);
    curses_free_dv_opts(engine);
    // The interface list is shown whole, without regard to birth values, hence -1.
    add_listing_section(&ml, "Interface options:", curses_options, -1);
    show_readonly(&ml, "Available options:", PLHINT_ANYWHERE);
}

// ---- autopickup rules ----

const char *autopickup_buc_name(int buc) {
    // The check precedes the index, because the value may come from a server and bucnames has no
    // entry for others.
    return buc >= B_UNKNOWN && buc <= B_DONT_CARE ? bucnames[buc] : "(invalid)";
}

// Rule 2 with pattern "*corpse*", class food, any beatitude and LEAVE reads: 2. IF name matches
// "*corpse*" AND type is "food": LEAVE >, with tabs between the three columns.
std::string autopickup_rule_text(const dv_autopickup_rule &rule, int position,
                                 const dv_autopick_option &classes) {
    char buf[OPTION_LINE_MAX + 1];
    std::vector<std::string> conditions;
    std::string pattern = pattern_of(rule);
    if (!pattern.empty())
        conditions.push_back("name matches \"" + pattern + "\"");
    if (rule.oclass != ANY_CLASS)
        conditions.push_back("type is \"" + class_caption(classes, rule.oclass) + "\"");
    if (rule.buc != B_DONT_CARE)
        conditions.push_back(std::string("beatitude is ") + autopickup_buc_name(rule.buc));
    // Both formats take exactly one number, so the same argument fits whichever is chosen.
    std::snprintf(buf, sizeof buf, conditions.empty() ? "%2d.\teverything" : "%2d.\tIF ", position);
    std::string line = buf;
    for (size_t i = 0; i < conditions.size(); i++)
        line += (i ? " AND " : "") + conditions[i];
    switch (rule.action) {
    case AP_GRAB:
        line += ":\t< GRAB";
        break;
    case AP_LEAVE:
        line += ":\t  LEAVE >";
        break;
    default:
        line += ":\t(invalid)";
        break;
    }
    return cut_line(line);
}

// Appends a rule that matches everything and grabs. At the end of the list it applies to items no
// earlier rule has matched. Returns false, changing nothing, when the limit is reached.
bool add_autopickup_rule(std::vector<dv_autopickup_rule> &rules) {
    if (rules.size() >= static_cast<size_t>(DVLIB_MAX_AUTOPICKUP_RULES))
        return false;
    dv_autopickup_rule rule{};
    rule.oclass = ANY_CLASS;
    rule.buc = B_DONT_CARE;
    rule.action = AP_GRAB;
    rules.push_back(rule);
    return true;
}

// The target counts in the list as it stands after the removal: moving index 0 to 2 in A B C D
// first gives B C D, then B C A D.
bool move_autopickup_rule(std::vector<dv_autopickup_rule> &rules, int from, int to) {
    int n = static_cast<int>(rules.size());
    if (from < 0 || from >= n || to < 0 || to >= n)
        return false;
    // Copied out before the erase, which overwrites or destroys the element in the vector.
    dv_autopickup_rule moved = rules[static_cast<size_t>(from)];
    rules.erase(rules.begin() + from);
    rules.insert(rules.begin() + to, moved);
    return true;
}

void rule_position_callback(const char *text, void *pos) {
    auto *answer = static_cast<rule_position_answer *>(pos);
    // Set first, so that the early return below already reports a cancelled question. Empty text
    // counts as cancelling here, unlike in rule_pattern_callback.
    answer->cancelled = true;
    if (!text || !*text || ((text[0] == '\033' || text[0] == SERVERCANCEL_CHAR) && text[1] == '\0'))
        return;
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    answer->cancelled = false;
    // not a number at all is an invalid position, like a number out of range
    answer->value = end == text || errno == ERANGE ? 0 : value;
}

void rule_pattern_callback(const char *text, void *pattern) {
    auto *answer = static_cast<rule_pattern_answer *>(pattern);
    // Empty text is a real answer here: it clears the pattern so that the rule matches any name.
    answer->cancelled = !text || ((text[0] == '\033' || text[0] == SERVERCANCEL_CHAR) && text[1] == '\0');
    answer->text = answer->cancelled ? "" : text;
}

void autopickup_rules_help() {
    dv_menulist ml;
    init_menulist(&ml);
    for (const char *line : autopickup_help_lines)
        add_menu_txt(&ml, line, MI_TEXT);
    show_readonly(&ml, "Autopickup rules help:", PLHINT_LEFT);
}

// Null or empty input gives an empty vector, and a longer list is cut to
// DVLIB_MAX_AUTOPICKUP_RULES. The editor changes this copy and leaves the option's own rules
// alone.
std::vector<dv_autopickup_rule> autopickup_working_copy(const dv_autopickup_rules *rules) {
    std::vector<dv_autopickup_rule> copy;
    if (!rules || !rules->rules || rules->num_rules <= 0)
        return copy;
    int n = std::min(rules->num_rules, DVLIB_MAX_AUTOPICKUP_RULES);
    copy.assign(rules->rules, rules->rules + n);
    for (dv_autopickup_rule &r : copy)
        r.pattern[sizeof r.pattern - 1] = '\0';
    return copy;
}

void show_autopickup_menu(dv_option_desc *option) {
    if (!option || option->type != OPTTYPE_AUTOPICKUP_RULES)
        return;
    std::vector<dv_autopickup_rule> rules = autopickup_working_copy(option->value.ar);
    // the class list belongs to a list that may be released; keep what the editor shows
    std::vector<dv_listitem> class_items;
    std::vector<std::string> class_names;
    int nclasses = option->a.classes ? std::max(option->a.numclasses, 0) : 0;
    class_names.reserve(static_cast<size_t>(nclasses));
    for (int i = 0; i < nclasses; i++)
        class_names.push_back(text_or_empty(option->a.classes[i].caption));
    // A second loop on purpose: the pointers are taken once all names are stored, since a growing
    // vector would move the strings and leave them dangling.
    for (int i = 0; i < nclasses; i++)
        class_items.push_back({option->a.classes[i].id, class_names[static_cast<size_t>(i)].c_str()});
    dv_autopick_option classes{class_items.data(), nclasses};
    std::string name = text_or_empty(option->name);
    // store_rules needs just the name, so this small description replaces the live option, which
    // may be gone when the editor closes.
    dv_option_desc target{};
    target.name = name.c_str();

    for (;;) {
        dv_menulist ml;
        init_menulist(&ml);
        add_menu_txt(&ml, "Pos\tRule\tAction", MI_HEADING);
        for (size_t i = 0; i < rules.size(); i++)
            add_menu_item(&ml, static_cast<int>(i) + 1,
                          autopickup_rule_text(rules[i], static_cast<int>(i) + 1, classes).c_str(), 0, false);
        add_menu_txt(&ml, "", MI_TEXT);
        add_menu_item(&ml, -1, "add a new rule", '!', false);
        add_menu_item(&ml, -2, "help", '?', false);
        int choice = pick_one(&ml, "Autopickup rules:", PLHINT_RIGHT);
        if (choice == CURSES_MENU_CANCELLED)
            break;
        if (choice == -2) {
            autopickup_rules_help();
        } else if (choice == -1) {
            if (!add_autopickup_rule(rules)) {
                char msg[OPTION_LINE_MAX + 1];
                std::snprintf(msg, sizeof msg, "There can be no more than %d autopickup rules.",
                              DVLIB_MAX_AUTOPICKUP_RULES);
                curses_msgwin(msg, krc_notification);
                continue;
            }
            // The new rule is already in the list when its editor opens, so going back without a
            // change keeps it as a rule that matches everything.
            edit_rule(rules, static_cast<int>(rules.size()) - 1, classes);
        } else if (choice >= 1 && choice <= static_cast<int>(rules.size())) {
            edit_rule(rules, choice - 1, classes);
        }
    }
    // Reached when the list is closed. The edits are sent to the engine together here, so until
    // then none of them is in force.
    store_rules(&target, rules);
}
