// The object kinds, grouped by class in class order. An object's position is its number, which
// tile numbers and level files are built on.
#include "catalogue.h"

#include <cstdlib>
#include <cstring>

const objclass const_objects[NUM_OBJECTS + 1] = {
    // 0: illegal objects
    {ILLEGAL_CLASS, 0}, // 0 strange object
    // 1: weapons
    {WEAPON_CLASS, 6},  // 1 arrow
    {WEAPON_CLASS, 3},  // 2 elven arrow
    {WEAPON_CLASS, 0},  // 3 orcish arrow
    {WEAPON_CLASS, 7},  // 4 silver arrow
    {WEAPON_CLASS, 6},  // 5 ya
    {WEAPON_CLASS, 6},  // 6 crossbow bolt
    {WEAPON_CLASS, 6},  // 7 dart
    {WEAPON_CLASS, 6},  // 8 shuriken
    {WEAPON_CLASS, 3},  // 9 boomerang
    {WEAPON_CLASS, 6},  // 10 spear
    {WEAPON_CLASS, 3},  // 11 elven spear
    {WEAPON_CLASS, 0},  // 12 orcish spear
    {WEAPON_CLASS, 6},  // 13 dwarvish spear
    {WEAPON_CLASS, 7},  // 14 silver spear
    {WEAPON_CLASS, 6},  // 15 javelin
    {WEAPON_CLASS, 6},  // 16 trident
    {WEAPON_CLASS, 6},  // 17 dagger
    {WEAPON_CLASS, 3},  // 18 elven dagger
    {WEAPON_CLASS, 0},  // 19 orcish dagger
    {WEAPON_CLASS, 7},  // 20 silver dagger
    {WEAPON_CLASS, 6},  // 21 athame
    {WEAPON_CLASS, 6},  // 22 scalpel
    {WEAPON_CLASS, 6},  // 23 knife
    {WEAPON_CLASS, 6},  // 24 stiletto
    {WEAPON_CLASS, 15}, // 25 worm tooth
    {WEAPON_CLASS, 15}, // 26 crysknife
    {WEAPON_CLASS, 6},  // 27 axe
    {WEAPON_CLASS, 6},  // 28 battle-axe
    {WEAPON_CLASS, 6},  // 29 short sword
    {WEAPON_CLASS, 3},  // 30 elven short sword
    {WEAPON_CLASS, 0},  // 31 orcish short sword
    {WEAPON_CLASS, 6},  // 32 dwarvish short sword
    {WEAPON_CLASS, 6},  // 33 scimitar
    {WEAPON_CLASS, 7},  // 34 silver saber
    {WEAPON_CLASS, 6},  // 35 broadsword
    {WEAPON_CLASS, 3},  // 36 elven broadsword
    {WEAPON_CLASS, 6},  // 37 long sword
    {WEAPON_CLASS, 6},  // 38 two-handed sword
    {WEAPON_CLASS, 6},  // 39 katana
    {WEAPON_CLASS, 6},  // 40 tsurugi
    {WEAPON_CLASS, 0},  // 41 runesword
    {WEAPON_CLASS, 6},  // 42 partisan
    {WEAPON_CLASS, 6},  // 43 ranseur
    {WEAPON_CLASS, 6},  // 44 spetum
    {WEAPON_CLASS, 6},  // 45 glaive
    {WEAPON_CLASS, 6},  // 46 lance
    {WEAPON_CLASS, 6},  // 47 halberd
    {WEAPON_CLASS, 6},  // 48 bardiche
    {WEAPON_CLASS, 6},  // 49 voulge
    {WEAPON_CLASS, 6},  // 50 dwarvish mattock
    {WEAPON_CLASS, 6},  // 51 fauchard
    {WEAPON_CLASS, 6},  // 52 guisarme
    {WEAPON_CLASS, 6},  // 53 bill-guisarme
    {WEAPON_CLASS, 6},  // 54 lucern hammer
    {WEAPON_CLASS, 6},  // 55 bec de corbin
    {WEAPON_CLASS, 6},  // 56 mace
    {WEAPON_CLASS, 6},  // 57 morning star
    {WEAPON_CLASS, 6},  // 58 war hammer
    {WEAPON_CLASS, 3},  // 59 club
    {WEAPON_CLASS, 3},  // 60 rubber hose
    {WEAPON_CLASS, 3},  // 61 quarterstaff
    {WEAPON_CLASS, 6},  // 62 aklys
    {WEAPON_CLASS, 6},  // 63 flail
    {WEAPON_CLASS, 3},  // 64 bullwhip
    {WEAPON_CLASS, 3},  // 65 bow
    {WEAPON_CLASS, 3},  // 66 elven bow
    {WEAPON_CLASS, 0},  // 67 orcish bow
    {WEAPON_CLASS, 3},  // 68 yumi
    {WEAPON_CLASS, 3},  // 69 sling
    {WEAPON_CLASS, 3},  // 70 crossbow
    // 71: armor
    {ARMOR_CLASS, 3},  // 71 elven leather helm
    {ARMOR_CLASS, 0},  // 72 orcish helm
    {ARMOR_CLASS, 6},  // 73 dwarvish iron helm
    {ARMOR_CLASS, 3},  // 74 fedora
    {ARMOR_CLASS, 4},  // 75 cornuthaum
    {ARMOR_CLASS, 4},  // 76 dunce cap
    {ARMOR_CLASS, 0},  // 77 dented pot
    {ARMOR_CLASS, 6},  // 78 helmet
    {ARMOR_CLASS, 2},  // 79 helm of brilliance
    {ARMOR_CLASS, 6},  // 80 helm of opposite alignment
    {ARMOR_CLASS, 6},  // 81 helm of telepathy
    {ARMOR_CLASS, 7},  // 82 gray dragon scale mail
    {ARMOR_CLASS, 14}, // 83 silver dragon scale mail
    {ARMOR_CLASS, 6},  // 84 shimmering dragon scale mail
    {ARMOR_CLASS, 1},  // 85 red dragon scale mail
    {ARMOR_CLASS, 15}, // 86 white dragon scale mail
    {ARMOR_CLASS, 9},  // 87 orange dragon scale mail
    {ARMOR_CLASS, 0},  // 88 black dragon scale mail
    {ARMOR_CLASS, 4},  // 89 blue dragon scale mail
    {ARMOR_CLASS, 2},  // 90 green dragon scale mail
    {ARMOR_CLASS, 11}, // 91 yellow dragon scale mail
    {ARMOR_CLASS, 7},  // 92 gray dragon scales
    {ARMOR_CLASS, 14}, // 93 silver dragon scales
    {ARMOR_CLASS, 6},  // 94 shimmering dragon scales
    {ARMOR_CLASS, 1},  // 95 red dragon scales
    {ARMOR_CLASS, 15}, // 96 white dragon scales
    {ARMOR_CLASS, 9},  // 97 orange dragon scales
    {ARMOR_CLASS, 0},  // 98 black dragon scales
    {ARMOR_CLASS, 4},  // 99 blue dragon scales
    {ARMOR_CLASS, 2},  // 100 green dragon scales
    {ARMOR_CLASS, 11}, // 101 yellow dragon scales
    {ARMOR_CLASS, 6},  // 102 plate mail
    {ARMOR_CLASS, 15}, // 103 crystal plate mail
    {ARMOR_CLASS, 11}, // 104 bronze plate mail
    {ARMOR_CLASS, 6},  // 105 splint mail
    {ARMOR_CLASS, 6},  // 106 banded mail
    {ARMOR_CLASS, 6},  // 107 dwarvish mithril-coat
    {ARMOR_CLASS, 6},  // 108 elven mithril-coat
    {ARMOR_CLASS, 6},  // 109 chain mail
    {ARMOR_CLASS, 0},  // 110 orcish chain mail
    {ARMOR_CLASS, 6},  // 111 scale mail
    {ARMOR_CLASS, 3},  // 112 studded leather armor
    {ARMOR_CLASS, 6},  // 113 ring mail
    {ARMOR_CLASS, 0},  // 114 orcish ring mail
    {ARMOR_CLASS, 3},  // 115 leather armor
    {ARMOR_CLASS, 0},  // 116 leather jacket
    {ARMOR_CLASS, 5},  // 117 Hawaiian shirt
    {ARMOR_CLASS, 15}, // 118 T-shirt
    {ARMOR_CLASS, 7},  // 119 mummy wrapping
    {ARMOR_CLASS, 0},  // 120 elven cloak
    {ARMOR_CLASS, 0},  // 121 orcish cloak
    {ARMOR_CLASS, 3},  // 122 dwarvish cloak
    {ARMOR_CLASS, 3},  // 123 oilskin cloak
    {ARMOR_CLASS, 1},  // 124 robe
    {ARMOR_CLASS, 15}, // 125 alchemy smock
    {ARMOR_CLASS, 3},  // 126 leather cloak
    {ARMOR_CLASS, 3},  // 127 cloak of protection
    {ARMOR_CLASS, 13}, // 128 cloak of invisibility
    {ARMOR_CLASS, 15}, // 129 cloak of magic resistance
    {ARMOR_CLASS, 3},  // 130 cloak of displacement
    {ARMOR_CLASS, 3},  // 131 small shield
    {ARMOR_CLASS, 2},  // 132 elven shield
    {ARMOR_CLASS, 6},  // 133 Uruk-hai shield
    {ARMOR_CLASS, 1},  // 134 orcish shield
    {ARMOR_CLASS, 6},  // 135 large shield
    {ARMOR_CLASS, 6},  // 136 dwarvish roundshield
    {ARMOR_CLASS, 7},  // 137 shield of reflection
    {ARMOR_CLASS, 3},  // 138 leather gloves
    {ARMOR_CLASS, 3},  // 139 gauntlets of fumbling
    {ARMOR_CLASS, 3},  // 140 gauntlets of power
    {ARMOR_CLASS, 3},  // 141 gauntlets of dexterity
    {ARMOR_CLASS, 3},  // 142 low boots
    {ARMOR_CLASS, 6},  // 143 iron shoes
    {ARMOR_CLASS, 3},  // 144 high boots
    {ARMOR_CLASS, 3},  // 145 speed boots
    {ARMOR_CLASS, 3},  // 146 water walking boots
    {ARMOR_CLASS, 3},  // 147 jumping boots
    {ARMOR_CLASS, 3},  // 148 elven boots
    {ARMOR_CLASS, 3},  // 149 kicking boots
    {ARMOR_CLASS, 3},  // 150 fumble boots
    {ARMOR_CLASS, 3},  // 151 levitation boots
    // 152: rings
    {RING_CLASS, 3},  // 152 adornment
    {RING_CLASS, 7},  // 153 gain strength
    {RING_CLASS, 7},  // 154 gain constitution
    {RING_CLASS, 1},  // 155 increase accuracy
    {RING_CLASS, 9},  // 156 increase damage
    {RING_CLASS, 0},  // 157 protection
    {RING_CLASS, 7},  // 158 regeneration
    {RING_CLASS, 3},  // 159 searching
    {RING_CLASS, 2},  // 160 stealth
    {RING_CLASS, 11}, // 161 sustain ability
    {RING_CLASS, 1},  // 162 levitation
    {RING_CLASS, 6},  // 163 hunger
    {RING_CLASS, 4},  // 164 aggravate monster
    {RING_CLASS, 1},  // 165 conflict
    {RING_CLASS, 15}, // 166 warning
    {RING_CLASS, 15}, // 167 poison resistance
    {RING_CLASS, 6},  // 168 fire resistance
    {RING_CLASS, 11}, // 169 cold resistance
    {RING_CLASS, 11}, // 170 shock resistance
    {RING_CLASS, 6},  // 171 free action
    {RING_CLASS, 6},  // 172 slow digestion
    {RING_CLASS, 7},  // 173 teleportation
    {RING_CLASS, 11}, // 174 teleport control
    {RING_CLASS, 15}, // 175 polymorph
    {RING_CLASS, 10}, // 176 polymorph control
    {RING_CLASS, 6},  // 177 invisibility
    {RING_CLASS, 6},  // 178 see invisible
    {RING_CLASS, 14}, // 179 protection from shape changers
    // 180: amulets
    {AMULET_CLASS, 6}, // 180 amulet of ESP
    {AMULET_CLASS, 6}, // 181 amulet of life saving
    {AMULET_CLASS, 6}, // 182 amulet of strangulation
    {AMULET_CLASS, 6}, // 183 amulet of restful sleep
    {AMULET_CLASS, 6}, // 184 amulet versus poison
    {AMULET_CLASS, 6}, // 185 amulet of change
    {AMULET_CLASS, 6}, // 186 amulet of unchanging
    {AMULET_CLASS, 6}, // 187 amulet of reflection
    {AMULET_CLASS, 6}, // 188 amulet of magical breathing
    {AMULET_CLASS, 6}, // 189 cheap plastic imitation of the Amulet of Yendor
    {AMULET_CLASS, 6}, // 190 Amulet of Yendor
    // 191: tools
    {TOOL_CLASS, 3},  // 191 large box
    {TOOL_CLASS, 3},  // 192 chest
    {TOOL_CLASS, 15}, // 193 ice box
    {TOOL_CLASS, 3},  // 194 sack
    {TOOL_CLASS, 3},  // 195 oilskin sack
    {TOOL_CLASS, 3},  // 196 bag of holding
    {TOOL_CLASS, 3},  // 197 bag of tricks
    {TOOL_CLASS, 6},  // 198 skeleton key
    {TOOL_CLASS, 6},  // 199 lock pick
    {TOOL_CLASS, 15}, // 200 credit card
    {TOOL_CLASS, 15}, // 201 tallow candle
    {TOOL_CLASS, 15}, // 202 wax candle
    {TOOL_CLASS, 11}, // 203 brass lantern
    {TOOL_CLASS, 11}, // 204 oil lamp
    {TOOL_CLASS, 11}, // 205 magic lamp
    {TOOL_CLASS, 0},  // 206 expensive camera
    {TOOL_CLASS, 7},  // 207 mirror
    {TOOL_CLASS, 14}, // 208 crystal ball
    {TOOL_CLASS, 14}, // 209 lenses
    {TOOL_CLASS, 0},  // 210 blindfold
    {TOOL_CLASS, 5},  // 211 towel
    {TOOL_CLASS, 3},  // 212 saddle
    {TOOL_CLASS, 3},  // 213 leash
    {TOOL_CLASS, 6},  // 214 stethoscope
    {TOOL_CLASS, 6},  // 215 tinning kit
    {TOOL_CLASS, 6},  // 216 tin opener
    {TOOL_CLASS, 6},  // 217 can of grease
    {TOOL_CLASS, 7},  // 218 figurine
    {TOOL_CLASS, 1},  // 219 magic marker
    {TOOL_CLASS, 1},  // 220 land mine
    {TOOL_CLASS, 6},  // 221 beartrap
    {TOOL_CLASS, 6},  // 222 tin whistle
    {TOOL_CLASS, 6},  // 223 magic whistle
    {TOOL_CLASS, 3},  // 224 wooden flute
    {TOOL_CLASS, 3},  // 225 magic flute
    {TOOL_CLASS, 15}, // 226 tooled horn
    {TOOL_CLASS, 15}, // 227 frost horn
    {TOOL_CLASS, 15}, // 228 fire horn
    {TOOL_CLASS, 15}, // 229 horn of plenty
    {TOOL_CLASS, 3},  // 230 wooden harp
    {TOOL_CLASS, 3},  // 231 magic harp
    {TOOL_CLASS, 11}, // 232 bell
    {TOOL_CLASS, 11}, // 233 bugle
    {TOOL_CLASS, 3},  // 234 leather drum
    {TOOL_CLASS, 3},  // 235 drum of earthquake
    {TOOL_CLASS, 6},  // 236 pick-axe
    {TOOL_CLASS, 6},  // 237 grappling hook
    {TOOL_CLASS, 15}, // 238 unicorn horn
    {TOOL_CLASS, 11}, // 239 Candelabrum of Invocation
    {TOOL_CLASS, 7},  // 240 Bell of Opening
    // 241: food
    {FOOD_CLASS, 3},  // 241 tripe ration
    {FOOD_CLASS, 3},  // 242 corpse
    {FOOD_CLASS, 15}, // 243 egg
    {FOOD_CLASS, 3},  // 244 meatball
    {FOOD_CLASS, 3},  // 245 meat stick
    {FOOD_CLASS, 3},  // 246 huge chunk of meat
    {FOOD_CLASS, 3},  // 247 meat ring
    {FOOD_CLASS, 2},  // 248 kelp frond
    {FOOD_CLASS, 2},  // 249 eucalyptus leaf
    {FOOD_CLASS, 1},  // 250 apple
    {FOOD_CLASS, 9},  // 251 orange
    {FOOD_CLASS, 10}, // 252 pear
    {FOOD_CLASS, 10}, // 253 melon
    {FOOD_CLASS, 11}, // 254 banana
    {FOOD_CLASS, 9},  // 255 carrot
    {FOOD_CLASS, 2},  // 256 sprig of wolfsbane
    {FOOD_CLASS, 15}, // 257 clove of garlic
    {FOOD_CLASS, 3},  // 258 slime mold
    {FOOD_CLASS, 11}, // 259 lump of royal jelly
    {FOOD_CLASS, 15}, // 260 cream pie
    {FOOD_CLASS, 3},  // 261 candy bar
    {FOOD_CLASS, 11}, // 262 fortune cookie
    {FOOD_CLASS, 11}, // 263 pancake
    {FOOD_CLASS, 15}, // 264 lembas wafer
    {FOOD_CLASS, 3},  // 265 cram ration
    {FOOD_CLASS, 3},  // 266 food ration
    {FOOD_CLASS, 3},  // 267 K-ration
    {FOOD_CLASS, 3},  // 268 C-ration
    {FOOD_CLASS, 6},  // 269 tin
    // 270: potions
    {POTION_CLASS, 1},  // 270 gain ability
    {POTION_CLASS, 13}, // 271 restore ability
    {POTION_CLASS, 9},  // 272 confusion
    {POTION_CLASS, 11}, // 273 blindness
    {POTION_CLASS, 10}, // 274 paralysis
    {POTION_CLASS, 2},  // 275 speed
    {POTION_CLASS, 6},  // 276 levitation
    {POTION_CLASS, 6},  // 277 hallucination
    {POTION_CLASS, 12}, // 278 invisibility
    {POTION_CLASS, 5},  // 279 see invisible
    {POTION_CLASS, 5},  // 280 healing
    {POTION_CLASS, 1},  // 281 extra healing
    {POTION_CLASS, 15}, // 282 gain level
    {POTION_CLASS, 3},  // 283 enlightenment
    {POTION_CLASS, 15}, // 284 monster detection
    {POTION_CLASS, 7},  // 285 object detection
    {POTION_CLASS, 15}, // 286 gain energy
    {POTION_CLASS, 7},  // 287 sleeping
    {POTION_CLASS, 0},  // 288 full healing
    {POTION_CLASS, 11}, // 289 polymorph
    {POTION_CLASS, 11}, // 290 wonder
    {POTION_CLASS, 3},  // 291 booze
    {POTION_CLASS, 6},  // 292 sickness
    {POTION_CLASS, 0},  // 293 fruit juice
    {POTION_CLASS, 15}, // 294 acid
    {POTION_CLASS, 3},  // 295 oil
    {POTION_CLASS, 6},  // 296 water
    // 297: scrolls
    {SCROLL_CLASS, 15}, // 297 enchant armor
    {SCROLL_CLASS, 15}, // 298 destroy armor
    {SCROLL_CLASS, 15}, // 299 confuse monster
    {SCROLL_CLASS, 15}, // 300 scare monster
    {SCROLL_CLASS, 15}, // 301 remove curse
    {SCROLL_CLASS, 15}, // 302 enchant weapon
    {SCROLL_CLASS, 15}, // 303 create monster
    {SCROLL_CLASS, 15}, // 304 taming
    {SCROLL_CLASS, 15}, // 305 genocide
    {SCROLL_CLASS, 15}, // 306 light
    {SCROLL_CLASS, 15}, // 307 teleportation
    {SCROLL_CLASS, 15}, // 308 gold detection
    {SCROLL_CLASS, 15}, // 309 food detection
    {SCROLL_CLASS, 15}, // 310 identify
    {SCROLL_CLASS, 15}, // 311 magic mapping
    {SCROLL_CLASS, 15}, // 312 amnesia
    {SCROLL_CLASS, 15}, // 313 fire
    {SCROLL_CLASS, 15}, // 314 earth
    {SCROLL_CLASS, 15}, // 315 punishment
    {SCROLL_CLASS, 15}, // 316 charging
    {SCROLL_CLASS, 15}, // 317 stinking cloud
    {SCROLL_CLASS, 15}, // 318 FOOBIE BLETCH
    {SCROLL_CLASS, 15}, // 319 TEMOV
    {SCROLL_CLASS, 15}, // 320 GARVEN DEH
    {SCROLL_CLASS, 15}, // 321 READ ME
    {SCROLL_CLASS, 15}, // 322 blank paper
    // 323: spellbooks
    {SPELLBOOK_CLASS, 15}, // 323 dig
    {SPELLBOOK_CLASS, 15}, // 324 magic missile
    {SPELLBOOK_CLASS, 15}, // 325 fireball
    {SPELLBOOK_CLASS, 15}, // 326 cone of cold
    {SPELLBOOK_CLASS, 15}, // 327 sleep
    {SPELLBOOK_CLASS, 15}, // 328 finger of death
    {SPELLBOOK_CLASS, 3},  // 329 light
    {SPELLBOOK_CLASS, 3},  // 330 detect monsters
    {SPELLBOOK_CLASS, 15}, // 331 healing
    {SPELLBOOK_CLASS, 13}, // 332 knock
    {SPELLBOOK_CLASS, 1},  // 333 force bolt
    {SPELLBOOK_CLASS, 9},  // 334 confuse monster
    {SPELLBOOK_CLASS, 11}, // 335 cure blindness
    {SPELLBOOK_CLASS, 5},  // 336 drain life
    {SPELLBOOK_CLASS, 10}, // 337 slow monster
    {SPELLBOOK_CLASS, 2},  // 338 wizard lock
    {SPELLBOOK_CLASS, 14}, // 339 create monster
    {SPELLBOOK_CLASS, 12}, // 340 cause fear
    {SPELLBOOK_CLASS, 4},  // 341 clairvoyance
    {SPELLBOOK_CLASS, 4},  // 342 cure sickness
    {SPELLBOOK_CLASS, 5},  // 343 charm monster
    {SPELLBOOK_CLASS, 5},  // 344 haste self
    {SPELLBOOK_CLASS, 5},  // 345 detect unseen
    {SPELLBOOK_CLASS, 3},  // 346 levitation
    {SPELLBOOK_CLASS, 2},  // 347 extra healing
    {SPELLBOOK_CLASS, 3},  // 348 restore ability
    {SPELLBOOK_CLASS, 3},  // 349 invisibility
    {SPELLBOOK_CLASS, 7},  // 350 detect treasure
    {SPELLBOOK_CLASS, 15}, // 351 remove curse
    {SPELLBOOK_CLASS, 15}, // 352 magic mapping
    {SPELLBOOK_CLASS, 11}, // 353 identify
    {SPELLBOOK_CLASS, 15}, // 354 cancellation
    {SPELLBOOK_CLASS, 11}, // 355 turn undead
    {SPELLBOOK_CLASS, 11}, // 356 teleport away
    {SPELLBOOK_CLASS, 15}, // 357 create familiar
    {SPELLBOOK_CLASS, 7},  // 358 polymorph
    {SPELLBOOK_CLASS, 15}, // 359 protection
    {SPELLBOOK_CLASS, 15}, // 360 jumping
    {SPELLBOOK_CLASS, 15}, // 361 stone to flesh
    {SPELLBOOK_CLASS, 6},  // 362 charging
    {SPELLBOOK_CLASS, 0},  // 363 astral eyesight
    {SPELLBOOK_CLASS, 1},  // 364 summon nasty
    {SPELLBOOK_CLASS, 1},  // 365 phase
    {SPELLBOOK_CLASS, 15}, // 366 blank paper
    {SPELLBOOK_CLASS, 15}, // 367 Book of the Dead
    // 368: wands
    {WAND_CLASS, 14}, // 368 light
    {WAND_CLASS, 3},  // 369 secret door detection
    {WAND_CLASS, 14}, // 370 enlightenment
    {WAND_CLASS, 3},  // 371 create monster
    {WAND_CLASS, 3},  // 372 wishing
    {WAND_CLASS, 3},  // 373 nothing
    {WAND_CLASS, 3},  // 374 striking
    {WAND_CLASS, 7},  // 375 make invisible
    {WAND_CLASS, 6},  // 376 slow monster
    {WAND_CLASS, 11}, // 377 speed monster
    {WAND_CLASS, 11}, // 378 undead turning
    {WAND_CLASS, 7},  // 379 polymorph
    {WAND_CLASS, 15}, // 380 cancellation
    {WAND_CLASS, 14}, // 381 teleportation
    {WAND_CLASS, 6},  // 382 opening
    {WAND_CLASS, 6},  // 383 locking
    {WAND_CLASS, 6},  // 384 probing
    {WAND_CLASS, 6},  // 385 digging
    {WAND_CLASS, 6},  // 386 magic missile
    {WAND_CLASS, 6},  // 387 fire
    {WAND_CLASS, 6},  // 388 cold
    {WAND_CLASS, 6},  // 389 sleep
    {WAND_CLASS, 6},  // 390 death
    {WAND_CLASS, 6},  // 391 lightning
    {WAND_CLASS, 3},  // 392 forked
    {WAND_CLASS, 6},  // 393 spiked
    {WAND_CLASS, 7},  // 394 jeweled
    // 395: coins
    {COIN_CLASS, 11}, // 395 gold piece
    // 396: rocks
    {ROCK_CLASS, 15}, // 396 dilithium crystal
    {ROCK_CLASS, 15}, // 397 diamond
    {ROCK_CLASS, 1},  // 398 ruby
    {ROCK_CLASS, 9},  // 399 jacinth
    {ROCK_CLASS, 4},  // 400 sapphire
    {ROCK_CLASS, 0},  // 401 black opal
    {ROCK_CLASS, 2},  // 402 emerald
    {ROCK_CLASS, 2},  // 403 turquoise
    {ROCK_CLASS, 11}, // 404 citrine
    {ROCK_CLASS, 2},  // 405 aquamarine
    {ROCK_CLASS, 3},  // 406 amber
    {ROCK_CLASS, 3},  // 407 topaz
    {ROCK_CLASS, 0},  // 408 jet
    {ROCK_CLASS, 15}, // 409 opal
    {ROCK_CLASS, 11}, // 410 chrysoberyl
    {ROCK_CLASS, 1},  // 411 garnet
    {ROCK_CLASS, 5},  // 412 amethyst
    {ROCK_CLASS, 1},  // 413 jasper
    {ROCK_CLASS, 5},  // 414 fluorite
    {ROCK_CLASS, 0},  // 415 obsidian
    {ROCK_CLASS, 9},  // 416 agate
    {ROCK_CLASS, 2},  // 417 jade
    {ROCK_CLASS, 15}, // 418 worthless piece of white glass
    {ROCK_CLASS, 4},  // 419 worthless piece of blue glass
    {ROCK_CLASS, 1},  // 420 worthless piece of red glass
    {ROCK_CLASS, 3},  // 421 worthless piece of yellowish brown glass
    {ROCK_CLASS, 9},  // 422 worthless piece of orange glass
    {ROCK_CLASS, 11}, // 423 worthless piece of yellow glass
    {ROCK_CLASS, 0},  // 424 worthless piece of black glass
    {ROCK_CLASS, 2},  // 425 worthless piece of green glass
    {ROCK_CLASS, 5},  // 426 worthless piece of violet glass
    {ROCK_CLASS, 7},  // 427 luckstone
    {ROCK_CLASS, 7},  // 428 loadstone
    {ROCK_CLASS, 7},  // 429 touchstone
    {ROCK_CLASS, 7},  // 430 flint
    {ROCK_CLASS, 7},  // 431 rock
    // 432: large stones
    {LARGE_STONE_CLASS, 7},  // 432 boulder
    {LARGE_STONE_CLASS, 15}, // 433 statue
    // 434: iron balls
    {IRON_BALL_CLASS, 6}, // 434 heavy iron ball
    // 435: chains
    {CHAIN_CLASS, 6}, // 435 iron chain
    // 436: venoms
    {VENOM_CLASS, 3}, // 436 blinding venom
    {VENOM_CLASS, 3}, // 437 acid venom
    {ILLEGAL_CLASS, 0},
};

const objdescr obj_descr[NUM_OBJECTS + 1] = {
    // 0: illegal objects
    {"strange object", nullptr},
    // 1: weapons
    {"arrow", nullptr},
    {"elven arrow", "runed arrow"},
    {"orcish arrow", "crude arrow"},
    {"silver arrow", nullptr},
    {"ya", "bamboo arrow"},
    {"crossbow bolt", nullptr},
    {"dart", nullptr},
    {"shuriken", "throwing star"},
    {"boomerang", nullptr},
    {"spear", nullptr},
    {"elven spear", "runed spear"},
    {"orcish spear", "crude spear"},
    {"dwarvish spear", "stout spear"},
    {"silver spear", nullptr},
    {"javelin", "throwing spear"},
    {"trident", nullptr},
    {"dagger", nullptr},
    {"elven dagger", "runed dagger"},
    {"orcish dagger", "crude dagger"},
    {"silver dagger", nullptr},
    {"athame", nullptr},
    {"scalpel", nullptr},
    {"knife", nullptr},
    {"stiletto", nullptr},
    {"worm tooth", nullptr},
    {"crysknife", nullptr},
    {"axe", nullptr},
    {"battle-axe", "double-headed axe"},
    {"short sword", nullptr},
    {"elven short sword", "runed short sword"},
    {"orcish short sword", "crude short sword"},
    {"dwarvish short sword", "broad short sword"},
    {"scimitar", "curved sword"},
    {"silver saber", nullptr},
    {"broadsword", nullptr},
    {"elven broadsword", "runed broadsword"},
    {"long sword", nullptr},
    {"two-handed sword", nullptr},
    {"katana", "samurai sword"},
    {"tsurugi", "long samurai sword"},
    {"runesword", "runed broadsword"},
    {"partisan", "vulgar polearm"},
    {"ranseur", "hilted polearm"},
    {"spetum", "forked polearm"},
    {"glaive", "single-edged polearm"},
    {"lance", nullptr},
    {"halberd", "angled poleaxe"},
    {"bardiche", "long poleaxe"},
    {"voulge", "pole cleaver"},
    {"dwarvish mattock", "broad pick"},
    {"fauchard", "pole sickle"},
    {"guisarme", "pruning hook"},
    {"bill-guisarme", "hooked polearm"},
    {"lucern hammer", "pronged polearm"},
    {"bec de corbin", "beaked polearm"},
    {"mace", nullptr},
    {"morning star", nullptr},
    {"war hammer", nullptr},
    {"club", nullptr},
    {"rubber hose", nullptr},
    {"quarterstaff", "staff"},
    {"aklys", "thonged club"},
    {"flail", nullptr},
    {"bullwhip", nullptr},
    {"bow", nullptr},
    {"elven bow", "runed bow"},
    {"orcish bow", "crude bow"},
    {"yumi", "long bow"},
    {"sling", nullptr},
    {"crossbow", nullptr},
    // 71: armor
    {"elven leather helm", "leather hat"},
    {"orcish helm", "iron skull cap"},
    {"dwarvish iron helm", "hard hat"},
    {"fedora", nullptr},
    {"cornuthaum", "conical hat"},
    {"dunce cap", "conical hat"},
    {"dented pot", nullptr},
    {"helmet", "plumed helmet"},
    {"helm of brilliance", "etched helmet"},
    {"helm of opposite alignment", "crested helmet"},
    {"helm of telepathy", "visored helmet"},
    {"gray dragon scale mail", nullptr},
    {"silver dragon scale mail", nullptr},
    {"shimmering dragon scale mail", nullptr},
    {"red dragon scale mail", nullptr},
    {"white dragon scale mail", nullptr},
    {"orange dragon scale mail", nullptr},
    {"black dragon scale mail", nullptr},
    {"blue dragon scale mail", nullptr},
    {"green dragon scale mail", nullptr},
    {"yellow dragon scale mail", nullptr},
    {"gray dragon scales", nullptr},
    {"silver dragon scales", nullptr},
    {"shimmering dragon scales", nullptr},
    {"red dragon scales", nullptr},
    {"white dragon scales", nullptr},
    {"orange dragon scales", nullptr},
    {"black dragon scales", nullptr},
    {"blue dragon scales", nullptr},
    {"green dragon scales", nullptr},
    {"yellow dragon scales", nullptr},
    {"plate mail", nullptr},
    {"crystal plate mail", nullptr},
    {"bronze plate mail", nullptr},
    {"splint mail", nullptr},
    {"banded mail", nullptr},
    {"dwarvish mithril-coat", nullptr},
    {"elven mithril-coat", nullptr},
    {"chain mail", nullptr},
    {"orcish chain mail", "crude chain mail"},
    {"scale mail", nullptr},
    {"studded leather armor", nullptr},
    {"ring mail", nullptr},
    {"orcish ring mail", "crude ring mail"},
    {"leather armor", nullptr},
    {"leather jacket", nullptr},
    {"Hawaiian shirt", nullptr},
    {"T-shirt", nullptr},
    {"mummy wrapping", nullptr},
    {"elven cloak", "faded pall"},
    {"orcish cloak", "coarse mantelet"},
    {"dwarvish cloak", "hooded cloak"},
    {"oilskin cloak", "slippery cloak"},
    {"robe", nullptr},
    {"alchemy smock", "apron"},
    {"leather cloak", nullptr},
    {"cloak of protection", "tattered cape"},
    {"cloak of invisibility", "opera cloak"},
    {"cloak of magic resistance", "ornamental cope"},
    {"cloak of displacement", "piece of cloth"},
    {"small shield", nullptr},
    {"elven shield", "blue and green shield"},
    {"Uruk-hai shield", "white-handed shield"},
    {"orcish shield", "red-eyed shield"},
    {"large shield", nullptr},
    {"dwarvish roundshield", "large round shield"},
    {"shield of reflection", "polished silver shield"},
    {"leather gloves", "old gloves"},
    {"gauntlets of fumbling", "padded gloves"},
    {"gauntlets of power", "riding gloves"},
    {"gauntlets of dexterity", "fencing gloves"},
    {"low boots", "walking shoes"},
    {"iron shoes", "hard shoes"},
    {"high boots", "jackboots"},
    {"speed boots", "combat boots"},
    {"water walking boots", "jungle boots"},
    {"jumping boots", "hiking boots"},
    {"elven boots", "mud boots"},
    {"kicking boots", "buckled boots"},
    {"fumble boots", "riding boots"},
    {"levitation boots", "snow boots"},
    // 152: rings
    {"adornment", "wooden"},
    {"gain strength", "granite"},
    {"gain constitution", "opal"},
    {"increase accuracy", "clay"},
    {"increase damage", "coral"},
    {"protection", "black onyx"},
    {"regeneration", "moonstone"},
    {"searching", "tiger eye"},
    {"stealth", "jade"},
    {"sustain ability", "bronze"},
    {"levitation", "agate"},
    {"hunger", "topaz"},
    {"aggravate monster", "sapphire"},
    {"conflict", "ruby"},
    {"warning", "diamond"},
    {"poison resistance", "pearl"},
    {"fire resistance", "iron"},
    {"cold resistance", "brass"},
    {"shock resistance", "copper"},
    {"free action", "twisted"},
    {"slow digestion", "steel"},
    {"teleportation", "silver"},
    {"teleport control", "gold"},
    {"polymorph", "ivory"},
    {"polymorph control", "emerald"},
    {"invisibility", "wire"},
    {"see invisible", "engagement"},
    {"protection from shape changers", "shiny"},
    // 180: amulets
    {"amulet of ESP", "circular"},
    {"amulet of life saving", "spherical"},
    {"amulet of strangulation", "oval"},
    {"amulet of restful sleep", "triangular"},
    {"amulet versus poison", "pyramidal"},
    {"amulet of change", "square"},
    {"amulet of unchanging", "concave"},
    {"amulet of reflection", "hexagonal"},
    {"amulet of magical breathing", "octagonal"},
    {"cheap plastic imitation of the Amulet of Yendor", "Amulet of Yendor"},
    {"Amulet of Yendor", "Amulet of Yendor"},
    // 191: tools
    {"large box", nullptr},
    {"chest", nullptr},
    {"ice box", nullptr},
    {"sack", "bag"},
    {"oilskin sack", "bag"},
    {"bag of holding", "bag"},
    {"bag of tricks", "bag"},
    {"skeleton key", "key"},
    {"lock pick", nullptr},
    {"credit card", nullptr},
    {"tallow candle", "candle"},
    {"wax candle", "candle"},
    {"brass lantern", nullptr},
    {"oil lamp", "lamp"},
    {"magic lamp", "lamp"},
    {"expensive camera", nullptr},
    {"mirror", "looking glass"},
    {"crystal ball", "glass orb"},
    {"lenses", nullptr},
    {"blindfold", nullptr},
    {"towel", nullptr},
    {"saddle", nullptr},
    {"leash", nullptr},
    {"stethoscope", nullptr},
    {"tinning kit", nullptr},
    {"tin opener", nullptr},
    {"can of grease", nullptr},
    {"figurine", nullptr},
    {"magic marker", nullptr},
    {"land mine", "explosive trap"},
    {"beartrap", "toothed trap"},
    {"tin whistle", "whistle"},
    {"magic whistle", "whistle"},
    {"wooden flute", "flute"},
    {"magic flute", "flute"},
    {"tooled horn", "horn"},
    {"frost horn", "horn"},
    {"fire horn", "horn"},
    {"horn of plenty", "horn"},
    {"wooden harp", "harp"},
    {"magic harp", "harp"},
    {"bell", nullptr},
    {"bugle", nullptr},
    {"leather drum", "drum"},
    {"drum of earthquake", "drum"},
    {"pick-axe", nullptr},
    {"grappling hook", "iron hook"},
    {"unicorn horn", nullptr},
    {"Candelabrum of Invocation", "candelabrum"},
    {"Bell of Opening", "silver bell"},
    // 241: food
    {"tripe ration", nullptr},
    {"corpse", nullptr},
    {"egg", nullptr},
    {"meatball", nullptr},
    {"meat stick", nullptr},
    {"huge chunk of meat", nullptr},
    {"meat ring", nullptr},
    {"kelp frond", nullptr},
    {"eucalyptus leaf", nullptr},
    {"apple", nullptr},
    {"orange", nullptr},
    {"pear", nullptr},
    {"melon", nullptr},
    {"banana", nullptr},
    {"carrot", nullptr},
    {"sprig of wolfsbane", nullptr},
    {"clove of garlic", nullptr},
    {"slime mold", nullptr},
    {"lump of royal jelly", nullptr},
    {"cream pie", nullptr},
    {"candy bar", nullptr},
    {"fortune cookie", nullptr},
    {"pancake", nullptr},
    {"lembas wafer", nullptr},
    {"cram ration", nullptr},
    {"food ration", nullptr},
    {"K-ration", nullptr},
    {"C-ration", nullptr},
    {"tin", nullptr},
    // 270: potions
    {"gain ability", "ruby"},
    {"restore ability", "pink"},
    {"confusion", "orange"},
    {"blindness", "yellow"},
    {"paralysis", "emerald"},
    {"speed", "dark green"},
    {"levitation", "cyan"},
    {"hallucination", "sky blue"},
    {"invisibility", "brilliant blue"},
    {"see invisible", "magenta"},
    {"healing", "purple-red"},
    {"extra healing", "puce"},
    {"gain level", "milky"},
    {"enlightenment", "swirly"},
    {"monster detection", "bubbly"},
    {"object detection", "smoky"},
    {"gain energy", "cloudy"},
    {"sleeping", "effervescent"},
    {"full healing", "black"},
    {"polymorph", "golden"},
    {"wonder", "amber"},
    {"booze", "brown"},
    {"sickness", "fizzy"},
    {"fruit juice", "dark"},
    {"acid", "white"},
    {"oil", "murky"},
    {"water", "clear"},
    // 297: scrolls
    {"enchant armor", "ZELGO MER"},
    {"destroy armor", "JUYED AWK YACC"},
    {"confuse monster", "NR 9"},
    {"scare monster", "XIXAXA XOXAXA XUXAXA"},
    {"remove curse", "PRATYAVAYAH"},
    {"enchant weapon", "DAIYEN FOOELS"},
    {"create monster", "LEP GEX VEN ZEA"},
    {"taming", "PRIRUTSENIE"},
    {"genocide", "ELBIB YLOH"},
    {"light", "VERR YED HORRE"},
    {"teleportation", "VENZAR BORGAVVE"},
    {"gold detection", "THARR"},
    {"food detection", "YUM YUM"},
    {"identify", "KERNOD WEL"},
    {"magic mapping", "ELAM EBOW"},
    {"amnesia", "DUAM XNAHT"},
    {"fire", "ANDOVA BEGARIN"},
    {"earth", "KIRJE"},
    {"punishment", "VE FORBRYDERNE"},
    {"charging", "ZORVEM MUCHE"},
    {"stinking cloud", "VELOX NEB"},
    {nullptr, "FOOBIE BLETCH"},
    {nullptr, "TEMOV"},
    {nullptr, "GARVEN DEH"},
    {nullptr, "READ ME"},
    {"blank paper", "unlabeled"},
    // 323: spellbooks
    {"dig", "parchment"},
    {"magic missile", "vellum"},
    {"fireball", "ragged"},
    {"cone of cold", "dog eared"},
    {"sleep", "mottled"},
    {"finger of death", "stained"},
    {"light", "cloth"},
    {"detect monsters", "leather-bound"},
    {"healing", "white"},
    {"knock", "pink"},
    {"force bolt", "red"},
    {"confuse monster", "orange"},
    {"cure blindness", "yellow"},
    {"drain life", "velvet"},
    {"slow monster", "light green"},
    {"wizard lock", "dark green"},
    {"create monster", "turquoise"},
    {"cause fear", "light blue"},
    {"clairvoyance", "dark blue"},
    {"cure sickness", "indigo"},
    {"charm monster", "magenta"},
    {"haste self", "purple"},
    {"detect unseen", "violet"},
    {"levitation", "tan"},
    {"extra healing", "plaid"},
    {"restore ability", "light brown"},
    {"invisibility", "dark brown"},
    {"detect treasure", "gray"},
    {"remove curse", "wrinkled"},
    {"magic mapping", "dusty"},
    {"identify", "bronze"},
    {"cancellation", "shining"},
    {"turn undead", "copper"},
    {"teleport away", "gold"},
    {"create familiar", "glittering"},
    {"polymorph", "silver"},
    {"protection", "dull"},
    {"jumping", "thin"},
    {"stone to flesh", "thick"},
    {"charging", "cyan"},
    {"astral eyesight", "black"},
    {"summon nasty", "striped"},
    {"phase", "maroon"},
    {"blank paper", "plain"},
    {"Book of the Dead", "papyrus"},
    // 368: wands
    {"light", "glass"},
    {"secret door detection", "balsa"},
    {"enlightenment", "crystal"},
    {"create monster", "maple"},
    {"wishing", "pine"},
    {"nothing", "oak"},
    {"striking", "ebony"},
    {"make invisible", "marble"},
    {"slow monster", "tin"},
    {"speed monster", "brass"},
    {"undead turning", "copper"},
    {"polymorph", "silver"},
    {"cancellation", "platinum"},
    {"teleportation", "iridium"},
    {"opening", "zinc"},
    {"locking", "aluminum"},
    {"probing", "uranium"},
    {"digging", "iron"},
    {"magic missile", "steel"},
    {"fire", "hexagonal"},
    {"cold", "short"},
    {"sleep", "runed"},
    {"death", "long"},
    {"lightning", "curved"},
    {nullptr, "forked"},
    {nullptr, "spiked"},
    {nullptr, "jeweled"},
    // 395: coins
    {"gold piece", nullptr},
    // 396: rocks
    {"dilithium crystal", "white"},
    {"diamond", "white"},
    {"ruby", "red"},
    {"jacinth", "orange"},
    {"sapphire", "blue"},
    {"black opal", "black"},
    {"emerald", "green"},
    {"turquoise", "green"},
    {"citrine", "yellow"},
    {"aquamarine", "green"},
    {"amber", "yellowish brown"},
    {"topaz", "yellowish brown"},
    {"jet", "black"},
    {"opal", "white"},
    {"chrysoberyl", "yellow"},
    {"garnet", "red"},
    {"amethyst", "violet"},
    {"jasper", "red"},
    {"fluorite", "violet"},
    {"obsidian", "black"},
    {"agate", "orange"},
    {"jade", "green"},
    {"worthless piece of white glass", "white"},
    {"worthless piece of blue glass", "blue"},
    {"worthless piece of red glass", "red"},
    {"worthless piece of yellowish brown glass", "yellowish brown"},
    {"worthless piece of orange glass", "orange"},
    {"worthless piece of yellow glass", "yellow"},
    {"worthless piece of black glass", "black"},
    {"worthless piece of green glass", "green"},
    {"worthless piece of violet glass", "violet"},
    {"luckstone", "gray"},
    {"loadstone", "gray"},
    {"touchstone", "gray"},
    {"flint", "gray"},
    {"rock", nullptr},
    // 432: large stones
    {"boulder", nullptr},
    {"statue", nullptr},
    // 434: iron balls
    {"heavy iron ball", nullptr},
    // 435: chains
    {"iron chain", nullptr},
    // 436: venoms
    {"blinding venom", "splash of venom"},
    {"acid venom", "splash of venom"},
    {nullptr, nullptr},
};

objclass *objects = nullptr;

bool init_objlist() {
    if (objects)
        return true;
    auto *copy = static_cast<objclass *>(std::malloc(sizeof const_objects));
    if (!copy)
        return false;
    std::memcpy(copy, const_objects, sizeof const_objects);
    objects = copy;
    return true;
}

void free_objlist() {
    std::free(objects);
    objects = nullptr;
}
