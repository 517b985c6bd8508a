// The client's key codes, in one plan. Codes 1 to KEY_MAX_BINDABLE are the terminal library's
// keys and index the key table; the codes above it are the client's own mouse bindings, which no
// key produces and the key table never indexes:
//
//   KEY_MAX_BINDABLE + 1 + letter           a click on an inventory line of the sidebar
//   KEY_MAP_CLICK_FIRST + row * 79 + column a left click on a map square
//   ... + 21 * 79                           a click of the other buttons on a map square
//   KEY_MAP_HOVER_FIRST + row * 79 + column the mouse moved onto a map square
#pragma once

#include "tw.h"

// Key codes above this are the client's own mouse bindings.
inline constexpr int KEY_MOUSE_BINDINGS = KEY_MAX_BINDABLE;

// A click on an inventory line of the sidebar: this plus the item's letter.
inline constexpr int KEY_SIDEBAR_ITEM_BASE = KEY_MOUSE_BINDINGS;
inline constexpr int KEY_SIDEBAR_ITEM_LAST = KEY_SIDEBAR_ITEM_BASE + 0x7f;

inline constexpr int KEY_MAP_CLICK_FIRST = KEY_MOUSE_BINDINGS + 0x100;
inline constexpr int KEY_MAP_HOVER_FIRST = KEY_MAP_CLICK_FIRST + 2 * 21 * 79;

static_assert(KEY_SIDEBAR_ITEM_LAST < KEY_MAP_CLICK_FIRST);
