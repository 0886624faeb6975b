#include "support/heap_in_use.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)

// AddressSanitizer's own count; GCC ships the library but not its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

std::optional<std::size_t> heap_in_use()
{
    return __sanitizer_get_current_allocated_bytes();
}

#elif defined(__GLIBC__)

#include <malloc.h>

std::optional<std::size_t> heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

#else

std::optional<std::size_t> heap_in_use()
{
    return std::nullopt;
}

#endif
