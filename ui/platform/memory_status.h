// What the system can still give: the free bytes of physical memory and swap.
#pragma once

#include <cstdint>

int64_t win_free_swap_bytes();
