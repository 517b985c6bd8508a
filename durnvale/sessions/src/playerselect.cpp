// Character selection before a new game: presets from the command line and the options are
// repaired when they cannot go together, single answers are filled in, and the rest is picked at
// random or asked for with one menu per choice. Only combinations the engine allows come out.
#include "dvcurses/playerselect.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "durnvale_client.h"
#include "dvcurses/dialog.h"
#include "dvcurses/menu.h"
#include "menulist.h"

namespace {

// Engine and server texts are read only up to here, terminated or not.
constexpr std::size_t MAX_NAME = 255;
// A count beyond this is no roles table the client can use.
constexpr int MAX_CHOICES = 1024;

enum kind : int { K_ROLE = 0, K_RACE = 1, K_GEND = 2, K_ALIGN = 3 };

std::size_t bounded_length(const char *s) {
    return s ? strnlen(s, MAX_NAME) : 0;
}

bool allowed(const dv_roles_info *ri, int role, int race, int gend, int align) {
    std::size_t index =
        ((static_cast<std::size_t>(role) * ri->num_races + race) * ri->num_genders + gend) * ri->num_aligns +
        align;
    return ri->matrix[index] != 0;
}

// The counts of the four kinds, in kind order.
void limits_of(const dv_roles_info *ri, int limits[4]) {
    limits[K_ROLE] = ri->num_roles;
    limits[K_RACE] = ri->num_races;
    limits[K_GEND] = ri->num_genders;
    limits[K_ALIGN] = ri->num_aligns;
}

bool valid(const dv_roles_info *ri, const int v[4]) {
    return is_valid_character(ri, v[K_ROLE], v[K_RACE], v[K_GEND], v[K_ALIGN]);
}

void set_caption(plselect_listitem &item, const char *text) {
    std::snprintf(item.caption, sizeof item.caption, "%.*s", static_cast<int>(MAX_NAME), text ? text : "");
}

// The values of one kind that fit the other three.
int valid_of_kind(const dv_roles_info *ri, int which, const int v[4], plselect_listitem *list, int listlen) {
    int limits[4];
    limits_of(ri, limits);
    int count = 0;
    for (int i = 0; i < limits[which]; i++) {
        int trial[4] = {v[0], v[1], v[2], v[3]};
        trial[which] = i;
        if (!valid(ri, trial))
            continue;
        if (count < listlen) {
            plselect_listitem &item = list[count];
            item.id = i;
            const char *female = which == K_ROLE && ri->rolenames_f ? ri->rolenames_f[i] : nullptr;
            if (which == K_ROLE && female && v[K_GEND] == 1)
                set_caption(item, female);
            else if (which == K_ROLE && female && v[K_GEND] < 0)
                std::snprintf(item.caption, sizeof item.caption, "%.*s/%.*s", 127, ri->rolenames_m[i], 127,
                              female);
            else if (which == K_ROLE)
                set_caption(item, ri->rolenames_m[i]);
            else if (which == K_RACE)
                set_caption(item, ri->racenames[i]);
            else if (which == K_GEND)
                set_caption(item, ri->gendnames[i]);
            else
                set_caption(item, ri->alignnames[i]);
        }
        count++;
    }
    return count;
}

// An impossible preset loses the choice that blocks it, most specific first. A role that no
// combination allows at all is given up too, so that the lists below are never empty.
bool repair_presets(const plselect_source &src, const dv_roles_info *ri, int v[4]) {
    if (valid(ri, v))
        return true;
    static const struct {
        int which;
        const char *message;
    } attempts[] = {{K_ALIGN, "Incompatible alignment!"},
                    {K_GEND, "Incompatible gender!"},
                    {K_RACE, "Incompatible race!"}};
    for (const auto &attempt : attempts) {
        int trial[4] = {v[0], v[1], v[2], v[3]};
        trial[attempt.which] = -1;
        if (valid(ri, trial)) {
            src.notice(attempt.message);
            v[attempt.which] = -1;
            return true;
        }
    }
    src.notice("Incompatible character presets!");
    v[K_RACE] = v[K_GEND] = v[K_ALIGN] = -1;
    if (!valid(ri, v))
        v[K_ROLE] = -1;
    return valid(ri, v);
}

void fill_single_answers(const dv_roles_info *ri, int v[4]) {
    for (int which = K_ROLE; which <= K_ALIGN; which++) {
        if (v[which] != -1 && v[which] != -2)
            continue;
        plselect_listitem only;
        if (valid_of_kind(ri, which, v, &only, 1) == 1)
            v[which] = only.id;
    }
}

void describe_so_far(const plselect_source &src, char *buf, int size, const int v[4]) {
    src.root_prompt(buf, size - 1, v[K_ROLE], v[K_RACE], v[K_GEND], v[K_ALIGN]);
    buf[size - 1] = '\0';
}

const char *const menu_titles[4] = {"Pick a role for your %s", "Pick the race of your %s",
                                    "Pick the gender of your %s", "Pick the alignment of your %s"};

// One menu of the listed values, "Random" and "Quit"; the chosen value, or -1 to stop.
int menu_choice(int which, const plselect_listitem *list, int listed, const char *description) {
    std::vector<std::string> names;
    for (int i = 0; i < listed; i++)
        names.emplace_back(list[i].caption);
    std::vector<char> accels = selection_accelerators(names, which == K_ROLE);
    dv_menulist menu;
    init_menulist(&menu);
    for (int i = 0; i < listed; i++)
        add_menu_item(&menu, list[i].id + 1, list[i].caption, accels[i], false);
    add_menu_item(&menu, list[std::rand() % listed].id + 1, "Random", '*', false);
    add_menu_item(&menu, -1, "Quit", 'q', false);
    char title[128];
    std::snprintf(title, sizeof title, menu_titles[which], description);
    int result = CURSES_MENU_CANCELLED;
    curses_display_menu(&menu, title, PICK_ONE, PLHINT_ANYWHERE, &result, curses_menu_callback);
    if (result == CURSES_MENU_CANCELLED || result <= 0)
        return -1;
    return result - 1;
}

void notice_box(const char *text) {
    curses_msgwin(text, krc_notification);
}

char ask_question(const char *prompt) {
    return curses_yn_function_internal(prompt, "ynq", 'y');
}

} // namespace

char *fill_strcpy(char *dest, std::size_t *offset, const char *src) {
    if (!src)
        return nullptr;
    std::size_t length = bounded_length(src);
    char *copy = dest + *offset;
    std::memcpy(copy, src, length);
    copy[length] = '\0';
    *offset += length + 1;
    return copy;
}

bool copy_roles_info(const dv_roles_info *from, roles_copy &to) {
    if (!from || !from->rolenames_m || !from->racenames || !from->gendnames || !from->alignnames ||
        !from->matrix)
        return false;
    int limits[4];
    limits_of(from, limits);
    for (int limit : limits)
        if (limit <= 0 || limit > MAX_CHOICES)
            return false;
    const char *const *arrays[5] = {from->rolenames_m, from->rolenames_f, from->racenames, from->gendnames,
                                    from->alignnames};
    const int sizes[5] = {from->num_roles, from->num_roles, from->num_races, from->num_genders,
                          from->num_aligns};
    std::size_t total = 0, textlen = 0;
    for (int a = 0; a < 5; a++)
        for (int i = 0; arrays[a] && i < sizes[a]; i++) {
            total += bounded_length(arrays[a][i]) + 1;
            textlen += bounded_length(arrays[a][i]);
        }
    if (textlen == 0)
        return false;
    to.names.assign(total, '\0');
    to.pointers.assign(static_cast<std::size_t>(2 * from->num_roles + from->num_races + from->num_genders +
                                                from->num_aligns),
                       nullptr);
    std::size_t offset = 0, slot = 0;
    const char **starts[5];
    for (int a = 0; a < 5; a++) {
        starts[a] = to.pointers.data() + slot;
        for (int i = 0; i < sizes[a]; i++, slot++) {
            const char *name = arrays[a] ? arrays[a][i] : nullptr;
            // "no female name" is kept as null; every other missing name reads as empty
            if (!name && a != 1)
                name = "";
            to.pointers[slot] = fill_strcpy(to.names.data(), &offset, name);
        }
    }
    std::size_t cells =
        static_cast<std::size_t>(from->num_roles) * from->num_races * from->num_genders * from->num_aligns;
    to.matrix.assign(from->matrix, from->matrix + cells);
    to.ri = *from;
    to.ri.rolenames_m = starts[0];
    to.ri.rolenames_f = starts[1];
    to.ri.racenames = starts[2];
    to.ri.gendnames = starts[3];
    to.ri.alignnames = starts[4];
    to.ri.matrix = to.matrix.data();
    return true;
}

dv_bool is_valid_character(const dv_roles_info *ri, int role, int race, int gend, int align) {
    int want[4] = {role, race, gend, align};
    int limits[4];
    limits_of(ri, limits);
    for (int i = 0; i < 4; i++)
        if (want[i] >= limits[i])
            return false;
    for (int r = 0; r < limits[K_ROLE]; r++) {
        if (role >= 0 && r != role)
            continue;
        for (int ra = 0; ra < limits[K_RACE]; ra++) {
            if (race >= 0 && ra != race)
                continue;
            for (int g = 0; g < limits[K_GEND]; g++) {
                if (gend >= 0 && g != gend)
                    continue;
                for (int a = 0; a < limits[K_ALIGN]; a++)
                    if ((align < 0 || a == align) && allowed(ri, r, ra, g, a))
                        return true;
            }
        }
    }
    return false;
}

int get_valid_roles(const dv_roles_info *ri, int race, int gend, int align, plselect_listitem *list,
                    int listlen) {
    const int v[4] = {-1, race, gend, align};
    return valid_of_kind(ri, K_ROLE, v, list, listlen);
}

int get_valid_races(const dv_roles_info *ri, int role, int gend, int align, plselect_listitem *list,
                    int listlen) {
    const int v[4] = {role, -1, gend, align};
    return valid_of_kind(ri, K_RACE, v, list, listlen);
}

int get_valid_genders(const dv_roles_info *ri, int role, int race, int align, plselect_listitem *list,
                      int listlen) {
    const int v[4] = {role, race, -1, align};
    return valid_of_kind(ri, K_GEND, v, list, listlen);
}

int get_valid_aligns(const dv_roles_info *ri, int role, int race, int gend, plselect_listitem *list,
                     int listlen) {
    const int v[4] = {role, race, gend, -1};
    return valid_of_kind(ri, K_ALIGN, v, list, listlen);
}

std::vector<char> selection_accelerators(const std::vector<std::string> &names, bool lower_first) {
    std::vector<char> out;
    bool taken[256] = {};
    taken[static_cast<unsigned char>('q')] = taken[static_cast<unsigned char>('*')] = true;
    auto free_letter = [&](int c) { return c > 0 && c < 128 && std::isalpha(c) && !taken[c]; };
    for (const std::string &name : names) {
        int first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
        if (lower_first && first < 128)
            first = std::tolower(first);
        int other = first < 128 ? (std::islower(first) ? std::toupper(first) : std::tolower(first)) : 0;
        int chosen = 0;
        if (free_letter(first))
            chosen = first;
        else if (free_letter(other))
            chosen = other;
        for (int c = 'a'; !chosen && c <= 'z'; c++)
            if (free_letter(c))
                chosen = c;
        for (int c = 'A'; !chosen && c <= 'Z'; c++)
            if (free_letter(c))
                chosen = c;
        taken[chosen] = chosen != 0;
        out.push_back(static_cast<char>(chosen));
    }
    return out;
}

dv_bool player_selection(int *out_role, int *out_race, int *out_gend, int *out_align, dv_bool randomall) {
    const plselect_source engine = {dvnet_get_roles(),
                                    dvnet_build_plselection_prompt,
                                    dvnet_root_plselection_prompt,
                                    notice_box,
                                    ask_question,
                                    menu_choice};
    return player_selection_from(engine, out_role, out_race, out_gend, out_align, randomall);
}

dv_bool player_selection_from(const plselect_source &src, int *out_role, int *out_race, int *out_gend,
                              int *out_align, dv_bool randomall) {
    roles_copy copy;
    if (!copy_roles_info(src.roles, copy))
        return false;
    const dv_roles_info *ri = &copy.ri;
    int v[4] = {*out_role, *out_race, *out_gend, *out_align};
    int limits[4];
    limits_of(ri, limits);
    for (int i = 0; i < 4; i++)
        if (v[i] < -2 || v[i] >= limits[i])
            v[i] = -1;
    if (!repair_presets(src, ri, v))
        return false;
    fill_single_answers(ri, v);

    char answer = 'n';
    if (!randomall && std::find(v, v + 4, -1) != v + 4) {
        char prompt[128];
        src.build_prompt(prompt, sizeof prompt - 1, v[K_ROLE], v[K_RACE], v[K_GEND], v[K_ALIGN]);
        prompt[sizeof prompt - 1] = '\0';
        answer = src.ask(prompt);
        if (answer != 'y' && answer != 'n')
            return false;
    }
    char description[128];
    describe_so_far(src, description, sizeof description, v);
    for (int which = K_ROLE; which <= K_ALIGN; which++) {
        if (v[which] >= 0)
            continue;
        plselect_listitem list[PLSELECT_MAX_ENTRIES];
        int listed = std::min(valid_of_kind(ri, which, v, list, PLSELECT_MAX_ENTRIES), PLSELECT_MAX_ENTRIES);
        if (listed == 0) {
            src.notice("Incompatible character presets!");
            return false;
        }
        if (answer == 'y' || v[which] == -2 || randomall)
            v[which] = list[std::rand() % listed].id;
        else if (which != K_ROLE && listed == 1)
            v[which] = list[0].id;
        else if ((v[which] = src.choose(which, list, listed, description)) < 0)
            return false;
        if (which != K_ALIGN)
            describe_so_far(src, description, sizeof description, v);
    }
    *out_role = v[K_ROLE];
    *out_race = v[K_RACE];
    *out_gend = v[K_GEND];
    *out_align = v[K_ALIGN];
    return true;
}
