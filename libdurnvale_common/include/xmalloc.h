// Scoped allocation: blocks chained on a list that its owner releases in one call.
#pragma once

#include <cstddef>

struct xmalloc_block {
    void *mem;
    xmalloc_block *next;
};

// Returns a new block linked at the head of *list, or null (with *list unchanged).
void *xmalloc(xmalloc_block **list, size_t size);
// Releases every block of *list; the list is empty afterwards.
void xmalloc_cleanup(xmalloc_block **list);
