/*
 * Runs the engine's side and the client's side of the event protocol in one process and checks
 * what each receives. A call on the engine table becomes a message, which Loopback frames, parses
 * and dispatches into the recording table. That table logs the call and answers from the script,
 * and the answer returns through Loopback to the engine's callback or return value. Display calls
 * are held back until a question or flush_events sends them. The log and the script are globals,
 * reset before each test.
 */
#include "events.h"

#include "codec.h"
#include "menulist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using dvproto::json;

namespace {

// The client's side: a callback table that writes down each call and answers from a script.
std::vector<std::string> calls;
// The defaults are valid answers that differ from a cancel, so a test sets only what it cares
// about.
struct Script {
    std::vector<int> menu_ids;
    int menu_count = 0;
    std::vector<dv_objresult> picks;
    dv_query_key_result key{'x', 2};
    dv_getpos_result pos{DVCR_ACCEPTED, 4, 5};
    dv_direction dir = DIR_UP;
    char yn = 'y';
    std::string line = "Elbereth";
    // When false, the command slot returns without using its callback.
    bool answer_command = true;
} script;

void log(const std::string &s) {
    calls.push_back(s);
}
std::string b(dv_bool v) {
    return v ? "1" : "0";
}

// The entries are matched by position, so their order must follow the members of dv_window_procs.
// Lambdas without captures are needed to convert to plain function pointers, which is why the log
// and the script are globals.
const dv_window_procs recording = {
    [](dv_pause_reason r) { log("pause " + std::to_string(r)); },
    [](const char *text, dv_bool trymove) { log("display_buffer " + std::string(text) + " " + b(trymove)); },
    [](dv_player_info *pi) {
        log("update_status " + std::string(pi->plname) + " " + std::to_string(pi->hp));
    },
    [](int turn, msg_channel ch, const char *text) {
        log("print_message " + std::to_string(turn) + " " + std::to_string(ch) + " " + text);
    },
    [](dv_bool debug, dv_bool completed, dv_bool interrupted, void *arg, dv_cmd_callback cb) {
        // The three flags are written without gaps, so 0, 1, 0 is logged as "010".
        log("request_command " + b(debug) + b(completed) + b(interrupted));
        // The command lives on this slot's stack, so the callback must copy what it needs before
        // it returns.
        const dv_cmd_and_arg c{"search", {ARG_LIMIT, DIR_NONE, {0, 0}, 0, nullptr, 0, 5, 's'}};
        if (script.answer_command)
            cb(&c, arg);
    },
    [](dv_menulist *menu, const char *title, int how, int hint, void *arg, dv_menu_callback cb) {
        // The log line reads the first item, so the menu must not be empty and must be logged
        // before it is released.
        log("display_menu " + std::to_string(menu->icount) + " " + menu->items[0].caption + " " + title +
            " " + std::to_string(how) + " " + std::to_string(hint));
        // The slot owns the menu it is given and has to free it. The answer uses ids from the
        // script, so it can be freed before the callback.
        dealloc_menulist(menu);
        cb(script.menu_ids.data(), script.menu_count, arg);
    },
    [](dv_objlist *objects, const char *title, int how, int hint, void *arg, dv_objmenu_callback cb) {
        log("display_objects " + std::to_string(objects->icount) + " " + objects->items[0].caption + " " +
            title + " " + std::to_string(how) + " " + std::to_string(hint));
        // Objects follow the same ownership rule as menus: log, release, then answer.
        dealloc_objmenulist(objects);
        cb(script.picks.data(), static_cast<int>(script.picks.size()), arg);
    },
    [](dv_objlist *objects, dv_bool invent) {
        log("list_items " + std::to_string(objects->icount) + " " + b(invent));
        dealloc_objmenulist(objects);
    },
    [](dv_dbuf_entry dbuf[ROWNO][COLNO], int ux, int uy) {
        // The map is indexed by row first. A player at 2,3 is therefore read from dbuf[3][2].
        log("update_screen " + std::to_string(dbuf[uy][ux].mon) + " " + std::to_string(dbuf[0][0].bg) + " " +
            std::to_string(ux) + "," + std::to_string(uy));
    },
    [](const char *text) { log("raw_print " + std::string(text)); },
    [](const char *query, dv_query_key_flags flags, dv_bool allow_count) {
        log("query_key " + std::string(query) + " " + std::to_string(flags) + " " + b(allow_count));
        // Here the answer is the return value, whereas menus, commands and text lines answer
        // through a callback.
        return script.key;
    },
    [](int x, int y, dv_bool force, const char *goal) {
        log("getpos " + std::to_string(x) + "," + std::to_string(y) + " " + b(force) + " " + goal);
        return script.pos;
    },
    [](const char *query, dv_bool restricted) {
        log("getdir " + std::string(query) + " " + b(restricted));
        return script.dir;
    },
    [](const char *query, const char *resp, char def) {
        log("yn_function " + std::string(query) + " " + resp + " " + def);
        return script.yn;
    },
    [](const char *query, void *arg, dv_getlin_callback cb) {
        log("getlin " + std::string(query));
        cb(script.line.c_str(), arg);
    },
    [](const char *format, int type, int param, void *arg, dv_getlin_callback cb) {
        log("format " + std::string(format) + " " + std::to_string(type) + " " + std::to_string(param));
        // The text is fixed and differs from the getlin answer, so a mix-up between the two
        // callbacks would show.
        cb("formatted", arg);
    },
    [] { log("delay"); },
    [](int progress) { log("load_progress " + std::to_string(progress)); },
    [](int mode) { log("level_changed " + std::to_string(mode)); },
    [](dv_menulist *menu, dv_bool tombstone, const char *name, int gold, const char *killer, int how,
       int year) {
        log("outrip " + std::to_string(menu->icount) + " " + b(tombstone) + " " + name + " " +
            std::to_string(gold) + " " + killer + " " + std::to_string(how) + " " + std::to_string(year));
        // The list shown with the tombstone is also owned by the slot, though no answer follows.
        dealloc_menulist(menu);
    },
    [] { log("server_cancel"); },
};

// The server's side of the wire: every message framed, parsed and played into the recording table
// as the client library would; an answer travels back the same way, or is replaced by `forged`.
struct Loopback : dvproto::EventSink {
    // Keeps the messages as the server handed them over, before framing, so tests can inspect
    // batching and sequence numbers.
    std::vector<json> sent;
    std::optional<json> answer;
    // When set, it is called for questions only and its result replaces the client's answer.
    // Returning nullopt plays a client that has gone.
    std::function<std::optional<json>(const json &question)> forged;
    static json across(const json &m) {
        const auto frame = dvproto::encode_frame(m);
        EXPECT_TRUE(frame);
        return dvproto::parse_payload(std::string_view(*frame).substr(dvproto::FRAME_HEADER));
    }
    void send(const json &message) override {
        sent.push_back(message);
        const json arrived = across(message);
        // Display events give no answer, so this assignment also clears the one left from the
        // previous question.
        answer = dvproto::dispatch_event(arrived, recording);
        // The forged answer is put in after dispatch, so the recording slot has still run and
        // logged the question.
        if (forged && dvproto::is_question(dvproto::message_kind(arrived)))
            answer = forged(arrived);
        // Answers are framed and parsed as well, so both directions cross the wire format.
        if (answer)
            answer = across(*answer);
    }
    // send() has already produced the answer by the time this is called, so nothing blocks. An
    // empty result tells the server that no answer came.
    std::optional<json> wait_answer(std::int64_t id) override {
        if (answer) {
            // The answer must carry the id of the question being waited for.
            EXPECT_EQ(answer->at("id"), id);
        }
        return answer;
    }
};

class Events : public ::testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        script = Script{};
        dvproto::set_event_sink(&sink);
    }
    // The sink is a member of the fixture, so it must be unregistered before the fixture is
    // destroyed.
    void TearDown() override { dvproto::set_event_sink(nullptr); }
    const dv_window_procs &engine = *dvproto::remote_window_procs();
    Loopback sink;
};

// The ids on offer are 10 and 20. The heading is not a valid pick, which the forged answers rely
// on.
dv_menulist sample_menu() {
    dv_menulist m;
    init_menulist(&m);
    add_menu_txt(&m, "Pick one", MI_HEADING);
    add_menu_item(&m, 10, "ten", 'a', 0);
    add_menu_item(&m, 20, "twenty", 'b', 0);
    return m;
}

// It returns the address of one static list that is set up anew each time, so a caller must be
// done with it before the next call. The stack of 3 is the limit for the pick counts tested below.
dv_objlist *sample_objects() {
    static dv_objlist ol;
    init_objmenulist(&ol);
    dv_objitem *o = add_objitem(&ol);
    std::strcpy(o->caption, "3 arrows");
    o->id = 5, o->role = MI_NORMAL, o->count = 3;
    return &ol;
}

struct MenuResult {
    std::vector<int> ids;
    // 99 is neither a cancel nor a count used here, so a callback that never ran is easy to tell
    // apart.
    int count = 99;
};
void menu_result(const int *ids, int n, void *arg) {
    auto *r = static_cast<MenuResult *>(arg);
    r->count = n;
    // Cancels arrive with a negative count and possibly no array, and then the loop does not run.
    for (int i = 0; ids && i < n; i++)
        r->ids.push_back(ids[i]);
}
void obj_result(const dv_objresult *picks, int n, void *arg) {
    auto *r = static_cast<MenuResult *>(arg);
    r->count = n;
    // Id and count are packed into one number: 2 of object 5 becomes 5 * 100 + 2 = 502. This stays
    // unambiguous for counts below 100.
    for (int i = 0; picks && i < n; i++)
        r->ids.push_back(picks[i].id * 100 + picks[i].count);
}
void text_result(const char *text, void *arg) {
    *static_cast<std::string *>(arg) = text;
}
void command_result(const dv_cmd_and_arg *c, void *arg) {
    auto *s = static_cast<std::string *>(arg);
    *s = std::string(c->cmd) + " " + std::to_string(c->arg.limit) + " " + std::to_string(c->arg.key);
}

} // namespace

TEST_F(Events, EveryCallbackReachesTheClientAndItsAnswerTheEngine) {
    dv_player_info pi{};
    std::strcpy(pi.plname, "Aster");
    pi.hp = 7;
    // Static storage starts zeroed, so only the two squares set below have content.
    static dv_dbuf_entry map[ROWNO][COLNO];
    map[3][2].mon = 12;
    map[0][0].bg = 4;
    std::string command, line, formatted;
    MenuResult menu, objects;
    script.menu_ids = {20};
    script.menu_count = 1;
    script.picks = {{5, 2}};

    // Pairs a call on the engine side with the exact line the client must log for it.
    struct Case {
        std::function<void()> call;
        const char *client_saw;
    } cases[] = {
        {[&] { engine.win_pause(P_MAP); }, "pause 1"},
        {[&] { engine.win_display_buffer("Some text", 1); }, "display_buffer Some text 1"},
        {[&] { engine.win_update_status(&pi); }, "update_status Aster 7"},
        {[&] { engine.win_print_message(42, msgc_mail, "You have mail."); },
         "print_message 42 76 You have mail."},
        {[&] { engine.win_request_command(0, 1, 0, &command, command_result); }, "request_command 010"},
        {[&] {
             // The menu is built inside the lambda because the call hands it over. The result
             // lands in the outer variable, which is checked after the loop.
             dv_menulist m = sample_menu();
             engine.win_display_menu(&m, "Choose", PICK_ONE, PLHINT_LEFT, &menu, menu_result);
         },
         "display_menu 3 Pick one Choose 1 1"},
        {[&] {
             engine.win_display_objects(sample_objects(), "Take", PICK_ANY, PLHINT_CONTAINER, &objects,
                                        obj_result);
         },
         "display_objects 1 3 arrows Take 3 6"},
        {[&] { engine.win_list_items(sample_objects(), 1); }, "list_items 1 1"},
        {[&] { engine.win_update_screen(map, 2, 3); }, "update_screen 12 4 2,3"},
        {[&] { engine.win_raw_print("raw"); }, "raw_print raw"},
        {[&] { EXPECT_EQ(engine.win_query_key("Which?", NQKF_SYMBOL, 1).count, 2); }, "query_key Which? 3 1"},
        {[&] { EXPECT_EQ(engine.win_getpos(1, 2, 1, "a spot").x, 4); }, "getpos 1,2 1 a spot"},
        {[&] { EXPECT_EQ(engine.win_getdir("Where?", 0), DIR_UP); }, "getdir Where? 0"},
        {[&] { EXPECT_EQ(engine.win_yn_function("Really?", "yn", 'n'), 'y'); }, "yn_function Really? yn n"},
        {[&] { engine.win_getlin("Engrave what?", &line, text_result); }, "getlin Engrave what?"},
        {[&] { engine.win_format("%s", 2, 3, &formatted, text_result); }, "format %s 2 3"},
        {[&] { engine.win_delay(); }, "delay"},
        {[&] { engine.win_load_progress(50); }, "load_progress 50"},
        {[&] { engine.win_level_changed(1); }, "level_changed 1"},
        {[&] {
             dv_menulist m = sample_menu();
             engine.win_outrip(&m, 1, "Aster", 40, "a newt", 2, 2027);
         },
         "outrip 3 1 Aster 40 a newt 2 2027"},
        {[&] { engine.win_server_cancel(); }, "server_cancel"},
    };
    for (const Case &c : cases) {
        calls.clear();
        c.call();
        // Display calls would otherwise stay queued and the log would be empty. For questions the
        // flush has nothing left to send.
        dvproto::flush_events();
        // Exactly one line is expected, so a call delivered twice fails as well as one that was
        // lost.
        ASSERT_EQ(calls.size(), 1u) << c.client_saw;
        EXPECT_EQ(calls[0], c.client_saw);
    }
    // The callbacks have filled these variables during the loop. 115 is the code of the 's' key,
    // and 5 is the limit set by the recording slot.
    EXPECT_EQ(command, "search 5 115");
    EXPECT_EQ(menu.count, 1);
    EXPECT_EQ(menu.ids, std::vector<int>{20});
    EXPECT_EQ(objects.ids, std::vector<int>{502});
    EXPECT_EQ(line, "Elbereth");
    EXPECT_EQ(formatted, "formatted");
}

TEST_F(Events, DisplayCallsWaitInOneBatchUntilTheNextQuestion) {
    // Sequence numbers are compared with this starting value, so the test does not depend on
    // events sent earlier in the process.
    const std::uint64_t first = dvproto::last_event_seq();
    engine.win_print_message(1, msgc_mail, "one");
    engine.win_delay();
    engine.win_raw_print("two");
    // Nothing has been sent or played yet, because three display calls alone do not trigger a
    // send.
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(engine.win_getdir("Where?", 0), DIR_UP);
    // The question first pushes out the waiting batch and then goes as a message of its own, which
    // makes two.
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(sink.sent[0]["t"], "batch");
    EXPECT_EQ(sink.sent[0]["events"].size(), 3u);
    // A batch carries the number of its last event: three events after first give first + 3, and
    // the question takes the next number.
    EXPECT_EQ(dvproto::event_seq(sink.sent[0]), first + 3);
    EXPECT_EQ(dvproto::event_seq(sink.sent[1]), first + 4);
    EXPECT_EQ(calls, (std::vector<std::string>{"print_message 1 76 one", "delay", "raw_print two",
                                               "getdir Where? 0"}));
}

TEST_F(Events, TheServerTurnsBadOrMissingAnswersIntoCancels) {
    // It begins with a proper answer to the question's own id and lays the given fields over it,
    // so only those fields can cause a refusal.
    auto forge = [&](json fields) {
        // The fields are captured by copy because the function is stored in the sink and runs
        // after forge has returned.
        sink.forged = [fields](const json &q) {
            json a = dvproto::make_message(dvproto::Kind::answer, q.at("id").get<std::int64_t>());
            a.update(fields);
            return std::optional<json>(a);
        };
    };
    // The callback has run before win_display_menu returns, so the local result is complete when
    // it is handed back.
    auto menu = [&](int how) {
        dv_menulist m = sample_menu();
        MenuResult r;
        engine.win_display_menu(&m, "", how, 0, &r, menu_result);
        return r;
    };
    forge({{"count", 1}, {"ids", {99}}});
    EXPECT_EQ(menu(PICK_ANY).count, -1) << "an id that was not offered";
    forge({{"count", 2}, {"ids", {10, 20}}});
    EXPECT_EQ(menu(PICK_ONE).count, -1) << "two picks where one was asked";
    // The same two picks that PICK_ONE refused are accepted here, so the pick type decides and not
    // the answer's form.
    EXPECT_EQ(menu(PICK_ANY).count, 2);
    forge({{"count", 2}, {"ids", {10, 10}}});
    EXPECT_EQ(menu(PICK_ANY).count, -1) << "the same pick twice";
    forge({{"count", 1}, {"ids", {0}}});
    EXPECT_EQ(menu(PICK_ANY).count, -1) << "the heading's id";
    // -2 is a valid count that must pass through unchanged, apart from the -1 that replaces a bad
    // answer.
    forge({{"count", -2}, {"ids", json::array()}});
    EXPECT_EQ(menu(PICK_ANY).count, -2);

    auto objects = [&] {
        MenuResult r;
        engine.win_display_objects(sample_objects(), "", PICK_ANY, 0, &r, obj_result);
        return r.count;
    };
    // Object 5 is a stack of 3, so taking 4 is refused.
    forge({{"count", 1}, {"picks", {{5, 4}}}});
    EXPECT_EQ(objects(), -1) << "more than the stack";
    forge({{"count", 1}, {"picks", {{5, 3}}}});
    // Taking the whole stack is allowed. The result is 1 because it counts picked objects, not the
    // arrows in them.
    EXPECT_EQ(objects(), 1);

    // 'q' is not in "yn", so the engine gets the default 'n' that was passed with the question.
    forge({{"key", 'q'}});
    EXPECT_EQ(engine.win_yn_function("?", "yn", 'n'), 'n') << "an answer not among the choices";
    forge({{"howclosed", 0}, {"x", 79}, {"y", 0}});
    EXPECT_EQ(engine.win_getpos(3, 4, 0, "").howclosed, DVCR_CLIENT_CANCEL) << "a square off the map";
    forge({{"dir", 11}});
    EXPECT_EQ(engine.win_getdir("", 0), DIR_NONE);
    forge({{"text", std::string(256, 'a')}});
    std::string line;
    engine.win_getlin("", &line, text_result);
    // A refused line comes back as a single escape character, octal 33, which is the same 27 that
    // a refused key gives below.
    EXPECT_EQ(line, "\033") << "a line longer than its buffer";
    forge({{"key", 'a'}, {"count", 3}});
    EXPECT_EQ(engine.win_query_key("", NQKF_SYMBOL, 0).key, 27) << "a count where none was allowed";

    sink.forged = [](const json &) { return std::nullopt; }; // the client is gone
    // A missing answer counts as a cancel by the server, so its results differ from those of a bad
    // answer: -2 instead of -1, and octal 34 instead of 33.
    EXPECT_EQ(menu(PICK_ANY).count, -2);
    EXPECT_EQ(engine.win_getdir("", 0), DIR_SERVERCANCEL);
    EXPECT_EQ(engine.win_getpos(3, 4, 0, "").howclosed, DVCR_SERVER_CANCEL);
    engine.win_getlin("", &line, text_result);
    EXPECT_EQ(line, "\034");
    std::string command = "untouched";
    engine.win_request_command(0, 0, 0, &command, command_result);
    // With no answer there is no command to run, so the callback is not called and the text stays
    // as it was.
    EXPECT_EQ(command, "untouched");
}

TEST_F(Events, TheClientRefusesAMalformedEventBeforeAnySlotRuns) {
    // This event is valid on its own, so a batch that holds it fails only because of its other
    // contents.
    const json good = {{"t", "raw_print"}, {"text", "fine"}, {"seq", 1}};
    auto batch_of = [](std::vector<json> events) {
        return json{{"t", "batch"}, {"seq", 2}, {"events", events}};
    };
    // The messages go straight to dispatch_event without the engine or the sink, since the engine
    // table would not build them.
    struct Case {
        const char *name;
        json message;
    } cases[] = {
        {"an unknown kind", {{"t", "frobnicate"}}},
        {"a request in the event stream", {{"t", "get_roles"}, {"id", 1}}},
        {"a channel out of range", {{"t", "print_message"}, {"turn", 1}, {"channel", 77}, {"text", ""}}},
        {"a question without an id", {{"t", "getdir"}, {"query", ""}, {"restricted", false}}},
        {"a menu pick type out of range",
         {{"t", "display_menu"},
          {"id", 1},
          {"menu", json::array()},
          {"title", ""},
          {"how", 4},
          {"placement", 0}}},
        {"a player off the map", {{"t", "update_screen"}, {"cells", json::array()}, {"ux", 79}, {"uy", 0}}},
        {"a bad event late in a batch", batch_of({good, {{"t", "pause"}, {"reason", 9}}})},
        {"a question inside a batch",
         batch_of({good, {{"t", "getdir"}, {"id", 3}, {"query", ""}, {"restricted", false}}})},
        {"a batch inside a batch", batch_of({good, batch_of({good})})},
        {"a batch without events", {{"t", "batch"}, {"seq", 1}}},
    };
    for (const Case &c : cases) {
        calls.clear();
        EXPECT_THROW(dvproto::dispatch_event(c.message, recording), dvproto::BadMessage) << c.name;
        // In the batch cases a good event comes first. An empty log shows that the whole batch is
        // checked before its first event is played.
        EXPECT_TRUE(calls.empty()) << c.name;
    }
    // As a counterpart, a batch of two good events is played in full and yields no answer.
    EXPECT_FALSE(dvproto::dispatch_event(batch_of({good, good}), recording));
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Events, AClientSlotThatNeverCallsBackAnswersNoCommand) {
    script.answer_command = false;
    std::string command = "untouched";
    engine.win_request_command(0, 0, 0, &command, command_result);
    EXPECT_EQ(command, "untouched");
    // An answer is still sent, with a null command. The server can thus tell a client that gave no
    // command from one that is gone, and it does not run the callback.
    ASSERT_TRUE(sink.answer);
    EXPECT_TRUE(sink.answer->at("command").is_null());
}
