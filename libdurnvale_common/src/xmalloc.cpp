/*
 * Hands out heap blocks recorded in a linked list that the caller owns, so one cleanup call frees
 * them all; the list pointer must start as null.
 */
#include "xmalloc.h"

#include <cstdlib>

void *xmalloc(xmalloc_block **list, size_t size) {
    void *mem = std::malloc(size ? size : 1);
    if (!mem)
        return nullptr;
    auto *node = static_cast<xmalloc_block *>(std::malloc(sizeof(xmalloc_block)));
    if (!node) {
        std::free(mem);
        return nullptr;
    }
    node->mem = mem;
    node->next = *list;
    *list = node;
    return mem;
}

void xmalloc_cleanup(xmalloc_block **list) {
    while (*list) {
        xmalloc_block *node = *list;
        *list = node->next;
        std::free(node->mem);
        std::free(node);
    }
}
