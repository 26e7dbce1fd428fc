#include "core/paged_array.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/program.h"
#include "ui/platform/memory_status.h"

int64_t vm_swap_bytes = 0;
uint64_t vm_use_clock = 0;

namespace {

constexpr int array_pool_block = 15;
constexpr int max_spare_frames = 20;
constexpr uint16_t max_locks = 0xFFFF;
constexpr int64_t low_disk_bytes = 2000000;
constexpr int64_t no_current_page = INT64_MIN / 2;

// An entry of the page-out queue: a resident page with the use stamp it had when queued. A page touched
// since is queued again with its new stamp when its old entry comes up; an entry whose stamp is no longer
// the page's `queued` is dead (the page left memory or its record was reused).
struct queue_entry {
    uint64_t used;
    vm_page* page;
};
// The smallest stamp on top.
bool later(const queue_entry& a, const queue_entry& b) { return a.used > b.used; }

struct vm_state {
    // Every resident page has one live entry, so the top live entry with its page's own stamp is the least
    // recently used page: the order a list moved at every use would give. Outside the heap budget: the
    // page-out step runs inside the heap's refusal.
    std::vector<queue_entry> queue;
    int64_t resident = 0;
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

// ---- least-recently-used order

uint64_t& use_of(const vm_page* p) { return p->owner->frames[p->number].used; }

void queue_push(vm_page* p) {
    p->queued = use_of(p);
    g_vm.queue.push_back({p->queued, p});
    std::push_heap(g_vm.queue.begin(), g_vm.queue.end(), later);
}

queue_entry queue_pop() {
    std::pop_heap(g_vm.queue.begin(), g_vm.queue.end(), later);
    queue_entry e = g_vm.queue.back();
    g_vm.queue.pop_back();
    return e;
}

// The page is now the most recently used: a fresh stamp and a place in the queue.
void lru_push_newest(vm_page* p) {
    use_of(p) = ++vm_use_clock;
    queue_push(p);
    ++g_vm.resident;
}

// Dead entries of destroyed arrays are dropped once they outnumber the live ones.
void lru_forget(vm_page* p) {
    p->queued = 0;
    --g_vm.resident;
    if (static_cast<int64_t>(g_vm.queue.size()) <= 2 * g_vm.resident + 64) return;
    std::erase_if(g_vm.queue, [](const queue_entry& e) { return e.page->queued != e.used; });
    std::make_heap(g_vm.queue.begin(), g_vm.queue.end(), later);
}

void add_lock(vm_page* p) {
    if (p->locks == max_locks) err_fatal("Too many locks on one page\n");
    ++p->locks;
}

// The array's own lock moves to its current page. Moving it at every change of page drops one lock of the
// page left (none when it has none) and adds one to the page entered; over a run of changes the pages in
// between gain and lose one each, so only the first page left and the last entered count, and the page
// entered last may be the one left first (its stamp tells).
void settle_lock(paged_array* arr) {
    if (arr->cur_index == -1) return;
    vm_page* p = arr->pages[arr->cur_index];
    const uint64_t used = arr->frames[arr->cur_index].used;
    if (p == arr->cur_page && used == arr->cur_locked_use) return;
    if (arr->cur_page && arr->cur_page->locks > 0) --arr->cur_page->locks;
    arr->cur_page = p;
    arr->cur_locked_use = used;
    add_lock(p);
}

void settle_all_locks() {
    for (paged_array* a = g_vm.arrays; a; a = a->next) settle_lock(a);
}

// page = i / d for every 0 <= i < 2^32: a power of two shifts; otherwise the multiplier rounded up with
// 32 + ceil(log2 d) bits of shift, whose error stays below one for indices of 32 bits.
void set_page_divisor(paged_array* arr) {
    const auto d = static_cast<uint64_t>(arr->per_page);
    int l = 0;
    while ((uint64_t{1} << l) < d) ++l;
    if ((uint64_t{1} << l) == d) {
        arr->page_magic = 0;
        arr->page_shift = l;
    } else {
        arr->page_shift = 32 + l;
        arr->page_magic = (uint64_t{1} << arr->page_shift) / d + 1;
    }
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
    uint8_t* frame;
    if (g_profile.spare_frames) {
        if (g_vm.spare_count == 0) {
            for (int k = 0; k < g_vm.frame_batch && k < max_spare_frames; ++k) {
                g_vm.spare[static_cast<size_t>(k)] = static_cast<uint8_t*>(mem_alloc(vm_page_size));
                g_vm.spare_count = k + 1;
            }
        }
        frame = g_vm.spare[static_cast<size_t>(--g_vm.spare_count)];
    } else {
        frame = static_cast<uint8_t*>(mem_alloc(vm_page_size));
    }
    p->frame = frame;
    p->owner->frames[p->number].frame = frame;
    lru_push_newest(p);
}

// The table becomes n + 1 entries.
void vm_grow_table(paged_array* arr, int32_t n) {
    int32_t old = arr->page_count;
    if (n + 1 <= old) return;
    auto* table = static_cast<vm_page**>(mem_realloc(arr->pages, sizeof(vm_page*) * static_cast<size_t>(n + 1)));
    if (!table) vm_report(2); // the larger table cannot be had: nothing left to give
    arr->pages = table;
    auto* frames = static_cast<vm_frame_slot*>(std::realloc(arr->frames, sizeof(vm_frame_slot) * static_cast<size_t>(n + 1)));
    if (!frames) vm_report(2);
    arr->frames = frames;
    for (int32_t k = old; k <= n; ++k) {
        arr->pages[k] = nullptr;
        arr->frames[k] = {nullptr, 0};
    }
    arr->page_count = n + 1;
    for (int32_t k = old; k <= n; ++k) {
        vm_page* p = vm_page_new(arr);
        p->number = k;
        arr->pages[k] = p;
    }
}

// The page leaves memory: an array whose current page it was (its own lock given back through vm_unlock)
// has no current page any more, so that it never reads the frame after it has gone.
void drop_frame(vm_page* p) {
    paged_array* arr = p->owner;
    arr->frames[p->number].frame = nullptr;
    p->frame = nullptr;
    if (arr->cur_index == p->number) {
        arr->cur_index = -1;
        arr->cur_first = no_current_page;
        arr->cur_data = nullptr;
    }
    if (arr->cur_page == p) arr->cur_page = nullptr;
}

// The least recently used page without locks leaves the queue; nullptr when every resident page is locked.
vm_page* take_victim() {
    settle_all_locks();
    std::vector<queue_entry> locked;
    vm_page* victim = nullptr;
    while (!g_vm.queue.empty()) {
        queue_entry e = queue_pop();
        vm_page* p = e.page;
        if (p->queued != e.used) continue; // dead
        if (use_of(p) != e.used) {
            queue_push(p); // used since it was queued
            continue;
        }
        if (p->locks != 0) {
            locked.push_back(e);
            continue;
        }
        p->queued = 0;
        --g_vm.resident;
        victim = p;
        break;
    }
    for (const queue_entry& e : locked) {
        g_vm.queue.push_back(e);
        std::push_heap(g_vm.queue.begin(), g_vm.queue.end(), later);
    }
    return victim;
}

} // namespace

// ---- the allocator's swap-out step

void* vm_page_out(size_t size) {
    vm_page* p = take_victim();
    if (!p) {
        vm_report(2);
        return nullptr;
    }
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
    drop_frame(p);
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
    set_page_divisor(arr);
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
            lru_forget(p);
            mem_free(p->frame);
        }
        vm_page_free(p);
    }
    mem_free(arr->pages);
    std::free(arr->frames);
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
        arr->frames[page].used = ++vm_use_clock;
    } else {
        vm_page_frame(p);
        if (p->offset != -1) {
            swap_file* sf = arr->swap;
            if (fio_seek(sf->fd, p->offset, SEEK_SET) < 0 || !fio_read_all(sf->fd, p->frame, vm_page_size))
                vm_report(4);
        }
    }
    arr->cur_data = p->frame;
    arr->cur_index = page;
    arr->cur_first = static_cast<int64_t>(page) * arr->per_page;
    settle_lock(arr);
    return p->frame;
}

// A page out of memory or beyond the table, or a negative index.
uint8_t* vm_at_other_page(paged_array* arr, int32_t i) {
    if (i < 0) vm_index_fault(arr, i);
    const auto page = static_cast<int32_t>(vm_page_of(arr, i));
    uint8_t* data = vm_load_page(arr, page);
    return data + static_cast<size_t>(i - static_cast<int64_t>(page) * arr->per_page) * static_cast<size_t>(arr->elem_size);
}

uint8_t* vm_at_locked(paged_array* arr, int32_t i, int32_t* page) {
    uint8_t* e = vm_at(arr, i);
    settle_lock(arr);
    add_lock(arr->cur_page);
    if (page) *page = arr->cur_index;
    return e;
}

void vm_unlock(paged_array* arr, int32_t page) {
    if (page == -1 || !arr || page < 0 || page >= arr->page_count) return;
    settle_lock(arr);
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
