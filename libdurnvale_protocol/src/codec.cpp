#include "codec.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "common_options.h"
#include "fields.h"
#include "menulist.h"

namespace dvproto {

namespace {

constexpr std::int64_t INT_MIN_ = std::numeric_limits<int>::min();
constexpr std::int64_t INT_MAX_ = std::numeric_limits<int>::max();
constexpr std::int64_t SHORT_MIN_ = std::numeric_limits<short>::min();
constexpr std::int64_t SHORT_MAX_ = std::numeric_limits<short>::max();
constexpr std::size_t MAX_LIST = 10000; // entries of a menu, object list, game or score list
constexpr std::size_t MAX_OPTIONS = 1024;
constexpr std::size_t MAX_NAMES = 256; // names of roles, races, choices, ...

// ---- writing ----

std::string text_of(const char *buf, std::size_t capacity) {
    return std::string(buf, strnlen(buf, capacity));
}

int byte_of(char c) {
    return static_cast<unsigned char>(c);
}

// ---- reading list elements: the same checks as fields.h, for positions in a tuple ----

const json &tuple(const json &value, std::size_t size, const char *what) {
    if (!value.is_array() || value.size() != size)
        throw BadMessage(std::string("a malformed ") + what);
    return value;
}

const json &list(const json &value, std::size_t max_size, const char *what) {
    if (!value.is_array())
        throw BadMessage(std::string(what) + " is not a list");
    if (value.size() > max_size)
        throw BadMessage(std::string(what) + " has too many entries");
    return value;
}

std::int64_t int_at(const json &t, std::size_t i, std::int64_t min, std::int64_t max) {
    const json wrapped = {{"v", t.at(i)}};
    return get_int(wrapped, "v", min, max);
}

std::string text_at(const json &t, std::size_t i, std::size_t max_bytes) {
    const json &v = t.at(i);
    if (!v.is_string())
        throw BadMessage("a text is not a text");
    const auto &s = v.get_ref<const std::string &>();
    if (s.size() > max_bytes || s.find('\0') != std::string::npos)
        throw BadMessage("a text too long or holding a zero byte");
    return s;
}

void text_into(const std::string &text, char *dest, std::size_t capacity) {
    if (text.size() >= capacity)
        throw BadMessage("a text too long for its field");
    std::memcpy(dest, text.c_str(), text.size() + 1);
}

bool bool_at(const json &t, std::size_t i) {
    if (!t.at(i).is_boolean())
        throw BadMessage("a flag is not true or false");
    return t.at(i).get<bool>();
}

char char_at(const json &t, std::size_t i) {
    return static_cast<char>(static_cast<unsigned char>(int_at(t, i, 0, 255)));
}

int int32(const json &o, const char *key) {
    return get_int32(o, key);
}

// Names a decoded option list points to outlive the list (dvlib_free_optlist frees only values),
// so they are kept once for the life of the process. A bound keeps a hostile peer from growing
// the pool without end.
class NamePool {
  public:
    const char *intern(const std::string &text) {
        std::lock_guard lock(mutex_);
        auto it = texts_.find(text);
        if (it == texts_.end()) {
            grow(text.size());
            it = texts_.insert(text).first;
        }
        return it->c_str();
    }
    dv_listitem *intern_items(const std::vector<std::pair<int, std::string>> &items) {
        std::string key;
        for (const auto &[id, caption] : items)
            key += std::to_string(id) + '\n' + caption + '\n';
        std::lock_guard lock(mutex_);
        auto it = lists_.find(key);
        if (it == lists_.end()) {
            grow(key.size() + items.size() * sizeof(dv_listitem));
            std::vector<dv_listitem> stored;
            for (const auto &[id, caption] : items)
                stored.push_back({id, texts_.insert(caption).first->c_str()});
            it = lists_.emplace(key, std::move(stored)).first;
        }
        return it->second.data();
    }

  private:
    static constexpr std::size_t LIMIT = 8 << 20;
    void grow(std::size_t bytes) {
        if (used_ + bytes > LIMIT)
            throw BadMessage("too many distinct option names");
        used_ += bytes;
    }
    std::mutex mutex_;
    std::set<std::string> texts_;
    std::map<std::string, std::vector<dv_listitem>> lists_;
    std::size_t used_ = 0;
};

NamePool &name_pool() {
    static NamePool pool;
    return pool;
}

} // namespace

// ---- status ----

json encode_player_info(const dv_player_info &p) {
    json items = json::array();
    const int n = p.nr_items < 0 ? 0 : p.nr_items > 24 ? 24 : p.nr_items;
    for (int i = 0; i < n; i++)
        items.push_back(text_of(p.statusitems[i], sizeof p.statusitems[i]));
    return {
        {"plname", text_of(p.plname, sizeof p.plname)},
        {"x", p.x},
        {"y", p.y},
        {"z", p.z},
        {"rank", text_of(p.rank, sizeof p.rank)},
        {"rolename", text_of(p.rolename, sizeof p.rolename)},
        {"gendername", text_of(p.gendername, sizeof p.gendername)},
        {"racename", text_of(p.racename, sizeof p.racename)},
        {"level_desc", text_of(p.level_desc, sizeof p.level_desc)},
        {"statusitems", items},
        {"score", p.score},
        {"xp", p.xp},
        {"gold", p.gold},
        {"moves", p.moves},
        {"max_rank_sz", p.max_rank_sz},
        {"st", p.st},
        {"st_extra", p.st_extra},
        {"dx", p.dx},
        {"co", p.co},
        {"in", p.in},
        {"wi", p.wi},
        {"ch", p.ch},
        {"align", p.align},
        {"hp", p.hp},
        {"hpmax", p.hpmax},
        {"en", p.en},
        {"enmax", p.enmax},
        {"ac", p.ac},
        {"level", p.level},
        {"wt", p.wt},
        {"wtcap", p.wtcap},
        {"invslots", p.invslots},
        {"coinsym", byte_of(p.coinsym)},
        {"monnum", p.monnum},
        {"cur_monnum", p.cur_monnum},
        {"can_enhance", p.can_enhance != 0},
    };
}

dv_player_info decode_player_info(const json &v) {
    if (!v.is_object())
        throw BadMessage("a status that is not an object");
    dv_player_info p{};
    get_text_into(v, "plname", p.plname, sizeof p.plname);
    p.x = int32(v, "x");
    p.y = int32(v, "y");
    p.z = int32(v, "z");
    get_text_into(v, "rank", p.rank, sizeof p.rank);
    get_text_into(v, "rolename", p.rolename, sizeof p.rolename);
    get_text_into(v, "gendername", p.gendername, sizeof p.gendername);
    get_text_into(v, "racename", p.racename, sizeof p.racename);
    get_text_into(v, "level_desc", p.level_desc, sizeof p.level_desc);
    const json &items = get_array(v, "statusitems", 24);
    for (std::size_t i = 0; i < items.size(); i++)
        text_into(text_at(items, i, sizeof p.statusitems[i] - 1), p.statusitems[i], sizeof p.statusitems[i]);
    p.nr_items = static_cast<int>(items.size());
    int *ints[] = {&p.score,    &p.xp, &p.gold,  &p.moves,    &p.max_rank_sz, &p.st,
                   &p.st_extra, &p.dx, &p.co,    &p.in,       &p.wi,          &p.ch,
                   &p.align,    &p.hp, &p.hpmax, &p.en,       &p.enmax,       &p.ac,
                   &p.level,    &p.wt, &p.wtcap, &p.invslots, &p.monnum,      &p.cur_monnum};
    const char *names[] = {"score",    "xp", "gold",  "moves",    "max_rank_sz", "st",
                           "st_extra", "dx", "co",    "in",       "wi",          "ch",
                           "align",    "hp", "hpmax", "en",       "enmax",       "ac",
                           "level",    "wt", "wtcap", "invslots", "monnum",      "cur_monnum"};
    for (std::size_t i = 0; i < std::size(ints); i++)
        *ints[i] = int32(v, names[i]);
    p.coinsym = get_char(v, "coinsym");
    p.can_enhance = get_bool(v, "can_enhance");
    return p;
}

// ---- menus ----

json encode_menulist(const dv_menulist &menu) {
    json items = json::array();
    for (int i = 0; menu.items && i < menu.icount; i++) {
        const dv_menuitem &m = menu.items[i];
        items.push_back({m.id, static_cast<int>(m.role), m.level, text_of(m.caption, sizeof m.caption),
                         byte_of(m.accel), byte_of(m.group_accel), m.selected != 0});
    }
    return items;
}

dv_menulist decode_menulist(const json &value) {
    list(value, MAX_LIST, "a menu");
    std::vector<dv_menuitem> items(value.size());
    for (std::size_t i = 0; i < value.size(); i++) {
        const json &t = tuple(value[i], 7, "menu item");
        dv_menuitem &m = items[i];
        m.id = static_cast<int>(int_at(t, 0, INT_MIN_, INT_MAX_));
        m.role = static_cast<dv_menuitem_role>(int_at(t, 1, MI_TEXT, MI_HEADING));
        m.level = static_cast<unsigned>(int_at(t, 2, 0, std::numeric_limits<unsigned>::max()));
        text_into(text_at(t, 3, BUFSZ - 1), m.caption, sizeof m.caption);
        m.accel = char_at(t, 4);
        m.group_accel = char_at(t, 5);
        m.selected = bool_at(t, 6);
    }
    dv_menulist menu;
    init_menulist(&menu);
    for (const dv_menuitem &m : items) {
        add_menu_txt(&menu, "", MI_TEXT);
        menu.items[menu.icount - 1] = m;
    }
    return menu;
}

json encode_objlist(const dv_objlist &objects) {
    json items = json::array();
    for (int i = 0; objects.items && i < objects.icount; i++) {
        const dv_objitem &o = objects.items[i];
        items.push_back({text_of(o.caption, sizeof o.caption), o.id, static_cast<int>(o.role), o.count,
                         o.otype, o.oclass, o.weight, static_cast<int>(o.buc), byte_of(o.accel),
                         byte_of(o.group_accel), o.worn != 0});
    }
    return items;
}

dv_objlist decode_objlist(const json &value) {
    list(value, MAX_LIST, "an object list");
    std::vector<dv_objitem> items(value.size());
    for (std::size_t i = 0; i < value.size(); i++) {
        const json &t = tuple(value[i], 11, "object");
        dv_objitem &o = items[i];
        text_into(text_at(t, 0, BUFSZ - 1), o.caption, sizeof o.caption);
        o.id = static_cast<int>(int_at(t, 1, INT_MIN_, INT_MAX_));
        o.role = static_cast<dv_menuitem_role>(int_at(t, 2, MI_TEXT, MI_HEADING));
        o.count = static_cast<int>(int_at(t, 3, INT_MIN_, INT_MAX_));
        o.otype = static_cast<int>(int_at(t, 4, INT_MIN_, INT_MAX_));
        o.oclass = static_cast<int>(int_at(t, 5, INT_MIN_, INT_MAX_));
        o.weight = static_cast<int>(int_at(t, 6, INT_MIN_, INT_MAX_));
        o.buc = static_cast<dv_bucstatus>(int_at(t, 7, B_UNKNOWN, B_DONT_CARE));
        o.accel = char_at(t, 8);
        o.group_accel = char_at(t, 9);
        o.worn = bool_at(t, 10);
    }
    dv_objlist objects;
    init_objmenulist(&objects);
    for (const dv_objitem &o : items)
        *add_objitem(&objects) = o;
    return objects;
}

// ---- the map ----

json encode_screen(const dv_dbuf_entry (&dbuf)[ROWNO][COLNO]) {
    static const dv_dbuf_entry blank{};
    json cells = json::array();
    for (int y = 0; y < ROWNO; y++)
        for (int x = 0; x < COLNO; x++) {
            const dv_dbuf_entry &c = dbuf[y][x];
            if (std::memcmp(&c, &blank, sizeof c) == 0)
                continue;
            cells.push_back({x, y, c.effect, c.bg, c.trap, c.obj, c.obj_mn, c.mon, c.monflags, c.branding,
                             c.invis != 0, c.visible != 0});
        }
    return cells;
}

void decode_screen(const json &value, dv_dbuf_entry (&dbuf)[ROWNO][COLNO]) {
    list(value, std::size_t(ROWNO) * COLNO, "the map");
    std::memset(dbuf, 0, sizeof dbuf);
    for (const json &cell : value) {
        const json &t = tuple(cell, 12, "map square");
        const auto x = int_at(t, 0, 0, COLNO - 1);
        const auto y = int_at(t, 1, 0, ROWNO - 1);
        dv_dbuf_entry &c = dbuf[y][x];
        c.effect = static_cast<int>(int_at(t, 2, INT_MIN_, INT_MAX_));
        short *shorts[] = {&c.bg, &c.trap, &c.obj, &c.obj_mn, &c.mon, &c.monflags, &c.branding};
        for (std::size_t i = 0; i < std::size(shorts); i++)
            *shorts[i] = static_cast<short>(int_at(t, 3 + i, SHORT_MIN_, SHORT_MAX_));
        c.invis = bool_at(t, 10);
        c.visible = bool_at(t, 11);
    }
}

// ---- commands ----

dv_cmd_and_arg Command::view() const {
    dv_cmd_and_arg out{cmd.c_str(), arg};
    out.arg.str = (arg.argtype & ARG_STR) ? str.c_str() : nullptr;
    return out;
}

json encode_command(const dv_cmd_and_arg &c) {
    const dv_cmd_arg &a = c.arg;
    return {
        {"cmd", c.cmd ? c.cmd : ""},
        {"argtype", a.argtype},
        {"dir", static_cast<int>(a.dir)},
        {"x", a.pos.x},
        {"y", a.pos.y},
        {"invlet", byte_of(a.invlet)},
        {"str", (a.argtype & ARG_STR) && a.str ? json(a.str) : json(nullptr)},
        {"spelllet", byte_of(a.spelllet)},
        {"limit", a.limit},
        {"key", a.key},
    };
}

Command decode_command(const json &v) {
    if (!v.is_object())
        throw BadMessage("a command that is not an object");
    Command c;
    c.cmd = get_text(v, "cmd", BUFSZ - 1);
    dv_cmd_arg &a = c.arg;
    a.argtype = static_cast<unsigned>(get_int(v, "argtype", 0, std::numeric_limits<unsigned>::max()));
    a.dir = static_cast<dv_direction>(get_int(v, "dir", DIR_SERVERCANCEL, DIR_SELF));
    a.pos.x = static_cast<short>(get_int(v, "x", SHORT_MIN_, SHORT_MAX_));
    a.pos.y = static_cast<short>(get_int(v, "y", SHORT_MIN_, SHORT_MAX_));
    a.invlet = get_char(v, "invlet");
    if (has_field(v, "str"))
        c.str = get_text(v, "str", BUFSZ - 1);
    else
        a.argtype &= ~ARG_STR;
    a.spelllet = get_char(v, "spelllet");
    a.limit = int32(v, "limit");
    a.key = int32(v, "key");
    return c;
}

// ---- character creation ----

json encode_roles(const dv_roles_info &r) {
    // a role without a female name is null, as the engine has it: an empty name would print
    auto names = [](const char *const *table, int count) {
        json out = json::array();
        for (int i = 0; table && i < count; i++)
            out.push_back(table[i] ? json(table[i]) : json(nullptr));
        return out;
    };
    json matrix = json::array();
    const long long cells = 1LL * r.num_roles * r.num_races * r.num_genders * r.num_aligns;
    for (long long i = 0; r.matrix && i < cells; i++)
        matrix.push_back(r.matrix[i] ? 1 : 0);
    return {
        {"rolenames_m", names(r.rolenames_m, r.num_roles)},
        {"rolenames_f", names(r.rolenames_f, r.num_roles)},
        {"racenames", names(r.racenames, r.num_races)},
        {"gendnames", names(r.gendnames, r.num_genders)},
        {"alignnames", names(r.alignnames, r.num_aligns)},
        {"matrix", matrix},
    };
}

std::unique_ptr<Roles> decode_roles(const json &v) {
    if (!v.is_object())
        throw BadMessage("roles that are not an object");
    auto roles = std::make_unique<Roles>();
    const char *keys[] = {"rolenames_m", "rolenames_f", "racenames", "gendnames", "alignnames"};
    std::size_t counts[5];
    std::vector<bool> absent; // female role names the engine does not have
    for (std::size_t k = 0; k < 5; k++) {
        const json &names = get_array(v, keys[k], MAX_NAMES);
        counts[k] = names.size();
        for (std::size_t i = 0; i < names.size(); i++) {
            absent.push_back(k == 1 && names[i].is_null());
            roles->names_.push_back(absent.back() ? "" : text_at(names, i, BUFSZ - 1));
        }
    }
    if (counts[0] != counts[1])
        throw BadMessage("role names that do not pair");
    const std::size_t cells = counts[0] * counts[2] * counts[3] * counts[4];
    const json &matrix = get_array(v, "matrix", MAX_ARRAY);
    if (matrix.size() != cells)
        throw BadMessage("a role matrix of the wrong size");
    for (std::size_t i = 0; i < cells; i++)
        roles->matrix_.push_back(static_cast<dv_bool>(int_at(matrix, i, 0, 1)));
    for (std::size_t i = 0; i < roles->names_.size(); i++)
        roles->pointers_.push_back(absent[i] ? nullptr : roles->names_[i].c_str());
    const char **p = roles->pointers_.data();
    dv_roles_info &info = roles->info_;
    info.num_roles = static_cast<int>(counts[0]);
    info.num_races = static_cast<int>(counts[2]);
    info.num_genders = static_cast<int>(counts[3]);
    info.num_aligns = static_cast<int>(counts[4]);
    info.rolenames_m = p;
    info.rolenames_f = p + counts[0];
    info.racenames = p + 2 * counts[0];
    info.gendnames = info.racenames + counts[2];
    info.alignnames = info.gendnames + counts[3];
    info.matrix = roles->matrix_.data();
    return roles;
}

// ---- options ----

json encode_optvalue(dv_opttype type, dv_optvalue value) {
    switch (type) {
    case OPTTYPE_BOOL:
        return value.b != 0;
    case OPTTYPE_INT:
        return value.i;
    case OPTTYPE_ENUM:
        return value.e;
    case OPTTYPE_STRING:
        return value.s ? json(value.s) : json(nullptr);
    case OPTTYPE_AUTOPICKUP_RULES: {
        json rules = json::array();
        for (int i = 0; value.ar && i < value.ar->num_rules; i++) {
            const dv_autopickup_rule &r = value.ar->rules[i];
            rules.push_back({text_of(r.pattern, sizeof r.pattern), r.oclass, static_cast<int>(r.buc),
                             static_cast<int>(r.action)});
        }
        return rules;
    }
    }
    return nullptr;
}

dv_optvalue decode_optvalue(dv_opttype type, const json &v) {
    dv_optvalue out{};
    switch (type) {
    case OPTTYPE_BOOL:
        if (!v.is_boolean())
            throw BadMessage("a yes/no option value that is not true or false");
        out.b = v.get<bool>();
        return out;
    case OPTTYPE_INT:
    case OPTTYPE_ENUM:
        out.i = static_cast<int>(int_at(json::array({v}), 0, INT_MIN_, INT_MAX_));
        return out;
    case OPTTYPE_STRING: {
        if (v.is_null())
            return out;
        const std::string text = text_at(json::array({v}), 0, BUFSZ - 1);
        out.s = static_cast<char *>(std::malloc(text.size() + 1));
        if (!out.s)
            std::abort();
        std::memcpy(out.s, text.c_str(), text.size() + 1);
        return out;
    }
    case OPTTYPE_AUTOPICKUP_RULES: {
        if (v.is_null())
            return out;
        list(v, DVLIB_MAX_AUTOPICKUP_RULES, "a rule list");
        std::vector<dv_autopickup_rule> rules(v.size());
        for (std::size_t i = 0; i < v.size(); i++) {
            const json &t = tuple(v[i], 4, "pick-up rule");
            text_into(text_at(t, 0, sizeof rules[i].pattern - 1), rules[i].pattern, sizeof rules[i].pattern);
            rules[i].oclass = static_cast<int>(int_at(t, 1, INT_MIN_, INT_MAX_));
            rules[i].buc = static_cast<dv_bucstatus>(int_at(t, 2, B_UNKNOWN, B_DONT_CARE));
            rules[i].action = static_cast<autopickup_action>(int_at(t, 3, AP_GRAB, AP_LEAVE));
        }
        dv_autopickup_rules view{rules.data(), static_cast<int>(rules.size())};
        out.ar = dvlib_copy_autopickup_rules(&view);
        return out;
    }
    }
    throw BadMessage("an option of an unknown type");
}

void free_optvalue(dv_opttype type, dv_optvalue value) {
    if (type == OPTTYPE_STRING)
        std::free(value.s);
    else if (type == OPTTYPE_AUTOPICKUP_RULES)
        dvlib_free_autopickup_rules(value.ar);
}

namespace {

json encode_listitems(const dv_listitem *items, int count) {
    json out = json::array();
    for (int i = 0; items && i < count; i++)
        out.push_back({items[i].id, items[i].caption ? items[i].caption : ""});
    return out;
}

std::vector<std::pair<int, std::string>> decode_listitems(const json &v) {
    list(v, MAX_NAMES, "a choice list");
    std::vector<std::pair<int, std::string>> out;
    for (const json &item : v) {
        const json &t = tuple(item, 2, "choice");
        out.emplace_back(static_cast<int>(int_at(t, 0, INT_MIN_, INT_MAX_)), text_at(t, 1, BUFSZ - 1));
    }
    return out;
}

json encode_limits(const dv_option_desc &o) {
    switch (o.type) {
    case OPTTYPE_INT:
        return {{"min", o.i.min}, {"max", o.i.max}};
    case OPTTYPE_ENUM:
        return {{"choices", encode_listitems(o.e.choices, o.e.numchoices)}};
    case OPTTYPE_STRING:
        return {{"maxlen", o.s.maxlen}};
    case OPTTYPE_AUTOPICKUP_RULES:
        return {{"classes", encode_listitems(o.a.classes, o.a.numclasses)}};
    case OPTTYPE_BOOL:
        break;
    }
    return json::object();
}

void decode_limits(const json &limits, dv_option_desc &o) {
    switch (o.type) {
    case OPTTYPE_INT:
        o.i.min = int32(limits, "min");
        o.i.max = int32(limits, "max");
        if (o.i.min > o.i.max)
            throw BadMessage("an option whose least value is above its greatest");
        break;
    case OPTTYPE_ENUM: {
        const auto choices = decode_listitems(get_array(limits, "choices", MAX_NAMES));
        o.e.choices = name_pool().intern_items(choices);
        o.e.numchoices = static_cast<int>(choices.size());
        break;
    }
    case OPTTYPE_STRING:
        o.s.maxlen = static_cast<int>(get_int(limits, "maxlen", 0, BUFSZ - 1));
        break;
    case OPTTYPE_AUTOPICKUP_RULES: {
        const auto classes = decode_listitems(get_array(limits, "classes", MAX_NAMES));
        o.a.classes = name_pool().intern_items(classes);
        o.a.numclasses = static_cast<int>(classes.size());
        break;
    }
    case OPTTYPE_BOOL:
        break;
    }
}

} // namespace

json encode_options(const dv_option_desc *list) {
    if (!list)
        return nullptr;
    json out = json::array();
    for (const dv_option_desc *o = list; o->name; o++)
        out.push_back({
            {"name", o->name},
            {"group", o->group ? o->group : ""},
            {"helptxt", o->helptxt ? o->helptxt : ""},
            {"birth", static_cast<int>(o->birth_option)},
            {"type", static_cast<int>(o->type)},
            {"value", encode_optvalue(o->type, o->value)},
            {"limits", encode_limits(*o)},
        });
    return out;
}

dv_option_desc *decode_options(const json &value) {
    if (value.is_null())
        return nullptr;
    list(value, MAX_OPTIONS, "an option list");
    auto *out = static_cast<dv_option_desc *>(std::calloc(value.size() + 1, sizeof(dv_option_desc)));
    if (!out)
        std::abort();
    std::size_t i = 0;
    try {
        for (; i < value.size(); i++) {
            const json &v = value[i];
            if (!v.is_object())
                throw BadMessage("an option that is not an object");
            dv_option_desc &o = out[i];
            o.type = static_cast<dv_opttype>(get_int(v, "type", OPTTYPE_BOOL, OPTTYPE_AUTOPICKUP_RULES));
            o.birth_option =
                static_cast<dv_optbirth>(get_int(v, "birth", dv_birth_ingame, dv_birth_creation));
            decode_limits(get_object(v, "limits"), o);
            const std::string name = get_text(v, "name", BUFSZ - 1);
            if (name.empty())
                throw BadMessage("an option without a name");
            const std::string group = get_text(v, "group", BUFSZ - 1);
            const std::string help = get_text(v, "helptxt", MAX_TEXT);
            o.value = decode_optvalue(o.type, get_field(v, "value"));
            o.name = name_pool().intern(name); // last: a named entry owns its value from here on
            o.group = name_pool().intern(group);
            o.helptxt = name_pool().intern(help);
            const bool checked =
                o.type != OPTTYPE_AUTOPICKUP_RULES && !(o.type == OPTTYPE_STRING && !o.value.s);
            if (checked && !dvlib_option_value_ok(&o, o.value))
                throw BadMessage("option " + name + " holds a value outside its limits");
        }
    } catch (...) {
        if (i < value.size() && !out[i].name)
            free_optvalue(out[i].type, out[i].value);
        dvlib_free_optlist(out);
        throw;
    }
    return out;
}

// ---- games and scores ----

namespace {

template <typename T> T *heap_array(const std::vector<T> &items, int *count) {
    if (count)
        *count = static_cast<int>(items.size());
    if (items.empty())
        return nullptr;
    auto *out = static_cast<T *>(std::malloc(items.size() * sizeof(T)));
    if (!out)
        std::abort();
    std::memcpy(out, items.data(), items.size() * sizeof(T));
    return out;
}

} // namespace

json encode_games(const dvnet_game *games, int count) {
    json out = json::array();
    for (int n = 0; games && n < count; n++) {
        const dvnet_game &g = games[n];
        out.push_back({g.gameid, static_cast<int>(g.status), static_cast<int>(g.i.playmode),
                       text_of(g.i.name, sizeof g.i.name), text_of(g.i.plrole, sizeof g.i.plrole),
                       text_of(g.i.plrace, sizeof g.i.plrace), text_of(g.i.plgend, sizeof g.i.plgend),
                       text_of(g.i.plalign, sizeof g.i.plalign),
                       text_of(g.i.game_state, sizeof g.i.game_state)});
    }
    return out;
}

dvnet_game *decode_games(const json &value, int *count) {
    list(value, MAX_LIST, "a game list");
    std::vector<dvnet_game> games(value.size());
    for (std::size_t n = 0; n < value.size(); n++) {
        const json &t = tuple(value[n], 9, "game");
        dvnet_game &g = games[n];
        g.gameid = static_cast<int>(int_at(t, 0, 0, INT_MAX_));
        g.status = static_cast<dv_log_status>(int_at(t, 1, LS_CRASHED, LS_IN_PROGRESS));
        g.i.playmode = static_cast<dv_game_modes>(int_at(t, 2, MODE_NORMAL, MODE_SETSEED));
        text_into(text_at(t, 3, sizeof g.i.name - 1), g.i.name, sizeof g.i.name);
        text_into(text_at(t, 4, sizeof g.i.plrole - 1), g.i.plrole, sizeof g.i.plrole);
        text_into(text_at(t, 5, sizeof g.i.plrace - 1), g.i.plrace, sizeof g.i.plrace);
        text_into(text_at(t, 6, sizeof g.i.plgend - 1), g.i.plgend, sizeof g.i.plgend);
        text_into(text_at(t, 7, sizeof g.i.plalign - 1), g.i.plalign, sizeof g.i.plalign);
        text_into(text_at(t, 8, sizeof g.i.game_state - 1), g.i.game_state, sizeof g.i.game_state);
    }
    return heap_array(games, count);
}

namespace {

constexpr const char *topten_ints[] = {"rank",      "points",    "maxlvl",    "hp",         "maxhp",
                                       "deaths",    "ver_major", "ver_minor", "patchlevel", "deathdate",
                                       "birthdate", "moves",     "end_how"};

int *topten_int_fields(dv_topten_entry &e) {
    return &e.rank; // the thirteen ints lead the record in this order
}

} // namespace

static_assert(offsetof(dv_topten_entry, end_how) == 12 * sizeof(int));

json encode_topten(const dv_topten_entry *entries, int count) {
    json out = json::array();
    for (int n = 0; entries && n < count; n++) {
        dv_topten_entry e = entries[n];
        json o = json::object();
        const int *ints = topten_int_fields(e);
        for (std::size_t i = 0; i < std::size(topten_ints); i++)
            o[topten_ints[i]] = ints[i];
        o["plrole"] = text_of(e.plrole, sizeof e.plrole);
        o["plrace"] = text_of(e.plrace, sizeof e.plrace);
        o["plgend"] = text_of(e.plgend, sizeof e.plgend);
        o["plalign"] = text_of(e.plalign, sizeof e.plalign);
        o["name"] = text_of(e.name, sizeof e.name);
        o["death"] = text_of(e.death, sizeof e.death);
        o["entrytxt"] = text_of(e.entrytxt, sizeof e.entrytxt);
        o["highlight"] = e.highlight != 0;
        out.push_back(std::move(o));
    }
    return out;
}

dv_topten_entry *decode_topten(const json &value, int *count) {
    list(value, MAX_LIST, "a score list");
    std::vector<dv_topten_entry> entries(value.size());
    for (std::size_t n = 0; n < value.size(); n++) {
        const json &o = value[n];
        if (!o.is_object())
            throw BadMessage("a score entry that is not an object");
        dv_topten_entry &e = entries[n];
        int *ints = topten_int_fields(e);
        for (std::size_t i = 0; i < std::size(topten_ints); i++)
            ints[i] = int32(o, topten_ints[i]);
        get_text_into(o, "plrole", e.plrole, sizeof e.plrole);
        get_text_into(o, "plrace", e.plrace, sizeof e.plrace);
        get_text_into(o, "plgend", e.plgend, sizeof e.plgend);
        get_text_into(o, "plalign", e.plalign, sizeof e.plalign);
        get_text_into(o, "name", e.name, sizeof e.name);
        get_text_into(o, "death", e.death, sizeof e.death);
        get_text_into(o, "entrytxt", e.entrytxt, sizeof e.entrytxt);
        e.highlight = get_bool(o, "highlight");
    }
    return heap_array(entries, count);
}

// ---- command descriptions ----

json encode_cmd_descs(const dv_cmd_desc *commands, int count) {
    json out = json::array();
    for (int n = 0; commands && n < count; n++) {
        const dv_cmd_desc &c = commands[n];
        out.push_back(
            {text_of(c.name, sizeof c.name), text_of(c.desc, sizeof c.desc), c.defkey, c.altkey, c.flags});
    }
    return out;
}

std::vector<dv_cmd_desc> decode_cmd_descs(const json &value) {
    list(value, MAX_LIST, "a command list");
    std::vector<dv_cmd_desc> out(value.size());
    for (std::size_t n = 0; n < value.size(); n++) {
        const json &t = tuple(value[n], 5, "command description");
        dv_cmd_desc &c = out[n];
        text_into(text_at(t, 0, sizeof c.name - 1), c.name, sizeof c.name);
        text_into(text_at(t, 1, sizeof c.desc - 1), c.desc, sizeof c.desc);
        c.defkey = static_cast<unsigned char>(int_at(t, 2, 0, 255));
        c.altkey = static_cast<unsigned char>(int_at(t, 3, 0, 255));
        c.flags = static_cast<unsigned>(int_at(t, 4, 0, std::numeric_limits<unsigned>::max()));
    }
    return out;
}

// ---- drawing information ----

namespace {

constexpr int NUM_INVIS = 1, NUM_EXPLSYMS = 9, NUM_ZAPSYMS = 4, NUM_SWALLOWSYMS = 8;

struct DrawingTable {
    const char *key;
    dv_symdef *dv_drawing_info::*table;
    int dv_drawing_info::*count; // null for the tables of a fixed size
    int fixed;
};

constexpr DrawingTable drawing_tables[] = {
    {"bgelements", &dv_drawing_info::bgelements, &dv_drawing_info::num_bgelements, 0},
    {"traps", &dv_drawing_info::traps, &dv_drawing_info::num_traps, 0},
    {"objects", &dv_drawing_info::objects, &dv_drawing_info::num_objects, 0},
    {"invis", &dv_drawing_info::invis, nullptr, NUM_INVIS},
    {"monsters", &dv_drawing_info::monsters, &dv_drawing_info::num_monsters, 0},
    {"warnings", &dv_drawing_info::warnings, &dv_drawing_info::num_warnings, 0},
    {"explsyms", &dv_drawing_info::explsyms, nullptr, NUM_EXPLSYMS},
    {"expltypes", &dv_drawing_info::expltypes, &dv_drawing_info::num_expltypes, 0},
    {"zapsyms", &dv_drawing_info::zapsyms, nullptr, NUM_ZAPSYMS},
    {"zaptypes", &dv_drawing_info::zaptypes, &dv_drawing_info::num_zaptypes, 0},
    {"effects", &dv_drawing_info::effects, &dv_drawing_info::num_effects, 0},
    {"swallowsyms", &dv_drawing_info::swallowsyms, nullptr, NUM_SWALLOWSYMS},
};

} // namespace

json encode_drawing_info(const dv_drawing_info &info) {
    json out = json::object();
    for (const DrawingTable &t : drawing_tables) {
        const dv_symdef *table = info.*t.table;
        const int count = t.count ? info.*t.count : t.fixed;
        json entries = json::array();
        for (int i = 0; table && i < count; i++)
            entries.push_back(
                {byte_of(table[i].ch), table[i].symname ? table[i].symname : "", table[i].color});
        out[t.key] = std::move(entries);
    }
    out["bg_feature_offset"] = info.bg_feature_offset;
    return out;
}

std::unique_ptr<DrawingInfo> decode_drawing_info(const json &v) {
    if (!v.is_object())
        throw BadMessage("drawing information that is not an object");
    auto out = std::make_unique<DrawingInfo>();
    std::vector<std::vector<std::pair<int, int>>> raw; // (ch, colour) per table, names kept apart
    for (const DrawingTable &t : drawing_tables) {
        const json &entries = get_array(v, t.key, MAX_LIST);
        if (!t.count && entries.size() != static_cast<std::size_t>(t.fixed))
            throw BadMessage(std::string("drawing table ") + t.key + " of the wrong size");
        std::vector<dv_symdef> table(entries.size());
        for (std::size_t i = 0; i < entries.size(); i++) {
            const json &e = tuple(entries[i], 3, "symbol");
            table[i].ch = char_at(e, 0);
            out->names_.push_back(text_at(e, 1, BUFSZ - 1));
            table[i].color = static_cast<int>(int_at(e, 2, 0, 255));
        }
        out->tables_.push_back(std::move(table));
    }
    dv_drawing_info &info = out->info_;
    std::size_t name = 0;
    for (std::size_t n = 0; n < std::size(drawing_tables); n++) {
        const DrawingTable &t = drawing_tables[n];
        std::vector<dv_symdef> &table = out->tables_[n];
        for (dv_symdef &sym : table)
            sym.symname = out->names_[name++].c_str();
        info.*t.table = table.empty() ? nullptr : table.data();
        if (t.count)
            info.*t.count = static_cast<int>(table.size());
    }
    info.bg_feature_offset = static_cast<int>(get_int(v, "bg_feature_offset", 0, info.num_bgelements));
    return out;
}

// ---- square descriptions ----

json encode_desc(const dv_desc_buf &d) {
    return {
        {"bgdesc", text_of(d.bgdesc, sizeof d.bgdesc)},
        {"trapdesc", text_of(d.trapdesc, sizeof d.trapdesc)},
        {"objdesc", text_of(d.objdesc, sizeof d.objdesc)},
        {"mondesc", text_of(d.mondesc, sizeof d.mondesc)},
        {"invisdesc", text_of(d.invisdesc, sizeof d.invisdesc)},
        {"effectdesc", text_of(d.effectdesc, sizeof d.effectdesc)},
        {"objcount", d.objcount},
        {"feature_described", d.feature_described != 0},
    };
}

dv_desc_buf decode_desc(const json &v) {
    if (!v.is_object())
        throw BadMessage("a description that is not an object");
    dv_desc_buf d{};
    get_text_into(v, "bgdesc", d.bgdesc, sizeof d.bgdesc);
    get_text_into(v, "trapdesc", d.trapdesc, sizeof d.trapdesc);
    get_text_into(v, "objdesc", d.objdesc, sizeof d.objdesc);
    get_text_into(v, "mondesc", d.mondesc, sizeof d.mondesc);
    get_text_into(v, "invisdesc", d.invisdesc, sizeof d.invisdesc);
    get_text_into(v, "effectdesc", d.effectdesc, sizeof d.effectdesc);
    d.objcount = int32(v, "objcount");
    d.feature_described = get_bool(v, "feature_described");
    return d;
}

json encode_server_version(const dvnet_server_version &version) {
    return {{"major", version.major}, {"minor", version.minor}, {"patchlevel", version.patchlevel}};
}

dvnet_server_version decode_server_version(const json &v) {
    if (!v.is_object())
        throw BadMessage("a version that is not an object");
    return {static_cast<int>(get_int(v, "major", 0, INT_MAX_)),
            static_cast<int>(get_int(v, "minor", 0, INT_MAX_)),
            static_cast<int>(get_int(v, "patchlevel", 0, INT_MAX_))};
}

} // namespace dvproto
