// The picture slots: setting and freeing, and the colour setters with their repaint rules.
#include "widget_fixture.h"

namespace {

// Twelve pixels cover the largest size passed below, 4 by 3. The tests compare addresses, not
// contents: a slot hands back this very pointer, so the buffer has to outlive the widgets that
// show it.
const std::vector<uint32_t> picture(4 * 3, 0x336699);

} // namespace

TEST_F(widget_test, a_picture_slot_exists_while_it_has_pixels_and_other_slot_numbers_mean_slot_1) {
    widget* w = make(WID_BUTTON);
    wid_set_picture_tint(w, 0x808080, 2);  // no slot yet: nothing
    EXPECT_TRUE(wid_events.empty());
    wid_set_picture(w, picture.data(), 4, 3, 2);
    EXPECT_EQ(wid_picture_pixels(w, 2), picture.data());
    EXPECT_EQ(wid_picture_pixels(w, 1), nullptr);
    // Slot numbers count from 1 but the array from 0, so slot 2 is pictures[1].
    const picture_ref* p = w->pictures[1];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 4);
    EXPECT_EQ(p->height, 3);
    for (int32_t c : {p->fade, p->tint, p->protected_colour, p->replace_from, p->replace_to, p->transparent})
        EXPECT_EQ(c, -1);
    EXPECT_EQ(count("draw"), 1);

    // 7 on writing and 0 on reading both fall back to slot 1, so the two lookups below see the
    // same pixels.
    wid_set_picture(w, picture.data(), 4, 3, 7);
    EXPECT_EQ(wid_picture_pixels(w, 1), picture.data());
    EXPECT_EQ(wid_picture_pixels(w, 0), picture.data());
    // Setting pixels again resets the slot's colours.
    wid_set_picture_tint(w, 0x808080, 1);
    wid_set_picture(w, picture.data(), 2, 2, 1);
    EXPECT_EQ(w->pictures[0]->tint, -1);

    wid_events.clear();
    wid_set_picture(w, nullptr, 0, 0, 2);
    EXPECT_EQ(wid_picture_pixels(w, 2), nullptr);
    EXPECT_EQ(count("draw"), 1);
    // Slot 2 is empty by now, so neither a second free nor a colour setter repaints and the count
    // stays at the 1 from the first free. Even a swap whose last argument is 2, which repaints a
    // filled slot unconditionally, does nothing here.
    wid_set_picture(w, nullptr, 0, 0, 2);
    wid_set_picture_fade(w, 0xFFFFFF, 2);
    wid_set_picture_swap(w, 1, 2, 2, 2);
    wid_set_picture_transparent(w, 1, 2);
    wid_set_picture_protected(w, 1, 2);
    EXPECT_EQ(count("draw"), 1);
}

TEST_F(widget_test, colour_setters_repaint_by_their_own_rules) {
    widget* w = make(WID_BUTTON);
    wid_set_picture(w, picture.data(), 4, 3, 1);
    struct colour_case {
        std::string name;
        void (*set)(widget*);
        int draws;
    };
    // The rows run in order on one widget and build on each other. Row 1 stores 0x336699 as the
    // key without a target, so no repaint; row 2 passes -2 to keep that key and adds a target, so
    // both are set and it draws. The last row is silent only because the row before it stored the
    // same tint.
    const std::vector<colour_case> cases = {
        {"swap, one colour set", [](widget* x) { wid_set_picture_swap(x, 0x336699, -1, 1, 1); }, 0},
        {"swap, both set", [](widget* x) { wid_set_picture_swap(x, -2, 0xFF0000, 1, 1); }, 1},
        {"swap, never", [](widget* x) { wid_set_picture_swap(x, -2, 0x00FF00, 1, 3); }, 0},
        {"swap, always", [](widget* x) { wid_set_picture_swap(x, -1, -1, 1, 2); }, 1},
        {"transparent", [](widget* x) { wid_set_picture_transparent(x, 5, 1); }, 1},
        {"protected", [](widget* x) { wid_set_picture_protected(x, 6, 1); }, 1},
        {"fade, enabled", [](widget* x) { wid_set_picture_fade(x, 0xFFFFFF, 1); }, 0},
        {"tint", [](widget* x) { wid_set_picture_tint(x, 0x808080, 1); }, 1},
        {"the same tint", [](widget* x) { wid_set_picture_tint(x, 0x808080, 1); }, 0},
    };
    for (const colour_case& c : cases) {
        SCOPED_TRACE(c.name);
        wid_events.clear();
        c.set(w);
        EXPECT_EQ(count("draw"), c.draws);
    }
    const picture_ref* p = w->pictures[0];
    // Both are -1 because the fourth row cleared them; the rows that drew nothing still stored
    // their values, as the fade below shows.
    EXPECT_EQ(p->replace_from, -1);
    EXPECT_EQ(p->replace_to, -1);
    EXPECT_EQ(p->transparent, 5);
    EXPECT_EQ(p->protected_colour, 6);
    EXPECT_EQ(p->fade, 0xFFFFFF);
    // The swap keeps its key colour with -2.
    wid_set_picture_swap(w, 0x336699, -1, 1, 3);
    wid_set_picture_swap(w, -2, 0x123456, 1, 3);
    EXPECT_EQ(p->replace_from, 0x336699);
    EXPECT_EQ(p->replace_to, 0x123456);
    // A disabled widget shows its fade at once.
    wid_enable(w, 0);
    // Disabling repaints by itself, so its draw is dropped before the fade is counted.
    wid_events.clear();
    wid_set_picture_fade(w, 0x000000, 1);
    EXPECT_EQ(count("draw"), 1);
}
