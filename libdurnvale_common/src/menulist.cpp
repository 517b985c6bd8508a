/*
 * Builds growable lists of menu entries and object entries. The init functions give an empty list,
 * the add functions make room and then fill the next slot, and the dealloc functions free the
 * array and return the list to its empty state. A list with size 0 and non-null items is a fixed
 * array that belongs to someone else, and these functions neither grow nor free it.
 */
#include "menulist.h"

#include <cstdlib>
#include <cstring>

namespace {

bool is_fixed(const void *items, int size) {
    return size == 0 && items != nullptr;
}

// Grows a heap array to hold one more element: 4 slots first, then doubling.
template <typename T> bool make_room(T **items, int *size, int icount) {
    // A fixed array is refused, so the add functions leave such a list unchanged.
    if (is_fixed(*items, *size))
        return false;
    if (icount < *size)
        return true;
    // The capacity goes 0, 4, 8, 16, so repeated adding seldom has to move the array.
    int newsize = *size <= 1 ? 4 : *size * 2;
    // With null items realloc acts as malloc, which covers the first element.
    void *grown = std::realloc(*items, sizeof(T) * static_cast<size_t>(newsize));
    if (!grown)
        std::abort();
    *items = static_cast<T *>(grown);
    *size = newsize;
    return true;
}

void copy_caption(char *dest, const char *caption) {
    // strncpy writes no terminator when the caption fills the space, so the last byte is set
    // separately. A null caption becomes an empty one.
    std::strncpy(dest, caption ? caption : "", BUFSZ - 1);
    dest[BUFSZ - 1] = '\0';
}

} // namespace

void init_menulist(dv_menulist *ml) {
    ml->items = nullptr;
    ml->size = 0;
    ml->icount = 0;
}

void set_menuitem(dv_menuitem *item, int id, dv_menuitem_role role, const char *caption, char accel,
                  dv_bool selected) {
    std::memset(item, 0, sizeof *item);
    item->id = id;
    item->role = role;
    item->level = 0;
    copy_caption(item->caption, caption);
    item->accel = accel;
    item->group_accel = 0;
    item->selected = selected;
}

void add_menu_item(dv_menulist *ml, int id, const char *caption, char accel, dv_bool selected) {
    if (!make_room(&ml->items, &ml->size, ml->icount))
        return;
    set_menuitem(&ml->items[ml->icount++], id, MI_NORMAL, caption, accel, selected);
}

// Adds a line with id 0, no accelerator and no selection, such as a heading or plain text.
void add_menu_txt(dv_menulist *ml, const char *caption, dv_menuitem_role role) {
    if (!make_room(&ml->items, &ml->size, ml->icount))
        return;
    set_menuitem(&ml->items[ml->icount++], 0, role, caption, 0, 0);
}

void dealloc_menulist(dv_menulist *ml) {
    if (is_fixed(ml->items, ml->size))
        return;
    std::free(ml->items);
    init_menulist(ml);
}

void init_objmenulist(dv_objlist *ol) {
    ol->items = nullptr;
    ol->size = 0;
    ol->icount = 0;
}

void dealloc_objmenulist(dv_objlist *ol) {
    if (is_fixed(ol->items, ol->size))
        return;
    std::free(ol->items);
    init_objmenulist(ol);
}

// Returns a zeroed slot for the caller to fill, or null for a fixed array. The pointer is good
// only until a later add moves the array.
dv_objitem *add_objitem(dv_objlist *ol) {
    if (!make_room(&ol->items, &ol->size, ol->icount))
        return nullptr;
    dv_objitem *item = &ol->items[ol->icount++];
    std::memset(item, 0, sizeof *item);
    return item;
}

dv_bool objlist_is_well_formed(const dv_objlist *ol) {
    if (ol->icount < 0 || ol->size < 0)
        return false;
    if (ol->icount > 0 && !ol->items)
        return false;
    // A fixed array has size 0 by definition, so its count cannot be compared with its capacity.
    return is_fixed(ol->items, ol->size) || ol->size >= ol->icount;
}

void null_menu_callback(const int *, int, void *) {}
