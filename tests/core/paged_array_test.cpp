#include "core/paged_array.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/folders.h"
#include "core/messages.h"
#include "quilvar_test.h"

namespace {

std::vector<int> g_codes;
void recording_handler(int code) { g_codes.push_back(code); }

class paged_array_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        g_codes.clear();
        vm_init(recording_handler);
    }
    void TearDown() override {
        mem_set_budget(INT64_MAX / 4);
        run_to_end([] { vm_shutdown(); });
        quilvar_test::TearDown();
    }
    static int count(int code) { return static_cast<int>(std::count(g_codes.begin(), g_codes.end(), code)); }
};

uint8_t pattern(int32_t i, int k) { return static_cast<uint8_t>(i * 7 + k); }

std::string cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? buf : "";
}

} // namespace

TEST_F(paged_array_test, an_array_far_larger_than_the_heap_goes_through_the_swap_file_intact) {
    make_folder("elsewhere");
    ASSERT_EQ(chdir("elsewhere"), 0);
    const std::string here = cwd();
    mem_set_budget(40 * vm_page_size);
    swap_file* sf = vm_swap_open();
    ASSERT_NE(sf, nullptr);
    constexpr int32_t elem = 64, n = 400 * (vm_page_size / elem); // ten times the budget
    paged_array* arr = vm_create(100, elem, sf);
    ASSERT_NE(arr, nullptr);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* e = vm_at_grow(arr, i);
        for (int k = 0; k < elem; ++k) e[k] = pattern(i, k); // every byte value, 0x0A, 0x0D and 0x1A among them
    }
    EXPECT_EQ(vm_last(arr), n - 1);
    EXPECT_TRUE(exists(path("swapom0.tmp"))); // in the document folder, not the current one
    EXPECT_EQ(cwd(), here);                    // and paging never moved the current folder
    int bad = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
        const uint8_t* e = vm_at(arr, i);
        for (int k = 0; k < elem; ++k) bad += e[k] != pattern(i, k);
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(count(5), 1);
    EXPECT_EQ(g_codes.size(), 1u);
    EXPECT_LE(mem_live_bytes(), mem_budget());
    int64_t figure = 0;
    vm_memory_figure(&figure);
    EXPECT_LT(figure, -100 * vm_page_size);
    vm_shutdown();
    EXPECT_FALSE(exists(path("swapom0.tmp")));
    EXPECT_EQ(vm_swap_bytes, 0);
}

TEST_F(paged_array_test, a_locked_page_survives_other_allocations) {
    mem_set_budget(40 * vm_page_size);
    swap_file* sf = vm_swap_open();
    paged_array* arr = vm_create(30 * 256, 64, sf);
    int32_t page = -1;
    uint8_t* kept = vm_at_locked(arr, 5, &page);
    std::memset(kept, 0x5A, 64);
    for (int32_t i = 256; i < 200 * 256; ++i) *vm_at_grow(arr, i) = 1; // pages 0 is not current meanwhile
    EXPECT_EQ(kept[0], 0x5A);                                               // still resident and in place
    EXPECT_EQ(arr->pages[page]->frame, kept - 5 * 64);
    vm_unlock(arr, page);
    vm_unlock(arr, page); // a second unlock stays at 0
    EXPECT_EQ(arr->pages[page]->locks, 0);
    vm_unlock(arr, -1);
}

TEST_F(paged_array_test, disk_and_heap_failures_reach_the_handler_with_their_codes) {
    struct failure_case {
        const char* what;
        int code;
        void (*provoke)(paged_array*);
    };
    const failure_case cases[] = {
        {"every resident page locked", 2,
         [](paged_array* arr) {
             int32_t page;
             for (int32_t p = 0; p < arr->page_count; ++p) vm_at_locked(arr, p * arr->per_page, &page);
             mem_refuse_next(1);
             mem_alloc(100);
         }},
        {"short write", 6,
         [](paged_array*) {
             fio_fail(fio_op::write);
             mem_refuse_next(1);
             mem_alloc(vm_page_size);
         }},
        {"failed read", 4,
         [](paged_array* arr) {
             mem_refuse_next(1);
             mem_alloc(vm_page_size); // page 0, the oldest, goes out
             EXPECT_EQ(arr->pages[0]->frame, nullptr);
             fio_fail(fio_op::read);
             vm_at(arr, 0);
         }},
        {"swap file not created", 1,
         [](paged_array*) {
             fio_fail(fio_op::open);
             mem_refuse_next(1);
             mem_alloc(vm_page_size);
         }},
        {"no end to seek to", 3,
         [](paged_array*) {
             fio_fail(fio_op::seek);
             mem_refuse_next(1);
             mem_alloc(vm_page_size);
         }},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                g_codes.clear();
                paged_array* arr = vm_create(3 * 256, 64, vm_swap_open());
                auto end = run_to_end([&] { c.provoke(arr); });
                bool ok = end == std::optional<int>(-1) && !g_codes.empty() && g_codes.back() == c.code;
                std::_Exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(paged_array_test, creation_rules_and_swap_slots) {
    swap_file* sf = vm_swap_open();
    paged_array* arr = vm_create(0, 60, sf);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(vm_last(arr), -1);
    EXPECT_EQ(arr->per_page, 273);
    EXPECT_EQ(arr->page_count, 2);
    EXPECT_NE(arr->pages[0]->frame, nullptr);
    EXPECT_NE(arr->pages[1]->frame, nullptr);
    EXPECT_EQ(vm_create(1, 16383, sf)->per_page, 1);
    EXPECT_EQ(vm_create(1, 16384, sf), nullptr);
    EXPECT_EQ(vm_create(1, 8, nullptr), nullptr);

    vm_at(arr, 273 * 10); // beyond the table: page 10 + 21 entries
    EXPECT_EQ(arr->page_count, 31);

    EXPECT_EQ(vm_swap_close(sf), 0); // still used
    std::vector<swap_file*> slots{sf};
    for (int k = 1; k < vm_swap_slots; ++k) slots.push_back(vm_swap_open());
    EXPECT_EQ(std::count(slots.begin(), slots.end(), nullptr), 0);
    EXPECT_EQ(vm_swap_open(), nullptr);
    EXPECT_EQ(vm_swap_close(slots[7]), 1);
    swap_file* again = vm_swap_open();
    EXPECT_EQ(again, slots[7]);
    EXPECT_EQ(again->name, "swapom7.tmp");

    make_folder("user");
    ASSERT_EQ(chdir("user"), 0);
    write_file("swapom8.tmp", "the user's own");
    EXPECT_EQ(vm_swap_close(slots[8]), 1);
    swap_file* next = vm_swap_open();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->name, "swapom8.tmp");
    EXPECT_EQ(read_file("swapom8.tmp"), "the user's own"); // only the swap file's own folder is touched

    vm_shutdown();
    EXPECT_EQ(vm_create(1, 8, again), nullptr);
    void* block = mem_realloc(nullptr, 10);
    EXPECT_NE(block, nullptr);
    mem_free(block);
}

TEST_F(paged_array_test, lock_counts_do_not_wrap) {
    paged_array* arr = vm_create(1, 8, vm_swap_open());
    int32_t page = -1;
    auto end = run_to_end([&] {
        for (int k = 0; k < 70000; ++k) vm_at_locked(arr, 0, &page);
    });
    EXPECT_EQ(end, std::optional<int>(-1));
}

TEST_F(paged_array_test, a_negative_index_is_an_internal_error) {
    paged_array* arr = vm_create(1, 8, vm_swap_open());
    EXPECT_PROGRAM_END(-1, vm_at(arr, vm_last(arr)));
}

TEST_F(paged_array_test, the_installer_takes_frames_one_at_a_time_and_pools_pages_by_500) {
    vm_shutdown();
    use_installer();
    vm_init(recording_handler);
    swap_file* sf = vm_swap_open();
    EXPECT_EQ(sf->name, "swap0.tmp");
    int64_t before = mem_live_bytes();
    paged_array* arr = vm_create(0, 60, sf);
    const int64_t expected = 2 * vm_page_size                                  // two frames, no spares
                             + int64_t(sizeof(void*) + 500 * sizeof(vm_page))  // one page-record block
                             + int64_t(sizeof(void*) + 15 * sizeof(paged_array)) + 2 * int64_t(sizeof(vm_page*));
    EXPECT_EQ(mem_live_bytes() - before, expected);

    int32_t page = -1;
    vm_at_locked(arr, 0, &page);
    vm_unlock(arr, page);
    vm_unlock(arr, page); // the current page's own lock
    EXPECT_PROGRAM_END(0, vm_unlock(arr, page));
    EXPECT_EQ(read_file(path("-ERRORS.QVL")), "Erreur vm_unlock!\n");
}

TEST_F(paged_array_test, the_installer_refuses_a_zero_size_request) {
    use_installer();
    EXPECT_PROGRAM_END(0, mem_alloc(0));
    EXPECT_EQ(read_file(path("-ERRORS.QVL")), "Invalid allocation (0)\n");
}

TEST_F(paged_array_test, the_renderer_takes_frames_twenty_at_a_time) {
    int64_t before = mem_live_bytes();
    vm_create(0, 60, vm_swap_open());
    EXPECT_GE(mem_live_bytes() - before, 20 * vm_page_size);
}
