// The re-shade requests, read back from the three sets and the flags.
#include <functional>

#include "materials/selection.h"
#include "render_view_fixture.h"
#include "scene_builder.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"

namespace {

// A view of 64 x 48: 96 words a set.
constexpr int words = 96;

uint32_t probe[words] = {};  // a mask with one bit in word 5 and one in word 90
// SetUp sets 0x300 in word 5, two bits apart from the probe's 0x10, so the cases can tell which
// mask was merged.
uint32_t material_mask[words] = {};

struct request_case {
    const char* name;
    // May be empty, in which case the test starts straight from the cleared sets.
    std::function<void()> arrange; // after the sets were made and cleared, the flags 0
    std::function<void()> act;
    // Expected, word by word: every word but 5 and 90 stays as it was arranged.
    uint32_t redo5, redo90, recast5, remask5, remask_other;
    // Expected values of view_dirty, ui_scene_modified and render_restart_pass, in that order.
    int dirty, modified, restart;
};

// Needs the sets to exist already, since it writes 96 * 4 = 384 bytes through each pointer.
void clear_sets() {
    std::memset(view_redo_mask, 0, words * 4);
    std::memset(view_recast_mask, 0, words * 4);
    std::memset(view_remask_mask, 0, words * 4);
}

// Flags follow new redo bits: in no_new_bit both probe bits are already set, so merging them
// leaves the flags at 0. Fresh sets are full for redo and remask but empty for recast, and they
// raise the dirty and restart flags without marking the scene modified.
const request_case cases[] = {
    {"a_null_mask", nullptr, [] { render_redo_mask(nullptr); render_remask_mask(nullptr); }, 0, 0, 0, 0, 0, 0, 0, 0},
    {"the_first_bit_while_clean", nullptr, [] { render_redo_mask(probe); }, 0x10, 0x2, 0, 0, 0, 1, 1, 0},
    // Only a clean view raises the flags.
    {"bits_while_dirty", [] { view_dirty = 1; }, [] { render_redo_mask(probe); }, 0x10, 0x2, 0, 0, 0, 1, 0, 0},
    {"no_new_bit", [] { view_redo_mask[5] = 0x10; view_redo_mask[90] = 0x2; }, [] { render_redo_mask(probe); },
     0x10, 0x2, 0, 0, 0, 0, 0, 0},
    {"redo_all", nullptr, [] { render_redo_all(); }, ~0u, ~0u, 0, 0, 0, 1, 1, 0},
    {"the_current_material", [] { sel_set_material(0); material_masks[0] = material_mask; },
     [] {
         // The redo request raises both flags here; the recast and remask requests after it only
         // add 0x300 to their own sets.
         render_redo_current_material();
         render_recast_current_material();
         render_remask_current_material();
     },
     0x300, 0, 0x300, 0x300, 0, 1, 1, 0},
    // The recast set alone raises nothing: a redo request follows it.
    {"recast_alone", [] { sel_set_material(0); material_masks[0] = material_mask; },
     [] { render_recast_current_material(); }, 0, 0, 0x300, 0, 0, 0, 0, 0},
    {"the_current_material_without_a_mask", [] { sel_set_material(0); },
     [] {
         // With no mask recorded for the selected material there are no pixels to name, so the
         // three requests leave the sets and the flags alone.
         render_redo_current_material();
         render_recast_current_material();
         render_remask_current_material();
     },
     0, 0, 0, 0, 0, 0, 0, 0},
    {"remask_mask", nullptr, [] { render_remask_mask(probe); }, 0, 0, 0, 0x10, 0, 0, 0, 0},
    {"remask_all", nullptr, [] { render_remask_all(); }, 0, 0, 0, ~0u, ~0u, 0, 0, 0},
    {"new_sets_after_a_pass", nullptr, [] { render_alloc_dirty_sets(); }, ~0u, ~0u, 0, ~0u, ~0u, 1, 0, 1},
};

class reshade_request : public render_view_test, public ::testing::WithParamInterface<request_case> {
protected:
    void SetUp() override {
        render_view_test::SetUp();
        // Makes the new material number 0, the one that the cases select and whose mask they set.
        material_count = 0;
        build_material("m0", rgb_triple{1, 2, 3});
        probe[5] = 0x10;
        probe[90] = 0x2;
        material_mask[5] = 0x300;
        // Allocation fills two of the sets and raises flags, so the clearing and the zeroing must
        // come after it.
        render_alloc_dirty_sets();
        clear_sets();
        view_dirty = render_restart_pass = ui_scene_modified = 0;
    }
    void TearDown() override {
        // The cases may have pointed this at a static array of the test, which must not stay
        // behind as the material's mask.
        material_masks[0] = nullptr;
        tree_free(material_table[0].tree);
        material_table[0].tree = nullptr;
        render_view_test::TearDown();
    }
};

TEST_P(reshade_request, reads_back_from_the_sets_and_the_flags) {
    const request_case& c = GetParam();
    if (c.arrange) c.arrange();
    c.act();
    EXPECT_EQ(view_redo_mask[5], c.redo5);
    EXPECT_EQ(view_redo_mask[90], c.redo90);
    EXPECT_EQ(view_recast_mask[5], c.recast5);
    EXPECT_EQ(view_remask_mask[5], c.remask5);
    // Words 40 and 41 lie outside both masks, so they change only when a request fills a whole
    // set.
    EXPECT_EQ(view_remask_mask[40], c.remask_other);
    EXPECT_EQ(view_redo_mask[41], c.redo5 == ~0u ? ~0u : 0u);
    EXPECT_EQ(view_recast_mask[41], 0u);
    EXPECT_EQ(view_dirty, c.dirty);
    EXPECT_EQ(ui_scene_modified, c.modified);
    EXPECT_EQ(render_restart_pass, c.restart);
}

INSTANTIATE_TEST_SUITE_P(render, reshade_request, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(render_view_test, before_any_pass_the_requests_raise_only_the_flags_of_redo_all) {
    // This fixture makes the view and its buffers but not the sets, which is the state under test.
    ASSERT_EQ(view_redo_mask, nullptr);
    const uint32_t some[words] = {1};
    view_dirty = ui_scene_modified = 0;
    render_redo_mask(some);
    render_remask_mask(some);
    render_remask_all();
    EXPECT_EQ(view_dirty, 0);
    EXPECT_EQ(ui_scene_modified, 0);
    // Redo of the whole view is recorded by the flags even without a set, and it does not create
    // one.
    render_redo_all();
    EXPECT_EQ(view_dirty, 1);
    EXPECT_EQ(ui_scene_modified, 1);
    EXPECT_EQ(view_redo_mask, nullptr);
}

} // namespace
