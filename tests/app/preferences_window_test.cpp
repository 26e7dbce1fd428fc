// The preferences window over a small rendered scene: the size pad's snapping, its Shift ratio and its
// painting, the one-shot hint, OK with and without the size question, the undo, the language and the
// file written by every way out.
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/preferences.h"
#include "core/folders.h"
#include "core/messages.h"
#include "materials/panels.h"
#include "render/render_settings.h"
#include "sky_scene_fixture.h"
#include "tests/ui/box_steps.h"
#include "tests/ui/user_steps.h"
#include "ui/itf_windows.h"
#include "ui/menus.h"
#include "ui/platform/keyboard.h"
#include "ui/popup_list.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

namespace {

// Drives the window through its commands, widgets and simulated mouse and keys, then compares four
// places: the edit copy pref_edit, the texts shown, the values in force such as view_width, and
// the written file. An edit reaches pref_edit and the texts at once, but the values in force
// change only after OK, and a new size also waits for the answer to the question box. These
// structures are global, so SetUp brings them to known values and TearDown undoes what a test may
// have left open. Tests call open() before they touch a widget.
class preferences_window : public sky_scene_test {
protected:
    void SetUp() override {
        // The base goes first because the preferences file is written inside the folder it
        // provides.
        sky_scene_test::SetUp();
        // The start-up read of a file that sets nothing; it lists the languages.
        write_file(path("Quilvar.prf"), "# empty\n");
        pref_startup_read();
        ASSERT_EQ(language_table.current, 0);
        // Depths 1 and 2 are set by hand so that the first test can expect toggle 1 pressed and
        // the text "2", whatever ran before.
        cur_render_settings.reflection_depth = 1;
        cur_render_settings.refraction_depth = 2;
        status_open();
    }
    // Also runs after an ASSERT has cut a test short, so each step copes with a box, panel or key
    // that is still up. The box is closed before the panel it was asked from.
    void TearDown() override {
        // The language test's hook refers to a local variable of that test, so it must be gone
        // before the pop-up can step again.
        popup.on_step = nullptr;
        if (box_state.open) box_close(nullptr);
        panel_close();
        // A Shift left down would turn on the fixed ratio in the next test's pad moves.
        if (win_shift_down()) key(key_shift, false);
        status_close();
        sky_scene_test::TearDown();
    }
    // A failed ASSERT here returns from this helper only; the calling test goes on with its next
    // line.
    static void open() {
        ASSERT_EQ(cmd_dispatch(command_preferences), 1);
        ASSERT_EQ(cur_panel, panel_preferences);
        ASSERT_EQ(pref_panel_is_open, 1);
    }
    static window_rec* window() { return itf_window_of(pref_window); }
    // Looked up afresh on each call, since some tests close the window and open it again, which
    // makes a kept pointer stale.
    static widget* pad() { return pref_window_items.pad.get(); }
    static std::string shown(const wid_ref& r) { return text(r.get()); }
    static std::string shown_size() { return shown(pref_window_items.width_text) + " x " + shown(pref_window_items.height_text); }
    // Pumps before it returns, so that a pad move made right after the call already finds the key
    // in its new state.
    static void key(plat_key k, bool down) {
        if (down)
            test_key_down(k);
        else
            test_key_up(k);
        ASSERT_TRUE(test_pump_all());
        test_pump();
    }
    // The pad dragged from its middle to (x, y) of its own pixels, then released.
    static void drag_pad_to(int x, int y) {
        // x and y may equal the pad's width and height, which is one pixel past its last column or
        // row; the corner test relies on this. A poll follows the press, the move and the release,
        // so the pad meets them as separate steps.
        widget* p = pad();
        ASSERT_NE(p, nullptr);
        user_move(window(), p->x + p->w / 2, p->y + p->h / 2);
        user_press();
        user_polls(1);
        user_move(window(), p->x + x, p->y + y);
        user_polls(1);
        user_release();
        user_polls(1);
    }
    // A programmatic move of the pad, as a drag step gives it.
    static void set_pad(int width, int height) { wid_set_values(pad(), width, height, 3, 2); }
    static std::string status_text() { return status_line.shown_text.data(); }
    std::string prefs() const { return read_file(path("Quilvar.prf")); }
    // Row by row from the top left, so two results can be compared directly as long as the pad has
    // not moved or changed size.
    static std::vector<uint32_t> pad_pixels() {
        widget* p = pad();
        std::vector<uint32_t> out;
        for (int y = p->y; y < p->y + p->h; ++y)
            for (int x = p->x; x < p->x + p->w; ++x) out.push_back(pixel(window(), x, y));
        return out;
    }
};

TEST_F(preferences_window, opens_on_the_values_in_force) {
    open();
    EXPECT_EQ(pref_edit.width, view_width);
    EXPECT_EQ(pref_edit.height, view_height);
    EXPECT_EQ(shown_size(), "64 x 48");
    EXPECT_EQ(shown(pref_window_items.language), "English");
    EXPECT_EQ(text(pref_window_items.refraction->value_text), "2");
    EXPECT_TRUE(wid_is_pressed(toggle_button(pref_toggle_group, 1)));
    EXPECT_FALSE(wid_is_pressed(toggle_button(pref_toggle_group, 2)));
    // Only editing while it is open.
    EXPECT_FALSE(menu_set_has(menus.menu_enabled_set, command_output_settings));
    EXPECT_FALSE(menu_set_has(menus.menu_enabled_set, 31));
}

// Width snaps in steps of 32 and height in steps of 8, both kept within 32 to 320.
TEST_F(preferences_window, the_pad_snaps_its_corners_and_the_rule_holds_between) {
    open();
    struct corner {
        int x, y; // pad pixels
        const char* size;
    };
    widget* p = pad();
    ASSERT_NE(p, nullptr);
    // The bottom right corner gives the largest width with the smallest height, so height grows
    // upwards while pixels count downwards.
    for (const corner& c : {corner{p->w, p->h, "320 x 32"}, corner{0, 0, "32 x 320"}}) {
        drag_pad_to(c.x, c.y);
        EXPECT_EQ(shown_size(), c.size);
        EXPECT_EQ(std::to_string(pref_edit.width) + " x " + std::to_string(pref_edit.height), c.size);
    }
    struct snap_case {
        double value, width, height; // a pad value on both axes; the sizes it gives
    };
    // The step from 32 to 64 falls between 53 and 54, not at the halfway value 48, so rounding to
    // the nearest multiple would fail here. The values 0 and 21 check the lower limit, and 310
    // reaches 320 in width but only 312 in height.
    for (const snap_case& s : {snap_case{0, 32, 32}, snap_case{21, 32, 32}, snap_case{22, 32, 32},
                               snap_case{53, 32, 48}, snap_case{54, 64, 56}, snap_case{200, 192, 200},
                               snap_case{310, 320, 312}, snap_case{320, 320, 320}}) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(pref_snap_width(s.value), s.width);
        // The height function takes the distance from the opposite end: for 54 it is given
        // pref_pad_range - 54 and must answer 56.
        EXPECT_EQ(pref_snap_height(pref_pad_range - s.value), s.height);
    }
}

TEST_F(preferences_window, shift_keeps_the_ratio_in_steps_of_32_by_8) {
    struct ratio_case {
        int width, height;
        double ratio;
        int kept_width, kept_height;
    };
    // The ratio is width over height. In the first case 288 / (4/3) gives 216; in the second 144 *
    // 4/3 gives 192. In the third 320 / 0.8 would be 400, so the height stops at 320 and the width
    // becomes 320 * 0.8 = 256. In the last, 200 * 0.25 is only 50, so the minimum of 128 wins and
    // the ratio is not held.
    const ratio_case cases[] = {
        {288, 144, 4.0 / 3, 288, 216}, // the width leads
        {96, 144, 4.0 / 3, 192, 144},  // the height leads
        {320, 200, 0.8, 256, 320},     // the height would pass 320
        {64, 320, 4.0 / 3, 320, 240},  // the width would pass 320
        {32, 200, 0.25, 128, 200},     // the width stays at least 128
    };
    for (const ratio_case& c : cases) {
        int w = c.width, h = c.height;
        pref_keep_ratio(&w, &h, c.ratio);
        EXPECT_EQ(w, c.kept_width) << c.width << " x " << c.height;
        EXPECT_EQ(h, c.kept_height) << c.width << " x " << c.height;
        EXPECT_EQ(w % 32, 0);
        EXPECT_EQ(h % 8, 0);
    }
    // Through the pad: 192 x 144, then the width dragged to 288 with Shift held.
    open();
    // Sets the 4:3 size before Shift goes down, because that size supplies the ratio to be kept.
    set_pad(192, 144);
    ASSERT_EQ(shown_size(), "192 x 144");
    key(key_shift, true);
    set_pad(288, 144);
    EXPECT_EQ(pref_edit.width, 288);
    EXPECT_EQ(pref_edit.height, 216);
    EXPECT_EQ(shown_size(), "288 x 216");
    // The pad's own value has to be moved to the corrected height as well, or its marker would
    // disagree with the text.
    EXPECT_EQ(wid_y_value(pad()), 216);
    EXPECT_DOUBLE_EQ(pref_edit.ratio, 4.0 / 3);
}

TEST_F(preferences_window, a_drag_repaints_the_pad_as_a_whole_painting_would) {
    open();
    const std::vector<uint32_t> first = pad_pixels();
    drag_pad_to(pad()->w * 3 / 4, pad()->h / 3);
    const std::vector<uint32_t> dragged = pad_pixels();
    EXPECT_NE(dragged, first);
    // No real width equals -1, so the pad cannot take its last drawn state as current and paints
    // everything. The dragged picture was saved beforehand, as this painting replaces it.
    pref_window_items.drawn_width = -1;
    pref_draw_size_pad(pad());
    EXPECT_EQ(pad_pixels(), dragged);
}

TEST_F(preferences_window, the_released_pad_warns_of_a_slow_preview_or_a_deep_reflection) {
    open();
    set_pad(224, 208); // 46592 pixels
    // Moving the pad alone must not bring the hint; it comes with the next poll while no button is
    // held.
    EXPECT_EQ(status_text().find("46000"), std::string::npos);
    user_polls(1);
    EXPECT_NE(status_text().find("46000"), std::string::npos) << status_text();

    status_show_default();
    click(toggle_button(pref_toggle_group, 2));
    ASSERT_EQ(pref_edit.reflection_depth, 2);
    user_polls(1);
    // 192 * 144 is 27648 pixels, under the 46000 of the first hint, so the reflection depth of 2
    // is the only reason left to warn.
    set_pad(192, 144);
    user_polls(1);
    EXPECT_NE(status_text().find("reflection depth above 1"), std::string::npos) << status_text();
}

TEST_F(preferences_window, ok_with_the_same_size_takes_the_depths_and_writes_them) {
    open();
    click(toggle_button(pref_toggle_group, 2));
    // The slider takes fractions but the depth is whole: 5.3 must show, apply and be written as 5.
    wid_set_slider_group_value(pref_window_items.refraction, 5.3, 1);
    EXPECT_EQ(text(pref_window_items.refraction->value_text), "5");
    click(pref_window_items.ok.get());
    EXPECT_EQ(pref_panel_is_open, 0);
    EXPECT_EQ(box_state.open, 0);
    EXPECT_EQ(cur_render_settings.reflection_depth, 2);
    EXPECT_EQ(cur_render_settings.refraction_depth, 5);
    EXPECT_EQ(view_width, 64);
    EXPECT_NE(prefs().find("-reflex 2\n-refrac 5\n"), std::string::npos);
    EXPECT_NE(prefs().find("-taille 64 48\n"), std::string::npos);
}

TEST_F(preferences_window, a_new_size_over_a_scene_is_asked_and_applied_only_on_yes) {
    // The order matters: "no" leaves the view at 64 x 48, so the second round again asks for a
    // different size. After a "yes" first, 96 x 72 would be the size in force and OK would have
    // nothing to ask.
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        open();
        set_pad(96, 72);
        wid_set_slider_group_value(pref_window_items.refraction, 4.3, 1);
        click(pref_window_items.ok.get());
        ASSERT_EQ(box_state.open, 1);
        // The depths are in force before the answer.
        EXPECT_EQ(cur_render_settings.refraction_depth, 4);
        click_box_button(answer);
        ASSERT_EQ(box_state.open, 0);
        if (answer == 0) {
            EXPECT_EQ(view_width, 64);
            EXPECT_EQ(view_height, 48);
            EXPECT_NE(prefs().find("-taille 64 48\n"), std::string::npos);
            continue;
        }
        EXPECT_EQ(view_width, 96);
        EXPECT_EQ(view_height, 72);
        EXPECT_EQ(view_pixels, 96 * 72);
        EXPECT_EQ(vm_last(render_image), 72);
        EXPECT_NE(prefs().find("-taille 96 72\n"), std::string::npos);
        EXPECT_NE(prefs().find("-refrac 4\n"), std::string::npos);
        // The pass the resize ran, once shaded, is the picture a fresh render at that size gives.
        expect_reshade_as_fresh(nullptr);
    }
}

// One undo covers the whole window, size and depth together, and a second one swaps the edits back
// in. Only pref_edit is involved.
TEST_F(preferences_window, undo_twice_gives_back_the_edited_values) {
    open();
    set_pad(128, 96);
    wid_set_slider_group_value(pref_window_items.refraction, 6.3, 1);
    ASSERT_EQ(cmd_dispatch(command_undo), 1);
    EXPECT_EQ(pref_edit.width, 64);
    EXPECT_EQ(pref_edit.refraction_depth, 2);
    EXPECT_EQ(shown_size(), "64 x 48");
    EXPECT_EQ(text(pref_window_items.refraction->value_text), "2");
    ASSERT_EQ(cmd_dispatch(command_undo), 1);
    EXPECT_EQ(pref_edit.width, 128);
    EXPECT_EQ(pref_edit.height, 96);
    EXPECT_EQ(pref_edit.refraction_depth, 6);
    EXPECT_EQ(shown_size(), "128 x 96");
}

TEST_F(preferences_window, the_language_pop_up_turns_the_texts_french_and_keeps_the_edits) {
    ASSERT_EQ(language_table.count, 2);
    open();
    set_pad(128, 96);
    widget* b = pref_window_items.language.get();
    ASSERT_NE(b, nullptr);
    int turn = 0;
    // The pop-up is steered from its own step hook during the single poll below. The first step
    // with a window moves to the middle of the second row, one and a half row heights down; a
    // later step releases the button there to choose it.
    popup.on_step = [&turn] {
        window_rec* w = wid_window(popup.list);
        if (!w) return;
        if (turn++ == 0)
            user_move(w, 20, popup.list->y + popup.row_height + popup.row_height / 2);
        else if (win_mouse_down)
            user_release();
    };
    user_move(window(), b->x + 5, b->y + 5);
    user_press();
    user_polls(1);
    popup.on_step = nullptr;
    // Covers a pop-up that ended before the hook could release the button.
    if (win_mouse_down) user_release();

    EXPECT_EQ(language_table.current, 1);
    EXPECT_EQ(msg_table.language, 1);
    ASSERT_EQ(pref_panel_is_open, 1);
    // The literal is split because a hex escape takes in every hex digit that follows, and the "a"
    // of "ais" is one.
    EXPECT_EQ(shown(pref_window_items.language), "Fran\xe7" "ais");
    EXPECT_EQ(text(pref_window_items.labels[0].get()), "Taille de l'aper\xe7u");
    EXPECT_EQ(shown_size(), "128 x 96");
    bool french_menu = false;
    for (menu_rec* m = menus.menu_bar; m; m = m->next) french_menu |= std::strcmp(m->title, "Fichier") == 0;
    EXPECT_TRUE(french_menu);
    // The choice is what the file keeps.
    click(pref_window_items.cancel.get());
    // Cancel drops the edited size, but the language was already in force from the moment it was
    // picked, so it is still written.
    EXPECT_NE(prefs().find("-langue \"Fran\xe7" "ais\"\n"), std::string::npos);
}

TEST_F(preferences_window, escape_cancel_and_another_panel_write_the_file_and_change_nothing) {
    struct way_out {
        const char* name;
        void (*leave)();
    };
    const way_out ways[] = {
        {"escape", [] { pref_panel_key(window(), 27); }},
        {"cancel", [] { click(pref_window_items.cancel.get()); }},
        {"another_panel", [] { panel_open(panel_output); }},
    };
    for (const way_out& w : ways) {
        SCOPED_TRACE(w.name);
        // With the old file gone, the text found below can only come from this way out.
        std::remove(path("Quilvar.prf").c_str());
        open();
        set_pad(128, 96);
        w.leave();
        EXPECT_EQ(pref_panel_is_open, 0);
        EXPECT_EQ(window(), nullptr);
        EXPECT_EQ(view_width, 64);
        EXPECT_NE(prefs().find("-taille 64 48\n"), std::string::npos);
        // The third way leaves the output panel open; closing it lets each round start without a
        // panel.
        panel_close();
    }
}

} // namespace
