#include "core/paged_array.h"

int64_t vm_swap_bytes = 0;
void vm_shutdown() {}
void* vm_page_out(size_t) { return nullptr; }
