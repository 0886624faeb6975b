/*
 * Trims the glibc heap, asking for no spare space on top.
 */
#include <cstdlib>

#ifdef __GLIBC__

#include "ui/freed_memory.h"

#include <malloc.h>

void return_freed_memory()
{
    malloc_trim(0);
}

#endif
