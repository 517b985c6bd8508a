%{
// The grammar of level descriptions. Each action runs as soon as its statement is read, so a
// monster's or object's record exists before its options change it.
#include "lev_actions.h"
#include "lev_build.h"
#include "lev_comp.h"
#include "lev_lookup.h"
#include "lev_map.h"

#include <cstdlib>

int scan_token();
%}

%code requires {
#include "lev_records.h"
}

%union {
    int i;
    char *map;
    corpos_rec corpos;
}

%token <i> CHAR INTEGER PERCENT
%token <map> STRING MAP_ID
%token MESSAGE_ID HALLUMSG_ID MAZE_ID LEVEL_ID LEV_INIT_ID GEOMETRY_ID NOMAP_ID OBJECT_ID COBJECT_ID
%token MONSTER_ID TRAP_ID DOOR_ID DRAWBRIDGE_ID MAZEWALK_ID WALLIFY_ID REGION_ID RANDOM_OBJECTS_ID
%token RANDOM_MONSTERS_ID RANDOM_PLACES_ID ALTAR_ID LADDER_ID STAIR_ID NON_DIGGABLE_ID NON_PASSWALL_ID
%token ROOM_ID SUBROOM_ID PORTAL_ID TELEPRT_ID BRANCH_ID LEV CHANCE_ID CORRIDOR_ID RAND_CORRIDOR_ID
%token GOLD_ID ENGRAVING_ID FOUNTAIN_ID POOL_ID SINK_ID NAME_ID FLAGS_ID
%token <i> BOOLEAN FILLING DOOR_STATE LIGHT_STATE CURSE_TYPE ENGRAVING_TYPE DIRECTION RANDOM_TYPE NONE
%token O_REGISTER M_REGISTER P_REGISTER A_REGISTER
%token <i> ALIGNMENT LEFT_OR_RIGHT CENTER TOP_OR_BOT ALTAR_TYPE UP_OR_DOWN FLAG_TYPE
%token <i> MON_ATTITUDE MON_ALERTNESS MON_APPEARANCE
%token CONTAINED

%type <i> filling flag_list light_state walled h_justif v_justif chance monster_class object_class
%type <i> alignment trap_type room_type door_state door_secret door_wall door_pos altar_type
%type <i> gold_amount engraving_kind region_fill opt_filled level_area first_level_area object_kind
%type <i> curse spe teleport_kind obj_where
%type <map> monster_name object_name
%type <corpos> corridor_end

%destructor { free($$); } <map>

%%

file            : %empty
                | file level
                ;

level           : maze_level
                | room_level
                ;

maze_level      : maze_def flags lev_init messages hallu_messages mazeparts { end_maze_level(); }
                ;

maze_def        : MAZE_ID ':' STRING ',' filling { start_maze_level($3, $5); }
                ;

filling         : CHAR { $$ = get_floor_type(static_cast<char>($1)); }
                | RANDOM_TYPE { $$ = -1; }
                ;

room_level      : level_def flags lev_init messages level_registers rooms corridors { end_room_level(); }
                ;

level_def       : LEVEL_ID ':' STRING { start_room_level($3); }
                ;

flags           : %empty { lc.lev_flags = 0; }
                | FLAGS_ID ':' flag_list { lc.lev_flags = $3; }
                ;

flag_list       : FLAG_TYPE
                | flag_list ',' FLAG_TYPE { $$ = $1 | $3; }
                ;

lev_init        : %empty { lc.init_lev = lev_init{}; }
                | LEV_INIT_ID ':' CHAR ',' CHAR ',' BOOLEAN ',' BOOLEAN ',' light_state ',' walled
                  { set_init_map($3, $5, $7, $9, $11, $13); }
                ;

walled          : BOOLEAN
                | RANDOM_TYPE { $$ = -1; }
                ;

light_state     : LIGHT_STATE
                | RANDOM_TYPE { $$ = -1; }
                ;

messages        : %empty
                | messages MESSAGE_ID ':' STRING { add_message(lc.tmpmessage, $4); }
                ;

hallu_messages  : %empty
                | hallu_messages HALLUMSG_ID ':' STRING { add_message(lc.tmphallumsg, $4); }
                ;

level_registers : %empty
                | level_registers RANDOM_OBJECTS_ID ':' object_list { set_level_objects(); }
                | level_registers RANDOM_MONSTERS_ID ':' monster_list { set_level_monsters(); }
                ;

object_list     : CHAR { add_object_register($1); }
                | object_list ',' CHAR { add_object_register($3); }
                ;

monster_list    : CHAR { add_monster_register($1); }
                | monster_list ',' CHAR { add_monster_register($3); }
                ;

place_list      : place { add_place_register(); }
                | place_list ',' place { add_place_register(); }
                ;

mazeparts       : mazepart
                | mazeparts mazepart
                ;

mazepart        : map_def part_registers maze_statements { store_part(); }
                ;

map_def         : NOMAP_ID { start_nomap_part(); }
                | GEOMETRY_ID ':' h_justif ',' v_justif MAP_ID { start_map_part($3, $5, $6); }
                ;

h_justif        : LEFT_OR_RIGHT
                | CENTER
                ;

v_justif        : TOP_OR_BOT
                | CENTER
                ;

part_registers  : %empty
                | part_registers RANDOM_OBJECTS_ID ':' object_list { set_part_objects(); }
                | part_registers RANDOM_PLACES_ID ':' place_list { set_part_places(); }
                | part_registers RANDOM_MONSTERS_ID ':' monster_list { set_part_monsters(); }
                ;

maze_statements : %empty
                | maze_statements maze_statement
                ;

maze_statement  : monster_detail
                | object_detail
                | map_door_detail
                | trap_detail
                | drawbridge_detail
                | region_detail
                | stair_detail
                | stair_region
                | portal_region
                | teleport_region
                | branch_region
                | altar_detail
                | fountain_detail
                | mazewalk_detail
                | WALLIFY_ID { wallify_map(); }
                | ladder_detail
                | gold_detail
                | engraving_detail
                | NON_DIGGABLE_ID ':' area { add_nondiggable(); }
                | NON_PASSWALL_ID ':' area { add_nonpasswall(); }
                ;

rooms           : %empty { lc.in_room = true; }
                | rooms room
                ;

room            : room_def room_statements { store_room(); }
                ;

room_def        : ROOM_ID ':' room_type ',' light_state ',' room_pos ',' room_align ',' room_size opt_filled
                  { start_room($3, $5, $12, nullptr); }
                | SUBROOM_ID ':' room_type ',' light_state ',' subroom_pos ',' room_size ',' STRING opt_filled
                  { start_room($3, $5, $12, $11); }
                ;

opt_filled      : %empty { $$ = 1; }
                | ',' BOOLEAN { $$ = $2; }
                ;

room_type       : STRING { $$ = room_type_of($1); }
                | RANDOM_TYPE { $$ = -1; }
                ;

room_pos        : '(' INTEGER ',' INTEGER ')' { set_room_position($2, $4); }
                | RANDOM_TYPE { lc.current_coord = {-1, -1}; }
                ;

subroom_pos     : '(' INTEGER ',' INTEGER ')' { set_subroom_position($2, $4); }
                | RANDOM_TYPE { lc.current_coord = {-1, -1}; }
                ;

room_align      : '(' h_justif ',' v_justif ')' { lc.current_align = {$2, $4}; }
                | RANDOM_TYPE { lc.current_align = {-1, -1}; }
                ;

room_size       : '(' INTEGER ',' INTEGER ')' { lc.current_size.width = $2; lc.current_size.height = $4; }
                | RANDOM_TYPE { lc.current_size.width = lc.current_size.height = -1; }
                ;

room_statements : %empty
                | room_statements room_statement
                ;

room_statement  : NAME_ID ':' STRING { set_room_name($3); }
                | CHANCE_ID ':' INTEGER { set_room_chance($3); }
                | room_door_detail
                | monster_detail
                | object_detail
                | trap_detail
                | altar_detail
                | fountain_detail
                | SINK_ID ':' place { add_sink(); }
                | POOL_ID ':' place { add_pool(); }
                | gold_detail
                | engraving_detail
                | stair_detail
                ;

corridors       : %empty
                | RAND_CORRIDOR_ID { random_corridors(); }
                | corridor_list
                ;

corridor_list   : corridor
                | corridor_list corridor
                ;

corridor        : CORRIDOR_ID ':' corridor_end ',' corridor_end { add_corridor($3, $5); }
                | CORRIDOR_ID ':' corridor_end ',' INTEGER
                  { add_corridor($3, corpos_rec{-1, static_cast<int8_t>($5), 0}); }
                ;

corridor_end    : '(' INTEGER ',' DIRECTION ',' door_pos ')' { $$ = corridor_end($2, $4, $6); }
                ;

monster_detail  : MONSTER_ID chance ':' monster_class ',' monster_name ',' place
                  { new_monster($2, $4, $6); $6 = nullptr; }
                  monster_options { finish_monster(); }
                ;

monster_options : %empty
                | monster_options ',' STRING { set_monster_name($3); }
                | monster_options ',' MON_ATTITUDE { set_monster_peaceful($3); }
                | monster_options ',' MON_ALERTNESS { set_monster_asleep($3); }
                | monster_options ',' alignment { set_monster_align($3); }
                | monster_options ',' MON_APPEARANCE STRING { set_monster_appearance($3, $4); }
                ;

object_detail   : object_kind chance ':' object_class ',' object_name { name_object($4, $6); $6 = nullptr; }
                  ',' obj_where { new_object($2, $9); }
                  object_extras { finish_object($1); }
                ;

object_kind     : OBJECT_ID { $$ = 0; }
                | COBJECT_ID { $$ = 1; }
                ;

obj_where       : place { $$ = 0; }
                | CONTAINED { $$ = 1; }
                ;

object_extras   : %empty
                | ',' curse ',' STRING ',' spe object_tail { set_object_extras($2, $4, $6); }
                | ',' curse ',' spe object_tail { set_object_extras($2, nullptr, $4); }
                | ',' STRING ',' spe object_tail { set_object_extras(-1, $2, $4); }
                ;

curse           : RANDOM_TYPE { $$ = -1; }
                | CURSE_TYPE
                ;

spe             : RANDOM_TYPE { $$ = -127; }
                | INTEGER
                ;

object_tail     : %empty
                | ',' NONE
                | ',' STRING { set_object_name($2); }
                ;

chance          : %empty { $$ = 100; }
                | PERCENT
                ;

monster_class   : CHAR
                | M_REGISTER '[' INTEGER ']' { $$ = register_value($3, 9); }
                | RANDOM_TYPE { $$ = LEVEL_RANDOM; }
                ;

object_class    : CHAR
                | O_REGISTER '[' INTEGER ']' { $$ = register_value($3, 9); }
                | RANDOM_TYPE { $$ = LEVEL_RANDOM; }
                ;

alignment       : ALIGNMENT
                | A_REGISTER '[' INTEGER ']' { $$ = register_value($3, 2); }
                | RANDOM_TYPE { $$ = LEVEL_RANDOM; }
                ;

monster_name    : STRING
                | RANDOM_TYPE { $$ = nullptr; }
                ;

object_name     : STRING
                | RANDOM_TYPE { $$ = nullptr; }
                ;

map_door_detail : DOOR_ID ':' door_state ',' place { add_map_door($3); }
                ;

room_door_detail : DOOR_ID ':' door_secret ',' door_state ',' door_wall ',' door_pos
                   { add_room_door($3, $5, $7, $9); }
                 ;

door_secret     : BOOLEAN
                | RANDOM_TYPE { $$ = -1; }
                ;

door_state      : DOOR_STATE
                | RANDOM_TYPE { $$ = -1; }
                ;

door_wall       : DIRECTION
                | RANDOM_TYPE { $$ = -1; }
                ;

door_pos        : INTEGER
                | RANDOM_TYPE { $$ = -1; }
                ;

trap_detail     : TRAP_ID chance ':' trap_type ',' place { add_trap($2, $4); }
                ;

trap_type       : STRING { $$ = trap_type_of($1); }
                | RANDOM_TYPE { $$ = -1; }
                ;

drawbridge_detail : DRAWBRIDGE_ID ':' place ',' DIRECTION ',' door_state { add_drawbridge($5, $7); }
                  ;

mazewalk_detail : MAZEWALK_ID ':' place ',' DIRECTION { add_mazewalk($5); }
                ;

ladder_detail   : LADDER_ID ':' place ',' UP_OR_DOWN { add_ladder($5); }
                ;

stair_detail    : STAIR_ID ':' place ',' UP_OR_DOWN { add_stair($5); }
                ;

stair_region    : STAIR_ID ':' first_level_area ',' level_area ',' UP_OR_DOWN
                  { add_lev_region($3, $5, $7, nullptr); }
                ;

portal_region   : PORTAL_ID ':' first_level_area ',' level_area ',' STRING
                  { add_lev_region($3, $5, REGION_PORTAL, $7); }
                ;

teleport_region : TELEPRT_ID ':' first_level_area ',' level_area teleport_kind
                  { add_lev_region($3, $5, $6, nullptr); }
                ;

teleport_kind   : %empty { $$ = REGION_TELEPORT; }
                | ',' UP_OR_DOWN { $$ = $2 ? REGION_TELEPORT_UP : REGION_TELEPORT_DOWN; }
                ;

branch_region   : BRANCH_ID ':' first_level_area ',' level_area { add_lev_region($3, $5, REGION_BRANCH, nullptr); }
                ;

first_level_area : level_area { lc.first_region = lc.current_region; $$ = $1; }
                 ;

level_area      : area { $$ = 0; }
                | LEV '(' INTEGER ',' INTEGER ',' INTEGER ',' INTEGER ')'
                  { set_level_area($3, $5, $7, $9); $$ = 1; }
                | LEV '(' ')' { lc.current_region = {79, 21, 79, 21}; $$ = 1; }
                ;

area            : '(' INTEGER ',' INTEGER ',' INTEGER ',' INTEGER ')' { set_area($2, $4, $6, $8); }
                ;

altar_detail    : ALTAR_ID ':' place ',' alignment ',' altar_type { add_altar($5, $7); }
                ;

altar_type      : ALTAR_TYPE
                | RANDOM_TYPE { $$ = -1; }
                ;

fountain_detail : FOUNTAIN_ID ':' place { add_fountain(); }
                ;

gold_detail     : GOLD_ID ':' gold_amount ',' place { add_gold($3); }
                ;

gold_amount     : INTEGER
                | RANDOM_TYPE { $$ = -1; }
                ;

engraving_detail : ENGRAVING_ID ':' place ',' engraving_kind ',' STRING { add_engraving($5, $7); }
                 ;

engraving_kind  : ENGRAVING_TYPE
                | RANDOM_TYPE { $$ = -1; }
                ;

region_detail   : REGION_ID ':' area ',' light_state ',' room_type region_fill { add_region($5, $7, $8); }
                ;

region_fill     : %empty { $$ = 0; }
                | ',' FILLING { $$ = $2; }
                | ',' FILLING ',' BOOLEAN { $$ = $2 + ($4 ? 2 : 0); }
                ;

place           : '(' INTEGER ',' INTEGER ')' { set_place($2, $4); }
                | P_REGISTER '[' INTEGER ']' { set_place_value(register_value($3, 9)); }
                | RANDOM_TYPE { set_place_value(LEVEL_RANDOM); }
                ;

%%

int yylex() {
    // Once the program has to end, the parse ends quietly at the next token.
    if (lev_stopped)
        return YYerror;
    return scan_token();
}
