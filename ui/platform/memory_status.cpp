#include "ui/platform/memory_status.h"

#include <sys/sysinfo.h>

#include <algorithm>

#include "core/memory.h"

// The figure of the original's paging file is the memory still available to the program: what the heap
// budget leaves, and never more than the machine has free.
int64_t win_free_swap_bytes() {
    int64_t left = std::max<int64_t>(0, mem_budget() - mem_live_bytes());
    struct sysinfo si;
    if (sysinfo(&si) == 0) {
        int64_t free_bytes = (static_cast<int64_t>(si.freeram) + static_cast<int64_t>(si.freeswap) +
                              static_cast<int64_t>(si.bufferram)) * si.mem_unit;
        left = std::min(left, free_bytes);
    }
    return left;
}
