// The client's interface settings as the rest of the client reads them. Only the option code
// writes them (curses_set_option), so a value here is always one its option accepted.
#pragma once

#include "durnvale_types.h"
#include "dvcurses/color.h"

enum autoable_boolean : int { AB_FALSE = 0, AB_TRUE = 1, AB_AUTO = 2 };
enum dv_animation : int { ANIM_INSTANT = 0, ANIM_INTERRUPTIBLE = 1, ANIM_ALL = 2, ANIM_SLOW = 3 };
enum dv_colorbuc : int {
    CBUC_CYAN_GRAY_RED = 0,
    CBUC_CYAN_GREEN_RED = 1,
    CBUC_GREEN_GRAY_RED = 2,
    CBUC_GREEN_CYAN_RED = 3,
    CBUC_GREEN_BROWN_RED = 4,
    CBUC_NO_COLOR = 5,
};
inline constexpr int CBUC_AMOUNT = 6;
enum dv_extrawin : int { EW_DISABLED = 0, EW_CONTROLS = 1 };
enum dv_motd_setting : int { MOTD_TRUE = 0, MOTD_FALSE = 1, MOTD_ASK = 2 };
enum dv_menupaging : int { MP_LINES = 0, MP_PAGES = 1 };
enum dv_msgcolor : int { MC_FULL = 0, MC_GRAY = 1, MC_WHITE = 2 };
enum dv_msgfading : int { MF_FADE = 0, MF_BLANK = 1, MF_DONTCHANGE = 2 };
enum prevmsg_style : int {
    PREVMSG_SINGLE = 0,
    PREVMSG_COMBINATION = 1,
    PREVMSG_FULL = 2,
    PREVMSG_REVERSE = 3
};
enum dv_frame : int { FRAME_ALL = 0, FRAME_MENUS = 1, FRAME_NONE = 2 };
enum optstyles : int { OPTSTYLE_DESC = 0, OPTSTYLE_NAME = 1, OPTSTYLE_FULL = 2 };

struct interface_settings {
    dv_bool end_own;
    int end_top;
    int end_around;
    int menu_headings; // a terminal attribute
    int msgheight;
    int msghistory;
    int optstyle; // optstyles
    autoable_boolean sidebar;
    dv_animation animation;
    int colorbuc; // dv_colorbuc
    dv_extrawin extrawin;
    dv_motd_setting show_motd;
    dv_menupaging menupaging;
    dv_msgcolor msgcolor;
    dv_msgfading msgfading;
    prevmsg_style msg_window;
    dv_frame whichframes;
    dv_palette palette;
    char *tileset; // a heap copy owned by the option code
    dv_bool alt_is_esc;
    dv_bool classic_status;
    dv_bool darkgray;
    dv_bool dungeoncolor;
    dv_bool visible_rock;
    dv_bool extmenu;
    dv_bool hilite_pet;
    dv_bool hilite_obj_piles;
    dv_bool use_inverse;
    dv_bool invweight;
    dv_bool bgbranding;
    dv_bool floorcolor;
    dv_bool status3;
    dv_bool mouse;
    dv_bool prompt_inline;
    dv_bool show_ac;
    dv_bool show_uncursed;
};

extern interface_settings settings;
