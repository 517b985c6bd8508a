// The one seam of the client library: a table of the operations that reach a game. The local
// table calls the engine in this process; a connection to a server replaces it.
#pragma once

#include "durnvale_client.h"

struct dvnet_backend {
    const dv_roles_info *(*get_roles)();
    void (*build_plselection_prompt)(char *buf, int size, int role, int race, int gend, int align);
    void (*root_plselection_prompt)(char *buf, int size, int role, int race, int gend, int align);
    dv_option_desc *(*get_options)();
    dv_bool (*set_option)(const char *name, dv_optvalue value);
    int (*create_game)(dv_option_desc *options);
    dv_play_status (*play_game)(int fd_or_gameid, dv_followmode followmode);
    dv_bool (*exit_game)(dv_exit_types exit_type);
    dvnet_game *(*list_games)(int completed, int show_all, int *count);
    dv_topten_entry *(*get_topten)(int *count, char *msg, const char *player, int top, int around,
                                   dv_bool own);
    dv_cmd_desc *(*get_commands)(int *count);
    dv_cmd_desc *(*get_object_commands)(int *count, char invlet);
    dv_drawing_info *(*get_drawing_info)();
    void (*describe_pos)(int x, int y, dv_desc_buf *buf, int is_curlevel);
};

// The table in use: the local engine unless a connection installed another.
const dvnet_backend *dvnet_current_backend();
void dvnet_set_backend(const dvnet_backend *backend);
