#pragma once

#include <cstddef>
#include <optional>

// The bytes of the live heap blocks, as the allocator counts them (AddressSanitizer's in a
// sanitised build); nothing where the allocator does not tell.
std::optional<std::size_t> heap_in_use();
