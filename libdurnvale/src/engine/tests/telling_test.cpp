// What the player is told and shown on one lit room: what lies underfoot, how each monster
// attacks, why a rest stopped, what a prayer does, and the map's mark for hidden stairs and traps.
#include "../engine.h"
#include "catalogue.h"
#include "engine_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A lit room of floor from (10, 5) to (20, 10) with the hero at (12, 7), played without a caller:
// the messages stay pending where the test reads them.
struct OneRoom {
    // Members are built in declaration order, so this pointer must stay above g, which binds to
    // the object it owns.
    std::unique_ptr<dv::Game> game = std::make_unique<dv::Game>();
    dv::Game &g = *game;

    OneRoom() {
        dv::init_content();
        g.seed = 11;
        // With a fixed seed the draws from g.rng repeat from run to run, so a test that waits for
        // chance to produce a blow gives the same result each time.
        g.rng.reseed(11);
        g.opt_hunger = false;
        dv::Level &lev = g.levels[1];
        lev.made = true;
        // The bounds cover the floor alone. update_vision widens them by one square on each side
        // to take in the walls, which is why the loop below puts walls at columns 9 and 21 and
        // rows 4 and 11.
        lev.rooms.push_back({10, 5, 20, 10, true});
        for (int y = 0; y < ROWNO; y++)
            for (int x = 0; x < COLNO; x++) {
                dv::Cell &c = lev.at(x, y);
                bool inside = x >= 10 && x <= 20 && y >= 5 && y <= 10;
                bool wall = x >= 9 && x <= 21 && y >= 4 && y <= 11;
                c.typ = inside ? S_room : wall ? (x == 9 || x == 21 ? S_vwall : S_hwall) : S_stone;
                // 0 is the index of the room just pushed, which update_vision uses to look up its
                // lighting; -1 marks the stone outside it.
                c.room = wall ? 0 : -1;
                c.flags = wall ? dv::CF_LIT : 0;
            }
        g.u.z = 1;
        g.u.x = 12, g.u.y = 7;
        dv::S.game = &g;
        dv::S.pending.clear();
        // Vision comes last because it finds the room from the hero's square and copies the cell
        // types into the remembered map.
        dv::update_vision(g);
    }
    // This body runs before the members are destroyed, so the shared S lets go of the game while
    // it still exists.
    ~OneRoom() {
        dv::S.game = nullptr;
        dv::S.pending.clear();
    }

    // Plays one command to its end and returns the messages it left, oldest lines of earlier
    // commands having been cleared first. A limit of 0 or a direction of DIR_NONE leaves that
    // argument unset.
    std::vector<std::string> run(const std::string &name, int limit = 0, int dir = DIR_NONE) {
        dv::S.pending.clear();
        dv::Command c;
        c.name = name;
        if (limit)
            c.argtype |= ARG_LIMIT, c.limit = limit;
        if (dir != DIR_NONE)
            c.argtype |= ARG_DIRECTION, c.dir = dir;
        dv::run_command(g, c);
        dv::Command repeat;
        repeat.name = "repeat";
        // A counted command is carried on by further "repeat" commands for as long as the engine
        // asks. The cap of 100 ends the loop if it never stops asking, and is well above the 20
        // turns used here.
        for (int repeats = 0; dv::wants_repeat(g) && repeats < 100; repeats++)
            dv::run_command(g, repeat);
        std::vector<std::string> said;
        for (const dv::Message &m : dv::S.pending)
            said.push_back(m.text);
        return said;
    }

    // The monster is made hostile whatever make_mon decided, and vision is refreshed so that its
    // square is up to date. The reference lets a test change it further, for example to put it to
    // sleep.
    dv::Mon &monster(const char *kind, int x, int y) {
        dv::Mon *m = dv::make_mon(g, g.lev(), dv::monkind_named(kind), x, y);
        m->peaceful = false;
        dv::update_vision(g);
        return *m;
    }
    // The refresh matters because build_dbuf draws objects from what the hero remembers, not from
    // the floor itself.
    void put(const char *item, int x, int y) {
        dv::place_obj(g.lev(), dv::make_obj(g, dv::itemkind_named(item), 1), x, y);
        dv::update_vision(g);
    }
};

using Lines = std::vector<std::string>;

} // namespace

// Each case dresses the square east of the hero, steps onto it and looks. The line about seeing no
// objects is expected where a feature was named but nothing lies there.
TEST(Telling, LookingHereNamesTheStairsOrTrapThenTheEngravingThenTheObjects) {
    struct Case {
        const char *what;
        short feature;
        bool trap, engraving, dagger;
        Lines expected;
        bool marked; // the map marks the staircase or trap the dagger hides
    } cases[] = {
        {"a dagger on the stairs",
         S_dnstair,
         false,
         false,
         true,
         {"There is a staircase down here.", "You see here a dagger."},
         true},
        {"writing on the stairs",
         S_upstair,
         false,
         true,
         false,
         {"There is a staircase up here.", "Something is written here in the dust. You read: \"Elbereth\".",
          "You see no objects here."},
         false},
        {"a dagger on a known trap",
         S_room,
         true,
         false,
         true,
         {"There is an arrow trap here.", "You see here a dagger."},
         true},
        {"a dagger on the floor", S_room, false, false, true, {"You see here a dagger."}, false},
        {"a fountain",
         S_fountain,
         false,
         false,
         false,
         {"There is a fountain here.", "You see no objects here."},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OneRoom room;
        dv::Cell &here = room.g.lev().at(13, 7);
        here.typ = c.feature;
        // Trap numbers start at 1, since 0 means no trap. Without the seen flag build_dbuf would
        // neither show the trap nor mark it as concealed.
        if (c.trap)
            here.trap = 1, here.flags |= dv::CF_TRAP_SEEN;
        if (c.engraving)
            room.g.lev().engravings.push_back({13, 7, "Elbereth"});
        if (c.dagger)
            room.put("dagger", 13, 7);
        // Whatever the step itself says is dropped, because the next run clears the pending
        // messages before looking.
        room.run("move", 0, DIR_E);
        EXPECT_EQ(room.run("lookhere"), c.expected);
        // Static storage keeps the whole-map array off the stack, and build_dbuf zeroes it on each
        // call, so nothing carries over between cases.
        static dv_dbuf_entry dbuf[ROWNO][COLNO];
        dv::build_dbuf(room.g, dbuf);
        // The buffer is indexed by row and then column. The mark needs a remembered object as well
        // as stairs or a known trap, so the stairs that carry only writing stay unmarked.
        EXPECT_EQ((dbuf[7][13].branding & BRANDING_CONCEALED_TERRAIN) != 0, c.marked);
    }
}

// No look command is given here: the move alone has to report the stairs and the dagger.
TEST(Telling, SteppingOntoHiddenStairsSaysTheyAreThere) {
    OneRoom room;
    room.g.lev().at(13, 7).typ = S_dnstair;
    room.put("dagger", 13, 7);
    EXPECT_EQ(room.run("move", 0, DIR_E),
              (Lines{"There is a staircase down here.", "You see here a dagger."}));
}

TEST(Telling, EachMonsterAttacksInItsOwnWay) {
    struct Case {
        const char *monster, *blow;
    } cases[] = {
        {"jackal", "The jackal bites!"},        {"kobold", "The kobold hits!"},
        {"dwarf", "The dwarf hits!"},           {"giant rat", "The giant rat claws!"},
        {"giant ant", "The giant ant stings!"}, {"grid bug", "The grid bug touches you!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.monster);
        OneRoom room;
        room.monster(c.monster, 13, 7);
        bool struck = false;
        // A single turn may bring no blow, so the hero waits up to 60 turns for the exact line.
        // Hit points are reset before each turn so that earlier wounds don't add up and kill him.
        for (int turn = 0; turn < 60 && !struck; turn++) {
            room.g.u.hp = room.g.u.hpmax = 1000;
            for (const std::string &line : room.run("wait"))
                struck = struck || line == c.blow;
        }
        EXPECT_TRUE(struck);
    }
}

TEST(Telling, ARestThatStopsSaysWhyAndWhatCameIntoView) {
    struct Case {
        const char *command;
        bool kobold;
        long turns;
        Lines expected;
    } cases[] = {
        {"search", true, 1, {"You stop searching.", "You see a kobold."}},
        {"wait", true, 1, {"You stop waiting.", "You see a kobold."}},
        {"search", false, 20, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.kobold ? " with a kobold in sight" : " alone"));
        OneRoom room;
        // Square (19, 9) is inside the lit room but seven columns from the hero, so the kobold is
        // in view without being adjacent.
        if (c.kobold)
            room.monster("kobold", 19, 9).asleep = true;
        long before = room.g.moves;
        // run plays all the repeats, so the difference in moves is the length of the whole rest:
        // 20 turns undisturbed, or 1 when the kobold is seen.
        EXPECT_EQ(room.run(c.command, 20), c.expected);
        EXPECT_EQ(room.g.moves - before, c.turns);
    }
}

TEST(Telling, APrayerInTroubleMendsWithPlainWords) {
    OneRoom room;
    room.g.moves = 1000;
    // One hit point out of 20 is the trouble; the prayer must bring it back to the maximum and say
    // nothing beyond the one line.
    room.g.u.hp = 1, room.g.u.hpmax = 20;
    Lines said = room.run("pray");
    EXPECT_EQ(said, Lines{"You feel much better."});
    EXPECT_EQ(room.g.u.hp, 20);
}

TEST(Telling, TheBannerSpeaksToThePlayer) {
    const char *const *banner = dv_get_copyright_banner();
    // Each of the first three entries must be a real string, since it is turned into a
    // std::string. The searches are case-sensitive.
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(banner[i]);
        EXPECT_EQ(std::string(banner[i]).find("tests"), std::string::npos);
        EXPECT_EQ(std::string(banner[i]).find("client"), std::string::npos);
    }
}

TEST(Telling, WhatASymbolStandsForNamesOnlyWhatThisGameHas) {
    struct Case {
        char symbol;
        const char *answer;
    } cases[] = {
        {')', "The symbol ) stands for: weapons."},
        {'d', "The symbol d stands for: a monster."},
        {']', "The symbol ] stands for nothing in this game."}, // no strange objects, no mimics
        {'*', "The symbol * stands for nothing in this game."}, // no rocks
    };
    enginetest::Sandbox box;
    std::string script = "option seed symbols\noption pet false\n";
    // All the questions go into one scripted game, each as a whatis command followed by its key.
    // The answers are then looked for anywhere in the trace, so their order isn't checked.
    for (const Case &c : cases)
        script += std::string("cmd whatis\nkey ") + c.symbol + "\n";
    std::string trace = box.run("--new", "game.dvgame", script);
    for (const Case &c : cases)
        EXPECT_NE(trace.find(c.answer), std::string::npos) << c.answer << "\n" << trace;
}
