// The free paging space: what the heap budget leaves, at most the machine's free memory and swap.
#include "ui/platform/memory_status.h"

#include <sys/sysinfo.h>

#include "core/memory.h"
#include "quilvar_test.h"

// Checks the free paging space against heap budgets that each test sets for itself. The budget in
// force is saved when the fixture is built and put back before the base teardown, so a tiny budget
// does not outlast its test.
class memory_status : public quilvar_test {
protected:
    void TearDown() override {
        mem_set_budget(saved);
        quilvar_test::TearDown();
    }
    int64_t saved = mem_budget();
};

TEST_F(memory_status, a_small_budget_gives_what_it_leaves) {
    mem_set_budget(mem_live_bytes() + 100000);
    EXPECT_EQ(win_free_swap_bytes(), 100000);
    void* p = mem_alloc(40000);
    // The block takes at least its 40000 bytes; the lower bound leaves under 10000 for
    // bookkeeping.
    EXPECT_LE(win_free_swap_bytes(), 60000);
    EXPECT_GT(win_free_swap_bytes(), 50000);
    mem_free(p);
    mem_set_budget(mem_live_bytes() / 2);
    EXPECT_EQ(win_free_swap_bytes(), 0) << "a budget already passed leaves nothing";
}

TEST_F(memory_status, a_huge_budget_is_bounded_by_the_machines_free_memory_and_swap) {
    mem_set_budget(int64_t(1) << 62);
    struct sysinfo si;
    ASSERT_EQ(sysinfo(&si), 0);
    // The counts are in units of mem_unit bytes and are widened before multiplying.
    const int64_t total = (int64_t(si.totalram) + int64_t(si.totalswap)) * int64_t(si.mem_unit);
    EXPECT_GT(win_free_swap_bytes(), 0);
    EXPECT_LE(win_free_swap_bytes(), total);
}
