// Building the menu and object lists handed to the menu slots. A list with size 0 and non-null
// items is a fixed list (a constant array): it is never grown nor freed.
#pragma once

#include "durnvale_types.h"

void init_menulist(dv_menulist *ml);
void add_menu_item(dv_menulist *ml, int id, const char *caption, char accel, dv_bool selected);
void add_menu_txt(dv_menulist *ml, const char *caption, dv_menuitem_role role);
void set_menuitem(dv_menuitem *item, int id, dv_menuitem_role role, const char *caption, char accel,
                  dv_bool selected);
void dealloc_menulist(dv_menulist *ml);

void init_objmenulist(dv_objlist *ol);
void dealloc_objmenulist(dv_objlist *ol);
// Appends a zeroed item and returns it (the object list grows like a menu list).
dv_objitem *add_objitem(dv_objlist *ol);
// Whether a list keeps the shape that crosses the callback table (durnvale_types.h).
dv_bool objlist_is_well_formed(const dv_objlist *ol);

void null_menu_callback(const int *results, int nresults, void *arg);
