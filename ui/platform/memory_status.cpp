#include "ui/platform/memory_status.h"

#include <sys/sysinfo.h>

#include <algorithm>

#include "core/memory.h"

// The free space of a paging file is, on this platform, what the program can still allocate: what the heap
// budget leaves, never more than the machine's free memory and swap together.
int64_t win_free_swap_bytes() {
    int64_t left = std::max<int64_t>(0, mem_budget() - mem_live_bytes());
    struct sysinfo si;
    if (sysinfo(&si) == 0) {
        const int64_t free_bytes =
            (static_cast<int64_t>(si.freeram) + static_cast<int64_t>(si.freeswap)) * static_cast<int64_t>(si.mem_unit);
        left = std::min(left, free_bytes);
    }
    return left;
}
