// The option model and the option files, driven through their entry points with a scratch user
// folder (-U) and a small engine list standing in for the engine's.
#include "dvcurses/clientfile.h"
#include "dvcurses/options.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "dvcurses/keymapfile.h"
#include "dvcurses/main.h"
#include "dvcurses/map.h"
#include "dvcurses/messages.h"
#include "dvcurses/windows.h"
#include "testsupport/process.h"
#include "userfolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

// The third name holds a '#', the character that starts a comment in an option file, so a written
// enum value has to survive being read back with it.
dv_listitem engine_modes[] = {{0, "normal"}, {1, "explore"}, {2, "debug # mode"}};
dv_listitem engine_classes[] = {{'a', "any class"}, {'$', "coins"}};

// Zeroing the whole struct first leaves the value and the type-specific parts empty, so a caller
// fills in only what its option type needs. A null name makes the entry that ends a list.
dv_option_desc engine_option(const char *name, dv_opttype type) {
    dv_option_desc o;
    std::memset(&o, 0, sizeof o);
    o.name = name;
    o.group = "Game";
    o.helptxt = "";
    o.type = type;
    return o;
}

// An engine list with one option of every type.
dv_option_desc *make_engine_list() {
    // The sixth entry has no name and ends the list: loops over a list, such as the one in
    // values_of, stop there and not at a count.
    dv_option_desc list[6] = {engine_option("hunger", OPTTYPE_BOOL),
                              engine_option("hp_warning", OPTTYPE_INT),
                              engine_option("mode", OPTTYPE_ENUM),
                              engine_option("name", OPTTYPE_STRING),
                              engine_option("autopickup_rules", OPTTYPE_AUTOPICKUP_RULES),
                              engine_option(nullptr, OPTTYPE_BOOL)};
    list[0].value.b = 1;
    // The upper bound comes first. Later tests rely on both ends: 101 is refused and -100000 is
    // accepted.
    list[1].i = {100, -100000};
    list[1].value.i = 15;
    list[2].e = {engine_modes, 3};
    list[3].s.maxlen = 31;
    list[4].a = {engine_classes, 2};
    // The array lives on this function's stack, so a clone is handed out. It belongs to the
    // caller, and tests that swap the list release it with dvlib_free_optlist.
    return dvlib_clone_optlist(list);
}

// The end marker alone: a list that exists but has no options, which is a different case from a
// null dv_options.
dv_option_desc *make_empty_engine_list() {
    dv_option_desc end = engine_option(nullptr, OPTTYPE_BOOL);
    return dvlib_clone_optlist(&end);
}

// A missing option and a value without text both give "(none)", so a wrong name shows up as a
// failed comparison and not as a null access. The library's string is released here once copied.
std::string text_of(const dv_option_desc *o) {
    char *s = o ? dvlib_optvalue_to_string(o) : nullptr;
    std::string out = s ? s : "(none)";
    std::free(s);
    return out;
}

// A snapshot as text holds no pointers into the list, so it can still be compared after the list
// has been freed. A null list gives an empty map.
std::map<std::string, std::string> values_of(const dv_option_desc *list) {
    std::map<std::string, std::string> out;
    for (const dv_option_desc *o = list; o && o->name; o++)
        out[o->name] = text_of(o);
    return out;
}

std::string client_text(const char *name) {
    return text_of(dvlib_find_option(curses_options, name));
}

std::string engine_text(const char *name) {
    return text_of(dvlib_find_option(dv_options, name));
}

// Goes the way a typed value would: find the option, parse the text by its type, then set it. The
// client table is searched before the engine list. False can mean an unknown name, a text that
// does not parse, or a value that was refused.
bool set_text(const char *name, const char *text) {
    dv_option_desc *o = dvlib_find_option(curses_options, name);
    if (!o)
        o = dvlib_find_option(dv_options, name);
    dv_optvalue v{};
    if (!o || !dvlib_parse_optvalue(o, text, &v))
        return false;
    // The parsed rule list is released below whether or not it was accepted, so the option must
    // hold its own copy. Tests read the rules back after this call.
    bool ok = curses_set_option(name, v);
    if (o->type == OPTTYPE_AUTOPICKUP_RULES)
        dvlib_free_autopickup_rules(v.ar);
    return ok;
}

// A scratch user folder given as with -U, the screen closed, no game running, defaults applied.
class ClientOptions : public ::testing::Test {
  protected:
    // home_ is a member, so it is built before this runs. That order matters because init_options
    // already reads the interface file from the user folder. The engine list is put in place
    // afterwards.
    void SetUp() override {
        ui_flags = interface_flags{};
        init_options();
        dv_options = make_engine_list();
    }
    // The record of refused files, the option tables and the message history are global, so
    // without this step they would carry over into the next test.
    void TearDown() override {
        forget_unreadable_files();
        free_options();
        discard_message_history(0);
    }
    fs::path ui_file() const { return home_ / "curses.conf"; }
    fs::path game_file() const { return home_ / "Velmoor.conf"; }
    // The file read at start-up, as a fresh run of the client would.
    void restart_with(const std::string &ui_text) {
        // The file has to be in place before init_options, which reads it. Both tables are
        // rebuilt, so whatever the text does not set is back at its default.
        write_file(ui_file(), ui_text);
        free_options();
        init_options();
        dv_options = make_engine_list();
    }

    ScratchUserFolder home_;
};

// The exact opening of a written file, 52 + 36 = 88 bytes with both line ends. A list without
// options produces this and nothing more.
const char header[] = "# note: this file is rewritten whenever options are\n"
                      "# changed and a game is not running\n";

} // namespace

TEST_F(ClientOptions, DefaultsFillTheTableAndTheSettings) {
    // The settings struct and the option table are separate views of the same values. The checks
    // on settings show that the defaults were applied, the client_text checks further down that
    // the table holds them too.
    EXPECT_EQ(settings.msgheight, 8);
    EXPECT_EQ(settings.msghistory, 256);
    EXPECT_EQ(settings.end_top, 3);
    EXPECT_EQ(settings.end_around, 2);
    EXPECT_EQ(settings.menu_headings, 512);
    EXPECT_EQ(settings.optstyle, OPTSTYLE_FULL);
    EXPECT_EQ(settings.sidebar, AB_AUTO);
    EXPECT_EQ(settings.animation, ANIM_ALL);
    EXPECT_EQ(settings.extrawin, EW_CONTROLS);
    EXPECT_EQ(settings.show_motd, MOTD_ASK);
    EXPECT_EQ(settings.msg_window, PREVMSG_FULL);
    EXPECT_EQ(settings.whichframes, FRAME_ALL);
    EXPECT_EQ(settings.palette, PALETTE_NONE);
    EXPECT_STREQ(settings.tileset, "textunicode");
    EXPECT_TRUE(settings.darkgray && settings.dungeoncolor && settings.hilite_obj_piles &&
                settings.floorcolor && settings.hilite_pet && settings.bgbranding && settings.invweight &&
                settings.show_uncursed && settings.status3);
    EXPECT_FALSE(settings.alt_is_esc || settings.classic_status || settings.visible_rock ||
                 settings.extmenu || settings.use_inverse || settings.mouse || settings.prompt_inline ||
                 settings.end_own || settings.show_ac);
    EXPECT_EQ(client_text("comment"), "");
    // The keymap option has no value that can be shown as text. For the same reason it cannot be
    // set from text and does not appear in the written file.
    EXPECT_EQ(client_text("keymap"), "(none)");
    EXPECT_EQ(client_text("border"), "screen and menus");
    int count = 0, booleans = 0;
    // Counts the entries before the nameless end marker. Adding or removing a client option means
    // changing the two totals below.
    for (dv_option_desc *o = curses_options; o->name; o++, count++)
        booleans += o->type == OPTTYPE_BOOL;
    EXPECT_EQ(count, 38);
    EXPECT_EQ(booleans, 18);
    // The boolean map refers to options by name, so a renamed or retyped option has to be changed
    // in both tables.
    for (const dvlib_boolopt_map *m = boolopt_map; m->optname; m++)
        EXPECT_EQ(dvlib_find_option(curses_options, m->optname)->type, OPTTYPE_BOOL) << m->optname;
}

TEST_F(ClientOptions, SettingChecksTheValue) {
    struct Case {
        const char *name, *text;
        bool accepted;
    } cases[] = {
        {"status3", "TRUE", true},
        {"status3", "true", true},
        {"status3", "1", true},
        {"status3", "yes", false},
        {"msgheight", "0", false},
        {"msgheight", "41", false},
        {"msgheight", "1", true},
        {"msgheight", "40", true},
        {"msgheight", "4294967297", false}, // would wrap to 1 in 32 bits
        {"menupaging", "by pages", true},
        {"menupaging", "By pages", false},
        {"tileset", "", false},
        {"comment", "", false},
        {"comment", "a\nmsgheight=1", false},
        {"tileset", "x\x1b[2J", false},
        {"comment", "caf\xc3\xa9 #1 \"ok\"", true},
        {"keymap", "1", false},
        {"no_such_option", "1", false},
    };
    // The cases run in order on the same settings, and a refused one must change nothing. The
    // msgheight cases accept 1, then 40, then refuse 4294967297, so 40 is what remains. The line
    // break and escape cases show that control characters are refused, while UTF-8 bytes, quotes
    // and '#' are accepted.
    for (const Case &c : cases)
        EXPECT_EQ(set_text(c.name, c.text), c.accepted) << c.name << "=" << c.text;
    EXPECT_EQ(settings.msgheight, 40);
    EXPECT_EQ(settings.menupaging, MP_PAGES);
    // The limit for a text is 256 bytes: 257 are refused, and substr(1) drops one to reach the
    // longest that is accepted.
    std::string long_text(257, 'x');
    EXPECT_FALSE(set_text("tileset", long_text.c_str()));
    EXPECT_FALSE(set_text("comment", long_text.c_str()));
    EXPECT_TRUE(set_text("tileset", long_text.substr(1).c_str()));
    EXPECT_EQ(std::string(settings.tileset), long_text.substr(1));
    // Still the text accepted in the table above, since the 257-byte comment was refused without
    // touching it.
    EXPECT_EQ(client_text("comment"), "caf\xc3\xa9 #1 \"ok\"");
}

TEST_F(ClientOptions, EngineOptionsOutsideAGameAreOnlyStored) {
    EXPECT_TRUE(set_text("hp_warning", "-99999")); // the old "invalid" marker, a valid number here
    EXPECT_EQ(engine_text("hp_warning"), "-99999");
    // A text that is no number fails in parsing, while 101 below is a number but lies above the
    // bound of 100. Either way the stored value stays.
    EXPECT_FALSE(set_text("hp_warning", "junk"));
    EXPECT_EQ(engine_text("hp_warning"), "-99999");
    EXPECT_FALSE(set_text("hp_warning", "101"));
    // Called directly because set_text would already stop at the unknown name and never reach
    // curses_set_option.
    EXPECT_FALSE(curses_set_option("not_an_engine_option", dv_optvalue{.b = 1}));
    dvlib_free_optlist(dv_options);
    dv_options = nullptr; // no engine list yet
    // The name is right but there is no list to hold the value, so the call has to report failure
    // and not follow the null pointer.
    EXPECT_FALSE(curses_set_option("hp_warning", dv_optvalue{.i = 5}));
}

namespace {
// Thirty one-line messages, all read, as the message window keeps them.
void thirty_read_messages() {
    discard_message_history(0);
    for (int i = 0; i < 30; i++) {
        queue_pending_message(i, msgc_info, ("line " + std::to_string(i)).c_str());
        chunkify_pending_message(false, false, true, 10);
    }
    // message_history gives read-only access, so the cast is the way to mark the chunks as seen
    // from here.
    for (const message_chunk &c : message_history())
        const_cast<message_chunk &>(c).seen = true;
}
} // namespace

TEST_F(ClientOptions, ScreenEffectsWaitForTheScreen) {
    // The rest of the test holds only for a closed screen. SetUp resets ui_flags, which leaves
    // this flag false.
    ASSERT_FALSE(ui_flags.initialized);
    // with the screen closed the map is only marked for a full redraw, the history cut at once
    fully_refresh_display_buffer = false;
    // The redraw flag was cleared just before, so finding it set afterwards can only come from
    // this call. The later steps clear it again for the same reason.
    EXPECT_TRUE(set_text("darkgray", "false"));
    EXPECT_TRUE(fully_refresh_display_buffer);
    EXPECT_FALSE(settings.darkgray);
    thirty_read_messages();
    fully_refresh_display_buffer = false;
    EXPECT_TRUE(set_text("msghistory", "20"));
    EXPECT_TRUE(fully_refresh_display_buffer);
    EXPECT_EQ(message_history().front().message, "line 10");
    // the same value again stores nothing new, but its effects still run
    thirty_read_messages();
    fully_refresh_display_buffer = false;
    EXPECT_TRUE(set_text("msghistory", "20"));
    EXPECT_TRUE(fully_refresh_display_buffer);
    EXPECT_EQ(message_history().front().message, "line 10");
}

TEST_F(ClientOptions, FileLinesReadAsTheFormatSays) {
    struct Case {
        std::string line;
        bool is_option;
        const char *name, *value;
    } cases[] = {
        {"  msgheight = 10  # taller", true, "msgheight", "10"},
        {"tileset=\"my tiles\"", true, "tileset", "my tiles"},
        {"tileset=my tiles", true, "tileset", "my tiles"},
        {"msgheight=10\r", true, "msgheight", "10"},
        {"comment=\"a#b\"", true, "comment", "a#b"},               // quoted: the '#' belongs to the value
        {"comment=\"a\"b#c\"  # note", true, "comment", "a\"b#c"}, // up to the last quote
        {"comment=\"a#b", true, "comment", "\"a#b"},               // no closing quote: not a quoted text
        {"comment=\"", true, "comment", "\""},                     // one quote is no quoted string
        {"comment=\"\"\"", true, "comment", "\""},
        {"comment=\"\"", true, "comment", ""},
        {"comment=\"  padded  \"", true, "comment", "  padded  "},
        {"autopickup_rules=(\"a#b\",36,4,0); # rules", true, "autopickup_rules", "(\"a#b\",36,4,0);"},
        {"autopickup_rules=", true, "autopickup_rules", ""},
        {"tileset=x # \"quoted\" comment", true, "tileset", "x"},
        {"\xa0msgheight=\xa0"
         "10\xa0",
         true, "\xa0msgheight",
         "\xa0"
         "10\xa0"}, // not blanks
        {"a=b=c", true, "a", "b=c"},
        {"# msgheight=10", false, "", ""},
        {"x#y=1", false, "", ""},
        {"no equals sign", false, "", ""},
        {"=10", false, "", ""},
        {"", false, "", ""},
        {std::string("msgheight=1\0"
                     "0",
                     13),
         false, "", ""},
    };
    // The closing quote is the last one before the comment: "a"b#c" followed by a note gives
    // a"b#c. In x#y=1 the '#' comes before the equals sign, so no option is left. The line with a
    // zero byte has an explicit length of 13 so the byte is really part of it; it is refused
    // whole, not read as msgheight=1.
    for (const Case &c : cases) {
        // A fresh object for each line, so that a name or value from the previous case cannot make
        // this one pass.
        config_line out;
        EXPECT_EQ(parse_config_line(c.line, out), c.is_option) << c.line;
        if (c.is_option) {
            EXPECT_EQ(out.name, c.name) << c.line;
            EXPECT_EQ(out.value, c.value) << c.line;
        }
    }
}

TEST_F(ClientOptions, EveryValueWrittenReadsBackTheSame) {
    // client options of every type, away from their defaults
    for (auto [name, text] : std::vector<std::pair<const char *, const char *>>{
             {"mouse", "true"},
             {"status3", "false"},
             {"msghistory", "20000"},
             {"scores_around", "0"},
             {"palette", "typical X11 terminal"},
             {"optstyle", "name only"},
             {"comment", " # \"quoted\" # \""},
             {"tileset", "\""},
         })
        ASSERT_TRUE(set_text(name, text)) << name;
    // engine options of every type, with the texts that are hard to read back
    ASSERT_TRUE(set_text("hunger", "false"));
    // The lowest number the option allows, to show that the bound itself is written and read back.
    ASSERT_TRUE(set_text("hp_warning", "-100000"));
    // The '#' is part of the name here; read as a comment start it would leave "debug", which is
    // no mode.
    ASSERT_TRUE(set_text("mode", "debug # mode"));
    ASSERT_TRUE(set_text("name", "\"x\" #y\xc3\xa9"));
    // The patterns hold a comma and a '#', characters that otherwise separate fields and start
    // comments, and one pattern is empty.
    ASSERT_TRUE(set_text("autopickup_rules", "(\"a,b#c\",36,4,0);(\"\",97,1,1);(\"*\",36,3,1);"));
    // Taken before the restart below frees the client table.
    std::map<std::string, std::string> client = values_of(curses_options), engine = values_of(dv_options);

    write_ui_config();
    write_dv_config();
    // 88 is the length of the header without its terminating zero.
    EXPECT_EQ(read_file(ui_file()).substr(0, 88), header);
    EXPECT_NE(read_file(ui_file()).find("\nmouse=true\n"), std::string::npos);
    EXPECT_NE(read_file(ui_file()).find("\npalette=\"typical X11 terminal\"\n"), std::string::npos);
    EXPECT_EQ(read_file(ui_file()).find("keymap"), std::string::npos);
    // The file is readable and writable by its owner alone.
    EXPECT_EQ(fs::status(ui_file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    free_options();
    init_options(); // reads the interface file at start-up
    dv_options = nullptr;
    dv_option_desc *fresh = make_engine_list();
    // Guards the test itself: if the fresh defaults already equalled the saved values, the
    // comparison after reading would prove nothing.
    EXPECT_NE(values_of(fresh), engine);
    dv_options = fresh;
    // init_options covered only the interface file, so the game file is read here, into the fresh
    // list.
    read_config_file(game_file().string());
    EXPECT_EQ(values_of(curses_options), client);
    EXPECT_EQ(values_of(dv_options), engine);
    // Values read from a file must also reach the settings struct, not just the option table.
    EXPECT_TRUE(settings.mouse);
    EXPECT_EQ(settings.palette, PALETTE_TTERMINAL);
    EXPECT_STREQ(settings.tileset, "\"");

    // and once more: writing what was read gives the same bytes
    std::string first = read_file(ui_file());
    // Reading and writing must not add quotes or escapes on each round, or the file would change
    // with every save.
    write_ui_config();
    EXPECT_EQ(read_file(ui_file()), first);
}

TEST_F(ClientOptions, RuleListsWithoutRulesAndEmptyEngineLists) {
    // Rules are set first so that the empty line in the file has something to clear. An empty
    // value is a valid list without rules and is stored as null, unlike a damaged one, which is
    // ignored.
    ASSERT_TRUE(set_text("autopickup_rules", "(\"gold\",36,4,0);"));
    write_file(game_file(), "autopickup_rules=\n");
    read_config_file(game_file().string());
    EXPECT_EQ(dvlib_find_option(dv_options, "autopickup_rules")->value.ar, nullptr);
    ASSERT_TRUE(set_text("autopickup_rules", "(\"gold\",36,4,0);"));
    write_file(game_file(), "autopickup_rules=(\"gold\",36);\n"); // damage keeps the rules there are
    read_config_file(game_file().string());
    EXPECT_EQ(engine_text("autopickup_rules"), "(\"gold\",36,4,0);");

    dvlib_free_optlist(dv_options);
    // With no engine options, hunger is an unknown name and is skipped, while msgheight is found
    // in the client table and applied even though it stands in the game file.
    dv_options = make_empty_engine_list();
    write_file(game_file(), "hunger=false\nmsgheight=12\n");
    read_config_file(game_file().string());
    EXPECT_EQ(settings.msgheight, 12);
    write_dv_config();
    EXPECT_EQ(read_file(game_file()), header);
    dvlib_free_optlist(dv_options);
    dv_options = nullptr;
    // Saving without a list must cope with the null pointer; the file still holds just the header.
    write_dv_config();
    EXPECT_EQ(read_file(game_file()), header);
}

TEST_F(ClientOptions, DamagedAndHostileFilesApplyWhatReads) {
    struct Case {
        const char *what;
        std::string text;
        int msgheight;
        const char *tileset;
    } cases[] = {
        {"no line end at the end", "tileset=abc\nmsgheight=12", 12, "abc"},
        {"duplicate names: the last wins", "msgheight=3\nmsgheight=4\nmsgheight=99\n", 4, "textunicode"},
        {"unknown names", "frobnicate=1\nmsgheight=5\nkeymap=x\n", 5, "textunicode"},
        {"CR LF line ends", "msgheight=6\r\ntileset=\"t\"\r\n", 6, "t"},
        {"a line longer than the cap",
         "msgheight=7\ntileset=" + std::string(CONFIG_MAX_LINE + 5, 'x') + "\nmsgheight=8\n", 8,
         "textunicode"},
        {"long line at the very end", "msgheight=9\ntileset=" + std::string(CONFIG_MAX_LINE * 2, 'y'), 9,
         "textunicode"},
        {"binary bytes",
         "msgheight=\xff\xfe\n\x01\x02\x03\n" +
             std::string("tileset=a\0b\nmsgheight=1\0"
                         "0\n",
                         26) +
             "\x80\x81=\x82\nmsgheight=10\n",
         10, "textunicode"},
        {"no equals signs at all", std::string(1000, '#') + "\n\n\n", 8, "textunicode"},
    };
    // Each case starts from the defaults, msgheight 8 and tileset "textunicode", so an expected
    // default means nothing was applied. With duplicates, 3 gives way to 4 and 99 is out of range,
    // which leaves 4. After an overlong line reading resumes at the next one, so 7 is replaced by
    // 8. Lines with a zero byte are dropped whole.
    for (const Case &c : cases) {
        restart_with(c.text);
        EXPECT_EQ(settings.msgheight, c.msgheight) << c.what;
        EXPECT_STREQ(settings.tileset, c.tileset) << c.what;
    }
}

TEST_F(ClientOptions, FilesThatAreNoOptionFiles) {
    fs::create_directory(ui_file()); // a folder where the file should be: skipped
    free_options();
    init_options();
    EXPECT_EQ(settings.msgheight, 8);
    fs::remove(ui_file());

    // The limit counts the whole file: the first line puts it 13 bytes over. The warning is
    // captured because it goes to standard error.
    testing::internal::CaptureStderr();
    restart_with("msgheight=12\n" + std::string(CONFIG_MAX_FILE, '\n'));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: corrupted configuration file\n");
    EXPECT_EQ(settings.msgheight, 8); // nothing of it applied
}

TEST_F(ClientOptions, ARefusedFileIsKeptAsideBeforeTheNextSave) {
    // Both texts exceed CONFIG_MAX_FILE, one through many empty lines and the other through a
    // single huge line. Each sets msgheight first, so a partly applied file would show.
    const std::string too_large = "msgheight=12\n" + std::string(CONFIG_MAX_FILE, '\n');
    const std::string too_long_line = "msgheight=12\ntileset=" + std::string(CONFIG_MAX_FILE, 'x') + "\n";
    for (const std::string &text : {too_large, too_long_line}) {
        testing::internal::CaptureStderr();
        restart_with(text);
        // The save would replace the user's file with defaults, so the refused one has to be moved
        // aside first. The refusal at start-up is what the writer goes by.
        write_ui_config();
        std::string said = testing::internal::GetCapturedStderr();
        // The last dot ends the sentence of the message; the file name ends in ".bad".
        EXPECT_NE(said.find("it is kept as " + ui_file().string() + ".bad."), std::string::npos) << said;
        EXPECT_EQ(read_file(ui_file().string() + ".bad"), text);
        // The new file holds the default 8, not the 12 from the refused text.
        EXPECT_NE(read_file(ui_file()).find("msgheight=8\n"), std::string::npos);
        // Cleared so that the second round has to make its own copy and cannot pass on the first
        // one's.
        fs::remove(ui_file().string() + ".bad");
    }
    // the game file the same way
    write_file(game_file(), std::string(CONFIG_MAX_FILE + 1, '#'));
    // The read has to come first, as it finds the file too large; the write then keeps it aside.
    // The output is captured only to keep it out of the test log.
    testing::internal::CaptureStderr();
    read_dv_config();
    write_dv_config();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fs::file_size(game_file().string() + ".bad"), static_cast<uintmax_t>(CONFIG_MAX_FILE + 1));
}

TEST_F(ClientOptions, AFailedWriteKeepsTheOldFileAndSaysSo) {
    ASSERT_TRUE(set_text("msgheight", "12"));
    write_ui_config();
    std::string before = read_file(ui_file());

    // as root permissions stop nothing, so let the file size limit stop the write
    ASSERT_TRUE(set_text("comment", std::string(200, 'c').c_str()));
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 512;
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with EFBIG instead, which is the error the message must name.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    write_ui_config();
    std::string said = testing::internal::GetCapturedStderr();
    // Limit and handler go back before the checks, so the rest of the run can write files
    // normally.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(said, "could not write " + ui_file().string() + ": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(read_file(ui_file()), before);

    // a folder in the file's place stays a folder
    fs::remove(ui_file());
    fs::create_directory(ui_file());
    testing::internal::CaptureStderr();
    // Called directly to see the return value, which write_ui_config does not pass on here.
    EXPECT_FALSE(write_config_file(ui_file().string(), curses_options));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ui_file().string() + " is not a regular file\n");
    EXPECT_TRUE(fs::is_directory(ui_file()));
    fs::remove(ui_file());

    // The folder in the file's place was just removed, so anything still listed would be a
    // leftover of the failed writes.
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(home_.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "no temporary file stays behind";

    // an injected failure at opening is reported as such
    config_writer_fn real = config_writer;
    config_writer = [](const std::string &, std::string_view) {
        // The reason travels in errno: the caller turns it into the text after the colon, so it
        // must be set before returning.
        errno = EROFS;
        return config_store::open_failed;
    };
    testing::internal::CaptureStderr();
    write_ui_config();
    config_writer = real;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "could not open " + ui_file().string() + ": " + std::strerror(EROFS) + "\n");
}

TEST_F(ClientOptions, AConfigFolderThatWentAwayIsMadeAgain) {
    fs::path sub = home_ / "deeper" / "still";
    // Kept as a named string because the pointer taken on the next line must stay valid through
    // both saves.
    std::string dir = sub.string();
    override_userdir = dir.c_str();
    write_ui_config();
    EXPECT_TRUE(fs::is_regular_file(sub / "curses.conf"));
    // Removes two levels at once, so the second save has to create the parent as well as the
    // folder itself.
    fs::remove_all(home_ / "deeper");
    write_ui_config();
    EXPECT_TRUE(fs::is_regular_file(sub / "curses.conf"));
    // Points the user folder back at the scratch folder before dir goes out of scope.
    home_.use();
}

TEST_F(ClientOptions, ConfigNamesInConnectionOnlyMode) {
    std::string path;
    ASSERT_TRUE(get_config_name(path, true));
    EXPECT_EQ(path, (home_ / "curses.conf").string());
    ASSERT_TRUE(get_config_name(path, false));
    EXPECT_EQ(path, (home_ / "Velmoor.conf").string());

    command_line.connection_only = 1;
    // A marker text: on failure the function must leave the caller's path as it was.
    path = "unchanged";
    EXPECT_FALSE(get_config_name(path, true)); // no account yet: no file
    EXPECT_EQ(path, "unchanged");
    write_file(ui_file(), "msgheight=12\n");
    // The file would set 12, but without an account name there is no file to read, so the default
    // stays.
    read_ui_config();
    EXPECT_EQ(settings.msgheight, 8);

    // One rule for every per-account file: the account's name encoded, and no file for a name
    // that would not fit (a cut name could be another account's).
    struct Case {
        std::string account, encoded;
    } cases[] = {
        {"alice", "alice"},
        {"../alice", "%2E%2E%2Falice"},
        {"a/b", "a%2Fb"},
        {"a b%", "a%20b%25"},
        {std::string(244, 'a'), std::string(244, 'a')}, // with ".Velmoor.rc" 255 bytes: the longest
        {std::string(245, 'a'), std::string(245, 'a')},
        {std::string(82, '\xff'),
         [] {
             // Each byte becomes three characters, 82 * 3 = 246. With ".keymap" that is 253 and
             // fits; with ".curses.rc" it is 256 and with ".Velmoor.rc" 257, so those two are
             // refused. The limit therefore applies to the encoded name.
             std::string e;
             for (int i = 0; i < 82; i++)
                 e += "%FF";
             return e;
         }()},
    };
    // Gives the three name functions one signature, so that the same accounts run through all of
    // them.
    struct File {
        dv_bool (*name)(std::string &path);
        const char *suffix;
    };
    const File files[] = {
        {[](std::string &p) { return get_config_name(p, false); }, ".Velmoor.rc"},
        {[](std::string &p) { return get_config_name(p, true); }, ".curses.rc"},
        {[](std::string &p) { return dv_bool{keymap_file_name(p)}; }, ".keymap"},
    };
    for (const Case &c : cases) {
        // Clearing the whole buffer first ends the copied name with a zero and leaves no tail of a
        // longer account from an earlier case.
        std::memset(ui_flags.username, 0, sizeof ui_flags.username);
        std::memcpy(ui_flags.username, c.account.data(), c.account.size());
        for (const File &f : files) {
            std::string name = c.encoded + f.suffix;
            // 255 bytes is the limit for one file name, suffix included: 244 + 11 just fits with
            // ".Velmoor.rc", while 245 + 11 = 256 does not.
            bool fits = name.size() <= 255;
            path.clear();
            EXPECT_EQ(f.name(path) != 0, fits) << c.account << f.suffix;
            if (fits) {
                EXPECT_EQ(path, (home_ / name).string()) << c.account;
            }
        }
    }
    // Leaves no account name behind for later tests.
    std::memset(ui_flags.username, 0, sizeof ui_flags.username);
}

// While a game runs the engine's values are its own: lines go to the client library, each with
// a fresh list that is released again.
TEST_F(ClientOptions, DuringAGameEngineLinesGoToTheClientLibrary) {
    // This flag alone switches where engine lines go; the file is read with the same call as
    // outside a game.
    game_is_running = true;
    write_file(game_file(), "hp_warning=50\nmsgheight=11\nnot_an_option=1\n");
    read_config_file(game_file().string());
    // Client options do not depend on the game: the line is applied at once, even between two
    // engine lines.
    EXPECT_EQ(settings.msgheight, 11);
    EXPECT_EQ(engine_text("hp_warning"), "15"); // the list kept for outside a game is untouched
    // During a game this hands out a separate list with the live values, which the caller gives
    // back through curses_free_dv_opts.
    dv_option_desc *live = curses_get_dv_opts();
    ASSERT_NE(live, dv_options);
    EXPECT_EQ(text_of(dvlib_find_option(live, "hp_warning")), "50");
    testing::internal::CaptureStderr();
    curses_free_dv_opts(live);
    curses_free_dv_opts(dv_options); // refused: that list outlives the game
    // Reset before the checks and before TearDown, which should run as outside a game.
    game_is_running = false;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Freeing non-game options during a game!"),
              std::string::npos);
    // Reading the value again also shows that the refused call left the list alive.
    EXPECT_EQ(engine_text("hp_warning"), "15");
}

// At start-up the engine's list comes from the client library and the game file is read into it.
TEST_F(ClientOptions, TheGameFileIsReadIntoTheEnginesList) {
    // The fixture's small list is removed so that read_dv_config has to fetch the engine's own
    // list before it reads the file.
    dvlib_free_optlist(dv_options);
    dv_options = nullptr;
    write_file(game_file(), "hp_warning=50\nautopickup_rules=(\"gold, coins\",36,4,0);\nname=\"Ann #1\"\n");
    ASSERT_TRUE(read_dv_config());
    ASSERT_NE(dv_options, nullptr);
    EXPECT_EQ(engine_text("hp_warning"), "50");
    // The comma inside the quotes belongs to the pattern and does not split the rule.
    EXPECT_EQ(engine_text("autopickup_rules"), "(\"gold, coins\",36,4,0);");
    EXPECT_EQ(engine_text("name"), "Ann #1");
    write_dv_config();
    std::string written = read_file(game_file());
    EXPECT_NE(written.find("\nhp_warning=50\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nname=\"Ann #1\"\n"), std::string::npos) << written;
}

// A value that holds a control character (here one the engine handed over) is left out of the
// file, so it cannot add lines of its own.
TEST_F(ClientOptions, ValuesWithControlCharactersAreNotWritten) {
    // The value is put straight into the list because setting it through curses_set_option would
    // go through the checks on text. It is a heap copy, since the list owns its strings.
    dv_option_desc *name = dvlib_find_option(dv_options, "name");
    name->value.s = strdup("x\nhp_warning=99\r");
    std::string text = config_file_text(dv_options);
    EXPECT_EQ(text.find("name="), std::string::npos) << text;
    EXPECT_EQ(text.find("hp_warning=99"), std::string::npos) << text;
    // Only the offending option is left out; the others are still written, here with the default
    // 15.
    EXPECT_NE(text.find("\nhp_warning=15\n"), std::string::npos) << text;
}
