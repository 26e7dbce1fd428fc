// The default keys: the typed commands, the focused field, key 1's smoothed picture, the reloads; the
// panels' Escape; the blits framed by the overlay steps and the bounded overlay stacks.
#include <functional>

#include "app/slide_show.h"
#include "app/viewers.h"
#include "app/viewpoints.h"
#include "images/catalog.h"
#include "materials/selection.h"
#include "render/render_keys.h"
#include "render_view_fixture.h"
#include "ui/interface_glue.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/pump.h"
#include "ui/platform/test_input.h"
#include "ui/platform/text.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

namespace {

// Sends keys to the render view's default key handler, or types them through the window, and
// checks which command, text field or picture they reach. The handler collects "((word)" in
// typed_cmd and measures its pauses by a clock that the tests advance by hand. File dialogs are
// answered by a callback that records each request here, so a command can be recognised by the
// dialog it opened. Later tests replace the overlay steps, which frame each blit tested here, and
// fill or empty their stacks until the program ends.
std::vector<file_dialog_request> dialogs;
std::string pictures_folder; // what a folder dialog is answered with

// One picture of 1 x 1 pixel, uncompressed 24-bit Targa.
std::string one_pixel_targa() {
    // The 18 header bytes start as zero and only the needed ones are set: type 2, the low bytes of
    // width and height, and 24 bits a pixel. The three pixel bytes follow in the order blue,
    // green, red, which makes 21 bytes in all.
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = 1;
    t[14] = 1;
    t[16] = 24;
    return t + std::string("\x10\x20\x30", 3);
}

// Prepares an active render window, a folder with one picture and cleared command state. The
// counters and typed_cmd are globals, so each test must start them from zero.
class render_keys_test : public render_view_test {
protected:
    void SetUp() override {
        render_view_test::SetUp();
        write_file("quilvar.res", "");
        dialogs.clear();
        make_folder("pictures");
        write_file("pictures/p.tga", one_pixel_targa());
        pictures_folder = path("pictures");
        // Each request is recorded before it is answered. Only folder dialogs get an answer; the
        // others return false as if cancelled, so the import commands stop after asking.
        test_answer_file_dialogs([](const file_dialog_request& r, std::string& file, std::string& folder) {
            dialogs.push_back(r);
            if (r.kind != file_dialog_kind::choose_folder) return false;
            file.clear();
            folder = pictures_folder;
            return true;
        });
        typed_cmd = {};
        viewer_open_calls = slide_show_start_calls = 0;
        img_batch = {};
        slide_list.clear();
        fatal_pending = 1;
        open_render_window();
        win_activate(render_window);
        // Handles the events of opening and activating first, so that they don't mix with the keys
        // a test types.
        ASSERT_TRUE(test_pump_all());
    }
    void TearDown() override {
        // The hooks go before the base class takes down the view they act on.
        test_set_step_hook({});
        test_answer_file_dialogs({});
        render_view_test::TearDown();
    }

    // Keys straight to the handler, each result kept.
    static std::vector<int> keys(const std::string& text) {
        // Through unsigned char, so that a character above 127 does not arrive as a negative key.
        std::vector<int> used;
        for (char c : text) used.push_back(render_default_key(static_cast<unsigned char>(c)));
        return used;
    }
    // A focused field in the render window, which receives the ordinary keys.
    static text_line* focused_field() {
        widget* list = wid_create(WID_TEXT, render_window, 0, 0, 60, 20);
        wid_add_line(list, "", 0, 0, 60, 16, win_font_metrics(0, 0), 32, 2, 1, 0, 1, 0, 0xFFFFFF, 0xFFFFFF, 0x80,
                     0x808080, 0xC0C0C0);
        // Selecting the line and switching editing on is what gives it the focus; the caller gets
        // the focused line, or null if that did not work.
        wid_list_select(list, 0);
        wid_text_editing_on();
        return wid_focus_line();
    }
    static uint32_t windows_made() {
        uint32_t n = 0;
        for (const window_rec& w : window_table) n += w.generation;
        return n;
    }
};

// One word with its check. arrange may be null; reached must be false before the word is typed and
// true after it.
struct typed_case {
    const char* word;
    std::function<void()> arrange;
    std::function<bool()> reached;
};

// True if the newest request has this kind and filter. It is false while no dialog was asked for,
// so it can serve as the check before typing.
bool last_dialog(file_dialog_kind kind, int filter) {
    return !dialogs.empty() && dialogs.back().kind == kind && dialogs.back().filter == filter;
}

// At namespace scope because the two lambdas of "showcat" share it and capture nothing.
uint32_t made_before = 0;

// The words and the trace each leaves. Where a trace could be there beforehand, arrange sets up a
// state without it: "rebuildcat" starts from an entry with other figures, which the rebuilt
// catalog must no longer consist of.
const typed_case typed_cases[] = {
    {"classic", nullptr, [] { return ui_classic_panels == 1; }},
    {"layout", nullptr, [] { return vp_editor_alt_layout == 1; }},
    {"rebuildcat", [] { write_file(catalog_file_name, "missing.tga 9 9 1\n"); },
     [] { return read_file(catalog_file_name).find(" 0    0  128") != std::string::npos; }},
    {"showcat",
     [] {
         write_file(catalog_file_name, "a.tga 1 2 128\n");
         catalog_load();
         made_before = 0;
         // The generations of all windows are summed before the word is typed; a larger sum
         // afterwards shows that a window was made.
         for (const window_rec& w : window_table) made_before += w.generation;
     },
     [] {
         uint32_t n = 0;
         for (const window_rec& w : window_table) n += w.generation;
         return n > made_before;
     }},
    {"importgs", nullptr, [] { return last_dialog(file_dialog_kind::open_scene, 2); }},
    {"importdxf", nullptr, [] { return last_dialog(file_dialog_kind::open_scene, 3); }},
    {"importsyn", nullptr, [] { return last_dialog(file_dialog_kind::open_scene, 5); }},
    // The show runs on its pictures until Escape.
    {"slides", [] { test_set_step_hook([] { if (slide_running) win_send_key(27); }); },
     [] { return slide_show_start_calls == 1; }},
    // The folder's picture converted, or only listed.
    {"totga", nullptr, [] { return img_batch.converted + img_batch.kept == 1; }},
    {"piclist", nullptr, [] { return slide_list.size() == 1 && img_batch.converted + img_batch.kept == 0; }},
    {"viewer", nullptr, [] { return viewer_open_calls == 1; }},
};

class typed_word : public render_keys_test, public ::testing::WithParamInterface<typed_case> {};

TEST_P(typed_word, typed_through_the_render_window_reaches_its_command) {
    const typed_case& c = GetParam();
    if (c.arrange) c.arrange();
    // Guards the check itself: a trace that is already there would prove nothing.
    EXPECT_FALSE(c.reached());
    // Upper case letters are the same word.
    std::string text = std::string("((") + c.word + ")";
    // Index 2 is the first letter behind "((", so "((viewer)" is typed as "((Viewer)".
    text[2] = static_cast<char>(text[2] - 'a' + 'A');
    test_type(text.c_str());
    ASSERT_TRUE(test_pump_all());
    EXPECT_TRUE(c.reached());
    EXPECT_EQ(typed_cmd.state, 0);
}

// The word becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(render_keys, typed_word, ::testing::ValuesIn(typed_cases),
                         [](const auto& info) { return std::string(info.param.word); });

TEST_F(render_keys_test, a_word_runs_only_in_time_and_within_31_characters) {
    struct attempt {
        const char* name;
        std::function<void()> type;
        bool runs;
    };
    // Each limit is tried on both sides. The second "(" must come less than 500 ms after the
    // first, while the closing ")" may come at 3000 ms but not at 3001. In "started_again" 4000 ms
    // pass in all, yet only 2000 since the "(" that began the word anew. "viewer" and 26 more
    // letters make the 32 characters that are one too many.
    const attempt attempts[] = {
        {"plain", [] { keys("((viewer)"); }, true},
        {"second_paren_just_in_time",
         [] {
             keys("(");
             test_advance_ms(499);
             keys("(viewer)");
         },
         true},
        {"second_paren_late",
         [] {
             keys("(");
             test_advance_ms(500);
             keys("(viewer)");
         },
         false},
        {"closed_at_3000_ms",
         [] {
             keys("((view");
             test_advance_ms(3000);
             keys("er)");
         },
         true},
        {"left_open_past_3000_ms",
         [] {
             keys("((view");
             test_advance_ms(3001);
             keys("er)");
         },
         false},
        // A "(" inside the word starts it again, with a new time.
        {"started_again",
         [] {
             keys("((xyz");
             test_advance_ms(2000);
             keys("(vie");
             test_advance_ms(2000);
             keys("wer)");
         },
         true},
        {"32_characters", [] { keys("((viewer" + std::string(26, 'x') + ")"); }, false},
        {"the_word_after_a_long_one", [] { keys("((" + std::string(32, 'x') + "((viewer)"); }, true},
    };
    for (const attempt& a : attempts) {
        // An attempt that fails can leave a sequence half typed, which would swallow the start of
        // the next one.
        typed_cmd = {};
        viewer_open_calls = 0;
        a.type();
        EXPECT_EQ(viewer_open_calls, a.runs ? 1 : 0) << a.name;
    }
}

// The field's text grows through the whole test, so each expected text includes what the steps
// before it left.
TEST_F(render_keys_test, keys_that_are_no_sequence_reach_the_field_in_order) {
    text_line* line = focused_field();
    ASSERT_NE(line, nullptr);
    // A "(" and a late key: both, the "(" first; the late key is not held.
    EXPECT_EQ(keys("("), std::vector<int>{1});
    test_advance_ms(600);
    EXPECT_EQ(keys("a"), std::vector<int>{1});
    EXPECT_STREQ(line->text.data(), "(a");
    // A word past its time: the late keys go to the field.
    keys("((ab");
    test_advance_ms(3001);
    // The held "((ab" is dropped, and only the two late keys are added: "(a" becomes "(ac)".
    EXPECT_EQ(keys("c)"), (std::vector<int>{1, 1}));
    EXPECT_STREQ(line->text.data(), "(ac)");
    // 32 characters end the word; the keys after it are ordinary again.
    keys("((" + std::string(32, 'q'));
    keys("z");
    EXPECT_STREQ(line->text.data(), "(ac)z");
    // Escape is never the default keys'.
    EXPECT_EQ(render_default_key(27), 0);
}

// The panel's callback offers a key to the default handler first and looks for Escape only if it
// was not used. Mode 33 stands for an open panel here, so that a change is visible.
TEST_F(render_keys_test, escape_in_a_panel_returns_to_the_default_mode) {
    material_count = 0;
    ui_mode = 33;
    render_panel_key_cb(nullptr, 'q');
    EXPECT_EQ(ui_mode, 33);
    render_panel_key_cb(nullptr, 27);
    EXPECT_EQ(ui_mode, 31); // no materials
    // A key the default keys used is not the panel's Escape: here the sequence holds a "(".
    ui_mode = 33;
    render_panel_key_cb(nullptr, '(');
    EXPECT_EQ(ui_mode, 33);
}

TEST_F(render_keys_test, key_1_shows_the_averaged_picture_and_leaves_the_image_as_it_was) {
    // The blue channel wraps at 256, which is what makes an average differ from its pixel; red and
    // green rise evenly and average to themselves.
    fill_image([](int x, int row) { return static_cast<uint32_t>((x * 4) << 16 | (row * 5) << 8 | ((x * row) & 0xFF)); });
    std::vector<uint32_t> before;
    for (int r = 0; r <= view_last_row; ++r) before.insert(before.end(), image_row(r), image_row(r) + view_width);
    render_win_blit_all();
    EXPECT_EQ(render_default_key(1), 0);
    // The expected value: the pixel counts four times and its four neighbours once each, so the
    // sum is divided by 8, channel by channel. At (62, 46) blue is 36 with neighbours 246, 82, 98
    // and 230, which gives (144 + 656) >> 3 = 100.
    const auto avg = [](int x, int row) {
        uint32_t out = 0;
        for (int s = 0; s <= 16; s += 8) {
            const auto ch = [&](int cx, int cr) { return image_row(cr)[cx] >> s & 0xFF; };
            out |= ((4 * ch(x, row) + ch(x - 1, row) + ch(x + 1, row) + ch(x, row + 1) + ch(x, row - 1)) >> 3) << s;
        }
        return out;
    };
    for (const auto& [x, row] : {std::pair{1, 1}, {30, 20}, {62, 46}, {17, 3}})
        EXPECT_EQ(shown(x, row), avg(x, row)) << x << "," << row;
    // The first and last pixels of a row, and the first and last rows, stay as they are.
    EXPECT_EQ(shown(0, 20), image_row(20)[0]);
    EXPECT_EQ(shown(63, 20), image_row(20)[63]);
    EXPECT_EQ(shown(30, 0), image_row(0)[30]);
    EXPECT_EQ(shown(30, 47), image_row(47)[30]);
    std::vector<uint32_t> after;
    for (int r = 0; r <= view_last_row; ++r) after.insert(after.end(), image_row(r), image_row(r) + view_width);
    // The average is drawn into the window only. The image has to stay exact, since the next paint
    // takes its rows from there.
    EXPECT_EQ(after, before);
    render_win_paint(render_window);
    EXPECT_EQ(first_row_not_shown(), -1);

    // Without the scratch row (freed before a fatal memory alert) the key draws nothing.
    uint32_t* row = render_row;
    // The pointer is only set aside and put back below, so the buffer is not lost to its owner.
    render_row = nullptr;
    EXPECT_EQ(render_default_key(1), 0);
    EXPECT_EQ(first_row_not_shown(), -1);
    render_row = row;
}

// Both keys read their file again from the folder the test runs in, so a changed file there must
// show up without a restart.
TEST_F(render_keys_test, keys_12_and_21_reload_the_messages_and_the_interface) {
    const char* before = msg_text(62);
    ASSERT_NE(std::string(before), "");
    std::string changed = read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mes");
    const std::string old_text = before;
    // The text of message 62 serves to find its place in the resource file, so it must stand there
    // exactly as it was loaded.
    const size_t at = changed.find(old_text);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, old_text.size(), "Reloaded text");
    write_file("quilva0.mes", changed);
    EXPECT_EQ(render_default_key(12), 1);
    EXPECT_STREQ(msg_text(62), "Reloaded text");
    write_file("quilva0.itf", "begin: a\nwindow: 8\nsize: 30 20\nend\n");
    itf_load(0);
    ASSERT_NE(itf_find_def(8), nullptr);
    write_file("quilva0.itf", "begin: b\nwindow: 9\nsize: 30 20\nend\n");
    EXPECT_EQ(render_default_key(21), 1);
    // The old window's definition must be gone: a reload replaces the definitions and does not add
    // to them.
    EXPECT_EQ(itf_find_def(8), nullptr);
    EXPECT_NE(itf_find_def(9), nullptr);
}

// Small letters stand for the indicator's steps and capitals for the drag indicator's. Erasing
// must come first, as overlays still on screen would otherwise be taken off after the new pixels
// are in place.
TEST_F(render_keys_test, every_blit_erases_the_overlays_before_and_draws_them_after) {
    static std::string order;
    indicator_erase = [] { order += "e"; };
    drag_indicator_erase = [] { order += "E"; };
    indicator_draw = [] { order += "d"; };
    drag_indicator_draw = [] { order += "D"; };
    static uint32_t at_erase = 0, at_draw = 0;
    // A colour that the window does not show yet, so the samples at the two steps tell whether the
    // row was drawn between them.
    image_row(5)[0] = 0xABCDEF;
    // What the window shows at each step: the row is drawn between them.
    indicator_erase = [] {
        order += "e";
        at_erase = shown(0, 5);
    };
    indicator_draw = [] {
        order += "d";
        at_draw = shown(0, 5);
    };
    render_win_blit_image_row(5);
    EXPECT_EQ(order, "eEdD");
    EXPECT_NE(at_erase, 0xABCDEFu);
    EXPECT_EQ(at_draw, 0xABCDEFu);
    order.clear();
    render_win_blit_row(6, image_row(6));
    // Each call frames its own drawing once; a full blit is one frame and not one per row.
    render_win_blit_all();
    EXPECT_EQ(order, "eEdDeEdD");
    // Key 1 draws over the view too.
    order.clear();
    render_default_key(1);
    EXPECT_EQ(order, "eEdD");
}

// A push saves the current erase and draw steps as a pair, and a pop puts them back. One step is
// set in each of the two groups, so a mix-up of the stacks would show.
TEST_F(render_keys_test, the_overlay_stacks_keep_ten_pairs_each) {
    const render_overlay_step a = [] {}, b = [] {};
    indicator_erase = a;
    drag_indicator_draw = b;
    for (int i = 0; i < render_indiq_depth; ++i) {
        ASSERT_EQ(render_indiq_push(), 1);
        ASSERT_EQ(render_indiq_drag_push(), 1);
    }
    // Cleared so that the values compared after the pops can only come from the stacks.
    indicator_erase = nullptr;
    drag_indicator_draw = nullptr;
    for (int i = 0; i < render_indiq_depth; ++i) {
        ASSERT_EQ(render_indiq_pop(), 1);
        ASSERT_EQ(render_indiq_drag_pop(), 1);
    }
    EXPECT_EQ(indicator_erase, a);
    EXPECT_EQ(drag_indicator_draw, b);
    render_indiq_push();
    // The reset forgets the saved pair, so the next pop finds nothing and ends the program with
    // -1.
    render_indiq_reset();
    EXPECT_PROGRAM_END(-1, render_indiq_pop());
    EXPECT_EQ(read_file("-ERRORS.QVL"), "indiq pop overflow\n");
}

// One way to misuse a stack. Both functions are named in each case, though push is called only for
// an overflow and pop only for the other kind.
struct fatal_case {
    const char* name;
    int (*push)();
    int (*pop)();
    bool overflow;  // an 11th push; else a pop of nothing
    const char* text;
};

class overlay_fatal : public render_keys_test, public ::testing::WithParamInterface<fatal_case> {};

TEST_P(overlay_fatal, ends_the_program_with_its_text) {
    const fatal_case& c = GetParam();
    if (c.overflow) {
        // Fills the stack to its depth, each push still succeeding, so that the one after it is
        // the first to fail.
        for (int i = 0; i < render_indiq_depth; ++i) ASSERT_EQ(c.push(), 1);
        EXPECT_PROGRAM_END(-1, c.push());
    } else {
        // Relies on the stack being empty when the test starts.
        EXPECT_PROGRAM_END(-1, c.pop());
    }
    // The whole file is compared, so the error must be written once and with nothing beside it.
    EXPECT_EQ(read_file("-ERRORS.QVL"), c.text);
}

// The four cases cover both ends of both stacks; each text names its stack, which shows that the
// right one complained.
INSTANTIATE_TEST_SUITE_P(
    render_keys, overlay_fatal,
    ::testing::Values(fatal_case{"push", render_indiq_push, render_indiq_pop, true, "indiq push overflow\n"},
                      fatal_case{"pop", render_indiq_push, render_indiq_pop, false, "indiq pop overflow\n"},
                      fatal_case{"drag_push", render_indiq_drag_push, render_indiq_drag_pop, true,
                                 "indiq drag push overflow\n"},
                      fatal_case{"drag_pop", render_indiq_drag_push, render_indiq_drag_pop, false,
                                 "indiq pop drag overflow\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The same handler with the installer's limits: 999 ms between the parentheses and 4000 ms before
// the closing one still count, where the renderer allows less than 500 and at most 3000.
TEST_F(render_keys_test, the_installers_sequence_is_slower_takes_its_own_words_and_only_beeps) {
    use_installer();
    fill_image([](int x, int) { return static_cast<uint32_t>(x * 3); });
    render_win_blit_all();
    // The window's pixels are copied beforehand, so that even a single smoothed pixel would be
    // noticed.
    const std::vector<uint32_t> shown_before = pixels(render_window);
    EXPECT_EQ(render_default_key(1), 0);
    EXPECT_EQ(pixels(render_window), shown_before) << "key 1 does nothing";
    const auto beeps = [this] { return backend().beeps.size(); };
    // Beeps are counted from here, so those made while setting up don't matter.
    const size_t before = beeps();
    keys("(");
    test_advance_ms(999);
    keys("(credits");
    test_advance_ms(4000);
    keys(")");
    EXPECT_EQ(beeps(), before + 1);
    keys("((viewer)");
    EXPECT_EQ(viewer_open_calls, 0) << "the renderer's words are not the installer's";
    // The count has not moved since "credits", so a word the installer does not know is passed
    // over in silence.
    EXPECT_EQ(beeps(), before + 1);
}

} // namespace
