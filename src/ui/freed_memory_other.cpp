#include <cstdlib>

#ifndef __GLIBC__

#include "ui/freed_memory.h"

// Other C libraries give large freed blocks back by themselves.
void return_freed_memory()
{
}

#endif
