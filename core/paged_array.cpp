#include "core/paged_array.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/program.h"
#include "ui/platform/memory_status.h"

int64_t vm_swap_bytes = 0;

namespace {

constexpr int array_pool_block = 15;
constexpr int max_spare_frames = 20;
constexpr uint16_t max_locks = 0xFFFF;
constexpr int64_t low_disk_bytes = 2000000;
constexpr int64_t no_current_page = INT64_MIN / 2;

struct vm_state {
    vm_page* lru_oldest = nullptr;
    vm_page* lru_newest = nullptr;
    paged_array* arrays = nullptr; // newest first
    std::array<swap_file, vm_swap_slots> slots;
    int taken = 0;
    vm_error_handler handler = nullptr;
    bool ready = false;
    bool in_handler = false;

    // Spare frames, handed out from the highest index.
    std::array<uint8_t*, max_spare_frames> spare{};
    int spare_count = 0;
    int frame_batch = 20;
    bool first_swap = true;
    int new_pages = 0;
    bool low_disk = false;

    // Pools; blocks are chained through their first word and never given back.
    vm_page* page_free = nullptr;
    paged_array* array_free = nullptr;
    void* blocks = nullptr;
};

vm_state g_vm;

bool is_notice(int code) { return code == 5 || code == 7; }

// Every failure but the two notices leaves no page to go on with, so it must not return.
void vm_report(int code) {
    if (g_vm.in_handler) {
        if (is_notice(code)) return;
        // The handler's own alert needed memory and failed again.
        err_fatal("Paged memory failed while reporting a failure\n");
        program_end(-1);
    }
    if (g_vm.handler) {
        g_vm.in_handler = true;
        g_vm.handler(code);
        g_vm.in_handler = false;
    }
    if (is_notice(code)) return;
    char text[64];
    std::snprintf(text, sizeof text, "Paged memory failure %d\n", code);
    err_fatal(text);
    program_end(-1);
}

// ---- pools

void* pool_block(size_t bytes) {
    // The heap's refusal pages out and retries, as any allocation does.
    auto* block = static_cast<void**>(mem_alloc(sizeof(void*) + bytes));
    *block = g_vm.blocks;
    g_vm.blocks = block;
    return block + 1;
}

vm_page* vm_page_new(paged_array* arr) {
    if (!g_vm.page_free) {
        int n = g_profile.page_pool_block;
        auto* recs = static_cast<vm_page*>(pool_block(sizeof(vm_page) * static_cast<size_t>(n)));
        for (int k = 0; k < n; ++k) {
            new (&recs[k]) vm_page{};
            recs[k].next = g_vm.page_free;
            g_vm.page_free = &recs[k];
        }
    }
    vm_page* p = g_vm.page_free;
    g_vm.page_free = p->next;
    *p = vm_page{};
    p->owner = arr;
    return p;
}

void vm_page_free(vm_page* p) {
    *p = vm_page{};
    p->next = g_vm.page_free;
    g_vm.page_free = p;
}

paged_array* vm_array_new() {
    if (!g_vm.array_free) {
        auto* recs = static_cast<paged_array*>(pool_block(sizeof(paged_array) * array_pool_block));
        for (int k = 0; k < array_pool_block; ++k) {
            new (&recs[k]) paged_array{};
            recs[k].next = g_vm.array_free;
            g_vm.array_free = &recs[k];
        }
    }
    paged_array* a = g_vm.array_free;
    g_vm.array_free = a->next;
    *a = paged_array{};
    return a;
}

void vm_array_free(paged_array* a) {
    *a = paged_array{};
    a->next = g_vm.array_free;
    g_vm.array_free = a;
}

// ---- the LRU list

void lru_unlink(vm_page* p) {
    if (p->prev) p->prev->next = p->next;
    else g_vm.lru_oldest = p->next;
    if (p->next) p->next->prev = p->prev;
    else g_vm.lru_newest = p->prev;
    p->prev = p->next = nullptr;
}

void lru_push_newest(vm_page* p) {
    p->prev = g_vm.lru_newest;
    p->next = nullptr;
    if (g_vm.lru_newest) g_vm.lru_newest->next = p;
    else g_vm.lru_oldest = p;
    g_vm.lru_newest = p;
}

void add_lock(vm_page* p) {
    if (p->locks == max_locks) err_fatal("Too many locks on one page\n");
    ++p->locks;
}

std::string swap_path(const swap_file* sf) { return sf->folder + "/" + sf->name; }

bool is_folder(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The swap file is made in the document folder, or the start-up folder when that cannot be used; it is
// reached by its full path, so that paging never changes the current folder.
void create_swap_file(swap_file* sf) {
    if (folder_document.flag && is_folder(folder_document.path)) {
        sf->folder_no = folder_document.number;
        sf->folder = folder_document.path;
    } else {
        sf->folder_no = folder_startup.number;
        sf->folder = folder_startup.path;
    }
    // Emptied on creation: a stale file of the same name would otherwise count in the swap figure.
    sf->fd = fio_open(swap_path(sf).c_str(), fio_update_truncate, 0600);
    if (sf->fd < 0) {
        vm_report(1);
        return;
    }
    sf->is_open = 1;
}

void vm_page_frame(vm_page* p) {
    if (!p || p->frame) return;
    if (g_profile.spare_frames) {
        if (g_vm.spare_count == 0) {
            for (int k = 0; k < g_vm.frame_batch && k < max_spare_frames; ++k) {
                g_vm.spare[static_cast<size_t>(k)] = static_cast<uint8_t*>(mem_alloc(vm_page_size));
                g_vm.spare_count = k + 1;
            }
        }
        p->frame = g_vm.spare[static_cast<size_t>(--g_vm.spare_count)];
    } else {
        p->frame = static_cast<uint8_t*>(mem_alloc(vm_page_size));
    }
    lru_push_newest(p);
}

// The table becomes n + 1 entries.
void vm_grow_table(paged_array* arr, int32_t n) {
    int32_t old = arr->page_count;
    if (n + 1 <= old) return;
    auto* table = static_cast<vm_page**>(mem_realloc(arr->pages, sizeof(vm_page*) * static_cast<size_t>(n + 1)));
    if (!table) vm_report(2); // the larger table cannot be had: nothing left to give
    arr->pages = table;
    for (int32_t k = old; k <= n; ++k) arr->pages[k] = nullptr;
    arr->page_count = n + 1;
    for (int32_t k = old; k <= n; ++k) arr->pages[k] = vm_page_new(arr);
}

} // namespace

// ---- the allocator's swap-out step

void* vm_page_out(size_t size) {
    vm_page* p = g_vm.lru_oldest;
    while (p && p->locks != 0) p = p->next;
    if (!p) {
        vm_report(2);
        return nullptr;
    }
    lru_unlink(p);
    swap_file* sf = p->owner->swap;
    if (!sf->is_open) create_swap_file(sf);

    if (p->offset == -1) {
        if (!g_vm.low_disk && ++g_vm.new_pages >= 10) {
            g_vm.new_pages = 0;
            int64_t free_bytes = file_free_space();
            if (free_bytes >= 0 && free_bytes < low_disk_bytes) {
                vm_report(7);
                g_vm.low_disk = true;
            }
        }
        int64_t end = fio_seek(sf->fd, 0, SEEK_END);
        if (end < 0) vm_report(3);
        p->offset = end;
        vm_swap_bytes += vm_page_size;
    } else if (fio_seek(sf->fd, p->offset, SEEK_SET) < 0) {
        // Writing elsewhere would corrupt another page's copy.
        vm_report(4);
    }
    if (g_vm.first_swap) {
        vm_report(5);
        g_vm.first_swap = false;
        if (g_profile.spare_frames) g_vm.frame_batch = 2;
    }
    if (!fio_write_all(sf->fd, p->frame, vm_page_size)) vm_report(6);

    uint8_t* frame = p->frame;
    p->frame = nullptr;
    p->prev = p->next = nullptr;
    if (size == static_cast<size_t>(vm_page_size)) return frame;
    mem_free(frame);
    return nullptr;
}

// ---- set-up

void vm_init(vm_error_handler handler) {
    folder_enter_document();
    vm_delete_swap_files();
    if (handler) g_vm.handler = handler;
    for (swap_file& sf : g_vm.slots) sf = swap_file{};
    g_vm.taken = 0;
    g_vm.ready = true;
}

void vm_shutdown() {
    while (g_vm.arrays) vm_destroy(g_vm.arrays);
    for (swap_file& sf : g_vm.slots) {
        if (!sf.in_use) continue;
        sf.users = 0;
        vm_swap_close(&sf);
    }
    vm_delete_swap_files();
    g_vm.ready = false;
}

void vm_delete_swap_files() {
    folder_enter_document();
    for (int k = 0; k < vm_swap_slots; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, g_profile.swap_name_format, k);
        if (file_exists(name)) fio_remove(name);
    }
}

// ---- swap files

swap_file* vm_swap_open() {
    for (int k = 0; k < vm_swap_slots; ++k) {
        swap_file& sf = g_vm.slots[static_cast<size_t>(k)];
        if (sf.in_use) continue;
        sf = swap_file{};
        sf.in_use = 1;
        char name[32];
        std::snprintf(name, sizeof name, g_profile.swap_name_format, k);
        sf.name = name;
        // A stale file of this name is emptied when the swap file is created in its own folder; the
        // current folder may be the user's, so nothing is deleted there.
        ++g_vm.taken;
        return &sf;
    }
    return nullptr;
}

int vm_swap_close(swap_file* sf) {
    if (!sf || !sf->in_use || sf->users > 0) return 0;
    if (sf->is_open) {
        int64_t size = fio_seek(sf->fd, 0, SEEK_END);
        if (size > 0) vm_swap_bytes -= size;
        fio_close(sf->fd);
        std::string path = swap_path(sf);
        fio_remove(path.c_str());
        sf->is_open = 0;
        sf->fd = -1;
    }
    *sf = swap_file{};
    --g_vm.taken;
    return 1;
}

// ---- arrays

paged_array* vm_create(int32_t count, int32_t elem_size, swap_file* sf) {
    if (!g_vm.ready || !sf || elem_size >= vm_page_size || elem_size < 1) return nullptr;
    if (count < 1) count = 1;
    paged_array* arr = vm_array_new();
    arr->last = -1;
    arr->cur_index = -1;
    arr->cur_first = no_current_page;
    arr->elem_size = elem_size;
    arr->per_page = vm_page_size / elem_size;
    arr->swap = sf;
    ++sf->users;
    vm_grow_table(arr, count / arr->per_page + 1);
    for (int32_t k = 0; k < arr->page_count; ++k) vm_page_frame(arr->pages[k]);
    arr->next = g_vm.arrays;
    g_vm.arrays = arr;
    return arr;
}

void vm_destroy(paged_array* arr) {
    if (!g_vm.ready || !arr) return;
    for (int32_t k = 0; k < arr->page_count; ++k) {
        vm_page* p = arr->pages[k];
        if (!p) continue;
        if (p->frame) {
            lru_unlink(p);
            mem_free(p->frame);
        }
        vm_page_free(p);
    }
    mem_free(arr->pages);
    --arr->swap->users;
    for (paged_array** link = &g_vm.arrays; *link; link = &(*link)->next) {
        if (*link == arr) {
            *link = arr->next;
            break;
        }
    }
    vm_array_free(arr);
}

uint8_t* vm_load_page(paged_array* arr, int32_t page) {
    if (page < 0) vm_index_fault(arr, page);
    if (page >= arr->page_count) vm_grow_table(arr, page + 20);
    vm_page* p = arr->pages[page];
    if (p->frame) {
        if (p != g_vm.lru_newest) {
            lru_unlink(p);
            lru_push_newest(p);
        }
    } else {
        vm_page_frame(p);
        if (p->offset != -1) {
            swap_file* sf = arr->swap;
            if (fio_seek(sf->fd, p->offset, SEEK_SET) < 0 || !fio_read_all(sf->fd, p->frame, vm_page_size))
                vm_report(4);
        }
    }
    if (arr->cur_index != -1 && arr->cur_page->locks > 0) --arr->cur_page->locks;
    arr->cur_page = p;
    arr->cur_data = p->frame;
    arr->cur_index = page;
    arr->cur_first = static_cast<int64_t>(page) * arr->per_page;
    add_lock(p);
    return p->frame;
}

uint8_t* vm_at_other_page(paged_array* arr, int32_t i) {
    if (i < 0) vm_index_fault(arr, i);
    int32_t page = i / arr->per_page;
    uint8_t* data = page == arr->cur_index ? arr->cur_data : vm_load_page(arr, page);
    return data + static_cast<size_t>(i % arr->per_page) * static_cast<size_t>(arr->elem_size);
}

uint8_t* vm_at_locked(paged_array* arr, int32_t i, int32_t* page) {
    uint8_t* e = vm_at(arr, i);
    add_lock(arr->cur_page);
    if (page) *page = arr->cur_index;
    return e;
}

void vm_unlock(paged_array* arr, int32_t page) {
    if (page == -1 || !arr || page < 0 || page >= arr->page_count) return;
    vm_page* p = arr->pages[page];
    if (p->locks == 0) {
        if (g_profile.strict_allocation) err_fatal("Erreur vm_unlock!\n");
        return;
    }
    --p->locks;
}

uint8_t* vm_at_grow(paged_array* arr, int32_t i) {
    if (arr->last < i) arr->last = i;
    return vm_at(arr, i);
}

uint8_t* vm_append(paged_array* arr) {
    ++arr->last;
    return vm_at(arr, arr->last);
}

void vm_append_copy(paged_array* arr, const void* src) {
    ++arr->last;
    std::memcpy(vm_at(arr, arr->last), src, static_cast<size_t>(arr->elem_size));
}

void vm_reserve(paged_array* arr, int32_t i) {
    if (i < 0) return;
    int32_t need = i / arr->per_page + 1;
    if (need < arr->page_count) return;
    int32_t old = arr->page_count;
    vm_grow_table(arr, need);
    for (int32_t k = old; k < arr->page_count; ++k) vm_page_frame(arr->pages[k]);
}

void vm_memory_figure(int64_t* out) {
    if (!out) return;
    *out = vm_swap_bytes > 0 ? -vm_swap_bytes : win_free_swap_bytes();
}

void vm_index_fault(paged_array*, int32_t i) {
    char text[64];
    std::snprintf(text, sizeof text, "Paged array index %d\n", i);
    err_fatal(text);
    program_end(-1);
}
