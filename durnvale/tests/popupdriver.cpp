// Opens one of the client's real popups on a real screen, for the screen tests of popups that the
// start screen does not reach: the answer is written on the screen ("result: ...") once the popup
// has closed, and the program ends at the next key.
//
//     velmoor-popups [--pages] [--noframes] [--ascii] KIND [ARGS]
//
// KIND: menu HOW COUNT (HOW one of none, one, letter, any; items "item N", every fifth a heading,
// then a text line and an item without an id),
// objects HOW COUNT (an object menu of COUNT short items "oN" with no title),
// columns, notice TEXT, tall, yn QUERY RESP DEF, key (a key query with a count), getline, password,
// extcmd, extmenu, outrip stone|plain LINES (the end of a game with that many lines of text), rules
// (the autopickup-rule editor on a rule as a server might send it, damaged, for an option no list
// holds, so storing it is refused).
#include "dvcurses/dialog.h"
#include "dvcurses/gameover.h"
#include "dvcurses/getline.h"
#include "dvcurses/hooks.h"
#include "dvcurses/menu.h"
#include "dvcurses/objmenu.h"
#include "dvcurses/options.h"
#include "dvcurses/settings.h"
#include "dvcurses/windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string result;

// Control characters spelt out, so the test can read a cancel text.
std::string visible(const char *text) {
    std::string out;
    for (const char *p = text; *p; p++) {
        if (*p == '\033')
            out += "<ESC>";
        else if (*p == SERVERCANCEL_CHAR)
            out += "<CANCEL>";
        else
            out += *p;
    }
    return out;
}

void store_text(const char *text, void *) {
    result = "[" + visible(text) + "]";
}

void store_menu(const int *results, int n, void *) {
    result = std::to_string(n);
    for (int i = 0; i < n; i++)
        result += " " + std::to_string(results[i]);
}

int pick_mode(const char *how) {
    if (!std::strcmp(how, "one"))
        return PICK_ONE;
    if (!std::strcmp(how, "letter"))
        return PICK_LETTER;
    if (!std::strcmp(how, "any"))
        return PICK_ANY;
    return PICK_NONE;
}

void run_menu(const char *how, int count) {
    dv_menulist ml;
    init_menulist(&ml);
    for (int i = 1; i <= count; i++) {
        std::string caption = "item " + std::to_string(i);
        if (i % 5 == 0)
            add_menu_txt(&ml, ("heading " + std::to_string(i)).c_str(), MI_HEADING);
        else
            add_menu_item(&ml, i, caption.c_str(), 0, false);
    }
    add_menu_txt(&ml, "a text line without an id", MI_TEXT);
    add_menu_item(&ml, 0, "an item without an id", 0, false);
    curses_display_menu(&ml, "Pick something", pick_mode(how), PLHINT_ANYWHERE, nullptr, store_menu);
}

void store_objects(const dv_objresult *results, int n, void *) {
    result = std::to_string(n);
    for (int i = 0; i < n; i++)
        result += " " + std::to_string(results[i].id) + ":" + std::to_string(results[i].count);
}

void run_objects(const char *how, int count) {
    dv_objlist ol;
    init_objmenulist(&ol);
    for (int i = 1; i <= count; i++) {
        dv_objitem *item = add_objitem(&ol);
        std::snprintf(item->caption, sizeof item->caption, "o%d", i);
        item->id = i;
        item->role = MI_NORMAL;
        item->weight = -1;
    }
    curses_display_objects(&ol, nullptr, pick_mode(how), PLHINT_ANYWHERE, nullptr, store_objects);
}

void run_columns() {
    dv_menulist ml;
    init_menulist(&ml);
    add_menu_item(&ml, 1, "a\tbb\tccc", 0, false);
    add_menu_item(&ml, 2, "dddd\te\tf", 0, false);
    std::string many;
    for (int c = 0; c < 18; c++)
        many += (c ? "\t" : "") + std::string(1, static_cast<char>('A' + c));
    add_menu_item(&ml, 3, many.c_str(), 0, false);
    add_menu_txt(&ml, "a line without tabs is wider than the grid", MI_TEXT);
    curses_display_menu(&ml, "Columns", PICK_ANY, PLHINT_ANYWHERE, nullptr, store_menu);
}

std::string tall_text() {
    std::string text;
    for (int i = 1; i <= 60; i++)
        text += "Line" + std::to_string(i) + std::string(70, '.') + " ";
    return text + "THE END";
}

const char *const extcmd_names[] = {"apply", "attack", "annotate", "pray", "quit"};
const char *const extcmd_descs[] = {"use a tool", "fight a monster", "name a level", "pray", "stop playing"};

void run_rules() {
    static dv_listitem classes[] = {{'a', "any class"}, {'%', "food"}};
    dv_autopickup_rule sent{};
    std::memset(sent.pattern, 'x', sizeof sent.pattern); // no end inside the field
    sent.oclass = 7;
    sent.buc = static_cast<dv_bucstatus>(77);
    sent.action = static_cast<autopickup_action>(9);
    dv_autopickup_rules rules{&sent, 1};
    dv_option_desc option;
    std::memset(&option, 0, sizeof option);
    option.name = "autopickup_rules";
    option.type = OPTTYPE_AUTOPICKUP_RULES;
    option.value.ar = &rules;
    option.a = {classes, 2};
    show_autopickup_menu(&option);
    result = "editor closed";
}

void run(int argc, char **argv) {
    std::string kind = argv[0];
    auto arg = [&](int i, const char *fallback) { return i < argc ? argv[i] : fallback; };
    if (kind == "menu") {
        run_menu(arg(1, "any"), std::atoi(arg(2, "40")));
    } else if (kind == "objects") {
        run_objects(arg(1, "any"), std::atoi(arg(2, "3")));
    } else if (kind == "columns") {
        run_columns();
    } else if (kind == "notice") {
        result = std::to_string(curses_msgwin(arg(1, "A notice."), krc_notification));
    } else if (kind == "tall") {
        std::string text = tall_text();
        result = std::to_string(curses_msgwin(text.c_str(), krc_notification));
    } else if (kind == "yn") {
        const char *resp = arg(2, "yn");
        std::string shown = resp;
        for (char &c : shown)
            if (c == '!')
                c = '\033'; // the shell cannot pass an Escape
        char answer = curses_yn_function_internal(arg(1, "Really?"), shown.c_str(), arg(3, "n")[0]);
        result = std::to_string(static_cast<int>(answer));
    } else if (kind == "key") {
        dv_query_key_result r = curses_query_key_internal("Which item?", NQKF_INVENTORY_ITEM, true);
        result = "key " + std::to_string(r.key) + " count " + std::to_string(r.count);
    } else if (kind == "getline") {
        curses_getline("What do you want to name it?", nullptr, store_text);
    } else if (kind == "password") {
        curses_getline_pw("Password:", nullptr, store_text);
    } else if (kind == "extcmd") {
        curses_get_ext_cmd(extcmd_names, extcmd_descs, 5, nullptr, store_text);
    } else if (kind == "extmenu") {
        settings.extmenu = true;
        curses_get_ext_cmd(extcmd_names, extcmd_descs, 5, nullptr, store_text);
    } else if (kind == "rules") {
        run_rules();
    } else if (kind == "outrip") {
        dv_menulist ml;
        init_menulist(&ml);
        for (int i = 1, lines = std::atoi(arg(2, "10")); i <= lines; i++)
            add_menu_txt(&ml, ("Line " + std::to_string(i) + " of the end.").c_str(), MI_TEXT);
        curses_outrip(&ml, std::strcmp(arg(1, "stone"), "stone") == 0, "Ann", 150,
                      "killed by a very large and angry newt", 0, 2026);
        result = "ended";
    } else {
        result = "unknown kind " + kind;
    }
}

} // namespace

int main(int argc, char **argv) {
    install_hooks_without_hints();
    initialize_termweave(&argc, argv);
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; first++) {
        if (!std::strcmp(argv[first], "--pages"))
            settings.menupaging = MP_PAGES;
        else if (!std::strcmp(argv[first], "--noframes"))
            settings.whichframes = FRAME_NONE;
        else if (!std::strcmp(argv[first], "--ascii"))
            ui_flags.asciiborders = true;
    }
    if (first >= argc) {
        std::fputs("usage: velmoor-popups [--pages] [--noframes] [--ascii] KIND [ARGS]\n", stderr);
        return 2;
    }
    settings.menu_headings = A_BOLD;
    init_curses_ui("");
    run(argc - first, argv + first);
    werase(basewin);
    mvwaddstr(basewin, 0, 0, ("result: " + result).c_str());
    wnoutrefresh(basewin);
    int key = dv_wgetch(basewin, krc_notification);
    exit_curses_ui();
    return key == KEY_ESCAPE && ui_flags.done_hup ? 1 : 0;
}
