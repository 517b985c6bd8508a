// Level descriptions for the level compiler's benchmarks: any number of levels, each named
// l<N> so that each gets its own file.
#pragma once

#include <cstdio>
#include <string>

// Alternates a maze level with a map block and a room level with subrooms and corridors.
inline std::string generated_file(int levels) {
    std::string text;
    char name[16];
    for (int i = 0; i < levels; i++) {
        snprintf(name, sizeof name, "l%d", i % 1000000);
        if (i % 2 == 0) {
            text += std::string("MAZE: \"") + name + "\", ' '\nGEOMETRY: center, center\nMAP\n";
            for (int row = 0; row < 10; row++)
                text += row == 0 || row == 9 ? "--------------------\n" : "|..................|\n";
            text +=
                "ENDMAP\nREGION: (1,1,18,8), lit, \"ordinary\"\n"
                "MONSTER: 'o', \"hill orc\", (3,3), asleep\nOBJECT: '%', \"corpse\", (4,4), \"jackal\", 0\n"
                "TRAP: \"pit\", (5,5)\nWALLIFY\n";
        } else {
            text += std::string("LEVEL: \"") + name +
                    "\"\n"
                    "ROOM: \"ordinary\", lit, (1,1), (left,top), (5,4)\nNAME: \"a\"\n"
                    "MONSTER: 'd', \"jackal\", random\n"
                    "SUBROOM: \"shop\", lit, (1,1), (2,2), \"a\"\nCHANCE: 50\n"
                    "ROOM: \"ordinary\", random, random, random, random\n"
                    "CORRIDOR: (0, east, random), (2, west, random)\n";
        }
    }
    return text;
}
