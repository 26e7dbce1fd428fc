// Widgets from interface items: place, size, text box by the style's inset, pictures and frame, sliders
// by shape, forced positions, push buttons and slider groups.
#include <cstring>

#include "itf_widget_fixture.h"

namespace {

// Makes widgets, buttons, sliders and slider groups from the items of the fixture's windows and
// compares their place, styles, flags and drawn pixels with what the items say. A table of cases
// drives the plain widget test through a parameterized fixture; the other tests loop over small
// tables of their own or follow one widget through several states. Widgets come from one shared
// pool, whose live count several tests use to show that a refused call or a freed group leaves
// nothing behind.
struct item_case {
    const char* name;
    int item;
    // Null makes the widget take the item's message instead; if there is none either, it gets no
    // line.
    const char* text;
    bool made;
    int x, y, w, h;
    int lines;          // 0 or 1
    int line_x, line_w; // of line 0
    const char* line_text;
};

// A positive inset moves the text box and keeps its width: with 6 the line starts at 6 and stays
// 40 wide. A negative one leaves the start at 0 and shortens the box: with -10 the width drops
// from 40 to 30.
const item_case item_cases[] = {
    {"a size of 0 gives no widget", 1, "a", false, 0, 0, 0, 0, 0, 0, 0, ""},
    {"a missing item gives no widget", 99, "a", false, 0, 0, 0, 0, 0, 0, 0, ""},
    {"inset 6 puts the text 6 pixels in", 2, "abc", true, 10, 30, 40, 16, 1, 6, 40, "abc"},
    {"inset -10 makes the text box 10 narrower", 3, "abc", true, 60, 30, 40, 16, 1, 0, 30, "abc"},
    {"the natural size comes from the style, the text from the message", 6, nullptr, true, 10, 100, 40, 16, 1, 0, 40,
     "OK"},
    {"negative coordinates are resolved against the window", 7, "c", true, 80, 131, 40, 16, 1, 0, 40, "c"},
    {"without a widget style the text box is the item", 8, nullptr, true, 120, 100, 50, 16, 1, 0, 50, "Cancel"},
    {"without a text style no line", 9, "x", true, 120, 120, 40, 16, 0, 0, 0, ""},
    {"without text or message no line", 2, nullptr, true, 10, 30, 40, 16, 0, 0, 0, ""},
};

class item_widgets : public itf_widget_test, public testing::WithParamInterface<item_case> {};

// gtest finds this by its name and argument type and prints the case's sentence on a failure
// instead of the raw bytes of the struct.
void PrintTo(const item_case& c, std::ostream* os) { *os << c.name; }

TEST_P(item_widgets, take_the_items_place_and_styles) {
    const item_case& c = GetParam();
    widget* w = wid_create_for_item(30, c.item, WID_BUTTON, c.text);
    // Existence is compared with the expectation first, so the early return below passes only for
    // cases where no widget was wanted.
    ASSERT_EQ(w != nullptr, c.made);
    if (!w) return;
    EXPECT_EQ(w->window, panel);
    EXPECT_EQ((std::array<int, 4>{w->x, w->y, w->w, w->h}), (std::array<int, 4>{c.x, c.y, c.w, c.h}));
    EXPECT_EQ(w->flags & (WIDF_ENABLED | WIDF_VISIBLE), WIDF_ENABLED) << "enabled, not shown";
    int count = 0;
    for (const text_line* l = w->first_line; l; l = l->next) ++count;
    ASSERT_EQ(count, c.lines);
    if (!c.lines) return;
    const text_line* line = wid_line(w, 0);
    EXPECT_EQ(line->x, c.line_x);
    EXPECT_EQ(line->y, 0);
    EXPECT_EQ(line->w, c.line_w);
    EXPECT_EQ(line->h, c.h);
    EXPECT_STREQ(line->text.data(), c.line_text);
    EXPECT_EQ(line->alignment, 2);
    EXPECT_EQ(line->font, win_font_metrics(1, 12));
    // black on white, white on blue, black on face
    EXPECT_EQ((std::array<int32_t, 6>{line->normal_text, line->normal_back, line->selected_text, line->selected_back,
                                      line->disabled_text, line->disabled_back}),
              (std::array<int32_t, 6>{0x000000, 0xFFFFFF, 0xFFFFFF, 0x0000AA, 0x000000, int32_t(face)}));
}

// gtest allows only letters, digits and underscores in these names, so the index stands in for the
// sentence.
INSTANTIATE_TEST_SUITE_P(cases, item_widgets, testing::ValuesIn(item_cases),
                         [](const testing::TestParamInfo<item_case>& i) { return "item_" + std::to_string(i.index); });

TEST_F(itf_widget_test, a_window_not_open_or_not_defined_gives_no_widget) {
    EXPECT_EQ(itf_close_window(31), 1);
    EXPECT_EQ(wid_create_for_item_at(31, 30, 0, 0, 0, 2, WID_BUTTON, "a"), nullptr);
    EXPECT_EQ(wid_create_for_item(77, 2, WID_BUTTON, "a"), nullptr);
    EXPECT_EQ(wid_create_slider_for_item(77, 4), nullptr);
    EXPECT_EQ(wid_create_slider_for_item(30, 99), nullptr);
    EXPECT_EQ(wid_create_slider_for_item(30, 1), nullptr);
    EXPECT_EQ(wid_pool.live, 0);
}

TEST_F(itf_widget_test, a_forced_position_replaces_the_items_but_minus_9999_keeps_its_coordinate) {
    const struct {
        // With forced at 0, x and y are ignored: 1 and 2 are passed, and item 2's own 10 and 30
        // come out.
        int forced, x, y, item;
        int want_x, want_y;
    } cases[] = {
        {0, 1, 2, 2, 10, 30},
        {1, 1, 2, 2, 1, 2},
        {1, wid_keep_coordinate, 44, 2, 10, 44},
        {1, 33, wid_keep_coordinate, 2, 33, 30},
        {1, wid_keep_coordinate, wid_keep_coordinate, 7, 80, 131},  // kept as resolved in window 30
    };
    for (const auto& c : cases) {
        // The first number is the window that receives the widget, the second the one whose item
        // describes it.
        widget* w = wid_create_for_item_at(31, 30, c.forced, c.x, c.y, c.item, WID_LABEL, "t");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->window, host);
        EXPECT_EQ(w->x, c.want_x);
        EXPECT_EQ(w->y, c.want_y);
        EXPECT_EQ(w->w, 40);
        wid_destroy(&w);
    }
}

TEST_F(itf_widget_test, a_widget_draws_its_style_and_frame_and_fades_towards_the_window_while_disabled) {
    widget* w = wid_create_for_item(30, 6, WID_BUTTON, nullptr);
    ASSERT_NE(w, nullptr);
    // The named image's own rows, never a copy.
    const pixel32* rows = imgreg_pixels(imgreg_find("up"), nullptr, nullptr);
    EXPECT_EQ(wid_picture_pixels(w, 2), reinterpret_cast<const uint32_t*>(rows));
    for (int slot : {1, 2}) {
        EXPECT_EQ(w->pictures[size_t(slot - 1)]->fade, int32_t(face));
        EXPECT_EQ(w->pictures[size_t(slot - 1)]->replace_from, -1);
    }
    EXPECT_EQ(w->framed, 1);
    EXPECT_EQ(w->frame_colours, (std::array<int32_t, 6>{0x010203, 0x010203, 0x010203, 0x040506, 0x040506, 0x040506}));
    EXPECT_EQ(w->fill_colour, int32_t(face));
    // Without this the text's background would cover the picture, and the checks at 45, 113 read
    // the picture.
    wid_set_transparent_text(w, 1);
    wid_show(w, 1);
    EXPECT_EQ(at(panel, 45, 113), up);
    // The widget spans x 10 to 49, so x 9 and x 50 are the pixels just outside it: the frame is
    // drawn around the rectangle, not in it.
    EXPECT_EQ(at(panel, 9, 108), 0x010203u) << "the inner ring's light edge";
    EXPECT_EQ(at(panel, 50, 108), 0x040506u) << "its dark edge";
    wid_press(w);
    EXPECT_EQ(at(panel, 45, 113), down);
    wid_release(w);
    // Each channel v becomes 200 + trunc((v - 200) / 5).
    wid_enable(w, 0);
    // A channel of 0 becomes 200 + trunc(-200 / 5) = 160, which is 0xA0, and one of 170 becomes
    // 200 - 6 = 194, which is 0xC2.
    EXPECT_EQ(at(panel, 45, 113), 0xA0C2A0u);
    wid_enable(w, 1);
    // The full colour has to come back, so fading must not write into the image rows, which the
    // widget shares with the image registry.
    EXPECT_EQ(at(panel, 45, 113), up);
}

TEST_F(itf_widget_test, sliders_take_their_orientation_from_the_shape_with_8_stepped_steps) {
    const struct {
        int item;
        int32_t kind;
        int margin;
        bool thumb;
        int track_h;
    } cases[] = {
        {4, WID_HSLIDER, 2, true, 20},
        {5, WID_VSLIDER, 2, true, 100},  // the track of 120 cut to the widget's height
        {10, WID_HSLIDER, 0, false, 20},  // an inset below 0 keeps no margin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item);
        widget* w = wid_create_slider_for_item(30, c.item);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->kind, c.kind);
        EXPECT_EQ(w->flags & (WIDF_ENABLED | WIDF_VISIBLE | WIDF_STEPPED), WIDF_ENABLED | WIDF_STEPPED);
        value_range* r = c.kind == WID_HSLIDER ? w->x_range : w->y_range;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->steps, 8);
        EXPECT_EQ(wid_track_margin(w), c.margin);
        // pictures[1] holds the track and pictures[2] the thumb. Item 10 goes without a thumb, so
        // the checks on it are skipped there.
        EXPECT_EQ(w->pictures[1]->height, c.track_h);
        EXPECT_EQ((w->flags & WIDF_THUMB) != 0, c.thumb);
        if (c.thumb) {
            EXPECT_EQ(r->thumb, 8);
            EXPECT_EQ(w->pictures[2]->transparent, int32_t(face));
        }
        wid_destroy(&w);
    }
}

TEST_F(itf_widget_test, text_lines_and_styles_added_on_items) {
    widget* list = wid_create_for_item(30, 8, WID_TEXT, nullptr);
    ASSERT_NE(list, nullptr);
    // At the item's place relative to the widget, in its size and style.
    EXPECT_EQ(wid_add_text_line(30, list, 2, "field", 12, 1, 1, 1), 1);
    EXPECT_EQ(wid_add_text_line(30, list, 8, nullptr, 12, 0, 0, 0), 1);
    EXPECT_EQ(wid_add_text_line(30, list, 9, nullptr, 12, 1, 0, 0), 1);
    EXPECT_EQ(wid_add_text_line(30, list, 99, "x", 12, 1, 0, 0), 0);
    EXPECT_EQ(wid_add_text_line(30, nullptr, 2, "x", 12, 1, 0, 0), 0);
    const text_line* field = wid_line(list, 1);
    ASSERT_NE(field, nullptr);
    // Item 2 is at 10, 30 and the widget at 120, 100, so the relative place is 10 - 120 = -110 and
    // 30 - 100 = -70.
    EXPECT_EQ((std::array<int, 4>{field->x, field->y, field->w, field->h}), (std::array<int, 4>{-110, -70, 40, 16}));
    EXPECT_STREQ(field->text.data(), "field");
    EXPECT_EQ(field->max_length, 12);
    EXPECT_EQ(field->line_flags, LINE_ENABLED | LINE_NUMERIC | LINE_EDITABLE);
    EXPECT_EQ(field->selected_back, 0x0000AA);
    EXPECT_STREQ(wid_line_text(list, 2), "Cancel");
    EXPECT_EQ(wid_line(list, 2)->line_flags, 0u);
    EXPECT_STREQ(wid_line_text(list, 3), "") << "neither text nor message: an empty line";
    // Colours of a text style, by line.
    wid_set_line_colours(list, 3, 1, 2, 3, 4, 5, 6);
    // Item 9 has no text style, so the call returns 0 and leaves the colours just set; item 2 has
    // one, and its white background then takes their place.
    EXPECT_EQ(wid_apply_text_style(30, 9, list, 3), 0);
    EXPECT_EQ(wid_line(list, 3)->normal_text, 1);
    EXPECT_EQ(wid_apply_text_style(30, 2, list, 3), 1);
    EXPECT_EQ(wid_line(list, 3)->normal_back, 0xFFFFFF);
}

// The three callbacks do nothing; only their addresses are compared, and each is a function of its
// own so that a mix-up of press, release and action would show.
void button_pressed(widget*, int, int, int) {}
void button_released(widget*, int, int, int) {}
void button_acted(widget*, int, int, int) {}

TEST_F(itf_widget_test, a_button_takes_its_text_callbacks_look_and_state_from_the_options) {
    constexpr uint32_t shown = WIDF_VISIBLE | WIDF_FEEDBACK, on = WIDF_ENABLED, look = WIDF_TRANSPARENT_TEXT;
    const struct {
        const char* name;
        int item;
        wid_button_options options;
        uint32_t flags;
        const char* text;
        uint32_t corner;  // drawn: the picture under transparent text, else the text's background
    } cases[] = {
        {"by default transparent text, the message", 6, {}, shown | on | look, "OK", up},
        {"a text of its own on its background, pressed",
         6,
         {.text = " ", .press = button_pressed, .transparent_text = 0},
         shown | on,
         " ",
         0xFFFFFF},
        {"released, made disabled", 6, {.release = button_released, .enabled = 0}, shown | look, "OK", 0xA0C2A0},
        {"acting", 2, {.text = "Add", .action = button_acted}, shown | on | look, "Add", up},
    };
    const int live = wid_pool.live;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        widget* b = wid_create_button_for_item(30, c.item, c.options);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->kind, WID_BUTTON);
        EXPECT_EQ(b->window, panel);
        // WIDF_PRESSED and WIDF_LATCHING are in the mask but in no expected value, so a button
        // that starts out pressed or latching fails.
        EXPECT_EQ(b->flags & (shown | on | look | WIDF_PRESSED | WIDF_LATCHING), c.flags)
            << "press feedback comes with buttons";
        EXPECT_STREQ(wid_line_text(b, 0), c.text);
        EXPECT_EQ(b->callbacks.press, c.options.press);
        EXPECT_EQ(b->callbacks.release, c.options.release);
        EXPECT_EQ(b->callbacks.action, c.options.action);
        EXPECT_EQ(at(panel, b->x + 1, b->y + 1), c.corner);
        wid_destroy(&b);
    }
    EXPECT_EQ(wid_create_button_for_item(30, 99, {}), nullptr);
    EXPECT_EQ(wid_create_button_for_item(30, 1, {}), nullptr) << "an item of no size";
    EXPECT_EQ(wid_create_button_for_item(77, 2, {}), nullptr);
    EXPECT_EQ(wid_pool.live, live);
}

int group_actions = 0;
void group_moved(widget*, int, int, int) { ++group_actions; }

TEST_F(itf_widget_test, a_slider_group_sets_and_shows_its_three_parts_and_frees_them) {
    group_actions = 0;
    slider_group* g = wid_make_slider_group(30, 4, 2, 3, "Size", 0, 10, 5, group_moved);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->slider, nullptr);
    ASSERT_NE(g->label, nullptr);
    ASSERT_NE(g->value_text, nullptr);
    EXPECT_EQ(g->slider->kind, WID_HSLIDER);
    EXPECT_EQ(wid_x_value(g->slider), 5.0);
    EXPECT_EQ(g->slider->x_range->max, 10.0);
    EXPECT_EQ(group_actions, 0) << "made without notification";
    for (widget* w : {g->slider, g->label, g->value_text}) EXPECT_TRUE(wid_is_visible(w));
    EXPECT_EQ(g->label->kind, WID_TEXT);
    EXPECT_STREQ(wid_line_text(g->label, 0), "Size");
    EXPECT_STREQ(wid_line_text(g->value_text, 0), "");
    EXPECT_EQ(wid_line(g->label, 0)->line_flags & LINE_ENABLED, LINE_ENABLED);
    // Thumb at 2 + 4 + 5 / 10 x (100 - 8 - 4) pixels: the knob's colour there.
    EXPECT_EQ(g->slider->x_range->pixel, 50);
    // The thumb's 50 counts from the slider's left edge at x 10, and the slider's top is at y 60,
    // so the knob is looked for at 60, 70 of the window.
    EXPECT_EQ(at(panel, 10 + 50, 60 + 10), knob);

    wid_set_slider_group_text(g, "5 cm");
    EXPECT_STREQ(wid_line_text(g->value_text, 0), "5 cm");
    wid_set_slider_group_value(g, 8, 1);
    EXPECT_EQ(wid_x_value(g->slider), 8.0);
    EXPECT_EQ(group_actions, 1);
    wid_set_slider_group(g, 0, 20, 30, 3);
    // The value 30 lies above the new maximum of 20 and is held there.
    EXPECT_EQ(wid_x_value(g->slider), 20.0);
    wid_set_slider_group_range(g, 0, 40, 2);
    // The counter stood at 1, so the two calls that change the range may add just one notification
    // between them.
    EXPECT_EQ(group_actions, 2) << "one axis: notified once";
    wid_enable_slider_group(g, 0);
    for (widget* w : {g->slider, g->label, g->value_text}) EXPECT_FALSE(wid_is_enabled(w));
    EXPECT_EQ(wid_line(g->value_text, 0)->line_flags & LINE_ENABLED, 0u);

    wid_free_slider_group(&g);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(wid_pool.live, 0);
    // The first free set g to null, so this repeat and the two calls after it check that a null
    // group is accepted.
    wid_free_slider_group(&g);
    wid_enable_slider_group(nullptr, 1);
    wid_set_slider_group_value(nullptr, 1, 2);

    // Items below 0 are left out.
    g = wid_make_slider_group(30, -1, 2, -1, nullptr, 0, 1, 0, nullptr);
    // A group can exist with parts left out, so code that uses its slider, label or value_text
    // must expect null there.
    EXPECT_EQ(g->slider, nullptr);
    EXPECT_NE(g->label, nullptr);
    EXPECT_EQ(g->value_text, nullptr);
    wid_free_slider_group(&g);
}

} // namespace
