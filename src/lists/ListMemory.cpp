#include "ListMemory.h"

#include <cstdlib> // defines __GLIBC__ with the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ListMemory {

void keepForReuse()
{
#if defined(__GLIBC__)
    // No buffer gets pages of its own (they would go back on free), and the
    // free memory at the top of the heap is not returned after each command.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1); // -1: never trimmed on its own
#endif
}

void giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace ListMemory
