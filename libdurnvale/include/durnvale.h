// The game engine. It plays one game at a time and drives its caller through the callback table
// handed to dv_lib_init, only while one of these calls runs.
#pragma once

#include "durnvale_client.h"
#include "durnvale_types.h"

// paths: PREFIX_COUNT directories indexed by dv_path_prefix (null or "" for the current folder).
void dv_lib_init(const dv_window_procs *procs, const char *const *paths);
void dv_lib_exit();
const char *const *dv_get_copyright_banner();

int dv_create_game(int fd, dv_option_desc *options);
dv_log_status dv_get_savegame_status(int fd, dv_game_info *info);
dv_play_status dv_play_game(int fd, dv_followmode followmode);
dv_bool dv_exit_game(dv_exit_types exit_type);

const dv_roles_info *dv_get_roles();
void dv_build_plselection_prompt(char *buf, int size, int role, int race, int gend, int align);
void dv_root_plselection_prompt(char *buf, int size, int role, int race, int gend, int align);
dv_option_desc *dv_get_options();
dv_bool dv_set_option(const char *name, dv_optvalue value);

dv_topten_entry *dv_get_topten(int *count, char *msg, const char *player, int top, int around, dv_bool own);
dv_cmd_desc *dv_get_commands(int *count);
dv_cmd_desc *dv_get_object_commands(int *count, char invlet);
void dv_describe_pos(int x, int y, dv_desc_buf *buf, int is_curlevel);
