// The monster kinds. A monster's position in this table is its number, which tile numbers and
// level files are built on: entries are only ever appended.
#include "catalogue.h"

// Supplies each monster's name, class number and one further number, looked up by position. An
// entry put in before "acid blob" would move it from 6 to 7 and shift everything after it, so
// additions belong just before the empty closing entry, with NUMMONS leaving room for them.
// Classes are not contiguous: class 53 occurs at 260, 328, 344 and later, so a class cannot be
// treated as one index range. Names are not unique either: "wererat" is both 90 and 261, in
// different classes, so a search by name alone finds whichever comes first.
const permonst mons[NUMMONS + 1] = {
    // 0: class 1, 'a'
    {"giant ant", 1, 3},    // 0
    {"killer bee", 1, 11},  // 1
    {"soldier ant", 1, 4},  // 2
    {"fire ant", 1, 1},     // 3
    {"giant beetle", 1, 2}, // 4
    {"queen bee", 1, 5},    // 5
    // 6: class 2, 'b'
    {"acid blob", 2, 2},       // 6
    {"quivering blob", 2, 15}, // 7
    {"gelatinous cube", 2, 6}, // 8
    // 9: class 3, 'c'
    {"chickatrice", 3, 3}, // 9
    {"cockatrice", 3, 11}, // 10
    {"pyrolisk", 3, 1},    // 11
    // 12: class 4, 'd'
    {"jackal", 4, 3},          // 12
    {"fox", 4, 1},             // 13
    {"coyote", 4, 4},          // 14
    {"werejackal", 4, 35},     // 15
    {"little dog", 4, 7},      // 16
    {"dog", 4, 15},            // 17
    {"large dog", 4, 47},      // 18
    {"dingo", 4, 11},          // 19
    {"wolf", 4, 2},            // 20
    {"werewolf", 4, 34},       // 21
    {"warg", 4, 10},           // 22
    {"winter wolf cub", 4, 6}, // 23
    {"winter wolf", 4, 38},    // 24
    {"hell hound pup", 4, 9},  // 25
    {"hell hound", 4, 41},     // 26
    // 27: class 5, 'e'
    {"gas spore", 5, 7},        // 27
    {"floating eye", 5, 4},     // 28
    {"freezing sphere", 5, 15}, // 29
    {"flaming sphere", 5, 1},   // 30
    {"shocking sphere", 5, 12}, // 31
    // 32: class 6, 'f'
    {"kitten", 6, 7},     // 32
    {"housecat", 6, 15},  // 33
    {"jaguar", 6, 3},     // 34
    {"lynx", 6, 6},       // 35
    {"panther", 6, 0},    // 36
    {"large cat", 6, 47}, // 37
    {"tiger", 6, 11},     // 38
    // 39: class 7, 'g'
    {"gremlin", 7, 2},         // 39
    {"gargoyle", 7, 3},        // 40
    {"winged gargoyle", 7, 5}, // 41
    // 42: class 8, 'h'
    {"hobbit", 8, 2},              // 42
    {"dwarf", 8, 1},               // 43
    {"bugbear", 8, 3},             // 44
    {"dwarf lord", 8, 4},          // 45
    {"dwarf king", 8, 5},          // 46
    {"mind flayer", 8, 13},        // 47
    {"master mind flayer", 8, 45}, // 48
    // 49: class 9, 'i'
    {"manes", 9, 1},      // 49
    {"homunculus", 9, 2}, // 50
    {"imp", 9, 9},        // 51
    {"lemure", 9, 3},     // 52
    {"quasit", 9, 4},     // 53
    {"tengu", 9, 6},      // 54
    // 55: class 10, 'j'
    {"blue jelly", 10, 4},    // 55
    {"spotted jelly", 10, 2}, // 56
    {"ochre jelly", 10, 3},   // 57
    // 58: class 11, 'k'
    {"kobold", 11, 3},         // 58
    {"large kobold", 11, 1},   // 59
    {"kobold lord", 11, 5},    // 60
    {"kobold shaman", 11, 12}, // 61
    // 62: class 12, 'l'
    {"leprechaun", 12, 2}, // 62
    // 63: class 13, 'm'
    {"small mimic", 13, 3}, // 63
    {"large mimic", 13, 1}, // 64
    {"giant mimic", 13, 5}, // 65
    // 66: class 14, 'n'
    {"wood nymph", 14, 2},     // 66
    {"water nymph", 14, 4},    // 67
    {"mountain nymph", 14, 3}, // 68
    // 69: class 15, 'o'
    {"goblin", 15, 7},      // 69
    {"hobgoblin", 15, 3},   // 70
    {"orc", 15, 1},         // 71
    {"hill orc", 15, 11},   // 72
    {"Mordor orc", 15, 2},  // 73
    {"Uruk-hai", 15, 0},    // 74
    {"orc shaman", 15, 12}, // 75
    {"orc-captain", 15, 5}, // 76
    // 77: class 16, 'p'
    {"rock piercer", 16, 7},   // 77
    {"iron piercer", 16, 6},   // 78
    {"glass piercer", 16, 15}, // 79
    // 80: class 17, 'q'
    {"rothe", 17, 3},           // 80
    {"mumak", 17, 7},           // 81
    {"leocrotta", 17, 1},       // 82
    {"wumpus", 17, 6},          // 83
    {"titanothere", 17, 15},    // 84
    {"baluchitherium", 17, 47}, // 85
    {"mastodon", 17, 0},        // 86
    // 87: class 18, 'r'
    {"sewer rat", 18, 3},  // 87
    {"giant rat", 18, 1},  // 88
    {"rabid rat", 18, 2},  // 89
    {"wererat", 18, 35},   // 90
    {"rock mole", 18, 7},  // 91
    {"woodchuck", 18, 10}, // 92
    // 93: class 19, 's'
    {"cave spider", 19, 7},  // 93
    {"centipede", 19, 11},   // 94
    {"giant spider", 19, 5}, // 95
    {"scorpion", 19, 1},     // 96
    // 97: class 20, 't'
    {"lurker above", 20, 7}, // 97
    {"trapper", 20, 2},      // 98
    // 99: class 21, 'u'
    {"white unicorn", 21, 15}, // 99
    {"gray unicorn", 21, 7},   // 100
    {"black unicorn", 21, 0},  // 101
    {"pony", 21, 3},           // 102
    {"horse", 21, 1},          // 103
    {"warhorse", 21, 33},      // 104
    // 105: class 22, 'v'
    {"fog cloud", 22, 7},      // 105
    {"dust vortex", 22, 3},    // 106
    {"ice vortex", 22, 6},     // 107
    {"energy vortex", 22, 12}, // 108
    {"steam vortex", 22, 4},   // 109
    {"fire vortex", 22, 11},   // 110
    // 111: class 23, 'w'
    {"baby long worm", 23, 3},   // 111
    {"baby purple worm", 23, 5}, // 112
    {"long worm", 23, 35},       // 113
    {"purple worm", 23, 37},     // 114
    // 115: class 24, 'x'
    {"grid bug", 24, 5}, // 115
    {"xan", 24, 1},      // 116
    // 117: class 25, 'y'
    {"yellow light", 25, 11}, // 117
    {"black light", 25, 0},   // 118
    // 119: class 26, 'z'
    {"zruty", 26, 3}, // 119
    // 120: class 27, 'A'
    {"couatl", 27, 2},  // 120
    {"Aleax", 27, 9},   // 121
    {"Angel", 27, 15},  // 122
    {"ki-rin", 27, 11}, // 123
    {"Archon", 27, 5},  // 124
    // 125: class 28, 'B'
    {"bat", 28, 3},         // 125
    {"giant bat", 28, 1},   // 126
    {"raven", 28, 0},       // 127
    {"vampire bat", 28, 5}, // 128
    // 129: class 29, 'C'
    {"plains centaur", 29, 3},   // 129
    {"forest centaur", 29, 2},   // 130
    {"mountain centaur", 29, 6}, // 131
    // 132: class 30, 'D'
    {"baby gray dragon", 30, 7},       // 132
    {"baby silver dragon", 30, 14},    // 133
    {"baby shimmering dragon", 30, 6}, // 134
    {"baby red dragon", 30, 1},        // 135
    {"baby white dragon", 30, 15},     // 136
    {"baby orange dragon", 30, 9},     // 137
    {"baby black dragon", 30, 0},      // 138
    {"baby blue dragon", 30, 12},      // 139
    {"baby green dragon", 30, 2},      // 140
    {"baby yellow dragon", 30, 11},    // 141
    {"gray dragon", 30, 39},           // 142
    {"silver dragon", 30, 46},         // 143
    {"shimmering dragon", 30, 38},     // 144
    {"red dragon", 30, 33},            // 145
    {"white dragon", 30, 47},          // 146
    {"orange dragon", 30, 41},         // 147
    {"black dragon", 30, 32},          // 148
    {"blue dragon", 30, 44},           // 149
    {"green dragon", 30, 34},          // 150
    {"yellow dragon", 30, 43},         // 151
    // 152: class 31, 'E'
    {"stalker", 31, 15},        // 152
    {"air elemental", 31, 6},   // 153
    {"fire elemental", 31, 11}, // 154
    {"earth elemental", 31, 3}, // 155
    {"water elemental", 31, 4}, // 156
    // 157: class 32, 'F'
    {"lichen", 32, 10},       // 157
    {"brown mold", 32, 3},    // 158
    {"yellow mold", 32, 11},  // 159
    {"green mold", 32, 2},    // 160
    {"red mold", 32, 1},      // 161
    {"shrieker", 32, 4},      // 162
    {"violet fungus", 32, 5}, // 163
    // 164: class 33, 'G'
    {"gnome", 33, 3},           // 164
    {"gnome lord", 33, 4},      // 165
    {"gnomish wizard", 33, 12}, // 166
    {"gnome king", 33, 5},      // 167
    // 168: class 34, 'H'
    {"giant", 34, 1},        // 168
    {"stone giant", 34, 7},  // 169
    {"hill giant", 34, 6},   // 170
    {"fire giant", 34, 11},  // 171
    {"frost giant", 34, 15}, // 172
    {"storm giant", 34, 4},  // 173
    {"ettin", 34, 12},       // 174
    {"titan", 34, 5},        // 175
    {"minotaur", 34, 3},     // 176
    // 177: class 36, 'J'
    {"jabberwock", 36, 9}, // 177
    // 178: class 37, 'K'
    {"Keystone Kop", 37, 4},    // 178
    {"Kop Sergeant", 37, 12},   // 179
    {"Kop Lieutenant", 37, 14}, // 180
    {"Kop Kaptain", 37, 13},    // 181
    // 182: class 38, 'L'
    {"lich", 38, 3},        // 182
    {"demilich", 38, 1},    // 183
    {"master lich", 38, 5}, // 184
    {"arch-lich", 38, 13},  // 185
    // 186: class 39, 'M'
    {"kobold mummy", 39, 3}, // 186
    {"gnome mummy", 39, 35}, // 187
    {"orc mummy", 39, 7},    // 188
    {"dwarf mummy", 39, 1},  // 189
    {"elf mummy", 39, 2},    // 190
    {"human mummy", 39, 15}, // 191
    {"ettin mummy", 39, 4},  // 192
    {"giant mummy", 39, 6},  // 193
    // 194: class 40, 'N'
    {"red naga hatchling", 40, 1},      // 194
    {"black naga hatchling", 40, 0},    // 195
    {"golden naga hatchling", 40, 11},  // 196
    {"guardian naga hatchling", 40, 2}, // 197
    {"red naga", 40, 33},               // 198
    {"black naga", 40, 32},             // 199
    {"golden naga", 40, 43},            // 200
    {"guardian naga", 40, 34},          // 201
    // 202: class 41, 'O'
    {"ogre", 41, 3},      // 202
    {"ogre lord", 41, 1}, // 203
    {"ogre king", 41, 5}, // 204
    // 205: class 42, 'P'
    {"gray ooze", 42, 7},     // 205
    {"brown pudding", 42, 3}, // 206
    {"black pudding", 42, 0}, // 207
    {"green slime", 42, 2},   // 208
    // 209: class 43, 'Q'
    {"quantum mechanic", 43, 6}, // 209
    // 210: class 44, 'R'
    {"rust monster", 44, 3}, // 210
    {"disenchanter", 44, 4}, // 211
    // 212: class 45, 'S'
    {"garter snake", 45, 2},   // 212
    {"snake", 45, 3},          // 213
    {"water moccasin", 45, 1}, // 214
    {"pit viper", 45, 4},      // 215
    {"python", 45, 5},         // 216
    {"cobra", 45, 12},         // 217
    // 218: class 46, 'T'
    {"troll", 46, 3},       // 218
    {"ice troll", 46, 15},  // 219
    {"rock troll", 46, 6},  // 220
    {"water troll", 46, 4}, // 221
    {"Olog-hai", 46, 5},    // 222
    // 223: class 47, 'U'
    {"umber hulk", 47, 3}, // 223
    // 224: class 48, 'V'
    {"vampire", 48, 1},           // 224
    {"vampire lord", 48, 4},      // 225
    {"Vlad the Impaler", 48, 13}, // 226
    // 227: class 49, 'W'
    {"barrow wight", 49, 7}, // 227
    {"wraith", 49, 0},       // 228
    {"Nazgul", 49, 5},       // 229
    {"ghost", 49, 15},       // 230
    {"shade", 49, 12},       // 231
    // 232: class 50, 'X'
    {"xorn", 50, 3}, // 232
    // 233: class 51, 'Y'
    {"monkey", 51, 7},          // 233
    {"ape", 51, 1},             // 234
    {"owlbear", 51, 3},         // 235
    {"yeti", 51, 15},           // 236
    {"carnivorous ape", 51, 0}, // 237
    {"sasquatch", 51, 6},       // 238
    // 239: class 52, 'Z'
    {"kobold zombie", 52, 3}, // 239
    {"gnome zombie", 52, 35}, // 240
    {"orc zombie", 52, 7},    // 241
    {"dwarf zombie", 52, 1},  // 242
    {"elf zombie", 52, 2},    // 243
    {"human zombie", 52, 15}, // 244
    {"ettin zombie", 52, 4},  // 245
    {"giant zombie", 52, 6},  // 246
    {"ghoul", 52, 9},         // 247
    {"skeleton", 52, 11},     // 248
    // 249: class 54, '''
    {"straw golem", 54, 9},   // 249
    {"paper golem", 54, 15},  // 250
    {"rope golem", 54, 4},    // 251
    {"gold golem", 54, 11},   // 252
    {"leather golem", 54, 3}, // 253
    {"wood golem", 54, 35},   // 254
    {"flesh golem", 54, 1},   // 255
    {"clay golem", 54, 33},   // 256
    {"stone golem", 54, 7},   // 257
    {"glass golem", 54, 2},   // 258
    {"iron golem", 54, 6},    // 259
    // 260: class 53, '@'
    {"human", 53, 15},            // 260
    {"wererat", 53, 3},           // 261
    {"werejackal", 53, 35},       // 262
    {"werewolf", 53, 34},         // 263
    {"elf", 53, 2},               // 264
    {"Woodland-elf", 53, 2},      // 265
    {"Green-elf", 53, 10},        // 266
    {"Grey-elf", 53, 7},          // 267
    {"elf-lord", 53, 12},         // 268
    {"Elvenking", 53, 5},         // 269
    {"doppelganger", 53, 38},     // 270
    {"nurse", 53, 15},            // 271
    {"shopkeeper", 53, 14},       // 272
    {"guard", 53, 4},             // 273
    {"prisoner", 53, 39},         // 274
    {"Oracle", 53, 44},           // 275
    {"aligned priest", 53, 11},   // 276
    {"high priest", 53, 43},      // 277
    {"soldier", 53, 1},           // 278
    {"sergeant", 53, 33},         // 279
    {"lieutenant", 53, 9},        // 280
    {"captain", 53, 41},          // 281
    {"watchman", 53, 6},          // 282
    {"watch captain", 53, 38},    // 283
    {"Medusa", 53, 42},           // 284
    {"Wizard of Yendor", 53, 45}, // 285
    {"Croesus", 53, 36},          // 286
    // 287: class 55, '&'
    {"water demon", 55, 4},  // 287
    {"horned devil", 55, 3}, // 288
    {"succubus", 55, 7},     // 289
    {"incubus", 55, 7},      // 290
    {"erinys", 55, 10},      // 291
    {"barbed devil", 55, 1}, // 292
    {"marilith", 55, 6},     // 293
    {"vrock", 55, 2},        // 294
    {"hezrou", 55, 9},       // 295
    {"bone devil", 55, 39},  // 296
    {"ice devil", 55, 15},   // 297
    {"nalfeshnee", 55, 12},  // 298
    {"pit fiend", 55, 5},    // 299
    {"balrog", 55, 37},      // 300
    {"Juiblex", 55, 42},     // 301
    {"Yeenoghu", 55, 13},    // 302
    {"Orcus", 55, 13},       // 303
    {"Geryon", 55, 13},      // 304
    {"Dispater", 55, 13},    // 305
    {"Baalzebub", 55, 13},   // 306
    {"Asmodeus", 55, 13},    // 307
    {"Demogorgon", 55, 13},  // 308
    {"Death", 55, 45},       // 309
    {"Pestilence", 55, 45},  // 310
    {"Famine", 55, 45},      // 311
    {"djinni", 55, 11},      // 312
    {"sandestin", 55, 41},   // 313
    // 314: class 56, ';'
    {"jellyfish", 56, 4},     // 314
    {"piranha", 56, 1},       // 315
    {"shark", 56, 7},         // 316
    {"giant eel", 56, 6},     // 317
    {"electric eel", 56, 12}, // 318
    {"kraken", 56, 5},        // 319
    // 320: class 57, ':'
    {"newt", 57, 11},          // 320
    {"gecko", 57, 10},         // 321
    {"iguana", 57, 1},         // 322
    {"baby crocodile", 57, 3}, // 323
    {"lizard", 57, 2},         // 324
    {"chameleon", 57, 7},      // 325
    {"crocodile", 57, 35},     // 326
    {"salamander", 57, 9},     // 327
    // 328: class 53, '@'
    {"archeologist", 53, 47}, // 328
    {"barbarian", 53, 47},    // 329
    {"caveman", 53, 47},      // 330
    {"cavewoman", 53, 47},    // 331
    {"healer", 53, 47},       // 332
    {"knight", 53, 47},       // 333
    {"monk", 53, 47},         // 334
    {"priest", 53, 47},       // 335
    {"priestess", 53, 47},    // 336
    {"ranger", 53, 47},       // 337
    {"rogue", 53, 47},        // 338
    {"samurai", 53, 47},      // 339
    {"tourist", 53, 47},      // 340
    {"valkyrie", 53, 47},     // 341
    {"wizard", 53, 47},       // 342
    // 343: class 58, '~'
    {"long worm tail", 58, 3}, // 343
    // 344: class 53, '@'
    {"Lord Carnarvon", 53, 13},    // 344
    {"Pelias", 53, 13},            // 345
    {"Shaman Karnov", 53, 13},     // 346
    {"Hippocrates", 53, 13},       // 347
    {"King Arthur", 53, 13},       // 348
    {"Grand Master", 53, 13},      // 349
    {"Arch Priest", 53, 15},       // 350
    {"Orion", 53, 13},             // 351
    {"Master of Thieves", 53, 13}, // 352
    {"Lord Sato", 53, 13},         // 353
    {"Twoflower", 53, 13},         // 354
    {"Norn", 53, 13},              // 355
    {"Neferet the Green", 53, 10}, // 356
    // 357: class 55, '&'
    {"Minion of Huhetotl", 55, 13}, // 357
    // 358: class 53, '@'
    {"Thoth Amon", 53, 13}, // 358
    // 359: class 30, 'D'
    {"Chromatic Dragon", 30, 13}, // 359
    // 360: class 34, 'H'
    {"Cyclops", 34, 13}, // 360
    // 361: class 30, 'D'
    {"Ixoth", 30, 13}, // 361
    // 362: class 53, '@'
    {"Master Kaen", 53, 13}, // 362
    // 363: class 55, '&'
    {"Nalzok", 55, 13}, // 363
    // 364: class 19, 's'
    {"Scorpius", 19, 13}, // 364
    // 365: class 53, '@'
    {"Master Assassin", 53, 13},  // 365
    {"Ashikaga Takauji", 53, 13}, // 366
    // 367: class 34, 'H'
    {"Lord Surtur", 34, 13}, // 367
    // 368: class 53, '@'
    {"Dark One", 53, 13},    // 368
    {"student", 53, 39},     // 369
    {"chieftain", 53, 39},   // 370
    {"neanderthal", 53, 39}, // 371
    {"attendant", 53, 39},   // 372
    {"page", 53, 39},        // 373
    {"abbot", 53, 39},       // 374
    {"acolyte", 53, 39},     // 375
    {"hunter", 53, 39},      // 376
    {"thug", 53, 39},        // 377
    {"ninja", 53, 39},       // 378
    {"roshi", 53, 39},       // 379
    {"guide", 53, 39},       // 380
    {"warrior", 53, 39},     // 381
    {"apprentice", 53, 39},  // 382
    {"", 0, 0},
};
